// Start-up and exit of the program. MAIN runs the steps in the order the rest of the
// program relies on: settings record, terminal number and program folder, colours, the
// terminal's configuration row, office settings, taxpayer and work folders, printer row,
// the shared tables with this terminal's folder list held exclusively (so one terminal
// number cannot run twice), the backup reminder and then the main menu until the user
// leaves. ROTSAIDA writes the terminal's settings back and ends the run.
#include "shell/startup.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "import/convert.h"
#include "import/cut_import.h"
#include "lookups/lookups.h"
#include "office/office.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "shell/agenda.h"
#include "shell/dispatcher.h"
#include "shell/mainmenu.h"
#include "shell/password.h"
#include "shell/printsel.h"
#include "shell/update.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "storage/upgrade.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/calculator.h"
#include "toolkit/colourroles.h"
#include "toolkit/errorlog.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/pending.h"
#include "toolkit/slots.h"
#include "toolkit/startui.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Every table closed and the screen cleared: how the program ends, normally or at one of
// the start-up's failure stops.
[[noreturn]] void end_program(int status) {
  work_areas().close_all();
  term::Terminal& t = toolkit_terminal();
  t.set_colors("W/N");
  t.scroll({0, 0, term::kRows - 1, term::kCols - 1});
  throw ProgramExit{status};
}

// Settings of the terminal's configuration row (table 42) kept in the program scope.
constexpr std::string_view kTerminalFields[] = {
    "NOMEAG",   "OPCIRPF",  "QUERSEN", "ULT_SENIR", "ULT_CPF", "SOESTE", "OPTTRAN",
    "ENV_STAT", "OPC_TRAN", "ULTBACK", "OPCFIM",    "QUEIMP",  "QUEMOD", "QUEPAG",
    "QUECON",   "MOSIMP",   "MOSTEL",  "MOSCPF",    "COMPAGA", "IMPBEM", "IMPBAL",
    "MARESQ",   "INIFOL",   "LINETI",  "NRO_LIN",   "XDRIVE",
};
// Folder fields of the same row: kept without their padding.
constexpr std::string_view kFolderFields[] = {
    "ROTADOANO", "DIRTRAB", "DIRPROV", "ROTAANTER", "ROTARECEI", "ROTAJAVA", "ROTABACK",
};
// Office settings of the office record (table 43).
constexpr std::string_view kOfficeFields[] = {
    "VAL_SEG",  "VAL_BYTE",   "VAL_MIN",  "COMO_SAL",   "TEMP_SAL",  "TEMP_DES",
    "VAL_CPMF", "BOL_NOSNRO", "BOL_NOME", "BOL_AGENCI", "BOL_CONTA", "BOL_CNPJ",
    "BOL_CPF",  "BOL_CARTEI", "SER_SMTP", "NOM_USUA",   "EMA_USUA",  "SEN_USUA",
    "MEMORIZ",  "VER_ATUAL",  "PROCESSA", "PROGCOMP",   "STATRAVA",  "GERENTE",
    "CNPJNUV",  "CPFNUV",     "CONTANUV", "CCT2",       "DDDCONT",   "TELCONT",
    "DDDZAP",   "ZAPCONT",    "EMAILNUV", "IDUSER",     "PROCUR",    "NUVEMOK",
};

// The due dates of the eight quotas of this exercise (31/05 to 30/12).
constexpr int kQuotaDays[8][2] = {{31, 5}, {28, 6},  {31, 7},  {30, 8},
                                  {30, 9}, {31, 10}, {29, 11}, {30, 12}};
// The dollar rate the office table is created with, and the one of this edition.
constexpr double kSeedDollar = 5.2171;
constexpr double kDollarRate = 4.8407;

void open_main_window() {
  auto main = LWindowMain::load();
  if (!main) throw RtError("A janela principal não foi criada (INITUI)");
  main->lBoxSysMenu = true;
  main->lBoxClose = true;
  main->lBoxMaximize = true;
  main->lBoxMinimize = true;
  // A form is never validated again as a whole when it ends.
  toolkit().dialog.nsValidRead = 2;
  main->setStyle(13303808);
  main->LDialog::setFont("Ms Sans Serif", 30, 50);
  main->showWindow();
  main->maxFontSize();
  set_OSB(LSBDRAW({Value(SPACE(250))}));
}

void bind_start_keys() {
  term::Terminal& t = toolkit_terminal();
  // Ins (22) keeps its meaning in every form; Alt+V pastes into the input being read.
  // The copy key of the system (Ctrl+C) shares its code with PgDn, which every form and
  // grid needs, so the form layer offers the copy instead of a global binding.
  t.set_key(K_INS, term::HotKey{});
  t.set_key(K_ALT_V, [](int) { LGETCLIPBOARD(); });
  // Alt-A in light-bar choices opens the desk calculator at its remembered place.
  toolkit().calculator = [] { CALCULADORA(9, int_value(var::LCAL, 5), int_value(var::CCAL, 40)); };
}

void bind_menu_keys() {
  term::Terminal& t = toolkit_terminal();
  t.set_key(K_ALT_I, [](int) { run_menu_code(11); });
  t.set_key(K_ALT_T, [](int) { run_menu_code(91); });
}

Value row_value(dbf::Table& t, std::string_view field) {
  return t.field_index(field) >= 0 ? t.get(field) : Value();
}

// The terminal's settings from its configuration row (left current by CONFIGURA).
void copy_terminal_settings() {
  dbf::Table& row = *work_areas().current();
  for (auto name : kTerminalFields) {
    const Value v = row_value(row, name);
    if (!v.is_nil()) put_value(name, v);
  }
  for (auto name : kFolderFields) {
    const Value v = row_value(row, name);
    put_value(name, Value(v.is_text() ? TRIM(v.as_text()) : std::string()));
  }
  if (TRIM(text_value(var::NOMEAG)).empty())
    put_value(var::NOMEAG, Value("USUARIO DO TERMINAL " + text_value(var::NUSU)));
  put_value(var::NOMECONTR, Value(SPACE(53)));
  put_value(var::CPF, Value(PADR(text_value(var::ULT_CPF), 11)));
  put_value(var::NRO_VIAS, Value(1));
}

// The office settings, with the one-time corrections of a record made by an
// older edition (the quota dates of the previous calendar and the seed dollar rate).
void load_office_settings() {
  CatalogueTable office(table::office_settings);
  if (!office) return;
  dbf::Table& row = *office;
  row.go_top();
  for (auto name : kOfficeFields) {
    const Value v = row_value(row, name);
    if (!v.is_nil()) put_value(name, v);
  }
  put_value(var::BOL_BANCO, Value("341"));
  const int year = kExerciseYear;
  if (!row.eof() && row.get("VCTO3").is_date() &&
      row.get("VCTO3").as_date() == make_date(year, 6, 28) && REC_LOCK(5)) {
    // The eight dates are one write: all of them are corrected or, the refusal shown,
    // none. The dates below are read from the row as it stands either way, and the next
    // start tries the correction again.
    dbf::RowWrite quota_dates;
    for (int i = 0; i < 8; ++i)
      quota_dates.set("VCTO" + std::to_string(i + 1),
                      Value(make_date(year, kQuotaDays[i][1], kQuotaDays[i][0])));
    static_cast<void>(write_row(row, quota_dates));
    row.unlock();
  }
  Array dates;
  for (int i = 1; i <= 8; ++i) dates.push_back(row_value(row, "VCTO" + std::to_string(i)));
  put_value(var::ADATVENC, Value::array(std::move(dates)));
  const Value dollar = row_value(row, "VAL_DOLAR");
  double rate = dollar.is_number() ? dollar.as_number() : 0.0;
  if (!row.eof() && std::abs(rate - kSeedDollar) < 1e-9 && REC_LOCK(5)) {
    if (write_row(row, {{"VAL_DOLAR", Value(kDollarRate)}})) rate = kDollarRate;
    row.unlock();
  }
  put_value(var::NVALDOLAR, Value(rate));
  put_value(var::CVALDOLAR, Value(STR(rate, 6, 4)));
}

// A taxpayer folder that no longer exists, or in which nothing can be written (a share
// mounted read-only, its permissions taken away), is replaced by the program folder, or
// the program ends: every table opened there would fail on its own, each with a box.
void check_taxpayer_folder() {
  const std::string folder = TRIM(text_value(var::ROTADOANO));
  std::string problem;
  if (folder.empty() || !VERDIR(folder)) {
    problem = "A Pasta " + path_text(folder) + cp1252(" não foi encontrada!");
  } else if (const sys::Status writable = sys::check_folder_writable(native_path(folder));
             !writable) {
    problem = writable.message() + ".";
  } else {
    return;
  }
  const Answer a = AVISOSN({problem, "Sim - Assume: " + path_text(text_value(var::ROTA)),
                            cp1252("Não - Sai do programa!")},
                           AV_YESNO);
  if (a.code != "S") end_program(1);
  put_value(var::ROTADOANO, Value(text_value(var::ROTADEF)));
  store_terminal_settings({"ROTADOANO"});
}

// The current folder, the work folder and the table engine's folders.
void set_folders() {
  const std::string rota = TRIM(text_value(var::ROTADOANO));
  put_value(var::ROTA, Value(rota));
  if (!VERDIR(TRIM(text_value(var::DIRTRAB)))) put_value(var::DIRTRAB, Value(rota));
  put_value(var::LOCARQ, Value(BAR_DIR(rota)));
  put_value(var::LOCTRAB, Value(BAR_DIR(TRIM(text_value(var::DIRTRAB)))));
  put_value("DIRORIG", Value(text_value(var::LOCARQ)));
  const std::string javafolder = TRIM(text_value(var::ROTAJAVA));
  put_value(var::LOCIRPF, Value(TRIM(text_value("ROTARECEI")).empty() || javafolder.empty()
                                    ? std::string()
                                    : BAR_DIR(javafolder)));
  dbf::Workspace& ws = work_areas();
  ws.default_folder = native_path(rota);
  ws.search_path = {native_path(text_value(var::ROTADEF))};
  RT().settings.work_folder = native_path(text_value(var::LOCTRAB));
  REDFATR(0, 1, role_attribute(var::COR_TEL2));
  REDFATR(0, 2, role_attribute(var::COR_TEL1));
  REDFATR(0, 3, role_attribute(var::COR_TEL2));
  toolkit_terminal().set_colors(text_value(var::CORNORM));
}

// The terminal's printer row (table 57), made when missing with the external
// print program as its destination.
void load_printer() {
  std::string printer = "NAO DOS";
  std::string standard;
  if (CatalogueTable printers(table::printer_choice); printers) {
    dbf::Table& t = *printers;
    if (seek_found(t, Value(text_value(var::NUSU)))) {
      printer = TRIM(t.get("NOMEIMP").as_text());
      standard = TRIM(t.get("IPADRAO").as_text());
    } else if (ADD_REC(5)) {
      // The printer values hold for the session either way. A refused write has been
      // shown; the blank row it leaves is taken back, or every start would add another.
      const bool written = write_row(t, {{"NRO_TERM", Value(text_value(var::NUSU))},
                                         {"NOMEIMP", Value(printer)},
                                         {"IPADRAO", Value(standard)}});
      if (!written && !t.delete_row()) show_failure(t.error());
      t.unlock();
    }
  }
  put_value(var::NOMEIMP, Value(printer));
  put_value("IPADRAO", Value(standard));
}

// The current folder is listed in this terminal's folder list and selected.
void register_folder() {
  dbf::Workspace& ws = work_areas();
  if (!ws.at(table::taxpayer_folders)) return;
  ws.select(table::taxpayer_folders);
  dbf::Table& list = *ws.current();
  const std::string current = BAR_FORA(text_value(var::LOCARQ));
  // The list's order is UPPER(DIRETOR): the rows of the folder are where its name starts,
  // the first of them as a walk from the top would meet it.
  const std::string wanted = UPPER(current);
  list.set_order(1);
  if (list.seek(Value(wanted), false) && list.found()) {
    for (; !list.eof(); list.skip(1)) {
      const std::string folder = UPPER(TRIM(list.get("DIRETOR").as_text()));
      if (folder.compare(0, wanted.size(), wanted) != 0) break;
      if (folder != wanted) continue;
      if (TRIM(list.get("SELEC").as_text()) != "S") TROCASIM(1);
      return;
    }
  }
  if (!ADD_REC(5)) return;
  const bool written =
      write_row(list, {{"SELEC", Value("S")}, {"DIRETOR", Value(PADR(current, 80))}});
  list.unlock();
  // Only one row may stay selected.
  if (written) TROCASIM(0);
}

// The agenda (table 72) is opened for today's alarms of the terminal's user. When it
// cannot be opened ABERTURA has said why; the status bar adds that the session runs
// without alarms.
void open_agenda() {
  put_value(var::AAGEN, Value::array());
  put_value("NTEMAGEN", Value(0));
  if (!ABERTURA(table::appointments)) {
    status_line(cp1252("Agenda indisponível: sem avisos nesta sessão"));
    return;
  }
  ENCHEAG();
}

void ask_password_when_required() {
  // Two wrong passwords end the program.
  if (!startup_password()) end_program(1);
  store_terminal_settings({"ULT_SENIR"});
  toolkit_terminal().set_colors(text_value(var::CORNORM));
}

// Work of the imports that a stop cut short: an authority import cut inside a taxpayer
// is finished or undone and named, and a year conversion this terminal left unfinished
// is named with how many taxpayers remain.
void tell_unfinished_imports() {
  settle_cut_import();
  if (const std::vector<std::string> note = unfinished_conversion_note(); !note.empty())
    AVISOSN(MessageText(note), AV_INFO);
}

// The year tables of the folder in an older layout are reported once, at the
// first that needs the upgrade; the upgrade itself runs from the menu (code 19).
void check_year_tables() {
  for (int n = 1; n <= 21; ++n)
    if (VER_ATUAZ(n)) return;
}

// Another run of the program holds this terminal's folder list (each run keeps its own
// to itself until it ends): one try, no wait, so that the start can say so before any
// table of it is opened, packed or waited for.
bool terminal_in_use() {
  const std::string file = catalogue_file(table::taxpayer_folders);
  if (file.empty() || !path_exists(file + ".DBF")) return false;
  dbf::Error error;
  const auto list =
      dbf::Table::open(sys::resolve_case(native_path(file + ".DBF")), dbf::Mode::exclusive, error);
  return !list && error.fault == dbf::Fault::busy;
}

[[noreturn]] void terminal_in_use_stop(const std::string& number) {
  AVISOSN("O programa KV20" + text_value(var::CANOATUAL) + " no terminal " + number +
              cp1252(" está em uso"),
          AV_ERROR);
  end_program(1);
}

[[noreturn]] void main_loop() {
  for (;;) {
    MENUCOMMAND(0);
    ROTSAIDA(91);
  }
}

std::string program_folder_from_environment() {
  const std::string variable = "DIR20" + std::string(kYear);
  const char* env = std::getenv(variable.c_str());
  const std::string dirdef = env ? cp850(env) : std::string();
  put_value(var::DIRDEF, Value(dirdef));
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  std::string folder = sys::to_program_path(here.string());
  const std::string wanted = BAR_FORA(TRIM(dirdef));
  if (!wanted.empty() && CONFER_DIR(wanted)) {
    // A relative folder is taken from the current one, so that later changes of the
    // current folder do not move the program's tables.
    const fs::path absolute = fs::absolute(native_path(wanted), ec).lexically_normal();
    folder = ec ? wanted : sys::to_program_path(absolute.string());
  }
  return BAR_FORA(folder);
}

}  // namespace

sys::ForegroundHook screen_handover(term::Terminal& terminal) {
  return {.before = [&terminal] { terminal.suspend(); },
          .after = [&terminal] { terminal.resume(); }};
}

int backup_interval(Date today) {
  if (YEAR(today) != kExerciseYear || MONTH(today) > 6) return 0;
  return MONTH(today) == MONTH(date_value(var::DDIAENTRA)) ? 2 : 5;
}

void backup_reminder() {
  const Date today = DATE();
  const int interval = backup_interval(today);
  const int days = int_value("NDIASEM");
  if (interval == 0 || days < interval) return;
  const Answer a =
      AVISOSN({cp1252(" Atenção ") + STR(days, 3) + " dias sem fazer o Backup completo.",
               cp1252(" Sim - Faça o Backup agora. "),
               cp1252(" Não - Avise novamente em ") + STR(interval, 1) + " dias. "},
              AV_YESNO);
  if (a.code == "S") {
    AVISOSN({"Deve ser informado a seguir a letra do PenDrive",
             cp1252("ou do HD externo/interno diferente de onde está"),
             "instalado a sua base de dados. Havendo mais de ",
             cp1252("uma pasta programa fará a cópia de todas elas. ")});
    const std::string folder = text_value(var::LOCARQ);
    MENUSELECT(71, 1, 2);
    put_value(var::LOCARQ, Value(folder));
    return;
  }
  // The reminder comes back after the interval.
  put_value("ULTBACK", Value(today));
  store_terminal_settings({"ULTBACK"});
  if (work_areas().at(table::taxpayer_register)) work_areas().select(table::taxpayer_register);
}

std::string INICIOSIS(std::string_view argument) {
  std::string terminal = ALLTRIM(argument);
  if (const char* env = std::getenv("TERMINAL"); env && *env) terminal = ALLTRIM(env);
  for (int slot = 1; slot <= 10; ++slot) DEFINEJAN(slot, 48, 112, 7, 0, 0, 24, 79, SLOT_PLAIN);

  // Table and date settings of the whole run: deleted rows hidden, two-digit years typed
  // in dates belong to the 1900s, tables shared unless opened exclusively.
  dbf::Workspace& ws = work_areas();
  ws.settings().hide_deleted = true;
  ws.exclusive_default = false;
  RT().settings.epoch = 1900;

  const std::string program = program_folder_from_environment();
  put_value(var::ROTADEF, Value(program));
  put_value(var::ARQDEF, Value(BAR_DIR(program)));
  put_value(var::ROTA, Value(program));
  RT().settings.program_folder = native_path(program);
  // error.log goes to the program folder until the work folder is known.
  RT().settings.work_folder = RT().settings.program_folder;
  // A folder the program cannot write in is said once, by its name, before anything is
  // opened there: every table of it would fail on its own, each with a box of its own.
  if (const sys::Status writable = sys::check_folder_writable(RT().settings.program_folder);
      !writable) {
    AVISOSN({writable.message() + ".",
             cp1252("O programa não pode trabalhar nessa pasta e será fechado.")},
            AV_ERROR);
    end_program(1);
  }

  std::string number;
  if (terminal.empty()) {
    number = QUAL_USUR();
  } else {
    // The argument counts by its numeric value, as VAL reads it: "7a" is terminal 07.
    // A value that does not fit two digits names no terminal.
    const double value = VAL(terminal);
    if (value < 0 || value > 99) return {};
    number = STRZERO(value, 2);
  }
  if (TRIM(number).empty()) number = "00";
  put_value(var::NUSU, Value(number));
  CRIACOR();
  return number;
}

bool ROTSAIDA(int code) {
  // An Enter typed ahead (after the Esc that asks it) never ends the program.
  if (code == 91) discard_typeahead();
  if (code == 91 &&
      AVISOSN(cp1252("Confirma saída do programa?"), AV_YESNO, {}, "Saida do Programa").code != "S")
    return true;
  store_terminal_settings({var::NOMEAG, "ROTADOANO", "ROTARECEI", "ROTAJAVA", "ULT_CPF", "QUERSEN",
                           "ULT_SENIR", "DIRTRAB", "OPTTRAN", "SOESTE", "ULTBACK", "OPCIRPF",
                           var::ENV_STAT, "MARESQ", "INIFOL", "LINETI", "NRO_LIN", "OPC_TRAN",
                           "XDRIVE"});
  if (int_value(var::OPCAO_1) == 17) {
    // After the imports the folder's year tables are packed and their orders rebuilt.
    put_value(var::MOS_MENS, Value(true));
    // A year table that could not be rebuilt has been named by its opening; the program
    // ends either way, and the next opening of that table rebuilds its missing orders.
    static_cast<void>(REORG(text_value(var::LOCARQ), 3));
    FECHAJAN(10);
  }
  end_program(0);
}

int MAIN(std::string_view terminal) {
  CallContext here("MAIN");
  try {
    set_start_values(DATE());
    // The grids' columns name the look-ups from their first opening.
    register_lookup_functions();
    open_main_window();
    bind_start_keys();

    const std::string number = INICIOSIS(terminal);
    if (number.empty()) {
      AVISOSN(cp1252("Número de terminal inválido: ") + cp850_to_cp1252(std::string(terminal)),
              AV_ERROR);
      end_program(1);
    }
    if (terminal_in_use()) terminal_in_use_stop(number);
    // The install step: a fresh program folder gets the code tables the program comes
    // with; without them the program cannot run and the box has named the missing one.
    if (!install_shipped_tables(native_path(text_value(var::ARQDEF)))) end_program(1);
    build_colour_strings();
    set_calendar_values(DATE());

    // The office record is packed at every start and brought to the current layout.
    CORRECAO(1);
    if (!CONFIGURA(number)) end_program(1);
    copy_terminal_settings();
    ENCHETELA(' ', text_value(var::COR_ENCH_C));
    draw_background_frame();
    put_value("NDIASEM", Value(DATE() - date_value("ULTBACK")));
    load_office_settings();
    check_taxpayer_folder();
    set_folders();

    set_print_defaults();
    load_printer();
    build_print_lists();
    ask_password_when_required();

    if (!ABERTURA(0)) terminal_in_use_stop(number);
    register_folder();
    finish_interrupted_office_work();
    tell_unfinished_imports();
    if (text_value(var::VER_ATUAL) != "N") INTER(0);
    put_value(var::OPCAO_1, Value(1));
    MONTA_ITENS();
    open_agenda();
    MUDADIR(text_value(var::LOCARQ));
    FECHAJAN(10);
    put_value(var::TELA, Value(6));
    put_value(var::ASIMNAO, text_list({"SIM", "NAO"}));
    bind_menu_keys();
    put_value(var::LESTOUNADECL, Value(false));
    check_year_tables();
    draw_background_frame();
    backup_reminder();
    main_loop();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
}

}  // namespace kv
