// Toolbars on the memory terminal: command ids counting separators, a button pressed
// again while its action runs is ignored, disabling and enabling keep each button's state.
#include "toolkit/toolbar.h"

#include <gtest/gtest.h>

#include "term/keys.h"
#include "toolkit/test_support.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class ToolBarTest : public test::ToolkitTest {};

TEST_F(ToolBarTest, IdsCountSeparatorsAndKindsAreRead) {
  auto bar = LToolBar::New(LWindowMain::load());
  ASSERT_TRUE(bar->create());
  LTBButton* first = bar->buttonAdd("Novo", {}, Value(3), Value("IMAGESYSTEM"));
  LTBButton* second = bar->buttonAdd("Abrir", {}, Value("abrir.bmp"));
  bar->separator(2);
  LTBButton* third = bar->buttonAdd("Sair", {}, {}, Value(2));
  EXPECT_EQ(first->nCommand, 2001);
  EXPECT_EQ(second->nCommand, 2002);
  EXPECT_EQ(third->nCommand, 2005);
  EXPECT_EQ(bar->nSeparator(), 2);
  EXPECT_EQ(first->nBitmapType, TB_IMAGESYSTEM);
  EXPECT_EQ(first->nButton, 3);
  EXPECT_EQ(second->nBitmapType, TB_IMAGE);  // an image without a kind
  EXPECT_EQ(third->nBitmapType, TB_IMAGEVIEW);
  EXPECT_EQ(LTBLAST(), bar);
  EXPECT_EQ(LTBACTIVE(), bar);
  EXPECT_TRUE(term.has_toolbar(0));
  bar->destroy();
  EXPECT_FALSE(term.has_toolbar(0));
  EXPECT_TRUE(bar->aButton().empty());
}

TEST_F(ToolBarTest, ButtonPressedDuringItsActionIsIgnored) {
  auto bar = LToolBar::New(LWindowMain::load());
  bar->create();
  int runs = 0;
  bool disabled_inside = false;
  bar->buttonAdd("Calcular", [&](LTBButton& b, LDialog* w) {
    ++runs;
    disabled_inside = !b.lEnable() && !b.oParent->lEnable && w == LWindowMain::load().get();
    // The user clicks the same button again while the action still works: the click is
    // taken and dropped, the next key waits.
    EXPECT_EQ(term.next_key(), 'x');
  });
  device.choose(2001);
  device.choose(2001);
  device.key('x');
  EXPECT_EQ(term.inkey(0), 'x');
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(disabled_inside);
  EXPECT_TRUE(bar->aButton()[0]->lEnable());  // enabled again afterwards
  device.choose(2001);
  device.key('x');
  device.key('x');
  EXPECT_EQ(term.inkey(0), 'x');
  EXPECT_EQ(runs, 2);
}

TEST_F(ToolBarTest, EnableGivesBackTheStatesBeforeDisable) {
  auto bar = LToolBar::New(LWindowMain::load());
  bar->create();
  bar->buttonAdd("Um", [](LTBButton&, LDialog*) {});
  bar->buttonAdd(
      "Dois", [](LTBButton&, LDialog*) {}, {}, {}, false);
  bar->disable();
  EXPECT_FALSE(bar->aButton()[0]->lEnable());
  bar->enable();
  EXPECT_TRUE(bar->aButton()[0]->lEnable());
  EXPECT_FALSE(bar->aButton()[1]->lEnable());
  bar->disable();
  bar->enable(true);
  EXPECT_TRUE(bar->aButton()[1]->lEnable());
}

TEST_F(ToolBarTest, ButtonsAddedBeforeTheBarExistsAreSentInOrder) {
  auto bar = LToolBar::New(LWindowMain::load());
  int pressed = 0;
  bar->buttonAdd("Um", [&](LTBButton&, LDialog*) { pressed = 1; });
  bar->separator();
  bar->buttonAdd("Dois", [&](LTBButton&, LDialog*) { pressed = 3; });
  ASSERT_TRUE(bar->create());
  device.choose(2003);
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_EQ(pressed, 3);
}

}  // namespace
}  // namespace kv
