// Rural-activity result: for the activity being shown (Brazil "S", abroad "N"; abroad's
// values carry the field names with "E") the gross revenue, expenses, result, loss
// compensation or the 20% option, taxable and non-taxable result and the loss carried
// forward; the monthly totals from the cash book, the rural debt and asset totals, the
// herd balances; and the combination of both activities into the declaration (taxable
// rural line I13_07, exempt line I3_11, the rural loss and loans for the cash balance).
#pragma once

#include <array>
#include <string_view>

#include "rt/value.h"
#include "sys/result.h"

namespace kv {

// Runs the rural page's recalculation: 13 monthly page, 14 result page, 15 herd page
// (what: a number, or the name of the herd field being validated, "1B".."5V1"). On the
// herd page, false when an outgoing field leaves its kind's final stock below zero.
bool CALCRUR(int page, const Value& what = Value(0));
bool CALC2(int page, const Value& what = Value(0));
double FI4R_03();
double FI4R_05();
double FI4R_06();
double FI4R_07();
bool FI4R_04();
double FI6_10();
void CALC_PREJU();
// Monthly revenue and expense from the cash book of the activity shown; mode 2 also
// writes them into REND_RURAL. The month totals (13th: the year) go to TRECRUR/TDESRUR.
void SOMA_RUR(int mode = 2);
// Rural debt totals of an activity (NTOTANT, NTOTBASE, NTOTPAGO, NTOTSALD).
void SOMA_DIV(std::string_view activity);
// Rural asset totals of the activity shown (NTOTANT, NTOTBASE).
void SOMA_BEM();
// Switches the activity shown (CATVATUAL "S" Brazil, "N" abroad) and keeps the rural main
// copy on its row.
[[nodiscard]] sys::Status MUDA_ATV(std::string_view activity);
// Marks (MES_NEG) the months whose cash-book expenses exceed their revenue; true when
// there is any.
bool VE_DESPESAS();

// The result of the activity shown, then the combination of both activities; the
// whole-declaration recomputation runs it.
void rural_result();

}  // namespace kv
