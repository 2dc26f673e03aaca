#!/usr/bin/python3
"""A stand-in for the cloud service's REST interface, on 127.0.0.1 over HTTPS.

usage: cloud_standin.py FOLDER USER PASSWORD
Writes FOLDER/cert.pem (the certificate to trust), prints "PORT PID", and appends every
request it receives to FOLDER/requests.jsonl (method, path, the three headers, body).
Routes: the token (anonymous, login with USER and PASSWORD gives the token "tok-42"), the
account look-up (CNPJ 12345678000195 found as id 77, an account created here found by its
CNPJ, else CPF, as id 500 on, any other not found: status 200 with the body "204", as the
service answers; an update changes what the look-up gives), the client look-up (CPF
11144477735 found with a null e-mail, 52998224725 not found as the service says it (200
and "204"), 41234567822 status 204 after two seconds, 12345678909 status 404, any other
500), the four
registrations (reply "1"; a name holding "RECUSA" gets "0") and /api/lento (never answers
in time). Every route but the token's needs "Bearer tok-42".
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time

folder, user, password = sys.argv[1:4]
cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
lock = threading.Lock()
# The accounts the service knows, by the document they are looked up with.
accounts = {"12345678000195": {"iduser": 77, "uusuario": "gerente01", "unome": None,
                               "uemail": " of@x.com "}}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, text=""):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        with lock, open(os.path.join(folder, "requests.jsonl"), "a") as log:
            log.write(json.dumps({"method": self.command, "path": self.path, "body": body,
                                  "auth": self.headers.get("Authorization"),
                                  "type": self.headers.get("Content-Type"),
                                  "cache": self.headers.get("Cache-Control")}) + "\n")
        route = (self.command, self.path)
        if route == ("GET", "/api/Home/anonymous"):
            return self.reply(200, "anonimo")
        if route == ("POST", "/api/Home/login"):
            given = json.loads(body)
            if given == {"username": user, "password": password}:
                return self.reply(200, json.dumps({"expira": "2099", "token": "tok-42"}))
            return self.reply(200, "Erro de login")
        if self.headers.get("Authorization") != "Bearer tok-42":
            return self.reply(401, "sem token")
        if self.path == "/api/lento":
            time.sleep(10)
            return self.reply(200, "tarde")
        if self.command == "GET" and self.path.startswith("/api/Home/"):
            with lock:
                known = accounts.get(self.path[len("/api/Home/"):])
            return self.reply(200, json.dumps(known)) if known else self.reply(200, "204")
        if route == ("GET", "/api/Contbl/Cliente/11144477735"):
            return self.reply(200, json.dumps({"IdCli": 9, "ccNome": "ANA", "ccEmail": None}))
        if route == ("GET", "/api/Contbl/Cliente/52998224725"):
            return self.reply(200, "204")
        if route == ("GET", "/api/Contbl/Cliente/12345678909"):
            return self.reply(404, "")
        if route == ("GET", "/api/Contbl/Cliente/41234567822"):
            time.sleep(2)
            return self.reply(204)
        if self.command == "GET":
            return self.reply(500, "falha interna")
        if route in (("PUT", "/api/Contbl/Atualiza"), ("POST", "/api/Contbl/Incluir"),
                     ("PUT", "/api/Contbl/Cliente/Alterar"),
                     ("POST", "/api/Contbl/Cliente/Incluir")):
            if "RECUSA" in body:
                return self.reply(200, "0")
            if self.path in ("/api/Contbl/Incluir", "/api/Contbl/Atualiza"):
                self.keep_account(json.loads(body))
            return self.reply(200, "1")
        return self.reply(404, "")

    def keep_account(self, given):
        doc = given.get("ucnpj") or given.get("ucpf")
        record = {k: v for k, v in given.items() if k != "upasswd"}
        with lock:
            if self.path == "/api/Contbl/Incluir":
                if doc in accounts:
                    return
                record["iduser"] = 500 + len(accounts)
            else:
                record["iduser"] = int(given["iduser"])
            accounts[doc] = record

    do_GET = do_POST = do_PUT = handle_any


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
