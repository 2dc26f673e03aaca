// The direct copies of a folder and their restore, over folders written with the table
// engine: a medium that fills before the third table, a damaged or foreign backup table
// refused before anything is replaced, links never followed, the authority's files counted.
#include "office/foldercopy.h"

#include <fstream>
#include <functional>
#include <iterator>

#include "office/office_test_support.h"

namespace kv {
namespace {

using testing::OfficeFixture;
using Rows = std::multiset<std::string>;
namespace fs = std::filesystem;

struct Watch : CopyWatch {
  std::vector<std::string> copied;
  int media = 0;
  bool restore_unmarked = false;
  int unmarked_asked = 0;
  bool wait_busy(const std::string&) override { return false; }
  bool unmarked_copy(const std::string&) override {
    ++unmarked_asked;
    return restore_unmarked;
  }
  bool medium_full() override {
    ++media;
    return true;
  }
  void copying(const std::string& table) override { copied.push_back(table); }
};

std::string bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FolderCopies : OfficeFixture {
  fs::path backup = root / "backup";
  FolderCopies() {
    fs::create_directories(backup);
    register_taxpayer(taxpayer, "11111111111", "ANA");
    add(taxpayer, 1, {{{"CPF", Value("11111111111")}}});
    add(taxpayer, 2, {{{"CPF", Value("11111111111")}, {"I1_2", Value("EMPRESA")}}});
    add(taxpayer, 4,
        {{{"CPF", Value("11111111111")}, {"I7_0", Value(10)}},
         {{"CPF", Value("11111111111")}, {"I7_0", Value(20)}}});
  }
  std::uint64_t size_of(int n) { return fs::file_size(FolderTables(text(taxpayer)).path(n)) + 1; }
};

TEST_F(FolderCopies, AMediumThatFillsBeforeTheThirdTableIsChangedAndTheRestCopied) {
  // Room for the first two tables of the folder (1 and 2), not for the third (4).
  const std::uint64_t small = size_of(1) + size_of(2) + 10;
  int asked = 0;
  const FreeSpace free_space = [&](const std::string&) -> std::uint64_t {
    return asked++ == 0 ? small : 1u << 30;
  };
  Watch watch;
  Notices notices;
  ASSERT_TRUE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, free_space, notices))
      << (notices.empty() ? "" : notices.front().message);
  EXPECT_EQ(watch.media, 1);
  EXPECT_EQ(watch.copied,
            (std::vector<std::string>{"IMP0124.DBF", "IMP0224.DBF", "IMP0424.DBF", "IMP0924.DBF"}));
  for (const char* name : {"IMP0124.DBF", "IMP0224.DBF", "IMP0424.DBF", "IMP0924.DBF"})
    EXPECT_EQ(bytes(backup / name), bytes(taxpayer / name)) << name;
}

TEST_F(FolderCopies, ARestoreChecksEveryBackupTableFirstAndFollowsNoLink) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  Watch watch;
  Notices notices;
  ASSERT_TRUE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, disk_free_space(), notices));
  const Rows saved = live(taxpayer);
  // The folder changes after the backup.
  add(taxpayer, 4, {{{"CPF", Value("11111111111")}, {"I7_0", Value(30)}}});
  register_taxpayer(taxpayer, "22222222222", "BRUNO");
  const Rows changed = live(taxpayer);

  // A backup table cut short, and one of another structure: nothing is replaced.
  const std::string good = bytes(backup / "IMP0424.DBF");
  for (const std::string& bad : {good.substr(0, good.size() - 30), bytes(backup / "IMP0224.DBF")}) {
    std::ofstream(backup / "IMP0424.DBF", std::ios::binary | std::ios::trunc) << bad;
    const RestoreResult r = restore_tables(text(backup), text(taxpayer), watch);
    EXPECT_TRUE(r.failed);
    ASSERT_FALSE(r.notices.empty());
    EXPECT_NE(r.notices[0].message.find("IMP0424.DBF"), std::string::npos) << r.notices[0].message;
    EXPECT_EQ(live(taxpayer), changed);
  }
  std::ofstream(backup / "IMP0424.DBF", std::ios::binary | std::ios::trunc) << good;
  // A link in the backup folder under a table's name is not a backup table.
  const fs::path elsewhere = root / "elsewhere.DBF";
  fs::copy_file(taxpayer / "IMP0424.DBF", elsewhere);
  fs::create_symlink(elsewhere, backup / "IMP0524.DBF");

  // Bruno open on terminal 04: nothing is restored over him.
  {
    FolderTables tables(text(taxpayer));
    Notices opened;
    dbf::Table* master = tables.open(9, true, false, opened);
    ASSERT_TRUE(master && seek_taxpayer(*master, "22222222222") && master->lock_row());
    ASSERT_TRUE(master->write({{"NUSUAT", Value("04")}}, dbf::Commit::now));
    master->unlock();
    const RestoreResult held = restore_tables(text(backup), text(taxpayer), watch);
    EXPECT_TRUE(held.failed);
    ASSERT_EQ(held.notices.size(), 1u);
    EXPECT_NE(held.notices[0].message.find("BRUNO"), std::string::npos);
    EXPECT_NE(held.notices[0].message.find("terminal 04"), std::string::npos);
    ASSERT_TRUE(seek_taxpayer(*master, "22222222222") && master->lock_row());
    ASSERT_TRUE(master->write({{"NUSUAT", Value("  ")}}, dbf::Commit::now));
    master->unlock();
  }
  EXPECT_EQ(live(taxpayer), changed);
  const RestoreResult r = restore_tables(text(backup), text(taxpayer), watch);
  ASSERT_FALSE(r.failed) << (r.notices.empty() ? "" : r.notices.front().message);
  EXPECT_EQ(r.restored, 4);
  // The link left out is named for the closing box.
  ASSERT_EQ(r.skipped.size(), 1u);
  EXPECT_EQ(r.skipped[0].rfind("IMP0524.DBF", 0), 0u) << r.skipped[0];
  EXPECT_EQ(live(taxpayer), saved);
  EXPECT_FALSE(fs::exists(taxpayer / "IMP0524.DBF"));
  EXPECT_FALSE(fs::exists(taxpayer / "IMP0424.cdx")) << "the restored table's order was kept";
}

TEST_F(FolderCopies, OnlyAWholeCopyIsRestoredAndACopyWithoutMarksIsAskedFor) {
  Watch watch;
  Notices notices;
  ASSERT_TRUE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, disk_free_space(), notices));
  EXPECT_TRUE(fs::exists(copy_done_mark(text(backup))));
  EXPECT_FALSE(fs::exists(copy_unfinished_mark(text(backup))));
  add(taxpayer, 4, {{{"CPF", Value("11111111111")}, {"I7_0", Value(30)}}});
  const Rows changed = live(taxpayer);
  const std::string assets = bytes(backup / "IMP0424.DBF");

  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* named;
  };
  const Case cases[] = {
      {"a table of the copy replaced by another moment's",
       [&] {
         fs::copy_file(taxpayer / "IMP0424.DBF", backup / "IMP0424.DBF",
                       fs::copy_options::overwrite_existing);
       },
       "IMP0424.DBF"},
      {"a table of the copy missing", [&] { fs::remove(backup / "IMP0224.DBF"); }, "IMP0224.DBF"},
      {"a copy begun and not ended",
       [&] { std::ofstream(copy_unfinished_mark(text(backup))) << "x"; }, "não terminou"},
  };
  const std::string register_bytes = bytes(backup / "IMP0224.DBF");
  for (const Case& c : cases) {
    c.spoil();
    const RestoreResult r = restore_tables(text(backup), text(taxpayer), watch);
    EXPECT_TRUE(r.failed) << c.what;
    ASSERT_FALSE(r.notices.empty()) << c.what;
    EXPECT_NE(r.notices[0].message.find(cp1252(c.named)), std::string::npos) << c.what;
    EXPECT_EQ(live(taxpayer), changed) << c.what;
    // Put back as the copy wrote it.
    std::ofstream(backup / "IMP0424.DBF", std::ios::binary | std::ios::trunc) << assets;
    std::ofstream(backup / "IMP0224.DBF", std::ios::binary | std::ios::trunc) << register_bytes;
    fs::remove(copy_unfinished_mark(text(backup)));
  }
  // Without any mark (a copy made by hand) the user decides.
  fs::remove(copy_done_mark(text(backup)));
  const RestoreResult declined = restore_tables(text(backup), text(taxpayer), watch);
  EXPECT_TRUE(declined.failed);
  EXPECT_EQ(watch.unmarked_asked, 1);
  EXPECT_EQ(live(taxpayer), changed);
  watch.restore_unmarked = true;
  const RestoreResult taken = restore_tables(text(backup), text(taxpayer), watch);
  EXPECT_FALSE(taken.failed) << (taken.notices.empty() ? "" : taken.notices.front().message);
  EXPECT_NE(live(taxpayer), changed);
  // A copy over it first removes what a copy killed midway left hidden there.
  std::ofstream(backup / ".IMP0424.DBF.kv0badc0de") << std::string(4096, '\0');
  std::ofstream(backup / ".outro.kv0badc0de") << "not ours";
  ASSERT_TRUE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, disk_free_space(), notices));
  EXPECT_FALSE(fs::exists(backup / ".IMP0424.DBF.kv0badc0de"));
  EXPECT_TRUE(fs::exists(backup / ".outro.kv0badc0de"));
}

TEST_F(FolderCopies, TheAuthorityFilesAreCountedByKindAndLinksLeftAlone) {
  const fs::path from = root / "rfb", to = root / "copia";
  fs::create_directories(from);
  fs::create_directories(to);
  for (const char* name : {"A.DEC", "B.dec", "C.REC", "D.DBK", "E.BAK", "F.TXT"})
    std::ofstream(from / name) << name;
  fs::create_symlink(root / "chave.key", from / "G.DEC");
  const AuthorityCopy c = copy_authority_files(text(from), text(to));
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.files, 5);
  EXPECT_EQ(c.declarations, 2);
  EXPECT_EQ(c.receipts, 1);
  EXPECT_EQ(c.backups, 2);
  EXPECT_FALSE(fs::exists(fs::symlink_status(to / "G.DEC")));
  EXPECT_FALSE(fs::exists(to / "F.TXT"));
  EXPECT_EQ(bytes(to / "B.dec"), "B.dec");
}

}  // namespace
}  // namespace kv
