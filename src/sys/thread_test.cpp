// A thread of the program's work takes none of the process's signals but its own faults,
// and the starting thread's mask is left as it was.
#include "sys/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

namespace kv::sys {
namespace {

sigset_t current_mask() {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

TEST(ThreadWithoutSignals, BlocksAllButTheFaultsAndLeavesTheCallersMask) {
  const sigset_t before = current_mask();
  sigset_t inside;
  sigemptyset(&inside);
  std::thread thread = start_thread_without_signals([&] { inside = current_mask(); });
  ASSERT_TRUE(thread.joinable());
  thread.join();
  for (int blocked : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD, SIGALRM, SIGUSR1, SIGPIPE})
    EXPECT_TRUE(sigismember(&inside, blocked)) << "signal " << blocked << " reaches the thread";
  for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
    EXPECT_FALSE(sigismember(&inside, fault)) << "fault " << fault << " is blocked";
  const sigset_t after = current_mask();
  for (int s = 1; s < NSIG; ++s)
    EXPECT_EQ(sigismember(&before, s), sigismember(&after, s)) << "signal " << s;
}

}  // namespace
}  // namespace kv::sys
