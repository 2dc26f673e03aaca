// Colour roles: a role the Runtime has not set (or holds in another type) reads as its
// default, the defaults go into the program scope at once, and every role names a field of
// the colour row.
#include "toolkit/colourroles.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"

namespace kv {
namespace {

TEST(ColourRoles, UnsetRolesReadAsTheirDefaults) {
  ScopedRuntime rt;
  put_value(var::COR_TEL2, Value(27));
  put_value(var::COR_TEL3, Value("63"));  // a text where a number belongs
  put_value(var::COR_ENCH_C, Value("W/G"));
  const struct {
    const char* role;
    int attribute;
    const char* colours;
  } kCases[] = {
      {"COR_TEL1", 30, ""},  {"cor_tel2", 27, ""},     {"COR_TEL3", 63, "63"},
      {"COR_ESCOL", 79, ""}, {"COR_CLI_HE", 0, "N/W"}, {"COR_ENCH_C", 0, "W/G"},
      {"NAO_E_COR", 0, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(role_attribute(c.role), c.attribute) << c.role;
    EXPECT_EQ(role_colours(c.role), c.colours) << c.role;
  }
}

TEST(ColourRoles, DefaultsGoIntoTheProgramScope) {
  ScopedRuntime rt;
  set_default_colour_roles();
  for (const auto& r : kAttributeRoles) EXPECT_EQ(int_value(r.name, -1), r.attribute) << r.name;
  for (const auto& r : kColourStringRoles) EXPECT_EQ(text_value(r.name, "?"), r.colours) << r.name;
  const auto names = colour_role_names();
  EXPECT_EQ(names.front(), "COR_TEL1");
  EXPECT_EQ(names.back(), "COR_ENCH_C");
}

}  // namespace
}  // namespace kv
