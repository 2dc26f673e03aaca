// Dates of the run-time: day numbers (the Julian day number, so differences are days and
// the empty date is 0), the xBase date functions with dates shown as "dd/mm/yyyy" and
// stored as "yyyymmdd", and the month arithmetic the tax rules use.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct Date {
  std::int32_t day = 0;  // Julian day number; 0 = empty date
  bool empty() const { return day == 0; }
  friend auto operator<=>(const Date&, const Date&) = default;
};

// Arithmetic on an empty date gives the empty date.
Date operator+(Date d, int days);
Date operator-(Date d, int days);
int operator-(Date a, Date b);  // days from b to a; 0 when either is empty

bool is_leap_year(int year);
int days_in_month(int year, int month);  // 0 for a month outside 1..12
bool valid_date(int year, int month, int day);
// The date, or the empty date when the parts do not form a valid date (years 1..9999).
Date make_date(int year, int month, int day);

// CTOD: "dd/mm/yyyy"; a two-digit year is placed in the hundred years that start at epoch
// (the SET EPOCH rule); blanks or an invalid date give the empty date.
Date CTOD(std::string_view text, int epoch = 1950);
std::string DTOC(Date d);          // "dd/mm/yyyy"; empty -> "  /  /    "
std::string DTOS(Date d);          // "yyyymmdd"; empty -> 8 blanks
Date STOD(std::string_view text);  // "yyyymmdd"; blanks or invalid -> empty
int DAY(Date d);                   // 0 for the empty date
int MONTH(Date d);                 // 0 for the empty date
int YEAR(Date d);                  // 0 for the empty date
int DOW(Date d);                   // 1 = Sunday .. 7 = Saturday; 0 for the empty date

// Adds months keeping the day, cut to the last day of the target month (31/01 + 1 -> 29/02
// in a leap year).
Date add_months(Date d, int months);
Date last_day_of_month(Date d);
Date first_day_of_month(Date d);

}  // namespace kv
