// Tests of the heirs' shares (paired with their heir by CPF, so inserting or deleting an
// heir never moves a percentage; missing shares created, orphans reported) and of the tax
// of accumulated income by months, month of receipt and taxation.
#include "fields/links.h"

#include <gtest/gtest.h>

#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "screens/gridopener.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using test::CellRules;

class HeirShares : public CellRules {
 protected:
  HeirShares() {
    people = &copy_of(table::dependants);
    shares = &copy_of(table::heir_shares);
    assets = &copy_of(table::assets);
    EXPECT_TRUE(people->delete_row());  // copy_of leaves one blank row in each
    EXPECT_TRUE(shares->delete_row());
    EXPECT_TRUE(assets->put("I7_6", Value(1)));
    EXPECT_TRUE(assets->put("I7_4", Value(300000.0)));
    EXPECT_TRUE(assets->put("I7_2", Value("APARTAMENTO RUA A")));
    EXPECT_TRUE(assets->put("GRPO", Value("01")));
    EXPECT_TRUE(assets->put("CODB", Value("11")));
    assets->unlock();
    put_value(var::INDPES, Value("S"));
  }
  void add_heir(const char* name, const char* cpf, double percent) {
    ASSERT_TRUE(people->append_blank());
    ASSERT_TRUE(people->put("NOMEDEPEN", Value(name)));
    ASSERT_TRUE(people->put("CPFHERDE", Value(cpf)));
    ASSERT_TRUE(people->put("CODIDEPEN", Value(100)));
    ASSERT_TRUE(people->put("PERCENT", Value(percent)));
    people->unlock();
  }
  void remove_heir(const char* name) {
    for (people->go_top(); !people->eof(); people->skip()) {
      if (ALLTRIM(people->get("NOMEDEPEN").as_text()) == name) {
        ASSERT_TRUE(people->delete_row());
      }
    }
    people->unlock();
  }
  // The live share rows as "NAME=percent", in table order.
  std::vector<std::string> share_rows() {
    std::vector<std::string> rows;
    for (shares->go_top(); !shares->eof(); shares->skip())
      if (!shares->deleted())
        rows.push_back(ALLTRIM(shares->get("NOMEDEPEN").as_text()) + "=" +
                       ALLTRIM(STR(shares->get("PERCENT").as_number(), 6, 2)));
    return rows;
  }
  void set_share(const char* name, double percent) {
    for (shares->go_top(); !shares->eof(); shares->skip())
      if (ALLTRIM(shares->get("NOMEDEPEN").as_text()) == name) {
        ASSERT_TRUE(shares->lock_row());
        ASSERT_TRUE(shares->put("PERCENT", Value(percent)));
        shares->unlock();
      }
  }
  dbf::Table* people = nullptr;
  dbf::Table* shares = nullptr;
  dbf::Table* assets = nullptr;
};

TEST_F(HeirShares, CreatedOncePerHeirWithTheAssetsValues) {
  add_heir("ANA", "11144477735", 50);
  add_heir("BRUNO", "52998224725", 30);
  add_heir("CARLA", "12.345.678/0001-95", 20);
  ASSERT_TRUE(ANEXHER(1, 0));
  EXPECT_EQ(share_rows(), (std::vector<std::string>{"ANA=50.00", "BRUNO=30.00", "CARLA=20.00"}));
  shares->go_top();
  EXPECT_EQ(shares->get("VALORBEM").as_number(), 300000.0);
  EXPECT_EQ(shares->get("CODIGBEM").as_number(), 111);
  EXPECT_EQ(shares->get("REFEREN").as_number(), 1);
  ASSERT_TRUE(ANEXHER(1, 0));  // a second run refreshes, it does not add rows
  EXPECT_EQ(share_rows().size(), 3u);
}

TEST_F(HeirShares, InsertingAndDeletingAnHeirMovesNoPercentage) {
  add_heir("ANA", "11144477735", 50);
  add_heir("BRUNO", "52998224725", 30);
  add_heir("CARLA", "12.345.678/0001-95", 20);
  ASSERT_TRUE(ANEXHER(1, 0));
  set_share("CARLA", 0);  // Carla has no share of this asset

  // Ana leaves the list and Davi comes in: Bruno and Carla keep their own shares, Davi gets
  // his default and Ana's share is reported, not handed to anyone.
  remove_heir("ANA");
  add_heir("DAVI", "39053344705", 50);
  clear_box();
  device.keys({K_ENTER});
  ASSERT_TRUE(ANEXHER(1, 0));
  EXPECT_EQ(share_rows(),
            (std::vector<std::string>{"ANA=50.00", "BRUNO=30.00", "CARLA=0.00", "DAVI=50.00"}));
  EXPECT_EQ(last_box(),
            "Partilha do bem para herdeiro que não está mais na relação:\r\n"
            "ANA 11144477735\r\n"
            "Exclua essa partilha ou cadastre de novo o herdeiro.");
}

TEST_F(HeirShares, MarkDecidesWhetherSharesAreTyped) {
  add_heir("ANA", "11144477735", 100);
  put_value(var::INDPES, Value("N"));
  EXPECT_TRUE(ANEXHER(1, 0));
  EXPECT_TRUE(share_rows().empty());
  put_value(var::INDPES, Value("?"));
  clear_box();
  device.keys({K_ENTER});
  EXPECT_FALSE(ANEXHER(1, 0));
  EXPECT_EQ(last_box(),
            "Informe com 'S'(Sim) ou 'N'(Não) para digitar o percentual de cada herdeiro");

  put_value(var::INDPES, Value("S"));
  ASSERT_TRUE(ANEXHER(1, 0));
  set_share("ANA", 60);
  // "Transfere agora o percentual padrão ..." yes, then the notice of the assets done.
  device.keys({K_ENTER, K_ENTER});
  ASSERT_TRUE(offer_default_shares());  // back to the default of every heir
  EXPECT_EQ(share_rows(), (std::vector<std::string>{"ANA=100.00"}));
  EXPECT_EQ(last_box(), "Transferido o percentual para 1 item");
}

// Typing the shares opens the heirs' grid (screen 21, one row per heir) over this asset's
// shares alone, and puts the asset list and its screen back afterwards.
TEST_F(HeirShares, TypedSharesOpenTheHeirsGridOverTheAssetsShares) {
  add_heir("ANA", "11144477735", 50);
  add_heir("BRUNO", "52998224725", 50);
  ASSERT_TRUE(ANEXHER(1, 0));
  ASSERT_TRUE(shares->append_blank());  // a share of another asset stays out of the grid
  ASSERT_TRUE(shares->put("REFEREN", Value(2)));
  shares->unlock();
  put_value(var::OPC, Value(5));
  struct Opened {
    int screen = 0, variant = 0, area = 0;
    std::vector<double> links;
  } opened;
  set_grid_opener([&](int screen, int variant) {
    opened = {screen, variant, work_areas().selected(), {}};
    for (shares->go_top(); !shares->eof(); shares->skip())
      opened.links.push_back(shares->get("REFEREN").as_number());
    put_value(var::OPC, Value(screen));
    return GridEnd{.key = K_ESC, .page_chosen = true};
  });
  EXPECT_TRUE(ANEXHER(1, 1));
  set_grid_opener({});
  EXPECT_EQ(opened.screen, 21);
  EXPECT_EQ(opened.variant, 2);
  EXPECT_EQ(opened.area, copy_area(table::heir_shares));
  EXPECT_EQ(opened.links, (std::vector<double>{1, 1}));
  EXPECT_EQ(work_areas().selected(), copy_area(table::assets));
  EXPECT_EQ(int_value(var::OPC), 5);
  EXPECT_TRUE(shares->filter().empty());
}

// With no grid registered (a rule run outside the program) the rule says so and the
// screen reads as left with Esc.
TEST_F(HeirShares, NoGridRegisteredIsToldNotRun) {
  set_grid_opener({});
  clear_box();
  device.keys({K_ENTER});
  EXPECT_EQ(open_grid(21, 2).key, K_ESC);
  EXPECT_EQ(last_box(), "Telas de edição não disponíveis: tela 21");
  EXPECT_EQ(int_value(var::ULTTECLA), K_ESC);
}

class IncomeLink : public CellRules {
 protected:
  IncomeLink() {
    put_value(var::CPF, Value("11144477735"));
    income = &copy_of(table::income);
    EXPECT_TRUE(income->delete_row());
    income->unlock();
    asset = &copy_of(table::assets);
  }
  void set_asset(const char* group, const char* code, const char* cnpj, const char* owner) {
    ASSERT_TRUE(asset->put("GRPO", Value(group)));
    ASSERT_TRUE(asset->put("CODB", Value(code)));
    ASSERT_TRUE(asset->put("CPF_CNPJ", Value(cnpj)));
    ASSERT_TRUE(asset->put("CPFDEP", Value(owner)));
    ASSERT_TRUE(asset->put("REG_AVI", Value("BANCO X")));
    ASSERT_TRUE(asset->put("I7_6", Value(3)));
    asset->unlock();
  }
  int live_income_rows() {
    int n = 0;
    for (income->go_top(); !income->eof(); income->skip()) n += income->deleted() ? 0 : 1;
    return n;
  }
  dbf::Table* income = nullptr;
  dbf::Table* asset = nullptr;
};

TEST_F(IncomeLink, SavingsWithoutThePayersCnpjCreateNothing) {
  set_asset("04", "01", "", "");
  clear_box();
  device.keys({K_ENTER});
  LANCA_REND("S");
  EXPECT_EQ(
      last_box(),
      "Para lançar o valor do rendimento preencha\r\no CNPJ e também o nome da fonte pagadora");
  EXPECT_EQ(live_income_rows(), 0);
  LANCA_REND("N");  // without the office's setting nothing is offered
  EXPECT_EQ(live_income_rows(), 0);
}

TEST_F(IncomeLink, DependantsAssetCreatesTheIncomeOfTheDependant) {
  set_asset("04", "01", "11222333000181", "39053344705");
  device.keys({K_ENTER});  // create the income
  device.type("150\r");    // the savings income
  LANCA_REND("S");
  ASSERT_EQ(live_income_rows(), 1);
  income->go_top();
  EXPECT_EQ(income->get("I1_1").as_text(), "D");
  EXPECT_EQ(income->get("I1_11").as_text(), "N");
  EXPECT_EQ(income->get("I1_8").as_text(), "39053344705");
  EXPECT_EQ(ALLTRIM(income->get("I1_3").as_text()), "11.222.333/0001-81");
  EXPECT_EQ(income->get("REFBEM").as_number(), 3);
  EXPECT_EQ(income->get("I1_37").as_number(), 150);

  // The row is found again by the link: its value is shown, no new row is made.
  device.type("\x1b");
  LANCA_REND("S");
  EXPECT_EQ(live_income_rows(), 1);
  income->go_top();
  EXPECT_EQ(income->get("I1_37").as_number(), 150);

  set_asset("04", "02", "33000167000101", "");
  ASSERT_TRUE(asset->put("I7_6", Value(4)));
  asset->unlock();
  clear_box();
  device.keys({'n', K_ENTER});
  LANCA_REND("S");
  EXPECT_EQ(last_box(), "Rendimento não lançado");
  EXPECT_EQ(live_income_rows(), 1);
}

TEST(AccumulatedIncome, TaxByMonthsAndMonthOfReceipt) {
  struct Case {
    double income, exempt, pension, alimony, months;
    int month;
    double taxable, tax;
  };
  const Case cases[] = {
      // 3,000.00 a month: 15 % less four deductions of the first table ...
      {12000, 0, 0, 0, 4, 3, 12000, 380.81},
      // ... or of the table in force from May.
      {12000, 0, 0, 0, 4, 5, 12000, 318.40},
      {12000, 0, 4000, 0, 4, 3, 12000, 28.80},   // 2,000.00 a month: the first band, truncated
      {12000, 2000, 0, 0, 4, 3, 14000, 680.81},  // the 65+ part is taxed here: 3,500.00 a month
      {50000, 0, 0, 0, 2, 12, 50000, 11980.08},  // 25,000.00 a month: the top rate
  };
  for (const Case& c : cases) {
    const RraTax t = rra_tax(c.income, c.exempt, c.pension, c.alimony, c.months, c.month);
    EXPECT_DOUBLE_EQ(t.taxable, c.taxable) << c.income << " " << c.month;
    EXPECT_NEAR(t.tax, c.tax, 0.001) << c.income << " " << c.month << " " << c.pension;
  }
}

TEST_F(CellRules, AccumulatedIncomeRowTaxIsStored) {
  dbf::Table& t = copy_of(table::income);
  ASSERT_TRUE(t.put("I1_4", Value(12000.0)));
  ASSERT_TRUE(t.put("I1_21", Value(4.0)));
  ASSERT_TRUE(t.put("TIPOCR", Value("N")));
  ASSERT_TRUE(CALC_RAA(0, 1, "03"));
  EXPECT_NEAR(t.get("I1_20").as_number(), 380.81, 0.001);
  ASSERT_TRUE(t.put("TIPOCR", Value("S")));  // annual adjustment: no tax here
  ASSERT_TRUE(CALC_RAA(0, 1, "03"));
  EXPECT_EQ(t.get("I1_20").as_number(), 0);
  EXPECT_EQ(t.get("I1_25").as_number(), 12000);

  ASSERT_TRUE(t.put("TIPOCR", Value("N")));
  ASSERT_TRUE(t.put("I1_21", Value(0.0)));
  EXPECT_TRUE(CALC_RAA(0, 0, "03"));  // no months yet: nothing to compute
  clear_box();
  device.keys({K_ENTER});
  EXPECT_FALSE(CALC_RAA(0, 1, "03"));
  EXPECT_EQ(last_box(), "É necessário informar a quantidade de meses");
}

// The 65+ exempt part of an accumulated-income row is held against the monthly limit of the
// row's month of receipt: the limit rose in May, so an amount over the old limit is only an
// excess from January to April. Keeping the annual adjustment moves the excess to the income.
TEST_F(CellRules, AccumulatedIncomeExemptPartAgainstTheLimitOfItsMonth) {
  struct Case {
    const char* month;
    double exempt;
    const char* asked;  // the question's first line, empty when the amount is within the limit
    double income, exempt_kept;
  };
  const Case cases[] = {
      {"01", 2000.00, "O limite isento 65 anos de R$ 1.903,98 foi ultrapassado.", 1096.02, 1903.98},
      {"04", 1903.99, "O limite isento 65 anos de R$ 1.903,98 foi ultrapassado.", 1000.01, 1903.98},
      {"04", 1903.98, "", 1000.00, 1903.98},
      {"05", 2000.00, "", 1000.00, 2000.00},
      {"12", 2112.00, "", 1000.00, 2112.00},
      {"09", 2500.00, "O limite isento 65 anos de R$ 2.112,00 foi ultrapassado.", 1388.00, 2112.00},
  };
  dbf::Table& t = copy_of(table::income);
  for (const Case& c : cases) {
    ASSERT_TRUE(t.lock_row());
    ASSERT_TRUE(t.put("I1_1", Value("A")));
    ASSERT_TRUE(t.put("TIPOCR", Value("N")));
    ASSERT_TRUE(t.put("I1_36", Value(c.month)));
    ASSERT_TRUE(t.put("I1_4", Value(1000.0)));
    ASSERT_TRUE(t.put("I1_17", Value(c.exempt)));
    t.unlock();
    clear_box();
    if (*c.asked != 0) device.keys({K_ENTER});  // keep the annual adjustment
    EXPECT_TRUE(VER_APOSRAA(c.exempt, 0)) << c.month;
    const std::string shown = last_box();
    EXPECT_EQ(shown.substr(0, shown.find('\r')), c.asked) << c.month << " " << c.exempt;
    EXPECT_NEAR(t.get("I1_4").as_number(), c.income, 0.001) << c.month << " " << c.exempt;
    EXPECT_NEAR(t.get("I1_17").as_number(), c.exempt_kept, 0.001) << c.month << " " << c.exempt;
    EXPECT_TRUE(device.script_done()) << c.month << " " << c.exempt;
  }
}

}  // namespace
}  // namespace kv
