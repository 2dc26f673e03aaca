#!/usr/bin/python3
"""forms_over_menu_tmux_test.py: the office forms that open over the menu bar, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. From "Opções",
"E-mail" > "Prepara o Email", "Valores a Cobrar" > "Conta de cobrança (boletos)" and
"Valores a Cobrar" > "Valor a cobrar" (the first item) each open a form whose caption
takes the menu line: while the form is open the menu line holds its caption alone (no
piece of the menu bar beside it) and the row under it no piece of the main screen's hint
("Alt+T: terminar"); Esc closes it and the main screen is back whole, the menu bar and the
hint row as they were.

Usage: forms_over_menu_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "print"))
from kvtmux import (MENU_LINE, Failure, gone, leave, main_menu_shown,  # noqa: E402
                    scenario_main, started, walk)
from print_tmux_test import open_menu  # noqa: E402

HINT_ROW = "    Alt+F10 ou clique na barra: menu    Alt+I: declaração    Alt+T: terminar"

# The forms: the "Opções" item (Downs from its first), the submenu item (Downs), the caption
# and a text of the form to wait for.
FORMS = [
    (12, 1, "Prepara o Email", "Assunto:"),
    (4, 0, "Valor a cobrar", "Por Minuto"),
    (4, 1, "Configura o Boleto para o Itaú", "Carteira"),
]


def opened(tmux, item, sub, text):
    open_menu(tmux, 1, "Local de trabalho")
    for _ in range(item):
        tmux.send("kv", "Down")
        time.sleep(0.15)
    tmux.send("kv", "Right")
    time.sleep(0.3)
    for _ in range(sub):
        tmux.send("kv", "Down")
        time.sleep(0.15)
    walk(tmux, ("Enter", text))


def whole_after(tmux, caption, text):
    """The form over the menu bar shows nothing of what it covers; Esc brings it all back."""
    rows = tmux.screen("kv").splitlines()
    if rows[0].strip() != caption:
        raise Failure(f"the menu line beside the caption {caption!r} shows {rows[0]!r}")
    if "rminar" in rows[2] or "Fim" in rows[0]:
        raise Failure(f"pieces of the main screen show beside {caption!r}:\n{tmux.screen('kv')}")
    walk(tmux, ("Escape", gone(text)))
    main_menu_shown(tmux, "kv")
    rows = tmux.screen("kv").splitlines()
    if rows[0] != MENU_LINE or rows[2] != HINT_ROW:
        raise Failure(f"the main screen is not back whole after {caption!r}:\n{tmux.screen('kv')}")


def forms(tmux, data):
    status = started(tmux, data)
    for item, sub, caption, text in FORMS:
        opened(tmux, item, sub, text)
        whole_after(tmux, caption, text)
    leave(tmux, "kv", status)


if __name__ == "__main__":
    sys.exit(scenario_main({"forms": forms}, "forms", "forms_over_menu"))
