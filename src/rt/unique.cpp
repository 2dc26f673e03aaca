// The process's generator of unique numbers (see unique.h).
#include "rt/unique.h"

#include <unistd.h>

#include <chrono>
#include <random>

namespace kv {

// Each thread owns a generator, so calls need no lock. No running process sees itself as pid 0, so
// the first call in a thread seeds it.
std::uint64_t unique_number() {
  thread_local std::mt19937_64 generator;
  thread_local pid_t seeded_in = 0;
  if (seeded_in != ::getpid()) {
    std::random_device entropy;
    const auto now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // seed_seq keeps only 32 bits of each item, hence the clock count goes in as two halves.
    std::seed_seq seed{entropy(),
                       entropy(),
                       entropy(),
                       entropy(),
                       static_cast<unsigned>(::getpid()),
                       static_cast<unsigned>(now),
                       static_cast<unsigned>(now >> 32)};
    generator.seed(seed);
    seeded_in = ::getpid();
  }
  return generator();
}

}  // namespace kv
