// Status bars on the memory terminal: parts and their widths, callback parts refreshed by
// the window timer on the virtual clock while static parts are left alone, bars without
// parts, and the bar recreated with its texts after a font change.
#include "toolkit/statusb.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/messages.h"
#include "toolkit/test_support.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class StatusBarTest : public test::ToolkitTest {
 protected:
  Value clock_part() {
    return Value(Callable([this](std::span<const Value>) {
      ++clock_reads;
      return Value(TIME());
    }));
  }
  int clock_reads = 0;
};

TEST_F(StatusBarTest, PartsAreNumberedAndTakeTheirTextsWidth) {
  auto bar = LSBDRAW({Value("Pasta: C:\\DADOS"), Value(SPACE(20)), Value(12)});
  ASSERT_EQ(bar->aPart().size(), 3u);
  EXPECT_EQ(bar->aPart()[0]->nIndex, 1);
  EXPECT_EQ(bar->aPart()[2]->nIndex, 3);
  EXPECT_EQ(bar->aPart()[0]->nWidth, 15);
  EXPECT_EQ(bar->aPart()[1]->nWidth, 20);
  EXPECT_EQ(term.status_parts(0), 3);
  EXPECT_EQ(term.status_text(0, 1), "Pasta: C:\\DADOS");
  EXPECT_EQ(term.status_text(0, 3), "12");
  EXPECT_EQ(bar->nWnd(), 0);
  EXPECT_EQ(LWindowMain::load()->oStatusBar, bar);
  // A part without a text is not added.
  EXPECT_EQ(bar->partAdd(Value()), nullptr);
  bar->aPart()[1]->setText(Value("trocado"));
  EXPECT_EQ(term.status_text(0, 2), "trocado");
  bar->destroy();
  EXPECT_FALSE(term.has_status_bar(0));
  EXPECT_TRUE(bar->aPart().empty());
}

TEST_F(StatusBarTest, CallbackPartShowsTheTimeEverySecondWithoutTheProgram) {
  auto main = LWindowMain::load();
  auto bar = LStatusBar::New(main);
  bar->partAdd(Value("Pronto"));
  bar->partAdd(clock_part(), "Hora", {}, 8);
  ASSERT_TRUE(bar->create());
  EXPECT_EQ(main->nTimer(), 1);
  EXPECT_EQ(term.status_text(0, 2), "10:00:00");
  // The program sits in a key wait; the timer rewrites the clock part each second.
  std::vector<std::string> seen;
  term.set_key(K_F12, [&](int) { seen.push_back(term.status_text(0, 2)); });
  device.pause(1000);
  device.key(K_F12);
  device.pause(1000);
  device.key(K_F12);
  device.pause(3000);
  device.key(K_F12);
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_EQ(seen, (std::vector<std::string>{"10:00:01", "10:00:02", "10:00:05"}));
  EXPECT_EQ(term.status_text(0, 1), "Pronto");
}

TEST_F(StatusBarTest, StaticPartsAreNotRewritten) {
  auto main = LWindowMain::load();
  auto bar = LStatusBar::New(main);
  bar->partAdd(Value("fixo"));
  bar->partAdd(clock_part());
  bar->create();
  bar->draw();
  // Someone else wrote into the static part: a redraw does not touch it, but the clock
  // part is asked again.
  term.set_status_text(0, 1, "outro");
  const int reads = clock_reads;
  main->sbDraw();
  EXPECT_EQ(term.status_text(0, 1), "outro");
  EXPECT_GT(clock_reads, reads);
}

TEST_F(StatusBarTest, BarWithoutPartsStartsNoTimer) {
  auto dialog = LDLGSHOW(5, 5, 15, 60, "Sem partes");
  auto bar = LSBDRAW();
  EXPECT_EQ(bar->oParent(), dialog);
  EXPECT_TRUE(term.has_status_bar(dialog->nWnd()));
  EXPECT_EQ(dialog->nTimer(), -1);
  dialog->close();
}

TEST_F(StatusBarTest, FontChangeRecreatesTheBarWithItsTexts) {
  auto main = LWindowMain::load();
  auto bar = LStatusBar::New(main);
  bar->partAdd(Value("um"));
  bar->partAdd(Value("dois"));
  bar->create();
  bar->aPart()[1]->setText(Value("novo"));
  term.set_desktop(1280, 27 * 32);
  ASSERT_TRUE(LMAXSCREEN());
  EXPECT_EQ(term.status_parts(0), 2);
  EXPECT_EQ(term.status_text(0, 1), "um");
  EXPECT_EQ(term.status_text(0, 2), "novo");
}

TEST_F(StatusBarTest, ClosedWindowDropsItsBar) {
  auto dialog = LDLGSHOW(5, 5, 15, 60, "Janela");
  auto bar = LSBDRAW({Value("dentro")});
  set_OSB(bar);
  dialog->close();
  EXPECT_TRUE(bar->aPart().empty());
  // A hint after the close goes to a new bar on the window now active.
  MENS(0, "fora");
  EXPECT_EQ(term.status_text(0, 1), "fora");
}

}  // namespace
}  // namespace kv
