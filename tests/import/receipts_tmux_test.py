#!/usr/bin/python3
"""End-to-end tests of the authority program's transmitted declarations.

kv2024 runs in a detached tmux session of 80x27; the authority program's folder is a
stand-in (KV_AUTHORITY_BASE) whose TRANSMITIDAS folders hold delivered declarations.

taxpayer_list_takes_the_receipts: a taxpayer delivered without a receipt number is written
into the register with python3-dbf; opening the taxpayer choice (Alt+I) looks his receipt
up, and the register read back with dbfread holds the receipt numbers with their check
digits, and the folder's notes table, which held no notes of his, takes the notice.

history_of_a_year: Declaração > Históricos Anteriores > Buscar ano 2023 reads the
declarations transmitted with the program of 2023, one of them damaged; the closing
message counts the two read and names the damaged one, "Observar resultados" shows them,
and the history table read with dbfread holds one row for each.

Usage: receipts_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: taxpayer_list_takes_the_receipts, history_of_a_year. Exit 77 (skip) without
tmux.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, back_to_menu, declaration_menu, expect, leave,  # noqa: E402
                    main_menu_shown, run_scenario, started, table_rows)

SELECTION = "F1=Nome F2=CPF F3=Stat"
CPF = "11144477735"


def with_check_digits(number):
    """The authority's receipt number with its two check digits, computed here
    independently: weights from n + 1 down to 2, 11 minus the sum modulo 11, 0 above 9."""
    for _ in range(2):
        total = sum(int(d) * w for d, w in zip(number, range(len(number) + 1, 1, -1)))
        digit = 11 - total % 11
        number += "0" if digit > 9 else str(digit)
    return number


def line(parts, width=220):
    text = [" "] * width
    for column, value in parts:
        text[column - 1:column - 1 + len(value)] = value
    return "".join(text)


def scenario_taxpayer_list_takes_the_receipts(tmux, data):
    base = os.path.join(tmux.tmp, "RFB", "IRPF20")
    sent = base + "24" + "/TRANSMITIDAS"
    os.makedirs(sent)
    env = [f"KV_AUTHORITY_BASE={base}"]
    with open(os.path.join(sent, CPF + "-IRPF-A-2024-2023-ORIGI.DEC"), "w", newline="") as f:
        f.write(line([(1, "IRPF    2024"), (165, "1234567890"), (204, "0987654321")]) + "\r\nT9\r\n")
    with open(os.path.join(sent, CPF + "-IRPF-A-2024-2023-ORIGI.REC"), "w", newline="") as f:
        f.write(line([(1, "NC001"), (130, "20240610"), (138, "02"), (140, "00000000012345")]) +
                "\r\nTC\r\n")
    status = started(tmux, data, settings=env)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": CPF, "nomecontr": "ANA AMARAL",
                                   "dentrega": datetime.date(2024, 4, 30)}])
    status = started(tmux, data, settings=env)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    row = next(r for r in table_rows(data, "IMP0924") if r["CPF"] == CPF)
    if row["RECIBOATU"] != with_check_digits("1234567890"):
        raise Failure(f"RECIBOATU is {row['RECIBOATU']!r}")
    if row["RECIBOANT"] != with_check_digits("0987654321"):
        raise Failure(f"RECIBOANT is {row['RECIBOANT']!r}")
    if row["NRORECIBO"].strip():
        raise Failure(f"a declaration that rectifies nothing has NRORECIBO {row['NRORECIBO']!r}")
    # The folder's notes table takes the authority's notice, though he had no notes yet.
    notes = [r["NOTAS"].strip() for r in table_rows(data, "IMP1124") if r["CPF"] == CPF]
    if notes != ["Existe multa de R$ 123,45 datado de 10/06/2024 com 02 meses de atraso"]:
        raise Failure(f"the notes are {notes}")


def history_menu(tmux, item_downs):
    declaration_menu(tmux, "h", "Observar resultados")
    tmux.send("kv", *["Down"] * item_downs, "Enter")


def history_header(cpf, name, result, taxed_cents, paid_cents):
    """A transmitted declaration's header as the authority's program writes it: base year
    at 9, CPF at 22, name at 40, complete form at 121, result at 122, totals of 13 digits
    from column 683 (taxable income) and 750 (payments)."""
    return line([(1, "IRPF    2023"), (22, cpf), (40, name), (121, "S"), (122, result),
                 (683, f"{taxed_cents:013d}"), (724, "0" * 13), (737, "0" * 13),
                 (750, f"{paid_cents:013d}")], width=800)


def scenario_history_of_a_year(tmux, data):
    base = os.path.join(tmux.tmp, "RFB", "IRPF20")
    sent = base + "23" + "/TRANSMITIDAS"
    os.makedirs(sent)
    env = [f"KV_AUTHORITY_BASE={base}"]
    # The tax computation of the older layout: deductions at 27, base at 40, the taxes
    # at 66, 79, 92 and 105, the tax to pay at 118.
    computation = line([(1, "18"), (27, "0" * 13), (40, f"{4000000:013d}"), (66, f"{150000:013d}"),
                        (79, "0" * 13), (92, "0" * 13), (105, f"{2345:013d}"),
                        (118, f"{32100:013d}"), (131, "0" * 13), (275, "0" * 13),
                        (288, "0" * 13), (366, "0" * 13), (379, "0" * 13), (704, "12345")],
                       width=800)
    files = {
        CPF: [history_header(CPF, "ANA AMARAL", "2", 5000000, 10000), "16", computation, "T9"],
        "01234567890": [history_header("01234567890", "BRUNO BARROS", "0", 700000, 0), "T9"],
        "39053344705": [history_header("39053344705", "CARLA", "0", 0, 0).replace(
            "0" * 13, "00000X0000000", 1), "T9"],
    }
    for cpf, lines in files.items():
        with open(os.path.join(sent, cpf + "-IRPF-A-2023-2022-ORIGI.DEC"), "w",
                  newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
    status = started(tmux, data, settings=env)
    history_menu(tmux, 0)
    tmux.wait_for("kv", "Buscado dados de    2 contribuintes do anobase 2023")
    expect(tmux, "39053344705-IRPF-A-2023-2022-ORIGI.DEC, linha 1", "683-695")
    back_to_menu(tmux, "Enter", "Buscado dados de")
    history_menu(tmux, 6)
    tmux.wait_for("kv", "Impostos pagos")
    expect(tmux, "ANA AMARAL", "BRUNO BARROS", "1.523,45")
    back_to_menu(tmux, "Escape", "Impostos pagos")
    leave(tmux, "kv", status)
    rows = {r["CPF"]: r for r in table_rows(data, "ULTANOS")}
    if sorted(rows) != sorted([CPF, "01234567890"]):
        raise Failure(f"the history holds {sorted(rows)}")
    ana = rows[CPF]
    got = (ana["ANOBASE"], float(ana["TOTIMPOS"]), float(ana["BASECALC"]),
           float(ana["VALIRPF"]), float(ana["TOTRTRIB"]), float(ana["ALIQEFET"]))
    if got != ("2023", 1523.45, 40000.0, -321.0, 50000.0, 12.35):
        raise Failure(f"Ana's history is {got}")
    # Bruno's file is read after Ana's (the list is walked from its last name).
    bruno = rows["01234567890"]
    if float(bruno["TOTIMPOS"]) != 0 or float(bruno["TOTRTRIB"]) != 7000:
        raise Failure(f"Bruno's history took another file's values: {dict(bruno)}")


SCENARIOS = {"taxpayer_list_takes_the_receipts": scenario_taxpayer_list_takes_the_receipts,
             "history_of_a_year": scenario_history_of_a_year}

if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "receipts"))
