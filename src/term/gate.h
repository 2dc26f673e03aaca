// A gate before the screen for a thread run ahead of its turn. A batch may start the next
// declaration's work on a thread of its own while the program's thread still has to show
// how the declaration before ended; that work must not show or ask anything before then,
// nor change what other stations share. Every use of a terminal (and of the window
// toolkit's state, and each write of a shared table's row or lock of one) passes
// before_use(), where such a thread waits until its turn; a plain write of cells (a
// progress line) may be kept instead (defer_use) and written when its turn comes. With no
// gate set both do nothing.
#pragma once

#include <functional>

namespace kv::term {

class UseGate {
 public:
  virtual ~UseGate() = default;
  // Called before any use of the screen; may wait until the calling thread's turn.
  virtual void before_use() = 0;
  // A write of the screen that can wait: true when the gate keeps it for the calling
  // thread's turn (then the caller does not show it now).
  virtual bool defer(std::function<void()> show) = 0;
};

// The gate in force (none: nullptr). Set and cleared by the program's thread while no
// other thread uses the screen.
void set_use_gate(UseGate* gate);
bool use_gate_set();
void before_use();
bool defer_use(const std::function<void()>& show);

}  // namespace kv::term
