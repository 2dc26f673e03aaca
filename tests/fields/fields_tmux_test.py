#!/usr/bin/python3
"""fields_tmux_test.py: the identification page's rules in tmux.

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder. The test creates
a taxpayer, opens the identification page and types into the spouse's fields values their
rules refuse (a marital regime out of the list, a CPF with wrong check digits), reads each
rule's message, dismisses it, types a right value, leaves the declaration saving and reads
the master table back with dbfread, a reader independent of ours.

Usage: fields_tmux_test.py <kv2024> <shipped tables folder>. Exit 77 (skip) without tmux.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from kvtmux import (Failure, answer_inclusion, https_server,  # noqa: E402
                    identification_to_postal_code, leave, leave_declaration,
                    main_menu_shown, no_error_log, run_scenario, started, table_rows)

CPF = "52998224725"
SPOUSE_CPF = "11144477735"
WRONG_SPOUSE_CPF = "11144477736"


def typed(tmux, text):
    tmux.run("send-keys", "-t", "kv", "-l", text)


def create_taxpayer(tmux):
    tmux.send("kv", "M-i")
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    typed(tmux, CPF)
    tmux.send("kv", "Enter")
    if tmux.wait_for("kv", "Inclui?", "Rend. P.Jur.(F1)") == "Inclui?":
        answer_inclusion(tmux, "kv")
    tmux.wait_for("kv", "Rend. P.Jur.(F1)")


def identification_page(tmux, name):
    """F6 opens the identification page: no rural activity, the taxpayer's name."""
    tmux.send("kv", "F6")
    tmux.wait_for("kv", "Tit.Eleitor")
    entered(tmux, "N")            # no rural activity
    entered(tmux, name)


def entered(tmux, text):
    """Types the text and leaves its field with Enter."""
    typed(tmux, text)
    tmux.send("kv", "Enter")


def refused(tmux, value, message):
    """Types a value the field's rule refuses and leaves the field: its message shows and
    goes with Enter."""
    entered(tmux, value)
    tmux.wait_for("kv", message)
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", message)


def spouse_fields(tmux):
    identification_page(tmux, "FULANO DE TAL")
    typed(tmux, "01021980")       # birth date
    tmux.wait_for("kv", "01/02/1980")
    tmux.send("kv", "Enter")
    tmux.send("kv", "Enter")      # voter title left blank
    # Without a spouse the regime and the spouse's CPF stay closed: the next letter lands
    # on the rectification answer, whose rule asks for the receipts.
    entered(tmux, "N")
    refused(tmux, "S", "Para ser uma retificadora é necessário ter o campo")
    entered(tmux, "N")            # not a rectification: on to the delivery date
    tmux.send("kv", "Up", "Up")   # back over the closed fields to the spouse answer
    entered(tmux, "S")            # has a spouse: the regime opens
    refused(tmux, "9", "Comunhão Universal de Bens")
    entered(tmux, "2")            # partial community of property
    refused(tmux, WRONG_SPOUSE_CPF, "está incorreto")
    entered(tmux, SPOUSE_CPF)
    tmux.wait_for("kv", "111.444.777-35")
    tmux.send("kv", "M-t")        # leaves the declaration saving
    tmux.wait_for("kv", "F1=Nome F2=CPF F3=Stat")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "F1=Nome F2=CPF F3=Stat")


def check_master(data):
    rows = [r for r in table_rows(data, "IMP0924") if (r["CPF"] or "").strip() == CPF]
    if len(rows) != 1:
        raise Failure(f"the master holds {len(rows)} rows of the taxpayer")
    spouse = "".join(c for c in (rows[0]["CPFCONJU"] or "") if c.isdigit())
    if spouse != SPOUSE_CPF:
        raise Failure(f"the spouse's CPF saved as {rows[0]['CPFCONJU']!r}")
    if float(str(rows[0]["TIPOREL"] or 0).strip() or 0) != 2:
        raise Failure(f"the marital regime saved as {rows[0]['TIPOREL']!r}")


def scenario(tmux, data):
    status = started(tmux, data)
    create_taxpayer(tmux)
    try:
        spouse_fields(tmux)
    except Failure as failure:
        log = os.path.join(data, "error.log")
        if os.path.exists(log):
            raise Failure(f"{failure}\nerror.log:\n{open(log, errors='replace').read()}")
        raise
    tmux.wait_for("kv", "Alt+F10 ou clique na barra: menu")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    check_master(data)
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


def postings(tmux, data):
    """The postings item of the declaration menu opens the postings of the taxpayer chosen,
    named in an earlier run; a posting is entered in its frame and saved; Esc closes the
    postings menu."""
    status = started(tmux, data)
    create_taxpayer(tmux)
    identification_page(tmux, "JOSÉ DA CONCEIÇÃO")
    leave_declaration(tmux, status)
    status = started(tmux, data)
    time.sleep(1)  # the main screen empties the keyboard once it is drawn
    tmux.send("kv", "M-F10", "Down", "Enter")
    tmux.wait_for("kv", "C P F")
    tmux.wait_for("kv", "529.982.247-25")  # the last taxpayer is offered
    time.sleep(1)  # the selection empties the keyboard before it reads the CPF
    tmux.send("kv", "Enter")
    tmux.wait_for("kv", "Lancamentos para JOSÉ DA CONCEIÇÃO")
    screen = tmux.screen("kv")
    for text in ("Lancar", "Transferir", "Visualizar", "Modificar", "Sair"):
        if text not in screen:
            raise Failure(f"the postings menu lacks {text!r}:\n{screen}")
    if "ainda não disponível" in screen:
        raise Failure(f"the postings are reported as not built:\n{screen}")
    time.sleep(1)
    tmux.send("kv", "Enter")      # Lancar: the entry shows its frame
    tmux.wait_for("kv", "Criando Lancamentos")
    tmux.wait_for("kv", "Código  Conta")
    entered(tmux, "5020")         # an account that asks only the value
    tmux.wait_for("kv", "Capital ou prêmio de seguro")
    typed(tmux, "1500")
    tmux.send("kv", "Enter", "Enter")  # the value, no dependant
    tmux.wait_for("kv", "Confirma ?")
    tmux.send("kv", "Enter")      # Yes
    tmux.wait_gone("kv", "Confirma ?")
    tmux.send("kv", "Escape")     # the entry ends on the next account code
    tmux.wait_gone("kv", "Criando Lancamentos")
    tmux.wait_for("kv", "Lancamentos para JOSÉ DA CONCEIÇÃO")
    time.sleep(1)
    tmux.send("kv", "Right", "Right", "Enter")  # Visualizar: the grid of the postings
    tmux.wait_for("kv", "Mês I")
    tmux.wait_for("kv", "5.020")
    if "1.500,00" not in tmux.screen("kv"):
        raise Failure(f"the postings grid lacks the value:\n{tmux.screen('kv')}")
    tmux.send("kv", "Escape")
    tmux.wait_for("kv", "Lancamentos para JOSÉ DA CONCEIÇÃO")
    time.sleep(1)
    tmux.send("kv", "Escape")     # leaves as "Sair" does
    tmux.wait_gone("kv", "Lancamentos para")
    tmux.wait_for("kv", "Alt+F10 ou clique na barra: menu")
    main_menu_shown(tmux, "kv")
    leave(tmux, "kv", status)
    no_error_log(data)
    postings_saved = [(r["CDCONTA"].strip(), float(r["VALODESP"] or 0))
                      for r in table_rows(data, "IMP1324") if (r["CPF"] or "").strip() == CPF]
    if postings_saved != [("5020", 1500.0)]:
        raise Failure(f"the postings saved are {postings_saved}")


CEP_ANSWER = ("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><webservicecep><uf>SP</uf>"
              "<cidade>São Paulo</cidade><bairro>Sé</bairro><tipo_logradouro>Praça"
              "</tipo_logradouro><logradouro>da Sé - de 1 a 99</logradouro><resultado>1"
              "</resultado><resultado_txt>sucesso - cep completo</resultado_txt>"
              "</webservicecep>").encode("cp1252")


def postal_code(tmux, data):
    """The CEP typed on the identification page fills the address from the postal-code
    service; the address is saved with the declaration."""
    if shutil.which("openssl") is None:
        print("openssl is missing: the postal-code scenario is skipped")
        sys.exit(77)
    wanted = "/web_cep.php?cep=01001000&formato=xml"
    server, host, cert = https_server(tmux.tmp, lambda path: CEP_ANSWER if path == wanted else b"",
                                      "text/xml; charset=iso-8859-1")
    try:
        status = started(tmux, data, settings=[f"KV_CEP_HOST={host}", f"KV_CEP_CA={cert}"])
        create_taxpayer(tmux)
        identification_page(tmux, "FULANO DE TAL")
        typed(tmux, "01021980")
        tmux.wait_for("kv", "01/02/1980")
        tmux.send("kv", "Enter")
        identification_to_postal_code(tmux)
        entered(tmux, "01001000")
        tmux.wait_for("kv", "da Se ")
        screen = tmux.screen("kv")
        for text in ("Sao Paulo", "Praça", "7107"):
            if text not in screen:
                raise Failure(f"the address lacks {text!r}:\n{screen}")
        leave_declaration(tmux, status)
    finally:
        server.shutdown()
    rows = [r for r in table_rows(data, "IMP0924") if (r["CPF"] or "").strip() == CPF]
    if len(rows) != 1:
        raise Failure(f"the master holds {len(rows)} rows of the taxpayer")
    saved = {name: (rows[0][name] or "").strip() for name in
             ("UF", "MUNICIPIO", "ENDERECO", "BAIRRO", "CEP", "CODMUNI")}
    expected = {"UF": "SP", "MUNICIPIO": "Sao Paulo", "ENDERECO": "da Se", "BAIRRO": "Se",
                "CEP": "01001000", "CODMUNI": "7107"}
    if saved != expected:
        raise Failure(f"the address saved as {saved}, not {expected}")
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the run left an error.log")


SCENARIOS = {"identification": scenario, "postings": postings, "postalcode": postal_code}


def main():
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_scenario(SCENARIOS, "fields")


if __name__ == "__main__":
    sys.exit(main())
