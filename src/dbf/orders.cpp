// Orders of a table: key expressions compiled by the run-time over the table's fields,
// index sessions under the table's index byte, building a bag from the rows (sorted
// beside the bag when large), attaching a bag and bringing it up to date when the table
// changed behind it, packing and zapping (whole-file rewrites made beside the table and
// renamed over it), and the filter.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "dbf/endian.h"
#include "dbf/sorter.h"
#include "dbf/table_impl.h"
#include "rt/text.h"
#include "rt/unique.h"

namespace kv::dbf {
namespace detail {

namespace {

std::string normalized_expression(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

std::uint64_t new_generation() { return unique_number(); }

}  // namespace

bool TableImpl::compile(std::string_view text, std::optional<Expr>& out) {
  ++compiled_;
  Compiled c = kv::compile(text, this);
  if (!c) return expression_fail("Expressão inválida", text, c.error.message);
  out = std::move(c.expr);
  return true;
}

bool TableImpl::bag_result(BagStatus status, const Order& order) {
  switch (status) {
    case BagStatus::ok: return true;
    case BagStatus::io:
      // The bag's own cause when the calls made since its failure cleared errno.
      if (errno == 0) errno = order.bag->file().last_error();
      return io_fail(file_part(order.bag_path));
    case BagStatus::damaged:
    case BagStatus::retry: {
      const_cast<Order&>(order).broken = true;
      // A bag left half-written by a write of this station that failed (a full disk)
      // reads as damaged until it is built again: the failure's cause is told with it.
      const int cause = order.bag->file().last_error();
      return fail(Fault::damaged, cp850("Índice danificado: ") + file_part(order.bag_path) +
                                      (cause != 0 ? " (" + system_message(cause) + ")" : ""));
    }
  }
  return false;
}

bool TableImpl::make_entry(const Order& order, const RowView& row, std::int64_t recno,
                           std::vector<std::uint8_t>& entry) {
  return key_entry(*order.key, order.bag->info(), row, recno, entry);
}

// The entry of a row: the key in the bag's form (texts padded or cut to the key length,
// numbers in order-preserving bytes, dates as DTOS) followed by the record number.
bool TableImpl::key_entry(const Expr& key, const BagInfo& info, const RowView& row,
                          std::int64_t recno, std::vector<std::uint8_t>& entry) {
  const auto length = static_cast<std::size_t>(info.key_length);
  entry.assign(length + 4, 0);
  Value v;
  try {
    v = key.eval(row);
  } catch (const RtError& e) {
    return expression_fail("Erro na chave", key.text(), e.what());
  }
  bool typed = true;
  switch (info.key_type) {
    case 'C':
      if (v.is_text())
        put_padded(v.as_text(), entry.data(), length);
      else
        typed = false;
      break;
    case 'N':
      if (v.is_number())
        encode_number_key(v.as_number(), entry.data());
      else
        typed = false;
      break;
    case 'D':
      if (v.is_date())
        put_padded(DTOS(v.as_date()), entry.data(), length);
      else
        typed = false;
      break;
    default:
      if (v.is_logical())
        entry[0] = v.as_logical() ? 'T' : 'F';
      else
        typed = false;
  }
  if (!typed) return fail(Fault::expression, cp850("Chave de tipo variável: ") + key.text());
  auto r = static_cast<std::uint32_t>(recno);
  entry[length] = static_cast<std::uint8_t>(r >> 24);
  entry[length + 1] = static_cast<std::uint8_t>(r >> 16);
  entry[length + 2] = static_cast<std::uint8_t>(r >> 8);
  entry[length + 3] = static_cast<std::uint8_t>(r);
  return true;
}

bool TableImpl::probe_key(const Expr& key, Value& probe) {
  try {
    RecordView blank(*this, blank_.data(), 0);
    probe = key.eval(blank);
    return true;
  } catch (const RtError& e) {
    return expression_fail("Erro na chave", key.text(), e.what());
  }
}

bool TableImpl::sync_cursor(Order& order) {
  // The row as stored: its entry is the one in the bag.
  RecordView view(*this, dirty_ || new_row_ ? orig_.data() : row_.data(), recno_);
  if (!make_entry(order, view, recno_, order.cursor.entry)) return false;
  order.cursor.version = ~0ull;
  order.cursor.at_end = order.cursor.at_start = false;
  return true;
}

bool TableImpl::hold_index_write(bool& took) {
  took = false;
  if (!shared() || index_lock_ == 2) return true;
  if (index_lock_ == 1) dbf_.unlock(kIndexLock, 1);
  if (!dbf_.wait_lock(kIndexLock, 1, true)) {
    index_lock_ = 0;
    return io_fail(name());
  }
  took = index_lock_ == 0;
  index_lock_ = 2;
  return true;
}

void TableImpl::release_index_write(bool took) {
  if (!took) return;
  for (auto& o : orders_)
    if (o.bag && o.bag->has_changes()) bag_result(o.bag->flush(), o);
  dbf_.unlock(kIndexLock, 1);
  index_lock_ = 0;
}

// Brings one bag in line with what other stations did: a new generation drops the page
// cache, a new key expression is compiled again, a bag left half-written by a station
// that died (its dirty mark still set while nobody writes) is rebuilt.
bool TableImpl::refresh_bag(Order& order) {
  if (!order.bag->still_at_path(folder_looks_)) return reattach(order);
  if (!order.broken) {
    bool changed = false;
    BagStatus s = order.bag->refresh(changed);
    if (s == BagStatus::io) return bag_result(s, order);
    if (s == BagStatus::ok && !order.bag->info().dirty) {
      if (changed && order.bag->info().expression != order.key->text() &&
          !compile(order.bag->info().expression, order.key))
        return false;
      return true;
    }
  }
  bool took = false;
  if (!hold_index_write(took)) return false;
  std::string expression = order.key->text();
  if (!order.broken) {
    bool changed = false;
    BagStatus s = order.bag->refresh(changed);
    if (s == BagStatus::ok && !order.bag->info().dirty) return true;
  }
  order.broken = false;
  return build_order(order, expression);
}

// The bag file at the order's path is no longer the one held open: a reindexing on
// another station deleted it (and maybe built it again), or a new file was put in its
// place. The system lets the deletion through while the old file is open here, so rows
// this station wrote to the old file would be missing from the order everybody else
// uses. The file now at the path is attached instead and caught up with the table, or
// built again when it is missing, damaged or of another key; on failure the order keeps
// the old bag and the next index use tries again.
bool TableImpl::reattach(Order& order) {
  bool took = false;
  if (!hold_index_write(took)) return false;
  const std::string expression = order.key->text();
  const Cursor cursor = order.cursor;
  std::unique_ptr<Bag> old = std::move(order.bag);
  bool good = false;
  if (file_exists(order.bag_path)) {
    BagStatus s = BagStatus::ok;
    int e = 0;
    order.bag = Bag::open(order.bag_path, s, e);
    if (!order.bag && s == BagStatus::io) {
      errno = e;
      io_fail(file_part(order.bag_path));
      order.bag = std::move(old);
      release_index_write(took);
      return false;
    }
  }
  if (order.bag &&
      normalized_expression(order.bag->info().expression) == normalized_expression(expression)) {
    order.broken = false;
    good = bring_up_to_date(order);
  } else {
    order.bag.reset();
    good = build_order(order, expression);
  }
  if (!order.bag) order.bag = std::move(old);
  // The new bag finds the place again from the entry.
  order.cursor = cursor;
  order.cursor.version = ~0ull;
  release_index_write(took);
  return good;
}

// An index session. Readers in shared mode first try without the lock: when the active
// bag's header on disk is clean and of the generation already cached, the cached pages
// are exactly what is on disk and no lock is needed; the first page not cached takes the
// lock (lock_for_read). Writers always hold the index byte for writing.
bool TableImpl::index_begin(bool write, bool continuing) {
  if (orders_.empty()) return true;
  if (!shared()) {
    for (auto& o : orders_)
      if (o.broken && !build_order(o, o.key->text())) return false;
    return true;
  }
  if (index_depth_ == 0) {
    if (!write && !lock_reads_ && active_ > 0) {
      Order& o = orders_[static_cast<std::size_t>(active_ - 1)];
      bool usable = false;
      if (!o.broken && o.bag->still_at_path_for_read() &&
          o.bag->begin_unlocked(this, usable, continuing) == BagStatus::ok && usable) {
        index_lock_ = 0;
        ++index_depth_;
        return true;
      }
    }
    if (!dbf_.wait_lock(kIndexLock, 1, write)) return io_fail(name());
    index_lock_ = write ? 2 : 1;
  } else if (write && index_lock_ != 2) {
    bool took = false;
    if (!hold_index_write(took)) return false;
  }
  ++index_depth_;
  folder_looks_.clear();
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    if (!write && static_cast<int>(i) != active_ - 1) continue;
    if (!refresh_bag(orders_[i])) {
      index_end(write);
      return false;
    }
  }
  return true;
}

bool TableImpl::lock_for_read() {
  if (index_lock_ != 0) return true;
  if (!dbf_.wait_lock(kIndexLock, 1, false)) return io_fail(name());
  index_lock_ = 1;
  return true;
}

bool TableImpl::index_end(bool) {
  if (orders_.empty() || !shared() || index_depth_ == 0) return true;
  if (--index_depth_ > 0) return true;
  bool good = true;
  for (std::size_t i = 0; i < orders_.size(); ++i)
    if (!orders_[i].bag->end_unlocked(row_checked_ && static_cast<int>(i) == active_ - 1))
      overtaken_ = true;
  row_checked_ = false;
  if (index_lock_ == 2) {
    for (auto& o : orders_)
      if (o.bag->has_changes() && !bag_result(o.bag->flush(), o)) good = false;
  }
  // unlock() lets the index byte go with the row's in one call.
  if (index_lock_ != 0 && !index_goes_with_row_) dbf_.unlock(kIndexLock, 1);
  index_left_for_row_ = index_lock_ != 0 && index_goes_with_row_;
  index_lock_ = 0;
  return good;
}

bool TableImpl::flush_bags() {
  bool pending = false;
  for (auto& o : orders_) pending = pending || (o.bag && o.bag->has_changes());
  if (!pending) return true;
  bool took = false;
  if (!hold_index_write(took)) return false;
  bool good = true;
  for (auto& o : orders_)
    if (o.bag->has_changes() && !bag_result(o.bag->flush(), o)) good = false;
  release_index_write(took);
  return good;
}

// Builds the bag of the order from the rows of the table not marked deleted (a mark
// takes a row's entries out of the orders, a recall puts them back: a seek or walk never
// reads past rows a save replaced), under the index write byte so no station writes
// meanwhile.
// On any failure the order keeps the key it had (its bag is untouched when the rows
// could not give their keys, or marked half-written when writing it failed), and a bag
// file this build created is removed again.
bool TableImpl::build_order(Order& order, std::string key) {
  std::optional<Expr> previous = order.key;
  bool made = false;
  if (write_order(order, std::move(key), made)) return true;
  order.key = std::move(previous);
  if (made) {
    order.bag.reset();
    remove_file(order.bag_path);
  }
  return false;
}

bool TableImpl::write_order(Order& order, std::string key, bool& made) {
  if (!compile(key, order.key)) return false;
  Value probe;
  if (!probe_key(*order.key, probe)) return false;
  BagInfo info;
  info.expression = key;
  if (probe.is_text()) {
    info.key_type = 'C';
    info.key_length =
        static_cast<int>(std::clamp<std::size_t>(probe.as_text().size(), 1, kMaxKeyLength));
  } else if (probe.is_number()) {
    info.key_type = 'N';
    info.key_length = 8;
  } else if (probe.is_date()) {
    info.key_type = 'D';
    info.key_length = 8;
  } else if (probe.is_logical()) {
    info.key_type = 'L';
    info.key_length = 1;
  } else {
    return fail(Fault::expression, cp850("Tipo de chave inválido: ") + key);
  }
  if (key.size() > 250) return fail(Fault::expression, cp850("Expressão longa demais: ") + key);
  info.table_stamp = header_.stamp;
  info.table_header = header_.header_size;
  info.table_record = header_.record_size;
  // A fresh generation, never the next one: this station's view of the bag may be old,
  // and a number another station already holds for other content would keep its cache.
  info.generation = new_generation();

  bool took = false;
  if (!hold_index_write(took)) return false;
  auto done = [&](bool result) {
    release_index_write(took);
    return result;
  };
  File created;
  File* file = nullptr;
  if (order.bag) {
    file = &order.bag->file();
  } else {
    int e = 0;
    bool read_only = false;
    made = !file_exists(order.bag_path);
    created =
        made ? File::create(order.bag_path, e) : File::open_existing(order.bag_path, read_only, e);
    made = made && created.is_open();
    if (!created.is_open() || read_only) {
      errno = created.is_open() ? EACCES : e;
      return done(io_fail(file_part(order.bag_path)));
    }
    file = &created;
  }
  refresh_count();
  info.indexed_records = static_cast<std::uint32_t>(count_);
  const int entry_size = info.key_length + 4;
  EntrySorter sorter(order.bag_path, entry_size);
  {
    const std::int64_t rs = header_.record_size;
    const std::int64_t per_chunk = std::max<std::int64_t>(1, (64 << 10) / rs);
    std::vector<std::uint8_t> chunk, entry;
    for (std::int64_t first = 1; first <= count_; first += per_chunk) {
      std::int64_t last = std::min(count_, first + per_chunk - 1);
      if (!read_rows(first, last, chunk)) return done(false);
      for (std::int64_t r = first; r <= last; ++r) {
        const std::uint8_t* data = chunk.data() + (r - first) * rs;
        if (data[0] == '*') continue;
        RecordView view(*this, data, r);
        if (!key_entry(*order.key, info, view, r, entry)) return done(false);
        if (!sorter.add(entry.data())) {
          errno = sorter.error_number();
          return done(io_fail(file_part(order.bag_path)));
        }
      }
    }
  }
  if (!sorter.finish()) {
    errno = sorter.error_number();
    return done(io_fail(file_part(order.bag_path)));
  }
  int e = 0;
  BagStatus s = Bag::build(
      *file, info, [&](std::uint8_t* out) { return sorter.next(out); }, e);
  if (s == BagStatus::ok && sorter.failed()) s = BagStatus::io;
  if (s != BagStatus::ok) {
    errno = e ? e : sorter.error_number();
    return done(io_fail(file_part(order.bag_path)));
  }
  if (order.bag)
    s = order.bag->reload();
  else
    order.bag = Bag::open_built(order.bag_path, std::move(created), s, e);
  if (s != BagStatus::ok || !order.bag) {
    errno = e;
    return done(s == BagStatus::damaged
                    ? fail(Fault::damaged, cp850("Índice danificado: ") + file_part(order.bag_path))
                    : io_fail(file_part(order.bag_path)));
  }
  order.cursor = Cursor{};
  order.broken = false;
  return done(true);
}

// A bag that other writers did not keep is brought in line before use: rows appended
// without it are added; a table rewritten, cut or restructured behind it, a bag left
// half-written or one whose key no longer evaluates to its stored type is rebuilt.
bool TableImpl::bring_up_to_date(Order& order) {
  bool took = false;
  if (!hold_index_write(took)) return false;
  auto done = [&](bool result) {
    release_index_write(took);
    return result;
  };
  bool changed = false;
  BagStatus s = order.bag->refresh(changed);
  if (s == BagStatus::io) return done(bag_result(s, order));
  std::string expression = order.key->text();
  refresh_count();
  bool rebuild = s != BagStatus::ok;
  if (!rebuild) {
    const BagInfo& info = order.bag->info();
    rebuild = info.dirty || info.table_stamp != header_.stamp ||
              info.table_header != header_.header_size ||
              info.table_record != header_.record_size ||
              info.indexed_records > static_cast<std::uint64_t>(count_);
    if (!rebuild) {
      Value probe;
      rebuild = !probe_key(*order.key, probe);
      char type = probe.is_text() ? 'C' : probe.is_number() ? 'N' : probe.is_date() ? 'D' : 'L';
      rebuild = rebuild || type != info.key_type ||
                (type == 'C' && std::clamp<std::size_t>(probe.as_text().size(), 1, kMaxKeyLength) !=
                                    static_cast<std::size_t>(info.key_length));
    }
  }
  if (rebuild) return done(build_order(order, expression));
  std::int64_t from = order.bag->info().indexed_records + 1;
  // A row another station holds is one it is still appending (or changing): an entry
  // made now would carry the blank key of a row not yet written. The count of indexed
  // rows stops before the first one, so the next catch-up looks at it again.
  std::int64_t caught_up = count_;
  std::vector<std::uint8_t> data;
  if (!catch_up(order, from, count_, caught_up, data)) return done(false);
  if (from <= count_) order.bag->note_indexed(static_cast<std::uint32_t>(caught_up));
  if (took && order.bag->has_changes() && !bag_result(order.bag->flush(), order))
    return done(false);
  return done(true);
}

bool TableImpl::attach(const std::string& bag_name, std::optional<std::string_view> wanted) {
  if (!flush()) return false;
  std::string path = resolve_case(with_extension(bag_name, ".cdx"));
  Order order;
  order.bag_path = path;
  bool build = false;
  std::string expression;
  // A folder, FIFO or device at the bag's name is never opened, truncated or deleted.
  if (const FileKind kind = file_kind(path); kind == FileKind::folder || kind == FileKind::other) {
    errno = kind_errno(kind);
    return io_fail(file_part(path));
  }
  if (!file_exists(path)) {
    if (!wanted) return fail(Fault::missing, cp850("Índice não existe: ") + file_part(path));
    build = true;
  } else {
    BagStatus s = BagStatus::ok;
    int e = 0;
    order.bag = Bag::open(path, s, e);
    if (!order.bag) {
      if (s == BagStatus::io) {
        errno = e;
        return io_fail(file_part(path));
      }
      if (!wanted) return fail(Fault::damaged, cp850("Índice danificado: ") + file_part(path));
      build = true;
    } else {
      expression = order.bag->info().expression;
      if (wanted && normalized_expression(expression) != normalized_expression(*wanted)) {
        build = true;
      } else if (!compile(expression, order.key)) {
        if (!wanted) {
          error_.fault = Fault::damaged;
          return false;
        }
        build = true;
      }
    }
  }
  if (build) {
    // A file that is not a bag of ours (or holds another key) is rewritten in place.
    order.bag.reset();
    expression = std::string(*wanted);
    if (!build_order(order, expression)) return false;
  } else if (!bring_up_to_date(order)) {
    return false;
  }
  auto same = std::find_if(orders_.begin(), orders_.end(),
                           [&](const Order& o) { return o.bag_path == path; });
  int number = 0;
  if (same != orders_.end()) {
    *same = std::move(order);
    number = static_cast<int>(same - orders_.begin()) + 1;
  } else {
    orders_.push_back(std::move(order));
    number = static_cast<int>(orders_.size());
  }
  if (active_ == 0) active_ = number;
  if (!eof_ && active_ > 0 && !sync_cursor(orders_[static_cast<std::size_t>(active_ - 1)]))
    return false;
  return ok();
}

// The header's byte of a replacement in progress (see Table::pending_replacement). A
// byte that cannot be read counts as set: nothing is rewritten over an unsure table.
constexpr std::uint64_t kPendingByte = 14;

bool TableImpl::pending_replacement() {
  std::uint8_t mark = 0;
  return dbf_.read_at(&mark, 1, kPendingByte) != 1 || mark != 0;
}

bool TableImpl::set_pending_replacement(bool pending, bool forced) {
  return set_pending_stage(pending ? 1 : 0, -1, forced);
}

// The row count of the mark, count + 1 in the header's reserved bytes 20-23 (0: none).
constexpr std::uint64_t kPendingCount = 20;

bool TableImpl::set_pending_stage(std::uint8_t stage, std::int64_t rows_before, bool forced) {
  if (read_only_) return fail(Fault::read_only, cp850("Arquivo somente para leitura: ") + name());
  const std::uint32_t kept =
      stage == 0 || rows_before < 0 ? 0 : static_cast<std::uint32_t>(rows_before + 1);
  std::uint8_t count[4];
  put32(count, kept);
  // The count goes first: a mark is never read with the count of an earlier one.
  if (!flush() || !dbf_.write_at(count, 4, kPendingCount) ||
      !dbf_.write_at(&stage, 1, kPendingByte) || (forced && !dbf_.sync()))
    return io_fail(name());
  return ok();
}

bool TableImpl::pending_mark(std::uint8_t& stage, std::int64_t& rows_before) {
  std::uint8_t count[4];
  stage = 1;
  rows_before = -1;
  if (dbf_.read_at(&stage, 1, kPendingByte) != 1) stage = 1;
  if (stage == 0) return true;
  if (dbf_.read_at(count, 4, kPendingCount) == 4 && get32(count) > 0)
    rows_before = static_cast<std::int64_t>(get32(count)) - 1;
  return true;
}

// Pack and zap: the new file is written beside the table, forced to disk, locked as
// ours and renamed over the old one, so a crash leaves either the old table or the new
// one, never half of each. Memo blocks stay where they are (a pack keeps the .DBT).
bool TableImpl::rewrite(bool keep_rows) {
  if (shared())
    return fail(Fault::argument, cp850("Operação exige o arquivo em uso exclusivo: ") + name());
  if (read_only_) return fail(Fault::read_only, cp850("Arquivo somente para leitura: ") + name());
  if (pending_replacement())
    return fail(Fault::argument,
                cp850("Gravação interrompida pendente: termine-a antes de reorganizar ") + name());
  if (!flush() || !flush_bags()) return false;
  const std::uint64_t hs = header_.header_size, rs = header_.record_size;
  // Every row in chunks of about 256 KiB; each_chunk(chunk) returns false to stop early.
  std::vector<std::uint8_t> chunk;
  auto chunks = [&](auto each_chunk) {
    const std::int64_t per_chunk =
        std::max<std::int64_t>(1, (256 << 10) / static_cast<std::int64_t>(rs));
    for (std::int64_t first = 1; first <= count_; first += per_chunk) {
      if (!read_rows(first, std::min(count_, first + per_chunk - 1), chunk)) return false;
      if (!each_chunk()) break;
    }
    return true;
  };
  if (keep_rows) {
    // A pack with no row marked deleted leaves the file as it is (no rewrite, no flush
    // or rename); the orders are rebuilt all the same.
    bool marked = false;
    if (!chunks([&] {
          for (std::size_t at = 0; !marked && at < chunk.size(); at += rs)
            marked = chunk[at] == '*';
          return !marked;
        }))
      return false;
    if (!marked) {
      for (auto& o : orders_)
        if (!build_order(o, o.key->text())) return false;
      eof_ = true;
      return go_top();
    }
  }
  std::vector<std::uint8_t> head(hs);
  if (dbf_.read_at(head.data(), hs, 0) != static_cast<std::int64_t>(hs)) return io_fail(name());
  std::uint32_t stamp = new_stamp();
  for (int i = 0; i < 4; ++i) head[16 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
  std::string temp;
  int e = 0;
  File out = create_beside(path_, temp, e);
  if (!out.is_open()) {
    errno = e;
    return io_fail(name());
  }
  auto abandon = [&](bool result) {
    out.close();
    remove_file(temp);
    return result;
  };
  if (!out.write_at(head.data(), hs, 0)) return abandon(io_fail(name()));
  std::uint64_t kept = 0;
  if (keep_rows) {
    std::vector<std::uint8_t> keep;
    bool written = true;
    if (!chunks([&] {
          keep.clear();
          for (std::size_t at = 0; at < chunk.size(); at += rs)
            if (chunk[at] != '*')
              keep.insert(keep.end(), chunk.begin() + at, chunk.begin() + at + rs);
          written = keep.empty() || out.write_at(keep.data(), keep.size(), hs + kept * rs);
          kept += keep.size() / rs;
          return written;
        }))
      return abandon(false);
    if (!written) return abandon(io_fail(name()));
  }
  std::uint8_t end = kEndOfFile;
  if (!out.write_at(&end, 1, hs + kept * rs) ||
      !write_count(out, static_cast<std::uint32_t>(kept)) || !out.sync())
    return abandon(io_fail(name()));
  if (!out.try_lock(kOpenLock, 1, true)) return abandon(io_fail(name()));
  if (!replace_file(temp, path_, e)) {
    errno = e;
    return abandon(io_fail(name()));
  }
  dbf_ = std::move(out);
  dbf_.map_reads();
  drop_read_ahead();
  header_.records = static_cast<std::uint32_t>(kept);
  header_.stamp = stamp;
  count_ = static_cast<std::int64_t>(kept);
  if (!keep_rows && memo_) {
    std::string memo_temp;
    File memo_out = create_beside(memo_->path(), memo_temp, e);
    if (!memo_out.is_open() || !Memo::create(memo_out) || !memo_out.sync()) {
      memo_out.close();
      if (!memo_temp.empty()) remove_file(memo_temp);
      return io_fail(memo_->path());
    }
    memo_out.close();
    std::string memo_path = memo_->path();
    if (!replace_file(memo_temp, memo_path, e)) {
      errno = e;
      remove_file(memo_temp);
      return io_fail(memo_path);
    }
    memo_ = Memo::open(memo_path, e);
    if (!memo_) {
      errno = e;
      return io_fail(memo_path);
    }
  }
  for (auto& o : orders_)
    if (!build_order(o, o.key->text())) return false;
  eof_ = true;
  return go_top();
}

// The order's entries gathered by walking its bag, then the table read in natural order
// and each row's entry made again and compared. A row marked deleted has no entry; one it
// still has (bags of earlier versions kept them) is harmless while it carries the row's
// key, and wrong otherwise: a recall would leave it naming a row without that key.
bool TableImpl::check_order(Order& order, OrderCheck& out) {
  out.bag = file_part(order.bag_path);
  bool changed = false;
  BagStatus s = order.bag->refresh(changed);
  if (s == BagStatus::io) return bag_result(s, order);
  std::unordered_map<std::int64_t, std::vector<std::uint8_t>> by_row;
  if (s == BagStatus::ok && order.bag->info().dirty) s = BagStatus::damaged;
  Cursor cursor;
  if (s == BagStatus::ok) s = order.bag->first(cursor);
  while (s == BagStatus::ok && !cursor.at_end) {
    ++out.entries;
    const std::int64_t r = entry_recno(cursor.entry);
    if (r < 1 || r > count_) {
      ++out.stray;
    } else if (!by_row.emplace(r, cursor.entry).second) {
      ++out.duplicated;
    }
    s = order.bag->next(cursor);
  }
  if (s == BagStatus::io) return bag_result(s, order);
  if (s != BagStatus::ok) {
    out.unreadable = true;
    order.broken = true;
    return true;
  }
  const std::int64_t indexed = order.bag->info().indexed_records;
  const std::int64_t rs = header_.record_size;
  const std::int64_t per_chunk = std::max<std::int64_t>(1, (64 << 10) / rs);
  std::vector<std::uint8_t> chunk, entry;
  for (std::int64_t first = 1; first <= count_; first += per_chunk) {
    const std::int64_t last = std::min(count_, first + per_chunk - 1);
    if (!read_rows(first, last, chunk)) return false;
    for (std::int64_t r = first; r <= last; ++r) {
      const std::uint8_t* data = chunk.data() + (r - first) * rs;
      RecordView view(*this, data, r);
      if (!make_entry(order, view, r, entry)) return false;
      auto it = by_row.find(r);
      if (it == by_row.end()) {
        if (data[0] != '*') ++(r > indexed ? out.pending : out.missing);
      } else if (it->second != entry) {
        ++out.wrong_key;
      }
    }
  }
  if (!out.ok()) order.broken = true;
  return true;
}

// Whole rows past the count that hold anything but blanks (the blank row of an append that
// died before its count is no row). While another station appends, the row it is writing
// stands there before its count: nothing is counted then.
bool TableImpl::count_rows_past_count(std::int64_t& rows) {
  rows = 0;
  if (shared() && !append_held_ && dbf_.written_elsewhere(kAppendLock, 1)) return true;
  const std::int64_t size = dbf_.size();
  if (size < 0) return io_fail(name());
  const std::int64_t hs = header_.header_size, rs = header_.record_size;
  const std::int64_t whole = size < hs ? 0 : (size - hs) / rs;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rs));
  for (std::int64_t r = count_ + 1; r <= whole; ++r) {
    if (dbf_.read_at(row.data(), row.size(), static_cast<std::uint64_t>(hs + (r - 1) * rs)) != rs)
      return io_fail(name());
    if (!std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == ' '; }))
      rows = r - count_;
  }
  return true;
}

}  // namespace detail

// ---- public orders and filter

bool IntegrityReport::ok() const {
  return rows_past_count == 0 &&
         std::all_of(orders.begin(), orders.end(), [](const OrderCheck& o) { return o.ok(); });
}

std::string IntegrityReport::describe() const {
  std::string out;
  if (rows_past_count > 0)
    out += cp850("Arquivo danificado: ") + table + " (" + std::to_string(rows_past_count) +
           cp850(" registro(s) após o total do cabeçalho, não lidos)");
  for (const OrderCheck& o : orders) {
    if (o.ok()) continue;
    if (!out.empty()) out += "\r\n";
    out += cp850("Índice danificado: ") + o.bag;
    if (o.unreadable) {
      out += cp850(" (páginas ilegíveis)");
      continue;
    }
    std::string parts;
    auto add = [&](std::int64_t n, std::string_view what) {
      if (n == 0) return;
      parts += (parts.empty() ? "" : ", ") + std::to_string(n) + cp850(what);
    };
    add(o.missing, " registro(s) fora do índice");
    add(o.duplicated, " registro(s) repetido(s)");
    add(o.stray, " entrada(s) sem registro");
    add(o.wrong_key, " entrada(s) com chave diferente do registro");
    out += " (" + parts + ")";
  }
  return out;
}

bool Table::check_integrity(IntegrityReport& report) {
  auto* t = impl_.get();
  report = {};
  if (!t->flush() || !t->flush_bags()) return false;
  bool locked = false;
  if (t->shared() && !t->orders_.empty()) {
    if (!t->dbf_.wait_lock(detail::kIndexLock, 1, false)) return t->io_fail(t->name());
    t->index_lock_ = 1;
    ++t->index_depth_;
    locked = true;
  }
  bool good = true;
  t->refresh_count();
  report.table = t->name();
  report.rows = t->count_;
  good = t->count_rows_past_count(report.rows_past_count);
  for (auto& o : t->orders_) {
    if (!good) break;
    report.orders.emplace_back();
    if (!t->check_order(o, report.orders.back())) {
      good = false;
      break;
    }
  }
  if (locked) {
    --t->index_depth_;
    t->index_lock_ = 0;
    t->dbf_.unlock(detail::kIndexLock, 1);
  }
  return good ? t->ok() : false;
}

using detail::TableImpl;

bool marked_pending(const std::string& path) {
  // Only a regular file is read: opening a FIFO would wait for a writer.
  if (detail::file_kind(path) != detail::FileKind::regular) return false;
  std::ifstream in(path, std::ios::binary);
  char mark = 0;
  return in.seekg(static_cast<std::streamoff>(detail::kPendingByte)) && in.get(mark) && mark != 0;
}

bool remove_bag(const std::string& path, Error& error) {
  error = {};
  const detail::FileKind kind = detail::file_kind(path);
  if (kind == detail::FileKind::missing) return true;
  int e = detail::kind_errno(kind);
  if (kind == detail::FileKind::regular) {
    detail::Bag::mark_removed(path);
    if (detail::remove_file(path)) return true;
    e = errno;
  }
  error = {Fault::io, cp850("Arquivo não apagado: ") + detail::file_part(path) + " (" +
                          detail::system_message(e) + ")"};
  return false;
}

bool Table::create_order(const std::string& bag, std::string_view key) {
  auto* t = impl_.get();
  if (!t->flush()) return false;
  std::string path = detail::resolve_case(detail::with_extension(bag, ".cdx"));
  auto same = std::find_if(t->orders_.begin(), t->orders_.end(),
                           [&](const detail::Order& o) { return o.bag_path == path; });
  detail::Order fresh;
  detail::Order& order = same != t->orders_.end() ? *same : fresh;
  order.bag_path = path;
  if (!t->build_order(order, std::string(key))) return false;
  if (same == t->orders_.end()) {
    t->orders_.push_back(std::move(fresh));
    t->active_ = static_cast<int>(t->orders_.size());
  } else {
    t->active_ = static_cast<int>(same - t->orders_.begin()) + 1;
  }
  if (!t->eof_ && !t->sync_cursor(t->orders_[static_cast<std::size_t>(t->active_ - 1)]))
    return false;
  return t->ok();
}

bool Table::attach_bag(const std::string& bag) { return impl_->attach(bag, std::nullopt); }

bool Table::open_order(const std::string& bag, std::string_view key) {
  if (!impl_->attach(bag, key)) return false;
  std::string path = detail::resolve_case(detail::with_extension(bag, ".cdx"));
  for (std::size_t i = 0; i < impl_->orders_.size(); ++i)
    if (impl_->orders_[i].bag_path == path) return set_order(static_cast<int>(i) + 1);
  return impl_->ok();
}

void Table::detach_all() {
  impl_->flush();
  impl_->flush_bags();
  impl_->orders_.clear();
  impl_->active_ = 0;
}

int Table::order_count() const { return static_cast<int>(impl_->orders_.size()); }

bool Table::set_order(int order) {
  auto* t = impl_.get();
  if (order < 0 || order > static_cast<int>(t->orders_.size()))
    return t->fail(Fault::argument, cp850("Ordem inexistente: ") + std::to_string(order));
  if (!t->flush()) return false;
  t->active_ = order;
  if (order > 0 && !t->eof_ && !t->sync_cursor(t->orders_[static_cast<std::size_t>(order - 1)]))
    return false;
  return t->ok();
}

int Table::order() const { return impl_->active_; }

std::string Table::order_key() const {
  if (impl_->active_ == 0) return {};
  return impl_->orders_[static_cast<std::size_t>(impl_->active_ - 1)].key->text();
}

std::string Table::order_bag(int order) const {
  if (order < 1 || order > static_cast<int>(impl_->orders_.size())) return {};
  return impl_->orders_[static_cast<std::size_t>(order - 1)].bag_path;
}

bool Table::set_filter(std::string_view condition) {
  auto* t = impl_.get();
  std::optional<Expr> expr;
  if (!t->compile(condition, expr)) return false;
  // A filter that cannot give a logical on a blank row would hide every row: refuse it.
  detail::RecordView blank(*t, t->blank_.data(), 0);
  bool pass = false;
  if (!t->check_condition(expr, nullptr, blank, pass)) return false;
  t->filter_expr_ = std::move(expr);
  t->filter_code_ = nullptr;
  t->filter_text_ = std::string(condition);
  return t->ok();
}

void Table::set_filter(std::function<bool(const RowView&)> condition, std::string text) {
  impl_->filter_expr_.reset();
  impl_->filter_code_ = std::move(condition);
  impl_->filter_text_ = std::move(text);
}

const std::string& Table::filter() const { return impl_->filter_text_; }

void Table::clear_filter() {
  impl_->filter_expr_.reset();
  impl_->filter_code_ = nullptr;
  impl_->filter_text_.clear();
}

}  // namespace kv::dbf
