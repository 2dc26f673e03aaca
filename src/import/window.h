// The import window: its two menus of importers, the folder dialog every import uses, the
// pick list on which the user marks the taxpayers to import, the counters box, and the
// preparation of the destination's tables. The previous-year and sibling conversions, the
// authority's files, the asset lists, payroll statements, monthly-tax texts, the digital
// rural cash book, the auxiliary files and the cloud income statements run from here; the
// cloud service's own items are reached through the hook below.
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
// F1 of the previous-year conversion: the folders the previous edition used.
bool EDITOR();
// The conversion of option 1 (previous edition) or 2 (sibling program); true when it
// converted anyone.
bool CONVIRDRAVENCO(int option);
// The payroll income statements' steps: 1 FOLHA.TXT imported, 2 a statement typed, 3
// the statements' grid, 4 every statement posted into the declarations.
void CONVFOLHA(int step);
// After a conversion: the destination becomes this terminal's selected folder.
void AJUST_DIR();

// ---- the cloud service
// The folders an action of the cloud items is handed (the program's folder texts, with
// their separator).
struct ImportFolders {
  std::string origin;
  std::string destination;
};
// The cloud items (26 with sub 2, 3, 5) reach the service through the action its client
// registers at start-up; without one they say the service is not built.
using CloudAction = std::function<void(int code, int sub, const ImportFolders& folders)>;
void set_cloud_action(CloudAction action);

}  // namespace kv
