// Appends that fill their row at once: the row reaches the file only with its values, its
// number and the refusal of a held file are known before it is filled, a row given up
// leaves nothing behind, and the append byte is held until the row is in.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "dbf/bag.h"
#include "dbf/table_impl.h"
#include "dbf/test_support.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

// Another station's view of the append byte: whether some other opening holds it.
bool append_byte_held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = static_cast<off_t>(detail::kAppendLock);
  probe.l_len = 1;
  const bool asked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
  ::close(fd);
  return asked && probe.l_type != F_UNLCK;
}

class FilledAppend : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = testing::make_table(
        path, {{"CPF", 'C', 11}, {"NOME", 'C', 20}, {"N", 'N', 6}, {"OBS", 'M'}});
    ASSERT_TRUE(t);
    testing::add_row(*t, {"33333333333", "carla", 3});
    testing::add_row(*t, {"11111111111", "alice", 1});
    ASSERT_TRUE(t->create_order(bag, "CPF"));
    t.reset();
    a = open();
    b = open();
    ASSERT_TRUE(a && b);
  }
  std::unique_ptr<Table> open(Mode mode = Mode::shared) {
    auto t = testing::open_table(path, mode);
    if (t && !t->attach_bag(bag)) ADD_FAILURE() << t->error().message;
    return t;
  }
  std::uintmax_t size() const { return std::filesystem::file_size(path); }
  TempDir dir;
  const std::string path = dir.file("reg.dbf"), bag = dir.file("reg.cdx");
  std::unique_ptr<Table> a, b;
};

TEST_F(FilledAppend, NoStationSeesTheRowBeforeItsValues) {
  ASSERT_TRUE(b->go_top());
  const auto before = size();
  bool ran = false;
  ASSERT_TRUE(a->append([&] {
    ran = true;
    const bool put = a->put("CPF", Value("22222222222")) && a->put("NOME", Value("bruno")) &&
                     a->put("N", Value(2.0)) && a->put("OBS", Value("texto longo"));
    // The number is the row's, the row locked, and nothing of it in the file yet; the
    // memo's write kept the append byte.
    EXPECT_EQ(a->recno(), 3);
    EXPECT_TRUE(a->row_locked());
    EXPECT_EQ(b->record_count(), 2);
    EXPECT_EQ(size(), before);
    EXPECT_TRUE(append_byte_held(path)) << "another append could take the same number";
    return put;
  })) << utf8_from_cp850(a->error().message);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(append_byte_held(path));
  EXPECT_EQ(a->recno(), 3) << "the new row stays current";
  EXPECT_FALSE(a->row_locked()) << "its lock goes with the append";
  EXPECT_EQ(testing::text(*a, "NOME"), "bruno               ");
  EXPECT_EQ(size(), before + static_cast<std::uintmax_t>(a->record_size()));
  // The other station finds it in the order and in the file.
  EXPECT_EQ(b->record_count(), 3);
  ASSERT_TRUE(b->seek(Value("22222222222"), false));
  ASSERT_TRUE(b->found());
  EXPECT_EQ(b->recno(), 3);
  EXPECT_EQ(b->get("N").as_number(), 2);
  EXPECT_EQ(b->get("OBS").as_text(), "texto longo");
  EXPECT_EQ(testing::walk(*b), (std::vector<std::int64_t>{2, 3, 1}));
  // The next station's append takes the next number.
  ASSERT_TRUE(b->append([&] { return b->put("CPF", Value("44444444444")); }));
  EXPECT_EQ(b->recno(), 4);
  a.reset();
  b.reset();
  testing::expect_sound(path, {bag});
}

// A row given up (the fill says no, a value is refused, the fill throws) leaves the
// file, the count and the order as they were, and the table at its end.
TEST_F(FilledAppend, ARowGivenUpLeavesNothing) {
  struct Case {
    const char* what;
    std::function<bool(Table&)> fill;
    Fault fault;
  };
  const Case cases[] = {
      {"the fill gives up", [](Table& t) { return t.put("CPF", Value("55555555555")) && false; },
       Fault::argument},
      {"a value does not fit",
       [](Table& t) { return t.put("CPF", Value("55555555555")) && t.put("N", Value(1e9)); },
       Fault::value},
      {"the fill throws",
       [](Table& t) {
         t.set_field(0, Value("55555555555"));
         t.set_field(2, Value("não é número"));
         return true;
       },
       Fault::value},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!std::exchange(first, false)) {  // a fresh table of two rows for each case
      a.reset();
      b.reset();
      SetUp();
    }
    const auto before = size();
    EXPECT_FALSE(a->append([&] { return c.fill(*a); }));
    EXPECT_EQ(a->error().fault, c.fault);
    EXPECT_TRUE(a->eof());
    EXPECT_FALSE(append_byte_held(path));
    EXPECT_EQ(size(), before);
    EXPECT_EQ(b->record_count(), 2);
    ASSERT_TRUE(b->seek(Value("55555555555"), false));
    EXPECT_FALSE(b->found());
    // The number given up is the next append's.
    ASSERT_TRUE(b->append([&] { return b->put("CPF", Value("66666666666")); }));
    EXPECT_EQ(b->recno(), 3);
    a.reset();
    b.reset();
    testing::expect_sound(path, {bag});
  }
}

TEST_F(FilledAppend, RefusedBeforeTheFillWhileAnotherStationHoldsTheFile) {
  ASSERT_TRUE(b->lock_file());
  bool ran = false;
  EXPECT_FALSE(a->append([&] { return ran = true; }));
  EXPECT_EQ(a->error().fault, Fault::busy);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(append_byte_held(path));
  b->unlock();
  // The station holding the file appends under its lock and keeps it.
  ASSERT_TRUE(b->lock_file());
  ASSERT_TRUE(b->append([&] { return b->put("CPF", Value("22222222222")); }));
  EXPECT_TRUE(b->file_locked());
  EXPECT_FALSE(a->lock_row());
  b->unlock();
  EXPECT_EQ(a->record_count(), 3);
}

// In exclusive use the row and its count are written once, and the order takes the row.
TEST_F(FilledAppend, ExclusiveUse) {
  a.reset();
  b.reset();
  auto t = open(Mode::exclusive);
  ASSERT_TRUE(t);
  for (int i = 0; i < 300; ++i) {
    char cpf[16];
    std::snprintf(cpf, sizeof cpf, "5%010d", (i * 7919) % 1000);
    ASSERT_TRUE(t->append([&] { return t->put("CPF", Value(cpf)) && t->put("N", Value(i)); }));
  }
  EXPECT_EQ(t->record_count(), 302);
  ASSERT_TRUE(t->seek(Value("50000007919"), false));
  EXPECT_FALSE(t->found());
  ASSERT_TRUE(t->seek(Value("50000000919"), false));
  ASSERT_TRUE(t->found());
  EXPECT_EQ(t->get("N").as_number(), 1);
  t.reset();
  testing::expect_sound(path, {bag});
}

// Many rows: the new rows' entries written without the half-written mark split pages on
// the way (those changes are marked), and a station holding cached pages throughout sees
// every row in order at once.
TEST_F(FilledAppend, StationsWithCachedPagesSeeEveryRow) {
  ASSERT_TRUE(b->go_top());
  for (int i = 0; i < 2000; ++i) {
    char cpf[16];
    std::snprintf(cpf, sizeof cpf, "7%010d", (i * 7919) % 2000);
    Table& t = i % 2 ? *a : *b;
    ASSERT_TRUE(t.append([&] { return t.put("CPF", Value(cpf)); }))
        << utf8_from_cp850(t.error().message);
    if (i % 250 == 0) {
      Table& other = i % 2 ? *b : *a;
      ASSERT_TRUE(other.seek(Value(std::string(cpf)), false));
      ASSERT_TRUE(other.found()) << i;
    }
  }
  EXPECT_EQ(testing::walk(*a).size(), 2002u);
  a.reset();
  b.reset();
  testing::expect_sound(path, {bag});
}

// A small tmpfs of its own, filled to its last byte by a filler file, removed with it.
// Empty when the mount is refused (not root, no tmpfs): the test is skipped then.
class FullDisk {
 public:
  FullDisk() {
    char name[] = "/tmp/kv-fulldisk-XXXXXX";
    if (::mkdtemp(name) == nullptr) return;
    dir_ = name;
    const std::string mount = "mount -t tmpfs -o size=96k tmpfs " + dir_ + " 2>/dev/null";
    if (std::system(mount.c_str()) != 0) {
      std::filesystem::remove(dir_);
      dir_.clear();
    }
  }
  ~FullDisk() {
    if (dir_.empty()) return;
    static_cast<void>(std::system(("umount " + dir_).c_str()));
    std::filesystem::remove(dir_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return !dir_.empty(); }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  // Writes the filler until the disk refuses even one byte more.
  void fill() {
    const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    const char block[512] = {};
    while (::write(fd, block, sizeof block) > 0) {}
    while (::write(fd, block, 1) > 0) {}
    ::close(fd);
  }
  void free_room() { std::filesystem::remove(file("filler")); }

 private:
  std::string dir_;
};

// Appends on a disk full to its last byte, some of the rows cut part-way through their
// bytes: every append the disk refused leaves no live row, the header counts no row the
// file does not hold whole, the end mark follows the counted rows with nothing after it (the table opens again, never reported damaged), and once room
// is freed the next appends come in after the rows there are, each row once.
TEST(FullDiskAppends, ARefusedAppendLeavesNoRowAndNoCountPastTheBytes) {
  FullDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs could be mounted here";
  const std::string path = disk.file("IMP1324.DBF");
  auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"CONTA", 'C', 60}, {"V", 'N', 12, 2}},
                               Mode::shared);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->create_order(disk.file("IMP1324"), "CPF+CONTA"));
  int written = 0, refused = 0, n = 0;
  const auto append = [&](bool filled) {
    const std::string key = "K" + std::to_string(1000 + n++);
    const bool ok = filled ? t->append([&] {
      return t->put("CPF", Value("11144477735")) && t->put("CONTA", Value(key)) &&
             t->put("V", Value(static_cast<double>(n)));
    })
                           : t->append_blank() && t->put("CPF", Value("11144477735")) &&
                                 t->put("CONTA", Value(key)) && t->commit();
    t->unlock();
    (ok ? written : refused) += 1;
  };
  for (int i = 0; i < 5; ++i) append(i % 2 == 0);
  disk.fill();
  for (int i = 0; i < 300; ++i) append(i % 2 == 0);
  EXPECT_GT(refused, 0) << "the disk never refused a row";
  const auto whole_rows = [&] {
    const std::uintmax_t size = std::filesystem::file_size(path);
    std::uint32_t header = 0;
    std::uint16_t header_size = 0, record_size = 0;
    std::ifstream f(path, std::ios::binary);
    f.seekg(4);
    f.read(reinterpret_cast<char*>(&header), 4);
    f.read(reinterpret_cast<char*>(&header_size), 2);
    f.read(reinterpret_cast<char*>(&record_size), 2);
    const std::uintmax_t end = header_size + std::uintmax_t{header} * record_size;
    EXPECT_LE(end, size) << "the header counts " << header << " rows, the file holds fewer whole";
    // Nothing of a cut row past them: a reader going by the end mark sees the same rows.
    EXPECT_EQ(size, end + 1) << "bytes of a refused row stay past the counted rows";
    char mark = 0;
    f.seekg(static_cast<std::streamoff>(end));
    f.read(&mark, 1);
    EXPECT_EQ(mark, '\x1a') << "no end mark after the counted rows";
  };
  const auto live_rows = [&](Table& table) {
    int live = 0;
    for (std::int64_t r = 1, count = table.record_count(); r <= count; ++r) {
      EXPECT_TRUE(table.go_to(r));
      if (table.deleted()) continue;
      ++live;
      EXPECT_NE(TRIM(testing::text(table, "CONTA")), "") << "a blank row, row " << r;
    }
    return live;
  };
  whole_rows();
  EXPECT_EQ(live_rows(*t), written);
  t.reset();
  t = testing::open_table(path, Mode::shared);
  ASSERT_TRUE(t);
  EXPECT_EQ(live_rows(*t), written);
  disk.free_room();
  ASSERT_TRUE(t->attach_bag(disk.file("IMP1324.cdx"))) << utf8_from_cp850(t->error().message);
  for (int i = 0; i < 6; ++i) {
    append(i % 2 == 0);
    EXPECT_FALSE(t->error()) << utf8_from_cp850(t->error().message);
  }
  whole_rows();
  EXPECT_EQ(live_rows(*t), written);
  t.reset();
  testing::expect_sound(path, {disk.file("IMP1324.cdx")});
}

}  // namespace
}  // namespace kv::dbf
