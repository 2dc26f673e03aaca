// Dates: text forms, validity, leap years, weekdays and month arithmetic.
#include "rt/date.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Checks the date functions against fixed examples, with no clock or other outside state. Most
// tests build the expected date with make_date() and compare it with what a text or an arithmetic
// step gives, so make_date() is itself pinned down by the text comparisons in the first test. Each
// test stands alone and they can run in any order.
TEST(Dates, TextRoundTrips) {
  struct Case {
    int y, m, d;
    const char* shown;
    const char* stored;
  };
  // The cases include both ends of the accepted years, 1 and 9999, and 2000, a century year that
  // is a leap year.
  const Case cases[] = {
      {2024, 5, 31, "31/05/2024", "20240531"}, {2024, 2, 29, "29/02/2024", "20240229"},
      {2000, 2, 29, "29/02/2000", "20000229"}, {1900, 3, 1, "01/03/1900", "19000301"},
      {1, 1, 1, "01/01/0001", "00010101"},     {9999, 12, 31, "31/12/9999", "99991231"},
      {1970, 1, 1, "01/01/1970", "19700101"},
  };
  for (const auto& c : cases) {
    const Date d = make_date(c.y, c.m, c.d);
    // ASSERT leaves the test here, since comparing the texts of an empty date would only add
    // noise.
    ASSERT_FALSE(d.empty()) << c.shown;
    EXPECT_EQ(DTOC(d), c.shown);
    EXPECT_EQ(DTOS(d), c.stored);
    EXPECT_EQ(CTOD(c.shown), d);
    EXPECT_EQ(STOD(c.stored), d);
    EXPECT_EQ(DAY(d), c.d);
    EXPECT_EQ(MONTH(d), c.m);
    EXPECT_EQ(YEAR(d), c.y);
  }
}

TEST(Dates, InvalidTextsGiveTheEmptyDate) {
  // The texts fail at different steps: "01/01" lacks the second separator, "1/1/2024x" has
  // something after the year, and "29/02/1900" reads well but names no real day.
  const char* shown[] = {"29/02/2023", "31/04/2024", "00/01/2024", "01/13/2024",
                         "32/01/2024", "  /  /    ", "",           "abc",
                         "01/01",      "1/1/2024x",  "29/02/1900"};
  for (const char* s : shown) EXPECT_TRUE(CTOD(s).empty()) << s;
  // "2024-1-1" has eight characters, so it passes the length check and fails on the dash.
  const char* stored[] = {"20230229", "        ", "",        "2024013",
                          "2024-1-1", "20241301", "00000000"};
  for (const char* s : stored) EXPECT_TRUE(STOD(s).empty()) << s;
}

TEST(Dates, TypedVariants) {
  EXPECT_EQ(CTOD("1/2/2024"), make_date(2024, 2, 1));
  EXPECT_EQ(CTOD(" 01/02/2024 "), make_date(2024, 2, 1));
  EXPECT_EQ(CTOD("01.02.2024"), make_date(2024, 2, 1));
  // Two-digit years fall in the hundred years starting at the epoch.
  EXPECT_EQ(CTOD("01/02/24"), make_date(2024, 2, 1));
  // 49 and 50 are the two sides of the default epoch: 1949 lies before 1950 and moves to 2049,
  // while 1950 stays.
  EXPECT_EQ(CTOD("01/02/49"), make_date(2049, 2, 1));
  EXPECT_EQ(CTOD("01/02/50"), make_date(1950, 2, 1));
  EXPECT_EQ(CTOD("01/02/24", 1900), make_date(1924, 2, 1));
}

TEST(Dates, EmptyDate) {
  const Date e;
  EXPECT_EQ(DTOC(e), "  /  /    ");
  EXPECT_EQ(DTOS(e), "        ");
  EXPECT_EQ(DAY(e), 0);
  EXPECT_EQ(YEAR(e), 0);
  EXPECT_EQ(DOW(e), 0);
  EXPECT_TRUE((e + 5).empty());
  EXPECT_TRUE(add_months(e, 1).empty());
  EXPECT_EQ(make_date(2024, 1, 1) - e, 0);
  // The empty date is day 0 and 1 January of year 1 is day 1721426, so empty dates sort first.
  EXPECT_LT(e, make_date(1, 1, 1));
}

TEST(Dates, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2023));
  EXPECT_EQ(days_in_month(2024, 2), 29);
  EXPECT_EQ(days_in_month(2023, 2), 28);
  EXPECT_EQ(days_in_month(2024, 4), 30);
  EXPECT_EQ(days_in_month(2024, 13), 0);
}

TEST(Dates, WeekdaysAndArithmetic) {
  EXPECT_EQ(DOW(make_date(2024, 5, 26)), 1);  // a Sunday
  EXPECT_EQ(DOW(make_date(2024, 5, 31)), 6);  // a Friday
  EXPECT_EQ(DOW(make_date(2024, 6, 1)), 7);
  EXPECT_EQ(make_date(2024, 3, 1) - make_date(2024, 2, 1), 29);
  EXPECT_EQ(make_date(2024, 12, 31) + 1, make_date(2025, 1, 1));
  EXPECT_EQ(make_date(2024, 3, 1) - 1, make_date(2024, 2, 29));
}

TEST(Dates, MonthArithmeticCutsToTheLastDay) {
  struct Case {
    Date from;
    int months;
    Date to;
  };
  // The case of -13 months crosses two year ends: index 24275 gives year 2022 and month 12.
  const Case cases[] = {
      {make_date(2024, 1, 31), 1, make_date(2024, 2, 29)},
      {make_date(2023, 1, 31), 1, make_date(2023, 2, 28)},
      {make_date(2024, 3, 31), -1, make_date(2024, 2, 29)},
      {make_date(2024, 11, 15), 2, make_date(2025, 1, 15)},
      {make_date(2024, 1, 15), -13, make_date(2022, 12, 15)},
      {make_date(2024, 5, 31), 0, make_date(2024, 5, 31)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(add_months(c.from, c.months), c.to) << DTOC(c.from) << " " << c.months;
  EXPECT_EQ(last_day_of_month(make_date(2024, 2, 10)), make_date(2024, 2, 29));
  EXPECT_EQ(first_day_of_month(make_date(2024, 2, 10)), make_date(2024, 2, 1));
}

}  // namespace
}  // namespace kv
