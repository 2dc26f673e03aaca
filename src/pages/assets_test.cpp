// Page 5 on the memory terminal over a loaded taxpayer: the estate form drawn again in its
// new layout as soon as an answer changes it, with the keys typed next landing in the
// fields that layout shows; both lists of assets and debts on screen whichever grid runs.
#include "pages/pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/pages_test_support.h"
#include "rt/date.h"
#include "rt/names.h"
#include "rt/text.h"
#include "screens/templates.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/uistate.h"

namespace kv {
namespace {

using test::PageRows;

// Answering "S" to the final estate question shows the final layout while the next field
// is read, and the form goes on from there: the executor and the partner's answer land in
// their own fields, not in the head of a form started again from the top.
TEST_F(PageRows, EstateFormTakesItsFinalLayoutAsSoonAsItIsChosen) {
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(57));
  d.put("DECFINAL", Value("N"));
  d.put("ANOOBITO", Value(2022));
  d.put("INDSFIM", Value("S"));
  d.put("INDSOBRE", Value("N"));
  d.put("INDPES", Value(" "));
  d.put("DECJUDI", Value("S"));
  d.put("DATAPARTI", Value(make_date(2023, 5, 10)));
  std::vector<std::string> screens;
  term.set_after_key_hook([&](int key) {
    screens.push_back(term.dump());
    return key;
  });
  device.keys({'S', K_ENTER});      // final estate declaration
  device.keys({K_ENTER});           // the year of death as it is
  device.keys({K_ENTER, K_ENTER});  // assets still to inventory: as they are, and the notice
  device.keys({K_ENTER});           // no additional sharing
  device.type("22233344405\r");     // the executor's CPF
  device.type("FULANO DE TAL\r");   // and name
  device.keys({'N', K_ENTER});      // the spouse is no partner in the estate
  device.keys({K_ESC});
  MTELA(5);
  GTELA(5);
  term.set_after_key_hook({});
  EXPECT_TRUE(device.script_done());
  // The screen as the year of death is asked: the final layout's rows are there.
  ASSERT_GE(screens.size(), 3u);
  EXPECT_NE(screens[2].find("Cônjugue meeiro(a)?"), std::string::npos) << screens[2];
  EXPECT_NE(screens[2].find("Partilha Judicial"), std::string::npos) << screens[2];
  EXPECT_EQ(TRIM(d.text("DECFINAL")), "S");
  EXPECT_EQ(int_value("ANOOBITO"), 2022);
  EXPECT_EQ(TRIM(d.text("CPFINVENT")), "22233344405");
  EXPECT_EQ(TRIM(d.text("NOMINVENT")), "FULANO DE TAL");
  EXPECT_EQ(TRIM(d.text("MEEIRO")), "N");
  d.close_copies();
}

// Tab from the assets grid to the debts grid: the assets stay on screen, headings and
// rows, while the debts grid runs, and so do the debts when Shift+Tab goes back.
TEST_F(PageRows, BothListsShowWhicheverGridRuns) {
  add(4, {{"CPF", Value(test::kCpf)}, {"I7_1", Value(1)}, {"I7_2", Value("CASA NA PRAIA")}});
  add(5, {{"CPF", Value(test::kCpf)}, {"I8_1", Value(1)}, {"I8_2", Value("FINANCIAMENTO CASA")}});
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(51));
  std::vector<std::string> screens;
  term.set_after_key_hook([&](int key) {
    screens.push_back(term.dump());
    return key;
  });
  device.keys({K_TAB, K_SH_TAB, K_ESC});  // to the debts, back to the assets, and out
  MTELA(5);
  GTELA(5);
  term.set_after_key_hook({});
  EXPECT_TRUE(device.script_done());
  ASSERT_EQ(screens.size(), 3u);
  for (const std::string& screen : {screens[1], screens[2]}) {
    EXPECT_NE(screen.find("│Item Discriminação, data aquisição ou venda"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("CASA NA PRAIA"), std::string::npos) << screen;
    EXPECT_NE(screen.find("│Item  Discriminação"), std::string::npos) << screen;
    EXPECT_NE(screen.find("FINANCIAMENTO CASA"), std::string::npos) << screen;
  }
  d.close_copies();
}

}  // namespace
}  // namespace kv
