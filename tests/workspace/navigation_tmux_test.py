#!/usr/bin/python3
"""navigation_tmux_test.py: walking the pages of a declaration in tmux.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a fresh
data folder. The test creates a taxpayer, walks the declaration's pages with the page keys
and with Tab, Shift+Tab, PgUp and PgDn the way a user does, chooses pages from the menu
bar, checks that the options the taxpayer cannot use are refused with their messages,
leaves saving, opens the taxpayer list and the details from the selection, opens him again
with the character-cell top bar, and reads the master table with dbfread, a reader
independent of ours.

Usage: navigation_tmux_test.py <kv2024> <shipped tables folder> [pages]. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, wait_screen, back_to_menu, gone, leave, open_declaration, run_scenario,  # noqa: E402
                    started, table_rows, walk)

CPF = "52998224725"
BAR = " p.Jur  p.Fis  isEnto  dePendente  Bem  Iden.  Cálculo  Ganho"


# What each page (or each part of a page) shows and no other page does.
PAGE_1 = "Fonte pagadora"                          # income from companies
PAGE_1_ACCUMULATED = "RECEBIDOS ACUMULADAMENTE"    # its accumulated income (RRA), same page
PAGE_2 = "Rend. Tribut.Recebido de P.Físicas"      # income from people and abroad
PAGE_3 = "01.Bolsa de Estudo"                      # exempt income
PAGE_3_EXCLUSIVE = "TRIBUTAÇÃO EXCLUSIVA NA FONTE"
PAGE_4 = "RELAÇÃO DOS DEPENDENTES"
PAGE_4_PAYMENTS = "RELAÇÃO DOS PAGAMENTOS"
PAGE_5 = "DECLARAÇÃO DE BENS"
PAGE_6 = "Tit.Eleitor"                             # identification
PAGE_7 = "TOTAL DO IMPOSTO DEVIDO"                 # calculation
PAGE_10 = "R E C E I T A S"                        # balance
PAGE_11 = "Senha gov.br:"                          # office page: its password line
PAGE_11_OFFICE = "Estatus:"                        # office page: its form
PAGES = (PAGE_1, PAGE_1_ACCUMULATED, PAGE_2, PAGE_3, PAGE_3_EXCLUSIVE, PAGE_4, PAGE_4_PAYMENTS, PAGE_5, PAGE_6,
         PAGE_7, PAGE_10, PAGE_11, PAGE_11_OFFICE)
# The parts of a page that may show together.
SAME_PAGE = {PAGE_11: {PAGE_11_OFFICE}, PAGE_11_OFFICE: {PAGE_11},
             PAGE_1_ACCUMULATED: {PAGE_1}}


def shows_page(tmux, page):
    """The page shows, alone: the page before it may still be on the screen while the new
    one is drawn, so the wait is for it to go (a page that stays fails the wait)."""
    tmux.wait_for("kv", page)

    def others(screen):
        return [p for p in PAGES if p != page and p in screen and p not in SAME_PAGE.get(page, ())]
    wait_screen(tmux, lambda screen: page in screen and not others(screen),
                f"{page!r} shares the screen with another of the pages")


def send_and_settle(tmux, key, timeout=5.0):
    """Sends the key and waits until the screen changes (a moved cursor counts); returns the
    new screen, or the same one when the key changes nothing."""
    before = tmux.picture("kv")
    tmux.send("kv", key)
    try:
        tmux.wait_changed("kv", before, timeout)
    except Failure:
        return tmux.screen("kv")
    time.sleep(0.2)  # let the rest of the drawing land
    return tmux.screen("kv")


def on_office_page(screen):
    return PAGE_11 in screen or PAGE_11_OFFICE in screen


def leave_office_page(tmux, key, page):
    """The office page runs its form and its findings and notes grids in turn, each ended by
    the key: `key` is sent until `page` shows, and nothing else may show on the way."""
    for _ in range(4):
        before = tmux.picture("kv")
        tmux.send("kv", key)
        tmux.wait_changed("kv", before)
        try:
            seen = tmux.wait_for("kv", page, PAGE_11, PAGE_11_OFFICE)
        except Failure:
            raise Failure(f"{key} on the office page led to neither it nor {page!r}:\n"
                          f"{tmux.screen('kv')}")
        if seen == page:
            return shows_page(tmux, page)
    raise Failure(f"{key} never left the office page for {page!r}:\n{tmux.screen('kv')}")


def no_page(tmux, timeout=15.0):
    deadline = time.monotonic() + timeout
    while True:
        screen = tmux.screen("kv")
        shown = [p for p in PAGES if p in screen]
        if not shown:
            return
        if time.monotonic() > deadline:
            raise Failure(f"the page stays on the screen ({shown}):\n{screen}")
        time.sleep(0.1)


def create_taxpayer(tmux):
    open_declaration(tmux, CPF)


def walk_pages(tmux):
    # The identification page first; a new taxpayer goes on from it to the income page.
    tmux.send("kv", "F6")
    shows_page(tmux, PAGE_6)
    # Grids take PgUp and PgDn for their rows and the exclusive-income list ignores them;
    # the forms that end on them end the page as Tab and Shift+Tab do.
    steps = [
        ("Tab", PAGE_1),
        ("Tab", PAGE_1_ACCUMULATED),  # the accumulated income, same page
        ("Tab", PAGE_2),
        ("Tab", PAGE_3),              # exempt income
        ("PageDown", PAGE_3_EXCLUSIVE),  # exclusive income, same page
        ("Tab", PAGE_4),              # dependants
        ("BTab", PAGE_3),             # back
        ("F5", PAGE_5),               # a page key
        ("BTab", PAGE_4_PAYMENTS),    # back from the assets lands on the payments
        ("F12", PAGE_7),              # no rural activity: the calculation page
        ("Tab", PAGE_10),
        ("Tab", PAGE_11),
        ("Tab", PAGE_1),              # the last page wraps to the first
        ("BTab", PAGE_11),
        ("F6", PAGE_6),               # the first pass is used up: Tab now goes to page 7
        ("Tab", PAGE_7),
        ("F6", PAGE_6),
        ("PageUp", PAGE_5),           # back from the identification
    ]
    on_office_page = False
    for key, page in steps:
        if on_office_page:
            leave_office_page(tmux, key, page)
        else:
            tmux.send("kv", key)
            shows_page(tmux, page)
        on_office_page = page == PAGE_11
    # Esc leaves the page loop for the menu bar.
    tmux.send("kv", "Escape")
    no_page(tmux)


def refusals(tmux):
    # The rural pages are refused without rural activity; the menu bar has no rural menu.
    screen = tmux.screen("kv")
    if "Rural (F12)" in screen:
        raise Failure(f"a taxpayer without rural activity has the rural menu:\n{screen}")
    tmux.send("kv", "M-F2")  # the rural page key: no rural activity, so the calculation
    shows_page(tmux, PAGE_7)
    tmux.send("kv", "Escape")
    no_page(tmux)


def menus(tmux):
    # The native menu bar: Cálculo(F7) is the eighth title; its second item is the balance.
    tmux.send("kv", "M-F10", *["Right"] * 7)
    tmux.wait_for("kv", "Balanco (F10)")
    tmux.send("kv", "Down", "Enter")
    shows_page(tmux, PAGE_10)
    tmux.send("kv", "Tab")
    shows_page(tmux, PAGE_11)
    for _ in range(4):  # Esc ends each part of the office page
        if not on_office_page(send_and_settle(tmux, "Escape")):
            break
    no_page(tmux)
    # Heirs belong only to a final estate declaration: the option is refused.
    walk(tmux, (("M-F10", *["Right"] * 3), "Herdeiros/Meeiro"),
         (("Down", "Down", "Enter"), "Herdeiros só em declaração final de espólio"),
         ("Enter", gone("Herdeiros só em declaração final de espólio")))
    if any(p in tmux.screen("kv") for p in PAGES):
        raise Failure(f"a refused option opened a page:\n{tmux.screen('kv')}")


def lookups(tmux):
    # F2: the taxpayer list with the office statistics; Enter picks the taxpayer.
    tmux.send("kv", "F2")
    tmux.wait_for("kv", "Decla.")
    screen = tmux.screen("kv")
    for text in ("   1 Decla.  0 Entregues", "529.982.247-25", "Nome do Contribuinte F1"):
        if text not in screen:
            raise Failure(f"the taxpayer list lacks {text!r}:\n{screen}")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Decla.")
    # F6: the details of the taxpayer, closed by any key.
    tmux.send("kv", "F6")
    tmux.wait_for("kv", "Detalhes")
    screen = tmux.screen("kv")
    for text in ("CPF: 529.982.247-25", "Código de acesso:", "F2=Mostra o código e a senha"):
        if text not in screen:
            raise Failure(f"the details lack {text!r}:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Detalhes")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")


def master_rows(data):
    return table_rows(data, "IMP0924")


def set_config(data, field, value):
    """Writes a setting of terminal 00 with the dbf package, as another program would."""
    import dbf
    names = [n for n in os.listdir(data) if n.upper() == "CONFIG.DBF"]
    if not names:
        raise Failure(f"no CONFIG table in {sorted(os.listdir(data))}")
    table = dbf.Table(os.path.join(data, names[0]))
    table.open(dbf.READ_WRITE)
    for record in table:
        with record:
            record[field.lower()] = value
    table.close()


def top_bar(tmux, data):
    # The character-cell top bar instead of the native menu bar (menu style "N").
    set_config(data, "OPCIRPF", "N")
    status = started(tmux, data)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    tmux.type("kv", CPF)
    tmux.wait_for("kv", BAR)
    bar = tmux.screen("kv").splitlines()[1]
    if not bar.startswith(BAR):
        raise Failure(f"the top bar shows {bar!r}")
    tmux.send("kv", "F6")  # the shortcut of the identification item
    shows_page(tmux, PAGE_6)
    if "1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden" not in tmux.screen("kv"):
        raise Failure(f"no page-key line over the page:\n{tmux.screen('kv')}")
    tmux.send("kv", "Tab")
    shows_page(tmux, PAGE_7)
    tmux.send("kv", "Escape")
    no_page(tmux)
    tmux.wait_for("kv", BAR)
    # Esc closes the pull-down the bar reopens with, Esc on the bar asks whether to end
    # the declaration.
    walk(tmux, ("Escape", gone("└──")), ("Escape", "Termina a Declaração?"),
         ("s", "F1=Nome F2=CPF F3=Stat"), ("Escape", gone("F1=Nome F2=CPF F3=Stat")))
    leave(tmux, "kv", status)


def scenario(tmux, data):
    status = started(tmux, data)
    create_taxpayer(tmux)
    walk_pages(tmux)
    refusals(tmux)
    menus(tmux)
    # Alt+T leaves the declaration saving; the selection comes back.
    tmux.send("kv", "M-t")
    tmux.wait_gone("kv", "Rend. P.Jur.(F1)")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    lookups(tmux)
    back_to_menu(tmux, "Escape", "F1=Nome F2=CPF F3=Stat")
    leave(tmux, "kv", status)
    rows = [r for r in master_rows(data) if (r["CPF"] or "").strip() == CPF]
    if len(rows) != 1:
        raise Failure(f"the master table holds {len(rows)} rows of the new taxpayer")
    if (rows[0]["NUSUAT"] or "").strip():
        raise Failure(f"the hold stayed after the save: {rows[0]['NUSUAT']!r}")
    top_bar(tmux, data)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def main():
    # One scenario, which runs when the command line names none.
    if len(sys.argv) == 3:
        sys.argv.append("pages")
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_scenario({"pages": scenario}, "navigation")


if __name__ == "__main__":
    sys.exit(main())
