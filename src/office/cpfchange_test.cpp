// The CPF change over a folder and the program folder, read back with dbfread: every
// year table and the program-folder tables that keep the CPF follow, a dependant's gain
// keeps the owner chosen for it; with one year table held by another process nothing
// changes and the table is named; a new CPF already in the folder is refused.
#include "office/cpfchange.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "office/office_test_support.h"
#include "storage/catalogue.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "toolkit/paths.h"

namespace kv {
namespace {

using testing::OfficeFixture;
using Rows = std::multiset<std::string>;

const std::string OLD = "11111111111";
const std::string NEW = "99999999999";
const std::string SON = "33333333333";

struct CpfChanges : OfficeFixture {
  CpfChanges() {
    register_taxpayer(taxpayer, OLD, "ANA");
    for (int n : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
      add(taxpayer, n, {{{"CPF", Value(OLD)}}});
    add(taxpayer, 7,
        {{{"CPF", Value(OLD)}, {"CPFALIEN", Value(OLD)}},
         {{"CPF", Value(OLD)}, {"CPFALIEN", Value(SON)}}});
    register_taxpayer(taxpayer, "22222222222", "BRUNO");
    // The history of earlier years, in the program folder.
    const TableDef* history = table_structure(table::delivered_declarations);
    dbf::Error error;
    const std::string file = native_path(catalogue_file(table::delivered_declarations) + ".DBF");
    auto t = dbf::Table::create(file, history->fields, error)
                 ? dbf::Table::open(file, dbf::Mode::exclusive, error)
                 : nullptr;
    EXPECT_TRUE(t) << error.message;
    if (t) {
      EXPECT_TRUE(t->append([&] {
        return t->write({{"CPF", Value(OLD)}, {"ANOBASE", Value("2022")}});
      }));
    }
  }
  std::string history_cpfs() {
    sys::RunOptions capture;
    capture.capture = true;
    const sys::RunResult r =
        sys::run_program({"/usr/bin/python3", "-c",
                          "import sys, dbfread\nsys.stdout.write(','.join(r['CPF'] for r in "
                          "dbfread.DBF(sys.argv[1])))",
                          native_path(catalogue_file(table::delivered_declarations) + ".DBF")},
                         capture);
    return TRIM(r.output);
  }
};

TEST_F(CpfChanges, EveryTableFollowsAndTheDependantsGainKeepsItsOwner) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::vector<DependantGain> gains = dependant_gains(text(taxpayer), OLD);
  ASSERT_EQ(gains.size(), 1u);
  EXPECT_EQ(gains[0].owner, SON);
  const sys::Status done = change_cpf({.folder = text(taxpayer),
                                       .old_cpf = OLD,
                                       .new_cpf = NEW,
                                       .gain_owners = {{gains[0].row, SON}}});
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(live(taxpayer, OLD), Rows{});
  Rows expected = {"9|" + NEW + "|ANA", "7|" + NEW + "|" + NEW, "7|" + NEW + "|" + SON};
  for (int n : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
    // The fixture's reader shows a field of its own for these tables, blank here.
    expected.insert(std::to_string(n) + "|" + NEW + "|" +
                    (n == 2 || n == 3 || n == 4 || n == 5 || n == 15 ? "" : NEW));
  EXPECT_EQ(live(taxpayer, NEW), expected);
  EXPECT_EQ(history_cpfs(), NEW);

  // The new CPF is taken now, and the old one gone.
  EXPECT_EQ(check_cpf_change(text(taxpayer), "22222222222", NEW),
            cp1252("CPF novo já") + "\xA0" + cp1252(" existente. Não é possível a troca"));
  EXPECT_EQ(check_cpf_change(text(taxpayer), OLD, "44444444444"),
            cp1252("CPF original não encontrado. Confira o número digitado"));
}

TEST_F(CpfChanges, ATableHeldByAnotherProcessStopsTheChangeBeforeIt) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const Rows before = live(taxpayer);
  FolderTables tables(text(taxpayer));
  const std::string gains = tables.path(7);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    dbf::Error error;
    auto held = dbf::Table::open(gains, dbf::Mode::shared, error);
    char c = held ? 'R' : 'F';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'R');
  const sys::Status changed =
      change_cpf({.folder = text(taxpayer), .old_cpf = OLD, .new_cpf = NEW});
  c = 'E';
  (void)!write(done[1], &c, 1);
  waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  ASSERT_FALSE(changed.ok());
  // The whole message, its accents included, as the box shows it.
  EXPECT_EQ(changed.message(),
            cp1252("O arquivo IMP0724.DBF está sendo usado em outro terminal. Nada foi trocado."));
  EXPECT_EQ(live(taxpayer), before);
  EXPECT_EQ(history_cpfs(), OLD);
}

}  // namespace
}  // namespace kv
