// Due dates, business days and the cost of paying late, for every payment slip of the
// program: the monthly carnê-leão, the DARFs of every kind and the carnê-leão grid's
// corrected column all come here, so one routine computes a late payment everywhere.
// Business days leave out weekends, the national holidays of the year (the fixed ones
// and the movable feasts that follow Easter) and 31 December, when the banks do not
// open to the public. Nothing here shows anything.
#pragma once

#include <array>
#include <vector>

#include "rt/date.h"
#include "tax/notice.h"
#include "tax/selic.h"

namespace kv::due {

// Easter Sunday of a year (Gregorian computus).
Date easter(int year);
// A national holiday: 1 January, Carnival Monday and Tuesday, Good Friday, 21 April,
// 1 May, Corpus Christi, 7 September, 12 October, 2 November, 15 November, 20 November
// (from 2024) and 25 December.
bool national_holiday(Date d);
// Not a Saturday or Sunday, no national holiday and not 31 December.
bool business_day(Date d);

// ULT_DIA / ULTIMO_DIA: the due date of month `month` of `year`: the last day of month
// month + offset - 1 (the year carried), moved back off a weekend, one day more in
// December (and off the weekend again), and then back to a business day.
Date ULT_DIA(int month, int year, int offset = 2);
// MES_ANTER: the assessment period of a month, its own last day moved as above.
Date MES_ANTER(int month, int year);
// PROX_DIA: the first business day after d.
Date PROX_DIA(Date d);

// What a payment costs on its payment date.
struct Late {
  bool late = false;        // paid after the due date
  int days = 0;             // days late, counted from the first business day after the due date
  int months = 0;           // months late
  double fine_percent = 0;  // 0.33 % a day, at most 20 %
  double interest_percent = 0;
  double fine = 0, interest = 0, total = 0;  // cut to cents
  bool interest_computed = true;             // false: the SELIC table could not give the interest
  Told told;                                 // what the interest look-up had to say
};

// How the interest of a payment is found.
enum class Interest { none, after_due, quota };

// One payment of `principal` due on `due` and paid on `paid`.
// interest after_due: paid late, 1 % for the payment month plus the SELIC rates of the
// months between the due month and it (nothing when paid within the due month); quota:
// a quota of the annual tax (deadline the filing deadline), which carries the SELIC of the
// months from the deadline to its due month when paid on time and closes its period with
// its due month when paid late.
// The fine: more than 2 months late 20 %, otherwise 0.33 % per day late, at most 20 %.
Late late_payment(double principal, Date due, Date paid, const std::vector<tax::SelicMonth>& selic,
                  Date today, Interest how = Interest::after_due, Date deadline = {});
// The same over the SELIC table of the program folder.
Late late_payment(double principal, Date due, Date paid, Interest how = Interest::after_due,
                  Date deadline = {});

// The late-filing fine: tax due, the first quota's due date and the payment date. 1 % a
// month late (months: the month difference within one year, else days / 30), at least
// 165.74 and at most 20 % of the tax; nothing when not late.
struct FilingFine {
  double fine = 0, before_limits = 0;
  int days = 0, months = 0;
};
FilingFine late_filing_fine(double tax_due, Date first_quota, Date paid);

// The carnê-leão months' corrected column: for each month whose due tax exceeds the paid
// one, the difference with the fine and interest of a payment on `paid` (the due date of
// the month of `base_year` by the due-date rule); months without a difference 0; entry
// 12 (the thirteenth) the sum.
std::array<double, 13> corrected_months(const std::array<double, 12>& due,
                                        const std::array<double, 12>& paid_tax, int base_year,
                                        Date paid, const std::vector<tax::SelicMonth>& selic,
                                        Date today);

}  // namespace kv::due
