// Typed readers of named variables: the fallback for unset names and for values of
// another type, lookup through the declaration scope, and where put_value writes.
#include "rt/named.h"

#include <gtest/gtest.h>

#include <climits>

#include "rt/names.h"
#include "rt/runtime.h"

namespace kv {
namespace {

class NamedValues : public ::testing::Test {
 protected:
  ScopedRuntime rt_;
};

TEST_F(NamedValues, EachReaderGivesItsFallbackForUnsetOrOtherTypes) {
  put_value("TEXTO", Value("abc"));
  put_value("NUMERO", Value(12.75));
  put_value("LOGICO", Value(true));
  put_value("DATA", Value(make_date(2024, 4, 30)));
  const Date fallback_day = make_date(2000, 1, 1);
  struct Case {
    const char* name;
    std::string text;
    double number;
    int whole;
    bool flag;
    Date date;
  };
  // Each reader takes its own type only; everything else falls back.
  const Case kCases[] = {
      {"TEXTO", "abc", -1, -1, false, fallback_day},
      {"numero", "?", 12.75, 12, false, fallback_day},
      {"Logico", "?", -1, -1, true, fallback_day},
      {"DATA", "?", -1, -1, false, make_date(2024, 4, 30)},
      {"NAO_EXISTE", "?", -1, -1, false, fallback_day},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(text_value(c.name, "?"), c.text) << c.name;
    EXPECT_EQ(number_value(c.name, -1), c.number) << c.name;
    EXPECT_EQ(int_value(c.name, -1), c.whole) << c.name;
    EXPECT_EQ(flag_value(c.name), c.flag) << c.name;
    EXPECT_EQ(date_value(c.name, fallback_day), c.date) << c.name;
  }
  put_value("LOGICO", Value(false));
  EXPECT_FALSE(flag_value("LOGICO", true));  // a stored false is not the fallback
  // Default fallbacks: empty text, zero, false, the empty date.
  EXPECT_EQ(text_value("NUMERO"), "");
  EXPECT_EQ(number_value("TEXTO"), 0);
  EXPECT_FALSE(flag_value("NAO_EXISTE"));
  EXPECT_TRUE(date_value("TEXTO").empty());
  EXPECT_TRUE(named_value("NAO_EXISTE").is_nil());
  EXPECT_EQ(named_value("NAO_EXISTE", Value(7)).as_number(), 7);
  EXPECT_EQ(named_value("NUMERO", Value(7)).as_number(), 12.75);
}

TEST_F(NamedValues, WholeNumbersAreCutTowardZeroAndClamped) {
  const struct {
    double stored;
    int whole;
  } kCases[] = {{7.99, 7}, {-7.99, -7}, {1e12, INT_MAX}, {-1e12, INT_MIN}};
  for (const auto& c : kCases) {
    put_value("N", Value(c.stored));
    EXPECT_EQ(int_value("N"), c.whole) << c.stored;
  }
}

TEST_F(NamedValues, ReadersSeeTheDeclarationScopeAndPutKeepsItsPlace) {
  put_value(var::LOCARQ, Value("/dados/"));
  {
    ScopeFrame declaration(RT().vars, "declaracao");
    RT().vars.declare("NOMECONTR", Value("MARIA"));
    EXPECT_EQ(text_value(var::NOMECONTR), "MARIA");
    EXPECT_EQ(text_value(var::LOCARQ), "/dados/");
    put_value(var::NOMECONTR, Value("JOSE"));  // updated where it lives
    put_value("NOVO", Value(1));               // a new name goes to the program scope
    EXPECT_EQ(RT().vars.innermost().find("NOVO"), nullptr);
  }
  EXPECT_EQ(text_value(var::NOMECONTR, "?"), "?");
  EXPECT_EQ(number_value("NOVO"), 1);
}

TEST_F(NamedValues, ArraysAndTheirElements) {
  put_value("LISTA", text_list({"um", "dois"}));
  put_value("NUMEROS", Value::array(Array{Value(3), Value("x"), Value(4.9)}));
  put_value("TEXTO", Value("abc"));
  ASSERT_NE(array_value("LISTA"), nullptr);
  EXPECT_EQ(array_value("LISTA")->size(), 2u);
  EXPECT_EQ(array_value("TEXTO"), nullptr);
  // The reader hands out the shared array, as an xBase reference does.
  (*array_value("LISTA"))[0] = Value("novo");
  EXPECT_EQ(list_item("LISTA", 1), "novo");
  const struct {
    const char* name;
    int index;
    std::string item;
    int number;
  } kCases[] = {
      {"LISTA", 2, "dois", 0}, {"LISTA", 0, "", 0},   {"LISTA", 3, "", 0}, {"NUMEROS", 1, "", 3},
      {"NUMEROS", 2, "x", 0},  {"NUMEROS", 3, "", 4}, {"TEXTO", 1, "", 0}, {"NAO_EXISTE", 1, "", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(list_item(c.name, c.index), c.item) << c.name << c.index;
    EXPECT_EQ(list_number(c.name, c.index), c.number) << c.name << c.index;
  }
  // Writing an element: only inside the array; the array keeps its length.
  EXPECT_TRUE(put_item("NUMEROS", 3, Value(8)));
  EXPECT_EQ(list_number("NUMEROS", 3), 8);
  EXPECT_FALSE(put_item("NUMEROS", 4, Value(9)));
  EXPECT_FALSE(put_item("NUMEROS", 0, Value(9)));
  EXPECT_FALSE(put_item("TEXTO", 1, Value(9)));
  EXPECT_EQ(array_value("NUMEROS")->size(), 3u);
  EXPECT_EQ(text_value("TEXTO"), "abc");
}

// USAPADRAO "S" is the simplified form and "N" the complete one; blank (none chosen yet),
// another letter or no value at all is neither, so a caller asking for one form does not
// take a blank for the other; only a blank answer is "not chosen". The value in scope
// reads the same as the answer given.
TEST_F(NamedValues, TheFormAnswerSNamesTheSimplifiedFormAndNTheComplete) {
  struct Case {
    Value stored;
    bool simplified, complete, not_chosen;
  };
  const Case kCases[] = {
      {Value("S"), true, false, false},  {Value("N"), false, true, false},
      {Value(" S"), true, false, false}, {Value("N "), false, true, false},
      {Value(" "), false, false, true},  {Value(""), false, false, true},
      {Value("X"), false, false, false},
  };
  for (const Case& c : kCases) {
    const std::string shown = "\"" + c.stored.as_text() + "\"";
    put_value(var::USAPADRAO, c.stored);
    EXPECT_EQ(simplified_form(), c.simplified) << shown;
    EXPECT_EQ(complete_form(), c.complete) << shown;
    EXPECT_EQ(form_not_chosen(), c.not_chosen) << shown;
    EXPECT_EQ(simplified_form(c.stored.as_text()), c.simplified) << shown;
    EXPECT_EQ(complete_form(c.stored.as_text()), c.complete) << shown;
  }
  // A value that is not text is no form.
  for (const Value& other : {Value(), Value(1.0)}) {
    put_value(var::USAPADRAO, other);
    EXPECT_FALSE(simplified_form());
    EXPECT_FALSE(complete_form());
  }
}

}  // namespace
}  // namespace kv
