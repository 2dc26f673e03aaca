// STR, STRZERO, VAL, ROUND and INT, with the binary artefacts that money arithmetic meets.
#include "rt/number.h"

#include <cmath>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Rounding comes before the width check: 99.995 at two decimals becomes 10000 hundredths, which
// needs six columns and gives asterisks in five, while 99.994 becomes 9999 and fits.
TEST(Numbers, StrFormatsAsXbase) {
  struct Case {
    double n;
    int width;
    int dec;
    const char* text;
  };
  const Case cases[] = {
      {12.5, 10, 0, "        13"},
      {-12.5, 5, 0, "  -13"},
      {0.0, 3, 0, "  0"},
      {1234.567, 8, 2, " 1234.57"},
      {0.5, 4, 2, "0.50"},
      {-0.5, 5, 2, "-0.50"},
      {-0.001, 5, 2, " 0.00"},
      {123456, 5, 0, "*****"},
      {-1234, 4, 0, "****"},
      {99.995, 5, 2, "*****"},
      {99.994, 5, 2, "99.99"},
      {7, 1, 0, "7"},
      {1e20, 23, 0, "  100000000000000000000"},
      {3.14159, 10, 4, "    3.1416"},
      {2.5, 10, 0, "         3"},
      {-2.5, 10, 0, "        -3"},
      {5, 0, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(STR(c.n, c.width, c.dec), c.text) << c.n << " " << c.width << "," << c.dec;
  EXPECT_EQ(STR(42), "        42");
  // More than 30 decimals bypass the scaled digits, even for zero; the 37 characters of text leave
  // three blanks in a width of 40.
  EXPECT_EQ(STR(0, 40, 35), "   0." + std::string(35, '0'));
}

// put_str writes STR's text in place: a row write fills its field with it, and a number
// that does not fit leaves the field as it was.
TEST(Numbers, PutStrWritesInPlaceOrLeavesTheRoomAlone) {
  struct Case {
    double n;
    int width;
    int dec;
    const char* text;  // nullptr: does not fit
  };
  // Both branches of put_str refuse numbers here: -99.5 rounds to 100 and has only two columns
  // beside its sign, while 1e16 with two decimals goes through to_chars and needs 20 columns.
  const Case cases[] = {
      {1234.5, 15, 2, "        1234.50"},
      {-0.07, 6, 2, " -0.07"},
      {0.0, 4, 0, "   0"},
      {123456789012.34, 15, 2, "123456789012.34"},
      {1234567890123.4, 15, 2, nullptr},
      {-99.5, 3, 0, nullptr},
      {1e300, 20, 0, nullptr},
      {1e16, 19, 2, nullptr},
      {12345678.9, 20, 9, "  12345678.900000000"},
  };
  for (const auto& c : cases) {
    // The room starts full of '#', a character put_str never writes, so a single stray blank or
    // digit shows in the comparison below.
    std::string room(static_cast<std::size_t>(c.width), '#');
    const bool fits = put_str(c.n, c.width, c.dec, room.data());
    EXPECT_EQ(fits, c.text != nullptr) << c.n;
    EXPECT_EQ(room, c.text ? std::string(c.text) : std::string(room.size(), '#')) << c.n;
    if (c.text) {
      EXPECT_EQ(STR(c.n, c.width, c.dec), c.text) << c.n;
    }
  }
}

// STR gives -2.346 as eight blanks and "-2.3460"; the sign moves to the front and the blanks
// become eight zeros, so the width stays 15.
TEST(Numbers, StrZeroKeepsTheSignInFront) {
  struct Case {
    double n;
    int width;
    int dec;
    const char* text;
  };
  const Case cases[] = {
      {7, 2, 0, "07"},
      {-12, 5, 0, "-0012"},
      {1.239949, 15, 4, "0000000001.2399"},
      {1.239951, 15, 4, "0000000001.2400"},
      {10.005, 15, 4, "0000000010.0050"},
      {-2.346, 15, 4, "-000000002.3460"},
      {123, 2, 0, "**"},
      {0, 3, 0, "000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(STRZERO(c.n, c.width, c.dec), c.text) << c.n << " " << c.width << "," << c.dec;
}

// A comma or an exponent letter ends the number, so "1,5" and "1e3" both read as 1.
TEST(Numbers, ValReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double n;
  };
  const Case cases[] = {
      {"12abc", 12},
      {"  -3.5x", -3.5},
      {"", 0},
      {"1,5", 1},
      {".5", 0.5},
      {"-.25", -0.25},
      {"+7", 7},
      {"abc", 0},
      {"1e3", 1},
      {"12.", 12},
      {"0000000001.2300", 1.23},
      {"-000000002.3460", -2.346},
      {"   ", 0},
      {"-", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(VAL(c.text), c.n) << c.text;
  // Minus zero compares equal to zero, so only the sign bit shows that VAL dropped the sign.
  EXPECT_FALSE(std::signbit(VAL("-0")));
}

TEST(Numbers, RoundingHalfAwayFromZeroDespiteBinaryArtefacts) {
  struct Case {
    double n;
    int dec;
    double rounded;
  };
  const Case cases[] = {
      {1.005, 2, 1.01},
      {-1.005, 2, -1.01},
      {2.675, 2, 2.68},
      {8.345, 2, 8.35},
      {0.29 * 100, 0, 29},
      {0.5, 0, 1},
      {-0.5, 0, -1},
      {1.4999, 0, 1},
      {1234.5, -1, 1230},
      {1235, -1, 1240},
      {-0.004, 2, 0},
      {0.285, 2, 0.29},
      {50000 * 0.225 - 7758.32, 2, 3491.68},
      {9999999999.994, 2, 9999999999.99},
      {1.0 / 3.0, 4, 0.3333},
  };
  // Exact equality holds because ROUND divides whole numbers: 101 / 100 gives the same double as
  // the literal 1.01.
  for (const auto& c : cases) EXPECT_EQ(ROUND(c.n, c.dec), c.rounded) << c.n << " at " << c.dec;
  EXPECT_FALSE(std::signbit(ROUND(-0.004, 2)));
}

// -2.9 gives -2, where a plain floor would give -3; 1e16 is past the 4.5e15 limit and comes back
// unchanged.
TEST(Numbers, IntTruncatesTowardZeroAfterTheGuard) {
  struct Case {
    double n;
    double truncated;
  };
  const Case cases[] = {
      {0.29 * 100, 29},
      {2.9, 2},
      {-2.9, -2},
      {0.57 * 100, 57},
      {(50000 * 0.225 - 7758.32) * 100, 349168},
      {-0.2, 0},
      {1e16, 1e16},
  };
  for (const auto& c : cases) EXPECT_EQ(INT(c.n), c.truncated) << c.n;
}

TEST(Numbers, ArtefactsFormatAsWritten) {
  EXPECT_EQ(STR(0.29 * 100, 10, 0), "        29");
  EXPECT_EQ(STR(1.005, 5, 2), " 1.01");
  EXPECT_EQ(STR(50000 * 0.225 - 7758.32, 12, 2), "     3491.68");
  EXPECT_EQ(STR(0.1 + 0.2, 5, 2), " 0.30");
}

TEST(Numbers, DivisionByZeroGivesZero) {
  EXPECT_EQ(DIV(10, 0), 0);
  EXPECT_EQ(DIV(-10, 0), 0);
  EXPECT_EQ(DIV(0, 0), 0);
  EXPECT_EQ(DIV(10, 4), 2.5);
  EXPECT_EQ(DIV(-1, 8), -0.125);
}

// No count from 0 to 8 reproduces 1/3 within the tolerance, which leaves the cap of 9.
TEST(Numbers, NaturalDecimals) {
  EXPECT_EQ(natural_decimals(12), 0);
  EXPECT_EQ(natural_decimals(1.5), 1);
  EXPECT_EQ(natural_decimals(0.1 + 0.2), 1);
  EXPECT_EQ(natural_decimals(-3.25), 2);
  EXPECT_EQ(natural_decimals(1.0 / 3.0), 9);
}

}  // namespace
}  // namespace kv
