// The DARF screens of the "Darfes" print job: the job's entry for each taxpayer
// (PREP_DARF), the kind menu (DARF, MENU_DARF), the DARF form (FAZ_O_DARF) and the step
// that hands the computed DARFs to the printing (FAZ_A_IMPRESSAO).
#pragma once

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
// The job's DARFs computed and handed to the printing; the printing is not part of this
// version, which the user is told plainly: nothing is printed.
void FAZ_A_IMPRESSAO();

}  // namespace kv::darf
