#!/usr/bin/python3
"""painting_tmux_test.py: the figures painted on the declaration pages stay in their cells.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A first run
creates the taxpayer and leaves saving; python3-dbf, a writer independent of ours, appends
company-income rows of the holder and of a dependant with tax and social security withheld.
A second run opens the taxpayer and:
  - on page 1 (F1) the tax cells of the totals panel show the amounts between the panel's
    borders ("│Rec. Fonte│  29.876,54│   5.500,00│");
  - on the balance page (F7, Tab) the ratio reads in Brazilian notation; other usual
    expenses of 1,000,000.00 typed there turn it into a deficit whose ratio is shown whole:
    receipts 247,000.00 (the company income), uses 29,876.54 + 5,500.00 of tax, the
    simplified discount at its cap 16,754.34 and the 1,000,000.00: a balance of
    -805,130.88, -325.96 % of the receipts.

Usage: painting_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, pressed, append_rows, expect, leave_declaration, scenario_main,  # noqa: E402
                    start_declaration, walk)

CPF = "52998224725"
DEPENDANT_CPF = "11144477735"
INCOME_ROWS = (
    {"i1_1": "J", "i1_2": "EMPRESA ALFA LTDA", "i1_3": "11.222.333/0001-81", "i1_4": 185000.00,
     "i1_5": 29876.54, "i1_6": 9876.50, "i1_11": "S"},
    {"i1_1": "D", "i1_2": "EMPRESA BETA LTDA", "i1_3": "45.997.418/0001-53", "i1_4": 62000.00,
     "i1_5": 5500.00, "i1_6": 3520.50, "i1_11": "N", "i1_8": DEPENDANT_CPF},
)


def income_totals(tmux):
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "EMPRESA ALFA LTDA")
    expect(tmux, "│P. Jurídica│  185.000,00   │   62.000,00  │Rec. Fonte│  29.876,54│   5.500,00│",
           "│13 Salário │               │              │Prev./INSS│   9.876,50│   3.520,50│")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "EMPRESA ALFA LTDA")


def balance(tmux):
    walk(tmux, ("F7", "Declaração Simplificada"), ("Tab", "R E C E I T A S"))
    # 247,000.00 - 52,130.88 = 194,869.12 left: 78.89 % of the receipts.
    tmux.wait_for("kv", "      Saldo de  78,89 %│     194.869,12│")
    for _ in range(10):               # down to the other usual expenses
        if "Informe valor de gastos usuais" in tmux.screen("kv"):
            break
        pressed(tmux, "Down")
    tmux.wait_for("kv", "Informe valor de gastos usuais")
    tmux.type("kv", "1000000")
    tmux.wait_for("kv", "   Déficit de -325,96 %│    -805.130,88│")
    expect(tmux, "│Total das DESPESAS.....│   1.052.130,88│")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "R E C E I T A S")


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF)
    leave_declaration(tmux, status)
    append_rows(data, "IMP0224", [dict(row, cpf=CPF) for row in INCOME_ROWS])
    status = start_declaration(tmux, data, CPF)
    income_totals(tmux)
    balance(tmux)
    leave_declaration(tmux, status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def main():
    return scenario_main({"painting": scenario}, "painting", "painting")


if __name__ == "__main__":
    sys.exit(main())
