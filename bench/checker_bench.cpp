// The consistency checker: one large declaration (200 payments, 100 assets, 20 income
// rows, two dependants, debts and carnê-leão months) checked again and again into its
// findings copy, beside the recomputation alone that every check starts with; and a whole
// folder of 1,000 taxpayers, each loaded without a terminal, checked and released, with
// the time of the loads and of the checks counted apart.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/office.h"
#include "bench/scratch_declaration.h"
#include "bench/tiny.h"
#include "dbf/row_write.h"
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "tax/calc.h"
#include "tax/checker.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace {

using namespace kv;

constexpr const char* kTaxpayer = "12345678909";

// A base text and a grade for every code, as the shipped message table gives them.
tax::Messages all_messages() {
  tax::Messages m;
  // Grades cycle through 1 to 3: code 1 gets 2, code 2 gets 3, code 3 gets 1. Code 99 alone is
  // added with an empty text.
  for (int code = 1; code <= 99; ++code)
    m.add(code, code == 99 ? "" : "Mensagem de teste do codigo " + std::to_string(code),
          1 + code % 3);
  return m;
}

// The numbers given to the base cover each table filled below (2, 3, 4, 5, 6 and 12); 7, 10, 11
// and 16 get no rows from this constructor.
class Large : public bench::ScratchDeclaration {
 public:
  Large() : ScratchDeclaration(kTaxpayer, "N", {2, 3, 4, 5, 6, 7, 10, 11, 12, 16}) {
    // The gaps fall at different steps so that they mix: I1_2 is blank in rows 0, 7 and 14, I1_3
    // in rows 0, 6, 12 and 18, so only row 0 lacks both. Rows 4, 9, 14 and 19 are the "D" rows.
    for (int i = 0; i < 20; ++i)
      row(2, {{"I1_1", Value(i % 5 == 4 ? "D" : "J")},
              {"I1_11", Value(i % 5 == 4 ? "N" : "S")},
              {"I1_2", Value(i % 7 == 0 ? "" : "EMPRESA " + std::to_string(i))},
              {"I1_3", Value(i % 6 == 0 ? "" : "11.222.333/0001-81")},
              {"I1_4", Value(1000.0 + i * 37.15)},
              {"I1_5", Value(80.0 + i)}});
    static constexpr int kCodes[] = {1, 2, 10, 11, 12, 26, 30, 36, 37, 39, 41, 44, 45, 80, 99, 9};
    // The 16 codes repeat over the 200 rows, the first eight 13 times and the others 12. As 16 is
    // even, a code meets the same form of I6_2 each time: code 1 falls on even rows and gets the
    // longer number.
    for (int i = 0; i < 200; ++i)
      row(6, {{"I6_1", Value(i % 9 == 0 ? "" : "BENEFICIARIO " + std::to_string(i))},
              {"I6_2", Value(i % 2 ? "123.456.789-09" : "11.222.333/0001-81")},
              {"I6_3", Value(kCodes[i % 16])},
              {"I6_4", Value(300.0 + i * 11.3)},
              {"I6_6", Value(i % 3)}});
    static constexpr const char* kAssets[][2] = {{"01", "01"}, {"02", "01"}, {"03", "01"},
                                                 {"06", "01"}, {"04", "01"}, {"08", "01"}};
    // Six group and code pairs take turns, so the first four occur 17 times and the last two 16.
    // I7_4 stays 200 above I7_3 in each row.
    for (int i = 0; i < 100; ++i)
      row(4, {{"I7_1", Value(i + 1)},
              {"GRPO", Value(kAssets[i % 6][0])},
              {"CODB", Value(kAssets[i % 6][1])},
              {"I7_2", Value(i % 4 == 0 ? "Conta em nome do filho" : "Bem declarado")},
              {"I7_3", Value(5000.0 + i)},
              {"I7_4", Value(5200.0 + i)}});
    for (int i = 0; i < 5; ++i)
      row(5, {{"I8_1", Value(i + 1)}, {"I8_3", Value(3000.0)}, {"I8_4", Value(2000.0)}});
    row(3, {{"CODIDEPEN", Value(21)},
            {"NOMEDEPEN", Value("ANA")},
            {"CPFDEPEN", Value("11144477735")}});
    // Unlike the first dependant, this one is given no CPFDEPEN.
    row(3, {{"CODIDEPEN", Value(11)}, {"NOMEDEPEN", Value("BRUNO")}});
    // One row holds all twelve months, so its fields are gathered first and added once. Month 6
    // stands out with 9,000 against 2,500, which makes 36,500 for the year.
    dbf::RowWrite months{{"CPF", Value(kTaxpayer)}};
    for (int m = 1; m <= 12; ++m)
      months.set(family_name("I2_1", m), Value(m == 6 ? 9000.0 : 2500.0));
    add_row(12, months);
  }
};

void BM_CheckLargeDeclaration(benchmark::State& state) {
  // Built before the loop, so filling the copies is not timed. It is not passed to the check,
  // which finds the declaration by itself, so it must outlive the loop.
  Large d;
  const tax::Messages messages = all_messages();
  int findings = 0;
  for (auto _ : state) {
    auto outcome = tax::check_declaration(3, messages);
    if (!outcome.ok()) {
      // SkipWithError does not leave a range-for loop by itself, hence the return.
      state.SkipWithError(outcome.message().c_str());
      return;
    }
    // Overwritten on each round: the counter shows the findings of the last check, not a sum that
    // grows with the iterations.
    findings = outcome->counts.errors + outcome->counts.dangers + outcome->counts.attentions;
  }
  state.counters["counted_findings"] = findings;
}
BENCHMARK(BM_CheckLargeDeclaration)->Unit(benchmark::kMillisecond);

// The recomputation alone, which the check runs first: the rest is the checks themselves.
void BM_RecomputeLargeDeclaration(benchmark::State& state) {
  Large d;
  for (auto _ : state) benchmark::DoNotOptimize(recompute(Change::whole).notices.size());
}
BENCHMARK(BM_RecomputeLargeDeclaration)->Unit(benchmark::kMillisecond);

const int kFolder = bench::sized(1000, 10);
constexpr int kBatchMenuCode = 51;  // a batch holds nobody

void BM_CheckFolder(benchmark::State& state) {
  // Static, so the folder is built on the first call only and serves again if the library calls
  // this function more than once.
  static bench::Office office(kFolder, false);
  const tax::Messages messages = all_messages();
  using Clock = std::chrono::steady_clock;
  double load_s = 0, check_s = 0;
  for (auto _ : state) {
    // One set of tables is handed to every load of the pass, while the Declaration below is new
    // for each taxpayer.
    BatchTables tables;
    for (int i = 0; i < kFolder; ++i) {
      // The load's share starts before the Declaration exists, so creating it and finding the
      // master row count as loading.
      const auto start = Clock::now();
      Declaration d(kBatchMenuCode);
      const std::string cpf = bench::cpf_of(i);
      d.put("CPF", Value(cpf));
      dbf::Table* master = open_master();
      if (!master) {
        state.SkipWithError("no master table");
        return;
      }
      // The load below receives neither the cpf nor the master table, so the CPF value and this
      // seek have to come first.
      seek_found(*master, Value(cpf));
      Notices notices;
      if (!load_declaration(1, tables, notices)) {
        state.SkipWithError("a load failed");
        return;
      }
      const auto loaded = Clock::now();
      auto outcome = tax::check_declaration(3, messages);
      if (!outcome.ok()) {
        state.SkipWithError(outcome.message().c_str());
        return;
      }
      // Closing the copies comes before the last clock reading and so counts in check_s; the
      // destructor of d runs after it and counts in neither sum.
      d.close_copies();
      const auto checked = Clock::now();
      load_s += std::chrono::duration<double>(loaded - start).count();
      check_s += std::chrono::duration<double>(checked - loaded).count();
    }
  }
  // Seconds for a whole pass, not for one taxpayer: a load_s of 8 over 1,000 taxpayers means 8 ms
  // each.
  state.counters["load_s"] = load_s / state.iterations();
  state.counters["check_s"] = check_s / state.iterations();
}
BENCHMARK(BM_CheckFolder)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
