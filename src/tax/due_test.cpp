// Tests of the due dates, business days and late payments: the carnê-leão due dates
// across weekends, year ends and holidays (Good Friday, Carnival, 1 May, 31 December),
// fines and interest to the cent, the late-filing fine's limits and the corrected
// carnê-leão column, which is the DARF's own late payment month by month.
#include "tax/due.h"

#include <gtest/gtest.h>

namespace kv::due {
namespace {

Date d(int day, int month, int year) { return make_date(year, month, day); }

TEST(Due, EasterAndMovableFeasts) {
  EXPECT_EQ(easter(2023), d(9, 4, 2023));
  EXPECT_EQ(easter(2024), d(31, 3, 2024));
  EXPECT_EQ(easter(2025), d(20, 4, 2025));
  EXPECT_EQ(easter(2000), d(23, 4, 2000));
  struct Case {
    Date day;
    bool holiday;
  } cases[] = {
      {d(29, 3, 2024), true},   // Good Friday
      {d(12, 2, 2024), true},   // Carnival Monday
      {d(13, 2, 2024), true},   // Carnival Tuesday
      {d(14, 2, 2024), false},  // Ash Wednesday
      {d(30, 5, 2024), true},   // Corpus Christi
      {d(21, 4, 2023), true},  {d(7, 9, 2023), true},
      {d(12, 10, 2023), true}, {d(2, 11, 2023), true},
      {d(15, 11, 2023), true}, {d(20, 11, 2023), false},  // not yet national
      {d(20, 11, 2024), true}, {d(25, 12, 2023), true},
      {d(1, 1, 2024), true},   {d(28, 12, 2023), false},
  };
  for (const Case& c : cases) EXPECT_EQ(national_holiday(c.day), c.holiday) << DTOC(c.day);
  EXPECT_FALSE(business_day(d(31, 12, 2024)));  // a Tuesday, banks closed
  EXPECT_FALSE(business_day(d(6, 1, 2024)));    // a Saturday
}

TEST(Due, CarneLeaoDueDates) {
  struct Case {
    int month, year;
    Date due;
  } cases[] = {
      {11, 2023, d(28, 12, 2023)},  // 31/12 a Sunday, back to Friday, then the December day
      {12, 2023, d(31, 1, 2024)},  {1, 2023, d(28, 2, 2023)},
      {2, 2024, d(28, 3, 2024)},    // 31/03 Sunday, 29/03 Good Friday
      {3, 2023, d(28, 4, 2023)},    // 30/04 Sunday -> Friday 28
      {11, 2024, d(30, 12, 2024)},  // 31/12 Tuesday: the December day
      {9, 2023, d(31, 10, 2023)},  {4, 2022, d(31, 5, 2022)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DTOC(ULT_DIA(c.month, c.year, 2)), DTOC(c.due)) << c.month << "/" << c.year;
  EXPECT_EQ(DTOC(MES_ANTER(12, 2023)), "28/12/2023");
  EXPECT_EQ(DTOC(MES_ANTER(3, 2023)), "31/03/2023");
}

TEST(Due, NextBusinessDay) {
  struct Case {
    Date from, next;
  } cases[] = {
      {d(28, 12, 2023), d(29, 12, 2023)}, {d(30, 4, 2024), d(2, 5, 2024)},
      {d(30, 12, 2024), d(2, 1, 2025)},   {d(30, 5, 2024), d(31, 5, 2024)},
      {d(29, 12, 2023), d(2, 1, 2024)},   {d(28, 3, 2024), d(1, 4, 2024)},
      {d(9, 2, 2024), d(14, 2, 2024)},    {d(31, 1, 2024), d(1, 2, 2024)},
  };
  for (const Case& c : cases) EXPECT_EQ(DTOC(PROX_DIA(c.from)), DTOC(c.next)) << DTOC(c.from);
}

const std::vector<tax::SelicMonth> kSelic = {
    {202312, 0.89, 0}, {202401, 0.97, 0}, {202402, 0.80, 0}, {202403, 0.83, 0},
    {202404, 0.89, 0}, {202405, 0.83, 0}, {202406, 0.79, 0}, {202407, 0.91, 0},
};

TEST(Due, LatePaymentsToTheCent) {
  const Date today = d(15, 8, 2024);
  struct Case {
    double principal;
    Date due, paid;
    int days;
    double fine_percent, interest_percent, fine, interest, total;
  } cases[] = {
      // on time: nothing added
      {1000, d(31, 1, 2024), d(31, 1, 2024), 0, 0, 0, 0, 0, 1000},
      // one day late: 0.33 %, and 1 % for the payment month
      {1000, d(31, 1, 2024), d(1, 2, 2024), 1, 0.33, 1, 3.30, 10, 1013.30},
      // 10 days after the first business day: 11 days, 3.63 %; no month between
      {1234.57, d(31, 1, 2024), d(11, 2, 2024), 11, 3.63, 1, 44.81, 12.34, 1291.72},
      // four months late: 20 %; 1 % plus February, March and April
      {500, d(31, 1, 2024), d(31, 5, 2024), 121, 20, 3.52, 100, 17.60, 617.60},
      // paid late inside the due month (28/12 due, 29/12 paid): the fine only
      {800, d(28, 12, 2023), d(29, 12, 2023), 1, 0.33, 0, 2.64, 0, 802.64},
      // across the year end: 68 days (30-day months: 2), 22.44 % capped at 20 %
      {100, d(28, 12, 2023), d(5, 3, 2024), 68, 20, 2.77, 20, 2.77, 122.77},
  };
  for (const Case& c : cases) {
    const Late l = late_payment(c.principal, c.due, c.paid, kSelic, today);
    SCOPED_TRACE(DTOC(c.due) + " " + DTOC(c.paid));
    EXPECT_EQ(l.days, c.days);
    EXPECT_DOUBLE_EQ(l.fine_percent, c.fine_percent);
    EXPECT_DOUBLE_EQ(l.interest_percent, c.interest_percent);
    EXPECT_DOUBLE_EQ(l.fine, c.fine);
    EXPECT_DOUBLE_EQ(l.interest, c.interest);
    EXPECT_DOUBLE_EQ(l.total, c.total);
  }
}

TEST(Due, QuotaInterest) {
  const Date deadline = d(31, 5, 2024), today = d(15, 8, 2024);
  // The first quota paid on time carries nothing; the third, on time, 1 % plus June.
  EXPECT_DOUBLE_EQ(
      late_payment(1000, d(31, 5, 2024), d(31, 5, 2024), kSelic, today, Interest::quota, deadline)
          .interest_percent,
      0);
  const Late third =
      late_payment(1000, d(31, 7, 2024), d(31, 7, 2024), kSelic, today, Interest::quota, deadline);
  EXPECT_DOUBLE_EQ(third.interest_percent, 1.79);
  EXPECT_DOUBLE_EQ(third.total, 1017.90);
  EXPECT_DOUBLE_EQ(third.fine, 0);
}

TEST(Due, LateFilingFine) {
  struct Case {
    double tax;
    Date paid;
    double fine;
  } cases[] = {
      {1000, d(31, 7, 2024), 165.74},   // 2 months: 20.00 below the floor
      {100000, d(30, 6, 2026), 20000},  // 25 months: the 20 % cap
      {50000, d(31, 8, 2024), 1500},    // 3 months: 1 % a month
      {50000, d(31, 5, 2024), 0},       // not late
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(late_filing_fine(c.tax, d(31, 5, 2024), c.paid).fine, c.fine) << DTOC(c.paid);
}

TEST(Due, CorrectedColumnIsTheLatePaymentOfEachMonth) {
  std::array<double, 12> owed{}, paid{};
  owed[0] = 1000;  // January: nothing paid
  owed[1] = 500;
  paid[1] = 500;  // February: paid in full
  owed[2] = 300;
  paid[2] = 100;  // March: 200 short
  const Date payment = d(31, 5, 2024), today = d(15, 8, 2024);
  const auto column = corrected_months(owed, paid, 2024, payment, kSelic, today);
  const Late jan = late_payment(1000, ULT_DIA(1, 2024), payment, kSelic, today);
  const Late mar = late_payment(200, ULT_DIA(3, 2024), payment, kSelic, today);
  EXPECT_DOUBLE_EQ(column[0], jan.total);
  EXPECT_DOUBLE_EQ(column[1], 0);
  EXPECT_DOUBLE_EQ(column[2], mar.total);
  EXPECT_DOUBLE_EQ(column[12], jan.total + mar.total);
  // January, due 29/02/2024, paid 31/05: 92 days -> 20 %, 1 % + March and April.
  EXPECT_DOUBLE_EQ(jan.total, 1000 + 200 + 27.2);
}

}  // namespace
}  // namespace kv::due
