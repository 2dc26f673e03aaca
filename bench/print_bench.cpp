// The declaration printout of a batch: 100 declarations of a folder of 1,000 taxpayers,
// each loaded into the print working copies and its five pages written into the print
// file (the dispatcher kinds 1 to 5, as the page choice "Só IR Sem a Malha" plus the
// cash-consistency page), then the whole print file rendered as one PDF. Loading, the
// pages and the rendering are timed apart, so the figure says where the time goes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/office.h"
#include "bench/tiny.h"
#include "print/device.h"
#include "print/pdf.h"
#include "print/report.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

using kv::Value;
using Clock = std::chrono::steady_clock;

const int kFolder = bench::sized(1000, 40);
const int kDeclarations = bench::sized(100, 4);
constexpr int kPrintMenuCode = 51;

struct Split {
  double load = 0, pages = 0, pdf = 0;
  std::size_t bytes = 0;
  long sheets = 0;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool one_declaration(int i, kv::BatchTables& tables, Split& split) {
  kv::Declaration d(kPrintMenuCode);
  kv::Notices notices;
  auto start = Clock::now();
  if (!kv::load_for_print(bench::cpf_of(i), tables, notices)) return false;
  split.load += seconds_since(start);
  start = Clock::now();
  kv::page().qlin = 0;
  for (int kind = 1; kind <= 5; ++kind)
    if (!kv::FOLHA(kind)) return false;
  split.pages += seconds_since(start);
  d.close_copies();
  return true;
}

void BM_PrintBatch(benchmark::State& state) {
  static bench::Office office(kFolder, true);
  kv::put_value("QUEIMP", Value(1));
  kv::put_value("QUEPAG", Value(4));
  kv::put_value("NOMEIMP", Value("NAO DOS"));
  kv::put_value("CAN_IMP", Value(false));
  Split split;
  for (auto _ : state) {
    kv::BatchTables tables;
    if (!kv::PREP_IMP()) {
      state.SkipWithError("the print file cannot be opened");
      return;
    }
    for (int n = 0; n < kDeclarations; ++n)
      if (!one_declaration(n * (kFolder / kDeclarations), tables, split)) {
        state.SkipWithError("a declaration could not be printed");
        return;
      }
    if (!kv::close_print_file()) {
      state.SkipWithError("the print file was not written");
      return;
    }
    const std::string file = kv::native_path(kv::print_file_name());
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    split.bytes = bytes.size();
    split.sheets = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\x0C'));
    const auto start = Clock::now();
    if (!kv::render_pdf(bytes, file + ".pdf")) {
      state.SkipWithError("the PDF could not be rendered");
      return;
    }
    split.pdf += seconds_since(start);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["load_s"] = split.load / runs;
  state.counters["pages_s"] = split.pages / runs;
  state.counters["pdf_s"] = split.pdf / runs;
  state.counters["file_kB"] = static_cast<double>(split.bytes) / 1024;
  state.counters["page_breaks"] = static_cast<double>(split.sheets);
}
BENCHMARK(BM_PrintBatch)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
