// The one recomputation: a declaration whose stored totals are stale (a private pension
// deduction above its cap, a rural result stored before its earlier losses were counted)
// comes out the same from the load, from the save and from the engine, and right; the
// steps run in their one order and a change runs only what depends on it.
#include "tax/calc.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "desk/cycle.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

constexpr const char* kAna = "11144477735";

// The values a stale totals row gets wrong, and the ones that follow from them.
constexpr const char* kChecked[] = {"I13_07", "I13_08", "I13_11", "I13_19", "I13_20",
                                    "I13_21", "I13_26", "I13_36", "I13_38", "IMPPGRE"};

class Recompute : public test::DeclarationFolderTest {
 protected:
  // The stored totals row of the taxpayer in the folder.
  std::map<std::string, double> stored() {
    std::map<std::string, double> out;
    EXPECT_TRUE(ABERTURA(folder_area(1)));
    dbf::Table& t = *areas.current();
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("CPF").as_text() == kAna)
        for (const char* name : kChecked)
          if (t.field_index(name) >= 0) out[name] = t.get(name).as_number();
    areas.close(folder_area(1));
    return out;
  }
  static std::map<std::string, double> values(const Declaration& d) {
    std::map<std::string, double> out;
    for (const char* name : kChecked) out[name] = d.number(name);
    return out;
  }
};

// Holder with 60,000.00 of company income (5,000.00 withheld, 4,000.00 of official social
// security), 12,000.00 paid to a private pension, and a rural activity in Brazil whose
// result of 30,000.00 is partly compensated by 5,000.00 of earlier losses. The totals row was
// stored before the pension and the rural rows were written: no pension deduction beyond
// an old 9,000.00 (12% of the income is 10,200.00 now), no rural result, the tax of the
// company income alone.
TEST_F(Recompute, StaleStoredTotalsComeOutTheSameFromLoadSaveAndEngine) {
  add(9, {{"CPF", Value(kAna)},
          {"NOMECONTR", Value("ANA")},
          {"ESTATUS", Value(2)},
          {"TEMRURAL", Value("S")},
          {"USAPADRAO", Value("S")}});
  add(1, {{"CPF", Value(kAna)},
          {"I13_01", Value(60000.0)},
          {"I13_07", Value(0.0)},
          {"I13_08", Value(60000.0)},
          {"I13_11", Value(9000.0)},
          {"I13_20", Value(48000.0)},
          {"I13_21", Value(3041.68)},
          {"I13_26", Value(3041.68)}});
  add(2, {{"CPF", Value(kAna)},
          {"I1_1", Value("J")},
          {"I1_11", Value("S")},
          {"I1_3", Value("11.222.333/0001-81")},
          {"I1_4", Value(60000.0)},
          {"I1_5", Value(5000.0)},
          {"I1_6", Value(4000.0)}});
  add(6, {{"CPF", Value(kAna)}, {"I6_3", Value(36)}, {"I6_4", Value(12000.0)}});
  add(15, {{"CPF", Value(kAna)},
           {"ATV_BRASIL", Value("S")},
           {"TIPO_LANCA", Value(1)},
           {"I3_01OR", Value(50000.0)},  // the cash book's January revenue
           {"I3_02OD", Value(20000.0)},  // and February expense
           {"I4R_04", Value(5000.0)},
           {"OPT_20", Value("N")}});

  std::map<std::string, double> loaded, engine;
  {
    Declaration d(11);
    d.put("CPF", Value(kAna));
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    seek_found(*areas.current(), Value(kAna));
    ASSERT_TRUE(INIC_VAR(1, 1));  // the copy-in
    BALANCO();                    // the load's recomputation, as the desk runs it
    loaded = values(d);
    recompute(Change::whole);
    engine = values(d);
    ASSERT_TRUE(SALVATUDO(1));
  }
  const std::map<std::string, double> saved = stored();
  for (const char* name : kChecked) {
    EXPECT_EQ(STR(engine[name], 15, 2), STR(loaded[name], 15, 2)) << name;
    if (saved.contains(name)) {
      EXPECT_EQ(STR(saved.at(name), 15, 2), STR(loaded[name], 15, 2)) << name;
    }
  }
  // Simplified form over 85,000.00 (60,000.00 and the rural 30,000.00 less 5,000.00 of
  // earlier losses): the discount at its cap, 8,210.42 of tax where 3,041.68 was stored.
  const std::map<std::string, double> right = {
      {"I13_07", 25000},    {"I13_08", 85000},   {"I13_11", 10200},
      {"I13_20", 68245.66}, {"I13_21", 8210.42}, {"I13_26", 8210.42},
      {"I13_36", 3210.42},  {"I13_38", 0},       {"IMPPGRE", 3210.42}};
  for (const auto& [name, value] : right)
    EXPECT_EQ(STR(loaded[name], 15, 2), STR(value, 15, 2)) << name;
}

// A change runs the steps that read it and the tax after them, nothing else: new assets
// leave the income totals as they stand, while the patrimonial variation and the tax are
// computed again; a whole recomputation takes the income too.
TEST(RecomputeSteps, AChangeRunsWhatDependsOnIt) {
  testing::TaxFixture f;
  f.company_income(60000, 5000, 4000);
  recompute(Change::whole);
  f.company_income(10000);  // an income row not yet taken into the totals
  f.row(4, {{"I7_0", Value(1)}, {"I7_3", Value(1000.0)}, {"I7_4", Value(4000.0)}});
  recompute(Change::assets);
  EXPECT_CENTS(f.num("I13_01"), 60000);
  EXPECT_CENTS(f.num("VARPATR"), 3000);
  EXPECT_CENTS(f.num("I13_21"), 3041.68);
  recompute(Change::income);
  EXPECT_CENTS(f.num("I13_01"), 70000);
  EXPECT_CENTS(f.num("I13_20"), 56000);
  EXPECT_CENTS(f.num("I13_21"), 4842.87);
}

// The gain figures of a declaration without gain records (typed, or brought by an
// import) stay through a whole recomputation; once the gain records were edited (the last
// gain deleted) the totals are counted from the records, and nothing stands for them.
TEST(RecomputeSteps, GainFiguresWithoutRecordsStayUntilTheRecordsAreEdited) {
  testing::TaxFixture f;
  f.company_income(60000);
  f.set("I4_02", Value(1500.0));
  f.set("ENTRADGP", Value(2000.0));
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I4_02"), 1500);
  EXPECT_CENTS(f.num("ENTRADGP"), 2000);
  recompute(Change::gains);
  EXPECT_CENTS(f.num("I4_02"), 1500);
  recompute(Change::gain_records);
  EXPECT_CENTS(f.num("I4_02"), 0);
  EXPECT_CENTS(f.num("ENTRADGP"), 0);
}

// A declaration stored in the complete form and now in the simplified one: the incentive
// total of the complete form does not stay, and the donation is not deductible.
TEST(RecomputeSteps, NoIncentiveLeftInTheSimplifiedForm) {
  testing::TaxFixture f;
  f.company_income(60000);
  f.payment(41, 500);
  f.set("I13_22", Value(300));
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_22"), 0);
  EXPECT_CENTS(f.not_deductible(1), 500);
  EXPECT_CENTS(f.num("I13_26"), 3041.68);
}

}  // namespace
}  // namespace kv
