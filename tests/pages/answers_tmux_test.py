#!/usr/bin/python3
"""answers_tmux_test.py: keys typed where a page does not expect them, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder, without a
postal-code service. A new taxpayer's identification page starts on the rural-activity
answer: a letter it does not take is refused as it is typed, told on the status line, and
the name and birth date typed after the right answer land in their fields. The CEP keeps
the cursor after the box that the look-up is not configured, and a street-type list closed
leaves nothing of its title on the page. The exclusively taxed income page (F3, then Tab)
obeys the page keys; the accumulated-income form names the other taxation beside the
answer; the menu bar spells its income menus the same with and without dependants.

Usage: answers_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, identification_to_postal_code, leave,  # noqa: E402
                    leave_declaration, main_menu_shown, scenario_main, start_declaration,
                    walk)

CPF = "52998224725"
NAME = "JOAO DA SILVA"
REFUSAL = "Digite S de sim ou N de não"
HELP = "TAB=Cálculo do Imposto"
NOT_CONFIGURED = "A busca do endereço pelo CEP não está configurada"
LIST_TITLE = "F1- Ordena pe"
BAR = " Rend. P.Jur.(F1)  Rend. pFis(F2)  isEnto(F3)"


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)


def entered(tmux, text):
    typed(tmux, text)
    tmux.send("kv", "Enter")


def row_with(tmux, label):
    for line in tmux.screen("kv").splitlines():
        if label in line:
            return line
    raise Failure(f"no row shows {label!r}:\n{tmux.screen('kv')}")


def settle(tmux):
    time.sleep(0.6)


def rural_answer_refuses_at_once(tmux):
    """The page starts on the rural answer; "J" is refused at once and visibly, and the
    "N" after it is taken; the name and the date then reach their own fields."""
    tmux.wait_for("kv", "Tit.Eleitor")
    typed(tmux, "J")
    try:
        tmux.wait_for("kv", REFUSAL, timeout=5.0)
    except Failure as failure:
        raise Failure(f"a wrong letter in the rural answer is not refused as typed: {failure}")
    if "ZUTural J" in row_with(tmux, "ZUTural"):
        raise Failure(f"the refused letter stays in the field:\n{tmux.screen('kv')}")
    typed(tmux, "n")
    tmux.wait_for("kv", "ZUTural N")
    tmux.wait_gone("kv", REFUSAL)  # the help line comes back with the key taken
    tmux.wait_for("kv", HELP)
    tmux.send("kv", "Enter")
    entered(tmux, NAME)
    typed(tmux, "01021980")
    tmux.wait_for("kv", "Nascimento 01/02/1980")
    if "Nome" + NAME not in row_with(tmux, "Nome"):
        raise Failure(f"the name typed after the answer is lost:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")


def postal_code_keeps_the_cursor(tmux):
    """On to the CEP; the box that the look-up is not configured keeps the cursor on the
    CEP, so the code typed after it is the CEP's; a street-type list closed leaves no
    trace of its title."""
    identification_to_postal_code(tmux)
    settle(tmux)
    tmux.send("kv", "Enter")            # the CEP left empty: the look-up speaks
    tmux.wait_for("kv", NOT_CONFIGURED)
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", NOT_CONFIGURED)
    typed(tmux, "01001000")
    try:
        tmux.wait_for("kv", "CEP01001-000", timeout=5.0)
    except Failure as failure:
        raise Failure(f"the CEP typed after the box lands elsewhere: {failure}")
    if "XYZ" in row_with(tmux, "Tipo"):
        raise Failure(f"the street type took keys:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")            # accepted now that the look-up is off
    entered(tmux, "XYZ")                # no such street type: its list opens
    tmux.wait_for("kv", LIST_TITLE)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "AEROPORTO")
    settle(tmux)
    screen = tmux.screen("kv")
    if "Ordena" in screen:
        raise Failure(f"the closed list left its title on the page:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Tit.Eleitor")


def exclusive_page_obeys_page_keys(tmux):
    """F3, Tab: the exclusively taxed income; F7 opens the calculation, and F8 from there
    again leaves it for the capital gains."""
    for key, shown in (("F7", "Declaração Simplificada"), ("F8", None)):
        walk(tmux, ("F3", "Bolsa de Estudo"), ("Tab", "TRIBUTAÇÃO EXCLUSIVA"))
        tmux.send("kv", key)
        try:
            tmux.wait_gone("kv", "TRIBUTAÇÃO EXCLUSIVA", timeout=5.0)
        except Failure as failure:
            raise Failure(f"{key} does nothing on the exclusively taxed income: {failure}")
        if shown:
            tmux.wait_for("kv", shown)
        settle(tmux)
        tmux.send("kv", "Escape")
        settle(tmux)


def accumulated_form_names_the_other_taxation(tmux):
    """The accumulated income's form: "S" (annual adjustment) shows "N" after
    "Exclus.Fonte", "N" shows "S"."""
    tmux.send("kv", "M-F10", "Down", "Enter")
    tmux.wait_for("kv", "RECEBIDOS ACUMULADAMENTE")
    entered(tmux, "EMPRESA X")
    settle(tmux)
    tmux.send("kv", "M-=")
    tmux.wait_for("kv", "Exclus.Fonte")
    # Income, pension, withheld tax, payer, alimony, 65+ part, interest: to the taxation.
    for _ in range(7):
        tmux.send("kv", "Enter")
        time.sleep(0.1)
    entered(tmux, "S")
    try:
        tmux.wait_for("kv", "Ajuste Anual S Exclus.Fonte N", timeout=5.0)
    except Failure as failure:
        raise Failure(f"the other taxation is not named: {failure}")
    tmux.send("kv", "Up")
    entered(tmux, "N")
    tmux.wait_for("kv", "Ajuste Anual N Exclus.Fonte S")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Exclus.Fonte")
    tmux.send("kv", "Escape")
    settle(tmux)


def bar_row(tmux):
    return tmux.screen("kv").splitlines()[0]


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF)
    rural_answer_refuses_at_once(tmux)
    postal_code_keeps_the_cursor(tmux)
    if not bar_row(tmux).startswith(BAR):
        raise Failure(f"the bar without dependants reads {bar_row(tmux)!r}")
    exclusive_page_obeys_page_keys(tmux)
    accumulated_form_names_the_other_taxation(tmux)
    leave_declaration(tmux, status)
    # A dependant of the taxpayer: the bar keeps the spelling of its income menus.
    append_rows(data, "IMP0324", [{"cpf": CPF, "nomedepen": "PEDRO DA SILVA",
                                   "codidepen": 21, "cpfdepen": "39053344705"}])
    status = start_declaration(tmux, data, CPF)
    settle(tmux)
    if not bar_row(tmux).startswith(BAR):
        raise Failure(f"the bar with a dependant reads {bar_row(tmux)!r}")
    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "do Dependente")  # the dependants' menu, under the same caption
    tmux.send("kv", "Escape")
    settle(tmux)
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


if __name__ == "__main__":
    sys.exit(scenario_main({"answers": scenario}, "answers", "answers"))
