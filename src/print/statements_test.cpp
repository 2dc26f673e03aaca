// The capital-gain and variable-income statements printed for a taxpayer loaded from a real
// folder: the gains are stored as the gain form's calculation leaves them (computed by the
// tax engine from their record, cost rows and receipts), the statements are chosen as the
// user does in their box, and the print files are compared with the expected ones under
// tests/print/expected (KV_UPDATE_EXPECTED=1 writes them anew); one is read back from its
// PDF with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/pdf.h"
#include "print/print.h"
#include "print/print_test_support.h"
#include "print/printout_test_support.h"
#include "print/report.h"
#include "print/sheet.h"
#include "print/statements.h"
#include "rt/named.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/gain_calc.h"
#include "tax/gain_instalments.h"
#include "tax/gain_record.h"
#include "term/keys.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using capgain::CostRow;
using capgain::GainRecord;

constexpr const char* kHolder = "11144477735";
constexpr const char* kDependant = "52998224725";

Date d(int day, int month, int year) { return make_date(year, month, day); }

GainRecord base(int kind, int number) {
  GainRecord g;
  g.tipo_bem = kind;
  g.bem_nro = number;
  g.cpfalien = kHolder;
  g.natuoper = "Venda";
  g.parcompra = "N";
  g.ven_prazo = "N";
  g.vendaant = "N";
  g.peq_valor = "N";
  g.unic_imov = "N";
  g.usu_440 = "S";
  g.usa_art31 = "N";
  g.maisde1 = "N";
  g.cpfadq = "529.982.247-25";
  g.nome_adq = "PEDRO COMPRADOR";
  g.data_adq = d(10, 5, 2010);
  g.data_ali = d(20, 6, 2023);
  return g;
}

void expect_same_print_file(const std::string& bytes, const std::string& name) {
  const fs::path file = fs::path(KV_SOURCE_DIR) / "tests" / "print" / "expected" / name;
  if (const char* update = std::getenv("KV_UPDATE_EXPECTED"); update && std::string(update) == "1")
    std::ofstream(file, std::ios::binary) << bytes;
  const std::string expected = test::read_file(file.string());
  ASSERT_FALSE(expected.empty()) << file << ": run with KV_UPDATE_EXPECTED=1";
  const auto want = test::paper(expected);
  const auto got = test::paper(bytes);
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t p = 0; p < want.size(); ++p)
    EXPECT_EQ(test::page_text(got[p]), test::page_text(want[p])) << name << " page " << p + 1;
  EXPECT_EQ(bytes, expected) << name << ": the page bytes";
}

// The statements of a print file: each gain's number (from its title) with the lines of
// its pages, in print order; a statement starts at the page that lists its acquirers.
std::vector<std::pair<std::string, std::vector<std::string>>> statements_of(
    const std::string& bytes) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& sheet : test::paper(bytes)) {
    if (sheet.size() < 3 || sheet[2].find("GANHOS DE CAPITAL N.") == std::string::npos) continue;
    const std::string number = ALLTRIM(sheet[2].substr(51, 3));
    const bool starts = std::any_of(sheet.begin(), sheet.end(), [](const std::string& l) {
      return l.rfind(" ADQUIRENTE", 0) == 0;
    });
    if (starts || out.empty()) out.emplace_back(number, std::vector<std::string>{});
    out.back().second.insert(out.back().second.end(), sheet.begin(), sheet.end());
  }
  return out;
}

class Statements : public test::PrintoutTest {
 protected:
  Statements() {
    add_row(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value(cp850("JOSÉ DA SILVA"))}});
    add(1, {{"CPF", Value(kCpf)}});
    dbf::Error error;
    std::unique_ptr<dbf::Table> countries =
        dbf::Table::open((shipped / "TABPAIS.DBF").string(), dbf::Mode::exclusive, error);
    EXPECT_TRUE(countries) << error.message;
    EXPECT_TRUE(countries->append_blank());
    EXPECT_TRUE(countries->put("CODPAIS", Value("249")));
    EXPECT_TRUE(countries->put("NOMPAIS", Value("ESTADOS UNIDOS DA AMERICA")));
    EXPECT_TRUE(countries->commit());
  }
  // Stores the gain in the loaded taxpayer's copy as the gain form leaves it.
  void gain(GainRecord g, std::vector<CostRow> rows,
            std::vector<std::pair<const char*, Value>> extra = {}) {
    const capgain::GainContext cx{.base_year = 2023};
    capgain::FCALGAN(g, rows, cx);
    if (g.instalment_sale())
      capgain::read_back(capgain::open_matrix(g, cx), g, cx);
    else
      capgain::single_payment_months(g);
    dbf::Table* t = declaration().copy(table::gains);
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(kCpf)));
    ASSERT_EQ(capgain::write_gain(*t, g), "");
    for (const auto& [name, value] : extra) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
    for (CostRow& r : rows) {
      r.bem_nro = g.bem_nro;
      r.cpf = kCpf;
    }
    ASSERT_EQ(capgain::write_cost_rows(*declaration().copy(table::gain_costs), rows), "");
  }
  // A stored variable-income line: its kind, line number, person and months.
  void varincome(const char* kind, int line, const char* person,
                 std::vector<std::pair<int, double>> months) {
    dbf::Table* t = declaration().copy(table::gains);
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(kCpf)));
    ASSERT_TRUE(t->put("TIPO_BEM", Value(4)));
    ASSERT_TRUE(t->put("DAY_TRADE", Value(kind)));
    ASSERT_TRUE(t->put("RVAR_NRO", Value(line)));
    ASSERT_TRUE(t->put("CPF_DEPE", Value(person)));
    for (const auto& [month, v] : months)
      ASSERT_TRUE(t->put("REC_MES" + STRZERO(month, 2), Value(v)));
    ASSERT_TRUE(t->commit());
  }
  // The statements report kind 6 prints for one taxpayer (QUECON 1) or in a run over
  // several (2): the box's choice (1 to 5) and, for one kind of one taxpayer, number 0
  // (every gain of the kind).
  std::string gains_of_choice(int choice, int who = 1) {
    print_device().open_in_memory();
    page().qlin = 0;
    put_value("QUECON", Value(who));
    device.key('0' + choice);
    if (choice < 5 && who == 1) {
      device.type("0");
      device.key(K_ENTER);
    }
    EXPECT_EQ(print_report_kind(6), true) << choice;
    EXPECT_TRUE(device.script_done());
    return print_device().bytes();
  }

  void real_estate() {
    GainRecord g = base(1, 1);
    g.espc_bem = cp850(
        "CASA TÉRREA COM QUINTAL NA RUA DAS FLORES 51, CONSTRUÍDA EM DUAS ETAPAS, "
        "REFORMADA EM 2010 E AMPLIADA");
    g.val_ali = 900000;
    g.val_corr = 20000;
    g.parcompra = "S";
    g.maisde1 = "S";
    g.cpfnome = cp850("529.982.247-25, ANA SOUZA, 11144477735, JOÃO SOUZA,");
    g.ven_prazo = "S";
    g.data_ali = d(10, 3, 2023);
    g.months[2] = {.rec_mes = 300000, .dia_rec = 10, .imp_pag = 20000, .val_cor = 10000};
    g.months[7] = {.rec_mes = 600000, .dia_rec = 15, .val_cor = 10000};
    std::vector<CostRow> rows;
    for (auto [value, date] : {std::pair{120000.0, d(1, 3, 1985)}, {180000.0, d(1, 6, 2010)}}) {
      CostRow r;
      r.valor_cust = value;
      r.data_cust = date;
      rows.push_back(r);
    }
    gain(g, rows,
         {{"RUAIMO", Value("RUA")},
          {"ENDEIMO", Value("DAS FLORES")},
          {"NUMIMO", Value("51")},
          {"COMPIMO", Value("CASA 2")},
          {"BAIRIMO", Value("CENTRO")},
          {"CEPIMO", Value("13010000")},
          {"MUNICIMO", Value("CAMPINAS")},
          {"UFIMO", Value("SP")}});
    GainRecord only = base(1, 2);
    only.espc_bem = "APARTAMENTO 12";
    only.val_ali = 400000;
    only.cus_atual = 250000;
    only.unic_imov = "S";
    only.usu_440 = "N";
    gain(only, {});
    // An exchange with a cash difference.
    GainRecord exchange = base(1, 10);
    exchange.espc_bem = "TERRENO NA RUA B";
    exchange.codnatur = 11;
    exchange.natuoper = "Permuta com Recebime.de Torna";
    exchange.val_ali = 100000;
    exchange.cus_atual = 300000;
    gain(exchange, {});
  }

  void movables() {
    GainRecord car = base(2, 3);
    car.bembrasil = "S";
    car.espc_bem = "AUTOMOVEL SEDAN";
    car.sujreg = "S";
    car.val_ali = 50000;
    car.val_corr = 1000;
    car.cus_atual = 30000;
    gain(car, {});
    int number = 4;
    // Abroad, bought with national money (one payment), with foreign money (instalments,
    // the last one received) and with both (instalments).
    for (auto [in_reais, earned_abroad] :
         {std::pair{10000.0, 0.0}, {0.0, 10000.0}, {4000.0, 6000.0}}) {
      GainRecord g = base(2, number++);
      g.bembrasil = "N";
      g.espc_bem = "ACOES NA BOLSA DE NOVA YORK";
      g.aqui_br = in_reais;
      g.aqui_us = earned_abroad;
      g.dolaraqu = 3.2;
      g.dolarven = 4.95;
      g.valalius = 20000;
      g.val_corr = 200;
      g.codexte = "249";
      g.val_parte = 300;
      g.cpfadq = "";
      g.nome_adq = "BROKER INC";
      if (earned_abroad > 0) {
        g.ven_prazo = "S";
        g.months[7] = {.rec_mes = 49500,
                       .dia_rec = earned_abroad == 10000.0 ? 0 : 20,
                       .imp_lei = 250,
                       .rec_usa = 10000,
                       .val_usa = 4.95,
                       .val_cor = 100};
        if (in_reais == 0)
          g.months[10] = {.rec_mes = 49000,
                          .dia_rec = 5,
                          .imp_lei = 250,
                          .rec_usa = 10000,
                          .val_usa = 4.9,
                          .val_cor = 100};
      }
      gain(g, {});
    }
    // A second sale of a share of an asset already partly sold for 12 million.
    GainRecord big = base(2, 7);
    big.bembrasil = "S";
    big.espc_bem = "AERONAVE EXECUTIVA (QUOTA PARTE)";
    big.val_ali = 40000000;
    big.cus_atual = 15000000;
    big.ganhoan = 12000000;
    big.outraven = "S";
    gain(big, {});
  }
};

TEST_F(Statements, EachKindOfGainPrintsItsStatementsAsExpected) {
  load();
  real_estate();
  movables();
  GainRecord shares = base(3, 8);
  shares.natuoper = "Acoes";
  shares.tipopart = 1;
  shares.cod_oper = 1;
  shares.espc_bem = "EMPRESA EXEMPLO S/A";
  shares.val_ali = 30000;
  shares.lei_11083 = 1.5;
  shares.cpfadq = "11222333000181";
  shares.nome_adq = "CORRETORA";
  std::vector<CostRow> lots;
  for (auto [movement, quantity, cost] :
       {std::tuple{1, 1000.0, 10000.0}, {2, 500.0, 6000.0}, {3, 800.0, 0.0}}) {
    CostRow r;
    r.tipo_oper = movement;
    r.tipo_acao = 1;
    r.mov_acao = quantity;
    r.valor_cust = cost;
    r.data_cust = d(10, 2 + movement, 2023);
    lots.push_back(r);
  }
  gain(shares, lots,
       {{"CGC_SOCIE", Value("11222333000181")},
        {"CID_SOCIE", Value("CAMPINAS")},
        {"EST_SOCIE", Value("SP")}});
  GainRecord cash = base(5, 9);
  cash.espc_bem = "Dolar (Estados Unidos)";
  cash.val_ali = 30000;
  cash.nome_adq = "CASA DE CAMBIO";
  std::vector<CostRow> moves;
  for (auto [movement, quantity, cost] :
       {std::tuple{1, 5000.0, 20000.0}, {2, 1000.0, 5000.0}, {3, 3000.0, 0.0}, {3, 1000.0, 0.0}}) {
    CostRow r;
    r.tipo_oper = movement;
    r.mov_acao = quantity;
    r.valor_cust = cost;
    r.data_cust = d(5, 1 + movement, 2023);
    moves.push_back(r);
  }
  gain(cash, moves);
  varincome("1", 1, "", {{1, 500}});  // a variable-income line: never a capital-gain statement

  const char* files[] = {"gains_real_estate.txt", "gains_movable.txt", "gains_participation.txt",
                         "gains_currency.txt"};
  std::size_t statements = 0;
  for (int choice = 1; choice <= 4; ++choice) {
    const std::string bytes = gains_of_choice(choice);
    expect_same_print_file(bytes, files[choice - 1]);
    statements += statements_of(bytes).size();
  }
  EXPECT_EQ(statements, 10u);
  // Every gain: the statements of the four kinds in the copy's order, and nothing of the
  // variable income; a run over several taxpayers prints them all whatever kind was chosen.
  const std::vector<std::string> all = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  for (auto [choice, who] : {std::pair{5, 1}, {5, 2}, {2, 2}}) {
    std::vector<std::string> numbers;
    for (const auto& [number, lines] : statements_of(gains_of_choice(choice, who)))
      numbers.push_back(number);
    EXPECT_EQ(numbers, all) << choice << " " << who;
  }
}

// The spread over the bands is the tax's own: the earlier gains fill the bands from the
// bottom and the current gain runs through every band it reaches.
TEST_F(Statements, BandTableSpreadsTheGainOverEveryBandItReaches) {
  load();
  struct Case {
    double earlier, gain;
    std::vector<std::string> rows;  // earlier + current, earlier, current of the four bands
  };
  const auto row = [](const char* label, double before, double now) {
    return test::cols({{1, std::string(" ") + label},
                       {34, money14(before + now)},
                       {50, money14(before)},
                       {66, money14(now)}});
  };
  const Case cases[] = {
      {0, 5000000, {row("ate 5 milhoes         15%", 0, 5000000)}},
      {0,
       12000000,
       {row("ate 5 milhoes         15%", 0, 5000000),
        row("de  5 ate 10 milhoes  17,5%", 0, 5000000),
        row("de 10 ate 30 milhoes  20%", 0, 2000000)}},
      {10000000,
       25000000,
       {row("ate 5 milhoes         15%", 5000000, 0),
        row("de  5 ate 10 milhoes  17,5%", 5000000, 0),
        row("de 10 ate 30 milhoes  20%", 0, 20000000),
        row("Acima de  30 milhoes  22,5%", 0, 5000000)}},
      {12000000,
       25000000,
       {row("ate 5 milhoes         15%", 5000000, 0),
        row("de  5 ate 10 milhoes  17,5%", 5000000, 0),
        row("de 10 ate 30 milhoes  20%", 2000000, 18000000),
        row("Acima de  30 milhoes  22,5%", 0, 7000000)}},
      // An earlier gain in the first band and a current gain reaching the last one.
      {1000000,
       40000000,
       {row("ate 5 milhoes         15%", 1000000, 4000000),
        row("de  5 ate 10 milhoes  17,5%", 0, 5000000),
        row("de 10 ate 30 milhoes  20%", 0, 20000000),
        row("Acima de  30 milhoes  22,5%", 0, 11000000)}},
  };
  int number = 1;
  for (const Case& c : cases) {
    GainRecord g = base(2, number++);
    g.bembrasil = "S";
    g.espc_bem = "EMBARCACAO";
    g.ganhoan = c.earlier;
    g.outraven = c.earlier > 0 ? "S" : "N";
    g.val_ali = c.gain + 100000;
    g.cus_atual = 100000;
    gain(g, {});
  }
  const auto printed = statements_of(gains_of_choice(2));
  ASSERT_EQ(printed.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& lines = printed[i].second;
    const auto head = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("Faixa do G.Capital") != std::string::npos;
    });
    ASSERT_NE(head, lines.end()) << i;
    std::vector<std::string> bands;
    for (auto l = head + 1; l != lines.end() && l->find("Total") == std::string::npos; ++l)
      if (l->find("milhoes") != std::string::npos && LTRIM(*l).size() > 28) bands.push_back(*l);
    EXPECT_EQ(bands, cases[i].rows) << "gain " << i + 1;
  }
}

// One taxpayer: the kind chosen, a number that does not exist asks again, the gain of a
// number is printed and "Imprime outro ganho?" returns to the number; 0 prints all.
TEST_F(Statements, OneTaxpayerChoosesTheGainsByNumber) {
  load();
  movables();
  print_device().open_in_memory();
  page().qlin = 0;
  put_value("QUECON", Value(1));
  device.key('2');
  device.type("9");
  device.key(K_ENTER);
  device.key(K_ENTER);  // "com esse número não existe!" - "Imprima outro número de ganho?": yes
  device.type("3");
  device.key(K_ENTER);
  device.key(K_ENTER);  // "Imprime outro ganho?": yes
  device.type("0");
  device.key(K_ENTER);
  EXPECT_TRUE(print_report_kind(6));
  EXPECT_TRUE(device.script_done());
  std::vector<std::string> numbers;
  for (const auto& [number, lines] : statements_of(print_device().bytes()))
    numbers.push_back(number);
  // Gain 3 by its number, then all five movable gains from the first one.
  EXPECT_EQ(numbers, (std::vector<std::string>{"3", "3", "4", "5", "6", "7"}));
}

// The factor percentages a real-estate statement prints are those the gain's reductions
// took, which the gain form shows: with one cost, the cost row's fractions; with purchase
// instalments, each reduction's share of its result. A small gain shows the difference:
// its reductions are cut to cents, so their share of the result falls a few millionths
// short of the fraction.
TEST_F(Statements, FactorPercentagesAreTheOnesTheReductionsTook) {
  load();
  struct Case {
    const char* what;
    bool instalments;
  };
  for (const Case c : {Case{"one cost", false}, Case{"purchase instalments", true}}) {
    SCOPED_TRACE(c.what);
    GainRecord g = base(1, c.instalments ? 2 : 1);
    g.espc_bem = "CASA";
    g.data_adq = d(10, 5, 1998);
    g.val_ali = 104321.17;
    std::vector<CostRow> rows;
    if (c.instalments) {
      g.parcompra = "S";
      for (auto [value, date] : {std::pair{60000.0, d(10, 5, 1998)}, {40000.0, d(10, 5, 2001)}}) {
        CostRow r;
        r.valor_cust = value;
        r.data_cust = date;
        rows.push_back(r);
      }
    } else {
      g.cus_atual = 100000;
    }
    GainRecord computed = g;
    std::vector<CostRow> computed_rows = rows;
    const capgain::GainFigures f =
        capgain::FCALGAN(computed, computed_rows, capgain::GainContext{.base_year = 2023});
    // The two ways of telling the first factor differ where they are printed.
    const double fraction = computed_rows.front().per_red1;
    const double share = computed.fator1 / f.result2;
    ASSERT_NE(TRANSFORM(Value(fraction * 100), "@z 99.999999"),
              TRANSFORM(Value(share * 100), "@z 99.999999"));
    // The form shows the calculation's factors.
    const double first = c.instalments ? share : fraction;
    EXPECT_DOUBLE_EQ(computed.fr1, first);
    gain(g, rows);

    const std::string bytes = gains_of_choice(1);
    // The gain just stored prints last (the gains print in number order).
    std::string line;
    for (const auto& sheet : test::paper(bytes))
      for (const std::string& l : sheet)
        if (l.find("2005 - FR1)") != std::string::npos) line = l;
    ASSERT_FALSE(line.empty()) << bytes;
    EXPECT_EQ(line.substr(53, 10), TRANSFORM(Value(first * 100), "@z 99.999999") + "%") << line;
    EXPECT_EQ(line.substr(53, 10), TRANSFORM(Value(computed.fr1 * 100), "@z 99.999999") + "%");
  }
}

// A property sold in an earlier year, in instalments: the statement asks none of the
// base year's questions of the sale, lists the instalments received this year and
// consolidates the tax deferred from the earlier years with this year's.
TEST_F(Statements, AnEarlierYearsSalePrintsItsInstalmentsAndConsolidation) {
  load();
  GainRecord g = base(1, 11);
  g.espc_bem = "SALA COMERCIAL 305 DO EDIFICIO CENTRAL";
  g.vendaant = "S";
  g.ven_prazo = "S";
  g.data_ali = d(15, 8, 2021);
  g.val_ante = 600000;  // the sale's value
  g.val_dife = 400000;  // still to be received when the base year began
  g.val_corr = 12000;
  g.corr_ante = 4000;
  g.per_tri = 40;
  g.cus_atual = 360000;
  g.months[3] = {.rec_mes = 100000, .dia_rec = 10, .imp_pag = 5000, .val_cor = 2000};
  g.months[9] = {.rec_mes = 100000, .dia_rec = 20, .val_cor = 2000};
  gain(g, {});
  const std::string bytes = gains_of_choice(1);
  expect_same_print_file(bytes, "gains_earlier_sale.txt");
  const auto statements = statements_of(bytes);
  ASSERT_EQ(statements.size(), 1u);
  const std::string text = test::page_text(statements.front().second);
  EXPECT_EQ(text.find("Houve edificacao"), std::string::npos) << text;
  EXPECT_NE(text.find("Diferido de anos anteriores"), std::string::npos) << text;
  EXPECT_NE(text.find("100.000,00"), std::string::npos) << "the instalments received";
}

// The statements as the first report of a print job and after another one: the same
// pages, their dividing lines drawn, whatever a job before them printed (here a
// declaration sent to the external program, whose lines are a dash longer). The
// variable income through the whole print run, the capital gain on a job's sheet.
TEST_F(Statements, EachStatementFirstInAJobPrintsAsAfterAnotherReport) {
  for (auto [line, february] : {std::pair{1, 12000.0}, {14, 12000.0}, {18, 15.0}})
    add_row(table::gains, {{"CPF", Value(kCpf)},
                           {"TIPO_BEM", Value(4)},
                           {"DAY_TRADE", Value("1")},
                           {"RVAR_NRO", Value(line)},
                           {"REC_MES02", Value(february)}});
  test::EnvSetting editor{"KV_EDITOR", "/bin/true"};
  test::EnvSetting viewer{"KV_VISUALIZADOR", "/bin/true"};
  put_value("QUECON", Value(1));
  put_value("QUEPAG", Value(5));  // the declaration's page 1
  const auto run = [&](int report, const char* destination) {
    put_value(var::NOMEIMP, Value(destination));
    put_value("QUEIMP", Value(report));
    EXPECT_NE(open_master(), nullptr);  // as the program keeps it between two runs
    Declaration d(51);
    EXPECT_TRUE(FAZIMP({kCpf})) << report;
    return test::read_file(native_path(print_file_name()));
  };
  const std::string divider = "\r\n" + std::string(79, '-') + "\r\n";
  const std::string income_first = run(7, "Sem Impressora");
  static_cast<void>(run(1, "NAO DOS"));
  EXPECT_EQ(run(7, "Sem Impressora"), income_first);
  // A month without operations: its heading, "Sem informacoes" and its dividing line.
  EXPECT_NE(income_first.find("GANHOS LIQUIDOS OU PERDAS EM JANEIRO"), std::string::npos);
  EXPECT_NE(income_first.find("Sem informacoes" + divider), std::string::npos) << income_first;

  load();
  GainRecord car = base(2, 3);
  car.bembrasil = "S";
  car.espc_bem = "AUTOMOVEL SEDAN";
  car.val_ali = 50000;
  car.cus_atual = 30000;
  gain(car, {});
  const auto job = [&](int report, const char* destination) {
    put_value(var::NOMEIMP, Value(destination));
    print_device().open_in_memory();
    const ReportScope sheet;
    if (report == 6) device.key('5');  // "Todos os Ganhos"
    EXPECT_TRUE(report == 6 ? print_report_kind(6) : FOLHA(report));
    return print_device().bytes();
  };
  const std::string gain_first = job(6, "Sem Impressora");
  static_cast<void>(job(1, "NAO DOS"));
  EXPECT_EQ(job(6, "Sem Impressora"), gain_first);
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(gain_first.find("AUTOMOVEL SEDAN"), std::string::npos);
  EXPECT_NE(gain_first.find(divider), std::string::npos) << gain_first;
}

// The variable-income statement of the holder and of a dependant: the months with values
// on their own pages, those without only their heading; the fund quarters of each.
TEST_F(Statements, VariableIncomeOfTheHolderAndOfADependantAndItsPdf) {
  add_row(3, {{"CPF", Value(kCpf)},
              {"NOMEDEPEN", Value("PEDRO SOUZA")},
              {"CODIDEPEN", Value(3)},
              {"CPFDEPEN", Value(kDependant)}});
  add_row(3, {{"CPF", Value(kCpf)},
              {"NOMEDEPEN", Value("LUCIA ALIMENTANDA")},
              {"CODIDEPEN", Value(98)},
              {"CPFDEPEN", Value("39053344705")}});
  load();
  varincome("1", 1, "", {{2, 12000}, {5, -3000}});
  varincome("1", 14, "", {{2, 12000}, {5, -3000}});
  varincome("1", 16, "", {{2, 12000}});
  varincome("1", 18, "", {{2, 15}});
  varincome("1", 27, "", {{2, 1800}});
  varincome("2", 9, "", {{2, 2000}});
  varincome("2", 19, "", {{2, 400}});
  varincome("3", 1, "", {{4, 8000}});
  varincome("3", 5, "", {{4, 1600}});
  varincome("3", 1, kDependant, {{11, 5000}});
  varincome("1", 1, "39053344705", {{3, 999}});  // of the alimony beneficiary: never printed
  print_device().open_in_memory();
  page().qlin = 0;
  EXPECT_TRUE(print_report_kind(7));
  const std::string bytes = print_device().bytes();
  expect_same_print_file(bytes, "varincome_holder_dependant.txt");
  const auto sheets = test::paper(bytes);
  // The holder's February and May on pages of their own, the months between listed under
  // them; the holder's funds; the dependant's funds alone.
  const std::string february = test::page_text(sheets[1]);
  EXPECT_NE(february.find("GANHOS LIQUIDOS OU PERDAS EM FEVEREIRO do Titular"), std::string::npos);
  EXPECT_NE(
      february.find(test::cols({{0, "Imposto devido"}, {43, money14(15)}, {65, money14(400)}})),
      std::string::npos);
  EXPECT_EQ(bytes.find("999,00"), std::string::npos);
  EXPECT_NE(bytes.find("do Dependente CPF 529.982.247-25"), std::string::npos);

  // The PDF of the statement has its pages and their text.
  const std::string pdf = (root / "varincome.pdf").string();
  ASSERT_TRUE(render_pdf(bytes, pdf));
  const auto want = test::print_file_pages(bytes);
  const auto read = test::pdf_pages(pdf);
  ASSERT_EQ(read.size(), want.size());
  for (std::size_t p = 0; p < want.size(); ++p) EXPECT_EQ(read[p], want[p]) << "page " << p + 1;
}

}  // namespace
}  // namespace kv
