// The field rules that ask and write: the exempt retirement limit of a person aged 65 or
// more with its excess as a new taxable row, the people who cannot use it, the state and
// city of a direct donation with the pick of the city's fund from the state's list, and
// the payment grid's education cap and reimbursements.
#include "fields/limits.h"

#include <tuple>

#include "dbf/workspace.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::TaxFixture;

TEST(ExemptRetirement, LimitOfTheYearAndTheExcessAsTaxableIncome) {
  TaxFixture f;
  f.set("NASCIMENTO", Value(make_date(1958, 10, 15)));  // 65 in October of the base year
  f.set("CODAT", Value("61"));
  f.row(2, {{"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_2", Value("INSS")},
            {"I1_17", Value(7000)},
            {"I1_43", Value(100)}});
  dbf::Table* income = f.decl->copy(table::income);
  income->go_to(1);
  f.device.keys({K_ENTER});                                    // yes: the excess becomes taxable
  EXPECT_CENTS(LIMIT3(7000, 1, testing::kTaxpayer), 6336.00);  // 3 months x 2112.00
  EXPECT_NE(f.last_box(" ").find("fez 65 anos no mês 10"), std::string::npos);
  EXPECT_EQ(income->recno(), 1);
  EXPECT_CENTS(income->get("I1_17").as_number(), 6336.00);
  EXPECT_CENTS(income->get("I1_43").as_number(), 0);
  income->go_to(2);
  EXPECT_EQ(TRIM(income->get("I1_2").as_text()), "INSS");
  EXPECT_CENTS(income->get("I1_4").as_number(), 664.00);
  EXPECT_CENTS(income->get("I1_7").as_number(), 100);
  // Exactly at the limit with the other rows counted: the typed value stays; a cent
  // more asks again, and "no" keeps the rows as typed.
  income->go_to(2);
  EXPECT_CENTS(LIMIT3(0, 1, testing::kTaxpayer), 0);
  f.device.keys({K_RIGHT, K_ENTER});
  EXPECT_CENTS(LIMIT3(0.01, 1, testing::kTaxpayer), 0.01);
  EXPECT_NE(f.last_box(" ").find("excedente de R$ 0,01"), std::string::npos);
}

TEST(ExemptRetirement, PeopleWhoCannotUseIt) {
  TaxFixture f;
  f.set("NASCIMENTO", Value(make_date(1960, 1, 1)));
  f.device.keys({K_ENTER});
  EXPECT_CENTS(LIMIT3(1000, 1, testing::kTaxpayer), 0);
  EXPECT_EQ(f.last_box(" "),
            "O contribuinte tem menos de 65 anos e não pode usar desse benefício!");
  f.row(3, {{"CPFDEPEN", Value("98765432100")},
            {"CODIDEPEN", Value(31)},
            {"DATADEPEN", Value(make_date(1950, 5, 5))}});
  f.device.keys({K_ENTER});
  EXPECT_CENTS(LIMIT3(30000, 0, "98765432100"), 0);
  EXPECT_NE(f.last_box(" ").find("deve ser retirado dessa declaração"), std::string::npos);
  f.row(3, {{"CPFDEPEN", Value("11122233396")}, {"CODIDEPEN", Value(21)}});
  f.device.keys({K_ENTER});
  EXPECT_CENTS(LIMIT3(100, 0, "11122233396"), 0);
  EXPECT_EQ(f.last_box(), "Falta data do nascimento do dependente.");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The municipal funds of two states, the state's own fund of one of them among them.
void city_funds(TaxFixture& f) {
  f.ship_code_tables();
  ASSERT_TRUE(ABERTURA(table::city_funds));
  dbf::Table* funds = work_areas().current();
  // Another state's fund first: a list must never open on a row outside the state.
  for (auto [uf, city, cnpj] : {std::tuple{"RJ", "NITEROI", "33.333.333/0001-91"},
                                std::tuple{"SP", "SAO PAULO", "22.222.222/0001-91"},
                                std::tuple{"SP", " Estado de Sao Paulo", "11.111.111/0001-91"},
                                std::tuple{"SP", "CAMPINAS", "44.444.444/0001-91"}}) {
    ASSERT_TRUE(funds->append_blank());
    ASSERT_TRUE(funds->put("UF", Value(uf)) && funds->put("CIDADE", Value(city)) &&
                funds->put("CNPJ", Value(cnpj)));
    funds->unlock();
  }
  work_areas().close();
}

TEST(DonationFunds, StateAndCityLookUp) {
  TaxFixture f;
  city_funds(f);
  EXPECT_TRUE(VEEST("SP", "M->CIDDOA", 2));
  EXPECT_EQ(TRIM(f.decl->text("CNJPDOA")), "11.111.111/0001-91");
  f.device.keys({K_ENTER});
  EXPECT_FALSE(VEEST("RJ", "M->CIDDOA", 2));
  EXPECT_EQ(f.last_box(), "O estado RJ não tem Doação Estadual");
  f.set("CIDDOA", Value("Sao Paulo"));
  EXPECT_TRUE(VEEST("SP", "M->CIDDOA", 3));
  EXPECT_EQ(TRIM(f.decl->text("CNJPDOA")), "22.222.222/0001-91");
  EXPECT_EQ(TRIM(f.decl->text("CIDDOA")), "SAO PAULO");
  f.device.keys({K_ENTER});
  EXPECT_FALSE(VEEST("XX", "M->CIDDOA", 3));
  EXPECT_EQ(f.last_box(), "Informe a Sigla do Estado");
}

// A city not found opens the list of the state's municipal funds near the name typed.
TEST(DonationFunds, UnknownCityOpensTheStatesList) {
  TaxFixture f;
  city_funds(f);
  f.set("CIDDOA", Value("CAMPINA GRANDE"));
  EXPECT_THROW(VEEST("SP", "M->CIDDOA", 3), term::ScriptExhausted);
  EXPECT_EQ(term::dump_frame(f.device.last_frame(), 9, 6, 12, 56), R"(
Nome dos municípios           │CNPJ
═══════════════════════════════════════════════════
CAMPINAS                      │44.444.444/0001-91
SAO PAULO                     │22.222.222/0001-91)");
}

// No city typed: the list opens on the state's first fund.
TEST(DonationFunds, EmptyCityOpensTheStatesListFromTheTop) {
  TaxFixture f;
  city_funds(f);
  f.set("CIDDOA", Value(std::string(47, ' ')));
  EXPECT_THROW(VEEST("SP", "M->CIDDOA", 3), term::ScriptExhausted);
  EXPECT_EQ(term::dump_frame(f.device.last_frame(), 9, 6, 13, 56), R"(
Nome dos municípios           │CNPJ
═══════════════════════════════════════════════════
 Estado de Sao Paulo          │11.111.111/0001-91
CAMPINAS                      │44.444.444/0001-91
SAO PAULO                     │22.222.222/0001-91)");
}

// The user's pick fills the city and the fund's CNPJ; leaving the list picks nothing and
// the city is refused.
TEST(DonationFunds, CityPickedFromTheStatesList) {
  TaxFixture f;
  city_funds(f);
  f.set("CIDDOA", Value("CAMPINA GRANDE"));
  f.device.keys({K_DOWN, K_ENTER});  // from CAMPINAS down to SAO PAULO
  EXPECT_TRUE(VEEST("SP", "M->CIDDOA", 3));
  EXPECT_EQ(TRIM(f.decl->text("CIDDOA")), "SAO PAULO");
  EXPECT_EQ(TRIM(f.decl->text("CNJPDOA")), "22.222.222/0001-91");
  // An empty city opens the list too.
  f.set("CIDDOA", Value(std::string(47, ' ')));
  f.set("CNJPDOA", Value(""));
  f.device.keys({K_ESC});
  EXPECT_FALSE(VEEST("SP", "M->CIDDOA", 3));
  EXPECT_TRUE(f.device.script_done());
  EXPECT_EQ(TRIM(f.decl->text("CNJPDOA")), "");
}

TEST(PaymentRules, EducationAboveTheCapAndReimbursements) {
  TaxFixture f;
  f.payment(1, 0);
  dbf::Table* t = f.decl->copy(table::payments);
  t->go_to(1);
  EXPECT_DOUBLE_EQ(FDOAPAG(4000), 4000);
  EXPECT_CENTS(f.not_deductible(1), 438.50);
  f.payment(10, 1000);
  t->go_to(2);
  f.device.keys({K_ENTER});
  EXPECT_DOUBLE_EQ(FCONFNDEDU(1200), 0);  // above what was paid
  t->go_to(2);
  EXPECT_DOUBLE_EQ(FCONFNDEDU(300), 300);
  EXPECT_CENTS(f.num("I13_14"), 700);
  EXPECT_CENTS(f.num("I13_14D"), 300);
}

}  // namespace
}  // namespace kv
