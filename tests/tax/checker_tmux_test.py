#!/usr/bin/python3
"""checker_tmux_test.py: the consistency check of a declaration and its pending items, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. The taxpayer has
one dependant whose name is missing (the row is written by python3-dbf between a first run
that creates him and the run that goes on). The pending-items page (F11) checks the
declaration on entry and lists "Dependente sem nome"; Ctrl+Enter on that finding lands on
the name column of the dependant's row, where the name is typed; entering the page again
checks again and the finding is gone while the others stay. Leaving saves the findings of
the last check, which dbfread reads back with the dependant's name. The scenario "menu"
checks the saved taxpayer from the main menu: his findings are listed in a dialog with the
counts by severity under it, and the folder's findings table keeps one set of them.

Usage: checker_tmux_test.py <kv2024> <shipped tables folder> [mend|menu]. Exit 77 (skip) without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import Failure, back_to_menu, scenario_main, started, table_rows  # noqa: E402
from tax_tmux_test import leave_declaration, taxpayer_with_rows  # noqa: E402

DEPENDANT = ("IMP0324", [{"codidepen": 21, "nomedepen": "", "cpfdepen": "11144477735",
                          "morajunt": "S"}])
NAME = "JOANA SILVA"
FINDING = "Dependente sem nome"
STAYS = "Dependente sem data de nascimento"
FINDINGS_TITLE = "Avisos do programa"
DEPENDANTS = "RELAÇÃO DOS DEPENDENTES"


def findings_shown(tmux):
    """The lines of the findings grid under the office form, blank ones left out."""
    lines = tmux.screen("kv").splitlines()
    at = next(i for i, line in enumerate(lines) if FINDINGS_TITLE in line)
    shown = []
    for line in lines[at + 2:]:
        if "│" not in line:
            break
        text = line.split("│")[1].strip()
        if text:
            shown.append(text)
    return shown


def pending_page(tmux):
    tmux.send("kv", "F11")
    tmux.wait_for("kv", "Estatus:")
    tmux.wait_for("kv", STAYS)
    return findings_shown(tmux)


def mend_a_dependant(tmux, data):
    status = taxpayer_with_rows(tmux, data, [DEPENDANT])
    shown = pending_page(tmux)
    if FINDING not in shown:
        raise Failure(f"the pending items do not list {FINDING!r}:\n{tmux.screen('kv')}")
    # Tab goes from the form to the findings, on their first row.
    tmux.send("kv", "Tab", *["Down"] * shown.index(FINDING), "C-j")
    tmux.wait_for("kv", DEPENDANTS)
    tmux.type("kv", NAME)
    # The finding pointed at the name of the first row: that is where the name went.
    tmux.wait_for("kv", "│ 1│" + NAME)
    shown = pending_page(tmux)
    if FINDING in shown:
        raise Failure(f"the mended finding is still listed:\n{tmux.screen('kv')}")
    leave_declaration(tmux, status)
    stored = [r["OBSERV"].strip() for r in table_rows(data, "IMP1124") if r["CODERR"]]
    if FINDING in stored or STAYS not in stored:
        raise Failure(f"the saved findings are not those of the last check: {stored}")
    if len(stored) != len(set(stored)):
        raise Failure(f"the saved findings repeat: {stored}")
    names = [r["NOMEDEPEN"].strip() for r in table_rows(data, "IMP0324")]
    if names != [NAME]:
        raise Failure(f"the dependant's name was not saved: {names}")


def from_the_menu(tmux, data):
    """The main menu's check of a saved taxpayer lists his findings in a dialog, with the
    counts under it, and keeps them in the folder's findings table."""
    status = taxpayer_with_rows(tmux, data, [DEPENDANT])
    leave_declaration(tmux, status)
    status = started(tmux, data)
    time.sleep(1)  # the main screen empties the keyboard once it is drawn
    tmux.send("kv", "M-F10", "Down", "Down", "Enter")
    tmux.wait_for("kv", "C P F")
    tmux.wait_for("kv", "529.982.247-25")  # the last taxpayer is offered
    time.sleep(1)  # the selection empties the keyboard before it reads the CPF
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Pendências do CPf 529.982.247-25")
    tmux.wait_for("kv", FINDING)
    counts = tmux.wait_for("kv", "Conferido.  Resultado")
    line = next(l for l in tmux.screen("kv").splitlines() if counts in l)
    if "Erro   4" not in line or "Atenção   2" not in line:
        raise Failure(f"the counts are not those of the findings: {line!r}")
    stored = [r["OBSERV"].strip() for r in table_rows(data, "IMP1124") if r["CODERR"]]
    if FINDING not in stored or len(stored) != len(set(stored)):
        raise Failure(f"the folder does not keep one set of the findings: {stored}")
    back_to_menu(tmux, "Escape", "Pendências do CPf")


BENEFICIARY = ("IMP0324", [{"codidepen": 99, "nomedepen": "MARIA ALIMENTANDA",
                            "cpfdepen": "11144477735", "tit_depe": "T"}])
LONG_FINDING = ("Falta preencher ou conferir informacoes do processo do alimentando - de",
                "ENTER no nome")


def whole_finding(tmux, data):
    """A finding longer than a line of the list goes on on the line under it: none is cut."""
    status = taxpayer_with_rows(tmux, data, [BENEFICIARY])
    tmux.send("kv", "F11")
    tmux.wait_for("kv", "Estatus:")
    tmux.wait_for("kv", LONG_FINDING[0])
    shown = findings_shown(tmux)
    at = shown.index(LONG_FINDING[0]) if LONG_FINDING[0] in shown else -1
    if at < 0 or at + 1 >= len(shown) or shown[at + 1] != LONG_FINDING[1]:
        raise Failure(f"the finding does not go on on the next line:\n{tmux.screen('kv')}")
    leave_declaration(tmux, status)
    stored = [r["OBSERV"].rstrip() for r in table_rows(data, "IMP1124") if r["CODERR"] == 83]
    if [line.strip() for line in stored][-2:] != list(LONG_FINDING):
        raise Failure(f"the saved finding is not whole: {stored}")


def main():
    return scenario_main({"mend": mend_a_dependant, "menu": from_the_menu,
                          "whole": whole_finding}, "mend", "checker")


if __name__ == "__main__":
    sys.exit(main())
