// The page header, the page break and the income pages of the declaration printout,
// written into the print device in memory for taxpayers loaded from a real folder: the
// columns of the lines, what empty sections print in each report kind, the pages a long
// list runs over, and the print file of pages 1 and 2 of a few declarations compared with
// the expected files kept under tests/print (KV_UPDATE_EXPECTED=1 writes them anew).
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
#include "print/print.h"
#include "print/print_test_support.h"
#include "print/report.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "toolkit/paths.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Eleven bare digits, as the CPF fields store them; the printouts show them dotted, as
// 111.444.777-35 and 529.982.247-25. The first is the taxpayer of nearly every test. The second is
// usually a dependant, but two of the file tests load it as a taxpayer of its own.
constexpr const char* kAna = "11144477735";
constexpr const char* kDep = "52998224725";

// The lines of a print file page by page as paper shows them: columns kept, a lone CR
// returns the carriage so what follows is printed over the line (a blank leaves what is
// under it), pitch bytes print nothing, trailing blanks are cut.
std::vector<std::vector<std::string>> pages_of(std::string_view bytes) {
  // Starting with one page means that empty input gives one page without lines, so all_lines()
  // returns an empty vector for it.
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  std::size_t col = 0;
  // Shared by the line feed, the page break and the end of the input, so a line is trimmed in the
  // same way however it ends. The trimming is why a line can be shorter than the columns a test
  // asks for.
  auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    pages.back().push_back(line);
    line.clear();
    col = 0;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    // Text still waiting for its line feed stays on the page being left. With nothing waiting no
    // line is added, so a break right after a line feed doesn't put a blank line at the foot of
    // the page. A CR directly after the form feed is taken together with it.
    if (ch == '\x0C') {
      if (!line.empty()) end_line();
      pages.emplace_back();
      if (i + 1 < bytes.size() && bytes[i + 1] == '\r') ++i;
    } else if (ch == '\n') {
      end_line();
    } else if (ch == '\r') {
      col = 0;
    } else if (ch != '\x0F' && ch != '\x12') {
      // The carriage may stand past the end of the text, so the gap is filled with blanks before
      // the character is placed. Overprinting by example: "AB", CR, " C" gives "AC", because the
      // blank moves over the A without erasing it and the C replaces the B.
      if (col >= line.size()) line.resize(col + 1, ' ');
      if (ch != ' ') line[col] = ch;
      ++col;
    }
  }
  // A last line without a line feed still counts, while input that ends with one gets no extra
  // empty line.
  if (!line.empty()) end_line();
  return pages;
}

// Joins the pages, so an index into the result runs on across page breaks. Tests that care which
// page a line is on use pages_of() instead.
std::vector<std::string> all_lines(std::string_view bytes) {
  std::vector<std::string> out;
  for (const auto& p : pages_of(bytes)) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Finds the first line from `from` onwards that begins with `start`, or -1. Leading blanks are
// part of the match: "ESPOLIO" finds the heading of the block but not "Nome: ESPOLIO DE ANA". A
// heading that occurs twice, such as TOTAIS, needs `from` set to the line where its section
// begins.
int index_of(const std::vector<std::string>& lines, std::string_view start, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<std::size_t>(i)].rfind(start, 0) == 0) return i;
  return -1;
}
// Cuts a fixed column out of a line. A line that ends before the column gives an empty string,
// where substr alone would throw. Because trailing blanks were cut, a column can be compared with
// blanks only if something is printed to its right.
std::string at(const std::string& line, int col, int width) {
  return col < static_cast<int>(line.size())
             ? line.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width))
             : std::string();
}

// Base of the tests here: the helpers write rows into the taxpayer's folder, and printed() then
// loads them and runs the page functions on them. Rows and variables must therefore be set before
// printed() is called, unless the callback itself sets them.
class IncomePages : public test::DeclarationFolderTest {
 protected:
  // The settings each test starts from: report kind 1, pages of 60 lines and a job that isn't
  // abandoned. A test that needs another report or choice overwrites them before it prints.
  IncomePages() {
    put_value("QUEIMP", Value(1));
    put_value("QUEPAG", Value(5));
    put_value("NROLINHAS", Value(60));
    put_value("CAN_IMP", Value(false));
  }
  // Writes the two rows a taxpayer needs here: the one in table 9 carries the name and the closing
  // date and time that the page header shows, the one in table 1 carries the totals. The totals
  // are written afterwards, field by field, through set_total().
  void taxpayer(const char* cpf, const char* name,
                std::initializer_list<std::pair<const char*, Value>> totals = {}) {
    add(9, {{"CPF", Value(cpf)},
            {"NOMECONTR", Value(name)},
            {"DATAFIM", Value(make_date(2024, 3, 28))},
            {"HORAFIM", Value("14:05:09")}});
    add(1, {{"CPF", Value(cpf)}});
    for (const auto& [field, value] : totals) set_total(cpf, field, value);
  }
  // Changes a field of an existing row, so a test can print the same taxpayer again with other
  // values. It has to return void because of the ASSERT macros, and a failed one leaves just this
  // helper: the test goes on with the failure recorded.
  void set_total(const char* cpf, const char* field, const Value& value) {
    ASSERT_TRUE(ABERTURA(folder_area(1), true));
    // ABERTURA has just opened the area, and the code relies on it being the current one.
    dbf::Table* t = areas.current();
    // Scans the whole table without stopping at a match, so each row with this CPF gets the value.
    // The CPF is compared trimmed, so padding in the stored field doesn't matter. If no row
    // matches, nothing is written and nothing fails.
    for (t->go_top(); !t->eof(); t->skip(1))
      if (ALLTRIM(t->get("CPF").as_text()) == cpf) {
        ASSERT_TRUE(t->lock_row());
        ASSERT_TRUE(t->put(field, value)) << field;
      }
    t->unlock();
    areas.close(folder_area(1));
  }
  // Adds an income row for the first CPF. The amounts go to I1_4 to I1_7 in argument order, which
  // isn't the order on paper: I1_6 is printed before I1_5. Leaving `dep` empty marks the row as
  // the holder's own (I1_11 "S"); a CPF there makes it a dependant's ("N"), which the callers pair
  // with kind "D".
  void income(const char* kind, const char* payer, const char* number, double i4, double i5,
              double i6, double i7, const char* dep = "") {
    add(2, {{"CPF", Value(kAna)},
            {"I1_1", Value(kind)},
            {"I1_2", Value(payer)},
            {"I1_3", Value(number)},
            {"I1_4", Value(i4)},
            {"I1_5", Value(i5)},
            {"I1_6", Value(i6)},
            {"I1_7", Value(i7)},
            {"I1_8", Value(dep)},
            {"I1_11", Value(*dep ? "N" : "S")}});
  }
  // The code decides which list the person lands in: 3 is printed among the dependants, 99 among
  // the ALIMENTANDOS and 100 among the heirs, whose CPF goes in `heir` rather than `cpf`. The row
  // belongs to the first CPF, so a test with another taxpayer adds its own.
  void dependant(const char* name, int code, const char* cpf = "", const char* heir = "") {
    add(3, {{"CPF", Value(kAna)},
            {"NOMEDEPEN", Value(name)},
            {"CODIDEPEN", Value(code)},
            {"CPFDEPEN", Value(cpf)},
            {"CPFHERDE", Value(heir)},
            {"DATADEPEN", Value(make_date(2010, 5, 6))}});
  }
  // The print file of what `pages` writes for the loaded taxpayer.
  std::string printed(const char* cpf, const std::function<void()>& pages) {
    // Runs one print job from loading to closing. It may be called repeatedly in a test, because
    // it loads the declaration again each time and so picks up rows and totals changed since the
    // last call.
    Declaration d(51);
    BatchTables tables;
    Notices notices;
    // EXPECT and not ASSERT, since this function returns a string. After a failed load the job
    // still runs, so look at this failure first when later ones follow.
    EXPECT_TRUE(load_for_print(cpf, tables, notices));
    print_device().open_in_memory();
    // Page state and subtotals outlive a job, so they are cleared before each one; otherwise the
    // line counter and sums of the previous print would carry over. They are not cleared
    // afterwards, which lets tests read page() once printed() has returned.
    page() = PageState{};
    subtotals() = Subtotals{};
    // The widths of the dividing lines are taken from the destination here, so NOMEIMP has to be
    // set before the call, not inside the callback.
    set_dividing_lines(text_value(var::NOMEIMP));
    pages();
    std::string out = print_device().bytes();
    d.close_copies();
    return out;
  }
};

TEST_F(IncomePages, DividingLinesFollowTheDestination) {
  struct Case {
    const char* destination;
    std::size_t div1, div2, div3;
  };
  // Expected lengths of the three dividing lines. The first and second depend on the destination,
  // 80 and 135 against 79 and 132; the third stays at 105.
  const Case cases[] = {
      {"NAO DOS", 80, 135, 105}, {"HP_LaserJet", 79, 132, 105}, {"Sem Impressora", 79, 132, 105}};
  taxpayer(kAna, "ANA");
  for (const Case& c : cases) {
    put_value(var::NOMEIMP, Value(c.destination));
    const auto pages = pages_of(printed(kAna, [] {
      FOLHA(99);  // no such kind: only the page state is set
      CABEC_PAG(2);
    }));
    EXPECT_EQ(page().lin_div1, std::string(c.div1, '-')) << c.destination;
    EXPECT_EQ(page().lin_div2, std::string(c.div2, '-')) << c.destination;
    EXPECT_EQ(page().lin_div3, std::string(c.div3, '-')) << c.destination;
    // Header kind 2 closes the page with a condensed line, then heads the next one.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][0], std::string(c.div2, '-'));
    ASSERT_GE(pages[1].size(), 10u);
    EXPECT_EQ(pages[1][0], std::string(c.div1, '-'));
    EXPECT_EQ(pages[1][5], std::string(c.div1, '-'));
    EXPECT_EQ(pages[1][6], std::string(c.div2, '-'));
    EXPECT_EQ(pages[1][7], "DEPENDENTES");
    EXPECT_EQ(pages[1][9], std::string(c.div2, '-'));
  }
}

TEST_F(IncomePages, DispatcherSendsEachKindToItsPrinterAndSetsTheBalanceSheetFlag) {
  taxpayer(kAna, "ANA");
  std::vector<int> asked;
  // The printer installed here notes the kind instead of printing, which shows what FOLHA passes
  // on. Returning true reports the section as done, and the EXPECT_TRUE below relies on that.
  set_section_printer([&](int kind) {
    asked.push_back(kind);
    return true;
  });
  const std::string bytes = printed(kAna, [] {
    // Kind 7 is the variable-income statement, printed here: nothing for a taxpayer
    // without variable-income lines. Kind 6 asks which gains (the statements' tests).
    for (int kind = 7; kind <= 15; ++kind) EXPECT_TRUE(FOLHA(kind)) << kind;
    // Numbers that aren't a kind are refused before the section printer is reached: neither 0 nor
    // 19 appears in `asked`.
    EXPECT_FALSE(FOLHA(0));
    EXPECT_FALSE(FOLHA(19));
  });
  // The installed function holds a reference to `asked`, a local of this test, so it is taken out
  // as soon as the job is over.
  set_section_printer({});
  EXPECT_EQ(asked, (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(bytes, "") << "those kinds write nothing of their own";
  struct Case {
    int report, choice;
    bool balance;
  };
  // The flag depends on report and choice together: choice 2 clears it in report 1 but sets it in
  // report 3. What FOLHA(17) prints is ignored, and the flag is read after the job has ended.
  const Case cases[] = {{1, 1, true},   {1, 2, false}, {2, 3, false}, {1, 4, true},
                        {2, 10, false}, {2, 9, true},  {3, 2, true}};
  for (const Case& c : cases) {
    put_value("QUEIMP", Value(c.report));
    put_value("QUEPAG", Value(c.choice));
    printed(kAna, [] { FOLHA(17); });
    EXPECT_EQ(flag_value("LIMPBAL"), c.balance) << c.report << "/" << c.choice;
  }
  // An abandoned job prints nothing more.
  put_value("CAN_IMP", Value(true));
  EXPECT_EQ(printed(kAna, [] { EXPECT_FALSE(FOLHA(1)); }), "");
  put_value("CAN_IMP", Value(false));
}

TEST_F(IncomePages, HeaderNamesTheTaxpayerTheYearAndTheKindOfDeclaration) {
  struct Case {
    const char* final_estate;
    const char* departure;
    const char* title;
  };
  // The third case settles the precedence: with both marks set, the final estate wins over the
  // departure.
  const Case cases[] = {{"N", "N", "DECLARACAO DE AJUSTE ANUAL"},
                        {"S", "N", "DECLARACAO DE FINAL DE ESPOLIO"},
                        {"S", "S", "DECLARACAO DE FINAL DE ESPOLIO"},
                        {"N", "S", "DECLARACAO DE SAIDA DEFINITIVA"}};
  // The blanks around the name are deliberate: the header has to print it trimmed.
  taxpayer(kAna, "  ANA MARIA  ");
  for (const Case& c : cases) {
    set_total(kAna, "DECFINAL", Value(c.final_estate));
    set_total(kAna, "DECSAIDA", Value(c.departure));
    const auto lines = all_lines(printed(kAna, [] { CABEC_PAG(0); }));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Nome: ANA MARIA");
    // The right-hand text begins in column 44 on both lines: "CPF:  " takes 6 columns, the dotted
    // number 14 and the gap 24, while the title below is padded to 44.
    EXPECT_EQ(lines[2],
              "CPF:  111.444.777-35" + std::string(24, ' ') + "IMPOSTO DE RENDA - PESSOA FISICA");
    EXPECT_EQ(lines[3].substr(0, 44), PADR(c.title, 44)) << c.title;
    // Both years come from the same variables the header uses, with "20" put before their two
    // digits, so the test doesn't depend on a fixed year.
    EXPECT_EQ(lines[3].substr(44), "EXERCICIO 20" + text_value(var::CANOATUAL) +
                                       " Ano-Calendario 20" + text_value(var::CANOANTER));
    EXPECT_EQ(lines[4], "Atualizado no dia 28/03/2024 - 14:05:09");
    EXPECT_EQ(page().qlin, 6);
  }
}

TEST_F(IncomePages, PageBreakComesOnlyWhenTheLinesDoNotFit) {
  taxpayer(kAna, "ANA");
  struct Case {
    int qlin, lines;
    bool breaks;
  };
  // A page holds 60 lines, and filling it exactly is allowed: 54+6 and 55+5 make 60 and stay,
  // while 55+6 makes 61 and breaks. At 60 even one more line needs a new page.
  const Case cases[] = {{54, 6, false}, {55, 5, false}, {55, 6, true}, {60, 1, true}};
  for (const Case& c : cases) {
    bool broke = false;
    const std::string bytes = printed(kAna, [&] {
      CABEC_PAG(0);
      // Moves the counter forward instead of printing dozens of lines. It is set one short because
      // printing ULTIMA uses a line: for 54 the text lands in index 53, and PULA_PAG is then asked
      // with the counter at 54.
      page().qlin = c.qlin - 1;
      put_line(0, "ULTIMA");
      broke = PULA_PAG(c.lines);
      put_line(0, "DEPOIS");
    });
    EXPECT_EQ(broke, c.breaks) << c.qlin << "+" << c.lines;
    const auto pages = pages_of(bytes);
    ASSERT_EQ(pages.size(), c.breaks ? 2u : 1u);
    EXPECT_EQ(pages[0][static_cast<std::size_t>(c.qlin) - 1], "ULTIMA")
        << "the last line stays on its page";
    if (!c.breaks) {
      EXPECT_EQ(pages[0][static_cast<std::size_t>(c.qlin)], "DEPOIS");
    }
    if (c.breaks) {
      EXPECT_EQ(pages[1][1], "Nome: ANA");
      EXPECT_EQ(pages[1][6], "DEPOIS") << "the header takes lines 0 to 5";
    }
  }
}

TEST_F(IncomePages, PageHeaderKindsCloseThePageWithTheirSubtotals) {
  taxpayer(kAna, "ANA");
  const std::string bytes = printed(kAna, [] {
    CABEC_PAG(0);
    // Four different amounts, so that two swapped columns would show. The subtotals are set after
    // the first header and before CABEC_PAG(1), which prints them at the foot of the page it
    // closes.
    subtotals().i1_4 = 1234.5;
    subtotals().i1_5 = 10;
    subtotals().i1_6 = 20;
    subtotals().i1_7 = 30;
    CABEC_PAG(1);
    // The debts' subtotals are set while page two is open, so CABEC_PAG(4) prints them there and
    // page three begins with the heading of the debts. I8_3 is looked for at column 89 and I8_7 at
    // column 119.
    subtotals().i8_3 = 100;
    subtotals().i8_4 = 200;
    subtotals().i8_7 = 300;
    CABEC_PAG(4);
  });
  const auto pages = pages_of(bytes);
  ASSERT_EQ(pages.size(), 3u);
  const std::vector<std::string>& first = pages[0];
  const int partial = index_of(first, "VALORES PARCIAIS");
  ASSERT_GE(partial, 0);
  const std::string& l = first[static_cast<std::size_t>(partial)];
  EXPECT_EQ(at(l, 64, 14), "      1.234,50");
  EXPECT_EQ(at(l, 81, 14), "         20,00");  // social security before tax withheld
  EXPECT_EQ(at(l, 102, 14), "         10,00");
  EXPECT_EQ(at(l, 117, 14), "         30,00");
  EXPECT_EQ(first[static_cast<std::size_t>(partial) + 1], std::string(135, '-'));
  // The continuation header of the company income on the next page.
  EXPECT_EQ(pages[1][7], "RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS PELO TITULAR");
  EXPECT_EQ(at(pages[1][9], 63, 15), "DE PES.JURIDICA");
  const int debt = index_of(pages[1], "  SUBTOTAL");
  ASSERT_GE(debt, 0);
  EXPECT_EQ(at(pages[1][static_cast<std::size_t>(debt)], 89, 14), "        100,00");
  EXPECT_EQ(at(pages[1][static_cast<std::size_t>(debt)], 119, 14), "        300,00");
  EXPECT_EQ(pages[2][7], "DIVIDAS E ONUS REAIS");
}

TEST_F(IncomePages, CompanyIncomeEmptyInOneKindIsATableOfZerosInTheOther) {
  taxpayer(kAna, "ANA");
  // A source with four zero amounts: the row exists, yet there is nothing to declare in it.
  income("J", "EMPRESA SEM VALOR", "12345678000195", 0, 0, 0, 0);
  struct Case {
    int kind;
    const char* everything;
    bool table;
    bool row;
  };
  // Report 1 prints a sentence instead of the table. Report 2 prints the table with its totals but
  // skips the zero row, unless IMPTUDO is "S", which brings the row in as well.
  const Case cases[] = {{1, "N", false, false}, {2, "N", true, false}, {2, "S", true, true}};
  for (const Case& c : cases) {
    put_value("QUEIMP", Value(c.kind));
    put_value("IMPTUDO", Value(c.everything));
    const auto lines = all_lines(printed(kAna, [] { TRIBUPJ(0); }));
    const int title =
        index_of(lines, "RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS PELO TITULAR");
    // TRIBUPJ prints no page header of its own, so the section title is the first line of the
    // output.
    ASSERT_EQ(title, 0);
    EXPECT_EQ(lines[1], std::string(80, '-'));
    // The sentence and the table exclude each other, so the third line must be the sentence
    // exactly when no table is expected.
    EXPECT_EQ(lines[2] == "Sem informacoes", !c.table) << c.kind;
    EXPECT_EQ(index_of(lines, "TOTAIS") >= 0, c.table) << c.kind;
    EXPECT_EQ(index_of(lines, " EMPRESA SEM VALOR") >= 0, c.row) << c.kind << c.everything;
  }
}

TEST_F(IncomePages, CompanyIncomeRowsAndTotalsStandInTheirColumns) {
  taxpayer(kAna, "ANA");
  income("J", "PRIMEIRA LTDA", "12345678000195", 50000, 4000, 5000, 3000);
  income("J", "SEGUNDA SA", "98765432000198", 1000.25, 0, 0, 0);
  income("D", "FONTE DO FILHO", "11222333000181", 2000, 100, 0, 0, kDep);
  const auto lines = all_lines(printed(kAna, [] { TRIBUPJ(0); }));
  const int first = index_of(lines, " PRIMEIRA LTDA");
  ASSERT_GE(first, 0);
  const std::string& row = lines[static_cast<std::size_t>(first)];
  EXPECT_EQ(at(row, 46, 14), "     50.000,00");
  // I1_6 (5.000,00) stands left of I1_5 (4.000,00), although income() takes them the other way
  // round.
  EXPECT_EQ(at(row, 64, 14), "      5.000,00");
  EXPECT_EQ(at(row, 81, 14), "      4.000,00");
  EXPECT_EQ(at(row, 102, 14), "      3.000,00");
  EXPECT_EQ(lines[static_cast<std::size_t>(first) + 1], "     CNPJ/CPF:  12345678000195");
  const int totals = index_of(lines, "TOTAIS");
  ASSERT_GT(totals, first);
  // 50.000,00 + 1.000,25 = 51.000,25; the 2.000,00 of the dependant's source stays out and is
  // totalled in its own section. The total is 15 wide from column 45 and the rows are 14 wide from
  // column 46, so their last digits stand under each other.
  EXPECT_EQ(at(lines[static_cast<std::size_t>(totals)], 45, 15), "      51.000,25");
  EXPECT_EQ(at(lines[static_cast<std::size_t>(totals)], 81, 15), "       4.000,00");
  const int dep =
      index_of(lines, "RENDIMENTOS TRIBUTAVEIS RECEBIDOS DE PESSOAS JURIDICAS PELOS DEPENDENTES");
  ASSERT_GT(dep, totals);
  const int child = index_of(lines, " FONTE DO FILHO", dep);
  ASSERT_GT(child, dep);
  EXPECT_EQ(lines[static_cast<std::size_t>(child) + 2],
            "          CPF do dependente:   529.982.247-25");
  // The search starts at the dependants' title, because the first TOTAIS in the output belongs to
  // the holder.
  const int dep_totals = index_of(lines, "TOTAIS", dep);
  EXPECT_EQ(at(lines[static_cast<std::size_t>(dep_totals)], 45, 15), "       2.000,00");
}

TEST_F(IncomePages, MonthlyGridTotalsLeaveTheDeductionsColumnBlank) {
  taxpayer(kAna, "ANA");
  // The due column the row was written with (99,00) is the print load's to compute.
  add(12, {{"CPF", Value(kAna)},
           {"CPFDEPEN", Value("")},
           {"I2_101", Value(4000.0)},
           {"I2_112", Value(500.0)},
           {"I2_201", Value(300.0)},
           {"I2_401", Value(200.0)},
           {"I2_501", Value(150.0)},
           {"I2_601", Value(99.0)}});
  // Works out January's due from the same amounts as the row: 4000 received, 300 from abroad, 200
  // of deductions. The check that it exceeds 99 makes sure the stored 99,00 can't be mistaken for
  // the computed figure further down.
  const double due = tax::leao_month_tax(1, 4000, 300, 0, 200);
  ASSERT_GT(due, 99);
  struct Case {
    bool paid_only;
    const char* marks;
  };
  // The asterisk marks the column the report goes by: the tax paid when SO_REC is true, the tax
  // due when it is false. The amounts in the grid are the same in both runs.
  for (const Case& c : {Case{true, "LEAO PAGO* LEAO DEV."}, Case{false, "LEAO PAGO  LEAO DEV.*"}}) {
    const auto lines = all_lines(printed(kAna, [&] {
      put_value("SO_REC", Value(c.paid_only));
      QUADRO2(1);
    }));
    ASSERT_GE(lines.size(), 17u);
    EXPECT_EQ(lines[0], "RENDIMENTOS TRIBUTAVEIS RECEBIDO DE P. FISICAS E EXTERIOR PELO TITULAR");
    EXPECT_NE(lines[2].find(c.marks), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].substr(0, 42), "  MES  PES. FISICA  EXTERIOR   LIVRO CAIXA");
    EXPECT_EQ(lines[3].substr(0, 6), "01-Jan");
    EXPECT_EQ(at(lines[3], 7, 11), "   4.000,00");
    EXPECT_EQ(at(lines[3], 43, 11), "     200,00");
    EXPECT_EQ(lines[14].substr(0, 6), "12-Dez");
    const std::string& totals = lines[16];
    EXPECT_EQ(totals.substr(0, 6), "TOTAIS");
    EXPECT_EQ(at(totals, 7, 11), "   4.500,00");
    EXPECT_EQ(at(totals, 19, 11), "     300,00");
    EXPECT_EQ(at(totals, 43, 11), std::string(11, ' ')) << "the deductions have no total";
    EXPECT_EQ(at(totals, 55, 11), "     150,00");
    // The expected total is January's due alone, so December's 500,00 must not add to it.
    EXPECT_EQ(at(totals, 67, 11), TRANSFORM(Value(due), "@Ez 9999,999.99"));
  }
  // Report kind 1 says an empty grid is empty.
  put_value("QUEIMP", Value(1));
  const auto empty = all_lines(printed(kAna, [] {
    // Moves the loaded copy past its last row, so the grid finds nothing to print although the
    // folder still holds the row. The pointer is tested first because copy() can return none.
    if (dbf::Table* t = declaration().copy(table::carne_leao_months)) t->go_bottom(), t->skip(1);
    QUADRO2(1);
  }));
  EXPECT_EQ(empty[2], "Sem Informacoes");
}

TEST_F(IncomePages, ALongDependantListRepeatsItsHeadOnTheNextPage) {
  taxpayer(kAna, "ANA");
  // More people than a page has lines, so the list has to break. They share one CPF, and the count
  // of 60 below therefore also shows that rows aren't merged by it.
  for (int i = 1; i <= 60; ++i) dependant(("FILHO " + std::to_string(i)).c_str(), 3, kDep);
  dependant("PENSIONISTA", 99);
  const auto pages = pages_of(printed(kAna, [] {
    CABEC_PAG(0);
    LISTA_DEPEN();
  }));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0][6], "DEPENDENTES");
  EXPECT_EQ(pages[0][9], std::string(135, '-'));
  const std::vector<std::string>& next = pages[1];
  EXPECT_EQ(next[7], "DEPENDENTES");
  EXPECT_EQ(next[8], "CODIGO" + std::string(24, ' ') + "NOME" + std::string(51, ' ') +
                         "DATA DE NASCIMENTO" + std::string(16, ' ') + "CPF");
  // Every dependant printed once, the alimentando only in his own list.
  int children = 0;
  for (const auto& p : pages)
    for (const std::string& l : p)
      if (l.find("FILHO ") != std::string::npos) ++children;
  EXPECT_EQ(children, 60);
  const int list = index_of(next, "ALIMENTANDOS");
  ASSERT_GE(list, 0);
  EXPECT_EQ(at(next[static_cast<std::size_t>(list) + 4], 1, 11), "PENSIONISTA");
  EXPECT_EQ(at(next[static_cast<std::size_t>(list) + 4], 70, 9), "No Brasil");
  // The names gathered for later pages hold both lists: the 60 children and the alimentando.
  EXPECT_EQ(dependant_names().size(), 61u);
}

TEST_F(IncomePages, FinalEstatePrintsTheEstateBlockAndTheHeirs) {
  // DECFINAL turns the declaration into that of an estate, and DECJUDI comes with the court
  // details, which are looked for below the inventory's executor.
  taxpayer(kAna, "ESPOLIO DE ANA",
           {{"DECFINAL", Value("S")},
            {"DECJUDI", Value("S")},
            {"CPFINVENT", Value(kDep)},
            {"NOMINVENT", Value("INVENTARIANTE")},
            {"NROPROCES", Value("0001234-55")},
            {"COMARCA", Value("SAO PAULO")},
            {"DATAPARTI", Value(make_date(2023, 8, 1))}});
  dependant("HERDEIRO UM", 100, "", "52998224725");
  const auto lines = all_lines(printed(kAna, [] { PAGINA1(1); }));
  EXPECT_EQ(lines[3].substr(0, 30), "DECLARACAO DE FINAL DE ESPOLIO");
  const int estate = index_of(lines, "ESPOLIO");
  ASSERT_GT(estate, 0);
  EXPECT_EQ(lines[static_cast<std::size_t>(estate) + 3].substr(0, 26),
            "CPF  529.982.247-25  Nome ");
  const int court = index_of(lines, "INFORMACOES SOBRE A DECISAO JUDICIAL");
  ASSERT_GT(court, estate);
  EXPECT_EQ(at(lines[static_cast<std::size_t>(court) + 2], 22, 10), "0001234-55");
  EXPECT_EQ(at(lines[static_cast<std::size_t>(court) + 2], 56, 9), "SAO PAULO");
  EXPECT_EQ(at(lines[static_cast<std::size_t>(court) + 4], 26, 10), "01/08/2023");
  const int heirs = index_of(lines, "HERDEIROS");
  ASSERT_GT(heirs, court);
  // The heir's CPF comes from CPFHERDE, since the row was written with CPFDEPEN empty.
  EXPECT_EQ(lines[static_cast<std::size_t>(heirs) + 4],
            " 529.982.247-25" + std::string(35, ' ') + "HERDEIRO UM");
  EXPECT_TRUE(dependant_names().empty()) << "heirs are not dependants";
}

TEST_F(IncomePages, SourceDetailListsEachRowOnceUnderItsOwner) {
  taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)},
          {"I1_1", Value("J")},
          {"I1_2", Value("BANCO DO TITULAR")},
          {"I1_3", Value("1")},
          {"I1_38", Value(120.0)},
          {"I1_11", Value("S")}});
  add(2, {{"CPF", Value(kAna)},
          {"I1_1", Value("D")},
          {"I1_2", Value("BANCO DO FILHO")},
          {"I1_3", Value("2")},
          {"I1_38", Value(30.0)},
          {"I1_8", Value(kDep)},
          {"I1_11", Value("N")}});
  add(2, {{"CPF", Value(kAna)},
          {"I1_1", Value("A")},
          {"I1_2", Value("ACUMULADO")},
          {"I1_3", Value("3")},
          {"I1_38", Value(7.0)},
          {"I1_11", Value("S")}});
  // No I1_38 in this row, so the detail must leave it out: of the four sources added, three are
  // printed.
  add(2, {{"CPF", Value(kAna)},
          {"I1_1", Value("J")},
          {"I1_2", Value("SEM VALOR")},
          {"I1_3", Value("4")},
          {"I1_11", Value("S")}});
  const auto lines = all_lines(printed(kAna, [] { TRIBUPJ(18); }));
  ASSERT_EQ(lines.size(), 4u) << "one column line and the three rows with a value";
  EXPECT_EQ(lines[0],
            "  CPF           CNPJ               Fonte Pagadora                     VALOR");
  EXPECT_EQ(lines[1].substr(0, 14), "111.444.777-35");
  EXPECT_EQ(at(lines[1], 35, 16), "BANCO DO TITULAR");
  EXPECT_EQ(at(lines[1], 61, 14), "        120,00");
  // The holder's two sources stand together and the dependant's comes last, although it was added
  // between them.
  EXPECT_EQ(at(lines[2], 35, 9), "ACUMULADO");
  EXPECT_EQ(lines[3].substr(0, 14), "529.982.247-25");
}

TEST_F(IncomePages, PaymentsOfACodeRangeNameTheDependant) {
  taxpayer(kAna, "ANA");
  dependant("FILHA", 3, kDep);
  // The payment with code 21 is added before the one with code 2, so the expected order below
  // shows that the list is sorted by code.
  add(6, {{"CPF", Value(kAna)},
          {"I6_3", Value(21)},
          {"I6_1", Value("CLINICA")},
          {"I6_4", Value(800.0)}});
  add(6, {{"CPF", Value(kAna)},
          {"I6_3", Value(2)},
          {"I6_1", Value("ESCOLA")},
          {"I6_2", Value("11222333000181")},
          {"I6_4", Value(5000.0)},
          {"I6_5", Value(10.0)},
          {"I6_6", Value(1)}});
  struct Case {
    int first, last;
    std::vector<std::string> starts;
  };
  // The full range shows both payments, with the dependant's name directly under the one that
  // carries I6_6; 10 to 30 leaves code 2 out; 40 to 50 matches nothing and gets the sentence.
  const Case cases[] = {
      {1,
       99,
       {" 2      ESCOLA", "        Nome do dependente/alimentando:  FILHA", "21      CLINICA"}},
      {10, 30, {"21      CLINICA"}},
      {40, 50, {"Sem informacoes"}},
  };
  for (const Case& c : cases) {
    const auto lines = all_lines(printed(kAna, [&] { REL_PAGAMENTO(c.first, c.last); }));
    ASSERT_GE(lines.size(), 2u + c.starts.size());
    EXPECT_EQ(lines[0], "PAGAMENTOS E DOACOES EFETUADOS");
    const std::size_t from = c.starts[0] == "Sem informacoes" ? 2 : 4;
    for (std::size_t i = 0; i < c.starts.size(); ++i)
      EXPECT_EQ(lines[from + i].substr(0, c.starts[i].size()), c.starts[i]) << c.first;
    if (c.first == 1) {
      EXPECT_EQ(at(lines[4], 65, 14), "11222333000181");
      EXPECT_EQ(at(lines[4], 88, 14), "      5.000,00");
      EXPECT_EQ(at(lines[4], 117, 14), "         10,00");
    }
  }
  // Only the payments asked, and none in the range: nothing at all.
  put_value("QUEPAG", Value(7));
  put_value("CSOPAG", Value("N"));
  EXPECT_EQ(printed(kAna, [] { REL_PAGAMENTO(40, 50); }), "");
}

TEST_F(IncomePages, IndividualsIncomeSumsEachPayerMonthByMonth) {
  taxpayer(kAna, "ANA");
  auto row = [&](const char* kind, const char* payer, const char* number, int month, double v,
                 const char* dep) {
    // Builds the month's field name: I1_401 for January, I1_412 for December. Months below 10 need
    // the extra zero, or January would become I1_41. The amount goes both there and into I1_4.
    const std::string m = (month < 10 ? "I1_40" : "I1_4") + std::to_string(month);
    add(2, {{"CPF", Value(kAna)},
            {"I1_1", Value(kind)},
            {"I1_2", Value(payer)},
            {"I1_3", Value(number)},
            {"I1_4", Value(v)},
            {m.c_str(), Value(v)},
            {"I1_8", Value(dep)},
            {"I1_11", Value(*dep ? "N" : "S")},
            {"DT_LC", Value(make_date(2023, month, 10))}});
  };
  // Two January receipts from one payer must be printed as a single 1.500,00. With 250,00 in
  // December that payer comes to 1.750,00, and the other payer's 80,00 brings the holder's
  // receipts to 1.830,00. The dependant's 60,00 belongs to a section of its own.
  row("F", "INQUILINO A", "22233344405", 1, 1000, "");
  row("F", "INQUILINO A", "22233344405", 1, 500, "");
  row("F", "INQUILINO A", "22233344405", 12, 250, "");
  row("F", "PACIENTE B", "11144477735", 5, 80, "");
  row("L", "ALUGUEL SALA", "33344455506", 2, 300, "");
  row("F", "ALUNO C", "44455566607", 3, 60, kDep);
  // With "3" both receipts and expenses are printed; "1", used at the end, leaves the receipts
  // alone.
  put_value("NOQUE", Value("3"));
  const auto lines = all_lines(printed(kAna, [] { individuals_income(); }));
  const int holder = index_of(lines, " Rendimento recebido de pessoa fisica pelo titular");
  ASSERT_EQ(holder, 6);
  // Payers in the order of their numbers: B (111...) before A (222...).
  EXPECT_EQ(lines[8], "PACIENTE B");
  EXPECT_EQ(lines[9], "CPF titular   111.444.777-35");
  const int a = index_of(lines, "INQUILINO A");
  ASSERT_GT(a, 8);
  // An amount stands four columns right of its month: 0 and 4 for January, 57 and 61 for December
  // two lines further down.
  EXPECT_EQ(at(lines[static_cast<std::size_t>(a) + 2], 0, 3), "Jan");
  EXPECT_EQ(at(lines[static_cast<std::size_t>(a) + 2], 4, 14), "      1.500,00");
  EXPECT_EQ(at(lines[static_cast<std::size_t>(a) + 4], 57, 3), "Dez");
  EXPECT_EQ(at(lines[static_cast<std::size_t>(a) + 4], 61, 14), "        250,00");
  EXPECT_EQ(at(lines[static_cast<std::size_t>(a) + 5], 62, 15), "       1.750,00");
  const int receipts = index_of(lines, std::string(47, ' ') + "Total receita");
  ASSERT_GT(receipts, a);
  EXPECT_EQ(at(lines[static_cast<std::size_t>(receipts)], 62, 15), "       1.830,00");
  const int expenses = index_of(lines, " Despesas do Livro caixa pagas pelo titular");
  ASSERT_GT(expenses, receipts);
  EXPECT_EQ(lines[static_cast<std::size_t>(expenses) + 2], "ALUGUEL SALA");
  const int dependants = index_of(lines, " Rendimento recebido de pessoa fisica pelo dependente");
  ASSERT_GT(dependants, expenses);
  EXPECT_EQ(lines[static_cast<std::size_t>(dependants) + 2], " Dependente CPF 529.982.247-25");
  EXPECT_EQ(lines[static_cast<std::size_t>(dependants) + 4], "ALUNO C");
  EXPECT_EQ(index_of(lines, " Despesas do Livro caixa pagas pelo dependente"), -1)
      << "the dependant has no expenses";
  // Receipts only: no expenses section.
  put_value("NOQUE", Value("1"));
  EXPECT_EQ(index_of(all_lines(printed(kAna, [] { individuals_income(); })), " Despesas do Livro"),
            -1);
}

// The run asks the options of the payments page and prints only the payments of the code
// range typed; the job is shown in the editor (a stand-in that returns at once).
TEST_F(IncomePages, TheRunAsksForThePaymentsOfACodeRange) {
  taxpayer(kAna, "ANA");
  // Codes 21 and 26 lie inside the range typed below, 2 and 36 on either side of it, so both ends
  // of the filter are tested.
  for (int code : {2, 21, 26, 36})
    add(6, {{"CPF", Value(kAna)},
            {"I6_3", Value(code)},
            {"I6_1", Value("PAGO " + std::to_string(code))},
            {"I6_4", Value(10.0 * code)}});
  test::EnvSetting editor{"KV_EDITOR", "/bin/true"};
  put_value(var::NOMEIMP, Value("Sem Impressora"));
  put_value("QUEIMP", Value(1));
  put_value("QUEPAG", Value(7));
  put_value("QUECON", Value(1));
  // The keys are queued before the run starts and are taken in the order of its questions. A
  // question added or moved in the run means changing this script too; script_done() below checks
  // that no key was left over.
  device.key('N');  // payments alone
  device.type("20");
  device.key(K_ENTER);
  device.type("30");
  device.key(K_ENTER);
  {
    Declaration d(51);
    EXPECT_TRUE(FAZIMP({kAna}));
  }
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(text_value("CSOPAG"), "N");
  EXPECT_EQ(int_value("NDESINI"), 20);
  EXPECT_EQ(int_value("NDESFIM"), 30);
  // FAZIMP prints to a real file, not to the device in memory, so the result is read back from
  // disk.
  const auto lines = all_lines(test::read_file(native_path(print_file_name())));
  EXPECT_EQ(index_of(lines, "PAGAMENTOS E DOACOES EFETUADOS"), 6) << "the payments open the page";
  EXPECT_GE(index_of(lines, "21      PAGO 21"), 0);
  EXPECT_GE(index_of(lines, "26      PAGO 26"), 0);
  EXPECT_EQ(index_of(lines, " 2      PAGO 2"), -1);
  EXPECT_EQ(index_of(lines, "36      PAGO 36"), -1);
  EXPECT_EQ(index_of(lines, "RENDIMENTOS ISENTOS"), -1) << "nothing but the payments";
}

// The options of the report kinds, asked before the run as the user answers them: the
// pre-printed DARF's offset, the notes and the status range of several taxpayers (a range
// that ends below its start is refused), the letter by its name and the user of the usage
// report. Each answer is left where the report reads it.
TEST_F(IncomePages, TheRunAsksTheOptionsOfEachReportKind) {
  put_value("QUEIMP", Value(5));
  put_value("QUEMOD", Value(3));
  device.type("12");
  device.key(K_ENTER);
  EXPECT_TRUE(ask_run_options(false));
  EXPECT_EQ(int_value("NDESLOC"), 12);

  put_value("QUEIMP", Value(9));
  // The menu starts at its first entry, so two steps to the right reach the third, and NQUENOTA
  // becomes 3.
  device.keys({K_RIGHT, K_RIGHT, K_ENTER});  // " 3 - Somente as Notas Pessoais"
  device.key('N');                           // a range of statuses
  device.type("3");
  device.key(K_ENTER);
  device.type("2");
  device.key(K_ENTER);
  device.key(K_ENTER);  // the refusal of a range ending below its start
  // After the refusal just the end of the range is asked again: the start typed before stays 3,
  // and the 8 completes the range.
  device.type("8");
  device.key(K_ENTER);
  EXPECT_TRUE(ask_run_options(true));
  EXPECT_EQ(int_value("NQUENOTA"), 3);
  EXPECT_EQ(text_value("QUESTAT"), "N");
  EXPECT_EQ(int_value("STAT_INIC"), 3);
  EXPECT_EQ(int_value("STAT_FINAL"), 8);
  // One taxpayer's notes take every status.
  device.keys({K_ENTER});
  EXPECT_TRUE(ask_run_options(false));
  EXPECT_EQ(int_value("NQUENOTA"), 1);
  EXPECT_EQ(int_value("STAT_INIC"), 1);
  EXPECT_EQ(int_value("STAT_FINAL"), 99);

  put_value("QUEIMP", Value(8));
  // The stream is a temporary that closes at the end of the statement, so the letter is on disk
  // before it is looked for. The name is typed in lower case without an extension, and COBRA.TXT
  // is what must be found.
  std::ofstream(native_path(text_value(var::ARQDEF) + "COBRA.TXT")) << "Prezado cliente";
  device.type("cobra");
  device.key(K_ENTER);
  EXPECT_TRUE(ask_run_options(false));
  EXPECT_EQ(text_value("NOMCART"), "COBRA.TXT");
  device.type("outra");
  device.key(K_ENTER);
  // The message has to be closed with a key of its own before the refusal comes back to the
  // caller.
  device.key(K_ENTER);  // "Carta não encontrada!"
  EXPECT_FALSE(ask_run_options(false));
  device.key(K_ENTER);  // no name
  EXPECT_FALSE(PEGA_CARTA());

  put_value("QUEIMP", Value(15));
  device.key('N');
  device.type("maria");
  device.key(K_ENTER);
  EXPECT_TRUE(ask_run_options(false));
  EXPECT_EQ(ALLTRIM(text_value("CNOMEUSU")), "MARIA");
  // Asked after a name was given on purpose: the MARIA of the run before has to be cleared.
  device.key('S');  // every user
  EXPECT_TRUE(ask_run_options(false));
  EXPECT_EQ(ALLTRIM(text_value("CNOMEUSU")), "");
  EXPECT_TRUE(device.script_done());
}

// ---- whole pages compared with the expected print files
fs::path expected_dir() { return fs::path(KV_SOURCE_DIR) / "tests" / "print" / "expected"; }

// Compares a job with its expected file twice, first as lines on pages, which gives readable
// differences, then byte for byte.
void compare_with_expected(const std::string& bytes, const std::string& name) {
  const fs::path file = expected_dir() / name;
  // Any value of the variable counts, even an empty one. The file is written before it is read, so
  // such a run compares the output with itself and passes: it says nothing about whether the pages
  // are right.
  if (std::getenv("KV_UPDATE_EXPECTED")) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  const std::string expected = test::read_file(file.string());
  ASSERT_FALSE(expected.empty()) << file;
  const auto want = pages_of(expected);
  const auto got = pages_of(bytes);
  // Checked first and with ASSERT, because the loop uses the page numbers of the expected file to
  // index the printed pages.
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t p = 0; p < want.size(); ++p)
    EXPECT_EQ(got[p], want[p]) << name << " page " << p + 1;
  // Finds what pages_of() hides: pitch bytes, trailing blanks and the way an overprinted line was
  // put together.
  EXPECT_EQ(bytes, expected) << name << ": the pitch and page bytes";
}

// The lines of a print file that run past the right edge of an A4 sheet: more than 80
// columns in normal pitch, more than 135 in condensed pitch (bytes 15 and 18 switch the
// pitch, CR starts the line again).
std::vector<std::string> lines_past_the_sheet(const std::string& bytes) {
  std::vector<std::string> out;
  // The pitch carries over from line to line and across page breaks until another pitch byte
  // comes, so it is kept outside the state that end_line() clears.
  bool condensed = false;
  std::string line;
  std::size_t column = 0;
  bool wide = false;
  auto end_line = [&] {
    if (wide) out.push_back(utf8_from_cp850(line));
    line.clear();
    column = 0;
    wide = false;
  };
  for (char ch : bytes) {
    if (ch == '\n' || ch == '\x0C') {
      end_line();
    } else if (ch == '\r') {
      // Only the column goes back; the text already collected stays. Two passes of 70 characters
      // over one line thus give 140 characters of text but are not too wide.
      column = 0;
    } else if (ch == '\x0F' || ch == '\x12') {
      condensed = ch == '\x0F';
    } else {
      line.push_back(ch);
      // The limit is that of the pitch in force when the character comes: the 81st column is too
      // many in normal pitch, the 136th in condensed. Once set, `wide` holds until the line ends,
      // even if a CR follows.
      if (++column > (condensed ? 135u : 80u)) wide = true;
    }
  }
  end_line();
  return out;
}

class IncomePagesFiles : public IncomePages {
 protected:
  // One declaration with something in most sections, shared by two tests. A change here alters
  // what both print, so their expected files have to be renewed together.
  void full_taxpayer() {
    // These totals are typed in, not summed from the rows, and have to be kept in step by hand:
    // I13_44 is 1.200 + 3.000 + 15.000 = 19.200 and I13_45 is 3.000 + 820,33 = 3.820,33. I3_01 and
    // I3_05 also match the I1_29 and I1_15 of the source rows below.
    taxpayer(kAna, "ANA MARIA SOUZA",
             {{"I3_01", Value(1200.0)},
              {"I3_04GCPV", Value(3000.0)},
              {"I3_04GCPVC", Value(450.0)},
              {"I3_04", Value(3000.0)},
              {"I3_05", Value(15000.0)},
              {"I4_01", Value(3000.0)},
              {"I4_04", Value(820.33)},
              {"I13_44", Value(19200.0)},
              {"I13_45", Value(3820.33)},
              {"I13_31", Value(0.0)},
              {"I13_32", Value(0.0)}});
    income("J", "PRIMEIRA LTDA", "12345678000195", 50000, 4000, 5000, 3000);
    income("D", "FONTE DO FILHO", "11222333000181", 2000, 100, 0, 0, kDep);
    add(2, {{"CPF", Value(kAna)},
            {"I1_1", Value("J")},
            {"I1_2", Value("UNIVERSIDADE")},
            {"I1_3", Value("1")},
            {"I1_29", Value(1200.0)},
            {"I1_11", Value("S")}});
    add(2, {{"CPF", Value(kAna)},
            {"I1_1", Value("J")},
            {"I1_2", Value("EMPRESA DE LUCROS")},
            {"I1_3", Value("55666777000188")},
            {"I1_15", Value(15000.0)},
            {"I1_11", Value("S")}});
    add(2, {{"CPF", Value(kAna)},
            {"I1_1", Value("A")},
            {"I1_2", Value("TRIBUNAL")},
            {"I1_3", Value("00394460000141")},
            {"I1_4", Value(9000.0)},
            {"I1_5", Value(300.0)},
            {"I1_21", Value(12.0)},
            {"TIPOCR", Value("N")},
            {"I1_20", Value(450.0)},
            {"I1_11", Value("S")},
            {"DT_LC", Value(make_date(2023, 6, 15))}});
    // The payments further down refer to people by number in I6_6: 1 goes with this first
    // dependant, 2 with the alimentanda added next.
    dependant("PEDRO SOUZA", 3, kDep);
    add(3, {{"CPF", Value(kAna)},
            {"NOMEDEPEN", Value("LUCIA ALIMENTANDA")},
            {"CODIDEPEN", Value(98)},
            {"DEJUDAL", Value("S")},
            {"NROPRAL", Value("5005005-50")},
            {"COMARAL", Value("CAMPINAS")},
            {"UFJUDAL", Value("SP")}});
    add(6, {{"CPF", Value(kAna)},
            {"I6_3", Value(1)},
            {"I6_1", Value("ESCOLA ABC")},
            {"I6_2", Value("11222333000181")},
            {"I6_4", Value(4000.0)},
            {"I6_6", Value(1)}});
    add(6, {{"CPF", Value(kAna)},
            {"I6_3", Value(2)},
            {"I6_1", Value("LUCIA ALIMENTANDA")},
            {"I6_4", Value(6000.0)},
            {"I6_6", Value(2)}});
    add(12, {{"CPF", Value(kAna)},
             {"CPFDEPEN", Value("")},
             {"I2_101", Value(1000.0)},
             {"I2_105", Value(380.0)}});
    add(12, {{"CPF", Value(kAna)}, {"CPFDEPEN", Value(kDep)}, {"I2_201", Value(700.0)}});
  }
};

TEST_F(IncomePagesFiles, PagesOneAndTwoOfAFullDeclaration) {
  full_taxpayer();
  // The same rows printed in both report kinds. Each pass is a job of its own with its own
  // expected file, since empty sections come out differently.
  for (int kind : {1, 2}) {
    put_value("QUEIMP", Value(kind));
    put_value("QUEPAG", Value(5));
    // Both pages are printed in one job, so the second takes over the page state the first leaves
    // behind.
    const std::string bytes = printed(kAna, [] {
      FOLHA(1);
      FOLHA(2);
    });
    compare_with_expected(bytes, "income_full_kind" + std::to_string(kind) + ".txt");
  }
}

TEST_F(IncomePagesFiles, PagesOneAndTwoOfAnEmptyDeclarationAndOfAFinalEstate) {
  taxpayer(kAna, "ANA VAZIA");
  // Printed with report kind 1 from the fixture; the estate further down switches to kind 2.
  compare_with_expected(printed(kAna,
                                [] {
                                  FOLHA(1);
                                  FOLHA(2);
                                }),
                        "income_empty.txt");
  taxpayer(kDep, "ESPOLIO DE JOAO",
           {{"DECFINAL", Value("S")},
            {"CPFINVENT", Value(kAna)},
            {"NOMINVENT", Value("ANA INVENTARIANTE")},
            {"ENDINVENT", Value("RUA DAS FLORES 10")},
            {"CNPJCARTO", Value("12345678000195")},
            {"NOMECARTO", Value("CARTORIO DO 1 OFICIO")},
            {"LIVRCARTO", Value(12.0)},
            {"FOLHCARTO", Value(345.0)},
            {"MUNICARTO", Value("SANTOS")},
            {"UFPROCES", Value("SP")},
            {"DATALAVRA", Value(make_date(2023, 9, 20))}});
  // Written directly because dependant() puts its rows under the first CPF, while the taxpayer
  // here is the second one. That first CPF now serves as the heir.
  add(3, {{"CPF", Value(kDep)},
          {"NOMEDEPEN", Value("MARIA HERDEIRA")},
          {"CODIDEPEN", Value(100)},
          {"CPFHERDE", Value("11144477735")}});
  put_value("QUEIMP", Value(2));
  compare_with_expected(printed(kDep,
                                [] {
                                  FOLHA(1);
                                  FOLHA(2);
                                }),
                        "income_estate.txt");
}

// The whole printout (pages 1 to 5) of two declarations: the print file equals the
// expected one, and its PDF read back with pdftotext has its pages and their text (a
// normal-pitch line longer than the sheet keeps its beginning, as the renderer clips it).
TEST_F(IncomePagesFiles, WholeDeclarationsAndTheirPdf) {
  full_taxpayer();
  add(4, {{"CPF", Value(kAna)},
          {"I7_0", Value(1.0)},
          {"I7_1", Value(11.0)},
          {"I7_2", Value("APARTAMENTO NA RUA DAS FLORES 10, CAMPINAS SP")},
          {"I7_3", Value(250000.0)},
          {"I7_4", Value(250000.0)}});
  add(4, {{"CPF", Value(kAna)},
          {"I7_0", Value(2.0)},
          {"I7_1", Value(61.0)},
          {"I7_2", Value("CONTA CORRENTE NO BANCO DO BRASIL")},
          {"I7_3", Value(1200.5)},
          {"I7_4", Value(3400.75)}});
  add(5, {{"CPF", Value(kAna)},
          {"I8_0", Value(1.0)},
          {"I8_1", Value(11.0)},
          {"I8_2", Value("FINANCIAMENTO DO APARTAMENTO")},
          {"I8_3", Value(80000.0)},
          {"I8_4", Value(70000.0)},
          {"I8_7", Value(10000.0)}});
  // Gets no rows beyond the two taxpayer() writes, which makes it the empty declaration of the
  // third case.
  taxpayer(kDep, "BRUNO SEM RENDA");
  struct Case {
    const char* cpf;
    int kind;
    const char* file;
  };
  const Case cases[] = {{kAna, 1, "declaration_full_kind1.txt"},
                        {kAna, 2, "declaration_full_kind2.txt"},
                        {kDep, 1, "declaration_empty.txt"}};
  for (const Case& c : cases) {
    put_value("QUEIMP", Value(c.kind));
    put_value("QUEPAG", Value(1));
    const std::string bytes = printed(c.cpf, [] {
      for (int kind = 1; kind <= 5; ++kind) FOLHA(kind);
    });
    compare_with_expected(bytes, c.file);
    // An empty list is the expected result; if it fails, the lines that are too wide are shown.
    EXPECT_EQ(lines_past_the_sheet(bytes), std::vector<std::string>{}) << c.file;
    const std::string pdf = (root / (std::string(c.file) + ".pdf")).string();
    ASSERT_TRUE(render_pdf(bytes, pdf)) << c.file;
    // The print file is split into sheets and serves as the reference for the PDF. Pages and lines
    // are counted with ASSERT before they are compared, because the loops index both sides with
    // the same numbers.
    const auto sheets = test::print_file_pages(bytes);
    EXPECT_EQ(test::pdf_page_count(pdf), static_cast<int>(sheets.size())) << c.file;
    const auto read = test::pdf_pages(pdf);
    ASSERT_EQ(read.size(), sheets.size()) << c.file;
    for (std::size_t p = 0; p < sheets.size(); ++p) {
      ASSERT_EQ(read[p].size(), sheets[p].size()) << c.file << " page " << p + 1;
      for (std::size_t l = 0; l < sheets[p].size(); ++l) {
        const std::string& got = read[p][l];
        const std::string& want = sheets[p][l];
        // A line read from the PDF may be cut, but only if at least 80 characters are left and
        // they are the beginning of the wanted line. A line cut to 79 characters fails, so text
        // lost from a short line is noticed.
        EXPECT_TRUE(got == want || (got.size() >= 80 && want.rfind(got, 0) == 0))
            << c.file << " page " << p + 1 << ": " << got << " | " << want;
      }
    }
  }
}

}  // namespace
}  // namespace kv
