// Tests of the way out after an unexpected error: the call context that survives the
// unwinding, error.log with what failed and where, the tables closed through the storage
// hook, QUITTOOS ending the process, the UI set-up and the error-log viewer starting the
// configured editor with line numbers.
#include "toolkit/errorlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/test_support.h"
#include "term/keys.h"
#include "toolkit/defaults.h"
#include "toolkit/startui.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

void innermost() {
  CallContext here("CALCULA_IMPOSTO");
  throw RtError("Tipo de dado inválido");
}

void middle() {
  CallContext here("SALVATUDO");
  innermost();
}

void outer() {
  CallContext here("MAIN");
  middle();
}

std::vector<std::string> procedures(const std::vector<CallFrame>& frames) {
  std::vector<std::string> out;
  for (const auto& f : frames) out.push_back(f.procedure);
  return out;
}

TEST(CallContextTest, TheStackSurvivesTheUnwinding) {
  ScopedRuntime rt;
  {
    CallContext running("MENUSELECT");
    EXPECT_EQ(procedures(STACKLIST()), std::vector<std::string>{"MENUSELECT"});
    try {
      outer();
    } catch (const RtError&) {
      EXPECT_EQ(procedures(STACKLIST()),
                (std::vector<std::string>{"CALCULA_IMPOSTO", "SALVATUDO", "MAIN", "MENUSELECT"}));
      EXPECT_EQ(procedures(STACKLIST(3)), (std::vector<std::string>{"MAIN", "MENUSELECT"}));
      EXPECT_EQ(STACKLIST().front().file, "toolkit/errorlog_test.cpp");
    }
    // The error was handled here: the next call starts a clean stack.
    { CallContext next("GTELA"); }
    EXPECT_EQ(procedures(STACKLIST()), std::vector<std::string>{"MENUSELECT"});
  }
  EXPECT_TRUE(STACKLIST().empty());
}

TEST(CallContextTest, UnexpectedErrorWritesTheLogAndClosesTheTables) {
  ScopedRuntime rt;
  int closed = 0;
  set_close_tables_hook([&] { ++closed; });
  std::string path;
  try {
    outer();
  } catch (const std::exception& e) {
    path = unexpected_error(e);
  }
  ASSERT_EQ(path, (rt.folder() / "error.log").string());
  EXPECT_EQ(closed, 1);
  const std::string log = sys::testing::read_text(path);
  EXPECT_NE(log.find("---- Erro inesperado em 15/03/2024 10:00:00\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Erro: Tipo de dado inválido\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Onde: CALCULA_IMPOSTO (toolkit/errorlog_test.cpp:"), std::string::npos)
      << log;
  EXPECT_NE(log.find("Pilha de chamadas:\n   CALCULA_IMPOSTO"), std::string::npos) << log;
  EXPECT_NE(log.find("\n   MAIN ("), std::string::npos) << log;

  // A second error is appended, with the library error's own data.
  try {
    _DEFAULTVALUE(Value("x"), Value(), "N", "nValor");
  } catch (const std::exception& e) {
    unexpected_error(e);
  }
  const std::string both = sys::testing::read_text(path);
  EXPECT_EQ(both.rfind(log, 0), 0u);
  EXPECT_NE(both.find("Subsistema: BASE 1127\n"), std::string::npos) << both;
  EXPECT_NE(both.find("Onde: (sem procedimento marcado)"), std::string::npos) << both;
  EXPECT_EQ(closed, 2);

  // A link planted at the log's name in the shared work folder: the report goes nowhere
  // (the program's last words say it could not be written) and the link's target, or the
  // place a dangling one names, is never written.
  const fs::path victim = rt.folder() / "alheio.txt";
  sys::testing::write_text(victim.string(), "de outro");
  for (const fs::path& target : {victim, rt.folder() / "nao-existe.txt"}) {
    fs::remove(path);
    fs::create_symlink(target, path);
    try {
      outer();
    } catch (const std::exception& e) {
      EXPECT_EQ(unexpected_error(e), "") << target;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path)));
    EXPECT_FALSE(fs::exists(rt.folder() / "nao-existe.txt"));
  }
  EXPECT_EQ(sys::testing::read_text(victim.string()), "de outro");
  EXPECT_EQ(closed, 4);
}

TEST(QuitToOs, ClosesTheTablesAndEndsWithTheCode) {
  ScopedRuntime rt;
  const auto marker = rt.folder() / "closed";
  set_close_tables_hook([marker] { sys::testing::write_text(marker.string(), "ok"); });
  EXPECT_EXIT(QUITTOOS(3), ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(fs::exists(marker));
}

TEST(UiSetup, ParametersCtrlOAndTheCursor) {
  test::TestScreen screen(false);
  INITUI({"07", "--pasta=C:\\DADOS"});
  EXPECT_EQ(GETMAINVALUE("PASTA", "--"), "C:\\DADOS");
  EXPECT_TRUE(screen.term.hot_key(K_CTRL_O));
  EXPECT_EQ(screen.term.window_count(), 1);  // the main window
  screen.term.set_key(K_CTRL_O, {});
  UISETUP();  // once per run
  EXPECT_FALSE(screen.term.hot_key(K_CTRL_O));
  EXITUI();
  EXPECT_EQ(screen.term.cursor_shape(), term::SC_NORMAL);
}

TEST(ErrorLogViewer, OpensTheSourcesOfTheStackAndTheLog) {
  test::TestScreen screen;
  const std::string root = screen.runtime.folder().string();
  // An "editor" that only notes how it was called.
  const std::string editor = root + "/editor";
  sys::testing::write_text(editor, "#!/bin/sh\necho \"$@\" >> \"" + root + "/calls\"\n");
  fs::permissions(editor, fs::perms::owner_all);
  fs::create_directories(root + "/fontes");
  sys::testing::write_text(root + "/fontes/errorlog_test.cpp", "source");
  sys::testing::write_text(root + "/error.log", "old error");
  sys::testing::EnvGuard ui_editor("UI_EDITOR", (editor + " $+").c_str());
  sys::testing::EnvGuard sources("UI_PATHSOURCE", ("/nada;" + root + "/fontes").c_str());

  CallContext here("VIEWER_TEST");
  const int line = STACKLIST().front().line;
  VIEWERRORLOG();
  EXPECT_EQ(sys::testing::read_text(root + "/calls"), "+" + std::to_string(line) + " " + root +
                                                          "/fontes/errorlog_test.cpp\n" + root +
                                                          "/error.log\n");
}

// Ctrl-O answers even when nothing was ever logged: the box says there is no log, and no
// editor is started (without one on the machine, the box says the same).
TEST(ErrorLogViewer, NoLogIsTold) {
  for (const bool editor_exists : {true, false}) {
    test::TestScreen screen;
    const std::string root = screen.runtime.folder().string();
    const std::string editor = root + "/editor";
    sys::testing::write_text(editor, "#!/bin/sh\necho \"$@\" >> \"" + root + "/calls\"\n");
    fs::permissions(editor, fs::perms::owner_all);
    sys::testing::EnvGuard ui_editor("UI_EDITOR",
                                     editor_exists ? editor.c_str() : "editor-que-nao-existe");
    screen.device.key(K_ENTER);
    VIEWERRORLOG();
    EXPECT_EQ(RT().vars.get("CTEXT1").as_text(),
              cp1252("Não há error.log na pasta de trabalho: nenhum erro registrado."))
        << editor_exists;
    EXPECT_TRUE(screen.device.script_done()) << editor_exists;
    EXPECT_FALSE(fs::exists(root + "/calls")) << editor_exists;
  }
}

TEST(ErrorLogViewer, MissingEditorIsReported) {
  test::TestScreen screen;
  sys::testing::EnvGuard ui_editor("UI_EDITOR", "editor-que-nao-existe");
  screen.device.key(K_ENTER);
  sys::testing::write_text((screen.runtime.folder() / "error.log").string(), "x");
  VIEWERRORLOG();
  EXPECT_NE(RT().vars.get("CTEXT1").as_text().find("Editor"), std::string::npos);
  EXPECT_TRUE(screen.device.script_done());
}

}  // namespace
}  // namespace kv
