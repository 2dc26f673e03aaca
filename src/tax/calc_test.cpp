// Worked declarations through the calculation chain, checked to the cent: the two forms,
// dependants and the education cap, the private pension cap, the incentive pools (one 1%
// pool for each of the two health programmes), a final
// estate over part of the year, the foreign tax credit, the carnê-leão months, and the
// chain run twice over the same rows.
#include "tax/calc.h"

#include <string>
#include <vector>

#include "rt/vars.h"
#include "storage/tables.h"
#include "tax/brackets.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::TaxFixture;

TEST(Chain, SimplifiedFormBetterThanComplete) {
  TaxFixture f;
  f.company_income(60000, 5000, 4000);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_01"), 60000);
  EXPECT_CENTS(f.num("I13_09"), 4000);
  EXPECT_CENTS(f.num("DESPADRAO"), 12000);
  EXPECT_CENTS(f.num("I13_20"), 48000);
  EXPECT_CENTS(f.num("I13_21"), 3041.68);
  EXPECT_CENTS(f.num("I13_26"), 3041.68);
  EXPECT_CENTS(f.num("I13_35"), 5000);
  EXPECT_CENTS(f.num("I13_38"), 1958.32);
  EXPECT_CENTS(f.num("I13_36"), 0);
  EXPECT_CENTS(f.num("IMPPGRE"), -1958.32);
  EXPECT_CENTS(f.num("NSIMPL"), 3041.68);
  EXPECT_CENTS(f.num("NCOMPL"), 4842.87);
  EXPECT_EQ(f.num("QTD_QUOTA"), 0);
  EXPECT_EQ(f.decl->text("CGCPAGADOR"), "11.222.333/0001-81");
}

TEST(Chain, CompleteFormBetterWithDependantsAndCappedDeductions) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(80000, 12000, 8000);
  f.dependant(21, "ANA");
  f.dependant(22, "BRUNO");
  f.dependant(22, "CARLA");
  f.payment(1, 5000, 0, 1);  // education of Ana: capped
  f.payment(1, 2000, 0, 2);  // two of Bruno's that together pass the cap count it once
  f.payment(2, 2000, 0, 2);
  f.payment(1, 1000, 0, 9);    // a person beyond the list does not count
  f.payment(10, 10000, 1500);  // medical, 1500 reimbursed
  f.payment(36, 12000);        // private pension, above 12% of the income
  recompute(Change::whole);
  EXPECT_EQ(f.num("N_DEPEN"), 3);
  EXPECT_EQ(f.decl->text("LISDEP"), "1 - ANA,;2 - BRUNO,;3 - CARLA,;");
  EXPECT_CENTS(f.num("I13_11T"), 12000);
  EXPECT_CENTS(f.num("I13_11"), 9600);
  EXPECT_CENTS(f.num("I13_12"), 6825.24);
  EXPECT_CENTS(f.num("I13_13T"), 10000);
  EXPECT_CENTS(f.num("I13_13"), 7123.00);
  EXPECT_CENTS(f.num("I13_14"), 8500);
  EXPECT_CENTS(f.num("I13_14D"), 1500);
  EXPECT_CENTS(f.num("I13_19"), 40048.24);
  EXPECT_CENTS(f.num("I13_20"), 39951.76);
  EXPECT_CENTS(f.num("I13_21"), 1610.38);
  EXPECT_CENTS(f.num("NCOMPL"), 1610.38);
  EXPECT_CENTS(f.num("NSIMPL"), 7042.87);
  EXPECT_CENTS(f.num("I13_38"), 10389.62);
}

TEST(Chain, PensionTotalsNeverGrowOnRecalculation) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(100000, 0, 5000);
  f.payment(37, 5000, 2000);  // public-entity pension: 2000 up to the sponsor's part
  f.payment(36, 1000, 200);
  f.payment(38, 500);
  for (int run = 0; run < 3; ++run) {
    FI1_T();
    f.set("JA_CALC", Value(false));
    FDE_TUDO();
    CALC(7);
    EXPECT_CENTS(f.num("NFUNPRESP"), 2000) << run;
    EXPECT_CENTS(f.num("I13_11T"), 4300) << run;  // 3000 + 800 + 500, one rule for both counts
    EXPECT_CENTS(f.num("I13_09"), 7000) << run;
    EXPECT_CENTS(f.num("I13_11"), 4300) << run;
  }
}

TEST(Chain, IncentivePoolsSpreadInTableOrder) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(100000, 0, 10000);
  f.payment(41, 500);
  f.payment(44, 600);
  f.payment(39, 200);
  f.payment(45, 200);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_21"), 14192.87);
  // 6% pool 851.57: 500 of code 41, 351.57 of code 44, nothing left for the direct
  // donation; 1% pool 141.9287 for code 45.
  EXPECT_CENTS(f.not_deductible(1), 0);
  EXPECT_CENTS(f.not_deductible(2), 248.43);
  EXPECT_CENTS(f.not_deductible(3), 200);
  EXPECT_CENTS(f.not_deductible(4), 58.07);
  EXPECT_CENTS(f.num("I13_22"), 993.50);
  EXPECT_CENTS(f.num("I13_23"), 13199.37);
  // The comparison of forms counts the same incentives.
  EXPECT_CENTS(f.num("NCOMPL"), 13199.37);
}

TEST(Chain, DisabilityAndOncologyProgrammesHaveOneOwnPoolEach) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(100000, 0, 10000);
  f.payment(45, 200);  // disability support programme
  f.payment(46, 100);  // oncology programme, given in two payments
  f.payment(46, 100);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_21"), 14192.87);
  // 1% of the tax is 141.9287 for each programme: code 45 keeps 141.93 and 58.07 is not
  // deductible; code 46 spends 100 on its first row and the 41.93 left on the second.
  EXPECT_CENTS(f.not_deductible(1), 58.07);
  EXPECT_CENTS(f.not_deductible(2), 0);
  EXPECT_CENTS(f.not_deductible(3), 58.07);
  EXPECT_CENTS(f.num("I13_22"), 283.86);
  EXPECT_CENTS(f.num("I13_23"), 13909.01);
  EXPECT_CENTS(f.num("NCOMPL"), 13909.01);
}

TEST(Chain, IncentivesOfTheSimplifiedFormAreNotDeductible) {
  TaxFixture f;
  f.set("I13_21", Value(5000));
  f.payment(41, 300);
  f.payment(39, 100);
  EXPECT_CENTS(FI13_22(), 0);
  EXPECT_CENTS(f.not_deductible(1), 300);
  EXPECT_CENTS(f.not_deductible(2), 100);
  // A pool that ends on half a cent is rounded, not cut: 1000.25 x 6% = 60.015.
  f.set("USAPADRAO", Value("N"));
  f.set("I13_21", Value(1000.25));
  EXPECT_CENTS(FI13_22(), 60.02);
  EXPECT_CENTS(f.not_deductible(1), 239.98);
}

TEST(Chain, FinalEstateOverPartOfTheYear) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.set("DECFINAL", Value("S"));
  f.set("INDSOBRE", Value("N"));
  f.set("DECJUDI", Value("S"));
  f.set("DATAPARTI", Value(make_date(2023, 6, 15)));
  f.set("QTD_QUOTA", Value(3));
  f.company_income(30000);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_21"), 3002.64);  // six months of the monthly tables
  EXPECT_CENTS(f.num("I13_36"), 3002.64);
  EXPECT_EQ(f.num("QTD_QUOTA"), 1);
  EXPECT_CENTS(f.num("I13_37"), 3002.64);
}

TEST(Chain, ForeignTaxCreditLimitedByTheTaxOnThatIncome) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(50000, 3000);
  f.row(12, {{"I2_201", Value(6000)}, {"I2_212", Value(6000)}});  // income from abroad
  f.set("IR_EXTER", Value(5000));
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_49"), 12000);
  EXPECT_CENTS(f.num("I13_08"), 62000);
  EXPECT_CENTS(f.num("I13_23"), 6492.87);
  EXPECT_CENTS(f.num("I13_32"), 3001.19);  // 6492.87 with it - 3491.68 without
  EXPECT_CENTS(f.num("I13_35"), 6001.19);
  EXPECT_CENTS(f.num("I13_36"), 491.68);
  EXPECT_EQ(f.num("QTD_QUOTA"), 8);
  EXPECT_CENTS(f.num("I13_37"), 61.46);
}

TEST(Chain, ForeignIncomeThatChangesNoTaxLeavesNoCredit) {
  TaxFixture g;
  g.company_income(10000);
  g.row(12, {{"I2_201", Value(5000)}});
  g.set("IR_EXTER", Value(500));
  g.set("I13_32", Value(500));
  recompute(Change::whole);
  EXPECT_CENTS(g.num("I13_32"), 0);
}

TEST(Chain, CarneLeaoMonthsFromTheirTable) {
  TaxFixture f;
  // Holder: March paid 60 of the tax due on 4,000.00 less 500.00 of cash book (the due
  // column the row was written with, 100.00, is taxed again); dependant: May paid 40,
  // nothing due.
  f.row(12, {{"I2_103", Value(4000)},
             {"I2_303", Value(500)},
             {"I2_503", Value(60)},
             {"I2_603", Value(100)}});
  f.row(12, {{"CPFDEPEN", Value("98765432100")}, {"I2_105", Value(2000)}, {"I2_505", Value(40)}});
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_03"), 4000);
  EXPECT_CENTS(f.num("I13_04"), 2000);
  EXPECT_CENTS(f.num("I13_18"), 500);
  EXPECT_CENTS(f.num("I13_29"), 60);  // only what was paid counts (SO_REC)
  EXPECT_CENTS(f.num("I13_30"), 40);
  f.set("SO_REC", Value(false));
  CALC(7);
  EXPECT_CENTS(f.num("I13_29"),
               tax::leao_month_tax(3, 4000, 0, 500, 0));  // the larger of paid and due
  EXPECT_GT(f.num("I13_29"), 100);
}

TEST(Chain, NoCarneLeaoMonthsGiveZero) {
  TaxFixture g;
  g.set("I13_03", Value(123.45));
  recompute(Change::whole);
  EXPECT_CENTS(g.num("I13_03"), 0);
}

TEST(Chain, IncomeTotalsByKind) {
  TaxFixture f;
  f.row(2, {{"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_4", Value(1000)},
            {"I1_7", Value(300)},
            {"I1_29", Value(10)},
            {"I1_17", Value(20)},
            {"I1_43", Value(5)},
            {"I1_38", Value(7)},
            {"I1_19", Value(50)},
            {"I1_20", Value(20)}});
  f.row(2, {{"I1_1", Value("D")},
            {"I1_11", Value("N")},
            {"I1_4", Value(800)},
            {"I1_5", Value(80)},
            {"I1_7", Value(100)}});
  f.row(2, {{"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_4", Value(500)},
            {"I1_18", Value(400)},
            {"I1_7", Value(40)},
            {"I1_39", Value(9)}});
  // Accumulated income: holder in the adjustment, holder and dependant taxed apart.
  f.row(2, {{"I1_1", Value("A")},
            {"I1_11", Value("S")},
            {"TIPOCR", Value("S")},
            {"I1_4", Value(2000)},
            {"I1_5", Value(100)},
            {"I1_6", Value(50)},
            {"I1_12", Value(30)},
            {"I1_17", Value(1)}});
  f.row(2, {{"I1_1", Value("A")},
            {"I1_11", Value("S")},
            {"TIPOCR", Value("N")},
            {"I1_25", Value(100)},
            {"I1_5", Value(150)},
            {"I1_20", Value(12)}});
  f.row(2, {{"I1_1", Value("A")},
            {"I1_11", Value("N")},
            {"TIPOCR", Value("N")},
            {"I1_25", Value(100)},
            {"I1_5", Value(150)},
            {"I1_20", Value(13)}});
  f.row(2, {{"I1_1", Value("P")}, {"I1_11", Value("S")}, {"I1_4", Value(600)}});
  f.row(2, {{"I1_1", Value("V")}, {"I1_4", Value(70)}});
  FI1_T();
  EXPECT_CENTS(f.num("I13_01"), 1500);
  EXPECT_CENTS(f.num("I13_02"), 800);
  EXPECT_CENTS(f.num("I13_28"), 80);
  EXPECT_CENTS(f.num("I13_27"), 9 + 100);
  EXPECT_CENTS(f.num("I4_01"), 300);  // 13th salary of the holder
  EXPECT_CENTS(f.num("I4_06"), 100);  // of the dependant
  EXPECT_CENTS(f.num("I3_07"), 440);  // retirement of serious illness with its 13th
  EXPECT_CENTS(f.num("I3_06"), 26);
  EXPECT_CENTS(f.num("I3_01"), 10);
  EXPECT_CENTS(f.num("I4_04"), 7);
  EXPECT_CENTS(f.num("EXGSUSP"), 30);
  EXPECT_CENTS(f.num("I13_05"), 2000);
  EXPECT_CENTS(f.num("I13_10"), 50);
  EXPECT_CENTS(f.num("I13_17"), 30);
  EXPECT_CENTS(f.num("I4_05"), 0);    // the holder's net never below 0
  EXPECT_CENTS(f.num("I4_07"), -50);  // the dependant's may lower his line
  EXPECT_CENTS(f.num("I13_25"), 25);
  EXPECT_CENTS(f.num("I13_34"), 300);
  EXPECT_CENTS(f.num("CARNEINSS"), 600);
  EXPECT_CENTS(f.num("I13_09"), 600);
  EXPECT_CENTS(f.num("VARIA"), 70);
  EXPECT_CENTS(f.num("I13_08"), 4300);
  // Typed exempt lines are kept and counted.
  f.set("I3_02", Value(1000));
  SOMA_TRIBENAO();
  EXPECT_CENTS(f.num("I13_44"), 10 + 1000 + 26 + 440);
}

TEST(Chain, MoneyOnCentBoundaries) {
  TaxFixture f;
  // Three rows whose binary sum is not 50000.05, a discount of 10000.01 that binary
  // arithmetic puts just below its cent, and a tax of 50000 x 22.5% - 7758.32.
  f.company_income(0.1 + 0.2);
  f.company_income(49999.75);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_08"), 50000.05);
  EXPECT_DOUBLE_EQ(f.num("I13_08"), 50000.05);
  EXPECT_DOUBLE_EQ(f.num("DESPADRAO"), 10000.01);
  EXPECT_DOUBLE_EQ(f.num("I13_20"), 40000.04);
  EXPECT_DOUBLE_EQ(tax::annual_table_tax(50000), 3491.68);
}

TEST(Chain, RunningTwiceGivesTheSameValues) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(90000, 9000, 9000);
  f.dependant(21, "ANA");
  f.payment(1, 4000, 0, 1);
  f.payment(10, 3000);
  f.payment(37, 3000, 1000);
  f.payment(36, 20000);
  f.payment(41, 900);
  f.payment(39, 500);
  f.row(4, {{"I7_3", Value(100000)}, {"I7_4", Value(150000)}});
  f.row(5, {{"I8_3", Value(20000)}, {"I8_4", Value(10000)}, {"I8_7", Value(10000)}});
  f.row(12, {{"I2_204", Value(2000)}});
  f.row(10, {{"VALODESP", Value(1500)}});
  f.set("IR_EXTER", Value(300));
  recompute(Change::whole);
  std::vector<std::string> names;
  for (int line = 1; line <= 51; ++line) names.push_back(family_name("I13_", line));
  for (const char* n : {"I13_11T", "I13_13T", "NFUNPRESP", "DESPADRAO", "DESCON", "LIMMAX",
                        "RECEITA", "DESPESA", "SALDO", "INDGAS", "I10_1", "I10_2", "EMPREST",
                        "DESPNAO", "NCOMPL", "NSIMPL", "QTD_QUOTA", "IMPPGRE"})
    names.push_back(n);
  std::vector<double> first;
  for (const auto& n : names) first.push_back(f.num(n.c_str()));
  recompute(Change::whole);
  CALC(7);
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(f.num(names[i].c_str()), first[i]) << names[i];
  EXPECT_CENTS(f.num("I13_11"), 11040);  // 12% of 92000; 22000 paid
  EXPECT_CENTS(f.num("I13_32"), 300);
}

TEST(Chain, RowsChangedBetweenTwoRecomputationsAreCountedAgain) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(100000, 0, 10000);
  f.dependant(21, "ANA");
  f.payment(1, 2000, 0, 1);
  f.payment(45, 2000);
  recompute(Change::whole);
  EXPECT_EQ(f.num("N_DEPEN"), 1);
  EXPECT_CENTS(f.num("I13_13"), 2000);
  // Base 100000 - 10000 - 2275.08 - 2000; its 1% pool 130.17 of the 2000 given.
  EXPECT_CENTS(f.num("I13_21"), 13017.22);
  EXPECT_CENTS(f.not_deductible(2), 1869.83);
  // The grids add a dependant and his education, and raise Ana's.
  f.dependant(22, "BRUNO");
  f.payment(1, 1000, 0, 2);
  dbf::Table* payments = f.decl->copy(table::payments);
  ASSERT_TRUE(payments->go_to(1));
  ASSERT_TRUE(payments->put("I6_4", Value(3000.0)));
  ASSERT_TRUE(payments->commit());
  recompute(Change::payments | Change::dependants);
  EXPECT_EQ(f.num("N_DEPEN"), 2);
  EXPECT_EQ(f.decl->text("LISDEP"), "1 - ANA,;2 - BRUNO,;");
  EXPECT_CENTS(f.num("I13_13T"), 4000);
  EXPECT_CENTS(f.num("I13_13"), 4000);
  // Base 100000 - 10000 - 2 x 2275.08 - 4000; its 1% pool 118.42.
  EXPECT_CENTS(f.num("I13_21"), 11841.57);
  EXPECT_CENTS(f.not_deductible(2), 1881.58);
}

TEST(Chain, CapitalGainAndVariableIncomeFiguresAsTheirSubsystemsWriteThem) {
  TaxFixture f;
  f.company_income(40000);
  // Exempt gains computed and declared, the taxed gain line and the gain tax, as the
  // capital-gain screens leave them; the variable-income figures come from the stored
  // statement lines: a loss of 100 and a gain of 900, 400 of last year's loss offset and
  // 30 of tax paid.
  f.set("I3_04GCPVC", Value(1500));
  f.set("I3_04UNIC", Value(2500));
  f.set("I4_02", Value(800));
  f.set("I13_46", Value(120));
  f.set("ENTRADGP", Value(50000));
  f.set("CUSTOANO", Value(45000));
  const auto statement_line = [&](int line, double january, double february) {
    f.row(7, {{"TIPO_BEM", Value(4)},
              {"RVAR_NRO", Value(line)},
              {"DAY_TRADE", Value("1")},
              {"REC_MES01", Value(january)},
              {"REC_MES02", Value(february)}});
  };
  statement_line(14, -100, 900);
  statement_line(15, -400, 0);
  statement_line(28, 30, 0);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("LUCRRVA"), 900);
  EXPECT_CENTS(f.num("PREJRVA"), 100);
  EXPECT_CENTS(f.num("I3_20"), 400);
  EXPECT_CENTS(f.num("I13_47"), 30);
  EXPECT_CENTS(f.num("I3_04"), 4000);
  EXPECT_CENTS(f.num("I13_44"), 4400);  // with the exempt variable-income gain I3_20
  EXPECT_CENTS(f.num("I13_45"), 800);
  EXPECT_CENTS(f.num("I13_08"), 40000);  // none of them is taxable income here
  // Receipts: 40000 + 4400 + 800 + 50000 + (900 - 400); uses: the taxes 150, the cost,
  // the variable-income loss and the simplified discount of 8000.
  EXPECT_CENTS(f.num("RECEITA"), 95700);
  EXPECT_CENTS(f.num("DESPESA"), 150 + 45000 + 100 + 8000);
}

TEST(Chain, StepByStepLoadOrderAgreesWithTheTaxStep) {
  // The whole-declaration recomputation of the declaration window runs the steps one by
  // one (line 20's tax stored as line 23 among them); each step must work on the values
  // the steps before it left, never on those of the previous base.
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(100000, 20000, 10000);
  f.payment(41, 500);
  f.set("I13_21", Value(99999));  // left by an earlier load
  NRODP();
  CALC(1);
  CALC(3);
  FDE_TUDO(true);
  FI1_T();
  FDE_LEAO();
  FI13_08();
  FI13_12();
  FI13_13();
  FI13_19();
  FI13_20();
  CALC_IMPOS(1, f.num("I13_20"), "I13_23", 12);
  FI13_22();
  FI13_23();
  FI13_26();
  FI13_35();
  FI13_3526();
  EXPECT_CENTS(f.num("I13_22"), 500);
  EXPECT_CENTS(f.num("I13_23"), 14192.87 - 500);
  const double refund = f.num("I13_38");
  CALC(7);
  EXPECT_CENTS(f.num("I13_38"), refund);
  EXPECT_CENTS(refund, 20000 - 13692.87);
}

TEST(Chain, SimplifiedDiscountAtItsCap) {
  TaxFixture f;
  f.company_income(100000);
  recompute(Change::whole);
  EXPECT_CENTS(f.num("DESPADRAO"), 16754.34);  // not 20,000.00
  EXPECT_CENTS(f.num("I13_20"), 83245.66);
  EXPECT_CENTS(f.num("I13_21"), 12335.42);  // 12335.4265 cut, not rounded
}

TEST(Chain, ForeignCreditKeptWithoutForeignIncome) {
  TaxFixture f;
  f.company_income(50000);
  f.set("I13_32", Value(150));
  recompute(Change::whole);
  EXPECT_CENTS(f.num("I13_32"), 150);  // cleared only by the foreign-income condition
  EXPECT_FALSE(TEM_EXTER());
  EXPECT_CENTS(f.num("I13_32"), 0);
}

TEST(Chain, MonthWindowIntoTheIncomeRow) {
  TaxFixture f;
  f.row(2, {{"I1_1", Value("J")}, {"I1_11", Value("N")}});
  Array months;
  for (int m = 1; m <= 12; ++m)
    months.push_back(Value::array(Array{Value(""),
                                        Value(m == 3   ? "1.234,56"
                                              : m == 4 ? "0,10"
                                                       : ""),
                                        Value("")}));
  f.set("CALC_MENS", Value::array(std::move(months)));
  dbf::Table* income = f.decl->copy(table::income);
  income->go_to(1);
  f.set("OPC", Value(1));
  f.set("PONTEIRO", Value(3));  // the social-security column of screen 1
  FI1_T(2);
  EXPECT_CENTS(income->get("I1_603").as_number(), 1234.56);
  EXPECT_CENTS(income->get("I1_604").as_number(), 0.10);
  EXPECT_CENTS(income->get("I1_403").as_number(), 0);
  EXPECT_CENTS(f.num("CARNEDEPEN"), 1234.66);
  f.set("PONTEIRO", Value(5));  // not a monthly column of screen 1
  f.set("CARNEDEPEN", Value(0));
  FI1_T(2);
  EXPECT_CENTS(f.num("CARNEDEPEN"), 0);
}

TEST(Chain, NothingWhileTheSummaryPageIsRebuilt) {
  TaxFixture f;
  f.company_income(60000);
  f.set("LTROCOU", Value(true));
  CALC(7);
  EXPECT_CENTS(f.num("I13_21"), 0);
}

// The engine shows nothing: what the tax step has to tell comes back as notices in the
// order told (a part-year declaration's missing date first, then the single quota's
// automatic debit refused after its last day), and no box is opened.
TEST(Recompute, TellsThroughNoticesAndShowsNothing) {
  TaxFixture f;
  f.set("DECFINAL", Value("S"));
  f.set("INDSOBRE", Value("N"));
  f.company_income(60000);
  f.set("QTD_QUOTA", Value(1));
  f.set("DEBITAUT", Value("S"));
  f.scoped.clock().set(make_date(2024, 5, 11), 0);
  f.clear_box();
  const Recomputed r = recompute(Change::whole);
  ASSERT_EQ(r.notices.size(), 2u);
  EXPECT_EQ(r.notices[0].lines.front(), "Na declaração final o cálculo do Imposto");
  EXPECT_FALSE(r.notices[0].error);
  EXPECT_EQ(
      r.notices[1].lines,
      std::vector<std::string>{"Não é permitido débito automático com uma quota após 10/05/2024"});
  EXPECT_TRUE(r.notices[1].error);
  EXPECT_EQ(f.decl->text("DEBITAUT"), "N");
  EXPECT_EQ(f.last_box(), "");
  // The debit turned off, the tax step alone (CALC 7) has nothing more to tell.
  EXPECT_TRUE(CALC(7).notices.empty());
  EXPECT_EQ(f.last_box(), "");
}

}  // namespace
}  // namespace kv
