// Orders and navigation: the catalogue's key expressions order rows as xBase does, seeks
// exact, by prefix and soft, skips stop at the ends with the bof/eof flags, deleted rows
// and filters stay hidden, key changes move rows, and a big table keeps its order through
// page splits, deletions and reopening.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include "dbf/bag.h"
#include "dbf/test_support.h"
#include "rt/date.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

class People : public ::testing::Test {
 protected:
  void SetUp() override {
    table = testing::make_table(dir.file("people.dbf"), {{"CPF", 'C', 11},
                                                         {"I7_0", 'N', 4},
                                                         {"NOMECONTR", 'C', 53},
                                                         {"ATV_BRASIL", 'C', 1},
                                                         {"DT_LC", 'D'},
                                                         {"HORAG", 'C', 5},
                                                         {"DATAG", 'D'},
                                                         {"CODIDEPEN", 'N', 3}});
    ASSERT_TRUE(table);
    testing::add_row(*table, {"22222222222", 10, "maria", "S", make_date(2023, 3, 1), "09:00",
                              make_date(2024, 1, 5), 98});
    testing::add_row(*table, {"11111111111", 2, cp850("José"), "N", make_date(2023, 1, 15), "08:30",
                              make_date(2024, 2, 1), 99});
    testing::add_row(*table, {"22222222222", 2, "ANA", "S", make_date(2022, 12, 31), "09:00",
                              make_date(2023, 12, 31), 97});
    testing::add_row(*table, {"11111111111", 100, "carlos", "S", make_date(2023, 1, 15), "10:00",
                              make_date(2024, 1, 5), 5});
    testing::add_row(*table, {"22222222222", 10, "beatriz", "N", make_date(2023, 3, 1), "08:30",
                              make_date(2024, 1, 5), 101});
  }
  TempDir dir;
  std::unique_ptr<Table> table;
};

using Recnos = std::vector<std::int64_t>;

TEST_F(People, KeyExpressionsOrderAsXbase) {
  struct Case {
    const char* key;
    Recnos order;
  };
  const Case cases[] = {
      {"CPF+str(I7_0,4)", {2, 4, 3, 1, 5}},
      {"UPPER(NOMECONTR)", {3, 5, 4, 2, 1}},
      {"CPF+ATV_BRASIL+DTOS(DT_LC)", {2, 4, 5, 3, 1}},
      {"HORAG+DTOC(DATAG)", {2, 5, 1, 3, 4}},
      {"I7_0", {2, 3, 1, 5, 4}},
      {"str(I7_0)", {2, 3, 1, 5, 4}},
      {"DT_LC", {3, 2, 4, 1, 5}},
      {"STRZERO(CODIDEPEN,3)+CPF", {4, 3, 1, 2, 5}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string bag = dir.file("o" + std::to_string(++n));
    ASSERT_TRUE(table->create_order(bag, c.key)) << c.key << ": " << table->error().message;
    EXPECT_EQ(table->order_key(), c.key);
    EXPECT_EQ(testing::walk(*table), c.order) << c.key;
    // The same order read backwards from the bottom.
    Recnos back;
    ASSERT_TRUE(table->go_bottom());
    while (!table->bof()) {
      back.push_back(table->recno());
      ASSERT_TRUE(table->skip(-1));
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, c.order) << c.key << " backwards";
  }
}

TEST_F(People, SeekExactPrefixAndSoft) {
  ASSERT_TRUE(table->create_order(dir.file("cpf"), "CPF+str(I7_0,4)"));
  ASSERT_TRUE(table->create_order(dir.file("nome"), "UPPER(NOMECONTR)"));
  ASSERT_TRUE(table->create_order(dir.file("num"), "I7_0"));
  ASSERT_TRUE(table->create_order(dir.file("data"), "DT_LC"));
  struct Case {
    int order;
    Value key;
    bool soft;
    bool found;
    std::int64_t recno;  // 6 = eof
  };
  const Case cases[] = {
      {1, "22222222222", false, true, 3},      // a shorter key matches as a prefix
      {1, "22222222222  10", false, true, 1},  // duplicates: lowest record first
      {1, "11111111111  50", false, false, 6},
      {1, "11111111111  50", true, false, 4},  // soft: the next higher key
      {1, "3", true, false, 6},
      {1, "", false, true, 2},
      {2, "CAR", false, true, 4},
      {2, "car", false, false, 6},
      {2, "B", true, true, 5},
      {2, "BZ", true, false, 4},
      {2, cp850("JOSÉ"), false, true, 2},
      {3, 10, false, true, 1},
      {3, 50, true, false, 4},
      {3, 50, false, false, 6},
      {3, -1, true, false, 2},
      {4, make_date(2023, 1, 15), false, true, 2},
      {4, "2023", false, true, 2},
      {4, make_date(2023, 2, 1), true, false, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(table->set_order(c.order));
    ASSERT_TRUE(table->seek(c.key, c.soft)) << table->error().message;
    EXPECT_EQ(table->found(), c.found) << c.order << " " << display_text(c.key);
    EXPECT_EQ(table->recno(), c.recno) << c.order << " " << display_text(c.key);
    EXPECT_EQ(table->eof(), c.recno == 6) << c.order << " " << display_text(c.key);
  }
  // The settings' soft seek applies when none is given.
  ASSERT_TRUE(table->set_order(3));
  EXPECT_TRUE(table->seek(Value(50)));
  EXPECT_TRUE(table->eof());
  // A key of another type than the order's is refused.
  EXPECT_FALSE(table->seek(Value("10"), false));
  EXPECT_EQ(table->error().fault, Fault::value);
  ASSERT_TRUE(table->set_order(0));
  EXPECT_FALSE(table->seek(Value("1"), false));
  EXPECT_EQ(table->error().fault, Fault::argument);
}

TEST_F(People, SkipStopsAtTheEnds) {
  ASSERT_TRUE(table->go_to(3));
  ASSERT_TRUE(table->delete_row());
  for (bool ordered : {false, true}) {
    if (ordered) {
      ASSERT_TRUE(table->create_order(dir.file("rec"), "STR(RECNO())"));
    }
    const std::string label = ordered ? "ordered" : "natural";
    ASSERT_TRUE(table->go_top());
    EXPECT_EQ(table->recno(), 1) << label;
    ASSERT_TRUE(table->skip(-1));
    EXPECT_TRUE(table->bof()) << label;
    EXPECT_EQ(table->recno(), 1) << label;
    ASSERT_TRUE(table->skip(2));
    EXPECT_EQ(table->recno(), 4) << label << ": the deleted row is stepped over";
    EXPECT_FALSE(table->bof());
    ASSERT_TRUE(table->skip(10));
    EXPECT_TRUE(table->eof()) << label;
    EXPECT_EQ(table->recno(), 6) << label;
    EXPECT_TRUE(values_exact(table->get("CPF"), Value(std::string(11, ' ')))) << label;
    ASSERT_TRUE(table->skip(1));
    EXPECT_TRUE(table->eof()) << label;
    ASSERT_TRUE(table->skip(-1));
    EXPECT_EQ(table->recno(), 5) << label;
    ASSERT_TRUE(table->skip(-3));
    EXPECT_EQ(table->recno(), 1) << label;
    ASSERT_TRUE(table->go_to(3));
    EXPECT_TRUE(table->deleted()) << label << ": go_to reaches hidden rows";
    ASSERT_TRUE(table->skip(1));
    EXPECT_EQ(table->recno(), 4) << label;
    ASSERT_TRUE(table->go_to(99));
    EXPECT_TRUE(table->eof()) << label;
  }
}

TEST_F(People, DeletedRowsAndFiltersStayHidden) {
  ASSERT_TRUE(table->create_order(dir.file("cpf"), "CPF+str(I7_0,4)"));
  ASSERT_TRUE(table->go_to(3));
  ASSERT_TRUE(table->delete_row());
  EXPECT_EQ(testing::walk(*table), (Recnos{2, 4, 1, 5}));
  ASSERT_TRUE(table->seek(Value("22222222222"), false));
  EXPECT_EQ(table->recno(), 1);

  ASSERT_TRUE(table->set_filter("codidepen >97 .AND. CODIDEPEN <100"));
  EXPECT_EQ(table->filter(), "codidepen >97 .AND. CODIDEPEN <100");
  EXPECT_EQ(testing::walk(*table), (Recnos{2, 1}));
  ASSERT_TRUE(table->set_order(0));
  EXPECT_EQ(testing::walk(*table), (Recnos{1, 2}));
  // A row reached by its number says whether navigation would stop on it.
  for (const auto& [recno, shown] : {std::pair{1, true}, {3, false}, {4, false}, {99, false}}) {
    ASSERT_TRUE(table->go_to(recno));
    EXPECT_EQ(table->visible(), shown) << recno;
  }
  table->clear_filter();
  EXPECT_EQ(table->filter(), "");
  ASSERT_TRUE(table->go_to(4));
  EXPECT_TRUE(table->visible());

  Settings show;
  show.hide_deleted = false;
  table.reset();
  Error error;
  auto all = Table::open(dir.file("people.dbf"), Mode::exclusive, error, &show);
  ASSERT_TRUE(all);
  EXPECT_EQ(testing::walk(*all), (Recnos{1, 2, 3, 4, 5}));
  ASSERT_TRUE(all->go_to(3));
  ASSERT_TRUE(all->recall());
  ASSERT_TRUE(all->go_top());
  EXPECT_FALSE(all->deleted());

  EXPECT_FALSE(all->set_filter("CODIDEPEN >"));
  EXPECT_EQ(all->error().fault, Fault::expression);
  EXPECT_FALSE(all->set_filter("CPF"));  // not a condition
  EXPECT_EQ(all->error().fault, Fault::expression);
  all->set_filter([](const RowView& row) { return row.field(1).as_number() == 10; }, "I7_0 = 10");
  EXPECT_EQ(testing::walk(*all), (Recnos{1, 5}));
}

TEST_F(People, ChangingAKeyMovesTheRow) {
  ASSERT_TRUE(table->create_order(dir.file("cpf"), "CPF+str(I7_0,4)"));
  ASSERT_TRUE(table->seek(Value("11111111111   2"), false));
  ASSERT_TRUE(table->found());
  ASSERT_TRUE(table->put("CPF", "33333333333"));
  ASSERT_TRUE(table->skip(-1));
  EXPECT_EQ(table->recno(), 5) << "skips from the row's new place";
  EXPECT_EQ(testing::walk(*table), (Recnos{4, 3, 1, 5, 2}));
  ASSERT_TRUE(table->seek(Value("11111111111   2"), false));
  EXPECT_FALSE(table->found());
  ASSERT_TRUE(table->seek(Value("33333333333"), false));
  EXPECT_EQ(table->recno(), 2);
  // Appended rows take their place once written.
  testing::add_row(*table, {"00000000000", 1});
  EXPECT_EQ(testing::walk(*table), (Recnos{6, 4, 3, 1, 5, 2}));
}

TEST(Orders, BigTableKeepsItsOrder) {
  TempDir dir;
  auto t = testing::make_table(dir.file("big.dbf"), {{"K", 'C', 12}, {"N", 'N', 10, 2}});
  ASSERT_TRUE(t);
  std::mt19937 random(7);
  std::vector<std::pair<std::string, double>> rows;
  for (int i = 0; i < 20000; ++i) {
    std::string k = std::to_string(random() % 5000);  // many duplicates
    double n = static_cast<double>(static_cast<int>(random() % 2000000) - 1000000) / 100;
    rows.emplace_back(k, n);
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put(0, k));
    ASSERT_TRUE(t->put(1, n));
  }
  ASSERT_TRUE(t->create_order(dir.file("bigk"), "K"));
  ASSERT_TRUE(t->create_order(dir.file("bign"), "N"));
  // Inserted after the bags exist, so these go through page splits.
  for (int i = 0; i < 5000; ++i) {
    std::string k = std::to_string(random() % 5000);
    double n = static_cast<double>(static_cast<int>(random() % 2000)) - 1000;
    rows.emplace_back(k, n);
    testing::add_row(*t, {k, n});
  }
  // Delete every seventh row and change the key of every eleventh.
  Settings show;
  for (std::size_t r = 1; r <= rows.size(); ++r) {
    if (r % 7 == 0) {
      ASSERT_TRUE(t->go_to(static_cast<std::int64_t>(r)));
      ASSERT_TRUE(t->delete_row());
    } else if (r % 11 == 0) {
      ASSERT_TRUE(t->go_to(static_cast<std::int64_t>(r)));
      rows[r - 1].first = "Z" + rows[r - 1].first;
      ASSERT_TRUE(t->put(0, rows[r - 1].first));
    }
  }
  auto expected_by = [&](auto key_of) {
    std::vector<std::pair<decltype(key_of(rows[0])), std::int64_t>> keyed;
    for (std::size_t r = 1; r <= rows.size(); ++r)
      if (r % 7 != 0) keyed.emplace_back(key_of(rows[r - 1]), static_cast<std::int64_t>(r));
    std::sort(keyed.begin(), keyed.end());
    Recnos out;
    for (auto& k : keyed) out.push_back(k.second);
    return out;
  };
  Recnos by_k = expected_by([](const auto& row) { return PADR(row.first, 12); });
  Recnos by_n = expected_by([](const auto& row) { return row.second; });
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(t->set_order(1));
    EXPECT_EQ(testing::walk(*t), by_k) << "pass " << pass;
    ASSERT_TRUE(t->set_order(2));
    EXPECT_EQ(testing::walk(*t), by_n) << "pass " << pass;
    ASSERT_TRUE(t->set_order(1));
    for (int probe = 0; probe < 200; ++probe) {
      std::size_t r = 1 + random() % rows.size();
      if (r % 7 == 0) continue;
      ASSERT_TRUE(t->seek(Value(PADR(rows[r - 1].first, 12)), false));
      ASSERT_TRUE(t->found());
      EXPECT_EQ(PADR(rows[r - 1].first, 12), testing::text(*t, "K"));
    }
    t.reset();
    t = testing::open_table(dir.file("big.dbf"), Mode::exclusive);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->attach_bag(dir.file("bigk")));
    ASSERT_TRUE(t->attach_bag(dir.file("bign.cdx")));
    EXPECT_EQ(t->order(), 1) << "the first attached order becomes active";
  }
}

// A disk that fills up while appends split the pages of a shared table's order (here a
// limit on the size of any file the process writes; the bag, with keys six times its
// field, is the file that grows): the appends fail while it lasts, each saying why (the
// system's cause, never "Success"), and a failed append leaves no row of its own behind,
// its blank row taken back. Once there is room again the order holds every row the
// table shows, in this process and opened again, each found by its key, as the
// integrity check finds it.
// A bag built again over a larger one (a pack that left a hundredth of the rows) is written
// over the old pages and cut to its own length: none of the old entries is found, every
// row left is, and the file holds no page past the ones its header counts.
TEST(Orders, ABagBuiltAgainOverALargerOneHoldsOnlyTheNewEntries) {
  TempDir dir;
  const std::string bag = dir.file("big.cdx");
  auto t = testing::make_table(dir.file("big.dbf"), {{"K", 'C', 12}});
  ASSERT_TRUE(t);
  for (int i = 1; i <= 3000; ++i) testing::add_row(*t, {STRZERO(i, 12)});
  ASSERT_TRUE(t->create_order(bag, "K"));
  const auto before = std::filesystem::file_size(bag);
  for (int i = 1; i <= 3000; ++i)
    if (i % 100 != 0) {
      ASSERT_TRUE(t->go_to(i) && t->delete_row()) << t->error().message;
    }
  ASSERT_TRUE(t->pack()) << t->error().message;
  std::vector<std::int64_t> expected;
  for (int r = 1; r <= 30; ++r) expected.push_back(r);
  EXPECT_EQ(testing::walk(*t), expected);
  for (const auto& [key, found] :
       {std::pair{1, false}, std::pair{100, true}, std::pair{2999, false}, std::pair{3000, true}}) {
    ASSERT_TRUE(t->seek(Value(STRZERO(key, 12)), false)) << t->error().message;
    EXPECT_EQ(t->found(), found) << key;
  }
  t.reset();
  const auto after = std::filesystem::file_size(bag);
  EXPECT_LT(after, before);
  EXPECT_EQ(after % 4096, 0u);
  testing::expect_sound(dir.file("big.dbf"), {bag});
}

// Changes written by write_pending (not forced to the disk) are in the files for every
// program once it returns: a program that ends at once after it, without closing its
// table, leaves every row and its entries, the last row's values and key change too.
TEST(Orders, ChangesWrittenPendingOutliveTheProgramThatWroteThem) {
  TempDir dir;
  const std::string path = dir.file("pend.dbf"), bag = dir.file("pend.cdx");
  {
    auto t = testing::make_table(path, {{"K", 'C', 12}});
    ASSERT_TRUE(t);
    for (int i = 1; i <= 10; ++i) testing::add_row(*t, {STRZERO(i, 12)});
    ASSERT_TRUE(t->create_order(bag, "K"));
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Error error;
    auto t = Table::open(path, Mode::exclusive, error);
    bool good = t && t->open_order(bag, "K");
    // Rows that split the bag's pages, held in its page cache until written; the last
    // one's values and the first row's new key are pending in the current row.
    for (int i = 11; good && i <= 1500; ++i)
      good = t->append_blank() && t->put(0, Value(STRZERO(i, 12)));
    good = good && t->go_to(1) && t->put(0, Value(STRZERO(9999, 12)));
    good = good && t->write_pending();
    ::_exit(good ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writes failed";
  testing::expect_sound(path, {bag});
  auto t = testing::open_table(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->open_order(bag, "K")) << t->error().message;
  EXPECT_EQ(t->record_count(), 1500);
  for (const auto& [key, recno] :
       {std::pair{1500, 1500}, std::pair{9999, 1}, std::pair{700, 700}}) {
    ASSERT_TRUE(t->seek(Value(STRZERO(key, 12)), false)) << t->error().message;
    EXPECT_TRUE(t->found()) << key;
    EXPECT_EQ(t->recno(), recno) << key;
  }
  ASSERT_TRUE(t->seek(Value(STRZERO(1, 12)), false));
  EXPECT_FALSE(t->found()) << "the first row's old key is still in the order";
}

TEST(Orders, AFullDiskDuringPageSplitsLeavesNoOrderShortAndNoExtraRow) {
  TempDir dir;
  auto t = testing::make_table(dir.file("full.dbf"), {{"K", 'C', 20}}, Mode::shared);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->create_order(dir.file("fullk"), "K+K+K+K+K+K"));
  int next = 0;
  std::string reason;
  auto append = [&] {
    const std::string k = PADR("K" + std::to_string(100000 + (next++ * 7919) % 100000), 20);
    const bool written = t->append_blank() && t->put(0, Value(k)) && t->commit();
    if (!written && reason.empty()) reason = utf8_from_cp850(t->error().message);
    if (!written && utf8_from_cp850(t->error().message).find("Success") != std::string::npos)
      reason = utf8_from_cp850(t->error().message);
    t->unlock();
    return written;
  };
  int failed = 0, written = 0;
  {
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 86000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (int i = 0; i < 3000; ++i) (append() ? written : failed) += 1;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
  }
  ASSERT_GT(failed, 0) << "the disk never filled up";
  EXPECT_NE(reason.find("arquivo maior que o permitido"), std::string::npos) << reason;
  EXPECT_EQ(reason.find("Success"), std::string::npos) << reason;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(append()) << utf8_from_cp850(t->error().message);
  written += 20;
  auto every_row_found = [written](Table& table) {
    EXPECT_EQ(static_cast<std::int64_t>(testing::walk(table).size()), written);
    std::int64_t live = 0;
    for (std::int64_t r = 1, count = table.record_count(); r <= count; ++r) {
      ASSERT_TRUE(table.go_to(r));
      if (table.deleted()) continue;
      ++live;
      const std::string k = testing::text(table, "K");
      EXPECT_NE(TRIM(k), "") << "the blank row of a failed append, row " << r;
      EXPECT_TRUE(table.seek(Value(k + k + k + k + k + k), false)) << r;
    }
    EXPECT_EQ(live, written);
  };
  every_row_found(*t);
  t.reset();
  testing::expect_sound(dir.file("full.dbf"), {dir.file("fullk.cdx")});
  t = testing::open_table(dir.file("full.dbf"), Mode::shared);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->attach_bag(dir.file("fullk.cdx"))) << utf8_from_cp850(t->error().message);
  every_row_found(*t);
}

// Entries of an order that name rows the table no longer has (its row count cut behind
// the open table): the walk and the seek that meet one report the order damaged instead
// of passing over it, and the next use rebuilds the order from the rows there are.
TEST(Orders, EntriesThatNameNoRowAreReported) {
  for (const bool seeking : {false, true}) {
    SCOPED_TRACE(seeking ? "seek" : "walk");
    TempDir dir;
    auto t = testing::make_table(dir.file("cut.dbf"), {{"K", 'C', 4}}, Mode::shared);
    ASSERT_TRUE(t);
    for (const char* k : {"D", "B", "E", "A", "C"}) {
      testing::add_row(*t, {Value(k)});
      t->unlock();
    }
    ASSERT_TRUE(t->create_order(dir.file("cutk"), "K"));
    ASSERT_TRUE(t->commit());
    {
      // Rows 4 and 5 ("A" and "C") go from the count.
      std::fstream f(dir.file("cut.dbf"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(4);
      const char count[4] = {3, 0, 0, 0};
      f.write(count, 4);
    }
    // The natural order's bottom reads the count again.
    ASSERT_TRUE(t->set_order(0));
    ASSERT_TRUE(t->go_bottom());
    EXPECT_EQ(t->recno(), 3);
    ASSERT_TRUE(t->set_order(1));
    const bool reached = seeking ? t->seek(Value("A   "), false) : t->go_top();
    EXPECT_FALSE(reached);
    EXPECT_EQ(t->error().fault, Fault::damaged) << utf8_from_cp850(t->error().message);
    EXPECT_EQ(testing::walk(*t), (Recnos{2, 1, 3}));
    ASSERT_TRUE(t->seek(Value("A   "), false));
    EXPECT_FALSE(t->found());
    ASSERT_TRUE(t->seek(Value("B   "), false));
    EXPECT_TRUE(t->found());
    EXPECT_EQ(t->recno(), 2);
  }
}

// Keys of 240 bytes give few entries a page, so the bag outgrows its page cache: pages
// written early to make room must come back intact.
TEST(Orders, WideKeysOutgrowThePageCache) {
  struct SmallCache {
    std::size_t kept = detail::bag_cache_pages;
    SmallCache() { detail::bag_cache_pages = 1024; }
    ~SmallCache() { detail::bag_cache_pages = kept; }
  } small_cache;
  TempDir dir;
  auto t = testing::make_table(dir.file("wide.dbf"), {{"K", 'C', 240}});
  ASSERT_TRUE(t);
  std::mt19937 random(3);
  std::vector<std::pair<std::string, std::int64_t>> keys;
  auto key = [&] { return std::to_string(random() % 1000000) + std::string(200, 'k'); };
  for (int i = 1; i <= 60000; ++i) {
    keys.emplace_back(PADR(key(), 240), i);
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put(0, keys.back().first));
  }
  ASSERT_TRUE(t->create_order(dir.file("wide"), "K"));
  for (int i = 60001; i <= 66000; ++i) {
    keys.emplace_back(PADR(key(), 240), i);
    testing::add_row(*t, {keys.back().first});
  }
  t.reset();
  std::sort(keys.begin(), keys.end());
  Recnos expected;
  for (auto& k : keys) expected.push_back(k.second);
  t = testing::open_table(dir.file("wide.dbf"), Mode::shared);
  ASSERT_TRUE(t->attach_bag(dir.file("wide")));
  EXPECT_EQ(testing::walk(*t), expected);
}

TEST(Orders, NegativeAndFractionalNumbersOrderByValue) {
  TempDir dir;
  auto t = testing::make_table(dir.file("n.dbf"), {{"V", 'N', 12, 3}});
  ASSERT_TRUE(t);
  const double values[] = {0, -0.001, 5.5, -1000, 1e7, -5.5, 0.001, 99999999.999, -9999999.999};
  for (double v : values) testing::add_row(*t, {v});
  ASSERT_TRUE(t->create_order(dir.file("v"), "V"));
  std::vector<double> seen;
  ASSERT_TRUE(t->go_top());
  while (!t->eof()) {
    seen.push_back(t->get("V").as_number());
    ASSERT_TRUE(t->skip(1));
  }
  std::vector<double> sorted(std::begin(values), std::end(values));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(seen, sorted);
}

}  // namespace
}  // namespace kv::dbf
