#!/usr/bin/env python3
"""The hosts' web page in a real browser, as hosts use it from a phone.

Debian's chromium in Portuguese (chromium-l10n; on Linux it takes its
language from LANGUAGE, --lang alone leaves it in English), headless, at
360 x 740, through chromedriver and python3-selenium, on the real service
(the build's quelmora-web) behind nginx with the shipped site (its ports and
certificate moved to the test's own), over HTTPS, on a database made by
db/create-database through the Firebird server on 127.0.0.1. The desk's part
is done by a helper program (web_browser_helper): it reads QR pictures with
the desk's reader and registers a visit as the desk does.

The service sends e-mail through a real mail server on 127.0.0.1
(tests/support/smtp_server.py: STARTTLS, a login), which keeps every message
it takes; the test reads them in the order they came.

The hosts' paths:
- a resident with a temporary password creates hers ("Crie sua senha"),
  gives her e-mail in "Minha conta" and asks to be told of arrivals, types
  the six-digit code mailed to her (a wrong one first) and reads "E-mail
  confirmado."; she reads "Ajuda"; she invites a guest for a few days with
  his e-mail (the date fields read dd/mm/aaaa and take the day first), reads
  the code and its QR once, finds the same code in the message that went to
  him and in the WhatsApp and e-mail links the page offers (not followed),
  and after the desk lets the guest in is told of it by e-mail within 10 s
  and sees "Chegou às ..." under "Hoje"; she asks for a new code;
  then invites her cleaner for 60 days on Tuesdays and Fridays (the page
  picks "sem limite"), changes the invitation ("Alterar") and keeps the
  code, the desk lets the cleaner in on it (she is told of it by e-mail
  too), and the invitation is cancelled after the page asks;
- the gatehouse asks her to release visitors nobody announced (the desk,
  offscreen, through the helper): the request reaches her page, with the
  desk's photo, within 6 s, and her mail; she releases one (the desk records
  the visit as released from the portal), refuses one, lets one wait past
  the desk's time and then answers too late from the page left open, and
  sees the gatehouse withdraw one with Cancelar Pedido and one by closing
  the desk;
- an office employee invites five people to one meeting: one with hours,
  then "Convidar outra pessoa para o mesmo horário" four times; going Back
  and sending again, and reloading the page the invitation landed on,
  create nothing more;
- someone who mistypes sees the error under the field, which has the focus.
Signed out, "Ajuda" reads the same and leads back to sign in. Nothing but
the messages above reaches the mail server.
On every page: its title, the skip link first, "Ajuda" in the heading and,
signed in, "Minha conta", no sideways scroll, every tap target at least
44 px high, the hours of an invitation each beside its word ("das", "às")
and wide enough for the time, and a screenshot into --screenshots.

The phone reaches nginx through another port, as through a router that
forwards a public port to the machine's own. Then, against nginx: a Range
is not honoured, and the sign-in page and the password form are limited
per address with a page in Portuguese.
"""
import argparse
import base64
import collections
import datetime
import email
import email.policy
import glob
import hashlib
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import ssl

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

GUEST_DOCUMENT = "529.982.247-25"
CLEANER_DOCUMENT = "111.444.777-35"
PLACE = "BLOCO A - APARTAMENTOS"
NEW_PASSWORD = "ipê-amarelo-22"
OFFICE_PASSWORD = "mangueira-azul-31"
SUFFIX = " — Portal dos anfitriões"
CODE_SHOWN = "Convite criado. Envie agora o código ao convidado: por segurança ele não aparece de novo."
CODE_LOST = "Perdeu o código? Gere um novo (o anterior deixa de valer)."
HOST_EMAIL = "clara.moura@exemplo.com.br"
GUEST_EMAIL = "otavio.reis@exemplo.com.br"
SMTP_USER = "portaria"
SMTP_PASSWORD = "sino-de-cobre-47"
# The form's weekday values, as Python counts the days (Monday 0).
WEEKDAYS = ["seg", "ter", "qua", "qui", "sex", "sab", "dom"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def crlf(lines):
    return "\r\n".join(lines) + "\r\n"


class Failure(Exception):
    pass


def forward(listen_port, to_port):
    """Forwards every connection to one port to another, as a router does."""
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", listen_port))
    server.listen(64)

    def pump(source, target):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                target.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, target):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def accept():
        while True:
            try:
                client, _ = server.accept()
            except OSError:
                return
            upstream = socket.create_connection(("127.0.0.1", to_port))
            threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
            threading.Thread(target=pump, args=(upstream, client), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return server


def check(condition, what):
    if not condition:
        raise Failure(what)


def code_hash(code):
    """CODIGO_HASH of a code: what the desk looks a typed or scanned code up by."""
    return hashlib.sha256(code.encode()).hexdigest()


def argon2(password):
    """A password as the utility stores it (libsodium reads the argon2 tool's string)."""
    salt = os.urandom(12).hex()
    return subprocess.run(["argon2", salt, "-id", "-t", "2", "-m", "16", "-p", "1", "-e"],
                          input=password.encode(), check=True, capture_output=True).stdout.decode().strip()


Mail = collections.namedtuple("Mail", "to envelope subject text")


class Mailbox:
    """The site's mail server: tests/support/smtp_server.py on 127.0.0.1,
    STARTTLS on the test's certificate and a login, each message it takes
    kept in a folder. Read in the order they came, each once."""

    def __init__(self, source, folder, port, cert, key):
        os.mkdir(folder)
        self.folder = folder
        self.port = port
        self.read = 0
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(source, "tests", "support", "smtp_server.py"), "--dir", folder,
             "--cert", cert, "--key", key, "--port", str(port), "--user", SMTP_USER, "--password", SMTP_PASSWORD],
            stdout=subprocess.PIPE, stderr=open(folder + ".log", "w"), text=True)

    def wait_ready(self):
        ready = self.process.stdout.readline().split()
        check(ready == ["ready", str(self.port)], f"the mail server did not start: {ready}")

    def next(self, what, by):
        """The next message the server took, waited for until the time
        given (time.time()): its To, its envelope's recipients, its subject
        and its plain text."""
        name = os.path.join(self.folder, f"{self.read + 1:06d}")
        # The server writes the recipients first, then renames the message
        # into place.
        while not os.path.exists(name + ".eml"):
            check(time.time() < by, f"no {what} reached the mail server")
            time.sleep(0.1)
        self.read += 1
        with open(name + ".eml", "rb") as f:
            message = email.message_from_binary_file(f, policy=email.policy.default)
        with open(name + ".rcpt") as f:
            envelope = f.read().split()
        return Mail([a.addr_spec for a in message["To"].addresses], envelope, str(message["Subject"]),
                    message.get_body(("plain",)).get_content())

    def unread(self):
        return [os.path.basename(n) for n in sorted(glob.glob(os.path.join(self.folder, "*.eml")))[self.read:]]


class Setup:
    def __init__(self, args):
        self.args = args
        self.password = os.environ.get("FIREBIRD_TEST_PASSWORD", "brisktone")
        self.work = tempfile.mkdtemp(prefix="quelmora-web-")
        # The server writes the database here as its own user.
        os.chmod(self.work, 0o777)
        self.db = os.path.join(self.work, "web.fdb")
        self.processes = []
        self.https_port, self.http_port, self.service_port = free_port(), free_port(), free_port()
        self.public_port = free_port()
        self.smtp_port = free_port()
        self.mailbox = None
        self.helper_station = os.path.join(os.path.dirname(args.helper), "Conexao.ini")

    def isql(self, sql):
        return subprocess.run(["isql-fb", "-q", "-ch", "UTF8", "-user", "SYSDBA", "-password", self.password,
                               f"127.0.0.1:{self.db}"], input=sql, text=True, check=True, capture_output=True).stdout

    def rows(self, select):
        """The rows of a select of one column, each stripped."""
        out = self.isql(f"SET HEADING OFF;\n{select};\n")
        return [line.strip() for line in out.splitlines() if line.strip()]

    def value(self, select):
        rows = self.rows(select)
        check(len(rows) == 1, f"{select} gave {rows}")
        return rows[0]

    def invitations(self, user):
        return int(self.value("SELECT COUNT(*) FROM CONVITES C JOIN ANFITRIOES A ON A.ID = C.ID_ANFITRIAO "
                              f"WHERE A.USUARIO = '{user}'"))

    def today(self):
        """The server's date: the service's and the desk's today."""
        return datetime.date.fromisoformat(self.value("SELECT CURRENT_DATE FROM RDB$DATABASE"))

    def database(self):
        env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=self.password)
        subprocess.run([os.path.join(self.args.source, "db", "create-database"), "--demo", f"127.0.0.1:{self.db}"],
                       env=env, check=True, capture_output=True)
        # A resident with a temporary password, as the utility's Nova Senha
        # leaves it, and an office employee who has chosen one.
        self.isql("INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, USUARIO, SENHA, TROCAR_SENHA) "
                  f"VALUES ('SRA. CLARA', 2, 'clara', '{argon2('provisoria-123')}', 'S');\n"
                  "INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, USUARIO, SENHA, TROCAR_SENHA) "
                  f"VALUES ('RAFAEL SOUZA', 1, 'rafael', '{argon2(OFFICE_PASSWORD)}', 'N');\nCOMMIT;\n")
        station = ["[Quelmora]", "Server=127.0.0.1", f"Database={self.db}", f"Password={self.password}"]
        # The service reads the station file beside it.
        service_dir = os.path.join(self.work, "service")
        os.mkdir(service_dir)
        self.service = os.path.join(service_dir, "quelmora-web")
        shutil.copy(self.args.service, self.service)
        with open(os.path.join(service_dir, "Conexao.ini"), "w", newline="") as f:
            f.write(crlf(station + ["", "[Web]", "Endereco=127.0.0.1", f"Porta={self.service_port}", "",
                                    f"EnderecoPublico=https://127.0.0.1:{self.public_port}", "",
                                    "[Email]", "Servidor=127.0.0.1", f"Porta={self.smtp_port}", "Seguranca=STARTTLS",
                                    f"Usuario={SMTP_USER}", f"Senha={SMTP_PASSWORD}",
                                    "Remetente=Portaria Central <portaria@condominio.exemplo>",
                                    "VerificarCertificado=N"]))
        self.station = station
        self.desk_station()

    def desk_station(self, extra=()):
        """The desk's station file, with parameters of the test's own."""
        with open(self.helper_station, "w", newline="") as f:
            f.write(crlf(self.station + ["", "[Parametros]", "NomePortaria=PORTARIA PRINCIPAL",
                                         "CameraDemonstracao=SIM", *extra]))

    def nginx(self):
        # nginx's certificate, and the mail server's.
        self.cert, self.key = cert, key = os.path.join(self.work, "cert.pem"), os.path.join(self.work, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
        packaging = os.path.join(self.args.source, "packaging", "web")
        proxy = os.path.join(self.work, "proxy.conf")
        with open(os.path.join(packaging, "quelmora-web-proxy.conf")) as f:
            text = f.read()
        check("proxy_pass http://127.0.0.1:8088;" in text, "the shipped proxy snippet changed its address")
        with open(proxy, "w") as f:
            f.write(text.replace("127.0.0.1:8088", f"127.0.0.1:{self.service_port}"))
        with open(os.path.join(packaging, "quelmora-web.nginx")) as f:
            site = f.read()
        for old, new in [("listen 80;", f"listen 127.0.0.1:{self.http_port};"),
                         ("listen 443 ssl http2;", f"listen 127.0.0.1:{self.https_port} ssl http2;"),
                         ("/etc/ssl/certs/ssl-cert-snakeoil.pem", cert),
                         ("/etc/ssl/private/ssl-cert-snakeoil.key", key),
                         ("/etc/nginx/snippets/quelmora-web-proxy.conf", proxy)]:
            check(old in site, f"the shipped site has no {old!r}")
            site = site.replace(old, new)
        site = "\n".join(line for line in site.splitlines() if "listen [::]" not in line)
        with open(os.path.join(self.work, "site.conf"), "w") as f:
            f.write(site)
        self.nginx_conf = os.path.join(self.work, "nginx.conf")
        with open(self.nginx_conf, "w") as f:
            f.write(f"pid {self.work}/nginx.pid;\nerror_log {self.work}/nginx.err;\nevents {{}}\n"
                    f"http {{\n include /etc/nginx/mime.types;\n access_log off;\n"
                    f" client_body_temp_path {self.work}/body;\n proxy_temp_path {self.work}/proxy;\n"
                    f" include {self.work}/site.conf;\n}}\n")

    def start(self):
        # The mail server first: the service sends what is due as it starts.
        self.mailbox = Mailbox(self.args.source, os.path.join(self.work, "mail"), self.smtp_port, self.cert, self.key)
        self.processes.append(self.mailbox.process)
        self.mailbox.wait_ready()
        self.processes.append(subprocess.Popen([self.service], stderr=open(os.path.join(self.work, "web.log"), "w")))
        subprocess.run(["nginx", "-c", self.nginx_conf], check=True)
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
        for _ in range(100):
            try:
                urllib.request.urlopen(f"https://127.0.0.1:{self.https_port}/entrar", context=context, timeout=2)
                return
            except Exception:
                time.sleep(0.1)
        raise Failure("the page did not answer through nginx")

    def stop(self):
        subprocess.run(["nginx", "-c", self.nginx_conf, "-s", "stop"], capture_output=True)
        for p in reversed(self.processes):
            p.terminate()
            p.wait(10)
        try:
            self.isql("DROP DATABASE;\n")
        except subprocess.CalledProcessError:
            pass
        if os.path.exists(self.helper_station):
            os.remove(self.helper_station)
        shutil.rmtree(self.work, ignore_errors=True)


def desk_visit(args, document):
    """The desk looks the document up and records the visit; answers the
    message boxes it showed, and when the visit was recorded (time.time()):
    the desk's last step before the helper ends."""
    desk = subprocess.run([args.helper, "visit", document], capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    recorded = time.time()
    check(desk.returncode == 0, f"the desk failed: {desk.stderr}")
    return [line[5:] for line in desk.stdout.splitlines() if line.startswith("BOX: ")], recorded


def told_of_arrival(setup, guest, recorded):
    """The host's e-mail on her guest's arrival, within 10 s of the desk's
    recording the visit."""
    told = setup.mailbox.next(f"arrival of {guest} told within 10 s", recorded + 10)
    check(told.subject == f"Seu convidado chegou: {guest}" and told.to == told.envelope == [HOST_EMAIL],
          f"the arrival of {guest} was told as {told.subject!r} to {told.to} {told.envelope}")


# The tap targets of the page shown: links, buttons and fields displayed; a
# radio or a checkbox by its label, the part a finger lands on (the weekday
# boxes are hidden under theirs). Answers those under 44 px high, with a
# text that names them.
TARGETS_UNDER_44 = r"""
const under = [];
const shown = e => {
  const r = e.getBoundingClientRect(), s = getComputedStyle(e);
  return r.width > 0 && r.height > 0 && s.visibility !== 'hidden';
};
const name = e => (e.innerText || e.value || e.getAttribute('aria-label') || e.name || e.id || '').trim()
  .replace(/\s+/g, ' ').slice(0, 60);
for (const e of document.querySelectorAll('a[href], button, input, select, textarea')) {
  let target = e;
  if (e.tagName === 'INPUT' && e.type === 'hidden') continue;
  if (e.tagName === 'INPUT' && (e.type === 'radio' || e.type === 'checkbox')) {
    target = e.closest('label') || (e.id && document.querySelector('label[for="' + e.id + '"]'));
    if (!target) { under.push(e.type + ' ' + (e.id || e.name) + ' has no label'); continue; }
  }
  if (!shown(target)) continue;
  const h = target.getBoundingClientRect().height;
  if (h < 44)
    under.push(target.tagName.toLowerCase() + (target.id ? '#' + target.id : '') + ' "' + name(target) + '" '
               + h.toFixed(1) + ' px');
}
return under;
"""


# The hours of an invitation form, if the page has them: each field on the
# line of its word ("das", "às"), after it, never the word left at the end of
# the line above; within the screen; as wide as the browser needs to show a
# time (measured on a hidden copy at its own width). Answers what is wrong.
HOURS_ROW = r"""
const wrong = [];
if (!document.querySelector('div.horario')) return wrong;
for (const id of ['hora_inicio', 'hora_fim']) {
  const field = document.getElementById(id), label = document.querySelector('label[for="' + id + '"]');
  const f = field.getBoundingClientRect(), l = label.getBoundingClientRect();
  const middle = (l.top + l.bottom) / 2;
  if (middle < f.top || middle > f.bottom || l.right > f.left)
    wrong.push('"' + label.textContent + '" is not before ' + id + ' on its line');
  if (f.left < 0 || f.right > window.innerWidth)
    wrong.push(id + ' reaches past the screen: ' + f.left.toFixed(1) + '..' + f.right.toFixed(1) + ' px');
  const copy = field.cloneNode();
  for (const a of ['id', 'name', 'autofocus']) copy.removeAttribute(a);
  copy.style.cssText = 'position:absolute;visibility:hidden;width:max-content;min-width:0;max-width:none';
  document.body.appendChild(copy);
  copy.value = field.value;
  const needs = copy.getBoundingClientRect().width;
  copy.remove();
  if (f.width + 0.5 < needs)
    wrong.push(id + ' is ' + f.width.toFixed(1) + ' px wide, its time needs ' + needs.toFixed(1) + ' px');
}
return wrong;
"""


# Each radio or checkbox within its label (the label is what a finger lands
# on): a small box, at most 2em a side, its words beginning on its line just
# after it (within 1em). Answers those that are not.
BOXES_APART = r"""
const apart = [];
for (const box of document.querySelectorAll('label input[type=radio], label input[type=checkbox]')) {
  const label = box.closest('label'), b = box.getBoundingClientRect();
  if (b.width === 0 || b.height === 0) continue;
  const words = document.createRange();
  words.selectNodeContents(label);
  words.setStartAfter(box);
  const first = [...words.getClientRects()].find(r => r.width > 0);
  const middle = (b.top + b.bottom) / 2, em = parseFloat(getComputedStyle(label).fontSize);
  if (b.width > 2 * em || b.height > 2 * em || !first || first.left < b.right || first.left - b.right > em
      || middle < first.top || middle > first.bottom)
    apart.push('"' + label.textContent.trim() + '": box ' + b.width.toFixed(1) + ' x ' + b.height.toFixed(1)
               + ' px at ' + b.left.toFixed(1) + ', words from ' + (first ? first.left.toFixed(1) : 'nowhere'));
}
return apart;
"""


class Phone:
    def __init__(self, base, shots):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--ignore-certificate-errors",
                  "--disable-dev-shm-usage", "--window-size=360,740", "--lang=pt-BR"]:
            options.add_argument(a)
        # Chromium on Linux takes its language, and with it the order of a
        # date field's day, month and year, from the environment.
        service = Service("/usr/bin/chromedriver", env=dict(os.environ, LANGUAGE="pt_BR"))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_window_size(360, 740)
        self.base = base
        self.shots = shots
        self.pages = 0

    def open(self, path):
        self.driver.get(self.base + path)

    def text(self):
        return self.driver.find_element(By.TAG_NAME, "body").text

    def path(self):
        return "/" + self.driver.current_url.split("/", 3)[3]

    def fill(self, values):
        for name, value in values.items():
            field = self.driver.find_element(By.NAME, name)
            field.clear()
            field.send_keys(value)

    def value(self, element_id):
        return self.driver.find_element(By.ID, element_id).get_attribute("value")

    def checked(self, element_id):
        return self.driver.find_element(By.ID, element_id).is_selected()

    def tap(self, element):
        """Taps what leads to another page and waits for it."""
        page = self.driver.find_element(By.TAG_NAME, "html")
        element.click()
        WebDriverWait(self.driver, 20).until(expected_conditions.staleness_of(page))

    def submit(self, label):
        self.tap(self.driver.find_element(By.XPATH, f"//button[normalize-space()='{label}']"))

    def follow(self, caption):
        self.tap(self.driver.find_element(By.XPATH, f"//a[normalize-space()='{caption}']"))

    def look(self, name):
        """The page as every page must be: titled "<heading> — Portal dos
        anfitriões", the skip link first, within the phone's width, every
        target tall enough for a finger. A picture of it is kept."""
        d = self.driver
        self.pages += 1
        heading = d.find_element(By.TAG_NAME, "h1").text
        check(d.title == heading + SUFFIX, f"{name}: titled {d.title!r} over the heading {heading!r}")
        first = d.execute_script("const a = document.body.firstElementChild;"
                                 "return [a.className, a.getAttribute('href'), a.textContent,"
                                 " !!document.querySelector('main#conteudo')]")
        check(first == ["pular", "#conteudo", "Pular para o conteúdo", True],
              f"{name}: the skip link is not the first thing: {first}")
        links = d.execute_script("return [...document.querySelectorAll('header a')]"
                                 ".map(a => [a.textContent, a.getAttribute('href')])")
        signed_in = bool(d.find_elements(By.CSS_SELECTOR, "header form.sair"))
        check(["Ajuda", "/ajuda"] in links and (["Minha conta", "/conta"] in links) == signed_in,
              f"{name}: the heading links {links}{' signed in' if signed_in else ''}")
        scroll, inner = d.execute_script("return [document.documentElement.scrollWidth, window.innerWidth]")
        check(scroll <= inner, f"{name}: the page scrolls sideways ({scroll} > {inner})")
        check('name="viewport" content="width=device-width, initial-scale=1"' in d.page_source,
              f"{name}: no viewport")
        # The whole page, not the first screenful alone.
        height = d.execute_script("return document.documentElement.scrollHeight")
        shot = d.execute_cdp_cmd("Page.captureScreenshot", {
            "captureBeyondViewport": True, "clip": {"x": 0, "y": 0, "width": inner, "height": height, "scale": 1}})
        with open(os.path.join(self.shots, f"{self.pages:02d}-{name}.png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        under = d.execute_script(TARGETS_UNDER_44)
        check(not under, f"{name}: tap targets under 44 px high: {'; '.join(under)}")
        hours = d.execute_script(HOURS_ROW)
        check(not hours, f"{name}: the hours: {'; '.join(hours)}")
        apart = d.execute_script(BOXES_APART)
        check(not apart, f"{name}: a box not beside its words: {'; '.join(apart)}")

    def date_field(self, element_id):
        """What a date field shows, read from the browser's own parts of it
        (its user-agent shadow tree): the format, then each part's kind,
        text and empty text, in the order shown."""
        tree = self.driver.execute_cdp_cmd("DOM.getDocument", {"depth": -1, "pierce": True})

        def attributes(node):
            a = node.get("attributes", [])
            return dict(zip(a[::2], a[1::2]))

        def find(node, test):
            if test(node):
                return node
            for child in node.get("shadowRoots", []) + node.get("children", []) + (
                    [node["contentDocument"]] if "contentDocument" in node else []):
                found = find(child, test)
                if found:
                    return found
            return None

        def text(node):
            return node.get("nodeValue", "") if node.get("nodeType") == 3 else "".join(
                text(c) for c in node.get("children", []))

        field = find(tree["root"], lambda n: n.get("nodeName") == "INPUT" and attributes(n).get("id") == element_id)
        check(field and field.get("shadowRoots"), f"no date field {element_id} with its parts")
        edit = find(field["shadowRoots"][0], lambda n: attributes(n).get("pseudo") == "-webkit-datetime-edit")
        check(edit, f"the date field {element_id} has no edit part")
        parts = []

        def collect(node):
            pseudo = attributes(node).get("pseudo", "")
            kind = re.fullmatch(r"-webkit-datetime-edit-(\w+)-field", pseudo)
            if kind:
                parts.append((kind.group(1), text(node), attributes(node).get("aria-placeholder")))
            for c in node.get("children", []):
                collect(c)

        collect(edit)
        return attributes(edit).get("datetimeformat"), parts

    def type_date(self, element_id, day):
        """Types a date as the phone's keyboard would, day first."""
        self.driver.find_element(By.ID, element_id).send_keys(day.strftime("%d%m%Y"))
        check(self.value(element_id) == day.isoformat(),
              f"{element_id}: {day:%d/%m/%Y} typed gave {self.value(element_id)!r}")

    def code(self, message=CODE_SHOWN):
        """The code and its QR picture on the page the invitation landed on,
        said with the message given."""
        d = self.driver
        check(message in self.text(), f"no code shown with {message!r}: {self.text()}")
        code = re.sub(r"\D", "", d.find_element(By.CSS_SELECTOR, "p.codigo").text)
        check(len(code) == 20, f"no code of 20 digits shown: {code!r}")
        qr = d.find_element(By.CSS_SELECTOR, "img.qr")
        at = re.fullmatch(r"/convites/(\d+)", self.path())
        check(at and qr.get_attribute("src") == f"{self.base}/convites/{at.group(1)}/qr.png",
              f"the QR picture is {qr.get_attribute('src')} on {self.path()}")
        check(d.execute_script("return arguments[0].complete && arguments[0].naturalWidth", qr) > 0,
              "the QR picture did not load")
        return code, qr, int(at.group(1))


def run(args):
    os.makedirs(args.screenshots, exist_ok=True)
    # The pictures of an earlier run would read as this one's.
    for old in glob.glob(os.path.join(args.screenshots, "*.png")):
        os.remove(old)
    setup = Setup(args)
    try:
        setup.database()
        setup.nginx()
        setup.start()
        router = forward(setup.public_port, setup.https_port)
        try:
            phone = Phone(f"https://127.0.0.1:{setup.public_port}", args.screenshots)
            try:
                resident(phone, setup, args)
                cleaner(phone, setup, args)
                release_requests(phone, setup, args)
                sign_out(phone)
                meeting(phone, setup)
                mistakes(phone, setup)
                sign_out(phone)
                help_page(phone, signed_in=False)
            finally:
                phone.driver.quit()
            check(not setup.mailbox.unread(), f"the mail server took more: {setup.mailbox.unread()}")
            public_origin(setup)
        finally:
            router.close()
        limits(setup)
    finally:
        setup.stop()


def sign_out(phone):
    phone.open("/")
    phone.submit("Sair")
    check(phone.path() == "/entrar", "signing out did not lead to the sign-in")
    phone.open("/")
    check(phone.path() == "/entrar", "the session outlived the sign-out")


def sign_in(phone, user, password):
    phone.fill({"usuario": user, "senha": password})
    phone.submit("Entrar")


def account(phone, setup):
    """Her e-mail in "Minha conta", arrivals to be told: confirmed by the
    six-digit code mailed to it, a wrong code refused at its field."""
    d = phone.driver
    phone.follow("Minha conta")
    check(phone.path() == "/conta" and d.find_element(By.TAG_NAME, "h1").text == "Minha conta",
          f"Minha conta opened {phone.path()}")
    phone.look("minha-conta")
    phone.fill({"email": HOST_EMAIL})
    d.find_element(By.XPATH, "//label[normalize-space()='Avisar quando um convidado chegar']").click()
    check(d.find_element(By.NAME, "avisar_chegada").is_selected(), "the label does not tick the arrivals' box")
    phone.submit("Salvar")
    check(phone.path() == "/conta" and f"Enviamos um código para {HOST_EMAIL}. Digite-o abaixo para confirmar o "
          "e-mail." in phone.text() and d.find_elements(By.ID, "codigo"),
          f"saving the e-mail did not ask for its code: {phone.text()}")
    stored = "SELECT EMAIL || ' ' || EMAIL_CONFIRMADO || ' ' || AVISAR_CHEGADA FROM ANFITRIOES WHERE USUARIO = 'clara'"
    check(setup.value(stored) == f"{HOST_EMAIL} N S", f"the e-mail was stored as {setup.value(stored)}")
    phone.look("conta-codigo")
    sent = setup.mailbox.next("code to confirm the e-mail", time.time() + 10)
    codes = re.findall(r"\b\d{6}\b", sent.text)
    check(sent.to == sent.envelope == [HOST_EMAIL] and sent.subject == "Código para confirmar seu e-mail"
          and len(codes) == 1, f"the code went as {sent}")
    code = codes[0]

    phone.fill({"codigo": f"{(int(code) + 1) % 1000000:06d}"})
    phone.submit("Confirmar e-mail")
    error, field = d.find_element(By.ID, "codigo-erro"), d.find_element(By.ID, "codigo")
    check(error.text == "Código incorreto." and d.switch_to.active_element.get_attribute("id") == "codigo"
          and error.rect["y"] >= field.rect["y"] + field.rect["height"] - 1,
          f"a wrong code is not said under its field, which has the focus: {error.text!r}")
    check(setup.value(stored) == f"{HOST_EMAIL} N S", "a wrong code confirmed the e-mail")
    phone.look("conta-codigo-errado")

    phone.fill({"codigo": code})
    phone.submit("Confirmar e-mail")
    check(phone.path() == "/conta" and d.find_element(By.CSS_SELECTOR, "p.ok").text == "E-mail confirmado."
          and not d.find_elements(By.ID, "codigo"), f"the code did not confirm the e-mail: {phone.text()}")
    check(phone.value("email") == HOST_EMAIL and d.find_element(By.NAME, "avisar_chegada").is_selected(),
          "the confirmed account does not show the e-mail and the arrivals' box as saved")
    check(setup.value(stored) == f"{HOST_EMAIL} S S", f"confirmed, the e-mail is stored as {setup.value(stored)}")
    phone.look("conta-confirmada")


def help_page(phone, signed_in):
    """"Ajuda", from the heading: the same help signed in or out, leading
    back to the list or to sign in."""
    d = phone.driver
    phone.follow("Ajuda")
    check(phone.path() == "/ajuda" and d.find_element(By.TAG_NAME, "h1").text == "Ajuda",
          f"Ajuda opened {phone.path()}")
    topics = [h.text for h in d.find_elements(By.CSS_SELECTOR, "main h2")]
    check(topics == ["Convidar", "Na portaria", "E-mails", "Senha", "Não tem acesso?"], f"the help's topics: {topics}")
    links = [a.get_attribute("href").removeprefix(phone.base) for a in d.find_elements(By.CSS_SELECTOR, "main p a")]
    back, to = ("Meus convites", "/") if signed_in else ("Entrar", "/entrar")
    check(links == ["/convites/novo", "/conta", "/senha", to], f"the help links {links}")
    check(("SRA. CLARA" in d.find_element(By.TAG_NAME, "header").text) == signed_in,
          f"the help's heading, {'signed in' if signed_in else 'signed out'}: "
          f"{d.find_element(By.TAG_NAME, 'header').text!r}")
    phone.look("ajuda" if signed_in else "ajuda-sem-entrar")
    phone.follow(back)
    check(phone.path() == to, f"{back} led to {phone.path()}")


def resident(phone, setup, args):
    """A resident of 70 with the temporary password the administration gave
    her: her own password, then a guest for a few days who arrives."""
    d = phone.driver
    phone.open("/")
    check(phone.path() == "/entrar", f"not sent to sign in: {d.current_url}")
    check("Esqueceu a senha? Fale com a administração do prédio." in phone.text(), "no word on a forgotten password")
    # From the keyboard, the skip link comes first and shows itself.
    ActionChains(d).send_keys(Keys.TAB).perform()
    left, right, width, focused = d.execute_script(
        "const a = document.activeElement, r = a.getBoundingClientRect();"
        "return [r.left, r.right, window.innerWidth, a.textContent]")
    check(focused == "Pular para o conteúdo" and left >= 0 and right <= width,
          f"the first Tab gives {focused!r} at {left}..{right}")
    phone.look("entrar")
    sign_in(phone, "Clara", "errada")
    check("Usuário ou senha inválidos." in phone.text(), f"a wrong password was not refused: {d.current_url}")
    phone.look("entrar-recusado")
    sign_in(phone, "clara", "provisoria-123")
    check(phone.path() == "/senha", f"a temporary password did not lead to /senha: {d.current_url}")
    check(d.find_element(By.TAG_NAME, "h1").text == "Crie sua senha", "the first password is not asked for as hers")
    check(d.find_element(By.CSS_SELECTOR, "label[for=senha_atual]").text
          == "Senha provisória (recebida da administração)", "the temporary password's field is not named so")
    phone.look("crie-sua-senha")
    phone.fill({"senha_atual": "provisoria-123", "nova_senha": NEW_PASSWORD, "confirmacao": NEW_PASSWORD})
    phone.submit("Criar senha")
    check(phone.path() == "/" and "Senha alterada." in phone.text(),
          f"the new password did not land on the list: {phone.path()} {phone.text()}")
    check(d.find_element(By.TAG_NAME, "h1").text == "Meus convites", "no list of invitations")
    phone.look("senha-criada")
    account(phone, setup)
    help_page(phone, signed_in=True)

    phone.follow("Novo convite")
    check(phone.path() == "/convites/novo", "Novo convite did not open the form")
    check("apagados 90 dias após o fim do convite" in phone.text(), "the form does not say what is kept")
    today = setup.today()
    # The date fields read as in Brazil, filled with today.
    shown, parts = phone.date_field("data_inicio")
    check(shown == "dd/MM/y" and parts == [("day", f"{today:%d}", "dd"), ("month", f"{today:%m}", "mm"),
                                           ("year", f"{today:%Y}", "aaaa")],
          f"the first day is not shown as dd/mm/aaaa: {shown} {parts}")
    check(phone.checked("entradas_1"), "one day without weekdays does not start at 'uma vez'")
    phone.look("novo-convite")
    # Her son stays until the day after tomorrow: the last day, emptied,
    # shows dd/mm/aaaa and takes the day first; the page then lets him in
    # without a limit.
    d.execute_script("document.getElementById('data_fim').value = ''")
    check(phone.date_field("data_fim")[1] == [("day", "dd", "dd"), ("month", "mm", "mm"), ("year", "aaaa", "aaaa")],
          f"an empty last day does not show dd/mm/aaaa: {phone.date_field('data_fim')}")
    check(d.find_element(By.CSS_SELECTOR, "label[for=email]").text == "E-mail do convidado (opcional)",
          "the form asks no guest's e-mail")
    phone.fill({"nome": "Otávio Reis", "documento": GUEST_DOCUMENT, "email": GUEST_EMAIL,
                "obs": "Filho, fica até quarta"})
    phone.type_date("data_fim", today + datetime.timedelta(days=2))
    check(phone.checked("entradas_0"), "three days do not move the choice to 'sem limite'")
    phone.submit("Criar convite")
    code, qr, guest_id = phone.code()
    # The same code, as the page shows it, by e-mail to the guest and in
    # the links that send it from her phone (not followed: no network).
    line = "Código do convite: " + d.find_element(By.CSS_SELECTOR, "p.codigo").text
    check(f"O convite e o código também vão por e-mail para {GUEST_EMAIL}." in phone.text(),
          "the page does not say the code goes to the guest by e-mail")
    sent = setup.mailbox.next("invitation to the guest", time.time() + 10)
    check(sent.to == sent.envelope == [GUEST_EMAIL] and sent.subject == f"Convite de SRA. CLARA — {PLACE}"
          and line in sent.text.splitlines(), f"the invitation went as {sent}")
    whatsapp = d.find_element(By.XPATH, "//a[normalize-space()='Enviar pelo WhatsApp']").get_attribute("href")
    shared = whatsapp.split("?text=", 1)
    check(shared[0] == "https://wa.me/" and line in urllib.parse.unquote(shared[-1]).splitlines(),
          f"the WhatsApp link is {whatsapp}")
    mailto = urllib.parse.urlsplit(
        d.find_element(By.XPATH, "//a[normalize-space()='Enviar por e-mail']").get_attribute("href"))
    check(mailto.scheme == "mailto" and urllib.parse.unquote(mailto.path) == GUEST_EMAIL
          and line in urllib.parse.parse_qs(mailto.query).get("body", [""])[0].splitlines(),
          f"the e-mail link is {mailto.geturl()}")
    phone.look("convite-criado")
    picture = os.path.join(args.screenshots, "qr-otavio.png")
    qr.screenshot(picture)
    read = subprocess.run([args.helper, "qr", picture], capture_output=True, text=True, check=True).stdout.strip()
    check(read == code, f"the QR code reads {read!r}, not the code {code!r}")
    check(setup.value(f"SELECT TRIM(CODIGO_HASH) || ' ' || ENTRADAS || ' ' || DATA_FIM FROM CONVITES "
                      f"WHERE ID = {guest_id}") == f"{code_hash(code)} 0 {today + datetime.timedelta(days=2)}",
          "the invitation was not stored as shown")
    # A reload asks for the page again, which no longer shows the code.
    d.refresh()
    check(phone.path() == f"/convites/{guest_id}" and CODE_LOST in phone.text()
          and not d.find_elements(By.CSS_SELECTOR, "p.codigo, img.qr"), "a reload shows the code again")
    check(setup.invitations("clara") == 1, "a reload made another invitation")
    phone.look("convite-recarregado")

    # At the desk: the guest's document finds the invitation; the visit is
    # registered with it.
    boxes, recorded = desk_visit(args, GUEST_DOCUMENT)
    check(boxes == [f"Visitante esperado: convite de SRA. CLARA - {PLACE}.", "Visita Registrado com sucesso !!!"],
          f"the desk showed {boxes}")
    told_of_arrival(setup, "OTÁVIO REIS", recorded)
    phone.open("/")
    badges = [card.find_element(By.CSS_SELECTOR, "span.selo.chegou").text
              for card in d.find_elements(By.CSS_SELECTOR, "section#hoje a.convite")
              if card.find_element(By.CSS_SELECTOR, "span.nome").text == "OTÁVIO REIS"]
    check(len(badges) == 1 and re.fullmatch(r"Chegou às \d\d:\d\d", badges[0]),
          f"no arrival under Hoje: {badges} {phone.text()}")
    check(d.find_element(By.CSS_SELECTOR, "section#hoje h2").text == "Hoje", "the section is not called Hoje")
    phone.look("chegou")

    # A new code, asked first; the old one no longer lets anyone in.
    phone.tap(d.find_element(By.XPATH, "//section[@id='hoje']//a[.//span[@class='nome' and .='OTÁVIO REIS']]"))
    phone.look("convite")
    phone.follow("Gerar novo código")
    check("Gerar um novo código? O anterior deixará de valer." in phone.text(), "a new code is not asked first")
    check(setup.value(f"SELECT TRIM(CODIGO_HASH) FROM CONVITES WHERE ID = {guest_id}") == code_hash(code),
          "the code was replaced before it was confirmed")
    phone.look("novo-codigo-pergunta")
    phone.submit("Gerar novo código")
    new_code, _, at = phone.code("Novo código gerado; o anterior não vale mais.")
    check(at == guest_id and new_code != code
          and setup.value(f"SELECT TRIM(CODIGO_HASH) FROM CONVITES WHERE ID = {guest_id}") == code_hash(new_code),
          "the new code is not the invitation's")
    phone.look("novo-codigo")


def cleaner(phone, setup, args):
    """The resident's cleaner, Tuesdays and Fridays for 60 days: no limit on
    entries unless chosen. A change keeps the code; cancelling asks first."""
    d = phone.driver
    today = setup.today()
    phone.open("/convites/novo")
    phone.fill({"nome": "Rosângela Dias", "documento": CLEANER_DOCUMENT})
    last = today + datetime.timedelta(days=59)
    phone.type_date("data_fim", last)
    for day in ["ter", "sex"]:
        d.find_element(By.CSS_SELECTOR, f"label[for=dia_{day}]").click()
        check(phone.checked(f"dia_{day}"), f"the label of {day} does not tick it")
    check(phone.checked("entradas_0") and not phone.checked("entradas_1"),
          "60 days on Tuesdays and Fridays do not start at 'sem limite'")
    phone.look("faxina")
    phone.submit("Criar convite")
    code, qr, cleaner_id = phone.code()
    picture = os.path.join(args.screenshots, "qr-faxina.png")
    qr.screenshot(picture)
    read = subprocess.run([args.helper, "qr", picture], capture_output=True, text=True, check=True).stdout.strip()
    check(read == code, f"the QR code reads {read!r}, not the code {code!r}")
    stored = f"SELECT ENTRADAS || ' ' || DIAS_SEMANA || ' ' || DATA_FIM || ' ' || TRIM(CODIGO_HASH) || ' ' || " \
             f"COALESCE(OBS, '') FROM CONVITES WHERE ID = {cleaner_id}"
    check(setup.value(stored) == f"0 NNSNNSN {last} {code_hash(code)}",
          f"the cleaner's invitation was stored as {setup.value(stored)}")
    phone.look("faxina-criado")

    # Changed: today too (so that the desk lets her in now), and a remark.
    phone.follow("Alterar")
    check(phone.path() == f"/convites/{cleaner_id}/alterar", f"Alterar opened {phone.path()}")
    check(not d.find_elements(By.NAME, "nome") and "ROSÂNGELA DIAS" in phone.text(), "the change form names no guest")
    check([phone.checked(f"dia_{w}") for w in WEEKDAYS] == [w in ("ter", "sex") for w in WEEKDAYS]
          and phone.value("data_fim") == last.isoformat() and phone.checked("entradas_0"),
          "the change form does not hold the invitation as it is")
    phone.look("faxina-alterar")
    ticked = {"ter", "sex", WEEKDAYS[today.weekday()]}
    if not phone.checked(f"dia_{WEEKDAYS[today.weekday()]}"):
        d.find_element(By.CSS_SELECTOR, f"label[for=dia_{WEEKDAYS[today.weekday()]}]").click()
    phone.fill({"obs": "Chave com o porteiro"})
    phone.submit("Salvar alterações")
    check(phone.path() == f"/convites/{cleaner_id}" and "Convite alterado." in phone.text()
          and not d.find_elements(By.CSS_SELECTOR, "p.codigo"),
          f"the change did not land on the invitation: {phone.text()}")
    days = "".join("S" if w in ticked else "N" for w in ["dom"] + WEEKDAYS[:6])
    check(setup.value(stored) == f"0 {days} {last} {code_hash(code)} Chave com o porteiro",
          f"the change was stored as {setup.value(stored)}")
    phone.look("faxina-alterado")
    # The desk lets her in on the invitation her code (read above from its
    # QR picture by the desk's reader) still belongs to.
    boxes, recorded = desk_visit(args, CLEANER_DOCUMENT)
    check(boxes == [f"Visitante esperado: convite de SRA. CLARA - {PLACE}.", "Visita Registrado com sucesso !!!"],
          f"the desk showed {boxes} for the changed invitation")
    told_of_arrival(setup, "ROSÂNGELA DIAS", recorded)
    check(setup.value(f"SELECT COUNT(*) FROM CONVITES_USOS WHERE ID_CONVITE = {cleaner_id}") == "1",
          "the visit was not counted on the invitation")

    # Cancelled, asked first.
    phone.open(f"/convites/{cleaner_id}")
    phone.follow("Cancelar convite")
    check("Cancelar o convite de ROSÂNGELA DIAS? O código deixará de valer." in phone.text(),
          f"cancelling does not ask first: {phone.text()}")
    check(setup.value(f"SELECT TRIM(SITUACAO) FROM CONVITES WHERE ID = {cleaner_id}") == "ATIVO",
          "the invitation was cancelled before it was confirmed")
    phone.look("cancelar-pergunta")
    phone.submit("Cancelar convite")
    check("Convite cancelado." in phone.text(), "no word on the cancelling")
    check(setup.value(f"SELECT TRIM(SITUACAO) FROM CONVITES WHERE ID = {cleaner_id}") == "CANCELADO",
          "the invitation was not cancelled")
    phone.look("cancelado")
    phone.open("/")
    over = d.find_elements(By.XPATH, "//section[@id='encerrados']//a[.//span[@class='nome' and .='ROSÂNGELA DIAS']]"
                                     "//span[contains(@class, 'cancelado')]")
    check(len(over) == 1 and over[0].text == "Cancelado", "the cancelled invitation is not under Encerrados")
    phone.look("meus-convites")


class Desk:
    """The desk asking a host to release a visitor (web_browser_helper
    release): it says the request it sent, takes "cancel" and "close" on its
    input, and says how the window ended."""

    def __init__(self, args, document, name, company, place):
        self.process = subprocess.Popen([args.helper, "release", document, name, company, str(place)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        line = self.process.stdout.readline().strip()
        self.asked = time.time()
        at = re.fullmatch(r"ASKED (\d+)", line)
        if not at or at.group(1) == "0":
            self.process.kill()
            raise Failure(f"the desk did not ask: {line!r} {self.process.stderr.read()}")
        self.request = int(at.group(1))

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def outcome(self):
        """The boxes shown when the window went, "Liberador por" then, and
        the boxes of Gravar Visita after a release."""
        out, err = self.process.communicate(timeout=60)
        check(self.process.returncode == 0 and out.rstrip().endswith("DONE"), f"the desk failed: {out} {err}")
        lines = out.splitlines()
        at = next(i for i, line in enumerate(lines) if line.startswith("LIBERADOR: "))
        boxes = [line[5:] for line in lines if line.startswith("BOX: ")]
        return ([line[5:] for line in lines[:at] if line.startswith("BOX: ")], lines[at][len("LIBERADOR: "):],
                boxes[len([line for line in lines[:at] if line.startswith("BOX: ")]):])


def release_requests(phone, setup, args):
    """Visitors nobody announced, at the main gatehouse, each asked of the
    resident on her phone: she releases one, refuses one, lets one wait past
    the desk's time, and sees the gatehouse withdraw one with Cancelar Pedido
    and one by closing the desk. She asked to be told of requests by e-mail:
    each comes with the page's address and nothing that answers by itself."""
    d = phone.driver
    phone.open("/conta")
    d.find_element(By.XPATH, "//label[normalize-space()='Avisar quando a portaria pedir liberação']").click()
    phone.submit("Salvar")
    check(setup.value("SELECT AVISAR_LIBERACAO FROM ANFITRIOES WHERE USUARIO = 'clara'") == "S",
          "the wish to be told of requests was not saved")
    base = f"https://127.0.0.1:{setup.public_port}"

    def asked(desk, name, company):
        mail = setup.mailbox.next(f"the e-mail of the request for {name}", time.time() + 10)
        check(mail.to == [HOST_EMAIL] and mail.subject == f"A portaria pede liberação: {name}"
              and f"Empresa: {company}" in mail.text and "Portaria: PORTARIA PRINCIPAL" in mail.text
              and f"Portal dos anfitriões: {base}" in mail.text and "/liberacoes/" not in mail.text,
              f"the request was told as {mail}")
        stored = f"SELECT NOME || ' ' || TRIM(SITUACAO) FROM LIBERACOES WHERE ID = {desk.request}"
        check(setup.value(stored) == f"{name} PENDENTE", f"the request was stored as {setup.value(stored)}")

    def pending(desk, name):
        """The request on the page, with the visitor's photo, within 6 s of
        the desk's asking; the page refreshes itself while it waits."""
        phone.open("/")
        box = f"//section[@id='pedidos']//div[@class='pedido'][.//span[@class='nome' and .='{name}']]"
        try:
            WebDriverWait(d, max(0.1, desk.asked + 6 - time.time())).until(
                lambda _: d.find_elements(By.XPATH, box))
        except Exception:
            raise Failure(f"the request for {name} is not on the page within 6 s: {phone.text()}")
        photo = d.find_element(By.XPATH, box + "//img[@class='foto']")
        check(photo.get_attribute("src") == f"{base}/liberacoes/{desk.request}/foto",
              f"the photo is {photo.get_attribute('src')}")
        # The desk's photo: 320 x 240 of one red.
        seen = d.execute_script(
            "const i = arguments[0]; if (!i.complete || !i.naturalWidth) return null;"
            "const c = document.createElement('canvas'); c.width = i.naturalWidth; c.height = i.naturalHeight;"
            "const g = c.getContext('2d'); g.drawImage(i, 0, 0);"
            "return [i.naturalWidth, i.naturalHeight, ...g.getImageData(160, 120, 1, 1).data.slice(0, 3)]", photo)
        check(seen and seen[:2] == [320, 240] and abs(seen[2] - 200) < 12 and seen[3] < 52 and seen[4] < 52,
              f"the photo on the page is not the desk's: {seen}")
        return box

    # Released: the desk records the visit as released from the portal.
    desk = Desk(args, "390.533.447-05", "JOÃO ENTREGADOR", "MÓVEIS LTDA", 2)
    asked(desk, "JOÃO ENTREGADOR", "MÓVEIS LTDA")
    box = pending(desk, "JOÃO ENTREGADOR")
    check("PORTARIA PRINCIPAL às" in d.find_element(By.XPATH, box).text,
          f"the request does not say where and when: {d.find_element(By.XPATH, box).text}")
    page = d.find_element(By.TAG_NAME, "html")
    try:
        WebDriverWait(d, 7).until(expected_conditions.staleness_of(page))
    except Exception:
        raise Failure("the page of a pending request did not refresh itself within 7 s")
    phone.look("pedido-de-liberacao")
    phone.tap(d.find_element(By.XPATH, box + "//button[normalize-space()='Liberar']"))
    check("Entrada de JOÃO ENTREGADOR liberada." in phone.text() and not d.find_elements(By.ID, "pedidos"),
          f"releasing said {phone.text()}")
    phone.look("pedido-liberado")
    boxes, liberador, recorded = desk.outcome()
    check(boxes == [] and liberador == "SRA. CLARA (portal)" and recorded == ["Visita Registrado com sucesso !!!"],
          f"the released desk showed {boxes}, {liberador!r}, {recorded}")
    visit = ("SELECT V.LIBERADO_POR || ' ' || TRIM(L.SITUACAO) FROM LIBERACOES L JOIN VISITAS V ON V.ID = L.ID_VISITA "
             f"WHERE L.ID = {desk.request} AND V.CPF = '39053344705'")
    check(setup.value(visit) == "SRA. CLARA (portal) LIBERADO", "the visit is not tied to the release")

    # Refused.
    desk = Desk(args, "153.509.460-56", "PEDRO VENDEDOR", "CURSOS ALFA", 2)
    asked(desk, "PEDRO VENDEDOR", "CURSOS ALFA")
    box = pending(desk, "PEDRO VENDEDOR")
    phone.tap(d.find_element(By.XPATH, box + "//button[normalize-space()='Recusar']"))
    check("Entrada de PEDRO VENDEDOR recusada." in phone.text(), f"refusing said {phone.text()}")
    boxes, liberador, recorded = desk.outcome()
    check(boxes == ["Entrada recusada por SRA. CLARA."] and liberador == "" and recorded == [],
          f"the refused desk showed {boxes}, {liberador!r}, {recorded}")
    check(setup.value("SELECT COUNT(*) FROM VISITAS WHERE CPF = '15350946056'") == "0", "a refused visitor went in")

    # No answer within the desk's time (8 s here): the intercom. The page
    # left open answers too late and changes nothing.
    setup.desk_station(["TempoLiberacao=8"])
    try:
        desk = Desk(args, "275.484.389-23", "ANA TÉCNICA", "NET FIBRA", 2)
    finally:
        setup.desk_station()
    asked(desk, "ANA TÉCNICA", "NET FIBRA")
    box = pending(desk, "ANA TÉCNICA")
    form = d.find_element(By.XPATH, box + "//form[.//button[normalize-space()='Liberar']]")
    late = (form.get_attribute("action"), form.find_element(By.NAME, "token").get_attribute("value"))
    boxes, liberador, recorded = desk.outcome()
    check(boxes == ["Sem resposta de SRA. CLARA: use o interfone."] and liberador == "" and recorded == [],
          f"the desk whose request expired showed {boxes}, {liberador!r}, {recorded}")
    d.execute_script("const f = document.createElement('form'); f.method = 'post'; f.action = arguments[0];"
                     "const t = document.createElement('input'); t.type = 'hidden'; t.name = 'token';"
                     "t.value = arguments[1]; f.appendChild(t); document.body.appendChild(f); f.submit();", *late)
    WebDriverWait(d, 20).until(lambda _: "Este pedido não está mais aguardando resposta." in phone.text())
    check(setup.value(f"SELECT TRIM(SITUACAO) FROM LIBERACOES WHERE ID = {desk.request}") == "EXPIRADO",
          "an answer after the time changed the request")
    phone.look("pedido-expirado")

    # Withdrawn by the gatehouse, with the button and by closing the desk:
    # the page, refreshing itself, says so within 6 s.
    for command, document, name in [("cancel", "808.615.670-01", "CARLA MUDANÇAS"),
                                    ("close", "664.285.430-38", "BRUNO PINTOR")]:
        desk = Desk(args, document, name, "AUTÔNOMO", 2)
        asked(desk, name, "AUTÔNOMO")
        pending(desk, name)
        desk.tell(command)
        boxes, liberador, recorded = desk.outcome()
        check(boxes == [] and liberador == "" and recorded == [],
              f"the desk withdrawing by {command} showed {boxes}, {liberador!r}, {recorded}")
        check(setup.value(f"SELECT TRIM(SITUACAO) FROM LIBERACOES WHERE ID = {desk.request}") == "CANCELADO",
              f"the request withdrawn by {command} is not cancelled")
        try:
            WebDriverWait(d, 6).until(lambda _: "Pedido cancelado pela portaria." in phone.text()
                                      and not d.find_elements(By.ID, "pedidos"))
        except Exception:
            raise Failure(f"the page does not say within 6 s that the request was withdrawn: {phone.text()}")
        check(f"Visitante: {name}" in phone.text(), f"the withdrawn request does not name {name}")
    phone.look("pedido-cancelado")


def meeting(phone, setup):
    """An office employee invites five people to one meeting."""
    d = phone.driver
    today = setup.today()
    phone.open("/")
    sign_in(phone, "rafael", OFFICE_PASSWORD)
    check(phone.path() == "/", f"the employee did not land on the list: {phone.path()}")
    phone.follow("Novo convite")
    phone.fill({"nome": "Ana Prado", "documento": "", "obs": "Reunião na sala 3"})
    for field, typed, value in [("hora_inicio", "1400", "14:00"), ("hora_fim", "1600", "16:00")]:
        d.find_element(By.ID, field).send_keys(typed)
        check(phone.value(field) == value, f"{typed} typed in {field} gave {phone.value(field)!r}")
    phone.look("reuniao")
    phone.submit("Criar convite")
    phone.code()
    phone.look("reuniao-criado")
    for n, guest in enumerate(["Bruno Lima", "Carla Nunes", "Diego Alves", "Elisa Rocha"], start=2):
        phone.follow("Convidar outra pessoa para o mesmo horário")
        check(re.fullmatch(r"/convites/novo\?como=\d+", phone.path()), f"another guest opened {phone.path()}")
        filled = [phone.value(f) for f in ["nome", "documento", "data_inicio", "data_fim", "hora_inicio", "hora_fim",
                                           "obs"]] + [phone.checked("entradas_1")]
        check(filled == ["", "", today.isoformat(), today.isoformat(), "14:00", "16:00", "Reunião na sala 3", True],
              f"the form for another guest came as {filled}")
        phone.look(f"reuniao-outra-pessoa-{n}")
        phone.fill({"nome": guest})
        phone.submit("Criar convite")
        phone.code()
        check(setup.invitations("rafael") == n, f"{n} guests made {setup.invitations('rafael')} invitations")
        phone.look(f"reuniao-criado-{n}")
    fifth = phone.path()

    # Back to the form and send it again: it lands where it landed before.
    d.back()
    check(re.fullmatch(r"/convites/novo\?como=\d+", phone.path()), f"Back led to {phone.path()}")
    check(phone.value("nome") == "Elisa Rocha", f"Back brought the form with {phone.value('nome')!r}")
    phone.look("reuniao-voltar")
    phone.submit("Criar convite")
    check(phone.path() == fifth and not d.find_elements(By.CSS_SELECTOR, "p.codigo"),
          f"the form sent again landed on {phone.path()}")
    # A reload of the page an invitation landed on asks for it again.
    d.refresh()
    check(phone.path() == fifth, f"the reload went to {phone.path()}")
    check(setup.invitations("rafael") == 5, f"sent again and reloaded: {setup.invitations('rafael')} invitations")
    rows = setup.rows("SELECT C.NOME || '|' || C.DATA_INICIO || '|' || C.DATA_FIM || '|' || C.HORA_INICIO || '|' || "
                      "C.HORA_FIM || '|' || C.ENTRADAS || '|' || C.OBS FROM CONVITES C "
                      "JOIN ANFITRIOES A ON A.ID = C.ID_ANFITRIAO WHERE A.USUARIO = 'rafael' ORDER BY C.ID")
    same = f"|{today}|{today}|14:00:00.0000|16:00:00.0000|1|Reunião na sala 3"
    check(rows == [n + same for n in ["ANA PRADO", "BRUNO LIMA", "CARLA NUNES", "DIEGO ALVES", "ELISA ROCHA"]],
          f"the meeting's invitations: {rows}")
    phone.look("reuniao-recarregado")


def mistakes(phone, setup):
    """Someone who mistypes: the page says what is wrong under the field,
    which takes the focus, and keeps what was typed."""
    d = phone.driver
    phone.open("/convites/novo")
    phone.fill({"nome": "Bruno Teles"})
    for mistake, fields, at, says in [
            ("cpf", {"documento": "529.982.247-26"}, "documento", "CPF inválido."),
            ("uma-hora", {"documento": "", "hora_inicio": "0900"}, "hora_inicio",
             "Informe as duas horas, ou nenhuma para o dia todo.")]:
        for name, value in fields.items():
            field = d.find_element(By.NAME, name)
            if field.get_attribute("type") != "time":
                field.clear()
            field.send_keys(value)
        phone.submit("Criar convite")
        error = d.find_element(By.ID, f"{at}-erro")
        field = d.find_element(By.ID, at)
        check(error.text == says and "erro-campo" in error.get_attribute("class"),
              f"{mistake}: under the field: {error.text!r}")
        check(field.get_attribute("aria-invalid") == "true" and field.get_attribute("aria-describedby") == f"{at}-erro",
              f"{mistake}: the field does not say it is wrong")
        check(d.switch_to.active_element.get_attribute("id") == at,
              f"{mistake}: the focus is on {d.switch_to.active_element.get_attribute('id')!r}, not {at}")
        check(error.rect["y"] >= field.rect["y"] + field.rect["height"] - 1,
              f"{mistake}: the message is not under the field")
        check(phone.value("nome") == "Bruno Teles", f"{mistake}: the name typed was lost")
        check(setup.invitations("rafael") == 5, f"{mistake}: a refused form stored an invitation")
        phone.look(f"erro-{mistake}")
    d.find_element(By.ID, "hora_fim").send_keys("1000")
    phone.submit("Criar convite")
    phone.code()
    check(setup.invitations("rafael") == 6, "the form put right was not stored")
    phone.look("erro-corrigido")


def public_origin(setup):
    """A form sent through the router's port with the Origin a browser names
    it by is accepted: the service compares it with the host and port the
    browser used, which nginx forwards."""
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    connection = http.client.HTTPSConnection("127.0.0.1", setup.public_port, context=context, timeout=10)
    connection.request("GET", "/entrar")
    response = connection.getresponse()
    page = response.read().decode()
    cookie = response.getheader("Set-Cookie").split(";")[0]
    token = re.search(r'name="token" value="([0-9a-f]+)"', page).group(1)
    connection.close()
    connection = http.client.HTTPSConnection("127.0.0.1", setup.public_port, context=context, timeout=10)
    connection.request("POST", "/entrar", body=f"token={token}&usuario=clara&senha=errada",
                       headers={"Content-Type": "application/x-www-form-urlencoded", "Cookie": cookie,
                                "Origin": f"https://127.0.0.1:{setup.public_port}"})
    response = connection.getresponse()
    answer = response.read().decode()
    check(response.status == 200 and "Usuário ou senha inválidos." in answer,
          f"a form through the public port answered {response.status}")
    connection.close()


def limits(setup):
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE

    def request(method, path, headers=None, body=None):
        connection = http.client.HTTPSConnection("127.0.0.1", setup.https_port, context=context, timeout=10)
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        answer = (response.status, response.read())
        connection.close()
        return answer

    whole = request("GET", "/estilo.css")
    check(whole[0] == 200, f"the style sheet answered {whole[0]}")
    many = "bytes=0-" + ",0-" * 2000
    for ranges in ["bytes=0-9", many]:
        status, body = request("GET", "/estilo.css", {"Range": ranges})
        check(status == 200 and body == whole[1], f"a Range answered {status} with {len(body)} bytes")

    pages = [request("GET", "/entrar") for _ in range(40)]
    statuses = [status for status, _ in pages]
    check(429 in statuses and statuses[0] == 200, f"the sign-in page is not limited per address: {statuses}")
    form = {"Content-Type": "application/x-www-form-urlencoded"}
    posts = [request("POST", "/senha", form, "senha_atual=x") for _ in range(12)]
    check(429 in [status for status, _ in posts], f"the password form is not limited per address: {posts}")
    # Over the limit, the page says in Portuguese what to do.
    for status, body in pages + posts:
        check(status != 429 or "Muitas tentativas seguidas. Aguarde um minuto e tente de novo." in body.decode(),
              f"over the limit nginx says: {body.decode()[:300]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()
    for tool in ["/usr/bin/chromium", "/usr/bin/chromedriver", "/usr/sbin/nginx",
                 "/usr/lib/chromium/locales/pt-BR.pak"]:
        if not os.path.exists(tool):
            print(f"browser_test: {tool} is missing (scripts/setup installs it)", file=sys.stderr)
            return 1
    try:
        run(args)
    except Failure as e:
        print(f"browser_test: FAILED: {e}", file=sys.stderr)
        return 1
    print("browser_test: the hosts' paths passed in chromium in Portuguese at 360 x 740")
    return 0


if __name__ == "__main__":
    sys.exit(main())
