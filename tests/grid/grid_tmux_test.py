#!/usr/bin/python3
"""End-to-end tests of the grids in tmux, each over a fresh data folder; the rows are read
back from the saved year table with dbfread, a reader independent of our table engine.

- notes: the personal notes of a new declaration (from the declaration's menu) start as an
  empty grid; two notes are typed as a user types them and the declaration is saved. A
  third note typed and abandoned with Esc inside the cell must not reach the table. The
  cell's input shows its cursor, and the main menu afterwards has none.
- detail: on the income page (F1) a payer is typed in the grid, Alt+= opens the detail form
  of the line on the grid's column, the amounts typed there show in the grid and are saved.
- lookups: on the income page a payer kept with Ctrl+J (Ctrl+Enter) reaches the office list
  of payers, which Alt+F1 then shows and picks from; Alt+B opens the bank list where the
  payer's name would be, and the bank picked fills the row with its CNPJ.

- insert: on the income page three payers are typed, the last deleted (Del) and a line
  inserted (Ins) before the first: the grid and the saved table hold the new line and the
  two payers left, the deleted one staying deleted.

- calculator: on the assets page (F5) the calculator's result (Alt+S, Ctrl+Enter) goes into
  the cell and into the totals under the grid, as a typed value does.
- several: Alt+L asks how many lines to insert after the current one, in the personal notes
  and on the assets page; the lines asked for are added (on the assets page numbered after
  the current line), the first of them takes the next note typed, and Esc in the question
  adds none.

Usage: grid_tmux_test.py <kv2024> <shipped tables folder>
[notes|detail|lookups|insert|calculator|several]. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure, gone, walk  # noqa: E402

ANA = "11144477735"
SELECTION_KEYS = "F1=Nome F2=CPF F3=Stat F4=Rec F5=Corr F6=Det F7=Pasta F8=ZUT F11=Pen"
DECLARATION_BAR = "Rend. P.Jur.(F1)"
NOTES_HEADER = "Notas Pessoais"


def rows(data, name, cpf):
    import dbfread
    found = [dict(r) for r in dbfread.DBF(os.path.join(data, name), encoding="cp1252")]
    return [r for r in found if r["CPF"] == cpf]


def scenario(tmux, data):
    status = kvtmux.started(tmux, data)
    walk(tmux, ("M-i", SELECTION_KEYS),
         ((ANA, "Enter"), "em nenhuma das Pastas indicadas. Inclui?"), ("s", DECLARATION_BAR))

    # Cálculo(F7) > Notas pessoais in the declaration's menu bar.
    walk(tmux, (("M-F10", *["Right"] * 7), "Notas pessoais"),
         (("Down", "Down", "Down", "Enter"), NOTES_HEADER))
    # The empty grid stands on its new row: typing starts the first cell.
    tmux.type("kv", "LIGAR PARA O CLIENTE")
    tmux.wait_for("kv", "LIGAR PARA O CLIENTE")
    # The note is the wrap column: Enter went to the next row's note.
    tmux.type("kv", "TRAZER OS RECIBOS MEDICOS")
    tmux.wait_for("kv", "TRAZER OS RECIBOS MEDICOS")
    tmux.run("send-keys", "-t", "kv", "-l", "ABANDONADA")
    tmux.wait_for("kv", "ABANDONADA")
    # The cell's input shows its cursor (the insert shape) on tmux too.
    tmux.wait_cursor("kv", True)
    tmux.send("kv", "Escape")     # leaves the cell without writing it
    tmux.wait_gone("kv", "ABANDONADA")
    tmux.send("kv", "Up", "Up")   # back on the notes written
    tmux.send("kv", "Escape")     # leaves the grid
    tmux.wait_gone("kv", NOTES_HEADER)
    tmux.wait_for("kv", DECLARATION_BAR)

    end_declaration(tmux)
    kvtmux.back_to_menu(tmux, "Escape", SELECTION_KEYS)
    # No cursor is left behind by the grid on the main menu.
    tmux.wait_cursor("kv", False, timeout=2.0)

    saved = rows(data, "IMP1124.DBF", ANA)
    notes = [r["NOTAS"].strip() for r in saved]
    if notes != ["LIGAR PARA O CLIENTE", "TRAZER OS RECIBOS MEDICOS"]:
        raise Failure(f"the saved notes are {notes} ({saved})")
    if any(r["CODERR"] != 0 for r in saved):
        raise Failure(f"a personal note was saved as a finding: {saved}")
    kvtmux.leave(tmux, "kv", status)
    kvtmux.no_error_log(data)


def end_declaration(tmux):
    """The last item of the declaration's first menu ends it, asking first."""
    walk(tmux, ("M-F10", "Fim da declaração"), (("Up", "Enter"), "Termina a Declaração?"),
         ("s", gone(DECLARATION_BAR)))
    tmux.wait_for("kv", SELECTION_KEYS)


DETAIL_FORM = "RENDIMENTOS ISENTOS E NAO TRIBUTAVEIS"
PAYER = "EMPRESA ALFA LTDA"


def income_grid_with_payer(tmux, data):
    """Opens ANA's company income grid (F1) and types the payer's name on its first line;
    returns the run's status file."""
    status = kvtmux.start_declaration(tmux, data, ANA)
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "Fonte pagadora")
    tmux.run("send-keys", "-t", "kv", "-l", PAYER)
    return status


def leave_income_grid(tmux):
    """Esc leaves the grid and its page; the declaration ends, back to the main menu."""
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Fonte pagadora")
    end_declaration(tmux)
    kvtmux.back_to_menu(tmux, "Escape", SELECTION_KEYS)


def detail_form(tmux, data):
    status = income_grid_with_payer(tmux, data)
    tmux.send("kv", "Enter")            # on to "Rendimentos"
    tmux.wait_for("kv", PAYER)
    tmux.send("kv", "Right")            # on "Previdência"
    tmux.send("kv", "M-=")
    tmux.wait_for("kv", DETAIL_FORM)
    # The form starts on the input of the grid's column: the social security.
    tmux.type("kv", "432")
    tmux.wait_for("kv", "Previdência             432,00")
    tmux.send("kv", "Up", "Up")         # back over it to the income
    tmux.type("kv", "4321")
    tmux.wait_for("kv", "Rendimentos           4.321,00")
    tmux.send("kv", "Escape")           # the form ends; the grid shows the row again
    tmux.wait_gone("kv", DETAIL_FORM)
    tmux.wait_for("kv", "4.321,00")
    screen = tmux.screen("kv")
    if "432,00" not in screen:
        raise Failure(f"the grid lacks the social security typed in the form:\n{screen}")
    leave_income_grid(tmux)

    saved = [r for r in kvtmux.table_rows(data, "IMP0224") if r["CPF"] == ANA]
    lines = [(r["I1_2"].strip(), r["I1_1"], r["I1_4"], r["I1_6"]) for r in saved]
    if lines != [(PAYER, "J", 4321.0, 432.0)]:
        raise Failure(f"the saved income lines are {lines}")
    kvtmux.leave(tmux, "kv", status)
    kvtmux.no_error_log(data)


BANK_LIST = "F1- Ordena pelo nome Nro F2 - Ordena pelo Número"


def lookups(tmux, data):
    status = income_grid_with_payer(tmux, data)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", PAYER)
    tmux.send("kv", "Left", "C-j")      # kept in the office list of payers
    tmux.send("kv", "Down")
    tmux.type("kv", "BANCO")
    tmux.send("kv", "Left")             # back on the payer's name of the second line
    tmux.send("kv", "M-b")
    tmux.wait_for("kv", BANK_LIST)
    # The list opened where "BANCO" would be: its first row shown is a bank of that name.
    rows = [line.split("│") for line in tmux.screen("kv").splitlines()]
    listed = [parts[3].strip() for parts in rows if len(parts) > 4 and parts[2].strip().isdigit()]
    if not listed or not listed[0].startswith("BANCO"):
        raise Failure(f"the bank list did not open on the name typed:\n{tmux.screen('kv')}")
    bank = listed[0]
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", BANK_LIST)
    tmux.wait_for("kv", bank[:30])
    tmux.send("kv", "M-F1")             # the payers kept by the office
    tmux.wait_for("kv", "Fonte Pagadora")
    if PAYER not in tmux.screen("kv"):
        raise Failure(f"the payer kept with Ctrl+J is not listed:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")            # picked: a new income line of that payer
    tmux.wait_gone("kv", "Fonte Pagadora")
    leave_income_grid(tmux)

    kept = [r["NOME"].strip() for r in kvtmux.table_rows(data, "AUXFON")]
    if kept != [PAYER]:
        raise Failure(f"the office list of payers holds {kept}")
    banks = {r["NOMEBAN"].strip(): r["CNPJBAN"].strip() for r in kvtmux.table_rows(data, "BANCOS")}
    saved = [(r["I1_2"].strip(), r["I1_3"].strip())
             for r in kvtmux.table_rows(data, "IMP0224") if r["CPF"] == ANA]
    names = [name for name, _ in saved]
    if sorted(names) != sorted([PAYER, PAYER, bank]):
        raise Failure(f"the saved payers are {saved}, the bank picked {bank!r}")
    if dict(saved)[bank] != banks[bank]:
        raise Failure(f"the bank's line has CNPJ {dict(saved)[bank]!r}, the list {banks[bank]!r}")
    kvtmux.leave(tmux, "kv", status)
    kvtmux.no_error_log(data)


def insert_before_deleted(tmux, data):
    status = kvtmux.start_declaration(tmux, data, ANA)
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "Fonte pagadora")
    for payer in ("PAGADORA A", "PAGADORA B", "PAGADORA C"):
        tmux.type("kv", payer)
        tmux.wait_for("kv", payer)
        tmux.send("kv", "Left", "Down")
    walk(tmux, (("C-NPage", "DC"), "Confirma a Exclusão dessa linha?"), ("s", gone("PAGADORA C")),
         (("Up", "IC"), "Insere uma linha ANTES desse Item?"),
         ("s", gone("Insere uma linha ANTES desse Item?")))
    tmux.wait_for("kv", "PAGADORA B")
    shown = [line for line in tmux.screen("kv").splitlines() if "PAGADORA" in line]
    if len(shown) != 2 or "PAGADORA A" not in shown[0] or "PAGADORA B" not in shown[1]:
        raise Failure(f"after the insert the grid shows:\n{tmux.screen('kv')}")
    leave_income_grid(tmux)

    saved = [r["I1_2"].strip() for r in kvtmux.table_rows(data, "IMP0224") if r["CPF"] == ANA]
    if saved != ["", "PAGADORA A", "PAGADORA B"]:
        raise Failure(f"the saved income lines are {saved}")
    kvtmux.leave(tmux, "kv", status)
    kvtmux.no_error_log(data)


ASSETS_TOTALS = "Totais  │"


def calculator_into_cell(tmux, expression, shown):
    """Alt+S on the current cell, the expression typed into the calculator and Ctrl+Enter
    to carry the result; waits until the totals under the assets grid show `shown`."""
    tmux.send("kv", "M-s")
    tmux.wait_for("kv", "^Enter")
    tmux.run("send-keys", "-t", "kv", "-l", expression)
    tmux.send("kv", "C-j")
    tmux.wait_gone("kv", "^Enter")
    tmux.wait_for("kv", f"{ASSETS_TOTALS} {shown:>14}│")


def calculator(tmux, data):
    """On the assets page an asset is named, and its value at the end of the earlier year is
    worked out with the calculator (Alt+S) twice: each result carried into the cell with
    Ctrl+Enter shows in the cell and in the totals under the grid."""
    kvtmux.start_declaration(tmux, data, ANA)
    tmux.send("kv", "F5")
    tmux.wait_for("kv", "DECLARAÇÃO DE BENS")
    tmux.send("kv", "Right")
    tmux.run("send-keys", "-t", "kv", "-l", "APARTAMENTO")
    tmux.send("kv", "Enter")              # on to "Em 31/12/2022"
    tmux.wait_for("kv", "│APARTAMENTO ")
    tmux.wait_cursor("kv", False)
    calculator_into_cell(tmux, "85000=", "85.000,00")
    tmux.wait_for("kv", "│APARTAMENTO                            │      85.000,00│")
    calculator_into_cell(tmux, "1000*3=", "3.000,00")
    tmux.wait_for("kv", "│APARTAMENTO                            │       3.000,00│")


SEVERAL_QUESTION = "Insere quantas linhas"


def insert_several(tmux, count):
    """Alt+L on the current row and the one digit `count` typed into the question."""
    walk(tmux, ("M-l", SEVERAL_QUESTION), ((count, "Enter"), gone(SEVERAL_QUESTION)))


def several(tmux, data):
    status = kvtmux.start_declaration(tmux, data, ANA)
    walk(tmux, (("M-F10", *["Right"] * 7), "Notas pessoais"),
         (("Down", "Down", "Down", "Enter"), NOTES_HEADER))
    tmux.type("kv", "PRIMEIRA NOTA")
    tmux.wait_for("kv", "PRIMEIRA NOTA")
    tmux.send("kv", "Up")
    # Esc in the question adds nothing; 2 adds two lines and stands on the first of them.
    walk(tmux, ("M-l", SEVERAL_QUESTION), ("Escape", gone(SEVERAL_QUESTION)))
    insert_several(tmux, "2")
    tmux.type("kv", "SEGUNDA NOTA")
    tmux.wait_for("kv", "SEGUNDA NOTA")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", NOTES_HEADER)
    tmux.wait_for("kv", DECLARATION_BAR)

    # The assets page: an asset on line 10, two lines inserted after it.
    tmux.send("kv", "F5")
    tmux.wait_for("kv", "DECLARAÇÃO DE BENS")
    tmux.send("kv", "Right")
    tmux.type("kv", "APARTAMENTO")
    tmux.wait_for("kv", "│APARTAMENTO ")
    tmux.wait_cursor("kv", False)
    insert_several(tmux, "2")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "DECLARAÇÃO DE BENS")
    tmux.wait_for("kv", DECLARATION_BAR)
    end_declaration(tmux)
    kvtmux.back_to_menu(tmux, "Escape", SELECTION_KEYS)
    kvtmux.no_error_log(data)

    notes = [r["NOTAS"].strip() for r in rows(data, "IMP1124.DBF", ANA)]
    if notes != ["PRIMEIRA NOTA", "SEGUNDA NOTA", ""]:
        raise Failure(f"the saved notes after Alt+L are {notes}")
    # The two lines follow the asset's line, in their order.
    assets = sorted((r["I7_0"], r["I7_2"].strip())
                    for r in kvtmux.table_rows(data, "IMP0424") if r["CPF"] == ANA)
    if [text for _, text in assets] != ["APARTAMENTO", "", ""] or \
            len({line for line, _ in assets}) != 3:
        raise Failure(f"the saved assets after Alt+L are {assets}")
    kvtmux.leave(tmux, "kv", status)


def main():
    # The notes scenario runs when the command line names none.
    if len(sys.argv) == 3:
        sys.argv.append("notes")
    return kvtmux.run_scenario({"notes": scenario, "detail": detail_form, "lookups": lookups,
                                "insert": insert_before_deleted, "calculator": calculator,
                                "several": several}, "grid's")


if __name__ == "__main__":
    sys.exit(main())
