// Threads started with the process's signals blocked (see thread.h).
#include "sys/thread.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <utility>

namespace kv::sys {

std::thread start_thread_without_signals(std::function<void()> body) {
  // A new thread takes the mask of the thread that starts it: the mask is set around the
  // start only.
  sigset_t all, before;
  sigfillset(&all);
  for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread;
  try {
    thread = std::thread(std::move(body));
  } catch (const std::system_error&) {
    // No thread to be had: the empty one says so.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace kv::sys
