#!/usr/bin/python3
"""End-to-end tests of the import window's refusals of damaged files, read as the user
sees them in the closing box.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder:
- declaration_receipt: the "Receita 2023 ou 2024" item over a folder of two declarations
  written by declaration_fixture, one of them with a letter in its identification's
  receipt of the declaration to rectify; the closing box names that file, its line, the
  record as the file writes it (16) and the field as the form labels it with its
  columns, and only the other taxpayer reaches the register.
- asset_list_nul: the "Bens no formato TXT" item over an asset list whose description
  holds a NUL byte (a broken transfer); the closing box names the file, the line and the
  field as the list's layout labels it, and no asset row is written.

Usage: refusals_tmux_test.py <kv2024> <shipped tables folder> <scenario> <declaration_fixture>
Exit 77 (skip) without tmux.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, leave, run_scenario, started, table_rows,  # noqa: E402
                    walk)
from kvimport import (PICK, authority_to_pick, box_text, folders, started_window,  # noqa: E402
                      window_left)

FIXTURE = sys.argv.pop(4) if len(sys.argv) > 4 else ""
ANA = ("11144477735", "ANA AMARAL")
BRUNO = ("52998224725", "BRUNO BARROS")


def run_listed(tmux, *names):
    """The pick list shows every name, each row marked to convert as it comes ("S" in its
    last column); Esc starts the run."""
    tmux.wait_for("kv", PICK)
    for name in names:
        tmux.wait_for("kv", name)
    tmux.wait_for("kv", "│S     │")
    tmux.send("kv", "Escape")


def closing_box_tells(tmux, counts, *notes):
    """The closing box of the run shows its counts and tells every note (wherever the box
    wraps it); Enter closes it and the window's menu comes back."""
    tmux.wait_for("kv", counts)
    told = box_text(tmux.screen("kv"))
    for note in notes:
        if note not in told:
            raise Failure(f"the closing box does not tell {note!r}:\n{tmux.screen('kv')}")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", counts)
    tmux.wait_for("kv", "Escolha no menu o que importar")


def scenario_declaration_receipt(tmux, data):
    origin = os.path.join(tmux.tmp, "gravadas")
    os.makedirs(origin)
    subprocess.run([FIXTURE, origin, *ANA], check=True)
    subprocess.run([FIXTURE, "--damaged-ident", origin, *BRUNO], check=True)
    status = started_window(tmux, data)
    authority_to_pick(tmux, origin, data)
    run_listed(tmux, ANA[1], BRUNO[1])
    closing_box_tells(
        tmux, "Convertidos: 1   Já existente: 0   Não converter: 1",
        f"Arquivo {BRUNO[0]}-IRPF-A-2024-2023-ORIGI.DEC, linha 2, registro 16, campo Número "
        "do recibo da declaração a retificar (colunas 392-403): número com caracteres que "
        "não são dígitos")
    window_left(tmux, status)
    register = sorted(r["CPF"] for r in table_rows(data, "IMP0924"))
    if register != [ANA[0]]:
        raise Failure(f"the register holds {register}")


def scenario_asset_list_nul(tmux, data):
    status = started(tmux, data)
    leave(tmux, "kv", status)
    cpf, name = ANA
    append_rows(data, "IMP0924", [{"cpf": cpf, "nomecontr": name}])
    origin = os.path.join(tmux.tmp, "bens")
    os.makedirs(origin)
    columns = [cpf, "1", "VENDA\0DE GADO", "1.000,00", "2.500,50", "11", "RUA A", "10", "",
               "CENTRO", "01001000", "SAO PAULO", "SP", "105", "", "", "10/05/2015", "0", "",
               "", "", "", ""]
    with open(os.path.join(origin, f"Bens{cpf}.TXT"), "wb") as f:
        f.write("\t".join(columns).encode("cp1252") + b"\r\n")

    status = started_window(tmux, data)
    walk(tmux, ("M-F10", "Bens no formato TXT"), ("t", "Arquivo com todos os Bens"),
         (("Down", "Enter"), "Importação dos Bens buscando dados dos arquivos .TXT"))
    folders(tmux, origin, data)
    run_listed(tmux, name)
    closing_box_tells(
        tmux, "Convertidos: 0   Já existente: 0   Não converter: 1",
        f"Arquivo Bens{cpf}.TXT, linha 1, campo 3 (Discriminação): texto com o byte 0x00, "
        "que não é um caractere")
    window_left(tmux, status)
    if table_rows(data, "IMP0424"):
        raise Failure(f"asset rows were written: {table_rows(data, 'IMP0424')}")


SCENARIOS = {"declaration_receipt": scenario_declaration_receipt,
             "asset_list_nul": scenario_asset_list_nul}

if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "import refusals"))
