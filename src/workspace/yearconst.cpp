// Tax-year constants: the table the declaration values are filled from, the month rule of
// the monthly pairs and the band look-ups the tax chain and the pages share.
#include "workspace/yearconst.h"

#include <algorithm>
#include <cmath>

#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"

namespace kv {
namespace {

using namespace yearconst;

template <std::size_t N>
constexpr std::span<const double> all(const std::array<double, N>& a) {
  return {a.data(), N};
}
// The span points at the constant itself and copies nothing, so the argument must be an object
// that outlives the table; a temporary would leave it dangling.
constexpr std::span<const double> one(const double& d) { return {&d, 1}; }

// A row with no numbers is a text constant. The closing true makes the row an array variable;
// without it value_of would hand out just the first number.
constexpr YearConstant kConstants[] = {
    {"NBASEAN1", one(NBASEAN1)},
    {"NBASEAN2", one(NBASEAN2)},
    {"NBASEAN3", one(NBASEAN3)},
    {"NBASEAN4", one(NBASEAN4)},
    {"NDEDUAN1", one(NDEDUAN1)},
    {"NDEDUAN2", one(NDEDUAN2)},
    {"NDEDUAN3", one(NDEDUAN3)},
    {"NDEDUAN4", one(NDEDUAN4)},
    {"NBASEME1", all(NBASEME1), {}, true},
    {"NBASEME2", all(NBASEME2), {}, true},
    {"NBASEME3", all(NBASEME3), {}, true},
    {"NBASEME4", all(NBASEME4), {}, true},
    {"NDEDUME1", all(NDEDUME1), {}, true},
    {"NDEDUME2", all(NDEDUME2), {}, true},
    {"NDEDUME3", all(NDEDUME3), {}, true},
    {"NDEDUME4", all(NDEDUME4), {}, true},
    {"NDEDURRA1", all(NDEDURRA1), {}, true},
    {"NDEDURRA2", all(NDEDURRA2), {}, true},
    {"NDEDURRA3", all(NDEDURRA3), {}, true},
    {"NDEDURRA4", all(NDEDURRA4), {}, true},
    {"NVALDEPANO", one(NVALDEPANO)},
    {"NVALDEPEN", all(NVALDEPEN), {}, true},
    {"NVALESCOL", one(NVALESCOL)},
    {"NVALAPOSE", one(NVALAPOSE)},
    {"CLIM13INSS", {}, CLIM13INSS},
    {"NVALAPOSA", one(NVALAPOSA)},
    {"CLIMINSS", {}, CLIMINSS},
    {"NDESCPRAD", one(NDESCPRAD)},
    {"NMAXINSS", one(NMAXINSS)},
    {"NLIMAVOS", one(NLIMAVOS)},
    {"CLIMAVOS", {}, CLIMAVOS},
    {"TAB_DOLAR", all(TAB_DOLAR), {}, true},
};

Value value_of(const YearConstant& c) {
  if (c.numbers.empty()) return Value(std::string(c.text));
  if (!c.array) return Value(c.numbers.front());
  Array items;
  for (double d : c.numbers) items.emplace_back(d);
  return Value::array(std::move(items));
}

// DOW counts from Sunday as 1 to Saturday as 7, so both weekend days fall back to the Friday
// before.
Date off_weekend_backwards(Date d) {
  if (DOW(d) == 1) return d - 2;
  if (DOW(d) == 7) return d - 1;
  return d;
}

}  // namespace

// Months 1 to 4 take the first value of a pair. Anything else takes the second, even a month
// outside 1 to 12, so monthly never indexes past the pair.
int pair_element(int month) { return month >= 1 && month <= 4 ? 1 : 2; }

double monthly(std::span<const double> pair, int month) {
  return pair[static_cast<std::size_t>(pair_element(month) - 1)];
}

// Sums the monthly limits from from_month to December: a start below 1 counts as January, one
// above 12 gives 0. The rounding to cents drops the binary residue of the additions.
double retirement_limit_from(int from_month) {
  double limit = 0;
  for (int m = std::max(from_month, 1); m <= 12; ++m) limit += monthly(kRetirementMonthly, m);
  return std::round(limit * 100) / 100;
}

// Returns 0 to 4, the number of limits the base exceeds, given ascending limits. A base equal to a
// limit stays in the band below it.
int annual_band(double base) {
  const double limits[] = {NBASEAN1, NBASEAN2, NBASEAN3, NBASEAN4};
  int band = 0;
  while (band < 4 && base > limits[band]) ++band;
  return band;
}

int monthly_band(double base, int month) {
  const double limits[] = {monthly(NBASEME1, month), monthly(NBASEME2, month),
                           monthly(NBASEME3, month), monthly(NBASEME4, month)};
  int band = 0;
  while (band < 4 && base > limits[band]) ++band;
  return band;
}

Date filing_deadline() { return make_date(kDeadlineYear, kDeadlineMonth, kDeadlineDay); }

Date proposed_payment_date(Date today) {
  Date d = off_weekend_backwards(last_day_of_month(today));
  // December goes one day further back, which can land on a weekend again: with the 31st on a
  // Monday, the 30th is a Sunday and the result is Friday the 28th.
  if (MONTH(d) == 12) d = off_weekend_backwards(d - 1);
  return d;
}

// Finds the name in any letter case; an unknown one gives an empty Value. The two dates are
// computed here because the table does not hold them.
Value year_constant(std::string_view name, Date today) {
  const std::string key = UPPER(name);
  if (key == "DENTREGA") return Value(filing_deadline());
  if (key == "DF_PAGTO") return Value(proposed_payment_date(today));
  for (const auto& c : kConstants)
    if (c.name == key) return value_of(c);
  return Value();
}

void install_year_constants(Scope& scope, Date today) {
  for (const auto& c : kConstants) scope.set(c.name, value_of(c));
  scope.set("DENTREGA", Value(filing_deadline()));
  scope.set("DF_PAGTO", Value(proposed_payment_date(today)));
}

// Reads the TAB_DOLAR variable, not the constant, so a rate changed at run time counts. A missing
// table, a month outside it or a non-numeric entry gives 0, which callers must not divide by.
double dollar_rate(int month) {
  const Value* rates = RT().vars.find("TAB_DOLAR");
  if (rates == nullptr || !rates->is_array() || month < 1) return 0;
  const Array& list = *rates->as_array();
  if (month > static_cast<int>(list.size())) return 0;
  const Value& rate = list[static_cast<std::size_t>(month - 1)];
  return rate.is_number() ? rate.as_number() : 0;
}

}  // namespace kv
