// Office maintenance of the main menu over the folder's year tables and the program
// folder's auxiliary tables. Rows of shared tables change one by one under a record lock
// of 5 seconds; a row another terminal holds is left as it was and the user is told how
// many were left. Cleanings that remove rows hold their table exclusively.
#include "shell/maintenance.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dbf/workspace.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "shell/pending.h"
#include "shell/settings.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/upgrade.h"
#include "sys/path.h"
#include "toolkit/comum.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

std::string field_text(dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_text() ? v.as_text() : std::string();
}

// The digits of a CPF or CNPJ as typed, "" when it has none.
std::string digits_of(std::string_view text) { return TRIM(TIRA_PONTO(text)); }

bool ask(const MessageText& text, std::string_view title = {}) {
  return AVISOSN(text, AV_YESNO, {}, title).code == "S";
}

void inform(const MessageText& text, std::string_view title = {}) {
  AVISOSN(text, AV_INFO, {}, title);
}

// The line added to a "done" message when some rows were held by another terminal.
void inform_done(std::vector<std::string> lines, int left, std::string_view title = {}) {
  if (left > 0) lines.push_back(STR(left, 4) + cp1252(" registro(s) em uso não alterado(s)"));
  inform(MessageText(lines), title);
}

// Runs `change` on every visible row of the current table under its record lock (5 s)
// when `wanted` says the row needs it. Returns how many rows could not be locked.
int change_rows(dbf::Table& t, const std::function<bool()>& wanted,
                const std::function<void()>& change) {
  int left = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (!wanted()) continue;
    if (!REC_LOCK(5)) {
      ++left;
      continue;
    }
    change();
    t.unlock();
  }
  return left;
}

bool is_cent_marker(const Value& v) {
  return v.is_number() && std::fabs(v.as_number() - 0.01) < 1e-9;
}

// Payment codes whose payee has no place in the office's list of payees: health plans
// and the like (80-98), pension contributions (30-34), donations and other deductions
// (39-58) and the codes of dependants' and alimony expenses.
bool payee_code_excluded(int code) {
  if ((code >= 80 && code <= 98) || (code >= 30 && code <= 34) || (code >= 39 && code <= 58))
    return true;
  for (int c : {2, 15, 16, 17, 18, 19, 22})
    if (code == c) return true;
  return false;
}

// Asset codes of accounts and investments that carry a stock-exchange code.
bool stock_code_asset(int code) {
  for (int c : {301, 404, 702, 703, 706, 707, 708, 709, 710, 799})
    if (code == c) return true;
  return false;
}

// Every CNPJ (digits) of a column of the current table.
std::set<std::string> digits_column(dbf::Table& t, std::string_view field) {
  std::set<std::string> out;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    const std::string d = digits_of(field_text(t, field));
    if (!d.empty()) out.insert(d);
  }
  return out;
}

// ---- code 39 ------------------------------------------------------------------------------

void correct_asset_numbers() {
  if (!ABERTURA(4, true)) return;
  dbf::Table& t = *work_areas().current();
  int corrected = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    const std::string stored = TRIM(field_text(t, "CPF_CNPJ"));
    const std::string digits = digits_of(stored);
    if (stored.empty() || digits.size() == stored.size()) continue;
    if (t.put("CPF_CNPJ", Value(digits))) ++corrected;
  }
  work_areas().close(4);
  inform(corrected == 0 ? cp1252("Sem correções!")
                        : STR(corrected, 4) + " Cnpj ou CPF(s) corrigido(s)");
}

// Keeps the first row of every CNPJ in key order and deletes the others (rows without a
// number are not repeated CNPJs and stay).
void remove_repeated(int number, std::string_view field, int order) {
  if (!ask(cp1252("Confirma a Exclusão dos CNPJs Repetidos"),
           cp1252("Retira repetição de CNPJ")))
    return;
  if (!ABERTURA(number, true)) return;
  dbf::Table& t = *work_areas().current();
  if (!t.pack()) {
    AVISOSN(cp850_to_cp1252(t.error().message), AV_ERROR);
    work_areas().close(number);
    return;
  }
  t.set_order(order);
  std::set<std::string> seen;
  int removed = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    const std::string d = digits_of(field_text(t, field));
    if (d.empty()) continue;
    if (seen.insert(d).second) continue;
    if (t.delete_row()) ++removed;
  }
  if (removed > 0) t.pack();
  work_areas().close(number);
  inform(removed == 0 ? cp1252("Não tem CNPJ repetido")
                      : "Excluidos " + STR(removed, 3) + " CNPJs");
}

void sources_to_banks() {
  if (!ask({cp1252("Confirma a Inclusão dos CNPJs Do AUXfon"),
            cp1252("Para a lista dos CNPJ dos Bancos?")},
           "Inclui CNPJ"))
    return;
  if (!ABERTURA(77)) return;
  std::set<std::string> banks = digits_column(*work_areas().current(), "CNPJ");
  if (!ABERTURA(74)) {
    work_areas().close(77);
    return;
  }
  dbf::Table& sources = *work_areas().current();
  int added = 0;
  for (sources.go_top(); !sources.eof(); sources.skip(1)) {
    const std::string cnpj = field_text(sources, "CGCCPF");
    const std::string d = digits_of(cnpj);
    if (d.size() != 14 || banks.count(d)) continue;
    const std::string name = LEFT(field_text(sources, "NOME"), 30);
    work_areas().select(77);
    if (!ADD_REC(5)) break;
    dbf::Table& bank = *work_areas().current();
    bank.put("CNPJ", Value(cnpj));
    bank.put("NOME", Value(name));
    bank.unlock();
    banks.insert(d);
    ++added;
    work_areas().select(74);
  }
  work_areas().close(74);
  work_areas().close(77);
  inform("Incluidos " + STR(added, 3) + " CNPJs");
}

void banks_to_sources() {
  if (!ask({cp1252("Confirma Inclusão dos CNPJ dos Bancos no"),
            cp1252("Arquivo auxiliar dos Rendimentos?")},
           "Inclui CNPJ"))
    return;
  if (!ABERTURA(74)) return;
  std::set<std::string> sources = digits_column(*work_areas().current(), "CGCCPF");
  if (!ABERTURA(77)) {
    work_areas().close(74);
    return;
  }
  dbf::Table& banks = *work_areas().current();
  int added = 0;
  for (banks.go_top(); !banks.eof(); banks.skip(1)) {
    const std::string d = digits_of(field_text(banks, "CNPJ"));
    if (d.size() != 14 || sources.count(d)) continue;
    const std::string name = field_text(banks, "NOME");
    work_areas().select(74);
    if (!ADD_REC(5)) break;
    dbf::Table& source = *work_areas().current();
    source.put("CGCCPF", Value(cnpj_form(d)));
    source.put("NOME", Value(name));
    source.unlock();
    sources.insert(d);
    ++added;
    work_areas().select(77);
  }
  work_areas().close(77);
  work_areas().close(74);
  inform(added == 0 ? std::string("Nenhum CNPJ incluido.") : "Incluidos " + STR(added, 3) + " CNPJs");
}

struct BankCounts {
  int banks = 0;
  int codes = 0;
};

// Finds the bank row of a CNPJ (digits) or, without one, of an institution name; leaves
// table 77 on it. False when there is none.
bool find_bank(dbf::Table& banks, std::string_view cnpj_digits, std::string_view name) {
  const std::string wanted_name = UPPER(TRIM(name));
  for (banks.go_top(); !banks.eof(); banks.skip(1)) {
    if (!cnpj_digits.empty()) {
      if (digits_of(field_text(banks, "CNPJ")) == cnpj_digits) return true;
    } else if (UPPER(TRIM(field_text(banks, "NOME"))) == wanted_name) {
      return true;
    }
  }
  return false;
}

// One asset row of table 4 into the list of banks and brokers (table 77).
bool bank_from_asset(dbf::Table& asset, dbf::Table& banks, BankCounts& counts) {
  const std::string institution = TRIM(field_text(asset, "REG_AVI"));
  const std::string number = field_text(asset, "CPF_CNPJ");
  const std::string digits = digits_of(number);
  if (institution.empty() || digits.size() == 11) return true;
  const int code = static_cast<int>(VAL(field_text(asset, "GRPO") + field_text(asset, "CODB")));
  const bool abroad = TRIM(field_text(asset, "I7_7")) == "S";
  const bool stock = stock_code_asset(code);
  const std::string exchange = field_text(asset, "BOLSA");
  const std::string stock_code = field_text(asset, "CODNEGO");
  if (!abroad && digits.empty()) return true;
  if (abroad && !stock) return true;

  const bool found = find_bank(banks, abroad ? std::string() : digits, institution);
  if (found) {
    if (stock && TRIM(exchange) == "S" && TRIM(field_text(banks, "CONTABAN")).empty()) {
      if (!REC_LOCK(5)) return false;
      banks.put("DVBAN", Value(exchange));
      banks.put("CONTABAN", Value(stock_code));
      banks.unlock();
      ++counts.codes;
    }
    return true;
  }
  if (!ADD_REC(5)) return false;
  if (!abroad) banks.put("CNPJ", Value(number));
  banks.put("NOME", Value(LEFT(institution, 30)));
  ++counts.banks;
  if (stock) {
    banks.put("DVBAN", Value(exchange));
    banks.put("CONTABAN", Value(stock_code));
    ++counts.codes;
  }
  banks.unlock();
  return true;
}

void banks_from_assets() {
  if (!ABERTURA(77)) return;
  if (!ABERTURA(4)) {
    work_areas().close(77);
    return;
  }
  dbf::Table& assets = *work_areas().current();
  BankCounts counts;
  for (assets.go_top(); !assets.eof(); assets.skip(1)) {
    work_areas().select(77);
    const bool ok = bank_from_asset(assets, *work_areas().current(), counts);
    work_areas().select(4);
    if (!ok) break;
  }
  work_areas().close(4);
  work_areas().close(77);
  std::string text;
  if (counts.banks == 0 && counts.codes == 0) {
    text = cp1252("Nenhum CNPJ ou Código de ação incluido");
  } else if (counts.codes == 0) {
    text = "Incluidos " + STR(counts.banks, 4) + " Bancos";
  } else if (counts.banks == 0) {
    text = "Incluidos " + STR(counts.codes, 4) + cp1252(" Códigos Ação");
  } else {
    text = "Incluidos " + STR(counts.banks, 4) + " Bancos e " + STR(counts.codes, 4) +
           cp1252(" Códigos Ação");
  }
  inform(text);
}

void payees_from_payments() {
  if (!ABERTURA(53)) return;
  std::set<std::string> payees;
  {
    dbf::Table& list = *work_areas().current();
    for (list.go_top(); !list.eof(); list.skip(1)) payees.insert(TRIM(field_text(list, "CGCCPF")));
  }
  if (!ABERTURA(6)) {
    work_areas().close(53);
    return;
  }
  dbf::Table& payments = *work_areas().current();
  int added = 0;
  for (payments.go_top(); !payments.eof(); payments.skip(1)) {
    const Value code = payments.get("I6_3");
    const int c = code.is_number() ? static_cast<int>(code.as_number()) : 0;
    const std::string number = TRIM(field_text(payments, "I6_2"));
    if (payee_code_excluded(c) || number.empty() || payees.count(number)) continue;
    const std::string name = field_text(payments, "I6_1");
    work_areas().select(53);
    if (!ADD_REC(5)) break;
    dbf::Table& list = *work_areas().current();
    list.put("NOME", Value(name));
    list.put("CGCCPF", Value(number));
    list.put("CODIGO", Value(c));
    list.unlock();
    payees.insert(number);
    ++added;
    work_areas().select(6);
  }
  work_areas().close(6);
  work_areas().close(53);
  inform(added == 0 ? cp1252("Nenhum lançamento incluido")
                    : "Incluidos " + STR(added, 4) + cp1252(" lançamentos"));
}

// ---- code 40 ------------------------------------------------------------------------------

// The temporary order of a municipality table on "UPPER(NOMEMUNI+UNIFED)", in the
// terminal's work folder.
std::string municipality_bag(int number) {
  return native_path(sys::join_program(text_value("LOCTRAB"), "MUNI" + std::to_string(number) +
                                                                  text_value("NUSU") + ".cdx"));
}

bool open_municipalities() {
  for (int number : {94, 64}) {
    if (!ABERTURA(number)) return false;
    if (!work_areas().current()->create_order(municipality_bag(number), "UPPER(NOMEMUNI+UNIFED)")) {
      AVISOSN(cp850_to_cp1252(work_areas().current()->error().message), AV_ERROR);
      return false;
    }
  }
  return true;
}

void close_municipalities() {
  for (int number : {94, 64}) {
    work_areas().close(number);
    std::error_code ec;
    std::filesystem::remove(municipality_bag(number), ec);
  }
}

void fill_city_codes() {
  if (!ask({cp1252("Essa opção precorre a declarações de bens"),
            cp1252("de todos os contribuintes da pasta atual"),
            cp1252("preenchendo os códigos das cidades "),
            cp1252("evitando a sua falta ao transferir a"), cp1252("declaração para a Receita.")}))
    return;
  if (!open_municipalities()) {
    close_municipalities();
    return;
  }
  if (!ABERTURA(4)) {
    close_municipalities();
    AVISOSN({cp1252("Arquivo da Declaração de Bens está"), cp1252("sendo usado no momento!")},
            AV_ERROR);
    return;
  }
  dbf::Table& assets = *work_areas().current();
  int rows = 0;
  std::set<std::string> taxpayers;
  bool stopped = false;
  for (assets.go_top(); !assets.eof() && !stopped; assets.skip(1)) {
    const std::string city = field_text(assets, "MUNICIMO");
    const std::string state = field_text(assets, "UFIMO");
    if (TRIM(city).empty() || TRIM(state).empty()) continue;
    const std::string code = city_code(city, state);
    if (TRIM(code).empty()) continue;
    work_areas().select(4);
    if (!REC_LOCK(5)) {
      AVISOSN({cp1252("Arquivo da Declaração de Bens esta"), cp1252("sendo usado no momento!")},
              AV_ERROR);
      stopped = true;
      break;
    }
    assets.put("CODMIMO", Value(code));
    assets.unlock();
    ++rows;
    taxpayers.insert(field_text(assets, "CPF"));
  }
  work_areas().close(4);
  close_municipalities();
  if (stopped) return;
  inform({cp1252("Preenchida códigos em ") + STR(rows, 4) + " itens",
          "Em " + STR(static_cast<double>(taxpayers.size()), 4) + cp1252(" declarações")});
}

}  // namespace

std::string city_code(std::string_view name, std::string_view state) {
  const std::string key = UPPER(PADR(TRIM(name), 30) + PADR(state, 2));
  for (int number : {64, 94}) {
    dbf::Table* t = work_areas().at(number);
    if (t && seek_found(*t, Value(key))) return field_text(*t, "NROMUNI");
  }
  return {};
}

void remove_cent_markers() {
  if (!ask({cp1252("Essa opção irá retirar todos os R$ 0,01 dos rendimentos na tela 1"),
            cp1252("das declarações na pasta ") + path_text(text_value("LOCARQ"))},
           "Retira os centavos de aviso"))
    return;
  if (!ABERTURA(2)) return;
  dbf::Table& t = *work_areas().current();
  // Fields of the income rows where the year conversion and the imports leave 0.01 as
  // "value still to be filled in".
  constexpr std::string_view kFields[] = {"I1_4",  "I1_15", "I1_16", "I1_17", "I1_18",
                                          "I1_32", "I1_33", "I1_37", "I1_38"};
  const int left = change_rows(
      t,
      [&t, &kFields] {
        for (auto f : kFields)
          if (is_cent_marker(t.get(f))) return true;
        return false;
      },
      [&t, &kFields] {
        for (auto f : kFields)
          if (is_cent_marker(t.get(f))) t.put(f, Value(0.0));
      });
  work_areas().close(2);
  inform_done({"Pronto!"}, left, "Centavos Retirados");
}

void mark_contact_sending(int sub) {
  if (sub != 1 && sub != 2) return;
  if (!ask({cp1252("Essa opção irá marcar em todos os contribuintes da pasta"),
            cp1252("para ") + (sub == 1 ? "" : cp1252("não")) +
                cp1252(" enviar o nro do Celular e o email para a Receita!")}))
    return;
  if (!ABERTURA(1)) return;
  dbf::Table& t = *work_areas().current();
  const bool send = sub == 1;
  const int left = change_rows(
      t, [] { return true; }, [&t, send] { t.put("NOVREG", Value(send)); });
  work_areas().close(1);
  inform_done({"Pronto!"}, left);
}

void clean_auxiliary_tables(int sub) {
  switch (sub) {
    case 2: remove_repeated(77, "CNPJ", 1); break;
    case 3: sources_to_banks(); break;
    case 4: banks_to_sources(); break;
    case 6: remove_repeated(74, "CGCCPF", 2); break;
    case 8: correct_asset_numbers(); break;
    case 11: banks_from_assets(); break;
    case 12: payees_from_payments(); break;
    default: break;
  }
}

void postal_code_options(int sub) {
  if (sub == 1) {
    const bool on = flag_value("LBUSCACEP");
    const std::string verb = on ? "desativar" : "ativar";
    if (ask({cp1252("A busca do CEP está ") + (on ? "ativada" : "desativada"),
             "Deseja " + verb + cp1252(" nessa sessão a busca?")},
            verb + " a busca pelo CEP"))
      put_value("LBUSCACEP", Value(!on));
  } else if (sub == 2) {
    fill_city_codes();
  } else if (sub == 3) {
    const Answer a = AVISOSN({cp1252("Informe se deseja com (S)im ou (N)ão   "),
                              cp1252("o lançamento dos rendimentos na Tela F1")},
                             AV_YESNO);
    put_value("PROGCOMP", Value(a.code == "S" ? "S" : "N"));
    store_office_settings({"PROGCOMP"});
  }
}

void update_data_base() {
  dbf::Workspace& ws = work_areas();
  ws.close_all();
  if (!ABERTURA(50, true)) {
    MUDADIR(text_value("LOCARQ"));
    return;
  }
  dbf::Table& list = *ws.current();
  list.set_order(1);
  std::vector<std::string> folders;
  for (list.go_top(); !list.eof(); list.skip(1)) {
    const std::string folder = BAR_DIR(TRIM(field_text(list, "DIRETOR")));
    if (VERDIR(folder)) {
      folders.push_back(folder);
      continue;
    }
    if (REC_LOCK(5)) {
      list.delete_row();
      list.unlock();
    }
  }

  // The structure upgrade of the year tables of every folder that exists, each folder in
  // turn taken as LOCARQ; NARQCORR counts the tables rewritten.
  const std::string current = text_value("LOCARQ");
  put_value("NARQCORR", Value(0));
  for (const std::string& folder : folders) {
    put_value("LOCARQ", Value(folder));
    CORRECAO(0);
  }
  put_value("LOCARQ", Value(current));
  if (number_value("NARQCORR") == 0)
    inform(cp1252("Todos Arquivos já estão atualizados"), "Atualizar a base de dados");

  // This terminal's working copies: after an update of the tables an unfinished
  // declaration cannot be recovered from copies of the old layout.
  const std::string work = text_value("LOCTRAB");
  for (int n = 1; n <= 21; ++n) {
    for (const char* extension : {".dbf", ".cdx"}) {
      std::error_code ec;
      std::filesystem::remove(
          native_path(work + "TMP_" + STRZERO(n, 2) + text_value("NUSU") + extension), ec);
    }
  }

  // The selected folder becomes current again.
  ws.select(50);
  for (list.go_top(); !list.eof(); list.skip(1)) {
    if (TRIM(field_text(list, "SELEC")) == "S") {
      TROCASIM(0);
      return;
    }
  }
  MUDADIR(text_value("LOCARQ"));
}

}  // namespace kv
