// Terminal number, taxpayer folders and per-terminal choices: QUAL_USUR, MUDADIR,
// TROCASIM, BUSCA_OUTRO, SELAREA with its folder dialog NOVA_ROTA, and TIP_GRAV. The
// folder list is table 50 (this terminal's DIRET table), the register of the current
// folder table 9.
#include "storage/folders.h"

#include <cstdlib>
#include <filesystem>

#include "dbf/workspace.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/locks.h"
#include "sys/fs.h"
#include "toolkit/comum.h"

namespace kv {
namespace {

dbf::Workspace& areas() {
  dbf::Workspace* ws = RT().areas;
  if (!ws) throw RtError("Nenhuma área de trabalho instalada");
  return *ws;
}

std::string year() { return setting_text("CANOATUAL"); }
std::string folder_purpose() { return cp850(" KV20") + year(); }

// The register of a folder with the orders of catalogue entry 9, opened as number 9.
bool open_register(const std::string& folder) {
  const CatalogueEntry& e = *catalogue_entry(9);
  const std::string file = BAR_DIR(folder) + std::string(e.stem) + year();
  return ABREARQ("09", false, file, e.key1, e.key2, file + std::string(e.bag2), e.key3,
                 file + std::string(e.bag3));
}

std::string register_file(const std::string& folder) {
  return BAR_DIR(folder) + "IMP09" + year() + ".DBF";
}

void set_locarq(const std::string& folder) {
  const std::string rota = TRIM(folder);
  set_setting("ROTADOANO", Value(rota));
  set_setting("ROTA", Value(rota));
  set_setting("LOCARQ", Value(BAR_DIR(rota)));
  areas().default_folder = native_path(rota);
}

}  // namespace

bool on_network_drive() {
  std::string folder = native_path(setting_text("ARQDEF"));
  std::error_code ec;
  if (setting_text("ARQDEF").empty() || !std::filesystem::is_directory(folder, ec))
    folder = std::filesystem::current_path(ec).string();
  const auto info = sys::file_system_of(folder);
  return info && info->network;
}

bool MUDADIR(std::string_view folder) {
  const std::string wanted = TRIM(std::string(folder));
  if (!CRI_NDIR(wanted, folder_purpose())) return false;
  if (!open_register(wanted)) {
    error_box(cp1252("Não foi possivel abrir arquivo\r\n") +
              cp850_to_cp1252(register_file(wanted)));
    return false;
  }
  dbf::Table* t = areas().current();
  t->set_order(1);
  if (t->seek(Value(setting_text("CPF")), false)) {
    set_setting("NOMECONTR", t->get("NOMECONTR"));
  } else {
    t->go_top();
  }
  t->set_order(2);
  return true;
}

bool TROCASIM(int mode) {
  dbf::Workspace& ws = areas();
  dbf::Table* list = ws.at(50);
  if (!list) return false;
  ws.select(50);
  const std::int64_t row = list->recno();
  for (list->go_top(); !list->eof(); list->skip(1)) {
    if (list->recno() == row || TRIM(list->get("SELEC").as_text()) != "S") continue;
    if (REC_LOCK(5)) {
      list->put("SELEC", Value("N"));
      list->unlock();
    }
  }
  list->go_to(row);
  if (mode == 1) {
    if (list->eof() ? !ADD_REC(5) : !REC_LOCK(5)) return false;
    list->put("SELEC", Value("S"));
    const std::string folder = TRIM(list->get("DIRETOR").as_text());
    if (folder.empty()) {
      list->put("DIRETOR", Value(UPPER(BAR_FORA(setting_text("ARQDEF")))));
    } else if (!CRI_NDIR(folder, folder_purpose())) {
      list->unlock();
      return false;
    }
    list->unlock();
  }
  set_locarq(TRIM(list->get("DIRETOR").as_text()));
  MUDADIR(setting_text("LOCARQ"));
  store_terminal_settings({"ROTADOANO"});
  return true;
}

bool BUSCA_OUTRO(std::string_view variable, int order, int mode) {
  dbf::Workspace& ws = areas();
  dbf::Table* list = ws.at(50);
  const Value* wanted_value = RT().vars.find(variable);
  if (!list || !wanted_value || !wanted_value->is_text()) return false;
  const std::string wanted = wanted_value->as_text();
  const std::string previous = setting_text("LOCARQ");
  const std::int64_t previous_row = list->recno();
  const std::string name_key = UPPER(TRIM(wanted));

  for (list->go_top(); !list->eof(); list->skip(1)) {
    const std::string folder = BAR_DIR(TRIM(list->get("DIRETOR").as_text()));
    if (!path_exists(register_file(folder)) || !open_register(folder)) continue;
    dbf::Table* reg = ws.current();
    reg->set_order(order);
    bool hit = false;
    if (order == 1) {
      hit = reg->seek(Value(wanted), false);
    } else {
      // The first name at or after the text; a hit only when it starts with the text.
      reg->seek(Value(name_key), true);
      hit = !reg->eof() && UPPER(reg->get("NOMECONTR").as_text()).starts_with(name_key);
    }
    if (!hit) continue;

    const std::int64_t found = reg->recno();
    if (mode == 1) {
      const Value name = reg->get("NOMECONTR");
      set_setting("NOMECONTR", name);
      RT().vars.assign(variable, order == 1 ? reg->get("CPF") : name, Where::program);
    }
    if (UPPER(std::string(variable)) == "CPFCONJU") {
      MUDADIR(folder);
    } else {
      TROCASIM(mode);
    }
    if (dbf::Table* now = ws.at(9)) {
      ws.select(9);
      now->set_order(order);
      now->go_to(found);
    }
    return true;
  }
  MUDADIR(previous);
  list->go_to(previous_row);
  if (mode == 1) set_setting("NOMECONTR", Value(SPACE(53)));
  if (dbf::Table* reg = ws.at(9)) reg->set_order(1);
  return false;
}

std::string DIRPADRAO() {
  return UPPER(authority_base() + year() + "\\APLICACAO\\DADOS");
}

void SELAREA(int which) {
  if (which == 1) {
    const std::string folder = TRIM(NOVA_ROTA("DIRTRAB", folder_purpose(), 80));
    set_setting("DIRTRAB", Value(folder));
    set_setting("LOCTRAB", Value(BAR_DIR(folder)));
    store_terminal_settings({"DIRTRAB"});
  } else if (which == 2) {
    std::string folder = TRIM(NOVA_ROTA("ROTAJAVA", " IRPF", 80));
    if (!folder.empty()) folder = BAR_DIR(folder);
    set_setting("ROTAJAVA", Value(folder));
    set_setting("LOCIRPF", Value(folder));
    store_terminal_settings({"ROTAJAVA"});
  }
}

}  // namespace kv
