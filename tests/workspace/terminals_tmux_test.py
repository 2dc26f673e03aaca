#!/usr/bin/python3
"""End-to-end tests of one taxpayer open on two terminals at once: two runs of kv2024 over
one data folder, each with its own terminal number, in their own tmux sessions. The hold
(NUSUAT) stays with the terminal that holds the taxpayer while another one saves him, and
the tables read back with dbfread (a reader independent of ours) keep what each terminal
saved.

Usage: terminals_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: hold_of_another_terminal. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import workspace_tmux_test as ws  # noqa: E402
from kvtmux import Failure, run_scenario  # noqa: E402

ANA = ws.ANA
# The sessions and their terminal numbers; "kv" (terminal 00) is the one that sets up.
ws.TERMINALS.update({"t00": "00", "t01": "01", "t02": "02"})


def start(tmux, data, name):
    status = tmux.start(name, data, terminal=ws.TERMINALS[name])
    ws.main_menu_shown(tmux, name)
    return status


def open_over_hold(tmux, name, cpf, holder):
    """Chooses a taxpayer another terminal holds and goes on after the warning."""
    ws.open_selection(tmux, name)
    ws.choose(tmux, name, cpf)
    tmux.wait_for(name, ws.HELD)
    if f"terminal {holder}" not in tmux.screen(name):
        raise Failure(f"the warning does not name terminal {holder}:\n{tmux.screen(name)}")
    tmux.send(name, "s")
    tmux.wait_for(name, ws.DECLARATION_BAR)


def scenario_hold_of_another_terminal(tmux, data):
    """Terminal 01 holds Ana; terminal 00 opens her over the hold, saves and leaves: the
    hold still names 01, which has her open, until 01 saves and frees her."""
    ws.saved_taxpayers(tmux, data)
    before = {n: sorted(r["I1_4" if n == "02" else "I6_4"] for r in ws.rows(data, n, ANA))
              for n in ("02", "06")}
    first = start(tmux, data, "t01")
    ws.open_existing(tmux, "t01", ANA)
    if ws.hold(data, ANA) != "01":
        raise Failure(f"the open declaration holds {ws.hold(data, ANA)!r}")
    second = start(tmux, data, "t00")
    open_over_hold(tmux, "t00", ANA, "01")
    if ws.hold(data, ANA) != "01":
        raise Failure(f"opening over the hold of 01 left it {ws.hold(data, ANA)!r}")
    # Alt+W saves on the way, then the declaration is ended saving.
    tmux.send("t00", "M-w")
    ws.leave_saving(tmux, "t00")
    if ws.hold(data, ANA) != "01":
        raise Failure(f"the save of 00 left the hold {ws.hold(data, ANA)!r} while 01 has Ana open")
    ws.leave(tmux, "t00", second)
    ws.leave_saving(tmux, "t01")
    if ws.hold(data, ANA).strip():
        raise Failure("the save of 01, which held Ana, kept the hold")
    ws.leave(tmux, "t01", first)
    after = {n: sorted(r["I1_4" if n == "02" else "I6_4"] for r in ws.rows(data, n, ANA))
             for n in ("02", "06")}
    if after != before:
        raise Failure(f"the rows of Ana were {before} and are {after}")
    ws.no_error_log(data)


SCENARIOS = {
    "hold_of_another_terminal": scenario_hold_of_another_terminal,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "terminals'"))
