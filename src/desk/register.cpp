// The program's wiring table: every hook a lower folder declares for a higher one is set
// here, once at start-up, one line per hook and its provider. A lower folder never sets a
// hook of its own; a test program that runs grids, forms or the menu inside a declaration
// links this same table (tests/common/desk_registration.cpp).
#include "desk/register.h"

#include "capgain/costrules.h"
#include "capgain/gainform.h"
#include "desk/cycle.h"
#include "desk/leave.h"
#include "desk/pageloop.h"
#include "desk/selection.h"
#include "grid/catalogue.h"
#include "grid/cl5browse.h"
#include "grid/grid.h"
#include "import/window.h"
#include "lookups/lookups.h"
#include "office/cloud.h"
#include "office/fees.h"
#include "office/office.h"
#include "pages/bodies.h"
#include "pages/pages.h"
#include "screens/gridopener.h"
#include "screens/repaint.h"
#include "shell/agenda.h"
#include "shell/dispatcher.h"
#include "shell/fieldrules.h"
#include "shell/update.h"
#include "workspace/deskhooks.h"

namespace kv {

void register_desk() {
  // Hook (declared in)                       provider (defined in)
  set_declaration_cycle(DECLARA);                      // shell/dispatcher.h <- desk/selection.h
  set_taxpayer_chooser(choose_taxpayer_to_delete);     // office/office.h <- desk/selection.h
  set_grid_opener(EDITA);                              // screens/gridopener.h <- grid/grid.h
  set_repaint_hook(paint_page_totals);                 // screens/repaint.h <- pages/pages.h
  set_gain_list_action(capgain::open_from_gain_list);  // lookups/lookups.h <- capgain/gainform.h
  add_cell_rules(capgain::cost_cell_rules());          // fields/rules.h <- capgain/costrules.h
  register_screen_keys(std::string(grid::kAgendaDayKeys), agenda_day_keys);    // <- shell/agenda.h
  register_screen_keys(std::string(grid::kAgendaListKeys), agenda_list_keys);  // <- shell/agenda.h
  register_screen_keys(std::string(grid::kSlipListKeys), slip_grid_keys);      // <- office/fees.h
  register_identification_rules();  // screens/pageforms.h <- shell/fieldrules.h
  page::register_page_rules();      // screens/pageforms.h <- pages/bodies.h
  set_cloud_action([](int, int sub, const ImportFolders& f) { cloud_item(sub, f.origin); });
  // ^ import/window.h <- office/cloud.h
  set_cloud_token_step([](CloudClient& c) { return TEM_INTER(c); });
  // ^ office/cloud.h <- shell/update.h
  // print/report.h's report and section printers need no hook here: with
  // none registered (only tests register their own) the print run prints the reports,
  // statements and letters of src/print itself.
  set_desk_hooks({
      .autosave = SAL_DEC,            // workspace/deskhooks.h <- desk/cycle.h
      .leave = SAI_DA_DEC,            // workspace/deskhooks.h <- desk/leave.h
      .assets_page_key = MUDATEL12,   // workspace/deskhooks.h <- desk/pageloop.h
      .debts_page_key = MUDATEL14,    // workspace/deskhooks.h <- desk/pageloop.h
      .bind_page_keys = CHAMA_SET,    // workspace/deskhooks.h <- desk/pageloop.h
      .unbind_page_keys = LIMPA_SET,  // workspace/deskhooks.h <- desk/pageloop.h
  });
}

}  // namespace kv
