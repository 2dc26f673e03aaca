// Value writers of the exports. Numbers are written through STR (rounded half away from
// zero with the run-time's guard against binary artefacts), then punctuated the Brazilian
// way; quoted values are escaped for the markup they enter, so a code or date with an odd
// character can never break the authority's document.
#include "storage/value_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The digits of a non-negative number rounded at `decimals` places, with "." between
// thousands when asked and "," before the decimals.
std::string brazilian_digits(double magnitude, int decimals, bool thousands) {
  const std::string plain = ALLTRIM(STR(magnitude, 40, decimals));
  const std::size_t point = plain.find('.');
  const std::string whole = plain.substr(0, point);
  std::string out;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (thousands && i > 0 && (whole.size() - i) % 3 == 0) out += '.';
    out += whole[i];
  }
  if (point != std::string::npos) out += ',' + plain.substr(point + 1);
  return out;
}

// The number at `decimals` places; "" when it rounds to zero (the caller decides what a
// zero writes). A value too wide for the pictures of the original formats is still
// written in full: asterisks would put a wrong amount in the document.
std::string signed_digits(double value, int decimals, bool thousands) {
  if (!std::isfinite(value)) return {};
  const double rounded = ROUND(value, decimals);
  if (rounded == 0) return {};
  const std::string digits = brazilian_digits(std::fabs(rounded), decimals, thousands);
  return rounded < 0 ? "-" + digits : digits;
}

std::string number_text(double value, int format) {
  switch (format) {
    case 1: {
      const std::string t = signed_digits(value, 0, true);
      return t.empty() ? "0" : t;
    }
    case 2: {
      const std::string t = signed_digits(value, 1, false);
      return t.empty() ? "0" : t;
    }
    case 3: {
      const std::string t = signed_digits(value, 0, false);
      return t.empty() ? "0" : t;
    }
    case 5:
    case 6: return signed_digits(value, 6, false);
    case 7:
    case 10: return signed_digits(value, 2, true);
    case 9: {
      const double whole = std::isfinite(value) ? ROUND(value, 0) : 0.0;
      if (std::fabs(whole) <= 99999) return STRZERO(whole, 5);
      return signed_digits(whole, 0, false);
    }
    default: {
      // Money, the format of every amount without a format of its own.
      const std::string t = signed_digits(value, 2, true);
      return t.empty() ? "0,00" : t;
    }
  }
}

// A value between double quotes of the authority's document: the characters with a
// meaning in the markup become references and control bytes (which XML forbids) blanks.
void append_xml_escaped(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
}

bool markup_char(char c) { return c == '&' || c == '<' || c == '>' || c == '"' || c == '\''; }

}  // namespace

std::string free_text_for_document(std::string_view text, bool* changed) {
  std::string value = CONVCAR(text);
  // CONVCAR keeps the length but for the trailing blanks it drops (and gives one blank
  // for an empty text, which has nothing to restore).
  const std::size_t n = std::min(value.size(), text.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (markup_char(text[i])) {
      value[i] = text[i];
    } else if (value[i] != text[i] && (value[i] == ' ' || value[i] == '-') && changed) {
      *changed = true;
    }
  }
  return value;
}

std::string markup_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_xml_escaped(out, text);
  return out;
}
std::string quoted_verbatim(std::string_view text) { return '"' + markup_safe(text) + '"'; }

std::string cpf_picture(std::string_view stored) {
  return TRANSFORM(Value(PADR(digits_of(stored), 11)), "@R 999.999.999-99");
}
std::string cnpj_picture(std::string_view stored) {
  return TRANSFORM(Value(PADR(digits_of(stored), 14)), "@R 99.999.999/9999-99");
}
std::string cep_picture(std::string_view stored) {
  const std::string digits = digits_of(stored);
  return digits.empty() ? std::string() : TRANSFORM(Value(PADR(digits, 8)), "@R 99999-999");
}

namespace {

// A value between double quotes of a JSON body: quote and backslash escaped, control
// bytes blanks.
void append_json_escaped(std::string& out, std::string_view value) {
  for (char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
}

std::string_view closing_text(int closing) {
  switch (closing) {
    case 1: return ">";
    case 2: return "/>";
    case 3: return ": ";
    case 4: return ",\r\n";
    default: return {};
  }
}

// ---- the municipality code

constexpr std::string_view kMunicipalityKey = "UPPER(NOMEMUNI+UNIFED)";
constexpr int kMunicipalityNameWidth = 30;  // NOMEMUNI
constexpr int kStateWidth = 2;              // UNIFED

// The temporary name order of a municipality table, kept in the terminal's work folder
// under a name of this terminal, so two stations never share one.
std::string municipality_export_bag(int number) {
  return native_path(sys::join_program(
      text_value(var::LOCTRAB), "MUNX" + std::to_string(number) + text_value(var::NUSU) + ".cdx"));
}

// What the table's file was when this process last built its temporary order: an export
// looks up one municipality per declaration, and a batch of a thousand declarations must
// not sort both tables a thousand times. A table replaced or changed since (an update
// ships new ones) has another size or time, and its order is built again.
struct BuiltOrder {
  std::string bag;
  fs::file_time_type time{};
  std::uintmax_t size = 0;
};
// The orders of both tables, kept by the Runtime: they must outlive every export and batch
// of the process, or each would sort the tables again.
struct BuiltOrders {
  BuiltOrder orders[2];
};
BuiltOrder& built_order(int number) {
  return RT().state<BuiltOrders>().orders[number == table::municipalities ? 0 : 1];
}
// The outermost KeepMunicipalities alive, kept by the Runtime because BUSCA_CIDADE takes no
// argument that could carry it.
struct OpenKeeper {
  KeepMunicipalities* keeper = nullptr;
};

std::optional<BuiltOrder> table_stamp(int number, const std::string& bag) {
  std::error_code ec;
  const std::string file = native_path(catalogue_file(number) + ".DBF");
  BuiltOrder stamp{bag, fs::last_write_time(file, ec), 0};
  if (ec) return std::nullopt;
  stamp.size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  return stamp;
}

// The table ordered on the name and state: the caller's order is used when it is that
// one, the temporary order of this process when the table is as it was built from, and
// otherwise the temporary order is built.
// recheck: a table the look-ups keep open (KeepMunicipalities), its order attached, is
// ordered again when it changed since (another station's additions), as one opened anew
// would be.
bool ordered_by_name(dbf::Table& table, int number, bool recheck) {
  const bool attached = UPPER(table.order_key()) == kMunicipalityKey;
  if (attached && !recheck) return true;
  const std::string bag = municipality_export_bag(number);
  const std::optional<BuiltOrder> now = table_stamp(number, bag);
  BuiltOrder& before = built_order(number);
  std::error_code ec;
  if (now && before.bag == bag && before.time == now->time && before.size == now->size &&
      fs::exists(bag, ec) && (attached || table.open_order(bag, kMunicipalityKey)))
    return true;
  if (table.create_order(bag, kMunicipalityKey)) {
    before = now.value_or(BuiltOrder{});
    return true;
  }
  show_failure(table.error());
  return false;
}

std::optional<std::string> code_in(dbf::Table& table, int number, const std::string& key,
                                   bool recheck) {
  if (!ordered_by_name(table, number, recheck)) return std::nullopt;
  if (!seek_found(table, Value(key))) return std::nullopt;
  const std::string code = ALLTRIM(table.get("NROMUNI").as_text());
  return code.empty() ? std::string(" ") : code;
}

// Steps 2 and 3: table 64 first, then table 94, in the areas of their numbers.
// A table the look-ups keep open (KeepMunicipalities) is looked at for changes each time.
std::string code_in_open_tables(const std::string& key) {
  for (int number : {64, 94}) {
    dbf::Table* table = work_areas().at(number);
    if (table == nullptr) continue;
    const KeepMunicipalities* keeper = KeepMunicipalities::open();
    const bool kept = keeper != nullptr && keeper->keeps(number);
    if (auto code = code_in(*table, number, key, kept)) return *code;
  }
  return " ";
}

}  // namespace

std::string CONVNRO(double value, int closing, int format) {
  std::string out = "\"" + number_text(value, format) + "\"";
  if (closing == 1 || closing == 2) out += closing_text(closing);
  return out;
}

namespace {
std::string quoted(std::string_view text, int closing, int mode, int empty_rule, bool* changed) {
  std::string value(text);
  if (mode == 1) {
    value = free_text_for_document(text, changed);
  } else if (mode == 2) {
    const double number = VAL(value);
    if (number < 10) value = STRZERO(number, 2);
  }
  value = ALLTRIM(value);
  if (empty_rule == 1 && value.empty()) value = "...";
  std::string out = "\"";
  if (closing == 3 || closing == 4) {
    append_json_escaped(out, value);
  } else {
    append_xml_escaped(out, value);
  }
  out += '"';
  out += closing_text(closing);
  return out;
}
}  // namespace

std::string POEASPAS(std::string_view text, int closing, int mode, int empty_rule) {
  return quoted(text, closing, mode, empty_rule, nullptr);
}

std::string quoted_free_text(std::string_view text, bool& changed) {
  changed = false;
  return quoted(text, 0, 1, 0, &changed);
}

std::string SEMPONTO(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '.' || c == ',' || c == '/' || c == '\\' || c == '(' || c == ')') c = ' ';
  return out;
}

namespace {
// Opens the two lists for the batch unless their areas hold them already; the area the
// caller had selected stays selected. False when one could not be opened (ABERTURA told
// why).
bool open_kept_lists(KeepMunicipalities& keeper) {
  dbf::Workspace& areas = work_areas();
  const int selected = areas.selected();
  bool good = true;
  for (const int number : {table::municipalities_second_list, table::municipalities}) {
    if (areas.at(number) != nullptr) continue;
    if (!ABERTURA(number, false) || areas.at(number) == nullptr) {
      good = false;
      break;
    }
    keeper.opened(number);
  }
  areas.select(selected);
  return good;
}
}  // namespace

KeepMunicipalities::KeepMunicipalities() : outer_(open()) {
  if (outer_ == nullptr) RT().state<OpenKeeper>().keeper = this;
}

KeepMunicipalities::~KeepMunicipalities() {
  if (outer_ != nullptr) return;  // the outermost one closes what the look-ups opened
  RT().state<OpenKeeper>().keeper = nullptr;
  dbf::Workspace& areas = work_areas();
  const int selected = areas.selected();
  for (const int number : opened_) areas.close(number);
  areas.select(selected);
}

KeepMunicipalities* KeepMunicipalities::open() { return RT().state<OpenKeeper>().keeper; }

bool KeepMunicipalities::keeps(int number) const {
  return std::find(opened_.begin(), opened_.end(), number) != opened_.end();
}

std::string BUSCA_CIDADE(std::string_view name, std::string_view state, int mode) {
  const std::string key =
      UPPER(PADR(TRIM(name), kMunicipalityNameWidth) + PADR(ALLTRIM(state), kStateWidth));
  if (mode != 1) return code_in_open_tables(key);
  if (KeepMunicipalities* keeper = KeepMunicipalities::open()) {
    if (!open_kept_lists(*keeper)) return " ";
    return code_in_open_tables(key);
  }
  // The tables are closed again at the end of the block; their temporary orders stay in
  // the work folder for the next look-up of this terminal.
  const CatalogueTable authority_list(table::municipalities_second_list);
  if (!authority_list) return " ";
  const CatalogueTable installation_list(table::municipalities);
  if (!installation_list) return " ";
  return code_in_open_tables(key);
}

void put_attr(std::string& out, std::string_view name, std::string_view quoted) {
  out += ' ';
  out += name;
  out += '=';
  out += quoted;
}

bool people_of_list(std::string_view list, std::vector<ListedPerson>& people) {
  std::vector<std::string> documents, names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string piece = ALLTRIM(list.substr(start, comma - start));
    start = comma + 1;
    if (piece.empty()) continue;
    (digits_of(piece).empty() ? names : documents).push_back(std::move(piece));
  }
  if (documents.size() != names.size()) return false;
  for (std::size_t i = 0; i < documents.size(); ++i)
    people.push_back({std::move(documents[i]), std::move(names[i])});
  return true;
}

}  // namespace kv
