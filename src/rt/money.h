// Money rules of every calculation, report and export: amounts carry two decimals and are
// cut to whole cents, never rounded up (DESPREZA); typed amounts in Brazilian notation are
// read as numbers (CAR_TO_VAL); plain truncation to decimals (TRUNCATE). Division by zero
// giving 0 is DIV in rt/number.h.
#pragma once

#include "rt/value.h"

namespace kv {

// The value cut to `decimals` places: it is written with two more decimals (which rounds
// away the binary noise far below the last kept digit) and those two are dropped, so
// 0.29 * 100 is 29.00 and 1.239951 is 1.24 while 1.2399 stays 1.23. keep = 1 keeps the two
// extra decimals (rounded). A value too wide for `width` gives 0. Money is cut with width
// 15 and 2 decimals; rates and coefficients use 4, 6 or 7 decimals.
double DESPREZA(double value, int width, int decimals = 2, int keep = 0);
// A text in Brazilian notation ("1.234,56"): points are thousands separators, the comma is
// the decimal point, text after the number is ignored. Nil (or any value that is neither
// text nor number) gives 0; a number is returned unchanged.
double CAR_TO_VAL(const Value& value);
// The number cut toward zero at the given decimals, after the run-time's guard against
// binary artefacts (TRUNCATE(2.675, 2) is 2.67, TRUNCATE(4.35, 2) is 4.35).
double TRUNCATE(double number, int decimals = 2);

}  // namespace kv
