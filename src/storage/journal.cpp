// The journal of a replacement of one taxpayer's rows in a folder table, kept beside the
// table ("IMPnnYY.JNL"), so a crash at any instant leaves the table with his old rows or
// his new ones:
//   1. the journal names the table (file name and rewrite stamp), the CPF, the row count
//      before the save, the number of new rows and the numbers of his old rows;
//   2. the table is marked pending in its header; the new rows are appended and forced;
//   3. the journal is rewritten as committed;
//   4. the old rows are marked deleted and forced, the mark cleared, the journal removed.
// A journal found at the next exclusive opening is finished first: before the commit the
// appended rows are marked deleted (old rows stay), after it the old rows are (new rows
// stay). A mark takes the row's keys out of the index bags as it is written, so the bags
// stay valid throughout and no later seek reads past the old rows. The journal is
// applied only when the table still is the one it describes: same name and stamp (a pack
// or zap changes the stamp), the old rows still the taxpayer's (and before the commit still
// live, and no new row of his in a table not marked pending), and after the commit all
// the new rows where the journal put them. A journal ends with a checksum of its text, so damage is seen.
#include "storage/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>

#include "dbf/table.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "KVJ2";
constexpr std::string_view kEnd = "FIM ";

ReplacementStopHook replacement_stop_hook = nullptr;

using Journal = SaveJournal;

// Whether anything stands at the name (a link is not followed: a dangling one counts).
bool present(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

std::string table_name(const dbf::Table& table) { return upper_ascii(file_name(table.path())); }

std::uint64_t checksum(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string journal_text(const Journal& j) {
  std::ostringstream out;
  out << kMagic << '\n'
      << j.table << '\n'
      << j.stamp << '\n'
      << j.cpf << '\n'
      << j.rows_before << '\n'
      << j.new_rows << '\n'
      << (j.committed ? 'C' : 'A') << '\n'
      << j.old_rows.size() << '\n';
  for (std::int64_t r : j.old_rows) out << r << '\n';
  const std::string body = out.str();
  std::ostringstream end;
  end << kEnd << std::hex << checksum(body) << '\n';
  return body + end.str();
}

// The journal of a text, nothing when the text is not a whole journal of ours.
std::optional<Journal> parse_journal(const std::string& text) {
  if (text.size() < 2 || text.back() != '\n') return std::nullopt;
  const std::size_t last = text.rfind('\n', text.size() - 2);
  if (last == std::string::npos) return std::nullopt;
  const std::string body = text.substr(0, last + 1);
  const std::string end = text.substr(last + 1, text.size() - last - 2);
  std::ostringstream expected;
  expected << kEnd << std::hex << checksum(body);
  if (end != expected.str()) return std::nullopt;
  std::istringstream in(body);
  Journal j;
  std::string magic, state;
  std::size_t old_count = 0;
  if (!std::getline(in, magic) || magic != kMagic || !std::getline(in, j.table) ||
      !(in >> j.stamp) || !in.ignore(1) || !std::getline(in, j.cpf) ||
      !(in >> j.rows_before >> j.new_rows >> state >> old_count) || (state != "A" && state != "C"))
    return std::nullopt;
  j.committed = state == "C";
  for (std::size_t i = 0; i < old_count; ++i) {
    std::int64_t r = 0;
    if (!(in >> r)) return std::nullopt;
    j.old_rows.push_back(r);
  }
  return j;
}

enum class Read { absent, whole, damaged, not_a_file };

Read read_journal(const std::string& path, Journal& out) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return Read::absent;
  // A folder, link, FIFO or device at the journal's name is no journal, and is not read
  // (a FIFO would wait for a writer, a folder fails its first read).
  if (st.type() != fs::file_type::regular) return Read::not_a_file;
  const sys::Result<std::string> text = sys::read_file(path, UINT64_MAX, sys::Links::refuse);
  if (!text) {
    // Swapped for another kind between the look and the open, or unreadable.
    const int code = text.failure().code;
    if (code == ENOENT) return Read::absent;
    return code == ELOOP || code == EISDIR || code == ENODEV ? Read::not_a_file : Read::damaged;
  }
  std::optional<Journal> j = parse_journal(text.value());
  if (!j) return Read::damaged;
  out = std::move(*j);
  return Read::whole;
}

bool write_or_tell(const std::string& path, const Journal& j, std::vector<sys::Failure>& notices) {
  const sys::Status s = write_journal(path, j);
  if (!s) notices.push_back(s.failure());
  return static_cast<bool>(s);
}

bool carries_cpf(dbf::Table& table, int cpf_field, const std::string& cpf) {
  const Value v = table.field(cpf_field);
  return v.is_text() && v.as_text() == cpf;
}

// Row r of the table carries the taxpayer's CPF (marked deleted or not).
bool row_of(dbf::Table& table, std::int64_t r, int cpf_field, const std::string& cpf) {
  return table.go_to(r) && !table.eof() && carries_cpf(table, cpf_field, cpf);
}

// The last of the rows the save appended before it was cut: the taxpayer's rows right
// after the count the journal took, no more than it meant to write. The save held the
// table alone while it appended, so a row of anybody else there was appended after it.
std::int64_t last_appended(dbf::Table& table, const Journal& j, int cpf_field) {
  const std::int64_t last = std::min(table.record_count(), j.rows_before + j.new_rows);
  std::int64_t r = j.rows_before;
  while (r < last && row_of(table, r + 1, cpf_field, j.cpf)) ++r;
  return r;
}

// Whether the table is still the one the journal describes (see the head of the file).
bool fits(dbf::Table& table, const Journal& j, int cpf_field) {
  if (cpf_field < 0 || j.table != table_name(table) || j.stamp != table.rewrite_stamp())
    return false;
  const std::int64_t count = table.record_count();
  if (count < j.rows_before || (j.committed && count < j.rows_before + j.new_rows)) return false;
  // Before the commit the save has not marked any old row yet: each one is still live.
  // A journal whose old rows are gone (deleted by a later save, or a table put back from
  // another moment) would otherwise take away the rows that are the taxpayer's now.
  for (std::int64_t r : j.old_rows)
    if (r < 1 || r > j.rows_before || !row_of(table, r, cpf_field, j.cpf) ||
        (!j.committed && table.deleted()))
      return false;
  if (j.committed) return last_appended(table, j, cpf_field) == j.rows_before + j.new_rows;
  // The table is marked before the first new row goes in: rows of the taxpayer after the
  // count in an unmarked table were written by another save.
  return table.pending_replacement() || last_appended(table, j, cpf_field) == j.rows_before;
}

bool mark_deleted(dbf::Table& table, std::int64_t r) {
  if (!table.go_to(r) || table.eof() || table.deleted()) return true;
  return table.delete_row();
}

// Clears the table's pending mark, then removes the journal (in that order: a crash
// between them leaves a journal that finishes again to the same rows).
bool close_journal(dbf::Table& table, const std::string& path, std::vector<sys::Failure>& notices) {
  if (!table.set_pending_replacement(false)) {
    notices.push_back(as_failure(table.error()));
    return false;
  }
  std::error_code ec;
  fs::remove(path, ec);
  return true;
}

// The journal moved to a name of its own beside the table; empty when it could not be.
std::string move_aside(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  char when[32];
  std::strftime(when, sizeof when, "%Y%m%d%H%M%S", std::localtime(&now));
  const fs::path from(path);
  for (int n = 0; n < 100; ++n) {
    fs::path to = from;
    to.replace_extension();
    to += std::string("-") + when + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".JNX";
    std::error_code ec;
    if (present(to.string())) continue;
    fs::rename(from, to, ec);
    return ec ? std::string() : to.string();
  }
  return {};
}

// What stands at the journal's name instead of a file, for the notice.
std::string kind_of(const std::string& path) {
  std::error_code ec;
  switch (fs::symlink_status(path, ec).type()) {
    case fs::file_type::directory: return cp1252("uma pasta");
    case fs::file_type::symlink: return cp1252("um link simbólico");
    default: return cp1252("um arquivo especial");
  }
}

sys::Failure not_a_file_notice(const dbf::Table& table, const std::string& journal) {
  return sys::Failure{cp1252("No lugar do diário ") + file_name(journal) + cp1252(" da tabela ") +
                      file_name(table.path()) + cp1252(" há ") + kind_of(journal) +
                      cp1252(", não um arquivo: a tabela não é lida") +
                      cp1252(" nem gravada até que ele seja removido ou que Reindexar Dados") +
                      cp1252(" pergunte o que fazer com ela.")};
}

sys::Failure unsure_notice(const dbf::Table& table, const std::string& journal, bool damaged) {
  const std::string t = file_name(table.path());
  const std::string j = file_name(journal);
  return sys::Failure{
      (damaged ? cp1252("O diário da gravação interrompida da tabela ") + t + " (" + j +
                     cp1252(") está danificado.")
               : cp1252("A gravação da tabela ") + t + cp1252(" foi interrompida e seu diário (") +
                     j + cp1252(") não foi encontrado.")) +
      cp1252(" Linhas de um contribuinte podem estar em dobro nessa tabela: ela não é lida") +
      cp1252(" nem gravada até que Reindexar Dados pergunte o que fazer com ela.")};
}

}  // namespace

void set_replacement_stop_hook(ReplacementStopHook hook) { replacement_stop_hook = hook; }

std::string journal_path(const std::string& table_path) {
  fs::path p(table_path);
  p.replace_extension(".JNL");
  return sys::resolve_case(p.string());
}

namespace {

// finish_journal with the journal at `path`.
JournalEnd finish_at(dbf::Table& table, const std::string& path,
                     std::vector<sys::Failure>& notices) {
  Journal j;
  const Read read = read_journal(path, j);
  if (read == Read::absent) {
    if (!table.pending_replacement()) return JournalEnd::none;
    notices.push_back(unsure_notice(table, path, false));
    return JournalEnd::unsure;
  }
  if (read == Read::damaged) {
    notices.push_back(unsure_notice(table, path, true));
    return JournalEnd::unsure;
  }
  if (read == Read::not_a_file) {
    notices.push_back(not_a_file_notice(table, path));
    return JournalEnd::unsure;
  }
  const int field = table.field_index("CPF");
  if (!fits(table, j, field)) {
    const std::string kept = move_aside(path);
    if (kept.empty()) {
      notices.push_back(sys::Failure{cp1252("O diário ") + file_name(path) +
                                     cp1252(" não é da tabela ") + file_name(table.path()) +
                                     cp1252(" e não pôde ser posto de lado.")});
      return JournalEnd::unsure;
    }
    notices.push_back(sys::Failure{cp1252("O diário ") + file_name(path) +
                                   cp1252(" não corresponde à tabela ") + file_name(table.path()) +
                                   cp1252(" como ela está e não foi aplicado; foi guardado como ") +
                                   file_name(kept) + "."});
    table.go_top();
    if (!table.set_pending_replacement(false)) {
      notices.push_back(as_failure(table.error()));
      return JournalEnd::failed;
    }
    return JournalEnd::set_aside;
  }
  bool ok = true;
  if (j.committed) {
    for (std::int64_t r : j.old_rows) ok = mark_deleted(table, r) && ok;
  } else {
    const std::int64_t last = last_appended(table, j, field);
    for (std::int64_t r = j.rows_before + 1; r <= last; ++r) ok = mark_deleted(table, r) && ok;
  }
  ok = ok && table.commit();
  table.go_top();
  if (!ok) {
    notices.push_back(as_failure(table.error()));
    return JournalEnd::failed;
  }
  return close_journal(table, path, notices) ? JournalEnd::finished : JournalEnd::failed;
}

}  // namespace

JournalEnd finish_journal(dbf::Table& table, std::vector<sys::Failure>& notices) {
  return finish_at(table, journal_path(table.path()), notices);
}

bool accept_table_as_is(dbf::Table& table, std::vector<sys::Failure>& notices) {
  const std::string path = journal_path(table.path());
  if (present(path) && move_aside(path).empty()) {
    notices.push_back(sys::Failure{cp1252("O diário ") + file_name(path) +
                                   cp1252(" não pôde ser posto de lado.")});
    return false;
  }
  if (table.set_pending_replacement(false)) return true;
  notices.push_back(as_failure(table.error()));
  return false;
}

std::string set_journal_aside(const std::string& table_path) {
  const std::string path = journal_path(table_path);
  if (!present(path)) return {};
  return move_aside(path);
}

SaveJournal journal_of(dbf::Table& table, const std::string& cpf) {
  SaveJournal j;
  j.table = table_name(table);
  j.stamp = table.rewrite_stamp();
  j.cpf = cpf;
  j.rows_before = table.record_count();
  const int field = table.field_index("CPF");
  if (field >= 0 && table.seek(Value(cpf), false)) {
    while (!table.eof() && carries_cpf(table, field, cpf)) {
      j.old_rows.push_back(table.recno());
      table.skip(1);
    }
  }
  return j;
}

sys::Status write_journal(const std::string& path, const SaveJournal& journal) {
  return sys::write_file_atomic(path, journal_text(journal));
}

bool replace_rows(dbf::Table& table, const std::string& cpf, dbf::Table& copy,
                  const std::string& path, std::vector<sys::Failure>& notices) {
  const int copy_field = copy.field_index("CPF");
  Journal j = journal_of(table, cpf);
  // The copy's rows of the taxpayer, by row number, whatever its filter and order.
  const std::int64_t here = copy.recno();
  std::vector<std::int64_t> rows;
  for (std::int64_t r = 1, count = copy.record_count(); r <= count; ++r)
    if (copy.go_to(r) && !copy.eof() && !copy.deleted() && carries_cpf(copy, copy_field, cpf))
      rows.push_back(r);
  j.new_rows = static_cast<std::int64_t>(rows.size());
  // Nothing before and nothing now: the table is not touched.
  if (j.old_rows.empty() && rows.empty()) {
    copy.go_to(here);
    return true;
  }
  if (!write_or_tell(path, j, notices)) {
    copy.go_to(here);
    return false;
  }
  bool written = table.set_pending_replacement(true);
  for (std::size_t k = 0; written && k < rows.size(); ++k) {
    // Each row goes in whole, its values and its count written in one step.
    written = copy.go_to(rows[k]) && table.append([&] {
      for (int i = 0; i < copy.field_count(); ++i)
        if (!table.put(i, copy.field(i))) return false;
      return true;
    });
  }
  copy.go_to(here);
  if (!written || !table.commit()) {
    notices.push_back(as_failure(table.error()));
    // The save has failed already; a journal left unfinished is finished at the next
    // opening, so its own outcome changes nothing here.
    static_cast<void>(finish_at(table, path, notices));
    return false;
  }
  j.committed = true;
  if (!write_or_tell(path, j, notices)) {
    static_cast<void>(finish_at(table, path, notices));
    return false;
  }
  if (replacement_stop_hook) replacement_stop_hook(file_name(table.path()));
  return finish_at(table, path, notices) == JournalEnd::finished;
}

}  // namespace kv
