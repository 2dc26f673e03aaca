// Money rules (see money.h). DESPREZA cuts by formatting and reading the text back, so the
// cents of every amount match those of the printed forms and of the authority's program.
#include "rt/money.h"

#include <string>

#include "rt/number.h"
#include "rt/number_detail.h"

namespace kv {

double DESPREZA(double value, int width, int decimals, int keep) {
  // Formatting with two more decimals rounds far below the cent; dropping those two
  // digits then cuts the amount to its cents without rounding it up.
  std::string text = STRZERO(value, width, decimals + 2);
  if (keep == 0) text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  if (text.find('*') != std::string::npos) return 0;
  return VAL(text);
}

double CAR_TO_VAL(const Value& value) {
  if (value.is_number()) return value.as_number();
  if (!value.is_text()) return 0;
  const std::string& text = value.as_text();
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != '.') clean += c;
  const auto comma = clean.find(',');
  if (comma != std::string::npos) clean[comma] = '.';
  return VAL(clean);
}

double TRUNCATE(double number, int decimals) {
  const double scale = detail::pow10(decimals);
  return INT(number * scale) / scale;
}

}  // namespace kv
