#!/usr/bin/python3
"""cloud_tmux_test.py: the office registered on the cloud service and its clients sent, from
the main menu's "Nimbora" items, against the recording stand-in of the service on the
loopback (tests/common/cloud_standin.py, its certificate trusted through KV_NUVEM_CA).

register_then_send: "Cadastro Gerenciador" as an office without a document opens it: the
connection's notice, then the form typed field by field (the password shown as asterisks);
the service does not know the CNPJ, so the account is created with the typed password and
its new id is kept. A second registration in the same run changes the e-mail; the
difference is listed and the update declined. The office record keeps the registration,
the id, the cloud flag ("S", then "N") in its own field, and the e-mail's remember flag
MEMORIZ as it was. After a restart "Cadastro de Clientes": F1 in its dialog lists the
terminal's folders, the one chosen becomes current and is proposed; its two taxpayers are
marked in the grid and sent: the known one updated with its id, the new one created, both
under the account id read back from the office record. The new client's first password is
told once after the count, kept protected in his register row, and told again by
"Senha inicial do Cliente".

sending_stops_between_taxpayers: three clients marked; Esc typed before the first asks
"Abandona o Envio para Nuvem?" (no), Esc typed while the second is being sent (the
stand-in answers its look-up late) asks "Abandona a Envio para Nuvem?" (yes): the third
never reaches the service and the count says two.

Usage: cloud_tmux_test.py <kv2024> <shipped tables folder> [scenario]. Exit 77 (skip) without tmux.
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, back_to_menu, expect, gone, leave,  # noqa: E402
                    scenario_main, started, table_file, table_rows, walk)

STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common",
                       "cloud_standin.py")
SERVICE_USER, SERVICE_PASSWORD = "k1234servico", "Senha16CaracterX"
ANA, BRUNO, CARLA = "11144477735", "52998224725", "41234567822"


class Service:
    """The stand-in, started for the test and ended with it."""

    def __init__(self, tmp):
        self.folder = os.path.join(tmp, "servico")
        os.makedirs(self.folder)
        self.process = subprocess.Popen(["/usr/bin/python3", STANDIN, self.folder, SERVICE_USER,
                                         SERVICE_PASSWORD], stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline().split()[0])

    def settings(self):
        return [f"KV_NUVEM_API=https://127.0.0.1:{self.port}", f"KV_NUVEM_USUARIO={SERVICE_USER}",
                f"KV_NUVEM_SENHA={SERVICE_PASSWORD}", f"KV_NUVEM_CA={self.folder}/cert.pem",
                "KV_NUVEM_SEGUNDOS=10"]

    def requests(self):
        path = os.path.join(self.folder, "requests.jsonl")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [json.loads(line) for line in f]

    def asked(self):
        return [f"{r['method']} {r['path']}" for r in self.requests()]

    def body(self, method, path):
        bodies = [json.loads(r["body"]) for r in self.requests()
                  if (r["method"], r["path"]) == (method, path)]
        if len(bodies) != 1:
            raise Failure(f"{method} {path} was asked {len(bodies)} times: {self.asked()}")
        return bodies[0]

    def stop(self):
        self.process.terminate()
        self.process.wait()


def typed(tmux, text):
    tmux.type("kv", text)
    time.sleep(0.2)


def cloud_item(tmux, downs):
    """"Declaração" > "Nimbora" > "Cadastros na Nuvem", item `downs` (0 the first)."""
    walk(tmux, ("M-F10", "│ Declaração (Alt I)"), ("n", "Cadastros na Nuvem"),
         ("c", "Cadastro Gerenciador"), settle=0.3)
    for _ in range(downs):
        tmux.send("kv", "Down")
        time.sleep(0.15)
    tmux.send("kv", "Enter")


def office_row(data):
    return table_rows(data, "DEFINE")[0]


def write_office(data, **values):
    """Sets fields of the office record (python3-dbf, a writer independent of ours)."""
    import dbf
    table = dbf.Table(table_file(data, "DEFINE"), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        with table[0] as row:
            for name, value in values.items():
                setattr(row, name, value)
    finally:
        table.close()


def register(tmux, data, service):
    write_office(data, memoriz="S")
    status = started(tmux, data, settings=service.settings())
    cloud_item(tmux, 0)
    # No CPF or CNPJ yet: the connection is not taken, and the user is told why.
    tmux.wait_for("kv", "Para o acesso completo da nuvem é necessário")
    expect(tmux, "cadastrar o CNPJ ou CPF do contador!")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Cadastro do Gerente do ZEKT")
    time.sleep(0.3)
    for text in ("Contábil Aurora", "11222333000181", "", "gerente02", "senha-nova-1",
                 "contato@aurora.com", "11", "33334444", "11", "999998888", "1"):
        typed(tmux, text)
    tmux.wait_for("kv", "Procuracoes no ECAC são feitas pelo 1 CNPJ")
    screen = expect(tmux, "Empresa:Contabil Aurora", "CNPJ:11.222.333/0001-81",
                    "Senha  :************ ", "Whatsapp:(11)99999-8888")
    if "senha-nova-1" in screen:
        raise Failure(f"the password is shown:\n{screen}")
    if service.requests():
        raise Failure(f"the service was reached before the form was done: {service.asked()}")
    walk(tmux, ("Escape", "Cadastro Criado na nuvem"),
         ("Enter", gone("Cadastro Criado na nuvem")))
    want = ["GET /api/Home/anonymous", "POST /api/Home/login", "GET /api/Home/11222333000181",
            "POST /api/Contbl/Incluir", "GET /api/Home/11222333000181"]
    if service.asked() != want:
        raise Failure(f"the service was asked {service.asked()}")
    created = service.body("POST", "/api/Contbl/Incluir")
    expected = {"iduser": 0, "uusuario": "gerente02", "upasswd": "senha-nova-1",
                "unome": "Contabil Aurora", "uemail": "contato@aurora.com", "ufone": "1133334444",
                "ucpf": "", "ucnpj": "11222333000181", "uwatsup": "11999998888", "ucProc": "1"}
    if created != expected or list(created) != list(expected):
        raise Failure(f"the account was created with {created}")

    # The same run: the e-mail changed, the update declined. The token of the run serves.
    cloud_item(tmux, 0)
    tmux.wait_for("kv", "Cadastro do Gerente do ZEKT")
    tmux.wait_for("kv", "E-mail :contato@aurora.com")
    time.sleep(0.3)
    for _ in range(5):
        tmux.send("kv", "Enter")
        time.sleep(0.15)
    tmux.send("kv", "C-y")
    typed(tmux, "contato2@aurora.com")
    for _ in range(5):
        tmux.send("kv", "Enter")
        time.sleep(0.15)
    tmux.wait_for("kv", "Procuracoes no ECAC são feitas pelo 1 CNPJ")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", "Houve mudança nos dados no cadastro. Atualiza?")
    expect(tmux, "contato2@aurora.com <> contato@aurora.com")
    back_to_menu(tmux, "n", "Houve mudança nos dados no cadastro. Atualiza?")
    leave(tmux, "kv", status)
    if service.asked()[5:] != ["GET /api/Home/11222333000181"]:
        raise Failure(f"the second registration asked {service.asked()[5:]}")

    row = office_row(data)
    stored = {k: row[k] for k in ("CONTANUV", "CNPJNUV", "GERENTE", "EMAILNUV", "IDUSER",
                                  "PROCUR", "NUVEMOK", "MEMORIZ")}
    stored = {k: v.strip() if isinstance(v, str) else v for k, v in stored.items()}
    want = {"CONTANUV": "Contabil Aurora", "CNPJNUV": "11222333000181", "GERENTE": "gerente02",
            "EMAILNUV": "contato2@aurora.com", "IDUSER": 501, "PROCUR": 1, "NUVEMOK": "N",
            "MEMORIZ": "S"}
    if stored != want:
        raise Failure(f"the office record holds {stored}")
    if "senha-nova-1" in row["CCT2"] or not row["CCT2"].strip():
        raise Failure(f"the password is not kept protected: {row['CCT2']!r}")


def clients_folder(data, name, rows):
    """A second taxpayer folder with these taxpayers, added to the terminal's list."""
    folder = os.path.join(os.path.dirname(data), name)
    os.makedirs(folder)
    shutil.copyfile(table_file(data, "IMP0924"), os.path.join(folder, "IMP0924.DBF"))
    append_rows(folder, "IMP0924", rows)
    append_rows(data, "DIRET00", [{"diretor": folder, "selec": "N"}])
    return folder


def taxpayer(cpf, name, birth):
    return {"cpf": cpf, "nomecontr": name, "estatus": 1, "nascimento": birth,
            "email": name.split()[0].lower() + "@example.org"}


def mark_and_send(tmux, count):
    """The selection grid: the first `count` rows marked, Esc, and the sending confirmed."""
    tmux.wait_for("kv", "Envia para Nuvem")
    time.sleep(0.3)
    for _ in range(count):
        typed(tmux, "S")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", f"Confirma o envio de {count:3d} clientes para a nuvem")


def send(tmux, data, service):
    folder = clients_folder(data, "nuvem", [taxpayer(ANA, "ANA AMARAL", datetime.date(1980, 1, 2)),
                                            taxpayer(BRUNO, "BRUNO BARROS",
                                                     datetime.date(1970, 3, 15))])
    before = len(service.requests())
    status = started(tmux, data, settings=service.settings())
    cloud_item(tmux, 1)
    tmux.wait_for("kv", "Envio dos Clientes para a Nimbora - F1 seleciona as pastas")
    tmux.wait_for("kv", "Drive e a Pasta para enviar dados para a Nimbora")
    expect(tmux, data + "/")
    # F1: the folder list; "S" on the second folder makes it current, Esc closes the list
    # and the dialog proposes it.
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "Drive e Pasta")
    time.sleep(0.3)
    tmux.send("kv", "Down")
    tmux.type("kv", "S")
    time.sleep(0.3)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Sel Drive e Pasta")
    tmux.wait_for("kv", folder + "/")
    tmux.send("kv", "Enter")
    time.sleep(0.3)
    tmux.send("kv", "Escape")
    mark_and_send(tmux, 2)
    tmux.send("kv", "s")
    # The portal passwords are asked once, over the frame of the sending.
    tmux.wait_for("kv", "Enviar também as senhas do portal (e-CAC)")
    expect(tmux, "│ Envio para Nuvem", "ESC - Interrompe o Envio para Nuvem")
    tmux.send("kv", "n")
    tmux.wait_for("kv", "   2 Cadastro(s) feito(s)")
    tmux.send("kv", "Enter")
    # The new client's first password, told once after the count.
    tmux.wait_for("kv", "Senhas iniciais na Nimbora")
    told = [line for line in tmux.screen("kv").splitlines() if "529.982.247-25 BRUNO BARROS: " in line]
    if len(told) != 1:
        raise Failure(f"the first password is not told:\n{tmux.screen('kv')}")
    told = told[0].split("BRUNO BARROS: ", 1)[1].split()[0]
    back_to_menu(tmux, "Enter", "Senhas iniciais na Nimbora")
    # Told again by the client's CPF, found in the folder he was sent from.
    cloud_item(tmux, 2)
    tmux.wait_for("kv", "Senha inicial do Cliente na Nimbora")
    typed(tmux, BRUNO)
    tmux.wait_for("kv", "Senha inicial na Nimbora: ")
    expect(tmux, "BRUNO BARROS", f"Senha inicial na Nimbora: {told}")
    back_to_menu(tmux, "Enter", "Senha inicial na Nimbora")
    leave(tmux, "kv", status)
    kept = {r["CPF"]: r["SENNUV"].strip() for r in table_rows(folder, "IMP0924")}
    if not kept.get(BRUNO) or told in kept[BRUNO] or kept.get(ANA):
        raise Failure(f"the first password is not kept protected with BRUNO only: {kept}")

    asked = service.asked()[before:]
    want = ["GET /api/Home/anonymous", "POST /api/Home/login", f"GET /api/Contbl/Cliente/{ANA}",
            "PUT /api/Contbl/Cliente/Alterar", f"GET /api/Contbl/Cliente/{BRUNO}",
            "POST /api/Contbl/Cliente/Incluir"]
    if asked != want:
        raise Failure(f"the sending asked {asked}")
    updated = service.body("PUT", "/api/Contbl/Cliente/Alterar")
    created = service.body("POST", "/api/Contbl/Cliente/Incluir")
    checks = [(updated, "IdCli", 9), (updated, "idCnt", "501"), (updated, "ccNome", "ANA AMARAL"),
              (updated, "ccEmail", "ana@example.org"), (updated, "ccPass", "XX"),
              (updated, "ccdatain", "1980-01-02"), (created, "IdCli", 0),
              (created, "idCnt", "501"), (created, "ccCpf", BRUNO),
              (created, "ccdatain", "1970-03-15"), (created, "ccdgose", "")]
    for body, key, value in checks:
        if body.get(key) != value:
            raise Failure(f"{key} went as {body.get(key)!r}, not {value!r}: {body}")
    if created["ccPass"] in ("", "XX", "15/03/1970") or created["ccPass"] != told:
        raise Failure(f"the new client's first password is {created['ccPass']!r}, told {told!r}")


def scenario_register_then_send(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    service = Service(tmux.tmp)
    try:
        register(tmux, data, service)
        send(tmux, data, service)
    finally:
        service.stop()


def scenario_sending_stops_between_taxpayers(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    write_office(data, cnpjnuv="12345678000195", iduser=77)
    append_rows(data, "IMP0924", [taxpayer(ANA, "ANA AMARAL", datetime.date(1980, 1, 2)),
                                  taxpayer(CARLA, "CARLA COSTA", datetime.date(1975, 6, 30)),
                                  taxpayer(BRUNO, "BRUNO BARROS", datetime.date(1970, 3, 15))])
    service = Service(tmux.tmp)
    try:
        status = started(tmux, data, settings=service.settings())
        cloud_item(tmux, 1)
        tmux.wait_for("kv", "Drive e a Pasta para enviar dados para a Nimbora")
        time.sleep(0.3)
        tmux.send("kv", "Enter")
        time.sleep(0.3)
        tmux.send("kv", "Escape")
        mark_and_send(tmux, 3)
        # Esc typed ahead with the confirmation (one write): asked before the first
        # taxpayer.
        tmux.run("send-keys", "-t", "kv", "s", "Escape")
        tmux.wait_for("kv", "Abandona o Envio para Nuvem?")
        tmux.send("kv", "n")
        tmux.wait_for("kv", "Enviar também as senhas do portal (e-CAC)")
        tmux.send("kv", "n")
        # The second taxpayer's look-up is answered late: Esc typed meanwhile is asked
        # about once she is done.
        tmux.wait_for("kv", "CPF : 412.345.678-22")
        expect(tmux, "Nome: CARLA COSTA", "ESC - Interrompe o Envio para Nuvem")
        tmux.send("kv", "Escape")
        tmux.wait_for("kv", "Abandona a Envio para Nuvem?", timeout=20)
        walk(tmux, ("s", "   2 Cadastro(s) feito(s)"), ("Enter", "412.345.678-22 CARLA COSTA: "))
        back_to_menu(tmux, "Enter", "Senhas iniciais na Nimbora")
        leave(tmux, "kv", status)
    finally:
        service.stop()
    asked = service.asked()
    want = ["GET /api/Home/anonymous", "POST /api/Home/login", f"GET /api/Contbl/Cliente/{ANA}",
            "PUT /api/Contbl/Cliente/Alterar", f"GET /api/Contbl/Cliente/{CARLA}",
            "POST /api/Contbl/Cliente/Incluir"]
    if asked != want:
        raise Failure(f"the sending asked {asked}")
    if service.body("POST", "/api/Contbl/Cliente/Incluir")["idCnt"] != "77":
        raise Failure("the client went without the office's account id")


if __name__ == "__main__":
    sys.exit(scenario_main({"register_then_send": scenario_register_then_send,
                            "sending_stops_between_taxpayers":
                                scenario_sending_stops_between_taxpayers},
                           "register_then_send", "cloud"))
