// The print selection of the main menu (codes 41 to 48): what to print, the kind of
// sheet, the pages, whom, the printer, the show/copy options and the copies, kept per
// terminal in its configuration row and shown as the texts ITEM1..ITEM7 of the menu.
#pragma once

#include <string>

namespace kv {

// The question or prompt of a selection item before the dispatcher applies it; returns
// the copies text (CVIAS) for code 47, else "".
std::string SELITEMIMP(int code, int sub);
// Normalises QUEMOD and QUEPAG for the chosen report QUEIMP, builds ITEM1..ITEM7 and
// stores the four selection fields.
void MONTA_ITENS();
// The information box with the whole selection.
void MOS_CONFIMP();

// What the dispatcher does for codes 41 to 48 after SELITEMIMP.
void apply_print_selection(int code, int sub);

}  // namespace kv
