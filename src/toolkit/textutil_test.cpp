// Text utilities: line columns, the accent conversion, splitting, joining, searching and
// filtering texts.
#include "toolkit/textutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/text.h"

namespace kv {
namespace {

TEST(Numbers, Columns) {
  EXPECT_EQ(CENTER("abcde", 80), 37.5);  // not rounded
  EXPECT_EQ(CENTER(std::string(81, 'x'), 80), 0);
  EXPECT_EQ(DIREITA("abcde", 80), 75);
  EXPECT_EQ(DIREITA(std::string(81, 'x'), 80), 1);
}

TEST(AjusCar, WindowsLettersBecomeScreenBytes) {
  struct Case {
    std::string windows;
    std::string screen;
  };
  const Case kCases[] = {
      {"S\xE3o Paulo   ", "S\x84o Paulo"},              // trailing blanks dropped
      {"\xC1gua \xC9tica \xC7", "Agua \x90tica \x80"},  // capitals without a form go plain
      {"a\xE7\xE3o \xF4nibus", "a\x87\x84o \x93nibus"},
      {"   ", ""},
      {"\xF1", "\xF1"},  // not in the table: unchanged
  };
  for (const auto& c : kCases) EXPECT_EQ(AJUS_CAR(c.windows, 1), c.screen) << c.windows;
  EXPECT_EQ(AJUS_CAR("a\x87\x84o", 2), "a\xE7\xE3o");
}

TEST(TextUtilities, SplittingAndJoining) {
  struct Case {
    const char* text;
    const char* separator;
    int size;
    std::vector<std::string> parts;
  };
  const Case kCases[] = {
      {"a;b;", ";", 0, {"a", "b"}},  // a trailing separator adds nothing
      {";a", ";", 0, {"a"}},         // one leading separator is dropped
      {"a,,b", ",", 0, {"a", "", "b"}},
      {"", ",", 0, {}},
      {"a,b", ",", 4, {"a", "b", "", ""}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"um||dois", "||", 0, {"um", "dois"}},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(STRINGARRAY(c.text, c.separator, c.size), c.parts) << c.text;

  const Value list = Value::array({Value("a"), Value(12), Value(true)});
  EXPECT_EQ(ARRAYSTRING(list), "a,12,T");
  EXPECT_EQ(ARRAYSTRING(list, " - "), "a - 12 - T");
}

TEST(TextUtilities, SearchingAndFiltering) {
  EXPECT_EQ(STRINGBETWEEN("<nome>Ana</nome>", "<nome>", "</nome>"), "Ana");
  EXPECT_EQ(STRINGBETWEEN("<nome>Ana", "<nome>", "</nome>"), "");
  EXPECT_EQ(STRINGACCENT(cp850("Ação Ótima Índia Ünica Ñandu èê")),
            "Acao Otima India Unica Nandu ee");
  EXPECT_EQ(STRINGVALID("123.456.789-09", "0123456789"), "12345678909");
  EXPECT_EQ(STRINGSPLIT("abcdef", 2, 4), "bcd");
  EXPECT_EQ(STRINGRANGE('a', 'e'), "abcde");
  EXPECT_EQ(STRINGRANGE(48, 50), "012");
  struct Count {
    const char* text;
    const char* part;
    int count;
  };
  const Count kCounts[] = {
      {"a,b,c", ",", 2}, {"", ",", 0},
      {"abc", "", 0},    {"aaaa", "a", 2},  // the search resumes one character past each match
      {"abab", "ab", 1},
  };
  for (const auto& c : kCounts) EXPECT_EQ(STRINGCOUNT(c.text, c.part), c.count) << c.text;
}

}  // namespace
}  // namespace kv
