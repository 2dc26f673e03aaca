// Tests of the save journal over a real year table: a replacement leaves neither journal
// nor pending mark; a journal that does not describe the table as it is (restored,
// rewritten, another table's) is set aside untouched; a journal that cannot be read, a
// pending mark without a journal, or a journal the table's own mark contradicts, stops
// the table (no pack either) until the user accepts it as it is.
#include "storage/journal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "dbf/table.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAna = "11144477735";
constexpr const char* kBruno = "52998224725";

class Journals : public ::testing::Test, public testing::StorageFixture {
 protected:
  fs::path table_file() const { return taxpayer / "IMP0224.DBF"; }
  fs::path journal_file() const { return taxpayer / "IMP0224.JNL"; }

  // Table 2 of the folder with the given rows (CPF, I1_4), opened alone.
  std::unique_ptr<dbf::Table> table_with(const std::vector<std::pair<const char*, double>>& rows) {
    EXPECT_TRUE(ABERTURA(2, true));
    dbf::Table& t = *areas.current();
    for (const auto& [cpf, value] : rows) {
      EXPECT_TRUE(t.append_blank());
      EXPECT_TRUE(t.write({{"CPF", Value(cpf)}, {"I1_4", Value(value)}}, dbf::Commit::now));
    }
    areas.close_all();
    return reopen();
  }
  std::unique_ptr<dbf::Table> reopen() {
    dbf::Error error;
    auto t = dbf::Table::open(table_file().string(), dbf::Mode::exclusive, error);
    EXPECT_TRUE(t) << error.message;
    return t;
  }
  // (CPF, I1_4) of the visible rows, in row order.
  static std::vector<std::pair<std::string, double>> visible(dbf::Table& t) {
    std::vector<std::pair<std::string, double>> out;
    for (std::int64_t r = 1; r <= t.record_count(); ++r)
      if (t.go_to(r) && !t.deleted())
        out.emplace_back(t.get("CPF").as_text(), t.get("I1_4").as_number());
    return out;
  }
  static std::string joined(const std::vector<sys::Failure>& notices) {
    std::string text;
    for (const auto& n : notices) text += utf8_from_cp1252(n.message) + "\n";
    return text;
  }
  int set_aside_count() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(taxpayer))
      n += e.path().extension() == ".JNX" ? 1 : 0;
    return n;
  }
};

TEST_F(Journals, AReplacementLeavesTheNewRowsAndNeitherJournalNorMark) {
  auto t = table_with({{kAna, 1}, {kBruno, 5}, {kAna, 2}});
  dbf::Error error;
  const std::string copy_path = (taxpayer / "COPIA.DBF").string();
  ASSERT_TRUE(dbf::Table::create(copy_path, table_structure(2)->fields, error));
  auto copy = dbf::Table::open(copy_path, dbf::Mode::exclusive, error);
  for (double v : {7.0, 8.0, 9.0}) {
    ASSERT_TRUE(copy->append_blank());
    ASSERT_TRUE(copy->write({{"CPF", Value(kAna)}, {"I1_4", Value(v)}}, dbf::Commit::now));
  }
  ASSERT_TRUE(t->create_order((taxpayer / "ORDEM.cdx").string(), "CPF"));
  std::vector<sys::Failure> notices;
  ASSERT_TRUE(replace_rows(*t, kAna, *copy, journal_path(t->path()), notices)) << joined(notices);
  EXPECT_EQ(visible(*t), (std::vector<std::pair<std::string, double>>{
                             {kBruno, 5}, {kAna, 7}, {kAna, 8}, {kAna, 9}}));
  EXPECT_FALSE(fs::exists(journal_file()));
  EXPECT_FALSE(t->pending_replacement());
}

// A journal applies only to the table it was written for: a table restored from a
// backup, rewritten since, or another table's journal leaves every row as it is, and the
// journal is kept under another name with a notice naming the table.
TEST_F(Journals, AJournalThatDoesNotDescribeTheTableIsSetAsideUnapplied) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> rows;
    SaveJournal journal;  // table name and stamp filled from the table unless given
    bool rewritten;       // the table was packed after the journal was written
    std::vector<std::int64_t> deleted = {};  // rows marked deleted in the table
    bool pending = true;                     // the table carries the pending mark
  };
  const Case cases[] = {
      {"restored from a backup made before the save: the new rows are not there",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}},
       {.table = {},
        .cpf = kAna,
        .rows_before = 3,
        .new_rows = 2,
        .committed = true,
        .old_rows = {1, 3}},
       false},
      {"restored from a backup whose rows stand elsewhere",
       {{kBruno, 5}, {kAna, 1}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       {.table = {},
        .cpf = kAna,
        .rows_before = 3,
        .new_rows = 2,
        .committed = true,
        .old_rows = {1, 3}},
       false},
      {"rewritten since the journal was written",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       {.table = {},
        .cpf = kAna,
        .rows_before = 3,
        .new_rows = 2,
        .committed = true,
        .old_rows = {1, 3}},
       true},
      {"the journal of another table",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       {.table = "IMP0624.DBF",
        .cpf = kAna,
        .rows_before = 3,
        .new_rows = 2,
        .committed = true,
        .old_rows = {1, 3}},
       false},
      // Before its commit a save has not marked an old row yet: a journal from then over
      // a table whose old rows are gone (a later save of his, a copy of another moment)
      // would delete the rows he has now, 4 and 5.
      {"before the commit, its old rows no longer live",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       {.table = {},
        .cpf = kAna,
        .rows_before = 3,
        .new_rows = 2,
        .committed = false,
        .old_rows = {1, 3}},
       false,
       {1, 3}},
      {"before the commit, one old row no longer live",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       {.table = {},
        .cpf = kAna,
        .rows_before = 3,
        .new_rows = 2,
        .committed = false,
        .old_rows = {1, 3}},
       false,
       {3}},
      {"before the commit, his rows after the count in a table not marked pending",
       {{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}},
       {.table = {},
        .cpf = kAna,
        .rows_before = 3,
        .new_rows = 2,
        .committed = false,
        .old_rows = {1, 3}},
       false,
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    areas.close_all();
    for (const auto& e : fs::directory_iterator(taxpayer)) fs::remove(e.path());
    auto t = table_with(c.rows);
    for (std::int64_t r : c.deleted) ASSERT_TRUE(t->go_to(r) && t->delete_row() && t->commit());
    SaveJournal j = c.journal;
    if (j.table.empty()) j.table = "IMP0224.DBF";
    j.stamp = t->rewrite_stamp();
    ASSERT_TRUE(write_journal(journal_file().string(), j).ok());
    if (c.rewritten) {
      // Bruno's row goes: Ana's rows move up, row 3 is still one of hers.
      ASSERT_TRUE(t->go_to(2) && t->delete_row() && t->commit());
      ASSERT_TRUE(t->pack());
    }
    ASSERT_TRUE(t->set_pending_replacement(c.pending));
    const auto before = visible(*t);
    std::vector<sys::Failure> notices;
    EXPECT_EQ(finish_journal(*t, notices), JournalEnd::set_aside);
    EXPECT_EQ(visible(*t), before);
    EXPECT_FALSE(fs::exists(journal_file()));
    EXPECT_EQ(set_aside_count(), 1);
    EXPECT_NE(joined(notices).find("IMP0224.DBF"), std::string::npos) << joined(notices);
    EXPECT_FALSE(t->pending_replacement());
  }
}

// A journal that cannot be read, or a table marked pending whose journal is gone, may
// hide rows shown twice: the table is not finished, not packed, and keeps its journal
// until the user accepts it as it is.
TEST_F(Journals, AnUnreadableOrMissingJournalStopsTheTableUntilAccepted) {
  struct Case {
    const char* name;
    void (*damage)(const fs::path& journal);
    const char* said;
  };
  const Case cases[] = {
      {"one byte changed",
       [](const fs::path& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekg(20);
         const char c = static_cast<char>(f.get() ^ 1);
         f.seekp(20);
         f.put(c);
       },
       "danificado"},
      {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); },
       "danificado"},
      {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }, "danificado"},
      {"gone", [](const fs::path& p) { fs::remove(p); }, "não foi encontrado"},
      // Something else at its name is not read at all (a folder fails its first read, a
      // FIFO would wait for a writer), and the box names it.
      {"a folder in its place",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "IMP0224.JNL da tabela IMP0224.DBF há uma pasta"},
      {"a FIFO in its place",
       [](const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       },
       "há um arquivo especial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    areas.close_all();
    for (const auto& e : fs::directory_iterator(taxpayer)) fs::remove(e.path());
    // A save of Ana cut after its commit: old rows 1 and 3, new rows 4 and 5.
    auto t = table_with({{kAna, 1}, {kBruno, 5}, {kAna, 2}, {kAna, 8}, {kAna, 9}});
    SaveJournal j{.table = "IMP0224.DBF",
                  .stamp = t->rewrite_stamp(),
                  .cpf = kAna,
                  .rows_before = 3,
                  .new_rows = 2,
                  .committed = true,
                  .old_rows = {1, 3}};
    ASSERT_TRUE(write_journal(journal_file().string(), j).ok());
    ASSERT_TRUE(t->set_pending_replacement(true));
    c.damage(journal_file());
    const auto before = visible(*t);
    std::vector<sys::Failure> notices;
    EXPECT_EQ(finish_journal(*t, notices), JournalEnd::unsure);
    EXPECT_NE(joined(notices).find(c.said), std::string::npos) << joined(notices);
    EXPECT_NE(joined(notices).find("IMP0224.DBF"), std::string::npos) << joined(notices);
    EXPECT_EQ(visible(*t), before);
    EXPECT_FALSE(t->pack());
    EXPECT_EQ(visible(*t), before);
    // Still unsure at the next opening; accepted, the table is used as it is.
    t.reset();
    t = reopen();
    notices.clear();
    EXPECT_EQ(finish_journal(*t, notices), JournalEnd::unsure);
    notices.clear();
    ASSERT_TRUE(accept_table_as_is(*t, notices)) << joined(notices);
    EXPECT_FALSE(fs::exists(journal_file()));
    EXPECT_EQ(finish_journal(*t, notices), JournalEnd::none);
    EXPECT_TRUE(t->pack()) << t->error().message;
    EXPECT_EQ(visible(*t), before);
  }
}

// The append of a cut save stops the process after its 25th new row.
void stop_at_25th_row(const std::string& table, std::int64_t rows) {
  if (table == "IMP0224.DBF" && rows == 25) ::_exit(0);
}
void stop_after_commit(const std::string& table) {
  if (table == "IMP0224.DBF") ::_exit(0);
}

// The table's mark of its cut replacement forged in the header, as a damaged or crafted
// file has it: the stage at byte 14 (1 appending, 2 committed) and the row count before
// the save, plus one, at bytes 20 to 23.
void forge_mark(const fs::path& table, int stage, std::uint32_t rows_before) {
  std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f);
  f.seekp(14);
  f.put(static_cast<char>(stage));
  const std::uint32_t count = rows_before + 1;
  f.seekp(20);
  for (int b = 0; b < 4; ++b) f.put(static_cast<char>((count >> (8 * b)) & 0xFF));
}

// A save of Ana's 40 new rows over her 60 (beside Bruno's 5) killed in a child process,
// in its append or after its commit; then its journal or the table's mark is made to say
// another thing. A journal of another table moment (another rewrite stamp) is set aside
// and the mark leaves Ana as a whole save left her. A journal of this table that the mark
// contradicts (its count off, its stage, the taxpayer whose rows follow the count) stops
// the table: no row deleted or doubled, the journal kept in place, the user told the CPF
// the journal names; accepted as it is, the table keeps the rows the cut left. A mark
// set back to appending after the commit says what a save cut in its append says (the
// journal stays appending until the end): that save is undone, Ana's old rows kept.
TEST_F(Journals, AJournalAndTheTablesMarkThatDisagreeStopTheTable) {
  struct Case {
    const char* name;
    bool after_commit;
    void (*plant)(SaveJournal& j);       // the journal written over the cut save's, if any
    void (*forge)(const fs::path& dbf);  // the header changed after the cut, if any
    JournalEnd end;
    const char* named;   // the CPF the notice names
    double first, last;  // set aside: Ana's visible values afterwards, each once
  };
  const Case cases[] = {
      {"cut in the append, a journal of the table before a rewrite", false,
       [](SaveJournal& j) { ++j.stamp; }, nullptr, JournalEnd::set_aside, kAna, 1, 60},
      {"cut in the append, its journal's state flipped", false,
       [](SaveJournal& j) { j.committed = true; }, nullptr, JournalEnd::unsure, kAna, 0, 0},
      {"cut in the append, another taxpayer's journal", false,
       [](SaveJournal& j) {
         j.cpf = kBruno;
         j.old_rows = {61, 62};
       },
       nullptr, JournalEnd::unsure, kBruno, 0, 0},
      {"cut after the commit, another taxpayer's journal", true,
       [](SaveJournal& j) {
         j.cpf = kBruno;
         j.old_rows = {61, 62};
         j.committed = false;
       },
       nullptr, JournalEnd::unsure, kBruno, 0, 0},
      // The header's count 5 rows short would delete 5 of the old rows, 5 long leave 5.
      {"cut after the commit, the mark's count 5 short", true, nullptr,
       [](const fs::path& p) { forge_mark(p, 2, 55); }, JournalEnd::unsure, kAna, 0, 0},
      {"cut after the commit, the mark's count 5 long", true, nullptr,
       [](const fs::path& p) { forge_mark(p, 2, 70); }, JournalEnd::unsure, kAna, 0, 0},
      // The count on Bruno's first row would delete his rows and leave Ana's doubled.
      {"cut after the commit, the mark's count on another taxpayer's row", true, nullptr,
       [](const fs::path& p) { forge_mark(p, 2, 60); }, JournalEnd::unsure, kAna, 0, 0},
      // The count past the first 15 appended rows would leave them live.
      {"cut in the append, the mark's count inside the new rows", false, nullptr,
       [](const fs::path& p) { forge_mark(p, 1, 80); }, JournalEnd::unsure, kAna, 0, 0},
      {"cut after the commit, the mark's stage back to appending", true, nullptr,
       [](const fs::path& p) { forge_mark(p, 1, 65); }, JournalEnd::finished, kAna, 1, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    areas.close_all();
    for (const auto& e : fs::directory_iterator(taxpayer)) fs::remove_all(e.path());
    std::vector<std::pair<const char*, double>> rows;
    for (int i = 1; i <= 60; ++i) rows.emplace_back(kAna, i);
    for (int i = 1; i <= 5; ++i) rows.emplace_back(kBruno, 1000 + i);
    auto t = table_with(rows);
    ASSERT_TRUE(t->create_order((taxpayer / "ORDEM.cdx").string(), "CPF"));
    t.reset();
    dbf::Error error;
    const std::string copy_path = (taxpayer / "COPIA.DBF").string();
    ASSERT_TRUE(dbf::Table::create(copy_path, table_structure(2)->fields, error));
    {
      auto copy = dbf::Table::open(copy_path, dbf::Mode::exclusive, error);
      for (int i = 1; i <= 40; ++i) {
        ASSERT_TRUE(copy->append_blank());
        ASSERT_TRUE(copy->write({{"CPF", Value(kAna)}, {"I1_4", Value(100.0 + i)}}));
      }
      ASSERT_TRUE(copy->commit());
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(60);
      dbf::Error e;
      auto table = dbf::Table::open(table_file().string(), dbf::Mode::exclusive, e);
      auto copy = dbf::Table::open(copy_path, dbf::Mode::exclusive, e);
      if (!table || !copy || !table->open_order((taxpayer / "ORDEM.cdx").string(), "CPF"))
        ::_exit(2);
      if (c.after_commit)
        set_replacement_stop_hook(stop_after_commit);
      else
        set_append_stop_hook(stop_at_25th_row);
      std::vector<sys::Failure> notices;
      static_cast<void>(replace_rows(*table, kAna, *copy, journal_path(table->path()), notices));
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (c.plant) {
      // The journal the cut save left, as another moment would have it.
      SaveJournal j{
          .table = "IMP0224.DBF", .cpf = kAna, .rows_before = 65, .new_rows = 40, .old_rows = {}};
      for (std::int64_t r = 1; r <= 60; ++r) j.old_rows.push_back(r);
      j.committed = c.after_commit;
      t = reopen();
      j.stamp = t->rewrite_stamp();
      t.reset();
      c.plant(j);
      ASSERT_TRUE(write_journal(journal_file().string(), j).ok());
    }
    if (c.forge) c.forge(table_file());
    t = reopen();
    const auto before = visible(*t);
    std::vector<sys::Failure> notices;
    const std::string other = c.named == std::string(kAna) ? kBruno : kAna;
    if (c.end == JournalEnd::unsure) {
      EXPECT_EQ(finish_journal(*t, notices), JournalEnd::unsure) << joined(notices);
      EXPECT_NE(joined(notices).find(std::string("do CPF ") + c.named), std::string::npos)
          << joined(notices);
      EXPECT_EQ(joined(notices).find(other), std::string::npos) << joined(notices);
      EXPECT_NE(joined(notices).find("IMP0224.DBF"), std::string::npos) << joined(notices);
      EXPECT_EQ(visible(*t), before);
      EXPECT_TRUE(fs::exists(journal_file()));
      EXPECT_EQ(set_aside_count(), 0);
      EXPECT_TRUE(t->pending_replacement());
      // The same at the next opening; accepted, the table keeps the rows the cut left.
      t.reset();
      t = reopen();
      notices.clear();
      EXPECT_EQ(finish_journal(*t, notices), JournalEnd::unsure);
      EXPECT_EQ(visible(*t), before);
      notices.clear();
      ASSERT_TRUE(accept_table_as_is(*t, notices)) << joined(notices);
      EXPECT_EQ(visible(*t), before);
    } else {
      EXPECT_EQ(finish_journal(*t, notices), c.end) << joined(notices);
      if (c.end == JournalEnd::set_aside) {
        EXPECT_NE(joined(notices).find("não foi aplicado"), std::string::npos) << joined(notices);
        EXPECT_NE(joined(notices).find(c.named), std::string::npos) << joined(notices);
      }
      EXPECT_FALSE(t->pending_replacement());
      EXPECT_EQ(set_aside_count(), c.end == JournalEnd::set_aside ? 1 : 0);
      std::vector<std::pair<std::string, double>> expected;
      for (int i = 1; i <= 5; ++i) expected.emplace_back(kBruno, 1000 + i);
      std::vector<std::pair<std::string, double>> ana, bruno;
      for (const auto& row : visible(*t)) (row.first == kAna ? ana : bruno).push_back(row);
      EXPECT_EQ(bruno, expected);
      ASSERT_EQ(ana.size(), static_cast<std::size_t>(c.last - c.first + 1));
      for (std::size_t i = 0; i < ana.size(); ++i) EXPECT_EQ(ana[i].second, c.first + i);
    }
    // Nothing is left for the next opening to change.
    t.reset();
    t = reopen();
    notices.clear();
    EXPECT_EQ(finish_journal(*t, notices), JournalEnd::none) << joined(notices);
  }
}

// A journal set aside over a mark that says its replacement was committed with no new
// row after the count: the table stops, and the notice names the journal kept aside,
// not one "not found".
TEST_F(Journals, AMarkNamingNoNewRowAfterAJournalSetAsideStopsTheTable) {
  auto t = table_with({{kAna, 1}, {kBruno, 5}, {kAna, 2}});
  SaveJournal j{.table = "IMP0224.DBF",
                .stamp = t->rewrite_stamp() + 1,
                .cpf = kAna,
                .rows_before = 3,
                .new_rows = 2,
                .committed = true,
                .old_rows = {1, 3}};
  ASSERT_TRUE(write_journal(journal_file().string(), j).ok());
  t.reset();
  forge_mark(table_file(), 2, 3);
  t = reopen();
  const auto before = visible(*t);
  std::vector<sys::Failure> notices;
  EXPECT_EQ(finish_journal(*t, notices), JournalEnd::unsure);
  EXPECT_EQ(set_aside_count(), 1);
  EXPECT_NE(joined(notices).find(".JNX"), std::string::npos) << joined(notices);
  EXPECT_EQ(joined(notices).find("não foi encontrado"), std::string::npos) << joined(notices);
  EXPECT_EQ(visible(*t), before);
}

}  // namespace
}  // namespace kv
