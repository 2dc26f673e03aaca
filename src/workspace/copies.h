// Working copies of the open declaration: the copy-in of a taxpayer's rows into this
// terminal's private tables and his identification and totals rows into the declaration
// values, and the copy-out that writes them back (final save and autosave), with the
// usage time, the size of the copies and the usage log.
//
// Every copy-out replaces one folder table at a time in one rename: a crash at any
// instant leaves each table with either the taxpayer's old rows or his new ones, and the
// hold (NUSUAT) is released only after the last table is written, so an interrupted save
// is offered for recovery at the next selection of the taxpayer.
#pragma once

#include <string>
#include <string_view>

namespace kv {
namespace dbf {
class Table;
}

// Copy-in. mode is always 1 (the values come from the totals row); kind 0 creates a new
// taxpayer, 1 loads an existing one (from the folder's tables, or from the copies on
// disk when LRECUPERA). False when the user gave up waiting for a table or a copy could
// not be opened; nothing of the folder is changed then.
bool INIC_VAR(int mode, int kind);
// Loads the rural main row of an activity ("S" Brazil, "N" abroad) into the values.
void PRENCHEZUT(std::string_view activity);
// Resets the taxpayer's values before a load; kind 0 (creation) also blanks the name.
std::string LIMPVAR(int kind);
// Saves the declaration: mode 1 the final save (hold released, usage log row, optional
// export), mode 0 the autosave (hold kept). True when every table was written.
bool SALVATUDO(int mode);
// Copy-out of year table n from its working copy into the folder's table.
bool SALVA_PARC(int table, int mode);
// Writes the rural main row of an activity into the copy of table 15; mode 1 also the
// herd fields.
void SALVE35(std::string_view activity, int mode);
// Seeks the key in the current table and locks the row, or appends one (5 seconds each).
bool PREP_REG(std::string_view key);
// The clamps of INDGAS and SALDO in the values.
void VE_LIM_NEG();
// Seconds spent on the declaration so far; mode 3 also appends the usage log row.
double VETEMPO(int mode);
// Bytes of the working copies (capped at 999999), left in TAM_USO.
double VETAMHO(int mode);
// The autosave (Alt+W and the timed save after a page).
void SAL_DEC();

// Finishes the table replacements that a save cut short left in the current folder's
// year tables (each one with the old rows or the new ones); a table another terminal
// has open is left for its next opening.
void finish_interrupted_saves();

// The folder's master table (work area 9), current afterwards; opened shared only when
// it is not open already (every opening rebuilds its name and status orders). nullptr
// when it cannot be opened.
dbf::Table* open_master();

// A test build stops the process between two tables of a copy-out when the environment
// names the table after which to stop (KV_TEST_STOP_AFTER_TABLE); other builds ignore it.
void test_stop_point(int table_written);

}  // namespace kv
