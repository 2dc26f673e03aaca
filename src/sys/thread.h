// Threads of the program's own work (a document's check, a copy forced to the disk) that
// take none of the process's signals: their handlers run on the program's thread, which
// owns the screen. The faults of a thread's own code (a mapped file read past the end of a
// file cut short, a bad access) still reach it, so they end the program as they would.
#pragma once

#include <functional>
#include <thread>

namespace kv::sys {

// Starts `body` on a thread of its own with every signal blocked but the faults (SIGBUS,
// SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGABRT); the caller's signal mask is as it was
// afterwards. An empty (not joinable) thread when the system gives no thread.
[[nodiscard]] std::thread start_thread_without_signals(std::function<void()> body);

}  // namespace kv::sys
