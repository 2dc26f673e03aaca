// Money rules: the cut to cents and its rounding traps at the cent boundary, Brazilian
// number texts, and truncation at a number of decimals.
#include "rt/money.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(Despreza, CutsToCentsWithoutRounding) {
  struct Case {
    double value;
    int width, decimals, keep;
    double expected;
  };
  const Case kCases[] = {
      {1.239949, 15, 2, 0, 1.23},  // cut, not rounded
      {1.239951, 15, 2, 0, 1.24},  // 1.2400 after the four-place rounding
      {10.005, 15, 2, 0, 10.00},
      {-2.346, 15, 2, 0, -2.34},      // the minus sign stays in front of the zeros
      {0.29 * 100, 15, 2, 0, 29.00},  // 28.999999999999996 is 29 to the cent
      {1.005, 15, 2, 0, 1.00},
      {50000 * 0.225 - 7758.32, 15, 2, 0, 3491.68},
      {1234.5678, 15, 4, 1, 1234.5678},  // keep: six decimals, rounded
      {0.12345675, 15, 4, 1, 0.123457},
      {7.77777, 15, 0, 0, 7},
      {123456789012345.0, 15, 2, 0, 0},  // too wide for the width: asterisks read as 0
      // At the cent boundary: products and sums that land a hair below a whole cent are
      // that cent; a real fraction below it is cut away.
      {1.15 * 100, 15, 2, 0, 115.00},       // 114.99999999999999
      {0.1 + 0.2, 15, 2, 0, 0.30},          // 0.30000000000000004
      {2826.65 * 0.075, 15, 2, 0, 211.99},  // 211.99875: cut, although it rounds to 212.00
      {0.0099, 15, 2, 0, 0.00},
      {-0.0099, 15, 2, 0, 0.00},
      {19.999, 15, 2, 0, 19.99},
      {4.35, 15, 2, 0, 4.35},                    // 4.3499999999999996 as a double
      {9999999999.99, 15, 2, 0, 9999999999.99},  // the widest amount that fits in 15
  };
  for (const auto& c : kCases)
    EXPECT_DOUBLE_EQ(DESPREZA(c.value, c.width, c.decimals, c.keep), c.expected) << c.value;
}

TEST(CarToVal, ReadsBrazilianNumberTexts) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case kCases[] = {
      {"1.234.567,89", 1234567.89},
      {"1.234,56", 1234.56},
      {"12,5", 12.5},
      {"3.5", 35},  // the point is a thousands separator
      {"", 0},
      {"   1.500,00   ", 1500},
      {"-7,25", -7.25},
      {"12,5 reais", 12.5},  // text after the number is ignored
  };
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(CAR_TO_VAL(c.text), c.expected) << c.text;
  EXPECT_DOUBLE_EQ(CAR_TO_VAL(Value(42.5)), 42.5);
  EXPECT_DOUBLE_EQ(CAR_TO_VAL(Value()), 0);
}

TEST(Truncate, CutsTowardZeroAfterTheArtefactGuard) {
  struct Case {
    double number;
    int decimals;
    double expected;
  };
  const Case
      kCases
          [] =
              {
                  {2.999, 2, 2.99},  {-2.999, 2, -2.99},  {0.29 * 100, 0, 29},
                  {1.005, 2, 1.00},  {5, 0, 5},           {123.456789, 4, 123.4567},
                  {2.675, 2, 2.67},  // half a cent is cut, never rounded up
                  {4.35, 2, 4.35},   // 434.99999999999994 after scaling: binary noise, kept
                  {-4.35, 2, -4.35}, {0.1 + 0.2, 1, 0.3}, {1.15 * 100, 0, 115},
              };
  for (const auto& c : kCases)
    EXPECT_DOUBLE_EQ(TRUNCATE(c.number, c.decimals), c.expected) << c.number;
}

}  // namespace
}  // namespace kv
