// The fee the office charges for a declaration, from the time spent on it and the size of
// its tables at the office's rates: the balance page shows it, the fee list prints it and
// the office's bank slips charge it, all through this one routine.
#pragma once

namespace kv::fee {

// The office's rates: per minute of work (VAL_SEG), per thousand bytes (VAL_BYTE), and the
// minimum fee (VAL_MIN).
struct Rates {
  double per_minute = 0;
  double per_thousand_bytes = 0;
  double minimum = 0;
};
// The rates of the program's settings.
Rates office_rates();

// What a declaration on which no time was recorded costs: the minimum, like any other
// (the balance page and the slips), or nothing, because no declaration was made (the
// fee list and the letters).
enum class WithoutTime { minimum, zero };

// The time cost (seconds / 60 x per minute) plus the size cost (bytes / 1000 x per
// thousand bytes), raised to the minimum when lower.
double declaration_fee(double seconds, double bytes, const Rates& rates,
                       WithoutTime without_time = WithoutTime::minimum);
// Its two parts.
double time_cost(double seconds, const Rates& rates);
double size_cost(double bytes, const Rates& rates);

}  // namespace kv::fee
