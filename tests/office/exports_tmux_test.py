#!/usr/bin/python3
"""End-to-end test of the office's exports: kv2024_test runs in a detached tmux session of
80x27 over a data folder whose taxpayers office_fixture wrote with the program's table
engine.

assets_xml_of_every_taxpayer: Opções > eXporta Arquivo > declaração de Bens > Separada por
CPF (XML), into another folder, "Total": one XML file per taxpayer with assets, named by
the CPF and the first and last names, each accepted by xmllint with its items in line
order; the taxpayer without assets gets none. Then Opções > eXporta Arquivo > Cadastro
writes the register in comma form to the work folder the box names.

assets_tab_of_one_marked: the same item "Separada por CPF (TXT)" with "Imóveis" and
"Parcial", ANA marked in the selection grid: her one file holds the title row and her
code 12 flat, not the code 21 plot, the seven vehicle and bank columns empty.

xml_file_not_created: the same XML export where a folder stands at the name of the second
taxpayer's file: the file-error box names it in Portuguese and the export ends there; the
first file is whole, the folder and what it holds untouched, the third taxpayer's file not
begun, the year tables as they were.

Usage: exports_tmux_test.py <kv2024_test> <shipped tables folder> <scenario> <office_fixture>
Exit 77 (skip) without tmux.
"""
import csv
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, back_to_menu, declaration_menu, expect, gone, leave,  # noqa: E402
                    main_menu_shown, run_scenario, started, table_file, walk, WAIT_SCALE)

FIXTURE = sys.argv[4] if len(sys.argv) > 4 else ""
TAXPAYERS = [("11144477735", "ANA MARIA AMARAL"), ("52998224725", "BRUNO"),
             ("39053344705", "CARLA DA CUNHA")]
ASSETS = {"11144477735": [(1, "CASA NA PRAIA & GARAGEM"), (2, "CARRO <2020>")],
          "52998224725": [(1, "SALDO EM CONTA")]}
FILES = {"11144477735": "Bens11144477735ANA AMARAL.xml",
         "52998224725": "Bens52998224725BRUNO.xml"}


def fixture(data, base, number, rows):
    args = []
    for row in rows:
        args += ["--"] + [f"{k}={v}" for k, v in row.items()]
    subprocess.run([FIXTURE, table_file(data, base), str(number)] + args[1:], check=True)


def export_menu(tmux):
    """Opções > eXporta Arquivo, its first item (declaração de Bens) highlighted."""
    declaration_menu(tmux, "Right", "│ Transfere declaração")
    tmux.send("kv", "x")
    tmux.wait_for("kv", "Imóveis Rurais")


def assets_xml_into(tmux, folder):
    """The export menu's "Separada por CPF (XML)" > "Exporta Declaração de Bens" into the
    folder, up to the question of which taxpayers."""
    export_menu(tmux)
    walk(tmux, ("Right", "Separada por CPF (XML)"),
         (("Down", "Down", "Enter"), "Exporta Declaração de Bens"))
    tmux.send("kv", "Down")
    tmux.type("kv", folder)
    tmux.wait_for("kv", "PARCIAL - Copia dos selecionados")


def scenario_assets_xml_of_every_taxpayer(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    fixture(data, "IMP0924", 9, [{"CPF": c, "NOMECONTR": n} for c, n in TAXPAYERS])
    fixture(data, "IMP0424", 4, [{"CPF": c, "I7_0": item, "I7_1": item, "I7_2": text,
                                  "I7_4": 1000 * item}
                                 for c, items in ASSETS.items() for item, text in items])
    other = os.path.join(os.path.dirname(data), "exportados")
    os.makedirs(other)

    status = started(tmux, data)
    assets_xml_into(tmux, other)
    walk(tmux, (("Right", "Enter"), "Exporta os 003 contribuintes na pasta:"),
         ("s", gone("Exporta os 003")))
    # Each file is put in place whole when it is complete: the run has ended once the
    # last one is there.
    deadline = time.monotonic() + 15 * WAIT_SCALE
    while (not os.path.exists(os.path.join(other, FILES["52998224725"]))
           and time.monotonic() < deadline):
        time.sleep(0.1)
    main_menu_shown(tmux, "kv")
    written = sorted(os.listdir(other))
    if written != sorted(FILES.values()):
        raise Failure(f"the destination holds {written}, not {sorted(FILES.values())}")
    for cpf, name in FILES.items():
        path = os.path.join(other, name)
        lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
        if lint.returncode != 0:
            raise Failure(f"{name} is not well-formed: {lint.stderr}")
        got = subprocess.run(["xmllint", "--xpath", "/bens/item/@Discriminacao", path],
                             capture_output=True, text=True).stdout
        texts = re.findall(r'Discriminacao="([^"]*)"', got)
        expected = [t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                    for _, t in ASSETS[cpf]]
        if texts != expected:
            raise Failure(f"{name} holds the items {texts}, not {expected}")

    # The register in comma form, in the work folder the box names.
    export_menu(tmux)
    tmux.send("kv", *["Down"] * 3, "Enter")
    tmux.wait_for("kv", "Criado arquivo Cadastro.txt na pasta")
    screen = tmux.screen("kv")
    lines = screen.splitlines()
    at = next(i for i, line in enumerate(lines) if "Criado arquivo Cadastro.txt" in line)
    folder = re.search(r"(/\S+)", lines[at + 1]).group(1)
    back_to_menu(tmux, "Enter", "Criado arquivo")
    leave(tmux, "kv", status)
    with open(os.path.join(folder, "Cadastro.txt"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    names = sorted(next(v for v in r if v in dict(TAXPAYERS).values()) for r in rows)
    if names != sorted(dict(TAXPAYERS).values()):
        raise Failure(f"Cadastro.txt holds {names}")


def scenario_assets_tab_of_one_marked(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    fixture(data, "IMP0924", 9, [{"CPF": c, "NOMECONTR": n} for c, n in TAXPAYERS])
    fixture(data, "IMP0424", 4, [
        {"CPF": "11144477735", "I7_0": 1, "I7_1": 1, "I7_2": "APARTAMENTO", "I7_5": 12,
         "I7_4": 250000.5, "REG_AVI": "NAO VAI"},
        {"CPF": "11144477735", "I7_0": 2, "I7_1": 2, "I7_2": "TERRENO", "I7_5": 21},
        {"CPF": "52998224725", "I7_0": 1, "I7_1": 1, "I7_2": "CASA", "I7_5": 11}])
    other = os.path.join(os.path.dirname(data), "exportados")
    os.makedirs(other)
    status = started(tmux, data)
    export_menu(tmux)
    walk(tmux, ("Right", "Separada por CPF (TXT)"),
         (("Down", "Enter"), "Exporta Declaração de Bens"))
    tmux.send("kv", "Down")
    tmux.type("kv", other)
    tmux.wait_for("kv", "Imoveis - Somente os Imoveis")
    walk(tmux, ("Enter", "PARCIAL - Copia dos selecionados"), ("Enter", "Seleciona declaração"))
    # The row is listed before the mark: the wait is for the mark's change of the pane.
    walk(tmux, (("S", "Enter"), "│111.444.777-35│ANA MARIA AMARAL"))
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Seleciona declaração")
    name = os.path.join(other, FILES["11144477735"][:-4] + ".txt")
    deadline = time.monotonic() + 15 * WAIT_SCALE
    while not os.path.exists(name) and time.monotonic() < deadline:
        time.sleep(0.1)
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    if sorted(os.listdir(other)) != [os.path.basename(name)]:
        raise Failure(f"the destination holds {sorted(os.listdir(other))}")
    with open(name, encoding="utf-8", newline="") as f:
        lines = f.read().split("\r\n")
    rows = [line.split("\t") for line in lines if line]
    if [r[2] for r in rows] != ["Descricao", "APARTAMENTO"] or any(
            r[-7:] != [""] * 7 for r in rows):
        raise Failure(f"{name} holds {rows}")


def scenario_xml_file_not_created(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    people = TAXPAYERS + [("86288366757", "DANIEL DIAS")]
    fixture(data, "IMP0924", 9, [{"CPF": c, "NOMECONTR": n} for c, n in people])
    assets = dict(ASSETS, **{"86288366757": [(1, "SITIO")]})
    fixture(data, "IMP0424", 4, [{"CPF": c, "I7_0": item, "I7_1": item, "I7_2": text}
                                 for c, items in assets.items() for item, text in items])
    other = os.path.join(os.path.dirname(data), "exportados")
    in_the_way = os.path.join(other, FILES["52998224725"])
    os.makedirs(in_the_way)
    with open(os.path.join(in_the_way, "guardado.txt"), "w") as f:
        f.write("não se perde")
    tables = {n: open(os.path.join(data, n), "rb").read() for n in sorted(os.listdir(data))
              if n.upper() in ("IMP0424.DBF",)}

    status = started(tmux, data)
    assets_xml_into(tmux, other)
    walk(tmux, (("Right", "Enter"), "Exporta os 004 contribuintes na pasta:"),
         ("s", "O arquivo não foi gravado."))
    screen = expect(tmux, "Não foi possível gravar")
    if f"{in_the_way}: é uma pasta" not in screen:
        raise Failure(f"the box does not name the file and why:\n{screen}")
    back_to_menu(tmux, "Enter", "O arquivo não foi gravado.")
    leave(tmux, "kv", status)
    written = sorted(os.listdir(other))
    if written != sorted([FILES["11144477735"], FILES["52998224725"]]):
        raise Failure(f"the destination holds {written}")
    path = os.path.join(other, FILES["11144477735"])
    lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
    if lint.returncode != 0:
        raise Failure(f"the first file is not whole: {lint.stderr}")
    if os.listdir(in_the_way) != ["guardado.txt"] or \
            open(os.path.join(in_the_way, "guardado.txt")).read() != "não se perde":
        raise Failure(f"the folder at the name was touched: {os.listdir(in_the_way)}")
    for name, before in tables.items():
        if open(os.path.join(data, name), "rb").read() != before:
            raise Failure(f"{name} changed")


if __name__ == "__main__":
    sys.exit(run_scenario({"assets_xml_of_every_taxpayer": scenario_assets_xml_of_every_taxpayer,
                           "assets_tab_of_one_marked": scenario_assets_tab_of_one_marked,
                           "xml_file_not_created": scenario_xml_file_not_created},
                          "exports"))
