// The one recomputation of a whole declaration, recompute(Change::whole) as its load and
// save run it (BALANCO), and the tax step as the pages run it after an edit: 50 income
// rows, 100 assets, 12 months of carnê-leão for the holder, debts, living expenses and a
// rural activity with earlier losses, with 50 payments and two dependants in the complete
// and in the simplified form, and a heavy declaration of 200 payments and 20 dependants.
// The working copies live in a scratch folder, opened with their orders as the window
// opens them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench/scratch_declaration.h"
#include "dbf/row_write.h"
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "rt/vars.h"
#include "storage/structures.h"
#include "tax/calc.h"
#include "tax/values.h"
#include "workspace/declaration.h"

namespace {

using namespace kv;

constexpr const char* kTaxpayer = "12345678909";

// How many payment and dependant rows the declaration holds.
struct Size {
  int payments;
  int dependants;
};
constexpr Size kUsual{50, 2}, kHeavy{200, 20};

class Declared : public bench::ScratchDeclaration {
 public:
  Declared(const char* form, Size size)
      : ScratchDeclaration(kTaxpayer, form, {2, 3, 4, 5, 6, 10, 12, 15, 16}) {
    // The rural activity in Brazil with its year's totals typed (as PRENCHEZUT leaves
    // them at the load) and losses of earlier years to compensate.
    decl().put("TEMRURAL", Value("S"));
    decl().put("CATVATUAL", Value("S"));
    decl().put("TIPO_LANCA", Value(1));
    decl().put("I4R_01", Value(50000.0));
    decl().put("I4R_02", Value(20000.0));
    decl().put("I4R_04", Value(5000.0));
    decl().put("OPT_20", Value("N"));
    for (int i = 0; i < 50; ++i) {
      const bool dependant = i % 10 == 9;
      row(2, {{"I1_1", Value(dependant ? "D" : "J")},
              {"I1_11", Value(dependant ? "N" : "S")},
              {"I1_4", Value(1000.0 + i * 37.15)},
              {"I1_5", Value(80.0 + i)},
              {"I1_6", Value(110.0 + i)},
              {"I1_7", Value(90.0)},
              {"I1_29", Value(12.5)}});
    }
    static constexpr int kCodes[] = {1, 2, 10, 11, 12, 26, 30, 36, 37, 39, 41, 44, 45, 51, 70, 99};
    for (int i = 0; i < size.payments; ++i)
      row(6, {{"I6_3", Value(kCodes[i % 16])},
              {"I6_4", Value(300.0 + i * 11.3)},
              {"I6_5", Value(kCodes[i % 16] == 37 ? 100.0 : 0.0)},
              {"I6_6", Value(i % 3)}});
    for (int i = 0; i < 100; ++i)
      row(4, {{"I7_0", Value(i + 1)},
              {"I7_3", Value(5000.0 + i)},
              {"I7_4", Value(5200.0 + i)},
              {"I7_9", Value(5000.0 + i)}});
    for (int i = 0; i < 5; ++i)
      row(5, {{"I8_3", Value(3000.0)}, {"I8_4", Value(2000.0)}, {"I8_7", Value(1000.0)}});
    for (int i = 0; i < 8; ++i) row(10, {{"VALODESP", Value(250.0)}});
    static constexpr const char* kNames[] = {"ANA", "BRUNO", "CARLA", "DAVI", "ELISA"};
    for (int i = 0; i < size.dependants; ++i)
      row(3, {{"CODIDEPEN", Value(21 + i % 5)}, {"NOMEDEPEN", Value(kNames[i % 5])}});
    dbf::RowWrite months{{"CPF", Value(kTaxpayer)}};
    for (int m = 1; m <= 12; ++m) {
      months.set(family_name("I2_1", m), Value(2500.0));
      months.set(family_name("I2_5", m), Value(40.0));
      months.set(family_name("I2_6", m), Value(45.0));
    }
    add_row(12, months);
  }
};

void WholeDeclaration(benchmark::State& state, const char* form, Size size) {
  Declared d(form, size);
  for (auto _ : state) {
    recompute(Change::whole);
    benchmark::DoNotOptimize(declaration().number("I13_36"));
  }
}

void TaxPageStep(benchmark::State& state, const char* form, Size size) {
  Declared d(form, size);
  recompute(Change::whole);
  for (auto _ : state) {
    recompute(Change::tax);
    benchmark::DoNotOptimize(declaration().number("I13_36"));
  }
}

BENCHMARK_CAPTURE(WholeDeclaration, complete, "N", kUsual)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeDeclaration, simplified, "S", kUsual)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeDeclaration, heavy, "N", kHeavy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TaxPageStep, complete, "N", kUsual)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TaxPageStep, heavy, "N", kHeavy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
