// The year conversion: the office's taxpayers brought from the previous edition's year
// tables (option 1) or from the sibling cash-book program's tables (option 2) into the
// year tables of a destination folder, with the run's answers, shown nothing itself.
//
// A run holds every table of the destination folder exclusively from its opening to its
// end, so no other terminal works there meanwhile (one that does is named, and the run
// refused). A taxpayer counts as converted only once all his tables are written: the
// taxpayers of a stretch of work are named in the folder's conversion mark ("CONVERSAO" +
// year + ".PND") before anything of theirs is written, and leave it only after every table
// has been forced to the disk. A run stopped at any instant (Esc, a kill, a power cut)
// leaves the next run a mark it reads first: a taxpayer the stopped run had not finished
// is converted again when he is picked, as that run was converting him (a new one after
// removing what it wrote for him, one it was replacing whatever the answers); one not
// picked is left as he is and named in the notes. Converting the same taxpayers again,
// interrupted or not, ends with the tables one uninterrupted run would leave.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/picklist.h"
#include "sys/result.h"

namespace kv {

// The counters of the counters box: NQTDREG, NCONV, NJACONV, NNAOCONV and QTFALTA.
struct ConversionCounters {
  int found = 0;
  int converted = 0;
  int present = 0;
  int not_converted = 0;
  int remaining = 0;
};

// What a run asks and tells while it works (texts in Windows-1252), and how it is stopped.
class ConversionWatch {
 public:
  virtual ~ConversionWatch() = default;
  // A yes/no question: true is yes.
  virtual bool ask(const std::vector<std::string>& lines) = 0;
  virtual void tell(const std::vector<std::string>& lines) = 0;
  // The taxpayer about to be converted (name in code page 850).
  virtual void converting(const std::string& cpf, const std::string& name) = 0;
  // A table of his has been written (the progress bar advances).
  virtual void advanced(int table) = 0;
  virtual void counted(const ConversionCounters& counters) = 0;
  // Asked between taxpayers: true stops the run there.
  virtual bool stop_requested() = 0;
};

// The answers asked once per run.
struct ConversionAnswers {
  bool carry_sold = false;          // MOST_VEND: carry assets sold, debts settled
  char individuals = '1';           // CBUSPFIS: '1' none, '2' tenants only, '3' every payer
  bool replace_cash = false;        // CSOLCX: replace the cash books of converted taxpayers
  bool replace_properties = false;  // CFAZEN: replace their rural properties
};

class YearConversion {
 public:
  // Checks the origin's tables (each one the engine refuses is named in the failure,
  // before anything is written), reads the destination's mark and holds the
  // destination's year tables (created when missing) for the run. option 1:
  // the previous edition (tables "IMP" + number + CANOANTER), 2: the sibling program
  // ("QVT" + number). Folders are the program's folder texts.
  static sys::Result<std::unique_ptr<YearConversion>> open(int option, const std::string& origin,
                                                           const std::string& destination);
  ~YearConversion();
  YearConversion(const YearConversion&) = delete;
  YearConversion& operator=(const YearConversion&) = delete;

  // One pick-list row per source register row with a CPF, in the register's order.
  std::vector<PickRow> pick_rows() const;
  // Converts the rows marked "S", in order; the counters start from the rows given.
  ConversionCounters run(const std::vector<PickRow>& rows, const ConversionAnswers& answers,
                         ConversionWatch& watch);
  // What the run could not do or left out, one line each (Windows-1252).
  const std::vector<std::string>& notes() const;
  // Whether the run converted anyone (the destination becomes the terminal's folder).
  bool started() const;
  // What the destination's mark says a run cut short left undone, for a box before the
  // pick (Windows-1252 lines); none when the last run ended.
  std::vector<std::string> last_run_left() const;

  struct State;

 private:
  explicit YearConversion(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The start's note of a conversion this terminal left cut short: its destination and how
// many of the taxpayers marked remain (Windows-1252 lines); none when there is nothing to
// tell (the note of a run that was finished since is dropped).
std::vector<std::string> unfinished_conversion_note();

// Called after each table the conversion has written for a taxpayer; only the test build
// sets one (to stop the process there), the program has none.
using ConversionStopHook = void (*)(int table_written);
void set_conversion_stop_hook(ConversionStopHook hook);

}  // namespace kv
