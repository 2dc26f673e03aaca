// The SELIC rates form and list on the memory terminal, reached through the main menu's
// option 28: the dialog as the user sees it, months, years and rates the table may not
// hold refused with their reason and nothing stored, a sound rate kept (in its row, or
// in a new one), and the box of the last twelve months, or why a damaged table has none.
#include "shell/selic_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dbf/workspace.h"
#include "rt/runtime.h"
#include "shell/dispatcher.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "term/keys.h"
#include "term/memory.h"

namespace kv {
namespace {

using test::ShellTest;
using Rows = std::vector<std::pair<std::string, double>>;

class SelicForm : public ShellTest {
 protected:
  SelicForm() {
    scoped.clock().set(make_date(2024, 8, 20), 10 * 3600 * 1000);
    // July is not published yet: its row has no rate.
    fill({{"202405", 0.83}, {"202406", 0.79}, {"202407", 0}});
  }
  void fill(const Rows& rows) {
    dbf::Error error;
    const std::string file = (program / "UFIRM.DBF").string();
    ASSERT_TRUE(dbf::Table::create(file, shipped_structure("UFIRM")->fields, error))
        << error.message;
    auto t = dbf::Table::open(file, dbf::Mode::exclusive, error);
    ASSERT_TRUE(t) << error.message;
    for (const auto& [month, rate] : rows) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put("ANOMES", Value(month)));
      ASSERT_TRUE(t->put("TJM", Value(rate)));
    }
    ASSERT_TRUE(t->commit());
  }
  // The table made again with other rows.
  void refill(const Rows& rows) {
    areas.close_all();
    for (const auto& e : std::filesystem::directory_iterator(program))
      if (e.path().stem() == "UFIRM") std::filesystem::remove(e.path());
    fill(rows);
  }
  // The table's rows as an independent walk of the file reads them.
  Rows table() {
    Rows rows;
    dbf::Error error;
    auto t = dbf::Table::open((program / "UFIRM.DBF").string(), dbf::Mode::shared, error);
    EXPECT_TRUE(t) << error.message;
    if (!t) return rows;
    for (t->go_top(); !t->eof(); t->skip(1))
      rows.push_back({TRIM(t->get("ANOMES").as_text()), t->get("TJM").as_number()});
    return rows;
  }
  std::string shown(int top, int left, int bottom, int right) {
    return term::dump_frame(device.last_frame(), top, left, bottom, right);
  }
};

TEST_F(SelicForm, OpensOnTheFirstMonthStillWithoutARate) {
  EXPECT_THROW(MENUSELECT(28, 1, 0), term::ScriptExhausted);
  EXPECT_EQ(shown(0, 0, 3, 24), R"(
┌───────────────────────┐
│ Mês  7 Julho     2024 │
│Selic   1,00 %         │
└───────────────────────┘)");
}

TEST_F(SelicForm, ImpossibleMonthsYearsAndRatesAreRefusedAndNothingIsStored) {
  struct Case {
    const char* typed;  // the keys of the form, up to the refused input
    const char* box;
  };
  const Case cases[] = {
      {"13\r", "Mês inválido: 13. O mês vai de 1 a 12."},
      {"\r1990\r", "Ano inválido: 1990. A tabela da Selic vai de 1995 até 2024."},
      {"\r\r55\r",
       "A taxa da Selic de 55,00% ao mês é absurda: informe a taxa do mês em "
       "percentual (por exemplo 0,83)."},
      {"\r\r0\r", "A taxa da Selic de 07/2024 deve ser maior que zero (informada: 0,00%)."},
      {"09\r\r\r",
       "O mês 09/2024 está fora da tabela da Selic, que vai de 01/1995 até o mês "
       "atual (08/2024)."},
  };
  const Rows before = table();
  for (const Case& c : cases) {
    clear_box();
    device.type(c.typed);
    device.keys({K_ENTER, K_ESC});  // the error box, then leave the form
    CAD_UFIR(1);
    EXPECT_EQ(last_box(), c.box) << c.typed;
    EXPECT_EQ(table(), before) << c.typed;
  }
}

TEST_F(SelicForm, ASoundRateIsKeptInItsMonthOrInANewOne) {
  struct Case {
    const char* typed;
    std::vector<int> answers;  // to "Confirma a alteração?"
    Rows after;
  };
  const Case cases[] = {
      // July takes its rate in its own row.
      {"\r\r0,91\r", {'S'}, {{"202405", 0.83}, {"202406", 0.79}, {"202407", 0.91}}},
      // No: the form stays; the second pass is confirmed.
      {"\r\r0,91\r",
       {'N', K_ENTER, K_ENTER, K_ENTER, 'S'},
       {{"202405", 0.83}, {"202406", 0.79}, {"202407", 0.91}}},
      // Cancel leaves without storing.
      {"\r\r0,91\r", {K_ESC}, {{"202405", 0.83}, {"202406", 0.79}, {"202407", 0}}},
      // May looked up (its rate shown) and changed; August appended.
      {"05\r\r0,85\r", {'S'}, {{"202405", 0.85}, {"202406", 0.79}, {"202407", 0}}},
      {"08\r\r0,87\r",
       {'S'},
       {{"202405", 0.83}, {"202406", 0.79}, {"202407", 0}, {"202408", 0.87}}},
  };
  for (const Case& c : cases) {
    refill({{"202405", 0.83}, {"202406", 0.79}, {"202407", 0}});
    device.type(c.typed);
    for (int key : c.answers) device.key(key);
    EXPECT_NO_THROW(CAD_UFIR(1)) << c.typed << " " << c.answers.front();
    EXPECT_EQ(table(), c.after) << c.typed;
  }
}

TEST_F(SelicForm, TheLastTwelveMonthsAreListedFromTheMenu) {
  device.key(K_ENTER);
  MENUSELECT(28, 2, 0);
  EXPECT_EQ(last_box("|"), "Mês  Ano  Valor|05  2024    0.83|06  2024    0.79");
  // A damaged table lists nothing and says why.
  refill({{"202405", 0.83}, {"202406", 55}});
  device.key(K_ENTER);
  MENUSELECT(28, 2, 0);
  EXPECT_EQ(last_box("|"),
            "A tabela da Selic não pode ser listada: o mês 06/2024 tem a taxa 55,00%, impossível.");
}

}  // namespace
}  // namespace kv
