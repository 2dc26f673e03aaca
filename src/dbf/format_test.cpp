// File layout and field values: header and descriptors as other xBase tools expect them
// (wide text fields in two bytes, memo version byte, Windows-1252 mark), numbers stored as
// xBase text with their decimals, dates, logicals, and the values refused.
#include <fstream>
#include <iterator>

#include "dbf/test_support.h"
#include "rt/date.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Format, HeaderAndDescriptors) {
  TempDir dir;
  const FieldDef fields[] = {{"CPF", 'C', 11},  {"I7_2", 'C', 512}, {"I7_3", 'N', 15, 2},
                             {"DATA_IMO", 'D'}, {"flag2", 'L'},     {"TEXTO", 'M'}};
  Error error;
  ASSERT_TRUE(Table::create(dir.file("imp04"), fields, error)) << error.message;
  auto b = bytes_of(dir.file("imp04.DBF"));
  ASSERT_GE(b.size(), 32u + 6 * 32 + 2);
  EXPECT_EQ(b[0], 0x83);  // dBASE III with memo
  EXPECT_EQ(b[8] | (b[9] << 8), 32 + 6 * 32 + 1);
  EXPECT_EQ(b[10] | (b[11] << 8), 1 + 11 + 512 + 15 + 8 + 1 + 10);
  EXPECT_EQ(b[29], 0x03);  // Windows-1252
  EXPECT_EQ(b[32 + 6 * 32], 0x0D);
  EXPECT_EQ(b.back(), 0x1A);
  const unsigned char* wide = &b[32 + 32];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wide), 4), "I7_2");
  EXPECT_EQ(wide[11], 'C');
  EXPECT_EQ(wide[16], 0);  // 512 = 0x0200: low byte in the width, high byte in the decimals
  EXPECT_EQ(wide[17], 2);
  const unsigned char* money = &b[32 + 64];
  EXPECT_EQ(money[16], 15);
  EXPECT_EQ(money[17], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32 + 128]), 5), "FLAG2");
  EXPECT_TRUE(std::filesystem::exists(dir.file("imp04.DBT")));

  auto t = testing::open_table(dir.file("IMP04.dbf"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->field_count(), 6);
  EXPECT_EQ(t->field_info(1).width, 512);
  EXPECT_EQ(t->field_info(2).decimals, 2);
  EXPECT_EQ(t->field_index("flag2"), 4);
  EXPECT_EQ(t->field_index("NOPE"), -1);
  EXPECT_EQ(t->header_size(), 32 + 6 * 32 + 1);
  EXPECT_EQ(t->record_size(), 558);
  EXPECT_EQ(t->record_count(), 0);
  EXPECT_TRUE(t->eof());
  EXPECT_TRUE(t->bof());
}

TEST(Format, StoredValues) {
  struct Case {
    FieldDef field;
    Value value;
    const char* stored;  // nullptr: refused
    Value read_back;
  };
  const Case cases[] = {
      {{"V", 'N', 15, 2}, 1234.5, "        1234.50", 1234.5},
      {{"V", 'N', 15, 2}, -0.5, "          -0.50", -0.5},
      {{"V", 'N', 15, 2}, 1.005, "           1.01", 1.01},
      {{"V", 'N', 15, 2}, 0.29 * 100, "          29.00", 29.0},
      {{"V", 'N', 5, 1}, 12.35, " 12.4", 12.4},
      {{"V", 'N', 4}, 12, "  12", 12},
      {{"V", 'N', 4}, -999, "-999", -999},
      {{"V", 'N', 3}, 1000, nullptr, 0},
      {{"V", 'N', 4}, "12", nullptr, 0},
      {{"V", 'C', 5}, "abc", "abc  ", "abc  "},
      {{"V", 'C', 5}, "abcdefg", "abcde", "abcde"},
      {{"V", 'C', 5}, 1.0, nullptr, "     "},
      {{"V", 'D'}, make_date(2024, 5, 31), "20240531", make_date(2024, 5, 31)},
      {{"V", 'D'}, Date{}, "        ", Date{}},
      {{"V", 'D'}, "20240531", nullptr, Date{}},
      {{"V", 'L'}, true, "T", true},
      {{"V", 'L'}, false, "F", false},
      {{"V", 'L'}, 1, nullptr, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto t = testing::make_table(dir.file("t.dbf"), {c.field});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->append_blank());
    bool stored = t->put(0, c.value);
    const std::string label =
        std::string(1, c.field.type) + std::to_string(c.field.width) + " " + display_text(c.value);
    if (!c.stored) {
      EXPECT_FALSE(stored) << label;
      EXPECT_EQ(t->error().fault, Fault::value) << label;
      continue;
    }
    ASSERT_TRUE(stored) << label << ": " << t->error().message;
    t.reset();
    auto again = testing::open_table(dir.file("t.dbf"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->raw(0), c.stored) << label;
    EXPECT_TRUE(values_exact(again->field(0), c.read_back))
        << label << " read " << display_text(again->field(0));
  }
}

TEST(Format, StructuresRefused) {
  struct Case {
    std::vector<FieldDef> fields;
    const char* why;
  };
  const Case cases[] = {
      {{}, "no fields"},
      {{{"9ABC", 'C', 3}}, "name starting with a digit"},
      {{{"TOOLONGNAME1", 'C', 3}}, "name over 10 characters"},
      {{{"A", 'X', 3}}, "unknown type"},
      {{{"A", 'N', 21}}, "number wider than 20"},
      {{{"A", 'N', 5, 4}}, "decimals leave no room for the point"},
      {{{"A", 'C', 0}}, "empty text"},
      {{{"A", 'C', 65000}, {"B", 'C', 1000}}, "row wider than 65535"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    Error error;
    EXPECT_FALSE(Table::create(dir.file("t.dbf"), c.fields, error)) << c.why;
    EXPECT_EQ(error.fault, Fault::argument) << c.why;
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.dbf"))) << c.why;
  }
}

TEST(Format, MemoTextsSurviveReopenAndRewrite) {
  TempDir dir;
  auto t = testing::make_table(dir.file("help.dbf"), {{"NOME", 'C', 10}, {"TEXTO", 'M'}});
  ASSERT_TRUE(t);
  std::string long_text(1500, 'x');
  long_text += "fim";
  testing::add_row(*t, {"curto", "linha 1\r\nlinha 2"});
  testing::add_row(*t, {"longo", long_text});
  testing::add_row(*t, {"vazio", ""});
  ASSERT_TRUE(t->go_to(1));
  ASSERT_TRUE(t->put(1, "trocado"));
  t.reset();
  auto again = testing::open_table(dir.file("help.dbf"));
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->go_to(1));
  EXPECT_EQ(testing::text(*again, "TEXTO"), "trocado");
  ASSERT_TRUE(again->go_to(2));
  EXPECT_EQ(testing::text(*again, "TEXTO"), long_text);
  ASSERT_TRUE(again->go_to(3));
  EXPECT_EQ(testing::text(*again, "TEXTO"), "");
  EXPECT_EQ(again->raw(1), "          ");
}

TEST(Format, DeletedMarkIsTheFirstByte) {
  TempDir dir;
  auto t = testing::make_table(dir.file("t.dbf"), {{"A", 'C', 2}});
  ASSERT_TRUE(t);
  testing::add_row(*t, {"aa"});
  testing::add_row(*t, {"bb"});
  ASSERT_TRUE(t->go_to(2));
  ASSERT_TRUE(t->delete_row());
  t.reset();
  auto b = bytes_of(dir.file("t.dbf"));
  const std::size_t header = 32 + 32 + 1;
  EXPECT_EQ(std::string(b.begin() + header, b.begin() + header + 6), " aa*bb");
  EXPECT_EQ(b[4], 2);  // row count in the header
}

void patch_byte(const std::string& path, std::size_t at, unsigned char value) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.put(static_cast<char>(value));
}

// Text reaches the program in 850 whatever page the table keeps; it is stored in the page
// the header's language byte names (Windows-1252 for new tables, 850 for a table marked so
// by another tool; any other mark reads as Windows-1252), and orders are built over the
// program's text, so a seek with a typed 850 key finds the row in either page.
TEST(Format, TextIsStoredInTheTablesCodePage) {
  const std::string name = "JOÃO ÁLVARO ÇÉÊÍÓÔÕÚÜ àâãçéêíóôõúü";
  const std::string memo = "Observação: não há saída";
  struct Case {
    int mark;  // -1: as created
    unsigned char stored_mark;
    bool in_1252;
  };
  const Case cases[] = {
      {-1, 0x03, true}, {0x02, 0x02, false}, {0x00, 0x00, true}, {0x57, 0x57, true}};
  for (const auto& c : cases) {
    const std::string label = "mark " + std::to_string(c.mark);
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    {
      Error error;
      const FieldDef fields[] = {{"NOME", 'C', 40}, {"NOTA", 'M'}};
      ASSERT_TRUE(Table::create(path, fields, error)) << error.message;
    }
    if (c.mark >= 0) patch_byte(path, 29, static_cast<unsigned char>(c.mark));
    {
      auto t = testing::open_table(path, Mode::exclusive);
      ASSERT_TRUE(t);
      testing::add_row(*t, {cp850(name), cp850(memo)});
      testing::add_row(*t, {cp850("Ângelo"), ""});
      testing::add_row(*t, {cp850("Éder"), ""});
      ASSERT_TRUE(t->create_order(dir.file("t"), "UPPER(NOME)")) << t->error().message;
      ASSERT_TRUE(t->seek(Value(cp850("JOÃO Á")), false)) << label;
      EXPECT_TRUE(t->found()) << label;
      EXPECT_EQ(t->recno(), 1) << label;
      // In 850 É (90) sorts before Â (B6); in 1252 it would sort after (C9 > C2).
      EXPECT_EQ(testing::walk(*t), (std::vector<std::int64_t>{1, 3, 2})) << label;
    }
    const auto b = bytes_of(path);
    EXPECT_EQ(b[29], c.stored_mark) << label;
    const std::size_t row = 32 + 2 * 32 + 1;
    const std::string stored(b.begin() + row + 1, b.begin() + row + 1 + 40);
    EXPECT_EQ(stored, PADR(c.in_1252 ? cp1252(name) : cp850(name), 40)) << label;
    const auto m = bytes_of(dir.file("t.dbt"));
    const std::string expected_memo = c.in_1252 ? cp1252(memo) : cp850(memo);
    ASSERT_GE(m.size(), 512 + expected_memo.size()) << label;
    EXPECT_EQ(std::string(m.begin() + 512, m.begin() + 512 + expected_memo.size()), expected_memo)
        << label;
    auto again = testing::open_table(path);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->go_to(1));
    EXPECT_EQ(testing::text(*again, "NOME"), PADR(cp850(name), 40)) << label;
    EXPECT_EQ(testing::text(*again, "NOTA"), cp850(memo)) << label;
  }
}

// Every one of the 256 byte values stored in a text field comes back as it was after the
// program reads the value and writes it again, in either page.
TEST(Format, StoredTextRoundTripIsByteIdentical) {
  for (const unsigned char mark : {0x03, 0x02}) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    auto t = testing::make_table(path, {{"TEXTO", 'C', 256}, {"N", 'N', 3}});
    ASSERT_TRUE(t);
    testing::add_row(*t, {"", 1});
    t.reset();
    patch_byte(path, 29, mark);
    const std::size_t field = 32 + 2 * 32 + 1 + 1;
    for (unsigned v = 0; v < 256; ++v) patch_byte(path, field + v, static_cast<unsigned char>(v));
    const auto before = bytes_of(path);
    {
      auto u = testing::open_table(path, Mode::exclusive);
      ASSERT_TRUE(u);
      ASSERT_TRUE(u->go_to(1));
      const Value text = u->get("TEXTO");
      ASSERT_TRUE(u->put("N", 2));
      ASSERT_TRUE(u->put("TEXTO", text));
      ASSERT_TRUE(u->put("N", 1));
      ASSERT_TRUE(u->commit()) << u->error().message;
    }
    const auto after = bytes_of(path);
    ASSERT_EQ(after.size(), before.size());
    // The header's date of last update may change; the rows may not.
    EXPECT_TRUE(std::equal(before.begin() + 32, before.end(), after.begin() + 32)) << int(mark);
    EXPECT_EQ(after[29], mark);
  }
}

// A table made under a scratch name: the same file as a created one (memo file beside
// it), and never made over a file that has the name already.
TEST(Format, ScratchTableIsMadeInPlaceAndNeverOverAnotherFile) {
  TempDir dir;
  const std::vector<FieldDef> fields = {{"NOME", 'C', 10}, {"TEXTO", 'M'}};
  Error error;
  ASSERT_TRUE(Table::create_scratch(dir.file("NEW1.DBF"), fields, error)) << error.message;
  ASSERT_TRUE(Table::create(dir.file("REF.DBF"), fields, error)) << error.message;
  auto made = bytes_of(dir.file("NEW1.DBF")), reference = bytes_of(dir.file("REF.DBF"));
  ASSERT_EQ(made.size(), reference.size());
  made.erase(made.begin() + 16, made.begin() + 20);  // the rewrite stamp differs
  reference.erase(reference.begin() + 16, reference.begin() + 20);
  EXPECT_EQ(made, reference);
  EXPECT_EQ(bytes_of(dir.file("NEW1.DBT")), bytes_of(dir.file("REF.DBT")));
  {
    auto t = testing::open_table(dir.file("NEW1.DBF"));
    ASSERT_TRUE(t);
    testing::add_row(*t, {"um", "texto do memo"});
  }
  EXPECT_FALSE(Table::create_scratch(dir.file("NEW1.DBF"), fields, error));
  EXPECT_EQ(error.fault, Fault::io);
  auto kept = testing::open_table(dir.file("NEW1.DBF"));
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->go_to(1));
  EXPECT_EQ(testing::text(*kept, "TEXTO"), "texto do memo") << "the existing table is untouched";
  // A memo file alone in the way: nothing is left behind by the refused creation.
  { std::ofstream(dir.file("NEW2.DBT")) << "x"; }
  EXPECT_FALSE(Table::create_scratch(dir.file("NEW2.DBF"), fields, error));
  EXPECT_FALSE(std::filesystem::exists(dir.file("NEW2.DBF")));
}

}  // namespace
}  // namespace kv::dbf
