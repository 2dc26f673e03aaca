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
      const double expected = VAL(t->raw(i));
      ASSERT_EQ(bits(t->number(i)), bits(expected))
          << "row " << t->recno() << " " << t->field_name(i) << " '" << t->raw(i) << "'";
      ASSERT_EQ(bits(t->field(i).as_number()), bits(expected))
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

TEST(NumberRead, RandomFieldTextsReadAsValReadsThem) {
  // Fields of every number of decimals from 0 to 8, filled straight in the file with texts
  // of the kinds found there: right-aligned numbers, blanks, signs, leading and trailing
  // blanks, tabs, zeros with a sign, overflow stars and runs of many digits.
  struct Column {
    int width, decimals;
  };
  const Column kColumns[] = {{3, 0},  {10, 0}, {19, 0}, {6, 1},  {15, 2}, {20, 3},
                             {12, 4}, {18, 5}, {14, 6}, {20, 7}, {20, 8}};
  constexpr int kRows = 3000;
  TempDir dir;
  const std::string path = dir.file("random.dbf");
  int header = 0, record = 0;
  std::vector<int> offsets;
  {
    auto t = make_table(path, {{"N0", 'N', 3, 0},
                               {"N1", 'N', 10, 0},
                               {"N2", 'N', 19, 0},
                               {"N3", 'N', 6, 1},
                               {"N4", 'N', 15, 2},
                               {"N5", 'N', 20, 3},
                               {"N6", 'N', 12, 4},
                               {"N7", 'N', 18, 5},
                               {"N8", 'N', 14, 6},
                               {"N9", 'N', 20, 7},
                               {"N10", 'N', 20, 8}});
    ASSERT_TRUE(t);
    ASSERT_EQ(t->field_count(), static_cast<int>(std::size(kColumns)));
    for (int r = 0; r < kRows; ++r) ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->commit());
    header = t->header_size();
    record = t->record_size();
    for (int i = 0; i < t->field_count(); ++i) offsets.push_back(t->field_info(i).offset);
  }
  std::mt19937_64 random(77);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto digits = [&](int n) {
    std::string d;
    for (int k = 0; k < n; ++k) d += static_cast<char>('0' + below(10));
    return d;
  };
  auto text_for = [&](const Column& c) {
    std::string text;
    switch (below(10)) {
      case 0: return std::string(static_cast<std::size_t>(c.width), ' ');
      case 1: return std::string(static_cast<std::size_t>(c.width), '*');
      case 2: text = below(2) ? "-0" : "0"; break;
      case 3: text = digits(1 + below(c.width)); break;  // up to the whole width
      case 4: text = (below(2) ? "\t" : " ") + digits(1 + below(4)); break;
      default: {
        // The form the engine writes, with a sign now and then and a number of decimals
        // that may differ from the field's.
        const int decimals = below(4) ? c.decimals : below(9);
        text = (below(3) == 0 ? "-" : below(8) == 0 ? "+" : "") + digits(1 + below(12));
        if (decimals > 0) text += "." + digits(decimals);
      }
    }
    if (text.size() > static_cast<std::size_t>(c.width))
      text.erase(0, text.size() - static_cast<std::size_t>(c.width));
    const std::size_t room = static_cast<std::size_t>(c.width) - text.size();
    const std::size_t trailing =
        below(6) == 0 ? static_cast<std::size_t>(below(static_cast<int>(room) + 1)) : 0;
    return std::string(room - trailing, ' ') + text + std::string(trailing, ' ');
  };
  std::vector<std::string> written;
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    for (int r = 0; r < kRows; ++r) {
      for (std::size_t c = 0; c < std::size(kColumns); ++c) {
        const std::string text = text_for(kColumns[c]);
        ASSERT_EQ(text.size(), static_cast<std::size_t>(kColumns[c].width));
        file.seekp(header + static_cast<std::streamoff>(r) * record + offsets[c]);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        written.push_back(text);
      }
    }
    ASSERT_TRUE(file.good());
  }
  auto t = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(t);
  std::size_t k = 0;
  for (int r = 1; r <= kRows; ++r) {
    ASSERT_TRUE(t->go_to(r));
    for (int i = 0; i < t->field_count(); ++i, ++k) {
      ASSERT_EQ(t->raw(i), written[k]);
      ASSERT_EQ(bits(t->number(i)), bits(VAL(written[k]))) << "'" << written[k] << "'";
      ASSERT_EQ(bits(t->number(i)), bits(t->field(i).as_number())) << "'" << written[k] << "'";
    }
  }
}

}  // namespace
}  // namespace kv::dbf
