// Shared inside the run-time: the guarded rounding of a number to a scaled whole number,
// used by STR and by the picture formatter so that both round the same way.
#pragma once

#include <cstdint>
#include <string>

namespace kv::detail {

struct ScaledNumber {
  std::uint64_t magnitude = 0;  // |n| * 10^decimals, rounded half away from zero
  bool negative = false;        // false when the rounded value is zero
};

double rounding_guard(double magnitude);
double pow10(int n);
// False for values too large (or not finite) to be held this way.
bool scaled_digits(double n, int decimals, ScaledNumber& out);
// "1234.50" for magnitude 123450 and 2 decimals; at least one digit before the point.
std::string plain_digits(const ScaledNumber& s, int decimals);

}  // namespace kv::detail
