#!/usr/bin/python3
"""End-to-end test of the import window's previous-year conversion.

kv2024 runs in a detached tmux session of 80x27. The previous edition's folder (KV2023
beside the install base KV20 + year) holds year tables of the structure the program
creates, with three taxpayers appended with python3-dbf. The main menu's Importação opens
the import window; its KV2023 item opens the folder dialog, which proposes the previous
installation (the stored one with the year swapped); the pick shows the three names,
all are marked, and the counters box tells three converted. The destination's tables,
read back with dbfread, hold the three taxpayers; the folder became this terminal's.
Further scenarios: the refusals (a missing origin, nobody marked, folders without the
files an importer asks for, the cloud service not built),
two terminals picking at once, the sibling program's taxpayers converted twice, and a
conversion of 60 killed in the middle of a taxpayer, told at the next start and at the
next opening of the conversion, which finishes it.

Usage: conversion_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: window_converts_three, window_refusals, two_terminals, sibling_twice, cut_conversion,
abandoned_conversion. Exit 77 (skip) without tmux.
"""
import datetime
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, declaration_menu, gone, leave, main_menu_shown,  # noqa: E402
                    pressed, run_scenario, started, table_file, table_rows, wait_status,
                    walk)
from kvimport import (all_marked, authority_item, back_to_window, box_text, open_window,  # noqa: E402
                      replace_field, started_window, window_left)

TAXPAYERS = [("11144477735", "ANA AMARAL"), ("22255588810", "BRUNO BARROS"),
             ("33366699920", "CARLA CASTRO")]
CARLA_MARKED = "│CARLA CASTRO                  │KV 2023     │S     │"


def previous_edition(data, folder):
    """The previous edition's tables: the structures of this edition's, emptied, under the
    previous year's names, and the taxpayers appended with python3-dbf."""
    os.makedirs(folder)
    for n in range(1, 22):
        try:
            source = table_file(data, f"IMP{n:02d}24")
        except Failure:
            continue
        target = os.path.join(folder, f"IMP{n:02d}23.DBF")
        shutil.copyfile(source, target)
        memo = source[:-4] + ".DBT"
        if os.path.exists(memo):
            shutil.copyfile(memo, target[:-4] + ".DBT")
    # Tables the program had not made yet get an older, shorter structure of their own.
    import dbf
    # The assets' table, too wide for python3-dbf, gets the few fields the test writes.
    os.remove(os.path.join(folder, "IMP0423.DBF"))
    for n, fields in ((2, "cpf C(11); i1_1 C(1); i1_2 C(60); i1_4 N(15,2)"),
                      (4, "cpf C(11); i7_0 N(4,0); i7_1 N(3,0); i7_2 C(60); i7_3 N(15,2); "
                          "i7_4 N(15,2)"),
                      (5, "cpf C(11); i8_0 N(4,0); i8_1 N(3,0); i8_3 N(15,2); i8_4 N(15,2)"),
                      (6, "cpf C(11); i6_1 C(50); i6_3 N(2,0); i6_4 N(15,2); i6_6 N(2,0)")):
        target = os.path.join(folder, f"IMP{n:02d}23.DBF")
        if not os.path.exists(target):
            dbf.Table(target, fields, codepage="cp1252", dbf_type="db3").close()
    shutil.copyfile(table_file(data, "DIRET00"), os.path.join(folder, "DIRET00.DBF"))
    append_rows(folder, "IMP0923", [{"cpf": c, "nomecontr": n, "agencia": "356"}
                                    for c, n in TAXPAYERS])
    append_rows(folder, "IMP0223", [{"cpf": c, "i1_1": "J", "i1_2": "EMPRESA", "i1_4": 1000}
                                    for c, _ in TAXPAYERS])
    # The last one's student son is past the age: the conversion tells so.
    append_rows(folder, "IMP0323", [{"cpf": TAXPAYERS[2][0], "nrodepen": 1,
                                     "nomedepen": "FILHO ESTUDANTE", "codidepen": 22,
                                     "datadepen": datetime.date(1990, 1, 1)}])
    append_rows(folder, "IMP0623", [{"cpf": TAXPAYERS[2][0], "i6_1": "FACULDADE", "i6_3": 1,
                                     "i6_4": 9000, "i6_6": 1}])
    append_rows(folder, "IMP0423", [{"cpf": TAXPAYERS[0][0], "i7_0": n, "i7_1": n,
                                     "i7_2": f"BEM {n}", "i7_3": 100.0 * n, "i7_4": 100.0 * n}
                                    for n in (1, 2, 3)])


def previous_installation(tmux, data):
    """The previous edition installed beside the program (KV2023 in the folder that
    KV_INSTALL_BASE names, with the previous edition's tables), after a first run has
    made the program's own. Returns the previous edition's folder and the settings that
    name its installation."""
    base = os.path.join(tmux.tmp, "KV20")
    origin = base + "23"
    env = [f"KV_INSTALL_BASE={base}"]
    status = started(tmux, data, settings=env)
    leave(tmux, "kv", status)
    previous_edition(data, origin)
    return origin, env


def scenario_window_converts_three(tmux, data):
    dest = os.path.join(tmux.tmp, "novo2024")
    origin, env = previous_installation(tmux, data)

    status = started_window(tmux, data, settings=env)
    walk(tmux, ("M-F10", "KV2023"), ("k", "Importação buscando dados KV2023"))
    tmux.wait_for("kv", "Local onde instalou o KV2023")
    screen = tmux.screen("kv")
    # The previous installation is proposed: the stored one with 2024 turned into 2023.
    if origin + "/" not in screen:
        raise Failure(f"the previous installation {origin}/ is not proposed:\n{screen}")
    # F1 lists the folders the previous edition used (its folder list), Esc leaves it.
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "Pastas usadas em no KV20")
    tmux.wait_for("kv", data.upper())
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Pastas usadas em no KV20")
    replace_field(tmux, origin)
    replace_field(tmux, dest)
    walk(tmux, ("Enter", "Cria a nova pasta?"), ("s", "Local onde instalou o KV2023"))
    time.sleep(0.3)
    tmux.send("kv", "Escape")
    all_marked(tmux, CARLA_MARKED, *(name for _, name in TAXPAYERS))
    # The second question's buttons are 1, 2 and 3: typing the digit answers it.
    questions(tmux, "3")
    tmux.wait_for("kv", "Dependente: FILHO ESTUDANTE")
    tmux.wait_for("kv", "O dependente completou 25 anos")
    tmux.send("kv", "Enter")
    # The three converted: the closing box tells the counts with the note of the payment
    # left out with the student.
    tmux.wait_for("kv", "Pagamento a FACULDADE nao convertido: FILHO ESTUDANTE")
    tmux.wait_for("kv", "Convertidos: 3   Já existente: 0   Não converter: 0")
    back_to_window(tmux, "Convertidos: 3")
    screen = tmux.screen("kv")
    # Nothing of the item's frames stays on the window once it is closed.
    for piece in ("KV/ZUT2024", "alou o KV2023", "A converter", "CPF's"):
        if piece in screen:
            raise Failure(f"{piece!r} stays on the import window:\n{screen}")

    # Run again over the same destination: each is there already, and the counts say so.
    kv2023_item(tmux)
    to_pick(tmux, origin, dest)
    all_marked(tmux, CARLA_MARKED, TAXPAYERS[2][1])
    questions(tmux, "1")
    tmux.wait_for("kv", "Convertidos: 0   Já existente: 3   Não converter: 0")
    back_to_window(tmux, "Já existente: 3")
    window_left(tmux, status)

    register = {r["CPF"]: r for r in table_rows(dest, "IMP0924")}
    if sorted(register) != sorted(c for c, _ in TAXPAYERS):
        raise Failure(f"the destination register holds {sorted(register)}")
    for cpf, name in TAXPAYERS:
        row = register[cpf]
        if row["NOMECONTR"].strip() != name or row["AGENCIA"] != "0356" or row["NOVO"] != "S":
            raise Failure(f"{cpf} converted as {row}")
    income = table_rows(dest, "IMP0224")
    if sorted(r["CPF"] for r in income) != sorted(c for c, _ in TAXPAYERS) or \
            any(r["I1_4"] != 0.01 for r in income):
        raise Failure(f"the income rows are {income}")
    # The assets' lines are those the save numbers them with, as every importer writes.
    lines = [(r["I7_2"].strip(), r["I7_0"]) for r in table_rows(dest, "IMP0424")]
    if lines != [("BEM 1", 10), ("BEM 2", 20), ("BEM 3", 30)]:
        raise Failure(f"the converted assets are {lines}")
    if table_rows(dest, "IMP0324") or table_rows(dest, "IMP0624"):
        raise Failure("the student past the age or his payment was carried")
    if not os.path.exists(os.path.join(dest, "IMP2124.DBF")) or \
            os.path.exists(os.path.join(dest, "CONVERSAO24.PND")):
        raise Failure(f"the destination holds {sorted(os.listdir(dest))}")
    folders = {r["DIRETOR"].strip(): r["SELEC"] for r in table_rows(data, "DIRET00")}
    if folders.get(dest) != "S" or list(folders.values()).count("S") != 1:
        raise Failure(f"the destination is not the terminal's folder: {folders}")


def kv2023_item(tmux, name="kv"):
    tmux.send(name, "M-F10")
    tmux.wait_for(name, "KV2023")
    tmux.send(name, "k")
    if tmux.wait_for(name, "Local onde instalou o KV2023",
                     "Não encontrado o arquivo com as pastas") != "Local onde instalou o KV2023":
        tmux.send(name, "Enter")  # this terminal's list of the previous edition's folders
        tmux.wait_for(name, "Local onde instalou o KV2023")


def to_pick(tmux, origin, dest, name="kv"):
    """The folder dialog filled, passed once and left: the pick list (or a refusal)."""
    replace_field(tmux, origin, name)
    replace_field(tmux, dest, name)
    new = not os.path.isdir(dest)
    tmux.send(name, "Enter")
    if new:
        tmux.wait_for(name, "Cria a nova pasta?")
        tmux.send(name, "s")
        tmux.wait_gone(name, "Cria a nova pasta?")
    time.sleep(0.3)
    tmux.send(name, "Escape")


def kv2023_dialog_passed(tmux, origin, dest):
    """The previous edition's item over an origin into an existing dest: the folder dialog
    filled, Enter, and once it shows again, Esc (the pick list or a refusal)."""
    kv2023_item(tmux)
    replace_field(tmux, origin)
    replace_field(tmux, dest)
    walk(tmux, ("Enter", "Local onde instalou o KV2023"))
    time.sleep(0.3)
    tmux.send("kv", "Escape")


def valid_cpf(n):
    """A CPF with its check digits for the nine digits of n."""
    digits = [int(c) for c in f"{n:09d}"]
    for size in (9, 10):
        total = sum(d * w for d, w in zip(digits, range(size + 1, 1, -1)))
        digits.append(0 if total % 11 < 2 else 11 - total % 11)
    return "".join(map(str, digits))


def questions(tmux, *answer, name="kv"):
    """The run's two questions: "Não" to the sold asset's, and the keys of `answer` to the
    one about entries of the individual (none: left asking)."""
    tmux.wait_for(name, "caso encontre um bem vendido qual")
    tmux.send(name, "n")
    tmux.wait_for(name, "caso encontre lancamentos na P. Fisica qual")
    if answer:
        tmux.send(name, *answer)


def first_run_questions(tmux, name="kv"):
    questions(tmux, "Right", "Right", "Enter", name=name)


def sixty_converted(tmux):
    """In the pick list of the sixty: Alt+"+" marks them all, Esc starts the run (half a
    second later, as the list of sixty takes its time), and its questions are answered."""
    tmux.wait_for("kv", "Seleção para a importação")
    tmux.send("kv", "M-+")
    time.sleep(0.5)
    tmux.send("kv", "Escape")
    first_run_questions(tmux)


def more_taxpayers(origin, first, count, width):
    """`count` further taxpayers of the previous edition, each with one income row, their
    CPFs from the nine digits `first` on. Returns their (CPF, name) pairs."""
    more = [(valid_cpf(first + i), f"CONTRIBUINTE {i:{width}}") for i in range(count)]
    append_rows(origin, "IMP0923", [{"cpf": c, "nomecontr": n} for c, n in more])
    append_rows(origin, "IMP0223", [{"cpf": c, "i1_1": "J", "i1_2": "EMPRESA", "i1_4": 500}
                                    for c, _ in more])
    return more


def scenario_cut_conversion(tmux, data):
    """A conversion of 60 taxpayers killed in the middle of the 55th (the test build's stop
    after his income table): the next start says that it did not finish and how many of
    the 60 remain, exactly (the 55th to the 60th: the four converted whole after the last
    forcing of the tables are not among them), and so does the next opening of the
    conversion before its pick; that run finishes the remaining ones, each taxpayer once
    in every table."""
    dest = os.path.join(tmux.tmp, "novo2024")
    origin, env = previous_installation(tmux, data)
    more = more_taxpayers(origin, 400000000, 57, "02d")
    everyone = sorted(c for c, _ in TAXPAYERS + more)

    status = started_window(tmux, data, settings=env + ["KV_TEST_STOP_IN_CONVERSION=2:55"])
    kv2023_item(tmux)
    to_pick(tmux, origin, dest)
    sixty_converted(tmux)
    tmux.wait_for("kv", "O dependente completou 25 anos")
    tmux.send("kv", "Enter")
    if wait_status(status, timeout=120) == 0:
        raise Failure("the conversion was not cut short")
    converted = {r["CPF"] for r in table_rows(dest, "IMP0924")}
    if not 54 <= len(converted) <= 55:
        raise Failure(f"the cut conversion left {len(converted)} taxpayers")

    status = tmux.start("kv", data, settings=env)
    tmux.wait_for("kv", "foi interrompida e não terminou", timeout=30)
    screen = box_text(tmux.screen("kv"))
    if "faltam 6 contribuintes dos 60 marcados" not in screen or dest not in screen:
        raise Failure(f"the start does not tell what remains:\n{screen}")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "foi interrompida e não terminou")
    main_menu_shown(tmux, "kv")
    open_window(tmux)
    kv2023_item(tmux)
    to_pick(tmux, origin, dest)
    tmux.wait_for("kv", "A última conversão para esta pasta não terminou:")
    if "faltam 6 contribuintes" not in box_text(tmux.screen("kv")):
        raise Failure(f"the conversion's opening does not tell what remains:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")
    sixty_converted(tmux)
    # The run shows its counters box, which goes with it when it ends without a note.
    tmux.wait_for("kv", "CPF's")
    for _ in range(240):
        screen = tmux.screen("kv")
        if "[ OK ]" in screen:
            pressed(tmux, "Enter")
        elif "CPF's" not in screen:
            break
        time.sleep(0.5)
    window_left(tmux, status)
    for table in ("IMP0924", "IMP0124", "IMP0224"):
        cpfs = sorted(r["CPF"] for r in table_rows(dest, table))
        if cpfs != everyone:
            raise Failure(f"{table} holds {len(cpfs)} rows for {len(set(cpfs))} taxpayers")
    left = [n for n in os.listdir(dest) + os.listdir(data) if n.upper().startswith("CONVERSAO")]
    if left:
        raise Failure(f"the run's marks stayed: {left}")


def scenario_abandoned_conversion(tmux, data):
    """A conversion of 1000 taxpayers abandoned with Esc soon after it begins: its closing
    box tells the remaining count and that the conversion was interrupted, never that it
    concluded; the converted taxpayers are whole (every table of each once) and the
    others are not in the destination at all."""
    dest = os.path.join(tmux.tmp, "novo2024")
    origin, env = previous_installation(tmux, data)
    # Without the student son past the age, the run has nothing to note: its box says
    # only how it ended.
    import dbf
    for stem in ("IMP0323", "IMP0623"):
        table = dbf.Table(table_file(origin, stem), codepage="cp1252")
        table.open(dbf.READ_WRITE)
        table.zap()
        table.close()
    more_taxpayers(origin, 500000000, 997, "03d")
    status = started_window(tmux, data, settings=env)
    kv2023_item(tmux)
    to_pick(tmux, origin, dest)
    sixty_converted(tmux)
    tmux.wait_for("kv", "ESC - Interrompe a conversão", timeout=60)
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", "Abandona a conversão dos dados?", timeout=60)
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Conversão interrompida", "Conversão concluída.", timeout=60)
    screen = box_text(tmux.screen("kv"))
    if "Conversão concluída." in screen or "Conversão interrompida" not in screen:
        raise Failure(f"the abandoned conversion's box says it concluded:\n{screen}")
    if "dependente" in screen:
        raise Failure(f"the abandoned conversion noted a dependant:\n{screen}")
    import re
    told = re.search(r"Convertidos: (\d+) .*Faltam: (\d+)", screen)
    if not told:
        raise Failure(f"the abandoned conversion's box lacks its counts:\n{screen}")
    converted, remaining = int(told.group(1)), int(told.group(2))
    if converted + remaining != 1000 or remaining == 0:
        raise Failure(f"the box tells {converted} converted and {remaining} remaining of 1000")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Conversão interrompida")
    window_left(tmux, status)
    register = [r["CPF"] for r in table_rows(dest, "IMP0924")]
    if len(register) != converted or len(set(register)) != converted:
        raise Failure(f"the destination holds {len(register)} register rows, "
                      f"{converted} converted")
    income = sorted(r["CPF"] for r in table_rows(dest, "IMP0224"))
    if income != sorted(register):
        raise Failure(f"the income rows ({len(income)}) are not one per converted taxpayer")


def scenario_two_terminals(tmux, data):
    """Two terminals import at once, each with its own pick list; a terminal that holds
    its destination for a conversion refuses it to the other with a clear message."""
    first, second = os.path.join(tmux.tmp, "primeira"), os.path.join(tmux.tmp, "segunda")
    origin, env = previous_installation(tmux, data)

    other = started_window(tmux, data, "t1", terminal="01", settings=env)
    kv2023_item(tmux, "t1")
    to_pick(tmux, origin, first, "t1")
    tmux.wait_for("t1", "Seleção para a importação")
    tmux.wait_for("t1", TAXPAYERS[0][1])

    status = started_window(tmux, data, settings=env)
    kv2023_item(tmux)
    to_pick(tmux, origin, first)
    tmux.wait_for("kv", "está em uso em outro terminal")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "está em uso em outro terminal")
    # Another destination: both terminals pick at the same time.
    kv2023_item(tmux)
    to_pick(tmux, origin, second)
    all_marked(tmux, CARLA_MARKED, TAXPAYERS[2][1])
    questions(tmux, "Enter")
    tmux.wait_for("kv", "O dependente completou 25 anos")
    walk(tmux, ("Enter", "Pagamento a FACULDADE nao convertido"),
         ("Enter", "Buscar de programas da Dravenco"))
    # The first terminal's pick is still there, and converts nobody unmarked.
    if "Seleção para a importação" not in tmux.screen("t1"):
        raise Failure(f"the first terminal's pick went:\n{tmux.screen('t1')}")
    tmux.send("t1", "Escape")
    tmux.wait_for("t1", "Nenhum contribuinte foi marcado para a conversão.")
    back_to_window(tmux, "Nenhum contribuinte foi marcado", name="t1")
    for name in ("t1", "kv"):
        tmux.send(name, "Escape")
    main_menu_shown(tmux, "t1", terminal="01")
    leave(tmux, "t1", other)
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    program = [n.upper() for n in os.listdir(data)]
    for own in ("LISNOME00.DBF", "LISNOME01.DBF", "LISNOMEA00.CDX", "LISNOMEA01.CDX"):
        if own not in program:
            raise Failure(f"no {own} in the program folder: {sorted(program)}")
    if sorted(r["CPF"] for r in table_rows(second, "IMP0924")) != sorted(c for c, _ in TAXPAYERS):
        raise Failure("the second terminal's conversion did not convert the three")
    if table_rows(first, "IMP0924"):
        raise Failure("the first terminal's destination took taxpayers")


def scenario_window_refusals(tmux, data):
    """An origin that does not exist, a pick with nobody marked, folders without the files
    of an importer and the main menu's cloud site without an address: each says so and converts nothing."""
    dest = os.path.join(tmux.tmp, "novo2024")
    os.makedirs(dest)
    origin, env = previous_installation(tmux, data)
    status = started(tmux, data, settings=env)

    # The main menu's cloud item opens the service's site: none configured here, so the
    # address is refused before any browser starts.
    declaration_menu(tmux, "n", "Acesso a Nuvem")
    tmux.send("kv", "a")
    tmux.wait_for("kv", "O endereço da Nimbora deve começar com https://")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "O endereço da Nimbora deve começar com https://")
    main_menu_shown(tmux, "kv")

    open_window(tmux)
    # An origin that does not exist, and no further looking: nothing done.
    kv2023_item(tmux)
    replace_field(tmux, os.path.join(tmux.tmp, "sumiu"))
    replace_field(tmux, dest)
    walk(tmux, ("Enter", "Drive e/ou Pasta de Origem inexistente !!"),
         ("Enter", "Continua procurando?"), ("n", gone("Local onde instalou o KV2023")))
    if os.listdir(dest):
        raise Failure(f"the destination was written: {os.listdir(dest)}")

    # A pick with nobody marked.
    kv2023_dialog_passed(tmux, origin, dest)
    tmux.wait_for("kv", "Seleção para a importação")
    tmux.wait_for("kv", TAXPAYERS[0][1])
    walk(tmux, ("Escape", "Nenhum contribuinte foi marcado para a conversão."),
         ("Enter", gone("Nenhum contribuinte foi marcado")))
    tmux.wait_for("kv", "Buscar de programas da Dravenco")

    # An origin table with bytes past its last row: what was found is told (the origin is
    # only read, nothing of it was cut), and nothing is converted.
    damaged = os.path.join(tmux.tmp, "KV2023danificado")
    shutil.copytree(origin, damaged)
    with open(os.path.join(damaged, "IMP0923.DBF"), "ab") as f:
        f.write(b"XYZ")
    kv2023_dialog_passed(tmux, damaged, dest)
    tmux.wait_for("kv", "A tabela IMP0923.DBF da pasta de origem não pode ser lida")
    screen = tmux.screen("kv")
    if "byte(s) depois do último registro" not in screen or "descartados" in screen:
        raise Failure(f"the damaged origin table is not told as found:\n{screen}")
    back_to_window(tmux, "A tabela IMP0923.DBF da pasta de origem")

    # The authority's declarations: a folder without any says so.
    empty = os.path.join(tmux.tmp, "vazia")
    os.makedirs(empty)
    authority_item(tmux)
    replace_field(tmux, empty)
    replace_field(tmux, dest)
    time.sleep(0.3)
    walk(tmux, ("Escape", "O local escolhido não contém a informação pedida da Receita"),
         ("Enter", "Buscar de programas da Dravenco"))

    # The asset lists in XML: a folder without any says so.
    walk(tmux, ("M-F10", "Bens no formato XML"),
         ("x", "Importação dos Bens buscando dados dos arquivos .XML"))
    replace_field(tmux, origin)
    replace_field(tmux, dest)
    time.sleep(0.3)
    walk(tmux, ("Escape", "O local escolhido não contém os arquivos solicitados"),
         ("Enter", "Buscar de programas da Dravenco"))
    window_left(tmux, status)
    if any(table_rows(dest, "IMP0924")):
        raise Failure("a taxpayer was converted without being marked")


def sibling_program(folder):
    """The sibling cash-book program's tables, written with python3-dbf: two taxpayers, one
    abroad with a rural activity kept in the daily cash book."""
    import dbf
    os.makedirs(folder)
    structures = {
        1: "cpf C(11); cal_auto L; tipo_lanca N(1,0)",
        2: "cpf C(11); i1_1 C(1); i1_2 C(60); i1_3 C(18); dt_lc D; i1_413 N(15,2); "
           "cdconta C(4); tipocr C(1); i1_41 C(1)",
        9: "cpf C(11); nomecontr C(53); uf C(2); temrural C(1); tipo_lanca N(1,0)",
        15: "cpf C(11); i2_01 C(60); i2_02 N(9,2)",
        17: "cpf C(11); atv_brasil C(1); nro_banco C(3); nro_conta N(16,0)",
    }
    for n in range(1, 18):
        table = dbf.Table(os.path.join(folder, f"QVT{n}.DBF"), structures.get(n, "cpf C(11)"),
                          codepage="cp1252", dbf_type="db3")
        table.open(dbf.READ_WRITE)
        for cpf, name in TAXPAYERS[:2]:
            rural = cpf == TAXPAYERS[1][0]
            rows = {
                1: [{"cpf": cpf, "cal_auto": False, "tipo_lanca": 0}],
                2: [{"cpf": cpf, "i1_1": "F", "i1_2": "CLIENTE", "dt_lc": datetime.date(2023, 4, 2),
                     "i1_413": 400, "cdconta": "1001"},
                    {"cpf": cpf, "i1_1": "L", "i1_2": "ALUGUEL", "dt_lc": datetime.date(2023, 5, 2),
                     "i1_413": 90},
                    {"cpf": cpf, "i1_1": "R", "i1_2": "VENDA SOJA",
                     "dt_lc": datetime.date(2023, 6, 1), "i1_413": 5000}],
                9: [{"cpf": cpf, "nomecontr": name, "uf": "EX" if rural else "SP",
                     "temrural": "S" if rural else "N", "tipo_lanca": 0}],
                15: [{"cpf": cpf, "i2_01": "CHACARA", "i2_02": 10}] if rural else [],
                17: [{"cpf": cpf, "atv_brasil": "S", "nro_banco": "001", "nro_conta": 123}]
                    if rural else [],
            }.get(n, [])
            for row in rows:
                table.append(row)
        table.close()


def sibling_run(tmux, qmr, dest, told):
    walk(tmux, ("M-F10", "Quillmar - QMR2"), ("q", "Continua a importação do QMR2?"),
         ("s", "Drive e a Pasta  Quillmar (QMR)"))
    replace_field(tmux, qmr)
    new = not os.path.isdir(dest)
    replace_field(tmux, dest)
    if new:
        tmux.wait_for("kv", "Cria a nova pasta?")
        tmux.send("kv", "s")
        tmux.wait_gone("kv", "Cria a nova pasta?")
    time.sleep(0.3)
    tmux.send("kv", "Escape")
    all_marked(tmux, "│BRUNO BARROS                  │QMR2/KV 2024│S     │", "QMR2/KV 2024")
    tmux.wait_for("kv", "Encontrando Livro Caixa já convertido anteriormente?")
    walk(tmux, ("s", "Encontrando Imóveis Rurais já convertido anteriormente?"),
         ("s", gone("Encontrando Imóveis Rurais")))
    # The run ends with its counts readable in its closing box.
    tmux.wait_for("kv", told)
    back_to_window(tmux, told)


def scenario_sibling_twice(tmux, data):
    """The sibling program's taxpayers converted twice with "S": the second run replaces
    the cash books, the rural cash book, the properties and the bank accounts, and
    leaves nothing twice."""
    qmr = os.path.join(tmux.tmp, "QMR2")
    dest = os.path.join(tmux.tmp, "novo2024")
    sibling_program(qmr)
    status = started_window(tmux, data)
    sibling_run(tmux, qmr, dest, "Convertidos: 2   Já existente: 0   Não converter: 0")
    first = {t: table_rows(dest, t) for t in ("IMP0924", "IMP0224", "IMP1624", "IMP1924", "IMP2124")}
    # Replacing what the first run wrote, each is converted again.
    sibling_run(tmux, qmr, dest, "Convertidos: 2   Já existente: 0   Não converter: 0")
    window_left(tmux, status)
    abroad = next(r for r in first["IMP0924"] if r["CPF"] == TAXPAYERS[1][0])
    if abroad["EXTERIOR"] != "S" or abroad["UF"].strip() or abroad["ESTATUS"] != 4:
        raise Failure(f"the taxpayer abroad was converted as {abroad}")
    book = sorted((r["CPF"], r["I1_1"], r["I1_2"].strip(), r["I1_41"]) for r in first["IMP0224"])
    want = sorted((c, k, d, n) for c, _ in TAXPAYERS[:2]
                  for k, d, n in (("F", "CLIENTE", "T"), ("L", "ALUGUEL", "")))
    if book != want:
        raise Failure(f"the cash book is {book}")
    if len(first["IMP1624"]) != 1 or len(first["IMP1924"]) != 1 or len(first["IMP2124"]) != 1:
        raise Failure(f"the rural tables are {first}")
    for table, rows in first.items():
        again = table_rows(dest, table)
        if sorted(map(str, again)) != sorted(map(str, rows)):
            raise Failure(f"{table} after the second run: {again}, after the first: {rows}")


SCENARIOS = {"sibling_twice": scenario_sibling_twice,
             "window_converts_three": scenario_window_converts_three,
             "window_refusals": scenario_window_refusals,
             "two_terminals": scenario_two_terminals,
             "cut_conversion": scenario_cut_conversion,
             "abandoned_conversion": scenario_abandoned_conversion}

if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "conversion"))
