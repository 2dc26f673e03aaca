// Per-terminal records: the configuration row (CONFIGURA), the colour row (CRIACOR,
// GRAVACOR), and the writing of seed and default rows into tables, with the folders that
// stand for the system's fixed Windows install folders.
#include "storage/config.h"

#include <cstdlib>
#include <variant>

#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "toolkit/colourroles.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

std::string env_or(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(fallback);
}

Value seed_value(const SeedValue& v) {
  if (const auto* text = std::get_if<std::string>(&v.value)) return Value(*text);
  if (const auto* number = std::get_if<double>(&v.value)) return Value(*number);
  return Value(std::get<bool>(v.value));
}

// Writes the named values into the settings row of table `number` (this terminal's row of
// table 42, the one row of the others) under its record lock; a table that was not open
// is opened for the write and closed again.
bool store_settings(int number, std::initializer_list<std::string_view> names) {
  CatalogueTable table(number, CatalogueTable::keep_if_open);
  if (!table) return false;
  dbf::Table* t = &*table;
  bool ok = number == table::configuration ? seek_found(*t, Value(text_value(var::NUSU)))
                                           : t->go_top() && !t->eof();
  ok = ok && REC_LOCK(5);
  if (ok) {
    ok = write_row(*t, named_values(std::span<const std::string_view>(names.begin(), names.end())),
                   dbf::Commit::now);
    t->unlock();
  }
  return ok;
}

}  // namespace

bool store_terminal_settings(std::initializer_list<std::string_view> names) {
  return store_settings(42, names);
}

bool store_office_settings(std::initializer_list<std::string_view> names) {
  return store_settings(43, names);
}

std::string install_base() { return env_or("KV_INSTALL_BASE", "C:\\KV20"); }

std::string authority_base() {
  return env_or("KV_AUTHORITY_BASE", "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF20");
}

SeedContext seed_context() {
  SeedContext c;
  const std::string year = text_value(var::CANOATUAL);
  if (!year.empty()) c.year = year;
  c.previous_year = STRZERO(VAL(c.year) - 1, 2);
  c.terminal = text_value(var::NUSU);
  c.program_folder = BAR_FORA(text_value(var::ARQDEF));
  c.environment_folder = text_value(var::DIRDEF);
  c.today = DTOS(DATE());
  c.install_base = install_base();
  c.authority_base = authority_base();
  c.separator = '\\';
  return c;
}

bool write_seed_row(dbf::Table& table, const SeedRow& row) {
  // An older layout may lack a field of the row: that field is left out.
  dbf::RowWrite write(dbf::RowWrite::Absent::pass_over);
  for (const auto& v : row) {
    Value value = seed_value(v);
    const int index = table.field_index(v.field);
    if (index >= 0 && table.field_info(index).type == 'D' && value.is_text())
      value = Value(STOD(value.as_text()));
    write.set(v.field, std::move(value));
  }
  return table.write(write);
}

bool CONFIGURA(std::string_view terminal) {
  if (!ABERTURA(table::configuration)) {
    // Only another station holding the table is "in use"; a damaged or unreadable table
    // has been named with what is wrong by the opening, and is left as it is.
    if (work_areas().neterr()) error_box(cp1252("Arquivo de configuração sendo usado no momento"));
    return false;
  }
  dbf::Table* t = work_areas().current();
  if (seek_found(*t, Value(std::string(terminal)))) return true;
  if (ADD_REC(5)) {
    SeedContext context = seed_context();
    context.terminal = std::string(terminal);
    if (!write_seed_row(*t, configuration_defaults(context))) show_failure(t->error());
    t->unlock();
  }
  return true;
}

void CRIACOR() {
  SeedContext context = seed_context();
  bool from_row = false;
  if (CatalogueTable colours(table::colours); colours) {
    dbf::Table* t = &*colours;
    from_row = seek_found(*t, Value(context.terminal));
    if (!from_row && ADD_REC(5)) {
      from_row = write_seed_row(*t, colour_defaults(context));
      t->unlock();
    }
    if (from_row) {
      // Colour strings come padded from their fields; the roles hold them trimmed.
      for (auto name : colour_role_names()) {
        Value v = t->get(name);
        put_value(name, v.is_text() ? Value(TRIM(v.as_text())) : v);
      }
    }
  }
  // Without a colour row the terminal still runs, in the default colours.
  if (!from_row) set_default_colour_roles();
}

void GRAVACOR() {
  CatalogueTable colours(table::colours);
  if (!colours) return;
  dbf::Table* t = &*colours;
  const std::string terminal = text_value(var::NUSU);
  const bool locked = seek_found(*t, Value(terminal)) ? REC_LOCK(5) : ADD_REC(5);
  if (locked) {
    // A colour value that cannot be written has been shown; the terminal keeps its colours
    // for the session.
    static_cast<void>(write_row(
        *t, named_values(colour_role_names()).set("NRO_TERM", Value(terminal)), dbf::Commit::now));
    t->unlock();
  }
}

}  // namespace kv
