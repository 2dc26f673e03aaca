// Moving and copying whole declarations from one taxpayer folder to another, one taxpayer
// at a time under a journal of this terminal: every table of the set and the register
// row are written in the destination first, and only then are the origin's rows deleted
// (when moving). A run stopped at any instant is finished at the next start of the
// program (finish_interrupted_transfer): each taxpayer ends wholly in one folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "office/foldertables.h"
#include "sys/result.h"

namespace kv {
namespace dbf {
class Table;
}

// What to do with a CPF the destination has already (SOBREPOE "1", "2", "3").
enum class Existing : char { add = '1', replace = '2', skip = '3' };

// The tables a transfer carries besides the register: MOVPART 1 everything (1 to 21),
// 2 only the income tax (1 to 14 and 20), 3 only the rural activity (15 to 21).
std::vector<int> transfer_tables(int movpart);
// Tables that hold one set of rows per taxpayer: adding to them replaces what the
// destination had (1, 3, 12 and 16 upwards).
bool one_set_table(int number);

struct TransferJob {
  std::string from;  // folder texts
  std::string to;
  bool move = false;  // MOVCOP 2
  int movpart = 1;
  Existing existing = Existing::replace;
  std::vector<std::string> cpfs{};  // the marked taxpayers, in the order they go
};

struct TransferResult {
  int transferred = 0;
  int skipped = 0;       // CPFs the destination had, left alone
  bool stopped = false;  // the progress asked to stop
  bool failed = false;   // a table could not be held or written: the run stopped there
  Notices notices;       // refusals (held taxpayers) and failures, Windows-1252
};

// Asked before each taxpayer, with his CPF and name (code page 850); false stops the run
// there (the taxpayers not transferred yet stay where they are).
using TransferProgress = std::function<bool(const std::string& cpf, const std::string& name)>;

// FAZAPP for every table of the set and the register row, for each CPF of the job.
// Holds both folders' year tables exclusively for the run (their registers shared). A CPF
// that a CPF change left unfinished names is refused with its box.
TransferResult transfer_taxpayers(const TransferJob& job, const TransferProgress& progress = {});

// Finishes the transfer of a taxpayer that a stop of this terminal cut short (its
// journal in the program folder), and tells in `finished` what it finished and which
// taxpayers of the batch the stop kept from going (those the origin's register still
// has; a list it cannot trust is set aside untold). True when
// there was none or it was finished; false with notices when a table is still in use
// (the journal stays for the next start).
[[nodiscard]] bool finish_interrupted_transfer(Notices& notices, Finished& finished);

// Marks (IMPRE "S") the register rows of the folder's master whose status is `status`,
// or that were closed on `date` (yyyymmdd) at or after `hhmm` ("14:30"); every other row
// is unmarked. Returns how many were marked, -1 when a row could not be written.
int mark_by_status(dbf::Table& master, int status);
int mark_by_closing(dbf::Table& master, std::string_view date, std::string_view hhmm);
// The marked CPFs of a master in CPF order; `rural_only` keeps only those with rural data.
// The table's failure when the master could not be read to its end: the list would be
// partial, and no batch may work on it.
sys::Result<std::vector<std::string>> marked_cpfs(dbf::Table& master, bool rural_only = false);

// Called after each table a transfer has written in the destination; only the test build
// sets one (to stop the process there), the program has none.
using TransferStopHook = void (*)(int table_written);
void set_transfer_stop_hook(TransferStopHook hook);

}  // namespace kv
