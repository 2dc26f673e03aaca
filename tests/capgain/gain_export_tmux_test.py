#!/usr/bin/python3
"""gain_export_tmux_test.py: a capital gain typed on page 8 reaches the authority's document.

The taxpayer is in the folder's register with an identification the export can carry; the
authority's folder is set through the menu and the automatic transfer at the end of a
declaration is turned on ("SIM"). The declaration is opened, a car is sold on page 8 as a
user types it (bought for 30.000,00, sold for 50.000,00 with 1.000,00 of brokerage: a gain
of 19.000,00 and a tax of 2.850,00) and the declaration is left saving. The document the
save writes passes xmllint and carries the car in the movable-asset collection of the gain
sections: the sale, its date, the brokerage, the cost, the acquirer and the tax of the gain.

Usage: gain_export_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "common"))
sys.path.insert(0, os.path.join(here, "..", "export"))
sys.path.insert(0, here)
from kvtmux import (Failure, leave, main_menu_shown, no_error_log, open_declaration,  # noqa: E402
                    scenario_main, started)
from export_tmux_test import (SELECTION, TRANSFERRED, WARNING, authority_folder,  # noqa: E402
                              check_document, documents, folder_with_taxpayers, hash_tool,
                              transfer_always)
from gain_form_tmux_test import TODAY, open_movables, type_gain  # noqa: E402

CPF, NAME = "52998224725", "BRUNO BARROS"


def xmllint(path):
    """The document is well-formed for a parser other than Python's own."""
    run = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
    if run.returncode != 0:
        raise Failure(f"xmllint refuses {path}:\n{run.stderr}")


def attributes_differ(element, expected):
    return {k: element.get(k) for k, v in expected.items() if element.get(k) != v}


def scenario(tmux, data):
    tool, settings = hash_tool(tmux.tmp)
    authority = os.path.join(tmux.tmp, "irpf", "dados")
    os.makedirs(authority)
    folder_with_taxpayers(tmux, data, [(CPF, NAME)])
    status = started(tmux, data, settings=settings + [TODAY])
    authority_folder(tmux, authority)
    transfer_always(tmux)

    open_declaration(tmux, CPF)
    open_movables(tmux)
    type_gain(tmux)
    # Leaving saving: the warning about the authority's program, then the transfer.
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", WARNING, timeout=60.0)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", TRANSFERRED, timeout=60.0)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", SELECTION)
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)

    check_document(authority, CPF, NAME)
    xml, _ = documents(authority, CPF)
    xmllint(xml)
    root = ElementTree.parse(xml).getroot()
    ns = {"d": root.tag.split("}")[0].strip("{")}
    gcap = root.find(".//d:gcap", ns)
    if gcap is None:
        raise Failure("the document has no gain sections")
    if gcap.findall("d:bensImoveis/d:item", ns):
        raise Failure("the car is written as real estate")
    items = gcap.findall("d:bensMoveis/d:item", ns)
    if len(items) != 1:
        raise Failure(f"{len(items)} movable-asset items in the document, not 1")
    item = items[0]
    wrong = attributes_differ(item, {
        "valorAlienacao": "50.000,00", "dataAlienacao": "05/05/2023",
        "valorCorretagemReal": "1.000,00", "cpf": "529.982.247-25"})
    if wrong:
        raise Failure(f"the item's sale differs: {wrong} in {item.attrib}")
    asset = item.find("d:bemMovel", ns)
    if asset is None or asset.get("especificacao") != "AUTOMOVEL SEDAN":
        raise Failure(f"the item's asset is not the car: {None if asset is None else asset.attrib}")
    acquisition = asset.find("d:aquisicao", ns)
    if acquisition is None or acquisition.get("dataAquisicao") != "01/02/2020":
        raise Failure("the item's acquisition is not the car's: "
                      f"{None if acquisition is None else acquisition.attrib}")
    acquirer = item.find(".//d:adquirentes/d:item", ns)
    if acquirer is None or acquirer.get("cpfCnpj") != "111.444.777-35" \
            or acquirer.get("nome") != "FULANO DE TAL":
        raise Failure(f"the acquirer is not in the item: "
                      f"{None if acquirer is None else acquirer.attrib}")
    tax = item.find("d:calculoImposto", ns)
    if tax is None or tax.get("impostoDevido") != "2.850,00" or not tax.get(
            "faixasCalculoImposto", "").startswith("19.000,00;"):
        raise Failure(f"the item's tax is not the gain's: {None if tax is None else tax.attrib}")
    text = open(xml, encoding="utf-8").read()
    for figure in ("30.000,00", "19.000,00"):
        if figure not in text:
            raise Failure(f"the document does not carry {figure} (cost, gain)")
    ids = gcap.findall("d:ids/d:item", ns)
    if [i.get("cpf") for i in ids] != ["529.982.247-25"]:
        raise Failure(f"the statements are {[i.get('cpf') for i in ids]}")
    no_error_log(data)


def main():
    return scenario_main({"gain_export": scenario}, "gain_export", "capital-gain export")


if __name__ == "__main__":
    sys.exit(main())
