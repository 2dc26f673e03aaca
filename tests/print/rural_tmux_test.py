#!/usr/bin/python3
"""rural_tmux_test.py: a rural taxpayer's pages printed from the print selection.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder; the taxpayer,
his rural result in Brazil and a property held at 50 % with a partner are written into
the folder's tables by python3-dbf. The user chooses "1- O que imprimir" > "Atividade Rural"
and "4 - Quem imprimir" > "Individual", then "Imprime os itens selecionados", and types
the CPF. The job goes to an IPP Everywhere printer the test starts on the loopback (see
print_tmux_test.py); the PDF it receives is read back with pdftotext: part 1 (property,
months, results) and part 2 (herd; no assets, no debts) of the activity in Brazil, and no notice of a
report not built.

Usage: rural_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux,
ippeveprinter, dbus-daemon or pdftotext.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (Failure, append_rows, leave, leave_declaration, main_menu_shown,  # noqa: E402
                    scenario_main, start_declaration, started, table_file)
from print_menus_tmux_test import CPF_FRAME, print_items, what_to_print, who_prints  # noqa: E402
from print_tmux_test import NOT_BUILT, Printer, pdf_pages, set_terminal_row, tools_missing  # noqa: E402

JOAO = "11144477735"


def set_master_fields(data, **fields):
    import dbf
    table = dbf.Table(table_file(data, "IMP0924"), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        for record in table:
            if record.cpf.strip() == JOAO:
                dbf.write(record, **fields)
    finally:
        table.close()


def rural_pages(tmux, data):
    with Printer(tmux.tmp) as printer:
        # The taxpayer is created and saved once, which makes the folder's year tables.
        status = start_declaration(tmux, data, JOAO)
        leave_declaration(tmux, status)
        set_master_fields(data, nomecontr="JOAO DA ROCA", temrural="S", zut_exter="N")
        append_rows(data, "IMP1524", [{"cpf": JOAO, "atv_brasil": "S", "tipo_lanca": 0, "i3_01or": 1000.0,
                                       "i3_02od": 250.0, "i4r_01": 1000.0, "i4r_02": 250.0, "i4r_03": 750.0,
                                       "i4r_06": 200.0, "i4r_07": 750.0, "opt_20": "N", "i7_1b": 40,
                                       "i7_3b": 10, "i7_5b": 5}])
        append_rows(data, "IMP1624", [{"cpf": JOAO, "atv_brasil": "S", "i2r_00": 1, "i2r_01": "SITIO DAS AGUAS",
                                       "i2r_02": 35.5, "i2r_04": 50.0, "i2r_05": 2, "i2r_06": "BAIRRO DO ROCIO",
                                       "i2r_07": 11, "cpf_nome": "390.533.447-05,MARIA DA ROCA"}])
        set_terminal_row(data, "LISTAIMP", nomeimp=printer.uri())
        set_terminal_row(data, "CONFIG", mosimp="N", mostel="N")

        status = started(tmux, data)
        what_to_print(tmux, 2)  # "Atividade Rural"
        who_prints(tmux, 0)  # "Individual"
        print_items(tmux)
        tmux.wait_for("kv", CPF_FRAME)
        tmux.type("kv", JOAO)
        documents = []
        deadline = time.monotonic() + 40
        while not documents and time.monotonic() < deadline:
            if NOT_BUILT in tmux.screen("kv"):
                raise Failure(f"the rural pages are said not to be built:\n{tmux.screen('kv')}")
            documents = printer.documents(timeout=0.5)
        if len(documents) != 1:
            raise Failure(f"the printer got {documents}; the screen:\n{tmux.screen('kv')}")
        time.sleep(1.5)
        main_menu_shown(tmux, "kv")
        leave(tmux, "kv", status)
        pages = pdf_pages(documents[0])
        if len(pages) != 2:
            raise Failure(f"the rural pages came as {len(pages)} pages:\n{pages}")
        first, second = pages
        wanted_first = [
            "Nome: JOAO DA ROCA",
            "CPF: 111.444.777-35 IMPOSTO DE RENDA - PESSOA FISICA",
            "ATIVIDADE RURAL - BRASIL EXERCICIO 2024 Ano-Calendario 2023",
            "DADOS E IDENTIFICACAO DA ATIVIDADE E DO IMOVEL EXPLORADO",
            "11 50,00 2 SITIO DAS AGUAS 35,5",
            "BAIRRO DO ROCIO",
            "Participante",
            "390.533.447-05 MARIA DA ROCA",
            "Janeiro 1.000,00",
            "Fevereiro 250,00",
            "TOTAL 1.000,00 250,00",
            "Resultado 750,00",
            "Opcao pela forma de apuracao do resultado tributavel Pelo resultado",
            "RESULTADO TRIBUTAVEL 750,00",
        ]
        wanted_second = [
            "MOVIMENTACAO DO REBANHO (quantidade de animais)",
            "BOVINOS/BUFALINOS 40,00 10,00 5,00 45,00",
            "BENS DA ATIVIDADE RURAL",
            "Sem informacoes",
            "DIVIDAS VINCULADAS A ATIVIDADE RURAL",
        ]
        for page, wanted, name in ((first, wanted_first, "part 1"), (second, wanted_second, "part 2")):
            missing = [line for line in wanted if line not in page]
            if missing:
                raise Failure(f"{name} lacks {missing}:\n" + "\n".join(page))


def cash_book_questions(tmux, data):
    """ "Livro caixa Rural" asks its month range before it prints: Esc in the month
    dialog stops the run and nothing is printed; all months then asks whether each month
    starts a page and whether the summary of all months is printed, and a taxpayer
    without cash-book entries gets "Nada para imprimir!!"."""
    with Printer(tmux.tmp) as printer:
        status = start_declaration(tmux, data, JOAO)
        leave_declaration(tmux, status)
        set_master_fields(data, nomecontr="JOAO DA ROCA", temrural="S", zut_exter="N")
        set_terminal_row(data, "LISTAIMP", nomeimp=printer.uri())
        set_terminal_row(data, "CONFIG", mosimp="N", mostel="N")
        status = started(tmux, data)
        what_to_print(tmux, 3)  # "Livro caixa Rural"
        who_prints(tmux, 0)  # "Individual"
        for months in ("Escape", "Enter"):
            print_items(tmux)
            tmux.wait_for("kv", CPF_FRAME)
            tmux.type("kv", JOAO)
            tmux.wait_for("kv", "Selecione")
            tmux.send("kv", months)
            if months == "Escape":
                tmux.wait_gone("kv", "Selecione")
                main_menu_shown(tmux, "kv")
                if printer.documents(timeout=1.0):
                    raise Failure("the run stopped in the month dialog still printed")
                continue
            tmux.wait_for("kv", "Avança página em cada mês ?")
            tmux.send("kv", "n")
            tmux.wait_for("kv", "Deseja imprimir o Resumo de Todos os meses?")
            tmux.send("kv", "n")
            # He has no cash-book entries: the run says so and ends.
            tmux.wait_for("kv", "Nada para imprimir!!")
            tmux.send("kv", "Enter")
            tmux.wait_gone("kv", "Nada para imprimir!!")
        time.sleep(1.5)
        main_menu_shown(tmux, "kv")
        leave(tmux, "kv", status)


def main():
    skipped = tools_missing("rural print")
    if skipped:
        return skipped
    return scenario_main({"rural_pages": rural_pages, "cash_book_questions": cash_book_questions},
                         "rural_pages", "rural print")


if __name__ == "__main__":
    sys.exit(main())
