#!/usr/bin/python3
"""End-to-end tests of cells typed over and of values typed at a person's pace, in tmux,
each over a fresh data folder; the rows are read back from the saved tables with dbfread,
a reader independent of our table engine. Keys are typed one by one at about eight a
second, as an office types, not pasted all at once.

- payment: on the payments grid (Alt+F7) a row is typed with a sound CPF; Enter on the
  filled CPF cell and "18000" typed over it: the digits go around the punctuation
  (180.000.040-31) and the CPF check refuses it, as it refuses an invalid CPF typed into
  an empty cell; Esc leaves the cell as it was. A CNPJ typed over the CPF in place
  (Ctrl+Y first) is punctuated as a CNPJ and kept.
- income: on the company income grid (F1) the payer's CNPJ is typed over in place with
  another sound CNPJ, which is kept punctuated.
- day_trade: on the day-trade statement the tax paid (line 28) belongs to the common
  operations: typing on it is refused at once on the status line, before any key is
  taken, and Enter on it says so in a box; the value typed on line 21 (the tax withheld)
  arrives digit by digit in the order typed and is stored.

Usage: edited_cells_tmux_test.py <kv2024> <shipped tables folder>
[payment|income|day_trade]. Exit 77 (skip) without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import kvtmux  # noqa: E402
from kvtmux import Failure  # noqa: E402

ANA = "11144477735"
SELECTION_KEYS = "F1=Nome F2=CPF F3=Stat"
PACE = 0.12   # seconds between two keys typed


def keys(tmux, *names):
    """Keys one after the other, each given the time to be taken."""
    for name in names:
        tmux.send("kv", name)
        time.sleep(0.3)


def typed(tmux, text):
    """The text typed key by key at a person's pace."""
    for ch in text:
        tmux.run("send-keys", "-t", "kv", "-l", ch)
        time.sleep(PACE)
    time.sleep(0.3)


def status_line(tmux):
    return tmux.screen("kv").splitlines()[-1]


def wait_status(tmux, text, timeout=15.0):
    deadline = time.monotonic() + timeout * kvtmux.WAIT_SCALE
    while time.monotonic() < deadline:
        if text in status_line(tmux):
            return
        time.sleep(0.05)
    raise Failure(f"the status bar never said {text!r}:\n{tmux.screen('kv')}")


def rows_of(data, base, cpf):
    return [dict(r) for r in kvtmux.table_rows(data, base) if r["CPF"].strip() == cpf]


def leave_saving(tmux, status, data):
    keys(tmux, "M-t")
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.send("kv", "Escape")
    kvtmux.main_menu_shown(tmux, "kv")
    kvtmux.leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log:\n" + open(os.path.join(data, "error.log")).read())


def opened(tmux, data):
    status = tmux.start("kv", data)
    kvtmux.main_menu_shown(tmux, "kv", "00")
    kvtmux.open_declaration(tmux, ANA)
    return status


def payment(tmux, data):
    status = opened(tmux, data)
    keys(tmux, "M-F7")
    tmux.wait_for("kv", "RELAÇÃO DOS PAGAMENTOS")
    typed(tmux, "CLINICA")
    keys(tmux, "Enter")
    typed(tmux, "10")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Médicos no Brasil.")
    keys(tmux, "Enter")
    tmux.wait_gone("kv", "Médicos no Brasil.")
    typed(tmux, "24530004031")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "245.300.040-31")
    # Back on the CPF, opened with Enter and typed over at its first position.
    keys(tmux, "Left", "Enter")
    typed(tmux, "18000")
    tmux.wait_for("kv", "180.000.040-31")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "ATENÇÃO! CPF 180.000.040-31 está incorreto.")
    keys(tmux, "Enter")
    tmux.wait_gone("kv", "está incorreto")
    # Esc leaves the cell as it was stored.
    keys(tmux, "Escape")
    tmux.wait_for("kv", "245.300.040-31")
    # A CNPJ in place of the CPF: the cell emptied first, the number typed, punctuated.
    keys(tmux, "Enter", "C-y")
    typed(tmux, "11222333000181")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "11.222.333/0001-81")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "RELAÇÃO DOS PAGAMENTOS")
    leave_saving(tmux, status, data)
    saved = [(r["I6_1"].strip(), r["I6_3"], r["I6_2"].strip())
             for r in rows_of(data, "IMP0624", ANA)]
    if saved != [("CLINICA", 10, "11.222.333/0001-81")]:
        raise Failure(f"the saved payments are {saved}")


def income(tmux, data):
    status = opened(tmux, data)
    keys(tmux, "F1")
    tmux.wait_for("kv", "Fonte pagadora")
    typed(tmux, "ACME LTDA")
    keys(tmux, "Enter")
    typed(tmux, "1000")
    keys(tmux, "Enter", "Enter", "Enter", "Enter", "Enter")
    typed(tmux, "11222333000181")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "11.222.333/0001-81")
    keys(tmux, "Left", "Enter")
    typed(tmux, "45997418000153")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "45.997.418/0001-53")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "Fonte pagadora")
    leave_saving(tmux, status, data)
    saved = [(r["I1_2"].strip(), r["I1_4"], r["I1_3"].strip())
             for r in rows_of(data, "IMP0224", ANA)]
    if saved != [("ACME LTDA", 1000, "45.997.418/0001-53")]:
        raise Failure(f"the saved income rows are {saved}")


ELSEWHERE = "Lance o valor do imposto pago na operação comum"


def day_trade(tmux, data):
    status = opened(tmux, data)
    keys(tmux, "M-F10")
    tmux.wait_for("kv", "│ Rendimentos (F1)")
    keys(tmux, *["Right"] * 8)
    tmux.wait_for("kv", "Renda Variável Day-Trade")
    tmux.send("kv", *["Down"] * 5)
    time.sleep(0.3)
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Mercado/Ativo em Oper. DayTrade")
    # January of line 21, the tax withheld, typed at a person's pace.
    tmux.send("kv", *["Down"] * 20)
    tmux.wait_for("kv", "21.")
    typed(tmux, "355")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "355,00")
    # Line 28: refused as each key is typed, none of them taken by a box or an input.
    keys(tmux, *["Down"] * 7)
    tmux.wait_for("kv", "28.Imposto Pago")
    typed(tmux, "190")
    wait_status(tmux, ELSEWHERE)
    if "190,00" in tmux.screen("kv") or "910,00" in tmux.screen("kv"):
        raise Failure(f"the refused line took the keys:\n{tmux.screen('kv')}")
    keys(tmux, "Enter")
    tmux.wait_for("kv", "ERRO")
    keys(tmux, "Enter")
    tmux.wait_gone("kv", "ERRO")
    keys(tmux, "Escape")
    tmux.wait_gone("kv", "Mercado/Ativo em Oper. DayTrade")
    leave_saving(tmux, status, data)
    lines = {(int(r["RVAR_NRO"]), r["DAY_TRADE"]): r["REC_MES01"]
             for r in kvtmux.table_rows(data, "IMP0724") if r["TIPO_BEM"] == 4}
    if lines.get((21, "2")) != 355 or any(line > 26 for line, kind in lines if kind == "2"):
        raise Failure(f"the stored day-trade lines are {lines}")


def main():
    return kvtmux.scenario_main({"payment": payment, "income": income, "day_trade": day_trade},
                                "payment", "edited cells")


if __name__ == "__main__":
    sys.exit(main())
