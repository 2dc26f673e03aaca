// Field help over a fixture help table with memos: the window shows the text wrapped at
// 52 columns and scrolls, a name without text and missing help files end silently, a
// blank name takes the current grid column or says the help was not found; the key lists.
#include "screens/help.h"

#include <gtest/gtest.h>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

TEST(MemoLines, WrapsAtBlanksAndKeepsParagraphs) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"abc def ghi", 7, {"abc def", "ghi"}},
      {"abc\r\ndef", 10, {"abc", "def"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"um\r\n\r\ndois\r\n", 10, {"um", "", "dois"}},
      {"", 10, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(memo_lines(c.text, c.width), c.lines) << c.text;
}

class FieldHelp : public ::testing::Test, public testing::StorageFixture {
 protected:
  void SetUp() override {
    dbf::Error error;
    const TableDef* def = shipped_structure("HELPTXT");
    ASSERT_NE(def, nullptr);
    ASSERT_TRUE(dbf::Table::create((program / "HELPTXT.DBF").string(), def->fields, error))
        << error.message;
    ASSERT_TRUE(ABERTURA(table::help_texts));
    std::string long_text;
    for (int i = 1; i <= 20; ++i) long_text += "Linha " + std::to_string(i) + "\r\n";
    for (auto [name, text] :
         {std::pair<std::string, std::string>{
              "I13_01",
              "Rendimentos tributáveis recebidos de pessoa jurídica pelo titular no ano."},
          {"I7_0", long_text}}) {
      ASSERT_TRUE(ADD_REC(5));
      EXPECT_TRUE(areas.current()->put("NOME", Value(name)));
      EXPECT_TRUE(areas.current()->put("TEXTO", Value(cp850(text))));
      areas.current()->unlock();
    }
    areas.close(table::help_texts);
    areas.select(table::gains);
  }
};

TEST_F(FieldHelp, WindowShowsTheWrappedTextAndEscCloses) {
  bool seen = false;
  term.set_after_key_hook([&](int key) {
    if (key == K_ESC && !seen) {
      seen = true;
      EXPECT_EQ(term.dump(1, 0, 4, 64), R"(
┌───────────────────────────────────────────────────────────────┐
│Rendimentos tributáveis recebidos de pessoa jurídica           │
│pelo titular no ano.                                           │
└───────────────────────────────────────────────────────────────┘)");
    }
    return key;
  });
  device.key(K_ESC);
  TXT_HELP("i13_01");
  EXPECT_TRUE(seen);
  EXPECT_FALSE(named_value("LTOHELP", Value(true)).as_logical());
  EXPECT_EQ(areas.selected(), 7);
  EXPECT_EQ(areas.at(table::help_texts), nullptr);
}

TEST_F(FieldHelp, LongTextTakesThirteenRowsAndScrolls) {
  std::string shown;
  term.set_after_key_hook([&](int key) {
    if (key == K_ESC) shown = term.dump(14, 1, 14, 20);
    return key;
  });
  device.keys({K_PGDN, K_ESC});
  TXT_HELP("I7_0");
  EXPECT_EQ(shown, "\nLinha 20");  // the last line, at the bottom row (n + 1 = 14)
}

TEST_F(FieldHelp, QuietEndsAndTheBlankName) {
  TXT_HELP("SEMTEXTO");  // no row: nothing shown, nothing asked
  EXPECT_EQ(last_box(), "");

  device.key(K_ENTER);
  TXT_HELP("");
  EXPECT_EQ(last_box(), " Ajuda não encontrada");

  // In a grid the column's field is the key.
  put_value(var::TABCPOIN, Value::array({Value("CPF"), Value("I13_01")}));
  put_value(var::PONTEIRO, Value(2));
  clear_box();
  std::string title;
  term.set_after_key_hook([&](int key) {
    title = term.dump(2, 1, 2, 12);
    return key;
  });
  device.key(K_ESC);
  TXT_HELP(" ");
  EXPECT_EQ(title, "\nRendimentos");

  std::filesystem::remove(program / "HELPTXT.DBT");
  TXT_HELP("I13_01");  // no key scripted: it must not wait
  EXPECT_EQ(last_box(), "");
}

TEST_F(FieldHelp, KeyListsInAPlainBox) {
  device.key(K_ENTER);
  HELPGER();
  EXPECT_EQ(last_box("|").substr(0, 30), "Alt   No menu inicial (fora da");
  device.key(K_ENTER);
  HELPFUN();
  const std::string lines = last_box();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 40);
}

}  // namespace
}  // namespace kv
