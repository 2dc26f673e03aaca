// The note of an authority import under way, and its settling at the next start.
#include "import/cut_import.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "import/authority.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/holds.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "workspace/copies.h"
#include "workspace/recovery.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string note_path() {
  return sys::resolve_case(sys::to_native_path(sys::join_program(
      text_value(var::ARQDEF),
      "IMPORTA" + text_value(var::CANOATUAL) + "_" + text_value(var::NUSU) + ".PND")));
}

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

bool read_note(ImportNote& n) {
  const std::string path = note_path();
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
  const sys::Result<std::string> text = sys::read_file(path, 1u << 16, sys::Links::refuse);
  if (!text) return false;
  std::istringstream in(text.value());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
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

void remove_note() {
  std::error_code ec;
  fs::remove(note_path(), ec);
}

std::string cpf_text(const std::string& cpf) {
  return TRANSFORM(Value(PADR(cpf, 11)), "@R 999.999.999-99");
}

// The register row of the CPF in the destination: 1 there (held by `hold` when given),
// 0 not there, -1 when the register cannot be read.
int register_row(const ImportNote& n, std::vector<std::string>* hold) {
  const std::string path = sys::resolve_case(sys::to_native_path(
      sys::join_program(n.folder, "IMP09" + text_value(var::CANOATUAL) + ".DBF")));
  dbf::Error error;
  auto t = dbf::Table::open(path, dbf::Mode::shared, error);
  if (!t || t->field_index("CPF") < 0) return -1;
  const std::string his = PADR(n.cpf, 11);
  for (std::int64_t r = 1; r <= t->record_count(); ++r) {
    if (!t->go_to(r) || t->deleted() || t->get("CPF").as_text() != his) continue;
    if (hold) *hold = hold_terminals(*t);
    return 1;
  }
  return 0;
}

// The current folder is the note's for the block, and the tables opened in it are closed.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : before_(text_value(var::LOCARQ)) {
    put_value(var::LOCARQ, Value(folder));
  }
  ~InFolder() { put_value(var::LOCARQ, Value(before_)); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::string before_;
};

// His rows taken out of the destination and this terminal's copies of him emptied.
bool undo(const ImportNote& n, std::vector<std::string>& notes) {
  Notices notices;
  bool ok;
  {
    const InFolder in(n.folder);
    ok = remove_taxpayer_rows(n.cpf, notices);
  }
  for (const sys::Failure& f : notices) notes.push_back(f.message);
  if (ok) ok = forget_copies_of(n.cpf);
  return ok;
}

}  // namespace

bool begin_import_note(const ImportNote& note, std::vector<std::string>& notes) {
  if (const sys::Status written = sys::write_file_atomic(note_path(), note_text(note)); !written) {
    notes.push_back(note.file + ": " + written.message());
    return false;
  }
  return true;
}

void end_import_note(const ImportNote& note, bool saved, std::vector<std::string>& notes) {
  // A new taxpayer whose save failed may have rows without a register row.
  if (!saved && !note.registered && register_row(note, nullptr) == 0 && !undo(note, notes)) return;
  remove_note();
}

void settle_cut_import() {
  ImportNote n;
  if (!read_note(n)) return;
  std::vector<std::string> hold;
  const int row = register_row(n, &hold);
  if (row < 0) return;  // the destination cannot be read now: the next start tries again
  const std::string who = TRIM(n.name) + " (CPF " + cpf_text(n.cpf) + ")";
  const std::string here = PADR(text_value(var::NUSU), 2);
  const bool held_here = std::find(hold.begin(), hold.end(), here) != hold.end();
  // His register row is written last: with it the save was whole.
  if (row == 1 && (!n.registered || !held_here)) {
    remove_note();
    return;
  }
  std::vector<std::string> lines{cp1252("A importação foi interrompida no contribuinte"), who + ",",
                                 cp1252("do arquivo ") + n.file + "."};
  if (!n.registered) {
    std::vector<std::string> notes;
    if (!undo(n, notes)) {
      lines.push_back(cp1252("O que já tinha sido gravado dele na pasta ") +
                      sys::shown_path(n.folder) + cp1252(" não pôde ser desfeito agora:"));
      for (const std::string& note : notes) lines.push_back(note);
      lines.push_back(cp1252("Isso será tentado de novo na próxima vez que o programa iniciar."));
      AVISOSN(MessageText(lines), AV_ERROR);
      return;
    }
    lines.push_back(cp1252("Ele não estava na pasta ") + sys::shown_path(n.folder) +
                    cp1252(": o que já tinha sido gravado dele foi desfeito."));
  } else {
    lines.push_back(cp1252("Ele já estava na pasta ") + sys::shown_path(n.folder) +
                    cp1252(": cada tabela dele ficou inteira, como antes da importação ou com"));
    lines.push_back(
        cp1252("ela, e o cadastro como antes; a declaração dele fica presa a este "
               "terminal."));
  }
  lines.push_back(cp1252("Importa esse arquivo de novo agora?"));
  remove_note();
  if (AVISOSN(MessageText(lines), AV_YESNO) != "S") return;
  PickRow row_of_file;
  row_of_file.CPF = n.cpf;
  row_of_file.NOMECONTR = n.name;
  row_of_file.NOMEARQ = n.file;
  row_of_file.IMPRE = "S";
  ImportOutcome outcome;
  {
    const InFolder in(n.folder);
    // The register is opened again in the note's folder, and closed after.
    if (dbf::Workspace* ws = RT().areas) ws->close(9);
    outcome = import_authority_files(n.origin, n.kind, {row_of_file},
                                     [](const std::vector<std::string>& asked) {
                                       return AVISOSN(MessageText(asked), AV_YESNO) == "S";
                                     });
    if (dbf::Workspace* ws = RT().areas) ws->close(9);
  }
  std::vector<std::string> told = outcome.notes;
  if (outcome.converted > 0) told.insert(told.begin(), cp1252("Importação concluída."));
  if (told.empty()) told.push_back(cp1252("O arquivo não foi importado."));
  AVISOSN(MessageText(told), outcome.converted > 0 ? AV_INFO : AV_ERROR);
}

}  // namespace kv
