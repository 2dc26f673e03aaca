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
from kvtmux import Failure, gone, keys, leave_saving, walk  # noqa: E402
from kvtmux import wait_status_line as wait_status  # noqa: E402

ANA = "11144477735"


def typed(tmux, text):
    kvtmux.typed_at_pace(tmux, text)


def cells(tmux, *texts):
    kvtmux.cells(tmux, *texts, typing=kvtmux.typed_at_pace)


def opened(tmux, data):
    return kvtmux.start_declaration(tmux, data, ANA)


def saved_rows(tmux, status, data, grid_text, base, columns):
    return kvtmux.saved_rows(tmux, status, data, grid_text, base, ANA, columns)


def payment(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "M-F7", "RELAÇÃO DOS PAGAMENTOS")
    kvtmux.clinic_payment_coded(tmux, kvtmux.typed_at_pace)
    cells(tmux, "24530004031")
    tmux.wait_for("kv", "245.300.040-31")
    # Back on the CPF, opened with Enter and typed over at its first position.
    keys(tmux, "Left", "Enter")
    typed(tmux, "18000")
    tmux.wait_for("kv", "180.000.040-31")
    walk(tmux, ("Enter", "ATENÇÃO! CPF 180.000.040-31 está incorreto."),
         ("Enter", gone("está incorreto")), pause=0.3)
    # Esc leaves the cell as it was stored.
    keys(tmux, "Escape")
    tmux.wait_for("kv", "245.300.040-31")
    # A CNPJ in place of the CPF: the cell emptied first, the number typed, punctuated.
    keys(tmux, "Enter", "C-y")
    cells(tmux, "11222333000181")
    tmux.wait_for("kv", "11.222.333/0001-81")
    saved = saved_rows(tmux, status, data, "RELAÇÃO DOS PAGAMENTOS", "IMP0624",
                       ("I6_1", "I6_3", "I6_2"))
    if saved != [("CLINICA", 10, "11.222.333/0001-81")]:
        raise Failure(f"the saved payments are {saved}")


def income(tmux, data):
    status = kvtmux.start_on_page(tmux, data, ANA, "F1", "Fonte pagadora")
    cells(tmux, "ACME LTDA")
    typed(tmux, "1000")
    keys(tmux, "Enter", "Enter", "Enter", "Enter", "Enter")
    cells(tmux, "11222333000181")
    tmux.wait_for("kv", "11.222.333/0001-81")
    keys(tmux, "Left", "Enter")
    cells(tmux, "45997418000153")
    tmux.wait_for("kv", "45.997.418/0001-53")
    saved = saved_rows(tmux, status, data, "Fonte pagadora", "IMP0224", ("I1_2", "I1_4", "I1_3"))
    if saved != [("ACME LTDA", 1000, "45.997.418/0001-53")]:
        raise Failure(f"the saved income rows are {saved}")


ELSEWHERE = "Lance o valor do imposto pago na operação comum"


def day_trade(tmux, data):
    status = opened(tmux, data)
    walk(tmux, ("M-F10", "│ Rendimentos (F1)"), ((*["Right"] * 8,), "Renda Variável Day-Trade"),
         pause=0.3)
    tmux.send("kv", *["Down"] * 5)
    time.sleep(0.3)
    keys(tmux, "Enter")
    tmux.wait_for("kv", "Mercado/Ativo em Oper. DayTrade")
    # January of line 21, the tax withheld, typed at a person's pace.
    tmux.send("kv", *["Down"] * 20)
    tmux.wait_for("kv", "21.")
    cells(tmux, "355")
    tmux.wait_for("kv", "355,00")
    # Line 28: refused as each key is typed, none of them taken by a box or an input.
    keys(tmux, *["Down"] * 7)
    tmux.wait_for("kv", "28.Imposto Pago")
    typed(tmux, "190")
    wait_status(tmux, ELSEWHERE)
    if "190,00" in tmux.screen("kv") or "910,00" in tmux.screen("kv"):
        raise Failure(f"the refused line took the keys:\n{tmux.screen('kv')}")
    walk(tmux, ("Enter", "ERRO"), ("Enter", gone("ERRO")),
         ("Escape", gone("Mercado/Ativo em Oper. DayTrade")), pause=0.3)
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
