#!/usr/bin/python3
"""End-to-end test of a start while another terminal is inside the e-mail service: kv2024
runs as terminal 00 and terminal 01 in detached tmux sessions of 80x27 over one data
folder, against the loopback SMTP sink of email_tmux_test.py.

question_open_on_other_terminal: terminal 00 sends an e-mail to a client and stands at
"Envia Email para outro contribuinte?" (the office record open there); terminal 01 starts
meanwhile straight to its main menu, with no box about the record; terminal 00 then ends
the service, and a start of terminal 01 after it is as quiet; both leave normally.

Usage: email_terminals_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (MENU_LINE, Failure, append_rows, gone, leave, main_menu_shown,  # noqa: E402
                    run_scenario, smtp_sink, started, walk)
from email_tmux_test import ANA, configure, findings_table, prepare  # noqa: E402

QUESTION = "Envia Email para outro contribuinte?"


def quiet_start(tmux, data):
    """Terminal 01 started: its main menu comes with no box on the way. Returns its status."""
    status = tmux.start("t1", data, terminal="01")
    seen = tmux.wait_for("t1", MENU_LINE, "não está disponível", timeout=30)
    if seen != MENU_LINE or "disponível" in tmux.screen("t1"):
        raise Failure(f"terminal 01 was told at its start:\n{tmux.screen('t1')}")
    main_menu_shown(tmux, "t1", "01")
    return status


def scenario_question_open_on_other_terminal(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": ANA, "nomecontr": "ANA AMARAL", "estatus": 1,
                                   "email": "ana@example.org"}])
    findings_table(data)
    append_rows(data, "IMP1124", [{"cpf": ANA, "coderr": 0, "notas": "Trazer o informe",
                                   "observ": ""}])
    with smtp_sink(tmux.tmp, "starttls", "conta", "segredo-1") as (sink_dir, port):
        status = started(tmux, data, settings=[f"KV_EMAIL_CA={sink_dir}/cert.pem"])
        configure(tmux, port, "N", "segredo-1")
        prepare(tmux, ANA, "Pendencias", "", "S")
        tmux.wait_for("kv", "Email enviado", timeout=30)
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", QUESTION)
        other = quiet_start(tmux, data)
        leave(tmux, "t1", other)
        walk(tmux, ("n", gone(QUESTION)))
        main_menu_shown(tmux, "kv")
        other = quiet_start(tmux, data)
        leave(tmux, "t1", other)
        leave(tmux, "kv", status)
        if not os.path.exists(os.path.join(sink_dir, "msg-1.eml")):
            raise Failure("the e-mail did not arrive")


if __name__ == "__main__":
    sys.exit(run_scenario({"question_open_on_other_terminal":
                           scenario_question_open_on_other_terminal},
                          "e-mail on two terminals"))
