#!/usr/bin/python3
"""gain_list_tmux_test.py: the gains list after a second gain is added, in tmux.

On the holder's movable assets in Brazil two gains are typed one after the other with
Ins: a car, then a motorcycle. When the second form closes the list opens again on the
gain just added, and shows the first one above it at once, without a key to bring it
into sight; its footing counts two gains.

Usage: gain_list_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import Failure, leave_saving, scenario_main, start_declaration  # noqa: E402
from gain_form_tmux_test import (CPF, FORM, LIST_TOTAL, TODAY, field, no_asset_item,  # noqa: E402
                                 open_movables, sold_to_fulano)


def add_gain(tmux, what, sale, cost, tax):
    tmux.send("kv", "IC")  # Insert: a new gain
    tmux.wait_for("kv", FORM)
    field(tmux, "N")                       # small value
    no_asset_item(tmux)
    sold_to_fulano(tmux)
    field(tmux, what)
    field(tmux, "01022020")                # bought
    field(tmux, "05052023")                # sold in the base year
    field(tmux, sale)
    field(tmux, "")                        # no brokerage
    field(tmux, cost)
    field(tmux, "N")                       # public registration
    field(tmux, "N")                       # not an instalment sale
    field(tmux, "")                        # tax paid: none
    tmux.wait_for("kv", tax)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", FORM)
    tmux.wait_for("kv", LIST_TOTAL)


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF, settings=[TODAY])
    open_movables(tmux)
    add_gain(tmux, "AUTOMOVEL SEDAN", "50000", "30000", "3.000,00")
    add_gain(tmux, "MOTOCICLETA", "20000", "10000", "1.500,00")
    screen = tmux.screen("kv")
    if "AUTOMOVEL SEDAN" not in screen or "MOTOCICLETA" not in screen:
        raise Failure(f"the list does not show both gains:\n{screen}")
    footing = next((l for l in screen.splitlines() if LIST_TOTAL in l), "")
    if " 2" not in footing:
        raise Failure(f"the list's footing does not count two gains: {footing!r}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", LIST_TOTAL)
    leave_saving(tmux, status, data)


def main():
    return scenario_main({"gain_list": scenario}, "gain_list", "capital-gain list")


if __name__ == "__main__":
    sys.exit(main())
