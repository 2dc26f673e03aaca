// The folder dialog of the transfers, backups and restores, and the transfer of menu
// code 22: which taxpayers (marked in the selection grid, all of them, by status or by
// closing time), copy or move, which tables, what to do with a CPF the destination has,
// the run with its progress and Esc, and the change to the destination folder after.
#include <optional>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "lookups/lookups.h"
#include "office/foldertables.h"
#include "office/forms.h"
#include "office/office.h"
#include "office/transfer.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/frames.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
using office_forms::choose;
using office_forms::local_input;

namespace {

constexpr int kOriginRegister = 29;

std::string year() { return text_value(var::CANOATUAL); }

// F1 in the folder dialog: the terminal's folder list (the look-up of "M->ORIGEM" and
// "M->DESTINO"). The list writes its pick into the variable of the input's name, which
// starts with what the input holds, so a list closed without a pick changes nothing.
void list_folders(int) {
  Get* active = GETACTIVE();
  if (active == nullptr) return;
  const std::string name = memvar_key(active->name);
  put_value(name, active->edited_value());
  GERAL(0);
  active->var_put(named_value(name));
  active->update_buffer();
}

// F1 bound to the folder list while the dialog is open; the key's earlier binding after.
class FolderListKey {
 public:
  FolderListKey() : before_(toolkit_terminal().set_key(K_F1, list_folders)) {}
  ~FolderListKey() { toolkit_terminal().set_key(K_F1, std::move(before_)); }
  FolderListKey(const FolderListKey&) = delete;
  FolderListKey& operator=(const FolderListKey&) = delete;

 private:
  term::HotKey before_;
};

Get folder_input(int row, std::string_view name, Value& value) {
  return Get(row, 2, std::string(name),
             GetAccess{[&value] { return value; }, [&value](const Value& v) { value = v; }},
             "@S76");
}

const char* title_of(int kind) {
  switch (kind) {
    case 1: return "Transfere Declaração";
    case 2:
    case 4: return "Faz o Backup";
    case 3:
    case 5: return "Recupera o Backup";
    default: return "Exporta Declaração de Bens";
  }
}

std::string current_folder() { return TRIM(text_value(var::LOCARQ)); }
std::string backup_folder() { return TRIM(text_value(var::ROTABACK)); }
std::string authority_folder() { return TRIM(text_value(var::LOCIRPF)); }

// What the dialog refuses, or empty: the form is shown again after the message.
std::string refusal(int kind, const std::string& origin, const std::string& destination) {
  if (canonical_folder(origin) == canonical_folder(destination))
    return cp1252("ATENÇÃO! As Pastas não podem ser iguais");
  if (!VERDIR(origin)) return cp1252("Pasta de  origem ") + origin + cp1252(" inexistente !!");
  if (destination.size() >= 2 && destination[1] == ':' && !VERDIR(destination.substr(0, 2) + "\\"))
    return cp1252("Drive ") + destination.substr(0, 1) + cp1252(": não existente!");
  // Every kind of the dialog refuses the same folders.
  static_cast<void>(kind);
  return {};
}

// ---- the transfer

// The origin's register in its own work area, with its own orders: the selection grid
// works on it.
dbf::Table* open_origin_register(const std::string& origin) {
  const std::string file = BAR_DIR(origin) + "IMP09" + year();
  // Under an alias of its own: the current folder's register may be the same file.
  const std::string alias = text_value(var::APELIDO);
  put_value(var::APELIDO, Value("ORIGEM"));
  const bool opened = ABREARQ("29", false, file, "CPF", "UPPER(NOMECONTR)");
  put_value(var::APELIDO, Value(alias));
  if (!opened) return nullptr;
  return work_areas().at(kOriginRegister);
}

bool clear_marks(dbf::Table& master) {
  const bool ok = master.each([&] { return master.lock_row() && master.put("IMPRE", Value("N")); });
  master.unlock();
  if (!ok) show_failure(master.error());
  return ok;
}

struct Choices {
  bool move = false;
  int movpart = 1;
  Existing existing = Existing::replace;
  std::vector<std::string> cpfs;
};

// The marked CPFs for the batch. A register that cannot be read to its end is told and
// stops the transfer before it starts: a batch never works on part of the list.
bool read_marked(dbf::Table& master, Choices& c, bool rural_only = false) {
  sys::Result<std::vector<std::string>> cpfs = marked_cpfs(master, rural_only);
  if (!cpfs) {
    AVISOSN({cp1252("Não foi possível ler os contribuintes marcados para a transferência:"),
             cpfs.message(), cp1252("Nenhum contribuinte foi transferido.")},
            AV_ERROR);
    return false;
  }
  c.cpfs = std::move(cpfs).value();
  return true;
}

bool choose_by_hand(dbf::Table& master, Choices& c) {
  const int scope =
      choose("PARCIAL - Copia alguns selecionados ; TOTAL  - Copia todos da pasta      ; ",
             {"Parcial", "Total "});
  if (scope == 0) return false;
  const int how =
      choose("COPIAR - Copia e mantem o original ; MOVER - Copia e APAGA o original  ; ",
             {"Copiar", "Mover"});
  if (how == 0) return false;
  const int part = choose(cp1252("Tudo - Transfere IR e ZUT ;Somente IR - Transfere somente o IR  ;"
                                 "Somente ZUT- Transfere somente o ZUT; "),
                          {"Tudo", cp1252("Só Ir"), cp1252("Só ZUT")});
  if (part == 0) return false;
  c.move = how == 2;
  c.movpart = part;
  if (part == 3 && !master.set_filter("TEMRURAL=='S'")) {
    show_failure(master.error());
    return false;
  }
  if (!clear_marks(master)) return false;
  if (scope == 2) {
    const bool ok =
        master.each([&] { return master.lock_row() && master.put("IMPRE", Value("S")); });
    master.unlock();
    if (!ok) {
      show_failure(master.error());
      return false;
    }
    if (!read_marked(master, c, part == 3)) return false;
    if (c.cpfs.empty()) {
      AVISOSN(cp1252("Sem contribuintes para transferência"), AV_ERROR);
      return false;
    }
    if (!ask({cp1252(c.move ? "Movendo" : "Copiando") + " os dados... " +
                  std::to_string(c.cpfs.size()) + " contribuintes da pasta:",
              text_value("ORIG"), "Para a pasta:", text_value("DEST")}))
      return false;
  } else {
    put_value(var::OPCAO_1, Value(22));
    master.go_top();
    work_areas().select(kOriginRegister);
    EDITA(51);
    if (!read_marked(master, c, part == 3)) return false;
    if (c.cpfs.empty()) {
      AVISOSN({cp1252("Nenhum contribuinte foi marcado para a transferência."),
               cp1252("Marque com S (sim) nos que deseja transferir.    ")},
              AV_ERROR);
      return false;
    }
  }
  const Answer same = AVISOSN({cp1252("Encontrando CPF iguais "), cp1252(" 1 - Adiciona os dados"),
                               cp1252(" 2 - Substitui os dados"), cp1252(" 3 - Salta o CPF")},
                              AV_123);
  if (same.code != "1" && same.code != "2" && same.code != "3") return false;
  c.existing = static_cast<Existing>(same.code[0]);
  return true;
}

bool confirm_marked(dbf::Table& master, Choices& c, int marked);

bool status_exists(int status) {
  if (CatalogueTable statuses(66); statuses) return seek_found(*statuses, Value(status));
  return false;
}

bool choose_by_status(dbf::Table& master, Choices& c) {
  Value status(0);
  for (;;) {
    auto dialog = LDLGSHOW(8, 20, 10, 60, cp1252("Transfere por Status"));
    ui_terminal().write(9, 22, cp850("Status das declarações:"));
    GetList gets{local_input(9, 46, status, "99")};
    dialog->readmodal(gets);
    dialog->close();
    const int code = status.is_number() ? static_cast<int>(status.as_number()) : 0;
    if (LASTKEY() == K_ESC || code == 0) return false;
    if (status_exists(code)) break;
    AVISOSN(cp1252("Status não cadastrado: ") + std::to_string(code), AV_ERROR);
  }
  const int marked = mark_by_status(master, static_cast<int>(status.as_number()));
  return marked >= 0 && confirm_marked(master, c, marked);
}

bool choose_by_closing(dbf::Table& master, Choices& c) {
  Value day(DATE());
  Value hour(std::string("  ")), minute(std::string("  "));
  for (;;) {
    auto dialog = LDLGSHOW(8, 20, 11, 60, cp1252("Transfere por Data/Hora"));
    ui_terminal().write(9, 22, cp850("Data do fechamento:"));
    ui_terminal().write(10, 22, cp850("A partir da hora  :"));
    ui_terminal().write(10, 44, ":");
    GetList gets{local_input(9, 42, day, "@D"), local_input(10, 42, hour, "@ !!"),
                 local_input(10, 45, minute, "@ !!")};
    dialog->readmodal(gets);
    dialog->close();
    if (LASTKEY() == K_ESC) return false;
    const std::string h = PADL(TRIM(hour.as_text()), 2, '0');
    const std::string m = PADL(TRIM(minute.as_text()), 2, '0');
    if (digits_of(h) == h && digits_of(m) == m && h < "25" && m < "60") {
      const int marked = mark_by_closing(master, DTOS(day.as_date()), h + ":" + m);
      return marked >= 0 && confirm_marked(master, c, marked);
    }
    AVISOSN(cp1252("Hora inválida"), AV_ERROR);
  }
}

bool confirm_marked(dbf::Table& master, Choices& c, int marked) {
  if (marked == 0) {
    AVISOSN(cp1252("Nenhuma declaração com os dados pedidos"), AV_ERROR);
    return false;
  }
  if (!ask(cp1252("Confirma a transferência de ") + std::to_string(marked) +
           cp1252(" declarações")))
    return false;
  if (!read_marked(master, c)) return false;
  c.existing = Existing::replace;
  return true;
}

// The destination in the terminal's folder list (added when missing, not selected), and
// current when the user wants it.
void offer_destination(const std::string& destination) {
  dbf::Workspace& ws = work_areas();
  dbf::Table* list = ws.at(table::taxpayer_folders);
  if (list == nullptr) return;
  std::int64_t row = 0;
  for (list->go_top(); !list->eof(); list->skip(1))
    if (canonical_folder(TRIM(list->get("DIRETOR").as_text())) == canonical_folder(destination))
      row = list->recno();
  const bool change = ask(cp1252("Muda para a pasta ") + destination + " ?");
  if (row == 0) {
    if (!append_filled(*list, {{"SELEC", Value("N")}, {"DIRETOR", Value(BAR_FORA(destination))}}))
      return;
    row = list->recno();
  }
  if (!change) return;
  list->go_to(row);
  ws.select(table::taxpayer_folders);
  // A refusal to lock or write the list's row has been told; the folder stays as it was.
  static_cast<void>(TROCASIM(1));
}

void run_transfer(int sel) {
  const std::string origin = text_value("ORIG"), destination = text_value("DEST");
  dbf::Table* master = open_origin_register(origin);
  if (master == nullptr) return;
  Choices c;
  bool chosen = false;
  if (sel == 2)
    chosen = choose_by_status(*master, c);
  else if (sel == 3)
    chosen = choose_by_closing(*master, c);
  else
    chosen = choose_by_hand(*master, c);
  work_areas().close(kOriginRegister);
  if (!chosen) return;

  // The year tables of this terminal are closed: the transfer holds them alone.
  FECHA_TODO();
  const TransferJob job{.from = origin,
                        .to = destination,
                        .move = c.move,
                        .movpart = c.movpart,
                        .existing = c.existing,
                        .cpfs = c.cpfs};
  const TransferResult r = transfer_taxpayers(job, [](const std::string&, const std::string& name) {
    office_forms::progress(cp850("Transferindo"), name, cp850("ESC - Interrompe a transferência"));
    return !office_forms::stop_asked(cp1252("Abandona a transferência?"));
  });
  close_message_window();
  office_forms::show_all(r.notices);
  if (r.skipped > 0)
    inform(cp1252("Foram saltados ") + std::to_string(r.skipped) + cp1252(" CPFs iguais"));
  if (r.transferred > 0) offer_destination(destination);
}

}  // namespace

bool TRANOME(int kind, int sel) {
  std::string origin, destination;
  switch (kind) {
    case 1:
    case 2:
    case 6: origin = current_folder(); break;
    case 4: origin = BAR_DIR(authority_base() + year()) + "transmitidas"; break;
    default: origin = backup_folder();
  }
  if (kind == 2 || kind == 4) destination = backup_folder();
  if (kind == 3) destination = current_folder();
  if (kind == 5) destination = authority_folder();
  Value from(PADR(origin, 80)), to(PADR(destination, 80));
  auto dialog = LDLGSHOW(1, 1, 5, 78, cp1252(title_of(kind)));
  const FolderListKey f1;
  for (;;) {
    MTELA1(4, 2);
    GetList gets{folder_input(2, "M->ORIGEM", from), folder_input(4, "M->DESTINO", to)};
    dialog->readmodal(gets);
    if (LASTKEY() == K_ESC) {
      FECHAJAN(3);
      dialog->close();
      return false;
    }
    origin = TRIM(from.as_text());
    destination = TRIM(to.as_text());
    if (const std::string why = refusal(kind, origin, destination); !why.empty()) {
      AVISOSN(why, AV_ERROR);
      continue;
    }
    if (destination.size() > 3 && !CRI_NDIR(destination, cp850(" KV20") + year())) continue;
    break;
  }
  FECHAJAN(3);
  dialog->close();
  put_value(var::ORIGEM, Value(origin));
  put_value(var::DESTINO, Value(destination));
  put_value("ORIG", Value(BAR_DIR(origin)));
  put_value("DEST", Value(BAR_DIR(destination)));
  if (kind == 2 || kind == 4) put_value(var::ROTABACK, Value(destination));
  if (kind == 3 || kind == 5) put_value(var::ROTABACK, Value(origin));
  // Without the row's lock the folder holds for this session only.
  if (kind >= 2 && kind <= 5) static_cast<void>(store_terminal_settings({var::ROTABACK}));
  if (kind != 1) return true;
  run_transfer(sel);
  return true;
}

}  // namespace kv
