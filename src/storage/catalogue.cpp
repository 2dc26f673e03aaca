// Table catalogue: the numbered entries (file, folder, mode, orders, origin), the general
// opener ABREARQ, ABERTURA with its per-number rules, the start-up check of number 0, the
// grid skip callback and the installation of the shipped code tables.
#include "storage/catalogue.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/unique.h"
#include "rt/value.h"
#include "storage/config.h"
#include "storage/locks.h"
#include "storage/secretstore.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "term/gate.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr auto T = TableFolder::taxpayer;
constexpr auto P = TableFolder::program;
constexpr auto S = OpenMode::shared;
constexpr auto X = OpenMode::exclusive;
constexpr auto C = OpenMode::caller;
constexpr auto made = TableOrigin::created;
constexpr auto seeded = TableOrigin::seeded;
constexpr auto shipped = TableOrigin::shipped;

// The catalogue. Year tables are opened in the caller's mode; the per-terminal and pick
// list tables exclusively; the rest shared. Number 75 names IDOCIDAD here: ABERTURA
// switches to ECACIDAD while the declaration menu item 44 is current.
constexpr CatalogueEntry kCatalogue[] = {
    {table::declaration_totals, "IMP01", T, C, made, "CPF"},
    {table::income, "IMP02", T, C, made, "CPF"},
    {table::dependants, "IMP03", T, C, made, "CPF"},
    {table::assets, "IMP04", T, C, made, "CPF+str(I7_0,4)"},
    {table::debts, "IMP05", T, C, made, "CPF+STR(I8_0,4)"},
    {table::payments, "IMP06", T, C, made, "CPF+str(I6_3,2)"},
    {table::gains, "IMP07", T, C, made, "CPF"},
    {table::gain_costs, "IMP08", T, C, made, "CPF"},
    {table::taxpayer_register, "IMP09", T, C, made, "CPF", "UPPER(NOMECONTR)", "B", "ESTATUS", "C"},
    {table::living_expenses, "IMP10", T, C, made, "CPF"},
    {table::findings, "IMP11", T, C, made, "CPF"},
    {table::carne_leao_months, "IMP12", T, C, made, "CPF"},
    {table::postings, "IMP13", T, C, made, "CPF"},
    {table::losses, "IMP14", T, C, made, "CPF"},
    {table::rural_result, "IMP15", T, C, made, "CPF+ATV_BRASIL"},
    {table::rural_properties, "IMP16", T, C, made, "CPF+ATV_BRASIL"},
    {table::rural_assets, "IMP17", T, C, made, "CPF+ATV_BRASIL"},
    {table::rural_debts, "IMP18", T, C, made, "CPF+ATV_BRASIL"},
    {table::rural_cash_book, "IMP19", T, C, made, "CPF+ATV_BRASIL+DTOS(DT_LC)"},
    {table::heir_shares, "IMP20", T, C, made, "CPF", "CPF+CPFHERDE", "B"},
    // The bank accounts keep only their CPF order: no operation selects an order on the
    // bank name, and the working copy of this table is ordered by its own index.
    {table::rural_bank_accounts, "IMP21", T, C, made, "CPF"},
    {table::folder_rural_bank_accounts, "IMP21", T, C, made, "CPF"},
    {.number = table::configuration,
     .stem = "CONFIG",
     .folder = P,
     .mode = S,
     .origin = made,
     .key1 = "NRO_TERM",
     .tidy_after = true},
    {.number = table::office_settings,
     .stem = "DEFINE",
     .folder = P,
     .mode = S,
     .origin = seeded,
     .tidy_after = true},
    {table::corrections, "IMPCORRIG", P, X, made, "CPF", "UPPER(NOMECONTR)", "IMPCORRIGB"},
    {table::help_texts, "HELPTXT", P, S, shipped, "UPPER(NOME)"},
    {table::asset_codes, "CODBENS", P, S, shipped, "GRUBEM"},
    {table::dependency_codes, "CODEPEN", P, S, shipped, "CODDEP"},
    {table::debt_codes, "CODDIVI", P, S, shipped, "CODDIV"},
    {table::payment_codes, "DESPESA", P, S, shipped, "CODDES"},
    {.number = table::taxpayer_folders,
     .stem = "DIRET",
     .folder = P,
     .mode = X,
     .origin = made,
     .key1 = "upper(DIRETOR)",
     .terminal_suffix = true},
    {table::selic_rates, "UFIRM", P, S, shipped, "ANOMES"},
    {table::asset_descriptions, "AUXBENS", P, S, made, "upper(DESCRICAO)"},
    {table::payees, "AUXPAG", P, S, made, "upper(NOME)", "CGCCPF", "AUXPAGB", "CODIGO", "AUXPAGC"},
    {table::check_messages, "LisErro", P, S, made, "CODERR"},
    {.number = table::banks,
     .stem = "BANCOS",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .key1 = "NUMBAN",
     .key2 = "upper(NOMEBAN)",
     .bag2 = "BANCOSB",
     .key3 = "CNPJBAN",
     .bag3 = "BANCOSC",
     .tidy_after = true},
    {.number = table::colours,
     .stem = "CORES",
     .folder = P,
     .mode = S,
     .origin = made,
     .key1 = "NRO_TERM",
     .tidy_after = true},
    {.number = table::printer_choice,
     .stem = "ListaIMP",
     .folder = P,
     .mode = S,
     .origin = made,
     .key1 = "NRO_TERM",
     .tidy_after = true},
    {table::occupations, "OCUPACAO", P, S, shipped, "CDPRO", "upper(OCUPACAO)", "OCUPACAB"},
    {.number = table::occupation_natures,
     .stem = "CODNATUR",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .key1 = "CODAT",
     .key2 = "UPPER(DESCRAT)",
     .bag2 = "CODNATB",
     .tidy_after = true},
    {.number = table::countries,
     .stem = "TABPAIS",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .key1 = "CODPAIS",
     .tidy_after = true},
    {.number = table::embassies,
     .stem = "TABEMBA",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .key1 = "CD_EX",
     .tidy_after = true},
    {.number = table::chart_of_accounts,
     .stem = "CONTAS",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .key1 = "CDCONTA",
     .tidy_after = true},
    {.number = table::payroll_statements,
     .stem = "FOLHAPG",
     .folder = P,
     .mode = C,
     .origin = made,
     .key1 = "CPF",
     .tidy_after = true},
    {.number = table::municipalities,
     .stem = "TABMUNI",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .tidy_after = true},
    {.number = table::street_types,
     .stem = "TABLOGR",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .key1 = "upper(nomelogra)",
     .tidy_after = true},
    {.number = table::statuses,
     .stem = "STATUS",
     .folder = P,
     .mode = C,
     .origin = made,
     .key1 = "cod",
     .tidy_after = true},
    {.number = table::bank_slips,
     .stem = "BOLETO",
     .folder = P,
     .mode = C,
     .origin = made,
     .key1 = "NOSSONRO",
     .tidy_after = true},
    {.number = table::balance_details,
     .stem = "DETALH",
     .folder = P,
     .mode = X,
     .origin = made,
     .terminal_suffix = true},
    {table::rural_asset_codes, "CODABENS", P, S, shipped, "CODBEM"},
    // The pick list and its orders are each terminal's own (LISNOME + terminal, with the
    // CPF order LISNOMEA + terminal built by the pick): terminals import side by side.
    {.number = table::import_pick_list,
     .stem = "LISNOME",
     .folder = P,
     .mode = X,
     .origin = made,
     .key1 = "UPPER(NOMECONTR)",
     .terminal_suffix = true},
    {table::appointments, "AGENDA", P, S, made, "NOMEAG", "HORAG+DTOC(DATAG)", "AGENDAB", "ANOTAG",
     "AGENDAC"},
    {table::usage_log, "USOLOG", P, S, made, "NOMEAG", "CPF", "USOLOGB"},
    {table::income_sources, "AUXFON", P, C, made, "UPPER(NOME)", "CGCCPF", "AUXFONB"},
    {table::city_funds, "IDOCIDAD", P, S, shipped},
    {table::prints, "PRINTS", P, S, shipped},
    {table::banks_and_brokers, "AuxBanco", P, C, made, "CNPJ", "NOME", "AUXBANCOB", "CONTABAN",
     "AUXBANCOC"},
    {table::asset_export_buffer, "DECBENS", P, X, made, "CPF"},
    {table::novo, "NOVO", P, X, shipped, "orig"},
    {table::delivered_declarations, "ULTANOS", P, X, made, "CPF+ANOBASE"},
    {table::crypto_asset_names, "ALTCOIN", P, X, seeded, "DESCRICAO"},
    {table::stable_coin_names, "STBCOIN", P, X, seeded, "DESCRICAO"},
    {.number = table::municipalities_second_list,
     .stem = "TAB_MUNI",
     .folder = P,
     .mode = S,
     .origin = shipped,
     .tidy_after = true},
    {table::secrets, "SEGREDO", P, S, made, "ID"},
};

// Folder part (up to and including the last separator) and name part of a file text.
std::size_t name_start(std::string_view file) {
  const std::size_t cut = file.find_last_of("\\/:");
  return cut == std::string_view::npos ? 0 : cut + 1;
}
std::string folder_of(std::string_view file) {
  return std::string(file.substr(0, name_start(file)));
}
std::string name_of(std::string_view file) { return std::string(file.substr(name_start(file))); }
bool has_dot(std::string_view file) { return name_of(file).find('.') != std::string::npos; }
std::string without_backslash(std::string folder) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

// The file text with its name in upper case (the folder keeps its case: Linux folders
// are case-sensitive even where the system upper-cased whole paths).
std::string upper_name(std::string_view file) { return folder_of(file) + UPPER(name_of(file)); }

// A bag text of the catalogue or of a caller: a bare name lands in the table's folder.
std::string bag_path(std::string_view table_file, std::string_view bag) {
  if (name_start(bag) > 0) return std::string(bag);
  return folder_of(table_file) + UPPER(bag);
}

std::string cdx(std::string_view bag) {
  return has_dot(bag) ? std::string(bag) : std::string(bag) + ".cdx";
}

bool same_folder(std::string_view a, std::string_view b) {
  std::error_code ec;
  const fs::path pa = native_path(without_backslash(std::string(a)));
  const fs::path pb = native_path(without_backslash(std::string(b)));
  if (fs::exists(pa, ec) && fs::exists(pb, ec)) return fs::equivalent(pa, pb, ec);
  return pa.lexically_normal() == pb.lexically_normal();
}

// From the process's one generator of unique numbers (rt/unique.h).
std::string random_tag() {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uint64_t drawn = unique_number();
  std::string tag;
  for (int i = 0; i < 8; ++i, drawn /= 36) tag += kDigits[drawn % 36];
  return tag;
}

// Where an opening's failures go: shown at once (ABERTURA), or the first of them kept
// for the caller (the quiet form), which then also shows no progress window.
class Tell {
 public:
  Tell() = default;
  explicit Tell(std::optional<sys::Failure>& kept) : kept_(&kept) {}
  bool quiet() const { return kept_ != nullptr; }
  void failure(const dbf::Error& error) {
    if (kept_)
      keep(as_failure(error));
    else
      show_failure(error);
  }
  void error(std::string text) {
    if (kept_)
      keep(sys::Failure{std::move(text)});
    else
      error_box(text);
  }
  void notice(std::string text) {
    if (kept_)
      keep(sys::Failure{std::move(text)});
    else
      inform(text);
  }

 private:
  void keep(sys::Failure f) {
    if (!*kept_) *kept_ = std::move(f);
  }
  std::optional<sys::Failure>* kept_ = nullptr;
};

// Creates a missing table from its structure: the file is built (and seeded) under a
// scratch name in the same folder, forced to the disk once, and then linked into place
// (its memo file first), so another station never opens a half-made table, and a table
// that another station created meanwhile is kept with its own memo file.
bool create_table(int number, const TableDef& def, const std::string& table_file, Tell& tell) {
  const fs::path final_path = native_path(table_file);
  const fs::path scratch = final_path.parent_path() / ("KVNEW_" + random_tag() + ".DBF");
  const fs::path scratch_memo = fs::path(scratch).replace_extension(".DBT");
  dbf::Error error;
  if (!dbf::Table::create_scratch(scratch.string(), def.fields, error)) {
    tell.failure(error);
    return false;
  }
  bool ok = true;
  {
    auto table = dbf::Table::open(scratch.string(), dbf::Mode::exclusive, error);
    ok = table != nullptr;
    if (ok) {
      for (const auto& row : seed_rows(number, seed_context())) {
        ok = table->append([&] { return write_seed_row(*table, row); });
        if (!ok) break;
      }
    }
    if (table) {
      if (!table->commit()) ok = false;
      if (!ok && error.fault == dbf::Fault::none) error = table->error();
    }
  }
  std::error_code ec;
  if (ok && fs::exists(scratch_memo, ec)) {
    const fs::path final_memo = fs::path(final_path).replace_extension(".DBT");
    fs::create_hard_link(scratch_memo, final_memo, ec);
    std::error_code look;
    if (ec && !fs::exists(final_memo, look)) ok = false;
  }
  if (ok) {
    fs::create_hard_link(scratch, final_path, ec);
    // Another station that created the table first wins; its file is as good as ours.
    std::error_code look;
    if (ec && !fs::exists(final_path, look)) ok = false;
  }
  fs::remove(scratch, ec);
  fs::remove(scratch_memo, ec);
  if (!ok && !error.message.empty()) tell.failure(error);
  return ok;
}

// A table the opening does not find is copied in from the shipped folder (program folder
// only), or created from its structure, or the opening fails. (The reorganisation asks
// first about year tables lost from a folder that holds taxpayers: see
// folder_holds_taxpayers.)
bool provide_table(int number, const std::string& table_file, Tell& tell) {
  if (same_folder(folder_of(table_file), text_value(var::ARQDEF))) {
    const std::string stem = name_of(table_file).substr(0, name_of(table_file).find('.'));
    if (install_shipped_table(stem, native_path(folder_of(table_file)), shipped_folder()))
      return true;
  }
  const TableDef* def = structure_for(number);
  return def && create_table(number, *def, table_file, tell);
}

// The seconds an opening waits for a table another station holds.
constexpr int kOpenWait = 10;

// The quiet form of the opening's retries: once a second while the table is busy,
// reading no key, for the same seconds.
dbf::Fault open_quietly(const std::string& native_file, std::string_view alias, bool exclusive,
                        Tell& tell) {
  dbf::Workspace& ws = work_areas();
  const auto mode = exclusive ? dbf::Mode::exclusive : dbf::Mode::shared;
  for (int tries = 0; tries < kOpenWait; ++tries) {
    if (ws.use(native_file, alias, mode)) return dbf::Fault::none;
    if (!ws.neterr()) {
      tell.failure(ws.error());
      return ws.error().fault == dbf::Fault::none ? dbf::Fault::io : ws.error().fault;
    }
    RT().clock().sleep_ms(1000);
  }
  return dbf::Fault::busy;
}

bool opened(std::string_view file, bool exclusive, bool trailing_blank, Tell& tell) {
  std::string alias = ALLTRIM(text_value(var::APELIDO));
  if (alias.empty()) alias = name_of(file);
  const std::string table_file = has_dot(file) ? std::string(file) : std::string(file) + ".DBF";
  const std::string native = sys::resolve_case(native_path(table_file));
  const dbf::Fault fault = tell.quiet() ? open_quietly(native, alias, exclusive, tell)
                                        : open_with_retries(native, alias, exclusive, kOpenWait);
  if (fault == dbf::Fault::busy) {
    tell.error(path_text(table_file) +
               cp1252(trailing_blank ? " não está disponível " : " não está disponível"));
  }
  return fault == dbf::Fault::none;
}

bool order_failed(dbf::Table& table, Tell& tell) {
  tell.failure(table.error());
  return false;
}

bool open_and_index(int number, bool exclusive, std::string_view file, std::string_view key1,
                    std::string_view key2, std::string_view bag2, std::string_view key3,
                    std::string_view bag3, Tell& tell) {
  const bool messages = flag_value(var::MOS_MENS) && !tell.quiet();
  const std::string table_file = upper_name(file) + (has_dot(file) ? "" : ".DBF");
  // A table provided by this opening (installed or created) has lost no index.
  const bool provided = !path_exists(table_file);
  if (provided && !provide_table(number, table_file, tell)) {
    tell.notice(path_text(table_file) + cp1252(" não localizado e não criado"));
    return false;
  }
  if (!opened(file, exclusive, true, tell)) return false;
  if (key1.empty()) return true;

  dbf::Workspace& ws = work_areas();
  const std::string first_bag = cdx(upper_name(file));
  if (!path_exists(first_bag)) {
    // A lost first index may hide rows that were deleted after it was written: the table
    // is packed before the order is built again.
    if (!provided) {
      ws.close();
      if (!opened(file, true, true, tell)) return false;
      if (!ws.current()->pack()) return order_failed(*ws.current(), tell);
    }
    if (messages)
      message_window(LEFT(cp850("Criando o indice ") + cp850(sys::shown_path(first_bag)), 79));
    if (!provided) {
      ws.close();
      if (!opened(file, exclusive, false, tell)) return false;
    }
    if (!ws.current()->create_order(native_path(first_bag), key1))
      return order_failed(*ws.current(), tell);
  } else if (!ws.current()->open_order(sys::resolve_case(native_path(first_bag)), key1)) {
    return order_failed(*ws.current(), tell);
  }
  // Further orders are attached and brought up to date with their table: rows added
  // elsewhere with only the first order attached are put in; a bag that is missing,
  // damaged, of another key or of a rewritten table is built again.
  const std::pair<std::string_view, std::string> further[] = {
      {key2, bag2.empty() ? (key2.empty() ? std::string() : upper_name(file) + "B")
                          : bag_path(file, bag2)},
      {key3, bag3.empty() ? std::string() : bag_path(file, bag3)},
  };
  for (const auto& [key, bag] : further) {
    if (key.empty() || bag.empty()) continue;
    if (messages) message_window(cp850("Criando o indice ") + name_of(bag) + ".cdx");
    if (!ws.current()->open_order(sys::resolve_case(native_path(cdx(bag))), key))
      return order_failed(*ws.current(), tell);
  }
  ws.current()->set_order(1);
  ws.current()->go_top();
  return true;
}

std::string year_file(int number) {
  return sys::join_program(
      text_value(var::LOCARQ),
      "IMP" +
          STRZERO(number == table::folder_rural_bank_accounts ? table::rural_bank_accounts : number,
                  2) +
          text_value(var::CANOATUAL));
}

std::string program_file(const CatalogueEntry& e) {
  std::string stem(e.stem);
  if (e.number == table::city_funds && int_value(var::OPCIR_1) == 44) stem = "ECACIDAD";
  std::string file = sys::join_program(text_value(var::ARQDEF), stem);
  if (e.terminal_suffix) file += text_value(var::NUSU);
  return file;
}

// Rule of the folder list: an empty list gets the program folder as its first row.
void seed_folder_list() {
  dbf::Table* t = work_areas().current();
  if (!t || t->record_count() > 0) return;
  if (!ADD_REC(5)) return;
  // A refusal has been shown by write_row; there is nothing else to do here, and the
  // start-up goes on with the new row blank.
  static_cast<void>(write_row(
      *t, {{"DIRETOR", Value(without_backslash(text_value(var::ARQDEF)))}, {"SELEC", Value("S")}},
      dbf::Commit::now));
  t->unlock();
}

// Number 0: the shared tables of the program folder exist and are indexed, the folder
// list is cleaned of folders that are gone and held exclusively afterwards.
bool startup_check() {
  dbf::Workspace& ws = work_areas();
  ws.close_all();
  if (!ABERTURA(table::taxpayer_folders, true)) return false;
  dbf::Table* list = ws.current();
  // Every row is looked at once, so in the order of the file (read ahead in chunks), and
  // the folders are looked for all together. The folder field is found once, and each
  // folder text is trimmed where it was read.
  list->set_order(0);
  const int folder_field = list->field_index("DIRETOR");
  if (folder_field < 0) throw RtError(cp850("Campo não existe: ") + "DIRETOR");
  std::vector<std::int64_t> rows;
  std::vector<std::string> folders;
  for (list->go_top(); !list->eof(); list->skip(1)) {
    rows.push_back(list->recno());
    Value folder = list->field(folder_field);
    std::string& text = folder.as_text();
    text.erase(text.find_last_not_of(' ') + 1);
    folders.push_back(BAR_DIR(text));
  }
  // The check's record of the parents it listed lives beside the list ("DIRETnn.PST"):
  // a start over the same folders in unchanged parents lists none of them again.
  std::string record = list->path();
  const auto dot = record.find_last_of("./");
  record =
      (dot != std::string::npos && record[dot] == '.' ? record.substr(0, dot) : record) + ".PST";
  const std::vector<bool> present = VERDIR_ALL(folders, record);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (present[i] || !list->go_to(rows[i])) continue;
    if (REC_LOCK(5)) {
      // A row that cannot be deleted only names a folder that is gone: say so, go on.
      if (!list->delete_row()) show_failure(list->error());
      list->unlock();
    }
  }
  list->set_order(1);
  // The help texts are optional: without them (or their memo file) the help stays closed.
  static_cast<void>(ABERTURA(table::help_texts));
  bool status_ok = true;
  for (int number : {table::asset_codes, table::dependency_codes, table::debt_codes,
                     table::payment_codes, table::selic_rates, table::asset_descriptions,
                     table::payees, table::check_messages, table::occupations, table::statuses}) {
    const bool ok = ABERTURA(number);
    if (!ok && number <= table::occupations) return false;
    if (number == table::statuses) status_ok = ok;
  }
  ws.close_all();
  ws.settings().hide_deleted = true;
  // The folder list is held exclusively for the whole run, so that one terminal number
  // cannot run twice: losing it to another process between the two openings is a refusal.
  if (!ABERTURA(table::taxpayer_folders, true)) return false;
  return status_ok;
}

}  // namespace

std::span<const CatalogueEntry> catalogue() { return kCatalogue; }

const CatalogueEntry* catalogue_entry(int number) {
  for (const auto& e : kCatalogue)
    if (e.number == number) return &e;
  return nullptr;
}

const TableDef* structure_for(int number) {
  if (number == table::secrets) return &secret_table_structure();
  return table_structure(number);
}

std::string catalogue_file(int number) {
  const CatalogueEntry* e = catalogue_entry(number);
  if (!e) return {};
  if (e->folder == TableFolder::taxpayer) return year_file(number);
  if (e->terminal_suffix && !valid_terminal(text_value(var::NUSU))) return {};
  return program_file(*e);
}

std::vector<std::string> catalogue_bags(int number) {
  const CatalogueEntry* e = catalogue_entry(number);
  const std::string file = catalogue_file(number);
  std::vector<std::string> bags;
  if (!e || file.empty() || e->key1.empty()) return bags;
  bags.push_back(upper_name(file));
  // Year-table bags are named by a suffix of the file name; program-folder bags in full.
  for (std::string_view bag : {e->bag2, e->bag3}) {
    if (bag.empty()) continue;
    bags.push_back(e->folder == TableFolder::taxpayer ? upper_name(file) + std::string(bag)
                                                      : bag_path(file, bag));
  }
  return bags;
}

bool ABREARQ(std::string_view number, bool exclusive, std::string_view file, std::string_view key1,
             std::string_view key2, std::string_view bag2, std::string_view key3,
             std::string_view bag3) {
  dbf::Workspace& ws = work_areas();
  const int n = static_cast<int>(VAL(number));
  ws.select(n);
  ws.close();
  const bool messages = flag_value(var::MOS_MENS);
  if (messages) message_window(cp850("Verificando o Arquivo ") + cp850(sys::shown_path(file)));
  Tell shown;
  const bool ok = open_and_index(n, exclusive, file, key1, key2, bag2, key3, bag3, shown);
  if (messages) close_message_window();
  return ok;
}

namespace {

// ABERTURA and its quiet form: the opening of a catalogue table, its failures to `tell`.
bool open_catalogue(int number, bool exclusive, Tell& tell) {
  const CatalogueEntry* e = catalogue_entry(number);
  if (!e) throw RtError("Tabela fora do catálogo: " + std::to_string(number));
  if (e->terminal_suffix && !valid_terminal(text_value(var::NUSU))) {
    tell.error(cp1252("Número de terminal inválido: ") + cp850_to_cp1252(text_value(var::NUSU)));
    return false;
  }
  const std::string file = catalogue_file(number);
  put_value("NOMARQ", Value(file));
  if (number == table::help_texts) {
    // The help texts need their memo file; without it the help stays closed.
    const bool installed =
        install_shipped_table("HELPTXT", native_path(text_value(var::ARQDEF)), shipped_folder());
    if (!installed || !path_exists(file + ".DBF") || !path_exists(file + ".DBT")) return true;
  }
  const bool exclusive_open =
      e->mode == OpenMode::exclusive || (e->mode == OpenMode::caller && exclusive);
  const std::string number_text =
      e->folder == TableFolder::taxpayer ? STRZERO(number, 2) : std::to_string(number);
  const std::vector<std::string> bags = catalogue_bags(number);
  const std::string bag2 = e->key2.empty() ? std::string() : bags[1];
  const std::string bag3 = e->key3.empty() ? std::string() : bags.back();
  bool ok;
  if (tell.quiet()) {
    // ABREARQ without its progress window.
    work_areas().select(static_cast<int>(VAL(number_text)));
    work_areas().close();
    ok = open_and_index(static_cast<int>(VAL(number_text)), exclusive_open, file, e->key1, e->key2,
                        bag2, e->key3, bag3, tell);
  } else {
    ok = ABREARQ(number_text, exclusive_open, file, e->key1, e->key2, bag2, e->key3, bag3);
  }
  if (e->tidy_after) work_areas().settings().hide_deleted = true;
  if (ok && number == table::taxpayer_folders) seed_folder_list();
  return ok;
}

}  // namespace

bool ABERTURA(int number, bool exclusive) {
  if (number == 0) return startup_check();
  Tell shown;
  return open_catalogue(number, exclusive, shown);
}

sys::Status open_catalogue_table(int number, bool exclusive) {
  std::optional<sys::Failure> kept;
  Tell quiet(kept);
  if (open_catalogue(number, exclusive, quiet)) return {};
  return kept ? std::move(*kept)
              : sys::Failure{cp1252("Arquivo não aberto: ") + path_text(catalogue_file(number))};
}

namespace {

// The texts of REC_LOCK's and ADD_REC's boxes, so the quiet forms tell the same.
constexpr std::string_view kRowNotFree =
    "ATENÇÃO! Registro não ficou disponível. Dado nÃo será gravado.";
constexpr std::string_view kAppendNotFree =
    "ATENÇÃO! Registro não ficou disponível. Dado não será gravado.";

// Tries every half second while the seconds last and the refusal is a busy one.
template <class Attempt, class Busy>
bool retry_quietly(double seconds, Attempt attempt, Busy busy) {
  for (double waited = 0; waited < seconds && busy(); waited += 0.5) {
    RT().clock().sleep_ms(500);
    if (attempt()) return true;
  }
  return false;
}

dbf::Table& current_or_fault() {
  dbf::Table* t = work_areas().current();
  if (!t) throw RtError("Nenhuma tabela aberta na área " + std::to_string(work_areas().selected()));
  return *t;
}

}  // namespace

sys::Status lock_row_quietly(double seconds) {
  dbf::Table& t = current_or_fault();
  if (t.lock_row() || retry_quietly(
                          seconds, [&t] { return t.lock_row(); },
                          [&t] { return t.error().fault == dbf::Fault::busy; }))
    return {};
  // As REC_LOCK: no lock of this table outlives the refusal.
  if (t.row_locked()) t.unlock();
  return sys::Failure{cp1252(kRowNotFree)};
}

sys::Status append_row_quietly(double seconds) {
  dbf::Workspace& ws = work_areas();
  dbf::Table& t = current_or_fault();
  if (ws.append_blank() ||
      retry_quietly(
          seconds, [&ws] { return ws.append_blank(); }, [&ws] { return ws.neterr(); }))
    return {};
  // As ADD_REC: the table is left at its end, where no write can land.
  t.unlock();
  t.go_to(t.record_count() + 1);
  return sys::Failure{cp1252(kAppendNotFree)};
}

sys::Status append_row_quietly(double seconds, const dbf::RowWrite& row) {
  dbf::Table& t = current_or_fault();
  // Whether the last try got the row, so that a refused write is not taken for a busy
  // table and tried again.
  bool filled = false;
  auto attempt = [&] {
    filled = false;
    return t.append([&] {
      filled = true;
      return t.write(row);
    });
  };
  if (attempt() || retry_quietly(seconds, attempt,
                                 [&] { return !filled && t.error().fault == dbf::Fault::busy; }))
    return {};
  if (filled) return as_failure(t.error());
  t.unlock();
  t.go_to(t.record_count() + 1);
  return sys::Failure{cp1252(kAppendNotFree)};
}

void FECHA_PROV() {
  dbf::Workspace& ws = work_areas();
  for (int n = 21; n <= 41; ++n) ws.close(n);
}

void FECHA_TODO() {
  dbf::Workspace& ws = work_areas();
  for (int n = 1; n <= 41; ++n)
    if (n != table::taxpayer_register) ws.close(n);
}

int SKIPPED(int steps, bool append_allowed) {
  dbf::Table* t = work_areas().current();
  if (!t) return 0;
  const std::int64_t here = t->recno();
  const bool on_new_row = t->eof();
  if (!t->go_top() || t->eof()) return 0;
  t->go_to(here);
  if (steps == 0) {
    if (!on_new_row) t->skip(0);
    return 0;
  }
  int moved = 0;
  if (steps > 0) {
    if (on_new_row) return 0;
    while (moved < steps) {
      t->skip(1);
      if (t->eof()) {
        if (append_allowed) {
          ++moved;  // onto the new-row position after the last row
        } else {
          t->go_bottom();
        }
        break;
      }
      ++moved;
    }
    return moved;
  }
  while (moved > steps) {
    t->skip(-1);
    if (t->bof()) break;
    --moved;
  }
  return moved;
}

std::string CDX() {
  const dbf::Workspace& ws = work_areas();
  std::error_code ec;
  const std::string folder =
      ws.default_folder.empty() ? fs::current_path(ec).string() : native_path(ws.default_folder);
  auto names = sys::list_folder(folder, "*.CDX");
  if (!names) return {};
  for (const auto& name : names.value()) {
    const fs::path p = fs::path(folder) / name;
    if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) == 0) fs::remove(p, ec);
  }
  return {};
}

// ---- shipped tables

std::vector<std::string> shipped_folder_candidates() {
  if (const char* env = std::getenv("KV_SHIPPED"); env && *env) return {env};
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {"shipped"};
  const fs::path bin = exe.parent_path();
  // The build tree keeps them beside the program; an installation in share/kv2024 of its
  // prefix (bin/kv2024 -> share/kv2024).
  return {(bin / "shipped").string(),
          (bin.parent_path() / "share" / "kv2024").lexically_normal().string()};
}

std::string shipped_folder() {
  std::error_code ec;
  for (const std::string& folder : shipped_folder_candidates())
    if (fs::is_directory(folder, ec)) return folder;
  return {};
}

bool install_shipped_table(std::string_view stem, const std::string& program_folder,
                           const std::string& shipped) {
  auto names = sys::list_folder(shipped, std::string(stem) + ".*");
  if (names) {
    for (const auto& name : names.value()) {
      const std::string ext = UPPER(fs::path(name).extension().string());
      if (ext != ".DBF" && ext != ".DBT") continue;
      const std::string target = sys::join(program_folder, UPPER(name));
      // Anything at the name, a link included (never followed, nor thrown on a loop), is
      // left for the table's open to judge.
      std::error_code look;
      if (fs::exists(fs::symlink_status(sys::resolve_case(target), look))) continue;
      if (auto copied = sys::copy_file(sys::join(shipped, name), target); !copied) {
        show_failure(copied.failure());
        return false;
      }
    }
  }
  std::error_code look;
  return fs::exists(fs::symlink_status(
      sys::resolve_case(sys::join(program_folder, UPPER(std::string(stem)) + ".DBF")), look));
}

bool install_shipped_tables(const std::string& program_folder) {
  const std::string shipped = shipped_folder();
  std::vector<std::string> missing;
  for (const std::string& file : shipped_files()) {
    const std::string target = sys::join(program_folder, file);
    std::error_code ec;
    if (fs::exists(sys::resolve_case(target), ec)) continue;
    const std::string source =
        shipped.empty() ? std::string() : sys::resolve_case(sys::join(shipped, file));
    if (!source.empty() && fs::exists(source, ec)) {
      if (auto copied = sys::copy_file(source, target); !copied) {
        error_box(copied.message());
        return false;
      }
      continue;
    }
    // The few created tables whose rows come with the program start empty without them,
    // and the help texts stay closed without their memo file.
    const fs::path name(file);
    if (UPPER(name.extension().string()) == ".DBF" && shipped_structure(name.stem().string()))
      missing.push_back(file);
  }
  if (missing.empty()) return true;
  // The box lists the missing files a few per line, then where they were looked for.
  std::vector<std::string> lines{cp1252("Faltam na pasta do programa ") +
                                 cp1252(sys::shown_path(program_folder)) + ":"};
  std::string line;
  for (const std::string& file : missing) {
    if (line.size() + file.size() > 60) lines.push_back(std::exchange(line, {}));
    line += (line.empty() ? "" : ", ") + file;
  }
  lines.push_back(line);
  if (shipped.empty()) {
    lines.push_back(cp1252("Os arquivos da instalação não foram encontrados em:"));
    for (const std::string& folder : shipped_folder_candidates()) lines.push_back(cp1252(folder));
  } else {
    lines.push_back(cp1252("nem na pasta dos arquivos da instalação ") + cp1252(shipped));
  }
  lines.push_back(cp1252("Instale o programa (cmake --install) ou copie-os para a pasta."));
  AVISOSN(MessageText(lines), AV_ERROR);
  return false;
}

dbf::Workspace& work_areas() {
  dbf::Workspace* ws = RT().areas;
  if (!ws) throw RtError("Nenhuma área de trabalho instalada");
  return *ws;
}

bool seek_found(dbf::Table& table, const Value& key) {
  return table.seek(key, false) && table.found();
}

bool write_row(dbf::Table& table, const dbf::RowWrite& row, dbf::Commit commit) {
  // A thread run ahead of its turn (a batch's next document) changes no shared table
  // before its turn: it waits at the gate before the screen (term/gate.h).
  term::before_use();
  if (table.write(row, commit)) return true;
  show_failure(table.error());
  return false;
}

bool append_filled(dbf::Table& table, const dbf::RowWrite& row, dbf::Commit commit) {
  if (table.append([&] { return table.write(row); }) &&
      (commit == dbf::Commit::later || table.commit()))
    return true;
  show_failure(table.error());
  return false;
}

dbf::RowWrite named_values(std::span<const std::string_view> names) {
  dbf::RowWrite row;
  for (std::string_view name : names)
    if (const Value* v = RT().vars.find(name)) row.set(name, *v);
  return row;
}

namespace {

// Whether a table file (native path) has a row not marked deleted; false when it cannot be
// read (its own opening says why).
bool has_live_row(const std::string& native) {
  dbf::Error error;
  auto t = dbf::Table::open(sys::resolve_case(native), dbf::Mode::shared, error);
  if (!t) return false;
  for (std::int64_t r = 1, count = t->record_count(); r <= count; ++r)
    if (t->go_to(r) && !t->eof() && !t->deleted()) return true;
  return false;
}

// The most year tables a folder that holds taxpayers may miss for them to count as lost.
constexpr int kLostTablesAtMost = 3;

std::string year_table_stem(int number) {
  return "IMP" + STRZERO(number, 2) + text_value(var::CANOATUAL);
}

}  // namespace

bool folder_holds_taxpayers(const std::string& missing_table) {
  const fs::path folder = fs::path(missing_table).parent_path();
  // A folder the load has worked in has every year table but the postings' (13, made at
  // their first use): a few missing there were lost (a failed copy, a cleanup). A folder
  // holding only some of them was filled otherwise (an import, another program), and the
  // openings create the rest as they always have.
  int missing = 0;
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) {
    if (n == table::postings) continue;
    const std::string name = year_table_stem(n) + ".DBF";
    std::error_code look;
    if (!fs::exists(fs::symlink_status(sys::resolve_case((folder / name).string()), look)))
      ++missing;
  }
  if (missing > kLostTablesAtMost) return false;
  // The register tells; when the register itself is the missing one, the totals do.
  const bool register_missing = upper_name(fs::path(missing_table).stem().string()) ==
                                upper_name(year_table_stem(table::taxpayer_register));
  const std::string witness =
      year_table_stem(register_missing ? table::declaration_totals : table::taxpayer_register) +
      ".DBF";
  return has_live_row((folder / witness).string());
}

bool create_missing_year_table(int number, const std::string& table_file) {
  const TableDef* def = structure_for(number);
  Tell tell;
  return def && create_table(number, *def, table_file, tell);
}

CatalogueTable::CatalogueTable(int number, Use use)
    : areas_(work_areas()), number_(number), previous_(areas_.selected()) {
  if (use == keep_if_open && areas_.at(number) != nullptr) {
    close_ = false;
    areas_.select(number);
  } else if (!ABERTURA(number, use == exclusive)) {
    return;
  }
  opened_ = areas_.at(number) != nullptr;
}

dbf::Table& CatalogueTable::operator*() const { return *areas_.at(number_); }

CatalogueTable::~CatalogueTable() {
  if (close_) areas_.close(number_);
  areas_.select(previous_);
}

void CatalogueTable::select() const { areas_.select(number_); }

bool path_exists(std::string_view program_path) {
  std::error_code ec;
  return fs::exists(sys::resolve_case(native_path(program_path)), ec);
}

bool valid_terminal(std::string_view terminal) {
  return terminal.size() == 2 && is_digit(static_cast<unsigned char>(terminal[0])) &&
         is_digit(static_cast<unsigned char>(terminal[1]));
}

}  // namespace kv
