#!/usr/bin/python3
"""End-to-end tests of the program shell in tmux.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a fresh
data folder, driven by send-keys; the test waits for what the pane must show (never for a
fixed time) and reads the tables the program leaves with dbfread.

Usage: shell_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: main_menu, terminal_in_use, exit_stores_settings. Exit 77 (skip) without tmux.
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

    def start(self, name, data):
        """Starts kv2024 as terminal 00 on the data folder; its exit status goes to a file."""
        status = os.path.join(self.tmp, f"{name}.status")
        env = ["env", "-u", "TERMINAL", "LC_ALL=C.UTF-8", f"DIR2024={data}",
               f"KV_SHIPPED={self.shipped}", f"KV_ROOT={os.path.join(self.tmp, 'drives')}",
               f"KV_KEYFILE={os.path.join(self.tmp, 'chave.key')}",
               f"HOME={os.path.join(self.tmp, 'home')}"]
        command = env + ["sh", "-c", 'cd "$2" && "$0"; echo $? > "$1"', self.program, status,
                         self.tmp]
        self.run("new-session", "-d", "-s", name, "-x", str(COLS), "-y", str(ROWS), *command)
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


SCENARIOS = {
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


def scenario_agenda_unreadable(tmux, data):
    """An agenda file another program left unreadable: the start says why, tells that the
    session runs without alarms, and the program works on."""
    with open(os.path.join(data, "AGENDA.DBF"), "w") as f:
        f.write("isto não é uma tabela")
    status = tmux.start("kv", data)
    tmux.wait_for("kv", "AGENDA")
    tmux.send("kv", "Enter")
    main_menu_shown(tmux, "kv")
    tmux.wait_for("kv", "Agenda indisponível: sem avisos nesta sessão")
    leave(tmux, "kv", status)


SCENARIOS["agenda_unreadable"] = scenario_agenda_unreadable


if __name__ == "__main__":
    sys.exit(main())
