// The DARF screens of the "Darfes" print job: the job's entry for each taxpayer
// (PREP_DARF), the kind menu (DARF, MENU_DARF), the DARF form (FAZ_O_DARF) and the step
// that hands the computed DARFs to the printing (FAZ_A_IMPRESSAO).
#pragma once

#include <string>
#include <vector>

#include "print/run.h"

namespace kv::darf {

// Entry of the "Darfes" report for the taxpayer of the open declaration: presets the
// payer; the first taxpayer of the job runs the kind menu, the following ones go straight
// to the printing with the same kind and range. Returns false when the job was cancelled.
bool PREP_DARF(bool first_of_job = true);
// The full-screen dialog "Impressão de Darfes" with its menu, until a menu action ends it.
void DARF();
// The menu bar of the DARF dialog.
void MENU_DARF();
// The DARF form of one kind and quantity (1 one, 2 several).
void FAZ_O_DARF(int kind, int quantity);
// The taxpayer's DARFs written into the print file in the layout of the print selection
// (QUEMOD) and handed to the printer layer under FAZONOME; one taxpayer is then asked
// whether another kind of DARF follows.
void FAZ_A_IMPRESSAO();
// The DARFs of several taxpayers ("Darfes" with more than one taxpayer chosen): the first
// one runs the kind menu and the DARF screen, the others get the same kind and range, each
// taxpayer's slips a print job of their own. False when nothing was printed.
bool print_several_darfs(const std::vector<std::string>& cpfs);
// The same over taxpayers that may lie in several folders (QUECON 4): the taxpayer folder
// of before the job comes back afterwards.
bool print_darfs_run(const std::vector<RunTaxpayer>& taxpayers);
// The print selection's "Darfes" for several taxpayers (QUECON): 2 the ones marked in the
// grid "Impressão de Darf de vários contribuintes", 3 all (by CPF), 4 all of every
// listed folder (in the order asked), 5 a named group.
bool DARF_VARIOS();

}  // namespace kv::darf
