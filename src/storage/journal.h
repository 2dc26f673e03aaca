// The journal of a replacement of one taxpayer's rows in a folder table: the save writes
// his new rows and removes his old ones under it, and any later exclusive opening, pack
// or reindexing finishes what a crash left. A journal is bound to the table it was
// written for (its name, its rewrite stamp, the rows it counted): one that does not fit
// is set aside with a notice, never applied; one that cannot be read stops the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sys/result.h"

namespace kv {
namespace dbf {
class Table;
}

// The journal's file beside a table file (the native path of its .DBF).
std::string journal_path(const std::string& table_path);

// What a journal says.
struct SaveJournal {
  std::string table;        // the table's file name, upper case
  std::uint32_t stamp = 0;  // the table's rewrite stamp
  std::string cpf;
  std::int64_t rows_before = 0;  // the table's row count before the save
  std::int64_t new_rows = 0;     // the rows the save appends after them
  bool committed = false;        // every new row is on the disk
  std::vector<std::int64_t> old_rows;
};

// The journal of a replacement of the rows of `cpf` in the open table as it is now.
SaveJournal journal_of(dbf::Table& table, const std::string& cpf);

// Writes the journal in one rename, with a checksum of its text.
[[nodiscard]] sys::Status write_journal(const std::string& path, const SaveJournal& journal);

// Replaces the rows of `cpf` in the table, held exclusively with its CPF order current,
// by the rows of `cpf` of the open `copy` (any filter or order of the copy aside, its
// position kept), under the table's journal (at `journal`, the table's journal_path).
// False when it could not: the table then has the old rows or, once the journal is
// finished at its next opening, the new ones.
[[nodiscard]] bool replace_rows(dbf::Table& table, const std::string& cpf, dbf::Table& copy,
                                const std::string& journal, std::vector<sys::Failure>& notices);

// Replacements of one taxpayer's rows in several tables made together (a save, the copy
// of a transfer), each under its table's journal as replace_rows makes it, their forced
// writes shared: every journal is written and forced before any table changes, the new
// rows of every table are forced before any table's mark says they are committed (the
// commit), the committed marks are forced before any old row is marked, and the marks
// are forced before the journals go. A crash at any instant leaves each table with the old rows or
// the new ones once its journal is finished; a stop after the commit finishes every
// table to the new rows. replace_rows is a set of one.
class ReplacementSet {
 public:
  // The rows of `cpf` in `table` (held exclusively, its CPF order current) replaced by the
  // rows of `cpf` of the open `copy`, under the journal at `journal`.
  void add(dbf::Table& table, const std::string& cpf, dbf::Table& copy, const std::string& journal);
  // A table whose writes must be on the disk before any table of the set changes (a
  // working copy the recovery reads): forced with the journals.
  void force_first(dbf::Table& table);
  // False when a replacement could not be made (the notices say why): every table is then
  // left with the old rows, or with the new ones once its journal is finished.
  [[nodiscard]] bool run(std::vector<sys::Failure>& notices);

 private:
  struct Item {
    dbf::Table* table;
    std::string cpf;
    dbf::Table* copy;
    std::string journal;
  };
  std::vector<Item> items_;
  std::vector<dbf::Table*> first_;
};

// Forces the pending writes of the tables to the disk, all of them started before any is
// waited for (the file system then joins their flushes). False after the notice of the
// first that failed.
[[nodiscard]] bool force_tables(const std::vector<dbf::Table*>& tables,
                                std::vector<sys::Failure>& notices);

// Called after the new rows of a replacement are on the disk and the table's mark says so,
// before the old rows go, with the table's file name; only the test build sets one (to
// stop the process there), the program has none.
using ReplacementStopHook = void (*)(const std::string& table_file);
void set_replacement_stop_hook(ReplacementStopHook hook);
// Called after each new row a replacement appends (before any is forced), with the table's
// file name and the rows appended so far; only the test build sets one.
using AppendStopHook = void (*)(const std::string& table_file, std::int64_t rows_appended);
void set_append_stop_hook(AppendStopHook hook);

// What finishing the journal of a table came to.
enum class JournalEnd {
  none,       // no journal and no replacement pending
  finished,   // the replacement was completed or undone, the journal removed
  set_aside,  // the journal was not written for this table: kept under another name, and
              // the cut replacement undone or finished by the table's own mark
  unsure,     // the journal cannot be read, or the table is marked pending without one
  failed,     // a row could not be marked; the journal stays for the next opening
};

// Finishes the journal left beside a table held exclusively (see the head of the file).
// Everything but none and finished adds a notice naming the table.
JournalEnd finish_journal(dbf::Table& table, std::vector<sys::Failure>& notices);

// The user's decision over an unsure table: its journal (if any) set aside and the
// table's pending mark cleared, so the table is used with the rows it has. False when
// the mark could not be cleared (the notice says why).
[[nodiscard]] bool accept_table_as_is(dbf::Table& table, std::vector<sys::Failure>& notices);

// The journal beside a table file that is being replaced whole (a restore): set aside,
// as it describes rows of the file that goes. Returns the name it was kept under, empty
// when there was none or it could not be moved (then it is left where it was).
std::string set_journal_aside(const std::string& table_path);

}  // namespace kv
