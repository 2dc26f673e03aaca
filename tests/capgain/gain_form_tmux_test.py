#!/usr/bin/python3
"""gain_form_tmux_test.py: a capital gain typed on page 8 in tmux.

The declaration's menu opens the holder's movable assets in Brazil; Ins opens a new gain,
whose fields are typed in the form's order: a car bought for 30.000,00 and sold for
50.000,00 with 1.000,00 of brokerage. Once confirmed the form shows the tax of 15 % on the
gain of 19.000,00, the page's list shows the gain, and the exclusively taxed page carries
it. The declaration is saved, the program ended and started again: the reopened
declaration shows the same line, and the gain table read with dbfread holds the gain and
its tax. F8 opens the real-estate list, without the car; a new gain there left with Tab
before its acquirer is ended after the question and the next page opens.

Usage: gain_form_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, leave_declaration, no_error_log, scenario_main,  # noqa: E402
                    start_declaration, table_rows, walk)

CPF = "52998224725"
TODAY = "KV_TEST_TODAY=20/02/2024"
FORM = "Sujeito a Registro"
LIST_TOTAL = "Totais........"


def open_movables(tmux):
    # The declaration shows a page (a new taxpayer's identification) or its keys' legend
    # first; the menu is asked once it does.
    tmux.wait_for("kv", "TAB=", "1=PJ 2=PF")
    walk(tmux, ("M-F10", "│ Rendimentos (F1)"), ((*["Right"] * 8,), "Gcap em bens Imóveis"),
         (("Down", "Right"), "Gcap no Brasil"), ("Enter", LIST_TOTAL))


def field(tmux, text, wait=None):
    tmux.type("kv", text)
    if wait:
        tmux.wait_for("kv", wait)


def no_asset_item(tmux):
    """0 typed for the asset item: the notice about the cost, passed with Enter."""
    tmux.type("kv", "0")
    tmux.wait_for("kv", "Digitando 0")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Digitando 0")


def sold_to_fulano(tmux):
    """Operation 1 ("Venda") to one acquirer: FULANO DE TAL, whose CPF the form punctuates."""
    field(tmux, "")
    field(tmux, "N")
    field(tmux, "11144477735", "111.444.777-35")
    field(tmux, "FULANO DE TAL")


def type_gain(tmux):
    tmux.send("kv", "IC")  # Insert: a new gain
    tmux.wait_for("kv", FORM)
    # The form has the whole screen: nothing of the list's window stays over its frame.
    if "├Especificação do Bem ─┬" not in tmux.screen("kv"):
        raise Failure(f"the form's frame is covered:\n{tmux.screen('kv')}")
    field(tmux, "N")                       # small value
    no_asset_item(tmux)
    sold_to_fulano(tmux)
    field(tmux, "AUTOMOVEL SEDAN")
    field(tmux, "01022020")                # bought
    field(tmux, "05052023")                # sold in the base year
    field(tmux, "50000")                   # sale value
    field(tmux, "1000")                    # brokerage
    field(tmux, "30000")                   # cost
    field(tmux, "N")                       # public registration
    field(tmux, "N")                       # not an instalment sale
    field(tmux, "")                        # tax paid: none; the input ends and is confirmed
    tmux.wait_for("kv", "2.850,00")
    screen = tmux.screen("kv")
    if "19.000,00" not in screen or "49.000,00" not in screen:
        raise Failure(f"the form does not show the net sale and the gain:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", FORM)
    tmux.wait_for("kv", LIST_TOTAL)
    screen = tmux.screen("kv")
    row = next((l for l in screen.splitlines() if "AUTOMOVEL" in l), "")
    if "19.000,00" not in row or "2.850,00" not in row:
        raise Failure(f"the page's list does not show the gain and its tax:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", LIST_TOTAL)


def exclusive_line(tmux):
    walk(tmux, ("F3", "TAB Proxima pagina"), ("Tab", "02.Ganhos de capital na alienação"))
    line = next(l for l in tmux.screen("kv").splitlines() if "02.Ganhos de capital" in l)
    tmux.send("kv", "Escape")
    return line


def scenario(tmux, data):
    status = start_declaration(tmux, data, CPF, settings=[TODAY])
    open_movables(tmux)
    type_gain(tmux)
    line = exclusive_line(tmux)
    if "19.000,00" not in line:
        raise Failure(f"the exclusively taxed page does not carry the gain: {line!r}")
    leave_declaration(tmux, status)

    gains = [r for r in table_rows(data, "IMP0724") if r["TIPO_BEM"] == 2]
    if len(gains) != 1:
        raise Failure(f"the gain table holds {len(gains)} movable gains, not 1")
    g = gains[0]
    expected = {"BEM_NRO": 1, "BEMBRASIL": "S", "VAL_ALI": 50000, "VAL_CORR": 1000,
                "CUS_ATUAL": 30000, "GAN_TRIV": 19000, "VAL_IMPOSV": 2850,
                "CPFADQ": "111.444.777-35"}
    wrong = {k: g[k] for k, v in expected.items()
             if (g[k].strip() if isinstance(g[k], str) else g[k]) != v}
    if wrong:
        raise Failure(f"the stored gain differs from {expected}: {wrong}")

    # Started again, the declaration shows the gain where it was.
    status = start_declaration(tmux, data, CPF, settings=[TODAY])
    line = exclusive_line(tmux)
    if "19.000,00" not in line:
        raise Failure(f"the reopened declaration lost the gain: {line!r}")
    open_movables(tmux)
    row = next((l for l in tmux.screen("kv").splitlines() if "AUTOMOVEL" in l), "")
    if "2.850,00" not in row:
        raise Failure(f"the reopened list does not show the gain:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", LIST_TOTAL)
    # F8 opens the real-estate gains: none there, the car is a movable asset.
    tmux.send("kv", "F8")
    tmux.wait_for("kv", LIST_TOTAL)
    if "AUTOMOVEL" in tmux.screen("kv"):
        raise Failure(f"the real-estate list shows the movable gain:\n{tmux.screen('kv')}")
    # A new real-estate gain left with Tab before its acquirer: the question, and "Sim"
    # ends it; the page key goes on to the next page and no empty gain stays.
    walk(tmux, ("IC", "Unico imovel"), ("Tab", "Termina esse ganho incompleto?"),
         ("s", "Base de Cálculo do Imposto"))
    leave_declaration(tmux, status)
    kinds = sorted(r["TIPO_BEM"] for r in table_rows(data, "IMP0724") if not r.get("_deleted"))
    if kinds != [2]:
        raise Failure(f"the gains left are of kinds {kinds}, not the car alone")
    no_error_log(data)


def main():
    return scenario_main({"gain_form": scenario}, "gain_form", "capital-gain form")


if __name__ == "__main__":
    sys.exit(main())
