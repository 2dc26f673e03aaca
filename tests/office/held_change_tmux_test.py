#!/usr/bin/python3
"""End-to-end tests of a CPF change left unfinished and of what the start finds from runs
it cannot trust: kv2024_test runs in a detached tmux session of 80x27 over a data folder
whose taxpayers office_fixture wrote with the program's table engine (the fixture of
office_tmux_test.py); the tables it leaves are read with dbfread.

held_change_refused: Opções > Mudar CPF of ANA cut by a full disk (a tmpfs of the test's
own) leaves her rows split between her two CPFs; in the same run, and with room again,
Mudar CPF of her old CPF on terminal 01, the deletion of several marked with her among
them and the move of every taxpayer (Total, Mover, Substitui) are each refused with the
box of the change, and the others move; nothing of hers moves, is deleted or is doubled;
the next start finishes the change, and all her rows are under the new CPF once; the
finished move left no journal folder (TRANSF00) behind.
deletion_on_full_disk: the deletion of the marked taxpayers on a full disk names the full
disk, not a table in use, and deletes nothing.
forged_change_journal: a change journal (MUDACPF00.JRN) naming two taxpayers of the
folder is refused at the start with why, set aside, and merges nothing.
forged_deletion_list: a deletion batch's list (EXCLUI00.LOT) the start cannot trust is set
aside and told as such; no taxpayer is told deleted.

Usage: held_change_tmux_test.py <kv2024_test> <shipped tables folder> <scenario> <office_fixture>
Exit 77 (skip) without tmux.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (Failure, back_to_menu, cpf_change_on_full_disk, declaration_menu, expect,  # noqa: E402
                    fill_to_last_byte,
                    leave, main_menu_shown, mount_tmpfs, run_scenario, started, told_at_start,
                    unmount, walk)
from office_tmux_test import (FIXTURE, folder_with_taxpayers, menu_deletion,  # noqa: E402
                              rows_by_cpf, two_marked_for_deletion)
from services_tmux_test import income_rows  # noqa: E402

ANA, NEW, BRUNO = "11144477735", "07068093868", "52998224725"
HELD = "A troca do CPF 111.444.777-35 para 070.680.938-68 não terminou"


def change_cpf(tmux, old, new, name="kv"):
    """Opções > Mudar CPF with the two CPFs typed."""
    declaration_menu(tmux, "Right", "│ Mudar CPF", name=name)
    tmux.send(name, "p")
    tmux.wait_for(name, "CPF atual")
    for cpf in (old, new):
        tmux.type(name, cpf)


def hers(rows):
    return {cpf: r for cpf, r in rows.items() if cpf in (ANA, NEW)}


def change_cut_by_full_disk(tmux, data):
    """Carla's change with room builds the indexes; Ana's meets a disk full but for a few
    pages and stops midway, its box told and closed. The filler stays; returns its path."""
    change_cpf(tmux, "39053344705", "52418357503")
    tmux.wait_for("kv", "Pronto. CPF Trocado!", timeout=30)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "CPF atual")
    filler = cpf_change_on_full_disk(tmux, data, ANA, NEW)
    tmux.wait_for("kv", HELD + ":", timeout=30)
    expect(tmux, "disco cheio")
    split = rows_by_cpf(data)
    if ANA not in split or NEW not in split:
        raise Failure(f"the change was not cut midway: {sorted(split)}")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "CPF atual")
    back_to_menu(tmux, "Escape", "CPF atual")
    return filler


def refused_with_the_change_box(tmux, name="kv"):
    tmux.wait_for(name, HELD)
    expect(tmux, "Nenhum dos dois CPFs pode ser aberto até que ela termine", name=name)


def scenario_held_change_refused(tmux, data):
    if not mount_tmpfs(data, "24m"):
        print("no tmpfs could be mounted: skipped")
        sys.exit(77)
    other = os.path.join(os.path.dirname(data), "outra")
    os.makedirs(other)
    try:
        folder_with_taxpayers(tmux, data)
        subprocess.run([FIXTURE, os.path.join(data, "IMP0224.DBF"), "2"] +
                       sum((["--", f"CPF={cpf}", f"I1_2=EMPRESA {i:04d}"] for i in range(1500)
                            for cpf in (ANA, BRUNO)), [])[1:], check=True)
        before = rows_by_cpf(data)
        counts = income_rows(data)
        status = started(tmux, data)
        filler = change_cut_by_full_disk(tmux, data)
        os.remove(filler)
        split = hers(rows_by_cpf(data))

        # Terminal 01 changes the old CPF: refused, nothing changed.
        t1 = started(tmux, data, name="t1", terminal="01")
        change_cpf(tmux, ANA, "24843803480", name="t1")
        refused_with_the_change_box(tmux, "t1")
        expect(tmux, "(pasta ", "terminal 00).", name="t1")
        tmux.send("t1", "Enter")
        tmux.wait_for("t1", "CPF atual")
        tmux.send("t1", "Escape")
        tmux.wait_gone("t1", "CPF atual")
        main_menu_shown(tmux, "t1", "01")
        leave(tmux, "t1", t1)
        if hers(rows_by_cpf(data)) != split:
            raise Failure("the refused change on terminal 01 changed her rows")

        # The deletion of the marked taxpayers, Ana among them.
        menu_deletion(tmux, "d", "Enter")
        tmux.wait_for("kv", "Exclusão de toda a declaração")
        tmux.run("send-keys", "-t", "kv", "-l", "S")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", "│111.444.777-35│ANA AMARAL                    │            │S")
        tmux.send("kv", "Escape")
        tmux.wait_for("kv", "Confirma a Exclusão de 1 contribuinte?")
        tmux.send("kv", "s")
        refused_with_the_change_box(tmux)
        back_to_menu(tmux, "Enter", HELD)
        if hers(rows_by_cpf(data)) != split:
            raise Failure("the refused deletion changed her rows")

        # The move of every taxpayer: the others go, she stays whole where she is.
        declaration_menu(tmux, "Right", "│ Transfere declaração")
        walk(tmux, ("t", "Seleção Manual"), ("m", "Drive e a Pasta Destino"))
        tmux.send("kv", "Down")
        tmux.run("send-keys", "-t", "kv", "-l", other)
        walk(tmux, ("Enter", "PARCIAL - Copia alguns selecionados"),
             (("Right", "Enter"), "MOVER - Copia e APAGA o original"),
             (("Right", "Enter"), "Somente ZUT- Transfere somente o ZUT"),
             ("Enter", "Movendo os dados... 4 contribuintes da pasta:"),
             ("s", "Encontrando CPF iguais"))
        tmux.send("kv", "Right", "Enter")
        refused_with_the_change_box(tmux)
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", f"Muda para a pasta {other}/ ?")
        back_to_menu(tmux, "n", "Muda para a pasta")
        leave(tmux, "kv", status)
        if hers(rows_by_cpf(data)) != split:
            raise Failure(f"the refused move changed her rows: {hers(rows_by_cpf(data))}")
        if os.path.exists(os.path.join(data, "TRANSF00")):
            raise Failure("the finished move left its journal's folder TRANSF00 behind")
        moved = rows_by_cpf(other)
        if hers(moved) or sorted(moved) != sorted([BRUNO, "52418357503", "86288366757"]):
            raise Failure(f"the move took {sorted(moved)}")

        # The next start finishes the change over her rows as the cut left them.
        status = told_at_start(
            tmux, data, "A troca do CPF 111.444.777-35 para 070.680.938-68, interrompida,",
            "todos os dados do contribuinte estão no CPF novo.", gone_text="interrompida")
        leave(tmux, "kv", status)
        after = rows_by_cpf(data)
        if ANA in after or after.get(NEW) != before[ANA]:
            raise Failure(f"her rows did not all follow her new CPF once: {after.get(NEW)}")
        if income_rows(data) != {NEW: counts[ANA]}:
            raise Failure(f"the income rows here are {income_rows(data)}")
    finally:
        tmux.kill()
        unmount(data)


def scenario_deletion_on_full_disk(tmux, data):
    if not mount_tmpfs(data, "24m"):
        print("no tmpfs could be mounted: skipped")
        sys.exit(77)
    try:
        folder_with_taxpayers(tmux, data)
        before = rows_by_cpf(data)
        status = started(tmux, data)
        two_marked_for_deletion(tmux)
        fill_to_last_byte(os.path.join(data, "filler"))
        tmux.send("kv", "s")
        tmux.wait_for("kv", "disco cheio", timeout=30)
        screen = expect(tmux, "ERRO")
        if "em uso no Momento" in screen:
            raise Failure(f"the full disk is told as a table in use:\n{screen}")
        back_to_menu(tmux, "Enter", "disco cheio")
        os.remove(os.path.join(data, "filler"))
        leave(tmux, "kv", status)
        if rows_by_cpf(data) != before:
            raise Failure(f"the failed deletion deleted rows: {rows_by_cpf(data)}")
    finally:
        tmux.kill()
        unmount(data)


def scenario_forged_change_journal(tmux, data):
    folder_with_taxpayers(tmux, data)
    before = rows_by_cpf(data)
    with open(os.path.join(data, "MUDACPF00.JRN"), "w") as f:
        f.write(f"pasta={data}/\nantigo={ANA}\nnovo={BRUNO}\nfim\n")
    status = told_at_start(
        tmux, data, "A troca do CPF 111.444.777-35 para 529.982.247-25 não foi terminada:",
        "o CPF novo já é de outro contribuinte na pasta", "BRUNO BARROS",
        "Para não juntar duas declarações, nada foi trocado.", "MUDACPF00.JRN.recusado",
        gone_text="não foi terminada")
    leave(tmux, "kv", status)
    if rows_by_cpf(data) != before:
        raise Failure(f"the forged journal changed rows: {rows_by_cpf(data)}")
    if os.path.exists(os.path.join(data, "MUDACPF00.JRN")):
        raise Failure("the forged journal is still in place")


def scenario_forged_deletion_list(tmux, data):
    folder_with_taxpayers(tmux, data)
    before = rows_by_cpf(data)
    with open(os.path.join(data, "EXCLUI00.LOT"), "w") as f:
        f.write(f"pasta={data}/\ndestino=\nescolha=0\nem=0\ncpf={ANA}\ncpf={BRUNO}\n"
                "cpf=24843803480\nfim\n")
    status = tmux.start("kv", data)
    tmux.wait_for("kv", "A lista da exclusão interrompida não confere com a pasta")
    screen = expect(tmux, "EXCLUI00.LOT.recusado")
    if "excluído" in screen:
        raise Failure(f"the start tells deletions it cannot know:\n{screen}")
    back_to_menu(tmux, "Enter", "A lista da exclusão")
    leave(tmux, "kv", status)
    if rows_by_cpf(data) != before:
        raise Failure(f"the start changed rows: {rows_by_cpf(data)}")


if __name__ == "__main__":
    sys.exit(run_scenario({"held_change_refused": scenario_held_change_refused,
                           "deletion_on_full_disk": scenario_deletion_on_full_disk,
                           "forged_change_journal": scenario_forged_change_journal,
                           "forged_deletion_list": scenario_forged_deletion_list},
                          "held CPF change"))
