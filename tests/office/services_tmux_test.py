#!/usr/bin/python3
"""End-to-end tests of the office services' forms: kv2024_test runs in a detached tmux
session of 80x27 over a data folder whose taxpayers office_fixture wrote with the
program's table engine (the fixture of office_tmux_test.py); the tables it leaves are read
with dbfread, a reader independent of ours.

cpf_change_lookups: in Opções > Mudar CPF, F1 lists the folder's taxpayers by name and the
pick fills the current CPF; F2 lists them by CPF, and Esc there leaves the new CPF as it
was; the change then follows the picked taxpayer.
part_lookups: in Opções > copia Parte declaração, F1 picks the source and F2 the
destination; the confirmation names them and the assets are copied.
estate_heir_elsewhere: Opções > copia Parte declaração > Bens do Espólio shares an estate
to an heir registered in another folder of the list without asking to create him, and
his inherited asset and income go into that folder; an heir found nowhere is asked for.
cpf_change_held: Opções > Mudar CPF of a taxpayer whose declaration terminal 01 has open
is refused with his name and the terminal, and nothing changes; once terminal 01 left
him, the same change moves every row of his to the new CPF.
backup_every_folder: Cópia de Segurança > Fazer a cópia > Do Dravenco > Todas Pastas onto
drive E: copies each folder of the list to the same path on that drive, skips (after its
question) the folder that is on E: already, removes from the list the folder that went
away meanwhile, and reports the copies and the skip.
authority_copies: Cópia de Segurança > Fazer a cópia > Da Receita copies the authority
program's transmitted files (declarations, receipts, backups; no other file, no link) to
the backup folder and counts them; Recuperar a cópia > Da Receita puts them in the
authority's data folder; a folder without such files is named as such.
status_grids: Opções > status da Declaração: a status added in the status list's grid,
given to a taxpayer in the taxpayers' grid (which then shows its description), and made
the locking status; each goes to its table and the locking status is there at the next
start.
fee_form: Opções > Valores a Cobrar > Valores a Cobrar is the fee frame filling its dialog, the rates typed in
it go to the office record.
bank_slips: Opções > Valores a Cobrar reaches the five bank-slip options: the collection account,
a typed boleto, its grid, the boletos of the agreed fees and the remittance file.
transfer_folder_lookup: in Opções > Transfere declaração, F1 on the destination lists the
terminal's folders; the folder picked fills the destination, and the move goes there.
cpf_change_on_full_disk: Opções > Mudar CPF on a disk (a tmpfs of the test's own) that fills
in the middle of the change: the box says the change did not finish, why (the full disk)
and how it will be finished; neither CPF opens meanwhile (the old one is not loaded, the
new one is not offered for inclusion); once room is freed, the next start finishes it and
says so, and every row of the taxpayer is under the new CPF once.
deletion_killed_midway: the deletion of many marked taxpayers killed (kill -9) while its
progress shows: the next start says how many were deleted and names those that were not;
each taxpayer is wholly deleted or wholly there.
deletion_progress, rural_deletion_progress: Declaração > eXclusão of many marked taxpayers
(all their data, or only their rural data) shows each one in the progress frame with
"Excluindo os dados..." (or "... da Atividade Rural...") while his rows go, and closes it.

Usage: services_tmux_test.py <kv2024_test> <shipped tables folder> <scenario> <office_fixture>
Exit 77 (skip) without tmux.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (Failure, back_to_menu, cpf_change_on_full_disk, declaration_menu, expect,  # noqa: E402
                    fill_to_last_byte,
                    gone, leave, main_menu_shown, mount_tmpfs, open_declaration,
                    run_scenario, started, told_at_start, unmount, wait_status, walk)
from office_tmux_test import (FIXTURE, assets_added_to_ana, check_cpf_followed, copy_menu,  # noqa: E402
                              cpf_changed_and_left, expected_rows, fixture,
                              folder_with_taxpayers, menu_deletion, rows_by_cpf, transfer_dialog,
                              transfer_moving)

LIST = "Nome do Contribuinte F1 │CPF F2"
# The taxpayers as the list shows them, in name order and in CPF order.
BY_NAME = ["│ANA AMARAL              │111.444.777-35", "│BRUNO BARROS            │529.982.247-25",
           "│CARLA CUNHA             │390.533.447-05", "│DANIEL DIAS             │862.883.667-57"]
BY_CPF = [BY_NAME[0], BY_NAME[2], BY_NAME[1], BY_NAME[3]]


def options_menu(tmux, item):
    declaration_menu(tmux, "Right", item)


def list_shown(tmux, key, order):
    """The key opens the taxpayer list, its rows in the order given."""
    tmux.send("kv", key)
    tmux.wait_for("kv", LIST)
    screen = tmux.screen("kv")
    rows = [r for line in screen.splitlines() for r in BY_NAME if line.startswith(r)]
    if rows != order:
        raise Failure(f"{key} lists {rows}, not {order}:\n{screen}")


def scenario_cpf_change_lookups(tmux, data):
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data)
    options_menu(tmux, "│ Mudar CPF")
    tmux.send("kv", "p")
    tmux.wait_for("kv", "CPF atual")
    list_shown(tmux, "F1", BY_NAME)
    tmux.send("kv", "Down", "Enter")
    tmux.wait_gone("kv", LIST)
    tmux.wait_for("kv", " 529.982.247-25 ")
    tmux.send("kv", "Enter")
    list_shown(tmux, "F2", BY_CPF)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", LIST)
    screen = expect(tmux, " 529.982.247-25 ")
    if screen.count("   .   .   -") != 1:
        raise Failure(f"the new CPF is not left empty:\n{screen}")
    tmux.type("kv", "07068093868")
    cpf_changed_and_left(tmux, status)
    check_cpf_followed(data, "52998224725", "07068093868")


def scenario_part_lookups(tmux, data):
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data)
    options_menu(tmux, "│ copia Parte declaração")
    walk(tmux, ((*["Down"] * 10, "Right"), "Declaração dos Bens"),
         (("Down", "Right"), "CPF Original é Titular"), ("Enter", "CPF original"))
    list_shown(tmux, "F1", BY_NAME)
    tmux.send("kv", "Down", "Down", "Down", "Enter")
    tmux.wait_gone("kv", LIST)
    tmux.wait_for("kv", " 862.883.667-57 ")
    tmux.send("kv", "Enter")
    # The list opens on the taxpayer picked last, the fourth in CPF order.
    list_shown(tmux, "F2", BY_CPF)
    tmux.send("kv", "Up", "Up", "Up", "Enter")
    tmux.wait_gone("kv", LIST)
    tmux.wait_for("kv", " 111.444.777-35 ")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Cópia da declaração de bens como titular")
    assets_added_to_ana(tmux, data, status)


def scenario_estate_heir_elsewhere(tmux, data):
    estate, bia, nem = "33333333414", "12345678062", "98765432029"
    other = os.path.join(os.path.dirname(data), "outra")
    os.makedirs(other)
    status = started(tmux, data)
    leave(tmux, "kv", status)
    fixture(data, "IMP0924", 9, [{"CPF": estate, "NOMECONTR": "ESPOLIO DE JOSE"}])
    fixture(data, "IMP0124", 1, [{"CPF": estate, "DECFINAL": "S", "DECJUDI": "N",
                                  "DATALAVRA": "20230301"}])
    sharing = [{"CPF": estate, "CPFHERDE": f"{c[:3]}.{c[3:6]}.{c[6:9]}-{c[9:]}",
                "NOMEDEPEN": n, "PERCENT": "50", "VALORBEM": "800", "DESCRBEM": "CASA"}
               for c, n in ((bia, "BIA BRAGA"), (nem, "NEM NUNES"))]
    subprocess.run([FIXTURE, os.path.join(data, "IMP2024.DBF"), "20"] +
                   sum((["--"] + [f"{k}={v}" for k, v in row.items()] for row in sharing),
                       [])[1:], check=True)
    fixture(data, "DIRET00", 50, [{"DIRETOR": other + "/"}])
    subprocess.run([FIXTURE, os.path.join(other, "IMP0924.DBF"), "9", f"CPF={bia}",
                    "NOMECONTR=BIA BRAGA"], check=True)
    status = started(tmux, data)
    options_menu(tmux, "│ copia Parte declaração")
    tmux.send("kv", *["Down"] * 10, "Right")
    tmux.wait_for("kv", "Bens do Espólio")
    tmux.send("kv", *["Down"] * 8)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "CPF original")
    tmux.type("kv", estate)
    # Only the heir found nowhere is asked for; he is left out.
    tmux.wait_for("kv", "não foi localizado !")
    expect(tmux, f"NEM NUNES - {sharing[1]['CPFHERDE']} não foi localizado !")
    tmux.send("kv", "n")
    tmux.wait_for("kv", "Cópia dos bens do espólio com seus percentuais de herança")
    screen = expect(tmux, "De   ESPOLIO DE JOSE", "para os seguintes herdeiros,  ",
                    "│       BIA BRAGA  ")
    if "NEM NUNES" in screen:
        raise Failure(f"the heir left out is among the heirs:\n{screen}")
    walk(tmux, ("s", "Sim - Acrecente os novos dados"), ("s", "Dados  transferidos"))
    back_to_menu(tmux, "Enter", "Dados  transferidos")
    leave(tmux, "kv", status)
    import dbfread
    def rows(folder, base, *names):
        path = [os.path.join(folder, n) for n in os.listdir(folder) if n.upper() == base + ".DBF"]
        return sorted(tuple(str(r[f]).strip() for f in ("CPF",) + names)
                      for p in path for r in dbfread.DBF(p, encoding="cp1252"))
    held = ". Havido em 01/03/2023 de heranca de ESPOLIO DE JOSE 333.333.334-14"
    if rows(other, "IMP0424", "I7_0", "I7_4", "I7_2") != [(bia, "10", "400.0",
                                                          "50.00% CASA" + held)]:
        raise Failure(f"BIA's assets are {rows(other, 'IMP0424', 'I7_0', 'I7_4', 'I7_2')}")
    if rows(other, "IMP0224", "I1_1", "I1_23") != [(bia, "J", "400.0")]:
        raise Failure(f"BIA's income is {rows(other, 'IMP0224', 'I1_1', 'I1_23')}")
    here = [r for r in rows(data, "IMP0924") + rows(data, "IMP0424") if r[0] in (bia, nem)]
    if here:
        raise Failure(f"the heirs have rows in the estate's folder: {here}")


def change_cpf(tmux, old, new):
    """Opções > Mudar CPF with the two CPFs typed."""
    options_menu(tmux, "│ Mudar CPF")
    tmux.send("kv", "p")
    tmux.wait_for("kv", "CPF atual")
    for cpf in (old, new):
        tmux.type("kv", cpf)


def scenario_cpf_change_held(tmux, data):
    folder_with_taxpayers(tmux, data)
    other = tmux.start("t1", data, terminal="01")
    main_menu_shown(tmux, "t1", "01")
    open_declaration(tmux, "11144477735", "t1")
    before = rows_by_cpf(data)
    status = started(tmux, data)
    change_cpf(tmux, "11144477735", "07068093868")
    tmux.wait_for("kv", "O contribuinte ANA AMARAL está com a declaração aberta no terminal")
    expect(tmux, "01. Nada foi alterado para ele.")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "CPF atual")
    back_to_menu(tmux, "Escape", "CPF atual")
    if rows_by_cpf(data) != before:
        raise Failure(f"the refused change changed the folder: {rows_by_cpf(data)}")
    # Terminal 01 leaves the declaration (saving it) and the program.
    tmux.send("t1", "M-t")
    tmux.wait_for("t1", "F1=Nome F2=CPF F3=Stat")
    tmux.send("t1", "Escape")
    tmux.wait_gone("t1", "F1=Nome F2=CPF F3=Stat")
    main_menu_shown(tmux, "t1", "01")
    leave(tmux, "t1", other)
    free = rows_by_cpf(data)
    change_cpf(tmux, "11144477735", "07068093868")
    cpf_changed_and_left(tmux, status)
    after = rows_by_cpf(data)
    if "11144477735" in after or after.get("07068093868") != free["11144477735"]:
        raise Failure(f"ANA's rows did not follow her new CPF: {after}")


def income_rows(data):
    """{cpf: count} of the live rows of the income from companies, read by dbfread."""
    import dbfread
    counts = {}
    for r in dbfread.DBF(os.path.join(data, "IMP0224.DBF"), encoding="cp1252"):
        counts[r["CPF"].strip()] = counts.get(r["CPF"].strip(), 0) + 1
    return counts


def selection_refused(tmux, cpf):
    """Alt+I and the CPF typed: the box of the unfinished change, not his declaration."""
    import time
    time.sleep(1)  # the main screen empties the keyboard once it is drawn
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    time.sleep(1)  # the selection empties the keyboard before it reads the CPF
    tmux.type("kv", cpf)
    tmux.wait_for("kv", "A troca do CPF 111.444.777-35 para 070.680.938-68 não terminou")
    screen = expect(tmux, "Nenhum dos dois CPFs pode ser aberto até que ela termine")
    if "Inclui?" in screen:
        raise Failure(f"the new CPF was offered for inclusion:\n{screen}")
    back_to_menu(tmux, "Enter", "Nenhum dos dois CPFs")


def scenario_cpf_change_on_full_disk(tmux, data):
    if not mount_tmpfs(data, "24m"):
        print("no tmpfs could be mounted: skipped")
        sys.exit(77)
    ana, new = "11144477735", "07068093868"
    try:
        folder_with_taxpayers(tmux, data)
        # Enough income rows under Ana (and Bruno) that their new keys need new index pages.
        subprocess.run([FIXTURE, os.path.join(data, "IMP0224.DBF"), "2"] +
                       sum((["--", f"CPF={cpf}", f"I1_2=EMPRESA {i:04d}"] for i in range(1500)
                            for cpf in (ana, "52998224725")), [])[1:], check=True)
        before = rows_by_cpf(data)
        counts = income_rows(data)
        filler = os.path.join(data, "filler")
        status = started(tmux, data)
        # The income's index is built by the first change that opens the table: on a full
        # disk it cannot be, and the change says so before it changes anything.
        fill_to_last_byte(filler)
        change_cpf(tmux, ana, new)
        tmux.wait_for("kv", "IMP0224.cdx (disco cheio)", timeout=30)
        screen = expect(tmux, "Nada foi trocado.")
        if "erro de leitura" in screen:
            raise Failure(f"the full disk is told as a read error:\n{screen}")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "CPF atual")
        if rows_by_cpf(data) != before:
            raise Failure("the refused change changed rows")
        # With room again, Carla's change builds the indexes.
        os.remove(filler)
        tmux.send("kv", "Up")
        tmux.type("kv", "39053344705")
        tmux.type("kv", "52418357503")
        tmux.wait_for("kv", "Pronto. CPF Trocado!", timeout=30)
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "CPF atual")
        # Ana's change meets a disk full but for a few pages.
        filler = cpf_change_on_full_disk(tmux, data, ana, new)
        tmux.wait_for("kv", "A troca do CPF 111.444.777-35 para 070.680.938-68 não terminou:",
                      timeout=30)
        screen = expect(tmux, "disco cheio", "será terminada ao entrar de novo no programa",
                        "Até lá nenhum dos dois CPFs pode ser aberto.")
        if "erro de leitura" in screen:
            raise Failure(f"the full disk is told as a read error:\n{screen}")
        # Cut midway: his rows are split between the two CPFs until the change ends.
        split = rows_by_cpf(data)
        if ana not in split or new not in split:
            raise Failure(f"the change was not cut midway: {sorted(split)}")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "CPF atual")
        back_to_menu(tmux, "Escape", "CPF atual")
        for cpf in (ana, new):
            selection_refused(tmux, cpf)
        leave(tmux, "kv", status)
        os.remove(filler)
        status = told_at_start(
            tmux, data, "A troca do CPF 111.444.777-35 para 070.680.938-68, interrompida,",
            "todos os dados do contribuinte estão no CPF novo.", gone_text="interrompida")
        leave(tmux, "kv", status)
        after = rows_by_cpf(data)
        if ana in after or after.get(new) != before[ana]:
            raise Failure(f"Ana's rows did not all follow her new CPF once: {after.get(new)}")
        if income_rows(data) != {new: counts[ana], "52998224725": counts["52998224725"]}:
            raise Failure(f"the income rows are {income_rows(data)}")
    finally:
        tmux.kill()
        unmount(data)


def scenario_backup_every_folder(tmux, data):
    folder_with_taxpayers(tmux, data)
    tmp = os.path.dirname(data)
    other, gone = os.path.join(tmp, "outra"), os.path.join(tmp, "sumida")
    on_e = os.path.join(tmp, "drives", "e", "PULA")
    for folder in (other, on_e, gone):
        os.makedirs(folder)
    subprocess.run([FIXTURE, os.path.join(other, "IMP0924.DBF"), "9", "CPF=07068093868",
                    "NOMECONTR=EVA ELIAS"], check=True)
    fixture(data, "DIRET00", 50, [{"DIRETOR": f} for f in (other + "/", gone + "/", "E:\\PULA")])
    status = started(tmux, data)
    # A folder of the list goes away while the program runs.
    os.rmdir(gone)
    copy_menu(tmux, 0)
    walk(tmux, ("Right", "Todas Pastas"), (("Down", "Enter"), "Informe a letra do Drive"))
    tmux.type("kv", "e")
    for folder in (data, other):
        target = os.path.join(tmp, "drives", "e") + folder
        tmux.wait_for("kv", "Arquivos copiados para a pasta")
        expect(tmux, target)
        tmux.send("kv", "Enter")
        tmux.wait_gone("kv", target)
        if rows_by_cpf(target) != rows_by_cpf(folder):
            raise Failure(f"{target} holds {rows_by_cpf(target)}, {folder} {rows_by_cpf(folder)}")
    tmux.wait_for("kv", "Arquivo de origem igual ao destino não será copiado")
    expect(tmux, f"Retire da lista {on_e}", "ou troque o Drive:E para a gravação",
           "Continua na próxima pasta?")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Foram copiadas 2 pastas")
    expect(tmux, "Saltado1 pasta")
    back_to_menu(tmux, "Enter", "Foram copiadas")
    leave(tmux, "kv", status)
    if os.listdir(on_e):
        raise Failure(f"the folder on E: was written: {os.listdir(on_e)}")
    import dbfread
    listed = [r["DIRETOR"].strip() for r in dbfread.DBF(
        os.path.join(data, [n for n in os.listdir(data) if n.upper() == "DIRET00.DBF"][0]))]
    if any(f.rstrip("/") == gone for f in listed) or other + "/" not in listed:
        raise Failure(f"the folder list is {listed}")


AUTHORITY_FILES = ["11144477735-IRPF-A-2024-2023-ORIGI.DEC", "52998224725-IRPF-A-2024-2023-ORIGI.DEC",
                   "11144477735-IRPF-A-2024-2023-ORIGI.REC", "11144477735-IRPF-2024.DBK",
                   "52998224725-IRPF-2023.BAK"]


def authority_dialog(tmux, title, origin=None, destination=None):
    """The folder dialog: the origin and destination typed over the defaults when given,
    and a new destination created on request."""
    tmux.wait_for("kv", title)
    for typed in (origin, destination):
        if typed is not None:
            tmux.send("kv", "C-y")
            tmux.run("send-keys", "-t", "kv", "-l", typed)
        tmux.send("kv", "Enter")
    if tmux.wait_for("kv", "Cria a nova pasta?", "Copiados", "não contém dados") == \
            "Cria a nova pasta?":
        tmux.send("kv", "s")


def scenario_authority_copies(tmux, data):
    tmp = os.path.dirname(data)
    transmitted = os.path.join(tmp, "drives", "c", "ARQUIVOS DE PROGRAMAS RFB", "IRPF2024",
                               "transmitidas")
    backup, empty = os.path.join(tmp, "copia"), os.path.join(tmp, "vazia")
    os.makedirs(transmitted)
    os.makedirs(empty)
    for name in AUTHORITY_FILES + ["notas.txt"]:
        with open(os.path.join(transmitted, name), "w") as f:
            f.write(name)
    os.symlink("/etc/hostname", os.path.join(transmitted, "LIGADO.DEC"))
    status = started(tmux, data)
    copy_menu(tmux, 0)
    tmux.send("kv", "Down", "Enter")
    authority_dialog(tmux, "Faz o Backup", destination=backup)
    tmux.wait_for("kv", "Copiados 5 arquivos")
    expect(tmux, "  2 declarações,   1 Recibos e   2 cópias")
    back_to_menu(tmux, "Enter", "Copiados")
    if sorted(os.listdir(backup)) != sorted(AUTHORITY_FILES):
        raise Failure(f"the backup holds {sorted(os.listdir(backup))}")
    # Back into the authority program's data folder, the backup folder remembered.
    copy_menu(tmux, 3)
    tmux.send("kv", "Down", "Enter")
    authority_dialog(tmux, "Recupera o Backup")
    tmux.wait_for("kv", "Copiados 5 arquivos")
    back_to_menu(tmux, "Enter", "Copiados")
    restored = os.path.join(tmp, "drives", "c", "ARQUIVOS DE PROGRAMAS RFB", "IRPF2024",
                            "APLICACAO", "DADOS")
    for name in AUTHORITY_FILES:
        with open(os.path.join(restored, name)) as f:
            if f.read() != name:
                raise Failure(f"{name} did not come back whole")
    if sorted(os.listdir(restored)) != sorted(AUTHORITY_FILES):
        raise Failure(f"the authority's folder holds {sorted(os.listdir(restored))}")
    copy_menu(tmux, 3)
    tmux.send("kv", "Down", "Enter")
    authority_dialog(tmux, "Recupera o Backup", origin=empty)
    tmux.wait_for("kv", "O local escolhido não contém dados do Programa da Receita")
    back_to_menu(tmux, "Enter", "não contém dados")
    leave(tmux, "kv", status)


def status_menu(tmux, downs):
    options_menu(tmux, "│ status da Declaração")
    tmux.send("kv", "d")
    tmux.wait_for("kv", "Trava alteração")
    tmux.send("kv", *["Down"] * downs, "Enter")


def scenario_status_grids(tmux, data):
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data)
    status_menu(tmux, 1)
    tmux.wait_for("kv", "│Cod Descrição")
    tmux.send("kv", "IC")
    tmux.type("kv", "7")
    tmux.type("kv", "CONFERIDA")
    tmux.wait_for("kv", "││ 7 │CONFERIDA      ││")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "│Cod Descrição")
    status_menu(tmux, 0)
    tmux.wait_for("kv", "Ajuste do Status, valor a cobrar")
    tmux.type("kv", "7")
    tmux.wait_for("kv", "││111.444.777-35│ANA AMARAL             │CONFERIDA    │ 7 │")
    expect(tmux, "││529.982.247-25│BRUNO BARROS           │             │ 0 │")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Ajuste do Status")
    status_menu(tmux, 2)
    tmux.wait_for("kv", "Informe o status onde uma declaração passa ser inalteravel:")
    tmux.type("kv", "7")
    tmux.wait_gone("kv", "passa ser inalteravel")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    import dbfread
    def rows(base):
        return list(dbfread.DBF(os.path.join(data, [n for n in os.listdir(data)
                                                    if n.upper() == base + ".DBF"][0])))
    if [(r["COD"], r["DESCRICAO"].strip()) for r in rows("STATUS")] != [(7, "CONFERIDA")]:
        raise Failure(f"the status list is {rows('STATUS')}")
    given = {r["CPF"].strip(): r["ESTATUS"] or 0 for r in rows("IMP0924")}
    if given != {"11144477735": 7, "52998224725": 0, "39053344705": 0, "86288366757": 0}:
        raise Failure(f"the statuses are {given}")
    if [r["STATRAVA"] for r in rows("DEFINE")] != [7]:
        raise Failure(f"the office record's locking status is {rows('DEFINE')}")
    # The next start offers the stored locking status.
    status = started(tmux, data)
    status_menu(tmux, 2)
    tmux.wait_for("kv", "passa ser inalteravel:  7")
    back_to_menu(tmux, "Escape", "passa ser inalteravel")
    leave(tmux, "kv", status)


FEE_FRAME = ["┌────────────────────────┐",
             "│Por Minuto       2,50   │",
             "│Por KByte        0,40   │",
             "│Mínimo         150,00   │",
             "├ Contador do tempo ─────┤",
             "│Desligar após  10  min. │",
             "└────────────────────────┘"]


def scenario_fee_form(tmux, data):
    status = started(tmux, data)
    options_menu(tmux, "│ Valores a Cobrar")
    walk(tmux, ("v", "Arquivo de Remessa dos boletos"), ("v", "├ Contador do tempo ─────┤"))
    tmux.wait_for("kv", "Informe o valor a cobrar por minuto")
    for typed in ("2.5", "0.4", "150"):
        tmux.type("kv", typed)
    tmux.wait_for("kv", "Informe o tempo sem teclar para desligar o relógio")
    tmux.run("send-keys", "-t", "kv", "-l", "10")
    # The frame is compared once the minutes typed are shown in it.
    tmux.wait_for("kv", "Desligar após  10  min.")
    screen = tmux.screen("kv").splitlines()
    if screen[0].split("  ")[0].strip() != "Valor a cobrar" or \
            [line[:26] for line in screen[1:8]] != FEE_FRAME:
        raise Failure("the fee form is not its frame:\n" + "\n".join(screen))
    back_to_menu(tmux, "Enter", "Contador do tempo")
    leave(tmux, "kv", status)
    import dbfread
    path = [os.path.join(data, n) for n in os.listdir(data) if n.upper() == "DEFINE.DBF"][0]
    office = list(dbfread.DBF(path, encoding="cp1252"))[0]
    stored = [office[f] for f in ("VAL_SEG", "VAL_BYTE", "VAL_MIN", "TEMP_DES")]
    if stored != [2.5, 0.4, 150, 10]:
        raise Failure(f"the office record holds {stored}")


def boleto_item(tmux, letter, shown):
    """Opções > Valores a Cobrar > the item of that hot letter; waits for what it shows."""
    options_menu(tmux, "│ Valores a Cobrar")
    walk(tmux, ("v", "Arquivo de Remessa dos boletos"), (letter, shown))


def typed_account(tmux):
    """Opções > Valores a Cobrar > Configura o Boleto para o Itaú: the collection account
    typed whole (agency, account, company, CNPJ, wallet) and confirmed."""
    boleto_item(tmux, "c", "Configura o Boleto para o Itaú")
    for typed in ("1234", "123456", "ESCRITORIO AURORA", "12345678000195", "109"):
        tmux.type("kv", typed)
    tmux.wait_for("kv", "Confirma os dados ?")
    back_to_menu(tmux, "s", "Configura o Boleto")


def typed_boleto(tmux):
    """Opções > Valores a Cobrar > Prepara Boleto: one boleto for ANA, reference 4321."""
    boleto_item(tmux, "d", "Prepara Boleto")
    tmux.wait_for("kv", "CPF do Sacado")
    tmux.type("kv", "11144477735")
    tmux.wait_for("kv", "ANA AMARAL")
    tmux.send("kv", "Enter")  # the due date: today
    for typed in ("150", "7", "4321"):
        tmux.type("kv", typed)
    tmux.wait_for("kv", "Confirma os dados ?")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Outro boleto ?")
    back_to_menu(tmux, "n", "Prepara Boleto")


def scenario_bank_slips(tmux, data):
    """The five bank-slip options from Opções > Valores a Cobrar, beside the fee rates: the
    collection account typed and kept, a typed boleto for a taxpayer of the folder, its
    row in the boletos' grid, the boletos of the agreed fees asked, and the remittance
    file written with the boleto and the list emptied."""
    import datetime
    import glob
    import dbfread
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data)
    typed_account(tmux)

    typed_boleto(tmux)

    boleto_item(tmux, "e", "ANA AMARAL")
    expect(tmux, "Nome do Sacado", "4321")
    back_to_menu(tmux, "Escape", "ANA AMARAL")

    # The boletos of the agreed fees start with their numbers; Esc there makes none.
    boleto_item(tmux, "h", "Prepara Boleto")
    expect(tmux, "Documento", "Nro Banco")
    back_to_menu(tmux, "Escape", "Prepara Boleto")

    boleto_item(tmux, "r", "gerado com sucesso.")
    back_to_menu(tmux, "Enter", "gerado com sucesso.")
    leave(tmux, "kv", status)

    office = [r for r in dbfread.DBF(
        [os.path.join(data, n) for n in os.listdir(data) if n.upper() == "DEFINE.DBF"][0],
        encoding="cp1252")][0]
    if (office["BOL_AGENCI"], office["BOL_CONTA"], office["BOL_CARTEI"]) != ("1234", "123456", "109"):
        raise Failure(f"the collection account kept is {office['BOL_AGENCI']!r} "
                      f"{office['BOL_CONTA']!r} {office['BOL_CARTEI']!r}")
    name = "C" + datetime.date.today().strftime("%y%m%d") + "A.txt"
    found = [p for p in glob.glob(os.path.join(tmux.tmp, "**", "*"), recursive=True)
             if os.path.basename(p).upper() == name.upper()]
    if len(found) != 1:
        raise Failure(f"no single remittance file {name}: {found}")
    with open(found[0], "rb") as f:
        records = f.read().decode("cp850").split("\r\n")
    detail = [r for r in records if r.startswith("1")]
    if len(detail) != 1 or detail[0][62:70] != "00004321" or detail[0][220:234] != "00011144477735" \
            or detail[0][126:139] != "0000000015000":
        raise Failure(f"the remittance file holds {records!r}")


def valid_cpf(n):
    """The CPF of the nine digits of n with its two check digits."""
    digits = [int(c) for c in f"{n:09d}"]
    for weight in (10, 11):
        total = sum(d * (weight - i) for i, d in enumerate(digits))
        digits.append(total * 10 % 11 % 10)
    return "".join(map(str, digits))


# Enough taxpayers for the run to last while the screen is read.
MANY = [(valid_cpf(100000000 + 7 * i), f"CONTRIBUINTE {i:03d}") for i in range(80)]


def deletion_progress(tmux, data, rural):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    fixture(data, "IMP0924", 9, [{"CPF": c, "NOMECONTR": n, "TEMRURAL": "S"} for c, n in MANY])
    fixture(data, "IMP0424", 4, [{"CPF": c, "I7_0": line} for c, _ in MANY
                                 for line in range(10, 200, 10)])
    # The rural main rows: a table the folder does not have yet.
    subprocess.run([FIXTURE, os.path.join(data, "IMP1524.DBF"), "15"] +
                   sum((["--", f"CPF={c}", "ATV_BRASIL=S"] for c, _ in MANY), [])[1:], check=True)
    status = started(tmux, data)
    # Each deletion's grid is headed by what it deletes.
    if rural:
        menu_deletion(tmux, "z")
        tmux.wait_for("kv", "Exclusão apenas da Atividade Rural")
    else:
        menu_deletion(tmux, "d", "Enter")
        tmux.wait_for("kv", "Exclusão de toda a declaração")
    tmux.run("send-keys", "-t", "kv", *(["S", "Enter"] * len(MANY)))
    last = MANY[-1][1]
    tmux.wait_for("kv", f"│{MANY[-1][0][:3]}.{MANY[-1][0][3:6]}.{MANY[-1][0][6:9]}-"
                        f"{MANY[-1][0][9:]}│{last}")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", f"Confirma a Exclusão de {len(MANY)} contribuintes?")
    tmux.send("kv", "s")
    doing = "Excluindo os dados da Atividade Rural..." if rural else "Excluindo os dados..."
    tmux.wait_for("kv", f"│ {doing}")
    screen = tmux.screen("kv")
    shown = [line for line in screen.splitlines()
             if any(f" {n}   " in line or f" {n} │" in line for _, n in MANY)]
    if len(shown) != 1 or not any(
            f"{c[:3]}.{c[3:6]}.{c[6:9]}-{c[9:]} {n}" in shown[0] for c, n in MANY):
        raise Failure(f"the progress frame does not name one taxpayer:\n{screen}")
    tmux.wait_gone("kv", doing, timeout=60)
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    rows = rows_by_cpf(data)
    for cpf, name in MANY:
        wanted = sorted([(4, str(line)) for line in range(10, 200, 10)] + [(9, name)]) if rural \
            else None
        if rows.get(cpf) != wanted:
            raise Failure(f"{cpf} left {rows.get(cpf)}")
    if rural:
        import dbfread
        marks = {r["CPF"].strip(): r["TEMRURAL"] for r in dbfread.DBF(
            os.path.join(data, [n for n in os.listdir(data) if n.upper() == "IMP0924.DBF"][0]))}
        if set(marks.values()) != {"N"}:
            raise Failure(f"the rural marks are {set(marks.values())}")


def scenario_deletion_killed_midway(tmux, data):
    import signal
    status = started(tmux, data)
    leave(tmux, "kv", status)
    fixture(data, "IMP0924", 9, [{"CPF": c, "NOMECONTR": n} for c, n in MANY])
    fixture(data, "IMP0424", 4, [{"CPF": c, "I7_0": line} for c, _ in MANY
                                 for line in range(10, 200, 10)])
    status = started(tmux, data)
    menu_deletion(tmux, "d", "Enter")
    tmux.wait_for("kv", "Exclusão de toda a declaração")
    tmux.run("send-keys", "-t", "kv", *(["S", "Enter"] * len(MANY)))
    c = MANY[-1][0]
    tmux.wait_for("kv", f"│{c[:3]}.{c[3:6]}.{c[6:9]}-{c[9:]}│{MANY[-1][1]}")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", f"Confirma a Exclusão de {len(MANY)} contribuintes?")
    shell = int(tmux.run("display-message", "-p", "-t", "kv", "#{pane_pid}").stdout)
    program = int(subprocess.run(["pgrep", "-P", str(shell)], capture_output=True,
                                 text=True).stdout.split()[0])
    tmux.send("kv", "s")
    tmux.wait_for("kv", "│ Excluindo os dados...")
    os.kill(program, signal.SIGKILL)
    if wait_status(status) == 0:
        raise Failure("the deletion was not stopped")
    assets = sorted((4, str(line)) for line in range(10, 200, 10))
    # The start finishes the taxpayer in progress and tells the batch's end.
    status = tmux.start("kv", data)
    tmux.wait_for("kv", f"A exclusão de {len(MANY)} contribuintes foi interrompida")
    rows = rows_by_cpf(data)
    left = [(cpf, name) for cpf, name in MANY if cpf in rows]
    deleted = len(MANY) - len(left)
    screen = expect(tmux, f"na pasta {data}", f"{deleted} foram excluídos" if deleted != 1
                    else "1 foi excluído")
    if left:
        cpf, name = left[0]
        expect(tmux, "; estes não foram e continuam na pasta:",
               f"{cpf[:3]}.{cpf[3:6]}.{cpf[6:9]}-{cpf[9:]} {name}")
        if len(left) > 8:
            expect(tmux, f"e mais {len(left) - 8}")
    back_to_menu(tmux, "Enter", "foi interrompida")
    leave(tmux, "kv", status)
    rows = rows_by_cpf(data)
    for cpf, name in MANY:
        if cpf in rows and rows[cpf] != sorted(assets + [(9, name)]):
            raise Failure(f"{cpf} is half deleted after the start: {rows[cpf]}\n{screen}")


def scenario_deletion_progress(tmux, data):
    deletion_progress(tmux, data, False)


def scenario_rural_deletion_progress(tmux, data):
    deletion_progress(tmux, data, True)


def scenario_transfer_folder_lookup(tmux, data):
    folder_with_taxpayers(tmux, data)
    other = os.path.join(os.path.dirname(data), "outra")
    os.makedirs(other)
    fixture(data, "DIRET00", 50, [{"DIRETOR": other + "/"}])
    status = started(tmux, data)
    transfer_dialog(tmux)
    # F1 on the origin and Esc in the list: the origin stays.
    walk(tmux, ("F1", "Nome dos diretórios"), ("Escape", gone("Nome dos diretórios")))
    expect(tmux, f"││{data}/ ")
    # F1 on the destination: the second folder of the list picked.
    walk(tmux, (("Down", "F1"), "Nome dos diretórios"),
         (("Down", "Enter"), gone("Nome dos diretórios")))
    expect(tmux, f"││{other}/ ")
    transfer_moving(tmux, (["S", "Enter"],),
                    "│111.444.777-35│ANA AMARAL                    │            │S")
    tmux.wait_for("kv", f"Muda para a pasta {other}/ ?")
    back_to_menu(tmux, "n", "Muda para a pasta")
    leave(tmux, "kv", status)
    moved = rows_by_cpf(other)
    if moved.get("11144477735") != expected_rows("11144477735") or len(moved) != 1:
        raise Failure(f"the picked folder did not get ANA alone: {moved}")


if __name__ == "__main__":
    sys.exit(run_scenario({"cpf_change_lookups": scenario_cpf_change_lookups,
                           "part_lookups": scenario_part_lookups,
                           "estate_heir_elsewhere": scenario_estate_heir_elsewhere,
                           "cpf_change_held": scenario_cpf_change_held,
                           "cpf_change_on_full_disk": scenario_cpf_change_on_full_disk,
                           "backup_every_folder": scenario_backup_every_folder,
                           "authority_copies": scenario_authority_copies,
                           "status_grids": scenario_status_grids,
                           "fee_form": scenario_fee_form,
                           "bank_slips": scenario_bank_slips,
                           "transfer_folder_lookup": scenario_transfer_folder_lookup,
                           "deletion_progress": scenario_deletion_progress,
                           "deletion_killed_midway": scenario_deletion_killed_midway,
                           "rural_deletion_progress": scenario_rural_deletion_progress},
                          "office services"))
