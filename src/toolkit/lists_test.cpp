// Lists and stacks over run-time arrays.
#include "toolkit/lists.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

// Checks the list functions on small literal arrays: stack order and empty cases, ties and ranges,
// nesting, and blocks and searches that write into the array they work on. The block case sets up
// a runtime because it finds its list by variable name.
TEST(Stacks, PushPopAndTop) {
  Value stack = NOVAPILHA();
  EXPECT_TRUE(TIRAPILHA(stack).is_nil());
  EXPECT_EQ(POEPILHA(stack, Value(1)).as_number(), 1);
  POEPILHA(stack, Value("dois"));
  EXPECT_EQ(PILHATOP(stack).as_text(), "dois");
  EXPECT_EQ(TIRAPILHA(stack).as_text(), "dois");
  EXPECT_EQ(TIRAPILHA(stack).as_number(), 1);
  // Both pushed values are gone, so the peek throws where the first pop gave nil.
  EXPECT_THROW(PILHATOP(stack), RtError);
}

TEST(Lists, ExtremesComparisonAndDimensions) {
  const Value list = Value::array({Value(3), Value(9), Value(1), Value(9), Value(1)});
  EXPECT_EQ(AMAX(list).as_number(), 2);  // the first one on ties
  EXPECT_EQ(AMIN(list).as_number(), 3);
  EXPECT_EQ(AMAX(Value::array()).as_number(), 0);
  EXPECT_TRUE(AMAX(Value(5)).is_nil());

  auto longer = [](const Value& e, const Value& w) {
    return e.as_text().size() > w.as_text().size();
  };
  const Value words = Value::array({Value("ab"), Value("abcd"), Value("abc"), Value("abcdef")});
  EXPECT_EQ(ACOMP(words, longer).as_text(), "abcdef");
  EXPECT_EQ(ACOMP(words, longer, 1, 3).as_text(), "abcd");  // the range ends before "abcdef"

  // The empty second row has no effect, because the walk goes through the first row.
  const Value grid = Value::array({Value::array({Value(1), Value(2), Value(3)}), Value::array()});
  const auto dims = DIMENSIONS(grid).as_array();
  ASSERT_EQ(dims->size(), 2u);
  EXPECT_EQ((*dims)[0].as_number(), 2);
  EXPECT_EQ((*dims)[1].as_number(), 3);
}

TEST(Lists, BlockOverAProgramList) {
  ScopedRuntime rt;
  RT().vars.assign("LISTA", Value::array({Value(10), Value(20)}), Where::program);
  const Value second = ABLOCK("LISTA", 2);
  EXPECT_EQ(second.call({}).as_number(), 20);
  const Value arg[] = {Value(99)};
  second.call(arg);
  // Reading through the variable shows that the block wrote into the program's list and not into a
  // copy.
  EXPECT_EQ((*RT().vars.get("LISTA").as_array())[1].as_number(), 99);
  EXPECT_THROW(ABLOCK("LISTA", 3).call({}), RtError);
}

TEST(Lists, SearchAppendsWhatIsMissing) {
  const Value list = Value::array({Value("Ana"), Value(2)});
  EXPECT_EQ(ASCANADD(list, Value("ANA")), 1);  // texts compared in upper case
  EXPECT_EQ(ASCANADD(list, Value(2)), 2);
  EXPECT_EQ(ASCANADD(list, Value("Bia")), 0);  // appended
  EXPECT_EQ(list.as_array()->size(), 3u);
  // With folding off, "BIA" differs from the stored "Bia" and becomes a fourth element.
  EXPECT_EQ(ASCANADD(list, Value("BIA"), false), 0);
  EXPECT_EQ(list.as_array()->size(), 4u);
}

}  // namespace
}  // namespace kv
