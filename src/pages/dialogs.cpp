// The simulator of the complete summary, the exempt capital gains pop-up, and the tax
// rules entered in the page forms' registry.
#include "pages/dialogs.h"
#include "pages/pages.h"

#include <string>

#include "fields/limits.h"
#include "pages/paint.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/frames.h"
#include "screens/pageforms.h"
#include "screens/repaint.h"
#include "tax/brackets.h"
#include "tax/calc.h"
#include "tax/values.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

using namespace tax;

// A simulation of the summary page (SIMUL); a refused target is told.
bool simulate(int kind) {
  Told told;
  const bool done = SIMUL(kind, told);
  pages::show_notices(told);
  return done;
}

// Closes a text-window slot on every path.
class SlotOpen {
 public:
  explicit SlotOpen(int slot) : slot_(slot) {}
  ~SlotOpen() { FECHAJAN(slot_); }
  SlotOpen(const SlotOpen&) = delete;
  SlotOpen& operator=(const SlotOpen&) = delete;

 private:
  int slot_;
};

// The simulator's frame (frame 7 of the small dialogs) takes slot 5; the exempt capital
// gains frame (frame 5 of the forms) slot 4.
constexpr int kSimulatorFrame = 7, kSimulatorSlot = 5;
constexpr int kGainsFrame = 5, kGainsSlot = 4;
constexpr const char* kSimulatorPicture = "@EZ 9999,999,999.99";
constexpr const char* kGainsPicture = "@Ez 999,999,999.99";

void show(int row, int col, std::string_view name, const char* picture) {
  toolkit_terminal().write(row, col, TRANSFORM(Value(num(name)), picture));
}

}  // namespace

void show_simulated_income() {
  toolkit_terminal().write(frame_origin("ALJ") + 6, frame_origin("ACJ") + 65,
                           TRANSFORM(Value(num(var::NSRECEITA)), "@Ez 9999,999.99"));
}

void simulation_dialog() {
  // The page keys run nothing while the dialog is open.
  const term::HotKeysAside keys(toolkit_terminal());
  put_flag("LINVER", true);
  // The page clears them on entry; a value never set is a number for the inputs too.
  for (const char* name : {"NSDEDUCAO", "NSIMPOSTO", "NSRECEITA"})
    if (!declaration().get(name).is_number()) put(name, 0);
  MTELA1(kSimulatorFrame);
  {
    SlotOpen slot(kSimulatorSlot);
    // The simulator's rows are screen rows: the values stand in the blank rows under
    // their labels. Each result stays shown until its own field computes it again (the
    // target balance is typed over the simulated one, both being NSIMPOSTO).
    for (;;) {
      GetList gets;
      gets.push_back(Get::variable(3, 5, "NSDEDUCAO", kSimulatorPicture));
      gets.back().valid = [](Get&) {
        simulate(1);
        show(5, 5, "NSIMPOSTO", kSimulatorPicture);
        return true;
      };
      gets.push_back(Get::variable(8, 5, "NSIMPOSTO", kSimulatorPicture));
      gets.back().valid = [](Get&) {
        if (!simulate(3)) return false;
        show(10, 5, "NSRECEITA", kSimulatorPicture);
        return true;
      };
      READ(gets);
      if (LASTKEY() == K_ESC) break;
    }
  }
  put_flag("LINVER", false);
}

bool MOS_CAL(std::string_view field) {
  const std::string name = memvar_key(field);
  if (READVAR().empty() || name != "I3_04") return true;
  // The page keys run nothing while the dialog is open.
  const term::HotKeysAside keys(toolkit_terminal());
  term::Terminal& t = toolkit_terminal();
  const int window = t.open_window(cp1252("Ganhos de capital"), {5, 12, 12, 79});
  MTELA2(kGainsFrame);
  {
    SlotOpen slot(kGainsSlot);
    pages::show_calc(5);
    const int top = frame_origin("ALJA", "NTA"), left = frame_origin("ACJA", "NTA");
    GetList gets;
    const char* declared[] = {"I3_04GCPV", "I3_04UNIC", "I3_04REDU", "I3_04EXTR"};
    for (int r = 0; r < 4; ++r) {
      gets.push_back(Get::variable(top + 1 + r, left + 37, declared[r], kGainsPicture));
      gets.back().valid = [](Get&) {
        pages::show_calc(5);
        return true;
      };
    }
    READ(gets);
  }
  if (window > 0) t.close_window();
  return true;
}

bool MUDA() {
  if (flag(var::LTROCOU)) return true;
  if (final_estate()) {
    AVISOSN(MessageText(cp1252("A declaração final de espólio só pode ser uma completa")),
            AV_ERROR);
    return false;
  }
  if (departure()) {
    AVISOSN(MessageText(cp1252("A declaração de saída definitiva só pode ser uma completa")),
            AV_ERROR);
    return false;
  }
  put_text(var::USAPADRAO, complete_form() ? "S" : "N");
  // The form being read ends; the page loop rebuilds the summary page in the other form.
  put_flag(var::LTROCOU, true);
  READKILL();
  return true;
}

namespace {
std::string answer_of(std::string_view answer) { return UPPER(ALLTRIM(answer)); }
bool yes_or_no(const std::string& a) {
  if (a == "S" || a == "N") return true;
  AVISOSN(MessageText(cp1252("Informe com 'S'(Sim) ou 'N'(Não) ")));
  return false;
}
}  // namespace

bool VIRA_COMP(std::string_view answer) {
  const std::string a = answer_of(answer);
  if (!yes_or_no(a)) return false;
  if (a == "N") return true;
  put_text("NUSACOMP", "N");
  return MUDA();
}

bool CONF_PADR(std::string_view answer) {
  if (flag(var::LTROCOU)) return true;
  const std::string a = answer_of(answer);
  if (!yes_or_no(a)) return false;
  // The form ends; the page loop redraws the summary page from scratch in the simplified
  // form.
  if (a == "S") {
    put_flag(var::LTROCOU, true);
    READKILL();
  }
  return true;
}

bool FAZINVER(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "N") return true;
  if (a == "S") {
    simulation_dialog();
    return true;
  }
  AVISOSN(MessageText({cp1252("Digite S (sim) ou N (não) se deseja simular   "),
                       cp1252("o imposto devido colocando novo abatimento ou "),
                       cp1252("fazer um cálculo inverso informando o imposto")}));
  return false;
}

bool FAZCONF(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "S") {
    CONFERE(2);
  } else if (a == "A") {
    AVISOSN(MessageText(
        cp1252("A declaração passa ser conferida automaticamente ao passar nessa tela")));
  } else if (a != "N" && !a.empty()) {
    // Another letter is told and kept in the field: a box that let the cursor go on would
    // leave the wrong letter behind as if it had been taken.
    AVISOSN(MessageText({cp1252("Informe com 'S'(Sim) ou 'N'(Não) ou 'A'(Automático)"),
                         cp1252("para verificar pendências e conferir a declaração.   ")}));
    return false;
  }
  return true;
}

void register_tax_rules() {
  set_field_rule("FAZINVER", rule_on_text(FAZINVER));
  // The target balance of the simplified page: the income that gives it.
  set_field_rule("SIMUL", [](Get&) {
    if (!simulate(2)) return false;
    show_simulated_income();
    return true;
  });
  // Enter on the line opens the pop-up, as the line says ("tecle enter para editar"); the
  // arrows move past it. After the pop-up the field shows the sum of the parts, and the
  // page its exempt total.
  set_field_rule("MOS_CAL_I3_04", [](Get& g) {
    if (LASTKEY() != K_ENTER) return true;
    MOS_CAL(g.name);
    pages::show_calc(3);
    return true;
  });
  set_field_rule("VEEST_STATE", [](Get&) { return VEEST(txt("UFDOA"), "M->CIDDOA", 2); });
  set_field_rule("VEEST_CITY", [](Get&) { return VEEST(txt("UFDOA"), "M->CIDDOA", 3); });
  // The tax paid abroad: its credit, then the summary over it.
  set_field_rule("FI13_32", [](Get&) {
    pages::show_foreign_credit();
    pages::show_calc(7);
    return true;
  });
  set_field_rule("CSIMPLES", [](Get&) { return pages::show_simplified(); });
  set_field_rule("FAZCONF", rule_on_text(FAZCONF));
  // The one-letter answers of the summary and balance pages refuse a wrong key as typed.
  const std::string yes_no = cp1252("Informe com 'S'(Sim) ou 'N'(Não) ");
  for (const char* rule : {"VIRA_COMP", "CONF_PADR"}) set_field_answers(rule, {"SN", yes_no});
  set_field_answers("FAZINVER", {"SN", cp1252("Digite S (sim) ou N (não) se deseja simular o "
                                              "imposto devido ou fazer um cálculo inverso")});
  set_field_answers("FAZCONF", {"SNA ", cp1252("Informe com 'S'(Sim) ou 'N'(Não) ou "
                                               "'A'(Automático) para conferir a declaração.")});
}

}  // namespace kv
