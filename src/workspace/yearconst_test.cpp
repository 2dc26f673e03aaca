// Tax-year constants: every value as the edition fixes it, the month rule of the pairs,
// the band limits, the exempt retirement limits of the months and the dates, read the way the declaration values hold them.
#include "workspace/yearconst.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/vars.h"

namespace kv {
namespace {

struct NumberCase {
  const char* name;
  std::vector<double> values;  // one: a plain number; more: the array's elements
};

// The values exactly as published for the exercise.
const NumberCase kNumbers[] = {
    {"NBASEAN1", {24511.92}},
    {"NBASEAN2", {33919.80}},
    {"NBASEAN3", {45012.60}},
    {"NBASEAN4", {55976.16}},
    {"NDEDUAN1", {1838.39}},
    {"NDEDUAN2", {4382.38}},
    {"NDEDUAN3", {7758.32}},
    {"NDEDUAN4", {10557.13}},
    {"NBASEME1", {1903.99, 2112, 1}},
    {"NBASEME2", {2826.66, 2826.66}},
    {"NBASEME3", {3751.06, 3751.06}},
    {"NBASEME4", {4664.68, 4664.68}},
    {"NDEDUME1", {142.80, 158.40}},
    {"NDEDUME2", {354.80, 370.40}},
    {"NDEDUME3", {636.13, 651.73}},
    {"NDEDUME4", {869.36, 884.96}},
    {"NDEDURRA1", {142.79850, 158.40}},
    {"NDEDURRA2", {354.79725, 370.40}},
    {"NDEDURRA3", {636.12600, 651.73}},
    {"NDEDURRA4", {869.36000, 884.96}},
    {"NVALDEPANO", {2275.08}},
    {"NVALDEPEN", {189.59, 189.59}},
    {"NVALESCOL", {3561.50}},
    {"NVALAPOSE", {2112.00}},
    {"NVALAPOSA", {24511.92}},
    {"NDESCPRAD", {16754.34}},
    {"NMAXINSS", {1200.32}},
    {"NLIMAVOS", {24511.92}},
    {"TAB_DOLAR",
     {5.3177, 5.1140, 5.2237, 5.2975, 4.9449, 4.9097, 4.8216, 4.7951, 4.9806, 4.8683, 5.0619,
      4.8676}},
};

void expect_number(const Value& v, double expected, const std::string& what) {
  ASSERT_TRUE(v.is_number()) << what;
  EXPECT_DOUBLE_EQ(v.as_number(), expected) << what;
}

TEST(YearConstants, NumbersAndArraysInTheDeclarationValues) {
  ScopedRuntime rt;
  Scope values("declaration");
  install_year_constants(values, make_date(2024, 3, 15));
  for (const auto& c : kNumbers) {
    const Value* v = values.find(c.name);
    ASSERT_NE(v, nullptr) << c.name;
    if (c.values.size() == 1) {
      expect_number(*v, c.values[0], c.name);
      continue;
    }
    ASSERT_TRUE(v->is_array()) << c.name;
    const Array& items = *v->as_array();
    ASSERT_EQ(items.size(), c.values.size()) << c.name;
    for (std::size_t i = 0; i < items.size(); ++i)
      expect_number(items[i], c.values[i], std::string(c.name) + "[" + std::to_string(i + 1) + "]");
  }
}

TEST(YearConstants, MessageTextsAndDates) {
  ScopedRuntime rt;
  struct TextCase {
    const char* name;
    const char* text;
  };
  const TextCase texts[] = {
      {"CLIM13INSS", "R$ 2.112,00"},
      {"CLIMINSS", "R$ 24.511,92"},
      {"CLIMAVOS", "R$ 24.511,92"},
  };
  for (const auto& c : texts) {
    const Value v = year_constant(c.name, make_date(2024, 3, 15));
    ASSERT_TRUE(v.is_text()) << c.name;
    EXPECT_EQ(v.as_text(), c.text) << c.name;
  }
  EXPECT_EQ(DTOC(year_constant("dentrega", make_date(2024, 3, 15)).as_date()), "31/05/2024");
  EXPECT_TRUE(year_constant("NO_SUCH", make_date(2024, 3, 15)).is_nil());
}

TEST(YearConstants, ExemptRetirementLimitsFollowTheTablesOfTheYear) {
  ScopedRuntime rt;
  // The year's limit is the annual exempt band and the sum of the monthly limits; the
  // 13th salary has the limit of December.
  EXPECT_DOUBLE_EQ(yearconst::NVALAPOSA, yearconst::NBASEAN1);
  EXPECT_DOUBLE_EQ(yearconst::NVALAPOSE, monthly(yearconst::NBASEME1, 12));
  struct Case {
    int from_month;
    double limit;
  };
  for (const Case c : {Case{1, 24511.92}, Case{2, 22607.94}, Case{4, 18799.98}, Case{5, 16896.00},
                       Case{11, 4224.00}, Case{12, 2112.00}})
    EXPECT_DOUBLE_EQ(retirement_limit_from(c.from_month), c.limit) << c.from_month;
  // The message texts say the same amounts.
  EXPECT_EQ(yearconst::CLIMINSS, "R$ " + TRANSFORM(Value(yearconst::NVALAPOSA), "@E 99,999.99"));
  EXPECT_EQ(yearconst::CLIM13INSS, "R$ " + TRANSFORM(Value(yearconst::NVALAPOSE), "@E 9,999.99"));
}

TEST(YearConstants, MonthPicksThePairElement) {
  struct Case {
    int month;
    int element;
    double exempt_limit;  // NBASEME1 of the month
    double deduction;     // NDEDUME1 of the month
  };
  const Case cases[] = {
      {1, 1, 1903.99, 142.80}, {4, 1, 1903.99, 142.80},  {5, 2, 2112.00, 158.40},
      {8, 2, 2112.00, 158.40}, {12, 2, 2112.00, 158.40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pair_element(c.month), c.element) << c.month;
    EXPECT_DOUBLE_EQ(monthly(yearconst::NBASEME1, c.month), c.exempt_limit) << c.month;
    EXPECT_DOUBLE_EQ(monthly(yearconst::NDEDUME1, c.month), c.deduction) << c.month;
  }
  EXPECT_DOUBLE_EQ(monthly(yearconst::NDEDURRA2, 4), 354.79725);
}

TEST(YearConstants, BandLimitsBelongToTheLowerBand) {
  struct Case {
    double base;
    int band;
  };
  const Case annual[] = {
      {0, 0},        {24511.92, 0}, {24511.93, 1}, {33919.80, 1}, {33919.81, 2},
      {45012.60, 2}, {45012.61, 3}, {55976.16, 3}, {55976.17, 4}, {1e7, 4},
  };
  for (const auto& c : annual) EXPECT_EQ(annual_band(c.base), c.band) << c.base;
  struct MonthCase {
    double base;
    int month;
    int band;
  };
  const MonthCase months[] = {
      {2000.00, 4, 1}, {2000.00, 5, 0}, {2112.00, 5, 0}, {2112.01, 5, 1},
      {2826.66, 7, 1}, {4664.69, 1, 4}, {1903.99, 1, 0}, {1904.00, 1, 1},
  };
  for (const auto& c : months)
    EXPECT_EQ(monthly_band(c.base, c.month), c.band) << c.base << " in month " << c.month;
}

TEST(YearConstants, ProposedPaymentDateIsTheMonthsLastBusinessDay) {
  struct Case {
    Date today;
    const char* payment;
  };
  const Case cases[] = {
      {make_date(2024, 3, 15), "29/03/2024"},  // 31/03 is a Sunday
      {make_date(2024, 8, 1), "30/08/2024"},   // 31/08 is a Saturday
      {make_date(2024, 5, 31), "31/05/2024"},  // a Friday stays
      {make_date(2024, 12, 2), "30/12/2024"},  // December: one day back from Tuesday 31
      {make_date(2023, 12, 5), "28/12/2023"},  // 31/12 Sunday -> 29/12, then back to 28/12
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DTOC(proposed_payment_date(c.today)), c.payment) << DTOC(c.today);
    EXPECT_EQ(DTOC(year_constant("DF_PAGTO", c.today).as_date()), c.payment) << DTOC(c.today);
  }
}

}  // namespace
}  // namespace kv
