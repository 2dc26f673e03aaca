// The import window: its two menus of importers, the folder dialog every import uses, the
// pick list on which the user marks the taxpayers to import, the counters box, and the
// preparation of the destination's tables. The previous-year and sibling conversions and
// the authority's files run from here; the importers of other subsystems (asset lists,
// payroll statements, monthly-tax texts, the digital rural cash book, the auxiliary files,
// the cloud service) are reached through the hooks below and say plainly that they are
// not built while no provider is registered.
#pragma once

#include <functional>
#include <string>

namespace kv {

// The import window, until the user leaves it (main-menu code 17).
void CONVERT();
// Builds the window's menu and runs it.
void CRIA_MENUCONV();
// Closes the window's tables and selects table 1; true.
bool FINAL();
// The action of a menu item (also called by the main menu's cloud items: 26 with 2, 3, 5).
bool SEL_ITEM(int code, int sub);
// The folder dialog: mode 1 (this program's and the general imports), 3 (the authority's
// files), 10 (sending clients to the cloud). False when the user gives up. Leaves the
// folders in ORIGEM/ARQORIG and DESTINO/ARQDEST.
bool PEGAOSDIR(int mode);
// VALID of the previous installation folder.
bool VESETEM(const std::string& folder);
// Draws one of the import frames (2, 4 to 8) in slot 3 or 4.
void M_TELA1(int frame);
// The counters box; mode 1 draws it first.
void MOSTRA_CONTAGEM(int mode);
// The pick on the pick list (table 70, current), then the counters; false when nobody
// was marked.
bool SELEC_LISTA();
// The destination folder's 21 year tables, created when missing, left open (held for
// this terminal); false when one cannot be opened.
bool CRIA_BASE();
// F1 of the previous-year conversion: the folders the previous edition used.
bool EDITOR();
// The conversion of option 1 (previous edition) or 2 (sibling program); true when it
// converted anyone.
bool CONVIRDRAVENCO(int option);
// After a conversion: the destination becomes this terminal's selected folder.
void AJUST_DIR();

// ---- importers of other subsystems
// The folders an importer is handed (the program's folder texts, with their separator).
struct ImportFolders {
  std::string origin;
  std::string destination;
};
// Which importer: the asset lists (code 20 with sub 1 or 2, 21), the payroll statements
// (9, sub 1 to 4), the monthly-tax texts (23), the digital rural cash book (24), the
// auxiliary files (22), the cloud service (26, sub 1, 2, 3, 5).
enum class Importer { asset_lists, payroll, monthly_tax, rural_book, auxiliary_files, cloud };
using ImportAction = std::function<void(int code, int sub, const ImportFolders& folders)>;
// Registered at start-up by the subsystem that provides it.
void set_importer(Importer which, ImportAction action);

}  // namespace kv
