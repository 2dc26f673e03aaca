// The direct copies from the menu: the backup of one folder or of every folder of the
// terminal's list to another drive and of the authority program's files (code 71), and
// their restore (code 74). The work is foldercopy.h's; this file asks and tells.
#include "dbf/table.h"
#include "dbf/workspace.h"
#include "office/foldercopy.h"
#include "office/forms.h"
#include "office/office.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

// The questions and the status line of a copy on the terminal.
class ScreenWatch : public CopyWatch {
 public:
  explicit ScreenWatch(std::string destination) : destination_(std::move(destination)) {}
  bool wait_busy(const std::string& table) override {
    return ask(cp1252("O arquivo ") + table +
               cp1252(" está sendo usado em algum terminal. Aguarde?"));
  }
  bool medium_full() override {
    return AVISOSN(cp1252("Espaço insuficente na Mídia. (T)roque ou (A)bandona"), AV_CAPTIONS,
                   {"T", "A"}, cp1252("Erro na mídia"))
               .button == 1;
  }
  void copying(const std::string& table) override {
    status_line(cp1252("Copiando para ") + path_text(destination_) + cp1252(" o arquivo ") + table);
  }
  bool unmarked_copy(const std::string& folder) override {
    return ask({cp1252("A pasta ") + path_text(folder) +
                    cp1252(" não tem a marca de cópia completa deste programa:"),
                cp1252("não se sabe se a cópia terminou nem se os arquivos são do mesmo momento."),
                cp1252("Recupera assim mesmo?")});
  }
  bool old_form_copy(const std::string& folder, const std::vector<std::string>& tables) override {
    std::string names;
    for (const std::string& name : tables) names += (names.empty() ? "" : ", ") + name;
    return ask({cp1252("A cópia em ") + path_text(folder) +
                    cp1252(" foi feita por uma versão anterior do programa,"),
                cp1252("cuja marca não diz se ela ocupou mais de uma mídia."),
                cp1252("Ela tem: ") + names, cp1252("É a cópia inteira? Recupera?")});
  }
  void same_medium(const std::string& folder) override {
    AVISOSN({cp1252("A mídia em ") + path_text(folder) + cp1252(" não foi trocada:"),
             cp1252("ela tem uma parte desta cópia. Coloque outra mídia.")},
            AV_INFO);
  }

 private:
  std::string destination_;
};

std::string plural(int n, std::string_view many) { return n == 1 ? "" : std::string(many); }

// The current folder's tables of this terminal are closed while a copy holds them, and
// the register opened again afterwards.
struct FolderClosed {
  FolderClosed() {
    FECHA_TODO();
    work_areas().close(table::taxpayer_register);
  }
  // A destructor cannot act on a refusal, and MUDADIR has told it in its box.
  ~FolderClosed() { static_cast<void>(MUDADIR(TRIM(text_value(var::LOCARQ)))); }
  FolderClosed(const FolderClosed&) = delete;
  FolderClosed& operator=(const FolderClosed&) = delete;
};

bool copy_one_folder(const std::string& origin, const std::string& destination) {
  ScreenWatch watch(destination);
  Notices notices;
  const bool done = COPI_DRAVENCO(origin, destination, watch, disk_free_space(), notices);
  status_line({});
  office_forms::show_all(notices);
  if (done) inform(cp1252("Arquivos copiados para a pasta ") + path_text(destination));
  return done;
}

void COPI_RECEITA(const std::string& from, const std::string& to) {
  const AuthorityCopy c = copy_authority_files(from, to);
  if (!c.found) {
    AVISOSN(cp1252("O local escolhido não contém dados do Programa da Receita"), AV_ERROR);
    return;
  }
  office_forms::show_all(c.notices);
  inform({cp1252("Copiado") + plural(c.files, "s") + " " + std::to_string(c.files) +
              cp1252(" arquivo") + plural(c.files, "s"),
          STR(c.declarations, 3) + cp1252(" declarações, ") + STR(c.receipts, 3) +
              cp1252(" Recibos e ") + STR(c.backups, 3) + cp1252(" cópias")});
}

// The rows of the terminal's folder list (table 50) naming a folder that no longer exists
// are deleted, under the list's file lock; a list in use stays as it is.
void drop_missing_folders() {
  CatalogueTable list(50, CatalogueTable::keep_if_open);
  if (!list || !list->lock_file()) return;
  const std::int64_t row = list->recno();
  for (bool more = list->go_top(); more && !list->eof(); more = list->skip(1)) {
    const Value v = list->get("DIRETOR");
    const std::string folder = v.is_text() ? BAR_FORA(TRIM(v.as_text())) : std::string();
    if (!folder.empty() && !VERDIR(folder) && !list->delete_row()) break;
  }
  if (!list->commit()) show_failure(list->error());
  list->unlock();
  list->go_to(row);
}

void copy_every_folder() {
  put_value("DRIVECOPIA", Value(std::string(" ")));
  MensOptions prompt;
  prompt.choices = "DRIVECOPIA";
  prompt.picture = "@ !";
  prompt.title = cp1252("Copia de todas Pastas");
  MENS(4, cp850("Informe a letra do Drive"), prompt);
  const std::string letter = TRIM(text_value("DRIVECOPIA"));
  if (letter.empty() || LASTKEY() == K_ESC) return;
  int copied = 0, skipped = 0;
  const std::string current = TRIM(text_value(var::LOCARQ));
  FolderClosed closed;
  drop_missing_folders();
  for (const std::string& folder : existing_listed_folders()) {
    if (UPPER(LEFT(folder, 2)) == letter + ":") {
      if (!ask({cp1252("Arquivo de origem igual ao destino não será copiado"),
                cp1252("Retire da lista ") + path_text(folder),
                cp1252("ou troque o Drive:") + letter + cp1252(" para a gravação"),
                cp1252("Continua na próxima pasta?")}))
        break;
      ++skipped;
      continue;
    }
    const std::string destination = letter + ":" + folder;
    if (MAKEDIRALL(native_path(destination)) != 0) {
      AVISOSN(cp1252("Problemas na criação da pasta ") + path_text(destination), AV_ERROR);
      ++skipped;
      continue;
    }
    if (!copy_one_folder(folder, destination)) break;
    ++copied;
  }
  const std::string done =
      copied == 1
          ? cp1252(skipped ? "Feita a cópia de uma pasta" : "Feita a cópia de uma unica pasta")
          : cp1252("Foram copiadas ") + std::to_string(copied) + cp1252(" pastas");
  if (skipped == 0) {
    inform(done);
  } else {
    inform({done, cp1252(skipped == 1 ? "Saltado" : "Saltadas") + std::to_string(skipped) +
                      cp1252(" pasta") + plural(skipped, "s")});
  }
  put_value(var::LOCARQ, Value(current));
}

}  // namespace

bool FAZ_COPIA(int what, int scope) {
  if (what == 2) {
    if (TRANOME(4)) COPI_RECEITA(text_value("ORIG"), text_value("DEST"));
    return true;
  }
  if (scope == 2) {
    copy_every_folder();
    return true;
  }
  inform({cp1252("Essa opção faz uma cópia direta dos dados"),
          cp1252("Somente de uma pasta escolhida.")});
  if (!TRANOME(2)) return false;
  FolderClosed closed;
  return copy_one_folder(text_value("ORIG"), text_value("DEST"));
}

bool TRAZ_COPIA(int what) {
  if (what == 2) {
    if (TRANOME(5)) COPI_RECEITA(text_value("ORIG"), text_value("DEST"));
    return true;
  }
  // The restore writes every taxpayer of the copy over the destination: said first, and
  // "N" leaves the folders as they are.
  if (AVISOSN({cp1252("Atenção! Recuperar uma cópia significa copiar TODOS os CPF"),
               cp1252("contidos na pasta de origem sobre a pasta destino. "),
               cp1252("Se a intenção é copiar apenas alguns CPFs feito em outro local"),
               cp1252("deve ser usada em Opção / Transfere declaração. Continua?")},
              AV_YESNO) != "S")
    return false;
  if (!TRANOME(3)) return false;
  const std::string origin = text_value("ORIG"), destination = text_value("DEST");
  ScreenWatch watch(destination);
  RestoreResult r;
  {
    FolderClosed closed;
    r = restore_tables(origin, destination, watch);
  }
  if (!r.found) {
    AVISOSN(cp1252("O ") + path_text(origin) + cp1252(" não contém dados do KV20") +
                text_value(var::CANOATUAL),
            AV_ERROR);
    return false;
  }
  office_forms::show_all(r.notices);
  if (!r.failed) {
    // What the restore left out is named in its closing box.
    std::vector<std::string> lines{cp1252("Arquivos copiados para a pasta ") +
                                   path_text(destination)};
    if (!r.skipped.empty()) lines.push_back(cp1252("Não recuperados da cópia:"));
    lines.insert(lines.end(), r.skipped.begin(), r.skipped.end());
    inform(lines);
  }
  return !r.failed;
}

}  // namespace kv
