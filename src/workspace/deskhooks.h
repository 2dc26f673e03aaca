// What the grids and their forms ask of the declaration window, which stands above them
// in the desk: the autosave, leaving with a save, the page keys of the asset and debt
// grid and the page keys on and off around a form. The desk registers them at start-up
// (register_desk); a grid run where none are registered works as outside the window.
#pragma once

namespace kv {

struct DeskHooks {
  void (*autosave)() = nullptr;          // Alt+W (SAL_DEC)
  void (*leave)(int request) = nullptr;  // a leave request of the window (SAI_DA_DEC)
  bool (*assets_page_key)() = nullptr;   // Alt+Z in the asset and debt grid (MUDATEL12)
  bool (*debts_page_key)() = nullptr;    // Alt+X in the asset and debt grid (MUDATEL14)
  void (*bind_page_keys)() = nullptr;    // CHAMA_SET
  void (*unbind_page_keys)() = nullptr;  // LIMPA_SET
};
void set_desk_hooks(const DeskHooks& hooks);

// The calls through the hooks; without them: nothing, and false (no page chosen).
void desk_autosave();
void desk_leave(int request);
bool desk_assets_page_key();
bool desk_debts_page_key();
void desk_bind_page_keys();
void desk_unbind_page_keys();

}  // namespace kv
