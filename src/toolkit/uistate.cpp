// Where the UI state lives: one UiState per Runtime, in the Runtime's per-layer state, so
// it is created with the Runtime's first use and dies with it.
#include "toolkit/uistate.h"

#include "rt/runtime.h"
#include "toolkit/tkstate.h"

namespace kv {

UiState& ui_state() { return RT().state<UiState>(); }

term::Terminal& ui_terminal() { return toolkit_terminal(); }

}  // namespace kv
