// Opening and saving one declaration (the copy-in of a taxpayer into the working copies
// and the final save that puts him back) in a taxpayer folder of 1,000 and of 10,000
// taxpayers with about 30 rows each across the year tables, side by side in one run. The
// time of each step should not grow with the folder: only the taxpayer's rows are copied
// and replaced, found through the CPF order.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "storage/settings.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "term/memory.h"
#include "term/terminal.h"
#include "toolkit/window.h"
#include "desk/cycle.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

namespace fs = std::filesystem;
using kv::Value;

// Rows of one taxpayer per year table: 31 in all.
const std::map<int, int> kRowsPerTable = {{1, 1}, {2, 6}, {3, 2},  {4, 10}, {5, 3},
                                          {6, 5}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};

std::string cpf_of(int i) { return kv::STRZERO(10000000000.0 + i, 11); }

// The program as the start-up leaves it, over a folder of `taxpayers` taxpayers written
// once with the table engine (the catalogue builds the orders at the first opening).
class Office {
 public:
  explicit Office(int taxpayers)
      : taxpayers_(taxpayers), device_(scoped_.clock()), term_(device_, scoped_.clock()) {
    const fs::path program = scoped_.folder() / "prog", folder = scoped_.folder() / "pasta";
    fs::create_directories(program);
    fs::create_directories(folder);
    kv::RT().terminal = &term_;
    kv::RT().areas = &areas_;
    kv::WINDOWSETUP();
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

 private:
  void fill(const fs::path& folder, int table, int count) {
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
        t->append_blank();
        t->put("CPF", Value(cpf_of(i)));
        if (numeric >= 0) t->put(numeric, Value(r + 1));
        if (table == 9) t->put("NOMECONTR", Value("CONTRIBUINTE " + std::to_string(i)));
      }
    if (!t->commit()) throw std::runtime_error(t->error().message);
  }

  int taxpayers_;
  kv::ScopedRuntime scoped_;
  kv::term::MemoryBackend device_;
  kv::term::Terminal term_;
  kv::dbf::Workspace areas_;
};

Office& office(int taxpayers) {
  static std::map<int, std::unique_ptr<Office>> offices;
  auto& o = offices[taxpayers];
  if (!o) o = std::make_unique<Office>(taxpayers);
  return *o;
}

// The taxpayer in the middle of the folder, loaded as the selection loads him.
bool open_one(kv::Declaration& d, const Office& o) {
  const std::string cpf = cpf_of(o.taxpayers() / 2);
  d.put("CPF", Value(cpf));
  kv::dbf::Table* master = kv::open_master();
  if (!master) return false;
  kv::seek_found(*master, Value(cpf));
  return kv::INIC_VAR(1, 1);
}

void BM_OpenDeclaration(benchmark::State& state) {
  Office& o = office(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kv::Declaration d(11);
    if (!open_one(d, o)) state.SkipWithError("copy-in failed");
    state.PauseTiming();
    if (!kv::SALVATUDO(1)) state.SkipWithError("save failed");
    state.ResumeTiming();
  }
}

void BM_SaveDeclaration(benchmark::State& state) {
  Office& o = office(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    kv::Declaration d(11);
    if (!open_one(d, o)) state.SkipWithError("copy-in failed");
    state.ResumeTiming();
    if (!kv::SALVATUDO(1)) state.SkipWithError("save failed");
  }
}

BENCHMARK(BM_OpenDeclaration)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SaveDeclaration)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
