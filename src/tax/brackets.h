// Tax brackets and the rules around the annual tax: the annual and monthly tax of the
// year's tables, the tax of part of the year (final estate and departure declarations),
// the quotas with the single-quota automatic-debit rule, the room for direct donations,
// the foreign-income condition and the two simulations of the summary page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tax/notice.h"

namespace kv {

// Annual (kind 1) or monthly (any other kind; month 1..12) tax of a base, cut to cents.
// A final estate or departure declaration is taxed annually over its part of the year.
// The tax is also stored into the declaration value named target (a "M->" prefix is
// ignored) when target is not empty.
double CALC_IMPOS(int kind, double base, std::string_view target = {}, int month = 12);
// Tax of the first `months` months of the year with the monthly tables summed month by
// month; stored into target when it is not empty.
double CALC_PARCIAL(double base, int months, std::string_view target = {});

// The simplified form: 1 recomputes it and its quotas, 2 only the quotas. What the quotas
// have to tell is added to told. Does nothing while LTROCOU is set. Always true.
bool CSIMPLES(int what, Told& told);
// Quotas of the simplified form (no final-estate rule), then the single-quota debit rule.
bool FPARCELA(Told& told);
// Single-quota automatic debit: true when the answer may stand; otherwise the debit is
// turned off and the refusal added to told.
bool VEJA_UMA_QUOTA(std::string_view debit, Told& told);
// Entry condition of the automatic-debit field.
bool VE_DEBIT(std::string_view debit, Told& told);
// Room left for a direct donation: 1 children's fund (code 39), 2 elderly persons' (49).
double LIMDOA(int fund);
// Validation of a typed direct donation against VALLIMDOA; a refusal is added to told.
bool VELIMD(double value, Told& told);
// True when there is income from abroad; otherwise the foreign tax credit is cleared.
bool TEM_EXTER();
// Simulations: 1 an extra deduction, 2 the income of a target balance in the simplified
// form, 3 the same in the complete form. False when the target is refused (why: in told).
bool SIMUL(int kind, Told& told);

namespace tax {

// Rate of a band of the tables (annual_band, monthly_band): 0, 7.5%, 15%, 22.5%, 27.5%.
double band_rate(int band);
// The annual table alone (no part-of-year rule), cut to cents.
double annual_table_tax(double base);
// The monthly table of month m, the May reduction included, cut to cents.
double monthly_table_tax(double base, int month);
// Months of the year an annual tax counts: 12, or the part of the year of a final estate
// or departure declaration (month 12 while a needed date is missing: missing_date_notice).
int taxed_months();
// What a part-of-year declaration lacks to be taxed over its months (the lines of the
// notice, UTF-8), or nothing when its dates are there or it covers the whole year.
std::vector<std::string> missing_date_notice();
// Why a single quota may not be paid by automatic debit (after the last debit day, not
// delivered by then), UTF-8; empty when the debit may stand or is not asked.
std::string single_quota_refusal(std::string_view debit);
// The annual tax of the declaration (part of the year where it applies).
double annual_tax(double base);
// Income tax due at the top of the simplified discount: from this tax on, the discount is
// at its cap (derived from the year's constants, never typed).
double simplified_cap_tax();
// The exempt retirement portion of a person aged 65 or more (cpf of the beneficiary) for
// the value typed on the current income row, with the person's other rows: why it cannot
// be used, or its limit this year and what the value passes it by. The field rule asks
// the questions and writes the rows (fields/limits.h).
struct RetirementLimit {
  std::vector<std::string> refusal;  // UTF-8 lines: not for this person (the value is 0)
  bool refusal_is_error = false;
  bool ask_retired = false;  // the holder's occupation is not the retired one: ask
  double limit = 0;
  double excess = 0;                         // above the limit; 0 within it
  std::string note;                          // why the limit is lower this year (UTF-8)
  std::vector<std::string> not_a_dependant;  // above the limit, a parent dependant: lines
};
RetirementLimit retirement_limit(double value, std::string_view cpf);

// The quota rule shared by both forms: maximum of 8 quotas of at least 50.00; the count
// and the quota value are stored. final_estate_rule: a dated final estate pays in one
// (one_forced says that more had been asked). A definitive departure always pays in one.
// A single quota's automatic debit that may not stand is turned off; the refusal comes
// back for the caller to show.
struct QuotaRule {
  bool one_forced = false;
  std::string refusal;  // UTF-8; empty when the debit stands
};
[[nodiscard]] QuotaRule quota_rule(bool final_estate_rule);
// The notice of a final estate whose quotas were forced into one.
Notice final_estate_one_quota();

}  // namespace tax
}  // namespace kv
