// Terminal number, taxpayer folders and per-terminal choices: asking the terminal number
// on a network drive, switching the current taxpayer folder (the folder list's "S" row,
// the open register and the configuration row move together), finding a taxpayer across
// all folders of the list, the work and authority folders and the autosave interval.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// QUAL_USUR: the terminal number, two digits. On a local drive "00" without asking; on
// a network drive a dialog asks for it (prefilled from the environment variable EQUIP).
std::string QUAL_USUR();
// The dialog QUAL_USUR shows on a network drive: "Terminal", the user name of USUAR,
// " Informe" or " Confirme" (when EQUIP offers a number) " o nro. do terminal.".
std::string terminal_dialog();
// Whether the program folder (or, before it is known, the current folder) lies on a
// network file system.
bool on_network_drive();

// MUDADIR(folder): makes sure the folder exists (asking to create it), opens its taxpayer
// register as table 9 with its three orders, finds the current CPF (else the first row)
// and leaves the name order active. False when refused or when the register cannot open.
bool MUDADIR(std::string_view folder);

// TROCASIM(mode): makes the current row of the folder list (table 50) the current
// taxpayer folder. Mode 1 also marks that row "S" (locking it), fills in the program
// folder for a row without folder and creates a missing folder on request.
bool TROCASIM(int mode);

// BUSCA_OUTRO(variable, order, mode): looks for the value of the named variable (a CPF
// with order 1, a name with order 2) in the register of every folder of the list. On the
// first hit that folder becomes current and the register stands on the hit (true); with
// no hit the previous folder comes back (false).
bool BUSCA_OUTRO(std::string_view variable, int order, int mode);

// SELAREA(which): 1 the work folder (DIRTRAB/LOCTRAB), 2 the authority program's folder
// (ROTAJAVA/LOCIRPF): asked through NOVA_ROTA and stored in the terminal's configuration
// row under a record lock of 5 seconds.
void SELAREA(int which);
// NOVA_ROTA(variable, purpose, width): the folder dialog; returns the folder padded to
// the width (the current value when the user leaves with Esc).
std::string NOVA_ROTA(std::string_view variable, std::string_view purpose, int width);
// The authority program's default folder that Alt-P fills in (in upper case).
std::string DIRPADRAO();

// TIP_GRAV(mode): the autosave interval. 1 asks the minutes, 2 saves only on request
// (0), 3 only when the declaration is closed (99); the office row gets COMO_SAL,
// TEMP_SAL and TEMP_DES under a record lock of 5 seconds.
void TIP_GRAV(int mode);

// The folders of this terminal's folder list (table 50) that exist, in the list's order,
// each once and without its trailing separator. The list is used as it is when open (its
// current row kept) and opened for the call otherwise.
std::vector<std::string> existing_listed_folders();

}  // namespace kv
