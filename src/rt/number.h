// Numbers of the run-time: doubles formatted and rounded as xBase does. Rounding is half
// away from zero through a guard of a few units in the last binary place, so the classic
// artefacts (0.29 * 100, 1.005, 50000 * 0.225 - 7758.32) round as written in decimal.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// STR(n, width = 10, decimals = 0): right-aligned in width, rounded at the last shown
// decimal, a minus sign before the digits; width asterisks when it does not fit.
std::string STR(double n, int width = 10, int decimals = 0);
// The same text written into out (width bytes): false, and out untouched, when the
// number does not fit (where STR gives the asterisks). Row writes call it per field.
bool put_str(double n, int width, int decimals, char* out);
// STR with the blanks in front replaced by zeros; a negative value keeps its sign in front
// of the zeros ("-0012"); asterisks stay asterisks.
std::string STRZERO(double n, int width = 10, int decimals = 0);
// The number at the start of the text: leading blanks, an optional sign, digits, an
// optional point and decimals; reading stops at the first other character ("12abc" -> 12,
// "" -> 0).
double VAL(std::string_view text);
// Half away from zero at the given number of decimals (negative: tens, hundreds...).
double ROUND(double n, int decimals);
// Truncation toward zero, after the same guard against binary artefacts
// (INT(0.29 * 100) is 29).
double INT(double n);
double ABS(double n);
// a / b, or 0 when b is 0: a division by zero anywhere in the calculations and reports
// yields 0 and the work goes on.
double DIV(double a, double b);
// The decimals a number would need (0 for whole numbers, up to 9), used when a number is
// shown without a picture.
int natural_decimals(double n);

}  // namespace kv
