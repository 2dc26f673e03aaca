// Whole-table operations: creating a table, copying rows to a new table, appending rows
// of another table by field name, running an action per row, delimited text out and in,
// and the repair of a table whose header counts rows the file does not hold. New files
// are written beside their final name and renamed over it, so a crash never leaves a
// half-written table under the real name; a private scratch copy is written in place.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "dbf/table_impl.h"
#include "rt/date.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::dbf {

using detail::File;
using detail::file_part;
using detail::TableImpl;

namespace {

void set_error(Error& error, Fault fault, std::string message) {
  error.fault = fault;
  error.message = std::move(message);
}

void set_io_error(Error& error, const std::string& path, int e) {
  set_error(error, Fault::io,
            cp850("Erro de acesso ao arquivo ") + file_part(path) + " (" +
                detail::system_message(e) + ")");
}

// Lays out the fields of a structure definition; a bad definition is an argument error.
bool lay_out(std::span<const FieldDef> defs, std::vector<Field>& fields, Error& error) {
  std::string why;
  if (detail::make_fields(defs, fields, why)) return true;
  set_error(error, Fault::argument, why);
  return false;
}

// Rows go from one structure to another by field name: (field of `to`, field of the same
// name in `from`) for every name the two share.
std::vector<std::pair<int, int>> same_names(const std::vector<Field>& to, const TableImpl& from) {
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t i = 0; i < to.size(); ++i) {
    const int j = from.field_index(to[i].name);
    if (j >= 0) pairs.emplace_back(static_cast<int>(i), j);
  }
  return pairs;
}

// Holds an existing table exclusively while it is replaced, so no station is using the
// file that disappears under the rename.
bool hold_existing(const std::string& path, File& held, Error& error) {
  if (const auto kind = detail::file_kind(path);
      kind == detail::FileKind::folder || kind == detail::FileKind::other) {
    set_io_error(error, path, detail::kind_errno(kind));
    return false;
  }
  if (!detail::file_exists(path)) return true;
  bool read_only = false;
  int e = 0;
  held = File::open_existing(path, read_only, e);
  if (!held.is_open()) {
    set_io_error(error, path, e);
    return false;
  }
  if (!held.try_lock(detail::kOpenLock, 1, true)) {
    set_error(error, Fault::busy, cp850("Arquivo em uso por outra estação: ") + file_part(path));
    return false;
  }
  return true;
}

// A new table file (and memo file) built beside its final names, or, for a scratch name
// nobody else uses (in_place), written at that name and left to its caller to force;
// overwrite (with in_place) truncates a scratch table that is there already.
struct NewTable {
  std::string path, memo_path, temp, memo_temp;
  File file;
  std::unique_ptr<detail::Memo> memo;
  std::vector<Field> fields;
  detail::TextPage page;
  std::uint64_t header_size = 0, record_size = 0, rows = 0;
  std::uint32_t stamp = 0;  // of the header written
  std::uint8_t version = 0;
  std::vector<std::uint8_t> pending;
  // The header, written with the first rows (at the end for a small table: header, rows
  // and end mark in one write).
  std::vector<std::uint8_t> head;
  bool head_written = false;
  File held, held_memo;
  bool in_place = false;
  bool overwrite = false;
  bool forced = true;      // not in place: the files and their folder forced at the rename
  bool keep_open = false;  // in place: the file stays open (and held) after finish
  File reused;             // overwrite: the open, held file at the name, written over
  bool file_made = false, memo_made = false;  // in place: the files this one created

  // Creates the file at its own name, refused when the name is taken. Overwrite opens the
  // table that is there instead and writes over it, cut to its new length at the end:
  // cutting a file to nothing first frees its blocks, which some disks make the writer
  // wait for, only to take them again at once.
  // kind: what is at the name (looked at by start when it overwrites).
  File create_at(const std::string& name, int& e, bool& made, detail::FileKind kind) {
    if (overwrite && kind == detail::FileKind::regular) {
      bool read_only = false;
      File f = File::open_existing(name, read_only, e, true);
      if (f.is_open() && read_only) {
        e = EACCES;
        return File();
      }
      return f;
    }
    File f = File::create(name, e, true);
    made = f.is_open();
    return f;
  }

  // held_elsewhere: the caller already holds the existing file exclusively. language:
  // the code page mark of the new file (Windows-1252 unless it copies a table's bytes).
  bool start(const std::string& target, const std::vector<Field>& structure, Error& error,
             bool held_elsewhere = false, std::uint8_t language = detail::kCodePage1252) {
    detail::FileKind kind = detail::FileKind::missing;
    const bool reusing = overwrite && reused.is_open();
    if (reusing) {
      // The caller found the name leading to this file: nothing to look up or open.
      path = detail::with_extension(target, ".DBF");
      kind = detail::FileKind::regular;
    } else if (in_place && !overwrite) {
      path = detail::with_extension(target, ".DBF");
    } else if (overwrite) {
      // The name as given when a table is there (one look), else the one of another case.
      path = detail::with_extension(target, ".DBF");
      kind = detail::file_kind(path);
      if (kind != detail::FileKind::regular) {
        path = detail::resolve_case(path);
        kind = detail::file_kind(path);
      }
    } else {
      path = detail::resolve_case(detail::with_extension(target, ".DBF"));
    }
    fields = structure;
    page = detail::TextPage::for_mark(language);
    if (!in_place && !held_elsewhere && !hold_existing(path, held, error)) return false;
    if (overwrite && (kind == detail::FileKind::folder || kind == detail::FileKind::other)) {
      set_io_error(error, path, detail::kind_errno(kind));
      return false;
    }
    int e = 0;
    file = reusing    ? std::move(reused)
           : in_place ? create_at(path, e, file_made, kind)
                      : detail::create_beside(path, temp, e);
    if (!file.is_open()) {
      set_io_error(error, path, e);
      return false;
    }
    // A scratch table written over is held by the descriptor that writes it, as
    // hold_existing holds a table being replaced (a reused file is held already).
    if (overwrite && !reusing && !held_elsewhere && !file.try_lock(detail::kOpenLock, 1, true)) {
      file.close();
      set_error(error, Fault::busy, cp850("Arquivo em uso por outra estação: ") + file_part(path));
      return false;
    }
    stamp = detail::new_stamp();
    head = detail::header_bytes(fields, 0, stamp, language);
    version = head[0];
    header_size = head.size();
    record_size = 1;
    bool has_memo = false;
    for (const auto& f : fields) {
      record_size += static_cast<std::uint64_t>(f.width);
      has_memo = has_memo || f.type == 'M';
    }
    if (has_memo) {
      memo_path = in_place && !overwrite ? detail::memo_path_for(path)
                                         : detail::resolve_case(detail::memo_path_for(path));
      // A memo of a scratch table is written anew from its start (its free-block pointer
      // starts again), so it is cut rather than written over.
      File memo_file = overwrite  ? File::create(memo_path, e, false)
                       : in_place ? create_at(memo_path, e, memo_made, detail::FileKind::missing)
                                  : detail::create_beside(memo_path, memo_temp, e);
      if (!memo_file.is_open() || !detail::Memo::create(memo_file)) {
        set_io_error(error, memo_path, memo_file.is_open() ? errno : e);
        return false;
      }
      memo_file.close();
      memo = detail::Memo::open(in_place ? memo_path : memo_temp, e);
      if (!memo) {
        set_io_error(error, memo_path, e);
        return false;
      }
    }
    return true;
  }

  bool add(const std::uint8_t* row, Error& error) {
    pending.insert(pending.end(), row, row + record_size);
    ++rows;
    if (pending.size() >= (256u << 10)) return write_pending(error);
    return true;
  }

  bool write_pending(Error& error) {
    std::uint64_t at = 0;
    if (!head_written) {
      // The header goes with the first rows, from the start of the file.
      pending.insert(pending.begin(), head.begin(), head.end());
      head_written = true;
    } else {
      if (pending.empty()) return true;
      at = header_size + (rows * record_size - pending.size());
    }
    if (!file.write_at(pending.data(), pending.size(), at)) {
      set_io_error(error, path, errno);
      return false;
    }
    pending.clear();
    return true;
  }

  bool finish(Error& error) {
    const std::uint64_t length = header_size + rows * record_size + 1;
    bool written;
    if (!head_written) {
      // Every row is still here: header (with its count), rows and end mark in one write.
      detail::set_count(head.data(), static_cast<std::uint32_t>(rows));
      pending.push_back(detail::kEndOfFile);
      written = write_pending(error);
    } else {
      std::uint8_t end = detail::kEndOfFile;
      written = write_pending(error) && file.write_at(&end, 1, length - 1) &&
                detail::write_count(file, static_cast<std::uint32_t>(rows));
    }
    if (!written ||
        (overwrite && file.size() != static_cast<std::int64_t>(length) && !file.truncate(length)) ||
        (!in_place && forced && !file.sync())) {
      set_io_error(error, path, errno);
      return false;
    }
    if (in_place) {
      memo.reset();
      if (!keep_open) file.close();
      return true;
    }
    int e = 0;
    const auto rename = [&](const std::string& from, const std::string& to) {
      if (forced) return detail::replace_file(from, to, e);
      e = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
      return e == 0;
    };
    if (memo) {
      if (forced && !memo->sync()) {
        set_io_error(error, memo_path, errno);
        return false;
      }
      memo.reset();
      if (!rename(memo_temp, memo_path)) {
        set_io_error(error, memo_path, e);
        return false;
      }
      memo_temp.clear();
    }
    file.close();
    if (!rename(temp, path)) {
      set_io_error(error, path, e);
      return false;
    }
    temp.clear();
    return true;
  }

  ~NewTable() {
    file.close();
    memo.reset();
    if (!temp.empty()) detail::remove_file(temp);
    if (!memo_temp.empty()) detail::remove_file(memo_temp);
  }
};

// Compiled form of a Condition over one table.
struct Test {
  std::optional<Expr> expr;
  std::function<bool(const RowView&)> code;
  bool compile(TableImpl& table, const Condition& c) {
    code = c.code();
    if (c.text().empty()) return true;
    return table.compile(c.text(), expr);
  }
  bool run(TableImpl& table, const RowView& row, bool& result) {
    return table.check_condition(expr, code, row, result);
  }
};

std::string rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string ltrim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

}  // namespace

namespace detail {

// A field of a row being copied; a damaged memo fails the copy with what is wrong.
static bool stored_value(const RecordView& row, int index, Value& out, Error& error) {
  try {
    out = row.field(index);
    return true;
  } catch (const RtError& e) {
    set_error(error, Fault::damaged, cp850(e.what()));
    return false;
  }
}

// Visits the visible rows in the active order: from the top, or from the current row
// while the while condition holds. visit returns false on failure; stop ends the walk.
static bool walk(TableImpl& t, const Condition& where, const Condition& while_,
                 const std::function<bool(bool& stop)>& visit) {
  Test w, u;
  if (!w.compile(t, where) || !u.compile(t, while_)) return false;
  if (while_.empty() && !t.go_top()) return false;
  while (!t.eof_) {
    RecordView row(t, t.row_.data(), t.recno_);
    bool pass = true;
    if (!u.run(t, row, pass)) return false;
    if (!pass) break;
    if (!w.run(t, row, pass)) return false;
    if (pass) {
      bool stop = false;
      if (!visit(stop)) return false;
      if (stop) break;
    }
    if (!t.skip(1)) return false;
  }
  return true;
}

}  // namespace detail

bool Table::create(const std::string& path, std::span<const FieldDef> defs, Error& error) {
  std::vector<Field> fields;
  if (!lay_out(defs, fields, error)) return false;
  NewTable out;
  if (!out.start(path, fields, error) || !out.finish(error)) return false;
  error = {};
  return true;
}

bool Table::create_scratch(const std::string& path, std::span<const FieldDef> defs, Error& error) {
  std::vector<Field> fields;
  if (!lay_out(defs, fields, error)) return false;
  NewTable out;
  out.in_place = true;
  if (!out.start(path, fields, error) || !out.finish(error)) {
    // Whatever was made of it goes: the name was free before.
    out.file.close();
    out.memo.reset();
    if (out.file_made) detail::remove_file(out.path);
    if (out.memo_made) detail::remove_file(out.memo_path);
    return false;
  }
  error = {};
  return true;
}

struct ScratchFiles::Kept {
  std::map<std::string, File> files;  // by the .DBF path the copy was written at
};

ScratchFiles::ScratchFiles() : kept_(std::make_unique<Kept>()) {}
ScratchFiles::~ScratchFiles() = default;

std::size_t ScratchFiles::size() const { return kept_->files.size(); }

void ScratchFiles::keep(std::unique_ptr<Table> copy) {
  if (!copy) return;
  TableImpl& t = *copy->impl_;
  if (t.mode_ != Mode::exclusive || !t.dbf_.is_open()) return;
  // As its close would: what is pending goes to the file and its orders first. A table
  // whose writes failed is closed, not kept.
  if (!t.flush() || !t.flush_bags()) return;
  kept_->files[t.path_] = std::move(t.dbf_);
}

namespace {

// The rows of copy_to and copy_to_scratch: scratch writes the file in place, unforced;
// unforced renames without forcing. kept (scratch only): the written file, left open and
// held, with its path and the header it was given.
struct KeptCopy {
  File file;
  std::string path;
  detail::TableHeader header;
};
bool copy_rows(TableImpl& t, const std::string& path, const Condition& where,
               const Condition& while_, bool scratch, bool forced, KeptCopy* kept = nullptr,
               std::map<std::string, File>* kept_files = nullptr) {
  if (!t.flush()) return false;
  detail::FileId there;
  bool found = false;
  std::string target =
      detail::resolve_case_with_id(detail::with_extension(path, ".DBF"), there, found);
  if (detail::FileId mine; found && t.dbf_.id(mine) && there == mine)
    return t.fail(Fault::argument, cp850("Cópia sobre o próprio arquivo: ") + t.name());
  // A kept file of that name is written over while the name still leads to it; one
  // whose name now leads elsewhere (or nowhere) is closed.
  File reused;
  if (kept_files != nullptr) {
    if (auto k = kept_files->find(target); k != kept_files->end()) {
      File held = std::move(k->second);
      kept_files->erase(k);
      if (detail::FileId id; found && held.id(id) && id == there) reused = std::move(held);
    }
  }
  // The rows are copied as stored, so the copy keeps the table's code page.
  NewTable out;
  out.in_place = scratch;
  out.overwrite = scratch;
  out.forced = forced;
  out.keep_open = scratch && kept != nullptr;
  out.reused = std::move(reused);
  if (!out.start(target, t.header_.fields, t.error_, false, t.header_.page.mark)) return false;
  std::vector<std::uint8_t> row;
  bool good = detail::walk(t, where, while_, [&](bool&) {
    row.assign(t.row_.begin(), t.row_.begin() + static_cast<std::ptrdiff_t>(out.record_size));
    for (const auto& f : t.header_.fields) {
      if (f.type != 'M') continue;
      std::uint32_t block = 0;
      if (!detail::memo_block(f, row.data(), block))
        return t.fail(Fault::damaged, cp850("Ponteiro de memorando danificado no campo ") + f.name +
                                          " (" + t.name() + ")");
      std::uint32_t copied = 0;
      if (block != 0 && t.memo_) {
        std::string text;
        const auto read = t.memo_->read(block, text);
        if (read == detail::Memo::Read::io) return t.io_fail(file_part(t.memo_->path()));
        if (read == detail::Memo::Read::damaged)
          return t.fail(Fault::damaged, cp850("Memorando danificado: ") +
                                            file_part(t.memo_->path()) + " (" + f.name + ")");
        if (!text.empty() && !out.memo->write(text, copied)) return t.io_fail(out.memo_path);
      }
      detail::set_memo_block(f, copied, row.data());
    }
    return out.add(row.data(), t.error_);
  });
  if (!good || !out.finish(t.error_)) return false;
  if (out.keep_open) {
    kept->file = std::move(out.file);
    kept->path = out.path;
    // The header as written: the table's fields, sizes and code page, the rows copied.
    kept->header.version = out.version;
    kept->header.records = static_cast<std::uint32_t>(out.rows);
    kept->header.header_size = static_cast<std::uint16_t>(out.header_size);
    kept->header.record_size = static_cast<std::uint16_t>(out.record_size);
    kept->header.stamp = out.stamp;
    kept->header.page = out.page;
    kept->header.fields = std::move(out.fields);
  }
  return t.ok();
}

}  // namespace

bool Table::copy_to(const std::string& path, const Condition& where, const Condition& while_,
                    Commit commit) {
  return copy_rows(*impl_, path, where, while_, false, commit == Commit::now);
}

bool Table::copy_to_scratch(const std::string& path, const Condition& where,
                            const Condition& while_) {
  return copy_rows(*impl_, path, where, while_, true, false);
}

std::unique_ptr<Table> Table::copy_to_scratch_open(const std::string& path,
                                                   const Settings* settings, const Condition& where,
                                                   const Condition& while_, ScratchFiles* files) {
  KeptCopy kept;
  if (!copy_rows(*impl_, path, where, while_, true, false, &kept,
                 files ? &files->kept_->files : nullptr))
    return nullptr;
  Error error;
  // The fields and their names are this table's: the copy has its structure.
  auto copy = TableImpl::from_open_file(kept.path, std::move(kept.file), std::move(kept.header),
                                        impl_->names_, settings, error);
  if (!copy) {
    impl_->error_ = error;
    return nullptr;
  }
  return std::unique_ptr<Table>(new Table(std::move(copy)));
}

namespace {

// A value of one field type for a field of another, where the meaning survives.
bool convert(const Value& v, char to, Value& out) {
  if (to == 'M') to = 'C';
  switch (to) {
    case 'C':
      if (v.is_text())
        out = v;
      else if (v.is_date())
        out = Value(DTOS(v.as_date()));
      else if (v.is_logical())
        out = Value(std::string(v.as_logical() ? "T" : "F"));
      else
        return false;
      return true;
    case 'N':
    case 'F':
      if (!v.is_number()) return false;
      out = v;
      return true;
    case 'D':
      if (v.is_date())
        out = v;
      else if (v.is_text())
        out = Value(STOD(v.as_text()));
      else
        return false;
      return true;
    case 'L':
      if (!v.is_logical()) return false;
      out = v;
      return true;
    default:
      if (!v.is_text()) return false;
      out = v;
      return true;
  }
}

}  // namespace

bool Table::append_from(const std::string& path, const Condition& where) {
  auto& t = *impl_;
  if (!t.flush()) return false;
  Error open_error;
  auto source = open(path, Mode::shared, open_error, t.settings_);
  if (!source) {
    t.error_ = open_error;
    return false;
  }
  return append_from(*source, where);
}

bool Table::append_from(Table& from, const Condition& where) {
  auto& t = *impl_;
  auto& source = *from.impl_;
  if (!t.flush() || !source.flush()) {
    if (!t.error_) t.error_ = source.error_;
    return false;
  }
  const auto pairs = same_names(t.header_.fields, source);  // (ours, theirs)
  Test test;
  if (!test.compile(source, where)) {
    t.error_ = source.error_;
    return false;
  }
  const bool held_file = t.file_locked_;
  // The rows are chosen before the first one is appended, so a filter or condition that
  // fails to evaluate on some row leaves this table as it was. They are read by number
  // up to the count at the start, so a table appended to itself stops at its old end.
  const std::int64_t last = source.refresh_count();
  std::vector<std::int64_t> chosen;
  std::vector<std::uint8_t> data;
  for (std::int64_t r = 1; r <= last; ++r) {
    if (!source.read_row(r, data)) {
      t.error_ = source.error_;
      return false;
    }
    int shown = source.visible(data.data(), r);
    detail::RecordView row(source, data.data(), r);
    bool pass = shown == 1;
    if (shown < 0 || (pass && !test.run(source, row, pass))) {
      t.error_ = source.error_;
      return false;
    }
    if (!pass) continue;
    // A memo that cannot be read fails the append before its first row.
    for (auto [ours, theirs] : pairs) {
      Value ignored;
      if (source.header_.fields[static_cast<std::size_t>(theirs)].type == 'M' &&
          !detail::stored_value(row, theirs, ignored, t.error_))
        return false;
    }
    chosen.push_back(r);
  }
  for (std::int64_t r : chosen) {
    if (!source.read_row(r, data)) {
      t.error_ = source.error_;
      return false;
    }
    detail::RecordView row(source, data.data(), r);
    std::vector<std::pair<int, Value>> values;
    for (auto [ours, theirs] : pairs) {
      Value value, converted;
      if (!detail::stored_value(row, theirs, value, t.error_)) return false;
      if (convert(value, t.header_.fields[static_cast<std::size_t>(ours)].type, converted))
        values.emplace_back(ours, std::move(converted));
    }
    // Each row written once, filled: a refused value leaves no row behind.
    if (!t.append_row([&] {
          for (const auto& [ours, value] : values)
            if (!t.put(ours, value)) return false;
          return data[0] != '*' || t.set_deleted(true);
        }))
      return false;
  }
  if (!held_file) t.unlock();
  return t.ok();
}

bool Table::each(const std::function<bool()>& action, const Condition& where,
                 const Condition& while_) {
  auto& t = *impl_;
  if (!t.flush()) return false;
  if (!detail::walk(t, where, while_, [&](bool& stop) {
        stop = !action();
        return true;
      }))
    return false;
  return t.ok();
}

namespace {

bool delimited_fields(TableImpl& t, const Delimited& form, std::vector<int>& out) {
  out.clear();
  if (form.fields.empty()) {
    for (std::size_t i = 0; i < t.header_.fields.size(); ++i)
      if (t.header_.fields[i].type != 'M') out.push_back(static_cast<int>(i));
    return true;
  }
  for (const auto& name : form.fields) {
    int i = t.field_index(name);
    if (i < 0) return t.fail(Fault::argument, cp850("Campo não existe: ") + name);
    out.push_back(i);
  }
  return true;
}

}  // namespace

bool Table::copy_delimited(const std::string& path, const Delimited& form, const Condition& where,
                           const Condition& while_) {
  auto& t = *impl_;
  if (!t.flush()) return false;
  std::vector<int> columns;
  if (!delimited_fields(t, form, columns)) return false;
  std::string target = detail::resolve_case(path);
  std::string temp;
  int e = 0;
  File out = detail::create_beside(target, temp, e);
  if (!out.is_open()) {
    errno = e;
    return t.io_fail(file_part(target));
  }
  std::string buffer;
  std::uint64_t written = 0;
  auto drain = [&]() {
    if (!out.write_at(buffer.data(), buffer.size(), written)) return false;
    written += buffer.size();
    buffer.clear();
    return true;
  };
  bool good = detail::walk(t, where, while_, [&](bool&) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (k > 0) buffer.push_back(form.separator);
      const Field& f = t.header_.fields[static_cast<std::size_t>(columns[k])];
      std::string_view bytes(reinterpret_cast<const char*>(t.row_.data() + f.offset),
                             static_cast<std::size_t>(f.width));
      switch (f.type) {
        case 'N':
        case 'F': {
          Value v = detail::decode_field(f, t.row_.data(), nullptr, t.header_.page);
          buffer += ltrim(STR(v.as_number(), f.width, f.decimals));
          break;
        }
        case 'D': buffer += rtrim(bytes); break;
        case 'L':
          buffer.push_back(bytes == "T" || bytes == "t" || bytes == "Y" || bytes == "y" ? 'T'
                                                                                        : 'F');
          break;
        case 'M': break;
        default:
          if (form.quote_text) buffer.push_back('"');
          buffer += rtrim(t.header_.page.to_program_text(bytes));
          if (form.quote_text) buffer.push_back('"');
      }
    }
    buffer += "\r\n";
    if (buffer.size() >= (256u << 10) && !drain()) return t.io_fail(file_part(target));
    return true;
  });
  if (good && (!drain() || !out.sync())) good = t.io_fail(file_part(target));
  out.close();
  if (good && !detail::replace_file(temp, target, e)) {
    errno = e;
    good = t.io_fail(file_part(target));
  }
  if (!good) {
    detail::remove_file(temp);
    return false;
  }
  return t.ok();
}

bool Table::append_delimited(const std::string& path, const Delimited& form) {
  auto& t = *impl_;
  if (!t.flush()) return false;
  std::vector<int> columns;
  if (!delimited_fields(t, form, columns)) return false;
  std::string source = detail::resolve_case(path);
  // A folder, FIFO or device is refused before it is opened (a FIFO would wait for a
  // writer, a folder would fail its first read).
  if (const detail::FileKind kind = detail::file_kind(source);
      kind != detail::FileKind::regular && kind != detail::FileKind::missing)
    return t.fail(Fault::io, cp850("Erro de acesso ao arquivo ") + file_part(source) + " (" +
                                 detail::system_message(detail::kind_errno(kind)) + ")");
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    if (!detail::file_exists(source))
      return t.fail(Fault::missing, cp850("Arquivo não existe: ") + file_part(source));
    return t.io_fail(file_part(source));
  }
  const bool held_file = t.file_locked_;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto eof_mark = line.find(static_cast<char>(detail::kEndOfFile));
    bool last = eof_mark != std::string::npos;
    if (last) line.resize(eof_mark);
    if (line.find_first_not_of(" \t") == std::string::npos) {
      if (last) break;
      continue;
    }
    // Split: a value starting with a double quote runs to the next double quote.
    std::vector<std::string> values;
    std::size_t at = 0;
    while (at <= line.size()) {
      std::size_t start = at;
      while (start < line.size() && line[start] == ' ' && form.separator != ' ') ++start;
      std::string value;
      std::size_t next;
      if (start < line.size() && line[start] == '"') {
        std::size_t close = line.find('"', start + 1);
        if (close == std::string::npos) close = line.size();
        value = line.substr(start + 1, close - start - 1);
        next = line.find(form.separator, close);
      } else {
        next = line.find(form.separator, start);
        value = line.substr(start, next == std::string::npos ? std::string::npos : next - start);
        value = rtrim(value);
      }
      values.push_back(std::move(value));
      if (next == std::string::npos) break;
      at = next + 1;
    }
    // Each row written once, filled: a refused value leaves no row behind.
    auto fill = [&] {
      for (std::size_t k = 0; k < columns.size() && k < values.size(); ++k) {
        const Field& f = t.header_.fields[static_cast<std::size_t>(columns[k])];
        const std::string& s = values[k];
        Value v;
        switch (f.type) {
          case 'N':
          case 'F': v = Value(VAL(s)); break;
          case 'D': v = Value(STOD(s)); break;
          case 'L':
            v = Value(!s.empty() && std::string("TtYy").find(s[0]) != std::string::npos);
            break;
          case 'M': continue;
          default: v = Value(s);
        }
        if (!t.put(columns[k], v)) return false;
      }
      return true;
    };
    if (!t.append_row(fill)) return false;
    if (last) break;
  }
  if (in.bad()) return t.io_fail(file_part(source));
  if (!held_file) t.unlock();
  return t.ok();
}

bool restructure(const std::string& path, std::span<const FieldDef> defs, Error& error) {
  std::vector<Field> fields;
  if (!lay_out(defs, fields, error)) return false;
  Settings hidden;
  auto old = TableImpl::open(path, Mode::exclusive, &hidden, error);
  if (!old) return false;
  // The new structure keeps the table's code page: a table kept in 850 stays in 850.
  NewTable out;
  if (!out.start(old->path_, fields, error, true, old->header_.page.mark)) return false;
  const auto pairs = same_names(fields, *old);  // (new, old)
  std::string why;
  std::vector<std::uint8_t> data, row;
  for (std::int64_t r = 1; r <= old->count_; ++r) {
    if (!old->read_row(r, data)) {
      error = old->error_;
      return false;
    }
    if (data[0] == '*') continue;
    detail::blank_row(fields, row);
    detail::RecordView view(*old, data.data(), r);
    for (auto [to, from] : pairs) {
      const Field& f = fields[static_cast<std::size_t>(to)];
      Value converted;
      Value value;
      if (!detail::stored_value(view, from, value, error)) return false;
      if (!convert(value, f.type, converted)) continue;
      if (f.type == 'M') {
        std::uint32_t block = 0;
        const std::string& text = converted.as_text();
        if (!text.empty() && !out.memo->write(out.page.to_table_text(text), block)) {
          set_io_error(error, out.memo_path, errno);
          return false;
        }
        detail::set_memo_block(f, block, row.data());
      } else if (!detail::encode_field(f, converted, row.data(), why, out.page)) {
        set_error(error, Fault::value, why + " (" + std::to_string(r) + ")");
        return false;
      }
    }
    if (!out.add(row.data(), error)) return false;
  }
  if (!out.finish(error)) return false;
  error = {};
  return true;
}

bool replace_table(const std::string& from_given, const std::string& to_given, Error& error) {
  const std::string from = detail::resolve_case(detail::with_extension(from_given, ".DBF"));
  const std::string to = detail::resolve_case(detail::with_extension(to_given, ".DBF"));
  auto flushed = [&](const std::string& path) {
    bool read_only = false;
    int e = 0;
    File f = File::open_existing(path, read_only, e);
    if (!f.is_open() || !f.sync()) {
      set_io_error(error, path, f.is_open() ? errno : e);
      return false;
    }
    return true;
  };
  const std::string memo_from = detail::resolve_case(detail::memo_path_for(from));
  const bool memo = detail::file_exists(memo_from);
  if (!flushed(from) || (memo && !flushed(memo_from))) return false;
  int e = 0;
  if (memo) {
    const std::string memo_to = detail::resolve_case(detail::memo_path_for(to));
    if (!detail::replace_file(memo_from, memo_to, e)) {
      set_io_error(error, memo_to, e);
      return false;
    }
  }
  if (!detail::replace_file(from, to, e)) {
    set_io_error(error, to, e);
    return false;
  }
  error = {};
  return true;
}

std::string RepairReport::describe(std::string_view table) const {
  if (!changed()) return {};
  std::string out = std::string(table) + ":";
  if (rows_lost > 0)
    out += " " + std::to_string(rows_lost) +
           cp850(" registro(s) contados no cabeçalho não estavam no arquivo;");
  if (rows_taken > 0)
    out += " " + std::to_string(rows_taken) + cp850(" registro(s) após o final foram incluídos;");
  if (bytes_dropped > 0)
    out += " " + std::to_string(bytes_dropped) +
           cp850(" byte(s) após o último registro foram descartados;");
  out.pop_back();
  return out;
}

bool repair(const std::string& given, Error& error, RepairReport* report, RepairMode mode) {
  RepairReport changes;
  if (report) *report = changes;
  std::string path = detail::resolve_case(detail::with_extension(given, ".DBF"));
  bool read_only = false;
  int e = 0;
  File file = File::open_existing(path, read_only, e);
  if (!file.is_open()) {
    if (e == ENOENT) {
      set_error(error, Fault::missing, cp850("Arquivo não existe: ") + file_part(path));
    } else {
      set_io_error(error, path, e);
    }
    return false;
  }
  if (read_only) {
    set_error(error, Fault::read_only, cp850("Arquivo somente para leitura: ") + file_part(path));
    return false;
  }
  if (!file.try_lock(detail::kOpenLock, 1, true)) {
    set_error(error, Fault::busy, cp850("Arquivo em uso por outra estação: ") + file_part(path));
    return false;
  }
  detail::TableHeader header;
  std::string why;
  bool io = false;
  if (!detail::read_header(file, header, why, io)) {
    if (io)
      set_io_error(error, path, errno);
    else
      set_error(error, Fault::damaged,
                cp850("Arquivo danificado: ") + file_part(path) + " (" + why + ")");
    return false;
  }
  auto size = file.size();
  if (size < 0) {
    set_io_error(error, path, errno);
    return false;
  }
  const std::uint64_t hs = header.header_size, rs = header.record_size;
  const std::uint64_t bytes = static_cast<std::uint64_t>(size);
  const std::uint64_t whole = bytes < hs ? 0 : (bytes - hs) / rs;
  std::uint64_t keep = std::min<std::uint64_t>(whole, header.records);
  if (whole < header.records) changes.rows_lost = static_cast<std::int64_t>(header.records - whole);
  // Whole rows past the count: the last one holding anything but blanks ends the table.
  std::vector<std::uint8_t> row(rs);
  for (std::uint64_t r = header.records + 1; r <= whole; ++r) {
    if (file.read_at(row.data(), rs, hs + (r - 1) * rs) != static_cast<std::int64_t>(rs)) {
      set_io_error(error, path, errno);
      return false;
    }
    if (!std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == ' '; })) keep = r;
  }
  if (keep > header.records) changes.rows_taken = static_cast<std::int64_t>(keep - header.records);
  const std::uint64_t end = hs + keep * rs;
  // After the last row only the end mark belongs to the file (right after the row, or
  // closing what is dropped).
  if (bytes > end) {
    std::uint8_t first = 0, last = 0;
    if (file.read_at(&first, 1, end) != 1 || file.read_at(&last, 1, bytes - 1) != 1) {
      set_io_error(error, path, errno);
      return false;
    }
    const bool marked = first == detail::kEndOfFile || last == detail::kEndOfFile;
    changes.bytes_dropped = static_cast<std::int64_t>(bytes - end - (marked ? 1 : 0));
  }
  if (mode == RepairMode::fix && (keep != header.records || changes.bytes_dropped > 0)) {
    std::uint8_t eof = detail::kEndOfFile;
    if (!file.truncate(end) || !file.write_at(&eof, 1, end) ||
        !detail::write_count(file, static_cast<std::uint32_t>(keep)) || !file.sync()) {
      set_io_error(error, path, errno);
      return false;
    }
  }
  if (report) *report = changes;
  error = {};
  return true;
}

}  // namespace kv::dbf
