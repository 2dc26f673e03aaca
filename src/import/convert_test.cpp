// The year conversion over fixture folders written with the table engine: what each step
// carries, a table the engine refuses, the folder held for the run, and the re-runs, the
// runs killed after each table and run again, compared row by row with dbfread.
#include "import/convert.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>

#include "import/convert_fixture.h"
#include "import/convert_parts.h"
#include "rt/date.h"
#include "rt/names.h"
#include "rt/number.h"
#include "storage/settings_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::FixtureRow;
using testing::FixtureTable;

// Runs the year conversion over folders built by each test and checks the destination's rows. A
// test lays origin rows with row(), calls convert(), which closes those files before opening the
// conversion, and reads the outcome with rows_of(); Watch stands in for the user. The re-run tests
// fork a child that exits after a chosen number of written tables, run the conversion again in the
// parent, and have a Python script compare the folder with that of an uninterrupted run. The
// hook's two globals are shared with those tests, and fork gives the child its own copy.
const std::string A = "11144477735";  // carries a bit of everything
const std::string B = "22255588810";  // a closed estate: declined
const std::string C = "33366699920";  // already in the destination
const std::string D = "44477700030";  // rural activity

Value n(double v) { return Value(v); }
Value t(const char* v) { return Value(v); }
Value d(int y, int m, int day) { return Value(make_date(y, m, day)); }

// A watch that answers from a script and keeps what it was asked and told.
struct Watch : ConversionWatch {
  // Taken from the front, one for each question; when the queue is empty, otherwise answers, so a
  // test that scripts nothing says yes.
  std::deque<bool> answers;
  bool otherwise = true;
  std::vector<std::string> asked, told;
  // A negative stop_after means no stop; seen counts the taxpayers announced through converting().
  int stop_after = -1, seen = 0;
  bool ask(const std::vector<std::string>& lines) override {
    asked.push_back(lines.front());
    if (answers.empty()) return otherwise;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  // at(1) keeps the second line, the one the tests compare, and throws std::out_of_range when a
  // message has a single line.
  void tell(const std::vector<std::string>& lines) override { told.push_back(lines.at(1)); }
  void converting(const std::string&, const std::string&) override { ++seen; }
  void advanced(int) override {}
  void counted(const ConversionCounters&) override {}
  // With stop_after 1 the answer is false while seen is 0 and true once the first taxpayer has
  // been announced. The test that uses it expects that taxpayer to be finished and two to remain.
  bool stop_requested() override { return stop_after >= 0 && seen >= stop_after; }
};

using Row = std::map<std::string, Value>;

class ConversionTest : public test::SettingsTest {
 protected:
  ConversionTest() {
    // The base year has to agree with the file names used below: row() writes IMPnn23 and
    // rows_of() reads IMPnn24.
    put_value(var::CANOANTER, Value("23"));
    put_value(var::NANOANTER, Value(2023));
    ship_code_tables();
    const TableDef* municipalities = shipped_structure("TABMUNI");
    FixtureTable tabmuni(shipped / "TABMUNI.DBF",
                         {municipalities->fields.begin(), municipalities->fields.end()});
    std::string message;
    EXPECT_TRUE(tabmuni.open(message)) << message;
    // The one municipality known to the tests; the car of the previous-year test names it and
    // expects its code 0157.
    EXPECT_TRUE(tabmuni.add(
        {{"NOMEMUNI", t("Assis Brasil")}, {"UNIFED", t("AC")}, {"NROMUNI", t("0157")}}));
    // origin is already set here, because default member initialisers run before the constructor's
    // body.
    fs::create_directories(origin);
  }

  // A row of the previous edition's table n (option 1) or of sibling table n.
  void row(int table, FixtureRow r, bool sibling = false) {
    // Table 9 becomes IMP0923 for the previous edition and QVT9 for the sibling program.
    const std::string stem =
        sibling ? "QVT" + std::to_string(table) : "IMP" + STRZERO(table, 2) + "23";
    // A reference into the map: the first row of a stem creates and opens the file, and later rows
    // go to the same open table.
    auto& slot = tables[stem];
    if (!slot) {
      // The register is built without EMAIL and TELCELU to show that a field the origin lacks
      // reads empty. FixtureTable::add passes over names its structure lacks, so a test that gave
      // EMAIL here would lose it without a word.
      slot = std::make_unique<FixtureTable>(
          origin / (stem + ".DBF"),
          sibling      ? testing::sibling_fields(table)
          : table == 9 ? testing::year_fields(9, {"EMAIL", "TELCELU"})  // an older one
                       : testing::year_fields(table));
      std::string message;
      // A failed ASSERT leaves row() alone, not the test that called it; the test goes on, marked
      // as failed.
      ASSERT_TRUE(slot->open(message)) << message;
    }
    ASSERT_TRUE(slot->add(r)) << stem;
  }
  void done_writing() {
    // The fixture tables are open in exclusive mode, so they must be let go before the conversion
    // opens the same files. Calling it again does no harm, but row() cannot add to a stem once it
    // is closed: its slot stays in the map without a table.
    for (auto& [stem, table] : tables) table->close();
  }

  ConversionCounters convert(int option, const fs::path& dest, const ConversionAnswers& answers,
                             Watch& watch, std::string* failure = nullptr) {
    done_writing();
    fs::create_directories(dest);
    auto opened = YearConversion::open(option, origin.string(), dest.string() + "/");
    // With a failure string the caller expects the refusal and gets its message; without one the
    // refusal fails the test. Either way the counters come back empty.
    if (!opened) {
      if (failure)
        *failure = opened.message();
      else
        ADD_FAILURE() << opened.message();
      return {};
    }
    std::vector<PickRow> rows = opened.value()->pick_rows();
    // Picks everyone. A test that wants nobody picked has to call run() itself with the rows as
    // pick_rows() gave them.
    for (PickRow& r : rows) r.IMPRE = "S";
    ConversionCounters c = opened.value()->run(rows, answers, watch);
    // Copied out because the opened conversion, and its notes with it, ends with this method.
    notes = opened.value()->notes();
    return c;
  }

  std::vector<Row> rows_of(const fs::path& dest, int table, const std::string& cpf) {
    // Reads the table back with the engine in shared mode. A file that does not open fails the
    // test and gives an empty list, so callers check the size before they index.
    dbf::Error error;
    const fs::path file = dest / ("IMP" + STRZERO(table, 2) + "24.DBF");
    auto tab = dbf::Table::open(file.string(), dbf::Mode::shared, error);
    EXPECT_TRUE(tab) << file << error.message;
    std::vector<Row> out;
    if (!tab) return out;
    for (std::int64_t r = 1; r <= tab->record_count(); ++r) {
      // Record numbers start at 1. Removing a row only marks it deleted, so rows taken out by a
      // replacement are still in the file and must not be counted.
      if (!tab->go_to(r) || tab->deleted()) continue;
      if (TRIM(tab->get("CPF").as_text()) != cpf) continue;
      Row row;
      for (const dbf::Field& f : tab->fields()) {
        Value v = tab->get(f.name);
        // Text fields come back padded to their width; trimming lets the tests compare with plain
        // literals.
        if (v.is_text()) v = Value(TRIM(v.as_text()));
        row[f.name] = v;
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  // The register, totals and one asset for a plain taxpayer.
  void plain(const std::string& cpf, const char* name, FixtureRow totals = {}) {
    row(9, {{"CPF", t(cpf.c_str())}, {"NOMECONTR", t(name)}});
    // Added to the copy of the totals, so a test passes only what is special about the taxpayer,
    // such as DECFINAL for B.
    totals.emplace_back("CPF", t(cpf.c_str()));
    row(1, totals);
    row(4, {{"CPF", t(cpf.c_str())},
            {"I7_0", n(1)},
            {"I7_1", n(1)},
            {"I7_2", t("CASA")},
            {"I7_3", n(1000)},
            {"I7_4", n(1000)},
            {"GRPO", t("01")},
            {"CODB", t("01")}});
  }

  fs::path origin = root / "kv2023";
  fs::path dest = root / "kv2024";
  std::map<std::string, std::unique_ptr<FixtureTable>> tables;
  std::vector<std::string> notes;
};

TEST(ConversionAgency, NormalisedToFourDigits) {
  // The first five characters are read as a number and written with five digits. "12345" does not
  // start with 0, so its first four digits stay: 1234. "0123-4" is cut to "0123-", read as 123 and
  // written 00123, and a leading 0 keeps the last four: 0123. The number 356 goes through 00356 to
  // 0356.
  const std::pair<Value, const char*> cases[] = {
      {t("1234"), "1234"},  {t("12345"), "1234"}, {t("0123-4"), "0123"}, {t(" 987 "), "0987"},
      {t("01234"), "1234"}, {n(356), "0356"},     {t(""), ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(conversion::normalised_agency(in), out) << display_text(in);
}

// One taxpayer carries a row for each rule, beside B, whom the user declines, and C, who is
// already there. The expectations further down follow the order of the tables written here, so a
// row added above shifts the indexes used below.
TEST_F(ConversionTest, PreviousYearCarriesEachStep) {
  const Value cpf = t(A.c_str());
  // The negative IMPPGRE is a refund: it is expected as 250 in I3_23, with 0 in IMPOANTER.
  // RECIBOATU is expected to move to RECIBOANT, and the spouse's CPF to give TEMCONJU "S".
  row(9, {{"CPF", cpf},
          {"NOMECONTR", t("ANA AMARAL")},
          {"AGENCIA", t("12345")},
          {"RECIBOATU", t("123456789012")},
          {"IMPPGRE", n(-250)},
          {"DDDTEL", t(" 1")},
          {"CPFCONJU", t("99988877766")},
          {"TEMRURAL", t("N")}});
  row(1, {{"CPF", cpf}, {"DESPALIM", n(1)}, {"VALFUTUR", n(0)}});
  // Income: a company's (values become the marker), a rent from an individual, an
  // individual's work income, a monthly row and an empty one (left out).
  row(2, {{"CPF", cpf},
          {"I1_1", t("J")},
          {"I1_2", t("EMPRESA X")},
          {"I1_3", t("12345678000190")},
          {"I1_4", n(50000)},
          {"I1_5", n(9000)},
          {"I1_9", n(300)},
          {"I1_35", t("DESCR")}});
  row(2, {{"CPF", cpf},
          {"I1_1", t("F")},
          {"I1_2", t("INQUILINO")},
          {"I1_41", t("A")},
          {"I1_4", n(1200)}});
  row(2, {{"CPF", cpf},
          {"I1_1", t("F")},
          {"I1_2", t("PACIENTE")},
          {"I1_41", t("T")},
          {"I1_4", n(800)}});
  row(2, {{"CPF", cpf}, {"I1_1", t("P")}, {"I1_2", t("MENSAL")}, {"I1_4", n(10)}});
  row(2, {{"CPF", cpf}, {"I1_1", t("J")}, {"I1_2", t("SEM VALOR")}});
  // Dependants: a son of 22 in the base year (stays), a son older (the user takes him
  // out), a student of 26 (out), a spouse; payments to each.
  row(3, {{"CPF", cpf},
          {"NRODEPEN", n(1)},
          {"NOMEDEPEN", t("FILHO 22")},
          {"CODIDEPEN", n(21)},
          {"DATADEPEN", d(2001, 5, 1)}});
  row(3, {{"CPF", cpf},
          {"NRODEPEN", n(2)},
          {"NOMEDEPEN", t("FILHO 23")},
          {"CODIDEPEN", n(21)},
          {"DATADEPEN", d(2000, 5, 1)}});
  // Past the limit of 25 years, so the user is told and not asked; the scripted answers must not
  // include one for him.
  row(3, {{"CPF", cpf},
          {"NRODEPEN", n(3)},
          {"NOMEDEPEN", t("ESTUDANTE")},
          {"CODIDEPEN", n(22)},
          {"DATADEPEN", d(1997, 1, 1)}});
  row(3, {{"CPF", cpf},
          {"NRODEPEN", n(4)},
          {"NOMEDEPEN", t("CONJUGE")},
          {"CODIDEPEN", n(11)},
          {"DATADEPEN", d(1970, 1, 1)}});
  // I6_6 points to a dependant's NRODEPEN: 3 is the student, who leaves, and 4 the spouse, who
  // becomes number 2 once the others are out.
  row(6, {{"CPF", cpf}, {"I6_1", t("ESCOLA")}, {"I6_3", n(1)}, {"I6_6", n(3)}, {"I6_4", n(900)}});
  row(6, {{"CPF", cpf}, {"I6_1", t("MEDICO")}, {"I6_3", n(10)}, {"I6_6", n(4)}, {"I6_4", n(500)}});
  // No dependant is named here, and the row is expected to be left out: the payment to MEDICO is
  // the one that comes through.
  row(6, {{"CPF", cpf}, {"I6_1", t("NADA")}, {"I6_3", n(39)}, {"I6_4", n(5)}});
  // Assets: 1 a car, 2 sold in the base year, 3 a savings account over two rows (a
  // description row, then its values).
  row(4, {{"CPF", cpf},
          {"I7_0", n(1)},
          {"I7_1", n(1)},
          {"I7_2", t("CARRO")},
          {"I7_3", n(30000)},
          {"I7_4", n(30000)},
          {"GRPO", t("02")},
          {"CODB", t("01")},
          {"MUNICIMO", t("Assis Brasil")},
          {"UFIMO", t("AC")}});
  // I7_4 of 0 is what makes this one sold; with carry_sold false it must go, and the savings
  // account after it moves from number 3 to 2.
  row(4, {{"CPF", cpf},
          {"I7_0", n(11)},
          {"I7_1", n(2)},
          {"I7_2", t("TERRENO VENDIDO")},
          {"I7_3", n(5000)},
          {"I7_4", n(0)},
          {"GRPO", t("01")},
          {"CODB", t("02")}});
  row(4, {{"CPF", cpf},
          {"I7_0", n(21)},
          {"I7_1", n(3)},
          {"I7_2", t("POUPANCA BANCO ")},
          {"GRPO", t("04")},
          {"CODB", t("01")},
          {"AGENCBAN", t("0356")}});
  // I7_1 of 0 marks a continuation of the asset above. Its text is joined to that of the first
  // row, and the amounts come from here. The blank after "BANCO" is lost in the join, since a
  // fixed-width field cannot tell it from padding.
  row(4, {{"CPF", cpf},
          {"I7_0", n(31)},
          {"I7_1", n(0)},
          {"I7_2", t("CONTA 1")},
          {"I7_3", n(700)},
          {"I7_4", n(800)}});
  row(5, {{"CPF", cpf},
          {"I8_0", n(1)},
          {"I8_1", n(1)},
          {"I8_2", t("QUITADA")},
          {"I8_3", n(100)},
          {"I8_4", n(0)}});
  row(5, {{"CPF", cpf},
          {"I8_0", n(11)},
          {"I8_1", n(2)},
          {"I8_2", t("EMPRESTIMO")},
          {"I8_3", n(100)},
          {"I8_4", n(60)}});
  // Gains: an earlier instalment sale with 30,000 of 100,000 received, a sale of the base
  // year, one fully received, an old sale without instalments, a loss line.
  row(7, {{"CPF", cpf},
          {"BEM_NRO", n(4)},
          {"TIPO_BEM", n(1)},
          {"VEN_PRAZO", t("S")},
          {"VENDAANT", t("S")},
          {"VAL_ALI", n(100000)},
          {"VAL_RECOL", n(30000)},
          {"VAL_TRIBU", n(2000)},
          {"CORR_ANTE", n(10)},
          {"VAL_COR03", n(5)},
          {"DATA_ALI", d(2021, 3, 1)},
          {"PERART31", n(0)}});
  row(7, {{"CPF", cpf},
          {"BEM_NRO", n(7)},
          {"TIPO_BEM", n(2)},
          {"VAL_ALI", n(9000)},
          {"DATA_ALI", d(2023, 8, 9)},
          {"REC_MES08", n(9000)},
          {"VAL_RECOL", n(9000)}});
  // Received equals sold, 500 of 500, so no instalment is left for the new year and the row is
  // expected to go.
  row(7, {{"CPF", cpf},
          {"BEM_NRO", n(8)},
          {"TIPO_BEM", n(1)},
          {"VENDAANT", t("S")},
          {"VAL_ALI", n(500)},
          {"VAL_RECOL", n(500)},
          {"VAL_DIFE", n(500)}});
  // Sold before the base year and without VEN_PRAZO, so there is nothing to receive and it is
  // expected to go as well.
  row(7, {{"CPF", cpf},
          {"BEM_NRO", n(9)},
          {"TIPO_BEM", n(1)},
          {"VAL_ALI", n(700)},
          {"DATA_ALI", d(2020, 1, 1)}});
  row(7, {{"CPF", cpf},
          {"TIPO_BEM", n(4)},
          {"RVAR_NRO", n(17)},
          {"DAY_TRADE", t("1")},
          {"REC_MES12", n(-321.5)}});
  row(11, {{"CPF", cpf}, {"NOTAS", t("LEMBRAR DO RECIBO")}});
  // A row with CODERR is a finding of the check, not a note of the user, and is expected to stay
  // behind.
  row(11, {{"CPF", cpf}, {"CODERR", n(5)}, {"OBSERV", t("ACHADO DA CONFERENCIA")}});
  row(20, {{"CPF", cpf}, {"REFEREN", n(1)}, {"NOMEDEPEN", t("HERDEIRO")}, {"PERCENT", n(50)}});
  // B: a closed estate whose conversion the user declines; C: in the destination already.
  plain(B, "ESPOLIO B", {{"DECFINAL", t("S")}});
  plain(C, "CARLOS C");

  // C is already in the destination.
  {
    fs::create_directories(dest);
    // The braces end both tables before convert() is called; they are open in exclusive mode, and
    // the conversion needs the same files.
    FixtureTable reg(dest / "IMP0924.DBF", testing::year_fields(9));
    std::string message;
    ASSERT_TRUE(reg.open(message)) << message;
    ASSERT_TRUE(reg.add({{"CPF", t(C.c_str())}, {"NOMECONTR", t("CARLOS NOVO")}}));
    // His assets as he typed them in the new year: a description row followed by a
    // continuation row. A conversion of others leaves them as they are.
    FixtureTable assets(dest / "IMP0424.DBF", testing::year_fields(4));
    ASSERT_TRUE(assets.open(message)) << message;
    ASSERT_TRUE(assets.add(
        {{"CPF", t(C.c_str())}, {"I7_0", n(1)}, {"I7_1", n(1)}, {"I7_2", t("APARTAMENTO")}}));
    ASSERT_TRUE(assets.add({{"CPF", t(C.c_str())},
                            {"I7_0", n(11)},
                            {"I7_1", n(0)},
                            {"I7_2", t("EM OBRAS")},
                            {"I7_4", n(5)}}));
  }
  Watch watch;
  // Questions in order: A's older son (yes: out), B's estate (no).
  watch.answers = {true, false};
  // carry_sold false drops the sold land; individuals '2' keeps the tenant without values and
  // drops the patient.
  const ConversionCounters c = convert(1, dest, {.carry_sold = false, .individuals = '2'}, watch);
  // The three found split into A converted, B declined and C present, so none remains.
  EXPECT_EQ(c.found, 3);
  EXPECT_EQ(c.converted, 1);
  EXPECT_EQ(c.not_converted, 1);
  EXPECT_EQ(c.present, 1);
  EXPECT_EQ(c.remaining, 0);

  const auto reg = rows_of(dest, 9, A);
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].at("AGENCIA").as_text(), "1234");
  EXPECT_EQ(reg[0].at("RECIBOANT").as_text(), "123456789012");
  EXPECT_EQ(reg[0].at("TEMCONJU").as_text(), "S");
  EXPECT_EQ(reg[0].at("DDDTEL").as_text(), "1");
  EXPECT_EQ(reg[0].at("EMAIL").as_text(), "");  // the older register had no such field
  EXPECT_EQ(reg[0].at("ESTATUS").as_number(), 1);
  EXPECT_EQ(reg[0].at("NOVO").as_text(), "S");
  // The date of the instalment sale, the earlier of the two sales carried over.
  EXPECT_EQ(reg[0].at("ULTIMOV").as_date(), make_date(2021, 3, 1));
  const auto totals = rows_of(dest, 1, A);
  ASSERT_EQ(totals.size(), 1u);
  EXPECT_EQ(totals[0].at("I3_23").as_number(), 250);  // last year's refund
  EXPECT_EQ(totals[0].at("IMPOANTER").as_number(), 0);
  EXPECT_TRUE(totals[0].at("SO_REC").as_logical());

  // Income under answer 2: the company's with markers, the tenant's without values.
  const auto income = rows_of(dest, 2, A);
  // Five rows went in: the patient falls to answer 2, the monthly row and the one without a value
  // are left out.
  ASSERT_EQ(income.size(), 2u);
  EXPECT_EQ(income[0].at("I1_2").as_text(), "EMPRESA X");
  // 0.01 is the marker that stands in for last year's amount: the 50000 of I1_4 and the 300 of
  // I1_9 become 0.01, while the 9000 of I1_5 becomes 0.
  EXPECT_EQ(income[0].at("I1_4").as_number(), 0.01);
  EXPECT_EQ(income[0].at("I1_5").as_number(), 0);
  EXPECT_EQ(income[0].at("I1_9").as_number(), 0.01);
  EXPECT_EQ(income[0].at("I1_15").as_number(), 0);
  EXPECT_EQ(income[0].at("I1_35").as_text(), "DESCR");
  EXPECT_EQ(income[1].at("I1_2").as_text(), "INQUILINO");
  EXPECT_EQ(income[1].at("I1_4").as_number(), 0);

  // Dependants numbered again; the payment to the student left out with a note, the
  // spouse's moved to the spouse's new number.
  const auto deps = rows_of(dest, 3, A);
  ASSERT_EQ(deps.size(), 2u);
  EXPECT_EQ(deps[0].at("NOMEDEPEN").as_text(), "FILHO 22");
  EXPECT_EQ(deps[1].at("NOMEDEPEN").as_text(), "CONJUGE");
  EXPECT_EQ(deps[1].at("NRODEPEN").as_number(), 2);
  // One message, for the student; the older son was settled by a question.
  ASSERT_EQ(watch.told.size(), 1u);
  EXPECT_EQ(watch.told[0], cp1252("O dependente completou 25 anos e não pode ficar"));
  const auto pays = rows_of(dest, 6, A);
  ASSERT_EQ(pays.size(), 1u);
  EXPECT_EQ(pays[0].at("I6_1").as_text(), "MEDICO");
  EXPECT_EQ(pays[0].at("I6_6").as_number(), 2);
  EXPECT_EQ(pays[0].at("I6_4").as_number(), 0);

  // Assets: the sold one left out, the savings account joined into one row, renumbered
  // 2, with its previous value in both columns but the marker at the end of the year.
  const auto assets = rows_of(dest, 4, A);
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].at("I7_2").as_text(), "CARRO");
  EXPECT_EQ(assets[0].at("I7_3").as_number(), 30000);
  EXPECT_EQ(assets[0].at("I7_4").as_number(), 30000);
  EXPECT_EQ(assets[0].at("CODMIMO").as_text(), "0157");  // from the municipality table
  EXPECT_EQ(assets[1].at("I7_1").as_number(), 2);
  EXPECT_EQ(assets[1].at("I7_0").as_number(), 20);  // lines of ten, as the save numbers them
  EXPECT_EQ(assets[1].at("I7_2").as_text(), "POUPANCA BANCOCONTA 1");
  // The 800 is I7_4 of the continuation row, the value at the end of the base year; the 700 before
  // it is dropped.
  EXPECT_EQ(assets[1].at("I7_3").as_number(), 800);
  EXPECT_EQ(assets[1].at("I7_9").as_number(), 800);
  EXPECT_EQ(assets[1].at("AGENCBAN").as_text(), "0356");
  const auto debts = rows_of(dest, 5, A);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].at("I8_1").as_number(), 1);
  // The closing 60 of the loan opens the new year. The settled debt is gone, so the loan takes
  // number 1.
  EXPECT_EQ(debts[0].at("I8_3").as_number(), 60);
  EXPECT_EQ(debts[0].at("I8_6").as_number(), 60);

  // Gains: the instalment sale and the base year's sale, renumbered; the loss line.
  const auto gains = rows_of(dest, 7, A);
  ASSERT_EQ(gains.size(), 3u);
  EXPECT_EQ(gains[0].at("BEM_NRO").as_number(), 1);
  // What had been received up to the base year, VAL_RECOL 30000, is now the amount of earlier
  // years.
  EXPECT_EQ(gains[0].at("VAL_ANTE").as_number(), 30000);
  EXPECT_EQ(gains[0].at("VENDAANT").as_text(), "S");
  // CORR_ANTE 10 plus the VAL_COR03 of 5 paid in March gives 15, which is also what VAL_DIFE takes
  // off the 100000 sold.
  EXPECT_EQ(gains[0].at("CORR_ANTE").as_number(), 15);
  EXPECT_EQ(gains[0].at("GANHOAN").as_number(), 2000);
  EXPECT_EQ(gains[0].at("VAL_DIFE").as_number(), 100000 - 15);
  EXPECT_EQ(gains[1].at("BEM_NRO").as_number(), 2);
  // Sold within the base year, so not an earlier sale; its August receipt stays in REC_MES08 while
  // VAL_RECOL goes back to 0.
  EXPECT_EQ(gains[1].at("VENDAANT").as_text(), "N");
  EXPECT_EQ(gains[1].at("VAL_RECOL").as_number(), 0);
  EXPECT_EQ(gains[1].at("REC_MES08").as_number(), 9000);
  EXPECT_EQ(gains[2].at("TIPO_BEM").as_number(), 4);
  EXPECT_EQ(gains[2].at("RVAR_NRO").as_number(), 15);
  // December's loss is expected in January as well as in December.
  EXPECT_EQ(gains[2].at("REC_MES01").as_number(), -321.5);
  EXPECT_EQ(gains[2].at("REC_MES12").as_number(), -321.5);

  // Notes: the user's note, the gains' note, the note of the payment left out.
  const auto found = rows_of(dest, 11, A);
  std::vector<std::string> texts;
  for (const Row& r : found) texts.push_back(r.at("NOTAS").as_text() + r.at("OBSERV").as_text());
  // Compared in file order: the note about the payment is written before the user's own note and
  // the one about gains.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Pagamento a ESCOLA nao convertido: ESTUDANTE saiu dos dependentes",
                       "LEMBRAR DO RECIBO",
                       "Existem ganhos de capital a receber com data anterior ao ano base"}));
  EXPECT_EQ(rows_of(dest, 20, A).size(), 1u);

  // B declined: nothing of him; C left as it was.
  for (int table : {1, 4, 9}) EXPECT_TRUE(rows_of(dest, table, B).empty()) << table;
  ASSERT_EQ(rows_of(dest, 9, C).size(), 1u);
  EXPECT_EQ(rows_of(dest, 9, C)[0].at("NOMECONTR").as_text(), "CARLOS NOVO");
  // Still two rows: the join of continuation rows must not reach a taxpayer this run did not
  // convert.
  EXPECT_EQ(rows_of(dest, 4, C).size(), 2u);
  // The pending file may outlive a run that was cut, but not one that reached its end.
  EXPECT_FALSE(fs::exists(dest / "CONVERSAO24.PND"));
}

TEST_F(ConversionTest, IncomeFromIndividualsUnderTheThreeAnswers) {
  const Value cpf = t(A.c_str());
  row(9, {{"CPF", cpf}, {"NOMECONTR", t("ANA")}});
  row(2, {{"CPF", cpf},
          {"I1_1", t("F")},
          {"I1_2", t("INQUILINO")},
          {"I1_41", t("A")},
          {"I1_4", n(1)}});
  row(2,
      {{"CPF", cpf}, {"I1_1", t("F")}, {"I1_2", t("PACIENTE")}, {"I1_41", t("T")}, {"I1_4", n(1)}});
  // Both payers are individuals: '1' brings neither, '2' the "A" row alone, '3' both.
  const std::pair<char, std::vector<std::string>> cases[] = {
      {'1', {}}, {'2', {"INQUILINO"}}, {'3', {"INQUILINO", "PACIENTE"}}};
  for (const auto& [answer, payers] : cases) {
    Watch watch;
    // Each answer gets its own folder; in a shared one the taxpayer would count as present from
    // the second answer on and not be converted.
    const fs::path to = root / (std::string("dest") + answer);
    convert(1, to, {.individuals = answer}, watch);
    std::vector<std::string> got;
    for (const Row& r : rows_of(to, 2, A)) got.push_back(r.at("I1_2").as_text());
    EXPECT_EQ(got, payers) << answer;
  }
}

TEST_F(ConversionTest, SoldAssetsCarriedWhenTheUserSaysSo) {
  // plain() supplies asset 1, so the sold one is number 2 and sits between two that stay.
  plain(A, "ANA");
  row(4, {{"CPF", t(A.c_str())},
          {"I7_0", n(11)},
          {"I7_1", n(2)},
          {"I7_2", t("VENDIDO")},
          {"I7_3", n(5000)},
          {"I7_4", n(0)}});
  row(4, {{"CPF", t(A.c_str())},
          {"I7_0", n(21)},
          {"I7_1", n(3)},
          {"I7_2", t("LOJA")},
          {"I7_3", n(10)},
          {"I7_4", n(10)},
          {"GRPO", t("01")}});
  Watch watch;
  convert(1, dest, {.carry_sold = true}, watch);
  const auto assets = rows_of(dest, 4, A);
  ASSERT_EQ(assets.size(), 3u);
  EXPECT_EQ(assets[1].at("I7_2").as_text(), "VENDIDO");
  EXPECT_EQ(assets[1].at("I7_3").as_number(), 0);  // its value at the end of the base year
  // With the sold asset carried there is no gap to close, so the shop keeps number 3.
  EXPECT_EQ(assets[2].at("I7_1").as_number(), 3);
}

// Follows CONV_DRAVENCOAR through tables 15 to 18. Tables 17 and 18 each get one row to carry and
// one to leave out: I8R_4 of 1 and a zero I9R_3.
TEST_F(ConversionTest, RuralActivityCarriesPropertiesResultHerdAssetsAndDebts) {
  const Value cpf = t(D.c_str());
  row(9, {{"CPF", cpf}, {"NOMECONTR", t("DORA")}, {"TEMRURAL", t("S")}});
  row(16, {{"CPF", cpf}, {"ATV_BRASIL", t("S")}, {"I2R_01", t("FAZENDA")}, {"I2R_02", n(120)}});
  // I7_1V1 is filled while I7_V1 is not, which reaches the case where the fifth kind's herd is set
  // to 0.
  row(15, {{"CPF", cpf},
           {"ATV_BRASIL", t("S")},
           {"I5_08", n(777)},
           {"I5_09", n(55)},
           {"TIPO_LANCA", n(2)},
           {"I7_1A", n(100)},
           {"I7_2A", n(20)},
           {"I7_3A", n(10)},
           {"I7_4A", n(5)},
           {"I7_5A", n(30)},
           {"I7_1V1", n(9)}});
  row(17, {{"CPF", cpf}, {"I8R_1", t("TRATOR")}, {"I8R_4", n(2)}, {"I8R_5", n(80000)}});
  row(17, {{"CPF", cpf}, {"I8R_1", t("VENDIDO")}, {"I8R_4", n(1)}, {"I8R_5", n(1)}});
  row(18, {{"CPF", cpf}, {"I9R_1", t("CUSTEIO")}, {"I9R_3", n(4000)}});
  row(18, {{"CPF", cpf}, {"I9R_1", t("PAGO")}, {"I9R_3", n(0)}});
  Watch watch;
  convert(1, dest, {}, watch);
  EXPECT_EQ(rows_of(dest, 9, D)[0].at("ATV_BRASIL").as_text(), "S");
  const auto props = rows_of(dest, 16, D);
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0].at("I2R_01").as_text(), "FAZENDA");
  const auto result = rows_of(dest, 15, D);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].at("I4R_04").as_number(), 777);
  EXPECT_EQ(result[0].at("I5_10").as_number(), 55);
  EXPECT_EQ(result[0].at("I7_1A").as_number(), 95);
  EXPECT_EQ(result[0].at("I7_1V1").as_number(), 0);  // no fifth kind named
  EXPECT_EQ(result[0].at("TIPO_LANCA").as_number(), 2);
  const auto assets = rows_of(dest, 17, D);
  ASSERT_EQ(assets.size(), 1u);
  EXPECT_EQ(assets[0].at("I8R_2").as_number(), 80000);
  EXPECT_EQ(assets[0].at("I8R_0").as_number(), 10);
  const auto debts = rows_of(dest, 18, D);
  ASSERT_EQ(debts.size(), 1u);
  EXPECT_EQ(debts[0].at("I9R_2").as_number(), 4000);
  EXPECT_EQ(debts[0].at("I9R_3").as_number(), 0);
}

TEST_F(ConversionTest, ATableTheEngineRefusesIsNamedBeforeAnythingIsWritten) {
  plain(A, "ANA");
  // Closes the good tables first; the inner braces then flush and close the broken file before the
  // conversion looks at it.
  done_writing();
  {
    // Table 6 is one plain() does not write, so the stream creates the file and overwrites no
    // fixture.
    std::ofstream broken(origin / "IMP0623.DBF", std::ios::binary);
    broken << "this is no table at all";
  }
  Watch watch;
  std::string failure;
  convert(1, dest, {}, watch, &failure);
  EXPECT_NE(failure.find("IMP0623.DBF"), std::string::npos) << failure;
  // convert() itself creates the folder, so it exists but must be empty: the origin has to be
  // checked before the first destination table is made.
  for (const auto& e : fs::directory_iterator(dest)) ADD_FAILURE() << "written: " << e.path();
}

TEST_F(ConversionTest, AnotherTerminalInTheFolderRefusesTheRun) {
  plain(A, "ANA");
  Watch first;
  // A first full run, to have a destination register that the other terminal can hold.
  convert(1, dest, {}, first);
  dbf::Error error;
  // Has to stay open until the second run has been refused; even a shared opening is enough to
  // deny the conversion the folder.
  auto other = dbf::Table::open((dest / "IMP0924.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(other) << error.message;
  Watch watch;
  std::string failure;
  convert(1, dest, {}, watch, &failure);
  EXPECT_NE(failure.find(cp1252("está em uso em outro terminal")), std::string::npos) << failure;
}

// ---- re-runs ---------------------------------------------------------------------------

int kill_after = 0;
// The parent sets it far below zero before converting in its own process, because the hook is
// still installed there and would otherwise end the test program.
int tables_written = 0;
void kill_hook(int) {
  // _exit ends the process on the spot, without destructors or buffers being flushed, which is as
  // near to a kill as a test can get. Status 9 lets the parent tell it from a run that reached its
  // end, which exits with 0.
  if (++tables_written == kill_after) ::_exit(9);
}

class RerunTest : public ConversionTest {
 protected:
  // Option 1 gives three plain taxpayers, D with a rural property; option 2 gives two from the
  // sibling program who differ in CAL_AUTO, so both modes run from the same data.
  void fixture(int option) {
    if (option == 1) {
      for (const std::string& cpf : {A, C, D}) {
        plain(cpf, "CONTRIBUINTE");
        row(2, {{"CPF", t(cpf.c_str())}, {"I1_1", t("J")}, {"I1_2", t("FONTE")}, {"I1_4", n(5)}});
        row(3, {{"CPF", t(cpf.c_str())},
                {"NRODEPEN", n(1)},
                {"NOMEDEPEN", t("FILHA")},
                {"CODIDEPEN", n(21)},
                {"DATADEPEN", d(2010, 1, 1)}});
      }
      row(16, {{"CPF", t(D.c_str())}, {"ATV_BRASIL", t("S")}, {"I2R_01", t("SITIO")}});
      return;
    }
    for (const std::string& cpf : {A, D}) {
      const Value c = t(cpf.c_str());
      // UF "EX" reaches the case of a taxpayer abroad, TEMRURAL "S" starts the rural part, and
      // TIPO_LANCA 0 lets it go on to the accounts and entries.
      row(9,
          {{"CPF", c},
           {"NOMECONTR", t("IRMAO")},
           {"UF", t("EX")},
           {"TEMRURAL", t("S")},
           {"TIPO_LANCA", n(0)}},
          true);
      // True for A and false for D: A is expected with CAL_AUTO 2 and D with 3.
      row(1, {{"CPF", c}, {"CAL_AUTO", Value(cpf == A)}, {"TIPO_LANCA", n(0)}}, true);
      row(16, {{"CPF", c}, {"MES", n(3)}, {"I2_1", n(100)}, {"I2_6", n(6)}}, true);
      row(2,
          {{"CPF", c},
           {"I1_1", t("F")},
           {"I1_2", t("CLIENTE")},
           {"DT_LC", d(2023, 4, 2)},
           {"CDCONTA", t("1001")},
           {"I1_413", n(400)}},
          true);
      row(2,
          {{"CPF", c},
           {"I1_1", t("L")},
           {"I1_2", t("ALUGUEL")},
           {"DT_LC", d(2023, 5, 2)},
           {"I1_413", n(90)}},
          true);
      // A dated kind without its date: cash_book must leave it out.
      row(2, {{"CPF", c}, {"I1_1", t("L")}, {"I1_2", t("SEM DATA")}, {"I1_413", n(90)}}, true);
      // Kind "R" is not for the cash book of table 2; it is expected as the single row of table
      // 19.
      row(2,
          {{"CPF", c},
           {"I1_1", t("R")},
           {"I1_2", t("VENDA SOJA")},
           {"DT_LC", d(2023, 6, 1)},
           {"I1_413", n(5000)}},
          true);
      row(10, {{"CPF", c}, {"I4_04", n(11)}, {"OPTA", t("S")}, {"I4_01", n(3)}, {"I3_01OR", n(9)}},
          true);
      row(15, {{"CPF", c}, {"I2_01", t("CHACARA")}, {"I2_02", n(10)}}, true);
      row(17, {{"CPF", c}, {"ATV_BRASIL", t("S")}, {"NRO_BANCO", t("001")}, {"NRO_CONTA", n(123)}},
          true);
    }
    // One bare row each in tables 3 to 6, for which sibling_fields gives no field but the CPF.
    for (int n = 3; n <= 6; ++n) row(n, {{"CPF", t(A.c_str())}}, true);
  }
};

// The folder "once" holds the reference, a single undisturbed run. The other folders are reached
// by repeating, stopping or killing and then running again, and must end with the same tables.
TEST_F(RerunTest, PreviousYearRunsAgainAndKilledRunsEndAsOneRun) {
  fixture(1);
  Watch watch;
  const fs::path once = root / "once";
  convert(1, once, {.individuals = '3'}, watch);
  // The same conversion again finds everyone converted and changes nothing.
  const fs::path twice = root / "twice";
  convert(1, twice, {.individuals = '3'}, watch);
  const ConversionCounters again = convert(1, twice, {.individuals = '3'}, watch);
  EXPECT_EQ(again.present, 3);
  EXPECT_EQ(again.converted, 0);

  // Stopped with Esc after the first taxpayer, then run again.
  const fs::path stopped = root / "stopped";
  Watch esc;
  esc.stop_after = 1;
  const ConversionCounters first = convert(1, stopped, {.individuals = '3'}, esc);
  EXPECT_EQ(first.converted, 1);
  EXPECT_EQ(first.remaining, 2);
  // Stopping on request ends between two taxpayers, so nothing is left half done and no pending
  // file may remain.
  EXPECT_FALSE(fs::exists(stopped / "CONVERSAO24.PND"));
  const ConversionCounters rest = convert(1, stopped, {.individuals = '3'}, watch);
  // The taxpayer finished before the stop counts as present; the remaining two are converted now.
  EXPECT_EQ(rest.present, 1);
  EXPECT_EQ(rest.converted, 2);

  // Killed, then a run that picks nobody: the unfinished taxpayer is left as he is and
  // named; the run that picks everyone again ends as one run.
  const fs::path unpicked = root / "unpicked";
  // Installed before the fork, so the child inherits both the hook and kill_after.
  set_conversion_stop_hook(kill_hook);
  kill_after = 9;
  if (const pid_t child = ::fork(); child == 0) {
    tables_written = 0;
    Watch w;
    // The explicit exit that follows keeps the child from returning into the test program and
    // running the rest of the tests a second time.
    convert(1, unpicked, {.individuals = '3'}, w);
    ::_exit(0);
  } else {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
  }
  // The hook is still set in this process; from this value the count cannot climb to kill_after.
  tables_written = -1000000;
  {
    done_writing();
    // Opened by hand instead of through convert(), which would pick everyone. The enclosing braces
    // end it, and its hold on the folder, before the next conversion.
    auto opened = YearConversion::open(1, origin.string(), unpicked.string() + "/");
    ASSERT_TRUE(opened) << opened.message();
    Watch w;
    const ConversionCounters none = opened.value()->run(opened.value()->pick_rows(), {}, w);
    EXPECT_EQ(none.converted, 0);
    // The stretch the kill cut is named whole: nothing of it had been forced to the disk.
    std::string named;
    // A note begins with the CPF, which has 11 digits, so the first 11 characters tell whom it
    // names.
    for (const std::string& note : opened.value()->notes()) named += note.substr(0, 11) + " ";
    EXPECT_EQ(named, A + " " + C + " " + D + " ");
  }
  // Nobody was picked, so the unfinished work is still pending and its file has to stay for the
  // next run.
  EXPECT_TRUE(fs::exists(unpicked / "CONVERSAO24.PND"));
  EXPECT_EQ(rows_of(unpicked, 9, A).size(), 1u);  // left as the stopped run wrote him
  convert(1, unpicked, {.individuals = '3'}, watch);
  EXPECT_FALSE(fs::exists(unpicked / "CONVERSAO24.PND"));

  // Killed after each table written, then run again.
  std::vector<std::string> folders = {twice.string(), stopped.string(), unpicked.string()};
  // No end condition: kill_after grows by one table a turn until a child gets through without
  // meeting its stopping point.
  for (kill_after = 1;; ++kill_after) {
    const fs::path killed = root / ("killed" + std::to_string(kill_after));
    const pid_t child = ::fork();
    if (child == 0) {
      tables_written = 0;
      Watch w;
      convert(1, killed, {.individuals = '3'}, w);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) break;  // the run ended before the table named
    ASSERT_EQ(WEXITSTATUS(status), 9);
    // Without the pending file the next run could not tell the half-written taxpayer from a
    // finished one.
    ASSERT_TRUE(fs::exists(killed / "CONVERSAO24.PND")) << kill_after;
    Watch w;
    tables_written = -1000000;
    convert(1, killed, {.individuals = '3'}, w);
    EXPECT_FALSE(fs::exists(killed / "CONVERSAO24.PND")) << kill_after;
    folders.push_back(killed.string());
  }
  // The hook is global and would otherwise go on counting in the tests that follow.
  set_conversion_stop_hook(nullptr);
  EXPECT_GE(kill_after, 20);  // every table written of the three taxpayers was a stopping point
  // KV_SOURCE_DIR is a string literal joined at compile time. The script gets the two-digit year,
  // the reference folder and then the folders to compare; exit status 0 means they agree.
  std::string command =
      "/usr/bin/python3 " KV_SOURCE_DIR "/tests/import/same_tables.py 24 " + once.string();
  for (const std::string& f : folders) command += " " + f;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The same scheme for the sibling program, where a second run may also replace taxpayers already
// converted, so both a first conversion and a replacement are cut short.
TEST_F(RerunTest, SiblingModesReplacementAndKilledRuns) {
  fixture(2);
  const ConversionAnswers replace{.replace_cash = true, .replace_properties = true};
  Watch watch;
  const fs::path once = root / "once";
  convert(2, once, replace, watch);
  // A (totals only): month columns and CAL_AUTO 2; D (cash book): CAL_AUTO 3.
  const auto a_months = rows_of(once, 12, A);
  ASSERT_EQ(a_months.size(), 1u);
  // Column I2_1 of the row with MES 3.
  EXPECT_EQ(a_months[0].at("I2_103").as_number(), 100);
  EXPECT_EQ(a_months[0].at("I2_603").as_number(), 6);
  EXPECT_EQ(rows_of(once, 1, A)[0].at("CAL_AUTO").as_number(), 2);
  EXPECT_EQ(rows_of(once, 1, D)[0].at("CAL_AUTO").as_number(), 3);
  const auto reg = rows_of(once, 9, D);
  EXPECT_EQ(reg[0].at("EXTERIOR").as_text(), "S");
  EXPECT_EQ(reg[0].at("UF").as_text(), "");
  EXPECT_EQ(reg[0].at("ESTATUS").as_number(), 4);
  std::vector<std::string> book;
  for (const Row& r : rows_of(once, 2, D))
    book.push_back(r.at("I1_1").as_text() + r.at("I1_2").as_text() + r.at("I1_41").as_text());
  // Kind, name and nature run together: "F", "CLIENTE" and the "T" that account 1001 gives. The
  // undated rent and the rural sale are missing on purpose.
  EXPECT_EQ(book, (std::vector<std::string>{"FCLIENTET", "LALUGUEL"}));
  EXPECT_EQ(rows_of(once, 19, D).size(), 1u);
  EXPECT_EQ(rows_of(once, 21, D).size(), 1u);
  EXPECT_EQ(rows_of(once, 16, D).size(), 1u);
  EXPECT_EQ(rows_of(once, 15, D)[0].at("I4R_04").as_number(), 11);
  EXPECT_EQ(rows_of(once, 15, D)[0].at("I3_01OR").as_number(), 9);

  // Converted again with "S": replaced, nothing twice.
  const fs::path twice = root / "twice";
  convert(2, twice, replace, watch);
  const ConversionCounters again = convert(2, twice, replace, watch);
  // With the replacement answers the two count as converted again, not as present.
  EXPECT_EQ(again.converted, 2);
  std::vector<std::string> folders = {twice.string()};

  // A new taxpayer converted after "N" still gets his rural activity.
  const fs::path after_no = root / "after_no";
  // Default answers replace nothing, but these taxpayers have no properties yet, so theirs are
  // brought all the same.
  convert(2, after_no, {}, watch);
  EXPECT_EQ(rows_of(after_no, 16, D).size(), 1u);
  EXPECT_EQ(rows_of(after_no, 19, D).size(), 1u);
  // A second run with the same answers finds both there and leaves them.
  EXPECT_EQ(convert(2, after_no, {}, watch).present, 2);

  set_conversion_stop_hook(kill_hook);
  for (kill_after = 1;; ++kill_after) {
    const fs::path killed = root / ("killed" + std::to_string(kill_after));
    // Half of the runs kill a replacement of taxpayers already converted.
    if (kill_after % 2 == 0) {
      Watch w;
      // Keeps the hook quiet while the parent makes the full conversion that the child then
      // replaces and is cut in.
      tables_written = -1000000;
      convert(2, killed, replace, w);
    }
    const pid_t child = ::fork();
    if (child == 0) {
      tables_written = 0;
      Watch w;
      convert(2, killed, replace, w);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child finished before its stopping point, so the places to stop are used up.
    if (WEXITSTATUS(status) == 0) break;
    Watch w;
    tables_written = -1000000;
    // The re-run answers "N": a taxpayer the stopped run was replacing is done again.
    convert(2, killed, {}, w);
    EXPECT_FALSE(fs::exists(killed / "CONVERSAO24.PND")) << kill_after;
    folders.push_back(killed.string());
  }
  set_conversion_stop_hook(nullptr);
  std::string command =
      "/usr/bin/python3 " KV_SOURCE_DIR "/tests/import/same_tables.py 24 " + once.string();
  for (const std::string& f : folders) command += " " + f;
  // Every folder, whether its first conversion or a replacement was cut, must hold the same tables
  // as the single run.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
}  // namespace kv
