// Tests of the terminal model on the memory device: windows and where writes land, saved
// rectangles, colours, menus walked by key and by click, message box answers, timers and
// timeouts on the virtual clock, the after-key hook, hot keys, pushed keys, buttons, bars.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rt/text.h"
#include "term/gate.h"
#include "term/keys.h"
#include "term/memory.h"

namespace kv::term {
namespace {

// An attribute holds the background in its high four bits and the foreground in its low four:
// GR+/B gives 30, which is 0x1E, background 1 and foreground 14.
TEST(Colors, StringsToAttributes) {
  struct Case {
    const char* colors;
    // Picks one of the comma-separated pairs, counting from zero. Asking for pair 1 of "W/N",
    // which has just one, gives -1, as do an empty string, an unknown letter and a number above
    // 15.
    int index;
    int attr;
  };
  // The less plain rows fix the parsing rules. A plus after the background still brightens the
  // foreground, so W/R+ equals W+/R; a star sets the top bit, turning 0x70 into 0xF0; BR and RB
  // are the same colour; X takes the background's colour for the text, so X/B is 0x11; case and
  // blanks do not matter.
  const Case kCases[] = {
      {"W+/B", 0, 0x1F}, {"GR+/B", 0, 30},      {"N/W", 0, 112},      {"W+/R", 0, 79},
      {"W/R+", 0, 79},   {"N/W*", 0, 0xF0},     {"GR+/N", 0, 0x0E},   {"w/w,w/w", 1, 0x77},
      {"BR/N", 0, 0x05}, {"RB/N", 0, 0x05},     {"15/1", 0, 0x1F},    {"I", 0, 0x70},
      {"X/B", 0, 0x11},  {" bg / n ", 0, 0x03}, {"W/N,N/W", 1, 0x70}, {"W/N", 1, -1},
      {"", 0, -1},       {"Q/B", 0, -1},        {"16/0", 0, -1},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(color_attribute(c.colors, c.index), c.attr) << c.colors << " #" << c.index;
}

TEST(Colors, AttributesToStringsReadBack) {
  struct Case {
    int attr;
    const char* text;
  };
  // One attribute can have several spellings, so these rows also pin which one is written: 79
  // becomes W+/R and not W/R+, and 5 becomes BR/N and not RB/N.
  const Case kCases[] = {{30, "GR+/B"}, {112, "N/W"}, {79, "W+/R"}, {0xC7, "W/R*"}, {5, "BR/N"}};
  for (const Case& c : kCases) {
    EXPECT_EQ(color_string(c.attr), c.text);
    // The round trip is checked from the attribute, since a string need not come back in the
    // spelling it was given.
    EXPECT_EQ(color_attribute(color_string(c.attr)), c.attr) << c.text;
  }
}

TEST(Windows, NumberedFromZeroAndOnlyTheTopmostCloses) {
  MemoryTerminal t;
  EXPECT_EQ(t.term.window_count(), 1);
  EXPECT_FALSE(t.term.close_window()) << "the main window never closes";
  int a = t.term.open_window("A", Rect{2, 2, 10, 40});
  int b = t.term.open_window("B", Rect{4, 4, 8, 30});
  // Windows are numbered by their place in the stack with the main window as 0, so the first
  // dialog is 1. Because 0 can never name a dialog, open_window also returns it for a rectangle it
  // refuses.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(t.term.current_window(), 2);
  EXPECT_NE(t.term.handle(a), t.term.handle(b));
  EXPECT_EQ(t.term.window_of_handle(t.term.handle(a)), 1);
  // Row 30 lies below the 25-row screen, and the next rectangle has its bottom above its top. Both
  // are refused without taking a number, as the 2 returned for the window opened later shows.
  EXPECT_EQ(t.term.open_window("off screen", Rect{30, 0, 31, 10}), 0);
  EXPECT_EQ(t.term.open_window("upside down", Rect{5, 5, 4, 10}), 0);
  // Read before the close, since the handle must be looked up afterwards, when no window answers
  // to it and the lookup gives -1.
  int handle_b = t.term.handle(b);
  EXPECT_TRUE(t.term.close_window());
  EXPECT_EQ(t.term.current_window(), 1);
  EXPECT_EQ(t.term.window_of_handle(handle_b), -1);
  // A number is free again once its window closes, but a handle is not. Code that holds on to a
  // window across closes has to keep the handle.
  EXPECT_EQ(t.term.open_window("C", Rect{4, 4, 8, 30}), 2);
  EXPECT_NE(t.term.handle(2), handle_b) << "handles are never reused";
}

TEST(Windows, MainCoordinateWritesLandInTheTopmostWindowCoveringEachCell) {
  MemoryTerminal t;
  t.term.set_colors("W/N");
  t.term.open_window("", Rect{5, 10, 7, 19}, 0);  // no caption: nothing drawn above it
  // The 20 characters cover columns 5 to 24 and the window covers 10 to 19, so 0 to 4 and F to J
  // go to the main window and 5 to E to the dialog. The dump shows them joined because it reads
  // the composed screen.
  t.term.write(6, 5, "0123456789ABCDEFGHIJ");
  EXPECT_EQ(t.term.dump(5, 0, 7, 30), R"(

     0123456789ABCDEFGHIJ
)");
  t.term.close_window();
  // The middle part went into the window and left with it; the main window kept its cells.
  EXPECT_EQ(t.term.dump(6, 0, 6, 30), "\n     01234          FGHIJ");
}

// A dialog whose caption lies on the menu line is a band across the top of the screen:
// nothing of the menu bar beside its caption, nothing of the rows under it beside its
// frame, and a dialog over it the same; each one closed brings back the screen it covered.
TEST(Windows, ADialogOverTheMenuBarShowsNoPieceOfWhatItCovers) {
  MemoryTerminal t;
  t.term.set_colors("W/N");
  const int bar = t.term.create_menu();
  for (const char* entry : {"&Declaração", "&Opções", "&Impressão", "&Cópia de Segurança", "&Fim"})
    t.term.append_popup(bar, t.term.create_popup(), cp1252(entry));
  t.term.set_menu(0, bar);
  t.term.write(1, 4, cp850("Alt+F10 ou clique na barra: menu    Alt+T: terminar"));
  t.term.write(8, 4, "linha oito");
  // Taken with the menu bar and the text in place, as the picture that must return cell for cell
  // after both dialogs have closed.
  const std::string before = t.term.dump(kMenuLine, 0, 8, 79);

  // The rectangle starts at row 0, so its caption falls on the menu line. It ends at column 48,
  // yet the expected picture has the right edge at the far end of the line, with the bottom edge
  // on row 5, just under the last row of the dialog.
  t.term.open_window("Prepara o Email", Rect{0, 0, 4, 48});
  t.term.write(1, 1, "CPF:           Para: ana@example.org");
  const std::string form = t.term.dump(kMenuLine, 0, 8, 79);
  EXPECT_EQ(form, R"(
 Prepara o Email
                                                                               │
 CPF:           Para: ana@example.org                                          │
                                                                               │
                                                                               │
                                                                               │
───────────────────────────────────────────────────────────────────────────────┘


    linha oito)");

  // A shorter dialog over the first: its bottom edge is on row 3, so row 4 already shows the first
  // dialog again, with that one's right edge.
  t.term.open_window("Senha email", Rect{0, 0, 2, 20});
  t.term.write(1, 1, "Informe a senha:");
  EXPECT_EQ(t.term.dump(kMenuLine, 0, 4, 79), R"(
 Senha email
                                                                               │
 Informe a senha:                                                              │
                                                                               │
───────────────────────────────────────────────────────────────────────────────┘
                                                                               │)");
  // Closing goes from the top down, and each step is compared with the picture taken before that
  // dialog was opened, so a leftover of either one would show.
  t.term.close_window();
  EXPECT_EQ(t.term.dump(kMenuLine, 0, 8, 79), form);
  t.term.close_window();
  EXPECT_EQ(t.term.dump(kMenuLine, 0, 8, 79), before);
}

TEST(Windows, RelativeCoordinatesWhenMainModeIsOff) {
  MemoryTerminal t;
  t.term.open_window("", Rect{5, 10, 7, 19}, 0);
  EXPECT_TRUE(t.term.set_main_coord(false));
  // In relative mode the limits are those of the current window: rows 5 to 7 give a last row of 2,
  // and columns 10 to 19 a last column of 9.
  EXPECT_EQ(t.term.max_row(), 2);
  EXPECT_EQ(t.term.max_col(), 9);
  // Relative row 1, column 2 is screen row 6, column 12. Columns 12 to 19 have room for eight
  // characters, so the text stops after h and does not wrap.
  t.term.write(1, 2, "abcdefghijkl");  // clipped at the window's right edge
  EXPECT_EQ(t.term.cursor_row(), 1);
  // Back to main coordinates before the dump, whose arguments are screen rows here. The cursor is
  // reported in the mode in force, so the row that read 1 now reads 5 + 1 = 6.
  t.term.set_main_coord(true);
  EXPECT_EQ(t.term.dump(6, 0, 6, 30), "\n            abcdefgh");
  EXPECT_EQ(t.term.cursor_row(), 6);
}

TEST(Cells, WritesInColourKeepingColoursAndClipping) {
  MemoryTerminal t;
  // Column 79 is the last one, so z is dropped and neither wraps to the next row nor fails.
  t.term.write(3, 78, "xyz", "GR+/B");
  EXPECT_EQ(t.term.cell(3, 78), (Cell{'x', 30}));
  EXPECT_EQ(t.term.cell(3, 79), (Cell{'y', 30}));
  // Only the characters change: the cells keep attribute 30 from the write before, although this
  // call names no colour.
  t.term.write_keep_colors(3, 78, "ab");
  EXPECT_EQ(t.term.cell(3, 78), (Cell{'a', 30}));
  t.term.write(3, 0, "q", 0x4F);
  // Attributes are dumped as two hex digits per cell. The write coloured one cell, so the second
  // still has the default 07.
  EXPECT_EQ(t.term.dump_attributes(3, 0, 3, 1), "\n4F07");
}

// Every use of the terminal passes the gate before the screen; a plain write the gate
// keeps is not made until the gate runs it, and then lands as it would have.
TEST(Cells, EveryUsePassesTheGateAndAKeptWriteLandsWhenRun) {
  struct Gate : UseGate {
    int uses = 0;
    bool keep = true;
    std::vector<std::function<void()>> kept;
    void before_use() override { ++uses; }
    // Returning true means the gate has taken the write and will run it later; false tells the
    // terminal to make it now. The function is moved away only when it is kept.
    bool defer(std::function<void()> show) override {
      if (keep) kept.push_back(std::move(show));
      return keep;
    }
  } gate;
  MemoryTerminal t;
  // Written before the gate is set, so it lands at once and gives the later check an old character
  // to find.
  t.term.write(2, 0, "antes");
  set_use_gate(&gate);
  t.term.write(2, 0, "mais", "GR+/B");
  t.term.write(2, 10, "tarde");
  t.term.write_keep_colors(2, 20, "x");
  // A write that is kept does not call before_use, which is why the count is still zero after
  // three of them.
  EXPECT_EQ(gate.uses, 0);
  EXPECT_EQ(gate.kept.size(), 3u);
  // Switched off before the kept writes run, so that whatever asks from here on is told to go
  // ahead. A write kept during the loop below would add to the vector being walked and could
  // invalidate the loop's iterators.
  gate.keep = false;
  // Reading a cell is itself a use and passes through before_use, so this line both shows the old
  // character and raises the count checked next.
  EXPECT_EQ(t.term.cell(2, 0), (Cell{'a', 7}));  // nothing written yet
  EXPECT_GT(gate.uses, 0);
  for (const std::function<void()>& show : gate.kept) show();
  // Opening a window and beeping are uses of another kind than a write. Each is compared with a
  // count taken just before it, so one cannot pass on the strength of the other.
  for (int use : {0, 1}) {
    const int before = gate.uses;
    if (use == 0) static_cast<void>(t.term.open_window("", Rect{5, 5, 8, 20}));
    if (use == 1) t.term.beep(440, 10);
    EXPECT_GT(gate.uses, before) << use;
  }
  // The gate is a local object reached through a plain pointer set outside the terminal. It has to
  // be taken out before it goes out of scope, or later tests would call into a dead object.
  set_use_gate(nullptr);
  EXPECT_EQ(t.term.cell(2, 0), (Cell{'m', 30}));
  EXPECT_EQ(t.term.cell(2, 10), (Cell{'t', 7}));
  EXPECT_EQ(t.term.cell(2, 20), (Cell{'x', 7}));
}

TEST(Cells, SaveAndRestoreRectangles) {
  MemoryTerminal t;
  t.term.write(10, 10, "linha dez", "W+/B");
  t.term.write(11, 10, "linha onze", "W+/B");
  std::string before = t.term.dump();
  // The rectangle is saved before it is overwritten. It takes in a margin around the text, so the
  // frame drawn on its edge is undone as well.
  Saved saved = t.term.save(Rect{9, 8, 12, 30});
  t.term.scroll(Rect{9, 8, 12, 30}, 0, 0x70);
  t.term.box(Rect{9, 8, 12, 30}, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", 0x70);
  EXPECT_NE(t.term.dump(), before);
  t.term.restore(saved);
  EXPECT_EQ(t.term.dump(), before);
  EXPECT_EQ(t.term.cell(10, 10), (Cell{'l', 0x1F}));
  // Restored elsewhere, the same cells move with it.
  t.term.restore(Rect{0, 0, 3, 22}, saved);
  // The target has the same size as the source, 4 rows by 23 columns, moved by 9 rows and 8
  // columns: text from row 10, column 10 lands on row 1, column 2.
  EXPECT_EQ(t.term.dump(1, 0, 2, 20), "\n  linha dez\n  linha onze");
}

TEST(Cells, ScrollMovesRowsAndBlanksTheRest) {
  MemoryTerminal t;
  for (int r = 0; r < 4; ++r) t.term.write(r, 0, std::string(1, char('a' + r)));
  // A positive count moves rows up: a is lost, b to d rise by one and the last row is blank.
  t.term.scroll(Rect{0, 0, 3, 9}, 1);
  EXPECT_EQ(t.term.dump(0, 0, 3, 9), "\nb\nc\nd\n");
  // A negative count moves rows down, so from b, c, d and a blank, two blank rows come in on top
  // and only b and c remain.
  t.term.scroll(Rect{0, 0, 3, 9}, -2);
  EXPECT_EQ(t.term.dump(0, 0, 3, 9), "\n\n\nb\nc");
}

TEST(Frame, CodePage850BoxesAndDialogCaptionShowAsUnicode) {
  MemoryTerminal t;
  t.term.set_colors("W+/B");
  t.term.box(Rect{2, 1, 5, 20}, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", 0x1F);
  // Text written into cells is converted to code page 850, while captions, menu entries and
  // message box texts are given in code page 1252. Mixing the two up would show wrong accented
  // letters.
  t.term.write(3, 3, cp850("Atenção"));
  t.term.open_window(cp1252("Diálogo"), Rect{8, 10, 9, 30});
  EXPECT_EQ(t.term.dump(2, 0, 10, 40), R"(
 ┌──────────────────┐
 │ Atenção          │
 │                  │
 └──────────────────┘

         ┌ Diálogo ────────────┐
         │                     │
         │                     │
         └─────────────────────┘)");
  // The caption line is the top edge of the frame; both sit outside the dialog's cells,
  // over the main window.
  EXPECT_EQ(t.term.dump_attributes(7, 9, 8, 11), "\n303030\n301F1F");
  // The caption cell on screen has attribute 30, but the cell under it still holds the main
  // window's blank. Frames are laid over the cells when the screen is composed and never stored in
  // them.
  EXPECT_EQ(t.term.cell(7, 9), (Cell{' ', 0x07}));
}

// A menu bar with two pop-ups, a nested pop-up and a separator; ids as the toolkit numbers them.
struct MenuFixture : ::testing::Test {
  MemoryTerminal t;
  int bar = 0;
  void SetUp() override {
    // Everything hangs from the bar: "Arquivo" holds Abrir, a separator, the nested "Mais" and
    // Terminar, and "Ajuda" holds one item. The order matters, since the key and click tests count
    // their steps and rows by it.
    bar = t.term.create_menu();
    int file = t.term.create_popup();
    t.term.append_item(file, 1001, "&Abrir");
    t.term.append_separator(file);
    int more = t.term.create_popup();
    t.term.append_item(more, 1002, "&Primeiro");
    t.term.append_item(more, 1003, "&Segundo");
    t.term.append_popup(file, more, "&Mais");
    t.term.append_item(file, 1004, "&Terminar\tAlt+T");
    t.term.append_popup(bar, file, "&Arquivo");
    int help = t.term.create_popup();
    t.term.append_item(help, 1005, cp1252("&Sobre o programa"));
    t.term.append_popup(bar, help, "A&juda");
    t.term.set_menu(0, bar);
  }
};

TEST_F(MenuFixture, ChosenByKeyReturnsTheMenuEventWithItsId) {
  struct Row {
    std::vector<int> keys;
    int id;
  };
  // Activation opens the first pop-up on its first item. In the third row Down skips the separator
  // to "Mais", Right enters it on "Primeiro", and Down reaches "Segundo", 1003. In the last row
  // Esc closes only the nested pop-up, so Down goes on from "Mais" to "Terminar".
  const std::vector<Row> kRows = {
      {{K_MENU_ACTIVATE, K_ENTER}, 1001},
      {{K_MENU_ACTIVATE, K_UP, K_ENTER}, 1004},  // wraps, skipping nothing
      {{K_MENU_ACTIVATE, K_DOWN, K_RIGHT, K_DOWN, K_ENTER}, 1003},
      {{K_MENU_ACTIVATE, K_DOWN, K_ENTER, K_ENTER}, 1002},  // Enter opens the nested pop-up
      {{K_MENU_ACTIVATE, 't'}, 1004},                       // hot letter
      {{K_MENU_ACTIVATE, 'M', 's'}, 1003},
      {{K_MENU_ACTIVATE, K_RIGHT, K_ENTER}, 1005},
      {{K_MENU_ACTIVATE, K_LEFT, K_ENTER}, 1005},  // the bar wraps too
      {{K_MENU_ACTIVATE, K_DOWN, K_RIGHT, K_ESC, K_DOWN, K_ENTER}, 1004},
  };
  for (const Row& row : kRows) {
    for (int k : row.keys) t.device.key(k);
    // The rows share one terminal, so they also show that a new activation starts from the first
    // item again and not where the last walk ended.
    EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT) << row.id;
    EXPECT_EQ(t.term.last_menu_event(), row.id);
    EXPECT_EQ(t.term.last_menu_window(), 0);
    // No scripted key may be left over. Without this a choice made too early would pass, and its
    // spare keys would spoil the next row.
    EXPECT_TRUE(t.device.script_done()) << row.id;
  }
}

TEST_F(MenuFixture, LeftWithoutChoiceTheWaitGoesOn) {
  // One Esc leaves the menu from the first pop-up, and a second activation key does the same.
  // Neither ends the wait, so inkey returns the key that follows.
  t.device.keys({K_MENU_ACTIVATE, K_ESC, 'x'});
  EXPECT_EQ(t.term.inkey(0), 'x');
  t.device.keys({K_MENU_ACTIVATE, K_MENU_ACTIVATE, 'y'});
  EXPECT_EQ(t.term.inkey(0), 'y');
  // A disabled item is shown but cannot be chosen.
  EXPECT_TRUE(t.term.enable_item(bar, 1001, false));
  // Items are looked up by id through the bar, down into its pop-ups. An id found nowhere makes
  // enable_item return false, as at the end of this test.
  EXPECT_FALSE(t.term.item_enabled(bar, 1001));
  // Enter and the hot letter both aim at the disabled item and do nothing. The menu stays open
  // meanwhile: had it closed, 'a' would have come back as an ordinary key instead of 'z'.
  t.device.keys({K_MENU_ACTIVATE, K_ENTER, 'a', K_ESC, 'z'});
  EXPECT_EQ(t.term.inkey(0), 'z');
  EXPECT_FALSE(t.term.enable_item(bar, 4242, false));
}

TEST_F(MenuFixture, ActivationKeyPassesWhenNoWindowHasAMenu) {
  // Menu 0 takes the bar away. The activation key then has nothing to open and reaches the program
  // like any other key.
  t.term.set_menu(0, 0);
  t.device.key(K_MENU_ACTIVATE);
  EXPECT_EQ(t.term.inkey(0), K_MENU_ACTIVATE);
}

TEST_F(MenuFixture, ChosenByClick) {
  // "Arquivo" occupies columns 1-9 of the menu line, "Ajuda" 10-16.
  t.device.click(kMenuLine, 12);
  t.device.click(1, 15);  // first row of the "Ajuda" pop-up
  EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT);
  EXPECT_EQ(t.term.last_menu_event(), 1005);

  t.device.click(kMenuLine, 3);
  // The pop-up's top edge is on row 0, Abrir on row 1 and the separator on row 2, which puts
  // "Mais" on row 3. The nested box opens with its first item level with the entry it belongs to,
  // hence row 3 again for the next click.
  t.device.click(3, 4);   // "Mais" opens its pop-up beside it
  t.device.click(3, 22);  // its first item, "Primeiro"
  EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT);
  EXPECT_EQ(t.term.last_menu_event(), 1002);

  // A click elsewhere closes the menu; the click itself is not a key.
  t.device.click(kMenuLine, 3);
  t.device.click(20, 60);
  t.device.key('k');
  EXPECT_EQ(t.term.inkey(0), 'k');
}

TEST_F(MenuFixture, ScriptedChoiceOfAnEnabledItem) {
  // Chooses by id without walking the menu. A disabled or unknown id is passed over and the wait
  // goes on, so the second half of this test ends with 'n'.
  t.device.choose(1003);
  EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT);
  EXPECT_EQ(t.term.last_menu_event(), 1003);
  t.term.enable_item(bar, 1003, false);
  t.device.choose(1003);
  t.device.choose(9999);
  t.device.key('n');
  EXPECT_EQ(t.term.inkey(0), 'n');
}

TEST_F(MenuFixture, OpenMenuIsDrawnAsDropDownBoxes) {
  t.device.keys({K_MENU_ACTIVATE, K_DOWN, K_RIGHT});
  // The script ends while the menu is open, and an endless wait with nothing left to read throws.
  // The last frame presented still has the open menu, which is how the tests look at something
  // that exists only during a wait.
  EXPECT_THROW(t.term.inkey(0), ScriptExhausted);
  EXPECT_EQ(dump_frame(t.device.last_frame(), kMenuLine, 0, 5, 79), R"(
 Arquivo  Ajuda                                                    Alt+F10=Menu
┌──────────────────┐
│ Abrir            │
├──────────────────┤┌───────────┐
│ Mais            ►││ Primeiro  │
│ Terminar  Alt+T  ││ Segundo   │
└──────────────────┘└───────────┘)");
  // The entry whose pop-up is open is highlighted on the bar.
  EXPECT_EQ(t.device.last_frame().cells[0][1].attr, 0x1E) << "hot letter";
  EXPECT_EQ(t.device.last_frame().cells[0][2].attr, 0x1F);
  EXPECT_EQ(t.device.last_frame().cells[0][10].attr, 0x70);
  // Once left, the menu is gone from the screen.
  EXPECT_EQ(t.term.dump(kMenuLine, 0, 1, 30), "\n Arquivo  Ajuda\n\n");
}

// The dialog's cells start at row 3, its bar takes row 2 and its caption moves up to row 1. The
// Alt+F10 hint goes along to the bar that now answers the key and disappears from the main one.
TEST_F(MenuFixture, DialogMenuBarSitsAboveTheDialogAndTakesTheActivationKey) {
  int d = t.term.open_window(cp1252("Declaração"), Rect{3, 0, 24, 79});
  int own = t.term.create_menu();
  // The id is the same as that of "Abrir" in the main menu, so the event number alone would not
  // tell the two apart; last_menu_window does.
  t.term.append_item(own, 1001, "&Calcular");
  t.term.set_menu(d, own);
  EXPECT_EQ(t.term.dump(kMenuLine, 0, 2, 79), R"(
 Arquivo  Ajuda

 Declaração
 Calcular                                                          Alt+F10=Menu)");
  t.device.keys({K_MENU_ACTIVATE, K_ENTER});
  EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT);
  EXPECT_EQ(t.term.last_menu_event(), 1001);
  EXPECT_EQ(t.term.last_menu_window(), d);
  // The main window's bar stays reachable with the mouse.
  t.device.click(kMenuLine, 11);
  t.device.click(1, 12);
  EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT);
  EXPECT_EQ(t.term.last_menu_event(), 1005);
  EXPECT_EQ(t.term.last_menu_window(), 0);
}

TEST(Menus, BarWiderThanTheLineScrollsToTheEntryWalked) {
  MemoryTerminal t;
  const char* const kTitles[] = {"rend. p.&Jur.(F1)", "Rend. p&Fis(F2)",     "is&Ento(F3)",
                                 "&Dependente(F4)",   "&Pagamentos(Alt F7)", "&Bens e dividas(F5)",
                                 "&Calculo(F7)",      "sai&R(alt T)"};
  int bar = t.term.create_menu();
  // Each entry gets a pop-up with a single item, numbered from 1001 in bar order, so the id
  // returned tells which entry was opened: the fifth, "Pagamentos", gives 1005.
  int id = 1001;
  for (const char* title : kTitles) {
    int popup = t.term.create_popup();
    t.term.append_item(popup, id++, "&Ok");
    t.term.append_popup(bar, popup, title);
  }
  t.term.set_menu(0, bar);
  EXPECT_EQ(t.term.dump(kMenuLine, 0, kMenuLine, 79),
            "\n rend. p.Jur.(F1)  Rend. pFis(F2)  isEnto(F3)  Dependente(F4)  Pagamentos(Alt F►");

  // Left from the first entry wraps to the last one, which lies past the right end. The bar has to
  // scroll until that entry shows whole, cutting "Dependente" at the left.
  t.device.keys({K_MENU_ACTIVATE, K_LEFT});
  EXPECT_THROW(t.term.inkey(0), ScriptExhausted);
  EXPECT_EQ(dump_frame(t.device.last_frame(), kMenuLine, 0, kMenuLine, 79),
            "\n◄pendente(F4)  Pagamentos(Alt F7)  Bens e dividas(F5)  Calculo(F7)  saiR(alt T)");

  // The marker at the right end opens the first entry hidden behind it.
  t.device.click(kMenuLine, 79);
  t.device.key(K_ENTER);
  EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT);
  EXPECT_EQ(t.term.last_menu_event(), 1005);
}

TEST(MessageBox, AnswersByKeyAndClick) {
  struct Case {
    int flags;
    std::vector<int> keys;
    int answer;
  };
  // The first button is the default unless MB_DEFBUTTON2 is given, Left from it wraps to the last,
  // and a letter answers directly, as 's' does for "Sim". With OK as the only button Esc counts as
  // OK, and an icon flag alone gives that same box.
  const std::vector<Case> kCases = {
      {MB_ICONQUESTION | MB_YESNO, {K_ENTER}, IDYES},
      {MB_ICONQUESTION | MB_YESNO, {K_RIGHT, K_ENTER}, IDNO},
      {MB_ICONQUESTION | MB_YESNO, {'n'}, IDNO},
      {MB_ICONQUESTION | MB_YESNO, {K_ESC, 's'}, IDYES},  // no Cancel: Esc does nothing
      {MB_YESNO | MB_DEFBUTTON2, {K_ENTER}, IDNO},
      {MB_YESNOCANCEL, {K_ESC}, IDCANCEL},
      {MB_YESNOCANCEL, {K_TAB, K_TAB, K_SPACE}, IDCANCEL},
      {MB_YESNOCANCEL, {K_LEFT, K_ENTER}, IDCANCEL},
      {MB_OK, {K_ESC}, IDOK},
      {MB_ICONERROR, {K_ENTER}, IDOK},
      {MB_OKCANCEL, {'c'}, IDCANCEL},
  };
  for (const Case& c : kCases) {
    // A fresh terminal for each case, so keys left by a failed one cannot answer the next box.
    MemoryTerminal t;
    for (int k : c.keys) t.device.key(k);
    EXPECT_EQ(t.term.message_box("Confirma?", "Aviso", c.flags), c.answer) << c.flags;
    EXPECT_TRUE(t.device.script_done()) << c.flags;
  }
  {
    // A box that only informs hands a character typed into it on to what reads next,
    // so typing that ran into the box is not lost; a question's letters stay its answers.
    MemoryTerminal t;
    // Enter comes back from inkey too, so it was not what closed the box: all three keys reach the
    // next reader, in the order typed.
    for (int k : std::initializer_list<int>{'J', 'O', K_ENTER}) t.device.key(k);
    EXPECT_EQ(t.term.message_box("Aviso", "Aviso", MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(t.term.inkey(0), 'J');
    EXPECT_EQ(t.term.inkey(0), 'O');
    EXPECT_EQ(t.term.inkey(0), K_ENTER);
    t.device.key('x');
    t.device.key('n');
    EXPECT_EQ(t.term.message_box("Confirma?", "Aviso", MB_YESNO), IDNO);  // 'x' ignored
  }
  MemoryTerminal t;
  // The "Não" button of a centred yes/no box: row 13, columns 40-46 for this text.
  t.device.click(13, 42);
  EXPECT_EQ(t.term.message_box("Confirma?", "Aviso", MB_YESNO), IDNO);
}

TEST(MessageBox, DrawnCentredWithTitleTextAndButtons) {
  MemoryTerminal t;
  // Row 12 is the middle row of the box, so the dots show where its sides cut the line and, once
  // it has gone, that the line is whole again.
  t.term.write(12, 0, std::string(80, '.'));
  EXPECT_THROW(t.term.message_box(cp1252("Confirma saída do programa?\r\nSegunda linha"),
                                  cp1252("Atenção"), MB_ICONQUESTION | MB_YESNO),
               ScriptExhausted);
  // The first text line sets the width: 7 columns for the icon, 27 of text and 2 blanks make 36,
  // and the frame makes 38. That leaves 42 of the 80 columns, 21 on each side.
  EXPECT_EQ(dump_frame(t.device.last_frame(), 9, 0, 15, 79), R"(
                     ┌───────────── Atenção ──────────────┐
                     │                                    │
                     │   ?   Confirma saída do programa?  │
.....................│       Segunda linha                │.....................
                     │                                    │
                     │          [ Sim ]  [ Não ]          │
                     └────────────────────────────────────┘)");
  // The box is gone once answered; what was under it shows again.
  EXPECT_EQ(t.term.dump(12, 0, 12, 79), "\n" + std::string(80, '.'));
}

// A long line fills the widest box there is before it wraps: beside the icon 69 characters
// fit, without an icon 74; one character more breaks the line at its last blank.
TEST(MessageBox, LongLinesWrapAtTheWidthOfTheWidestBox) {
  struct Case {
    int flags;
    std::size_t fits;
  };
  const std::string words = "A tabela de bens esta aberta e nao pode ser usada agora no terminal ";
  // With the icon, 7 columns before the text, 69 of text, 2 blanks and the 2 frame columns add up
  // to 80. Without it, 5 more columns go to the text.
  for (const Case& c : {Case{MB_ICONWARNING, 69}, Case{MB_OK, 74}}) {
    // Built to the exact length and ending in a blank and "00", so the last blank is known. One
    // more "0" makes a word of three that no longer fits and must stand alone on the second line.
    const std::string full = (words + words).substr(0, c.fits - 3) + " 00";
    ASSERT_EQ(full.size(), c.fits);
    for (const std::string& text : {full, full + "0"}) {
      MemoryTerminal t;
      EXPECT_THROW(t.term.message_box(text, "Aviso", c.flags), ScriptExhausted);
      const std::string box = dump_frame(t.device.last_frame(), 0, 0, 24, 79);
      if (text == full) {
        EXPECT_NE(box.find(full + "  │"), std::string::npos) << c.flags << box;
      } else {
        EXPECT_EQ(box.find(full), std::string::npos) << c.flags << box;
        EXPECT_NE(box.find("  000  "), std::string::npos) << c.flags << box;
      }
    }
  }
}

TEST(Frame, TextWithoutItsCodePageConversionIsCaughtOnEveryFrame) {
  struct Case {
    const char* what;
    std::string cells;  // written at row 3, column 5
    std::string title;  // of a dialog over row 10
    bool flagged;
  };
  // The second row guards against false alarms: line characters side by side can have the very
  // bytes of a UTF-8 sequence. The flagged rows are text passed on without cp850 or cp1252.
  const Case cases[] = {
      {"converted cells and title", cp850("Não há ação: º ª"), cp1252("Atenção"), false},
      {"CP850 lines next to each other", "\xC4\xBF \xCD\xBC \xC3\xC4\xB4 \xC2\xC4", "", false},
      {"a UTF-8 literal in cells", "Não tem CNPJ repetido", "", true},
      {"a UTF-8 dash in cells", "Total \xE2\x80\x94 ano", "", true},
      {"a UTF-8 title", "", "Informação", true},
  };
  for (const Case& c : cases) {
    MemoryTerminal t;
    // The check runs when a frame is presented, so the drawing ends with a refresh, and the whole
    // sequence sits inside the expectation because a present on the way may throw first.
    const auto draw = [&] {
      t.term.write(3, 5, c.cells);
      if (!c.title.empty()) t.term.open_window(c.title, Rect{10, 10, 11, 40});
      t.term.refresh();
    };
    if (c.flagged) {
      EXPECT_THROW(draw(), UnconvertedText) << c.what;
    } else {
      EXPECT_NO_THROW(draw()) << c.what;
    }
  }
  // A write between two presents is caught when the test reads the screen.
  {
    MemoryTerminal t;
    t.term.refresh();
    t.term.write(3, 5, "Não");
    EXPECT_THROW(t.term.dump(), UnconvertedText);
  }
  // The report says where: the row in cell coordinates, the column, and the row as shown.
  Frame f;
  const std::string raw = "  Não";
  // One cell per byte, as a write would do it, so the two bytes of the accented letter take
  // columns 3 and 4. Index 0 of the frame is the menu line, which makes index 5 row 4 in the
  // report.
  for (std::size_t i = 0; i < raw.size(); ++i)
    f.cells[5][i] = FrameCell{cell_glyph_cp850(static_cast<unsigned char>(raw[i])), 0x07};
  EXPECT_EQ(unconverted_text(f), "row 4, column 3: " + utf8_from_cp850(raw));
  EXPECT_EQ(unconverted_text(Frame{}), "");
}

TEST(Timers, FireWhileWaitingOnTheVirtualClock) {
  MemoryTerminal t;
  std::vector<int> fired;
  t.term.set_timer_hook([&](int window) { fired.push_back(window); });
  ASSERT_TRUE(t.term.set_timer(0, 1000));
  std::int64_t start = t.clock.ticks_ms();
  // The timer is due at 1000 and 2000 ms and the wait ends at 2500, so it fires twice. The clock
  // is virtual: waiting moves it on without real time passing.
  EXPECT_EQ(t.term.inkey(2.5), 0);
  EXPECT_EQ(t.clock.ticks_ms() - start, 2500);
  EXPECT_EQ(fired, (std::vector<int>{0, 0}));

  // A dialog's timer dies with the dialog.
  fired.clear();
  int d = t.term.open_window("", Rect{5, 5, 10, 40});
  t.term.set_timer(d, 300);
  t.term.kill_timer(0);
  // Only the dialog's timer is left, due at 300, 600 and 900 ms within the second. The hook is
  // given the number of the window that owns the timer, here 1.
  EXPECT_EQ(t.term.inkey(1.0), 0);
  EXPECT_EQ(fired, (std::vector<int>{1, 1, 1}));
  t.term.close_window();
  fired.clear();
  EXPECT_EQ(t.term.inkey(1.0), 0);
  EXPECT_TRUE(fired.empty());
  // There is no window 7, so no timer is set.
  EXPECT_FALSE(t.term.set_timer(7, 100));
}

TEST(Timers, StatusPartRefreshedByTheHookShowsTheNewTime) {
  MemoryTerminal t;
  t.term.create_status_bar(0);
  // The width of 10 pads the eight characters of the time with two blanks; a width of 0 leaves the
  // last part the rest of the line. Parts are numbered from 1, so the hook below rewrites the
  // time.
  t.term.add_status_part(0, time_text(t.clock.now().ms), 10);
  t.term.add_status_part(0, "Pronto", 0);
  t.term.set_timer(0, 1000);
  t.term.set_timer_hook([&](int) { t.term.set_status_text(0, 1, time_text(t.clock.now().ms)); });
  EXPECT_EQ(t.term.dump(kStatusLine, 0, kStatusLine, 79), "\n10:00:00  │Pronto");
  // Three seconds pass before the key, enough for three timer calls, the last of them at 10:00:03.
  t.device.pause(3000);
  t.device.key('x');
  EXPECT_EQ(t.term.inkey(0), 'x');
  EXPECT_EQ(t.term.dump(kStatusLine, 0, kStatusLine, 79), "\n10:00:03  │Pronto");
}

TEST(Keys, WaitWithTimeoutAndWithout) {
  MemoryTerminal t;
  std::int64_t start = t.clock.ticks_ms();
  // Without an argument inkey only looks, while an explicit 0 waits without limit.
  EXPECT_EQ(t.term.inkey(), 0);
  EXPECT_EQ(t.clock.ticks_ms(), start) << "inkey() does not wait";
  EXPECT_EQ(t.term.inkey(1.5), 0);
  EXPECT_EQ(t.clock.ticks_ms() - start, 1500);
  t.device.pause(700);
  t.device.key('a');
  EXPECT_EQ(t.term.inkey(2.0), 'a');
  // The key ends the wait as soon as it comes: 1500 ms so far plus the pause of 700, not the full
  // two seconds.
  EXPECT_EQ(t.clock.ticks_ms() - start, 2200);
  t.device.pause(3000);
  t.device.key('b');
  // The timeout uses up 1000 of the 3000 ms pause. The rest is not lost, and the endless wait that
  // follows runs through it to the key.
  EXPECT_EQ(t.term.inkey(1.0), 0) << "the key comes after the timeout";
  EXPECT_EQ(t.term.inkey(0), 'b');
  EXPECT_EQ(t.term.last_key(), 'b');
  EXPECT_THROW(t.term.inkey(0), ScriptExhausted);
}

TEST(Keys, ResizeRedrawsAndIsNoKey) {
  MemoryTerminal t;
  t.term.write(0, 0, "x");
  t.term.refresh();
  // Counted after the refresh, so that showing the write is not taken for the redraw the resize
  // asks for.
  int shown = t.device.presents();
  t.device.resize();
  t.device.key('k');
  EXPECT_EQ(t.term.inkey(0), 'k');
  EXPECT_GT(t.device.presents(), shown);
}

TEST(Keys, AfterKeyHookReplacesOrSwallowsKeys) {
  MemoryTerminal t;
  std::vector<int> seen;
  t.term.set_after_key_hook([&](int key) {
    seen.push_back(key);
    // The cast keeps all return statements at int; a plain char beside them would stop the
    // lambda's return type from being deduced.
    if (key == 'a') return int('b');
    if (key == K_MENU_EVENT) return 0;  // handled: the program never sees it
    return key;
  });
  int bar = t.term.create_menu();
  t.term.append_item(bar, 1001, "&Sair");
  t.term.set_menu(0, bar);
  t.device.key('a');
  t.device.choose(1001);
  t.device.key(K_F2);
  EXPECT_EQ(t.term.inkey(0), 'b');
  EXPECT_EQ(t.term.last_key(), 'b');
  EXPECT_EQ(t.term.inkey(0), K_F2) << "the swallowed menu event does not end the wait";
  // The hook gets keys as they arrived, 'a' among them, while last_key above already has the
  // replacement.
  EXPECT_EQ(seen, (std::vector<int>{'a', K_MENU_EVENT, K_F2}));
  // Swallowed before a timeout: the timed wait still ends on time with 0.
  t.device.choose(1001);
  std::int64_t start = t.clock.ticks_ms();
  EXPECT_EQ(t.term.inkey(0.5), 0);
  EXPECT_EQ(t.clock.ticks_ms() - start, 500);
}

TEST(Keys, HotKeysBindReplaceAndSuspend) {
  MemoryTerminal t;
  std::vector<int> ran;
  EXPECT_FALSE(t.term.set_key(K_ALT_I, [&](int k) { ran.push_back(k); }));
  // set_key hands back the handler it replaces, empty for the first binding, so a caller can call
  // it or put it back. The sign tells the two handlers apart in the record.
  HotKey previous = t.term.set_key(K_ALT_I, [&](int k) { ran.push_back(-k); });
  ASSERT_TRUE(previous);
  previous(1);
  EXPECT_TRUE(t.term.run_hot_key(K_ALT_I));
  EXPECT_FALSE(t.term.run_hot_key(K_ALT_T));
  EXPECT_EQ(ran, (std::vector<int>{1, -K_ALT_I}));
  // Takes all bindings out of the terminal and gives them to the caller, who must hand them back
  // to resume_hot_keys to have them work again.
  auto saved = t.term.suspend_hot_keys();
  EXPECT_FALSE(t.term.hot_key(K_ALT_I));
  t.term.resume_hot_keys(std::move(saved));
  EXPECT_TRUE(t.term.hot_key(K_ALT_I));
  // An empty handler removes the binding.
  t.term.set_key(K_ALT_I, {});
  EXPECT_FALSE(t.term.run_hot_key(K_ALT_I));
}

TEST(Keys, PushedKeysComeFirstAndKeyboardReplacesThem) {
  MemoryTerminal t;
  t.device.key('z');
  t.term.push_key(K_ENTER);
  t.term.push_key(K_F10);
  // next_key only looks ahead: the same key is still there for the inkey that follows. Pushed keys
  // come out in the order they were pushed, before the 'z' that the device has had from the start.
  EXPECT_EQ(t.term.next_key(), K_ENTER);
  EXPECT_EQ(t.term.inkey(0), K_ENTER);
  EXPECT_EQ(t.term.inkey(0), K_F10);
  EXPECT_EQ(t.term.inkey(0), 'z');
  t.term.push_key('q');
  // keyboard throws away what is waiting before it adds its own text, so 'q' is never read.
  t.term.keyboard("ab");
  EXPECT_EQ(t.term.inkey(), 'a');
  EXPECT_EQ(t.term.inkey(), 'b');
  t.term.push_key('q');
  t.term.clear_keys();
  EXPECT_EQ(t.term.inkey(), 0);
}

TEST(Mouse, ClicksAreKeysOnlyWhenTheMaskAsks) {
  MemoryTerminal t;
  t.device.click(7, 33);
  t.device.key('x');
  EXPECT_EQ(t.term.inkey(0), 'x') << "the default mask is the keyboard only";
  // Returns the mask that was in force, so a caller can restore it. Under the old mask the earlier
  // click was dropped, not held back for later.
  EXPECT_EQ(t.term.set_event_mask(INKEY_ALL), INKEY_KEYBOARD);
  t.device.click(7, 33);
  EXPECT_EQ(t.term.inkey(0), K_LBUTTONDOWN);
  EXPECT_EQ(t.term.mouse_row(), 7);
  EXPECT_EQ(t.term.mouse_col(), 33);
  // A click is two events, down and up, each read by its own call.
  EXPECT_EQ(t.term.inkey(0), K_LBUTTONUP);
  t.device.right_click(2, 3);
  // The second argument is a mask for this one call.
  EXPECT_EQ(t.term.inkey(0, INKEY_RDOWN), K_RBUTTONDOWN);
}

TEST(Buttons, ClickRunsTheActionOfAnEnabledButton) {
  MemoryTerminal t;
  std::vector<int> pressed;
  int d = t.term.open_window("", Rect{5, 10, 12, 50}, 0);
  int ok = t.term.create_button(d, Rect{10, 20, 10, 30}, "    &Ok    ",
                                [&](int id) { pressed.push_back(id); });
  EXPECT_EQ(t.term.dump(10, 20, 10, 30), "\n    Ok");
  // The action runs inside the wait and the click is not passed on as a key, so inkey goes on
  // until 'x'.
  t.device.click(10, 25);
  t.device.key('x');
  EXPECT_EQ(t.term.inkey(0), 'x');
  EXPECT_EQ(pressed, (std::vector<int>{ok}));
  t.term.enable_button(ok, false);
  t.device.click(10, 25);
  t.device.key('y');
  EXPECT_EQ(t.term.inkey(0), 'y');
  EXPECT_EQ(pressed.size(), 1u);
  t.term.close_window();
  EXPECT_FALSE(t.term.button_enabled(ok)) << "buttons go with their window";
}

TEST(Toolbar, ButtonsSendTheirIdsLikeMenuItems) {
  MemoryTerminal t;
  t.term.create_toolbar(0);
  t.term.add_toolbar_button(0, 2001, "Novo");
  t.term.add_toolbar_separator(0);
  t.term.add_toolbar_button(0, 2003, "Sair");
  EXPECT_EQ(t.term.dump(kMenuLine, 0, kMenuLine, 40), "\n [Novo] │ [Sair]");
  // "[Sair]" stands in columns 10 to 15 of the menu line, which the toolbar takes over. When the
  // button is disabled the same click sends nothing and the wait goes on.
  t.device.click(kMenuLine, 13);
  EXPECT_EQ(t.term.inkey(0), K_MENU_EVENT);
  EXPECT_EQ(t.term.last_menu_event(), 2003);
  t.term.enable_toolbar_button(0, 2003, false);
  t.device.click(kMenuLine, 13);
  t.device.key('x');
  EXPECT_EQ(t.term.inkey(0), 'x');
}

TEST(Bars, DialogStatusBarSitsBelowItAndEditBoxShowsLines) {
  MemoryTerminal t;
  int d = t.term.open_window("Mensagem", Rect{8, 10, 12, 40}, 0);
  t.term.create_status_bar(d);
  EXPECT_EQ(t.term.status_parts(d), 0);
  t.term.add_status_part(d, "Aguarde", 0);
  t.term.create_edit_box(d, Rect{9, 11, 10, 39}, "Primeira linha\r\nSegunda");
  // Rows 9 and 10 are the edit box, split at the line break, and 11 and 12 are empty rows of the
  // dialog. Row 13, just outside its rectangle, is the status bar.
  EXPECT_EQ(t.term.dump(9, 10, 13, 40), "\n Primeira linha\n Segunda\n\n\nAguarde");
  EXPECT_EQ(t.term.status_text(d, 1), "Aguarde");
  // Setting a text never adds a part: part 2 does not exist, so the call fails.
  EXPECT_FALSE(t.term.set_status_text(d, 2, "nada"));
}

TEST(Palette, SlotsAreReadAndReplaced) {
  MemoryTerminal t;
  EXPECT_EQ(t.term.palette(15), rgb(255, 255, 255));
  // Returns the colour the slot had before, and the new one also travels in the frame, where the
  // device finds it.
  EXPECT_EQ(t.term.set_palette(7, rgb(239, 235, 222)), rgb(192, 192, 192));
  EXPECT_EQ(t.term.palette(7), rgb(239, 235, 222));
  EXPECT_EQ(t.term.frame().palette[7], rgb(239, 235, 222));
}

TEST(Fonts, RefusedWhenTheWindowWouldNotFitTheDesktop) {
  MemoryTerminal t;
  t.term.set_desktop(1280, 1024);
  // 80 columns of 16 pixels are exactly 1280, so a window as wide as the desktop still fits.
  EXPECT_TRUE(t.term.set_font(0, Font{"Courier New", 36, 16}));
  // The 25 cell rows alone would take 1000 pixels and fit, so the height tested must include more
  // than those rows. The next font fails on width: 80 times 17 is 1360.
  EXPECT_FALSE(t.term.set_font(0, Font{"Courier New", 40, 16}));
  EXPECT_FALSE(t.term.set_font(0, Font{"Courier New", 30, 17}));
  // A refused font leaves the one before it in place.
  EXPECT_EQ(t.term.font(0).height, 36);
}

}  // namespace
}  // namespace kv::term
