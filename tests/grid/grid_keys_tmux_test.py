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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure, cells, keys, leave_saving, rows_of, walk  # noqa: E402
from kvtmux import pasted as typed  # noqa: E402

ANA = "11144477735"


def empty_grid(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F1", "Fonte pagadora")
    # The grid's keys on the status bar (its last row).
    status_line = tmux.screen("kv").splitlines()[-1]
    if not status_line.startswith("Alt F1=Tela Aux."):
        raise Failure(f"the status bar shows {status_line!r} on the income grid")
    keys(tmux, "Up")
    cells(tmux, "EMPRESA VAZIA")
    tmux.wait_for("kv", "EMPRESA VAZIA")
    payers = kvtmux.saved_rows(tmux, status, data, "Fonte pagadora", "IMP0224", ANA, ("I1_2",))
    if payers != [("EMPRESA VAZIA",)]:
        raise Failure(f"the saved income rows are {payers}")


def payment_person(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F4", "RELAÇÃO DOS DEPENDENTES")
    cells(tmux, "ANA FILHA", "21")
    tmux.wait_for("kv", "Filho(a) ou enteado(a)")
    walk(tmux, (("Enter", "Tab"), "RELAÇÃO DOS ALIMENTANDOS"), ("Tab", "RELAÇÃO DOS PAGAMENTOS"),
         pause=0.3)
    kvtmux.clinic_payment_coded(tmux)
    typed(tmux, "1")                  # the person number, typed at once
    tmux.wait_for("kv", "1 - ANA FILHA")  # the list of people beside the input
    keys(tmux, "Enter")               # the number; the list goes with the input
    tmux.wait_gone("kv", "1 - ANA FILHA")
    keys(tmux, "Enter", "Escape")     # Enter passes the empty CPF; Esc leaves the grid
    tmux.wait_gone("kv", "RELAÇÃO DOS PAGAMENTOS")
    leave_saving(tmux, status, data)
    payments = [(r["I6_1"].strip(), r["I6_3"], r["I6_6"]) for r in rows_of(data, "IMP0624", ANA)]
    if payments != [("CLINICA", 10, 1)]:
        raise Failure(f"the saved payments are {payments}")


def carne_keys(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F2", "Dep+Pre+Pen")
    keys(tmux, "M-n")
    tmux.wait_for("kv", "INFORMADO COMO PAGO", "VALOR INFORMADO COMO PAGO")
    header = [line for line in tmux.screen("kv").splitlines() if "Pes.Física" in line]
    if not header or "Dep+Pre+Pen" not in header[0] or "L. Devido" in header[0]:
        raise Failure(f"the header row under the notice reads {header}")
    # The grid's column is under the notice: the wait is for the notice's going.
    walk(tmux, ("Enter", "LEAO PAGO *"))
    leave_saving(tmux, status, data)  # saves and leaves from the month grid


def main():
    if len(sys.argv) == 3:
        sys.argv.append("empty")
    return kvtmux.run_scenario({"empty": empty_grid, "payment": payment_person,
                                "carne": carne_keys}, "grid keys")


if __name__ == "__main__":
    sys.exit(main())
