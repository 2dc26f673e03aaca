#!/usr/bin/python3
"""notes_grid_tmux_test.py: the personal notes grid shows a receipt's notice whole.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A first run
creates the taxpayer and leaves saving; python3-dbf, a writer independent of ours, gives him
a fine notice as the receipt import writes it (73 characters: "Existe multa de R$ ... com 03
meses de atraso"), marked OK, a note of 74 characters (the longest piece a paste writes)
and a short one. A second
run opens him and goes to the notes (F11, Tab past the office form and the findings): each
notice reads whole on its row, with its OK mark beside it inside the grid's window.

Usage: notes_grid_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, leave_declaration, no_error_log,  # noqa: E402
                    scenario_main, start_declaration, walk)

CPF = "52998224725"
NOTICES = ("Existe multa de R$ 123.456,78 datado de 10/06/2024 com 03 meses de atraso",
           "Cliente pediu retorno sobre o recibo da declaracao anterior ate 15/04/2024")
SHORT = "Ligar para o contador"
OFFICE = "Tem procuração do e-CAC"
NOTES = "Notas Pessoais"


def row_with(screen, text):
    for line in screen.splitlines():
        if text in line:
            return line
    return None


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF)
    leave_declaration(tmux, status)
    append_rows(data, "IMP1124", [
        {"cpf": CPF, "coderr": 0, "pagina": 0, "notas": NOTICES[0], "impre": "X"},
        {"cpf": CPF, "coderr": 0, "pagina": 0, "notas": NOTICES[1]},
        {"cpf": CPF, "coderr": 0, "pagina": 0, "notas": SHORT}])
    status = start_declaration(tmux, data, CPF)
    walk(tmux, ("F11", OFFICE), ("Tab", "Avisos do programa"), ("Tab", NOTES))
    tmux.wait_for("kv", SHORT)
    screen = tmux.screen("kv")
    for notice, mark in zip(NOTICES, ("X", " ")):
        row = row_with(screen, notice)
        if row is None:
            raise Failure(f"the notice {notice!r} is not read whole on the grid:\n{screen}")
        # The OK column follows the notice on its row, inside the window's right edge.
        after = row[row.index(notice) + len(notice):].lstrip(" ")
        if not after.startswith("│") or after[1:].strip() != mark.strip():
            raise Failure(f"the OK column does not follow the notice on its row {row!r}:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", NOTES)
    leave_declaration(tmux, status)
    no_error_log(data)


def main():
    return scenario_main({"notes_grid": scenario}, "notes_grid", "notes grid")


if __name__ == "__main__":
    sys.exit(main())
