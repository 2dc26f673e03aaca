// The import window (CONVERT) with its menus, the folder dialog of the imports
// (PEGAOSDIR), the pick list and the counters box, and the runs of the previous-year and
// sibling conversions over the conversion engine (import/convert.h).
#include "import/window.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/grid.h"
#include "import/asset_list.h"
#include "import/authority.h"
#include "import/convert.h"
#include "import/cut_import.h"
#include "import/lcdpr_import.h"
#include "import/outside_files.h"
#include "import/payroll.h"
#include "import/picklist.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"
#include "toolkit/progress.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

term::Terminal& terminal() { return toolkit_terminal(); }
int whole(std::string_view name) { return static_cast<int>(number_value(name)); }
std::string previous() { return text_value(var::CANOANTER); }
std::string current() { return text_value(var::CANOATUAL); }
int item_code() { return whole(var::OPCAO_1); }

constexpr int kFolderSlot = 3;
constexpr int kCountersSlot = 4;

// The cloud service's client, registered by the subsystem that talks to it.
CloudAction& cloud_action() {
  static CloudAction registered;
  return registered;
}

void cloud_items(int code, int sub) {
  if (!cloud_action()) {
    show_not_available("os serviços da nuvem Nimbora");
    return;
  }
  if (sub == 3) M_TELA1(8);
  cloud_action()(code, sub, {text_value("ARQORIG"), text_value("ARQDEST")});
}

std::string with_separator(const std::string& folder) {
  const std::string f = ALLTRIM(folder);
  if (f.empty()) return f;
  const char sep = sys::program_separator(f);
  return f.back() == sep ? f : f + sep;
}
std::string without_separator(const std::string& folder) {
  std::string f = ALLTRIM(folder);
  while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  return f;
}

std::string colours() { return ACHACOR(int_value(var::COR_TEL1)); }

// A frame that starts inside the topmost window (an item dialog) and reaches past its
// lower edge would have its last rows under the window's bottom border: the window grows
// down to hold it, keeping what showed in the rows it takes.
void hold_in_window(int top, int bottom) {
  term::Terminal& t = terminal();
  const int window = t.current_window();
  if (window == 0) return;
  const term::Rect r = t.window_rect(window);
  if (top < r.top || top > r.bottom || bottom <= r.bottom) return;
  const term::Saved under = t.save({r.bottom + 1, r.left, bottom, r.right});
  if (t.set_window_size(window, bottom - r.top + 1, r.cols())) t.restore(under);
}

// A frame in a slot with its texts (code page 850) at rows inside it.
void frame(int slot, int top, int left, int bottom, int right, const std::string& title = {}) {
  hold_in_window(top, bottom);
  DEFINEJAN(slot, int_value(var::COR_TEL1), int_value(var::COR_TEL2), int_value(var::COR_TEL3), top,
            left, bottom, right, SLOT_FRAME);
  ABREJAN(slot);
  // The frame hides what was under it (a box opened over a form shows none of its texts).
  for (int row = top + 1; row < bottom; ++row)
    terminal().write(row, left + 1, SPACE(right - left - 1), colours());
  if (!title.empty()) terminal().write(top, left + 2, title, colours());
}

// ---- the folder dialog ------------------------------------------------------------------

struct FolderNames {
  std::string origin, destination;
};

FolderNames folder_names(int code) {
  const std::string prev = " KV20" + previous() + " ", cur = " KV20" + current() + " ";
  switch (code) {
    case 1: return {"  KV20" + previous() + " ", "  KV20" + current() + " "};
    case 2: return {" Quillmar (QMR) ", cur};
    case 4: return {" G.Capital ", cur};
    case 20: return {" do Arquivo com a extensao .TXT ", cur};
    case 21: return {" do Arquivo com a extensao .XML ", cur};
    case 22: return {prev, " KV/ZUT20" + current()};
    case 24: return {" LCDPR    ", cur};
    case 26: return {"para enviar dados para a Nimbora ", ""};
    default: return {" Receita   ", " KV/ZUT20" + current()};
  }
}

// The previous installation: the stored one with a trailing separator and the current
// year (four digits) replaced by the previous one.
std::string previous_installation(const std::string& stored) {
  return STRTRAN(with_separator(stored), "20" + current(), "20" + previous());
}

void draw_folder_frame(int code) {
  const FolderNames names = folder_names(code);
  const int bottom = code == 1 ? 8 : code == 26 ? 4 : 6;
  frame(kFolderSlot, 1, 1, bottom, 75);
  term::Terminal& t = terminal();
  t.write(1, 3, cp850("Drive e a Pasta " + names.origin), colours());
  if (code != 26) t.write(3, 3, cp850("Drive e a Pasta " + names.destination), colours());
  if (code == 1) t.write(5, 3, cp850("Local onde instalou o KV20" + previous()), colours());
}

// The origin's tables an option needs: false (after the message) when one is missing.
bool origin_holds_tables(int code, const std::string& origin) {
  if (code == 1) return !VEJA_ARQ(5, origin, "IMP", previous());
  if (code == 2) return !VEJA_ARQ(6, origin, "QVT", "");
  return true;
}

bool keep_looking(const std::string& message) {
  if (!message.empty()) AVISOSN(message, AV_ERROR);
  return AVISOSN(cp1252("Continua procurando?"), AV_YESNO) == "S";
}

// The warning rule of a folder input (a folder in the system's notation without a drive
// is warned about; a Linux folder needs none).
bool folder_rule(Get& g) {
  const std::string typed = ALLTRIM(g.edited_value().as_text());
  if (sys::program_separator(typed) == '\\') ESPCIF(typed);
  return true;
}

}  // namespace

void set_cloud_action(CloudAction action) { cloud_action() = std::move(action); }

bool VESETEM(const std::string& folder) {
  const std::string f = ALLTRIM(folder);
  if (f.empty() || VERDIR(without_separator(f))) return true;
  AVISOSN(cp1252("Atencão! Pasta não existente."), AV_ERROR);
  return false;
}

bool PEGAOSDIR(int mode) {
  const int code = item_code();
  draw_folder_frame(code);
  // The terminal's row of the settings: the folders it used last.
  const std::string installation_before = text_value(var::DIRINST);
  std::string last_origin, stored_install = installation_before;
  if (CONFIGURA(text_value(var::NUSU))) {
    dbf::Table& config = *RT().areas->current();
    const auto field = [&config](const char* name) {
      return config.field_index(name) >= 0 ? TRIM(config.get(name).as_text()) : std::string();
    };
    if (mode == 1) last_origin = field("ROTAANTER");
    if (mode == 3) {
      if (code == 4 || code == 6 || code == 7 || code == 8) {
        last_origin = field("DIRPROV");
        if (last_origin.empty())
          last_origin = "C:\\arquivos de programas RFB\\IRPF20" + previous() + "\\gravadas";
      } else {
        last_origin = field("ROTAREANT");
      }
    }
    if (!field("DIRINST").empty()) stored_install = field("DIRINST");
    RT().areas->close(42);
  }
  if (mode == 10) last_origin = text_value(var::LOCARQ);
  put_value(var::ORIGEM, Value(PADR(last_origin, 80)));
  put_value(var::DESTINO, Value(PADR(text_value(var::LOCARQ), 80)));
  put_value(var::DIRINST, Value(PADR(previous_installation(stored_install), 80)));

  term::HotKey f1_before;
  bool f1_bound = false;
  if (code == 1) {
    const std::string list = sys::join_program(with_separator(text_value(var::DIRINST)),
                                               "DIRET" + text_value(var::NUSU) + ".DBF");
    std::error_code ec;
    if (fs::exists(sys::resolve_case(sys::to_native_path(list)), ec)) {
      f1_before = terminal().set_key(K_F1, [](int) { EDITOR(); });
      f1_bound = true;
    } else {
      AVISOSN(cp1252("Não encontrado o arquivo com as pastas do ano anterior"), AV_INFO);
    }
  }
  // A notice on the item dialog's own status line; the line says again what it said before
  // once the dialog is left.
  const std::shared_ptr<WindowFrame> item_window = last_frame();
  std::optional<Value> line_before;
  const auto notice = [&](const std::string& text) {
    if (!item_window) return;
    const std::shared_ptr<LStatusBar>& bar = item_window->oStatusBar;
    const bool parts = bar && !bar->aPart().empty();
    if (!line_before) line_before = parts ? bar->aPart().front()->uText() : Value(SPACE(250));
    if (parts)
      bar->aPart().front()->setText(Value(text));
    else
      LSBDRAW({Value(text)});
  };
  const auto line_back = [&] {
    if (!line_before || !item_window || !item_window->oStatusBar) return;
    if (!item_window->oStatusBar->aPart().empty())
      item_window->oStatusBar->aPart().front()->setText(*line_before);
  };
  const auto give_up = [&] {
    line_back();
    if (f1_bound) terminal().set_key(K_F1, f1_before);
    put_value(var::DIRINST, Value(installation_before));
    FECHAJAN(kFolderSlot);
    return false;
  };

  for (bool read_once = false;;) {
    GetList gets;
    gets.push_back(Get::variable(2, 2, "ORIGEM", "@S73"));
    gets.back().valid = folder_rule;
    if (code != 26) {
      gets.push_back(Get::variable(4, 2, "DESTINO", "@S73"));
      gets.back().valid = folder_rule;
    }
    if (code == 1) {
      gets.push_back(Get::variable(6, 2, "DIRINST", "@S73"));
      gets.back().valid = [](Get& g) { return VESETEM(g.edited_value().as_text()); };
    }
    display_gets(gets);
    READMODAL(gets);
    // Esc leaves the dialog with the values of the last pass (none: given up).
    if (LASTKEY() == K_ESC) {
      if (!read_once) return give_up();
      break;
    }
    const std::string origin = ALLTRIM(text_value(var::ORIGEM));
    if (!VERDIR(without_separator(origin))) {
      if (!keep_looking(cp1252("Drive e/ou Pasta de Origem inexistente !!"))) return give_up();
      continue;
    }
    if (!origin_holds_tables(code, with_separator(origin))) {
      if (!keep_looking({})) return give_up();
      continue;
    }
    const std::string destination = ALLTRIM(text_value(var::DESTINO));
    const bool asked = code != 26 && destination.size() > 2;
    const bool created = asked && !VERDIR(without_separator(destination));
    if (asked && !CRI_NDIR(without_separator(destination),
                           mode == 1 ? " KV20" + current() + "  " : "KV/ZUT20" + current()))
      continue;
    // The dialog comes back after every pass, the new folder's one too: the status line
    // says it was created and how to go on, so that the question seems not to have gone
    // unanswered.
    if (created) notice(cp1252("Pasta criada. Tecle Esc para seguir, ou corrija e tecle Enter."));
    if (mode != 10 && code != 26 && !destination.empty()) {
      put_value(var::LOCARQ, Value(with_separator(destination)));
      put_value(var::ROTA, Value(without_separator(destination)));
      RT().areas->default_folder = sys::to_native_path(without_separator(destination));
    }
    read_once = true;
  }
  line_back();
  if (f1_bound) terminal().set_key(K_F1, f1_before);
  put_value("ARQORIG", Value(with_separator(text_value(var::ORIGEM))));
  put_value("ARQDEST", Value(with_separator(text_value(var::DESTINO))));
  // The folders are remembered for the next import; without the row's lock they hold
  // for this session only.
  const std::string origin = ALLTRIM(text_value(var::ORIGEM));
  if (mode == 1) {
    put_value("ROTAANTER", Value(origin));
    put_value(var::ROTADOANO, Value(ALLTRIM(text_value(var::DESTINO))));
    static_cast<void>(store_terminal_settings({"ROTAANTER", "ROTADOANO"}));
  } else if (mode == 3) {
    put_value(code == 4 || code == 6 ? "DIRPROV" : "ROTAREANT", Value(origin));
    put_value(var::ROTADOANO, Value(ALLTRIM(text_value(var::DESTINO))));
    static_cast<void>(store_terminal_settings(
        {code == 4 || code == 6 ? std::string_view("DIRPROV") : std::string_view("ROTAREANT"),
         "ROTADOANO"}));
  }
  // The installation folder is kept as this edition's (the previous one is derived).
  put_value(var::DIRINST,
            Value(STRTRAN(ALLTRIM(text_value(var::DIRINST)), "20" + previous(), "20" + current())));
  // Without the row's lock the folder holds for this session only.
  static_cast<void>(store_terminal_settings({var::DIRINST}));
  return true;
}

// ---- frames, counters and the pick ------------------------------------------------------

void M_TELA1(int n) {
  term::Terminal& t = terminal();
  const std::string c = colours();
  switch (n) {
    case 2: draw_folder_frame(item_code()); break;
    case 4: {
      frame(kCountersSlot, 3, 18, 10, 39, cp850("CPF's"));
      const char* lines[] = {"A converter", "Convertidos", "Já existente", "Não converter",
                             "Faltam ......"};
      for (int i = 0; i < 5; ++i) t.write(4 + i, 19, cp850(lines[i]), c);
      break;
    }
    case 5:
      frame(kFolderSlot, 1, 1, 4, 77,
            cp850(whole("SUBOPCAO") == 1 ? "Drive e a Pasta para o arquivo do LCDPR "
                                         : "Drive e a Pasta de clientes para enviar a Nuvem "));
      break;
    case 6: {
      frame(kFolderSlot, 0, 1, 24, 78);
      const std::pair<int, const char*> lines[] = {
          {1, "(1) CNPJ:"},
          {2, "Empresa:"},
          {3, "(2) CPF :"},
          {4, "Nome:"},
          {5, "(3) RENDIMENTOS TRIBUTÁVEIS, DEDUÇÕES E IMPOSTO NA FONTE"},
          {9, "(4) RENDIMENTOS ISENTOS E NAO TRIBUTÁVEIS"},
          {14, "(5) RENDIMENTOS SUJEITOS A TRIBUTAÇAO EXCLUSIVA"},
          {17, "(6) RENDIMENTOS RECEBIDO ACULADAMENTE   Nro Meses"},
          {21, "(7) INFORMAÇÕES COMPLEMENTARES"}};
      for (const auto& [row, text] : lines) t.write(row, 3, cp850(text), c);
      break;
    }
    case 7: frame(kFolderSlot, 15, 23, 18, 64, cp850("Drive e pasta do Arquivo FOLHA.TXT")); break;
    case 8: {
      frame(kFolderSlot, 13, 23, 23, 70, cp850("Cadastro do Gerente do ZEKT"));
      const char* lines[] = {" Empresa:",
                             " CNPJ:                     CPF:",
                             " Usuário:",
                             " Senha  :",
                             " E-mail :",
                             " Fone:(  )            Whatsapp:(  )           ",
                             " Procuracoes no ECAC são feitas pelo          "};
      for (int i = 0; i < 7; ++i) t.write(14 + i, 24, cp850(lines[i]), c);
      t.write(23, 25, cp850("Sai teclando Esc"), c);
      break;
    }
    default: break;
  }
}

void MOSTRA_CONTAGEM(int mode) {
  term::Terminal& t = terminal();
  const std::string c = colours();
  if (mode == 1) {
    M_TELA1(4);
    t.write(4, 35, TRANSFORM(Value(number_value("NQTDREG")), "@ 9999"), c);
  }
  const char* counters[] = {"NCONV", "NJACONV", "NNAOCONV", "QTFALTA"};
  for (int i = 0; i < 4; ++i)
    t.write(5 + i, 35, TRANSFORM(Value(number_value(counters[i])), "@ 9999"), c);
}

bool SELEC_LISTA() {
  dbf::Table* list = RT().areas->at(table::import_pick_list);
  if (!list) return false;
  RT().areas->select(table::import_pick_list);
  // The orders of the pick are this terminal's own: another terminal picking at the same
  // time builds its own.
  const std::string program = text_value(var::ARQDEF);
  const std::string terminal_no = text_value(var::NUSU);
  list->detach_all();
  if (!list->create_order(sys::to_native_path(sys::join_program(program, "LISNOME" + terminal_no)),
                          "UPPER(NOMECONTR)") ||
      !list->create_order(sys::to_native_path(sys::join_program(program, "LISNOMEA" + terminal_no)),
                          "CPF")) {
    show_failure(list->error());
    return false;
  }
  // The count is the same in any order.
  static_cast<void>(list->set_order(1));
  int found = 0;
  for (list->go_top(); !list->eof(); list->skip(1))
    if (!TRIM(list->get("CPF").as_text()).empty()) ++found;
  put_value("NQTDREG", Value(found));
  EDITA(56);
  int marked = 0;
  for (list->go_top(); !list->eof(); list->skip(1))
    if (!TRIM(list->get("CPF").as_text()).empty() && TRIM(list->get("IMPRE").as_text()) == "S")
      ++marked;
  if (marked == 0) {
    AVISOSN(MessageText{cp1252("Nenhum contribuinte foi marcado para a conversão."),
                        cp1252("Marque com S (sim) nos que deseja converter.    ")},
            AV_ERROR);
    FECHAJAN(kFolderSlot);
    return false;
  }
  put_value("QTFALTA", Value(marked));
  put_value("NCONV", Value(0));
  put_value("NJACONV", Value(0));
  put_value("NNAOCONV", Value(0));
  list->go_top();
  MOSTRA_CONTAGEM(1);
  return true;
}

bool EDITOR() {
  // The previous edition's folder list takes the folder list's area while it is shown.
  const std::string list = sys::join_program(with_separator(text_value(var::DIRINST)),
                                             "DIRET" + text_value(var::NUSU) + ".DBF");
  dbf::Workspace& areas = *RT().areas;
  const int caller = areas.selected();
  areas.close(table::taxpayer_folders);
  areas.select(table::taxpayer_folders);
  bool shown = false;
  if (areas.use(sys::resolve_case(sys::to_native_path(list)), "DIRET", dbf::Mode::shared)) {
    dbf::Table& t = *areas.current();
    if (t.create_order(sys::to_native_path(sys::join_program(text_value(var::LOCTRAB),
                                                             "DIRANT" + text_value(var::NUSU))),
                       "UPPER(DIRETOR)")) {
      if (EDITA(57).key != K_ESC && !t.eof())
        put_value(var::ORIGEM, Value(PADR(TRIM(t.get("DIRETOR").as_text()), 80)));
      shown = true;
    }
    areas.close(table::taxpayer_folders);
  }
  if (!shown) error_box(cp1252("A lista de pastas do ano anterior não abriu: ") + path_text(list));
  // This terminal's own list is held again.
  static_cast<void>(ABERTURA(table::taxpayer_folders, true));
  areas.select(caller);
  if (GETACTIVE()) GETACTIVE()->update_buffer();
  return shown;
}

void AJUST_DIR() {
  CatalogueTable list(table::taxpayer_folders, CatalogueTable::keep_if_open);
  if (!list) return;
  dbf::Table& t = *list;
  const std::string destination = UPPER(without_separator(text_value("ARQDEST")));
  if (destination.empty()) return;
  // The folder is looked for by its order; without it the list is left as it is, told why,
  // rather than taking the folder a second time.
  if (!t.set_order(1)) {
    show_failure(t.error());
    return;
  }
  if (t.seek(Value(destination), false) && t.found() &&
      UPPER(TRIM(t.get("DIRETOR").as_text())) == destination)
    return;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    if (!t.lock_row() || !t.put("SELEC", Value("N"))) {
      show_failure(t.error());
      return;
    }
  }
  if (!t.append([&] {
        return t.write({{"DIRETOR", Value(PADR(without_separator(text_value("ARQDEST")), 80))},
                        {"SELEC", Value("S")}});
      }))
    show_failure(t.error());
  if (!t.commit()) show_failure(t.error());
  t.unlock();
}

// ---- the conversion runs ----------------------------------------------------------------

namespace {

// What the conversion shows while it runs: its questions and notices as boxes, the
// taxpayer being converted in the CPF/name frame, the counters box, and Esc between
// taxpayers.
class WindowWatch : public ConversionWatch {
 public:
  bool ask(const std::vector<std::string>& lines) override {
    return AVISOSN(MessageText(lines), AV_YESNO) == "S";
  }
  void tell(const std::vector<std::string>& lines) override {
    AVISOSN(MessageText(lines), AV_INFO);
  }
  void converting(const std::string& cpf, const std::string& name) override {
    term::Terminal& t = terminal();
    const std::string c = colours();
    if (!frame_shown_) {
      frame(5, 12, 18, 18, 72);
      t.write(18, 20, cp850("ESC - Interrompe a conversão"), c);
      frame_shown_ = true;
    }
    t.write(13, 20, "CPF : " + TRANSFORM(Value(cpf), "@R 999.999.999-99"), c);
    t.write(14, 20, "Nome: " + PADR(TRIM(name), 45), c);
    t.write(16, 20, "Convertendo", c);
    put_value(var::TAM_CALC, Value(""));
  }
  void advanced(int) override { MOSTRADOR(4, 1); }
  void counted(const ConversionCounters& n) override {
    put_value("NCONV", Value(n.converted));
    put_value("NJACONV", Value(n.present));
    put_value("NNAOCONV", Value(n.not_converted));
    put_value("QTFALTA", Value(n.remaining));
    MOSTRA_CONTAGEM(2);
  }
  bool stop_requested() override {
    term::Terminal& t = terminal();
    if (t.next_key() != K_ESC) return false;
    t.inkey();
    discard_typeahead();  // keys typed after the Esc do not answer the question
    return AVISOSN(cp1252("Abandona a conversão dos dados?"), AV_YESNO) == "S";
  }
  ~WindowWatch() override {
    if (!frame_shown_) return;
    FECHAJAN(5);
    terminal().write(20, 19, SPACE(53));  // the progress bar's row
  }

 private:
  bool frame_shown_ = false;
};

// The rows of the pick list, in its order (names), deleted ones passed over.
std::vector<PickRow> pick_list_rows() {
  std::vector<PickRow> rows;
  dbf::Table* t = RT().areas->at(table::import_pick_list);
  if (!t) return rows;
  for (t->go_top(); !t->eof(); t->skip(1)) {
    PickRow r;
    r.CPF = TRIM(t->get("CPF").as_text());
    r.NOMECONTR = TRIM(t->get("NOMECONTR").as_text());
    r.NOMEARQ = TRIM(t->get("NOMEARQ").as_text());
    r.TIPO = TRIM(t->get("TIPO").as_text());
    r.ORIGEM = t->get("ORIGEM").as_text();
    r.IMPRE = TRIM(t->get("IMPRE").as_text());
    rows.push_back(std::move(r));
  }
  return rows;
}

// Empties the pick list and fills it with the rows; it is current afterwards.
bool fill_pick_list(const std::vector<PickRow>& rows) {
  if (!ABERTURA(table::import_pick_list, true)) return false;
  dbf::Table& t = *RT().areas->at(table::import_pick_list);
  if (!t.zap()) {
    show_failure(t.error());
    return false;
  }
  for (const PickRow& r : rows) {
    const bool added = t.append([&] {
      return t.write({{"CPF", Value(PADR(r.CPF, 11))},
                      {"NOMECONTR", Value(PADR(r.NOMECONTR, 40))},
                      {"NOMEARQ", Value(PADR(r.NOMEARQ, 180))},
                      {"TIPO", Value(PADR(r.TIPO, 12))},
                      {"ORIGEM", Value(PADR(r.ORIGEM, 12))},
                      {"IMPRE", Value(PADR(r.IMPRE, 1))}});
    });
    if (!added) {
      show_failure(t.error());
      return false;
    }
  }
  return true;
}

// The item's frames and its dialog, closed in the order they were opened: each frame puts
// back what it covered of the dialog, so a frame closed after the dialog would leave the
// dialog's cells (pieces of the folder frame) on the import window.
void close_dialog(std::shared_ptr<LDialog>& dialog) {
  FECHAJAN(kCountersSlot);
  FECHAJAN(kFolderSlot);
  if (dialog) dialog->close();
  dialog.reset();
}

bool notes_shown(const std::vector<std::string>& notes) {
  if (notes.empty()) return false;
  std::vector<std::string> lines(notes.begin(),
                                 notes.begin() + std::min<std::size_t>(notes.size(), 15));
  if (notes.size() > lines.size())
    lines.push_back("... " + std::to_string(notes.size() - lines.size()) + cp1252(" outras notas"));
  AVISOSN(MessageText(lines), AV_INFO);
  return true;
}

// The counters of the last run as the closing box tells them (Windows-1252): the box
// stands over the counters box, so it says them itself.
std::string counts_line() {
  std::string line = cp1252("Convertidos: ") + std::to_string(whole("NCONV")) +
                     cp1252("   Já existente: ") + std::to_string(whole("NJACONV")) +
                     cp1252("   Não converter: ") + std::to_string(whole("NNAOCONV"));
  if (whole("QTFALTA") > 0) line += cp1252("   Faltam: ") + std::to_string(whole("QTFALTA"));
  return line;
}

// The end of an import or a conversion, over the counters box: its counts, then its
// notes or that it is over. Every run ends here, so its counts are read before the
// counters box closes with the item.
void finished(const std::vector<std::string>& notes, const std::string& done) {
  // A box longer than the screen scrolls: every note is shown.
  std::vector<std::string> lines{counts_line(), ""};
  if (notes.empty()) lines.push_back(done);
  lines.insert(lines.end(), notes.begin(), notes.end());
  AVISOSN(MessageText(lines), AV_INFO);
}
void finished(const std::vector<std::string>& notes) {
  finished(notes, cp1252("Importação concluída."));
}

}  // namespace

bool CONVIRDRAVENCO(int option) {
  const std::string base = previous();
  std::shared_ptr<LDialog> dialog;
  if (option == 2) {
    if (AVISOSN(MessageText{cp1252("Para ter a Declaração de Bens completa"),
                            cp1252("importe antes os dados do KV20") + base,
                            cp1252("Continua a importação do QMR2?")},
                AV_YESNO) != "S")
      return false;
    dialog = LDLGSHOW(1, 1, 5, 75, cp1252("Importação buscando dados do Quillmar 2"));
  } else {
    dialog = LDLGSHOW(1, 1, 7, 75, cp1252("Importação buscando dados KV20") + base);
    LSBDRAW({Value(cp1252("Use a Tecla F1 para selecionar as pastas usadas no KV20") + base)});
  }
  if (!PEGAOSDIR(1)) {
    close_dialog(dialog);
    return false;
  }
  auto opened = YearConversion::open(option, text_value("ARQORIG"), text_value("ARQDEST"));
  if (!opened) {
    close_dialog(dialog);
    error_box(opened.message());
    return false;
  }
  YearConversion& conversion = *opened.value();
  // A run cut short is told before the pick, with how many it left.
  if (const std::vector<std::string> left = conversion.last_run_left(); !left.empty())
    AVISOSN(MessageText(left), AV_INFO);
  if (!fill_pick_list(conversion.pick_rows()) || !SELEC_LISTA()) {
    close_dialog(dialog);
    return false;
  }
  ConversionAnswers answers;
  if (option == 1) {
    const std::string first = "Ao buscar dados de 20" + base + " para 20" + current();
    answers.carry_sold =
        AVISOSN(MessageText{cp1252(first), cp1252("caso encontre um bem vendido qual"),
                            cp1252("     a providência a tomar ?     "),
                            cp1252(" Não transporte esse bem p/KV20") + current(),
                            cp1252(" Sim transporte o bem vendido.   ")},
                AV_YESNO) == "S";
    const Answer payers =
        AVISOSN(MessageText{cp1252(first), cp1252("caso encontre lancamentos na P. Fisica qual"),
                            cp1252("     a providencia a tomar ?     "),
                            cp1252(" 1 - Nao transfira nenhum lancamento p/KV20") + current(),
                            cp1252(" 2 - So os nomes dos locatarios de Alugueis"),
                            cp1252(" 3 - Todos os nomes de fontes pagadoras.")},
                AV_123);
    answers.individuals = payers.code.empty() ? '1' : payers.code[0];
  } else {
    answers.carry_sold = true;
    answers.replace_cash =
        AVISOSN(MessageText{cp1252("Encontrando Livro Caixa já convertido anteriormente?"),
                            cp1252("Sim = Substitua os dados dos Livros Caixa"),
                            cp1252("Não = Salte o contribuinte")},
                AV_YESNO) == "S";
    answers.replace_properties =
        AVISOSN(MessageText{cp1252("Encontrando Imóveis Rurais já convertido anteriormente?"),
                            cp1252("Sim = Substitua os imóveis pelos do QMR2 com dados do LCDPR"),
                            cp1252("Não = Mantenha os imóveis convertidos.")},
                AV_YESNO) == "S";
  }
  ConversionCounters n;
  {
    // The taxpayer's frame closes before the counters box and the dialog.
    WindowWatch watch;
    n = conversion.run(pick_list_rows(), answers, watch);
    watch.counted(n);
  }
  const bool started = conversion.started();
  // A run the user abandoned left marked taxpayers unconverted: it did not conclude, and
  // the box says so above its notes.
  std::vector<std::string> notes = conversion.notes();
  if (n.remaining > 0)
    notes.insert(notes.begin(),
                 cp1252("Conversão interrompida: marque os que faltam para convertê-los."));
  finished(notes, cp1252("Conversão concluída."));
  close_dialog(dialog);
  return started;
}

namespace {

// The import of the authority's files of a kind: the folder dialog, the pick list of the
// origin's files, the pick, and the import of the files marked.
bool authority_files(int kind) {
  auto dialog = LDLGSHOW(1, 1, 5, 75, cp1252("Importação dos arquivos da Receita"));
  if (!PEGAOSDIR(3)) {
    close_dialog(dialog);
    return false;
  }
  const std::string origin = text_value("ARQORIG");
  std::vector<std::string> passed_over;
  auto rows =
      authority_pick_list(sys::to_native_path(without_separator(origin)), kind, &passed_over);
  // The files of the folder passed over are named before the pick, each with why.
  if (rows && !passed_over.empty()) {
    std::vector<std::string> lines{cp1252("Arquivos da pasta que não entram na lista:")};
    lines.insert(lines.end(), passed_over.begin(), passed_over.end());
    AVISOSN(MessageText(lines), AV_INFO);
  }
  if (!rows) {
    close_dialog(dialog);
    error_box(rows.message());
    return false;
  }
  if (!fill_pick_list(rows.value()) || !SELEC_LISTA()) {
    close_dialog(dialog);
    return false;
  }
  // The files are imported under the list of those still to import, so that a run cut
  // short names them at the next start.
  const ImportOutcome outcome =
      import_marked_files(sys::to_native_path(without_separator(origin)), kind, pick_list_rows(),
                          [](const std::vector<std::string>& lines) {
                            return AVISOSN(MessageText(lines), AV_YESNO) == "S";
                          });
  put_value("NCONV", Value(outcome.converted));
  put_value("NJACONV", Value(outcome.present));
  put_value("NNAOCONV", Value(outcome.not_converted));
  put_value("QTFALTA", Value(0));
  MOSTRA_CONTAGEM(2);
  finished(outcome.notes);
  close_dialog(dialog);
  return outcome.converted > 0;
}

void information(int code, int sub) {
  const std::string prev = previous(), cur = current();
  std::vector<std::string> lines;
  int box = AV_INFO;
  switch (code * 10 + sub) {
    case 40:
      box = AV_PLAIN;
      lines = {"Importa os ganhos de capital do IRPF20" + cur + " para o KV20" + cur,
               "O ganho deve ter sido antes importado do GCAP20" + prev + " para o IRPF20" + cur,
               "Após isso deve ser feita uma cópia de segurança da declaração.",
               "Preencha na pasta de origem o local da cópia de segurança .",
               "Os ganhos de capital feitos anteriormente no Dravenco serão excluidos!"};
      break;
    case 80:
      box = AV_PLAIN;
      lines = {"Importa os Rendimentos P.Física do IRPF20" + cur + " para o KV20" + cur,
               "O C.Leão deve ter sido antes baixado do ECAC para o IRPF20" + cur,
               "Após isso deve ser feita uma cópia de segurança da declaração.",
               "Preencha na pasta de origem o local da cópia de segurança .",
               "Os rendimentos,as despesas e impostos, lançados anteriormente",
               "serão excluidos!"};
      break;
    case 100:
      lines = {"Atenção! O arquivo que o Dravenco converte é o mesmo usado",
               "para a importação do C.Leão no programa da receita"};
      break;
    case 110:
      lines = {"A importação do Arural pode ser da cópia de segurança",
               "carregando os lançamentos do Livro caixa, ",
               "Ou do arquivo usado para exportação para IRPF20" + cur,
               "da Receita carregando apenas o resultado final."};
      break;
    case 220:
      box = AV_PLAIN;
      lines = {"Essa opção busca para o ano atual os arquivos",
               "auxiliares usados no ano anterior.",
               "Os endereços de origem e destino devem ser iguais",
               "ao endereço onde foram instalados os programas."};
      break;
    case 232:
      lines = {"Essa opção lê um arquivo txt com nome ",  "CPF do contribuinte+a palavra Leao.txt",
               "exemplo: 12345678901Leao.txt e coloca ",  "nos rendimentos da Pessoa Física.     ",
               "O layout deve obdecer a seguinte ordem:", " mês;nome pagador;cpf;valor;           ",
               "A última linha deve conter o número 99 "};
      break;
    case 264:
      lines = {"É um serviço prestado pela Nimbora ",
               "1) Lê informe de rendimentos em PDF e preenche campos.",
               "2) Transfere documentos entre Contador e Cliente      ",
               "3) Acesso pela nuvem ao ECAC e INSS completo          ",
               "4) Dados protegidos e criptografados na nuvem."};
      break;
    default: return;
  }
  std::vector<std::string> native;
  for (const std::string& l : lines) native.push_back(cp1252(l));
  AVISOSN(MessageText(native), box);
}

// The origin folder of the last folder dialog, as this system names its files.
std::string origin_folder() {
  return sys::to_native_path(without_separator(text_value("ARQORIG")));
}

// Whether the user pressed Esc since the last file and answers yes to `question`.
bool stop_asked(const std::string& question) {
  term::Terminal& t = terminal();
  if (t.next_key() != K_ESC) return false;
  t.inkey();
  discard_typeahead();  // keys typed after the Esc do not answer the question
  return AVISOSN(cp1252(question), AV_YESNO) == "S";
}

// The import of one file of the pick list.
using FileImport = std::function<ImportOutcome(const std::vector<PickRow>& one)>;

// The marked rows of the pick list imported one file at a time, the counters shown after
// each; Esc between files asks `question` and a yes stops before the next file. The notes
// of the files are shown at the end. True when a file was converted.
bool import_marked(const FileImport& import_one, const std::string& question) {
  ImportOutcome total;
  for (const PickRow& row : pick_list_rows()) {
    if (row.IMPRE != "S") continue;
    if (stop_asked(question)) break;
    const ImportOutcome o = import_one({row});
    total.converted += o.converted;
    total.present += o.present;
    total.not_converted += o.not_converted;
    total.notes.insert(total.notes.end(), o.notes.begin(), o.notes.end());
    put_value("NCONV", Value(total.converted));
    put_value("NJACONV", Value(total.present));
    put_value("NNAOCONV", Value(total.not_converted));
    put_value("QTFALTA", Value(std::max(0, whole("QTFALTA") - 1)));
    MOSTRA_CONTAGEM(2);
  }
  finished(total.notes);
  return total.converted > 0;
}

bool yes(const std::vector<std::string>& lines) {
  return AVISOSN(MessageText(lines), AV_YESNO) == "S";
}

// The item dialog and the folder dialog of an import of outside files; false (all closed)
// when the user gives up.
bool item_folders(const std::string& title, std::shared_ptr<LDialog>& dialog) {
  dialog = LDLGSHOW(1, 1, 5, 75, cp1252(title));
  if (PEGAOSDIR(1)) return true;
  close_dialog(dialog);
  return false;
}

// A pick list of outside files: filled, picked, and imported file by file.
bool pick_and_import(const sys::Result<std::vector<PickRow>>& rows, const FileImport& import_one,
                     const std::string& question) {
  if (!rows) {
    // The folder dialog is always left with Esc: a folder without the files says so.
    error_box(rows.message());
    return false;
  }
  if (!fill_pick_list(rows.value()) || !SELEC_LISTA()) return false;
  return import_marked(import_one, question);
}

// Asset lists (20 with sub 1 or 2 from text files, 21 from XML files), monthly-tax texts
// (23), the digital rural cash book (24) and the cloud income statements (26 with sub 1).
bool outside_files(int code, int sub) {
  const bool xml = code == 21;
  const std::string kind = code == 20 ? ".TXT" : code == 21 ? ".XML" : "LEAO.TXT";
  const std::string title =
      code == 20 || code == 21 ? "Importação dos Bens buscando dados dos arquivos " + kind
      : code == 23             ? std::string("Importação do Livro Caixa de arquivos CPFLEAO.TXT")
      : code == 24             ? std::string("Importação do Livro Caixa Digital Produtor Rural")
                               : std::string("Importação do Informe de Rendimentos da Nimbora");
  std::shared_ptr<LDialog> dialog;
  if (!item_folders(title, dialog)) return false;
  const std::string origin = origin_folder();
  const std::string question =
      code == 26 ? "Abandona a conversão dos dados?" : "Abandona a importação dos dados?";
  bool started = false;
  if (code == 24) {
    started = pick_and_import(
        lcdpr_pick_list(origin),
        [&](const std::vector<PickRow>& one) { return import_lcdpr_files(origin, one, yes); },
        question);
  } else if (code == 26) {
    started = pick_and_import(
        statement_pick_list(origin),
        [&](const std::vector<PickRow>& one) { return import_income_statements(origin, one); },
        question);
  } else {
    started = pick_and_import(
        outside_pick_list(origin, kind),
        [&](const std::vector<PickRow>& one) {
          if (code == 23) return import_monthly_tax_files(origin, one);
          return xml ? import_asset_xmls(origin, one, yes) : import_asset_texts(origin, one, sub);
        },
        question);
  }
  close_dialog(dialog);
  return started;
}

// The auxiliary tables of last year's installation copied into this one's.
void auxiliary_files() {
  std::shared_ptr<LDialog> dialog;
  if (!item_folders("Copia dos arquivos auxiliares usado no ano anterior.", dialog)) return;
  const sys::Status copied = copy_auxiliary_tables(
      origin_folder(), sys::to_native_path(without_separator(text_value("ARQDEST"))));
  close_dialog(dialog);
  if (!copied) error_box(copied.failure().message);
}

// ---- payroll income statements (table 63 in the program folder)

// Step 1: the company's FOLHA.TXT of a folder the user gives into table 63.
void payroll_import() {
  M_TELA1(7);
  put_value("PASTAFOLHA", Value(PADR(text_value(var::ROTADOANO), 80)));
  for (;;) {
    GetList gets;
    gets.push_back(Get::variable(16, 24, "PASTAFOLHA", "@S40"));
    display_gets(gets);
    READMODAL(gets);
    if (LASTKEY() == K_ESC) break;
    const std::string folder = ALLTRIM(text_value("PASTAFOLHA"));
    const sys::Result<int> imported = import_payroll_file(sys::to_native_path(folder));
    if (imported) {
      inform(payroll_imported_text(imported.value()));
      break;
    }
    error_box(imported.message());
    if (imported.message().find("FOLHA.TXT") != std::string::npos) {
      if (ask({cp1252("Deseja saber o Leiaute dos campos para gerar o arquivo?"),
               cp1252("O formato do Folha.txt deve ser tipo 'delimited'")})) {
        std::vector<std::string> lines;
        for (const std::string& l : payroll_layout_lines()) lines.push_back(cp1252(l));
        AVISOSN(MessageText(lines), AV_INFO);
      }
      break;
    }
    // A folder that does not exist: asked again.
  }
  FECHAJAN(kFolderSlot);
}

// Step 2: statements typed on the form of frame 6, one after another.
struct TypedField {
  const char* field;
  int row, col;
  const char* label;  // drawn before the input (code page 850), empty for none
};
constexpr int kAmountLeft = 24, kAmountRight = 63;
constexpr TypedField kTyped[] = {
    {"NOMECONTR", 4, 9, ""},
    {"CNPJFONTE", 1, 13, ""},
    {"NOMEFONTE", 2, 12, ""},
    {"RENDIMENT", 6, kAmountLeft, "Rendimentos"},
    {"PREVOFICA", 6, kAmountRight, "Previdência Oficial"},
    {"PREVPRIVA", 7, kAmountLeft, "Previdência Privada"},
    {"PENSAOPAG", 7, kAmountRight, "Pensão paga"},
    {"IRRETIDO", 8, kAmountLeft, "Imposto Retido"},
    {"ISENTOAPO", 10, kAmountLeft, "Aposentad. 65 anos"},
    {"DIARIAS", 10, kAmountRight, "Diárias"},
    {"PENSAOREC", 11, kAmountLeft, "Aposen. moléstia"},
    {"LUCRODIV", 11, kAmountRight, "Lucro e Dividendo"},
    {"SOCIO", 12, kAmountLeft, "Sócio"},
    {"IDENIZA", 12, kAmountRight, "Indenização/PDV"},
    {"OUTROS", 13, 10, "Outros"},
    {"VALOUTRO", 13, kAmountRight, ""},
    {"DECIMO3RO", 15, kAmountLeft, "13º salário"},
    {"IRRF13", 15, kAmountRight, "IR sobre o 13º"},
    {"OUTROSEXC", 16, 10, "Outros"},
    {"VALOUTRE", 16, kAmountRight, ""},
    {"QTDMES", 17, 54, ""},
    {"VALRENRRA", 18, kAmountLeft, "Rendimento"},
    {"VALACAO", 18, kAmountRight, "Ação judicial"},
    {"VALPRERRA", 19, kAmountLeft, "Previdência"},
    {"VALPENRRA", 19, kAmountRight, "Pensão paga"},
    {"VALIRFRRA", 20, kAmountLeft, "IR retido"},
    {"VALMOLRRA", 20, kAmountRight, "Moléstia grave"},
    {"COMPLENTA", 22, 3, ""},
};

std::string typed_var(std::string_view field) { return "FP_" + std::string(field); }

// Every value of the form emptied, but for the fields kept.
void clear_typed(const dbf::Table& t, std::initializer_list<std::string_view> kept = {}) {
  for (const dbf::Field& f : t.fields()) {
    if (std::find(kept.begin(), kept.end(), f.name) != kept.end()) continue;
    put_value(typed_var(f.name), f.type == 'N' ? Value(0.0) : Value(SPACE(f.width)));
  }
}

void draw_typing_form() {
  M_TELA1(6);
  term::Terminal& t = terminal();
  for (const TypedField& f : kTyped)
    if (*f.label)
      t.write(f.row,
              f.col == kAmountLeft    ? 3
              : f.col == kAmountRight ? 40
                                      : 3,
              cp850(f.label), colours());
}

void payroll_typing() {
  CatalogueTable table(63, CatalogueTable::exclusive);
  if (!table) {
    error_box(
        cp1252("A tabela dos comprovantes (FOLHAPG) está em uso em outro terminal ou não abriu"));
    return;
  }
  dbf::Table& t = *table;
  clear_typed(t);
  draw_typing_form();
  for (bool done = false; !done;) {
    GetList ask_cpf;
    ask_cpf.push_back(Get::variable(3, 13, typed_var("CPF"), "@R 999.999.999-99"));
    ask_cpf.back().valid = [](Get& g) {
      const DocCheck c = check_cpf(ALLTRIM(g.edited_value().as_text()), false);
      if (!c.accepted) error_box(MessageText(c.message));
      return c.accepted;
    };
    display_gets(ask_cpf);
    READMODAL(ask_cpf);
    const std::string cpf = ALLTRIM(text_value(typed_var("CPF")));
    if (LASTKEY() == K_ESC || cpf.empty()) break;
    bool other_payer = false;
    std::int64_t stored = 0;
    table.select();
    t.set_order(0);
    for (t.go_top(); !t.eof() && !stored; t.skip(1))
      if (ALLTRIM(t.get("CPF").as_text()) == cpf) stored = t.recno();
    if (stored) {
      other_payer = ask(cp1252("CPF já existente! Outra fonte de Renda? (S/N)"));
      t.go_to(stored);
      if (other_payer) {
        const Value name = t.get("NOMECONTR");
        clear_typed(t, {"CPF"});
        put_value(typed_var("NOMECONTR"), name);
      } else {
        for (const dbf::Field& f : t.fields()) put_value(typed_var(f.name), t.get(f.name));
      }
    }
    for (;;) {
      GetList gets;
      for (const TypedField& f : kTyped) {
        const std::string_view name = f.field;
        const char* picture = name == "QTDMES"                          ? "@Z 9999.9"
                              : name == "CNPJFONTE"                     ? "@S18"
                              : name == "OUTROS" || name == "OUTROSEXC" ? "@S30"
                              : name == "NOMECONTR" || name == "NOMEFONTE" || name == "COMPLENTA"
                                  ? "@S40"
                                  : "@Ez 99,999,999.99";
        gets.push_back(Get::variable(f.row, f.col, typed_var(name), picture));
        if (name == "CNPJFONTE")
          gets.back().valid = [](Get& g) {
            const std::string typed = ALLTRIM(g.edited_value().as_text());
            if (typed.empty()) return true;
            const sys::Result<std::string> number = payer_number(typed);
            if (!number) {
              error_box(number.message());
              return false;
            }
            g.var_put(Value(PADR(number.value(), 18)));
            g.update_buffer();
            return true;
          };
      }
      display_gets(gets);
      READMODAL(gets);
      const Answer a = AVISOSN(cp1252("Confirma os dados? "), AV_YESNOCANCEL);
      if (a == "N") continue;
      if (a == "S") {
        dbf::RowWrite row;
        for (const dbf::Field& f : t.fields()) row.set(f.name, named_value(typed_var(f.name)));
        if (const sys::Status written = write_statement(row, other_payer); !written)
          show_failure(written.failure());
        clear_typed(t, {"CNPJFONTE", "NOMEFONTE"});
        draw_typing_form();
      } else {
        done = true;
      }
      break;
    }
  }
  FECHAJAN(kFolderSlot);
}

// Step 3: the statements corrected in their grid.
void payroll_grid() {
  CatalogueTable table(63, CatalogueTable::exclusive);
  if (!table) {
    error_box(
        cp1252("A tabela dos comprovantes (FOLHAPG) está em uso em outro terminal ou não abriu"));
    return;
  }
  table.select();
  EDITA(47);
}

// Step 4: every statement posted into the declarations.
void payroll_transfer() {
  const TransferCounts counts = transfer_payroll(
      yes,
      [](const std::vector<std::string>& lines) {
        const Answer a = AVISOSN(MessageText(lines), AV_CAPTIONS,
                                 {"Inclui", "inclui Todos", "Salta", "Pula todos", "Abandona"});
        switch (a.button) {
          case 1: return MissingChoice::include;
          case 2: return MissingChoice::include_all;
          case 3: return MissingChoice::skip;
          case 5: return MissingChoice::abandon;
          default: return MissingChoice::skip_all;  // closed without a choice too
        }
      },
      [] { return stop_asked("Sai da tranferência?"); });
  notes_shown(counts.notes);
  if (!counts.abandoned)
    AVISOSN(MessageText(transfer_summary(counts)), AV_INFO, {}, cp1252("Transferência"));
}

}  // namespace

void CONVFOLHA(int step) {
  switch (step) {
    case 1: payroll_import(); break;
    case 2: payroll_typing(); break;
    case 3: payroll_grid(); break;
    case 4: payroll_transfer(); break;
    default: break;
  }
}

namespace {
// F1 of the sending: the folder list in its dialog; a folder chosen there becomes the
// current one and is proposed as the folder of the clients.
void cloud_folder_list() {
  static bool open = false;
  if (open) return;
  open = true;
  LDLGSHOW(2, 16, 18, 73, "Pastas");
  EDITA(40);
  LDLGCLOSE();
  open = false;
  put_value(var::ORIGEM, Value(PADR(text_value(var::LOCARQ), 80)));
  if (GETACTIVE()) GETACTIVE()->update_buffer();
}

// Sending clients: the item dialog and the folder dialog (the current folder proposed,
// F1 the folder list), then the cloud action on the folder given.
void cloud_clients() {
  std::shared_ptr<LDialog> dialog =
      LDLGSHOW(1, 1, 3, 75, cp1252("Envio dos Clientes para a Nimbora - F1 seleciona as pastas"));
  // The folder dialog is passed with Enter and left with Esc (Esc before any Enter gives
  // up): its line says so, as Enter alone only checks the folder and shows it again.
  LSBDRAW({Value(cp1252("Enter confere a pasta; em seguida Esc segue para o envio dos clientes"))});
  const term::HotKey f1_before = terminal().set_key(K_F1, [](int) { cloud_folder_list(); });
  const bool given = PEGAOSDIR(10);
  terminal().set_key(K_F1, f1_before);
  if (given) {
    FECHAJAN(kFolderSlot);
    cloud_items(26, 5);
  }
  close_dialog(dialog);
}
}  // namespace

bool SEL_ITEM(int code, int sub) {
  put_value(var::OPCAO_1, Value(code));
  put_value("SUBOPCAO", Value(sub));
  for (const char* n : {"NQTDREG", "NCONV", "NJACONV", "NNAOCONV", "QTFALTA"})
    put_value(n, Value(0));
  bool started = false;
  switch (code) {
    case 1:
    case 2: started = CONVIRDRAVENCO(code); break;
    case 3: started = authority_files(1); break;
    case 4:
      information(4, 0);
      authority_files(2);
      break;
    case 5: started = authority_files(3); break;
    case 6: started = authority_files(4); break;
    case 7: started = authority_files(5); break;
    case 8:
      information(8, 0);
      authority_files(8);
      break;
    case 10:
      information(10, 0);
      authority_files(10);
      break;
    case 11:
      information(11, 0);
      authority_files(11);
      break;
    case 9: CONVFOLHA(sub); return true;
    case 20:
    case 21: outside_files(code, sub); break;
    case 22:
      information(22, 0);
      auxiliary_files();
      return true;
    case 23:
      if (sub == 2) {
        information(23, 2);
        return true;
      }
      outside_files(code, sub);
      return true;
    case 24: outside_files(code, sub); return true;
    case 26:
      if (sub == 4) {
        information(26, 4);
        return true;
      }
      if (sub == 1) {
        outside_files(code, sub);
        return true;
      }
      if (sub == 5) {
        cloud_clients();
        return true;
      }
      cloud_items(code, sub);
      return true;
    default: return false;
  }
  if (started && code != 4 && code != 8 && code != 10 && code != 11) AJUST_DIR();
  terminal().clear_keys();
  FECHAJAN(2);
  FECHAJAN(kCountersSlot);
  FINAL();
  return true;
}

bool FINAL() {
  dbf::Workspace* areas = RT().areas;
  if (areas) {
    // Every table of the window goes; this terminal's folder list stays held.
    for (int n = 1; n <= dbf::Workspace::kMaxArea; ++n)
      if (n != table::taxpayer_folders) areas->close(n);
    areas->select(1);
  }
  return true;
}

void CRIA_MENUCONV() {
  auto dialog = LWINDOWLAST();
  auto menu = LMenu::New(dialog);
  auto item = [](int code, int sub) {
    return [code, sub](LMenuItem&, LDialog*) { SEL_ITEM(code, sub); };
  };
  auto leave = [](LMenuItem&, LDialog*) {
    FINAL();
    terminal().push_key(K_ESC);
  };
  const std::string prev = previous(), cur = current();
  menu->subMenu(cp1252(" &Buscar de programas da Dravenco"));
  menu->menuItem(cp1252("&KV20") + prev, item(1, 0));
  menu->menuItem(cp1252("&Quillmar - QMR2"), item(2, 0));
  menu->menuItem(cp1252("&Arquivos Auxiliares"), item(22, 0));
  menu->subMenu(cp1252("Bens no formato &TXT"));
  menu->menuItem(cp1252("Arquivo só com os Imóveis"), item(20, 1));
  menu->menuItem(cp1252("Arquivo com todos os Bens"), item(20, 2));
  menu->endMenu();
  menu->menuItem(cp1252("Bens no formato &XML"), item(21, 0));
  menu->subMenu(cp1252("&Comprovante"));
  menu->menuItem(cp1252(" &Importar dados   "), item(9, 1));
  menu->menuItem(cp1252(" &Editar individual"), item(9, 2));
  menu->menuItem(cp1252(" editar &Grupo     "), item(9, 3));
  menu->menuItem(cp1252(" &Transferir dados "), item(9, 4));
  menu->endMenu();
  menu->subMenu(cp1252("C.&Leao txt"));
  menu->menuItem(cp1252(" &Importar dados "), item(23, 1));
  menu->menuItem(cp1252(" i&Nstruções"), item(23, 2));
  menu->endMenu();
  menu->subMenu(cp1252("&Informe de Rendimento pela Nimbora"));
  menu->menuItem(cp1252(" &Importar dados "), item(26, 1));
  menu->menuItem(cp1252(" i&Nstruções"), item(26, 4));
  menu->endMenu();
  menu->menuItem(cp1252("&Arquivo LCDPR"), item(24, 0));
  menu->menuItem(cp1252("&Terminar "), leave);
  menu->endMenu();
  menu->subMenu(cp1252(" &Buscar de programas da Receita"));
  menu->menuItem(cp1252("&Receita 20") + prev + " ou 20" + cur, item(3, 0));
  menu->menuItem(cp1252("&G. Capital 20") + cur, item(4, 0));
  menu->menuItem(cp1252("&Nro. Recibo 20") + prev + " ou 20" + cur, item(5, 0));
  menu->menuItem(cp1252("&Somente a Atividade Rural 20") + cur, item(6, 0));
  menu->menuItem(cp1252("&Pré-Preenchida da Receita  20") + prev, item(7, 0));
  menu->menuItem(cp1252("Rend.P.Fisica (C.Leão-Ecac) IRPF20") + cur, item(8, 0));
  menu->menuItem(cp1252("Carne Leão (Antigo) 20") + prev, item(10, 0));
  menu->menuItem(cp1252("Livro Caixa Rural 20") + prev, item(11, 0));
  menu->menuItem(cp1252("&Terminar "), leave);
  menu->endMenu();
  menu->subMenu(cp1252("&Fim "));
  menu->menuItem(cp1252("&Fim "), leave);
  menu->endMenu();
  menu->create();
  term::Terminal& t = terminal();
  for (;;) {
    const int key = t.inkey(0);
    if (key == K_ESC) break;
    t.run_hot_key(key);
  }
}

void CONVERT() {
  for (const char* n : {"ORIGEM", "DESTINO", "ARQORIG", "ARQDEST"}) put_value(n, Value(""));
  for (const char* n : {"NQTDREG", "NCONV", "NJACONV", "NNAOCONV", "QTFALTA"})
    put_value(n, Value(0));
  ENCHETELA(' ', text_value(var::COR_ENCH_C));
  auto dialog = LDLGSHOW(0, 0, 24, 79, cp1252("Importacao de dados "));
  LSBDRAW({Value(cp1252("Escolha no menu o que importar - Esc sai"))});
  CRIA_MENUCONV();
  dialog->close();
  FINAL();
  // The main menu works on the register of the folder the imports left current.
  if (const sys::Status opened = open_catalogue_table(table::taxpayer_register); !opened)
    show_failure(opened.failure());
  draw_background_frame();
}

}  // namespace kv
