// Bulk operations: copies with a condition and a while-condition, appends matched by
// field name, an action per row, delimited text written byte for byte as other programs
// read it and read back, pack and zap keeping orders right.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbf/test_support.h"
#include "rt/date.h"

namespace kv::dbf {
namespace {

using testing::TempDir;
using Recnos = std::vector<std::int64_t>;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Assets : public ::testing::Test {
 protected:
  void SetUp() override {
    table = testing::make_table(dir.file("IMP04.DBF"), {{"CPF", 'C', 11},
                                                        {"I7_0", 'N', 4},
                                                        {"I7_2", 'C', 300},
                                                        {"I7_3", 'N', 15, 2},
                                                        {"DATA_IMO", 'D'},
                                                        {"FLAG2", 'L'}});
    ASSERT_TRUE(table);
    testing::add_row(*table,
                     {"22222222222", 20, "Casa \"azul\"", 1500.5, make_date(2020, 2, 29), true});
    testing::add_row(*table, {"11111111111", 10, "Carro", 0.0, Date{}, false});
    testing::add_row(*table,
                     {"22222222222", 10, "Apartamento", -3.0, make_date(1999, 12, 31), false});
    testing::add_row(*table, {"33333333333", 10, "Terreno", 7.25, Date{}, true});
    ASSERT_TRUE(table->go_to(4));
    ASSERT_TRUE(table->delete_row());
    ASSERT_TRUE(table->create_order(dir.file("IMP04"), "CPF+str(I7_0,4)"));
  }
  TempDir dir;
  std::unique_ptr<Table> table;
};

TEST_F(Assets, CopyToWithConditionAndWhile) {
  ASSERT_TRUE(table->seek(Value("22222222222"), false));
  ASSERT_TRUE(table->copy_to(dir.file("TMP_04"), "I7_0 > 5", "CPF = '22222222222'"));
  auto copy = testing::open_table(dir.file("tmp_04.dbf"), Mode::exclusive);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->record_count(), 2);
  EXPECT_EQ(copy->record_size(), table->record_size());
  ASSERT_TRUE(copy->go_to(1));
  EXPECT_EQ(copy->get("I7_0").as_number(), 10) << "rows go in the active order";
  ASSERT_TRUE(copy->go_to(2));
  EXPECT_EQ(testing::text(*copy, "I7_2").substr(0, 11), "Casa \"azul\"");
  copy.reset();

  // Without a while-condition the whole table is copied; deleted rows stay out.
  ASSERT_TRUE(table->copy_to(dir.file("all.dbf"),
                             [](const RowView& row) { return row.field(3).as_number() >= 0; }));
  auto all = testing::open_table(dir.file("all.dbf"));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->record_count(), 2);
  // Copying over a table someone has open is refused and leaves it alone.
  EXPECT_FALSE(table->copy_to(dir.file("all.dbf")));
  EXPECT_EQ(table->error().fault, Fault::busy);
  EXPECT_EQ(all->record_count(), 2);
  EXPECT_FALSE(table->copy_to(dir.file("x.dbf"), "NOFIELD > 1"));
  EXPECT_EQ(table->error().fault, Fault::expression);
  // Onto its own file, named in another case, as a copy or a scratch copy: refused, the
  // table as it was.
  const auto before = contents(dir.file("IMP04.DBF"));
  EXPECT_FALSE(table->copy_to(dir.file("imp04")));
  EXPECT_EQ(table->error().fault, Fault::argument);
  EXPECT_FALSE(table->copy_to_scratch(dir.file("Imp04.dbf")));
  EXPECT_EQ(table->error().fault, Fault::argument);
  EXPECT_EQ(contents(dir.file("IMP04.DBF")), before);
  EXPECT_EQ(table->record_count(), 4);
}

// A scratch copy is written over the table already at its name, shorter or longer, and
// holds exactly the rows of the last copy, the bytes past them cut off; a table open
// elsewhere is not written over.
TEST_F(Assets, ScratchCopyWritesOverTheTableAtItsName) {
  const std::string path = dir.file("TMB_04.DBF");
  const auto size_of = [&] { return std::filesystem::file_size(path); };
  ASSERT_TRUE(table->copy_to_scratch(path));  // no file yet: made
  auto three = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->record_count(), 3);
  const auto header = three->header_size();
  three.reset();
  EXPECT_EQ(size_of(), header + 3 * table->record_size() + 1);

  ASSERT_TRUE(table->copy_to_scratch(path, "CPF = '11111111111'"));
  EXPECT_EQ(size_of(), header + table->record_size() + 1) << "the longer copy's rows are cut off";
  auto one = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->record_count(), 1);
  ASSERT_TRUE(one->go_to(1));
  EXPECT_EQ(testing::text(*one, "I7_2").substr(0, 5), "Carro");
  // Open here: the copy is refused and the table stays as it is.
  EXPECT_FALSE(table->copy_to_scratch(path));
  EXPECT_EQ(table->error().fault, Fault::busy);
  EXPECT_EQ(one->record_count(), 1);
  one.reset();

  ASSERT_TRUE(table->copy_to_scratch(path, "CPF = '22222222222'"));
  auto two = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->record_count(), 2);
  ASSERT_TRUE(two->go_to(1));
  EXPECT_EQ(testing::text(*two, "I7_2").substr(0, 11), "Apartamento") << "in the active order";
}

// A scratch copy given back open is the table an exclusive opening of the file would
// give: its rows, held from this program's other openings until it closes, written and
// read through it; a copy over it while it is open is refused.
TEST_F(Assets, ScratchCopyGivenBackOpen) {
  const std::string path = dir.file("TMB_04.DBF");
  ASSERT_TRUE(table->copy_to_scratch(path));  // a longer copy there before
  Settings settings;
  ASSERT_TRUE(table->seek(Value("22222222222"), false));
  auto copy = table->copy_to_scratch_open(path, &settings, {}, "CPF = '22222222222'");
  ASSERT_TRUE(copy) << table->error().message;
  EXPECT_EQ(copy->mode(), Mode::exclusive);
  ASSERT_EQ(copy->record_count(), 2);
  EXPECT_FALSE(copy->eof());
  EXPECT_EQ(copy->recno(), 1) << "at its first row, as an opening leaves it";
  EXPECT_EQ(testing::text(*copy, "I7_2").substr(0, 11), "Apartamento");
  Error error;
  EXPECT_FALSE(Table::open(path, Mode::shared, error)) << "held as an exclusive opening";
  EXPECT_EQ(error.fault, Fault::busy);
  EXPECT_FALSE(table->copy_to_scratch(path));
  EXPECT_EQ(table->error().fault, Fault::busy);
  ASSERT_TRUE(copy->put("I7_2", Value("Sobrado")));
  ASSERT_TRUE(copy->commit());
  const auto header_size = copy->header_size();
  const auto record_size = copy->record_size();
  const auto fields = copy->field_count();
  copy.reset();
  auto reopened = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(reopened);
  // The header it was given is the one the file holds.
  EXPECT_EQ(reopened->header_size(), header_size);
  EXPECT_EQ(reopened->record_size(), record_size);
  EXPECT_EQ(reopened->field_count(), fields);
  ASSERT_EQ(reopened->record_count(), 2);
  ASSERT_TRUE(reopened->go_to(1));
  EXPECT_EQ(testing::text(*reopened, "I7_2").substr(0, 7), "Sobrado");
  EXPECT_EQ(std::filesystem::file_size(path),
            reopened->header_size() + 2 * table->record_size() + 1);
}

// A scratch copy's file kept between copies: held while kept, written over (and cut to
// its new length) by the next copy of its name; a file that no longer stands at the name
// is not written, the copy goes to the one that does; the set's end lets the file go.
TEST_F(Assets, ScratchFilesKeptBetweenCopiesOfTheirName) {
  const std::string path = dir.file("TMB_04.DBF");
  const auto inode = [&] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  Settings settings;
  {
    ScratchFiles files;
    auto copy = table->copy_to_scratch_open(path, &settings, {}, {}, &files);
    ASSERT_TRUE(copy) << table->error().message;
    ASSERT_EQ(copy->record_count(), 3);
    const auto first = inode();
    files.keep(std::move(copy));
    EXPECT_EQ(files.size(), 1u);
    Error error;
    EXPECT_FALSE(Table::open(path, Mode::shared, error)) << "held while kept";
    EXPECT_EQ(error.fault, Fault::busy);

    ASSERT_TRUE(table->seek(Value("22222222222"), false));
    copy = table->copy_to_scratch_open(path, &settings, {}, "CPF = '22222222222'", &files);
    ASSERT_TRUE(copy) << table->error().message;
    EXPECT_EQ(files.size(), 0u);
    EXPECT_EQ(inode(), first) << "the kept file written over";
    ASSERT_EQ(copy->record_count(), 2);
    EXPECT_EQ(testing::text(*copy, "I7_2").substr(0, 11), "Apartamento");
    EXPECT_EQ(std::filesystem::file_size(path), copy->header_size() + 2 * table->record_size() + 1);
    files.keep(std::move(copy));

    // Another file put at the name meanwhile: it is the one written.
    const std::string other = dir.file("OUTRA.DBF");
    ASSERT_TRUE(table->copy_to(other, "CPF = '11111111111'"));
    std::filesystem::rename(other, path);
    const auto second = inode();
    ASSERT_NE(second, first);
    copy = table->copy_to_scratch_open(path, &settings, {}, {}, &files);
    ASSERT_TRUE(copy) << table->error().message;
    EXPECT_EQ(inode(), second);
    EXPECT_EQ(copy->record_count(), 3);
    files.keep(std::move(copy));
  }
  auto reopened = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(reopened) << "let go when the set ends";
  EXPECT_EQ(reopened->record_count(), 3);
}

// A copy is written with its header in the first write: a small one in one write (its
// count in it), a large one in pieces with the count written at its end. Either way the
// table read back holds every row, its count and its end mark.
TEST_F(Assets, CopiesSmallAndLargeHoldEveryRowAndTheirCount) {
  for (int n = 0; n < 1200; ++n)
    testing::add_row(*table, {"44444444444", n, "Item " + std::to_string(n), 1.0, Date{}, false});
  for (const bool scratch : {false, true}) {
    for (const char* cpf : {"22222222222", "44444444444", "22222222222"}) {
      SCOPED_TRACE(std::string(scratch ? "scratch " : "renamed ") + cpf);
      const std::string path = dir.file(scratch ? "TMB_05.DBF" : "TMP_05.DBF");
      const Condition where(std::string("CPF = '") + cpf + "'");
      ASSERT_TRUE(scratch ? table->copy_to_scratch(path, where) : table->copy_to(path, where))
          << table->error().message;
      auto copy = testing::open_table(path, Mode::exclusive);
      ASSERT_TRUE(copy);
      const std::int64_t rows = std::string(cpf) == "22222222222" ? 2 : 1200;
      ASSERT_EQ(copy->record_count(), rows);
      ASSERT_TRUE(copy->go_to(rows));
      EXPECT_EQ(testing::text(*copy, "CPF"), cpf);
      EXPECT_EQ(std::filesystem::file_size(path),
                static_cast<std::uintmax_t>(copy->header_size() + rows * table->record_size() + 1));
      EXPECT_EQ(contents(path).back(), '\x1a');
    }
  }
}

TEST_F(Assets, AppendFromMatchesFieldsByName) {
  auto source = testing::make_table(
      dir.file("old.dbf"),
      {{"I7_2", 'C', 20}, {"EXTRA", 'N', 3}, {"CPF", 'C', 11}, {"I7_3", 'N', 8, 2}});
  ASSERT_TRUE(source);
  testing::add_row(*source, {"Barco", 1, "44444444444", 12.5});
  testing::add_row(*source, {"Moto", 2, "55555555555", 99999.99});
  testing::add_row(*source, {"Lancha", 3, "66666666666", 1.0});
  ASSERT_TRUE(source->go_to(3));
  ASSERT_TRUE(source->delete_row());
  source.reset();
  ASSERT_TRUE(table->append_from(dir.file("old.dbf"), "EXTRA > 1 .OR. CPF = '444'"))
      << table->error().message;
  ASSERT_EQ(table->record_count(), 6);
  ASSERT_TRUE(table->go_to(5));
  EXPECT_EQ(testing::text(*table, "CPF"), "44444444444");
  EXPECT_EQ(testing::text(*table, "I7_2").substr(0, 6), "Barco ");
  EXPECT_EQ(table->get("I7_3").as_number(), 12.5);
  EXPECT_EQ(table->get("I7_0").as_number(), 0) << "absent in the source: stays empty";
  ASSERT_TRUE(table->go_to(6));
  EXPECT_EQ(table->get("I7_3").as_number(), 99999.99);
  ASSERT_TRUE(table->seek(Value("55555555555"), false));
  EXPECT_TRUE(table->found()) << "appended rows are in the order";
  EXPECT_FALSE(table->append_from(dir.file("none.dbf")));
  EXPECT_EQ(table->error().fault, Fault::missing);
  // From a table this program holds open (exclusively), and from the table itself: the
  // source keeps its place and a self-append stops at the old end.
  auto held = testing::open_table(dir.file("old.dbf"), Mode::exclusive);
  ASSERT_TRUE(held);
  ASSERT_TRUE(held->go_to(2));
  ASSERT_TRUE(table->append_from(*held, "EXTRA = 2"));
  EXPECT_EQ(held->recno(), 2);
  EXPECT_EQ(table->record_count(), 7);
  ASSERT_TRUE(table->append_from(*table, "CPF = '5'"));
  EXPECT_EQ(table->record_count(), 9);
}

TEST_F(Assets, EachRunsUntilTheActionStops) {
  double total = 0;
  ASSERT_TRUE(table->each(
      [&] {
        total += table->get("I7_3").as_number();
        return true;
      },
      "FLAG2 .OR. I7_0 = 10"));
  EXPECT_EQ(total, 1500.5 - 3.0);
  int seen = 0;
  ASSERT_TRUE(table->each([&] { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

TEST_F(Assets, DelimitedTextOutAndIn) {
  ASSERT_TRUE(table->set_order(0));
  ASSERT_TRUE(table->copy_delimited(dir.file("Bens.txt")));
  EXPECT_EQ(contents(dir.file("Bens.txt")),
            "\"22222222222\",20,\"Casa \"azul\"\",1500.50,20200229,T\r\n"
            "\"11111111111\",10,\"Carro\",0.00,,F\r\n"
            "\"22222222222\",10,\"Apartamento\",-3.00,19991231,F\r\n");
  ASSERT_TRUE(table->copy_delimited(dir.file("tab.txt"), {.separator = '\t', .quote_text = false},
                                    "CPF = '1'"));
  EXPECT_EQ(contents(dir.file("tab.txt")), "11111111111\t10\tCarro\t0.00\t\tF\r\n");
  Delimited cpf_only;
  cpf_only.fields = {"CPF"};
  ASSERT_TRUE(table->copy_delimited(dir.file("grupo.grp"), cpf_only, "FLAG2"));
  EXPECT_EQ(contents(dir.file("grupo.grp")), "\"22222222222\"\r\n");

  auto back = testing::make_table(dir.file("back.dbf"), {{"CPF", 'C', 11},
                                                         {"I7_0", 'N', 4},
                                                         {"I7_2", 'C', 300},
                                                         {"I7_3", 'N', 15, 2},
                                                         {"DATA_IMO", 'D'},
                                                         {"FLAG2", 'L'}});
  ASSERT_TRUE(back);
  ASSERT_TRUE(
      back->append_delimited(dir.file("tab.txt"), {.separator = '\t', .quote_text = false}));
  {
    std::ofstream extra(dir.file("more.txt"), std::ios::binary);
    extra << "\"77777777777\",5,\"Sitio, com virgula\",12.34,20240131,T\r\n\r\n"
          << "\"88888888888\",6\n\x1a";
  }
  ASSERT_TRUE(back->append_delimited(dir.file("more.txt")));
  ASSERT_EQ(back->record_count(), 3);
  ASSERT_TRUE(back->go_to(1));
  EXPECT_EQ(back->get("I7_3").as_number(), 0);
  EXPECT_EQ(testing::text(*back, "I7_2").substr(0, 6), "Carro ");
  ASSERT_TRUE(back->go_to(2));
  EXPECT_EQ(testing::text(*back, "I7_2").substr(0, 18), "Sitio, com virgula");
  EXPECT_EQ(back->get("I7_3").as_number(), 12.34);
  EXPECT_TRUE(back->get("DATA_IMO").as_date() == make_date(2024, 1, 31));
  EXPECT_TRUE(back->get("FLAG2").as_logical());
  ASSERT_TRUE(back->go_to(3));
  EXPECT_EQ(back->get("I7_0").as_number(), 6);
  EXPECT_TRUE(back->get("DATA_IMO").as_date().empty());
}

TEST_F(Assets, RestructureKeepsRowsByName) {
  table.reset();
  const FieldDef newer[] = {{"CPF", 'C', 11},     {"I7_2", 'C', 512}, {"I7_3", 'N', 16, 2},
                            {"DATA_IMO", 'C', 8}, {"NOVO", 'N', 3},   {"AUTOCUSTO", 'C', 1}};
  Error error;
  ASSERT_TRUE(restructure(dir.file("imp04.dbf"), newer, error)) << error.message;
  auto t = testing::open_table(dir.file("IMP04.DBF"), Mode::exclusive);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->field_count(), 6);
  EXPECT_EQ(t->field_info(1).width, 512);
  ASSERT_EQ(t->record_count(), 3) << "the deleted row is left out";
  ASSERT_TRUE(t->go_to(1));
  EXPECT_EQ(testing::text(*t, "I7_2").substr(0, 12), "Casa \"azul\" ");
  EXPECT_EQ(t->get("I7_3").as_number(), 1500.5);
  EXPECT_EQ(testing::text(*t, "DATA_IMO"), "20200229");
  EXPECT_EQ(t->get("NOVO").as_number(), 0);
  ASSERT_TRUE(t->open_order(dir.file("IMP04"), "CPF+str(I7_3,4)"));
  EXPECT_EQ(testing::walk(*t), (Recnos{2, 3, 1}));
  // A table in use elsewhere is not restructured.
  EXPECT_FALSE(restructure(dir.file("imp04.dbf"), newer, error));
  EXPECT_EQ(error.fault, Fault::busy);
}

TEST_F(Assets, PackAndZap) {
  ASSERT_TRUE(table->pack()) << table->error().message;
  EXPECT_EQ(table->record_count(), 3);
  EXPECT_EQ(testing::walk(*table), (Recnos{2, 3, 1}));
  ASSERT_TRUE(table->seek(Value("22222222222  20"), false));
  EXPECT_TRUE(table->found());
  EXPECT_EQ(table->recno(), 1);
  table.reset();
  // A bag that was not attached during the pack is rebuilt when it is attached again.
  auto t = testing::open_table(dir.file("imp04.dbf"), Mode::exclusive);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->create_order(dir.file("other"), "I7_0"));
  t->detach_all();
  ASSERT_TRUE(t->go_to(2));
  ASSERT_TRUE(t->delete_row());
  ASSERT_TRUE(t->pack());
  ASSERT_TRUE(t->attach_bag(dir.file("other")));
  EXPECT_EQ(testing::walk(*t), (Recnos{2, 1}));
  ASSERT_TRUE(t->zap());
  EXPECT_EQ(t->record_count(), 0);
  EXPECT_TRUE(t->eof());
  testing::add_row(*t, {"99999999999", 1});
  EXPECT_EQ(testing::walk(*t), (Recnos{1}));
}

// A table built beside another takes its place with its memo file; the old name then
// reads the new rows and memos, and the scratch names are gone.
TEST(ReplaceTable, MovesTheTableAndItsMemoOverTheOld) {
  TempDir dir;
  for (const char* name : {"OLD.DBF", "NEW.DBF"}) {
    auto t = testing::make_table(dir.file(name), {{"NOME", 'C', 10}, {"TEXTO", 'M'}});
    ASSERT_TRUE(t);
    testing::add_row(*t, {name, std::string("memo of ") + name});
  }
  Error error;
  ASSERT_TRUE(replace_table(dir.file("NEW.DBF"), dir.file("OLD.DBF"), error)) << error.message;
  EXPECT_FALSE(std::filesystem::exists(dir.file("NEW.DBF")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("NEW.DBT")));
  auto t = testing::open_table(dir.file("OLD.DBF"));
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->go_top());
  EXPECT_EQ(testing::text(*t, "NOME"), "NEW.DBF   ");
  EXPECT_EQ(testing::text(*t, "TEXTO"), "memo of NEW.DBF");
  EXPECT_FALSE(replace_table(dir.file("NEW.DBF"), dir.file("OLD.DBF"), error));
  EXPECT_EQ(error.fault, Fault::io);
}

// With no row marked deleted a pack rewrites nothing (the stamp that tells bags the file
// was rewritten stays too) and the order still walks every row.
TEST_F(Assets, PackWithoutMarkedRowsLeavesTheFileAsItIs) {
  ASSERT_TRUE(table->pack());
  table.reset();
  auto t = testing::open_table(dir.file("imp04.dbf"), Mode::exclusive);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->attach_bag(dir.file("IMP04")));
  const std::string before = contents(dir.file("IMP04.DBF"));
  ASSERT_TRUE(t->pack()) << t->error().message;
  EXPECT_EQ(contents(dir.file("IMP04.DBF")), before);
  EXPECT_EQ(testing::walk(*t), (Recnos{2, 3, 1}));
  ASSERT_TRUE(t->seek(Value("22222222222  10"), false));
  EXPECT_EQ(t->recno(), 3);
}

}  // namespace
}  // namespace kv::dbf
