// Deletion and recovery over a folder written with the table engine and read back with
// dbfread: a taxpayer deleted and brought back gets exactly the rows he had (not the rows
// a save had superseded before), rural data deleted alone, repeated register rows left
// one, a held taxpayer refused, and a table in use stopping the deletion before it starts.
#include "office/deletion.h"

#include "office/office_test_support.h"

namespace kv {
namespace {

using testing::OfficeFixture;
using Rows = std::multiset<std::string>;

const std::string ANA = "11111111111";
const std::string BRUNO = "22222222222";

struct Deletions : OfficeFixture {
  Deletions() {
    register_taxpayer(taxpayer, ANA, "ANA",
                      {{{"TEMRURAL", Value("S")}, {"ATV_BRASIL", Value("S")}}});
    add(taxpayer, 4,
        {{{"CPF", Value(ANA)}, {"I7_0", Value(10)}}, {{"CPF", Value(ANA)}, {"I7_0", Value(20)}}});
    add(taxpayer, 15, {{{"CPF", Value(ANA)}, {"ATV_BRASIL", Value("S")}}});
    register_taxpayer(taxpayer, BRUNO, "BRUNO");
    add(taxpayer, 4, {{{"CPF", Value(BRUNO)}, {"I7_0", Value(10)}}});
  }
  // A save superseded one of Ana's assets: its old row is marked deleted, as saves leave it.
  void superseded_asset() {
    add(taxpayer, 4, {{{"CPF", Value(ANA)}, {"I7_0", Value(99)}}});
    FolderTables tables(text(taxpayer));
    Notices notices;
    dbf::Table* t = tables.open(4, false, false, notices);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->go_to(t->record_count()));
    ASSERT_TRUE(t->delete_row() && t->commit());
  }
};

TEST_F(Deletions, ADeletedTaxpayerComesBackWithExactlyHisRows) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  superseded_asset();
  const Rows ana = live(taxpayer, ANA);
  const Rows bruno = live(taxpayer, BRUNO);
  const DeletionResult d = delete_taxpayers(text(taxpayer), {ANA}, false);
  ASSERT_FALSE(d.failed) << (d.notices.empty() ? "" : d.notices.front().message);
  EXPECT_EQ(d.deleted, 1);
  EXPECT_EQ(live(taxpayer, ANA), Rows{});
  EXPECT_EQ(live(taxpayer, BRUNO), bruno);

  // Bruno is saved again meanwhile: another row of his is superseded.
  add(taxpayer, 4, {{{"CPF", Value(BRUNO)}, {"I7_0", Value(20)}}});
  EXPECT_EQ(recoverable_taxpayers(text(taxpayer)), std::vector<std::string>{ANA});
  const RecoveryResult r = recover_taxpayers(text(taxpayer));
  ASSERT_FALSE(r.failed) << (r.notices.empty() ? "" : r.notices.front().message);
  EXPECT_EQ(r.recovered, 1);
  EXPECT_TRUE(r.packed);
  // Her asset 99, superseded before the deletion, stays deleted.
  EXPECT_EQ(live(taxpayer, ANA), ana);
  EXPECT_EQ(recoverable_taxpayers(text(taxpayer)), std::vector<std::string>{});
}

TEST_F(Deletions, RuralDataAloneAndRepeatedRegisterRows) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const DeletionResult d = delete_taxpayers(text(taxpayer), {ANA}, true);
  ASSERT_FALSE(d.failed) << (d.notices.empty() ? "" : d.notices.front().message);
  EXPECT_EQ(live(taxpayer, ANA),
            (Rows{"9|" + ANA + "|ANA", "4|" + ANA + "|10", "4|" + ANA + "|20"}));
  {
    FolderTables tables(text(taxpayer));
    Notices notices;
    dbf::Table* master = tables.open(9, true, false, notices);
    ASSERT_TRUE(master && seek_taxpayer(*master, ANA));
    EXPECT_EQ(master->get("TEMRURAL").as_text(), "N");
    EXPECT_EQ(TRIM(master->get("ATV_BRASIL").as_text()), "");
  }
  // Nothing to bring back from a rural deletion; three rows of Bruno leave one.
  EXPECT_TRUE(recoverable_taxpayers(text(taxpayer)).empty());
  register_taxpayer(taxpayer, BRUNO, "BRUNO DE NOVO");
  register_taxpayer(taxpayer, BRUNO, "BRUNO OUTRA VEZ");
  const RecoveryResult r = recover_taxpayers(text(taxpayer));
  EXPECT_EQ(r.duplicates_removed, 2);
  EXPECT_EQ(live(taxpayer, BRUNO), (Rows{"9|" + BRUNO + "|BRUNO", "4|" + BRUNO + "|10"}));
}

TEST_F(Deletions, HeldTaxpayersAndTablesInUseAreRefused) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const Rows before = live(taxpayer);
  {
    // Another terminal has the postings table open: nothing is deleted.
    dbf::Error error;
    FolderTables mine(text(taxpayer));
    auto busy = dbf::Table::open(mine.path(21), dbf::Mode::shared, error);
    if (!busy) {
      Notices created;
      ASSERT_NE(mine.open(21, false, true, created), nullptr);
      mine.close_all();
      busy = dbf::Table::open(mine.path(21), dbf::Mode::shared, error);
    }
    ASSERT_TRUE(busy) << error.message;
    const DeletionResult d = delete_taxpayers(text(taxpayer), {ANA, BRUNO}, false);
    EXPECT_TRUE(d.failed);
    ASSERT_GE(d.notices.size(), 2u);
    EXPECT_EQ(d.notices[0].message, cp1252("Arquivos para exclusão em uso no Momento"));
    EXPECT_NE(d.notices[1].message.find("IMP2124.DBF"), std::string::npos);
    EXPECT_EQ(live(taxpayer), before);
  }
  {
    FolderTables tables(text(taxpayer));
    Notices notices;
    dbf::Table* master = tables.open(9, true, false, notices);
    ASSERT_TRUE(master && seek_taxpayer(*master, ANA) && master->lock_row());
    ASSERT_TRUE(master->write({{"NUSUAT", Value("02")}}, dbf::Commit::now));
    master->unlock();
  }
  const DeletionResult d = delete_taxpayers(text(taxpayer), {ANA, BRUNO}, false);
  EXPECT_EQ(d.deleted, 1);
  ASSERT_EQ(d.notices.size(), 1u);
  EXPECT_NE(d.notices[0].message.find("terminal 02"), std::string::npos);
  EXPECT_EQ(live(taxpayer, ANA).size(), 4u);
  EXPECT_EQ(live(taxpayer, BRUNO), Rows{});
}

}  // namespace
}  // namespace kv
