#!/usr/bin/python3
"""End-to-end test of the closing stamp of the register rows: two taxpayers saved and
left one after the other in one taxpayer selection each get their own row stamped with
the day and time of their save (DATAFIM, HORAFIM) and ORDEM 0, not only the one chosen
last. Their rows are planted with an old stamp by python3-dbf and read back with dbfread,
both independent of our table engine; the program runs on a test day (KV_TEST_TODAY).

Usage: save_stamp_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: two_saved_in_one_selection. Exit 77 (skip) without tmux.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kvtmux  # noqa: E402
import workspace_tmux_test as ws  # noqa: E402
from kvtmux import Failure, leave, run_scenario, table_file, table_rows  # noqa: E402

OLD_DAY = datetime.date(2020, 1, 2)
TEST_DAY = datetime.date(2024, 4, 10)


def old_stamps(data):
    """Every register row stamped long ago, with a place in the sending order."""
    import dbf
    table = dbf.Table(table_file(data, "IMP0924"), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        for row in table:
            with row:
                row.datafim = OLD_DAY
                row.horafim = "01:02:03"
                row.ordem = 7
    finally:
        table.close()


def saved_again(tmux, cpf):
    """In the selection: the taxpayer chosen, his declaration ended saving, and the
    selection back for the next one."""
    ws.choose(tmux, "kv", cpf)
    tmux.wait_for("kv", ws.DECLARATION_BAR)
    ws.ask_to_end(tmux, "kv")
    tmux.send("kv", "s")
    tmux.wait_gone("kv", ws.DECLARATION_BAR)
    tmux.wait_for("kv", ws.SELECTION_KEYS)


def scenario_two_saved_in_one_selection(tmux, data):
    day = ["KV_TEST_TODAY=" + TEST_DAY.strftime("%d/%m/%Y")]
    status = kvtmux.started(tmux, data, settings=day)
    ws.create(tmux, "kv", ws.ANA)
    ws.leave_saving(tmux, "kv")
    ws.create(tmux, "kv", ws.BRUNO)
    ws.leave_saving(tmux, "kv")
    leave(tmux, "kv", status)
    old_stamps(data)

    status = kvtmux.started(tmux, data, settings=day)
    ws.open_selection(tmux, "kv")
    saved_again(tmux, ws.ANA)
    saved_again(tmux, ws.BRUNO)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", ws.SELECTION_KEYS)
    ws.main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)

    register = {r["CPF"]: r for r in table_rows(data, "IMP0924")}
    if sorted(register) != sorted([ws.ANA, ws.BRUNO]):
        raise Failure(f"the register holds {sorted(register)}")
    for cpf, row in register.items():
        stamp = (row["DATAFIM"], row["HORAFIM"].strip(), row["ORDEM"])
        if stamp[0] != TEST_DAY or stamp[1] in ("", "01:02:03") or stamp[2] != 0:
            raise Failure(f"the register row of {cpf} is stamped {stamp}, not by its save "
                          f"on {TEST_DAY}")
        if len(stamp[1]) != 8 or stamp[1][2] != ":" or stamp[1][5] != ":":
            raise Failure(f"the closing time of {cpf} is not hh:mm:ss: {stamp[1]!r}")
    ws.no_error_log(data)


SCENARIOS = {"two_saved_in_one_selection": scenario_two_saved_in_one_selection}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "save stamp's"))
