#!/usr/bin/python3
"""End-to-end tests of the agenda in tmux.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a fresh
data folder; the agenda is opened from the main menu the way a user does, its calendar is
moved with the arrow keys, the birthdays of the month are asked for, a new agenda user is
named, and the terminal's configuration row is read back with dbfread.

Usage: agenda_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: calendar_and_birthdays, agenda_user. Exit 77 (skip) without tmux.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import Failure, gone, leave, main_menu_shown, run_scenario, started, walk  # noqa: E402

MONTHS = ["Janeiro", "Fevereiro", "Marco", "Abril", "Maio", "Junho", "Julho", "Agosto",
          "Setembro", "Outubro", "Novembro", "Dezembro"]


def open_agenda(tmux, name):
    """Declaração > Agenda from the main menu; the agenda window of the terminal's user."""
    tmux.send(name, "M-F10")
    tmux.wait_for(name, "│ Declaração (Alt I)")
    tmux.send(name, "a")
    tmux.wait_for(name, " Agenda  Usuário  Eventos  Terminar")


def agenda_menu(tmux, name, rights, downs, wait_text):
    """The agenda's menu bar: the pull-down `rights` steps right of "Agenda", its item
    `downs` steps below the first."""
    tmux.send(name, "M-F10")
    tmux.wait_for(name, "Registra um evento")
    for _ in range(rights):
        tmux.send(name, "Right")
    tmux.wait_for(name, wait_text)
    for _ in range(downs):
        tmux.send(name, "Down")
    tmux.send(name, "Enter")


def scenario_calendar_and_birthdays(tmux, data):
    status = started(tmux, data)
    open_agenda(tmux, "kv")

    agenda_menu(tmux, "kv", 0, 2, "Ajusta calendário")
    tmux.wait_for("kv", "Setas de direção muda o dia")
    today = datetime.date.today()
    tmux.wait_for("kv", f"{today.day:02d} de {MONTHS[today.month - 1]}")
    tmux.wait_for("kv", "Data de Hoje " + today.strftime("%d/%m/%Y"))
    screen = tmux.screen("kv")
    if " Dom.   Seg.   Ter.   Qua.   Qui.   Sex.   Sab. " not in screen:
        raise Failure(f"the calendar lacks its weekday header:\n{screen}")
    # Seven days on: the title names the new day and the difference.
    tmux.send("kv", "Down")
    later = today + datetime.timedelta(days=7)
    tmux.wait_for("kv", f"{later.day:02d} de {MONTHS[later.month - 1]}")
    tmux.wait_for("kv", "diferença de    7 dias")
    # F2: the birthdays of the shown month, from the folders of a new installation.
    walk(tmux, ("F2", "Nenhum contribuinte faz aniversário nesse mês"),
         ("Enter", gone("Nenhum contribuinte faz aniversário nesse mês")),
         ("Escape", gone("Setas de direção muda o dia")))

    # The same list from the agenda's own menu.
    agenda_menu(tmux, "kv", 0, 1, "Aniversarios no mês")
    tmux.wait_for("kv", "Nenhum contribuinte faz aniversário nesse mês")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Nenhum contribuinte faz aniversário nesse mês")

    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", " Agenda  Usuário  Eventos  Terminar")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)


def scenario_agenda_user(tmux, data):
    """A new agenda user named in the agenda is the terminal's user after "Sair"."""
    import dbfread
    status = started(tmux, data)
    open_agenda(tmux, "kv")
    agenda_menu(tmux, "kv", 1, 0, "Cria ou escolhe usuário")
    tmux.wait_for("kv", "Informe o nome do Usuario")
    tmux.send("kv", "C-y")  # clears the input
    tmux.type("kv", "maria")
    tmux.wait_gone("kv", "Informe o nome do Usuario")
    agenda_menu(tmux, "kv", 3, 0, "Sair")
    tmux.wait_gone("kv", " Agenda  Usuário  Eventos  Terminar")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    rows = [r for r in dbfread.DBF(os.path.join(data, "CONFIG.DBF"), encoding="cp850")
            if r["NRO_TERM"] == "00"]
    if len(rows) != 1 or (rows[0]["NOMEAG"] or "").strip() != "MARIA":
        raise Failure(f"CONFIG.DBF holds {rows}")


SCENARIOS = {
    "calendar_and_birthdays": scenario_calendar_and_birthdays,
    "agenda_user": scenario_agenda_user,
}

if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "agenda"))
