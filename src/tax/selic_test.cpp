// Tests of the SELIC table and the interest of late payments: ACHAJURO over a fixture
// table with a gap, for payments and quotas; the warnings of a stale, damaged or empty
// table; the rates form's look-ups and store, which refuse impossible months and rates.
#include "tax/selic.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/number.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"

namespace kv::tax {
namespace {

namespace fs = std::filesystem;
using testing::StorageFixture;

// The fixture's months: 11/2023 is missing.
const std::initializer_list<std::pair<const char*, double>> kRates = {
    {"202309", 0.97}, {"202310", 1.00}, {"202312", 0.89}, {"202401", 0.97}, {"202402", 0.80},
    {"202403", 0.83}, {"202404", 0.89}, {"202405", 0.83}, {"202406", 0.79}, {"202407", 0.91},
};

class Selic : public ::testing::Test, public StorageFixture {
 protected:
  fs::path file = program / "UFIRM.DBF";

  Selic() { scoped.clock().set(make_date(2024, 8, 20), 10 * 3600 * 1000); }

  void table(std::initializer_list<std::pair<const char*, double>> rows) {
    const TableDef* def = shipped_structure("UFIRM");
    ASSERT_NE(def, nullptr);
    dbf::Error error;
    ASSERT_TRUE(dbf::Table::create(file.string(), def->fields, error)) << error.message;
    auto t = dbf::Table::open(file.string(), dbf::Mode::exclusive, error);
    ASSERT_TRUE(t) << error.message;
    for (const auto& [month, rate] : rows) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put("ANOMES", Value(month)));
      ASSERT_TRUE(t->put("TJM", Value(rate)));
      ASSERT_TRUE(t->put("SIMB_MOED", Value("R$")));
    }
    ASSERT_TRUE(t->commit());
  }
  // The table's files (its rows and its index bag) gone.
  void remove_table() {
    areas.close_all();
    for (const auto& entry : fs::directory_iterator(program))
      if (entry.path().stem() == "UFIRM") fs::remove(entry.path());
  }
  void dates(Date due, Date paid) {
    put_value("DF_VCTO", Value(due));
    put_value("DF_PGTO", Value(paid));
    put_value("DDIAENTRA", Value(make_date(2024, 5, 31)));
  }
  // The rows as a reader of the file sees them: "yyyymm=rate|...".
  std::string rows() {
    dbf::Error error;
    auto t = dbf::Table::open(file.string(), dbf::Mode::shared, error);
    EXPECT_TRUE(t) << error.message;
    std::string out;
    if (!t) return out;
    for (t->go_top(); !t->eof(); t->skip())
      out += t->get("ANOMES").as_text() + "=" + STR(t->get("TJM").as_number(), 4, 2) + "|";
    return out;
  }
  static std::string joined(const Told& told) {
    std::string out;
    for (const Notice& n : told)
      for (const std::string& line : n.lines) out += line + "|";
    return out;
  }
};

Date d(int y, int m, int day) { return make_date(y, m, day); }

TEST_F(Selic, InterestAddsTheMonthsBetweenDueAndPaymentAndTheOnePercent) {
  table(kRates);
  struct Case {
    const char* what;
    int mode;
    const char* month;
    Date due, paid;
    double percent;
    const char* told;  // the notices' lines, "|" after each
  };
  const Case cases[] = {
      {"March to June: April and May", 1, "", d(2024, 3, 28), d(2024, 6, 10), 2.72, ""},
      {"paid in the due month", 1, "", d(2024, 3, 28), d(2024, 3, 30), 1.00, ""},
      {"across the year", 1, "", d(2023, 12, 29), d(2024, 2, 10), 1.97, ""},
      {"a month missing inside the period", 1, "", d(2023, 10, 31), d(2024, 1, 15), 1.89,
       "A tabela da Selic não tem a taxa de 11/2023.|Esses meses ficaram fora dos juros: "
       "cadastre-os.|"},
      {"the due month is the gap: from the next row", 1, "", d(2023, 11, 30), d(2024, 2, 15), 2.86,
       ""},
      {"paid after the table's last month: up to its end, and told", 1, "", d(2024, 6, 28),
       d(2024, 9, 10), 1.91,
       "Atenção! O cadastro da Selic está desatualizado.|A tabela vai até 07/2024: faltam as "
       "taxas até 08/2024.|Atualize, senão o valor do Juros estará errado!|"},
      {"paid in the month after the table's last: nothing missing", 1, "", d(2024, 6, 28),
       d(2024, 8, 10), 1.91, ""},
      {"first quota in time", 2, "05", d(2024, 5, 31), d(2024, 5, 31), 0.00, ""},
      {"second quota in time", 2, "05", d(2024, 6, 28), d(2024, 6, 20), 1.00, ""},
      {"third quota in time: June", 2, "05", d(2024, 7, 31), d(2024, 7, 31), 1.79, ""},
      {"fourth quota in time: June and July", 2, "05", d(2024, 8, 30), d(2024, 8, 1), 2.70, ""},
      {"second quota paid in July", 2, "07", d(2024, 6, 28), d(2024, 7, 10), 1.79, ""},
      {"third quota paid in August", 2, "08", d(2024, 7, 31), d(2024, 8, 5), 2.70, ""},
      {"late quota closed at the deadline", 2, "05", d(2024, 6, 28), d(2024, 7, 10), 1.00, ""},
      // A quota paid ahead of its due date: the rates up to the month before the payment.
      {"fourth quota paid in July", 2, "05", d(2024, 8, 30), d(2024, 7, 15), 1.79, ""},
      {"fourth quota paid with the first", 2, "05", d(2024, 8, 30), d(2024, 5, 20), 0.00, ""},
      {"fourth quota paid in June", 2, "05", d(2024, 8, 30), d(2024, 6, 3), 1.00, ""},
  };
  for (const Case& c : cases) {
    dates(c.due, c.paid);
    const Interest i = ACHAJURO(c.mode, c.month);
    EXPECT_TRUE(i.computed) << c.what;
    EXPECT_EQ(STR(i.percent, 6, 2), STR(c.percent, 6, 2)) << c.what;
    EXPECT_EQ(joined(i.told), c.told) << c.what;
    EXPECT_EQ(i.status_line, "") << c.what;
  }
  // The table is closed again, as it was before.
  EXPECT_EQ(areas.at(table::selic_rates), nullptr);
}

TEST_F(Selic, AStaleTableIsToldOnceThePeriodRunsPastIt) {
  table(kRates);
  struct Case {
    Date today;
    Date paid;
    const char* told;
    const char* status;
  };
  const char* stale = "Atenção! O cadastro da Selic está desatualizado.";
  const Case cases[] = {
      // 30 days before: July, the table's last month; the payment needs August's rate.
      {d(2024, 8, 20), d(2024, 9, 10),
       "Atenção! O cadastro da Selic está desatualizado.|A tabela vai até 07/2024: faltam as "
       "taxas até 08/2024.|Atualize, senão o valor do Juros estará errado!|",
       ""},
      // The same table is enough for a payment in August.
      {d(2024, 8, 20), d(2024, 8, 10), "", ""},
      // 30 days before: September, two months after the table; the box names the months.
      {d(2024, 10, 1), d(2024, 10, 10),
       "Atenção! O cadastro da Selic está desatualizado.|A tabela vai até 07/2024: faltam as "
       "taxas até 09/2024.|Atualize, senão o valor do Juros estará errado!|",
       ""},
      // More than a year behind: the status line, and the box of the months missing all
      // the same.
      {d(2025, 9, 1), d(2025, 9, 10),
       "Atenção! O cadastro da Selic está desatualizado.|A tabela vai até 07/2024: faltam as "
       "taxas até 08/2025.|Atualize, senão o valor do Juros estará errado!|",
       stale},
      // A year behind, with a payment in the month after the table's last: nothing is
      // missing from the interest, the age alone is told.
      {d(2025, 9, 1), d(2024, 8, 10), "", stale},
      // A period inside the table asks nothing of its age.
      {d(2025, 9, 1), d(2024, 6, 10), "", ""},
  };
  for (const Case& c : cases) {
    scoped.clock().set(c.today, 0);
    dates(d(2024, 3, 28), c.paid);
    const Interest i = ACHAJURO(1);
    EXPECT_TRUE(i.computed) << DTOC(c.today);
    EXPECT_EQ(joined(i.told), c.told) << DTOC(c.today);
    EXPECT_EQ(i.status_line, c.status) << DTOC(c.today);
  }
}

TEST_F(Selic, ADamagedOrEmptyTableGivesNoInterest) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char*, double>> rows;
    const char* why;
  };
  const Case cases[] = {
      {"empty", {}, "ela não tem nenhuma taxa mensal."},
      {"only months without a rate", {{"202401", 0}}, "ela não tem nenhuma taxa mensal."},
      {"an impossible month",
       {{"202401", 0.97}, {"202413", 0.5}},
       "a linha 2 tem o mês \"202413\", que não é um ano e mês (aaaamm)."},
      {"an absurd rate",
       {{"202401", 0.97}, {"202402", 45}},
       "o mês 02/2024 tem a taxa 45,00%, impossível."},
      {"a negative rate", {{"202401", -0.97}}, "o mês 01/2024 tem a taxa -0,97%, impossível."},
  };
  dates(d(2024, 3, 28), d(2024, 6, 10));
  for (const Case& c : cases) {
    remove_table();
    table(c.rows);
    const Interest i = ACHAJURO(1);
    EXPECT_FALSE(i.computed) << c.what;
    EXPECT_EQ(joined(i.told), std::string("A tabela da Selic não pode ser usada: ") + c.why +
                                  "|Os juros não foram calculados. Atualize a tabela da Selic.|")
        << c.what;
  }
  // A file that is no table at all.
  remove_table();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a table";
  const Interest broken = ACHAJURO(1);
  EXPECT_FALSE(broken.computed);
  ASSERT_EQ(broken.told.size(), 1u);
  EXPECT_TRUE(broken.told[0].error);
  EXPECT_EQ(broken.told[0].lines[0].rfind("A tabela da Selic não pode ser usada: ", 0), 0u)
      << broken.told[0].lines[0];
  // Missing dates are no interest either.
  remove_table();
  table(kRates);
  dates(Date(), d(2024, 6, 10));
  EXPECT_FALSE(ACHAJURO(1).computed);
}

TEST_F(Selic, TheFormLooksMonthsUpAndStoresSoundRatesOnly) {
  table(kRates);
  SelicForm form = selic_form_start();
  EXPECT_EQ(form.year * 100 + form.month, 202407);  // every row has a rate: the last one
  EXPECT_EQ(STR(form.rate, 4, 2), "0.91");
  EXPECT_FALSE(BUSMES(form, 3));
  EXPECT_EQ(STR(form.rate, 4, 2), "0.83");
  EXPECT_FALSE(BUSMES(form, 8));
  EXPECT_EQ(STR(form.rate, 4, 2), "1.00");  // not in the table
  EXPECT_FALSE(BUSANO(form, 2023));
  EXPECT_EQ(form.year, 2023);
  const auto thirteen = BUSMES(form, 13);
  ASSERT_TRUE(thirteen);
  EXPECT_EQ(thirteen->lines[0], "Mês inválido: 13. O mês vai de 1 a 12.");
  EXPECT_EQ(form.month, 8);  // the form keeps what it had
  EXPECT_TRUE(BUSANO(form, 1990));

  const std::string before = rows();
  struct Refused {
    int year, month;
    double rate;
    const char* why;
  };
  const Refused refused[] = {
      {2024, 0, 0.9, "Mês inválido: 0. O mês vai de 1 a 12."},
      {2024, 13, 0.9, "Mês inválido: 13. O mês vai de 1 a 12."},
      {1994, 12, 0.9,
       "O mês 12/1994 está fora da tabela da Selic, que vai de 01/1995 até o mês atual "
       "(08/2024)."},
      {2024, 9, 0.9,
       "O mês 09/2024 está fora da tabela da Selic, que vai de 01/1995 até o mês atual "
       "(08/2024)."},
      {2024, 8, -0.5, "A taxa da Selic de 08/2024 deve ser maior que zero (informada: -0,50%)."},
      {2024, 8, 0, "A taxa da Selic de 08/2024 deve ser maior que zero (informada: 0,00%)."},
      {2024, 8, 45,
       "A taxa da Selic de 45,00% ao mês é absurda: informe a taxa do mês em percentual (por "
       "exemplo 0,83)."},
  };
  for (const Refused& r : refused) {
    const auto told = store_selic_month({.month = r.month, .year = r.year, .rate = r.rate});
    ASSERT_TRUE(told) << r.why;
    EXPECT_TRUE(told->error);
    EXPECT_EQ(told->lines[0], r.why);
  }
  EXPECT_EQ(rows(), before);  // nothing stored

  // A month already there changes its rate; a new one is appended.
  EXPECT_FALSE(store_selic_month({.month = 3, .year = 2024, .rate = 0.84}));
  EXPECT_FALSE(store_selic_month({.month = 8, .year = 2024, .rate = 0.87}));
  EXPECT_EQ(rows(),
            "202309=0.97|202310=1.00|202312=0.89|202401=0.97|202402=0.80|202403=0.84|"
            "202404=0.89|202405=0.83|202406=0.79|202407=0.91|202408=0.87|");
  dates(d(2024, 2, 29), d(2024, 4, 5));
  EXPECT_EQ(STR(ACHAJURO(1).percent, 4, 2), "1.84");

  const std::vector<std::string> last = selic_last_twelve();
  ASSERT_EQ(last.size(), 12u);  // the heading and the eleven months there are
  EXPECT_EQ(last[0], "Mês  Ano  Valor");
  EXPECT_EQ(last[1], "09  2023    0.97");
  EXPECT_EQ(last[11], "08  2024    0.87");
}

TEST_F(Selic, TheFormOpensOnTheFirstMonthStillWithoutARate) {
  table({{"202405", 0.83}, {"202406", 0.79}, {"202407", 0}, {"202408", 0}});
  const SelicForm form = selic_form_start();
  EXPECT_EQ(form.year * 100 + form.month, 202407);
  EXPECT_EQ(STR(form.rate, 4, 2), "1.00");
}

TEST_F(Selic, TheShippedRatesGiveTheQuotasOfTheYear) {
  const fs::path built = fs::path(KV_BINARY_DIR) / "shipped" / "UFIRM.DBF";
  if (!fs::exists(built)) GTEST_SKIP() << "the build has not written " << built;
  fs::copy_file(built, file);
  scoped.clock().set(d(2025, 1, 10), 0);
  const SelicTable shipped = read_selic_table();
  EXPECT_EQ(shipped.problem, "");
  EXPECT_EQ(shipped.months.size(), 360u);
  // The eight quotas of the 2024 declaration, each paid on its due date: the percentages
  // the tax authority published for them.
  struct Quota {
    Date due;
    double percent;
  };
  const Quota quotas[] = {
      {d(2024, 5, 31), 0.00},  {d(2024, 6, 28), 1.00},  {d(2024, 7, 31), 1.79},
      {d(2024, 8, 30), 2.70},  {d(2024, 9, 30), 3.57},  {d(2024, 10, 31), 4.41},
      {d(2024, 11, 29), 5.34}, {d(2024, 12, 30), 6.13},
  };
  for (const Quota& q : quotas) {
    dates(q.due, q.due);
    const Interest i = ACHAJURO(2, "05");
    EXPECT_TRUE(i.computed) << DTOC(q.due);
    EXPECT_EQ(STR(i.percent, 5, 2), STR(q.percent, 5, 2)) << DTOC(q.due);
    EXPECT_EQ(joined(i.told), "") << DTOC(q.due);
  }
  // The eighth quota paid on 30/09 instead of 30/12 carries what the quota of September
  // carries: June to August and the 1 % of September, not the rates up to November.
  dates(d(2024, 12, 30), d(2024, 9, 30));
  EXPECT_EQ(STR(ACHAJURO(2, "05").percent, 5, 2), " 3.57");
}

}  // namespace
}  // namespace kv::tax
