// Office maintenance of the main menu over the folder's year tables and the program
// folder's auxiliary tables. Rows of shared tables change one by one under a record lock
// of 5 seconds; a row another terminal holds is left as it was and the user is told how
// many were left. Cleanings that remove rows hold their table exclusively.
#include "shell/maintenance.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "storage/upgrade.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"

namespace kv {
namespace {

std::string field_text(dbf::Table& t, std::string_view name) {
  const Value v = t.get(name);
  return v.is_text() ? v.as_text() : std::string();
}

// The digits of a CPF or CNPJ as typed, "" when it has none.
std::string digits_of(std::string_view text) { return TRIM(TIRA_PONTO(text)); }

// The line added to a "done" message when some rows were held by another terminal.
void inform_done(std::vector<std::string> lines, int left, std::string_view title = {}) {
  if (left > 0) lines.push_back(STR(left, 4) + cp1252(" registro(s) em uso não alterado(s)"));
  inform(MessageText(lines), title);
}

// Runs `change` on every visible row of the current table under its record lock (5 s)
// when `wanted` says the row needs it. Returns how many rows could not be locked, or
// nothing when a change failed to write (its failure has been shown; the run stops there).
std::optional<int> change_rows(dbf::Table& t, const std::function<bool()>& wanted,
                               const std::function<bool()>& change) {
  int left = 0;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (!wanted()) continue;
    if (!REC_LOCK(5)) {
      ++left;
      continue;
    }
    const bool written = change();
    t.unlock();
    if (!written) return std::nullopt;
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
  int corrected = 0;
  {
    CatalogueTable assets(table::assets, CatalogueTable::exclusive);
    if (!assets) return;
    for (assets->go_top(); !assets->eof(); assets->skip(1)) {
      const std::string stored = TRIM(field_text(*assets, "CPF_CNPJ"));
      const std::string digits = digits_of(stored);
      if (stored.empty() || digits.size() == stored.size()) continue;
      if (!write_row(*assets, {{"CPF_CNPJ", Value(digits)}})) break;
      ++corrected;
    }
  }
  inform(corrected == 0 ? cp1252("Sem correções!")
                        : STR(corrected, 4) + " Cnpj ou CPF(s) corrigido(s)");
}

// Keeps the first row of every CNPJ in key order and deletes the others (rows without a
// number are not repeated CNPJs and stay). A failed pack or deletion is shown and ends
// the run; rows already marked stay hidden.
void remove_repeated(int number, std::string_view field, int order) {
  if (!ask_afresh(cp1252("Confirma a Exclusão dos CNPJs Repetidos"),
                  cp1252("Retira repetição de CNPJ")))
    return;
  int removed = 0;
  {
    CatalogueTable table(number, CatalogueTable::exclusive);
    if (!table) return;
    dbf::Table& t = *table;
    if (!t.pack()) {
      show_failure(t.error());
      return;
    }
    t.set_order(order);
    std::set<std::string> seen;
    for (t.go_top(); !t.eof(); t.skip(1)) {
      const std::string d = digits_of(field_text(t, field));
      if (d.empty()) continue;
      if (seen.insert(d).second) continue;
      if (!t.delete_row()) {
        show_failure(t.error());
        return;
      }
      ++removed;
    }
    if (removed > 0 && !t.pack()) {
      show_failure(t.error());
      return;
    }
  }
  inform(removed == 0 ? cp1252("Não tem CNPJ repetido")
                      : "Excluidos " + STR(removed, 3) + " CNPJs");
}

// One direction of the exchange of CNPJs between the list of banks (77, field CNPJ) and
// the list of income sources (74, field CGCCPF).
struct CnpjCopy {
  int from;
  std::string_view from_field;
  int to;
  std::string_view to_field;
  int name_width;  // 0: the name as it is
  bool punctuate;  // the CNPJ written punctuated instead of as typed
};

// Adds to table `to` every 14-digit CNPJ of table `from` that it lacks, with its name.
// Returns how many rows were added; nothing when a table could not be opened.
std::optional<int> copy_missing_cnpjs(const CnpjCopy& c) {
  CatalogueTable target(c.to);
  if (!target) return std::nullopt;
  std::set<std::string> present = digits_column(*target, c.to_field);
  CatalogueTable source(c.from);
  if (!source) return std::nullopt;
  int added = 0;
  for (source->go_top(); !source->eof(); source->skip(1)) {
    const std::string number = field_text(*source, c.from_field);
    const std::string d = digits_of(number);
    if (d.size() != 14 || present.count(d)) continue;
    const std::string name = field_text(*source, "NOME");
    target.select();
    if (!ADD_REC(5)) break;
    const bool written =
        write_row(*target, {{c.to_field, Value(c.punctuate ? cnpj_form(d) : number)},
                            {"NOME", Value(c.name_width > 0 ? LEFT(name, c.name_width) : name)}});
    target->unlock();
    if (!written) break;
    present.insert(d);
    ++added;
    source.select();
  }
  return added;
}

void sources_to_banks() {
  if (!ask({cp1252("Confirma a Inclusão dos CNPJs Do AUXfon"),
            cp1252("Para a lista dos CNPJ dos Bancos?")},
           "Inclui CNPJ"))
    return;
  const auto added = copy_missing_cnpjs({.from = 74,
                                         .from_field = "CGCCPF",
                                         .to = 77,
                                         .to_field = "CNPJ",
                                         .name_width = 30,
                                         .punctuate = false});
  if (added) inform("Incluidos " + STR(*added, 3) + " CNPJs");
}

void banks_to_sources() {
  if (!ask({cp1252("Confirma Inclusão dos CNPJ dos Bancos no"),
            cp1252("Arquivo auxiliar dos Rendimentos?")},
           "Inclui CNPJ"))
    return;
  const auto added = copy_missing_cnpjs({.from = 77,
                                         .from_field = "CNPJ",
                                         .to = 74,
                                         .to_field = "CGCCPF",
                                         .name_width = 0,
                                         .punctuate = true});
  if (added)
    inform(*added == 0 ? std::string("Nenhum CNPJ incluido.")
                       : "Incluidos " + STR(*added, 3) + " CNPJs");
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
      const bool written =
          write_row(banks, {{"DVBAN", Value(exchange)}, {"CONTABAN", Value(stock_code)}});
      banks.unlock();
      if (!written) return false;
      ++counts.codes;
    }
    return true;
  }
  if (!ADD_REC(5)) return false;
  bool written = (abroad || write_row(banks, {{"CNPJ", Value(number)}})) &&
                 write_row(banks, {{"NOME", Value(LEFT(institution, 30))}});
  if (written && stock)
    written = write_row(banks, {{"DVBAN", Value(exchange)}, {"CONTABAN", Value(stock_code)}});
  banks.unlock();
  if (!written) return false;
  ++counts.banks;
  if (stock) ++counts.codes;
  return true;
}

void banks_from_assets() {
  BankCounts counts;
  {
    CatalogueTable banks(table::banks_and_brokers);
    if (!banks) return;
    CatalogueTable assets(table::assets);
    if (!assets) return;
    for (assets->go_top(); !assets->eof(); assets->skip(1)) {
      banks.select();
      const bool ok = bank_from_asset(*assets, *banks, counts);
      assets.select();
      if (!ok) break;
    }
  }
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
  int added = 0;
  {
    CatalogueTable list(table::payees);
    if (!list) return;
    std::set<std::string> payees;
    for (list->go_top(); !list->eof(); list->skip(1))
      payees.insert(TRIM(field_text(*list, "CGCCPF")));
    CatalogueTable payments(table::payments);
    if (!payments) return;
    for (payments->go_top(); !payments->eof(); payments->skip(1)) {
      const Value code = payments->get("I6_3");
      const int c = code.is_number() ? static_cast<int>(code.as_number()) : 0;
      const std::string number = TRIM(field_text(*payments, "I6_2"));
      if (payee_code_excluded(c) || number.empty() || payees.count(number)) continue;
      const std::string name = field_text(*payments, "I6_1");
      list.select();
      if (!ADD_REC(5)) break;
      const bool written = write_row(
          *list, {{"NOME", Value(name)}, {"CGCCPF", Value(number)}, {"CODIGO", Value(c)}});
      list->unlock();
      if (!written) break;
      payees.insert(number);
      ++added;
      payments.select();
    }
  }
  inform(added == 0 ? cp1252("Nenhum lançamento incluido")
                    : "Incluidos " + STR(added, 4) + cp1252(" lançamentos"));
}

// ---- code 40 ------------------------------------------------------------------------------

// The temporary order of a municipality table on "UPPER(NOMEMUNI+UNIFED)", in the
// terminal's work folder.
std::string municipality_bag(int number) {
  return native_path(sys::join_program(
      text_value(var::LOCTRAB), "MUNI" + std::to_string(number) + text_value(var::NUSU) + ".cdx"));
}

// A municipality table with its temporary name order, for one run of the city codes: on
// every way out the order's file is removed, the table closed and the caller's area
// selected again.
class MunicipalityTable {
 public:
  explicit MunicipalityTable(int number) : number_(number), table_(std::in_place, number) {
    if (!*table_) return;
    ordered_ = (*table_)->create_order(municipality_bag(number), "UPPER(NOMEMUNI+UNIFED)");
    if (!ordered_) show_failure((*table_)->error());
  }
  ~MunicipalityTable() {
    table_.reset();  // closed before its order's file goes
    std::error_code ec;
    std::filesystem::remove(municipality_bag(number_), ec);
  }
  MunicipalityTable(const MunicipalityTable&) = delete;
  MunicipalityTable& operator=(const MunicipalityTable&) = delete;
  explicit operator bool() const { return ordered_; }

 private:
  int number_;
  std::optional<CatalogueTable> table_;
  bool ordered_ = false;
};

void fill_city_codes() {
  if (!ask({cp1252("Essa opção precorre a declarações de bens"),
            cp1252("de todos os contribuintes da pasta atual"),
            cp1252("preenchendo os códigos das cidades "),
            cp1252("evitando a sua falta ao transferir a"), cp1252("declaração para a Receita.")}))
    return;
  int rows = 0;
  std::set<std::string> taxpayers;
  bool stopped = false;
  {
    MunicipalityTable tab_muni(94);
    if (!tab_muni) return;
    MunicipalityTable tabmuni(64);
    if (!tabmuni) return;
    CatalogueTable assets(table::assets);
    if (!assets) {
      AVISOSN({cp1252("Arquivo da Declaração de Bens está"), cp1252("sendo usado no momento!")},
              AV_ERROR);
      return;
    }
    for (assets->go_top(); !assets->eof() && !stopped; assets->skip(1)) {
      const std::string city = field_text(*assets, "MUNICIMO");
      const std::string state = field_text(*assets, "UFIMO");
      if (TRIM(city).empty() || TRIM(state).empty()) continue;
      const std::string code = city_code(city, state);
      if (TRIM(code).empty()) continue;
      assets.select();
      if (!REC_LOCK(5)) {
        AVISOSN({cp1252("Arquivo da Declaração de Bens esta"), cp1252("sendo usado no momento!")},
                AV_ERROR);
        stopped = true;
        break;
      }
      const bool written = write_row(*assets, {{"CODMIMO", Value(code)}});
      assets->unlock();
      if (!written) {
        stopped = true;
        break;
      }
      ++rows;
      taxpayers.insert(field_text(*assets, "CPF"));
    }
  }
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
            cp1252("das declarações na pasta ") + path_text(text_value(var::LOCARQ))},
           "Retira os centavos de aviso"))
    return;
  // Fields of the income rows where the year conversion and the imports leave 0.01 as
  // "value still to be filled in".
  constexpr std::string_view kFields[] = {"I1_4",  "I1_15", "I1_16", "I1_17", "I1_18",
                                          "I1_32", "I1_33", "I1_37", "I1_38"};
  std::optional<int> left;
  {
    CatalogueTable income(table::income);
    if (!income) return;
    dbf::Table& t = *income;
    left = change_rows(
        t,
        [&t, &kFields] {
          for (auto f : kFields)
            if (is_cent_marker(t.get(f))) return true;
          return false;
        },
        [&t, &kFields] {
          for (auto f : kFields)
            if (is_cent_marker(t.get(f)) && !write_row(t, {{f, Value(0.0)}})) return false;
          return true;
        });
  }
  if (left) inform_done({"Pronto!"}, *left, "Centavos Retirados");
}

void mark_contact_sending(int sub) {
  if (sub != 1 && sub != 2) return;
  if (!ask({cp1252("Essa opção irá marcar em todos os contribuintes da pasta"),
            cp1252("para ") + (sub == 1 ? "" : cp1252("não")) +
                cp1252(" enviar o nro do Celular e o email para a Receita!")}))
    return;
  const bool send = sub == 1;
  std::optional<int> left;
  {
    CatalogueTable taxpayers(table::declaration_totals);
    if (!taxpayers) return;
    dbf::Table& t = *taxpayers;
    left = change_rows(
        t, [] { return true; },
        [&t, send] {
          return write_row(t, {{"NOVREG", Value(send)}});
        });
  }
  if (left) inform_done({"Pronto!"}, *left);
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
    const bool on = flag_value(var::LBUSCACEP);
    const std::string verb = on ? "desativar" : "ativar";
    if (ask({cp1252("A busca do CEP está ") + (on ? "ativada" : "desativada"),
             "Deseja " + verb + cp1252(" nessa sessão a busca?")},
            verb + " a busca pelo CEP"))
      put_value(var::LBUSCACEP, Value(!on));
  } else if (sub == 2) {
    fill_city_codes();
  } else if (sub == 3) {
    const Answer a = AVISOSN({cp1252("Informe se deseja com (S)im ou (N)ão   "),
                              cp1252("o lançamento dos rendimentos na Tela F1")},
                             AV_YESNO);
    put_value(var::PROGCOMP, Value(a.code == "S" ? "S" : "N"));
    store_office_settings({"PROGCOMP"});
  }
}

void update_data_base() {
  dbf::Workspace& ws = work_areas();
  ws.close_all();
  if (!ABERTURA(table::taxpayer_folders, true)) {
    MUDADIR(text_value(var::LOCARQ));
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
      // A row that cannot be deleted only names a folder that is gone: say so, go on.
      if (!list.delete_row()) show_failure(list.error());
      list.unlock();
    }
  }

  // The structure upgrade of the year tables of every folder that exists, each folder in
  // turn taken as LOCARQ; NARQCORR counts the tables rewritten.
  const std::string current = text_value(var::LOCARQ);
  put_value(var::NARQCORR, Value(0));
  for (const std::string& folder : folders) {
    put_value(var::LOCARQ, Value(folder));
    CORRECAO(0);
  }
  put_value(var::LOCARQ, Value(current));
  if (number_value(var::NARQCORR) == 0)
    inform(cp1252("Todos Arquivos já estão atualizados"), "Atualizar a base de dados");

  // This terminal's working copies, the window's and a batch's: after an update of the
  // tables an unfinished declaration cannot be recovered from copies of the old layout,
  // and no copy of the old layout is written over.
  const std::string work = text_value(var::LOCTRAB);
  for (const char* kind : {"TMP_", "TMB_"}) {
    for (int n = 1; n <= 21; ++n) {
      for (const char* extension : {".dbf", ".cdx"}) {
        std::error_code ec;
        std::filesystem::remove(
            native_path(work + kind + STRZERO(n, 2) + text_value(var::NUSU) + extension), ec);
      }
    }
  }

  // The selected folder becomes current again.
  ws.select(table::taxpayer_folders);
  for (list.go_top(); !list.eof(); list.skip(1)) {
    if (TRIM(field_text(list, "SELEC")) == "S") {
      TROCASIM(0);
      return;
    }
  }
  MUDADIR(text_value(var::LOCARQ));
}

}  // namespace kv
