// Code pages, literal helpers, Portuguese casing and the xBase string functions.
#include "rt/text.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Each byte is converted alone, so a failure names the exact byte that two code points or two
// bytes compete for. The counter is an int because an unsigned char would wrap from 255 to 0 and
// the loop would not end.
TEST(CodePages, EveryByteSurvivesUtf8RoundTrip) {
  for (int b = 0; b < 256; ++b) {
    // The count-and-character constructor keeps byte 0 as a real one-character text; built from a
    // C string, it would end up empty.
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(cp850(utf8_from_cp850(one)), one) << "cp850 byte " << b;
    EXPECT_EQ(cp1252(utf8_from_cp1252(one)), one) << "cp1252 byte " << b;
  }
}

TEST(CodePages, LiteralsBecomeTheRightBytes) {
  // The expected bytes are fields named like the conversion functions; they are reached only
  // through c, so the calls below still find the functions.
  struct Case {
    const char* utf8;
    const char* cp850;
    const char* cp1252;
  };
  // One character gives one byte, whatever its UTF-8 length: each box-drawing character takes
  // three source bytes but yields a single '?' in Windows-1252, so six of them give six marks. The
  // lone lead byte C3 has no continuation byte and also becomes one '?'.
  const Case cases[] = {
      {"Atenção", "Aten\x87\xC6o", "Aten\xE7\xE3o"},
      {"ÁÉÍÓÚ", "\xB5\x90\xD6\xE0\xE9", "\xC1\xC9\xCD\xD3\xDA"},
      {"ãõç", "\xC6\xE4\x87", "\xE3\xF5\xE7"},
      {"┌─┐│└┘", "\xDA\xC4\xBF\xB3\xC0\xD9", "??????"},
      {"░▒▓█", "\xB0\xB1\xB2\xDB", "????"},
      {"€ “x”", "? \?x?", "\x80 \x93x\x94"},
      {"\xC3", "?", "?"},  // a broken UTF-8 sequence
      {"►◄▲▼", "\x10\x11\x1E\x1F", "????"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp850(c.utf8), c.cp850) << c.utf8;
    EXPECT_EQ(cp1252(c.utf8), c.cp1252) << c.utf8;
  }
}

TEST(CodePages, CellGlyphsOfControlBytes) {
  EXPECT_EQ(cell_glyph_cp850(0x10), U'\u25BA');
  EXPECT_EQ(cell_glyph_cp850(0x1F), U'\u25BC');
  EXPECT_EQ(cell_glyph_cp850(0x7F), U'\u2302');
  EXPECT_EQ(cell_glyph_cp850(0xB3), U'\u2502');
  // Read as text, 0x10 stays a control code; only the cell view turns the same byte into the arrow
  // checked above.
  EXPECT_EQ(unicode_from_cp850(0x10), U'\x10');
}

TEST(CodePages, CrossConversionKeepsAccentedLetters) {
  const std::string win = cp1252("São Paulo, ação, Ônibus, ½, €");
  // The euro sign has a Windows-1252 byte (0x80) but none in CP850, so it alone is lost, while ½
  // exists in both pages.
  EXPECT_EQ(utf8_from_cp850(cp1252_to_cp850(win)), "São Paulo, ação, Ônibus, ½, ?");
  const std::string dos = cp850("Atenção ÉÇ ─");
  EXPECT_EQ(utf8_from_cp1252(cp850_to_cp1252(dos)), "Atenção ÉÇ ?");
  EXPECT_EQ(cp1252_to_cp850(static_cast<unsigned char>(0xE9)), 0x82);
  EXPECT_EQ(cp850_to_cp1252(static_cast<unsigned char>(0x82)), 0xE9);
}

// Stored text: every letter both pages hold converts as that letter, in both directions;
// the bytes without a counterpart (850's box drawing, 1252's typographic marks) still come
// back as they were, and no two bytes meet on one.
TEST(CodePages, StoredTextMapsAreLosslessAndKeepTheLetters) {
  const ByteMap& to1252 = cp850_to_cp1252_exact();
  const ByteMap& to850 = cp1252_to_cp850_exact();
  const std::string letters = "ÁÂÃÀÇÉÊÍÓÔÕÚÜáâãàçéêíóôõúüªº°ñÑ §½";
  const std::string in850 = cp850(letters), in1252 = cp1252(letters);
  // This must stop the test on failure, because the loop below indexes both strings with positions
  // of the first one.
  ASSERT_EQ(in850.size(), in1252.size());
  for (std::size_t i = 0; i < in850.size(); ++i) {
    const auto b850 = static_cast<unsigned char>(in850[i]);
    const auto b1252 = static_cast<unsigned char>(in1252[i]);
    EXPECT_EQ(to1252[b850], b1252) << "850 byte " << int(b850);
    EXPECT_EQ(to850[b1252], b850) << "1252 byte " << int(b1252);
  }
  struct Unmatched {
    unsigned char byte;
    bool in850;  // a byte of 850 (else of 1252)
    const char* what;
  };
  const Unmatched unmatched[] = {
      {0xC4, true, "850 box line"},    {0xDB, true, "850 full block"},
      {0xD5, true, "850 dotless i"},   {0x80, false, "1252 euro sign"},
      {0x93, false, "1252 quotation"}, {0x81, false, "1252 undefined byte"},
  };
  // The test leaves open which substitute byte the map picks; it asks only that the opposite map
  // leads from it back to the start.
  for (const auto& u : unmatched) {
    const unsigned char there = u.in850 ? to1252[u.byte] : to850[u.byte];
    const unsigned char back = u.in850 ? to850[there] : to1252[there];
    EXPECT_EQ(back, u.byte) << u.what;
  }
  // The braces set all the counters to zero, which the counting below relies on.
  std::array<int, 256> seen{};
  for (unsigned b = 0; b < 256; ++b) {
    ++seen[to1252[b]];
    EXPECT_EQ(to850[to1252[b]], b) << b;
  }
  // With 256 inputs and 256 possible results, a count of 1 everywhere proves a permutation: if two
  // bytes met on one result, some other result would be left at 0.
  for (unsigned b = 0; b < 256; ++b) EXPECT_EQ(seen[b], 1) << b;
}

TEST(Casing, PortugueseLettersChangeCase) {
  struct Case {
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"joão da silva", "JOÃO DA SILVA"},
      {"ação çedilha", "AÇÃO ÇEDILHA"},
      {"áéíóú àèìòù âêîôû äëïöü", "ÁÉÍÓÚ ÀÈÌÒÙ ÂÊÎÔÛ ÄËÏÖÜ"},
      {"ñ ø æ å õ", "Ñ Ø Æ Å Õ"},
      {"123 -/.", "123 -/."},
  };
  // Both columns pass through cp850 first, since the casing functions work byte by byte and a
  // UTF-8 "ã" would reach them as two bytes. Each row is checked in both directions, so a pair
  // that maps only one way fails.
  for (const auto& c : cases) {
    EXPECT_EQ(UPPER(cp850(c.lower)), cp850(c.upper)) << c.lower;
    EXPECT_EQ(LOWER(cp850(c.upper)), cp850(c.lower)) << c.upper;
  }
  // Letters without a CP850 pair stay as they are.
  EXPECT_EQ(UPPER(cp850("ßÿı")), cp850("ßÿı"));
  // "ç" is byte 0x87, which is negative where char is signed; the unsigned char parameter brings
  // it back to 0x87.
  EXPECT_TRUE(is_letter_cp850(cp850("ç")[0]));
  // "ß" is a letter although UPPER leaves it alone, so "changes case" cannot serve as the test for
  // a letter.
  EXPECT_TRUE(is_letter_cp850(cp850("ß")[0]));
  EXPECT_FALSE(is_letter_cp850(cp850("─")[0]));
  EXPECT_FALSE(is_letter_cp850('5'));
}

TEST(Strings, TrimAndPad) {
  EXPECT_EQ(TRIM("  ab  "), "  ab");
  EXPECT_EQ(RTRIM("ab"), "ab");
  EXPECT_EQ(LTRIM("  ab  "), "ab  ");
  EXPECT_EQ(ALLTRIM("  a b  "), "a b");
  EXPECT_EQ(ALLTRIM("    "), "");
  EXPECT_EQ(PADR("ab", 5), "ab   ");
  EXPECT_EQ(PADL("ab", 5, '0'), "000ab");
  // Three blanks have to be shared out; the odd one goes to the right, giving one before and two
  // after.
  EXPECT_EQ(PADC("ab", 5), " ab  ");
  EXPECT_EQ(PADR("abcdef", 3), "abc");
  // Cutting keeps the left end in all three functions, so PADL gives "abc" here and not "def".
  EXPECT_EQ(PADL("abcdef", 3), "abc");
  EXPECT_EQ(PADC("abcdef", 3), "abc");
  EXPECT_EQ(PADR("ab", -1), "");
  EXPECT_EQ(SPACE(3), "   ");
  EXPECT_EQ(SPACE(-3), "");
  EXPECT_EQ(REPLICATE("ab", 3), "ababab");
  EXPECT_EQ(REPLICATE("ab", 0), "");
}

TEST(Strings, SubstringsAreOneBasedAndSafe) {
  struct Case {
    const char* text;
    int start;
    int count;
    const char* result;
  };
  // A start of -2 in five characters means position 4, and the count of 5 is cut to the two that
  // remain. A start of -9 would lie before the text and is moved to position 1, with the count
  // still taken in full: "he".
  const Case cases[] = {
      {"hello", 1, 2, "he"}, {"hello", 2, 3, "ell"}, {"hello", 4, 10, "lo"}, {"hello", 6, 1, ""},
      {"hello", 99, 1, ""},  {"hello", 0, 2, "he"},  {"hello", -2, 5, "lo"}, {"hello", -9, 2, "he"},
      {"hello", 2, 0, ""},   {"hello", 2, -1, ""},   {"", 1, 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SUBSTR(c.text, c.start, c.count), c.result)
        << c.text << " " << c.start << "," << c.count;
  EXPECT_EQ(SUBSTR("hello", 3), "llo");
  EXPECT_EQ(LEFT("hello", 2), "he");
  EXPECT_EQ(LEFT("hello", 9), "hello");
  EXPECT_EQ(LEFT("hello", -1), "");
  EXPECT_EQ(RIGHT("hello", 2), "lo");
  EXPECT_EQ(RIGHT("hello", 9), "hello");
  EXPECT_EQ(RIGHT("hello", 0), "");
}

TEST(Strings, SearchAndReplace) {
  EXPECT_EQ(AT("l", "hello"), 3);
  EXPECT_EQ(RAT("l", "hello"), 4);
  EXPECT_EQ(AT("z", "hello"), 0);
  EXPECT_EQ(AT("", "hello"), 0);
  EXPECT_EQ(RAT("", "hello"), 0);
  EXPECT_EQ(STRTRAN("a.b.c", "."), "abc");
  EXPECT_EQ(STRTRAN("a.b.c", ".", ","), "a,b,c");
  // The start argument counts occurrences, not character positions: 2 skips the first dot and
  // replaces the other two.
  EXPECT_EQ(STRTRAN("a.b.c.d", ".", ",", 2), "a.b,c,d");
  EXPECT_EQ(STRTRAN("a.b.c.d", ".", ",", 1, 1), "a,b.c.d");
  // The search goes on after each match, so "aaaa" holds two matches of "aa" and not three
  // overlapping ones.
  EXPECT_EQ(STRTRAN("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(STRTRAN("abc", "", "x"), "abc");
  // In UTF-8 the same word would be six bytes long; the length counts cells only because the text
  // was converted first.
  EXPECT_EQ(LEN(cp850("ação")), 4);
}

TEST(Digits, OnlyTheDigitsOfATextStay) {
  EXPECT_EQ(digits_of("123.456.789-09"), "12345678909");
  EXPECT_EQ(digits_of(" (11) 9876-5432 "), "1198765432");
  EXPECT_EQ(digits_of("\xE7\xE3o"), "");
  EXPECT_EQ(digits_of(""), "");
}

}  // namespace
}  // namespace kv
