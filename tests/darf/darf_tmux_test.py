#!/usr/bin/python3
"""darf_tmux_test.py: the DARF of a late carnê-leão month, typed and computed in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder on 15/07/2023
(KV_TEST_TODAY). A first run creates the taxpayer; his carnê-leão months are written by
python3-dbf: May 2023 with 354.47 due and 100.00 paid. The second run chooses the
"Darfes" report in the print selection, starts the print, chooses the taxpayer, and in
the DARF menu the carnê-leão of one month; month 5 is typed.

  due date: the last day of June, 30/06/2023 (a Friday); first business day after it
  03/07/2023; principal 354.47 - 100.00 = 254.47
  proposed payment 31/07/2023: 29 days late, fine 9.57 % = 24.35; interest 1 % = 2.54;
  total 281.36
  the payment typed on Saturday 05/08/2023 is told and moved to Monday 07/08/2023:
  36 days, fine 11.88 % = 30.23; interest 1 % + July's 1.07 % = 2.07 % = 5.26;
  total 289.96

Confirming prints the DARF: the plain sheet in two copies goes into the print file
NAO-DOS00.TXT (terminal 00) of the work folder, which the terminal's destination ("NAO DOS", the
external program, here a stand-in that keeps what it gets) receives; the slip carries
the month's texts and amounts. "Outro tipo de DARF?" answered No ends the job; the
program goes back to its menu and ends normally.

Two more scenarios print the DARFs of several taxpayers: "several" over every taxpayer
of the folder, "marked" over the one marked in the DARF run's marking grid.

"stale_table": the clock two years past the shipped SELIC table (its last month is
12/2024), the DARF of September 2023's carnê-leão: its interest runs only up to the
table's end, and the box says so, naming the months missing, on the screen and again as
the DARF is printed.

Usage: darf_tmux_test.py <kv2024> <shipped tables folder> [scenario]. Exit 77 (skip)
without tmux.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tax"))
from kvtmux import (Failure, answer_inclusion, append_rows, back_to_menu, gone, leave,  # noqa: E402
                    main_menu_shown, run_scenario, started, table_file, walk)
from tax_tmux_test import CPF, choose_taxpayer, leave_declaration  # noqa: E402

TODAY = "KV_TEST_TODAY=15/07/2023"
OTHER = "11144477735"


def viewer(tmp):
    """A stand-in for the external print program: it appends the print file it is given
    (its first argument) to a file beside itself, one job after the other."""
    script = os.path.join(tmp, "viewer.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\ncat "$1" >> "$(dirname "$0")/printed.txt"\n')
    os.chmod(script, 0o755)
    return script, os.path.join(tmp, "printed.txt")


def amounts(tmux, *texts):
    screen = tmux.screen("kv")
    for text in texts:
        if text not in screen:
            raise Failure(f"the DARF form lacks {text!r}:\n{screen}")


def wait_printed(path):
    """The print file the stand-in received, as text."""
    for _ in range(100):
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.2)
            with open(path, "rb") as f:
                return f.read().decode("cp850")
        time.sleep(0.1)
    raise Failure("the DARF never reached the print destination")


def carne_leao_run(tmux, data, today, month):
    """A new taxpayer created, his carnê-leão of `month` (two digits) written into the folder
    (income 5000,00, deduction 100,00, tax 354,47), and the program started again with a
    print viewer of the test's own; the selection's report "Darfes" (the fifth of "1- O que
    imprimir") is chosen and its print begun, up to the taxpayer selection. Returns the
    status file and the file the viewer prints into."""
    status = started(tmux, data, env=(today,))
    choose_taxpayer(tmux, new=True)
    leave_declaration(tmux, status)
    append_rows(data, "IMP1224", [{"cpf": CPF, "cpfdepen": "", f"i2_1{month}": 5000.0,
                                   f"i2_6{month}": 354.47, f"i2_5{month}": 100.0}])
    script, printed = viewer(tmux.tmp)
    status = started(tmux, data, env=(today, f"KV_VISUALIZADOR={script}"))
    walk(tmux, (("M-F10", "Right", "Right", "Right"), "Darfes"),
         (("Down", "Down", "Down", "Down", "Enter"), gone("Livro caixa Rural")),
         (("M-F10", "Left", "Left", "Left", "Left"), "Imprime os itens selecionados"),
         ("Enter", "Pasta atual"))
    return status, printed


def late_month(tmux, data):
    status, printed = carne_leao_run(tmux, data, TODAY, "05")
    # The selection's key line, there again after a look-up list was left.
    keys = "ESC Sai - Ordenado por (F1=Nome F2=CPF F3=Status)"
    tmux.wait_for("kv", keys)
    walk(tmux, ("F1", "Nome do Contribuinte F1"), ("Escape", gone("Nome do Contribuinte F1")))
    tmux.wait_for("kv", keys)
    walk(tmux, ("Enter", "DARF CALCULADO"), (("M-F10", "Down", "Right"), "Só um Mês"),
         ("Enter", "Mês inicial"))
    tmux.type("kv", "5")
    tmux.wait_for("kv", "281,36")
    amounts(tmux, "30/06/2023", "03/07/2023", "31/07/2023", "0190", "254,47", "9,57%",
            "24,35", "1,00%", "2,54")
    # The due date stays; then the payment date.
    tmux.send("kv", "Enter")
    tmux.type("kv", "05082023")
    tmux.wait_for("kv", "O dia lançado para pagamento é um Sabado")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Confirma a alteração ?")
    amounts(tmux, "11,88%", "30,23", "2,07%", "5,26", "289,96")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Outro tipo de DARF?")
    slip = wait_printed(printed)
    for text in ("MINISTERIO DA FAZENDA", "|04-Codigo da receita  |     0190",
                 "|06-Data de Vencimento |     30/06/2023",
                 "|07-Valor do principal |            254,47|",
                 "|08-Valor da Multa     |             30,23|",
                 "|09-Valor dos juros    |              5,26|",
                 "|10-Valor Total        |            289,96|",
                 "|Diferenca no C.Leao de Maio   /2023",
                 "|Valido p/ pagamento dia 07/08/2023"):
        if text not in slip:
            raise Failure(f"the printed DARF lacks {text!r}:\n{slip}")
    if slip.count("MINISTERIO DA FAZENDA") != 2:
        raise Failure(f"the DARF is not printed in two copies:\n{slip}")
    back_to_menu(tmux, "n", "Outro tipo de DARF?")
    leave(tmux, "kv", status)


def set_config(data, **fields):
    """Changes the terminal's print selection in its configuration rows (python3-dbf)."""
    import dbf
    table = dbf.Table(table_file(data, "CONFIG"), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        for row in table:
            with row:
                for name, value in fields.items():
                    row[name] = value
    finally:
        table.close()


def two_taxpayers(tmux, data, quecon):
    """A folder of two taxpayers with carnê-leão in May, the print selection the
    "Darfes" of several (quecon); returns the stand-in's file and the second run's status,
    started on the main menu."""
    status = started(tmux, data, env=(TODAY,))
    choose_taxpayer(tmux, new=True)
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    tmux.type("kv", OTHER)
    tmux.wait_for("kv", "Inclui?", "Rend. P.Jur.(F1)")
    answer_inclusion(tmux, "kv")
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    leave_declaration(tmux, status)
    append_rows(data, "IMP1224", [
        {"cpf": CPF, "cpfdepen": "", "i2_105": 5000.0, "i2_605": 354.47, "i2_505": 100.0},
        # The row says 1,00 is due in May: the DARF takes the tax its 4.000,00 owe.
        {"cpf": OTHER, "cpfdepen": "", "i2_105": 4000.0, "i2_605": 1.0, "i2_505": 0.0}])
    set_config(data, queimp=5, quecon=quecon, quemod=1)
    script, printed = viewer(tmux.tmp)
    status = started(tmux, data, env=(TODAY, f"KV_VISUALIZADOR={script}"))
    tmux.send("kv", "M-F10", "Left", "Left", "Left", "Left")
    tmux.wait_for("kv", "Imprime os itens selecionados")
    tmux.send("kv", "Enter")
    return printed, status


def carne_leao_of_may(tmux, total, shown, hidden):
    """The first taxpayer's DARF: the carnê-leão of May, paid on the proposed date. The
    form names the run's taxpayers as `shown` says, and no one taxpayer (`hidden`)."""
    tmux.wait_for("kv", "DARF CALCULADO")
    walk(tmux, (("M-F10", "Down", "Right"), "Só um Mês"),
         ("Enter", "impressos separadamente na pasta"), ("Enter", "Mês inicial"))
    tmux.type("kv", "5")
    tmux.wait_for("kv", total)
    amounts(tmux, *shown)
    if hidden in tmux.screen("kv"):
        raise Failure(f"the DARF form of several names {hidden}:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter", "Enter")
    tmux.wait_for("kv", "Confirma a alteração ?")
    tmux.send("kv", "Enter")


def printed_copies(printed, copies):
    for _ in range(100):
        slips = wait_printed(printed)
        if slips.count("MINISTERIO DA FAZENDA") >= copies:
            break
        time.sleep(0.1)
    if slips.count("MINISTERIO DA FAZENDA") != copies:
        raise Failure(f"{copies} copies of DARF were not printed:\n{slips}")
    return slips


def several(tmux, data):
    """The DARFs of every taxpayer of the folder: the first one's DARF (by CPF) is asked
    on the screen (the carnê-leão of May; the form says "Todos nomes Cadastrados"), the second gets the same kind and month without
    it; each one's slips are a print job of their own."""
    printed, status = two_taxpayers(tmux, data, 3)
    # The first of the folder by CPF: 150.40 due on May's 4,000.00, paid on the proposed
    # 31/07/2023 with 9.57 % of fine (14.39) and 1 % of interest (1.50).
    carne_leao_of_may(tmux, "166,29", ["Todos nomes Cadastrados"], "111.444.777-35")
    slips = printed_copies(printed, 4)
    tmux.wait_gone("kv", "DARF CALCULADO")
    main_menu_shown(tmux, "kv")
    first, second = slips.find("111.444.777-35"), slips.find("529.982.247-25")
    if not 0 <= first < second:
        raise Failure(f"the taxpayers' DARFs are not printed in turn:\n{slips}")
    for text in ("|07-Valor do principal |            254,47|",
                 "|07-Valor do principal |            150,40|",
                 "|Carne Leao do mes de Maio     /2023"):
        if text not in slips:
            raise Failure(f"the printed DARFs lack {text!r}:\n{slips}")
    leave(tmux, "kv", status)


def marked(tmux, data):
    """The DARFs of the taxpayers marked in the grid "Impressão de Darf de vários
    contribuintes": only the one marked with S is printed; the form says "Todos Marcados"
    and "Nomes marcados com S conforme lista"."""
    printed, status = two_taxpayers(tmux, data, 2)
    tmux.wait_for("kv", "Impressão de Darf de vários contribuintes")
    tmux.send("kv", "Down")
    tmux.run("send-keys", "-t", "kv", "-l", "S")
    tmux.send("kv", "Enter", "Escape")
    carne_leao_of_may(tmux, "281,36", ["Todos Marcados", "Nomes marcados com S conforme lista"],
                      "529.982.247-25")
    slips = printed_copies(printed, 2)
    tmux.wait_gone("kv", "DARF CALCULADO")
    main_menu_shown(tmux, "kv")
    if "111.444.777-35" in slips or "|07-Valor do principal |            254,47|" not in slips:
        raise Failure(f"the DARF printed is not only the marked taxpayer's:\n{slips}")
    leave(tmux, "kv", status)


def stale_table(tmux, data):
    status, printed = carne_leao_run(tmux, data, "KV_TEST_TODAY=15/12/2026", "09")
    walk(tmux, ("Enter", "DARF CALCULADO"),
         (("M-F10", "Down", "Right"), "Só um Mês"), ("Enter", "Mês inicial"))
    tmux.type("kv", "9")
    missing = "A tabela vai até 12/2024: faltam as taxas até 11/2026."
    # The DARF's figures come with the box that says its interest lacks months.
    tmux.wait_for("kv", missing)
    amounts(tmux, "Atualize, senão o valor do Juros estará errado!")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "13,19%")
    tmux.wait_gone("kv", missing)
    # The dates stay; computed again, the DARF tells it again, once.
    walk(tmux, (("Enter", "Enter"), missing), ("Enter", "Confirma a alteração ?"))
    if missing in tmux.screen("kv"):
        raise Failure(f"the box is shown twice:\n{tmux.screen('kv')}")
    # Printed, the DARF tells it once more.
    walk(tmux, ("Enter", missing), ("Enter", "Outro tipo de DARF?"))
    slip = wait_printed(printed)
    if "|09-Valor dos juros    |             33,56|" not in slip:
        raise Failure(f"the printed DARF lacks its interest:\n{slip}")
    back_to_menu(tmux, "n", "Outro tipo de DARF?")
    leave(tmux, "kv", status)


def main():
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if len(sys.argv) == 3:
        sys.argv.append("late_month")
    return run_scenario({"late_month": late_month, "several": several, "marked": marked,
                         "stale_table": stale_table}, "darf")


if __name__ == "__main__":
    sys.exit(main())
