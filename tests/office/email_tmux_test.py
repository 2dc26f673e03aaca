#!/usr/bin/python3
"""email_tmux_test.py: an e-mail prepared and sent to a client from the main menu.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder with one taxpayer
(with his e-mail) in the register and two notes of his in the findings table: one typed by
the user (NOTAS) and one checker finding (CODERR 5). The test starts an SMTP sink on the
loopback (tests/common/smtp_sink.py: STARTTLS required, one account, a throw-away
certificate the program trusts through KV_EMAIL_CA). In "Opções" > "E-mail" the user fills
"Configura Email" with remembering off, then "Prepara o Email": the CPF picked from the
F1 list fills the recipient, a subject with accents, an attachment and the pending items; sends at once.
The sink's message, read with python's email package, carries the subject, sender,
recipient, the user's note (not the checker's finding) and the attachment's bytes; the
office record keeps no password. A second send from "Envia o Email" in the same run asks
no password again.
Scenario edge_cases: only checker findings ask "Email sem texto?", a CPF without findings
stops with the two-line error, the first send of a run asks the password once, and an
attachment-only message without subject carries nothing of the one before.
Scenario remembered: remembering on keeps the password protected in the office record
and the next run sends without asking it.
Scenario letter_body: "Texto Editado" S sends the letter of the program folder named at
"Nome da Carta:", merged with the taxpayer's register row.

Usage: email_tmux_test.py <kv2024> <shipped tables folder> [scenario]. Exit 77 (skip) without tmux.
"""
import email
import email.policy
import glob
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "print"))
from kvtmux import (Failure, append_rows, entered, gone, leave, main_menu_shown,  # noqa: E402
                    scenario_main, smtp_sink, started, table_rows, walk)
from print_tmux_test import open_menu  # noqa: E402

ANA = "11144477735"
SUBJECT = "Pendências da declaração 2024"


def email_item(tmux, downs):
    """Item `downs` (0 the first) of "Opções" > "E-mail"."""
    open_menu(tmux, 1, "Local de trabalho")
    # "E-mail" is the 13th item of the menu.
    for _ in range(12):
        tmux.send("kv", "Down")
        time.sleep(0.15)
    tmux.send("kv", "Right")
    tmux.wait_for("kv", "Envia o Email")
    time.sleep(0.2)
    for _ in range(downs):
        tmux.send("kv", "Down")
        time.sleep(0.15)
    tmux.send("kv", "Enter")


def findings_table(data):
    """The folder's findings table, as the checker creates it (python3-dbf)."""
    import dbf
    table = dbf.Table(os.path.join(data, "IMP1124.DBF"),
                      "CPF C(11); OBSERV C(75); CODERR N(2,0); PAGINA N(2,0); NOTAS C(75); "
                      "IMPRE C(1); REGIS N(3,0); OPCIR N(3,0); COLUN N(2,0)",
                      codepage="cp1252", dbf_type="db3")
    table.close()


def message(folder, n):
    with open(os.path.join(folder, f"msg-{n}.eml"), "rb") as f:
        return email.message_from_binary_file(f, policy=email.policy.default)


def prepare_and_send(tmux, data):
    with smtp_sink(tmux.tmp, "starttls", "conta", "segredo-1") as (sink_dir, port):
        run(tmux, data, sink_dir, port)


def run(tmux, data, sink_dir, port):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": ANA, "nomecontr": "ANA AMARAL", "estatus": 1,
                                   "email": "ana@example.org"}])
    findings_table(data)
    append_rows(data, "IMP1124", [
        {"cpf": ANA, "coderr": 0, "notas": "Trazer o informe do banco", "observ": ""},
        {"cpf": ANA, "coderr": 5, "observ": "Falta o CPF do dependente"},
    ])
    attachment = os.path.join(tmux.tmp, "recibo.pdf")
    with open(attachment, "wb") as f:
        f.write(b"%PDF-1.4\n\x00\xff recibo")

    status = tmux.start("kv", data, settings=[f"KV_EMAIL_CA={sink_dir}/cert.pem",
                                              "KV_EMAIL_SEGUNDOS=20"])
    main_menu_shown(tmux, "kv")
    configure(tmux, port, "N", "segredo-1")
    email_item(tmux, 1)
    tmux.wait_for("kv", "Assunto:")
    # F1 lists the folder's taxpayers; the pick fills the CPF and the recipient.
    walk(tmux, ("F1", "ANA AMARAL"), ("Enter", "ana@example.org"))
    expect_screen(tmux, "111.444.777-35")
    tmux.send("kv", "Enter")
    tmux.send("kv", "Enter")
    entered(tmux, SUBJECT, attachment, "S", "N", pause=0.2)
    tmux.wait_for("kv", "Confirma os dados ?")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Envia agora o Email?")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Email enviado", timeout=30)
    walk(tmux, ("Enter", "Envia Email para outro contribuinte?"), ("n", gone("Assunto:")))

    m = message(sink_dir, 1)
    checks = {"Subject": SUBJECT, "From": "escritorio@example.com", "To": "ana@example.org"}
    for key, want in checks.items():
        if m[key] != want:
            raise Failure(f"{key} is {m[key]!r}, not {want!r}")
    body = m.get_body(("plain",)).get_content()
    if body != "Trazer o informe do banco\r\n" and body != "Trazer o informe do banco\n":
        raise Failure(f"the body is {body!r}")
    files = [(a.get_filename(), a.get_content()) for a in m.iter_attachments()]
    if files != [("recibo.pdf", b"%PDF-1.4\n\x00\xff recibo")]:
        raise Failure(f"the attachments are {files!r}")

    # "Envia o Email" sends the message again without asking the password of the run.
    email_item(tmux, 2)
    tmux.wait_for("kv", "Email enviado", timeout=30)
    # The sink keeps the message before it answers the sending, so it is there already.
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Email enviado")
    if not os.path.exists(os.path.join(sink_dir, "msg-2.eml")):
        raise Failure("the second send did not arrive")
    leave(tmux, "kv", status)
    # Remembering off: the office record keeps no password.
    rows = [r for r in table_rows_anywhere(tmux.tmp, "DEFINE")]
    if not rows or rows[0]["SEN_USUA"].strip() or rows[0]["MEMORIZ"] != "N":
        raise Failure(f"the office record holds {rows[:1]!r}")
    if rows[0]["SER_SMTP"].strip() != f"127.0.0.1:{port}":
        raise Failure(f"the server was not saved: {rows[0]['SER_SMTP']!r}")


def table_rows_anywhere(root, base):
    for folder, _, files in os.walk(root):
        if any(f.upper() == base + ".DBF" for f in files):
            return table_rows(folder, base)
    raise Failure(f"no {base} under {root}")


BOB = "52998224725"


def configure(tmux, port, remember, password):
    """"Configura Email": the sink's address, the account, the sender, whether to remember
    the password and the password (empty: none typed), confirmed."""
    email_item(tmux, 0)
    tmux.wait_for("kv", "Servidor de saída (SMTP):")
    entered(tmux, f"127.0.0.1:{port}", "conta", "escritorio@example.com", remember, password,
            pause=0.2)
    tmux.wait_for("kv", "Confirma os dados ?")
    tmux.send("kv", "s")
    tmux.wait_gone("kv", "Servidor de saída (SMTP):")


def prepare(tmux, cpf, subject, attachment, pending, letter="N"):
    """Fills "Prepara o Email" (the values typed over what the form keeps) and confirms."""
    email_item(tmux, 1)
    tmux.wait_for("kv", "Assunto:")
    entered(tmux, cpf, None, subject, attachment, pending, letter, pause=0.25)
    tmux.wait_for("kv", "Confirma os dados ?")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Envia agora o Email?")
    tmux.send("kv", "s")


def edge_cases(tmux, data):
    with smtp_sink(tmux.tmp, "starttls", "conta", "segredo-1") as (sink_dir, port):
        edges(tmux, data, sink_dir, port)


def edges(tmux, data, sink_dir, port):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [
        {"cpf": ANA, "nomecontr": "ANA AMARAL", "estatus": 1, "email": "ana@example.org"},
        {"cpf": BOB, "nomecontr": "BETO BRAGA", "estatus": 1, "email": "beto@example.org"},
        {"cpf": "39053344705", "nomecontr": "CAIO", "estatus": 1, "email": "caio@example.org"}])
    findings_table(data)
    append_rows(data, "IMP1124", [{"cpf": ANA, "coderr": 0, "notas": "Trazer o informe"},
                                  {"cpf": BOB, "coderr": 5, "observ": "Falta o dependente"}])
    attachment = os.path.join(tmux.tmp, "a.txt")
    with open(attachment, "wb") as f:
        f.write(b"anexo")
    status = started(tmux, data, settings=[f"KV_EMAIL_CA={sink_dir}/cert.pem"])
    # The settings saved with remembering off and no password typed there.
    configure(tmux, port, "N", "")

    # Only checker findings: an empty body is asked about; No sends nothing.
    prepare(tmux, BOB, "Assunto", "", "S")
    tmux.wait_for("kv", "Email sem texto?")
    tmux.send("kv", "n")
    tmux.wait_for("kv", "Envia Email para outro contribuinte?")
    tmux.send("kv", "s")
    tmux.wait_gone("kv", "Envia Email para outro contribuinte?")
    # No row at all in the findings table: the two-line error, nothing sent.
    tmux.wait_for("kv", "Assunto:")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Assunto:")
    prepare(tmux, "39053344705", "Assunto", "", "S")
    tmux.wait_for("kv", "CPF 390.533.447-05 não encontrado!")
    expect_screen(tmux, "Para enviar as pendências ele deve estar na pasta atual")
    walk(tmux, ("Enter", "Envia Email para outro contribuinte?"), ("s", "Assunto:"),
         ("Escape", gone("Assunto:")))
    # Ana's notes sent, then Beto with only an attachment and no subject: the password is
    # asked once, and the second message carries nothing of the first body.
    prepare(tmux, ANA, "Notas", "", "S")
    tmux.wait_for("kv", "Informe a senha:")
    tmux.type("kv", "segredo-1")
    tmux.wait_for("kv", "Email enviado", timeout=30)
    walk(tmux, ("Enter", "Envia Email para outro contribuinte?"), ("n", gone("Assunto:")))
    email_item(tmux, 1)
    tmux.wait_for("kv", "Assunto:")
    tmux.type("kv", BOB)
    tmux.wait_for("kv", "beto@example.org")
    tmux.send("kv", "Enter")
    # The subject and pending flag emptied, the attachment typed.
    for keys, text in ((["End"] + ["BSpace"] * 8, None), ([], attachment), ([], "N"), ([], "N")):
        for k in keys:
            tmux.send("kv", k)
        if text:
            tmux.run("send-keys", "-t", "kv", "-l", text)
        tmux.send("kv", "Enter")
        time.sleep(0.25)
    tmux.wait_for("kv", "Confirma os dados ?")
    walk(tmux, ("s", "Envia agora o Email?"), ("s", "Vai enviar um texto sem o assunto?"))
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Email enviado", timeout=30)
    walk(tmux, ("Enter", "Envia Email para outro contribuinte?"), ("n", gone("Assunto:")))
    leave(tmux, "kv", status)
    first, second = message(sink_dir, 1), message(sink_dir, 2)
    if os.path.exists(os.path.join(sink_dir, "msg-3.eml")):
        raise Failure("a message was sent that the checks should have stopped")
    if first.get_body(("plain",)).get_content().strip() != "Trazer o informe":
        raise Failure(f"the first body is {first.get_body(('plain',)).get_content()!r}")
    if second.get_body(("plain",)).get_content() != "Veja arquivo anexado" or \
            (second["Subject"] or "") != "" or second["To"] != "beto@example.org":
        raise Failure(f"the second message is {second.as_string()[:600]!r}")


def remembered(tmux, data):
    with smtp_sink(tmux.tmp, "starttls", "conta", "segredo-1") as (sink_dir, port):
        remembered_run(tmux, data, sink_dir, port)


def remembered_run(tmux, data, sink_dir, port):
    """Remembering on: the office record keeps the password protected, never in the clear,
    and the next run sends without asking it."""
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": ANA, "nomecontr": "ANA AMARAL", "estatus": 1,
                                   "email": "ana@example.org"}])
    attachment = os.path.join(tmux.tmp, "a.txt")
    with open(attachment, "wb") as f:
        f.write(b"anexo")
    settings = [f"KV_EMAIL_CA={sink_dir}/cert.pem"]
    status = started(tmux, data, settings=settings)
    configure(tmux, port, "S", "segredo-1")
    leave(tmux, "kv", status)
    row = table_rows_anywhere(tmux.tmp, "DEFINE")[0]
    if row["MEMORIZ"] != "S" or not row["SEN_USUA"].strip() or "segredo" in row["SEN_USUA"]:
        raise Failure(f"the password is not kept protected: {row['SEN_USUA']!r}")
    status = started(tmux, data, settings=settings)
    prepare(tmux, ANA, "Recibo", attachment, "N")
    sent_and_left(tmux, status, "Informe a senha:")
    if message(sink_dir, 1)["To"] != "ana@example.org":
        raise Failure("the message did not reach the sink")


def letter_body(tmux, data):
    with smtp_sink(tmux.tmp, "starttls", "conta", "segredo-1") as (sink_dir, port):
        letter_run(tmux, data, sink_dir, port)


def letter_run(tmux, data, sink_dir, port):
    """"Texto Editado" S: the letter named at "Nome da Carta:", a file of the program
    folder, is merged with the taxpayer's register row and sent as the body."""
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": ANA, "nomecontr": "ANA AMARAL", "estatus": 1,
                                   "email": "ana@example.org", "bairro": "CENTRO"}])
    programs = glob.glob(os.path.join(tmux.tmp, "**", "*.DBF"), recursive=True)
    folder = os.path.dirname(next(p for p in programs
                                  if os.path.basename(p).upper() == "LISTAIMP.DBF"))
    with open(os.path.join(folder, "FEES.TXT"), "wb") as f:
        # The format header, then the text in code page 850 with its merge markers.
        f.write(b"\xb2\xb3  5 70 7066 3 3\xb3\xb2Prezada \xaeNome\xaf, do bairro \xaeBairro\xaf: "
                + "seguem os honorários.".encode("cp850"))
    status = started(tmux, data, settings=[f"KV_EMAIL_CA={sink_dir}/cert.pem"])
    configure(tmux, port, "N", "segredo-1")
    prepare(tmux, ANA, "Honorarios", "", "N", letter="S")
    tmux.wait_for("kv", "Nome da Carta:")
    tmux.type("kv", "FEES")
    sent_and_left(tmux, status, "Não foi possível ler a carta")
    body = message(sink_dir, 1).get_body(("plain",)).get_content()
    want = "Prezada ANA AMARAL, do bairro CENTRO: seguem os honorários."
    if body.strip() != want:
        raise Failure(f"the body is {body!r}, not the merged letter {want!r}")


def sent_and_left(tmux, status, instead):
    """The send ends with "Email enviado" (not `instead`, what would show had it failed),
    no other taxpayer, and the program left."""
    tmux.wait_for("kv", "Email enviado", instead, timeout=30)
    expect_screen(tmux, "Email enviado")
    walk(tmux, ("Enter", "Envia Email para outro contribuinte?"), ("n", gone("Assunto:")))
    leave(tmux, "kv", status)


def expect_screen(tmux, text):
    if text not in tmux.screen("kv"):
        raise Failure(f"the screen lacks {text!r}:\n{tmux.screen('kv')}")


if __name__ == "__main__":
    sys.exit(scenario_main({"prepare_and_send": prepare_and_send, "edge_cases": edge_cases,
                            "remembered": remembered, "letter_body": letter_body},
                           "prepare_and_send", "e-mail"))
