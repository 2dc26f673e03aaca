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
from kvtmux import (Failure, pressed, expect, gone, leave, main_menu_shown, open_declaration,  # noqa: E402
                    scenario_main, table_rows, walk)

CPF = "52998224725"
# Typed with its accents: the name must reach the table in Windows-1252, as dbfread reads it.
NAME = "JOÃO DA CONCEIÇÃO"
PASSWORD = "segredo1"
COMPANY = "ESCRITORIO ALFA"
PORTAL = "https://portal.example.com/autenticacao/login/"
ACCESS_CODE = "https://portal.example.com/aplicacoes/ssl/atbhe/codacesso.app/PFCodAcesso.aspx"


def create_taxpayer(tmux):
    open_declaration(tmux, CPF)


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)


def identification(tmux):
    tmux.send("kv", "F6")
    tmux.wait_for("kv", "Tit.Eleitor")
    expect(tmux, "529.982.247-25", "Retificadora?", "TAB=Cálculo do Imposto")
    typed(tmux, "N")              # no rural activity
    tmux.send("kv", "Enter")
    typed(tmux, NAME)
    tmux.send("kv", "Enter")
    typed(tmux, "01021980")       # birth date
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "01/02/1980")
    expect(tmux, NAME, "Celular(**)*****-****")


def exempt_income(tmux):
    tmux.send("kv", "F3")         # a page key ends the form and opens the page
    tmux.wait_for("kv", "01.Bolsa de Estudo")
    expect(tmux, "TAB Proxima pagina")
    typed(tmux, "1500")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "1.500,00")


def balance_details(tmux):
    # Each detail list opens by its Alt+F key and by the second key the page names for
    # terminals that keep Alt+F keys to themselves; Esc gives the balance back.
    expect(tmux, "AltF(nro) ou Alt(nro)=Detalhes")
    for key in ("M-F2", "M-2"):
        tmux.send("kv", key)
        tmux.wait_for("kv", "Total dos rendimentos isentos")
        expect(tmux, "Discriminação", "% REC.")
        tmux.send("kv", "Escape")
        tmux.wait_gone("kv", "Total dos rendimentos isentos")
        expect(tmux, "R E C E I T A S")


def living_expenses(tmux):
    # Down to the living expenses, whose help names Ctrl+Enter; Ctrl+J is the same key.
    for _ in range(8):
        if "Tecle Ctrl Enter para editar as despesas" in tmux.screen("kv"):
            break
        pressed(tmux, "Down")
    tmux.wait_for("kv", "Tecle Ctrl Enter para editar as despesas")
    tmux.send("kv", "C-j")
    tmux.wait_for("kv", "Anote o valor MENSAL")
    typed(tmux, "CASA DA PRAIA")
    tmux.send("kv", "Enter")
    typed(tmux, "ENERGIA")
    tmux.send("kv", "Enter")
    typed(tmux, "100")
    walk(tmux, ("Enter", "100,00"), ("Escape", gone("Anote o valor MENSAL")))
    tmux.wait_for("kv", "1.200,00")   # twelve months of the upkeep, among the uses
    # The grid's Esc was its own: the end of the form (PgDn) repeats the balance page.
    pressed(tmux, "PageDown")
    tmux.wait_for("kv", "R E C E I T A S")


def summary_balance_office(tmux):
    walk(tmux, ("F7", "Declaração Simplificada"), ("Tab", "R E C E I T A S"))
    expect(tmux, "Tempo gasto", "Valor a cobrar")
    balance_details(tmux)
    living_expenses(tmux)
    tmux.send("kv", "Tab")
    # The office page draws its form with the findings under it, and the form takes the
    # very first key: Down goes from the status to the company at once.
    tmux.wait_for("kv", "Estatus:")
    expect(tmux, "Senha gov.br:", "Avisos do programa")
    tmux.send("kv", "Down")
    typed(tmux, COMPANY)
    tmux.wait_for("kv", COMPANY)
    for _ in range(11):           # down to the password, the last field
        tmux.send("kv", "Down")
    typed(tmux, PASSWORD)
    tmux.send("kv", "Up")
    tmux.wait_for("kv", "********")
    if PASSWORD in tmux.screen("kv"):
        raise Failure(f"the password shows in the clear:\n{tmux.screen('kv')}")
    walk(tmux, (("Down", "M-v"), PASSWORD), ("M-v", gone(PASSWORD)))
    # Ctrl+Enter on the password: the taxpayer has no e-CAC access code yet, so the program
    # offers the page that creates one. With no WebDriver to fill it, that page opens in the
    # browser (a stand-in that writes down what it was given) as it is: the address only,
    # never the password, and a box says that nothing was filled.
    walk(tmux, ("C-j", "Deseja gerar um código de acesso no E-cac?"),
         ("s", "Nada foi preenchido."), ("Enter", gone("Nada foi preenchido.")),
         ("Escape", gone("Estatus:")))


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
    return [r for r in table_rows(data, base) if (r["CPF"] or "").strip() == CPF]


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


def browser_stand_in(tmux):
    """A browser first on PATH that writes down the words it was started with."""
    folder = os.path.join(tmux.tmp, "bin")
    os.makedirs(folder, exist_ok=True)
    given = os.path.join(tmux.tmp, "browser.txt")
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{given}"\n')
    os.chmod(script, 0o755)
    return folder, given


def check_browser(given):
    try:
        with open(given) as f:
            words = f.read().split("\n")
    except FileNotFoundError:
        raise Failure("the browser was never started")
    if ACCESS_CODE not in words:
        raise Failure(f"the browser was given {words!r}, not the portal's access-code page")
    if any(PASSWORD in w for w in words):
        raise Failure(f"the password went to the browser: {words!r}")


def check_company(data):
    row = dbf_rows(data, "IMP0924")[0]
    if (row["EMPRESA"] or "").strip() != COMPANY:
        raise Failure(f"the first key on the office page was lost: EMPRESA {row['EMPRESA']!r}")


def scenario(tmux, data):
    folder, given = browser_stand_in(tmux)
    path = folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
    status = tmux.start("kv", data, settings=(f"PATH={path}", f"KV_ECAC_LOGIN={PORTAL}",
                                                 f"KV_ECAC_CODIGO={ACCESS_CODE}",
                                                 "KV_CHROMEDRIVER=/nao/existe/chromedriver"))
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
    check_company(data)
    check_browser(given)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def main():
    return scenario_main({"pages": scenario}, "pages", "pages")


if __name__ == "__main__":
    sys.exit(main())
