// Painting of the tax engine's results on the pages that show them: the summary page in
// both forms with its advice, the income-page totals, the quotas, the foreign tax credit,
// the asset and debt totals of their grids and the balance page. Painting only reads the
// declaration values the chain computed; positions are relative to the current page
// frame (ALJ/ACJ of NT) unless said otherwise. Nothing is painted without a terminal.
#pragma once

#include <string_view>

namespace kv::tax {

// Row or column of the current frame: ALJ or ACJ of NT (0 when unset); the auxiliary
// frames' ALJA or ACJA of NTA with index "NTA".
int frame_origin(std::string_view name, std::string_view index = "NT");

void paint_complete_summary();
void paint_cash_alert_box();
// The advice of the form comparison; show as FI13_20's.
void paint_form_advice(int show);
// Income page (mode 1 or 3) or social-security page (mode 4) totals.
struct IncomeShares {
  double holder_exempt = 0, dependant_exempt = 0, holder_exclusive = 0, dependant_exclusive = 0;
};
void paint_income_totals(int mode, const IncomeShares& shares);
void paint_quotas();
void paint_foreign_credit();
// Tax due, to pay and to refund.
void paint_balance_due();
void paint_asset_totals(int screen);
void paint_debt_totals(int screen);
// The rural debts' totals (start and end of the year, paid, balance and their difference)
// and the rural assets' totals (start and end of the year), under their grids.
void paint_rural_debt_totals();
void paint_rural_asset_totals();
void paint_balance_page();
// The exempt total on the exempt-income page, the exclusive total on its page (option 32).
void paint_exempt_exclusive_total();
// The exempt capital gains pop-up (auxiliary frame): the computed parts and both totals.
void paint_exempt_gains();

}  // namespace kv::tax

namespace kv {
// The simplified summary of the summary page.
void MOSTRA_SIMPLES();
// Recomputes the rural combination and the balance, and paints the balance page.
void MOS_BALAN();
}  // namespace kv
