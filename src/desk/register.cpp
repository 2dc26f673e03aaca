// The desk's registration with the folders below it: the shell's dispatcher starts the
// declaration cycle, the grids reach the declaration window and the findings look-up
// reaches the grid editor only through these hooks.
#include "desk/register.h"

#include "desk/cycle.h"
#include "desk/selection.h"
#include "desk/window.h"
#include "grid/grid.h"
#include "pages/pages.h"
#include "shell/dispatcher.h"
#include "workspace/deskhooks.h"

namespace kv {

void register_desk() {
  set_declaration_cycle(DECLARA);
  register_grid_opener();
  register_pages();
  DeskHooks hooks;
  hooks.autosave = SAL_DEC;
  hooks.leave = SAI_DA_DEC;
  hooks.assets_page_key = MUDATEL12;
  hooks.debts_page_key = MUDATEL14;
  hooks.bind_page_keys = CHAMA_SET;
  hooks.unbind_page_keys = LIMPA_SET;
  set_desk_hooks(hooks);
}

}  // namespace kv
