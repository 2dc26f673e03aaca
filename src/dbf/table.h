// One open table: a dBASE III/FoxPro-compatible .DBF file, its .DBT memo file and the
// index orders attached from their bags. Navigation, field access, writing, locking
// between stations, packing and the bulk copies all act on the current row of the
// table.
//
// Error contract: every failing operation returns false and leaves error(); busy refusals
// (another station holds the file, the row or the table) have Fault::busy. The results of
// the writes, locks, openings, orders, filters and bulk operations are [[nodiscard]]: a
// caller acts on a refusal (shows it once and stops, or passes it up) or says in a comment
// why it cannot. Several writes to one row go through one dbf::RowWrite (dbf/row_write.h).
// Navigation (go_top, skip, seek ..., set_order) returns false on a failed read, or when the
// pending changes of the row cannot be written first, too; a walk tests eof() and may leave
// that result, error() stays set. unlock() writes the pending changes but cannot report a
// failure: a writer that must know its row reached the disk commits first (Commit::now).
//
// Text: the program works in code page 850. A table keeps its character and memo fields in
// the code page its header's language byte names: Windows-1252 for the tables created here,
// 850 for a table marked 850 (by an earlier build or another tool), which stays so. Values
// are converted at this boundary in both directions with a lossless byte map, so text read
// and written back is byte-identical and no other code sees a table's code page. Index keys
// are computed over the program's 850 text, so key order and seeks with typed values are
// the same in a table of either page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "dbf/row_write.h"
#include "dbf/types.h"
#include "rt/expr.h"
#include "rt/row.h"
#include "rt/value.h"

namespace kv::dbf {

// Settings the work areas share (SET DELETED, SET SOFTSEEK).
struct Settings {
  // Rows marked deleted are invisible to navigation. The orders leave them out (the mark
  // takes a row's keys out, a recall puts them back): shown, they are met in natural
  // order and by go_to, not through an order.
  bool hide_deleted = true;
  bool soft_seek = false;  // seek(key) without an explicit mode
};

// A row condition of the bulk operations: an expression text over the table's fields
// (compiled when the operation starts) or code reading the row. Empty: every row.
class Condition {
 public:
  Condition() = default;
  Condition(std::string_view text) : text_(text) {}
  Condition(const char* text) : text_(text) {}
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<bool, F, const RowView&> &&
                                              !std::is_convertible_v<F, std::string_view>>>
  Condition(F code) : code_(std::move(code)) {}
  bool empty() const { return text_.empty() && !code_; }
  const std::string& text() const { return text_; }
  const std::function<bool(const RowView&)>& code() const { return code_; }

 private:
  std::string text_;
  std::function<bool(const RowView&)> code_;
};

// Delimited text (in the program's code page 850): comma form by default (texts in double
// quotes, trailing blanks cut);
// the tab form is {.separator = '\t', .quote_text = false}. Lines end in CR LF.
struct Delimited {
  char separator = ',';
  bool quote_text = true;
  std::vector<std::string> fields = {};  // empty: every field in table order (memos skipped)
};

// What check_integrity() found in one attached order.
struct OrderCheck {
  std::string bag = {};         // file name of the bag
  std::int64_t entries = 0;     // entries walked
  std::int64_t missing = 0;     // rows the order should hold but does not
  std::int64_t pending = 0;     // rows past the ones the bag has taken in, not in it yet
                                // (caught up at its next attachment: not damage)
  std::int64_t duplicated = 0;  // rows held more than once
  std::int64_t stray = 0;       // entries naming no row of the table
  std::int64_t wrong_key = 0;   // entries whose row holds another key
  bool unreadable = false;      // pages damaged: the order could not be walked
  bool ok() const {
    return !unreadable && missing == 0 && duplicated == 0 && stray == 0 && wrong_key == 0;
  }
};

struct IntegrityReport {
  std::string table = {};  // file name of the table
  std::int64_t rows = 0;
  // Whole rows holding data past the rows the header counts: never read until a repair
  // takes them in (an append under way at another station aside).
  std::int64_t rows_past_count = 0;
  std::vector<OrderCheck> orders;
  bool ok() const;
  // Portuguese, code page 850: one line per order that is not sound ("" when all are).
  std::string describe() const;
};

namespace detail {
class TableImpl;
}

class Table;

// The files of a batch's scratch copies kept open, and held, from one copy to the next of
// the same name (copy_to_scratch_open): a copy written over a kept file is not looked up,
// opened and locked again, and its table's close leaves nothing to undo. A file is used
// again only while its name still leads to it. Closing the set closes the files.
class ScratchFiles {
 public:
  ScratchFiles();
  ~ScratchFiles();
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;
  // Closes the copy (what it had pending written first) and keeps its file, when the copy
  // is held exclusively; any other table is closed as it would be.
  void keep(std::unique_ptr<Table> copy);
  std::size_t size() const;

 private:
  friend class Table;
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

class Table final : public Row, public FieldBinder {
 public:
  // Creates the table (and its .DBT when there are memo fields), in Windows-1252, replacing
  // an existing file of that name in one rename. ".DBF" is added to a path without extension.
  [[nodiscard]] static bool create(const std::string& path, std::span<const FieldDef> fields,
                                   Error& error);
  // Creates the table under a name no file has yet (a scratch name of the caller's),
  // written at that name and not forced to the disk: the caller commits the table
  // before it gives it its final name. Refused (Fault::io) when the name is taken.
  [[nodiscard]] static bool create_scratch(const std::string& path,
                                           std::span<const FieldDef> fields, Error& error);
  // Opens an existing table. Shared: other stations may open it shared too; exclusive:
  // nobody else may have it open. A refusal by another station is Fault::busy.
  [[nodiscard]] static std::unique_ptr<Table> open(const std::string& path, Mode mode, Error& error,
                                                   const Settings* settings = nullptr,
                                                   Opened at = Opened::at_top);
  ~Table() override;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Last failure of this table (Fault::none after a success).
  const Error& error() const;

  // ---- identity and structure
  const std::string& path() const;  // the .DBF file as found on disk
  Mode mode() const;
  bool read_only() const;
  int field_count() const override;
  std::string_view field_name(int index) const override;  // 0-based
  const Field& field_info(int index) const;
  const std::vector<Field>& fields() const;
  // Index of the field (case-insensitive), -1 when absent. With duplicate names the
  // first one is found.
  int field_index(std::string_view name) const override;
  int header_size() const;
  int record_size() const;  // deletion flag included

  // ---- navigation in the active order (natural order when none)
  bool go_top();
  bool go_bottom();
  bool go_to(std::int64_t recno);  // any row, visible or not; beyond the end -> eof
  bool skip(std::int64_t rows = 1);
  // Seeks the key in the active order: texts shorter than the key match as a prefix;
  // numbers and dates seek numeric and date orders. Not found: eof, or with soft seek
  // the next higher key. found() tells the result.
  bool seek(const Value& key);  // soft seek as the settings say
  bool seek(const Value& key, bool soft);
  bool found() const;
  bool eof() const;
  bool bof() const;
  std::int64_t recno() const override;  // record_count() + 1 at eof
  // Physical rows of the file (deleted ones included); in shared mode read from the
  // file each time, so other stations' appends count at once.
  std::int64_t record_count();
  bool deleted() const override;

  // ---- fields of the current row (empty values at eof)
  Value field(int index) const override;
  Value get(std::string_view name) const;  // RtError when the table has no such field
  std::string_view raw(int index) const;   // the stored bytes, in the table's code page
  // The number of a number field of the current row, as field(index) gives it, read
  // straight from its digits without making a Value; 0 for a blank field or one of
  // another type. For walks that read number fields row after row by their position.
  double number(int index) const;
  // Writing needs the row locked (shared mode) and a value of the field's type that fits.
  [[nodiscard]] bool put(int index, const Value& value);
  [[nodiscard]] bool put(std::string_view name, const Value& value);
  void set_field(int index, const Value& value) override;  // put, RtError on failure
  // Puts every field of the write into the current row (locked, in shared mode), in order.
  // At the first refusal the row is given back the bytes it had before the write, error()
  // tells why and nothing of the write stays (a memo text already stored stays unreferenced
  // in the memo file). With Commit::now the row is then forced to the disk, as commit().
  [[nodiscard]] bool write(const RowWrite& row, Commit commit = Commit::later);

  // ---- writing
  // New blank row at the end, current and locked. When the row's values cannot be written
  // (a full disk), the blank row is marked deleted and the values given up: a failed
  // write leaves no extra row.
  [[nodiscard]] bool append_blank();
  // A new row at the end filled at once: while `fill` runs, the new row is current and
  // locked and recno() is its number; `fill` puts its values (put, write, delete_row;
  // nothing else) and returns false to give the row up. The row is then written with its
  // count and its order entries in one step, its lock goes (a file lock stays) and it
  // stays current. Refused as append_blank is (another station holds the file) before
  // `fill` runs. A row given up (error() says so, or tells the refusal that made `fill`
  // give up; an RtError thrown by `fill` counts as one) or whose write fails is not in
  // the table and leaves it at its end; a failure writing the orders after the row
  // leaves the row marked deleted, the orders to be rebuilt at their next use. Unlike
  // append_blank no
  // blank row is ever written, so no station sees the row before its values; other
  // stations' appends wait while `fill` runs: it must not wait for the user.
  [[nodiscard]] bool append(const std::function<bool()>& fill);
  [[nodiscard]] bool delete_row();  // marks the current row deleted
  [[nodiscard]] bool recall();      // clears the mark
  [[nodiscard]] bool commit();      // writes pending changes and forces them to the disk
  // Writes pending changes and forces the table's own file only, not its order bags nor
  // its memo: for a change that wrote nothing but the file (its header's mark), whose
  // bags a later commit forces with their own changes. A bag just opened counts as not
  // forced, so commit() would force every clean bag again.
  [[nodiscard]] bool commit_file();
  // Writes pending changes (the row, the orders' pages) to the system without forcing them
  // to the disk: for scratch tables nothing reads after a crash.
  [[nodiscard]] bool write_pending();
  // write_pending, then asks the system to start writing to the disk what the table's own
  // file holds unforced (with `bags`, also its order bags and memo), without waiting: the
  // commit or commit_file that follows finds it under way, and the writes of several
  // tables started so go to the disk together.
  [[nodiscard]] bool start_writeback(bool bags);
  // Exclusive only: removes the marked rows and rebuilds the orders / removes every row.
  // Both are refused (Fault::argument) while a replacement is marked pending: its journal
  // names rows by number, and a rewrite would move them under it.
  [[nodiscard]] bool pack();
  [[nodiscard]] bool zap();

  // ---- replacements of rows under a journal kept by the caller
  // Changes with every whole-file rewrite (pack, zap): a journal written for this table
  // names it, so it is never applied to another file or to the rows after a rewrite.
  std::uint32_t rewrite_stamp() const;
  // The header's mark of a replacement in progress (byte 14, the incomplete-transaction
  // flag of the format, which other readers ignore), read from the file at each call. It
  // is set and forced to the disk before the journal's rows are written, and cleared once
  // the journal is finished: a marked table whose journal is gone is known to be unsure.
  // Commit::later writes the mark without forcing it, for a caller that forces the table
  // itself before anything depends on the mark.
  [[nodiscard]] bool pending_replacement();
  [[nodiscard]] bool set_pending_replacement(bool pending, Commit commit = Commit::now);
  // The mark with what the table itself must know to undo or finish the replacement when
  // its journal is lost or not its own: the stage (the byte's value: 1 the new rows are
  // being appended, 2 they are all on the disk and the old ones are being marked) and the
  // row count before the first new row (bytes 20-23, as count + 1, reserved by the format
  // and ignored by other readers). Clearing the mark clears the count.
  enum class Stage : std::uint8_t { none = 0, appending = 1, committed = 2 };
  [[nodiscard]] bool set_pending_stage(Stage stage, std::int64_t rows_before,
                                       Commit commit = Commit::now);
  // The stage and count the mark carries; the count is -1 when the mark has none (set
  // without one, or by an earlier edition), and the stage appending for any other value.
  struct PendingMark {
    Stage stage = Stage::none;
    std::int64_t rows_before = -1;
  };
  PendingMark pending_mark();

  // ---- locks between stations (no-ops that succeed in exclusive mode)
  [[nodiscard]] bool lock_row();  // locks the current row, releasing this table's previous row lock
  [[nodiscard]] bool lock_file();  // locks the whole table for writing
  void unlock();                   // writes pending changes, releases every lock of this table
  bool row_locked() const;
  bool file_locked() const;

  // ---- orders (numbered from 1 in attachment order; 0 is the natural order)
  // Builds an order from a key expression into the bag (".cdx" added when the name has
  // no extension), replacing what the bag held, attaches it and makes it active. A key
  // that fails on some row leaves the bag and the table's orders as they were.
  [[nodiscard]] bool create_order(const std::string& bag, std::string_view key);
  // Attaches an existing bag of ours; a stale bag is brought up to date on the way.
  [[nodiscard]] bool attach_bag(const std::string& bag);
  // Attaches the bag when it holds this key, otherwise (missing, damaged, foreign or
  // another key) builds it; leaves it active.
  [[nodiscard]] bool open_order(const std::string& bag, std::string_view key);
  void detach_all();
  // Compares every attached order with the table: every row not marked deleted in each
  // order exactly once under its key, every entry naming a row that holds its key (an
  // entry of a marked row, left by a bag of an earlier version, is no damage). In shared mode it runs under the index byte, so no station
  // writes an order meanwhile. An order found unsound is rebuilt at its next use. Returns
  // false only when the table could not be read (error()); what it found is in report.
  [[nodiscard]] bool check_integrity(IntegrityReport& report);
  int order_count() const;
  bool set_order(int order);
  int order() const;
  std::string order_key() const;  // key expression of the active order, "" for none
  std::string order_bag(int order) const;

  // ---- filter applied to all navigation
  [[nodiscard]] bool set_filter(std::string_view condition);
  void set_filter(std::function<bool(const RowView&)> condition, std::string text);
  const std::string& filter() const;
  void clear_filter();
  // Whether the current row is one navigation would stop on (filter and deleted rows);
  // false at the end of the table or when the filter cannot be evaluated on it.
  bool visible();

  // ---- bulk operations over the visible rows, in the active order; with a while
  // condition they start at the current row and stop at the first row failing it.
  // A condition, filter or key that cannot be evaluated on a row (also code that throws
  // RtError) makes the operation fail with Fault::expression; the files it writes are
  // then left as they were.
  // Rows meeting the condition go to a new table of the same structure and code page
  // (replacing the file in one rename). Commit::later renames it without forcing it or its
  // folder to the disk, for a caller that forces both before anything depends on the copy.
  [[nodiscard]] bool copy_to(const std::string& path, const Condition& where = {},
                             const Condition& while_ = {}, Commit commit = Commit::now);
  // The same into a private scratch table of this program, rebuilt whenever it is needed
  // (the working copies of a batch): the file is truncated and written at its name,
  // nothing is forced to the disk and nothing renamed. A crash or a failure can leave it
  // half-written, so only a file nobody reads after a crash may be written so.
  [[nodiscard]] bool copy_to_scratch(const std::string& path, const Condition& where = {},
                                     const Condition& while_ = {});
  // The same, the copy given back open in Mode::exclusive (with the workspace's settings)
  // on the descriptor that wrote it, held since before its first byte: the file just
  // written is not looked up and opened again. Null on failure (this table's error()).
  // files: a set of kept files it writes over when it holds the file of that name.
  [[nodiscard]] std::unique_ptr<Table> copy_to_scratch_open(const std::string& path,
                                                            const Settings* settings,
                                                            const Condition& where = {},
                                                            const Condition& while_ = {},
                                                            ScratchFiles* files = nullptr);
  // Appends the rows of another table that meet the condition (evaluated on that table's
  // rows), field by field by name; fields absent on either side are skipped. Every row is
  // tested before the first is appended.
  [[nodiscard]] bool append_from(const std::string& path, const Condition& where = {});
  // The same from a table already open (its visible rows in natural order; its position
  // does not move), e.g. a working copy held exclusively by this program.
  [[nodiscard]] bool append_from(Table& source, const Condition& where = {});
  // Runs the action on each row meeting the condition; the action returns false to stop.
  // What the action did on the rows before a failing condition stays done.
  [[nodiscard]] bool each(const std::function<bool()>& action, const Condition& where = {},
                          const Condition& while_ = {});
  [[nodiscard]] bool copy_delimited(const std::string& path, const Delimited& form = {},
                                    const Condition& where = {}, const Condition& while_ = {});
  // Appends the lines of a delimited text file as rows (fields in the form's order).
  [[nodiscard]] bool append_delimited(const std::string& path, const Delimited& form = {});

 private:
  explicit Table(std::unique_ptr<detail::TableImpl> impl);
  friend class ScratchFiles;
  std::unique_ptr<detail::TableImpl> impl_;
};

// Rewrites the table in a new structure: fields are carried by name (converted where the
// meaning survives, e.g. a date into text as "yyyymmdd"), fields the new structure lacks
// are dropped, new ones start empty, deleted rows are left out; the code page stays. Built beside the table
// and renamed over it while the table is held exclusively; its index bags are rebuilt
// when next attached.
[[nodiscard]] bool restructure(const std::string& path, std::span<const FieldDef> fields,
                               Error& error);

// Puts the table `from` (and its memo file) in the place of `to`, after forcing its data to
// the disk, and flushes the folder: once it reports success, a power cut loses nothing.
// `to` must not be open anywhere.
[[nodiscard]] bool replace_table(const std::string& from, const std::string& to, Error& error);

// Deletes an index bag so that it is built again at its next use. A regular file at a bag's
// name is taken for a bag (damaged when it does not read as one, and so rebuilt as the
// attachment of a known key rebuilds it); anything else there (a folder, a FIFO, a
// device) is never deleted and is reported. A missing bag is fine.
[[nodiscard]] bool remove_bag(const std::string& path, Error& error);

// Whether the table file carries the mark of a replacement in progress (see
// Table::pending_replacement), read without opening it: nobody's hold is needed to
// learn whether a table has something to finish. A file that cannot be read says no.
bool marked_pending(const std::string& path);

// What repair() changed: rows the header counted that the file no longer held, whole
// rows with data found past the count and taken in, and the bytes dropped past the last
// row (blank rows of appends that died before writing the count, a partial row).
struct RepairReport {
  std::int64_t rows_lost = 0;
  std::int64_t rows_taken = 0;
  std::int64_t bytes_dropped = 0;
  bool changed() const { return rows_lost > 0 || rows_taken > 0 || bytes_dropped > 0; }
  // Portuguese, code page 850, for the message box ("" when nothing changed).
  std::string describe(std::string_view table) const;
};

// Sets the row count of a table from its file: a header counting more rows than the file
// holds keeps every whole row; whole rows with data past the count are taken in; blank rows
// and bytes past them are cut. The file must not be open anywhere. Returns false with the
// error when the file is not a table at all; report tells what changed. With `look` the
// file is left as it is and report tells what a repair would change.
enum class RepairMode { fix, look };
[[nodiscard]] bool repair(const std::string& path, Error& error, RepairReport* report = nullptr,
                          RepairMode mode = RepairMode::fix);

}  // namespace kv::dbf
