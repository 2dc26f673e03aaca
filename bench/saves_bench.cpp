// Repeated saves of one taxpayer: the taxpayer in the middle of a folder of 10,000 is
// opened (INIC_VAR) and saved (SALVATUDO mode 1) 200 times, as an office that opens one
// declaration and saves it again and again. Every save replaces his rows
// of each year table and leaves the old ones marked deleted until the folder is
// reorganised, so the figures to compare are those of the first saves against the last:
// the n-th open and save should cost what the first did. One iteration is the whole run
// over a fresh folder; the counters are medians (milliseconds) over the first ten and the
// last ten of the 200, and the open made after them: wall time, and the process's CPU
// time (`cpu_`), which the forced writes to the disk blur less. On a shared machine the
// load moves more than the slope, so each of his saves is followed by the first save of
// another taxpayer, and last/fresh compares his last ten with the ten first saves made
// beside them (1: the 200th save costs what a first one does). The times of each block
// of 20 go to the error output, so the slope can be seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/office.h"
#include "bench/tiny.h"
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "desk/cycle.h"
#include "storage/catalogue.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

using bench::cpf_of;
using bench::Office;
using kv::Value;

const int kSaves = bench::sized(200, 10);
const int kBlock = bench::sized(20, 10);

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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

// Taxpayer i of the folder loaded as the selection loads him.
bool open_one(kv::Declaration& d, int i) {
  const std::string cpf = cpf_of(i);
  d.put("CPF", Value(cpf));
  kv::dbf::Table* master = kv::open_master();
  if (!master) return false;
  kv::seek_found(*master, Value(cpf));
  return kv::INIC_VAR(1, 1);
}

// Wall and CPU times (milliseconds) of the opens and saves of one taxpayer.
struct Times {
  std::vector<double> open, save, both, cpu_open, cpu_save, cpu_both;
};

// Opens and saves taxpayer i once, adding the times; false when a step failed.
bool open_and_save(int i, Times& t, benchmark::State& state) {
  kv::Declaration d(11);
  const double t0 = now_ms(), c0 = cpu_ms();
  if (!open_one(d, i)) {
    state.SkipWithError("copy-in failed");
    return false;
  }
  const double t1 = now_ms(), c1 = cpu_ms();
  if (!kv::SALVATUDO(1)) {
    state.SkipWithError("save failed");
    return false;
  }
  const double t2 = now_ms(), c2 = cpu_ms();
  t.open.push_back(t1 - t0);
  t.save.push_back(t2 - t1);
  t.both.push_back(t2 - t0);
  t.cpu_open.push_back(c1 - c0);
  t.cpu_save.push_back(c2 - c1);
  t.cpu_both.push_back(c2 - c0);
  return true;
}

// The taxpayer in the middle of the folder is opened and saved 200 times; after each of
// his saves a taxpayer never saved before is opened and saved once, so every block has
// the cost of a first save measured under the same load of the machine beside his.
void BM_RepeatedSaves(benchmark::State& state) {
  const int taxpayers = bench::sized(static_cast<int>(state.range(0)), 20);
  for (auto _ : state) {
    state.PauseTiming();
    Office o(taxpayers);
    state.ResumeTiming();
    const int his = taxpayers / 2;
    Times repeated, fresh;
    for (int i = 0; i < kSaves; ++i)
      if (!open_and_save(his, repeated, state) || !open_and_save(his + 1 + i, fresh, state)) return;
    double open_after = 0, cpu_open_after = 0;
    {
      kv::Declaration d(11);
      const double t0 = now_ms(), c0 = cpu_ms();
      if (!open_one(d, his)) {
        state.SkipWithError("copy-in failed");
        return;
      }
      open_after = now_ms() - t0;
      cpu_open_after = cpu_ms() - c0;
    }
    // The rows the saves left behind in the assets table (10 of his rows a save).
    if (kv::ABERTURA(4, true)) {
      kv::dbf::Table& assets = *kv::work_areas().current();
      std::int64_t marked = 0;
      const std::int64_t count = assets.record_count();
      for (std::int64_t r = 1; r <= count; ++r)
        if (assets.go_to(r) && assets.deleted()) ++marked;
      std::fprintf(stderr, "assets table: %lld rows, %lld marked deleted\n",
                   static_cast<long long>(count), static_cast<long long>(marked));
      kv::work_areas().close(4);
    }
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    for (int from = 0; from < kSaves; from += kBlock) {
      auto m = [&](const std::vector<double>& v) { return median(slice(v, from, kBlock)); };
      std::fprintf(stderr,
                   "saves %3d-%3d: open %6.1f ms (cpu %5.1f)  save %6.1f ms (cpu %5.1f)  "
                   "against a first save: %.2f (cpu %.2f)\n",
                   from + 1, from + kBlock, m(repeated.open), m(repeated.cpu_open),
                   m(repeated.save), m(repeated.cpu_save), ratio(m(repeated.both), m(fresh.both)),
                   ratio(m(repeated.cpu_both), m(fresh.cpu_both)));
    }
    auto first = [](const std::vector<double>& v) { return median(slice(v, 0, 10)); };
    auto last = [](const std::vector<double>& v) { return median(slice(v, kSaves - 10, 10)); };
    state.counters["open_first"] = first(repeated.open);
    state.counters["save_first"] = first(repeated.save);
    state.counters["open_last"] = last(repeated.open);
    state.counters["save_last"] = last(repeated.save);
    state.counters["open_after"] = open_after;
    state.counters["cpu_open_first"] = first(repeated.cpu_open);
    state.counters["cpu_save_first"] = first(repeated.cpu_save);
    state.counters["cpu_open_last"] = last(repeated.cpu_open);
    state.counters["cpu_save_last"] = last(repeated.cpu_save);
    state.counters["cpu_open_after"] = cpu_open_after;
    // The 191st to 200th saves against first saves made beside them.
    state.counters["last/fresh"] = ratio(last(repeated.both), last(fresh.both));
    state.counters["cpu_last/fresh"] = ratio(last(repeated.cpu_both), last(fresh.cpu_both));
    // His last ten against his first ten, and the same for the first saves beside them:
    // what grows for every taxpayer as the folder takes in the saves.
    state.counters["cpu_last/first"] = ratio(last(repeated.cpu_both), first(repeated.cpu_both));
    state.counters["cpu_fresh_last/first"] = ratio(last(fresh.cpu_both), first(fresh.cpu_both));
  }
}

BENCHMARK(BM_RepeatedSaves)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
