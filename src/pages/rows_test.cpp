// The row work of the pages on a real taxpayer folder loaded into working copies: the
// payment of a direct donation, the carnê-leão months of removed dependants, the rebuild
// of the heirs' shares, the month grid of page 2 that only displays the numbers, and the
// variable-income statement written back into the stored lines.
#include "pages/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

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
#include "tax/calc.h"
#include "tax/varincome.h"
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

// A stored variable-income line: statement line, kind, person, January's value.
struct StoredLine {
  int line;
  std::string kind;
  std::string person;
  double january;
  bool operator==(const StoredLine&) const = default;
};

// The statement of the kind shown replaces only the lines of that kind of the person
// edited; the lines of the other kind, of the dependants and the capital gains stay. An
// all-zero statement leaves no line; the day-trade statement stores no line 27 or 28.
TEST_F(PageRows, TheStatementReplacesOnlyThePersonsLinesOfItsKind) {
  constexpr const char* kDependant = "98765432100";
  auto line = [&](int number, const char* kind, const char* person, double january) {
    add(7, {{"CPF", Value(kCpf)},
            {"TIPO_BEM", Value(4)},
            {"RVAR_NRO", Value(number)},
            {"DAY_TRADE", Value(kind)},
            {"CPF_DEPE", Value(person)},
            {"REC_MES01", Value(january)}});
  };
  line(1, "1", "", 100);
  line(1, "1", kDependant, 300);
  line(1, "2", "", 50);
  add(7, {{"CPF", Value(kCpf)}, {"TIPO_BEM", Value(1)}, {"BEM_NRO", Value(1)}});
  Declaration d(11);
  load(d);
  auto stored = [&] {
    std::vector<StoredLine> out;
    for (const auto& r : rows(d, 7, {"TIPO_BEM", "RVAR_NRO", "DAY_TRADE", "CPF_DEPE", "REC_MES01"}))
      if (r[0].as_number() == 4)
        out.push_back(
            {int(r[1].as_number()), TRIM(r[2].as_text()), TRIM(r[3].as_text()), r[4].as_number()});
    std::sort(out.begin(), out.end(), [](const StoredLine& a, const StoredLine& b) {
      return std::tie(a.kind, a.person, a.line) < std::tie(b.kind, b.person, b.line);
    });
    return out;
  };
  // January's gain of line 1 typed over the stored 100,00.
  auto type_january = [](std::string_view kind, int line, const char* text) {
    put_value(var::DAY_TRADE, Value(std::string(kind)));
    put_value("CPF_DEPE", Value(std::string(11, ' ')));
    tax::PRENCHE_MAT(kind, "");
    const ArrayRef m = array_value(kind == tax::kFunds ? "MRENFIN" : var::MRENVAR);
    (*(*m)[std::size_t(line - 1)].as_array())[1] = Value(text);
    tax::SOMA_RENVAR();
  };

  type_january(tax::kOrdinary, 1, "      1.000,00");
  ASSERT_TRUE(GRAVA_RV());
  const std::vector<StoredLine> ordinary = {
      {1, "1", "", 1000}, {14, "1", "", 1000}, {16, "1", "", 1000},       {18, "1", "", 150},
      {20, "1", "", 150}, {27, "1", "", 150},  {1, "1", kDependant, 300}, {1, "2", "", 50},
  };
  auto sorted = [](std::vector<StoredLine> v) {
    std::sort(v.begin(), v.end(), [](const StoredLine& a, const StoredLine& b) {
      return std::tie(a.kind, a.person, a.line) < std::tie(b.kind, b.person, b.line);
    });
    return v;
  };
  EXPECT_EQ(stored(), sorted(ordinary));
  // The summary takes the stored lines: the gain is the year's exclusively taxed base.
  recompute(Change::gains);
  EXPECT_DOUBLE_EQ(number_value(var::LUCRRVA), 1000);
  EXPECT_DOUBLE_EQ(number_value(var::I4_03), 1000);

  // Day trade: its tax paid (line 28) belongs to the ordinary statement and is not kept.
  type_january(tax::kDayTrade, 28, "         99,00");
  ASSERT_TRUE(GRAVA_RV());
  for (const StoredLine& l : stored())
    if (l.kind == "2") {
      EXPECT_LT(l.line, 27) << l.line;
    }
  EXPECT_EQ(rows(d, 7, {"TIPO_BEM"}).size(), 1u + stored().size());

  // Everything of the holder's ordinary statement cleared: none of its lines is left.
  put_value(var::DAY_TRADE, Value("1"));
  tax::ZER_RENVAR(tax::kOrdinary);
  ASSERT_TRUE(GRAVA_RV());
  const std::vector<StoredLine> left = stored();
  for (const StoredLine& l : left) EXPECT_FALSE(l.kind == "1" && l.person.empty()) << l.line;
  EXPECT_NE(std::find(left.begin(), left.end(), StoredLine{1, "1", kDependant, 300}), left.end());
}

}  // namespace
}  // namespace kv
