#!/usr/bin/python3
"""End-to-end tests of one taxpayer open on two terminals at once: two runs of kv2024 over
one data folder, each with its own terminal number, in their own tmux sessions. The hold
(NUSUAT) stays with the terminal that holds the taxpayer while another one saves him, and
the tables read back with dbfread (a reader independent of ours) keep what each terminal
saved. The final save forces the master row (the register every terminal reads the hold
from) to the disk like the year tables: the program runs under strace, which shows its
writes and flushes.

Usage: terminals_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: hold_of_another_terminal, register_row_forced. Exit 77 (skip) without tmux (or,
for register_row_forced, without strace).
"""
import os
import re
import shutil
import subprocess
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


class Skip(Exception):
    pass


def traced(tmux, log):
    """A program file that runs the test build under strace, its file calls logged."""
    if shutil.which("strace") is None:
        raise Skip("strace is not installed")
    if subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True).returncode:
        raise Skip("strace cannot trace here")
    wrapper = os.path.join(tmux.tmp, "traced")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\nexec strace -f -o " + log + " -e trace=openat,close,write,pwrite64,"
                'fdatasync,fsync "' + tmux.program + '" "$@"\n')
    os.chmod(wrapper, 0o755)
    return wrapper


def file_calls(log):
    """(call, file name) of every write, flush and opening in the log, in order."""
    files, calls = {}, []
    for line in open(log):
        m = re.match(r"(\d+) +(\w+)\((.*)\) += (-?\d+)", line)
        if not m:
            continue
        pid, call, args, result = m.groups()
        if call == "openat":
            name = os.path.basename(args.split('"')[1]).upper()
            files[pid, int(result)] = name
            calls.append((call, name))
        elif call in ("close", "write", "pwrite64", "fdatasync", "fsync"):
            name = files.get((pid, int(args.split(",")[0])), "")
            if call == "close":
                files.pop((pid, int(args.split(",")[0])), None)
            calls.append((call, name))
    return calls


def scenario_register_row_forced(tmux, data):
    """The final save writes the master row (IMP0924) once, after its year tables, and
    forces it to the disk in that same step that frees the hold."""
    ws.saved_taxpayers(tmux, data)
    log = os.path.join(tmux.tmp, "trace.log")
    status = tmux.start("kv", data, program=traced(tmux, log))
    ws.main_menu_shown(tmux, "kv")
    ws.open_existing(tmux, "kv", ANA)
    ws.leave_saving(tmux, "kv")
    ws.leave(tmux, "kv", status)
    calls = file_calls(log)
    year_table = re.compile(r"IMP(0[1-8]|1[0-9]|2[01])24\.DBF$")
    # The final save begins with its usage log row and ends with its last year table.
    begin = next(i for i, c in enumerate(calls) if c == ("openat", "USOLOG.DBF"))
    end = max(i for i, (_, name) in enumerate(calls) if year_table.match(name))
    master = [(i, call) for i, (call, name) in enumerate(calls)
              if name == "IMP0924.DBF" and call != "openat"]
    during = [call for i, call in master if begin < i < end and call in ("write", "pwrite64")]
    if during:
        raise Failure(f"the master row was written {len(during)} times before the last table")
    after = [call for i, call in master if i > end]
    if after[:2] not in (["pwrite64", "fdatasync"], ["pwrite64", "fsync"]):
        raise Failure(f"after the last table the master file saw {after}")
    if ws.hold(data, ANA).strip():
        raise Failure("the final save kept the hold")
    ws.no_error_log(data)


SCENARIOS = {
    "hold_of_another_terminal": scenario_hold_of_another_terminal,
    "register_row_forced": scenario_register_row_forced,
}


def skipping(scenario):
    def run(tmux, data):
        try:
            scenario(tmux, data)
        except Skip as reason:
            print(f"{reason}: the scenario is skipped")
            sys.exit(77)
    return run


if __name__ == "__main__":
    sys.exit(run_scenario({k: skipping(v) for k, v in SCENARIOS.items()}, "terminals'"))
