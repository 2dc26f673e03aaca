// The declaration fee at the office's rates.
#include "tax/fee.h"

#include "rt/named.h"
#include "rt/names.h"

namespace kv::fee {

// Prices a declaration: office_rates reads the settings, and declaration_fee adds time_cost and
// size_cost and applies the minimum.
Rates office_rates() {
  return {number_value(var::VAL_SEG), number_value(var::VAL_BYTE), number_value(var::VAL_MIN)};
}

double time_cost(double seconds, const Rates& rates) { return seconds / 60 * rates.per_minute; }

double size_cost(double bytes, const Rates& rates) {
  return bytes / 1000 * rates.per_thousand_bytes;
}

double declaration_fee(double seconds, double bytes, const Rates& rates, WithoutTime without_time) {
  // Must precede the minimum test, which would otherwise charge a declaration without time.
  if (without_time == WithoutTime::zero && seconds == 0) return 0;
  const double fee = time_cost(seconds, rates) + size_cost(bytes, rates);
  return fee < rates.minimum ? rates.minimum : fee;
}

}  // namespace kv::fee
