// Per-terminal records: the configuration row (CONFIGURA), the colour row (CRIACOR,
// GRAVACOR), and the writing of seed and default rows into tables, with the folders that
// stand for the system's fixed Windows install folders.
#include "storage/config.h"

#include <cstdlib>
#include <variant>

#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"

namespace kv {
namespace {

std::string env_or(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(fallback);
}

// The colour roles of a terminal, as its colour row stores them.
constexpr std::string_view kColourFields[] = {
    "COR_TEL1",  "COR_TEL2",  "COR_TEL3", "COR_MENS", "COR_PEGA",   "COR_HELP",
    "COR_FERID", "COR_ESCOL", "COR_ENCHE", "COR_1_CLI", "COR_2_CLI", "COR_INI",
    "COR_SAY",   "COR_GET",   "COR_CLI_HE", "COR_ESC_CL", "COR_ENCH_C",
};

Value seed_value(const SeedValue& v) {
  if (const auto* text = std::get_if<std::string>(&v.value)) return Value(*text);
  if (const auto* number = std::get_if<double>(&v.value)) return Value(*number);
  return Value(std::get<bool>(v.value));
}

// Opens table `number` unless it is open, runs the write on its row, and puts back the
// caller's selection (closing the table when it was not open before).
bool store_settings(int number, std::initializer_list<std::string_view> names) {
  dbf::Workspace& ws = work_areas();
  const int previous = ws.selected();
  const bool was_open = ws.at(number) != nullptr;
  bool ok = was_open || ABERTURA(number);
  if (ok) {
    ws.select(number);
    dbf::Table* t = ws.current();
    ok = number == 42 ? seek_found(*t, Value(setting_text("NUSU"))) : t->go_top() && !t->eof();
    ok = ok && REC_LOCK(5);
    if (ok) {
      for (auto name : names) {
        const Value* v = RT().vars.find(name);
        if (v && !t->put(name, *v)) {
          error_box(cp850_to_cp1252(t->error().message));
          ok = false;
          break;
        }
      }
      t->unlock();
    }
    if (!was_open) ws.close(number);
  }
  ws.select(previous);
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
  const std::string year = setting_text("CANOATUAL");
  if (!year.empty()) c.year = year;
  c.previous_year = STRZERO(VAL(c.year) - 1, 2);
  c.terminal = setting_text("NUSU");
  std::string program = setting_text("ARQDEF");
  if (!program.empty() && program.back() == '\\') program.pop_back();
  c.program_folder = program;
  c.environment_folder = setting_text("DIRDEF");
  c.today = DTOS(DATE());
  c.install_base = install_base();
  c.authority_base = authority_base();
  c.separator = '\\';
  return c;
}

bool write_seed_row(dbf::Table& table, const SeedRow& row) {
  for (const auto& v : row) {
    const int index = table.field_index(v.field);
    if (index < 0) continue;  // an older layout without this field
    Value value = seed_value(v);
    if (table.field_info(index).type == 'D' && value.is_text()) value = Value(STOD(value.as_text()));
    if (!table.put(index, value)) return false;
  }
  return true;
}

bool CONFIGURA(std::string_view terminal) {
  if (!ABERTURA(42)) {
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
    if (!write_seed_row(*t, configuration_defaults(context)))
      error_box(cp850_to_cp1252(t->error().message));
    t->unlock();
  }
  return true;
}

void CRIACOR() {
  SeedContext context = seed_context();
  const SeedRow defaults = colour_defaults(context);
  bool from_row = false;
  if (ABERTURA(56)) {
    dbf::Table* t = work_areas().current();
    from_row = seek_found(*t, Value(context.terminal));
    if (!from_row && ADD_REC(5)) {
      from_row = write_seed_row(*t, defaults);
      t->unlock();
    }
    if (from_row) {
      // Colour strings come padded from their fields; the roles hold them trimmed.
      for (auto name : kColourFields) {
        Value v = t->get(name);
        set_setting(name, v.is_text() ? Value(TRIM(v.as_text())) : v);
      }
    }
    work_areas().close(56);
  }
  // Without a colour row the terminal still runs, in the default colours.
  if (!from_row) {
    for (const auto& v : defaults)
      if (v.field != "NRO_TERM") set_setting(v.field, seed_value(v));
  }
}

void GRAVACOR() {
  if (!ABERTURA(56)) return;
  dbf::Table* t = work_areas().current();
  const std::string terminal = setting_text("NUSU");
  const bool locked = seek_found(*t, Value(terminal)) ? REC_LOCK(5) : ADD_REC(5);
  if (locked) {
    t->put("NRO_TERM", Value(terminal));
    for (auto name : kColourFields) {
      const Value* v = RT().vars.find(name);
      if (v && !t->put(name, *v)) {
        error_box(cp850_to_cp1252(t->error().message));
        break;
      }
    }
    t->unlock();
  }
  work_areas().close(56);
}

}  // namespace kv
