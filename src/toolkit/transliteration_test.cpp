// The export transliteration table: every pair is one byte to one character, no byte is
// listed twice, plain letters, digits and blanks pass untouched, and the accented
// letters of both code pages turn into their plain letters.
#include "toolkit/transliteration.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "rt/text.h"

namespace kv {
namespace {

std::map<unsigned char, char> table_as_map() {
  std::map<unsigned char, char> mapping;
  const Value table = transliteration_table();
  for (const Value& pair : *table.as_array()) {
    const Array& items = *pair.as_array();
    EXPECT_EQ(items.size(), 2u);
    const std::string& from = items[0].as_text();
    const std::string& to = items[1].as_text();
    EXPECT_EQ(from.size(), 1u);
    EXPECT_EQ(to.size(), 1u);
    const auto byte = static_cast<unsigned char>(from[0]);
    EXPECT_FALSE(mapping.contains(byte)) << "listed twice: " << int(byte);
    mapping[byte] = to[0];
  }
  return mapping;
}

std::string transliterate(const std::string& text) {
  const auto mapping = table_as_map();
  std::string out;
  for (char c : text) {
    const auto it = mapping.find(static_cast<unsigned char>(c));
    out += it == mapping.end() ? c : it->second;
  }
  return out;
}

TEST(Transliteration, PlainTextIsKept) {
  const auto mapping = table_as_map();
  for (int b = 0; b < 128; ++b) {
    const bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                       b == ' ' || b == '?' || b == '.' || b == ',';
    if (plain) {
      EXPECT_FALSE(mapping.contains(static_cast<unsigned char>(b))) << b;
    }
  }
}

TEST(Transliteration, AccentsOfBothCodePagesAndUnsafeCharacters) {
  const struct {
    std::string text;
    const char* plain;
  } kCases[] = {
      {cp850("áàâãéêíóôõúüç ÁÀÂÃÉÊÍÓÕÚÜÇ"), "aaaaeeiooouuc AAAAEEIOOUUC"},
      // Where the code pages disagree the table decides: CP850 Ô is Windows-1252 â.
      {cp850("Ô"), "a"},
      {cp1252("ação çáâãíóõ"), "acao caaaioo"},
      {cp850("Mãe & Filhos <Ltda> \"X\" #1 d'água_2"), "Mae e Filhos -Ltda-  X   1 d agua-2"},
  };
  for (const auto& c : kCases) EXPECT_EQ(transliterate(c.text), c.plain) << c.plain;
}

// CONVCAR: trailing blanks go, an empty or blank text is one blank.
TEST(Transliteration, ConvcarCutsTrailingBlanks) {
  EXPECT_EQ(CONVCAR(cp850("São João  ")), "Sao Joao");
  EXPECT_EQ(CONVCAR(cp850("  Rua D'Ávila & Cia")), "  Rua D Avila e Cia");
  EXPECT_EQ(CONVCAR(""), " ");
  EXPECT_EQ(CONVCAR("   "), " ");
  // What the table leaves outside printable ASCII is a blank: no stray byte of another
  // code page, no control byte.
  EXPECT_EQ(CONVCAR("a\x98\x9B\tb\x01"), "a   b ");
  for (int b = 1; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(CONVCAR(std::string(1, char(b)) + "x")[0]);
    EXPECT_TRUE(c >= 0x20 && c < 0x80) << b;
  }
}

}  // namespace
}  // namespace kv
