// Where the UI state lives: one UiState per Runtime, kept in the Runtime's table of
// registered functions under a reserved name (the Runtime has no other slot for state
// of higher layers), so it is created with the Runtime's first use and dies with it.
#include "toolkit/uistate.h"

#include <memory>

#include "rt/runtime.h"

namespace kv {

namespace {

// The reserved entry: calling it from an expression does nothing and gives NIL.
constexpr const char* kStateKey = "__KV_UI_STATE";

struct StateHolder {
  std::shared_ptr<UiState> state;
  Value operator()(std::span<const Value>) const { return Value(); }
};

}  // namespace

UiState& ui_state() {
  auto& functions = RT().functions;
  auto it = functions.find(kStateKey);
  if (it == functions.end()) {
    NativeFunction entry{StateHolder{std::make_shared<UiState>()}, 0, 0};
    it = functions.emplace(kStateKey, std::move(entry)).first;
  }
  auto* holder = it->second.fn.target<StateHolder>();
  if (holder == nullptr) throw RtError("Estado da interface foi substituído");
  return *holder->state;
}

term::Terminal& ui_terminal() {
  term::Terminal* t = RT().terminal;
  if (t == nullptr) throw RtError("Terminal não instalado");
  return *t;
}

}  // namespace kv
