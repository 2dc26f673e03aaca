// Values: type queries, EMPTY, VALTYPE and the xBase comparison rules.
#include "rt/value.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(Values, TypesAndAccessors) {
  EXPECT_EQ(VALTYPE(Value()), 'U');
  EXPECT_EQ(VALTYPE(Value(true)), 'L');
  EXPECT_EQ(VALTYPE(Value(3)), 'N');
  // The literal becomes text thanks to the const char* constructor; without it, the pointer would
  // convert to bool and give 'L'.
  EXPECT_EQ(VALTYPE(Value("x")), 'C');
  EXPECT_EQ(VALTYPE(Value(make_date(2024, 1, 1))), 'D');
  EXPECT_EQ(VALTYPE(Value::array(3)), 'A');
  EXPECT_EQ(VALTYPE(Value(Callable([](std::span<const Value>) { return Value(1); }))), 'B');
  EXPECT_THROW(Value("x").as_number(), RtError);
  EXPECT_THROW(Value(1).as_text(), RtError);
  // The type check comes before any use of the arguments, so an empty list is enough here.
  EXPECT_THROW(Value().call({}), RtError);
}

TEST(Values, ArraysAreSharedByReference) {
  Value a = Value::array(2);
  // Copying the value copies only the pointer to the array, so the write through b below must be
  // visible through a.
  Value b = a;
  (*b.as_array())[0] = Value("x");
  EXPECT_EQ((*a.as_array())[0].as_text(), "x");
  EXPECT_TRUE(values_exact(a, b));
  // Both arrays hold two nils, yet they are separate objects, and "==" looks at identity.
  EXPECT_FALSE(values_exact(a, Value::array(2)));
}

TEST(Values, Empty) {
  struct Case {
    Value v;
    bool empty;
  };
  // 0.01 would fail if the number were cut to an integer before the test. The last row has one nil
  // element: size decides, not content.
  const Case cases[] = {
      {Value(), true},
      {Value(false), true},
      {Value(true), false},
      {Value(0), true},
      {Value(0.01), false},
      {Value(""), true},
      {Value("   "), true},
      {Value(" \r\n\t"), true},
      {Value(" a"), false},
      {Value(Date{}), true},
      {Value(make_date(2024, 1, 1)), false},
      {Value::array(), true},
      {Value::array(1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(EMPTY(c.v), c.empty) << display_text(c.v);
}

TEST(Values, TextEqualityNonExactAndExact) {
  // The last three fields are the expected answers of "=" with SET EXACT OFF, "=" with it ON, and
  // "==".
  struct Case {
    const char* a;
    const char* b;
    bool eq_off;
    bool eq_on;
    bool exact;
  };
  // The row "abc" against "abc  " shows all three rules: with exact off the left text is shorter,
  // so they differ; with exact on the blanks are trimmed and they match; "==" sees lengths 3 and 5
  // and they differ. Swapping the sides, as in the "abc " row, makes the first answer true.
  const Case cases[] = {
      {"abc", "abc", true, true, true},    {"abc", "ab", true, false, false},
      {"ab", "abc", false, false, false},  {"abc", "", true, false, false},
      {"", "", true, true, true},          {"", "abc", false, false, false},
      {"abc ", "abc", true, true, false},  {"abc", "abc  ", false, true, false},
      {"ABC", "abc", false, false, false}, {"   ", "", true, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(values_equal(Value(c.a), Value(c.b), false), c.eq_off)
        << '"' << c.a << "\" = \"" << c.b << '"';
    EXPECT_EQ(values_equal(Value(c.a), Value(c.b), true), c.eq_on)
        << '"' << c.a << "\" = \"" << c.b << "\" exact";
    EXPECT_EQ(values_exact(Value(c.a), Value(c.b)), c.exact)
        << '"' << c.a << "\" == \"" << c.b << '"';
  }
}

TEST(Values, Ordering) {
  EXPECT_LT(compare_values(Value("abc"), Value("abd")), 0);
  EXPECT_EQ(compare_values(Value("abc"), Value("ab")), 0);  // SET EXACT OFF: prefix
  EXPECT_GT(compare_values(Value("abc"), Value("ab"), true), 0);
  EXPECT_LT(compare_values(Value("ab"), Value("abc")), 0);
  // 0x80 is 128 and 'z' is 122; read as signed, the first would be -128 and the order would flip.
  EXPECT_GT(compare_values(Value("\x80"), Value("z")), 0);  // bytes compare unsigned
  // As texts, "2" would come after "10"; numbers go by value.
  EXPECT_LT(compare_values(Value(2), Value(10)), 0);
  EXPECT_GT(compare_values(Value(make_date(2024, 1, 2)), Value(make_date(2024, 1, 1))), 0);
  // The empty date sorts before real dates.
  EXPECT_LT(compare_values(Value(Date{}), Value(make_date(2024, 1, 1))), 0);
  EXPECT_LT(compare_values(Value(false), Value(true)), 0);
  EXPECT_THROW(compare_values(Value("1"), Value(1)), RtError);
  // Arrays can be tested for equality, by identity, but have no order.
  EXPECT_THROW(compare_values(Value::array(), Value::array()), RtError);
  EXPECT_THROW(values_equal(Value("1"), Value(1)), RtError);
  // Nil against a number is simply unequal, whereas the text and number of the line above raise an
  // error.
  EXPECT_FALSE(values_equal(Value(), Value(1)));
  EXPECT_TRUE(values_equal(Value(), Value()));
}

TEST(Values, DisplayText) {
  EXPECT_EQ(display_text(Value(12)), "12");
  EXPECT_EQ(display_text(Value(-1.5)), "-1.5");
  // The sum is stored as slightly more than 0.3; the decimals chosen for display must hide that
  // remainder.
  EXPECT_EQ(display_text(Value(0.1 + 0.2)), "0.3");
  EXPECT_EQ(display_text(Value(true)), ".T.");
  EXPECT_EQ(display_text(Value(make_date(2024, 5, 31))), "31/05/2024");
  EXPECT_EQ(display_text(Value()), "NIL");
}

}  // namespace
}  // namespace kv
