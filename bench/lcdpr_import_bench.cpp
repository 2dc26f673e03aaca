// The import of a digital rural cash book of 50,000 entries (an LCDPR file) into one
// taxpayer of a folder of 1,000: the whole file read and checked, his rural rows replaced
// in his working copies and saved into the folder's tables (bench/README.md, "Imports").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/office.h"
#include "bench/tiny.h"
#include "import/lcdpr_import.h"
#include "rt/named.h"
#include "storage/structures.h"
#include "toolkit/paths.h"

namespace {

using kv::Value;

const int kFolder = bench::sized(1000, 20);
const int kEntries = bench::sized(50000, 200);

std::string zeros(long long cents) {
  std::string s = std::to_string(cents);
  return std::string(19 - s.size(), '0') + s;
}

// The file as the LCDPR export writes it: one property, one account, the entries and the
// twelve months.
void write_file(const std::filesystem::path& path, const std::string& cpf) {
  std::ofstream out(path, std::ios::binary);
  out << "0000|LCDPR|0013|" << cpf << "|PRODUTOR RURAL|0|0||01012023|31122023\r\n"
      << "0010|1\r\n"
      << "0030|RUA DAS FLORES|120||CENTRO|SP|3509502|13015100|1932345678|a@b.com\r\n"
      << "0040|001|BR|BRL|12345678|12345678901200|123456789|SITIO|ESTRADA KM 4|SN||CAMPINAS|"
         "SP|3509502|01310100|1|10000\r\n"
      << "0050|001|BR|001|BANCO DO BRASIL|0123|0000000000045678\r\n";
  long long balance = 0;
  for (int i = 0; i < kEntries; ++i) {
    const bool receipt = i % 3 != 0;
    const long long cents = 1000 + i % 977;
    balance += receipt ? cents : -cents;
    const int day = 1 + i % 28, month = 1 + (i / 28) % 12;
    out << "Q100|" << (day < 10 ? "0" : "") << day << (month < 10 ? "0" : "") << month
        << "2023|001|001|NF " << i << "|4|VENDA " << i << "|11222333000181|"
        << (receipt ? "1|" + zeros(cents) + "|" + zeros(0) : "2|" + zeros(0) + "|" + zeros(cents))
        << "|" << zeros(balance < 0 ? -balance : balance) << "|" << (balance > 0 ? "P" : "N")
        << "\r\n";
  }
  for (int m = 1; m <= 12; ++m)
    out << "Q200|" << (m < 10 ? "0" : "") << m << "2023|" << zeros(100) << "|" << zeros(50) << "|"
        << zeros(50) << "|P\r\n";
  out << "9999|CONTADORA|98765432100|SP-1|c@d.com|19999990000|" << kEntries + 18 << "\r\n";
}

void BM_LcdprImport(benchmark::State& state) {
  static bench::Office office(kFolder, false);
  const std::filesystem::path origin =
      std::filesystem::temp_directory_path() / ("kv-lcdpr-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(origin);
  // The towns table the import looks the properties' municipality codes up in.
  const std::string towns = kv::native_path(kv::text_value("ARQDEF")) + "/TABMUNI.DBF";
  kv::dbf::Error error;
  if (!std::filesystem::exists(towns) &&
      !kv::dbf::Table::create(towns, kv::shipped_structure("TABMUNI")->fields, error)) {
    state.SkipWithError(error.message.c_str());
    return;
  }
  const std::string cpf = bench::cpf_of(kFolder / 2);
  write_file(origin / "LCDPR2024.txt", cpf);
  kv::PickRow row;
  row.NOMEARQ = "LCDPR2024.txt";
  for (auto _ : state) {
    const kv::ImportOutcome o = kv::import_lcdpr_files(
        origin.string(), {row}, [](const std::vector<std::string>&) { return false; });
    if (o.converted != 1) {
      state.SkipWithError(o.notes.empty() ? "not converted" : o.notes.front().c_str());
      break;
    }
  }
  state.counters["entries"] = kEntries;
  std::filesystem::remove_all(origin);
}
BENCHMARK(BM_LcdprImport)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
