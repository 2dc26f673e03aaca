// The instalment receipts typed on their grid: the day check and the month computed.
#include "fields/gainscreens.h"

#include <gtest/gtest.h>

#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/text.h"
#include "term/keys.h"

namespace kv::capgain {
namespace {

class ReceiptCells : public test::CellRules {
 protected:
  // The gain's row and the BEM_NRO variable carry the same number. The grid has 13 rows of 11
  // blank texts, each row built as an array of its own so that typing in one leaves the others
  // alone.
  ReceiptCells() {
    dbf::Table& gains = copy_of(7);
    const std::pair<const char*, Value> fields[] = {
        {"BEM_NRO", Value(1)},          {"TIPO_BEM", Value(2)},        {"BEMBRASIL", Value("S")},
        {"DATA_ALI", Value(make_date(2023, 3, 10))}, {"VAL_ALI", Value(100000)},
        {"PER_TRI", Value(20)},         {"PERIMP", Value(15)},         {"VEN_PRAZO", Value("S")},
        {"PEQ_VALOR", Value("N")}};
    for (const auto& [name, value] : fields) EXPECT_TRUE(gains.put(name, value)) << name;
    put_value("BEM_NRO", Value(1));
    matrix = std::make_shared<Array>();
    for (int r = 1; r <= 13; ++r) {
      Array cells(11, Value(std::string(18, ' ')));
      matrix->push_back(Value::array(std::move(cells)));
    }
  }
  // Rows and columns count from 1, as in receipt_cell. The text is stored unchecked; the test
  // calls receipt_cell afterwards to have it judged.
  void type(int row, int column, const char* text) {
    (*(*matrix)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)] = Value(text);
  }
  std::string at(int row, int column) {
    return ALLTRIM((*(*matrix)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)].as_text());
  }
  ArrayRef matrix;
};

// Row 4 is April, which has 30 days: 31 is refused with a box that Enter closes, and 30 passes.
TEST_F(ReceiptCells, DayOutOfTheMonthIsRefused) {
  type(4, 4, "31");
  device.keys({K_ENTER});
  EXPECT_FALSE(receipt_cell(matrix, 4, 4));
  EXPECT_EQ(last_box(), "Atenção. Dia errado para pagamento");
  type(4, 4, "30");
  EXPECT_TRUE(receipt_cell(matrix, 4, 4));
}

// Of the 10.000,00 received, PER_TRI 20 makes 2.000,00 taxable, and PERIMP 15 on that gives a tax
// of 300,00. Row 13 holds the totals, equal to April's figures as the only receipt.
TEST_F(ReceiptCells, ReceiptGivesTheMonthsTaxableValueAndTax) {
  type(4, 5, "10.000,00");
  device.keys({K_ENTER});  // the window asks only the tax paid: none
  EXPECT_TRUE(receipt_cell(matrix, 4, 5));
  EXPECT_EQ(at(4, 1), "2.000,00");
  EXPECT_EQ(at(4, 2), "300,00");
  EXPECT_EQ(at(13, 1), "2.000,00");
  EXPECT_EQ(at(13, 5), "10.000,00");
}

}  // namespace
}  // namespace kv::capgain
