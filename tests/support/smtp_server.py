#!/usr/bin/env python3
"""A real mail server on 127.0.0.1 for the tests: aiosmtpd, with STARTTLS on
a test certificate (or implicit TLS), and a login that must come after TLS.
Each message it accepts is written to --dir as NNNNNN.eml, with the envelope
beside it (NNNNNN.rcpt: one recipient a line). Prints "ready PORT" once it
listens; stops on SIGTERM.

  smtp_server.py --dir D --cert C --key K [--port P] [--user U --password W] [--implicit-tls]
"""
import argparse
import os
import signal
import socket
import ssl
import threading
import warnings

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword, SMTP


class Keep:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            base = os.path.join(self.folder, f"{self.count:06d}")
        with open(base + ".rcpt.tmp", "w") as f:
            f.write("\n".join(envelope.rcpt_tos) + "\n")
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".rcpt.tmp", base + ".rcpt")
        os.rename(base + ".eml.tmp", base + ".eml")
        return "250 2.0.0 Message accepted for delivery"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--implicit-tls", action="store_true")
    a = p.parse_args()
    # aiosmtpd warns at every login of an API it keeps for compatibility;
    # nothing reads those lines, and a pipe left full would stop the server.
    warnings.filterwarnings("ignore")
    if a.port == 0:
        # The controller checks the port it was given by connecting to it:
        # a free one is chosen here.
        with socket.socket() as free:
            free.bind(("127.0.0.1", 0))
            a.port = free.getsockname()[1]

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(a.cert, a.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.user
              and auth_data.password.decode() == a.password)
        return AuthResult(success=ok, handled=False)

    kwargs = dict(authenticator=authenticator if a.user else None, auth_required=bool(a.user),
                  auth_require_tls=True)
    if a.implicit_tls:
        kwargs["tls_context"] = None
        controller = Controller(Keep(a.dir), hostname="127.0.0.1", port=a.port, ssl_context=context,
                                server_kwargs=kwargs)
    else:
        kwargs.update(tls_context=context, require_starttls=True)
        controller = Controller(Keep(a.dir), hostname="127.0.0.1", port=a.port, server_kwargs=kwargs)
    controller.start()
    print(f"ready {controller.port}", flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
