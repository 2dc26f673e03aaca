// The identification-page rules: yes/no answers, states and municipalities, Brazil or
// abroad, the refund or debit bank and its account picture, e-mail, the messaging links,
// receipt check digits, the spouse's typed values, estate and departure answers and
// dates, the occupation's enabling conditions and the rural-activity flags.
#include "fields/identification.h"

#include "fields/codetable.h"
#include "fields/limits.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "sys/process.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/transliteration.h"

namespace kv {
namespace {

// Reads the variable as text and drops the blanks at both ends, so a field filled with spaces
// compares equal to an empty one. Case is kept: callers that accept small letters add UPPER
// themselves.
std::string trimmed(std::string_view name) { return ALLTRIM(text_value(name)); }

// Paints a value at a position of the current page frame (ALJ[NT], ACJ[NT]).
void show_at(int row, int col, std::string_view text) {
  // With no terminal attached the rules still run and set their variables; they just paint
  // nothing. The row and column given are offsets from the corner of frame NT, so the same call
  // lands in the right place wherever that page was drawn.
  if (RT().terminal == nullptr) return;
  const int nt = int_value(var::NT);
  RT().terminal->write(list_number(var::ALJ, nt) + row, list_number(var::ACJ, nt) + col,
                       std::string(text));
}

// Trims and uppercases first, so "sp " is tested as "SP".
bool is_state(std::string_view uf) { return is_state_code(UPPER(ALLTRIM(uf))); }

// The look-up list of a field, opened over the table the caller prepared.
void lookup_list(std::string_view field, int caller_area) {
  // GERAL takes no field or area as arguments, so these variables carry them and must be set
  // before the call. The choice also comes back through variables: callers read the field again
  // afterwards instead of expecting a result from here.
  put_value(var::QUALHLP, Value(std::string(field)));
  put_value(var::CL_AREA, Value(caller_area));
  put_value(var::TEMHLP, Value(true));
  GERAL(0);
}

// The sign of IMPPGRE tells the two cases apart: -150 is a refund, 150 is tax to pay. Zero is
// neither, so both tests answer false for it and one can't be used as the negation of the other.
bool has_refund() { return number_value(var::IMPPGRE) < 0; }
bool has_tax_to_pay() { return number_value(var::IMPPGRE) > 0; }

}  // namespace

// ---- shared checks

std::string yes_no_refusal(std::string_view text) {
  // Only the fixed part goes through box; callers convert their own text where it has accents.
  return box("Informe com 'S'(Sim) ou 'N'(Não) ") + std::string(text);
}

std::string letter_sn_refusal() { return "Digite S de sim ou N de " + box("não"); }

// The false result lets a validator write "return MENSSIMNAO(...)" and so show the message and
// refuse the field in one step.
bool MENSSIMNAO(std::string_view text) {
  error_box(yes_no_refusal(text));
  return false;
}

// Accepts small letters and surrounding blanks, but a blank answer is refused. VE_LETRSN is the
// check to use where the question may be left unanswered. The variable itself is not changed to
// capitals here.
bool ESIMOUNAO(std::string_view value, std::string_view text) {
  const std::string v = UPPER(ALLTRIM(value));
  if (v == "S" || v == "N") return true;
  return MENSSIMNAO(text);
}

// Takes the name of the field, not its value, and reads the variable through memvar_key. Unlike
// ESIMOUNAO it lets a blank answer pass, so callers must still handle the case where the answer is
// neither S nor N.
bool VE_LETRSN(std::string_view name) {
  const std::string v = UPPER(trimmed(memvar_key(name)));
  if (v.empty() || v == "S" || v == "N") return true;
  error_box(letter_sn_refusal());
  return false;
}

// EX stands for abroad and is accepted here beside the state codes.
bool VESIGLA(std::string_view uf) {
  if (is_state(uf) || UPPER(ALLTRIM(uf)) == "EX") return true;
  // A refused state must say why: the cursor alone staying in the field tells nothing.
  error_box(box("UF inválida: informe a sigla do estado ou EX (exterior)"));
  return false;
}

// Finds the town typed in the field within the state given, then writes its full name, and for
// some kinds its code, to the variables that kind uses. The search goes from exact name to start
// of name to the look-up list, and the switch at the end depends on the table still standing on
// the row found. False means the field is refused or the table could not be opened.
bool VEESTADO(std::string_view uf, std::string_view field, int kind) {
  const std::string state = UPPER(ALLTRIM(uf));
  // Names are compared without their accents, so "Sao Paulo" (as the postal-code service
  // and many users write it) finds "São Paulo".
  auto plain_upper = [](std::string_view text) {
    // An empty text is returned before CONVCAR is called, so only text with something in it is
    // converted.
    const std::string t = ALLTRIM(text);
    return t.empty() ? t : UPPER(CONVCAR(t));
  };
  const std::string name = plain_upper(trimmed(memvar_key(field)));
  // The table must be open before the state is tested, because both branches need it: the list for
  // an unknown state takes its caller's area from here.
  CatalogueTable towns(table::municipalities, CatalogueTable::keep_if_open);
  if (!towns.ok()) return false;
  // Without a valid state there is nothing to check a town against, so the list is offered and the
  // field accepted with whatever was left in it. None of the variables of the switch below are
  // written on this path.
  if (!is_state(state)) {
    lookup_list(field, towns.caller());
    return true;
  }
  // A town within Brazil rules out a country and an embassy, so those codes are blanked, three
  // spaces each, before the town is searched. They stay blank even if the town is refused later.
  if (kind == 1) {
    put_value(var::CODPAIS, Value(SPACE(3)));
    put_value(var::CODEMB, Value(SPACE(3)));
  }
  dbf::Table& t = towns.table();
  // The town of that name in the state, else the first of the state whose name starts so.
  bool found = !name.empty() && find_row(t, [&](const dbf::Table& r) {
    return field_text(r, "UNIFED") == state && plain_upper(field_text(r, "NOMEMUNI")) == name;
  });
  if (!found && !name.empty())
    found = find_row(t, [&](const dbf::Table& r) {
      // rfind with position 0 tests the start of the name only. With state SP, "sao p" becomes
      // "SAO P" and takes the first row of that state whose plain name begins so; the full name
      // then replaces what was typed.
      return field_text(r, "UNIFED") == state &&
             plain_upper(field_text(r, "NOMEMUNI")).rfind(name, 0) == 0;
    });
  if (!found) {
    // Kind 6 refuses the field quietly, with neither the list nor a message.
    if (kind == 6) return false;
    // The list holds the towns of every state: the one picked must be of the state typed,
    // or the declaration would carry a town (and its code) of another state. A refused
    // pick puts back the name and code the list wrote.
    std::vector<std::pair<std::string, Value>> before;
    // The copies are taken before the list opens, since it overwrites these variables. Names that
    // don't exist at this moment are skipped, so a refused pick doesn't create them.
    for (std::string name : {memvar_key(field), std::string("CODMUNI"), std::string("CODMIMO"),
                             std::string("CODMUAL"), std::string("CODM_IMR")})
      if (const Value* v = RT().vars.find(name)) before.emplace_back(name, *v);
    lookup_list(field, towns.caller());
    // The field is read again because the list left its choice there. Searching for it also moves
    // the table to the row that the switch reads, and here the name must match in full, not just
    // at its start.
    const std::string picked = plain_upper(trimmed(memvar_key(field)));
    found = !picked.empty() && find_row(t, [&](const dbf::Table& r) {
      return field_text(r, "UNIFED") == state && plain_upper(field_text(r, "NOMEMUNI")) == picked;
    });
    if (!found) {
      for (const auto& [name, v] : before) put_value(name, v);
      error_box(box("Escolha um município da UF ") + state + ".");
      return false;
    }
  }
  const Value town = t.get("NOMEMUNI");
  const Value number = t.get("NROMUNI");
  // The kind selects where the result goes. Kind 5 takes its code from CODCID, the others that
  // keep a code take NROMUNI, and kinds 1 and 8 also paint the code. A kind not listed gets just
  // the name, written back to the field that was checked.
  switch (kind) {
    case 1:
      put_value(var::MUNICIPIO, town);
      put_value(var::CODMUNI, number);
      show_at(14, 20, town.as_text());
      show_at(14, 73, number.as_text());
      break;
    case 2:
      put_value(var::MUNICIMO, town);
      put_value("CODMIMO", number);
      break;
    case 3: put_value(var::MUNICIMO, town); break;
    case 4: put_value("CID_SOCIE", town); break;
    case 5:
      put_value("DISTR_IMR", town);
      put_value("CODM_IMR", t.get("CODCID"));
      break;
    case 8:
      put_value("MUNICAL", town);
      put_value("CODMUAL", number);
      show_at(7, 59, number.as_text());
      break;
    default: put_value(memvar_key(field), town); break;
  }
  return true;
}

// Completes a street type from its first letters: "av" becomes "AV" and is replaced by the first
// NOMELOGRA that starts with it. Empty or unmatched text opens the list instead. For an address
// abroad it answers false before touching the table.
bool VELOGRA(std::string_view text, std::string_view field, int row, int col) {
  if (trimmed("EXTERIOR") == "S") return false;
  const std::string typed = UPPER(ALLTRIM(text));
  CatalogueTable kinds(table::street_types, CatalogueTable::keep_if_open);
  if (!kinds.ok()) return false;
  dbf::Table& t = kinds.table();
  const bool found = !typed.empty() && find_row(t, [&](const dbf::Table& r) {
    return UPPER(field_text(r, "NOMELOGRA")).rfind(typed, 0) == 0;
  });
  if (found)
    put_value(memvar_key(field), t.get("NOMELOGRA"));
  else
    lookup_list(field, kinds.caller());
  // Painted from the variable and not from the text received, because the table row or the list
  // may have replaced it.
  show_at(row, col, text_value(memvar_key(field)));
  return true;
}

// EBRASIL and EXTERIOR are kept as opposites: one answer sets both. With which 1 the answer
// belongs to EBRASIL, otherwise to EXTERIOR, so "N" with which 2 gives EXTERIOR "N" and EBRASIL
// "S". Both are repainted, as the one not being edited changes too.
bool CECK_EXTERIOR(std::string_view answer, int which) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a != "S" && a != "N") return MENSSIMNAO("Se Brasil ou Exterior");
  const std::string other = a == "S" ? "N" : "S";
  put_value(which == 1 ? "EBRASIL" : "EXTERIOR", Value(a));
  put_value(which == 1 ? "EXTERIOR" : "EBRASIL", Value(other));
  show_at(11, 8, text_value(var::EBRASIL));
  show_at(11, 19, text_value(var::EXTERIOR));
  return true;
}

bool SE_BRASIL() { return trimmed("EBRASIL") == "S"; }
// Defined as the negation, so an EBRASIL still blank counts as abroad.
bool SE_EXTER() { return !SE_BRASIL(); }

// ---- refund and debit bank

bool VE_TIPBAN(int kind) {
  auto list = [](bool with_pix) {
    std::vector<std::string> lines{"1 - Conta corrente", box("2 - Conta Poupança"),
                                   "3 - Conta pagamento"};
    if (with_pix) lines.push_back("4 - PIX");
    inform(MessageText(lines));
  };
  if (kind <= 0 || kind > 4) {
    list(has_refund());
    return false;
  }
  if (kind == 4 && has_tax_to_pay()) {
    list(false);
    return false;
  }
  return true;
}

namespace {
// The bank of a deposit asset: its name and CNPJ go into the asset's fields.
bool deposit_bank(std::string_view number) {
  const std::string wanted = PADL(ALLTRIM(number), 3, '0');
  if (ALLTRIM(number).empty()) return true;
  CatalogueTable banks(table::banks, CatalogueTable::keep_if_open);
  if (!banks.ok()) return false;
  dbf::Table& t = banks.table();
  if (!find_row(t, [&](const dbf::Table& r) {
        return PADL(field_text(r, "NUMBAN"), 3, '0') == wanted;
      })) {
    lookup_list("M->NROBANCO", banks.caller());
    return true;
  }
  // The name is cut to 30 characters and the CNPJ is stored without its punctuation, the form the
  // institution rules below compare with.
  put_value("REG_AVI", Value(LEFT(t.get("NOMEBAN").as_text(), 30)));
  put_value(var::CPF_CNPJ, Value(TIRA_PONTO(field_text(t, "CNPJBAN"))));
  // Bank 104 accounts may carry an operation code in front, so the hint appears when the account
  // has fewer than 13 characters. It informs and doesn't refuse.
  if (wanted == "104" && ALLTRIM(text_value("CONTABAN")).size() < 13)
    inform({box("A conta da caixa pode ser preenchida de 2 modos:"),
            box("Se os 3 primeiros digitos for a operaçao coloque"),
            box("os três primeiros dígitos e complete com zeros. "),
            box("antes do nro da conta. Não tendo essa operação  "),
            box("só digite os numeros sem os zeros.")});
  return true;
}
}  // namespace

namespace {
// The office's list of banks and brokers (table 77) standing on the row of a CNPJ.
bool office_bank_of(dbf::Table& list, const std::string& cnpj) {
  // On success the table is left on the row found, and callers read, lock or write that row
  // directly. The test for an empty CNPJ keeps it from matching a row whose own CNPJ is blank.
  return !cnpj.empty() && find_row(list, [&](const dbf::Table& r) {
    return TIRA_PONTO(field_text(r, "CNPJ")) == cnpj;
  });
}

// The CNPJ of an asset's institution: checked, then its name kept in the office's list.
bool institution_cnpj(std::string_view number) {
  const std::string cnpj = ALLTRIM(TIRA_PONTO(number));
  if (cnpj.empty()) return true;
  if (!VAL_CGC(cnpj, true)) return false;
  CatalogueTable list(table::banks_and_brokers, CatalogueTable::keep_if_open);
  if (!list.ok()) return false;
  dbf::Table& t = list.table();
  const std::string typed = trimmed("REG_AVI");
  if (office_bank_of(t, cnpj)) {
    const std::string stored = field_text(t, "NOME");
    // The question is asked just when both names exist and differ beyond capitals. Yes writes the
    // typed name to the list; no falls through to the line that copies the stored name over the
    // typed one.
    if (!typed.empty() && UPPER(typed) != UPPER(stored)) {
      if (ask({box("O nome cadastrado está diferente do digitado!"),
               "Digitado:  " + cp850_to_cp1252(typed), "Cadastrado:" + cp850_to_cp1252(stored),
               "SIM = Substitui o cadastrado.", box("NÃO = Corrige o digitado. ")})) {
        // The row is shared with other users, so it is locked for the write and released right
        // after it, whether or not the write worked.
        if (!t.lock_row()) {
          show_failure(t.error());
          return true;
        }
        if (!t.put("NOME", Value(UPPER(typed)))) show_failure(t.error());
        t.unlock();
        return true;
      }
    }
    if (typed.empty() || UPPER(typed) != UPPER(stored)) put_value("REG_AVI", t.get("NOME"));
    return true;
  }
  // With no name there is nothing worth storing, so the user is told to fill it in and no row is
  // added.
  if (typed.empty()) {
    inform({box("Entidade ainda não cadastrada na sua lista!"),
            box("Para cadastrá-la preencha o nome")});
    return true;
  }
  // Both columns are written inside the append's callback, so a failure of either one makes the
  // callback false and the error is shown.
  if (!t.append([&] { return t.put("NOME", Value(UPPER(typed))) && t.put("CNPJ", Value(cnpj)); }))
    show_failure(t.error());
  return true;
}

// The name of an asset's institution typed without its CNPJ: the office's list gives it.
bool institution_name(std::string_view name) {
  if (!ALLTRIM(TIRA_PONTO(text_value(var::CPF_CNPJ))).empty()) return true;
  const std::string wanted = UPPER(ALLTRIM(name));
  CatalogueTable list(table::banks_and_brokers, CatalogueTable::keep_if_open);
  if (!list.ok()) return false;
  dbf::Table& t = list.table();
  if (!wanted.empty() && find_row(t, [&](const dbf::Table& r) {
        return UPPER(field_text(r, "NOME")).rfind(wanted, 0) == 0;
      })) {
    put_value(var::CPF_CNPJ, Value(TIRA_PONTO(field_text(t, "CNPJ"))));
    return true;
  }
  lookup_list("M->REG_AVI", list.caller());
  return true;
}

// The trading code of an institution traded on the exchange, kept with it in the list.
bool institution_trading_code(std::string_view code) {
  const std::string cnpj = ALLTRIM(TIRA_PONTO(text_value(var::CPF_CNPJ)));
  CatalogueTable list(table::banks_and_brokers, CatalogueTable::keep_if_open);
  if (!list.ok()) return false;
  dbf::Table& t = list.table();
  if (!office_bank_of(t, cnpj)) return true;
  if (!t.lock_row()) {
    show_failure(t.error());
    return true;
  }
  if (!t.put("CONTABAN", Value(std::string(code))) || !t.put("DVBAN", Value(trimmed("BOLSA"))))
    show_failure(t.error());
  t.unlock();
  return true;
}
}  // namespace

// One entry for several fields: modes 2 to 5 serve the assets and go to the functions above, mode
// 1 checks the bank of the declaration, and other modes accept anything. In mode 1 the bank must
// exist and be marked for the operation wanted, or the list is opened and its choice accepted.
bool QUALBAN(std::string_view number, int mode) {
  if (mode == 2) return deposit_bank(number);
  if (mode == 3) return institution_cnpj(number);
  if (mode == 4) return institution_name(number);
  if (mode == 5) return institution_trading_code(number);
  if (mode != 1) return true;
  const int kind = int_value(var::TIPOCONTA);
  const std::string bank = ALLTRIM(number);
  if (bank.empty()) {
    // Kind 4 is PIX and 0 means no kind chosen yet; neither needs a bank. The other kinds refuse
    // an empty number.
    if (kind == 4 || kind == 0) return true;
    error_box(box("Informe o número do banco"));
    return false;
  }
  if (kind == 4) return true;
  // Decides which column authorizes the bank. With I13_36 above zero and DEBITAUT "S" the row
  // needs DEBAUTO "S"; in the other cases it needs DEPOSITO "S". A bank may therefore be valid for
  // one and refused for the other.
  const bool debit = number_value(var::I13_36) > 0 && trimmed("DEBITAUT") == "S";
  CatalogueTable banks(table::banks, CatalogueTable::keep_if_open);
  if (!banks.ok()) return false;
  const std::string wanted = PADL(bank, 3, '0');
  const bool found = find_row(banks.table(), [&](const dbf::Table& r) {
    return PADL(field_text(r, "NUMBAN"), 3, '0') == wanted &&
           field_text(r, debit ? "DEBAUTO" : "DEPOSITO") == "S";
  });
  if (found) return true;
  if (debit)
    inform({box("Esse banco não está autorizado para débito automático!"),
            box("A lista apresentada a seguir são os autorizados."),
            box("Se outro banco desejado não estiver na lista faça a"),
            box("opção por PIX se a chave for o próprio CPF")},
           box("Bancos para débito automático"));
  else
    inform({box("Esse banco não está autorizado para depósito em conta"),
            box("A lista apresentada a seguir estão autorizados."),
            box("Se outro banco desejado não estiver na lista faça a"),
            box("opção por PIX se a chave for o próprio CPF")});
  lookup_list("M->BANCO", banks.caller());
  return true;
}

// Besides requiring an agency for the bank account kinds, it prepares PICCONTA, the picture of the
// account field, from the bank in BANCO. The bank must therefore be filled in before this runs.
bool VEJAAG(std::string_view agency) {
  const int kind = int_value(var::TIPOCONTA);
  if (kind == 0 || kind == 4) return true;
  if (ALLTRIM(agency).empty()) {
    error_box(box("Informe a Agência!"));
    return false;
  }
  put_value("PICCONTA", Value(PICBANCO(text_value(var::BANCO))));
  return true;
}

// Chooses how the account is shown and, for bank 104, may also rewrite CONTACO. Other banks get
// thirteen characters, a dash and two more. For 104 the first three characters of the account
// decide, and a start not recognized keeps the picture already in PICCONTA.
std::string PICBANCO(std::string_view bank) {
  const std::string current = text_value("PICCONTA", "@r !!!!!!!!!!!!!-!!");
  if (ALLTRIM(bank) != "104") return "@r !!!!!!!!!!!!!-!!";
  std::string account = text_value(var::CONTACO);
  const std::string start = account.substr(0, std::min<std::size_t>(3, account.size()));
  if (start == "001" || start == "013") {
    // An operation code and the account: the 14 characters lose the zeros after the code.
    if (RTRIM(account).size() == 14) {
      // Positions count from 1, so this keeps characters 6 to 14 and drops the fourth and fifth.
      // "00100123456789" becomes "001" plus "123456789", twelve characters, which the picture
      // below shows as 001--12345678-9.
      account = start + SUBSTR(account, 6, 9);
      // Padded back to the variable's former length, so the field keeps its width although the
      // account got shorter.
      put_value(var::CONTACO,
                Value(PADR(account, static_cast<int>(text_value(var::CONTACO).size()))));
    }
    return "@r !!!--!!!!!!!!-!";
  }
  if (start == "000" || start == "128" || start == "   " || start.empty())
    return "@r !!!!!!!!!!!!-!";
  return current;
}

// JA_AVISOU_CC is set before the message so that the explanation appears once and not on each
// visit to the field. It never refuses the account.
bool VE_CONTACC() {
  if (ALLTRIM(text_value(var::BANCO)) == "104" && !flag_value("JA_AVISOU_CC")) {
    put_value("JA_AVISOU_CC", Value(true));
    inform({box("A conta da caixa pode ser preenchida de 2 modos:"),
            box("Se os 3 primeiros dígitos for a operaçao coloque"),
            box("os três primeiros dígitos e zeros antes do nro da conta."),
            box("Não tendo essa operação (001) ou (013) "),
            box("digite todos os números da conta, inclusive os zeros. "),
            box("exemplos: (número de conta ficticio)            "),
            box(" '013--00012345-6' - conta com cod. de operação "),
            box(" '0009866543210'   - conta sem cod. de operação ")});
  }
  return true;
}

// ---- contacts

bool CHECKEMAIL(std::string_view address) {
  const std::string a = ALLTRIM(address);
  if (a.empty()) return true;
  auto bad = [](std::string_view part) {
    // "@" is in this set, so a second one, which ends up in the host or the rest, makes the
    // address invalid.
    return part.find_first_of(" *&%$#@!^~+=?|\\/<>,;") != std::string_view::npos;
  };
  const std::size_t at = a.find('@');
  bool ok = at != std::string::npos;
  if (ok) {
    const std::string user = a.substr(0, at);
    const std::string domain = a.substr(at + 1);
    const std::size_t dot = domain.find('.');
    ok = dot != std::string::npos;
    if (ok) {
      const std::string host = domain.substr(0, dot);
      const std::string rest = domain.substr(dot + 1);
      ok = user.size() > 2 && host.size() > 2 && rest.size() > 1 && !bad(user) && !bad(host) &&
           !bad(rest);
    }
  }
  if (!ok) error_box("Email invalido");
  return ok;
}

// NOVREG records the choice as a logical value, and the screen shows either the phone or asterisks
// in its place. The number itself stays in its variables, so answering S again brings it back.
bool MOSOUNAO(std::string_view answer) {
  if (!ESIMOUNAO(answer)) return false;
  const bool yes = UPPER(ALLTRIM(answer)) == "S";
  put_value(var::NOVREG, Value(yes));
  if (yes) {
    show_at(17, 17, TRANSFORM(named_value(var::DDDFAX, Value("")), "@R 99"));
    show_at(17, 20, TRANSFORM(named_value(var::TELCELU, Value("")), "@R #9999-9999"));
  } else {
    show_at(17, 17, "**");
    show_at(17, 20, "*****-****");
  }
  return true;
}

// Works byte by byte: letters, digits and - _ . ~ pass as they are, and other bytes become % and
// two hex digits. A space gives %20, and an "ã" in UTF-8 gives %C3%A3. The text must already be in
// the encoding the receiver expects.
std::string percent_encode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte has to be unsigned: with a negative char isalnum would be undefined and the shift
  // would not give an index from 0 to 15.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {
// An https address without a query or fragment of its own, without its final slash.
std::string https_base(std::string_view base) {
  std::string b = ALLTRIM(base);
  if (LOWER(b).rfind("https://", 0) != 0 || b.size() <= 8) return {};
  if (b.find_first_of("?# \"'") != std::string::npos) return {};
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}
}  // namespace

// 55 is the country code of Brazil, put before the area code and phone, both reduced to digits.
// Area "11" and phone "0000-0000" end the link in /551100000000.
std::string chat_link(std::string_view base, std::string_view area, std::string_view phone) {
  const std::string b = https_base(base);
  if (b.empty()) return {};
  return b + "/55" + digits_of(area) + digits_of(phone);
}

// The text is percent-encoded after its conversion, so "&", "#" or line breaks in a note stay part
// of the message and don't end or split the query.
std::string send_link(std::string_view base, std::string_view area, std::string_view phone,
                      std::string_view text) {
  const std::string b = https_base(base);
  if (b.empty()) return {};
  // Notes are kept in code page 850; the link carries them as UTF-8.
  return b + "/send?phone=" + percent_encode("55" + digits_of(area) + digits_of(phone)) +
         "&text=" + percent_encode(utf8_from_cp850(text));
}

namespace {
// An https address with a host, as one word: no blanks, quotes or control characters.
bool is_https_address(const std::string& address) {
  // Bytes from 127 up are refused as well, so an address with accents must reach this point
  // already percent-encoded, as send_link does. An empty link, the answer for an unusable base,
  // fails the first test.
  if (LOWER(address).rfind("https://", 0) != 0 || address.size() <= 8) return false;
  for (unsigned char c : address)
    if (c <= ' ' || c == '"' || c == '\'' || c >= 127) return false;
  return true;
}
}  // namespace

// Used with the name of whose address it is, which goes into the refusal. The result tells whether
// the browser was started, not whether the page opened.
bool open_https_address(std::string_view address, std::string_view whose) {
  const std::string link = ALLTRIM(address);
  if (!is_https_address(link)) {
    error_box(box("O endereço " + std::string(whose) + " deve começar com https://"));
    return false;
  }
  // xdg-open is the fallback twice: here when the setting doesn't exist, and in the call below
  // when it exists but is blank.
  const std::string browser = ALLTRIM(text_value(var::NAVEGADOR, "xdg-open"));
  sys::RunOptions options;
  // The browser isn't waited for; otherwise the terminal would be held until the user closed it.
  // This is also why success is the status "started" and not an exit code.
  options.wait = false;
  const sys::RunResult r =
      sys::run_program({browser.empty() ? "xdg-open" : browser, link}, options);
  if (r.status != sys::RunStatus::started) {
    error_box(box("Não foi possível abrir o navegador: ") + browser);
    return false;
  }
  return true;
}

namespace {
bool open_link(const std::string& link) {
  return open_https_address(link, "do serviço de mensagens");
}
const char* const kChatSetting = "ENDWHATS";     // the messaging service's chat address
const char* const kSendSetting = "ENDWHATSENV";  // and its send address
}  // namespace

// Opens a chat with the phone in the field named. An empty phone or a missing area code lets the
// user leave the field, the latter with a message. The area code is read from DDDFAX whichever
// field was given.
bool ACESSOSITE(std::string_view field) {
  const std::string phone = digits_of(text_value(memvar_key(field)));
  if (phone.empty()) return true;
  const std::string area = digits_of(text_value(var::DDDFAX));
  if (area.empty()) {
    error_box(box("Preencha o número do DDD"));
    return true;
  }
  return open_link(chat_link(text_value(kChatSetting, "https://wa.me"), area, phone));
}

// Sends a note to the phone in TELESCR when which is "2", otherwise to the one in TELCELU. Nothing
// to send, no number, or a no to the question all return true, so that false is left for a link
// that could not be opened.
bool MENSAWHAT(std::string_view text, std::string_view which) {
  const std::string phone = digits_of(text_value(ALLTRIM(which) == "2" ? "TELESCR" : "TELCELU"));
  const std::string area = digits_of(text_value(var::DDDFAX));
  if (ALLTRIM(text).empty() || phone.empty() || area.empty()) return true;
  // The note is kept in code page 850 and has to be converted for the message box; send_link
  // converts the original text separately to UTF-8.
  if (!ask({box("Envia no WhatsApp " + area + phone + " o texto abaixo?"),
            cp850_to_cp1252(std::string(text))}))
    return true;
  return open_link(
      send_link(text_value(kSendSetting, "https://api.whatsapp.com"), area, phone, text));
}

// ---- receipts and rectification

namespace {
// The tables give the screen place of receipts 1 to 3; any other number paints nothing, which lets
// callers pass a field that isn't shown. Twelve digits appear as ten, a dash and two.
void show_receipt(int where, const std::string& number) {
  static const int kRow[] = {5, 6, 6};
  static const int kCol[] = {65, 24, 65};
  if (where < 1 || where > 3) return;
  show_at(kRow[where - 1], kCol[where - 1], TRANSFORM(Value(number), "@r 9999999999-99"));
}
}  // namespace

// Answering S turns the current receipt into the previous one: RECIBOATU moves to NRORECIBO, and
// RECIBOATU and the delivery date DENTREGA are emptied. With no receipt at all the answer is
// refused, since a rectification must refer to one already delivered.
bool VE_RETIF(std::string_view name) {
  if (!VE_LETRSN(name)) return false;
  if (UPPER(trimmed(memvar_key(name))) != "S") return true;
  const std::string current = trimmed("RECIBOATU");
  const std::string previous = trimmed("NRORECIBO");
  if (!current.empty()) {
    // With both receipts filled in, the move would overwrite the previous one, so it is confirmed.
    // A no keeps both receipts and still accepts the answer.
    if (!previous.empty() && !ask(box("Uma nova retificadora?"))) return true;
    // The copy to NRORECIBO must come before RECIBOATU is blanked. Both keep their width of twelve
    // characters, the form VENROREC also works with.
    put_value(var::NRORECIBO, Value(PADR(current, 12)));
    put_value(var::RECIBOATU, Value(SPACE(12)));
    put_value(var::DENTREGA, Value(Date()));
    show_receipt(1, PADR(current, 12));
    show_receipt(2, SPACE(12));
    return true;
  }
  if (previous.empty()) {
    error_box({box("Para ser uma retificadora é necessário ter o campo"),
               box("Último recibo de 20") + text_value(var::CANOATUAL) + " preenchido"});
    return false;
  }
  return true;
}

bool SE_RETIFI() { return trimmed("RETIFICA") == "S"; }

// A receipt is ten digits and two check digits. If the two are missing they are computed, stored
// and painted; if present they must agree. An empty field is accepted.
bool VENROREC(std::string_view name, int where) {
  const std::string field = memvar_key(name);
  const std::string typed = text_value(field);
  if (ALLTRIM(typed).empty()) return true;
  // Padding guarantees that both substr calls below have twelve characters to work on, and it
  // makes missing check digits show up as two blanks.
  const std::string padded = PADR(typed, 12);
  const std::string base = padded.substr(0, 10);
  const std::string digits = check_digit_pair(base, '0');
  const std::string given = padded.substr(10, 2);
  // An empty result from check_digit_pair means that no digits could be computed for this base, so
  // it must not count as a match or be used to complete the number.
  if (!digits.empty() && given == digits) return true;
  if (!digits.empty() && given == "  ") {
    put_value(field, Value(base + digits));
    show_receipt(where, base + digits);
    return true;
  }
  error_box(box("Número do recibo inválido"));
  return false;
}

// ---- spouse

bool VE_TEMCONJ(std::string_view name) {
  if (UPPER(trimmed(memvar_key(name))) == "N") put_value("TIPOREL", Value(0.0));
  return VE_LETRSN(name);
}

// Refuses values above 5 by listing the regimes. Zero passes, which is the value VE_TEMCONJ stores
// when there is no spouse.
bool VE_TIPREL(int kind) {
  if (kind <= 5) return true;
  inform({box("1 - Comunhão Universal de Bens"), box("2 - Comunhão Parcial de Bens  "),
          box("3 - Separação de Bens         "), box("4 - União Estável             "),
          box("5 - Parti. Final nos Aquestos ")});
  return false;
}

namespace {
const char* const kSpouseValues[] = {"I13_1C", "I13_2C", "I13_3C", "I13_4C", "I13_5C"};
// Clears the five amounts together with the three variables that hold their total, so that no
// total remains without its parts. It doesn't repaint; callers do that when the page is showing.
void clear_spouse_values() {
  for (const char* name : kSpouseValues) put_value(name, Value(0.0));
  put_value(var::I9_2, Value(0.0));
  put_value(var::I9_3, Value(0.0));
  put_value(var::I13_43, Value(0.0));
}
}  // namespace

// S means the amounts will be typed by hand: it warns about who may declare the common assets and
// sets CONJPAD to S. N discards the amounts, and any other answer passes without effect.
bool PRENC_MANU(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "S") {
    inform({box("Atenção! Somente deve-se lançar valores aqui se essa    "),
            box("declaração for a que contiver os bens em comuns do casal."),
            box("Isso feito errado é motivo para glosar uma declaração!   ")});
    put_value(var::CONJPAD, Value("S"));
  } else if (a == "N") {
    clear_spouse_values();
  }
  return true;
}

// I13_4C is subtracted, the other four are added. With 100, 20, 30 and 5 in I13_1C, I13_2C, I13_3C
// and I13_5C and 40 in I13_4C the total is 115. It is stored in three variables that must be kept
// in step.
bool SOMA_CONJ() {
  const double total = number_value(var::I13_1C) + number_value(var::I13_2C) +
                       number_value(var::I13_3C) + number_value(var::I13_5C) -
                       number_value(var::I13_4C);
  put_value(var::I9_2, Value(total));
  put_value(var::I9_3, Value(total));
  put_value(var::I13_43, Value(total));
  show_at(10, 25, TRANSFORM(Value(total), "@Ez 999,999,999.99"));
  return true;
}

namespace {

void paint_spouse_values() {
  // The order is that of the screen rows 4 to 8, where I13_4C comes second, and differs from the
  // order in kSpouseValues. The total is painted apart, on row 10.
  static const char* const kShown[] = {"I13_1C", "I13_4C", "I13_2C", "I13_3C", "I13_5C"};
  for (int i = 0; i < 5; ++i)
    show_at(4 + i, 25, TRANSFORM(named_value(kShown[i], Value(0.0)), "@Ez 999,999,999.99"));
  show_at(10, 25, TRANSFORM(named_value(var::I9_2, Value(0.0)), "@Ez 999,999,999.99"));
}

// The register of the taxpayers of a folder, opened on its own (the program's current
// folder and its register stay as they are).
std::unique_ptr<dbf::Table> open_register_of(const std::string& folder) {
  if (ALLTRIM(folder).empty()) return nullptr;
  const std::string file = sys::to_native_path(
      sys::join_program(ALLTRIM(folder), "IMP09" + text_value(var::CANOATUAL) + ".DBF"));
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  dbf::Error error;
  return dbf::Table::open(file, dbf::Mode::shared, error);
}

bool stand_on_cpf(dbf::Table& reg, const std::string& cpf) {
  return find_row(reg, [&](const dbf::Table& r) { return field_text(r, "CPF") == cpf; });
}

// TRAZVALCONJ: the values of the spouse's register row. False when this declaration gives
// up fetching them.
bool bring_spouse_values(dbf::Table& spouse) {
  put_value(var::CONJPAD, spouse.get("USAPADRAO"));
  put_value(var::I9_3, spouse.get("SALDO"));
  // The spouse's declaration is itself marked to fetch. Both fetching from each other would count
  // the amounts in both, so either its mark is removed or this one gives up.
  if (field_text(spouse, "I9_4") == "S") {
    if (ask({box("Na declaração do conjuge já está  marcada para buscar"),
             box("essas informações. Somente na declaração daquele que "),
             box("estiver declarado os bens em comum pode estar marcado"),
             box("Deseja que o programa retire a marca da outra declaração?")})) {
      if (!spouse.lock_row()) {
        show_failure(spouse.error());
        return false;
      }
      // The mark and the amounts fetched under it are cleared in a single write, so the other
      // declaration isn't left with amounts and no mark.
      dbf::RowWrite cleared{{"I9_4", Value("N")}};
      for (const char* f : {"I13_1C", "I13_2C", "I13_3C", "I13_4C", "I13_5C", "I9_2", "I9_3"})
        cleared.set(f, Value(0.0));
      const bool written = write_row(spouse, cleared);
      spouse.unlock();
      // Shown once by write_row: the other declaration keeps its mark and this one fetches
      // nothing.
      if (!written) return false;
    } else {
      // Declining leaves the other declaration as it is. Here the manual answer I9_5 also becomes
      // N and the amounts go, while the caller resets I9_4 on seeing false.
      put_value(var::I9_5, Value("N"));
      clear_spouse_values();
      paint_spouse_values();
      return false;
    }
  }
  // CONJPAD was copied from the spouse's row above, so a blank means no form type was chosen
  // there. The amounts are then zeroed, but the answer is true and the mark to fetch stays.
  if (ALLTRIM(text_value(var::CONJPAD)).empty()) {
    inform({box("A declaração do conjuge não foi feita ou ainda "),
            box("não foi definido o tipo do formulário. Verique!")});
    clear_spouse_values();
    return true;
  }
  // The spouse's own results become this declaration's spouse fields under other names: I13_35,
  // for instance, feeds I13_4C, the amount that is subtracted.
  put_value(var::I13_4C, spouse.get("I13_35"));
  put_value(var::I13_1C, spouse.get("I13_20"));
  put_value(var::I13_2C, spouse.get("I13_44"));
  put_value(var::I13_3C, spouse.get("I13_45"));
  put_value(var::I13_5C, spouse.get("EXGSUSP"));
  const double total = number_value(var::I13_1C) + number_value(var::I13_2C) +
                       number_value(var::I13_3C) + number_value(var::I13_5C) -
                       number_value(var::I13_4C);
  // I9_3 is not set here: it keeps the spouse's SALDO copied at the start, unlike in SOMA_CONJ,
  // where it receives the total.
  put_value(var::I9_2, Value(total));
  put_value(var::I13_43, Value(total));
  return true;
}

}  // namespace

// Mode 1 accepts without checking. In the other modes VAL_CPF decides, and in mode 3 an empty CPF
// also switches off the fetching of the spouse's values.
bool CPF_CONJU(std::string_view name, int mode) {
  if (mode == 1) return true;
  const std::string cpf = TIRA_PONTO(text_value(memvar_key(name)));
  if (!VAL_CPF(ALLTRIM(cpf), false)) return false;
  if (mode == 3 && ALLTRIM(cpf).empty()) {
    put_value(var::I9_4, Value("N"));
    // With I9_4 at "N" the spouse's values are only cleared and painted (its answer, false,
    // says that nothing was fetched); the empty CPF is accepted.
    static_cast<void>(INFO_CONJU(1));
  }
  return true;
}

// Checks the answer and then lets INFO_CONJU act on I9_4 and I9_5, which must already hold what
// was typed. They are read again after the call because INFO_CONJU may have changed them; if
// either is still S, I9_6 is set and painted.
bool BUSCA_CONJU(std::string_view answer, int show) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a != "S" && a != "N") {
    error_box({box("Digite (S)im ou N)ão caso deseje transportar automáticamente os"),
               box("valores da declaração do conjuge. Lembre-se que só deve ser "),
               box("respondido com S(sim) na declaração do conjuge contiver bens em comum.")});
    return false;
  }
  const bool ok = INFO_CONJU(show);
  if (trimmed("I9_4") == "S" || trimmed("I9_5") == "S") {
    put_value("I9_6", Value("S"));
    show_at(2, 36, "S");
  }
  return ok;
}

// I9_4 asks for the amounts to be fetched from the spouse's declaration, I9_5 says that they are
// typed. With neither, or without a CPF, all is cleared; with both, I9_5 is dropped and the
// amounts cleared; with I9_5 alone they stay as typed. Only I9_4 alone leads to the search. Show 1
// repaints the amounts.
bool INFO_CONJU(int show) {
  const std::string cpf = ALLTRIM(TIRA_PONTO(text_value(var::CPFCONJU)));
  const bool fetch = trimmed("I9_4") == "S";
  const bool typed = trimmed("I9_5") == "S";
  if (cpf.empty() || (!fetch && !typed)) {
    clear_spouse_values();
    put_value(var::I9_4, Value("N"));
    if (show == 1) paint_spouse_values();
    return false;
  }
  if (fetch && typed) {
    put_value(var::I9_5, Value("N"));
    clear_spouse_values();
    if (show == 1) paint_spouse_values();
    return true;
  }
  if (!fetch) return true;
  // The spouse's folder first, then every folder of the terminal's list.
  const std::string here = text_value(var::LOCARQ);
  // DIRCONJU remembers where the spouse was found before; while blank, the current folder is tried
  // first. This entry must stay at index 0, since the loop below treats later ones as a new
  // location.
  std::vector<std::string> folders{
      ALLTRIM(text_value("DIRCONJU")).empty() ? here : text_value("DIRCONJU")};
  if (dbf::Table* list = work_areas().at(table::taxpayer_folders)) {
    // The list of folders is a work area shared with the rest of the program, so its position is
    // noted and put back after the walk. Deleted rows are skipped.
    const std::int64_t at = list->recno();
    for (list->go_top(); !list->eof(); list->skip())
      if (!list->deleted()) folders.push_back(BAR_DIR(ALLTRIM(list->get("DIRETOR").as_text())));
    list->go_to(at);
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    std::unique_ptr<dbf::Table> reg = open_register_of(folders[i]);
    // The first register that has the CPF wins; folders without a register for the year, or
    // without the CPF, are passed over.
    if (reg == nullptr || !stand_on_cpf(*reg, cpf)) continue;
    if (!bring_spouse_values(*reg)) {
      put_value(var::I9_4, Value("N"));
      put_value("I9_6", Value("S"));
    }
    // Finding the spouse beyond the first entry means the remembered folder was missing or out of
    // date, so both declarations are given each other's folder. If the row can't be locked, just
    // this side is updated and the fetch still counts as done.
    if (i > 0) {
      // The spouse's declaration learns where this one is; this one remembers the spouse's.
      if (reg->lock_row()) {
        if (!reg->put("DIRCONJU", Value(here))) show_failure(reg->error());
        reg->unlock();
      }
      put_value("DIRCONJU", Value(folders[i]));
    }
    if (show == 1) paint_spouse_values();
    return true;
  }
  error_box(box("ATENÇÃO!CPF do conjuge não foi localizado nenhuma pasta."));
  return false;
}

// Answers whether a field may be entered. Kind 1 is closed in a final estate declaration, kind 2
// also in a departure declaration, and other kinds are open in both.
bool VE_ESPO(int kind) {
  const bool final_decl = trimmed("DECFINAL") == "S";
  if (kind == 1) return !final_decl;
  if (kind == 2) return !final_decl && trimmed("DECSAIDA") != "S";
  return true;
}

// ---- final estate and departure declarations

bool VESEFINAL(std::string_view answer, int which) {
  static const char* const kWhat[] = {
      "se é uma declaração final.", "se foi judicial.", "se houve sobrepartilha.",
      "se a partilha e sobrepartilha foram no mesmo ano.", "se ha bens ainda para inventariar."};
  static const char* const kField[] = {"DECFINAL", "DECJUDI", "INDSOBRE",
                                       "DECJUDI2", "INDSFIM", "INDPES"};
  const std::string a = UPPER(ALLTRIM(answer));
  if (a != "S" && a != "N") {
    if (which >= 1 && which <= 5) return MENSSIMNAO(box(kWhat[which - 1]));
    return false;
  }
  if (which < 1 || which > 6) return true;
  const std::string field = kField[which - 1];
  // The comparison must come before OLD_ is overwritten on the next line. It makes REDESENHA true
  // just when the answer differs from the last one given.
  const bool changed = trimmed("OLD_" + field) != a;
  put_value("OLD_" + field, Value(a));
  if (which == 1 && trimmed("DECJUDI").empty()) put_value(var::DECJUDI, Value("S"));
  if (which == 3 && a == "N") put_value(var::INDPES, Value(" "));
  // Both questions on how the estate was settled, whichever the answer, empty the fields that
  // don't belong in an estate declaration, turn off the departure and USAPADRAO answers, and
  // reduce QTD_QUOTA to 1.
  if (which == 2 || which == 4) {
    put_value(var::OCUPACAO, Value(SPACE(69)));
    put_value(var::EMAIL, Value(SPACE(89)));
    put_value(var::TITULO, Value(SPACE(13)));
    put_value(var::DATASAIDA, Value(Date()));
    put_value(var::USAPADRAO, Value("N"));
    put_value(var::DECSAIDA, Value("N"));
    if (number_value(var::QTD_QUOTA) > 1) put_value(var::QTD_QUOTA, Value(1.0));
  }
  if (which == 5) {
    if (a == "S")
      inform({box("Retire o(s) nome(s) do(s) herdeiro(s) no bem"),
              box("que ainda está para inventariar")});
    else
      inform({box("Recoloque o(s) nome(S) do(s) herdeiro(s) no bem"),
              box("que estava para inventariar e foram retirados")});
    put_value(var::INDSFIM, Value(a));
  }
  put_value("REDESENHA", Value(changed));  // the page redraws its template when it changed
  return true;
}

// Odd numbers check a decision date and even ones a deed; 1 and 2 belong to the first sharing, 3
// and 4 to the later one. Empty dates pass. A decision may fall on the same day as the sharing but
// not before it, and the dates checked must be in the base year.
bool VAL_DATDEC(int which) {
  const int base = int_value(var::NANOANTER);
  const std::string year = text_value(var::CANOANTER);
  // An empty date is never outside the year, so a date not yet filled in isn't refused.
  auto outside = [base](Date d) { return !d.empty() && YEAR(d) != base; };
  switch (which) {
    case 1:
    case 3: {
      const Date decision = date_value(which == 1 ? "DATADECIS" : "DATADECIS2");
      const Date sharing = date_value(which == 1 ? "DATAPARTI" : "DATAPARTI2");
      if (decision.empty()) return true;
      if (!sharing.empty() && decision < sharing) {
        error_box({box("A data da decisão em julgado deve"),
                   box(which == 1 ? "ser superior a data da partilha."
                                  : "ser superior a data da sobrepartilha.")});
        return false;
      }
      if (outside(decision)) {
        error_box(
            {box("A data da decisão em julgado deve"), box("ser no ano da declaração 20") + year});
        return false;
      }
      return true;
    }
    case 2:
    case 4: {
      const Date deed = date_value(which == 2 ? "DATALAVRA" : "DATALAVRA2");
      if (outside(deed)) {
        error_box({box(which == 2 ? "A data da lavratura da partilha deve"
                                  : "A data da lavratura da sobrepartilha deve"),
                   box("ser no ano da declaração 20") + year});
        return false;
      }
      return true;
    }
    default: return true;
  }
}

// S depends on the spouse's CPF from the identification page, so it is refused until CPFCONJU is
// filled in. N is accepted without looking at it.
bool VECONJ(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "S") {
    if (!ALLTRIM(TIRA_PONTO(text_value(var::CPFCONJU))).empty()) return true;
    error_box(box("Não foi encontrado o CPF do(a) Meeiro(a) na tela de identificação!(F6)"));
    return false;
  }
  if (a == "N") return true;
  return MENSSIMNAO(box("se conjuge/parceiro(a) é Meeiro(a)"));
}

// With N, INVCONJ no longer applies and is blanked; with S it is left for the user to fill in.
bool VEMORTE(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "S") return true;
  if (a == "N") {
    put_value("INVCONJ", Value(" "));
    return true;
  }
  return MENSSIMNAO("se Morte de Ambos");
}

// A departure and a final estate declaration exclude each other: S here turns DECFINAL off, just
// as VESEFINAL turns DECSAIDA off. N empties the departure date so that ANO_CERTO has no old date
// to compare with.
bool VESESAIDA(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "S") {
    put_value(var::DECFINAL, Value("N"));
    put_value(var::USAPADRAO, Value("N"));
    put_value(var::QTD_QUOTA, Value(1.0));
    return true;
  }
  if (a == "N") {
    put_value(var::DATASAIDA, Value(Date()));
    put_value(var::DATAPARTI, Value(Date()));
    return true;
  }
  return MENSSIMNAO(box("se é uma declaração saída."));
}

// The year check applies to both dates, the comparison to which 2 alone, where the date received
// is that of residence. Equal dates pass, and a missing departure date skips the comparison.
bool ANO_CERTO(Date date, int which) {
  const int base = int_value(var::NANOANTER);
  if (!date.empty() && YEAR(date) != base) {
    error_box(box("O programa destina-se apenas a saída Definitiva ocorrida em 20") +
              text_value(var::CANOANTER));
    return false;
  }
  const Date departure = date_value(var::DATASAIDA);
  if (which == 2 && !date.empty() && !departure.empty() && departure < date) {
    error_box("A data de residente deve ser anterior a de " + box("saída"));
    return false;
  }
  return true;
}

// ---- occupation

namespace {
// A code table sought by the code or by the start of the description typed; true when the
// row found matches what was typed.
struct CodeAndText {
  int table;
  const char* code;
  const char* text;
  int text_width;
  int show_row;
  int code_col;
  int text_col;
};

// The name of the field decides the search: the code field needs an exact code, any other field is
// taken as a description. After either a match or a choice from the list, code and description are
// both painted from their variables.
bool code_or_text(const CodeAndText& c, std::string_view field) {
  const bool by_code = UPPER(memvar_key(field)) == c.code;
  const std::string typed = UPPER(trimmed(memvar_key(field)));
  CatalogueTable codes(c.table, CatalogueTable::keep_if_open);
  if (!codes.ok()) return false;
  dbf::Table& t = codes.table();
  const bool found = !typed.empty() && find_row(t, [&](const dbf::Table& r) {
    return by_code ? field_text(r, c.code) == typed
                   : UPPER(field_text(r, c.text)).rfind(typed, 0) == 0;
  });
  // A description that merely starts a row's text is not accepted as that row: it opens the list
  // so the user confirms which one is meant. A code was already compared in full.
  const bool equal = found && (by_code ? true : UPPER(field_text(t, c.text)) == typed);
  if (equal) {
    put_value(c.code, t.get(c.code));
    put_value(c.text, Value(PADR(t.get(c.text).as_text(), c.text_width)));
  } else {
    lookup_list("M->" + std::string(c.code), codes.caller());
    // If the list was left without a code, the description is blanked too, so that no text stays
    // behind without its code.
    if (trimmed(c.code).empty()) put_value(c.text, Value(SPACE(c.text_width)));
  }
  show_at(c.show_row, c.code_col, text_value(c.code));
  show_at(c.show_row, c.text_col, text_value(c.text));
  return true;
}
}  // namespace

// Table 59 supplies the code and description of the occupation's nature. An empty code is accepted
// without opening the list. Nature 81 admits no main occupation, so CDPRO and OCUPACAO are blanked
// in the variables and on the screen.
bool NAT_OCU(std::string_view field) {
  if (UPPER(memvar_key(field)) == "CODAT" && trimmed("CODAT").empty()) return true;
  if (!code_or_text({59, "CODAT", "DESCRAT", 58, 19, 6, 9}, field)) return false;
  if (trimmed("CODAT") == "81") {
    error_box(box("O código ") + trimmed("CODAT") + box(" não tem a ocupação principal"));
    put_value(var::CDPRO, Value(SPACE(3)));
    put_value(var::OCUPACAO, Value(SPACE(69)));
    show_at(20, 5, SPACE(3));
    show_at(20, 9, SPACE(69));
  }
  return true;
}

bool VERPROF(std::string_view field) {
  if (UPPER(memvar_key(field)) == "CDPRO" && trimmed("CDPRO").empty())
    return trimmed("CODAT") != "81";
  // Same search as in NAT_OCU, over table 58, painted one row further down. OCUPACAO is padded to
  // 69 characters, the width used wherever it is blanked.
  return code_or_text({58, "CDPRO", "OCUPACAO", 69, 20, 5, 9}, field);
}

// Kind 1 checks the country in CODPAIS and then its embassy; other kinds check CODEXTE alone. An
// empty code clears the name on the screen, and in kind 2 also VAL_PARTE, since an amount without
// its country has no meaning.
bool VE_PAIS(int kind) {
  const char* field = kind == 1 ? "CODPAIS" : "CODEXTE";
  const int width = kind == 1 ? 40 : 34;
  const std::string code = trimmed(field);
  if (code.empty()) {
    show_at(15, 10, SPACE(width));
    if (kind == 2) put_value(var::VAL_PARTE, Value(0.0));
    return true;
  }
  {
    CatalogueTable countries(table::countries, CatalogueTable::keep_if_open);
    if (!countries.ok()) return false;
    dbf::Table& t = countries.table();
    const std::string wanted = PADL(code, 3, '0');
    if (find_row(t, [&](const dbf::Table& r) {
          return PADL(field_text(r, "CODPAIS"), 3, '0') == wanted;
        })) {
      show_at(15, 10, PADR(t.get("NOMPAIS").as_text(), width));
    } else {
      // COD serves as a sign that something was picked: it is emptied before the list opens. If
      // afterwards it is still blank and the field holds the same unknown code, nothing was chosen
      // and the code is wiped.
      put_value(var::COD, Value(""));
      lookup_list("M->" + std::string(field), countries.caller());
      if (trimmed(field) == code && ALLTRIM(text_value(var::COD)).empty())
        put_value(field, Value(SPACE(3)));
    }
  }
  if (kind != 1) return true;
  const std::string embassy = trimmed("CODEMB");
  CatalogueTable embassies(table::embassies, CatalogueTable::keep_if_open);
  if (!embassies.ok()) return false;
  dbf::Table& e = embassies.table();
  if (embassy.empty() ||
      !find_row(e, [&](const dbf::Table& r) { return field_text(r, "CD_EX") == embassy; })) {
    // An empty or unknown embassy code opens the list. The address line further down is painted
    // just for a code that was already found in the table.
    lookup_list("M->CODEMB", embassies.caller());
    return true;
  }
  show_at(16, 15,
          PADR(field_text(e, "NM_CIDADE") + ", " + field_text(e, "NM_PAIS") + ", " +
                   field_text(e, "NM_REP"),
               62));
  return true;
}

// Says whether the occupation may be entered, but it also has an effect: for nature 81 it blanks
// the code and description, so values typed under an earlier nature don't remain.
bool VE_OCUP(std::string_view nature) {
  if (trimmed("DECFINAL") == "S") return false;
  if (ALLTRIM(nature) == "81") {
    put_value(var::CDPRO, Value(SPACE(3)));
    put_value(var::OCUPACAO, Value(SPACE(69)));
    return false;
  }
  return true;
}

// Kind 2 is true for the six occupation codes listed. Otherwise the field opens while the value
// received is empty, with kind 1 adding that nature 81 keeps it closed.
bool VE_OCUP1(std::string_view value, int kind) {
  if (kind == 2) {
    static const char* const kRegistered[] = {"225", "226", "229", "241", "254", "255"};
    const std::string v = ALLTRIM(value);
    return std::find(std::begin(kRegistered), std::end(kRegistered), v) != std::end(kRegistered);
  }
  if (kind == 1 && trimmed("CODAT") == "81") return false;
  return ALLTRIM(value).empty();
}

// ---- rural activity

bool VEJARUR(std::string_view name, int which) {
  if (flag_value("SAINDO_PAGINA")) return true;
  if (!VE_LETRSN(name)) return false;
  const std::string a = UPPER(trimmed(memvar_key(name)));
  auto has_values = [](const char* suffix) {
    // The suffix completes each name, so "_EX" tests TRIB_EX, NTRIB_EX and so on. Any value other
    // than zero counts, negative ones included.
    for (const char* base : {"TRIB", "NTRIB", "PREJU", "DIVAD", "DIVPG"})
      if (number_value(std::string(base) + suffix) != 0) return true;
    return false;
  };
  if (a == "N" && which == 2 && has_values("_EX")) {
    error_box({box("Existem lançamentos na Atividade que devem ser retirados"),
               box("antes da retirada da Atividade Rural no exterior!")});
    return false;
  }
  if (a == "N" && which == 1) {
    if (has_values("_EX") || has_values("_BR")) {
      error_box({box("Existem lançamentos na Atividade que devem ser retirados"),
                 box("antes da retirada da Atividade Rural!")});
      return false;
    }
    // Reached once no amounts remain: the answers that depend on the activity are blanked and the
    // two shown on the page are cleared there too.
    for (const char* field : {"CATVATUAL", "ATV_BRASIL", "ZUT_EXTER"}) put_value(field, Value(" "));
    show_at(1, 40, " ");
    show_at(1, 51, " ");
  }
  // S to any of these questions implies activity in Brazil, so ATV_BRASIL is set and painted along
  // with it.
  if (a == "S") {
    put_value(var::ATV_BRASIL, Value("S"));
    show_at(1, 40, "S");
  }
  return true;
}

}  // namespace kv
