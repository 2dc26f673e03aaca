#!/usr/bin/python3
"""End-to-end tests of the taxpayer choice and its lists in tmux.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a data
folder whose taxpayer register holds five taxpayers, written with python3-dbf (a writer
independent of ours); the selection of Alt+I is driven the way a user does: a name typed
that matches nobody opens the name list, which is left with Esc or picked from, an empty
name is confirmed, the taxpayer list of F2 is opened on the last taxpayer used.

Usage: lists_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: name_list_goes_back, taxpayer_list_from_top. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, expect, leave, leave_declaration,  # noqa: E402
                    main_menu_shown, run_scenario)

SELECTION = "F1=Nome F2=CPF F3=Stat"
# Name order: ANA, BRUNO, CARLA, DANIEL, EVA.
TAXPAYERS = [("11144477735", "ANA AMARAL"), ("52998224725", "BRUNO BARROS"),
             ("39053344705", "CARLA CUNHA"), ("86288366757", "DANIEL DIAS"),
             ("24843803480", "EVA ELIAS")]


def folder_with_taxpayers(tmux, data):
    """A first run creates the folder's tables; the taxpayers are written into its register
    afterwards, and the program is started again on it."""
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": cpf, "nomecontr": name} for cpf, name in TAXPAYERS])
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    return status


def selection_row(tmux):
    """The row of the selection form: CPF and name, as the screen shows them."""
    for line in tmux.screen("kv").splitlines():
        if line.startswith(" │") and "-" in line and line.count("│") == 3:
            return line
    raise Failure(f"no selection form on the screen:\n{tmux.screen('kv')}")


def scenario_name_list_goes_back(tmux, data):
    status = folder_with_taxpayers(tmux, data)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    # Enter on the empty CPF goes to the name; Enter on the empty name goes back to the
    # CPF box, which takes the digits typed next.
    tmux.send("kv", "Enter")
    tmux.send("kv", "Enter")
    tmux.run("send-keys", "-t", "kv", "-l", "111444")
    tmux.wait_for("kv", "111.444.   -")
    expect(tmux, SELECTION)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", SELECTION)
    main_menu_shown(tmux, "kv")

    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    # A name nobody has opens the name list.
    tmux.send("kv", "Enter")
    tmux.run("send-keys", "-t", "kv", "-l", "CB")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Nome do Contribuinte")
    # Esc in the list: back to the name typed, the selection still open.
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Nome do Contribuinte")
    expect(tmux, SELECTION, "Pasta atual")
    if "CB" not in selection_row(tmux):
        raise Failure(f"the name typed is gone:\n{tmux.screen('kv')}")
    # The name is still being typed: typed over, the list opens again on the nearest name
    # after it, and Enter picks that taxpayer.
    tmux.run("send-keys", "-t", "kv", "-l", "CZ")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Nome do Contribuinte")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    # Alt+T saves and leaves; the selection comes back on the taxpayer picked.
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", SELECTION)
    if "862.883.667-57" not in selection_row(tmux):
        raise Failure(f"the list did not pick DANIEL:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", SELECTION)
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)


def list_rows(tmux, header):
    """The names the list shows, top first (the rows under its heading rule)."""
    lines = tmux.screen("kv").splitlines()
    at = next((i for i, line in enumerate(lines) if header in line), None)
    if at is None:
        raise Failure(f"no list headed {header!r}:\n{tmux.screen('kv')}")
    names = []
    for line in lines[at + 2:]:
        cells = line.strip("│ ").split("│")
        if not cells[0].strip() or cells[0].startswith("─"):
            break
        names.append(cells[0].strip())
    return names


def scenario_taxpayer_list_from_top(tmux, data):
    status = folder_with_taxpayers(tmux, data)
    # DANIEL is the last taxpayer used: the selection stands on him.
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    tmux.run("send-keys", "-t", "kv", "-l", "86288366757")
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    leave_declaration(tmux, status)
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    # F2 lists the folder in CPF order: every taxpayer shows, from the first one.
    tmux.send("kv", "F2")
    tmux.wait_for("kv", "Decla.")
    shown = list_rows(tmux, "Nome do Contribuinte F1")
    expected = [name for _, name in sorted(TAXPAYERS)]
    if shown != expected:
        raise Failure(f"the list shows {shown}, expected {expected}:\n{tmux.screen('kv')}")
    # ... standing on the last taxpayer used: Enter picks him.
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Decla.")
    if "862.883.667-57" not in selection_row(tmux):
        raise Failure(f"Enter did not pick DANIEL:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", SELECTION)
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)


SCENARIOS = {
    "name_list_goes_back": scenario_name_list_goes_back,
    "taxpayer_list_from_top": scenario_taxpayer_list_from_top,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "taxpayer lists'"))
