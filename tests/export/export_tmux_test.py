#!/usr/bin/python3
"""End-to-end tests of the hand-over to the authority's program in tmux.

kv2024 runs on the real terminal device over a fresh data folder. The authority's folder is
set through the menu "Envia p/ IRPF" > "Local do programa da Receita" as a user sets it;
the hash tool is a stand-in script of this test, named by the settings KV_JAVA and
KV_IHASH_JAR: given "-jar", the jar and the document, it writes the companion file (the
document's name with ".conf" in place of ".xml") and notes each run in a log.

Scenarios:
  save_with_transfer: the automatic transfer at the end of a declaration (menu code 65,
    "SIM") writes the document and its companion into the taxpayer's folder of the
    authority's program when the declaration is left saving.
  save_with_gain: a property sold in the base year, in the taxpayer's gain table of the
    folder with the results its gain form stores, is in the document written when the
    declaration is left saving: its item in the real-estate collection with the sale, the
    acquirer and the tax of the gain.
  batch_of_marked: two of three taxpayers marked in the pick grid of "Todos Cpfs
    selecionados" (menu code 62) are sent: two documents, none for the third.
  planted_link: a symbolic link at the taxpayer's document in the authority's folder is
    refused on screen, naming the file; the file it points at keeps its bytes.
  markup_in_names: a name holding "&", "<" and ">" reaches the document escaped; the
    closing message names the field that lost a "#".
  missing_jar: without the hash tool's jar the transfer's box names the jar and the folder
    it was looked for in.
  scratch_document: the temporary document is owner-only while the export runs and gone
    once the copy is in place.

Usage: export_tmux_test.py <kv2024> <shipped tables folder> <scenario>. Exit 77 (skip)
without tmux.
"""
import datetime
import os
import stat
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, append_rows, back_to_menu, leave, main_menu_shown,  # noqa: E402
                    run_scenario, started, table_rows)

SELECTION = "F1=Nome F2=CPF F3=Stat"
TRANSFERRED = "A declaração foi transferida para o programa da receita!"
WARNING = "Evite enviar declarações para a Receita"
# The "Envia p/ IRPF" menu: four menus right of "Declaração"; its items below the first.
SEND_MENU = 4
SEND_FIRST_ITEM = "Somente um contribuinte selecionado"
SENT_TWO = "2 de 2 declaração(ões) enviada(s) para o programa da Receita."
ITEM_MARKED, ITEM_ALWAYS, ITEM_FOLDER = 1, 4, 6

TAXPAYERS = [("11144477735", "ANA AMARAL"), ("52998224725", "BRUNO BARROS"),
             ("39053344705", "CARLA CUNHA")]

STAND_IN = """#!/usr/bin/python3
# Stand-in of Java running the authority's hash tool: -jar <jar> <document.xml> writes the
# companion; a jar that is not there ends it as Java ends.
import os, stat, sys
with open(sys.argv[0] + ".log", "a") as log:
    log.write(" ".join(sys.argv[1:]) + "\\n")
    # The export's temporary documents (DeclaNN.xml) standing while it runs, with their
    # permission bits, wherever the test's folders hold them.
    for folder, _, names in os.walk(os.path.dirname(sys.argv[0])):
        for name in names:
            if name.startswith("Decla") and name.endswith(".xml"):
                path = os.path.join(folder, name)
                bits = stat.S_IMODE(os.lstat(path).st_mode)
                log.write("temporario " + path + " " + oct(bits) + "\\n")
if len(sys.argv) > 2 and not os.path.isfile(sys.argv[2]):
    print("Error: Unable to access jarfile " + sys.argv[2])
    sys.exit(1)
if len(sys.argv) == 4 and sys.argv[1] == "-jar" and sys.argv[3].endswith(".xml"):
    with open(sys.argv[3][:-4] + ".conf", "w") as conf:
        conf.write("conferido\\n")
"""


def hash_tool(tmp, with_jar=True):
    """The stand-in script and its jar (none without `with_jar`); the settings that name
    them."""
    tool = os.path.join(tmp, "java-stand-in")
    with open(tool, "w") as f:
        f.write(STAND_IN)
    os.chmod(tool, os.stat(tool).st_mode | stat.S_IXUSR)
    jar = os.path.join(tmp, "IHash.jar")
    if with_jar:
        with open(jar, "w") as f:
            f.write("stand-in jar\n")
    return tool, [f"KV_JAVA={tool}", f"KV_IHASH_JAR={jar}", "KV_IHASH_SEGUNDOS=20"]


def folder_with_taxpayers(tmux, data, taxpayers, register=None):
    """A first run creates the folder's tables; the taxpayers are written into its register
    afterwards with an identification the export can carry (`register`: other values)."""
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [
        {"cpf": cpf, "nomecontr": name, "tipoend": "RUA", "endereco": "DAS FLORES",
         "numero": "10", "bairro": "CENTRO", "cep": "13015100", "municipio": "CAMPINAS",
         "uf": "SP", "codmuni": "6291", "dddtel": "19",
         "telefo": "32345678", "email": "contribuinte@example.com", **(register or {})}
        for cpf, name in taxpayers])


def send_menu(tmux, downs, shown):
    """The item `downs` steps below the first of the "Envia p/ IRPF" menu."""
    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "│ Declaração (Alt I)")
    # Right, one menu at a time, until the "Envia p/ IRPF" pull-down shows.
    for _ in range(SEND_MENU + 2):
        tmux.send("kv", "Right")
        try:
            tmux.wait_for("kv", SEND_FIRST_ITEM, timeout=1.0)
            break
        except Failure:
            continue
    tmux.wait_for("kv", SEND_FIRST_ITEM)
    tmux.send("kv", *["Down"] * downs, "Enter")
    tmux.wait_for("kv", shown)


def authority_folder(tmux, folder):
    """Menu code 67: the folder typed over the one shown, as a user types it."""
    send_menu(tmux, ITEM_FOLDER, "Pasta vazia não transfere p/a Receita")
    tmux.send("kv", "Home", "C-y")
    tmux.type("kv", folder)
    tmux.wait_gone("kv", "Pasta vazia não transfere p/a Receita")
    main_menu_shown(tmux, "kv")


def transfer_always(tmux):
    """Menu code 65, "SIM": every declaration is sent when it is left saving."""
    send_menu(tmux, ITEM_ALWAYS, "SIM - Envia para a receita ao terminar")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "ao terminar a declaração")
    back_to_menu(tmux, "Enter", "ao terminar a declaração")


def documents(authority, cpf):
    """The document and the companion of the taxpayer in the authority's folder."""
    folder = os.path.join(authority, cpf)
    base = os.path.join(folder, f"{cpf}-0000000000")
    return base + ".xml", base + ".conf"


def check_document(authority, cpf, name):
    xml, conf = documents(authority, cpf)
    for path in (xml, conf):
        if not os.path.isfile(path):
            listed = sorted(os.listdir(authority)) if os.path.isdir(authority) else []
            raise Failure(f"{path} was not written (the folder holds {listed})")
    try:
        root = ElementTree.parse(xml).getroot()
    except ElementTree.ParseError as error:
        raise Failure(f"{xml} is not well-formed: {error}")
    text = open(xml, encoding="utf-8").read()
    # The document writes the CPF with its punctuation in some attributes, bare in others.
    punctuated = f"{cpf[:3]}.{cpf[3:6]}.{cpf[6:9]}-{cpf[9:]}"
    if cpf not in text and punctuated not in text:
        raise Failure(f"{xml} does not carry the CPF {cpf}")
    if name not in text:
        raise Failure(f"{xml} does not carry the name {name!r}")
    if not root.tag.endswith("classe"):
        raise Failure(f"{xml} starts with the element {root.tag!r}")


def answer_transfers(tmux, wanted, timeout=60.0):
    """Enter on each message of a declaration handed over, until the screen shows
    `wanted` (the batch's closing summary)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = tmux.screen("kv")
        if wanted in shown:
            return
        if TRANSFERRED in shown:
            # The next declaration's box says the same: the Enter is given time to close
            # this one before the screen is read again.
            tmux.send("kv", "Enter")
            time.sleep(1.5)
        time.sleep(0.1)
    raise Failure(f"the screen never showed {wanted!r}:\n{tmux.screen('kv')}")


def save_and_transfer(tmux, data, gains=(), name=None, register=None, plant=None,
                      answers=(TRANSFERRED,), screens=None, with_jar=True):
    """The first taxpayer's declaration opened and left saving with the automatic
    transfer on; `gains` are rows of the folder's gain table written before the run,
    `name` and `register` his name and other register values, `plant` is called with the
    authority's folder before the run. Each text of `answers` is waited for on the screen
    and answered with Enter; `screens` gets the screen shown with each.
    Without `with_jar` the hash tool's jar is not there. Returns the authority's folder and
    the hash tool."""
    tool, settings = hash_tool(tmux.tmp, with_jar)
    authority = os.path.join(tmux.tmp, "irpf", "dados")
    os.makedirs(authority)
    cpf = TAXPAYERS[0][0]
    name = name or TAXPAYERS[0][1]
    folder_with_taxpayers(tmux, data, [(cpf, name)], register)
    if plant:
        plant(authority)
    if gains:
        append_rows(data, "IMP0724", gains)
    status = started(tmux, data, settings=settings)
    authority_folder(tmux, authority)
    transfer_always(tmux)

    tmux.send("kv", "M-i")
    tmux.wait_for("kv", SELECTION)
    tmux.type("kv", cpf)
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")
    # Leaving saving: the save warns that the authority's program should be closed, then
    # ends with the transfer and its message.
    tmux.send("kv", "M-t")
    tmux.wait_for("kv", WARNING, timeout=60.0)
    tmux.send("kv", "Enter")
    for text in answers:
        tmux.wait_for("kv", text, timeout=60.0)
        if screens is not None:
            screens.append(tmux.screen("kv"))
        tmux.send("kv", "Enter")
        tmux.wait_gone("kv", text)
    tmux.wait_for("kv", SELECTION)
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    return authority, tool


def scenario_save_with_transfer(tmux, data):
    cpf, name = TAXPAYERS[0]
    authority, tool = save_and_transfer(tmux, data)
    check_document(authority, cpf, name)
    runs = open(tool + ".log").read().splitlines()
    if not runs or not runs[0].startswith("-jar "):
        raise Failure(f"the hash tool was not run with -jar: {runs!r}")


def scenario_save_with_gain(tmux, data):
    cpf, name = TAXPAYERS[0]
    gain = {"cpf": cpf, "cpfalien": cpf, "bem_nro": 1, "tipo_bem": 1, "codnatur": 1,
            "espc_bem": "CASA NA RUA DAS PALMEIRAS", "data_adq": datetime.date(2015, 3, 10),
            "data_ali": datetime.date(2023, 7, 20), "val_ali": 500000.0,
            "cus_atual": 300000.0, "parcompra": "N", "ven_prazo": "N", "vendaant": "N",
            "peq_valor": "N", "unic_imov": "N", "usu_440": "S", "maisde1": "N",
            "cpfadq": "52998224725", "nome_adq": "BRUNO BARROS", "ufimo": "SP",
            "numimo": "7", "endeimo": "DAS PALMEIRAS",
            # The results the gain form stores with the record.
            "gan_triv": 200000.0, "val_tribu": 200000.0, "val_imposv": 30000.0,
            "perimp": 15.0, "val_recol": 500000.0}
    authority, _ = save_and_transfer(tmux, data, [gain])
    check_document(authority, cpf, name)
    xml, _ = documents(authority, cpf)
    ns = {"d": ElementTree.parse(xml).getroot().tag.split("}")[0].strip("{")}
    root = ElementTree.parse(xml).getroot()
    items = root.findall(".//d:gcap/d:bensImoveis/d:item", ns)
    if len(items) != 1:
        raise Failure(f"{len(items)} real-estate items in the document, not 1")
    item = items[0]
    expected = {"valorAlienacao": "500.000,00", "dataAlienacao": "20/07/2023",
                "codigoOperacao": "0001", "cpf": "111.444.777-35"}
    for attribute, value in expected.items():
        if item.get(attribute) != value:
            raise Failure(f"{attribute} is {item.get(attribute)!r}, not {value!r}")
    acquirer = item.find("d:bemImovel/d:adquirentes/d:item", ns)
    if acquirer is None or acquirer.get("cpfCnpj") != "529.982.247-25":
        raise Failure("the acquirer is not in the item")
    tax = item.find("d:calculoImposto", ns)
    if tax is None or tax.get("impostoDevido") != "30.000,00" or not tax.get(
            "faixasCalculoImposto", "").startswith("200.000,00;0,00;200.000,00 "):
        raise Failure(f"the item's tax is not the gain's: {None if tax is None else tax.attrib}")
    ids = root.findall(".//d:gcap/d:ids/d:item", ns)
    if [i.get("cpf") for i in ids] != ["111.444.777-35"]:
        raise Failure(f"the statements are {[i.get('cpf') for i in ids]}")


def scenario_planted_link(tmux, data):
    """A link planted at the taxpayer's document in the authority's folder, pointing at
    another file: the export refuses it naming the file, says the declaration was not
    transferred, and the other file keeps its bytes."""
    cpf, _ = TAXPAYERS[0]
    victim = os.path.join(tmux.tmp, "alheio.txt")
    with open(victim, "w") as f:
        f.write("conteudo alheio\n")

    def plant(authority):
        xml, _ = documents(authority, cpf)
        os.makedirs(os.path.dirname(xml))
        os.symlink(victim, xml)

    screens = []
    authority, tool = save_and_transfer(
        tmux, data, plant=plant, screens=screens,
        answers=("link simbólico, recusado", "A declaração NÃO foi transferida"))
    if f"{cpf}-0000000000.xml" not in screens[0]:
        raise Failure(f"the refusal does not name the document:\n{screens[0]}")
    if open(victim).read() != "conteudo alheio\n":
        raise Failure("the file the link points at was written")
    xml, conf = documents(authority, cpf)
    if not os.path.islink(xml) or os.path.exists(conf):
        raise Failure(f"the taxpayer's folder holds {sorted(os.listdir(os.path.dirname(xml)))}")
    if os.path.exists(tool + ".log"):
        raise Failure("the hash tool ran on a refused document")


def scenario_missing_jar(tmux, data):
    """The hash tool's jar is not where the settings say: the transfer fails with a box
    that names the jar and the folder it was looked for in (Java is there), and nothing
    stays in the authority's folder."""
    cpf, _ = TAXPAYERS[0]
    screens = []
    authority, tool = save_and_transfer(
        tmux, data, with_jar=False, screens=screens,
        answers=("Não foi encontrado o arquivo IHash.jar", "A declaração NÃO foi transferida"))
    box = screens[0]
    # The folder may be cut by the box's width: its last part is enough to know it.
    if "procurado na pasta" not in box or os.path.basename(tmux.tmp) not in box:
        raise Failure(f"the box does not say where the jar was looked for:\n{box}")
    if "JAVA" in box:
        raise Failure(f"the box blames Java, which is installed:\n{box}")
    if os.path.exists(os.path.join(authority, cpf)):
        raise Failure(f"the taxpayer's folder stayed: {sorted(os.listdir(os.path.join(authority, cpf)))}")


def scenario_scratch_document(tmux, data):
    """The temporary document, the whole declaration, is readable by its owner only while
    the export runs (the hash tool's stand-in finds it so) and gone once the copy is in
    place."""
    cpf, name = TAXPAYERS[0]
    authority, tool = save_and_transfer(tmux, data)
    check_document(authority, cpf, name)
    seen = [line.split() for line in open(tool + ".log") if line.startswith("temporario ")]
    if not seen:
        raise Failure("the hash tool's run found no temporary document to look at")
    for _, path, bits in seen:
        if bits != "0o600":
            raise Failure(f"{path} was readable beyond its owner ({bits}) while the export ran")
    left = [os.path.join(folder, n) for folder, _, names in os.walk(tmux.tmp) for n in names
            if n.startswith("Decla") and n.endswith(".xml")]
    if left:
        raise Failure(f"the temporary document stayed after the export: {left}")


def scenario_markup_in_names(tmux, data):
    """A name with "&", "<" and ">" and a complement with "#": the name reaches the document
    as typed (escaped), and the closing message names the field whose "#" the document
    could not take."""
    cpf, _ = TAXPAYERS[0]
    name = "ANA & FILHOS <B>"
    screens = []
    authority, _ = save_and_transfer(tmux, data, name=name, register={"complem": "APTO #12"},
                                     screens=screens)
    check_document(authority, cpf, "ANA &amp; FILHOS &lt;B&gt;")
    xml, _ = documents(authority, cpf)
    contribuinte = next(e for e in ElementTree.parse(xml).getroot() if e.tag.endswith("contribuinte"))
    if contribuinte.get("complemento") != "APTO  12":
        raise Failure(f"complemento is {contribuinte.get('complemento')!r}")
    if "complemento" not in screens[0] or "Caracteres não aceitos" not in screens[0]:
        raise Failure(f"the closing message does not name the field changed:\n{screens[0]}")


def scenario_batch_of_marked(tmux, data):
    tool, settings = hash_tool(tmux.tmp)
    authority = os.path.join(tmux.tmp, "irpf", "dados")
    os.makedirs(authority)
    folder_with_taxpayers(tmux, data, TAXPAYERS)
    status = started(tmux, data, settings=settings)
    authority_folder(tmux, authority)

    send_menu(tmux, ITEM_MARKED, WARNING)
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Seleciona declaração")
    # The pick grid lists the register in name order: ANA and BRUNO, the first two rows,
    # are marked in the mark column (each Enter goes on to the next row).
    for _ in range(2):
        tmux.type("kv", "S")
        time.sleep(0.3)
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Seleciona declaração")
    answer_transfers(tmux, SENT_TWO)
    back_to_menu(tmux, "Enter", SENT_TWO)
    leave(tmux, "kv", status)

    marks = {(r["CPF"] or "").strip(): (r["IMPRE"] or "").strip() for r in table_rows(data, "IMP0924")}
    if [marks.get(cpf) for cpf, _ in TAXPAYERS] != ["S", "S", ""]:
        raise Failure(f"the pick grid left the marks {marks!r}")
    for cpf, name in TAXPAYERS[:2]:
        check_document(authority, cpf, name)
    unmarked = os.path.join(authority, TAXPAYERS[2][0])
    if os.path.exists(unmarked):
        raise Failure(f"the taxpayer not marked was sent: {sorted(os.listdir(unmarked))}")


SCENARIOS = {
    "save_with_transfer": scenario_save_with_transfer,
    "save_with_gain": scenario_save_with_gain,
    "batch_of_marked": scenario_batch_of_marked,
    "planted_link": scenario_planted_link,
    "markup_in_names": scenario_markup_in_names,
    "missing_jar": scenario_missing_jar,
    "scratch_document": scenario_scratch_document,
}


if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "export"))
