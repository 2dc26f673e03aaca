// The taxpayer's hold: NUSUAT of his master row and, while several terminals hold him, his
// hold note beside the master table (see holds.h).
#include "storage/holds.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dbf/table.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

std::string note_file(const std::string& cpf) {
  return sys::resolve_case(
      native_path(catalogue_file(table::taxpayer_register) + "_" + TRIM(cpf) + ".TRM"));
}

std::string terminal_of(std::string_view text) { return PADR(TRIM(text), 2); }

}  // namespace

std::vector<std::string> hold_terminals(const dbf::Table& master) {
  std::vector<std::string> hold;
  if (master.eof() || master.field_index("NUSUAT") < 0) return hold;
  const std::string named = master.get("NUSUAT").as_text();
  if (!TRIM(named).empty()) hold.push_back(terminal_of(named));
  // The note of the other terminals holding him, read only as a regular file: another
  // kind at its name (a FIFO would never end the read) holds nobody more.
  const sys::Result<std::string> note =
      sys::read_file(note_file(master.get("CPF").as_text()), 4096);
  if (!note) return hold;
  std::istringstream lines(note.value());
  for (std::string line; std::getline(lines, line);)
    if (!TRIM(line).empty()) hold = hold_with(std::move(hold), terminal_of(line));
  return hold;
}

std::vector<std::string> hold_with(std::vector<std::string> hold, const std::string& terminal) {
  const std::string t = terminal_of(terminal);
  if (std::find(hold.begin(), hold.end(), t) == hold.end()) hold.push_back(t);
  return hold;
}

std::vector<std::string> hold_without(std::vector<std::string> hold, const std::string& terminal) {
  std::erase(hold, terminal_of(terminal));
  return hold;
}

std::string hold_field(const std::vector<std::string>& hold, const std::string& current) {
  const std::string named = terminal_of(current);
  if (!TRIM(named).empty() && std::find(hold.begin(), hold.end(), named) != hold.end())
    return named;
  return hold.empty() ? std::string(2, ' ') : hold.front();
}

sys::Status write_hold_note(const std::string& cpf, const std::vector<std::string>& hold) {
  const std::string file = note_file(cpf);
  if (hold.size() < 2) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec)
      return sys::Failure{cp1252("Não foi possível apagar a nota dos terminais que têm o "
                                 "contribuinte aberto: ") +
                          file};
    return {};
  }
  std::string text;
  for (const std::string& t : hold) text += t + "\n";
  return sys::write_file_atomic(file, text);
}

std::string terminals_text(const std::vector<std::string>& terminals) {
  std::string out;
  for (std::size_t i = 0; i < terminals.size(); ++i) {
    if (i > 0) out += i + 1 == terminals.size() ? " e " : ", ";
    out += TRIM(terminals[i]);
  }
  return out;
}

}  // namespace kv
