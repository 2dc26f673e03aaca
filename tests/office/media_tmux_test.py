#!/usr/bin/python3
"""End-to-end tests of the folder copy onto small media: kv2024_test runs in a detached
tmux session of 80x27 over a data folder whose taxpayers office_fixture wrote with the
program's table engine; the media are tmpfs file systems of the test's own mounted on the
backup folder; the tables left are read with dbfread, a reader independent of ours.

two_media_restored_together: Cópia de Segurança > Fazer a cópia > Do Dravenco > Só uma
pasta onto a medium that fills before the assets table: "Espaço insuficente na Mídia.
(T)roque ou (A)bandona" is answered T once the medium is changed (a new tmpfs mounted in
its place), the copy goes on there and ends; Recuperar a cópia from either medium alone
is refused naming the tables on the other, and the folder is as it was; the tables of
both media in one folder are restored whole.
abandoned_at_full_medium: the same copy answered A: the box says it was abandoned, what
the medium holds and what is missing; the restore from that medium is refused and the
folder keeps every taxpayer with all his rows.
table_larger_than_medium: a medium smaller than the assets table: the box names the
table before anything is copied, and the medium holds nothing of the copy.

Usage: media_tmux_test.py <kv2024_test> <shipped tables folder> <scenario> <office_fixture>
Exit 77 (skip) without tmux or without a tmpfs.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (Failure, back_to_menu, expect, leave, mount_tmpfs,  # noqa: E402
                    run_scenario, started, unmount)
from office_tmux_test import (TAXPAYERS, fixture, folder_with_taxpayers, make_copy,  # noqa: E402
                              restore_copy, rows_by_cpf)

FULL = "Espaço insuficente na Mídia. (T)roque ou (A)bandona"
COPIED = "Arquivos copiados para a pasta"
# Enough asset rows that the assets table (IMP0424) alone takes most of a small medium.
MANY_ASSETS = [{"CPF": c, "I7_0": line} for c, _ in TAXPAYERS for line in range(10, 800, 10)]


def table_sizes(data):
    return {n.upper(): os.path.getsize(os.path.join(data, n)) for n in os.listdir(data)
            if n.upper().startswith("IMP") and n.upper().endswith("24.DBF")}


def big_assets_folder(tmux, data, dependant_bytes=0):
    """The four taxpayers of the office fixture, with some hundred assets each and, when
    asked, dependants (IMP0324, copied before the assets) of about that many bytes."""
    folder_with_taxpayers(tmux, data)
    fixture(data, "IMP0424", 4, MANY_ASSETS)
    if dependant_bytes:
        start = table_sizes(data)["IMP0324.DBF"]
        fixture(data, "IMP0324", 3, [{"CPF": TAXPAYERS[0][0], "NOMEDEPEN": f"FILHO {i}"}
                                     for i in range(20)])
        row = (table_sizes(data)["IMP0324.DBF"] - start) // 20
        fixture(data, "IMP0324", 3, [{"CPF": TAXPAYERS[i % 4][0], "NOMEDEPEN": f"FILHO {i}"}
                                     for i in range(dependant_bytes // row)])
    return rows_by_cpf(data)


def pages(size):
    return (size + 4095) // 4096 * 4


def medium_too_small_for_the_assets_after_the_rest(data):
    """A tmpfs size (in KiB) on which the assets table fits when the medium is empty, but
    not after the tables copied before it (1 to 3)."""
    sizes = table_sizes(data)
    before = sum(pages(s) for n, s in sizes.items() if int(n[3:5]) < 4)
    assets = pages(sizes["IMP0424.DBF"])
    # Room for the marks and some slack.
    kib = max(before, assets) + 64
    if before + assets <= kib + 32:
        raise Failure(f"the tables before the assets ({before} KiB) and the assets "
                      f"({assets} KiB) fit one medium of {kib} KiB")
    return kib


def medium(backup, kib):
    os.makedirs(backup, exist_ok=True)
    if not mount_tmpfs(backup, f"{kib}k"):
        print("no tmpfs could be mounted: skipped")
        sys.exit(77)


def copy_to_full_medium(tmux, data, backup):
    """The folder copied onto a medium too small for the assets table, up to the question."""
    before = big_assets_folder(tmux, data, dependant_bytes=400000)
    medium(backup, medium_too_small_for_the_assets_after_the_rest(data))
    status = started(tmux, data)
    make_copy(tmux, backup)
    tmux.wait_for("kv", FULL)
    return before, status


def restore_refused(tmux, data, status, *told):
    """Recuperar a cópia from the backup folder: refused with the texts, the folder as it
    was; the program left."""
    before = rows_by_cpf(data)
    restore_copy(tmux)
    tmux.wait_for("kv", told[0])
    expect(tmux, *told[1:])
    screen = tmux.screen("kv")
    if COPIED in screen:
        raise Failure(f"a refused restore says it copied:\n{screen}")
    back_to_menu(tmux, "Enter", told[0])
    leave(tmux, "kv", status)
    if rows_by_cpf(data) != before:
        raise Failure("a refused restore changed the folder")


def files(folder):
    return sorted(n for n in os.listdir(folder) if not n.startswith("."))


def scenario_two_media_restored_together(tmux, data):
    backup = os.path.join(os.path.dirname(data), "copia")
    first = os.path.join(os.path.dirname(data), "midia1")
    second = os.path.join(os.path.dirname(data), "midia2")
    try:
        before, status = copy_to_full_medium(tmux, data, backup)
        # The first medium taken out (its files kept apart) and a larger one put in.
        shutil.copytree(backup, first)
        unmount(backup)
        medium(backup, 4096)
        tmux.send("kv", "t")
        tmux.wait_for("kv", COPIED)
        back_to_menu(tmux, "Enter", COPIED)
        leave(tmux, "kv", status)
        shutil.copytree(backup, second)
        if "IMP0424.DBF" not in files(second) or "IMP0424.DBF" in files(first) or \
                "IMP0324.DBF" not in files(first) or "COPIA24.OK" not in files(first):
            raise Failure(f"the media hold {files(first)} and {files(second)}")
        # A taxpayer added after the copy.
        fixture(data, "IMP0924", 9, [{"CPF": "07068093868", "NOMECONTR": "EVA ELIAS"}])
        # The second medium alone, then the first alone.
        restore_refused(tmux, data, started(tmux, data), "Cópia incompleta:",
                        "IMP0124.DBF")
        unmount(backup)
        for name in files(backup):
            os.remove(os.path.join(backup, name))
        for name in files(first):
            shutil.copy(os.path.join(first, name), backup)
        restore_refused(tmux, data, started(tmux, data), "Cópia incompleta:",
                        "IMP0424.DBF")
        # Both media in one folder: the whole copy.
        for name in files(second):
            shutil.copy(os.path.join(second, name), backup)
        status = started(tmux, data)
        restore_copy(tmux)
        tmux.wait_for("kv", COPIED)
        back_to_menu(tmux, "Enter", COPIED)
        leave(tmux, "kv", status)
        if rows_by_cpf(data) != before:
            raise Failure(f"the restored folder is not the copy: {rows_by_cpf(data).keys()}")
    finally:
        unmount(backup)


def scenario_abandoned_at_full_medium(tmux, data):
    backup = os.path.join(os.path.dirname(data), "copia")
    try:
        before, status = copy_to_full_medium(tmux, data, backup)
        tmux.send("kv", "a")
        tmux.wait_for("kv", "Cópia abandonada sem terminar")
        expect(tmux, "IMP0424.DBF")
        if COPIED in tmux.screen("kv"):
            raise Failure(f"an abandoned copy says it copied:\n{tmux.screen('kv')}")
        back_to_menu(tmux, "Enter", "Cópia abandonada")
        leave(tmux, "kv", status)
        fixture(data, "IMP0924", 9, [{"CPF": "07068093868", "NOMECONTR": "EVA ELIAS"}])
        restore_refused(tmux, data, started(tmux, data), "Cópia abandonada:",
                        "IMP0424.DBF")
        kept = rows_by_cpf(data)
        kept.pop("07068093868")
        if kept != before:
            raise Failure("the folder lost rows to an abandoned copy")
    finally:
        unmount(backup)


def scenario_table_larger_than_medium(tmux, data):
    backup = os.path.join(os.path.dirname(data), "copia")
    try:
        big_assets_folder(tmux, data)
        medium(backup, 64)
        if table_sizes(data)["IMP0424.DBF"] <= 64 * 1024:
            raise Failure("the assets table fits the medium")
        status = started(tmux, data)
        make_copy(tmux, backup)
        tmux.wait_for("kv", "O arquivo IMP0424.DBF (")
        expect(tmux, "não cabe em nenhuma mídia")
        screen = tmux.screen("kv")
        if FULL in screen or COPIED in screen:
            raise Failure(f"the copy started:\n{screen}")
        back_to_menu(tmux, "Enter", "O arquivo IMP0424.DBF (")
        leave(tmux, "kv", status)
        if files(backup):
            raise Failure(f"the medium holds {files(backup)}")
    finally:
        unmount(backup)


if __name__ == "__main__":
    sys.exit(run_scenario({"two_media_restored_together": scenario_two_media_restored_together,
                           "abandoned_at_full_medium": scenario_abandoned_at_full_medium,
                           "table_larger_than_medium": scenario_table_larger_than_medium},
                          "folder copies onto media"))
