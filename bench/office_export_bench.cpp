// The office's whole-assets export ("declaração Total (TXT)"): every asset row of a folder
// of 10,000 taxpayers (100,000 rows of 10 per taxpayer) written in comma form, UTF-8, to a
// file of the work folder through the export file service.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/office.h"
#include "bench/tiny.h"
#include "office/exports.h"
#include "rt/named.h"
#include "storage/catalogue.h"
#include "storage/output_file.h"

namespace {

const int kFolder = bench::sized(10000, 20);

void WholeAssetsInCommaForm(benchmark::State& state) {
  static bench::Office office(kFolder, false);
  const std::string file = kv::text_value("LOCTRAB") + "Bens.txt";
  std::size_t bytes = 0;
  for (auto _ : state) {
    kv::CatalogueTable assets(4);
    if (!assets) {
      state.SkipWithError("the assets table does not open");
      return;
    }
    const std::string text = kv::delimited_text(*assets, ',');
    bytes = text.size();
    if (!kv::ABRE_DISCO(file) || !kv::write_output(text) || !kv::close_output()) {
      state.SkipWithError("the file could not be written");
      return;
    }
  }
  state.counters["rows"] = 10.0 * kFolder;
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(WholeAssetsInCommaForm)->Unit(benchmark::kMillisecond)->Iterations(bench::sized(3, 1));

}  // namespace

BENCHMARK_MAIN();
