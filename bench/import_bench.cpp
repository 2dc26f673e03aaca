// The import of the authority's declaration files: 1,000 declarations of this year of
// about 60 records each (incomes, dependants, payments, assets, debts, exempt income)
// imported into a folder of 1,000 and of 10,000 taxpayers, each file read whole and
// posted through the copy-out. The time per file should not grow with the folder.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/office.h"
#include "bench/tiny.h"
#include "import/authority.h"
#include "import/layout.h"
#include "rt/text.h"
#include "storage/structures.h"

namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;

// KV_IMPORT_FILES sets another count for a run by hand.
const int kFiles = std::getenv("KV_IMPORT_FILES") ? std::atoi(std::getenv("KV_IMPORT_FILES"))
                                                  : bench::sized(1000, 2);

// A line of the record type written from the layout table: numbers zero-filled, the
// fields given in their columns.
std::string line_of(std::string_view type, const Fields& fields) {
  const kv::RecordLayout* layout = kv::declaration_layout(type);
  int width = 2;
  for (const kv::FieldLayout& f : layout->fields) width = std::max(width, f.last);
  std::string line = kv::PADR(type == kv::kHeaderType ? std::string() : std::string(type), width);
  for (const kv::FieldLayout& f : layout->fields) {
    const auto at = static_cast<std::size_t>(f.first - 1);
    const auto w = static_cast<std::size_t>(f.last - f.first + 1);
    const bool number = f.kind != kv::FieldKind::text && f.kind != kv::FieldKind::dos_text;
    const auto given = fields.find(std::string(f.name));
    if (given != fields.end())
      line.replace(at, w,
                   number ? kv::PADL(given->second, static_cast<int>(w), '0')
                          : kv::PADR(given->second, static_cast<int>(w)));
    else if (number)
      line.replace(at, w, std::string(w, '0'));
  }
  return line;
}

// One declaration of about 60 records for the taxpayer.
void write_declaration(const fs::path& path, const std::string& cpf, int n) {
  std::ofstream out(path, std::ios::binary);
  const auto put = [&](const std::string& l) { out << l << "\r\n"; };
  put(line_of(
      kv::kHeaderType,
      {{"KIND", "IRPF"}, {"EXERCICIO", "2024"}, {"CODE", "2400"}, {"RECIBO_1", "1234567890"}}));
  put(line_of("16",
              {{"CPF", cpf}, {"NOMECONTR", "CONTRIBUINTE " + std::to_string(n)}, {"UF", "SP"}}));
  for (int i = 0; i < 10; ++i)
    put(line_of("21", {{"PAYER", "11222333000181"},
                       {"NAME", "EMPRESA " + std::to_string(i)},
                       {"I1_4", std::to_string(100000 + i)}}));
  for (int i = 1; i <= 3; ++i)
    put(line_of("25", {{"NUMBER", std::to_string(i)},
                       {"CODIDEPEN", "21"},
                       {"NOMEDEPEN", "DEPENDENTE " + std::to_string(i)}}));
  for (int i = 0; i < 10; ++i)
    put(line_of("26", {{"CODE", "10"}, {"NAME", "MEDICO"}, {"I6_4", std::to_string(5000 + i)}}));
  for (int i = 0; i < 20; ++i)
    put(line_of("27", {{"GRPO", "01"},
                       {"CODB", "11"},
                       {"ABROAD", "0"},
                       {"I7_2", "IMOVEL " + std::to_string(i)},
                       {"I7_3", "10000000"},
                       {"I7_4", "10000000"},
                       {"FLAG", "1"}}));
  for (int i = 0; i < 5; ++i)
    put(line_of("28", {{"I8_5", "11"}, {"I8_2", "EMPRESTIMO"}, {"I8_3", "900"}, {"I8_4", "400"}}));
  for (int i = 0; i < 10; ++i)
    put(line_of("84", {{"WHO", "T"},
                       {"TYPE", "1"},
                       {"PAYER", "11222333000181"},
                       {"NAME", "BANCO"},
                       {"AMOUNT", std::to_string(700 + i)}}));
  put("T9");
}

// A folder of `taxpayers` taxpayers with the shipped tables the import reads, and the
// files of the first `kFiles` of them, every tenth (or every one of a small folder).
class ImportOffice {
 public:
  explicit ImportOffice(int taxpayers) : office_(nullptr) {
    shipped_ = fs::temp_directory_path() /
               ("kv_import_bench_" + std::to_string(::getpid()) + "_" + std::to_string(taxpayers));
    fs::create_directories(shipped_ / "shipped");
    ::setenv("KV_SHIPPED", (shipped_ / "shipped").string().c_str(), 1);
    for (const kv::TableDef& def : kv::shipped_tables()) {
      kv::dbf::Error error;
      if (!kv::dbf::Table::create(
              (shipped_ / "shipped" / (kv::UPPER(std::string(def.stem)) + ".DBF")).string(),
              def.fields, error))
        throw std::runtime_error("cannot ship " + std::string(def.stem));
    }
    office_ = std::make_unique<bench::Office>(taxpayers, false);
    origin_ = shipped_ / "origem";
    fs::create_directories(origin_);
    const int step = std::max(1, taxpayers / kFiles);
    for (int n = 0; n < kFiles; ++n) {
      const std::string name = "DECL" + std::to_string(n) + ".DEC";
      write_declaration(origin_ / name, bench::cpf_of(n * step), n);
      rows_.push_back(kv::PickRow{.NOMEARQ = name, .ORIGEM = "IRPF ORIGI24"});
    }
  }
  ~ImportOffice() {
    office_.reset();
    std::error_code ec;
    fs::remove_all(shipped_, ec);
  }
  kv::ImportOutcome run() const {
    return kv::import_authority_files(origin_.string(), 1, rows_,
                                      [](const std::vector<std::string>&) { return false; });
  }

 private:
  fs::path shipped_, origin_;
  std::unique_ptr<bench::Office> office_;
  std::vector<kv::PickRow> rows_;
};

// The CPU time of the whole process so far (every thread, the kernel's included), split
// into the user's and the kernel's, in seconds: what getrusage counts.
struct CpuTimes {
  double user = 0, kernel = 0;
};
CpuTimes process_cpu() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

void BM_ImportDeclarations(benchmark::State& state) {
  const int taxpayers = bench::sized(static_cast<int>(state.range(0)), 30);
  ImportOffice office(taxpayers);
  CpuTimes spent;
  for (auto _ : state) {
    const CpuTimes before = process_cpu();
    const kv::ImportOutcome outcome = office.run();
    const CpuTimes after = process_cpu();
    spent.user += after.user - before.user;
    spent.kernel += after.kernel - before.kernel;
    if (outcome.converted != kFiles) {
      state.SkipWithError(("converted " + std::to_string(outcome.converted) + ": " +
                           (outcome.notes.empty() ? std::string() : outcome.notes.front()))
                              .c_str());
      return;
    }
  }
  // The import's own CPU time by getrusage (the folder's making left out), the counters the
  // side-by-side run compares.
  state.counters["cpu_user_s"] = spent.user;
  state.counters["cpu_kernel_s"] = spent.kernel;
  state.counters["cpu_s"] = spent.user + spent.kernel;
  state.counters["per_file_ms"] = benchmark::Counter(
      static_cast<double>(kFiles),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ImportDeclarations)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
