// Working copies of the open declaration: the copy-in of a taxpayer's rows into this
// terminal's private tables and his identification and totals rows into the declaration
// values, and the copy-out that writes them back (final save and autosave), with the
// usage time, the size of the copies and the usage log.
//
// Every copy-out replaces the taxpayer's rows of each folder table under its journal: a
// crash at any instant leaves each table with either the taxpayer's old rows or his new
// ones, and the hold (NUSUAT) is released only after the last table is written, so an
// interrupted save is offered for recovery at the next selection of the taxpayer. A save leaves alone the
// rows another terminal saved since they were copied in (workspace/sharing.h).
//
// The copy-in and copy-out show nothing and ask nothing: a failure comes back in the
// caller's list of notices, a busy table and each table's copy-out go to the caller's
// CycleWatch. The desk's load and save cycle (desk/cycle.h) shows them; a batch needs no
// terminal. The recomputation between the steps is the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "sys/result.h"
#include "workspace/sharing.h"

namespace kv {
namespace dbf {
class Table;
}

// What the copy-in and copy-out have to tell, in the order it happened (Windows-1252).
using Notices = std::vector<sys::Failure>;

// How the copy-out writes the year tables. One by one: each table's replacement forced
// before the next begins, so a save cut short names the tables written and not (the
// window's saves). Together: every table in one set of replacements whose forced writes
// are shared (storage/journal.h), the working copies forced with the set's journals
// before any table changes; a stop leaves each table with his old rows or his new ones,
// and a stop after the set's commit finishes every table to the new ones (the import's
// posting, which loads and saves a taxpayer per file).
enum class CopyOut { one_by_one, together };

// How a busy folder table is waited for: the copy-in asks whether to wait; the copy-out
// waits with a notice; a tidy-up does not wait at all.
enum class BusyWait { ask, notice, none };

// What the copy-in and copy-out let their caller see and decide while they work. A batch
// passes none: a busy table is given up at once, with a notice naming it.
class CycleWatch {
 public:
  virtual ~CycleWatch() = default;
  // Folder table n is open on another terminal: true waits a moment and tries again.
  virtual bool wait_busy(int table, BusyWait how) = 0;
  // The wait for the busy table is over (it was opened, or given up on).
  virtual void busy_over() = 0;
  // The copy-out of table n into the folder begins, and ends.
  virtual void copying_out(int table) = 0;
  virtual void copied_out() = 0;
};

// The year tables missing from the current folder when it holds taxpayers (they were
// lost: a failed copy, a cleanup; see folder_holds_taxpayers), the postings' excepted,
// as they are made at their first use. A load settles them once, before its copy-in:
// the window asks, a load without a terminal stops naming them.
std::vector<int> lost_year_tables();
// Their file names, "IMP0624.DBF, IMP1024.DBF".
std::string year_table_names(const std::vector<int>& tables);
// Creates them empty; false after the message of the one that could not be.
[[nodiscard]] bool create_lost_tables(const std::vector<int>& tables);

// ---- copy-in, in the order the load runs it; kind 0 creates a new taxpayer, 1 loads an
// existing one (from the folder's tables, or from the copies on disk when LRECUPERA).
// The start time, the reset values and the master row's position.
void begin_load(int kind);
// The master row (or, recovering, the marker) into the values. False when the marker
// cannot be opened (the notice says why).
[[nodiscard]] bool load_identification(int kind, Notices& notices);
// Every year table's rows into its working copy, the copies opened, the totals and
// monthly rows into the values. False when a table was given up or a copy could not be
// opened; the copies are closed and nothing of the folder is changed then.
// A load for a save that writes its tables together renames its copies into place
// without forcing them: that save forces them first.
[[nodiscard]] bool load_copies(int kind, CycleWatch* watch, Notices& notices,
                               CopyOut save = CopyOut::one_by_one);
// The rural activity's main rows into the values (or its totals cleared); a failure
// to write a new activity's row comes back.
[[nodiscard]] sys::Status load_rural();
// The hold: a declaration opened to be worked on (menu code 11) marks the master row with
// this terminal unless another terminal holds him already (that hold stays), and a
// taxpayer new to the folder is named in the recovery marker.
void take_hold();
// The folder's year tables a batch keeps open from one load to the next (each opening
// attaches the table's orders and finishes a journal left by a save cut short). They are
// held exclusively while it lives, as a copy-in holds each for its copy: a terminal that
// saves meanwhile waits for the batch. Closed when it goes.
class BatchTables {
 public:
  BatchTables() = default;
  ~BatchTables();
  BatchTables(const BatchTables&) = delete;
  BatchTables& operator=(const BatchTables&) = delete;
  // The files of the working copies, kept open from one declaration to the next.
  dbf::ScratchFiles& scratch_files() { return files_; }

 private:
  dbf::ScratchFiles files_;
};
// The whole copy-in without a terminal or a recomputation, as the window's load runs it
// (`save`: as load_copies).
[[nodiscard]] bool load_declaration(int kind, Notices& notices, CopyOut save = CopyOut::one_by_one);
// The same for a batch (which recomputes after it), the folder's tables kept open in
// `tables`. Its working copies are scratch tables of their own names (see copy_file),
// written in place and not forced to the disk: a batch holds nobody and the recovery
// never reads them, and its next load writes them again. A copy whose index cannot be
// built at its first use reads as absent (Declaration::copy): the batch looks at
// Declaration::order_failure after its recomputation.
[[nodiscard]] bool load_declaration(int kind, BatchTables& tables, Notices& notices);

// Loads the rural main row of an activity ("S" Brazil, "N" abroad) into the values; an
// activity without one gets a new row, and a failure to write it comes back.
[[nodiscard]] sys::Status PRENCHEZUT(std::string_view activity);
// Resets the taxpayer's values before a load; kind 0 (creation) also blanks the name.
std::string LIMPVAR(int kind);

// ---- copy-out
// The master's summary counters of the copies (carnê-leão, gains, variable income).
void compute_summary_counters();
// Writes the totals row and every year table of the taxpayer, then his master row once,
// forced to the disk: mode 1 the final save (usage log row; the master row's write frees
// the hold of this terminal), 0 the autosave (this terminal keeps the hold), 2 an
// import's save (final, but the import's time is no one's work: TEM_USO as loaded, no
// usage log row). True when
// every table was written or left as another terminal saved it meanwhile; what was left
// so is told by Declaration::take_other_saves.
[[nodiscard]] bool save_tables(int mode, CycleWatch* watch, Notices& notices,
                               CopyOut how = CopyOut::one_by_one);
// Releases the taxpayer's hold when it names this terminal (leaving without saving); a
// hold of another terminal stays.
void release_hold();
// Copy-out of year table n from its working copy into the folder's table. Rows of the
// taxpayer another terminal saved since this one copied them in (or last saved them) stay
// as they are: the table goes into found, and the copy keeps what was changed here.
[[nodiscard]] bool SALVA_PARC(int table, CycleWatch* watch, Notices& notices, OtherSaves& found);
// Writes the rural main row of an activity into the copy of table 15; mode 1 also the
// herd fields. A refused write comes back (the row keeps what it had).
[[nodiscard]] sys::Status SALVE35(std::string_view activity, int mode);
// Seeks the key in the current table and locks the row, or appends one (5 seconds each).
// A refusal (another terminal holds the row, or the append) goes into the notices.
[[nodiscard]] bool PREP_REG(std::string_view key, Notices& notices);
// The clamps of INDGAS and SALDO in the values.
void VE_LIM_NEG();
// Seconds spent on the declaration so far; mode 3 also appends the usage log row (a
// failure to write it goes into the declaration's notices).
double VETEMPO(int mode);
// Bytes of the working copies (capped at 999999), left in TAM_USO; on page 7 the values
// also go into the totals row and the marker, a refused write into the declaration's
// notices.
double VETAMHO(int mode);

// Remembers the current area, its row and filter, and puts them back (a save runs while
// a page or grid stands on a table).
class PlaceKeeper {
 public:
  PlaceKeeper();
  ~PlaceKeeper();
  PlaceKeeper(const PlaceKeeper&) = delete;
  PlaceKeeper& operator=(const PlaceKeeper&) = delete;

 private:
  int area_;
  std::int64_t row_ = 0;
  std::string filter_;
};

// Finishes the table replacements that a save cut short left in the current folder's
// year tables (each one with the old rows or the new ones); a table another terminal
// has open is left for its next opening.
void finish_interrupted_saves(Notices& notices);

// Removes every row of the taxpayer `cpf` from the current folder's year tables (his
// register row aside), each table held exclusively as a save holds it, a journal left
// there finished first: for a taxpayer new to the folder whose import was cut before his
// register row, nothing of whom was there before. False after the notice of a table that
// could not be held or written (the tables before it have lost his rows).
[[nodiscard]] bool remove_taxpayer_rows(const std::string& cpf, Notices& notices);

// The folder's master table (work area 9), current afterwards; opened shared only when
// it is not open already (every opening rebuilds its name and status orders). nullptr
// when it cannot be opened.
dbf::Table* open_master();

// Called after each table a save has written; only the test build sets one (to stop
// the process there), the program has none.
using SaveStopHook = void (*)(int table_written);
void set_save_stop_hook(SaveStopHook hook);

}  // namespace kv
