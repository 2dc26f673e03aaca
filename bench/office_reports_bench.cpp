// The office's folder reports over a folder of 10,000 taxpayers: the full cadastre and the
// fee list written into the print file, each of the first 1,000 taxpayers (the marked
// ones) and of all 10,000, so the figure shows whether the time grows in proportion.
// Beside them, in the same run, what the machine cannot do faster: a plain scan of the
// master reading the fields the reports read, and the writing of the same bytes into a
// file of the same folder.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/office.h"
#include "bench/tiny.h"
#include "dbf/table.h"
#include "print/device.h"
#include "print/office_reports.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/number.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "sys/fs.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"

namespace {

using kv::Value;

const int kFolder = bench::sized(10000, 60);
const int kMarked = kFolder / 10;

// The master rows as an office keeps them: address, phones, status, tax, agreed fee, time
// and size spent; the first tenth marked for printing. The status names of the program.
void fill_master() {
  kv::dbf::Error error;
  const std::string master = kv::native_path(kv::catalogue_file(9) + ".DBF");
  auto t = kv::dbf::Table::open(master, kv::dbf::Mode::exclusive, error);
  if (!t) throw std::runtime_error(error.message);
  int i = 0;
  for (bool more = t->go_top(); more && !t->eof(); more = t->skip(1), ++i) {
    const bool written =
        t->put("TIPOEND", Value("RUA")) && t->put("ENDERECO", Value("DAS FLORES")) &&
        t->put("NUMERO", Value(std::to_string(i % 900 + 1))) && t->put("BAIRRO", Value("CENTRO")) &&
        t->put("CEP", Value("01001-000")) && t->put("MUNICIPIO", Value("SAO PAULO")) &&
        t->put("UF", Value("SP")) && t->put("DDDTEL", Value("11")) &&
        t->put("TELEFO", Value("932104567")) &&
        t->put("NASCIMENTO", Value(kv::make_date(1950 + i % 50, i % 12 + 1, i % 28 + 1))) &&
        t->put("ESTATUS", Value(i % 5 + 1)) &&
        t->put("IMPPGRE", Value(static_cast<double>(i % 7 - 3) * 250.5)) &&
        t->put("QTD_QUOTA", Value(i % 8 + 1)) && t->put("VALOREC", Value(150.0 + i % 10)) &&
        t->put("TEM_USO", Value(static_cast<double>(i % 4 == 0 ? 0 : 600 + i % 9000))) &&
        t->put("TAM_USO", Value(static_cast<double>(20000 + i % 50000))) &&
        t->put("IMPRE", Value(i < kMarked ? "S" : "N"));
    if (!written) throw std::runtime_error(t->error().message);
  }
  if (!t->commit()) throw std::runtime_error(t->error().message);
  const std::string status = kv::native_path(kv::catalogue_file(66) + ".DBF");
  if (!kv::dbf::Table::create(status, kv::table_structure(66)->fields, error))
    throw std::runtime_error(error.message);
  auto names = kv::dbf::Table::open(status, kv::dbf::Mode::exclusive, error);
  if (!names) throw std::runtime_error(error.message);
  for (int s = 1; s <= 5; ++s)
    if (!names->append_blank() || !names->put("COD", Value(s)) ||
        !names->put("DESCRICAO", Value("ESTATUS " + std::to_string(s))))
      throw std::runtime_error(names->error().message);
  if (!names->commit()) throw std::runtime_error(names->error().message);
}

bench::Office& office() {
  static bench::Office o(kFolder, true);
  static const bool filled = (fill_master(), true);
  static_cast<void>(filled);
  kv::put_value("NOMEIMP", Value("NAO DOS"));
  kv::put_value("CAN_IMP", Value(false));
  kv::put_value("NROLINHAS", Value(60));
  kv::set_dividing_lines("NAO DOS");
  return o;
}

std::vector<kv::RunTaxpayer> first(int n) {
  std::vector<std::string> cpfs;
  for (int i = 0; i < n; ++i) cpfs.push_back(bench::cpf_of(i));
  return kv::in_current_folder(cpfs);
}

// The print files of the whole folder's cadastre and fee list, for the writing side.
std::string cadastre_bytes, fee_bytes;

std::string print_file_bytes() {
  std::ifstream in(kv::native_path(kv::print_file_name()), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One job into the print file; false when it printed nothing or the file was not written.
template <typename Job>
bool into_print_file(Job job) {
  if (!kv::PREP_IMP()) return false;
  const bool printed = job();
  return kv::close_print_file() && printed;
}

void report_bytes(benchmark::State& state, std::string& keep) {
  const std::string bytes = print_file_bytes();
  if (state.range(0) == kFolder) keep = bytes;
  state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024;
  state.counters["per_taxpayer_us"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The full cadastre in name order of the first n taxpayers (marked: 1,000) or of all.
void BM_Cadastre(benchmark::State& state) {
  office();
  const int n = static_cast<int>(state.range(0));
  kv::put_value("QUECON", Value(n == kFolder ? 3 : 2));
  const std::vector<kv::RunTaxpayer> taxpayers = first(n);
  for (auto _ : state) {
    kv::CadastreRun run;
    run.order = 2;
    if (!into_print_file([&] { return kv::print_cadastre(run, taxpayers); })) {
      state.SkipWithError("the cadastre was not printed");
      return;
    }
  }
  report_bytes(state, cadastre_bytes);
}
BENCHMARK(BM_Cadastre)
    ->Arg(kMarked)
    ->Arg(kFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// The fee list of the marked taxpayers (1,000) or of all of them.
void BM_FeeList(benchmark::State& state) {
  office();
  const int n = static_cast<int>(state.range(0));
  kv::put_value("QUECON", Value(n == kFolder ? 3 : 2));
  kv::put_value("VAL_SEG", Value(1.0));
  kv::put_value("VAL_BYTE", Value(0.5));
  kv::put_value("VAL_MIN", Value(120.0));
  for (auto _ : state) {
    if (!into_print_file([] { return kv::FAZ_PRECO(); })) {
      state.SkipWithError("the fee list was not printed");
      return;
    }
  }
  report_bytes(state, fee_bytes);
}
BENCHMARK(BM_FeeList)
    ->Arg(kMarked)
    ->Arg(kFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// The physical side: the master read in CPF order, the fields the cadastre reads taken
// from every row, nothing printed.
void BM_MasterScan(benchmark::State& state) {
  office();
  kv::dbf::Table* master = nullptr;
  for (auto _ : state) {
    master = kv::open_master();
    if (!master) {
      state.SkipWithError("the master cannot be opened");
      return;
    }
    std::size_t seen = 0;
    for (bool more = master->go_top(); more && !master->eof(); more = master->skip(1))
      for (const char* name : {"CPF", "NOMECONTR", "ENDERECO", "BAIRRO", "MUNICIPIO", "TELEFO",
                               "NASCIMENTO", "ESTATUS", "IMPPGRE", "VALOREC", "TEM_USO"})
        seen += master->get(name).is_nil() ? 0 : 1;
    benchmark::DoNotOptimize(seen);
    state.counters["fields_read"] = static_cast<double>(seen);
  }
}
BENCHMARK(BM_MasterScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The physical side: the bytes of the whole folder's cadastre (0) or fee list (1) written
// again into a file of the same folder, in one write, and forced to the disk as the print
// file is.
void BM_WriteSameBytes(benchmark::State& state) {
  office();
  const std::string& bytes = state.range(0) == 0 ? cadastre_bytes : fee_bytes;
  const std::string copy = kv::native_path(kv::print_file_name()) + ".copy";
  for (auto _ : state) {
    const kv::sys::Status written = kv::sys::write_file_atomic(copy, bytes);
    if (!written) {
      state.SkipWithError("the copy was not written");
      return;
    }
  }
  state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024;
  std::filesystem::remove(copy);
}
BENCHMARK(BM_WriteSameBytes)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
