// TRANSFORM and the parsed pictures behind it: texts through a template (with or without
// inserted literals), numbers right-aligned into the template's digit positions with
// thousands separators, Brazilian notation and blank-when-zero, dates and logicals.
#include "rt/picture.h"

#include <algorithm>

#include "rt/date.h"
#include "rt/number.h"
#include "rt/number_detail.h"
#include "rt/runtime.h"
#include "rt/text.h"

namespace kv {
namespace {

// The positions that consume one digit of a number. format_number counts decimals and places
// digits with this same test, and the two must agree.
bool is_digit_slot(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string format_logical(bool b, const Picture& pic) {
  const bool yes_no = pic.mask.find_first_of("Yy") != std::string::npos;
  if (yes_no) return b ? "Y" : "N";
  return b ? "T" : "F";
}

// The result is as wide as the template: a short text is filled up with blanks and a long one is
// cut. With the template "99.999", "12345" gives "12.345" under @R, but "12.45 " without it,
// because the point then uses up the 3.
std::string format_text(const std::string& s, const Picture& pic) {
  if (pic.mask.empty()) return pic.upper ? UPPER(s) : s;
  std::string out;
  out.reserve(pic.mask.size());
  std::size_t j = 0;
  for (char m : pic.mask) {
    if (Picture::is_mask_char(m, 'C')) {
      char c = j < s.size() ? s[j++] : ' ';
      if (m == '!' || pic.upper) c = static_cast<char>(upper_cp850(static_cast<unsigned char>(c)));
      out += c;
    } else {
      // A literal is inserted with @R; without it, it takes the place of the character.
      out += m;
      if (!pic.insert_literals) ++j;
    }
  }
  return out;
}

// The character shown in a leading position left without a digit.
char fill_for(const std::string& mask, std::size_t pos, const Picture& pic) {
  if (pic.leading_zeros) return '0';
  char slot = mask[pos];
  // A separator with no digit to its left takes the fill of the nearest digit position before it,
  // so 5 in "***,**9" shows as "******5" without a gap.
  if (slot == ',') {
    slot = ' ';
    for (std::size_t k = pos; k-- > 0;)
      if (is_digit_slot(mask[k])) {
        slot = mask[k];
        break;
      }
  }
  return (slot == '*' || slot == '$') ? slot : ' ';
}

std::string overflow(const std::string& mask) {
  std::string out(mask.size(), '*');
  const auto point = mask.find('.');
  if (point != std::string::npos) out[point] = '.';
  return out;
}

// Brazilian notation: the decimal point becomes a comma and the separators points.
std::string european(std::string out) {
  // Both swaps happen in one pass; replacing points first and commas afterwards would turn the new
  // commas back into points.
  for (char& c : out) c = c == '.' ? ',' : (c == ',' ? '.' : c);
  return out;
}

// Puts the sign mark (minus or opening parenthesis) in the blank just before the first
// digit; false when there is no room for it.
bool place_before_digits(std::string& out, char mark, const Picture& pic) {
  std::size_t first = 0;
  while (first < out.size() && !is_digit(static_cast<unsigned char>(out[first]))) ++first;
  if (pic.leading_zeros && !out.empty() && out[0] == '0') {
    out[0] = mark;  // zero padding: the mark takes the first padding zero, the width stays
    return true;
  }
  // Without a digit, or with a digit already in the first column, there is nowhere to put the
  // mark: -123 in "999" fails here and ends as asterisks.
  if (first == 0 || first >= out.size()) return false;
  char& before = out[first - 1];
  // Only fill characters may be overwritten; a literal or a separator before the first digit makes
  // the value not fit.
  if (before != ' ' && before != '*' && before != '$') return false;
  before = mark;
  return true;
}

// Every position becomes "*" except the decimal point: the value does not fit.
std::string stars_keeping_point(std::string out) {
  for (char& c : out) c = c == '.' ? '.' : '*';
  return out;
}

// Adds the sign to digits that were laid out without one. The DB mark wins over parentheses, and
// parentheses over the minus. DB and CR widen the text by three columns and the closing
// parenthesis by one, so the result can be wider than the template.
std::string finish_number(std::string out, bool negative, bool positive, const Picture& pic) {
  if (negative && pic.debit) {
    out += " DB";
  } else if (negative && pic.parentheses) {
    // The parenthesis is appended before the stars so that a value that does not fit is as wide as
    // one that does.
    if (!place_before_digits(out, '(', pic)) return stars_keeping_point(out + ")");
    out += ')';
  } else if (negative) {
    if (!place_before_digits(out, '-', pic)) return stars_keeping_point(out);
  }
  if (positive && pic.credit) out += " CR";
  // The leading blanks move to the end, so the width stays the same.
  if (pic.left_align) {
    const auto blanks = out.find_first_not_of(' ');
    if (blanks != std::string::npos && blanks > 0)
      out = out.substr(blanks) + std::string(blanks, ' ');
  }
  return out;
}

std::string format_number_plain(double n, const Picture& pic) {
  const int dec = natural_decimals(n) > 0 ? 2 : 0;
  const int width = dec > 0 ? 13 : 10;
  const double shown = ROUND(n, dec);
  // The test is on the rounded value: 0.001 would show as 0.00, so it becomes 13 blanks.
  if (pic.blank_zero && shown == 0.0) return std::string(static_cast<std::size_t>(width), ' ');
  std::string out =
      pic.leading_zeros ? STRZERO(std::abs(shown), width, dec) : STR(std::abs(shown), width, dec);
  // Asterisks from STR or STRZERO are returned as they are, since there is no digit to put a sign
  // before.
  if (out[0] == '*') return out;
  return finish_number(out, shown<0, shown> 0, pic);
}

std::string format_number(double n, const Picture& pic) {
  if (pic.mask.empty()) return format_number_plain(n, pic);
  const std::string& mask = pic.mask;
  const std::size_t point = mask.find('.');
  // Only digit positions after the point count as decimals, so a literal there, as in "99.99%",
  // does not change the rounding.
  int dec_slots = 0;
  if (point != std::string::npos)
    for (std::size_t i = point + 1; i < mask.size(); ++i)
      dec_slots += is_digit_slot(mask[i]) ? 1 : 0;

  detail::ScaledNumber s;
  if (!detail::scaled_digits(n, dec_slots, s)) return overflow(mask);
  // Zero is judged after rounding to the template's decimals: 0.004 in "999.99" is blank too.
  if (pic.blank_zero && s.magnitude == 0) return std::string(mask.size(), ' ');

  const std::string digits = detail::plain_digits(s, dec_slots);
  const std::size_t digit_point =
      dec_slots > 0 ? digits.size() - static_cast<std::size_t>(dec_slots) - 1 : digits.size();
  const std::string int_digits = digits.substr(0, digit_point);
  const std::string dec_digits = dec_slots > 0 ? digits.substr(digit_point + 1) : std::string();

  std::string out(mask.size(), ' ');
  const std::size_t int_end = point == std::string::npos ? mask.size() : point;
  // Integer part, right to left. A whole part of 0 shows its one zero only where there are
  // no decimals to follow or there is a digit position for it.
  std::size_t k = int_digits.size();
  if (int_digits == "0" && dec_slots > 0) {
    bool has_slot = false;
    for (std::size_t i = 0; i < int_end; ++i) has_slot = has_slot || is_digit_slot(mask[i]);
    if (!has_slot) k = 0;
  }
  // Digits are taken from the end of int_digits, and k counts those still to place. With 12.5 in
  // "9,999.99", the 2 and the 1 fill the last two whole positions; k is then 0, so the separator
  // and the other positions get blanks: "   12.50".
  for (std::size_t i = int_end; i-- > 0;) {
    const char m = mask[i];
    if (is_digit_slot(m)) {
      out[i] = k > 0 ? int_digits[--k] : fill_for(mask, i, pic);
    } else if (m == ',') {
      out[i] = (k > 0 || pic.leading_zeros) ? ',' : fill_for(mask, i, pic);
    } else {
      out[i] = m;
    }
  }
  // Digits left over mean the whole part is wider than the template: 1234 in "999" gives "***",
  // never a cut number.
  if (k > 0) return overflow(mask);
  // Decimal part, left to right.
  if (point != std::string::npos) {
    out[point] = '.';
    std::size_t j = 0;
    // dec_digits has one digit for each digit position counted in dec_slots, so j stays within it.
    for (std::size_t i = point + 1; i < mask.size(); ++i)
      out[i] = is_digit_slot(mask[i]) ? dec_digits[j++] : mask[i];
  }
  return finish_number(out, s.negative, s.magnitude != 0 && n > 0, pic);
}

std::string apply_scroll(std::string out, const Picture& pic) {
  if (pic.scroll_width > 0 && out.size() > static_cast<std::size_t>(pic.scroll_width))
    out.resize(static_cast<std::size_t>(pic.scroll_width));
  return out;
}

}  // namespace

// Numbers and dates have their own sets; other types share the list below, where "*" and "$" are
// literals.
bool Picture::is_mask_char(char c, char valtype) {
  switch (valtype) {
    case 'N': return is_digit_slot(c);
    case 'D': return c == '9' || c == '#';
    default: break;
  }
  switch (c) {
    case '9':
    case '#':
    case '!':
    case 'A':
    case 'N':
    case 'X':
    case 'L':
    case 'Y':
    case 'a':
    case 'n':
    case 'x':
    case 'l':
    case 'y': return true;
    default: return false;
  }
}

bool Picture::editable_at(std::size_t i, char valtype) const {
  if (mask.empty()) return true;
  return i < mask.size() && is_mask_char(mask[i], valtype);
}

// Without a scroll width the value itself is formatted, so the result can vary with it: under "@X
// 999", 5 takes three columns and -5 takes six.
int Picture::display_width(const Value& v) const {
  if (scroll_width > 0) return scroll_width;
  return static_cast<int>(TRANSFORM(v, *this).size());
}

Picture parse_picture(std::string_view text) {
  Picture p;
  if (text.empty() || text[0] != '@') {
    p.mask = std::string(text);
    return p;
  }
  std::size_t i = 1;
  while (i < text.size()) {
    const char c = upper_ascii(text[i]);
    if (c == ' ' || c == '\t') {
      ++i;  // one blank ends the functions; further blanks belong to the template
      break;
    }
    // The break comes before i advances, so the digit stays in the template.
    if (is_digit(static_cast<unsigned char>(c))) break;  // "@Z99": the template starts here
    ++i;
    switch (c) {
      case 'E': p.european = true; break;
      case 'Z': p.blank_zero = true; break;
      case 'R': p.insert_literals = true; break;
      case '!': p.upper = true; break;
      case 'D': p.date = true; break;
      case 'L':
      case '0': p.leading_zeros = true; break;
      case 'B': p.left_align = true; break;
      case 'C': p.credit = true; break;
      case 'X': p.debit = true; break;
      case '(': p.parentheses = true; break;
      case 'K': p.clear_on_first_key = true; break;
      case 'A': p.letters_only = true; break;
      // Digits right after S belong to the width, so a template starting with a digit needs a
      // blank before it, as in "@S10 99". S without digits leaves 0, meaning no scrolling.
      case 'S': {
        int n = 0;
        while (i < text.size() && is_digit(static_cast<unsigned char>(text[i])))
          n = n * 10 + (text[i++] - '0');
        p.scroll_width = n;
        break;
      }
      default: break;  // letters of other dialects are ignored, as xBase does
    }
  }
  p.mask = std::string(text.substr(std::min(i, text.size())));
  return p;
}

std::string TRANSFORM(const Value& v, std::string_view picture) {
  return TRANSFORM(v, parse_picture(picture));
}

// The template holds up to 999,999,999.99, and a negative amount needs one of those columns for
// its minus; beyond that the text is asterisks around the decimal comma.
std::string amount_text(double v) { return ALLTRIM(TRANSFORM(Value(v), "@E 999,999,999.99")); }

std::string TRANSFORM(const Value& v, const Picture& pic) {
  switch (v.type()) {
    case Value::Type::text: return apply_scroll(format_text(v.as_text(), pic), pic);
    case Value::Type::number: {
      std::string out = format_number(v.as_number(), pic);
      // The swap to Brazilian notation comes after format_number because the layout, the sign and
      // the overflow stars all look for "." as the decimal point.
      return apply_scroll(pic.european ? european(std::move(out)) : std::move(out), pic);
    }
    case Value::Type::date: return apply_scroll(DTOC(v.as_date()), pic);
    case Value::Type::logical: return format_logical(v.as_logical(), pic);
    default: return {};
  }
}

// The result is the character to store, which can differ from the one typed: "s" at an L position
// stores T, and at a Y position Y.
std::optional<char> accept_typed(char m, char c, char valtype) {
  const auto u = static_cast<unsigned char>(c);
  const bool digit = is_digit(u);
  const char up = upper_ascii(c);
  switch (m) {
    case '9':
      if (digit) return c;
      if (valtype == 'N' && (c == '-' || c == '+' || c == '.' || c == ' ')) return c;
      return std::nullopt;
    case '*':
    case '$':
      if (digit || (valtype == 'N' && (c == '-' || c == '.'))) return c;
      return std::nullopt;
    case '#':
      if (digit || c == ' ' || c == '-' || c == '+' || (valtype == 'N' && c == '.')) return c;
      return std::nullopt;
    case 'A':
    case 'a':
      if (is_letter_cp850(u)) return c;
      return std::nullopt;
    case 'N':
    case 'n':
      if (is_letter_cp850(u) || digit) return c;
      return std::nullopt;
    case 'X':
    case 'x': return c;
    case '!': return static_cast<char>(upper_cp850(u));
    case 'L':
    case 'l':
      if (up == 'T' || up == 'Y' || up == 'S') return 'T';
      if (up == 'F' || up == 'N') return 'F';
      return std::nullopt;
    case 'Y':
    case 'y':
      if (up == 'T' || up == 'Y' || up == 'S') return 'Y';
      if (up == 'F' || up == 'N') return 'N';
      return std::nullopt;
    default: return std::nullopt;
  }
}

Value value_from_edit(std::string_view shown, const Picture& pic, char valtype) {
  switch (valtype) {
    case 'N': {
      const char decimal = pic.european ? ',' : '.';
      std::string clean;
      // Anything but digits, minus signs and the decimal separator is dropped, including blanks
      // and fill characters. The separator is stored as a point because VAL reads no other.
      for (char c : shown) {
        if (is_digit(static_cast<unsigned char>(c)) || c == '-')
          clean += c;
        else if (c == decimal)
          clean += '.';
      }
      return Value(VAL(clean));
    }
    case 'D': return Value(CTOD(shown, RT().settings.epoch));
    case 'L': {
      // The first character that is not a blank decides; an entirely blank input is false.
      const auto first = shown.find_first_not_of(' ');
      const char c = first == std::string_view::npos ? 'F' : upper_ascii(shown[first]);
      return Value(c == 'T' || c == 'Y' || c == 'S');
    }
    default: break;
  }
  std::string out;
  // Undoes what format_text inserted by dropping the literal positions: "12.345" under "@R 99.999"
  // reads back as "12345". Without @R the literals are part of the value and stay.
  if (!pic.mask.empty() && pic.insert_literals) {
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (pic.editable_at(i, 'C')) out += shown[i];
  } else {
    out = std::string(shown);
  }
  return Value(pic.upper ? UPPER(out) : out);
}

}  // namespace kv
