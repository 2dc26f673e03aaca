#!/usr/bin/python3
"""gains_tmux_test.py: the capital gains page of a declaration in tmux.

The capital gains are not part of this version: F8 on a declaration, and the page's item
of the declaration's menu, must say so in a notice, and the program must go on taking keys afterwards (another page opens, the
declaration is left saving and the program ends normally, with no error.log).

Usage: gains_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, leave_declaration, main_menu_shown,  # noqa: E402
                    open_declaration, scenario_main)

CPF = "52998224725"
NOT_BUILT = "ganho de capital"
ASSETS_PAGE = "DECLARAÇÃO DE BENS"


def gains_key(tmux, data):
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    open_declaration(tmux, CPF)
    # F8, then the same page from the declaration's menu: Ganhos de Capital > Gcap em bens
    # Imóveis, the menu's first item.
    for keys in (["F8"], ["M-F10", *["Right"] * 8]):
        tmux.send("kv", *keys)
        if keys[0] == "M-F10":
            tmux.wait_for("kv", "Gcap em bens Imóveis")
            tmux.send("kv", "Enter")
        tmux.wait_for("kv", NOT_BUILT, timeout=5.0)
        if "ainda não disponível" not in tmux.screen("kv"):
            raise Failure(f"F8 shows no notice that the page is not built:\n{tmux.screen('kv')}")
        tmux.send("kv", "Enter")
        tmux.wait_gone("kv", NOT_BUILT, timeout=5.0)
        # The program takes keys again: another page opens.
        tmux.send("kv", "F5")
        tmux.wait_for("kv", ASSETS_PAGE, timeout=5.0)
        tmux.send("kv", "Escape")
        tmux.wait_gone("kv", ASSETS_PAGE, timeout=5.0)
    leave_declaration(tmux, status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log:\n" + open(os.path.join(data, "error.log")).read())


def main():
    return scenario_main({"gains": gains_key}, "gains", "gains page")


if __name__ == "__main__":
    sys.exit(main())
