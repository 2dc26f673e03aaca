// Table catalogue: turns a table number into its file, folder, open mode and orders,
// creates missing tables from their one structure definition (or installs the shipped
// code tables), rebuilds missing indexes, and runs the start-up check of the program
// folder. Every other part of the program opens catalogue tables only through ABERTURA.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "rt/value.h"
#include "storage/structures.h"
#include "sys/result.h"

namespace kv {
namespace dbf {
class Workspace;
}

enum class TableFolder : char { taxpayer, program };  // LOCARQ or ARQDEF
enum class OpenMode : char { shared, exclusive, caller };
enum class TableOrigin : char { created, seeded, shipped };

// One numbered entry. Year tables (taxpayer folder) have the stem "IMPnn" and get the
// exercise year appended; their bag names are suffixes of the file name ("B", "C").
// Program-folder bags are full names without folder. terminal_suffix: the file name
// ends with the terminal number (DIRET, DETALH).
struct CatalogueEntry {
  int number;
  std::string_view stem;
  TableFolder folder;
  OpenMode mode;
  TableOrigin origin;
  std::string_view key1 = {};
  std::string_view key2 = {};
  std::string_view bag2 = {};
  std::string_view key3 = {};
  std::string_view bag3 = {};
  bool terminal_suffix = false;
  // After the opening the message window is closed and deleted rows hidden again.
  bool tidy_after = false;
};

std::span<const CatalogueEntry> catalogue();
const CatalogueEntry* catalogue_entry(int number);
// Structure of a table number: the structure definitions, plus the tables the storage
// layer keeps for itself (the secrets side table). nullptr for shipped tables.
const TableDef* structure_for(int number);

// ABERTURA(number, exclusive): opens catalogue table `number` as that number and leaves
// it current; 0 runs the start-up check (the shared tables of the program folder and
// this terminal's folder list, held exclusively afterwards). Sets NOMARQ.
[[nodiscard]] bool ABERTURA(int number, bool exclusive = false);
// The quiet form of ABERTURA for code that shows nothing (the declaration's load and
// save): the same opening and waits, no progress window, and the failure that ABERTURA
// would show comes back with its message.
[[nodiscard]] sys::Status open_catalogue_table(int number, bool exclusive = false);
// The quiet forms of REC_LOCK and ADD_REC (storage/locks.h): the same tries every half
// second while the seconds last, no waiting message, no key read, and the failure that
// they would show comes back with its message; the table is left as they leave it.
[[nodiscard]] sys::Status lock_row_quietly(double seconds);
[[nodiscard]] sys::Status append_row_quietly(double seconds);
// The same append filled at once with the write (Table::append): only the refusal of the
// append is tried again; a refused write leaves no row and comes back with its message.
[[nodiscard]] sys::Status append_row_quietly(double seconds, const dbf::RowWrite& row);

// A catalogue table for one block of code: the constructor opens it through ABERTURA
// (it is current afterwards), and on every way out of the block the table is closed and
// the area the caller had selected is selected again. With keep_if_open a table that was
// already open is used as it is and stays open afterwards. False (as a bool) when the
// opening failed; ABERTURA has told the user why.
class [[nodiscard]] CatalogueTable {
 public:
  enum Use : char { shared, exclusive, keep_if_open };
  explicit CatalogueTable(int number, Use use = shared);
  ~CatalogueTable();
  CatalogueTable(const CatalogueTable&) = delete;
  CatalogueTable& operator=(const CatalogueTable&) = delete;

  explicit operator bool() const { return opened_; }
  bool ok() const { return opened_; }
  // The table of the number's area (looked up at each use, so an opening of the same
  // number inside the block is the one used).
  dbf::Table& operator*() const;
  dbf::Table* operator->() const { return &**this; }
  dbf::Table& table() const { return **this; }
  // Makes the table current again after work in another area.
  void select() const;
  // The area the caller had selected (selected again at the end of the block).
  int caller() const { return previous_; }

 private:
  dbf::Workspace& areas_;
  int number_;
  int previous_;
  bool close_ = true;
  bool opened_ = false;
};

// ABREARQ: the general opener behind the catalogue, also used for year tables of other
// folders and years. number: the number as text ("09"); file: full path in the system's
// notation without extension. Missing tables are created (or installed from the shipped
// folder), a missing first bag is rebuilt after a pack, further bags are rebuilt always.
[[nodiscard]] bool ABREARQ(std::string_view number, bool exclusive, std::string_view file,
                           std::string_view key1 = {}, std::string_view key2 = {},
                           std::string_view bag2 = {}, std::string_view key3 = {},
                           std::string_view bag3 = {});

// FECHA_PROV closes the working copies (numbers 21 to 41); FECHA_TODO also closes the
// year tables 1 to 21 except the taxpayer register (9).
void FECHA_PROV();
void FECHA_TODO();

// Skip callback of the table grids: moves up to `steps` rows in the active order and
// returns how many it really moved. Past the last row, with appending allowed, the grid
// stands on the new-row position (the end of the table) and counts one step.
int SKIPPED(int steps, bool append_allowed);

// Deletes every index file ("*.CDX") of zero length in the engine's default folder
// (the process's current folder when none is set). Returns an empty text.
std::string CDX();

// File name (system notation, without extension) of a catalogue number as the current
// program-wide values give it; empty when the number has no entry or the terminal number
// is not two digits.
std::string catalogue_file(int number);

// The index bags (system notation, without ".cdx") a catalogue opening of the number
// attaches, first bag first; empty for a table without orders.
std::vector<std::string> catalogue_bags(int number);

// ---- installation of the shipped code tables
// Where the shipped tables of this installation are looked for: the setting KV_SHIPPED
// alone when set, otherwise "shipped" beside the executable (the build writes them there)
// and share/kv2024 of the installation prefix (cmake --install puts them there).
std::vector<std::string> shipped_folder_candidates();
// The first of them that exists; "" when none does.
std::string shipped_folder();
// Copies the shipped table `stem` (its .DBF and, when the shipped folder has one, its
// memo file) into the program folder (Linux path) when the program folder lacks it.
// True when the table is there afterwards.
[[nodiscard]] bool install_shipped_table(std::string_view stem, const std::string& program_folder,
                                         const std::string& shipped);
// The install step of a program folder: every shipped table it lacks is copied in. A
// folder that holds them all needs no shipped folder. Returns false, with a box naming
// the missing files and the folders searched, when one of them is nowhere to be found.
[[nodiscard]] bool install_shipped_tables(const std::string& program_folder);

// The work areas of the Runtime; throws RtError when none are installed (a program
// fault: the shell installs them before anything opens a table).
dbf::Workspace& work_areas();

// Exact seek in the active order: true only when the key was found.
bool seek_found(dbf::Table& table, const Value& key);

// ---- row writes (the write contract of the program)
// The one way a caller that answers to the user writes a row: the write goes into the
// current row of the table (locked by the caller) as Table::write puts it, all of it or
// nothing of it, and with Commit::now is forced to the disk. A refusal is shown once, in
// the error box of show_failure, and false returned: the caller stops and shows nothing
// more. Code that shows nothing (the declaration model, the tax engine) applies
// Table::write itself and hands the table's error() up.
[[nodiscard]] bool write_row(dbf::Table& table, const dbf::RowWrite& row,
                             dbf::Commit commit = dbf::Commit::later);
// A new row at the end of the table holding the write, in one step (Table::append): no
// other station ever sees it blank, and a refused write leaves no row behind. With
// Commit::now the row is then forced to the disk (a failure there leaves it in). The new row stays current, its lock
// gone. A refusal is shown once as write_row shows it, and false returned.
[[nodiscard]] bool append_filled(dbf::Table& table, const dbf::RowWrite& row,
                                 dbf::Commit commit = dbf::Commit::later);
// The program-wide named variables among `names` as a write of the fields of the same
// names; a name without a variable is left out.
dbf::RowWrite named_values(std::span<const std::string_view> names);

// A year table missing from its folder (native path of the .DBF): whether it was lost from
// a folder that holds taxpayers (its register has a live row, or for the register itself
// the totals, and no more than three year tables besides the postings' are missing).
bool folder_holds_taxpayers(const std::string& missing_table);
// Creates year table `number` empty at its file (a text of the system, ".DBF" included)
// without asking: for the caller that asked the user already. False after its message.
bool create_missing_year_table(int number, const std::string& table_file);

// Whether the file named by a text of the system exists (names matched without regard
// to case; the mapping to Linux paths is native_path of toolkit/paths.h).
bool path_exists(std::string_view program_path);
// True for a terminal number that may enter a file name: exactly two digits.
bool valid_terminal(std::string_view terminal);

}  // namespace kv
