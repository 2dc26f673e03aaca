// Other programs: started from words, never through a shell, with Windows paths mapped.
#include "toolkit/programs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sys/test_support.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::DriveScreenTest;

TEST(RunCmd, ProgramsOnThePathStartWithoutWaiting) {
  EXPECT_TRUE(RUNCMD("true", "-x \"a b\""));
  EXPECT_FALSE(RUNCMD("   "));
}

TEST_F(DriveScreenTest, ProgramsStartFromWordsNotAShell) {
  fs::create_directories(root + "/T");
  EXPECT_TRUE(MYRUN("touch \"C:\\T\\a b.txt\""));  // one word, mapped to the drive
  EXPECT_TRUE(fs::exists(root + "/T/a b.txt"));
  sys::testing::write_text(root + "/T/keep.txt", "kept");
  EXPECT_TRUE(MYRUN("touch C:\\T\\x.txt;rm C:\\T\\keep.txt", true, 0));
  EXPECT_TRUE(fs::exists(root + "/T/keep.txt"));  // ";" starts no second command
  EXPECT_FALSE(MYRUN("programa-que-nao-existe.exe"));
  EXPECT_FALSE(MYRUN("   "));
}

}  // namespace
}  // namespace kv
