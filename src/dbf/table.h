// One open table: a dBASE III/FoxPro-compatible .DBF file, its .DBT memo file and the
// index orders attached from their bags. Navigation, field access, writing, locking
// between stations, packing and the bulk copies all act on the current row of the
// table. Every failing operation returns false and leaves error(); busy refusals (another
// station holds the file, the row or the table) have Fault::busy.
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

#include "dbf/types.h"
#include "rt/expr.h"
#include "rt/row.h"
#include "rt/value.h"

namespace kv::dbf {

// Settings the work areas share (SET DELETED, SET SOFTSEEK).
struct Settings {
  bool hide_deleted = true;  // rows marked deleted are invisible to navigation
  bool soft_seek = false;    // seek(key) without an explicit mode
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

// Delimited text: comma form by default (texts in double quotes, trailing blanks cut);
// the tab form is {.separator = '\t', .quote_text = false}. Lines end in CR LF.
struct Delimited {
  char separator = ',';
  bool quote_text = true;
  std::vector<std::string> fields = {};  // empty: every field in table order (memos skipped)
};

namespace detail {
class TableImpl;
}

class Table final : public Row, public FieldBinder {
 public:
  // Creates the table (and its .DBT when there are memo fields), replacing an existing
  // file of that name in one rename. ".DBF" is added to a path without extension.
  static bool create(const std::string& path, std::span<const FieldDef> fields,
                     Error& error);
  // Creates the table under a name no file has yet (a scratch name of the caller's),
  // written at that name and not forced to the disk: the caller commits the table
  // before it gives it its final name. Refused (Fault::io) when the name is taken.
  static bool create_scratch(const std::string& path, std::span<const FieldDef> fields,
                             Error& error);
  // Opens an existing table. Shared: other stations may open it shared too; exclusive:
  // nobody else may have it open. A refusal by another station is Fault::busy.
  static std::unique_ptr<Table> open(const std::string& path, Mode mode, Error& error,
                                     const Settings* settings = nullptr);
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
  std::string_view raw(int index) const;   // the stored bytes
  // Writing needs the row locked (shared mode) and a value of the field's type that fits.
  bool put(int index, const Value& value);
  bool put(std::string_view name, const Value& value);
  void set_field(int index, const Value& value) override;  // put, RtError on failure

  // ---- writing
  bool append_blank();  // new blank row at the end, current and locked
  bool delete_row();    // marks the current row deleted
  bool recall();        // clears the mark
  bool commit();        // writes pending changes and forces them to the disk
  bool pack();          // exclusive only: removes the marked rows, rebuilds the orders
  bool zap();           // exclusive only: removes every row

  // ---- locks between stations (no-ops that succeed in exclusive mode)
  bool lock_row();   // locks the current row, releasing this table's previous row lock
  bool lock_file();  // locks the whole table for writing
  void unlock();     // writes pending changes, releases every lock of this table
  bool row_locked() const;
  bool file_locked() const;

  // ---- orders (numbered from 1 in attachment order; 0 is the natural order)
  // Builds an order from a key expression into the bag (".cdx" added when the name has
  // no extension), replacing what the bag held, attaches it and makes it active. A key
  // that fails on some row leaves the bag and the table's orders as they were.
  bool create_order(const std::string& bag, std::string_view key);
  // Attaches an existing bag of ours; a stale bag is brought up to date on the way.
  bool attach_bag(const std::string& bag);
  // Attaches the bag when it holds this key, otherwise (missing, damaged, foreign or
  // another key) builds it; leaves it active.
  bool open_order(const std::string& bag, std::string_view key);
  void detach_all();
  int order_count() const;
  bool set_order(int order);
  int order() const;
  std::string order_key() const;  // key expression of the active order, "" for none
  std::string order_bag(int order) const;

  // ---- filter applied to all navigation
  bool set_filter(std::string_view condition);
  void set_filter(std::function<bool(const RowView&)> condition, std::string text);
  const std::string& filter() const;
  void clear_filter();

  // ---- bulk operations over the visible rows, in the active order; with a while
  // condition they start at the current row and stop at the first row failing it.
  // A condition, filter or key that cannot be evaluated on a row (also code that throws
  // RtError) makes the operation fail with Fault::expression; the files it writes are
  // then left as they were.
  // Rows meeting the condition go to a new table of the same structure (replacing the
  // file in one rename).
  bool copy_to(const std::string& path, const Condition& where = {},
               const Condition& while_ = {});
  // Appends the rows of another table that meet the condition (evaluated on that table's
  // rows), field by field by name; fields absent on either side are skipped. Every row is
  // tested before the first is appended.
  bool append_from(const std::string& path, const Condition& where = {});
  // The same from a table already open (its visible rows in natural order; its position
  // does not move), e.g. a working copy held exclusively by this program.
  bool append_from(Table& source, const Condition& where = {});
  // Runs the action on each row meeting the condition; the action returns false to stop.
  // What the action did on the rows before a failing condition stays done.
  bool each(const std::function<bool()>& action, const Condition& where = {},
            const Condition& while_ = {});
  bool copy_delimited(const std::string& path, const Delimited& form = {},
                      const Condition& where = {}, const Condition& while_ = {});
  // Appends the lines of a delimited text file as rows (fields in the form's order).
  bool append_delimited(const std::string& path, const Delimited& form = {});

 private:
  explicit Table(std::unique_ptr<detail::TableImpl> impl);
  std::unique_ptr<detail::TableImpl> impl_;
};

// Rewrites the table in a new structure: fields are carried by name (converted where the
// meaning survives, e.g. a date into text as "yyyymmdd"), fields the new structure lacks
// are dropped, new ones start empty, deleted rows are left out. Built beside the table
// and renamed over it while the table is held exclusively; its index bags are rebuilt
// when next attached.
bool restructure(const std::string& path, std::span<const FieldDef> fields, Error& error);

// Rewrites a damaged table whose header counts more rows than the file holds, keeping
// every whole row; the file must not be open anywhere. Returns false with the error when
// the file is not a table at all.
bool repair(const std::string& path, Error& error);

}  // namespace kv::dbf
