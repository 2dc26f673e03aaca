// Pages 7 and 10: the tax summary in the simplified or the complete form, with the few
// values typed there, and the balance of resources against uses with the time spent on
// the declaration and the fee to charge. The figures are the tax chain's, read from the
// declaration values after it ran.
#include <string>

#include "pages/bodies.h"
#include "pages/fields.h"
#include "pages/pages.h"
#include "pages/templates.h"
#include "rt/named.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "toolkit/tkstate.h"
#include "workspace/copies.h"

namespace kv::page {
namespace {

bool yes(std::string_view name) { return is_yes(name); }
bool income_abroad() {
  return number_value("IR_EXTER") != 0 || number_value("I13_03E") != 0 || yes("TEM_EXTER");
}

// The simplified summary: the value column +49, one value (or sum) per row.
void paint_simplified(int top, int left) {
  auto sum = [](std::initializer_list<std::string_view> names) {
    double total = 0;
    for (std::string_view n : names) total += number_value(n);
    return total;
  };
  const double rows[] = {
      sum({"I13_01"}),    sum({"I13_02"}), sum({"I13_03", "I13_49"}), sum({"I13_04", "I13_50"}),
      sum({"I13_05"}),    sum({"I13_06"}), sum({"I13_07"}),           sum({"I13_08"}),
      sum({"DESPADRAO"}), sum({"I13_20"}), sum({"I13_25"}),           sum({"I13_26"}),
      sum({"I13_27"}),    sum({"I13_28"}), sum({"I13_29", "I13_30"}), sum({"I13_31"}),
      sum({"I13_32"}),    sum({"I13_33"}), sum({"I13_34"}),           sum({"I13_35"}),
      sum({"I13_36"}),    sum({"I13_37"}), sum({"I13_38"}),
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

const PageField kSimplified[] = {
    {.name = "NUsaComp", .row = 23, .col = 76, .picture = "@!", .rule = "VIRA_COMP"},
    {.name = "I13_31", .row = 16, .col = 49, .picture = kBigAmount, .rule = "CALC7"},
    {.name = "IR_EXTER",
     .row = 17,
     .col = 27,
     .picture = kBigAmount,
     .rule = "FI13_32",
     .open_when = income_abroad},
    {.name = "I13_33", .row = 18, .col = 49, .picture = kBigAmount, .rule = "CALC7"},
    {.name = "QTD_QUOTA", .row = 22, .col = 24, .picture = "@Z 9", .rule = "CSIMPLES"},
    {.name = "nSImposto", .row = 3, .col = 66, .picture = "@Ez 9999,999.99", .rule = "SIMUL"},
};
const PageField kComplete[] = {
    {.name = "USAPADRAO", .row = 22, .col = 76, .picture = "@!", .rule = "CONF_PADR"},
    {.name = "I13_31", .row = 13, .col = 64, .picture = kBigAmount, .rule = "CALC7"},
    {.name = "IR_EXTER",
     .row = 23,
     .col = 13,
     .picture = kBigAmount,
     .rule = "FI13_32",
     .open_when = income_abroad},
    {.name = "I13_33", .row = 15, .col = 64, .picture = kBigAmount, .rule = "CALC7"},
    {.name = "QTD_QUOTA", .row = 19, .col = 44, .picture = "@Z 9", .rule = "CALC7"},
    {.name = "cCalcinv", .row = 22, .col = 10, .picture = "@!", .rule = "FAZINVER"},
};

// Time spent as days, hours and minutes: "01D02h03m".
std::string days_hours_minutes(double seconds) {
  const long total = static_cast<long>(seconds) / 60;
  return STRZERO(static_cast<double>(total / 1440), 2) + "D" +
         STRZERO(static_cast<double>(total / 60 % 24), 2) + "h" +
         STRZERO(static_cast<double>(total % 60), 2) + "m";
}

const PageField kBalance[] = {
    {.name = "SO_SIMPLES",
     .row = 4,
     .col = 57,
     .picture = "@!",
     .open_when = [] { return yes("USAPADRAO"); }},
    {.name = "OUTREC", .row = 14, .col = 24, .picture = kBigAmount, .rule = "MOS_BALAN"},
    {.name = "SOMAG", .row = 15, .col = 22, .picture = "@!", .rule = "MOS_BALAN"},
    {.name = "IMPOANTER", .row = 3, .col = 64, .picture = kBigAmount, .rule = "MOS_BALAN"},
    {.name = "DESPNAO", .row = 6, .col = 64, .picture = kBigAmount, .rule = "MOS_BALAN"},
    {.name = "PREJVEN1", .row = 7, .col = 64, .picture = kBigAmount, .rule = "MOS_BALAN"},
    {.name = "OUTRDES", .row = 13, .col = 64, .picture = kBigAmount, .rule = "MOS_BALAN"},
    {.name = "INDALERTA", .row = 19, .col = 74, .picture = "@z 99", .rule = "MOS_BALAN"},
    {.name = "VALOREC", .row = 21, .col = 61, .picture = "@Ez 99,999,999.99"},
    {.name = "cConfere", .row = 21, .col = 30, .picture = "@!", .rule = "FAZCONF"},
};

}  // namespace

void summary_page() {
  CALC(1, 0);
  CALC(2, 0);
  CALC(7, 1);
  for (std::string_view name : {"NSRECEITA", "NSDEDUCAO", "NSIMPOSTO"}) put_value(name, Value(0));
  for (;;) {
    put_value("cCalcinv", Value("N"));
    // A final estate or departure declaration is always computed in the complete form.
    if (yes("DECFINAL") || yes("DECSAIDA")) put_value("USAPADRAO", Value("N"));
    const bool simplified = yes("USAPADRAO");
    const std::string before = text_value("USAPADRAO");
    MTELA(7);
    const int top = origin_row(7);
    int key = 0;
    if (simplified) {
      put_value("NUsaComp", Value("N"));
      FI13_08();
      CALC(7, 1);
      paint_simplified(top, origin_col(7));
      key = read_page_form(7, kSimplified, Columns::relative);
      if (yes("NUsaComp")) put_value("USAPADRAO", Value("N"));
    } else {
      // The chain paints the complete summary with its results.
      CALC(7, 1);
      key = read_page_form(7, kComplete, Columns::relative);
    }
    if (leaving() || page_key_used() || key == K_ESC || key == K_TAB || key == K_SH_TAB) {
      set_last_key(key);
      return;
    }
    // Switching the form ends the pass; the next one paints the other form.
    if (text_value("USAPADRAO") != before) continue;
  }
}

void balance_page() {
  CALC(1, 0);
  CALC(2, 0);
  FI10_1();
  put_value("JA_CALC", Value(false));
  for (std::string_view name : {"NADVOGADO", "NALUGUEL", "NOUTROS", "NAJUSTE", "NTOTEMPREG",
                                "NDOABENS", "NPARTIDO", "NCORRETOR", "NADMINS"})
    put_value(name, Value(0));
  CALC(4, 0);  // the deductions
  if (TRIM(text_value("cConfere")) == "A") {
    CONFERE(3);
    put_value("LTEMERR", Value(false));
  }
  term::Terminal& t = toolkit_terminal();
  const double seconds = VETEMPO(0);
  const double size = VETAMHO(0);
  put_value("TEMP_JA", Value(seconds));
  put_value("TAM_USO", Value(size));
  t.write(20, 13, days_hours_minutes(seconds));
  t.write(20, 29, TRANSFORM(Value(size), "@Ez 999,999"));
  double fee = size / 1000 * number_value("VAL_BYTE") + seconds / 60 * number_value("VAL_SEG");
  if (fee < number_value("VAL_MIN")) fee = number_value("VAL_MIN");
  t.write(20, 61, TRANSFORM(Value(fee), "@Ez 99,999,999.99"));
  for (;;) {
    VE_SALDO();
    const int key = read_page_form(10, kBalance, Columns::absolute);
    if (leaving()) {
      put_value("TELA", Value(0));
      return;
    }
    if (key == K_ESC) {
      set_last_key(K_ESC);
      return;
    }
    if (key == K_TAB || key == K_SH_TAB) {
      put_value("TELANT", named_value("TELA", Value(10)));
      set_last_key(key);
      return;
    }
    if (page_key_used()) return;
  }
}

}  // namespace kv::page
