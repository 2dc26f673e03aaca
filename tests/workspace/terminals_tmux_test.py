#!/usr/bin/python3
"""End-to-end tests of one taxpayer open on two terminals at once: two runs of kv2024 over
one data folder, each with its own terminal number, in their own tmux sessions. The hold
(NUSUAT) stays with the terminal that holds the taxpayer while another one saves him, and
the tables read back with dbfread (a reader independent of ours) keep what each terminal
saved: a save never writes over what the other terminal saved meanwhile, says so, and
keeps what was typed in its own copies for F4. The final save forces the master row (the
register every terminal reads the hold from) to the disk like the year tables: the
program runs under strace, which shows its writes and flushes.

Usage: terminals_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: hold_of_another_terminal, hold_of_both_terminals, other_terminal_save_kept,
both_terminals_changed, register_row_forced. Exit 77 (skip) without tmux, or for register_row_forced without strace.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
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


def scenario_hold_of_both_terminals(tmux, data):
    """00 opens Ana, 01 opens her over the hold and takes its own place in it: a third
    terminal is warned of both. 00 saves and leaves, and the hold names 01, which still
    works on her, so the third terminal is warned of 01; 01's save frees her."""
    ws.saved_taxpayers(tmux, data)
    first = start(tmux, data, "t00")
    ws.open_existing(tmux, "t00", ANA)
    second = start(tmux, data, "t01")
    open_over_hold(tmux, "t01", ANA, "00")
    if ws.hold(data, ANA) != "00":
        raise Failure(f"opening over the hold of 00 left it {ws.hold(data, ANA)!r}")

    def third_terminal_warned(holders):
        third = start(tmux, data, "t02")
        ws.open_selection(tmux, "t02")
        ws.choose(tmux, "t02", ANA)
        tmux.wait_for("t02", "está ou ficou aberta")
        if holders not in tmux.screen("t02"):
            raise Failure(f"the warning does not name {holders}:\n{tmux.screen('t02')}")
        tmux.send("t02", "n")
        ws.main_menu_shown(tmux, "t02")
        ws.leave(tmux, "t02", third)

    third_terminal_warned("nos terminais 00 e 01.")
    ws.leave_saving(tmux, "t00")
    if ws.hold(data, ANA) != "01":
        raise Failure(f"the save of 00 left the hold {ws.hold(data, ANA)!r} while 01 has Ana open")
    ws.leave(tmux, "t00", first)
    third_terminal_warned("aberta no terminal 01.")
    ws.leave_saving(tmux, "t01")
    if ws.hold(data, ANA).strip():
        raise Failure("the save of 01, the last terminal holding Ana, kept the hold")
    ws.leave(tmux, "t01", second)
    notes = [n for n in os.listdir(data) if n.upper().endswith(".TRM")]
    if notes:
        raise Failure(f"the hold notes {notes} stayed after every terminal left")
    ws.no_error_log(data)


CLINIC = "CLÍNICA SAÚDE"
# The message box breaks its lines at 69 columns: each text looked for fits on one.
OTHER_SAVED = "O terminal 02 salvou este contribuinte depois que ele foi aberto"


def ana_with_a_payment(tmux, data):
    """Ana saved in the folder with one payment of 8.000,00 to a clinic, her totals
    computed over it by a save."""
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    ws.create(tmux, "kv", ANA)
    ws.leave_saving(tmux, "kv")
    ws.leave(tmux, "kv", status)
    ws.plant(data, "06", [{"CPF": ANA, "I6_1": CLINIC, "I6_2": "60.701.190/0001-04", "I6_3": 10,
                           "I6_4": 8000.00, "I6_5": 0.0, "I6_6": 0}])
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    ws.open_existing(tmux, "kv", ANA)
    ws.leave_saving(tmux, "kv")
    ws.leave(tmux, "kv", status)


def payments(data):
    return [((r["I6_1"] or "").strip(), round(float(r["I6_4"] or 0), 2))
            for r in ws.rows(data, "06", ANA)]


def change_payment(tmux, name, amount, shown):
    """On the payments page, the clinic's amount paid typed anew."""
    tmux.send(name, "F5")
    tmux.wait_for(name, "DECLARAÇÃO DE BENS")
    tmux.send(name, "BTab")
    tmux.wait_for(name, "RELAÇÃO DOS PAGAMENTOS")
    tmux.wait_for(name, CLINIC)
    tmux.send(name, "Right", "Right", "Right", "Right")
    tmux.run("send-keys", "-t", name, "-l", amount)
    tmux.send(name, "Enter")
    tmux.wait_for(name, shown)


def two_terminals_on_ana(tmux, data):
    """Terminal 01 opens Ana; terminal 02 chooses her too: Enter on the warning is "Não",
    and only "s" opens her over the hold of 01. Returns the two status files."""
    ana_with_a_payment(tmux, data)
    first = start(tmux, data, "t01")
    ws.open_existing(tmux, "t01", ANA)
    second = start(tmux, data, "t02")
    ws.open_selection(tmux, "t02")
    ws.choose(tmux, "t02", ANA)
    tmux.wait_for("t02", ws.HELD)
    tmux.send("t02", "Enter")
    tmux.wait_gone("t02", ws.HELD)
    ws.main_menu_shown(tmux, "t02")
    if ws.DECLARATION_BAR in tmux.screen("t02") or ws.hold(data, ANA) != "01":
        raise Failure(f"Enter on the warning went on:\n{tmux.screen('t02')}")
    open_over_hold(tmux, "t02", ANA, "01")
    return first, second


def second_saves_9000(tmux, data, status):
    change_payment(tmux, "t02", "9000", "9.000,00")
    tmux.send("t02", "Escape")
    tmux.wait_gone("t02", "RELAÇÃO DOS PAGAMENTOS")
    ws.leave_saving(tmux, "t02")
    ws.leave(tmux, "t02", status)
    if payments(data) != [(CLINIC, 9000.00)] or ws.hold(data, ANA) != "01":
        raise Failure(f"the save of 02 left {payments(data)}, hold {ws.hold(data, ANA)!r}")


def leave_told(tmux, name, *texts):
    """Alt+T saves and leaves; the save tells what another terminal saved meanwhile."""
    tmux.send(name, "M-t")
    tmux.wait_for(name, OTHER_SAVED)
    for text in texts:
        kvtmux.expect(tmux, text, name=name)
    tmux.send(name, "Enter")
    tmux.wait_for(name, ws.SELECTION_KEYS)


def scenario_other_terminal_save_kept(tmux, data):
    """01 opens Ana, 02 opens her too, changes the payment and saves; 01, which changed
    nothing, leaves with Alt+T: the payment 02 saved stays, and 01 is told who saved."""
    first, second = two_terminals_on_ana(tmux, data)
    second_saves_9000(tmux, data, second)
    leave_told(tmux, "t01", "Ficaram as linhas que ele salvou em IMP0124, IMP0624, em que")
    tmux.send("t01", "Escape")
    ws.main_menu_shown(tmux, "t01")
    ws.leave(tmux, "t01", first)
    if payments(data) != [(CLINIC, 9000.00)]:
        raise Failure(f"after the save of 01 the payments are {payments(data)}")
    if ws.hold(data, ANA).strip():
        raise Failure("the save of 01 kept the hold")
    ws.no_error_log(data)


def scenario_both_terminals_changed(tmux, data):
    """Both change the same payment: 02 saves 9.000,00 first, then 01 leaves with its
    7.000,00 by Alt+T. The folder keeps what 02 saved; 01 is told so and its 7.000,00 stays
    in its copy, which F4 brings back."""
    first, second = two_terminals_on_ana(tmux, data)
    change_payment(tmux, "t01", "7000", "7.000,00")
    second_saves_9000(tmux, data, second)
    leave_told(tmux, "t01", "Para não apagar o que ele salvou, não foram gravadas as alterações",
               "feitas aqui em IMP0124, IMP0624", "Elas continuam nas cópias deste")
    if payments(data) != [(CLINIC, 9000.00)]:
        raise Failure(f"the save of 01 wrote over what 02 saved: {payments(data)}")
    copy = [round(float(r["I6_4"] or 0), 2) for r in ws.rows(data, "TMP_0601.DBF", ANA)]
    if copy != [7000.00]:
        raise Failure(f"the copy of 01 holds {copy}")
    # F4 takes the copy of 01 back into the declaration; leaving it without saving keeps
    # the folder as 02 saved it.
    tmux.send("t01", "F4")
    tmux.wait_for("t01", ws.DECLARATION_BAR)
    tmux.send("t01", "F5")
    tmux.wait_for("t01", "DECLARAÇÃO DE BENS")
    tmux.send("t01", "BTab")
    tmux.wait_for("t01", "7.000,00")
    tmux.send("t01", "Escape")
    tmux.wait_gone("t01", "RELAÇÃO DOS PAGAMENTOS")
    ws.leave_without_saving(tmux, "t01")
    ws.leave(tmux, "t01", first)
    if payments(data) != [(CLINIC, 9000.00)]:
        raise Failure(f"after leaving the recovered copy the payments are {payments(data)}")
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
        # The leak check of a sanitizer build cannot run under a tracer: it is switched off
        # for the traced run only.
        f.write("#!/bin/sh\nASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                "export ASAN_OPTIONS\nexec strace -f -o " + log + " -e trace=openat,close,write,pwrite64,"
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
    "other_terminal_save_kept": scenario_other_terminal_save_kept,
    "both_terminals_changed": scenario_both_terminals_changed,
    "register_row_forced": scenario_register_row_forced,
    "hold_of_both_terminals": scenario_hold_of_both_terminals,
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
