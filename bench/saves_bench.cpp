// Repeated saves of one taxpayer: the taxpayer in the middle of a folder of 10,000 is
// opened (INIC_VAR) and saved (SALVATUDO mode 1) 200 times in a row, as an office that
// keeps one declaration open and saves it again and again. Every save replaces his rows
// of each year table and leaves the old ones marked deleted until the folder is
// reorganised, so the figures to compare are those of the first saves against the last:
// the n-th open and save should cost what the first did. One iteration is the whole run
// over a fresh folder; the counters are medians (milliseconds, wall time) over the first
// ten and the last ten of the 200, and the open made after them. The times of each block
// of 20 go to the error output, so the slope can be seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/office.h"
#include "desk/cycle.h"
#include "storage/catalogue.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

using bench::Office;
using bench::cpf_of;
using kv::Value;

constexpr int kSaves = 200;
constexpr int kBlock = 20;

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> slice(const std::vector<double>& v, std::size_t from, std::size_t count) {
  return {v.begin() + static_cast<std::ptrdiff_t>(from),
          v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), from + count))};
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

void BM_RepeatedSaves(benchmark::State& state) {
  const int taxpayers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Office o(taxpayers);
    state.ResumeTiming();
    std::vector<double> opens, saves, both;
    for (int i = 0; i < kSaves; ++i) {
      kv::Declaration d(11);
      const double t0 = now_ms();
      if (!open_one(d, o)) {
        state.SkipWithError("copy-in failed");
        return;
      }
      const double t1 = now_ms();
      if (!kv::SALVATUDO(1)) {
        state.SkipWithError("save failed");
        return;
      }
      const double t2 = now_ms();
      opens.push_back(t1 - t0);
      saves.push_back(t2 - t1);
      both.push_back(t2 - t0);
    }
    double open_after = 0;
    {
      kv::Declaration d(11);
      const double t0 = now_ms();
      if (!open_one(d, o)) {
        state.SkipWithError("copy-in failed");
        return;
      }
      open_after = now_ms() - t0;
    }
    for (int from = 0; from < kSaves; from += kBlock)
      std::fprintf(stderr, "saves %3d-%3d: open %6.1f ms  save %6.1f ms  (medians)\n", from + 1,
                   from + kBlock, median(slice(opens, from, kBlock)),
                   median(slice(saves, from, kBlock)));
    const double first = median(slice(both, 0, 10)), last = median(slice(both, kSaves - 10, 10));
    state.counters["open_first"] = median(slice(opens, 0, 10));
    state.counters["save_first"] = median(slice(saves, 0, 10));
    state.counters["open_last"] = median(slice(opens, kSaves - 10, 10));
    state.counters["save_last"] = median(slice(saves, kSaves - 10, 10));
    state.counters["open_after"] = open_after;
    state.counters["last/first"] = first > 0 ? last / first : 0;
  }
}

BENCHMARK(BM_RepeatedSaves)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
