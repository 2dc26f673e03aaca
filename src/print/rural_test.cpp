// The rural-activity statement and the cash books written into the print device in memory
// for a rural taxpayer loaded from a real folder as the print run loads him: the print
// files of Brazil and abroad in the daily and LCDPR modes and of the cash book of all
// months with its terms and of one month per page are compared with the expected files
// kept under tests/print (KV_UPDATE_EXPECTED=1 writes them anew); one of them is rendered
// to PDF and read back with pdftotext.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "print/device.h"
#include "print/folha.h"
#include "print/pdf.h"
#include "print/print_test_support.h"
#include "print/printout_test_support.h"
#include "print/report.h"
#include "print/rural.h"
#include "print/sheet.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::cols;
using test::line_starting;
using test::paper;

class RuralPrintout : public test::PrintoutTest {
 protected:
  RuralPrintout() {
    put_value("NRO_VIAS", Value(1));
    put_value("QUECON", Value(1));
    put_value("CAN_IMP", Value(false));
    put_value("QUEMES", Value(1));
    put_value("MES_INIC", Value(1));
    put_value("MES_FINAL", Value(12));
    put_value("AVANCA_PAG", Value("N"));
    put_value("CALC_SALD", Value("N"));
    put_value("IMPR_RESU", Value("N"));
  }

  // A rural taxpayer: a property in Brazil held at 50 % with a partner, one abroad, the
  // results of both activities as the rural pages saved them, herd, assets, debts and
  // cash-book entries of January, February and March.
  void rural_taxpayer(int mode, bool abroad) {
    add_row(9, {{"CPF", Value(kCpf)},
                {"NOMECONTR", Value("JOAO DA ROCA")},
                {"TEMRURAL", Value("S")},
                {"ZUT_EXTER", Value(abroad ? "S" : "N")},
                {"TIPOEND", Value("RUA")},
                {"ENDERECO", Value("DAS PALMEIRAS")},
                {"NUMERO", Value("120")},
                {"BAIRRO", Value("CENTRO")},
                {"CEP", Value("13010-000")},
                {"MUNICIPIO", Value("CAMPINAS")},
                {"UF", Value("SP")},
                {"DDDTEL", Value("19")},
                {"TELEFO", Value("32345678")},
                {"EMAIL", Value("joao@roca.com.br")}});
    add_row(1, {{"CPF", Value(kCpf)}});
    add_row(15,
            {{"CPF", Value(kCpf)},       {"ATV_BRASIL", Value("S")}, {"TIPO_LANCA", Value(mode)},
             {"I3_01OR", Value(1000.0)}, {"I3_01OD", Value(400.0)},  {"I3_02OR", Value(2500.5)},
             {"I3_03OD", Value(300.0)},  {"I4R_01", Value(3500.5)},  {"I4R_02", Value(700.0)},
             {"I4R_03", Value(2800.5)},  {"I4R_04", Value(1000.0)},  {"I4R_05", Value(1000.0)},
             {"I4R_06", Value(700.1)},   {"I4R_07", Value(1800.5)},  {"I5_09", Value(150.0)},
             {"I6_10", Value(150.0)},    {"OPT_20", Value("N")},     {"I7_1B", Value(100.0)},
             {"I7_2B", Value(20.0)},     {"I7_3B", Value(15.0)},     {"I7_4B", Value(5.0)},
             {"I7_5B", Value(30.0)},     {"I7_1S", Value(12.0)}});
    add_row(16, {{"CPF", Value(kCpf)},
                 {"ATV_BRASIL", Value("S")},
                 {"I2R_00", Value(1.0)},
                 {"I2R_01", Value("FAZENDA BOA VISTA")},
                 {"I2R_02", Value(120.5)},
                 {"I2R_03", Value("12345678")},
                 {"I2R_04", Value(50.0)},
                 {"I2R_05", Value(2.0)},
                 {"I2R_06", Value("ESTRADA VELHA KM 12, MOGI MIRIM SP")},
                 {"I2R_07", Value(11.0)},
                 {"NUM_IMR", Value("S/N")},
                 {"UF_IMR", Value("SP")},
                 {"DISTR_IMR", Value("MOGI MIRIM")},
                 {"CEP_IMR", Value(13800000.0)},
                 {"CODM_IMR", Value("3530805")},
                 {"CAEPF", Value("12345678901234")},
                 {"INSCR_ES", Value("123456789")},
                 {"PERC_CONTR", Value(10.0)},
                 {"TIPO_CONTR", Value(3.0)},
                 {"NOME_CONTR", Value("PEDRO PARCEIRO")},
                 {"CPFPJ_CONT", Value("529.982.247-25")},
                 {"CPF_NOME", Value("390.533.447-05,MARIA DA ROCA")}});
    if (abroad) {
      add_row(15, {{"CPF", Value(kCpf)},
                   {"ATV_BRASIL", Value("N")},
                   {"TIPO_LANCA", Value(mode)},
                   {"I4R_01", Value(2000.0)},
                   {"I4R_03", Value(10000.0)},
                   {"I4R_06", Value(2000.0)},
                   {"I4R_07", Value(2000.0)},
                   {"OPT_20E", Value("S")},
                   {"I7_1V1", Value(40.0)},
                   {"I7_5V1", Value(10.0)}});
      add_row(16, {{"CPF", Value(kCpf)},
                   {"ATV_BRASIL", Value("N")},
                   {"I2R_00", Value(2.0)},
                   {"I2R_01", Value("ESTANCIA LA PAZ")},
                   {"I2R_02", Value(300.0)},
                   {"I2R_04", Value(100.0)},
                   {"I2R_05", Value(1.0)},
                   {"I2R_06", Value("RIVERA")},
                   {"I2R_07", Value(10.0)},
                   {"CODPAIS", Value("845")},
                   {"RECEXT", Value(50000.0)},
                   {"DESEXT", Value(30000.0)},
                   {"RESUS", Value(2000.0)}});
      add_row(18, {{"CPF", Value(kCpf)},
                   {"ATV_BRASIL", Value("N")},
                   {"ITEM", Value(1.0)},
                   {"I9R_1", Value("EMPRESTIMO NO BANCO DE RIVERA")},
                   {"I9R_2", Value(8000.0)},
                   {"I9R_3", Value(6000.0)},
                   {"I9R_4", Value(2000.0)}});
    }
    add_row(17,
            {{"CPF", Value(kCpf)},
             {"ATV_BRASIL", Value("S")},
             {"ITEM", Value(1.0)},
             {"CODIGO", Value(11.0)},
             {"I8R_1",
              Value("TRATOR MARCA X MODELO 2019 ADQUIRIDO DE CONCESSIONARIA EM 2020, PAGO A VISTA, "
                    "COM NOTA FISCAL 12345 E MANTIDO NA FAZENDA BOA VISTA")},
             {"I8R_2", Value(90000.0)},
             {"I8R_5", Value(90000.0)}});
    add_row(18, {{"CPF", Value(kCpf)},
                 {"ATV_BRASIL", Value("S")},
                 {"ITEM", Value(1.0)},
                 {"I9R_1", Value("CUSTEIO AGRICOLA NO BANCO DO BRASIL")},
                 {"I9R_2", Value(20000.0)},
                 {"I9R_3", Value(15000.0)},
                 {"I9R_4", Value(5000.0)}});
    entry(make_date(2023, 1, 10), "VENDA DE BEZERROS", 2000, "C", 1, 1, "1234");
    entry(make_date(2023, 1, 20), "RACAO", 800, "D", 1, 1, "88");
    entry(make_date(2023, 2, 5), "VENDA DE LEITE", 5001, "C", 0, 3, "R-7");
    entry(make_date(2023, 3, 15), "VACINAS", 300, "D", 1, 1, "99");
  }
  // Empties the folder's tables, the rural ones too, for the next case.
  void reset_rural() {
    reset();
    for (int n : {15, 16, 17, 18, 19}) {
      ASSERT_TRUE(ABERTURA(folder_area(n), true)) << n;
      ASSERT_TRUE(areas.current()->zap()) << n;
      areas.close(folder_area(n));
    }
  }
  void add_country(const char* code, const char* name) {
    CatalogueTable countries(table::countries);
    ASSERT_TRUE(countries.ok());
    dbf::Table& t = countries.table();
    ASSERT_TRUE(
        t.append([&] { return t.put("CODPAIS", Value(code)) && t.put("NOMPAIS", Value(name)); }));
  }
  void entry(Date date, const char* text, double value, const char* kind, int property,
             int document, const char* number) {
    add_row(19, {{"CPF", Value(kCpf)},
                 {"ATV_BRASIL", Value("S")},
                 {"DT_LC", Value(date)},
                 {"DESCR", Value(text)},
                 {"VALOR", Value(value)},
                 {"TIPOCR", Value(kind)},
                 {"NROIMO", Value(property)},
                 {"ID_PARTIC", Value("11.222.333/0001-81")},
                 {"TIPODOC", Value(document)},
                 {"NUM_DOC", Value(number)},
                 {"COD_CONTA", Value(1)}});
  }
  // The print file of what `pages` writes for the taxpayer loaded.
  std::string printed(const std::function<void()>& pages) {
    load();
    pages();
    return print_device().bytes();
  }
};

fs::path expected_dir() { return fs::path(KV_SOURCE_DIR) / "tests" / "print" / "expected"; }

void compare_with_expected(const std::string& bytes, const std::string& name) {
  const fs::path file = expected_dir() / name;
  if (std::getenv("KV_UPDATE_EXPECTED")) std::ofstream(file, std::ios::binary) << bytes;
  const std::string expected = test::read_file(file.string());
  ASSERT_FALSE(expected.empty()) << file;
  const auto want = paper(expected);
  const auto got = paper(bytes);
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t p = 0; p < want.size(); ++p)
    EXPECT_EQ(test::page_text(got[p]), test::page_text(want[p])) << name << " page " << p + 1;
  EXPECT_EQ(bytes, expected) << name << ": the pitch and page bytes";
}

// The rural statement of a taxpayer with activity in Brazil and abroad, as report kind 3
// prints it with page choice 1 (both parts of both countries), in the daily and the LCDPR
// modes.
TEST_F(RuralPrintout, StatementsOfBrazilAndAbroadInTheDailyAndLcdprModes) {
  add_country("845", "Uruguai");
  put_value("CVALDOLAR", Value("5,00"));
  struct Case {
    int mode;
    const char* file;
  };
  for (const Case& c : {Case{0, "rural_daily.txt"}, Case{2, "rural_lcdpr.txt"}}) {
    reset_rural();
    rural_taxpayer(c.mode, true);
    put_value("QUEIMP", Value(3));
    put_value("QUEPAG", Value(1));
    const std::string bytes = printed([] { EXPECT_TRUE(print_report_kind(3)); });
    compare_with_expected(bytes, c.file);
  }
}

// Page choice 2 prints part 1 of both countries, 3 part 2 of both; a second copy of part 1
// in the LCDPR mode prints the same properties as the first; without activity abroad
// (no record abroad) only Brazil prints.
TEST_F(RuralPrintout, PageChoicesCopiesAndTheCountriesPrinted) {
  rural_taxpayer(2, true);
  put_value("QUEIMP", Value(3));
  // The heads of the pages; the last page break of the job is the one the sending drops.
  const auto headed = [](std::vector<std::vector<std::string>> pages) {
    EXPECT_TRUE(pages.back().empty());
    pages.pop_back();
    std::vector<std::string> out;
    for (const auto& p : pages)
      out.push_back(p.size() > 5 ? p[3].substr(0, 26) + "|" + LTRIM(p[5]).substr(0, 12) : "");
    return out;
  };
  put_value("QUEPAG", Value(2));
  put_value("NRO_VIAS", Value(2));
  auto pages = paper(printed([] { EXPECT_TRUE(print_report_kind(3)); }));
  EXPECT_EQ(headed(pages), (std::vector<std::string>{"ATIVIDADE RURAL - BRASIL  |DADOS E IDEN",
                                                     "ATIVIDADE RURAL - EXTERIOR|DADOS E IDEN",
                                                     "ATIVIDADE RURAL - BRASIL  |DADOS E IDEN",
                                                     "ATIVIDADE RURAL - EXTERIOR|DADOS E IDEN"}));
  EXPECT_EQ(pages[0], pages[2]) << "the second copy";
  EXPECT_NE(line_starting(pages[2], "1   FAZENDA BOA VISTA"), "");
  put_value("NRO_VIAS", Value(1));
  put_value("QUEPAG", Value(3));
  pages = paper(printed([] { EXPECT_TRUE(print_report_kind(3)); }));
  EXPECT_EQ(headed(pages), (std::vector<std::string>{"ATIVIDADE RURAL - BRASIL  |MOVIMENTACAO",
                                                     "ATIVIDADE RURAL - EXTERIOR|MOVIMENTACAO"}));
  reset_rural();
  rural_taxpayer(0, false);
  put_value("QUEPAG", Value(1));
  pages = paper(printed([] { EXPECT_TRUE(print_report_kind(3)); }));
  EXPECT_EQ(headed(pages), (std::vector<std::string>{"ATIVIDADE RURAL - BRASIL  |DADOS E IDEN",
                                                     "ATIVIDADE RURAL - BRASIL  |MOVIMENTACAO"}));
}

// The rural cash book of all months ends with the opening term (page 001) and the closing
// term numbered with the last page; the one of February and March with a page per month
// starts each month with "Ref. ", the balance brought forward from January, and ends it
// with the strokes and the totals.
TEST_F(RuralPrintout, CashBookOfAllMonthsWithItsTermsAndOfOneMonthPerPage) {
  rural_taxpayer(0, false);
  put_value("QUEIMP", Value(4));
  compare_with_expected(printed([] { EXPECT_TRUE(print_report_kind(4)); }),
                        "cashbook_all_months.txt");
  put_value("QUEMES", Value(3));
  put_value("MES_INIC", Value(2));
  put_value("MES_FINAL", Value(3));
  put_value("AVANCA_PAG", Value("S"));
  put_value("CALC_SALD", Value("S"));
  compare_with_expected(printed([] { EXPECT_TRUE(print_report_kind(4)); }),
                        "cashbook_month_pages.txt");
}

// A property share of 50 % halves its entries in the daily mode; the LCDPR mode prints
// them whole, with the line of the partner, document, account and property.
TEST_F(RuralPrintout, CashBookWeighsTheEntriesByTheShareOnlyInTheDailyMode) {
  struct Case {
    int mode;
    const char* calves;
    const char* milk;
  };
  for (const Case& c : {Case{0, "1.000,00", "5.001,00"}, Case{2, "2.000,00", "5.001,00"}}) {
    reset_rural();
    rural_taxpayer(c.mode, false);
    put_value("QUEIMP", Value(4));
    const auto pages = paper(printed([] { FOLHA(10); }));
    const std::string calves = line_starting(pages[0], "10/01/23");
    EXPECT_EQ(calves, cols({{4, "10/01/23"},
                            {13, "VENDA DE BEZERROS"},
                            {52, std::string(13 - std::string(c.calves).size(), ' ') + c.calves}}))
        << c.mode;
    EXPECT_NE(line_starting(pages[0], "05/02/23").find(c.milk), std::string::npos) << c.mode;
    const std::string detail = line_starting(pages[0], "cpf/cnpj:");
    if (c.mode == 2)
      EXPECT_EQ(detail, cols({{4, "cpf/cnpj:"},
                              {13, "11.222.333/0001-81"},
                              {33, "N.Fiscal"},
                              {42, "1234"},
                              {63, "Banco"},
                              {69, "1"},
                              {73, "Imo"},
                              {77, "1"}}));
    else
      EXPECT_EQ(detail, "");
  }
  // The totals-only mode keeps no book.
  reset_rural();
  rural_taxpayer(1, false);
  put_value("QUEIMP", Value(4));
  EXPECT_EQ(printed([] { FOLHA(10); }), "");
}

// A month that runs past line 49 goes on on the next page, numbered, under a new header;
// one month chosen numbers the first page 1 and prints no terms.
TEST_F(RuralPrintout, CashBookPageRunsOverAfterLine49) {
  rural_taxpayer(0, false);
  for (int day = 1; day <= 28; ++day)
    for (const char* kind : {"C", "D"})
      entry(make_date(2023, 1, day), "LANCAMENTO", 10, kind, 0, 3, "1");
  put_value("QUEIMP", Value(4));
  put_value("QUEMES", Value(2));
  put_value("MES_INIC", Value(1));
  auto pages = paper(printed([] { FOLHA(10); }));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][1], cols({{0, "Livro Caixa de"}, {15, "JOAO DA ROCA"}, {70, " Pag. 1"}}));
  EXPECT_EQ(pages[0].size(), 51u) << "rows up to line 49, the dividing line on 50";
  EXPECT_EQ(pages[0][50], std::string(80, '-'));
  EXPECT_EQ(pages[1][1], cols({{0, "Livro Caixa de"}, {15, "JOAO DA ROCA"}, {70, " Pag. 2"}}));
  EXPECT_EQ(pages[1][6].substr(0, 12), "    22/01/23");
  EXPECT_EQ(line_starting(pages[1], "Totais do Mes"),
            cols({{22, "Totais do Mes"}, {52, "     1.280,00"}, {66, "       680,00"}}));
  EXPECT_EQ(line_starting(pages[1], "LIVRO CAIXA"), "");
}

// The normal cash book: income from individuals and the cash-book expenses, only when the
// carnê-leão is kept from the cash book (CAL_AUTO 3).
TEST_F(RuralPrintout, NormalCashBookListsIncomeFromIndividualsAndCashBookExpenses) {
  add_row(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("ANA AUTONOMA")}});
  add_row(1, {{"CPF", Value(kCpf)}, {"CAL_AUTO", Value(3)}});
  add_row(2, {{"CPF", Value(kCpf)},
              {"I1_1", Value("F")},
              {"I1_11", Value("S")},
              {"I1_2", Value("CONSULTA PACIENTE A")},
              {"I1_3", Value("39053344705")},
              {"I1_4", Value(800.0)},
              {"I1_401", Value(800.0)},
              {"DT_LC", Value(make_date(2023, 1, 12))}});
  add_row(2, {{"CPF", Value(kCpf)},
              {"I1_1", Value("L")},
              {"I1_11", Value("S")},
              {"I1_2", Value("ALUGUEL DO CONSULTORIO")},
              {"I1_4", Value(1000.0)},
              {"I1_401", Value(1000.0)},
              {"DT_LC", Value(make_date(2023, 1, 5))}});
  put_value("QUEIMP", Value(10));
  const auto pages = paper(printed([] { FOLHA(10); }));
  ASSERT_GE(pages.size(), 3u) << "ledger and both terms";
  const auto& ledger = pages[0];
  EXPECT_EQ(ledger[1], cols({{0, "Livro Caixa de"}, {15, "ANA AUTONOMA"}, {70, " Pag. 2"}}));
  EXPECT_EQ(ledger[6],
            cols({{4, "05/01/23"}, {13, "ALUGUEL DO CONSULTORIO"}, {66, "     1.000,00"}}));
  EXPECT_EQ(ledger[7], cols({{4, "12/01/23"}, {13, "CONSULTA PACIENTE A"}, {52, "       800,00"}}));
  EXPECT_EQ(line_starting(ledger, "Deficit do Mes"),
            cols({{22, "Deficit do Mes"}, {66, "       200,00"}}));
  EXPECT_EQ(line_starting(ledger, "Deficit Acumulado"),
            cols({{22, "Deficit Acumulado"}, {66, "       200,00"}}));
  EXPECT_NE(
      line_starting(pages[1],
                    "servira para lancar as receitas e despesas de trabalho nao assalariado,"),
      "");
}

// Without the carnê-leão kept from the cash book there is no normal book, and a taxpayer
// without rural records has no rural pages: nothing is written and the kinds say so.
TEST_F(RuralPrintout, NothingPrintsWithoutABookOrARuralRecord) {
  add_row(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("ANA AUTONOMA")}});
  add_row(1, {{"CPF", Value(kCpf)}, {"CAL_AUTO", Value(1)}});
  add_row(2, {{"CPF", Value(kCpf)},
              {"I1_1", Value("L")},
              {"I1_2", Value("ALUGUEL")},
              {"I1_4", Value(1000.0)},
              {"DT_LC", Value(make_date(2023, 1, 5))}});
  put_value("QUEIMP", Value(10));
  EXPECT_EQ(printed([] { EXPECT_FALSE(FOLHA(10)); }), "");
  put_value("QUEIMP", Value(3));
  put_value("QUEPAG", Value(1));
  EXPECT_EQ(printed([] { EXPECT_FALSE(FOLHA(14)); }), "");
}

// The strokes that close a page: from line 30, a step of 45 / 20 = 2 columns a line; from
// line 50 on there is no room and nothing is drawn (no division by zero).
TEST_F(RuralPrintout, PageClosingStrokes) {
  rural_taxpayer(0, false);
  load();
  struct Case {
    int from;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {30, {cols({{5, "---"}}), cols({{10, "---"}}), cols({{12, "---"}})}},
      {49, {cols({{5, "---"}}), cols({{10, "--"}})}},
      {50, {}},
      {55, {}},
  };
  for (const Case& c : cases) {
    print_device().open_in_memory();
    page().qlin = c.from;
    TRAC_SEP();
    const auto lines = paper(print_device().bytes()).front();
    std::vector<std::string> drawn(
        lines.begin() + std::min<std::size_t>(lines.size(), static_cast<std::size_t>(c.from)),
        lines.end());
    const std::size_t shown = std::min(drawn.size(), c.lines.size());
    EXPECT_EQ(
        std::vector<std::string>(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(shown)),
        c.lines)
        << c.from;
    if (c.from >= 50) {
      EXPECT_EQ(print_device().bytes(), "") << c.from;
    } else {
      EXPECT_EQ(page().qlin, 51) << c.from;
      EXPECT_EQ(lines.size(), 51u) << c.from;
    }
  }
  // From line 30: 17 lines of 3 dashes moving 2 columns (lines 31 to 46), then "--".
  print_device().open_in_memory();
  page().qlin = 30;
  TRAC_SEP();
  const auto lines = paper(print_device().bytes()).front();
  EXPECT_EQ(lines[46], cols({{40, "---"}}));
  EXPECT_EQ(lines[47], cols({{42, "--"}}));
  EXPECT_EQ(lines[50], cols({{42, "--"}}));
}

// The print file of the daily statement rendered to PDF and read back with pdftotext
// holds its pages and their text.
TEST_F(RuralPrintout, StatementPdfReadBack) {
  rural_taxpayer(0, true);
  put_value("QUEIMP", Value(3));
  put_value("QUEPAG", Value(1));
  const std::string bytes = printed([] { EXPECT_TRUE(print_report_kind(3)); });
  const std::string pdf = (root / "rural.pdf").string();
  ASSERT_TRUE(render_pdf(bytes, pdf));
  const auto sheets = test::print_file_pages(bytes);
  ASSERT_EQ(sheets.size(), 4u);
  EXPECT_EQ(test::pdf_page_count(pdf), 4);
  const auto read = test::pdf_pages(pdf);
  ASSERT_EQ(read.size(), sheets.size());
  for (std::size_t p = 0; p < sheets.size(); ++p) EXPECT_EQ(read[p], sheets[p]) << "page " << p + 1;
  EXPECT_EQ(read[0][3], "ATIVIDADE RURAL - BRASIL EXERCICIO 2024 Ano-Calendario 2023");
}

}  // namespace
}  // namespace kv
