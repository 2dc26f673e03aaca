// Pages 3 to 5, the usage report and the history on a loaded taxpayer: the page choice
// of assets that stops after them, the spouse's lines by form, page 4 by form and result,
// the reserve warnings of page 5 at the alert threshold, the usage rows of the chosen
// user with their total time, and the history's yearly and total changes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "export/doc_summary.h"
#include "export/document.h"
#include "pages/paint.h"
#include "print/folha.h"
#include "print/printout_test_support.h"
#include "print/report.h"
#include "rt/date.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/runtime.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "tax/brackets.h"
#include "tax/summary.h"
#include "term/keys.h"

namespace kv {
namespace {

using test::cols;
using test::line_starting;
using test::page_text;

using Fields = std::vector<std::pair<const char*, Value>>;

class PrintSummary : public test::PrintoutTest {
 protected:
  void taxpayer(const Fields& master, const Fields& totals = {}) {
    Fields m{{"CPF", Value(kCpf)}, {"NOMECONTR", Value("ANA MARIA SOUZA")}};
    m.insert(m.end(), master.begin(), master.end());
    add_row(9, m);
    Fields t{{"CPF", Value(kCpf)}};
    t.insert(t.end(), totals.begin(), totals.end());
    add_row(1, t);
  }
  std::vector<std::string> all_lines() const {
    std::vector<std::string> out;
    for (const auto& p : pages()) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

TEST_F(PrintSummary, PageThreeListsTheSpouseByHerFormAndStopsAfterTheAssetsWhenAsked) {
  struct Case {
    const char* form;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"N",
       {"Base de calculo", "Total do imposto pago", "Rendimentos Isentos e nao-tributaveis",
        "Rendimentos sujeitos a tributacao exclusiva", "RESULTADO"}},
      {"S",
       {"Base de calculo do imposto devido", "Imposto retido na Fonte",
        "Carne-leao e imposto complementar", "Rendimentos Isentos e nao-tributaveis",
        "Rendimentos sujeitos a tributacao exclusiva (inclusive 13ro)", "RESULTADO"}},
      {" ", {"Sem informacoes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    reset();
    taxpayer({{"CONJPAD", Value(c.form)}, {"I9_2", Value(1234.5)}, {"I13_1C", Value(30000.0)}},
             {{"CPFINVENT", Value("52998224725")}, {"NOMINVENT", Value("CARLOS")}});
    load();
    PAGINA3(3);
    const std::vector<std::string> lines = sheet();
    auto at = std::find(lines.begin(), lines.end(), "INFORMACOES DO CONJUGE");
    ASSERT_NE(at, lines.end());
    ASSERT_EQ(*++at, std::string(135, '-'));
    for (const std::string& label : c.labels) {
      ASSERT_NE(++at, lines.end());
      EXPECT_EQ(at->substr(0, label.size()), label);
      if (label == "RESULTADO") {
        EXPECT_EQ(at->substr(119), "      1.234,50");
      }
      if (label.rfind("Base de calculo", 0) == 0) {
        EXPECT_EQ(at->substr(119), "     30.000,00");
      }
    }
    EXPECT_EQ(*++at, std::string(80, '-'));
    // Not an estate's final declaration, but with an inventory-taker.
    EXPECT_EQ(*++at, "DECLARACAO DE ESPOLIO");
    EXPECT_EQ(line_starting(lines, "CPF do inventariante:"),
              "CPF do inventariante: 529.982.247-25  Nome Inventariante: CARLOS");
    EXPECT_NE(print_device().bytes().find('\x0C'), std::string::npos) << "the page is ended";
  }

  // The page choice of assets and debts prints the assets and ends the page there.
  put_value("QUEPAG", Value(8));
  put_value("CSOPAG", Value(1));
  print_device().open_in_memory();
  page().qlin = 0;
  PAGINA3(3);
  const std::string& bytes = print_device().bytes();
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\x0C\r");
  const std::vector<std::string> lines = sheet();
  EXPECT_EQ(lines[6], "DECLARACAO DE BENS E DIREITOS");
  EXPECT_EQ(lines[lines.size() - 2], "Sem Bens na declaracao");
  EXPECT_EQ(line_starting(lines, "DIVIDAS"), "");
  EXPECT_EQ(page().qlin, 0);
}

TEST_F(PrintSummary, PageFourShowsTheFormsResultAndTheBankData) {
  // A simplified declaration with a refund, without the balance sheet.
  // The figures come from the rows: 60,000.00 from a company with 5,000.00 withheld, an
  // asset worth 10,000.00 and then 12,000.00.
  taxpayer({{"USAPADRAO", Value("S")},
            {"BANCO", Value("237")},
            {"AGENCIA", Value("4321")},
            {"TIPOCONTA", Value(2)},
            {"CONTACO", Value("00012345")}});
  company_income(60000, 5000);
  add_row(4, {{"CPF", Value(kCpf)},
              {"I7_0", Value(10)},
              {"I7_3", Value(10000.0)},
              {"I7_4", Value(12000.0)}});
  load();
  // The simplified discount of 20 %, and what was withheld above the tax refunded.
  const double refund = 5000 - tax::annual_tax(48000);
  ASSERT_GT(refund, 0);
  put_value("LIMPBAL", Value(false));
  PAGINA4(4);
  const std::vector<std::string> lines = sheet();
  const std::string now = DTOC(DATE());
  EXPECT_EQ(lines[6].substr(0, 21), " RESUMO  - " + now);
  EXPECT_EQ(line_starting(lines, "Rec.P.Juridica Titular"), cols({{0, "Rec.P.Juridica Titular"},
                                                                  {24, "      60.000,00"},
                                                                  {40, "Imposto Retido Titular"},
                                                                  {64, "       5.000,00"}}));
  EXPECT_EQ(line_starting(lines, "IMPOSTO A RESTITUIR"),
            cols({{0, "IMPOSTO A RESTITUIR.."}, {24, money15(refund)}}));
  EXPECT_EQ(line_starting(lines, "SALDO IMPOSTO"), "");
  // The account kind at 29, its label three columns after it, the account one after that.
  EXPECT_EQ(line_starting(lines, "Banco"), cols({{0, "Banco"},
                                                 {7, "237"},
                                                 {11, "Agencia"},
                                                 {20, "4321 -"},
                                                 {29, "Conta poupanca"},
                                                 {46, "Conta para credito"},
                                                 {65, "00012345     -"}}));
  EXPECT_EQ(line_starting(lines, "Bens   em 31/12/2022"), cols({{0, "Bens   em 31/12/2022"},
                                                                {25, "     10.000,00"},
                                                                {40, "Bens   em 31/12/2023"},
                                                                {65, "     12.000,00"}}));
  EXPECT_EQ(line_starting(lines, "B A L A N C O"), "");

  // A complete declaration with tax to pay in quotas and automatic debit, with the
  // balance sheet.
  reset();
  taxpayer({{"USAPADRAO", Value("N")},
            {"DEBITAUT", Value("S")},
            {"BANCO", Value("001")},
            {"AGENCIA", Value("1111")},
            {"CONTACO", Value("99999")}},
           {{"QTD_QUOTA", Value(3)}});
  company_income(80000, 4000);
  load();
  const double tax = tax::annual_tax(80000), to_pay = tax - 4000;
  put_value("LIMPBAL", Value(true));
  put_value("QUEIMP", Value(2));
  PAGINA4(4);
  const std::vector<std::string> complete = sheet();
  EXPECT_EQ(line_starting(complete, "RESUMO"), "")
      << "only the authority's layout dates the summary";
  // (to pay + paid) / income, truncated
  EXPECT_EQ(line_starting(complete, "Acumulados do Dependente"),
            "Acumulados do Dependente                Aliquota Efetiva              " +
                TRANSFORM(Value(TRUNCATE(tax / 80000 * 100, 2)), "@E 99.99%"));
  EXPECT_EQ(line_starting(complete, "Livro Caixa").substr(40),
            "   IMPOSTO A PAGAR..... " + money15(to_pay));
  EXPECT_EQ(line_starting(complete, "TOTAL......"), cols({{3, "TOTAL..............."},
                                                          {50, "Em"},
                                                          {53, "3"},
                                                          {55, "Quotas de"},
                                                          {64, money15(TRUNCATE(to_pay / 3, 2))}}));
  EXPECT_EQ(line_starting(complete, "Debito Automatico:"), "Debito Automatico:  SIM");
  EXPECT_EQ(line_starting(complete, "Banco"), cols({{0, "Banco"},
                                                    {7, "001"},
                                                    {11, "Agencia"},
                                                    {20, "1111 - "},
                                                    {30, "Conta para debito"},
                                                    {48, "99999        -"}}));
  EXPECT_NE(line_starting(complete, "B A L A N C O"), "");
  EXPECT_EQ(line_starting(complete, "EVOLUCAO"), "");
}

TEST_F(PrintSummary, PageFiveWeighsTheReserveAgainstTheAlertThreshold) {
  struct Case {
    const char* name;
    double personal, upkeep, medical;
    bool property;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"9% reserve",
       91000,
       0,
       0,
       false,
       {cols(
           {{5, "Atencao. O valor esta inferior aos"}, {40, " 10.00"}, {46, "% ,estabelecido."}})}},
      {"12% reserve, a house, medical 20%",
       68000,
       0,
       20000,
       true,
       {"     O valor da reserva de   12.00% da receita esta alto.",
        "     Recomenda-se lancar as despesas para a manutencao do patrimonio."}},
      {"12% reserve, medical 30%",
       58000,
       0,
       30000,
       false,
       {"     O valor da reserva de   12.00% da receita esta alto.",
        "     Despesas medicas c/ % alto. A Receita pode chamar p/mostrar os recibos."}},
      {"12% reserve, upkeep but no personal expenses",
       0,
       48000,
       40000,
       false,
       {"     O valor da reserva de   12.00% da receita esta alto.",
        "     Recomenda-se lancar despesas nao declaradas nos gastos para viver.",
        "     Despesas medicas c/ % alto. A Receita pode chamar p/mostrar os recibos."}},
      {"deficit",
       120000,
       0,
       0,
       false,
       {"     ATENCAO!  ESSA DECLARACAO ESTA COM PROBLEMAS DE CAIXA. VERIFIQUE O MOTIVO",
        "     ENTREGA-LA NESSAS CONDICOES PODE CAUSAR-LHE PROBLEMAS FUTUROS."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // The income and the upkeep of the assets come from their rows (the upkeep is a
    // monthly expense), the personal expenses are typed on the balance page.
    taxpayer({{"USAPADRAO", Value("N")}},
             {{"OUTRDES", Value(c.personal)}, {"INDALERTA", Value(10)}});
    company_income(100000);
    if (c.upkeep > 0)
      add_row(10,
              {{"CPF", Value(kCpf)}, {"CODDESP", Value(1)}, {"VALODESP", Value(c.upkeep / 12)}});
    if (c.medical > 0)
      add_row(6, {{"CPF", Value(kCpf)},
                  {"I6_3", Value(10)},
                  {"I6_1", Value("CLINICA")},
                  {"I6_4", Value(c.medical)}});
    if (c.property)
      add_row(
          4,
          {{"CPF", Value(kCpf)}, {"I7_0", Value(1)}, {"GRPO", Value("01")}, {"CODB", Value("01")}});
    load();
    PAGINA5(5);
    const std::vector<std::string> lines = sheet();
    EXPECT_EQ(lines[6], "          CALCULO DA MALHA FINA IR PESSOA FISICA 2024/2023");
    EXPECT_EQ(line_starting(lines, "Rendimentos tributaveis"),
              "     Rendimentos tributaveis ...................      100.000,00 100.00");
    const double saldo = 100000 - c.personal - c.upkeep - c.medical;
    const std::string verdict = line_starting(lines, saldo > 0 ? "RESERVA" : "DEFICIT");
    ASSERT_FALSE(verdict.empty());
    EXPECT_EQ(verdict.substr(49, 15), money15(saldo));
    auto at = std::find(lines.begin(), lines.end(), verdict);
    EXPECT_EQ(std::vector<std::string>(at + 1, lines.end()), c.warnings);
  }
  // The page ends with a move to its top, so the next output starts a new page.
  EXPECT_EQ(page().qlin, 0);
  print_device().print_at(0, 0, "X");
  EXPECT_EQ(pages().size(), 2u);
}

// Figures as wide as their pictures take (hundreds of millions, shares of 100 %): on the
// declaration's pages and the cash check a blank still parts each column from the next (the
// expenses' value once ran into its share: "91.150,16100.00").
TEST_F(PrintSummary, LargeFiguresKeepABlankBetweenTheColumns) {
  taxpayer({{"USAPADRAO", Value("N")}},
           {{"OUTRDES", Value(876543210.98)}, {"INDALERTA", Value(10)}});
  company_income(987654321.98, 123456789.01);
  add_row(4, {{"CPF", Value(kCpf)},
              {"I7_0", Value(10)},
              {"I7_3", Value(999999999.99)},
              {"I7_4", Value(888888888.88)}});
  add_row(10, {{"CPF", Value(kCpf)}, {"CODDESP", Value(1)}, {"VALODESP", Value(1000000.0)}});
  add_row(6, {{"CPF", Value(kCpf)},
              {"I6_3", Value(10)},
              {"I6_1", Value("CLINICA")},
              {"I6_2", Value("11222333000181")},
              {"I6_4", Value(99999999.99)},
              {"I6_5", Value(88888888.88)}});
  load();
  put_value("LIMPBAL", Value(true));
  for (int kind = 1; kind <= 5; ++kind) FOLHA(kind);
  EXPECT_EQ(test::touching_columns(print_device().placements()), std::vector<std::string>{});
  const std::string total = line_starting(all_lines(), "TOTAL DOS GASTOS");
  ASSERT_GE(total.size(), 70u) << total;
  EXPECT_EQ(total.substr(49, 22), money15(number_value("DESPESA")) + " 100.00") << total;
}

// A taxpayer whose rows another program wrote (no totals row of this program's save):
// 60,000.00 from a company with 500.00 withheld, assets that grew from 100,000.00 to
// 150,000.00 or fell by as much. Pages 4 and 5 print the declaration recomputed from its
// rows, the patrimonial variation of its assets and debts included: the growth is a use
// of the income (62,500.00 of expenses, a deficit and the cash-problem warning), the fall
// a resource.
TEST_F(PrintSummary, PagesFourAndFiveCountThePatrimonialVariationOfTheRows) {
  struct Case {
    const char* name;
    double before, now;
    double increase, decrease;  // the variation: "Aumento ..." and "Diminuicao ..."
    double receipts, expenses;  // page 5's totals
    bool deficit;
  };
  const Case cases[] = {
      {"assets grew", 100000, 150000, 50000, 0, 60000, 62500, true},
      {"assets fell", 150000, 100000, 0, 50000, 110000, 12500, false},
  };
  // The amount printed at a column of a line ("" for a blank zero).
  const auto at = [](const std::string& line, std::size_t col) {
    return line.size() > col ? ALLTRIM(line.substr(col, 15)) : std::string();
  };
  const auto amount = [](double v) { return ALLTRIM(money15(v)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    add_row(9, {{"CPF", Value(kCpf)},
                {"NOMECONTR", Value("ANA MARIA SOUZA")},
                {"USAPADRAO", Value("S")},
                {"SO_SIMPLES", Value("S")}});
    add_row(2, {{"CPF", Value(kCpf)},
                {"I1_1", Value("J")},
                {"I1_11", Value("S")},
                {"I1_3", Value("11.222.333/0001-81")},
                {"I1_4", Value(60000.0)},
                {"I1_5", Value(500.0)}});
    add_row(4, {{"CPF", Value(kCpf)},
                {"I7_0", Value(10)},
                {"I7_3", Value(c.before)},
                {"I7_4", Value(c.now)}});
    load();
    put_value("LIMPBAL", Value(true));
    PAGINA4(4);
    const std::vector<std::string> four = sheet();
    EXPECT_EQ(at(line_starting(four, "Rendimentos tributaveis"), 25), amount(60000))
        << page_text(four);
    const std::string variation = line_starting(four, "Diminuicao patrimonial");
    ASSERT_FALSE(variation.empty()) << page_text(four);
    EXPECT_EQ(at(variation, 25), amount(c.decrease));
    EXPECT_EQ(at(variation, 65), amount(c.increase));

    print_device().open_in_memory();
    page().qlin = 0;
    PAGINA5(5);
    const std::vector<std::string> five = sheet();
    EXPECT_EQ(at(line_starting(five, "Aumento do patrimonio"), 49), amount(c.increase));
    EXPECT_EQ(at(line_starting(five, "Diminuicao Patrimonial"), 49), amount(c.decrease));
    EXPECT_EQ(at(line_starting(five, "TOTAL DAS RECEITAS"), 49), amount(c.receipts))
        << page_text(five);
    EXPECT_EQ(at(line_starting(five, "TOTAL DOS GASTOS"), 49), amount(c.expenses))
        << page_text(five);
    const bool warned =
        !line_starting(five, "ATENCAO!  ESSA DECLARACAO ESTA COM PROBLEMAS DE CAIXA").empty();
    EXPECT_EQ(warned, c.deficit) << page_text(five);
    EXPECT_EQ(!line_starting(five, "DEFICIT").empty(), c.deficit) << page_text(five);
    if (c.deficit) {
      EXPECT_EQ(line_starting(five, "O valor da reserva de"), "") << page_text(five);
    }
  }
}

TEST_F(PrintSummary, ThePrintoutTheDocumentAndTheSummaryPageShowTheSameFigures) {
  // A complete declaration with carnê-leão income of the holder and of a dependant, from
  // individuals and from abroad: each output shows their sums as the one summary has them.
  taxpayer({{"USAPADRAO", Value("N")}, {"DEBITAUT", Value("N")}});
  company_income(50000, 3000);
  add_row(12, {{"CPF", Value(kCpf)}, {"I2_103", Value(4000.0)}, {"I2_201", Value(6000.0)}});
  add_row(12, {{"CPF", Value(kCpf)},
               {"CPFDEPEN", Value("98765432100")},
               {"I2_105", Value(2000.0)},
               {"I2_205", Value(500.0)}});
  load();
  struct Row {
    const char* printed;   // the printout's label on page 4
    const char* document;  // the document's attribute
    int page_row;          // the summary page's row
    double expected;
  };
  const Row rows[] = {
      {"Rec.PF/Exterior Titular", "rendPFEXTRecebidoTitular", 4, 10000},
      {"Rec.P.F /Ext.Dependente", "rendPFEXTRecebidoDependentes", 5, 2500},
  };
  put_value("LIMPBAL", Value(false));
  PAGINA4(4);
  const std::vector<std::string> four = sheet();
  reset_export_work();
  export_work().TXTDECL.clear();
  write_summary(tax::summary().payments);
  const std::string document = std::exchange(export_work().TXTDECL, {});
  // The summary page at row 1, column 0.
  RT().vars.assign("NT", Value(1), Where::program);
  RT().vars.assign("ALJ", Value::array(Array{Value(1)}), Where::program);
  RT().vars.assign("ACJ", Value::array(Array{Value(0)}), Where::program);
  pages::paint_complete_summary();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.printed);
    const std::string amount = ALLTRIM(money15(r.expected));
    const std::string line = line_starting(four, r.printed);
    ASSERT_GT(line.size(), 24u) << page_text(four);
    EXPECT_EQ(ALLTRIM(line.substr(24, 15)), amount);
    EXPECT_NE(document.find(std::string(r.document) + "=\"" + amount + "\""), std::string::npos)
        << document;
    const std::string screen = term.dump(r.page_row, 0, r.page_row, 79);
    EXPECT_NE(screen.find(amount), std::string::npos) << screen;
  }
}

TEST_F(PrintSummary, TheUsageReportListsTheChosenUsersSessionsWithTheirTotal) {
  taxpayer({});
  const auto session = [&](const char* cpf, const char* user, const char* start, const char* end,
                           const char* spent) {
    add_row(73, {{"CPF", Value(cpf)},
                 {"NOMEAG", Value(user)},
                 {"NOMECONTR", Value("ANA MARIA SOUZA")},
                 {"DATAUSO", Value(CTOD("10/04/2024"))},
                 {"INIUSO", Value(start)},
                 {"FIMUSO", Value(end)},
                 {"TEMUSO", Value(spent)}});
  };
  session(kCpf, "ANA USUARIA", "09:00:00", "09:30:00", "00:30:00");
  session("52998224725", "ANA USUARIA", "10:00:00", "11:00:00", "01:00:00");
  session(kCpf, "BETO", "14:00:00", "14:10:00", "00:10:00");
  session(kCpf, "ANA USUARIA", "15:00:00", "16:15:30", "01:15:30");
  load();
  struct Case {
    const char* user;
    const char* title;
    int rows;
    const char* total;
  };
  const Case cases[] = {
      {"", "feita por todos usuarios", 3, "01:55:30"},
      {"ana usuaria", "feita por ana usuaria", 2, "01:45:30"},
      {"NINGUEM", "feita por NINGUEM", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    put_value("CNOMEUSU", Value(c.user));
    print_device().open_in_memory();
    page().qlin = 0;
    usage_report();
    const std::vector<std::string> lines = sheet();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(" Relatorio do acesso as declaracoes ") + c.title);
    EXPECT_EQ(lines[1].substr(0, 10), " Na pasta ");
    EXPECT_EQ(lines[2], std::string(80, '-'));
    if (c.rows == 0) {
      EXPECT_EQ(lines.size(), 3u) << "only the title";
      continue;
    }
    ASSERT_EQ(lines.size(), 4u + c.rows + 1);
    EXPECT_EQ(lines[3], cols({{1, "111.444.777-35"}, {17, "ANA MARIA SOUZA"}}));
    EXPECT_EQ(lines[4], " ANA USUARIA           10/04/2024  09:00:00  09:30:00  00:30:00");
    EXPECT_EQ(lines.back(), std::string(" Tempo Total ") + std::string(42, ' ') + c.total);
  }
}

TEST_F(PrintSummary, TheHistoryComparesTheYearsEvolution) {
  taxpayer({});
  const auto year = [&](const char* base, double assets_before, double assets, int result,
                        double irpf) {
    add_row(80, {{"CPF", Value(kCpf)},
                 {"ANOBASE", Value(base)},
                 {"BENSANA", Value(assets_before)},
                 {"BENSBASE", Value(assets)},
                 {"COMPLETA", Value("S")},
                 {"RESULTAD", Value(result)},
                 {"VALIRPF", Value(irpf)}});
  };
  year("2021", 100, 50, 2, -350.25);
  load();
  declaration_history();
  std::vector<std::string> lines = sheet();
  // One year: no yearly change, and no total change either.
  EXPECT_EQ(line_starting(lines, "% Por ano"), "% Por ano");
  EXPECT_EQ(line_starting(lines, "% Total"), "% Total");
  EXPECT_EQ(line_starting(lines, "Ano "), "           Ano 2021");
  EXPECT_EQ(line_starting(lines, "IRPF"), "IRPF    Restituicao");
  auto irpf = std::find(lines.begin(), lines.end(), "IRPF    Restituicao");
  ASSERT_NE(irpf, lines.end());
  EXPECT_EQ(*(irpf + 1), "             350,25") << "the refund without its sign";

  // A first year that lost 50 and a second that gained 200: the running sum 150 is
  // positive over a negative start, so the total change is taken with -100.
  reset();
  taxpayer({});
  year("2021", 100, 50, 1, 10);
  year("2022", 0, 200, 0, 0);
  load();
  declaration_history();
  lines = sheet();
  // One column per year, 15 apart: the year heads at 11, the amounts at 5, the changes at 25.
  EXPECT_EQ(line_starting(lines, "Ano "), cols({{11, "Ano 2021"}, {26, "Ano 2022"}}));
  EXPECT_EQ(line_starting(lines, "Ano  "),
            cols({{0, "Ano"}, {5, money14(-50)}, {20, money14(200)}}));
  EXPECT_EQ(line_starting(lines, "% Por ano"), cols({{0, "% Por ano"}, {25, " -500.00%"}}));
  EXPECT_EQ(line_starting(lines, "Total "), cols({{0, "Total"}, {20, money14(150)}}));
  EXPECT_EQ(line_starting(lines, "% Total"), cols({{0, "% Total"}, {25, "  400.00%"}}));
  EXPECT_EQ(line_starting(lines, "Tipo da declaracao"), "Tipo da declaracao");

  // No history for the taxpayer: the box, and nothing printed.
  reset();
  taxpayer({});
  load();
  device.key(K_ENTER);
  declaration_history();
  EXPECT_EQ(last_box("|"), "Cadastro histórico não encontrado!");
  EXPECT_EQ(print_device().bytes(), "");
}

TEST_F(PrintSummary, PagesThreeToFiveEachTakeTheirOwnSheetsInTurn) {
  taxpayer({{"USAPADRAO", Value("S")}}, {{"I13_01", Value(40000.0)}});
  add_row(4, {{"CPF", Value(kCpf)},
              {"I7_0", Value(1)},
              {"I7_1", Value(1)},
              {"I7_2", Value("CASA")},
              {"I7_3", Value(1000.0)},
              {"I7_4", Value(1000.0)}});
  load();
  for (int kind = 3; kind <= 5; ++kind) EXPECT_TRUE(FOLHA(kind)) << kind;
  const auto all = pages();
  ASSERT_EQ(all.size(), 4u);
  const std::vector<std::string> firsts = {"DECLARACAO DE BENS E DIREITOS", "RESUMO",
                                           "CALCULO DA MALHA FINA"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(all[i].size(), 7u);
    EXPECT_EQ(all[i][0], std::string(80, '-'));
    EXPECT_EQ(all[i][1], "Nome: ANA MARIA SOUZA");
    EXPECT_EQ(LTRIM(all[i][6]).rfind(firsts[i], 0), 0u) << all[i][6];
  }
  EXPECT_NE(line_starting(all[0], "DIVIDAS E ONUS REAIS"), "");
  EXPECT_NE(line_starting(all[1], "B A L A N C O"), "")
      << "the full printout closes page 4 with the balance";
  EXPECT_TRUE(all[3].empty()) << "page 5 leaves the next output a new sheet";
}

TEST_F(PrintSummary, AUsageReportPastLine55GoesOnAfterTheTitleAndTheTaxpayerAgain) {
  taxpayer({});
  ASSERT_TRUE(ABERTURA(table::usage_log, true));
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("CPF", Value(kCpf)));
    ASSERT_TRUE(areas.current()->put("NOMEAG", Value("ANA")));
    ASSERT_TRUE(areas.current()->put("TEMUSO", Value("00:01:00")));
  }
  areas.current()->unlock();
  areas.close(table::usage_log);
  load();
  put_value("CNOMEUSU", Value(""));
  usage_report();
  const auto all = pages();
  ASSERT_EQ(all.size(), 2u);
  // Title (3 lines), the taxpayer, sessions up to line 55.
  EXPECT_EQ(all[0].size(), 56u);
  const std::vector<std::string>& next = all[1];
  ASSERT_GE(next.size(), 5u);
  EXPECT_EQ(next[0], " Relatorio do acesso as declaracoes feita por todos usuarios");
  EXPECT_EQ(next[3], cols({{1, "111.444.777-35"}, {17, "ANA MARIA SOUZA"}}));
  // 52 sessions on the first page, 8 on the second, and the hour they add up to.
  EXPECT_EQ(next.size(), 4u + 8u + 1u);
  EXPECT_EQ(next.back(), cols({{0, " Tempo Total"}, {55, "01:00:00"}}));
}

}  // namespace
}  // namespace kv
