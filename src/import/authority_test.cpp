// The authority declaration import on a real taxpayer folder: every record type read
// back from a line written by its layout, whole declarations of this year and of last
// year posted into the year tables, receipts with their companion, damaged files that
// stop with the file, line and field named and leave every table as it was, and an
// import killed in the middle of its save that leaves the taxpayer held for recovery.
#include "import/authority.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dbf/table.h"
#include "import/import_note.h"
#include "import/import_test_support.h"
#include "import/layout.h"
#include "import/picklist.h"
#include "import/reader.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/journal.h"
#include "workspace/copies.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::cents;
using test::Fields;
using test::line_of;

TEST(AuthorityLayout, EveryRecordTypeReadsBackWhatItsLayoutWrote) {
  struct Case {
    const char* type;
    Fields written;
    std::map<std::string, Value> read;
  };
  const Case cases[] = {
      {"HD",
       {{"EXERCICIO", "2024"}, {"RECIBO_1", "1234567890"}},
       {{"EXERCICIO", Value(2024)}, {"RECIBO_1", Value("1234567890")}}},
      {"16",
       {{"CPF", "11144477735"},
        {"NOMECONTR", "ANA"},
        {"NASCIMENTO", "15031980"},
        {"QTD_QUOTA", "3"}},
       {{"CPF", Value("11144477735")},
        {"NASCIMENTO", Value(make_date(1980, 3, 15))},
        {"QTD_QUOTA", Value(3)}}},
      {"17",
       {{"I13_31", "12345"}, {"I13_33", "99"}},
       {{"I13_31", Value(123.45)}, {"I13_33", Value(0.99)}}},
      {"19", {{"I13_32", "100"}}, {{"I13_32", Value(1.0)}}},
      {"21",
       {{"PAYER", "12345678000195"}, {"I1_4", "5000000"}, {"DT_LC", "31122023"}},
       {{"I1_4", Value(50000.0)}, {"DT_LC", Value(make_date(2023, 12, 31))}}},
      {"23", {{"CODE", "03"}, {"AMOUNT", "150"}}, {{"CODE", Value("03")}, {"AMOUNT", Value(1.5)}}},
      {"25",
       {{"NUMBER", "1"}, {"CODIDEPEN", "21"}, {"DATADEPEN", "00000000"}},
       {{"NUMBER", Value(1)}, {"CODIDEPEN", Value(21)}, {"DATADEPEN", Value(Date{})}}},
      {"26",
       {{"CODE", "1"}, {"I6_4", "400000"}, {"PERSON_TYPE", "D"}},
       {{"CODE", Value(1)}, {"I6_4", Value(4000.0)}, {"PERSON_TYPE", Value("D")}}},
      {"27",
       {{"GRPO", "01"}, {"AREAIMO", "1255"}, {"I7_4", "1"}, {"STABLECOIN", "USDT"}},
       {{"AREAIMO", Value(125.5)}, {"I7_4", Value(0.01)}, {"STABLECOIN", Value(PADR("USDT", 10))}}},
      {"28", {{"I8_5", "11"}, {"I8_4", "777"}}, {{"I8_5", Value(11)}, {"I8_4", Value(7.77)}}},
      {"32",
       {{"I1_8", "52998224725"}, {"I1_5", "1"}},
       {{"I1_8", Value("52998224725")}, {"I1_5", Value(0.01)}}},
      {"30", {{"CPFINVENT", "11144477735"}, {"SHARING", "0"}}, {{"SHARING", Value("0")}}},
      {"34", {{"I6_4", "2500"}}, {{"I6_4", Value(25.0)}}},
      {"35",
       {{"NUMBER", "2"}, {"DTLAVAL", "29022024"}},
       {{"NUMBER", Value(2)}, {"DTLAVAL", Value(make_date(2024, 2, 29))}}},
      {"38",
       {{"ANOOBITO", "2023"}, {"LIVRCARTO", "12"}},
       {{"ANOOBITO", Value(2023)}, {"LIVRCARTO", Value(12)}}},
      {"39", {{"DATASAIDA", "01072023"}}, {{"DATASAIDA", Value(make_date(2023, 7, 1))}}},
      {"45", {{"I1_21", "125"}, {"I1_42", "1"}}, {{"I1_21", Value(12.5)}, {"I1_42", Value(0.01)}}},
      {"47", {{"I1_8", "52998224725"}, {"I1_42", "200"}}, {{"I1_42", Value(2.0)}}},
      {"58", {{"NUMBER", "3"}, {"DOCUMENT", "52998224725"}}, {{"NUMBER", Value(3)}}},
      {"59", {{"PERCENT", "5000"}}, {{"PERCENT", Value(50.0)}}},
  };
  for (const Case& c : cases) {
    const RecordLayout* layout = declaration_layout(c.type);
    ASSERT_NE(layout, nullptr) << c.type;
    auto record = read_record(line_of(c.type, c.written), *layout);
    ASSERT_TRUE(record) << c.type << " " << record.message();
    for (const auto& [name, value] : c.read) {
      const Value got = record->get(name);
      if (value.is_number())
        EXPECT_DOUBLE_EQ(got.as_number(), value.as_number()) << c.type << name;
      else if (value.is_date())
        EXPECT_EQ(got.as_date(), value.as_date()) << c.type << name;
      else
        EXPECT_EQ(got.as_text(), value.as_text()) << c.type << name;
    }
  }
  // Companion records, and a message cut to the line's length less 14.
  auto mc =
      read_record("MC" + std::string("Aviso") + std::string(14, '9'), *companion_layout("MC"));
  ASSERT_TRUE(mc);
  EXPECT_EQ(mc->text("TEXT"), "Aviso");
  auto rc = read_record(line_of("RC", {{"DAY", "30"}, {"MONTH", "04"}, {"YEAR", "2024"}}, true),
                        *companion_layout("RC"));
  ASSERT_TRUE(rc);
  EXPECT_EQ(rc->number("YEAR"), 2024);
  // A text cut by the line's end reads as blanks; control bytes are dropped.
  auto cut = read_record("21" + std::string(11, ' ') +
                             "1234\x01"
                             "5678",
                         *declaration_layout("21"));
  ASSERT_FALSE(cut);  // the amounts are cut short
  auto text = read_record(
      "16"
      "111444777\x02"
      "35",
      *declaration_layout("16"));
  ASSERT_FALSE(text);  // QTD_QUOTA cut short
}

class AuthorityImport : public test::ImportFolderTest {
 protected:
  // The import of the files run in a child process, which `arm` gives a stop hook that
  // kills it; expects it killed (a fatal failure otherwise).
  void import_killed(void (*arm)(), const std::vector<PickRow>& files) {
    areas.close_all();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(60);
      arm();
      static_cast<void>(import_authority_files(origin.string(), 1, files, no));
      ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
  }
  // A whole declaration: two company incomes, a dependant, two education payments, three
  // assets (the second sold last year, the third a bank account of group 06), two debts
  // (the second paid), a record 23 and a month's work income from an individual.
  std::vector<std::string> declaration(const char* year) {
    return {
        header(year),
        ident(kAna, "ANA IMPORTADA"),
        line_of("17", {{"I13_31", cents(1200)}}),
        line_of("21", {{"PAYER", "12345678000195"},
                       {"NAME", "EMPRESA UM"},
                       {"I1_4", cents(50000)},
                       {"I1_6", cents(3000)},
                       {"DT_LC", "31122023"}}),
        line_of("21",
                {{"PAYER", "11222333000181"}, {"NAME", "EMPRESA DOIS"}, {"I1_4", cents(1000)}}),
        line_of("23", {{"CODE", "03"}, {"AMOUNT", cents(77.5)}}),
        line_of("25", {{"NUMBER", "7"},
                       {"CODIDEPEN", "21"},
                       {"NOMEDEPEN", "FILHO"},
                       {"DATADEPEN", "01012010"},
                       {"CPFDEPEN", "52998224725"}}),
        line_of("26", {{"CODE", "1"},
                       {"PERSON", "7"},
                       {"PERSON_TYPE", "D"},
                       {"NAME", "ESCOLA"},
                       {"I6_4", cents(4000)}}),
        line_of("26", {{"CODE", "1"},
                       {"PERSON", "7"},
                       {"PERSON_TYPE", "D"},
                       {"NAME", "ESCOLA"},
                       {"I6_4", cents(4000)}}),
        line_of("27", {{"GRPO", "01"},
                       {"CODB", "11"},
                       {"ABROAD", "0"},
                       {"I7_8", "000"},
                       {"I7_2", "CASA"},
                       {"I7_3", cents(100000)},
                       {"I7_4", cents(100000)},
                       {"FLAG", "1"}}),
        line_of("27", {{"GRPO", "02"},
                       {"CODB", "01"},
                       {"ABROAD", "0"},
                       {"I7_2", "CARRO VENDIDO"},
                       {"I7_3", cents(30000)},
                       {"I7_4", "0"}}),
        line_of("27", {{"GRPO", "06"},
                       {"CODB", "01"},
                       {"ABROAD", "0"},
                       {"I7_2", "CONTA"},
                       {"I7_3", cents(500)},
                       {"I7_4", cents(800)},
                       {"STABLECOIN", "USDT"},
                       {"CPF_CNPJ", "00000000000191"}}),
        line_of(
            "28",
            {{"I8_5", "11"}, {"I8_2", "EMPRESTIMO"}, {"I8_3", cents(900)}, {"I8_4", cents(400)}}),
        line_of("28", {{"I8_5", "12"}, {"I8_2", "QUITADA"}, {"I8_3", cents(100)}, {"I8_4", "0"}}),
        line_of("49", {{"MONTH", "3"}, {"PAYER", "52998224725"}, {"AMOUNT", cents(1500)}}),
        "T9"};
  }
};

TEST_F(AuthorityImport, ThisYearsDeclarationIsTakenWithItsValues) {
  add(58, {{"CDPRO", Value("010")}, {"OCUPACAO", Value(cp850("Militar da Aeronáutica"))}});
  add(59, {{"CODAT", Value("02")},
           {"DESCRAT", Value(cp850("Empregado de instituições financeiras públicas e privadas"))}});
  add(55, {{"NUMBAN", Value("001")},
           {"NOMEBAN", Value("BANCO DO BRASIL S.A.")},
           {"CNPJBAN", Value("00.000.000/0001-91")}});
  write_file("11144477735-IRPF-A-2024-2023-ORIGI.DEC", declaration("2024"));
  const ImportOutcome o = run(1, {"11144477735-IRPF-A-2024-2023-ORIGI.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);

  const auto master = rows_of(9, kAna);
  ASSERT_EQ(master.size(), 1u);
  EXPECT_EQ(TRIM(master[0].at("NOMECONTR").as_text()), "ANA IMPORTADA");
  EXPECT_EQ(TRIM(master[0].at("ENDERECO").as_text()), "RUA DAS FLORES");
  EXPECT_EQ(master[0].at("NASCIMENTO").as_date(), make_date(1980, 3, 15));
  EXPECT_EQ(master[0].at("TELEFO").as_text(), " 32345678");
  EXPECT_EQ(master[0].at("CONTACO").as_text(), PADR("        123456", 15));
  EXPECT_EQ(master[0].at("EBRASIL").as_text(), "S");
  EXPECT_EQ(utf8_from_cp850(TRIM(master[0].at("OCUPACAO").as_text())), "Militar da Aeronáutica");
  EXPECT_EQ(utf8_from_cp850(TRIM(master[0].at("DESCRAT").as_text())),
            "Empregado de instituições financeiras públicas e privadas");
  EXPECT_EQ(master[0].at("RECIBOATU").as_text(), receipt_with_check_digits("1234567890"));
  EXPECT_EQ(master[0].at("NUSUAT").as_text(), "  ") << "the import's hold is freed";
  EXPECT_EQ(rows_of(1, kAna).at(0).at("I13_31").as_number(), 1200);
  EXPECT_EQ(rows_of(1, kAna).at(0).at("I3_02").as_number(), 77.5);

  const auto income = rows_of(2, kAna);
  ASSERT_EQ(income.size(), 3u);
  EXPECT_EQ(income[0].at("I1_1").as_text(), "J");
  EXPECT_EQ(income[2].at("I1_1").as_text(), "F") << "the work income of an individual";
  EXPECT_EQ(TRIM(income[2].at("I1_2").as_text()), "Trabalho em Marco");
  EXPECT_EQ(TRIM(income[2].at("I1_3").as_text()), "529.982.247-25");
  EXPECT_EQ(income[2].at("I1_403").as_number(), 1500);
  EXPECT_EQ(income[2].at("DT_LC").as_date(), make_date(2023, 3, 1));
  EXPECT_EQ(income[2].at("I1_41").as_text(), "T");
  EXPECT_EQ(TRIM(income[0].at("I1_3").as_text()), "12.345.678/0001-95");
  EXPECT_EQ(income[0].at("I1_4").as_number(), 50000);
  EXPECT_EQ(income[0].at("I1_6").as_number(), 3000);
  EXPECT_EQ(income[0].at("DT_LC").as_date(), make_date(2023, 12, 31));

  const auto payments = rows_of(6, kAna);
  ASSERT_EQ(payments.size(), 2u);
  for (const auto& p : payments) {
    EXPECT_EQ(p.at("I6_4").as_number(), 4000);
    EXPECT_DOUBLE_EQ(p.at("I6_5").as_number(), 438.5) << "the excess over 3561.50";
    EXPECT_EQ(p.at("I6_6").as_number(), 1) << "the first dependant imported";
  }
  const auto assets = rows_of(4, kAna);
  ASSERT_EQ(assets.size(), 3u);
  EXPECT_EQ(assets[1].at("I7_4").as_number(), 0) << "this year a sold asset stays";
  EXPECT_EQ(TRIM(assets[2].at("CODSTAB").as_text()), "USDT - Tether");
  EXPECT_EQ(assets[2].at("JA_FEZ").as_text(), "P")
      << "the checker's mark: an account without its agency";
  EXPECT_EQ(TRIM(assets[2].at("REG_AVI").as_text()), "BANCO DO BRASIL S.A.") << "named by its CNPJ";
  EXPECT_EQ(rows_of(5, kAna).size(), 2u);
  EXPECT_EQ(rows_of(3, kAna).size(), 1u);
}

TEST_F(AuthorityImport, LastYearsDeclarationStartsThisOneWithMarkers) {
  write_file("ANA.DEC", declaration("2023"));
  const ImportOutcome o = run(1, {"ANA.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  const auto income = rows_of(2, kAna);
  ASSERT_EQ(income.size(), 2u);
  for (const auto& r : income) {
    EXPECT_DOUBLE_EQ(r.at("I1_4").as_number(), 0.01);
    EXPECT_EQ(r.at("I1_6").as_number(), 0);
  }
  const auto assets = rows_of(4, kAna);
  ASSERT_EQ(assets.size(), 2u) << "the sold car is left out";
  EXPECT_EQ(assets[0].at("I7_3").as_number(), 100000);
  EXPECT_EQ(assets[0].at("I7_4").as_number(), 100000);
  EXPECT_EQ(assets[1].at("I7_3").as_number(), 800);
  EXPECT_DOUBLE_EQ(assets[1].at("I7_4").as_number(), 0.01) << "group 06 is updated";
  EXPECT_EQ(TRIM(assets[1].at("CODSTAB").as_text()), "") << "coins only this year";
  const auto debts = rows_of(5, kAna);
  ASSERT_EQ(debts.size(), 1u) << "the paid debt is left out";
  EXPECT_EQ(debts[0].at("I8_3").as_number(), 400);
  EXPECT_EQ(debts[0].at("I8_7").as_number(), 0);
  EXPECT_EQ(rows_of(9, kAna).at(0).at("RECIBOANT").as_text(),
            receipt_with_check_digits("1234567890"));
  EXPECT_EQ(rows_of(1, kAna).at(0).at("I13_31").as_number(), 0) << "taxes paid only this year";
  // The same file again: the taxpayer is there already, and nothing changes.
  const auto before = folder_files();
  const ImportOutcome again = run(1, {"ANA.DEC"});
  EXPECT_EQ(again.present, 1) << notes(again);
  EXPECT_EQ(folder_files(), before);
}

TEST_F(AuthorityImport, ThisYearsAssetsReplaceHisRowsInOrderAndTheRestGo) {
  for (int i = 1; i <= 5; ++i)
    add(4, {{"CPF", Value(kAna)},
            {"I7_0", Value(i * 10)},
            {"I7_2", Value("VELHO " + std::to_string(i))},
            {"I7_4", Value(1.0)}});
  add(4, {{"CPF", Value("52998224725")}, {"I7_0", Value(10)}, {"I7_2", Value("DE OUTRO")}});
  write_file("ANA.DEC", declaration("2024"));
  ASSERT_EQ(run(1, {"ANA.DEC"}).converted, 1);
  const auto assets = rows_of(4, kAna);
  ASSERT_EQ(assets.size(), 3u);
  EXPECT_EQ(TRIM(assets[0].at("I7_2").as_text()), "CASA");
  EXPECT_EQ(TRIM(assets[2].at("I7_2").as_text()), "CONTA");
  EXPECT_EQ(rows_of(4, "52998224725").size(), 1u);
}

TEST_F(AuthorityImport, ReceiptsWithTheCompanionGoIntoTheRegisterAndNotes) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}, {"ESTATUS", Value(2)}});
  write_file("ANA.DEC", {header("2024"), ident(kAna, "ANA"), "T9"});
  write_file("ana.rec", {line_of("RC", {{"DAY", "30"}, {"MONTH", "04"}, {"YEAR", "2024"}}, true),
                         line_of("NC",
                                 {{"FINES", "001"},
                                  {"YEAR", "2024"},
                                  {"MONTH", "06"},
                                  {"DAY", "10"},
                                  {"LATE_MONTHS", "02"},
                                  {"AMOUNT", "00000000016543"}},
                                 true),
                         line_of("VC", {{"PENDING", "01000"}, {"NRETIF", "2"}}, true),
                         "MC" + std::string("Mensagem da Receita") + std::string(14, '0'), "TC"});
  const ImportOutcome o = run(3, {"ANA.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  const auto master = rows_of(9, kAna);
  EXPECT_EQ(master[0].at("RECIBOATU").as_text(), receipt_with_check_digits("1234567890"));
  EXPECT_EQ(master[0].at("DENTREGA").as_date(), make_date(2024, 4, 30));
  EXPECT_EQ(master[0].at("RETIFICA").as_text(), "S");
  EXPECT_EQ(master[0].at("NRETIF").as_number(), 2);
  std::vector<std::string> texts;
  for (const auto& r : rows_of(11, kAna)) texts.push_back(TRIM(r.at("NOTAS").as_text()));
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "Existe multa de R$ 165,43 datado de 10/06/2024 com 02 meses de atraso",
                       "Existe pendencia na declaracao de       2022", "Mensagem da Receita"}));
}

// Dependants past the age of their code: the student of 1990 and the poor minor of 1995
// are left out with a note and their payment with them; the child of 1995 who may be
// disabled stays unless the user says to remove him (each answer a case); the kept are
// numbered in turn and the payments and the alimony beneficiary follow that numbering.
TEST_F(AuthorityImport, DependantsPastTheirAgeAreLeftOutWithTheirPayments) {
  const auto dependant = [](const char* number, const char* code, const char* name,
                            const char* birth) {
    return line_of(
        "25", {{"NUMBER", number}, {"CODIDEPEN", code}, {"NOMEDEPEN", name}, {"DATADEPEN", birth}});
  };
  const auto payment = [](const char* person, const char* type, const char* name) {
    return line_of("26", {{"CODE", "1"},
                          {"PERSON", person},
                          {"PERSON_TYPE", type},
                          {"NAME", name},
                          {"I6_4", cents(100)}});
  };
  write_file("ANA.DEC",
             {header("2024"), ident(kAna, "ANA"), dependant("1", "22", "ESTUDANTE", "01011990"),
              dependant("2", "21", "FILHO MAIOR", "01011995"),
              dependant("3", "41", "MENOR POBRE", "01011995"),
              dependant("4", "21", "FILHA", "01012012"), payment("1", "D", "FACULDADE"),
              payment("2", "D", "CURSO"), payment("4", "D", "ESCOLA"), payment("1", "A", "PENSAO"),
              line_of("35", {{"KIND", "0"}, {"NUMBER", "1"}, {"NOMEDEPEN", "EX"}}), "T9"});
  struct Case {
    bool remove_child;
    std::vector<std::string> people;  // number name, in order
    std::vector<int> payments;        // the person of each payment, in order
  };
  const Case cases[] = {
      {false, {"1 FILHO MAIOR", "2 FILHA", "3 EX"}, {1, 2, 3}},
      {true, {"1 FILHA", "2 EX"}, {1, 2}},
  };
  for (const Case& c : cases) {
    areas.close_all();
    std::vector<PickRow> rows{PickRow{.NOMEARQ = "ANA.DEC", .ORIGEM = "IRPF ORIGI24"}};
    std::vector<std::vector<std::string>> asked;
    const ImportOutcome o =
        import_authority_files(origin.string(), 1, rows, [&](const std::vector<std::string>& l) {
          asked.push_back(l);
          return c.remove_child;
        });
    ASSERT_EQ(o.converted, 1) << notes(o);
    ASSERT_EQ(asked.size(), 1u) << "only the child who may be disabled is asked about";
    EXPECT_NE(asked[0][0].find("FILHO MAIOR"), std::string::npos);
    const std::string n = notes(o);
    EXPECT_NE(n.find("ESTUDANTE"), std::string::npos) << n;
    EXPECT_NE(n.find("MENOR POBRE"), std::string::npos) << n;
    EXPECT_NE(n.find("Pagamento a FACULDADE não importado: ESTUDANTE"), std::string::npos) << n;
    std::vector<std::string> people;
    std::vector<int> payments;
    for (const auto& r : rows_of(3, kAna))
      people.push_back(std::to_string(static_cast<int>(r.at("NRODEPEN").as_number())) + " " +
                       TRIM(r.at("NOMEDEPEN").as_text()));
    for (const auto& r : rows_of(6, kAna))
      payments.push_back(static_cast<int>(r.at("I6_6").as_number()));
    EXPECT_EQ(people, c.people) << c.remove_child;
    EXPECT_EQ(payments, c.payments) << c.remove_child;
  }
}

TEST_F(AuthorityImport, AlimonyHeirsAndTheEstateOfThisYearAreTaken) {
  write_file(
      "ESPOLIO.DEC",
      {line_of(kHeaderType, {{"KIND", "ESPL"}, {"EXERCICIO", "2024"}, {"CODE", "2400"}}),
       ident(kAna, "ANA ESPOLIO"),
       line_of("25", {{"NUMBER", "1"}, {"CODIDEPEN", "21"}, {"NOMEDEPEN", "FILHO"}}),
       line_of("26",
               {{"CODE", "30"}, {"PERSON", "4"}, {"PERSON_TYPE", "A"}, {"I6_4", cents(1200)}}),
       line_of("35",
               {{"KIND", "0"}, {"NUMBER", "4"}, {"NOMEDEPEN", "EX CONJUGE"}, {"PROCESS", "J"}}),
       line_of("38", {{"ANOOBITO", "2023"},
                      {"NOMINVENT", "INVENTARIANTE"},
                      {"SPOUSE_DIED", "1"},
                      {"SPOUSE_INVENTORY", "1"},
                      {"SHARING", "1"}}),
       line_of("45", {{"PAYER", "12345678000195"},
                      {"NAME", "RRA"},
                      {"I1_4", cents(900)},
                      {"I1_21", "120"},
                      {"TAXED", "0"}}),
       line_of("58", {{"NUMBER", "1"}, {"NAME", "HERDEIRA"}, {"DOCUMENT", "52998224725"}}),
       line_of("59", {{"REFEREN", "10"}, {"HEIR", "1"}, {"PERCENT", "5000"}}), "T9"});
  const ImportOutcome o = run(1, {"ESPOLIO.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  const auto payments = rows_of(6, kAna);
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0].at("I6_6").as_number(), 5) << "beneficiary 4 after one dependant";
  EXPECT_EQ(TRIM(payments[0].at("I6_1").as_text()), "EX CONJUGE");
  std::vector<std::string> people;
  for (const auto& r : rows_of(3, kAna))
    people.push_back(std::to_string(static_cast<int>(r.at("CODIDEPEN").as_number())) + " " +
                     std::to_string(static_cast<int>(r.at("NRODEPEN").as_number())) + " " +
                     TRIM(r.at("NOMEDEPEN").as_text()) + " " + r.at("DEJUDAL").as_text());
  EXPECT_EQ(people,
            (std::vector<std::string>{"21 1 FILHO  ", "99 5 EX CONJUGE S", "100 1 HERDEIRA  "}));
  const auto shares = rows_of(20, kAna);
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(TRIM(shares[0].at("NOMEDEPEN").as_text()), "HERDEIRA");
  EXPECT_EQ(TRIM(shares[0].at("CPFHERDE").as_text()), "529.982.247-25");
  EXPECT_EQ(shares[0].at("PERCENT").as_number(), 50);
  const auto summary = rows_of(1, kAna).at(0);
  EXPECT_EQ(summary.at("DECFINAL").as_text(), "S");
  EXPECT_EQ(summary.at("ANOOBITO").as_number(), 2023);
  EXPECT_EQ(summary.at("MORTE2").as_text(), "S");
  EXPECT_EQ(summary.at("INVCONJ").as_text(), "S");
  EXPECT_EQ(TRIM(summary.at("NOMINVENT").as_text()), "INVENTARIANTE");
  const auto income = rows_of(2, kAna);
  ASSERT_EQ(income.size(), 1u);
  EXPECT_EQ(income[0].at("I1_1").as_text(), "A");
  EXPECT_EQ(income[0].at("I1_11").as_text(), "S");
  EXPECT_EQ(income[0].at("TIPOCR").as_text(), "S");
  EXPECT_EQ(income[0].at("I1_21").as_number(), 12);
}

// The later records: exempt and exclusive income by payer share a row until a field
// would be written twice; last year's are markers, and its types 4, 14 and 16 stay out.
TEST_F(AuthorityImport, LaterIncomeRecordsShareThePayersRow) {
  const auto exempt = [](const char* type, double v) {
    return line_of("84", {{"WHO", "T"},
                          {"TYPE", type},
                          {"PAYER", "12345678000195"},
                          {"NAME", "BANCO"},
                          {"AMOUNT", cents(v)}});
  };
  struct Case {
    const char* year;
    std::vector<std::string> expected;  // kind, payer, I1_29, I1_24, I1_30, I1_38
  };
  const Case cases[] = {
      {"2024",
       {"J 12.345.678/0001-95 10 20 40 5", "J 12.345.678/0001-95 11 0 0 0", "J 80.000 0 0 0 0",
        "D 0 0 0 0"}},
      {"2023", {"J 12.345.678/0001-95 0.01 0.01 0 0.01", "J 12.345.678/0001-95 0.01 0 0 0"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(taxpayer);
    fs::create_directories(taxpayer);
    write_file(
        "ANA.DEC",
        {header(c.year), ident(kAna, "ANA"),
         line_of("80", {{"PAYER", "11222333000181"}, {"NAME", "EMPREGADOR"}, {"I1_19", cents(80)}}),
         line_of("83",
                 {{"WHO", "1"}, {"DEPCPF", "52998224725"}, {"TYPE", "19"}, {"AMOUNT", cents(7)}}),
         exempt("1", 10), exempt("2", 20), exempt("4", 40), exempt("1", 11),
         line_of("88",
                 {{"WHO", "T"}, {"TYPE", "6"}, {"PAYER", "12345678000195"}, {"AMOUNT", cents(5)}}),
         line_of("90", {{"CODE", "99"}, {"NUMBER", "11222333000181"}, {"I6_4", cents(30)}}), "T9"});
    const ImportOutcome o = run(1, {"ANA.DEC"});
    ASSERT_EQ(o.converted, 1) << c.year << notes(o);
    std::vector<std::string> got;
    for (const auto& r : rows_of(2, kAna)) {
      std::string line = r.at("I1_1").as_text() + " " + TRIM(r.at("I1_3").as_text());
      if (TRIM(r.at("I1_3").as_text()).empty()) line.pop_back();
      for (const char* f : {"I1_29", "I1_24", "I1_30", "I1_38"}) {
        const double v = r.at(f).as_number();
        line += " " + (v == 0.01 ? std::string("0.01") : std::to_string(static_cast<int>(v)));
      }
      if (r.at("I1_19").as_number() != 0) line = "J 80.000 0 0 0 0";
      got.push_back(line);
    }
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.year;
    const auto payments = rows_of(6, kAna);
    ASSERT_EQ(payments.size(), c.year == std::string("2024") ? 1u : 0u) << c.year;
    if (!payments.empty()) {
      EXPECT_EQ(payments[0].at("I6_3").as_number(), 49);
    }
  }
}

// Variable income: each person's months gathered into one row per value with a month of
// it, January's carried losses, and the funds' results and tax paid.
TEST_F(AuthorityImport, VariableIncomeRowsAreWrittenPerPersonAndValue) {
  add(7, {{"CPF", Value(kAna)},
          {"TIPO_BEM", Value(4)},
          {"DAY_TRADE", Value("1")},
          {"RVAR_NRO", Value(9)}});
  add(7, {{"CPF", Value(kAna)},
          {"TIPO_BEM", Value(1)},
          {"BEM_NRO", Value(1)}});  // a capital gain stays
  write_file(
      "ANA.DEC",
      {header("2024"), ident(kAna, "ANA"),
       line_of("40",
               {{"MONTH", "1"}, {"C1", cents(100)}, {"C14", cents(5)}, {"CARRY_C", cents(70)}}),
       line_of("40", {{"MONTH", "2"}, {"C1", cents(200)}, {"D14", cents(3)}}),
       line_of("40",
               {{"MONTH", "3"}, {"C2", cents(9)}, {"DEPENDANT", "S"}, {"DEPCPF", "52998224725"}}),
       line_of("42",
               {{"MONTH", "1"}, {"RESULT", cents(11)}, {"CARRY", cents(4)}, {"TAX", cents(2)}}),
       "T9"});
  const ImportOutcome o = run(1, {"ANA.DEC"});
  ASSERT_EQ(o.converted, 1) << notes(o);
  std::vector<std::string> got;
  for (const auto& r : rows_of(7, kAna)) {
    std::string line = std::to_string(static_cast<int>(r.at("TIPO_BEM").as_number())) + " " +
                       TRIM(r.at("CPF_DEPE").as_text()) + " " + r.at("DAY_TRADE").as_text() + " " +
                       std::to_string(static_cast<int>(r.at("RVAR_NRO").as_number())) + ":";
    for (int m = 1; m <= 3; ++m)
      line +=
          " " + std::to_string(static_cast<int>(r.at("REC_MES0" + std::to_string(m)).as_number()));
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"1    0: 0 0 0", "4  1 1: 100 200 0", "4  1 28: 5 0 0",
                                           "4  2 21: 0 3 0", "4  1 15: 70 0 0",
                                           "4 52998224725 1 2: 0 0 9", "4  3 2: 4 0 0",
                                           "4  3 1: 11 0 0", "4  3 6: 2 0 0"}));

  // Last year's: only December's losses left to offset, every month of a row 15 of
  // common operations (holder) and of day trade (dependant).
  fs::remove_all(taxpayer);
  fs::create_directories(taxpayer);
  write_file("ANA.DEC",
             {header("2023"), ident(kAna, "ANA"),
              line_of("40", {{"MONTH", "11"}, {"DEC_LOSS_C", cents(999)}}),
              line_of("40", {{"MONTH", "12"}, {"C1", cents(50)}, {"DEC_LOSS_C", cents(300)}}),
              line_of("40", {{"MONTH", "12"},
                             {"DEC_LOSS_D", cents(40)},
                             {"DEPENDANT", "S"},
                             {"DEPCPF", "52998224725"}}),
              "T9"});
  const ImportOutcome last = run(1, {"ANA.DEC"});
  ASSERT_EQ(last.converted, 1) << notes(last);
  got.clear();
  for (const auto& r : rows_of(7, kAna)) {
    std::string line = TRIM(r.at("CPF_DEPE").as_text()) + " " + r.at("DAY_TRADE").as_text() + " " +
                       std::to_string(static_cast<int>(r.at("RVAR_NRO").as_number())) + ":";
    for (const char* m : {"01", "06", "12"})
      line += " " + std::to_string(static_cast<int>(r.at(std::string("REC_MES") + m).as_number()));
    got.push_back(line);
  }
  EXPECT_EQ(got, (std::vector<std::string>{" 1 15: 300 300 300", "52998224725 2 15: 40 40 40"}));
}

// A damaged file stops with its file, line, record and field, and no table changes.
TEST_F(AuthorityImport, ADamagedFileNamesItsFaultAndWritesNothing) {
  add(9, {{"CPF", Value("52998224725")}, {"NOMECONTR", Value("BRUNO")}});
  const std::vector<std::string> whole = declaration("2024");
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* expected;
  };
  std::vector<std::string> cut_mid = {whole.begin(), whole.begin() + 4};
  cut_mid[3] = cut_mid[3].substr(0, 95);
  std::vector<std::string> no_trailer = {whole.begin(), whole.end() - 1};
  std::vector<std::string> letter = whole;
  letter[3].replace(90, 1, "X");
  std::vector<std::string> bad_date = whole;
  bad_date[3].replace(139, 8, "31022023");
  std::vector<std::string> out_of_order = whole;
  std::swap(out_of_order[2], out_of_order[3]);
  const Case cases[] = {
      {"cut mid-line", cut_mid,
       "linha 4, registro 21, campo Rendimentos recebidos (colunas 88-100): cortado"},
      {"no T9", no_trailer, "linha 16, registro T9"},
      {"letter", letter,
       "linha 4, registro 21, campo Rendimentos recebidos (colunas 88-100): valor com caracteres"},
      {"bad date", bad_date,
       "linha 4, registro 21, campo Data da saída (colunas 140-147): data impossível"},
      {"order", out_of_order,
       "linha 4, registro 17, campo Tipo do registro (colunas 1-2): fora da ordem"},
  };
  const auto before = folder_files();
  for (const Case& c : cases) {
    write_file("DANIFICADO.DEC", c.lines);
    const ImportOutcome o = run(1, {"DANIFICADO.DEC"});
    EXPECT_EQ(o.converted, 0) << c.what;
    EXPECT_EQ(o.not_converted, 1) << c.what;
    EXPECT_NE(notes(o).find(std::string("Arquivo DANIFICADO.DEC, ") + c.expected),
              std::string::npos)
        << c.what << "\n"
        << notes(o);
    EXPECT_EQ(folder_files(), before) << c.what;
  }
  // Names are names inside the origin folder.
  fs::create_directories(root / "fora");
  write_file("../fora/X.DEC", whole);
  const ImportOutcome o = run(1, {"../fora/X.DEC", "NAOEXISTE.DEC"});
  EXPECT_EQ(o.not_converted, 2) << notes(o);
  EXPECT_EQ(folder_files(), before);
}

// The pick list: the declarations of either exercise in the folder's order of extensions,
// a rectifying declaration in place of the original it rectifies, a final-estate
// declaration imported only when the user says it becomes a rectification.
TEST_F(AuthorityImport, ThePickListShowsTheFilesOfBothExercisesAndTheRectifierReplacesItsOriginal) {
  const char* kBruno = "52998224725";
  write_file("11144477735-IRPF-A-2024-2023-RETIF.DEC",
             {header("2024"), ident(kAna, "ANA RETIFICADA", "S"), "T9"});
  write_file("11144477735-IRPF-A-2024-2023-ORIGI.DEC", {header("2024"), ident(kAna, "ANA"), "T9"});
  write_file("52998224725-IRPF-A-2023-2022-ORIGI.DBK",
             {header("2023"), ident(kBruno, "BRUNO"), "T9"});
  write_file("52998224725-IRPF-A-2024-2023-FINAL.DEC",
             {header("2024", "2421"), ident(kBruno, "BRUNO ESPOLIO"), "T9"});
  write_file("39053344705-IRPF-A-2022-2021-ORIGI.DEC",
             {header("2022"), ident("39053344705", "VELHO"), "T9"});
  write_file("LEIAME.TXT", {"nada"});
  write_file("VAZIO.BAK", {});
  auto list = authority_pick_list(origin.string(), 1);
  ASSERT_TRUE(list) << utf8_from_cp1252(list.message());
  std::vector<std::string> shown;
  for (const PickRow& r : *list)
    shown.push_back(r.NOMEARQ + "|" + r.ORIGEM + "|" + r.CPF + "|" + r.NOMECONTR);
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "52998224725-IRPF-A-2023-2022-ORIGI.DBK|IRPF ORIGI23|52998224725|BRUNO",
                "11144477735-IRPF-A-2024-2023-RETIF.DEC|IRPF RETIF24|11144477735|ANA RETIFICADA",
                "52998224725-IRPF-A-2024-2023-FINAL.DEC|FinalFINAL24|52998224725|BRUNO ESPOLIO",
            }));
  // The final-estate declaration asks; "no" leaves it out, "yes" converts it.
  std::vector<std::string> asked;
  const auto answer = [&](bool yes) {
    return [&asked, yes](const std::vector<std::string>& lines) {
      for (const std::string& l : lines) asked.push_back(utf8_from_cp1252(l));
      return yes;
    };
  };
  const std::vector<PickRow> final_only = {list->at(2)};
  ImportOutcome o = import_authority_files(origin.string(), 1, final_only, answer(false));
  EXPECT_EQ(o.not_converted, 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"Essa foi uma declaração FinalFINAL.",
                                             "Deseja converte-la para uma retificação?"}));
  areas.close_all();
  EXPECT_TRUE(rows_of(9, kBruno).empty());
  o = import_authority_files(origin.string(), 1, final_only, answer(true));
  EXPECT_EQ(o.converted, 1) << notes(o);
  EXPECT_EQ(rows_of(9, kBruno).size(), 1u);
  // A folder without a declaration of either exercise.
  fs::remove_all(origin);
  fs::create_directories(origin);
  write_file("39053344705-IRPF-A-2022-2021-ORIGI.DEC",
             {header("2022"), ident("39053344705", "VELHO"), "T9"});
  list = authority_pick_list(origin.string(), 1);
  ASSERT_FALSE(list);
  EXPECT_EQ(utf8_from_cp1252(list.message()),
            "Na pasta existem 1 declarações, mas não da seleção pedida\r\n"
            "39053344705-IRPF-A-2022-2021-ORIGI.DEC: declaração do exercício 2022, nem de 2023 "
            "nem de 2024");
}

void kill_after_income_table(int table_written) {
  if (table_written == 2) std::raise(SIGKILL);
}

// An import killed after its save wrote the year tables (together, as one set), before his
// register row, leaves every table with the new rows and the taxpayer held by this
// terminal: the selection offers his recovery from the working copies, which hold the
// whole import.
TEST_F(AuthorityImport, AnImportKilledInItsSaveLeavesTheTaxpayerForRecovery) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}, {"ESTATUS", Value(2)}});
  add(2, {{"CPF", Value(kAna)}, {"I1_1", Value("J")}, {"I1_4", Value(1.0)}});
  add(4, {{"CPF", Value(kAna)}, {"I7_0", Value(10)}, {"I7_2", Value("VELHO")}});
  write_file("ANA.DEC", declaration("2024"));
  import_killed([] { set_save_stop_hook(kill_after_income_table); },
                {PickRow{.NOMEARQ = "ANA.DEC"}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(rows_of(9, kAna).at(0).at("NUSUAT").as_text(), "00") << "held for the recovery";
  EXPECT_EQ(rows_of(9, kAna).at(0).at("NOMECONTR").as_text().substr(0, 3), "ANA");
  EXPECT_EQ(rows_of(2, kAna).size(), 3u) << "the income table has the new rows";
  const auto assets = rows_of(4, kAna);
  ASSERT_EQ(assets.size(), 3u) << "the asset table has the new rows";
  EXPECT_EQ(TRIM(assets[0].at("I7_2").as_text()), "CASA");
  // The working copies the recovery loads hold the whole import.
  dbf::Error error;
  auto copy = dbf::Table::open((work / "TMP_0400.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(copy) << error.message;
  int rows = 0;
  for (copy->go_top(); !copy->eof(); copy->skip(1)) ++rows;
  EXPECT_EQ(rows, 3);
}

// The import's stop inside the second file's set of replacements, once the set's journals
// say committed and before the old rows go, at the second replacement of the asset table.
int asset_replacements = 0;
void kill_in_second_asset_replacement(const std::string& table) {
  if (UPPER(table) == "IMP0424.DBF" && ++asset_replacements == 2) std::raise(SIGKILL);
}

// Two files imported in one run, killed inside the second taxpayer's set: the first is
// imported and released; the second is held for the recovery and, once the journals are
// finished, every one of his tables has his new rows only, the rows of the others as
// they were.
TEST_F(AuthorityImport, AnImportKilledInsideATaxpayersSetIsRecoveredWhole) {
  const char* kBruno = "52998224725";
  for (const char* cpf : {kAna, kBruno}) {
    add(9, {{"CPF", Value(cpf)}, {"NOMECONTR", Value("ANTES")}, {"ESTATUS", Value(2)}});
    add(2, {{"CPF", Value(cpf)}, {"I1_1", Value("J")}, {"I1_4", Value(1.0)}});
    add(4, {{"CPF", Value(cpf)}, {"I7_0", Value(10)}, {"I7_2", Value("VELHO")}});
  }
  add(4, {{"CPF", Value("39053344705")}, {"I7_0", Value(10)}, {"I7_2", Value("DE OUTRO")}});
  write_file("ANA.DEC", declaration("2024"));
  write_file(
      "BRUNO.DEC",
      {header("2024"), ident(kBruno, "BRUNO"),
       line_of("21", {{"PAYER", "12345678000195"}, {"NAME", "EMPRESA UM"}, {"I1_4", cents(700)}}),
       line_of("27", {{"GRPO", "01"},
                      {"CODB", "11"},
                      {"ABROAD", "0"},
                      {"I7_2", "APARTAMENTO"},
                      {"I7_3", cents(1000)},
                      {"I7_4", cents(1000)},
                      {"FLAG", "1"}}),
       "T9"});
  import_killed([] { set_replacement_stop_hook(kill_in_second_asset_replacement); },
                {PickRow{.NOMEARQ = "ANA.DEC"}, PickRow{.NOMEARQ = "BRUNO.DEC"}});
  if (HasFatalFailure()) return;
  for (const char* table : {"IMP0224.JNL", "IMP0424.JNL"})
    EXPECT_TRUE(fs::exists(taxpayer / table)) << table << ": the set went past its stop";

  Notices notices;
  finish_interrupted_saves(notices);
  EXPECT_TRUE(notices.empty()) << notices.front().message;
  for (const auto& e : fs::directory_iterator(taxpayer))
    EXPECT_NE(UPPER(e.path().extension().string()), ".JNL") << e.path();
  // Ana: imported whole and released.
  EXPECT_EQ(TRIM(rows_of(9, kAna).at(0).at("NUSUAT").as_text()), "");
  EXPECT_EQ(rows_of(2, kAna).size(), 3u);
  EXPECT_EQ(rows_of(4, kAna).size(), 3u);
  // Bruno: held, every table with his new rows only.
  EXPECT_EQ(rows_of(9, kBruno).at(0).at("NUSUAT").as_text(), "00");
  const auto income = rows_of(2, kBruno);
  ASSERT_EQ(income.size(), 1u);
  EXPECT_DOUBLE_EQ(income[0].at("I1_4").as_number(), 700.0);
  const auto assets = rows_of(4, kBruno);
  ASSERT_EQ(assets.size(), 1u);
  EXPECT_EQ(TRIM(assets[0].at("I7_2").as_text()), "APARTAMENTO");
  EXPECT_EQ(rows_of(4, "39053344705").size(), 1u) << "another taxpayer's row changed";
}

// The working copy of the asset table at each taxpayer's save of an import run: its file
// (inode) and the rows it holds.
fs::path asset_copy;
std::vector<std::pair<ino_t, std::vector<std::string>>> asset_copies;
void note_asset_copy(int table_written) {
  if (table_written != 4) return;
  struct stat st {};
  Declaration* d = open_declaration();
  dbf::Table* copy = d ? d->copy(4) : nullptr;
  if (::stat(asset_copy.c_str(), &st) != 0 || !copy) return;
  // The copy as the save left it, read where it stands open (held by the declaration).
  const std::int64_t at = copy->recno();
  std::vector<std::string> rows;
  for (std::int64_t r = 1; r <= copy->record_count(); ++r)
    if (copy->go_to(r) && !copy->deleted())
      rows.push_back(TRIM(copy->get("CPF").as_text()) + " " + TRIM(copy->get("I7_2").as_text()));
  copy->go_to(at);
  asset_copies.emplace_back(st.st_ino, rows);
}

// An import run writes each taxpayer's working copies over the files of the one before,
// in place (it makes no file a taxpayer), each copy holding the taxpayer's rows only, as
// many as he has; the run called once a file (the import window's) keeps them the same
// way. Both taxpayers are imported whole.
TEST_F(AuthorityImport, ARunWritesEachTaxpayersCopiesOverTheFilesOfTheOneBefore) {
  // A declaration of `assets` assets for the CPF.
  const auto file = [&](const std::string& name, const char* cpf, int assets) {
    std::vector<std::string> lines{header("2024"), ident(cpf, "CONTRIBUINTE")};
    for (int i = 1; i <= assets; ++i)
      lines.push_back(line_of("27", {{"GRPO", "01"},
                                     {"CODB", "11"},
                                     {"ABROAD", "0"},
                                     {"I7_2", "BEM " + std::to_string(i)},
                                     {"I7_3", cents(1000)},
                                     {"I7_4", cents(1000)},
                                     {"FLAG", "1"}}));
    lines.push_back("T9");
    write_file(name, lines);
    return PickRow{.NOMEARQ = name};
  };
  asset_copy = work / "TMP_0400.DBF";
  struct Case {
    const char* name;
    bool once_a_file;
    const char* first;
    const char* second;
  };
  for (const Case& c : {Case{"called with both files", false, kAna, "52998224725"},
                        Case{"called once a file", true, "12345678909", "98765432100"}}) {
    SCOPED_TRACE(c.name);
    const std::vector<PickRow> files{file(std::string(c.first) + ".DEC", c.first, 3),
                                     file(std::string(c.second) + ".DEC", c.second, 1)};
    asset_copies.clear();
    set_save_stop_hook(note_asset_copy);
    int converted = 0;
    if (c.once_a_file) {
      dbf::ScratchFiles kept;
      for (const PickRow& f : files)
        converted += import_authority_files(origin.string(), 1, {f}, no, &kept).converted;
    } else {
      converted = import_authority_files(origin.string(), 1, files, no).converted;
    }
    set_save_stop_hook(nullptr);
    ASSERT_EQ(converted, 2);
    ASSERT_EQ(asset_copies.size(), 2u);
    EXPECT_EQ(asset_copies[0].first, asset_copies[1].first) << "a new file for the second copy";
    EXPECT_EQ(asset_copies[0].second, (std::vector<std::string>{std::string(c.first) + " BEM 1",
                                                                std::string(c.first) + " BEM 2",
                                                                std::string(c.first) + " BEM 3"}));
    EXPECT_EQ(asset_copies[1].second, std::vector<std::string>{std::string(c.second) + " BEM 1"});
    EXPECT_EQ(rows_of(4, c.first).size(), 3u);
    EXPECT_EQ(rows_of(4, c.second).size(), 1u);
  }
}

// The import's stop between the tables of one taxpayer's set: his totals, income and
// dependants' tables have all their new rows, the asset table its first one, none of them
// committed (their pending marks forced, their bags not yet).
void kill_at_first_new_asset(const std::string& table, std::int64_t rows_appended) {
  if (UPPER(table) == "IMP0424.DBF" && rows_appended >= 1) std::raise(SIGKILL);
}

// An import killed between the tables of a taxpayer's set is settled at the next start to
// the taxpayer whole or undone: one already in the folder has his old rows in every table
// once the journals are finished, and the import's note names him as there before; one
// new to the folder has nothing left of him once the note's undo has run. The rows of
// another taxpayer stay as they were either way.
class AuthorityCut : public AuthorityImport, public ::testing::WithParamInterface<bool> {};

TEST_P(AuthorityCut, AnImportKilledBetweenTheTablesOfATaxpayerLeavesHimWholeOrUndone) {
  const bool registered = GetParam();
  add(9, {{"CPF", Value("39053344705")}, {"NOMECONTR", Value("OUTRO")}});
  add(4, {{"CPF", Value("39053344705")}, {"I7_0", Value(10)}, {"I7_2", Value("DE OUTRO")}});
  if (registered) {
    add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}, {"ESTATUS", Value(2)}});
    add(1, {{"CPF", Value(kAna)}, {"I13_31", Value(5.0)}});
    add(2, {{"CPF", Value(kAna)}, {"I1_1", Value("J")}, {"I1_4", Value(1.0)}});
    add(4, {{"CPF", Value(kAna)}, {"I7_0", Value(10)}, {"I7_2", Value("VELHO")}});
  }
  write_file("ANA.DEC", declaration("2024"));
  import_killed([] { set_append_stop_hook(kill_at_first_new_asset); },
                {PickRow{.NOMEARQ = "ANA.DEC"}});
  if (HasFatalFailure()) return;
  // Stopped between the tables: the income table's new rows are in, under its journal.
  for (const char* table : {"IMP0224.JNL", "IMP0424.JNL"})
    EXPECT_TRUE(fs::exists(taxpayer / table)) << table << ": the set went past its stop";
  EXPECT_GT(rows_of(2, kAna).size(), registered ? 1u : 0u) << "the income rows are not in";

  // The next start: the journals finished, then the import's note settled.
  Notices notices;
  finish_interrupted_saves(notices);
  EXPECT_TRUE(notices.empty()) << notices.front().message;
  for (const auto& e : fs::directory_iterator(taxpayer))
    EXPECT_NE(UPPER(e.path().extension().string()), ".JNL") << e.path();
  ImportNote note;
  ASSERT_TRUE(read_import_note(note));
  EXPECT_EQ(note.cpf, kAna);
  EXPECT_EQ(note.registered, registered);
  if (registered) {
    ASSERT_EQ(rows_of(1, kAna).size(), 1u);
    EXPECT_DOUBLE_EQ(rows_of(1, kAna)[0].at("I13_31").as_number(), 5.0);
    const auto income = rows_of(2, kAna);
    ASSERT_EQ(income.size(), 1u);
    EXPECT_DOUBLE_EQ(income[0].at("I1_4").as_number(), 1.0);
    const auto assets = rows_of(4, kAna);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(TRIM(assets[0].at("I7_2").as_text()), "VELHO");
    for (int n : {3, 5, 6}) EXPECT_TRUE(rows_of(n, kAna).empty()) << n;
    EXPECT_EQ(TRIM(rows_of(9, kAna).at(0).at("NOMECONTR").as_text()), "ANA");
  } else {
    EXPECT_TRUE(rows_of(9, kAna).empty());
    std::vector<std::string> undo_notes;
    ASSERT_TRUE(undo_noted_taxpayer(note, undo_notes))
        << (undo_notes.empty() ? "" : undo_notes.front());
    areas.close_all();
    for (int n : {1, 2, 3, 4, 5, 6, 10, 11, 12}) EXPECT_TRUE(rows_of(n, kAna).empty()) << n;
  }
  EXPECT_EQ(rows_of(4, "39053344705").size(), 1u) << "another taxpayer's row changed";
  EXPECT_EQ(rows_of(9, "39053344705").size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(InTheFolderBeforeOrNew, AuthorityCut, ::testing::Bool());

// A field the records hold for some codes or types only is read and checked for those
// alone: the payment's unrefunded part (code 37), the exempt income's second amount (type
// 10), the months' carried and December losses. Other columns of another code may hold
// anything; the refusal of a field that is read names it in Portuguese.
TEST(AuthorityLayout, AFieldIsCheckedOnlyForTheCodesThatReadIt) {
  struct Case {
    const char* type;
    Fields fields;
    int first, last;      // the columns damaged
    const char* refusal;  // "" when the line reads
  };
  const Case cases[] = {
      {"26", {{"CODE", "1"}, {"I6_4", "100"}}, 132, 144, ""},
      {"26",
       {{"CODE", "37"}},
       132,
       144,
       "campo Parcela não reembolsada (colunas 132-144): valor com caracteres"},
      {"26", {{"CODE", "37"}}, 119, 131, ""},
      {"84", {{"WHO", "T"}, {"TYPE", "1"}}, 117, 129, ""},
      {"84",
       {{"WHO", "T"}, {"TYPE", "10"}},
       117,
       129,
       "campo Segundo valor (colunas 117-129): valor com caracteres"},
      {"84", {{"WHO", "T"}, {"TYPE", "3"}}, 104, 116, ""},
      {"84",
       {{"WHO", "D"}, {"TYPE", "1"}},
       15,
       25,
       "campo CPF do dependente (colunas 15-25): número com caracteres"},
      {"84", {{"WHO", "T"}, {"TYPE", "1"}}, 15, 25, ""},
      {"40", {{"MONTH", "5"}}, 432, 444, ""},
      {"40",
       {{"MONTH", "12"}},
       432,
       444,
       "campo Prejuízo de dezembro das operações comuns (colunas 432-444)"},
      {"40", {{"MONTH", "5"}}, 29, 41, "campo Valor 2 das operações comuns (colunas 29-41)"},
      {"23", {{"CODE", "99"}}, 18, 30, ""},
      {"23", {{"CODE", "03"}}, 18, 30, "campo Valor (colunas 18-30)"},
  };
  for (const Case& c : cases) {
    std::string line = line_of(c.type, c.fields);
    line.replace(static_cast<std::size_t>(c.first - 1),
                 static_cast<std::size_t>(c.last - c.first + 1), PADR("1X", c.last - c.first + 1));
    const auto read = read_record(line, *declaration_layout(c.type));
    const std::string what = std::string(c.type) + " " + std::to_string(c.first);
    if (!*c.refusal) {
      EXPECT_TRUE(read) << what << ": " << utf8_from_cp1252(read.message());
      continue;
    }
    ASSERT_FALSE(read) << what;
    EXPECT_NE(utf8_from_cp1252(read.message()).find(c.refusal), std::string::npos)
        << what << ": " << utf8_from_cp1252(read.message());
  }
}

// A taxpayer new to the folders starts at status 1; one registered keeps his. The lines of
// his assets and debts are those the save numbers them with: 10, 20, 30 ...
TEST_F(AuthorityImport, ANewTaxpayerStartsAtStatusOneWithLinesOfTen) {
  write_file("ANA.DEC", declaration("2024"));
  ASSERT_EQ(run(1, {"ANA.DEC"}).converted, 1);
  EXPECT_EQ(rows_of(9, kAna).at(0).at("ESTATUS").as_number(), 1);
  std::vector<double> lines;
  for (const auto& r : rows_of(4, kAna)) lines.push_back(r.at("I7_0").as_number());
  EXPECT_EQ(lines, (std::vector<double>{10, 20, 30}));
  lines.clear();
  for (const auto& r : rows_of(5, kAna)) lines.push_back(r.at("I8_0").as_number());
  EXPECT_EQ(lines, (std::vector<double>{10, 20}));
  // Registered with status 3: the import of this year keeps it.
  const char* kBruno = "52998224725";
  add(9, {{"CPF", Value(kBruno)}, {"NOMECONTR", Value("BRUNO")}, {"ESTATUS", Value(3)}});
  std::vector<std::string> bruno = declaration("2024");
  bruno[1] = ident(kBruno, "BRUNO");
  write_file("BRUNO.DEC", bruno);
  ASSERT_EQ(run(1, {"BRUNO.DEC"}).converted, 1);
  EXPECT_EQ(rows_of(9, kBruno).at(0).at("ESTATUS").as_number(), 3);
}

// Damaged data the import reads is refused by the field's kind, named by file, line, the
// record as the line writes it (the header by its "IR") and the field as the form labels
// it, and nothing is written: receipt numbers with a letter, texts with a NUL or a byte
// Windows leaves undefined, document numbers whose check digits are wrong, an impossible
// date, amounts with a letter.
TEST_F(AuthorityImport, DamagedDataIsRefusedByTheKindOfItsField) {
  const std::vector<std::string> whole = declaration("2024");
  struct Case {
    const char* what;
    std::size_t line;    // from 0
    std::size_t column;  // from 1
    std::string bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"receipt", 0, 105, "X",
       "linha 1, registro IR, campo Número do recibo (colunas 102-111): "
       "número com caracteres que não são dígitos"},
      {"NUL", 1, 16, std::string(1, '\0'),
       "linha 2, registro 16, campo Nome (colunas 14-66): "
       "texto com o byte 0x00"},
      {"undefined", 1, 16, "\x81",
       "linha 2, registro 16, campo Nome (colunas 14-66): "
       "texto com o byte 0x81"},
      {"CPF", 1, 13, "9", "linha 2, registro 16, campo CPF (colunas 3-13): CPF com dígitos"},
      {"payer", 3, 27, "4",
       "linha 4, registro 21, campo CPF/CNPJ da fonte pagadora "
       "(colunas 14-27): CPF/CNPJ com dígitos verificadores errados"},
      {"dependant", 6, 99, "6", "linha 7, registro 25, campo CPF do dependente (colunas 89-99)"},
      {"receipt to rectify", 1, 395, "A",
       "linha 2, registro 16, campo Número do recibo da declaração a retificar (colunas "
       "392-403): número com caracteres que não são dígitos"},
      {"dependant's birth", 6, 83, "3",
       "linha 7, registro 25, campo Data de nascimento do dependente (colunas 81-88): data "
       "impossível"},
      {"asset NUL", 9, 25, std::string(1, '\0'),
       "linha 10, registro 27, campo Discriminação (colunas 20-531): texto com o byte 0x00"},
      {"asset value", 9, 540, "X",
       "linha 10, registro 27, campo Situação em 31/12 do ano anterior (colunas 532-544): "
       "valor com caracteres que não são dígitos"},
      {"area", 9, 825, "X",
       "linha 10, registro 27, campo Área total (colunas 822-830): valor com caracteres"},
  };
  const auto before = folder_files();
  for (const Case& c : cases) {
    std::vector<std::string> lines = whole;
    lines[c.line].replace(c.column - 1, c.bytes.size(), c.bytes);
    write_file("DANIFICADO.DEC", lines);
    const ImportOutcome o = run(1, {"DANIFICADO.DEC"});
    EXPECT_EQ(o.converted, 0) << c.what;
    EXPECT_NE(notes(o).find(std::string("Arquivo DANIFICADO.DEC, ") + c.expected),
              std::string::npos)
        << c.what << "\n"
        << notes(o);
    EXPECT_EQ(folder_files(), before) << c.what;
  }
}

// The receipts' notices are personal notes (NOTAS, as the receipt search writes them);
// imported again, none is added twice.
TEST_F(AuthorityImport, ReceiptNoticesAreNotesAddedOnce) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  write_file("ANA.DEC", {header("2024"), ident(kAna, "ANA"), "T9"});
  write_file("ANA.REC", {line_of("VC", {{"PENDING", "11000"}, {"NRETIF", "0"}}, true),
                         "MC" + std::string("Mensagem da Receita") + std::string(14, '0'), "TC"});
  ASSERT_EQ(run(3, {"ANA.DEC"}).converted, 1);
  ASSERT_EQ(run(3, {"ANA.DEC"}).converted, 1);
  std::vector<std::string> texts;
  for (const auto& r : rows_of(11, kAna)) {
    EXPECT_EQ(TRIM(r.at("OBSERV").as_text()), "");
    texts.push_back(TRIM(r.at("NOTAS").as_text()));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Existe pendencia na declaracao de       2023",
                                             "Existe pendencia na declaracao de       2022",
                                             "Mensagem da Receita"}));
}

// The pick list names every file of a declaration's name it does not list, and why.
TEST_F(AuthorityImport, ThePickListNamesTheFilesItPassesOver) {
  write_file("BOM.DEC", {header("2024"), ident(kAna, "ANA"), "T9"});
  fs::create_directories(origin / "PASTA.DEC");
  ASSERT_EQ(mkfifo((origin / "FILA.DEC").c_str(), 0600), 0);
  fs::create_symlink(origin / "BOM.DEC", origin / "LINK.DEC");
  write_file("VAZIO.DEC", {});
  write_file("LONGA.DEC", {std::string(4u << 20, '9'), ident(kAna, "ANA"), "T9"});
  write_file("CPF.DEC", {header("2024"), ident("11144477736", "ANA"), "T9"});
  write_file("SEMID.DEC", {header("2024"), line_of("21", {}), "T9"});
  std::vector<std::string> passed;
  const auto list = authority_pick_list(origin.string(), 1, &passed);
  ASSERT_TRUE(list) << utf8_from_cp1252(list.message());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->at(0).NOMEARQ, "BOM.DEC");
  std::string all;
  for (const std::string& p : passed) all += utf8_from_cp1252(p) + "\n";
  for (const char* expected :
       {"PASTA.DEC: é uma pasta", "FILA.DEC: é um FIFO", "LINK.DEC: é um link",
        "VAZIO.DEC: arquivo vazio", "LONGA.DEC: linha 1 com mais de",
        "CPF.DEC: linha 2, CPF do contribuinte inválido: 11144477736",
        "SEMID.DEC: linha 2: esperada a identificação do contribuinte, encontrado o registro 21"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  // None listable: the refusal names them.
  fs::remove(origin / "BOM.DEC");
  const auto none = authority_pick_list(origin.string(), 1);
  ASSERT_FALSE(none);
  EXPECT_NE(utf8_from_cp1252(none.message()).find("FILA.DEC: é um FIFO"), std::string::npos)
      << utf8_from_cp1252(none.message());
}

}  // namespace
}  // namespace kv
