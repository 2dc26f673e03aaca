// The previous-year conversion of 1,000 taxpayers of 31 rows each (income, dependants,
// assets, debts, payments, a note) into an empty folder and into a folder that holds
// 10,000 taxpayers already. The time per taxpayer should not grow with the destination:
// `per_taxpayer_ms` of the two should stay within 2x of each other. One iteration is one
// whole run (the destination's tables held, the pick list's taxpayers converted, the
// tables forced to the disk); the destination is a fresh copy each time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/office.h"
#include "bench/tiny.h"
#include "dbf/table.h"
#include "import/convert.h"
#include "rt/named.h"
#include "rt/number.h"
#include "storage/structures.h"

namespace {

namespace fs = std::filesystem;
using kv::Value;

const int kConverted = bench::sized(1000, 20);
const int kInFolder = bench::sized(10000, 100);

// Always 11 digits: i = 7 gives 20000000007.
std::string source_cpf(int i) { return kv::STRZERO(20000000000.0 + i, 11); }

// The previous edition's tables: 31 rows a taxpayer.
void previous_edition(const fs::path& folder, int taxpayers) {
  fs::create_directories(folder);
  struct Rows {
    int table, count;
  };
  // Pairs of table number and rows per taxpayer; the counts add up to the 31. A change here
  // changes what per_taxpayer_ms measures.
  const Rows rows[] = {{1, 1}, {2, 6}, {3, 2},  {4, 10}, {5, 3},
                       {6, 5}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};
  for (const Rows& r : rows) {
    // Table 2 becomes IMP0223.DBF; the 23 has to agree with the CANOANTER value that convert_into
    // sets.
    const std::string path = (folder / ("IMP" + kv::STRZERO(r.table, 2) + "23.DBF")).string();
    kv::dbf::Error error;
    if (!kv::dbf::Table::create(path, kv::table_structure(r.table)->fields, error))
      throw std::runtime_error(error.message);
    auto t = kv::dbf::Table::open(path, kv::dbf::Mode::exclusive, error);
    if (!t) throw std::runtime_error(error.message);
    for (int i = 0; i < taxpayers; ++i)
      for (int k = 1; k <= r.count; ++k) {
        // Every row starts with its CPF; tables 1, 10 and 12 reach the default case and carry
        // nothing else.
        kv::dbf::RowWrite w{{"CPF", Value(source_cpf(i))}};
        switch (r.table) {
          case 2:
            w.set("I1_1", Value("J")).set("I1_2", Value("FONTE")).set("I1_4", Value(k * 100.0));
            break;
          case 3:
            w.set("NRODEPEN", Value(k))
                .set("NOMEDEPEN", Value("DEPENDENTE"))
                .set("CODIDEPEN", Value(11));
            break;
          case 4:
            // I7_0 runs in steps of ten while I7_1 counts by one: k = 1, 2, 10 give 1, 11, 91.
            // I8_0 below follows the same rule.
            w.set("I7_0", Value(10.0 * k - 9)).set("I7_1", Value(k)).set("I7_2", Value("BEM"));
            w.set("I7_3", Value(1000.0 * k))
                .set("I7_4", Value(1100.0 * k))
                .set("GRPO", Value("01"));
            break;
          case 5:
            w.set("I8_0", Value(10.0 * k - 9)).set("I8_1", Value(k)).set("I8_3", Value(50.0 * k));
            w.set("I8_4", Value(40.0 * k));
            break;
          case 6:
            w.set("I6_1", Value("MEDICO")).set("I6_3", Value(10)).set("I6_4", Value(k * 10.0));
            break;
          case 9: w.set("NOMECONTR", Value("CONTRIBUINTE " + std::to_string(i))); break;
          case 11: w.set("NOTAS", Value("UMA NOTA")); break;
          default: break;
        }
        // The fields are written inside the append, so the row goes in already filled instead of
        // blank first.
        if (!t->append([&] { return t->write(w); })) throw std::runtime_error(t->error().message);
      }
    // Forces the source to the disk now, so that its pending writes do not fall into the timed
    // conversion.
    if (!t->commit()) throw std::runtime_error(t->error().message);
  }
}

// Stands in for the user: it says yes to each question, never asks to stop and drops all progress
// messages, so a run neither waits for anyone nor spends time on display.
struct Quiet : kv::ConversionWatch {
  bool ask(const std::vector<std::string>&) override { return true; }
  void tell(const std::vector<std::string>&) override {}
  void converting(const std::string&, const std::string&) override {}
  void advanced(int) override {}
  void counted(const kv::ConversionCounters&) override {}
  bool stop_requested() override { return false; }
};

// The office's folder with its `already` taxpayers serves only as the template: each iteration
// converts into a copy of it, and the source is written once, before the loop.
void convert_into(benchmark::State& state, int already) {
  bench::Office office(already);
  // The last character of LOCARQ is cut off to leave the plain folder name, whose parent then
  // holds the source and the destination side by side. The destination gets its closing backslash
  // back when it is passed to open.
  const fs::path folder =
      fs::path(kv::text_value("LOCARQ").substr(0, kv::text_value("LOCARQ").size() - 1));
  const fs::path origin = folder.parent_path() / "kv2023";
  previous_edition(origin, kConverted);
  kv::put_value("CANOANTER", Value("23"));
  double per_taxpayer = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dest = folder.parent_path() / "destino";
    // The old copy must go first: fs::copy without options throws when a target file exists. It
    // also takes only the files directly in the folder, not those of subfolders.
    fs::remove_all(dest);
    fs::copy(folder, dest);
    ::sync();  // the copy's own writes are not the conversion's
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto opened = kv::YearConversion::open(1, origin.string(), dest.string() + "\\");
    if (!opened) {
      state.SkipWithError(opened.message().c_str());
      return;
    }
    std::vector<kv::PickRow> rows = opened.value()->pick_rows();
    // Marks every taxpayer of the pick list as chosen; the check of c.converted below relies on
    // it.
    for (kv::PickRow& r : rows) r.IMPRE = "S";
    Quiet quiet;
    const kv::ConversionCounters c = opened.value()->run(rows, {.individuals = '3'}, quiet);
    // Lets go of the conversion before the clock is read, so the cost of releasing it is part of
    // the measured time.
    opened.value().reset();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A shorter run would look faster than it is, since the time is divided by kConverted whatever
    // was converted.
    if (c.converted != kConverted) {
      state.SkipWithError("not every taxpayer was converted");
      return;
    }
    // Holds the latest iteration only: 5,000 ms for 1,000 taxpayers gives 5.
    per_taxpayer = ms / kConverted;
  }
  state.counters["per_taxpayer_ms"] = per_taxpayer;
  state.counters["taxpayers_in_folder"] = already;
}

// Both benchmarks convert the same number of taxpayers from the same kind of source, so only the
// size of the destination sets them apart.
void BM_convert_into_empty_folder(benchmark::State& state) { convert_into(state, 0); }
void BM_convert_into_full_folder(benchmark::State& state) { convert_into(state, kInFolder); }

BENCHMARK(BM_convert_into_empty_folder)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_convert_into_full_folder)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
