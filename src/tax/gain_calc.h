// The calculation of a capital gain: its cost (one value, purchase instalments or lots of
// shares, quotas or currency), its result, the reductions by acquisition year and by the
// two monthly factors, the exemptions (small value, the only property, reinvestment in
// another residential property), the dollar split of a movable asset abroad and the tax at
// the progressive rates. Everything works on a typed record and its cost rows, computes
// from scratch and shows nothing: warnings come back as lines for the caller to show.
//
// Money conventions: "truncated to cents" cuts (never rounds up), a division by zero
// gives 0, and taxes are always truncated to cents.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "rt/date.h"
#include "rt/money.h"
#include "rt/number.h"
#include "tax/gain_record.h"
#include "tax/values.h"

namespace kv::capgain {

// What the calculation needs to know of the declaration.
struct GainContext {
  int base_year = 0;             // the declaration's base year
  bool resident_abroad = false;  // EXTERIOR "S": no reduction, no reinvestment
};

// Warnings of a calculation (Portuguese, UTF-8), one message per entry.
using Warnings = std::vector<std::string>;

// The rounding rules of the gain calculations: taxes cut to cents, amounts rounded to
// cents, nothing below zero; a warning goes to the list when the caller keeps one.
inline double cut(double v) { return TRUNCATE(v, 2); }
inline double cents(double v) { return ROUND(v, 2); }
using tax::max0;
inline void warn(Warnings* w, std::string text) {
  if (w) w->push_back(std::move(text));
}

// ---- date helpers

// Months counted from the cost date to the sale, both end months included; a cost before
// 31/12/1995 counts from January 1996 (DIF_MESES).
int DIF_MESES(Date sale, Date cost);
// The same day nMonths later; a day the target month lacks runs into the next month
// (ADDMES: 29/02/2024 plus 60 months is 01/03/2029).
Date ADDMES(Date d, int months);
// Reduction percentage by acquisition year: 100 before 1970, 5 per year up to 1988, 0
// after; 0 for year 0 (an undated cost counts as no reduction, never as 100 %).
int reduction_by_year(int year);

// ---- reductions of one cost row

// The reduction percentage of a cost date (FPER_RED), with its date warnings.
int FPER_RED(const GainRecord& g, Date cost, const GainContext& cx, Warnings* w = nullptr);
// The two monthly reduction fractions of a cost date (CALC_RED): {PER_RED1, PER_RED2}.
struct Fractions {
  double first = 0, second = 0;
};
Fractions CALC_RED(const GainRecord& g, Date cost, const GainContext& cx, Warnings* w = nullptr);
// The factor fractions the gain's two factor reductions took (FR1, FR2), the percentages
// the form shows and the statement prints: with one cost, the cost row's own fractions
// (the reductions cut to cents would give them back a few millionths short); with
// purchase instalments, each reduction's share of the result it was taken from (result 2
// for the first, result 3 for the second).
Fractions reduction_factors(const GainRecord& g, const std::vector<CostRow>& rows, double result2,
                            double result3);

// ---- tax

struct Tax {
  double rate = 0;  // percent (PERIMP)
  double tax = 0;   // truncated to cents (VAL_IMPOSV)
};
// The progressive bands of the gain tax from 2017: 15 % up to 5 million, 17.5 % up to
// 10 million, 20 % up to 30 million, 22.5 % above.
inline constexpr std::array<double, 4> kBandRates{15, 17.5, 20, 22.5};
// The spread of a gain over the bands (FAIXAIMP): the earlier gains of the same asset
// fill the bands from the bottom and the current gain continues where they end, through
// every band it reaches. Parts are in band order (15, 17.5, 20, 22.5 %).
struct BandSpread {
  std::array<double, 4> earlier{};  // NFAXAN15 ... NFAXAN22
  std::array<double, 4> current{};  // NFAXAT15 ... NFAXAT22
};
BandSpread FAIXAIMP(double earlier_gain, double gain);
// The tax of a taxable gain (VALIMP). From 2017 the gain is spread over the bands after
// the earlier gain of the same asset (FAIXAIMP) and each band's part is taxed at its own
// rate, each band's tax truncated to cents; before 2017 a flat 15 % (20 % for real-estate
// fund quotas).
Tax VALIMP(double gain, int sale_year, double earlier_gain, bool real_estate_fund);

// ---- exemptions: the one test used everywhere

enum class Exemption { none, small_value, only_property };
// The small-value limit of the gain's kind: 20000 for shares, 35000 otherwise.
double small_value_limit(const GainRecord& g);
// Which whole exemption the gain has: the small value (PEQ_VALOR "S" and the sale within
// the limit), else the taxpayer's only property (real estate, UNIC_IMOV "S", USU_440 "N",
// sale up to 440000). Every test of these exemptions goes through here.
Exemption exemption_of(const GainRecord& g);

// ---- the gain

// Intermediate results shown on the form.
struct GainFigures {
  double cost_total = 0;  // CUST_ITOT
  double result1 = 0, result2 = 0, result3 = 0, result4 = 0;
  double redutotal = 0, reinvested_reduction = 0;  // REDUTOTAL, NREDUPROP
  double cus_torna = 0;                            // cost of the cash difference (code 11)
  double cpor_br = 0, cpor_us = 0;                 // origin percentages abroad
  double tax_to_pay = 0;                           // VAL_IMPOSVP
  Exemption exemption = Exemption::none;
};

// Computes the whole gain from its record and its cost rows (FCALGAN, FCUS_TOT,
// CALC_LUCRO, ESCR_TELA, MOSGAN, CALCPORC, FPER_TRI): the results go into the record and
// the rows; rows of real estate and movable assets bought in one payment are first given
// the gain's cost and acquisition date (a row is added when there is none).
GainFigures FCALGAN(GainRecord& g, std::vector<CostRow>& rows, const GainContext& cx,
                    Warnings* w = nullptr);

// Result 1 of the gain as stored (sale less cost and brokerage, or the cash difference of
// an exchange less its part of the cost), never below 0.
double result_one(const GainRecord& g);

// The months of a single-payment sale: every month cleared, the sale month holding the
// receipt, its taxable value and taxes; VAL_RECOL = VAL_ALI, CORR_ANTE = 0.
void single_payment_months(GainRecord& g);

}  // namespace kv::capgain
