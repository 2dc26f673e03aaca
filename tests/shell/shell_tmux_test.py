#!/usr/bin/python3
"""End-to-end tests of the program shell in tmux.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a fresh
data folder, driven by send-keys; the test waits for what the pane must show (never for a
fixed time) and reads the tables the program leaves with dbfread.

Usage: shell_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: main_menu, terminal_in_use, exit_stores_settings, terminal_argument,
terminal_cannot_work, installed, menu_messages. Exit 77 (skip) without tmux.
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROWS, COLS = 27, 80
MENU_LINE = " Declaração  Opções  Selecão  Impressão  Envia p/ IRPF  Cópia de Segurança  Fim"


class Failure(Exception):
    pass


class Tmux:
    """One tmux server of our own (unique socket); a session per program run."""

    def __init__(self, tmp, program, shipped):
        self.tmp, self.program, self.shipped = tmp, program, shipped
        config = os.path.join(tmp, "tmux.conf")
        with open(config, "w") as f:
            f.write('set -g default-terminal "tmux-256color"\nset -g remain-on-exit on\n'
                    "set -g status off\nset -sg escape-time 0\n")
        self.base = ["tmux", "-u", "-L", f"kvshell-{os.getpid()}", "-f", config]

    def run(self, *args, check=True):
        return subprocess.run(self.base + list(args), capture_output=True, text=True,
                              encoding="utf-8", check=check)

    def start(self, name, data, args=(), env=(), program=None, shipped=True, size=(COLS, ROWS)):
        """Starts kv2024 (terminal 00 unless args say otherwise) on the data folder; its exit
        status goes to a file. env: further "NAME=value" or "-u NAME" settings; shipped
        False leaves the program to find its shipped tables by itself."""
        status = os.path.join(self.tmp, f"{name}.status")
        settings = ["env", "-u", "TERMINAL", "LC_ALL=C.UTF-8", f"DIR2024={data}",
                    f"KV_ROOT={os.path.join(self.tmp, 'drives')}",
                    f"KV_KEYFILE={os.path.join(self.tmp, 'chave.key')}",
                    f"HOME={os.path.join(self.tmp, 'home')}"]
        # env takes its -u options before the settings.
        unset = [] if shipped else ["-u", "KV_SHIPPED"]
        if shipped:
            settings.append(f"KV_SHIPPED={self.shipped}")
        for setting in env:
            if setting.startswith("-u "):
                unset += setting.split(" ", 1)
            else:
                settings.append(setting)
        settings[1:1] = unset
        # A blank line first: tmux drops the first row of what a new pane prints at once,
        # which would cut a message the program prints before it takes the screen.
        script = 'echo; p="$0"; s="$1"; cd "$2" && shift 2 && "$p" "$@"; echo $? > "$s"'
        command = settings + ["sh", "-c", script, program or self.program, status, self.tmp,
                              *args]
        self.run("new-session", "-d", "-s", name, "-x", str(size[0]), "-y", str(size[1]),
                 *command)
        return status

    def send(self, name, *keys):
        for key in keys:
            self.run("send-keys", "-t", name, key)

    def screen(self, name):
        return self.run("capture-pane", "-p", "-t", name).stdout

    def wait_for(self, name, *texts, timeout=15.0):
        """Waits until the pane shows one of the texts; returns the one seen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shown = self.screen(name)
            for text in texts:
                if text in shown:
                    return text
            time.sleep(0.05)
        raise Failure(f"the pane {name} never showed {texts!r}; it shows:\n{self.screen(name)}")

    def wait_gone(self, name, text, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if text not in self.screen(name):
                return
            time.sleep(0.05)
        raise Failure(f"the pane {name} still shows {text!r}:\n{self.screen(name)}")

    def kill(self):
        self.run("kill-server", check=False)


def wait_status(status, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(status):
            text = open(status).read()
            if text.endswith("\n"):
                return int(text)
        time.sleep(0.05)
    raise Failure("the program did not end")


def main_menu_shown(tmux, name):
    tmux.wait_for(name, MENU_LINE)
    screen = tmux.screen(name)
    for text in ("Terminal 00 KV Versão Lib2", "Alt+F10 ou clique na barra: menu"):
        if text not in screen:
            raise Failure(f"the main screen lacks {text!r}:\n{screen}")


def leave(tmux, name, status):
    tmux.send(name, "M-t")
    tmux.wait_for(name, "Confirma saída do programa?")
    tmux.send(name, "s")
    code = wait_status(status)
    if code != 0:
        raise Failure(f"the program ended with status {code}")


def scenario_main_menu(tmux, data):
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    # The menu key of the terminal layer opens the first pull-down of the bar.
    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "│ Declaração (Alt I)")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "│ Declaração (Alt I)")
    leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def scenario_terminal_in_use(tmux, data):
    first = tmux.start("first", data)
    main_menu_shown(tmux, "first")
    second = tmux.start("second", data)
    # The catalogue retries the held folder list for a while and says it is busy; then
    # the start-up stops.
    seen = tmux.wait_for("second", "está em uso", "disponível", timeout=40)
    if seen == "disponível":
        # The busy table is named by its path as it is on disk.
        busy = f"{data}/DIRET00.DBF não está disponível"
        if busy not in tmux.screen("second"):
            raise Failure(f"the busy table is not named {busy!r}:\n{tmux.screen('second')}")
        tmux.send("second", "Enter")
        tmux.wait_for("second", "está em uso")
    screen = tmux.screen("second")
    if "O programa KV2024 no terminal 00 está em uso" not in screen:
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
    rows = list(dbfread.DBF(os.path.join(data, "CONFIG.DBF"), encoding="cp850"))
    if len(rows) != 1:
        raise Failure(f"CONFIG.DBF holds {len(rows)} rows")
    return rows[0]


def scenario_exit_stores_settings(tmux, data):
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    # Declining the question goes back to the main menu.
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", "Confirma saída do programa?")
    tmux.send("kv", "n")
    tmux.wait_gone("kv", "Confirma saída do programa?")
    main_menu_shown(tmux, "kv")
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
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    before = tmux.screen("kv").splitlines()[:26]

    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "│ Declaração (Alt I)")
    tmux.send("kv", "Right")
    tmux.wait_for("kv", "│ Gravar os dados")
    tmux.send("kv", "g")
    tmux.wait_for("kv", "Automático a cada")
    tmux.send("kv", "a")
    tmux.wait_for("kv", "Tempo para gravar em minutos")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Tempo para gravar em minutos")
    after = tmux.screen("kv").splitlines()[:26]
    if after != before:
        raise Failure("the autosave dialog left the main screen changed:\n" + "\n".join(after))

    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "│ Declaração (Alt I)")
    tmux.send("kv", "Right")
    tmux.wait_for("kv", "│ Gravar os dados")
    tmux.send("kv", *["Down"] * 14, "Right")
    tmux.wait_for("kv", "│ Retira CNPJ repetido")
    tmux.send("kv", "r")
    tmux.wait_for("kv", "do AuxBanco")
    tmux.send("kv", "b")
    tmux.wait_for("kv", "Confirma a Exclusão dos CNPJs Repetidos")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Não tem CNPJ repetido")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Não tem CNPJ repetido")

    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "│ Declaração (Alt I)")
    # The third Right opens the first entry of the selection menu, which is a pop-up.
    tmux.send("kv", "Right", "Right", "Right", "Right")
    tmux.wait_for("kv", "│ Imprime os itens selecionados")
    tmux.send("kv", "Right")
    tmux.wait_for("kv", "Envia ao terminar só a declaracão com status escolhido")
    tmux.send("kv", "Down", "Down", "Down", "Right")
    tmux.wait_for("kv", "SIM - Envia para a receita só com o status indicado")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Nenhum status de declaração está cadastrado ainda.")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Nenhum status de declaração está cadastrado ainda.")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)


SCENARIOS = {
    "menu_messages": scenario_menu_messages,
    "terminal_argument": scenario_terminal_argument,
    "terminal_cannot_work": scenario_terminal_cannot_work,
    "installed": scenario_installed,
    "main_menu": scenario_main_menu,
    "terminal_in_use": scenario_terminal_in_use,
    "exit_stores_settings": scenario_exit_stores_settings,
}


def main():
    program, shipped, scenario = sys.argv[1], sys.argv[2], sys.argv[3]
    if shutil.which("tmux") is None or shutil.which("infocmp") is None:
        print("tmux or infocmp is not installed: the shell's tmux test is skipped")
        return 77
    if subprocess.run(["infocmp", "tmux-256color"], capture_output=True).returncode != 0:
        print("the terminfo entry tmux-256color is missing: the shell's tmux test is skipped")
        return 77
    if not os.path.isdir(shipped):
        print(f"the shipped tables are not built ({shipped})")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "dados")
        os.makedirs(data)
        os.makedirs(os.path.join(tmp, "home"))
        tmux = Tmux(tmp, program, shipped)
        try:
            SCENARIOS[scenario](tmux, data)
        except Failure as failure:
            print(f"{scenario}: {failure}")
            return 1
        finally:
            tmux.kill()
    print(f"{scenario}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
