// Tests of a gain's cost rows through the cell input: the lot a foreign-cash movement
// names, a typed cost kept, and the gain computed again from its rows.
#include "capgain/costrules.h"

#include <gtest/gtest.h>

#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"

namespace kv::capgain {
namespace {

using test::TestCell;

class CostRules : public test::CellRules {};

TEST_F(CostRules, ForeignCashLotFollowsTheMovement) {
  dbf::Table& t = copy_of(table::gain_costs);
  put_value(var::TIPO_BEM, Value(5));
  struct Lot {
    int movement;
    const char* lot;
    double kind;
    const char* message;
  };
  const Lot lots[] = {{1, "Saldo", 1, ""},
                      {2, "Compra", 2, ""},
                      {3, "Venda", 2, "No movimento 3 = VENDA NÃO coloque valor no Custo"}};
  for (const Lot& l : lots) {
    ASSERT_TRUE(t.put("TIPO_OPER", Value(l.movement)));
    clear_box();
    device.type(*l.message ? "\r\x1b" : "\x1b");
    TestCell cell(10, 6, "CUST_UNI", copy_area(table::gain_costs));
    DOGET(cell, false);
    EXPECT_EQ(ALLTRIM(t.get("LOTE").as_text()), l.lot);
    EXPECT_EQ(t.get("TIPO_ACAO").as_number(), l.kind);
    EXPECT_EQ(last_box(), l.message);
  }
  // A value typed into a cost row is kept; without the gain's record there is no gain
  // to compute, and the user is told.
  clear_box();
  ASSERT_TRUE(t.put("TIPO_OPER", Value(2)));
  ASSERT_TRUE(t.put("DATA_CUST", Value(make_date(2023, 3, 1))));
  device.type("150\r\r");
  TestCell cost(10, 6, "CUST_UNI", copy_area(table::gain_costs), "999999.99");
  DOGET(cost, false);
  EXPECT_EQ(t.get("CUST_UNI").as_number(), 150);
  EXPECT_EQ(last_box(), "Ganho de Capital não existente");
}

TEST_F(CostRules, TypedCostComputesTheGainOfItsRows) {
  dbf::Table& gains = copy_of(table::gains);
  ASSERT_TRUE(gains.append_blank());
  ASSERT_TRUE(gains.put("BEM_NRO", Value(1)));
  ASSERT_TRUE(gains.put("TIPO_BEM", Value(5)));
  ASSERT_TRUE(gains.put("PARCOMPRA", Value("S")));
  ASSERT_TRUE(gains.put("VAL_ALI", Value(9000)));
  put_value(var::TIPO_BEM, Value(5));
  put_value("BEM_NRO", Value(1));
  dbf::Table& t = copy_of(table::gain_costs);
  ASSERT_TRUE(t.put("BEM_NRO", Value(1)));
  ASSERT_TRUE(t.put("TIPO_OPER", Value(1)));
  ASSERT_TRUE(t.put("MOV_ACAO", Value(2000)));
  ASSERT_TRUE(t.put("DATA_CUST", Value(make_date(2022, 12, 31))));
  clear_box();
  device.type("11000\r");
  TestCell cost(10, 6, "VALOR_CUST", copy_area(table::gain_costs), "99999999.99");
  DOGET(cost, false);
  EXPECT_EQ(t.get("VALOR_CUST").as_number(), 11000);
  // The lot's running figures and the gain's cost follow at once.
  EXPECT_EQ(t.get("SALDO_ACAO").as_number(), 2000);
  EXPECT_EQ(t.get("CM_PONDER").as_number(), 5.5);
  EXPECT_EQ(last_box(), "");
  // An invalid movement shows the choices and names no lot.
  clear_box();
  device.type("7\r\r");
  TestCell movement(10, 3, "TIPO_OPER", copy_area(table::gain_costs), "9");
  DOGET(movement, false);
  EXPECT_EQ(last_box().rfind("Digite 1 para Saldo anterior", 0), 0u);
}

}  // namespace
}  // namespace kv::capgain
