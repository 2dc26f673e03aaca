#!/usr/bin/python3
"""cloud_folder_tmux_test.py: the folder dialog of "Cadastro de Clientes" (sending the
clients to the cloud service), its keys as its line tells them, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. The dialog
"Envio dos Clientes para a Nimbora - F1 seleciona as pastas" proposes the current folder
and says on its line "Enter confere a pasta; em seguida Esc segue para o envio dos
clientes". Esc at once gives up: the main menu is back. Enter, then Esc, goes on to the
selection grid of the folder's clients ("Envia para Nuvem"); left without a mark, the
sending says nobody was marked.

Usage: cloud_folder_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without
tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cloud_tmux_test import cloud_item  # noqa: E402
from kvtmux import (back_to_menu, expect, gone, leave, main_menu_shown,  # noqa: E402
                    scenario_main, started, walk)

TITLE = "Envio dos Clientes para a Nimbora - F1 seleciona as pastas"
LINE = "Enter confere a pasta; em seguida Esc segue para o envio dos clientes"


def dialog(tmux, data):
    tmux.wait_for("kv", TITLE)
    tmux.wait_for("kv", LINE)
    expect(tmux, "Drive e a Pasta para enviar dados para a Nimbora", data + "/")


def folder_keys(tmux, data):
    status = started(tmux, data)
    cloud_item(tmux, 1)
    dialog(tmux, data)
    walk(tmux, ("Escape", gone(TITLE)))
    main_menu_shown(tmux, "kv")
    cloud_item(tmux, 1)
    dialog(tmux, data)
    tmux.send("kv", "Enter")
    time.sleep(0.3)
    walk(tmux, ("Escape", "Envia para Nuvem"), ("Escape", "Nenhum contribuinte foi marcado"))
    back_to_menu(tmux, "Enter", TITLE)
    leave(tmux, "kv", status)


if __name__ == "__main__":
    sys.exit(scenario_main({"folder_keys": folder_keys}, "folder_keys", "cloud_folder"))
