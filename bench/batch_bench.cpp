// The path the export, printout and checker batches take through a taxpayer folder: load
// a declaration into its working copies through the workspace alone (no terminal, no
// page), recompute it with the tax engine and release it, for 1,000 taxpayers of a folder
// of 10,000 and for every taxpayer of a folder of 1,000, side by side: a declaration should
// cost the same in both. One iteration is the whole run of 1,000.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/office.h"
#include "bench/tiny.h"
#include "storage/catalogue.h"
#include "tax/calc.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

using kv::Value;

const int kDeclarations = bench::sized(1000, 4);
// A batch holds nobody: any menu code but the declaration window's 11.
constexpr int kBatchMenuCode = 51;

// The recomputation of the whole declaration, the one call a batch makes after the load
// (it never fails; what it changed is of no use to the benchmark).
void recompute() { (void)kv::recompute(kv::Change::whole); }

// Loads, recomputes and releases taxpayer i; false when the load failed or a copy it
// read could not get its index.
bool one_declaration(int i, kv::BatchTables& tables) {
  kv::Declaration d(kBatchMenuCode);
  const std::string cpf = bench::cpf_of(i);
  d.put("CPF", Value(cpf));
  kv::dbf::Table* master = kv::open_master();
  if (!master) return false;
  kv::seek_found(*master, Value(cpf));
  kv::Notices notices;
  if (!kv::load_declaration(1, tables, notices)) return false;
  recompute();
  // A copy whose index could not be built was read as absent.
  if (!d.order_failure()) return false;
  benchmark::DoNotOptimize(d.number("I13_36"));
  d.close_copies();
  return true;
}

// The folder of the run: one at a time (the one before is removed first).
bench::Office& office(int taxpayers) {
  static std::unique_ptr<bench::Office> current;
  if (!current || current->taxpayers() != taxpayers) {
    current.reset();
    current = std::make_unique<bench::Office>(taxpayers, false);
  }
  return *current;
}

void BM_LoadRecomputeRelease(benchmark::State& state) {
  const int taxpayers = static_cast<int>(state.range(0));
  const int kFolder = bench::sized(taxpayers, taxpayers / 250);
  office(kFolder);
  for (auto _ : state) {
    // The folder's tables stay open across the batch, as a batch keeps them.
    kv::BatchTables tables;
    // Every tenth taxpayer, so the 1,000 are spread over the whole folder.
    for (int n = 0; n < kDeclarations; ++n)
      if (!one_declaration(n * (kFolder / kDeclarations), tables)) {
        state.SkipWithError("a load failed");
        return;
      }
  }
  state.counters["per_declaration_ms"] = benchmark::Counter(
      static_cast<double>(kDeclarations),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LoadRecomputeRelease)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
