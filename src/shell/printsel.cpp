// Print selection of the main menu: the questions and prompts of its items, the caps
// that keep the sheet kind and page choice within what the chosen report offers, the
// menu texts of the current selection and the box that shows it. The selection is the
// terminal's own and goes to its configuration row under a record lock.
#include "shell/printsel.h"

#include <algorithm>

#include "print/printer.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/config.h"
#include "storage/settings.h"
#include "toolkit/messages.h"
#include "toolkit/pending.h"

namespace kv {
namespace {

// Forces the named choice into 1..highest, writes it back and returns it, so the caller can use
// the result directly as a list position. With highest 3, a stored 7 becomes 3 and a 0 becomes 1.
// A highest below 1 counts as 1, because std::clamp needs its lower bound not above its upper one.
int clamp_choice(std::string_view name, int highest) {
  int value = int_value(name);
  value = std::clamp(value, 1, std::max(highest, 1));
  put_value(name, Value(value));
  return value;
}

void store_four_fields() {
  store_terminal_settings({var::QUEIMP, var::QUEMOD, var::QUEPAG, var::QUECON});
}

// An answer code other than "S" counts as "N".
std::string yes_no(const Answer& a) { return a.code == "S" ? "S" : "N"; }

}  // namespace

// Codes 41 to 44 ask nothing here and go straight to the store; code 47 sets its count but is not
// among the codes stored below.
std::string SELITEMIMP(int code, int sub) {
  put_value("PRIM_ETI", Value(true));
  std::string copies;
  if (code == 45) {
    CONFIMP(1);
  } else if (code == 46) {
    const struct {
      const char* variable;
      const char* question;
    } kQuestions[] = {
        {"MOSIMP", "Mostre as Impressoras Existentes antes de imprimir ?"},
        {"MOSTEL", "Mostre no video o texto a ser impresso antes de imprimir ?"},
        {"MOSCPF", "Cria uma cópia (TXT) do texto a ser impresso?"},
    };
    // A sub outside 1 to 3 asks nothing, though code 46 still reaches the store below.
    if (sub >= 1 && sub <= 3) {
      const auto& q = kQuestions[sub - 1];
      put_value(q.variable, Value(yes_no(AVISOSN(cp1252(q.question), AV_YESNO))));
    }
  } else if (code == 47) {
    MensOptions prompt;
    prompt.choices = "NRO_VIAS";
    prompt.picture = "9";
    prompt.width = 1;
    put_value(var::NRO_VIAS, Value(std::max(1, int_value(var::NRO_VIAS))));
    const Value answer = MENS(4, cp850("Informe o nro vias (vezes) a imprimir"), prompt);
    int count = answer.is_number() ? static_cast<int>(answer.as_number()) : 0;
    // An answer that is not a number arrives here as 0, so it too ends as one copy.
    if (count <= 0) count = 1;
    put_value(var::NRO_VIAS, Value(count));
    // One character is enough because the picture takes a single digit.
    copies = STR(count, 1);
    put_value("CVIAS", Value(copies));
  }
  if ((code >= 41 && code <= 44) || code == 46) {
    store_terminal_settings({var::QUEIMP, var::QUEMOD, var::QUEPAG, var::QUECON, "COMPAGA",
                             "IMPBEM", "IMPBAL", var::MOSIMP, var::MOSTEL, var::MOSCPF, "MARESQ",
                             "INIFOL", "LINETI", "NRO_LIN"});
  }
  return copies;
}

// The report is settled first because it decides which lists and limits apply; the menu texts are
// then built from the corrected values, and the store comes last so that it keeps those.
void MONTA_ITENS() {
  int report = int_value(var::QUEIMP);
  // An unknown report falls back to the first one, not to the nearest: 20 becomes 1, not 16.
  if (report < 1 || report > 16) report = 1;
  put_value(var::QUEIMP, Value(report));
  // These two texts stand unless the report's case below replaces them.
  std::string item2 = list_item(var::NOMCONT, 1);
  std::string item3 = list_item(var::MODOUNI, 1);
  switch (report) {
    case 1:
    case 2:
      put_value(var::QUEMOD, Value(1));
      item3 = list_item(var::NOMEPAGR, clamp_choice(var::QUEPAG, 11));
      break;
    case 3:
      put_value(var::QUEMOD, Value(1));
      item3 = list_item(var::NOMEPRUR, clamp_choice(var::QUEPAG, 3));
      break;
    case 4:
      put_value(var::QUEMOD, Value(1));
      clamp_choice(var::QUEPAG, 3);
      break;
    case 5:
      put_value(var::QUEPAG, Value(1));
      item2 = list_item(var::MODO1OP, clamp_choice(var::QUEMOD, 3));
      break;
    case 12:
      put_value(var::QUEPAG, Value(1));
      item2 = list_item(var::MODOETI, clamp_choice(var::QUEMOD, 2));
      break;
    case 14:
      put_value(var::QUEPAG, Value(1));
      item2 = list_item(var::MODETID, clamp_choice(var::QUEMOD, 4));
      break;
    default:  // 6 to 11, 13, 15, 16: one kind of sheet, one page choice
      put_value(var::QUEMOD, Value(1));
      put_value(var::QUEPAG, Value(1));
      break;
  }
  // Whom to print is limited to 5 whatever the report.
  const int whom = clamp_choice(var::QUECON, 5);
  put_value("ITEM1", Value("1 " + list_item(var::ALISTIMP, report)));
  put_value("ITEM2", Value("2 " + item2));
  put_value("ITEM3", Value("3 " + item3));
  put_value("ITEM4", Value("4 " + list_item(var::NOMECON, whom)));
  put_value("ITEM5", Value(cp1252("5  - Seleção da Impressora")));
  put_value("ITEM6A", Value(cp1252("6a - Mostra as Impressoras ")));
  put_value("ITEM6B", Value(cp1252("6b - Mostra o texto antes  ")));
  put_value("ITEM6C", Value(cp1252("6c - Copia o texto impresso")));
  put_value("ITEM7", Value(cp1252("7  - Número de Vias ")));
  store_four_fields();
}

void MOS_CONFIMP() {
  inform({text_value("ITEM1"), text_value("ITEM2"), text_value("ITEM3"), text_value("ITEM4"),
          cp1252("Impressora ") + cp850_to_cp1252(text_value(var::NOMEIMP)),
          text_value("ITEM6A") + "= " + text_value(var::MOSIMP),
          text_value("ITEM6B") + "= " + text_value(var::MOSTEL),
          text_value("ITEM6C") + "= " + text_value(var::MOSCPF),
          text_value("ITEM7") + text_value("CVIAS")},
         cp1252("Seleçao para impressão"));
}

void apply_print_selection(int code, int sub) {
  // Clamped only for the list lookups below; QUEIMP itself is not changed here.
  const int report = std::clamp(int_value(var::QUEIMP), 1, 16);
  switch (code) {
    // The number is taken unchecked, since MONTA_ITENS below turns anything outside 1 to 16 into
    // 1.
    case 41: put_value(var::QUEIMP, Value(sub)); break;
    case 42:
      // The report's entry in AQUEIT2 is the ceiling: sub 3 against an entry of 2 gives 2.
      put_value(var::QUEMOD, Value(std::min(sub, list_number(var::AQUEIT2, report))));
      put_value(var::QUECON, Value(1));
      break;
    case 43: put_value(var::QUEPAG, Value(std::min(sub, list_number(var::AQUEIT3, report)))); break;
    case 44: put_value(var::QUECON, Value(sub)); break;
    case 47:
      put_value("ITEM7", Value("&7-Vias " + text_value("CVIAS")));
      store_four_fields();
      // Returns early because MONTA_ITENS would overwrite ITEM7 with its text without the count.
      return;
    case 48:
      // Rebuilding first also removes the count that code 47 put into ITEM7; the box appends CVIAS
      // itself, so the count appears once.
      MONTA_ITENS();
      MOS_CONFIMP();
      return;
    default: return;
  }
  MONTA_ITENS();
}

}  // namespace kv
