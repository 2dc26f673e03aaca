// The transliteration table of the exports, kept as data: one group of source bytes per
// replacement character.
#include "toolkit/transliteration.h"

#include <string>
#include <string_view>
#include <utility>

namespace kv {

Value transliteration_table() {
  // Accented letters of both code pages the exports may meet, and the characters the
  // authority's document must not carry, each with what replaces it.
  const std::pair<char, std::string_view> groups[] = {
      {'a', "\x83\x84\x85\xA0\xC6\xE1\xE2\xE3"},
      {'A', "\x8E\xA6\xB5\xB6\xB7\xC1\xC3\xC7"},
      {'c', "\x87\xE7"},
      {'C', "\x80"},
      {'e', "\x26\x82\x88\x89\x8A\xDA\xDB"},
      {'E', "\x7F\x90\xC9\xD2\xD3\xD4\xF4"},
      {'i', "\x8B\x8C\xA1\xED\xFA"},
      {'I', "\xCD\xD6\xD7\xD8\xDE"},
      {'o', "\x93\x94\x95\xA2\xA7\xE4\xF3\xF5"},
      {'O', "\x99\x9D\xD5\xE0\xE5"},
      {'u', "\x81\x96\x97\xA3\xEA\xF9"},
      {'U', "\x9A\xE9\xEB"},
      {'L', "\x9C"},
      {'2', "\xFD"},
      {'3', "\xFC"},
      {'-', "\x3C\x3E\x5F"},
      {' ',
       "\x22\x23\x27\xA4\xA5\xA8\xA9\xAA\xAB\xAC\xAD\xAE\xAF\xB0\xB1\xB2\xB3\xB4\xB8\xB9"
       "\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xC2\xC4\xC5\xC8\xCA\xCB\xCC\xCE\xCF\xD0\xD1\xD9\xDC"
       "\xDD\xDF\xE6\xE8\xEC\xEE\xEF\xF0\xF1\xF2\xF6\xF7\xF8\xFB\xFE\xFF"},
  };
  Array pairs;
  for (const auto& [replacement, sources] : groups) {
    for (char source : sources) {
      pairs.push_back(
          Value::array(Array{Value(std::string(1, source)), Value(std::string(1, replacement))}));
    }
  }
  return Value::array(std::move(pairs));
}

std::string CONVCAR(std::string_view text) {
  static const std::string plain = [] {
    std::string map(256, '\0');
    for (int b = 0; b < 256; ++b) map[std::size_t(b)] = static_cast<char>(b);
    const Value table = transliteration_table();
    for (const Value& pair : *table.as_array()) {
      const auto& p = *pair.as_array();
      map[static_cast<unsigned char>(p[0].as_text()[0])] = p[1].as_text()[0];
    }
    // What the table leaves outside plain ASCII (a byte of another code page, a control
    // byte) becomes a blank: the document is read as UTF-8 and XML forbids control bytes.
    for (char& c : map) {
      const auto b = static_cast<unsigned char>(c);
      if (b >= 0x80 || b < 0x20) c = ' ';
    }
    return map;
  }();
  std::string out(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty()) return " ";
  for (char& c : out) c = plain[static_cast<unsigned char>(c)];
  return out;
}

}  // namespace kv
