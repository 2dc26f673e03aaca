// The journal of a replacement of one taxpayer's rows in a folder table, kept beside the
// table ("IMPnnYY.JNL"), so a crash at any instant leaves the table with his old rows or
// his new ones:
//   1. the journal names the table (file name and rewrite stamp), the CPF, the row count
//      before the save, the number of new rows and the numbers of his old rows; it is
//      written under a temporary name, forced, renamed into place and its folder forced;
//   2. the table is marked pending in its header, forced; the new rows are appended and
//      forced;
//   3. the table's mark is turned committed, forced: that is the commit (the journal is
//      not written again; one an earlier edition rewrote as committed says it itself);
//   4. the old rows are marked deleted and the mark cleared, forced, the journal removed.
// A set of replacements (one taxpayer's tables) takes each step for all its tables before
// the next step, so each forcing is one for the set: the system is asked to write every
// file of the step at once and then waited for file by file, which lets the file system
// commit them together.
// A journal found at the next exclusive opening is finished first: before the commit the
// appended rows are marked deleted (old rows stay), after it the old rows are (new rows
// stay). A mark takes the row's keys out of the index bags as it is written, so the bags
// stay valid throughout and no later seek reads past the old rows. The journal is
// applied only when the table still is the one it describes: same name and stamp (a pack
// or zap changes the stamp), the old rows still the taxpayer's (and before the commit still
// live, and no new row of his in a table not marked pending), and after the commit all
// the new rows where the journal put them. A journal ends with a checksum of its text, so damage is seen.
// The table's pending mark carries the stage (appending, committed) and the row count
// before the new rows: a journal that does not fit is set aside, and the mark alone
// undoes a replacement still appending or finishes a committed one, so a journal from
// another moment never leaves the new rows of a cut save live beside the old ones. The
// commit is the mark's stage alone so that it costs one forced write of the table's own
// file, no new journal file and no forced folder.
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
AppendStopHook append_stop_hook = nullptr;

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

// The journal was written for this table file as it is (its name and rewrite stamp).
bool of_this_table(dbf::Table& table, const Journal& j, int cpf_field) {
  return cpf_field >= 0 && j.table == table_name(table) && j.stamp == table.rewrite_stamp();
}

// A journal of this table against the table's own mark of its cut replacement: the mark
// names the count and the stage, and a save writes them from its journal (the mark turns
// committed, the journal stays appending; an earlier edition's journal turned committed
// after its mark, never before). A journal of another count, one committed over a mark
// still appending, or one whose taxpayer is not the one whose rows follow the count, says
// another thing than the mark: one of the two is damaged, and nothing tells which.
bool disagrees_with_mark(dbf::Table& table, const Journal& j, int cpf_field) {
  const dbf::Table::PendingMark mark = table.pending_mark();
  if (mark.stage == dbf::Table::Stage::none || mark.rows_before < 0) return false;
  if (mark.rows_before != j.rows_before ||
      (j.committed && mark.stage == dbf::Table::Stage::appending))
    return true;
  return j.new_rows > 0 && table.record_count() > j.rows_before &&
         !row_of(table, j.rows_before + 1, cpf_field, j.cpf);
}

// The table's mark says the replacement the journal describes was committed (the same
// count before its new rows).
bool committed_by_mark(dbf::Table& table, const Journal& j) {
  const dbf::Table::PendingMark mark = table.pending_mark();
  return mark.stage == dbf::Table::Stage::committed && mark.rows_before == j.rows_before;
}

// Whether the table is still the one the journal describes (see the head of the file).
bool fits(dbf::Table& table, const Journal& j, int cpf_field) {
  if (!of_this_table(table, j, cpf_field)) return false;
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

// The journal of this table and the table's mark say different things of its cut save.
sys::Failure disagreement_notice(const dbf::Table& table, const std::string& journal,
                                 const std::string& cpf) {
  return sys::Failure{
      cp1252("A gravação interrompida da tabela ") + file_name(table.path()) +
      cp1252(" não pode ser terminada: seu diário (") + file_name(journal) +
      cp1252(", da gravação do CPF ") + TRIM(cpf) +
      cp1252(") e a marca no cabeçalho da tabela não dizem o mesmo, e um dos dois está") +
      cp1252(" danificado. Nenhuma linha foi apagada: a tabela não é lida nem gravada até") +
      cp1252(" que Reindexar Dados pergunte o que fazer com ela.")};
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
void set_append_stop_hook(AppendStopHook hook) { append_stop_hook = hook; }

std::string journal_path(const std::string& table_path) {
  fs::path p(table_path);
  p.replace_extension(".JNL");
  return sys::resolve_case(p.string());
}

namespace {

// A table whose journal was set aside: the replacement the table's own mark describes is
// undone (its new rows were still being appended) or finished (they were all on the
// disk), so the taxpayer is left as a whole save left him. The new rows are the run of
// one taxpayer's rows right after the count the mark kept (the save held the table alone
// while it appended). A mark without a count (an earlier edition's) leaves the rows as
// they are; a finished stage with no new row names nobody, and the table stays unsure.
JournalEnd settle_by_mark(dbf::Table& table, const std::string& aside,
                          std::vector<sys::Failure>& notices) {
  // The notice of the journal set aside, with what the mark did after it.
  const std::size_t told = notices.size();
  notices.push_back(sys::Failure{aside});
  const dbf::Table::PendingMark mark = table.pending_mark();
  const int field = table.field_index("CPF");
  const std::int64_t before = mark.rows_before;
  bool ok = true;
  std::string cpf;
  bool undone = false;
  if (mark.stage != dbf::Table::Stage::none && before >= 0 && field >= 0) {
    if (table.record_count() > before && table.go_to(before + 1) && !table.eof()) {
      const Value v = table.field(field);
      cpf = v.is_text() ? v.as_text() : std::string();
    }
    if (cpf.empty() || TRIM(cpf).empty()) {
      if (mark.stage == dbf::Table::Stage::committed) {
        // The journal is the one set aside just told: the mark alone names no new row.
        notices.push_back(sys::Failure{
            cp1252("A marca da tabela ") + file_name(table.path()) +
            cp1252(" diz que a gravação interrompida chegou ao fim, mas não há linhas") +
            cp1252(" novas depois da contagem dela. Linhas de um contribuinte podem estar em") +
            cp1252(" dobro nessa tabela: ela não é lida nem gravada até que Reindexar Dados") +
            cp1252(" pergunte o que fazer com ela.")});
        return JournalEnd::unsure;
      }
    } else if (mark.stage == dbf::Table::Stage::appending) {
      undone = true;
      for (std::int64_t r = before + 1; r <= table.record_count() && row_of(table, r, field, cpf);
           ++r)
        ok = mark_deleted(table, r) && ok;
    } else {
      for (std::int64_t r = 1; r <= before; ++r)
        if (row_of(table, r, field, cpf)) ok = mark_deleted(table, r) && ok;
    }
    ok = ok && table.commit();
  }
  table.go_top();
  if (!ok || !table.set_pending_replacement(false)) {
    notices.push_back(as_failure(table.error()));
    return JournalEnd::failed;
  }
  if (!cpf.empty() && !TRIM(cpf).empty())
    notices[told].message +=
        cp1252(" A gravação interrompida do CPF ") + TRIM(cpf) +
        (undone ? cp1252(" foi desfeita pela marca da própria tabela: ficam as linhas do "
                         "último salvamento completo dele.")
                : cp1252(" foi completada pela marca da própria tabela: ficam as linhas que "
                         "esse salvamento gravou por inteiro."));
  return JournalEnd::set_aside;
}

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
  if (of_this_table(table, j, field)) {
    // Neither the journal nor the mark is followed when they disagree; the journal stays
    // where it is for the user's decision.
    if (disagrees_with_mark(table, j, field)) {
      notices.push_back(disagreement_notice(table, path, j.cpf));
      return JournalEnd::unsure;
    }
    // The mark turned committed after every new row was forced: the replacement goes on
    // to the new rows, as its journal describes them.
    if (committed_by_mark(table, j)) j.committed = true;
  }
  if (!fits(table, j, field)) {
    const std::string kept = move_aside(path);
    if (kept.empty()) {
      notices.push_back(sys::Failure{cp1252("O diário ") + file_name(path) +
                                     cp1252(" não é da tabela ") + file_name(table.path()) +
                                     cp1252(" e não pôde ser posto de lado.")});
      return JournalEnd::unsure;
    }
    return settle_by_mark(table,
                          cp1252("O diário ") + file_name(path) +
                              cp1252(" não corresponde à tabela ") + file_name(table.path()) +
                              cp1252(" como ela está e não foi aplicado; foi guardado como ") +
                              file_name(kept) + ".",
                          notices);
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

namespace {

// Forces a folder, so the names renamed into it survive a power cut.
bool force_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes what the tables hold pending and starts their write-back (their bags' and memos'
// too), without waiting: the flushes that follow then find it under way.
bool start_tables(const std::vector<dbf::Table*>& tables, std::vector<sys::Failure>& notices) {
  for (dbf::Table* t : tables) {
    if (!t->start_writeback(true)) {
      notices.push_back(as_failure(t->error()));
      return false;
    }
  }
  return true;
}

// Forces the tables' own files only (their bags and memos aside), the write-back of all of
// them started before any is waited for: for a step that wrote nothing but the files'
// headers (the pending marks).
bool force_table_files(const std::vector<dbf::Table*>& tables, std::vector<sys::Failure>& notices) {
  for (dbf::Table* t : tables) {
    if (!t->start_writeback(false)) {
      notices.push_back(as_failure(t->error()));
      return false;
    }
  }
  for (dbf::Table* t : tables) {
    if (!t->commit_file()) {
      notices.push_back(as_failure(t->error()));
      return false;
    }
  }
  return true;
}

// Waits until each table is on the disk.
bool commit_tables(const std::vector<dbf::Table*>& tables, std::vector<sys::Failure>& notices) {
  for (dbf::Table* t : tables) {
    if (!t->commit()) {
      notices.push_back(as_failure(t->error()));
      return false;
    }
  }
  return true;
}

// Writes the journals (path, journal) each under a temporary name, forces them and the
// tables `with` together, then renames each into place and forces their folders. A
// journal renamed into place is marked placed; the others are not there.
bool place_journals(const std::vector<std::pair<std::string, const Journal*>>& journals,
                    const std::vector<dbf::Table*>& with, std::vector<bool>& placed,
                    std::vector<sys::Failure>& notices) {
  std::vector<sys::ReplacingFile> files;
  for (const auto& [path, j] : journals) {
    sys::Result<sys::ReplacingFile> begun = sys::ReplacingFile::begin(path);
    if (!begun) {
      notices.push_back(begun.failure());
      return false;
    }
    files.push_back(std::move(begun).value());
    if (!files.back().write(journal_text(*j))) {
      // The commit reports the write's error.
      notices.push_back(files.back().commit(sys::ReplacingFile::Flush::unforced).failure());
      return false;
    }
  }
  for (auto& f : files)
    // Only a hint: the flushes that follow do the writing and report its failure.
    static_cast<void>(::sync_file_range(f.descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE));
  if (!start_tables(with, notices)) return false;
  for (auto& f : files) {
    if (::fdatasync(f.descriptor()) != 0) {
      const int code = errno;
      notices.push_back(
          sys::Failure{cp1252("Não foi possível gravar ") + file_name(f.target()), code});
      return false;
    }
  }
  if (!commit_tables(with, notices)) return false;
  // The folders take the journals' names, and those of the tables renamed into place
  // unforced (a load's working copies).
  std::vector<std::string> folders;
  const auto add_folder = [&](const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  };
  for (dbf::Table* t : with) add_folder(t->path());
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (sys::Status renamed = files[k].commit(sys::ReplacingFile::Flush::unforced); !renamed) {
      notices.push_back(renamed.failure());
      return false;
    }
    placed[k] = true;
    add_folder(files[k].target());
  }
  for (const std::string& folder : folders) {
    if (!force_folder(folder)) {
      const int code = errno;
      notices.push_back(sys::Failure{cp1252("Não foi possível gravar a pasta ") + folder, code});
      return false;
    }
  }
  return true;
}

}  // namespace

bool force_tables(const std::vector<dbf::Table*>& tables, std::vector<sys::Failure>& notices) {
  return start_tables(tables, notices) && commit_tables(tables, notices);
}

void ReplacementSet::add(dbf::Table& table, const std::string& cpf, dbf::Table& copy,
                         const std::string& journal) {
  items_.push_back({&table, cpf, &copy, journal});
}

void ReplacementSet::force_first(dbf::Table& table) { first_.push_back(&table); }

bool ReplacementSet::run(std::vector<sys::Failure>& notices) {
  // What each replacement writes: its journal, and the copy's rows of the taxpayer by row
  // number, whatever the copy's filter and order (its position kept).
  struct Work {
    Item* item;
    Journal j;
    std::vector<std::int64_t> rows;
  };
  std::vector<Work> work;
  for (Item& item : items_) {
    dbf::Table& copy = *item.copy;
    const int copy_field = copy.field_index("CPF");
    Work w{&item, journal_of(*item.table, item.cpf), {}};
    const std::int64_t here = copy.recno();
    for (std::int64_t r = 1, count = copy.record_count(); r <= count; ++r)
      if (copy.go_to(r) && !copy.eof() && !copy.deleted() &&
          carries_cpf(copy, copy_field, item.cpf))
        w.rows.push_back(r);
    copy.go_to(here);
    w.j.new_rows = static_cast<std::int64_t>(w.rows.size());
    // Nothing before and nothing now: the table is not touched.
    if (w.j.old_rows.empty() && w.rows.empty()) continue;
    work.push_back(std::move(w));
  }
  if (work.empty()) {
    std::vector<bool> none;
    return place_journals({}, first_, none, notices);
  }
  std::vector<bool> placed(work.size(), false);
  // Whatever failed, each journal placed is finished now (the old rows, or the new ones
  // after the commit); one left unfinished is finished at the next opening.
  const auto undo = [&] {
    for (std::size_t k = 0; k < work.size(); ++k)
      if (placed[k])
        static_cast<void>(finish_at(*work[k].item->table, work[k].item->journal, notices));
    return false;
  };
  std::vector<std::pair<std::string, const Journal*>> journals;
  std::vector<dbf::Table*> tables;
  for (const Work& w : work) {
    journals.emplace_back(w.item->journal, &w.j);
    tables.push_back(w.item->table);
  }

  // 1. The journals, with the tables that must be on the disk first.
  if (!place_journals(journals, first_, placed, notices)) return undo();
  // 2. Each table marked pending with its row count, the marks forced before any new row
  // goes in: a table whose journal is lost or not its own still knows its new rows. The
  // marks are in the tables' own files; their bags are forced with the new rows.
  for (const Work& w : work)
    if (!w.item->table->set_pending_stage(dbf::Table::Stage::appending, w.j.rows_before,
                                          dbf::Commit::later)) {
      notices.push_back(as_failure(w.item->table->error()));
      return undo();
    }
  if (!force_table_files(tables, notices)) return undo();
  // 3. The new rows, each one whole (its values and its count in one step), then forced.
  for (Work& w : work) {
    dbf::Table& table = *w.item->table;
    dbf::Table& copy = *w.item->copy;
    const std::int64_t here = copy.recno();
    bool written = true;
    for (std::size_t k = 0; written && k < w.rows.size(); ++k) {
      written = copy.go_to(w.rows[k]) && table.append([&] {
        for (int i = 0; i < copy.field_count(); ++i)
          if (!table.put(i, copy.field(i))) return false;
        return true;
      });
      if (written && append_stop_hook)
        append_stop_hook(file_name(table.path()), static_cast<std::int64_t>(k + 1));
    }
    copy.go_to(here);
    if (!written) {
      notices.push_back(as_failure(table.error()));
      return undo();
    }
  }
  if (!force_tables(tables, notices)) return undo();
  // 4. The commit: the tables' marks say committed, forced (each journal stays as it was
  // placed; with the mark it describes a committed replacement).
  for (Work& w : work) {
    if (!w.item->table->set_pending_stage(dbf::Table::Stage::committed, w.j.rows_before,
                                          dbf::Commit::later)) {
      notices.push_back(as_failure(w.item->table->error()));
      return undo();
    }
  }
  if (!force_table_files(tables, notices)) return undo();
  if (replacement_stop_hook)
    for (dbf::Table* t : tables) replacement_stop_hook(file_name(t->path()));
  // 5. The old rows marked deleted and the pending marks cleared, forced, then the
  // journals removed (a crash before the removal finishes them again to the same rows).
  for (Work& w : work) {
    dbf::Table& table = *w.item->table;
    bool ok = true;
    for (std::int64_t r : w.j.old_rows) ok = mark_deleted(table, r) && ok;
    if (!ok || !table.set_pending_replacement(false, dbf::Commit::later)) {
      notices.push_back(as_failure(table.error()));
      return undo();
    }
    table.go_top();
  }
  if (!force_tables(tables, notices)) return undo();
  for (const Work& w : work) {
    std::error_code ec;
    fs::remove(w.item->journal, ec);
  }
  return true;
}

bool replace_rows(dbf::Table& table, const std::string& cpf, dbf::Table& copy,
                  const std::string& path, std::vector<sys::Failure>& notices) {
  ReplacementSet set;
  set.add(table, cpf, copy, path);
  return set.run(notices);
}

}  // namespace kv
