// The open declaration: the values record with its initial values, the file names and
// index keys of the working copies, and the opening and closing of the copies in their
// work areas.
#include "workspace/declaration.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

// The declaration being worked on; a print load inside it may open another one, which
// hides it until it ends.
struct OpenDeclarations {
  Declaration* current = nullptr;
};
OpenDeclarations& open_slot() { return RT().state<OpenDeclarations>(); }

struct CopyKey {
  int table;
  std::string_view key;
};
// Index keys of the working copies; every other copy is ordered by "cpf".
constexpr CopyKey kCopyKeys[] = {
    {4, "str(I7_0)"},
    {5, "str(I8_0)"},
    {7, "STRZERO(BEM_NRO,2)+STRZERO(RVAR_NRO,2)+DAY_TRADE"},
    {8, "BEM_NRO"},
    {10, "coddesp"},
    {11, "codERR"},
    {15, "cpf+ATV_BRASIL"},
    {16, "cpf+ATV_BRASIL"},
    {17, "I8R_0"},
    {18, "I9R_0"},
};
constexpr std::string_view kDefaultCopyKey = "cpf";

const CopyKey* copy_key_entry(int table) {
  for (const auto& k : kCopyKeys)
    if (k.table == table) return &k;
  return nullptr;
}

Value zeros(int count) {
  Array items(static_cast<std::size_t>(count), Value(0));
  return Value::array(std::move(items));
}
Value zero_grid(int rows, int columns) {
  Array items;
  for (int r = 0; r < rows; ++r) items.push_back(zeros(columns));
  return Value::array(std::move(items));
}

// The fields' keys and blank values are the same for every declaration: they are laid
// out once, in the order they are declared (replace: set over a value already there).
struct BlankField {
  std::string key;
  Value value;
  bool replace;
};
const std::vector<BlankField>& blank_fields() {
  static const std::vector<BlankField> fields = [] {
    std::vector<BlankField> out;
    for (int table : {9, 1, 12})
      for (const auto& f : table_structure(table)->fields)
        out.push_back({variable_key(f.name), blank_field(f), false});
    for (const auto& f : table_structure(table::rural_result)->fields) {
      out.push_back({variable_key(f.name), blank_field(f), false});
      out.push_back({variable_key(std::string(f.name) + "E"), blank_field(f), true});
    }
    return out;
  }();
  return fields;
}

// Every field of the rows the values record carries, blank at its width: the master row,
// the totals row, the monthly row, and the rural main rows of both activities (abroad
// under the field name + "E").
void declare_blank_fields(Scope& scope) {
  const std::vector<BlankField>& fields = blank_fields();
  scope.reserve(scope.size() + fields.size());
  for (const BlankField& f : fields) {
    if (f.replace)
      scope.set_key(f.key, f.value);
    else
      scope.add_key(f.key, f.value);
  }
}

// The values every declaration starts with (also what the reset of a taxpayer goes back to).
std::vector<std::pair<std::string_view, Value>> initial_values() {
  const Date today = DATE();
  return {
      {"I1_11", Value("S")},
      {"EBRASIL", Value("S")},
      {"EXTERIOR", Value("N")},
      {"TEMRURAL", Value("N")},
      {"ESTATUS", Value(2)},
      {"USA_ART31", Value("N")},
      {"USU_440", Value("N")},
      {"E_INVALIDO", Value("N")},
      {"VOLTA_RES", Value("N")},
      {"NEW1", Value(true)},
      {"DATAFIM", Value(today)},
      {"HORAFIM", Value(TIME())},
      {"TIPO_PF", Value("A")},
      {"I9_4", Value("N")},
      {"I9_5", Value("N")},
      {"I9_6", Value("S")},
      {"DECJUDI", Value("S")},
      {"INDSOBRE", Value("N")},
      {"INDPES", Value("N")},
      {"INDSFIM", Value("N")},
      {"DECFINAL", Value("N")},
      {"DECSAIDA", Value("N")},
      {"MORTE2", Value("N")},
      {"INVCONJ", Value("N")},
      {"BEMBRASIL", Value("S")},
      {"INDALERTA", Value(10)},
      {"USAPADRAO", Value("S")},
      {"SO_TOTAL", Value(true)},
      {"SO_REC", Value(true)},
      {"SO_SIMPLES", Value("S")},
      {"CAL_AUTO", Value(1)},
      {"TIPOREL", Value(1)},
      {"TIPOCONTA", Value(1)},
      {"TIPO_BEM", Value(1)},
      {"RVAR_NRO", Value(1)},
      {"BEM_NRO", Value(1)},
      {"PEQ_VALOR", Value("N")},
      {"DAY_TRADE", Value("1")},
      {"VEN_VISTA", Value("N")},
      {"DATA_CUST", Value(today)},
      {"SIMB_MOED", Value("R$ ")},
      {"OPT_20", Value("N")},
      {"OPT_20E", Value("N")},
      {"CATVATUAL", Value("S")},
      {"PIC_USU", Value("@Ez 99,999,999,999.9999")},
      {"CPF", Value(PADR(TRIM(text_value(var::ULT_CPF)), 11))},
      {"CPFCGC", Value(SPACE(18))},
      {"EMAIL", Value(SPACE(30))},
      {"CEP", Value(SPACE(8))},
      {"TELA", Value(1)},
      {"TELMAX", Value(11)},
      {"ESPERA", Value(true)},
      // The leave state of the window.
      {"CIGNORE", Value("N")},
      {"LSAI", Value(false)},
      {"LRECUPERA", Value(false)},
      {"PVEZ", Value(false)},
      {"RESP", Value("N")},
  };
}

void declare_initial_values(Scope& scope) {
  for (const auto& [name, value] : initial_values()) scope.set(name, value);
  // Working arrays of the pages.
  scope.set("CALC_MENS", zero_grid(13, 3));
  scope.set("REC_GANHO", zero_grid(13, 11));
  scope.set("MRENVAR", zero_grid(28, 13));
  scope.set("MRENFIN", zero_grid(10, 13));
  scope.set("TRECRUR", zeros(13));
  scope.set("TDESRUR", zeros(13));
  scope.set("NDEP", zeros(12));
  scope.set("MES_NEG", zeros(12));
}

}  // namespace

std::vector<Value> initial_values_of(std::initializer_list<std::string_view> names) {
  const auto values = initial_values();
  std::vector<Value> out;
  out.reserve(names.size());
  for (std::string_view name : names) {
    const auto it = std::find_if(values.begin(), values.end(),
                                 [&](const auto& entry) { return entry.first == name; });
    out.push_back(it == values.end() ? Value() : it->second);
  }
  return out;
}

Value blank_field(const dbf::FieldDef& field) {
  switch (field.type) {
    case 'N': return Value(0);
    case 'L': return Value(false);
    case 'D': return Value(Date{});
    default: return Value(SPACE(field.width));
  }
}

bool has_working_copy(int table) {
  return table >= table::first_year_table && table <= table::last_year_table &&
         table != table::postings;
}

std::string copy_file(int table) {
  const Declaration* d = open_declaration();
  return text_value(var::LOCTRAB) + (d && d->batch_copies() ? "TMB_" : "TMP_") + STRZERO(table, 2) +
         text_value(var::NUSU);
}

std::string_view copy_key(int table) {
  const CopyKey* k = copy_key_entry(table);
  return k ? k->key : kDefaultCopyKey;
}

// ---- Declaration

std::uint64_t Declaration::folder_print(int table) const {
  const auto found = folder_prints_.find(table);
  return found == folder_prints_.end() ? 0 : found->second;
}

Declaration::Declaration(int menu_code)
    : menu_code_(menu_code), frame_(RT().vars, "declaration"), scope_(&RT().vars.innermost()) {
  declare_initial_values(*scope_);
  declare_blank_fields(*scope_);
  install_year_constants(*scope_, DATE());
  previous_ = open_slot().current;
  open_slot().current = this;
}

Declaration::~Declaration() {
  close_copies();
  open_slot().current = previous_;
}

// The readers are the run-time's named-value readers: the values record is the innermost
// scope, so they see it first and the program scope behind it.
Value Declaration::get(std::string_view name) const { return named_value(name); }
std::string Declaration::text(std::string_view name) const { return text_value(name); }
double Declaration::number(std::string_view name) const { return number_value(name); }
bool Declaration::flag(std::string_view name) const { return flag_value(name); }
Date Declaration::date(std::string_view name) const { return date_value(name); }

void Declaration::put(std::string_view name, Value v) { scope_->set(name, std::move(v)); }

bool Declaration::protected_status() const {
  const double locked = number_value(var::STATRAVA);
  return locked != 0 && number("ESTATUS") == locked;
}

Leave Declaration::leave() const {
  const std::string how = TRIM(text("CIGNORE"));
  if (how == "S") return Leave::save;
  if (how == "I") return Leave::discard;
  return Leave::stay;
}

void Declaration::set_leave(Leave how) {
  put("CIGNORE", Value(std::string(1, static_cast<char>(how))));
}

namespace {

// Builds the index of an open copy on its key and stands on its first row.
sys::Status build_copy_order(dbf::Table& copy, int table, std::string_view key) {
  const std::string bag = native_path(copy_file(table) + ".cdx");
  if (!copy.create_order(bag, key)) return as_failure(copy.error());
  copy.go_top();
  return {};
}

}  // namespace

dbf::Table* Declaration::copy(int table) const {
  if (!has_working_copy(table) && table != table::taxpayer_register) return nullptr;
  dbf::Table* t = work_areas().at(copy_area(table));
  if (!t || table == table::taxpayer_register || pending_keys_[table].empty()) return t;
  const std::string key = std::move(pending_keys_[table]);
  pending_keys_[table].clear();
  if (sys::Status built = build_copy_order(*t, table, key); !built) {
    order_failure_ = std::move(built);
    work_areas().close(copy_area(table));
    return nullptr;
  }
  return t;
}

sys::Status Declaration::open_copy(int table, std::string_view key) {
  dbf::Workspace& ws = work_areas();
  // native_path resolves the name's case already.
  const std::string found = native_path(copy_file(table) + ".DBF");
  ws.select(copy_area(table));
  ws.close();
  std::error_code ec;
  if (!std::filesystem::exists(found, ec)) {
    return sys::Failure{cp1252("Cópia de trabalho não encontrada: ") + path_text(copy_file(table))};
  }
  if (!ws.use(found, {}, dbf::Mode::exclusive)) return as_failure(ws.error());
  return order_copy(table, key);
}

sys::Status Declaration::adopt_copy(int table, std::unique_ptr<dbf::Table> copy) {
  dbf::Workspace& ws = work_areas();
  ws.select(copy_area(table));
  if (!ws.adopt(std::move(copy))) return as_failure(ws.error());
  return order_copy(table, {});
}

sys::Status Declaration::order_copy(int table, std::string_view key) {
  dbf::Workspace& ws = work_areas();
  if (table == table::taxpayer_register) return {};  // the recovery marker has no index
  const std::string_view order_key = key.empty() ? copy_key(table) : key;
  if (batch_copies_) {
    // Every row of a copy holds the taxpayer's CPF, so a copy ordered by it reads in its
    // natural order, and a batch seeks none: it gets no index. Any other index is built
    // at the copy's first use.
    if (order_key != kDefaultCopyKey) pending_keys_[table] = std::string(order_key);
    return {};
  }
  sys::Status built = build_copy_order(*ws.current(), table, order_key);
  if (!built) ws.close();
  return built;
}

void Declaration::close_copies() {
  for (std::string& key : pending_keys_) key.clear();
  if (!RT().areas) return;
  if (scratch_files_ != nullptr) {
    dbf::Workspace& ws = work_areas();
    for (int n = table::first_year_table; n <= table::last_year_table; ++n)
      if (has_working_copy(n)) scratch_files_->keep(ws.release(copy_area(n)));
  }
  FECHA_PROV();
}

// ---- the open declaration

Declaration* open_declaration() { return open_slot().current; }

Declaration& declaration() {
  Declaration* d = open_declaration();
  if (!d) throw RtError("Nenhuma declaração aberta");
  return *d;
}

}  // namespace kv
