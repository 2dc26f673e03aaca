#!/usr/bin/python3
"""page_walk_tmux_test.py: the keys that walk the declaration's pages, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder; a new taxpayer
is created and the pages are walked the way a user walks them: Tab through the company
income, its accumulated income (RRA) and on; Tab through the parts of the office page;
the exclusively taxed list, whose page keys open their pages as on every page; PgUp from
the balance back to the summary; and a page key from the list of assets alone.

Usage: page_walk_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import Failure, leave_saving, pressed, scenario_main, start_declaration  # noqa: E402

CPF = "52998224725"
COMPANY_INCOME = "RENDIMENTOS TRIBUTÁVEIS E ISENTOS RECEBIDOS DE PESSOAS JURÍDICAS"
ACCUMULATED_INCOME = "(RRA) RENDIMENTOS TRIBUTÁVEIS DE PESSOA JURÍDICA RECEBIDOS ACUMULADAMENTE"
PERSON_INCOME = "Rend. Tribut.Recebido de P.Físicas"
OFFICE = "Tem procuração do e-CAC"
NOTES = "Notas Pessoais"
EXCLUSIVE = "RENDIMENTOS SUJEITOS A TRIBUTAÇÃO EXCLUSIVA NA FONTE"
ASSETS_ONLY = "(8)DECLARAÇÃO DE BENS"
ASSETS_AND_DEBTS = "DÍVIDAS E ONUS REAIS"
BALANCE = "R E C E I T A S"
SUMMARY = "Declaração Simplificada"


def step(tmux, key, shown, gone=None, what=""):
    """Sends the key and waits for the page it must show (and the one it must leave)."""
    tmux.send("kv", key)
    try:
        tmux.wait_for("kv", shown, timeout=5.0)
        if gone:
            tmux.wait_gone("kv", gone, timeout=5.0)
    except Failure as failure:
        raise Failure(f"{what}: {failure}")


def still_shown(tmux, key, shown, not_shown, what):
    """Sends a key the page must ignore: after a moment the page is still there."""
    tmux.send("kv", key)
    time.sleep(1.0)
    screen = tmux.screen("kv")
    if shown not in screen or not_shown in screen:
        raise Failure(f"{what}: the page did not ignore the key:\n{screen}")


def walks(tmux, data):
    status = start_declaration(tmux, data, CPF)

    # Page 1: the company income, then its accumulated income, then page 2.
    step(tmux, "F1", COMPANY_INCOME, what="F1")
    step(tmux, "Tab", ACCUMULATED_INCOME, COMPANY_INCOME, "Tab on the company income")
    step(tmux, "Tab", PERSON_INCOME, ACCUMULATED_INCOME, "Tab on the accumulated income")
    step(tmux, "BTab", ACCUMULATED_INCOME, PERSON_INCOME, "Shift+Tab on page 2")
    step(tmux, "BTab", COMPANY_INCOME, ACCUMULATED_INCOME, "Shift+Tab on the accumulated income")

    # Page 11: the office form, its findings, the notes, then page 1.
    step(tmux, "F11", OFFICE, what="F11")
    pressed(tmux, "Tab")              # to the findings, on the same page
    try:
        tmux.wait_for("kv", OFFICE)
    except Failure:
        raise Failure(f"Tab on the office form left the page:\n{tmux.screen('kv')}")
    step(tmux, "Tab", NOTES, what="Tab on the findings")
    step(tmux, "Tab", COMPANY_INCOME, OFFICE, "Tab on the notes")

    # A page key on the exclusively taxed list opens its page, as on every page; a key
    # that is none of the declaration's leaves the list where it is.
    step(tmux, "F3", "01.Bolsa de Estudo", what="F3")
    step(tmux, "Tab", EXCLUSIVE, "01.Bolsa de Estudo", "Tab on the exempt income")
    still_shown(tmux, "x", EXCLUSIVE, ASSETS_AND_DEBTS, "a letter on the exclusively taxed list")
    step(tmux, "F5", ASSETS_AND_DEBTS, EXCLUSIVE, "F5 on the exclusively taxed list")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", ASSETS_AND_DEBTS, timeout=5.0)

    # PgUp on the balance goes back to the summary.
    step(tmux, "F10", BALANCE, what="F10")
    step(tmux, "PageUp", SUMMARY, BALANCE, "PgUp on the balance")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", SUMMARY, timeout=5.0)

    # A page key from the list of assets alone opens its page, which stays open.
    step(tmux, "M-x", ASSETS_ONLY, what="Alt+X")
    step(tmux, "F5", ASSETS_AND_DEBTS, ASSETS_ONLY, "F5 on the list of assets alone")
    time.sleep(1.0)
    if ASSETS_AND_DEBTS not in tmux.screen("kv"):
        raise Failure(f"the assets page closed by itself:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", ASSETS_AND_DEBTS, timeout=5.0)

    leave_saving(tmux, status, data)


def main():
    return scenario_main({"walks": walks}, "walks", "page walk")


if __name__ == "__main__":
    sys.exit(main())
