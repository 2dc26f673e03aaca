#!/usr/bin/python3
"""declaration_window_tmux_test.py: the declaration window as a user meets it, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A taxpayer is
created and the declaration is left after a page was visited: the selection comes back,
takes the keys, and Esc leaves it with the taxpayer frame gone from the main window. In
the selection, another folder chosen with F7 is the one the frame names.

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


def folder_line(tmux):
    for line in tmux.screen("kv").splitlines():
        if "Pasta atual" in line:
            return line
    raise Failure(f"the taxpayer frame has no folder line:\n{tmux.screen('kv')}")


def other_folder_chosen(tmux):
    """F7, a second folder typed into the list and marked "S": the frame names it."""
    other = os.path.join(tmux.tmp, "outra")
    os.makedirs(other, exist_ok=True)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.send("kv", "F7")
    tmux.wait_for("kv", "Drive e Pasta")
    tmux.send("kv", "Down", "Right", "Enter")
    tmux.run("send-keys", "-t", "kv", "-l", other)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", other.upper())
    tmux.send("kv", "Left")
    tmux.run("send-keys", "-t", "kv", "-l", "S")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Drive e Pasta")
    line = folder_line(tmux)
    if other.upper() not in line.upper():
        raise Failure(f"the frame names another folder than the chosen one: {line!r}")
    selection_closes(tmux)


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

    other_folder_chosen(tmux)

    leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log:\n" + open(os.path.join(data, "error.log")).read())


def main():
    return scenario_main({"window": window}, "window", "declaration window")


if __name__ == "__main__":
    sys.exit(main())
