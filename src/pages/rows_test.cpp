// The row work of the pages on a real taxpayer folder loaded into working copies: the
// payment of a direct donation, the carnê-leão months of removed dependants, the rebuild
// of the heirs' shares, and the month grid of page 2 that only displays the numbers.
#include "pages/rows.h"

#include <gtest/gtest.h>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "pages/income.h"
#include "pages/pages_test_support.h"
#include "rt/named.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using test::kCpf;
using test::PageRows;

TEST_F(PageRows, ADonationBecomesAPaymentRow) {
  Declaration d(11);
  load(d);
  ASSERT_TRUE(add_payment("Idoso Nacional ", "19.091.758/0001-00", 49, 123.45));
  const auto payments = rows(d, 6, {"CPF", "I6_1", "I6_2", "I6_3", "I6_4"});
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0][0].as_text(), kCpf);
  EXPECT_EQ(TRIM(payments[0][1].as_text()), "Idoso Nacional");
  EXPECT_EQ(payments[0][2].as_text(), "19.091.758/0001-00");
  EXPECT_EQ(payments[0][3].as_number(), 49);
  EXPECT_DOUBLE_EQ(payments[0][4].as_number(), 123.45);
}

// A dependant the month grid still offers (code below 98, 97 included) keeps his months;
// a removed one, and a person of another code, lose theirs; the holder's row stays.
TEST_F(PageRows, MonthsOfRemovedDependantsAreDeleted) {
  add(3, {{"CPF", Value(kCpf)}, {"CPFDEPEN", Value("22233344405")}, {"CODIDEPEN", Value(21)}});
  add(3, {{"CPF", Value(kCpf)}, {"CPFDEPEN", Value("33344455506")}, {"CODIDEPEN", Value(97)}});
  add(3, {{"CPF", Value(kCpf)}, {"CPFDEPEN", Value("44455566607")}, {"CODIDEPEN", Value(100)}});
  for (const char* who : {"", "22233344405", "33344455506", "44455566607", "55566677708"})
    add(12, {{"CPF", Value(kCpf)}, {"CPFDEPEN", Value(who)}, {"I2_101", Value(10.0)}});
  Declaration d(11);
  load(d);
  EXPECT_EQ(remove_orphan_months(), 2);
  std::vector<std::string> kept;
  for (const auto& r : rows(d, 12, {"CPFDEPEN"})) kept.push_back(TRIM(r[0].as_text()));
  EXPECT_EQ(kept, (std::vector<std::string>{"", "22233344405", "33344455506"}));
}

TEST_F(PageRows, OnlyHeirsAreCountedAsHeirs) {
  add(3, {{"CPF", Value(kCpf)},
          {"NOMEDEPEN", Value("HERDEIRO UM")},
          {"CPFHERDE", Value("222.333.444-05")},
          {"CODIDEPEN", Value(100)},
          {"PERCENT", Value(60.0)}});
  add(3, {{"CPF", Value(kCpf)},
          {"NOMEDEPEN", Value("HERDEIRA DOIS")},
          {"CPFHERDE", Value("333.444.555-06")},
          {"CODIDEPEN", Value(100)},
          {"PERCENT", Value(40.0)}});
  add(3, {{"CPF", Value(kCpf)}, {"NOMEDEPEN", Value("FILHO")}, {"CODIDEPEN", Value(21)}});
  Declaration d(11);
  load(d);
  EXPECT_EQ(count_heirs(), 2);
}

// The grid shows the numbers as text (blank for 0) and gives back exactly the numbers.
TEST_F(PageRows, MonthGridKeepsTheNumbers) {
  Declaration d(11);
  load(d);
  d.put(family_name("I2_", "1", 3), Value(1234.56));
  d.put(family_name("I2_", "5", 12), Value(0.01));
  load_month_grid();
  Value grid = d.get("REC_MENSAL");
  auto cell = [&](int month, int col) {
    return (*(*grid.as_array())[static_cast<size_t>(month - 1)]
                 .as_array())[static_cast<size_t>(col - 1)]
        .as_text();
  };
  EXPECT_EQ(cell(3, 2), "   1.234,56");
  EXPECT_EQ(cell(1, 2), std::string(11, ' '));
  // The user types over a cell; storing reads every cell back.
  (*(*grid.as_array())[0].as_array())[1] = Value("      10,50");
  store_month_grid();
  EXPECT_DOUBLE_EQ(d.number(family_name("I2_", "1", 1)), 10.50);
  EXPECT_DOUBLE_EQ(d.number(family_name("I2_", "1", 3)), 1234.56);
  EXPECT_DOUBLE_EQ(d.number(family_name("I2_", "5", 12)), 0.01);
  EXPECT_DOUBLE_EQ(d.number(family_name("I2_", "2", 7)), 0.0);
}

}  // namespace
}  // namespace kv
