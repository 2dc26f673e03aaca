// Cash balance of receipts against uses, the spending ratio's limits and the rows of the
// detail lists.
#include "tax/balance.h"

#include "rt/vars.h"

#include "tax/calc.h"
#include "tax/tax_test_support.h"

namespace kv {
namespace {

using testing::TaxFixture;

TEST(Balance, ReceiptsAgainstUsesByForm) {
  TaxFixture f;
  f.company_income(60000, 5000, 4000);
  f.payment(10, 2000);  // medical: counted by the complete form's uses
  f.payment(99, 300);   // a cash-book expense group
  f.row(10, {{"VALODESP", Value(1000)}});
  f.row(10, {{"VALODESP", Value(250.50)}});
  f.set("OUTREC", Value(1000));
  f.set("VALFUTUR", Value(700));
  f.set("I9_2", Value(3000));
  f.set("I9_3", Value(5000));
  recompute(Change::whole);
  EXPECT_CENTS(f.num("DESPNAO"), 15006.00);
  // Receipts: 60000 taxable + 3000 spouse + 2000 spouse's rest + 1000 other + 700 to
  // receive.
  EXPECT_CENTS(f.num("RECEITA"), 66700);
  // Uses in the simplified form counting only its discount: 5000 tax + 15006 living
  // + 12000 discount + 300 of the expense groups.
  EXPECT_CENTS(f.num("DESPESA"), 32306);
  EXPECT_CENTS(f.num("SALDO"), 34394);
  EXPECT_CENTS(f.num("INDGAS"), 51.57);
  // Every payment and the official social security instead of the discount.
  f.set("SO_SIMPLES", Value("N"));
  VE_SALDO();
  EXPECT_CENTS(f.num("DESPESA"), 5000 + 15006 + 2300 + 4000);
  // Amounts still to receive left out.
  f.set("SOMAG", Value("N"));
  VE_SALDO();
  EXPECT_CENTS(f.num("RECEITA"), 66000);
}

TEST(Balance, RatioAndBalanceLimits) {
  TaxFixture f;
  f.set("OUTRDES", Value(500));
  recompute(Change::whole);  // no receipts: the ratio is 0, never a division error
  EXPECT_CENTS(f.num("RECEITA"), 0);
  EXPECT_CENTS(f.num("INDGAS"), 0);
  EXPECT_CENTS(f.num("SALDO"), -500);
  f.set("OUTRDES", Value(0));
  f.set("OUTREC", Value(1000));
  f.set("DESPNAO", Value(0));
  f.set("IMPOANTER", Value(2000));
  CALC(7);
  EXPECT_CENTS(f.num("INDGAS"), -99.99);  // -100% held at the lower limit
  f.set("IMPOANTER", Value(200000000));
  CALC(7);
  EXPECT_CENTS(f.num("SALDO"), -99999999.99);
}

TEST(Balance, DetailListsWithTheirShares) {
  TaxFixture f;
  f.company_income(40000, 1000);
  f.payment(99, 500);
  f.row(4, {{"I7_3", Value(1000)}, {"I7_4", Value(3000)}});
  recompute(Change::whole);
  const double receipts = f.num("RECEITA");
  const auto taxable = balance_detail(1);
  ASSERT_EQ(taxable.size(), 2u);
  EXPECT_EQ(utf8_from_cp850(taxable[0].description), "Recebido de P.Jurídica pelo Titular ");
  EXPECT_CENTS(taxable[0].of_receipts, 40000 / receipts * 100);
  const auto taxes = balance_detail(8);
  ASSERT_EQ(taxes.size(), 2u);
  EXPECT_CENTS(taxes.back().amount, 1000);
  EXPECT_CENTS(taxes.back().of_uses, 1000 / f.num("DESPESA") * 100);
  // The patrimony list shows every row, zero or not.
  const auto patrimony = balance_detail(7);
  ASSERT_EQ(patrimony.size(), 7u);
  EXPECT_EQ(utf8_from_cp850(patrimony[0].description), " Valor dos Bens declarado em 2023 (+)");
  EXPECT_CENTS(patrimony[4].amount, 2000);
  EXPECT_CENTS(patrimony[1].amount, 0);
  // Nothing declared: an empty list.
  EXPECT_TRUE(balance_detail(5).empty());
}

TEST(Balance, CapitalGainDetail) {
  TaxFixture f;
  f.row(7, {{"BEM_NRO", Value(1)},
            {"TIPO_BEM", Value(1)},
            {"ESPC_BEM", Value("APARTAMENTO CENTRO")},
            {"DATA_ALI", Value(make_date(2023, 6, 10))},
            {"VAL_ALI", Value(300000)},
            {"CUS_ATUAL", Value(200000)},
            {"VAL_CORR", Value(9000)}});
  f.row(7, {{"BEM_NRO", Value(2)},
            {"TIPO_BEM", Value(2)},
            {"ESPC_BEM", Value("CARRO")},
            {"DATA_ALI", Value(make_date(2024, 2, 1))},
            {"VAL_ALI", Value(50000)}});  // next year
  f.row(7, {{"BEM_NRO", Value(3)},
            {"TIPO_BEM", Value(1)},
            {"ESPC_BEM", Value("TERRENO")},
            {"DATA_ALI", Value(make_date(2023, 3, 1))},
            {"VEN_PRAZO", Value("S")},
            {"VAL_ALI", Value(100000)},
            {"VAL_RECOL", Value(40000)},
            {"CUS_ATUAL", Value(50000)},
            {"VAL_COR03", Value(500)},
            {"VAL_COR04", Value(300)}});
  f.row(7, {{"BEM_NRO", Value(4)},
            {"TIPO_BEM", Value(4)},
            {"DATA_ALI", Value(make_date(2023, 1, 1))},
            {"VAL_ALI", Value(7777)}});  // a variable-income line
  f.row(8, {{"BEM_NRO", Value(1)},
            {"TIPO_OPER", Value(0)},
            {"VALOR_CUST", Value(20000)},
            {"DATA_CUST", Value(make_date(2023, 2, 1))}});
  f.row(8, {{"BEM_NRO", Value(1)},
            {"TIPO_OPER", Value(0)},
            {"VALOR_CUST", Value(180000)},
            {"DATA_CUST", Value(make_date(2015, 5, 5))}});
  f.row(8, {{"BEM_NRO", Value(3)},
            {"TIPO_OPER", Value(0)},
            {"VALOR_CUST", Value(30000)},
            {"DATA_CUST", Value(make_date(2010, 1, 1))}});
  const auto rows = balance_detail(6);
  const auto amount = [&](const std::string& description) {
    for (const auto& r : rows)
      if (TRIM(utf8_from_cp850(r.description)) == description) return r.amount;
    ADD_FAILURE() << description;
    return -1.0;
  };
  EXPECT_CENTS(amount("APARTAMENTO CENTRO"), 300000);
  EXPECT_CENTS(amount("TERRENO"), 40000);  // an instalment sale: what was received
  EXPECT_CENTS(amount("Total das entradas no Ganho de Capital"), 340000);
  EXPECT_CENTS(amount("APARTAMENTO CENTRO Em 01/02/2023"), 20000);
  EXPECT_CENTS(amount("Corretagem TERRENO"), 800);
  EXPECT_CENTS(amount("Total do custo no ano dos Bens Vendidos"), 29800);
  // Costs of earlier years written off: the current cost of a cash sale, the received
  // share of the current cost of an instalment sale.
  EXPECT_CENTS(amount("APARTAMENTO CENTRO Em 05/05/2015"), 200000);
  EXPECT_CENTS(amount("TERRENO Em 01/01/2010"), 20000);
  EXPECT_CENTS(amount("Total do custo dos Bens Baixados"), 220000);
  for (const auto& r : rows)
    EXPECT_EQ(utf8_from_cp850(r.description).find("CARRO"), std::string::npos);
}

TEST(Balance, VariableIncomeAndDeductionDetail) {
  TaxFixture f;
  f.set("USAPADRAO", Value("N"));
  f.company_income(50000, 0, 5000);
  f.payment(1, 2000, 0, 0);
  f.payment(72, 100);  // brokerage already counted: a negative group
  f.row(7, {{"TIPO_BEM", Value(4)},
            {"RVAR_NRO", Value(14)},
            {"DAY_TRADE", Value("1")},
            {"REC_MES03", Value(-400)},
            {"REC_MES07", Value(1000)}});
  f.row(7, {{"TIPO_BEM", Value(4)},
            {"RVAR_NRO", Value(1)},
            {"DAY_TRADE", Value("3")},
            {"REC_MES05", Value(250)}});
  f.row(7, {{"TIPO_BEM", Value(4)},
            {"RVAR_NRO", Value(2)},
            {"DAY_TRADE", Value("1")},
            {"REC_MES05", Value(999)}});  // another line of the matrix: not listed
  recompute(Change::whole);
  const auto variable = balance_detail(4);
  ASSERT_EQ(variable.size(), 6u);
  // In the order of the copy: line 1 (funds) before line 14 (shares).
  EXPECT_EQ(utf8_from_cp850(variable[0].description), "Lucro no mês Maio FII/FIAGRO");
  EXPECT_EQ(utf8_from_cp850(variable[1].description), "Prejuízo no mês Março Acoes Comum");
  EXPECT_CENTS(variable[1].amount, 400);
  EXPECT_EQ(utf8_from_cp850(variable[2].description), "Lucro no mês Julho Acoes Comum");
  EXPECT_CENTS(variable[4].amount, 1250);
  EXPECT_CENTS(variable[5].amount, 400);
  const auto deductions = balance_detail(9);
  const auto& total = deductions.back();
  EXPECT_EQ(utf8_from_cp850(total.description), "Total das despesas declaradas");
  // 5000 official, 2000 education, -100 brokerage group, dependants none.
  EXPECT_CENTS(total.amount, 6900);
}

}  // namespace
}  // namespace kv
