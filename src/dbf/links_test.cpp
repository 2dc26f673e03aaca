// Symbolic links planted in a data folder at the names of tables, memo files and index
// bags: the engine refuses each with a message naming the file and never writes through
// one, so the file it points at (another's table, anything the planter wants spoiled)
// keeps its bytes and a link to nothing creates nothing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbf/test_support.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PlantedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file a link points at: a sound table outside the data folder, so that a write
    // through the link would go unnoticed by anything but its bytes.
    auto t = testing::make_table(target, {{"CPF", 'C', 11}, {"N", 'N', 5}});
    ASSERT_TRUE(t);
    for (int i = 1; i <= 3; ++i) testing::add_row(*t, {std::to_string(i * 111), i});
    t.reset();
    before = bytes_of(target);
    fs::create_directory(data);
  }
  void plant(const std::string& name, const std::string& to) const {
    ASSERT_EQ(::symlink(to.c_str(), (data + "/" + name).c_str()), 0) << name;
  }
  void expect_refused(const std::string& message, const std::string& name) const {
    const std::string shown = utf8_from_cp850(message);
    EXPECT_NE(shown.find(name), std::string::npos) << shown;
    EXPECT_NE(shown.find("link simbólico"), std::string::npos) << shown;
  }

  TempDir dir;
  std::string target = dir.file("OUTRO.DBF");
  std::string data = dir.file("dados");
  std::string before;
};

TEST_F(PlantedLinks, TableAtALinkIsNeitherOpenedNorCreated) {
  plant("IMP01.DBF", target);
  for (Mode mode : {Mode::shared, Mode::exclusive}) {
    Error error;
    EXPECT_FALSE(Table::open(data + "/IMP01.DBF", mode, error));
    expect_refused(error.message, "IMP01.DBF");
  }
  // Creating the table over the link would truncate the file it points at.
  Error error;
  const std::vector<FieldDef> fields = {{"NOME", 'C', 20}};
  EXPECT_FALSE(Table::create(data + "/IMP01.DBF", fields, error));
  expect_refused(error.message, "IMP01.DBF");
  EXPECT_EQ(bytes_of(target), before) << "the linked file was written";

  // A link to nothing: following it would create a file wherever it points. The new table
  // is built beside the link and renamed over it instead.
  const std::string elsewhere = dir.file("NOVO.DBF");
  plant("IMP02.DBF", elsewhere);
  EXPECT_TRUE(Table::create(data + "/IMP02.DBF", fields, error)) << error.message;
  EXPECT_FALSE(fs::exists(elsewhere));
  EXPECT_FALSE(fs::is_symlink(data + "/IMP02.DBF"));
}

TEST_F(PlantedLinks, MemoAtALinkIsRefused) {
  const std::string path = data + "/IMP03.DBF";
  {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"OBS", 'M', 10}});
    ASSERT_TRUE(t);
    testing::add_row(*t, {"111", "texto guardado no memo"});
  }
  const std::string memo = data + "/IMP03.DBT";
  ASSERT_TRUE(fs::exists(memo));
  fs::remove(memo);
  plant("IMP03.DBT", target);
  Error error;
  EXPECT_FALSE(Table::open(path, Mode::exclusive, error));
  expect_refused(error.message, "IMP03.DBT");
  EXPECT_EQ(bytes_of(target), before) << "the linked file was written";
}

TEST_F(PlantedLinks, IndexBagAtALinkIsNeitherReadNorRebuilt) {
  const std::string path = data + "/IMP01.DBF";
  {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"N", 'N', 5}});
    ASSERT_TRUE(t);
    for (int i = 1; i <= 4; ++i) testing::add_row(*t, {std::to_string(i * 222), i});
  }
  // The linked file is no bag of ours: an order that follows the link takes it for a
  // damaged bag and rebuilds it in place, over the other table's rows.
  plant("IMP01.cdx", target);
  const std::string elsewhere = dir.file("NOVO.cdx");
  plant("IMP02.cdx", elsewhere);
  auto t = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(t);
  struct Case {
    const char* bag;
    bool create;  // create_order, else open_order
  };
  for (const Case& c : {Case{"IMP01.cdx", false}, Case{"IMP01.cdx", true}, Case{"IMP02.cdx", false},
                        Case{"IMP02.cdx", true}}) {
    const std::string bag = data + "/" + c.bag;
    EXPECT_FALSE(c.create ? t->create_order(bag, "CPF") : t->open_order(bag, "CPF")) << c.bag;
    expect_refused(t->error().message, c.bag);
  }
  EXPECT_EQ(bytes_of(target), before) << "the linked file was written";
  EXPECT_FALSE(fs::exists(elsewhere));
  // The table itself is untouched and still reads in its natural order.
  EXPECT_EQ(testing::walk(*t), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace kv::dbf
