#!/usr/bin/python3
"""variable_income_tmux_test.py: the SELIC rates form and the variable-income page in tmux.

From the main menu, Opções > SELIC > cadastro SELIC: an absurd rate is refused with its
reason and the form stays; a sound one, confirmed, is stored in a new month of the table.
Then a declaration's variable-income page (F9): a month's sale with a gain and the tax
paid on it are typed into the statement, Esc stores it, and the exclusively taxed page
shows the gain less the tax paid. The tables are read back with dbfread.

Usage: variable_income_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip)
without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, declaration_menu, leave_declaration, main_menu_shown,  # noqa: E402
                    no_error_log, open_declaration, scenario_main, started, table_rows,
                    walk)

CPF = "52998224725"
TODAY = "KV_TEST_TODAY=20/02/2025"


def selic_form(tmux, status):
    declaration_menu(tmux, "Right", "│ Gravar os dados")
    tmux.send("kv", *["Down"] * 7, "Right")
    tmux.wait_for("kv", "cadastro SELIC")
    tmux.send("kv", "Enter")
    # The form opens on the table's last month, December 2024, with its rate.
    tmux.wait_for("kv", "Selic   0,93 %")
    tmux.type("kv", "01")
    tmux.wait_for("kv", "Janeiro")
    tmux.type("kv", "2025")
    tmux.type("kv", "55")
    tmux.wait_for("kv", "absurda")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "absurda")
    tmux.type("kv", "1,01")
    tmux.wait_for("kv", "Confirma a altera")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Confirma a altera")
    tmux.wait_gone("kv", "Selic ")
    main_menu_shown(tmux, "kv")


def stored_selic(data):
    rates = {row["ANOMES"].strip(): row["TJM"] for row in table_rows(data, "UFIRM")}
    if rates.get("202501") != 1.01:
        raise Failure(f"January 2025 was not stored at 1,01: {rates.get('202501')!r}")
    if any(rate is not None and rate > 10 for rate in rates.values()):
        raise Failure("an absurd rate reached the SELIC table")
    if rates.get("202412") != 0.93:
        raise Failure(f"December 2024 changed: {rates.get('202412')!r}")


def variable_income(tmux, data, status):
    open_declaration(tmux, CPF)
    tmux.send("kv", "F9")
    tmux.wait_for("kv", "Mercado/Ativo em Operacao Comum")
    # January of line 1: a sale with a gain of 10.000,00.
    tmux.type("kv", "10000")
    tmux.wait_for("kv", "1.500,00")  # line 18, the 15 % tax, computed at once
    # January of line 28: the tax paid.
    tmux.send("kv", *["Down"] * 27)
    tmux.wait_for("kv", "28.Imposto Pago")
    tmux.type("kv", "1500")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Mercado/Ativo em Operacao Comum")
    # The exempt income page first; Tab goes on to the exclusively taxed one.
    walk(tmux, ("F3", "TAB Proxima pagina"), ("Tab", "05.Ganhos líquidos em Renda variável"))
    line = next(l for l in tmux.screen("kv").splitlines() if "05.Ganhos líquidos" in l)
    if "8.500,00" not in line:
        raise Failure(f"the exclusively taxed page does not show the gain less the tax paid:\n"
                      f"{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    leave_declaration(tmux, status)


def stored_statement(data):
    lines = {}
    for row in table_rows(data, "IMP0724"):
        if row["TIPO_BEM"] == 4:
            lines[(int(row["RVAR_NRO"]), row["DAY_TRADE"])] = row["REC_MES01"]
    expected = {(1, "1"): 10000, (14, "1"): 10000, (16, "1"): 10000, (18, "1"): 1500,
                (20, "1"): 1500, (27, "1"): 1500, (28, "1"): 1500}
    if lines != expected:
        raise Failure(f"the stored variable-income lines are {lines}, not {expected}")


def scenario(tmux, data):
    status = started(tmux, data, settings=[TODAY])
    selic_form(tmux, status)
    stored_selic(data)
    variable_income(tmux, data, status)
    stored_statement(data)
    no_error_log(data)


def main():
    return scenario_main({"variable_income": scenario}, "variable_income",
                         "variable-income page")


if __name__ == "__main__":
    sys.exit(main())
