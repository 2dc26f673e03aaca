// The number read of a field by its position (Table::number): the same number the field's
// Value holds, for the numbers the engine writes in every width and number of decimals,
// for texts another tool may have left in a number field, for blank fields and for
// fields of another type.
#include <cstring>
#include <fstream>
#include <random>

#include "dbf/test_support.h"
#include "rt/number.h"

namespace kv::dbf {
namespace {

using testing::make_table;
using testing::TempDir;

// The bit pattern, so that 0 and -0 or two doubles one step apart are told apart.
std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

TEST(NumberRead, WrittenNumbersReadAsTheirValue) {
  TempDir dir;
  auto t = make_table(
      dir.file("n.dbf"),
      {{"AMOUNT", 'N', 15, 2}, {"COUNT", 'N', 3, 0}, {"RATE", 'N', 20, 10}, {"BIG", 'N', 20, 0}});
  ASSERT_TRUE(t);
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> amount(-9e10, 9e10), rate(-1e6, 1e6);
  std::uniform_int_distribution<int> count(-99, 999);
  std::uniform_real_distribution<double> big(-9e18, 9e18);
  for (int r = 0; r < 2000; ++r) {
    ASSERT_TRUE(t->append_blank());
    // The first row is the blank one; the next ones hold the edges and then any number.
    if (r == 1) {
      ASSERT_TRUE(t->write({{"AMOUNT", Value(999999999999.99)},
                            {"COUNT", Value(-99)},
                            {"RATE", Value(0.0000000001)},
                            {"BIG", Value(9007199254740993.0)}}));  // past 2^53
    } else if (r > 1) {
      ASSERT_TRUE(t->write({{"AMOUNT", Value(ROUND(amount(random), 2))},
                            {"COUNT", Value(count(random))},
                            {"RATE", Value(rate(random))},
                            {"BIG", Value(big(random))}}));
    }
  }
  for (bool ok = t->go_top(); ok && !t->eof(); ok = t->skip()) {
    for (int i = 0; i < t->field_count(); ++i) {
      const double expected = t->field(i).as_number();
      ASSERT_EQ(bits(t->number(i)), bits(expected))
          << "row " << t->recno() << " " << t->field_name(i) << " '" << t->raw(i) << "'";
    }
  }
  ASSERT_TRUE(t->go_to(1));
  for (int i = 0; i < t->field_count(); ++i) EXPECT_EQ(bits(t->number(i)), bits(0.0));
}

TEST(NumberRead, TextsLeftByOtherToolsReadAsTheirValue) {
  // Each text right-aligned in a 20-wide field with 4 decimals, as found in the file.
  const char* const kTexts[] = {"+5",
                                "5.",
                                ".5",
                                "-.25",
                                "-0",
                                "-0.0000",
                                "\t7.25",
                                "12x3",
                                "1.2.3",
                                "-",
                                ".",
                                "1e5",
                                "0012.5000",
                                "123456789012345678",
                                "1234567890123456789",
                                "99999999999999.9999",
                                "9007199254740993",
                                "-1 2"};
  TempDir dir;
  const std::string path = dir.file("odd.dbf");
  int header = 0, record = 0, offset = 0;
  {
    auto t = make_table(path, {{"CODE", 'C', 3}, {"VALUE", 'N', 20, 4}});
    ASSERT_TRUE(t);
    for (std::size_t r = 0; r < std::size(kTexts); ++r) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put(0, Value("ABC")));
    }
    ASSERT_TRUE(t->commit());
    header = t->header_size();
    record = t->record_size();
    offset = t->field_info(1).offset;
  }
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t r = 0; r < std::size(kTexts); ++r) {
      std::string text(kTexts[r]);
      text.insert(0, 20 - text.size(), ' ');
      file.seekp(header + static_cast<std::streamoff>(r) * record + offset);
      file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ASSERT_TRUE(file.good());
  }
  auto t = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(t);
  for (std::size_t r = 0; r < std::size(kTexts); ++r) {
    ASSERT_TRUE(t->go_to(static_cast<std::int64_t>(r) + 1));
    EXPECT_EQ(bits(t->number(1)), bits(t->field(1).as_number())) << "'" << kTexts[r] << "'";
    EXPECT_EQ(bits(t->number(1)), bits(VAL(kTexts[r]))) << "'" << kTexts[r] << "'";
  }
  EXPECT_EQ(t->number(0), 0) << "a text field holds no number";
}

}  // namespace
}  // namespace kv::dbf
