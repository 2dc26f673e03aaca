// Window objects on the memory terminal: the main window and dialogs on the stack, closing
// rules and what a close gives back, fonts, the event loop with hot keys, the form read
// with menu clicks and re-validation, palette entries, clipboard and click routing.
#include "toolkit/window.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/button.h"
#include "toolkit/form.h"
#include "toolkit/menu.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/test_support.h"
#include "toolkit/tkstate.h"
#include "toolkit/uistate.h"

namespace kv {
namespace {

// Windows are opened on a memory terminal, driven by a script of keys, menu choices and pauses,
// and checked through the window objects and the terminal's cells. The main window is already on
// the stack when a test begins, so a dialog is always the second window or later. Calls such as
// activate and readmodal return only once the script has ended them, which is why keys are queued
// first. A closing check of script_done proves that no key was left over.
class WindowTest : public test::ToolkitTest {
 protected:
  // The text of the next native box (library messages), answered with Enter.
  std::string next_box_text;
  // Must be called before the action that opens the box. The box then waits inside that action,
  // the timer fires at 100 ms and copies the screen, and the Enter after the 150 ms pause answers
  // it.
  void expect_box() {
    // Takes the place of the timer hook set before, so tests that use it cannot also rely on the
    // status bars being redrawn.
    term.set_timer_hook([this](int) {
      next_box_text = term.dump(0, 0, 24, 79);
      // One copy is enough; another tick could overwrite the text after the box has gone.
      term.kill_timer(0);
    });
    term.set_timer(0, 100);
    device.pause(150);
    device.key(K_ENTER);
  }
};

TEST_F(WindowTest, MainWindowIsOnTheStackAndActive) {
  auto main = LWindowMain::load();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->nWnd(), 0);
  EXPECT_EQ(main->nHandle(), term.handle(0));
  EXPECT_TRUE(main->lShow());
  EXPECT_EQ(LWINDOWLIST().size(), 1u);
  EXPECT_EQ(LWINDOWACTIVE(), main);
  EXPECT_EQ(LWINDOWLAST(), main);
  // The foreground window is given as a handle, not as a window number.
  EXPECT_EQ(XGETFOREGROUNDWINDOW(), term.handle(0));
}

TEST_F(WindowTest, DialogOpensOverTheMainWindowAndCloseGivesEverythingBack) {
  // Fills the screen with a visible pattern, so that any cell not given back after the close shows
  // up in the comparison.
  ENCHETELA('.', "W/N");
  term.set_colors("W/B");
  const std::string before = term.dump();
  auto dialog = LDLGSHOW(5, 10, 12, 50, "Pastas");
  EXPECT_EQ(term.window_count(), 2);
  EXPECT_EQ(dialog->nWnd(), term.current_window());
  EXPECT_EQ(term.title(dialog->nWnd()), "Pastas");
  EXPECT_EQ(LWINDOWACTIVE(), dialog);
  EXPECT_EQ(LWINDOWLAST(), dialog);
  // A window without its own colour takes csColorWin.
  EXPECT_EQ(dialog->cColor(), "N/W");
  EXPECT_EQ(term.colors().substr(0, 3), "N/W");
  // Caption and minimize box, computed once from the flags.
  EXPECT_EQ(dialog->nStyle, term::WS_CAPTION | term::WS_MINIMIZEBOX);
  term.write(6, 12, "dentro");
  // The handle of the window that was active before this one, here the main window.
  const int previous = dialog->nHandleActive;
  EXPECT_EQ(previous, term.handle(0));

  EXPECT_TRUE(dialog->close());
  EXPECT_TRUE(dialog->lClosed());
  EXPECT_EQ(term.window_count(), 1);
  EXPECT_EQ(term.dump(), before);
  // The colours set before the dialog opened return with the cells.
  EXPECT_EQ(term.colors().substr(0, 3), "W/B");
  EXPECT_EQ(LWINDOWLIST().size(), 1u);
  EXPECT_EQ(LWINDOWLAST(), LWindowMain::load());
}

TEST_F(WindowTest, OnlyTheTopmostOpenWindowCloses) {
  auto first = LDLGSHOW(2, 2, 10, 40, "Primeira");
  auto second = LDLGSHOW(4, 4, 12, 42, "Segunda");
  // Closing the lower dialog shows a message and leaves the window open, so the box needs its
  // answer queued first.
  expect_box();
  EXPECT_FALSE(first->close());
  EXPECT_NE(next_box_text.find(":close() window ignored. :nHandle not active."), std::string::npos);
  EXPECT_FALSE(first->lClosed());
  // The main window and both dialogs.
  EXPECT_EQ(term.window_count(), 3);
  EXPECT_TRUE(second->close());
  expect_box();
  // A second close is refused with a message of its own, different from that of a window that is
  // merely not on top.
  EXPECT_FALSE(second->close());
  EXPECT_NE(next_box_text.find(":close() window ignored. Window closed."), std::string::npos);
  LDLGCLOSE();  // the active window is now the first dialog
  EXPECT_TRUE(first->lClosed());
  EXPECT_EQ(term.window_count(), 1);
  EXPECT_TRUE(device.script_done());
}

TEST_F(WindowTest, WindowThatWasNeverCreatedRefusesToClose) {
  // New alone only makes the object; until the window is created its number stays -1, and the
  // message shows it.
  auto hidden = LDialog::New(1, 1, 5, 20);
  expect_box();
  EXPECT_FALSE(hidden->close());
  EXPECT_NE(next_box_text.find("nWnd invalid -1"), std::string::npos);
  hidden->destroy();
  EXPECT_EQ(LWINDOWLIST().size(), 1u);
}

TEST_F(WindowTest, DialogsTakeTheirShareOfTheLargestFont) {
  // A desktop of 1280 x 864 pixels lets the 27 x 80 cells (with the menu and status
  // lines) grow to 32 x 16 pixels.
  term.set_desktop(1280, 27 * 32);
  EXPECT_TRUE(LMAXSCREEN());
  EXPECT_EQ(toolkit().largest_font.height, 32);
  EXPECT_EQ(toolkit().largest_font.width, 16);
  EXPECT_EQ(term.font(0).height, 32);
  auto dialog = LDLGSHOW(5, 5, 10, 40, "Fonte");
  // Smaller than the 32 x 16 of the main window, while a decrease of 0 further down leaves the
  // standard size.
  EXPECT_EQ(dialog->nFontHeight(), 27);
  EXPECT_EQ(dialog->nFontWidth(), 13);
  EXPECT_EQ(term.font(dialog->nWnd()).height, 27);
  // With the decrease switched off a window keeps the terminal's font.
  toolkit().dialog.nsFontDecrease = 0;
  auto plain = LDLGSHOW(6, 6, 11, 41, "Fonte");
  EXPECT_EQ(plain->nFontHeight(), toolkit().dialog.nsFontHeight);
}

TEST_F(WindowTest, EventLoopRunsHotKeysAndEndsOnEscOrEnd) {
  auto dialog = LDLGSHOW(5, 5, 10, 40, cp1252("Laço"));
  int pressed = 0;
  dialog->setKey(K_F5, [&](int) { ++pressed; });
  dialog->setKey(K_F6, [&](int) { dialog->end(7); });
  // "x" has no binding and is passed over; the loop goes on until F6 calls end(7), whose argument
  // is read back as nEnd.
  device.keys({K_F5, 'x', K_F5, K_F6});
  dialog->activate();
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(dialog->nExit(), WIN_ENDED);
  EXPECT_EQ(dialog->nEnd(), 7);

  auto second = LDLGSHOW(6, 6, 11, 41, "Esc");
  device.key(K_ESC);
  // Runs the loop of the active window, which is the dialog opened last.
  LACTIVATE();
  EXPECT_EQ(second->nExit(), WIN_CANCELLED);
  // Without lExitEsc, Esc is an ordinary key.
  second->lExitEsc = false;
  second->setKey(K_F7, [&](int) { second->cancel(); });
  // Both Esc keys must be taken without effect. If one of them ended the loop, the keys behind it
  // would remain and script_done would fail.
  device.keys({K_ESC, K_ESC, K_F7});
  second->activate();
  EXPECT_EQ(second->nExit(), WIN_CANCELLED);
  // The upper window goes first, because a lower one refuses to close.
  EXPECT_TRUE(second->close());
  EXPECT_TRUE(dialog->close());
  // The hot keys bound through the windows are gone with them.
  EXPECT_FALSE(term.hot_key(K_F5));
  EXPECT_FALSE(term.hot_key(K_F7));
  EXPECT_TRUE(device.script_done());
}

TEST_F(WindowTest, HotKeyBoundBeforeTheWindowComesBack) {
  int outer = 0;
  term.set_key(K_F5, [&](int) { ++outer; });
  auto dialog = LDLGSHOW(5, 5, 10, 40, "Teclas");
  dialog->setKey(K_F5, [](int) {});
  // Binding the same key twice must not store the window's own first handler as the one to give
  // back; the outer handler has to survive both.
  dialog->setKey(K_F5, [](int) {});
  dialog->close();
  ASSERT_TRUE(term.hot_key(K_F5));
  // Checks that the returned handler is the outer one and not just that some binding exists.
  term.run_hot_key(K_F5);
  EXPECT_EQ(outer, 1);
}

TEST_F(WindowTest, MenuClickWhileReadingRunsAtOnceAndKeepsTheInput) {
  RT().vars.assign("CNOME", Value(SPACE(10)), Where::program);
  auto main = LWindowMain::load();
  int clicked = 0;
  auto menu = LMenu::New(main);
  menu->menuItem("&Contar", [&](LMenuItem&, LDialog* w) {
    ++clicked;
    EXPECT_EQ(w, main.get());
  });
  ASSERT_TRUE(menu->create());
  GetList gets;
  gets.push_back(Get::variable(5, 10, "CNOME"));
  device.type("ab");
  // 1001 is the number of a menu's first item. The click falls between "b" and "c", so the final
  // "abc" shows that the text typed so far and the cursor were kept.
  device.choose(1001);
  device.type("c");
  device.key(K_ENTER);
  EXPECT_TRUE(main->readmodal(gets));
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(RT().vars.get("CNOME").as_text(), "abc       ");
  // The list is attached to the window only while the read runs.
  EXPECT_EQ(main->aGetList(), nullptr);
}

TEST_F(WindowTest, ReadWithPushButtonRevalidatesEveryInput) {
  RT().vars.assign("NQTD", Value(0), Where::program);
  RT().vars.assign("CNOME", Value(SPACE(5)), Where::program);
  auto dialog = LDLGSHOW(5, 5, 12, 50, "Dados");
  GetList gets;
  gets.push_back(Get::variable(6, 10, "CNOME"));
  gets.push_back(Get::variable(7, 10, "NQTD"));
  // The quantity must be above 0; the first reading leaves it by the button (end), so
  // only the re-validation catches it and the read starts again at the quantity.
  gets.back().valid = [](Get& g) { return g.edited_value().as_number() > 0; };
  // Its action calls end() on the window, just as the F9 handler below does, and it is F9 that the
  // script uses.
  auto ok = LButton::New({.top = 10,
                          .left = 10,
                          .caption = "Ok",
                          .action = [](LButton&, LDialog* w) { w->end(); },
                          .window = dialog,
                          .inputs = nullptr});
  ok->create();
  auto end_now = [&](int) { dialog->end(); };
  dialog->setKey(K_F9, end_now);
  device.type("joao");
  // Ends the read while the name is still active, so the rule on the quantity has not run yet. The
  // check afterwards finds 0, and "3" goes into the input where the read starts again.
  device.keys({K_F9});
  device.type("3");
  device.key(K_ENTER);
  dialog->readmodal(gets);
  EXPECT_EQ(RT().vars.get("NQTD").as_number(), 3);
  EXPECT_EQ(RT().vars.get("CNOME").as_text(), "joao ");
  EXPECT_TRUE(device.script_done());
  dialog->close();
}

TEST_F(WindowTest, UpperCaseInputsAndCancelledRead) {
  RT().vars.assign("CNOME", Value(SPACE(6)), Where::program);
  auto dialog = LDLGSHOW(5, 5, 12, 50, "Nome");
  // Typed letters are turned to upper case by the window's read, without a picture on the input.
  dialog->lGetUpperCase = true;
  dialog->setKey(K_F9, [&](int) { dialog->cancel(); });
  GetList gets;
  gets.push_back(Get::variable(6, 10, "CNOME"));
  device.type("ana");
  device.key(K_ENTER);
  dialog->readmodal(gets);
  EXPECT_EQ(RT().vars.get("CNOME").as_text(), "ANA   ");
  // A cancelled read leaves the value as it was and is not checked or started again.
  device.key(K_F9);
  dialog->readmodal(gets);
  EXPECT_EQ(dialog->nExit(), WIN_CANCELLED);
  EXPECT_EQ(RT().vars.get("CNOME").as_text(), "ANA   ");
  dialog->close();
}

TEST_F(WindowTest, PaletteEntries) {
  // The window layer set red, light grey and blue.
  EXPECT_EQ(LPALETTE("R"), long(term::rgb(255, 0, 0)));
  // Only the foreground counts; the part after the slash is ignored.
  EXPECT_EQ(LPALETTE("R+/B"), long(term::rgb(255, 0, 0)));
  EXPECT_EQ(LPALETTE("W"), long(term::rgb(239, 235, 222)));
  EXPECT_EQ(LPALETTE(" B* "), long(term::rgb(57, 109, 165)));
  const long bright_white = LPALETTE("W+");
  EXPECT_EQ(LPALETTE("W+"), bright_white);  // reading changes nothing
  const long yellow = LPALETTE("GR+");
  // Setting an entry returns its former colour, so a caller can put it back later.
  EXPECT_EQ(LPALETTE("GR+", term::rgb(1, 2, 3)), yellow);
  EXPECT_EQ(LPALETTE("GR+"), long(term::rgb(1, 2, 3)));
  // GR+ is entry 14 of the terminal's palette.
  EXPECT_EQ(term.palette(14), term::rgb(1, 2, 3));
  // An unknown colour name gives -1, which no RGB value can equal.
  EXPECT_EQ(LPALETTE("XY"), -1);
}

TEST_F(WindowTest, ClipboardIntoTheActiveInput) {
  RT().vars.assign("CNOME", Value(SPACE(8)), Where::program);
  RT().vars.assign("DDATA", Value(make_date(2023, 12, 31)), Where::program);
  term.set_key(K_F5, [](int) { LGETCLIPBOARD(); });
  term.set_key(K_F6, [](int) { LSETCLIPBOARD(); });
  GetList gets;
  gets.push_back(Get::variable(5, 10, "CNOME"));
  gets.push_back(Get::variable(6, 10, "DDATA"));
  // The clipboard holds Windows text, while variables use code page 850, so the accent must be
  // converted on the way in.
  term.set_clipboard(cp1252("João"));
  // F5 pastes into the name, Enter moves to the date, and F6 copies the date as it is shown.
  device.keys({K_F5, K_ENTER, K_F6, K_ENTER});
  READMODAL(gets);
  EXPECT_EQ(RT().vars.get("CNOME").as_text(), cp850("João    "));
  EXPECT_EQ(term.clipboard(), "31/12/2023");
  LSETCLIPBOARD(Value(12.5));
  EXPECT_EQ(term.clipboard(), "12.5");
  term.set_clipboard("ok");
  // With no input active, the clipboard text arrives as keys waiting to be read.
  LPASTECLIPBOARD();
  EXPECT_EQ(term.inkey(), 'o');
  EXPECT_EQ(term.inkey(), 'k');
}

TEST_F(WindowTest, ClickWithoutMenuOrToolbarIsReported) {
  expect_box();
  // No menu choice was made, so the event number lies outside the menu and toolbar ranges and the
  // diagnostic box appears; the key is still dropped.
  EXPECT_EQ(NAFTERINKEY(K_MENU_EVENT), 0);
  EXPECT_NE(next_box_text.find("nMenuChecker, nEvent:"), std::string::npos);
  EXPECT_EQ(NAFTERINKEY('a'), 'a');
}

TEST_F(WindowTest, StartUpSwitchShowsTheCallersPlace) {
  snapshot_on(K_F12, {0, 0, 24, 79});
  // Without the switch nothing is shown (a wait would find the script empty and fail).
  startup_notice(std::source_location::current());
  ui_state().params.push_back({"--", "MSG_ONINIT", ""});
  // F12 copies the screen while the dialog is open, and Enter then closes it.
  device.keys({K_F12, K_ENTER});
  startup_notice(std::source_location::current());
  // Stops the test before snapshots[0] is read if no copy was taken.
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_NE(snapshots[0].find("StartUpSwitchShowsTheCallersPlace"), std::string::npos);
  EXPECT_NE(snapshots[0].find("Linha "), std::string::npos);
  EXPECT_NE(snapshots[0].find("window_test.cpp"), std::string::npos);
  EXPECT_EQ(term.window_count(), 1);
}

TEST_F(WindowTest, StatusBarRefreshedByTheTimer) {
  auto main = LWindowMain::load();
  auto bar = LStatusBar::New(main);
  // The block is evaluated again at each redraw, which is what makes this part change while "fixo"
  // stays the same.
  bar->partAdd(Value(Callable([](std::span<const Value>) { return Value(TIME()); })), {}, {}, 8);
  bar->partAdd(Value("fixo"));
  ASSERT_TRUE(bar->create());
  // Creating the bar also starts the timer of its window; window_timer skips windows without one.
  EXPECT_EQ(main->nTimer(), 1);
  EXPECT_EQ(term.status_text(0, 1), "10:00:00");
  // The program only waits; the timer rewrites the clock part.
  device.pause(2500);
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_EQ(term.status_text(0, 1), "10:00:02");
  EXPECT_EQ(term.status_text(0, 2), "fixo");
}

}  // namespace
}  // namespace kv
