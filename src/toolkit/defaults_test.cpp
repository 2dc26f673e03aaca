// Argument defaults and the errors of missing or wrongly typed arguments.
#include "toolkit/defaults.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

// Checks argument defaulting from both sides: nil arguments that receive a default or an empty
// value, then a table of calls that must throw, compared on their exact message text.
TEST(DefaultValue, MissingValuesAndTypeErrors) {
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(5), "N", "nVal", "5").as_number(), 5);
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(), "C", "cTxt").as_text(), "          ");
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(), "L", "lOk").as_logical(), false);
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(), "D", "dIni").as_date(), Date{});
  EXPECT_TRUE(_DEFAULTVALUE(Value(), Value(), "A", "aLis").is_array());
  EXPECT_EQ(_DEFAULTVALUE(Value("x"), Value(), "CN", "uVal").as_text(), "x");

  struct Case {
    Value value;
    Value default_value;
    const char* types;
    const char* default_text;
    const char* description;
  };
  const Case kCases[] = {
      {Value(), Value(), "", "", "<uArg> Value type error <U> Required Type <Any Value> "},
      {Value(), Value(), "N", "nPad", "<uArg and nPad> Value type error <U> Required Type <N> "},
      {Value("abc"), Value(), "N", "", "<uArg> Value type error <C> Required Type <N> "},
      {Value("abc"), Value(), "ND", "0", "<uArg:=0> Value type error <C> Required Type <ND> "},
      {Value(), Value(1), "C", "1", "<uArg:=1> Value type error <N> Required Type <C> "},
  };
  for (const auto& c : kCases) {
    try {
      _DEFAULTVALUE(c.value, c.default_value, c.types, "uArg", c.default_text);
      // Reached only if the call returned; it records the failure without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << "no error for " << c.description;
    } catch (const BaseError& e) {
      EXPECT_STREQ(e.what(), c.description);
      EXPECT_EQ(e.subsystem(), "BASE");
      EXPECT_EQ(e.code(), 1127);
      // The caller's location is taken at the call above, so the operation names this test's body,
      // whose generated class carries the suite name DefaultValue.
      EXPECT_NE(e.operation().find("DefaultValue"), std::string::npos) << e.operation();
    }
  }
}

}  // namespace
}  // namespace kv
