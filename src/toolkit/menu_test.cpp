// Native menus on the memory terminal: command ids in the order items are added, walking
// the bar by keys and by clicks, unknown and disabled ids, items without an action, and
// clicks routed to the window whose bar they came from.
#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/test_support.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class MenuTest : public test::ToolkitTest {
 protected:
  std::vector<std::string> ran;
  MenuAction record(std::string name) {
    return [this, name](LMenuItem& item, LDialog* window) {
      ran.push_back(name + "@" + std::to_string(window ? window->nWnd() : -1) + "#" +
                    std::to_string(item.nSequence));
    };
  }
  // The main window's bar: "Arquivo" (1001: Abrir 1002, separator, Sair 1003) and the
  // command "Ajuda" (1004).
  std::shared_ptr<LMenu> file_menu() {
    auto menu = LMenu::New(LWindowMain::load());
    menu->subMenu("&Arquivo");
    menu->menuItem("&Abrir", record("abrir"));
    menu->separator();
    menu->menuItem("&Sair", record("sair"));
    menu->endMenu();
    menu->menuItem("A&juda", record("ajuda"));
    EXPECT_TRUE(menu->create());
    return menu;
  }
  // Screen rows -1 to 4, columns 0-20, as shown 100 ms into the next wait.
  std::string shown;
  void keep_screen_in_next_wait() {
    term.set_timer_hook([this](int) {
      shown = term.dump(-1, 0, 4, 20);
      term.kill_timer(0);
    });
    term.set_timer(0, 100);
    device.pause(150);
  }
};

TEST_F(MenuTest, IdsFollowTheOrderOfAddingWhateverTheNesting) {
  auto menu = LMenu::New();
  std::vector<int> ids;
  menu->subMenu("&Um");
  ids.push_back(menu->oItem()->nSequence);
  ids.push_back(menu->menuItem("1.1", record("x"))->nSequence);
  menu->subMenu("1.2");
  ids.push_back(menu->oItem()->nSequence);
  ids.push_back(menu->menuItem("1.2.1", record("x"))->nSequence);
  ids.push_back(menu->menuItem("1.2.2", record("x"))->nSequence);
  menu->endMenu();
  ids.push_back(menu->menuItem("1.3", record("x"))->nSequence);
  menu->endMenu();
  ids.push_back(menu->menuItem("Dois", record("x"))->nSequence);
  menu->subMenu("&Tres");
  ids.push_back(menu->oItem()->nSequence);
  ids.push_back(menu->menuItem("3.1", record("x"))->nSequence);
  ids.push_back(menu->menuItem("3.2", record("x"))->nSequence);
  menu->endMenu();
  EXPECT_EQ(ids, (std::vector<int>{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010}));
  EXPECT_EQ(menu->nCount(), 1010);
  // The tree: three top-level items, the nested ones below their submenu.
  ASSERT_EQ(menu->aItem().size(), 3u);
  EXPECT_EQ(menu->aItem()[0]->aItems.size(), 3u);
  EXPECT_EQ(menu->aItem()[0]->aItems[1]->aItems.size(), 2u);
  EXPECT_EQ(menu->find(1005)->cPrompt, "1.2.2");
  EXPECT_EQ(menu->find(1010)->cPrompt, "3.2");
  EXPECT_EQ(menu->find(1011), nullptr);
  EXPECT_EQ(LMENULAST(), menu);
}

TEST_F(MenuTest, BarDrawnWithItsSubmenuAndSeparator) {
  file_menu();
  device.key(K_MENU_ACTIVATE);
  keep_screen_in_next_wait();
  device.keys({K_ESC, K_ESC});
  LACTIVATE();
  EXPECT_EQ(shown, R"(
 Arquivo  Ajuda
┌────────┐
│ Abrir  │
├────────┤
│ Sair   │
└────────┘)");
}

TEST_F(MenuTest, WalkedByKeys) {
  file_menu();
  device.keys({K_MENU_ACTIVATE, K_DOWN, K_ENTER});   // Arquivo opens; Down to Sair
  device.keys({K_MENU_ACTIVATE, 'a'});               // hot letter of Abrir
  device.keys({K_MENU_ACTIVATE, K_RIGHT, K_ENTER});  // the command Ajuda
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_EQ(ran, (std::vector<std::string>{"sair@0#1003", "abrir@0#1002", "ajuda@0#1004"}));
}

TEST_F(MenuTest, WalkedByClicks) {
  file_menu();
  device.click(-1, 3);   // opens Arquivo
  device.click(3, 3);    // Sair (row 1 Abrir, row 2 the separator)
  device.click(-1, 11);  // the command on the bar runs at once
  device.choose(1002);   // a click on an item delivered by id
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_EQ(ran, (std::vector<std::string>{"sair@0#1003", "ajuda@0#1004", "abrir@0#1002"}));
}

TEST_F(MenuTest, UnknownAndDisabledIdsDoNothing) {
  auto menu = file_menu();
  menu->event(1999);
  device.choose(1999);
  LMenuItem* sair = menu->find(1003);
  EXPECT_TRUE(sair->lEnable(false));
  EXPECT_FALSE(term.item_enabled(menu->nMenu(), 1003));
  device.choose(1003);
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_TRUE(ran.empty());
  sair->enable();
  device.choose(1003);
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_EQ(ran, (std::vector<std::string>{"sair@0#1003"}));
  // Clicks do nothing while lCallEvent is off.
  menu->lCallEvent = false;
  menu->event(1003);
  EXPECT_EQ(ran.size(), 1u);
}

TEST_F(MenuTest, DisabledItemIsBuiltDisabled) {
  auto menu = LMenu::New();
  menu->menuItem("Fechado", record("x"), false);
  menu->create();
  EXPECT_FALSE(term.item_enabled(menu->nMenu(), 1001));
  EXPECT_FALSE(menu->find(1001)->lEnable());
}

TEST_F(MenuTest, ItemWithoutActionIsReported) {
  auto menu = LMenu::New();
  menu->menuItem("Nada", MenuAction{});
  menu->create();
  std::string box;
  term.set_timer_hook([&](int) {
    box = term.dump(0, 0, 24, 79);
    term.kill_timer(0);
  });
  term.set_timer(0, 100);
  device.choose(1001);
  device.pause(150);
  device.keys({K_ENTER, K_ESC});
  LACTIVATE();
  EXPECT_NE(box.find("Error!! Action is not defined in menuItem"), std::string::npos);
}

TEST_F(MenuTest, ClickGoesToTheWindowWhoseBarItCameFrom) {
  auto main_menu = LMenu::New(LWindowMain::load());
  main_menu->menuItem("&Principal", record("principal"));
  main_menu->create();
  auto dialog = LDLGSHOW(5, 5, 15, 60, "Dialogo");
  auto dialog_menu = LMenu::New(dialog);
  dialog_menu->menuItem("&Local", record("local"));
  dialog_menu->create();
  EXPECT_EQ(LMENUACTIVE(), dialog_menu);
  EXPECT_EQ(LMENULIST().size(), 2u);
  // Both items have id 1001: a click on the main window's bar runs the main item.
  device.click(-1, 3);
  device.choose(1001);  // the topmost window's bar has the id
  device.key(K_ESC);
  LACTIVATE();
  EXPECT_EQ(ran, (std::vector<std::string>{"principal@0#1001",
                                           "local@" + std::to_string(dialog->nWnd()) + "#1001"}));
  dialog->close();
  EXPECT_EQ(LMENUACTIVE(), main_menu);
}

}  // namespace
}  // namespace kv
