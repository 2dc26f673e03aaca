#!/usr/bin/python3
"""gain_only_property_tmux_test.py: the sale of the taxpayer's only property typed once.

F8 opens the holder's real-estate gains; Ins opens a new gain, whose fields are typed once,
in the form's order: the only property ("S" before the sale value is typed), no asset item,
a house described with the dates of its purchase and sale, bought in 2015 for 250.000,00
and sold in 2023 for 400.000,00, paid at once. One pass through the form exempts it: the
reduction column shows "S", the gain's reduction line reads "Reducao Unic Imovel" and no
tax is due (without the exemption it is 14.286,42). On the way:
- a negative cost is refused with its message, in the form and on the grid of its cost
  rows (the house is bought "in lots", one row), and the cost stays 250.000,00;
- the description keeps the slashes of its dates;
- the street type looked up is shown in its own field, not over the "Bairro" caption, and
  the description's field leaves the frame line under it whole;
- "%diferimento" stays blank for a sale paid at once.
Back on the page, the page's title box is there again over the list. The table read with
dbfread holds the exempt gain.

Usage: gain_only_property_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, gone, leave_declaration, no_error_log, scenario_main,  # noqa: E402
                    start_declaration, table_rows, wait_screen, walk)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gain_form_tmux_test as gain_form  # noqa: E402

CPF = "52998224725"
TODAY = "KV_TEST_TODAY=20/02/2024"
FORM = "Unico imovel"
LIST_TOTAL = "Totais........"
TITLE = "Cálculo do Ganho de Capital de Bem Imóvel"
FRAME_ROW_7 = ("├Especificação do Bem ─┬─Lei 11.196/art.39──┬───────────────────┬"
               "──────────────┤")
COST_ROWS = "%Custo %Red FR 1  FR 2"
DESCRIPTION = "CASA COMPRADA EM 10/05/2015 VENDIDA EM 12/06/2023"


def row_of(screen, n):
    """Row n of the form (its frame starts on the pane's second line, under the bar)."""
    lines = screen.splitlines()
    return lines[n + 1] if n + 1 < len(lines) else ""


def wait_cursor_at(tmux, row, col, timeout=15.0):
    """Waits until the cursor stands on row, col of the form."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        at = tmux.run("display-message", "-p", "-t", "kv", "#{cursor_y} #{cursor_x}").stdout.split()
        if at == [str(row + 1), str(col)]:
            return
        time.sleep(0.05)
    raise Failure(f"the cursor never reached {row},{col}:\n{tmux.screen('kv')}")


def field(tmux, text, wait=None):
    tmux.type("kv", text)
    if wait:
        tmux.wait_for("kv", wait)


def type_gain(tmux):
    tmux.send("kv", "IC")  # Insert: a new gain
    tmux.wait_for("kv", FORM)
    gain_form.no_asset_item(tmux)
    field(tmux, "S")                       # the only property, before the sale value
    field(tmux, "N")                       # small value
    gain_form.sold_to_fulano(tmux)
    field(tmux, DESCRIPTION)
    field(tmux, "10052015")                # bought
    field(tmux, "12062023")                # sold in the base year
    field(tmux, "400000")                  # sale value
    field(tmux, "")                        # no brokerage
    # A negative cost is refused with its message; the cursor stays in the cost.
    tmux.run("send-keys", "-t", "kv", "-l", "--", "-250000")
    walk(tmux, ("Enter", "não pode ser negativo"), ("Enter", gone("não pode ser negativo")))
    field(tmux, "250000")
    before = tmux.picture("kv")
    field(tmux, "N")                       # no reinvestment in another property
    tmux.wait_changed("kv", before)
    # The address's fields are drawn as the cursor reaches them: the frame and the
    # description are awaited whole under them.
    wait_screen(tmux, lambda screen: row_of(screen, 7) == FRAME_ROW_7,
                "the frame line under the description is painted over")
    wait_screen(tmux, lambda screen: DESCRIPTION in row_of(screen, 6),
                "the description lost the slashes of its dates")
    field(tmux, "RUA", "RUA")              # the street type, looked up
    wait_screen(tmux, lambda screen: "│Bairro" in row_of(screen, 14) and
                row_of(screen, 12)[5:8] == "RUA", "the street type is not shown in its field")
    field(tmux, "DAS FLORES")
    field(tmux, "10")
    field(tmux, "")
    field(tmux, "CENTRO")
    field(tmux, "")                        # no postal code
    field(tmux, "SP", "│UF SP")
    field(tmux, "SAO PAULO", "CidadeSão Paulo")
    field(tmux, "S")                       # bought in lots: its cost rows on their grid
    field(tmux, "N")                       # paid at once
    field(tmux, "")                        # tax paid: none; the input ends and is confirmed
    # The cost rows: a negative cost typed over the row's cost is refused with its message
    # and the cursor stays in the cell; Esc leaves the cost as it was.
    tmux.wait_for("kv", COST_ROWS)
    tmux.send("kv", "End")
    tmux.run("send-keys", "-t", "kv", "-l", "--", "-5000")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "O custo de aquisição não pode ser negativo.")
    walk(tmux, ("Enter", gone("O custo de aquisição não pode ser negativo.")),
         ("Escape", "│10/05/2015│   250.000,00  │"), ("Escape", gone(COST_ROWS)))
    # Confirmed, the form is shown again with the cursor on its first input.
    wait_cursor_at(tmux, 2, 33)
    screen = tmux.screen("kv")
    if row_of(screen, 1)[64] != "S":
        raise Failure(f"the reduction column does not show the exemption:\n{screen}")
    if "Reducao Unic Imovel" not in row_of(screen, 19) or "14.286,42" in screen or \
            row_of(screen, 21)[65:79].strip() not in ("", "0,00"):
        raise Failure(f"the only property is taxed:\n{screen}")
    if row_of(screen, 10)[13:23].strip():
        raise Failure(f"a sale paid at once shows a deferral percentage:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", FORM)
    tmux.wait_for("kv", LIST_TOTAL)
    screen = tmux.screen("kv")
    if TITLE not in screen:
        raise Failure(f"the page's title box is gone after the gain:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", LIST_TOTAL)


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF, settings=[TODAY])
    tmux.wait_for("kv", "TAB=", "1=PJ 2=PF")
    tmux.send("kv", "F8")
    tmux.wait_for("kv", LIST_TOTAL)
    if TITLE not in tmux.screen("kv"):
        raise Failure(f"the page has no title box:\n{tmux.screen('kv')}")
    type_gain(tmux)
    leave_declaration(tmux, status)

    gains = [r for r in table_rows(data, "IMP0724") if r["TIPO_BEM"] == 1]
    if len(gains) != 1:
        raise Failure(f"the gain table holds {len(gains)} real-estate gains, not 1")
    g = gains[0]
    expected = {"UNIC_IMOV": "S", "USU_440": "N", "VAL_ALI": 400000, "CUS_ATUAL": 250000,
                "VAL_IMPOSV": 0, "ESPC_BEM": DESCRIPTION, "RUAIMO": "RUA"}
    wrong = {k: g[k] for k, v in expected.items()
             if (g[k].strip() if isinstance(g[k], str) else g[k]) != v}
    if wrong:
        raise Failure(f"the stored gain differs from {expected}: {wrong}")
    no_error_log(data)


def main():
    return scenario_main({"only_property": scenario}, "only_property", "only-property gain")


if __name__ == "__main__":
    sys.exit(main())
