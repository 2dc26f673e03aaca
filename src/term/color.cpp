// Colour strings and attributes: "W+/B" <-> 31. The letters are those of the xBase colour
// notation; "+" anywhere in a pair brightens the foreground and "*" the background (the
// terminal shows bright backgrounds instead of blinking).
#include <cctype>
#include <string>

#include "term/terminal.h"

namespace kv::term {
namespace {

// Value of one side of a pair ("GR", "w", "15", ""), or -1 when unreadable. `inverse` and
// `blank` report the special letters I and X.
int side_value(std::string_view side, bool& inverse, bool& blank) {
  std::string s;
  for (char c : side) {
    if (c == ' ' || c == '+' || c == '*') continue;
    s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (s.empty()) return 0;
  if (std::isdigit(static_cast<unsigned char>(s[0]))) {
    int v = 0;
    for (char c : s) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
      v = v * 10 + (c - '0');
      if (v > 15) return -1;
    }
    return v;
  }
  struct Name {
    const char* text;
    int value;
  };
  static const Name kNames[] = {
      {"N", 0},  {"B", 1},  {"G", 2},  {"BG", 3}, {"GB", 3}, {"R", 4},
      {"RB", 5}, {"BR", 5}, {"GR", 6}, {"RG", 6}, {"W", 7},  {"U", 1},
  };
  for (const auto& n : kNames)
    if (s == n.text) return n.value;
  if (s == "I") {
    inverse = true;
    return 0;
  }
  if (s == "X") {
    blank = true;
    return 0;
  }
  return -1;
}

}  // namespace

int color_attribute(std::string_view colors, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) {
    std::size_t comma = colors.find(',', start);
    if (comma == std::string_view::npos) return -1;
    start = comma + 1;
  }
  std::size_t end = colors.find(',', start);
  std::string_view entry =
      colors.substr(start, end == std::string_view::npos ? colors.npos : end - start);
  bool any = false;
  for (char c : entry) any = any || c != ' ';
  if (!any) return -1;

  std::size_t slash = entry.find('/');
  std::string_view fore = entry.substr(0, slash);
  std::string_view back =
      slash == std::string_view::npos ? std::string_view{} : entry.substr(slash + 1);
  bool inverse = false, blank = false;
  int f = side_value(fore, inverse, blank);
  int b = side_value(back, inverse, blank);
  if (f < 0 || b < 0) return -1;
  if (inverse) {
    f = 0;
    b = 7;
  }
  if (blank) f = b;
  f &= 0x0F;
  b &= 0x0F;
  for (char c : entry) {
    if (c == '+') f |= 0x08;
    if (c == '*') b |= 0x08;
  }
  return b * 16 + f;
}

std::string color_string(int attribute) {
  static const char* const kNames[] = {"N", "B", "G", "BG", "R", "BR", "GR", "W"};
  attribute &= 0xFF;
  int f = attribute & 0x0F, b = attribute >> 4;
  std::string s = kNames[f & 7];
  if (f & 8) s += '+';
  s += '/';
  s += kNames[b & 7];
  if (b & 8) s += '*';
  return s;
}

}  // namespace kv::term
