#!/usr/bin/python3
"""tax_tmux_test.py: a declaration computed from rows another program wrote, in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. A first run
creates the taxpayer (and with him the folder's tables) and leaves saving. Then python3-dbf,
a writer independent of ours, appends his company-income rows to the folder's income table
in cp1252, as our tables are. A second run opens the taxpayer, shows the calculation page,
whose lines must match to the cent the figures worked out by hand from this year's annual
table, leaves saving, and the stored results are read back with dbfread; a third run does
the same over what the second one saved (scenario "simplified"). The scenario "complete"
writes dependants and payments as well, goes straight to the summary, takes the advice to
switch to the complete form and checks its deductions, tax and refund; then changes a
payment on its page and checks the complete summary again, on screen and stored. The
scenario "rural" writes a private pension and a rural activity with earlier losses behind
the totals the first run stored, and opens and saves the declaration without visiting the
rural pages: the save must store the pension deduction and the rural tax of the rows.

The worked declaration (simplified form, base year 2023):
  holder's company income   40,000.00 + 21,234.58 = 61,234.58, withheld 3,000.00 + 2,432.10
  dependant's company income                         10,000.00, withheld 500.00
  total income (line 08)                             71,234.58
  simplified discount: 20 % = 14,246.916, truncated  14,246.91 (under the cap 16,754.34)
  base (line 10)                                     56,987.67  (27.5 % band)
  tax: 56,987.67 x 27.5 % - 10,557.13 = 5,114.47925, truncated 5,114.47
  tax paid: 5,432.10 + 500.00                          5,932.10
  to be refunded: 5,932.10 - 5,114.47                    817.63
  the complete form, for the advice: no deductions, 71,234.58 x 27.5 % - 10,557.13
  = 9,032.3795, truncated 9,032.37, leaves 9,032.37 - 5,932.10 = 3,100.27 to pay
Rounding instead of truncating moves the discount, the base and the tax by a cent.

Usage: tax_tmux_test.py <kv2024> <shipped tables folder> [simplified|complete|dialogs|rural]. Exit 77 (skip) without tmux.
"""
import datetime
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, answer_inclusion, append_rows, back_to_menu, leave,  # noqa: E402
                    run_scenario, started, table_file, walk)

CPF = "52998224725"
DEPENDANT_CPF = "11144477735"
PAYER = "PADARIA SÃO JOÃO LTDA"   # accented: the rows must be read in cp1252
# (kind, payer, CNPJ, gross, withheld, holder "S" / dependant "N")
INCOME_ROWS = (
    ("J", PAYER, "11.222.333/0001-81", 40000.00, 3000.00, "S"),
    ("J", "AÇOUGUE BOM PREÇO S/A", "45.997.418/0001-53", 21234.58, 2432.10, "S"),
    ("D", "ESCRITÓRIO CENTRAL LTDA", "60.701.190/0001-04", 10000.00, 500.00, "N"),
)

# Summary line number -> (field of the totals row, value worked out by hand).
EXPECTED = {
    "01": ("I13_01", "61.234,58"),
    "02": ("I13_02", "10.000,00"),
    "08": ("I13_08", "71.234,58"),
    "09": ("DESPADRAO", "14.246,91"),
    "10": ("I13_20", "56.987,67"),
    "12": ("I13_26", "5.114,47"),
    "13": ("I13_27", "5.432,10"),
    "14": ("I13_28", "500,00"),
    "20": ("I13_35", "5.932,10"),
}
REFUND = ("I13_38", "817,63")
COMPLETE_TO_PAY = "3.100,27"


def taxpayer_rows(data, base):
    """The taxpayer's rows of a folder table, read with dbfread in cp1252."""
    try:
        import dbfread
    except ImportError:
        raise Failure("python3-dbfread is not installed")
    return [r for r in dbfread.DBF(table_file(data, base), encoding="cp1252")
            if (r["CPF"] or "").strip() == CPF]


def choose_taxpayer(tmux, new):
    """Types the CPF in the selection: a new taxpayer is included, a saved one opens."""
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    tmux.type("kv", CPF)
    # The bar's first menu, with or without dependants.
    bars = ("Rend. P.Jur.(F1)",)
    seen = tmux.wait_for("kv", "Inclui?", *bars)
    if (seen == "Inclui?") != new:
        raise Failure(f"the CPF {'is not offered for' if new else 'is offered for'} inclusion")
    if new:
        answer_inclusion(tmux, "kv")
        tmux.wait_for("kv", *bars)


def leave_declaration(tmux, status):
    tmux.send("kv", "M-t")        # leaves the declaration saving
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    back_to_menu(tmux, "Escape", "F1=Nome F2=CPF F3=Stat")
    leave(tmux, "kv", status)


def taxpayer_with_rows(tmux, data, tables, env=()):
    """Creates the taxpayer in a first run, appends his rows to the folder tables named in
    tables ((base, rows) pairs) with python3-dbf, and opens him in a second run, which goes
    on; returns that run's status file. env: "NAME=value" settings of both runs."""
    status = started(tmux, data, env=env)
    choose_taxpayer(tmux, new=True)
    leave_declaration(tmux, status)
    for base, rows in tables:
        append_rows(data, base, [dict(row, cpf=CPF) for row in rows])
    status = started(tmux, data, env=env)
    choose_taxpayer(tmux, new=False)
    return status


def write_income_rows(data):
    rows = []
    for kind, payer, cnpj, gross, withheld, holder in INCOME_ROWS:
        row = {"i1_1": kind, "i1_2": payer, "i1_3": cnpj, "i1_4": gross, "i1_5": withheld,
               "i1_6": 0.0, "i1_11": holder}
        if holder == "N":
            row["i1_8"] = DEPENDANT_CPF
        rows.append(row)
    append_rows(data, "IMP0224", [dict(row, cpf=CPF) for row in rows])


def summary_line(screen, number):
    """The value shown on a numbered line of the simplified summary ('' when blank)."""
    for line in screen.splitlines():
        marker = f"│{number}│"
        at = line.find(marker)
        if at >= 0 and "Simulação" not in line:
            return line[at + len(marker):].split("│")[0].strip()
    raise Failure(f"the summary has no line {number}:\n{screen}")


def check_summary(tmux):
    tmux.send("kv", "F7")
    tmux.wait_for("kv", "Declaração Simplificada")
    tmux.wait_for("kv", EXPECTED["12"][1])
    screen = tmux.screen("kv")
    wrong = {n: (summary_line(screen, n), v) for n, (_, v) in EXPECTED.items()
             if summary_line(screen, n) != v}
    if wrong:
        raise Failure(f"summary lines shown/expected {wrong}:\n{screen}")
    if REFUND[1] not in screen:
        raise Failure(f"the refund {REFUND[1]} is not shown:\n{screen}")
    advice = [line[65:].strip() for line in screen.splitlines()[13:22]]
    if "Melhor opção" not in advice or COMPLETE_TO_PAY not in advice:
        raise Failure(f"the advice is not the simplified form against {COMPLETE_TO_PAY} "
                      f"to pay in the complete one: {advice}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Declaração Simplificada")


def check_payer_read(tmux):
    """The payer written by the other program shows with its accents on the income page."""
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "Fonte pagadora")
    tmux.wait_for("kv", PAYER[:18])
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Fonte pagadora")


def money(text):
    return float(text.replace(".", "").replace(",", "."))


def check_stored(data):
    rows = taxpayer_rows(data, "IMP0124")
    if len(rows) != 1:
        raise Failure(f"the totals table holds {len(rows)} rows of the taxpayer")
    totals = rows[0]
    wrong = {field: (totals[field], money(v)) for field, v in list(EXPECTED.values()) + [REFUND]
             if round(float(totals[field] or 0), 2) != money(v)}
    if wrong:
        raise Failure(f"stored/expected totals {wrong}")
    income = taxpayer_rows(data, "IMP0224")
    stored = sorted(((r["I1_2"] or "").strip(), round(float(r["I1_4"] or 0), 2)) for r in income)
    written = sorted((payer, gross) for _, payer, _, gross, _, _ in INCOME_ROWS)
    if stored != written:
        raise Failure(f"the income rows came back as {stored}, written {written}")
    master = taxpayer_rows(data, "IMP0924")
    if len(master) != 1:
        raise Failure(f"the master holds {len(master)} rows of the taxpayer")


def simplified(tmux, data):
    status = started(tmux, data)
    choose_taxpayer(tmux, new=True)
    leave_declaration(tmux, status)

    write_income_rows(data)

    # Opened twice: what the first opening computed and saved must come back unchanged
    # (a total that grows at each recalculation or reload shows on the second pass).
    for _ in range(2):
        status = started(tmux, data)
        choose_taxpayer(tmux, new=False)
        check_payer_read(tmux)
        check_summary(tmux)
        leave_declaration(tmux, status)
        check_stored(data)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the runs left an error.log")


# The complete form (base year 2023): company income 60,000.00, withheld 4,000.00, official
# social security 6,600.00; two children; 4,000.00 of school fees for the holder (capped at
# 3,561.50) and 8,000.00 of doctor's fees of which 1,000.00 were reimbursed.
#   deductions: 6,600.00 + 2 x 2,275.08 + 3,561.50 + 7,000.00 = 21,711.66
#   base: 60,000.00 - 21,711.66 = 38,288.34 (15 % band)
#   tax: 38,288.34 x 15 % - 4,382.38 = 1,360.871, truncated 1,360.87; refund 2,639.13
#   the simplified form: 48,000.00 x 22.5 % - 7,758.32 = 3,041.68, refund 958.32
# Then the doctor's fees are typed as 9,000.00 on the payments page, in the complete form:
#   deductions 22,711.66; base 37,288.34; tax 5,593.251 - 4,382.38 = 1,210.871, truncated
#   1,210.87; refund 2,789.13
COMPLETE_LINES = {  # line -> (column of its value, value)
    "09": (0, "6.600,00"), "12": (0, "4.550,16"), "13": (0, "3.561,50"),
    "14": (0, "7.000,00"), "19": (0, "21.711,66"), "20": (1, "38.288,34"),
    "26": (1, "1.360,87"), "27": (1, "4.000,00"), "38": (1, "2.639,13"),
}
AFTER_EDIT = dict(COMPLETE_LINES, **{
    "14": (0, "8.000,00"), "19": (0, "22.711,66"), "20": (1, "37.288,34"),
    "26": (1, "1.210,87"), "38": (1, "2.789,13"),
})


def complete_line(screen, number):
    """(0 left or 1 right column, value) of a numbered line of the complete summary."""
    for line in screen.splitlines():
        at = line.find(f"│{number}│")
        if at >= 0:
            value = line[at + 4:].split("│")[0].strip()
            return (0 if at < 40 else 1), value
    raise Failure(f"the complete summary has no line {number}:\n{screen}")


def payments_page(tmux):
    """The payments page, reached back from the assets page; the user checks the rows."""
    walk(tmux, ("F5", "DECLARAÇÃO DE BENS"), ("BTab", "RELAÇÃO DOS PAGAMENTOS"))
    tmux.wait_for("kv", "CLÍNICA SAÚDE")


def check_complete(tmux, expected):
    tmux.wait_for("kv", "RENDIME.TRIBUTÁVEIS")
    tmux.wait_for("kv", expected["38"][1])
    screen = tmux.screen("kv")
    wrong = {n: (complete_line(screen, n), v) for n, v in expected.items()
             if complete_line(screen, n) != v}
    if wrong:
        raise Failure(f"complete summary lines shown/expected {wrong}:\n{screen}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "RENDIME.TRIBUTÁVEIS")


def switch_to_complete(tmux):
    """Answers "Mudar para o completo" on the simplified summary and leaves its form."""
    tmux.run("send-keys", "-t", "kv", "-l", "S")
    tmux.send("kv", "PageDown")
    tmux.wait_for("kv", "RENDIME.TRIBUTÁVEIS")


def complete(tmux, data):
    status = taxpayer_with_rows(tmux, data, [
        ("IMP0224", [{"i1_1": "J", "i1_2": PAYER, "i1_3": "11.222.333/0001-81",
                      "i1_4": 60000.00, "i1_5": 4000.00, "i1_6": 6600.00, "i1_11": "S"}]),
        ("IMP0324", [
            {"nomedepen": "JOÃO DE TAL", "codidepen": 21, "datadepen": datetime.date(2010, 3, 4),
             "cpfdepen": DEPENDANT_CPF, "nrodepen": 1},
            {"nomedepen": "MARIA DE TAL", "codidepen": 21,
             "datadepen": datetime.date(2012, 5, 6), "cpfdepen": "22233366638", "nrodepen": 2}]),
        ("IMP0624", [
            {"i6_1": "COLÉGIO BOA ESPERANÇA", "i6_2": "45.997.418/0001-53", "i6_3": 1,
             "i6_4": 4000.00, "i6_5": 0.0, "i6_6": 0},
            {"i6_1": "CLÍNICA SAÚDE", "i6_2": "60.701.190/0001-04", "i6_3": 10,
             "i6_4": 8000.00, "i6_5": 1000.00, "i6_6": 0}])])
    # Straight to the summary: the totals stored by the first run do not know the rows
    # written since, and the opening computes the declaration over its rows.
    tmux.send("kv", "F7")
    tmux.wait_for("kv", "Declaração Simplificada")
    tmux.wait_for("kv", "a melhor opção")
    screen = tmux.screen("kv")
    if summary_line(screen, "12") != "3.041,68" or "2.639,13" not in screen:
        raise Failure(f"the simplified summary does not advise the complete form's "
                      f"refund of 2.639,13 against 3.041,68 of tax:\n{screen}")
    switch_to_complete(tmux)
    check_complete(tmux, COMPLETE_LINES)

    # A payment changed in the complete form is taken into its summary.
    payments_page(tmux)
    tmux.send("kv", "Down", "Right", "Right", "Right", "Right")  # the fees' amount paid
    tmux.type("kv", "9000")
    tmux.wait_for("kv", "9.000,00")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "RELAÇÃO DOS PAGAMENTOS")
    tmux.send("kv", "F7")
    check_complete(tmux, AFTER_EDIT)
    leave_declaration(tmux, status)

    master = taxpayer_rows(data, "IMP0924")
    if len(master) != 1 or (master[0]["USAPADRAO"] or "").strip() != "N":
        raise Failure(f"the complete form is not stored: {[r['USAPADRAO'] for r in master]}")
    totals = taxpayer_rows(data, "IMP0124")
    stored = {f: round(float(totals[0][f] or 0), 2) for f in ("I13_14", "I13_19", "I13_20",
                                                             "I13_26", "I13_38")}
    if stored != {"I13_14": 8000.00, "I13_19": 22711.66, "I13_20": 37288.34,
                  "I13_26": 1210.87, "I13_38": 2789.13}:
        raise Failure(f"the complete form's totals stored as {stored}")
    fees = [round(float(r["I6_4"] or 0), 2) for r in taxpayer_rows(data, "IMP0624")
            if r["I6_3"] == 10]
    if fees != [9000.00]:
        raise Failure(f"the doctor's fees stored as {fees}")
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the runs left an error.log")


# The dialogs of the pages (base year 2023): company income 60,000.00, withheld 4,000.00,
# official social security 6,600.00, in the complete form: base 53,400.00, tax 12,015.00 -
# 7,758.32 = 4,256.68, 256.68 to pay.
#   the simulator, 2,000.00 more of deductions: 51,400.00 x 22.5 % - 7,758.32 = 3,806.68,
#   less 4,000.00 paid: -193.32
#   1,000.00 to pay needs a tax of 5,000.00: base (5,000.00 + 10,557.13) / 27.5 % =
#   56,571.38, whose tax is 4,999.99, so 56,571.39; income 56,571.39 + 6,600.00 = 63,171.39
# On the exempt income page 1,000.00 of small assets sold go into the exempt capital gains.
def dialogs(tmux, data):
    status = taxpayer_with_rows(tmux, data, [
        ("IMP0224", [{"i1_1": "J", "i1_2": PAYER, "i1_3": "11.222.333/0001-81",
                      "i1_4": 60000.00, "i1_5": 4000.00, "i1_6": 6600.00, "i1_11": "S"}])])

    # The exempt capital gains: Enter on line 02, Enter on the gains line opens the pop-up.
    walk(tmux, ("F3", "Ganhos de capitais isentos (tecle enter para editar)"),
         (("Enter", "Enter"), "05.Bens de pequeno valor"))
    tmux.type("kv", "1000")
    tmux.send("kv", "Enter", "Enter", "Enter")
    tmux.wait_gone("kv", "05.Bens de pequeno valor")
    line = [l for l in tmux.screen("kv").splitlines() if "Ganhos de capitais isentos" in l]
    if not line or not line[0].rstrip(" │").endswith("1.000,00"):
        raise Failure(f"the exempt capital gains line shows {line}:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Ganhos de capitais isentos")

    # The simulator of the complete form: the form's fields up to the simulate answer.
    tmux.send("kv", "F7")
    tmux.wait_for("kv", "Declaração Simplificada")
    switch_to_complete(tmux)
    tmux.wait_for("kv", "256,68")
    tmux.send("kv", "Enter", "Enter", "Enter", "Enter")
    tmux.type("kv", "S")
    tmux.wait_for("kv", "Usando desconto de")
    tmux.type("kv", "2000")
    tmux.wait_for("kv", "-193,32")
    tmux.type("kv", "1000")
    tmux.wait_for("kv", "63.171,39")
    rows = tmux.screen("kv").splitlines()[1:14]
    shown = [r[2:21].strip() for r in rows]
    if [shown[i] for i in (3, 5, 8, 10)] != ["2.000,00", "-193,32", "1.000,00", "63.171,39"]:
        raise Failure(f"the simulator shows {shown}:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Usando desconto de")
    # Esc closes the simulator only: the summary shows again, stays a moment (a summary
    # that the simulator's Esc also closed would be gone by then), and its own Esc
    # leaves it.
    tmux.wait_for("kv", "RENDIME.TRIBUTÁVEIS")
    time.sleep(0.5)
    if "RENDIME.TRIBUTÁVEIS" not in tmux.screen("kv"):
        raise Failure(f"the simulator's Esc left the summary page:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "RENDIME.TRIBUTÁVEIS")
    leave_declaration(tmux, status)

    totals = taxpayer_rows(data, "IMP0124")
    stored = {f: round(float(totals[0][f] or 0), 2) for f in ("I3_04GCPV", "I3_04", "I13_44")}
    if stored != {"I3_04GCPV": 1000.00, "I3_04": 1000.00, "I13_44": 1000.00}:
        raise Failure(f"the exempt capital gains stored as {stored}")
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the runs left an error.log")


def set_master_fields(data, **fields):
    """Changes fields of the taxpayer's master row with python3-dbf."""
    try:
        import dbf
    except ImportError:
        raise Failure("python3-dbf is not installed")
    table = dbf.Table(table_file(data, "IMP0924"), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        for record in table:
            if record.cpf.strip() == CPF:
                dbf.write(record, **fields)
    finally:
        table.close()


def rural(tmux, data):
    """Company income of 60,000.00 (5,000.00 withheld, 4,000.00 of social security), a
    private pension of 12,000.00 and a rural activity in Brazil of 50,000.00 of revenue,
    20,000.00 of expenses and 5,000.00 of earlier losses, all behind a totals row stored
    without them. Opened and saved without visiting a page: the simplified form over
    85,000.00 (the discount at its cap 16,754.34) is a base of 68,245.66 and a tax of
    68,245.66 x 27.5 % - 10,557.13 = 8,210.42, not the 3,041.68 of the income alone; the
    pension deduction is 12 % of the income, 10,200.00."""
    status = started(tmux, data)
    choose_taxpayer(tmux, new=True)
    leave_declaration(tmux, status)
    append_rows(data, "IMP0224", [{"cpf": CPF, "i1_1": "J", "i1_2": PAYER,
                                   "i1_3": "11.222.333/0001-81", "i1_4": 60000.00,
                                   "i1_5": 5000.00, "i1_6": 4000.00, "i1_11": "S"}])
    append_rows(data, "IMP0624", [{"cpf": CPF, "i6_1": "PREVIDÊNCIA ABERTA S/A",
                                   "i6_2": "45.997.418/0001-53", "i6_3": 36, "i6_4": 12000.00,
                                   "i6_5": 0.0, "i6_6": 0}])
    append_rows(data, "IMP1524", [{"cpf": CPF, "atv_brasil": "S", "tipo_lanca": 1,
                                   "i3_01or": 50000.00, "i3_02od": 20000.00,
                                   "i4r_04": 5000.00, "opt_20": "N"}])
    set_master_fields(data, temrural="S")
    status = started(tmux, data)
    choose_taxpayer(tmux, new=False)
    leave_declaration(tmux, status)
    totals = taxpayer_rows(data, "IMP0124")
    stored = {f: round(float(totals[0][f] or 0), 2)
              for f in ("I13_07", "I13_08", "I13_11", "I13_20", "I13_26", "I13_36")}
    if stored != {"I13_07": 25000.00, "I13_08": 85000.00, "I13_11": 10200.00,
                  "I13_20": 68245.66, "I13_26": 8210.42, "I13_36": 3210.42}:
        raise Failure(f"the save stored {stored}")
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the runs left an error.log")


def main():
    # The simplified scenario runs when the command line names none.
    if len(sys.argv) == 3:
        sys.argv.append("simplified")
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_scenario({"simplified": simplified, "complete": complete, "dialogs": dialogs,
                         "rural": rural}, "tax")


if __name__ == "__main__":
    sys.exit(main())
