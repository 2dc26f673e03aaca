// The compressed backup and restore of a folder while a CPF change is left unfinished in
// it (its journal beside the program): the archive of the half-changed folder is not made
// and the restore writes no table over it, each with the change's box; a change held in
// another folder stops neither, and both work again once the change has ended.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "shell/backup.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/holds.h"
#include "storage/locks.h"
#include "sys/fs.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class HeldChangeBackup : public test::ShellTest {
 protected:
  fs::path saved = root / "pendrive";
  fs::path again = root / "pendrive2";

  HeldChangeBackup() {
    fs::create_directories(saved);
    fs::create_directories(again);
    put_value(var::PROGCOMP, Value("S"));
  }
  static std::string journal() { return cpf_change_journal("03"); }
  static void hold(const std::string& folder) {
    const CpfChange held{.folder = folder, .old_cpf = "11144477735", .new_cpf = "07068093868"};
    EXPECT_TRUE(sys::write_file_atomic(journal(), cpf_change_journal_text(held)));
  }
  void add_rows(int count) {
    ASSERT_TRUE(ABERTURA(9));
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(ADD_REC(5));
      EXPECT_TRUE(areas.current()->put("CPF", Value(std::string(11, static_cast<char>('1' + i)))));
      areas.current()->unlock();
    }
    areas.close(9);
  }
  int row_count() {
    EXPECT_TRUE(ABERTURA(9));
    int n = 0;
    for (areas.current()->go_top(); !areas.current()->eof(); areas.current()->skip(1)) ++n;
    areas.close(9);
    return n;
  }
  // The folder archived into `saved` with two rows in the register, then a third added.
  void archive_then_change() {
    add_rows(2);
    device.key('S');  // "Compacta os dados da pasta "
    ASSERT_TRUE(BKMANUAL(2, saved.string(), taxpayer.string(), kBackupProgram)) << last_box("|");
    add_rows(1);
    put_value("ULTBACK", Value(DATE() - 30));
  }
  // Both sides run once the change no longer holds the folder: the archive made into
  // `again`, the restore bringing the register of `saved` back.
  void both_work() {
    device.key('S');
    EXPECT_TRUE(BKMANUAL(2, again.string(), taxpayer.string(), kBackupProgram)) << last_box("|");
    EXPECT_TRUE(fs::exists(again / "KV_ZIP24.zip"));
    EXPECT_EQ(date_value("ULTBACK"), DATE());
    device.pause(200);  // typed once the restore question shows
    device.key('S');    // "Recupera os dados em "
    EXPECT_TRUE(VOMANUAL(2, taxpayer.string(), saved.string(), kBackupProgram)) << last_box("|");
    EXPECT_EQ(row_count(), 2);
  }
};

TEST_F(HeldChangeBackup, TheFolderOfAHeldChangeIsNeitherArchivedNorRestoredUntilItEnds) {
  archive_then_change();
  hold(text_value(var::LOCARQ));

  device.key(K_ENTER);  // the box
  EXPECT_FALSE(BKMANUAL(2, again.string(), taxpayer.string(), kBackupProgram));
  EXPECT_EQ(last_box("|").rfind("Há troca de CPF não terminada na pasta ", 0), 0u) << last_box("|");
  EXPECT_NE(last_box("|").find("A troca do CPF 111.444.777-35 para 070.680.938-68 (terminal 03)"),
            std::string::npos)
      << last_box("|");
  EXPECT_FALSE(fs::exists(again / "KV_ZIP24.zip"));
  EXPECT_EQ(date_value("ULTBACK"), DATE() - 30);

  clear_box();
  device.key(K_ENTER);  // the box
  EXPECT_FALSE(VOMANUAL(2, taxpayer.string(), saved.string(), kBackupProgram));
  EXPECT_EQ(last_box("|").rfind("Há troca de CPF não terminada na pasta ", 0), 0u) << last_box("|");
  EXPECT_EQ(row_count(), 3) << "no table written over";

  fs::remove(journal());
  both_work();
}

TEST_F(HeldChangeBackup, AChangeHeldInAnotherFolderStopsNeither) {
  const fs::path other = root / "outra";
  fs::create_directories(other);
  archive_then_change();
  hold(other.string() + "/");
  both_work();
}

}  // namespace
}  // namespace kv
