// Time and date texts (see datetime.h).
#include "toolkit/datetime.h"

#include <string>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/terminal.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

// Callers first reduce the number with a modulo below 100, so it fits the two places.
std::string two_digits(long long n) { return STRZERO(static_cast<double>(n), 2); }

}  // namespace

// Parts are taken by position, not by looking for the colons, so the hour and minute need their
// leading zeros: "01:02:03" gives 3600 + 120 + 3 = 3723.
int HORA_SEG(std::string_view time) {
  return static_cast<int>(VAL(SUBSTR(time, 1, 2)) * 3600 + VAL(SUBSTR(time, 4, 2)) * 60 +
                          VAL(SUBSTR(time, 7)));
}

// Fractions of a second are cut off and whole days are lost: 90061 seconds give "01:01:01".
// SEG_HOR_2 keeps the days.
std::string SEG_HORA(double seconds) {
  const auto s = static_cast<long long>(seconds);
  return two_digits(s / 3600 % 24) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60);
}

std::string SEG_HOR_2(double seconds) {
  const auto s = static_cast<long long>(seconds);
  // The day count starts again at 99, so 99 days show as "00D" and 100 as "01D".
  return two_digits(s / 86400 % 99) + "D" + two_digits(s / 3600 % 24) + "h" +
         two_digits(s / 60 % 60) + "m";
}

Value TEMPO_PAS(std::string_view start, std::string_view end, int form) {
  int elapsed = HORA_SEG(end) - HORA_SEG(start);
  // The times are compared as texts, which is right only with leading zeros: "9:00:00" would sort
  // after "10:00:00". At most one midnight is allowed for.
  if (end < start) elapsed += 86400;  // the end lies on the next day
  if (form == 1) return Value(SEG_HORA(elapsed));
  return Value(elapsed);
}

std::string DATA_CAR(Date date) {
  // Day, month and the two digits of the year of "dd/mm/yyyy".
  const std::string shown = DTOC(date);
  return SUBSTR(shown, 1, 2) + " " + SUBSTR(shown, 4, 2) + "  " + SUBSTR(shown, 9, 2);
}

std::string TRAZ_MES(int month) {
  static const char* const kMonths[] = {"Janeiro  ", "Fevereiro", "Marco    ", "Abril    ",
                                        "Maio     ", "Junho    ", "Julho    ", "Agosto   ",
                                        "Setembro ", "Outubro  ", "Novembro ", "Dezembro "};
  std::string name;
  if (month >= 1 && month <= 12)
    name = kMonths[month - 1];
  else if (month == 13)
    name = "<- Totais ->";
  // Stored for an unknown month too, as an empty text, so no earlier name stays in QMES.
  put_value("QMES", Value(name));
  return name;
}

std::string DIA_SEMANA(Date date) {
  static const char* const kDays[] = {"Domingo",      "Segunda feira", "Terca feira",
                                      "Quarta feira", "Quinta feira",  "Sexta feira",
                                      "Sabado"};
  // Days count from 1 for Sunday, the order of the table; an empty date falls outside 1 to 7.
  const int dow = DOW(date);
  return dow >= 1 && dow <= 7 ? kDays[dow - 1] : std::string();
}

bool DIZANOS(Date birth) {
  term::Terminal& t = toolkit_terminal();
  // Rows follow the page's origin, columns are absolute.
  const int origin = list_number(var::ALJ, int_value(var::NT));
  // The variable holds two digits of the year, so "23" means 2023.
  const int base_year = 2000 + static_cast<int>(VAL(text_value(var::CANOANTER, "")));
  const Date base = make_date(base_year, 12, 31);
  if (birth.empty() || birth > base) {
    // The blanks are as wide as the figures written below, 3 and 2, so they cover an older age
    // completely.
    t.write(origin + 2, 63, "   ");
    t.write(origin + 2, 71, "  ");
    return true;
  }
  const Date today = DATE();
  if (MONTH(birth) == MONTH(today)) {
    // Only the day numbers count, so a birthday early next month gives no notice.
    const int ahead = DAY(birth) - DAY(today);
    const std::string normal = text_value(var::CORNORM, t.colors());
    if (ahead == 0 || ahead == 1) {
      t.write(origin + 1, 54,
              cp850(ahead == 0 ? "Faz Aniversário Hoje  " : "Faz Aniversário Amanha"),
              text_value(var::CORATEN, normal));
      // The notice may have used the attention colours; later output must not inherit them.
      t.set_colors(normal);
    } else if (ahead >= 2 && ahead <= 5) {
      // Each text starts with the article that completes the "n" before it, as in "no Domingo" or
      // "na Segunda".
      static const char* const kOn[] = {"o Domingo", "a Segunda", "a Terça  ", "a Quarta ",
                                        "a Quinta ", "a Sexta  ", "o Sábado "};
      const int dow = DOW(today + ahead);  // this year's birthday
      t.write(origin + 1, 54, cp850(std::string("Aniversário n") + kOn[dow - 1]), normal);
    }
  }
  t.write(origin + 2, 63, STR(base_year - YEAR(birth), 3));
  t.write(origin + 2, 71, STR(12 - MONTH(birth), 2));
  return true;
}

std::string DATEBR() { return DATEBR(DATE()); }

std::string DATEBR(Date date, bool century) {
  const std::string shown = DTOC(date);
  // Leaves out the century at positions 6 and 7: "31/05/2024" becomes "31/05/24".
  return century ? shown : shown.substr(0, 6) + shown.substr(8);
}

int TIMESECONDS(std::string_view time) { return HORA_SEG(time); }

}  // namespace kv
