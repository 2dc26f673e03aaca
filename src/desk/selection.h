// Taxpayer selection, hold and recovery: DECLARA runs one cycle of the open declaration
// for the current menu code (choose a taxpayer by CPF or name, hold him for this
// terminal, load him, work in the declaration window, save or discard), GET_CODIGO is
// the choice itself with the hold warning, the recovery offer and the creation of a new
// taxpayer.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// One cycle for the menu code in OPCAO_1 (11, 12, 13, 16, 51, 61, 62, 63).
bool DECLARA();
// The taxpayer choice; DECLARA calls it with "M->CPF", "@R 999.999.999-99", 1, 2, 1, 1.
bool GET_CODIGO(std::string_view variable, std::string_view picture, int unused, int column_offset,
                int copy_mode, int lookup_kind);
// Name look-up of the selection form; false when its list was left with Esc (no one taken).
bool BNOME2(std::string_view name);
// F4 of the selection: recover the last taxpayer of this terminal.
bool DIRETO();

// The selection of one taxpayer for his deletion (menu code 16): his CPF, empty when none
// was chosen.
std::string choose_taxpayer_to_delete();

// Binds the selection keys of the menu code / unbinds them.
void bind_selection_keys(int menu_code);
void unbind_selection_keys();
// Keys of the selection screen: F7 the folder list, F8 only the taxpayers with rural
// activity, or all again.
bool MOS_DIR(int mode);
void SO_ZUT();

}  // namespace kv
