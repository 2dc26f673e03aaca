// The statements of the loaded taxpayer outside the declaration pages: the capital-gain
// statement of each sold asset (its data, answers, acquirers, cost, computation, the tax
// of a single-payment or instalment sale, the spread over the rate bands and the tax to
// pay) and the variable-income statement of the holder and each dependant. They print
// what the gain form and the variable-income grid stored, through the print device.
#pragma once

#include <optional>
#include <string_view>

namespace kv {

// Report kind 6 for the taxpayer being printed: asks which gains (by kind, by number or
// all) and prints their statements, each on its own page. False when nothing was printed.
bool IMPGANHO();
// The statement of the current row of the gains' working copy. Mode 5 names the gain on
// the status line first (a whole declaration's closing sections).
void IMPRGAN(int mode);
// The statement of the loaded taxpayer's gain of that number (kinds 1 to 3), then the end
// of its page: the closing sections of a whole declaration. False when he has no such gain.
bool print_capital_gain(int gain_number);

// The variable-income statement of the loaded taxpayer: the holder's, then each listed
// dependant's (codes below 98 with a CPF); nothing for one without lines.
void GRV_IMP();

// The report kinds (6 and 7) and dispatcher kinds (6 and 7) these statements print: the
// result of printing, or nothing for the kinds that belong to other reports.
std::optional<bool> print_statement_report(int report_kind);
std::optional<bool> print_statement_section(int dispatcher_kind);

}  // namespace kv
