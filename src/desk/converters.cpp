// The calculator and the dollar converter of the declaration's amount fields (Alt+S,
// Alt+U): the converter reads the month's dollar rate and gives the reais back to the
// field it was called from.
#include "desk/converters.h"

#include <string>
#include <string_view>

#include "desk/pageloop.h"
#include "grid/grid.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/calculator.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

// Converts an amount between reais and dollars at a month's rate and puts the result back into the
// numeric input it was called from. CALC_UFIR checks that input and its field name, MUDATEL13 runs
// a three-input form over a saved piece of screen, and ATUAVAL does the work of each input's rule.
// The rules pass values through the variables VAL_REAIS, VAL_DOLAR and VAL_MES, which is how
// editing one input changes another. The calculator is a separate, direct call.
int whole(std::string_view name) { return static_cast<int>(number_value(name)); }
void set(std::string_view name, Value v) { RT().vars.assign(name, std::move(v)); }
term::Terminal& terminal() { return toolkit_terminal(); }

}  // namespace

// ---- calculator and dollar converter

namespace {

// The numeric input being read outside a grid cell, with at least `digits` positions.
Get* numeric_input(int digits) {
  Get* g = GETACTIVE();
  if (g == nullptr || g->type() != 'N' || flag_value("NA_CELULA")) return nullptr;
  if (g->width() < digits) return nullptr;
  return g;
}

// Alt+U is not entered again while the converter runs.
struct ConverterState {
  bool running = false;
};

}  // namespace

void CHAMA_CALC() {
  if (flag_value("NA_CELULA")) return;
  CALCULADORA(9, int_value(var::LCAL, 5), int_value(var::CCAL, 40));
}

bool ATUAVAL(int mode, double amount, int month) {
  if (mode == 0) {
    // Only this mode checks the month; the other two hand it to dollar_rate as it is.
    if (month < 1 || month > 12) return false;
    terminal().write(13, 40, PADR(TRAZ_MES(month), 12));
    return true;
  }
  // At a rate of 3, 100 reais become 33.33 dollars, and 33.33 dollars become 99.99 reais, since
  // each direction rounds to cents. A zero rate gives 0 dollars instead of a division by zero.
  const double rate = dollar_rate(month);
  if (mode == 1) {
    set("VAL_DOLAR", Value(rate > 0 ? ROUND(amount / rate, 2) : 0.0));
  } else {
    set("VAL_REAIS", Value(ROUND(amount * rate, 2)));
  }
  return true;
}

double MUDATEL13(int month, double amount) {
  // 0 means the caller had no date and counts as January; a month above 12 returns the amount
  // untouched before anything is drawn.
  if (month == 0) month = 1;
  if (month > 12) return amount;
  const int screen = whole("OPC");
  const bool form = screen == 12 || screen == 16 || variable_key(READVAR()) == "VAL_ALI" ||
                    variable_key(READVAR()) == "M->VAL_ALI";
  LIMPA_SET();
  double result = amount;
  if (form) {
    term::Terminal& t = terminal();
    const term::Rect box{9, 18, 15, 61};
    const term::Saved under = t.save(box);
    t.box(box, BOX_SINGLE, -1);
    t.scroll({box.top + 1, box.left + 1, box.bottom - 1, box.right - 1});
    t.write(box.top, box.left + 2, cp850(" Conversor do Dólar "));
    t.write(11, 20, cp850("Valor em reais  :"));
    t.write(12, 20, cp850("Valor em dólares:"));
    t.write(13, 20, cp850("Mês             :"));
    set("VAL_REAIS", Value(amount));
    set("VAL_MES", Value(month));
    ATUAVAL(1, amount, month);
    ATUAVAL(0, 0, month);
    GetList gets;
    gets.push_back(Get::variable(11, 38, "VAL_REAIS", "@Ez 999,999,999.99"));
    gets.push_back(Get::variable(12, 38, "VAL_DOLAR", "@Ez 999,999,999.99"));
    gets.push_back(Get::variable(13, 38, "VAL_MES", "@ 99"));
    gets[0].valid = [](Get& g) {
      const bool ok = ATUAVAL(1, g.edited_value().as_number(), whole("VAL_MES"));
      return ok;
    };
    gets[1].valid = [](Get& g) {
      return ATUAVAL(2, g.edited_value().as_number(), whole("VAL_MES"));
    };
    gets[2].valid = [](Get& g) {
      const int m = static_cast<int>(g.edited_value().as_number());
      // The month is checked before its rate is used, so 13 is refused with the dollars unchanged.
      // For a valid month the reais stay and the dollars are recalculated.
      if (!ATUAVAL(0, 0, m)) return false;
      return ATUAVAL(1, number_value("VAL_REAIS"), m);
    };
    // Every input shows what the rules left in the other one.
    for (;;) {
      READMODAL(gets);
      if (LASTKEY() == K_ESC || gets.empty()) break;
      display_gets(gets);
      // Any other key that ended the read starts it again, with the recalculated amounts already
      // redrawn.
      if (LASTKEY() == K_ENTER || LASTKEY() == K_PGDN || LASTKEY() == K_CTRL_W) break;
    }
    // Esc comes through here too, so the result is what VAL_REAIS holds then, not necessarily the
    // amount passed in.
    result = number_value("VAL_REAIS");
    t.restore(under);
  } else {
    EDITA(7);
  }
  CHAMA_SET();
  return result;
}

void CALC_UFIR() {
  bool& running = RT().state<ConverterState>().running;
  if (running) return;
  Get* g = numeric_input(10);
  if (g == nullptr) return;
  // Raised only once an input is accepted, so the early returns need not lower it. Each branch
  // below must reach the reset at the end, or later calls return at once.
  running = true;
  const std::string field = variable_key(READVAR());
  if (whole("TELA") == 7 && (field == "I13_31" || field == "M->I13_31")) {
    MENS(0, cp1252("Tecle antes CTRL ENTER para acionar o conversor mensal do DOLAR        "));
  } else if (field == "VAL_ALI" || field == "M->VAL_ALI" || field == "I13_4" ||
             field == "M->I13_4") {
    const Date when = date_value(var::DATA_ALI);
    const double amount = MUDATEL13(when.empty() ? 0 : MONTH(when), g->edited_value().as_number());
    // Zero or a negative result leaves the input as it was.
    if (amount > 0) {
      // The variable is set first so that the buffer is refreshed from the new amount.
      g->var_put(Value(amount));
      g->update_buffer();
    }
  } else {
    EDITA(7);
  }
  running = false;
}

}  // namespace kv
