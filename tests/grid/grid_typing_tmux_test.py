#!/usr/bin/python3
"""End-to-end tests of typing across the grids as an office types, in tmux, each over a
fresh data folder; the rows are read back from the saved tables with dbfread, a reader
independent of our table engine. Every key typed lands where the user meant it, or is
refused at once and visibly; none is swallowed, cut or moved to another cell.

- income: on the company income grid (F1) a payer's row is typed part way, Down and Home
  put the cursor on the payer's name (the first column shown), where the next payer is
  typed; letters typed into an amount are refused on the status bar; one Enter passes
  each empty cell; a CNPJ typed into an amount cell is refused with a box, not cut.
- carne: on the carnê-leão page (F2) in mode 1 an amount typed on a month is refused on the
  status bar (its value comes from the rows behind it); Enter opens the payer grid on the
  payer's name, the amount typed on the payer goes into its months; in the "Leão Pago"
  window the name cell takes the name typed and the total its first digit.
- carne_f7: F7 on the month grid in mode 2 shows the summary page.
- debts: on the assets and debts page (F5) the assets typed stay in sight from their first
  row while the debts grid runs; Enter after the amount paid goes to the debt's code, the
  paid total (F) follows the amounts typed and the row deleted.
- payment: on the payments grid (Alt+F7) of a taxpayer without dependants the person
  number is passed over after the code, so the CNPJ typed next is the row's.

Usage: grid_typing_tmux_test.py <kv2024> <shipped tables folder>
[income|carne|carne_f7|debts|payment]. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure, cells, gone, keys, leave_saving, rows_of, walk  # noqa: E402
from kvtmux import pasted as typed  # noqa: E402
from kvtmux import wait_status_line as wait_status  # noqa: E402

ANA = "11144477735"
ONLY_NUMBERS = "Tecla recusada: este campo só aceita números"
TOO_LONG = "O valor digitado é maior que o campo e não foi aceito."


def income(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F1", "Fonte pagadora")
    cells(tmux, "ACME LTDA")
    cells(tmux, "1000", "100", "50")   # Rendimentos, Previdência, Imposto Fonte
    tmux.wait_for("kv", "50,00")
    # Down to the new row, Home to its first column shown: the payer's name.
    keys(tmux, "Down", "Home")
    cells(tmux, "OUTRA PAGADORA")
    tmux.wait_for("kv", "OUTRA PAGADORA")
    # Letters in the amount are refused at once, on the status bar.
    typed(tmux, "X")
    wait_status(tmux, ONLY_NUMBERS)
    keys(tmux, "Escape")
    # One Enter over each of two empty cells: the amount typed is the third column's.
    keys(tmux, "Enter", "Enter")
    cells(tmux, "70")
    # A CNPJ typed into an amount cell (13ro salário) is refused, not cut.
    cells(tmux, "11222333000181")
    tmux.wait_for("kv", TOO_LONG)
    keys(tmux, "Enter", "Escape")
    tmux.wait_gone("kv", TOO_LONG)
    saved = kvtmux.saved_rows(tmux, status, data, "Fonte pagadora", "IMP0224", ANA,
                              ("I1_2", "I1_4", "I1_6", "I1_5", "I1_7"))
    if saved != [("ACME LTDA", 1000, 100, 50, 0), ("OUTRA PAGADORA", 0, 0, 70, 0)]:
        raise Failure(f"the saved income rows are {saved}")


def carne(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F2", "Dep+Pre+Pen")
    keys(tmux, "Down", "Down")
    typed(tmux, "1500")   # March's income from individuals comes from the payers
    wait_status(tmux, "Tecla recusada: o valor vem dos lançamentos")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Nome da fonte pagadora")
    cells(tmux, "JOSE PAGADOR")
    typed(tmux, "800")    # the payer's amount: its months open with it
    tmux.wait_for("kv", "Valores Mensais")
    tmux.wait_for("kv", "800,00")
    walk(tmux, (("Enter", "Escape"), gone("Valores Mensais")),
         ("Escape", gone("Nome da fonte pagadora")), pause=0.3)
    # The carnê-leão paid: its window takes the name typed and the whole total.
    keys(tmux, "Right", "Right", "Right", "Right", "Enter")
    tmux.wait_for("kv", "Total Leao")
    cells(tmux, "DARF MARCO")
    typed(tmux, "350")
    tmux.wait_for("kv", "Valores Mensais")
    keys(tmux, "Enter", "Escape")
    tmux.wait_gone("kv", "Valores Mensais")
    tmux.wait_for("kv", "350,00")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "Total Leao")
    leave_saving(tmux, status, data)
    saved = sorted((r["I1_1"], r["I1_2"].strip(), r["I1_4"], r["I1_401"])
                   for r in rows_of(data, "IMP0224", ANA))
    if saved != [("F", "JOSE PAGADOR", 800, 800), ("I", "DARF MARCO", 350, 350)]:
        raise Failure(f"the saved carnê-leão rows are {saved}")


def carne_f7(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F2", "Dep+Pre+Pen")
    keys(tmux, "M-a")     # mode 2, with its explanation
    tmux.wait_for("kv", "SO OS TOTAIS")
    walk(tmux, ("Enter", "2)SÓ OS TOTAIS"), ("F7", "TOTAL DOS RENDIMENTOS"), pause=0.3)
    leave_saving(tmux, status, data)


def debts(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F5", "DECLARAÇÃO DE BENS")
    cells(tmux, "1")
    typed(tmux, "CASA")
    keys(tmux, "Enter", "Down", "C-Home")
    cells(tmux, "2", "CARRO")
    tmux.wait_for("kv", "CARRO")
    keys(tmux, "Tab")     # the debts; the assets stay shown from their first row
    tmux.wait_for("kv", "INS=Inclui DEL=Elimina")
    screen = tmux.screen("kv")
    if "CASA" not in screen or "CARRO" not in screen:
        raise Failure(f"the assets are not shown beside the debts:\n{screen}")
    cells(tmux, "1", "EMPRESTIMO BANCO")
    cells(tmux, "1000", "500", "600")   # 2022, 2023, paid in 2023
    tmux.wait_for("kv", "│F│        600,00│")
    cells(tmux, "11")   # the debt's code, next after the amount paid
    tmux.wait_for("kv", "Estabelecimento bancário comercial.")
    keys(tmux, "Enter")
    tmux.wait_gone("kv", "Estabelecimento bancário comercial.")
    cells(tmux, "2", "OUTRA DIVIDA")   # the row wraps after the code
    typed(tmux, "100")
    keys(tmux, "Enter", "Enter")
    cells(tmux, "300")
    tmux.wait_for("kv", "│F│        900,00│")
    walk(tmux, (("Up", "Delete"), "Confirma a Exclusão dessa linha?"),
         ("s", "│F│        300,00│"), pause=0.3)
    saved = kvtmux.saved_rows(tmux, status, data, "INS=Inclui DEL=Elimina", "IMP0524", ANA,
                              ("I8_2", "I8_3", "I8_7", "I8_5"))
    if saved != [("OUTRA DIVIDA", 100, 300, 0)]:
        raise Failure(f"the saved debts are {saved}")


def payment(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "M-F7", "RELAÇÃO DOS PAGAMENTOS")
    kvtmux.clinic_payment_coded(tmux)
    cells(tmux, "11222333000181")   # no dependants: the number is passed over
    tmux.wait_for("kv", "11.222.333/0001-81")
    saved = kvtmux.saved_rows(tmux, status, data, "RELAÇÃO DOS PAGAMENTOS", "IMP0624", ANA,
                              ("I6_1", "I6_3", "I6_6", "I6_2"))
    if saved != [("CLINICA", 10, 0, "11.222.333/0001-81")]:
        raise Failure(f"the saved payments are {saved}")


def main():
    return kvtmux.scenario_main({"income": income, "carne": carne, "carne_f7": carne_f7,
                                 "debts": debts, "payment": payment}, "income", "grid typing")


if __name__ == "__main__":
    sys.exit(main())
