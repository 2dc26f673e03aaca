#!/usr/bin/python3
"""A local SMTP server for the e-mail tests, on 127.0.0.1 with a throw-away certificate.

usage: smtp_sink.py FOLDER MODE USER PASSWORD
  MODE starttls: STARTTLS offered and required before AUTH and MAIL, one account;
  MODE plain:    no STARTTLS at all, AUTH offered in the clear (a client must refuse it);
  MODE silent:   accepts connections and never says a word.
Writes FOLDER/cert.pem (the certificate to trust), prints "PORT PID", then keeps every
message as FOLDER/msg-N.eml (with FOLDER/msg-N.env: sender and recipients) and every
login attempt that reached it as a line of FOLDER/auth.log.
"""
import asyncio
import os
import socket
import ssl
import subprocess
import sys

folder, mode, user, password = sys.argv[1:5]
cert = os.path.join(folder, "cert.pem")
key = os.path.join(folder, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

if mode == "silent":
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], os.getpid(), flush=True)
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword  # noqa: E402

count = 0


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        auth_data.login.decode() == user and auth_data.password.decode() == password
    with open(os.path.join(folder, "auth.log"), "a") as log:
        log.write("%s %s tls=%s\n" % (mechanism, "ok" if ok else "refused",
                                      session.ssl is not None))
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        base = os.path.join(folder, "msg-%d" % count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        return "250 OK"


def factory():
    if mode == "starttls":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        return SMTP(Handler(), tls_context=context, require_starttls=True,
                    authenticator=authenticator, auth_required=True, auth_require_tls=True)
    return SMTP(Handler(), authenticator=authenticator, auth_required=True,
                auth_require_tls=False)


async def main():
    server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], os.getpid(), flush=True)
    await server.serve_forever()

asyncio.run(main())
