// The carnê-leão's own rules in its month grid: the fifth column, which in the fill modes
// 2 and 4 holds the dependants' deduction and the social security together and is split
// back into the two (CONF_CARNE, APREVID), the paid-or-due choice (MUDA_LEAO) and the
// cycle of fill modes (Alt+A), and the grid's months kept in the person's row.
#pragma once

#include <string>
#include <vector>

#include "rt/value.h"

namespace kv {

// The monthly deduction of all dependants: the deduction per dependant (NVALDEPEN, its
// first entry) times their number.
double dependants_deduction();

// CONF_CARNE: the value the fifth column stores for the typed `value` on matrix row
// `row` (a month). Outside column 5 or the fill modes 2 and 4 the value is returned as
// typed. On a dependant's grid nothing is split and the cell keeps what it held.
double CONF_CARNE(const ArrayRef& matrix, int row, int column, double value);

// APREVID: the split of the fifth column of every month into social security (APREV)
// and the dependants' deduction (ADEP); CARNEINSS and NTOTDEP take their sums.
void APREVID(const ArrayRef& matrix);

// MUDA_LEAO: switches between counting the carnê-leão paid and the greater of paid and
// due (SO_REC), or only says why the paid value is kept from 1 February of the exercise
// on. Returns the headers of columns 6 and 7 afterwards.
std::vector<std::string> MUDA_LEAO();
// The headers of columns 6 and 7 for the count in use: the star marks the paid tax
// (SO_REC) or the greater of paid and due.
std::vector<std::string> paid_or_due_heads();

// The months of the carnê-leão grid `matrix` (REC_MENSAL: row m the month, 13 the year;
// column c + 1 the month family I2_c) into the carnê-leão row of the person it shows (the
// holder, or the dependant CPFDEPEN when I1_11 is "N") and into the declaration values, so
// that a typed month is kept at once. False when the row refused them (the error box has
// said why); true when there is no such row to keep them.
bool store_person_months(const ArrayRef& matrix);

// The fill modes 1 and 3 keep the person's income by rows behind the month columns: the
// income from individuals (kind "F"), from abroad ("E"), the cash book ("L") and the tax
// paid ("I") are summed month by month (in mode 3 a dated row counts in the month of its
// date, an undated one not at all) into columns 2, 3, 4 and 6 of `matrix` and stored as
// above, then the declaration's carnê-leão figures are recomputed.
bool sum_rows_behind(const ArrayRef& matrix);

// The fill mode chosen on the grid's heading (a click on its title): CAL_AUTO := mode, its
// title in slot 3, and mode 4 (the inverse calculation) computes at once.
void set_fill_mode(int mode);

// Alt+A: the next fill mode (CAL_AUTO 1 -> 2 -> 3 -> 4 -> 1) with its explanation.
void next_fill_mode();

}  // namespace kv
