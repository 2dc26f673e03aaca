// The rows of a working copy read once (CopyRows): the visible rows in the copy's active
// order with its filter lifted, the fields read as the walks read them, the copy's filter
// and row given back; a number written through the reading reaches the copy and the
// reading alike, and a blank field gets its number written.
#include "tax/values.h"
#include "storage/tables.h"

#include <string_view>
#include <vector>

#include "tax/tax_test_support.h"

namespace kv::tax {
namespace {

using testing::TaxFixture;

enum Field : std::size_t { number, text, amount, absent };
constexpr std::string_view kFields[] = {"I7_0", "I7_2", "I7_3", "NADA"};

struct AssetRows : TaxFixture {
  dbf::Table* copy = decl->copy(table::assets);
  AssetRows() {
    row(table::assets, {{"I7_0", Value(3)}, {"I7_2", Value("  CASA  ")}, {"I7_3", Value(300.5)}});
    row(table::assets, {{"I7_0", Value(1)}, {"I7_2", Value("CARRO")}, {"I7_3", Value(100.0)}});
    row(table::assets, {{"I7_0", Value(4)}, {"I7_2", Value("APAGADO")}, {"I7_3", Value(400.0)}});
    row(table::assets, {{"I7_0", Value(2)}});  // I7_2 and I7_3 left blank
    // The fourth asset is deleted: no walk sees it.
    EXPECT_TRUE(copy->go_to(3));
    EXPECT_TRUE(copy->delete_row());
    // The caller's grid shows the assets above 1, standing on the third row.
    EXPECT_TRUE(copy->set_filter("I7_0 > 1"));
    EXPECT_TRUE(copy->go_to(1));
  }
  // I7_3 of a row as the copy holds it.
  double stored_amount(std::int64_t recno) {
    const std::int64_t at = copy->recno();
    EXPECT_TRUE(copy->go_to(recno));
    const double v = copy->get("I7_3").as_number();
    EXPECT_TRUE(copy->go_to(at));
    return v;
  }
};

TEST(CopyRows, VisibleRowsInTheCopysOrderWithTheCallersFilterAndRowKept) {
  AssetRows f;
  CopyRows rows(table::assets, kFields);
  std::vector<double> numbers, amounts, missing;
  std::vector<std::string> texts;
  for (const CopyRows::Row row : rows) {
    numbers.push_back(row.num(number));
    texts.push_back(row.txt(text));
    amounts.push_back(row.num(amount));
    missing.push_back(row.num(absent) + static_cast<double>(row.txt(absent).size()));
  }
  EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(texts, (std::vector<std::string>{"CARRO", "", "CASA"}));
  EXPECT_EQ(amounts, (std::vector<double>{100, 0, 300.5}));
  EXPECT_EQ(missing, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(f.copy->filter(), "I7_0 > 1");
  EXPECT_EQ(f.copy->recno(), 1);
}

TEST(CopyRows, WrittenNumberReachesTheCopyAndTheReading) {
  AssetRows f;
  CopyRows rows(table::assets, kFields);
  ASSERT_EQ(rows.size(), 3u);
  // The rows read are records 2, 4 (I7_3 blank) and 1; the caller stands on record 1.
  rows.put(1, amount, 0);
  rows.put(2, amount, 250.75);
  rows.put(0, absent, 5);  // a field the copy lacks takes nothing
  EXPECT_EQ(f.copy->recno(), 1);
  EXPECT_EQ(f.copy->filter(), "I7_0 > 1");
  EXPECT_CENTS(f.stored_amount(1), 250.75);
  EXPECT_CENTS(f.stored_amount(2), 100);
  EXPECT_TRUE(f.copy->go_to(4));
  EXPECT_EQ(f.copy->raw(f.copy->field_index("I7_3")), "           0.00")
      << "a blank field gets its 0 written";
  std::vector<double> amounts, missing;
  for (const CopyRows::Row row : rows) {
    amounts.push_back(row.num(amount));
    missing.push_back(row.num(absent));
  }
  EXPECT_EQ(amounts, (std::vector<double>{100, 0, 250.75}));
  EXPECT_EQ(missing, (std::vector<double>{0, 0, 0}));
}

}  // namespace
}  // namespace kv::tax
