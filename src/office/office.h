// The office services reached from the main menu: transfers between folders (menu code
// 22) and the copy of parts of a declaration (31), deletion and recovery (16), the CPF
// change (30), the statuses (27), the direct copies of the folders and of the authority
// program's files (71) and their restore (74). Each shows its own forms and boxes; the
// work itself is done by transfer.h, deletion.h and cpfchange.h, which show nothing.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The folder dialog: kind 1 transfer (performed here, nSel 1 by choice, 2 by status, 3 by
// closing time), 2 backup of this program's tables, 3 their restore, 4 backup of the
// authority program's transmitted files, 5 their restore, 6 assets export. Kinds 2 to 6
// return true after the dialog with ORIG and DEST set, false on Esc.
bool TRANOME(int kind, int sel = 1);
// Copies a part of one taxpayer's declaration to another of the folder (the parts of
// office/parts.h), after its dialog and questions.
bool TRANF_PARTE(int part);
// Closes the dialog of a part copy and reports: 1 failed, 0 done.
void SAI_FORA(int failed);

// Deletion (mode 1 taxpayers, 2 only their rural data, 3 bringing deleted ones back);
// kind 2 deletes one taxpayer chosen through the taxpayer selection. The title (UTF-8)
// heads the selection grid and the questions.
void EXCLUI(int mode, std::string_view title, int kind);
// Brings back every deleted taxpayer that can be, as EXCLUI mode 3 after its question.
bool DES_DELETA();

// The CPF change form, until Esc.
void MUDA_CPF();
// 1 the taxpayers' statuses (grid 52), 2 the status list (grid 29), 3 the locking status.
void MUDA_ESTATUS(int what);

// FAZ_COPIA: what 1 this program's tables (scope 1 one folder, 2 every folder of the list
// onto another drive), 2 the authority program's files. TRAZ_COPIA: their restore.
bool FAZ_COPIA(int what, int scope);
bool TRAZ_COPIA(int what);

// The taxpayer selection of the desk, for the deletion of one taxpayer: the chosen CPF,
// empty when none was chosen. Set by the desk at start-up.
using TaxpayerChooser = std::string (*)();
void set_taxpayer_chooser(TaxpayerChooser chooser);

// What a stop of this terminal left half done (a transfer, a CPF change, a deletion of
// the current folder), finished at start-up; a failure is shown and the work stays for
// the next start.
void finish_interrupted_office_work();

}  // namespace kv
