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
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure  # noqa: E402

ANA = "11144477735"
SELECTION_KEYS = "F1=Nome F2=CPF F3=Stat"
ONLY_NUMBERS = "Tecla recusada: este campo só aceita números"
TOO_LONG = "O valor digitado é maior que o campo e não foi aceito."


def keys(tmux, *names):
    """Keys one after the other, each given the time to be taken."""
    for name in names:
        tmux.send("kv", name)
        time.sleep(0.3)


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)
    time.sleep(0.3)


def status_line(tmux):
    return tmux.screen("kv").splitlines()[-1]


def wait_status(tmux, text, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if text in status_line(tmux):
            return
        time.sleep(0.05)
    raise Failure(f"the status bar never said {text!r}:\n{tmux.screen('kv')}")


def rows_of(data, base, cpf):
    return [dict(r) for r in kvtmux.table_rows(data, base) if r["CPF"].strip() == cpf]


def leave_saving(tmux, status, data):
    keys(tmux, "M-t")
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.send("kv", "Escape")
    kvtmux.main_menu_shown(tmux, "kv")
    kvtmux.leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log:\n" + open(os.path.join(data, "error.log")).read())


def opened(tmux, data):
    status = tmux.start("kv", data)
    kvtmux.main_menu_shown(tmux, "kv", "00")
    kvtmux.open_declaration(tmux, ANA)
    return status


def income(tmux, data):
    status = opened(tmux, data)
    keys(tmux, "F1")
    tmux.wait_for("kv", "Fonte pagadora")
    typed(tmux, "ACME LTDA")
    keys(tmux, "Enter")
    for amount in ("1000", "100", "50"):   # Rendimentos, Previdência, Imposto Fonte
        typed(tmux, amount)
        keys(tmux, "Enter")
    tmux.wait_for("kv", "50,00")
    # Down to the new row, Home to its first column shown: the payer's name.
    keys(tmux, "Down", "Home")
    typed(tmux, "OUTRA PAGADORA")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "OUTRA PAGADORA")
    # Letters in the amount are refused at once, on the status bar.
    typed(tmux, "X")
    wait_status(tmux, ONLY_NUMBERS)
    keys(tmux, "Escape")
    # One Enter over each of two empty cells: the amount typed is the third column's.
    keys(tmux, "Enter", "Enter")
    typed(tmux, "70")
    keys(tmux, "Enter")
    # A CNPJ typed into an amount cell (13ro salário) is refused, not cut.
    typed(tmux, "11222333000181")
    keys(tmux, "Enter")
    tmux.wait_for("kv", TOO_LONG)
    keys(tmux, "Enter", "Escape")
    tmux.wait_gone("kv", TOO_LONG)
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "Fonte pagadora")
    leave_saving(tmux, status, data)
    saved = [(r["I1_2"].strip(), r["I1_4"], r["I1_6"], r["I1_5"], r["I1_7"])
             for r in rows_of(data, "IMP0224", ANA)]
    if saved != [("ACME LTDA", 1000, 100, 50, 0), ("OUTRA PAGADORA", 0, 0, 70, 0)]:
        raise Failure(f"the saved income rows are {saved}")


def carne(tmux, data):
    status = opened(tmux, data)
    keys(tmux, "F2")
    tmux.wait_for("kv", "Dep+Pre+Pen")
    keys(tmux, "Down", "Down")
    typed(tmux, "1500")   # March's income from individuals comes from the payers
    wait_status(tmux, "Tecla recusada: o valor vem dos lançamentos")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Nome da fonte pagadora")
    typed(tmux, "JOSE PAGADOR")
    keys(tmux, "Enter")
    typed(tmux, "800")    # the payer's amount: its months open with it
    tmux.wait_for("kv", "Valores Mensais")
    tmux.wait_for("kv", "800,00")
    keys(tmux, "Enter", "Escape")
    tmux.wait_gone("kv", "Valores Mensais")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "Nome da fonte pagadora")
    # The carnê-leão paid: its window takes the name typed and the whole total.
    keys(tmux, "Right", "Right", "Right", "Right", "Enter")
    tmux.wait_for("kv", "Total Leao")
    typed(tmux, "DARF MARCO")
    keys(tmux, "Enter")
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
    status = opened(tmux, data)
    keys(tmux, "F2")
    tmux.wait_for("kv", "Dep+Pre+Pen")
    keys(tmux, "M-a")     # mode 2, with its explanation
    tmux.wait_for("kv", "SO OS TOTAIS")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "2)SÓ OS TOTAIS")
    keys(tmux, "F7")
    tmux.wait_for("kv", "TOTAL DOS RENDIMENTOS")
    leave_saving(tmux, status, data)


def debts(tmux, data):
    status = opened(tmux, data)
    keys(tmux, "F5")
    tmux.wait_for("kv", "DECLARAÇÃO DE BENS")
    typed(tmux, "1")
    keys(tmux, "Enter")
    typed(tmux, "CASA")
    keys(tmux, "Enter", "Down", "C-Home")
    typed(tmux, "2")
    keys(tmux, "Enter")
    typed(tmux, "CARRO")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "CARRO")
    keys(tmux, "Tab")     # the debts; the assets stay shown from their first row
    tmux.wait_for("kv", "INS=Inclui DEL=Elimina")
    screen = tmux.screen("kv")
    if "CASA" not in screen or "CARRO" not in screen:
        raise Failure(f"the assets are not shown beside the debts:\n{screen}")
    typed(tmux, "1")
    keys(tmux, "Enter")
    typed(tmux, "EMPRESTIMO BANCO")
    keys(tmux, "Enter")
    for amount in ("1000", "500", "600"):   # 2022, 2023, paid in 2023
        typed(tmux, amount)
        keys(tmux, "Enter")
    tmux.wait_for("kv", "│F│        600,00│")
    typed(tmux, "11")     # the debt's code, next after the amount paid
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Estabelecimento bancário comercial.")
    keys(tmux, "Enter")
    tmux.wait_gone("kv", "Estabelecimento bancário comercial.")
    typed(tmux, "2")      # the row wraps after the code
    keys(tmux, "Enter")
    typed(tmux, "OUTRA DIVIDA")
    keys(tmux, "Enter")
    typed(tmux, "100")
    keys(tmux, "Enter", "Enter")
    typed(tmux, "300")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "│F│        900,00│")
    keys(tmux, "Up", "Delete")
    tmux.wait_for("kv", "Confirma a Exclusão dessa linha?")
    keys(tmux, "s")
    tmux.wait_for("kv", "│F│        300,00│")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "INS=Inclui DEL=Elimina")
    leave_saving(tmux, status, data)
    saved = [(r["I8_2"].strip(), r["I8_3"], r["I8_7"], r["I8_5"])
             for r in rows_of(data, "IMP0524", ANA)]
    if saved != [("OUTRA DIVIDA", 100, 300, 0)]:
        raise Failure(f"the saved debts are {saved}")


def payment(tmux, data):
    status = opened(tmux, data)
    keys(tmux, "M-F7")
    tmux.wait_for("kv", "RELAÇÃO DOS PAGAMENTOS")
    typed(tmux, "CLINICA")
    keys(tmux, "Enter")
    typed(tmux, "10")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Médicos no Brasil.")
    keys(tmux, "Enter")
    tmux.wait_gone("kv", "Médicos no Brasil.")
    typed(tmux, "11222333000181")   # no dependants: the number is passed over
    keys(tmux, "Enter")
    tmux.wait_for("kv", "11.222.333/0001-81")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "RELAÇÃO DOS PAGAMENTOS")
    leave_saving(tmux, status, data)
    saved = [(r["I6_1"].strip(), r["I6_3"], r["I6_6"], r["I6_2"].strip())
             for r in rows_of(data, "IMP0624", ANA)]
    if saved != [("CLINICA", 10, 0, "11.222.333/0001-81")]:
        raise Failure(f"the saved payments are {saved}")


def main():
    return kvtmux.scenario_main({"income": income, "carne": carne, "carne_f7": carne_f7,
                                 "debts": debts, "payment": payment}, "income", "grid typing")


if __name__ == "__main__":
    sys.exit(main())
