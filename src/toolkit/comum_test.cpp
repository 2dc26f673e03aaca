// Tests of the common helpers: the cut to cents and its rounding traps, Brazilian number
// texts, time texts across midnight, month and weekday names, the accent conversion, the
// folder texts against a drive mapped to a temporary folder, the line reader and the
// list utilities.
#include "toolkit/comum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(Despreza, CutsToCentsWithoutRounding) {
  struct Case {
    double value;
    int width, decimals, keep;
    double expected;
  };
  const Case kCases[] = {
      {1.239949, 15, 2, 0, 1.23},       // cut, not rounded
      {1.239951, 15, 2, 0, 1.24},       // 1.2400 after the four-place rounding
      {10.005, 15, 2, 0, 10.00},
      {-2.346, 15, 2, 0, -2.34},        // the minus sign stays in front of the zeros
      {0.29 * 100, 15, 2, 0, 29.00},    // 28.999999999999996 is 29 to the cent
      {1.005, 15, 2, 0, 1.00},
      {50000 * 0.225 - 7758.32, 15, 2, 0, 3491.68},
      {1234.5678, 15, 4, 1, 1234.5678},  // keep: six decimals, rounded
      {0.12345675, 15, 4, 1, 0.123457},
      {7.77777, 15, 0, 0, 7},
      {123456789012345.0, 15, 2, 0, 0},  // too wide for the width: asterisks read as 0
  };
  for (const auto& c : kCases)
    EXPECT_DOUBLE_EQ(DESPREZA(c.value, c.width, c.decimals, c.keep), c.expected) << c.value;
}

TEST(CarToVal, ReadsBrazilianNumberTexts) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case kCases[] = {
      {"1.234.567,89", 1234567.89}, {"1.234,56", 1234.56}, {"12,5", 12.5},
      {"3.5", 35},                  // the point is a thousands separator
      {"", 0},                      {"   1.500,00   ", 1500}, {"-7,25", -7.25},
      {"12,5 reais", 12.5},         // text after the number is ignored
  };
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(CAR_TO_VAL(c.text), c.expected) << c.text;
  EXPECT_DOUBLE_EQ(CAR_TO_VAL(Value(42.5)), 42.5);
  EXPECT_DOUBLE_EQ(CAR_TO_VAL(Value()), 0);
}

TEST(Numbers, DivisionAndColumns) {
  EXPECT_EQ(DIV(10, 4), 2.5);
  EXPECT_EQ(DIV(10, 0), 0);
  EXPECT_EQ(CENTER("abcde", 80), 37.5);  // not rounded
  EXPECT_EQ(CENTER(std::string(81, 'x'), 80), 0);
  EXPECT_EQ(DIREITA("abcde", 80), 75);
  EXPECT_EQ(DIREITA(std::string(81, 'x'), 80), 1);
}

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

TEST(AjusCar, WindowsLettersBecomeScreenBytes) {
  struct Case {
    std::string windows;
    std::string screen;
  };
  const Case kCases[] = {
      {"S\xE3o Paulo   ", "S\x84o Paulo"},                // trailing blanks dropped
      {"\xC1gua \xC9tica \xC7", "Agua \x90tica \x80"},    // capitals without a form go plain
      {"a\xE7\xE3o \xF4nibus", "a\x87\x84o \x93nibus"},
      {"   ", ""},
      {"\xF1", "\xF1"},                                    // not in the table: unchanged
  };
  for (const auto& c : kCases) EXPECT_EQ(AJUS_CAR(c.windows, 1), c.screen) << c.windows;
  EXPECT_EQ(AJUS_CAR("a\x87\x84o", 2), "a\xE7\xE3o");
}

TEST(FolderTexts, Backslashes) {
  EXPECT_EQ(BAR_DIR("C:\\DADOS"), "C:\\DADOS\\");
  EXPECT_EQ(BAR_DIR("C:\\DADOS\\"), "C:\\DADOS\\");
  EXPECT_EQ(BAR_DIR(""), "\\");
  EXPECT_EQ(BAR_ESQ("DADOS"), "\\DADOS");
  EXPECT_EQ(BAR_ESQ("\\DADOS"), "\\DADOS");
  EXPECT_EQ(BAR_FORA("C:\\DADOS\\\\"), "C:\\DADOS\\");
  EXPECT_EQ(TIRA_DIR("C:\\DADOS\\IMP0124.DBF"), "IMP0124.DBF");
  EXPECT_EQ(TIRA_DIR("IMP0124.DBF"), "IMP0124.DBF");
}

// A drive C: mapped to a temporary folder for the test.
class DriveTest : public ::testing::Test {
 protected:
  ScopedRuntime rt;
  std::string root = rt.folder().string();
  sys::testing::EnvGuard drive{"KV_DRIVE_C", root.c_str()};
};

TEST_F(DriveTest, FolderExists) {
  fs::create_directories(root + "/X/Dados");
  struct Case {
    const char* path;
    bool exists;
  };
  const Case kCases[] = {
      {"C:\\", true},          // the drive root itself
      {"C:\\X\\", true},       // tests C:\X
      {"C:\\X", true},
      {"C:\\x\\DADOS\\", true},  // names found whatever their case
      {"C:\\Y\\", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(VERDIR(c.path), c.exists) << c.path;
}

TEST_F(DriveTest, FileListsAndSizes) {
  fs::create_directories(root + "/D");
  sys::testing::write_text(root + "/D/imp0124.dbf", std::string(100, 'x'));
  sys::testing::write_text(root + "/D/IMP0224.DBF", std::string(50, 'x'));
  sys::testing::write_text(root + "/D/notas.txt", "abc");

  EXPECT_EQ(SIZE("C:\\D\\", "*.DBF"), 150);
  EXPECT_EQ(SIZE(), 0);

  std::vector<std::string> list(3, "old");
  EXPECT_EQ(ARRAY_DIR("C:\\D\\*.dbf", list), 0);
  EXPECT_EQ(list, (std::vector<std::string>{"IMP0224.DBF", "imp0124.dbf", ""}));
  EXPECT_EQ(AFULL(list), 2);

  std::vector<std::string> unsorted{"b", "a", "", "0"};
  ARRAY_SORT(unsorted);  // only the filled front part
  EXPECT_EQ(unsorted, (std::vector<std::string>{"a", "b", "", "0"}));
  EXPECT_EQ(AFULL(std::vector<std::string>{"a", "b"}), 2);
}

TEST_F(DriveTest, TextFilesAreWrittenWhole) {
  fs::create_directories(root + "/T");
  EXPECT_TRUE(GRAVATEXTO("C:\\T\\SAIDA.TXT", "linha 1\r\nlinha 2\r\n"));
  EXPECT_EQ(sys::testing::read_text(root + "/T/SAIDA.TXT"), "linha 1\r\nlinha 2\r\n");
  EXPECT_FALSE(GRAVATEXTO("C:\\NAOEXISTE\\SAIDA.TXT", "x"));
}

TEST(Stacks, PushPopAndTop) {
  Value stack = NOVAPILHA();
  EXPECT_TRUE(TIRAPILHA(stack).is_nil());
  EXPECT_EQ(POEPILHA(stack, Value(1)).as_number(), 1);
  POEPILHA(stack, Value("dois"));
  EXPECT_EQ(PILHATOP(stack).as_text(), "dois");
  EXPECT_EQ(TIRAPILHA(stack).as_text(), "dois");
  EXPECT_EQ(TIRAPILHA(stack).as_number(), 1);
  EXPECT_THROW(PILHATOP(stack), RtError);
}

TEST(Lists, ExtremesComparisonAndDimensions) {
  const Value list = Value::array({Value(3), Value(9), Value(1), Value(9), Value(1)});
  EXPECT_EQ(AMAX(list).as_number(), 2);  // the first one on ties
  EXPECT_EQ(AMIN(list).as_number(), 3);
  EXPECT_EQ(AMAX(Value::array()).as_number(), 0);
  EXPECT_TRUE(AMAX(Value(5)).is_nil());

  auto longer = [](const Value& e, const Value& w) { return e.as_text().size() > w.as_text().size(); };
  const Value words = Value::array({Value("ab"), Value("abcd"), Value("abc"), Value("abcdef")});
  EXPECT_EQ(ACOMP(words, longer).as_text(), "abcdef");
  EXPECT_EQ(ACOMP(words, longer, 1, 3).as_text(), "abcd");  // the range ends before "abcdef"

  const Value grid = Value::array({Value::array({Value(1), Value(2), Value(3)}), Value::array()});
  const auto dims = DIMENSIONS(grid).as_array();
  ASSERT_EQ(dims->size(), 2u);
  EXPECT_EQ((*dims)[0].as_number(), 2);
  EXPECT_EQ((*dims)[1].as_number(), 3);
}

TEST(Lists, BlockOverAProgramList) {
  ScopedRuntime rt;
  RT().vars.assign("LISTA", Value::array({Value(10), Value(20)}), Where::program);
  const Value second = ABLOCK("LISTA", 2);
  EXPECT_EQ(second.call({}).as_number(), 20);
  const Value arg[] = {Value(99)};
  second.call(arg);
  EXPECT_EQ((*RT().vars.get("LISTA").as_array())[1].as_number(), 99);
  EXPECT_THROW(ABLOCK("LISTA", 3).call({}), RtError);
}

}  // namespace
}  // namespace kv
