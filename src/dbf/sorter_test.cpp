// Sorting of index entries beyond the memory budget: runs spilled to the scratch file
// and merged come out complete and in byte order, duplicates included.
#include "dbf/sorter.h"

#include <algorithm>
#include <random>

#include "dbf/test_support.h"

namespace kv::dbf::detail {
namespace {

TEST(EntrySorter, MergesSpilledRunsInOrder) {
  testing::TempDir dir;
  struct Case {
    std::size_t entries;
    std::size_t memory;
  };
  const Case cases[] = {
      {0, 1 << 16}, {1, 1 << 16}, {500, 1 << 16}, {50000, 1 << 16}, {50000, 64u << 20}};
  std::mt19937 random(11);
  for (const auto& c : cases) {
    const int size = 9;
    EntrySorter sorter(dir.file("bag.cdx"), size, c.memory);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.entries; ++i) {
      std::string e(static_cast<std::size_t>(size), '\0');
      for (auto& ch : e) ch = static_cast<char>(random() % 4);  // many equal entries
      expected.push_back(e);
      ASSERT_TRUE(sorter.add(reinterpret_cast<const std::uint8_t*>(e.data())));
    }
    ASSERT_TRUE(sorter.finish());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got;
    std::string out(static_cast<std::size_t>(size), '\0');
    while (sorter.next(reinterpret_cast<std::uint8_t*>(out.data()))) got.push_back(out);
    EXPECT_FALSE(sorter.failed());
    EXPECT_EQ(got, expected) << c.entries << " entries in " << c.memory << " bytes";
  }
  // Nothing is left behind in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace kv::dbf::detail
