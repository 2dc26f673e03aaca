// The unique numbers behind stamps and generations: distinct within a process, and a
// forked child does not repeat what its parent draws next (two stations' processes on one
// machine are often forks of one shell or test runner).
#include "rt/unique.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace kv {
namespace {

TEST(UniqueNumber, DistinctInAProcessAndAfterAFork) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 10000; ++i) EXPECT_TRUE(seen.insert(unique_number()).second);

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::uint64_t drawn = unique_number();
    const bool written = ::write(pipe_ends[1], &drawn, sizeof drawn) == sizeof drawn;
    ::_exit(written ? 0 : 1);
  }
  const std::uint64_t parent_next = unique_number();
  std::uint64_t child_drew = 0;
  ASSERT_EQ(::read(pipe_ends[0], &child_drew, sizeof child_drew),
            static_cast<ssize_t>(sizeof child_drew));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_NE(child_drew, parent_next);
  EXPECT_EQ(seen.count(child_drew), 0u);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace kv
