// Two openings of one table behave as two stations: shared and exclusive opens, row and
// file locks refused and granted, writes that need a lock, and appends and key changes
// made by one opening seen by the other's next navigation and seek.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "dbf/test_support.h"
#include "dbf/workspace.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

class TwoStations : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = testing::make_table(dir.file("reg.dbf"), {{"CPF", 'C', 11}, {"NOME", 'C', 20}});
    ASSERT_TRUE(t);
    testing::add_row(*t, {"33333333333", "carla"});
    testing::add_row(*t, {"11111111111", "alice"});
    ASSERT_TRUE(t->create_order(dir.file("reg"), "CPF"));
    t.reset();
    a = open();
    b = open();
    ASSERT_TRUE(a && b);
  }
  std::unique_ptr<Table> open() {
    auto t = testing::open_table(dir.file("reg.dbf"), Mode::shared);
    if (t && !t->attach_bag(dir.file("reg"))) ADD_FAILURE() << t->error().message;
    return t;
  }
  TempDir dir;
  std::unique_ptr<Table> a, b;
};

TEST_F(TwoStations, ExclusiveOpenIsRefusedWhileShared) {
  Error error;
  EXPECT_FALSE(Table::open(dir.file("reg.dbf"), Mode::exclusive, error));
  EXPECT_EQ(error.fault, Fault::busy);
  EXPECT_NE(error.message.find("reg.dbf"), std::string::npos) << error.message;
  a.reset();
  b.reset();
  auto only = Table::open(dir.file("reg.dbf"), Mode::exclusive, error);
  ASSERT_TRUE(only) << error.message;
  EXPECT_FALSE(Table::open(dir.file("reg.dbf"), Mode::shared, error));
  EXPECT_EQ(error.fault, Fault::busy);
  // A missing file is another failure, not a busy one.
  EXPECT_FALSE(Table::open(dir.file("nada.dbf"), Mode::shared, error));
  EXPECT_EQ(error.fault, Fault::missing);
}

TEST_F(TwoStations, RowLocks) {
  ASSERT_TRUE(a->go_to(1));
  ASSERT_TRUE(b->go_to(1));
  EXPECT_FALSE(b->put("NOME", "x")) << "writing needs the lock";
  EXPECT_EQ(b->error().fault, Fault::not_locked);
  ASSERT_TRUE(a->lock_row());
  EXPECT_TRUE(a->row_locked());
  EXPECT_FALSE(b->lock_row());
  EXPECT_EQ(b->error().fault, Fault::busy);
  ASSERT_TRUE(b->go_to(2));
  EXPECT_TRUE(b->lock_row()) << "another row is free";
  EXPECT_FALSE(a->lock_file()) << "b holds a row";
  EXPECT_EQ(a->error().fault, Fault::busy);
  b->unlock();
  ASSERT_TRUE(a->put("NOME", "carla maria"));
  // A new row lock releases the previous one of the same table.
  ASSERT_TRUE(a->go_to(2));
  ASSERT_TRUE(a->lock_row());
  ASSERT_TRUE(b->go_to(1));
  ASSERT_TRUE(b->lock_row()) << b->error().message;
  EXPECT_EQ(testing::text(*b, "NOME"), "carla maria         ") << "locking re-reads the row";
  b->unlock();
  a->unlock();
  ASSERT_TRUE(a->lock_file());
  ASSERT_TRUE(b->go_to(1));
  EXPECT_FALSE(b->lock_row());
  EXPECT_FALSE(b->append_blank());
  EXPECT_EQ(b->error().fault, Fault::busy);
  EXPECT_EQ(b->record_count(), 2) << "the refused append wrote nothing";
  ASSERT_TRUE(a->append_blank()) << "the file lock covers its own appends";
  a->unlock();
  // Closing releases everything.
  ASSERT_TRUE(a->go_to(1));
  ASSERT_TRUE(a->lock_row());
  a.reset();
  EXPECT_TRUE(b->lock_row());
}

TEST_F(TwoStations, AppendsAndKeyChangesAreSeenAtOnce) {
  ASSERT_TRUE(b->go_top());
  EXPECT_EQ(testing::text(*b, "CPF"), "11111111111");
  testing::add_row(*a, {"22222222222", "bruno"});
  EXPECT_EQ(b->record_count(), 3);
  ASSERT_TRUE(b->seek(Value("22222222222"), false));
  EXPECT_TRUE(b->found());
  EXPECT_EQ(b->recno(), 3);
  ASSERT_TRUE(b->skip(1));
  EXPECT_EQ(testing::text(*b, "NOME"), "carla               ");
  // a moves alice to the end of the order while b stands on her.
  ASSERT_TRUE(b->go_top());
  ASSERT_TRUE(a->go_to(2));
  ASSERT_TRUE(a->lock_row());
  ASSERT_TRUE(a->put("CPF", "44444444444"));
  a->unlock();
  ASSERT_TRUE(b->seek(Value("11111111111"), false));
  EXPECT_FALSE(b->found());
  ASSERT_TRUE(b->seek(Value("44444444444"), false));
  EXPECT_EQ(b->recno(), 2);
  EXPECT_EQ(testing::walk(*b), (std::vector<std::int64_t>{3, 1, 2}));
  // A row a deletes disappears from b's navigation.
  ASSERT_TRUE(a->go_to(3));
  ASSERT_TRUE(a->lock_row());
  ASSERT_TRUE(a->delete_row());
  a->unlock();
  EXPECT_EQ(testing::walk(*b), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(TwoStations, ARowStillBeingAppendedIsLeftToItsWriter) {
  // a appends and has not written the row yet; a station attaching the bag meanwhile
  // must not put the blank key of that row into the order while catching up.
  ASSERT_TRUE(a->append_blank());
  auto c = open();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->record_count(), 3);
  EXPECT_EQ(testing::walk(*c), (std::vector<std::int64_t>{2, 1}));
  ASSERT_TRUE(a->put("CPF", "22222222222"));
  a->unlock();
  EXPECT_EQ(testing::walk(*c), (std::vector<std::int64_t>{2, 3, 1}));
  // A station opening afterwards finds the order whole, each row once.
  c.reset();
  auto d = open();
  ASSERT_TRUE(d);
  EXPECT_EQ(testing::walk(*d), (std::vector<std::int64_t>{2, 3, 1}));
}

// A station that builds the order again while a's new row is still blank indexes that
// row under the blank key; a's write of the row takes that entry out again.
TEST_F(TwoStations, AnOrderBuiltWhileARowIsAppendedKeepsTheRowOnce) {
  ASSERT_TRUE(a->append_blank());
  {
    auto c = testing::open_table(dir.file("reg.dbf"));
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->create_order(dir.file("reg"), "CPF"));
    EXPECT_EQ(testing::walk(*c), (std::vector<std::int64_t>{3, 2, 1})) << "the blank row first";
  }
  ASSERT_TRUE(a->put("CPF", "22222222222"));
  a->unlock();
  EXPECT_EQ(testing::walk(*b), (std::vector<std::int64_t>{2, 3, 1}));
  a.reset();
  b.reset();
  testing::expect_sound(dir.file("reg.dbf"), {dir.file("reg")});
}

// A reader that trusts its cached pages must check the row it lands on: here the bag it
// holds was replaced (by one where alice moved to another key) and alice's row changed,
// while its own cached copy still leads to alice at her old key.
TEST_F(TwoStations, ASeekNeverLandsOnARowThatLeftTheKey) {
  ASSERT_TRUE(b->seek(Value("11111111111"), false));
  ASSERT_TRUE(b->found());
  {
    auto c = testing::open_table(dir.file("reg.dbf"), Mode::shared);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->create_order(dir.file("new"), "CPF"));
    ASSERT_TRUE(c->seek(Value("11111111111"), false));
    ASSERT_TRUE(c->lock_row());
    ASSERT_TRUE(c->put("CPF", "55555555555"));
    c->unlock();
  }
  ASSERT_EQ(std::rename(dir.file("new.cdx").c_str(), dir.file("reg.cdx").c_str()), 0);
  ASSERT_TRUE(b->seek(Value("11111111111"), false)) << b->error().message;
  EXPECT_FALSE(b->found()) << "landed on " << testing::text(*b, "CPF");
  ASSERT_TRUE(b->seek(Value("55555555555"), false));
  EXPECT_TRUE(b->found());
  EXPECT_EQ(b->recno(), 2);
}

// A station reads the bag's header and pages from a mapping of the file: when another
// station builds the bag again in place, smaller (a shorter key) and then larger, its
// seeks follow each new file instead of reading pages of the old one.
TEST(BagRebuilt, InPlaceSmallerAndLargerByAnotherStation) {
  TempDir dir;
  // Row i + 1 holds the CPF (i * 7919) mod 3000 and a name of one letter repeated.
  constexpr int kRows = 3000;
  auto cpf_of = [](int i) {
    char cpf[16];
    std::snprintf(cpf, sizeof cpf, "%011d", i * 7919 % kRows);
    return std::string(cpf);
  };
  auto name_of = [](int i) { return std::string(30, static_cast<char>('a' + i % 26)); };
  {
    auto t = testing::make_table(dir.file("big.dbf"), {{"CPF", 'C', 11}, {"NOME", 'C', 30}});
    ASSERT_TRUE(t);
    for (int i = 0; i < kRows; ++i) testing::add_row(*t, {cpf_of(i), name_of(i)});
    ASSERT_TRUE(t->create_order(dir.file("big"), "CPF+NOME"));
  }
  auto reader = testing::open_table(dir.file("big.dbf"));
  ASSERT_TRUE(reader && reader->attach_bag(dir.file("big")));
  const auto size = [&] { return std::filesystem::file_size(dir.file("big.cdx")); };
  auto seek_finds = [&](const std::string& key, int i) {
    ASSERT_TRUE(reader->seek(Value(key), false)) << reader->error().message;
    EXPECT_TRUE(reader->found()) << key;
    EXPECT_EQ(reader->recno(), i + 1) << key;
  };
  seek_finds(cpf_of(2999) + name_of(2999), 2999);
  const auto large = size();
  auto writer = testing::open_table(dir.file("big.dbf"));
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->create_order(dir.file("big"), "CPF"));
  ASSERT_LT(size(), large / 2);
  seek_finds(cpf_of(1234), 1234);
  ASSERT_TRUE(writer->create_order(dir.file("big"), "NOME+CPF+NOME"));
  ASSERT_GT(size(), large);
  seek_finds(name_of(2) + cpf_of(2) + name_of(2), 2);
  EXPECT_EQ(testing::walk(*reader).size(), static_cast<std::size_t>(kRows));
}

// A natural-order walk reads rows ahead: what the table itself writes, deletes or
// appends meanwhile is what the next steps see, and another station's appends count at
// once.
TEST(NaturalWalk, RowsReadAheadNeverHideWrites) {
  TempDir dir;
  auto t = testing::make_table(dir.file("nat.dbf"), {{"N", 'N', 5}});
  ASSERT_TRUE(t);
  for (int i = 1; i <= 50; ++i) testing::add_row(*t, {i});
  ASSERT_TRUE(t->go_top());
  ASSERT_TRUE(t->skip(1));
  ASSERT_TRUE(t->go_to(3));
  ASSERT_TRUE(t->put("N", 300));
  ASSERT_TRUE(t->go_to(4));
  ASSERT_TRUE(t->delete_row());
  testing::add_row(*t, {51});
  ASSERT_TRUE(t->go_to(2));
  ASSERT_TRUE(t->skip(1));
  EXPECT_EQ(t->field(0).as_number(), 300);
  ASSERT_TRUE(t->skip(1));
  EXPECT_EQ(t->recno(), 5) << "the deleted row is skipped";
  ASSERT_TRUE(t->go_bottom());
  EXPECT_EQ(t->field(0).as_number(), 51);
  t.reset();

  auto a = testing::open_table(dir.file("nat.dbf")), b = testing::open_table(dir.file("nat.dbf"));
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(b->go_to(49));
  ASSERT_TRUE(b->skip(1));
  testing::add_row(*a, {52});
  ASSERT_TRUE(b->skip(2));
  EXPECT_FALSE(b->eof());
  EXPECT_EQ(b->field(0).as_number(), 52);
}

// Threads of this process (the walk's helper that maps pages ahead is one while it runs).
int threads() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    static_cast<void>(e);
    ++n;
  }
  return n;
}

// A walk of a table of many megabytes has the pages ahead of it mapped by a helper thread:
// what another station writes ahead of the walk, into pages already mapped, is what the
// walk reads when it gets there (a changed row, a row marked deleted and passed over, a
// row appended); a file cut short under the walk reports the first row gone, as before;
// and the helper ends with the table.
TEST(NaturalWalk, ALongWalkReadsEveryRowAsTheFileHoldsItWhenReached) {
  constexpr int kRows = 40000;  // 10 MB of rows
  const int before = threads();
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "file cut short under the walk" : "rows written ahead of the walk");
    TempDir dir;
    const std::string path = dir.file("long.dbf");
    {
      auto t = testing::make_table(path, {{"N", 'N', 6}, {"TEXTO", 'C', 250}});
      ASSERT_TRUE(t);
      for (int i = 1; i <= kRows; ++i) testing::add_row(*t, {i, std::string(250, 'x')});
    }
    auto a = testing::open_table(path), b = testing::open_table(path);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->go_top());
    int seen = 0;
    std::vector<int> numbers;
    while (!a->eof()) {
      numbers.push_back(static_cast<int>(a->field(0).as_number()));
      if (++seen == 10000) {
        EXPECT_GT(threads(), before) << "no helper mapping ahead of the walk";
        // Wait until the helper has mapped the pages ahead, then write into them.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (cut) {
          std::filesystem::resize_file(
              path, static_cast<std::uintmax_t>(a->header_size()) + 20000ull * a->record_size());
        } else {
          ASSERT_TRUE(b->go_to(12000));
          ASSERT_TRUE(b->lock_row());
          ASSERT_TRUE(b->put("N", -12000));
          b->unlock();
          ASSERT_TRUE(b->go_to(12001));
          ASSERT_TRUE(b->lock_row());
          ASSERT_TRUE(b->delete_row());
          b->unlock();
          testing::add_row(*b, {kRows + 1, "z"});
        }
      }
      if (!a->skip(1)) break;
    }
    if (cut) {
      EXPECT_EQ(a->error().fault, Fault::damaged) << a->error().message;
      ASSERT_EQ(numbers.size(), 20000u);
      EXPECT_EQ(numbers.back(), 20000);
    } else {
      EXPECT_FALSE(a->error()) << a->error().message;
      ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kRows));  // one deleted, one added
      EXPECT_EQ(numbers[11999], -12000);
      EXPECT_EQ(numbers[12000], 12002) << "the row marked deleted is passed over";
      EXPECT_EQ(numbers.back(), kRows + 1);
      for (int i = 0; i < 11999; ++i) ASSERT_EQ(numbers[static_cast<std::size_t>(i)], i + 1);
    }
    a.reset();
    b.reset();
    EXPECT_EQ(threads(), before) << "the helper outlived its table";
  }
}

TEST_F(TwoStations, PackNeedsExclusiveUse) {
  EXPECT_FALSE(a->pack());
  EXPECT_EQ(a->error().fault, Fault::argument);
  EXPECT_FALSE(a->zap());
  EXPECT_EQ(a->record_count(), 2);
}

TEST(Workspace, AreasAliasesAndTheNetworkFlag) {
  TempDir dir;
  ASSERT_TRUE(testing::make_table(dir.file("IMP0924.DBF"), {{"CPF", 'C', 11}}));
  ASSERT_TRUE(testing::make_table(dir.file("config.dbf"), {{"NRO_TERM", 'C', 2}}));
  Workspace ws;
  ws.default_folder = dir.path();
  ASSERT_TRUE(ws.select(9));
  ASSERT_TRUE(ws.use("imp0924")) << ws.error().message;
  EXPECT_EQ(ws.alias(), "IMP0924");
  ASSERT_TRUE(ws.append_blank());
  ASSERT_TRUE(ws.select(42));
  ASSERT_TRUE(ws.use("CONFIG", "CFG", Mode::exclusive));
  EXPECT_EQ(ws.area_of("cfg"), 42);
  ASSERT_TRUE(ws.select("imp0924"));
  EXPECT_EQ(ws.selected(), 9);
  EXPECT_EQ(ws.current()->record_count(), 1);
  // Another station (a second workspace) is refused the exclusive table.
  Workspace other;
  other.default_folder = dir.path();
  ASSERT_TRUE(other.select(1));
  EXPECT_FALSE(other.use("config"));
  EXPECT_TRUE(other.neterr());
  EXPECT_FALSE(other.use("missing"));
  EXPECT_FALSE(other.neterr());
  EXPECT_EQ(other.error().fault, Fault::missing);
  ASSERT_TRUE(other.use("imp0924"));
  ASSERT_TRUE(other.current()->go_top());
  EXPECT_FALSE(other.current()->lock_file()) << "the appended row is still locked";
  ws.current()->unlock();
  ASSERT_TRUE(other.current()->lock_file());
  EXPECT_FALSE(ws.append_blank());
  EXPECT_TRUE(ws.neterr());
  other.close_all();
  EXPECT_TRUE(ws.append_blank());
  EXPECT_FALSE(ws.neterr());
  // Opening over an open area closes what was there.
  ASSERT_TRUE(ws.select(0));
  int free_area = ws.selected();
  EXPECT_EQ(free_area, 1);
  ws.close(42);
  EXPECT_EQ(ws.area_of("CFG"), 0);
  EXPECT_EQ(ws.at(42), nullptr);
  EXPECT_FALSE(ws.select("CFG"));
}

}  // namespace
}  // namespace kv::dbf
