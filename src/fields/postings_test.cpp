// Tests of the monthly postings: the account and month checks, and the transfer into the
// stored declaration (the value of the line replaced, months spread and summed, payments
// for an unknown dependant not counted, postings transferred only once), refused while
// another terminal holds the taxpayer's declaration.
#include "fields/postings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/settings_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

constexpr const char* kCpf = "11144477735";

struct AccountRow {
  const char* code;
  const char* status;
  int page;
  int line;
  const char* cpf;
  const char* cnpj;
  const char* months;
};

struct PostingRow {
  const char* account;
  const char* name;
  double value;
  const char* number;
  int from;
  int to;
  const char* dependant;
};

class Postings : public test::SettingsTest {
 protected:
  Postings() {
    put_value(var::CPF, Value(kCpf));
    ship_table("CONTAS");
    EXPECT_TRUE(ABERTURA(table::chart_of_accounts));
    for (const AccountRow& a :
         std::initializer_list<AccountRow>{{"1004", "S", 1, 4, "N", "S", "N"},
                                           {"2001", "S", 2, 1, "N", "N", "S"},
                                           {"6010", "S", 6, 10, "S", "N", "N"},
                                           {"9000", "N", 1, 4, "N", "N", "N"}}) {
      EXPECT_TRUE(ADD_REC(5));
      dbf::Table& t = *areas.current();
      EXPECT_TRUE(t.put("CDCONTA", Value(a.code)));
      EXPECT_TRUE(t.put("NMDESCRICA", Value(std::string("CONTA ") + a.code)));
      EXPECT_TRUE(t.put("CDSTATUS", Value(a.status)));
      EXPECT_TRUE(t.put("PAGINA", Value(a.page)));
      EXPECT_TRUE(t.put("LINHA", Value(a.line)));
      EXPECT_TRUE(t.put("TEMCPF", Value(a.cpf)));
      EXPECT_TRUE(t.put("TEMCGC", Value(a.cnpj)));
      EXPECT_TRUE(t.put("LIVROCX", Value(a.months)));
      t.unlock();
    }
    const TableDef* def = table_structure(13);
    dbf::Error error;
    const std::string file = (taxpayer / "TMP_1300.DBF").string();
    EXPECT_TRUE(dbf::Table::create(file, def->fields, error)) << error.message;
    areas.select(kPostingsArea);
    EXPECT_TRUE(areas.use(file, "TMP_13", dbf::Mode::exclusive));
  }
  void post(std::initializer_list<PostingRow> rows) {
    dbf::Table& t = *areas.at(kPostingsArea);
    for (const PostingRow& p : rows) {
      ASSERT_TRUE(t.append_blank());
      ASSERT_TRUE(t.put("CPF", Value(kCpf)));
      ASSERT_TRUE(t.put("CDCONTA", Value(p.account)));
      ASSERT_TRUE(t.put("DESCONTA", Value(p.name)));
      ASSERT_TRUE(t.put("VALODESP", Value(p.value)));
      ASSERT_TRUE(t.put("NROCGCCPF", Value(p.number)));
      ASSERT_TRUE(t.put("MESINI", Value(p.from)));
      ASSERT_TRUE(t.put("MESFIM", Value(p.to)));
      ASSERT_TRUE(t.put("CPFDEPEN", Value(p.dependant)));
      ASSERT_TRUE(t.put("LANCADO", Value(false)));
    }
    t.unlock();
  }
  // The taxpayer's rows of a folder table, each as the fields asked joined by "|".
  std::vector<std::string> rows_of(int table, std::initializer_list<const char*> fields) {
    std::vector<std::string> rows;
    dbf::Table& t = *areas.at(table);
    for (t.go_top(); !t.eof(); t.skip()) {
      if (t.deleted() || ALLTRIM(t.get("CPF").as_text()) != kCpf) continue;
      std::string row;
      for (const char* f : fields) {
        const Value v = t.get(f);
        row += std::string(row.empty() ? "" : "|") +
               (v.is_number() ? ALLTRIM(STR(v.as_number(), 12, 2)) : ALLTRIM(v.as_text()));
      }
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(Postings, TransferReplacesLinesSpreadsMonthsAndCountsOnce) {
  post({
      {"1004", "EMPRESA", 1000, "11222333000181", 0, 0, ""},
      {"1004", "EMPRESA", 1500, "11.222.333/0001-81", 0, 0, ""},  // the same payer: replaces
      {"2001", "ALUGUEL", 100, "", 3, 5, ""},
      {"2001", "ALUGUEL", 100, "", 7, 0, ""},  // a to month of 0: month 7 alone
      {"6010", "ESCOLA", 800, "52998224725", 0, 0, "39053344705"},  // no such dependant
      {"9000", "TITULO", 5, "", 0, 0, ""},                          // a title account: no effect
  });
  clear_box();
  device.keys({K_ENTER, K_ENTER});  // the dependant's message, then the count
  EXPECT_EQ(LANCAVAL(), 5);
  EXPECT_EQ(last_box(), "Feitos   5 lancamentos");
  EXPECT_EQ(
      rows_of(2, {"I1_1", "I1_2", "I1_3", "I1_4"}),
      (std::vector<std::string>{"J|EMPRESA|11.222.333/0001-81|1500.00", "F|ALUGUEL||400.00"}));
  EXPECT_EQ(rows_of(2, {"I1_403", "I1_405", "I1_406", "I1_407"})[1], "100.00|100.00|0.00|100.00");
  EXPECT_TRUE(rows_of(6, {"I6_1"}).empty());

  clear_box();
  device.keys({K_ENTER});
  EXPECT_EQ(LANCAVAL(), 0);  // everything was transferred already
  EXPECT_EQ(last_box(), "Feito   0 lancamento");
  EXPECT_EQ(rows_of(2, {"I1_4"}), (std::vector<std::string>{"1500.00", "400.00"}));
}

TEST_F(Postings, TransferIsRefusedWhileAnotherTerminalHoldsTheDeclaration) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("CPF", Value(kCpf)));
  ASSERT_TRUE(areas.current()->put("NUSUAT", Value("07")));
  areas.current()->unlock();
  post({{"1004", "EMPRESA", 1000, "11222333000181", 0, 0, ""}});
  clear_box();
  device.keys({K_ENTER});
  EXPECT_EQ(LANCAVAL(), -1);
  EXPECT_EQ(last_box(),
            "A declaração deste contribuinte está aberta no terminal 07.\r\n"
            "Os lançamentos só podem ser transferidos depois que ela for fechada,\r\n"
            "pois ao salvar aquele terminal substitui os dados da declaração.");
  dbf::Table& copy = *areas.at(kPostingsArea);
  copy.go_top();
  EXPECT_FALSE(copy.get("LANCADO").as_logical());  // still to be transferred
}

TEST_F(Postings, ScratchCopyIsTheTerminalsOwnAndGoesBackToTheTable) {
  areas.select(kPostingsArea);
  areas.close();  // LANCAMEN makes its own scratch copy
  ASSERT_TRUE(ABERTURA(table::postings));
  for (const char* cpf : {kCpf, "52998224725"}) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("CPF", Value(cpf)));
    ASSERT_TRUE(areas.current()->put("CDCONTA", Value("1004")));
    ASSERT_TRUE(areas.current()->put("VALODESP", Value(10.0)));
    areas.current()->unlock();
  }
  // A scratch copy left behind by a crash of this terminal is replaced.
  const std::filesystem::path scratch = taxpayer / "TMP_1300.DBF";
  {
    std::ofstream stale(scratch);
    stale << "lixo";
  }
  device.keys({K_RIGHT, K_RIGHT, K_RIGHT, K_RIGHT, K_ENTER});  // "Sair" of the postings menu
  LANCAMEN();
  const auto perms = std::filesystem::status(scratch).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  dbf::Table& postings = *areas.at(table::postings);
  std::vector<std::string> cpfs;
  for (postings.go_top(); !postings.eof(); postings.skip())
    cpfs.push_back(ALLTRIM(postings.get("CPF").as_text()));
  std::sort(cpfs.begin(), cpfs.end());
  EXPECT_EQ(cpfs, (std::vector<std::string>{kCpf, "52998224725"}));  // nobody's postings lost
  EXPECT_EQ(areas.at(kPostingsArea), nullptr);
}

// Writes that would make any file longer than `bytes` fail as on a full disk (EFBIG),
// while the guard lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uintmax_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*previous_)(int) = SIG_DFL;
};

// Leaving the postings on a full disk: the taxpayer keeps every posting he had (his new
// rows are written before his old ones go, and taken back when they cannot all be), and
// nobody else's row changes; with room, the new rows replace the old ones once.
TEST_F(Postings, LeavingOnAFullDiskKeepsEveryPosting) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full disk" : "room enough");
    areas.close_all();
    std::filesystem::remove(taxpayer / "IMP1324.DBF");
    for (const auto& e : std::filesystem::directory_iterator(taxpayer))
      if (e.path().extension() == ".cdx" && e.path().stem().string().rfind("IMP13", 0) == 0)
        std::filesystem::remove(e.path());
    ASSERT_TRUE(ABERTURA(table::chart_of_accounts));
    ASSERT_TRUE(ABERTURA(table::postings));
    for (int i = 1; i <= 31; ++i) {
      for (const char* cpf : {kCpf, "52998224725"}) {
        ASSERT_TRUE(ADD_REC(5));
        ASSERT_TRUE(areas.current()->put("CPF", Value(cpf)));
        ASSERT_TRUE(areas.current()->put("CDCONTA", Value("1004")));
        ASSERT_TRUE(areas.current()->put("VALODESP", Value(static_cast<double>(i))));
        areas.current()->unlock();
      }
    }
    const std::uintmax_t size = std::filesystem::file_size(taxpayer / "IMP1324.DBF");
    // The disk fills up as the menu is left: room for a few rows more, not for 31.
    std::optional<FileSizeLimit> limit;
    term.set_after_key_hook([&](int k) {
      if (full && k == K_ESC) limit.emplace(size + 2000);
      return NAFTERINKEY(k);
    });
    // On the full disk the failure is shown in a box, which Enter closes.
    if (full) {
      device.keys({K_ESC, K_ENTER});
    } else {
      device.keys({K_ESC});
    }
    LANCAMEN();
    limit.reset();
    EXPECT_TRUE(device.script_done());
    term.set_after_key_hook({});
    const auto mine = rows_of(13, {"VALODESP"});
    const std::multiset<std::string> values(mine.begin(), mine.end());
    EXPECT_EQ(mine.size(), 31u);
    for (int i = 1; i <= 31; ++i) EXPECT_EQ(values.count(ALLTRIM(STR(i, 12, 2))), 1u) << i;
    int others = 0;
    dbf::Table& t = *areas.at(table::postings);
    for (t.go_top(); !t.eof(); t.skip())
      others += !t.deleted() && ALLTRIM(t.get("CPF").as_text()) == "52998224725" ? 1 : 0;
    EXPECT_EQ(others, 31);
    // The full disk did stop the write (rows taken back stay in the file, marked deleted).
    if (full) {
      EXPECT_LT(t.record_count(), 93);
    } else {
      EXPECT_EQ(t.record_count(), 93);
    }
  }
}

// Esc on the postings menu leaves it as "Sair" does: the postings go back to the table.
TEST_F(Postings, EscLeavesThePostingsMenu) {
  areas.select(kPostingsArea);
  areas.close();
  ASSERT_TRUE(ABERTURA(table::postings));
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("CPF", Value(kCpf)));
  ASSERT_TRUE(areas.current()->put("CDCONTA", Value("1004")));
  areas.current()->unlock();
  device.keys({K_ESC});
  LANCAMEN();
  EXPECT_EQ(areas.at(kPostingsArea), nullptr);
  dbf::Table& postings = *areas.at(table::postings);
  postings.go_top();
  ASSERT_FALSE(postings.eof());
  EXPECT_EQ(ALLTRIM(postings.get("CPF").as_text()), kCpf);
}

TEST_F(Postings, AccountAndMonthChecks) {
  struct Account {
    const char* code;
    bool accepted;
    const char* message;
  };
  const Account accounts[] = {
      {"1004", true, ""},
      {"7777", false, "Código não existente!"},
      {"9000", false, "Atenção! Essa conta é só título. Use uma conta detalhada"},
  };
  for (const Account& a : accounts) {
    clear_box();
    if (*a.message) device.keys({K_ENTER});
    EXPECT_EQ(VE_CONTA(a.code), a.accepted) << a.code;
    EXPECT_EQ(last_box(), a.message) << a.code;
  }
  struct Months {
    int from, to;
    int page;
    const char* name;
    bool accepted;
  };
  const Months months[] = {
      {3, 5, 2, "M->MESFIM", true},   {5, 3, 2, "M->MESFIM", false}, {3, 13, 2, "M->MESFIM", false},
      {0, 0, 2, "M->MESINI", false},  {0, 0, 6, "M->MESINI", true},  {12, 0, 2, "M->MESFIM", true},
      {13, 0, 2, "M->MESINI", false},
  };
  for (const Months& m : months) {
    put_value("MESINI", Value(m.from));
    put_value("MESFIM", Value(m.to));
    put_value("PAGINA", Value(m.page));
    EXPECT_EQ(VEDAT(m.name), m.accepted) << m.from << "-" << m.to << " " << m.name;
  }
}

}  // namespace
}  // namespace kv
