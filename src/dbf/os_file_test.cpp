// Reads from a mapping of the file: they show what another descriptor wrote since, follow
// the file as it grows, and a file cut short under the mapping gives a short read (as a
// system call would) instead of ending the program.
#include "dbf/os_file.h"

#include <string>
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

}  // namespace
}  // namespace kv::dbf::detail
