// The agenda on the memory terminal and the manual clock: the calendar's keys move the
// chosen day across months and years, today's alarms are loaded for the user and shown
// once when their minute comes, old appointments are deleted for one user only, the
// birthdays of the month come from every listed folder, and the user's name is asked.
#include "shell/agenda.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "shell/mainmenu.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ShellTest;

struct Appointment {
  const char* user;
  Date date;
  const char* time;
  const char* text;
  bool alarm;
};

class Agenda : public ShellTest {
 protected:
  const Date today = make_date(2024, 3, 15);

  Agenda() {
    put_value(var::NOMEAG, Value(PADR("ANA", 22)));
    put_value(var::AAGEN, Value::array());
  }

  void at(int hour, int minute) { scoped.clock().set(today, (hour * 60 + minute) * 60 * 1000LL); }

  // Appends the rows to the agenda table and leaves it open at its first row.
  void add(const std::vector<Appointment>& rows) {
    ASSERT_TRUE(ABERTURA(table::appointments));
    for (const Appointment& a : rows) {
      ASSERT_TRUE(ADD_REC(5));
      dbf::Table& t = *areas.current();
      ASSERT_TRUE(t.put("NOMEAG", Value(a.user)));
      ASSERT_TRUE(t.put("DATAG", Value(a.date)));
      ASSERT_TRUE(t.put("HORAG", Value(a.time)));
      ASSERT_TRUE(t.put("ANOTAG", Value(a.text)));
      ASSERT_TRUE(t.put("AVISAG", Value(a.alarm)));
      t.unlock();
    }
    areas.current()->go_top();
  }

  // The texts of the agenda's rows a user keeps, in table order.
  std::vector<std::string> texts_of(const char* user) {
    std::vector<std::string> texts;
    dbf::Table& t = *areas.at(table::appointments);
    t.clear_filter();
    for (t.go_top(); !t.eof(); t.skip(1))
      if (TRIM(t.get("NOMEAG").as_text()) == user) texts.push_back(TRIM(t.get("ANOTAG").as_text()));
    return texts;
  }

  // Runs the code with the answers scripted and tells how many of them its boxes took
  // (a key after them shows where they ended); the last box is in last_box().
  template <class F>
  int answers_taken(std::vector<int> answers, F code) {
    clear_box();
    // Typed once the first box shows (keys typed before a question are dropped).
    device.pause(200);
    for (int key : answers) device.key(key);
    device.key(K_F12);
    code();
    int left = 0;
    while (term.inkey(1) != K_F12) ++left;
    return static_cast<int>(answers.size()) - left;
  }
};

TEST_F(Agenda, CalendarKeysMoveTheChosenDay) {
  struct Case {
    Date from;
    std::vector<int> keys;
    Date to;
  };
  const Case cases[] = {
      {make_date(2023, 1, 28), {K_DOWN}, make_date(2023, 2, 4)},
      {make_date(2023, 3, 3), {K_UP}, make_date(2023, 2, 24)},
      {make_date(2024, 3, 3), {K_UP}, make_date(2024, 2, 25)},  // a year divisible by 4
      {make_date(2024, 3, 10), {K_LBUTTONDOWN, K_LBUTTONUP, K_LBUTTONUP}, make_date(2024, 3, 3)},
      {make_date(2024, 12, 31), {K_RIGHT}, make_date(2025, 1, 1)},
      {make_date(2024, 1, 1), {K_LEFT}, make_date(2023, 12, 31)},
      {make_date(2023, 3, 1), {K_LEFT}, make_date(2023, 2, 28)},
      {make_date(2024, 3, 31), {K_PGUP}, make_date(2024, 2, 29)},  // cut to the month's end
      {make_date(2024, 1, 15), {K_PGUP}, make_date(2023, 12, 15)},
      {make_date(2023, 1, 31), {K_PGDN}, make_date(2023, 2, 28)},
      {make_date(2024, 12, 10), {K_PGDN, K_PGDN}, make_date(2025, 2, 10)},
      {make_date(2023, 6, 5), {K_HOME}, make_date(2024, 3, 15)},            // today on the clock
      {make_date(2023, 6, 5), {'x', K_F10, K_END}, make_date(2023, 6, 5)},  // no move
  };
  for (const Case& c : cases) {
    put_value(var::DATCALEN, Value(c.from));
    put_value(var::HOJE, Value(today));
    set_calendar_values(c.from);
    for (int key : c.keys) device.key(key);
    device.key(K_ESC);
    EXPECT_FALSE(FOLHINHA()) << DTOC(c.from);
    EXPECT_EQ(DTOC(date_value(var::DATCALEN)), DTOC(c.to)) << DTOC(c.from);
    // On leaving the chosen day is the calendar's today and its shown day.
    EXPECT_EQ(DTOC(date_value(var::HOJE)), DTOC(c.to)) << DTOC(c.from);
    EXPECT_EQ(int_value(var::DIA), DAY(c.to)) << DTOC(c.from);
    EXPECT_EQ(int_value(var::MESCALEN), MONTH(c.to)) << DTOC(c.from);
  }
  // Enter chooses the day; the agenda is left on the user's appointments of that day.
  add({{"ANA", today + 1, "0900", "Amanha", false},
       {"BRUNO", today + 1, "0900", "Do Bruno", false},
       {"ANA", today, "0900", "Hoje", false}});
  put_value(var::DATCALEN, Value(today));
  set_calendar_values(today);
  device.keys({K_RIGHT, K_ENTER});
  EXPECT_TRUE(FOLHINHA());
  dbf::Table& t = *areas.at(table::appointments);
  std::vector<std::string> shown;
  for (t.go_top(); !t.eof(); t.skip(1)) shown.push_back(TRIM(t.get("ANOTAG").as_text()));
  EXPECT_EQ(shown, std::vector<std::string>{"Amanha"});
}

TEST_F(Agenda, CalendarShowsTheMonthTheDifferenceAndTheDays) {
  put_value(var::HOJE, Value(today));
  put_value(var::DATCALEN, Value(today));
  set_calendar_values(today);
  std::vector<std::string> screens;
  term.set_after_key_hook([&](int key) {
    screens.push_back(term.dump(5, 16, 10, 65));
    return key;
  });
  device.keys({K_RIGHT, K_RIGHT, K_ESC});
  FOLHINHA();
  ASSERT_EQ(screens.size(), 3u);
  // March 2024 starts on a Friday; the 17th, chosen, is a Sunday.
  EXPECT_EQ(screens[2], R"(
│17 de Marco     de 2024  diferença de    2 dias │
│Data de Hoje 15/03/2024                         │
│────────────────────────────────────────────────│
│ Dom.   Seg.   Ter.   Qua.   Qui.   Sex.   Sab. │
│                                     1      2   │
│────────────────────────────────────────────────│)")
      << screens[2];
  EXPECT_EQ(int_value("NRODIA"), 31);
  const ArrayRef calend = array_value("CALEND");
  ASSERT_EQ(calend->size(), 42u);
  EXPECT_EQ((*calend)[5].as_number(), 1);    // Friday of the first week
  EXPECT_EQ((*calend)[35].as_number(), 31);  // Sunday of the sixth week
  EXPECT_EQ((*calend)[36].as_number(), 0);
}

TEST_F(Agenda, MonthNamesAndLengths) {
  struct Case {
    int month, year, days;
    const char* name;
  };
  const Case cases[] = {{2, 2024, 29, "Fevereiro"},
                        {2, 2023, 28, "Fevereiro"},
                        {3, 2023, 31, "Marco    "},
                        {11, 2023, 30, "Novembro "},
                        {13, 2023, 31, "         "}};
  for (const Case& c : cases) {
    put_value(var::ANOCALEN, Value(c.year));
    EXPECT_EQ(VE_MES(c.month), c.days) << c.month << "/" << c.year;
    EXPECT_EQ(QUEMES(c.month), c.name) << c.month;
  }
  EXPECT_EQ(QUE_DIA(make_date(2024, 3, 17)), "Dom");
  EXPECT_EQ(QUE_DIA(make_date(2024, 3, 16)), "Sab");
}

TEST_F(Agenda, TodaysAlarmsOfTheUserStillToComeAreLoaded) {
  at(14, 0);
  add({{"ANA", today, "1430", "Ligar para o cliente", true},
       {"ANA", today, "1400", "Agora mesmo", true},  // not later than now
       {"ANA", today, "1500", "Sem aviso", false},
       {"BRUNO", today, "1430", "De outro usuario", true},
       {"ANA", today + 1, "1430", "Amanha", true},
       {"ANA", today, "1430", "Reuniao", true}});
  EXPECT_EQ(ENCHEAG(), 2);
  EXPECT_EQ(int_value("NTEMAGEN"), 2);
  const ArrayRef alarms = array_value(var::AAGEN);
  ASSERT_EQ(alarms->size(), 2u);
  EXPECT_EQ((*(*alarms)[0].as_array())[1].as_text(), "Ligar para o cliente");
  EXPECT_EQ((*(*alarms)[1].as_array())[0].as_text(), "1430");
}

TEST_F(Agenda, AlarmsOfTheMinuteAreShownOnceInOneCheck) {
  at(14, 0);
  add({{"ANA", today, "1430", "Ligar para o cliente", true},
       {"ANA", today, "1430", "Reuniao", true},
       {"ANA", today, "1600", "Mais tarde", true}});
  ASSERT_EQ(ENCHEAG(), 3);
  at(14, 29);
  EXPECT_EQ(answers_taken({K_ENTER}, [] { EXPECT_TRUE(VE_AGEN()); }), 0);
  at(14, 30);
  EXPECT_EQ(answers_taken({K_ENTER, K_ENTER, K_ENTER}, VE_AGEN), 2);
  EXPECT_EQ(last_box(), "ATENÇÃO - 14:30 Reuniao");
  EXPECT_EQ(int_value("NTEMAGEN"), 1);
  EXPECT_EQ(answers_taken({K_ENTER}, VE_AGEN), 0);
  // A minute that passed while the program was busy is shown late.
  at(16, 5);
  EXPECT_EQ(answers_taken({K_ENTER, K_ENTER}, VE_AGEN), 1);
  EXPECT_EQ(last_box(), "ATENÇÃO - 16:05 Mais tarde");
  EXPECT_EQ(int_value("NTEMAGEN"), 0);
}

TEST_F(Agenda, AnAlarmLeftPendingAtMidnightIsShownTheNextMorning) {
  at(22, 0);
  add({{"ANA", today, "2350", "Fechar o escritorio", true}});
  ASSERT_EQ(ENCHEAG(), 1);
  scoped.clock().set(today + 1, 10 * 60 * 1000LL);  // 00:10 of the next day
  EXPECT_EQ(answers_taken({K_ENTER, K_ENTER}, VE_AGEN), 1);
  EXPECT_EQ(last_box(), "ATENÇÃO - 00:10 Fechar o escritorio");
}

TEST_F(Agenda, TheMainMenuChecksTheAlarmsAfterAKey) {
  at(14, 20);
  add({{"ANA", today, "1430", "Ligar para o cliente", true}});
  ASSERT_EQ(ENCHEAG(), 1);
  at(14, 30);
  EXPECT_EQ(answers_taken({'x', K_ENTER, K_ESC}, [] { MENUCOMMAND(0); }), 3);
  EXPECT_EQ(last_box(), "ATENÇÃO - 14:30 Ligar para o cliente");
  EXPECT_EQ(int_value("NTEMAGEN"), 0);
}

TEST_F(Agenda, AnAppointmentMadeAfterItsTimeDoesNotAlarmThatDay) {
  at(14, 31);
  add({{"ANA", today, "1430", "Tarde demais", true}});
  // Any action of the agenda reads the alarms again afterwards.
  EXPECT_EQ(answers_taken({'N', K_ENTER}, [] { MARCAEVENTO(5, 0); }), 1);
  EXPECT_EQ(int_value("NTEMAGEN"), 0);
  EXPECT_EQ(array_value(var::AAGEN)->size(), 0u);
}

TEST_F(Agenda, DeletingOlderAppointmentsKeepsOtherUsersRows) {
  add({{"ANA", today - 3, "0900", "Antigo 1", false},
       {"BRUNO", today - 3, "0900", "Do Bruno", false},
       {"ANA", today - 1, "0900", "Antigo 2", false},
       {"ANA", today, "0900", "De hoje", false},
       {"ANA", today + 2, "0900", "Futuro", true}});
  put_value(var::DATCALEN, Value(today));
  EXPECT_EQ(answers_taken({'S', K_ENTER}, [] { MARCAEVENTO(5, 0); }), 2);
  EXPECT_EQ(last_box(), "ExcluidoS   2 compromissoS");
  ASSERT_TRUE(ABERTURA(table::appointments));
  EXPECT_EQ(texts_of("ANA"), (std::vector<std::string>{"De hoje", "Futuro"}));
  EXPECT_EQ(texts_of("BRUNO"), std::vector<std::string>{"Do Bruno"});

  EXPECT_EQ(answers_taken({'S', K_ENTER}, [] { MARCAEVENTO(5, 0); }), 2);
  EXPECT_EQ(last_box(), "Sem compromissos anteriores a essa data");
  EXPECT_EQ(answers_taken({'N', K_ENTER}, [] { MARCAEVENTO(5, 0); }), 1);
  EXPECT_EQ(last_box(), "Exclui compromissos anteriores ao dia 15/03/2024?");
  ASSERT_TRUE(ABERTURA(table::appointments));
  EXPECT_EQ(texts_of("ANA"), (std::vector<std::string>{"De hoje", "Futuro"}));
}

TEST_F(Agenda, TheUserNameIsAskedInCapitalsAndNeverBlank) {
  put_value(var::NOMEAG, Value(""));
  // Enter on the blank name is refused with a box; then a name is typed.
  EXPECT_EQ(answers_taken({K_ENTER, K_ENTER, 'm', 'a', 'r', 'i', 'a', K_ENTER},
                          [] { MARCAEVENTO(3, 0); }),
            8);
  EXPECT_EQ(TRIM(text_value(var::NOMEAG)), "MARIA");
  EXPECT_EQ(last_box(), "Não deixe o nome em Branco!");
}

TEST_F(Agenda, BirthdaysOfTheMonthComeFromEveryListedFolder) {
  const fs::path second = root / "pasta2";
  fs::create_directories(second);
  auto register_rows = [&](const fs::path& folder,
                           std::vector<std::pair<const char*, Date>> people) {
    put_value(var::LOCARQ, Value(folder.string() + "/"));
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    for (const auto& [name, born] : people) {
      ASSERT_TRUE(ADD_REC(5));
      ASSERT_TRUE(areas.current()->put("NOMECONTR", Value(name)));
      ASSERT_TRUE(areas.current()->put("NASCIMENTO", Value(born)));
      areas.current()->unlock();
    }
    areas.close(table::taxpayer_register);
  };
  register_rows(taxpayer, {{"JOAO DA SILVA", make_date(1972, 2, 29)},
                           {"MARIA SOUZA", make_date(1980, 3, 2)}});
  register_rows(second, {{"PEDRO LIMA", make_date(1990, 2, 10)}});
  put_value(var::LOCARQ, Value(taxpayer.string() + "/"));
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders));
  for (const fs::path& f : {taxpayer, second, root / "sumiu"}) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("DIRETOR", Value(f.string())));
    areas.current()->unlock();
  }
  put_value(var::MESCALEN, Value(2));
  put_value(var::ANOCALEN, Value(2023));
  EXPECT_EQ(answers_taken({K_ENTER}, [] { MARCAEVENTO(1, 2); }), 1);
  EXPECT_EQ(last_box(), "  2 contribuintes fazem aniversário nesse mês");
  ASSERT_TRUE(ABERTURA(table::appointments));
  EXPECT_EQ(texts_of("ANA"), (std::vector<std::string>{"Aniversario de JOAO DA SILVA",
                                                       "Aniversario de PEDRO LIMA"}));
  dbf::Table& t = *areas.at(table::appointments);
  t.go_top();
  EXPECT_EQ(DTOC(t.get("DATAG").as_date()), "28/02/2023");  // no 29 February in 2023
  EXPECT_EQ(TRIM(t.get("HORAG").as_text()), "0000");
  EXPECT_FALSE(t.get("AVISAG").as_logical());
  // The current folder's register is open again.
  ASSERT_NE(areas.at(table::taxpayer_register), nullptr);
  EXPECT_EQ(fs::path(areas.at(table::taxpayer_register)->path()).parent_path(), taxpayer);

  put_value(var::MESCALEN, Value(7));
  EXPECT_EQ(answers_taken({K_ENTER}, [] { MARCAEVENTO(1, 2); }), 1);
  EXPECT_EQ(last_box(), "Nenhum contribuinte faz aniversário nesse mês");
}

}  // namespace
}  // namespace kv
