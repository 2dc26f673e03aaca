// Message and question boxes driven by scripted keys on the memory terminal: every
// AVISOSN type and its answers, the button dialog's layout, clicks and Esc, the MENS
// actions (status bar, progress notice, key waits, prompts) and the error beep.
#include "toolkit/messages.h"

#include <gtest/gtest.h>

#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/button.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/test_support.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class MessageTest : public test::ToolkitTest {
 protected:
  // Native boxes run their own loop: the main window's timer keeps the screen shown
  // during a pause scripted before the answer.
  std::vector<std::string> box_shots;
  // The next native box is kept as shown 100 ms after it opened.
  void watch_next_box() {
    term.set_timer_hook([this](int) {
      box_shots.push_back(term.dump(-1, 0, 25, 79));
      term.kill_timer(0);
    });
    term.set_timer(0, 100);
    device.pause(150);
  }
};

TEST_F(MessageTest, NativeBoxAnswers) {
  struct Case {
    int type;
    std::vector<int> keys;
    const char* answer;
  };
  const Case cases[] = {
      {AV_INFO, {K_ENTER}, ""},
      {AV_PLAIN, {K_ENTER}, "N"},
      {AV_YESNO, {K_ENTER}, "S"},
      {AV_YESNO, {K_RIGHT, K_ENTER}, "N"},
      {AV_YESNO, {'n'}, "N"},
      {AV_YESNOCANCEL, {K_ENTER}, "S"},
      {AV_YESNOCANCEL, {K_RIGHT, K_ENTER}, "N"},
      {AV_YESNOCANCEL, {K_ESC}, "I"},
      {AV_ERROR, {K_ENTER}, ""},
  };
  for (const auto& c : cases) {
    for (int k : c.keys) device.key(k);
    EXPECT_EQ(AVISOSN("Pergunta", c.type).code, c.answer) << "type " << c.type;
  }
  EXPECT_TRUE(device.script_done());
}

TEST_F(MessageTest, NativeBoxShowsTitleAndLinesAndKeepsTheText) {
  watch_next_box();
  device.key(K_ENTER);
  AVISOSN("Linha um;com ponto", AV_ERROR);
  watch_next_box();
  device.key(K_RIGHT);
  device.key(K_ENTER);
  EXPECT_EQ(AVISOSN({"Primeira linha", "Segunda"}, AV_YESNO).code, "N");
  ASSERT_EQ(box_shots.size(), 2u);
  // A semicolon breaks lines only in button dialogs; the title of type 8 is "ERRO".
  EXPECT_NE(box_shots[0].find("ERRO"), std::string::npos);
  EXPECT_NE(box_shots[0].find("Linha um;com ponto"), std::string::npos);
  EXPECT_NE(box_shots[1].find("Aviso"), std::string::npos);
  EXPECT_NE(box_shots[1].find("│   ?   Primeira linha"), std::string::npos);
  EXPECT_NE(box_shots[1].find("│       Segunda"), std::string::npos);
  EXPECT_EQ(RT().vars.get("CTEXT1").as_text(), "Primeira linha\r\nSegunda");
}

TEST_F(MessageTest, ButtonDialogAnswers) {
  struct Case {
    int type;
    std::vector<int> keys;
    const char* code;
    int button;
  };
  const Case cases[] = {
      {AV_SIMNAOFIM, {K_ENTER}, "S", 1},
      {AV_SIMNAOFIM, {K_RIGHT, K_ENTER}, "N", 2},
      {AV_SIMNAOFIM, {K_RIGHT, K_RIGHT, K_ENTER}, "F", 3},
      {AV_SIMNAOFIM, {K_ESC, K_DOWN, K_ENTER}, "N", 2},  // Esc is switched off
      {AV_SIMNAOFIM, {K_LEFT, K_ENTER}, "S", 1},         // Left on the first stays
      {AV_123, {K_DOWN, K_DOWN, K_ENTER}, "3", 3},
      {AV_1TO6, {K_TAB, K_TAB, K_TAB, K_TAB, K_TAB, K_ENTER}, "6", 6},
      {AV_1TO6, {K_RIGHT, K_RIGHT, K_UP, K_ENTER}, "2", 2},
      {9, {K_RIGHT, K_ENTER}, "", 2},
  };
  for (const auto& c : cases) {
    for (int k : c.keys) device.key(k);
    const Answer a = AVISOSN("Escolha", c.type);
    EXPECT_EQ(a.code, c.code) << "type " << c.type;
    EXPECT_EQ(a.button, c.button) << "type " << c.type;
    // The dialog is gone and the main window is active again.
    EXPECT_EQ(term.window_count(), 1);
  }
  EXPECT_TRUE(device.script_done());
}

TEST_F(MessageTest, ButtonDialogLayoutSplitsTheTextAtSemicolons) {
  // Two lines, buttons 36 wide: the window takes rows 8-13 and columns 19-59; the text
  // box starts at (9, 20) and the buttons at row 12 from column 40 - 36 / 2.
  snapshot_on(K_F12, {8, 19, 13, 59});
  device.keys({K_F12, K_ENTER});
  AVISOSN(cp1252("Confirma a exclusão?;Segunda linha"), AV_SIMNAOFIM);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0], R"(

 Confirma a exclusão?
 Segunda linha

      Sim         Não         Fim
)");
}

TEST_F(MessageTest, CallerCaptionsShortOnesCentredOthersKept) {
  snapshot_on(K_F12);
  device.keys({K_F12, K_RIGHT, K_ENTER});
  const Answer a = AVISOSN("Tipo", AV_CAPTIONS, {"Parcial", "Total "});
  EXPECT_EQ(a.code, "2");
  EXPECT_EQ(a.button, 2);
  ASSERT_EQ(snapshots.size(), 1u);
  // Both buttons are 10 wide: " Parcial  " is centred, "Total " keeps its blank on the left.
  EXPECT_NE(snapshots[0].find(" Parcial    Total"), std::string::npos);
  EXPECT_EQ(button_caption("Parcial"), " Parcial  ");
  EXPECT_EQ(button_caption("Total "), "Total     ");
  EXPECT_EQ(button_caption("Ok"), "    Ok    ");
  EXPECT_EQ(button_caption("Confirmar tudo"), "Confirmar tudo");
}

TEST_F(MessageTest, ButtonsThatDoNotFitGoOnARowTwoRowsLower) {
  // Seven buttons of 10: 84 columns do not fit in the widest dialog (columns 1-78).
  const std::vector<std::string> captions{"Um", "Dois", "Tres", "Quatro", "Cinco", "Seis", "Sete"};
  snapshot_on(K_F12, {10, 1, 14, 78});
  device.keys({K_F12, K_END});
  for (int i = 0; i < 6; ++i) device.key(K_RIGHT);
  device.key(K_ENTER);
  const Answer a = AVISOSN("Qual?", AV_CAPTIONS, captions);
  EXPECT_EQ(a.button, 7);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0], R"(
 Qual?

     Um         Dois        Tres       Quatro      Cinco        Seis

    Sete)");
}

TEST_F(MessageTest, ButtonDialogByClickAndEsc) {
  // Buttons of the type-4 dialog at row 12: "Sim" at 22-32, "Não" at 34-44, "Fim" at 46-56.
  device.click(12, 48);
  EXPECT_EQ(AVISOSN(cp1252("Confirma a exclusão?;Segunda linha"), AV_SIMNAOFIM).code, "F");
  device.key(K_ESC);
  EXPECT_EQ(MSGALERT("Pode sair com Esc"), 0);
  device.key(K_ENTER);
  EXPECT_EQ(MSGALERT(cp1252("Um botão"), {"<ENTER>"}), 1);
  EXPECT_EQ(term.window_count(), 1);
}

TEST_F(MessageTest, StatusBarHints) {
  set_OSB(LSBDRAW({Value(SPACE(250))}));
  MENS(0, "Aguarde...");
  EXPECT_EQ(term.status_text(0, 1), "Aguarde...");
  MENS(0, "");
  EXPECT_EQ(term.status_text(0, 1), SPACE(250));
  MENS(0, "Outra");
  MENS();
  EXPECT_EQ(term.status_text(0, 1), SPACE(100));
}

TEST_F(MessageTest, HintOnABarWithoutPartsMakesANewBar) {
  set_OSB(LSBDRAW());
  ASSERT_TRUE(OSB()->aPart().empty());
  MENS(0, "Dica");
  ASSERT_EQ(OSB()->aPart().size(), 1u);
  EXPECT_EQ(term.status_parts(0), 1);
  EXPECT_EQ(term.status_text(0, 1), "Dica");
}

TEST_F(MessageTest, ProgressNoticeStaysUntilItsSlotCloses) {
  ENCHETELA('.', "W/N");
  const std::string before = term.dump();
  MENS(13, "Verificando o Arquivo IMP0124");
  // Width 30, column 70 - 30 = 40; the box goes one cell outside the text.
  EXPECT_EQ(term.dump(18, 37, 22, 74), R"(
......................................
..┌───────────────────────────────┐...
..│Verificando o Arquivo IMP0124  │...
..└───────────────────────────────┘...
......................................)");
  EXPECT_EQ(term.window_count(), 1);
  FECHAJAN(10);
  EXPECT_EQ(term.dump(), before);
  MENS(3, "Centrado", {.row = 5, .column = Value("C")});
  // Width 9, column (80 - 9) / 2; the plain slot is blanked in the text colour.
  EXPECT_EQ(term.dump(5, 34, 5, 48), "\n.Centrado    ..");
  EXPECT_EQ(term.dump_attributes(5, 34, 5, 48), "\n071E1E1E1E1E1E1E1E1E1E1E1E0707");
}

TEST_F(MessageTest, KeyWaitsAndChoices) {
  device.keys({'x', 'n'});
  EXPECT_EQ(MENS(2, "Confirma (S/N)?", {.choices = "SN"}).as_text(), "N");
  device.key(K_ESC);
  EXPECT_EQ(MENS(12, "Confirma (S/N)?", {.choices = "SN"}).as_text(), " ");
  device.key('a');
  EXPECT_TRUE(MENS(5, "Tecle algo").is_nil());
  device.key('a');
  MENS(1, "Erro: tecle algo");
  ASSERT_EQ(device.beeps().size(), 4u);
  EXPECT_EQ(device.beeps()[0], std::make_pair(300, 55));
  EXPECT_EQ(device.beeps()[1], std::make_pair(499, 55));
  EXPECT_EQ(term.window_count(), 1);
  EXPECT_TRUE(device.script_done());
}

TEST_F(MessageTest, KeyWaitIgnoresKeysTypedBefore) {
  term.push_key('s');  // typed ahead: the buffer is cleared before the wait
  device.key('n');
  EXPECT_EQ(MENS(2, "Confirma?", {.choices = "SN"}).as_text(), "N");
}

TEST_F(MessageTest, PromptEditsTheNamedVariable) {
  RT().vars.assign("NVALOR", Value(0), Where::program);
  device.type("150");
  device.key(K_ENTER);
  EXPECT_EQ(MENS(4, "Valor:", {.choices = "NVALOR"}).as_number(), 150);
  EXPECT_EQ(RT().vars.get("NVALOR").as_number(), 150);

  RT().vars.assign("DDATA", Value(make_date(2020, 1, 1)), Where::program);
  device.type("01022024");
  device.key(K_ENTER);
  EXPECT_EQ(MENS(4, "Data:", {.choices = "DDATA"}).as_date(), make_date(2024, 2, 1));
  // Esc leaves the empty value of the variable's type; for a date, today.
  device.key(K_ESC);
  EXPECT_EQ(MENS(4, "Data:", {.choices = "DDATA"}).as_date(), make_date(2024, 3, 15));
  RT().vars.assign("CNOME", Value("abc"), Where::program);
  device.key(K_ESC);
  EXPECT_EQ(MENS(4, "Nome:", {.choices = "CNOME"}).as_text(), "");
  EXPECT_EQ(term.window_count(), 1);
}

TEST_F(MessageTest, PromptRuleRefusesUntilItHolds) {
  RT().vars.assign("CSENHA", Value(SPACE(4)), Where::program);
  int asked = 0;
  device.type("ab");
  device.key(K_ENTER);
  device.type("cd");
  device.key(K_ENTER);
  const Value v = MENS(4, "Senha:", {.choices = "CSENHA", .rule = [&] {
                                       ++asked;
                                       return RT().vars.get("CSENHA").as_text() == "cd  ";
                                     }});
  EXPECT_EQ(v.as_text(), "cd  ");
  EXPECT_EQ(asked, 2);
}

TEST_F(MessageTest, ItemWindowTitle) {
  RT().vars.assign("I7_1", Value(12), Where::program);
  // The dialog takes rows 10-11 and columns 10-24; its title is cut at that width.
  snapshot_on(K_F12, {9, 10, 10, 24});
  device.keys({K_F12, K_ENTER});
  MENS(19, "Casa na praia", {.row = 10, .column = Value(10)});
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_NE(snapshots[0].find("Item 12 dos"), std::string::npos);
  EXPECT_NE(snapshots[0].find("\nCasa na praia"), std::string::npos);
  EXPECT_NE(snapshots[0].find("Casa na praia"), std::string::npos);
  EXPECT_EQ(term.window_count(), 1);
}

TEST_F(MessageTest, LibraryBoxes) {
  device.key(K_ENTER);
  EXPECT_TRUE(LMSGYN());
  device.key(K_RIGHT);
  device.key(K_ENTER);
  EXPECT_FALSE(LMSGYN("Sair?"));
  device.key(K_ENTER);
  LMSG({Value("nEvent:"), Value(1234)});
  EXPECT_TRUE(device.script_done());
}

TEST_F(MessageTest, ConfirmationAnswerIsKept) {
  device.key('N');
  EXPECT_EQ(OKEI(2), "N");
  EXPECT_EQ(RT().vars.get("CRESP").as_text(), "N");
  EXPECT_EQ(RT().vars.get("CTEXT1").as_text(), "Confirma os dados ?");
}

TEST_F(MessageTest, FailuresOfBothLayersReachTheBoxInWindows1252) {
  // The engine's words are code page 850, the system layer's Windows-1252: the box shows
  // both the same way, and the converted engine failure is what a caller passes on.
  const dbf::Error engine{dbf::Fault::io, cp850("Tabela não gravada: disco cheio")};
  const sys::Failure system{cp1252("Pasta não encontrada"), 2};
  EXPECT_EQ(as_failure(engine).message, cp1252("Tabela não gravada: disco cheio"));
  struct Case {
    std::function<void()> show;
    const char* text;
  };
  const Case kCases[] = {
      {[&] { show_failure(engine); }, "Tabela não gravada: disco cheio"},
      {[&] { show_failure(system); }, "Pasta não encontrada"},
  };
  for (const auto& c : kCases) {
    device.key(K_ENTER);
    c.show();
    EXPECT_EQ(RT().vars.get("CTEXT1").as_text(), cp1252(c.text)) << c.text;
  }
}

}  // namespace
}  // namespace kv
