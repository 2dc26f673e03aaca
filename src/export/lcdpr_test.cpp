// The LCDPR file of a fixture cash book against its expected file, and the checks that
// refuse a file, each with its message, leaving an earlier file as it was.
#include "export/lcdpr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "fields/test_cell.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/settings_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/paths.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
// Stamped on the declaration and on each fixture row. The same digits are spelled out again in
// output() and in the expected headers, so a change here has to be made there too.
constexpr const char* kCpf = "12345678909";

// Binary mode keeps the CR LF line ends as they are on disk. A file that cannot be opened reads as
// an empty text, so a missing file shows up as a failed comparison.
std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A complete cash book that passes each check, rebuilt for every test. The tests either write it
// as it stands or spoil one part of it first; they address rows by record number, so the order in
// which the constructor appends them is part of the fixture.
class LcdprFile : public test::SettingsTest {
 public:
  using Fields = std::initializer_list<std::pair<const char*, Value>>;

  // The base year is 2023 and the declaration year 2024. A constructor cannot hold gtest's ASSERT
  // macros, which return from the function, so checks made directly here use EXPECT and the fatal
  // ones sit in row().
  LcdprFile() {
    put_value(var::CANOANTER, Value("23"));
    put_value(var::NANOANTER, Value(2023));
    put_value(var::CANOATUAL, Value("24"));
    // The only city in the table, so any other name in MUNICIPIO, such as the "XIQUE" of the first
    // refusal case, is not found.
    test::code_table_rows(*this, "TABMUNI", 64,
                          {{{"NOMEMUNI", Value("CAMPINAS")},
                            {"UNIFED", Value("SP")},
                            {"NROMUNI", Value("6291")},
                            {"CODCID", Value("3509502")}}});
    // Each table file has to exist before open_copy opens it, and row() needs the open copy. 16
    // holds the properties, 19 the cash-book entries and 21 the bank accounts.
    for (int table : {16, 19, 21}) {
      dbf::Error error;
      const std::string file = native_path(copy_file(table) + ".DBF");
      EXPECT_TRUE(dbf::Table::create(file, table_structure(table)->fields, error)) << error.message;
      EXPECT_TRUE(decl.open_copy(table)) << table;
    }
    // The accent and the "|" in the name are deliberate: a raw "|" would split the field in two.
    // The header tests expect "JOSE DA SILVA   FILHO", the bar turned into a blank between the two
    // already there.
    for (const auto& [name, value] : std::vector<std::pair<const char*, Value>>{
             {"CPF", Value(kCpf)},
             {"NOMECONTR", Value(cp850("JOSÉ DA SILVA | FILHO"))},
             {"TIPOEND", Value("RUA")},
             {"ENDERECO", Value("DAS FLORES")},
             {"NUMERO", Value("120")},
             {"COMPLEM", Value("")},
             {"BAIRRO", Value("CENTRO")},
             {"UF", Value("SP")},
             {"MUNICIPIO", Value("CAMPINAS")},
             {"CEP", Value("13015100")},
             {"DDDTEL", Value("19")},
             {"TELEFO", Value("32345678")},
             {"EMAIL", Value("jose@example.com")},
             {"CATVATUAL", Value("S")},
             {"OPT_20", Value("N")},
             {"NOME_CONT", Value("MARIA CONTADORA")},
             {"CPFCNPJ_CO", Value("987.654.321-00")},
             {"CRC_CONT", Value("SP-123456/O")},
             {"EMAIL_CONT", Value("maria@example.com")},
             {"FONE_CONT", Value("(19)99999-0000")},
             {"I3_01OR", Value(1500.0)},
             {"I3_01OD", Value(200.5)},
             {"I3_02OD", Value(300.0)},
             {"I3_12OR", Value(0.29)}})
      decl.put(name, value);

    // Sole owner, condition 1: no third party. Half share in partnership: one.
    row(16, {{"I2R_00", Value(1)},
             {"I2R_01", Value(cp850("SÍTIO BOA VISTA"))},
             {"I2R_03", Value("12345678")},
             {"I2R_04", Value(100.0)},
             {"I2R_05", Value(1)},
             {"I2R_06", Value("ESTRADA MUNICIPAL KM 4")},
             {"CAEPF", Value("12345678901200")},
             {"INSCR_ES", Value("123.456.789")},
             {"NUM_IMR", Value("SN")},
             {"DISTR_IMR", Value("CAMPINAS")},
             {"UF_IMR", Value("SP")},
             {"CODM_IMR", Value("3509502")},
             {"CEP_IMR", Value(1310100)}});
    // The owner's 50 and the third party's 50 make up the whole. This row leaves out fields that
    // the first property fills, such as INSCR_ES and CODM_IMR, and the file is still accepted.
    row(16, {{"I2R_00", Value(2)},
             {"I2R_01", Value("FAZENDA RIO CLARO")},
             {"I2R_03", Value("87654321")},
             {"I2R_04", Value(50.0)},
             {"I2R_05", Value(2)},
             {"I2R_06", Value("RODOVIA SP 340")},
             {"CAEPF", Value("98765432109800")},
             {"COMP_IMR", Value("LOTE 3")},
             {"DISTR_IMR", Value("CAMPINAS")},
             {"UF_IMR", Value("SP")},
             {"CEP_IMR", Value(13100000)},
             {"TIPO_CONTR", Value(2)},
             {"CPFPJ_CONT", Value("111.444.777-35")},
             {"NOME_CONTR", Value("PEDRO SOCIO")},
             {"PERC_CONTR", Value(50.0)}});
    // A property of the activity abroad never enters the file.
    row(16, {{"ATV_BRASIL", Value("N")}, {"I2R_00", Value(3)}, {"I2R_01", Value("ABROAD")}});

    // Codes 0 and 999 carry no bank number, branch or account and still pass. Code 0 alone does
    // not count as a bank: deleting the other two rows brings the refusal for missing banks.
    row(21, {{"COD_CONTA", Value(0)}, {"NOM_BANCO", Value("Dinheiro")}});
    row(21, {{"COD_CONTA", Value(1)},
             {"NRO_BANCO", Value("001")},
             {"NOM_BANCO", Value("BANCO DO BRASIL")},
             {"NRO_AGENC", Value(123)},
             {"NRO_CONTA", Value(45678.0)}});
    row(21, {{"COD_CONTA", Value(999)}, {"NOM_BANCO", Value("ENCERRAMENTO")}});

    // Stored out of date order; one dated in the next year, one on 29/02 of a leap year,
    // and a running balance that comes back to exactly zero.
    entry(make_date(2023, 3, 10), "D", 250.0, "ADUBO");
    // The "|" in the description tests the field separator inside free text, as in the taxpayer's
    // name.
    entry(make_date(2023, 1, 15), "C", 1000.0, "VENDA DE MILHO | SAFRA");
    entry(make_date(2024, 2, 29), "D", 749.71, "SEMENTES");
    // In date order the balance runs 1000.00, 999.71 after this entry, 250.00 after the seeds,
    // 0.00 after the fertiliser and 80.00 at the end. Neither 0.29 nor 749.71 is exact in binary,
    // so plain subtraction could leave a tiny remainder instead of zero.
    entry(make_date(2024, 1, 15), "D", 0.29, "TARIFA", 0);
    entry(make_date(2023, 5, 2), "C", 80.0, "LEITE", 2);
  }

  // The CPF and ATV_BRASIL "S" go in before the given fields, so a caller can override them, as
  // the property abroad does. A failed ASSERT leaves only this function, not its caller.
  void row(int table, Fields fields) {
    dbf::Table* t = decl.copy(table);
    ASSERT_NE(t, nullptr) << table;
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(kCpf)));
    ASSERT_TRUE(t->put("ATV_BRASIL", Value("S")));
    for (const auto& [name, value] : fields) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
  }
  // Each entry uses account 1, a document number with a tab in it and a punctuated CNPJ, so the
  // expected file also fixes how those are written.
  void entry(Date date, const char* kind, double amount, const char* description,
             int property = 1) {
    row(19, {{"DT_LC", Value(date)},
             {"TIPOCR", Value(kind)},
             {"VALOR", Value(amount)},
             {"DESCR", Value(description)},
             {"NROIMO", Value(property)},
             {"COD_CONTA", Value(1)},
             {"NUM_DOC", Value("NF\t10")},
             {"TIPODOC", Value(4)},
             {"ID_PARTIC", Value("11.222.333/0001-81")}});
  }
  // Changes one field of the n-th row (from 1) of a copy.
  void change(int table, int recno, const char* field, Value value) {
    // The change is committed to the stored row, so the export reads it as if the user had typed
    // it. It lasts only for the current test.
    dbf::Table* t = decl.copy(table);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->go_to(recno));
    ASSERT_TRUE(t->put(field, std::move(value)));
    ASSERT_TRUE(t->commit());
  }
  // Runs GERA_LCDPR answering every box; the result and the last box's text.
  std::pair<bool, std::string> run() {
    // The keys are queued before the call because nobody is there to answer a box while GERA_LCDPR
    // runs.
    for (int i = 0; i < 3; ++i) device.key(K_ENTER);
    // Clears what an earlier box left, so the text returned belongs to this run.
    clear_box();
    const bool written = GERA_LCDPR();
    return {written, last_box("|")};
  }

  // The name takes the "24" of CANOATUAL, not the base year 2023 that the dates inside carry.
  fs::path output() const { return program / "LCDPR24-12345678909.txt"; }

  // Built before the constructor's body runs, which is why the body can already open tables in it
  // and put values.
  Declaration decl{11};
};

TEST_F(LcdprFile, FixtureCashBookMatchesItsExpectedFile) {
  const auto [written, box] = run();
  ASSERT_TRUE(written) << box;
  EXPECT_EQ(box, "Arquivo " + output().string() + " gerado com sucesso.");

  const std::string text = read_all(output());
  const fs::path expected = fs::path(KV_SOURCE_DIR) / "tests/export/expected/lcdpr_basico.txt";
  // With the variable set, the expected file is overwritten before the comparison below, which
  // then passes whatever the text is; look over the changed file before keeping it. The temporary
  // stream closes at the semicolon, so read_all sees the full text.
  if (std::getenv("KV_UPDATE_EXPECTED") != nullptr)
    std::ofstream(expected, std::ios::binary) << text;
  EXPECT_EQ(text, read_all(expected));

  // The stored entries keep the dates the user typed.
  dbf::Table* book = decl.copy(table::rural_cash_book);
  // Record 3 is the 29/02/2024 entry, which the file shows as 28/02/2023.
  ASSERT_TRUE(book->go_to(3));
  EXPECT_EQ(book->get("DT_LC").as_date(), make_date(2024, 2, 29));
}

// Two entries are dated 2024 and move to 2023, but only 29/02 has no such day there, so the count
// is 1 and not 2.
TEST_F(LcdprFile, LeapDayMovedIntoTheBaseYearFallsOnTheLastDayOfFebruary) {
  int moved = 0;
  const std::string text = lcdpr_text(moved);
  EXPECT_EQ(moved, 1);
  EXPECT_NE(text.find("Q100|28022023|"), std::string::npos);
  // This searches the whole text, so no other fixture value, such as a document or phone number,
  // may come to contain "2902".
  EXPECT_EQ(text.find("2902"), std::string::npos);
}

TEST_F(LcdprFile, SpecialSituationsSetTheHeader) {
  struct Case {
    std::vector<std::pair<const char*, Value>> values;
    const char* header;
  };
  // The special date appears twice in a header, as its own field and as the end of the period:
  // 20/08/2023 gives "20082023|01012023|20082023". With DECJUDI "S" the date comes from DATAPARTI
  // although DATALAVRA is also filled; with "N" it comes from DATALAVRA.
  const Case cases[] = {
      {{{"DECSAIDA", Value("S")}, {"DATASAIDA", Value(make_date(2023, 8, 20))}},
       "0000|LCDPR|0013|12345678909|JOSE DA SILVA   FILHO|3|0|20082023|01012023|20082023"},
      {{{"DECFINAL", Value("S")},
        {"DECJUDI", Value("S")},
        {"DATAPARTI", Value(make_date(2023, 6, 1))},
        {"DATALAVRA", Value(make_date(2023, 7, 1))}},
       "0000|LCDPR|0013|12345678909|JOSE DA SILVA   FILHO|2|0|01062023|01012023|01062023"},
      {{{"DECFINAL", Value("S")},
        {"DECJUDI", Value("N")},
        {"DATALAVRA", Value(make_date(2023, 7, 1))}},
       "0000|LCDPR|0013|12345678909|JOSE DA SILVA   FILHO|2|0|01072023|01012023|01072023"},
  };
  for (const Case& c : cases) {
    // Only the flags are reset. Dates put by earlier cases stay, so the third case also shows that
    // a leftover DATAPARTI and DATASAIDA are ignored.
    for (const char* name : {"DECSAIDA", "DECFINAL", "DECJUDI"}) decl.put(name, Value("N"));
    for (const auto& [name, value] : c.values) decl.put(name, value);
    int moved = 0;
    const std::string text = lcdpr_text(moved);
    // A refused file gives an empty text, which fails here against the header.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), c.header);
  }
}

// One way to spoil the valid fixture and the exact text of the box that must answer it.
struct CheckCase {
  std::function<void(LcdprFile&)> change;
  const char* message;
};
// Entries are numbered by kind in date order: receipt 1 (15/01), expense 1 (15/01 of the
// next year), expense 2 (29/02), expense 3 (10/03), receipt 2 (02/05).
const CheckCase kChecks[] = {
    {[](LcdprFile& f) { f.decl.put("MUNICIPIO", Value("XIQUE")); },
     "Cidade não encontrada! Verifique o nome"},
    {[](LcdprFile& f) { f.decl.put("EMAIL", Value("   ")); },
     "O e-mail é um campo obrigatório! Preenche-o e refaça esse Arquivo"},
    {[](LcdprFile& f) { f.change(16, 1, "I2R_03", Value("")); }, "Falta o CAFIR no imóvel 001"},
    {[](LcdprFile& f) { f.change(16, 1, "CEP_IMR", Value(0)); }, "Falta o CEP no imóvel 001"},
    {[](LcdprFile& f) { f.change(16, 2, "I2R_04", Value(0)); },
     "Falta o % de participação no imóvel 002"},
    {[](LcdprFile& f) { f.change(16, 2, "CPFPJ_CONT", Value("")); },
     "Falta o CPF/CNPJ do terceiro no imóvel 002"},
    {[](LcdprFile& f) {
       // The third property is already "N", so this leaves none in Brazil.
       for (int r : {1, 2}) f.change(16, r, "ATV_BRASIL", Value("N"));
     },
     "Nenhum imovel rural cadastrado!"},
    {[](LcdprFile& f) { f.change(21, 2, "NRO_AGENC", Value(0)); },
     "Falta Nro.da Agência no Banco 001"},
    {[](LcdprFile& f) {
       for (int r : {2, 3}) {
         ASSERT_TRUE(f.decl.copy(table::rural_bank_accounts)->go_to(r));
         ASSERT_TRUE(f.decl.copy(table::rural_bank_accounts)->delete_row());
       }
     },
     "Falta o cadastro dos Bancos"},
    {[](LcdprFile& f) { f.change(19, 5, "TIPODOC", Value(0)); },
     "Falta o tipo documento na Receita no item    2"},
    {[](LcdprFile& f) {
       // Two required fields are blanked at once, and the message names the description: it is
       // checked before the CPF/CNPJ. Record 1 is dated 10/03, hence expense 3.
       f.change(19, 1, "DESCR", Value(""));
       f.change(19, 1, "ID_PARTIC", Value(""));
     },
     "Falta a descrição na Despesa no item    3"},
    {[](LcdprFile& f) { f.change(19, 4, "ID_PARTIC", Value("  .   .   /    -  ")); },
     "Falta o CPF/CNPJ na Despesa no item    1"},
    {[](LcdprFile& f) { f.change(19, 3, "VALOR", Value(0.0)); },
     "Falta o valor na Despesa no item    2"},
};

// gtest finds this by the type's namespace and prints the message for a failing case; otherwise it
// would dump the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.message; }

class LcdprChecks : public LcdprFile, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(LcdprChecks, RefuseTheFileWithTheirMessageAndKeepAnEarlierOne) {
  std::ofstream(output(), std::ios::binary) << "arquivo anterior";
  // The ASSERTs inside a change only leave the lambda or helper. Without this wrapper the test
  // would go on with a fixture that was not spoiled as intended.
  ASSERT_NO_FATAL_FAILURE(GetParam().change(*this));
  const auto [written, box] = run();
  EXPECT_FALSE(written);
  EXPECT_EQ(box, GetParam().message);
  EXPECT_EQ(read_all(output()), "arquivo anterior");
}

// gtest names the cases by their position in kChecks, so inserting one in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(InTheirOrder, LcdprChecks, ::testing::ValuesIn(kChecks));

}  // namespace
}  // namespace kv
