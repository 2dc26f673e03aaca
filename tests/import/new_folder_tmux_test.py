#!/usr/bin/python3
"""new_folder_tmux_test.py: the folder dialog of the imports creating a new destination
folder, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. In the import
window, "Bens no formato XML" opens the folder dialog; the origin is an existing folder
without XML files, the destination a folder that does not exist. Enter asks "Cria a nova
pasta?"; Sim creates it, and the dialog, which comes back after every pass until it is
left with Esc, says on its line that the folder was created and how to go on. Esc goes
on: the origin holds no XML file and the import says so; the line no longer tells of the
new folder.

Usage: new_folder_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without
tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvimport import replace_field, started_window  # noqa: E402
from kvtmux import Failure, gone, leave, scenario_main, walk  # noqa: E402

CREATED = "Pasta criada. Tecle Esc para seguir, ou corrija e tecle Enter."


def new_destination(tmux, data):
    status = started_window(tmux, data)
    walk(tmux, ("M-F10", "Bens no formato XML"),
         ("x", "Drive e a Pasta  do Arquivo com a extensao .XML"))
    origin = os.path.join(tmux.tmp, "origem")
    os.makedirs(origin)
    destination = os.path.join(tmux.tmp, "nova")
    replace_field(tmux, origin)
    replace_field(tmux, destination)
    walk(tmux, (None, "Cria a nova pasta?"), ("s", gone("Cria a nova pasta?")), (None, CREATED))
    if not os.path.isdir(destination):
        raise Failure(f"the new folder {destination} was not created")
    walk(tmux, ("Escape", "O local escolhido não contém os arquivos solicitados"))
    if CREATED in tmux.screen("kv"):
        raise Failure(f"the line still tells of the new folder:\n{tmux.screen('kv')}")
    walk(tmux, ("Enter", gone("O local escolhido não contém os arquivos solicitados")))
    walk(tmux, ("Escape", gone("Buscar de programas da Dravenco")))
    leave(tmux, "kv", status)


if __name__ == "__main__":
    sys.exit(scenario_main({"new_destination": new_destination}, "new_destination",
                           "new_folder"))
