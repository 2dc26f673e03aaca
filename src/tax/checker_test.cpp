// The consistency checker over small declarations, one per group of checks: the findings
// it records (code, text, page, record, option) against the expected list, the side
// effects it reports, the verdict, and a second run that leaves one set of findings.
#include "tax/checker.h"

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "rt/date.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"

namespace kv::testing {
namespace {

using tax::Counts;

// A finding as the tests compare it. The grid column of its place is left out, so a finding
// recorded with the wrong column still compares equal. Comparing two vectors of these also checks
// the order and the number of the findings.
struct Found {
  int code;
  std::string text;
  int page, record, option;
  bool operator==(const Found&) const = default;
};
// Lets a failed comparison print the code, the text and the place; without it the test library
// falls back to dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << "{" << f.code << ", \"" << f.text << "\", " << f.page << ", " << f.record << ", "
            << f.option << "}";
}

// Adds to the tax fixture what a check run needs: an open working copy of the findings table and a
// message table. The base texts here are short and the expected findings hold them joined to the
// suffix the checker gives, as "Dependente sem CPF: obrigatorio para dependente de" with "
// qualquer idade" after it.
struct CheckerTest : ::testing::Test, TaxFixture {
  tax::Messages messages;

  CheckerTest() {
    dbf::Error error;
    const std::string file = native_path(copy_file(11) + ".DBF");
    // The file has to exist before its copy is opened, and a check fails when the findings copy is
    // not open. EXPECT is used because the ASSERT macros return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(dbf::Table::create(file, table_structure(11)->fields, error)) << error.message;
    EXPECT_TRUE(decl->open_copy(table::findings));
    messages.add(15, "Dependente sem nome", tax::kError);
    messages.add(17, "Dependente sem data de nascimento", tax::kError);
    messages.add(18, "Pagamento sem nome do beneficiario", tax::kError);
    messages.add(26, "Fonte pagadora sem nenhum valor de rendimento", tax::kError);
    messages.add(35, "Pensao alimenticia sem o numero do alimentando", tax::kError);
    messages.add(46, "Dependente sem CPF: obrigatorio para dependente de", tax::kError);
    messages.add(55, "Dependente com ate 21 anos: use o codigo 21 ou 24", tax::kDanger);
    messages.add(61, "CNPJ incompleto do beneficiario do pagamento", tax::kError);
    messages.add(81, "Falta o nome da fonte", tax::kError);
    messages.add(83, "Falta preencher ou conferir", tax::kDanger);
    messages.add(84, "Falta o CNPJ/CPF da fonte pagadora", tax::kError);
    messages.add(85, "Pai ou mae com idade incompativel com a do titular", tax::kAttention);
    messages.add(99, "", tax::kError);
  }

  // Runs one check without a banks' list, so the banks' authorisation is not tested through this
  // helper. A failed run is reported here and gives zeroed counts, so the test goes on to its own
  // expectations instead of reading a missing outcome.
  tax::CheckOutcome check(int where = 2) {
    auto outcome = tax::check_declaration(where, messages);
    EXPECT_TRUE(outcome.ok()) << outcome.message();
    return outcome.ok() ? *outcome : tax::CheckOutcome{};
  }
  // The findings of the taxpayer recorded for one menu option (the group's grid).
  std::vector<Found> findings(int option) {
    // Takes in the findings of one option whatever their code, and leaves the table in record
    // order and at its end. A caller that needs the key order or a given row must set it again.
    std::vector<Found> out;
    dbf::Table* t = decl->copy(table::findings);
    t->set_order(0);  // in the order they were recorded
    for (t->go_top(); !t->eof(); t->skip()) {
      // Personal notes share the table under code 0 and are not findings.
      if (t->get("CODERR").as_number() == 0) continue;
      if (static_cast<int>(t->get("OPCIR").as_number()) != option) continue;
      // The stored text is in code page 850 and the literals of the tests are UTF-8, hence the
      // conversion. TRIM takes off the trailing padding and leaves the leading blanks: the
      // continuation line "   anterior" in the gains test relies on that.
      out.push_back({static_cast<int>(t->get("CODERR").as_number()),
                     utf8_from_cp850(TRIM(t->get("OBSERV").as_text())),
                     static_cast<int>(t->get("PAGINA").as_number()),
                     static_cast<int>(t->get("REGIS").as_number()),
                     static_cast<int>(t->get("OPCIR").as_number())});
    }
    return out;
  }
  // Counts the rows not marked deleted. A row that is marked but still in the file is therefore
  // missing here while record_count() includes it, a difference the test of the second run uses.
  int rows_of(int table) {
    dbf::Table* t = decl->copy(table);
    int n = 0;
    for (t->go_top(); !t->eof(); t->skip()) n += !t->deleted();
    return n;
  }
};

TEST_F(CheckerTest, DependantsByAgeCodeAndMissingFields) {
  // Base year 2023; the holder was born in 1960 (63 years old).
  set("NASCIMENTO", Value(make_date(1960, 5, 1)));
  // Hides the fixture's helper of the same name, because these cases also need the birth date and
  // the CPF. MORAJUNT is filled so that the finding about whom the dependant lives with, which the
  // second-run test does get, stays out of the expected list.
  auto dependant = [&](int code, const char* name, Date born, const char* cpf) {
    row(3, {{"CODIDEPEN", Value(code)},
            {"NOMEDEPEN", Value(name)},
            {"DATADEPEN", Value(born)},
            {"CPFDEPEN", Value(cpf)},
            {"MORAJUNT", Value("S")}});
  };
  dependant(22, "ANA", make_date(2002, 1, 1), "11111111111");     // 21: code 55
  dependant(22, "BETO", make_date(2001, 1, 1), "22222222222");    // 22: neither 57 nor 56
  // The limit itself passes: 2023 - 1950 = 73 is not below 63 + 10 = 73. One year less would give
  // code 85, as DORA does with 53.
  dependant(31, "CARLOS", make_date(1950, 1, 1), "33333333333");  // 73 < 63 + 10? no
  dependant(31, "DORA", make_date(1970, 1, 1), "");               // 53 < 73: code 85, no CPF
  dependant(21, "", Date{}, "55555555555");                       // no name, no birth date
  check();
  // The findings come row by row, and within DORA's row the age is tested before the CPF. BETO
  // (2023 - 2001 = 22) and CARLOS give none, so records 2 and 3 do not appear.
  const std::vector<Found> expected = {
      {55, "Dependente com ate 21 anos: use o codigo 21 ou 24", 4, 1, 41},
      {85, "Pai ou mae com idade incompativel com a do titular", 4, 4, 41},
      {46, "Dependente sem CPF: obrigatorio para dependente de qualquer idade", 4, 4, 41},
      {15, "Dependente sem nome", 4, 5, 41},
      {17, "Dependente sem data de nascimento", 4, 5, 41},
  };
  EXPECT_EQ(findings(41), expected);
}

TEST_F(CheckerTest, PaymentsAndTheRemovedTransferRows) {
  dependant(21, "ANA");
  // The number has 12 of the 14 digits of a CNPJ, which gives code 61; the suffix shows the
  // payment code 1 as "cod. 01".
  row(6, {{"I6_1", Value("CLINICA SAUDE")},
          {"I6_2", Value("11.222.333/0001")},
          {"I6_3", Value(1)},
          {"I6_4", Value(500.0)}});  // short CNPJ
  row(6, {{"I6_1", Value("LANCAMENTO")},
          {"I6_2", Value("123.456.789-09")},
          {"I6_3", Value(50)},
          {"I6_4", Value(1234.5)}});  // removed
  // One row with two faults: no name gives code 18, and payment code 30 without the number of the
  // person supported gives code 35.
  row(6, {{"I6_2", Value("123.456.789-09")}, {"I6_3", Value(30)}, {"I6_4", Value(800.0)}});
  check();
  // The removed payment is reported with record 0, as there is no row left to point to. The
  // payment after it keeps record 3, so the removal does not renumber the rows while the findings
  // are being recorded.
  const std::vector<Found> expected = {
      {61, "CNPJ incompleto do beneficiario do pagamento cod. 01", 4, 1, 43},
      {99, "Retirado o pagamento cod. 50 de R$ 1.234,50 (LANCAMENTO)", 4, 0, 43},
      {18, "Pagamento sem nome do beneficiario", 4, 3, 43},
      {35, "Pensao alimenticia sem o numero do alimentando", 4, 3, 43},
  };
  EXPECT_EQ(findings(43), expected);
  // Three payments went in and the one of code 50 is gone from the copy, not merely reported.
  EXPECT_EQ(rows_of(6), 2);
}

TEST_F(CheckerTest, CompanyIncomeRows) {
  row(2, {{"I1_1", Value("J")},
          {"I1_11", Value("S")},
          {"I1_2", Value("EMPRESA PARADA")},
          {"I1_3", Value("11.222.333/0001-81")}});  // name, no amount
  row(2,
      {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_4", Value(1000.0)}});  // no name, no CNPJ
  // A row with just its two type marks and neither name, number nor amount is taken as unused: no
  // finding of the expected list points to record 3.
  row(2, {{"I1_1", Value("J")}, {"I1_11", Value("S")}});                        // nothing at all
  check();
  // The second row gives two findings, the name before the number. The two blanks before "(Tit.)"
  // in code 81 are part of the text and must stay for the comparison to hold.
  const std::vector<Found> expected = {
      {26, "Fonte pagadora sem nenhum valor de rendimento (Tit.) - EMPRESA PARADA", 1, 1, 11},
      {81, "Falta o nome da fonte Pagadora Pessoa Juridica  (Tit.)", 1, 2, 11},
      {84, "Falta o CNPJ/CPF da fonte pagadora (Tit.)- rendimento Pessoa Juridica", 1, 2, 11},
  };
  EXPECT_EQ(findings(11), expected);
}

TEST_F(CheckerTest, AssetPassMarksAndFindings) {
  // Adds the fields common to all the cases, then puts the extra ones into the same row; this
  // relies on row() leaving the new row current. An ASSERT that fails in here ends the lambda, not
  // the test.
  auto asset = [&](int item, const char* group, const char* code, TaxFixture::Fields more) {
    row(4, {{"I7_1", Value(item)},
            {"GRPO", Value(group)},
            {"CODB", Value(code)},
            {"I7_4", Value(1000.0)}});
    dbf::Table* t = decl->copy(table::assets);
    for (const auto& [name, value] : more) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
  };
  asset(1, "02", "01", {{"RENAVAM", Value("12345678901")}});  // vehicle: complete
  asset(2, "02", "01", {});                                   // vehicle without RENAVAM
  // An account with its branch but no account number, check digit or bank: code 83 and the mark P.
  asset(3, "06", "01", {{"AGENCBAN", Value("1234")}, {"CPF_CNPJ", Value("00.000.000/0001-91")}});
  // I7_7 is not filled here. The pass itself writes S there because of the country in I7_8, which
  // the last expectation reads back.
  asset(4, "06", "01",
        {{"AGENCBAN", Value("1234")},
         {"CONTABAN", Value("99")},
         {"DVBAN", Value("1")},
         {"CPF_CNPJ", Value("00.000.000/0001-91")},
         {"NROBANCO", Value("001")},
         {"I7_8", Value("249")}});  // complete account abroad
  check();
  // The vehicle without RENAVAM gives two findings, first the precise one and then the general
  // code 83 naming the item, while the incomplete account gives the general one alone. Items 1 and
  // 4 are complete and give none.
  const std::vector<Found> expected = {
      {99, "Obrigatorio colocar o nro do RENAVAM!", 5, 2, 51},
      {83, "Falta preencher ou conferir informacoes na declaracao de Bens no Item 2", 5, 2, 51},
      {83, "Falta preencher ou conferir informacoes na declaracao de Bens no Item 3", 5, 3, 51},
  };
  EXPECT_EQ(findings(51), expected);
  dbf::Table* t = decl->copy(table::assets);
  std::vector<std::string> marks, abroad;
  for (t->go_top(); !t->eof(); t->skip()) {
    marks.push_back(TRIM(t->get("JA_FEZ").as_text()));
    abroad.push_back(TRIM(t->get("I7_7").as_text()));
  }
  EXPECT_EQ(marks, (std::vector<std::string>{"S", "", "P", "S"}));
  EXPECT_EQ(abroad, (std::vector<std::string>{"", "", "", "S"}));
}

TEST_F(CheckerTest, LastYearsTotalsAgainstThePreviousYearColumn) {
  messages.add(40, "Bens em 31/12 do ano anterior diferem da declaracao anterior", tax::kAttention);
  messages.add(41, "Dividas em 31/12 do ano anterior diferem da declaracao anterior",
               tax::kAttention);
  // One declaration serves all the cases. Each changes the two totals declared last year and the
  // rectification mark, while the rows stay at 1,000.00 and 300.00. One cent is enough for a
  // finding (1,000.01 against 1,000.00), and with S both totals differ and nothing is recorded.
  struct Case {
    const char* rectification;
    double asset_declared, debt_declared;
    std::vector<int> codes;
  };
  // The rows hold 1,000.00 of assets and 300.00 of debts at the end of the previous year.
  const Case cases[] = {
      {"N", 1000, 300, {}},
      {"N", 1000.01, 300, {40}},
      {" ", 1000, 250, {41}},
      {"S", 900, 250, {}},  // a rectification is not compared
  };
  row(4, {{"I7_1", Value(1)},
          {"GRPO", Value("02")},
          {"CODB", Value("01")},
          {"I7_3", Value(1000.0)},
          {"RENAVAM", Value("12345678901")}});
  row(5, {{"I8_1", Value(1)}, {"I8_5", Value(11)}, {"I8_3", Value(300.0)}, {"I8_4", Value(300.0)}});
  for (const Case& c : cases) {
    set("RETIFICA", Value(c.rectification));
    set("NRORECIBO", Value("123456789012"));
    // put() writes to the current row and the run of the previous case has moved through the copy,
    // so the row is found again each time.
    decl->copy(table::assets)->go_top();
    ASSERT_TRUE(decl->copy(table::assets)->put("I7_9", Value(c.asset_declared)));
    decl->copy(table::debts)->go_top();
    ASSERT_TRUE(decl->copy(table::debts)->put("I8_6", Value(c.debt_declared)));
    check();
    std::vector<int> codes;
    // The totals are reported under option 41, the same as the dependants' findings, so the two
    // codes under test are picked out.
    for (const Found& f : findings(41))
      if (f.code == 40 || f.code == 41) codes.push_back(f.code);
    EXPECT_EQ(codes, c.codes) << c.rectification << " " << c.asset_declared;
  }
}

TEST_F(CheckerTest, FamilyMemberNamedWithoutTheDependantsCpf) {
  row(3, {{"CODIDEPEN", Value(11)},
          {"NOMEDEPEN", Value("MARIA")},
          {"CPFDEPEN", Value("11111111111")}});
  // The spouse is declared as a dependant, yet the finding still fires: what counts is that the
  // asset's own CPFDEP is not filled, not whether the family member is on the list.
  row(4, {{"I7_1", Value(7)},
          {"GRPO", Value("03")},
          {"CODB", Value("01")},
          {"I7_2", Value("Acoes em nome da esposa")},
          {"CPF_CNPJ", Value("00.000.000/0001-91")},
          {"BOLSA", Value("N")}});
  // CPFDEP is filled, so the test of the description does not fire although it names a child. The
  // CPF is then looked up among the dependants, where 11111111111 is the one present, and gives a
  // finding of its own.
  row(4, {{"I7_1", Value(8)},
          {"GRPO", Value("03")},
          {"CODB", Value("01")},
          {"CPFDEP", Value("99999999999")},
          {"I7_2", Value("Acoes do filho")},
          {"CPF_CNPJ", Value("00.000.000/0001-91")},
          {"BOLSA", Value("N")}});
  row(4, {{"I7_1", Value(9)},
          {"GRPO", Value("04")},
          {"CODB", Value("01")},
          {"I7_2", Value("Aplicacao do filho")},
          {"CPF_CNPJ", Value("00.000.000/0001-91")},
          {"AGENCBAN", Value("1234")},
          {"CONTABAN", Value("99")},
          {"DVBAN", Value("1")},
          {"NROBANCO", Value("001")},
          {"BOLSA", Value("N")}});  // an account: told once
  check();
  // The text names the item (7, 8, 9) and the place gives the row in the copy (1, 2, 3). A missing
  // family CPF also makes the asset incomplete and brings code 83 after it; an unknown CPF in item
  // 8 does not.
  const std::vector<Found> expected = {
      {99, "Falta colocar o cpf da ESPOSA no Item 7", 5, 1, 51},
      {83, "Falta preencher ou conferir informacoes na declaracao de Bens no Item 7", 5, 1, 51},
      {99, "Bem do dependente com CPF inexistente na lista dos dependentes no item 8", 5, 2, 51},
      {99, "Falta colocar o cpf do FILHO no Item 9", 5, 3, 51},
      {83, "Falta preencher ou conferir informacoes na declaracao de Bens no Item 9", 5, 3, 51},
  };
  EXPECT_EQ(findings(51), expected);
}

TEST_F(CheckerTest, SecondRunLeavesOneSetAndTheNotes) {
  dependant(21, "");
  dbf::Table* notes = decl->copy(table::findings);
  // The personal note is written by hand before the first run, so both runs have to pass over it
  // when they clear the old findings.
  ASSERT_TRUE(notes->append_blank());
  ASSERT_TRUE(notes->put("CPF", Value(kTaxpayer)));
  ASSERT_TRUE(notes->put("CODERR", Value(0)));
  ASSERT_TRUE(notes->put("NOTAS", Value("Ligar para o cliente")));
  ASSERT_TRUE(notes->commit());
  const Counts first = check().counts;
  const int rows = rows_of(11);
  const Counts second = check().counts;
  // Equal totals show that the second run replaced the findings of the first: had it added to
  // them, the table would have grown.
  EXPECT_EQ(rows_of(11), rows);
  EXPECT_EQ(std::tie(first.errors, first.dangers, first.attentions),
            std::tie(second.errors, second.dangers, second.attentions));
  EXPECT_EQ(findings(41).size(), 4u);  // no name, no birth date, no CPF, lives with whom
  int kept = 0;
  for (notes->go_top(); !notes->eof(); notes->skip())
    kept += TRIM(notes->get("NOTAS").as_text()) == "Ligar para o cliente";
  EXPECT_EQ(kept, 1);
  // Mended, the dependant leaves fewer findings: the rows the old ones took are gone.
  dbf::Table* dependants = decl->copy(table::dependants);
  dependants->go_top();
  // Filling the name removes code 15 and nothing else, so the four findings become three and the
  // run needs fewer rows than the last one left.
  ASSERT_TRUE(dependants->put("NOMEDEPEN", Value("ANA")));
  check();
  EXPECT_EQ(findings(41).size(), 3u);
  // record_count() includes rows marked deleted and rows_of() does not. They agree only when the
  // unused row has left the file, which a mere deletion mark would not achieve.
  EXPECT_EQ(notes->record_count(), rows_of(11));
}

// The progress line hears each group of checks as the run reaches it, in the run's order
// and at the width the line gives them.
TEST_F(CheckerTest, ProgressNamesEachGroupOfChecksInTurn) {
  std::vector<std::string> heard;
  // The callback copies each name into a string, since the view is not guaranteed to outlast the
  // call. The width is 20 characters, not bytes: "Doações e Pagamentos" fills it exactly and
  // "Rendimentos" takes 9 blanks.
  auto outcome = tax::check_declaration(
      2, messages, {}, [&heard](std::string_view step) { heard.emplace_back(step); });
  ASSERT_TRUE(outcome.ok()) << outcome.message();
  const std::vector<std::string> expected = {"Cálculos da Pag. 4  ", "Rendimentos         ",
                                             "Dependentes         ", "Doações e Pagamentos",
                                             "Ganho de Capital    ", "Dados Cadastrais    "};
  EXPECT_EQ(heard, expected);
}

// A finding longer than the field goes on over the next rows, broken between words (a
// word longer than a line is cut), each row with the finding's code and place; the
// counts count the finding once.
TEST_F(CheckerTest, RecorderWrapsLongFindingsAndStoresLargeRecordsAsZero) {
  messages.add(83, "Falta preencher ou conferir", tax::kDanger);
  // Built without free rows, so each line is appended. The recorder keeps references to the table
  // and the messages, and both must outlive it.
  tax::TableRecorder recorder(*decl->copy(table::findings), kTaxpayer, messages);
  // The first line ends at "de" with 71 characters; " ENTER" would make 77, over the 75 of the
  // field, so it moves to the next line. Record 1500 is stored as 0, while 999 below is kept.
  recorder.MARCAERRO(83, " informacoes do processo do alimentando - de ENTER no nome", true,
                     {4, 1500, 41, 5});
  // The long word does not fit after the 19 characters of the base text and starts a new line.
  // With an indent of 3, a line takes 72 of its characters, so the 90 are cut into 72 and 18.
  recorder.MARCAERRO(15, " " + std::string(90, 'x'), true, {4, 7, 41, 2});
  recorder.MARCAERRO(85, "", true, {4, 999, 41, 4});
  recorder.MARCAERRO(99, "so um aviso", false, {});
  // Codes 15 and 99 both have the grade of an error, but 99 was recorded with counting off, so the
  // total is 1. The finding of code 83 took two rows and counts once.
  EXPECT_EQ(recorder.counts().errors, 1);
  EXPECT_EQ(recorder.counts().dangers, 1);
  EXPECT_EQ(recorder.counts().attentions, 1);
  EXPECT_TRUE(recorder.counts().any);
  struct Row {
    int code;
    std::string text;
    int record;
    bool operator==(const Row&) const = default;
  };
  // The copy reads in the order of its key: by code, the lines of one finding in turn.
  std::vector<Row> rows;
  dbf::Table* t = decl->copy(table::findings);
  for (t->go_top(); !t->eof(); t->skip())
    rows.push_back({static_cast<int>(t->get("CODERR").as_number()),
                    RTRIM(t->get("OBSERV").as_text()),
                    static_cast<int>(t->get("REGIS").as_number())});
  const std::vector<Row> expected = {
      {15, "Dependente sem nome", 7},
      {15, "   " + std::string(72, 'x'), 7},
      {15, "   " + std::string(18, 'x'), 7},
      {83, "Falta preencher ou conferir informacoes do processo do alimentando - de", 0},
      {83, "   ENTER no nome", 0},
      {85, "Pai ou mae com idade incompativel com a do titular", 999},
      {99, "so um aviso", 0},
  };
  // Stops the test when the sizes differ, because the loop below indexes both vectors by the same
  // number.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].code, expected[i].code) << i;
    EXPECT_EQ(rows[i].text, expected[i].text) << i;
    EXPECT_EQ(rows[i].record, expected[i].record) << i;
  }
}

TEST_F(CheckerTest, GainsAndTheClearedVariableIncomeAmount) {
  messages.add(60, "Imovel do ganho de capital sem a especificacao do bem", tax::kDanger);
  // Two months have an amount received but only month 05 has its day, so the finding names 02
  // alone. The same row lacks the kind of property and gives code 60 as well.
  row(7, {{"TIPO_BEM", Value(1)},
          {"BEM_NRO", Value(3)},
          {"ENDEIMO", Value("RUA A")},
          {"CEPIMO", Value("01001000")},
          {"MUNICIMO", Value("SAO PAULO")},
          {"VEN_PRAZO", Value("S")},
          {"VAL_ALI", Value(90000.0)},
          {"REC_MES02", Value(1000.0)},
          {"REC_MES05", Value(1000.0)},
          {"DIA_REC05", Value(10)}});
  // This amount is not allowed in row 6 with DAY_TRADE 3: the run sets it to zero and leaves a
  // finding with the old value. The next row differs in DAY_TRADE and keeps its 50.00.
  row(7, {{"TIPO_BEM", Value(4)},
          {"RVAR_NRO", Value(6)},
          {"DAY_TRADE", Value("3")},
          {"REC_MES01", Value(321.09)}});
  row(7, {{"TIPO_BEM", Value(4)},
          {"RVAR_NRO", Value(6)},
          {"DAY_TRADE", Value("1")},
          {"REC_MES01", Value(50.0)}});  // an ordinary operation's row 6 may carry it
  check();
  // The gains' copy reads in the order of its key: the variable-income lines (item 0) first.
  // The text of the cleared amount, longer than the field's 75 characters, goes on on a
  // line of its own.
  const std::vector<Found> expected = {
      {99, "Revise o GCAP do FII. Retirado valor R$    321.09 indevido no 11.033", 0, 0, 0},
      {99, "   anterior", 0, 0, 0},
      {99, "No GCAP 03 falta o dia de recebimento no(s) mes(es) 02", 0, 0, 0},
      {60, "Imovel do ganho de capital sem a especificacao do bem", 0, 0, 0},
  };
  // Gains are recorded with page, record and option 0, a place other findings may share, so the
  // two codes of this test are picked out.
  std::vector<Found> gains;
  for (const Found& f : findings(0))
    if (f.code == 99 || f.code == 60) gains.push_back(f);
  EXPECT_EQ(gains, expected);
  dbf::Table* t = decl->copy(table::gains);
  t->set_order(0);
  std::vector<double> first_months;
  for (t->go_top(); !t->eof(); t->skip()) first_months.push_back(t->get("REC_MES01").as_number());
  // In the order the rows were added: the property never had an amount in month 01, the second row
  // was cleared from 321.09, and the third is untouched.
  EXPECT_EQ(first_months, (std::vector<double>{0, 0, 50}));
}

TEST_F(CheckerTest, IdentificationOneMissingValueAtATime) {
  messages.add(8, "Falta o numero do titulo de eleitor", tax::kAttention);
  messages.add(21, "Endereco incompleto", tax::kError);
  messages.add(34, "Falta o codigo do municipio", tax::kError);
  messages.add(54, "Falta o numero do recibo da declaracao de", tax::kAttention);
  const std::pair<const char*, Value> complete[] = {{"ENDERECO", Value("RUA B")},
                                                    {"CEP", Value("01001000")},
                                                    {"MUNICIPIO", Value("SAO PAULO")},
                                                    {"UF", Value("SP")},
                                                    {"TITULO", Value("123456789012")},
                                                    {"CODMUNI", Value("7107")},
                                                    {"RECIBOANT", Value("1234567890")},
                                                    {"EBRASIL", Value("S")},
                                                    {"VOLTA_RES", Value("N")},
                                                    {"TIPOCONTA", Value(1)},
                                                    {"BANCO", Value("001")},
                                                    {"AGENCIA", Value("1234")},
                                                    {"CONTACO", Value("5678")}};
  // The field blanked in a declaration that is otherwise complete, and the whole list of findings
  // this must give.
  struct Case {
    const char* blank;
    std::vector<Found> expected;
  };
  // A blank branch gives two findings, the precise one and the general code 83. For RECIBOANT the
  // base text ends in "declaracao de" and the checker adds the year.
  const Case cases[] = {
      {"CEP", {{21, "Endereco incompleto", 6, 1, 61}}},
      {"TITULO", {{8, "Falta o numero do titulo de eleitor", 6, 1, 61}}},
      {"CODMUNI", {{34, "Falta o codigo do municipio", 6, 1, 61}}},
      {"RECIBOANT", {{54, "Falta o numero do recibo da declaracao de 2023", 6, 1, 61}}},
      {"EBRASIL",
       {{83, "Falta preencher ou conferir se o Declarante esta no Brasil ou Exterior", 6, 1, 61}}},
      {"AGENCIA",
       {{99, "Falta colocar a agencia do banco para a devolucao.", 6, 1, 61},
        {83, "Falta preencher ou conferir o Nome da Agencia para a Devolucao", 6, 1, 61}}},
  };
  company_income(30000, 5000);  // a refund: the bank account is asked for
  for (const Case& c : cases) {
    // Every value is put back before one is blanked, so a gap left by the previous case does not
    // show up in this one.
    for (const auto& [name, value] : complete) set(name, value);
    set(c.blank, Value(""));
    check();
    EXPECT_EQ(findings(61), c.expected) << c.blank;
  }
}

TEST_F(CheckerTest, BanksThatTakeTheDebitOrTheDeposit) {
  // Bank 001 takes both operations, 237 the deposit but not the debit, and 999 is not listed,
  // which counts as taking neither.
  tax::Banks banks;
  banks.add("001", true, true);
  banks.add("237", false, true);
  struct Case {
    const char* bank;
    const char* debit;
    std::vector<Found> expected;
  };
  // DEBITAUT decides which authorisation is asked: S tests the debit, N the deposit. Bank 237
  // therefore passes with N and fails with S.
  const Case cases[] = {
      {"001", "S", {}},
      {"237", "N", {}},
      {"237", "S", {{99, "O Banco 237 nao esta autorizado para debito automatico", 2, 1, 21}}},
      {"999", "N", {{99, "O Banco 999 nao esta autorizado para deposito em conta", 2, 1, 21}}},
  };
  company_income(120000);  // tax to pay, in quotas
  for (const Case& c : cases) {
    set("BANCO", Value(c.bank));
    set("AGENCIA", Value("1234"));
    set("CONTACO", Value("5678"));
    set("DEBITAUT", Value(c.debit));
    set("QTD_QUOTA", Value(4));
    // Called directly because the fixture's check() passes no banks' list, and without one the
    // authorisation is not checked.
    auto outcome = tax::check_declaration(2, messages, banks);
    ASSERT_TRUE(outcome.ok()) << outcome.message();
    // Makes sure the run left quotas to pay; with none, a case that expects no finding could pass
    // without testing the bank.
    ASSERT_GT(num("QTD_QUOTA"), 0) << c.bank;
    EXPECT_EQ(findings(21), c.expected) << c.bank << " " << c.debit;
  }
}

TEST(CheckerVerdict, ByKindsOfCountedFindings) {
  struct Case {
    Counts counts;
    int where;
    std::string first;
  };
  // The message depends on how many severities were counted, not on how many findings: 2 errors
  // are one kind and get the message for errors, while 1 error with 2 attentions are two kinds and
  // get the mixed one. With where 3 neither an empty run nor one with errors gives a line.
  const Case cases[] = {
      {{0, 0, 0, false}, 2, "Declaração OK e pronta para transferir"},
      {{0, 0, 0, false}, 1, "Declaração OK e pronta para transferir"},
      {{0, 0, 0, false}, 3, ""},
      {{0, 0, 0, true}, 2, ""},  // only uncounted hints: no verdict
      {{1, 0, 2, true}, 2, "Atenção! O programa localizou erros que devem "},
      {{2, 0, 0, true}, 2, "Atenção! Essa declaração tem erro que não irá passar no programa da"},
      {{0, 1, 0, true}, 2, "Atenção! Declaração com problemas embora passe no programa da"},
      {{0, 0, 1, true}, 2, "Atenção! Há algum item que pode ser erro de digitação. Ela passará"},
      {{2, 0, 0, true}, 3, ""},
  };
  for (const Case& c : cases) {
    const auto lines = tax::verdict(c.counts, c.where);
    // An empty verdict is compared as an empty text, since front() on an empty vector is
    // undefined. The lines after the first are not compared.
    EXPECT_EQ(lines.empty() ? std::string() : lines.front(), c.first) << c.where;
  }
}

}  // namespace
}  // namespace kv::testing
