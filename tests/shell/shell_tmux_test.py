#!/usr/bin/python3
"""End-to-end tests of the program shell in tmux.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a fresh
data folder, driven by send-keys; the test waits for what the pane must show (never for a
fixed time) and reads the tables the program leaves with dbfread.

Usage: shell_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: main_menu, terminal_in_use, exit_stores_settings. Exit 77 (skip) without tmux.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import Failure, leave, main_menu_shown, run_scenario, wait_status  # noqa: E402


def scenario_main_menu(tmux, data):
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    # The menu key of the terminal layer opens the first pull-down of the bar.
    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "│ Declaração (Alt I)")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "│ Declaração (Alt I)")
    leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def scenario_terminal_in_use(tmux, data):
    first = tmux.start("first", data)
    main_menu_shown(tmux, "first")
    second = tmux.start("second", data)
    # The catalogue retries the held folder list for a while and says it is busy; then
    # the start-up stops.
    seen = tmux.wait_for("second", "está em uso", "disponível", timeout=40)
    if seen == "disponível":
        tmux.send("second", "Enter")
        tmux.wait_for("second", "está em uso")
    screen = tmux.screen("second")
    if "O programa KV2024 no terminal 00 está em uso" not in screen:
        raise Failure(f"the second start shows:\n{screen}")
    tmux.send("second", "Enter")
    code = wait_status(second)
    if code == 0:
        raise Failure("the second start ended as a normal run")
    # The first copy goes on undisturbed.
    tmux.send("first", "M-t")
    tmux.wait_for("first", "Confirma saída do programa?")
    tmux.send("first", "n")
    tmux.wait_gone("first", "Confirma saída do programa?")
    main_menu_shown(tmux, "first")
    leave(tmux, "first", first)


def config_row(data):
    try:
        import dbfread
    except ImportError:
        raise Failure("python3-dbfread is not installed")
    rows = list(dbfread.DBF(os.path.join(data, "CONFIG.DBF"), encoding="cp850"))
    if len(rows) != 1:
        raise Failure(f"CONFIG.DBF holds {len(rows)} rows")
    return rows[0]


def scenario_exit_stores_settings(tmux, data):
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    # Declining the question goes back to the main menu.
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", "Confirma saída do programa?")
    tmux.send("kv", "n")
    tmux.wait_gone("kv", "Confirma saída do programa?")
    main_menu_shown(tmux, "kv")
    if os.path.exists(status):
        raise Failure("the program ended although the exit was declined")
    leave(tmux, "kv", status)

    row = config_row(data)
    today = datetime.date.today()
    expected = {
        "NRO_TERM": "00",
        # Empty in a new row: the start-up names the agenda user, the exit stores it.
        "NOMEAG": "USUARIO DO TERMINAL 00",
        "ROTADOANO": data,
        "DIRTRAB": data,
        "OPCIRPF": "J",
    }
    for field, value in expected.items():
        if (row[field] or "").strip() != value:
            raise Failure(f"CONFIG.{field} is {row[field]!r}, expected {value!r}")
    if row["ULTBACK"] not in (today, today - datetime.timedelta(days=1)):
        raise Failure(f"CONFIG.ULTBACK is {row['ULTBACK']!r}")


SCENARIOS = {
    "main_menu": scenario_main_menu,
    "terminal_in_use": scenario_terminal_in_use,
    "exit_stores_settings": scenario_exit_stores_settings,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "shell's"))
