// The settling of an authority import cut short, at the next start, and the list of the
// files an import run has still to import.
#include "import/cut_import.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "import/authority.h"
#include "import/import_note.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/value_writers.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

// The files of an import run not finished yet, in the run's order: the first is the one
// under way. Kept in the program folder ("IMPORTA" + year + "_" + terminal + ".LOT"),
// rewritten after each file and removed when the run ends.
struct FilesLeft {
  std::string folder;  // the destination, a program folder text
  std::string origin;  // the native origin folder
  int kind = 1;
  int marked = 0;  // how many files the run was given
  std::vector<PickRow> rows;
};

std::string list_path() {
  return sys::resolve_case(sys::to_native_path(sys::join_program(
      text_value(var::ARQDEF),
      "IMPORTA" + text_value(var::CANOATUAL) + "_" + text_value(var::NUSU) + ".LOT")));
}

// One line per file: its name, CPF, taxpayer and label, between tabs (none of them holds
// a tab or a line break: they come from the file's name and its fixed-width records).
std::string list_text(const FilesLeft& l, std::size_t from) {
  std::ostringstream out;
  out << l.folder << "\r\n" << l.origin << "\r\n" << l.kind << "\r\n" << l.marked << "\r\n";
  for (std::size_t i = from; i < l.rows.size(); ++i) {
    const PickRow& r = l.rows[i];
    out << r.NOMEARQ << '\t' << r.CPF << '\t' << r.NOMECONTR << '\t' << r.ORIGEM << "\r\n";
  }
  return out.str();
}

bool read_list(FilesLeft& l) {
  const std::optional<std::vector<std::string>> read = note_lines(list_path(), 1u << 22);
  if (!read || read->size() < 4) return false;
  const std::vector<std::string>& lines = *read;
  l.folder = lines[0];
  l.origin = lines[1];
  l.kind = static_cast<int>(VAL(lines[2]));
  l.marked = static_cast<int>(VAL(lines[3]));
  for (std::size_t i = 4; i < lines.size(); ++i) {
    std::vector<std::string> parts;
    std::istringstream fields(lines[i]);
    for (std::string part; std::getline(fields, part, '\t');) parts.push_back(part);
    if (parts.size() < 3 || parts[0].empty()) continue;
    PickRow r;
    r.NOMEARQ = parts[0];
    r.CPF = parts[1];
    r.NOMECONTR = parts[2];
    r.ORIGEM = parts.size() > 3 ? parts[3] : std::string();
    r.IMPRE = "S";
    l.rows.push_back(std::move(r));
  }
  return !l.folder.empty();
}

// The list written in one rename, not forced to the disk: a kill leaves the last one
// written; only a power cut may leave an earlier one, naming files imported since.
sys::Status write_list(const FilesLeft& l, std::size_t from) {
  sys::Result<sys::ReplacingFile> file = sys::ReplacingFile::begin(list_path());
  if (!file) return file.failure();
  static_cast<void>(file.value().write(list_text(l, from)));  // the commit tells a failure
  return file.value().commit(sys::ReplacingFile::Flush::unforced);
}

void remove_list() {
  std::error_code ec;
  std::filesystem::remove(list_path(), ec);
}

// The lines that name the files not imported: how many of the marked, then each one (the
// first eight), and how many more.
std::vector<std::string> files_not_imported(const FilesLeft& l) {
  const std::size_t left = l.rows.size();
  const int marked = std::max(l.marked, static_cast<int>(left));
  std::vector<std::string> lines{std::to_string(left) + cp1252(" dos ") + std::to_string(marked) +
                                 cp1252(left == 1 ? " arquivos marcados não foi importado:"
                                                  : " arquivos marcados não foram importados:")};
  constexpr std::size_t kNamed = 8;
  for (std::size_t i = 0; i < std::min(left, kNamed); ++i)
    lines.push_back("  " + l.rows[i].NOMEARQ + " - " + TRIM(l.rows[i].NOMECONTR));
  if (left > kNamed) lines.push_back(cp1252("  ... e mais ") + std::to_string(left - kNamed));
  return lines;
}

}  // namespace

ImportOutcome import_marked_files(const std::string& origin, int kind,
                                  const std::vector<PickRow>& rows, const ImportQuestion& ask) {
  FilesLeft left;
  left.folder = text_value(var::LOCARQ);
  left.origin = origin;
  left.kind = kind;
  for (const PickRow& row : rows)
    if (TRIM(row.IMPRE) == "S") left.rows.push_back(row);
  left.marked = static_cast<int>(left.rows.size());
  ImportOutcome outcome;
  bool listed = true;
  // The working copies' files, kept from one file to the next.
  dbf::ScratchFiles copy_files;
  for (std::size_t i = 0; i < left.rows.size(); ++i) {
    if (listed) {
      if (const sys::Status st = write_list(left, i); !st) {
        // The import goes on without a list (an older one would name files imported since);
        // a cut would then not be told at the next start.
        outcome.notes.push_back(st.message());
        remove_list();
        listed = false;
      }
    }
    ImportOutcome one = import_authority_files(origin, kind, {left.rows[i]}, ask, &copy_files);
    outcome.converted += one.converted;
    outcome.not_converted += one.not_converted;
    outcome.present += one.present;
    outcome.notes.insert(outcome.notes.end(), one.notes.begin(), one.notes.end());
  }
  remove_list();
  return outcome;
}

void settle_cut_import() {
  FilesLeft left;
  const bool listed = read_list(left);
  ImportNote n;
  const bool noted = read_import_note(n);
  if (!listed && !noted) return;
  std::vector<std::string> lines;
  if (noted) {
    std::vector<std::string> hold;
    const int row = noted_register_row(n, &hold);
    if (row < 0) return;  // the destination cannot be read now: the next start tries again
    const std::string who = TRIM(n.name) + " (CPF " + cpf_picture(n.cpf) + ")";
    const std::string here = PADR(text_value(var::NUSU), 2);
    const bool held_here = std::find(hold.begin(), hold.end(), here) != hold.end();
    // His register row is written last: with it the save was whole, and his file is
    // imported.
    if (row == 1 && (!n.registered || !held_here)) {
      remove_import_note();
      if (listed && !left.rows.empty() && left.rows.front().NOMEARQ == n.file)
        left.rows.erase(left.rows.begin());
    } else {
      lines = {cp1252("A importação foi interrompida no contribuinte"), who + ",",
               cp1252("do arquivo ") + n.file + "."};
      if (!n.registered) {
        std::vector<std::string> notes;
        if (!undo_noted_taxpayer(n, notes)) {
          lines.push_back(cp1252("O que já tinha sido gravado dele na pasta ") +
                          sys::shown_path(n.folder) + cp1252(" não pôde ser desfeito agora:"));
          for (const std::string& note : notes) lines.push_back(note);
          lines.push_back(
              cp1252("Isso será tentado de novo na próxima vez que o programa iniciar."));
          AVISOSN(MessageText(lines), AV_ERROR);
          return;
        }
        lines.push_back(cp1252("Ele não estava na pasta ") + sys::shown_path(n.folder) +
                        cp1252(": o que já tinha sido gravado dele foi desfeito."));
      } else {
        lines.push_back(
            cp1252("Ele já estava na pasta ") + sys::shown_path(n.folder) +
            cp1252(": cada tabela dele ficou inteira, como antes da importação ou com"));
        lines.push_back(
            cp1252("ela, e o cadastro como antes; a declaração dele fica presa a este "
                   "terminal."));
      }
      remove_import_note();
    }
  }
  // The files to offer: the list's, or (a note without a list) the noted one.
  std::vector<PickRow> again;
  if (listed) {
    again = left.rows;
  } else if (!lines.empty()) {
    PickRow row_of_file;
    row_of_file.CPF = n.cpf;
    row_of_file.NOMECONTR = n.name;
    row_of_file.NOMEARQ = n.file;
    row_of_file.IMPRE = "S";
    again.push_back(row_of_file);
    left.folder = n.folder;
    left.origin = n.origin;
    left.kind = n.kind;
  }
  remove_list();
  if (again.empty()) {
    if (!lines.empty()) AVISOSN(MessageText(lines), AV_INFO);
    return;
  }
  if (listed) {
    if (lines.empty())
      lines.push_back(cp1252("A importação dos arquivos da Receita para a pasta ") +
                      sys::shown_path(left.folder) + cp1252(" foi interrompida."));
    const std::vector<std::string> named = files_not_imported(left);
    lines.insert(lines.end(), named.begin(), named.end());
  }
  lines.push_back(again.size() == 1 && !listed
                      ? cp1252("Importa esse arquivo de novo agora?")
                      : cp1252(again.size() == 1 ? "Importa agora o arquivo que falta?"
                                                 : "Importa agora os arquivos que faltam?"));
  if (AVISOSN(MessageText(lines), AV_YESNO) != "S") return;
  ImportOutcome outcome;
  {
    ImportNote in_folder;
    in_folder.folder = left.folder;
    const InNoteFolder in(in_folder);
    // The register is opened again in the destination, and closed after.
    if (dbf::Workspace* ws = RT().areas) ws->close(9);
    outcome = import_marked_files(left.origin, left.kind, again,
                                  [](const std::vector<std::string>& asked) {
                                    return AVISOSN(MessageText(asked), AV_YESNO) == "S";
                                  });
    if (dbf::Workspace* ws = RT().areas) ws->close(9);
  }
  std::vector<std::string> told = outcome.notes;
  if (outcome.converted > 0) told.insert(told.begin(), cp1252("Importação concluída."));
  if (told.empty())
    told.push_back(cp1252(again.size() == 1 ? "O arquivo não foi importado."
                                            : "Os arquivos não foram importados."));
  AVISOSN(MessageText(told), outcome.converted > 0 ? AV_INFO : AV_ERROR);
}

}  // namespace kv
