#!/usr/bin/python3
"""End-to-end test of a start on a shared folder while another terminal works in an office
option: kv2024 runs as two terminals in detached tmux sessions of 80x27 over one data
folder; the office record left is read with dbfread, a reader independent of ours.

option_open_on_other_terminal: terminal 00 stores fee rates in Opções > Valores a Cobrar
and opens that form again (the office record open there); terminal 01 starts meanwhile
straight to its main menu, with no box about the record, and its fee form shows the rates
of terminal 00; once terminal 00 has left the form, rates typed on terminal 01 are the
ones stored.

Usage: settings_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (MENU_LINE, Failure, back_to_menu, declaration_menu, expect,  # noqa: E402
                    leave, main_menu_shown, run_scenario, started, walk)

FEE_MARK = "├ Contador do tempo ─────┤"


def fee_form(tmux, name):
    """Opções > Valores a Cobrar > Valores a Cobrar on the terminal's session."""
    declaration_menu(tmux, "Right", "│ Valores a Cobrar", name=name)
    walk(tmux, ("v", "Arquivo de Remessa dos boletos"), ("v", FEE_MARK), name=name)
    tmux.wait_for(name, "Informe o valor a cobrar por minuto")


def rates_typed(tmux, name, terminal, *rates):
    fee_form(tmux, name)
    for typed in rates:
        tmux.type(name, typed)
    tmux.wait_gone(name, FEE_MARK)
    main_menu_shown(tmux, name, terminal)


def office_rates(data):
    import dbfread
    path = [os.path.join(data, n) for n in os.listdir(data) if n.upper() == "DEFINE.DBF"][0]
    office = list(dbfread.DBF(path, encoding="cp1252"))
    return [office[0][f] for f in ("VAL_SEG", "VAL_BYTE", "VAL_MIN", "TEMP_DES")], len(office)


def scenario_option_open_on_other_terminal(tmux, data):
    first = started(tmux, data, name="t0")
    rates_typed(tmux, "t0", "00", "2.5", "0.4", "150", "10")
    # Terminal 00 stays in the option.
    fee_form(tmux, "t0")
    second = tmux.start("t1", data, terminal="01")
    seen = tmux.wait_for("t1", MENU_LINE, "não está disponível", timeout=30)
    if seen != MENU_LINE:
        raise Failure(f"terminal 01 was told at its start:\n{tmux.screen('t1')}")
    main_menu_shown(tmux, "t1", "01")
    # The settings were read, shared, by the start.
    fee_form(tmux, "t1")
    expect(tmux, "│Por Minuto       2,50   │", "│Por KByte        0,40   │",
           "│Mínimo         150,00   │", "│Desligar após  10  min. │", name="t1")
    tmux.send("t1", "Escape")
    tmux.wait_gone("t1", FEE_MARK)
    main_menu_shown(tmux, "t1", "01")
    # Terminal 00 leaves the option; what terminal 01 types then is stored.
    back_to_menu(tmux, "Escape", FEE_MARK, name="t0")
    rates_typed(tmux, "t1", "01", "3", "0.5", "200", "15")
    leave(tmux, "t1", second)
    leave(tmux, "t0", first)
    rates, rows = office_rates(data)
    if rates != [3, 0.5, 200, 15] or rows != 1:
        raise Failure(f"the office record holds {rates} in {rows} rows")


if __name__ == "__main__":
    sys.exit(run_scenario({"option_open_on_other_terminal": scenario_option_open_on_other_terminal},
                          "office settings on two terminals"))
