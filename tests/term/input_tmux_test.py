#!/usr/bin/python3
"""End-to-end tests of the keys a user types into the inputs, in tmux, each over a fresh
data folder.

- cents: on the income page (F1) an amount typed with its cents stays in its cell until
  Enter; the Right arrow then moves to the next column, and the amount typed there lands
  under the column the cursor stands on.
- home_end: with the TERM of a terminal whose terminfo names other Home and End sequences
  than the ones tmux sends (xterm-256color: ESC OH; tmux sends ESC [1~), Home and End move
  in the name on the identification page (typed over at its start, added to at its end)
  and in the income grid, and close neither.
- dates: a birth date that does not exist, typed into the dependants' grid (F4), keeps
  the cell open and says why; the right date typed next is kept.

Usage: input_tmux_test.py <kv2024> <shipped tables folder> <scenario>. Exit 77 (skip)
without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure, gone, walk  # noqa: E402

CPF = "11144477735"
INCOME_HEADER = "Fonte pagadora                     Rendimentos    Previdência   Imposto Fonte"


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)


def grid_row(tmux, text, screen=None):
    """The cells of the first row of boxes that shows the text (on `screen`, or the pane's
    screen now); on a screen given, no cells when no row shows it."""
    for line in (screen if screen is not None else tmux.screen("kv")).splitlines():
        if text in line:
            return [cell.strip() for cell in line.split("│")[1:-1]]
    if screen is not None:
        return []
    raise Failure(f"no grid row shows {text!r}:\n{tmux.screen('kv')}")


def cents(tmux, data):
    status = kvtmux.start_declaration(tmux, data, CPF)
    tmux.send("kv", "F1")
    tmux.wait_for("kv", INCOME_HEADER)
    typed(tmux, "EMPRESA X")
    tmux.send("kv", "Enter")
    typed(tmux, "1000,50")
    tmux.wait_for("kv", "1.000,50")
    tmux.send("kv", "Enter", "Right")  # the income is written, then on past "Previdência"
    typed(tmux, "7")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "7,00")
    # The totals under the grid (the income, the tax withheld and no social security) are
    # summed as the cell is left: they are awaited.
    kvtmux.wait_screen(tmux, lambda screen:
                       grid_row(tmux, "P. Jurídica", screen)[1:2] == ["1.000,50"]
                       and grid_row(tmux, "Rec. Fonte", screen)[4:5] == ["7,00"]
                       and grid_row(tmux, "Prev./INSS", screen)[4:5] == [""],
                       "7,00 is not under \"Imposto Fonte\"")
    kvtmux.walk(tmux, ("Escape", kvtmux.gone(INCOME_HEADER)))
    kvtmux.leave_declaration(tmux, status)
    saved = [(r["I1_2"].strip(), r["I1_4"], r["I1_6"], r["I1_5"])
             for r in kvtmux.table_rows(data, "IMP0224") if r["CPF"] == CPF]
    if saved != [("EMPRESA X", 1000.5, 0.0, 7.0)]:
        raise Failure(f"the saved income lines are {saved}")


def home_end(tmux, data):
    status = kvtmux.start_declaration(tmux, data, CPF, settings=["TERM=xterm-256color"])
    tmux.send("kv", "F6")
    tmux.wait_for("kv", "Tit.Eleitor")
    typed(tmux, "N")              # no rural activity
    tmux.send("kv", "Enter")
    typed(tmux, "SILVA")
    tmux.send("kv", "Home")
    typed(tmux, "J")
    tmux.send("kv", "End")
    typed(tmux, "X")
    tmux.wait_for("kv", "NomeJILVAX ")
    kvtmux.expect(tmux, "Tit.Eleitor")
    walk(tmux, (("Enter", "Escape"), gone("Tit.Eleitor")), ("F1", INCOME_HEADER))
    typed(tmux, "EMPRESA X")
    tmux.send("kv", "Enter", "Home", "End")
    tmux.send("kv", "Left")       # a key after them still reaches the grid
    typed(tmux, "1000")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "1.000,00")
    kvtmux.expect(tmux, INCOME_HEADER, "EMPRESA X")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", INCOME_HEADER)
    kvtmux.leave_declaration(tmux, status)
    names = [r["NOMECONTR"].strip() for r in kvtmux.table_rows(data, "IMP0924")
             if r["CPF"] == CPF]
    if names != ["JILVAX"]:
        raise Failure(f"the taxpayer's name saved as {names}")


DEPENDANTS_HEADER = "N. Nome Completo do Dependente             Cód Nascim."
BAD_DATE = "Data inválida. Informe o dia, o mês e o ano (dd/mm/aaaa)."


def dates(tmux, data):
    status = kvtmux.start_declaration(tmux, data, CPF)
    tmux.send("kv", "F4")
    tmux.wait_for("kv", DEPENDANTS_HEADER)
    typed(tmux, "MARIA")
    tmux.send("kv", "Enter")
    typed(tmux, "21")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Descrição")   # the code's description
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Descrição")
    typed(tmux, "31022023")            # typed on the birth date's cell, which opens with it
    walk(tmux, ("Enter", BAD_DATE), ("Enter", gone(BAD_DATE)))
    typed(tmux, "15032015")
    walk(tmux, ("Enter", "│15/03/2015│"), ("Escape", gone(DEPENDANTS_HEADER)))
    kvtmux.leave_declaration(tmux, status)
    births = [r["DATADEPEN"] for r in kvtmux.table_rows(data, "IMP0324") if r["CPF"] == CPF]
    if [str(b) for b in births] != ["2015-03-15"]:
        raise Failure(f"the dependant's birth date saved as {births}")


SCENARIOS = {"cents": cents, "home_end": home_end, "dates": dates}


def main():
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return kvtmux.run_scenario(SCENARIOS, "input")


if __name__ == "__main__":
    sys.exit(main())
