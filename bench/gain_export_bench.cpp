// The capital-gain sections of the declaration document against the rest of it: a
// fixture declaration with five gains (a property bought in three instalments and sold in
// twelve, a movable asset in Brazil, one abroad sold in instalments, a participation with
// its lots, foreign currency) and income, dependants and assets, its document assembled
// 1,000 times in memory; the gain sections (GANHOCAP) and the other sections are timed
// apart (bench/README.md, "Export").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/scratch_declaration.h"
#include "bench/tiny.h"
#include "export/doc_gains.h"
#include "export/doc_identification.h"
#include "export/document.h"
#include "rt/named.h"
#include "rt/number.h"
#include "storage/structures.h"
#include "tax/gain_calc.h"
#include "tax/gain_instalments.h"
#include "tax/gain_record.h"

namespace {

using kv::make_date;
using kv::Value;
using Clock = std::chrono::steady_clock;
// The copies, the gains' cpfalien and their cost rows are all keyed on this one number. Its last
// two digits, 09, are the CPF check digits that 123456789 yields.
constexpr const char* kTaxpayer = "12345678909";
const int kDocuments = bench::sized(1000, 3);

// The municipality tables the program ships, in a program folder of their own: the first
// with as many municipalities as the country has, so each look-up seeks in a table of its
// real size.
void shipped_municipalities(const std::filesystem::path& program) {
  std::filesystem::create_directories(program);
  // ARQDEF must be set before the first structure is used. Its value ends in a backslash as a
  // separator, while the files below are created through the native path.
  kv::put_value("ARQDEF", Value(program.string() + "\\"));
  for (const auto& [stem, rows] : {std::pair{"TABMUNI", 5570}, std::pair{"TAB_MUNI", 0}}) {
    const std::string path = (program / (std::string(stem) + ".DBF")).string();
    kv::dbf::Error error;
    if (!kv::dbf::Table::create(path, kv::shipped_structure(stem)->fields, error))
      throw std::runtime_error(error.message);
    auto t = kv::dbf::Table::open(path, kv::dbf::Mode::exclusive, error);
    if (!t) throw std::runtime_error(error.message);
    for (int i = 0; i < rows; ++i) {
      // Row 100 alone is named SAO PAULO and so gets NROMUNI 0100. Its name and its UNIFED of SP
      // match the MUNICIMO and UFIMO stored with each gain; change one side and the look-up has no
      // such row to find.
      const std::string name = i == 100 ? "SAO PAULO" : "MUNICIPIO " + std::to_string(i);
      if (!t->append_blank() || !t->put("NOMEMUNI", Value(name)) ||
          !t->put("UNIFED", Value("SP")) || !t->put("NROMUNI", Value(kv::STRZERO(i, 4))))
        throw std::runtime_error(t->error().message);
    }
    if (!t->commit()) throw std::runtime_error(t->error().message);
  }
}

class FiveGains : public bench::ScratchDeclaration {
 public:
  FiveGains()
      : ScratchDeclaration(kTaxpayer, "N", {2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 16, 17, 18, 19}) {
    // The process id keeps two runs at once out of each other's tables. Within one process the
    // same path serves each fixture in turn, since the destructor removes the folder before the
    // next is built.
    program_ =
        std::filesystem::temp_directory_path() / ("kv-gain-bench-" + std::to_string(getpid()));
    shipped_municipalities(program_);
    // The year has to agree with the base_year of the gain context and with the 2023 sale date
    // that every gain starts from.
    kv::put_value("NANOANTER", Value(2023.0));
    decl().put("NOMECONTR", Value("CONTRIBUINTE DE TESTE"));
    decl().put("EBRASIL", Value("S"));
    decl().put("CODPAIS", Value("105"));
    decl().put("DDDTEL", Value("11"));
    decl().put("TELEFO", Value("55550000"));
    for (int i = 0; i < 6; ++i)
      row(2, {{"I1_1", Value("J")},
              {"I1_3", Value("11.222.333/0001-81")},
              {"I1_4", Value(50000.0 + i)},
              {"I1_5", Value(5000.0)}});
    row(3, {{"CODIDEPEN", Value(21)},
            {"NOMEDEPEN", Value("FILHA")},
            {"CPFDEPEN", Value("11144477735")}});
    for (int i = 0; i < 10; ++i)
      row(4, {{"I7_1", Value(11)},
              {"I7_2", Value("BEM " + std::to_string(i))},
              {"I7_3", Value(1000.0 * i)},
              {"I7_4", Value(1100.0 * i)}});

    using namespace kv::capgain;
    // A gain with every yes/no flag set here at N except usu_440; the callers then override what
    // makes their case differ, as the house does with parcompra. Bought on 10 May 2012 and sold on
    // 20 June 2023.
    auto base = [](int kind, int number) {
      GainRecord g;
      g.tipo_bem = kind;
      g.bem_nro = number;
      g.cpfalien = kTaxpayer;
      g.parcompra = g.ven_prazo = g.vendaant = g.peq_valor = g.unic_imov = g.maisde1 = "N";
      g.usu_440 = "S";
      g.data_adq = make_date(2012, 5, 10);
      g.data_ali = make_date(2023, 6, 20);
      g.cpfadq = "52998224725";
      g.nome_adq = "COMPRADOR";
      return g;
    };
    const GainContext cx{.base_year = 2023};
    // Both the record and the rows come in by value, so the keys and results filled in here never
    // reach the caller's objects. The order matters: receipts first, then the calculation, then
    // the months, and only then the writing of the finished record.
    auto store = [&](GainRecord g, std::vector<CostRow> rows, bool instalments) {
      if (instalments) {
        g.ven_prazo = "S";
        for (GainMonth& m : g.months) {
          // Twelve equal receipts: the house gives 900000 / 12 = 75000 a month. A gain abroad is
          // converted first, so the stock gives 40000 * 5 / 12, about 16666.67, with 3333.33 in
          // rec_usa.
          m.rec_mes = (g.abroad() ? g.valalius * g.dolarven : g.val_ali) / 12;
          m.rec_usa = g.valalius / 12;
          m.val_usa = g.dolarven;
          m.dia_rec = 10;
        }
      }
      // The results as the gain form leaves them.
      FCALGAN(g, rows, cx);
      // The record itself is asked here, not the parameter. An instalment sale has its months
      // worked out in the matrix and read back into the record; any other goes through the
      // single-payment path.
      if (g.instalment_sale())
        read_back(open_matrix(g, cx), g, cx);
      else
        single_payment_months(g);
      kv::dbf::Table* t = decl().copy(7);
      // The chain stops at the first refusal and throws, so a benchmark never runs on a
      // half-written gain. write_gain reports success by an empty result, and the two municipality
      // fields are put on the same row before the commit.
      if (!t->append_blank() || !t->put("CPF", Value(kTaxpayer)) || !write_gain(*t, g).empty() ||
          !t->put("UFIMO", Value("SP")) || !t->put("MUNICIMO", Value("SAO PAULO")) || !t->commit())
        throw kv::RtError("gain");
      // The rows take the gain's taxpayer and number, which tie them to it. A gain without lots,
      // such as the car, passes an empty list.
      for (CostRow& r : rows) {
        r.cpf = kTaxpayer;
        r.bem_nro = g.bem_nro;
      }
      if (!write_cost_rows(*decl().copy(8), rows).empty()) throw kv::RtError("rows");
    };
    GainRecord house = base(kRealEstate, 1);
    house.val_ali = 900000;
    house.parcompra = "S";
    std::vector<CostRow> lots;
    // Three purchases of 100000 on 1 March of 2012, 2013 and 2014, so 300000 of cost against the
    // sale of 900000.
    for (int i = 0; i < 3; ++i) {
      CostRow r;
      r.valor_cust = 100000;
      r.data_cust = make_date(2012 + i, 3, 1);
      lots.push_back(r);
    }
    store(house, lots, true);
    GainRecord car = base(kMovable, 2);
    car.bembrasil = "S";
    car.val_ali = 90000;
    car.cus_atual = 60000;
    store(car, {}, false);
    GainRecord stock = base(kMovable, 3);
    stock.bembrasil = "N";
    stock.aqui_br = 10000;
    stock.aqui_us = 20000;
    stock.dolaraqu = 3.2;
    stock.dolarven = 5;
    stock.valalius = 40000;
    // val_ali is left unset for this gain: its monthly receipts are derived from valalius and
    // dolarven.
    store(stock, {}, true);
    GainRecord shares = base(kParticipation, 4);
    shares.natuoper = "Acoes";
    shares.tipopart = 1;
    shares.val_ali = 60000;
    std::vector<CostRow> shares_rows;
    // Only the first element names the tuple type; the braced ones after it take that type. The
    // movement number also sets the month: 1, 2 and 3 fall on 10 March, April and May 2023, all
    // before the sale in June.
    for (auto [movement, quantity, cost] :
         {std::tuple{1, 1000.0, 10000.0}, {2, 500.0, 6000.0}, {3, 800.0, 0.0}}) {
      CostRow r;
      r.tipo_oper = movement;
      r.tipo_acao = 1;
      r.mov_acao = quantity;
      r.valor_cust = cost;
      r.data_cust = make_date(2023, 2 + movement, 10);
      shares_rows.push_back(r);
    }
    store(shares, shares_rows, false);
    GainRecord cash = base(kForeignCash, 5);
    cash.espc_bem = "Dolar (Estados Unidos)";
    cash.val_ali = 30000;
    // These rows still carry no taxpayer or gain number, because store keyed its own copy of them.
    // Only tipo_acao has to be changed before they are used again.
    std::vector<CostRow> cash_rows = shares_rows;
    for (CostRow& r : cash_rows) r.tipo_acao = 0;
    store(cash, cash_rows, false);
  }
  ~FiveGains() { std::filesystem::remove_all(program_); }

 private:
  std::filesystem::path program_;
};

void GainSectionsAgainstTheRest(benchmark::State& state) {
  FiveGains d;
  // One full pass before the timed loop, so that a document that cannot be assembled shows its
  // error and the text in CTEXT1 before anything is measured.
  try {
    kv::reset_export_work();
    kv::prepare_export_lists();
    kv::MANDA_JAVA();
    (void)kv::GANHOCAP();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", e.what(), kv::text_value("CTEXT1").c_str());
    throw;
  }
  double gains = 0, rest = 0;
  for (auto _ : state) {
    for (int n = 0; n < kDocuments; ++n) {
      // Done before the clock is read, so the reset counts in neither figure.
      kv::reset_export_work();
      auto start = Clock::now();
      kv::prepare_export_lists();
      kv::MANDA_JAVA();
      if (!kv::write_rural_activity()) state.SkipWithError("rural section refused");
      kv::IDENTIF(kv::kCopyIdentifier);
      rest += std::chrono::duration<double>(Clock::now() - start).count();
      // The clock restarts here, which leaves the gain sections alone in the second figure; the
      // four calls above make up the rest.
      start = Clock::now();
      if (!kv::GANHOCAP()) state.SkipWithError("gain section refused");
      gains += std::chrono::duration<double>(Clock::now() - start).count();
      benchmark::DoNotOptimize(kv::export_work().TXTGANH.size());
    }
  }
  // The sums cover kDocuments documents per iteration, so 2 s over 1,000 documents means 2 ms for
  // each.
  const double runs = static_cast<double>(state.iterations());
  state.counters["gains_s"] = gains / runs;
  state.counters["rest_s"] = rest / runs;
  // Read once after the loop: these are the sizes the last pass left, not totals over the
  // documents.
  state.counters["gain_bytes"] = static_cast<double>(kv::export_work().TXTGANH.size());
  state.counters["rest_bytes"] = static_cast<double>(kv::export_work().TXTDECL.size());
}
// One iteration already assembles kDocuments documents. Each of the five repetitions calls the
// function again and so builds a new fixture.
BENCHMARK(GainSectionsAgainstTheRest)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

// The gain sections alone, 1,000 times: the same work without the other sections between.
void GainSectionsAlone(benchmark::State& state) {
  // Built outside the loop, so the fixture is not timed. No other section runs first here, and the
  // time reported is the loop's own, which includes the reset, unlike gains_s above.
  FiveGains d;
  for (auto _ : state)
    for (int n = 0; n < kDocuments; ++n) {
      kv::reset_export_work();
      if (!kv::GANHOCAP()) state.SkipWithError("gain section refused");
      benchmark::DoNotOptimize(kv::export_work().TXTGANH.size());
    }
}
BENCHMARK(GainSectionsAlone)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
