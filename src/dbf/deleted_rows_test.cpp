// Rows marked deleted and the orders: a mark takes the row's entry out of every attached
// order and a recall puts it back, so seeks and walks never read past rows that were
// replaced (a taxpayer saved again and again); builds leave marked rows out; the check
// takes an entry of a marked row left by a bag of an earlier version as harmless while it
// carries the row's key; other stations see the entries go and come back.
#include <string>
#include <vector>

#include "dbf/test_support.h"

namespace kv::dbf {
namespace {

using testing::TempDir;
using Recnos = std::vector<std::int64_t>;
using Counts = std::vector<std::int64_t>;

class Marked : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.file("rows.dbf");
    bag = dir.file("rows.cdx");
    table = testing::make_table(path, {{"CPF", 'C', 11}, {"N", 'N', 4}});
    ASSERT_TRUE(table);
    for (const auto& [cpf, n] : {std::pair{"A", 1}, {"B", 2}, {"A", 3}, {"C", 4}, {"A", 5}})
      testing::add_row(*table, {cpf, n});
    ASSERT_TRUE(table->create_order(bag, "CPF"));
  }
  // The entries of each attached order of `t`, the check finding every order sound.
  static std::vector<std::int64_t> entries(Table& t) {
    IntegrityReport report;
    EXPECT_TRUE(t.check_integrity(report)) << t.error().message;
    EXPECT_TRUE(report.ok()) << utf8_from_cp850(report.describe());
    std::vector<std::int64_t> out;
    for (const OrderCheck& o : report.orders) out.push_back(o.entries);
    return out;
  }
  // The rows the order holds under the key, marked or not, read as entries: with
  // deleted rows shown, navigation stops on every row an entry leads to.
  Recnos entries_of(const std::string& key) {
    Settings show;
    show.hide_deleted = false;
    Error error;
    auto all = Table::open(path, Mode::shared, error, &show);
    EXPECT_TRUE(all && all->attach_bag(bag));
    Recnos out;
    if (!all) return out;
    EXPECT_TRUE(all->seek(Value(key), false));
    for (; !all->eof() && all->get("CPF").as_text().starts_with(key); all->skip(1))
      out.push_back(all->recno());
    return out;
  }
  TempDir dir;
  std::string path, bag;
  std::unique_ptr<Table> table;
};

TEST_F(Marked, AMarkTakesTheRowOutOfTheOrderAndARecallPutsItBack) {
  for (std::int64_t r : {1, 3}) {
    ASSERT_TRUE(table->go_to(r));
    ASSERT_TRUE(table->delete_row());
  }
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(entries(*table), (Counts{3}));
  EXPECT_EQ(testing::walk(*table), (Recnos{5, 2, 4}));
  table.reset();
  EXPECT_EQ(entries_of("A"), (Recnos{5}));

  table = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(table->attach_bag(bag));
  ASSERT_TRUE(table->go_to(3));
  ASSERT_TRUE(table->recall());
  // A marked row changed under its mark gets its entry back with the new key.
  ASSERT_TRUE(table->go_to(1));
  ASSERT_TRUE(table->put("CPF", Value("D")));
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(entries(*table), (Counts{4}));
  ASSERT_TRUE(table->go_to(1));
  ASSERT_TRUE(table->recall());
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(entries(*table), (Counts{5}));
  EXPECT_EQ(testing::walk(*table), (Recnos{3, 5, 2, 4, 1}));
  ASSERT_TRUE(table->seek(Value("D"), false));
  EXPECT_EQ(table->recno(), 1);
  // A row appended and marked before its first write never enters the order.
  ASSERT_TRUE(table->append_blank());
  ASSERT_TRUE(table->put("CPF", Value("A")));
  ASSERT_TRUE(table->delete_row());
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(entries(*table), (Counts{5}));
  table.reset();
  EXPECT_EQ(entries_of("A"), (Recnos{3, 5}));
}

// A taxpayer's rows replaced again and again (new rows appended, the old ones marked):
// the order keeps only the rows in use, so a seek for him lands on his live rows at once.
TEST_F(Marked, RepeatedReplacementsLeaveNoEntriesToReadPast) {
  Recnos live = {1, 3, 5};
  for (int round = 0; round < 30; ++round) {
    Recnos fresh;
    for (int k = 0; k < 3; ++k) {
      testing::add_row(*table, {"A", 100 + round});
      fresh.push_back(table->recno());
    }
    for (std::int64_t r : live) {
      ASSERT_TRUE(table->go_to(r));
      ASSERT_TRUE(table->delete_row());
    }
    ASSERT_TRUE(table->commit());
    live = fresh;
  }
  EXPECT_EQ(entries(*table), (Counts{5}));
  ASSERT_TRUE(table->seek(Value("A"), false));
  EXPECT_EQ(table->recno(), live[0]);
  table.reset();
  EXPECT_EQ(entries_of("A"), live);
}

// Every way an order is built from the rows leaves the marked ones out: a bag built
// again, a new one, and a pack (which also drops the rows). A damaged bag's rebuild is
// the last case of AnEntryOfAMarkedRowLeftInTheBagIsHarmless.
TEST_F(Marked, BuildsLeaveMarkedRowsOut) {
  for (std::int64_t r : {1, 5}) {
    ASSERT_TRUE(table->go_to(r));
    ASSERT_TRUE(table->delete_row());
  }
  ASSERT_TRUE(table->commit());
  ASSERT_TRUE(table->create_order(bag, "CPF"));
  EXPECT_EQ(entries(*table), (Counts{3}));
  ASSERT_TRUE(table->open_order(dir.file("other.cdx"), "CPF+STR(N,4)"));
  EXPECT_EQ(entries(*table), (Counts{3, 3}));
  EXPECT_EQ(testing::walk(*table), (Recnos{3, 2, 4}));
  ASSERT_TRUE(table->pack());
  EXPECT_EQ(table->record_count(), 3);
  EXPECT_EQ(testing::walk(*table), (Recnos{2, 1, 3}));
}

// A bag built by an earlier version holds the entries of marked rows: here the mark was
// made by a table without the bag attached. Such an entry is no damage while it carries
// its row's key; the row's recall or change with the bag attached leaves one entry with
// the right key.
TEST_F(Marked, AnEntryOfAMarkedRowLeftInTheBagIsHarmless) {
  table.reset();
  {
    auto bare = testing::open_table(path, Mode::exclusive);
    ASSERT_TRUE(bare->go_to(3));
    ASSERT_TRUE(bare->delete_row());
    ASSERT_TRUE(bare->go_to(5));
    ASSERT_TRUE(bare->delete_row());
    ASSERT_TRUE(bare->commit());
  }
  EXPECT_EQ(entries_of("A"), (Recnos{1, 3, 5}));
  table = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(table->attach_bag(bag));
  EXPECT_EQ(entries(*table), (Counts{5}));
  ASSERT_TRUE(table->seek(Value("A"), false));
  ASSERT_TRUE(table->skip(1));
  EXPECT_EQ(table->recno(), 2) << "the marked rows stay hidden";
  // Changed under its mark with the bag attached: the entry of the old key goes.
  ASSERT_TRUE(table->go_to(5));
  ASSERT_TRUE(table->put("CPF", Value("E")));
  ASSERT_TRUE(table->go_to(3));
  ASSERT_TRUE(table->recall());
  ASSERT_TRUE(table->commit());
  EXPECT_EQ(entries(*table), (Counts{4}));
  table.reset();
  EXPECT_EQ(entries_of("A"), (Recnos{1, 3}));
  EXPECT_EQ(entries_of("E"), (Recnos{}));

  // Changed under its mark without the bag, the entry names a row without its key.
  {
    auto bare = testing::open_table(path, Mode::exclusive);
    ASSERT_TRUE(bare->go_to(1));
    ASSERT_TRUE(bare->delete_row());
    ASSERT_TRUE(bare->commit());
  }
  {
    auto bare = testing::open_table(path, Mode::exclusive);
    ASSERT_TRUE(bare->go_to(1));
    ASSERT_TRUE(bare->put("CPF", Value("F")));
    ASSERT_TRUE(bare->commit());
  }
  table = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(table->attach_bag(bag));
  IntegrityReport report;
  ASSERT_TRUE(table->check_integrity(report));
  ASSERT_EQ(report.orders.size(), 1u);
  EXPECT_EQ(report.orders[0].wrong_key, 1);
  EXPECT_FALSE(report.ok());
  EXPECT_EQ(testing::walk(*table), (Recnos{3, 2, 4}));  // rebuilt at this use
  EXPECT_EQ(entries(*table), (Counts{3}));
}

// Another station with the bag attached (its pages cached) sees a marked row go from a
// seek, and come back at its recall.
TEST_F(Marked, OtherStationsSeeTheEntryGoAndComeBack) {
  table.reset();
  auto mine = testing::open_table(path);
  auto other = testing::open_table(path);
  ASSERT_TRUE(mine->attach_bag(bag));
  ASSERT_TRUE(other->attach_bag(bag));
  ASSERT_TRUE(other->seek(Value("C"), false));
  ASSERT_TRUE(other->found());
  ASSERT_TRUE(mine->seek(Value("C"), false));
  ASSERT_TRUE(mine->lock_row());
  ASSERT_TRUE(mine->delete_row());
  mine->unlock();
  ASSERT_FALSE(mine->error()) << mine->error().message;
  ASSERT_TRUE(other->seek(Value("C"), false));
  EXPECT_FALSE(other->found());
  ASSERT_TRUE(mine->go_to(4));
  ASSERT_TRUE(mine->lock_row());
  ASSERT_TRUE(mine->recall());
  mine->unlock();
  ASSERT_TRUE(other->seek(Value("C"), false));
  EXPECT_TRUE(other->found());
  EXPECT_EQ(other->recno(), 4);
  testing::expect_sound(path, {bag});
}

// An opening that seeks at once stands past the last row, not on the first visible one
// behind the rows marked deleted in front of it; the order finds the rows from there, and
// a walk from the top still passes the marked rows over.
TEST_F(Marked, AnOpeningAtTheEndStandsPastTheLastRowAndSeeksAsAnyOther) {
  for (std::int64_t r : {1, 2, 3}) {
    ASSERT_TRUE(table->go_to(r));
    ASSERT_TRUE(table->delete_row());
  }
  table.reset();
  Error error;
  for (const Mode mode : {Mode::exclusive, Mode::shared}) {
    auto top = Table::open(path, mode, error);
    ASSERT_TRUE(top) << error.message;
    EXPECT_EQ(top->recno(), 4);
    top.reset();
    auto end = Table::open(path, mode, error, nullptr, Opened::at_end);
    ASSERT_TRUE(end) << error.message;
    EXPECT_TRUE(end->eof());
    EXPECT_FALSE(end->bof());
    EXPECT_EQ(end->recno(), 6);
    ASSERT_TRUE(end->attach_bag(bag));
    EXPECT_TRUE(end->eof());
    ASSERT_TRUE(end->seek(Value("A"), false));
    EXPECT_TRUE(end->found());
    EXPECT_EQ(end->recno(), 5);
    ASSERT_TRUE(end->seek(Value("B"), false));
    EXPECT_FALSE(end->found());
    EXPECT_TRUE(end->eof());
    ASSERT_TRUE(end->go_top());
    EXPECT_EQ(end->recno(), 5);
    ASSERT_TRUE(end->set_order(0));
    ASSERT_TRUE(end->go_top());
    EXPECT_EQ(end->recno(), 4);
  }
}

}  // namespace
}  // namespace kv::dbf
