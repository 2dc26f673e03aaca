// Number formatting and rounding of xBase (STR, STRZERO, VAL, ROUND, INT). All of it is
// independent of the C locale: digits are produced and read here or by to_chars and
// from_chars, never by printf or strtod, whose decimal point follows the locale.
#include "rt/number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "rt/number_detail.h"

namespace kv {
namespace detail {

double rounding_guard(double magnitude) {
  // A few units in the last binary place of the magnitude, and never less than 1e-12:
  // enough to absorb the error of a product or a sum of decimal fractions, far below any
  // digit that a money value or a rate really has.
  return std::max(magnitude * 1e-15, 1e-12);
}

double pow10(int n) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n >= 0 && n <= 22) return kPowers[n];
  return std::pow(10.0, n);
}

bool scaled_digits(double n, int decimals, ScaledNumber& out) {
  if (!std::isfinite(n)) return false;
  const double a = std::abs(n) * pow10(decimals);
  if (a >= 9e15) return false;
  // The sum is positive and below 2^63, so the conversion's truncation is the floor.
  out.magnitude =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(a + 0.5 + rounding_guard(a)));
  out.negative = n < 0 && out.magnitude != 0;
  return true;
}

std::string plain_digits(const ScaledNumber& s, int decimals) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, s.magnitude);
  std::string digits(buf, res.ptr);
  if (decimals > 0) {
    if (digits.size() < static_cast<std::size_t>(decimals) + 1)
      digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
  }
  return digits;
}

}  // namespace detail

namespace {
// The two digits of 0..99, for writing numbers two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^0 .. 10^19, every power a 64-bit whole number holds.
constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

char* put_pair(char* p, std::uint64_t& m) {
  const auto pair = static_cast<std::size_t>(m % 100) * 2;
  m /= 100;
  p -= 2;
  p[0] = kDigitPairs[pair];
  p[1] = kDigitPairs[pair + 1];
  return p;
}
}  // namespace

bool put_str(double n, int width, int decimals, char* out) {
  if (width < 1) return false;
  if (decimals < 0) decimals = 0;
  detail::ScaledNumber s;
  const auto w = static_cast<std::size_t>(width);
  if (decimals <= 30 && detail::scaled_digits(n, decimals, s)) {
    // Keys and row writes call this for every number: the digits go straight into place,
    // right to left, once the number is known to fit. The room for the whole digits is
    // what the sign and the decimals leave, and at least one digit goes before the point.
    const int room = width - (s.negative ? 1 : 0) - (decimals > 0 ? decimals + 1 : 0);
    if (room < 1) return false;
    if (decimals + room < 20 && s.magnitude >= kPowersOfTen[decimals + room]) return false;
    std::uint64_t m = s.magnitude;
    char* p = out + w;
    int places = decimals;
    for (; places >= 2; places -= 2) p = put_pair(p, m);
    if (places == 1) {
      *--p = static_cast<char>('0' + m % 10);
      m /= 10;
    }
    if (decimals > 0) *--p = '.';
    while (m >= 100) p = put_pair(p, m);
    if (m >= 10)
      p = put_pair(p, m);
    else
      *--p = static_cast<char>('0' + m);
    if (s.negative) *--p = '-';
    while (p > out) *--p = ' ';
    return true;
  }
  if (!std::isfinite(n)) return false;
  char buf[400];
  auto res =
      std::to_chars(buf, buf + sizeof buf, ROUND(n, decimals), std::chars_format::fixed, decimals);
  const auto len = static_cast<std::size_t>(res.ptr - buf);
  if (len > w) return false;
  std::memset(out, ' ', w - len);
  std::memcpy(out + (w - len), buf, len);
  return true;
}

std::string STR(double n, int width, int decimals) {
  if (width < 1) return {};
  std::string text(static_cast<std::size_t>(width), ' ');
  if (!put_str(n, width, decimals, text.data())) text.assign(text.size(), '*');
  return text;
}

std::string STRZERO(double n, int width, int decimals) {
  std::string s = STR(n, width, decimals);
  if (s.empty() || s[0] == '*') return s;
  std::size_t blanks = 0;
  while (blanks < s.size() && s[blanks] == ' ') ++blanks;
  if (blanks < s.size() && s[blanks] == '-')
    return "-" + std::string(blanks, '0') + s.substr(blanks + 1);
  return std::string(blanks, '0') + s.substr(blanks);
}

double VAL(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string clean;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') clean += '-';
    ++i;
  }
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    clean += text[i++];
    any = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::string decimals;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') decimals += text[i++];
    if (!decimals.empty()) {
      if (!any) clean += '0';
      clean += '.';
      clean += decimals;
      any = true;
    }
  }
  if (!any) return 0.0;
  double value = 0.0;
  std::from_chars(clean.data(), clean.data() + clean.size(), value);
  return value == 0.0 ? 0.0 : value;  // no negative zero from "-0"
}

double ROUND(double n, int decimals) {
  if (!std::isfinite(n)) return n;
  double a = std::abs(n);
  double scaled = decimals >= 0 ? a * detail::pow10(decimals) : a / detail::pow10(-decimals);
  if (scaled >= 4.5e15) return n;  // no digit left to round at this place
  double r = std::floor(scaled + 0.5 + detail::rounding_guard(scaled));
  r = decimals >= 0 ? r / detail::pow10(decimals) : r * detail::pow10(-decimals);
  if (r == 0.0) return 0.0;
  return n < 0 ? -r : r;
}

double INT(double n) {
  if (!std::isfinite(n)) return n;
  const double a = std::abs(n);
  if (a >= 4.5e15) return n;
  const double r = std::floor(a + detail::rounding_guard(a));
  if (r == 0.0) return 0.0;
  return n < 0 ? -r : r;
}

double ABS(double n) { return std::abs(n); }

double DIV(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

int natural_decimals(double n) {
  if (!std::isfinite(n)) return 0;
  for (int d = 0; d < 9; ++d) {
    if (std::abs(ROUND(n, d) - n) <= std::abs(n) * 1e-15 + 1e-15) return d;
  }
  return 9;
}

}  // namespace kv
