#!/usr/bin/python3
"""donation_tmux_test.py: direct donations to the children's and elderly persons' funds, in
tmux, on days of the filing season (KV_TEST_TODAY sets the program's day).

kv2024 runs in a detached tmux session of 80x27 over a fresh data folder; the taxpayer's
company income is written by python3-dbf between a first run that creates him and the run
that goes on. The scenario "city_fund" switches to the complete form, opens the children's
fund donation from the menu bar, chooses a city fund, types a state and a city the funds
table does not have, picks the right city from the state's list that opens near the name,
is refused a value above the room, confirms one within it and leaves saving; a second run
sees the room that is left, is refused a cent above it, and gives the rest of the elderly
persons' room to the state's elderly fund. The rows and totals stored are read back with
dbfread. The scenario "deadline" checks the days: the simplified form is refused, the last
day of the filing period is allowed and the day after it is refused. The scenario
"health_programmes" gives to both national health programmes (disability support, code 45,
and oncology, code 46) and checks that each is deducted up to its own 1 % of the tax.

The worked declaration (complete form, base year 2023): company income 60,000.00, withheld
4,000.00, official social security 6,600.00: base 53,400.00, tax 12,015.00 - 7,758.32 =
4,256.68 (line 21).
  room of each fund: 3 % of 4,256.68 = 127.7004, truncated 127.70 (under 6 % = 255.40)
  children's fund of CAMPINAS (SP), 100.50: incentive (line 22) 100.50, tax 4,156.18
  left for the children's funds: 127.70 - 100.50 = 27.20 (27.21 is refused)
  left for the elderly persons' funds: min(127.70, 255.40 - 100.50 = 154.90) = 127.70
  the state of SP's elderly fund, 127.70: incentive 228.20, tax 4,256.68 - 228.20 = 4,028.48

  health programmes, 100.00 to each: 1 % of 4,256.68 = 42.5668 for each; each row keeps
  42.57 deductible and 57.43 not; incentive 85.14, tax 4,256.68 - 85.14 = 4,171.54

Usage: donation_tmux_test.py <kv2024> <shipped tables folder>
       [city_fund|deadline|health_programmes].
Exit 77 (skip) without tmux.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kvtmux import Failure, gone, run_scenario, started, walk  # noqa: E402
from tax_tmux_test import (PAYER, choose_taxpayer, leave_declaration,  # noqa: E402
                           switch_to_complete, taxpayer_rows, taxpayer_with_rows)

SEASON = "KV_TEST_TODAY=15/04/2024"
INCOME = ("IMP0224", [{"i1_1": "J", "i1_2": PAYER, "i1_3": "11.222.333/0001-81",
                       "i1_4": 60000.00, "i1_5": 4000.00, "i1_6": 6600.00, "i1_11": "S"}])
FORM = "Valor Disponivel para doação"  # the line both funds' forms open with
LEVELS = "Para Fundo Municipal"
TOO_MUCH = "Valor acima do limite da doação! Confira."
# The funds of the shipped tables: the children's fund of CAMPINAS and the elderly
# persons' fund of the state of SP.
CAMPINAS_FUND = "17.826.904/0001-73"
SP_ELDERLY_FUND = "17.087.890/0001-13"


def to_complete(tmux):
    tmux.send("kv", "F7")
    tmux.wait_for("kv", "Declaração Simplificada")
    switch_to_complete(tmux)
    tmux.wait_for("kv", "4.256,68")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "RENDIME.TRIBUTÁVEIS")


def open_donation(tmux, fund):
    """The donation option of the menu bar's payments title: 1 children's, 2 elderly."""
    tmux.send("kv", "M-F10", *["Right"] * 4)
    tmux.wait_for("kv", "Doações diretas ao Idoso")
    tmux.send("kv", *["Down"] * fund, "Enter")


def form_line(tmux, label):
    """The donation form's line that holds the label, inside its frame."""
    for line in tmux.screen("kv").splitlines():
        if label in line:
            return line.split("│")[1] if "│" in line else line
    raise Failure(f"the donation form has no {label!r}:\n{tmux.screen('kv')}")


def room_shown(tmux, room):
    tmux.wait_for("kv", FORM)
    line = form_line(tmux, "Valor Disponivel para doação")
    if not line.rstrip().endswith(room):
        raise Failure(f"the room shown is not {room}: {line!r}")


def choose_level(tmux, rights):
    """0 national, 1 state, 2 city fund, from the box the form opens with."""
    tmux.wait_for("kv", LEVELS)
    tmux.send("kv", *["Right"] * rights, "Enter")
    tmux.wait_gone("kv", LEVELS)


def type_value(tmux, value):
    """Types an amount into the value field and ends the input with Enter."""
    tmux.type("kv", value)


def refused_then(tmux, too_much, value):
    """Types a value above the room, takes the refusal, then types one within it and
    confirms the donation."""
    type_value(tmux, too_much)
    tmux.wait_for("kv", TOO_MUCH)
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", TOO_MUCH)
    if FORM not in tmux.screen("kv"):
        raise Failure(f"the refused value ended the form:\n{tmux.screen('kv')}")
    type_value(tmux, value)
    tmux.wait_for("kv", "Confirma a doação")
    tmux.send("kv", "s")
    tmux.wait_gone("kv", FORM)


def donations(data):
    return sorted(((r["I6_1"] or "").strip(), (r["I6_2"] or "").strip(), int(r["I6_3"] or 0),
                   round(float(r["I6_4"] or 0), 2))
                  for r in taxpayer_rows(data, "IMP0624") if int(r["I6_3"] or 0) in (39, 49))


def totals(data):
    rows = taxpayer_rows(data, "IMP0124")
    if len(rows) != 1:
        raise Failure(f"the totals table holds {len(rows)} rows of the taxpayer")
    return {f: round(float(rows[0][f] or 0), 2) for f in ("I13_21", "I13_22", "I13_26")}


def city_fund(tmux, data):
    status = taxpayer_with_rows(tmux, data, [INCOME], env=[SEASON])
    to_complete(tmux)

    # A city fund: SP, and a town the funds table does not know; the state's list opens
    # near the name typed, and the user goes up one row to CAMPINAS.
    open_donation(tmux, 1)
    room_shown(tmux, "127,70")
    choose_level(tmux, 2)
    tmux.type("kv", "SP")
    tmux.type("kv", "CAMPINAX")
    tmux.wait_for("kv", "Nome dos municípios")
    listed = [line.split("│")[1].strip() for line in tmux.screen("kv").splitlines()
              if line.count("│") >= 3 and "/0001-" in line]
    if listed[:3] != ["CAMPO LIMPO PAULISTA", "CAMPOS DO JORDAO", "CAMPOS NOVOS PAULISTA"]:
        raise Failure(f"the list of SP's funds does not open near CAMPINAX: {listed}")
    tmux.send("kv", "Up", "Enter")
    tmux.wait_gone("kv", "Nome dos municípios")
    if "CAMPINAS" not in form_line(tmux, "Cidade") or CAMPINAS_FUND not in form_line(
            tmux, "CNPJ"):
        raise Failure(f"the pick is not CAMPINAS's fund:\n{tmux.screen('kv')}")
    refused_then(tmux, "200", "100,5")

    # The payments page lists the donation; the totals stored take it as an incentive.
    tmux.send("kv", "M-F7")
    tmux.wait_for("kv", "RELAÇÃO DOS PAGAMENTOS")
    tmux.wait_for("kv", "ECA CAMPINAS - SP")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "RELAÇÃO DOS PAGAMENTOS")
    leave_declaration(tmux, status)
    stored = donations(data)
    if stored != [("ECA CAMPINAS - SP", CAMPINAS_FUND, 39, 100.50)]:
        raise Failure(f"the donation stored as {stored}")
    if totals(data) != {"I13_21": 4256.68, "I13_22": 100.50, "I13_26": 4156.18}:
        raise Failure(f"the totals stored as {totals(data)}")

    # Reopened: the children's room left counts the stored donation, to the cent.
    status = started(tmux, data, env=[SEASON])
    choose_taxpayer(tmux, new=False)
    open_donation(tmux, 1)
    room_shown(tmux, "27,20")
    choose_level(tmux, 0)  # the national fund: only the value is asked
    type_value(tmux, "27,21")
    tmux.wait_for("kv", TOO_MUCH)
    walk(tmux, ("Enter", gone(TOO_MUCH)), ("Escape", gone(FORM)))

    # The elderly persons' fund of the state: its own table's CNPJ for SP.
    open_donation(tmux, 2)
    room_shown(tmux, "127,70")
    choose_level(tmux, 1)
    tmux.type("kv", "SP")
    tmux.wait_for("kv", SP_ELDERLY_FUND)
    refused_then(tmux, "127,71", "127,7")
    leave_declaration(tmux, status)
    stored = donations(data)
    if stored != [("ECA CAMPINAS - SP", CAMPINAS_FUND, 39, 100.50),
                  ("Idoso Estadual - SP", SP_ELDERLY_FUND, 49, 127.70)]:
        raise Failure(f"the donations stored as {stored}")
    if totals(data) != {"I13_21": 4256.68, "I13_22": 228.20, "I13_26": 4028.48}:
        raise Failure(f"the totals stored as {totals(data)}")
    if os.path.exists(os.path.join(data, "error.log")):
        raise Failure("the runs left an error.log")


def refusal(tmux, text):
    tmux.wait_for("kv", text)
    tmux.send("kv", "Enter")
    tmux.wait_gone("kv", text)
    if FORM in tmux.screen("kv"):
        raise Failure(f"the refused donation opened its form:\n{tmux.screen('kv')}")


def deadline(tmux, data):
    last_day = "KV_TEST_TODAY=31/05/2024"
    status = taxpayer_with_rows(tmux, data, [INCOME], env=[last_day])
    tmux.send("kv", "F7")  # the form is chosen on the summary: the simplified one first
    tmux.wait_for("kv", "Declaração Simplificada")
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", "Declaração Simplificada")
    open_donation(tmux, 1)
    refusal(tmux, "Para fazer doação direta só na Declaração Completa.")
    to_complete(tmux)
    open_donation(tmux, 1)  # the last day of the filing period
    room_shown(tmux, "127,70")
    choose_level(tmux, 0)  # the box has no Esc: a level is chosen, Esc leaves the form
    tmux.send("kv", "Escape")
    tmux.wait_gone("kv", FORM)
    leave_declaration(tmux, status)

    status = started(tmux, data, env=["KV_TEST_TODAY=01/06/2024"])
    choose_taxpayer(tmux, new=False)
    open_donation(tmux, 2)
    refusal(tmux, "A doação direta só é permitida até 31/05/2024")
    leave_declaration(tmux, status)
    if donations(data):
        raise Failure(f"a refused donation was stored: {donations(data)}")


def health_programmes(tmux, data):
    status = taxpayer_with_rows(tmux, data, [INCOME, ("IMP0624", [
        {"i6_1": "HOSPITAL DE APOIO", "i6_2": "60.701.190/0001-04", "i6_3": 45,
         "i6_4": 100.00, "i6_5": 0.0, "i6_6": 0},
        {"i6_1": "INSTITUTO DO CANCER", "i6_2": "45.997.418/0001-53", "i6_3": 46,
         "i6_4": 100.00, "i6_5": 0.0, "i6_6": 0}])], env=[SEASON])
    to_complete(tmux)
    leave_declaration(tmux, status)
    stored = sorted((int(r["I6_3"] or 0), round(float(r["I6_4"] or 0), 2),
                     round(float(r["I6_5"] or 0), 2)) for r in taxpayer_rows(data, "IMP0624"))
    if stored != [(45, 100.00, 57.43), (46, 100.00, 57.43)]:
        raise Failure(f"the programmes' rows stored as {stored}")
    if totals(data) != {"I13_21": 4256.68, "I13_22": 85.14, "I13_26": 4171.54}:
        raise Failure(f"the totals stored as {totals(data)}")


def main():
    if len(sys.argv) == 3:
        sys.argv.append("city_fund")
    sys.argv[1], sys.argv[2] = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    return run_scenario({"city_fund": city_fund, "deadline": deadline,
                         "health_programmes": health_programmes}, "donation")


if __name__ == "__main__":
    sys.exit(main())
