// Gain records and cost rows through tables of the program's own structures.
#include "tax/gain_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "dbf/table.h"
#include "dbf/test_support.h"
#include "storage/structures.h"

namespace kv::capgain {
namespace {

// Builds an empty table file from the program's own structure for that number, so the tests meet
// the real field widths and decimals. A failed open comes back as null, which is why each test
// asserts the pointer before using it.
std::unique_ptr<dbf::Table> year_table(const dbf::testing::TempDir& dir, int number) {
  const TableDef* def = table_structure(number);
  EXPECT_NE(def, nullptr);
  dbf::Error error;
  const std::string path = dir.file("T" + std::to_string(number) + ".DBF");
  std::vector<dbf::FieldDef> fields(def->fields.begin(), def->fields.end());
  EXPECT_TRUE(dbf::Table::create(path, fields, error)) << error.message;
  return dbf::Table::open(path, dbf::Mode::exclusive, error);
}

// The values press on the stored precision: 12.345678 needs six decimals and 4.8765 needs four.
// Months count from zero, so months[8] is the ninth.
TEST(GainRecordTable, RoundTripWithTheMonths) {
  dbf::testing::TempDir dir;
  auto t = year_table(dir, 7);
  ASSERT_TRUE(t);
  GainRecord g;
  g.cpf = "12345678909";
  g.bem_nro = 3;
  g.tipo_bem = kRealEstate;
  g.espc_bem = "Casa na rua 5";
  g.data_adq = make_date(2010, 3, 15);
  g.data_ali = make_date(2023, 6, 10);
  g.val_ali = 800'000;
  g.cus_atual = 300'000.5;
  g.perart31 = 12.345678;
  g.ven_prazo = "S";
  g.months[8].rec_mes = 60'000;
  g.months[8].dia_rec = 20;
  g.months[11].val_usa = 4.8765;
  // The blank row becomes the current one, and write_gain fills the current row.
  ASSERT_TRUE(t->append_blank());
  ASSERT_EQ(write_gain(*t, g), "");
  const GainRecord back = read_gain(*t);
  EXPECT_EQ(back.cpf, g.cpf);
  EXPECT_EQ(back.bem_nro, 3);
  EXPECT_EQ(back.espc_bem, "Casa na rua 5");
  EXPECT_EQ(back.data_ali, g.data_ali);
  EXPECT_DOUBLE_EQ(back.cus_atual, 300'000.5);
  EXPECT_DOUBLE_EQ(back.perart31, 12.345678);
  EXPECT_EQ(back.ven_prazo, "S");
  EXPECT_DOUBLE_EQ(back.months[8].rec_mes, 60'000);
  EXPECT_EQ(back.months[8].dia_rec, 20);
  EXPECT_DOUBLE_EQ(back.months[11].val_usa, 4.8765);
  GainRecord found;
  EXPECT_TRUE(find_gain(*t, 3, found));
  EXPECT_FALSE(find_gain(*t, 4, found));
}

TEST(GainRecordTable, RefusedRecordLeavesTheRowAsItWas) {
  dbf::testing::TempDir dir;
  auto t = year_table(dir, 7);
  ASSERT_TRUE(t);
  GainRecord g;
  g.bem_nro = 1;
  g.tipo_bem = kMovable;
  g.val_ali = 50'000;
  ASSERT_TRUE(t->append_blank());
  ASSERT_EQ(write_gain(*t, g), "");
  // The new amount would be acceptable by itself; only the dates are refused. Finding 50'000 and
  // an empty date afterwards shows that the check came before the first field was written.
  GainRecord bad = g;
  bad.val_ali = 70'000;
  bad.data_adq = make_date(2023, 5, 1);
  bad.data_ali = make_date(2023, 1, 1);  // sold before it was bought
  EXPECT_NE(write_gain(*t, bad), "");
  EXPECT_DOUBLE_EQ(read_gain(*t).val_ali, 50'000);
  EXPECT_TRUE(read_gain(*t).data_adq.empty());
}

// The rows carry recno 0, so each is appended. Gain 2 owns the first and third, and must get them
// back as 10 then 30.
TEST(GainRecordTable, CostRowsOfOneGainInTheirOrder) {
  dbf::testing::TempDir dir;
  auto t = year_table(dir, 8);
  ASSERT_TRUE(t);
  std::vector<CostRow> rows(3);
  rows[0] = {.bem_nro = 2, .valor_cust = 10};
  rows[1] = {.bem_nro = 1, .valor_cust = 20};
  rows[2] = {.bem_nro = 2, .data_cust = make_date(2020, 1, 2), .valor_cust = 30};
  ASSERT_EQ(write_cost_rows(*t, rows), "");
  std::vector<CostRow> two = cost_rows(*t, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_DOUBLE_EQ(two[0].valor_cust, 10);
  EXPECT_EQ(two[1].data_cust, make_date(2020, 1, 2));
  // One refused row: none of them is written.
  two[0].valor_cust = 11;
  // The bad amount sits in the second row on purpose: a writer that checked row by row would
  // already have stored the 11.
  two[1].valor_cust = 1e14;
  EXPECT_NE(write_cost_rows(*t, two), "");
  EXPECT_DOUBLE_EQ(cost_rows(*t, 2)[0].valor_cust, 10);
}

}  // namespace
}  // namespace kv::capgain
