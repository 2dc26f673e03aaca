#!/usr/bin/python3
"""print_lines_tmux_test.py: what the screen says around a printout, as a user sees it.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder; taxpayers are
written into the register by python3-dbf and the run prints to an IPP Everywhere printer
the test starts on the loopback (see print_tmux_test.py).

Scenarios:
- notes_line: "Avisos e N.Pessoais" of one taxpayer printed from the print selection: once
  the printer has the job and the main menu is back, the line "Imprimindo as avisos/notas
  pessoais." is gone from the screen, and the main screen's last row is as it was before
  the run.
- gain_factors: a house bought in 1998 for 100.000,00 and sold in 2023 for 104.321,00,
  typed into the gain form and printed with "Ganho de capital": the factor percentages of
  Law 11.196 the form shows (FR1, FR2) are the ones the statement prints into the print
  file, both the fractions of the months from the purchase to the sale (1 - 1/1,0060^91
  and 1 - 1/1,0035^211), not the reductions' share of the results, which their cut to
  cents leaves a few millionths short.

Usage: print_lines_tmux_test.py <kv2024> <shipped tables folder> <scenario>. Exit 77 (skip)
without tmux, ippeveprinter, dbus-daemon or pdftotext.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (Failure, append_rows, leave, leave_declaration, main_menu_shown,  # noqa: E402
                    run_scenario, start_declaration, started, walk)
from print_tmux_test import Printer, tools_missing  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "capgain"))
import gain_form_tmux_test as gain_form  # noqa: E402
import print_menus_tmux_test as menus  # noqa: E402

ANA = "11144477735"
NOTES_LINE = "Imprimindo as avisos/notas pessoais."


def last_row(tmux):
    """The screen's last row of cells (the pane's row under the menu bar's 25 rows)."""
    return tmux.screen("kv").splitlines()[25]


def printed_for_ana(tmux, kind_downs, first_question):
    """The report kind `kind_downs` rows below the first of "O que imprimir" printed for ANA
    alone: her CPF typed in the print run's frame, and the kind's first question shown."""
    menus.what_to_print(tmux, kind_downs)
    menus.print_items(tmux)
    tmux.wait_for("kv", menus.CPF_FRAME)
    tmux.type("kv", ANA)
    tmux.wait_for("kv", first_question)


def notes_line(tmux, data):
    with Printer(tmux.tmp) as printer:
        menus.fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1)], printer)
        import dbf
        dbf.Table(os.path.join(data, "IMP1124.DBF"),
                  "cpf C(11); observ C(75); coderr N(2,0); pagina N(2,0); notas C(75); impre C(1)",
                  codepage="cp1252", dbf_type="db3").close()
        append_rows(data, "IMP1124", [{"cpf": ANA, "observ": "Falta o recibo da ANA", "coderr": 2},
                                      {"cpf": ANA, "notas": "Ligar para a ANA"}])
        status = started(tmux, data)
        before = last_row(tmux)
        printed_for_ana(tmux, 8, "Todos avisos e Notas pessoais")  # "Avisos e N.Pessoais"
        tmux.send("kv", "Enter")
        pages = menus.answer_notices(tmux, printer)
        text = "\n".join(line for page in pages for line in page)
        if "Falta o recibo da ANA" not in text or "Ligar para a ANA" not in text:
            raise Failure(f"the notes of ANA are not printed:\n{text}")
        main_menu_shown(tmux, "kv")
        tmux.wait_gone("kv", NOTES_LINE)
        if last_row(tmux) != before:
            raise Failure(f"the last row is not as before the run: {last_row(tmux)!r}, "
                          f"not {before!r}")
        leave(tmux, "kv", status)


def typed_property(tmux):
    """On the real-estate gains: a house bought on 10/05/1998 for 100.000,00 and sold on
    12/06/2023 for 104.321,00 at once, typed into a new gain's form and confirmed; the
    form's screen once it shows the tax."""
    def field(text, wait=None):
        tmux.type("kv", text)
        if wait:
            tmux.wait_for("kv", wait)

    walk(tmux, ("F8", "Totais........"), ("IC", "Unico imovel"))
    gain_form.no_asset_item(tmux)
    field("N")                             # not the only property
    field("N")                             # not of small value
    gain_form.sold_to_fulano(tmux)
    field("CASA COMPRADA EM 1998")
    field("10051998")                      # bought
    field("12062023")                      # sold in the base year
    field("104321", "104.321,00")          # sale value
    field("")                              # no brokerage
    field("100000", "4.321,00")            # cost: the gain, result 1
    field("N")                             # no reinvestment in another property
    field("RUA", "RUA")
    field("DAS FLORES")
    field("10")
    field("")
    field("CENTRO")
    field("")                              # no postal code
    field("SP", "│UF SP")
    field("SAO PAULO", "CidadeSão Paulo")
    field("N")                             # bought at once
    field("N")                             # paid at once
    field("")                              # tax paid: none; the input ends and is confirmed
    tmux.wait_for("kv", "I.Devido 15.000000%")
    return tmux.screen("kv")


def percent(line):
    """The percentage of a factor line ("99.999999%")."""
    for word in line.split():
        if word.endswith("%"):
            return word
    raise Failure(f"the line {line!r} has no percentage")


def gain_factors(tmux, data):
    # The fractions of the months of each factor, as the law counts them: both end months
    # count, from May 1998 to November 2005 and from December 2005 to June 2023.
    factors = {"FR 1": 1 - 1 / 1.0060 ** 91, "FR 2": 1 - 1 / 1.0035 ** 211}
    want = {name: f"{round(f, 8) * 100:.6f}%" for name, f in factors.items()}
    with Printer(tmux.tmp) as printer:
        menus.fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1)], printer)
        status = start_declaration(tmux, data, ANA, settings=[gain_form.TODAY])
        tmux.wait_for("kv", "TAB=", "1=PJ 2=PF")
        form = typed_property(tmux)
        shown = {name: next((line[line.index("F.Red " + name[-1]):] for line in form.splitlines()
                             if "F.Red " + name[-1] in line), "") for name in factors}
        for name, text in shown.items():
            if want[name] not in text:
                raise Failure(f"the form shows {text!r} for {name}, not {want[name]}:\n{form}")
        tmux.send("kv", "Escape")
        tmux.wait_gone("kv", "Unico imovel")
        tmux.send("kv", "Escape")
        tmux.wait_gone("kv", "Totais........")
        leave_declaration(tmux, status)

        status = started(tmux, data, settings=[gain_form.TODAY])
        printed_for_ana(tmux, 5, "5 - Todos os Ganhos")  # "Ganho de capital"
        tmux.send("kv", "1")
        tmux.wait_for("kv", "a ser impresso (0 todos)")
        tmux.type("kv", "1")
        tmux.wait_for("kv", "Imprime outro ganho?")
        tmux.send("kv", "n")
        menus.answer_notices(tmux, printer)
        main_menu_shown(tmux, "kv")
        leave(tmux, "kv", status)

    lines = [line for page in menus.print_file(tmux) for line in page]
    for name, label in (("FR 1", "2005 - FR1)"), ("FR 2", "2005 - FR2)")):
        printed = [percent(line) for line in lines if label in line]
        if printed != [want[name]]:
            raise Failure(f"the print file has {printed} for {name}; the form showed {want[name]}")


def main():
    missing = tools_missing("print lines")
    if missing is not None:
        return missing
    return run_scenario({"notes_line": notes_line, "gain_factors": gain_factors}, "print lines")


if __name__ == "__main__":
    sys.exit(main())
