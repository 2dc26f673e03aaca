#!/usr/bin/python3
"""End-to-end tests of the program over a program folder or a taxpayer folder it cannot
write in, and over a folder where symbolic links were planted at the names of its tables
and indexes.

kv2024 runs on the real terminal device in a detached tmux session of 80x27, driven by
send-keys; the test waits for what the pane must show (never for a fixed time).

The folder is made read-only by a read-only bind mount of it over itself, in a mount
namespace of the program's own (unshare -m), which stops the superuser too. Where mount
namespaces are not allowed, the folder's permissions are taken away instead, which stops
any other user; run as the superuser without them the test is skipped (77), and the check
itself is still tested by the system layer's unit test through the function that decides.

Usage: folders_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: read_only_folder, read_only_taxpayer_folder, planted_links.
"""
import os
import shlex
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import Failure, leave, main_menu_shown, run_scenario, wait_status  # noqa: E402

SKIP = 77


class Skipped(Exception):
    pass


def read_only_runner(tmux, data):
    """A program to start in place of kv2024 for which the data folder is read-only, and
    what to undo afterwards."""
    probe = subprocess.run(["unshare", "-m", "sh", "-c",
                            f'mount --bind {shlex.quote(data)} {shlex.quote(data)} && '
                            f'mount -o remount,bind,ro {shlex.quote(data)}'],
                           capture_output=True)
    if probe.returncode == 0:
        runner = os.path.join(tmux.tmp, "somente-leitura.sh")
        with open(runner, "w") as f:
            f.write("#!/bin/sh\n"
                    "exec unshare -m sh -c 'mount --bind \"$0\" \"$0\" && "
                    "mount -o remount,bind,ro \"$0\" && exec \"$@\"' "
                    f"{shlex.quote(data)} {shlex.quote(tmux.program)} \"$@\"\n")
        os.chmod(runner, 0o755)
        return runner, lambda: None
    if os.geteuid() == 0:
        raise Skipped("run as the superuser without mount namespaces: no folder refuses writes")
    mode = stat.S_IMODE(os.stat(data).st_mode)
    os.chmod(data, 0o555)
    return tmux.program, lambda: os.chmod(data, mode)


def folder_state(data):
    """Names, sizes and modification times of the folder's files."""
    return sorted((name, os.stat(os.path.join(data, name)).st_size,
                   os.stat(os.path.join(data, name)).st_mtime_ns) for name in os.listdir(data))


def scenario_read_only_folder(tmux, data):
    """A fresh folder and one the program has worked in, both read-only: one box in
    Portuguese names the folder, and the program ends at its OK without a word more and
    without touching the folder."""
    empty = os.path.join(tmux.tmp, "vazia")
    os.makedirs(empty)
    status = tmux.start("prep", data)
    main_menu_shown(tmux, "prep")
    leave(tmux, "prep", status)
    for name, folder in (("used", data), ("fresh", empty)):
        before = folder_state(folder)
        runner, undo = read_only_runner(tmux, folder)
        try:
            status = tmux.start(name, folder, program=runner)
            tmux.wait_for(name, "O programa não pode trabalhar nessa pasta e será fechado.")
            screen = tmux.screen(name)
            said = " ".join(line.strip(" │") for line in screen.splitlines())
            if f"A pasta {folder} não pode ser gravada" not in said:
                raise Failure(f"{name}: the box does not name the folder:\n{screen}")
            for text in ("Bad file descriptor", "CORES", "CONFIG", "DEFINE", "HELPTXT"):
                if text in screen:
                    raise Failure(f"{name}: the screen shows {text!r}:\n{screen}")
            tmux.send(name, "Enter")
            code = wait_status(status)
            shown = tmux.screen(name)
            if "ERRO" in shown or "Aviso" in shown:
                raise Failure(f"{name}: another box after the first:\n{shown}")
            if code != 1:
                raise Failure(f"{name}: the program ended with status {code}")
        finally:
            undo()
        if folder_state(folder) != before:
            raise Failure(f"{name}: the folder changed: {before} -> {folder_state(folder)}")


def taxpayer_folder(data):
    """ROTADOANO of the terminal's row, read with dbfread."""
    try:
        import dbfread
    except ImportError:
        raise Failure("python3-dbfread is not installed")
    rows = list(dbfread.DBF(os.path.join(data, "CONFIG.DBF")))
    return rows[0]["ROTADOANO"].strip()


def scenario_read_only_taxpayer_folder(tmux, data):
    """The terminal's taxpayer folder (set with python3-dbf, a writer independent of ours)
    is read-only: the start names it in one box and offers the program folder instead;
    "Não" ends the program leaving the row as it was, "Sim" goes on in the program folder
    and stores it."""
    try:
        import dbf
    except ImportError:
        raise Failure("python3-dbf is not installed")
    taxpayers = os.path.join(tmux.tmp, "contribuintes")
    os.makedirs(taxpayers)
    status = tmux.start("prep", data)
    main_menu_shown(tmux, "prep")
    leave(tmux, "prep", status)
    table = dbf.Table(os.path.join(data, "CONFIG.DBF"), codepage="cp1252")
    table.open(dbf.READ_WRITE)
    try:
        for row in table:
            with row:
                row.rotadoano = taxpayers
    finally:
        table.close()
    status = tmux.start("prep", data)
    main_menu_shown(tmux, "prep")
    leave(tmux, "prep", status)
    before = folder_state(taxpayers)
    for answer in ("n", "s"):
        runner, undo = read_only_runner(tmux, taxpayers)
        try:
            status = tmux.start(answer, data, program=runner)
            tmux.wait_for(answer, "Não - Sai do programa!")
            screen = tmux.screen(answer)
            said = " ".join(line.strip(" │") for line in screen.splitlines())
            if f"A pasta {taxpayers} não pode ser gravada" not in said or \
                    f"Sim - Assume: {data}" not in said:
                raise Failure(f"{answer}: the box does not name both folders:\n{screen}")
            tmux.send(answer, answer)
            if answer == "n":
                if wait_status(status) != 1:
                    raise Failure("the start refused by the user did not end with status 1")
                if taxpayer_folder(data) != taxpayers:
                    raise Failure(f"the refusal changed the row: {taxpayer_folder(data)!r}")
            else:
                tmux.wait_gone(answer, "Não - Sai do programa!")
                main_menu_shown(tmux, answer)
                leave(tmux, answer, status)
                if taxpayer_folder(data) != data:
                    raise Failure(f"the program folder was not stored: {taxpayer_folder(data)!r}")
        finally:
            undo()
    if folder_state(taxpayers) != before:
        raise Failure(f"the taxpayer folder changed: {before} -> {folder_state(taxpayers)}")


def scenario_planted_links(tmux, data):
    """A link planted in the folder at the name of the terminals' table or of its index, to
    a file outside it: the start names the file in one box and ends, and the file the link
    points at keeps its bytes."""
    status = tmux.start("prep", data)
    main_menu_shown(tmux, "prep")
    leave(tmux, "prep", status)
    for base in ("CONFIG.DBF", "CONFIG.cdx"):
        name = next(n for n in os.listdir(data) if n.upper() == base.upper())
        planted = os.path.join(data, name)
        target = os.path.join(tmux.tmp, "alvo-" + name)
        shutil.move(planted, target)
        os.symlink(target, planted)
        with open(target, "rb") as f:
            before = f.read()
        status = tmux.start("link", data)
        tmux.wait_for("link", f"Erro de acesso ao arquivo {name} (é um link simbólico, recusado)")
        tmux.send("link", "Enter")
        if wait_status(status) == 0:
            raise Failure(f"{name}: the start over the link ended as a normal run")
        with open(target, "rb") as f:
            if f.read() != before:
                raise Failure(f"{name}: the file the link points at was written")
        if not os.path.islink(planted):
            raise Failure(f"{name}: the link was replaced")
        # The folder is whole again for the next case.
        os.remove(planted)
        shutil.move(target, planted)


SCENARIOS = {"read_only_folder": scenario_read_only_folder,
             "read_only_taxpayer_folder": scenario_read_only_taxpayer_folder,
             "planted_links": scenario_planted_links}


if __name__ == "__main__":
    try:
        sys.exit(run_scenario(SCENARIOS, "folders'"))
    except Skipped as skipped:
        print(f"{skipped}: the folders' tmux test is skipped")
        sys.exit(SKIP)
