// The office services over large folders: 1,000 taxpayers of 31 rows moved from a folder
// of 10,000 into another folder of 10,000 (each taxpayer under the transfer's journal, the
// destination's rows written before the origin's are deleted), and one CPF change in a
// folder of 10,000 (every year table held, the taxpayer's rows changed under its journal).
// One iteration of the move is the whole run over fresh folders; the CPF change goes back
// and forth between two CPFs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/office.h"
#include "bench/tiny.h"
#include "office/cpfchange.h"
#include "office/transfer.h"
#include "toolkit/paths.h"

namespace {

using bench::cpf_of;
using kv::Value;
namespace fs = std::filesystem;

const int kTaxpayers = bench::sized(10000, 40);
const int kMoved = bench::sized(1000, 5);

// A second folder of `count` taxpayers of 31 rows, numbered from `first`, written as the
// benchmark's office writes its own.
void fill_folder(const fs::path& folder, int first, int count) {
  fs::create_directories(folder);
  for (const auto& [table, rows] : bench::kRowsPerTable) {
    const kv::TableDef* def = kv::table_structure(table);
    const std::string path = (folder / ("IMP" + kv::STRZERO(table, 2) + "24.DBF")).string();
    kv::dbf::Error error;
    if (!kv::dbf::Table::create(path, def->fields, error)) throw std::runtime_error(error.message);
    auto t = kv::dbf::Table::open(path, kv::dbf::Mode::exclusive, error);
    if (!t) throw std::runtime_error(error.message);
    for (int i = first; i < first + count; ++i)
      for (int r = 0; r < rows; ++r) {
        const kv::dbf::RowWrite row{{"CPF", Value(cpf_of(i))}};
        if (!t->append([&] { return t->write(row); })) throw std::runtime_error(t->error().message);
      }
    if (!t->commit()) throw std::runtime_error(t->error().message);
  }
}

std::string folder_text() { return kv::text_value("LOCARQ"); }

void move_taxpayers(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    bench::Office office(kTaxpayers, false);
    const fs::path other =
        fs::path(kv::native_path(kv::text_value("ARQDEF"))).parent_path() / "outra";
    fill_folder(other, kTaxpayers, kTaxpayers);
    kv::TransferJob job{.from = folder_text(), .to = other.string() + "/", .move = true};
    for (int i = 0; i < kMoved; ++i) job.cpfs.push_back(cpf_of(i * (kTaxpayers / kMoved)));
    state.ResumeTiming();
    const kv::TransferResult r = kv::transfer_taxpayers(job);
    state.PauseTiming();
    if (r.failed || r.transferred != kMoved)
      state.SkipWithError(r.notices.empty() ? "the move stopped"
                                            : r.notices.front().message.c_str());
    state.ResumeTiming();
  }
  state.counters["taxpayers_moved"] = kMoved;
}

void change_one_cpf(benchmark::State& state) {
  bench::Office office(kTaxpayers, false);
  std::string from = cpf_of(kTaxpayers / 2), to = "99999999999";
  for (auto _ : state) {
    const kv::sys::Status done =
        kv::change_cpf({.folder = folder_text(), .old_cpf = from, .new_cpf = to});
    if (!done.ok()) {
      state.SkipWithError(done.message().c_str());
      break;
    }
    std::swap(from, to);
  }
}

}  // namespace

BENCHMARK(move_taxpayers)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(change_one_cpf)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
