// The summary the recomputation leaves for the outputs, over small worked declarations:
// each case's rows and values through the whole recomputation, its figures checked
// against the sums worked out by hand.
#include "tax/summary.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tax/calc.h"
#include "tax/tax_test_support.h"

namespace kv {
namespace {

using testing::TaxFixture;

// A named payment row.
void pay(TaxFixture& f, const char* name, int code, double paid, double not_deductible = 0) {
  // Columns not named here, such as the beneficiary's number and the person, are left to the
  // fixture. An empty name makes a row that the totals must skip.
  f.row(6, {{"I6_1", Value(name)},
            {"I6_3", Value(code)},
            {"I6_4", Value(paid)},
            {"I6_5", Value(not_deductible)}});
}

// The member pointer lets a table line name a figure of Summary directly. It reaches `double`
// members of Summary itself, so the totals inside `payments` have their own test below.
struct Figure {
  const char* name;
  double tax::Summary::*field;
  double expected;
};

// `rows` fills a new declaration before the recomputation. Figures not listed for a case are not
// checked.
struct Case {
  const char* title;
  std::function<void(TaxFixture&)> rows;
  std::vector<Figure> figures;
};

TEST(Summary, TheRecomputationLeavesTheFiguresTheOutputsShow) {
  using S = tax::Summary;
  const Case cases[] = {
      {"carnê-leão of the holder and a dependant, from individuals and from abroad",
       [](TaxFixture& f) {
         f.row(12, {{"I2_103", Value(4000)}, {"I2_207", Value(300)}, {"I2_503", Value(60)}});
         // CPFDEPEN is what sets this row apart from the holder's above: its 2000 and 100 must
         // reach the dependants' figure, while the tax paid of both rows meets in one sum.
         f.row(12, {{"CPFDEPEN", Value("98765432100")},
                    {"I2_105", Value(2000)},
                    {"I2_209", Value(100)},
                    {"I2_505", Value(40)}});
       },
       {{"holder 4000 + 300", &S::individuals_abroad_holder, 4300},
        {"dependant 2000 + 100", &S::individuals_abroad_dependants, 2100},
        {"paid 60 + 40", &S::carne_leao, 100}}},
      {"foreign income with a balance to pay, complete form",
       [](TaxFixture& f) {
         // Chooses the complete form.
         f.set("USAPADRAO", Value("N"));
         f.company_income(50000, 3000);
         f.row(12, {{"I2_201", Value(6000)}, {"I2_212", Value(6000)}});
         // More than ends up counted: the expected taxes paid, 6001.19, less the 3000 withheld
         // leave 3001.19 of these 5000.
         f.set("IR_EXTER", Value(5000));
       },
       {{"abroad 6000 + 6000", &S::individuals_abroad_holder, 12000},
        {"withheld", &S::withheld, 3000},
        // (491.68 to pay + 6001.19 paid) / 62000 = 10.4723 %, cut
        {"effective rate", &S::effective_rate, 10.47},
        {"taxes paid", &S::taxes_paid, 6001.19}}},
      {"a refund, simplified form",
       [](TaxFixture& f) { f.company_income(60000, 5000, 4000); },
       {{"discount 20 % of 60000", &S::simplified_discount, 12000},
        // 5000 paid less 1958.32 back = 3041.68 over 60000
        {"effective rate", &S::effective_rate, 3041.68 / 60000 * 100},
        {"social security 4000", &S::social_security, 4000},
        {"official social security of the holder", &S::official_security_holder, 4000}}},
      {"the simplified discount at its cap",
       [](TaxFixture& f) { f.company_income(200000); },
       {{"cap", &S::simplified_discount, 16754.34}}},
      {"payments by kind, complete form",
       [](TaxFixture& f) {
         f.set("USAPADRAO", Value("N"));
         pay(f, "HOSPITAL", 10, 1500.50, 200);
         pay(f, "", 10, 777);  // no beneficiary: not in the document's totals
         pay(f, "PENSAO JUDICIAL", 30, 6000);
         pay(f, "PENSAO ESCRITURA", 33, 800);
         // Counts 2400 net. With the 700 net of the next row and its sponsor's 300, social
         // security comes to 3400.
         pay(f, "PREVIDENCIA", 36, 2500, 100);
         pay(f, "FUNPRESP", 37, 1000, 300);
         // The "D" puts the row among the dependants; without it the deposit would be passed over.
         f.row(2, {{"I1_1", Value("D")}, {"I1_20", Value(250)}});
       },
       {{"alimony 6000 + 800", &S::alimony, 6800},
        // official 300 (the sponsor's part of 37) + private 2400 + 700
        {"social security", &S::social_security, 3400},
        {"dependants' judicial deposits", &S::dependants_judicial_deposits, 250}}},
      {"the patrimony grown",
       [](TaxFixture& f) {
         // The cents of the two assets, .25 and .75, make a whole 130000. Net of debts the
         // patrimony goes from 95000 to 128000, hence the increase of 33000.
         f.row(4, {{"I7_3", Value(60000)}, {"I7_4", Value(70000.25)}});
         f.row(4, {{"I7_3", Value(40000)}, {"I7_4", Value(59999.75)}});
         f.row(5, {{"I8_3", Value(5000)}, {"I8_4", Value(2000)}, {"I8_7", Value(3500.10)}});
         // A debt with a payment alone: it must raise the debts paid to 3500.50 and leave the
         // totals before and now as they were.
         f.row(5, {{"I8_7", Value(0.40)}});
       },
       {{"(130000 + 5000) - (100000 + 2000)", &S::patrimony_increase, 33000},
        {"decrease", &S::patrimony_decrease, 0},
        {"assets before 60000 + 40000", &S::assets_before, 100000},
        {"assets now 70000.25 + 59999.75", &S::assets_now, 130000},
        {"debts before", &S::debts_before, 5000},
        {"debts now", &S::debts_now, 2000},
        {"debts paid 3500.10 + 0.40", &S::debts_paid, 3500.50}}},
      {"the patrimony sold",
       [](TaxFixture& f) {
         // A fall of 20000 must appear as a positive decrease, with the increase at 0 and not at
         // -20000.
         f.row(4, {{"I7_3", Value(100000)}, {"I7_4", Value(80000)}});
       },
       {{"increase", &S::patrimony_increase, 0}, {"decrease", &S::patrimony_decrease, 20000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // A new fixture for each case, so that one case's rows do not enter the sums of the next.
    TaxFixture f;
    c.rows(f);
    // The summary is filled by the recomputation, so it is read after this call.
    recompute(Change::whole);
    const tax::Summary& s = tax::summary();
    for (const Figure& figure : c.figures)
      EXPECT_CENTS(s.*figure.field, figure.expected) << figure.name;
  }
}

TEST(Summary, ThePaymentsAreCountedAsTheDocumentStatesThem) {
  TaxFixture f;
  // The complete form is needed here: on the other one the children's, elderly and incentive
  // totals would stay at 0, though their rows would still be counted.
  f.set("USAPADRAO", Value("N"));
  pay(f, "HOSPITAL", 10, 1500.50, 200);
  pay(f, "", 10, 777);
  pay(f, "FUNPRESP", 37, 1000, 300);
  pay(f, "FUNDO CRIANCA", 39, 1000, 100);
  pay(f, "FUNDO IDOSO", 49, 300);
  pay(f, "CULTURA", 40, 400);
  // Codes 40 and 46 are the two ends of the incentive range; both must be in the 450 expected
  // below.
  pay(f, "AUDIOVISUAL", 46, 50);
  pay(f, "ESPOLIO", 90, 5000);
  pay(f, "PARTIDO", 98, 1000);
  recompute(Change::whole);
  const tax::Payments& p = tax::summary().payments;
  // All nine rows are kept, but the nameless one and codes 90 and 98 are not counted, which leaves
  // six.
  EXPECT_EQ(p.rows.size(), 9u);
  EXPECT_EQ(p.payments, 6);
  // 1500.50 less 200; the nameless 777 has the same code and must not be in it.
  EXPECT_CENTS(p.medical, 1300.50);
  EXPECT_CENTS(p.sponsor, 300);
  EXPECT_CENTS(p.funpresp, 1000);
  EXPECT_CENTS(p.pension, 700);
  // Without tax the fund's pool is 0: the chain marked all of it not deductible before
  // the summary counted it.
  EXPECT_CENTS(p.children_gross, 1000);
  EXPECT_CENTS(p.children_net, 0);
  EXPECT_EQ(p.elderly_count, 1);
  EXPECT_CENTS(p.incentive, 450);
  EXPECT_CENTS(p.electoral, 1000);

  // A later edit is in the summary after the recomputation it asks for, not before.
  pay(f, "CLINICA", 12, 200);
  // Still the kept figure: the new row's 200 is in the working copy but not yet summarized.
  EXPECT_CENTS(tax::summary().payments.medical, 1300.50);
  // A narrower change than the whole chain must refresh the summary too: 1300.50 + 200 = 1500.50.
  recompute(Change::payments);
  EXPECT_CENTS(tax::summary().payments.medical, 1500.50);
}

}  // namespace
}  // namespace kv
