#!/usr/bin/env python3
"""The hosts' web page in a real browser, as a host uses it from a phone.

Debian's chromium, headless, through chromedriver and python3-selenium, on
the real service (the build's quelmora-web) behind nginx with the shipped
site (its ports and certificate moved to the test's own), over HTTPS, on a
database made by db/create-database through the Firebird server on
127.0.0.1. A host signs in with a temporary password, changes it, creates an
invitation and reads its code and QR code (read back with ZXing); the desk
finds the guest by the document and registers the visit; the page then says
"Chegou em ..."; another invitation is cancelled; the host signs out. At
360 x 740 no page scrolls sideways. Screenshots go to --screenshots.

The phone reaches nginx through another port, as through a router that
forwards a public port to the machine's own. Then, against nginx: a Range
is not honoured, and the sign-in page and the password form are limited
per address.
"""
import argparse
import datetime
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
import urllib.request
import ssl

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

GUEST_DOCUMENT = "529.982.247-25"
PLACE = "BLOCO A - APARTAMENTOS"
NEW_PASSWORD = "ipê-amarelo-22"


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
        self.helper_station = os.path.join(os.path.dirname(args.helper), "Conexao.ini")

    def isql(self, sql):
        subprocess.run(["isql-fb", "-q", "-user", "SYSDBA", "-password", self.password, f"127.0.0.1:{self.db}"],
                       input=sql, text=True, check=True, capture_output=True)

    def database(self):
        env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=self.password)
        subprocess.run([os.path.join(self.args.source, "db", "create-database"), "--demo", f"127.0.0.1:{self.db}"],
                       env=env, check=True, capture_output=True)
        # A host with a temporary password, as the utility's Nova Senha
        # leaves it (hashed by the argon2 tool: libsodium reads its string).
        salt = os.urandom(12).hex()
        digest = subprocess.run(["argon2", salt, "-id", "-t", "2", "-m", "16", "-p", "1", "-e"],
                                input=b"provisoria-123", check=True, capture_output=True).stdout.decode().strip()
        self.isql("INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, USUARIO, SENHA, TROCAR_SENHA) "
                  f"VALUES ('SRA. CLARA', 2, 'clara', '{digest}', 'S');\nCOMMIT;\n")
        station = ["[Quelmora]", "Server=127.0.0.1", f"Database={self.db}", f"Password={self.password}"]
        # The service reads the station file beside it.
        service_dir = os.path.join(self.work, "service")
        os.mkdir(service_dir)
        self.service = os.path.join(service_dir, "quelmora-web")
        shutil.copy(self.args.service, self.service)
        with open(os.path.join(service_dir, "Conexao.ini"), "w", newline="") as f:
            f.write(crlf(station + ["", "[Web]", "Endereco=127.0.0.1", f"Porta={self.service_port}"]))
        with open(self.helper_station, "w", newline="") as f:
            f.write(crlf(station + ["", "[Parametros]", "NomePortaria=PORTARIA PRINCIPAL", "CameraDemonstracao=SIM"]))

    def nginx(self):
        cert, key = os.path.join(self.work, "cert.pem"), os.path.join(self.work, "key.pem")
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
        for p in self.processes:
            p.terminate()
            p.wait(10)
        try:
            self.isql("DROP DATABASE;\n")
        except subprocess.CalledProcessError:
            pass
        if os.path.exists(self.helper_station):
            os.remove(self.helper_station)
        shutil.rmtree(self.work, ignore_errors=True)


class Phone:
    def __init__(self, base, shots):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--ignore-certificate-errors",
                  "--disable-dev-shm-usage", "--window-size=360,740", "--lang=pt-BR"]:
            options.add_argument(a)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.set_window_size(360, 740)
        self.base = base
        self.shots = shots
        self.pages = 0

    def open(self, path):
        self.driver.get(self.base + path)

    def text(self):
        return self.driver.find_element(By.TAG_NAME, "body").text

    def fill(self, values):
        for name, value in values.items():
            field = self.driver.find_element(By.NAME, name)
            field.clear()
            field.send_keys(value)

    def submit(self, label):
        """Presses the button and waits for the page its form brings."""
        page = self.driver.find_element(By.TAG_NAME, "html")
        self.driver.find_element(By.XPATH, f"//button[normalize-space()='{label}']").click()
        WebDriverWait(self.driver, 20).until(expected_conditions.staleness_of(page))

    def look(self, name):
        """The page fits the phone's width; a picture of it is kept."""
        self.pages += 1
        scroll, inner = self.driver.execute_script(
            "return [document.documentElement.scrollWidth, window.innerWidth]")
        check(scroll <= inner, f"{name}: the page scrolls sideways ({scroll} > {inner})")
        check('name="viewport" content="width=device-width, initial-scale=1"' in self.driver.page_source,
              f"{name}: no viewport")
        self.driver.save_screenshot(os.path.join(self.shots, f"{self.pages:02d}-{name}.png"))

    def path(self):
        return "/" + self.driver.current_url.split("/", 3)[3]


def run(args):
    os.makedirs(args.screenshots, exist_ok=True)
    setup = Setup(args)
    try:
        setup.database()
        setup.nginx()
        setup.start()
        router = forward(setup.public_port, setup.https_port)
        try:
            phone = Phone(f"https://127.0.0.1:{setup.public_port}", args.screenshots)
            try:
                host(phone, setup, args)
            finally:
                phone.driver.quit()
            public_origin(setup)
        finally:
            router.close()
        limits(setup)
    finally:
        setup.stop()


def host(phone, setup, args):
    d = phone.driver
    phone.open("/")
    check(phone.path() == "/entrar", f"not sent to sign in: {d.current_url}")
    phone.look("entrar")
    phone.fill({"usuario": "Clara", "senha": "errada"})
    phone.submit("Entrar")
    check("Usuário ou senha inválidos." in phone.text(), f"a wrong password was not refused: {d.current_url} {d.page_source[:1500]}")
    phone.fill({"usuario": "clara", "senha": "provisoria-123"})
    phone.submit("Entrar")
    check(phone.path() == "/senha", f"a temporary password did not lead to /senha: {d.current_url}")
    phone.look("senha-provisoria")
    phone.fill({"senha_atual": "provisoria-123", "nova_senha": NEW_PASSWORD, "confirmacao": NEW_PASSWORD})
    phone.submit("Trocar senha")
    check("Senha alterada." in phone.text(), "the password was not changed")
    phone.look("senha-alterada")

    phone.open("/")
    check("Meus convites" in phone.text(), "no list of invitations")
    page = d.find_element(By.TAG_NAME, "html")
    d.find_element(By.LINK_TEXT, "Novo convite").click()
    WebDriverWait(d, 20).until(expected_conditions.staleness_of(page))
    check(phone.path() == "/convites/novo", "Novo convite did not open the form")
    phone.look("novo-convite")
    check("apagados 90 dias após o fim do convite" in phone.text(), "the form does not say what is kept")
    phone.fill({"nome": "Otávio Reis", "documento": GUEST_DOCUMENT, "obs": "Entrega de móveis"})
    phone.submit("Criar convite")
    code = re.sub(r"\D", "", d.find_element(By.CSS_SELECTOR, "p.codigo").text)
    check(len(code) == 20, f"no code of 20 digits shown: {code!r}")
    phone.look("convite-criado")
    qr = os.path.join(args.screenshots, "qr.png")
    d.find_element(By.CSS_SELECTOR, "svg.qr").screenshot(qr)
    read = subprocess.run([args.helper, "qr", qr], capture_output=True, text=True, check=True).stdout.strip()
    check(read == code, f"the QR code reads {read!r}, not the code {code!r}")

    # At the desk: the guest's document finds the invitation; the visit is
    # registered with it.
    desk = subprocess.run([args.helper, "visit", GUEST_DOCUMENT], capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    boxes = [line[5:] for line in desk.stdout.splitlines() if line.startswith("BOX: ")]
    check(desk.returncode == 0, f"the desk failed: {desk.stderr}")
    check(boxes == [f"Visitante esperado: convite de SRA. CLARA - {PLACE}.", "Visita Registrado com sucesso !!!"],
          f"the desk showed {boxes}")

    phone.open("/")
    today = datetime.date.today().strftime("%d/%m/%Y")
    check(re.search(rf"Chegou em {today} \d\d:\d\d", phone.text()), f"no arrival on the list: {phone.text()}")
    phone.look("chegou")

    # Another invitation, cancelled.
    phone.open("/convites/novo")
    phone.fill({"nome": "Visita Desmarcada"})
    phone.submit("Criar convite")
    check("Convite registrado." in phone.text(), f"the second invitation was refused: {phone.text()}")
    phone.open("/")
    page = d.find_element(By.TAG_NAME, "html")
    d.find_element(By.LINK_TEXT, "VISITA DESMARCADA").click()
    WebDriverWait(d, 20).until(expected_conditions.staleness_of(page))
    check("O código foi mostrado na criação." in phone.text(), "a later view shows the code")
    phone.look("convite")
    phone.submit("Cancelar convite")
    check("Cancelado" in phone.text(), "the invitation was not cancelled")
    phone.open("/")
    phone.look("meus-convites")
    phone.submit("Sair")
    check(phone.path() == "/entrar", "signing out did not lead to the sign-in")
    phone.open("/")
    check(phone.path() == "/entrar", "the session outlived the sign-out")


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

    statuses = [request("GET", "/entrar")[0] for _ in range(40)]
    check(429 in statuses and statuses[0] == 200, f"the sign-in page is not limited per address: {statuses}")
    form = {"Content-Type": "application/x-www-form-urlencoded"}
    statuses = [request("POST", "/senha", form, "senha_atual=x")[0] for _ in range(12)]
    check(429 in statuses, f"the password form is not limited per address: {statuses}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()
    for tool in ["/usr/bin/chromium", "/usr/bin/chromedriver", "/usr/sbin/nginx"]:
        if not os.path.exists(tool):
            print(f"browser_test: {tool} is missing (scripts/setup installs it)", file=sys.stderr)
            return 1
    try:
        run(args)
    except Failure as e:
        print(f"browser_test: FAILED: {e}", file=sys.stderr)
        return 1
    print("browser_test: the host's path passed in chromium at 360 x 740")
    return 0


if __name__ == "__main__":
    sys.exit(main())
