#!/usr/bin/python3
"""End-to-end tests of the keys a user presses in the grids, in tmux, each over a fresh
data folder; the rows are read back from the saved tables with dbfread, a reader
independent of our table engine.

- empty: the company income grid (F1) of a new taxpayer is empty; Up there must not stop
  the grid: the payer typed next becomes its first row and is saved. The grid's help line
  stands on the status bar while it runs.
- payment: on the payments list (F4, Tab, Tab) a digit typed on the person number of a
  payment, right after the code's description box, opens its input with the list of
  people beside it, and is the number kept: 1, the dependant typed before.
- carne: in the carnê-leão month grid (F2) Alt+N switches paid and due without writing
  over the grid's header row, and Alt+T leaves the declaration from the grid.

Usage: grid_keys_tmux_test.py <kv2024> <shipped tables folder> [empty|payment|carne].
Exit 77 (skip) without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure  # noqa: E402

ANA = "11144477735"
SELECTION_KEYS = "F1=Nome F2=CPF F3=Stat"


def keys(tmux, *names):
    """Keys one after the other, each given the time to be taken."""
    for name in names:
        tmux.send("kv", name)
        time.sleep(0.3)


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)
    time.sleep(0.3)


def rows_of(data, base, cpf):
    return [dict(r) for r in kvtmux.table_rows(data, base) if r["CPF"].strip() == cpf]


def no_error_log(data):
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log:\n" + open(os.path.join(data, "error.log")).read())


def leave_saving(tmux, status):
    """Alt+T saves and leaves the declaration; the program ends from the main menu."""
    keys(tmux, "M-t")
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.send("kv", "Escape")
    kvtmux.main_menu_shown(tmux, "kv")
    kvtmux.leave(tmux, "kv", status)


def empty_grid(tmux, data):
    status = tmux.start("kv", data)
    kvtmux.main_menu_shown(tmux, "kv", "00")
    kvtmux.open_declaration(tmux, ANA)
    keys(tmux, "F1")
    tmux.wait_for("kv", "Fonte pagadora")
    # The grid's keys on the status bar (its last row).
    status_line = tmux.screen("kv").splitlines()[-1]
    if not status_line.startswith("Alt F1=Tela Aux."):
        raise Failure(f"the status bar shows {status_line!r} on the income grid")
    keys(tmux, "Up")
    typed(tmux, "EMPRESA VAZIA")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "EMPRESA VAZIA")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "Fonte pagadora")
    leave_saving(tmux, status)
    payers = [r["I1_2"].strip() for r in rows_of(data, "IMP0224", ANA)]
    if payers != ["EMPRESA VAZIA"]:
        raise Failure(f"the saved income rows are {payers}")
    no_error_log(data)


def payment_person(tmux, data):
    status = tmux.start("kv", data)
    kvtmux.main_menu_shown(tmux, "kv", "00")
    kvtmux.open_declaration(tmux, ANA)
    keys(tmux, "F4")
    tmux.wait_for("kv", "RELAÇÃO DOS DEPENDENTES")
    typed(tmux, "ANA FILHA")
    keys(tmux, "Enter")
    typed(tmux, "21")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Filho(a) ou enteado(a)")
    keys(tmux, "Enter", "Tab")
    tmux.wait_for("kv", "RELAÇÃO DOS ALIMENTANDOS")
    keys(tmux, "Tab")
    tmux.wait_for("kv", "RELAÇÃO DOS PAGAMENTOS")
    typed(tmux, "CLINICA")
    keys(tmux, "Enter")
    typed(tmux, "10")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Médicos no Brasil.")
    keys(tmux, "Enter")               # the code's description box
    tmux.wait_gone("kv", "Médicos no Brasil.")
    typed(tmux, "1")                  # the person number, typed at once
    tmux.wait_for("kv", "1 - ANA FILHA")  # the list of people beside the input
    keys(tmux, "Enter")               # the number; the list goes with the input
    tmux.wait_gone("kv", "1 - ANA FILHA")
    keys(tmux, "Enter", "Escape")     # Enter passes the empty CPF; Esc leaves the grid
    tmux.wait_gone("kv", "RELAÇÃO DOS PAGAMENTOS")
    leave_saving(tmux, status)
    payments = [(r["I6_1"].strip(), r["I6_3"], r["I6_6"]) for r in rows_of(data, "IMP0624", ANA)]
    if payments != [("CLINICA", 10, 1)]:
        raise Failure(f"the saved payments are {payments}")
    no_error_log(data)


def carne_keys(tmux, data):
    status = tmux.start("kv", data)
    kvtmux.main_menu_shown(tmux, "kv", "00")
    kvtmux.open_declaration(tmux, ANA)
    keys(tmux, "F2")
    tmux.wait_for("kv", "Dep+Pre+Pen")
    keys(tmux, "M-n")
    tmux.wait_for("kv", "INFORMADO COMO PAGO", "VALOR INFORMADO COMO PAGO")
    header = [line for line in tmux.screen("kv").splitlines() if "Pes.Física" in line]
    if not header or "Dep+Pre+Pen" not in header[0] or "L. Devido" in header[0]:
        raise Failure(f"the header row under the notice reads {header}")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "LEAO PAGO *")
    keys(tmux, "M-t")                 # saves and leaves from the month grid
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.send("kv", "Escape")
    kvtmux.main_menu_shown(tmux, "kv")
    kvtmux.leave(tmux, "kv", status)
    no_error_log(data)


def main():
    if len(sys.argv) == 3:
        sys.argv.append("empty")
    return kvtmux.run_scenario({"empty": empty_grid, "payment": payment_person,
                                "carne": carne_keys}, "grid keys")


if __name__ == "__main__":
    sys.exit(main())
