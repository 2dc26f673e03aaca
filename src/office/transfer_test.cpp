// Transfers between two folders as the office runs them, read back with dbfread: add,
// replace and skip over a taxpayer the destination has already, a move that leaves
// nothing behind, a taxpayer another terminal holds, the marks by status and closing
// time, a move killed between two tables and finished at the next start, and a move
// killed inside the set of one taxpayer's replacements, recovered whole.
#include "office/transfer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "office/office_test_support.h"
#include "rt/date.h"
#include "storage/journal.h"
#include "sys/fs.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

using testing::OfficeFixture;
using Rows = std::multiset<std::string>;
namespace fs = std::filesystem;

const std::string ANA = "11111111111";
const std::string BRUNO = "22222222222";

struct Transfers : OfficeFixture {
  Transfers() {
    // Ana in the origin: register, totals, a dependant, an income, two assets.
    register_taxpayer(taxpayer, ANA, "ANA NOVA");
    add(taxpayer, 1, {{{"CPF", Value(ANA)}}});
    add(taxpayer, 3, {{{"CPF", Value(ANA)}, {"NOMEDEPEN", Value("FILHO NOVO")}}});
    add(taxpayer, 2, {{{"CPF", Value(ANA)}, {"I1_2", Value("EMPRESA NOVA")}}});
    add(taxpayer, 4,
        {{{"CPF", Value(ANA)}, {"I7_0", Value(10)}}, {{"CPF", Value(ANA)}, {"I7_0", Value(20)}}});
    register_taxpayer(taxpayer, BRUNO, "BRUNO");
    add(taxpayer, 4, {{{"CPF", Value(BRUNO)}, {"I7_0", Value(10)}}});
    // Ana in the destination already, with rows of her own.
    register_taxpayer(other, ANA, "ANA VELHA");
    add(other, 3, {{{"CPF", Value(ANA)}, {"NOMEDEPEN", Value("FILHO VELHO")}}});
    add(other, 2, {{{"CPF", Value(ANA)}, {"I1_2", Value("EMPRESA VELHA")}}});
    add(other, 4,
        {{{"CPF", Value(ANA)}, {"I7_0", Value(10)}},
         {{"CPF", Value(ANA)}, {"I7_0", Value(20)}},
         {{"CPF", Value(ANA)}, {"I7_0", Value(30)}}});
  }
  TransferJob job(Existing existing, bool move = false, int movpart = 1) {
    return {.from = text(taxpayer),
            .to = text(other),
            .move = move,
            .movpart = movpart,
            .existing = existing,
            .cpfs = {ANA, BRUNO}};
  }
};

const Rows kAnaBefore = {
    "9|" + ANA + "|ANA VELHA", "3|" + ANA + "|FILHO VELHO", "2|" + ANA + "|EMPRESA VELHA",
    "4|" + ANA + "|10",        "4|" + ANA + "|20",          "4|" + ANA + "|30"};
const Rows kAnaOrigin = {"9|" + ANA + "|ANA NOVA",   "1|" + ANA + "|" + ANA,
                         "3|" + ANA + "|FILHO NOVO", "2|" + ANA + "|EMPRESA NOVA",
                         "4|" + ANA + "|10",         "4|" + ANA + "|20"};

TEST_F(Transfers, AddReplaceAndSkipOverATaxpayerTheDestinationHas) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  struct Case {
    Existing existing;
    Rows ana;  // her rows in the destination afterwards
    int skipped;
  };
  // Adding replaces the tables of one set (totals, dependants) and adds to the others.
  const Rows added = {"9|" + ANA + "|ANA NOVA",     "1|" + ANA + "|" + ANA,
                      "3|" + ANA + "|FILHO NOVO",   "2|" + ANA + "|EMPRESA VELHA",
                      "2|" + ANA + "|EMPRESA NOVA", "4|" + ANA + "|10",
                      "4|" + ANA + "|20",           "4|" + ANA + "|30",
                      "4|" + ANA + "|10",           "4|" + ANA + "|20"};
  const Case cases[] = {
      {Existing::skip, kAnaBefore, 1},
      {Existing::replace, kAnaOrigin, 0},
      {Existing::add, added, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.existing));
    const Rows origin_before = live(taxpayer);
    // Each case starts from the destination as the fixture made it.
    fs::remove_all(other);
    fs::create_directories(other);
    register_taxpayer(other, ANA, "ANA VELHA");
    add(other, 3, {{{"CPF", Value(ANA)}, {"NOMEDEPEN", Value("FILHO VELHO")}}});
    add(other, 2, {{{"CPF", Value(ANA)}, {"I1_2", Value("EMPRESA VELHA")}}});
    add(other, 4,
        {{{"CPF", Value(ANA)}, {"I7_0", Value(10)}},
         {{"CPF", Value(ANA)}, {"I7_0", Value(20)}},
         {{"CPF", Value(ANA)}, {"I7_0", Value(30)}}});

    const TransferResult r = transfer_taxpayers(job(c.existing));
    EXPECT_FALSE(r.failed) << (r.notices.empty() ? "" : r.notices.front().message);
    EXPECT_EQ(r.skipped, c.skipped);
    EXPECT_EQ(live(other, ANA), c.ana);
    EXPECT_EQ(live(other, BRUNO), (Rows{"9|" + BRUNO + "|BRUNO", "4|" + BRUNO + "|10"}));
    EXPECT_EQ(live(taxpayer), origin_before) << "a copy changed the origin";
    EXPECT_FALSE(fs::exists(program / "TRANSF00")) << "the journal's folder was left";
  }
}

TEST_F(Transfers, MovingLeavesNothingBehindAndAPartMovesAlone) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  add(taxpayer, 15, {{{"CPF", Value(BRUNO)}, {"ATV_BRASIL", Value("S")}}});
  // Only the rural activity of Bruno moves: his register row and assets stay.
  TransferJob rural = job(Existing::replace, true, 3);
  rural.cpfs = {BRUNO};
  ASSERT_FALSE(transfer_taxpayers(rural).failed);
  EXPECT_EQ(live(taxpayer, BRUNO), (Rows{"9|" + BRUNO + "|BRUNO", "4|" + BRUNO + "|10"}));
  EXPECT_EQ(live(other, BRUNO), (Rows{"9|" + BRUNO + "|BRUNO", "15|" + BRUNO + "|S"}));

  const TransferResult r = transfer_taxpayers(job(Existing::replace, true));
  ASSERT_FALSE(r.failed) << (r.notices.empty() ? "" : r.notices.front().message);
  EXPECT_EQ(r.transferred, 2);
  EXPECT_EQ(live(taxpayer), Rows{});
  EXPECT_EQ(live(other, ANA), kAnaOrigin);
  EXPECT_EQ(live(other, BRUNO), (Rows{"9|" + BRUNO + "|BRUNO", "4|" + BRUNO + "|10"}));
}

TEST_F(Transfers, ATaxpayerAnotherTerminalHoldsStaysWhereHeIs) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  {
    FolderTables tables(text(taxpayer));
    Notices notices;
    dbf::Table* master = tables.open(9, true, false, notices);
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(seek_taxpayer(*master, ANA));
    ASSERT_TRUE(master->lock_row());
    ASSERT_TRUE(master->write({{"NUSUAT", Value("03")}}, dbf::Commit::now));
    master->unlock();
  }
  const Rows ana_before = live(taxpayer, ANA);
  const TransferResult r = transfer_taxpayers(job(Existing::replace, true));
  ASSERT_EQ(r.notices.size(), 1u);
  EXPECT_NE(r.notices[0].message.find(cp1252("ANA NOVA")), std::string::npos);
  EXPECT_NE(r.notices[0].message.find(cp1252("terminal 03")), std::string::npos);
  EXPECT_EQ(live(taxpayer, ANA), ana_before);
  EXPECT_EQ(live(other, ANA), kAnaBefore);
  EXPECT_EQ(live(taxpayer, BRUNO), Rows{});
  EXPECT_EQ(r.transferred, 1);
}

TEST_F(Transfers, MarksByStatusAndByClosingTime) {
  struct Row {
    const char* cpf;
    int status;
    const char* day;
    const char* hour;
  };
  const Row rows[] = {{"33333333333", 5, "20240410", "15:05:00"},
                      {"44444444444", 5, "20240410", "14:29:59"},
                      {"55555555555", 7, "20240409", "15:05:00"},
                      {"66666666666", 7, "20240410", "14:30:00"}};
  fs::remove_all(other);
  fs::create_directories(other);
  for (const Row& r : rows)
    add(other, 9,
        {{{"CPF", Value(r.cpf)},
          {"ESTATUS", Value(r.status)},
          {"DATAFIM", Value(STOD(r.day))},
          {"HORAFIM", Value(r.hour)}}});
  FolderTables tables(text(other));
  Notices notices;
  dbf::Table* master = tables.open(9, true, false, notices);
  ASSERT_NE(master, nullptr);
  const auto marked = [&] {
    sys::Result<std::vector<std::string>> cpfs = marked_cpfs(*master);
    EXPECT_TRUE(cpfs) << cpfs.message();
    return cpfs ? *cpfs : std::vector<std::string>{};
  };
  EXPECT_EQ(mark_by_closing(*master, "20240410", "14:30"), 2);
  EXPECT_EQ(marked(), (std::vector<std::string>{"33333333333", "66666666666"}));
  EXPECT_EQ(mark_by_status(*master, 7), 2);
  EXPECT_EQ(marked(), (std::vector<std::string>{"55555555555", "66666666666"}));
}

// A register cut short under the reading (another station's damage, a full disk) gives no
// list at all: the transfer must not go on with the CPFs read before the cut.
TEST_F(Transfers, AMarkedListThatCannotBeReadToItsEndIsAFailureNotAShortList) {
  fs::remove_all(other);
  fs::create_directories(other);
  for (const char* cpf : {"33333333333", "44444444444", "55555555555", "66666666666"})
    add(other, 9, {{{"CPF", Value(cpf)}, {"IMPRE", Value("S")}}});
  FolderTables tables(text(other));
  Notices notices;
  dbf::Table* master = tables.open(9, true, false, notices);
  ASSERT_NE(master, nullptr);
  const sys::Result<std::vector<std::string>> whole = marked_cpfs(*master);
  ASSERT_TRUE(whole) << whole.message();
  EXPECT_EQ(whole->size(), 4u);
  fs::resize_file(master->path(), static_cast<std::uintmax_t>(master->header_size()) +
                                      2u * static_cast<std::uintmax_t>(master->record_size()));
  const sys::Result<std::vector<std::string>> cut = marked_cpfs(*master);
  EXPECT_FALSE(cut) << "a list of " << (cut ? cut->size() : 0) << " CPFs";
  EXPECT_FALSE(cut.message().empty());
}

// The child's transfer stops dead once the destination's assets are written.
void kill_after_assets(int table) {
  if (table == 4) raise(SIGKILL);
}

TEST_F(Transfers, AMoveKilledBetweenTablesIsFinishedAtTheNextStart) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const pid_t child = fork();
  if (child == 0) {
    set_transfer_stop_hook(kill_after_assets);
    static_cast<void>(transfer_taxpayers(job(Existing::replace, true)));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the transfer was not stopped";
  // Cut short after her tables, before her register row: Ana's origin rows are all there,
  // her destination's register row is still the old one.
  EXPECT_EQ(live(taxpayer, ANA), kAnaOrigin);
  EXPECT_NE(live(other, ANA), kAnaOrigin);

  Notices notices;
  Finished finished;
  ASSERT_TRUE(finish_interrupted_transfer(notices, finished))
      << (notices.empty() ? "" : notices.front().message);
  EXPECT_EQ(live(taxpayer, ANA), Rows{});
  EXPECT_EQ(live(other, ANA), kAnaOrigin);
  // Bruno had not begun: he is wholly in the origin still.
  EXPECT_EQ(live(taxpayer, BRUNO), (Rows{"9|" + BRUNO + "|BRUNO", "4|" + BRUNO + "|10"}));
  EXPECT_EQ(live(other, BRUNO), Rows{});
  // The start tells both: Ana's move finished, Bruno's not made.
  ASSERT_EQ(finished.size(), 1u);
  std::string told;
  for (const std::string& line : finished.front()) told += line + "\n";
  EXPECT_NE(told.find(cp1252("A transferência interrompida de ")), std::string::npos) << told;
  EXPECT_NE(told.find(cp1252("1 contribuinte marcado não foi transferido")), std::string::npos)
      << told;
  EXPECT_NE(told.find("BRUNO"), std::string::npos) << told;
  // Nothing is left to finish, nor to tell, and the journal's folder is gone.
  finished.clear();
  EXPECT_TRUE(finish_interrupted_transfer(notices, finished));
  EXPECT_TRUE(finished.empty());
  EXPECT_EQ(live(other, ANA), kAnaOrigin);
  EXPECT_FALSE(fs::exists(program / "TRANSF00"));
}

// The child's move stops dead inside a set of replacements, once the set's journals say
// committed and before the old rows go, at the replacement numbered `kill_at` (counted
// over the whole run).
int replacements_seen = 0;
int kill_at = 0;
void kill_in_set(const std::string&) {
  if (++replacements_seen == kill_at) raise(SIGKILL);
}

bool journal_left(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".JNL") return true;
  return false;
}

// A move killed at replacement `at` of the run; after the next start's recovery each
// taxpayer is wholly in one folder, his rows there once, and no journal is left.
void killed_inside_a_set(Transfers& t, int at, bool bruno_moved) {
  const Rows bruno = {"9|" + BRUNO + "|BRUNO", "4|" + BRUNO + "|10"};
  const pid_t child = fork();
  if (child == 0) {
    kill_at = at;
    set_replacement_stop_hook(kill_in_set);
    static_cast<void>(transfer_taxpayers(t.job(Existing::replace, true)));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the move was not stopped";
  EXPECT_TRUE(journal_left(t.other)) << "the set was stopped before its journals went";

  Notices notices;
  Finished finished;
  ASSERT_TRUE(finish_interrupted_transfer(notices, finished))
      << (notices.empty() ? "" : notices.front().message);
  EXPECT_FALSE(finished.empty()) << "the finished move was not told";
  EXPECT_EQ(t.live(t.taxpayer, ANA), Rows{});
  EXPECT_EQ(t.live(t.other, ANA), kAnaOrigin);
  EXPECT_EQ(t.live(t.taxpayer, BRUNO), bruno_moved ? Rows{} : bruno);
  EXPECT_EQ(t.live(t.other, BRUNO), bruno_moved ? bruno : Rows{});
  EXPECT_FALSE(journal_left(t.other));
  EXPECT_FALSE(journal_left(t.taxpayer));
}

// Ana's set replaces tables 1 to 4 of the destination, Bruno's table 4.
TEST_F(Transfers, AMoveKilledInsideATaxpayersSetIsRecoveredWhole) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  killed_inside_a_set(*this, 2, false);
}

TEST_F(Transfers, AMoveKilledInTheSetOfItsSecondTaxpayerIsRecoveredWhole) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  killed_inside_a_set(*this, 5, true);
}

// The list of a transfer batch the start finds with no journal of a taxpayer in progress:
// only those the origin's register still has are named as left there.
TEST_F(Transfers, AStoppedBatchsListIsToldOnlyAsFarAsTheFoldersShowIt) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string list = (program / "TRANSF00.LOT").string();
  const auto list_of = [&](const std::string& to) {
    return "pasta=" + folder_native(text(taxpayer)) + "\ndestino=" + to +
           "\nescolha=1\nem=0\ncpf=33333333333\ncpf=" + BRUNO + "\nfim\n";
  };
  ASSERT_TRUE(sys::write_file_atomic(list, list_of(folder_native(text(other)))));
  Notices notices;
  Finished finished;
  ASSERT_TRUE(finish_interrupted_transfer(notices, finished));
  EXPECT_TRUE(notices.empty());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0],
            (std::vector<std::string>{
                cp1252("A transferência para a pasta ") + path_text(text(other)) +
                    cp1252(" foi interrompida."),
                cp1252("1 contribuinte marcado não foi transferido e continua na pasta ") +
                    path_text(folder_native(text(taxpayer))) + ":",
                cp1252("222.222.222-22 BRUNO")}));
  EXPECT_FALSE(fs::exists(list));

  // One whose destination is gone is not told from.
  ASSERT_TRUE(sys::write_file_atomic(list, list_of((root / "sumida").string() + "/")));
  finished.clear();
  ASSERT_TRUE(finish_interrupted_transfer(notices, finished));
  EXPECT_TRUE(finished.empty());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].message,
            cp1252("A lista da transferência interrompida não confere com a pasta e nada foi "
                   "dito dela: guardada como TRANSF00.LOT.recusado"));
  EXPECT_EQ(live(taxpayer, BRUNO), (Rows{"9|" + BRUNO + "|BRUNO", "4|" + BRUNO + "|10"}));
}

}  // namespace
}  // namespace kv
