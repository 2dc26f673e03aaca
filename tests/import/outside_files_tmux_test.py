#!/usr/bin/python3
"""End-to-end tests of the import window's items for outside files, typed as a user does.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder (the program's
and the taxpayers' tables); the main menu's Importação opens the import window, whose
item takes the folder dialog, the pick list and the counters box. The tables left are
read back with dbfread, a reader independent of ours.
- lcdpr: "Arquivo LCDPR" imports the LCDPR export's own file of a registered taxpayer
  (his properties, cash book and accounts replaced); a second file marked but gone
  before its turn is reported with the system's error number.
- monthly_tax: "C.Leao txt" / "Importar dados" posts a CPF + "Leao.txt" text into the
  income from individuals, month by month; posted a second time it does not count its
  income twice.
- asset_list_xml: "Bens no formato XML" creates the asset list of a taxpayer without one
  (on the question) from the items of his CPF, and reports an item of another CPF.
- auxiliary_tables: "Arquivos Auxiliares" copies last year's auxiliary tables over this
  installation's.
- income_statement: "Informe de Rendimento pela Nimbora" / "Importar dados" posts a
  cloud income statement of a taxpayer who is in another folder of the terminal into
  that folder; the current folder's tables are untouched and it is current again.
- payroll_other_folder: "Comprovante" imports a FOLHA.TXT and transfers its statement
  into the other folder of the terminal that holds its taxpayer.

Usage: outside_files_tmux_test.py <kv2024> <shipped tables folder> <scenario>
Exit 77 (skip) without tmux.
"""
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, HERE)
from kvtmux import (Failure, append_rows, leave, main_menu_shown, run_scenario, started,  # noqa: E402
                    table_rows)
from kvimport import started_window, window_left  # noqa: E402
from import_window_tmux_test import (close_boxes, counters, folders,  # noqa: E402
                                     replace_field)

SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
ANA = ("11144477735", "ANA AMARAL")
JOSE = ("12345678909", "JOSE DA SILVA   FILHO")
# The items of the window's first menu, from its top: the hot letter "A" serves two.
ITEMS = ["KV20", "Quillmar", "Arquivos Auxiliares", "Bens no formato TXT",
         "Bens no formato XML", "Comprovante", "C.Leao txt", "Informe de Rendimento",
         "Arquivo LCDPR"]


def first_run(tmux, data, register=()):
    """The program started once on the fresh folder (its tables made) and left; the
    register then gets the taxpayers given."""
    status = started(tmux, data)
    leave(tmux, "kv", status)
    if register:
        append_rows(data, "IMP0924", [{"cpf": c, "nomecontr": n} for c, n in register])


def choose(tmux, item, *submenu):
    """The item of the window's first menu reached with the arrows, its submenu's item by
    its hot letter."""
    tmux.send("kv", "M-F10")
    tmux.wait_for("kv", "Arquivo LCDPR")
    for _ in range(ITEMS.index(item)):
        tmux.send("kv", "Down")
    tmux.send("kv", "Enter")
    for text, key in submenu:
        tmux.wait_for("kv", text)
        tmux.send("kv", key)


def pick_all(tmux, *names):
    """Every row of the pick list marked, the pick left."""
    tmux.wait_for("kv", "Seleção para a importação")
    for name in names:
        tmux.wait_for("kv", name)
    tmux.send("kv", "M-+")
    time.sleep(0.3)
    tmux.send("kv", "Escape")


def lines_shown(tmux, *texts):
    """Each text on the screen now (a box's line), else the screen in the failure."""
    screen = tmux.screen("kv")
    for text in texts:
        if text not in screen:
            raise Failure(f"the screen lacks {text!r}:\n{screen}")
    return screen


def end_window(tmux, status):
    window_left(tmux, status)


def scenario_lcdpr(tmux, data):
    first_run(tmux, data, [JOSE])
    origin = os.path.join(tmux.tmp, "lcdpr")
    os.makedirs(origin)
    fixture = os.path.join(SOURCE, "tests", "export", "expected", "lcdpr_basico.txt")
    shutil.copyfile(fixture, os.path.join(origin, "LCDPR2024-12345678909.txt"))
    shutil.copyfile(fixture, os.path.join(origin, "LCDPR_copia.txt"))
    status = started_window(tmux, data)
    choose(tmux, "Arquivo LCDPR")
    tmux.wait_for("kv", "Importação do Livro Caixa Digital Produtor Rural")
    tmux.wait_for("kv", "Drive e a Pasta  LCDPR")
    folders(tmux, origin, data)
    tmux.wait_for("kv", "Seleção para a importação")
    tmux.wait_for("kv", "LCDPR 2023")
    # The copy goes while the pick list shows: its turn cannot open it.
    os.remove(os.path.join(origin, "LCDPR_copia.txt"))
    pick_all(tmux, JOSE[1])
    tmux.wait_for("kv", "Convertidos        1│")
    counters(tmux, (("A converter", 2), ("Convertidos", 1), ("Já existente", 0),
                    ("Não converter", 1), ("Faltam ......", 0)))
    tmux.wait_for("kv", "[ OK ]")
    lines_shown(tmux, "Erro de leitura do arquivo LCDPR_copia.txt. Erro do Dos  2")
    close_boxes(tmux)
    end_window(tmux, status)
    properties = sorted((r["CPF"], int(r["I2R_00"]), r["I2R_01"].strip())
                        for r in table_rows(data, "IMP1624"))
    if properties != [(JOSE[0], 1, "SITIO BOA VISTA"), (JOSE[0], 2, "FAZENDA RIO CLARO")]:
        raise Failure(f"the properties are {properties}")
    book = [(r["DESCR"].strip(), r["TIPOCR"], r["VALOR"]) for r in table_rows(data, "IMP1924")]
    if len(book) != 5 or ("VENDA DE MILHO   SAFRA", "C", 1000.0) not in book or \
            ("TARIFA", "D", 0.29) not in book:
        raise Failure(f"the cash book is {book}")
    accounts = sorted(r["NOM_BANCO"].strip() for r in table_rows(data, "IMP2124"))
    if accounts != ["BANCO DO BRASIL", "Dinheiro"]:
        raise Failure(f"the accounts are {accounts}")
    register = [r for r in table_rows(data, "IMP0924") if r["CPF"] == JOSE[0]]
    if [(r["ENDERECO"].strip(), r["TEMRURAL"], r["NUSUAT"].strip()) for r in register] != \
            [("DAS FLORES", "S", "")]:
        raise Failure(f"the register holds {register}")


def leao_line(month, payer, cpf, value):
    return f"{month};{payer};{cpf};{value};"


def income_rows(data, cpf):
    return sorted((r["I1_1"], r["I1_41"], r["I1_2"].strip(), r["I1_3"].strip(), r["I1_4"],
                   r["I1_403"], r["I1_404"])
                  for r in table_rows(data, "IMP0224") if r["CPF"] == cpf)


def scenario_monthly_tax(tmux, data):
    first_run(tmux, data, [ANA])
    origin = os.path.join(tmux.tmp, "leao")
    os.makedirs(origin)
    with open(os.path.join(origin, f"{ANA[0]}Leao.txt"), "w", encoding="cp1252",
              newline="") as f:
        f.write(leao_line("03", "JOÃO", "52998224725", "1.500,00") + "\r\n")
        f.write(leao_line("04", "MARIA", "52998224725", "1500") + "\r\n99;\r\n")
    # The payer's name is written without its accent.
    want = [("F", "T", "JOAO", "52998224725", 1500.0, 1500.0, 0.0),
            ("F", "T", "MARIA", "52998224725", 15.0, 0.0, 15.0)]
    status = started_window(tmux, data)
    for run in range(2):
        choose(tmux, "C.Leao txt", ("Importar dados", "i"))
        tmux.wait_for("kv", "Importação do Livro Caixa de arquivos CPFLEAO.TXT")
        folders(tmux, origin, data)
        pick_all(tmux, ANA[1])
        tmux.wait_for("kv", "Convertidos        1│")
        counters(tmux, (("A converter", 1), ("Convertidos", 1), ("Já existente", 0),
                        ("Não converter", 0), ("Faltam ......", 0)))
        tmux.wait_for("kv", "[ OK ]")
        lines_shown(tmux, "Feitos    2 lançamentos")
        close_boxes(tmux)
        if run == 0:
            # The rows are written when the import ends, before the window is left.
            if income_rows(data, ANA[0]) != want:
                raise Failure(f"the income rows are {income_rows(data, ANA[0])}")
    end_window(tmux, status)
    if income_rows(data, ANA[0]) != want:
        raise Failure(f"posted again, the income rows are {income_rows(data, ANA[0])}")


def asset_item(cpf, item, description, before, after, code="11"):
    # The attributes in the order the reader takes them.
    return (f'  <item CPF="{cpf}" nItem="{item}" Discriminacao="{description}" '
            f'ExercicioAnter="{before}" ExercicioAtual="{after}" codigo="{code}" '
            f'logradouro="RUA A" numero="10" complemento="..." bairro="CENTRO" cep="1001000" '
            f'nomeMunicipio="SAO PAULO" uf="SP" Codpais="105" dataAquisicao="10/05/2015"/>\n')


def scenario_asset_list_xml(tmux, data):
    first_run(tmux, data, [ANA])
    origin = os.path.join(tmux.tmp, "bens")
    os.makedirs(origin)
    with open(os.path.join(origin, f"Bens{ANA[0]}.xml"), "w", encoding="cp1252") as f:
        f.write('<?xml version="1.0"?>\n<bens>\n')
        f.write(asset_item(ANA[0], 1, "CASA NA PRAIA", "1.000,00", "2.500,50"))
        f.write(asset_item("52998224725", 2, "DE OUTRO", "1,00", "1,00"))
        f.write(asset_item(ANA[0], 3, "APARTAMENTO", "300.000,00", "300.000,00", "12"))
        f.write("</bens>\n")
    status = started_window(tmux, data)
    choose(tmux, "Bens no formato XML")
    tmux.wait_for("kv", "Importação dos Bens buscando dados dos arquivos .XML")
    tmux.wait_for("kv", "Drive e a Pasta  do Arquivo com a extensao .XML")
    folders(tmux, origin, data)
    pick_all(tmux, ANA[1])
    tmux.wait_for("kv", "não encontrada! Cria uma nova?")
    lines_shown(tmux, "Declaração de Bens do CPF 111.444.777-35")
    tmux.send("kv", "s")
    tmux.wait_for("kv", "Convertidos        1│")
    counters(tmux, (("A converter", 1), ("Convertidos", 1), ("Já existente", 0),
                    ("Não converter", 0), ("Faltam ......", 0)))
    tmux.wait_for("kv", "[ OK ]")
    lines_shown(tmux, "o bem é do CPF 52998224725")
    close_boxes(tmux)
    end_window(tmux, status)
    assets = sorted((r["CPF"], int(r["I7_1"]), r["I7_2"].strip(), r["I7_3"], r["I7_4"],
                     int(r["I7_5"]), r["CEPIMO"], r["COMPIMO"].strip())
                    for r in table_rows(data, "IMP0424"))
    want = [(ANA[0], 1, "CASA NA PRAIA", 1000.0, 2500.5, 11, "01001000", ""),
            (ANA[0], 3, "APARTAMENTO", 300000.0, 300000.0, 12, "01001000", "")]
    if assets != want:
        raise Failure(f"the asset rows are {assets}")


def aux_table(path, names):
    import dbf
    table = dbf.Table(path, "nome C(20)", codepage="cp1252", dbf_type="db3")
    table.open(dbf.READ_WRITE)
    for n in names:
        table.append({"nome": n})
    table.close()


def scenario_auxiliary_tables(tmux, data):
    first_run(tmux, data)
    # Last year's installation holds the auxiliary tables of this one (the program's
    # own as they are) and a table of the office's with other rows than this year's.
    last = os.path.join(tmux.tmp, "kv2023")
    os.makedirs(last)
    for n in os.listdir(data):
        if n.upper().startswith("AUX") and n.upper().endswith(".DBF"):
            shutil.copyfile(os.path.join(data, n), os.path.join(last, n))
    aux_table(os.path.join(data, "AUXFON.DBF"), ["DESTE ANO"])
    aux_table(os.path.join(last, "AUXFON.DBF"), ["FONTE UM", "FONTE DOIS"])
    status = started_window(tmux, data)
    choose(tmux, "Arquivos Auxiliares")
    tmux.wait_for("kv", "Essa opção busca para o ano atual os arquivos")
    lines_shown(tmux, "ao endereço onde foram instalados os programas.")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Copia dos arquivos auxiliares usado no ano anterior.")
    tmux.wait_for("kv", "Drive e a Pasta  KV2023")
    folders(tmux, last, data)
    tmux.wait_gone("kv", "Copia dos arquivos auxiliares usado no ano anterior.")
    tmux.wait_for("kv", "Buscar de programas da Dravenco")
    if "[ OK ]" in tmux.screen("kv"):
        raise Failure(f"the copy says:\n{tmux.screen('kv')}")
    end_window(tmux, status)
    rows = [r["NOME"].strip() for r in table_rows(data, "AUXFON")]
    if rows != ["FONTE UM", "FONTE DOIS"]:
        raise Failure(f"AUXFON holds {rows}")
    # A table that last year's installation lacks stops the copy with its message.
    os.remove(os.path.join(last, "AUXFON.DBF"))
    status = started_window(tmux, data)
    choose(tmux, "Arquivos Auxiliares")
    tmux.wait_for("kv", "Essa opção busca para o ano atual os arquivos")
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Drive e a Pasta  KV2023")
    folders(tmux, last, data)
    tmux.wait_for("kv", "não encontrado!")
    lines_shown(tmux, "kv2023/AUXFON.DBF não encontrado! Ele fica",
                "na pasta onde o KV2023 foi instalado")
    close_boxes(tmux)
    end_window(tmux, status)
    if [r["NOME"].strip() for r in table_rows(data, "AUXFON")] != ["FONTE UM", "FONTE DOIS"]:
        raise Failure("the refused copy changed AUXFON")


def statement(cpf, name, exercise="2024"):
    pairs = {1: "5000000", 5: "300000", 8: "5050"}
    xml = (f'<?xml version="1.0"?>&#xD;&#xA;<informe Ano="2023" Exercicio="{exercise}" '
           f'CNPJ="12.345.678/0001-95" NomeEmpresarial="EMPRESA SA" CPF="{cpf}" '
           f'NomeCompleto="{name}">\n')
    for n in range(1, 16):
        description = "BOLSA ESTAGIO" if n == 8 else ""
        xml += f'  <linha Descr="{description}" Valor="{pairs.get(n, "0")}"/>\n'
    return xml + "</informe>\n"


def year_tables(folder):
    return {n: open(os.path.join(folder, n), "rb").read() for n in os.listdir(folder)
            if n.upper().startswith("IMP") and n.upper().endswith("24.DBF")}


def second_folder(tmux, data, register):
    """A second folder of the terminal's list: the year tables of a fresh folder, its
    register with the taxpayers given."""
    other = os.path.join(tmux.tmp, "outra")
    os.makedirs(other)
    for n in year_tables(data):
        shutil.copyfile(os.path.join(data, n), os.path.join(other, n))
    append_rows(other, "IMP0924", [{"cpf": c, "nomecontr": n} for c, n in register])
    append_rows(data, "DIRET00", [{"diretor": other, "selec": "N"}])
    return other


def scenario_income_statement(tmux, data):
    first_run(tmux, data)
    other = second_folder(tmux, data, [ANA])
    before = year_tables(data)
    origin = os.path.join(tmux.tmp, "nuvem")
    os.makedirs(origin)
    with open(os.path.join(origin, "informe_anaxml.xml"), "w", encoding="cp1252") as f:
        f.write(statement("111.444.777-35", ANA[1]))
    status = started_window(tmux, data)
    choose(tmux, "Informe de Rendimento", ("Importar dados", "i"))
    tmux.wait_for("kv", "Importação do Informe de Rendimentos da Nimbora")
    tmux.wait_for("kv", "Drive e a Pasta para enviar dados para a Nimbora")
    replace_field(tmux, origin)
    time.sleep(0.3)
    tmux.send("kv", "Escape")
    pick_all(tmux, ANA[1])
    tmux.wait_for("kv", "Convertidos        1│")
    counters(tmux, (("A converter", 1), ("Convertidos", 1), ("Já existente", 0),
                    ("Não converter", 0), ("Faltam ......", 0)))
    close_boxes(tmux)
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    # The folder current before is current again.
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    lines_shown(tmux, f"Pasta atual....{data}")
    tmux.send("kv", "Escape")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    income = [(r["CPF"], r["I1_1"], r["I1_2"].strip(), r["I1_3"].strip(), r["I1_4"], r["I1_5"],
               r["I1_9"], r["I1_35"].strip()) for r in table_rows(other, "IMP0224")]
    if income != [(ANA[0], "J", "EMPRESA SA", "12.345.678/0001-95", 50000.0, 3000.0, 50.5,
                   "BOLSA ESTAGIO")]:
        raise Failure(f"the other folder's income rows are {income}")
    held = [r["NUSUAT"].strip() for r in table_rows(other, "IMP0924")]
    if held != [""]:
        raise Failure(f"the taxpayer is left held: {held}")
    changed = sorted(n for n, b in before.items() if year_tables(data).get(n) != b)
    if changed:
        raise Failure(f"the current folder's tables changed: {changed}")


def scenario_payroll_other_folder(tmux, data):
    """A FOLHA.TXT imported into the statements, then transferred: its taxpayer is in no
    register of the current folder but in another folder of the terminal, and is posted
    there without the question for a taxpayer in no folder."""
    first_run(tmux, data)
    other = second_folder(tmux, data, [ANA])
    before = year_tables(data)
    origin = os.path.join(tmux.tmp, "folha")
    os.makedirs(origin)
    amounts = ["1000.50", "100.00"] + ["0"] * 14
    line = ",".join([f'"{ANA[0]}"', f'"{ANA[1]}"', '"EMPRESA UM"', '"12345678000195"'] +
                    amounts[:12] + ['""', '""', '""'] + ["0"] * 10)
    with open(os.path.join(origin, "folha.txt"), "w", encoding="cp1252", newline="") as f:
        f.write(line + "\r\n")
    status = started_window(tmux, data)
    choose(tmux, "Comprovante", ("Importar dados", "i"))
    tmux.wait_for("kv", "Drive e pasta do Arquivo FOLHA.TXT")
    replace_field(tmux, origin)
    tmux.wait_for("kv", "Importado    1 contribuinte")
    close_boxes(tmux)
    choose(tmux, "Comprovante", ("Transferir dados", "t"))
    tmux.wait_for("kv", "Encontrando um CPF igual")
    tmux.send("kv", "n")
    tmux.wait_for("kv", "Transferência")
    if "não está" in tmux.screen("kv"):
        raise Failure(f"asked for a taxpayer of another folder:\n{tmux.screen('kv')}")
    lines_shown(tmux, "De ...........   1 registros", "Lancou........   1",
                "Novos.........   1")
    close_boxes(tmux)
    end_window(tmux, status)
    income = [(r["CPF"], r["I1_1"], r["I1_2"].strip(), r["I1_3"].strip(), r["I1_4"], r["I1_5"])
              for r in table_rows(other, "IMP0224")]
    if income != [(ANA[0], "J", "EMPRESA UM", "12.345.678/0001-95", 1000.5, 0.0)]:
        raise Failure(f"the other folder's income rows are {income}")
    changed = sorted(n for n, b in before.items() if year_tables(data).get(n) != b)
    if changed:
        raise Failure(f"the current folder's tables changed: {changed}")
    if table_rows(data, "FOLHAPG"):
        raise Failure("the posted statement stays in the statements' table")


SCENARIOS = {"lcdpr": scenario_lcdpr,
             "monthly_tax": scenario_monthly_tax,
             "asset_list_xml": scenario_asset_list_xml,
             "auxiliary_tables": scenario_auxiliary_tables,
             "income_statement": scenario_income_statement,
             "payroll_other_folder": scenario_payroll_other_folder}

if __name__ == "__main__":
    sys.exit(run_scenario(SCENARIOS, "import window"))
