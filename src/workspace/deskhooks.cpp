// The declaration window's hooks for the grids: set once by the desk at start-up, called
// by the grids and forms below it.
#include "workspace/deskhooks.h"

namespace kv {
namespace {
DeskHooks hooks;
}  // namespace

void set_desk_hooks(const DeskHooks& registered) { hooks = registered; }

void desk_autosave() {
  if (hooks.autosave) hooks.autosave();
}
void desk_leave(int request) {
  if (hooks.leave) hooks.leave(request);
}
bool desk_assets_page_key() { return hooks.assets_page_key && hooks.assets_page_key(); }
bool desk_debts_page_key() { return hooks.debts_page_key && hooks.debts_page_key(); }
void desk_bind_page_keys() {
  if (hooks.bind_page_keys) hooks.bind_page_keys();
}
void desk_unbind_page_keys() {
  if (hooks.unbind_page_keys) hooks.unbind_page_keys();
}

}  // namespace kv
