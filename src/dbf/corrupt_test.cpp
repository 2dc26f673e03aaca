// Damaged input: files that are not tables, headers that count more rows than the file
// holds (reported, then repaired on request) or fewer (rows taken back, blank leftovers
// of an interrupted append left out), missing memo files, and bags that are garbage,
// cut short, foreign, for another key or damaged inside: a clear error or a rebuild,
// never a crash and never rows silently lost.
#include <filesystem>
#include <fstream>

#include "dbf/test_support.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void patch(const std::string& path, std::size_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class Damage : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"N", 'N', 5}});
    ASSERT_TRUE(t);
    for (int i = 1; i <= 5; ++i) testing::add_row(*t, {std::to_string(i * 111), i});
  }
  std::size_t header = 32 + 2 * 32 + 1;
  std::size_t record = 1 + 11 + 5;
  TempDir dir;
  std::string path = dir.file("IMP01.DBF");
};

TEST_F(Damage, FilesThatAreNotTables) {
  struct Case {
    std::string bytes;
    const char* what;
  };
  const Case cases[] = {
      {"", "empty file"},
      {"not a table at all, just some text that is long enough", "text file"},
      {std::string("\x03\x7c\x01\x01\x00\x00\x00\x00\xff\x7f\x10\x00", 12) + std::string(20, '\0'),
       "header longer than the file"},
      {std::string("\x03\x7c\x01\x01\x00\x00\x00\x00\x41\x00\x05\x00", 12) + std::string(20, '\0') +
           std::string(32, '\0') + "\x0d",
       "descriptor without a name"},
  };
  for (const auto& c : cases) {
    write_file(path, c.bytes);
    Error error;
    EXPECT_FALSE(Table::open(path, Mode::shared, error)) << c.what;
    EXPECT_EQ(error.fault, Fault::damaged) << c.what;
    EXPECT_EQ(error.message.rfind("Arquivo danificado: IMP01.DBF", 0), 0u) << error.message;
  }
}

TEST_F(Damage, CutFileIsReportedThenRepaired) {
  fs::resize_file(path, header + 3 * record + 7);  // rows 4 and 5 gone, row 4 in part
  Error error;
  EXPECT_FALSE(Table::open(path, Mode::shared, error));
  EXPECT_EQ(error.fault, Fault::damaged);
  EXPECT_NE(error.message.find("5"), std::string::npos) << error.message;
  ASSERT_TRUE(repair(path, error)) << error.message;
  auto t = testing::open_table(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record_count(), 3);
  ASSERT_TRUE(t->go_bottom());
  EXPECT_EQ(t->get("N").as_number(), 3);
}

TEST_F(Damage, RowsPastTheCountAreTakenBackButBlankOnesAreNot) {
  // A count never written (rows with data) and an append that died after its blank row.
  patch(path, 4, std::string("\x03\x00\x00\x00", 4));
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(header + 5 * record));
    f << std::string(record, ' ') << '\x1a';
  }
  auto t = testing::open_table(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->record_count(), 5);
  ASSERT_TRUE(t->go_bottom());
  EXPECT_EQ(t->get("N").as_number(), 5);
  t.reset();
  auto again = testing::open_table(path);
  EXPECT_EQ(again->record_count(), 5) << "the count was written back";
}

TEST_F(Damage, MissingMemoFile) {
  std::string memo = dir.file("HELP.DBF");
  ASSERT_TRUE(testing::make_table(memo, {{"NOME", 'C', 10}, {"TEXTO", 'M'}}));
  fs::remove(dir.file("HELP.DBT"));
  Error error;
  EXPECT_FALSE(Table::open(memo, Mode::shared, error));
  EXPECT_EQ(error.fault, Fault::missing);
  EXPECT_NE(error.message.find("HELP.DBT"), std::string::npos) << error.message;
}

TEST_F(Damage, BadBagsAreRebuiltWhenTheKeyIsKnown) {
  const std::string bag = dir.file("IMP01.cdx");
  const std::vector<std::int64_t> by_cpf = {1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"garbage", [&] { write_file(bag, std::string(9000, 'x')); }},
      {"empty", [&] { write_file(bag, ""); }},
      {"cut short", [&] { fs::resize_file(bag, 4096); }},
      {"another key", [&] {
         auto t = testing::open_table(path, Mode::exclusive);
         ASSERT_TRUE(t->create_order(bag, "N"));
       }},
  };
  for (const auto& c : cases) {
    {
      auto t = testing::open_table(path, Mode::exclusive);
      ASSERT_TRUE(t->create_order(bag, "CPF"));
    }
    c.spoil();
    auto t = testing::open_table(path, Mode::shared);
    ASSERT_TRUE(t);
    if (std::string(c.what) != "another key") {
      EXPECT_FALSE(t->attach_bag(bag)) << c.what;
      EXPECT_EQ(t->error().fault, Fault::damaged) << c.what;
      EXPECT_EQ(t->error().message, cp850("Índice danificado: IMP01.cdx")) << c.what;
    }
    ASSERT_TRUE(t->open_order(bag, "CPF")) << c.what << ": " << t->error().message;
    EXPECT_EQ(t->order_key(), "CPF");
    EXPECT_EQ(testing::walk(*t), by_cpf) << c.what;
  }
  // A deleted bag is simply built again.
  fs::remove(bag);
  auto t = testing::open_table(path, Mode::shared);
  ASSERT_FALSE(t->attach_bag(bag));
  EXPECT_EQ(t->error().fault, Fault::missing);
  ASSERT_TRUE(t->open_order(bag, "CPF"));
  EXPECT_TRUE(fs::exists(bag));
  EXPECT_EQ(testing::walk(*t), by_cpf);
}

TEST_F(Damage, DamagedPageFailsOnceThenTheBagIsRebuilt) {
  const std::string bag = dir.file("IMP01.cdx");
  {
    auto t = testing::open_table(path, Mode::exclusive);
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  patch(bag, 4096, std::string(4096, '\xee'));  // the only leaf
  auto t = testing::open_table(path, Mode::shared);
  ASSERT_TRUE(t->attach_bag(bag));
  EXPECT_FALSE(t->go_top());
  EXPECT_EQ(t->error().fault, Fault::damaged);
  ASSERT_TRUE(t->go_top()) << t->error().message;
  EXPECT_EQ(testing::walk(*t), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

TEST_F(Damage, RowsAddedWithoutTheBagAreCaughtUp) {
  const std::string bag = dir.file("IMP01.cdx");
  {
    auto t = testing::open_table(path, Mode::exclusive);
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  {
    auto t = testing::open_table(path, Mode::shared);  // without its order
    testing::add_row(*t, {"000", 6});
  }
  auto t = testing::open_table(path, Mode::shared);
  ASSERT_TRUE(t->attach_bag(bag));
  ASSERT_TRUE(t->seek(Value("000"), false));
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 6);
}

}  // namespace
}  // namespace kv::dbf
