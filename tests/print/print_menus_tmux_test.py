#!/usr/bin/python3
"""print_menus_tmux_test.py: the printout's menus, selection, groups and run options as a
user drives them.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder; taxpayers are
written into the register by python3-dbf. Where a run prints, it prints to an IPP
Everywhere printer the test starts on the loopback (see print_tmux_test.py).

Scenarios:
- menus: with the taxpayer selection of "Imprime os itens selecionados" open and a CPF
  half typed, "Mostra a Selecao" of the main menu shows the print selection over it and
  the form keeps what was typed; "Quem imprimir" > "Vários" works over it too; then
  "Imprime os itens selecionados" leaves the open selection and starts the run of the new
  selection (the marking grid), and "Somente um contribuinte selecionado" of "Envia p/
  IRPF" chosen over the selection starts the sending (its notice, then its own taxpayer
  selection).
- gains: a whole declaration of a taxpayer without capital gains never says it prints a
  capital-gain statement; one with a gain names it by its number and prints its statement.
- gain_statement: a movable gain typed into the gain form (as gain_form_tmux_test.py types
  it) is printed with "Ganho de capital" for one taxpayer: the kind chosen in its box, the
  gain's number typed, no other gain; the print file carries the figures the form showed.
- group: "Grupo selecionado" > "Sim = Criar um novo grupo": the group name is typed inside
  its box (nothing of it stays on the screen), the marking grid opens, the taxpayer marked
  there is the group written to its file and the one printed.
- fees: the fee list of the marked taxpayers is printed once for the run, with each
  taxpayer's time, size and fees at the office's rates.
- cadastre: the full cadastre of every taxpayer in the order of the birth month, March
  alone: the questions of the run answered as a user does (the month in the month
  dialog), the portal-credentials question answered with Enter ("Não" is first): one list
  titled with the month, only those born in March, no password.
- cadastre_all_folders: the short cadastre of "todas Pastas" with a second taxpayer folder
  in the list: one list of the taxpayers of both folders, in name order, counted once.
- labels: the media labels "Pimaco 8296" of the two marked taxpayers: one row of three
  labels for the run, the third left empty, the unmarked taxpayer left out.
- options: the questions of the report kinds asked before the run, answered as a user
  does: the usage report of one user lists only that user's sessions; the notes of the
  marked taxpayers of a status range print the warnings of those in it and skip the others; the letter asks its name, refuses
  a missing one and prints an existing one merged with the taxpayer; the pre-printed DARF asks its offset.

Usage: print_menus_tmux_test.py <kv2024> <shipped tables folder> <scenario>. Exit 77
(skip) without tmux, ippeveprinter, dbus-daemon or pdftotext.
"""
import datetime
import glob
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import (Failure, append_rows, back_to_menu, expect, leave, leave_declaration,  # noqa: E402
                    main_menu_shown, run_scenario, start_declaration, started, walk)
from print_tmux_test import (NOT_BUILT, Printer, open_menu, pdf_pages,  # noqa: E402
                             set_terminal_row, tools_missing)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "capgain"))
import gain_form_tmux_test as gain_form  # noqa: E402

ANA, BRUNO, CARLA = "11144477735", "52998224725", "39053344705"
SELECTION_BOX = "Seleçao para impressão"
CPF_FRAME = "C P F"
GRID = "Impressão de vários contribuintes"


def fresh_program(tmux, data, taxpayers, printer=None, fields=None):
    """A first run makes the folder's tables; the register then gets the taxpayers (CPF,
    name, marked, status, and the fields given for the CPF) and their totals, and the
    terminal prints on the printer."""
    status = started(tmux, data)
    leave(tmux, "kv", status)
    append_rows(data, "IMP0924", [dict({"cpf": cpf, "nomecontr": name, "impre": marked, "estatus": estatus},
                                       **(fields or {}).get(cpf, {}))
                                  for cpf, name, marked, estatus in taxpayers])
    append_rows(data, "IMP0124", [{"cpf": cpf, "i13_44": 1000.0} for cpf, _, _, _ in taxpayers])
    if printer:
        set_terminal_row(data, "LISTAIMP", nomeimp=printer.uri())
    set_terminal_row(data, "CONFIG", mosimp="N", mostel="N")


def pick(tmux, steps, downs, shown=None):
    """The item `downs` rows below the first of the menu `steps` menus right (negative:
    left) of "Declaração"; a submenu item is reached with Right and `shown` awaited."""
    open_menu(tmux, steps, shown or "Declaração")
    for _ in range(downs):
        tmux.send("kv", "Down")
        time.sleep(0.2)


def choose(tmux, steps, downs, sub_downs=None, sub_shown=None):
    pick(tmux, steps, downs)
    if sub_downs is not None:
        tmux.send("kv", "Right")
        tmux.wait_for("kv", sub_shown)
        for _ in range(sub_downs):
            tmux.send("kv", "Down")
            time.sleep(0.2)
    tmux.send("kv", "Enter")
    time.sleep(0.3)


def what_to_print(tmux, downs):
    """ "1- O que imprimir" > the report kind `downs` rows below "IRenda modo Receita"."""
    choose(tmux, 2, 0, downs, "IRenda modo Receita")


def who_prints(tmux, downs):
    """ "4 - Quem imprimir" > the item `downs` rows below "Individual"."""
    choose(tmux, 2, 3, downs, "Grupo selecionado")


def print_items(tmux):
    """ "Imprime os itens selecionados" of the "Impressão" menu."""
    open_menu(tmux, -4, "Imprime os itens selecionados")
    tmux.send("kv", "Enter")


def show_selection(tmux):
    """ "Mostra a Selecao" of the "Impressão" menu."""
    open_menu(tmux, -4, "Imprime os itens selecionados")
    tmux.send("kv", "Down")
    time.sleep(0.2)
    tmux.send("kv", "Enter")


def answer_notices(tmux, printer, timeout=40, screens=None):
    """Answers the notices of reports not built yet until the printer has a new job; the
    pages of that job. The screens seen meanwhile go to `screens` when given. A new job is
    one that no earlier call handed back: the key that starts the printout comes before
    this call, and a quick printout may be at the printer already."""
    def jobs():
        return set(glob.glob(os.path.join(printer.spool, "**", "*.pdf"), recursive=True))

    before = getattr(printer, "jobs_handed_back", set())
    deadline = time.monotonic() + timeout
    new = []
    while not new and time.monotonic() < deadline:
        screen = tmux.screen("kv")
        if screens is not None:
            screens.append(screen)
        if NOT_BUILT in screen:
            tmux.send("kv", "Enter")
            tmux.wait_gone("kv", NOT_BUILT)
        time.sleep(0.1)
        new = sorted(jobs() - before)
    if len(new) != 1:
        raise Failure(f"the printer got {new} besides {sorted(before)}; the screen:\n{tmux.screen('kv')}")
    printer.jobs_handed_back = before | set(new)
    # The printer finishes writing it, and the program finishes sending it (keys typed
    # before it waits again would reach it split).
    time.sleep(1.5)
    return pdf_pages(new[0])


def menus(tmux, data):
    fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1), (BRUNO, "BRUNO BARROS", " ", 1)])
    status = started(tmux, data)
    print_items(tmux)
    tmux.wait_for("kv", CPF_FRAME)
    tmux.run("send-keys", "-t", "kv", "-l", "11144")
    tmux.wait_for("kv", "111.44 .   -")
    # The print selection, shown over the open form.
    show_selection(tmux)
    tmux.wait_for("kv", SELECTION_BOX)
    expect(tmux, "1 IRenda modo Receita", "4 Individual")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", SELECTION_BOX)
    # The form is still open with what was typed; the choice of who prints works over it.
    expect(tmux, CPF_FRAME, "111.44 .   -")
    who_prints(tmux, 1)  # "Vários"
    tmux.wait_gone("kv", "Grupo selecionado")
    show_selection(tmux)
    tmux.wait_for("kv", SELECTION_BOX)
    expect(tmux, "4 Vários")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", SELECTION_BOX)
    expect(tmux, "111.44 .   -")
    # Printing now leaves the open selection and runs the new one: the marking grid.
    print_items(tmux)
    tmux.wait_for("kv", GRID)
    if "111.44 .   -" in tmux.screen("kv"):
        raise Failure(f"the selection of one taxpayer is still open under the grid:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", "Nenhum CPF selecionado para a impressão")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Nenhum CPF selecionado para a impressão")
    main_menu_shown(tmux, "kv")
    # Back to one taxpayer; the sending chosen over his selection starts at once.
    who_prints(tmux, 0)
    print_items(tmux)
    tmux.wait_for("kv", CPF_FRAME)
    choose(tmux, -3, 0)  # "Envia p/ IRPF" > "Somente um contribuinte selecionado"
    tmux.wait_for("kv", "Evite enviar declarações para a Receita")
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", "Evite enviar declarações para a Receita")
    # The sending's own taxpayer selection.
    tmux.wait_for("kv", CPF_FRAME)
    expect(tmux, "    .   .   -")
    back_to_menu(tmux, "Escape", CPF_FRAME)
    leave(tmux, "kv", status)


def gains(tmux, data):
    fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1), (BRUNO, "BRUNO BARROS", " ", 1)])
    append_rows(data, "IMP0724", [{"cpf": BRUNO, "bem_nro": 3, "tipo_bem": 1}])
    # The statement names its gain on the status line while it prints.
    for cpf, line in ((ANA, None), (BRUNO, "Imprimindo o Ganho de Capital nro 03")):
        # The test printer takes one job: one printer for each taxpayer's.
        printer = Printer(os.path.join(tmux.tmp, cpf))
        try:
            set_terminal_row(data, "LISTAIMP", nomeimp=printer.uri())
            status = started(tmux, data)
            print_items(tmux)
            tmux.wait_for("kv", CPF_FRAME)
            tmux.type("kv", cpf)
            # The bottom line tells what is printed while the run goes on.
            screens = []
            pages = answer_notices(tmux, printer, screens=screens)
            named = [screen for screen in screens if "anho de Capital nro" in screen]
            if line is None and named:
                raise Failure(f"a taxpayer without capital gains is said to print one:\n{named[0]}")
            # The line passes too fast to be caught every time; when caught it names the gain.
            if line is not None and any(line not in screen for screen in named):
                raise Failure(f"the capital gain is not named by its number:\n{named[0]}")
            titles = [l for page in pages for l in page if "DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL" in l]
            if (line is not None) != bool(titles) or any("N. 3 BENS IMOVEIS" not in t for t in titles):
                raise Failure(f"the printout's capital-gain statements are {titles}")
            main_menu_shown(tmux, "kv")
            leave(tmux, "kv", status)
        finally:
            printer.stop()


def print_file(tmux):
    """The terminal's print file as paper shows it: pages of lines, trailing blanks cut."""
    found = glob.glob(os.path.join(tmux.tmp, "**", "NAO-DOS00.TXT"), recursive=True)
    if len(found) != 1:
        raise Failure(f"one print file expected, found {found}")
    with open(found[0], "rb") as f:
        text = f.read().decode("cp850")
    return [[line.rstrip() for line in page.replace("\r\n", "\n").strip("\r").split("\n")]
            for page in text.split("\f")]


def amount(lines, label):
    """The amount that ends the first line starting with the label ("" when none)."""
    for line in lines:
        words = line.split()
        if line.strip().startswith(label) and words[-1][-3:-2] == ",":
            return words[-1]
    return ""


def gain_statement(tmux, data):
    fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1), (BRUNO, "BRUNO BARROS", " ", 1)])
    # The gain typed into the gain form of BRUNO's declaration: what the form shows.
    status = start_declaration(tmux, data, BRUNO, settings=[gain_form.TODAY])
    gain_form.open_movables(tmux)
    # The gain form's screen once it shows the computed tax (the wait gain_form makes for
    # it): the figures the statement is compared with.
    shown = {}
    real_wait = tmux.wait_for

    def wait_and_keep(name, *texts, **kw):
        found = real_wait(name, *texts, **kw)
        if "2.850,00" in texts:
            shown["form"] = tmux.screen(name)
        return found

    tmux.wait_for = wait_and_keep
    try:
        gain_form.type_gain(tmux)
    finally:
        tmux.wait_for = real_wait
    leave_declaration(tmux, status)
    form = shown["form"]

    with Printer(tmux.tmp) as printer:
        set_terminal_row(data, "LISTAIMP", nomeimp=printer.uri())
        status = started(tmux, data, settings=[gain_form.TODAY])
        what_to_print(tmux, 5)  # "Ganho de capital"
        show_selection(tmux)
        tmux.wait_for("kv", SELECTION_BOX)
        expect(tmux, "1 Ganho de capital")
        tmux.send("kv", "Enter")
        tmux.wait_gone("kv", SELECTION_BOX)
        print_items(tmux)
        tmux.wait_for("kv", CPF_FRAME)
        tmux.type("kv", BRUNO)
        tmux.wait_for("kv", "5 - Todos os Ganhos")
        expect(tmux, "1 - Ganho de Imóveis", "3 - Ganho de P. Societária")
        tmux.send("kv", "2")
        tmux.wait_for("kv", "Nro. do Ganho de Móveis  a ser impresso (0 todos)")
        # A number without a gain asks again; the gain's number prints it.
        tmux.type("kv", "9")
        tmux.wait_for("kv", "Ganho de Móveis  com esse número não existe!")
        expect(tmux, "Imprima outro número de ganho?")
        if "ganho?}" in tmux.screen("kv"):
            raise Failure(f"the question keeps a stray brace:\n{tmux.screen('kv')}")
        tmux.send("kv", "s")
        tmux.wait_for("kv", "Nro. do Ganho de Móveis  a ser impresso (0 todos)")
        tmux.type("kv", "1")
        tmux.wait_for("kv", "Imprime outro ganho?")
        tmux.send("kv", "n")
        pages = answer_notices(tmux, printer)
        main_menu_shown(tmux, "kv")
        leave(tmux, "kv", status)

    sheets = [page for page in print_file(tmux) if any(line.strip() for line in page)]
    lines = [line for page in sheets for line in page]
    titles = [l for l in lines if "DEMONSTRATIVO DA APURACAO DOS GANHOS DE CAPITAL N." in l]
    if not titles or any(not t.rstrip().endswith("N.  1  BENS MOVEIS") for t in titles):
        raise Failure(f"the print file holds the statements {titles}, not the movable gain 1 alone")
    # Each figure of the statement is one the form showed.
    figures = {"Valor da alienacao": "50.000,00", "Custo de aquisicao": "30.000,00",
               "Valor de corretagem": "1.000,00", "Ganhos de capital - Resultado 1": "19.000,00",
               "Imposto devido": "2.850,00"}
    for label, value in figures.items():
        printed = amount(lines, label)
        if printed != value or value not in form:
            raise Failure(f"{label}: the print file has {printed!r}, the form showed {value!r}:\n{form}")
    for text in ("AUTOMOVEL SEDAN", "111.444.777-35", "FULANO DE TAL", "05/05/2023", "01/02/2020"):
        if text not in form or not any(text in line for line in lines):
            raise Failure(f"{text} is not both on the form and in the print file")
    # The printer got the print file: the PDF has its pages and their lines.
    want = [[" ".join(l.split()) for l in page if l.strip()] for page in sheets]
    if pages != want:
        raise Failure(f"the PDF differs from the print file: {pages[:1]} / {want[:1]}")


def group(tmux, data):
    with Printer(tmux.tmp) as printer:
        fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1), (BRUNO, "BRUNO BARROS", " ", 1),
                                   (CARLA, "CARLA CUNHA", " ", 1)], printer)
        status = started(tmux, data)
        who_prints(tmux, 4)  # "Grupo selecionado"
        print_items(tmux)
        tmux.wait_for("kv", "Sim = Criar um novo grupo")
        tmux.send("kv", "s")
        tmux.wait_for("kv", "Informe nome do Grupo:")
        tmux.run("send-keys", "-t", "kv", "-l", "CLIENTES")
        tmux.wait_for("kv", "Informe nome do Grupo: CLIENTES")
        # The field lies inside its box: the box's right edge follows it on its row.
        row = next(line for line in tmux.screen("kv").splitlines() if "Informe nome do Grupo:" in line)
        after = row[row.index("CLIENTES"):]
        if "│" not in after:
            raise Failure(f"the group name is drawn past its box:\n{tmux.screen('kv')}")
        tmux.send("kv", "Enter")
        tmux.wait_for("kv", GRID)
        if "CLIENTES" in tmux.screen("kv"):
            raise Failure(f"the typed group name stays on the screen:\n{tmux.screen('kv')}")
        # BRUNO BARROS is marked on his row of the grid (in CPF order: the third).
        rows = [line for line in tmux.screen("kv").splitlines() if "-" in line and "│" in line and "." in line]
        for _ in range(next(i for i, line in enumerate(rows) if "BRUNO BARROS" in line)):
            tmux.send("kv", "Down")
            time.sleep(0.2)
        tmux.send("kv", "s")
        time.sleep(0.2)
        tmux.send("kv", "Enter")
        deadline = time.monotonic() + 10
        while not any("BRUNO BARROS" in line and "│S" in line for line in tmux.screen("kv").splitlines()):
            if time.monotonic() > deadline:
                raise Failure(f"BRUNO BARROS could not be marked:\n{tmux.screen('kv')}")
            time.sleep(0.1)
        tmux.send("kv", "Escape")
        pages = answer_notices(tmux, printer)
        main_menu_shown(tmux, "kv")
        leave(tmux, "kv", status)
        named = {line for page in pages for line in page if line.startswith("Nome: ")}
        if named != {"Nome: BRUNO BARROS"}:
            raise Failure(f"the group's run printed {sorted(named)}, not the taxpayer marked")
        files = [n for n in os.listdir(data) if n.upper() == "CLIENTES.GRP"]
        if len(files) != 1:
            raise Failure(f"no group file in {sorted(os.listdir(data))}")
        with open(os.path.join(data, files[0]), "rb") as f:
            written = f.read()
        if written != f'"{BRUNO}"\r\n'.encode():
            raise Failure(f"the group file holds {written!r}")


def options(tmux, data):
    with Printer(tmux.tmp) as printer:
        fresh_program(tmux, data, [(ANA, "ANA AMARAL", "S", 1), (BRUNO, "BRUNO BARROS", "S", 5)], printer)
        day = datetime.date(2024, 3, 10)
        # The usage log as the end of two sessions leaves it (the program makes the table
        # on the first one).
        import dbf
        dbf.Table(os.path.join(data, "USOLOG.DBF"),
                  "nomeag C(22); cpf C(11); nomecontr C(53); datauso D; iniuso C(8); fimuso C(8); temuso C(8)",
                  codepage="cp1252", dbf_type="db3").close()
        append_rows(data, "USOLOG", [
            {"nomeag": "MARIA", "cpf": ANA, "nomecontr": "ANA AMARAL", "datauso": day, "iniuso": "09:00:00",
             "fimuso": "09:30:00", "temuso": "00:30:00"},
            {"nomeag": "JOAO", "cpf": ANA, "nomecontr": "ANA AMARAL", "datauso": day, "iniuso": "10:00:00",
             "fimuso": "10:05:00", "temuso": "00:05:00"}])
        with open(os.path.join(data, "COBRA.TXT"), "wb") as f:
            f.write(b"Prezado \xaeNome\xaf\r\n")
        status = started(tmux, data)

        # The warnings of the marked taxpayers whose status is 4 to 6: BRUNO (5) only, his
        # warning and not his note; 7 to 9: nobody.
        # The findings table, as the checker's first run leaves it.
        dbf.Table(os.path.join(data, "IMP1124.DBF"),
                  "cpf C(11); observ C(75); coderr N(2,0); pagina N(2,0); notas C(75); impre C(1)",
                  codepage="cp1252", dbf_type="db3").close()
        append_rows(data, "IMP1124", [{"cpf": ANA, "observ": "Aviso da ANA", "coderr": 1},
                                      {"cpf": BRUNO, "observ": "Falta o recibo do BRUNO", "coderr": 2},
                                      {"cpf": BRUNO, "notas": "Nota do BRUNO", "impre": "X"}])
        what_to_print(tmux, 8)  # "Avisos e N.Pessoais"
        who_prints(tmux, 1)  # "Vários"
        for first, last, printed in (("4", "6", True), ("7", "9", False)):
            print_items(tmux)
            tmux.wait_for("kv", GRID)
            tmux.send("kv", "Escape")
            tmux.wait_for("kv", "Todos avisos e Notas pessoais")
            expect(tmux, "Somente os Avisos", "Notas c/ coluna OK prenchida")
            tmux.send("kv", "Right")  # " 2 - Somente os Avisos"
            time.sleep(0.2)
            walk(tmux, ("Enter", "Sim - Todos os Estatus"), ("n", "Do estatus"))
            tmux.type("kv", first)
            tmux.wait_for("kv", "ao ")
            tmux.type("kv", last)
            if not printed:
                tmux.wait_for("kv", "Nenhum CPF selecionado para a impressão")
                tmux.send("kv", "Enter")
                tmux.wait_gone("kv", "Nenhum CPF selecionado para a impressão")
                main_menu_shown(tmux, "kv")
                continue
            pages = answer_notices(tmux, printer)
            main_menu_shown(tmux, "kv")
            text = "\n".join(line for page in pages for line in page)
            if "AVISOS DO PROGRAMA" not in text or "Falta o recibo do BRUNO" not in text:
                raise Failure(f"the warnings of BRUNO are not printed:\n{text}")
            if "ANA" in text or "Nota do BRUNO" in text:
                raise Failure(f"the warnings of status 4 to 6 print more than BRUNO's warnings:\n{text}")

        # The letter: a missing one is refused, an existing one prints merged with the
        # taxpayer.
        what_to_print(tmux, 7)  # "carta Personalizada"
        who_prints(tmux, 0)
        for letter in ("NAOHA", "cobra"):
            print_items(tmux)
            tmux.wait_for("kv", CPF_FRAME)
            tmux.type("kv", ANA)
            tmux.wait_for("kv", "Nome da Carta:")
            expect(tmux, "Tecle F1 para ver as cartas disponíveis")
            tmux.type("kv", letter)
            if letter == "cobra":
                text = "\n".join(line for page in answer_notices(tmux, printer) for line in page)
                if "Prezado ANA AMARAL" not in text:
                    raise Failure(f"the letter is not printed merged with ANA:\n{text}")
            else:
                tmux.wait_for("kv", "Carta não encontrada!")
                tmux.send("kv", "Enter")
                tmux.wait_gone("kv", "Carta não encontrada!")
            main_menu_shown(tmux, "kv")

        # The pre-printed DARF asks its offset first; Esc there prints nothing.
        what_to_print(tmux, 4)  # "Darfes"
        choose(tmux, 2, 1, 5, "no Papel pre-impresso")  # "2 - Tipo de Folha" > "no Papel pre-impresso"
        show_selection(tmux)
        tmux.wait_for("kv", SELECTION_BOX)
        expect(tmux, "2 Darf pré-impresso")
        tmux.send("kv", "Enter")
        print_items(tmux)
        tmux.wait_for("kv", CPF_FRAME)
        tmux.type("kv", ANA)
        tmux.wait_for("kv", "Informe deslocamento vertical:")
        back_to_menu(tmux, "Escape", "Informe deslocamento vertical:")

        # The usage report of one user.
        what_to_print(tmux, 14)  # "relatório Usuário"
        print_items(tmux)
        tmux.wait_for("kv", CPF_FRAME)
        tmux.type("kv", ANA)
        tmux.wait_for("kv", "Relatório de todos usuários?")
        tmux.send("kv", "n")
        tmux.wait_for("kv", "Informe o nome do Usuario:")
        tmux.type("kv", "maria")
        pages = answer_notices(tmux, printer)
        main_menu_shown(tmux, "kv")
        text = "\n".join(line for page in pages for line in page)
        if "feita por MARIA" not in text or "10/03/2024" not in text:
            raise Failure(f"the usage report of MARIA lacks her sessions:\n{text}")
        if "JOAO" in text:
            raise Failure(f"the usage report of MARIA lists another user's session:\n{text}")

        leave(tmux, "kv", status)


def fees(tmux, data):
    """The fee list of the two marked taxpayers: one list for the run (not one a taxpayer),
    at the office's default rates; the unmarked taxpayer is left out."""
    with Printer(tmux.tmp) as printer:
        fresh_program(tmux, data, [(ANA, "ANA AMARAL", "S", 1), (BRUNO, "BRUNO BARROS", "S", 5),
                                   (CARLA, "CARLA COSTA", "N", 1)], printer,
                      {ANA: {"tem_uso": 9000, "tam_uso": 40000, "valorec": 200.0},
                       BRUNO: {"tam_uso": 500000}, CARLA: {"tem_uso": 600}})
        status = started(tmux, data)
        what_to_print(tmux, 10)  # "Valores a cobrar"
        who_prints(tmux, 1)  # "Vários"
        pages = marked_printed(tmux, printer)
        lines = [line for page in pages for line in page]
        text = "\n".join(lines)
        if len(pages) != 1 or text.count("Declaracoes:Feitas") != 1 or text.count("MEDIAS") != 1:
            raise Failure(f"the fee list is not printed once for the run:\n{text}")
        want = ["111.444.777-35 ANA AMARAL 00D02h30m 150,00 40.000 20,00 170,00 200,00",
                "529.982.247-25 BRUNO BARROS 00D00h00m 500.000 250,00"]
        if [line for line in lines if line[:3] in ("111", "529", "390")] != want:
            raise Failure(f"the fee list's taxpayers are not {want}:\n{text}")
        leave(tmux, "kv", status)


def marked_printed(tmux, printer):
    """The print of the marked taxpayers begun: Esc on the marking grid starts the run, its
    notices are answered and the main screen follows. Returns the pages printed."""
    print_items(tmux)
    tmux.wait_for("kv", GRID)
    tmux.send("kv", "Escape")
    pages = answer_notices(tmux, printer)
    main_menu_shown(tmux, "kv")
    return pages


def cadastre_order(tmux, who):
    """"Cadastro" on loose sheets ("2 - Tipo de Folha" > "Na Folha avulsa") for the choice
    `who` of who is printed, the print begun, and Enter at "Ordem de Impressão"."""
    what_to_print(tmux, 11)  # "Cadastro"
    choose(tmux, 2, 1, 8, "Impressão do cadastro")
    who_prints(tmux, who)
    print_items(tmux)
    tmux.wait_for("kv", "Ordem de Impressão")
    tmux.send("kv", "Enter")


def every_status_every_tax(tmux):
    """The cadastre's questions of every status and of every tax, each answered after the
    half second a user takes to read it."""
    walk(tmux, (None, "Sim - Todos os Estatus"), ("Enter", "Informe com quais impostos"),
         settle=0.5)
    tmux.type("kv", "1")


def cadastre(tmux, data):
    """The full cadastre of all taxpayers by birth month, March only; the credentials question
    left at its first answer."""
    with Printer(tmux.tmp) as printer:
        march, july = datetime.date(1970, 3, 5), datetime.date(1980, 7, 9)
        fresh_program(tmux, data, [(ANA, "ANA AMARAL", " ", 1), (BRUNO, "BRUNO BARROS", " ", 5),
                                   (CARLA, "CARLA COSTA", " ", 1)], printer,
                      {ANA: {"nascimento": march, "senacesso": "segredo123"},
                       BRUNO: {"nascimento": july, "senacesso": "outrasenha"},
                       CARLA: {"nascimento": march}})
        status = started(tmux, data)
        cadastre_order(tmux, 2)  # "Todos"; the run in CPF order
        tmux.wait_for("kv", "(4) pelo Mês do Nascimento")
        time.sleep(0.5)  # the user reads the question before answering it
        tmux.type("kv", "4")
        tmux.wait_for("kv", "Faixa de meses")
        time.sleep(0.5)
        tmux.send("kv", "Down")
        time.sleep(0.2)
        tmux.send("kv", "Enter")
        time.sleep(0.3)
        tmux.type("kv", "3")
        every_status_every_tax(tmux)
        tmux.wait_for("kv", "Imprime a senha e o código de acesso do portal?")
        time.sleep(0.5)
        tmux.send("kv", "Enter")
        pages = answer_notices(tmux, printer)
        main_menu_shown(tmux, "kv")
        text = "\n".join(line for page in pages for line in page)
        if "NASCIDAS NO MES DE MARCO" not in text:
            raise Failure(f"the cadastre is not titled with March:\n{text}")
        if "ANA AMARAL" not in text or "CARLA COSTA" not in text or "BRUNO BARROS" in text:
            raise Failure(f"the cadastre does not list exactly those born in March:\n{text}")
        if "segredo123" in text or "Senha acesso" in text:
            raise Failure(f"the credentials printed though the answer was the first, Não:\n{text}")
        if text.count("Total de contribuintes") != 1:
            raise Failure(f"the cadastre is not one list for the run:\n{text}")
        leave(tmux, "kv", status)


def cadastre_all_folders(tmux, data):
    """The short cadastre by name of every listed folder's taxpayers, as one list."""
    with Printer(tmux.tmp) as printer:
        fresh_program(tmux, data, [], printer)
        # The second folder gets the year tables as the program made them (it builds their
        # indexes again); each folder its own taxpayers.
        other = os.path.join(os.path.dirname(data), "outra")
        os.makedirs(other)
        for name in os.listdir(data):
            if name.upper().startswith("IMP") and name.upper().endswith("24.DBF"):
                shutil.copy(os.path.join(data, name), os.path.join(other, name))
        for folder, people in ((data, [("52998224725", "BRUNO BARROS"), ("11144477735", "ZILDA AMARAL")]),
                               (other, [("39053344705", "CARLA CUNHA")])):
            append_rows(folder, "IMP0924", [{"cpf": cpf, "nomecontr": name, "impre": " ", "estatus": 1}
                                            for cpf, name in people])
        append_rows(data, "DIRET00", [{"diretor": other, "selec": "N"}])
        status = started(tmux, data)
        cadastre_order(tmux, 3)  # "todas Pastas"
        tmux.wait_for("kv", "(2) pelo nome")
        time.sleep(0.5)
        tmux.type("kv", "2")
        every_status_every_tax(tmux)
        tmux.wait_for("kv", "Sim para o Cadastro resumido")
        time.sleep(0.5)
        tmux.send("kv", "Enter")  # the short list: no credentials in it, no question
        pages = answer_notices(tmux, printer)
        main_menu_shown(tmux, "kv")
        lines = [line for page in pages for line in page]
        text = "\n".join(lines)
        names = [line.split(" 111.")[0].split(" 390.")[0].split(" 529.")[0] for line in lines
                 if line.startswith(("BRUNO", "CARLA", "ZILDA"))]
        if names != ["BRUNO BARROS", "CARLA CUNHA", "ZILDA AMARAL"]:
            raise Failure(f"the cadastre of every folder lists {names}:\n{text}")
        if "RELACAO TODAS PASTAS/RESUMIDO" not in text or "Total de contribuintes.... 3" not in text:
            raise Failure(f"the cadastre of every folder is not one list of three:\n{text}")
        leave(tmux, "kv", status)


def labels(tmux, data):
    """Media labels of model 4 ("Pimaco 8296") for the two marked taxpayers of three."""
    with Printer(tmux.tmp) as printer:
        fresh_program(tmux, data, [(ANA, "ana amaral", "S", 1), (BRUNO, "BRUNO BARROS", "S", 5),
                                   (CARLA, "CARLA COSTA", "N", 1)], printer)
        status = started(tmux, data)
        what_to_print(tmux, 13)  # "Etiquetas para CD"
        choose(tmux, 2, 1, 13, "Impressão das Etiquetas do CD")  # > "Pimaco 8296"
        who_prints(tmux, 1)  # "Vários"
        pages = marked_printed(tmux, printer)
        lines = [line for page in pages for line in page]
        text = "\n".join(lines)
        want = ["CPF : 111.444.777-35 CPF : 529.982.247-25", "ANA AMARAL BRUNO BARROS"]
        if len(pages) != 1 or [line for line in lines if line in want] != want:
            raise Failure(f"the labels are not one row of the two marked taxpayers:\n{text}")
        if "CARLA" in text or text.count("Declaracao de ajuste 2024") != 2:
            raise Failure(f"the third label of the row is not empty:\n{text}")
        leave(tmux, "kv", status)


def main():
    skipped = tools_missing("print menus")
    if skipped:
        return skipped
    return run_scenario({"menus": menus, "gains": gains, "gain_statement": gain_statement, "group": group,
                         "options": options, "fees": fees, "cadastre": cadastre,
                         "cadastre_all_folders": cadastre_all_folders, "labels": labels}, "print menus")


if __name__ == "__main__":
    sys.exit(main())
