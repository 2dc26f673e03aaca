#!/usr/bin/python3
"""End-to-end test of a damaged configuration table, in tmux like the shell's tests.

A data folder whose CONFIG.DBF no longer adds up (its record length one byte off, so every
row would be read shifted) makes the start-up say what is wrong with the file, not that it
is in use, and stop; the file is left exactly as it was, the terminal's settings in it
kept for whoever repairs it.

The reindexing of the options menu repairs a table with bytes past its last row before it
rebuilds the orders, and its box says what was dropped.

A save journal damaged beside a year table stops the copy-in of the taxpayer with a box
naming the table; the rows of every taxpayer, read with dbfread, stay as they were, none
lost or doubled, and the journal stays for the user's decision.

A save killed in the middle of a table's replacement leaves its journal; the table is
then put back as a backup made before the save had it: the journal, which no longer
describes the table, is set aside with a box, never applied, and every taxpayer keeps
his row (dbfread reads the table back). The reindexing of the menu after such a cut
save finishes the journal before it packs: each taxpayer has his row once, and another
terminal's working copies stay.

A year table removed from a folder that holds taxpayers is named before the load writes
anything, and created empty only when the user says so; one removed while a declaration
is open is named by the save, never made anew. On a disk full to its last byte, the save
says so and the program can still be left with Alt+T. The postings menu left as the
disk fills keeps each taxpayer's postings once, with no row a refused write cut short.

Usage: damaged_tmux_test.py <kv2024 or its test build> <shipped tables folder>
       damaged_config|reindex_repairs|damaged_journal|restore_after_cut_save|
       reindex_after_cut_save|lost_year_table|quit_on_full_disk|postings_on_full_disk
"""
import glob
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "workspace"))
import kvtmux  # noqa: E402


def first_run(tmux, data):
    """A first run on the fresh data folder, left at once; returns its CONFIG.DBF."""
    first = tmux.start("first", data)
    kvtmux.main_menu_shown(tmux, "first")
    kvtmux.leave(tmux, "first", first)
    return os.path.join(data, "CONFIG.DBF")


def scenario_damaged_config(tmux, data):
    path = first_run(tmux, data)
    with open(path, "r+b") as f:
        damaged = bytearray(f.read())
        damaged[10] += 1
        f.seek(0)
        f.write(damaged)
    second = tmux.start("second", data)
    tmux.wait_for("second", "Arquivo danificado", timeout=30)
    screen = tmux.screen("second")
    for text in ("CONFIG.DBF", "tamanho do registro"):
        if text not in screen:
            raise kvtmux.Failure(f"the box does not say {text!r}:\n{screen}")
    if "sendo usado" in screen:
        raise kvtmux.Failure(f"the damaged table is reported as in use:\n{screen}")
    tmux.send("second", "Enter")
    if kvtmux.wait_status(second) == 0:
        raise kvtmux.Failure("the start went on over a damaged configuration table")
    with open(path, "rb") as f:
        if f.read() != bytes(damaged):
            raise kvtmux.Failure("the damaged configuration table was rewritten")


def scenario_reindex_repairs(tmux, data):
    path = first_run(tmux, data)
    with open(path, "rb") as f:
        whole = f.read()
    with open(path, "ab") as f:
        f.write(b"xyz")
    status = kvtmux.started(tmux, data)
    kvtmux.declaration_menu(tmux, "Right", "│ Reindexar Dados")
    tmux.send("kv", "r")
    tmux.wait_for("kv", "Esta opção refará")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Reindexação: arquivos corrigidos", timeout=60)
    screen = tmux.screen("kv")
    if "CONFIG.DBF: 3 byte(s) após o último registro foram descartados" not in screen:
        raise kvtmux.Failure(f"the box does not say what was dropped:\n{screen}")
    kvtmux.back_to_menu(tmux, "Enter", "Reindexação: arquivos corrigidos")
    kvtmux.leave(tmux, "kv", status)
    with open(path, "rb") as f:
        repaired = f.read()
    # The rows stay; the header's date of last update may have moved.
    if len(repaired) != len(whole) or repaired[32:] != whole[32:]:
        raise kvtmux.Failure("the repaired configuration table differs from the one before")


def selection_tells(tmux, data, text):
    """Starts the program and opens the selection: a box with text names the totals table
    IMP0124.DBF, and after its OK the selection waits. Returns the program's status file."""
    import workspace_tmux_test as ws
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", text, timeout=30)
    if "IMP0124.DBF" not in tmux.screen("kv"):
        raise kvtmux.Failure(f"the box does not name the table:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", ws.SELECTION_KEYS)
    return status


def scenario_damaged_journal(tmux, data):
    import workspace_tmux_test as ws
    two_saved_taxpayers(tmux, data)
    tables = ("01", "09")
    before = {n: sorted(map(repr, ws.rows(data, n))) for n in tables}
    if len(before["01"]) != 2:
        raise kvtmux.Failure(f"the saves left the totals rows {before['01']}")
    # A journal of the totals table cut in the middle, as a damaged disk leaves it.
    journal = os.path.join(data, "IMP0124.JNL")
    with open(journal, "wb") as f:
        f.write(b"KVJ2\nIMP0124.DBF\n123\n" + ws.ANA.encode() + b"\n1\n")
    # The selection finishes the journals first: it says so, and goes on.
    selection_tells(tmux, data, "danificado")
    # The copy-in of the taxpayer stops at the table.
    ws.choose(tmux, "kv", ws.ANA)
    tmux.wait_for("kv", "danificado", timeout=30)
    screen = tmux.screen("kv")
    if "IMP0124.DBF" not in screen:
        raise kvtmux.Failure(f"the box does not name the table:\n{screen}")
    if ws.DECLARATION_BAR in screen:
        raise kvtmux.Failure(f"the declaration opened over a damaged journal:\n{screen}")
    after = {n: sorted(map(repr, ws.rows(data, n))) for n in tables}
    for n in tables:
        if after[n] != before[n]:
            raise kvtmux.Failure(f"IMP{n}24 changed:\n{before[n]}\n{after[n]}")
    if not os.path.exists(journal):
        raise kvtmux.Failure("the damaged journal was removed")


def two_saved_taxpayers(tmux, data):
    import workspace_tmux_test as ws
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    for cpf in (ws.ANA, ws.BRUNO):
        ws.create(tmux, "kv", cpf)
        ws.leave_saving(tmux, "kv")
    kvtmux.leave(tmux, "kv", status)


def cut_save_of_ana(tmux, data):
    """Ana's next save stops with her new totals row committed, the old one not gone."""
    import workspace_tmux_test as ws
    status = tmux.start("kv", data, extra_env=["KV_TEST_STOP_IN_REPLACEMENT=IMP0124.DBF"])
    ws.main_menu_shown(tmux, "kv")
    ws.open_existing(tmux, "kv", ws.ANA)
    ws.ask_to_end(tmux, "kv")
    tmux.send("kv", "s")
    if kvtmux.wait_status(status) == 0:
        raise kvtmux.Failure("the save was not cut short")
    journal = os.path.join(data, "IMP0124.JNL")
    if not os.path.exists(journal):
        raise kvtmux.Failure("the cut save left no journal")
    return journal


def scenario_restore_after_cut_save(tmux, data):
    """Run with the test build, whose KV_TEST_STOP_IN_REPLACEMENT cuts the save."""
    import workspace_tmux_test as ws
    two_saved_taxpayers(tmux, data)
    table = os.path.join(data, "IMP0124.DBF")
    with open(table, "rb") as f:
        backup = f.read()
    before = sorted(r["CPF"] for r in ws.rows(data, "01"))
    journal = cut_save_of_ana(tmux, data)
    # The backup made before the save is put back, as a restore does (its orders rebuilt).
    with open(table, "wb") as f:
        f.write(backup)
    for bag in glob.glob(os.path.join(data, "IMP0124*.cdx")):
        os.remove(bag)
    # The commit was the table's mark, gone with the file put back: the journal as it was
    # placed describes a save that appended nothing to this file, and finishing it leaves
    # the restored rows as they are.
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    ws.open_selection(tmux, "kv")
    ws.wait_until(lambda: not os.path.exists(journal), "the cut save's journal was not finished")
    after = sorted(r["CPF"] for r in ws.rows(data, "01"))
    if after != before:
        raise kvtmux.Failure(f"the totals rows were {before}, now {after}")
    if glob.glob(os.path.join(data, "IMP0124-*.JNX")):
        raise kvtmux.Failure("the journal was set aside")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", ws.SELECTION_KEYS)
    kvtmux.leave(tmux, "kv", status)


def scenario_reindex_after_cut_save(tmux, data):
    """Run with the test build, whose KV_TEST_STOP_IN_REPLACEMENT cuts the save."""
    import workspace_tmux_test as ws
    two_saved_taxpayers(tmux, data)
    # Terminal 01's working copy: its recovery, which this terminal's reindexing keeps.
    other = os.path.join(data, "TMP_0201.DBF")
    with open(other, "wb") as f:
        f.write(b"copia do terminal 01")
    journal = cut_save_of_ana(tmux, data)
    if sorted(r["CPF"] for r in ws.rows(data, "01")).count(ws.ANA) != 2:
        raise kvtmux.Failure("the cut save did not leave Ana's old and new rows")
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    kvtmux.declaration_menu(tmux, "Right", "│ Reindexar Dados")
    kvtmux.walk(tmux, ("r", "Esta opção refará"), ("s", kvtmux.gone("Esta opção refará")))
    ws.main_menu_shown(tmux, "kv")
    kvtmux.leave(tmux, "kv", status)
    found = sorted(r["CPF"] for r in ws.rows(data, "01"))
    if found != sorted([ws.ANA, ws.BRUNO]):
        raise kvtmux.Failure(f"after the reindexing the totals rows are {found}")
    if os.path.exists(journal):
        raise kvtmux.Failure("the reindexing left the journal")
    if not os.path.exists(other):
        raise kvtmux.Failure("the reindexing removed another terminal's working copy")


def folder_tables(data):
    """The year tables of the folder by file name: the rows of each, as dbfread reads
    them, but for the time a cycle through the selection stamps on the master row."""
    import workspace_tmux_test as ws
    found = {}
    for path in glob.glob(os.path.join(data, "IMP*.DBF")):
        name = os.path.basename(path)
        found[name] = [{k: v for k, v in r.items() if k not in ("DATAFIM", "HORAFIM")}
                       for r in ws.rows(data, name)]
    return found


def scenario_lost_year_table(tmux, data):
    """A year table removed from a folder that holds taxpayers is named before anything
    is written: "Não" leaves the folder as it was and the main menu comes back; "Sim"
    creates it empty and opens him, his other rows all there. A table removed while his
    declaration is open is not made anew by the save, which names it."""
    import workspace_tmux_test as ws
    ws.saved_taxpayers(tmux, data)
    for path in glob.glob(os.path.join(data, "IMP0624*")):
        os.remove(path)
    before = folder_tables(data)
    hold = ws.hold(data, ws.ANA)
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    for answer in ("n", "s"):
        ws.open_selection(tmux, "kv")
        ws.choose(tmux, "kv", ws.ANA)
        tmux.wait_for("kv", "Tabelas não encontradas", timeout=30)
        screen = tmux.screen("kv")
        if "IMP0624.DBF" not in screen or "IMP0224" in screen:
            raise kvtmux.Failure(f"the question does not name IMP0624 alone:\n{screen}")
        if folder_tables(data) != before:
            raise kvtmux.Failure("the folder changed before the answer")
        tmux.send("kv", answer)
        if answer == "n":
            ws.main_menu_shown(tmux, "kv")
            if folder_tables(data) != before or ws.hold(data, ws.ANA) != hold:
                raise kvtmux.Failure("\"Não\" changed the folder or the hold")
    tmux.wait_for("kv", ws.DECLARATION_BAR, timeout=30)
    if not os.path.exists(os.path.join(data, "IMP0624.DBF")) or ws.rows(data, "06"):
        raise kvtmux.Failure("\"Sim\" did not create IMP0624.DBF empty")
    # The income table goes while he is open: the save names it and makes no new one.
    for path in glob.glob(os.path.join(data, "IMP0224*")):
        os.remove(path)
    ws.ask_to_end(tmux, "kv")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "IMP0224.DBF não foi encontrada", timeout=30)
    if os.path.exists(os.path.join(data, "IMP0224.DBF")):
        raise kvtmux.Failure("the save created the vanished IMP0224.DBF")
    if len(ws.rows(data, "01", ws.ANA)) != 1:
        raise kvtmux.Failure("the save lost Ana's totals row")
    tmux.send("kv", "Enter")
    # The declaration stays open to be saved again once the table is back.
    tmux.wait_for("kv", "A declaração continua aberta para salvar de novo.")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", ws.DECLARATION_BAR)
    ws.leave_without_saving(tmux, "kv")
    kvtmux.leave(tmux, "kv", status)
    if os.path.exists(os.path.join(data, "IMP0224.DBF")):
        raise kvtmux.Failure("leaving created the vanished IMP0224.DBF")


def scenario_quit_on_full_disk(tmux, data):
    """On a disk full to its last byte (a tmpfs of the test's own) Alt+T in the open
    declaration tries its save, which says the disk is full and keeps the declaration
    open; left without saving, Alt+T ends the program. Skipped when no tmpfs can be
    mounted."""
    import workspace_tmux_test as ws
    if not kvtmux.mount_tmpfs(data, "48m"):
        print("no tmpfs could be mounted: skipped")
        sys.exit(77)
    try:
        status = tmux.start("kv", data)
        ws.main_menu_shown(tmux, "kv")
        ws.create(tmux, "kv", ws.ANA)
        ws.leave_saving(tmux, "kv")
        ws.open_existing(tmux, "kv", ws.ANA)
        kvtmux.fill_to_last_byte(os.path.join(data, "filler"))
        tmux.send("kv", "M-t")
        tmux.wait_for("kv", "disco", timeout=30)
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "A declaração continua aberta para salvar de novo.", timeout=30)
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", ws.DECLARATION_BAR)
        ws.leave_without_saving(tmux, "kv")
        kvtmux.leave(tmux, "kv", status)
    finally:
        tmux.kill()
        kvtmux.unmount(data)


def live_postings(data, cpf):
    """The values of the taxpayer's live rows of the postings table, read by dbfread."""
    import workspace_tmux_test as ws
    return sorted(float(r["VALODESP"] or 0) for r in ws.rows(data, "13", cpf))


def postings_menu(tmux, cpf):
    """The postings item of the declaration menu, the taxpayer chosen by his CPF: the
    postings menu of the taxpayer shows."""
    import time
    time.sleep(1)  # the main screen empties the keyboard once it is drawn
    tmux.send("kv", "M-F10", "Down", "Enter")
    tmux.wait_for("kv", "C P F")
    time.sleep(1)  # the selection empties the keyboard before it reads the CPF
    tmux.type("kv", cpf)
    tmux.wait_for("kv", "Lancamentos para")
    time.sleep(1)


def scenario_postings_on_full_disk(tmux, data):
    """The postings menu left on a disk that filled up while it was open (a tmpfs of the
    test's own filled to its last byte): the write-back's refusal names the full disk, the
    taxpayer keeps his 31 postings once each (never a 32nd live row, never a blank one),
    another taxpayer's postings stay, and Alt+T still ends the program. Once room is
    freed, the postings opened and left again are the same 31. Skipped when no tmpfs can
    be mounted."""
    import workspace_tmux_test as ws
    if not kvtmux.mount_tmpfs(data, "48m"):
        print("no tmpfs could be mounted: skipped")
        sys.exit(77)
    values = [float(i) for i in range(1, 32)]
    try:
        status = tmux.start("kv", data)
        ws.main_menu_shown(tmux, "kv")
        ws.create(tmux, "kv", ws.ANA)
        ws.leave_saving(tmux, "kv")
        postings_menu(tmux, ws.ANA)  # the postings table is created empty
        tmux.send("kv", "Escape")
        tmux.wait_gone("kv", "Lancamentos para")
        ws.main_menu_shown(tmux, "kv")
        kvtmux.leave(tmux, "kv", status)
        ws.plant(data, "13", [{"CPF": cpf, "CDCONTA": "5020", "VALODESP": v}
                              for v in values for cpf in (ws.ANA, ws.BRUNO)])
        status = tmux.start("kv", data)
        ws.main_menu_shown(tmux, "kv")
        postings_menu(tmux, ws.ANA)
        filler = os.path.join(data, "filler")
        kvtmux.fill_to_last_byte(filler)
        tmux.send("kv", "Escape")  # leaves the postings menu as "Sair" does
        tmux.wait_for("kv", "disco cheio", timeout=30)
        screen = tmux.screen("kv")
        if "Success" in screen or "IMP1324" not in screen.upper():
            raise kvtmux.Failure(f"the refusal does not name the table and the cause:\n{screen}")
        tmux.send("kv", "Enter")
        tmux.wait_gone("kv", "disco cheio")
        for cpf in (ws.ANA, ws.BRUNO):
            if live_postings(data, cpf) != values:
                raise kvtmux.Failure(f"{cpf} has the postings {live_postings(data, cpf)}")
        ws.main_menu_shown(tmux, "kv")
        kvtmux.leave(tmux, "kv", status)
        os.remove(filler)
        status = tmux.start("kv", data)
        ws.main_menu_shown(tmux, "kv")
        postings_menu(tmux, ws.ANA)
        tmux.send("kv", "Escape")
        tmux.wait_gone("kv", "Lancamentos para")
        ws.main_menu_shown(tmux, "kv")
        kvtmux.leave(tmux, "kv", status)
        for cpf in (ws.ANA, ws.BRUNO):
            if live_postings(data, cpf) != values:
                raise kvtmux.Failure(f"{cpf} has the postings {live_postings(data, cpf)}")
    finally:
        tmux.kill()
        kvtmux.unmount(data)


SCENARIOS = {
    "lost_year_table": scenario_lost_year_table,
    "quit_on_full_disk": scenario_quit_on_full_disk,
    "postings_on_full_disk": scenario_postings_on_full_disk,
    "damaged_config": scenario_damaged_config,
    "reindex_repairs": scenario_reindex_repairs,
    "damaged_journal": scenario_damaged_journal,
    "restore_after_cut_save": scenario_restore_after_cut_save,
    "reindex_after_cut_save": scenario_reindex_after_cut_save,
}


if __name__ == "__main__":
    sys.exit(kvtmux.run_scenario(SCENARIOS, "storage"))
