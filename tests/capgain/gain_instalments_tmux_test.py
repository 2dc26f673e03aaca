#!/usr/bin/python3
"""gain_instalments_tmux_test.py: a car sold in instalments, its first receipt typed in tmux.

The holder's movable assets in Brazil: a car bought for 30.000,00 and sold on 05/05/2023
for 50.000,00 (a gain of 20.000,00, 40 % of the sale, taxed at 15 %: 3.000,00), typed in the
form's order and sold in instalments. Confirmed, the instalment grid opens with the month
of every row ("01-Janeiro" to "12-Dezembro") and "<- Totais ->", and with no receipt in
any month: the sale month is not pre-filled with the whole sale. A receipt of 10.000,00 on
10 May opens the window of its tax paid, whose hint is the month's own tax (600,00), not
the whole gain's; the month then shows its taxable 4.000,00 and its tax. Back on the page
the gain's table row read with dbfread holds May's receipt alone.

Usage: gain_instalments_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without
tmux.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "common"))
sys.path.insert(0, here)
from kvtmux import (Failure, leave_declaration, no_error_log, scenario_main,  # noqa: E402
                    start_declaration, table_rows)
from gain_form_tmux_test import CPF, FORM, LIST_TOTAL, TODAY, open_movables  # noqa: E402

MONTHS = ["01-Janeiro", "02-Fevereiro", "03-Março", "04-Abril", "05-Maio", "06-Junho",
          "07-Julho", "08-Agosto", "09-Setembro", "10-Outubro", "11-Novembro", "12-Dezembro",
          "<- Totais ->"]
RECEIVED = "Val. Recebido"


def month_line(screen, label):
    return next((l for l in screen.splitlines() if label in l), "")


def type_gain(tmux):
    tmux.send("kv", "IC")
    tmux.wait_for("kv", FORM)
    tmux.type("kv", "N")                   # small value
    tmux.type("kv", "0")                   # no asset item
    tmux.wait_for("kv", "Digitando 0")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Digitando 0")
    for text, shown in [("", None), ("N", None), ("11144477735", "111.444.777-35"),
                        ("FULANO DE TAL", None), ("AUTOMOVEL SEDAN", None),
                        ("01022020", None), ("05052023", None), ("50000", "50.000,00"),
                        ("", None), ("30000", "20.000,00"), ("N", None)]:
        tmux.type("kv", text)
        if shown:
            tmux.wait_for("kv", shown)
    tmux.type("kv", "S")                   # in instalments: the input ends, confirmed
    tmux.wait_for("kv", RECEIVED)


def receipts(tmux):
    tmux.wait_for("kv", RECEIVED)
    screen = tmux.screen("kv")
    missing = [m for m in MONTHS if m not in screen]
    if missing:
        raise Failure(f"the instalment grid lacks the months {missing}:\n{screen}")
    may = month_line(screen, "05-Maio")
    if "50.000,00" in may or "3.000,00" in may:
        raise Failure(f"the sale month starts with the whole sale in it:\n{screen}")
    # May: the day, then the amount received; the window asks the tax paid.
    tmux.send("kv", "Down", "Down", "Down", "Down")
    tmux.type("kv", "10")
    tmux.wait_for("kv", "│05-Maio     │10 │")
    tmux.send("kv", "Right")
    tmux.type("kv", "10000")
    tmux.wait_for("kv", "IR pago")
    tmux.send("kv", "Enter")               # no tax paid: the hint of the month's tax
    hint = tmux.wait_for("kv", "O Imposto devido nesse mês é R$")
    line = month_line(tmux.screen("kv"), hint)
    if "R$ 600,00" not in line:
        raise Failure(f"the tax-paid hint is not the month's tax: {line!r}")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", hint)
    tmux.wait_for("kv", "│      4.000,00│        600,00│05-Maio     │10 │     10.000,00│")
    tmux.send("kv", "Escape")              # the grid closes; the form shows again
    tmux.wait_gone("kv", RECEIVED)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", FORM)
    tmux.wait_for("kv", LIST_TOTAL)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", LIST_TOTAL)


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF, settings=[TODAY])
    open_movables(tmux)
    type_gain(tmux)
    receipts(tmux)
    leave_declaration(tmux, status)

    gains = [r for r in table_rows(data, "IMP0724") if r["TIPO_BEM"] == 2]
    if len(gains) != 1:
        raise Failure(f"the gain table holds {len(gains)} movable gains, not 1")
    g = gains[0]
    received = {m: g[f"REC_MES{m:02d}"] for m in range(1, 13) if g[f"REC_MES{m:02d}"]}
    if g["VEN_PRAZO"] != "S" or received != {5: 10000} or g["VAL_TRI05"] != 4000 or \
            g["IMP_DEV05"] != 600 or g["DIA_REC05"] != 10:
        raise Failure(f"the stored instalments differ: {received}, {g['VAL_TRI05']}, "
                      f"{g['IMP_DEV05']}, {g['DIA_REC05']}")
    no_error_log(data)


def main():
    return scenario_main({"instalments": scenario}, "instalments", "capital-gain instalments")


if __name__ == "__main__":
    sys.exit(main())
