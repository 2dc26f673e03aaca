#!/usr/bin/python3
"""End-to-end test of the bank slips' collection account across a restart: kv2024_test
runs in a detached tmux session of 80x27 over a data folder whose taxpayers office_fixture
wrote with the program's table engine; the tables left are read with dbfread, a reader
independent of ours.

collection_account_restarted: Opções > Valores a Cobrar > Arquivo de Remessa without a
collection account refuses naming what is missing, writes no file and keeps the boleto;
the account typed in Conta de cobrança, the program left and started again, the form
shows it as typed and the remittance file carries it.

Usage: collection_tmux_test.py <kv2024_test> <shipped tables folder> <scenario> <office_fixture>
Exit 77 (skip) without tmux.
"""
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import Failure, back_to_menu, expect, leave, run_scenario, started  # noqa: E402
from office_tmux_test import folder_with_taxpayers  # noqa: E402
from services_tmux_test import boleto_item, typed_account, typed_boleto  # noqa: E402


def remittance_files(tmux):
    return [p for p in glob.glob(os.path.join(tmux.tmp, "**", "*"), recursive=True)
            if os.path.basename(p).upper().startswith("C") and p.upper().endswith(".TXT")
            and len(os.path.basename(p)) == 12]


def boletos_left(data):
    import dbfread
    path = [os.path.join(data, n) for n in os.listdir(data) if n.upper() == "BOLETO.DBF"][0]
    return [int(r["NOSSONRO"]) for r in dbfread.DBF(path)]


def scenario_collection_account_restarted(tmux, data):
    folder_with_taxpayers(tmux, data)
    # No account yet: the remittance is refused, naming every part, and nothing is written.
    status = started(tmux, data)
    typed_boleto(tmux)
    boleto_item(tmux, "r", "A conta de cobrança não está completa")
    expect(tmux, "a agência (4 dígitos)", "o nome da empresa", "a carteira (3 dígitos)")
    if "gerado com sucesso" in tmux.screen("kv"):
        raise Failure(f"the refusal says the file was made:\n{tmux.screen('kv')}")
    back_to_menu(tmux, "Enter", "A conta de cobrança")
    leave(tmux, "kv", status)
    if remittance_files(tmux) or boletos_left(data) != [4321]:
        raise Failure(f"the refusal wrote {remittance_files(tmux)}, left {boletos_left(data)}")

    status = started(tmux, data)
    typed_account(tmux)
    leave(tmux, "kv", status)

    # The next start shows the account as it was typed, and the file carries it.
    status = started(tmux, data)
    boleto_item(tmux, "c", "Configura o Boleto para o Itaú")
    tmux.wait_for("kv", "12345-6")
    expect(tmux, "1234", "ESCRITORIO AURORA", "12.345.678/0001-95", "109")
    back_to_menu(tmux, "Escape", "Configura o Boleto")
    boleto_item(tmux, "r", "gerado com sucesso.")
    back_to_menu(tmux, "Enter", "gerado com sucesso.")
    leave(tmux, "kv", status)
    found = remittance_files(tmux)
    if len(found) != 1:
        raise Failure(f"no single remittance file: {found}")
    with open(found[0], "rb") as f:
        records = f.read().decode("cp850").split("\r\n")
    if not records[0].startswith("01REMESSA01COBRANCA       12340012345") or \
            records[0][46:63] != "ESCRITORIO AURORA" or records[1][1:17] != "0212345678000195" \
            or records[1][83:86] != "109":
        raise Failure(f"the remittance file holds {records[:2]!r}")
    if boletos_left(data):
        raise Failure("the boleto list was not emptied")


if __name__ == "__main__":
    sys.exit(run_scenario({"collection_account_restarted": scenario_collection_account_restarted},
                          "collection account"))
