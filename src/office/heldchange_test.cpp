// A CPF change left unfinished (its journal beside the program, the taxpayer's rows split
// between the two CPFs as a cut run leaves them), over tables read back with dbfread:
// every service that reads or writes a taxpayer's rows refuses both CPFs and changes
// nothing; the finish goes on over the split it left, and refuses (setting the journal
// aside) one that would merge two declarations.
#include <filesystem>
#include <functional>

#include "office/cpfchange.h"
#include "office/deletion.h"
#include "office/foldercopy.h"
#include "office/office_test_support.h"
#include "office/parts.h"
#include "office/transfer.h"
#include "storage/holds.h"
#include "sys/fs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::OfficeFixture;
using Rows = std::multiset<std::string>;

const std::string ANA = "11111111111";
const std::string NEW = "99999999999";
const std::string BRUNO = "22222222222";

struct NoWatch : CopyWatch {
  bool wait_busy(const std::string&) override { return false; }
  bool medium_full() override { return false; }
  void copying(const std::string&) override {}
  bool unmarked_copy(const std::string&) override { return true; }
  bool old_form_copy(const std::string&, const std::vector<std::string>&) override { return true; }
  void same_medium(const std::string&) override {}
};

struct HeldChange : OfficeFixture {
  HeldChange() {
    register_taxpayer(taxpayer, ANA, "ANA");
    add(taxpayer, 1, {{{"CPF", Value(ANA)}}});
    add(taxpayer, 2,
        {{{"CPF", Value(ANA)}, {"I1_2", Value("EMPRESA A")}},
         {{"CPF", Value(ANA)}, {"I1_2", Value("EMPRESA B")}}});
    add(taxpayer, 4,
        {{{"CPF", Value(ANA)}, {"I7_0", Value(10)}}, {{"CPF", Value(ANA)}, {"I7_0", Value(20)}}});
    register_taxpayer(taxpayer, BRUNO, "BRUNO");
    add(taxpayer, 4, {{{"CPF", Value(BRUNO)}, {"I7_0", Value(10)}}});
  }
  // The journal of terminal `terminal` for Ana's change to NEW, with the rows her tables
  // held when it began.
  CpfChange change(const std::string& terminal = "02") {
    CpfChange c{.folder = text(taxpayer), .old_cpf = ANA, .new_cpf = NEW};
    FolderTables tables(text(taxpayer));
    Notices ignored;
    for (int n = 1; n <= 21; ++n) {
      dbf::Table* t = tables.exists(n) ? tables.open(n, true, false, ignored) : nullptr;
      c.rows[n] = t == nullptr ? 0 : static_cast<std::int64_t>(rows_of(*t, ANA).size());
    }
    EXPECT_TRUE(sys::write_file_atomic(cpf_change_journal(terminal), cpf_change_journal_text(c)));
    return c;
  }
  // The change cut after table `last`: the tables up to it are under the new CPF.
  void split_after(int last) {
    FolderTables tables(text(taxpayer));
    Notices notices;
    for (int n = 1; n <= last; ++n) {
      if (!tables.exists(n)) continue;
      dbf::Table* t = tables.open(n, false, false, notices);
      ASSERT_NE(t, nullptr);
      for (std::int64_t r : rows_of(*t, ANA)) {
        ASSERT_TRUE(t->go_to(r) && t->lock_row() && t->write({{"CPF", Value(NEW)}}));
      }
      ASSERT_TRUE(t->commit());
      t->unlock();
    }
  }
  static bool refused_by_change(const std::vector<sys::Failure>& notices) {
    for (const sys::Failure& f : notices)
      if (f.message.find(cp1252("A troca do CPF 111.111.111-11 para 999.999.999-99")) !=
          std::string::npos)
        return true;
    return false;
  }
};

TEST_F(HeldChange, EveryServiceRefusesBothCpfsAndChangesNothing) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  change();
  split_after(2);
  const Rows here = live(taxpayer), there = live(other);
  ASSERT_FALSE(live(taxpayer, NEW).empty());
  const fs::path backup = root / "copia";
  fs::create_directories(backup);

  struct Case {
    const char* service;
    std::function<Notices()> run;
  };
  const std::string folder = text(taxpayer);
  std::vector<Case> cases;
  for (const std::string& cpf : {ANA, NEW}) {
    cases.push_back({"move", [=, this] {
                       return transfer_taxpayers({.from = folder,
                                                  .to = text(other),
                                                  .move = true,
                                                  .existing = Existing::replace,
                                                  .cpfs = {cpf}})
                           .notices;
                     }});
    cases.push_back({"deletion of several", [=] {
                       return delete_taxpayers(folder, {cpf, "44444444444"}, false).notices;
                     }});
    cases.push_back(
        {"part copy from", [=] {
           return copy_part({.folder = folder, .from = cpf, .to = BRUNO, .part = 2}).notices;
         }});
    cases.push_back(
        {"part copy to", [=] {
           return copy_part({.folder = folder, .from = BRUNO, .to = cpf, .part = 2}).notices;
         }});
    cases.push_back({"CPF change on another terminal", [=] {
                       const sys::Status s =
                           change_cpf({.folder = folder, .old_cpf = cpf, .new_cpf = "33333333333"});
                       return s.ok() ? Notices{} : Notices{s.failure()};
                     }});
  }
  cases.push_back({"folder copy", [=] {
                     NoWatch watch;
                     Notices notices;
                     EXPECT_FALSE(COPI_DRAVENCO(folder, backup.string() + "/", watch,
                                                disk_free_space(), notices));
                     return notices;
                   }});
  for (const Case& c : cases) {
    const Notices notices = c.run();
    EXPECT_TRUE(refused_by_change(notices)) << c.service;
    EXPECT_EQ(live(taxpayer), here) << c.service;
    EXPECT_EQ(live(other), there) << c.service;
  }
  EXPECT_TRUE(fs::is_empty(backup));
  // A whole-folder service names the change and its terminal.
  const sys::Status folder_hold = folder_cpf_change_hold(folder);
  ASSERT_FALSE(folder_hold.ok());
  EXPECT_NE(folder_hold.message().find(cp1252("para 999.999.999-99 (terminal 02)")),
            std::string::npos);
  EXPECT_TRUE(folder_cpf_change_hold(text(other)).ok());
  // Bruno is free.
  EXPECT_TRUE(cpf_change_hold(BRUNO).ok());
}

// A taxpayer deleted under the new CPF before the change began stays deleted: brought
// back, his rows would mix with hers.
TEST_F(HeldChange, TheRecoveryLeavesADeletedTaxpayerOfEitherCpf) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  register_taxpayer(taxpayer, NEW, "CARLA");
  add(taxpayer, 4, {{{"CPF", Value(NEW)}, {"I7_0", Value(10)}}});
  ASSERT_EQ(delete_taxpayers(text(taxpayer), {NEW}, false).deleted, 1);
  ASSERT_EQ(recoverable_taxpayers(text(taxpayer)), std::vector<std::string>{NEW});
  change();
  split_after(2);
  const Rows before = live(taxpayer);
  const RecoveryResult r = recover_taxpayers(text(taxpayer));
  EXPECT_EQ(r.recovered, 0);
  EXPECT_TRUE(refused_by_change(r.notices));
  EXPECT_EQ(live(taxpayer), before);
}

TEST_F(HeldChange, TheRestoreOfTheFolderIsRefused) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  NoWatch watch;
  Notices notices;
  const fs::path backup = root / "copia";
  fs::create_directories(backup);
  ASSERT_TRUE(
      COPI_DRAVENCO(text(taxpayer), backup.string() + "/", watch, disk_free_space(), notices));
  change();
  split_after(2);
  const Rows here = live(taxpayer);
  const RestoreResult r = restore_tables(backup.string() + "/", text(taxpayer), watch);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.restored, 0);
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_EQ(r.notices.front().message.rfind(cp1252("Há troca de CPF não terminada na pasta"), 0),
            0u)
      << r.notices.front().message;
  EXPECT_EQ(live(taxpayer), here);
}

TEST_F(HeldChange, TheFinishGoesOnOverTheSplitItLeft) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const Rows ana = live(taxpayer, ANA);
  const CpfChange c = change("00");
  split_after(9);
  const sys::Status done = finish_cpf_change(c);
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(live(taxpayer, ANA), Rows{});
  EXPECT_EQ(live(taxpayer, NEW).size(), ana.size());
  EXPECT_FALSE(fs::exists(cpf_change_journal("00")));
}

// This terminal's own change left unfinished: another change of other CPFs waits for it,
// and its journal stays as it was.
TEST_F(HeldChange, AnotherChangeOfThisTerminalWaitsForItsOwn) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  change("00");
  split_after(2);
  const std::string journal = sys::read_file(cpf_change_journal("00"), 1 << 20).value();
  const Rows before = live(taxpayer);
  const sys::Status s =
      change_cpf({.folder = text(taxpayer), .old_cpf = BRUNO, .new_cpf = "33333333333"});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), cp1252("A troca do CPF 111.111.111-11 para 999.999.999-99 deste "
                                "terminal não terminou: ela termina antes que outra troca "
                                "comece."));
  EXPECT_EQ(live(taxpayer), before);
  EXPECT_EQ(sys::read_file(cpf_change_journal("00"), 1 << 20).value(), journal);
}

// A journal whose finish would merge two declarations (or go on over rows that are no
// longer the taxpayer's): the finish refuses and says why, changes nothing, and sets the
// journal aside (both CPFs free again).
struct MergingJournal : HeldChange {
  void expect_refused(const CpfChange& journal, const std::string& why) {
    const Rows before = live(taxpayer);
    const sys::Status done = finish_cpf_change(journal);
    ASSERT_FALSE(done.ok());
    EXPECT_NE(done.message().find(cp1252(why)), std::string::npos) << done.message();
    EXPECT_NE(done.message().find(cp1252("Para não juntar duas declarações, nada foi trocado.")),
              std::string::npos);
    EXPECT_EQ(live(taxpayer), before);
    EXPECT_FALSE(fs::exists(cpf_change_journal("00")));
    EXPECT_TRUE(fs::exists(cpf_change_journal("00") + ".recusado"));
    EXPECT_TRUE(cpf_change_hold(ANA).ok());
    EXPECT_TRUE(cpf_change_hold(NEW).ok());
  }
};

TEST_F(MergingJournal, TheNewCpfIsAnotherTaxpayers) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const CpfChange journal = change("00");
  register_taxpayer(taxpayer, NEW, "CARLA");
  add(taxpayer, 4, {{{"CPF", Value(NEW)}, {"I7_0", Value(10)}}});
  expect_refused(journal, "o CPF novo já é de outro contribuinte na pasta");
}

TEST_F(MergingJournal, RowsOfNobodyUnderTheNewCpf) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const CpfChange journal = change("00");
  split_after(2);
  add(taxpayer, 4, {{{"CPF", Value(NEW)}, {"I7_0", Value(30)}}});
  expect_refused(journal,
                 "o arquivo IMP0424.DBF tem 3 linhas dos dois CPFs e tinha 2 quando ela começou.");
}

TEST_F(MergingJournal, HisRegisterRowWentMeanwhile) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const CpfChange journal = change("00");
  {
    // Moved away by hand, as an older program let a move do while the change was held.
    FolderTables tables(text(taxpayer));
    Notices notices;
    dbf::Table* master = tables.open(9, false, false, notices);
    ASSERT_TRUE(master && seek_taxpayer(*master, ANA));
    ASSERT_TRUE(master->lock_row() && master->delete_row() && master->commit());
  }
  expect_refused(journal, "nenhum dos dois CPFs está no cadastro da pasta");
}

// A journal written by an older program has no counts: only the register is asked.
TEST_F(HeldChange, AJournalWithoutCountsIsJudgedByTheRegister) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  CpfChange c{.folder = text(taxpayer), .old_cpf = ANA, .new_cpf = BRUNO};
  ASSERT_TRUE(sys::write_file_atomic(cpf_change_journal("00"), cpf_change_journal_text(c)));
  CpfChange read;
  ASSERT_TRUE(parse_cpf_change_journal(cpf_change_journal_text(c), read));
  EXPECT_TRUE(read.rows.empty());
  const Rows before = live(taxpayer);
  const sys::Status done = finish_cpf_change(read);
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.message().find(cp1252("já é de outro contribuinte na pasta")), std::string::npos);
  EXPECT_NE(done.message().find("BRUNO"), std::string::npos);
  EXPECT_EQ(live(taxpayer), before);
}

// Journals that are no journal of a change hold nobody.
TEST(CpfChangeJournal, OnlyAWholeSoundJournalReads) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"pasta=/p/\nantigo=1\nnovo=2\nlinhas=4:2\nganho=7:3\nfim\n", true},
      {"pasta=/p/\nantigo=1\nnovo=2\n", false},                   // cut before its end
      {"pasta=/p/\nantigo=1\nfim\n", false},                      // no new CPF
      {"pasta=/p/\nantigo=1\nnovo=2\nlinhas=x:2\nfim\n", false},  // a count that is none
      {"pasta=/p/\nantigo=1\nnovo=2\nganho=abc\nfim\n", false},
  };
  for (const auto& [text, sound] : cases) {
    CpfChange c;
    EXPECT_EQ(parse_cpf_change_journal(text, c), sound) << text;
  }
}

}  // namespace
}  // namespace kv
