// The settling of an authority import cut short, at the next start.
#include "import/cut_import.h"

#include <algorithm>

#include "dbf/workspace.h"
#include "import/authority.h"
#include "import/import_note.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/path.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

std::string cpf_text(const std::string& cpf) {
  return TRANSFORM(Value(PADR(cpf, 11)), "@R 999.999.999-99");
}

}  // namespace

void settle_cut_import() {
  ImportNote n;
  if (!read_import_note(n)) return;
  std::vector<std::string> hold;
  const int row = noted_register_row(n, &hold);
  if (row < 0) return;  // the destination cannot be read now: the next start tries again
  const std::string who = TRIM(n.name) + " (CPF " + cpf_text(n.cpf) + ")";
  const std::string here = PADR(text_value(var::NUSU), 2);
  const bool held_here = std::find(hold.begin(), hold.end(), here) != hold.end();
  // His register row is written last: with it the save was whole.
  if (row == 1 && (!n.registered || !held_here)) {
    remove_import_note();
    return;
  }
  std::vector<std::string> lines{cp1252("A importação foi interrompida no contribuinte"), who + ",",
                                 cp1252("do arquivo ") + n.file + "."};
  if (!n.registered) {
    std::vector<std::string> notes;
    if (!undo_noted_taxpayer(n, notes)) {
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
  remove_import_note();
  if (AVISOSN(MessageText(lines), AV_YESNO) != "S") return;
  PickRow row_of_file;
  row_of_file.CPF = n.cpf;
  row_of_file.NOMECONTR = n.name;
  row_of_file.NOMEARQ = n.file;
  row_of_file.IMPRE = "S";
  ImportOutcome outcome;
  {
    const InNoteFolder in(n);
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
