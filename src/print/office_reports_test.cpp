// The warnings and personal notes of a taxpayer loaded from a real folder as the print run
// loads him, written into the print device in memory: the whole report is compared with
// the expected file kept under tests/print (KV_UPDATE_EXPECTED=1 writes it anew), the
// selections and the page break by their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/office_reports.h"
#include "print/pdf.h"
#include "print/print.h"
#include "print/print_test_support.h"
#include "print/printout_test_support.h"
#include "print/report.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/secretstore.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::line_starting;
using test::paper;

class OfficeReports : public test::PrintoutTest {
 protected:
  OfficeReports() {
    put_value("QUEIMP", Value(9));
    put_value("CAN_IMP", Value(false));
    put_value(var::NUSU, Value("07"));
  }

  // A taxpayer with phones and status 42 ("CONFERIDA" in the status table), two warnings
  // of the checker and three notes, two of them with the OK column.
  void taxpayer(int warnings = 2) {
    add_row(9, {{"CPF", Value(kCpf)},
                {"NOMECONTR", Value("MARIA DAS GRACAS FERREIRA")},
                {"DDDFAX", Value("11")},
                {"TELCELU", Value("987654321")},
                {"TELESCR", Value("932104567")},
                {"ESTATUS", Value(42)}});
    ASSERT_TRUE(ABERTURA(table::statuses, true));
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("COD", Value(42)));
    ASSERT_TRUE(areas.current()->put("DESCRICAO", Value("CONFERIDA")));
    areas.current()->unlock();
    areas.close(table::statuses);
    for (int n = 1; n <= warnings; ++n)
      add_row(11, {{"CPF", Value(kCpf)},
                   {"OBSERV", Value("Aviso numero " + std::to_string(n) + " do programa")},
                   {"CODERR", Value(n)}});
    add_row(
        11,
        {{"CPF", Value(kCpf)}, {"NOTAS", Value("Ligar para o cliente")}, {"IMPRE", Value("X")}});
    add_row(11, {{"CPF", Value(kCpf)}, {"NOTAS", Value("Pedir o informe do banco")}});
    add_row(11,
            {{"CPF", Value(kCpf)}, {"NOTAS", Value("Recibos do dentista")}, {"IMPRE", Value("S")}});
  }

  std::string printed(int selection, int lines = 60) {
    put_value("NROLINHAS", Value(lines));
    load(lines);
    put_value("NQUENOTA", Value(selection));
    EXPECT_TRUE(print_report_kind(9));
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

// Selection 1: the warnings' title with the phones and the status, the warnings, then the
// notes without a title of their own, and the page ends.
TEST_F(OfficeReports, AllWarningsAndNotesMatchTheExpectedFile) {
  taxpayer();
  const std::string bytes = printed(1);
  compare_with_expected(bytes, "notes_warnings_all.txt");
  const auto pages = paper(bytes);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages.back().empty()) << "the next output starts a new page";
  const auto& p = pages.front();
  EXPECT_EQ(p[2], test::cols({{1, "CPF:"},
                              {5, "111.444.777-35"},
                              {21, "Nome:MARIA DAS GRACAS FERREIRA"},
                              {66, "Term. 07"}}));
  EXPECT_EQ(p[3], test::cols({{1, "DDD"},
                              {5, "11"},
                              {9, "Celular"},
                              {17, "98765-4321"},
                              {28, "Escritorio"},
                              {39, "93210-4567"},
                              {50, "Secretaria"}}));
  EXPECT_EQ(p[4], test::cols({{5, "Situacao da declaracao "}, {29, "42"}, {33, "CONFERIDA"}}));
  EXPECT_EQ(p[7], " Aviso numero 1 do programa");
  EXPECT_EQ(p[9], test::cols({{1, "Ligar para o cliente"}, {76, "X"}}));
  EXPECT_EQ(p[10], " Pedir o informe do banco");
}

// Selections 2 to 4: which title and which lines each prints.
TEST_F(OfficeReports, EachSelectionPrintsItsTitleAndLines) {
  taxpayer();
  struct Case {
    int selection;
    const char* title;
    std::vector<std::string> lines;
  };
  for (const Case& c : {
           Case{2,
                "  AVISOS DO PROGRAMA",
                {"Aviso numero 1 do programa", "Aviso numero 2 do programa"}},
           Case{3,
                "  NOTAS PESSOAIS",
                {"Ligar para o cliente", "Pedir o informe do banco", "Recibos do dentista"}},
           Case{4, "  NOTAS PESSOAIS", {"Ligar para o cliente", "Recibos do dentista"}},
       }) {
    const auto p = paper(printed(c.selection)).front();
    SCOPED_TRACE(c.selection);
    const std::size_t title = c.selection == 2 ? 6 : 5;
    ASSERT_GT(p.size(), title + c.lines.size() + 1);
    EXPECT_EQ(LTRIM(p[title]), LTRIM(std::string(c.title)));
    EXPECT_EQ(line_starting(p, "Situacao") != "", c.selection == 2) << "the status: warnings only";
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(LTRIM(p[title + 1 + i]).substr(0, c.lines[i].size()), c.lines[i]);
    EXPECT_EQ(p[title + 1 + c.lines.size()], page().lin_div1);
    EXPECT_EQ(p.size(), title + 2 + c.lines.size());
  }
}

// A list longer than the page closes it with the divider and goes on under the same
// title on the next; a taxpayer without rows prints nothing.
TEST_F(OfficeReports, LongListsBreakUnderTheSameTitleAndNoRowsPrintNothing) {
  taxpayer(20);
  const auto pages = paper(printed(2, 20));  // pages of 20 lines
  ASSERT_EQ(pages.size(), 3u);
  for (int n : {0, 1}) {
    EXPECT_EQ(LTRIM(pages[n][6]), "AVISOS DO PROGRAMA") << n;
    EXPECT_LE(pages[n].size(), 20u) << n;
    EXPECT_EQ(pages[n].back(), page().lin_div1) << n;
  }
  EXPECT_EQ(line_starting(pages[1], "Aviso numero 20 "), " Aviso numero 20 do programa");
  reset();
  ASSERT_TRUE(ABERTURA(folder_area(11), true));
  ASSERT_TRUE(areas.current()->zap());
  areas.close(folder_area(11));
  add_row(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("SEM NOTAS")}});
  EXPECT_EQ(printed(1), "");
}

// ---- the fee list

class FeeList : public OfficeReports {
 protected:
  FeeList() {
    put_value("QUEIMP", Value(11));
    put_value("QUECON", Value(3));
    put_value("VAL_SEG", Value(1.00));
    put_value("VAL_BYTE", Value(0.50));
    put_value("VAL_MIN", Value(120.00));
  }
  void person(const char* cpf, const char* name, double seconds, double bytes, double agreed,
              const char* marked = "N") {
    add_row(9, {{"CPF", Value(cpf)},
                {"NOMECONTR", Value(name)},
                {"TEM_USO", Value(seconds)},
                {"TAM_USO", Value(bytes)},
                {"VALOREC", Value(agreed)},
                {"IMPRE", Value(marked)}});
  }
  std::vector<std::vector<std::string>> listed(int lines = 60) {
    put_value("NROLINHAS", Value(lines));
    print_device().open_in_memory();
    EXPECT_TRUE(print_report_kind(11));
    return paper(print_device().bytes());
  }
};

// Three taxpayers in name order: 150 minutes and 40 thousand bytes cost 170.00, ten minutes
// the minimum, no time nothing (not made); totals and averages over the two made.
TEST_F(FeeList, TaxpayersInNameOrderWithTotalsAndAveragesMatchTheExpectedFile) {
  person("52998224725", "ZENAIDE SOUZA", 9000, 40000, 200.00);
  person("11144477735", "ANTONIO PRADO", 600, 2000, 0);
  person("39053344705", "MARCOS SEM TEMPO", 0, 500000, 80.00);
  const auto pages = listed();
  compare_with_expected(print_device().bytes(), "fee_list.txt");
  ASSERT_EQ(pages.size(), 2u);
  const auto& p = pages.front();
  // The amounts stand right-aligned in their pictures: costs 11 wide, sizes 7, fees 13.
  EXPECT_EQ(p[4], test::cols({{1, "111.444.777-35"},
                              {16, "ANTONIO PRADO"},
                              {57, "00D00h10m"},
                              {75, "10,00"},
                              {84, "2.000"},
                              {97, "1,00"},
                              {110, "120,00"}}));
  EXPECT_EQ(p[5], test::cols({{1, "390.533.447-05"},
                              {16, "MARCOS SEM TEMPO"},
                              {57, "00D00h00m"},
                              {82, "500.000"},
                              {95, "250,00"},
                              {125, "80,00"}}))
      << "no time recorded: no fee computed";
  EXPECT_EQ(p[6].substr(0, 29), " 529.982.247-25 ZENAIDE SOUZA");
  EXPECT_EQ(
      p[8],
      test::cols({{1, "Declaracoes:Feitas     Nao     Total"}, {22, "2"}, {30, "1"}, {40, "3"}}));
  EXPECT_EQ(p[9], test::cols({{44, "TOTAIS..."},
                              {57, "00D02h40m"},
                              {82, "542,000"},
                              {110, "290,00"},
                              {124, "280,00"}}));
  EXPECT_EQ(p[10], test::cols({{40, "MEDIAS......."},
                               {57, "00D01h20m"},
                               {83, "21,000"},
                               {110, "145,00"},
                               {124, "100,00"}}))
      << "the averages of the two declarations made";
}

// The marked taxpayers only when the marked ones are printed; a folder where nobody
// recorded time averages nothing; a long list closes each page with its totals.
TEST_F(FeeList, MarkedOnlyNoTimeAndPageTotals) {
  person("52998224725", "ZENAIDE SOUZA", 0, 1000, 0, "S");
  person("11144477735", "ANTONIO PRADO", 0, 2000, 0);
  put_value("QUECON", Value(2));
  auto p = listed().front();
  EXPECT_EQ(line_starting(p, "111.444.777-35"), "");
  EXPECT_NE(line_starting(p, "529.982.247-25"), "");
  EXPECT_EQ(line_starting(p, "MEDIAS"), test::cols({{40, "MEDIAS......."}, {57, "00D00h00m"}}));
  put_value("QUECON", Value(3));
  for (const char* cpf :
       {"00000000191", "00000000272", "00000000353", "00000000434", "00000000515", "00000000604"})
    person(cpf, "OUTRO", 60, 1000, 0);
  const auto pages = listed(12);  // six taxpayers a page
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(line_starting(pages[0], "Declaracoes:Feitas"), "");
  EXPECT_EQ(line_starting(pages[0], "MEDIAS"), "");
  EXPECT_EQ(LTRIM(pages[1][0]).substr(0, 20), "Relacao dos contribu");
  EXPECT_NE(line_starting(pages[1], "MEDIAS"), "");
}

// ---- the cadastre list

class Cadastre : public FeeList {
 protected:
  Cadastre() {
    put_value("QUEIMP", Value(12));
    put_value("QUEMOD", Value(2));
  }
  void registered(const char* cpf, const char* name, int status, double tax, const char* month) {
    add_row(9, {{"CPF", Value(cpf)},
                {"NOMECONTR", Value(name)},
                {"TIPOEND", Value("RUA")},
                {"ENDERECO", Value("DAS FLORES")},
                {"NUMERO", Value("12")},
                {"BAIRRO", Value("CENTRO")},
                {"CEP", Value("01001-000")},
                {"MUNICIPIO", Value("SAO PAULO")},
                {"UF", Value("SP")},
                {"TELEFO", Value("932104567")},
                {"NASCIMENTO", Value(make_date(1970, std::stoi(month), 5))},
                {"ESTATUS", Value(status)},
                {"IMPPGRE", Value(tax)},
                {"QTD_QUOTA", Value(3)},
                {"VALOREC", Value(150.0)},
                {"SENACESSO", Value("segredo123")},
                {"CODACESSO", Value("CODX99")}});
  }
  void three() {
    registered("52998224725", "ZENAIDE SOUZA", 42, 1200.50, "03");
    registered("11144477735", "ANTONIO PRADO", 3, -300.00, "07");
    registered("39053344705", "MARCOS ISENTO", 42, 0, "03");
    put_value("NROLINHAS", Value(60));
    print_device().open_in_memory();
    set_dividing_lines("NAO DOS");
  }
  // An answer typed after a pause, once its question is on the screen (keys typed ahead
  // of a box are not kept for it).
  void answer(std::string_view typed) {
    device.pause(50);
    device.type(typed);
  }
  void answer(const std::vector<int>& keys) {
    device.pause(50);
    for (int k : keys) device.key(k);
  }
  const std::vector<RunTaxpayer> cpfs =
      in_current_folder({"11144477735", "39053344705", "52998224725"});
};

// The short list by name and the full list of all taxpayers match their expected files;
// the full list leaves the portal credentials out unless the run asked for them.
TEST_F(Cadastre, ShortAndFullListsMatchTheExpectedFiles) {
  three();
  CadastreRun run;
  run.order = 2;
  run.short_form = true;
  ASSERT_TRUE(print_cadastre(run, cpfs));
  compare_with_expected(print_device().bytes(), "cadastre_short.txt");
  auto p = paper(print_device().bytes()).front();
  EXPECT_EQ(p[1], " RELACAO TOTAL/RESUMIDO DE PESSOAS NA PASTA pasta1");
  EXPECT_EQ(p[2], " INDEPENDENTE DO ESTATUS E INDEPENDENTE DO IMPOSTO");
  EXPECT_EQ(
      p[6],
      test::cols({{0, "ANTONIO PRADO"}, {38, "111.444.777-35"}, {53, "93210-4567"}, {64, "3"}}));
  EXPECT_EQ(LEFT(p[8], 13), "ZENAIDE SOUZA");
  EXPECT_NE(line_starting(p, "Total de contribuintes"), "");
  print_device().open_in_memory();
  run.short_form = false;
  run.order = 1;
  ASSERT_TRUE(print_cadastre(run, cpfs));
  compare_with_expected(print_device().bytes(), "cadastre_full.txt");
  const std::string full = test::page_text(paper(print_device().bytes()).front());
  EXPECT_EQ(full.find("segredo123"), std::string::npos) << full;
  EXPECT_NE(full.find("Imp. devido"), std::string::npos);
  EXPECT_NE(full.find("Restituicao"), std::string::npos);
  EXPECT_NE(full.find("Isento"), std::string::npos);
  print_device().open_in_memory();
  run.credentials = true;
  ASSERT_TRUE(print_cadastre(run, cpfs));
  const auto with = paper(print_device().bytes()).front();
  EXPECT_EQ(line_starting(with, "Senha acesso"),
            test::cols({{10, "Senha acesso"}, {23, "segredo123"}, {40, "Codigo"}, {47, "CODX99"}}));
}

// The status range and the tax filter choose the taxpayers listed.
TEST_F(Cadastre, StatusRangeAndTaxFilter) {
  three();
  struct Case {
    bool all;
    int tax;
    std::vector<std::string> names;
  };
  for (const Case& c :
       {Case{false, 1, {"MARCOS ISENTO", "ZENAIDE SOUZA"}}, Case{true, 2, {"MARCOS ISENTO"}},
        Case{true, 3, {"ANTONIO PRADO"}}, Case{true, 4, {"ZENAIDE SOUZA"}}}) {
    print_device().open_in_memory();
    CadastreRun run;
    run.order = 2;
    run.short_form = true;
    run.all_statuses = c.all;
    run.first_status = run.last_status = 42;
    run.tax = c.tax;
    ASSERT_TRUE(print_cadastre(run, cpfs));
    std::vector<std::string> names;
    const auto pages = paper(print_device().bytes());
    for (const std::string& line : pages.front())
      for (const char* n : {"ANTONIO PRADO", "MARCOS ISENTO", "ZENAIDE SOUZA"})
        if (line.rfind(n, 0) == 0) names.push_back(n);
    EXPECT_EQ(names, c.names) << c.all << " " << c.tax;
  }
}

// The fee list, in condensed pitch, rendered to PDF and read back with pdftotext holds its
// page and its text.
TEST_F(FeeList, PdfReadBack) {
  person("52998224725", "ZENAIDE SOUZA", 9000, 40000, 200.00);
  person("11144477735", "ANTONIO PRADO", 600, 2000, 0);
  listed();
  const std::string bytes = print_device().bytes();
  const std::string pdf = (root / "fees.pdf").string();
  ASSERT_TRUE(render_pdf(bytes, pdf));
  const auto sheets = test::print_file_pages(bytes);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(test::pdf_page_count(pdf), 1);
  const auto read = test::pdf_pages(pdf);
  ASSERT_EQ(read.size(), sheets.size());
  EXPECT_EQ(read[0], sheets[0]);
  EXPECT_EQ(read[0][4], "111.444.777-35 ANTONIO PRADO 00D00h10m 10,00 2.000 1,00 120,00");
}

// ---- the cadastre's birth months, credentials and labels

// Order 4 with one month, March: the title names the month and only those born in March
// are listed; a range of months names both. The portal password prints only when the run
// asked for it, and then readable (as the details window reveals it), never in the
// protected form the master keeps.
TEST_F(Cadastre, BirthMonthsAndTheCredentials) {
  three();
  const sys::Result<std::string> kept = store_secret(15, "segredo123");
  ASSERT_TRUE(kept);
  ASSERT_TRUE(ABERTURA(folder_area(9), true));
  for (bool more = areas.current()->go_top(); more && !areas.current()->eof();
       more = areas.current()->skip(1))
    ASSERT_TRUE(areas.current()->put("SENACESSO", Value(*kept)));
  ASSERT_TRUE(areas.current()->commit());
  areas.close(folder_area(9));
  struct Case {
    int months, first, last;
    bool credentials;
    const char* title;
    std::vector<std::string> names;
  };
  for (const Case& c : {
           Case{2, 3, 3, false, " NASCIDAS NO MES DE MARCO", {"MARCOS ISENTO", "ZENAIDE SOUZA"}},
           Case{3, 4, 7, true, " NASCIDAS ENTRE OS MESES DE ABRIL E JULHO", {"ANTONIO PRADO"}},
           Case{1,
                1,
                12,
                false,
                " ORGANIZADO PELO MES DE NASCIMENTO",
                {"MARCOS ISENTO", "ZENAIDE SOUZA", "ANTONIO PRADO"}},
       }) {
    SCOPED_TRACE(c.title);
    print_device().open_in_memory();
    CadastreRun run;
    run.order = 4;
    run.months = c.months;
    run.first_month = c.first;
    run.last_month = c.last;
    run.credentials = c.credentials;
    ASSERT_TRUE(print_cadastre(run, cpfs));
    const auto p = paper(print_device().bytes()).front();
    EXPECT_EQ(p[3], c.title);
    std::vector<std::string> names;
    for (const std::string& line : p)
      for (const char* n : {"ANTONIO PRADO", "MARCOS ISENTO", "ZENAIDE SOUZA"})
        if (line.rfind(std::string(" ") + n, 0) == 0) names.push_back(n);
    EXPECT_EQ(names, c.names) << "March before July, by the month";
    const std::string text = test::page_text(p);
    EXPECT_EQ(text.find(*kept), std::string::npos) << "never the stored form";
    EXPECT_EQ(text.find("segredo123") != std::string::npos, c.credentials) << text;
  }
}

// The questions of a cadastre run answered as a user does: order 4, one month (March),
// every status, any tax, and the credentials question left at its first answer, "Não".
TEST_F(Cadastre, TheRunAsksItsQuestionsOnce) {
  three();
  put_value("QUEMES", Value(1));
  answer("4\r");              // order: birth month
  answer({K_DOWN, K_ENTER});  // "Somente o Mês"
  answer("3\r");              // March
  answer({K_ENTER});          // every status
  answer("1\r");              // any tax
  answer({K_ENTER});          // the credentials: "Não"
  ASSERT_TRUE(IMPR_CAD(cpfs));
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(last_box(), "Imprime a senha e o código de acesso do portal?");
  const std::string text = test::page_text(paper(print_device().bytes()).front());
  EXPECT_NE(text.find("NASCIDAS NO MES DE MARCO"), std::string::npos) << text;
  EXPECT_EQ(text.find("ANTONIO PRADO"), std::string::npos) << text;
  EXPECT_EQ(text.find("segredo123"), std::string::npos) << text;
}

// Address labels in normal pitch with typed settings: a label of 7 lines from the top
// offset 1 at the left offset 2, two a sheet of 20 lines, so the third starts a new sheet;
// a complement that would pass column 53 goes below the street with the district.
TEST_F(Cadastre, AddressLabelsMatchTheExpectedFile) {
  three();
  ASSERT_TRUE(ABERTURA(folder_area(9), true));
  ASSERT_TRUE(seek_found(*areas.current(), Value("52998224725")));
  ASSERT_TRUE(areas.current()->put("ENDERECO", Value("DOS BANDEIRANTES PAULISTAS")));
  ASSERT_TRUE(areas.current()->put("COMPLEM", Value("BLOCO C APARTAMENTO 9")));
  ASSERT_TRUE(areas.current()->commit());
  areas.close(folder_area(9));
  CadastreRun run;
  run.model = 1;
  run.condensed = false;
  run.labels = LabelGeometry{.left = 2, .top = 1, .height = 7, .sheet = 20};
  ASSERT_TRUE(print_cadastre(run, cpfs));
  const std::string bytes = print_device().bytes();
  compare_with_expected(bytes, "cadastre_labels.txt");
  EXPECT_EQ(bytes.find(kCondensedPitch), std::string::npos) << "normal pitch";
  const auto pages = paper(bytes);
  ASSERT_EQ(pages.size(), 2u);
  const auto& p = pages.front();
  EXPECT_EQ(p[0], "") << "the labels start at the top offset";
  EXPECT_EQ(p[1], "   ANTONIO PRADO");
  EXPECT_EQ(p[2], "   RUA DAS FLORES,12");
  EXPECT_EQ(p[3], "   CENTRO");
  EXPECT_EQ(p[4], "   SAO PAULO - SP");
  EXPECT_EQ(p[5], "   01001-000");
  EXPECT_EQ(p[8], "   MARCOS ISENTO") << "seven lines a label";
  EXPECT_EQ(pages[1][1], "   ZENAIDE SOUZA");
  EXPECT_EQ(pages[1][2], "   RUA DOS BANDEIRANTES PAULISTAS,12");
  EXPECT_EQ(pages[1][3], "   BLOCO C APARTAMENTO 9 CENTRO");
  EXPECT_EQ(line_starting(p, "Total de"), "") << "labels carry no count";
  print_device().open_in_memory();
  run.condensed = true;
  ASSERT_TRUE(print_cadastre(run, cpfs));
  EXPECT_EQ(print_device().bytes().front(), kCondensedPitch) << "condensed from the first label";
}

// ---- the income-statement form

class IncomeForm : public OfficeReports {
 protected:
  IncomeForm() {
    put_value("QUEIMP", Value(13));
    put_value("CNOMERES", Value("CARLOS CONTADOR"));
  }
  void statement(const char* cpf, const char* payer, double income) {
    ASSERT_TRUE(ABERTURA(table::payroll_statements, true));
    ASSERT_TRUE(ADD_REC(5));
    dbf::Table& t = *areas.current();
    for (const auto& [name, value] : std::vector<std::pair<const char*, Value>>{
             {"CPF", Value(cpf)},
             {"NOMEFONTE", Value(payer)},
             {"CNPJFONTE", Value("11.222.333/0001-81")},
             {"RENDIMENT", Value(income)},
             {"PREVOFICA", Value(income * 0.11)},
             {"IRRETIDO", Value(income * 0.05)},
             {"ISENTOAPO", Value(1903.98)},
             {"OUTROS", Value("AUXILIO CRECHE")},
             {"VALOUTRO", Value(1200.0)},
             {"DECIMO3RO", Value(income / 12)},
             {"OUTROSEXC", Value("PLR")},
             {"VALOUTRE", Value(3000.0)},
             {"COMPLENTA", Value("PLANO DE SAUDE 2.400,00")}})
      ASSERT_TRUE(t.put(name, value)) << name;
    t.unlock();
    areas.close(table::payroll_statements);
  }
};

// One form a statement of the taxpayer, each on a page of its own, the other taxpayer's
// left out; without the payroll table the box says how to make it.
// Before its first taxpayer the run says once that the payroll statements were never
// imported, and ends; with them it asks the person in charge once, when none is known.
TEST_F(IncomeForm, TheRunChecksThePayrollTableAndAsksThePersonInChargeOnce) {
  put_value("CNOMERES", Value(""));
  device.key(K_ENTER);
  EXPECT_FALSE(ask_run_options(false));
  EXPECT_EQ(
      last_box("|"),
      "Não foi criado ainda o arquivo nesta pasta!|Para criá-lo vá em importação/comprovante.");
  statement(kCpf, "EMPRESA EXEMPLO LTDA", 1000);
  device.type("carlos contador\r");
  EXPECT_TRUE(ask_run_options(false));
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(ALLTRIM(text_value("CNOMERES")), "CARLOS CONTADOR");
  EXPECT_TRUE(ask_run_options(false)) << "known now: not asked again";
}

TEST_F(IncomeForm, OneFormAStatementMatchesTheExpectedFile) {
  add_row(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("MARIA DAS GRACAS FERREIRA")}});
  load();
  device.key(K_ENTER);
  EXPECT_FALSE(print_report_kind(13));
  EXPECT_EQ(
      last_box("|"),
      "Não foi criado ainda o arquivo nesta pasta!|Para criá-lo vá em importação/comprovante.");
  EXPECT_EQ(print_device().bytes(), "");
  statement(kCpf, "EMPRESA EXEMPLO LTDA", 60000);
  statement("52998224725", "OUTRA PESSOA SA", 1000);
  statement(kCpf, "SEGUNDA FONTE SA", 24000);
  ASSERT_TRUE(print_report_kind(13));
  const std::string bytes = print_device().bytes();
  const auto pages = paper(bytes);
  ASSERT_EQ(pages.size(), 2u);
  const std::string first = test::page_text(pages[0]);
  for (const auto& p : pages)
    EXPECT_EQ(p[0],
              "MINISTERIO DA FAZENDA                    COMPROVANTE DE RENDIMENTOS PAGOS E DE");
  EXPECT_NE(first.find("EMPRESA EXEMPLO LTDA"), std::string::npos);
  EXPECT_NE(test::page_text(pages[1]).find("SEGUNDA FONTE SA"), std::string::npos);
  EXPECT_EQ((first + test::page_text(pages[1])).find("OUTRA PESSOA"), std::string::npos);
  const std::string income = line_starting(pages[0], "01. Total dos Rendimentos");
  EXPECT_TRUE(income.starts_with("   01. Total dos Rendimentos (inclusive Férias) ")) << income;
  EXPECT_TRUE(income.ends_with(" 60.000,00")) << income;
  EXPECT_EQ(line_starting(pages[0], "07. Outros"),
            test::cols({{3, "07. Outros"}, {14, "AUXILIO CRECHE"}, {64, money14(1200)}}));
  EXPECT_EQ(LTRIM(line_starting(pages[0], "CARLOS CONTADOR")).substr(0, 15), "CARLOS CONTADOR");
  // The date of the day the form is printed stands beside the person in charge.
  std::string kept = bytes;
  const std::string today = date_text(Value(DATE()));
  for (std::size_t at; (at = kept.find(today)) != std::string::npos;)
    kept.replace(at, today.size(), "dd/mm/aaaa");
  compare_with_expected(kept, "income_statement.txt");
  // The forms rendered to PDF and read back with pdftotext: the same pages and text, the
  // accented letters of the print file's code page included.
  const std::string pdf = (root / "income.pdf").string();
  ASSERT_TRUE(render_pdf(bytes, pdf));
  const auto sheets = test::print_file_pages(bytes);
  EXPECT_EQ(test::pdf_page_count(pdf), 2);
  const auto read = test::pdf_pages(pdf);
  ASSERT_EQ(read.size(), sheets.size());
  EXPECT_EQ(read, sheets);
  EXPECT_NE(std::find(read[0].begin(), read[0].end(),
                      "01. Total dos Rendimentos (inclusive Férias) 60.000,00"),
            read[0].end());
}

// ---- media labels

class MediaLabels : public Cadastre {
 protected:
  MediaLabels() {
    put_value("QUEIMP", Value(14));
    put_value(var::CANOATUAL, Value("24"));
    put_value(var::CANOANTER, Value("23"));
    put_value("MARESQ", Value(0));
    put_value("INIFOL", Value(0));
    put_value("LINETI", Value(6));
    put_value("NRO_LIN", Value(60));
  }
  std::string labels(int model, int who, const std::vector<RunTaxpayer>& whom) {
    put_value("QUEMOD", Value(model));
    put_value("QUECON", Value(who));
    print_device().open_in_memory();
    page().qlin = 0;
    EXPECT_TRUE(print_once_per_run(14, whom)) << model;
    EXPECT_TRUE(device.script_done()) << model;
    return print_device().bytes();
  }
};

// Each model over the three taxpayers: model 1 with the label settings typed on "NAO
// DOS", model 2 on a printer (six lines a label), models 3 and 4 with the stored
// settings, their last row's left-over labels empty.
TEST_F(MediaLabels, EachModelMatchesItsExpectedFile) {
  three();
  put_value(var::NOMEIMP, Value("NAO DOS"));
  for (const char* typed : {"3\r", "2\r", "8\r", "20\r"}) answer(typed);
  compare_with_expected(labels(1, 3, cpfs), "media_labels_1.txt");
  auto p = paper(print_device().bytes());
  ASSERT_EQ(p.size(), 2u) << "two labels of 8 lines a sheet of 20 from line 2";
  EXPECT_EQ(p[0][2], "    Declaracao de ajuste anual 2024");
  EXPECT_EQ(p[0][3], "              (Ano Base 2023)");
  EXPECT_EQ(p[0][4], "    CPF : 111.444.777-35");
  EXPECT_EQ(p[0][5], "    Nome: ANTONIO PRADO");
  EXPECT_EQ(p[0][10], "    Declaracao de ajuste anual 2024") << "the next label 8 lines on";
  EXPECT_EQ(p[1][5], "    Nome: ZENAIDE SOUZA") << "the third on a new sheet at the top offset";
  put_value(var::NOMEIMP, Value("ipp://printer"));
  compare_with_expected(labels(2, 3, cpfs), "media_labels_2.txt");
  p = paper(print_device().bytes());
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0][6], " Declaracao de ajuste anual 2024 - (Ano Base 2023)");
  EXPECT_EQ(p[0][14], " Nome: ZENAIDE SOUZA");
  compare_with_expected(labels(3, 3, cpfs), "media_labels_3.txt");
  p = paper(print_device().bytes());
  EXPECT_EQ(line_starting(p[0], "--Nome"), test::cols({{1, "--Nome" + std::string(19, '-')},
                                                       {30, "--Nome" + std::string(19, '-')}}));
  EXPECT_EQ(
      line_starting(p[0], "CPF :"),
      test::cols({{1, "CPF :"}, {7, "111.444.777-35"}, {30, "CPF :"}, {36, "390.533.447-05"}}));
  EXPECT_EQ(p[0].back(), " " + std::string(25, '-')) << "the last row's second label is empty";
  compare_with_expected(labels(4, 3, cpfs), "media_labels_4.txt");
  p = paper(print_device().bytes());
  EXPECT_EQ(line_starting(p[0], "CPF :"), test::cols({{0, "CPF :"},
                                                      {7, "111.444.777-35"},
                                                      {27, "CPF :"},
                                                      {35, "390.533.447-05"},
                                                      {54, "CPF :"},
                                                      {60, "529.982.247-25"}}));
}

// One taxpayer in model 4 fills the row with three identical labels; a group's labels
// are only those of its taxpayers.
TEST_F(MediaLabels, OneTaxpayerFillsTheRowAndAGroupOnlyItsOwn) {
  three();
  auto p = paper(labels(4, 1, in_current_folder({"52998224725"}))).front();
  const std::string name = line_starting(p, "ZENAIDE");
  EXPECT_EQ(name, test::cols({{0, "ZENAIDE SOUZA"}, {27, "ZENAIDE SOUZA"}, {54, "ZENAIDE SOUZA"}}));
  p = paper(labels(3, 5, in_current_folder({"11144477735", "52998224725"}))).front();
  const std::string text = test::page_text(p);
  EXPECT_NE(text.find("ANTONIO PRADO"), std::string::npos);
  EXPECT_NE(text.find("ZENAIDE SOUZA"), std::string::npos);
  EXPECT_EQ(text.find("MARCOS ISENTO"), std::string::npos);
}

}  // namespace
}  // namespace kv
