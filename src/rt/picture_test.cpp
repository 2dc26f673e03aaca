// TRANSFORM with the pictures of screens and reports, the parsed picture the form layer
// reads, typed-character rules and reading an edited text back.
#include "rt/picture.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "rt/text.h"

namespace kv {
namespace {

// Table-driven checks of how pictures shape values for display and editing. The first three tests
// send values through TRANSFORM and compare the full text, so padding spaces count as much as
// digits. The later ones take the steps of an edit field in turn: the parsed Picture, the
// positions open to typing, the filter for one typed character, and the conversion of edited text
// back to a value. The case loops stream inputs into the failure message to tell which row failed.
TEST(Transform, Numbers) {
  struct Case {
    double value;
    const char* picture;
    const char* text;
  };
  // Rounding is expected before the overflow and blank-zero rules apply: 99.999 becomes 100.00,
  // too wide for 99.99, so stars fill the mask; 0.004 is blank under Z; -0.4 becomes 0 and loses
  // its sign. A minus needs a free place: -1234.5 would take nine characters in the eight of
  // 9,999.99.
  const Case cases[] = {
      {1234567.891, "@E 999,999,999.99", "  1.234.567,89"},
      {-1234567.5, "@E 999,999,999.99", " -1.234.567,50"},
      {0.0, "@EZ 9,999.99", "        "},
      {0.004, "@EZ 9,999.99", "        "},
      {-12.5, "@E 999.99", "-12,50"},
      {0.0, "@E 999.99", "  0,00"},
      {0.5, "@Ez 999,999,999.99", "          0,50"},
      {-5, "@Ez 999,999,999.99", "         -5,00"},
      {1234.56, "@EZ 9999,999,999.99", "       1.234,56"},
      {1234.5, "@ez   999,999,999.99", "        1.234,50"},
      {1234.5, "@E 9,999.99", "1.234,50"},
      {-1234.5, "@E 9,999.99", "*****,**"},
      {12345678, "@E 9,999.99", "*****,**"},
      {99.999, "99.99", "**.**"},
      {1.005, "999.99", "  1.01"},
      {50000 * 0.225 - 7758.32, "@E 99,999.99", " 3.491,68"},
      {5, "@Z 99", " 5"},
      {0, "@Z 99", "  "},
      {0.4, "@Z 99", "  "},
      {0.4, "99", " 0"},
      {-0.4, "99", " 0"},
      {5, "@Z99", " 5"},
      {5, "@ 99", " 5"},
      {7, "@L 999", "007"},
      {-7, "@L 999", "-07"},
      {12345, "@L #####-###", "00012-345"},
      {12345, "@Z 999,99", "123,45"},
      {12.5, "@z 99999.99%", "   12.50%"},
      {7.5, "@E         999.99%", "          7,50%"},
      {-5, "@X 999", "  5 DB"},
      {5, "@C 999", "  5 CR"},
      {-5, "@( 999", " (5)"},
      {1234, "@B 999999", "1234  "},
      {1234, "@E", "      1234"},
      {1234.5, "@E", "      1234,50"},
      {0, "@Z", "          "},
      {0.0625, "@ez 9.9999", "0,0625"},
      {0.25, ".99", ".25"},
      {1234.5, "***,***.99", "**1,234.50"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TRANSFORM(Value(c.value), c.picture), c.text) << c.value << " " << c.picture;
}

TEST(Transform, Texts) {
  struct Case {
    const char* value;
    const char* picture;
    const char* text;
  };
  // With R the literals are inserted and use up no characters: 123 under 999.999 fills three
  // digits, then come the point and three blanks. Without R a literal replaces the character at
  // its place, so abcd under X-X gives a-c: the dash covers b, and d falls past the mask.
  const Case cases[] = {
      {"12345678901", "@R 999.999.999-99", "123.456.789-01"},
      {"12345678901", "@r 999.999.999-99", "123.456.789-01"},
      {"12345678000195", "@R 99.999.999/9999-99", "12.345.678/0001-95"},
      {"01310100", "@R 99999-999", "01310-100"},
      {"1133334444", "@R (99)9999-9999", "(11)3333-4444"},
      {"123", "@R 999.999", "123.   "},
      {"", "@R 999.999.999-99", "   .   .   -  "},
      {"abcd", "X-X", "a-c"},
      {"abc", "!!", "AB"},
      {"abc", "@!", "ABC"},
      {"abcdef", "@S3", "abc"},
      {"ab", "@S3", "ab"},
      {"abcdef", "@!s2", "AB"},
      {"abc", "", "abc"},
      {"", "@Z", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TRANSFORM(Value(c.value), c.picture), c.text) << c.value << " " << c.picture;
  // The literals are UTF-8 but the value holds CP850 bytes, so both sides pass through cp850; ã
  // must go from byte C6 to C7.
  EXPECT_EQ(TRANSFORM(Value(cp850("joão")), "@!"), cp850("JOÃO"));
}

TEST(Transform, DatesLogicalsAndOthers) {
  EXPECT_EQ(TRANSFORM(Value(make_date(2024, 5, 31)), "@D"), "31/05/2024");
  EXPECT_EQ(TRANSFORM(Value(make_date(2024, 5, 31)), ""), "31/05/2024");
  EXPECT_EQ(TRANSFORM(Value(Date{}), "@D"), "  /  /    ");
  EXPECT_EQ(TRANSFORM(Value(true), ""), "T");
  EXPECT_EQ(TRANSFORM(Value(false), "L"), "F");
  EXPECT_EQ(TRANSFORM(Value(false), "Y"), "N");
  // An unset value or an array gives empty text, not blanks as wide as the mask.
  EXPECT_EQ(TRANSFORM(Value(), "999"), "");
  EXPECT_EQ(TRANSFORM(Value::array(2), "999"), "");
}

TEST(Pictures, Parsing) {
  const Picture a = parse_picture("@Ez 999,999,999.99");
  EXPECT_TRUE(a.european);
  EXPECT_TRUE(a.blank_zero);
  EXPECT_FALSE(a.insert_literals);
  EXPECT_EQ(a.mask, "999,999,999.99");
  const Picture b = parse_picture("@S30");
  EXPECT_EQ(b.scroll_width, 30);
  EXPECT_EQ(b.mask, "");
  const Picture c = parse_picture("@!s52");
  EXPECT_TRUE(c.upper);
  EXPECT_EQ(c.scroll_width, 52);
  const Picture d = parse_picture("@KS");
  EXPECT_TRUE(d.clear_on_first_key);
  EXPECT_EQ(d.scroll_width, 0);
  // A digit straight after Z already starts the mask. Otherwise one space ends the function
  // letters and is dropped; a second space belongs to the mask, as in the third case.
  EXPECT_EQ(parse_picture("@Z99").mask, "99");
  EXPECT_EQ(parse_picture("@ 99").mask, "99");
  EXPECT_EQ(parse_picture("@z  9").mask, " 9");
  EXPECT_EQ(parse_picture("999.99").mask, "999.99");
  EXPECT_TRUE(parse_picture("@d").date);
  EXPECT_TRUE(parse_picture("@L 999").leading_zeros);
}

TEST(Pictures, EditablePositionsAndWidths) {
  const Picture cpf = parse_picture("@R 999.999.999-99");
  // Positions 3, 7 and 11 hold the inserted points and dash, so typing must skip them.
  const bool expected[] = {true,  true, true, false, true,  true, true,
                           false, true, true, true,  false, true, true};
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_EQ(cpf.editable_at(i, 'C'), expected[i]) << i;
  EXPECT_FALSE(cpf.editable_at(14, 'C'));
  const Picture money = parse_picture("@E 9,999.99");
  EXPECT_TRUE(money.editable_at(0, 'N'));
  EXPECT_FALSE(money.editable_at(1, 'N'));
  EXPECT_FALSE(money.editable_at(5, 'N'));
  EXPECT_TRUE(parse_picture("@!").editable_at(40, 'C'));
  EXPECT_EQ(cpf.display_width(Value("12345678901")), 14);
  EXPECT_EQ(parse_picture("@S18").display_width(Value(std::string(60, 'x'))), 18);
  EXPECT_EQ(parse_picture("@Ez 999,999,999.99").display_width(Value(0.0)), 14);
}

TEST(Pictures, TypedCharacters) {
  struct Case {
    char mask;
    char typed;
    char valtype;
    char stored;
  };  // stored 0: refused
  // The value type matters as well as the mask: a minus fits 9 for a number but not for text.
  // Logical masks store a normal form, so s under L becomes T and t under Y becomes Y.
  const Case cases[] = {
      {'9', '5', 'C', '5'}, {'9', 'a', 'C', 0},   {'9', '-', 'N', '-'}, {'9', '-', 'C', 0},
      {'#', ' ', 'C', ' '}, {'A', 'b', 'C', 'b'}, {'A', '1', 'C', 0},   {'N', '1', 'C', '1'},
      {'N', '-', 'C', 0},   {'X', '-', 'C', '-'}, {'!', 'q', 'C', 'Q'}, {'L', 's', 'L', 'T'},
      {'L', 'n', 'L', 'F'}, {'L', 'x', 'L', 0},   {'Y', 't', 'L', 'Y'}, {'.', '5', 'N', 0},
  };
  for (const auto& c : cases) {
    const auto got = accept_typed(c.mask, c.typed, c.valtype);
    if (c.stored == 0)
      EXPECT_FALSE(got.has_value()) << c.mask << c.typed;
    else
      EXPECT_EQ(got.value_or('?'), c.stored) << c.mask << c.typed;
  }
  EXPECT_EQ(accept_typed('!', static_cast<char>(0x87), 'C').value_or('?'),
            static_cast<char>(0x80));  // ç
}

TEST(Pictures, EditedTextReadsBack) {
  // A fresh Runtime with default settings, so the conversions do not depend on whichever one was
  // current.
  ScopedRuntime rt;
  struct Case {
    const char* shown;
    const char* picture;
    char valtype;
    Value value;
  };
  // Reading back must undo the display: E swaps the roles of point and comma, and R drops the
  // inserted literals, while the dash of X-X belongs to the stored text and stays.
  const Case cases[] = {
      {"  1.234,56", "@E 9,999.99", 'N', Value(1234.56)},
      {"-12,50", "@E 999.99", 'N', Value(-12.5)},
      {"1,234.56", "9,999.99", 'N', Value(1234.56)},
      {"123.456.789-01", "@R 999.999.999-99", 'C', Value("12345678901")},
      {"a-c", "X-X", 'C', Value("a-c")},
      {"abc", "@!", 'C', Value("ABC")},
      {"31/05/2024", "@D", 'D', Value(make_date(2024, 5, 31))},
      {"S", "Y", 'L', Value(true)},
      {"N", "Y", 'L', Value(false)},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(
        values_exact(value_from_edit(c.shown, parse_picture(c.picture), c.valtype), c.value))
        << c.shown;
}

}  // namespace
}  // namespace kv
