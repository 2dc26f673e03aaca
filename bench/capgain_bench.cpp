// The capital-gain calculation of one declaration with 99 gains, each with 24 purchase
// instalments or lots and a sale received in twelve monthly instalments
// (bench/README.md, "Capital gains").
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/scratch_declaration.h"
#include "bench/tiny.h"
#include "rt/number.h"
#include "tax/gain_calc.h"
#include "tax/gain_instalments.h"
#include "tax/gain_totals.h"

namespace {

using kv::make_date;
using kv::Value;
constexpr const char* kTaxpayer = "12345678909";
const int kGains = bench::sized(99, 3);
const int kRows = bench::sized(24, 3);

class Gains : public bench::ScratchDeclaration {
 public:
  Gains() : ScratchDeclaration(kTaxpayer, "N", {7, 8}) {
    for (int n = 1; n <= kGains; ++n) {
      const int kind = n % 3 + 1;  // real estate, movable, participations in turn
      kv::dbf::RowWrite gain{{"CPF", Value(kTaxpayer)},
                             {"BEM_NRO", Value(n)},
                             {"TIPO_BEM", Value(kind)},
                             {"BEMBRASIL", Value("S")},
                             {"TIPOPART", Value(1)},
                             {"DATA_ADQ", Value(make_date(1985 + n % 30, 1 + n % 12, 10))},
                             {"DATA_ALI", Value(make_date(2023, 1 + n % 6, 15))},
                             {"VAL_ALI", Value(900'000.0 + n * 1'000)},
                             {"VAL_CORR", Value(12'000.0)},
                             {"PARCOMPRA", Value("S")},
                             {"VEN_PRAZO", Value("S")},
                             {"VENDAANT", Value("N")},
                             {"PEQ_VALOR", Value("N")},
                             {"UNIC_IMOV", Value("N")},
                             {"USU_440", Value("S")}};
      for (int m = 1; m <= 12; ++m) {
        const std::string mm = kv::STRZERO(m, 2);
        gain.set("REC_MES" + mm, Value(50'000.0 + m));
        gain.set("DIA_REC" + mm, Value(10));
        gain.set("VAL_COR" + mm, Value(1'000.0));
      }
      add_row(7, gain);
      for (int r = 1; r <= kRows; ++r) {
        const bool sale = kind == 3 && r == kRows;
        row(8, {{"BEM_NRO", Value(n)},
                {"TIPO_OPER", Value(kind == 3 ? (sale ? 3 : 2) : 0)},
                {"DATA_CUST", Value(sale ? make_date(2023, 6, 20)
                                         : make_date(1985 + (n + r) % 35, 1 + r % 12, 5))},
                {"VALOR_CUST", Value(sale ? 0.0 : 10'000.0 + r)},
                {"MOV_ACAO", Value(kind == 3 ? (sale ? 1'500.0 : 100.0) : 0.0)}});
      }
    }
  }
};

// Every gain computed again in the working copies (records and rows read, computed,
// written back), then the totals of all gains into the declaration values.
void WholeDeclaration(benchmark::State& state) {
  Gains d;
  kv::capgain::Warnings w;
  std::vector<std::string> refused;
  for (auto _ : state) {
    w.clear();
    kv::capgain::recompute_all_gains(w, refused);
    if (!refused.empty()) state.SkipWithError(refused.front().c_str());
    kv::capgain::SOMA_NTRIB();
  }
}

// One gain in the middle of the declaration computed again as its grid does after a cell,
// with the totals.
void OneGainAfterACell(benchmark::State& state) {
  Gains d;
  kv::capgain::Warnings w;
  std::string refused;
  for (auto _ : state) {
    w.clear();
    if (!kv::capgain::recompute_gain(kGains / 2 + 1, w, refused))
      state.SkipWithError(refused.c_str());
    kv::capgain::SOMA_NTRIB();
  }
}

// The totals alone, as the recomputation of the declaration runs them.
void TotalsOnly(benchmark::State& state) {
  Gains d;
  kv::capgain::Warnings w;
  std::string refused;
  for (int n = 1; n <= kGains; ++n) kv::capgain::recompute_gain(n, w, refused);
  for (auto _ : state) kv::capgain::SOMA_NTRIB();
}

// The calculation in memory: 99 records with their rows and months.
void InMemory(benchmark::State& state) {
  using namespace kv::capgain;
  std::vector<GainRecord> gains(kGains);
  std::vector<std::vector<CostRow>> rows(kGains, std::vector<CostRow>(kRows));
  for (int n = 0; n < kGains; ++n) {
    GainRecord& g = gains[std::size_t(n)];
    g.tipo_bem = n % 3 + 1;
    g.bembrasil = "S";
    g.tipopart = 1;
    g.data_adq = make_date(1985 + n % 30, 1 + n % 12, 10);
    g.data_ali = make_date(2023, 1 + n % 6, 15);
    g.val_ali = 900'000.0 + n * 1'000;
    g.val_corr = 12'000;
    g.parcompra = g.ven_prazo = "S";
    g.peq_valor = "N";
    for (GainMonth& m : g.months) m.rec_mes = 50'000;
    for (int r = 0; r < kRows; ++r) {
      CostRow& c = rows[std::size_t(n)][std::size_t(r)];
      c.data_cust = make_date(1985 + (n + r) % 35, 1 + r % 12, 5);
      c.valor_cust = 10'000.0 + r;
      c.tipo_oper = g.tipo_bem == 3 ? (r == kRows - 1 ? 3 : 2) : 0;
      c.mov_acao = g.tipo_bem == 3 ? 100 : 0;
    }
  }
  const GainContext cx{.base_year = 2023};
  for (auto _ : state)
    for (int n = 0; n < kGains; ++n) {
      GainRecord g = gains[std::size_t(n)];
      FCALGAN(g, rows[std::size_t(n)], cx);
      read_back(open_matrix(g, cx), g, cx);
      benchmark::DoNotOptimize(g.val_imposv);
    }
}

}  // namespace

BENCHMARK(WholeDeclaration)->Unit(benchmark::kMillisecond);
BENCHMARK(OneGainAfterACell)->Unit(benchmark::kMillisecond);
BENCHMARK(TotalsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(InMemory)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
