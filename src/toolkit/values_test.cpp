// Value utilities: values as text, their description, maxima, parity and object
// descriptions.
#include "toolkit/values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

// Each function is called directly on values built in place, without a runtime or terminal, and
// compared with its exact text or number. OBJECTINFO is tried on two small local classes, one
// holding a pointer to the other.
TEST(ValueUtilities, TextsInfoAndMaxima) {
  EXPECT_EQ(VALUES(Value(1234.5), "@E 9,999.99"), "1.234,50");
  EXPECT_EQ(VALUES(Value(Callable([](std::span<const Value>) { return Value("bloco"); }))),
            "bloco");
  EXPECT_EQ(VALUES(Value::array()), "");
  // Three types joined with nothing between them, each in its default form.
  const Value parts[] = {Value("a"), Value(make_date(2024, 5, 31)), Value(false)};
  EXPECT_EQ(VALUESS(parts), "a31/05/2024F");
  EXPECT_EQ(VALUEINFO(Value("x")), "Type: C (x)");
  EXPECT_EQ(VALUEINFO(Value::array(3)), "Array: 3");
  EXPECT_EQ(VALUEINFO(Value()), "Type: U");
  EXPECT_EQ(LENU(Value(5), "999"), 3);

  // The nil values at the front and in the middle must neither win nor stop the search.
  const Value numbers[] = {Value(), Value(3), Value(7), Value(), Value(5)};
  EXPECT_EQ(MAXVALUE(numbers).as_number(), 7);
  // Texts compare character by character: "abd" wins at the third one.
  const Value texts[] = {Value("abc"), Value("abd"), Value("ab")};
  EXPECT_EQ(MAXVALUE(texts).as_text(), "abd");
  EXPECT_TRUE(MAXVALUE(std::span<const Value>()).is_nil());
}

TEST(ValueUtilities, Parity) {
  EXPECT_TRUE(ISODD(3));
  // fmod gives -0.0 here, which still equals 0.
  EXPECT_FALSE(ISODD(-4));
}

TEST(ObjectInfo, MethodsAndDataDescendingIntoObjects) {
  struct Bar : Inspectable {
    std::string class_name() const override { return "LSTATUSBAR"; }
    std::vector<std::string> method_names() const override { return {"draw"}; }
    std::vector<ObjectData> data() const override { return {{"nSB", Value(3)}}; }
  } bar;
  struct Window : Inspectable {
    const Bar* bar;
    std::string class_name() const override { return "LDIALOG"; }
    std::vector<std::string> method_names() const override { return {"new", "close"}; }
    // Only the second entry carries a pointer, so only it leads to a further object.
    std::vector<ObjectData> data() const override {
      return {{"cTitle", Value("Aviso")}, {"oStatusBar", Value(), bar}};
    }
  } window;
  window.bar = &bar;
  EXPECT_EQ(OBJECTINFO(window, 1),
            (std::vector<std::string>{"LDIALOG - Method:   1 new", "LDIALOG - Method:   2 close"}));
  // Names are filled to 30 characters, which keeps the equal signs of a listing in one column.
  EXPECT_EQ(OBJECTINFO(window, 2),
            (std::vector<std::string>{
                "LDIALOG - Data  :   1 cTitle                         = Type: C (Aviso)",
                "LDIALOG - Data  :   2 oStatusBar                     = Class: LSTATUSBAR",
                "LSTATUSBAR - Data  :   1 nSB                            = Type: N (         3)"}));
  EXPECT_EQ(OBJECTINFO(window).size(), 6u);  // the inner object with its method too
}

}  // namespace
}  // namespace kv
