// Opening and saving one declaration (the copy-in of a taxpayer into the working copies
// and the final save that puts him back) in a taxpayer folder of 1,000 and of 10,000
// taxpayers with about 30 rows each across the year tables, side by side in one run. The
// time of each step should not grow with the folder: only the taxpayer's rows are copied
// and replaced, found through the CPF order.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "bench/office.h"
#include "bench/tiny.h"
#include "desk/cycle.h"
#include "storage/catalogue.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

using bench::cpf_of;
using bench::Office;
using kv::Value;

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
  Office& o = office(
      bench::sized(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) / 100));
  for (auto _ : state) {
    kv::Declaration d(11);
    if (!open_one(d, o)) state.SkipWithError("copy-in failed");
    state.PauseTiming();
    if (!kv::SALVATUDO(1)) state.SkipWithError("save failed");
    state.ResumeTiming();
  }
}

void BM_SaveDeclaration(benchmark::State& state) {
  Office& o = office(
      bench::sized(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)) / 100));
  for (auto _ : state) {
    state.PauseTiming();
    kv::Declaration d(11);
    if (!open_one(d, o)) state.SkipWithError("copy-in failed");
    state.ResumeTiming();
    if (!kv::SALVATUDO(1)) state.SkipWithError("save failed");
  }
}

// Twenty opens and saves a size; the tests' tiny run does two, enough to show they work.
BENCHMARK(BM_OpenDeclaration)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::sized(20, 2));
BENCHMARK(BM_SaveDeclaration)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::sized(20, 2));

}  // namespace

BENCHMARK_MAIN();
