// Inside of an open table: the file, its memo, the current row buffer, the locks this
// table holds, the attached orders with their cursors, and the filter. Shared between the
// files that implement navigation and writing, the orders, and the bulk operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dbf/bag.h"
#include "dbf/format.h"
#include "dbf/os_file.h"
#include "dbf/table.h"
#include "rt/expr.h"
#include "rt/row.h"

namespace kv::dbf::detail {

// Lock bytes far above any data offset, so a lock never blocks reading the data: the
// open mode (shared readers hold a read lock, an exclusive opener a write lock), the
// append/header byte, the index byte (readers and writers of every bag of the table),
// and one byte per row; the file lock covers every row byte at once.
inline constexpr std::uint64_t kLockBase = 1ull << 40;
inline constexpr std::uint64_t kOpenLock = kLockBase;
inline constexpr std::uint64_t kAppendLock = kLockBase + 1;
inline constexpr std::uint64_t kIndexLock = kLockBase + 2;
inline constexpr std::uint64_t kRowLockBase = kLockBase + 16;
inline constexpr std::uint64_t kRowLockSpan = (1ull << 32) + 1;

// Case-insensitive (ASCII) lookup of field names without building upper-case copies.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using FieldNames = std::unordered_map<std::string, int, NameHash, NameEqual>;

class TableImpl;

// A row of the table seen through the run-time's row interface, over any row bytes.
class RecordView final : public RowView {
 public:
  RecordView(const TableImpl& table, const std::uint8_t* data, std::int64_t recno)
      : table_(table), data_(data), recno_(recno) {}
  int field_count() const override;
  std::string_view field_name(int index) const override;
  Value field(int index) const override;
  bool deleted() const override { return data_[0] == '*'; }
  std::int64_t recno() const override { return recno_; }

 private:
  const TableImpl& table_;
  const std::uint8_t* data_;
  std::int64_t recno_;
};

struct Order {
  std::string bag_path;
  std::unique_ptr<Bag> bag;
  std::optional<Expr> key;
  Cursor cursor;
  bool broken = false;  // a damaged page was met: rebuild at the next index use
  // The bag's generation when this table appended its current new row (appended: one
  // was taken then).
  bool appended = false;
  std::uint64_t appended_generation = 0;
};

class TableImpl final : public FieldBinder, public LockGate {
 public:
  static std::unique_ptr<TableImpl> open(const std::string& path, Mode mode,
                                         const Settings* settings, Error& error,
                                         Opened at = Opened::at_top);
  // A table whose file its writer opened and holds with the open lock taken for writing
  // (a scratch copy just written, its header and field names as it wrote them): opened
  // exclusively without looking it up or reading its header again.
  static std::unique_ptr<TableImpl> from_open_file(const std::string& path, File file,
                                                   TableHeader header,
                                                   std::shared_ptr<const FieldNames> names,
                                                   const Settings* settings, Error& error);
  // The opening once the file is open and held: its header read and checked (or, with
  // written, the one its writer put in header_ with the names of its fields), the memo
  // file, the first row.
  bool finish_open(Error& error, bool written = false, Opened at = Opened::at_top);
  ~TableImpl() override;

  // ---- state read by the public class
  std::string path_;
  Mode mode_ = Mode::shared;
  bool read_only_ = false;
  File dbf_;
  std::unique_ptr<Memo> memo_;
  TableHeader header_;
  // The fields' names and numbers: read from the header at an opening, shared with the
  // copies made of the table (same structure), which are opened by the thousand in a
  // batch and would otherwise each build the map again.
  std::shared_ptr<const FieldNames> names_;
  const Settings* settings_ = nullptr;
  Settings own_settings_;
  Error error_;

  std::int64_t count_ = 0;  // rows as last read from the header
  std::int64_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false;
  std::vector<std::uint8_t> row_, blank_;
  std::vector<std::uint8_t> appended_;  // what an append writes: the blank row, the end mark
  std::vector<std::uint8_t> orig_;      // the row as stored, kept while dirty_ or new_row_
  std::vector<std::uint8_t> scratch_;   // rows read while looking for a visible one
  std::int64_t key_checked_ = 0;        // the last row carries_key found carrying its entry's key
  Cursor read_from_;  // where a read of an order that must run again under the byte starts
  // Rows ahead_first_..ahead_last_ read ahead by a natural-order walk (at ahead_time_).
  std::vector<std::uint8_t> ahead_;
  std::int64_t ahead_first_ = 1, ahead_last_ = 0, ahead_time_ = 0;
  bool dirty_ = false;    // row_ differs from the file
  bool new_row_ = false;  // appended here; its keys are not in the orders yet
  // An append filling its row at once (append_row): the row is not in the file yet and
  // is written with its count at the first flush; the append byte (and, with orders, the
  // index byte in an index session of its own) is held until the append ends.
  bool unpublished_ = false;
  bool append_held_ = false;
  bool append_session_ = false;
  std::vector<std::uint8_t> tail_;  // a new row and the end mark, written in one call
  std::int64_t locked_row_ = 0;
  bool file_locked_ = false;

  std::vector<Order> orders_;
  int active_ = 0;                    // 0: natural order
  int index_lock_ = 0;                // index byte held: 0 none, 1 read, 2 write
  int index_depth_ = 0;               // nested index sessions
  bool lock_reads_ = false;           // readers take the index byte instead of trusting the cache
  bool overtaken_ = false;            // the last read without the index byte met a writer
  bool index_goes_with_row_ = false;  // unlock() is writing the row: it lets the byte go
  bool index_left_for_row_ = false;   // ... and index_end left the byte to it
  bool row_checked_ = false;          // the current row was checked against its entry (index_end)
  std::uint64_t compiled_ = 0;        // expressions compiled so far (keys may have changed)

  std::optional<Expr> filter_expr_;
  std::function<bool(const RowView&)> filter_code_;
  std::string filter_text_;

  bool shared() const { return mode_ == Mode::shared; }
  int field_index(std::string_view name) const override;

  // ---- errors: set error_ and return false
  bool fail(Fault fault, std::string message);
  bool ok() {
    // Every put of a row ends here: an error already clear is left as it is.
    if (error_.fault != Fault::none || !error_.message.empty()) error_ = {};
    return true;
  }
  bool io_fail(const std::string& what);
  // A key or condition that does not compile or does not evaluate: `what` names it
  // ("Erro na chave"), `text` is the expression (empty for code), `reason` the run-time's
  // UTF-8 explanation, turned into code page 850 like the rest of the message.
  bool expression_fail(std::string_view what, std::string_view text, std::string_view reason);
  std::string name() const;  // file name for messages

  // ---- rows
  std::int64_t refresh_count();
  // Rows first..last (record numbers) into one buffer; a short read is a damaged file.
  bool read_rows(std::int64_t first, std::int64_t last, std::vector<std::uint8_t>& into);
  bool read_row(std::int64_t recno, std::vector<std::uint8_t>& into);
  void drop_read_ahead();  // at every write of this table
  // Makes the row current: its bytes (a row's worth) or, without, the bytes already in row_.
  bool position(std::int64_t recno, const std::uint8_t* data);
  bool position(std::int64_t recno);
  void will_change();  // before row_ is changed: keeps the stored row, marks it dirty
  bool load(std::int64_t recno);
  void set_eof();
  bool flush();
  std::vector<std::vector<std::uint8_t>> entries_before_, entries_after_;  // flush's room
  bool write_allowed();
  int visible(const std::uint8_t* data, std::int64_t recno);  // 1 yes, 0 no, -1 error
  bool check_size();
  // Evaluates a row condition (code, or the compiled expression); a failure to evaluate
  // (an RtError, also from code) or a result that is not logical sets error_ and gives
  // false, so no exception leaves an index session or a bulk operation half-way.
  bool check_condition(const std::optional<Expr>& expr,
                       const std::function<bool(const RowView&)>& code, const RowView& row,
                       bool& result);

  // ---- navigation
  bool go_top();
  bool go_bottom();
  bool go_to(std::int64_t recno);
  bool skip(std::int64_t rows);
  bool seek(const Value& key, bool soft);
  bool scan_natural(std::int64_t from, int direction, std::int64_t& found_at);
  bool settle(Order& order, int direction, std::int64_t& found_at);

  // ---- index sessions (the index byte between stations)
  bool index_begin(bool write, bool continuing = false);
  bool index_end(bool write);
  // Runs a read of the active order (body) in one index session; when it ran without the
  // index byte and a writer changed the bag meanwhile, it runs again under the byte from
  // the cursor it began with. continuing: a step of a walk (skip), which trusts a look at
  // the bag's header made less than kRecheckNs ago.
  template <class Body>
  bool read_order(Order& order, Body body, bool continuing = false);
  bool lock_for_read() override;
  bool refresh_bag(Order& order);
  FolderLooks folder_looks_;  // the bags' folders looked at since the index byte was taken
  bool reattach(Order& order);
  bool hold_index_write(bool& took);
  void release_index_write(bool took);
  bool probe_key(const Expr& key, Value& probe);  // the key of a blank row
  bool key_entry(const Expr& key, const BagInfo& info, const RowView& row, std::int64_t recno,
                 std::vector<std::uint8_t>& entry);
  bool make_entry(const Order& order, const RowView& row, std::int64_t recno,
                  std::vector<std::uint8_t>& entry);
  bool sync_cursor(Order& order);
  // Whether the row the cursor's entry led to carries that entry's key: 1 yes; -1 no, the
  // order is damaged (error set); 0 no, but the read ran without the index byte and a
  // writer may be changing the row: the read is to run again under the byte.
  int carries_key(Order& order, const std::uint8_t* data, std::int64_t recno);
  int entry_without_row(Order& order);
  std::vector<std::uint8_t> probe_entry_;
  bool bag_result(BagStatus status, const Order& order);
  std::int64_t entry_recno(const Order& order) const { return entry_recno(order.cursor.entry); }
  static std::int64_t entry_recno(const std::vector<std::uint8_t>& entry);

  // ---- orders
  bool compile(std::string_view text, std::optional<Expr>& out);
  bool build_order(Order& order, std::string key);
  bool write_order(Order& order, std::string key, bool& made);
  bool attach(const std::string& bag_path, std::optional<std::string_view> wanted_key);
  bool bring_up_to_date(Order& order);
  // Puts the keys of rows first..last into the order (a key already there stays once;
  // rows marked deleted have none),
  // leaving out the rows another station holds: it is still appending or changing them
  // and puts their keys in at its own write. upto: the row before the first one left out
  // (last when none).
  bool catch_up(Order& order, std::int64_t first, std::int64_t last, std::int64_t& upto,
                std::vector<std::uint8_t>& data);
  bool flush_bags();
  bool check_order(Order& order, OrderCheck& out);
  // Whole rows with data past the header's count (see IntegrityReport::rows_past_count).
  bool count_rows_past_count(std::int64_t& rows);

  // ---- locks
  bool lock_row();
  bool lock_file();
  void unlock();

  // ---- writing
  bool append_blank();
  bool append_row(const std::function<bool()>& fill);
  // Takes the append byte and the new row's lock and makes the new row current: written
  // blank with its count at once, or (deferred) left to the first flush, the bytes held.
  bool begin_append(bool deferred);
  // The ends of an append filling its row: its index session closed, the bytes it holds
  // let go (the row's with them); abandon: nothing of it written, the table at its end.
  void end_append();
  void abandon_append();
  // Writes the current new row at its place and, when it is not in the file yet, its
  // count after it.
  bool write_new_row(std::uint64_t offset);
  // After a new row's write failed part-way (a full disk), the end mark goes back right
  // after the `count` rows counted and the bytes past it are cut off.
  void cut_after(std::int64_t count);
  // Marks the blank row of an append_blank deleted after its values failed to be written.
  void take_back_blank_row(std::uint64_t offset);
  // flush() without taking back a new row that fails.
  bool write_row();
  // commit() without taking back the row appended last.
  bool commit_all();
  // The new row written last whose commit has not come yet (0 when none).
  std::int64_t uncommitted_new_row_ = 0;
  bool put(int index, const Value& value);
  bool set_deleted(bool deleted);
  bool commit();
  bool rewrite(bool keep_rows);  // pack (true) or zap (false)
  bool pending_replacement();
  bool set_pending_replacement(bool pending, bool forced);
  bool set_pending_stage(std::uint8_t stage, std::int64_t rows_before, bool forced);
  bool pending_mark(std::uint8_t& stage, std::int64_t& rows_before);
};

// A read made from the cached pages without the index byte is checked by the row it
// lands on: its key must be the one of the entry that led to it (a row whose key a writer
// changed meanwhile sends the read again under the byte); a read that lands on no row
// reads the bag's header again at its end instead.
template <class Body>
bool TableImpl::read_order(Order& order, Body body, bool continuing) {
  // Only a read without the index byte runs again; the copy reuses the room of the last.
  const bool may_run_again = shared() && !orders_.empty();
  if (may_run_again) read_from_ = order.cursor;
  auto run = [&] {
    overtaken_ = false;
    key_checked_ = 0;
    if (!index_begin(false, continuing)) return false;
    const bool unlocked = shared() && index_lock_ == 0 && index_depth_ == 1;
    const bool good = body();
    // The row the read made current was checked by carries_key as it landed on it; a row
    // not so checked leaves the check to the bag's header read again at the end.
    if (good && unlocked && index_lock_ == 0 && !eof_ && !order.cursor.at_end &&
        !order.cursor.at_start && key_checked_ == recno_)
      row_checked_ = true;
    return index_end(false) && good;
  };
  if (!run()) return false;
  if (!overtaken_ || !may_run_again) return true;
  // The rows read may be newer than the cached entries that led to them.
  order.cursor = read_from_;
  found_ = false;
  lock_reads_ = true;
  const bool good = run();
  lock_reads_ = false;
  return good;
}

}  // namespace kv::dbf::detail
