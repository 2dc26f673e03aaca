// The instalment receipts typed on their grid: the day check and the month computed.
#include "capgain/gainscreens.h"

#include <gtest/gtest.h>

#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "term/memory.h"

namespace kv::capgain {
namespace {

class ReceiptCells : public test::CellRules {
 protected:
  ReceiptCells() : gains(copy_of(table::gains)) {
    const std::pair<const char*, Value> fields[] = {
        {"BEM_NRO", Value(1)},      {"TIPO_BEM", Value(2)},
        {"BEMBRASIL", Value("S")},  {"DATA_ALI", Value(make_date(2023, 3, 10))},
        {"VAL_ALI", Value(100000)}, {"PER_TRI", Value(20)},
        {"PERIMP", Value(15)},      {"VEN_PRAZO", Value("S")},
        {"PEQ_VALOR", Value("N")}};
    for (const auto& [name, value] : fields) EXPECT_TRUE(gains.put(name, value)) << name;
    put_value("BEM_NRO", Value(1));
    matrix = std::make_shared<Array>();
    for (int r = 1; r <= 13; ++r) {
      Array cells(11, Value(std::string(18, ' ')));
      matrix->push_back(Value::array(std::move(cells)));
    }
  }
  void type(int row, int column, const char* text) {
    (*(*matrix)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)] = Value(text);
  }
  std::string at(int row, int column) {
    return ALLTRIM(
        (*(*matrix)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)].as_text());
  }
  dbf::Table& gains;
  ArrayRef matrix;
};

TEST_F(ReceiptCells, DayOutOfTheMonthIsRefused) {
  type(4, 4, "31");
  device.keys({K_ENTER});
  EXPECT_FALSE(receipt_cell(matrix, 4, 4));
  EXPECT_EQ(last_box(), "Atenção. Dia errado para pagamento");
  type(4, 4, "30");
  EXPECT_TRUE(receipt_cell(matrix, 4, 4));
}

TEST_F(ReceiptCells, ReceiptGivesTheMonthsTaxableValueAndTax) {
  type(4, 5, "10.000,00");
  // The window asks only the tax paid: none, and the hint names the month's tax.
  device.keys({K_ENTER, K_ENTER});
  EXPECT_TRUE(receipt_cell(matrix, 4, 5));
  EXPECT_EQ(at(4, 1), "2.000,00");
  EXPECT_EQ(at(4, 2), "300,00");
  EXPECT_EQ(at(13, 1), "2.000,00");
  EXPECT_EQ(at(13, 5), "10.000,00");
}

TEST_F(ReceiptCells, EarlierSaleShowsWhatEarlierYearsReceivedBesideTheInstalment) {
  const std::pair<const char*, Value> fields[] = {{"TIPO_BEM", Value(1)},
                                                  {"VENDAANT", Value("S")},
                                                  {"DATA_ALI", Value(make_date(2021, 5, 5))},
                                                  {"DATA_ADQ", Value(make_date(2015, 2, 1))},
                                                  {"VAL_CORR", Value(1000)},
                                                  {"CORR_ANTE", Value(300)},
                                                  {"VAL_ANTE", Value(100000)},
                                                  {"VAL_DIFE", Value(40000)}};
  for (const auto& [name, value] : fields) ASSERT_TRUE(gains.put(name, value)) << name;
  type(4, 4, "10");
  type(4, 5, "10.000,00");
  // The brokerage proposed, and the month's tax due paid (no hint then).
  device.keys({K_ENTER, '2', '7', '9', K_ENTER});
  EXPECT_TRUE(receipt_cell(matrix, 4, 5));
  // The panel as it stood for the last key: the earlier years above the instalment.
  EXPECT_EQ(term::dump_frame(device.last_frame(), 5, 1, 13, 36), R"(
┌────────────────────────────────┐
│   Anos Anteriores              │
│Recebido........      60.000,00 │
│Corretagem......         300,00 │
│--------------------------------│
│Recebido atual..      10.000,00 │
│Corretagem......         700,00 │
│IR pago                  279,00 │
└────────────────────────────────┘)");
  // The brokerage left of the sale (1.000,00 less 300,00 of earlier years) is the month's.
  EXPECT_EQ(at(4, 7), "700,00");
  EXPECT_EQ(at(4, 6), "279,00");
}

}  // namespace
}  // namespace kv::capgain
