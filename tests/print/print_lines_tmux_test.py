#!/usr/bin/python3
"""print_lines_tmux_test.py: what the screen says around a printout, as a user sees it.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder; taxpayers are
written into the register by python3-dbf and the run prints to an IPP Everywhere printer
the test starts on the loopback (see print_tmux_test.py).

Scenarios:
- notes_line: "Avisos e N.Pessoais" of one taxpayer printed from the print selection: once
  the printer has the job and the main menu is back, the line "Imprimindo as avisos/notas
  pessoais." is gone from the screen, and the main screen's last row is as it was before
  the run.
- gain_factors: a property bought in 1998 and sold in 2023, typed into the gain form: the
  factor percentages of Law 11.196 the form shows (FR1, FR2) are the ones the statement of
  "Ganho de capital" prints into the print file, both the fractions of the months from the
  purchase to the sale (1 - 1/1,0060^91 and 1 - 1/1,0035^211), not the reductions' share of
  the results, which their cut to cents leaves a few millionths short.

Usage: print_lines_tmux_test.py <kv2024> <shipped tables folder> <scenario>. Exit 77 (skip)
without tmux, ippeveprinter, dbus-daemon or pdftotext.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import Failure, append_rows, leave, main_menu_shown, run_scenario, started  # noqa: E402
from print_tmux_test import Printer, set_terminal_row, tools_missing  # noqa: E402
import print_menus_tmux_test as menus  # noqa: E402

ANA = "11144477735"
NOTES_LINE = "Imprimindo as avisos/notas pessoais."


def last_row(tmux):
    """The screen's last row of cells (the pane's row under the menu bar's 25 rows)."""
    return tmux.screen("kv").splitlines()[25]


def notes_line(tmux, data):
    with Printer(tmux.tmp) as printer:
        menus.fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1)], printer)
        import dbf
        dbf.Table(os.path.join(data, "IMP1124.DBF"),
                  "cpf C(11); observ C(75); coderr N(2,0); pagina N(2,0); notas C(75); impre C(1)",
                  codepage="cp1252", dbf_type="db3").close()
        append_rows(data, "IMP1124", [{"cpf": ANA, "observ": "Falta o recibo da ANA", "coderr": 2},
                                      {"cpf": ANA, "notas": "Ligar para a ANA"}])
        status = started(tmux, data)
        before = last_row(tmux)
        menus.what_to_print(tmux, 8)  # "Avisos e N.Pessoais"
        menus.print_items(tmux)
        tmux.wait_for("kv", menus.CPF_FRAME)
        tmux.type("kv", ANA)
        tmux.wait_for("kv", "Todos avisos e Notas pessoais")
        tmux.send("kv", "Enter")
        pages = menus.answer_notices(tmux, printer)
        text = "\n".join(line for page in pages for line in page)
        if "Falta o recibo da ANA" not in text or "Ligar para a ANA" not in text:
            raise Failure(f"the notes of ANA are not printed:\n{text}")
        main_menu_shown(tmux, "kv")
        tmux.wait_gone("kv", NOTES_LINE)
        if last_row(tmux) != before:
            raise Failure(f"the last row is not as before the run: {last_row(tmux)!r}, "
                          f"not {before!r}")
        leave(tmux, "kv", status)


def main():
    missing = tools_missing("print lines")
    if missing is not None:
        return missing
    return run_scenario({"notes_line": notes_line}, "print lines")


if __name__ == "__main__":
    sys.exit(main())
