// Text-window slots on the memory terminal: boxes and wrapping, run-length and colour
// markers, shadows, saved cells given back once, moving, light-bar repainting and the
// attribute-to-colour-string conversion.
#include "toolkit/slots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/test_support.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

using test::ToolkitTest;

TEST(SlotColors, AttributeBecomesColourString) {
  struct Case {
    int attribute;
    const char* colors;
  };
  const Case cases[] = {
      {30, "GR+/B"}, {112, "N/W"}, {79, "W+/R"}, {31, "W+/B"},  {63, "W+/BG"},
      {15, "W+/N"},  {7, "W/N"},   {0, "N/N"},   {199, "W/R+"}, {255, "W+/W+"},
  };
  for (const auto& c : cases) EXPECT_EQ(ACHACOR(c.attribute), c.colors) << c.attribute;
}

TEST(SlotColors, RunMarkerIsByteFourAndCount) {
  EXPECT_EQ(REP(5), std::string("\x04\x05", 2));
  EXPECT_EQ(REP(200), std::string("\x04\xC8", 2));
}

class SlotTest : public ToolkitTest {
 protected:
  void SetUp() override { ENCHETELA('.', "W/N"); }
};

TEST_F(SlotTest, BoxSlotDrawsOutsideAndWrapsBeforeTheFrame) {
  // Rows 10-12, columns 20-40: the box goes from (9, 19) to (11, 39), the text starts at
  // (10, 20) and wraps after column 38.
  DEFINEJAN(4, 30, 31, 63, 10, 20, 12, 40, SLOT_BOX);
  ABREJAN(4);
  EXPECT_EQ(term.dump(8, 18, 12, 41), R"(
........................
.┌───────────────────┐..
.│...................│..
.└───────────────────┘..
........................)");
  DEFINEJAN(4, 30, 31, 63, 10, 20, 13, 40, SLOT_BOX);
  ABREJAN(4);
  ESCRJAN(4, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(term.dump(8, 18, 13, 41), R"(
........................
.┌───────────────────┐..
.│abcdefghijklmnopqrs│..
.│tuvwxyz............│..
.└───────────────────┘..
........................)");
  // The text is in colour 1, the frame in colour 2.
  EXPECT_EQ(term.cell(10, 20).attr, 0x1E);
  EXPECT_EQ(term.cell(9, 19).attr, 0x1F);
  const Slot* s = find_slot(4);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stored_text, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(SlotTest, RunMarkersExpandAndColourMarkersSwitchColours) {
  DEFINEJAN(5, 30, 31, 112, 2, 2, 2, 30, SLOT_PLAIN);
  ABREJAN(5);
  ESCRJAN(5, std::string("AB\x04\x05-\x02X\x03Y\x01Z", 11));
  EXPECT_EQ(find_slot(5)->stored_text, "AB-----XYZ");
  EXPECT_EQ(term.dump(2, 2, 2, 12), "\nAB-----XYZ.");
  EXPECT_EQ(term.cell(2, 2).attr, 0x1E);   // colour 1
  EXPECT_EQ(term.cell(2, 9).attr, 0x1F);   // X in colour 2
  EXPECT_EQ(term.cell(2, 10).attr, 0x70);  // Y in colour 3
  EXPECT_EQ(term.cell(2, 11).attr, 0x1E);  // Z back in colour 1
}

TEST_F(SlotTest, MarkerWithoutRoomStaysInTheStoredText) {
  DEFINEJAN(5, 30, 31, 112, 2, 2, 2, 30, SLOT_PLAIN);
  ESCRJAN(5, std::string("AB\x04\x05", 4));
  EXPECT_EQ(find_slot(5)->stored_text, std::string("AB\x04\x05", 4));
}

TEST_F(SlotTest, ShadowSlotDrawsRightAndBottomShadow) {
  DEFINEJAN(7, 30, 31, 8, 3, 10, 4, 15, SLOT_SHADOW);
  EXPECT_EQ(find_slot(7)->bottom, 6);  // two rows added
  ABREJAN(7);
  ESCRJAN(7, "1234abcd");
  EXPECT_EQ(term.dump(3, 9, 6, 17), R"(
.1234....
.abcd░░..
..░░░░░..
.........)");
  EXPECT_EQ(term.cell(4, 14).attr, 0x08);
  FECHAJAN(7);
  EXPECT_EQ(term.dump(3, 9, 6, 17), "\n.........\n.........\n.........\n.........");
}

TEST_F(SlotTest, ReopeningAndClosingTwiceRestoreTheScreenOnce) {
  const std::string before = term.dump();
  DEFINEJAN(10, 112, 31, 63, 5, 5, 7, 30, SLOT_FRAME);
  ABREJAN(10);
  ESCRJAN(10, "primeira");
  ABREJAN(10);  // opened again: the first opening's cells come back first
  ESCRJAN(10, "segunda");
  FECHAJAN(10);
  EXPECT_EQ(term.dump(), before);
  // Something drawn after the close must survive a second close.
  term.write(6, 6, "fica");
  FECHAJAN(10);
  EXPECT_EQ(term.dump(6, 6, 6, 9), "\nfica");
  EXPECT_FALSE(slot_is_open(10));
}

TEST_F(SlotTest, UndefinedSlotDoesNothing) {
  const std::string before = term.dump();
  ABREJAN(42);
  ESCRJAN(42, "nada");
  FECHAJAN(42);
  EXPECT_EQ(term.dump(), before);
}

TEST_F(SlotTest, MovingShiftsTheSlotAndRefusesTheEdges) {
  DEFINEJAN(6, 30, 31, 63, 0, 0, 0, 9, SLOT_PLAIN);
  ABREJAN(6);
  ESCRJAN(6, "movel");
  MOVEVER(6, 129);  // at row 0: refused
  MOVEHOR(6, 129);  // at column 0: refused
  EXPECT_EQ(find_slot(6)->top, 0);
  EXPECT_EQ(find_slot(6)->left, 0);
  MOVEVER(6, 1);
  EXPECT_EQ(term.dump(0, 0, 1, 9), "\n..........\nmovel.....");
  MOVEHOR(6, 1);
  EXPECT_EQ(term.dump(1, 0, 1, 9), "\n.movel....");
  FECHAJAN(6);
  EXPECT_EQ(term.dump(0, 0, 2, 9), "\n..........\n..........\n..........");

  DEFINEJAN(6, 30, 31, 63, 20, 70, 25, 80, SLOT_PLAIN);
  MOVEVER(6, 1);  // bottom 25: refused
  MOVEHOR(6, 1);  // right edge 80: refused
  EXPECT_EQ(find_slot(6)->top, 20);
  EXPECT_EQ(find_slot(6)->left, 70);
}

TEST_F(SlotTest, LightBarRepaintsStoredTextByRows) {
  // A framed slot stores rows of right - left - 1 characters.
  DEFINEJAN(8, 30, 31, 63, 5, 10, 7, 19, SLOT_BOX);
  ABREJAN(8);
  ESCRJAN(8, "Um      Dois    Tres    ");
  ESCRATR(8, 2, 1, 79, 8);
  EXPECT_EQ(term.dump(6, 10, 6, 17), "\nDois");
  EXPECT_EQ(term.cell(6, 10).attr, 79);
  EXPECT_EQ(term.cell(6, 17).attr, 79);
  EXPECT_EQ(term.cell(5, 10).attr, 0x1E);
  // With a length of 1 the rows are right - left + 1 wide.
  ESCRATR(8, 1, 3, 112, 1);
  EXPECT_EQ(term.cell(5, 12).ch, ' ');
  EXPECT_EQ(term.cell(5, 12).attr, 112);
}

TEST_F(SlotTest, StatusLineMarkersAndWriteKeepingColours) {
  ESCRJAN(0,
          "\x01"
          "F1"
          "\x02"
          " Ajuda");
  EXPECT_EQ(term.dump(24, 0, 24, 10), "\nF1 Ajuda...");
  EXPECT_EQ(term.cell(24, 0).attr, 0x1E);
  EXPECT_EQ(term.cell(24, 2).attr, 0x1F);
  // ESCRLCOL on the status line: a marker leaves its cell untouched.
  ESCRLCOL(0, 0, 40,
           "a\x01"
           "b");
  EXPECT_EQ(term.dump(24, 40, 24, 42), "\na.b");
  DEFINEJAN(3, 30, 31, 63, 10, 10, 12, 30, SLOT_PLAIN);
  term.write(11, 11, "xxxx", 0x4F);
  ESCRLCOL(3, 2, 2, "ok");
  EXPECT_EQ(term.dump(11, 11, 11, 14), "\nokxx");
  EXPECT_EQ(term.cell(11, 11).attr, 0x4F);
}

TEST_F(SlotTest, SlotWriteSetsTheMarkerColourStrings) {
  RT().vars.assign("COR_1_CLI", Value("W/R"), Where::program);
  DEFINEJAN(3, 30, 31, 63, 10, 10, 12, 30, SLOT_PLAIN);
  ESCRJAN(3, "x");
  EXPECT_EQ(RT().vars.get("COR_1_CLI").as_text(), "GR+/B");
  EXPECT_EQ(RT().vars.get("COR_2_CLI").as_text(), "W+/B");
  EXPECT_EQ(RT().vars.get("COR_INI").as_text(), "W+/B");
}

TEST_F(SlotTest, StartUpSlotsExistAndColoursCanBeReplaced) {
  for (int n = 1; n <= 10; ++n) {
    ASSERT_NE(find_slot(n), nullptr) << n;
    EXPECT_EQ(find_slot(n)->color2, "N/W");
  }
  REDFATR(0, 2, 79);  // slot 0 means the message window
  EXPECT_EQ(find_slot(10)->color2, "W+/R");
}

TEST_F(SlotTest, MouseWaitHandsKeysToThePageSwitch) {
  std::vector<int> switched;
  toolkit().page_switch = [&](int key) { switched.push_back(key); };
  device.key('x');
  EXPECT_EQ(OMOUSE(0), 0);  // mode 0: the key is taken but not returned
  device.click(3, 4);
  EXPECT_EQ(OMOUSE(1), K_LBUTTONDOWN);
  EXPECT_EQ(RT().vars.get("NKEY").as_number(), K_LBUTTONDOWN);
  EXPECT_EQ(OMOUSE(1), 0);  // the release of the click
  EXPECT_EQ(OMOUSE(1), 0);  // nothing within 0.1 s
  EXPECT_EQ(switched, std::vector<int>{K_LBUTTONDOWN});
}

TEST_F(SlotTest, PlainFileServices) {
  const std::string file = (screen.runtime.folder() / "nota.txt").string();
  EXPECT_FALSE(LF_ISFILE(file));
  const int h = LF_FCREATE(file);
  ASSERT_GT(h, 0);
  EXPECT_EQ(LF_FERROR(), 0);
  EXPECT_TRUE(LF_FCLOSE(h));
  EXPECT_TRUE(LF_ISFILE(file));
  EXPECT_FALSE(LF_ISFILE(file, true));
  EXPECT_TRUE(LF_ISFILE(screen.runtime.folder().string(), true));
  EXPECT_TRUE(LF_FERASE(file));
  EXPECT_FALSE(LF_FERASE(file));
  EXPECT_NE(LF_FERROR(), 0);
  EXPECT_EQ(LF_FOPEN(file), -1);
  EXPECT_NE(LF_FERROR(), 0);
  // Only a regular file opens: a FIFO (without waiting for a writer), a folder, a link.
  const std::string fifo = (screen.runtime.folder() / "fila.txt").string();
  const std::string link = (screen.runtime.folder() / "link.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  for (const auto& [path, error] :
       {std::pair{fifo, ENODEV}, {screen.runtime.folder().string(), EISDIR}, {link, ELOOP}}) {
    EXPECT_EQ(LF_FOPEN(path), -1) << path;
    EXPECT_EQ(LF_FERROR(), error) << path;
    EXPECT_EQ(LF_FCREATE(path), -1) << path;
  }
  EXPECT_EQ(LF_FERROR(), ELOOP);
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  const std::string folder = (screen.runtime.folder() / "SUB").string();
  EXPECT_TRUE(CRIADIR(folder));
  EXPECT_FALSE(CRIADIR(folder));
  const auto here = std::filesystem::current_path();
  EXPECT_EQ(ALTDIR(folder), 0);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
  EXPECT_NE(ALTDIR(folder + "/nao_existe"), 0);
  std::filesystem::current_path(here);
  EXPECT_FALSE(LPT_OK(0));
  EXPECT_FALSE(LPT_OK(10));
}

}  // namespace
}  // namespace kv
