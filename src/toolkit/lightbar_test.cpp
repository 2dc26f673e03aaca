// The light-bar choice on the memory terminal: moving by keys and stopping at the ends,
// hot letters of OPCOES, Esc, the painted bar, the help lines and closing the slot.
#include "toolkit/lightbar.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/test_support.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

class LightBarTest : public test::ToolkitTest {
 protected:
  // Five items of 10 characters in a boxed slot at rows 5-9, columns 10-19.
  void SetUp() override {
    ENCHETELA('.', "W/N");
    before = term.dump();
    DEFINEJAN(8, 30, 31, 63, 5, 10, 11, 21, SLOT_BOX);
    ABREJAN(8);
    ESCRJAN(8, "Abrir     Novo      Salvar    Copiar    Remover   ");
  }
  std::string before;
};

TEST_F(LightBarTest, KeysMoveAndChoose) {
  struct Case {
    int start;
    std::vector<int> keys;
    const char* hot_letters;
    int chosen;
  };
  const Case cases[] = {
      {1, {K_ENTER}, "", 1},
      {0, {K_DOWN, K_DOWN, K_ENTER}, "", 3},  // 0 counts as 1
      {1, {K_UP, K_UP, K_ENTER}, "", 1},      // stops at the first
      {4, {K_DOWN, K_DOWN, K_DOWN, K_ENTER}, "", 5},
      {2, {K_END, K_ENTER}, "", 5},
      {5, {K_HOME, K_DOWN, K_ENTER}, "", 2},
      {3, {K_ESC}, "", 0},
      {1, {'S'}, "ANSCR", 3},
      {1, {'s'}, "ANSCR", 3},
      {2, {'x', 'r'}, "ANSCR", 5},
      {2, {'z', K_ENTER}, "ANSCR", 2},
  };
  for (const auto& c : cases) {
    RT().vars.assign("POSVER", Value(c.start), Where::program);
    RT().vars.assign("OPCOES", Value(c.hot_letters), Where::program);
    for (int k : c.keys) device.key(k);
    EXPECT_EQ(ESC_OPCAO(8, 5, 1, 10), c.chosen) << "from " << c.start;
    EXPECT_EQ(RT().vars.get("POSVER").as_number(), c.chosen);
    EXPECT_EQ(RT().vars.get("ULTPOS").as_number(), c.chosen);
  }
  EXPECT_TRUE(device.script_done());
}

TEST_F(LightBarTest, BarIsPaintedOnTheChosenRowOnly) {
  RT().vars.assign("POSVER", Value(1), Where::program);
  device.keys({K_DOWN, K_DOWN, K_ENTER});
  ASSERT_EQ(ESC_OPCAO(8, 5, 1, 10), 3);
  EXPECT_EQ(term.dump_attributes(5, 10, 9, 19), R"(
1E1E1E1E1E1E1E1E1E1E
1E1E1E1E1E1E1E1E1E1E
4F4F4F4F4F4F4F4F4F4F
1E1E1E1E1E1E1E1E1E1E
1E1E1E1E1E1E1E1E1E1E)");
  EXPECT_EQ(term.dump(7, 10, 7, 19), "\nSalvar");
}

TEST_F(LightBarTest, HelpLinesFollowTheBar) {
  RT().vars.assign("POSVER", Value(1), Where::program);
  RT().vars.assign("MENSMENU",
                   Value::array({Value("Abre uma pasta"), Value("Cria uma pasta"), Value("Grava"),
                                 Value("Copia"), Value("Apaga")}),
                   Where::program);
  const std::string top_rows = term.dump(0, 0, 2, 79);
  snapshot_on(K_F12, {0, 0, 2, 79});
  device.keys({K_DOWN, K_F12, K_DOWN, K_F12, K_ENTER});
  EXPECT_EQ(ESC_OPCAO(8, 5, 1, 10, 0, 0, true), 3);
  ASSERT_EQ(snapshots.size(), 2u);
  // The message window at row 1, centred: 14 characters, width 15, column (80 - 15) / 2;
  // frame type 1 puts the box one cell outside.
  EXPECT_EQ(snapshots[0], R"(
...............................┌────────────────┐...............................
...............................│Cria uma pasta  │...............................
...............................└────────────────┘...............................)");
  EXPECT_NE(snapshots[1].find("│Grava  │"), std::string::npos);
  // The message window is closed when the choice ends.
  EXPECT_EQ(term.dump(0, 0, 2, 79), top_rows);
}

TEST_F(LightBarTest, HotLetterSendsTheHelpLineToTheStatusBar) {
  set_OSB(LSBDRAW({Value(SPACE(250))}));
  RT().vars.assign("POSVER", Value(1), Where::program);
  RT().vars.assign("OPCOES", Value("ANSCR"), Where::program);
  RT().vars.assign("MENSMENU", Value::array({Value("a"), Value("b"), Value("Grava")}),
                   Where::program);
  device.key('s');
  EXPECT_EQ(ESC_OPCAO(8, 5, 1, 10, 0, 0, true), 3);
  EXPECT_EQ(term.status_text(0, 1), "Grava");
}

TEST_F(LightBarTest, CloseGivesTheScreenBack) {
  RT().vars.assign("POSVER", Value(2), Where::program);
  device.key(K_ENTER);
  EXPECT_EQ(ESC_OPCAO(8, 5, 1, 10, 0, 1), 2);
  EXPECT_EQ(term.dump(), before);
}

TEST_F(LightBarTest, RowOffsetSkipsTitleRows) {
  DEFINEJAN(8, 30, 31, 63, 5, 10, 11, 21, SLOT_BOX);
  ABREJAN(8);
  ESCRJAN(8, " Escolha  Um        Dois      ");
  RT().vars.assign("POSVER", Value(1), Where::program);
  device.keys({K_DOWN, K_ENTER});
  EXPECT_EQ(ESC_OPCAO(8, 2, 1, 10, 1), 2);
  EXPECT_EQ(term.dump_attributes(7, 10, 7, 10), "\n4F");
  EXPECT_EQ(term.dump_attributes(5, 10, 5, 10), "\n1E");
}

TEST_F(LightBarTest, CalculatorKey) {
  RT().vars.assign("POSVER", Value(1), Where::program);
  // Without a calculator a notice says so (answered with Enter) and the choice goes on.
  device.keys({K_ALT_A, K_ENTER, K_DOWN, K_ENTER});
  EXPECT_EQ(ESC_OPCAO(8, 5, 1, 10), 2);
  RT().vars.assign("POSVER", Value(1), Where::program);
  bool opened = false;
  toolkit().calculator = [&] { opened = true; };
  device.keys({K_ALT_A, K_ENTER});
  EXPECT_EQ(ESC_OPCAO(8, 5, 1, 10), 1);
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace kv
