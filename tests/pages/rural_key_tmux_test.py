#!/usr/bin/python3
"""rural_key_tmux_test.py: the rural key right after the rural activity is marked, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A new taxpayer's
identification page starts on the rural-activity answer:
- "S" typed there and F12 (or, for another taxpayer, Alt+F2) at once: the first key opens
  the rural page, never the summary;
- "N" typed there: F12 and Alt+F2 both open the tax summary, silently (no box that the
  taxpayer has no rural activity), from the identification page and from the declaration
  window between pages;
- the same from the identification page with the character-cell top bar (menu style "N").

Usage: rural_key_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, answer_inclusion, leave, leave_declaration, no_error_log,  # noqa: E402
                    scenario_main, start_declaration, started, walk)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "workspace"))
from navigation_tmux_test import set_config  # noqa: E402

WITH_RURAL = {"F12": "52998224725", "M-F2": "11144477735"}
WITHOUT_RURAL = "39053344705"
TOP_BAR_TAXPAYERS = {"s": "86288366757", "n": "71428793860"}
IDENTIFICATION = "Tit.Eleitor"
RURAL_PAGE = "IDENTIFICAÇÃO DA ATIVIDADE E DO IMÓVEL EXPLORADO"
SUMMARY = "Declaração Simplificada"
NO_RURAL = "Esse contribuinte não esta selecionado"
SELECTION = "F1=Nome F2=CPF F3=Stat"


def answered(tmux, letter):
    """The rural answer typed on a new taxpayer's identification page and taken."""
    tmux.wait_for("kv", IDENTIFICATION)
    tmux.run("send-keys", "-t", "kv", "-l", letter)
    tmux.wait_for("kv", "ZUTural " + letter.upper())


def opens(tmux, key, shown, other):
    """The key opens the page that shows `shown`; the page that shows `other` is not what
    it opened, and no box says the taxpayer has no rural activity."""
    tmux.send("kv", key)
    seen = tmux.wait_for("kv", shown, other, NO_RURAL)
    if seen != shown:
        raise Failure(f"{key} opened {seen!r}, not {shown!r}:\n{tmux.screen('kv')}")
    # A box would come over the page it opened.
    time.sleep(1.0)
    if NO_RURAL in tmux.screen("kv"):
        raise Failure(f"{key} told that there is no rural activity:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", shown)


def with_rural(tmux, data, key):
    status = start_declaration(tmux, data, WITH_RURAL[key])
    answered(tmux, "s")
    opens(tmux, key, RURAL_PAGE, SUMMARY)
    leave_declaration(tmux, status)


def scenario(tmux, data):
    # Marked, and the key at once: F12 for one new taxpayer, Alt+F2 for another.
    for key in WITH_RURAL:
        with_rural(tmux, data, key)

    # Without rural activity both keys go to the summary, from the page and between pages.
    status = start_declaration(tmux, data, WITHOUT_RURAL)
    answered(tmux, "n")
    opens(tmux, "F12", SUMMARY, RURAL_PAGE)
    for key in ("F12", "M-F2"):
        opens(tmux, key, SUMMARY, RURAL_PAGE)
    walk(tmux, ("F6", IDENTIFICATION))
    opens(tmux, "M-F2", SUMMARY, RURAL_PAGE)
    leave_declaration(tmux, status)

    # The character-cell top bar: a new taxpayer starts at its "Iden." menu; from his
    # identification page the keys go as in the native style.
    set_config(data, "OPCIRPF", "N")
    for letter, cpf in TOP_BAR_TAXPAYERS.items():
        status = started(tmux, data)
        tmux.send("kv", "M-i")
        tmux.wait_for("kv", SELECTION)
        tmux.run("send-keys", "-t", "kv", "-l", cpf)
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "Inclui?")
        answer_inclusion(tmux, "kv")
        walk(tmux, (None, "Identificação   F6"), ("Enter", IDENTIFICATION))
        answered(tmux, letter)
        if letter == "s":
            opens(tmux, "F12", RURAL_PAGE, SUMMARY)
        else:
            for key in ("F12", "M-F2"):
                opens(tmux, key, SUMMARY, RURAL_PAGE)
                walk(tmux, (None, "Identificação   F6"), ("Enter", IDENTIFICATION))
        # The top bar may ask before it leaves the declaration saving it.
        tmux.send("kv", "M-t")
        if tmux.wait_for("kv", "Termina a Declaração?", SELECTION) != SELECTION:
            walk(tmux, ("s", SELECTION))
        walk(tmux, ("Escape", "Alt+F10 ou clique na barra: menu"))
        leave(tmux, "kv", status)
    no_error_log(data)


def main():
    return scenario_main({"rural_key": scenario}, "rural_key", "rural key")


if __name__ == "__main__":
    sys.exit(main())
