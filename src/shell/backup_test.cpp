// Compressed backup and restore on the storage fixture: the archive of a folder holds
// exactly its year tables (read back with python3's zipfile, a reader independent of
// ours), a restore brings them back and has their orders rebuilt, and the refusals: an
// archive with a name leaving the folder, a table held by another terminal, a declined
// question, a folder of the list that no longer exists.
#include "shell/backup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/journal.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ShellTest;

// Output of a python3 program run on an archive ("" when python3 fails).
std::string python(const std::string& program, const fs::path& archive) {
  const std::string command = "python3 -c '" + program + "' '" + archive.string() + "' 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

std::string archive_names(const fs::path& archive) {
  return python(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "print(\" \".join(sorted(z.namelist())))",
      archive);
}

class Backup : public ShellTest {
 protected:
  fs::path dest = root / "pendrive";

  Backup() {
    fs::create_directories(dest);
    put_value(var::PROGCOMP, Value("S"));
  }
  // Rows appended to the year table `number` of the taxpayer folder.
  void add_rows(int number, int count) {
    ASSERT_TRUE(ABERTURA(number));
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(ADD_REC(5));
      EXPECT_TRUE(areas.current()->put("CPF", Value(std::string(11, static_cast<char>('1' + i)))));
      areas.current()->unlock();
    }
    areas.close(number);
  }
  int row_count(int number) {
    EXPECT_TRUE(ABERTURA(number));
    int n = 0;
    for (areas.current()->go_top(); !areas.current()->eof(); areas.current()->skip(1)) ++n;
    areas.close(number);
    return n;
  }
  std::string folder(const fs::path& p) { return p.string(); }
};

TEST_F(Backup, ArchiveHoldsExactlyTheYearTablesAndRestoreBringsThemBack) {
  add_rows(1, 2);
  add_rows(9, 3);
  std::ofstream(taxpayer / "NOTAS.TXT") << "not a table";
  std::ofstream(taxpayer / "IMP0123.DBF") << "last year's table";
  put_value("ULTBACK", Value(DATE() - 30));

  device.key('S');  // "Compacta os dados da pasta "
  EXPECT_TRUE(BKMANUAL(2, folder(dest), folder(taxpayer), kBackupProgram));
  const fs::path archive = dest / "KV_ZIP24.zip";
  ASSERT_TRUE(fs::exists(archive)) << last_box("|");
  EXPECT_EQ(archive_names(archive), "IMP0124.DBF IMP0924.DBF\n");
  EXPECT_EQ(date_value("ULTBACK"), DATE());

  // Rows added after the backup disappear with the restore; the orders are rebuilt.
  add_rows(9, 4);
  ASSERT_EQ(row_count(9), 7);
  device.pause(200);  // typed once the question shows
  device.key('S');    // "Recupera os dados em "
  EXPECT_TRUE(VOMANUAL(2, folder(taxpayer), folder(dest), kBackupProgram)) << last_box("|");
  EXPECT_EQ(row_count(9), 3);
  EXPECT_EQ(row_count(1), 2);
  // The archive the user keeps is still there.
  EXPECT_TRUE(fs::exists(archive));
}

// A save of a taxpayer cut short leaves its journal beside the table; a backup made
// before the save is then restored. The journal describes rows of the file the restore
// replaced: it is set aside (the user is told), and the next opening of the table
// applies nothing to the restored rows, which all stay.
TEST_F(Backup, ARestoreSetsAsideTheJournalsOfTheTablesItReplaces) {
  const char* ana = "11144477735";
  const fs::path table = taxpayer / "IMP0224.DBF";
  auto visible_of_ana = [&] {
    dbf::Error error;
    auto t = dbf::Table::open(table.string(), dbf::Mode::exclusive, error);
    EXPECT_TRUE(t) << error.message;
    int n = 0;
    for (std::int64_t r = 1; t && r <= t->record_count(); ++r)
      n += t->go_to(r) && !t->deleted() && t->get("CPF").as_text() == ana ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(ABERTURA(table::income));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("CPF", Value(ana)));
    areas.current()->unlock();
  }
  areas.close(table::income);
  add_rows(9, 1);
  put_value("ULTBACK", Value(DATE() - 30));
  device.key('S');
  ASSERT_TRUE(BKMANUAL(2, folder(dest), folder(taxpayer), kBackupProgram)) << last_box("|");
  {
    // The save appended Ana's new rows and committed them, then stopped.
    dbf::Error error;
    auto t = dbf::Table::open(table.string(), dbf::Mode::exclusive, error);
    ASSERT_TRUE(t) << error.message;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(t->append_blank());
      ASSERT_TRUE(t->put("CPF", Value(ana)));
    }
    ASSERT_TRUE(t->commit());
    ASSERT_TRUE(write_journal(journal_path(t->path()), {.table = "IMP0224.DBF",
                                                        .stamp = t->rewrite_stamp(),
                                                        .cpf = ana,
                                                        .rows_before = 3,
                                                        .new_rows = 2,
                                                        .committed = true,
                                                        .old_rows = {1, 2, 3}})
                    .ok());
    ASSERT_TRUE(t->set_pending_replacement(true));
  }
  device.pause(200);    // typed once the question shows
  device.key('S');      // "Recupera os dados em "
  device.key(K_ENTER);  // the journals set aside
  EXPECT_TRUE(VOMANUAL(2, folder(taxpayer), folder(dest), kBackupProgram)) << last_box("|");
  EXPECT_TRUE(device.script_done());
  EXPECT_NE(last_box().find("IMP0224-"), std::string::npos) << last_box();
  EXPECT_FALSE(fs::exists(taxpayer / "IMP0224.JNL"));
  EXPECT_EQ(visible_of_ana(), 3);
  // The next opening that finishes journals finds none for the restored table.
  dbf::Error error;
  auto t = dbf::Table::open(table.string(), dbf::Mode::exclusive, error);
  ASSERT_TRUE(t) << error.message;
  std::vector<sys::Failure> notices;
  EXPECT_EQ(finish_journal(*t, notices), JournalEnd::none);
  t.reset();
  EXPECT_EQ(visible_of_ana(), 3);
}

TEST_F(Backup, DeclinedOrEmptyFolderLeavesNoArchive) {
  add_rows(9, 1);
  device.key('N');
  EXPECT_TRUE(BKMANUAL(2, folder(dest), folder(taxpayer), kBackupProgram));
  EXPECT_FALSE(fs::exists(dest / "KV_ZIP24.zip"));

  const fs::path empty = root / "vazia";
  fs::create_directories(empty);
  device.key(K_ENTER);  // the error box
  EXPECT_TRUE(BKMANUAL(2, folder(dest), folder(empty), kBackupProgram));
  EXPECT_NE(last_box("|").find("não tem dados do do KV2024"), std::string::npos) << last_box("|");
  EXPECT_FALSE(fs::exists(dest / "KV_ZIP24.zip"));
}

TEST_F(Backup, ArchiveWithNameLeavingTheFolderIsRefused) {
  add_rows(9, 2);
  python(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
      "z.writestr(\"IMP0924.DBF\", \"x\")\n"
      "z.writestr(\"../IMP0124.DBF\", \"outside\")\n"
      "z.close()",
      dest / "KV_ZIP24.zip");
  ASSERT_TRUE(fs::exists(dest / "KV_ZIP24.zip"));
  device.pause(200);  // typed once the restore question shows
  device.keys({'S', K_ENTER});
  EXPECT_FALSE(VOMANUAL(2, folder(taxpayer), folder(dest), kBackupProgram));
  EXPECT_NE(last_box("|").find("nome de arquivo recusado: ../IMP0124.DBF"), std::string::npos)
      << last_box("|");
  EXPECT_FALSE(fs::exists(root / "IMP0124.DBF"));
  EXPECT_EQ(row_count(9), 2);
}

TEST_F(Backup, TableHeldByAnotherTerminalBlocksTheRestore) {
  add_rows(9, 2);
  device.key('S');
  ASSERT_TRUE(BKMANUAL(2, folder(dest), folder(taxpayer), kBackupProgram));
  add_rows(9, 1);
  // Another station has the register open.
  dbf::Error error;
  auto other = dbf::Table::open((taxpayer / "IMP0924.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(other) << error.message;
  device.pause(200);  // typed once the restore question shows
  device.keys({'S', K_ENTER});
  EXPECT_FALSE(VOMANUAL(2, folder(taxpayer), folder(dest), kBackupProgram));
  EXPECT_NE(last_box("|").find("IMP0924.DBF está em uso em outro terminal"), std::string::npos)
      << last_box("|");
  other.reset();
  EXPECT_EQ(row_count(9), 3);
}

TEST_F(Backup, CopyMadeForTheRestoreIsDeletedOnlyWhenThisRunMadeIt) {
  add_rows(9, 1);
  device.key('S');
  ASSERT_TRUE(BKMANUAL(2, folder(dest), folder(taxpayer), kBackupProgram));
  put_value(var::PROGCOMP, Value("N"));
  const fs::path other = root / "pasta2";
  fs::create_directories(other);
  device.pause(200);  // typed once the restore question shows
  device.key('S');
  EXPECT_TRUE(VOMANUAL(2, folder(other), folder(dest), kBackupProgram));
  EXPECT_TRUE(fs::exists(other / "IMP0924.DBF"));
  EXPECT_FALSE(fs::exists(other / "KV_ZIP24.zip"));  // the copy made for the restore
  // Restoring from the folder that holds the archive keeps it.
  device.pause(200);  // typed once the restore question shows
  device.key('S');
  EXPECT_TRUE(VOMANUAL(2, folder(dest), folder(dest), kBackupProgram));
  EXPECT_TRUE(fs::exists(dest / "KV_ZIP24.zip"));
}

TEST_F(Backup, AllFoldersGoToTheBackupDriveAndMissingOnesAreSkipped) {
  const fs::path drive = root / "drive_e";
  testing::EnvSetting drive_env("KV_DRIVE_E", drive.string());
  add_rows(9, 2);
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders));
  // Only the folders of this test: the row of the program folder the list starts with goes.
  for (areas.current()->go_top(); !areas.current()->eof(); areas.current()->skip(1)) {
    ASSERT_TRUE(REC_LOCK(5));
    EXPECT_TRUE(areas.current()->delete_row());
    areas.current()->unlock();
  }
  for (const fs::path& f : {taxpayer, root / "sumiu"}) {
    ASSERT_TRUE(ADD_REC(5));
    EXPECT_TRUE(areas.current()->put("DIRETOR", Value(f.string())));
    areas.current()->unlock();
  }
  areas.close(table::taxpayer_folders);
  put_value("XDRIVE", Value("E"));
  device.key('S');
  EXPECT_TRUE(BKAUTOMA());
  const fs::path copy = drive / taxpayer.relative_path() / "KV_ZIP24.zip";
  EXPECT_EQ(archive_names(copy), "IMP0924.DBF\n");
  EXPECT_FALSE(fs::exists(drive / (root / "sumiu").relative_path()));
}

}  // namespace
}  // namespace kv
