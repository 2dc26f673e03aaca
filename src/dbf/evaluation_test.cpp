// Keys, filters and row conditions that compile but fail on some rows (UPPER of a number
// past the first row): every operation reports Fault::expression with a readable CP850
// message, no exception leaves the engine, and nothing is half written (no bag, no
// copy, no appended row, the previous order and its key kept).
#include <filesystem>
#include <functional>

#include "dbf/test_support.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

// Evaluates on the blank row and on row 1, fails from row 2 on.
constexpr std::string_view kBadKey = "IIF(N>1,UPPER(N),C)";
constexpr std::string_view kBadCondition = "IIF(N>1,UPPER(N)='A',.T.)";

bool throws_past_first(const RowView& row) {
  if (row.field(1).as_number() > 1) throw RtError("Erro de argumento em UPPER: esperado caractere");
  return true;
}

class FailingRows : public ::testing::Test {
 protected:
  void SetUp() override {
    table = testing::make_table(dir.file("T.DBF"), {{"C", 'C', 10}, {"N", 'N', 5}}, Mode::shared);
    ASSERT_TRUE(table);
    for (int n = 1; n <= 3; ++n) testing::add_row(*table, {std::string(1, char('a' + n - 1)), n});
    ASSERT_TRUE(table->create_order(dir.file("BYNAME"), "C"));
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
  void expect_expression_fault(const Table& t, std::string_view what) {
    EXPECT_EQ(t.error().fault, Fault::expression) << what;
    EXPECT_NE(t.error().message.find(cp850("esperado caractere")), std::string::npos)
        << what << ": " << t.error().message;
  }
  TempDir dir;
  std::unique_ptr<Table> table;
};

TEST_F(FailingRows, OrdersAreNotBuiltAndTheOldOneStays) {
  struct Case {
    const char* what;
    std::function<bool(Table&)> run;
    const char* bag;  // the file that must not appear
  };
  const Case cases[] = {
      {"new bag", [&](Table& t) { return t.create_order(dir.file("NEW"), kBadKey); }, "NEW.cdx"},
      {"open_order", [&](Table& t) { return t.open_order(dir.file("OPENED"), kBadKey); },
       "OPENED.cdx"},
      {"bag in use", [&](Table& t) { return t.create_order(dir.file("BYNAME"), kBadKey); },
       nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.run(*table)) << c.what;
    expect_expression_fault(*table, c.what);
    if (c.bag) {
      EXPECT_FALSE(exists(c.bag)) << c.what;
    }
    EXPECT_EQ(table->order_count(), 1) << c.what;
    EXPECT_EQ(table->order_key(), "C") << c.what;
  }
  // The order in use still finds rows after the failed rebuild of its bag.
  EXPECT_TRUE(table->seek(Value("b")));
  EXPECT_TRUE(table->found());
  EXPECT_EQ(table->recno(), 2);
  EXPECT_EQ(testing::walk(*table), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(FailingRows, BulkOperationsFailAndWriteNothing) {
  auto source = testing::make_table(dir.file("SRC.DBF"), {{"C", 'C', 10}, {"N", 'N', 5}});
  ASSERT_TRUE(source);
  for (int n = 1; n <= 3; ++n) testing::add_row(*source, {"x", n});
  source.reset();
  int acted = 0;
  struct Case {
    const char* what;
    std::function<bool(Table&)> run;
    const char* file;  // the output that must not appear
  };
  const Case cases[] = {
      {"copy_to where", [&](Table& t) { return t.copy_to(dir.file("OUT1.DBF"), kBadCondition); },
       "OUT1.DBF"},
      {"copy_to while code",
       [&](Table& t) {
         return t.go_top() && t.copy_to(dir.file("OUT2.DBF"), {}, throws_past_first);
       },
       "OUT2.DBF"},
      {"delimited",
       [&](Table& t) { return t.copy_delimited(dir.file("OUT.TXT"), {}, kBadCondition); },
       "OUT.TXT"},
      {"each", [&](Table& t) { return t.each([&] { return ++acted > 0; }, kBadCondition); },
       nullptr},
      {"append_from expression",
       [&](Table& t) { return t.append_from(dir.file("SRC.DBF"), kBadCondition); }, nullptr},
      {"append_from code",
       [&](Table& t) { return t.append_from(dir.file("SRC.DBF"), throws_past_first); }, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.run(*table)) << c.what;
    expect_expression_fault(*table, c.what);
    if (c.file) {
      EXPECT_FALSE(exists(c.file)) << c.what;
    }
    EXPECT_EQ(table->record_count(), 3) << c.what;
  }
  EXPECT_EQ(acted, 1);  // the first row passed before the condition failed
}

TEST_F(FailingRows, FilterFailsNavigationAndReleasesTheIndex) {
  // Accepted: it gives a logical on the blank row. The failure comes with the rows.
  ASSERT_TRUE(table->set_filter(kBadCondition));
  ASSERT_TRUE(table->go_top());
  EXPECT_FALSE(table->skip(1));
  expect_expression_fault(*table, "filter");
  EXPECT_EQ(table->error().message, cp850("Erro na condição IIF(N>1,UPPER(N)='A',.T.): Erro de "
                                          "argumento em UPPER: esperado caractere"));

  table->set_filter(throws_past_first, "N <= 1");
  ASSERT_TRUE(table->go_top());
  EXPECT_FALSE(table->skip(1));
  expect_expression_fault(*table, "code filter");

  // The failed walks left the index byte free: another station can add a row.
  auto other = testing::open_table(dir.file("T.DBF"));
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->open_order(dir.file("BYNAME"), "C"));
  testing::add_row(*other, {"d", 0});
  table->clear_filter();
  EXPECT_EQ(testing::walk(*table), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(FailingRows, RunTimeReasonsAreShownInTheTablePage) {
  // The reason comes from the run-time in UTF-8; the message box shows code page 850.
  EXPECT_FALSE(table->create_order(dir.file("NUM"), "IIF(N>1,STR(C),C)"));
  EXPECT_EQ(table->error().message,
            cp850("Erro na chave IIF(N>1,STR(C),C): Erro de argumento em STR: esperado numérico"));
  EXPECT_FALSE(table->set_filter("N >"));
  EXPECT_EQ(table->error().fault, Fault::expression);
  EXPECT_EQ(table->error().message.find("\xC3"), std::string::npos) << table->error().message;
}

}  // namespace
}  // namespace kv::dbf
