// Where the toolkit state lives: one ToolkitState per Runtime, in the Runtime's per-layer
// state, so it is created with the Runtime's first use and dies with it.
#include "toolkit/tkstate.h"

#include "rt/runtime.h"
#include "term/gate.h"
#include "toolkit/colourroles.h"

namespace kv {

OpenFiles::~OpenFiles() {
  for (std::FILE* f : files) {
    if (f != nullptr) std::fclose(f);
  }
}

ToolkitState::ToolkitState() {
  // Slots 1 to 10 exist from the start as full-screen plain areas; every caller redefines
  // its slot before using it.
  for (int n = 1; n <= 10; ++n) {
    slots.push_back(Slot{n, ACHACOR(48), ACHACOR(112), ACHACOR(7), 1, 1, 25, 80, 0, {}});
  }
}

// The toolkit's state is part of the screen: a thread run ahead of its turn waits at the
// gate before it reads or changes it (term/gate.h).
ToolkitState& toolkit() {
  term::before_use();
  return RT().state<ToolkitState>();
}

term::Terminal& toolkit_terminal() {
  term::before_use();
  term::Terminal* t = RT().terminal;
  if (t == nullptr) throw RtError("Terminal não instalado");
  return *t;
}

}  // namespace kv
