#!/usr/bin/python3
"""End-to-end tests of the program shell in tmux.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a fresh
data folder, driven by send-keys; the test waits for what the pane must show (never for a
fixed time) and reads the tables the program leaves with dbfread.

Usage: shell_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: main_menu, terminal_in_use, exit_stores_settings, terminal_argument,
terminal_cannot_work, installed, menu_messages, password_two_terminals, backup_restore,
colour_chooser, update_on_demand. Exit 77 (skip) without tmux.
"""
import datetime
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, MENU_LINE, back_to_menu, declaration_menu, gone,  # noqa: E402
                    https_server, leave, main_menu_shown, run_scenario, started,
                    wait_screen, wait_status, walk)


def scenario_main_menu(tmux, data):
    status = started(tmux, data)
    # The menu key of the terminal layer opens the first pull-down of the bar.
    walk(tmux, ("M-F10", "│ Declaração (Alt I)"), ("Escape", gone("│ Declaração (Alt I)")))
    leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def scenario_terminal_in_use(tmux, data):
    first = tmux.start("first", data)
    main_menu_shown(tmux, "first")
    second = tmux.start("second", data)
    # The start says so at once, in its first box: no wait on the held folder list and
    # no box about that list before.
    tmux.wait_for("second", "está em uso", "disponível")
    screen = tmux.screen("second")
    if "O programa KV2024 no terminal 00 está em uso" not in screen or "disponível" in screen:
        raise Failure(f"the second start shows:\n{screen}")
    tmux.send("second", "Enter")
    code = wait_status(second)
    if code == 0:
        raise Failure("the second start ended as a normal run")
    # The first copy goes on undisturbed.
    tmux.send("first", "M-t")
    tmux.wait_for("first", "Confirma saída do programa?")
    tmux.send("first", "n")
    tmux.wait_gone("first", "Confirma saída do programa?")
    main_menu_shown(tmux, "first")
    leave(tmux, "first", first)


def config_row(data):
    try:
        import dbfread
    except ImportError:
        raise Failure("python3-dbfread is not installed")
    # The reader takes the code page from the table's language byte (Windows-1252).
    rows = list(dbfread.DBF(os.path.join(data, "CONFIG.DBF"), char_decode_errors="strict"))
    if len(rows) != 1:
        raise Failure(f"CONFIG.DBF holds {len(rows)} rows")
    return rows[0]


def scenario_exit_stores_settings(tmux, data):
    status = started(tmux, data)
    # Declining the question goes back to the main menu.
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", "Confirma saída do programa?")
    back_to_menu(tmux, "n", "Confirma saída do programa?")
    if os.path.exists(status):
        raise Failure("the program ended although the exit was declined")
    leave(tmux, "kv", status)

    row = config_row(data)
    today = datetime.date.today()
    expected = {
        "NRO_TERM": "00",
        # Empty in a new row: the start-up names the agenda user, the exit stores it.
        "NOMEAG": "USUARIO DO TERMINAL 00",
        "ROTADOANO": data,
        "DIRTRAB": data,
        "OPCIRPF": "J",
    }
    for field, value in expected.items():
        if (row[field] or "").strip() != value:
            raise Failure(f"CONFIG.{field} is {row[field]!r}, expected {value!r}")
    if row["ULTBACK"] not in (today, today - datetime.timedelta(days=1)):
        raise Failure(f"CONFIG.ULTBACK is {row['ULTBACK']!r}")


def scenario_exit_typed_ahead(tmux, data):
    """Alt+T and an Enter typed right after it, before the question is on the screen: the
    Enter does not answer "Confirma saída do programa?", which waits for its own answer."""
    status = started(tmux, data)
    tmux.run("send-keys", "-t", "kv", "M-t", "Enter")   # one burst: the Enter comes first
    tmux.wait_for("kv", "Confirma saída do programa?")
    time.sleep(1.0)
    if os.path.exists(status) or "Confirma saída do programa?" not in tmux.screen("kv"):
        raise Failure(f"the Enter typed ahead answered the exit question:\n{tmux.screen('kv')}")
    back_to_menu(tmux, "n", "Confirma saída do programa?")
    leave(tmux, "kv", status)


def scenario_terminal_argument(tmux, data):
    # The argument counts by its numeric value.
    status = tmux.start("kv", data, args=["7a"])
    tmux.wait_for("kv", MENU_LINE)
    if "Terminal 07 KV Versão Lib2" not in tmux.screen("kv"):
        raise Failure(f"the argument 7a did not run terminal 07:\n{tmux.screen('kv')}")
    leave(tmux, "kv", status)
    if not os.path.exists(os.path.join(data, "DIRET07.DBF")):
        raise Failure("terminal 07 has no folder list DIRET07.DBF")


def scenario_terminal_cannot_work(tmux, data):
    cases = [
        ("no_term", {"env": ["-u TERM"]}, "A variável TERM não está definida"),
        ("dumb", {"env": ["TERM=dumb"]}, 'O terminal "dumb" não posiciona o cursor'),
        ("unknown", {"env": ["TERM=kv-nao-existe"]}, 'O terminal "kv-nao-existe" não é conhecido'),
        ("small", {"size": (70, 20)}, "O terminal tem 20 linhas e 70 colunas"),
    ]
    for name, options, message in cases:
        status = tmux.start(name, data, **options)
        tmux.wait_for(name, "kv2024: " + message)
        if wait_status(status) == 0:
            raise Failure(f"{name}: the program ended with status 0")
        screen = tmux.screen(name)
        if "Error opening terminal" in screen or "Janela pequena" in screen:
            raise Failure(f"{name}: ncurses spoke first:\n{tmux.screen(name)}")
    if os.listdir(data):
        raise Failure(f"a start that could not run left files: {os.listdir(data)}")


def scenario_installed(tmux, data):
    """cmake --install into a prefix of our own: the installed program finds its code tables
    in share/kv2024; a copy of the program with neither them nor the tables says what is
    missing; the same copy starts on a data folder that already holds them."""
    build = os.path.dirname(tmux.program)
    prefix = os.path.join(tmux.tmp, "inst")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   capture_output=True)
    installed = os.path.join(prefix, "bin", "kv2024")
    if not os.path.exists(os.path.join(prefix, "share", "kv2024", "BANCOS.DBF")):
        raise Failure("cmake --install did not put the code tables in share/kv2024")
    status = tmux.start("inst", data, program=installed, shipped=False)
    main_menu_shown(tmux, "inst")
    leave(tmux, "inst", status)

    alone = os.path.join(tmux.tmp, "alone")
    os.makedirs(alone)
    shutil.copy(installed, alone)
    empty = os.path.join(tmux.tmp, "vazia")
    os.makedirs(empty)
    status = tmux.start("empty", empty, program=os.path.join(alone, "kv2024"), shipped=False)
    tmux.wait_for("empty", f"Faltam na pasta do programa {empty}:")
    screen = tmux.screen("empty")
    for text in ("BANCOS.DBF", "Os arquivos da instalação não foram encontrados em:",
                 f"{alone}/shipped", "cmake --install"):
        if text not in screen:
            raise Failure(f"the box lacks {text!r}:\n{screen}")
    tmux.send("empty", "Enter")
    if wait_status(status) == 0:
        raise Failure("the start without code tables ended with status 0")

    status = tmux.start("ready", data, program=os.path.join(alone, "kv2024"), shipped=False)
    main_menu_shown(tmux, "ready")
    leave(tmux, "ready", status)


def scenario_menu_messages(tmux, data):
    """Options a new user tries first: the autosave interval dialog gives back the screen
    under it, the repeated-CNPJ clean-up says in Portuguese that there are none, and the
    export-by-status prompt says that no status is registered yet."""
    status = started(tmux, data)
    before = tmux.screen("kv").splitlines()[:26]

    declaration_menu(tmux, "Right", "│ Gravar os dados")
    walk(tmux, ("g", "Automático a cada"), ("a", "Tempo para gravar em minutos"),
         ("Enter", gone("Tempo para gravar em minutos")))
    # The dialog's text goes before the whole of it may: the main screen is awaited.
    wait_screen(tmux, lambda screen: screen.splitlines()[:26] == before,
                "the autosave dialog left the main screen changed")

    declaration_menu(tmux, "Right", "│ Gravar os dados")
    walk(tmux, ((*["Down"] * 14, "Right"), "│ Retira CNPJ repetido"), ("r", "do AuxBanco"),
         ("b", "Confirma a Exclusão dos CNPJs Repetidos"), ("s", "Não tem CNPJ repetido"),
         ("Enter", gone("Não tem CNPJ repetido")))

    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "│ Declaração (Alt I)")
    # The third Right opens the first entry of the selection menu, which is a pop-up.
    walk(tmux, (("Right", "Right", "Right", "Right"), "│ Imprime os itens selecionados"),
         ("Right", "Envia ao terminar só a declaracão com status escolhido"),
         (("Down", "Down", "Down", "Right"), "SIM - Envia para a receita só com o status indicado"),
         ("Enter", "Nenhum status de declaração está cadastrado ainda."))
    back_to_menu(tmux, "Enter", "Nenhum status de declaração está cadastrado ainda.")
    leave(tmux, "kv", status)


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
    status = tmux.start(name, data, terminal)
    for i, password in enumerate(passwords):
        tmux.wait_for(name, "SENHA:")
        tmux.type(name, password)
        if i < len(passwords) - 1:
            answer_box(tmux, name, "Senha inválida!")
    tmux.wait_gone(name, "SENHA:")
    main_menu_shown(tmux, name, terminal)
    return status


def new_password(tmux, name, typed, repeated):
    """The two prompts of a new password."""
    tmux.wait_for(name, "Digite a Nova Senha")
    tmux.type(name, typed)
    tmux.wait_for(name, "Repita a Nova Senha")
    tmux.type(name, repeated)


def scenario_password_two_terminals(tmux, data):
    # Terminal 01 switches the request on: the installation has no password yet, so it
    # asks for one first.
    status = tmux.start("t01", data, "01")
    main_menu_shown(tmux, "t01", "01")
    password_menu(tmux, "t01", 0)
    answer_box(tmux, "t01", "Cadastre a senha que será pedida")
    new_password(tmux, "t01", "abc", " ABC ")
    answer_box(tmux, "t01", "Na próxima entrada será pedida a senha")
    leave(tmux, "t01", status)
    digest = open(os.path.join(data, "SENHA.KV")).read()
    if not digest.startswith("$argon2id$"):
        raise Failure(f"SENHA.KV holds {digest!r}")
    for name in os.listdir(data):
        with open(os.path.join(data, name), "rb") as f:
            if b"ABC" in f.read() and name.upper().startswith(("CONFIG", "SENHA")):
                raise Failure(f"{name} holds the password in the clear")

    # Terminal 02 switches it on without a password; its next start asks the one of 01.
    status = tmux.start("t02", data, "02")
    main_menu_shown(tmux, "t02", "02")
    password_menu(tmux, "t02", 0)
    answer_box(tmux, "t02", "Na próxima entrada será pedida a senha")
    leave(tmux, "t02", status)
    status = start_with_password(tmux, "t02b", data, "02", "xyz", "  abc")
    leave(tmux, "t02b", status)

    # Terminal 01 changes it: the current one is asked, the same one is refused.
    status = start_with_password(tmux, "t01b", data, "01", "Abc")
    password_menu(tmux, "t01b", 1)
    tmux.wait_for("t01b", "Digite a Senha Atual")
    tmux.type("t01b", "abc")
    tmux.wait_for("t01b", "Digite a Nova Senha")
    tmux.type("t01b", "ABC")
    tmux.wait_for("t01b", "A senha anterior não serve mais - Digite outra")
    new_password(tmux, "t01b", "novo", "novo")
    tmux.wait_gone("t01b", "Repita a Nova Senha")
    main_menu_shown(tmux, "t01b", "01")
    leave(tmux, "t01b", status)

    # Two wrong passwords end the start of terminal 02; the new one lets it in.
    status = tmux.start("t02c", data, "02")
    for _ in range(2):
        tmux.wait_for("t02c", "SENHA:")
        tmux.type("t02c", "abc")
        answer_box(tmux, "t02c", "Senha inválida!")
    if wait_status(status) == 0:
        raise Failure("two wrong passwords did not stop the start")
    status = start_with_password(tmux, "t02d", data, "02", "NOVO")
    leave(tmux, "t02d", status)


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
    return list(dbfread.DBF(path, encoding="cp850"))


def scenario_backup_restore(tmux, data):
    import zipfile
    pendrive = os.path.join(os.path.dirname(data), "pendrive")
    os.makedirs(pendrive)
    status = started(tmux, data)
    backup_menu(tmux, "kv", 2)  # Compacta uma Pasta
    tmux.wait_for("kv", "Destino:")
    tmux.send("kv", "Enter")  # the proposed origin: the current folder
    tmux.type("kv", pendrive)
    answer_box(tmux, "kv", "Compacta os dados da pasta", "s")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)

    archive = os.path.join(pendrive, "KV_ZIP24.zip")
    with zipfile.ZipFile(archive) as z:
        if z.testzip() is not None:
            raise Failure("the archive does not pass its checksums")
        names = sorted(z.namelist())
    tables = sorted(n for n in os.listdir(data)
                    if n.upper().startswith("IMP") and n.upper().endswith("24.DBF"))
    if not tables or names != tables:
        raise Failure(f"the archive holds {names}, the folder's year tables are {tables}")
    config = config_row(data)
    if config["ROTABACK"].strip() != pendrive or config["ULTBACK"] != datetime.date.today():
        raise Failure(f"CONFIG keeps ROTABACK {config['ROTABACK']!r}, ULTBACK {config['ULTBACK']!r}")

    # A row added afterwards goes away with the restore.
    import dbf
    register = next(n for n in tables if n.upper().startswith("IMP09"))
    table = dbf.Table(os.path.join(data, register), codepage="cp850")
    table.open(mode=dbf.READ_WRITE)
    table.append()
    table.close()
    if len(dbf_rows(os.path.join(data, register))) != 1:
        raise Failure("the fixture row was not added")

    status = tmux.start("kv2", data)
    main_menu_shown(tmux, "kv2")
    backup_menu(tmux, "kv2", 5)  # Descompacta uma Pasta
    tmux.wait_for("kv2", "Destino:")
    tmux.send("kv2", "Enter")
    tmux.send("kv2", "Enter")
    answer_box(tmux, "kv2", "Recupera os dados em", "s")
    main_menu_shown(tmux, "kv2")
    leave(tmux, "kv2", status)
    if dbf_rows(os.path.join(data, register)):
        raise Failure("the restore did not bring the register back")
    if not os.path.exists(archive):
        raise Failure("the restore deleted the archive the office keeps")


def scenario_colour_chooser(tmux, data):
    status = started(tmux, data)
    open_bar_menu(tmux, "kv", 1, "Local de trabalho")
    walk(tmux, ("m", "Contorno das telas"), ("t", "Cor do texto"),
         (("Down", "Down", "Enter"), gone("Cor do texto")))
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    rows = [r for r in dbf_rows(os.path.join(data, "CORES.DBF")) if r["NRO_TERM"] == "00"]
    if len(rows) != 1 or rows[0]["COR_TEL1"] != 62 or rows[0]["COR_1_CLI"].strip() != "GR+/BG":
        raise Failure(f"CORES.DBF holds {rows}")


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
    server, host, cert = https_server(os.path.dirname(data), lambda path: page.encode("latin-1"))
    try:
        status = started(tmux, data, settings=(f"KV_UPDATE_HOST={host}", f"KV_UPDATE_CA={cert}"))
        open_bar_menu(tmux, "kv", 1, "Local de trabalho")
        # "Ver Atualização" shares its letter with "Valores a Cobrar": five up from the end.
        tmux.send("kv", "End", "Up", "Up", "Up", "Up", "Up", "Enter")
        answer_box(tmux, "kv", "Não existe atualização no momento!")
        answer_box(tmux, "kv", "Mantem a verificação da versão na entrada?", "n")
        main_menu_shown(tmux, "kv")
        leave(tmux, "kv", status)
    finally:
        server.shutdown()
    rates = {r["ANOMES"]: r["TJM"] for r in dbf_rows(os.path.join(data, "UFIRM.DBF"))}
    for i, m in enumerate(months):
        if abs(rates.get(m, -1) - (i + 10) / 100) > 1e-9:
            raise Failure(f"UFIRM.DBF has {rates.get(m)!r} for {m}")
    office = dbf_rows(os.path.join(data, "DEFINE.DBF"))
    if office[0]["VER_ATUAL"] != "N":
        raise Failure(f"DEFINE.VER_ATUAL is {office[0]['VER_ATUAL']!r}")


def scenario_agenda_unreadable(tmux, data):
    """An agenda file another program left unreadable: the start says why, tells that the
    session runs without alarms, and the program works on."""
    with open(os.path.join(data, "AGENDA.DBF"), "w") as f:
        f.write("isto não é uma tabela")
    status = tmux.start("kv", data)
    tmux.wait_for("kv", "AGENDA")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "AGENDA")
    main_menu_shown(tmux, "kv")
    tmux.wait_for("kv", "Agenda indisponível: sem avisos nesta sessão")
    leave(tmux, "kv", status)
SCENARIOS = {
    "menu_messages": scenario_menu_messages,
    "terminal_argument": scenario_terminal_argument,
    "terminal_cannot_work": scenario_terminal_cannot_work,
    "installed": scenario_installed,
    "backup_restore": scenario_backup_restore,
    "colour_chooser": scenario_colour_chooser,
    "update_on_demand": scenario_update_on_demand,
    "password_two_terminals": scenario_password_two_terminals,
    "main_menu": scenario_main_menu,
    "terminal_in_use": scenario_terminal_in_use,
    "exit_stores_settings": scenario_exit_stores_settings,
    "exit_typed_ahead": scenario_exit_typed_ahead,
    "agenda_unreadable": scenario_agenda_unreadable,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "shell's"))
