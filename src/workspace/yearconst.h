// Tax-year constants of the 2024 exercise (base year 2023): the income-tax tables, the
// deduction caps, the exempt retirement portion, the dollar rates of the base year and the
// filing and payment dates. One definition each; the declaration values get them by name
// when a declaration opens, and code that computes outside a declaration reads them here.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "rt/date.h"
#include "rt/value.h"

namespace kv {

class Scope;

namespace yearconst {

// Annual table: upper limits of the exempt, 7.5%, 15% and 22.5% bands (27.5% above) and
// the amount deducted in the 7.5% .. 27.5% bands (tax = base x rate - amount).
inline constexpr double NBASEAN1 = 24511.92;
inline constexpr double NBASEAN2 = 33919.80;
inline constexpr double NBASEAN3 = 45012.60;
inline constexpr double NBASEAN4 = 55976.16;
inline constexpr double NDEDUAN1 = 1838.39;
inline constexpr double NDEDUAN2 = 4382.38;
inline constexpr double NDEDUAN3 = 7758.32;
inline constexpr double NDEDUAN4 = 10557.13;

// Monthly pairs: element 1 for January to April of the base year, element 2 for May to
// December (the monthly table changed in May 2023). NBASEME1 carries a third element that
// nothing reads, kept so that the array has the length the pages expect.
using Pair = std::array<double, 2>;
inline constexpr std::array<double, 3> NBASEME1 = {1903.99, 2112.00, 1};
inline constexpr Pair NBASEME2 = {2826.66, 2826.66};
inline constexpr Pair NBASEME3 = {3751.06, 3751.06};
inline constexpr Pair NBASEME4 = {4664.68, 4664.68};
inline constexpr Pair NDEDUME1 = {142.80, 158.40};
inline constexpr Pair NDEDUME2 = {354.80, 370.40};
inline constexpr Pair NDEDUME3 = {636.13, 651.73};
inline constexpr Pair NDEDUME4 = {869.36, 884.96};
// The same amounts for income received in arrears: element 1 with five decimals.
inline constexpr Pair NDEDURRA1 = {142.79850, 158.40};
inline constexpr Pair NDEDURRA2 = {354.79725, 370.40};
inline constexpr Pair NDEDURRA3 = {636.12600, 651.73};
inline constexpr Pair NDEDURRA4 = {869.36000, 884.96};

inline constexpr double NVALDEPANO = 2275.08;        // annual deduction per dependant
inline constexpr Pair NVALDEPEN = {189.59, 189.59};  // monthly deduction per dependant
inline constexpr double NVALESCOL = 3561.50;         // annual cap of education per person
// Exempt part of retirement income from 65. The monthly limit follows the exempt band of
// the monthly table: January to April and May to December (the band rose in May; the
// band's upper limit of January to April is one cent above the exempt part). The 13th
// salary has December's limit, and the year's limit is the exempt band of the annual
// table, which is the sum of the twelve monthly limits.
inline constexpr Pair kRetirementMonthly = {1903.98, NBASEME1[1]};
inline constexpr double NVALAPOSE = kRetirementMonthly[1];  // limit on the 13th salary
inline constexpr std::string_view CLIM13INSS = "R$ 2.112,00";
inline constexpr double NVALAPOSA = NBASEAN1;  // the year's limit
inline constexpr std::string_view CLIMINSS = "R$ 24.511,92";
static_assert(static_cast<long long>((4 * kRetirementMonthly[0] + 8 * kRetirementMonthly[1]) * 100 +
                                     0.5) == static_cast<long long>(NVALAPOSA * 100 + 0.5),
              "the twelve monthly limits add up to the year's limit");
inline constexpr double NDESCPRAD = 16754.34;  // cap of the simplified discount
inline constexpr double NMAXINSS = 1200.32;    // cap of the domestic employee's contribution
inline constexpr double NLIMAVOS = 24511.92;   // income limit of a parent as dependant
inline constexpr std::string_view CLIMAVOS = "R$ 24.511,92";

// US dollar rate of each month of the base year, January to December.
inline constexpr std::array<double, 12> TAB_DOLAR = {
    5.3177, 5.1140, 5.2237, 5.2975, 4.9449, 4.9097, 4.8216, 4.7951, 4.9806, 4.8683, 5.0619, 4.8676};

inline constexpr int kDeadlineYear = 2024, kDeadlineMonth = 5, kDeadlineDay = 31;  // DENTREGA

}  // namespace yearconst

// Element (1 or 2) of a monthly pair that month m (1..12) of the base year uses.
int pair_element(int month);
// The value of a monthly pair for month m (1..12).
double monthly(std::span<const double> pair, int month);

// Exempt retirement limit of the months from `from_month` (1..12) to December: the
// monthly limits of those months summed (January gives the year's limit).
double retirement_limit_from(int from_month);

// Band of the annual table a base falls in: 0 exempt, 1 = 7.5%, 2 = 15%, 3 = 22.5%,
// 4 = 27.5%. A base equal to a limit stays in the lower band.
int annual_band(double base);
// The same with the monthly table of month m.
int monthly_band(double base, int month);

// DENTREGA, the filing deadline.
Date filing_deadline();
// DF_PAGTO: the payment date proposed for payment slips made on `today`, the last
// business day of its month (weekends move back; a date in December moves back one day
// more and off the weekend again, as the due dates of the monthly tax do).
Date proposed_payment_date(Date today);

// One constant as the declaration values hold it: numbers, arrays of numbers (pairs and
// the dollar table), texts and dates.
struct YearConstant {
  std::string_view name;
  std::span<const double> numbers;  // one element: a plain number; more: an array
  std::string_view text = {};       // the message texts
  bool array = false;
};
// The value of a constant by name (case-insensitive), DENTREGA and DF_PAGTO included
// (DF_PAGTO for `today`); nil for an unknown name.
Value year_constant(std::string_view name, Date today);
// Declares every constant in the scope (the declaration values), for `today`.
void install_year_constants(Scope& scope, Date today);

// Dollar rate of a base-year month as the named TAB_DOLAR holds it, 0 when unknown.
double dollar_rate(int month);

}  // namespace kv
