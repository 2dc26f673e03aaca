#!/usr/bin/python3
"""End-to-end tests of the open declaration in tmux: choosing, creating and saving a
taxpayer, leaving without saving, the recovery after the program was killed (with the
declaration open, in the middle of the final save, a new taxpayer before his first save,
chosen by F4 or by his CPF, with a capital gain half typed, with a marker that does not
name him, and refused after a cut save), the hold warning on a second terminal, and the
menus of a declaration with dependants. The tables the program leaves are read with dbfread; rows are planted with
the dbf package, both independent of our table engine.

Usage: workspace_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Scenarios: create_save_reopen_discard, recovery_after_kill, kill_during_save,
new_taxpayer_recovered_after_kill, new_taxpayer_recovered_by_cpf, unfinished_gain_recovered,
marker_not_naming_him, refused_recovery_after_cut_save, dependants_menus, hold_warning.
Exit 77 (skip) without tmux.
"""
import glob
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "capgain"))
import gain_form_tmux_test as gain_form  # noqa: E402
import kvtmux  # noqa: E402
from kvtmux import Failure, gone, run_scenario, wait_status, walk  # noqa: E402

ANA = "11144477735"      # the taxpayer worked on
BRUNO = "52998224725"    # another taxpayer of the folder
SELECTION_KEYS = "F1=Nome F2=CPF F3=Stat F4=Rec F5=Corr F6=Det F7=Pasta F8=ZUT F11=Pen"
DECLARATION_BAR = "Rend. P.Jur.(F1)"
RECOVERY = "A declaração desse contribuinte não terminou corretamente."
# Sessions started as another terminal than 00.
TERMINALS = {"second": "01"}
HELD = "A declaração desse contribuinte está ou ficou aberta no terminal"


def main_menu_shown(tmux, name):
    # The menu line stays on screen under a box, so the terminal line the main screen
    # repaints is waited for first (a box just answered may still be drawn over it).
    terminal = TERMINALS.get(name, "00")
    tmux.wait_for(name, f"Terminal {terminal} KV Versão Lib2")
    kvtmux.main_menu_shown(tmux, name, terminal)


def leave(tmux, name, status):
    kvtmux.leave(tmux, name, status)


def rows(data, table, cpf=None):
    """Visible rows of a folder table (IMPnn24) or of a file name, read by dbfread."""
    import dbfread
    name = table if table.endswith(".DBF") else f"IMP{table}24.DBF"
    found = [dict(r) for r in dbfread.DBF(os.path.join(data, name), encoding="cp1252")]
    return [r for r in found if cpf is None or r["CPF"] == cpf]


def snapshot(data, cpf):
    """Every row of the taxpayer in every year table of the folder, as dbfread reads it."""
    taken = {}
    for path in sorted(glob.glob(os.path.join(data, "IMP[0-9][0-9]24.DBF"))):
        name = os.path.basename(path)
        taken[name] = sorted(repr(sorted(r.items())) for r in rows(data, name, cpf))
    return taken


def untouched(data, cpf, before):
    after = snapshot(data, cpf)
    for name, old in before.items():
        if after.get(name) != old:
            raise Failure(f"the rows of {cpf} in {name} changed:\n{old}\n{after.get(name)}")


def plant(data, table, values_list):
    """Appends rows to a folder table with the dbf package (another program writing the
    folder), and drops its index files so that the program builds them again."""
    import dbf
    path = os.path.join(data, table if table.endswith(".DBF") else f"IMP{table}24.DBF")
    t = dbf.Table(path)
    t.open(dbf.READ_WRITE)
    for values in values_list:
        t.append({k.lower(): v for k, v in values.items()})
    t.close()
    for bag in glob.glob(os.path.splitext(path)[0] + "*.cdx"):
        os.remove(bag)


def program_pid(status_name, tmux, session):
    """The pid of kv2024 in the session (the shell around it is the pane's process)."""
    shell = tmux.run("display-message", "-p", "-t", session, "#{pane_pid}").stdout.strip()
    out = subprocess.run(["pgrep", "-P", shell], capture_output=True, text=True).stdout.split()
    if not out:
        raise Failure(f"no program runs in {session}")
    return int(out[0])


def open_selection(tmux, name):
    tmux.send(name, "M-i")
    tmux.wait_for(name, SELECTION_KEYS)


def choose(tmux, name, cpf):
    # The CPF typed and its input left with Enter.
    tmux.send(name, cpf)
    tmux.send(name, "Enter")


def frame_whole(tmux, name, cpf):
    """The row of the taxpayer frame that shows the typed CPF keeps its right border (the
    name field beside the CPF must stay inside the frame)."""
    shown = f"{cpf[:3]}.{cpf[3:6]}.{cpf[6:9]}-{cpf[9:]}"
    for line in tmux.screen(name).splitlines():
        if f"│  {shown}│" in line:
            if not line.rstrip().endswith("│") or len(line.rstrip()) != 73:
                raise Failure(f"the taxpayer frame lost its right border:\n{tmux.screen(name)}")
            return
    raise Failure(f"the taxpayer frame does not show {shown}:\n{tmux.screen(name)}")


def create(tmux, name, cpf):
    open_selection(tmux, name)
    choose(tmux, name, cpf)
    tmux.wait_for(name, "em nenhuma das Pastas indicadas. Inclui?")
    frame_whole(tmux, name, cpf)
    tmux.send(name, "s")
    tmux.wait_for(name, DECLARATION_BAR)


def open_existing(tmux, name, cpf):
    open_selection(tmux, name)
    choose(tmux, name, cpf)
    tmux.wait_for(name, DECLARATION_BAR)


def ask_to_end(tmux, name):
    """The last item of the first menu of the declaration ends it, asking first."""
    tmux.send(name, "M-F10")
    tmux.wait_for(name, "Fim da declaração")
    tmux.send(name, "Up", "Enter")
    tmux.wait_for(name, "Termina a Declaração?")


def leave_saving(tmux, name):
    """Ends the declaration saving; the cycle comes back to the selection (the office's
    choice after a save), which Esc leaves for the main menu."""
    ask_to_end(tmux, name)
    tmux.send(name, "s")
    tmux.wait_gone(name, DECLARATION_BAR)
    tmux.wait_for(name, SELECTION_KEYS)
    tmux.send(name, "Escape")
    tmux.wait_gone(name, SELECTION_KEYS)
    main_menu_shown(tmux, name)


def leave_without_saving(tmux, name):
    ask_to_end(tmux, name)
    tmux.send(name, "c")
    tmux.wait_for(name, "Confirme a sair sem salvar!")
    tmux.send(name, "s")
    tmux.wait_gone(name, DECLARATION_BAR)
    tmux.wait_gone(name, SELECTION_KEYS)
    main_menu_shown(tmux, name)


def recover_and_save(tmux, name, cpf):
    """Chooses the taxpayer, accepts the recovery offer and leaves saving."""
    open_selection(tmux, name)
    choose(tmux, name, cpf)
    tmux.wait_for(name, RECOVERY)
    tmux.send(name, "s")
    tmux.wait_for(name, DECLARATION_BAR)
    leave_saving(tmux, name)


def hold(data, cpf):
    found = rows(data, "09", cpf)
    if len(found) != 1:
        raise Failure(f"the master table holds {len(found)} rows of {cpf}")
    return found[0]["NUSUAT"]


no_error_log = kvtmux.no_error_log


def scenario_create_save_reopen_discard(tmux, data):
    status = kvtmux.started(tmux, data)
    create(tmux, "kv", ANA)
    # The page keys move through the pages: the grid of income from companies, then the
    # monthly income from people and abroad.
    walk(tmux, ("F1", "Fonte pagadora"), ("F2", "Rend. Tribut.Recebido de P.Físicas"))
    if "Fonte pagadora" in tmux.screen("kv"):
        raise Failure(f"the first page stays under the second:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Rend. Tribut.Recebido de P.Físicas")
    leave_saving(tmux, "kv")
    master = rows(data, "09", ANA)
    if len(master) != 1 or master[0]["NUSUAT"].strip():
        raise Failure(f"after the save the master rows of {ANA} are {master}")
    if len(rows(data, "01", ANA)) != 1:
        raise Failure("the save left no totals row")
    usage = rows(data, "USOLOG.DBF", ANA)
    if len(usage) != 1:
        raise Failure(f"the save wrote {len(usage)} usage rows")

    # Reopened: no creation question, and the hold names this terminal while he is open.
    open_existing(tmux, "kv", ANA)
    if hold(data, ANA) != "00":
        raise Failure(f"the open declaration holds {hold(data, ANA)!r}")
    before = {n: rows(data, n) for n in ("01", "02", "09")}
    leave_without_saving(tmux, "kv")
    if hold(data, ANA).strip():
        raise Failure("leaving without saving kept the hold")
    for n, old in before.items():
        new = rows(data, n)
        if n != "09" and new != old:
            raise Failure(f"leaving without saving changed IMP{n}24")
    if len(rows(data, "USOLOG.DBF", ANA)) != 1:
        raise Failure("leaving without saving wrote a usage row")
    # The working copies stay on disk for F4.
    if not os.path.exists(os.path.join(data, "TMP_0900.DBF")):
        raise Failure("the working copies were removed")

    # F4 in the selection takes this terminal's last taxpayer from the copies left on
    # disk: a row only the copies hold comes back and is saved.
    plant(data, "TMP_0200.DBF", [{"CPF": ANA, "I1_4": 555}])
    open_selection(tmux, "kv")
    tmux.send("kv", "F4")
    tmux.wait_for("kv", DECLARATION_BAR)
    leave_saving(tmux, "kv")
    if [r["I1_4"] for r in rows(data, "02", ANA)] != [555]:
        raise Failure(f"F4 did not bring the copies back: {rows(data, '02', ANA)}")
    leave(tmux, "kv", status)
    no_error_log(data)


def saved_taxpayers(tmux, data):
    """Ana and Bruno in the folder, each with income (02) and payment (06) rows."""
    status = kvtmux.started(tmux, data)
    for cpf in (ANA, BRUNO):
        create(tmux, "kv", cpf)
        leave_saving(tmux, "kv")
    leave(tmux, "kv", status)
    for cpf, base in ((ANA, 100), (BRUNO, 200)):
        plant(data, "02", [{"CPF": cpf, "I1_4": base + i} for i in range(3)])
        plant(data, "06", [{"CPF": cpf, "I6_3": i + 1, "I6_4": base + i} for i in range(2)])


def wait_until(condition, failure, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise Failure(failure)


def kill_program(tmux, name, status):
    os.kill(program_pid(status, tmux, name), signal.SIGKILL)
    wait_status(status)


def scenario_recovery_after_kill(tmux, data):
    saved_taxpayers(tmux, data)
    bruno = snapshot(data, BRUNO)
    status = kvtmux.started(tmux, data)
    open_existing(tmux, "kv", ANA)
    # Alt+W saves on the way and keeps the taxpayer held (no usage row yet).
    time.sleep(1.2)
    tmux.send("kv", "M-w")
    wait_until(lambda: rows(data, "09", ANA)[0]["TEM_USO"] >= 1, "the autosave wrote no usage time")
    if hold(data, ANA) != "00" or len(rows(data, "USOLOG.DBF", ANA)) != 1:
        raise Failure("the autosave released the hold or wrote a usage row")
    kill_program(tmux, "kv", status)
    if hold(data, ANA) != "00":
        raise Failure("the killed declaration lost its hold")
    # What the user had typed lives in the working copies: one income row more.
    plant(data, "TMP_0200.DBF", [{"CPF": ANA, "I1_4": 999}])

    status = kvtmux.started(tmux, data)
    recover_and_save(tmux, "kv", ANA)
    income = sorted(r["I1_4"] for r in rows(data, "02", ANA))
    if income != [100, 101, 102, 999]:
        raise Failure(f"after the recovery the income rows are {income}")
    saved_and_left(tmux, status, data, bruno, "the hold stayed after the recovered declaration was saved")


def saved_and_left(tmux, status, data, bruno, hold_stayed):
    """After Ana's recovered declaration is saved: Bruno's rows as they were, Ana's hold
    gone (else the failure `hold_stayed`), the program left without an error log."""
    untouched(data, BRUNO, bruno)
    if hold(data, ANA).strip():
        raise Failure(hold_stayed)
    leave(tmux, "kv", status)
    no_error_log(data)


def scenario_new_taxpayer_recovered_after_kill(tmux, data):
    """A taxpayer created and killed before his first save: F4 brings back what was typed
    from his working copies, and the save gives him his rows in the folder."""
    payer = "EMPRESA NOVA LTDA"
    status = kvtmux.started(tmux, data)
    create(tmux, "kv", ANA)
    type_income_of_new_taxpayer(tmux, data, payer)
    kill_program(tmux, "kv", status)
    if rows(data, "09", ANA):
        raise Failure("the killed new taxpayer has a master row")

    status = kvtmux.started(tmux, data)
    open_selection(tmux, "kv")
    tmux.send("kv", "F4")
    tmux.wait_for("kv", DECLARATION_BAR)
    recovered_income_saved(tmux, status, data, payer)


def recovered_income_saved(tmux, status, data, payer):
    """In the new taxpayer's recovered declaration: the income page shows the payer typed
    before the kill; Esc, the save, and the folder holds that row and one master row,
    without a hold; the program left without an error log."""
    walk(tmux, ("F1", payer), ("Escape", gone("Fonte pagadora")))
    leave_saving(tmux, "kv")
    income = [((r["I1_2"] or "").strip(), r["I1_4"]) for r in rows(data, "02", ANA)]
    if income != [(payer, 1000)]:
        raise Failure(f"after the recovery the income rows of the new taxpayer are {income}")
    if len(rows(data, "09", ANA)) != 1 or hold(data, ANA).strip():
        raise Failure(f"after the save the master rows are {rows(data, '09', ANA)}")
    leave(tmux, "kv", status)
    no_error_log(data)


def type_income_of_new_taxpayer(tmux, data, payer):
    """On the new taxpayer's income from companies, a payer and his amount typed; the row
    waited for in the working copy."""
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "Fonte pagadora")
    tmux.type("kv", payer)
    tmux.wait_for("kv", payer)
    tmux.type("kv", "1000")
    wait_until(lambda: any((r["I1_2"] or "").strip() == payer and r["I1_4"] == 1000
                           for r in rows(data, "TMP_0200.DBF")),
               "the typed income row did not reach the working copy")


def scenario_new_taxpayer_recovered_by_cpf(tmux, data):
    """A taxpayer created and killed before his first save, chosen again by his CPF: his
    working copies are offered before the creation is asked again, and the save gives him
    what was typed."""
    payer = "EMPRESA NOVA LTDA"
    status = kvtmux.started(tmux, data)
    create(tmux, "kv", ANA)
    type_income_of_new_taxpayer(tmux, data, payer)
    kill_program(tmux, "kv", status)

    status = kvtmux.started(tmux, data)
    open_selection(tmux, "kv")
    choose(tmux, "kv", ANA)
    shown = tmux.wait_for("kv", RECOVERY, "Inclui?")
    if shown != RECOVERY:
        raise Failure(f"the new taxpayer's copies are not offered:\n{tmux.screen('kv')}")
    kvtmux.expect(tmux, "Ele foi incluído neste terminal e o programa parou antes de salvá-lo.",
                  "Não: o que foi digitado nele se perde e a inclusão é perguntada.")
    tmux.send("kv", "s")
    tmux.wait_for("kv", DECLARATION_BAR)
    if "Inclui?" in tmux.screen("kv"):
        raise Failure(f"the creation is asked after the recovery:\n{tmux.screen('kv')}")
    recovered_income_saved(tmux, status, data, payer)


UNFINISHED = "Termina esse ganho incompleto?"


def gains_of(data, table):
    return [r for r in rows(data, table, ANA) if r["TIPO_BEM"] == 2]


def scenario_unfinished_gain_recovered(tmux, data):
    """A movable-asset gain killed while its sale value was typed, before its cost: the
    recovery brings it back marked unfinished and asks, as the form asks of a gain left
    early. "Não" keeps it as typed (its tax on the whole sale value), still marked, and the
    next opening asks again; "Sim" removes it."""
    saved_taxpayers(tmux, data)
    status = kvtmux.started(tmux, data, settings=[gain_form.TODAY])
    open_existing(tmux, "kv", ANA)
    gain_form.open_movables(tmux)
    tmux.send("kv", "IC")
    tmux.wait_for("kv", gain_form.FORM)
    for text in ("N", "0"):
        tmux.type("kv", text)
    tmux.wait_for("kv", "Digitando 0")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Digitando 0")
    for text in ("", "N", "11144477735", "FULANO DE TAL", "AUTOMOVEL SEDAN", "01022020",
                 "05052023", "50000"):
        tmux.type("kv", text)
    tmux.wait_for("kv", "7.500,00")
    wait_until(lambda: [(g["VAL_IMPOSV"], g["NEW"]) for g in gains_of(data, "TMP_0700.DBF")]
               == [(7500, True)], "the half-typed gain did not reach the working copy marked")
    kill_program(tmux, "kv", status)

    status = kvtmux.started(tmux, data, settings=[gain_form.TODAY])
    open_selection(tmux, "kv")
    choose(tmux, "kv", ANA)
    tmux.wait_for("kv", RECOVERY)
    tmux.send("kv", "s")
    tmux.wait_for("kv", UNFINISHED)
    kvtmux.expect(tmux, "O ganho de capital 1 - AUTOMOVEL SEDAN",
                  "não foi terminado: o programa parou enquanto ele era digitado.",
                  "Sim: o ganho é excluído, como no formulário.")
    tmux.send("kv", "n")
    tmux.wait_for("kv", DECLARATION_BAR)
    leave_saving(tmux, "kv")
    saved = [(g["VAL_ALI"], g["CUS_ATUAL"], g["VAL_IMPOSV"], g["NEW"]) for g in gains_of(data, "07")]
    if saved != [(50000, 0, 7500, True)]:
        raise Failure(f"the gain kept as typed was saved as {saved}")

    open_selection(tmux, "kv")
    choose(tmux, "kv", ANA)
    tmux.wait_for("kv", UNFINISHED)
    tmux.send("kv", "s")
    tmux.wait_for("kv", DECLARATION_BAR)
    leave_saving(tmux, "kv")
    if gains_of(data, "07"):
        raise Failure(f"the unfinished gain stayed after Sim: {gains_of(data, '07')}")
    leave(tmux, "kv", status)
    no_error_log(data)


def spoil_marker(data, how):
    """The recovery marker left as a sound table that does not name Ana."""
    import dbf
    t = dbf.Table(os.path.join(data, "TMP_0900.DBF"))
    t.open(dbf.READ_WRITE)
    if how == "no row":
        t.zap()
    elif how == "deleted row":
        dbf.delete(t[0])
    elif how == "blank CPF":
        dbf.write(t[0], cpf="")
    else:
        dbf.write(t[0], cpf=BRUNO)
    t.close()


def scenario_marker_not_naming_him(tmux, data):
    """Ana killed open on this terminal, her copies holding one income row more, and the
    marker spoilt four ways: each is told, her copies are offered, and the recovered save
    keeps the row."""
    saved_taxpayers(tmux, data)
    cases = (("no row", "não tem linha."), ("deleted row", "tem a linha apagada."),
             ("blank CPF", "tem o CPF em branco."),
             ("another CPF", "é de outro CPF (529.982.247-25)."))
    expected = [100, 101, 102]
    for i, (how, told) in enumerate(cases):
        status = kvtmux.started(tmux, data)
        open_existing(tmux, "kv", ANA)
        kill_program(tmux, "kv", status)
        plant(data, "TMP_0200.DBF", [{"CPF": ANA, "I1_4": 900 + i}])
        expected.append(900 + i)
        spoil_marker(data, how)

        status = kvtmux.started(tmux, data)
        open_selection(tmux, "kv")
        choose(tmux, "kv", ANA)
        tmux.wait_for("kv", "marca de recuperação deste terminal " + told)
        kvtmux.expect(tmux, "As cópias de trabalho deste terminal têm o trabalho dele.",
                      "Deseja recuperar as últimas informações trabalhadas?")
        tmux.send("kv", "s")
        tmux.wait_for("kv", DECLARATION_BAR)
        leave_saving(tmux, "kv")
        leave(tmux, "kv", status)
        income = sorted(r["I1_4"] for r in rows(data, "02", ANA))
        if income != expected:
            raise Failure(f"{how}: after the recovery the income rows are {income}")
        if [r["CPF"] for r in rows(data, "TMP_0900.DBF")] != [ANA]:
            raise Failure(f"{how}: the marker was not made again for Ana")
    no_error_log(data)


def scenario_refused_recovery_after_cut_save(tmux, data):
    """A recovered save cut after table 2 leaves Ana's income new and her payments old: the
    next recovery question names the tables saved and not, and says that "Não" opens the
    folder as it is; answered "Não", the folder stays so."""
    saved_taxpayers(tmux, data)
    status = kvtmux.started(tmux, data)
    open_existing(tmux, "kv", ANA)
    kill_program(tmux, "kv", status)
    plant(data, "TMP_0200.DBF", [{"CPF": ANA, "I1_4": 999}])
    plant(data, "TMP_0600.DBF", [{"CPF": ANA, "I6_3": 3, "I6_4": 998}])

    status = kvtmux.started(tmux, data, extra_env=["KV_TEST_STOP_AFTER_TABLE=2"])
    open_selection(tmux, "kv")
    choose(tmux, "kv", ANA)
    tmux.wait_for("kv", RECOVERY)
    tmux.send("kv", "s")
    tmux.wait_for("kv", DECLARATION_BAR)
    ask_to_end(tmux, "kv")
    tmux.send("kv", "s")
    if wait_status(status) == 0:
        raise Failure("the save was not cut short")

    def folder():
        return (sorted(r["I1_4"] for r in rows(data, "02", ANA)),
                sorted(r["I6_4"] for r in rows(data, "06", ANA)))
    mixed = ([100, 101, 102, 999], [100, 101])
    if folder() != mixed:
        raise Failure(f"the cut save left {folder()}")

    status = kvtmux.started(tmux, data)
    open_selection(tmux, "kv")
    choose(tmux, "kv", ANA)
    tmux.wait_for("kv", "O último salvamento parou no meio. Já estão gravadas na pasta:")
    screen = kvtmux.expect(tmux, "Ainda não: IMP0624",
                           "Não: abre como está na pasta, parte salva e parte antiga,",
                           "Deseja recuperar as últimas informações trabalhadas?")
    written = screen.split("gravadas na pasta:", 1)[1].split("Ainda não", 1)[0]
    if "IMP0224" not in written or "IMP0624" in written:
        raise Failure(f"the tables saved are not named:\n{screen}")
    tmux.send("kv", "n")
    tmux.wait_for("kv", DECLARATION_BAR)
    leave_without_saving(tmux, "kv")
    if folder() != mixed:
        raise Failure(f"after Não the folder holds {folder()}")
    leave(tmux, "kv", status)
    no_error_log(data)


def scenario_dependants_menus(tmux, data):
    """A saved taxpayer with a dependant opens on the bar of a declaration with dependants:
    its menus reach the dependants' income from companies and their capital gains."""
    saved_taxpayers(tmux, data)
    plant(data, "03", [{"CPF": ANA, "CODIDEPEN": 21, "NOMEDEPEN": "FILHO DA ANA"}])
    status = kvtmux.started(tmux, data)
    open_selection(tmux, "kv")
    choose(tmux, "kv", ANA)
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "do Dependente")
    # Down to the dependants' submenu and into it: his income, not the holder's (F1).
    tmux.send("kv", "Down", "Right")
    tmux.wait_for("kv", "│ Rendimentos         │")
    # Back out of the submenu; the bar wraps leftwards to "saiR", "Ajuda", the final
    # declarations and the capital gains, which have the dependants' gains.
    walk(tmux, ("Left", gone("recebido Acumulado")),
         (("Left", "Left", "Left", "Left"), "Ganhos do dependente"),
         (("Down", "Right"), "Renda Variável Day-Trade"))
    if "Op.Comum  F9)" in tmux.screen("kv"):
        raise Failure(f"the holder's gains open for the dependant's:\n{tmux.screen('kv')}")
    walk(tmux, ("Escape", gone("Renda Variável Day-Trade")),
         ("Escape", gone("Ganhos do dependente")), ("M-t", gone("Rend. P.Jur.(F1)")))
    tmux.wait_for("kv", SELECTION_KEYS)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", SELECTION_KEYS)
    leave(tmux, "kv", status)
    no_error_log(data)


def scenario_kill_during_save(tmux, data):
    saved_taxpayers(tmux, data)
    before = {n: rows(data, n) for n in ("02", "06")}
    bruno = snapshot(data, BRUNO)
    # The save stops dead after writing table 2 (tables 1 and 2 written, 6 not yet).
    status = kvtmux.started(tmux, data, extra_env=["KV_TEST_STOP_AFTER_TABLE=2"])
    open_existing(tmux, "kv", ANA)
    ask_to_end(tmux, "kv")
    tmux.send("kv", "s")
    code = wait_status(status)
    if code == 0:
        raise Failure("the save was not cut short")
    planted = {"02": ("CPF", "I1_4"), "06": ("CPF", "I6_3", "I6_4")}
    for n, old in before.items():
        def key(r):
            return tuple(r[f] or 0 for f in planted[n])
        if sorted(map(key, rows(data, n))) != sorted(map(key, old)):
            raise Failure(f"the cut save changed the rows of IMP{n}24: {sorted(map(key, rows(data, n)))}")
    if hold(data, ANA) != "00":
        raise Failure("the cut save released the hold")
    if glob.glob(os.path.join(data, "*.JNL")):
        raise Failure("a table was left between its old and new rows")

    status = kvtmux.started(tmux, data)
    recover_and_save(tmux, "kv", ANA)
    for n, field, expected in (("02", "I1_4", [100, 101, 102]), ("06", "I6_4", [100, 101])):
        if sorted(r[field] for r in rows(data, n, ANA)) != expected:
            raise Failure(f"after the recovery IMP{n}24 holds {rows(data, n, ANA)}")
    saved_and_left(tmux, status, data, bruno, "the hold stayed after the save")


def scenario_hold_warning(tmux, data):
    saved_taxpayers(tmux, data)
    first = tmux.start("first", data)
    main_menu_shown(tmux, "first")
    open_existing(tmux, "first", ANA)
    second = tmux.start("second", data, terminal="01")
    main_menu_shown(tmux, "second")
    open_selection(tmux, "second")
    choose(tmux, "second", ANA)
    tmux.wait_for("second", HELD)
    if "00" not in tmux.screen("second").split(HELD, 1)[1].split("Se for alterada", 1)[0]:
        raise Failure("the warning does not name terminal 00:\n" + tmux.screen("second"))
    tmux.send("second", "n")
    main_menu_shown(tmux, "second")
    # Another taxpayer opens without a warning on the second terminal.
    open_existing(tmux, "second", BRUNO)
    # Alt+T leaves saving without a question.
    tmux.send("second", "M-t")
    tmux.wait_gone("second", DECLARATION_BAR)
    tmux.wait_for("second", SELECTION_KEYS)
    tmux.send("second", "Escape")
    tmux.wait_gone("second", SELECTION_KEYS)
    leave(tmux, "second", second)
    leave_saving(tmux, "first")
    leave(tmux, "first", first)
    if hold(data, ANA).strip() or hold(data, BRUNO).strip():
        raise Failure("a hold stayed after both terminals saved")


SCENARIOS = {
    "create_save_reopen_discard": scenario_create_save_reopen_discard,
    "recovery_after_kill": scenario_recovery_after_kill,
    "kill_during_save": scenario_kill_during_save,
    "dependants_menus": scenario_dependants_menus,
    "new_taxpayer_recovered_after_kill": scenario_new_taxpayer_recovered_after_kill,
    "hold_warning": scenario_hold_warning,
    "new_taxpayer_recovered_by_cpf": scenario_new_taxpayer_recovered_by_cpf,
    "unfinished_gain_recovered": scenario_unfinished_gain_recovered,
    "marker_not_naming_him": scenario_marker_not_naming_him,
    "refused_recovery_after_cut_save": scenario_refused_recovery_after_cut_save,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "workspace's"))
