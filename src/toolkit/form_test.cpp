// Tests of READ on the memory terminal: a form with pictures and rules read by scripted
// keys and compared with the screen and the variables it leaves; the moves between
// inputs with WHEN and VALID; how Esc, PgDn, READEXIT and Enter on the last input end a
// read; hot keys and menu clicks during a read; and nested reads.
#include "toolkit/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/memory.h"
#include "toolkit/messages.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    RT().terminal = &mt.term;
    mt.term.set_colors("W/N,N/W,N,N,W/N");
  }

  // Three five-character inputs A, B, C on rows 1-3 that log their rules.
  GetList logged_form() {
    GetList gets;
    for (const char* name : {"A", "B", "C"}) {
      RT().vars.assign(name, Value("     "));
      Get get = Get::variable(static_cast<int>(gets.size()) + 1, 0, name);
      get.valid = [this](Get& g) {
        log.push_back(g.name);
        return true;
      };
      gets.push_back(get);
    }
    return gets;
  }

  ScopedRuntime rt;
  term::MemoryTerminal mt;
  std::vector<std::string> log;
};

TEST_F(FormTest, FormWithPicturesAndRules) {
  RT().vars.assign("NOME", Value(std::string(20, ' ')));
  RT().vars.assign("CPF", Value(std::string(11, ' ')));
  RT().vars.assign("VALOR", Value(0.0));
  RT().vars.assign("NASC", Value(Date{}));
  RT().vars.assign("ATIVO", Value("N"));
  const char* labels[] = {"Nome:", "CPF:", "Valor:", "Nasc.:", "Ativo:"};
  for (int i = 0; i < 5; ++i) mt.term.write(2 + i, 0, labels[i]);

  GetList gets{Get::variable(2, 10, "NOME", "@!"), Get::variable(3, 10, "CPF", "@R 999.999.999-99"),
               Get::variable(4, 10, "VALOR", "@E 999,999.99"), Get::variable(5, 10, "NASC", "@D"),
               Get::variable(6, 10, "M->ATIVO", "!")};
  int refused = 0;
  gets[4].valid = [&](Get& g) {
    const std::string v = g.var_get().as_text();
    if (v == "S" || v == "N") return true;
    ++refused;
    return false;
  };
  display_gets(gets);

  mt.device.type("maria silva");
  mt.device.key(K_ENTER);
  mt.device.type("12345678909");
  mt.device.key(K_ENTER);
  mt.device.type("1500,5");
  mt.device.key(K_ENTER);
  mt.device.type("31022024");  // no such date: the input stays, and says why
  mt.device.keys({K_ENTER, K_ENTER});
  mt.device.type("29022024");
  mt.device.key(K_ENTER);
  mt.device.type("x");  // refused by the rule
  mt.device.key(K_ENTER);
  mt.device.type("s");  // accepted; the last input ends the read
  mt.device.key(K_ENTER);

  EXPECT_TRUE(READ(gets));
  EXPECT_TRUE(mt.device.script_done());
  EXPECT_EQ(RT().vars.get("CTEXT1").as_text(),
            cp1252("Data inválida. Informe o dia, o mês e o ano (dd/mm/aaaa)."));
  EXPECT_EQ(mt.term.dump(2, 0, 6, 40), R"(
Nome:     MARIA SILVA
CPF:      123.456.789-09
Valor:      1.500,50
Nasc.:    29/02/2024
Ativo:    S)");
  EXPECT_EQ(RT().vars.get("NOME").as_text(), "MARIA SILVA         ");
  EXPECT_EQ(RT().vars.get("CPF").as_text(), "12345678909");
  EXPECT_EQ(RT().vars.get("VALOR").as_number(), 1500.5);
  EXPECT_EQ(RT().vars.get("NASC").as_date(), make_date(2024, 2, 29));
  EXPECT_EQ(RT().vars.get("ATIVO").as_text(), "S");
  EXPECT_EQ(refused, 1);
  EXPECT_FALSE(mt.device.beeps().empty());  // the impossible date was signalled
  EXPECT_TRUE(UPDATED());
  EXPECT_EQ(LASTKEY(), K_ENTER);
}

TEST_F(FormTest, WhenSkipsAnInputInTheDirectionOfTheMove) {
  GetList gets = logged_form();
  gets[1].when = [this](Get&) {
    log.push_back("when B");
    return false;
  };
  mt.device.keys({K_ENTER, K_UP, K_PGDN});
  EXPECT_FALSE(READ(gets));
  EXPECT_EQ(log, (std::vector<std::string>{"A", "when B", "C", "when B", "A"}));
  EXPECT_EQ(LASTKEY(), K_PGDN);
}

TEST_F(FormTest, EdgesOfTheFormWithAndWithoutReadexit) {
  GetList gets = logged_form();
  mt.device.keys({K_UP, K_DOWN, K_DOWN, K_DOWN, K_ENTER});
  READ(gets);
  // Up on the first input and Down on the last stay; Enter on the last ends the read.
  EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "B", "C", "C"}));

  log.clear();
  READEXIT(true);
  mt.device.keys({K_DOWN, K_UP, K_UP});
  READ(gets);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_TRUE(mt.device.script_done());
}

TEST_F(FormTest, EndingKeys) {
  struct Case {
    std::vector<int> keys;
    const char* a;
    const char* b;
    bool updated;
  };
  const Case kCases[] = {
      {{'x', K_ENTER, 'y', K_ESC}, "x    ", "     ", true},  // Esc drops only what B typed
      {{'x', K_ESC}, "     ", "     ", false},
      {{'x', K_ENTER, 'y', K_PGDN}, "x    ", "y    ", true},  // PgDn keeps everything
      {{'x', K_CTRL_W}, "x    ", "     ", true},
      {{K_ENTER, K_ENTER, 'z', K_CTRL_HOME, 'q', K_PGUP}, "q    ", "     ", true},
  };
  for (const auto& c : kCases) {
    GetList gets = logged_form();
    for (int k : c.keys) mt.device.key(k);
    EXPECT_EQ(READ(gets), c.updated) << c.keys.back();
    EXPECT_EQ(RT().vars.get("A").as_text(), c.a) << c.keys.back();
    EXPECT_EQ(RT().vars.get("B").as_text(), c.b) << c.keys.back();
    EXPECT_TRUE(mt.device.script_done()) << c.keys.back();
  }
}

TEST_F(FormTest, EscIsAnOrdinaryKeyWithEscapeOff) {
  GetList gets = logged_form();
  read_settings().escape = false;
  mt.device.keys({'x', K_ESC, K_ENTER, K_PGDN});
  READ(gets);
  EXPECT_EQ(RT().vars.get("A").as_text(), "x    ");
}

TEST_F(FormTest, HotKeyRunsWithTheTypedValueAssigned) {
  GetList gets = logged_form();
  std::string seen_var, seen_value;
  bool unbound_while_running = false;
  mt.term.set_key(K_F2, [&](int) {
    seen_var = READVAR();
    seen_value = RT().vars.get(seen_var).as_text();
    unbound_while_running = !SETKEYEVAL(K_F2);
    RT().vars.assign(seen_var, Value("ZZZ  "));  // the calculator carrying a result back
  });
  mt.device.type("ab");
  mt.device.keys({K_F2, K_ENTER, K_PGDN});
  EXPECT_TRUE(READ(gets));
  EXPECT_EQ(seen_var, "A");
  EXPECT_EQ(seen_value, "ab   ");
  EXPECT_TRUE(unbound_while_running);
  EXPECT_TRUE(mt.term.hot_key(K_F2));  // the binding stays
  EXPECT_EQ(RT().vars.get("A").as_text(), "ZZZ  ");
  EXPECT_EQ(mt.term.dump(1, 0, 1, 10), "\nZZZ");
}

TEST_F(FormTest, HotKeyIsAnOrdinaryKeyWhileItsActionRuns) {
  GetList gets = logged_form();
  RT().vars.assign("OUTRO", Value("   "));
  mt.term.set_key('*', [&](int) {
    GetList inner{Get::variable(10, 0, "OUTRO")};
    READ(inner);  // here "*" is typed into the input
  });
  mt.device.type("*");
  mt.device.type("a*b");
  mt.device.key(K_ENTER);
  mt.device.key(K_PGDN);
  READ(gets);
  EXPECT_EQ(RT().vars.get("OUTRO").as_text(), "a*b");
  EXPECT_EQ(RT().vars.get("A").as_text(), "     ");
}

TEST_F(FormTest, HotKeyCanEndTheRead) {
  GetList gets = logged_form();
  mt.term.set_key(K_TAB, [](int) { READKILL(); });
  mt.device.type("ab");
  mt.device.keys({K_TAB});
  READ(gets);
  EXPECT_EQ(LASTKEY(), K_TAB);
  EXPECT_EQ(RT().vars.get("A").as_text(), "ab   ");  // assigned before the hot key ran
  EXPECT_TRUE(log.empty());                          // left as Esc: no VALID
}

TEST_F(FormTest, MenuClickDuringAReadKeepsTheInput) {
  GetList gets = logged_form();
  const int menu = mt.term.create_menu();
  mt.term.append_item(menu, 1001, "&Agenda");
  mt.term.set_menu(0, menu);
  int clicked = 0;
  mt.term.set_after_key_hook([&](int key) {
    if (key != K_MENU_EVENT) return key;
    clicked = mt.term.last_menu_event();
    return 0;
  });
  mt.device.type("ab");
  mt.device.choose(1001);
  mt.device.type("c");
  mt.device.key(K_PGDN);
  READ(gets);
  EXPECT_EQ(clicked, 1001);
  EXPECT_EQ(RT().vars.get("A").as_text(), "abc  ");
}

TEST_F(FormTest, NestedReadFromAHotKey) {
  GetList gets = logged_form();
  RT().vars.assign("OUTRO", Value("   "));
  std::string inner_var;
  mt.term.set_key(K_F3, [&](int) {
    GetList inner{Get::variable(10, 0, "OUTRO")};
    inner[0].valid = [&](Get&) {
      inner_var = READVAR();
      return true;
    };
    READ(inner);
  });
  mt.device.type("a");
  mt.device.key(K_F3);
  mt.device.type("q");
  mt.device.key(K_ENTER);  // ends the inner read
  mt.device.type("b");
  mt.device.key(K_PGDN);
  READ(gets);
  EXPECT_EQ(inner_var, "OUTRO");
  EXPECT_EQ(RT().vars.get("OUTRO").as_text(), "q  ");
  EXPECT_EQ(RT().vars.get("A").as_text(), "ab   ");
  EXPECT_EQ(READVAR(), "");
  EXPECT_EQ(GETACTIVE(), nullptr);
}

TEST_F(FormTest, ClickMovesToAnotherInputOrWithinThisOne) {
  GetList gets = logged_form();
  RT().vars.assign("A", Value("abcde"));
  mt.term.set_event_mask(INKEY_ALL);
  mt.device.click(1, 3);  // within A: the cursor goes to the clicked cell
  mt.device.type("X");
  mt.device.click(3, 1);  // on C: A is validated and left
  mt.device.type("c");
  mt.device.key(K_PGDN);
  READ(gets);
  EXPECT_EQ(RT().vars.get("A").as_text(), "abcXe");
  EXPECT_EQ(RT().vars.get("C").as_text(), "c    ");
  EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
}

TEST_F(FormTest, EmptyFormAndAllInputsClosed) {
  GetList none;
  EXPECT_FALSE(READ(none));
  GetList gets = logged_form();
  for (auto& g : gets) g.when = [](Get&) { return false; };
  EXPECT_FALSE(READ(gets));  // nothing can be entered: the read ends at once
  EXPECT_TRUE(log.empty());
}

// Three inputs where B may not stay empty.
class FormHelpersTest : public test::ToolkitTest {
 protected:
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
  READ(gets);
  EXPECT_EQ(RT().vars.get("A").as_text(), "x  ");
  EXPECT_EQ(LASTKEY(), K_CTRL_W);

  term.set_key(K_F3, [](int) { GETLISTKILL(); });
  device.key(K_ENTER);
  device.type("y");
  device.key(K_F3);
  READ(gets);
  EXPECT_EQ(RT().vars.get("B").as_text(), "y  ");  // assigned before the hot key ran
  EXPECT_EQ(LASTKEY(), K_ESC);
  EXPECT_TRUE(device.script_done());
}

// The program starts with the cursor hidden; a form must show it on the input being typed
// into, in the shape of the insert mode, and hide it again afterwards.
TEST_F(FormHelpersTest, TheCursorStandsOnTheInputWhileTheFormReads) {
  GetList gets = form();
  term.set_cursor_shape(term::SC_NONE);
  std::vector<term::Frame> seen;
  term.set_key(K_F4, [&](int) { seen.push_back(term.frame()); });
  device.keys({K_ENTER, K_F4, K_INS, K_F4});
  device.type("y");
  device.keys({K_ENTER, K_ESC});
  READ(gets);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cursor_row, 2 + 1);  // input B on row 2, below the menu line
  EXPECT_EQ(seen[0].cursor_col, 0);
  EXPECT_EQ(seen[0].cursor_shape, term::SC_NORMAL);
  EXPECT_EQ(seen[1].cursor_shape, term::SC_INSERT);
  EXPECT_EQ(term.cursor_shape(), term::SC_NONE);
  EXPECT_EQ(term.frame().cursor_row, -1);
  READINSERT(false);
}

TEST_F(FormHelpersTest, PerformFindsTheFirstFailingInput) {
  GetList gets = form();
  EXPECT_EQ(READPERFORM(gets), 2);
  std::vector<std::string> seen;
  gets[2].valid = [&](Get&) {
    seen.push_back(READVAR());
    return true;
  };
  gets[1].when = [](Get&) { return false; };  // closed inputs are not checked
  EXPECT_EQ(READPERFORM(gets), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"C"});
  EXPECT_EQ(GETACTIVE(), nullptr);
}

TEST_F(FormHelpersTest, ModalPerformRestartsAtTheFailingInput) {
  GetList gets = form();
  device.type("x");
  device.key(K_PGDN);  // ends the read with B still empty
  device.type("y");    // the read starts again at B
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
  gets[0].valid = [](Get&) { return GETFILL(); };
  device.type("q");
  device.key(K_F4);     // "q" assigned, then undone: A is empty again
  device.key(K_ENTER);  // refused: the button dialog asks for a value
  device.key(K_ENTER);  // its button
  device.type("z");
  device.key(K_PGDN);
  READ(gets);
  EXPECT_FALSE(empty_before);
  EXPECT_TRUE(empty_after);
  EXPECT_EQ(RT().vars.get("A").as_text(), "z  ");
  EXPECT_TRUE(device.script_done());
}

}  // namespace
}  // namespace kv
