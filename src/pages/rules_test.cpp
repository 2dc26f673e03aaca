// Rules of the page fields that show what the engine refuses: an outgoing herd field that
// leaves the final stock below zero is refused with its warning.
#include <gtest/gtest.h>

#include "pages/bodies.h"
#include "screens/pageforms.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"
#include "toolkit/get.h"

namespace kv {
namespace {

TEST(PageRules, HerdStockNeverBelowZero) {
  testing::TaxFixture f;
  f.set("TEMRURAL", Value("S"));
  f.set("CATVATUAL", Value("S"));
  f.set("I7_1B", Value(10));
  f.set("I7_4B", Value(12));
  page::register_page_rules();
  const FieldRule* rule = find_field_rule("CALCRUR15");
  ASSERT_NE(rule, nullptr);
  Get sold = Get::variable(10, 40, "I7_4B", "@E 999,999");
  f.device.keys({K_ENTER});
  EXPECT_FALSE((*rule)(sold));
  EXPECT_EQ(f.last_box(), "Atenção! Estoque Final negativo");
  Get sold_again = Get::variable(10, 40, "I7_4B", "@E 999,999");
  f.set("I7_4B", Value(8));
  EXPECT_TRUE((*rule)(sold_again));
}

}  // namespace
}  // namespace kv
