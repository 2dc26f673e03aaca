#!/usr/bin/python3
"""error_log_tmux_test.py: Ctrl-O, the error-log viewer, from the main menu in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder, with UI_EDITOR
a stand-in editor that notes the file it is given. Without error.log in the work folder,
Ctrl-O says there is none and opens nothing; Enter closes the box and the main menu is
back. With an error.log written there, Ctrl-O opens it in the editor and says nothing.

Usage: error_log_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without
tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (WAIT_SCALE, Failure, back_to_menu, leave, scenario_main,  # noqa: E402
                    started)

NONE = "Não há error.log na pasta de trabalho: nenhum erro registrado."


def editor(tmp):
    script = os.path.join(tmp, "editor.sh")
    calls = os.path.join(tmp, "editor-calls.txt")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\necho "$@" >> "{calls}"\n')
    os.chmod(script, 0o755)
    return script, calls


def viewer(tmux, data):
    script, calls = editor(tmux.tmp)
    status = started(tmux, data, settings=[f"UI_EDITOR={script}"])
    tmux.send("kv", "C-o")
    tmux.wait_for("kv", NONE)
    back_to_menu(tmux, "Enter", NONE)
    if os.path.exists(calls):
        raise Failure(f"an editor was started without a log: {open(calls).read()!r}")
    log = os.path.join(data, "error.log")
    with open(log, "w") as f:
        f.write("---- Erro inesperado\n")
    tmux.send("kv", "C-o")
    deadline = time.monotonic() + 15 * WAIT_SCALE
    while not os.path.exists(calls) and time.monotonic() < deadline:
        time.sleep(0.05)
    if not os.path.exists(calls) or open(calls).read().split() != [log]:
        raise Failure(f"the log was not opened in the editor:\n{tmux.screen('kv')}")
    # No box follows the editor: the exit question comes straight on Alt+T.
    leave(tmux, "kv", status)


if __name__ == "__main__":
    sys.exit(scenario_main({"viewer": viewer}, "viewer", "error_log"))
