// Text utilities (see textutil.h): line columns, the accent conversion and the STRING
// family.
#include "toolkit/textutil.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rt/text.h"
#include "toolkit/values.h"

namespace kv {

double CENTER(std::string_view text, int width) {
  const auto length = static_cast<double>(text.size());
  if (length > width) return 0;
  return width / 2.0 - length / 2.0;
}

int DIREITA(std::string_view text, int width) {
  const int length = static_cast<int>(text.size());
  return length > width ? 1 : width - length;
}

namespace {

// Windows-1252 letters and the screen (code page 850) bytes that replace them.
struct AccentPair {
  unsigned char windows;
  unsigned char screen;
};
constexpr AccentPair kAccents[] = {
    {0xE1, 0xA0}, {0xE9, 0x82}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xFA, 0xA3},  // á é í ó ú
    {0xC1, 'A'},  {0xC9, 0x90}, {0xCD, 'I'},  {0xD3, 'O'},  {0xDA, 'U'},   // Á É Í Ó Ú
    {0xE0, 0x85}, {0xE3, 0x84}, {0xF5, 0x94}, {0xC3, 'A'},  {0xD5, 'O'},   // à ã õ Ã Õ
    {0xE7, 0x87}, {0xC7, 0x80}, {0xE2, 0x83}, {0xEA, 0x88}, {0xF4, 0x93},  // ç Ç â ê ô
    {0xFB, 0x96}, {0xC2, 'A'},  {0xCA, 'E'},  {0xD4, 'O'},  {0xDB, 'U'},   // û Â Ê Ô Û
};

}  // namespace

std::string AJUS_CAR(std::string_view text, int direction) {
  // Only as many characters as the trimmed text is long: the callers pass fixed-width
  // fields of imported files, which start with a letter or are blank.
  std::string out(LEFT(text, LEN(ALLTRIM(text))));
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    for (const auto& pair : kAccents) {
      // Direction 1 converts Windows letters to the screen's; any other direction turns
      // the screen bytes that stand for one letter only back into it.
      if (direction == 1 && byte == pair.windows) {
        c = static_cast<char>(pair.screen);
        break;
      }
      if (direction != 1 && pair.screen >= 0x80 && byte == pair.screen) {
        c = static_cast<char>(pair.windows);
        break;
      }
    }
  }
  return out;
}

std::string ARRAYSTRING(const Value& list, std::string_view separator) {
  std::string out;
  bool first = true;
  for (const auto& v : *list.as_array()) {
    if (!first) out += separator;
    first = false;
    out += v.is_number() ? ALLTRIM(VALUES(v)) : VALUES(v);
  }
  return out;
}

std::vector<std::string> STRINGARRAY(std::string_view text, std::string_view separator, int size) {
  std::vector<std::string> out;
  if (!separator.empty()) {
    if (text.substr(0, separator.size()) == separator) text.remove_prefix(separator.size());
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + separator.size())
      out.emplace_back(text.substr(start, at - start));
    if (start < text.size()) out.emplace_back(text.substr(start));  // no empty last element
  } else if (!text.empty()) {
    out.emplace_back(text);
  }
  if (size > 0) out.resize(static_cast<std::size_t>(size));
  return out;
}

std::string STRINGBETWEEN(std::string_view text, std::string_view start, std::string_view end) {
  const auto from = text.find(start);
  if (from == std::string_view::npos) return {};
  const auto begin = from + start.size();
  const auto to = text.find(end, begin);
  if (to == std::string_view::npos) return {};
  return std::string(text.substr(begin, to - begin));
}

std::string STRINGACCENT(std::string_view text) {
  // Accented letters of code page 850 and their plain letters, found through Unicode so
  // that every form the page has is covered.
  static const std::string kTable = [] {
    std::string table(256, '\0');
    struct Family {
      char plain;
      std::u32string letters;
    };
    const Family kFamilies[] = {
        {'A', U"ÁÀÂÄÃÅ"}, {'a', U"áàâäãå"}, {'E', U"ÉÈÊË"},  {'e', U"éèêë"}, {'I', U"ÍÌÎÏ"},
        {'i', U"íìîï"},   {'O', U"ÓÒÔÖÕ"},  {'o', U"óòôöõ"}, {'U', U"ÚÙÛÜ"}, {'u', U"úùûü"},
        {'C', U"Ç"},      {'c', U"ç"},      {'N', U"Ñ"},     {'n', U"ñ"},
    };
    for (const auto& f : kFamilies)
      for (char32_t cp : f.letters)
        if (const int b = cp850_from_unicode(cp); b >= 0)
          table[static_cast<std::size_t>(b)] = f.plain;
    return table;
  }();
  std::string out(text);
  for (char& c : out)
    if (const char plain = kTable[static_cast<unsigned char>(c)]; plain != '\0') c = plain;
  return out;
}

std::string STRINGVALID(std::string_view text, std::string_view allowed) {
  std::string out;
  for (char c : text)
    if (allowed.find(c) != std::string_view::npos) out += c;
  return out;
}

std::string STRINGSPLIT(std::string_view text, int from, int to) {
  return SUBSTR(text, from, to - from + 1);
}

std::string STRINGRANGE(int from, int to) {
  std::string out;
  for (int c = std::max(from, 0); c <= std::min(to, 255); ++c) out += static_cast<char>(c);
  return out;
}

int STRINGCOUNT(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  // The search resumes one character past the end of each match, as it always has.
  int count = 0;
  int start = 1;
  for (int at; (at = AT(part, SUBSTR(text, start))) > 0; start += at + LEN(part)) ++count;
  return count;
}

}  // namespace kv
