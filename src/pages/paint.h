// The painters of the tax results (the summary page in both forms with its advice, the
// income-page totals, the quotas, the foreign credit, the grid totals, the balance page)
// and the page steps that recompute, paint and then show what the engine told. Painting
// only reads the values the chain computed, relative to the current page frame (ALJ/ACJ
// of NT) unless said otherwise; nothing is painted without a terminal.
#pragma once

#include "fields/notices.h"
#include "tax/calc.h"

namespace kv {

namespace pages {

void paint_complete_summary();
void paint_cash_alert_box();
// The advice of the form comparison: 1 the tax page's, 2 the simplified summary's box.
void paint_form_advice(int layout);
// Income page (layout 1 or 3) or social-security page (layout 4) totals.
void paint_income_totals(int layout, const tax::IncomeShares& shares);
void paint_quotas();
void paint_foreign_credit();
// Under the asset grid of screen 5, 6 or 22, the debt grid of screen 6, 7 or 23; other
// screens show no totals.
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

// The change of page `page` recomputed (recompute) and its results painted (3 the exempt
// and exclusive lines and their total, 5 the exempt gains and their pop-up, 7 the tax page's
// values and the summary of the declaration's form with its advice), then what the tax had
// to tell shown. Nothing while LTROCOU is set.
void show_calc(int page);
// The summary of page 7 as show_calc(7) paints it, after `changed` besides the tax page's
// own values.
void show_summary_after(Change changed);
// The simplified form recomputed (CSIMPLES 1) and its summary, advice box and quotas
// painted; then its notices. Always true.
bool show_simplified();
// The quotas of the complete form (FQTD_QUOTA): what the rule tells, then the quotas.
void show_quotas();
// The foreign tax credit (FI13_32): a limited credit is told, then painted.
void show_foreign_credit();

// Shows what the engine had to tell, one box each, in the order it was told.
using kv::show_notices;

}  // namespace pages

// The simplified summary of the summary page.
void MOSTRA_SIMPLES();
// Recomputes the rural combination and the balance, and paints the balance page.
void MOS_BALAN();

}  // namespace kv
