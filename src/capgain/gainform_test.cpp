// The capital-gain form's ways in and out over a declaration with working copies, driven by
// keys on the test terminal: a gain left without its acquirer or its seller leaves no
// record and no cost row behind, a 100th gain is refused, and the deletion asks first.
#include "capgain/gainform.h"

#include <gtest/gtest.h>

#include "capgain/gainrules.h"
#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/gain_record.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"

namespace kv::capgain {
namespace {

using kv::testing::kTaxpayer;
using kv::testing::TaxFixture;

struct GainForm : TaxFixture {
  GainForm() {
    areas.settings().hide_deleted = true;
    put_value(var::TIPO_BEM, Value(1));
    put_value(var::BEMBRASIL, Value("S"));
    put_value(var::OPCIR_1, Value(81));
    set("DECFINAL", Value("N"));
  }
  int gains() {
    int count = 0;
    dbf::Table* t = decl->copy(table::gains);
    t->clear_filter();  // the form leaves the page's list filtered
    for (t->go_top(); !t->eof(); t->skip())
      if (!t->deleted()) ++count;
    return count;
  }
  int costs(int number) {
    return static_cast<int>(cost_rows(*decl->copy(table::gain_costs), number).size());
  }
};

TEST(GainFormExits, IncompleteGainLeavesNothingBehind) {
  struct Case {
    const char* what;
    int page_option;  // 81 the holder's side, 85 the dependants'
    std::vector<int> keys;
    int gains_left;
  };
  const Case cases[] = {
      // Esc at once: no acquirer; "S" ends the incomplete gain.
      {"holder, abandoned", 81, {K_ESC, 'S'}, 0},
      // "N" goes back to the form; Esc again and "S".
      {"holder, back then abandoned", 81, {K_ESC, 'N', K_ESC, 'S'}, 0},
      // A dependant's gain: the seller's CPF left empty and the gain abandoned.
      {"dependant, no seller", 85, {K_ESC, 'S'}, 0},
  };
  for (const Case& c : cases) {
    GainForm f;
    put_value(var::OPCIR_1, Value(c.page_option));
    // The answers are typed once their questions show (keys typed before one are dropped).
    for (int k : c.keys) {
      if (k == 'S' || k == 'N') f.device.pause(200);
      f.device.key(k);
    }
    GANHO3(0);
    EXPECT_TRUE(f.device.script_done()) << c.what;
    EXPECT_EQ(f.gains(), c.gains_left) << c.what;
    EXPECT_EQ(f.costs(1), 0) << c.what;
  }
}

TEST(GainFormExits, IncompleteGainGoesWithItsCostRows) {
  GainForm f;
  f.row(7, {{"BEM_NRO", Value(1)}, {"TIPO_BEM", Value(1)}, {"CPFALIEN", Value(kTaxpayer)}});
  f.row(7, {{"BEM_NRO", Value(2)}, {"TIPO_BEM", Value(1)}, {"CPFALIEN", Value(kTaxpayer)}});
  f.row(8, {{"BEM_NRO", Value(1)}, {"VALOR_CUST", Value(1000)}});
  f.row(8, {{"BEM_NRO", Value(1)}, {"VALOR_CUST", Value(2000)}});
  f.row(8, {{"BEM_NRO", Value(2)}, {"VALOR_CUST", Value(3000)}});
  f.device.keys({K_ESC, 'S'});
  GANHO3(1, 1);
  EXPECT_TRUE(f.device.script_done());
  EXPECT_EQ(f.gains(), 1);
  EXPECT_EQ(f.costs(1), 0);
  EXPECT_EQ(f.costs(2), 1);  // the other gain keeps its row
}

TEST(GainFormExits, GainWithItsAcquirerIsKept) {
  GainForm f;
  f.row(7, {{"BEM_NRO", Value(1)},
            {"TIPO_BEM", Value(1)},
            {"CPFALIEN", Value(kTaxpayer)},
            {"CPFADQ", Value("111.444.777-35")},
            {"NOME_ADQ", Value("FULANO")}});
  f.row(8, {{"BEM_NRO", Value(1)}, {"VALOR_CUST", Value(1000)}});
  f.device.keys({K_ESC});
  GANHO3(1, 1);
  EXPECT_TRUE(f.device.script_done());
  EXPECT_EQ(f.gains(), 1);
  EXPECT_EQ(f.costs(1), 1);
}

TEST(GainFormExits, HundredthGainIsRefused) {
  GainForm f;
  for (int n = 1; n <= kMostGains; ++n) f.row(7, {{"BEM_NRO", Value(n)}, {"TIPO_BEM", Value(1)}});
  f.clear_box();
  f.device.keys({K_ENTER});
  GANHO3(0);
  EXPECT_TRUE(f.device.script_done());
  EXPECT_NE(f.last_box().find("99 ganhos"), std::string::npos) << f.last_box();
  EXPECT_EQ(f.gains(), kMostGains);
}

TEST(GainFormExits, DeletionAsksFirst) {
  GainForm f;
  f.row(7, {{"BEM_NRO", Value(1)}, {"TIPO_BEM", Value(1)}, {"CPFALIEN", Value(kTaxpayer)}});
  f.row(8, {{"BEM_NRO", Value(1)}, {"VALOR_CUST", Value(1000)}});
  f.device.keys({K_ENTER});
  EXPECT_FALSE(DEL_GP(0));
  EXPECT_EQ(f.last_box(), "Ganho de Capital não existente");
  f.device.pause(200);  // the answer typed once the question shows
  f.device.keys({'N'});
  EXPECT_FALSE(DEL_GP(1));
  EXPECT_EQ(f.last_box(), "Deseja mesmo eliminar esse Ganho de Capital 1?");
  EXPECT_EQ(f.gains(), 1);
  f.device.pause(200);
  f.device.keys({'S'});
  EXPECT_TRUE(DEL_GP(1));
  EXPECT_TRUE(f.device.script_done());
  EXPECT_EQ(f.gains(), 0);
  EXPECT_EQ(f.costs(1), 0);
}

TEST(GainFormExits, PageListShowsOneKindAndOneSide) {
  GainForm f;
  f.row(7, {{"BEM_NRO", Value(1)}, {"TIPO_BEM", Value(1)}, {"CPFALIEN", Value(kTaxpayer)}});
  f.row(7, {{"BEM_NRO", Value(2)}, {"TIPO_BEM", Value(1)}, {"CPFALIEN", Value("11144477735")}});
  f.row(7, {{"BEM_NRO", Value(3)},
            {"TIPO_BEM", Value(2)},
            {"BEMBRASIL", Value("S")},
            {"CPFALIEN", Value(kTaxpayer)}});
  f.row(7, {{"BEM_NRO", Value(4)},
            {"TIPO_BEM", Value(2)},
            {"BEMBRASIL", Value("N")},
            {"CPFALIEN", Value(kTaxpayer)}});
  struct Case {
    int option, kind;
    const char* brazil;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {81, 1, "S", {1}}, {85, 1, "S", {2}}, {82, 2, "S", {3}}, {82, 2, "N", {4}}, {84, 5, "S", {}},
  };
  for (const Case& c : cases) {
    put_value(var::OPCIR_1, Value(c.option));
    put_value(var::TIPO_BEM, Value(c.kind));
    put_value(var::BEMBRASIL, Value(c.brazil));
    dbf::Table* t = f.decl->copy(table::gains);
    filter_gain_list(*t);
    std::vector<int> shown;
    for (t->go_top(); !t->eof(); t->skip()) shown.push_back(int(t->get("BEM_NRO").as_number()));
    EXPECT_EQ(shown, c.shown) << c.option << " " << c.brazil;
    t->clear_filter();
  }
}

}  // namespace
}  // namespace kv::capgain
