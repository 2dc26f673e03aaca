#!/usr/bin/python3
"""End-to-end tests of the shell's services in tmux: the start-up password across two
terminals, the compressed backup and its restore, the colour chooser and the update check
against a local HTTPS server with a throw-away certificate.

kv2024 runs on the real terminal device in tmux sessions of 80x27 (the session machinery
of shell_tmux_test.py); the archives are read back with python3's zipfile and the tables
with dbfread and dbf, readers independent of ours.

Usage: services_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: password_two_terminals, backup_restore, colour_chooser, update_on_demand.
"""
import datetime
import os
import subprocess
import sys

import shell_tmux_test as shell


def start(tmux, name, data, terminal="", settings=()):
    """Starts kv2024 as the terminal (00 when none is given) on the data folder with the
    installation settings given ("NAME=value"); its exit status goes to a file."""
    status = os.path.join(tmux.tmp, f"{name}.status")
    env = ["env", "-u", "TERMINAL", "LC_ALL=C.UTF-8", f"DIR2024={data}",
           f"KV_SHIPPED={tmux.shipped}", f"KV_ROOT={os.path.join(tmux.tmp, 'drives')}",
           f"KV_KEYFILE={os.path.join(tmux.tmp, 'chave.key')}",
           f"HOME={os.path.join(tmux.tmp, 'home')}", *settings]
    command = env + ["sh", "-c", 'cd "$2" && "$0" $3; echo $? > "$1"', tmux.program, status,
                     tmux.tmp, terminal]
    tmux.run("new-session", "-d", "-s", name, "-x", str(shell.COLS), "-y", str(shell.ROWS),
             *command)
    return status


def type_line(tmux, name, text):
    """Types the text literally, then Enter."""
    tmux.run("send-keys", "-t", name, "-l", text)
    tmux.run("send-keys", "-t", name, "Enter")


def menu_shown(tmux, name, terminal="00"):
    tmux.wait_for(name, shell.MENU_LINE)
    if f"Terminal {terminal} KV Versão Lib2" not in tmux.screen(name):
        raise shell.Failure(f"the main screen is not terminal {terminal}'s:\n{tmux.screen(name)}")


def password_menu(tmux, name, item):
    """Opções > Senha > item (0: switch on or off, 1: change)."""
    tmux.send(name, "M-F10")
    tmux.wait_for(name, "│ Declaração (Alt I)")
    tmux.send(name, "Right")
    tmux.wait_for(name, "Local de trabalho")
    tmux.send(name, "s")
    tmux.wait_for(name, "Altera a senha atual")
    if item:
        tmux.send(name, "Down")
    tmux.send(name, "Enter")


def answer_box(tmux, name, text, key="Enter"):
    tmux.wait_for(name, text)
    tmux.send(name, key)
    tmux.wait_gone(name, text)


def start_with_password(tmux, name, data, terminal, *passwords):
    """Starts a terminal that asks for the password and types the passwords in turn; every
    one but the last must be refused."""
    status = start(tmux, name, data, terminal)
    for i, password in enumerate(passwords):
        tmux.wait_for(name, "SENHA:")
        type_line(tmux, name, password)
        if i < len(passwords) - 1:
            answer_box(tmux, name, "Senha inválida!")
    menu_shown(tmux, name, terminal)
    return status


def new_password(tmux, name, typed, repeated):
    """The two prompts of a new password."""
    tmux.wait_for(name, "Digite a Nova Senha")
    type_line(tmux, name, typed)
    tmux.wait_for(name, "Repita a Nova Senha")
    type_line(tmux, name, repeated)


def scenario_password_two_terminals(tmux, data):
    # Terminal 01 switches the request on: the installation has no password yet, so it
    # asks for one first.
    status = start(tmux, "t01", data, "01")
    menu_shown(tmux, "t01", "01")
    password_menu(tmux, "t01", 0)
    answer_box(tmux, "t01", "Cadastre a senha que será pedida")
    new_password(tmux, "t01", "abc", " ABC ")
    answer_box(tmux, "t01", "Na próxima entrada será pedida a senha")
    shell.leave(tmux, "t01", status)
    digest = open(os.path.join(data, "SENHA.KV")).read()
    if not digest.startswith("$argon2id$"):
        raise shell.Failure(f"SENHA.KV holds {digest!r}")
    for name in os.listdir(data):
        with open(os.path.join(data, name), "rb") as f:
            if b"ABC" in f.read() and name.upper().startswith(("CONFIG", "SENHA")):
                raise shell.Failure(f"{name} holds the password in the clear")

    # Terminal 02 switches it on without a password; its next start asks the one of 01.
    status = start(tmux, "t02", data, "02")
    menu_shown(tmux, "t02", "02")
    password_menu(tmux, "t02", 0)
    answer_box(tmux, "t02", "Na próxima entrada será pedida a senha")
    shell.leave(tmux, "t02", status)
    status = start_with_password(tmux, "t02b", data, "02", "xyz", "  abc")
    shell.leave(tmux, "t02b", status)

    # Terminal 01 changes it: the current one is asked, the same one is refused.
    status = start_with_password(tmux, "t01b", data, "01", "Abc")
    password_menu(tmux, "t01b", 1)
    tmux.wait_for("t01b", "Digite a Senha Atual")
    type_line(tmux, "t01b", "abc")
    tmux.wait_for("t01b", "Digite a Nova Senha")
    type_line(tmux, "t01b", "ABC")
    tmux.wait_for("t01b", "A senha anterior não serve mais - Digite outra")
    new_password(tmux, "t01b", "novo", "novo")
    tmux.wait_gone("t01b", "Repita a Nova Senha")
    menu_shown(tmux, "t01b", "01")
    shell.leave(tmux, "t01b", status)

    # Two wrong passwords end the start of terminal 02; the new one lets it in.
    status = start(tmux, "t02c", data, "02")
    for _ in range(2):
        tmux.wait_for("t02c", "SENHA:")
        type_line(tmux, "t02c", "abc")
        answer_box(tmux, "t02c", "Senha inválida!")
    if shell.wait_status(status) == 0:
        raise shell.Failure("two wrong passwords did not stop the start")
    status = start_with_password(tmux, "t02d", data, "02", "NOVO")
    shell.leave(tmux, "t02d", status)


# A text of the first pull-downs of the menu bar, in bar order.
PULL_DOWNS = ["│ Declaração (Alt I)", "Local de trabalho"]


def open_bar_menu(tmux, name, rights, wait_text):
    """Opens the menu bar's pull-down that lies `rights` steps right of the first one."""
    tmux.send(name, "M-F10")
    tmux.wait_for(name, PULL_DOWNS[0])
    for step in range(1, rights + 1):
        tmux.send(name, "Right")
        tmux.wait_for(name, PULL_DOWNS[step])
    tmux.wait_for(name, wait_text)


def backup_menu(tmux, name, downs):
    """Cópia de Segurança > the entry `downs` steps below the first > its first item."""
    # Right on "Selecão" would open its first submenu: the bar is walked leftwards instead,
    # past "Fim", from the first pull-down.
    tmux.send(name, "M-F10")
    tmux.wait_for(name, PULL_DOWNS[0])
    tmux.send(name, "Left")
    tmux.wait_gone(name, PULL_DOWNS[0])
    tmux.send(name, "Left")
    tmux.wait_for(name, "Compacta uma Pasta")
    for _ in range(downs):
        tmux.send(name, "Down")
    tmux.send(name, "Right")
    tmux.wait_for(name, "Do Dravenco 2024")
    tmux.send(name, "Enter")


def dbf_rows(path):
    import dbfread
    return list(dbfread.DBF(path))


def scenario_backup_restore(tmux, data):
    import zipfile
    pendrive = os.path.join(os.path.dirname(data), "pendrive")
    os.makedirs(pendrive)
    status = start(tmux, "kv", data)
    menu_shown(tmux, "kv")
    backup_menu(tmux, "kv", 2)  # Compacta uma Pasta
    tmux.wait_for("kv", "Destino:")
    tmux.send("kv", "Enter")  # the proposed origin: the current folder
    type_line(tmux, "kv", pendrive)
    answer_box(tmux, "kv", "Compacta os dados da pasta", "s")
    menu_shown(tmux, "kv")
    shell.leave(tmux, "kv", status)

    archive = os.path.join(pendrive, "KV_ZIP24.zip")
    with zipfile.ZipFile(archive) as z:
        if z.testzip() is not None:
            raise shell.Failure("the archive does not pass its checksums")
        names = sorted(z.namelist())
    tables = sorted(n for n in os.listdir(data)
                    if n.upper().startswith("IMP") and n.upper().endswith("24.DBF"))
    if not tables or names != tables:
        raise shell.Failure(f"the archive holds {names}, the folder's year tables are {tables}")
    config = shell.config_row(data)
    if config["ROTABACK"].strip() != pendrive or config["ULTBACK"] != datetime.date.today():
        raise shell.Failure(f"CONFIG keeps ROTABACK {config['ROTABACK']!r}, ULTBACK {config['ULTBACK']!r}")

    # A row added afterwards goes away with the restore.
    import dbf
    register = next(n for n in tables if n.upper().startswith("IMP09"))
    table = dbf.Table(os.path.join(data, register), codepage="cp850")
    table.open(mode=dbf.READ_WRITE)
    table.append()
    table.close()
    if len(dbf_rows(os.path.join(data, register))) != 1:
        raise shell.Failure("the fixture row was not added")

    status = start(tmux, "kv2", data)
    menu_shown(tmux, "kv2")
    backup_menu(tmux, "kv2", 5)  # Descompacta uma Pasta
    tmux.wait_for("kv2", "Destino:")
    tmux.send("kv2", "Enter")
    tmux.send("kv2", "Enter")
    answer_box(tmux, "kv2", "Recupera os dados em", "s")
    menu_shown(tmux, "kv2")
    shell.leave(tmux, "kv2", status)
    if dbf_rows(os.path.join(data, register)):
        raise shell.Failure("the restore did not bring the register back")
    if not os.path.exists(archive):
        raise shell.Failure("the restore deleted the archive the office keeps")


def scenario_colour_chooser(tmux, data):
    status = start(tmux, "kv", data)
    menu_shown(tmux, "kv")
    open_bar_menu(tmux, "kv", 1, "Local de trabalho")
    tmux.send("kv", "m")
    tmux.wait_for("kv", "Contorno das telas")
    tmux.send("kv", "t")
    tmux.wait_for("kv", "Cor do texto")
    tmux.send("kv", "Down", "Down", "Enter")
    tmux.wait_gone("kv", "Cor do texto")
    menu_shown(tmux, "kv")
    shell.leave(tmux, "kv", status)
    rows = [r for r in dbf_rows(os.path.join(data, "CORES.DBF")) if r["NRO_TERM"] == "00"]
    if len(rows) != 1 or rows[0]["COR_TEL1"] != 62 or rows[0]["COR_1_CLI"].strip() != "GR+/BG":
        raise shell.Failure(f"CORES.DBF holds {rows}")


def https_server(tmp, page):
    """A local HTTPS server with a throw-away certificate serving `page` at "/"; returns
    (server, host, certificate file)."""
    import http.server
    import ssl
    import threading
    cert, key = os.path.join(tmp, "cert.pem"), os.path.join(tmp, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)

    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = page.encode("latin-1")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"127.0.0.1:{server.server_address[1]}", cert


def scenario_update_on_demand(tmux, data):
    # The page: the twelve months up to last month with their rates, and this build's date.
    today = datetime.date.today()
    months = []
    year, month = today.year, today.month
    for _ in range(12):
        month -= 1
        if month == 0:
            year, month = year - 1, 12
        months.append(f"{year}{month:02d}")
    months.reverse()
    block = "SELIC" + "." * 11 + "".join(f"{m} 0.{i + 10} " for i, m in enumerate(months))
    page = "<html>" + block + " KV24 Lib2 11/07/24 0001000</html>"
    server, host, cert = https_server(os.path.dirname(data), page)
    try:
        status = start(tmux, "kv", data, settings=(f"KV_UPDATE_HOST={host}", f"KV_UPDATE_CA={cert}"))
        menu_shown(tmux, "kv")
        open_bar_menu(tmux, "kv", 1, "Local de trabalho")
        # "Ver Atualização" shares its letter with "Valores a Cobrar": five up from the end.
        tmux.send("kv", "End", "Up", "Up", "Up", "Up", "Up", "Enter")
        answer_box(tmux, "kv", "Não existe atualização no momento!")
        answer_box(tmux, "kv", "Mantem a verificação da versão na entrada?", "n")
        menu_shown(tmux, "kv")
        shell.leave(tmux, "kv", status)
    finally:
        server.shutdown()
    rates = {r["ANOMES"]: r["TJM"] for r in dbf_rows(os.path.join(data, "UFIRM.DBF"))}
    for i, m in enumerate(months):
        if abs(rates.get(m, -1) - (i + 10) / 100) > 1e-9:
            raise shell.Failure(f"UFIRM.DBF has {rates.get(m)!r} for {m}")
    office = dbf_rows(os.path.join(data, "DEFINE.DBF"))
    if office[0]["VER_ATUAL"] != "N":
        raise shell.Failure(f"DEFINE.VER_ATUAL is {office[0]['VER_ATUAL']!r}")


SCENARIOS = {
    "password_two_terminals": scenario_password_two_terminals,
    "backup_restore": scenario_backup_restore,
    "colour_chooser": scenario_colour_chooser,
    "update_on_demand": scenario_update_on_demand,
}


if __name__ == "__main__":
    # The session machinery, the skip rules and the temporary folders of the shell's tests.
    shell.SCENARIOS = SCENARIOS
    sys.exit(shell.main())
