#!/usr/bin/python3
"""carne_leao_count_tmux_test.py: what the carnê-leão counts, and the months it taxes.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder, on 15/03/2024
(KV_TEST_TODAY), after the 1 February of the exercise from which the tax paid is the only
count of the carnê-leão.

Scenario "paid": a new self-employed taxpayer types the totals mode on F2: 4.000,00 of
income a month and the tax paid of every month but March. The grid marks the paid column
from the start, Alt+N only says the paid value is always the one counted, and F7 counts
the tax paid (1.994,81, not the 2.258,68 due) and refunds 617,19 (not 881,06). Reopened,
the grid still marks the paid column.

Scenario "due": the carnê-leão row of a taxpayer is written by another program (python3-
dbf) with a due column that says 1,00 in May and a total of 7,20. Opened, F2 shows May's
tax due on its 5.000,00 (354,47) and the year's total of it, under the unstarred header of
the due column.

Scenario "final_estate": a final estate declaration written by another program, with the
deed dated and three quotas asked, and tax to pay: opening it tells that a final
declaration pays in one quota, and F7 shows one quota.

Usage: carne_leao_count_tmux_test.py <kv2024> <shipped tables folder> [scenario]. Exit 77
(skip) without tmux.
"""
import datetime
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, expect, leave_declaration, scenario_main,  # noqa: E402
                    start_declaration, started)

CPF = "52998224725"
OTHER = "11144477735"
ESTATE = "39053344705"
TODAY = "KV_TEST_TODAY=15/03/2024"
# The tax due on 4.000,00 a month: the first table to April, the simplified monthly
# discount from May.
PAID = ["263,87", "263,87", None, "263,87"] + ["150,40"] * 8


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)


def keys(tmux, *names):
    for name in names:
        tmux.send("kv", name)
        time.sleep(0.15)


def debug(tmux, label):
    if os.environ.get("KV_SHOW"):
        print(f"---- {label}\n{tmux.screen('kv')}")


def summary_line(tmux, number):
    for line in tmux.screen("kv").splitlines():
        if f"│{number}│" in line:
            return line
    raise Failure(f"the summary has no line {number}:\n{tmux.screen('kv')}")


def to_summary(tmux):
    keys(tmux, "F7")
    if tmux.wait_for("kv", "Tipo O", "P.Física/Exterior do Titular") == "Tipo O":
        keys(tmux, "F7")          # the totals mode asks the kind of the income first
    tmux.wait_for("kv", "P.Física/Exterior do Titular")
    debug(tmux, "summary")


def paid(tmux, data):
    status = start_declaration(tmux, data, CPF, env=(TODAY,))
    keys(tmux, "F2")
    tmux.wait_for("kv", "Pes.F")
    # A new declaration counts the tax paid, and its grid says so from the start.
    expect(tmux, "LEAO PAGO *")
    keys(tmux, "M-a")
    tmux.wait_for("kv", "2)SO OS TOTAIS")
    keys(tmux, "Enter")
    for _ in range(12):
        typed(tmux, "4000")
        keys(tmux, "Enter", "Down")
    tmux.wait_for("kv", "48.000,00")
    keys(tmux, *(["Up"] * 12), "Right", "Right", "Right", "Right")
    for amount in PAID:
        if amount:
            typed(tmux, amount)
            keys(tmux, "Enter")
        keys(tmux, "Down")
    tmux.wait_for("kv", "1.994,81")
    debug(tmux, "months typed")
    keys(tmux, "M-n")
    tmux.wait_for("kv", "O Valor do imposto será sempre INFORMADO COMO PAGO")
    keys(tmux, "Enter")
    tmux.wait_gone("kv", "O Valor do imposto será sempre INFORMADO COMO PAGO")
    expect(tmux, "LEAO PAGO *")
    if "L. DEVIDO *" in tmux.screen("kv"):
        raise Failure(f"the grid marks the due column:\n{tmux.screen('kv')}")
    to_summary(tmux)
    line = summary_line(tmux, "15")
    if "1.994,81" not in line:
        raise Failure(f"line 15 does not count the tax paid (1.994,81): {line!r}")
    line = summary_line(tmux, "23")
    if "617,19" not in line:
        raise Failure(f"line 23 does not refund 617,19: {line!r}")
    leave_declaration(tmux, status)

    status = start_declaration(tmux, data, CPF, env=(TODAY,))
    keys(tmux, "F2")
    tmux.wait_for("kv", "Pes.F")
    debug(tmux, "reopened")
    expect(tmux, "LEAO PAGO *", "1.994,81")
    if "L. DEVIDO *" in tmux.screen("kv"):
        raise Failure(f"the reopened grid marks the due column:\n{tmux.screen('kv')}")
    leave_declaration(tmux, status)


def create_and_leave(tmux, data):
    """A first run that creates a taxpayer, and with him the folder's tables."""
    status = start_declaration(tmux, data, CPF, env=(TODAY,))
    leave_declaration(tmux, status)


def due(tmux, data):
    create_and_leave(tmux, data)
    append_rows(data, "IMP0924", [{"cpf": OTHER, "nomecontr": "BRUNO BARROS", "estatus": 2}])
    append_rows(data, "IMP1224", [{"cpf": OTHER, "cpfdepen": "", "i2_105": 5000.0,
                                   "i2_605": 1.0, "i2_613": 7.2}])
    status = start_declaration(tmux, data, OTHER, env=(TODAY,))
    keys(tmux, "F2")
    tmux.wait_for("kv", "Pes.F")
    expect(tmux, "5.000,00")
    # The due column, to the right of the paid one.
    keys(tmux, "Right", "Right", "Right", "Right", "Right")
    tmux.wait_for("kv", "L. devido")
    debug(tmux, "page 2")
    screen = tmux.screen("kv")
    may = [line for line in screen.splitlines() if "│Maio" in line]
    totals = [line for line in screen.splitlines() if "│Totais" in line]
    if not may or "354,47" not in may[0]:
        raise Failure(f"May does not show its tax due of 354,47:\n{screen}")
    if not totals or "354,47" not in totals[0] or "7,20" in totals[0]:
        raise Failure(f"the year's total is not May's tax due:\n{screen}")
    leave_declaration(tmux, status)


def final_estate(tmux, data):
    create_and_leave(tmux, data)
    deed = datetime.date(2023, 8, 10)
    append_rows(data, "IMP0924", [{"cpf": ESTATE, "nomecontr": "ESPOLIO DE JOAO", "estatus": 2,
                                   "usapadrao": "N"}])
    append_rows(data, "IMP0124", [{"cpf": ESTATE, "decfinal": "S", "decjudi": "N",
                                   "datalavra": deed, "dataparti": deed, "qtd_quota": 3}])
    append_rows(data, "IMP0224", [{"cpf": ESTATE, "i1_1": "J", "i1_11": "S",
                                   "i1_2": "EMPRESA LTDA", "i1_3": "11.222.333/0001-81",
                                   "i1_4": 120000.0, "i1_5": 1000.0}])
    status = started(tmux, data, env=(TODAY,))
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    typed(tmux, ESTATE)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "ATENÇÃO! Não é permitido o")
    expect(tmux, "parcelamento em declaração final")
    debug(tmux, "told")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    keys(tmux, "F7")
    tmux.wait_for("kv", "Quotas  de")
    debug(tmux, "summary")
    if not re.search(r"Em\s+1\s+Quotas", summary_line(tmux, "37")):
        raise Failure(f"the summary does not show one quota:\n{tmux.screen('kv')}")
    leave_declaration(tmux, status)


def main():
    def every(tmux, data):
        for scenario in (paid, due, final_estate):
            scenario(tmux, data)
    return scenario_main({"paid": paid, "due": due, "final_estate": final_estate, "all": every},
                         "all", "carnê-leão count")


if __name__ == "__main__":
    sys.exit(main())
