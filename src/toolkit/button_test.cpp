// Push buttons on the memory terminal: captions and shortcuts, numbering and placement in
// the window, and buttons read inside a form (Enter presses, Left/Right move, a disabled
// button is passed, a click presses).
#include "toolkit/button.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/test_support.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class ButtonTest : public test::ToolkitTest {};

TEST_F(ButtonTest, CaptionShortcutAndPlace) {
  auto dialog = LDLGSHOW(5, 10, 15, 60, "Botoes");
  auto ok = LButton::New({.top = 7, .left = 12, .caption = "Ok"});
  auto yes = LButton::New({.top = -2, .left = 30, .caption = "&Sim", .window = dialog});
  EXPECT_EQ(ok->cCaption, "    Ok    ");
  EXPECT_EQ(ok->cShortcut(), "");
  EXPECT_EQ(ok->nRight(), 22);  // left + caption length
  EXPECT_EQ(ok->nBottom(), 7);
  EXPECT_EQ(yes->cCaption, "   &Sim   ");
  EXPECT_EQ(yes->cShortcut(), "S");
  EXPECT_EQ(yes->nRight(), 39);  // the "&" takes no cell
  EXPECT_EQ(yes->nTop(), 14);    // counted from the window's bottom
  EXPECT_EQ(ok->nButton(), 1);
  EXPECT_EQ(yes->nButton(), 2);
  EXPECT_EQ(dialog->aControls().size(), 2u);
  ASSERT_TRUE(ok->create());
  EXPECT_TRUE(ok->lCreate());
  EXPECT_EQ(term.cursor_col(), 23);  // the cursor goes to the cell after the button
  EXPECT_TRUE(ok->create());         // once per window
  dialog->close();
}

TEST_F(ButtonTest, ButtonsReadInAForm) {
  RT().vars.assign("CNOME", Value(SPACE(6)), Where::program);
  auto dialog = LDLGSHOW(5, 10, 15, 60, "Form");
  GetList gets;
  gets.push_back(Get::variable(6, 12, "CNOME"));
  std::vector<int> pressed;
  auto press = [&](LButton& b, LDialog*) { pressed.push_back(b.nButton()); };
  auto save = LButton::New({.top = 9,
                            .left = 12,
                            .caption = "&Gravar",
                            .action = press,
                            .window = dialog,
                            .inputs = &gets});
  auto off = LButton::New({.top = 9,
                           .left = 25,
                           .caption = "Apagar",
                           .action = press,
                           .window = dialog,
                           .inputs = &gets,
                           .enabled = false});
  auto quit = LButton::New({.top = 9,
                            .left = 38,
                            .caption = "Sair",
                            .action =
                                [&](LButton& b, LDialog* w) {
                                  press(b, w);
                                  w->end();
                                },
                            .window = dialog,
                            .inputs = &gets});
  for (auto& b : {save, off, quit}) b->create();
  ASSERT_EQ(gets.size(), 4u);
  EXPECT_EQ(gets[1].kind, "BUTTON");
  EXPECT_EQ(gets[1].name, "BUTTON__01");
  EXPECT_EQ(gets[3].name, "BUTTON__03");
  // Field, Enter to "Gravar" (pressed, the read goes on), Right passes the disabled
  // button to "Sair", Left back to "Gravar", Right again and Enter on "Sair" ends.
  device.type("ana");
  device.keys({K_ENTER, K_ENTER, K_RIGHT, K_LEFT, K_RIGHT, K_ENTER});
  dialog->readmodal(gets);
  EXPECT_EQ(pressed, (std::vector<int>{1, 3}));
  EXPECT_EQ(dialog->nLastButton, 3);
  EXPECT_EQ(dialog->nExit(), WIN_ENDED);
  EXPECT_EQ(RT().vars.get("CNOME").as_text(), "ana   ");
  EXPECT_FALSE(save->lHasFocus());
  EXPECT_TRUE(device.script_done());
  dialog->close();
}

TEST_F(ButtonTest, ClickPressesAndWhenRuleGuardsTheInput) {
  auto dialog = LDLGSHOW(5, 10, 15, 60, "Clique");
  GetList gets;
  bool allowed = false;
  int pressed = 0;
  auto guarded = LButton::New({.top = 8,
                               .left = 12,
                               .caption = "Um",
                               .action = [&](LButton&, LDialog*) { ++pressed; },
                               .window = dialog,
                               .inputs = &gets,
                               .when = [&] { return allowed; }});
  auto quit = LButton::New({.top = 8,
                            .left = 30,
                            .caption = "Fim",
                            .action = [](LButton&, LDialog* w) { w->end(); },
                            .window = dialog,
                            .inputs = &gets});
  guarded->create();
  quit->create();
  // The guarded button is passed; the click on it still presses it (the terminal button
  // acts), then Enter on "Fim" ends.
  device.click(8, 15);
  device.key(K_ENTER);
  dialog->readmodal(gets);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(dialog->nLastButton, 2);
  allowed = true;
  device.keys({K_ENTER, K_DOWN, K_ENTER});
  dialog->readmodal(gets);
  EXPECT_EQ(pressed, 2);
  dialog->close();
}

}  // namespace
}  // namespace kv
