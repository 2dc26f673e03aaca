// Tests of the common helpers: text columns, time texts across midnight, month and
// weekday names, the accent conversion, the folder texts against a drive mapped to a
// temporary folder, the line reader and the list utilities.
#include "toolkit/comum.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/test_support.h"
#include "term/keys.h"
#include "toolkit/slots.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// CENTER gives half of the free width as a fraction, (80 - 5) / 2 = 37.5, and DIREITA all of it,
// 80 - 5 = 75. For a text wider than the line the two differ: CENTER stops at 0 and DIREITA at 1.
TEST(Numbers, Columns) {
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
  // The first case goes backwards on the clock: 600 - 85800 = -85200, and adding the 86400 seconds
  // of a day gives 1200. Equal times count as no time passed, not as a full day.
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
  // 90061 seconds are one day, one hour, one minute and one second; the odd second is dropped, as
  // the 59 of the third case are.
  const Case kCases[] = {
      {86400 + 3600 + 60 + 1, "01D01h01m"},
      {3 * 86400 + 4 * 3600 + 5 * 60, "03D04h05m"},
      {59, "00D00h00m"},
      {100.0 * 86400, "01D00h00m"},  // days modulo 99
  };
  for (const auto& c : kCases) EXPECT_EQ(SEG_HOR_2(c.seconds), c.text) << c.seconds;
}

TEST(Dates, MonthNamesAndQmes) {
  // TRAZ_MES also writes QMES, so a runtime has to exist before the first call.
  ScopedRuntime rt;
  EXPECT_EQ(TRAZ_MES(3), "Marco    ");
  EXPECT_EQ(RT().vars.get("QMES").as_text(), "Marco    ");
  EXPECT_EQ(TRAZ_MES(13), "<- Totais ->");
  // This call follows the one for month 13 on purpose: the empty QMES checked next proves that an
  // unknown month overwrites the name left before it.
  EXPECT_EQ(TRAZ_MES(0), "");
  EXPECT_EQ(RT().vars.get("QMES").as_text(), "");
  EXPECT_EQ(TRAZ_MES(14), "");
  // The names are padded to one width, so they can replace each other in a column without leaving
  // letters behind. The text for month 13 is wider, at 12 characters.
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(TRAZ_MES(m).size(), 9u) << m;
}

TEST(Dates, WeekdayAndDayMonthYear) {
  EXPECT_EQ(DIA_SEMANA(make_date(2024, 3, 17)), "Domingo");
  EXPECT_EQ(DIA_SEMANA(make_date(2024, 3, 23)), "Sabado");
  // An empty date has no weekday, so the result is an empty text.
  EXPECT_EQ(DIA_SEMANA(Date{}), "");
  EXPECT_EQ(DATA_CAR(make_date(2024, 5, 31)), "31 05  24");
}

TEST(AjusCar, WindowsLettersBecomeScreenBytes) {
  struct Case {
    std::string windows;
    std::string screen;
  };
  // Bytes are written as hex escapes, which take in every hex digit that follows. A letter from a
  // to f straight after such a byte would change it, so split the literal there when adding a
  // case.
  const Case kCases[] = {
      {"S\xE3o Paulo   ", "S\x84o Paulo"},                // trailing blanks dropped
      {"\xC1gua \xC9tica \xC7", "Agua \x90tica \x80"},    // capitals without a form go plain
      {"a\xE7\xE3o \xF4nibus", "a\x87\x84o \x93nibus"},
      {"   ", ""},
      {"\xF1", "\xF1"},                                    // not in the table: unchanged
  };
  for (const auto& c : kCases) EXPECT_EQ(AJUS_CAR(c.windows, 1), c.screen) << c.windows;
  // Direction 2 goes the other way, from screen bytes to Windows letters: 87 and 84 become E7 and
  // E3.
  EXPECT_EQ(AJUS_CAR("a\x87\x84o", 2), "a\xE7\xE3o");
}

TEST(FolderTexts, SeparatorsOfTheSystemAndOfLinuxFolders) {
  struct Case {
    // The helpers share one signature, so one table can name the function to call beside its
    // input.
    std::string (*helper)(std::string_view);
    const char* text;
    const char* result;
  };
  const Case kCases[] = {
      {BAR_DIR, "C:\\DADOS", "C:\\DADOS\\"},
      {BAR_DIR, "C:\\DADOS\\", "C:\\DADOS\\"},
      {BAR_DIR, "", "\\"},
      {BAR_DIR, "/tmp/dados", "/tmp/dados/"},  // a Linux folder keeps its own separator
      {BAR_DIR, "/tmp/dados/", "/tmp/dados/"},
      {BAR_ESQ, "DADOS", "\\DADOS"},
      {BAR_ESQ, "\\DADOS", "\\DADOS"},
      {BAR_FORA, "C:\\DADOS\\\\", "C:\\DADOS\\"},
      {BAR_FORA, "/tmp/dados/", "/tmp/dados"},
      {BAR_FORA, "/tmp/dados\\", "/tmp/dados"},
      {BAR_FORA, "/", "/"},  // the root stays
      {TIRA_DIR, "C:\\DADOS\\IMP0124.DBF", "IMP0124.DBF"},
      {TIRA_DIR, "/tmp/dados/IMP0124.DBF", "IMP0124.DBF"},
      {TIRA_DIR, "IMP0124.DBF", "IMP0124.DBF"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.helper(c.text), c.result) << c.text;
}

// A drive C: mapped to a temporary folder for the test.
class DriveTest : public ::testing::Test {
 protected:
  // The order of these three members matters. The runtime supplies the temporary folder, root
  // keeps its path, and the guard receives a pointer into root; destruction runs in reverse, so
  // that pointer outlives the guard.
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

  // The mask matches names in either case, so both tables count, 100 + 50 = 150, and the text file
  // is left out.
  EXPECT_EQ(SIZE("C:\\D\\", "*.DBF"), 150);
  EXPECT_EQ(SIZE(), 0);

  // The old entries show that the list is emptied first: two names fill the front and the third
  // place becomes blank instead of keeping "old".
  std::vector<std::string> list(3, "old");
  // The result is 0 although two files match, so the number of names has to come from AFULL.
  EXPECT_EQ(ARRAY_DIR("C:\\D\\*.dbf", list), 0);
  // Names are in byte order, where capitals come before small letters; that puts IMP0224 ahead of
  // imp0124.
  EXPECT_EQ(list, (std::vector<std::string>{"IMP0224.DBF", "imp0124.dbf", ""}));
  EXPECT_EQ(AFULL(list), 2);

  // The filled part ends at the first blank text. The "0" behind it would sort first of all, so
  // its unchanged place proves that the sort stopped there.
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
  // A stack is shared, not copied: the pushes and pops below change what this one variable shows,
  // though the functions take it as const. An empty stack gives nil when popped but raises RtError
  // when its top is read.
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
  // Results are positions counted from 1. The 9 stands at 2 and 4 and the 1 at 3 and 5, so the
  // first of each wins. Position 0 means an empty list, and nil an argument that is no list.
  const Value list = Value::array({Value(3), Value(9), Value(1), Value(9), Value(1)});
  EXPECT_EQ(AMAX(list).as_number(), 2);  // the first one on ties
  EXPECT_EQ(AMIN(list).as_number(), 3);
  EXPECT_EQ(AMAX(Value::array()).as_number(), 0);
  EXPECT_TRUE(AMAX(Value(5)).is_nil());

  // The rule returns true when the element should replace the winner so far. ACOMP returns the
  // winning element itself, unlike AMAX and AMIN, which return its position.
  auto longer = [](const Value& e, const Value& w) { return e.as_text().size() > w.as_text().size(); };
  const Value words = Value::array({Value("ab"), Value("abcd"), Value("abc"), Value("abcdef")});
  EXPECT_EQ(ACOMP(words, longer).as_text(), "abcdef");
  EXPECT_EQ(ACOMP(words, longer, 1, 3).as_text(), "abcd");  // the range ends before "abcdef"

  // The second row is empty, yet the second figure is 3, so a shorter row further down does not
  // reduce the width.
  const Value grid = Value::array({Value::array({Value(1), Value(2), Value(3)}), Value::array()});
  const auto dims = DIMENSIONS(grid).as_array();
  ASSERT_EQ(dims->size(), 2u);
  EXPECT_EQ((*dims)[0].as_number(), 2);
  EXPECT_EQ((*dims)[1].as_number(), 3);
}

TEST(Lists, BlockOverAProgramList) {
  ScopedRuntime rt;
  RT().vars.assign("LISTA", Value::array({Value(10), Value(20)}), Where::program);
  // The block works on the program variable itself. Called without arguments it reads the element,
  // and called with one it stores it, which is why LISTA holds 99 afterwards at index 1, its
  // second position.
  const Value second = ABLOCK("LISTA", 2);
  EXPECT_EQ(second.call({}).as_number(), 20);
  const Value arg[] = {Value(99)};
  second.call(arg);
  EXPECT_EQ((*RT().vars.get("LISTA").as_array())[1].as_number(), 99);
  EXPECT_THROW(ABLOCK("LISTA", 3).call({}), RtError);
}

// The screen of the program with drive C: mapped to its temporary folder.
class ComumScreenTest : public test::ToolkitTest {
 protected:
  std::string root = screen.runtime.folder().string();
  sys::testing::EnvGuard drive{"KV_DRIVE_C", root.c_str()};
  // CTEXT1 keeps the text of the last box after it closes, so a test can read it once the call has
  // returned.
  std::string last_message() { return RT().vars.get("CTEXT1").as_text(); }
};

TEST_F(ComumScreenTest, NewFolderIsCreatedLevelByLevelOnRequest) {
  fs::create_directories(root + "/A");
  // Answers are queued before the call, because the question is asked and answered inside it.
  device.key('S');  // "Cria a nova pasta?"
  // The blanks around the folder are ignored, and two levels, B and C, are missing below A. The
  // blank in front of the purpose is kept, hence the double blank in the message.
  EXPECT_TRUE(CRI_NDIR("  C:\\A\\B\\C\\ ", " KV2024"));
  EXPECT_TRUE(fs::is_directory(root + "/A/B/C"));
  EXPECT_TRUE(device.script_done());  // no error box came
  EXPECT_EQ(last_message(), cp1252("Pasta nova para  KV2024?\r\nCria a nova pasta?"));

  EXPECT_TRUE(CRI_NDIR("C:\\A\\B", "x"));  // exists: no question
  device.key('N');
  EXPECT_FALSE(CRI_NDIR("C:\\A\\D", "x"));
  EXPECT_FALSE(fs::exists(root + "/A/D"));

  sys::testing::write_text(root + "/A/F", "a file, not a folder");
  // A file stands where a folder is needed, so creation fails after the user agrees: 'S' answers
  // the question and Enter closes the error box.
  device.keys({'S', K_ENTER});
  EXPECT_FALSE(CRI_NDIR("C:\\A\\F\\G", "x"));
  // The message names the folder by its Linux path.
  EXPECT_EQ(last_message(), cp1252("Problemas ao criar a pasta " + root + "/A/F/G"));
}

TEST_F(ComumScreenTest, NumberedTablesMustAllExist) {
  fs::create_directories(root + "/ORIG");
  for (int n = 1; n <= 4; ++n) sys::testing::write_text(root + "/ORIG/imp0" + std::to_string(n) + "23.dbf", "");
  device.key(K_ENTER);
  // True means that a table is missing. Tables 1 to 4 exist, under lower-case names that are still
  // found, and number 5 raises the box that takes the queued Enter.
  EXPECT_TRUE(VEJA_ARQ(5, "C:\\ORIG\\", "IMP", "23"));
  EXPECT_EQ(last_message(), cp1252("Não encontrado o Arquivo " + root +
                                   "/ORIG/IMP0523.DBF\r\nEntre na pasta indicada para criá-lo"));
  EXPECT_FALSE(VEJA_ARQ(4, "C:\\ORIG\\", "IMP", "23"));
  for (int n = 1; n <= 6; ++n) sys::testing::write_text(root + "/ORIG/QVT" + std::to_string(n) + ".DBF", "");
  EXPECT_FALSE(VEJA_ARQ(6, "C:\\ORIG\\", "QVT", ""));  // one digit for the cash-book tables
  EXPECT_TRUE(device.script_done());
}

TEST_F(ComumScreenTest, FolderChecksOnlyWarn) {
  EXPECT_FALSE(CONFER_DIR("C:\\NADA"));
  // The dump puts a line feed in front of the row, so the expected text starts with one.
  EXPECT_EQ(term.dump(25, 0, 25, 79), "\n<Dir> " + root + "/NADA não encontrado. Assumindo o padrão!");
  EXPECT_TRUE(CONFER_DIR("C:\\"));

  struct Case {
    const char* entry;
    const char* message;  // nullptr: no box
  };
  // ESPCIF returns true for each of these entries; only the box tells a bad one from a good one. A
  // blank before the drive letter is accepted.
  const Case kCases[] = {
      {"   ", "Informe a pasta solicitada!"},
      {"C", "Especifique o drive com ':' após a letra"},
      {"CX\\DADOS", "Especifique o drive com ':' após a letra"},
      {" C:\\DADOS", nullptr},
  };
  for (const auto& c : kCases) {
    // Emptied for each case, since a text left by the case before would look like a new box.
    RT().vars.assign("CTEXT1", Value(""));
    if (c.message != nullptr) device.key(K_ENTER);
    EXPECT_TRUE(ESPCIF(c.entry)) << c.entry;
    EXPECT_EQ(last_message(), c.message ? cp1252(c.message) : "") << c.entry;
    EXPECT_TRUE(device.script_done()) << c.entry;
  }
}

TEST_F(ComumScreenTest, CreatedFilesAndTheLineReader) {
  fs::create_directories(root + "/T");
  EXPECT_TRUE(CRIAARQ("C:\\T\\CARTA.TXT", "l1\r\nl2\nlast"));
  device.key(K_ENTER);
  EXPECT_FALSE(CRIAARQ("C:\\NAO\\CARTA.TXT", "x"));
  EXPECT_EQ(last_message(), cp1252("Não foi possível criar o arquivo " + root +
                                   "/NAO/CARTA.TXT\r\n[ Erro 2 ] Arquivo nao encontrado."));

  const int h = LF_FOPEN("C:\\T\\CARTA.TXT");
  // The reads below need an open file, so the test stops here if there is none.
  ASSERT_GT(h, 0);
  // The line ending stays in the result. A blank line therefore still returns its line feed, and
  // "" can stand for the end of the file.
  EXPECT_EQ(LELINHA(h), "l1\r\n");
  EXPECT_EQ(LELINHA(h), "l2\n");
  EXPECT_EQ(LELINHA(h), "last");  // the last line without its line feed, nothing before it
  EXPECT_EQ(RT().vars.get("CBUFFER").as_text(), "last");
  EXPECT_EQ(LELINHA(h), "");
  LF_FCLOSE(h);

  // The length is given because a plain literal would end at the NUL byte: two letters, the NUL,
  // two letters and the line feed make 6.
  sys::testing::write_text(root + "/T/NUL.TXT", std::string("ab\0cd\n", 6));
  const int n = LF_FOPEN("C:\\T\\NUL.TXT");
  EXPECT_EQ(LELINHA(n), "ab");  // a NUL byte ends the line
  EXPECT_EQ(LELINHA(n), "cd\n");
  LF_FCLOSE(n);
  // A handle that belongs to no open file reads like the end of a file.
  EXPECT_EQ(LELINHA(999), "");
}

TEST_F(ComumScreenTest, ProgressBarStopsAt53Blocks) {
  // TAM_CALC holds the bar drawn so far and is emptied before each run, so the second one shows
  // just its own 3 blocks.
  RT().vars.assign("TAM_CALC", Value(""), Where::program);
  MOSTRADOR(60, 2);
  EXPECT_EQ(RT().vars.get("TAM_CALC").as_text(), std::string(53, '\xB0'));
  EXPECT_EQ(term.dump(2, 0, 2, 79), "\n " + utf8_from_cp850(std::string(53, '\xB0')));
  RT().vars.assign("TAM_CALC", Value(""), Where::program);
  MOSTRADOR(3, 1);
  EXPECT_EQ(term.dump(20, 0, 20, 79), "\n" + std::string(19, ' ') + "░░░");
}

TEST_F(ComumScreenTest, ConfirmationAnswerIsKept) {
  device.key('N');
  EXPECT_EQ(OKEI(2), "N");
  EXPECT_EQ(RT().vars.get("CRESP").as_text(), "N");
  EXPECT_EQ(last_message(), "Confirma os dados ?");
}

TEST_F(ComumScreenTest, AgeAndBirthdayNotices) {
  // Today is Friday 15/03/2024; the base year is 2023; the page starts at row 5.
  RT().vars.assign("CANOANTER", Value("23"), Where::program);
  // Element NT of ALJ is the row where the page starts; 5 puts the notice on row 6 and the age on
  // row 7.
  RT().vars.assign("ALJ", Value::array({Value(5)}), Where::program);
  RT().vars.assign("NT", Value(1), Where::program);
  struct Case {
    Date birth;
    const char* notice;  // row 6 from column 54
    const char* age;     // row 7 from column 60: years at 63, months at 71
  };
  // The age is that of the end of the base year: 2023 - 1980 = 43 years and 12 - 3 = 9 months.
  // Today being a Friday, the 18th is three days ahead and falls on Monday, and the 20th, the last
  // day with a notice, on Wednesday.
  const Case kCases[] = {
      {make_date(1980, 3, 15), "Faz Aniversário Hoje", "    43      9"},
      {make_date(1980, 3, 16), "Faz Aniversário Amanha", "    43      9"},
      {make_date(1980, 3, 18), "Aniversário na Segunda", "    43      9"},
      {make_date(1980, 3, 20), "Aniversário na Quarta", "    43      9"},
      {make_date(1980, 3, 21), "", "    43      9"},    // six days ahead: no notice
      {make_date(1990, 4, 16), "", "    33      8"},    // another month
      {make_date(2024, 1, 2), "", ""},                   // after the base year
      {Date{}, "", ""},
  };
  for (const auto& c : kCases) {
    // DIZANOS does not clear an old notice, so the row is wiped between cases. The letters put in
    // the age fields prove that a birth date without an age blanks them.
    term.write(6, 54, std::string(26, ' '));
    term.write(7, 63, "XXX");
    term.write(7, 71, "YY");
    EXPECT_TRUE(DIZANOS(c.birth));
    EXPECT_EQ(term.dump(6, 54, 6, 79), "\n" + std::string(c.notice)) << DTOC(c.birth);
    EXPECT_EQ(term.dump(7, 60, 7, 73), "\n" + std::string(c.age)) << DTOC(c.birth);
  }
}

TEST_F(ComumScreenTest, ProgramsStartFromWordsNotAShell) {
  fs::create_directories(root + "/T");
  EXPECT_TRUE(MYRUN("touch \"C:\\T\\a b.txt\""));  // one word, mapped to the drive
  EXPECT_TRUE(fs::exists(root + "/T/a b.txt"));
  sys::testing::write_text(root + "/T/keep.txt", "kept");
  // The words are split at blanks, so "C:\T\x.txt;rm" is one file name and keep.txt is just
  // another argument of touch.
  EXPECT_TRUE(MYRUN("touch C:\\T\\x.txt;rm C:\\T\\keep.txt", true, 0));
  EXPECT_TRUE(fs::exists(root + "/T/keep.txt"));  // ";" starts no second command
  EXPECT_FALSE(MYRUN("programa-que-nao-existe.exe"));
  // A command of blanks has no program to start and counts as a failure, like an unknown program.
  EXPECT_FALSE(MYRUN("   "));
}

}  // namespace
}  // namespace kv
