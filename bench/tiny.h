// The size a benchmark runs at: its own figure, or with KV_BENCH_TINY=1 a tiny one, which
// the tests use to run every benchmark once in seconds, so none stops running unseen.
#pragma once

#include <cstdlib>

namespace bench {

inline bool tiny() {
  const char* text = std::getenv("KV_BENCH_TINY");
  return text != nullptr && text[0] == '1';
}

// `full` normally; `small` in the tests' tiny run.
inline int sized(int full, int small) { return tiny() ? small : full; }

}  // namespace bench
