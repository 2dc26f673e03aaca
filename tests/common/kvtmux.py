"""Shared driver of the end-to-end tests: kv2024 on the real terminal device in detached
tmux sessions of 80x27 (one tmux server of our own per test), driven by send-keys, with
waits for what the pane must show (never for a fixed time).

Import it from a test in tests/<folder>/ with:
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "common"))
    import kvtmux

Beside the driver, the steps the tests share: walk() for a path of keys and the screens
awaited after each; pressed() for a key whose effect no new text tells, and wait_screen()
for a state that no one text tells; started(), start_declaration() and start_on_page() for
a run's start; declaration_menu() and backup_menu() for the menu bar; back_to_menu() and
told_at_start() for the boxes over the main menu; keys(), pasted(), typed_at_pace(),
cells() and saved_rows() for typing into the grids as a person does; smtp_sink() and the
full-disk helpers. The import window's steps are in kvimport.py beside it.

A wait after a key must be one the key can end: for a text that the key brings, or
(wait_gone) one that it takes away, never for a text the pane shows already. Run the tests
with KV_TMUX_AUDIT=<file> to have every wait that breaks this named in the file.
"""
import contextlib
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time

ROWS, COLS = 27, 80
MENU_LINE = " Declaração  Opções  Selecão  Impressão  Envia p/ IRPF  Cópia de Segurança  Fim"


class Failure(Exception):
    pass


# Every wait below is stretched by this factor: a busy machine (CI running the suite in
# parallel) draws screens late, and a wait that ends early fails a test that is right.
WAIT_SCALE = float(os.environ.get("KV_TMUX_WAIT_SCALE", "2"))

# KV_TMUX_AUDIT=<file>: every wait that proves nothing about the keys sent before it (a
# text awaited that the pane showed already before them, a text awaited to go that it did
# not show) and every picture taken right after a key with no wait between is written to
# the file with the test's line, for the suite to be swept for them.
AUDIT = os.environ.get("KV_TMUX_AUDIT")


def audit(what):
    if not AUDIT:
        return
    import traceback
    here = os.path.abspath(__file__)
    frames = [f for f in traceback.extract_stack()[:-2] if os.path.abspath(f.filename) != here]
    site = " < ".join(f"{os.path.relpath(f.filename, os.path.dirname(here))}:{f.lineno}"
                      for f in reversed(frames[-2:]))
    with open(AUDIT, "a") as f:
        f.write(f"{site}: {what}\n")

def test_build(program):
    """The program the tests run: the test build kv2024_test, which carries the test hooks
    (KV_TEST_TODAY, KV_TEST_STOP_AFTER_TABLE) that the kv2024 users run has not. A test
    given kv2024 runs the test build beside it."""
    folder, name = os.path.split(program)
    if name != "kv2024":
        return program
    built = os.path.join(folder, "kv2024_test")
    if not os.access(built, os.X_OK):
        raise Failure(f"the test build of the program is not built ({built})")
    return built


class Tmux:
    """One tmux server of our own (unique socket); a session per program run."""

    def __init__(self, tmp, program, shipped):
        self.tmp, self.program, self.shipped = tmp, test_build(program), shipped
        config = os.path.join(tmp, "tmux.conf")
        with open(config, "w") as f:
            f.write('set -g default-terminal "tmux-256color"\nset -g remain-on-exit on\n'
                    "set -g status off\nset -sg escape-time 0\n")
        self.base = ["tmux", "-u", "-L", f"kvshell-{os.getpid()}", "-f", config]
        # For the audit: per session, the pane's text before the first key sent since the
        # last wait.
        self.before_keys = {}

    def run(self, *args, check=True):
        if AUDIT and args and args[0] == "send-keys" and "-t" in args:
            name = args[args.index("-t") + 1]
            if name not in self.before_keys:
                self.before_keys[name] = self._capture(name)
        return subprocess.run(self.base + list(args), capture_output=True, text=True,
                              encoding="utf-8", check=check)

    def start(self, name, data, terminal=None, settings=(), args=(), env=(), program=None,
              shipped=True, size=(COLS, ROWS), extra_env=()):
        """Starts kv2024 on the data folder, as terminal 00 unless another number is given
        (the first argument, or args); its exit status goes to a file. settings, env and
        extra_env: further "NAME=value" or "-u NAME" settings; shipped False leaves the
        program to find its shipped tables by itself."""
        status = os.path.join(self.tmp, f"{name}.status")
        self.before_keys.pop(name, None)
        if os.path.exists(status):
            os.remove(status)
        args = ([terminal] if terminal else []) + list(args)
        settings_given = list(settings) + list(env) + list(extra_env)
        command_env = ["env", "-u", "TERMINAL", "LC_ALL=C.UTF-8", f"DIR2024={data}",
                       f"KV_ROOT={os.path.join(self.tmp, 'drives')}",
                       f"KV_KEYFILE={os.path.join(self.tmp, 'chave.key')}",
                       f"HOME={os.path.join(self.tmp, 'home')}"]
        # env takes its -u options before the settings.
        unset = [] if shipped else ["-u", "KV_SHIPPED"]
        if shipped:
            command_env.append(f"KV_SHIPPED={self.shipped}")
        for setting in settings_given:
            if setting.startswith("-u "):
                unset += setting.split(" ", 1)
            else:
                command_env.append(setting)
        command_env[1:1] = unset
        # A blank line first: tmux drops the first row of what a new pane prints at once,
        # which would cut a message the program prints before it takes the screen.
        script = 'echo; p="$0"; s="$1"; cd "$2" && shift 2 && "$p" "$@"; echo $? > "$s"'
        command = command_env + ["sh", "-c", script, program or self.program, status, self.tmp,
                                 *args]
        # A session of that name left by an earlier run goes first; when it was the last
        # one, the server is on its way out and the new session may need another try.
        self.run("kill-session", "-t", name, check=False)
        for attempt in range(20):
            started = self.run("new-session", "-d", "-s", name, "-x", str(size[0]),
                               "-y", str(size[1]), *command, check=False)
            if started.returncode == 0:
                return status
            time.sleep(0.1)
        raise Failure(f"tmux could not start the session {name}: {started.stderr}")

    def send(self, name, *keys):
        for key in keys:
            self.run("send-keys", "-t", name, key)

    def type(self, name, text):
        """Types the text literally, then Enter."""
        self.run("send-keys", "-t", name, "-l", text)
        self.run("send-keys", "-t", name, "Enter")

    def _capture(self, name):
        return subprocess.run(self.base + ["capture-pane", "-p", "-t", name], capture_output=True,
                              text=True, encoding="utf-8").stdout

    def _waited(self, name, texts=None, gone_text=None):
        """For the audit: a wait after keys; whether it could pass before they were taken."""
        before = self.before_keys.pop(name, None)
        if before is None:
            return
        if texts is not None and any(text in before for text in texts):
            audit(f"waits for {[t for t in texts if t in before]!r}, shown before the key")
        if gone_text is not None and gone_text not in before:
            audit(f"waits for {gone_text!r} to go, not shown before the key")

    def screen(self, name):
        if AUDIT and name in self.before_keys:
            audit("reads the screen right after a key, with no wait between")
            self.before_keys.pop(name)
        return self._capture(name)

    def picture(self, name):
        """The pane's cells with their colours, and the cursor's place and state: taken
        before a key, it tells that the key was handled even when all the key does is move
        a highlight or the cursor (which screen() does not show)."""
        return self.run("capture-pane", "-p", "-e", "-t", name, ";", "display-message", "-p",
                        "-t", name, "#{cursor_x},#{cursor_y},#{cursor_flag}").stdout

    def wait_changed(self, name, before, timeout=15.0):
        """Waits until the pane's picture differs from `before` (a picture() taken before a
        key): the program has taken the key and drawn what it brings."""
        self.before_keys.pop(name, None)
        deadline = time.monotonic() + timeout * WAIT_SCALE
        while time.monotonic() < deadline:
            if self.picture(name) != before:
                return
            time.sleep(0.05)
        raise Failure(f"the pane {name} does not change after the key:\n{self._capture(name)}")

    def cursor_visible(self, name):
        """Whether the pane shows its cursor (the program may have hidden it)."""
        return self.run("display-message", "-p", "-t", name, "#{cursor_flag}").stdout.strip() == "1"

    def wait_cursor(self, name, visible, timeout=15.0):
        """Waits until the pane's cursor is shown (visible True) or hidden."""
        self.before_keys.pop(name, None)
        deadline = time.monotonic() + timeout * WAIT_SCALE
        while time.monotonic() < deadline:
            if self.cursor_visible(name) == visible:
                return
            time.sleep(0.05)
        state = "shown" if visible else "hidden"
        raise Failure(f"the cursor of the pane {name} is never {state}:\n{self._capture(name)}")

    def wait_for(self, name, *texts, timeout=15.0, after=None):
        """Waits until the pane shows one of the texts; returns the one seen. With `after`
        (a picture() taken before the key), the pane must first have changed from it: a
        text that was on the screen already proves nothing about the key."""
        if after is not None:
            self.wait_changed(name, after, timeout)
        self._waited(name, texts=texts)
        deadline = time.monotonic() + timeout * WAIT_SCALE
        while time.monotonic() < deadline:
            shown = self._capture(name)
            for text in texts:
                if text in shown:
                    return text
            time.sleep(0.05)
        raise Failure(f"the pane {name} never showed {texts!r}; it shows:\n{self._capture(name)}")

    def wait_gone(self, name, text, timeout=15.0, after=None):
        """Waits until the pane no longer shows the text (with `after`, as wait_for)."""
        if after is not None:
            self.wait_changed(name, after, timeout)
        self._waited(name, gone_text=text)
        deadline = time.monotonic() + timeout * WAIT_SCALE
        while time.monotonic() < deadline:
            if text not in self._capture(name):
                return
            time.sleep(0.05)
        raise Failure(f"the pane {name} still shows {text!r}:\n{self._capture(name)}")

    def kill(self):
        self.run("kill-server", check=False)


def wait_status(status, timeout=15.0):
    deadline = time.monotonic() + timeout * WAIT_SCALE
    while time.monotonic() < deadline:
        if os.path.exists(status):
            text = open(status).read()
            if text.endswith("\n"):
                return int(text)
        time.sleep(0.05)
    raise Failure("the program did not end")


def skip_reason():
    """Why the tmux tests cannot run here (None when they can)."""
    if shutil.which("tmux") is None or shutil.which("infocmp") is None:
        return "tmux or infocmp is not installed"
    if subprocess.run(["infocmp", "tmux-256color"], capture_output=True).returncode != 0:
        return "the terminfo entry tmux-256color is missing"
    return None


def expect(tmux, *texts, name="kv"):
    """The pane shows every one of the texts now; returns the screen."""
    screen = tmux.screen(name)
    for text in texts:
        if text not in screen:
            raise Failure(f"the screen lacks {text!r}:\n{screen}")
    return screen


# Texts of windows over the main screen that the main screen never shows: the selection's
# key line, the declaration's menu bar, the import window's title.
NOT_ON_MAIN_SCREEN = ("F1=Nome F2=CPF F3=Stat", "Rend. P.Jur.(F1)",
                      "Buscar de programas da Dravenco")


def main_menu_shown(tmux, name, terminal="00"):
    """The main screen: its menu line, its terminal line and its status bar's hint, and no
    window over it. Each is awaited, not read once: the main screen's lines stay on the
    screen under the window or box that a key closes, so the window's texts are awaited to
    go."""
    for text in NOT_ON_MAIN_SCREEN:
        tmux.wait_gone(name, text)
    for text in (MENU_LINE, f"Terminal {terminal} KV Versão Lib2",
                 "Alt+F10 ou clique na barra: menu"):
        tmux.wait_for(name, text)


def leave(tmux, name, status):
    tmux.send(name, "M-t")
    tmux.wait_for(name, "Confirma saída do programa?")
    tmux.send(name, "s")
    code = wait_status(status)
    if code != 0:
        raise Failure(f"the program ended with status {code}")


def leave_declaration(tmux, status, name="kv"):
    """Alt+T leaves the open declaration saving, Esc leaves the taxpayer selection, and the
    program is ended from the main menu."""
    tmux.send(name, "M-t")
    tmux.wait_for(name, "F1=Nome F2=CPF F3=Stat")
    tmux.send(name, "Escape")
    tmux.wait_gone(name, "F1=Nome F2=CPF F3=Stat")
    main_menu_shown(tmux, name)
    leave(tmux, name, status)


def leave_saving(tmux, status, data, name="kv"):
    """leave_declaration(), and the run left no error.log in the data folder."""
    leave_declaration(tmux, status, name)
    no_error_log(data)


def open_declaration(tmux, cpf, name="kv"):
    """Alt+I, the CPF typed into the selection form, and the new taxpayer created when he
    does not exist yet: the declaration window is open afterwards."""
    tmux.send(name, "M-i")
    tmux.wait_for(name, "F1=Nome F2=CPF F3=Stat")
    tmux.run("send-keys", "-t", name, "-l", cpf)
    tmux.send(name, "Enter")
    if tmux.wait_for(name, "Inclui?", "Rend. P.Jur.(F1)") == "Inclui?":
        answer_inclusion(tmux, name)
    tmux.wait_for(name, "Rend. P.Jur.(F1)")


def answer_inclusion(tmux, name):
    """Answers "Sim" to the inclusion of a new taxpayer once the question shows (a taxpayer
    the folder has opens without it). A full input keeps its cursor until a key leaves it,
    so the Enter typed after the CPF is the CPF's own and never answers the question."""
    if tmux.wait_for(name, "Inclui?", "Rend. P.Jur.(F1)") == "Inclui?":
        tmux.send(name, "s")
        tmux.wait_gone(name, "Inclui?")


class gone(str):
    """A step's text that walk() waits to see go from the pane (a plain text it waits to
    see shown)."""


def walk(tmux, *steps, name="kv", pause=0.0, settle=0.0):
    """The steps of a path through the screens, one after the other: each a pair (keys,
    text), the keys sent (one key name, a sequence of them, or None for none; with a
    pause, `pause` seconds after each key) and then the text awaited on the pane, or
    awaited to go when given as gone(text); with a settle, `settle` seconds after each
    text, as a user reads the screen before the next key. A text that the pane shows
    already before the keys (or, for gone(), one it does not show) proves nothing about
    them: that step waits for the pane to change first."""
    for step_keys, text in steps:
        after = None
        if step_keys:
            step_keys = [step_keys] if isinstance(step_keys, str) else step_keys
            after = tmux.picture(name)
            if (text in tmux._capture(name)) == isinstance(text, gone):
                after = None  # the text to come is not there yet, or the one to go is
            if pause:
                keys(tmux, *step_keys, pause=pause, name=name)
            else:
                tmux.send(name, *step_keys)
        if isinstance(text, gone):
            tmux.wait_gone(name, text, after=after)
        else:
            tmux.wait_for(name, text, after=after)
        if settle:
            time.sleep(settle)


def pressed(tmux, *keys, name="kv"):
    """The keys sent, and the pane awaited to change from what it showed before them (a
    highlight or the cursor that moves counts): the program has taken the first of them.
    For a key whose text to come is on the screen already, or that brings none."""
    before = tmux.picture(name)
    tmux.send(name, *keys)
    tmux.wait_changed(name, before)


def wait_screen(tmux, holds, failure, timeout=15.0, name="kv"):
    """Waits until holds(screen) is true of the pane's text; returns that screen. For a
    state that no one text tells (a column's values, a row's mark); `failure` says what
    never came, and the screen follows it."""
    tmux._waited(name)
    deadline = time.monotonic() + timeout * WAIT_SCALE
    while time.monotonic() < deadline:
        screen = tmux._capture(name)
        if holds(screen):
            return screen
        time.sleep(0.05)
    raise Failure(f"{failure}:\n{tmux._capture(name)}")


def entered(tmux, *texts, name="kv", pause=0.0):
    """Each text typed literally and closed with Enter, with `pause` seconds after each
    (a form that takes one field at a time); an empty text or None is Enter alone, which
    passes the field with what it holds."""
    for text in texts:
        if text:
            tmux.run("send-keys", "-t", name, "-l", text)
        tmux.send(name, "Enter")
        if pause:
            time.sleep(pause)


def keys(tmux, *names, pause=0.3, name="kv"):
    """Keys one after the other, each given `pause` seconds to be taken."""
    for key in names:
        tmux.send(name, key)
        time.sleep(pause)


def pasted(tmux, text, pause=0.3, name="kv"):
    """The text sent at once, as a paste, then `pause` seconds for it to be taken."""
    tmux.run("send-keys", "-t", name, "-l", text)
    time.sleep(pause)


def typed_at_pace(tmux, text, pace=0.12, name="kv"):
    """The text typed key by key at a person's pace (`pace` seconds between two keys)."""
    for ch in text:
        tmux.run("send-keys", "-t", name, "-l", ch)
        time.sleep(pace)
    time.sleep(0.3)


def cells(tmux, *texts, typing=pasted, name="kv"):
    """Each text typed into the grid's cell (by `typing`, a paste unless told) and Enter."""
    for text in texts:
        typing(tmux, text, name=name)
        keys(tmux, "Enter", name=name)


def clinic_payment_coded(tmux, typing=pasted, name="kv"):
    """On the payments grid's new row: the payee CLINICA and the code 10 typed (by
    `typing`), and the code's description box ("Médicos no Brasil.") passed with Enter."""
    cells(tmux, "CLINICA", "10", typing=typing, name=name)
    tmux.wait_for(name, "Médicos no Brasil.")
    keys(tmux, "Enter", name=name)
    tmux.wait_gone(name, "Médicos no Brasil.")


def saved_rows(tmux, status, data, grid_text, base, cpf, columns, name="kv"):
    """Esc closes the grid (its `grid_text` goes), the declaration is left saving, and the
    taxpayer's rows of `base` are read back as the tuples of their `columns` (texts
    without their trailing blanks)."""
    keys(tmux, "Escape", name=name)
    tmux.wait_gone(name, grid_text)
    leave_saving(tmux, status, data, name)
    return [tuple(r[c].strip() if isinstance(r[c], str) else r[c] for c in columns)
            for r in rows_of(data, base, cpf)]


def status_line(tmux, name="kv"):
    """The pane's last row: the status bar."""
    return tmux.screen(name).splitlines()[-1]


def wait_status_line(tmux, text, timeout=15.0, name="kv"):
    """Waits until the status bar shows the text."""
    tmux._waited(name, texts=(text,))
    deadline = time.monotonic() + timeout * WAIT_SCALE
    while time.monotonic() < deadline:
        if text in status_line(tmux, name):
            return
        time.sleep(0.05)
    raise Failure(f"the status bar never said {text!r}:\n{tmux.screen(name)}")


def no_error_log(data):
    """The run left no error.log in the data folder."""
    log = os.path.join(data, "error.log")
    if os.path.exists(log):
        raise Failure("the run left an error.log:\n" + open(log).read())


def rows_of(data, base, cpf):
    """The rows of table `base` that belong to the CPF, as dicts."""
    return [dict(r) for r in table_rows(data, base) if r["CPF"].strip() == cpf]


def started(tmux, data, name="kv", **start):
    """The program started on the data folder (start: further arguments of Tmux.start) and
    its main screen checked. Returns the status file."""
    status = tmux.start(name, data, **start)
    main_menu_shown(tmux, name, start.get("terminal") or "00")
    return status


def start_declaration(tmux, data, cpf, name="kv", **start):
    """The program started on the data folder (start: further arguments of Tmux.start),
    its main screen checked and the taxpayer's declaration opened (created when new).
    Returns the status file."""
    status = started(tmux, data, name, **start)
    open_declaration(tmux, cpf, name)
    return status


def start_on_page(tmux, data, cpf, key, shown, name="kv", **start):
    """start_declaration(), then the page's key (given its time, as keys() gives it) and the
    page's text awaited. Returns the status file."""
    status = start_declaration(tmux, data, cpf, name, **start)
    keys(tmux, key, name=name)
    tmux.wait_for(name, shown)
    return status


def identification_to_postal_code(tmux, name="kv"):
    """On the identification page, from the voter title on: the title, the delivery date,
    the two receipts and the bank fields passed with Enter; no spouse, not a
    rectification, PIX (4: no bank, agency or account), no disability, no return, in
    Brazil and at the same address: the cursor stands on the CEP."""
    tmux.send(name, "Enter")
    entered(tmux, "N", "N", name=name)
    tmux.send(name, "Enter", "Enter", "Enter")
    entered(tmux, "4", name=name)
    tmux.send(name, "Enter", "Enter", "Enter")
    entered(tmux, "N", "N", "S", "N", "N", name=name)


def back_to_menu(tmux, key, text, name="kv"):
    """The key that closes what shows `text` over the main menu (a box, a form, a list),
    the text gone, and the main screen checked. The main screen's lines stay under what
    closes, so the text's going (or, when it was not shown, the pane's change) tells that
    the key was taken."""
    walk(tmux, (key, gone(text)), name=name)
    main_menu_shown(tmux, name)


def told_at_start(tmux, data, first, *more, gone_text=None, name="kv", **start):
    """The program started on the data folder shows a box whose first line holds `first`
    and whose other lines hold `more`; Enter closes it (the wait is for `gone_text`, or
    `first`, to go) and the main screen follows. Returns the status file."""
    status = tmux.start(name, data, **start)
    tmux.wait_for(name, first)
    expect(tmux, *more, name=name)
    back_to_menu(tmux, "Enter", gone_text or first, name)
    return status


def declaration_menu(tmux, key, shown, name="kv"):
    """Alt+F10 opens the bar's first menu, "Declaração"; the key then (an item's letter, or
    Right to "Opções") brings what shows `shown`."""
    walk(tmux, ("M-F10", "│ Declaração (Alt I)"), (key, shown), name=name)


def backup_menu(tmux, shown, name="kv"):
    """Alt+F10, then Left twice: "Cópia de Segurança", whose item `shown` shows (the first
    Left closes "Declaração" on its way to "Fim")."""
    walk(tmux, ("M-F10", "│ Declaração (Alt I)"), ("Left", gone("│ Declaração (Alt I)")),
         ("Left", shown), name=name)


@contextlib.contextmanager
def smtp_sink(tmp, *args):
    """The loopback SMTP sink (tests/common/smtp_sink.py) in a folder `sink` of tmp, with its
    arguments (security, account, password); yields (folder, port) and stops it."""
    folder = os.path.join(tmp, "sink")
    os.makedirs(folder)
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "smtp_sink.py")
    sink = subprocess.Popen(["/usr/bin/python3", script, folder, *args],
                            stdout=subprocess.PIPE, text=True)
    try:
        yield folder, int(sink.stdout.readline().split()[0])
    finally:
        sink.terminate()
        sink.wait()


def mount_tmpfs(folder, size):
    """A tmpfs of `size` (e.g. "24m") mounted on the folder; False when it cannot be."""
    return subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder],
                          capture_output=True).returncode == 0


def fill_to_last_byte(path):
    """Writes a filler file until the disk refuses even one byte more."""
    with open(path, "wb", buffering=0) as f:
        for size in (1 << 16, 512, 1):
            try:
                while True:
                    f.write(b"\0" * size)
            except OSError:
                pass


def cpf_change_on_full_disk(tmux, data, cpf, new, name="kv"):
    """At "CPF atual" of "Mudar CPF": types the CPF and the new one, then fills the data
    folder's disk but for a few pages (room for the change to begin, not to end) and ends
    the input, so that the change meets the full disk midway. The filler stays; returns its
    path for the caller to remove."""
    filler = os.path.join(data, "filler")
    reserve = os.path.join(data, "reserva")
    tmux.type(name, cpf)
    tmux.run("send-keys", "-t", name, "-l", new)
    with open(reserve, "wb") as f:
        f.write(b"\0" * 8192)
    fill_to_last_byte(filler)
    os.remove(reserve)
    tmux.send(name, "Enter")
    return filler


def unmount(folder):
    """Unmounts the test's tmpfs once the programs killed with the tmux server let go."""
    for _ in range(50):
        if subprocess.run(["umount", folder], capture_output=True).returncode == 0:
            return
        time.sleep(0.1)


def https_server(tmp, answer, content_type="text/html"):
    """A stand-in web service on 127.0.0.1 over https, with a throw-away certificate made
    by openssl: answer(path) gives the body (bytes) for the path asked, query included.
    Returns (server, host, certificate file); server.shutdown() stops it."""
    cert, key = os.path.join(tmp, "cert.pem"), os.path.join(tmp, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)

    class Service(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = answer(self.path)
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"127.0.0.1:{server.server_address[1]}", cert


def table_file(data, base):
    """The file of table `base` (e.g. "IMP0924") in the data folder, whatever its case."""
    names = [n for n in os.listdir(data) if n.upper() == base + ".DBF"]
    if not names:
        raise Failure(f"no {base} in {sorted(os.listdir(data))}")
    return os.path.join(data, names[0])


def table_rows(data, base):
    """The rows of table `base` (e.g. "IMP0924") of the data folder, read with dbfread, a
    reader independent of ours."""
    try:
        import dbfread
    except ImportError:
        raise Failure("python3-dbfread is not installed")
    return list(dbfread.DBF(table_file(data, base), encoding="cp1252"))


def append_rows(data, base, rows):
    """Appends rows (dicts of lower-case field names) to table `base` of the data folder
    with python3-dbf, a writer independent of ours, in cp1252 as our tables are."""
    try:
        import dbf
    except ImportError:
        raise Failure("python3-dbf is not installed")
    table = dbf.Table(table_file(data, base), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        for row in rows:
            table.append(row)
    finally:
        table.close()


def scenario_main(scenarios, default, label):
    """The main of a tmux test whose command line may leave the scenario out: then the
    default one runs. Returns the exit status of run_scenario."""
    if len(sys.argv) == 3:
        sys.argv.append(default)
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_scenario(scenarios, label)


def run_scenario(scenarios, label):
    """The main of a tmux test: argv is <kv2024> <shipped tables folder> <scenario>; the
    scenario runs over a fresh data folder. Returns the exit status (77: skipped)."""
    program, shipped, scenario = sys.argv[1], sys.argv[2], sys.argv[3]
    reason = skip_reason()
    if reason:
        print(f"{reason}: the {label} tmux test is skipped")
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
            scenarios[scenario](tmux, data)
        except Failure as failure:
            print(f"{scenario}: {failure}")
            return 1
        finally:
            tmux.kill()
    print(f"{scenario}: ok")
    return 0
