// Deletion and recovery over a folder written with the table engine and read back with
// dbfread: a taxpayer deleted and brought back gets exactly the rows he had (not the rows
// a save had superseded before), rural data deleted alone, repeated register rows left
// one, a held taxpayer refused, and a table in use stopping the deletion before it starts.
#include "office/deletion.h"

#include "office/office_test_support.h"
#include "sys/fs.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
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

// The list of a deletion batch the start finds (EXCLUI + terminal + ".LOT"): what it says
// is told only as far as the folder and the deletion record show it.
struct StoppedBatch : Deletions {
  std::string list() const { return (program / "EXCLUI00.LOT").string(); }
  void write_list(const std::string& text) { ASSERT_TRUE(sys::write_file_atomic(list(), text)); }
  std::string list_of(long mark, const std::vector<std::string>& cpfs) {
    std::string text = "pasta=" + text_of_folder() + "\ndestino=\nescolha=0\nem=0\n";
    if (mark >= 0) text += "marca=" + std::to_string(mark) + "\n";
    for (const std::string& cpf : cpfs) text += "cpf=" + cpf + "\n";
    return text + "fim\n";
  }
  std::string text_of_folder() const { return folder_native(folder_text(taxpayer)); }
  Finished finish(Notices& notices) {
    Finished finished;
    EXPECT_TRUE(finish_interrupted_deletions(text(taxpayer), notices, finished));
    EXPECT_FALSE(fs::exists(list()));
    return finished;
  }
};

TEST_F(StoppedBatch, OnlyTheBatchsOwnDeletionsAreCountedAndOnlyTheRegistersRowsNamed) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  // Ana was deleted before the batch (lot 1); the batch's list names her, Bruno, who is
  // still there, and a CPF the folder never had.
  ASSERT_EQ(delete_taxpayers(text(taxpayer), {ANA}, false).deleted, 1);
  write_list(list_of(1, {ANA, BRUNO, "33333333333"}));
  Notices notices;
  const Finished finished = finish(notices);
  EXPECT_TRUE(notices.empty());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], (std::vector<std::string>{
                             cp1252("A exclusão de 1 contribuinte foi interrompida"),
                             cp1252("na pasta ") + path_text(text(taxpayer)) + ":",
                             cp1252("0 foram excluídos; estes não foram e continuam na pasta:"),
                             cp1252("222.222.222-22 BRUNO")}));
}

TEST_F(StoppedBatch, ADeletionOfTheBatchIsCounted) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  // The batch began after lot 0 and deleted Ana (lot 1) before its stop.
  ASSERT_EQ(delete_taxpayers(text(taxpayer), {ANA}, false).deleted, 1);
  write_list(list_of(0, {ANA, BRUNO}));
  Notices notices;
  const Finished finished = finish(notices);
  ASSERT_EQ(finished.size(), 1u);
  ASSERT_EQ(finished[0].size(), 4u);
  EXPECT_EQ(finished[0][0], cp1252("A exclusão de 2 contribuintes foi interrompida"));
  EXPECT_EQ(finished[0][2], cp1252("1 foi excluído; estes não foram e continuam na pasta:"));
  EXPECT_EQ(finished[0][3], cp1252("222.222.222-22 BRUNO"));
}

TEST_F(StoppedBatch, AListItCannotTrustIsSetAsideUntold) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no mark of the batch", list_of(-1, {ANA, BRUNO})},
      {"cut before its end", "pasta=" + text_of_folder() + "\nmarca=0\ncpf=" + ANA + "\n"},
      {"a folder that is gone", "pasta=" + (root / "sumida").string() +
                                    "/\nescolha=0\nem=0\nmarca=0\ncpf=" + ANA + "\nfim\n"},
      {"a CPF that is none", list_of(0, {ANA, "../../etc"})},
  };
  for (const auto& [what, text] : cases) {
    write_list(text);
    Notices notices;
    const Finished finished = finish(notices);
    EXPECT_TRUE(finished.empty()) << what;
    ASSERT_EQ(notices.size(), 1u) << what;
    EXPECT_EQ(notices[0].message,
              cp1252("A lista da exclusão interrompida não confere com a pasta e nada foi dito "
                     "dela: guardada como EXCLUI00.LOT.recusado"))
        << what;
    EXPECT_TRUE(fs::exists(list() + ".recusado")) << what;
  }
}

}  // namespace
}  // namespace kv
