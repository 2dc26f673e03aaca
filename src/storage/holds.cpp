// The taxpayer's hold: NUSUAT of his master row and, while several terminals hold him, his
// hold note beside the master table; and the hold of a CPF change left unfinished, read
// from the journals of the program folder (see holds.h).
#include "storage/holds.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/journal_lines.h"
#include "storage/tables.h"
#include "storage/value_writers.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

// Both the CPF as the master row holds it and the one a caller passes are trimmed, so
// hold_terminals and write_hold_note reach the same note.
std::string note_file(const std::string& cpf) {
  return sys::resolve_case(
      native_path(catalogue_file(table::taxpayer_register) + "_" + TRIM(cpf) + ".TRM"));
}

// The form every terminal is compared in: "1" becomes "1" and a blank. An empty text becomes two
// blanks, not an empty string, so callers test TRIM of it to see whether anybody is named.
std::string terminal_of(std::string_view text) { return PADR(TRIM(text), 2); }

// The result ends in a slash, because callers append a file name to it directly.
std::string program_folder() {
  std::string folder = native_path(TRIM(text_value(var::ARQDEF)));
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// A folder as one text however it is written (links, "." and ".." resolved).
std::string folder_key(std::string_view folder) {
  // weakly_canonical accepts a path whose last parts do not exist; when it fails, the text as
  // given is compared instead. Trailing slashes are dropped so that "/dados/" and "/dados" give
  // one key, while "/" alone is kept.
  std::string native = native_path(TRIM(folder));
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(native, ec);
  std::string text = ec ? native : p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string joined(const std::vector<std::string>& lines, std::string_view between) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : std::string(between)) + line;
  return text;
}

// At most 17 digits with no sign or blank, so std::stoll on an accepted text can neither throw nor
// overflow.
bool numeric(std::string_view text) {
  return !text.empty() && text.size() < 18 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// The order matters: NUSUAT's terminal comes first, then the note's in their order, and hold_field
// falls back on the first. With NUSUAT "01" and a note of 00 and 01, the result is 01, 00.
std::vector<std::string> hold_terminals(const dbf::Table& master) {
  std::vector<std::string> hold;
  if (master.eof() || master.field_index("NUSUAT") < 0) return hold;
  const std::string named = master.get("NUSUAT").as_text();
  if (!TRIM(named).empty()) hold.push_back(terminal_of(named));
  // The note of the other terminals holding him, read only as a regular file: another
  // kind at its name (a FIFO would never end the read) holds nobody more.
  const sys::Result<std::string> note =
      sys::read_file(note_file(master.get("CPF").as_text()), 4096);
  // The usual end when one terminal holds him, as write_hold_note keeps no note for fewer than
  // two.
  if (!note) return hold;
  std::istringstream lines(note.value());
  for (std::string line; std::getline(lines, line);)
    if (!TRIM(line).empty()) hold = hold_with(std::move(hold), terminal_of(line));
  return hold;
}

// Taking a place twice changes nothing, which also lets hold_terminals merge a note that repeats
// NUSUAT's terminal.
std::vector<std::string> hold_with(std::vector<std::string> hold, const std::string& terminal) {
  const std::string t = terminal_of(terminal);
  if (std::find(hold.begin(), hold.end(), t) == hold.end()) hold.push_back(t);
  return hold;
}

// A terminal not in the hold leaves it unchanged. The entries must already be in the form
// terminal_of gives, since only the argument is converted here.
std::vector<std::string> hold_without(std::vector<std::string> hold, const std::string& terminal) {
  std::erase(hold, terminal_of(terminal));
  return hold;
}

std::string hold_field(const std::vector<std::string>& hold, const std::string& current) {
  const std::string named = terminal_of(current);
  // NUSUAT changes only when it has to: with 01 and 02 left in the hold, a current "02" stays,
  // while a current "00" that has just left gives way to "01".
  if (!TRIM(named).empty() && std::find(hold.begin(), hold.end(), named) != hold.end())
    return named;
  return hold.empty() ? std::string(2, ' ') : hold.front();
}

sys::Status write_hold_note(const std::string& cpf, const std::vector<std::string>& hold) {
  const std::string file = note_file(cpf);
  if (hold.size() < 2) {
    std::error_code ec;
    // A note that is not there sets no error, so a sole terminal taking its place, or a step
    // repeated, succeeds.
    std::filesystem::remove(file, ec);
    if (ec)
      return sys::Failure{cp1252("Não foi possível apagar a nota dos terminais que têm o "
                                 "contribuinte aberto: ") +
                          file};
    return {};
  }
  // One terminal a line, blanks included; hold_terminals trims and pads each line again when it
  // reads them.
  std::string text;
  for (const std::string& t : hold) text += t + "\n";
  return sys::write_file_atomic(file, text);
}

std::string terminals_text(const std::vector<std::string>& terminals) {
  std::string out;
  for (std::size_t i = 0; i < terminals.size(); ++i) {
    // With three terminals, i = 1 puts ", " before the second and i = 2, the last, puts " e ".
    if (i > 0) out += i + 1 == terminals.size() ? " e " : ", ";
    out += TRIM(terminals[i]);
  }
  return out;
}

// No full stop at the end: the callers continue the sentence.
std::string cpf_change_text(const CpfChange& c) {
  return cp1252("A troca do CPF ") + cpf_picture(c.old_cpf) + cp1252(" para ") +
         cpf_picture(c.new_cpf);
}

// The name must keep matching the pattern held_cpf_changes lists, and the lengths it cuts off to
// get the terminal back.
std::string cpf_change_journal(std::string_view terminal) {
  return program_folder() + "MUDACPF" + TRIM(terminal) + ".JRN";
}

std::string cpf_change_journal_text(const CpfChange& c) {
  std::ostringstream out;
  out << "pasta=" << c.folder << "\nantigo=" << c.old_cpf << "\nnovo=" << c.new_cpf << "\n";
  for (const auto& [row, owner] : c.gain_owners) out << "ganho=" << row << ":" << owner << "\n";
  for (const auto& [table, count] : c.rows) out << "linhas=" << table << ":" << count << "\n";
  // Written last, so a text cut short lacks it.
  out << "fim\n";
  return out.str();
}

// The change is filled as the lines are read, so after a false return it may be partly filled and
// must be discarded.
bool parse_cpf_change_journal(const std::string& text, CpfChange& c) {
  // Once false it stays false: one bad line refuses the whole journal, whatever sound lines
  // follow.
  bool sound = true;
  // "number:text" of a journal line; a number that is none makes the journal unsound.
  const auto pair_of = [&sound](const std::string& value, std::string& rest) -> std::int64_t {
    const auto colon = value.find(':');
    const std::string number = value.substr(0, colon);
    if (colon == std::string::npos || !numeric(number)) {
      sound = false;
      return 0;
    }
    // Only the first colon separates; later ones stay in the text.
    rest = value.substr(colon + 1);
    return std::stoll(number);
  };
  const bool complete =
      read_journal_lines(text, [&](const std::string& key, const std::string& value) {
        std::string rest;
        if (key == "pasta") c.folder = value;
        if (key == "antigo") c.old_cpf = value;
        if (key == "novo") c.new_cpf = value;
        if (key == "ganho") {
          const std::int64_t row = pair_of(value, rest);
          if (sound) c.gain_owners[row] = rest;
        }
        if (key == "linhas") {
          const std::int64_t table = pair_of(value, rest);
          // Here both sides must be numbers: "12:340" gives rows[12] = 340, while "12:" is refused
          // for its empty count.
          if (sound && numeric(rest))
            c.rows[static_cast<int>(table)] = std::stoll(rest);
          else
            sound = false;
        }
      });
  return complete && sound && !TRIM(c.folder).empty() && !TRIM(c.old_cpf).empty() &&
         !TRIM(c.new_cpf).empty();
}

std::vector<CpfChange> held_cpf_changes() {
  std::vector<CpfChange> changes;
  const std::string folder = program_folder();
  sys::Result<std::vector<std::string>> names = sys::list_folder(folder, "MUDACPF*.JRN");
  if (!names) return changes;
  for (const std::string& name : names.value()) {
    sys::Result<std::string> text = sys::read_file(folder + name, 1u << 20, sys::Links::refuse);
    CpfChange c;
    if (!text || !parse_cpf_change_journal(text.value(), c)) continue;
    // "MUDACPF01.JRN" has 13 characters: 7 of prefix and 4 of extension leave 13 - 11 = 2, "01".
    // Twelve is the shortest name with a terminal in it; a shorter one stands whole.
    c.terminal = name.size() >= 12 ? name.substr(7, name.size() - 11) : name;
    changes.push_back(std::move(c));
  }
  return changes;
}

std::vector<std::string> cpf_change_refusal(std::string_view cpf) {
  const std::string wanted = TRIM(cpf);
  // A blank CPF matches no change, as a parsed journal has both CPFs filled, so the folder is not
  // listed for it.
  if (wanted.empty()) return {};
  for (const CpfChange& c : held_cpf_changes()) {
    // Either CPF is enough, and the first change that matches is the one told.
    if (TRIM(c.old_cpf) != wanted && TRIM(c.new_cpf) != wanted) continue;
    return {cpf_change_text(c) + cp1252(" não terminou"),
            cp1252("(pasta ") + path_text(c.folder) + cp1252(", terminal ") + c.terminal + ").",
            cp1252("Nenhum dos dois CPFs pode ser aberto até que ela termine: ela termina"),
            cp1252("quando o terminal ") + c.terminal +
                cp1252(" entrar de novo no programa ou escolher Mudar CPF.")};
  }
  return {};
}

sys::Status cpf_change_hold(std::string_view cpf) {
  const std::vector<std::string> box = cpf_change_refusal(cpf);
  if (box.empty()) return {};
  return sys::Failure{joined(box, "\r\n")};
}

sys::Status folder_cpf_change_hold(std::string_view folder) {
  // Both sides go through folder_key, so a journal that spells the folder another way still
  // matches.
  const std::string wanted = folder_key(folder);
  std::vector<std::string> box;
  std::vector<std::string> terminals;
  for (const CpfChange& c : held_cpf_changes()) {
    if (folder_key(c.folder) != wanted) continue;
    box.push_back(cpf_change_text(c) + cp1252(" (terminal ") + c.terminal + ")");
    // hold_with serves here to list each terminal once, in the order found; terminals_text trims
    // the padding it adds.
    terminals = hold_with(std::move(terminals), c.terminal);
  }
  if (box.empty()) return {};
  // Counts terminals, not changes, so that article and verb agree with the list below.
  const bool many = terminals.size() > 1;
  box.insert(box.begin(),
             cp1252("Há troca de CPF não terminada na pasta ") + path_text(folder) + ":");
  box.push_back(cp1252("Até que termine, os dados do contribuinte ficam divididos entre os dois"));
  box.push_back(cp1252("CPFs, e nada é feito na pasta. Ela termina quando ") +
                cp1252(many ? "os terminais " : "o terminal ") + terminals_text(terminals));
  box.push_back(cp1252(many ? "entrarem de novo no programa ou escolherem Mudar CPF."
                            : "entrar de novo no programa ou escolher Mudar CPF."));
  return sys::Failure{joined(box, "\r\n")};
}

bool free_of_cpf_change(std::string_view cpf, std::string_view what,
                        std::vector<std::string>& notes) {
  const std::vector<std::string> box = cpf_change_refusal(cpf);
  if (box.empty()) return true;
  // Joined with blanks, since a note is a single line, unlike the CR LF box of cpf_change_hold.
  notes.push_back(what.empty() ? joined(box, " ") : std::string(what) + ": " + joined(box, " "));
  return false;
}

// Goes through the status form, so the notice keeps the box's line breaks; a free CPF leaves the
// notices untouched.
bool free_of_cpf_change(std::string_view cpf, std::vector<sys::Failure>& notices) {
  sys::Status held = cpf_change_hold(cpf);
  if (!held.ok()) notices.push_back(held.failure());
  return held.ok();
}

bool folder_free_of_cpf_change(std::string_view folder, std::vector<sys::Failure>& notices) {
  sys::Status held = folder_cpf_change_hold(folder);
  if (!held.ok()) notices.push_back(held.failure());
  return held.ok();
}

}  // namespace kv
