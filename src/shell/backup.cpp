// Compressed backup and restore of folders, made and read inside the program (sys/zip.h):
// an archive is written under a temporary name, listed back and renamed into place, and
// only then does ULTBACK move; a restore takes only plain entry names of the kind's mask,
// holds every table it replaces exclusively (refusing while another terminal uses one),
// drops their index bags so they are rebuilt from the restored rows, and deletes an
// archive copy in the destination only when this run made that copy.
#include "shell/backup.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/folders.h"
#include "storage/holds.h"
#include "storage/journal.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "sys/zip.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

void clear_to_background() {
  ENCHETELA(' ', text_value(var::COR_ENCH_C));
  draw_background_frame();
}

std::string year() { return text_value(var::CANOATUAL); }

// A folder text with its drive letter replaced by the backup drive: "C:\DADOS\2024" on
// drive E is "E:\DADOS\2024"; a folder without a letter keeps its path under that drive.
std::string on_backup_drive(std::string_view folder) {
  std::string path = BAR_FORA(TRIM(std::string(folder)));
  if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);
  return TRIM(text_value("XDRIVE")) + ":" + path;
}

// The folders of this terminal's folder list that exist, in list order.
// Origin and destination asked in one dialog; false when the user leaves with Esc or
// leaves a folder blank.
bool ask_folders(std::string_view title, std::string& origin, std::string& destination) {
  auto dialog = LDLGSHOW(7, 4, 13, 75, cp1252(title));
  term::Terminal& t = toolkit_terminal();
  t.write(9, 6, "Origem :");
  t.write(11, 6, "Destino:");
  Value from(PADR(origin, 80));
  Value to(PADR(destination, 80));
  auto input = [](int row, Value& value) {
    return Get(row, 15, "",
               GetAccess{[&value] { return value; }, [&value](const Value& v) { value = v; }},
               "@S58");
  };
  GetList gets{input(9, from), input(11, to)};
  dialog->readmodal(gets);
  const bool left = LASTKEY() == K_ESC;
  dialog->close();
  if (left) return false;
  origin = ALLTRIM(from.as_text());
  destination = ALLTRIM(to.as_text());
  return !origin.empty() && !destination.empty();
}

// The names of the folder's files that match the mask.
std::vector<std::string> matching_files(const std::string& native_folder, std::string_view mask) {
  auto listed = sys::list_folder(native_folder, mask);
  return listed ? listed.value() : std::vector<std::string>{};
}

// Whether the origin holds data of the kind: the taxpayer register of the year for a
// folder of this program, any file for the authority's folder.
bool has_data(const std::string& native_folder, int kind) {
  if (kind == kBackupProgram)
    return !matching_files(native_folder, "IMP09" + year() + ".DBF").empty();
  return !matching_files(native_folder, "*").empty();
}

// The tables a restore replaces, held exclusively until it ends.
class HeldTables {
 public:
  // False, after telling the user, when another terminal uses one of them.
  bool hold(const std::string& native_folder, const std::vector<sys::Extraction>& entries) {
    for (const sys::Extraction& e : entries) {
      const std::string path = sys::join(native_folder, e.target.empty() ? e.entry : e.target);
      std::error_code ec;
      if (!fs::exists(path, ec)) continue;
      dbf::Error failure;
      auto table = dbf::Table::open(path, dbf::Mode::exclusive, failure);
      if (table) {
        tables_.push_back(std::move(table));
      } else if (failure.fault == dbf::Fault::busy) {
        error_box({cp1252("A tabela ") + path_text(cp850(e.entry)) +
                       cp1252(" está em uso em outro terminal."),
                   cp1252("Feche-a nos outros terminais. Nada foi recuperado.")});
        tables_.clear();
        return false;
      }
      // A table damaged beyond opening is nobody's: the restore replaces it.
    }
    return true;
  }

 private:
  std::vector<std::unique_ptr<dbf::Table>> tables_;
};

// The index bags of the restored tables: removed, so the catalogue builds them again from
// the rows that came back instead of using entries of the replaced files.
void drop_bags(const std::string& native_folder, const std::vector<sys::Extraction>& entries) {
  for (const sys::Extraction& e : entries) {
    const std::string name = e.target.empty() ? e.entry : e.target;
    const std::string stem = fs::path(name).stem().string();
    for (const std::string& bag : matching_files(native_folder, stem + "*.CDX")) {
      std::error_code ignored;
      fs::remove(sys::join(native_folder, bag), ignored);
    }
  }
}

// The journals of saves cut short beside the restored tables: they describe rows of the
// files the restore replaced, so they are set aside, never applied to the restored rows;
// the user is told where they are kept.
void set_journals_aside(const std::string& native_folder,
                        const std::vector<sys::Extraction>& entries) {
  std::vector<std::string> lines;
  for (const sys::Extraction& e : entries) {
    const std::string kept =
        set_journal_aside(sys::join(native_folder, e.target.empty() ? e.entry : e.target));
    if (!kept.empty()) lines.push_back(cp1252(fs::path(kept).filename().string()));
  }
  if (lines.empty()) return;
  lines.insert(lines.begin(), cp1252("Diários de gravações interrompidas das tabelas"));
  lines.insert(lines.begin() + 1, cp1252("substituídas foram postos de lado, sem aplicar:"));
  inform(MessageText(lines));
}

// The entries of the archive to restore: every plain name of the kind's mask, each with
// the spelling its file already has in the folder. An entry whose name would leave the
// folder refuses the whole archive.
bool entries_to_restore(const std::string& archive, const std::string& native_folder, int kind,
                        std::vector<sys::Extraction>& out) {
  auto entries = sys::zip_entries(archive);
  if (!entries) {
    error_box(entries.message());
    return false;
  }
  const std::string mask = backup_file_mask(kind);
  for (const sys::ZipEntry& e : entries.value()) {
    if (!sys::plain_entry_name(e.name)) {
      error_box({cp1252("O arquivo compactado ") + cp1252(archive),
                 cp1252("contém um nome de arquivo recusado: ") + cp1252(e.name),
                 cp1252("Nada foi recuperado.")});
      return false;
    }
    if (!sys::mask_matches(mask, e.name)) continue;
    const std::string on_disk =
        fs::path(sys::resolve_case(sys::join(native_folder, e.name))).filename().string();
    out.push_back({e.name, on_disk == e.name ? std::string() : on_disk});
  }
  if (out.empty()) {
    error_box({cp1252("O arquivo compactado ") + cp1252(archive),
               kind == kBackupProgram ? cp1252("não tem tabelas do KV20") + year()
                                      : cp1252("não tem arquivos da Receita")});
    return false;
  }
  return true;
}

void store_backup_settings() { store_terminal_settings({"ULTBACK", "XDRIVE", var::ROTABACK}); }

// The taxpayer register of the current folder closed while an archive is made or read,
// and opened again afterwards.
void with_register_closed(const std::function<void()>& run) {
  work_areas().close(table::taxpayer_register);
  run();
  if (!work_areas().at(table::taxpayer_register)) MUDADIR(text_value(var::LOCARQ));
}

// The drive letter for the runs of all folders; false when left empty ("A" is kept).
bool ask_drive() {
  MensOptions prompt;
  prompt.choices = "XDRIVE";
  prompt.picture = "@ !";
  prompt.title = "Backup Compactado das pastas";
  put_value("XDRIVE", Value(PADR(text_value("XDRIVE"), 1)));
  MENS(4, cp850("Informe a letra do Drive"), prompt);
  const std::string letter = TRIM(text_value("XDRIVE"));
  const bool given =
      !letter.empty() && LASTKEY() != K_ESC && std::isalpha(static_cast<unsigned char>(letter[0]));
  if (!given) put_value("XDRIVE", Value("A"));
  return given;
}

}  // namespace

std::string backup_archive_name(int kind) {
  return (kind == kBackupProgram ? "KV_ZIP" : "RF_ZIP") + year() + ".zip";
}

std::string backup_file_mask(int kind) {
  return kind == kBackupProgram ? "IMP??" + year() + ".DBF" : "*";
}

std::string authority_transmitted_folder() {
  return BAR_DIR(authority_base() + year()) + "transmitidas";
}

bool BKMANUAL(int mode, std::string_view destination_arg, std::string_view origin_arg, int kind) {
  std::string origin = TRIM(std::string(origin_arg));
  std::string destination = TRIM(std::string(destination_arg));
  if (mode == 1) {
    origin =
        kind == kBackupProgram ? BAR_FORA(text_value(var::LOCARQ)) : authority_transmitted_folder();
    destination = TRIM(text_value(var::ROTABACK));
    if (!ask_folders("Compacta uma pasta", origin, destination)) return false;
    put_value(var::ROTABACK, Value(destination));
  }
  const std::string from = native_path(origin);
  const std::string to = native_path(destination);
  std::error_code ec;
  if (!fs::is_directory(to, ec)) {
    error_box(
        {cp1252("A pasta de destino ") + path_text(destination), cp1252("não foi encontrada.")});
    return false;
  }
  const auto space = sys::free_space(to);

  if (!has_data(from, kind)) {
    clear_to_background();
    error_box({"A pasta " + path_text(origin),
               cp1252("não tem dados do ") +
                   (kind == kBackupProgram ? "do KV20" + year() : "da Receita")});
    return true;
  }
  // A folder a CPF change left unfinished holds is half changed: an archive of it would
  // bring the taxpayer back split between his two CPFs, with no journal to end the change.
  if (kind == kBackupProgram && !ok_or_shown(folder_cpf_change_hold(origin))) return false;
  if (!ask({"Compacta os dados da pasta ", path_text(origin)})) return true;

  const std::string archive_text = BAR_DIR(destination) + backup_archive_name(kind);
  const std::string archive = sys::join(to, backup_archive_name(kind));
  MENS(3, cp850("Compactando ") + origin);
  const sys::Status made =
      sys::zip_files(archive, from, matching_files(from, backup_file_mask(kind)));
  FECHAJAN(10);
  if (!made) {
    error_box({"Erro ao criar o arquivo " + path_text(archive_text), made.message()});
    return false;
  }
  put_value("ULTBACK", Value(DATE()));
  const auto size = fs::file_size(archive, ec);
  if (space && !ec && size > space.value()) {
    clear_to_background();
    error_box(cp1252("Espaço Insuficiente"));
    return false;
  }
  if (mode == 1) clear_to_background();
  return true;
}

bool BKAUTOMA() {
  for (const std::string& folder : existing_listed_folders()) {
    const std::string destination = on_backup_drive(folder);
    if (sys::Status made = sys::make_folders(native_path(destination)); !made) {
      error_box({cp1252("Problemas na criação da pasta "), path_text(destination)});
      return false;
    }
    BKMANUAL(2, destination, folder, kBackupProgram);
    if (PAREBAK()) break;
  }
  clear_to_background();
  return true;
}

bool VOMANUAL(int mode, std::string_view destination_arg, std::string_view origin_arg, int kind) {
  std::string origin = TRIM(std::string(origin_arg));
  std::string destination = TRIM(std::string(destination_arg));
  if (mode == 1) {
    origin = TRIM(text_value(var::ROTABACK));
    destination =
        kind == kBackupProgram ? BAR_FORA(text_value(var::LOCARQ)) : authority_transmitted_folder();
    if (!ask_folders("Descompacta uma pasta", origin, destination)) return false;
    put_value(var::ROTABACK, Value(origin));
  }
  const std::string name = backup_archive_name(kind);
  const std::string from = native_path(origin);
  const std::string to = native_path(destination);
  std::string archive = sys::resolve_case(sys::join(from, name));
  std::error_code ec;
  if (!fs::is_regular_file(archive, ec)) {
    error_box({cp1252("Não encontrado o arquivo compactado ") + path_text(BAR_DIR(origin) + name),
               cp1252("Obs. Uma vez descompactado o arquivo é excluido!")});
    return false;
  }
  if (!fs::is_directory(to, ec)) {
    error_box(cp1252("Não foi possível mudar para a pasta ") + path_text(destination));
    return false;
  }
  // Tables written over a folder whose change is unfinished would leave the change's journal
  // to end on rows it never saw.
  if (kind == kBackupProgram && !ok_or_shown(folder_cpf_change_hold(destination))) return false;
  // With PROGCOMP "N" the archive is first copied into the destination and read there;
  // only such a copy is deleted afterwards, never the archive the user keeps.
  std::string copy;
  if (text_value(var::PROGCOMP) == "N" && !fs::equivalent(from, to, ec)) {
    copy = sys::join(to, name);
    if (sys::Status copied = sys::copy_file(archive, copy); !copied || !fs::exists(copy, ec)) {
      error_box(cp1252("Problemas na cópia do Arquivo compactado."));
      return false;
    }
    archive = copy;
  }
  auto remove_copy = [&copy] {
    std::error_code ignored;
    if (!copy.empty()) fs::remove(copy, ignored);
  };

  bool restored = true;
  if (ask_afresh({"Recupera os dados em ", path_text(destination)})) {
    std::vector<sys::Extraction> entries;
    HeldTables held;
    if (!entries_to_restore(archive, to, kind, entries) ||
        (kind == kBackupProgram && !held.hold(to, entries))) {
      remove_copy();
      return false;
    }
    MENS(3, cp850("Recuperando ") + destination);
    const sys::Status done = sys::unzip_files(archive, to, entries);
    FECHAJAN(10);
    if (!done) {
      error_box(
          {cp1252("Erro ao recuperar os dados em ") + path_text(destination), done.message()});
      restored = false;
    } else if (kind == kBackupProgram) {
      drop_bags(to, entries);
      set_journals_aside(to, entries);
    }
  }
  remove_copy();
  if (mode == 1) clear_to_background();
  return restored;
}

bool VOAUTOMA() {
  for (const std::string& folder : existing_listed_folders()) {
    const std::string origin = on_backup_drive(folder);
    if (!VERDIR(origin)) {
      error_box({"Pasta " + path_text(origin) + cp1252(" não encontrada."),
                 cp1252("Cópia dessa pasta cancelada")});
      continue;
    }
    VOMANUAL(2, folder, origin, kBackupProgram);
    if (PAREBAK()) break;
  }
  clear_to_background();
  return true;
}

bool PAREBAK() {
  term::Terminal& t = toolkit_terminal();
  for (int key = t.inkey(); key != 0; key = t.inkey()) {
    if (key != K_ESC) continue;
    put_value(var::CAN_IMP, Value(ask_afresh(cp1252("Abandona a cópia?"))));
    return flag_value(var::CAN_IMP);
  }
  return false;
}

void compress_menu(int code, int sub1) {
  const int kind = sub1 == kBackupAuthority ? kBackupAuthority : kBackupProgram;
  switch (code) {
    case 72:
      if (!ask_drive()) return;
      with_register_closed([] { BKAUTOMA(); });
      break;
    case 73: with_register_closed([kind] { BKMANUAL(1, "", "", kind); }); break;
    case 75:
      with_register_closed([] {
        if (ask_drive()) VOAUTOMA();
      });
      break;
    case 76: with_register_closed([kind] { VOMANUAL(1, "", "", kind); }); break;
    default: return;
  }
  // A copy of this program's folders resets the start-up reminder only when an archive
  // was made (BKMANUAL moves ULTBACK then).
  if (code == 72 || code == 73) store_backup_settings();
}

}  // namespace kv
