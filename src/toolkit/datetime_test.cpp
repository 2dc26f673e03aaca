// Time and date texts: seconds and elapsed time across midnight, month and weekday
// names, Brazilian dates, and the age and birthday notice.
#include "toolkit/datetime.h"

#include <gtest/gtest.h>

#include <string>

#include "rt/runtime.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

using test::DriveScreenTest;

TEST(TimeTexts, SecondsAndElapsedTime) {
  EXPECT_EQ(HORA_SEG("01:02:03"), 3723);
  EXPECT_EQ(SEG_HORA(3723), "01:02:03");
  EXPECT_EQ(SEG_HORA(86400 + 61), "00:01:01");  // hours modulo 24

  struct Case {
    const char* start;
    const char* end;
    double seconds;
    const char* text;
  };
  const Case kCases[] = {
      {"23:50:00", "00:10:00", 1200, "00:20:00"},  // the end lies on the next day
      {"08:00:00", "17:30:15", 34215, "09:30:15"},
      {"10:00:00", "10:00:00", 0, "00:00:00"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TEMPO_PAS(c.start, c.end, 0).as_number(), c.seconds) << c.start << " " << c.end;
    EXPECT_EQ(TEMPO_PAS(c.start, c.end, 1).as_text(), c.text) << c.start << " " << c.end;
  }
}

TEST(TimeTexts, DaysHoursMinutesOfADeclaration) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case kCases[] = {
      {86400 + 3600 + 60 + 1, "01D01h01m"},
      {3 * 86400 + 4 * 3600 + 5 * 60, "03D04h05m"},
      {59, "00D00h00m"},
      {100.0 * 86400, "01D00h00m"},  // days modulo 99
  };
  for (const auto& c : kCases) EXPECT_EQ(SEG_HOR_2(c.seconds), c.text) << c.seconds;
}

TEST(Dates, MonthNamesAndQmes) {
  ScopedRuntime rt;
  EXPECT_EQ(TRAZ_MES(3), "Marco    ");
  EXPECT_EQ(RT().vars.get("QMES").as_text(), "Marco    ");
  EXPECT_EQ(TRAZ_MES(13), "<- Totais ->");
  EXPECT_EQ(TRAZ_MES(0), "");
  EXPECT_EQ(RT().vars.get("QMES").as_text(), "");
  EXPECT_EQ(TRAZ_MES(14), "");
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(TRAZ_MES(m).size(), 9u) << m;
}

TEST(Dates, WeekdayAndDayMonthYear) {
  EXPECT_EQ(DIA_SEMANA(make_date(2024, 3, 17)), "Domingo");
  EXPECT_EQ(DIA_SEMANA(make_date(2024, 3, 23)), "Sabado");
  EXPECT_EQ(DIA_SEMANA(Date{}), "");
  EXPECT_EQ(DATA_CAR(make_date(2024, 5, 31)), "31 05  24");
}

TEST(Dates, BrazilianDatesAndSeconds) {
  EXPECT_EQ(DATEBR(make_date(2024, 5, 31)), "31/05/2024");
  EXPECT_EQ(DATEBR(make_date(2024, 5, 31), false), "31/05/24");
  EXPECT_EQ(TIMESECONDS("10:20:30"), 37230);
}

TEST_F(DriveScreenTest, AgeAndBirthdayNotices) {
  // Today is Friday 15/03/2024; the base year is 2023; the page starts at row 5.
  RT().vars.assign("CANOANTER", Value("23"), Where::program);
  RT().vars.assign("ALJ", Value::array({Value(5)}), Where::program);
  RT().vars.assign("NT", Value(1), Where::program);
  struct Case {
    Date birth;
    const char* notice;  // row 6 from column 54
    const char* age;     // row 7 from column 60: years at 63, months at 71
  };
  const Case kCases[] = {
      {make_date(1980, 3, 15), "Faz Aniversário Hoje", "    43      9"},
      {make_date(1980, 3, 16), "Faz Aniversário Amanha", "    43      9"},
      {make_date(1980, 3, 18), "Aniversário na Segunda", "    43      9"},
      {make_date(1980, 3, 20), "Aniversário na Quarta", "    43      9"},
      {make_date(1980, 3, 21), "", "    43      9"},  // six days ahead: no notice
      {make_date(1990, 4, 16), "", "    33      8"},  // another month
      {make_date(2024, 1, 2), "", ""},                // after the base year
      {Date{}, "", ""},
  };
  for (const auto& c : kCases) {
    term.write(6, 54, std::string(26, ' '));
    term.write(7, 63, "XXX");
    term.write(7, 71, "YY");
    EXPECT_TRUE(DIZANOS(c.birth));
    EXPECT_EQ(term.dump(6, 54, 6, 79), "\n" + std::string(c.notice)) << DTOC(c.birth);
    EXPECT_EQ(term.dump(7, 60, 7, 73), "\n" + std::string(c.age)) << DTOC(c.birth);
  }
}

}  // namespace
}  // namespace kv
