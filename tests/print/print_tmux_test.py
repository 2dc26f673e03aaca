#!/usr/bin/python3
"""print_tmux_test.py: the declarations of two chosen taxpayers printed on a real printer.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. The test starts
its own IPP Everywhere printer on the loopback (ippeveprinter of cups-ipp-utils, over a
private D-Bus), keeping the documents it receives in a folder of the test; the terminal's
printer row (LISTAIMP) names that printer. Three taxpayers are written into the register
by python3-dbf, two of them marked for printing.

In the program: "4 - Quem imprimir" > "Vários" in the selection menu, then "Imprime os
itens selecionados" (menu code 51), whose marking grid is left as it is; a notice that
the closing statements of a whole declaration are not built yet is answered. The printer
receives one PDF whose text, read with pdftotext, is the print file of terminal 00,
NAO-DOS00.TXT, page by page: the pages of the two marked taxpayers, in CPF order, and
nothing of the third.

Scenario all_folders: a second taxpayer folder is in the terminal's folder list (and one
that no longer exists); "Quem imprimir" > "todas Pastas" and the order "Nome" print the
taxpayers of both folders, folder by folder in the list's order and by name within each,
as one job; afterwards the selection names the program's taxpayer folder again.

Usage: print_tmux_test.py <kv2024> <shipped tables folder> [two_marked|all_folders]. Exit 77 (skip) without tmux,
ippeveprinter, dbus-daemon or pdftotext.
"""
import glob
import os
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, back_to_menu, expect, leave, main_menu_shown,  # noqa: E402
                    run_scenario, started, table_file)

TAXPAYERS = [  # CPF, name, marked
    ("52998224725", "BRUNO BARROS", "S"),
    ("39053344705", "CARLA CUNHA", " "),
    ("11144477735", "ANA AMARAL", "S"),
]
TOOLS = ("ippeveprinter", "dbus-daemon", "pdftotext")
NOT_BUILT = "Opção ainda não disponível nesta versão"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


class Printer:
    """ippeveprinter on the loopback accepting PDF, its jobs kept in spool/."""

    def __init__(self, tmp):
        self.spool = os.path.join(tmp, "spool")
        os.makedirs(self.spool)
        bus_path = os.path.join(tmp, "bus")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus_path}"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(bus_path):
                break
            time.sleep(0.1)
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=f"unix:path={bus_path}")
        # A free port can be taken by another test's printer before ours binds it: ours then
        # ends at once while the port answers for the other one. Only a port our own
        # printer holds is used; another port is tried otherwise.
        self.printer = None
        for _ in range(5):
            self.port = free_port()
            self.printer = subprocess.Popen(
                ["ippeveprinter", "-p", str(self.port), "-d", self.spool, "-k", "-f", "application/pdf",
                 "-r", "off", "-n", "localhost", "KV Teste"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            for _ in range(100):
                if self.printer.poll() is not None or listening(self.port):
                    break
                time.sleep(0.1)
            time.sleep(0.2)
            if self.printer.poll() is None and listening(self.port):
                break
            if self.printer.poll() is None:
                self.printer.kill()
            self.printer.wait()
        else:
            self.stop()
            raise Failure("ippeveprinter did not start")

    def uri(self):
        return f"ipp://localhost:{self.port}/ipp/print"

    def documents(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = glob.glob(os.path.join(self.spool, "**", "*.pdf"), recursive=True)
            if found:
                time.sleep(0.5)  # the printer finishes writing it
                return sorted(glob.glob(os.path.join(self.spool, "**", "*.pdf"), recursive=True))
            time.sleep(0.1)
        return []

    def stop(self):
        for p in (self.printer, self.bus):
            p.terminate()
            p.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def words(line):
    return " ".join(line.split())


def print_file_pages(raw):
    """Pages of a print file as paper shows them: text lines without blank ones, a page at
    each form feed; CR and the pitch bytes print nothing."""
    text = raw.decode("cp850")
    pages = [[words(line) for line in page.translate({13: None, 15: None, 18: None}).split("\n")]
             for page in text.split("\f")]
    pages = [[line for line in page if line] for page in pages]
    while len(pages) > 1 and not pages[-1]:
        pages.pop()
    return pages


def pdf_pages(pdf):
    out = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                         text=True, check=True).stdout
    pages = [[words(line) for line in page.split("\n")] for page in out.split("\f")]
    pages = [[line for line in page if line] for page in pages]
    while len(pages) > 1 and not pages[-1]:
        pages.pop()
    return pages


def set_terminal_row(data, base, **fields):
    """Writes fields of terminal 00's row of a program table, as its menus leave them."""
    import dbf
    table = dbf.Table(table_file(data, base), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        for row in table:
            if row.nro_term.strip() == "00":
                with row:
                    for name, value in fields.items():
                        setattr(row, name, value)
    finally:
        table.close()


def open_menu(tmux, steps, shown):
    """A menu of the main menu bar open: `steps` menus right of "Declaração", or left of
    it when negative (Right on a menu whose item has a submenu opens the submenu)."""
    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "Declaração (Alt I)")
    for _ in range(abs(steps)):
        time.sleep(0.3)
        tmux.send("kv", "Right" if steps > 0 else "Left")
    tmux.wait_for("kv", shown)
    time.sleep(0.3)


def one_print_job(tmux, printer, seconds):
    """Waits up to `seconds` for the printer's job, passing with Enter the notice that the
    statements closing a declaration are not built each time it shows; there must be one
    job, and the main screen after it. Returns the job's documents."""
    deadline = time.monotonic() + seconds
    while not printer.documents(timeout=0.2) and time.monotonic() < deadline:
        if NOT_BUILT in tmux.screen("kv"):
            tmux.send("kv", "Enter")
            tmux.wait_gone("kv", NOT_BUILT)
    documents = printer.documents(timeout=1)
    if len(documents) != 1:
        raise Failure(f"the printer got {documents}; the screen:\n{tmux.screen('kv')}")
    main_menu_shown(tmux, "kv")
    return documents


def two_marked(tmux, data):
    with Printer(tmux.tmp) as printer:
        status = started(tmux, data)
        leave(tmux, "kv", status)
        append_rows(data, "IMP0924", [{"cpf": cpf, "nomecontr": name, "impre": marked, "estatus": 1}
                                      for cpf, name, marked in TAXPAYERS])
        append_rows(data, "IMP0124", [{"cpf": cpf, "i3_01": 1000.0 * (i + 1), "i13_44": 1000.0 * (i + 1)}
                                      for i, (cpf, _, _) in enumerate(TAXPAYERS)])
        append_rows(data, "IMP0324", [{"cpf": "11144477735", "nomedepen": "PEDRO AMARAL", "codidepen": 3,
                                       "cpfdepen": "39053344705"}])
        # The printer row names the loopback printer, as the chooser leaves it; the text is
        # neither shown nor the chooser offered before printing (options 6a and 6b "N").
        set_terminal_row(data, "LISTAIMP", nomeimp=printer.uri())
        set_terminal_row(data, "CONFIG", mosimp="N", mostel="N")

        status = started(tmux, data)
        # "4 - Quem imprimir" > "Vários" in the selection menu.
        open_menu(tmux, 2, "4 - Quem imprimir")
        tmux.send("kv", "Down")
        time.sleep(0.3)
        tmux.send("kv", "Down")
        time.sleep(0.3)
        tmux.send("kv", "Down")
        time.sleep(0.3)
        tmux.send("kv", "Right")
        tmux.wait_for("kv", "Grupo selecionado")
        tmux.send("kv", "Down")
        time.sleep(0.3)
        tmux.send("kv", "Enter")
        tmux.wait_gone("kv", "Grupo selecionado")
        # "Imprime os itens selecionados" (51): the marking grid shows the two marked, and
        # Esc there starts the run.
        open_menu(tmux, -4, "Imprime os itens selecionados")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "Impressão de vários contribuintes")
        tmux.send("kv", "Escape")
        # While the statements and notes that close a whole declaration are not built, the
        # run says so once and goes on.
        documents = one_print_job(tmux, printer, 30)
        leave(tmux, "kv", status)

        found = glob.glob(os.path.join(tmux.tmp, "**", "NAO-DOS00.TXT"), recursive=True)
        if len(found) != 1:
            raise Failure(f"one print file expected, found {found}")
        with open(found[0], "rb") as f:
            sent = print_file_pages(f.read())
        got = pdf_pages(documents[0])
        if len(got) != len(sent):
            raise Failure(f"the PDF has {len(got)} pages, the print file {len(sent)}")
        # A line longer than the page (a normal-pitch line past the right edge) is clipped
        # by the renderer: the PDF keeps its beginning.
        for number, (pdf_page, file_page) in enumerate(zip(got, sent), 1):
            if len(pdf_page) != len(file_page) or any(
                    not (a == b or (len(a) >= 80 and b.startswith(a))) for a, b in zip(pdf_page, file_page)):
                diff = [(a, b) for a, b in zip(pdf_page, file_page) if a != b][:3]
                raise Failure(f"page {number} of the PDF differs from the print file: {diff} "
                              f"({len(pdf_page)} and {len(file_page)} lines)")
        names = [line for page in got for line in page if line.startswith("Nome: ")]
        firsts = []
        for line in names:
            if not firsts or firsts[-1] != line:
                firsts.append(line)
        if firsts != ["Nome: ANA AMARAL", "Nome: BRUNO BARROS"]:
            raise Failure(f"the pages name {firsts}, not the two marked taxpayers in CPF order")
        text = "\n".join(line for page in got for line in page)
        for expected in ("PEDRO AMARAL", "111.444.777-35", "529.982.247-25", "RENDIMENTOS ISENTOS E NAO-TRIBUTAVEIS"):
            if expected not in text:
                raise Failure(f"the printout lacks {expected!r}")
        if "CARLA CUNHA" in text:
            raise Failure("the unmarked taxpayer was printed")


def choose_who(tmux, downs):
    """ "4 - Quem imprimir" > the item `downs` rows below "Individual"."""
    open_menu(tmux, 2, "4 - Quem imprimir")
    for _ in range(3):
        tmux.send("kv", "Down")
        time.sleep(0.3)
    tmux.send("kv", "Right")
    tmux.wait_for("kv", "Grupo selecionado")
    for _ in range(downs):
        tmux.send("kv", "Down")
        time.sleep(0.3)
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Grupo selecionado")


def all_folders(tmux, data):
    with Printer(tmux.tmp) as printer:
        status = started(tmux, data)
        leave(tmux, "kv", status)
        # The second folder gets the year tables as the program made them, without indexes
        # (the program builds them again), and a taxpayer of its own.
        other = os.path.join(os.path.dirname(data), "outra")
        os.makedirs(other)
        for name in os.listdir(data):
            if name.upper().startswith("IMP") and name.upper().endswith("24.DBF"):
                shutil.copy(os.path.join(data, name), os.path.join(other, name))
        here = [("52998224725", "BRUNO BARROS"), ("11144477735", "ZILDA AMARAL")]
        there = [("39053344705", "CARLA CUNHA")]
        for folder, people in ((data, here), (other, there)):
            append_rows(folder, "IMP0924", [{"cpf": cpf, "nomecontr": name, "impre": " ", "estatus": 1}
                                            for cpf, name in people])
            append_rows(folder, "IMP0124", [{"cpf": cpf, "i3_01": 1000.0, "i13_44": 1000.0}
                                            for cpf, _ in people])
        append_rows(data, "DIRET00", [{"diretor": other, "selec": "N"},
                                      {"diretor": os.path.join(os.path.dirname(data), "sumiu"), "selec": "N"}])
        set_terminal_row(data, "LISTAIMP", nomeimp=printer.uri())
        set_terminal_row(data, "CONFIG", mosimp="N", mostel="N")

        status = started(tmux, data)
        choose_who(tmux, 3)  # "todas Pastas"
        open_menu(tmux, -4, "Imprime os itens selecionados")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "Ordem de Impress")
        tmux.send("kv", "Right")  # "Nome"
        time.sleep(0.3)
        tmux.send("kv", "Enter")
        documents = one_print_job(tmux, printer, 60)
        got = pdf_pages(documents[0])
        names = []
        for line in (line for page in got for line in page if line.startswith("Nome: ")):
            if not names or names[-1] != line:
                names.append(line)
        # The data folder is the program folder's row, first in the list.
        if names != ["Nome: BRUNO BARROS", "Nome: ZILDA AMARAL", "Nome: CARLA CUNHA"]:
            raise Failure(f"the pages name {names}, not every folder's taxpayers in the list's and the name order")
        # The taxpayer folder of before the run is the current one again.
        tmux.send("kv", "M-i")
        tmux.wait_for("kv", "Pasta atual")
        expect(tmux, f"Pasta atual....{data}")
        back_to_menu(tmux, "Escape", "Pasta atual")
        leave(tmux, "kv", status)


def tools_missing(label):
    """The program and tables named on the command line made absolute; when a tool of the
    print stand-in is not installed, says so and returns 77 (the skip), else None."""
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"{', '.join(missing)} not installed: the {label} tmux test is skipped")
        return 77
    return None


def main():
    skipped = tools_missing("print")
    if skipped:
        return skipped
    if len(sys.argv) == 3:
        sys.argv.append("two_marked")
    return run_scenario({"two_marked": two_marked, "all_folders": all_folders}, "print")


if __name__ == "__main__":
    sys.exit(main())
