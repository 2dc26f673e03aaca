// Working copies on a real taxpayer folder: the copy-in takes only the taxpayer's rows,
// the final save and the autosave put his rows back without touching anybody else's, a
// save cut short is finished (or undone) table by table from its journal, the items are
// renumbered, a taxpayer without rural activity keeps his rural rows, the hold and the
// usage log follow the save mode, and the usage clock and clamps keep their rules.
#include "workspace/copies.h"
#include "desk/cycle.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <tuple>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/journal.h"
#include "storage/locks.h"
#include "term/keys.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAna = "11144477735";    // the taxpayer worked on
constexpr const char* kBruno = "52998224725";  // another taxpayer of the folder

class Copies : public test::DeclarationFolderTest {
 protected:
  void add_taxpayer(const char* cpf, const char* name) {
    add(9, {{"CPF", Value(cpf)}, {"NOMECONTR", Value(name)}, {"ESTATUS", Value(2)}});
    add(1, {{"CPF", Value(cpf)}, {"I13_01", Value(100.0)}});
  }
  // (CPF, field) of the visible rows of folder table n in natural order.
  std::vector<std::pair<std::string, Value>> rows(int n, const char* field) {
    std::vector<std::pair<std::string, Value>> out;
    EXPECT_TRUE(ABERTURA(folder_area(n), n != 9)) << n;
    dbf::Table& t = *areas.current();
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1)) out.emplace_back(t.get("CPF").as_text(), t.get(field));
    areas.close(folder_area(n));
    return out;
  }
  std::vector<double> numbers_of(int n, const char* cpf, const char* field) {
    std::vector<double> out;
    for (const auto& [who, v] : rows(n, field))
      if (who == cpf) out.push_back(v.as_number());
    return out;
  }
  // Loads the taxpayer into a declaration of menu code 11, as the selection does.
  void load(Declaration& d, const char* cpf, int kind = 1) {
    d.put("CPF", Value(cpf));
    ASSERT_TRUE(ABERTURA(9));
    seek_found(*areas.current(), Value(cpf));
    ASSERT_TRUE(INIC_VAR(1, kind));
  }
  // Leaves folder table n as a save of `j` cut short leaves it: the journal beside it,
  // naming the table as it is now, and the table marked pending.
  void cut_save(int n, SaveJournal j) {
    areas.close_all();
    dbf::Error error;
    auto t = dbf::Table::open((taxpayer / ("IMP" + STRZERO(n, 2) + "24.DBF")).string(),
                              dbf::Mode::exclusive, error);
    ASSERT_TRUE(t) << error.message;
    j.table = fs::path(t->path()).filename().string();
    j.stamp = t->rewrite_stamp();
    ASSERT_TRUE(write_journal(journal_path(t->path()), j).ok());
    ASSERT_TRUE(t->set_pending_replacement(true));
  }
  std::string hold_of(const char* cpf) {
    std::string hold = "?";
    for (const auto& [who, v] : rows(9, "NUSUAT"))
      if (who == cpf) hold = v.as_text();
    return hold;
  }
  int usage_rows() {
    EXPECT_TRUE(ABERTURA(73));
    int count = 0;
    dbf::Table& t = *areas.current();
    for (t.go_top(); !t.eof(); t.skip(1)) ++count;
    areas.close(73);
    return count;
  }
  // The entries of each order of folder table n, the check finding every order sound.
  std::vector<std::int64_t> order_entries(int n) {
    std::vector<std::int64_t> out;
    EXPECT_TRUE(ABERTURA(folder_area(n), true)) << n;
    dbf::IntegrityReport report;
    EXPECT_TRUE(areas.current()->check_integrity(report)) << n;
    EXPECT_TRUE(report.ok()) << utf8_from_cp850(report.describe());
    for (const auto& o : report.orders) out.push_back(o.entries);
    areas.close(folder_area(n));
    return out;
  }
  // Appends a row to the open working copy of table n.
  void add_to_copy(Declaration& d, int n,
                   const std::vector<std::pair<const char*, Value>>& fields) {
    dbf::Table* t = d.copy(n);
    ASSERT_NE(t, nullptr) << n;
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(d.cpf())));
    for (const auto& [name, value] : fields) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
  }
};

TEST_F(Copies, SaveReplacesOnlyTheTaxpayersRows) {
  add_taxpayer(kAna, "ANA");
  add_taxpayer(kBruno, "BRUNO");
  struct Seed {
    int table;
    const char* field;
    double ana, bruno;  // two rows each
  };
  const Seed seeds[] = {
      {2, "I1_4", 10, 20}, {4, "I7_0", 1, 2}, {6, "I6_3", 3, 4}, {10, "CODDESP", 5, 6}};
  for (const Seed& s : seeds)
    for (int i = 0; i < 2; ++i) {
      add(s.table, {{"CPF", Value(kBruno)}, {s.field, Value(s.bruno + i)}});
      add(s.table, {{"CPF", Value(kAna)}, {s.field, Value(s.ana + i)}});
    }
  std::map<int, std::vector<std::pair<std::string, Value>>> bruno_before;
  for (const Seed& s : seeds)
    for (const auto& r : rows(s.table, s.field))
      if (r.first == kBruno) bruno_before[s.table].push_back(r);

  {
    Declaration d(11);
    load(d, kAna);
    for (const Seed& s : seeds) {
      dbf::Table* copy = d.copy(s.table);
      ASSERT_NE(copy, nullptr);
      int count = 0;
      for (copy->go_top(); !copy->eof(); copy->skip(1)) {
        EXPECT_EQ(copy->get("CPF").as_text(), kAna) << s.table;
        ++count;
      }
      EXPECT_EQ(count, 2) << s.table;
    }
    EXPECT_EQ(hold_of(kAna), "00");
    // One more income row, one payment row fewer.
    add_to_copy(d, 2, {{"I1_4", Value(99.0)}});
    dbf::Table* payments = d.copy(6);
    payments->go_top();
    ASSERT_TRUE(payments->delete_row());
    ASSERT_TRUE(payments->commit());
    ASSERT_TRUE(SALVATUDO(1));
  }
  for (const Seed& s : seeds) {
    std::vector<std::pair<std::string, Value>> bruno_after;
    for (const auto& r : rows(s.table, s.field))
      if (r.first == kBruno) bruno_after.push_back(r);
    ASSERT_EQ(bruno_after.size(), bruno_before[s.table].size()) << s.table;
    for (std::size_t i = 0; i < bruno_after.size(); ++i)
      EXPECT_EQ(bruno_after[i].second.as_number(), bruno_before[s.table][i].second.as_number())
          << s.table;
  }
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{10, 11, 99}));
  EXPECT_EQ(numbers_of(6, kAna, "I6_3").size(), 1u);
  EXPECT_EQ(numbers_of(4, kAna, "I7_0"), (std::vector<double>{10, 20}));  // renumbered
  EXPECT_EQ(hold_of(kAna), "  ");
  EXPECT_EQ(usage_rows(), 1);
  // No journal is left behind.
  for (const auto& entry : fs::directory_iterator(taxpayer))
    EXPECT_NE(UPPER(entry.path().extension().string()), ".JNL") << entry.path();
}

TEST_F(Copies, AutosaveKeepsTheHoldAndTheCopiesOpen) {
  add_taxpayer(kAna, "ANA");
  Declaration d(11);
  load(d, kAna);
  add_to_copy(d, 2, {{"I1_4", Value(7.0)}});
  add_to_copy(d, 4, {{"I7_0", Value(3)}});
  add_to_copy(d, 4, {{"I7_0", Value(9)}});
  // A grid works on the assets copy with a filter while Alt+W saves.
  dbf::Table* assets = d.copy(4);
  ASSERT_TRUE(assets->set_filter("I7_0 > 5"));
  assets->go_top();
  const std::int64_t at = assets->recno();
  areas.select(copy_area(4));
  ASSERT_TRUE(SALVATUDO(0));
  EXPECT_EQ(hold_of(kAna), "00");
  EXPECT_EQ(usage_rows(), 0);
  EXPECT_NE(d.copy(2), nullptr);
  // The very same open copy, its filter and its row.
  EXPECT_EQ(d.copy(4), assets);
  EXPECT_EQ(assets->filter(), "I7_0 > 5");
  EXPECT_EQ(assets->recno(), at);
  EXPECT_EQ(numbers_of(4, kAna, "I7_0"), (std::vector<double>{10, 20}));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{7}));
  // The copies keep working after the autosave: another row, saved again.
  add_to_copy(d, 2, {{"I1_4", Value(8.0)}});
  ASSERT_TRUE(SALVATUDO(1));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{7, 8}));
  EXPECT_EQ(hold_of(kAna), "  ");
}

// The hold a declaration finds decides what its loads and saves write: a free hold or
// this terminal's own (left by a crash) is this terminal's until the final save or the
// leave without saving frees it; over another terminal's hold (the user was warned and
// went on) this terminal takes its own place beside it, NUSUAT still naming the other,
// which stays through every save and the leave, as that terminal still has him open.
TEST_F(Copies, ASaveOrALeaveReleasesOnlyTheHoldOfThisTerminal) {
  struct Case {
    const char* found;   // NUSUAT before the load
    const char* loaded;  // after the load and after an autosave
    const char* left;    // after a final save, or after leaving without saving
  };
  const Case cases[] = {{"  ", "00", "  "}, {"00", "00", "  "}, {"01", "01", "01"}};
  add_taxpayer(kAna, "ANA");
  for (const Case& c : cases) {
    for (const bool save : {true, false}) {
      ASSERT_TRUE(ABERTURA(9));
      ASSERT_TRUE(seek_found(*areas.current(), Value(kAna)));
      ASSERT_TRUE(areas.current()->lock_row());
      ASSERT_TRUE(areas.current()->write({{"NUSUAT", Value(c.found)}}, dbf::Commit::now));
      areas.current()->unlock();
      Declaration d(11);
      load(d, kAna);
      EXPECT_EQ(hold_of(kAna), c.loaded) << c.found;
      EXPECT_TRUE(d.held()) << c.found;
      ASSERT_TRUE(SALVATUDO(0));
      EXPECT_EQ(hold_of(kAna), c.loaded) << c.found;
      if (save) {
        ASSERT_TRUE(SALVATUDO(1));
        EXPECT_EQ(hold_of(kAna), c.left) << c.found;
      } else {
        release_hold();
        EXPECT_EQ(hold_of(kAna), c.left) << c.found;
      }
      EXPECT_FALSE(d.held()) << c.found;
    }
  }
}

TEST_F(Copies, ANewTaxpayerGetsHisMasterRowAtTheSave) {
  add_taxpayer(kBruno, "BRUNO");
  {
    Declaration d(11);
    d.put("PVEZ", Value(true));
    load(d, kAna, 0);
    EXPECT_EQ(hold_of(kAna), "?");  // no master row to hold yet
    d.put("NOMECONTR", Value("ANA NOVA"));
    add_to_copy(d, 4, {{"I7_0", Value(1)}});
    ASSERT_TRUE(SALVATUDO(1));
  }
  EXPECT_EQ(hold_of(kAna), "  ");
  // His marker names him now: a save cut short would have been offered for recovery.
  {
    dbf::Error error;
    auto marker = dbf::Table::open((work / "TMP_0900.DBF").string(), dbf::Mode::exclusive, error);
    ASSERT_TRUE(marker);
    marker->go_top();
    ASSERT_FALSE(marker->eof());
    EXPECT_EQ(marker->get("CPF").as_text(), kAna);
  }
  std::string name;
  for (const auto& [who, v] : rows(9, "NOMECONTR"))
    if (who == kAna) name = TRIM(v.as_text());
  EXPECT_EQ(name, "ANA NOVA");
  EXPECT_EQ(numbers_of(1, kAna, "I13_01").size(), 1u);
  EXPECT_EQ(numbers_of(4, kAna, "I7_0"), (std::vector<double>{10}));
}

// Another terminal (02) saves the taxpayer while he is open here: its rows are written into
// the folder's tables as its save leaves them, and it notes itself beside them.
class OtherTerminal : public Copies {
 protected:
  void saves(const std::string& cpf, const char* table, const char* field, Value value) {
    dbf::Error error;
    auto t = dbf::Table::open((taxpayer / table).string(), dbf::Mode::shared, error);
    ASSERT_TRUE(t) << error.message;
    for (t->go_top(); !t->eof(); t->skip(1)) {
      if (t->get("CPF").as_text() != cpf) continue;
      ASSERT_TRUE(t->lock_row());
      ASSERT_TRUE(t->write({{field, value}}, dbf::Commit::now));
      t->unlock();
      break;
    }
    std::ofstream(taxpayer / ("IMP0924_" + cpf + ".ULT")) << "02\n";
  }
  // A field of the taxpayer's first row in a table file (folder table or working copy).
  Value first(const fs::path& file, const std::string& cpf, const char* field) {
    dbf::Error error;
    auto t = dbf::Table::open(file.string(), dbf::Mode::shared, error);
    EXPECT_TRUE(t) << error.message;
    if (!t) return {};
    for (t->go_top(); !t->eof(); t->skip(1))
      if (!t->deleted() && t->get("CPF").as_text() == cpf) return t->get(field);
    return {};
  }
};

// Whatever each terminal changed reaches the folder or stays in this terminal's copy:
// a table changed only there keeps its rows, one changed only here gets ours, one changed
// on both sides keeps the other's rows in the folder and ours in the copy, and the message
// names the terminal that saved.
TEST_F(OtherTerminal, ASaveLeavesWhatAnotherTerminalSavedMeanwhile) {
  struct Change {
    const char* table;  // the folder table there; the copy's file here (none: a value)
    const char* field;
    Value value;
  };
  struct Case {
    const char* cpf;
    std::vector<Change> there, here;
    double payment, income;      // IMP06 and IMP02 after the save
    const char *name, *address;  // the master row after the save
    std::vector<std::string> message;
  };
  const std::string told = "O terminal 02 salvou este contribuinte depois que ele foi aberto aqui.";
  const std::string kept =
      "Ficaram as linhas que ele salvou em IMP0624, IMP0924, em que nada "
      "foi alterado aqui.";
  const std::string refused =
      "Para não apagar o que ele salvou, não foram gravadas as "
      "alterações feitas aqui em IMP0624, IMP0924.";
  const std::string copies =
      "Elas continuam nas cópias deste terminal: F4 na seleção de "
      "contribuintes as traz de volta, enquanto outra declaração não for "
      "aberta neste terminal.";
  const Change payment_there{"IMP0624.DBF", "I6_4", Value(200.0)};
  const Change address_there{"IMP0924.DBF", "ENDERECO", Value("RUA B")};
  const Change name_here{"NOMECONTR", nullptr, Value("OUTRO NOME")};
  const Case cases[] = {
      // Nobody else saved: what was changed here is written, nothing is told.
      {"11144477735",
       {},
       {{"TMP_0600.DBF", "I6_4", Value(300.0)}, name_here},
       300,
       10,
       "OUTRO NOME",
       "",
       {}},
      // Only the other terminal changed the payment and the address.
      {"52998224725",
       {payment_there, address_there},
       {},
       200,
       10,
       "CONTRIBUINTE",
       "RUA B",
       {told, kept}},
      // The other terminal the payment and the address, this one the income and the name.
      {"12345678909",
       {payment_there, address_there},
       {{"TMP_0200.DBF", "I1_4", Value(30.0)}, name_here},
       200,
       30,
       "OUTRO NOME",
       "RUA B",
       {told, kept}},
      // Both the payment and the address; the name here only.
      {"98765432100",
       {payment_there, address_there},
       {{"TMP_0600.DBF", "I6_4", Value(300.0)}, {"ENDERECO", nullptr, Value("RUA C")}, name_here},
       200,
       10,
       "OUTRO NOME",
       "RUA B",
       {told, refused, copies}},
  };
  for (const Case& c : cases) {
    add_taxpayer(c.cpf, "CONTRIBUINTE");
    add(2, {{"CPF", Value(c.cpf)}, {"I1_4", Value(10.0)}});
    add(6, {{"CPF", Value(c.cpf)}, {"I6_3", Value(1)}, {"I6_4", Value(100.0)}});
    Declaration d(11);
    load(d, c.cpf);
    for (const Change& ch : c.there) saves(c.cpf, ch.table, ch.field, ch.value);
    for (const Change& ch : c.here) {
      if (!ch.field) {
        d.put(ch.table, ch.value);
        continue;
      }
      dbf::Table* copy = d.copy(std::stoi(std::string(ch.table).substr(4, 2)));
      ASSERT_NE(copy, nullptr) << c.cpf;
      copy->go_top();
      ASSERT_TRUE(copy->write({{ch.field, ch.value}}, dbf::Commit::now)) << c.cpf;
    }
    ASSERT_TRUE(save_tables(1, nullptr, d.notices())) << c.cpf;
    EXPECT_TRUE(d.notices().empty()) << c.cpf;
    std::vector<std::string> message;
    for (const std::string& line : d.take_other_saves()) message.push_back(utf8_from_cp1252(line));
    EXPECT_EQ(message, c.message) << c.cpf;
    EXPECT_EQ(numbers_of(6, c.cpf, "I6_4"), (std::vector<double>{c.payment})) << c.cpf;
    EXPECT_EQ(numbers_of(2, c.cpf, "I1_4"), (std::vector<double>{c.income})) << c.cpf;
    EXPECT_EQ(TRIM(first(taxpayer / "IMP0924.DBF", c.cpf, "NOMECONTR").as_text()), c.name) << c.cpf;
    EXPECT_EQ(TRIM(first(taxpayer / "IMP0924.DBF", c.cpf, "ENDERECO").as_text()), c.address)
        << c.cpf;
    EXPECT_EQ(hold_of(c.cpf), "  ") << c.cpf;
    // What was typed here stays in the copies and the marker.
    d.close_copies();
    for (const Change& ch : c.here) {
      const fs::path file = work / (ch.field ? ch.table : "TMP_0900.DBF");
      const char* field = ch.field ? ch.field : ch.table;
      EXPECT_EQ(TRIM(display_text(first(file, c.cpf, field))), TRIM(display_text(ch.value)))
          << c.cpf;
    }
  }
}

// The recovery of copies left by a program that stopped compares with what the folder
// held when they were taken: a payment another terminal saved since is not written over by
// the one typed here, which stays in the copy; the income typed here is saved.
TEST_F(OtherTerminal, ARecoveryComparesWithWhatItsCopiesWereTakenFrom) {
  add_taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(10.0)}});
  add(6, {{"CPF", Value(kAna)}, {"I6_3", Value(1)}, {"I6_4", Value(100.0)}});
  {
    Declaration d(11);
    load(d, kAna);
    for (const auto& [table, field, value] :
         {std::tuple{6, "I6_4", 300.0}, std::tuple{2, "I1_4", 30.0}}) {
      dbf::Table* copy = d.copy(table);
      ASSERT_NE(copy, nullptr);
      copy->go_top();
      ASSERT_TRUE(copy->write({{field, Value(value)}}, dbf::Commit::now));
    }
    // The program stops here: copies closed, nothing saved.
  }
  saves(kAna, "IMP0624.DBF", "I6_4", Value(200.0));
  Declaration d(11);
  d.put("LRECUPERA", Value(true));
  load(d, kAna);
  ASSERT_TRUE(save_tables(1, nullptr, d.notices()));
  EXPECT_EQ(numbers_of(6, kAna, "I6_4"), (std::vector<double>{200}));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{30}));
  const std::vector<std::string> message = d.take_other_saves();
  ASSERT_EQ(message.size(), 3u);
  EXPECT_EQ(utf8_from_cp1252(message[1]),
            "Para não apagar o que ele salvou, não foram gravadas as alterações feitas aqui em "
            "IMP0624.");
  d.close_copies();
  EXPECT_EQ(first(work / "TMP_0600.DBF", kAna, "I6_4").as_number(), 300);
}

// Saved again and again, the taxpayer's old rows stay in the table marked deleted until
// the folder is reorganised, but not in its orders: every later seek for him lands on
// his rows in use, so a save costs what the first one did.
TEST_F(Copies, RepeatedSavesLeaveOnlyTheRowsInUseInTheOrders) {
  add_taxpayer(kAna, "ANA");
  add_taxpayer(kBruno, "BRUNO");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(10.0)}});
  add(2, {{"CPF", Value(kBruno)}, {"I1_4", Value(20.0)}});
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(11.0)}});
  const std::vector<std::int64_t> before = order_entries(2);
  ASSERT_FALSE(before.empty());
  for (std::int64_t e : before) EXPECT_EQ(e, 3);
  for (int save = 0; save < 5; ++save) {
    Declaration d(11);
    load(d, kAna);
    if (save == 4) add_to_copy(d, 2, {{"I1_4", Value(12.0)}});
    ASSERT_TRUE(SALVATUDO(1)) << save;
  }
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{10, 11, 12}));
  EXPECT_EQ(numbers_of(2, kBruno, "I1_4"), (std::vector<double>{20}));
  EXPECT_EQ(order_entries(2), std::vector<std::int64_t>(before.size(), 4));
  for (std::int64_t e : order_entries(1)) EXPECT_EQ(e, 2);  // the two totals rows
}

// The save's stop between the steps of a replacement: the process ends there.
void end_at_income_table(const std::string& table) {
  if (UPPER(table) == "IMP0224.DBF") ::_exit(0);
}

// A save killed after the income table's new rows are on the disk and its journal says
// so, before his old rows are marked: the next start finishes it with the new rows, and
// the orders hold the rows in use only.
TEST_F(Copies, ASaveKilledBetweenItsStepsRecoversToTheNewRows) {
  add_taxpayer(kAna, "ANA");
  add_taxpayer(kBruno, "BRUNO");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(10.0)}});
  add(2, {{"CPF", Value(kBruno)}, {"I1_4", Value(20.0)}});
  areas.close_all();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(60);  // a child stopped by a question ends instead of hanging the test
    Declaration d(11);
    d.put("CPF", Value(kAna));
    if (!ABERTURA(9)) ::_exit(2);
    seek_found(*areas.current(), Value(kAna));
    if (!INIC_VAR(1, 1)) ::_exit(3);
    dbf::Table* income = d.copy(2);
    if (!income || !income->append_blank() || !income->put("CPF", Value(kAna)) ||
        !income->put("I1_4", Value(99.0)) || !income->commit())
      ::_exit(4);
    set_replacement_stop_hook(end_at_income_table);
    static_cast<void>(SALVATUDO(1));
    ::_exit(5);  // the save went past the stop
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(fs::exists(taxpayer / "IMP0224.JNL"));
  Notices notices;
  finish_interrupted_saves(notices);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(fs::exists(taxpayer / "IMP0224.JNL"));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{10, 99}));
  EXPECT_EQ(numbers_of(2, kBruno, "I1_4"), (std::vector<double>{20}));
  for (std::int64_t e : order_entries(2)) EXPECT_EQ(e, 3);
}

// A save cut short between its steps leaves a journal; the next opening of the table
// (here the next copy-in) finishes it one way or the other, and never touches a row of
// another taxpayer.
TEST_F(Copies, AnInterruptedReplacementEndsWithTheOldRowsOrTheNewOnes) {
  struct Row {
    const char* cpf;
    double value;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;  // the table as the cut save left it, rows 1, 2, 3 ...
    bool committed;
    int rows_before;
    int new_rows;
    std::vector<std::int64_t> old_rows;
    std::vector<double> ana, bruno;  // what stays visible
  };
  const Case cases[] = {
      {"cut before the commit: old rows",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       false,
       3,
       2,
       {1, 3},
       {1, 2},
       {5}},
      {"cut after the commit: new rows",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       true,
       3,
       2,
       {1, 3},
       {8, 9},
       {5}},
      {"another station appended after the cut",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kBruno, 6}},
       false,
       3,
       2,
       {1, 3},
       {1, 2},
       {5, 6}},
      {"another program rewrote the table after the cut: the journal is set aside",
       {{kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       true,
       2,
       2,
       {1, 2},
       {2, 8, 9},
       {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    areas.close_all();
    for (const auto& entry : fs::directory_iterator(taxpayer)) fs::remove(entry.path());
    add_taxpayer(kAna, "ANA");
    add_taxpayer(kBruno, "BRUNO");
    for (const Row& r : c.rows) add(2, {{"CPF", Value(r.cpf)}, {"I1_4", Value(r.value)}});
    cut_save(2, {.table = {},
                 .cpf = kAna,
                 .rows_before = c.rows_before,
                 .new_rows = c.new_rows,
                 .committed = c.committed,
                 .old_rows = c.old_rows});
    Declaration d(11);
    load(d, kAna);
    EXPECT_FALSE(fs::exists(taxpayer / "IMP0224.JNL"));
    EXPECT_EQ(numbers_of(2, kAna, "I1_4"), c.ana);
    EXPECT_EQ(numbers_of(2, kBruno, "I1_4"), c.bruno);
    // The rows the finish marked left the orders with their marks.
    for (std::int64_t e : order_entries(2))
      EXPECT_EQ(e, static_cast<std::int64_t>(c.ana.size() + c.bruno.size()));
  }
}

TEST_F(Copies, TheCycleStartFinishesAnInterruptedSave) {
  add_taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(1.0)}});
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(8.0)}});
  cut_save(2, {.table = {},
               .cpf = kAna,
               .rows_before = 1,
               .new_rows = 1,
               .committed = true,
               .old_rows = {1}});
  Notices notices;
  finish_interrupted_saves(notices);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(fs::exists(taxpayer / "IMP0224.JNL"));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{8}));
}

TEST_F(Copies, AssetsAreRenumberedByTens) {
  struct Case {
    std::vector<double> numbers;
    std::vector<double> stored;  // the first and last few after the save
    std::size_t check_from;
  };
  std::vector<double> thousand;
  for (int i = 1; i <= 1001; ++i) thousand.push_back(i);
  std::vector<double> thousand_stored;
  for (int i = 1; i <= 999; ++i) thousand_stored.push_back(i * 10.0);
  thousand_stored.push_back(1000);
  thousand_stored.push_back(1001);
  const Case cases[] = {
      {{30, 5, 7}, {10, 20, 30}, 0},
      {thousand, thousand_stored, 0},
  };
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(taxpayer)) fs::remove(entry.path());
    add_taxpayer(kAna, "ANA");
    {
      Declaration d(11);
      load(d, kAna);
      for (double n : c.numbers) {
        dbf::Table* t = d.copy(4);
        ASSERT_TRUE(t->append_blank());
        ASSERT_TRUE(t->put("CPF", Value(kAna)));
        ASSERT_TRUE(t->put("I7_0", Value(n)));
      }
      ASSERT_TRUE(d.copy(4)->commit());
      ASSERT_TRUE(SALVATUDO(1));
    }
    std::vector<double> stored = numbers_of(4, kAna, "I7_0");
    std::sort(stored.begin(), stored.end());
    std::vector<double> expected = c.stored;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected) << c.numbers.size() << " assets";
  }
}

TEST_F(Copies, ATaxpayerWithoutRuralActivityKeepsHisRuralRows) {
  add_taxpayer(kAna, "ANA");
  add(16, {{"CPF", Value(kAna)}, {"ATV_BRASIL", Value("S")}, {"I2R_00", Value(1)}});
  add(21, {{"CPF", Value(kAna)}, {"NRO_BANCO", Value("001")}});
  {
    Declaration d(11);
    load(d, kAna);
    EXPECT_EQ(TRIM(d.text("TEMRURAL")), "");
    // Whatever happens to the copies of the rural tables is not saved.
    d.copy(16)->go_top();
    ASSERT_TRUE(d.copy(16)->delete_row());
    ASSERT_TRUE(d.copy(16)->commit());
    ASSERT_TRUE(SALVATUDO(1));
  }
  EXPECT_EQ(numbers_of(16, kAna, "I2R_00"), (std::vector<double>{1}));
  EXPECT_EQ(rows(21, "NRO_BANCO").size(), 1u);
}

TEST_F(Copies, RecoveryLoadsTheCopiesLeftOnDisk) {
  add_taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(1.0)}});
  {
    Declaration d(11);
    load(d, kAna);
    add_to_copy(d, 2, {{"I1_4", Value(2.0)}});
    // The program stops here: copies closed, nothing saved.
  }
  EXPECT_EQ(hold_of(kAna), "00");
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{1}));
  Declaration d(11);
  d.put("LRECUPERA", Value(true));
  load(d, kAna);
  std::vector<double> in_copy;
  dbf::Table* income = d.copy(2);
  ASSERT_NE(income, nullptr);
  for (income->go_top(); !income->eof(); income->skip(1))
    in_copy.push_back(income->get("I1_4").as_number());
  EXPECT_EQ(in_copy, (std::vector<double>{1, 2}));
  EXPECT_EQ(TRIM(d.text("NOMECONTR")), "ANA");
  ASSERT_TRUE(SALVATUDO(1));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{1, 2}));
}

TEST_F(Copies, UsageClockAndClamps) {
  add_taxpayer(kAna, "ANA");
  Declaration d(11);
  load(d, kAna);
  struct ClockCase {
    double start, end_hour, used_before, expected;
  };
  const ClockCase clock_cases[] = {
      {10 * 3600, 10.5, 0, 1800},
      {10 * 3600, 10.5, 600, 2400},
      {86000, 0.1, 0, 360 - 86000 + 86399},  // past midnight
  };
  for (const ClockCase& c : clock_cases) {
    scoped.clock().set(DATE(), static_cast<std::int64_t>(c.end_hour * 3600 * 1000));
    d.put("INI_DECLA", Value(c.start));
    d.put("TEM_USO", Value(c.used_before));
    EXPECT_DOUBLE_EQ(VETEMPO(1), c.expected) << c.start;
  }
  struct ClampCase {
    const char* name;
    double value, stored;
  };
  const ClampCase clamps[] = {
      {"INDGAS", 1500, 999},    {"INDGAS", 999.995, 999.995},
      {"INDGAS", -150, -99.99}, {"SALDO", -1e9, -99999999.99},
      {"SALDO", -5, -5},
  };
  for (const ClampCase& c : clamps) {
    d.put(c.name, Value(c.value));
    VE_LIM_NEG();
    EXPECT_DOUBLE_EQ(d.number(c.name), c.stored) << c.name << " " << c.value;
  }
}

TEST_F(Copies, ADamagedWorkingCopyStopsTheRecoveryAndLosesNothing) {
  add_taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(1.0)}});
  {
    Declaration d(11);
    load(d, kAna);
  }
  // The crash left the income copy as a few bytes of nothing.
  { std::ofstream(work / "TMP_0200.DBF", std::ios::trunc) << "x"; }
  Declaration d(11);
  d.put("LRECUPERA", Value(true));
  d.put("CPF", Value(kAna));
  device.key(K_ENTER);
  EXPECT_FALSE(INIC_VAR(1, 1));
  EXPECT_NE(last_box(), "");
  EXPECT_EQ(d.copy(1), nullptr);  // nothing half loaded stays open
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{1}));
  // Loading him from the folder instead replaces the damaged copy.
  d.put("LRECUPERA", Value(false));
  load(d, kAna);
  ASSERT_NE(d.copy(2), nullptr);
  d.copy(2)->go_top();
  EXPECT_EQ(d.copy(2)->get("I1_4").as_number(), 1);
}

TEST_F(Copies, AMasterRowLockedElsewhereFailsTheSaveAndKeepsEverything) {
  add_taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(1.0)}});
  Declaration d(11);
  load(d, kAna);
  add_to_copy(d, 2, {{"I1_4", Value(2.0)}});
  // Another station holds the master row.
  dbf::Error error;
  auto other = dbf::Table::open(areas.at(9)->path(), dbf::Mode::shared, error);
  ASSERT_TRUE(other);
  other->go_top();
  ASSERT_TRUE(other->lock_row());
  for (int i = 0; i < 20; ++i) device.key(K_ENTER);
  EXPECT_FALSE(SALVATUDO(1));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{1}));
  EXPECT_EQ(hold_of(kAna), "00");
  other->unlock();
  // The copies are as they were: a later save succeeds with the new row.
  ASSERT_NE(d.copy(2), nullptr);
  ASSERT_TRUE(SALVATUDO(1));
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{1, 2}));
}

TEST_F(Copies, TheSaveComputesTheMastersSummaryCounters) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<const char*, Value>>> monthly, gains;
    std::vector<std::pair<const char*, double>> master;  // expected in the master row
  };
  const Case cases[] = {
      // January and May short paid, March paid in full: the save corrects the months
      // (DFCLEAO is checked against the corrected column below).
      {"monthly tax in two months",
       {{{"I2_101", Value(4000.0)},
         {"I2_103", Value(4000.0)},
         {"I2_503", Value(263.87)},
         {"I2_105", Value(5000.0)},
         {"I2_505", Value(100.0)}}},
       {},
       {{"NRCLEAO", 2}, {"NRGCAPIT", 0}, {"NRRVARIV", 0}}},
      {"a gain with tax still due in May",
       {},
       {{{"TIPO_BEM", Value(1)},
         {"VAL_ALI", Value(100.0)},
         {"CUS_ATUAL", Value(50.0)},
         {"VAL_TRIBU", Value(10.0)},
         {"IMP_DEV05", Value(30.0)},
         {"IMP_PAG05", Value(10.0)}}},
       {{"NRGCAPIT", 1}, {"DFGCAPIT", 20}}},
      {"a gain needing attention without tax due",
       {},
       {{{"TIPO_BEM", Value(1)}, {"VAL_ALI", Value(40.0)}, {"CUS_ATUAL", Value(50.0)}}},
       {{"NRGCAPIT", -1}, {"DFGCAPIT", 0}}},
      {"variable income: line 25 less line 26",
       {},
       {{{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(25)}, {"REC_MES02", Value(40.0)}},
        {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(26)}, {"REC_MES02", Value(10.0)}},
        {{"TIPO_BEM", Value(4)},
         {"RVAR_NRO", Value(25)},
         {"DAY_TRADE", Value("1")},
         {"REC_MES03", Value(99.0)}}},
       {{"NRRVARIV", 1}, {"DFRVARIV", 30}, {"NRGCAPIT", 0}}},
      {"variable income all offset",
       {},
       {{{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(25)}, {"REC_MES02", Value(10.0)}},
        {{"TIPO_BEM", Value(4)}, {"RVAR_NRO", Value(27)}, {"REC_MES02", Value(10.0)}}},
       {{"NRRVARIV", -1}, {"DFRVARIV", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    areas.close_all();
    for (const auto& entry : fs::directory_iterator(taxpayer)) fs::remove(entry.path());
    add_taxpayer(kAna, "ANA");
    double paid = 0, due = 0;
    {
      Declaration d(11);
      load(d, kAna);
      for (const auto& row : c.monthly) add_to_copy(d, 12, row);
      for (const auto& row : c.gains) add_to_copy(d, 7, row);
      d.put("I13_27", Value(5.0));
      d.put("I13_28", Value(2.0));
      d.put("I13_35", Value(9.0));
      d.put("I13_34", Value(4.0));
      ASSERT_TRUE(SALVATUDO(1));
      // The save recomputes the declaration first; the master keeps the lines it computed:
      // tax paid (I13_27 + I13_28) and tax due less the reduction (I13_35 - I13_34).
      paid = d.number("I13_27") + d.number("I13_28");
      due = d.number("I13_35") - d.number("I13_34");
    }
    for (const auto& [field, expected] : c.master) {
      const std::vector<double> v = numbers_of(9, kAna, field);
      ASSERT_EQ(v.size(), 1u) << field;
      EXPECT_DOUBLE_EQ(v[0], expected) << field;
    }
    EXPECT_EQ(numbers_of(9, kAna, "I13_27"), (std::vector<double>{paid}));
    EXPECT_EQ(numbers_of(9, kAna, "I13_35"), (std::vector<double>{due}));
    if (!c.monthly.empty()) {
      const double january = numbers_of(12, kAna, "I2_701").at(0),
                   may = numbers_of(12, kAna, "I2_705").at(0);
      EXPECT_GT(january, 263.87);
      EXPECT_GT(may, 254.47);
      EXPECT_EQ(numbers_of(12, kAna, "I2_703"), (std::vector<double>{0}));
      EXPECT_NEAR(numbers_of(9, kAna, "DFCLEAO").at(0), january + may, 0.005);
    }
  }
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The copy-in and copy-out without the desk: what they have to tell comes back as
// notices, and nothing reaches the screen.
class QuietCopies : public Copies {};

TEST_F(QuietCopies, ALoadThatFailsTellsByNoticesAndShowsNothing) {
  add_taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(1.0)}});
  {
    Declaration d(11);
    load(d, kAna);
  }
  put_value(var::CTEXT1, Value(""));
  // A damaged income copy stops a recovery.
  { std::ofstream(work / "TMP_0200.DBF", std::ios::trunc) << "x"; }
  {
    Declaration d(11);
    d.put("LRECUPERA", Value(true));
    d.put("CPF", Value(kAna));
    Notices notices;
    EXPECT_FALSE(load_declaration(1, notices));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].message, "");
    EXPECT_EQ(d.copy(1), nullptr);
  }
  // Another terminal holding the income table stops a load from the folder at once.
  {
    dbf::Error error;
    auto other = dbf::Table::open((taxpayer / "IMP0224.DBF").string(), dbf::Mode::exclusive, error);
    ASSERT_TRUE(other) << error.message;
    Declaration d(11);
    d.put("CPF", Value(kAna));
    ASSERT_TRUE(ABERTURA(9));
    Notices notices;
    EXPECT_FALSE(load_declaration(1, notices));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].message.find("IMP0224.DBF"), std::string::npos) << notices[0].message;
    EXPECT_EQ(d.copy(1), nullptr);
  }
  EXPECT_EQ(last_box(), "");
  EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{1}));
}

// A recovery reads its working copies with the engine's checks: an income copy whose
// header counts fewer rows than it holds (so it would be recovered, then saved, short)
// or more than it holds stops the recovery with a notice naming it, and the folder's
// rows stay as they were.
TEST_F(QuietCopies, ARecoveryStopsAtAWorkingCopyWhoseRowCountIsDamaged) {
  add_taxpayer(kAna, "ANA");
  for (double v : {1.0, 2.0, 3.0}) add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(v)}});
  for (const std::uint8_t count : {1, 9}) {
    SCOPED_TRACE(count);
    {
      Declaration d(11);
      load(d, kAna);
    }
    {
      std::fstream f(work / "TMP_0200.DBF", std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(4);
      f.put(static_cast<char>(count));
    }
    Declaration d(11);
    d.put("LRECUPERA", Value(true));
    d.put("CPF", Value(kAna));
    Notices notices;
    EXPECT_FALSE(load_declaration(1, notices));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].message.find("TMP_0200.DBF"), std::string::npos) << notices[0].message;
    EXPECT_EQ(d.copy(2), nullptr);
    EXPECT_EQ(numbers_of(2, kAna, "I1_4"), (std::vector<double>{1, 2, 3}));
  }
}

// A batch loads taxpayer after taxpayer into scratch copies of their own names, the
// folder's tables kept open between the loads: each load holds exactly its taxpayer's
// rows, ordered by the copy's key at their first use, and the window's copies (what the
// recovery loads) are left as they were.
TEST_F(QuietCopies, ABatchLoadsIntoItsOwnCopiesAndLeavesTheWindowsCopies) {
  add_taxpayer(kAna, "ANA");
  add_taxpayer(kBruno, "BRUNO");
  add(4, {{"CPF", Value(kAna)}, {"I7_0", Value(30.0)}});
  add(4, {{"CPF", Value(kAna)}, {"I7_0", Value(10.0)}});
  add(4, {{"CPF", Value(kBruno)}, {"I7_0", Value(20.0)}});
  add(2, {{"CPF", Value(kBruno)}, {"I1_4", Value(5.0)}});
  {
    Declaration d(11);
    load(d, kAna);
  }
  const fs::path window_assets = work / "TMP_0400.DBF";
  ASSERT_TRUE(fs::exists(window_assets));
  const auto window_size = fs::file_size(window_assets);

  BatchTables tables;
  const auto items = [](Declaration& d) {
    std::vector<double> out;
    dbf::Table* t = d.copy(4);
    EXPECT_NE(t, nullptr);
    if (!t) return out;
    for (t->go_top(); !t->eof(); t->skip(1)) out.push_back(t->get("I7_0").as_number());
    return out;
  };
  struct Case {
    const char* cpf;
    std::vector<double> items;
    std::size_t income_rows;
  };
  for (const Case& c : {Case{kAna, {10, 30}, 0}, Case{kBruno, {20}, 1}, Case{kAna, {10, 30}, 0}}) {
    Declaration d(51);
    d.put("CPF", Value(c.cpf));
    ASSERT_TRUE(ABERTURA(9));
    seek_found(*areas.current(), Value(c.cpf));
    Notices notices;
    ASSERT_TRUE(load_declaration(1, tables, notices)) << c.cpf;
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(d.number("I13_01"), 100) << c.cpf;
    EXPECT_EQ(items(d), c.items) << c.cpf;
    dbf::Table* income = d.copy(2);
    ASSERT_NE(income, nullptr);
    EXPECT_EQ(static_cast<std::size_t>(income->record_count()), c.income_rows) << c.cpf;
    EXPECT_TRUE(fs::exists(work / "TMB_0400.DBF"));
  }
  EXPECT_EQ(fs::file_size(window_assets), window_size);
  EXPECT_EQ(hold_of(kAna), "00") << "the window's load holds; no batch load releases it";
  EXPECT_EQ(last_box(), "");
}

// A master row another terminal keeps locked stops the save with the lock's notice, and
// nothing reaches the screen.
TEST_F(QuietCopies, ARowAnotherTerminalHoldsStopsTheSaveWithANotice) {
  add_taxpayer(kAna, "ANA");
  Declaration d(11);
  d.put("CPF", Value(kAna));
  ASSERT_TRUE(ABERTURA(9));
  Notices notices;
  ASSERT_TRUE(load_declaration(1, notices));
  ASSERT_TRUE(notices.empty());
  dbf::Error error;
  auto other = dbf::Table::open((taxpayer / "IMP0924.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(other) << error.message;
  ASSERT_TRUE(other->go_to(1));
  ASSERT_EQ(other->get("CPF").as_text(), kAna);
  ASSERT_TRUE(other->lock_row());
  EXPECT_FALSE(save_tables(0, nullptr, notices));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].message.find("Registro n"), std::string::npos) << notices[0].message;
  EXPECT_EQ(last_box(), "");
  other->unlock();
  // Free again, the same save goes through.
  notices.clear();
  EXPECT_TRUE(save_tables(0, nullptr, notices));
  EXPECT_TRUE(notices.empty());
}

std::vector<int> tables_written;
void note_table(int table) { tables_written.push_back(table); }

TEST_F(QuietCopies, TheStopHookSeesEveryTableTheSaveWritesInOrder) {
  add_taxpayer(kAna, "ANA");
  add(2, {{"CPF", Value(kAna)}, {"I1_4", Value(1.0)}});
  Declaration d(11);
  Notices notices;
  d.put("CPF", Value(kAna));
  ASSERT_TRUE(ABERTURA(9));
  ASSERT_TRUE(load_declaration(1, notices));
  tables_written.clear();
  set_save_stop_hook(note_table);
  const bool saved = save_tables(0, nullptr, notices);
  set_save_stop_hook(nullptr);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(notices.empty());
  // No rural activity: of the rural tables only 20 is written; the master row (9) is
  // written after the tables, and table 13 has no copy.
  const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 14, 20};
  EXPECT_EQ(tables_written, expected);
  EXPECT_EQ(last_box(), "");
}

// The master row as another station reads it from the file, seen from the stop hook.
std::string master_file;
std::vector<std::pair<std::string, std::string>> master_seen;  // (name, hold) per table
void read_master(int) {
  dbf::Error error;
  auto t = dbf::Table::open(master_file, dbf::Mode::shared, error);
  ASSERT_TRUE(t) << error.message;
  t->go_top();
  master_seen.emplace_back(TRIM(t->get("NOMECONTR").as_text()), t->get("NUSUAT").as_text());
}

// The final save writes the master row once, after its last table: until then the file
// keeps the row as it was, held by this terminal, so a save cut at any table leaves him
// held for the recovery; the one write then takes the new values and frees him.
TEST_F(QuietCopies, TheFinalSaveWritesTheMasterRowOnceAfterItsLastTable) {
  add_taxpayer(kAna, "ANA");
  Declaration d(11);
  Notices notices;
  d.put("CPF", Value(kAna));
  ASSERT_TRUE(ABERTURA(9));
  ASSERT_TRUE(load_declaration(1, notices));
  d.put("NOMECONTR", Value("ANA MARIA"));
  master_file = areas.at(9)->path();
  master_seen.clear();
  set_save_stop_hook(read_master);
  const bool saved = save_tables(1, nullptr, notices);
  set_save_stop_hook(nullptr);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(notices.empty());
  ASSERT_FALSE(master_seen.empty());
  for (const auto& seen : master_seen)
    EXPECT_EQ(seen, std::make_pair(std::string("ANA"), std::string("00")));
  read_master(0);
  EXPECT_EQ(master_seen.back(), std::make_pair(std::string("ANA MARIA"), std::string("  ")));
  EXPECT_FALSE(d.held());
}

}  // namespace
}  // namespace kv
