// The calculation chain of the open declaration: from the rows of its working copies
// (income, dependants, assets, debts, payments, carnê-leão months) to its summary lines —
// taxable, exempt and exclusively taxed income, the deductions with their caps, the tax
// base and the annual tax in the simplified and the complete form, the incentive
// deductions, the foreign tax credit, the tax paid, the balance to pay or to refund and
// the quotas, and the one recomputation of the declaration (recompute). Everything here
// computes declaration values and shows nothing: what a step has to tell comes back as
// notices, and the pages paint the results (pages/paint.h) and show the notices.
//
// The chain never fails: missing values count as 0 and a division by zero gives 0. Every
// count keeps the copy's filter and row position as the caller had them. Running it again
// over unchanged rows gives the same values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tax/balance.h"
#include "tax/brackets.h"
#include "tax/notice.h"
#include "tax/rural.h"

namespace kv {

struct Recomputed;
// Recomputes page group 1-7 (1, 2 carnê-leão; 3 exempt and exclusive totals; 4 payments;
// 5 exempt capital gains; 6 official social security; 7 the tax). Does nothing while
// LTROCOU is set. What the tax (7) has to tell about the quotas comes back.
Recomputed CALC(int page);

// Income totals; always true. Mode 2 writes the twelve-month window of the current grid
// row (CALC_MENS) into the row's month fields instead: false when the row refused one
// (the copy's error says why).
bool FI1_T(int mode = 0);
namespace tax {
// The shares of the exempt and the exclusively taxed totals that the income page shows
// for the holder and the dependants (from the income rows and the totals FI1_T left).
struct IncomeShares {
  double holder_exempt = 0, dependant_exempt = 0, holder_exclusive = 0, dependant_exclusive = 0;
};
IncomeShares income_shares();
}  // namespace tax
// Payment totals; skipped while JA_CALC says nothing changed. The whole declaration's
// count leaves the carnê-leão's state alone; a page's count that changed the court
// alimony marks the carnê-leão to be computed again.
void FDE_TUDO(bool whole_declaration = false);
// Counts and numbers the dependants and alimony beneficiaries; returns N_DEPEN.
int NRODP();
// Asset and debt totals and the patrimonial variation.
bool FI7_T();
bool FI8_T();
double FI10_1();
// Exempt (I13_44) and exclusively taxed (I13_45) totals.
bool SOMA_TRIBENAO();

// Summary lines: each computes, stores and returns its line.
double FI13_08();
double FI13_11();
double FI13_12();
double FI13_13();
double FI13_19();
// Simplified against complete comparison; sets DESCON and I13_20.
bool FI13_20();
// Incentive deductions; marks each payment row's part above its pool.
double FI13_22();
double FI13_23();
double FI13_26();
// Foreign tax credit, limited by the tax on the foreign income.
bool FI13_32();
namespace tax {
// The foreign tax credit's figures: the tax with and without the foreign income, the
// legal limit (their difference) and the tax paid abroad. applies: there is foreign
// income and the limit is above 0 (otherwise the credit is 0).
struct ForeignCredit {
  bool applies = false;
  double with_tax = 0, without_tax = 0, limit = 0, paid = 0;
};
ForeignCredit foreign_credit();
}  // namespace tax
bool FI13_35();
// Balance: I13_36 to pay or I13_38 to refund; returns IMPPGRE.
double FI13_3526();
// Quotas of the complete form (a dated final estate pays in one); what the rule has to
// tell is added to told.
double FQTD_QUOTA(Told& told);
double FINFO_CONJ();
double FI13_46();

// Entry condition of the number-of-quotas field; a refused single-quota debit is told.
bool VE_QUOT(Told& told);

// The carnê-leão of the declaration: the income totals, then the yearly figures read from
// the months of table 12 (income from individuals and from abroad, cash-book expenses,
// tax paid or due). The month matrix of the month grid and its monthly tax are the
// monthly carnê-leão's; the matrix is not recomputed here.
bool FDE_LEAO();
// The carnê-leão paid (I13_29, I13_30) from the months of table 12.
void CALC_LEAOTOTAL();

// ---- one month of the carnê-leão (the month matrix REC_MENSAL: rows 1-12 the months, 13
// the year; column 2 income from individuals, 3 from abroad, 4 cash book, 5 deductions,
// 6 paid, 7 due, 8 the unpaid difference with fine and interest)

namespace tax {
// The monthly tax of a month's figures. From May the simplified monthly discount (528.00)
// stands in for the deductions when it is larger: it replaces them, it is not taken on
// top of them. A negative base is taxed 0.
double leao_month_tax(int month, double individuals, double abroad, double book, double deductions);
// The income from individuals whose tax, by leao_month_tax with the other figures, is
// `target` (compared in whole reais): the brackets are tried from the top, the 7.5 % one
// in any case. Never below 0.
double leao_income_for_tax(int month, double target, double abroad, double book, double deductions);
}  // namespace tax

// VE_LEAO(month, mode): the tax due of one month of REC_MENSAL into column 7 (and, when
// `inverse` is set, the income of column 2 from the tax typed in column 6 first); mode 1
// also totals column 7. Leaves the month's tax in LEAO_DEV. After month 12 the corrected
// column is filled (CORR_DARF).
bool VE_LEAO(int month, int mode = 0, bool inverse = false);
// FX_RT(matrixName, row, column): totals a column of a 13-row month matrix into row 13.
// "CALC_MENS" (upper case only) converts reais (column 2) and dollars (column 3) with the
// month's dollar rate and totals both (QCR, QUF); any other matrix totals the column and
// clears LEAO_CAL. The rural months are the rural result's and are left to it.
bool FX_RT(std::string_view matrix_name, int row, int column);
namespace tax {
// From 1 February of the exercise year on, the carnê-leão counted in the declaration is
// the tax paid alone (SO_REC): the authority takes no carnê-leão slip outside the base
// year. True from that day on.
bool leao_paid_only_by_date();
}  // namespace tax

// CORR_DARF: column 8 of REC_MENSAL, each month's unpaid difference (due minus paid)
// with the fine and interest of a payment on DF_PAGTO; row 13 the sum. What the interest
// look-up had to tell is added to told.
void CORR_DARF(Told& told);
void CORR_DARF();

// ---- the recomputation

// What an edit changed. recompute runs, in the one order of its steps, each step that
// reads something changed, and then every later step that reads what an earlier one
// wrote; the tax step reads everything, so every change ends in the tax and the balance.
enum class Change : unsigned {
  dependants = 1u << 0,  // dependant and alimony rows (table 3)
  income = 1u << 1,      // income rows (table 2) and carnê-leão months (table 12)
  payments = 1u << 2,    // payment rows (table 6)
  exempt = 1u << 3,      // the exempt and exclusively taxed lines
  gains = 1u << 4,       // the gains table: exempt capital gains, variable-income lines
  assets = 1u << 5,      // asset and debt rows (tables 4 and 5)
  expenses = 1u << 6,    // living-expense rows (table 10)
  rural = 1u << 7,       // the rural activity
  spouse = 1u << 8,      // the spouse's values
  tax = 1u << 9,         // the tax page's own values: form, quotas, dates
  // the income totals alone, counted again from the rows as they are: the income totals
  // and the carnê-leão's yearly figures step onwards; the months' tax due stays as the
  // month grid left it, and so does the choice of the carnê-leão counted (SO_REC)
  income_totals = 1u << 10,
  whole = (1u << 11) - 1,
  // the capital-gain records themselves (the gain form wrote or deleted one): the gain
  // totals are counted even when no gain is left. Not part of whole: a load keeps the
  // gain figures of a declaration without records (typed, or brought by an import).
  gain_records = 1u << 11,
};
constexpr Change operator|(Change a, Change b) {
  return static_cast<Change>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool overlaps(Change a, Change b) {
  return (static_cast<unsigned>(a) & static_cast<unsigned>(b)) != 0;
}

// What the recomputation has to tell the user (tax/notice.h); the caller shows it (or, in
// a batch, keeps it).
struct Recomputed {
  std::vector<Notice> notices;
};

// Recomputes the open declaration after `changed` (Change::whole at the load and the
// save). Its steps, in their one order: dependants, the carnê-leão months of every person
// (each month's tax due and corrected difference, the year's totals), income and the
// carnê-leão's yearly figures, exempt and
// exclusive lines, payments, exempt gains, variable income, assets and debts, living
// expenses, the rural result, the spouse, the tax of the declaration's form with its
// quotas and the cash balance, and last the summary the outputs read (tax/summary.h).
// Never shows anything; never fails (missing values count as 0).
//
// Callers outside the tax engine ask for this by naming what changed. These single steps
// are still called on their own, each for a reason the recomputation cannot serve:
// - the summary page's field rules (pages/paint.cpp, pages/summary.cpp, pages/dialogs.cpp,
//   pages/identification.cpp): CSIMPLES(1) as the simplified summary is shown,
//   FQTD_QUOTA on the number of quotas, FI13_32 on the tax paid abroad, VE_QUOT opening
//   the quota field, VE_DEBIT on the automatic debit, SIMUL in the simulation. Each
//   computes the one figure of the field being typed and tells its own rule's notices at
//   that field, while the page's form is open; the tax step would settle the form and
//   the quotas again over values the form has not accepted yet.
// - the month grids' matrix (grid/mbrowse.cpp, grid/carne.cpp, pages/pages.cpp): FX_RT,
//   VE_LEAO and CORR_DARF on REC_MENSAL, SOMA_RENVAR and PRENCHE_MAT on the
//   variable-income statement, SOMA_RUR on the rural months. They work on the matrix the
//   grid shows, which is written back to the copies only when the grid ends; the
//   recomputation reads the copies.
// - the counts and limits read for a decision (desk/menus.cpp, desk/window.cpp,
//   desk/selection.cpp, fields/assetdata.cpp, fields/assetrules.cpp, fields/cellrules.cpp,
//   grid/carne.cpp, pages/pages.cpp, pages/rules.cpp): NRODP for the number of dependants
//   a menu or a rule depends on, LIMDOA and VELIMD for a direct donation's limit,
//   VE_DESPESAS for the months the cash book marks.
// - the balance page's repaint (pages/paint.cpp, MOS_BALAN): CALC_PREJU, cash_balance
//   and refresh_summary over the values the page types, which feed the cash balance
//   alone; the tax step would compute the tax and tell its notices again at every field
//   of that page.
// - the rural page's steps (pages/pages.cpp, pages/rules.cpp, fields/limits.cpp,
//   fields/assetrules.cpp, grid/cl5browse.cpp, desk/window.cpp, export/doc_rural.cpp):
//   MUDA_ATV, CALCRUR, CALC2, FI4R_04 to FI4R_07, FI6_10, CALC_PREJU, SOMA_BEM, SOMA_DIV.
//   The page computes the activity it shows (Brazil or abroad, CATVATUAL) line after
//   line in its own order, and MUDA_ATV switches which one that is; the rural step
//   computes both activities from their rows.
// - FI13_22 (fields/limits.cpp) as an incentive donation is typed: the row's part above
//   its pool is marked at once, over the tax as it stands, before the payment row is
//   left.
Recomputed recompute(Change changed);

namespace tax {
// The simplified form's steps of the chain (also the simplified-form recomputation of
// the summary page). What the quotas have to tell is added to told.
void simplified_chain(Told& told);
// The cash balance and the spending ratio INDGAS within its limits.
void cash_balance();
}  // namespace tax

}  // namespace kv
