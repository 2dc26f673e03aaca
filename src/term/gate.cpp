/*
 * Forwards screen uses to one process-wide gate, which is not owned here and must stay alive while
 * set.
 */
#include "term/gate.h"

#include <atomic>

namespace kv::term {
namespace {

std::atomic<UseGate*> current_gate{nullptr};

}  // namespace

void set_use_gate(UseGate* gate) { current_gate.store(gate, std::memory_order_release); }

bool use_gate_set() { return current_gate.load(std::memory_order_acquire) != nullptr; }

void before_use() {
  // A single load serves test and call, so a concurrent clear cannot make the pointer null between
  // them.
  if (UseGate* gate = current_gate.load(std::memory_order_acquire)) gate->before_use();
}

bool defer_use(const std::function<void()>& show) {
  UseGate* gate = current_gate.load(std::memory_order_acquire);
  // The gate receives its own copy of show; false leaves the writing to the caller.
  return gate != nullptr && gate->defer(show);
}

}  // namespace kv::term
