// Numbers that tell one write from another (table stamps, index generations, the hidden
// names of files written beside their targets, scratch table names): drawn from one
// generator seeded once per process from the system's entropy, so a busy batch does not
// pay a system call for each, and seeded again in a forked child, which would otherwise
// draw its parent's sequence.
#pragma once

#include <cstdint>

namespace kv {

std::uint64_t unique_number();

}  // namespace kv
