// Tests of the UI start-up and value utilities: command-line parameters, argument
// defaults and their errors, the text utilities, hot-key and screen stacks, colour
// helpers, the form helpers that end or validate a read, system error texts and the
// creation of folder levels.
#include "toolkit/uiutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/test_support.h"
#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ToolkitTest;

// Pure helpers are checked against tables of inputs and exact results, while helpers that act on
// the keyboard, screen or a form run on the memory terminal of the ToolkitTest fixtures. There the
// input is scripted through device or pushed into term before the call that reads it, since that
// call returns only when the read has ended. Results are then looked up in the variables, the
// terminal cells or the last key. Tests that touch ui_state() or folders without a fixture build a
// ScopedRuntime first.
TEST(MainParams, ArgumentsBecomePrefixNameAndValue) {
  // A raw argument and the three parts expected of it: the name comes back in upper case, the
  // value with its own case and inner blanks.
  struct Case {
    const char* arg;
    const char* prefix;
    const char* name;
    const char* value;
  };
  // Outer blanks are dropped before the prefix is looked for, so "  /t:07  " still gives "/", "T"
  // and "07". Blanks around a name go too: "+ cor =azul" gives "COR".
  const Case kCases[] = {
      {"05", "", "05", ""},
      {"--MSG_ONINIT", "--", "MSG_ONINIT", ""},
      {"--usuario=Ana Paula", "--", "USUARIO", "Ana Paula"},
      {"  /t:07  ", "/", "T", "07"},
      {"-x", "-", "X", ""},
      {"nome=valor", "", "NOME", "valor"},
      {"@lista", "@", "LISTA", ""},
      {"--a:b=c", "--", "A", "b=c"},  // the first ":" or "=" splits
      {"+ cor =azul", "+", "COR", "azul"},
  };
  std::vector<std::string> args;
  for (const auto& c : kCases) args.emplace_back(c.arg);
  // Inserted between real arguments, so an entry made for it would also shift the comparisons that
  // follow.
  args.insert(args.begin() + 2, "   ");  // empty arguments give no entry
  const auto params = parse_main_params(args);
  // Must stop the test here: with a longer result the loop would index past the end of kCases.
  ASSERT_EQ(params.size(), std::size(kCases));
  for (std::size_t i = 0; i < params.size(); ++i) {
    EXPECT_EQ(params[i].prefix, kCases[i].prefix) << kCases[i].arg;
    EXPECT_EQ(params[i].name, kCases[i].name) << kCases[i].arg;
    EXPECT_EQ(params[i].value, kCases[i].value) << kCases[i].arg;
  }
}

TEST(MainParams, ValuesByPositionAndName) {
  ScopedRuntime rt;
  // Two parameters share the name PASTA and differ only in prefix and value, so the lookups below
  // show which one is chosen.
  ui_state().params = parse_main_params({"07", "--pasta=C:\\DADOS", "/pasta=D:\\X"});
  EXPECT_EQ(GETMAINVALUE(2), "C:\\DADOS");
  // A position past the last of the three parameters gives an empty text, not an error.
  EXPECT_EQ(GETMAINVALUE(4), "");
  // The name is matched in any case, and without a prefix the first match wins: "--" comes before
  // "/".
  EXPECT_EQ(GETMAINVALUE("Pasta"), "C:\\DADOS");
  EXPECT_EQ(GETMAINVALUE("PASTA", "/"), "D:\\X");
  EXPECT_EQ(GETMAINVALUE("PASTA", "#"), "");
  EXPECT_EQ(GETMAINPARAM().size(), 3u);
}

// A missing value takes the given default or, for some types, an empty value of that type; what
// cannot be settled raises an error.
TEST(DefaultValue, MissingValuesAndTypeErrors) {
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(5), "N", "nVal", "5").as_number(), 5);
  // With no default either, type C gives ten blanks; L, D and A below give false, the empty date
  // and an array. N has no such fallback, as the second error case shows.
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(), "C", "cTxt").as_text(), "          ");
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(), "L", "lOk").as_logical(), false);
  EXPECT_EQ(_DEFAULTVALUE(Value(), Value(), "D", "dIni").as_date(), Date{});
  EXPECT_TRUE(_DEFAULTVALUE(Value(), Value(), "A", "aLis").is_array());
  // Each letter of the type list is an accepted type, so a text passes "CN".
  EXPECT_EQ(_DEFAULTVALUE(Value("x"), Value(), "CN", "uVal").as_text(), "x");

  struct Case {
    Value value;
    Value default_value;
    const char* types;
    const char* default_text;
    const char* description;
  };
  // The letter in the first <> pair after "error" is the type found. With a nil value it is the
  // default's type, so Value(1) against C reports N; with both nil it is U. An empty type list is
  // worded as "Any Value".
  const Case kCases[] = {
      {Value(), Value(), "", "", "<uArg> Value type error <U> Required Type <Any Value> "},
      {Value(), Value(), "N", "nPad", "<uArg and nPad> Value type error <U> Required Type <N> "},
      {Value("abc"), Value(), "N", "", "<uArg> Value type error <C> Required Type <N> "},
      {Value("abc"), Value(), "ND", "0", "<uArg:=0> Value type error <C> Required Type <ND> "},
      {Value(), Value(1), "C", "1", "<uArg:=1> Value type error <N> Required Type <C> "},
  };
  for (const auto& c : kCases) {
    try {
      _DEFAULTVALUE(c.value, c.default_value, c.types, "uArg", c.default_text);
      // Reached only when nothing was thrown; it is not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error for " << c.description;
    } catch (const BaseError& e) {
      EXPECT_STREQ(e.what(), c.description);
      EXPECT_EQ(e.subsystem(), "BASE");
      EXPECT_EQ(e.code(), 1127);
      EXPECT_NE(e.operation().find("DefaultValue"), std::string::npos) << e.operation();
    }
  }
}

TEST(TextUtilities, SplittingAndJoining) {
  struct Case {
    const char* text;
    const char* separator;
    // 0 keeps the parts found; another size forces the length: "a,b" at 4 is filled with two empty
    // texts, and "a,b,c" at 2 loses "c".
    int size;
    std::vector<std::string> parts;
  };
  const Case kCases[] = {
      {"a;b;", ";", 0, {"a", "b"}},  // a trailing separator adds nothing
      {";a", ";", 0, {"a"}},         // one leading separator is dropped
      {"a,,b", ",", 0, {"a", "", "b"}},
      {"", ",", 0, {}},
      {"a,b", ",", 4, {"a", "b", "", ""}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"um||dois", "||", 0, {"um", "dois"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(STRINGARRAY(c.text, c.separator, c.size), c.parts) << c.text;

  // Elements of mixed types are joined as their plain texts: 12 without leading blanks and true as
  // T.
  const Value list = Value::array({Value("a"), Value(12), Value(true)});
  EXPECT_EQ(ARRAYSTRING(list), "a,12,T");
  EXPECT_EQ(ARRAYSTRING(list, " - "), "a - 12 - T");
}

TEST(TextUtilities, SearchingAndFiltering) {
  EXPECT_EQ(STRINGBETWEEN("<nome>Ana</nome>", "<nome>", "</nome>"), "Ana");
  // Without the closing mark there is no match, so the rest of the text is not returned.
  EXPECT_EQ(STRINGBETWEEN("<nome>Ana", "<nome>", "</nome>"), "");
  // The literal is converted first because the function works on the single-byte code page 850 and
  // not on the source's own encoding.
  EXPECT_EQ(STRINGACCENT(cp850("Ação Ótima Índia Ünica Ñandu èê")), "Acao Otima India Unica Nandu ee");
  EXPECT_EQ(STRINGVALID("123.456.789-09", "0123456789"), "12345678909");
  // Both numbers are positions counted from 1, the last one included: 2 to 4 is "bcd", whereas a
  // length of 4 would give "bcde".
  EXPECT_EQ(STRINGSPLIT("abcdef", 2, 4), "bcd");
  EXPECT_EQ(STRINGRANGE('a', 'e'), "abcde");
  // Character codes work as limits too: 48 to 50 are the digits 0 to 2.
  EXPECT_EQ(STRINGRANGE(48, 50), "012");
  struct Count {
    const char* text;
    const char* part;
    int count;
  };
  // In "abab" the match covers characters 1 and 2 and character 3 is skipped, which leaves only
  // "b": the count is 1, not 2. An empty part counts as 0 rather than matching everywhere.
  const Count kCounts[] = {
      {"a,b,c", ",", 2}, {"", ",", 0}, {"abc", "", 0},
      {"aaaa", "a", 2},   // the search resumes one character past each match
      {"abab", "ab", 1},
  };
  for (const auto& c : kCounts) EXPECT_EQ(STRINGCOUNT(c.text, c.part), c.count) << c.text;
}

TEST(ValueUtilities, TextsInfoAndMaxima) {
  EXPECT_EQ(VALUES(Value(1234.5), "@E 9,999.99"), "1.234,50");
  // A block is run and its result shown; an array, below, has no text of its own.
  EXPECT_EQ(VALUES(Value(Callable([](std::span<const Value>) { return Value("bloco"); }))), "bloco");
  EXPECT_EQ(VALUES(Value::array()), "");
  const Value parts[] = {Value("a"), Value(make_date(2024, 5, 31)), Value(false)};
  EXPECT_EQ(VALUESS(parts), "a31/05/2024F");
  EXPECT_EQ(VALUEINFO(Value("x")), "Type: C (x)");
  EXPECT_EQ(VALUEINFO(Value::array(3)), "Array: 3");
  EXPECT_EQ(VALUEINFO(Value()), "Type: U");
  // The length is that of the text under the picture: 5 has one digit, but "999" makes it three
  // wide.
  EXPECT_EQ(LENU(Value(5), "999"), 3);

  const Value numbers[] = {Value(), Value(3), Value(7), Value(), Value(5)};
  EXPECT_EQ(MAXVALUE(numbers).as_number(), 7);
  const Value texts[] = {Value("abc"), Value("abd"), Value("ab")};
  EXPECT_EQ(MAXVALUE(texts).as_text(), "abd");
  EXPECT_TRUE(MAXVALUE(std::span<const Value>()).is_nil());

  // The list is const, yet it grows below: the constness covers the Value and not the array it
  // refers to. The result is a position from 1, or 0 when the element was missing and has been
  // appended.
  const Value list = Value::array({Value("Ana"), Value(2)});
  EXPECT_EQ(ASCANADD(list, Value("ANA")), 1);  // texts compared in upper case
  EXPECT_EQ(ASCANADD(list, Value(2)), 2);
  EXPECT_EQ(ASCANADD(list, Value("Bia")), 0);  // appended
  EXPECT_EQ(list.as_array()->size(), 3u);
  // With false the case counts, so "BIA" does not match the "Bia" added above and becomes a fourth
  // element.
  EXPECT_EQ(ASCANADD(list, Value("BIA"), false), 0);
  EXPECT_EQ(list.as_array()->size(), 4u);
}

TEST(ValueUtilities, ParityDatesAndTimes) {
  EXPECT_TRUE(ISODD(3));
  EXPECT_FALSE(ISODD(-4));
  EXPECT_EQ(DATEBR(make_date(2024, 5, 31)), "31/05/2024");
  EXPECT_EQ(DATEBR(make_date(2024, 5, 31), false), "31/05/24");
  // 10 * 3600 + 20 * 60 + 30 = 37230.
  EXPECT_EQ(TIMESECONDS("10:20:30"), 37230);
  // Red is the lowest byte and blue the highest, the order of a Windows colour value.
  EXPECT_EQ(RGB(1, 2, 3), 1 + 2 * 256 + 3 * 65536);
}

TEST(SystemErrors, Descriptions) {
  struct Case {
    // The errno of the system, which mostly differs from the number shown: EACCES is 13 on Linux
    // and appears as 5, EEXIST is 17 and appears as 80.
    int linux_errno;
    const char* text;
  };
  // The number 39 occurs twice with different texts: ENOSPC is translated to it, while ENOTEMPTY
  // is 39 on Linux itself. The text therefore has to follow the errno and not the number shown.
  const Case kCases[] = {
      {0, ""},
      {ENOENT, "[ Erro 2 ] Arquivo nao encontrado."},
      {EACCES, "[ Erro 5 ] Acesso nao permitido."},
      {EBUSY, "[ Erro 32 ] Violacao de compartilhamento."},
      {EAGAIN, "[ Erro 33 ] Tentativa de acessar um arquivo bloqueado."},
      {EEXIST, "[ Erro 80 ] Arquivo ja existe."},
      {ENOSPC, "[ Erro 39 ] Disco cheio."},
      {ENOTEMPTY, "[ Erro 39 ] indefinido"},  // no such code: the errno itself
  };
  for (const auto& c : kCases) EXPECT_EQ(OSDESCRIPTION(c.linux_errno), c.text) << c.linux_errno;
}

TEST(Folders, EveryLevelIsCreated) {
  ScopedRuntime rt;
  const std::string root = rt.folder().string();
  sys::testing::EnvGuard drive("KV_DRIVE_C", root.c_str());
  EXPECT_EQ(MAKEDIRALL("C:\\A\\B\\C\\"), 0);
  EXPECT_TRUE(fs::is_directory(root + "/A/B/C"));
  EXPECT_EQ(MAKEDIRALL("C:\\A\\B"), 0);  // existing levels are fine
  // A plain file named like a level cannot be entered or replaced by a folder, so the call must
  // report an error; 80 is also the number shown for EEXIST in the table of system errors.
  sys::testing::write_text(root + "/F", "a file where a level should be");
  EXPECT_EQ(MAKEDIRALL("C:\\F\\X"), 80);
}

TEST(ObjectInfo, MethodsAndDataDescendingIntoObjects) {
  struct Bar : Inspectable {
    std::string class_name() const override { return "LSTATUSBAR"; }
    std::vector<std::string> method_names() const override { return {"draw"}; }
    std::vector<ObjectData> data() const override { return {{"nSB", Value(3)}}; }
  } bar;
  struct Window : Inspectable {
    const Bar* bar;
    std::string class_name() const override { return "LDIALOG"; }
    std::vector<std::string> method_names() const override { return {"new", "close"}; }
    // The status bar member has a nil value and a pointer: the pointer decides, so it is listed by
    // class and then opened, not shown as "Type: U".
    std::vector<ObjectData> data() const override {
      return {{"cTitle", Value("Aviso")}, {"oStatusBar", Value(), bar}};
    }
  } window;
  // Has to be set before the first OBJECTINFO, because data() hands this pointer on and the
  // listing follows it.
  window.bar = &bar;
  EXPECT_EQ(OBJECTINFO(window, 1),
            (std::vector<std::string>{"LDIALOG - Method:   1 new", "LDIALOG - Method:   2 close"}));
  // The lines of the inner object come right after the member that holds it, and their numbering
  // starts again at 1.
  EXPECT_EQ(OBJECTINFO(window, 2),
            (std::vector<std::string>{
                "LDIALOG - Data  :   1 cTitle                         = Type: C (Aviso)",
                "LDIALOG - Data  :   2 oStatusBar                     = Class: LSTATUSBAR",
                "LSTATUSBAR - Data  :   1 nSB                            = Type: N (         3)"}));
  // Two methods and two data lines of the window, plus one of each for the bar.
  EXPECT_EQ(OBJECTINFO(window).size(), 6u);  // the inner object with its method too
}

TEST(RunCmd, ProgramsOnThePathStartWithoutWaiting) {
  // The program ignores its arguments, so the quoted one with a blank only has to be accepted when
  // the program is started.
  EXPECT_TRUE(RUNCMD("true", "-x \"a b\""));
  EXPECT_FALSE(RUNCMD("   "));
}

// Adds nothing to ToolkitTest; the tests that need a ready form use FormHelpersTest instead.
class UiTest : public ToolkitTest {};

TEST_F(UiTest, PushedKeysAreReadFirst) {
  RT().vars.assign("A", Value("   "));
  GetList gets{Get::variable(1, 0, "A")};
  // The pushed keys have to come before the scripted Enter: were Enter read first, the input would
  // be left with its three blanks.
  term.push_key('o');
  term.push_key('k');
  device.key(K_ENTER);
  EXPECT_TRUE(READ(gets));
  EXPECT_EQ(RT().vars.get("A").as_text(), "ok ");
}

TEST_F(UiTest, ForceKeyEmptiesTheKeyboard) {
  term.push_key(K_ENTER);
  // Neither the Enter pushed before nor the keys passed here may be left waiting, hence the two
  // zero results below.
  FORCEKEY({'a', 'b', K_ESC});
  EXPECT_EQ(term.next_key(), 0);
  EXPECT_EQ(term.inkey(), 0);
}

TEST_F(UiTest, HotKeyStackSavesAndGivesBack) {
  // Each handler adds its own decimal digit, so the sum tells which ones ran: 11 means F2 once,
  // Alt-O once and F3 not at all.
  int ran = 0;
  term.set_key(K_F2, [&](int) { ++ran; });
  term.set_key(K_ALT_O, [&](int) { ran += 10; });
  // Saves the whole set of bindings and leaves none active, until SETKEYON puts the set back.
  SETKEYOFF();
  EXPECT_FALSE(term.hot_key(K_F2));
  EXPECT_FALSE(term.hot_key(K_ALT_O));
  // Bound after the save, so giving back the saved set must remove it rather than merge it in.
  term.set_key(K_F3, [&](int) { ran += 100; });
  SETKEYON();
  EXPECT_TRUE(term.hot_key(K_F2));
  EXPECT_TRUE(term.hot_key(K_ALT_O));
  EXPECT_FALSE(term.hot_key(K_F3));  // the set saved last, exactly

  device.key(K_F2);
  // HOTKEY returns the key it read and has run its handler, which shows that the handler itself
  // came back and not just a mark that the key is bound.
  EXPECT_EQ(HOTKEY(), K_F2);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(SETKEYEVAL(K_ALT_O, true));
  EXPECT_EQ(ran, 11);
  // A key without a handler runs nothing and gives false.
  EXPECT_FALSE(SETKEYEVAL(K_F9));
}

TEST_F(UiTest, KeyMoveDrivesTheGrid) {
  // Every move appends its word, so one string shows both which method each key reached and in
  // what order.
  struct Recorder : GridMoves {
    std::string moves;
    void down() override { moves += "down "; }
    void up() override { moves += "up "; }
    void page_down() override { moves += "pgdn "; }
    void page_up() override { moves += "pgup "; }
    void go_top() override { moves += "top "; }
    void go_bottom() override { moves += "bottom "; }
    void right() override { moves += "right "; }
    void left() override { moves += "left "; }
    void home() override { moves += "home "; }
    void end() override { moves += "end "; }
    void pan_left() override { moves += "panleft "; }
    void pan_right() override { moves += "panright "; }
    void pan_home() override { moves += "panhome "; }
    void pan_end() override { moves += "panend "; }
  } grid;
  // The order of the keys must match the words expected below. The last two, 1014 and 1015, move
  // up and down like the arrows.
  for (int key : {K_DOWN, K_UP, K_PGDN, K_PGUP, K_CTRL_PGUP, K_CTRL_PGDN, K_RIGHT, K_LEFT, K_HOME,
                  K_END, K_CTRL_LEFT, K_CTRL_RIGHT, K_CTRL_HOME, K_CTRL_END, 1014, 1015})
    EXPECT_TRUE(KEYMOVE(grid, key)) << key;
  EXPECT_EQ(grid.moves,
            "down up pgdn pgup top bottom right left home end panleft panright panhome panend up down ");
  // Enter is not a move; false tells the caller that the key is still to be handled.
  EXPECT_FALSE(KEYMOVE(grid, K_ENTER));
}

TEST_F(UiTest, ScreenStackGivesBackCellsAndState) {
  term.write(0, 0, "original", "W/N");
  term.set_cursor(3, 4);
  // Saves the cells of the rectangle together with the cursor, the colours and the insert mode.
  // All of them are changed next, so each check after SCREENR needs a real restore.
  SCREENS(0, 0, 1, 20);
  READINSERT(true);
  term.write(0, 0, "changed!", "GR+/B");
  term.set_colors("GR+/B");
  term.set_cursor(9, 9);
  SCREENR();
  // A dump starts every row with a line break and drops trailing blanks, so 21 columns come back
  // as just the word.
  EXPECT_EQ(term.dump(0, 0, 0, 20), "\noriginal");
  // 0x07 is W on N: the attributes return with the characters.
  EXPECT_EQ(term.cell(0, 0).attr, 0x07);
  EXPECT_EQ(term.cursor_row(), 3);
  EXPECT_EQ(term.cursor_col(), 4);
  // The colour in force at the save; the colour passed to write applied to that text alone.
  EXPECT_EQ(term.colors(), "N/W");
  EXPECT_FALSE(READINSERT());
  SCREENR();  // nothing left: nothing happens
}

TEST_F(UiTest, ScreenArrayAndColourBox) {
  term.write(2, 10, "abc");
  term.write(3, 10, "def");
  // One text for each row of the saved rectangle; without an argument the whole screen is used,
  // which has 25 rows.
  EXPECT_EQ(SCREENARRAY(term.save({2, 10, 3, 12})), (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(SCREENARRAY().size(), 25u);

  COLORBOX(5, 5, 8, 12, "W/B");
  EXPECT_EQ(term.dump(5, 5, 8, 12), R"(
┌──────┐
│      │
│      │
└──────┘)");
  // The high digit 1 is the blue background; the low digit is the line's colour: F bright white, 8
  // dark grey, 7 the W of "W/B".
  EXPECT_EQ(term.cell(5, 5).attr, 0x1F);   // top and left lit
  EXPECT_EQ(term.cell(6, 5).attr, 0x1F);
  EXPECT_EQ(term.cell(6, 12).attr, 0x18);  // right and bottom shaded
  EXPECT_EQ(term.cell(8, 8).attr, 0x18);
  EXPECT_EQ(term.cell(6, 8).attr, 0x17);   // the inside in the box's colour
}

TEST_F(UiTest, ColourIndexAndMouseArea) {
  // Elements count from 1 and empty ones count too, so GR+/B is the fifth. The second argument
  // picks the whole pair (0), the foreground (1) or the background (2).
  EXPECT_EQ(COLORINDEX(2, 0, "W/N,N/W,,,GR+/B"), "N/W");
  EXPECT_EQ(COLORINDEX(5, 1, "W/N,N/W,,,GR+/B"), "GR+");
  EXPECT_EQ(COLORINDEX(5, 2, "W/N,N/W,,,GR+/B"), "B");
  EXPECT_EQ(COLORINDEX(9, 0, "W/N,N/W"), "");
  // Without a colour text the terminal's current colours are used.
  term.set_colors("W+/R,N/W");
  EXPECT_EQ(COLORINDEX(1), "W+/R");

  term.set_event_mask(INKEY_ALL);
  device.click(5, 10);
  // Reads until nothing waits, so that the click at row 5, column 10 has been taken before the
  // areas are tested against it.
  while (term.inkey() != 0) {
  }
  EXPECT_TRUE(MOUSEAREA(5, 8, std::nullopt, std::nullopt, Value("abc")));  // 8 to 11
  EXPECT_FALSE(MOUSEAREA(5, 11));                                          // 11 to 13
  // The edges belong to the area: column 10 lies inside 10 to 10.
  EXPECT_TRUE(MOUSEAREA(4, 10, 6, 10));
}

// Three inputs where B may not stay empty.
class FormHelpersTest : public ToolkitTest {
 protected:
  // Gives fresh inputs on rows 1 to 3, each three characters wide because its variable holds three
  // blanks. The rule on B counts blanks as empty.
  GetList form() {
    GetList gets;
    for (const char* name : {"A", "B", "C"}) {
      RT().vars.assign(name, Value("   "));
      gets.push_back(Get::variable(static_cast<int>(gets.size()) + 1, 0, name));
    }
    gets[1].valid = [](Get& g) { return !EMPTY(g.var_get()); };
    return gets;
  }
};

TEST_F(FormHelpersTest, WriteAndKillFromAHotKey) {
  GetList gets = form();
  term.set_key(K_F2, [](int) { GETWRITE(); });
  device.type("x");
  device.key(K_F2);
  // B is still empty here, but the read ends all the same: leaving from A does not run B's rule.
  READ(gets);
  EXPECT_EQ(RT().vars.get("A").as_text(), "x  ");
  EXPECT_EQ(LASTKEY(), K_CTRL_W);

  term.set_key(K_F3, [](int) { GETLISTKILL(); });
  // The second read starts again at A, so Enter moves on to B before "y" is typed.
  device.key(K_ENTER);
  device.type("y");
  device.key(K_F3);
  READ(gets);
  EXPECT_EQ(RT().vars.get("B").as_text(), "y  ");  // assigned before the hot key ran
  EXPECT_EQ(LASTKEY(), K_ESC);
  EXPECT_TRUE(device.script_done());
}

TEST_F(FormHelpersTest, PerformFindsTheFirstFailingInput) {
  GetList gets = form();
  // The result is the position of the failing input counted from 1, and 0 when none fails.
  EXPECT_EQ(READPERFORM(gets), 2);
  std::vector<std::string> seen;
  // The rule on C records the variable name it sees, which shows that READPERFORM makes each input
  // the current one while checking it.
  gets[2].valid = [&](Get&) {
    seen.push_back(READVAR());
    return true;
  };
  gets[1].when = [](Get&) { return false; };  // closed inputs are not checked
  EXPECT_EQ(READPERFORM(gets), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"C"});
  // The input made current for the check must not remain so afterwards.
  EXPECT_EQ(GETACTIVE(), nullptr);
}

TEST_F(FormHelpersTest, ModalPerformRestartsAtTheFailingInput) {
  GetList gets = form();
  device.type("x");
  device.key(K_PGDN);  // ends the read with B still empty
  device.type("y");    // the read starts again at B
  // The first Enter leaves B and the second leaves C, the last input, which ends the read. A
  // restart at A would have put "y" into the wrong variable.
  device.keys({K_ENTER, K_ENTER});
  READMODALPERFORM(gets);
  EXPECT_EQ(RT().vars.get("B").as_text(), "y  ");
  EXPECT_TRUE(device.script_done());
}

TEST_F(FormHelpersTest, UndoEmptyAndRequiredFill) {
  GetList gets = form();
  bool empty_before = false, empty_after = true;
  term.set_key(K_F4, [&](int) {
    empty_before = GETEMPTY();
    GETUNDO();
    empty_after = GETEMPTY();
  });
  // GETFILL serves as the rule itself: it refuses an empty input and shows a dialog, which takes
  // the second Enter of the script.
  gets[0].valid = [](Get&) { return GETFILL(); };
  device.type("q");
  device.key(K_F4);      // "q" assigned, then undone: A is empty again
  device.key(K_ENTER);   // refused: the button dialog asks for a value
  device.key(K_ENTER);   // its button
  device.type("z");
  // With A filled, PgDn ends the whole read although B is empty; only the performing read above
  // would go back to it.
  device.key(K_PGDN);
  READ(gets);
  EXPECT_FALSE(empty_before);
  EXPECT_TRUE(empty_after);
  EXPECT_EQ(RT().vars.get("A").as_text(), "z  ");
  EXPECT_TRUE(device.script_done());
}

}  // namespace
}  // namespace kv
