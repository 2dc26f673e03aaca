#!/usr/bin/python3
"""declaration_window_tmux_test.py: the declaration window as a user meets it, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A taxpayer is
created: his declaration opens on the identification page, with the declaration's title
(folder, CPF and name) on the top row, and between pages the bottom line names the page
keys. Forms are chosen from the menu while others are still open, and after them the
leave key still leaves. The declaration is left after a page was visited: the selection comes back,
takes the keys, and Esc leaves it with the taxpayer frame gone from the main window. In
the selection, another folder chosen with F7 is the one the frame names.

Usage: declaration_window_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, pressed, gone, leave, main_menu_shown, no_error_log, scenario_main,  # noqa: E402
                    start_declaration, walk)

CPF = "52998224725"
SELECTION_KEYS = "F1=Nome F2=CPF F3=Stat"
FRAME = "┌─ C P F ─"
IDENTIFICATION = "Tit.Eleitor"
TITLE = "CPF:529.982.247-25"
NAME = "MARIA DAS DORES"
PAGE_KEYS = "1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden 7=Cal"


def leave_to_selection(tmux):
    """Alt+T leaves the declaration saving; the selection comes back and takes the CPF."""
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.wait_gone("kv", PAGE_KEYS)  # the page keys leave the status line with the window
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
    walk(tmux, ("M-i", SELECTION_KEYS), ("F7", "Drive e Pasta"))
    tmux.send("kv", "Down", "Right", "Enter")
    tmux.type("kv", other)
    tmux.wait_for("kv", other.upper())
    tmux.send("kv", "Left")
    tmux.type("kv", "S")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Drive e Pasta")
    line = folder_line(tmux)
    if other.upper() not in line.upper():
        raise Failure(f"the frame names another folder than the chosen one: {line!r}")
    selection_closes(tmux)


def first_look(tmux):
    """A new taxpayer's declaration: the identification, the title, then the page keys."""
    try:
        tmux.wait_for("kv", IDENTIFICATION, timeout=5.0)
    except Failure as failure:
        raise Failure(f"a new taxpayer's declaration opens on no page: {failure}")
    rows = tmux.screen("kv").splitlines()
    if len(rows) < 2 or TITLE not in rows[1]:
        raise Failure("the declaration's title is not on the window's top row:\n"
                      + tmux.screen("kv"))
    tmux.type("kv", "N")
    tmux.run("send-keys", "-t", "kv", "-l", NAME)
    tmux.send("kv", "Enter", "Escape")
    tmux.wait_gone("kv", IDENTIFICATION)
    try:
        tmux.wait_for("kv", PAGE_KEYS, timeout=5.0)
    except Failure as failure:
        raise Failure(f"the window names no page keys between pages: {failure}")
    rows = tmux.screen("kv").rstrip("\n").splitlines()
    if PAGE_KEYS not in rows[-1]:
        raise Failure(f"the page keys are not on the bottom line:\n{tmux.screen('kv')}")
    if TITLE + " - " + NAME not in rows[1]:
        raise Failure(f"the title does not name the taxpayer:\n{tmux.screen('kv')}")


def menu_item(tmux, rights, downs, shown):
    """The menu bar's item: Alt+F10, then Right to the menu and Down to the item."""
    tmux.send("kv", "M-F10", *["Right"] * rights, *["Down"] * downs, "Enter")
    tmux.wait_for("kv", shown, timeout=5.0)


def forms_over_forms(tmux):
    """Forms chosen from the menu while others are open: each takes the place of the one
    open, and the leave key still leaves afterwards."""
    departure, estate = ("Declaração de Saída", 9, 1), ("Declaração de Espólio", 9, 0)
    assets_only = ("(8)DECLARAÇÃO DE BENS", 5, 1)
    for (title, rights, downs), keys in ((departure, ("Enter", "Escape")),
                                         (assets_only, ("Enter", "Escape")),
                                         (departure, ()),
                                         (estate, ("Enter", "Escape"))):
        menu_item(tmux, rights, downs, title)
        for key in keys:
            tmux.send("kv", key)
            time.sleep(0.3)
    for _ in range(4):            # Esc until the screen is empty
        if "┌" not in tmux.screen("kv"):
            break
        pressed(tmux, "Escape")
    walk(tmux, ("F5", "DÍVIDAS E ONUS REAIS"), ("Escape", gone("DÍVIDAS E ONUS REAIS")))
    tmux.wait_for("kv", PAGE_KEYS)


def window(tmux, data):
    status = start_declaration(tmux, data, CPF)
    first_look(tmux)
    forms_over_forms(tmux)

    # A page visited, then the declaration left: the selection is whole again.
    walk(tmux, ("F6", IDENTIFICATION), ("Escape", gone(IDENTIFICATION)))
    leave_to_selection(tmux)
    selection_closes(tmux)

    other_folder_chosen(tmux)

    leave(tmux, "kv", status)
    no_error_log(data)


def main():
    return scenario_main({"window": window}, "window", "declaration window")


if __name__ == "__main__":
    sys.exit(main())
