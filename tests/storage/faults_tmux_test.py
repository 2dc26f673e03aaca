#!/usr/bin/python3
"""End-to-end tests of storage faults met on purpose, in tmux like the shell's tests.

A folder where a save journal belongs (IMP0124.JNL) is refused with a box naming it, at
the selection and at the reindexing, and the program starts, runs and ends as usual; the
rows of the table stay as they were.

The reindexing's question says that this terminal's working copies go with it, naming
the taxpayer whose unfinished declaration they hold; "Não" keeps them.

A save journal from another moment, written before its commit (put back with a copy of
the folder's files), whose old rows are no longer live: it is set aside with a box, never
applied, and each taxpayer keeps his totals row (dbfread reads the table back). One
with its state flipped over a save killed in its append disagrees with the table's own
mark: neither is followed, the box names the journal's CPF, and the 625 rows the cut
left stay as they are for the reindexing's question; so does a save cut after its commit
whose table's mark has its row count forged.

FIFOs planted at the names of the notes read as a taxpayer opens hold nothing up, and one
at a journal's name is told like a folder there. A link to itself at an index's name is
refused by name at the reindexing, never thrown on.

Usage: faults_tmux_test.py <kv2024 or its test build> <shipped tables folder> <scenario>
       journal_folder|reindex_names_recovery|foreign_journal_before_commit|
       journal_of_another_moment_in_append|mark_count_forged_after_commit|fifos_at_notes|
       link_loop_at_index
"""
import glob
import os
import stat
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "workspace"))
import kvtmux  # noqa: E402
import workspace_tmux_test as ws  # noqa: E402
from kvtmux import Failure  # noqa: E402

UNEXPECTED = "erro inesperado"


def no_crash(tmux, data, status=None):
    screen = tmux.screen("kv")
    if UNEXPECTED in screen or os.path.exists(os.path.join(data, "error.log")):
        log = os.path.join(data, "error.log")
        text = open(log, errors="replace").read() if os.path.exists(log) else ""
        raise Failure(f"the program failed unexpectedly:\n{screen}\n{text}")


def open_reindexing(tmux):
    kvtmux.declaration_menu(tmux, "Right", "│ Reindexar Dados")
    tmux.send("kv", "r")
    tmux.wait_for("kv", "Esta opção refará")


def scenario_journal_folder(tmux, data):
    ws.saved_taxpayers(tmux, data)
    before = sorted(map(repr, ws.rows(data, "01")))
    journal = os.path.join(data, "IMP0124.JNL")
    os.mkdir(journal)
    for run in range(2):  # and again at the next start
        status = tmux.start("kv", data)
        ws.main_menu_shown(tmux, "kv")
        no_crash(tmux, data)
        time.sleep(1)  # the main screen empties the keyboard once it is drawn
        tmux.send("kv", "M-i")
        tmux.wait_for("kv", "há uma pasta", timeout=30)
        screen = tmux.screen("kv")
        for text in ("IMP0124.JNL", "IMP0124.DBF"):
            if text not in screen:
                raise Failure(f"the box does not name {text}:\n{screen}")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", ws.SELECTION_KEYS)
        ws.choose(tmux, "kv", ws.ANA)
        tmux.wait_for("kv", "há uma pasta", timeout=30)
        if ws.DECLARATION_BAR in tmux.screen("kv"):
            raise Failure(f"the declaration opened:\n{tmux.screen('kv')}")
        tmux.send("kv", "Enter")
        # The copy-in refused, the cycle ends in the main menu.
        ws.main_menu_shown(tmux, "kv")
        if run == 0:
            # The reindexing names it too, and asks; "Não" leaves the table as it is.
            open_reindexing(tmux)
            tmux.send("kv", "s")
            tmux.wait_for("kv", "há uma pasta", timeout=60)
            if "Usar a tabela como está?" not in tmux.screen("kv"):
                raise Failure(f"the reindexing does not ask:\n{tmux.screen('kv')}")
            tmux.send("kv", "n")
            tmux.wait_gone("kv", "Usar a tabela como está?")
            for _ in range(5):  # the boxes that follow say what was left
                if "Terminal 00 KV Versão Lib2" in tmux.screen("kv") and \
                        "Usar a tabela" not in tmux.screen("kv"):
                    break
                kvtmux.pressed(tmux, "Enter")
            ws.main_menu_shown(tmux, "kv")
        no_crash(tmux, data)
        kvtmux.leave(tmux, "kv", status)
        if not os.path.isdir(journal):
            raise Failure("the folder at the journal's name was moved or removed")
        if sorted(map(repr, ws.rows(data, "01"))) != before:
            raise Failure("the totals rows changed")


def scenario_reindex_names_recovery(tmux, data):
    ws.saved_taxpayers(tmux, data)
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    ws.open_existing(tmux, "kv", ws.ANA)
    ws.kill_program(tmux, "kv", status)
    copies = sorted(glob.glob(os.path.join(data, "TMP_??00.*")))
    if not copies:
        raise Failure("the killed declaration left no working copies")
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    open_reindexing(tmux)
    screen = tmux.screen("kv")
    for text in ("as cópias de trabalho deste terminal serão apagadas",
                 "a declaração não terminada do CPF 111.444.777-35 não poderá mais ser"):
        if text not in screen:
            raise Failure(f"the question does not say {text!r}:\n{screen}")
    tmux.send("kv", "n")
    tmux.wait_gone("kv", "Esta opção refará")
    ws.main_menu_shown(tmux, "kv")
    if sorted(glob.glob(os.path.join(data, "TMP_??00.*"))) != copies:
        raise Failure("the working copies went although the reindexing was declined")
    # The recovery is still offered and saves.
    ws.recover_and_save(tmux, "kv", ws.ANA)
    kvtmux.leave(tmux, "kv", status)
    ws.no_error_log(data)


def journal_text(body_lines):
    """A save journal's text: its lines and the checksum line that closes it."""
    body = "".join(line + "\n" for line in body_lines).encode()
    h = 14695981039346656037
    for b in body:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return body + f"FIM {h:x}\n".encode()


def scenario_foreign_journal_before_commit(tmux, data):
    """Run with the test build, whose KV_TEST_STOP_IN_REPLACEMENT cuts the save."""
    import damaged_tmux_test as dm
    dm.two_saved_taxpayers(tmux, data)
    journal = dm.cut_save_of_ana(tmux, data)
    lines = open(journal, "rb").read().decode().splitlines()
    # The commit is the table's mark (byte 14 of its header, 2: committed); the journal
    # stays as it was placed before it.
    with open(kvtmux.table_file(data, "IMP0124"), "rb") as f:
        stage = f.read(15)[14]
    if lines[6] != "A" or stage != 2:
        raise Failure(f"the cut save's journal reads {lines}, its table's mark {stage}")
    # The same journal, kept aside as a copy would.
    before_commit = journal_text(lines[:-1])
    # The next selection finishes the cut save: Ana's new row stays, her old one goes.
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    ws.open_selection(tmux, "kv")
    ws.wait_until(lambda: not os.path.exists(journal), "the cut save's journal was not finished")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", ws.SELECTION_KEYS)
    kvtmux.leave(tmux, "kv", status)
    totals = sorted(r["CPF"] for r in ws.rows(data, "01"))
    if totals != sorted([ws.ANA, ws.BRUNO]):
        raise Failure(f"after the finished save the totals rows are {totals}")
    # The older journal comes back beside the table.
    with open(journal, "wb") as f:
        f.write(before_commit)
    status = dm.selection_tells(tmux, data, "não foi aplicado")
    totals = sorted(r["CPF"] for r in ws.rows(data, "01"))
    if totals != sorted([ws.ANA, ws.BRUNO]):
        raise Failure(f"the foreign journal changed the totals rows: {totals}")
    if os.path.exists(journal) or not glob.glob(os.path.join(data, "IMP0124-*.JNX")):
        raise Failure("the foreign journal was not set aside")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", ws.SELECTION_KEYS)
    kvtmux.leave(tmux, "kv", status)
    ws.no_error_log(data)


def cut_save_against_its_mark(tmux, data, stop, cut_rows, disagree):
    """Ana's save of her 600 income rows killed by the test build's stop `stop`, leaving
    `cut_rows` of her income rows; then `disagree(journal path, table path)` makes its
    journal or the table's mark say another thing than the other. Neither is followed, at
    this start and the next: the selection's box says the two disagree and names the CPF
    of the journal, no row is deleted or added, and the journal stays in its place for
    the reindexing's question."""
    ws.saved_taxpayers(tmux, data)
    ws.plant(data, "02", [{"CPF": ws.ANA, "I1_4": 1000 + i} for i in range(597)])
    before = sorted(r["I1_4"] for r in ws.rows(data, "02", ws.ANA))
    if len(before) != 600:
        raise Failure(f"Ana has {len(before)} income rows to begin with")
    status = tmux.start("kv", data, extra_env=[stop])
    ws.main_menu_shown(tmux, "kv")
    ws.open_existing(tmux, "kv", ws.ANA)
    ws.ask_to_end(tmux, "kv")
    tmux.send("kv", "s")
    if kvtmux.wait_status(status, timeout=60) == 0:
        raise Failure("the save was not cut short")
    cut = sorted(r["I1_4"] for r in ws.rows(data, "02", ws.ANA))
    if len(cut) != cut_rows:
        raise Failure(f"the cut save left {len(cut)} of Ana's income rows")
    journal = os.path.join(data, "IMP0224.JNL")
    disagree(journal, kvtmux.table_file(data, "IMP0224"))

    for run in range(2):  # and the same at the next start
        status = tmux.start("kv", data)
        ws.main_menu_shown(tmux, "kv")
        tmux.send("kv", "M-i")
        tmux.wait_for("kv", "não dizem o mesmo", timeout=30)
        screen = tmux.screen("kv")
        told = " ".join(" ".join(l.replace("│", " ") for l in screen.splitlines()).split())
        for text in ("IMP0224.DBF", f"da gravação do CPF {ws.ANA}", "Nenhuma linha foi apagada",
                     "Reindexar Dados"):
            if text not in told:
                raise Failure(f"the box lacks {text!r}:\n{screen}")
        if ws.BRUNO in told:
            raise Failure(f"the box names another CPF:\n{screen}")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", ws.SELECTION_KEYS)
        after = sorted(r["I1_4"] for r in ws.rows(data, "02", ws.ANA))
        if after != cut:
            raise Failure(f"after the box Ana has {len(after)} income rows, not the "
                          f"{cut_rows} the cut left")
        if not os.path.exists(journal) or glob.glob(os.path.join(data, "IMP0224-*.JNX")):
            raise Failure("the journal did not stay in its place")
        tmux.send("kv", "Escape")
        ws.main_menu_shown(tmux, "kv")
        kvtmux.leave(tmux, "kv", status)
    ws.no_error_log(data)


def scenario_journal_of_another_moment_in_append(tmux, data):
    """The save cut after the 25th new row of the income table (the test build's stop in
    the append), its journal then replaced by the same journal with its state flipped to
    committed (checksum valid), against the table's mark of a save still appending."""
    def flipped(journal, _table):
        lines = open(journal, "rb").read().decode().splitlines()
        if lines[6] != "A":
            raise Failure(f"the cut save's journal reads {lines[:8]}")
        with open(journal, "wb") as f:
            f.write(journal_text(lines[:6] + ["C"] + lines[7:-1]))
    cut_save_against_its_mark(tmux, data, "KV_TEST_STOP_IN_APPEND=IMP0224.DBF:25", 625, flipped)


def scenario_mark_count_forged_after_commit(tmux, data):
    """The save cut after its commit (the test build's stop in the replacement: Ana's 600
    new rows on the disk, her 600 old ones still live), then the row count of the table's
    mark (header bytes 20 to 23, the count before the save plus one) forged 5 rows short:
    followed, the mark would have left 5 of her old rows beside the new ones."""
    def forged(_journal, table):
        with open(table, "r+b") as f:
            f.seek(20)
            count = int.from_bytes(f.read(4), "little")
            if count <= 5:
                raise Failure(f"the cut save left no count in the table's mark ({count})")
            f.seek(20)
            f.write((count - 5).to_bytes(4, "little"))
    cut_save_against_its_mark(tmux, data, "KV_TEST_STOP_IN_REPLACEMENT=IMP0224.DBF", 1200, forged)


def scenario_fifos_at_notes(tmux, data):
    """FIFOs another user made at the names of the notes the program reads as it opens a
    taxpayer (the note of the last terminal that saved him, the note of the terminals
    holding him, this terminal's prints of the copied tables): read only as files, they
    hold nothing up; the declaration opens, saves and ends as usual. A FIFO at a journal's
    name is told like a folder there, named."""
    ws.saved_taxpayers(tmux, data)
    planted = [os.path.join(data, name) for name in
               (f"IMP0924_{ws.ANA}.ULT", f"IMP0924_{ws.ANA}.TRM", "TMP_ORIG00.TXT")]
    for path in planted:
        if os.path.exists(path):
            os.remove(path)
        os.mkfifo(path)
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    time.sleep(1)  # the main screen empties the keyboard once it is drawn
    ws.open_existing(tmux, "kv", ws.ANA)
    no_crash(tmux, data)
    ws.leave_saving(tmux, "kv")
    no_crash(tmux, data)
    kvtmux.leave(tmux, "kv", status)
    if len(ws.rows(data, "02", ws.ANA)) != 3:
        raise Failure("Ana's income rows changed")
    journal = os.path.join(data, "IMP0224.JNL")
    os.mkfifo(journal)
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    time.sleep(1)
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", "há um arquivo", timeout=30)
    screen = tmux.screen("kv")
    for text in ("IMP0224.JNL", "IMP0224.DBF"):
        if text not in screen:
            raise Failure(f"the box does not name {text}:\n{screen}")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", ws.SELECTION_KEYS)
    tmux.send("kv", "Escape")
    ws.main_menu_shown(tmux, "kv")
    no_crash(tmux, data)
    kvtmux.leave(tmux, "kv", status)
    if not stat.S_ISFIFO(os.lstat(journal).st_mode):
        raise Failure("the FIFO at the journal's name was moved or removed")


def scenario_link_loop_at_index(tmux, data):
    """A symbolic link pointing at itself planted at a table's index (IMP0124.cdx): the
    reindexing's check and the declaration's copy-in name it as a link and refuse it,
    nothing throws, and the link stays for the office to see."""
    ws.saved_taxpayers(tmux, data)
    before = sorted(map(repr, ws.rows(data, "01")))
    bag = os.path.join(data, "IMP0124.cdx")
    os.remove(bag)
    os.symlink("IMP0124.cdx", bag)
    status = tmux.start("kv", data)
    ws.main_menu_shown(tmux, "kv")
    time.sleep(1)  # the main screen empties the keyboard once it is drawn
    open_reindexing(tmux)
    tmux.send("kv", "s")
    tmux.wait_for("kv", "IMP0124.cdx (é um link simbólico, recusado)", timeout=60)
    for _ in range(5):  # the boxes that follow say what was done
        no_crash(tmux, data)
        if "Terminal 00 KV Versão Lib2" in tmux.screen("kv") and "[ OK ]" not in tmux.screen("kv"):
            break
        kvtmux.pressed(tmux, "Enter")
    ws.main_menu_shown(tmux, "kv")
    # The declaration's copy-in refuses the link too, by name.
    ws.open_selection(tmux, "kv")
    ws.choose(tmux, "kv", ws.ANA)
    tmux.wait_for("kv", "IMP0124.cdx (é um link simbólico, recusado)", timeout=30)
    tmux.send("kv", "Enter")
    ws.main_menu_shown(tmux, "kv")
    no_crash(tmux, data)
    kvtmux.leave(tmux, "kv", status)
    if not os.path.islink(bag):
        raise Failure("the link at the index's name was replaced or removed")
    if sorted(map(repr, ws.rows(data, "01"))) != before:
        raise Failure("the totals rows changed")


SCENARIOS = {
    "journal_folder": scenario_journal_folder,
    "reindex_names_recovery": scenario_reindex_names_recovery,
    "foreign_journal_before_commit": scenario_foreign_journal_before_commit,
    "journal_of_another_moment_in_append": scenario_journal_of_another_moment_in_append,
    "mark_count_forged_after_commit": scenario_mark_count_forged_after_commit,
    "fifos_at_notes": scenario_fifos_at_notes,
    "link_loop_at_index": scenario_link_loop_at_index,
}


if __name__ == "__main__":
    sys.exit(kvtmux.run_scenario(SCENARIOS, "storage faults"))
