// Payroll statements on a real program folder and taxpayer folder: FOLHA.TXT written from
// the layout table into table 63, damaged copies that name the line and field and leave
// the table as it was, and the posting into the declarations, twice without doubling,
// with the skip of registered taxpayers keeping their statements.
#include "import/payroll.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "dbf/table.h"
#include "rt/names.h"
#include "rt/text.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;

// A FOLHA.TXT line from the layout: texts in double quotes, numbers as they are, the
// columns not given empty texts and zeros.
std::string folha_line(const Fields& fields) {
  // The columns are walked in layout order, so the line follows any change to kColumns. A value
  // must not contain a double quote, since it is not escaped here and split_quoted would drop it.
  std::string line;
  for (const ColumnLayout& c : payroll_layout().columns) {
    const bool text = c.kind == ColumnKind::text || c.kind == ColumnKind::plain;
    const auto given = fields.find(std::string(c.name));
    // A column not given becomes an empty quoted text or a bare 0, according to its kind.
    const std::string value = given != fields.end() ? given->second : text ? "" : "0";
    line += (c.column > 1 ? "," : "") + (text ? "\"" + value + "\"" : value);
  }
  return line;
}

// Read as binary so that the comparison before and after a failed import covers the exact bytes.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the payroll file, runs the transfer with fixed answers and reads the tables back. The
// helpers that read tables or run the transfer close the work areas before and after, so a check
// opens the tables anew and does not lean on a state left by the code under test.
class Payroll : public test::DeclarationFolderTest {
 protected:
  // `origin` is built from the base fixture's root, which exists before this constructor body
  // runs.
  Payroll() { fs::create_directories(origin); }

  void write_folha(const std::vector<std::string>& lines) {
    // The mixed-case name makes each import depend on the search that ignores case. Binary mode
    // keeps the line ends as exactly one CR and LF.
    std::ofstream out(origin / "Folha.txt", std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  // With `folder` false the number is used as it is, which reaches table 63 of the program folder;
  // otherwise it is turned into the area of the taxpayer folder. Rows are copied out in physical
  // order, so the tests can address them by index.
  std::vector<std::map<std::string, Value>> rows(int area_number, const char* cpf = nullptr,
                                                 bool folder = true) {
    std::vector<std::map<std::string, Value>> out;
    areas.close_all();
    EXPECT_TRUE(ABERTURA(folder ? folder_area(area_number) : area_number, true));
    dbf::Table& t = *areas.current();
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1)) {
      if (cpf && t.get("CPF").as_text() != cpf) continue;
      std::map<std::string, Value> row;
      for (const dbf::Field& f : t.fields()) row[f.name] = t.get(f.name);
      out.push_back(row);
    }
    areas.close_all();
    return out;
  }
  // Answers both questions the same way throughout and keeps the first line of each question about
  // a missing taxpayer in `asked`, which shows whether the question was put at all.
  TransferCounts transfer(bool skip, MissingChoice choice = MissingChoice::include) {
    areas.close_all();
    asked.clear();
    TransferCounts c = transfer_payroll([&](const auto&) { return skip; },
                                        [&](const std::vector<std::string>& lines) {
                                          asked += lines.at(0) + "|";
                                          return choice;
                                        });
    areas.close_all();
    return c;
  }
  // The notes are in Windows-1252 and the literals in this test in UTF-8, so they are converted
  // before searching.
  static std::string notes(const TransferCounts& c) {
    std::string s;
    for (const std::string& n : c.notes) s += utf8_from_cp1252(n) + "\n";
    return s;
  }
  // Ana registered with a row of the payer already; Bruno in no folder; an invalid CPF.
  std::vector<std::string> three() {
    // Ana has two described amounts, 1200 and 300, so one needs a row of its own, and accumulated
    // income of 10000 less 1000. Bruno's CPF is punctuated and his payer's number is not, the
    // reverse of Ana's, so both normalisations are exercised.
    return {folha_line({{"CPF", kAna},
                        {"NOMECONTR", "ANA PAULA"},
                        {"NOMEFONTE", "EMPRESA SA"},
                        {"CNPJFONTE", kPayer},
                        {"RENDIMENT", "50000.00"},
                        {"IRRETIDO", "3000.5"},
                        {"PREVOFICA", "5500"},
                        {"DIARIAS", "1200"},
                        {"OUTROS", " BOLSA "},
                        {"VALOUTRO", "300"},
                        {"PENSAOPAG", "900"},
                        {"VALRENRRA", "10000"},
                        {"VALACAO", "1000"},
                        {"QTDMES", "12.5"}}),
            folha_line({{"CPF", "529.982.247-25"},
                        {"NOMECONTR", "BRUNO"},
                        {"NOMEFONTE", "EMPRESA SA"},
                        {"CNPJFONTE", "12345678000195"},
                        {"RENDIMENT", "1000"},
                        {"PREVPRIVA", "100"}}),
            folha_line({{"CPF", "12345678900"}, {"NOMECONTR", "ERRADO"}})};
  }

  // The CPFs are in the 11-digit form and the payer in the punctuated form, which is how the
  // import stores them.
  static constexpr const char* kAna = "11144477735";
  static constexpr const char* kBruno = "52998224725";
  static constexpr const char* kPayer = "12.345.678/0001-95";
  fs::path origin = root / "empresa";
  std::string asked;
};

TEST_F(Payroll, FolhaTxtFillsTheTableAndADamagedCopyLeavesItAsItWas) {
  write_folha(three());
  auto imported = import_payroll_file(origin.string());
  ASSERT_TRUE(imported) << imported.message();
  EXPECT_EQ(*imported, 3);
  EXPECT_EQ(payroll_imported_text(*imported), "Importados    3 contribuintes");
  EXPECT_EQ(payroll_imported_text(1), "Importado    1 contribuinte");
  const auto table = rows(63, nullptr, false);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(TRIM(table[0].at("NOMEFONTE").as_text()), "EMPRESA SA");
  EXPECT_EQ(TRIM(table[0].at("OUTROS").as_text()), "BOLSA");
  EXPECT_DOUBLE_EQ(table[0].at("IRRETIDO").as_number(), 3000.5);
  EXPECT_DOUBLE_EQ(table[0].at("QTDMES").as_number(), 12.5);
  EXPECT_EQ(table[1].at("CPF").as_text(), kBruno) << "the CPF's digits";
  EXPECT_EQ(TRIM(table[1].at("CNPJFONTE").as_text()), kPayer) << "the payer punctuated";

  const fs::path file = program / "FOLHAPG.DBF";
  // Taken after the good import, so the table holds three rows that a damaged file must leave
  // alone.
  const std::string before = read_all(file);
  struct Case {
    const char* what;
    std::string bad;
    const char* expected;
  };
  std::string cut = three()[1];
  // Cuts at the first empty text. Bruno's first four columns are filled and columns 5 to 16 are
  // numbers, so the cut falls before column 17 and that is the column the fault must name.
  cut = cut.substr(0, cut.find(",\"\""));
  // The damaged numbers have the letter O in place of a zero. The length 12 given to std::string
  // keeps the text beyond the zero byte: 5 letters, the byte and 6 more letters.
  const Case cases[] = {
      {"letter", folha_line({{"CPF", kAna}, {"RENDIMENT", "5O0"}}),
       "Arquivo FOLHA.TXT, linha 2, campo 5 (Rendimentos): valor com"},
      {"cut", cut,
       "Arquivo FOLHA.TXT, linha 2, campo 17 (Complemento): a "
       "linha termina antes dele"},
      // The field is named as the layout box shows it.
      {"other exclusive", folha_line({{"CPF", kAna}, {"VALOUTRE", "1O0"}}),
       "Arquivo FOLHA.TXT, linha 2, campo 21 (Valor outros t.fonte): valor com"},
      {"NUL", folha_line({{"CPF", kAna}, {"OUTROSEXC", std::string("BOLSA\0ATLETA", 12)}}),
       "Arquivo FOLHA.TXT, linha 2, campo 19 (Desc. outros t.fonte): texto com o byte 0x00"},
  };
  for (const Case& c : cases) {
    write_folha({three()[0], c.bad, three()[2]});
    auto failed = import_payroll_file(origin.string());
    ASSERT_FALSE(failed) << c.what;
    EXPECT_NE(utf8_from_cp1252(failed.message()).find(c.expected), std::string::npos)
        << c.what << ": " << utf8_from_cp1252(failed.message());
    EXPECT_EQ(read_all(file), before) << c.what;
  }
  EXPECT_EQ(utf8_from_cp1252(import_payroll_file((root / "nada").string()).message()),
            "Drive e/ou Pasta " + (root / "nada").string() + " inexistente !!");
  fs::remove(origin / "Folha.txt");
  EXPECT_EQ(utf8_from_cp1252(import_payroll_file(origin.string()).message()),
            "Arquivo para a importação FOLHA.TXT não localizado!");
  const std::vector<std::string> layout = payroll_layout_lines();
  // Two heading lines and one for each of the 29 columns, so the first column is at index 2 and
  // the last at 30.
  ASSERT_EQ(layout.size(), 31u);
  EXPECT_EQ(layout[2], "Cpf do contribuinte  C     11   ");
  EXPECT_EQ(layout[3], "Nome contribuinte    C     47   ");
  EXPECT_EQ(layout[6], "Rendimentos          N     12,2 ");
  EXPECT_EQ(layout[30], "Quant.de meses RRA   N      5,1 ");
}

TEST_F(Payroll, StatementsArePostedOnceEvenWhenPostedTwice) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA PAULA")}, {"ESTATUS", Value(2)}});
  // The row to be overwritten has the same payer, an old name and another amount; the next one has
  // another payer and must come through both runs unchanged.
  add(2, {{"CPF", Value(kAna)},
          {"I1_1", Value("J")},
          {"I1_3", Value(kPayer)},
          {"I1_4", Value(1.0)},
          {"I1_2", Value("VELHO NOME")}});
  add(2,
      {{"CPF", Value(kAna)}, {"I1_1", Value("J")}, {"I1_3", Value("OUTRA")}, {"I1_4", Value(7.0)}});
  // The first run posts Bruno as new after asking about him. The second finds him registered, so
  // it asks nothing and counts no one as new, while the rows must stay the same in number and
  // content.
  for (int run = 1; run <= 2; ++run) {
    write_folha(three());
    // Imported again in each turn, because the transfer empties the table of the statements it has
    // finished with.
    ASSERT_TRUE(import_payroll_file(origin.string()));
    const TransferCounts c = transfer(false);
    EXPECT_EQ(transfer_summary(c),
              (std::vector<std::string>{"De ...........   3 registros", "Saltou........   0",
                                        "CPF Invalido..   1", "Lancou........   2",
                                        run == 1 ? "Novos.........   1" : "Novos.........   0"}))
        << notes(c);
    EXPECT_EQ(asked, run == 1 ? std::string("O CPF ") + kBruno + " - BRUNO|" : "");
    EXPECT_TRUE(rows(63, nullptr, false).empty()) << "every statement left the table";

    // The order is physical: the company row is overwritten in its place, the other payer's row
    // keeps its own, and the two further rows are appended behind them, in the second run after
    // the old ones were deleted.
    const auto income = rows(2, kAna);
    ASSERT_EQ(income.size(), 4u) << "run " << run;  // company, other payer, exempt, accumulated
    EXPECT_EQ(TRIM(income[0].at("I1_2").as_text()), "EMPRESA SA");
    EXPECT_DOUBLE_EQ(income[0].at("I1_4").as_number(), 50000.0);
    EXPECT_DOUBLE_EQ(income[0].at("I1_5").as_number(), 3000.5);
    EXPECT_DOUBLE_EQ(income[0].at("I1_9").as_number(), 1200.0);
    EXPECT_EQ(TRIM(income[0].at("I1_35").as_text()), "DIARIAS E AJUDA DE CUSTO");
    EXPECT_DOUBLE_EQ(income[1].at("I1_4").as_number(), 7.0);
    EXPECT_DOUBLE_EQ(income[2].at("I1_9").as_number(), 300.0);
    EXPECT_EQ(TRIM(income[2].at("I1_35").as_text()), "BOLSA");
    EXPECT_EQ(TRIM(income[3].at("I1_1").as_text()), "A");
    // 10000 less the 1000 of VALACAO.
    EXPECT_DOUBLE_EQ(income[3].at("I1_4").as_number(), 9000.0);
    EXPECT_DOUBLE_EQ(income[3].at("I1_21").as_number(), 12.5);
    const auto payments = rows(6, kAna);
    // One row, not two: PREVPRIVA is 0 for Ana, so code 38 writes nothing, and the second run
    // overwrites the amount of code 30 instead of appending.
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_DOUBLE_EQ(payments[0].at("I6_3").as_number(), 30);
    EXPECT_DOUBLE_EQ(payments[0].at("I6_4").as_number(), 900.0);
  }
  const auto bruno = rows(9, kBruno);
  ASSERT_EQ(bruno.size(), 1u);
  EXPECT_EQ(TRIM(bruno[0].at("NOMECONTR").as_text()), "BRUNO");
  // Set when he was posted as new in the first run and kept through the second, in which he is
  // already registered.
  EXPECT_DOUBLE_EQ(bruno[0].at("ESTATUS").as_number(), 1);
  ASSERT_EQ(rows(6, kBruno).size(), 1u);
  EXPECT_DOUBLE_EQ(rows(6, kBruno)[0].at("I6_3").as_number(), 38);
  // Bruno has no described amount and no accumulated income, so the company row is his only one.
  EXPECT_EQ(rows(2, kBruno).size(), 1u);
}

TEST_F(Payroll, SkippingRegisteredTaxpayersKeepsTheirStatementsAndAbandonStops) {
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA PAULA")}});
  write_folha(three());
  ASSERT_TRUE(import_payroll_file(origin.string()));
  const auto before = rows(2, kAna);
  TransferCounts c = transfer(true, MissingChoice::skip_all);
  EXPECT_EQ(c.read, 3);
  // Ana by the first answer and Bruno by the second. The third statement is counted as invalid,
  // not as skipped. Of the three only Ana's is not dropped.
  EXPECT_EQ(c.skipped, 2);
  EXPECT_EQ(c.posted, 0);
  EXPECT_EQ(rows(2, kAna).size(), before.size());
  EXPECT_TRUE(rows(9, kBruno).empty());
  const auto left = rows(63, nullptr, false);
  ASSERT_EQ(left.size(), 1u) << "Ana's statement stays for a later run";
  EXPECT_EQ(left[0].at("CPF").as_text(), kAna);

  // A taxpayer open on another terminal is not posted: his statement stays, with its note.
  areas.close_all();
  ASSERT_TRUE(ABERTURA(folder_area(9), true));
  // A terminal number in NUSUAT other than this terminal's own marks the register row as held,
  // which post_taxpayer refuses before loading anything.
  ASSERT_TRUE(areas.current()->put("NUSUAT", Value("07")));
  areas.close_all();
  // Registered taxpayers must not be skipped here, or the statement would be passed over before
  // the hold is looked at.
  c = transfer(false);
  EXPECT_EQ(c.posted, 0);
  EXPECT_NE(notes(c).find("está aberto no terminal 07"), std::string::npos) << notes(c);
  EXPECT_NE(notes(c).find("comprovante não transferido; fica na tabela"), std::string::npos);
  EXPECT_EQ(rows(63, nullptr, false).size(), 1u);
  EXPECT_EQ(rows(2, kAna).size(), before.size());

  // Abandon stops before anything more is posted.
  write_folha(three());
  ASSERT_TRUE(import_payroll_file(origin.string()));
  // Ana is skipped and kept, and the question about Bruno ends the run before the third statement
  // is read. Nothing is dropped on the way, hence the three rows at the end.
  c = transfer(true, MissingChoice::abandon);
  EXPECT_TRUE(c.abandoned);
  EXPECT_TRUE(rows(9, kBruno).empty());
  EXPECT_EQ(rows(63, nullptr, false).size(), 3u);
}

TEST_F(Payroll, ATypedStatementIsWrittenAndThePayersNumberChecked) {
  const auto statement = [](const char* cpf, const char* payer, double income) {
    return dbf::RowWrite{{"CPF", Value(cpf)},
                         {"NOMECONTR", Value("ANA")},
                         {"CNPJFONTE", Value(payer)},
                         {"RENDIMENT", Value(income)}};
  };
  areas.close_all();
  ASSERT_TRUE(write_statement(statement(kAna, kPayer, 10), false));
  // With other_payer false the CPF alone decides, so the 10 becomes 20 in the same row.
  ASSERT_TRUE(write_statement(statement(kAna, kPayer, 20), false));  // the same: overwritten
  // The CPF already has a row, yet the flag makes this an append, which gives the second row
  // checked below.
  ASSERT_TRUE(write_statement(statement(kAna, "00.000.000/0001-91", 30), true));  // another
  areas.close_all();
  const auto table = rows(63, nullptr, false);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_DOUBLE_EQ(table[0].at("RENDIMENT").as_number(), 20);
  EXPECT_DOUBLE_EQ(table[1].at("RENDIMENT").as_number(), 30);

  auto payer = payer_number("12345678000195");
  ASSERT_TRUE(payer) << payer.message();
  EXPECT_EQ(*payer, kPayer);
  // Differs from the accepted number in its last check digit only, so the refusal comes from the
  // calculation and not from the length or form.
  EXPECT_FALSE(payer_number("12345678000199"));
}

}  // namespace
}  // namespace kv
