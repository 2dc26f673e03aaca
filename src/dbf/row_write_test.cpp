// Row writes: a group of fields put into the current row as one step, all of them or none
// (a refusal gives the row back as it stood, changes pending before the write included),
// absent fields refused or passed over, the commit of the write seen by another opener.
#include "dbf/test_support.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

struct RowWriteCase {
  const char* what;
  RowWrite write;
  bool written;
  Fault fault;
  const char* cpf;  // the row afterwards
  double amount;
};

TEST(RowWrite, AllOrNothing) {
  const RowWriteCase cases[] = {
      {"every field",
       {{"CPF", Value("222")}, {"VALOR", Value(7.5)}},
       true,
       Fault::none,
       "222",
       7.5},
      {"a number too wide after a text",
       {{"CPF", Value("333")}, {"VALOR", Value(123456789.0)}},
       false,
       Fault::value,
       "111",
       2.0},
      {"a field the table lacks",
       {{"CPF", Value("444")}, {"NADA", Value(1)}},
       false,
       Fault::argument,
       "111",
       2.0},
      {"a field the table lacks, passed over",
       RowWrite({{"CPF", Value("555")}, {"NADA", Value(1)}}, RowWrite::Absent::pass_over), true,
       Fault::none, "555", 2.0},
      {"a value of the wrong type", {{"VALOR", Value("x")}}, false, Fault::value, "111", 2.0},
  };
  for (const RowWriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto t = testing::make_table(dir.file("rows"), {{"CPF", 'C', 11}, {"VALOR", 'N', 6, 2}},
                                 Mode::shared);
    ASSERT_TRUE(t);
    testing::add_row(*t, {Value("000"), Value(1.0)});
    ASSERT_TRUE(t->go_top() && t->lock_row());
    // Changes pending before the write stay as they were at a refusal.
    ASSERT_TRUE(t->put("CPF", Value("111")) && t->put("VALOR", Value(2.0)));
    EXPECT_EQ(t->write(c.write), c.written);
    EXPECT_EQ(t->error().fault, c.fault);
    EXPECT_EQ(TRIM(testing::text(*t, "CPF")), c.cpf);
    EXPECT_EQ(t->get("VALOR").as_number(), c.amount);
    t->unlock();
    auto other = testing::open_table(dir.file("rows"));
    ASSERT_TRUE(other && other->go_top());
    EXPECT_EQ(TRIM(testing::text(*other, "CPF")), c.cpf);
  }
}

TEST(RowWrite, NeedsTheRowLockedAndCommitsWhenAsked) {
  TempDir dir;
  auto t = testing::make_table(dir.file("rows"), {{"CPF", 'C', 11}}, Mode::shared);
  ASSERT_TRUE(t);
  testing::add_row(*t, {Value("000")});
  ASSERT_TRUE(t->go_top());
  EXPECT_FALSE(t->write({{"CPF", Value("111")}}));
  EXPECT_EQ(t->error().fault, Fault::not_locked);
  EXPECT_EQ(TRIM(testing::text(*t, "CPF")), "000");

  ASSERT_TRUE(t->lock_row());
  ASSERT_TRUE(t->write({{"CPF", Value("222")}}, Commit::now)) << t->error().message;
  // Committed while the lock is still held: another opener reads it at once.
  auto other = testing::open_table(dir.file("rows"));
  ASSERT_TRUE(other && other->go_top());
  EXPECT_EQ(TRIM(testing::text(*other, "CPF")), "222");
  t->unlock();
}

}  // namespace
}  // namespace kv::dbf
