#!/usr/bin/python3
"""gain_asset_item_tmux_test.py: assets typed into an empty asset grid, then sold as gains.

A new taxpayer's assets page (F5) starts empty; two assets are typed there, each with its
value at the end of 2022 and of 2023: they take the items 1 and 2 in the Item column. A
real-estate gain (F8, Ins) that names item 2 finds it: the form takes the asset's
description and its cost (the value at the end of 2022). The incomplete gain is left with
Esc and ended. The assets table read with dbfread holds the two items.

Usage: gain_asset_item_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without
tmux.
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "common"))
from kvtmux import (Failure, gone, leave_declaration, no_error_log, scenario_main,  # noqa: E402
                    start_declaration, table_rows, wait_screen, walk)

CPF = "52998224725"
TODAY = "KV_TEST_TODAY=20/02/2024"
ASSETS = "DECLARAÇÃO DE BENS"
LIST_TOTAL = "Totais........"
FORM = "Unico imovel"


def type_asset(tmux, text, before, after):
    """On the grid's new row: the description (the Item column is the first), the values at
    the end of the two years, and back to the first column."""
    tmux.send("kv", "Right")
    tmux.type("kv", text)
    tmux.wait_for("kv", f"│{text} ")
    tmux.type("kv", before)
    tmux.type("kv", after)
    tmux.wait_for("kv", after[:-3] if len(after) > 3 else after)
    tmux.send("kv", "C-Home", "Down")


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF, settings=[TODAY])
    tmux.wait_for("kv", "TAB=", "1=PJ 2=PF")
    tmux.send("kv", "F5")
    tmux.wait_for("kv", ASSETS)
    type_asset(tmux, "APARTAMENTO NO CENTRO", "85000", "85000")
    tmux.wait_for("kv", "85.000,00")
    type_asset(tmux, "CASA NA PRAIA", "120000", "120000")
    tmux.wait_for("kv", "120.000,00")

    def items(screen):
        return [l.split("│")[1].strip() for l in screen.splitlines()
                if "APARTAMENTO NO CENTRO" in l or "CASA NA PRAIA" in l]
    # The item is numbered as its row is left: the wait is for both numbers.
    wait_screen(tmux, lambda screen: items(screen) == ["1", "2"],
                "the assets typed never show the items 1 and 2")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", ASSETS)

    walk(tmux, ("F8", LIST_TOTAL), ("IC", FORM))
    tmux.type("kv", "2")                   # the asset's item
    tmux.wait_for("kv", "CASA NA PRAIA", "Item não localizado")
    screen = tmux.screen("kv")
    if "Item não localizado" in screen:
        raise Failure(f"the gain does not find the asset's item:\n{screen}")
    if "120.000,00" not in screen:
        raise Failure(f"the gain does not take the asset's cost:\n{screen}")
    walk(tmux, ("Escape", "Termina esse ganho incompleto?"), ("s", LIST_TOTAL),
         ("Escape", gone(LIST_TOTAL)))
    leave_declaration(tmux, status)

    assets = sorted((r["I7_1"], r["I7_2"].strip()) for r in table_rows(data, "IMP0424")
                    if r["CPF"] == CPF)
    if assets != [(1, "APARTAMENTO NO CENTRO"), (2, "CASA NA PRAIA")]:
        raise Failure(f"the saved assets are {assets}")
    no_error_log(data)


def main():
    return scenario_main({"asset_item": scenario}, "asset_item", "gain of a typed asset")


if __name__ == "__main__":
    sys.exit(main())
