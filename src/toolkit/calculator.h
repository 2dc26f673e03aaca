// The desk calculator: a 14 x 26 box in text-window slot 9 that any input screen opens
// (Alt-A in light-bar choices, Alt-S in grids and declaration pages). Operations apply
// strictly from left to right; Ctrl-Enter leaves and hands the result over. RESULT,
// PIC_USU and the box position LCAL, CCAL are program-wide values that outlive it.
#pragma once

#include <optional>
#include <string>

namespace kv {

// The value a division by zero leaves as the result (the display overflows).
inline constexpr double kCalculatorError = 1e22;

// CALCULADORA(slot, top, left): runs the calculator until it is left and returns true
// only when it was left with Ctrl-Enter on a result that is not the error marker; RESULT
// then holds the value to carry into the field. Without a position it opens at row 11,
// column 11; a top row is limited to 11 and a left column to 48.
bool CALCULADORA(int slot = 9, std::optional<int> top = std::nullopt,
                 std::optional<int> left = std::nullopt);

// CALCULATE(result, entry, operator): one step ("+", "-", "*", "/"); a division by zero
// sounds the tone and gives kCalculatorError (the calculator shows every other quotient
// with four decimals).
double CALCULATE(double result, double entry, char op);

// The result as a caller appends it to a text field: through PIC_USU.
std::string calculator_result_text();

}  // namespace kv
