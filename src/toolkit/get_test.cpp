// Tests of one input on the memory terminal: numbers typed calculator-style and edited in
// place, texts through templates, insert mode, "@K" and the deletion keys, each read from
// scripted keys and compared with the variable it leaves; and what the input shows, with
// "@S" scrolling and the two colours of a focused and an unfocused input.
#include "toolkit/get.h"

#include <gtest/gtest.h>

#include <vector>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/memory.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/statusb.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

class GetTest : public ::testing::Test {
 protected:
  GetTest() {
    RT().terminal = &mt.term;
    mt.term.set_colors("W/N,N/W,N,N,GR+/B");
  }

  // Reads one input over the variable X, starting with `initial`, from the keys.
  Value read_one(std::string_view picture, Value initial, const std::vector<int>& keys) {
    RT().vars.assign("X", std::move(initial));
    mt.term.scroll(term::Rect{});  // a clean screen for each case
    for (int k : keys) mt.device.key(k);
    GetList gets{Get::variable(1, 0, "X", picture)};
    READ(gets);
    EXPECT_TRUE(mt.device.script_done()) << "keys left over for " << picture;
    mt.term.clear_keys();
    return RT().vars.get("X");
  }

  std::string row(int r) { return mt.term.dump(r, 0, r, 79); }

  ScopedRuntime rt;
  term::MemoryTerminal mt;
};

std::vector<int> keys_of(std::string_view typed, std::initializer_list<int> after = {}) {
  std::vector<int> out(typed.begin(), typed.end());
  out.insert(out.end(), after);
  return out;
}

TEST_F(GetTest, NumbersAreTypedFromTheRightOfTheWholePart) {
  struct Case {
    const char* picture;
    double initial;
    std::vector<int> keys;
    double value;
    const char* shown;  // the field after the read
  };
  const Case kCases[] = {
      {"@E 999,999.99", 0, keys_of("1500", {K_ENTER}), 1500, "\n  1.500,00"},
      {"@E 999,999.99", 0, keys_of("1500,5", {K_ENTER}), 1500.5, "\n  1.500,50"},
      {"@E 999,999.99", 0, keys_of("1500.5", {K_ENTER}), 1500.5, "\n  1.500,50"},
      {"@E 999,999.99", 0, keys_of("12,34", {K_ENTER}), 12.34, "\n     12,34"},
      {"@E 999,999.99", 0, keys_of("123", {K_BS, '4', K_ENTER}), 124, "\n    124,00"},
      {"@E 999,999.99", 0, keys_of("-5", {K_ENTER}), -5, "\n     -5,00"},
      {"@E 999,999.99", 77, keys_of("0,05", {K_ENTER}), 0.05, "\n      0,05"},
      {"@E 9,999.99", 1234.56, keys_of("7", {K_ENTER}), 7, "\n    7,00"},  // the first digit clears
      {"@E 9,999.99", 1234.56, keys_of("", {K_ESC}), 1234.56, "\n1.234,56"},
      {"@EZ 999,999.99", 0, keys_of("", {K_ENTER}), 0, "\n"},
      {"999", 5, keys_of("42", {K_ENTER}), 42, "\n 42"},
      {"", 5, keys_of("42", {K_ENTER}), 42, "\n        42"},
  };
  for (const auto& c : kCases) {
    const Value v = read_one(c.picture, Value(c.initial), c.keys);
    EXPECT_DOUBLE_EQ(v.as_number(), c.value) << c.picture << " from " << c.initial;
    EXPECT_EQ(row(1), c.shown) << c.picture << " from " << c.initial;
  }
}

TEST_F(GetTest, NumbersAfterACursorKeyAreEditedInPlace) {
  struct Case {
    std::vector<int> keys;
    double value;
  };
  const Case kCases[] = {
      {{K_RIGHT, '9', K_ENTER}, 1934.56},       // "1.234,56": the point is skipped
      {{K_END, '9', K_ENTER}, 1234.59},         // the last position
      {{K_RIGHT, ',', '7', K_ENTER}, 1234.76},  // the decimal key jumps to the decimals
      {{K_HOME, K_CTRL_Y, K_ENTER}, 0},         // all cleared
      {{K_RIGHT, K_CTRL_U, K_ENTER}, 1234.56},  // undone
  };
  for (const auto& c : kCases) {
    const Value v = read_one("@E 9,999.99", Value(1234.56), c.keys);
    EXPECT_DOUBLE_EQ(v.as_number(), c.value) << c.keys.front();
  }
}

// The editing keys on a number just entered act on the value it shows: Backspace takes
// back its last digit, as if the user had typed it, and Del clears it; the keys typed next
// go on from there.
TEST_F(GetTest, EditingKeysOnANumberJustEntered) {
  struct Case {
    const char* picture;
    double initial;
    std::vector<int> keys;
    double value;
  };
  const Case kCases[] = {
      {"@z 99", 5, {K_BS, K_ENTER}, 0},
      {"@z 99", 12, {K_BS, '3', K_ENTER}, 13},
      {"@z 99", 12, {K_BS, K_BS, '7', K_ENTER}, 7},
      {"@z 99", 5, {K_DEL, K_ENTER}, 0},
      {"@z 99", 5, {K_DEL, '7', K_ENTER}, 7},
      {"@E 9,999.99", 1234.56, {K_BS, K_ENTER}, 1234.5},
      {"@E 9,999.99", 1234.50, {K_BS, K_BS, K_ENTER}, 1234},
      {"@E 9,999.99", 1500, {K_BS, K_ENTER}, 150},
      {"@E 9,999.99", 1500, {K_BS, '9', K_ENTER}, 1509},
      {"@E 999,999.99", -12.5, {K_BS, K_ENTER}, -12},
      {"@E 999,999.99", 0, {K_BS, K_ENTER}, 0},
      // A cursor key first: the keys act in place, and Backspace on the first position
      // has nothing before it to take back.
      {"@z 99", 5, {K_HOME, K_BS, K_ENTER}, 5},
      {"@z 99", 5, {K_END, '8', K_ENTER}, 8},
      {"@z 99", 15, {K_LEFT, K_RIGHT, '6', K_ENTER}, 16},
  };
  for (const auto& c : kCases) {
    const Value v = read_one(c.picture, Value(c.initial), c.keys);
    EXPECT_DOUBLE_EQ(v.as_number(), c.value) << c.picture << " from " << c.initial;
  }
}

TEST_F(GetTest, TextsThroughTemplatesAndEditingKeys) {
  struct Case {
    const char* picture;
    const char* initial;
    std::vector<int> keys;
    bool insert;
    const char* value;
  };
  const Case kCases[] = {
      {"", "abc       ", keys_of("X", {K_ENTER}), false, "Xbc       "},
      {"", "abc       ", keys_of("X", {K_ENTER}), true, "Xabc      "},
      {"", "abc       ", {K_INS, 'X', K_ENTER}, false, "Xabc      "},  // Ins switches on insert
      {"@K", "abc       ", keys_of("X", {K_ENTER}), false, "X         "},
      {"@K", "abc       ", {K_RIGHT, 'X', K_ENTER}, false, "aXc       "},
      {"", "abcdef    ", {K_DEL, K_ENTER}, false, "bcdef     "},
      {"", "abcdef    ", {K_END, K_BS, K_ENTER}, false, "abcde     "},
      {"", "abc       ", {K_RIGHT, K_CTRL_Y, K_ENTER}, false, "a         "},
      {"", "ab cd ef  ", {K_CTRL_T, K_ENTER}, false, "cd ef     "},
      {"", "ab cd ef  ", {K_END, K_CTRL_LEFT, 'X', K_ENTER}, false, "ab cd Xf  "},
      {"@!", "abc       ", keys_of("x", {K_ENTER}), false,
       "XBC       "},  // shown and kept upper case
      {"@R 999.999.999-99",
       "12345678909",
       {K_RIGHT, K_RIGHT, K_RIGHT, '0', K_ENTER},
       false,
       "12305678909"},
      {"@R 999.999.999-99", "           ", keys_of("12345678909", {K_ENTER}), false, "12345678909"},
      {"@R 999.999.999-99", "12345678909", keys_of("9a", {K_ENTER}), false,
       "92345678909"},  // letters refused
      {"@R (99)9999", "1134567890123", keys_of("2", {K_ENTER}), false,
       "2134567890123"},  // the rest is kept
      {"!!", "ab", keys_of("z", {K_ENTER}), false, "ZB"},
  };
  for (const auto& c : kCases) {
    READINSERT(c.insert);
    const Value v = read_one(c.picture, Value(c.initial), c.keys);
    EXPECT_EQ(v.as_text(), c.value) << "'" << c.picture << "' over '" << c.initial << "'";
  }
}

// An input ends with the key that leaves it (Enter, Tab, an arrow, Esc), never because it
// is full: the keys typed after a full input still belong to it, and the next input only
// gets what is typed after the key that leaves the first one.
TEST_F(GetTest, AFullInputWaitsForTheKeyThatLeavesIt) {
  struct Case {
    const char* picture;
    Value initial;
    std::vector<int> keys;  // the keys of the first input; "7", Enter follow for the second
    Value value;
  };
  const Case kCases[] = {
      {"@E 999,999.99", Value(0.0), keys_of("1000,50", {K_ENTER}), Value(1000.5)},
      {"@E 999,999.99", Value(0.0), keys_of("44,70", {K_DOWN}), Value(44.7)},
      {"@E 99.99", Value(0.0), keys_of("12", {K_TAB}), Value(12.0)},  // whole part full
      {"@E 9,999.99", Value(1234.56), {K_END, '9', K_ENTER}, Value(1234.59)},
      {"999", Value(5.0), keys_of("123", {K_ENTER}), Value(123.0)},
      {"", Value("ab"), keys_of("xyz", {K_BS, 'w', K_ENTER}), Value("xw")},
      {"@R 999.999.999-99", Value("           "), keys_of("12345678909", {K_ENTER}),
       Value("12345678909")},
      {"@D", Value(Date{}), keys_of("15032024", {K_ENTER}), Value(make_date(2024, 3, 15))},
      {"L", Value(false), keys_of("s", {K_ENTER}), Value(true)},
  };
  for (const auto& c : kCases) {
    RT().vars.assign("X", c.initial);
    RT().vars.assign("Y", Value(0.0));
    for (int k : c.keys) mt.device.key(k);
    mt.device.type("7");
    mt.device.key(K_ENTER);
    GetList gets{Get::variable(1, 0, "X", c.picture), Get::variable(2, 0, "Y", "999")};
    READ(gets);
    EXPECT_TRUE(mt.device.script_done()) << c.picture;
    mt.term.clear_keys();
    EXPECT_TRUE(values_equal(RT().vars.get("X"), c.value, true)) << "'" << c.picture << "'";
    EXPECT_EQ(RT().vars.get("Y").as_number(), 7) << "'" << c.picture << "'";
  }
}

// A one-letter answer with its letters: another key is refused as it is typed and never
// stays in the input; a letter taken replaces the answer; the keys after a refused one
// are read as they come, so a name typed after the answer reaches the next input.
TEST_F(GetTest, AOneLetterAnswerRefusesOtherKeysAsTheyAreTyped) {
  struct Case {
    const char* initial;
    std::vector<int> keys;  // the answer's keys; Enter and "ANA" Enter follow
    const char* answer;
  };
  const Case kCases[] = {
      {" ", keys_of("JN"), "N"},    // "J" refused, then "N" taken
      {" ", keys_of("n"), "N"},     // lower case taken as upper
      {"S", keys_of("N"), "N"},     // a taken letter replaces the answer
      {"S", keys_of("SN"), "N"},    // the last letter taken is the answer
      {"S", keys_of("JOAO"), "S"},  // nothing refused stays
      {"N", keys_of("J "), ""},     // the blank is one of the letters
  };
  for (const Case& c : kCases) {
    RT().vars.assign("X", Value(c.initial));
    RT().vars.assign("Y", Value(std::string(5, ' ')));
    for (int k : c.keys) mt.device.key(k);
    for (int k : keys_of("\rANA\r")) mt.device.key(k == '\r' ? K_ENTER : k);
    GetList gets{Get::variable(1, 0, "X", "!"), Get::variable(2, 0, "Y")};
    gets[0].choices = "SN ";
    gets[0].refusal = "Digite S ou N";
    READ(gets);
    EXPECT_TRUE(mt.device.script_done()) << c.answer;
    mt.term.clear_keys();
    EXPECT_EQ(TRIM(RT().vars.get("X").as_text()), c.answer) << c.initial;
    EXPECT_EQ(TRIM(RT().vars.get("Y").as_text()), "ANA") << c.initial;
  }
}

// A value typed longer than its input is refused, never kept cut (an amount cell that got
// a CNPJ, a third decimal, a letter too many): the input is not left with it, a box tells
// why, and the input holds its first value again for the right one to be typed. After a
// deletion key what the input holds is the user's value.
TEST_F(GetTest, AValueLongerThanItsInputIsRefusedNotCut) {
  struct Case {
    const char* picture;
    Value initial;
    const char* typed;      // followed by Enter: refused
    std::vector<int> then;  // after the box's OK
    Value value;
  };
  const std::vector<int> kLeave = {K_ESC};
  const Case kCases[] = {
      {"@Ez 99,999,999.99", Value(0.0), "12345678000195", kLeave, Value(0.0)},
      {"@Ez 99,999,999.99", Value(0.0), "12345678000195", keys_of("1500", {K_ENTER}),
       Value(1500.0)},
      {"@E 99.99", Value(0.0), "123,4", kLeave, Value(0.0)},
      {"@E 999,999.99", Value(7.0), "44,703", kLeave, Value(7.0)},
      {"@Z 99", Value(0.0), "1,5", kLeave, Value(0.0)},  // no decimals to take the 5
      {"999", Value(5.0), "1234", kLeave, Value(5.0)},
      {"", Value("ab"), "xyz", kLeave, Value("ab")},
      {"@R 999.999.999-99", Value("           "), "12345678000195", kLeave, Value("           ")},
      {"@D", Value(Date{}), "150320245", kLeave, Value(Date{})},
  };
  for (const auto& c : kCases) {
    RT().vars.assign("X", c.initial);
    mt.device.type(c.typed);
    mt.device.keys({K_ENTER, K_ENTER});  // the value, and the box's OK
    for (int k : c.then) mt.device.key(k);
    RT().vars.assign("CTEXT1", Value(""));
    GetList gets{Get::variable(1, 0, "X", c.picture)};
    READ(gets);
    EXPECT_TRUE(mt.device.script_done()) << c.picture << " " << c.typed;
    mt.term.clear_keys();
    EXPECT_TRUE(values_equal(RT().vars.get("X"), c.value, true)) << c.picture << " " << c.typed;
    EXPECT_EQ(RT().vars.get("CTEXT1").as_text(),
              cp1252("O valor digitado é maior que o campo e não foi aceito.\r\n"
                     "Confira se o cursor está no campo certo e digite-o de novo."))
        << c.picture << " " << c.typed;
  }
  // Taken back with Backspace, the rest is the value typed.
  EXPECT_EQ(read_one("", Value("ab"), keys_of("xyz", {K_BS, 'w', K_ENTER})).as_text(), "xw");
  EXPECT_DOUBLE_EQ(read_one("999", Value(5.0), keys_of("1234", {K_BS, K_ENTER})).as_number(), 12);
}

// The separator a template shows ("/" of a date, "." and "-" of a CPF) typed by habit is
// no refused key: it is already in its place.
// A CPF or CNPJ typed free-form keeps its punctuation when it is typed over in place:
// the digits go around the separators as they would around a template's.
TEST_F(GetTest, ADocumentTypedOverKeepsItsPunctuation) {
  struct Case {
    const char* initial;
    std::vector<int> keys;
    bool keep;
    const char* value;
  };
  const Case kCases[] = {
      {"245.300.040-31    ", keys_of("18000", {K_ENTER}), true, "180.000.040-31    "},
      {"11.222.333/0001-81", keys_of("45997418000153", {K_ENTER}), true, "45.997.418/0001-53"},
      {"245.300.040-31    ",
       {K_RIGHT, K_RIGHT, K_RIGHT, '9', '9', K_ENTER},
       true,
       "245.990.040-31    "},
      // The separator typed over by habit stays one; a letter takes its place as typed.
      {"245.300.040-31    ", keys_of("123.4", {K_ENTER}), true, "123.400.040-31    "},
      // Past the number the input takes digits as any text.
      {"245.300.040-31    ", {K_END, '5', K_ENTER}, true, "245.300.040-315   "},
      // Another text input overwrites what it holds.
      {"245.300.040-31    ", keys_of("18000", {K_ENTER}), false, "1800000.040-31    "},
  };
  for (const auto& c : kCases) {
    READINSERT(false);
    RT().vars.assign("X", Value(c.initial));
    for (int k : c.keys) mt.device.key(k);
    GetList gets{Get::variable(1, 0, "X", "@S18")};
    gets.back().keep_separators = c.keep;
    READ(gets);
    EXPECT_TRUE(mt.device.script_done());
    EXPECT_EQ(RT().vars.get("X").as_text(), c.value) << c.initial << (c.keep ? " kept" : "");
  }
}

TEST_F(GetTest, TheTemplatesSeparatorTypedByHabitIsTakenAsThere) {
  EXPECT_EQ(read_one("@D", Value(Date{}), keys_of("15/03/2024", {K_ENTER})).as_date(),
            make_date(2024, 3, 15));
  EXPECT_EQ(
      read_one("@R 999.999.999-99", Value("           "), keys_of("123.456.789-09", {K_ENTER}))
          .as_text(),
      "12345678909");
  EXPECT_TRUE(mt.device.beeps().empty());
}

TEST_F(GetTest, DatesAndLogicals) {
  EXPECT_EQ(read_one("@D", Value(Date{}), keys_of("15032024", {K_ENTER})).as_date(),
            make_date(2024, 3, 15));
  EXPECT_EQ(read_one("", Value(make_date(2024, 3, 15)), keys_of("2", {K_ENTER})).as_date(),
            make_date(2024, 3, 25));
  EXPECT_EQ(read_one("", Value(make_date(2024, 3, 15)), keys_of("", {K_CTRL_Y, K_ENTER})).as_date(),
            Date{});
  EXPECT_EQ(read_one("L", Value(false), keys_of("s", {K_ENTER})).as_logical(), true);
  EXPECT_EQ(read_one("Y", Value(true), keys_of("n", {K_ENTER})).as_logical(), false);
  EXPECT_EQ(row(1), "\nN");
}

// One rule for every date input: a day and a month typed alone are that day of the base
// year; a day that does not exist keeps the input open and says why.
TEST_F(GetTest, ADayAndAMonthAloneAreADayOfTheBaseYear) {
  struct Case {
    double base_year;  // NANOANTER; 0: not set, today's year counts
    const char* typed;
    Date value;
  };
  const Date today = DATE();
  const Case kCases[] = {
      {0, "0502", make_date(YEAR(today), 2, 5)},
      {2023, "1001", make_date(2023, 1, 10)},
      {2023, "3112", make_date(2023, 12, 31)},
      {2023, "01012020", make_date(2020, 1, 1)},  // a year typed is kept
  };
  for (const auto& c : kCases) {
    if (c.base_year > 0) RT().vars.assign("NANOANTER", Value(c.base_year));
    EXPECT_EQ(read_one("@D", Value(Date{}), keys_of(c.typed, {K_ENTER})).as_date(), c.value)
        << c.typed;
  }
  // No 29 February in the base year: the input stays on the date and tells the user.
  RT().vars.assign("NANOANTER", Value(2023.0));
  EXPECT_EQ(read_one("@D", Value(Date{}), keys_of("2902", {K_ENTER, K_ENTER, K_CTRL_Y, K_ENTER}))
                .as_date(),
            Date{});
  EXPECT_EQ(RT().vars.get("CTEXT1").as_text(),
            cp1252("Data inválida. Informe o dia, o mês e o ano (dd/mm/aaaa)."));
}

TEST_F(GetTest, ScrollingInputShowsTheCursorsPart) {
  RT().vars.assign("X", Value("abcdefghij"));
  Get get = Get::variable(1, 5, "X", "@S5");
  get.display();
  EXPECT_EQ(row(1), "\n     abcde");
  EXPECT_EQ(mt.term.cell(1, 5).attr, 0x1E);  // unfocused: GR+/B
  get.set_focus();
  EXPECT_EQ(mt.term.cell(1, 5).attr, 0x70);  // focused: N/W
  get.end();
  EXPECT_EQ(row(1), "\n     fghij");
  EXPECT_EQ(mt.term.cursor_col(), 9);
  get.home();
  EXPECT_EQ(row(1), "\n     abcde");
  get.end();
  get.kill_focus();
  EXPECT_EQ(row(1), "\n     abcde");
}

TEST_F(GetTest, FieldAccessAndOwnColours) {
  std::string field = "CASA      ";
  GetAccess access{[&] { return Value(field); }, [&](const Value& v) { field = v.as_text(); }};
  Get get(2, 0, "DESCR", access, "@!", "W/B,W+/R");
  get.display();
  EXPECT_EQ(mt.term.cell(2, 0).attr, 0x17);
  mt.device.type("apto");
  mt.device.key(K_ENTER);
  GetList gets{get};
  EXPECT_TRUE(READ(gets));
  EXPECT_EQ(field, "APTO      ");
  EXPECT_EQ(row(2), "\nAPTO");
}

// A key an input refuses is told at once, with the tone and the reason on the status bar,
// and the keys after it are read as usual; the bar says what it said before once the
// input is left.
class RefusedKeys : public test::ToolkitTest {};

TEST_F(RefusedKeys, AreToldOnTheStatusBarAndTheNextKeysReadAsUsual) {
  set_OSB(LSBDRAW({Value(SPACE(250))}));
  MENS(0, "Ajuda da tela");
  struct Case {
    const char* picture;
    Value initial;
    const char* typed;
    const char* told;  // the status bar while the input is open
    Value value;       // after Enter
  };
  const Case kCases[] = {
      {"@E 999,999.99", Value(0.0), "EMPRESA 15", "Tecla recusada: este campo só aceita números",
       Value(15.0)},
      {"@R 999.999.999-99", Value("           "), "1a2",
       "Tecla recusada: este campo só aceita números", Value("12         ")},
      {"@D", Value(Date{}), "x15032024", "Tecla recusada: este campo só aceita números",
       Value(make_date(2024, 3, 15))},
      {"L", Value(false), "xs", "Tecla recusada: responda S (Sim) ou N (Não)", Value(true)},
      {"@R AA-99", Value("    "), "1AB12", "Tecla recusada: esta posição só aceita letras",
       Value("AB12")},
  };
  for (const auto& c : kCases) {
    RT().vars.assign("X", c.initial);
    snapshots.clear();
    snapshot_on(K_F12, {term::kStatusLine, 0, term::kStatusLine, 79});
    const std::size_t tones = device.beeps().size();
    device.type(c.typed);
    device.keys({K_F12, K_ENTER});
    GetList gets{Get::variable(1, 0, "X", c.picture)};
    READ(gets);
    EXPECT_TRUE(device.script_done()) << c.picture;
    ASSERT_EQ(snapshots.size(), 1u) << c.picture;
    EXPECT_NE(snapshots[0].find(c.told), std::string::npos) << c.picture << snapshots[0];
    EXPECT_GT(device.beeps().size(), tones) << c.picture;
    EXPECT_TRUE(values_equal(RT().vars.get("X"), c.value, true)) << c.picture;
    EXPECT_EQ(term.status_text(0, 1).substr(0, 13), "Ajuda da tela") << c.picture;
  }
}

// An editing key with nothing to act on is not a refused character: no tone and no
// "Tecla recusada" on the status bar, in a number, a date or a text alike.
TEST_F(RefusedKeys, EditingKeysWithNothingToDoAreNotRefused) {
  set_OSB(LSBDRAW({Value(SPACE(250))}));
  MENS(0, "Ajuda da tela");
  struct Case {
    const char* picture;
    Value initial;
    std::vector<int> keys;
  };
  const Case kCases[] = {
      {"@z 99", Value(5.0), {K_HOME, K_BS, K_LEFT, K_DEL, K_HOME, K_END}},
      {"@E 9,999.99", Value(0.0), {K_BS, K_BS, K_DEL, K_LEFT, K_RIGHT}},
      {"@D", Value(make_date(2024, 3, 15)), {K_BS, K_HOME, K_LEFT, K_END}},
      {"", Value("abc"), {K_BS, K_HOME, K_BS, K_LEFT}},
  };
  for (const auto& c : kCases) {
    RT().vars.assign("X", c.initial);
    snapshots.clear();
    snapshot_on(K_F12, {term::kStatusLine, 0, term::kStatusLine, 79});
    const std::size_t tones = device.beeps().size();
    for (int k : c.keys) device.key(k);
    device.keys({K_F12, K_ESC});
    GetList gets{Get::variable(1, 0, "X", c.picture)};
    READ(gets);
    EXPECT_TRUE(device.script_done()) << c.picture;
    ASSERT_EQ(snapshots.size(), 1u) << c.picture;
    EXPECT_EQ(snapshots[0].find("Tecla recusada"), std::string::npos) << c.picture << snapshots[0];
    EXPECT_EQ(device.beeps().size(), tones) << c.picture;
  }
}

}  // namespace
}  // namespace kv
