// The shared lock file: a symbolic link planted at its name is refused, neither followed to
// the file it names nor used to create one where it points.
#include "sys/password.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "sys/test_support.h"

namespace kv::sys {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;

TEST(FileLock, LinkAtTheLockNameIsRefused) {
  TempFolder folder;
  const std::string other = folder / "other.txt";
  const std::string nowhere = folder / "created-elsewhere";
  write_text(other, "another's file");
  ASSERT_EQ(::symlink(other.c_str(), (folder / "held.lck").c_str()), 0);
  ASSERT_EQ(::symlink(nowhere.c_str(), (folder / "dangling.lck").c_str()), 0);
  for (const char* name : {"held.lck", "dangling.lck"}) {
    auto lock = FileLock::acquire(folder / name, 0);
    EXPECT_FALSE(lock) << name;
    EXPECT_NE(lock.message().find("link simb\xf3lico"), std::string::npos) << lock.message();
  }
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_EQ(read_text(other), "another's file");
  // A plain lock file is created and held as before.
  auto lock = FileLock::acquire(folder / "plain.lck", 0);
  EXPECT_TRUE(lock) << lock.message();
}

}  // namespace
}  // namespace kv::sys
