// Page 1 on the memory terminal over a loaded taxpayer: the monthly values of an income
// amount (Alt+U) open in their titled dialog, the reais and the dollars side by side.
#include "pages/pages.h"

#include <gtest/gtest.h>

#include <string>

#include "pages/pages_test_support.h"
#include "rt/names.h"
#include "screens/templates.h"
#include "term/keys.h"

namespace kv {
namespace {

using test::PageRows;

TEST_F(PageRows, MonthlyValuesOpenInTheirTitledDialog) {
  add(2, {{"CPF", Value(test::kCpf)},
          {"I1_1", Value("J")},
          {"I1_11", Value("S")},
          {"I1_2", Value("EMPRESA X")},
          {"I1_4", Value(1000.0)},
          {"I1_401", Value(1000.0)}});
  Declaration d(11);
  load(d);
  d.put("OPCIR_1", Value(11));
  std::string screen;
  term.set_after_key_hook([&](int key) {
    if (key == K_F9) {
      screen = term.dump();
      return 0;
    }
    return key;
  });
  device.keys({K_RIGHT, K_ALT_U, K_F9, K_ESC, K_ESC});  // on the income, its months, out
  MTELA(1);
  GTELA(1);
  term.set_after_key_hook({});
  EXPECT_TRUE(device.script_done());
  // The title in the top edge of the dialog's frame (cut to the dialog's width).
  EXPECT_NE(screen.find("┌ Valores Mensais - Alt B busca valo"), std::string::npos) << screen;
  // The headings of the three columns on one line, January's reais and dollars on another.
  const std::size_t heading = screen.find(" Mês ");
  ASSERT_NE(heading, std::string::npos) << screen;
  const std::string heading_line = screen.substr(heading, screen.find('\n', heading) - heading);
  EXPECT_NE(heading_line.find("REAL"), std::string::npos) << screen;
  EXPECT_NE(heading_line.find("DOLAR"), std::string::npos) << screen;
  const std::size_t january = screen.find("Janeiro");
  ASSERT_NE(january, std::string::npos) << screen;
  const std::string january_line = screen.substr(january, screen.find('\n', january) - january);
  EXPECT_NE(january_line.find("1.000,00"), std::string::npos) << screen;
  EXPECT_NE(january_line.find("188,05"), std::string::npos) << screen;  // at 5,3177 a dollar
  d.close_copies();
}

}  // namespace
}  // namespace kv
