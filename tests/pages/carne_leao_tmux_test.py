#!/usr/bin/python3
"""carne_leao_tmux_test.py: the income from individuals of page 2 reaches the declaration.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. In the default
fill mode (one row per payer) a payer's January amount, typed in the payer window behind
the month grid, must show on line 03 of the summary and in the holder's carnê-leão row;
in the totals mode a month typed in the grid must be kept in that row when the page is
left. The rows are read back with dbfread, a reader independent of ours.

Usage: carne_leao_tmux_test.py <kv2024> <shipped tables folder> [scenario]. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, leave_declaration, scenario_main, start_declaration,  # noqa: E402
                    table_rows)

CPF = "52998224725"
SECOND_CPF = "11144477735"
PAYER = "JOSE PAGADOR"


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)


def keys(tmux, *names):
    for name in names:
        tmux.send("kv", name)
        time.sleep(0.3)


def debug(tmux, label):
    if os.environ.get("KV_SHOW"):
        print(f"---- {label}\n{tmux.screen('kv')}")


def summary_line_03(tmux):
    keys(tmux, "F7")
    if tmux.wait_for("kv", "Tipo O", "P.Física/Exterior do Titular") == "Tipo O":
        keys(tmux, "F7")          # the totals mode asks the kind of the income first
    tmux.wait_for("kv", "P.Física/Exterior do Titular")
    debug(tmux, "summary")
    for line in tmux.screen("kv").splitlines():
        if "│03│" in line:
            return line
    raise Failure("the summary has no line 03")


def holder_months(data, cpf, base="IMP1224"):
    """The holder's carnê-leão row of table `base`: the year table, or the working copy
    (TMP_1200) while the declaration is open."""
    rows = [r for r in table_rows(data, base)
            if r["CPF"].strip() == cpf and not (r.get("CPFDEPEN") or "").strip()]
    if len(rows) != 1:
        raise Failure(f"the holder has {len(rows)} carnê-leão rows: {rows}")
    return rows[0]


def payer_row(tmux, data):
    status = start_declaration(tmux, data, CPF)
    keys(tmux, "F2")
    tmux.wait_for("kv", "Pes.F")
    debug(tmux, "page 2")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Nome da fonte pagadora")
    keys(tmux, "Left")
    typed(tmux, PAYER)
    keys(tmux, "Enter", "Enter")
    tmux.wait_for("kv", "Janeiro")
    debug(tmux, "months")
    typed(tmux, "1000")
    keys(tmux, "Enter")
    debug(tmux, "january typed")
    keys(tmux, "Escape")
    debug(tmux, "months left")
    keys(tmux, "Escape")
    debug(tmux, "payers left")
    tmux.wait_for("kv", "1.000,00")
    line = summary_line_03(tmux)
    if "1.000,00" not in line:
        raise Failure(f"the summary's line 03 lacks the payer's 1.000,00: {line!r}")
    leave_declaration(tmux, status)
    january = holder_months(data, CPF)["I2_101"]
    if january != 1000:
        raise Failure(f"the holder's January income from individuals is {january!r}")


def typed_month(tmux, data):
    status = start_declaration(tmux, data, SECOND_CPF)
    keys(tmux, "F2")
    tmux.wait_for("kv", "Pes.F")
    keys(tmux, "M-a")             # the totals mode, with its explanation
    tmux.wait_for("kv", "2)SO OS TOTAIS")
    debug(tmux, "mode 2")
    keys(tmux, "Enter")
    debug(tmux, "mode 2 told")
    typed(tmux, "2500")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "2.500,00")
    debug(tmux, "month typed")
    # Kept at once, while the page is still open: a program that dies now loses nothing.
    kept = holder_months(data, SECOND_CPF, "TMP_1200")["I2_101"]
    if kept != 2500:
        raise Failure(f"the typed month is not in the working copy's row: I2_101 {kept!r}")
    line = summary_line_03(tmux)
    if "2.500,00" not in line:
        raise Failure(f"the summary's line 03 lacks the month's 2.500,00: {line!r}")
    leave_declaration(tmux, status)
    january = holder_months(data, SECOND_CPF)["I2_101"]
    if january != 2500:
        raise Failure(f"the holder's January income from individuals is {january!r}")


def both(tmux, data):
    payer_row(tmux, data)
    typed_month(tmux, data)


def main():
    return scenario_main({"payer_row": payer_row, "typed_month": typed_month, "both": both},
                         "both", "carnê-leão")


if __name__ == "__main__":
    sys.exit(main())
