// Due dates, business days and late payments (see due.h).
#include "tax/due.h"

#include <algorithm>

#include "rt/money.h"
#include "rt/runtime.h"
#include "tax/values.h"

namespace kv::due {
namespace {

using tax::cut;

// Works out due dates by stepping over closed days, and prices late payments from the days and
// months counted between those dates. ULT_DIA and MES_ANTER both end in closing_day, which steps
// backwards, while PROX_DIA steps forwards; all rest on business_day and the Easter-based holiday
// test. late_payment takes the SELIC months from its caller, and its shorter overload reads them
// first. corrected_months runs the same late_payment once per underpaid month, and no state is
// kept between calls.
constexpr double kFinePerDay = 0.33;
constexpr double kFineCap = 20;
constexpr double kFilingFineFloor = 165.74;

// Back off a weekend: a Sunday two days, a Saturday one.
Date off_weekend_back(Date d) {
  // DOW runs from 1 for Sunday to 7 for Saturday, so both cases land on the Friday.
  if (DOW(d) == 1) return d - 2;
  if (DOW(d) == 7) return d - 1;
  return d;
}

// The last day of a month moved back off the weekend, one day more in December, and
// then back to a business day.
Date closing_day(int month, int year) {
  Date d = make_date(year, month, days_in_month(year, month));
  d = off_weekend_back(d);
  // The extra December day can itself land on a weekend, hence the second step: a Monday 31st
  // gives Sunday 30, then Friday 28.
  if (MONTH(d) == 12) d = off_weekend_back(d - 1);
  while (!business_day(d)) d = d - 1;
  return d;
}

int months_between(Date from, Date to, int days) {
  // Within one year only the month numbers count, so 31 January to 1 February is already 1 month;
  // across years 68 days give 68 / 30 = 2.
  if (YEAR(from) == YEAR(to)) return std::max(0, MONTH(to) - MONTH(from));
  return std::max(0, days) / 30;
}

}  // namespace

Date easter(int year) {
  const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
  const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  // For 2024 h is 4, l is 5 and m is 0, so the sum is 123: 123 / 31 gives March and 123 % 31 + 1
  // gives the 31st.
  const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
  return make_date(year, month, day);
}

bool national_holiday(Date d) {
  if (d.empty()) return false;
  const int y = YEAR(d), m = MONTH(d), day = DAY(d);
  struct Fixed {
    int month, day;
  };
  static constexpr Fixed kFixed[] = {{1, 1},   {4, 21}, {5, 1},   {9, 7},
                                     {10, 12}, {11, 2}, {11, 15}, {12, 25}};
  for (const Fixed f : kFixed)
    if (f.month == m && f.day == day) return true;
  if (m == 11 && day == 20 && y >= 2024) return true;  // Consciência Negra, national since 2024
  // Days from Easter: -48 and -47 are Carnival, -2 Good Friday and 60 Corpus Christi, so 30 May
  // 2024 matches an Easter of 31 March.
  const int from_easter = d - easter(y);
  return from_easter == -48 || from_easter == -47 || from_easter == -2 || from_easter == 60;
}

bool business_day(Date d) {
  if (d.empty()) return false;
  const int w = DOW(d);
  if (w == 1 || w == 7) return false;
  if (MONTH(d) == 12 && DAY(d) == 31) return false;
  return !national_holiday(d);
}

Date ULT_DIA(int month, int year, int offset) {
  // The default offset of 2 means the following month: December 2023 gives 13, which the loop
  // turns into January 2024.
  int m = month + offset - 1;
  while (m > 12) {
    m -= 12;
    ++year;
  }
  while (m < 1) {
    m += 12;
    --year;
  }
  return closing_day(m, year);
}

Date MES_ANTER(int month, int year) { return ULT_DIA(month, year, 1); }

Date PROX_DIA(Date d) {
  if (d.empty()) return d;
  Date next = d + 1;
  while (!business_day(next)) next = next + 1;
  return next;
}

Late late_payment(double principal, Date due, Date paid, const std::vector<tax::SelicMonth>& selic,
                  Date today, Interest how, Date deadline) {
  Late out;
  if (due.empty() || paid.empty()) {
    out.total = cut(principal);
    return out;
  }
  out.late = paid > due;
  auto interest_of = [&](int mode, int close_month) {
    tax::Interest i = tax::interest_percent(selic, mode, close_month, due, paid, deadline, today);
    // A failed look-up yields 0 percent, so the total then holds principal and fine only; callers
    // must check interest_computed.
    out.interest_computed = i.computed;
    for (Notice& n : i.told) out.told.push_back(std::move(n));
    return i.computed ? i.percent : 0.0;
  };
  if (out.late) {
    // Due 31/01/2024 and paid 11/02, the count starts on 01/02 and gives 11. A payment before that
    // first business day is late with 0 days, and so bears no fine.
    out.days = std::max(0, (paid - PROX_DIA(due)) + 1);
    out.months = months_between(due, paid, out.days);
    out.fine_percent = out.months > 2 ? kFineCap : std::min(kFineCap, cut(kFinePerDay * out.days));
    if (how == Interest::quota)
      out.interest_percent = interest_of(2, MONTH(due));
    else if (how == Interest::after_due && (YEAR(paid) != YEAR(due) || MONTH(paid) != MONTH(due)))
      // Interest runs from the month after the due month: paid within it, there is none.
      out.interest_percent = interest_of(1, 0);
  } else if (how == Interest::quota && !deadline.empty()) {
    out.interest_percent = interest_of(2, MONTH(deadline));
  }
  // Fine and interest are cut separately before they are added: 3.63 % and 1 % of 1234.57 give
  // 44.81 and 12.34.
  out.fine = cut(out.fine_percent * principal / 100);
  out.interest = cut(out.interest_percent * principal / 100);
  out.total = cut(cut(principal) + out.fine + out.interest);
  return out;
}

Late late_payment(double principal, Date due, Date paid, Interest how, Date deadline) {
  std::vector<tax::SelicMonth> months;
  Told problem;
  const bool wants_table = paid > due || how == Interest::quota;
  if (wants_table) {
    tax::SelicTable table = tax::read_selic_table();
    if (!table.problem.empty())
      problem.push_back({.lines = {"A tabela da Selic não pode ser usada: " + table.problem,
                                   "Os juros não foram calculados."},
                         .error = true});
    months = std::move(table.months);
  }
  Late out = late_payment(principal, due, paid, months, DATE(), how, deadline);
  // A table problem is told only when interest was at stake; a late payment within the due month
  // needs no table and stays silent.
  if (!problem.empty() && (out.interest_percent != 0 || !out.interest_computed)) {
    out.told = std::move(problem);
    out.interest_computed = false;
  }
  return out;
}

FilingFine late_filing_fine(double tax_due, Date first_quota, Date paid) {
  FilingFine out;
  if (first_quota.empty() || paid.empty()) return out;
  // Negative when paid early; months_between clamps that to 0 months.
  out.days = paid - PROX_DIA(first_quota);
  out.months = months_between(first_quota, paid, out.days);
  if (out.months <= 0) return out;
  out.before_limits = cut(tax_due * out.months / 100);
  const double cap = cut(tax_due * kFineCap / 100);
  // The floor is tested first and wins over the cap: 2 months on 1000 make 20.00, raised to
  // 165.74.
  out.fine =
      out.before_limits < kFilingFineFloor ? kFilingFineFloor : std::min(out.before_limits, cap);
  return out;
}

std::array<double, 13> corrected_months(const std::array<double, 12>& due,
                                        const std::array<double, 12>& paid_tax, int base_year,
                                        Date paid, const std::vector<tax::SelicMonth>& selic,
                                        Date today) {
  std::array<double, 13> out{};
  for (int m = 1; m <= 12; ++m) {
    const double difference = cut(due[std::size_t(m - 1)] - paid_tax[std::size_t(m - 1)]);
    // An overpaid month is skipped, so its excess never reduces another month.
    if (difference <= 0) continue;
    const Late l = late_payment(difference, ULT_DIA(m, base_year), paid, selic, today);
    out[std::size_t(m - 1)] = l.total;
    out[12] += l.total;
  }
  out[12] = cut(out[12]);
  return out;
}

}  // namespace kv::due
