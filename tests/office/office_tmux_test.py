#!/usr/bin/python3
"""End-to-end tests of the transfers between folders: kv2024_test runs in a detached tmux
session of 80x27 over a data folder whose taxpayers office_fixture wrote with the
program's table engine; the folders it leaves are read with dbfread, a reader independent
of ours.

transfer_three_marked: Opções > Transfere declaração > Seleção Manual moves the three
taxpayers marked in the selection grid to another folder, which becomes the current one
(the next taxpayer selection names it); the fourth stays where he was.
move_killed_and_finished: the same move is killed (the test build's stop in the middle of
the destination's assets) and the program started again: every taxpayer is wholly in one
folder, the one cut short in the destination, the others in the origin.
part_killed_and_finished: a copy of a whole declaration to another taxpayer killed
between two tables is whole after the program starts again.
backup_killed_midway: Fazer a cópia over an earlier copy, killed between two tables (the
test build's stop after the assets): the next start says the copy is incomplete and
removes the hidden temporary a kill leaves in the copy's folder; Recuperar a cópia refuses
it and the folder stays as it is; a whole copy made again is restored, and its closing box
names the link planted among its tables.

Usage: office_tmux_test.py <kv2024_test> <shipped tables folder> <scenario> <office_fixture>
Exit 77 (skip) without tmux.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, back_to_menu, backup_menu, declaration_menu, expect, leave,  # noqa: E402
                    run_scenario, started, table_file, told_at_start, wait_status, walk)

FIXTURE = sys.argv[4] if len(sys.argv) > 4 else ""
SELECTION = "F1=Nome F2=CPF F3=Stat"
# CPF order: ANA, CARLA, BRUNO, DANIEL.
TAXPAYERS = [("11144477735", "ANA AMARAL"), ("52998224725", "BRUNO BARROS"),
             ("39053344705", "CARLA CUNHA"), ("86288366757", "DANIEL DIAS")]
MOVED = {"11144477735", "52998224725", "86288366757"}
ASSETS = {"11144477735": [10, 20], "52998224725": [10], "39053344705": [10],
          "86288366757": [10, 20, 30]}


def fixture(data, base, number, rows):
    args = []
    for row in rows:
        args += ["--"] + [f"{k}={v}" for k, v in row.items()]
    subprocess.run([FIXTURE, table_file(data, base), str(number)] + args[1:], check=True)


def folder_with_taxpayers(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    fixture(data, "IMP0924", 9, [{"CPF": c, "NOMECONTR": n} for c, n in TAXPAYERS])
    fixture(data, "IMP0424", 4, [{"CPF": c, "I7_0": line} for c, lines in ASSETS.items()
                                 for line in lines])
    fixture(data, "IMP0124", 1, [{"CPF": c} for c, _ in TAXPAYERS])


def rows_by_cpf(folder):
    """Every live row of the folder's year tables: {cpf: sorted [(table, value)]}."""
    import dbfread
    found = {}
    for name in sorted(os.listdir(folder)):
        upper = name.upper()
        if not (upper.startswith("IMP") and upper.endswith("24.DBF") and len(upper) == 11):
            continue
        n = int(upper[3:5])
        for r in dbfread.DBF(os.path.join(folder, name), encoding="cp1252"):
            value = r.get("I7_0") if n == 4 else r.get("NOMECONTR") if n == 9 else ""
            found.setdefault(r["CPF"].strip(), []).append((n, str(value).strip()))
    return {cpf: sorted(rows) for cpf, rows in found.items()}


def expected_rows(cpf):
    name = dict(TAXPAYERS)[cpf]
    return sorted([(9, name), (1, "")] + [(4, str(line)) for line in ASSETS[cpf]])


def assets_added_to_ana(tmux, data, status):
    """At the confirmation of DANIEL's assets copied to ANA: confirmed, added to hers, the
    program left; ANA holds her two assets and DANIEL's three, DANIEL his own."""
    expect(tmux, "De   DANIEL DIAS", "para ANA AMARAL")
    walk(tmux, ("s", "Sim - Acrecente os novos dados"), ("s", "Dados  transferidos"))
    back_to_menu(tmux, "Enter", "Dados  transferidos")
    leave(tmux, "kv", status)
    rows = rows_by_cpf(data)
    ana = sorted([(9, "ANA AMARAL"), (1, "")] + [(4, str(n)) for n in (10, 20, 30, 40, 50)])
    if rows.get("11144477735") != ana:
        raise Failure(f"ANA's assets are {rows.get('11144477735')}")
    if rows.get("86288366757") != expected_rows("86288366757"):
        raise Failure(f"DANIEL's rows changed: {rows.get('86288366757')}")


def cpf_changed_and_left(tmux, status):
    """After the change's Enter: its message, the form again, Esc and the program left."""
    tmux.wait_for("kv", "Pronto. CPF Trocado!")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "CPF atual")
    back_to_menu(tmux, "Escape", "CPF atual")
    leave(tmux, "kv", status)


def check_cpf_followed(data, old, new):
    """The rows of `old` are all under `new` now, and nobody else's changed."""
    rows = rows_by_cpf(data)
    if old in rows or rows.get(new) != expected_rows(old):
        raise Failure(f"the rows of {old} did not follow the new CPF: {rows}")
    for cpf, _ in TAXPAYERS:
        if cpf != old and rows.get(cpf) != expected_rows(cpf):
            raise Failure(f"{cpf} was touched: {rows.get(cpf)}")


def check_folders(data, other, in_other):
    origin, destination = rows_by_cpf(data), rows_by_cpf(other)
    for cpf, _ in TAXPAYERS:
        where, elsewhere = (destination, origin) if cpf in in_other else (origin, destination)
        if where.get(cpf) != expected_rows(cpf) or cpf in elsewhere:
            raise Failure(f"{cpf} is not wholly in one folder: origin {origin.get(cpf)}, "
                          f"destination {destination.get(cpf)}")


def transfer_dialog(tmux):
    """Opções > Transfere declaração > Seleção Manual, up to the folder dialog."""
    declaration_menu(tmux, "Right", "│ Transfere declaração")
    walk(tmux, ("t", "Seleção Manual"), ("m", "Drive e a Pasta Destino"))


def transfer_moving(tmux, marks, last_marked):
    """From the folder dialog's Enter: partial, move, everything, the taxpayers marked by
    `marks` (keys row by row) until `last_marked` shows, their CPFs replaced in the
    destination. Returns the grid as it was before Esc."""
    walk(tmux, ("Enter", "PARCIAL - Copia alguns selecionados"),
         ("Enter", "MOVER - Copia e APAGA o original"),
         (("Right", "Enter"), "Somente ZUT- Transfere somente o ZUT"),
         ("Enter", "Marque com S nos nomes"))
    for keys in marks:
        for key in keys:
            tmux.run("send-keys", "-t", "kv", "-l", key) if key == "S" else tmux.send("kv", key)
    tmux.wait_for("kv", last_marked)
    screen = tmux.screen("kv")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", "Encontrando CPF iguais")
    tmux.send("kv", "Right", "Enter")
    return screen


def transfer_marked(tmux, other):
    """The move to `other` of ANA, BRUNO and DANIEL, marked in the grid."""
    transfer_dialog(tmux)
    tmux.send("kv", "Down")
    tmux.run("send-keys", "-t", "kv", "-l", other)
    screen = transfer_moving(tmux, (["S", "Enter"], ["Down"], ["S", "Enter"], ["S", "Enter"]),
                             "│862.883.667-57│DANIEL DIAS                   │            │S")
    if "│390.533.447-05│CARLA CUNHA                   │            │N" not in screen:
        raise Failure(f"the marks are not as typed:\n{screen}")


def scenario_transfer_three_marked(tmux, data):
    folder_with_taxpayers(tmux, data)
    other = os.path.join(os.path.dirname(data), "outra")
    os.makedirs(other)
    status = started(tmux, data)
    transfer_marked(tmux, other)
    tmux.wait_for("kv", f"Muda para a pasta {other}/ ?")
    back_to_menu(tmux, "s", "Muda para a pasta")
    check_folders(data, other, MOVED)
    # The destination is the current folder now, and in the terminal's folder list.
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    if f"Pasta atual....{other}" not in tmux.screen("kv"):
        raise Failure(f"the selection does not name the destination:\n{tmux.screen('kv')}")
    back_to_menu(tmux, "Escape", SELECTION)
    leave(tmux, "kv", status)
    import dbfread
    listed = [r["DIRETOR"].strip().rstrip("/") for r in
              dbfread.DBF(table_file(data, "DIRET00"), encoding="cp1252")]
    if other not in listed:
        raise Failure(f"the folder list {listed} lacks {other}")


def scenario_move_killed_and_finished(tmux, data):
    folder_with_taxpayers(tmux, data)
    other = os.path.join(os.path.dirname(data), "outra")
    os.makedirs(other)
    # The first taxpayer's assets are half replaced in the destination when it stops.
    status = started(tmux, data, env=["KV_TEST_STOP_IN_REPLACEMENT=IMP0424.DBF"])
    transfer_marked(tmux, other)
    code = wait_status(status)
    if code == 0:
        raise Failure("the move was not stopped")
    status = tmux.start("kv", data)
    # The start says what it finished, and which of the marked taxpayers did not go.
    tmux.wait_for("kv", "A transferência interrompida de 111.444.777-35 ANA AMARAL foi")
    expect(tmux, f"a declaração está inteira na pasta {other}",
           "2 contribuintes marcados não foram transferidos e continuam na pasta",
           "529.982.247-25 BRUNO BARROS", "862.883.667-57 DANIEL DIAS")
    back_to_menu(tmux, "Enter", "A transferência interrompida")
    check_folders(data, other, {"11144477735"})
    leave(tmux, "kv", status)
    check_folders(data, other, {"11144477735"})


def supersede(path, cpf, line):
    """Marks the asset row of the CPF and line deleted, as a save leaves the row it
    replaced (the first fields of the assets are CPF, 11 characters, and the line, 4)."""
    with open(path, "r+b") as f:
        head = f.read(12)
        count = int.from_bytes(head[4:8], "little")
        header, size = int.from_bytes(head[8:10], "little"), int.from_bytes(head[10:12], "little")
        for i in range(count):
            f.seek(header + i * size)
            row = f.read(16)
            if row[:1] == b" " and row[1:12].decode() == cpf and int(row[12:16]) == line:
                f.seek(header + i * size)
                f.write(b"*")
                return
    raise Failure(f"no asset {line} of {cpf} in {path}")


def menu_deletion(tmux, *keys):
    """Declaração > eXclusão and the keys of the item under it."""
    declaration_menu(tmux, "x", "Exclui somente o ZUT")
    tmux.send("kv", *keys)


def two_marked_for_deletion(tmux):
    """Exclusão de Declarações > the list of several: Ana and Bruno marked with S and the
    list left with Esc; waits for the question that confirms the deletion of both."""
    menu_deletion(tmux, "d", "Enter")
    tmux.wait_for("kv", "Exclusão de toda a declaração")
    for key in ["S", "Enter", "S", "Enter"]:
        tmux.run("send-keys", "-t", "kv", "-l", key) if key == "S" else tmux.send("kv", key)
    tmux.wait_for("kv", "│529.982.247-25│BRUNO BARROS                  │            │S")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", "Confirma a Exclusão de 2 contribuintes?")


def scenario_delete_and_recover(tmux, data):
    """Two taxpayers marked in the deletion grid are deleted from every table; a save of a
    third meanwhile supersedes one of his rows (marked deleted, as saves leave it); the
    recovery brings the two back with exactly their rows and leaves that row deleted, as it
    leaves the row of ANA that a save had superseded before her deletion."""
    folder_with_taxpayers(tmux, data)
    fixture(data, "IMP0424", 4, [{"CPF": "11144477735", "I7_0": 90}])
    supersede(table_file(data, "IMP0424"), "11144477735", 90)
    status = started(tmux, data)
    two_marked_for_deletion(tmux)
    back_to_menu(tmux, "s", "Confirma a Exclusão")
    # The main screen shows behind the deletion's progress: the rows are read once the
    # program, which ends only after the deletion, has ended.
    leave(tmux, "kv", status)
    rows = rows_by_cpf(data)
    if "11144477735" in rows or "52998224725" in rows:
        raise Failure(f"ANA and BRUNO are still there: {rows}")
    for cpf in ("39053344705", "86288366757"):
        if rows.get(cpf) != expected_rows(cpf):
            raise Failure(f"{cpf} was touched: {rows.get(cpf)}")
    # DANIEL is saved again: one of his asset rows superseded by a new one.
    fixture(data, "IMP0424", 4, [{"CPF": "86288366757", "I7_0": 40}])
    supersede(table_file(data, "IMP0424"), "86288366757", 30)
    status = started(tmux, data)
    menu_deletion(tmux, "r")
    tmux.wait_for("kv", "Confirme! 2 contribuintes podem ser recuperados")
    expect(tmux, "Recupera uma Exclusão recente")
    back_to_menu(tmux, "s", "Confirme! 2")
    rows = rows_by_cpf(data)
    for cpf in ("11144477735", "52998224725", "39053344705"):
        if rows.get(cpf) != expected_rows(cpf):
            raise Failure(f"{cpf} came back as {rows.get(cpf)}")
    daniel = sorted([(9, "DANIEL DIAS"), (1, ""), (4, "10"), (4, "20"), (4, "40")])
    if rows.get("86288366757") != daniel:
        raise Failure(f"the recovery changed DANIEL's rows: {rows.get('86288366757')}")
    leave(tmux, "kv", status)


def scenario_delete_one_chosen(tmux, data):
    """Declaração > eXclusão > Exclui Declaração > Individual: the taxpayer chosen in the
    taxpayer selection is confirmed by CPF, name and folder, and deleted from every table."""
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data)
    menu_deletion(tmux, "d", "Down", "Enter")
    tmux.wait_for("kv", "Pasta atual....")
    tmux.type("kv", "52998224725")
    tmux.wait_for("kv", "Confirma exclusao do CPF 529.982.247-25")
    screen = tmux.screen("kv")
    for text in ("Nome:BRUNO BARROS", f"Na pasta {data}"):
        if text not in screen:
            raise Failure(f"the question lacks {text!r}:\n{screen}")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Excluida a declaração de BRUNO BARROS")
    back_to_menu(tmux, "Enter", "Excluida a declaração")
    leave(tmux, "kv", status)
    rows = rows_by_cpf(data)
    if "52998224725" in rows:
        raise Failure(f"BRUNO is still there: {rows['52998224725']}")
    for cpf in ("11144477735", "39053344705", "86288366757"):
        if rows.get(cpf) != expected_rows(cpf):
            raise Failure(f"{cpf} was touched: {rows.get(cpf)}")


def scenario_cpf_change(tmux, data):
    """Opções > Mudar CPF: a new CPF that another taxpayer has is refused with the
    system's message; then ANA's CPF changes in every table, the others untouched."""
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data)
    declaration_menu(tmux, "Right", "│ Mudar CPF")
    tmux.send("kv", "p")
    tmux.wait_for("kv", "CPF atual")
    for cpf in ("11144477735", "52998224725"):
        tmux.type("kv", cpf)
    tmux.wait_for("kv", "CPF novo já\u00a0 existente. Não é possível a troca")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "CPF atual")
    tmux.send("kv", "Down")
    tmux.type("kv", "07068093868")
    cpf_changed_and_left(tmux, status)
    check_cpf_followed(data, "11144477735", "07068093868")


def copy_menu(tmux, downs):
    """Cópia de Segurança > the entry `downs` steps below the first > Do Dravenco 2024."""
    backup_menu(tmux, "Compacta uma Pasta")
    tmux.send("kv", *["Down"] * downs, "Right")
    tmux.wait_for("kv", "Do Dravenco 2024")


def make_copy(tmux, backup):
    """Cópia de Segurança > Fazer a cópia > Do Dravenco > Só uma pasta into `backup`, up to
    the Enter that starts it."""
    copy_menu(tmux, 0)
    walk(tmux, ("Right", "Só uma pasta"), ("Enter", "Essa opção faz uma cópia direta dos dados"),
         ("Enter", "Faz o Backup"))
    tmux.send("kv", "Down")
    tmux.type("kv", backup)


def copy_made(tmux):
    """After make_copy: the folder may be created, and the copy's closing box goes."""
    if tmux.wait_for("kv", "Arquivos copiados para a pasta", "Cria") != "Arquivos copiados para a pasta":
        tmux.send("kv", "s")
        tmux.wait_for("kv", "Arquivos copiados para a pasta")
    back_to_menu(tmux, "Enter", "Arquivos copiados")


RESTORE_WARNING = "Atenção! Recuperar uma cópia significa copiar TODOS os CPF"


def restore_copy(tmux):
    """Cópia de Segurança > Recuperar a cópia > Do Dravenco, its warning answered "Sim",
    from the dialog's defaults."""
    copy_menu(tmux, 3)
    walk(tmux, ("Enter", RESTORE_WARNING), ("s", "Recupera o Backup"))
    tmux.send("kv", "Enter", "Enter")


def folder_copied(tmux, data):
    """The folder of four taxpayers copied to a backup folder beside it in a run of its own.
    Returns the backup folder."""
    folder_with_taxpayers(tmux, data)
    backup = os.path.join(os.path.dirname(data), "copia")
    status = started(tmux, data)
    make_copy(tmux, backup)
    copy_made(tmux)
    leave(tmux, "kv", status)
    return backup


def scenario_backup_killed_midway(tmux, data):
    backup = folder_copied(tmux, data)
    fixture(data, "IMP0924", 9, [{"CPF": "07068093868", "NOMECONTR": "EVA ELIAS"}])
    fixture(data, "IMP0424", 4, [{"CPF": "07068093868", "I7_0": 10}])
    changed = rows_by_cpf(data)
    # The copy over the first one stops once the new assets are in the copy's folder.
    status = started(tmux, data, env=["KV_TEST_STOP_AFTER_COPIED_TABLE=4"])
    make_copy(tmux, backup)
    if wait_status(status) == 0:
        raise Failure("the copy was not stopped")
    mixed = rows_by_cpf(backup)
    if "07068093868" not in mixed or any(n == 9 for n, _ in mixed["07068093868"]):
        raise Failure(f"the copy was not cut between the assets and the register: {mixed}")
    # What a kill inside a table's copy leaves: its hidden temporary, as large as a table.
    stale = os.path.join(backup, ".IMP0924.DBF.kv0badc0de")
    with open(stale, "wb") as f:
        f.write(b"\0" * 65536)
    status = told_at_start(tmux, data, "A cópia da pasta", "foi interrompida.",
                           f"A cópia em {backup} está incompleta:",
                           "ela não será recuperada; faça a cópia de novo.",
                           gone_text="foi interrompida.")
    if os.path.exists(stale):
        raise Failure("the hidden temporary stayed in the copy's folder")
    restore_copy(tmux)
    tmux.wait_for("kv", f"A cópia em {backup} não terminou: ela foi interrompida")
    screen = expect(tmux, "Nada foi recuperado")
    if "Arquivos copiados" in screen:
        raise Failure(f"the cut copy was restored:\n{screen}")
    back_to_menu(tmux, "Enter", "Nada foi recuperado")
    if rows_by_cpf(data) != changed:
        raise Failure(f"the refused restore changed the folder: {rows_by_cpf(data)}")
    # A whole copy again, a link planted among its tables, and the restore.
    make_copy(tmux, backup)
    copy_made(tmux)
    leave(tmux, "kv", status)
    os.symlink(table_file(data, "IMP0124"), os.path.join(backup, "IMP0524.DBF"))
    fixture(data, "IMP0924", 9, [{"CPF": "52418357503", "NOMECONTR": "FABIO FARIAS"}])
    status = started(tmux, data)
    restore_copy(tmux)
    tmux.wait_for("kv", "Arquivos copiados para a pasta")
    expect(tmux, "Não recuperados da cópia:", "IMP0524.DBF: não é um arquivo comum (link ou pasta)")
    back_to_menu(tmux, "Enter", "Arquivos copiados")
    leave(tmux, "kv", status)
    if rows_by_cpf(data) != changed:
        raise Failure(f"the restored folder holds {rows_by_cpf(data)}, the copy {changed}")


def scenario_backup_and_restore(tmux, data):
    """Cópia de Segurança > Fazer a cópia > Do Dravenco > Só uma pasta copies the folder's
    tables into the backup folder; a taxpayer written afterwards goes away when Recuperar a
    cópia > Do Dravenco puts the copies back, and the folder reads as it was. The restore
    warns first that every CPF of the copy is written over the folder: "N" changes
    nothing."""
    backup = folder_copied(tmux, data)
    before = rows_by_cpf(data)
    if rows_by_cpf(backup) != before:
        raise Failure(f"the copy holds {rows_by_cpf(backup)}, the folder {before}")
    fixture(data, "IMP0924", 9, [{"CPF": "07068093868", "NOMECONTR": "EVA ELIAS"}])
    fixture(data, "IMP0424", 4, [{"CPF": "07068093868", "I7_0": 10}])

    with_eva = rows_by_cpf(data)
    status = started(tmux, data)
    # The warning comes first; "N" leaves the folder as it is and asks no folders.
    copy_menu(tmux, 3)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", RESTORE_WARNING)
    expect(tmux, "contidos na pasta de origem sobre a pasta destino.",
           "deve ser usada em Opção / Transfere declaração. Continua?")
    back_to_menu(tmux, "n", "Recuperar uma cópia")
    if "Recupera o Backup" in tmux.screen("kv"):
        raise Failure("the folders were asked after the warning was declined")
    leave(tmux, "kv", status)
    if rows_by_cpf(data) != with_eva:
        raise Failure(f"a declined restore changed the folder: {rows_by_cpf(data)}")

    status = started(tmux, data)
    restore_copy(tmux)
    tmux.wait_for("kv", "Arquivos copiados para a pasta")
    back_to_menu(tmux, "Enter", "Arquivos copiados")
    leave(tmux, "kv", status)
    if rows_by_cpf(data) != before:
        raise Failure(f"the restored folder holds {rows_by_cpf(data)}, the copy {before}")


def scenario_processor_question(tmux, data):
    """Cópia de Segurança > Informa o processador: the question switches the stored
    setting, and the box after it says that the compressed copies do not change with it
    (they are made by the program itself)."""
    status = started(tmux, data)
    backup_menu(tmux, "Informa o processador")
    tmux.send("kv", *["Down"] * 6, "Enter")
    tmux.wait_for("kv", "O programa para compactar esta configurado para ser")
    expect(tmux, "usado em processador de 64 bits. Troca para 32 bits?")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "As cópias compactadas são feitas pelo próprio programa,")
    expect(tmux, "do mesmo modo em qualquer processador: essa escolha não as muda.")
    back_to_menu(tmux, "Enter", "As cópias compactadas")
    leave(tmux, "kv", status)
    import dbfread
    office = list(dbfread.DBF(table_file(data, "DEFINE"), encoding="cp1252"))[0]
    if office["PROCESSA"] != "S":
        raise Failure(f"the setting was not switched: {office['PROCESSA']!r}")


def scenario_assets_part_added(tmux, data):
    """Opções > copia Parte declaração > Declaração dos Bens > CPF Original é Titular:
    DANIEL's three assets added to ANA's two are numbered 30, 40 and 50."""
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data)
    declaration_menu(tmux, "Right", "│ copia Parte declaração")
    walk(tmux, ((*["Down"] * 10, "Right"), "Declaração dos Bens"),
         (("Down", "Right"), "CPF Original é Titular"), ("Enter", "CPF original"))
    for cpf in ("86288366757", "11144477735"):
        tmux.type("kv", cpf)
    tmux.wait_for("kv", "Cópia da declaração de bens como titular")
    assets_added_to_ana(tmux, data, status)


def scenario_part_killed_and_finished(tmux, data):
    """Opções > copia Parte declaração > Toda a Declaração from DANIEL to ANA, her data
    removed first, killed (the test build's stop in the middle of the totals, the first
    table the copy writes) before the assets are begun; started again, ANA holds the
    whole of DANIEL's declaration and DANIEL his own."""
    folder_with_taxpayers(tmux, data)
    status = started(tmux, data, env=["KV_TEST_STOP_IN_REPLACEMENT=IMP0124.DBF"])
    declaration_menu(tmux, "Right", "│ copia Parte declaração")
    walk(tmux, ((*["Down"] * 10, "Right"), "Toda a declaração"), ("Enter", "CPF original"))
    for cpf in ("86288366757", "11144477735"):
        tmux.type("kv", cpf)
    tmux.wait_for("kv", "Copia completa da declaração, exceto o cadastro")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Não - Retire os dados anteriores")
    tmux.send("kv", "n")
    if wait_status(status) == 0:
        raise Failure("the copy was not stopped")
    if rows_by_cpf(data).get("11144477735") == expected_rows("86288366757"):
        raise Failure("the copy was not cut short")
    status = told_at_start(
        tmux, data, "A cópia de parte da declaração para 111.444.777-35 ANA AMARAL,",
        "interrompida, foi terminada.", gone_text="A cópia de parte da declaração")
    leave(tmux, "kv", status)
    rows = rows_by_cpf(data)
    ana = sorted([(9, "ANA AMARAL"), (1, "")] + [(4, str(line)) for line in ASSETS["86288366757"]])
    if rows.get("11144477735") != ana:
        raise Failure(f"ANA holds {rows.get('11144477735')} after the next start")
    for cpf in ("52998224725", "39053344705", "86288366757"):
        if rows.get(cpf) != expected_rows(cpf):
            raise Failure(f"{cpf} was touched: {rows.get(cpf)}")


if __name__ == "__main__":
    sys.exit(run_scenario({"transfer_three_marked": scenario_transfer_three_marked,
                           "move_killed_and_finished": scenario_move_killed_and_finished,
                           "delete_and_recover": scenario_delete_and_recover,
                           "cpf_change": scenario_cpf_change,
                           "delete_one_chosen": scenario_delete_one_chosen,
                           "backup_and_restore": scenario_backup_and_restore,
                           "processor_question": scenario_processor_question,
                           "assets_part_added": scenario_assets_part_added,
                           "part_killed_and_finished": scenario_part_killed_and_finished,
                           "backup_killed_midway": scenario_backup_killed_midway},
                          "office"))
