#!/usr/bin/python3
"""pages_tmux_test.py: the declaration pages of a new taxpayer in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. The test creates
a taxpayer, types the identification fields on page 6, an exempt income on page 3, walks
the summary, balance and office pages with the page keys and Tab, types the portal
password (which must stay masked until Alt+V), opens the grid pages, leaves saving, and
reads the master and totals tables back with dbfread, a reader independent of ours.

Usage: pages_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, leave, main_menu_shown, open_declaration,  # noqa: E402
                    run_scenario)

CPF = "52998224725"
# Typed with its accents: the name must reach the table in Windows-1252, as dbfread reads it.
NAME = "JOÃO DA CONCEIÇÃO"
PASSWORD = "segredo1"
FINDINGS_DIALOG = "Pendências do CPf"


def create_taxpayer(tmux):
    open_declaration(tmux, CPF)


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)


def expect(tmux, *texts):
    screen = tmux.screen("kv")
    for text in texts:
        if text not in screen:
            raise Failure(f"the screen lacks {text!r}:\n{screen}")
    return screen


def identification(tmux):
    tmux.send("kv", "F6")
    tmux.wait_for("kv", "Tit.Eleitor")
    expect(tmux, "529.982.247-25", "Retificadora?", "TAB=Cálculo do Imposto")
    typed(tmux, "N")              # no rural activity: the one-letter field moves on
    typed(tmux, NAME)
    tmux.send("kv", "Enter")
    typed(tmux, "01021980")       # birth date: the full date moves on
    tmux.wait_for("kv", "01/02/1980")
    expect(tmux, NAME, "Celular(**)*****-****")


def exempt_income(tmux):
    tmux.send("kv", "F3")         # a page key ends the form and opens the page
    tmux.wait_for("kv", "01.Bolsa de Estudo")
    expect(tmux, "TAB Proxima pagina")
    typed(tmux, "1500")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "1.500,00")


def summary_balance_office(tmux):
    tmux.send("kv", "F7")
    tmux.wait_for("kv", "Declaração Simplificada")
    tmux.send("kv", "Tab")
    tmux.wait_for("kv", "R E C E I T A S")
    expect(tmux, "Tempo gasto", "Valor a cobrar")
    tmux.send("kv", "Tab")
    # The office page draws its form (and the taxpayer's findings when there are any).
    if tmux.wait_for("kv", "Estatus:", FINDINGS_DIALOG) == FINDINGS_DIALOG:
        tmux.send("kv", "Tab")  # the findings opened as a dialog are closed first
        tmux.wait_for("kv", "Estatus:")
    expect(tmux, "Senha gov.br:")
    for _ in range(12):           # down to the password, the last field
        tmux.send("kv", "Down")
    typed(tmux, PASSWORD)
    tmux.send("kv", "Up")
    tmux.wait_for("kv", "********")
    if PASSWORD in tmux.screen("kv"):
        raise Failure(f"the password shows in the clear:\n{tmux.screen('kv')}")
    tmux.send("kv", "Down", "M-v")
    tmux.wait_for("kv", PASSWORD)
    tmux.send("kv", "M-v")
    tmux.wait_gone("kv", PASSWORD)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Estatus:")


def grid_pages(tmux):
    # The pages over grids draw their frame and open the grid in it; Esc leaves the grid
    # and the page, back to the menu.
    for key, frame, grid in (
            ("F1", "Rec. Fonte", "Fonte pagadora"),
            ("F4", "RELAÇÃO DOS DEPENDENTES", "Nome Completo do Dependente"),
            ("F5", "DÍVIDAS E ONUS REAIS", "Discriminação, data aquisição")):
        tmux.send("kv", key)
        tmux.wait_for("kv", grid)
        expect(tmux, frame)
        tmux.send("kv", "Escape")
        tmux.wait_gone("kv", grid)
        tmux.wait_gone("kv", frame)


def dbf_rows(data, base):
    try:
        import dbfread
    except ImportError:
        raise Failure("python3-dbfread is not installed")
    names = [n for n in os.listdir(data) if n.upper() == base + ".DBF"]
    if not names:
        raise Failure(f"no {base} in {sorted(os.listdir(data))}")
    table = dbfread.DBF(os.path.join(data, names[0]), encoding="cp1252")
    return [r for r in table if (r["CPF"] or "").strip() == CPF]


def check_tables(data):
    master = dbf_rows(data, "IMP0924")
    if len(master) != 1:
        raise Failure(f"the master holds {len(master)} rows of the taxpayer")
    row = master[0]
    if (row["NOMECONTR"] or "").strip() != NAME:
        raise Failure(f"name saved as {row['NOMECONTR']!r}")
    if row["NASCIMENTO"] != datetime.date(1980, 2, 1):
        raise Failure(f"birth saved as {row['NASCIMENTO']!r}")
    stored = (row["SENGOV"] or "").strip()
    if not stored or PASSWORD in stored:
        raise Failure(f"the portal password is not stored protected: {stored!r}")
    totals = dbf_rows(data, "IMP0124")
    if len(totals) != 1 or abs(float(totals[0]["I3_02"] or 0) - 1500.0) > 0.001:
        raise Failure(f"the exempt income saved as {[t['I3_02'] for t in totals]}")


def scenario(tmux, data):
    status = tmux.start("kv", data)
    main_menu_shown(tmux, "kv")
    create_taxpayer(tmux)
    identification(tmux)
    exempt_income(tmux)
    summary_balance_office(tmux)
    grid_pages(tmux)
    tmux.send("kv", "M-t")        # leaves the declaration saving
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "F1=Nome F2=CPF F3=Stat")
    tmux.wait_for("kv", "Alt+F10 ou clique na barra: menu")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    check_tables(data)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def main():
    # One scenario, which runs when the command line names none.
    if len(sys.argv) == 3:
        sys.argv.append("pages")
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_scenario({"pages": scenario}, "pages")


if __name__ == "__main__":
    sys.exit(main())
