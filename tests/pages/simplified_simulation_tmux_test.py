#!/usr/bin/python3
"""simplified_simulation_tmux_test.py: the income for a target tax on the simplified summary.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A first run
creates the taxpayer and leaves saving; python3-dbf, a writer independent of ours, gives
him a retirement of 61.488,08 with 2.900,00 of tax withheld. A second run opens him and F7
shows the simplified summary; the user goes down to "Para pagar um imposto de" and types
100: the box says "A renda deve ser de" 59.768,44 (the tax of 3.000,00 = 100,00 + the tax
withheld is the tax of 59.768,44 less its 20 % discount: 47.814,76 x 22,5 % - 7.758,32),
and keeps saying it while the page waits for the next key. A second target, 1.000, gives
64.768,44 in its place. A refund larger than the tax withheld is refused with its message,
and the income found before stays.

Usage: simplified_simulation_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, leave_declaration, no_error_log,  # noqa: E402
                    scenario_main, start_declaration, walk)

CPF = "52998224725"
RETIREMENT = {"i1_1": "J", "i1_2": "INSTITUTO DE PREVIDENCIA", "i1_3": "11.222.333/0001-81",
              "i1_4": 61488.08, "i1_5": 2900.00, "i1_11": "S"}
SUMMARY = "Declaração Simplificada"
TARGET_ROW, INCOME_ROW = 3, 6     # rows of the page frame (+1 on the pane, under the bar)
BOX = slice(65, 79)               # the simulation box's cells


def box_cell(tmux, row):
    """The simulation box's cells on a row of the page."""
    return tmux.screen("kv").splitlines()[row + 1][BOX]


def wait_box(tmux, row, text, timeout=15.0):
    """Waits until the box shows the text on that row."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if box_cell(tmux, row).strip() == text:
            return
        time.sleep(0.05)
    raise Failure(f"the simulation box never showed {text!r} on row {row}:\n{tmux.screen('kv')}")


def to_target(tmux):
    """Down from the first field of the form to the target: the cursor stands on its row."""
    for _ in range(8):
        at = tmux.run("display-message", "-p", "-t", "kv", "#{cursor_y} #{cursor_x}").stdout.split()
        if at and int(at[0]) == TARGET_ROW + 1 and int(at[1]) >= 65:
            return
        tmux.send("kv", "Down")
        time.sleep(0.3)
    raise Failure(f"the cursor never reached the target field:\n{tmux.screen('kv')}")


def target(tmux, amount, income):
    to_target(tmux)
    tmux.type("kv", amount)
    wait_box(tmux, INCOME_ROW, income)
    # The page is drawn again after the form's last field: the income stays.
    time.sleep(1.0)
    if box_cell(tmux, INCOME_ROW).strip() != income:
        raise Failure(f"the income found went from the box:\n{tmux.screen('kv')}")


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF)
    leave_declaration(tmux, status)
    append_rows(data, "IMP0224", [dict(RETIREMENT, cpf=CPF)])
    status = start_declaration(tmux, data, CPF)
    walk(tmux, ("F7", SUMMARY))
    # Nothing was simulated yet: the box is blank under its captions.
    if box_cell(tmux, INCOME_ROW).strip():
        raise Failure(f"the box shows an income before any target:\n{tmux.screen('kv')}")
    target(tmux, "100", "59.768,44")
    target(tmux, "1000", "64.768,44")
    # A refund of more than the 2.900,00 withheld is refused and told; the income stays.
    to_target(tmux)
    tmux.run("send-keys", "-t", "kv", "-l", "--", "-3000")
    walk(tmux, ("Enter", "O valor máximo de restituição de imposto é R$"))
    if "2.900,00" not in tmux.screen("kv"):
        raise Failure(f"the refusal does not name the tax withheld:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "O valor máximo de restituição")
    if box_cell(tmux, INCOME_ROW).strip() != "64.768,44":
        raise Failure(f"the refused target changed the income shown:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", SUMMARY)
    leave_declaration(tmux, status)
    no_error_log(data)


def main():
    return scenario_main({"simplified_simulation": scenario}, "simplified_simulation",
                         "simplified simulation")


if __name__ == "__main__":
    sys.exit(main())
