#!/usr/bin/python3
"""End-to-end tests of the taxpayer choice, its lists and the main screen it goes back to.

kv2024 runs on the real terminal device in a detached tmux session of 80x27 over a data
folder whose taxpayer register holds five taxpayers, written with python3-dbf (a writer
independent of ours); the selection of Alt+I is driven the way a user does: a name typed
that matches nobody opens the name list, which is left with Esc or picked from, an empty
name is confirmed, the taxpayer list of F2 is opened on the last taxpayer used; and a
declaration whose pages were visited is left, after which the main screen must be what it
was before, in both menu styles; and F7 chooses another folder of the terminal's list.

Usage: lists_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: name_list_goes_back, taxpayer_list_from_top, main_screen_after_declaration,
folder_chosen_with_f7. Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, back_to_menu, declaration_menu, expect, leave,  # noqa: E402
                    leave_declaration, run_scenario, started, table_file, wait_status,
                    wait_screen, walk)

SELECTION = "F1=Nome F2=CPF F3=Stat"
# Name order: ANA, BRUNO, CARLA, DANIEL, EVA.
TAXPAYERS = [("11144477735", "ANA AMARAL"), ("52998224725", "BRUNO BARROS"),
             ("39053344705", "CARLA CUNHA"), ("86288366757", "DANIEL DIAS"),
             ("24843803480", "EVA ELIAS")]


def folder_with_taxpayers(tmux, data):
    """A first run creates the folder's tables; the taxpayers are written into its register
    afterwards, and the program is started again on it."""
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": cpf, "nomecontr": name} for cpf, name in TAXPAYERS])
    status = started(tmux, data)
    return status


def folder_selection(tmux, data):
    """The folder of taxpayers made and the program started on it, Alt+I: the taxpayer
    selection. Returns the status file."""
    status = folder_with_taxpayers(tmux, data)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    return status


def selection_row(tmux):
    """The row of the selection form: CPF and name, as the screen shows them."""
    for line in tmux.screen("kv").splitlines():
        if line.startswith(" │") and "-" in line and line.count("│") == 3:
            return line
    raise Failure(f"no selection form on the screen:\n{tmux.screen('kv')}")


def scenario_name_list_goes_back(tmux, data):
    status = folder_selection(tmux, data)
    # Enter on the empty CPF goes to the name; Enter on the empty name goes back to the
    # CPF box, which takes the digits typed next.
    tmux.send("kv", "Enter")
    tmux.send("kv", "Enter")
    tmux.run("send-keys", "-t", "kv", "-l", "111444")
    tmux.wait_for("kv", "111.444.   -")
    expect(tmux, SELECTION)
    back_to_menu(tmux, "Escape", SELECTION)

    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    # A name nobody has opens the name list.
    tmux.send("kv", "Enter")
    tmux.type("kv", "CB")
    tmux.wait_for("kv", "Nome do Contribuinte")
    # Esc in the list: back to the name typed, the selection still open.
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Nome do Contribuinte")
    expect(tmux, SELECTION, "Pasta atual")
    if "CB" not in selection_row(tmux):
        raise Failure(f"the name typed is gone:\n{tmux.screen('kv')}")
    # The name is still being typed: typed over, the list opens again on the nearest name
    # after it, and Enter picks that taxpayer.
    tmux.type("kv", "CZ")
    tmux.wait_for("kv", "Nome do Contribuinte")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    # Alt+T saves and leaves; the selection comes back on the taxpayer picked.
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", SELECTION)
    if "862.883.667-57" not in selection_row(tmux):
        raise Failure(f"the list did not pick DANIEL:\n{tmux.screen('kv')}")
    back_to_menu(tmux, "Escape", SELECTION)
    leave(tmux, "kv", status)


def list_rows(tmux, header):
    """The names the list shows, top first (the rows under its heading rule)."""
    lines = tmux.screen("kv").splitlines()
    at = next((i for i, line in enumerate(lines) if header in line), None)
    if at is None:
        raise Failure(f"no list headed {header!r}:\n{tmux.screen('kv')}")
    names = []
    for line in lines[at + 2:]:
        cells = line.strip("│ ").split("│")
        if not cells[0].strip() or cells[0].startswith("─"):
            break
        names.append(cells[0].strip())
    return names


def scenario_taxpayer_list_from_top(tmux, data):
    # DANIEL is the last taxpayer used: the selection stands on him.
    status = folder_selection(tmux, data)
    tmux.type("kv", "86288366757")
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    leave_declaration(tmux, status)
    status = started(tmux, data)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    # F2 lists the folder in CPF order: every taxpayer shows, from the first one.
    tmux.send("kv", "F2")
    tmux.wait_for("kv", "Decla.")
    shown = list_rows(tmux, "Nome do Contribuinte F1")
    expected = [name for _, name in sorted(TAXPAYERS)]
    if shown != expected:
        raise Failure(f"the list shows {shown}, expected {expected}:\n{tmux.screen('kv')}")
    # ... standing on the last taxpayer used: Enter picks him.
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Decla.")
    if "862.883.667-57" not in selection_row(tmux):
        raise Failure(f"Enter did not pick DANIEL:\n{tmux.screen('kv')}")
    back_to_menu(tmux, "Escape", SELECTION)
    leave(tmux, "kv", status)


def set_menu_style(data, style):
    """The menu style of terminal 00 (OPCIRPF "J" native bar, "N" character top bar),
    written with python3-dbf as another program would."""
    try:
        import dbf
    except ImportError:
        raise Failure("python3-dbf is not installed")
    table = dbf.Table(table_file(data, "CONFIG"))
    table.open(dbf.READ_WRITE)
    try:
        for record in table:
            with record:
                record["opcirpf"] = style
    finally:
        table.close()


def scenario_main_screen_after_declaration(tmux, data):
    status = folder_with_taxpayers(tmux, data)
    leave(tmux, "kv", status)
    for style in ("J", "N"):
        set_menu_style(data, style)
        status = started(tmux, data)
        before = tmux.screen("kv")
        tmux.send("kv", "M-i")
        tmux.wait_for("kv", SELECTION)
        tmux.type("kv", "52998224725")
        tmux.wait_for("kv", "CPF:529.982.247-25", "Rend. P.Jur.(F1)", "p.Jur  p.Fis")
        # A page is drawn in the declaration window, then the declaration is saved and left.
        tmux.send("kv", "F6")
        tmux.wait_for("kv", "Tit.Eleitor")
        tmux.send("kv", "M-t")
        if tmux.wait_for("kv", "Termina a Declaração?", SELECTION) != SELECTION:
            tmux.send("kv", "s")
            tmux.wait_for("kv", SELECTION)
        back_to_menu(tmux, "Escape", SELECTION)
        wait_screen(tmux, lambda screen: screen == before,
                    f"menu style {style}: the main screen before the declaration:\n{before}\n"
                    "is not the one after it")
        # Esc on the main menu asks whether to end the program.
        tmux.send("kv", "Escape")
        tmux.wait_for("kv", "Confirma saída do programa?")
        tmux.send("kv", "s")
        if wait_status(status) != 0:
            raise Failure(f"menu style {style}: the program did not end normally")


def scenario_folder_chosen_with_f7(tmux, data):
    """F7 of the selection chooses another folder of the terminal's list: the frame names
    the folder chosen, and F2 lists that folder's taxpayers."""
    status = folder_with_taxpayers(tmux, data)
    leave(tmux, "kv", status)
    other = os.path.join(os.path.dirname(data), "outra")
    os.makedirs(other)
    append_rows(data, "DIRET00", [{"diretor": other, "selec": "N"}])
    status = started(tmux, data)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    expect(tmux, f"Pasta atual....{data}")
    tmux.send("kv", "F7")
    tmux.wait_for("kv", "Drive e Pasta")
    # "S" in the second row's Sel column chooses that folder; Esc closes the list.
    tmux.send("kv", "Down")
    tmux.type("kv", "S")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Drive e Pasta")
    tmux.wait_for("kv", SELECTION)
    expect(tmux, f"Pasta atual....{other}")
    tmux.send("kv", "F2")
    tmux.wait_for("kv", "Decla.")
    expect(tmux, "   0 Decla.")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Decla.")
    back_to_menu(tmux, "Escape", SELECTION)
    leave(tmux, "kv", status)


def scenario_folder_chosen_from_menu(tmux, data):
    """Declaração > Pastas shows the terminal's folder list in its dialog; a folder chosen
    there is the current one, as the next selection's frame says."""
    status = folder_with_taxpayers(tmux, data)
    leave(tmux, "kv", status)
    other = os.path.join(os.path.dirname(data), "outra")
    os.makedirs(other)
    append_rows(data, "DIRET00", [{"diretor": other, "selec": "N"}])
    status = started(tmux, data)
    declaration_menu(tmux, "p", "Drive e Pasta")
    expect(tmux, "Pastas")
    tmux.send("kv", "Down")
    tmux.type("kv", "S")
    back_to_menu(tmux, "Escape", "Drive e Pasta")
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    expect(tmux, f"Pasta atual....{other}")
    back_to_menu(tmux, "Escape", SELECTION)
    leave(tmux, "kv", status)


def scenario_office_grids_from_menu(tmux, data):
    """The auxiliary banks table (Opções > Edita arquivos auxiliares > Mostre ou Edita >
    AuxBanco > Edita AuxBanco) and the earlier years' results (Declaração > Históricos
    Anteriores > Observar resultados) open their grids instead of a "not built" box."""
    def results_grid():
        declaration_menu(tmux, "h", "Observar resultados")
        tmux.send("kv", *["Down"] * 6, "Enter")
        tmux.wait_for("kv", "Impostos pagos")

    # The first look creates the empty results table; the earlier years' rows are
    # written into it afterwards, as the fetch of a year leaves them.
    status = started(tmux, data)
    results_grid()
    back_to_menu(tmux, "Escape", "Impostos pagos")
    leave(tmux, "kv", status)
    append_rows(data, "ULTANOS", [{"cpf": "11144477735", "nomecontr": "ANA AMARAL",
                                   "anobase": "2022", "totimpos": 1234.56}])
    status = started(tmux, data)
    declaration_menu(tmux, "Right", "│ Gravar os dados")
    walk(tmux, ((*["Down"] * 14, "Right"), "│ Retira CNPJ repetido"), ("m", "AuxBanco"),
         ("b", "Edita AuxBanco"), ("b", "Banco - F1"))
    if "não disponível" in tmux.screen("kv"):
        raise Failure("the banks grid still says it is not built:\n" + tmux.screen("kv"))
    back_to_menu(tmux, "Escape", "Banco - F1")
    results_grid()
    expect(tmux, "ANA AMARAL")
    expect(tmux, "1.234,56")
    back_to_menu(tmux, "Escape", "Impostos pagos")
    leave(tmux, "kv", status)


def scenario_corrected_taxes_f5(tmux, data):
    """F5 of the selection on 15/12/2024: the folder's refund and tax to pay corrected by
    the SELIC from the filing deadline (June to November 2024, 5.13 %, and 1 % for
    December: 6.13 %), in the list's grid: a refund of 1.000,00 comes to 1.061,30, a tax
    of 800,00 in four quotas to 200,00 a quota and 212,26 corrected; a taxpayer with
    neither is not listed."""
    today = "KV_TEST_TODAY=15/12/2024"
    status = started(tmux, data, env=(today,))
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [
        {"cpf": "11144477735", "nomecontr": "ANA AMARAL", "imppgre": -1000.0},
        {"cpf": "52998224725", "nomecontr": "BRUNO BARROS", "imppgre": 800.0, "qtd_quota": 4},
        {"cpf": "39053344705", "nomecontr": "CARLA CUNHA", "imppgre": 0.0}])
    status = started(tmux, data, env=(today,))
    walk(tmux, ("M-i", SELECTION), ("F5", "Restitucao"))
    for text in ("Imposto ou devolução atualizado", "ANA AMARAL", "1.000,00",
                 "BRUNO BARROS", "200,00"):
        expect(tmux, text)
    if "CARLA CUNHA" in tmux.screen("kv"):
        raise Failure("a taxpayer with no tax and no refund is listed:\n" + tmux.screen("kv"))
    # The corrected column lies right of the window's width.
    tmux.send("kv", *["Right"] * 6)
    tmux.wait_for("kv", "Corrigido")
    expect(tmux, "1.061,30", "212,26")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Corrigido")
    tmux.wait_for("kv", SELECTION)
    back_to_menu(tmux, "Escape", SELECTION)
    leave(tmux, "kv", status)


SCENARIOS = {
    "name_list_goes_back": scenario_name_list_goes_back,
    "taxpayer_list_from_top": scenario_taxpayer_list_from_top,
    "main_screen_after_declaration": scenario_main_screen_after_declaration,
    "folder_chosen_with_f7": scenario_folder_chosen_with_f7,
    "folder_chosen_from_menu": scenario_folder_chosen_from_menu,
    "office_grids_from_menu": scenario_office_grids_from_menu,
    "corrected_taxes_f5": scenario_corrected_taxes_f5,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "taxpayer lists'"))
