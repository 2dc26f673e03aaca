// How a station holding a bag learns that another one deleted it or put another file in
// its place: its uses under the index byte look at the bag's folder (once for all bags
// of the folder) and at the bag's path only when a name in the folder changed; a bag
// deleted by the engine says so in its header, which its holders read from a mapping.
#include <cstdio>
#include <filesystem>

#include "dbf/bag.h"
#include "dbf/test_support.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

std::string cpf(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%011d", n);
  return text;
}

// Lowers the age a folder's last change must have before its unchanged stamp is trusted,
// so a test reaches that state at once.
class SettledFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = detail::stamp_settled_ns;
    detail::stamp_settled_ns = 0;
    auto t = testing::make_table(path(), {{"CPF", 'C', 11}});
    ASSERT_TRUE(t);
    for (int i = 1; i <= 3; ++i) testing::add_row(*t, {cpf(i)});
    ASSERT_TRUE(t->create_order(bag(), "CPF"));
  }
  void TearDown() override { detail::stamp_settled_ns = saved_; }
  std::string path() const { return dir.file("REG.DBF"); }
  std::string bag() const { return dir.file("REG.cdx"); }
  std::unique_ptr<Table> station() {
    auto t = testing::open_table(path());
    if (t && !t->open_order(bag(), "CPF")) ADD_FAILURE() << t->error().message;
    return t;
  }
  // The bag now at the path holds the row of that CPF.
  void expect_in_bag(int n, std::int64_t recno) {
    auto t = station();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->seek(Value(cpf(n)), false)) << t->error().message;
    EXPECT_TRUE(t->found()) << cpf(n);
    EXPECT_EQ(t->recno(), recno);
    t.reset();
    testing::expect_sound(path(), {bag()});
  }
  TempDir dir;
  std::int64_t saved_ = 0;
};

// Once the folder's stamp is trusted, a bag deleted and built again, or replaced by a
// rename, by plain file calls of another program (no mark in the old header) is still
// found at the next write, through the moved stamp of the folder: a key changed then
// goes into the bag at the path.
TEST_F(SettledFolder, BagChangedByPlainFileCallsIsNoticedAtTheNextWrite) {
  enum class How { deleted_and_built, renamed_over };
  int next = 10;
  for (How how : {How::deleted_and_built, How::renamed_over}) {
    SCOPED_TRACE(static_cast<int>(how));
    auto holder = station();
    ASSERT_TRUE(holder);
    // Two writes: the first finds the bag at its path and trusts the folder's stamp from
    // then on; the second is made on that trust alone.
    testing::add_row(*holder, {cpf(next++)});
    testing::add_row(*holder, {cpf(next++)});
    if (how == How::deleted_and_built) {
      ASSERT_EQ(std::remove(bag().c_str()), 0);
      auto other = station();  // builds the bag again at the path (its order)
      ASSERT_TRUE(other);
    } else {
      auto other = testing::open_table(path());
      ASSERT_TRUE(other);
      ASSERT_TRUE(other->create_order(dir.file("NEW"), "CPF"));
      other.reset();
      ASSERT_EQ(std::rename(dir.file("NEW.cdx").c_str(), bag().c_str()), 0);
    }
    // A new row would be caught up by the next opening anyway; a key moved is not.
    const int moved = next++;
    ASSERT_TRUE(holder->go_to(1) && holder->lock_row()) << holder->error().message;
    ASSERT_TRUE(holder->put("CPF", Value(cpf(moved))));
    holder->unlock();
    ASSERT_FALSE(holder->error()) << holder->error().message;
    holder.reset();
    expect_in_bag(moved, 1);
  }
}

// A bag deleted through the engine marks its header first: a reader holding it, whose
// last look at the path is recent enough to be trusted, sees the mark in its mapping and
// finds the new bag at its next seek instead of answering from its cache of the old one.
TEST_F(SettledFolder, ReaderFindsTheNewBagAtOnceAfterTheEngineRemovedTheOld) {
  auto reader = station();
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->seek(Value(cpf(50)), false));
  EXPECT_FALSE(reader->found());
  Error error;
  ASSERT_TRUE(remove_bag(bag(), error)) << error.message;
  {
    auto other = testing::open_table(path());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->create_order(dir.file("REG"), "CPF"));
    testing::add_row(*other, {cpf(50)});
  }
  ASSERT_TRUE(reader->seek(Value(cpf(50)), false)) << reader->error().message;
  EXPECT_TRUE(reader->found()) << "the reader answered from the deleted bag";
  EXPECT_EQ(reader->recno(), 4);
  reader.reset();
  testing::expect_sound(path(), {bag()});
}

}  // namespace
}  // namespace kv::dbf
