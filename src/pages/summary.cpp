// Pages 7 and 10: the tax summary in the simplified or the complete form, with the few
// values typed there, and the balance of resources against uses with the time spent on
// the declaration and the fee to charge. The figures are the tax chain's, read from the
// declaration values after it ran.
#include <functional>
#include <map>
#include <span>
#include <string>

#include "fields/identification.h"
#include "pages/balance.h"
#include "pages/bodies.h"
#include "pages/dialogs.h"
#include "pages/pages.h"
#include "pages/paint.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/pageforms.h"
#include "screens/repaint.h"
#include "screens/templates.h"
#include "tax/balance.h"
#include "tax/brackets.h"
#include "tax/calc.h"
#include "tax/fee.h"
#include "tax/summary.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv::page {
namespace {

// The simplified summary: the value column +49, one value (or sum) per row.
void paint_simplified(int top, int left) {
  const tax::Summary& s = tax::summary();
  auto v = [](std::string_view name) { return number_value(name); };
  const double rows[] = {
      v("I13_01"),
      v("I13_02"),
      s.individuals_abroad_holder,
      s.individuals_abroad_dependants,
      v("I13_05"),
      v("I13_06"),
      v("I13_07"),
      v("I13_08"),
      v("DESPADRAO"),
      v("I13_20"),
      v("I13_25"),
      v("I13_26"),
      v("I13_27"),
      v("I13_28"),
      s.carne_leao,
      v("I13_31"),
      v("I13_32"),
      v("I13_33"),
      v("I13_34"),
      v("I13_35"),
      v("I13_36"),
      v("I13_37"),
      v("I13_38"),
  };
  term::Terminal& t = toolkit_terminal();
  for (int i = 0; i < 23; ++i) {
    // Sixteen cells of picture in a column of fifteen: the leading blank gives way to the
    // frame line.
    std::string text = TRANSFORM(Value(rows[i]), "@EZ 9999,999,999.99");
    if (text.size() > 15 && text[0] == ' ') text.erase(0, 1);
    t.write(top + 1 + i, left + 49, text);
  }
}

// The number of quotas opens as VE_QUOT says; a refused single-quota debit is told.
bool quotas_open() {
  Told told;
  const bool open = VE_QUOT(told);
  pages::show_notices(told);
  return open;
}

// The spouse's rule opens the form's switch and the simulation.
bool spouse_rule_open() { return VE_ESPO(2); }

// A switch of the form made by a rule ends the form, and the next pass draws the other one.
const PageField kSimplified[] = {
    {.name = "NUsaComp", .row = 23, .col = 76, .picture = "@!", .rule = "VIRA_COMP"},
    {.name = "I13_31", .row = 16, .col = 49, .picture = kBigAmount, .rule = "CALC7"},
    // The foreign tax is typed only with income from abroad (TEM_EXTER clears it otherwise).
    {.name = "IR_EXTER",
     .row = 17,
     .col = 27,
     .picture = kBigAmount,
     .rule = "FI13_32",
     .open_when = TEM_EXTER},
    {.name = "I13_33", .row = 18, .col = 49, .picture = kBigAmount, .rule = "CALC7"},
    {.name = "QTD_QUOTA",
     .row = 22,
     .col = 24,
     .picture = "@Z 9",
     .rule = "CSIMPLES",
     .open_when = quotas_open},
    {.name = "nSImposto", .row = 3, .col = 66, .picture = "@Ez 9999,999.99", .rule = "SIMUL"},
};
const PageField kComplete[] = {
    {.name = "USAPADRAO",
     .row = 22,
     .col = 76,
     .picture = "@!",
     .rule = "CONF_PADR",
     .open_when = spouse_rule_open},
    {.name = "I13_31", .row = 13, .col = 64, .picture = kBigAmount, .rule = "CALC7"},
    {.name = "IR_EXTER",
     .row = 23,
     .col = 13,
     .picture = kBigAmount,
     .rule = "FI13_32",
     .open_when = TEM_EXTER},
    {.name = "I13_33", .row = 15, .col = 64, .picture = kBigAmount, .rule = "CALC7"},
    {.name = "QTD_QUOTA",
     .row = 19,
     .col = 44,
     .picture = "@Z 9",
     .rule = "CALC7",
     .open_when = quotas_open},
    {.name = "cCalcinv",
     .row = 22,
     .col = 10,
     .picture = "@!",
     .rule = "FAZINVER",
     .open_when = spouse_rule_open},
};

// Time spent as days, hours and minutes: "01D02h03m".
std::string days_hours_minutes(double seconds) {
  const long total = static_cast<long>(seconds) / 60;
  return STRZERO(static_cast<double>(total / 1440), 2) + "D" +
         STRZERO(static_cast<double>(total / 60 % 24), 2) + "h" +
         STRZERO(static_cast<double>(total % 60), 2) + "m";
}

// The balance fields stand at screen positions; each shows its help on the status line
// when it is entered (MOSTEX), and the amounts repaint the balance when they are left.
PageField balance_field(std::string_view name, int row, int col, std::string_view picture, int help,
                        std::string_view rule = "MOS_BALAN") {
  return {
      .name = name, .row = row, .col = col, .picture = picture, .rule = rule, .open_when = [help] {
        return MOSTEX(help);
      }};
}

// The first field is the simplified form's own (see balance_page).
const PageField kBalance[] = {
    balance_field("SO_SIMPLES", 4, 57, "@!", 11),
    balance_field("OUTREC", 14, 24, kBigAmount, 4),
    balance_field("SOMAG", 15, 22, "@!", 3),
    balance_field("IMPOANTER", 3, 64, kBigAmount, 2),
    balance_field("DESPNAO", 6, 64, kBigAmount, 1),
    balance_field("PREJVEN1", 7, 64, kBigAmount, 8),
    balance_field("OUTRDES", 13, 64, kBigAmount, 5),
    balance_field("INDALERTA", 19, 74, "@z 99", 6),
    balance_field("VALOREC", 21, 61, "@Ez 99,999,999.99", 7, ""),
    balance_field("cConfere", 21, 30, "@!", 10, "FAZCONF"),
};

// The detail lists of the balance: Alt+F(n), or Alt+(n) where the terminal does not pass
// Alt with the function keys on.
struct DetailKey {
  int key;
  int second;
  bool (*list)();
};
constexpr DetailKey kDetailKeys[] = {
    {K_ALT_F1, K_ALT_1, B_DETAL_1}, {K_ALT_F2, K_ALT_2, B_DETAL_2}, {K_ALT_F3, K_ALT_3, B_DETAL_3},
    {K_ALT_F4, K_ALT_4, B_DETAL_4}, {K_ALT_F5, K_ALT_5, B_DETAL_5}, {K_ALT_F6, K_ALT_6, B_DETAL_6},
    {K_ALT_F7, K_ALT_7, B_DETAL_7}, {K_ALT_F8, K_ALT_8, B_DETAL_8}, {K_ALT_F9, K_ALT_9, B_DETAL_9},
};

// The page's keys, bound over what they replace while the page runs (Alt+F1, Alt+F2 ...
// are page keys of the declaration window elsewhere) and given back however it ends.
class BalanceKeys {
 public:
  BalanceKeys() { bind(); }
  ~BalanceKeys() { give_back(); }
  BalanceKeys(const BalanceKeys&) = delete;
  BalanceKeys& operator=(const BalanceKeys&) = delete;

 private:
  // A key's action runs with the replaced keys given back, so that a key pressed in the
  // list or the grid it opens does not open another one over it.
  term::HotKey with_keys_given_back(std::function<void()> action) {
    return [this, action = std::move(action)](int) {
      give_back();
      action();
      bind();
    };
  }
  void bind() {
    term::Terminal& t = toolkit_terminal();
    for (const DetailKey& d : kDetailKeys) {
      // A list says itself when it is empty; its answer only tells so.
      const term::HotKey action =
          with_keys_given_back([list = d.list] { static_cast<void>(list()); });
      replaced_[d.key] = t.set_key(d.key, action);
      replaced_[d.second] = t.set_key(d.second, action);
    }
    // Ctrl+Enter on the living expenses; a terminal may pass it only as Ctrl+J, the same
    // code.
    replaced_[K_CTRL_ENTER] = t.set_key(K_CTRL_ENTER, with_keys_given_back(POEDESP));
  }
  void give_back() {
    term::Terminal& t = toolkit_terminal();
    for (auto& [key, action] : replaced_) t.set_key(key, action);
    replaced_.clear();
  }
  std::map<int, term::HotKey> replaced_;
};

}  // namespace

void summary_page() {
  // The income totals and the carnê-leão's yearly figures are counted again on the way
  // in: the grids that feed them count only their own totals.
  pages::show_summary_after(Change::income_totals);
  for (std::string_view name : {"NSRECEITA", "NSDEDUCAO", "NSIMPOSTO"}) put_value(name, Value(0));
  for (;;) {
    put_value("cCalcinv", Value("N"));
    // A switch of the form made in the last pass is drawn now.
    put_value(var::LTROCOU, Value(false));
    put_value("LINVER", Value(false));
    // A final estate or departure declaration is always computed in the complete form.
    if (yes_value(var::DECFINAL) || yes_value(var::DECSAIDA)) put_value(var::USAPADRAO, Value("N"));
    const bool simplified = simplified_form();
    MTELA(7);
    const int top = origin_row(7);
    int key = 0;
    if (simplified) {
      put_value("NUsaComp", Value("N"));
      pages::show_simplified();
      pages::show_summary_after(Change::income_totals);
      pages::show_quotas();
      paint_simplified(top, origin_col(7));
      // The target typed ends the form (it is its last field), and the pass that follows
      // draws the page again: the income found for it stays shown beside it.
      show_simulated_income();
      key = read_page_form(7, kSimplified, Columns::relative);
      if (yes_value("NUsaComp")) put_value(var::USAPADRAO, Value("N"));
    } else {
      // The chain paints the complete summary with its results.
      pages::show_calc(7);
      pages::show_quotas();
      key = read_page_form(7, kComplete, Columns::relative);
    }
    if (leaving() || page_key_used() || key == K_ESC || key == K_TAB || key == K_SH_TAB) {
      set_last_key(key);
      return;
    }
    // Otherwise the pass repeats; after a switch of the form it paints the other one.
  }
}

void balance_page() {
  for (std::string_view name : {"NADVOGADO", "NALUGUEL", "NOUTROS", "NAJUSTE", "NTOTEMPREG",
                                "NDOABENS", "NPARTIDO", "NCORRETOR", "NADMINS"})
    put_value(name, Value(0));
  // The income totals, the patrimonial variation and the deductions the page shows.
  show_notices(recompute(Change::income_totals | Change::assets | Change::payments));
  if (TRIM(text_value("cConfere")) == "A") {
    CONFERE(3);
    put_value(var::LTEMERR, Value(false));
  }
  term::Terminal& t = toolkit_terminal();
  const double seconds = VETEMPO(0);
  const double size = VETAMHO(0);
  show_failures(declaration().take_notices());
  put_value("TEMP_JA", Value(seconds));
  put_value("TAM_USO", Value(size));
  t.write(20, 13, days_hours_minutes(seconds));
  t.write(20, 29, TRANSFORM(Value(size), "@Ez 999,999"));
  const double fee = fee::declaration_fee(seconds, size, fee::office_rates());
  t.write(20, 61, TRANSFORM(Value(fee), "@Ez 99,999,999.99"));
  const BalanceKeys keys;
  for (;;) {
    MOS_BALAN();
    // The answer on the simplified discount belongs to the simplified form only: in the
    // complete form it is left out of the form, so that the reader (which shows a field
    // it passes by) does not write it into the blank of the label it stands in.
    const std::span<const PageField> fields =
        std::span(kBalance).subspan(simplified_form() ? 0 : 1);
    const int key = read_page_form(10, fields, Columns::screen);
    if (leaving()) {
      put_value(var::TELA, Value(0));
      break;
    }
    if (key == K_ESC) {
      set_last_key(K_ESC);
      break;
    }
    // PgUp goes back to the page before as Shift+Tab does.
    if (key == K_TAB || key == K_SH_TAB || key == K_PGUP) {
      put_value(var::TELANT, named_value(var::TELA, Value(10)));
      set_last_key(key);
      break;
    }
    if (page_key_used()) break;
  }
}

}  // namespace kv::page
