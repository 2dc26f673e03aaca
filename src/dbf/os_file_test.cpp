// Reads from a mapping of the file: they show what another descriptor wrote since, follow
// the file as it grows, and a file cut short under the mapping gives a short read (as a
// system call would) instead of ending the program.
#include "dbf/os_file.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dbf/test_support.h"

namespace kv::dbf::detail {
namespace {

using testing::TempDir;

std::string read_text(const File& file, std::size_t size, std::uint64_t offset, std::int64_t& got) {
  std::string out(size, '\0');
  got = file.read_at(out.data(), size, offset);
  out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return out;
}

struct Opened {
  File reader, writer;
};

Opened open_two(const std::string& path, const std::string& content) {
  int e = 0;
  Opened o;
  o.writer = File::create(path, e);
  EXPECT_TRUE(o.writer.write_at(content.data(), content.size(), 0));
  bool read_only = false;
  o.reader = File::open_existing(path, read_only, e);
  o.reader.map_reads();
  return o;
}

TEST(MappedReads, ShowWritesOfAnotherDescriptorAndFollowGrowth) {
  TempDir dir;
  Opened o = open_two(dir.file("t.dbf"), std::string(5000, 'a'));
  std::int64_t got = 0;
  EXPECT_EQ(read_text(o.reader, 4, 4096, got), "aaaa");
  // Written after the mapping was made, within and past the end seen so far.
  ASSERT_TRUE(o.writer.write_at("bbbb", 4, 4096));
  EXPECT_EQ(read_text(o.reader, 4, 4096, got), "bbbb");
  const std::string tail(3 << 20, 'c');  // beyond the room reserved past the end
  ASSERT_TRUE(o.writer.write_at(tail.data(), tail.size(), 5000));
  EXPECT_EQ(read_text(o.reader, 3, 5000 + tail.size() - 3, got), "ccc");
  // A read over the end is short, as a system call's.
  EXPECT_EQ(read_text(o.reader, 10, 5000 + tail.size() - 2, got), "cc");
  EXPECT_EQ(got, 2);
}

TEST(MappedReads, FileCutShortUnderTheMappingReadsShort) {
  TempDir dir;
  // Large enough to be mapped (a smaller file is read by system calls).
  Opened o = open_two(dir.file("t.dbf"), std::string(20 * 4096, 'a'));
  ASSERT_GE(20 * 4096u, File::kMapAtLeast);
  std::int64_t got = 0;
  EXPECT_EQ(read_text(o.reader, 4, 2 * 4096 + 10, got), "aaaa");
  // Another program cuts the file under the reader's mapping: the mapped pages past the
  // new end fault, and the read falls back to the system call's short count.
  ASSERT_TRUE(o.writer.truncate(100));
  EXPECT_EQ(read_text(o.reader, 4, 2 * 4096 + 10, got), "");
  EXPECT_EQ(got, 0);
  EXPECT_EQ(read_text(o.reader, 4, 96, got), "aaaa");
  // Rows written again after the cut are read as before.
  ASSERT_TRUE(o.writer.write_at("dddd", 4, 2 * 4096 + 10));
  EXPECT_EQ(read_text(o.reader, 4, 2 * 4096 + 10, got), "dddd");
}

// A file whose writes are stored into its mapping (a bag on this machine's disk).
struct Storing {
  File storer, other;
};

Storing open_storing(const std::string& path, std::size_t size) {
  int e = 0;
  Storing o;
  o.other = File::create(path, e);
  const std::string content(size, 'a');
  EXPECT_TRUE(o.other.write_at(content.data(), content.size(), 0));
  bool read_only = false;
  o.storer = File::open_existing(path, read_only, e);
  o.storer.map_writes();
  char c = 0;
  EXPECT_EQ(o.storer.read_at(&c, 1, 0), 1);  // the mapping is made at the first read
  return o;
}

std::int64_t modified_ns(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

TEST(MappedWrites, OthersSeeThemAtOnceAndTheFileTimesTellThem) {
  TempDir dir;
  const std::string path = dir.file("t.cdx");
  Storing o = open_storing(path, 20 * 4096);
  std::int64_t got = 0;
  ASSERT_TRUE(o.storer.write_at("bbbb", 4, 4096 + 7));
  EXPECT_EQ(read_text(o.other, 6, 4096 + 6, got), "abbbba");
  // A write past the end goes by a system call; the bytes it added are stored into
  // afterwards, and reads see both.
  ASSERT_TRUE(o.storer.write_at("cccc", 4, 20 * 4096));
  ASSERT_TRUE(o.storer.write_at("dd", 2, 20 * 4096 + 1));
  EXPECT_EQ(read_text(o.other, 4, 20 * 4096, got), "cddc");
  EXPECT_EQ(read_text(o.storer, 4, 20 * 4096, got), "cddc");

  // The page is dirty already, so the system moves no time at a store into it: the
  // file's own look at its state moves them first, and so does its close.
  FileId id;
  FileState before, after;
  ASSERT_TRUE(o.storer.id(id, before));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // past the clock's tick
  ASSERT_TRUE(o.storer.write_at("ee", 2, 4096 + 7));
  ASSERT_TRUE(o.storer.id(id, after));
  EXPECT_GT(after.modified_ns, before.modified_ns);
  const std::int64_t looked = modified_ns(path);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(o.storer.write_at("ff", 2, 4096 + 7));
  o.storer.close();
  EXPECT_GT(modified_ns(path), looked);
  EXPECT_EQ(read_text(o.other, 6, 4096 + 6, got), "affbba");
}

TEST(MappedWrites, FileCutShortUnderTheMappingIsWrittenByTheSystem) {
  TempDir dir;
  const std::string path = dir.file("t.cdx");
  Storing o = open_storing(path, 20 * 4096);
  // Another program cuts the file: the store past the new end faults, and the write is
  // made by a system call instead, as if nothing had been mapped.
  ASSERT_TRUE(o.other.truncate(100));
  ASSERT_TRUE(o.storer.write_at("gggg", 4, 3 * 4096));
  EXPECT_EQ(o.other.size(), 3 * 4096 + 4);
  std::int64_t got = 0;
  EXPECT_EQ(read_text(o.other, 4, 3 * 4096, got), "gggg");
  EXPECT_EQ(read_text(o.storer, 4, 96, got), "aaaa");
  ASSERT_TRUE(o.storer.write_at("hh", 2, 98));
  EXPECT_EQ(read_text(o.other, 4, 96, got), "aahh");
}

}  // namespace
}  // namespace kv::dbf::detail
