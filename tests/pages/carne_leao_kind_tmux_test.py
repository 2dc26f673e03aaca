#!/usr/bin/python3
"""carne_leao_kind_tmux_test.py: the carnê-leão page while the kind of its totals is asked.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. On the
carnê-leão page (F2) in fill mode 2 (totals only) a month's income is typed; Tab leaves
the month grid for the kind of the totals under it: while that question waits, the page
still shows its months and the amount typed, not an empty frame. The kind answered, the
amount is kept in the person's row (read back with dbfread).

Usage: carne_leao_kind_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, leave_declaration, scenario_main, start_declaration,  # noqa: E402
                    table_rows, wait_screen, walk)

CPF = "52998224725"


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF)
    tmux.send("kv", "F2")
    tmux.wait_for("kv", "Dep+Pre+Pen")
    tmux.send("kv", "M-a")      # mode 2, with its explanation
    tmux.wait_for("kv", "SO OS TOTAIS")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "2)SÓ OS TOTAIS")
    for ch in "1000":
        tmux.run("send-keys", "-t", "kv", "-l", ch)
        time.sleep(0.12)
    walk(tmux, ("Enter", "1.000,00"), ("Tab", "Tipo O T=T.Autonomo"))

    def months_shown(screen):
        january = next((l for l in screen.splitlines() if "Janeiro" in l), "")
        return "1.000,00" in january and "Dezembro" in screen and "Tipo O T=T.Autonomo" in screen
    wait_screen(tmux, months_shown, "the months are gone while their kind is asked")
    tmux.type("kv", "T")
    tmux.wait_gone("kv", "T=T.Autonomo")
    leave_declaration(tmux, status)
    months = [r["I2_101"] for r in table_rows(data, "IMP1224") if r["CPF"].strip() == CPF]
    if months != [1000]:
        raise Failure(f"the month typed is not kept: {months}")


def main():
    return scenario_main({"carne_leao_kind": scenario}, "carne_leao_kind", "carnê-leão kind")


if __name__ == "__main__":
    sys.exit(main())
