#!/usr/bin/python3
"""End-to-end test of the receipt search of the taxpayer list.

kv2024 runs in a detached tmux session of 80x27; the authority program's folder is a
stand-in (KV_AUTHORITY_BASE) whose TRANSMITIDAS folder holds a delivered declaration and
its receipt companion. A taxpayer delivered without a receipt number is written into the
register with python3-dbf; opening the taxpayer choice (Alt+I) looks his receipt up, and
the register read back with dbfread holds the receipt numbers with their check digits,
and the folder's notes table, which held no notes of his, takes none.

Usage: receipts_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: taxpayer_list_takes_the_receipts. Exit 77 (skip) without tmux.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, leave, main_menu_shown, run_scenario,  # noqa: E402
                    table_rows)

SELECTION = "F1=Nome F2=CPF F3=Stat"
CPF = "11144477735"


def with_check_digits(number):
    """The authority's receipt number with its two check digits, computed here
    independently: weights from n + 1 down to 2, 11 minus the sum modulo 11, 0 above 9."""
    for _ in range(2):
        total = sum(int(d) * w for d, w in zip(number, range(len(number) + 1, 1, -1)))
        digit = 11 - total % 11
        number += "0" if digit > 9 else str(digit)
    return number


def line(parts, width=220):
    text = [" "] * width
    for column, value in parts:
        text[column - 1:column - 1 + len(value)] = value
    return "".join(text)


def scenario_taxpayer_list_takes_the_receipts(tmux, data):
    base = os.path.join(tmux.tmp, "RFB", "IRPF20")
    sent = base + "24" + "/TRANSMITIDAS"
    os.makedirs(sent)
    env = [f"KV_AUTHORITY_BASE={base}"]
    with open(os.path.join(sent, CPF + "-IRPF-A-2024-2023-ORIGI.DEC"), "w", newline="") as f:
        f.write(line([(1, "IRPF    2024"), (165, "1234567890"), (204, "0987654321")]) + "\r\nT9\r\n")
    with open(os.path.join(sent, CPF + "-IRPF-A-2024-2023-ORIGI.REC"), "w", newline="") as f:
        f.write(line([(1, "NC001"), (130, "20240610"), (138, "02"), (140, "00000000012345")]) +
                "\r\nTC\r\n")
    status = tmux.start("kv", data, settings=env)
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": CPF, "nomecontr": "ANA AMARAL",
                                   "dentrega": datetime.date(2024, 4, 30)}])
    status = tmux.start("kv", data, settings=env)
    main_menu_shown(tmux, "kv")
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    row = next(r for r in table_rows(data, "IMP0924") if r["CPF"] == CPF)
    if row["RECIBOATU"] != with_check_digits("1234567890"):
        raise Failure(f"RECIBOATU is {row['RECIBOATU']!r}")
    if row["RECIBOANT"] != with_check_digits("0987654321"):
        raise Failure(f"RECIBOANT is {row['RECIBOANT']!r}")
    if row["NRORECIBO"].strip():
        raise Failure(f"a declaration that rectifies nothing has NRORECIBO {row['NRORECIBO']!r}")
    # The folder's notes table takes the authority's notices only for a taxpayer it holds
    # notes of already: he had none, so none are added.
    notes = [r for r in table_rows(data, "IMP1124") if r["CPF"] == CPF]
    if notes:
        raise Failure(f"notes were added: {notes}")


SCENARIOS = {"taxpayer_list_takes_the_receipts": scenario_taxpayer_list_takes_the_receipts}

if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "receipts"))
