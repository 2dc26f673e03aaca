// Several processes on one table, as several stations on a network share: concurrent
// appends to an indexed table lose no row and keep the order whole, a row lock held by
// one process is refused to another until released, an exclusive open is refused while
// another process holds the table, and a process killed during an append or a pack
// leaves a table that opens with every committed row.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "dbf/bag.h"
#include "dbf/test_support.h"
#include "process.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

std::string cpf_of(int station, int i) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d%09d", station, i);
  return buffer;
}

std::unique_ptr<Table> open_with_order(const std::string& path, const std::string& bag,
                                       Mode mode = Mode::shared) {
  Error error;
  auto t = Table::open(path, mode, error);
  if (!t || !t->open_order(bag, "CPF")) return nullptr;
  return t;
}

// Another station holding the table with its order on row 2: it says 'R', waits for the
// word to go on, then runs `then` on its table (0 = success).
pid_t fork_holder(const std::string& path, const std::string& bag, testing::Channel& channel,
                  const std::function<int(Table&)>& then) {
  return testing::fork_child([&] {
    auto t = open_with_order(path, bag);
    if (!t || !t->seek(Value(cpf_of(0, 2)), false) || !t->found()) return 2;
    channel.child_says('R');
    channel.child_hears();
    return then(*t);
  });
}

// A table of CPFs 1..rows of station 0 with its CPF order.
void make_cpf_table(const std::string& path, const std::string& bag, int rows) {
  auto t = testing::make_table(path, {{"CPF", 'C', 11}});
  ASSERT_TRUE(t);
  for (int i = 1; i <= rows; ++i) testing::add_row(*t, {cpf_of(0, i)});
  ASSERT_TRUE(t->create_order(bag, "CPF"));
}

TEST(Processes, EightStationsAppendingAtOnce) {
  TempDir dir;
  const std::string path = dir.file("IMP09.DBF"), bag = dir.file("IMP09.cdx");
  {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"STATION", 'N', 2}, {"NOME", 'C', 40}});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  constexpr int kStations = 8, kRows = 1000;
  testing::Channel go;
  std::vector<pid_t> children;
  for (int s = 0; s < kStations; ++s) {
    children.push_back(testing::fork_child([&, s] {
      auto t = open_with_order(path, bag);
      if (!t) return 2;
      go.child_hears();  // start together
      for (int i = 0; i < kRows; ++i) {
        // Write in descending key order so every station splits pages of the others.
        std::string cpf = cpf_of(s, kRows - i);
        if (!t->append_blank() || !t->put("CPF", cpf) || !t->put("STATION", s) ||
            !t->put("NOME", "station " + std::to_string(s)))
          return 3;
        t->unlock();
        if (t->error()) return 4;
        if (i % 100 == 0) {
          // Readers meanwhile: a seek of a row written by this station must succeed.
          if (!t->seek(Value(cpf), false) || !t->found()) return 5;
        }
      }
      return 0;
    }));
  }
  for (int s = 0; s < kStations; ++s) go.parent_says('g');
  for (pid_t pid : children) EXPECT_EQ(testing::wait_child(pid), 0);

  auto t = open_with_order(path, bag);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record_count(), kStations * kRows);
  for (int s = 0; s < kStations; ++s) {
    for (int i = 1; i <= kRows; ++i) {
      ASSERT_TRUE(t->seek(Value(cpf_of(s, i)), false));
      ASSERT_TRUE(t->found()) << cpf_of(s, i);
      ASSERT_EQ(t->get("STATION").as_number(), s);
    }
  }
  // The order holds each row exactly once, in key order.
  std::string previous;
  std::set<std::int64_t> rows;
  ASSERT_TRUE(t->go_top());
  while (!t->eof()) {
    std::string cpf = testing::text(*t, "CPF");
    EXPECT_LT(previous, cpf);
    previous = cpf;
    rows.insert(t->recno());
    ASSERT_TRUE(t->skip(1));
  }
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kStations * kRows));
  t.reset();
  testing::expect_sound(path, {bag});
}

// Readers walk the order from top to bottom again and again while two writers append
// rows between the existing keys (splitting the pages the readers hold in their caches):
// every walk must see each row that existed before exactly once, in key order.
TEST(Processes, ReadersWalkWhileOthersAppend) {
  TempDir dir;
  const std::string path = dir.file("IMP03.DBF"), bag = dir.file("IMP03.cdx");
  constexpr int kExisting = 4000, kAppended = 3000;
  {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"N", 'N', 6}});
    ASSERT_TRUE(t);
    for (int i = 0; i < kExisting; ++i) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put("CPF", cpf_of(0, 2 * i)));
    }
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  testing::Channel done;
  std::vector<pid_t> writers, readers;
  for (int w = 0; w < 2; ++w) {
    writers.push_back(testing::fork_child([&, w] {
      auto t = open_with_order(path, bag);
      if (!t) return 2;
      for (int i = 0; i < kAppended; ++i) {
        int slot = (i * 7919 + w * 13) % kExisting;  // odd keys spread over the order
        if (!t->append_blank() || !t->put("CPF", cpf_of(w + 1, 2 * slot + 1)) || !t->put("N", i))
          return 3;
        t->unlock();
        if (t->error()) return 4;
      }
      return 0;
    }));
  }
  for (int r = 0; r < 2; ++r) {
    readers.push_back(testing::fork_child([&] {
      auto t = open_with_order(path, bag);
      if (!t) return 2;
      pollfd p{done.up_read(), POLLIN, 0};
      int walks = 0;
      for (;;) {
        bool last = poll(&p, 1, 0) == 1;  // the writers have finished: one more walk
        int existing = 0;
        std::string previous;
        if (!t->go_top()) return 3;
        while (!t->eof()) {
          std::string cpf = testing::text(*t, "CPF");
          if (cpf <= previous) return 4;
          previous = cpf;
          if (cpf.compare(0, 2, "00") == 0) ++existing;
          if (!t->skip(1)) return 5;
        }
        if (existing != kExisting) return 6;
        ++walks;
        if (last) return walks > 1 ? 0 : 7;
      }
    }));
  }
  for (pid_t pid : writers) EXPECT_EQ(testing::wait_child(pid), 0);
  done.child_says('d');
  for (pid_t pid : readers) EXPECT_EQ(testing::wait_child(pid), 0);
  auto t = open_with_order(path, bag);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record_count(), kExisting + 2 * kAppended);
  t.reset();
  testing::expect_sound(path, {bag});
}

// Readers walk and seek while another station moves rows between two far-apart keys:
// every row a walk stops on carries a key above the one before, and a seek that reports
// a row found lands on a row holding the key sought (never on a row whose key has just
// moved elsewhere while its old entry was still cached).
TEST(Processes, ReadersNeverSeeARowAtAKeyItLeft) {
  TempDir dir;
  const std::string path = dir.file("IMP05.DBF"), bag = dir.file("IMP05.cdx");
  constexpr int kRows = 3000, kMoves = 3000;
  {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}});
    ASSERT_TRUE(t);
    for (int i = 0; i < kRows; ++i) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put("CPF", cpf_of(0, i)));
    }
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  testing::Channel done;
  pid_t writer = testing::fork_child([&] {
    auto t = open_with_order(path, bag);
    if (!t) return 2;
    for (int i = 0; i < kMoves; ++i) {
      const int row = (i * 7919) % kRows;
      if (!t->go_to(row + 1) || !t->lock_row()) return 3;
      const bool moved = testing::text(*t, "CPF").compare(0, 2, "90") == 0;
      if (!t->put("CPF", cpf_of(moved ? 0 : 90, row))) return 4;
      t->unlock();
      if (t->error()) return 5;
    }
    return 0;
  });
  std::vector<pid_t> readers;
  for (int r = 0; r < 2; ++r) {
    readers.push_back(testing::fork_child([&] {
      auto t = open_with_order(path, bag);
      if (!t) return 2;
      pollfd p{done.up_read(), POLLIN, 0};
      for (int walk = 0;; ++walk) {
        bool last = poll(&p, 1, 0) == 1;
        std::string previous;
        if (!t->go_top()) return 3;
        while (!t->eof()) {
          std::string cpf = testing::text(*t, "CPF");
          if (cpf <= previous) return 6;
          previous = cpf;
          if (!t->skip(1)) return 5;
        }
        for (int i = 0; i < 50; ++i) {
          const std::string sought = cpf_of(0, (walk * 50 + i) * 31 % kRows);
          if (!t->seek(Value(sought), false)) return 7;
          if (t->found() && testing::text(*t, "CPF") != sought) return 8;
        }
        if (last) return 0;
      }
    }));
  }
  EXPECT_EQ(testing::wait_child(writer), 0);
  done.child_says('d');
  for (pid_t pid : readers) EXPECT_EQ(testing::wait_child(pid), 0);
  testing::expect_sound(path, {bag});
}

// A station holds the table and its bag open while another one deletes the bag, builds
// it again, puts a new file in its place or rebuilds it in place (the reindexing after
// imports). Rows the first station then appends or moves to another key must be in the
// bag the path names, not in a deleted file only it still sees.
enum class BagChange { deleted, deleted_and_built, replaced, rebuilt_in_place };

void change_bag_under_holder(BagChange how) {
  using Done = BagChange;
  {
    TempDir dir;
    const std::string path = dir.file("IMP06.DBF"), bag = dir.file("IMP06.cdx");
    make_cpf_table(path, bag, 3);
    testing::Channel channel;
    // Once the bag was dealt with, the holder appends a row and moves another.
    pid_t holder = fork_holder(path, bag, channel, [](Table& t) {
      if (!t.append_blank() || !t.put("CPF", cpf_of(1, 9))) return 3;
      t.unlock();
      if (!t.go_to(1) || !t.lock_row() || !t.put("CPF", cpf_of(2, 1))) return 4;
      t.unlock();
      if (t.error()) return 5;
      if (!t.seek(Value(cpf_of(1, 9)), false) || !t.found()) return 6;
      return 0;
    });
    ASSERT_EQ(channel.parent_hears(), 'R');
    std::unique_ptr<Table> other;
    switch (how) {
      case Done::deleted: ASSERT_EQ(std::remove(bag.c_str()), 0); break;
      case Done::deleted_and_built:
        ASSERT_EQ(std::remove(bag.c_str()), 0);
        other = open_with_order(path, bag);
        break;
      case Done::replaced: {
        const std::string built = dir.file("NEW.cdx");
        other = open_with_order(path, built);
        ASSERT_TRUE(other);
        other->detach_all();
        ASSERT_EQ(std::rename(built.c_str(), bag.c_str()), 0);
        break;
      }
      case Done::rebuilt_in_place:
        other = testing::open_table(path);
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->create_order(bag, "CPF"));
        break;
    }
    if (how != Done::deleted) {
      ASSERT_TRUE(other);
    }
    channel.parent_says('g');
    EXPECT_EQ(testing::wait_child(holder), 0);
    other.reset();

    // The bag at the path holds both changes, without a rebuild on opening.
    auto t = testing::open_table(path);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->attach_bag(bag)) << t->error().message;
    ASSERT_TRUE(t->seek(Value(cpf_of(1, 9)), false));
    EXPECT_TRUE(t->found());
    EXPECT_EQ(t->recno(), 4);
    ASSERT_TRUE(t->seek(Value(cpf_of(2, 1)), false));
    EXPECT_TRUE(t->found());
    EXPECT_EQ(t->recno(), 1);
    ASSERT_TRUE(t->seek(Value(cpf_of(0, 1)), false));
    EXPECT_FALSE(t->found()) << "the moved row left its old key";
    EXPECT_EQ(testing::walk(*t), (std::vector<std::int64_t>{2, 3, 4, 1}));
    t.reset();
    testing::expect_sound(path, {bag});
  }
}

TEST(Processes, BagDeletedOrReplacedUnderAnotherStation) {
  for (BagChange how : {BagChange::deleted, BagChange::deleted_and_built, BagChange::replaced,
                        BagChange::rebuilt_in_place}) {
    SCOPED_TRACE(static_cast<int>(how));
    change_bag_under_holder(how);
  }
}

TEST(Processes, RowLockAndExclusiveOpenBetweenProcesses) {
  TempDir dir;
  const std::string path = dir.file("CONFIG.DBF");
  {
    auto t = testing::make_table(path, {{"NRO_TERM", 'C', 2}});
    ASSERT_TRUE(t);
    testing::add_row(*t, {"01"});
    testing::add_row(*t, {"02"});
  }
  testing::Channel channel;
  pid_t child = testing::fork_child([&] {
    auto t = testing::open_table(path, Mode::shared);
    if (!t || !t->go_to(1) || !t->lock_row()) return 2;
    channel.child_says('L');  // holding row 1 and the table shared
    channel.child_hears();
    t->unlock();
    channel.child_says('U');
    channel.child_hears();
    t.reset();
    channel.child_says('C');
    return 0;
  });
  ASSERT_EQ(channel.parent_hears(), 'L');
  auto t = testing::open_table(path, Mode::shared);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->go_to(1));
  EXPECT_FALSE(t->lock_row());
  EXPECT_EQ(t->error().fault, Fault::busy);
  ASSERT_TRUE(t->go_to(2));
  EXPECT_TRUE(t->lock_row()) << "another row is free";
  EXPECT_FALSE(t->lock_file());
  Error error;
  EXPECT_FALSE(Table::open(path, Mode::exclusive, error));
  EXPECT_EQ(error.fault, Fault::busy);
  channel.parent_says('u');
  ASSERT_EQ(channel.parent_hears(), 'U');
  ASSERT_TRUE(t->go_to(1));
  EXPECT_TRUE(t->lock_row()) << t->error().message;
  t.reset();
  EXPECT_FALSE(Table::open(path, Mode::exclusive, error)) << "still open shared there";
  channel.parent_says('c');
  ASSERT_EQ(channel.parent_hears(), 'C');
  EXPECT_EQ(testing::wait_child(child), 0);
  EXPECT_TRUE(Table::open(path, Mode::exclusive, error)) << error.message;
}

// The child appends rows forever, reporting through the pipe each row it has committed
// (written and released); it is killed at some point of that work. Rounds alternate
// the two forms of append.
TEST(Processes, KilledDuringAppendKeepsEveryCommittedRow) {
  TempDir dir;
  const std::string path = dir.file("IMP02.DBF"), bag = dir.file("IMP02.cdx");
  {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"N", 'N', 8}, {"TEXTO", 'C', 300}});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  for (int round = 0; round < 6; ++round) {
    testing::Channel channel;
    pid_t child = testing::fork_child([&] {
      auto t = open_with_order(path, bag);
      if (!t) return 2;
      for (int i = 1;; ++i) {
        auto fill = [&] {
          return t->put("CPF", cpf_of(round, i)) && t->put("N", i) &&
                 t->put("TEXTO", std::string(300, 'a' + round));
        };
        // Odd rounds fill each row at once, even ones append it blank first.
        if (round % 2 == 1) {
          if (!t->append(fill)) return 3;
        } else {
          if (!t->append_blank() || !fill()) return 3;
          t->unlock();
          if (t->error()) return 4;
        }
        channel.child_says('+');
      }
    });
    // Let it commit a few hundred rows, then kill it wherever it is.
    int seen = 0;
    while (seen < 300 + 97 * round && channel.parent_hears() == '+') ++seen;
    kill(child, SIGKILL);
    EXPECT_EQ(testing::wait_child(child), -1);
    pollfd p{channel.up_read(), POLLIN, 0};
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN) && channel.parent_hears() == '+') ++seen;

    auto t = open_with_order(path, bag);
    ASSERT_TRUE(t) << "round " << round;
    for (int i = 1; i <= seen; ++i) {
      ASSERT_TRUE(t->seek(Value(cpf_of(round, i)), false));
      ASSERT_TRUE(t->found()) << "round " << round << " row " << i;
      ASSERT_EQ(t->get("N").as_number(), i);
    }
    // The orders are sound; the row the killed append had written before its count, if
    // it got that far, lies past the count, and the integrity check tells it.
    IntegrityReport report;
    ASSERT_TRUE(t->check_integrity(report)) << utf8_from_cp850(t->error().message);
    EXPECT_LE(report.rows_past_count, 1) << "round " << round;
    for (const OrderCheck& o : report.orders)
      EXPECT_TRUE(o.ok()) << utf8_from_cp850(report.describe());
    EXPECT_EQ(report.rows, t->record_count());
  }
}

TEST(Processes, KilledDuringPackLeavesOldOrNewTableWhole) {
  TempDir dir;
  const std::string path = dir.file("IMP04.DBF"), bag = dir.file("IMP04.cdx");
  constexpr int kRows = 20000;
  {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"N", 'N', 8}, {"I7_2", 'C', 512}});
    ASSERT_TRUE(t);
    for (int i = 1; i <= kRows; ++i) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put("CPF", cpf_of(0, i)));
      ASSERT_TRUE(t->put("N", i));
      ASSERT_TRUE(t->put("I7_2", std::string(500, 'd')));
      if (i % 10 == 0) {
        ASSERT_TRUE(t->delete_row());
      }
    }
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  for (int delay_ms : {0, 2, 5, 10, 20, 40}) {
    testing::Channel channel;
    pid_t child = testing::fork_child([&] {
      auto t = open_with_order(path, bag, Mode::exclusive);
      if (!t) return 2;
      channel.child_says('P');
      // Pack again and again (the first removes the deleted rows, the others rewrite).
      for (;;)
        if (!t->pack()) return 3;
    });
    ASSERT_EQ(channel.parent_hears(), 'P');
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(child, SIGKILL);
    EXPECT_EQ(testing::wait_child(child), -1);
    auto t = open_with_order(path, bag, Mode::exclusive);
    ASSERT_TRUE(t) << "after " << delay_ms << " ms";
    std::int64_t visible = 0;
    ASSERT_TRUE(t->go_top());
    while (!t->eof()) {
      ++visible;
      ASSERT_TRUE(t->skip(1));
    }
    EXPECT_EQ(visible, kRows - kRows / 10) << "after " << delay_ms << " ms";
    for (int i = 1; i <= kRows; i += 997) {
      ASSERT_TRUE(t->seek(Value(cpf_of(0, i)), false));
      EXPECT_EQ(t->found(), i % 10 != 0) << i;
    }
    t.reset();
    testing::expect_sound(path, {bag});
  }
}

// A station killed between appending its blank row and writing it leaves a row that no
// order has received; the next station to append catches it up instead of moving the
// order's mark past it, so the row never leaves the orders' reach.
TEST(Processes, RowOfAStationKilledWhileAppendingReachesTheOrders) {
  TempDir dir;
  const std::string path = dir.file("IMP07.DBF"), bag = dir.file("IMP07.cdx");
  make_cpf_table(path, bag, 3);
  // This station has the order in use before the other one appends.
  auto station = open_with_order(path, bag);
  ASSERT_TRUE(station);
  testing::Channel channel;
  pid_t child = testing::fork_child([&] {
    auto t = open_with_order(path, bag);
    if (!t || !t->append_blank()) return 2;
    channel.child_says('A');  // row 4 appended and held, its key not written
    channel.child_hears();
    return 0;
  });
  ASSERT_EQ(channel.parent_hears(), 'A');
  kill(child, SIGKILL);
  EXPECT_EQ(testing::wait_child(child), -1);
  testing::add_row(*station, {cpf_of(1, 5)});
  EXPECT_EQ(station->recno(), 5);
  station.reset();
  testing::expect_sound(path, {bag});
  auto t = open_with_order(path, bag);
  ASSERT_TRUE(t->seek(Value(std::string(11, ' ')), false));
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 4);
}

// A station killed at a step of a new row's write, in either form of append: after the
// row and its count, before its entries; after the page of its entries, before the bag's
// header. The row is in the table with its values, a station attaching the order finds
// it there, and the station that held the order throughout takes it in at its next
// append: never a damaged order, never a lost row.
TEST(Processes, StationKilledBetweenANewRowAndItsEntries) {
  struct Case {
    const char* what;
    bool filled;  // append (the row filled at once) or append_blank, put, unlock
    detail::WriteStep step;
  };
  const Case cases[] = {
      {"filled, row written", true, detail::WriteStep::row_written},
      {"filled, page written", true, detail::WriteStep::page_written},
      {"blank first, row written", false, detail::WriteStep::row_written},
      {"blank first, page written", false, detail::WriteStep::page_written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.file("IMP11.DBF"), bag = dir.file("IMP11.cdx");
    make_cpf_table(path, bag, 3);
    auto station = open_with_order(path, bag);
    ASSERT_TRUE(station);
    ASSERT_TRUE(station->seek(Value(cpf_of(0, 2)), false));  // its pages cached
    static testing::Channel* channel = nullptr;
    static detail::WriteStep stop_at{};
    testing::Channel talk;
    channel = &talk;
    stop_at = c.step;
    pid_t child = testing::fork_child([&] {
      detail::write_step_hook = [](detail::WriteStep step) {
        if (step != stop_at) return;
        channel->child_says('W');
        channel->child_hears();  // killed here
      };
      auto t = open_with_order(path, bag);
      if (!t) return 2;
      const std::string cpf = cpf_of(1, 4);
      if (c.filled) return t->append([&] { return t->put("CPF", cpf); }) ? 3 : 4;
      if (!t->append_blank() || !t->put("CPF", cpf)) return 5;
      t->unlock();
      return 6;
    });
    ASSERT_EQ(talk.parent_hears(), 'W');
    kill(child, SIGKILL);
    EXPECT_EQ(testing::wait_child(child), -1);
    {
      auto t = open_with_order(path, bag);
      ASSERT_TRUE(t);
      EXPECT_EQ(t->record_count(), 4);
      ASSERT_TRUE(t->seek(Value(cpf_of(1, 4)), false));
      EXPECT_TRUE(t->found());
      EXPECT_EQ(t->recno(), 4);
    }
    testing::add_row(*station, {cpf_of(1, 5)});
    EXPECT_FALSE(station->error()) << utf8_from_cp850(station->error().message);
    EXPECT_EQ(station->recno(), 5);
    ASSERT_TRUE(station->seek(Value(cpf_of(1, 4)), false));
    EXPECT_TRUE(station->found());
    EXPECT_EQ(station->recno(), 4);
    EXPECT_EQ(testing::walk(*station), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    station.reset();
    testing::expect_sound(path, {bag});
  }
}

// A row filled at once that the disk has no room for is not in the table: neither its
// count nor its entries were written.
TEST(Processes, FullDiskWhileAFilledRowIsAppendedLeavesNoRow) {
  TempDir dir;
  const std::string path = dir.file("IMP12.DBF"), bag = dir.file("IMP12.cdx");
  make_cpf_table(path, bag, 5);
  const auto size = std::filesystem::file_size(path);
  pid_t child = testing::fork_child([&] {
    auto t = open_with_order(path, bag);
    if (!t) return 2;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    if (t->append([&] { return t->put("CPF", cpf_of(9, 6)); })) return 4;
    if (t->error().fault != Fault::io || !t->eof()) return 5;
    return 0;
  });
  EXPECT_EQ(testing::wait_child(child), 0);
  auto t = open_with_order(path, bag);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record_count(), 5);
  ASSERT_TRUE(t->seek(Value(cpf_of(9, 6)), false));
  EXPECT_FALSE(t->found());
  testing::add_row(*t, {cpf_of(9, 7)});
  EXPECT_EQ(t->recno(), 6) << "the number of the row not written is the next one's";
  t.reset();
  testing::expect_sound(path, {bag});
}

// Another station puts a FIFO where the bag was: the station holding the order refuses it
// with a message at its next write and leaves it in place (it is neither opened for
// truncation nor deleted).
TEST(Processes, FifoPutAtABagsNameIsRefusedAndLeft) {
  TempDir dir;
  const std::string path = dir.file("IMP10.DBF"), bag = dir.file("IMP10.cdx");
  make_cpf_table(path, bag, 3);
  testing::Channel channel;
  // Once the bag is a FIFO, the holder moves row 1 to another key.
  pid_t holder = fork_holder(path, bag, channel, [](Table& t) {
    if (!t.go_to(1) || !t.lock_row()) return 3;
    if (t.put("CPF", cpf_of(3, 1))) t.unlock();
    const std::string why = t.error().message;
    return why.find(cp850("não é um arquivo comum")) != std::string::npos ? 0 : 4;
  });
  ASSERT_EQ(channel.parent_hears(), 'R');
  ASSERT_EQ(std::remove(bag.c_str()), 0);
  ASSERT_EQ(::mkfifo(bag.c_str(), 0644), 0);
  channel.parent_says('g');
  EXPECT_EQ(testing::wait_child(holder), 0);
  EXPECT_TRUE(std::filesystem::is_fifo(bag)) << "the FIFO was deleted or replaced";
}

// A station whose disk fills while the orders are written: the write is reported failed
// and the table and its orders stay as they were (the row keeps its old key).
TEST(Processes, FullDiskWhileTheOrdersAreWrittenLeavesTheRowAsItWas) {
  TempDir dir;
  const std::string path = dir.file("IMP08.DBF"), bag = dir.file("IMP08.cdx");
  make_cpf_table(path, bag, 5);
  pid_t child = testing::fork_child([&] {
    auto t = open_with_order(path, bag);
    if (!t || !t->seek(Value(cpf_of(0, 2)), false) || !t->found() || !t->lock_row()) return 2;
    // From here no file may grow past its first 4 KiB: the table fits, the bag's pages
    // do not, as when the disk is full.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    if (!t->put("CPF", cpf_of(9, 2))) return 4;
    t->unlock();
    if (!t->error()) return 5;  // the failure must be reported
    return t->error().fault == Fault::io ? 0 : 6;
  });
  EXPECT_EQ(testing::wait_child(child), 0);
  auto t = open_with_order(path, bag);
  ASSERT_TRUE(t) << "the table does not open after the failed write";
  ASSERT_TRUE(t->go_to(2));
  EXPECT_EQ(testing::text(*t, "CPF"), cpf_of(0, 2)) << "the row changed although the write failed";
  ASSERT_TRUE(t->seek(Value(cpf_of(0, 2)), false));
  EXPECT_TRUE(t->found());
  ASSERT_TRUE(t->seek(Value(cpf_of(9, 2)), false));
  EXPECT_FALSE(t->found());
  t.reset();
  testing::expect_sound(path, {bag});
}

}  // namespace
}  // namespace kv::dbf
