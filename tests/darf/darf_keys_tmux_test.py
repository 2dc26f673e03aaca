#!/usr/bin/python3
"""darf_keys_tmux_test.py: the editing keys of the DARF form's month and its question
"Confirma a alteração ?", typed in tmux as a user does.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder on 15/07/2023
(KV_TEST_TODAY), with the carnê-leão of May 2023 of darf_tmux_test.py (354.47 due, 100.00
paid: total 281.36 on the proposed payment date). In the "Darfes" report the DARF of one
carnê-leão month is asked:

- "Mês inicial" shows 1; Backspace takes it back (0 shown, no refusal on the status
  line), and 5 typed after it gives May's DARF.
- "Confirma a alteração ?" is a question with the buttons Sim, Não and Cancelar; "n"
  answers Não and the month is asked again, showing 5.
- Del clears the month, 7 is typed, and after Left, Home and End the digit under the
  cursor is typed over with 5: May's DARF again; "s" answers Sim and the DARF is printed.

Usage: darf_keys_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from darf_tmux_test import TODAY, carne_leao_run, wait_printed  # noqa: E402
from kvtmux import (Failure, back_to_menu, expect, gone, keys, leave,  # noqa: E402
                    scenario_main, status_line, walk)

MONTH_ROW = "Mês inicial ......."


def month_shows(tmux, digit):
    """Waits for the month field to show the digit (right-aligned in its two columns)."""
    tmux.wait_for("kv", f"{MONTH_ROW}  {digit}")


def no_refusal(tmux):
    line = status_line(tmux)
    if "Tecla recusada" in line:
        raise Failure(f"an editing key was refused: {line!r}\n{tmux.screen('kv')}")


def confirm_asked(tmux):
    """May's amounts, the due date and the payment date passed with Enter, and the question
    with its three buttons."""
    tmux.wait_for("kv", "281,36")
    keys(tmux, "Enter", "Enter")
    tmux.wait_for("kv", "Confirma a alteração ?")
    expect(tmux, "Sim", "Não", "Cancelar")


def month_keys(tmux, data):
    status, printed = carne_leao_run(tmux, data, TODAY, "05")
    tmux.wait_for("kv", "ESC Sai - Ordenado por (F1=Nome F2=CPF F3=Status)")
    walk(tmux, ("Enter", "DARF CALCULADO"), (("M-F10", "Down", "Right"), "Só um Mês"),
         ("Enter", "Mês inicial"))
    month_shows(tmux, "1")
    # Backspace on the month as it is shown takes its digit back.
    walk(tmux, ("BSpace", f"{MONTH_ROW}  0"))
    no_refusal(tmux)
    keys(tmux, "5", "Enter")
    confirm_asked(tmux)
    # "n" answers Não: the month is asked again, with what was typed.
    walk(tmux, ("n", gone("Confirma a alteração ?")))
    month_shows(tmux, "5")
    walk(tmux, ("DC", f"{MONTH_ROW}  0"))
    walk(tmux, ("7", f"{MONTH_ROW}  7"))
    keys(tmux, "Left", "Home", "End")
    walk(tmux, ("5", f"{MONTH_ROW}  5"))
    no_refusal(tmux)
    tmux.send("kv", "Enter")
    confirm_asked(tmux)
    # "s" answers Sim: the DARF is printed.
    walk(tmux, ("s", "Outro tipo de DARF?"))
    slip = wait_printed(printed)
    if "|10-Valor Total        |            281,36|" not in slip:
        raise Failure(f"the printed DARF is not May's:\n{slip}")
    back_to_menu(tmux, "n", "Outro tipo de DARF?")
    leave(tmux, "kv", status)


if __name__ == "__main__":
    sys.exit(scenario_main({"month_keys": month_keys}, "month_keys", "darf_keys"))
