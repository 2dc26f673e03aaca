// The value writers of the exports as tables of cases: every number format with its zero
// and its rounding traps, quoting with every closing, mode and empty rule, the escaping
// that keeps the document well formed, the punctuation remover, and the municipality code
// from the two municipality tables.
#include "storage/value_writers.h"
#include "toolkit/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dbf/workspace.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/settings_test_support.h"
#include "storage/tables.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(ExportNumbers, EveryFormat) {
  const struct {
    double value;
    int closing;
    int format;
    const char* text;
  } kCases[] = {
      // money: zero is "0,00", thousands points, a minus sign, rounding as written
      {0.0, 0, 0, "\"0,00\""},
      {-0.001, 0, 0, "\"0,00\""},
      {1234567.5, 1, 0, "\"1.234.567,50\">"},
      {-1234.567, 2, 0, "\"-1.234,57\"/>"},
      {1.005, 0, 0, "\"1,01\""},
      {50000 * 0.225 - 7758.32, 0, 0, "\"3.491,68\""},
      {999.999, 0, 0, "\"1.000,00\""},
      {9999999999.99, 0, 0, "\"9.999.999.999,99\""},
      // wider than the original picture: written in full, never as asterisks
      {123456789012.5, 0, 0, "\"123.456.789.012,50\""},
      // 1: whole, thousands points
      {0.0, 0, 1, "\"0\""},
      {0.29 * 100, 0, 1, "\"29\""},
      {1234567.5, 0, 1, "\"1.234.568\""},
      {-2500.0, 0, 1, "\"-2.500\""},
      // 2: one decimal, no separators
      {12.0, 0, 2, "\"12,0\""},
      {0.0, 0, 2, "\"0\""},
      {0.04, 0, 2, "\"0\""},
      {11.25, 0, 2, "\"11,3\""},
      {1234.0, 0, 2, "\"1234,0\""},
      // 3: whole, no separators
      {0.0, 0, 3, "\"0\""},
      {123456789.4, 0, 3, "\"123456789\""},
      // 5 and 6: six decimals, empty for zero
      {0.0, 0, 5, "\"\""},
      {5.5, 0, 5, "\"5,500000\""},
      {0.0, 0, 6, "\"\""},
      {100.0, 0, 6, "\"100,000000\""},
      {27.5, 2, 6, "\"27,500000\"/>"},
      {0.0000001, 0, 6, "\"\""},
      // 7 and 10: money, empty for zero
      {0.0, 0, 7, "\"\""},
      {0.004, 0, 7, "\"\""},
      {12.3, 0, 7, "\"12,30\""},
      {0.0, 1, 10, "\"\">"},
      {1234.5, 0, 10, "\"1.234,50\""},
      // 9: five digits with leading zeros
      {7.0, 0, 9, "\"00007\""},
      {0.0, 0, 9, "\"00000\""},
      {12345.0, 0, 9, "\"12345\""},
      {123456.0, 0, 9, "\"123456\""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(CONVNRO(c.value, c.closing, c.format), c.text)
        << c.value << " format " << c.format << " closing " << c.closing;
}

TEST(ExportQuoting, ClosingsModesAndEmptyRule) {
  const struct {
    std::string text;
    int closing;
    int mode;
    int empty_rule;
    std::string quoted;
  } kCases[] = {
      {"  abc  ", 0, 0, 0, "\"abc\""},
      {"abc", 1, 0, 0, "\"abc\">"},
      {"abc", 2, 0, 0, "\"abc\"/>"},
      {"abc", 3, 0, 0, "\"abc\": "},
      {"abc", 4, 0, 0, "\"abc\",\r\n"},
      {"", 0, 0, 0, "\"\""},
      {"", 2, 0, 1, "\"...\"/>"},
      {"   ", 0, 1, 1, "\"...\""},  // CONVCAR's one blank is trimmed away, then the rule
      {" x ", 0, 0, 1, "\"x\""},
      // mode 1: the free text transliterated; the markup's characters kept as typed and
      // escaped, a character the document does not take ("#", "_") replaced
      {cp850("  João & Filhos <Ltda>  "), 0, 1, 0, "\"Joao &amp; Filhos &lt;Ltda&gt;\""},
      {cp850("Posição?"), 0, 1, 0, "\"Posicao?\""},
      {cp850("D'Ávila \"Sá\" #3_A"), 0, 1, 0, "\"D'Avila &quot;Sa&quot;  3-A\""},
      {"ANA & <B>", 3, 1, 0, "\"ANA & <B>\": "},
      // mode 2: numbers below 10 with two digits
      {"1", 0, 2, 0, "\"01\""},
      {"01", 0, 2, 0, "\"01\""},
      {" 9", 0, 2, 0, "\"09\""},
      {"", 0, 2, 1, "\"00\""},
      {"12", 0, 2, 0, "\"12\""},
      // mode 0 keeps the text, but markup characters and control bytes cannot get through
      {"A&B <C> \"D\"", 0, 0, 0, "\"A&amp;B &lt;C&gt; &quot;D&quot;\""},
      {"a\tb\x01"
       "c",
       2, 0, 0, "\"a b c\"/>"},
      // a JSON key and value escape the JSON way
      {"a\"b\\c", 3, 0, 0, "\"a\\\"b\\\\c\": "},
      {"x&y", 4, 0, 0, "\"x&y\",\r\n"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(POEASPAS(c.text, c.closing, c.mode, c.empty_rule), c.quoted)
        << c.text << " closing " << c.closing << " mode " << c.mode;
}

// Whatever bytes a free text holds, the transliterated value is printable ASCII whose
// markup characters are references, so every quoted name is well formed in UTF-8.
TEST(ExportQuoting, FreeTextComesOutPrintableAscii) {
  std::string every_byte;
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  const std::string quoted = POEASPAS(every_byte, 0, 1);
  ASSERT_GE(quoted.size(), 2u);
  std::string inside = quoted.substr(1, quoted.size() - 2);
  for (std::string_view ref : {"&amp;", "&lt;", "&gt;", "&quot;"}) {
    const std::size_t at = inside.find(ref);
    ASSERT_NE(at, std::string::npos) << ref;
    inside.erase(at, ref.size());
  }
  for (unsigned char c : inside) {
    EXPECT_GE(c, 0x20) << int(c);
    EXPECT_LT(c, 0x80) << int(c);
    EXPECT_TRUE(c != '&' && c != '<' && c != '>' && c != '"') << c;
  }
  // Bytes the table leaves alone outside ASCII (CP850 ÿ, ø and £ signs of other pages...)
  // are blanks, not stray high bytes.
  EXPECT_EQ(CONVCAR("x\x98\x9B\x91\x01y"), "x    y");
}

TEST(ExportPunctuation, SemPontoKeepsTheLength) {
  EXPECT_EQ(SEMPONTO("123.456.789-01"), "123 456 789-01");
  EXPECT_EQ(SEMPONTO("12.345.678/0001-90"), "12 345 678 0001-90");
  EXPECT_EQ(SEMPONTO("(11) a,b\\c"), " 11  a b c");
  EXPECT_EQ(SEMPONTO(""), "");
}

// A free text that lost a character the document does not take says so; accented letters
// in their plain form and the markup's characters (escaped) do not. The value is the one
// POEASPAS writes in mode 1.
TEST(ExportAttributes, AFreeTextThatLostACharacterSaysSo) {
  struct Case {
    std::string text;
    const char* written;
    bool changed;
  };
  const Case kCases[] = {
      {cp850("ANA & FILHOS <B> D'ÁVILA"), "\"ANA &amp; FILHOS &lt;B&gt; D'AVILA\"", false},
      {"RUA 7 #12", "\"RUA 7  12\"", true},
      {"BLOCO_A", "\"BLOCO-A\"", true},
      {"CENTRO", "\"CENTRO\"", false},
      {"#5", "\"5\"", true},
      {"", "\"\"", false},
  };
  for (const Case& c : kCases) {
    bool changed = !c.changed;
    EXPECT_EQ(quoted_free_text(c.text, changed), c.written) << c.text;
    EXPECT_EQ(changed, c.changed) << c.text;
    EXPECT_EQ(POEASPAS(c.text, 0, 1), c.written) << c.text;
  }
}

TEST(ExportAttributes, NameAndQuotedValue) {
  std::string out = "<identificacao";
  put_attr(out, "nome", POEASPAS(cp850("José"), 0, 1));
  put_attr(out, "valor", CONVNRO(10.5, 2));
  EXPECT_EQ(out, "<identificacao nome=\"Jose\" valor=\"10,50\"/>");
}

// The municipality tables of the installation (64) and of the authority (94).
class MunicipalityCode : public test::SettingsTest {
 protected:
  using Row = std::vector<std::pair<const char*, Value>>;
  void municipalities(std::string_view stem, int number, const std::vector<Row>& rows) {
    ship_table(stem);
    ASSERT_TRUE(ABERTURA(number));
    for (const Row& row : rows) {
      ASSERT_TRUE(ADD_REC(5));
      for (const auto& [name, value] : row) ASSERT_TRUE(areas.current()->put(name, value)) << name;
      areas.current()->unlock();
    }
    areas.close(number);
  }
  void SetUp() override {
    municipalities(
        "TABMUNI", 64,
        {{{"NOMEMUNI", Value(cp850("São Paulo"))},
          {"UNIFED", Value("SP")},
          {"NROMUNI", Value("7107")}},
         {{"NOMEMUNI", Value("Bonito")}, {"UNIFED", Value("MS")}, {"NROMUNI", Value("9055")}}});
    municipalities(
        "TAB_MUNI", 94,
        {{{"NOMEMUNI", Value(cp850("SÃO PAULO"))},
          {"UNIFED", Value("SP")},
          {"NROMUNI", Value("0001")}},
         {{"NOMEMUNI", Value("CAMPINAS")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("6291")}},
         {{"NOMEMUNI", Value("BONITO")}, {"UNIFED", Value("PE")}, {"NROMUNI", Value("2371")}}});
  }
};

TEST_F(MunicipalityCode, OpeningTheTablesItself) {
  const struct {
    std::string name;
    const char* state;
    const char* code;
  } kCases[] = {
      {cp850("SÃO PAULO"), "SP", "7107"},  // the installation's table comes first
      {cp850("são paulo"), "SP", "7107"},  // compared upper-cased
      {cp850("São Paulo                     "), "SP", "7107"},
      {"Campinas", "SP", "6291"},  // only in the authority's table
      {"Bonito", "PE", "2371"},    // the same name in another state
      {"Bonito", "MS", "9055"},
      {"Campinas", "MG", " "},  // missing from both: a blank
      {"", "SP", " "},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(BUSCA_CIDADE(c.name, c.state, 1), c.code) << c.name << "/" << c.state;
    // Both tables closed again.
    EXPECT_EQ(work_areas().at(table::municipalities), nullptr);
    EXPECT_EQ(work_areas().at(table::municipalities_second_list), nullptr);
  }
}

// The temporary orders are kept between look-ups, so a table that changed in between
// must be ordered again: a municipality added after a look-up is found by the next one.
TEST_F(MunicipalityCode, TableChangedBetweenLookUps) {
  EXPECT_EQ(BUSCA_CIDADE("Campinas", "SP", 1), "6291");
  EXPECT_EQ(BUSCA_CIDADE("Avare", "SP", 1), " ");
  ASSERT_TRUE(ABERTURA(table::municipalities_second_list));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("NOMEMUNI", Value("AVARE")));
  ASSERT_TRUE(areas.current()->put("UNIFED", Value("SP")));
  ASSERT_TRUE(areas.current()->put("NROMUNI", Value("6179")));
  areas.current()->unlock();
  areas.close(table::municipalities_second_list);
  EXPECT_EQ(BUSCA_CIDADE("Avare", "SP", 1), "6179");
  EXPECT_EQ(BUSCA_CIDADE("Campinas", "SP", 1), "6291");
}

// A batch keeps the two tables open from its first look-up to its end: the codes are the
// same as when each look-up opens them, the areas the caller selected stay selected, a
// municipality another station adds meanwhile is found, and the end closes them.
TEST_F(MunicipalityCode, ABatchKeepsTheTablesOpenUntilItEnds) {
  areas.select(7);
  {
    KeepMunicipalities batch;
    {
      KeepMunicipalities inner;  // nested in it: shares the tables
      EXPECT_EQ(BUSCA_CIDADE(cp850("são paulo"), "SP", 1), "7107");
    }
    EXPECT_NE(work_areas().at(table::municipalities), nullptr);
    EXPECT_NE(work_areas().at(table::municipalities_second_list), nullptr);
    EXPECT_EQ(BUSCA_CIDADE("Campinas", "SP", 1), "6291");
    EXPECT_EQ(BUSCA_CIDADE("Bonito", "PE", 1), "2371");
    EXPECT_EQ(BUSCA_CIDADE("Avare", "SP", 1), " ");
    EXPECT_EQ(areas.selected(), 7);
    {
      dbf::Error error;
      auto other =
          dbf::Table::open(native_path(catalogue_file(table::municipalities_second_list)) + ".DBF",
                           dbf::Mode::shared, error);
      ASSERT_TRUE(other) << error.message;
      ASSERT_TRUE(other->append([&] {
        return other->write(
            {{"NOMEMUNI", Value("AVARE")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("6179")}});
      })) << other->error().message;
    }
    EXPECT_EQ(BUSCA_CIDADE("Avare", "SP", 1), "6179");
    EXPECT_EQ(BUSCA_CIDADE("Campinas", "MG", 1), " ");
  }
  EXPECT_EQ(work_areas().at(table::municipalities), nullptr);
  EXPECT_EQ(work_areas().at(table::municipalities_second_list), nullptr);
  EXPECT_EQ(areas.selected(), 7);
}

TEST_F(MunicipalityCode, TablesTheCallerOpened) {
  ASSERT_TRUE(ABERTURA(table::municipalities_second_list));
  ASSERT_TRUE(ABERTURA(table::municipalities));
  EXPECT_EQ(BUSCA_CIDADE("Campinas", "SP", 0), "6291");
  EXPECT_EQ(BUSCA_CIDADE(cp850("são paulo"), "SP", 0), "7107");
  EXPECT_EQ(BUSCA_CIDADE("Nowhere", "SP", 0), " ");
  // The caller's tables stay open for its next look-ups.
  EXPECT_NE(work_areas().at(table::municipalities), nullptr);
  EXPECT_NE(work_areas().at(table::municipalities_second_list), nullptr);
  areas.close(table::municipalities);
  areas.close(table::municipalities_second_list);
  // Without the tables there is no code.
  EXPECT_EQ(BUSCA_CIDADE("Campinas", "SP", 0), " ");
}

// Numbers stored with or without their punctuation come out punctuated once; a blank
// number keeps the picture's punctuation (CPF, CNPJ) or stays empty (postal code).
TEST(NumberPictures, FromTheDigitsOfTheStoredText) {
  struct Case {
    std::string (*picture)(std::string_view);
    const char* stored;
    const char* text;
  };
  const Case kCases[] = {
      {cpf_picture, "12345678909", "123.456.789-09"},
      {cpf_picture, "123.456.789-09", "123.456.789-09"},
      {cpf_picture, "", "   .   .   -  "},
      {cnpj_picture, "11.222.333/0001-81", "11.222.333/0001-81"},
      {cep_picture, "01001-000", "01001-000"},
      {cep_picture, "01001000", "01001-000"},
      {cep_picture, "        ", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.picture(c.stored), c.text) << c.stored;
}

}  // namespace
}  // namespace kv
