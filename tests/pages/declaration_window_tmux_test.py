#!/usr/bin/python3
"""declaration_window_tmux_test.py: the declaration window as a user meets it, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A taxpayer is
created and the declaration is left after a page was visited: the selection comes back,
takes the keys, and Esc leaves it with the taxpayer frame gone from the main window.

Usage: declaration_window_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip)
without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, leave, main_menu_shown,  # noqa: E402
                    open_declaration, scenario_main)

CPF = "52998224725"
SELECTION_KEYS = "F1=Nome F2=CPF F3=Stat"
FRAME = "┌─ C P F ─"
IDENTIFICATION = "Tit.Eleitor"


def leave_to_selection(tmux):
    """Alt+T leaves the declaration saving; the selection comes back and takes the CPF."""
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.run("send-keys", "-t", "kv", "-l", "111")
    try:
        tmux.wait_for("kv", "111.982.247-25", timeout=5.0)
    except Failure as failure:
        raise Failure(f"the selection after the declaration takes no keys: {failure}")


def selection_closes(tmux):
    """Esc leaves the selection: the taxpayer frame goes with it."""
    tmux.send("kv", "Escape")
    try:
        tmux.wait_gone("kv", FRAME, timeout=5.0)
    except Failure as failure:
        raise Failure(f"the taxpayer frame stays on the main window: {failure}")
    main_menu_shown(tmux, "kv")


def window(tmux, data):
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    open_declaration(tmux, CPF)

    # A page visited, then the declaration left: the selection is whole again.
    tmux.send("kv", "F6")
    tmux.wait_for("kv", IDENTIFICATION)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", IDENTIFICATION)
    leave_to_selection(tmux)
    selection_closes(tmux)

    leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log:\n" + open(os.path.join(data, "error.log")).read())


def main():
    return scenario_main({"window": window}, "window", "declaration window")


if __name__ == "__main__":
    sys.exit(main())
