#!/usr/bin/python3
"""letters_tmux_test.py: a form letter written in the letter editor and printed merged.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder with one taxpayer
written into the register by python3-dbf. The user opens "Impressão" > "Edita Cartas",
makes a letter with "Arquivos" > "Novo", types its text with the merge field 02 (the name)
from "Edição" > "Insere campos", sets the left margin 5 and the right margin 3 in
"Edição" > "Formata texto", saves it, opens it again from "Arquivos" > "Abrir" and prints
it merged from the print menu. The letter file carries the format header; the print file
holds the taxpayer's name from column 5, in lines wrapped at the width of 72.
Scenario chosen_from_list: the print selection's "carta Personalizada" for one taxpayer,
the letter chosen with F1 from the list of letters instead of typed: the print file holds
the letter merged with him and is readable by its owner only.

Usage: letters_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import glob
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (Failure, append_rows, expect, leave, main_menu_shown, scenario_main,  # noqa: E402
                    started, walk, WAIT_SCALE)
from print_menus_tmux_test import CPF_FRAME, print_items, what_to_print, who_prints  # noqa: E402
from print_tmux_test import open_menu  # noqa: E402

ANA = "11144477735"
EDITOR = " F10 Menu "
WORDS = " segue o recibo do imposto de renda deste ano, que guardamos no escritorio"


def one_file(tmux, name):
    """The bytes of the one file of that name; the print run renames its file into place as
    the menu comes back, so an empty or missing file is looked at again for a few seconds."""
    for _ in range(int(50 * WAIT_SCALE)):
        found = [p for p in glob.glob(os.path.join(tmux.tmp, "**", "*"), recursive=True)
                 if os.path.basename(p).upper() == name]
        if len(found) == 1:
            with open(found[0], "rb") as f:
                data = f.read()
            if data:
                return data
        time.sleep(0.1)
    if len(found) != 1:
        raise Failure(f"one {name} expected, found {found}")
    return data


def menu_item(tmux, alt, letter, shown):
    """The item of hot letter `letter` of the pull-down Alt+`alt` opens."""
    tmux.send("kv", f"M-{alt}")
    tmux.wait_for("kv", shown)
    time.sleep(0.2)
    tmux.send("kv", letter)


def new_letter_printed(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": ANA, "nomecontr": "ANA AMARAL", "estatus": 1}])

    status = started(tmux, data)
    open_menu(tmux, -4, "Edita Cartas")
    for _ in range(3):
        tmux.send("kv", "Down")
        time.sleep(0.2)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Arquivo: semnome.txt")
    expect(tmux, "Arquivos", "Edição", EDITOR)

    # "Novo": the name asked on the last row.
    menu_item(tmux, "a", "n", "salvar Como")
    tmux.wait_for("kv", "Nome da Carta:")
    tmux.type("kv", "aviso")
    tmux.wait_for("kv", "Arquivo: aviso.txt")

    # The text, the name's field inserted at the cursor.
    tmux.run("send-keys", "-t", "kv", "-l", "Prezada")
    menu_item(tmux, "e", "i", "Insere campos")
    tmux.wait_for("kv", "Informe o número")
    expect(tmux, "01 CPF", "02 Nome", "33 Senha", "43 DebAuto")
    tmux.type("kv", "02")
    tmux.wait_gone("kv", "Informe o número")
    tmux.run("send-keys", "-t", "kv", "-l", "," + WORDS + ".")
    tmux.wait_for("kv", "Prezada «Nome» , segue")

    # The margins: left 5, right 3, the total width of 80 kept.
    menu_item(tmux, "e", "f", "Formata texto")
    tmux.wait_for("kv", "Margem Esquerda")
    for value in ("5", "3", "", "", "", ""):
        if value:
            tmux.run("send-keys", "-t", "kv", "-l", value)
        tmux.send("kv", "Enter")
        time.sleep(0.2)
    tmux.wait_gone("kv", "Margem Esquerda")

    menu_item(tmux, "a", "s", "salvar Como")
    tmux.wait_for("kv", "Gravação OK")
    letter = one_file(tmux, "AVISO.TXT")
    header = b"\xb2\xb3  5  3 7266 0 0\xb3\xb2"
    if letter != header + b"Prezada \xaeNome\xaf ," + WORDS.encode("cp850") + b".":
        raise Failure(f"the letter file is not the letter with its header: {letter!r}")

    # Opened again from the list of letters: the same text, the same width (72: the line
    # breaks before "guardamos", where 80 columns would break before "escritorio").
    menu_item(tmux, "a", "a", "salvar Como")
    tmux.wait_for("kv", "AVISO.TXT")
    # The editor under the list shows the same letter: the list's going tells the Enter.
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "AVISO.TXT")
    tmux.wait_for("kv", "Arquivo: aviso.txt")
    screen = expect(tmux, "Prezada «Nome» , segue o recibo")
    rows = screen.split("\n")
    first = next(i for i, row in enumerate(rows) if row.startswith("Prezada"))
    if not rows[first + 1].startswith("guardamos no escritorio."):
        raise Failure(f"the letter opened again is not 72 columns wide:\n{screen}")

    # Printed merged with the folder's first taxpayer.
    tmux.send("kv", "F10")
    time.sleep(0.3)
    tmux.send("kv", "Right")
    time.sleep(0.2)
    tmux.send("kv", "Right")
    time.sleep(0.2)
    walk(tmux, ("Enter", "Mesclado"), ("m", "Carta impressa"))

    # "saiR": the letter is unchanged, so no question but the leaving one.
    menu_item(tmux, "a", "r", "salvar Como")
    tmux.wait_for("kv", "Sair do Editor ?")
    tmux.send("kv", "s")
    tmux.wait_gone("kv", "Sair do Editor ?")
    main_menu_shown(tmux, "kv")
    printed = one_file(tmux, "NAO-DOS00.TXT").decode("cp850").replace("\r", "").split("\n")
    named = [line for line in printed if "ANA AMARAL" in line]
    if named != ["     Prezada ANA AMARAL , segue o recibo do imposto de renda deste ano, que"]:
        raise Failure(f"the print file does not hold the name from column 5: {printed!r}")
    if "     guardamos no escritorio." not in printed:
        raise Failure(f"the merged letter is not wrapped at 72 columns: {printed!r}")
    found = glob.glob(os.path.join(tmux.tmp, "**", "NAO-DOS00.TXT"), recursive=True)
    if os.stat(found[0]).st_mode & 0o777 != 0o600:
        raise Failure("the print file holding a merged letter is readable by others")
    leave(tmux, "kv", status)


def chosen_from_list(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [{"cpf": ANA, "nomecontr": "ANA AMARAL", "estatus": 1}])
    programs = glob.glob(os.path.join(tmux.tmp, "**", "*.DBF"), recursive=True)
    folder = os.path.dirname(next(p for p in programs if os.path.basename(p).upper() == "LISTAIMP.DBF"))
    for name, text in (("AVISO.TXT", b"\xb2\xb3  5  3 7266 0 0\xb3\xb2Prezada \xaeNome\xaf ,"),
                       ("LEIAME-LONGO.TXT", b"nao e carta")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(text)
    status = started(tmux, data, env=("KV_VISUALIZADOR=/bin/true",))
    what_to_print(tmux, 7)  # "carta Personalizada"
    who_prints(tmux, 0)  # "Individual"
    print_items(tmux)
    tmux.wait_for("kv", CPF_FRAME)
    tmux.type("kv", ANA)
    tmux.wait_for("kv", "Nome da Carta:")
    tmux.send("kv", "F1")
    tmux.wait_for("kv", "AVISO.TXT")
    screen = expect(tmux, "Seleçao")
    if "LEIAME-LONGO" in screen:
        raise Failure(f"a name no letter can have is listed:\n{screen}")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Seleçao")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Nome da Carta:")
    main_menu_shown(tmux, "kv")
    printed = one_file(tmux, "NAO-DOS00.TXT").decode("cp850").replace("\r", "").split("\n")
    if "     Prezada ANA AMARAL ," not in printed:
        raise Failure(f"the letter chosen from the list is not printed merged: {printed!r}")
    found = glob.glob(os.path.join(tmux.tmp, "**", "NAO-DOS00.TXT"), recursive=True)
    if os.stat(found[0]).st_mode & 0o777 != 0o600:
        raise Failure("the print file holding a merged letter is readable by others")
    leave(tmux, "kv", status)


def main():
    return scenario_main({"new_letter_printed": new_letter_printed, "chosen_from_list": chosen_from_list},
                         "new_letter_printed", "letters")


if __name__ == "__main__":
    sys.exit(main())
