// The taxpayer folder the declaration benchmarks work on: `taxpayers` taxpayers of 31 rows
// each across the year tables, written once with the table engine under a fresh run-time,
// with the program's settings as the start-up leaves them.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/settings.h"
#include "storage/structures.h"
#include "term/memory.h"
#include "term/terminal.h"
#include "toolkit/window.h"

namespace bench {

using kv::Value;

// Rows of one taxpayer per year table: 31 in all.
const std::map<int, int> kRowsPerTable = {{1, 1}, {2, 6}, {3, 2},  {4, 10}, {5, 3},
                                          {6, 5}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};

// The i-th taxpayer's CPF, with its check digits, as the imports check them.
std::string cpf_of(int i) {
  const std::string base = kv::STRZERO(100000000.0 + i, 9);
  return base + kv::cpf_check_digits(base);
}

// The program as the start-up leaves it, over a folder of `taxpayers` taxpayers written
// once with the table engine (the catalogue builds the orders at the first opening).
// With_terminal false leaves the program without one, as a batch runs.
class Office {
 public:
  explicit Office(int taxpayers, bool with_terminal = true)
      : taxpayers_(taxpayers), device_(scoped_.clock()), term_(device_, scoped_.clock()) {
    const std::filesystem::path program = scoped_.folder() / "prog",
                                folder = scoped_.folder() / "pasta";
    std::filesystem::create_directories(program);
    std::filesystem::create_directories(folder);
    kv::RT().areas = &areas_;
    if (with_terminal) {
      kv::RT().terminal = &term_;
      kv::WINDOWSETUP();
    }
    kv::set_start_values(kv::DATE());
    const std::pair<const char*, Value> settings[] = {
        {"NUSU", Value("00")},
        {"MOS_MENS", Value(false)},
        {"APELIDO", Value("")},
        {"ARQDEF", Value(program.string() + "\\")},
        {"LOCARQ", Value(folder.string() + "\\")},
        {"LOCTRAB", Value(folder.string() + "\\")},
        {"OPTTRAN", Value(0)},
        {"TEMP_SAL", Value(0)},
        {"NOMEAG", Value("BENCH")},
    };
    for (const auto& [name, value] : settings) kv::put_value(name, value);
    areas_.settings().hide_deleted = true;
    for (const auto& [table, count] : kRowsPerTable) fill(folder, table, count);
    for (const auto& [table, count] : kRowsPerTable) {
      if (!kv::ABERTURA(table, true)) throw std::runtime_error("cannot open a year table");
      areas_.close(table);
    }
  }
  ~Office() {
    areas_.close_all();
    kv::RT().terminal = nullptr;
    kv::RT().areas = nullptr;
  }
  int taxpayers() const { return taxpayers_; }
  // The in-memory terminal: keys typed ahead answer the boxes a batch shows.
  kv::term::MemoryBackend& device() { return device_; }

 private:
  void fill(const std::filesystem::path& folder, int table, int count) {
    const kv::TableDef* def = kv::table_structure(table);
    const std::string path = (folder / ("IMP" + kv::STRZERO(table, 2) + "24.DBF")).string();
    kv::dbf::Error error;
    if (!kv::dbf::Table::create(path, def->fields, error)) throw std::runtime_error(error.message);
    auto t = kv::dbf::Table::open(path, kv::dbf::Mode::exclusive, error);
    if (!t) throw std::runtime_error(error.message);
    // Every row carries its CPF and a running number in its first numeric field.
    int numeric = -1;
    for (int i = 0; i < t->field_count() && numeric < 0; ++i)
      if (t->field_info(i).type == 'N') numeric = i;
    for (int i = 0; i < taxpayers_; ++i)
      for (int r = 0; r < count; ++r) {
        bool written = t->append_blank() && t->put("CPF", Value(cpf_of(i)));
        if (written && numeric >= 0) written = t->put(numeric, Value(r + 1));
        if (written && table == 9)
          written = t->put("NOMECONTR", Value("CONTRIBUINTE " + std::to_string(i)));
        // A payment names whom it paid and what: the export refuses one that does not.
        if (written && table == 6)
          written = t->put("I6_1", Value("BENEFICIARIO " + std::to_string(r + 1))) &&
                    t->put("I6_4", Value(100.0 * (r + 1)));
        if (!written) throw std::runtime_error(t->error().message);
      }
    if (!t->commit()) throw std::runtime_error(t->error().message);
  }

  int taxpayers_;
  kv::ScopedRuntime scoped_;
  kv::term::MemoryBackend device_;
  kv::term::Terminal term_;
  kv::dbf::Workspace areas_;
};

}  // namespace bench
