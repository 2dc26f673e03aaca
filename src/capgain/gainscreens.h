// The capital-gain calculation on its grid screens: the cost, instalment and lot rows of
// a gain (screen 10) and the month-by-month receipts of an instalment sale (screen 12,
// the REC_GANHO matrix). These show what the calculation has to tell and recompute the
// declaration afterwards.
#pragma once

#include "rt/date.h"
#include "rt/value.h"

namespace kv::capgain {

// The open gain (BEM_NRO of the form) computed again from its rows, its results written
// into the record and the rows, and the declaration recomputed; warnings are shown, a
// refusal is shown as an error and nothing is written then. False when refused.
bool recalculate_open_gain();

// The lot rule of a participation's class and movement columns and of a currency's
// movement column (VER_GAN): an invalid code shows the choices; a valid one names the
// lot. The value is always kept.
bool VER_GAN(int value, int column, int kind, int participation, std::string* lot);

// A cost typed on a row of screen 10 (real estate, participations, foreign cash) that has
// no date yet is refused with a message: an undated cost can be neither reduced nor put in
// the order of the lots. Movable assets carry no date on the screen. True otherwise.
bool cost_row_dated(int kind, int column, Date row_date, double value);

// An amount typed on a row of screen 10 (cost, quantity, reduction) below zero is refused
// with a message, as the form refuses its amounts. True otherwise.
bool cost_cell_not_negative(int kind, int column, double value);

// A month cell of the receipts typed (screen 12): the day checked (false: refused), the
// amount received followed by the window of its brokerage, reinvestment and tax paid,
// then the month's taxable value and tax and the totals row.
bool receipt_cell(const ArrayRef& matrix, int row, int column);

// Fills the REC_GANHO matrix from the open gain's months (opening the grid), and reads it
// back into the record when the grid closes (the inconsistencies found are shown).
void fill_receipts(const ArrayRef& matrix);
void read_receipts(const ArrayRef& matrix);

}  // namespace kv::capgain
