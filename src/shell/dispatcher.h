// The dispatcher of the main menu: MENUSELECT turns a menu code (11 to 91) and its
// sub-codes into the entry of the subsystem that owns the option, or does the small
// office operation itself; ENTRADA opens a declaration under the taxpayer frame; AVISOSRF
// warns before declarations are sent to the authority's program.
#pragma once

#include <string_view>

namespace kv {

// OPCAO_1 := code. While a declaration is open (LESTOUNADECL) nothing else happens and
// the result is true; otherwise the option runs and the result is false.
bool MENUSELECT(int code, int sub1 = 0, int sub2 = 0);
// Whether MENUSELECT has something to run for the code: its own operation, the entry of
// another subsystem, or the notice of an option not yet available.
bool menu_code_handled(int code, int sub1);

// Draws the taxpayer frame and, with mode 1, runs the open declaration under it; the
// title names the purpose (declaration, postings, check, transfer) and is not shown.
// True when a declaration was worked on.
bool ENTRADA(std::string_view title, int mode);

// False, after an error box, when the authority program's folder (LOCIRPF) is empty;
// otherwise true after the warning not to use that program meanwhile.
bool AVISOSRF();

// The declaration cycle that ENTRADA runs (DECLARA, in the desk above the shell): the
// desk registers it at start-up. True when a declaration was worked on.
using DeclarationCycle = bool (*)();
void set_declaration_cycle(DeclarationCycle cycle);

}  // namespace kv
