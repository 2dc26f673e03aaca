// The note of an authority import under way: written before a taxpayer's save, removed
// after it, and read and undone by the settling at the next start.
#include "import/import_note.h"

#include <filesystem>
#include <sstream>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/holds.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "workspace/copies.h"
#include "workspace/recovery.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The year and the terminal number are part of the name, so terminals and years do not share a
// note. The path is worked out again on each call, so writing, reading and removing meet on one
// file as long as those variables keep their values.
std::string note_path() {
  return sys::resolve_case(sys::to_native_path(sys::join_program(
      text_value(var::ARQDEF),
      "IMPORTA" + text_value(var::CANOATUAL) + "_" + text_value(var::NUSU) + ".PND")));
}

// The order of these seven lines is the format: read_import_note takes them back by position, 0 to
// 6, so a field added or moved here must change there too.
std::string note_text(const ImportNote& n) {
  std::ostringstream out;
  out << n.folder << "\r\n"
      << n.cpf << "\r\n"
      << (n.registered ? 1 : 0) << "\r\n"
      << n.kind << "\r\n"
      << n.origin << "\r\n"
      << n.file << "\r\n"
      << n.name << "\r\n";
  return out.str();
}

}  // namespace

std::optional<std::vector<std::string>> note_lines(const std::string& path, std::uint64_t limit) {
  std::error_code ec;
  // symlink_status looks at the link itself and not at its target, so a link is turned down here,
  // before the read refuses links as well.
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
  const sys::Result<std::string> text = sys::read_file(path, limit, sys::Links::refuse);
  if (!text) return std::nullopt;
  std::istringstream in(text.value());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline takes off the "\n" alone; the "\r" of the written "\r\n" would otherwise stay at the
    // end of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool read_import_note(ImportNote& n) {
  const std::optional<std::vector<std::string>> read = note_lines(note_path(), 1u << 16);
  if (!read) return false;
  const std::vector<std::string>& lines = *read;
  // A note cut short, or one with a blank CPF, names nobody to settle and counts as no note; `n`
  // is then left untouched.
  if (lines.size() < 7 || TRIM(lines[1]).empty()) return false;
  n.folder = lines[0];
  n.cpf = lines[1];
  n.registered = lines[2] == "1";
  n.kind = static_cast<int>(VAL(lines[3]));
  n.origin = lines[4];
  n.file = lines[5];
  n.name = lines[6];
  return true;
}

void remove_import_note() {
  std::error_code ec;
  fs::remove(note_path(), ec);
}

int noted_register_row(const ImportNote& n, std::vector<std::string>* hold) {
  const std::string path = sys::resolve_case(sys::to_native_path(
      sys::join_program(n.folder, "IMP09" + text_value(var::CANOATUAL) + ".DBF")));
  dbf::Error error;
  auto t = dbf::Table::open(path, dbf::Mode::shared, error);
  // -1 is kept apart from 0 because end_import_note undoes a taxpayer on 0 alone, when the
  // register was read and he is not in it.
  if (!t || t->field_index("CPF") < 0) return -1;
  const std::string his = PADR(n.cpf, 11);
  for (std::int64_t r = 1; r <= t->record_count(); ++r) {
    if (!t->go_to(r) || t->deleted() || t->get("CPF").as_text() != his) continue;
    if (hold) *hold = hold_terminals(*t);
    return 1;
  }
  return 0;
}

InNoteFolder::InNoteFolder(const ImportNote& note) : before_(text_value(var::LOCARQ)) {
  put_value(var::LOCARQ, Value(note.folder));
}

InNoteFolder::~InNoteFolder() { put_value(var::LOCARQ, Value(before_)); }

bool undo_noted_taxpayer(const ImportNote& n, std::vector<std::string>& notes) {
  Notices notices;
  bool ok;
  {
    // The inner block ends before the copies are forgotten, so the previous folder is current
    // again by then.
    const InNoteFolder in(n);
    ok = remove_taxpayer_rows(n.cpf, notices);
  }
  for (const sys::Failure& f : notices) notes.push_back(f.message);
  if (ok) ok = forget_copies_of(n.cpf);
  return ok;
}

bool begin_import_note(const ImportNote& note, std::vector<std::string>& notes) {
  if (const sys::Status written = sys::write_file_atomic(note_path(), note_text(note)); !written) {
    notes.push_back(note.file + ": " + written.message());
    return false;
  }
  return true;
}

// The tests run left to right: the register is read only for a failed save of a new taxpayer, and
// the undo runs only when he has no row there. The early return keeps the note for the next start.
void end_import_note(const ImportNote& note, bool saved, std::vector<std::string>& notes) {
  // A new taxpayer whose save failed may have rows without a register row.
  if (!saved && !note.registered && noted_register_row(note, nullptr) == 0 &&
      !undo_noted_taxpayer(note, notes))
    return;
  remove_import_note();
}

}  // namespace kv
