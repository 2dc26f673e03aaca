// The dispatcher of the main menu: one row per menu code saying what runs, and the small
// operations the shell does itself: menu styles, export options, the print selection,
// lines per sheet, the archiver's processor and the office maintenance.
#include "shell/dispatcher.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "dbf/workspace.h"
#include "export/batch.h"
#include "export/export.h"
#include "grid/grid.h"
#include "import/receipts.h"
#include "import/window.h"
#include "office/email.h"
#include "office/exports.h"
#include "office/fees.h"
#include "office/office.h"
#include "print/device.h"
#include "print/letters.h"
#include "print/printer.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "shell/agenda.h"
#include "shell/backup.h"
#include "shell/maintenance.h"
#include "shell/printsel.h"
#include "shell/selic_form.h"
#include "shell/startup.h"
#include "shell/update.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/folders.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "storage/upgrade.h"
#include "sys/path.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/errorlog.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

dbf::Workspace* areas() { return RT().areas; }

// ---- declaration entries ------------------------------------------------------------------

// A declaration cycle of the main menu (its taxpayer selection, the print run, the open
// declaration) and the main-menu code chosen while it ran, which runs once it is over.
struct MenuCode {
  int code = 0, sub1 = 0, sub2 = 0;
};
struct CycleState {
  bool running = false;
  std::optional<MenuCode> after;
};

CycleState& cycle() { return RT().state<CycleState>(); }

void open_declaration(std::string_view title) {
  CycleState& c = cycle();
  c.running = true;
  c.after.reset();
  ENTRADA(title, 1);
  c.running = false;
  if (const std::optional<MenuCode> next = std::exchange(c.after, std::nullopt))
    MENUSELECT(next->code, next->sub1, next->sub2);
}

// ---- prompts ------------------------------------------------------------------------------

// Whether the status table (66) holds any status. An empty table refuses every code the
// prompt could take, so the prompt is not shown and the user is told why.
bool statuses_registered() {
  bool any = false;
  if (CatalogueTable statuses(table::statuses); statuses) {
    statuses->go_top();
    any = !statuses->eof();
  }
  if (!any)
    inform({cp1252("Nenhum status de declaração está cadastrado ainda."),
            cp1252("Cadastre os status em Opções, status da Declaração, Cadastrar status,"),
            cp1252("e depois escolha aqui um deles.")});
  return any;
}

// A status code of the status table (66).
bool status_registered(int code) {
  bool found = false;
  if (CatalogueTable statuses(table::statuses); statuses)
    found = seek_found(*statuses, Value(code));
  if (!found) AVISOSN(cp1252("Status não cadastrado: ") + std::to_string(code), AV_ERROR);
  return found;
}

// A two-digit status code asked into the named variable; false (the old value back) when
// the user leaves with Esc or no status is registered.
bool ask_status(std::string_view variable, std::string_view question) {
  if (!statuses_registered()) return false;
  const Value before = RT().vars.get(variable);
  MensOptions prompt;
  prompt.choices = std::string(variable);
  prompt.picture = "@z 99";
  prompt.width = 2;
  prompt.rule = [name = std::string(variable)] { return status_registered(int_value(name)); };
  MENS(4, cp850(question), prompt);
  if (LASTKEY() == K_ESC) {
    put_value(variable, before);
    return false;
  }
  return true;
}

void status_transfer_message() {
  inform({cp1252("A partir de agora somente as declarações com o Status ") +
              STR(number_value(var::SOESTE), 2),
          cp1252("serão transferidas para o IRPF ao terminar a declaração")});
}

void no_transfer_message() {
  inform({cp1252("A partir de agora nenhuma declaração será transferida"),
          cp1252(" para o IRPF ao terminar a declaração")});
}

// ---- the codes the shell runs itself -----------------------------------------------------

void screen_settings(int sub) {
  if (sub == 1) {
    const bool new_menu = text_value(var::OPCIRPF) == "J";
    const bool old_menu = text_value(var::OPCIRPF) == "N";
    const std::string title = new_menu ? "Tela Atual com menu Novo" : "Tela Atual com menu Antigo";
    const bool yes =
        ask({cp1252("Sim - ") + cp1252(new_menu ? "Mantém a Tela com " : "Muda a tela para ") +
                 " menu Novo",
             cp1252("Não - ") + cp1252(old_menu ? "Mantém a Tela com " : "Muda a tela para ") +
                 " menu Antigo"},
            cp1252(title));
    put_value(var::OPCIRPF, Value(yes ? "J" : "N"));
    store_terminal_settings({"OPCIRPF"});
  } else if (sub == 2) {
    const int now = int_value(var::OPCFIM);
    const std::string title = cp1252("Configurado: Declaração ao terminar ") +
                              cp1252(now == 1 ? " vai para o menu inicial" : " fica na seleção");
    const bool yes = ask({cp1252("Sim - ") + cp1252(now == 1 ? "Mantém " : "Muda para ") +
                              " ao terminar vai para o menu inicial",
                          cp1252("Não - ") + cp1252(now == 0 ? "Mantém " : "Muda para ") +
                              cp1252(" ao terminar fica na seleção")},
                         title);
    put_value(var::OPCFIM, Value(yes ? 1 : 0));
    store_terminal_settings({"OPCFIM"});
  }
}

void lines_per_sheet() {
  MensOptions prompt;
  prompt.choices = "NROLINHAS";
  prompt.picture = "@z 99";
  prompt.width = 2;
  MENS(0, cp1252("Número entre 50 a 66"));
  const Value answer = MENS(4, cp850("Informe nro. de linhas da folha a ser impressa:"), prompt);
  MENS();
  const int lines = answer.is_number() ? static_cast<int>(answer.as_number()) : 0;
  if (lines < 50 || lines > 66) {
    inform(cp1252("Número esta fora dos limites. Assumido 60"));
    put_value(var::NROLINHAS, Value(60));
  }
}

void last_print_again() {
  if (!path_exists(print_file_name())) {
    AVISOSN("Gere antes o arquivo a ser impresso! ", AV_ERROR);
    return;
  }
  // A print file not sent stays in the work folder, and the sending has told why.
  static_cast<void>(IMP_TXT(2));
}

void send_one_declaration() {
  if (!AVISOSRF()) return;
  ENTRADA("Transferência para o programa da Receita", 1);
}

// Sending the marked (62) or all (63) declarations of the folder, after the same warning.
void send_declarations_batch(int code) {
  if (!AVISOSRF()) return;
  send_batch(code);
}

// Rebuilds the authority program's list of declarations; its own messages tell how it went.
void recover_authority_index() { static_cast<void>(RECUP_INDICE(1)); }

void transfer_by_status(int sub) {
  if (sub == 1) {
    if (!ask_status("SOESTE", "Informe o código do Estatus para declaração transferida! ")) return;
    status_transfer_message();
    put_value(var::OPTTRAN, Value(2));
  } else if (sub == 2) {
    no_transfer_message();
    put_value(var::OPTTRAN, Value(0));
  }
}

void transfer_always(int sub) {
  if (sub == 1) {
    inform({cp1252("A partir de agora todas as declarações independente do status"),
            cp1252("serão transferidas para o IRPF ao terminar a declaração")});
    put_value(var::OPTTRAN, Value(1));
  } else if (sub == 2) {
    // Turning the automatic export off keeps an export chosen by status.
    if (int_value(var::OPTTRAN) == 2) {
      status_transfer_message();
    } else {
      no_transfer_message();
      put_value(var::OPTTRAN, Value(0));
    }
  }
}

void status_after_sending() {
  if (ask(cp1252("Após o envio deseja que o Estatus passe para transmitidas?"))) {
    // Without statuses there is none to pass to: the choice stays as it was.
    if (!statuses_registered()) return;
    put_value(var::ENV_STAT, Value(1));
    ask_status("OPC_TRAN", "Informe o código do Estatus de declaração transmitidas? ");
  } else {
    put_value(var::ENV_STAT, Value(0));
  }
}

void authority_folder() {
  SELAREA(2);
  const std::string folder = TRIM(text_value(var::ROTAJAVA));
  put_value(var::LOCIRPF, Value(folder.empty() ? std::string() : BAR_DIR(folder)));
}

// The update check on demand, then whether the check at start stays on.
void check_update() {
  INTER(1);
  const bool keep = ask({cp1252("Mantem a verificação da versão na entrada?"),
                         cp1252("Obs. Retirando essa verificação estará também"),
                         cp1252("retirando a busca do CEP pela internet")},
                        cp1252("Verificar atualizacão"));
  put_value(var::VER_ATUAL, Value(keep ? "S" : "N"));
  store_office_settings({"VER_ATUAL"});
}

void archiver_processor() {
  const bool bits32 = text_value("PROCESSA") == "S";
  if (ask({"O programa para compactar esta configurado para ser ",
           cp1252("usado em processador de ") + (bits32 ? "32" : "64") + " bits. Troca para " +
               (bits32 ? "64" : "32") + " bits?"}))
    put_value("PROCESSA", Value(bits32 ? "N" : "S"));
  store_office_settings({"PROCESSA", "PROGCOMP"});
  // The setting is kept for the files that share it, but the compressed copies are made
  // by the program's own zip writer, the same on every processor: the user is told so.
  inform({cp1252("As cópias compactadas são feitas pelo próprio programa,"),
          cp1252("do mesmo modo em qualquer processador: essa escolha não as muda.")});
}

// The office record (43) and this terminal's configuration row (42), open for the
// settings options. A record that cannot be opened has been shown by ABERTURA; the
// options open it again when they store a value, and a value that cannot be stored stays
// in memory for the session.
void open_settings_records() {
  static_cast<void>(ABERTURA(table::office_settings));
  if (ABERTURA(table::configuration))
    seek_found(*RT().areas->current(), Value(text_value(var::NUSU)));
}

// The full reindexing closes every table; the settings records come back afterwards.
void reindex_data() {
  REINDEXA();
  open_settings_records();
}

// The folder list in its dialog (a folder chosen there becomes the current one); then the
// year tables of the folder in an older layout are reported once, at the first that needs
// the upgrade, as at start-up.
void folders_dialog() {
  LDLGSHOW(2, 16, 18, 73, "Pastas");
  EDITA(40);
  LDLGCLOSE();
  for (int n = 1; n <= 20; ++n)
    if (VER_ATUAZ(n)) return;
}

// The auxiliary tables: banks and brokers (1), income sources (5) and payees (7) are
// edited in their grid; the other sub-codes clean or move their rows.
void auxiliary_tables(int sub) {
  if (sub == 1 || sub == 5 || sub == 7)
    EDITA(59, sub);
  else
    clean_auxiliary_tables(sub);
}

// The histories of the earlier years' transmitted declarations: sub-codes 0 to 4 fetch
// one of the five base years from last year's back, 5 all five in turn, 6 shows them.
void earlier_years(int sub) {
  if (sub == 6) {
    EDITA(41);
    return;
  }
  const int last = static_cast<int>(VAL(text_value(var::CANOANTER)));
  // Each year tells what it stored and what it could not in its closing message.
  const auto fetch = [&](int n) { static_cast<void>(BUSCAESTA("20" + STRZERO(last - n, 2))); };
  if (sub == 5)
    for (int n = 0; n <= 4; ++n) fetch(n);
  else if (sub >= 0 && sub <= 4)
    fetch(sub);
}

void print_selection(int code, int sub) {
  SELITEMIMP(code, sub);
  apply_print_selection(code, sub);
}

// ---- the dispatch table -------------------------------------------------------------------

// The title of each deletion of menu code 16, heading its selection and its questions.
std::string_view deletion_title(int mode) {
  switch (mode) {
    case 1: return "Exclusão de toda a declaração";
    case 2: return "Exclusão apenas da Atividade Rural";
    case 3: return "Recupera uma Exclusão recente";
    default: return {};
  }
}

struct Dispatch {
  int code;
  void (*run)(int code, int sub1, int sub2);
};

constexpr Dispatch kDispatch[] = {
    {11, [](int, int, int) { open_declaration("Declaracão"); }},
    {12, [](int, int, int) { open_declaration("Lançamentos"); }},
    {13, [](int, int, int) { ENTRADA("Conferência", 1); }},
    {14, [](int, int, int) { AGENDE(); }},
    {15, [](int, int, int) { folders_dialog(); }},
    {16, [](int, int s1, int s2) { EXCLUI(s1, deletion_title(s1), s2 == 2 ? 2 : 1); }},
    {17, [](int, int, int) { CONVERT(); }},
    {18, [](int, int, int) { ROTSAIDA(18); }},
    {19, [](int, int, int) { update_data_base(); }},
    {20, [](int, int s1, int) { earlier_years(s1); }},
    {21, [](int, int, int) { SELAREA(1); }},
    {22, [](int, int s1, int) { TRANOME(1, s1); }},
    {25, [](int, int, int) { VAL_DECL(); }},
    {26, [](int, int s1, int) { TIP_GRAV(s1); }},
    {27, [](int, int s1, int) { MUDA_ESTATUS(s1); }},
    {28, [](int, int s1, int) { CAD_UFIR(s1); }},
    {29, [](int, int, int) { reindex_data(); }},
    {30, [](int, int, int) { MUDA_CPF(); }},
    {31, [](int, int s1, int) { TRANF_PARTE(s1); }},
    {32, [](int, int s1, int s2) { EXPORTA(s1, s2); }},
    {33, [](int, int s1, int) { BOLETO(s1); }},
    {34, [](int, int s1, int) { GERA_EMAIL(s1); }},
    {35, [](int, int, int) { check_update(); }},
    {36, [](int, int s1, int) { screen_settings(s1); }},
    {37, [](int, int, int) { remove_cent_markers(); }},
    {38, [](int, int s1, int) { mark_contact_sending(s1); }},
    {39, [](int, int s1, int) { auxiliary_tables(s1); }},
    {40, [](int, int s1, int) { postal_code_options(s1); }},
    {41, [](int c, int s1, int) { print_selection(c, s1); }},
    {42, [](int c, int s1, int) { print_selection(c, s1); }},
    {43, [](int c, int s1, int) { print_selection(c, s1); }},
    {44, [](int c, int s1, int) { print_selection(c, s1); }},
    {45, [](int c, int s1, int) { print_selection(c, s1); }},
    {46, [](int c, int s1, int) { print_selection(c, s1); }},
    {47, [](int c, int s1, int) { print_selection(c, s1); }},
    {48, [](int c, int s1, int) { print_selection(c, s1); }},
    {51, [](int, int, int) { open_declaration("Impressão"); }},
    {52, [](int, int, int) { last_print_again(); }},
    {53, [](int, int, int) { EDITEXT(); }},
    {54, [](int, int, int) { lines_per_sheet(); }},
    {61, [](int, int, int) { send_one_declaration(); }},
    {62, [](int c, int, int) { send_declarations_batch(c); }},
    {63, [](int c, int, int) { send_declarations_batch(c); }},
    {64, [](int, int s1, int) { transfer_by_status(s1); }},
    {65, [](int, int s1, int) { transfer_always(s1); }},
    {66, [](int, int, int) { status_after_sending(); }},
    {67, [](int, int, int) { authority_folder(); }},
    {68, [](int, int, int) { recover_authority_index(); }},
    {71, [](int, int s1, int s2) { FAZ_COPIA(s1, s2); }},
    {72, [](int c, int s1, int) { compress_menu(c, s1); }},
    {73, [](int c, int s1, int) { compress_menu(c, s1); }},
    {74, [](int, int s1, int) { TRAZ_COPIA(s1); }},
    {75, [](int c, int s1, int) { compress_menu(c, s1); }},
    {76, [](int c, int s1, int) { compress_menu(c, s1); }},
    {77, [](int, int, int) { archiver_processor(); }},
    {91, [](int, int, int) { ROTSAIDA(91); }},
};

// The office record (43) and this terminal's configuration row (42) stay open while the
// options 21 to 36 run, and are closed afterwards.
struct SettingsRecordsOpen {
  bool active;
  explicit SettingsRecordsOpen(int code) : active(code >= 21 && code <= 36) {
    if (active) open_settings_records();
  }
  ~SettingsRecordsOpen() {
    if (!active || !RT().areas) return;
    RT().areas->close(table::office_settings);
    RT().areas->close(table::configuration);
  }
  SettingsRecordsOpen(const SettingsRecordsOpen&) = delete;
  SettingsRecordsOpen& operator=(const SettingsRecordsOpen&) = delete;
};

}  // namespace

bool MENUSELECT(int code, int sub1, int sub2) {
  put_value(var::OPCAO_1, Value(code));
  put_value("OMENUITEM", Value(code));
  // The open declaration window takes no main-menu code.
  if (flag_value(var::LESTOUNADECL)) return true;
  // While a cycle's taxpayer selection or print run is open, the print selection (41 to
  // 48: its settings and the box that shows them) works over it, which keeps its input;
  // any other code ends what is open, as Esc does, and runs once the cycle is over.
  if (CycleState& c = cycle(); c.running && (code < 41 || code > 48)) {
    c.after = MenuCode{code, sub1, sub2};
    toolkit_terminal().push_key(K_ESC);
    return true;
  }
  CallContext here("MENUSELECT");
  {
    SettingsRecordsOpen records(code);
    for (const Dispatch& d : kDispatch) {
      if (d.code == code) {
        d.run(code, sub1, sub2);
        break;
      }
    }
  }
  // The main menu works with the folder's taxpayer register current.
  if (dbf::Workspace* ws = areas(); ws && ws->at(table::taxpayer_register))
    ws->select(table::taxpayer_register);
  return false;
}

// The sub-option does not choose: every one of a code goes to the code's own runner.
bool menu_code_handled(int code, int /*sub1*/) {
  for (const Dispatch& d : kDispatch)
    if (d.code == code) return true;
  return false;
}

namespace {
DeclarationCycle declaration_cycle = nullptr;
}  // namespace

void set_declaration_cycle(DeclarationCycle cycle) { declaration_cycle = cycle; }

// The title is not shown; ENTRADA's two-argument form is a fixed name of the system, so
// every caller still names the cycle it enters.
bool ENTRADA(std::string_view /*title*/, int mode) {
  draw_taxpayer_frame();
  if (mode != 1) return false;
  const bool worked = declaration_cycle && declaration_cycle();
  close_taxpayer_frame();
  return worked;
}

bool AVISOSRF() {
  if (TRIM(text_value(var::LOCIRPF)).empty()) {
    AVISOSN("Preencha abaixo em Pasta do IRPF a pasta do programa da receita", AV_ERROR);
    return false;
  }
  inform({cp1252("Evite enviar declarações para a Receita com o IRPF sendo"),
          cp1252("usado. Ele aberto poderá causar problemas com os dados.")});
  return true;
}

}  // namespace kv
