// The printer layer's dialogs on the memory terminal: the chooser's list, its preselection
// and its row in table 57, the abandon check, and the month range of the cash books.
#include <gtest/gtest.h>

#include <sstream>

#include "dbf/table.h"
#include "print/printer.h"
#include "rt/named.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class PrintDialogs : public ::testing::Test, public testing::StorageFixture {
 protected:
  std::vector<std::string> snapshots;
  void SetUp() override {
    put_value("NOMEIMP", Value("NAO DOS"));
    term.set_after_key_hook([this](int key) {
      if (key == K_F12) {
        snapshots.push_back(term.dump(0, 0, 24, 79));
        return 0;
      }
      return NAFTERINKEY(key);
    });
  }
  std::string stored_printer() {
    CatalogueTable printers(table::printer_choice);
    if (!printers || !seek_found(*printers, Value("00"))) return "(no row)";
    return TRIM(printers->get("NOMEIMP").as_text());
  }
  // The rows of the screen between the two, trimmed, that hold the text.
  static std::vector<std::string> rows_with(const std::string& screen, std::string_view text) {
    std::vector<std::string> rows;
    std::istringstream in(screen);
    for (std::string l; std::getline(in, l);)
      if (l.find(text) != std::string::npos) rows.push_back(l);
    return rows;
  }
};

TEST_F(PrintDialogs, WithoutPrintersTheChooserOffersTheTwoOthers) {
  device.keys({K_ENTER, K_F12, K_ESC, K_DOWN, K_ENTER});
  ASSERT_TRUE(ESC_IMP(std::vector<std::string>{}));
  EXPECT_EQ(last_box(), "Não há impressora Instalada !!");
  ASSERT_EQ(snapshots.size(), 1u);
  const std::string& screen = snapshots[0];
  EXPECT_NE(screen.find("Seleção da impressora"), std::string::npos) << screen;
  EXPECT_EQ(rows_with(screen, "NAO DOS").size(), 1u) << screen;
  EXPECT_EQ(rows_with(screen, "Sem Impressora").size(), 1u) << screen;
  // Esc stayed in the list; the choice was made below the current destination.
  EXPECT_EQ(text_value("NOMEIMP"), "Sem Impressora");
  EXPECT_EQ(stored_printer(), "Sem Impressora");
  EXPECT_TRUE(device.script_done());
}

TEST_F(PrintDialogs, TheChooserStartsOnTheCurrentDestination) {
  struct Case {
    const char* current;
    std::vector<int> keys;
    const char* chosen;
  };
  const Case cases[] = {
      {"Jato", {K_ENTER}, "Jato"},
      {"Outra", {K_ENTER}, "NAO DOS"},  // none matches: the third entry
      {"Sem Impressora", {K_UP, K_UP, K_UP, K_ENTER}, "Laser"},
      {"Laser", {K_END, K_ENTER}, "Sem Impressora"},
  };
  for (const Case& c : cases) {
    put_value("NOMEIMP", Value(c.current));
    for (int k : c.keys) device.key(k);
    ASSERT_TRUE(ESC_IMP(std::vector<std::string>{"Laser", "Jato"}));
    EXPECT_EQ(text_value("NOMEIMP"), c.chosen) << c.current;
    EXPECT_EQ(stored_printer(), c.chosen) << c.current;
    EXPECT_TRUE(device.script_done()) << c.current;
  }
}

TEST_F(PrintDialogs, AClickChoosesAnEntry) {
  put_value("NOMEIMP", Value("Outra"));
  device.key(K_F12);
  std::vector<std::string> many;
  for (int i = 1; i <= 20; ++i) many.push_back("Impressora " + std::to_string(i));
  // The list shows 15 rows and scrolls; the click on the second row chooses it.
  device.click(4, 30);
  ASSERT_TRUE(ESC_IMP(many));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(rows_with(snapshots[0], "Impressora ").size(), 15u) << snapshots[0];
  EXPECT_EQ(text_value("NOMEIMP"), "Impressora 2") << snapshots[0];
}

TEST_F(PrintDialogs, AbandonCheck) {
  print_device().open_in_memory();
  put_value("CAN_IMP", Value(false));
  EXPECT_FALSE(PAREIMP());  // nothing typed
  // Each answer typed once the question shows (keys typed before it are dropped).
  device.keys({'a', K_ESC});
  device.pause(200);
  device.keys({K_RIGHT, K_ENTER});  // "Não"
  EXPECT_FALSE(PAREIMP());
  EXPECT_TRUE(print_device().is_open());
  device.key(K_ESC);
  device.pause(200);
  device.key(K_ENTER);  // "Sim"
  EXPECT_TRUE(PAREIMP());
  EXPECT_TRUE(flag_value("CAN_IMP"));
  EXPECT_FALSE(print_device().is_open());
  EXPECT_TRUE(device.script_done());
}

TEST_F(PrintDialogs, MonthRange) {
  struct Case {
    std::vector<int> keys;
    std::string typed;
    bool ok;
    int which, first, last;
  };
  const Case cases[] = {
      {{K_ENTER}, "", true, 1, 1, 12},
      {{K_DOWN, K_ENTER}, "5\r", true, 2, 5, 12},
      {{K_DOWN, K_DOWN, K_ENTER}, "3\r2\r6\r", true, 3, 3, 6},  // 2 is before March: refused
      {{K_ESC}, "", false, 1, 4, 12},
      {{K_DOWN, K_ENTER, K_ESC}, "", false, 1, 4, 12},
  };
  for (const Case& c : cases) {
    put_value("QUEMES", Value(1));
    put_value("MES_INIC", Value(4));
    put_value("MES_FINAL", Value(12));
    device.key(K_F12);
    for (int k : c.keys) device.key(k);
    device.type(c.typed);
    EXPECT_EQ(ESCOLHE_MES(), c.ok) << c.typed;
    EXPECT_EQ(int_value("QUEMES"), c.which) << c.typed;
    EXPECT_EQ(int_value("MES_INIC"), c.first) << c.typed;
    EXPECT_EQ(int_value("MES_FINAL"), c.last) << c.typed;
    EXPECT_TRUE(device.script_done()) << c.typed;
  }
  // The dialog as it opens, in the corner of the screen.
  ASSERT_FALSE(snapshots.empty());
  EXPECT_TRUE(snapshots[0].starts_with(R"(
┌ Selecione ────────┐
│─Imprimir──────────│
│Todos os meses     │
│Somente o Mês  4   │
│Faixa de meses     │
│do mês  4 ao 12    │
└───────────────────┘
)")) << snapshots[0];
}

TEST_F(PrintDialogs, CashBookQuestions) {
  // A range from March: page per month asked (No), balance asked (Yes), summary asked (Yes).
  device.keys({K_DOWN, K_DOWN, K_ENTER});
  device.type("3\r6\r");
  device.keys({K_RIGHT, K_ENTER, K_ENTER, K_ENTER});
  ASSERT_TRUE(ESCOLHE_COMO(2));
  EXPECT_EQ(last_box(), "Deseja imprimir o Resumo de Todos os meses?");
  EXPECT_EQ(text_value("AVANCA_PAG"), "N");
  EXPECT_EQ(text_value("CALC_SALD"), "S");
  EXPECT_EQ(text_value("IMPR_RESU"), "S");
  EXPECT_TRUE(device.script_done());
  // One month from January: nothing asked for the normal cash book. The bar starts on the
  // last choice (the range).
  device.keys({K_UP, K_ENTER});
  device.type("1\r");
  ASSERT_TRUE(ESCOLHE_COMO(1));
  EXPECT_EQ(text_value("AVANCA_PAG"), "S");
  EXPECT_EQ(text_value("CALC_SALD"), "N");
  EXPECT_TRUE(device.script_done());
}

}  // namespace
}  // namespace kv
