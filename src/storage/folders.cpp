// Terminal number, taxpayer folders and per-terminal choices: QUAL_USUR, MUDADIR,
// TROCASIM, BUSCA_OUTRO, SELAREA with its folder dialog NOVA_ROTA, and TIP_GRAV. The
// folder list is table 50 (this terminal's DIRET table), the register of the current
// folder table 9.
#include "storage/folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "term/keys.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/uistate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

std::string year() { return text_value(var::CANOATUAL); }
std::string folder_purpose() { return cp850(" KV20") + year(); }

// The register of a folder with the orders of catalogue entry 9, opened as number 9.
bool open_register(const std::string& folder) {
  // The entry supplies the file stem and the three keys. With year 24 the register is IMP0924 in
  // the given folder. The pointer is dereferenced unchecked, so entry 9 has to be in the
  // catalogue.
  const CatalogueEntry& e = *catalogue_entry(table::taxpayer_register);
  const std::string file = sys::join_program(folder, std::string(e.stem) + year());
  // The second and third orders get index files of their own, named from the table's full path
  // plus the entry's suffix, so each folder carries its own set.
  return ABREARQ("09", false, file, e.key1, e.key2, file + std::string(e.bag2), e.key3,
                 file + std::string(e.bag3));
}

std::string register_file(const std::string& folder) {
  // The stem is written out here, while open_register takes it from the catalogue. Both must give
  // the same file, because BUSCA_OUTRO tests this path before it opens the other.
  return sys::join_program(folder, "IMP09" + year() + ".DBF");
}

// An input over a local text or number, for the small dialogs of this file.
Get local_input(int row, int col, Value& value, std::string_view picture) {
  // Both accessors hold a reference to the caller's value. It must outlive the Get, and edits land
  // in it directly.
  return Get(row, col, "",
             GetAccess{[&value] { return value; }, [&value](const Value& v) { value = v; }},
             picture);
}

// Keeps the four holders of the current folder in step. For /x/b, ROTADOANO and ROTA get /x/b,
// LOCARQ gets /x/b/ for joining file names, and the work areas get the native form.
void set_locarq(const std::string& folder) {
  const std::string rota = TRIM(folder);
  put_value(var::ROTADOANO, Value(rota));
  put_value(var::ROTA, Value(rota));
  put_value(var::LOCARQ, Value(BAR_DIR(rota)));
  work_areas().default_folder = native_path(rota);
}

}  // namespace

std::string QUAL_USUR() {
  if (!on_network_drive()) return "00";
  return terminal_dialog();
}

std::string terminal_dialog() {
  const char* user = std::getenv("USUAR");
  const char* equip = std::getenv("EQUIP");
  // A missing EQUIP counts as 0, and 0 means that no number is offered, which selects the "
  // Informe" wording.
  const int offered = equip ? static_cast<int>(VAL(equip)) : 0;
  const std::string text = std::string(user ? user : "") +
                           (offered > 0 ? " Confirme" : " Informe") + " o nro. do terminal.";
  auto dialog = LDLGSHOW(1, 3, 8, 40, "Terminal");
  // While the dialog shows, the frame colours are all the text colour 30.
  DEFINEJAN(5, 30, 30, 30, 3, 5, 4, 38, SLOT_PLAIN);
  ABREJAN(5);
  ESCRJAN(5, cp850(text));
  // The picture has two digits, so an EQUIP of 120 is offered as 99. EQUIP 7 shows as " 7" and
  // comes back as "07".
  Value number(std::clamp(offered, 0, 99));
  GetList gets{local_input(6, 20, number, "@z 99")};
  dialog->readmodal(gets);
  FECHAJAN(5);
  dialog->close();
  // Esc is not told apart from Enter here: whatever number the value then holds is returned, which
  // is "00" when nothing was offered or typed.
  const int n = number.is_number() ? static_cast<int>(number.as_number()) : 0;
  return STRZERO(std::clamp(n, 0, 99), 2);
}

bool on_network_drive() {
  std::string folder = native_path(text_value(var::ARQDEF));
  // With an error code the file system calls report failure through their result instead of
  // throwing.
  std::error_code ec;
  if (text_value(var::ARQDEF).empty() || !std::filesystem::is_directory(folder, ec))
    folder = std::filesystem::current_path(ec).string();
  const auto info = sys::file_system_of(folder);
  // A folder whose file system cannot be determined counts as local, so QUAL_USUR answers "00"
  // without a dialog.
  return info && info->network;
}

bool MUDADIR(std::string_view folder) {
  const std::string wanted = TRIM(std::string(folder));
  // This comes before the register is opened, so a refusal leaves table 9 as it was.
  if (!CRI_NDIR(wanted, folder_purpose())) return false;
  if (!open_register(wanted)) {
    error_box(cp1252("Não foi possivel abrir arquivo\r\n") + path_text(register_file(wanted)));
    return false;
  }
  dbf::Table* t = work_areas().current();
  t->set_order(1);
  // Order 1 is the CPF order this search needs. When the CPF is missing, the register goes to its
  // first row, but the variable NOMECONTR keeps its former text.
  if (seek_found(*t, Value(text_value(var::CPF)))) {
    put_value(var::NOMECONTR, t->get("NOMECONTR"));
  } else {
    t->go_top();
  }
  // Callers that need another order must set it after this call, as BUSCA_OUTRO does.
  t->set_order(2);
  return true;
}

bool TROCASIM(int mode) {
  dbf::Workspace& ws = work_areas();
  dbf::Table* list = ws.at(table::taxpayer_folders);
  if (!list) return false;
  ws.select(table::taxpayer_folders);
  // The caller chooses the new folder by standing on its row. The loop below moves through the
  // list, so the position is kept here.
  const std::int64_t row = list->recno();
  for (list->go_top(); !list->eof(); list->skip(1)) {
    // The chosen row is passed over, so its mark survives the loop. With a mode other than 1 it
    // keeps the mark it had.
    if (list->recno() == row || TRIM(list->get("SELEC").as_text()) != "S") continue;
    if (REC_LOCK(5)) {
      const bool written = write_row(*list, {{"SELEC", Value("N")}});
      list->unlock();
      if (!written) return false;
    }
  }
  list->go_to(row);
  if (mode == 1) {
    // At the end of the list there is no row to lock, so one is added. The unlock further down
    // serves both cases.
    if (list->eof() ? !ADD_REC(5) : !REC_LOCK(5)) return false;
    bool ok = write_row(*list, {{"SELEC", Value("S")}});
    const std::string folder = TRIM(list->get("DIRETOR").as_text());
    if (ok && folder.empty()) {
      // A row without a folder stands for the program folder, written without its trailing
      // separator.
      ok = write_row(*list, {{"DIRETOR", Value(BAR_FORA(text_value(var::ARQDEF)))}});
    } else if (ok) {
      ok = CRI_NDIR(folder, folder_purpose());
    }
    list->unlock();
    if (!ok) return false;
  }
  // Read from the row again, because mode 1 may just have filled it in. LOCARQ must be set before
  // MUDADIR takes its folder from it.
  set_locarq(TRIM(list->get("DIRETOR").as_text()));
  MUDADIR(text_value(var::LOCARQ));
  store_terminal_settings({"ROTADOANO"});
  return true;
}

bool BUSCA_OUTRO(std::string_view variable, int order, int mode) {
  dbf::Workspace& ws = work_areas();
  dbf::Table* list = ws.at(table::taxpayer_folders);
  // An unknown variable or one that holds no text ends the search before any table is moved.
  const Value* wanted_value = RT().vars.find(variable);
  if (!list || !wanted_value || !wanted_value->is_text()) return false;
  const std::string wanted = wanted_value->as_text();
  // The search opens each candidate register as table 9 in place of the current one, so the way
  // back has to be noted first.
  const std::string previous = text_value(var::LOCARQ);
  const std::int64_t previous_row = list->recno();
  const std::string name_key = UPPER(TRIM(wanted));

  for (list->go_top(); !list->eof(); list->skip(1)) {
    const std::string folder = BAR_DIR(TRIM(list->get("DIRETOR").as_text()));
    // Opening creates a missing register, so without the existence test a search would leave empty
    // registers in the folders it visits.
    if (!path_exists(register_file(folder)) || !open_register(folder)) continue;
    dbf::Table* reg = ws.current();
    reg->set_order(order);
    bool hit = false;
    if (order == 1) {
      hit = seek_found(*reg, Value(wanted));
    } else {
      // The first name at or after the text; a hit only when it starts with the text.
      reg->seek(Value(name_key), true);
      // The name order is keyed in upper case, hence the raised text: "bru" becomes BRU and hits
      // BRUNO. An empty text matches whatever row the seek stops on.
      hit = !reg->eof() && UPPER(reg->get("NOMECONTR").as_text()).starts_with(name_key);
    }
    if (!hit) continue;

    // MUDADIR opens the register again and positions it by the variable CPF, so the record number
    // has to be saved now.
    const std::int64_t found = reg->recno();
    if (mode == 1) {
      const Value name = reg->get("NOMECONTR");
      put_value(var::NOMECONTR, name);
      // The searched variable receives the stored value, so a partial name such as "bru" becomes
      // the full one.
      RT().vars.assign(variable, order == 1 ? reg->get("CPF") : name, Where::program);
    }
    if (UPPER(std::string(variable)) == "CPFCONJU") {
      // The spouse's declaration is only looked at: the current folder stays marked.
      list->go_to(previous_row);
      MUDADIR(folder);
    } else {
      // The list still stands on the row of the hit, which is the row TROCASIM takes as the new
      // folder.
      TROCASIM(mode);
    }
    // MUDADIR left the name order and a row of its own choice. The searched order and the hit are
    // restored here.
    if (dbf::Table* now = ws.at(table::taxpayer_register)) {
      ws.select(table::taxpayer_register);
      now->set_order(order);
      now->go_to(found);
    }
    return true;
  }
  // Table 9 may still be the last register searched, so the former folder's register is opened
  // again.
  MUDADIR(previous);
  list->go_to(previous_row);
  if (mode == 1) put_value(var::NOMECONTR, Value(SPACE(53)));
  if (dbf::Table* reg = ws.at(table::taxpayer_register)) reg->set_order(1);
  return false;
}

std::string DIRPADRAO() { return UPPER(authority_base() + year() + "\\APLICACAO\\DADOS"); }

std::string NOVA_ROTA(std::string_view variable, std::string_view purpose, int width) {
  // ROTAJAVA alone may end up empty and offers Alt-P. Other variables keep their value when the
  // input is left blank.
  const bool authority = UPPER(std::string(variable)) == "ROTAJAVA";
  const std::string current = text_value(variable);
  auto dialog = LDLGSHOW(1, 1, 5, 78,
                         cp1252(authority ? "Local do programa da Receita"
                                          : "Pasta de Trabalho dos arquivos auxiliares"));
  LSBDRAW({Value(authority
                     ? cp1252("Pasta vazia não transfere p/a Receita. ALT P preenche com o Padrão")
                     : SPACE(250))});
  // Below the title: a frame over the whole width, the current value in the frame colour
  // on its first row and the input on the second.
  DEFINEJAN(5, role_attribute(var::COR_TEL1), role_attribute(var::COR_TEL2),
            role_attribute(var::COR_TEL3), 2, 1, 5, 78, SLOT_FRAME);
  ABREJAN(5);
  ui_terminal().write(3, 2, LEFT(current, 76), role_attribute(var::COR_TEL2));
  Value entry(PADR(current, width));
  if (authority) {
    dialog->setKey(K_ALT_P, [&entry, width](int) { entry = Value(PADR(DIRPADRAO(), width)); });
  }
  std::string result;
  // Another round happens when CRI_NDIR returns false for the typed folder. The entry keeps its
  // text for correction.
  for (;;) {
    GetList gets{local_input(4, 2, entry, "@S76")};
    dialog->readmodal(gets);
    if (LASTKEY() == K_ESC) {
      result = current;
      break;
    }
    const std::string typed = ALLTRIM(entry.as_text());
    if (typed.empty()) {
      if (authority)
        inform(cp1252("Ao deixar em branco NÃO haverá transferência para o programa da receita!"));
      result = authority ? std::string() : current;
      break;
    }
    // Two characters are taken as a bare drive: "D:" becomes "D:\" with no folder check.
    if (typed.size() == 2) {
      result = typed + "\\";
      break;
    }
    // One or three characters, such as "D:\", are accepted as typed. Longer texts must name a
    // folder that exists or gets created.
    if (typed.size() <= 3 || CRI_NDIR(typed, purpose)) {
      result = typed;
      break;
    }
  }
  FECHAJAN(5);
  dialog->close();
  return PADR(result, width);
}

void TIP_GRAV(int mode) {
  if (mode == 1) {
    double minutes = number_value(var::TEMP_SAL);
    // Modes 2 and 3 store 0 and 99 as codes, not minutes, so the dialog starts from 15 instead.
    if (minutes == 0 || minutes >= 99) minutes = 15;
    auto dialog = LDLGSHOW(0, 0, 5, 35, cp1252("Tempo de gravação "));
    DEFINEJAN(4, role_attribute(var::COR_TEL1), role_attribute(var::COR_TEL2),
              role_attribute(var::COR_TEL3), 1, 0, 5, 35, SLOT_FRAME);
    ABREJAN(4);
    ui_terminal().write(3, 2, "Tempo para gravar em minutos", role_attribute(var::COR_TEL1));
    Value entry(minutes);
    GetList gets{local_input(3, 31, entry, "@z 99")};
    // VAL_TEMP: at least one minute.
    gets.front().valid = [](Get& g) {
      const Value v = g.edited_value();
      return v.is_number() && v.as_number() >= 1;
    };
    dialog->readmodal(gets);
    // The input works on a copy, so Esc leaves TEMP_SAL alone. The settings are still stored below
    // with the old value.
    if (LASTKEY() != K_ESC && entry.is_number()) put_value(var::TEMP_SAL, entry);
    // The slot gives back the dialog's cells it saved while the dialog is still there;
    // closed after it, they would land on the main screen as a blank hole.
    FECHAJAN(4);
    dialog->close();
  } else if (mode == 2) {
    put_value(var::TEMP_SAL, Value(0));
  } else if (mode == 3) {
    put_value(var::TEMP_SAL, Value(99));
  }
  store_office_settings({"COMO_SAL", "TEMP_SAL", "TEMP_DES"});
  FECHAJAN(4);
}

void SELAREA(int which) {
  if (which == 1) {
    const std::string folder = TRIM(NOVA_ROTA("DIRTRAB", folder_purpose(), 80));
    put_value(var::DIRTRAB, Value(folder));
    put_value(var::LOCTRAB, Value(BAR_DIR(folder)));
    store_terminal_settings({"DIRTRAB"});
  } else if (which == 2) {
    std::string folder = TRIM(NOVA_ROTA("ROTAJAVA", " IRPF", 80));
    // The separator is added to a real folder only, so the empty value that means no transfer
    // stays empty.
    if (!folder.empty()) folder = BAR_DIR(folder);
    put_value(var::ROTAJAVA, Value(folder));
    put_value(var::LOCIRPF, Value(folder));
    store_terminal_settings({"ROTAJAVA"});
  }
}

std::vector<std::string> existing_listed_folders() {
  std::vector<std::string> folders;
  CatalogueTable list(table::taxpayer_folders, CatalogueTable::keep_if_open);
  if (!list) return folders;
  const std::int64_t row = list->recno();
  for (list->go_top(); !list->eof(); list->skip(1)) {
    const Value v = list->get("DIRETOR");
    // The separator is removed before comparing, so a folder listed with and without it counts
    // once.
    const std::string folder = v.is_text() ? BAR_FORA(TRIM(v.as_text())) : std::string();
    if (folder.empty() || !VERDIR(folder)) continue;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  }
  // The list may belong to a caller that had it open, so its row is put back.
  list->go_to(row);
  return folders;
}

}  // namespace kv
