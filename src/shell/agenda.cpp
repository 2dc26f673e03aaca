// The agenda window and its actions, today's alarms, the month calendar and the birthdays
// of the month. The agenda table (72) is shared by every terminal: appointments are
// appended under a record lock and old ones deleted under a table lock. Each user sees only
// his own rows (NOMEAG); the grids of appointments are grid screens 48 to 50.
#include "shell/agenda.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/cl5browse.h"
#include "grid/grid.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/datetime.h"
#include "toolkit/menu.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

constexpr int kCalendarSlot = 3;

// Grid screens of the agenda.
constexpr int kDayScreen = 48;      // the day's appointments, text only
constexpr int kDayTimeScreen = 49;  // the day's appointments with their time
constexpr int kAllScreen = 50;      // every appointment of the user

// The calendar's frame: rows 4-22, columns 16-65.
constexpr int kFrameTop = 4;
constexpr int kFrameLeft = 16;
constexpr int kFrameRows = 19;
constexpr int kFrameCols = 50;
constexpr int kWeeks = 6;

std::string agenda_user() { return TRIM(text_value(var::NOMEAG)); }

// "hhmm" of the program's clock.
std::string clock_hhmm() {
  const std::string now = TIME();
  return now.substr(0, 2) + now.substr(3, 2);
}

dbf::Table* agenda_table() { return work_areas().at(table::appointments); }

// The day the pending alarms were read for: after midnight they are all past.
Date& alarms_day() {
  static Date day;
  return day;
}

// Only the user's rows, and with a day only those of the day DATCALEN. The condition is an
// expression over the program's values, so that the grid can lift and restore it, and the
// name never enters the expression's text.
void filter_agenda(dbf::Table& table, bool by_day) {
  const std::string of_user = "TRIM(NOMEAG) == TRIM(M->NOMEAG)";
  if (!table.set_filter(by_day ? of_user + " .AND. DATAG == M->DATCALEN" : of_user)) {
    show_failure(table.error());
    return;
  }
  table.go_top();
}

}  // namespace

// The agenda's own keys on its grids: on the day's lists F1 opens the calendar (the grid
// ends for the day chosen) and F2 adds the month's birthdays.
OwnKey agenda_day_keys(TableGrid& grid, int key) {
  if (key == K_F1) {
    FOLHINHA();
    return OwnKey::ends_grid;
  }
  if (key != K_F2) return OwnKey::not_handled;
  NIVER_MES();
  grid.browse().refresh_all();
  return OwnKey::handled;
}

// On the list of every appointment F1 and F2 order it by appointment or by date.
OwnKey agenda_list_keys(TableGrid& grid, int key) {
  if (key != K_F1 && key != K_F2) return OwnKey::not_handled;
  const int order = key == K_F1 ? 3 : 2;
  if (order <= grid.table().order_count()) grid.table().set_order(order);
  grid.browse().go_top();
  return OwnKey::handled;
}

namespace {

// A grid screen over the user's appointments (of DATCALEN when by_day).
void appointments_grid(int screen, bool by_day) {
  dbf::Table* table = agenda_table();
  if (!table) return;
  filter_agenda(*table, by_day);
  work_areas().select(table::appointments);
  EDITA(screen);
}

// The name of the agenda's user, asked in capitals; a blank name is refused.
void ask_user() {
  const Value before = RT().vars.get(var::NOMEAG);
  put_value(var::NOMEAG, Value(PADR(agenda_user(), 22)));
  MensOptions prompt;
  prompt.choices = "NOMEAG";
  prompt.picture = "@!";
  prompt.rule = [] {
    if (!agenda_user().empty()) return true;
    error_box(cp1252("Não deixe o nome em Branco!"));
    return false;
  };
  MENS(4, "Informe o nome do Usuario", prompt);
  if (agenda_user().empty()) put_value(var::NOMEAG, before);
}

// "Excluido" + "S" + " " + "  2" + " compromisso" + "S": the count of deleted rows.
std::string deleted_text(int count) {
  const std::string plural = count > 1 ? "S" : "";
  return "Excluido" + plural + " " + STR(count, 3) + " compromisso" + plural;
}

// Deletes the user's appointments dated before DATCALEN, under a table lock.
void delete_older() {
  dbf::Table* table = agenda_table();
  if (!table) return;
  const Date day = date_value(var::DATCALEN);
  if (!ask_afresh(cp1252("Exclui compromissos anteriores ao dia ") + DTOC(day) + "?")) return;
  work_areas().select(table::appointments);
  if (!FIL_LOCK(5)) {
    error_box(cp1252("A agenda está em uso em outro terminal. Nada foi excluído."));
    return;
  }
  table->clear_filter();
  const std::string user = agenda_user();
  int count = 0;
  bool failed = false;
  for (table->go_top(); !table->eof(); table->skip(1)) {
    if (TRIM(table->get("NOMEAG").as_text()) != user) continue;
    const Date dated = table->get("DATAG").as_date();
    if (dated.empty() || !(dated < day)) continue;
    if (!table->delete_row()) {
      failed = true;
      break;
    }
    ++count;
  }
  table->unlock();
  if (failed) show_failure(table->error());
  if (count == 0) {
    if (!failed) inform("Sem compromissos anteriores a essa data");
    return;
  }
  inform(deleted_text(count));
}

// Today's alarms read again from the first row of the whole table.
void reload_alarms() {
  put_value(var::AAGEN, Value::array());
  put_value("NTEMAGEN", Value(0));
  dbf::Table* table = agenda_table();
  if (!table) return;
  table->clear_filter();
  table->go_top();
  ENCHEAG();
}

// ---- calendar -------------------------------------------------------------------------

int days_in(int month, int year) {
  switch (month) {
    case 2: return year % 4 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
  }
}

struct Day {
  int day, month, year;
};

Day shown_day() {
  return {int_value(var::DIA), int_value(var::MESCALEN), int_value(var::ANOCALEN)};
}

Day previous_month(Day d) {
  return d.month == 1 ? Day{d.day, 12, d.year - 1} : Day{d.day, d.month - 1, d.year};
}
Day next_month(Day d) {
  return d.month == 12 ? Day{d.day, 1, d.year + 1} : Day{d.day, d.month + 1, d.year};
}

// The day a moving key leads to; other keys leave the day as it is.
Day moved(Day d, int key) {
  const int length = days_in(d.month, d.year);
  switch (key) {
    case K_PGUP: {
      Day p = previous_month(d);
      p.day = std::min(p.day, days_in(p.month, p.year));
      return p;
    }
    case K_PGDN: {
      Day n = next_month(d);
      n.day = std::min(n.day, days_in(n.month, n.year));
      return n;
    }
    case K_RIGHT:
      if (d.day < length) return {d.day + 1, d.month, d.year};
      return {1, next_month(d).month, next_month(d).year};
    case K_LEFT: {
      if (d.day > 1) return {d.day - 1, d.month, d.year};
      const Day p = previous_month(d);
      return {days_in(p.month, p.year), p.month, p.year};
    }
    case K_DOWN:
    case K_LBUTTONDOWN: {
      if (d.day + 7 <= length) return {d.day + 7, d.month, d.year};
      const Day n = next_month(d);
      return {d.day + 7 - length, n.month, n.year};
    }
    case K_UP:
    case K_LBUTTONUP: {
      if (d.day - 7 >= 1) return {d.day - 7, d.month, d.year};
      const Day p = previous_month(d);
      return {days_in(p.month, p.year) + d.day - 7, p.month, p.year};
    }
    default: return d;
  }
}

// The shown day into DIA, MESCALEN, ANOCALEN and DATCALEN.
void show_day(Day d) {
  const Date date = make_date(d.year, d.month, d.day);
  set_calendar_values(date);
  put_value(var::DATCALEN, Value(date));
}

// The month and year the calendar remembers, for VE_SEMUDOU.
struct Remembered {
  int month = 0, year = 0;
};
Remembered& remembered() {
  static Remembered r;
  return r;
}

// Screen position of a frame position (both 1-based in the frame).
int screen_row(int frame_row) { return kFrameTop + frame_row - 1; }
int screen_col(int frame_col) { return kFrameLeft + frame_col - 1; }

// The weekday header and the lines between the weeks, inside the frame.
void draw_calendar_grid() {
  term::Terminal& t = toolkit_terminal();
  const std::string colours = ACHACOR(int_value(var::COR_TEL1));
  const std::string line(kFrameCols - 2, '\xC4');
  t.write(screen_row(4), screen_col(2), line, colours);
  t.write(screen_row(5), screen_col(2), " Dom.   Seg.   Ter.   Qua.   Qui.   Sex.   Sab. ",
          colours);
  for (int week = 1; week < kWeeks; ++week)
    t.write(screen_row(6 + 2 * week - 1), screen_col(2), line, colours);
  t.write(screen_row(6 + 2 * kWeeks - 1), screen_col(2), line, colours);
}

}  // namespace

// ---- the agenda window ----------------------------------------------------------------

void AGENDE() {
  term::Terminal& t = toolkit_terminal();
  ENCHETELA(' ', text_value(var::COR_ENCH_C));
  auto dialog = LDLGSHOW(0, 0, 24, 79, cp850_to_cp1252("Agenda - " + agenda_user()));
  LSBDRAW({Value(cp1252("Escolha uma opção no menu da agenda - Esc sai"))});
  auto menu = LMenu::New(dialog);
  auto action = [](int a, int s) { return [a, s](LMenuItem&, LDialog*) { MARCAEVENTO(a, s); }; };
  menu->subMenu("&Agenda");
  menu->menuItem("Registra um evento ", action(1, 1));
  menu->menuItem(cp1252("Aniversarios no mês"), action(1, 2));
  menu->menuItem(cp1252("Ajusta calendário  "), action(1, 3));
  menu->menuItem(cp1252("Agenda com horário"), action(2, 0));
  menu->endMenu();
  menu->subMenu(cp1252("&Usuário"));
  menu->menuItem(cp1252("Cria ou escolhe usuário"), action(3, 0));
  menu->endMenu();
  menu->subMenu("&Eventos");
  menu->menuItem("Lista todos eventos", action(4, 0));
  menu->menuItem("Exclui eventos", action(5, 0));
  menu->endMenu();
  menu->subMenu("&Terminar");
  menu->menuItem("Sair", [](LMenuItem&, LDialog*) { FIMSISTEMA(); });
  menu->endMenu();
  menu->create();
  for (;;) {
    const int key = t.inkey(0);
    if (key == K_ESC) break;
    t.run_hot_key(key);
  }
  dialog->close();
  work_areas().close(table::appointments);
  // A user name that cannot be stored holds for this session only; the agenda closes.
  store_terminal_settings({var::NOMEAG});
  draw_background_frame();
}

void MARCAEVENTO(int action, int sub) {
  if (!ABERTURA(table::appointments)) return;
  term::Terminal& t = toolkit_terminal();
  // Text is copied from and pasted into the grids' inputs.
  const term::HotKey paste = t.set_key(K_CTRL_V, [](int) { LPASTECLIPBOARD(); });
  const term::HotKey copy = t.set_key(K_CTRL_C, [](int) { LSETCLIPBOARD(); });
  switch (action * 10 + sub) {
    case 11: appointments_grid(kDayScreen, true); break;
    case 12: NIVER_MES(); break;
    case 13: FOLHINHA(); break;
    case 20: appointments_grid(kDayTimeScreen, true); break;
    case 30: ask_user(); break;
    case 40: appointments_grid(kAllScreen, false); break;
    case 50: delete_older(); break;
    default: break;
  }
  t.set_key(K_CTRL_V, paste);
  t.set_key(K_CTRL_C, copy);
  FECHAJAN(kCalendarSlot);
  // The grids and the calendar leave the table filtered on a day; the alarms are of today.
  reload_alarms();
}

void FIMSISTEMA() {
  // The program ends either way; a user name that cannot be stored is kept no further.
  store_terminal_settings({var::NOMEAG});
  toolkit_terminal().push_key(K_ESC);
}

// ---- alarms ---------------------------------------------------------------------------

int ENCHEAG() {
  ArrayRef alarms = array_value(var::AAGEN);
  if (!alarms) {
    put_value(var::AAGEN, Value::array());
    alarms = array_value(var::AAGEN);
  }
  if (dbf::Table* table = agenda_table()) {
    const std::string user = agenda_user();
    const Date today = DATE();
    const std::string now = clock_hhmm();
    alarms_day() = today;
    for (; !table->eof(); table->skip(1)) {
      if (!table->get("AVISAG").as_logical()) continue;
      if (TRIM(table->get("NOMEAG").as_text()) != user) continue;
      if (table->get("DATAG").as_date() != today) continue;
      const std::string time = TRIM(table->get("HORAG").as_text());
      if (time <= now) continue;
      alarms->push_back(Value::array({Value(time), Value(TRIM(table->get("ANOTAG").as_text()))}));
    }
  }
  const int count = static_cast<int>(alarms->size());
  put_value("NTEMAGEN", Value(count));
  return count;
}

bool VE_AGEN() {
  ArrayRef alarms = array_value(var::AAGEN);
  if (!alarms || alarms->empty()) return true;
  const std::string now = clock_hhmm();
  // An alarm whose minute passed while the program was busy elsewhere (even past
  // midnight) is shown late rather than never.
  const int minute = DATE() > alarms_day() ? 2400 : static_cast<int>(VAL(now));
  std::vector<std::string> due;
  std::erase_if(*alarms, [&](const Value& entry) {
    const ArrayRef pair = entry.as_array();
    if (!pair || pair->size() < 2) return true;
    if (static_cast<int>(VAL((*pair)[0].as_text())) > minute) return false;
    due.push_back((*pair)[1].as_text());
    return true;
  });
  put_value("NTEMAGEN", Value(static_cast<int>(alarms->size())));
  const std::string shown = now.substr(0, 2) + ":" + now.substr(2, 2);
  for (const std::string& text : due)
    error_box(cp1252("ATENÇÃO - ") + shown + " " + cp850_to_cp1252(text));
  return true;
}

// ---- calendar -------------------------------------------------------------------------

int VE_MES(int month) {
  const int days = days_in(month, int_value(var::ANOCALEN));
  put_value("NRODIA", Value(days));
  return days;
}

std::string QUEMES(int month) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "Janeiro  ", "Fevereiro", "Marco    ", "Abril    ", "Maio     ", "Junho    ",
      "Julho    ", "Agosto   ", "Setembro ", "Outubro  ", "Novembro ", "Dezembro "};
  const std::string name =
      month >= 1 && month <= 12 ? std::string(kNames[month - 1]) : std::string(9, ' ');
  put_value("NOM_MES", Value(name));
  return name;
}

std::string QUE_DIA(Date date) { return LEFT(DIA_SEMANA(date), 3); }

void MOSTELA4(int row, int col) {
  DEFINEJAN(kCalendarSlot, int_value(var::COR_TEL1), int_value(var::COR_TEL2),
            int_value(var::COR_TEL3), row, col, row + kFrameRows - 1, col + kFrameCols - 1,
            SLOT_FRAME);
  ABREJAN(kCalendarSlot);
  draw_calendar_grid();
}

bool VE_SEMUDOU() {
  Remembered& r = remembered();
  if (r.month == int_value(var::MESCALEN) && r.year == int_value(var::ANOCALEN)) return false;
  const Date chosen = date_value(var::DATCALEN);
  r.month = MONTH(chosen);
  r.year = YEAR(chosen);
  return true;
}

void ENCHECAL() {
  term::Terminal& t = toolkit_terminal();
  const Day d = shown_day();
  const int length = VE_MES(d.month);
  const int first = DOW(make_date(d.year, d.month, 1));
  Value cells = Value::array(kWeeks * 7);
  ArrayRef calend = cells.as_array();
  for (auto& c : *calend) c = Value(0);
  for (int day = 1; day <= length; ++day) (*calend)[first - 1 + day - 1] = Value(day);
  put_value("CALEND", cells);

  const std::string normal = ACHACOR(int_value(var::COR_TEL1));
  const Date chosen = date_value(var::DATCALEN);
  const Date today = date_value(var::HOJE);
  const std::string title = TRANSFORM(Value(d.day), "@z 99") + " de " + QUEMES(d.month) + " de " +
                            TRANSFORM(Value(d.year), "@z 9999");
  t.write(screen_row(2), screen_col(2), PADR(title, kFrameCols - 2), normal);
  if (chosen != today) {
    const int difference = chosen - today;
    const std::string days = std::abs(difference) == 1 ? "dia " : "dias";
    t.write(screen_row(2), screen_col(27), cp850("diferença de      ") + days, normal);
    t.write(screen_row(2), screen_col(40), TRANSFORM(Value(difference), "@z 9999"), normal);
  }
  t.write(screen_row(3), screen_col(2),
          PADR("Data de Hoje " + TRANSFORM(Value(today), "@D"), kFrameCols - 2), normal);

  const std::string attention = text_value(var::CORATEN);
  const std::string chosen_sunday = text_value(var::COR_2_CLI);
  for (int cell = 0; cell < kWeeks * 7; ++cell) {
    const int week = cell / 7 + 1, weekday = cell % 7 + 1;
    const int row = screen_row(6 + 2 * (week - 1)), col = screen_col(3 + 7 * (weekday - 1));
    const int day = static_cast<int>((*calend)[cell].as_number());
    std::string colours = normal;
    if (day == d.day)
      colours = weekday == 1 ? chosen_sunday : attention;
    else if (weekday == 1)
      colours = attention;
    t.write(row, col, day == 0 ? std::string("  ") : STR(day, 2), colours);
    if (cell == kWeeks * 7 - 1) {
      put_value(var::LCAL, Value(row));
      put_value(var::CCAL, Value(col));
    }
  }
}

bool FOLHINHA() {
  term::Terminal& t = toolkit_terminal();
  remembered() = {int_value(var::MESCALEN), int_value(var::ANOCALEN)};
  auto dialog = LDLGSHOW(4, 16, 21, 65, cp1252("Calendário"));
  LSBDRAW({Value(cp1252(
      "Setas de direção muda o dia - PgUp/PgDn muda mês HOME=hoje END=atualiza data ESC=Sai"))});
  MOSTELA4(kFrameTop, kFrameLeft);
  bool chosen = false;
  bool redraw = true;
  for (;;) {
    if (redraw) ENCHECAL();
    redraw = true;
    const int key = t.inkey(0);
    if (key == K_ESC || key == K_SPACE) break;
    if (key == K_ENTER) {
      chosen = true;
      break;
    }
    if (key == K_HOME) {
      const Date today = DATE();
      put_value(var::HOJE, Value(today));
      show_day({DAY(today), MONTH(today), YEAR(today)});
    } else if (key == K_END) {
      put_value(var::HOJE, Value(date_value(var::DATCALEN)));
      remembered() = {int_value(var::MESCALEN), int_value(var::ANOCALEN)};
    } else if (key == K_F2) {
      NIVER_MES();
    } else {
      const Day from = shown_day();
      const Day to = moved(from, key);
      redraw = to.day != from.day || to.month != from.month || to.year != from.year;
      if (redraw) show_day(to);
    }
    VE_SEMUDOU();
  }
  t.set_colors(text_value(var::CORNORM));
  const Date day = date_value(var::DATCALEN);
  if (dbf::Table* table = agenda_table()) filter_agenda(*table, true);
  put_value(var::HOJE, Value(day));
  set_calendar_values(day);
  FECHAJAN(kCalendarSlot);
  dialog->close();
  return chosen;
}

// ---- birthdays ------------------------------------------------------------------------

namespace {

// The folders of the terminal's list that exist, in list order.
struct Birthday {
  Date date;
  std::string name;
};

// The birthdays in the month of the taxpayers of the open register, on the month's
// calendar year. A birthday on 29 February in a year without it falls on the 28th.
void collect_birthdays(dbf::Table& register_table, int month, int year,
                       std::vector<Birthday>& out) {
  for (register_table.go_top(); !register_table.eof(); register_table.skip(1)) {
    const Date born = register_table.get("NASCIMENTO").as_date();
    if (born.empty() || MONTH(born) != month) continue;
    const Date first = make_date(year, month, 1);
    const int day = std::min(DAY(born), DAY(last_day_of_month(first)));
    out.push_back({make_date(year, month, day), TRIM(register_table.get("NOMECONTR").as_text())});
  }
}

std::string birthdays_text(int count) {
  if (count == 0) return cp1252("Nenhum contribuinte faz aniversário nesse mês");
  return STR(count, 3) + " contribuinte" + (count == 1 ? " faz" : "s fazem") +
         cp1252(" aniversário nesse mês");
}

}  // namespace

void NIVER_MES() {
  dbf::Workspace& ws = work_areas();
  const int previous_area = ws.selected();
  const int month = int_value(var::MESCALEN);
  const int year = int_value(var::ANOCALEN);
  const std::string current = text_value(var::LOCARQ);
  std::vector<Birthday> birthdays;
  for (const std::string& folder : existing_listed_folders()) {
    put_value(var::LOCARQ, Value(BAR_DIR(folder)));
    // A folder without a register has no taxpayers; none is created for it here.
    if (!path_exists(catalogue_file(table::taxpayer_register) + ".DBF")) continue;
    if (!ABERTURA(table::taxpayer_register)) continue;
    collect_birthdays(*ws.at(table::taxpayer_register), month, year, birthdays);
  }
  put_value(var::LOCARQ, Value(current));
  MUDADIR(current);

  int added = 0;
  if (agenda_table() || ABERTURA(table::appointments)) {
    ws.select(table::appointments);
    dbf::Table& table = *agenda_table();
    const std::string user = PADR(agenda_user(), 22);
    for (const Birthday& b : birthdays) {
      if (!ADD_REC(5)) break;
      const bool written =
          write_row(table, {{"DATAG", Value(b.date)},
                            {"HORAG", Value("0000")},
                            {"ANOTAG", Value(LEFT("Aniversario de " + b.name, 60))},
                            {"NOMEAG", Value(user)},
                            {"AVISAG", Value(false)}});
      table.unlock();
      if (!written) break;
      ++added;
    }
  }
  ws.select(previous_area);
  inform(birthdays_text(added));
}

}  // namespace kv
