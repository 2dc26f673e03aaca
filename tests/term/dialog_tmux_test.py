#!/usr/bin/python3
"""End-to-end test of the frames of the program's dialogs, in tmux, over a fresh data
folder: the postings menu of a taxpayer (its choice box titled "Lancamentos para" and the
taxpayer's name) is drawn with its whole frame, the title sitting in the top edge.

Usage: dialog_tmux_test.py <kv2024> <shipped tables folder> [postings]. Exit 77 (skip)
without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure  # noqa: E402

CPF = "52998224725"
TITLE = "Lancamentos para JOSE"


def postings(tmux, data):
    status = kvtmux.start_declaration(tmux, data, CPF)
    tmux.send("kv", "F6")
    tmux.wait_for("kv", "Tit.Eleitor")
    tmux.type("kv", "N")
    tmux.type("kv", "JOSE")
    kvtmux.leave_declaration(tmux, status)

    status = kvtmux.started(tmux, data)
    tmux.send("kv", "M-F10", "Down", "Enter")  # Declaração > the postings of a taxpayer
    tmux.wait_for("kv", "529.982.247-25")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", TITLE)
    lines = tmux.screen("kv").splitlines()
    top = next(i for i, line in enumerate(lines) if TITLE in line)
    head = lines[top]
    left, right = head.find("┌"), head.rfind("┐")
    if left < 0 or right < 0 or f"┌ {TITLE} ─" not in head:
        raise Failure(f"the postings box has no top edge around its title:\n{tmux.screen('kv')}")
    rows = [line.ljust(right + 1) for line in lines[top + 1:]]
    bottom = next((i for i, line in enumerate(rows) if line[left] == "└"), None)
    if bottom is None or rows[bottom][right] != "┘" or \
            any(line[left] != "│" or line[right] != "│" for line in rows[:bottom]):
        raise Failure(f"the postings box lost a side or its bottom edge:\n{tmux.screen('kv')}")
    kvtmux.back_to_menu(tmux, "Escape", TITLE)
    kvtmux.leave(tmux, "kv", status)


def main():
    return kvtmux.scenario_main({"postings": postings}, "postings", "dialog")


if __name__ == "__main__":
    sys.exit(main())
