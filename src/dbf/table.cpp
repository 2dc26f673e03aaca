// Opening, navigation, field access, writing and locking of a table. In shared mode
// every navigation re-reads the row count from the header and every index use checks
// the bag's generation, so other stations' appends and updates are seen at once; rows
// are written under their row lock (or the file lock), appends under the append byte.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "dbf/table_impl.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::dbf {
namespace detail {

namespace {
constexpr std::size_t kScanBytes = 64u << 10;

bool lock_refused() { return errno == EAGAIN || errno == EACCES; }

}  // namespace

std::size_t NameHash::operator()(std::string_view s) const {
  std::size_t h = 1469598103934665603ull;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 32);
    h = (h ^ u) * 1099511628211ull;
  }
  return h;
}

bool NameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

int RecordView::field_count() const { return static_cast<int>(table_.header_.fields.size()); }

std::string_view RecordView::field_name(int index) const {
  return table_.header_.fields.at(static_cast<std::size_t>(index)).name;
}

Value RecordView::field(int index) const {
  if (index < 0 || index >= field_count()) throw RtError("campo inexistente");
  return decode_field(table_.header_.fields[static_cast<std::size_t>(index)], data_,
                      table_.memo_.get(), table_.header_.page);
}

std::string TableImpl::name() const { return file_part(path_); }

bool TableImpl::fail(Fault fault, std::string message) {
  error_.fault = fault;
  error_.message = std::move(message);
  return false;
}

bool TableImpl::io_fail(const std::string& what) {
  // The cause is errno of the call that failed; when the calls made since cleared it, the
  // table's files still know theirs.
  int e = errno;
  if (e == 0) e = dbf_.last_error();
  return fail(Fault::io,
              cp850("Erro de acesso ao arquivo ") + what + " (" + system_message(e) + ")");
}

bool TableImpl::expression_fail(std::string_view what, std::string_view text,
                                std::string_view reason) {
  std::string message = cp850(what);
  if (!text.empty()) message.append(" ").append(text);
  message.append(": ").append(cp850(reason));
  return fail(Fault::expression, message);
}

int TableImpl::field_index(std::string_view name) const {
  if (!names_) return -1;
  auto it = names_->find(name);
  return it == names_->end() ? -1 : it->second;
}

std::unique_ptr<TableImpl> TableImpl::open(const std::string& given, Mode mode,
                                           const Settings* settings, Error& error, Opened at) {
  auto t = std::make_unique<TableImpl>();
  t->settings_ = settings ? settings : &t->own_settings_;
  t->mode_ = mode;
  // The name as given when a table is there (one look), else the one of another case.
  std::string path = with_extension(given, ".DBF");
  FileKind kind = file_kind(path);
  if (kind != FileKind::regular) {
    path = resolve_case(path);
    kind = file_kind(path);
  }
  t->path_ = path;
  auto fail = [&](Fault f, std::string m) {
    error.fault = f;
    error.message = std::move(m);
    return nullptr;
  };
  if (kind != FileKind::regular) {
    if (kind == FileKind::missing)
      return fail(Fault::missing, cp850("Arquivo não existe: ") + t->name());
    errno = kind_errno(kind);
    t->io_fail(t->name());
    error = t->error_;
    return nullptr;
  }
  // The open lock must sit on the file the name names now: a pack elsewhere may have
  // renamed a new file over it between our open and our lock.
  for (int attempt = 0;; ++attempt) {
    int e = 0;
    t->dbf_ = File::open_existing(path, t->read_only_, e, attempt == 0);
    t->dbf_.map_reads();
    if (!t->dbf_.is_open()) {
      errno = e;
      if (e == ENOENT) return fail(Fault::missing, cp850("Arquivo não existe: ") + t->name());
      t->io_fail(t->name());
      error = t->error_;
      return nullptr;
    }
    bool write_lock = mode == Mode::exclusive;
    if (write_lock && t->read_only_)
      return fail(Fault::read_only, cp850("Arquivo somente para leitura: ") + t->name());
    if (!t->dbf_.try_lock(kOpenLock, 1, write_lock)) {
      if (lock_refused())
        return fail(Fault::busy, cp850("Arquivo em uso por outra estação: ") + t->name());
      t->io_fail(t->name());
      error = t->error_;
      return nullptr;
    }
    if (t->dbf_.same_file_as(path)) break;
    if (attempt == 10)
      return fail(Fault::busy, cp850("Arquivo em uso por outra estação: ") + t->name());
  }
  if (!t->finish_open(error, false, at)) return nullptr;
  return t;
}

std::unique_ptr<TableImpl> TableImpl::from_open_file(const std::string& path, File file,
                                                     TableHeader header,
                                                     std::shared_ptr<const FieldNames> names,
                                                     const Settings* settings, Error& error) {
  auto t = std::make_unique<TableImpl>();
  t->settings_ = settings ? settings : &t->own_settings_;
  t->mode_ = Mode::exclusive;
  t->path_ = path;
  t->dbf_ = std::move(file);
  t->dbf_.map_reads();
  t->names_ = std::move(names);
  t->header_ = std::move(header);
  t->count_ = t->header_.records;
  if (!t->finish_open(error, true)) return nullptr;
  return t;
}

bool TableImpl::finish_open(Error& error, bool written, Opened at) {
  auto fail = [&](Fault f, std::string m) {
    error.fault = f;
    error.message = std::move(m);
    return false;
  };
  std::string why;
  bool io = false;
  // A header given was written by this program a moment ago, its file held since: its
  // count and size are known.
  if (!written && !read_header(dbf_, header_, why, io)) {
    if (io) {
      io_fail(name());
      error = error_;
      return false;
    }
    return fail(Fault::damaged, cp850("Arquivo danificado: ") + name() + " (" + why + ")");
  }
  if (!written) {
    auto names = std::make_shared<FieldNames>();
    for (std::size_t i = 0; i < header_.fields.size(); ++i)
      names->emplace(header_.fields[i].name, static_cast<int>(i));
    names_ = std::move(names);
  }
  blank_row(header_.fields, blank_);
  blank_.resize(header_.record_size, ' ');
  appended_ = blank_;
  appended_.push_back(kEndOfFile);
  if (header_.version == kVersionMemo || header_.has_memo()) {
    std::string memo = resolve_case(memo_path_for(path_));
    int e = 0;
    memo_ = Memo::open(memo, e);
    if (!memo_ && header_.has_memo()) {
      if (e == ENOENT)
        return fail(Fault::missing, cp850("Arquivo de memorandos não existe: ") + file_part(memo));
      errno = e;
      io_fail(file_part(memo));
      error = error_;
      return false;
    }
  }
  if (!written && !check_size()) {
    error = error_;
    return false;
  }
  if (at == Opened::at_end) {
    set_eof();
    bof_ = false;
  } else {
    go_top();
  }
  if (error_) {
    error = error_;
    return false;
  }
  error = {};
  return true;
}

// The header's row count against the file size. Fewer bytes than the count needs: the
// file was cut, which is reported and never "fixed" by forgetting rows. Bytes past the
// counted rows (the blank row of an append that died before writing the count, or
// anything else) are never taken as rows and the count is never rewritten here: only an
// explicit repair() looks at them. The count is read before the size, and appends write
// their row before the count, so no lock is needed.
bool TableImpl::check_size() {
  const std::uint64_t hs = header_.header_size, rs = header_.record_size;
  std::uint32_t records = 0;
  if (!read_count(dbf_, records)) return io_fail(name());
  header_.records = records;
  count_ = records;
  auto size = dbf_.size();
  if (size < 0) return io_fail(name());
  auto whole =
      size < static_cast<std::int64_t>(hs) ? 0 : (static_cast<std::uint64_t>(size) - hs) / rs;
  if (whole < records)
    return fail(Fault::damaged, cp850("Arquivo danificado: ") + name() + " (" +
                                    std::to_string(records) + cp850(" registros no cabeçalho, ") +
                                    std::to_string(whole) + cp850(" no arquivo)"));
  return true;
}

TableImpl::~TableImpl() {
  // Closing writes what is pending; the descriptor's close releases every lock.
  if (dbf_.is_open()) {
    flush();
    flush_bags();
  }
}

std::int64_t TableImpl::refresh_count() {
  if (shared()) {
    std::uint32_t n = 0;
    if (read_count(dbf_, n)) count_ = n;
  }
  return count_;
}

bool TableImpl::read_rows(std::int64_t first, std::int64_t last, std::vector<std::uint8_t>& into) {
  const std::size_t rs = header_.record_size;
  const std::size_t bytes = static_cast<std::size_t>(last - first + 1) * rs;
  into.resize(bytes);
  const std::uint64_t offset = header_.header_size + static_cast<std::uint64_t>(first - 1) * rs;
  auto n = dbf_.read_at(into.data(), bytes, offset);
  // Every row starts with its deletion flag. A file cut short by another program under
  // the mapping shows zero bytes up to the end of its last page: such a row is read
  // again by the system call, which tells how much of it the file still holds.
  if (bytes >= rs && n == static_cast<std::int64_t>(bytes) && into[bytes - rs] != ' ' &&
      into[bytes - rs] != '*')
    n = dbf_.read_unmapped(into.data(), bytes, offset);
  if (n < 0) return io_fail(name());
  if (n < static_cast<std::int64_t>(bytes))
    return fail(Fault::damaged,
                cp850("Arquivo danificado: ") + name() + cp850(" (registro incompleto)"));
  return true;
}

void TableImpl::drop_read_ahead() {
  ahead_first_ = 1;
  ahead_last_ = 0;
}

bool TableImpl::read_row(std::int64_t recno, std::vector<std::uint8_t>& into) {
  return read_rows(recno, recno, into);
}

bool TableImpl::position(std::int64_t recno, const std::uint8_t* data) {
  row_.assign(data, data + header_.record_size);
  return position(recno);
}

bool TableImpl::position(std::int64_t recno) {
  recno_ = recno;
  eof_ = false;
  dirty_ = false;
  new_row_ = false;
  return true;
}

bool TableImpl::load(std::int64_t recno) {
  if (!read_row(recno, scratch_)) return false;
  row_.swap(scratch_);
  return position(recno);
}

void TableImpl::set_eof() {
  refresh_count();
  recno_ = count_ + 1;
  row_ = blank_;
  eof_ = true;
  dirty_ = false;
  new_row_ = false;
  if (active_ > 0) {
    auto& c = orders_[static_cast<std::size_t>(active_ - 1)].cursor;
    c.at_end = true;
    c.at_start = false;
  }
}

bool TableImpl::check_condition(const std::optional<Expr>& expr,
                                const std::function<bool(const RowView&)>& code, const RowView& row,
                                bool& result) {
  result = true;
  if (!code && !expr) return true;
  const std::string_view text = expr ? std::string_view(expr->text()) : std::string_view();
  try {
    if (code) {
      result = code(row);
      return true;
    }
    Value v = expr->eval(row);
    if (!v.is_logical())
      return fail(Fault::expression, cp850("Condição não lógica: ") + std::string(text));
    result = v.as_logical();
    return true;
  } catch (const RtError& e) {
    return expression_fail("Erro na condição", text, e.what());
  }
}

int TableImpl::visible(const std::uint8_t* data, std::int64_t recno) {
  if (settings_->hide_deleted && data[0] == '*') return 0;
  if (!filter_expr_ && !filter_code_) return 1;
  RecordView view(*this, data, recno);
  bool pass = false;
  if (!check_condition(filter_expr_, filter_code_, view, pass)) return -1;
  return pass ? 1 : 0;
}

// First visible row from `from` walking in the direction. found_at = 0 when none.
// Through the mapping each row is copied once, straight from the file's cached pages into
// the buffer it is checked in, which then becomes the current row: a chunk copied ahead
// first would copy every row twice. Read by system calls (the mapping off), the file is
// read ahead in chunks so a walk costs a call per chunk rather than per row; those rows
// serve the next steps while they are fresh: in exclusive mode until this table writes,
// in shared mode for kRecheckNs after they were read.
bool TableImpl::scan_natural(std::int64_t from, int direction, std::int64_t& found_at) {
  found_at = 0;
  std::int64_t r = from;
  // The count is read again only when the walk passes the end known so far.
  if (direction > 0 && r > count_) refresh_count();
  if (dbf_.reads_mapped()) {
    while (r >= 1 && r <= count_) {
      if (!read_row(r, scratch_)) return false;
      const int v = visible(scratch_.data(), r);
      if (v < 0) return false;
      if (v == 1) {
        found_at = r;
        row_.swap(scratch_);
        return position(r);
      }
      r += direction;
      if (direction > 0 && r > count_) refresh_count();
    }
    return true;
  }
  const std::int64_t rs = header_.record_size;
  std::int64_t per_chunk = std::max<std::int64_t>(1, static_cast<std::int64_t>(kScanBytes) / rs);
  while (r >= 1 && r <= count_) {
    if (r < ahead_first_ || r > ahead_last_ ||
        (shared() && steady_ns() - ahead_time_ >= kRecheckNs)) {
      const std::int64_t first = direction > 0 ? r : std::max<std::int64_t>(1, r - per_chunk + 1);
      const std::int64_t last = direction > 0 ? std::min(count_, r + per_chunk - 1) : r;
      drop_read_ahead();
      if (!read_rows(first, last, ahead_)) {
        // A chunk the file no longer holds whole (cut short by another program) is read
        // again a row at a time: the rows it still holds are walked, and the first one
        // gone is the one reported.
        if (first == last) return false;
        per_chunk = 1;
        continue;
      }
      ahead_first_ = first;
      ahead_last_ = last;
      if (shared()) ahead_time_ = steady_ns();
    }
    const std::int64_t first = ahead_first_, last = std::min(ahead_last_, count_);
    for (; r >= first && r <= last; r += direction) {
      const std::uint8_t* data = ahead_.data() + (r - first) * rs;
      int v = visible(data, r);
      if (v < 0) return false;
      if (v == 1) {
        found_at = r;
        return position(r, data);
      }
    }
    if (direction > 0 && r > count_) refresh_count();
  }
  return true;
}

std::int64_t TableImpl::entry_recno(const std::vector<std::uint8_t>& e) {
  const std::size_t n = e.size();
  if (n < 4) return 0;
  return (static_cast<std::int64_t>(e[n - 4]) << 24) | (e[n - 3] << 16) | (e[n - 2] << 8) |
         e[n - 1];
}

int TableImpl::carries_key(Order& order, const std::uint8_t* data, std::int64_t recno) {
  RecordView view(*this, data, recno);
  if (!make_entry(order, view, recno, probe_entry_)) return -1;
  if (probe_entry_ == order.cursor.entry) {
    key_checked_ = recno;
    return 1;
  }
  if (shared() && index_lock_ == 0) {
    overtaken_ = true;
    return 0;
  }
  bag_result(BagStatus::damaged, order);
  return -1;
}

// An entry of the order names a row the table does not have. Read without the index
// byte, the count may have moved under the read: it runs again under the byte (0).
// Otherwise the order is damaged: it is reported and rebuilt at its next use (-1),
// never passed over, as its other entries may be missing too.
int TableImpl::entry_without_row(Order& order) {
  if (shared() && index_lock_ == 0) {
    overtaken_ = true;
    return 0;
  }
  bag_result(BagStatus::damaged, order);
  return -1;
}

// From the cursor's entry, walks the order in the direction until a visible row, which
// becomes current. found_at = 0 when an end of the order was reached (or when the row
// reached did not carry its key while reading without the index byte: the read then
// runs again under the byte).
bool TableImpl::settle(Order& order, int direction, std::int64_t& found_at) {
  found_at = 0;
  std::vector<std::uint8_t>& data = scratch_;
  for (;;) {
    if (order.cursor.at_end || order.cursor.at_start) return true;
    std::int64_t r = entry_recno(order);
    if (r > count_) refresh_count();
    if (r < 1 || r > count_) return entry_without_row(order) == 0;
    if (!read_row(r, data)) return false;
    const int v = visible(data.data(), r);
    if (v < 0) return false;
    if (v == 1) {
      const int carried = carries_key(order, data.data(), r);
      if (carried < 0) return false;
      if (carried == 0) return true;
      found_at = r;
      row_.swap(data);
      return position(r);
    }
    BagStatus s = direction > 0 ? order.bag->next(order.cursor) : order.bag->prev(order.cursor);
    if (!bag_result(s, order)) return false;
  }
}

bool TableImpl::go_top() {
  if (!flush()) return false;
  found_ = false;
  bof_ = false;
  std::int64_t hit = 0;
  if (active_ > 0) {
    Order& o = orders_[static_cast<std::size_t>(active_ - 1)];
    if (!read_order(o, [&] { return bag_result(o.bag->first(o.cursor), o) && settle(o, +1, hit); }))
      return false;
  } else if (!scan_natural(1, +1, hit)) {
    return false;
  }
  if (hit == 0) {
    set_eof();
    bof_ = true;
  }
  return ok();
}

bool TableImpl::go_bottom() {
  if (!flush()) return false;
  found_ = false;
  if (active_ == 0) refresh_count();
  bof_ = false;
  std::int64_t hit = 0;
  if (active_ > 0) {
    Order& o = orders_[static_cast<std::size_t>(active_ - 1)];
    if (!read_order(o, [&] { return bag_result(o.bag->last(o.cursor), o) && settle(o, -1, hit); }))
      return false;
  } else if (!scan_natural(count_, -1, hit)) {
    return false;
  }
  if (hit == 0) {
    set_eof();
    bof_ = true;
  }
  return ok();
}

bool TableImpl::go_to(std::int64_t recno) {
  if (!flush()) return false;
  found_ = false;
  if (recno > count_) refresh_count();
  bof_ = false;
  if (recno < 1 || recno > count_) {
    set_eof();
    return ok();
  }
  if (!load(recno)) return false;
  if (active_ > 0 && !sync_cursor(orders_[static_cast<std::size_t>(active_ - 1)])) return false;
  return ok();
}

bool TableImpl::skip(std::int64_t rows) {
  if (!flush()) return false;
  found_ = false;
  if (rows == 0) {
    if (!eof_ && !load(recno_)) return false;
    return ok();
  }
  const int direction = rows > 0 ? 1 : -1;
  std::int64_t steps = rows > 0 ? rows : -rows;
  if (direction > 0 && eof_) return ok();
  bool reached_end = false;
  if (active_ > 0) {
    Order& o = orders_[static_cast<std::size_t>(active_ - 1)];
    auto steps_in_order = [&] {
      reached_end = false;
      bool good = true;
      for (std::int64_t i = 0; good && i < steps; ++i) {
        BagStatus s = direction > 0 ? o.bag->next(o.cursor) : o.bag->prev(o.cursor);
        std::int64_t hit = 0;
        good = bag_result(s, o) && settle(o, direction, hit);
        if (good && hit == 0) {
          reached_end = true;
          break;
        }
      }
      if (good && reached_end && direction < 0) {
        std::int64_t hit = 0;
        good = bag_result(o.bag->first(o.cursor), o) && settle(o, +1, hit);
        if (good && hit == 0) set_eof();
      }
      return good;
    };
    if (!read_order(o, steps_in_order, true)) return false;
  } else {
    if (eof_) refresh_count();
    std::int64_t from = eof_ ? count_ : recno_ + direction;
    for (std::int64_t i = 0; i < steps; ++i) {
      std::int64_t hit = 0;
      if (!scan_natural(from, direction, hit)) return false;
      if (hit == 0) {
        reached_end = true;
        break;
      }
      from = hit + direction;
    }
    if (reached_end && direction < 0) {
      std::int64_t hit = 0;
      if (!scan_natural(1, +1, hit)) return false;
      if (hit == 0) set_eof();
    }
  }
  bof_ = false;
  if (reached_end) {
    if (direction > 0)
      set_eof();
    else
      bof_ = true;
  }
  return ok();
}

bool TableImpl::seek(const Value& key, bool soft) {
  if (!flush()) return false;
  if (active_ == 0) return fail(Fault::argument, cp850("Nenhuma ordem ativa: ") + name());
  bof_ = false;
  found_ = false;
  Order& o = orders_[static_cast<std::size_t>(active_ - 1)];
  std::int64_t hit = 0;
  auto search = [&] {
    hit = 0;
    const BagInfo& info = o.bag->info();
    std::vector<std::uint8_t> target(static_cast<std::size_t>(o.bag->entry_size()), 0);
    std::size_t prefix = 0;
    bool typed = true;
    auto put_text = [&](const std::string& s) {
      prefix = std::min<std::size_t>(s.size(), static_cast<std::size_t>(info.key_length));
      std::memcpy(target.data(), s.data(), prefix);
    };
    switch (info.key_type) {
      case 'C':
        if (key.is_text())
          put_text(key.as_text());
        else
          typed = false;
        break;
      case 'N':
        if (key.is_number()) {
          encode_number_key(key.as_number(), target.data());
          prefix = 8;
        } else {
          typed = false;
        }
        break;
      case 'D':
        if (key.is_date())
          put_text(DTOS(key.as_date()));
        else if (key.is_text())
          put_text(key.as_text());
        else
          typed = false;
        break;
      default:
        if (key.is_logical()) {
          target[0] = key.as_logical() ? 'T' : 'F';
          prefix = 1;
        } else {
          typed = false;
        }
    }
    if (!typed)
      return fail(Fault::value, cp850("Tipo da chave de busca difere do índice: ") + name());
    bool good = bag_result(o.bag->lower_bound(target.data(), o.cursor), o);
    std::vector<std::uint8_t>& data = scratch_;
    while (good && !o.cursor.at_end) {
      bool match = std::memcmp(o.cursor.entry.data(), target.data(), prefix) == 0;
      if (!match && !soft) break;
      std::int64_t r = entry_recno(o);
      if (r > count_) refresh_count();
      if (r < 1 || r > count_) {
        if (entry_without_row(o) < 0) return false;
        break;
      }
      good = read_row(r, data);
      const int v = good ? visible(data.data(), r) : -1;
      if (v < 0) return false;
      if (v == 1) {
        const int carried = carries_key(o, data.data(), r);
        if (carried < 0) return false;
        if (carried == 0) break;
        hit = r;
        found_ = match;
        row_.swap(data);
        position(r);
        break;
      }
      good = bag_result(o.bag->next(o.cursor), o);
    }
    return good;
  };
  if (!read_order(o, search)) return false;
  if (hit == 0) set_eof();
  return ok();
}

bool TableImpl::write_allowed() {
  if (read_only_) return fail(Fault::read_only, cp850("Arquivo somente para leitura: ") + name());
  if (eof_) return fail(Fault::argument, cp850("Sem registro corrente: ") + name());
  if (shared() && !file_locked_ && locked_row_ != recno_)
    return fail(Fault::not_locked, cp850("Registro não bloqueado: ") + name());
  return true;
}

bool TableImpl::put(int index, const Value& value) {
  if (index < 0 || index >= static_cast<int>(header_.fields.size()))
    return fail(Fault::argument, cp850("Campo inexistente em ") + name());
  if (!write_allowed()) return false;
  const Field& f = header_.fields[static_cast<std::size_t>(index)];
  if (f.type == 'M') {
    if (!value.is_text())
      return fail(Fault::value, cp850("Tipo de valor inválido para o campo ") + f.name);
    if (!memo_) return fail(Fault::missing, cp850("Arquivo de memorandos não existe: ") + name());
    std::uint32_t block = 0;
    const std::string& text = value.as_text();
    if (!text.empty()) {
      if (text.find(static_cast<char>(kEndOfFile)) != std::string::npos)
        return fail(Fault::value,
                    cp850("Texto com caractere de fim de arquivo no campo ") + f.name);
      // The append byte guards the memo's end too; an append filling its row holds it.
      const bool take = shared() && !append_held_;
      if (take && !dbf_.wait_lock(kAppendLock, 1, true)) return io_fail(name());
      bool written = memo_->write(header_.page.to_table_text(text), block);
      if (take) dbf_.unlock(kAppendLock, 1);
      if (!written) return io_fail(memo_->path());
    }
    will_change();
    set_memo_block(f, block, row_.data());
    return ok();
  }
  std::string why;
  will_change();
  if (!encode_field(f, value, row_.data(), why, header_.page)) return fail(Fault::value, why);
  return ok();
}

void TableImpl::will_change() {
  if (!dirty_ && !new_row_) orig_ = row_;
  dirty_ = true;
}

bool TableImpl::set_deleted(bool deleted) {
  if (!write_allowed()) return false;
  will_change();
  row_[0] = deleted ? '*' : ' ';
  dirty_ = true;
  return ok();
}

bool TableImpl::catch_up(Order& order, std::int64_t first, std::int64_t last, std::int64_t& upto,
                         std::vector<std::uint8_t>& data) {
  upto = last;
  std::vector<std::uint8_t> entry;
  for (std::int64_t r = first; r <= last; ++r) {
    if (shared() && dbf_.written_elsewhere(kRowLockBase + static_cast<std::uint64_t>(r), 1)) {
      upto = std::min(upto, r - 1);
      continue;
    }
    if (!read_row(r, data)) return false;
    if (data[0] == '*') continue;  // a marked row has no entries
    RecordView view(*this, data.data(), r);
    if (!make_entry(order, view, r, entry) || !bag_result(order.bag->insert(entry.data()), order))
      return false;
  }
  return true;
}

// Writes the current row when it changed. When a key of an attached order changed (or
// the row is new), the order entries and the row are written in one index session, so
// a reader under the index lock never sees one without the other.
bool TableImpl::flush() {
  if (eof_ || (!dirty_ && !new_row_)) return true;
  if (write_row()) return true;
  // The blank row of an append_blank whose values could not be written, whatever step
  // failed (the orders, the row, a full disk), goes: a failed write leaves no extra row.
  if (new_row_ && !unpublished_)
    take_back_blank_row(header_.header_size +
                        static_cast<std::uint64_t>(recno_ - 1) * header_.record_size);
  return false;
}

bool TableImpl::write_row() {
  const std::size_t n = orders_.size();
  // The entries of the row as stored and as it is now, per order, in room kept for the
  // next row.
  auto& before = entries_before_;
  auto& after = entries_after_;
  before.resize(n);
  after.resize(n);
  bool keys_changed = false;
  // The entries of a row as stored: a new row is stored blank, and the blank row's
  // entries are in an order only when the order's bag changed since the append (a station
  // built it again, reading every row): only then are they computed, to take them out.
  auto stored_entry = [&](std::size_t i) {
    RecordView old_view(*this, orig_.data(), recno_);
    return make_entry(orders_[i], old_view, recno_, before[i]);
  };
  auto blank_may_be_in = [&](const Order& o) {
    return !o.appended || o.bag->info().generation != o.appended_generation;
  };
  // The orders hold the rows not marked deleted: a mark takes the row's entries out of
  // them, a recall puts them back (a new row is stored blank, so unmarked; one not in
  // the file yet has no entries).
  const bool live_before = new_row_ ? !unpublished_ : orig_[0] != '*';
  const bool live_after = row_[0] != '*';
  auto compute = [&]() {
    RecordView new_view(*this, row_.data(), recno_);
    keys_changed = new_row_ || live_before != live_after;
    for (std::size_t i = 0; i < n; ++i) {
      if (!make_entry(orders_[i], new_view, recno_, after[i])) return false;
      if (new_row_) continue;
      if (!stored_entry(i)) return false;
      keys_changed = keys_changed || before[i] != after[i];
    }
    return true;
  };
  if (!compute()) return false;
  const std::uint64_t offset =
      header_.header_size + static_cast<std::uint64_t>(recno_ - 1) * header_.record_size;
  drop_read_ahead();
  if (!keys_changed) {
    if (!write_new_row(offset)) return false;
  } else {
    const std::uint64_t compiled = compiled_;
    if (!index_begin(true)) return false;
    // The entries again only when catching up with other stations compiled a key anew.
    bool good = compiled == compiled_ || compute();
    std::vector<std::uint8_t> caught;
    for (std::size_t i = 0; good && i < n; ++i) {
      Order& o = orders_[i];
      if (new_row_) {
        const bool take_blank = !unpublished_ && blank_may_be_in(o);
        // Only the new row's entries (and those of rows caught up below) go in, past the
        // rows the bag counts as taken in: written after the row, they need no
        // half-written mark while they stay in one page (Bag::allow_unmarked).
        if (shared() && !take_blank && o.bag->info().indexed_records < recno_)
          o.bag->allow_unmarked();
        if (take_blank) good = stored_entry(i) && bag_result(o.bag->erase(before[i].data()), o);
        if (live_after) good = good && bag_result(o.bag->insert(after[i].data()), o);
      } else if (before[i] != after[i] || live_before != live_after) {
        // The stored entry goes even from a row marked before: a bag built by an earlier
        // version holds the entries of marked rows too, and one left with the old key
        // would name a row that no longer carries it.
        good = bag_result(o.bag->erase(before[i].data()), o) &&
               (!live_after || bag_result(o.bag->insert(after[i].data()), o));
      }
      // Rows appended between the bag's mark and this one by stations that died before
      // writing them never reach the orders otherwise: the mark would pass them.
      const std::int64_t mark = o.bag->info().indexed_records;
      if (good && new_row_ && mark < recno_) {
        std::int64_t upto = recno_ - 1;
        good = catch_up(o, mark + 1, recno_ - 1, upto, caught);
        if (good)
          o.bag->note_indexed(static_cast<std::uint32_t>(upto == recno_ - 1 ? recno_ : upto));
      }
    }
    // Between stations the orders' pages reach the disk before the row, so a failure
    // writing them (a full disk) leaves the row as it was. The bags stay marked
    // half-written until the row is written too (index_end clears the mark), so a station
    // killed in between leaves bags that are rebuilt at their next use, never an entry
    // whose row still holds the old key. The one page of a new row's entries is written
    // after the row instead, unmarked (index_end): a station killed before it leaves a
    // row the next append or attachment catches up. A row that fails to be written takes
    // its keys back out of the orders, as does a row not written because an order
    // failed first: the orders' pages written at the end of the session are then the
    // ones before.
    if (good && index_lock_ == 2)
      for (auto& o : orders_)
        if (good && o.bag->has_changes()) good = bag_result(o.bag->write_pages(), o);
    if (good && !write_new_row(offset)) good = false;
    if (!good) {
      const Error failure = error_;
      for (std::size_t i = 0; i < n; ++i) {
        Order& o = orders_[i];
        if (!new_row_ && before[i] == after[i] && live_before == live_after) continue;
        // The row on disk is the one before (a new row: its blank row, or none).
        const bool known = !new_row_ || unpublished_ || stored_entry(i);
        if (!known || (live_after && !bag_result(o.bag->erase(after[i].data()), o)) ||
            (live_before && !bag_result(o.bag->insert(before[i].data()), o)))
          o.broken = true;
      }
      error_ = failure;
    }
    if (good && new_row_) uncommitted_new_row_ = recno_;
    if (good && new_row_ && write_step_hook) write_step_hook(WriteStep::row_written);
    const bool ended = index_end(true);
    if (!ended || !good) return false;
  }
  dirty_ = false;
  new_row_ = false;
  if (active_ > 0) {
    auto& c = orders_[static_cast<std::size_t>(active_ - 1)].cursor;
    c.entry = after[static_cast<std::size_t>(active_ - 1)];
    c.version = ~0ull;
    c.at_end = c.at_start = false;
  }
  return true;
}

// The blank row an append_blank wrote, whose values could not be written (a full disk):
// marked deleted in place (one byte over a byte the file has, which needs no room), so the
// failed write leaves no extra row, and its values are given up, so that no later write of
// the row (an unlock, the next navigation) brings it in after all. The failure stays the
// one reported.
void TableImpl::take_back_blank_row(std::uint64_t offset) {
  const Error why = error_;
  const std::uint8_t mark = '*';
  if (dbf_.write_at(&mark, 1, offset)) {
    row_ = blank_;
    row_[0] = mark;
    orig_ = row_;
    dirty_ = false;
    new_row_ = false;
  }
  error_ = why;
}

bool TableImpl::lock_row() {
  if (!shared()) return ok();
  if (eof_) return fail(Fault::argument, cp850("Sem registro corrente: ") + name());
  if (!flush()) return false;
  if (file_locked_ || locked_row_ == recno_) return ok();
  if (locked_row_ != 0) {
    dbf_.unlock(kRowLockBase + static_cast<std::uint64_t>(locked_row_), 1);
    locked_row_ = 0;
  }
  if (!dbf_.try_lock(kRowLockBase + static_cast<std::uint64_t>(recno_), 1, true)) {
    if (lock_refused())
      return fail(Fault::busy, cp850("Registro em uso por outra estação: ") + name());
    return io_fail(name());
  }
  locked_row_ = recno_;
  // The row may have changed while it was not ours: work on what is stored now.
  if (!load(recno_)) return false;
  if (active_ > 0 && !sync_cursor(orders_[static_cast<std::size_t>(active_ - 1)])) return false;
  return ok();
}

bool TableImpl::lock_file() {
  if (!shared()) return ok();
  if (!flush()) return false;
  if (file_locked_) return ok();
  if (!dbf_.try_lock(kRowLockBase, kRowLockSpan, true)) {
    if (lock_refused())
      return fail(Fault::busy, cp850("Arquivo bloqueado por outra estação: ") + name());
    return io_fail(name());
  }
  file_locked_ = true;
  locked_row_ = 0;  // the file lock covers the row byte this table held
  if (!eof_) {
    if (!load(recno_)) return false;
    if (active_ > 0 && !sync_cursor(orders_[static_cast<std::size_t>(active_ - 1)])) return false;
  }
  return ok();
}

void TableImpl::unlock() {
  // A failed write stays reported in error_; the locks go in any case. The index byte a
  // write of the row held is let go with the row's byte (or the file's) in one call: the
  // bytes between them are no lock's.
  index_goes_with_row_ = true;
  if (flush()) error_ = {};
  index_goes_with_row_ = false;
  const bool index_left = std::exchange(index_left_for_row_, false);
  if (!shared()) return;
  std::uint64_t from = 0, to = 0;  // the bytes to let go, [from, to)
  if (file_locked_) {
    from = kRowLockBase;
    to = kRowLockBase + kRowLockSpan;
    file_locked_ = false;
  } else if (locked_row_ != 0) {
    from = kRowLockBase + static_cast<std::uint64_t>(locked_row_);
    to = from + 1;
  }
  if (index_left) {
    from = kIndexLock;
    to = std::max(to, kIndexLock + 1);
  }
  if (to > from) dbf_.unlock(from, to - from);
  locked_row_ = 0;
}

// Appends take the append byte, re-read the count, lock the new row (refused while
// another station holds the file lock), write the row and the new count, and let the
// byte go: several stations appending at once never write the same row. append_blank
// writes a blank row and its count at once and lets the byte go; an append filling its
// row keeps the byte (and, with orders, the index byte, taken with it in one call) until
// its row, written before its count, is in: no station sees the row counted before its
// bytes are there, nor its number taken by another.
bool TableImpl::begin_append(bool deferred) {
  uncommitted_new_row_ = 0;
  if (read_only_) return fail(Fault::read_only, cp850("Arquivo somente para leitura: ") + name());
  if (!flush()) return false;
  const std::uint64_t hs = header_.header_size, rs = header_.record_size;
  const std::vector<std::uint8_t>& data = appended_;
  drop_read_ahead();
  std::int64_t n = 0;
  if (shared()) {
    if (!file_locked_ && locked_row_ != 0) {
      dbf_.unlock(kRowLockBase + static_cast<std::uint64_t>(locked_row_), 1);
      locked_row_ = 0;
    }
    // The index byte follows the append byte: both in one wait.
    const bool with_index = deferred && !orders_.empty() && index_depth_ == 0;
    const std::uint64_t held = with_index ? 2 : 1;
    if (!dbf_.wait_lock(kAppendLock, held, true)) return io_fail(name());
    n = refresh_count();
    const std::uint64_t row_byte = kRowLockBase + static_cast<std::uint64_t>(n + 1);
    if (!file_locked_ && !dbf_.try_lock(row_byte, 1, true)) {
      bool refused = lock_refused();
      dbf_.unlock(kAppendLock, held);
      if (refused)
        return fail(Fault::busy, cp850("Arquivo bloqueado por outra estação: ") + name());
      return io_fail(name());
    }
    if (deferred) {
      append_held_ = true;
      if (with_index) {
        // An index session of the append's own, so nothing done while the row is filled
        // lets the byte go; the row's write runs inside it.
        append_session_ = true;
        index_lock_ = 2;
        index_depth_ = 1;
      }
    } else {
      bool written =
          dbf_.write_at(data.data(), data.size(), hs + static_cast<std::uint64_t>(n) * rs) &&
          write_count(dbf_, static_cast<std::uint32_t>(n + 1));
      if (!written) {
        cut_after(n);
        io_fail(name());
        if (!file_locked_) dbf_.unlock(row_byte, 1);
        dbf_.unlock(kAppendLock, 1);
        return false;
      }
      dbf_.unlock(kAppendLock, 1);
    }
    if (!file_locked_) locked_row_ = n + 1;
  } else {
    n = count_;
    if (!deferred &&
        (!dbf_.write_at(data.data(), data.size(), hs + static_cast<std::uint64_t>(n) * rs) ||
         !write_count(dbf_, static_cast<std::uint32_t>(n + 1)))) {
      cut_after(n);
      return io_fail(name());
    }
  }
  if (!deferred) {
    count_ = n + 1;
    header_.records = static_cast<std::uint32_t>(count_);
  }
  position(n + 1, blank_.data());
  orig_ = blank_;
  new_row_ = true;
  unpublished_ = deferred;
  bof_ = false;
  found_ = false;
  // What each order's bag was as the row was appended: unchanged at the row's write, no
  // station can have put the blank row's entries in.
  for (auto& o : orders_) {
    o.appended = true;
    o.appended_generation = o.bag->info().generation;
  }
  if (active_ > 0) {
    Order& o = orders_[static_cast<std::size_t>(active_ - 1)];
    RecordView view(*this, row_.data(), recno_);
    if (!make_entry(o, view, recno_, o.cursor.entry)) {
      if (deferred) abandon_append();
      return false;
    }
    o.cursor.version = ~0ull;
    o.cursor.at_end = o.cursor.at_start = false;
  }
  return ok();
}

bool TableImpl::append_blank() { return begin_append(false); }

bool TableImpl::write_new_row(std::uint64_t offset) {
  if (!unpublished_) {
    if (!dbf_.write_at(row_.data(), row_.size(), offset)) return io_fail(name());
    return true;
  }
  // The row with the end mark after it, then the count that makes it the table's.
  tail_.resize(row_.size() + 1);
  std::memcpy(tail_.data(), row_.data(), row_.size());
  tail_[row_.size()] = kEndOfFile;
  if (!dbf_.write_at(tail_.data(), tail_.size(), offset) ||
      !write_count(dbf_, static_cast<std::uint32_t>(recno_))) {
    cut_after(recno_ - 1);
    return io_fail(name());
  }
  unpublished_ = false;
  count_ = recno_;
  header_.records = static_cast<std::uint32_t>(count_);
  return true;
}

// Only the station holding the append byte (or the table alone) writes past the count, so
// the bytes cut are the failed row's own. Readers that go by the end mark rather than the
// count (another program reading the folder) would take them for one more row.
void TableImpl::cut_after(std::int64_t count) {
  const int cause = errno;
  const std::uint64_t end =
      header_.header_size + static_cast<std::uint64_t>(count) * header_.record_size;
  const std::uint8_t mark = kEndOfFile;
  // The mark goes where the file already has its bytes, so a full disk takes it.
  // The write has already failed and its cause is what is reported (errno kept): cutting
  // back is all that is left to try.
  if (dbf_.write_at(&mark, 1, end))
    static_cast<void>(dbf_.truncate(end + 1));
  else
    static_cast<void>(dbf_.truncate(end));
  errno = cause;
}

bool TableImpl::append_row(const std::function<bool()>& fill) {
  if (!begin_append(true)) return false;
  bool filled = false;
  try {
    filled = fill();
  } catch (const RtError& e) {
    // A refused put (set_field) has said why already.
    const bool told = static_cast<bool>(error_);
    abandon_append();
    return told ? false : fail(Fault::value, e.what());
  } catch (...) {
    abandon_append();
    throw;
  }
  if (!filled) {
    const Error why = error_;
    abandon_append();
    error_ = why;
    if (!error_) fail(Fault::argument, cp850("Registro não incluído: ") + name());
    return false;
  }
  // The row, its count and its entries; the bytes held go with the row's in one call.
  index_goes_with_row_ = true;
  bool good = flush();
  const Error why = error_;
  if (!good && unpublished_) {
    index_goes_with_row_ = false;
    abandon_append();
    error_ = why;
    return false;
  }
  if (append_session_) good = index_end(true) && good;
  index_goes_with_row_ = false;
  // A failure past the count (the orders, a full disk) takes the row back: it is marked
  // deleted in place, while its lock is still held, so the failed append leaves no row of
  // its own, and it is not written again. An order that could not be written is rebuilt
  // at its next use.
  if (!good) {
    if (!error_) error_ = why;
    const Error failure = error_;
    const std::uint8_t mark = '*';
    const std::uint64_t offset =
        header_.header_size + static_cast<std::uint64_t>(recno_ - 1) * header_.record_size;
    if (dbf_.write_at(&mark, 1, offset)) row_[0] = mark;
    orig_ = row_;
    error_ = failure;
  }
  dirty_ = false;
  new_row_ = false;
  end_append();
  if (!good) return false;
  return ok();
}

void TableImpl::end_append() {
  append_session_ = false;
  const bool index_left = std::exchange(index_left_for_row_, false);
  if (!shared()) return;
  std::uint64_t from = ~0ull, to = 0;  // the bytes to let go, [from, to)
  auto take_in = [&](std::uint64_t first, std::uint64_t end) {
    from = std::min(from, first);
    to = std::max(to, end);
  };
  if (append_held_) take_in(kAppendLock, kAppendLock + 1);
  if (index_left) take_in(kIndexLock, kIndexLock + 1);
  // A file lock stays; the bytes between these are no lock's.
  if (!file_locked_ && locked_row_ != 0) {
    const std::uint64_t row_byte = kRowLockBase + static_cast<std::uint64_t>(locked_row_);
    take_in(row_byte, row_byte + 1);
    locked_row_ = 0;
  }
  if (to > from) dbf_.unlock(from, to - from);
  append_held_ = false;
}

void TableImpl::abandon_append() {
  // Nothing of the row is in the file: no entry of it went to the orders either.
  const Error why = error_;
  // The row's own failure is what the caller is told (kept in why); the session ends either way.
  if (append_session_) static_cast<void>(index_end(true));
  unpublished_ = false;
  new_row_ = false;
  dirty_ = false;
  end_append();
  set_eof();
  error_ = why;
}

bool TableImpl::commit() {
  const std::int64_t appended = std::exchange(uncommitted_new_row_, 0);
  if (commit_all()) return true;
  // The row appended last, still current, whose commit failed (its orders could not be
  // written, a full disk): taken back as a row whose own write failed is, so the caller
  // told of the failure finds no row of it.
  if (appended != 0 && appended == recno_ && !eof_ && row_[0] != '*') {
    const std::uint64_t offset =
        header_.header_size + static_cast<std::uint64_t>(recno_ - 1) * header_.record_size;
    const Error why = error_;
    const std::uint8_t mark = '*';
    if (dbf_.write_at(&mark, 1, offset)) {
      row_[0] = mark;
      orig_ = row_;
    }
    error_ = why;
  }
  return false;
}

bool TableImpl::commit_all() {
  if (!flush() || !flush_bags()) return false;
  if (!read_only_ && !dbf_.sync()) return io_fail(name());
  if (memo_ && !read_only_ && !memo_->sync()) return io_fail(memo_->path());
  for (auto& o : orders_)
    if (!o.bag->file().sync()) {
      // The bag's own cause: io_fail falls back on the table file's.
      if (errno == 0) errno = o.bag->file().last_error();
      return io_fail(o.bag->path());
    }
  return ok();
}

}  // namespace detail

// ---------------------------------------------------------------------------------------
// The public table: a thin shell over TableImpl.

using detail::TableImpl;

Table::Table(std::unique_ptr<TableImpl> impl) : impl_(std::move(impl)) {}
Table::~Table() = default;

std::unique_ptr<Table> Table::open(const std::string& path, Mode mode, Error& error,
                                   const Settings* settings, Opened at) {
  auto impl = TableImpl::open(path, mode, settings, error, at);
  if (!impl) return nullptr;
  return std::unique_ptr<Table>(new Table(std::move(impl)));
}

const Error& Table::error() const { return impl_->error_; }
const std::string& Table::path() const { return impl_->path_; }
Mode Table::mode() const { return impl_->mode_; }
bool Table::read_only() const { return impl_->read_only_; }
int Table::field_count() const { return static_cast<int>(impl_->header_.fields.size()); }
std::string_view Table::field_name(int index) const { return field_info(index).name; }
const Field& Table::field_info(int index) const {
  if (index < 0 || index >= field_count()) throw RtError("campo inexistente");
  return impl_->header_.fields[static_cast<std::size_t>(index)];
}
const std::vector<Field>& Table::fields() const { return impl_->header_.fields; }
int Table::field_index(std::string_view name) const { return impl_->field_index(name); }
int Table::header_size() const { return impl_->header_.header_size; }
int Table::record_size() const { return impl_->header_.record_size; }

bool Table::go_top() { return impl_->go_top(); }
bool Table::go_bottom() { return impl_->go_bottom(); }
bool Table::go_to(std::int64_t recno) { return impl_->go_to(recno); }
bool Table::visible() {
  if (impl_->eof_ || impl_->row_.empty()) return false;
  return impl_->visible(impl_->row_.data(), impl_->recno_) == 1;
}
bool Table::skip(std::int64_t rows) { return impl_->skip(rows); }
bool Table::seek(const Value& key) { return impl_->seek(key, impl_->settings_->soft_seek); }
bool Table::seek(const Value& key, bool soft) { return impl_->seek(key, soft); }
bool Table::found() const { return impl_->found_; }
bool Table::eof() const { return impl_->eof_; }
bool Table::bof() const { return impl_->bof_; }
std::int64_t Table::recno() const { return impl_->recno_; }
std::int64_t Table::record_count() { return impl_->refresh_count(); }
bool Table::deleted() const { return !impl_->row_.empty() && impl_->row_[0] == '*'; }

Value Table::field(int index) const {
  return detail::decode_field(field_info(index), impl_->row_.data(), impl_->memo_.get(),
                              impl_->header_.page);
}

Value Table::get(std::string_view name) const {
  int index = field_index(name);
  if (index < 0) throw RtError(cp850("Campo não existe: ") + std::string(name));
  return field(index);
}

std::string_view Table::raw(int index) const {
  const Field& f = field_info(index);
  return {reinterpret_cast<const char*>(impl_->row_.data() + f.offset),
          static_cast<std::size_t>(f.width)};
}

double Table::number(int index) const {
  const Field& f = field_info(index);
  if (f.type != 'N' && f.type != 'F') return 0;
  return detail::field_number({reinterpret_cast<const char*>(impl_->row_.data() + f.offset),
                               static_cast<std::size_t>(f.width)});
}

bool Table::put(int index, const Value& value) { return impl_->put(index, value); }

bool Table::put(std::string_view name, const Value& value) {
  int index = field_index(name);
  if (index < 0)
    return impl_->fail(Fault::argument, cp850("Campo não existe: ") + std::string(name));
  return impl_->put(index, value);
}

bool Table::write(const RowWrite& row, Commit commit) {
  if (!impl_->write_allowed()) return false;
  // The row as it stands before the write, given back at a refusal.
  const std::vector<std::uint8_t> before = impl_->row_;
  const std::vector<std::uint8_t> stored = impl_->orig_;
  const bool dirty = impl_->dirty_;
  for (const RowWrite::Item& item : row.items()) {
    const int index = field_index(item.field);
    if (index < 0 && row.absent() == RowWrite::Absent::pass_over) continue;
    const bool put = index >= 0
                         ? impl_->put(index, item.value)
                         : impl_->fail(Fault::argument, cp850("Campo não existe: ") + item.field);
    if (put) continue;
    impl_->row_ = before;
    impl_->orig_ = stored;
    impl_->dirty_ = dirty;
    return false;
  }
  if (commit == Commit::now) return impl_->commit();
  return impl_->ok();
}

void Table::set_field(int index, const Value& value) {
  if (!impl_->put(index, value)) throw RtError(impl_->error_.message);
}

bool Table::append_blank() { return impl_->append_blank(); }
bool Table::append(const std::function<bool()>& fill) { return impl_->append_row(fill); }
bool Table::delete_row() { return impl_->set_deleted(true); }
bool Table::recall() { return impl_->set_deleted(false); }
bool Table::commit() { return impl_->commit(); }
bool Table::write_pending() {
  if (!impl_->flush() || !impl_->flush_bags()) return false;
  return impl_->ok();
}
bool Table::start_writeback(bool bags) {
  if (!write_pending()) return false;
  if (impl_->read_only_) return true;
  impl_->dbf_.start_writeback();
  if (bags) {
    if (impl_->memo_) impl_->memo_->start_writeback();
    for (auto& o : impl_->orders_) o.bag->file().start_writeback();
  }
  return true;
}
bool Table::commit_file() {
  if (!impl_->flush() || !impl_->flush_bags()) return false;
  if (!impl_->read_only_ && !impl_->dbf_.sync()) return impl_->io_fail(impl_->name());
  return impl_->ok();
}
bool Table::pack() { return impl_->rewrite(true); }
bool Table::zap() { return impl_->rewrite(false); }

std::uint32_t Table::rewrite_stamp() const { return impl_->header_.stamp; }
bool Table::pending_replacement() { return impl_->pending_replacement(); }
bool Table::set_pending_replacement(bool pending, Commit commit) {
  return impl_->set_pending_replacement(pending, commit == Commit::now);
}
bool Table::set_pending_stage(Stage stage, std::int64_t rows_before, Commit commit) {
  return impl_->set_pending_stage(static_cast<std::uint8_t>(stage), rows_before,
                                  commit == Commit::now);
}
Table::PendingMark Table::pending_mark() {
  std::uint8_t stage = 0;
  PendingMark mark;
  impl_->pending_mark(stage, mark.rows_before);
  mark.stage = stage == 0 ? Stage::none : stage == 2 ? Stage::committed : Stage::appending;
  return mark;
}

bool Table::lock_row() { return impl_->lock_row(); }
bool Table::lock_file() { return impl_->lock_file(); }
void Table::unlock() { impl_->unlock(); }
bool Table::row_locked() const {
  return !impl_->shared() || impl_->file_locked_ ||
         (impl_->locked_row_ != 0 && impl_->locked_row_ == impl_->recno_);
}
bool Table::file_locked() const { return !impl_->shared() || impl_->file_locked_; }

}  // namespace kv::dbf
