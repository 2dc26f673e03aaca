#!/usr/bin/python3
"""End-to-end tests of the import window's items besides the year conversion.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder (the program's
and the taxpayers' tables). The main menu's Importação opens the import window:
- authority_two_taxpayers: its "Receita 2023 ou 2024" item, given a folder of two
  declarations written by declaration_fixture from the importer's own record layouts,
  lists both taxpayers; both are marked, the counters box tells two converted, and the
  register and income rows, read back with dbfread, hold them.
- asset_list_text: its "Bens no formato TXT" item ("Arquivo com todos os Bens") lists
  the asset list of a registered taxpayer and passes over one of a CPF not in the folder;
  the import shows the counters and the asset rows hold the file's lines.
- payroll_typed: a payroll income statement typed on its form, then corrected, and
  listed in the statements' group grid.
- authority_refusals: the files passed over named before the pick, a damaged declaration
  refused by its field's Portuguese name, the fields of other codes left unread, and the
  closing box's counts; nothing of the item's frames stays behind.
- payroll_layout: the FOLHA.TXT layout's box scrolls to its last field.
- authority_cut_in_taxpayer: the import of three killed inside the first taxpayer's save
  (the test build's stop in the income table's replacement); the next start names him,
  undoes what was written of him, tells the three marked files not imported and imports
  them on "Sim".

Usage: import_window_tmux_test.py <kv2024> <shipped tables folder> <scenario> <declaration_fixture>
Exit 77 (skip) without tmux.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, gone, leave, main_menu_shown, pressed,  # noqa: E402
                    run_scenario, started, table_rows, wait_status, walk)
from kvimport import (all_marked, authority_to_pick, box_text, folders, replace_field,  # noqa: E402
                      started_window, window_left)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "workspace"))

FIXTURE = sys.argv.pop(4) if len(sys.argv) > 4 else ""
TAXPAYERS = [("11144477735", "ANA AMARAL"), ("52998224725", "BRUNO BARROS")]
CARLA = ("33366699957", "CARLA CASTRO")


def counters(tmux, expected):
    """The run's counts as its closing box tells them (the box stands over the lower half
    of the counters box), and the count to convert on the counters box above it."""
    counts = dict(expected)
    told = (f"Convertidos: {counts['Convertidos']}   Já existente: {counts['Já existente']}"
            f"   Não converter: {counts['Não converter']}")
    if counts.get("Faltam ......", 0):
        told += f"   Faltam: {counts['Faltam ......']}"
    tmux.wait_for("kv", told)
    screen = tmux.screen("kv")
    if told + "   Faltam" in screen and not counts.get("Faltam ......", 0):
        raise Failure(f"the closing box tells taxpayers still to convert:\n{screen}")
    if "A converter" in counts:
        label, count = "A converter", counts["A converter"]
        line = next((l for l in screen.splitlines() if label in l), "")
        shown = line[line.index(label):][:21] if label in line else ""
        if shown != label.ljust(19) + f"{count}│":
            raise Failure(f"the counters box does not show {label} {count}:\n{screen}")


def close_boxes(tmux):
    """The closing box of the import (its notes, or that it is over) passed with Enter."""
    tmux.wait_for("kv", "[ OK ]")
    for _ in range(10):
        if "[ OK ]" not in tmux.screen("kv"):
            return
        pressed(tmux, "Enter")
    raise Failure(f"the import's boxes do not close:\n{tmux.screen('kv')}")


def declarations_of_both(tmux, taxpayers=TAXPAYERS):
    """A folder of the authority's declarations of both taxpayers (or of those given),
    written by the fixture program. Returns the folder."""
    origin = os.path.join(tmux.tmp, "gravadas")
    os.makedirs(origin)
    args = [FIXTURE, origin]
    for cpf, name in taxpayers:
        args += [cpf, name]
    subprocess.run(args, check=True)
    return origin


def scenario_authority_two_taxpayers(tmux, data):
    origin = declarations_of_both(tmux)
    status = started_window(tmux, data)
    authority_to_pick(tmux, origin, data)
    all_marked(tmux, "│BRUNO BARROS", *(name for _, name in TAXPAYERS), pause=0.3)
    tmux.wait_for("kv", "Convertidos        2│")
    # Every line of the counters box shows, none under the item dialog's border.
    counters(tmux, (("A converter", 2), ("Convertidos", 2), ("Já existente", 0),
                    ("Não converter", 0), ("Faltam ......", 0)))
    close_boxes(tmux)
    window_left(tmux, status)
    register = {r["CPF"]: r["NOMECONTR"].strip() for r in table_rows(data, "IMP0924")}
    if register != dict(TAXPAYERS):
        raise Failure(f"the register holds {register}")
    income = sorted((r["CPF"], r["I1_2"].strip()) for r in table_rows(data, "IMP0224"))
    if income != sorted((c, "EMPRESA UM") for c, _ in TAXPAYERS):
        raise Failure(f"the income rows are {income}")


def authority_import_of_both(tmux, data, origin, env=(), last="│BRUNO BARROS"):
    """Starts the program and runs the "Receita" item over the origin with both taxpayers
    (or all, the last one's row given) marked. Returns the program's status file."""
    status = started_window(tmux, data, extra_env=list(env))
    authority_to_pick(tmux, origin, data)
    all_marked(tmux, last, pause=0.3)
    return status


def scenario_authority_cut_in_taxpayer(tmux, data):
    """An import of three killed inside Ana's save, the first (her income table's new rows
    committed, her register row not yet written): the next start names her, says that
    what was written of her was undone, that none of the three marked files was imported,
    naming each, and imports them on "Sim"; each taxpayer is then in the register once,
    with his income row once; she opens without a recovery question and her save shows
    no box about another terminal."""
    import workspace_tmux_test as ws
    three = TAXPAYERS + [CARLA]
    origin = declarations_of_both(tmux, three)
    ana = TAXPAYERS[0][0]
    status = authority_import_of_both(tmux, data, origin,
                                      ["KV_TEST_STOP_IN_REPLACEMENT=IMP0224.DBF"],
                                      last="│CARLA CASTRO")
    if wait_status(status, timeout=60) == 0:
        raise Failure("the import was not cut short")
    if table_rows(data, "IMP0924"):
        raise Failure("the cut import wrote a register row")

    status = tmux.start("kv", data)
    tmux.wait_for("kv", "Importa agora os arquivos que faltam?", timeout=30)
    screen = box_text(tmux.screen("kv"))
    for text in ("A importação foi interrompida no contribuinte ANA AMARAL (CPF 111.444.777-35)",
                 "o que já tinha sido gravado dele foi desfeito",
                 "3 dos 3 arquivos marcados não foram importados:",
                 *(f" - {name}" for _, name in three)):
        if text not in screen:
            raise Failure(f"the start's box lacks {text!r}:\n{screen}")
    if "Outro terminal" in screen:
        raise Failure(f"the start's box names another terminal:\n{screen}")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Importação concluída.", timeout=60)
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Importação concluída.")
    main_menu_shown(tmux, "kv")
    register = sorted(r["CPF"] for r in table_rows(data, "IMP0924"))
    if register != sorted(c for c, _ in three):
        raise Failure(f"after the import run again the register holds {register}")
    for table in ("IMP0124", "IMP0224"):
        for cpf, _ in three:
            mine = [r for r in table_rows(data, table) if r["CPF"] == cpf]
            if len(mine) != 1:
                raise Failure(f"{table} holds {len(mine)} rows of {cpf}")
    # Her declaration opens straight away: no recovery question, no inclusion.
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", ws.SELECTION_KEYS)
    ws.choose(tmux, "kv", ana)
    seen = tmux.wait_for("kv", ws.DECLARATION_BAR, ws.RECOVERY, "Inclui?")
    if seen != ws.DECLARATION_BAR:
        raise Failure(f"Ana's declaration asked first:\n{tmux.screen('kv')}")
    ws.ask_to_end(tmux, "kv")
    tmux.send("kv", "s")
    seen = tmux.wait_for("kv", ws.SELECTION_KEYS, "Outro terminal salvou")
    if seen != ws.SELECTION_KEYS:
        raise Failure(f"the save named another terminal:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    income = [r for r in table_rows(data, "IMP0224") if r["CPF"] == ana]
    if len(income) != 1:
        raise Failure(f"after her save Ana has {len(income)} income rows")
    for note in ("IMPORTA24_00.PND", "IMPORTA24_00.LOT"):
        if os.path.exists(os.path.join(data, note)):
            raise Failure(f"the import's {note} stayed")


def asset_line(cpf, item, description, before, after):
    columns = [cpf, str(item), description, before, after, "11", "RUA A", "10", "", "CENTRO",
               "01001000", "SAO PAULO", "sp", "105", "", "", "10/05/2015", "0", "", "", "",
               "", ""]
    return "\t".join(columns)


def scenario_asset_list_text(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    cpf, name = TAXPAYERS[0]
    append_rows(data, "IMP0924", [{"cpf": cpf, "nomecontr": name}])
    origin = os.path.join(tmux.tmp, "bens")
    os.makedirs(origin)
    with open(os.path.join(origin, f"Bens{cpf}.TXT"), "w", encoding="cp1252", newline="") as f:
        f.write(asset_line(cpf, 1, "CASA NA PRAIA", "1.000,00", "2.500,50") + "\r\n")
        f.write(asset_line(cpf, 2, "APARTAMENTO", "300000", "300000") + "\r\n")
    # A list of a CPF that is in no register of the folder is not offered.
    with open(os.path.join(origin, f"Bens{TAXPAYERS[1][0]}.TXT"), "w") as f:
        f.write(asset_line(TAXPAYERS[1][0], 1, "OUTRO", "1,00", "1,00") + "\r\n")

    status = started_window(tmux, data)
    walk(tmux, ("M-F10", "Bens no formato TXT"), ("t", "Arquivo com todos os Bens"),
         (("Down", "Enter"), "Importação dos Bens buscando dados dos arquivos .TXT"))
    folders(tmux, origin, data)
    tmux.wait_for("kv", "Seleção para a importação")
    tmux.wait_for("kv", name)
    if TAXPAYERS[1][1] in tmux.screen("kv"):
        raise Failure(f"an unregistered CPF is offered:\n{tmux.screen('kv')}")
    tmux.send("kv", "M-+")
    time.sleep(0.3)
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", "Convertidos        1│")
    counters(tmux, (("A converter", 1), ("Convertidos", 1), ("Já existente", 0),
                    ("Não converter", 0)))
    close_boxes(tmux)
    window_left(tmux, status)
    assets = sorted((r["CPF"], int(r["I7_1"]), r["I7_2"].strip(), r["I7_3"], r["I7_4"],
                     r["UFIMO"]) for r in table_rows(data, "IMP0424"))
    want = [(cpf, 1, "CASA NA PRAIA", 1000.0, 2500.5, "SP"),
            (cpf, 2, "APARTAMENTO", 3000.0, 3000.0, "SP")]
    if assets != want:
        raise Failure(f"the asset rows are {assets}")


def typed(tmux, text, *keys):
    tmux.run("send-keys", "-t", "kv", "-l", text)
    if keys:
        tmux.send("kv", *keys)


def statement_form(tmux):
    walk(tmux, ("M-F10", "Comprovante"), ("c", "Editar individual"), ("e", "(2) CPF :"))


def scenario_payroll_typed(tmux, data):
    """A statement typed on the form: the payer's CNPJ is punctuated by its check, the
    statement is written on "Confirma os dados?"; typed again for the same CPF and "not
    another payer", the form shows it stored and writes over it."""
    cpf = TAXPAYERS[0][0]
    status = started_window(tmux, data)
    statement_form(tmux)
    typed(tmux, cpf, "Enter")
    typed(tmux, "ANA AMARAL", "Enter")
    typed(tmux, "12345678000195", "Enter")
    tmux.wait_for("kv", "12.345.678/0001-95")
    typed(tmux, "EMPRESA UM", "Enter")
    typed(tmux, "1000,50", "Enter")
    typed(tmux, "100", "Enter")
    tmux.wait_for("kv", "1.000,50")
    walk(tmux, ("PageDown", "Confirma os dados?"), ("s", gone("Confirma os dados?")))
    # The next statement keeps the payer; this CPF is found and corrected.
    typed(tmux, cpf, "Enter")
    tmux.wait_for("kv", "CPF já existente! Outra fonte de Renda?")
    tmux.send("kv", "n")
    tmux.wait_for("kv", "1.000,50")
    tmux.wait_for("kv", "ANA AMARAL")
    for _ in range(3):
        tmux.send("kv", "Enter")
    typed(tmux, "2000", "Enter")
    tmux.wait_for("kv", "2.000,00")
    walk(tmux, ("PageDown", "Confirma os dados?"), ("s", gone("Confirma os dados?")),
         ("Escape", gone("(2) CPF :")))
    # The group grid lists the statement written.
    walk(tmux, ("M-F10", "Comprovante"), ("c", "editar Grupo"), ("g", "Edição de grupo"))
    tmux.wait_for("kv", "EMPRESA UM")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Edição de grupo")
    window_left(tmux, status)
    rows = [(r["CPF"], r["NOMECONTR"].strip(), r["CNPJFONTE"].strip(), r["NOMEFONTE"].strip(),
             r["RENDIMENT"], r["PREVOFICA"]) for r in table_rows(data, "FOLHAPG")]
    if rows != [(cpf, "ANA AMARAL", "12.345.678/0001-95", "EMPRESA UM", 2000.0, 100.0)]:
        raise Failure(f"the statements are {rows}")


def scenario_authority_refusals(tmux, data):
    """The authority's folder holds a declaration whose payment and exempt income leave
    blank the columns their codes do not have, a declaration with a letter in its receipt
    number, and at declaration names a folder, a FIFO, a link and a file whose first line
    is 4 MB. The files passed over are named before the pick; the first declaration is
    imported (its taxpayer, new to the folder, at status 1, his assets on lines 10 and 20,
    his student past the age left out with a note that keeps the name apart), the second
    refused by the receipt number's Portuguese name; the closing box tells the counts and
    nothing of the item's frames stays on the window."""
    origin = os.path.join(tmux.tmp, "gravadas")
    os.makedirs(origin)
    (ana, ana_name), (bruno, bruno_name) = TAXPAYERS
    subprocess.run([FIXTURE, "--full", origin, ana, ana_name], check=True)
    subprocess.run([FIXTURE, "--damaged", origin, bruno, bruno_name], check=True)
    os.makedirs(os.path.join(origin, "PASTA.DEC"))
    os.mkfifo(os.path.join(origin, "FILA.DEC"))
    os.symlink(os.path.join(origin, f"{ana}-IRPF-A-2024-2023-ORIGI.DEC"),
               os.path.join(origin, "LINK.DEC"))
    with open(os.path.join(origin, "LONGA.DEC"), "wb") as f:
        f.write(b"9" * (4 << 20) + b"\r\nT9\r\n")
    status = started_window(tmux, data)
    authority_to_pick(tmux, origin, data)
    tmux.wait_for("kv", "Arquivos da pasta que não entram na lista:")
    told = box_text(tmux.screen("kv"))
    for passed in ("FILA.DEC: é um FIFO (pipe), não um arquivo", "PASTA.DEC: é uma pasta",
                   "LINK.DEC: é um link, que não é seguido", "LONGA.DEC: linha 1 com mais de"):
        if passed not in told:
            raise Failure(f"{passed!r} is not told:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")
    all_marked(tmux, "│BRUNO BARROS", ana_name, bruno_name, pause=0.3)
    tmux.wait_for("kv", "Convertidos: 1   Já existente: 0   Não converter: 1")
    told = box_text(tmux.screen("kv"))
    for note in (f"Arquivo {bruno}-IRPF-A-2024-2023-ORIGI.DEC, linha 1, registro IR, campo "
                 "Número do recibo (colunas 102-111): número com caracteres que não são dígitos",
                 "Dependente: MARCOS PEREIRA - O dependente completou 25 anos"):
        if note not in told:
            raise Failure(f"the closing box does not tell {note!r}:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Convertidos: 1")
    tmux.wait_for("kv", "Escolha no menu o que importar")
    screen = tmux.screen("kv")
    for piece in ("KV/ZUT2024", "Drive e a Pasta", "CPF's", "A converter", "─" * 30):
        if piece in screen:
            raise Failure(f"{piece!r} stays on the import window:\n{screen}")
    window_left(tmux, status)
    register = {r["CPF"]: r for r in table_rows(data, "IMP0924")}
    if sorted(register) != [ana] or register[ana]["ESTATUS"] != 1:
        raise Failure(f"the register holds {register}")
    lines = [(r["I7_2"].strip(), r["I7_0"]) for r in table_rows(data, "IMP0424")]
    if lines != [("CASA", 10), ("CARRO", 20)]:
        raise Failure(f"the assets are {lines}")
    payments = [(r["I6_1"].strip(), r["I6_4"]) for r in table_rows(data, "IMP0624")]
    if payments != [("CLINICA", 300.0)]:
        raise Failure(f"the payments are {payments}")
    exempt = [r["I1_29"] for r in table_rows(data, "IMP0224") if r["I1_29"]]
    if exempt != [200.0] or table_rows(data, "IMP0324"):
        raise Failure(f"the exempt income is {exempt}, the dependants "
                      f"{table_rows(data, 'IMP0324')}")


def scenario_payroll_layout(tmux, data):
    """FOLHA.TXT missing: asked for the layout, the box of its 29 fields scrolls to the
    last one."""
    folder = os.path.join(tmux.tmp, "semfolha")
    os.makedirs(folder)
    status = started_window(tmux, data)
    walk(tmux, ("M-F10", "Comprovante"), ("c", "Importar dados"),
         ("i", "Drive e pasta do Arquivo FOLHA.TXT"))
    replace_field(tmux, folder)
    tmux.wait_for("kv", "Arquivo para a importação FOLHA.TXT não localizado!")
    walk(tmux, ("Enter", "Deseja saber o Leiaute dos campos para gerar o arquivo?"),
         ("s", "Cpf do contribuinte"))
    if "Quant.de meses RRA" in tmux.screen("kv"):
        raise Failure(f"the whole layout fits the screen:\n{tmux.screen('kv')}")
    tmux.send("kv", "End")
    tmux.wait_for("kv", "Quant.de meses RRA")
    tmux.wait_for("kv", "Desc. outros isento")
    walk(tmux, ("Home", "Cpf do contribuinte"), ("Enter", gone("Cpf do contribuinte")))
    window_left(tmux, status)


SCENARIOS = {"authority_two_taxpayers": scenario_authority_two_taxpayers,
             "authority_refusals": scenario_authority_refusals,
             "payroll_layout": scenario_payroll_layout,
             "authority_cut_in_taxpayer": scenario_authority_cut_in_taxpayer,
             "asset_list_text": scenario_asset_list_text,
             "payroll_typed": scenario_payroll_typed}

if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "import window"))
