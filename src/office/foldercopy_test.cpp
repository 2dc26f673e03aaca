// The direct copies of a folder and their restore, over folders written with the table
// engine: a copy over two media restored only with both, a copy abandoned at a full medium,
// a table larger than the medium, marks of the older form, a damaged or foreign backup
// table refused before anything is replaced, links never followed, the authority's files
// counted.
#include "office/foldercopy.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>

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
  bool restore_old_form = false;
  std::vector<std::string> old_form_tables;
  int same_told = 0;
  // At a full medium: the answers in turn (true: "T"), and what putting another medium in
  // place does (the test's drive); without answers the medium is changed and the copy goes on.
  std::vector<bool> answers;
  std::function<void()> change_medium = [] {};
  bool wait_busy(const std::string&) override { return false; }
  bool unmarked_copy(const std::string&) override {
    ++unmarked_asked;
    return restore_unmarked;
  }
  bool old_form_copy(const std::string&, const std::vector<std::string>& tables) override {
    old_form_tables = tables;
    return restore_old_form;
  }
  void same_medium(const std::string&) override { ++same_told; }
  bool medium_full() override {
    const bool change = media < static_cast<int>(answers.size()) ? answers[media] : true;
    ++media;
    if (change) change_medium();
    return change;
  }
  void copying(const std::string& table) override { copied.push_back(table); }
};

std::string bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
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
  std::uint64_t size_of(int n) { return fs::file_size(FolderTables(text(taxpayer)).path(n)); }
};

// A removable medium of `capacity` bytes mounted at the backup folder: its free room is
// what its files leave, and a medium changed takes the files of the one before away to
// a folder of their own ("midia1", "midia2"...), as the user keeps the media apart.
struct Drive {
  fs::path at;
  std::uint64_t capacity;
  int removed = 0;
  FreeSpace space() const {
    return [this](const std::string&) {
      std::uint64_t used = 0;
      for (const auto& entry : fs::directory_iterator(at)) used += fs::file_size(entry.path());
      return MediumRoom{.free = used > capacity ? 0 : capacity - used, .total = capacity};
    };
  }
  fs::path change() {
    const fs::path kept = at.parent_path() / ("midia" + std::to_string(++removed));
    fs::rename(at, kept);
    fs::create_directories(at);
    return kept;
  }
};

// What a marked medium's mark says, by its lines' keys.
std::string mark_line(const fs::path& folder, const std::string& key) {
  std::istringstream in(bytes(folder / "COPIA24.OK"));
  std::string found;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) found += (found.empty() ? "" : "|") + line.substr(key.size(), 11);
  return found;
}

TEST_F(FolderCopies, ACopyOverTwoMediaIsRestoredOnlyWithBothOfThem) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  // Room on a medium for the first two tables of the folder (1 and 2) and the marks, not
  // for the third (4).
  Drive drive{backup, size_of(1) + size_of(2) + 3000};
  Watch watch;
  watch.change_medium = [&] { drive.change(); };
  Notices notices;
  ASSERT_TRUE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, drive.space(), notices))
      << (notices.empty() ? "" : notices.front().message);
  EXPECT_EQ(watch.media, 1);
  EXPECT_EQ(watch.copied,
            (std::vector<std::string>{"IMP0124.DBF", "IMP0224.DBF", "IMP0424.DBF", "IMP0924.DBF"}));
  const fs::path first = root / "midia1";
  EXPECT_EQ(files_in(first), (std::set<std::string>{"IMP0124.DBF", "IMP0224.DBF", "COPIA24.OK"}));
  EXPECT_EQ(files_in(backup), (std::set<std::string>{"IMP0424.DBF", "IMP0924.DBF", "COPIA24.OK"}));
  // Each medium's mark names the whole copy, its number and the tables it holds.
  for (const fs::path& medium : {first, backup}) {
    EXPECT_EQ(mark_line(medium, "conjunto="), "IMP0124.DBF|IMP0224.DBF|IMP0424.DBF|IMP0924.DBF");
    EXPECT_EQ(mark_line(medium, "copia="), mark_line(first, "copia="));
    for (const std::string& name : files_in(medium)) {
      if (name != "COPIA24.OK") {
        EXPECT_EQ(bytes(medium / name), bytes(taxpayer / name)) << name;
      }
    }
  }
  EXPECT_EQ(mark_line(first, "midia="), "1");
  EXPECT_EQ(mark_line(backup, "midia="), "2");
  EXPECT_EQ(mark_line(first, "tabela="), "IMP0124.DBF|IMP0224.DBF");
  EXPECT_EQ(mark_line(backup, "tabela="), "IMP0424.DBF|IMP0924.DBF");

  const Rows saved = live(taxpayer);
  add(taxpayer, 4, {{{"CPF", Value("11111111111")}, {"I7_0", Value(30)}}});
  register_taxpayer(taxpayer, "22222222222", "BRUNO");
  const Rows changed = live(taxpayer);
  // Either medium alone is a part: refused, naming the tables on the other one.
  const std::pair<fs::path, const char*> parts[] = {{first, "faltam IMP0424.DBF, IMP0924.DBF"},
                                                    {backup, "faltam IMP0124.DBF, IMP0224.DBF"}};
  for (const auto& [medium, missing] : parts) {
    const RestoreResult r = restore_tables(text(medium), text(taxpayer), watch);
    EXPECT_TRUE(r.failed) << medium;
    ASSERT_EQ(r.notices.size(), 1u) << medium;
    EXPECT_NE(r.notices[0].message.find(missing), std::string::npos) << r.notices[0].message;
    EXPECT_EQ(r.restored, 0);
    EXPECT_EQ(live(taxpayer), changed) << medium;
  }
  // The tables of both media in one folder are the whole copy.
  for (const std::string& name : files_in(first))
    fs::copy_file(first / name, backup / name, fs::copy_options::overwrite_existing);
  const RestoreResult r = restore_tables(text(backup), text(taxpayer), watch);
  ASSERT_FALSE(r.failed) << (r.notices.empty() ? "" : r.notices.front().message);
  EXPECT_EQ(r.restored, 4);
  EXPECT_EQ(live(taxpayer), saved);
}

TEST_F(FolderCopies, ACopyAbandonedAtAFullMediumIsToldAndNeverRestored) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  Drive drive{backup, size_of(1) + size_of(2) + 3000};
  const Rows saved = live(taxpayer);
  struct Case {
    const char* what;
    std::vector<bool> answers;
    bool change_first;  // "T" at the first full medium really changes it
    const char* told;
    int same_told;
  };
  const Case cases[] = {
      {"abandoned at the first full medium",
       {false},
       true,
       "as mídias têm só IMP0124.DBF, IMP0224.DBF e faltam IMP0424.DBF, IMP0924.DBF",
       0},
      // "T" with the same medium left in place: said, asked again, then abandoned.
      {"the medium not changed, then abandoned",
       {true, false},
       false,
       "as mídias têm só IMP0124.DBF, IMP0224.DBF e faltam IMP0424.DBF, IMP0924.DBF",
       1},
  };
  for (const Case& c : cases) {
    fs::remove_all(backup);
    fs::create_directories(backup);
    Watch watch;
    watch.answers = c.answers;
    watch.change_medium = [&] {
      if (c.change_first || watch.media > 1) drive.change();
    };
    Notices notices;
    EXPECT_FALSE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, drive.space(), notices));
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_NE(notices[0].message.find(cp1252(c.told)), std::string::npos) << notices[0].message;
    EXPECT_EQ(watch.same_told, c.same_told) << c.what;
    EXPECT_EQ(files_in(backup), (std::set<std::string>{"IMP0124.DBF", "IMP0224.DBF", "COPIA24.OK"}))
        << c.what;
    const RestoreResult r = restore_tables(text(backup), text(taxpayer), watch);
    EXPECT_TRUE(r.failed) << c.what;
    ASSERT_EQ(r.notices.size(), 1u) << c.what;
    EXPECT_EQ(r.notices[0].message.rfind(cp1252("Cópia abandonada: "), 0), 0u)
        << r.notices[0].message;
    EXPECT_NE(r.notices[0].message.find("faltam IMP0424.DBF, IMP0924.DBF"), std::string::npos)
        << r.notices[0].message;
    EXPECT_EQ(live(taxpayer), saved) << c.what;
  }
}

TEST_F(FolderCopies, ATableLargerThanTheMediumIsToldBeforeTheCopyStarts) {
  // An earlier whole copy on the medium stays as it was.
  Watch watch;
  Notices notices;
  ASSERT_TRUE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, disk_free_space(), notices));
  const std::string before = bytes(backup / "COPIA24.OK");
  // The assets grow to the largest table of the folder, past the whole medium.
  std::vector<dbf::RowWrite> assets;
  for (int line = 30; line < 2000; line += 10)
    assets.push_back({{"CPF", Value("11111111111")}, {"I7_0", Value(line)}});
  add(taxpayer, 4, assets);
  for (int n : {1, 2, 9}) ASSERT_LT(size_of(n), size_of(4) / 2) << n;
  const Drive drive{backup, size_of(4) - 1};
  Watch small;
  EXPECT_FALSE(COPI_DRAVENCO(text(taxpayer), text(backup), small, drive.space(), notices));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].message.find(cp1252("O arquivo IMP0424.DBF (") + std::to_string(size_of(4)) +
                                    cp1252(" bytes) não cabe")),
            std::string::npos)
      << notices[0].message;
  EXPECT_TRUE(small.copied.empty());
  EXPECT_EQ(small.media, 0);
  EXPECT_EQ(bytes(backup / "COPIA24.OK"), before);
  EXPECT_FALSE(fs::exists(backup / "COPIA24.INC"));
}

TEST_F(FolderCopies, AMarkOfTheOlderFormIsAskedForAndAnEmptyOneRefused) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  Watch watch;
  Notices notices;
  ASSERT_TRUE(COPI_DRAVENCO(text(taxpayer), text(backup), watch, disk_free_space(), notices));
  const Rows saved = live(taxpayer);
  // The older form: the tables of its medium only.
  std::string old;
  std::istringstream in(bytes(backup / "COPIA24.OK"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("tabela=", 0) == 0 || line == "fim") old += line + "\n";
  std::ofstream(backup / "COPIA24.OK", std::ios::trunc) << old;
  add(taxpayer, 4, {{{"CPF", Value("11111111111")}, {"I7_0", Value(30)}}});
  const Rows changed = live(taxpayer);

  const RestoreResult declined = restore_tables(text(backup), text(taxpayer), watch);
  EXPECT_TRUE(declined.failed);
  EXPECT_EQ(watch.old_form_tables,
            (std::vector<std::string>{"IMP0124.DBF", "IMP0224.DBF", "IMP0424.DBF", "IMP0924.DBF"}));
  EXPECT_EQ(live(taxpayer), changed);
  watch.restore_old_form = true;
  const RestoreResult taken = restore_tables(text(backup), text(taxpayer), watch);
  EXPECT_FALSE(taken.failed) << (taken.notices.empty() ? "" : taken.notices.front().message);
  EXPECT_EQ(taken.restored, 4);
  EXPECT_EQ(live(taxpayer), saved);

  // The older program marked a medium that got no table with an empty mark.
  std::ofstream(backup / "COPIA24.OK", std::ios::trunc) << "fim\n";
  add(taxpayer, 4, {{{"CPF", Value("11111111111")}, {"I7_0", Value(40)}}});
  const Rows later = live(taxpayer);
  const RestoreResult empty = restore_tables(text(backup), text(taxpayer), watch);
  EXPECT_TRUE(empty.failed);
  ASSERT_EQ(empty.notices.size(), 1u);
  EXPECT_NE(empty.notices[0].message.find(cp1252("não tem nenhuma tabela")), std::string::npos);
  EXPECT_EQ(live(taxpayer), later);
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
