// Two stations on one program folder: a forked process holds a row, the whole table or a
// terminal's folder list while this process waits on the memory terminal's virtual
// clock with the catalogue's messages and timings; and the further orders of a table
// are rebuilt while the other process has them open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "rt/named.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "term/keys.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRowLost = "ATENÇÃO! Registro não ficou disponível. Dado nÃo será gravado.";
constexpr const char* kFileLost = "ATENÇÃO! Registro não ficou disponÍvel. Dado não será gravado.";

// The other station: a forked copy of this process that runs `body` and then answers
// commands one byte at a time until told to quit (or until this process goes away).
class Station {
 public:
  using Body = std::function<void(Station&)>;
  explicit Station(const Body& body) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      to_parent_ = up[1];
      from_parent_ = down[0];
      ::alarm(60);  // never outlive a test that lost track of us
      body(*this);
      ::_exit(0);  // the descriptors close with the process: its locks go with them
    }
    ::close(up[1]);
    ::close(down[0]);
    from_child_ = up[0];
    to_child_ = down[1];
  }
  ~Station() { stop(); }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Child side. A byte that cannot be sent is never heard: the other side's read gives
  // its end-of-pipe answer ('q' or 0) when this process ends and the test fails on that,
  // so the writes need no check of their own.
  void say(char c) { (void)!::write(to_parent_, &c, 1); }
  char listen() {
    char c = 'q';
    return ::read(from_parent_, &c, 1) == 1 ? c : 'q';
  }
  // Parent side.
  char hear() {
    char c = 0;
    return ::read(from_child_, &c, 1) == 1 ? c : 0;
  }
  void tell(char c) { (void)!::write(to_child_, &c, 1); }
  // Lets the other station end and waits until it has, so its locks are gone.
  void stop() {
    if (pid_ <= 0) return;
    tell('q');
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(from_child_);
    ::close(to_child_);
    pid_ = 0;
  }

 private:
  pid_t pid_ = -1;
  int to_parent_ = -1, from_parent_ = -1, from_child_ = -1, to_child_ = -1;
};

class Contention : public ::testing::Test, public testing::StorageFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ABERTURA(table::losses));
    for (const char* cpf : {"11111111111", "22222222222", "33333333333"}) {
      ASSERT_TRUE(ADD_REC(0));
      EXPECT_TRUE(areas.current()->put("CPF", Value(cpf)));
      areas.current()->unlock();
    }
    areas.close_all();
  }
  // Starts the other station holding something of table 14, ready when it says so.
  std::unique_ptr<Station> holding(const std::function<bool()>& take) {
    auto station = std::make_unique<Station>([take](Station& s) {
      s.say(ABERTURA(table::losses) && take() ? 'r' : 'x');
      while (s.listen() != 'q') {}
    });
    EXPECT_EQ(station->hear(), 'r');
    return station;
  }
  std::int64_t elapsed() { return scoped.clock().ticks_ms() - start_; }
  void start_clock() { start_ = scoped.clock().ticks_ms(); }
  // When the scripted key `key` is taken by a wait: the status bar is noted and the
  // other station is stopped (the action runs once its locks are gone).
  void release_on(int key, Station& station) {
    term.set_after_key_hook([this, key, &station](int k) {
      status_seen = utf8_from_cp1252(term.status_text(term.current_window(), 1));
      if (k == key) station.stop();
      return NAFTERINKEY(k);
    });
  }
  void answer_box() {
    device.pause(1);
    device.key(K_ENTER);
  }

  // After the stations are done: the table of a catalogue number and every order its
  // opening attaches agree (every row once in each order, under its key).
  void expect_sound(int number) {
    areas.close_all();
    std::vector<std::string> bags;
    for (const auto& bag : catalogue_bags(number))
      bags.push_back(sys::resolve_case(sys::to_native_path(bag + ".cdx")));
    dbf::Error error;
    auto t =
        dbf::Table::open(sys::to_native_path(catalogue_file(number)), dbf::Mode::shared, error);
    ASSERT_TRUE(t) << utf8_from_cp850(error.message);
    for (const auto& bag : bags) ASSERT_TRUE(t->attach_bag(bag)) << bag;
    dbf::IntegrityReport report;
    ASSERT_TRUE(t->check_integrity(report)) << utf8_from_cp850(t->error().message);
    EXPECT_TRUE(report.ok()) << utf8_from_cp850(report.describe());
    EXPECT_EQ(report.orders.size(), bags.size());
  }

  std::string status_seen;

 private:
  std::int64_t start_ = 0;
};

TEST_F(Contention, RowHeldByAnotherStation) {
  auto other = holding([] { return RT().areas->current()->go_to(2) && REC_LOCK(0); });
  ASSERT_TRUE(ABERTURA(table::losses));
  ASSERT_TRUE(areas.current()->go_to(2));
  device.pause(5000);
  answer_box();
  start_clock();
  EXPECT_FALSE(REC_LOCK(5));
  EXPECT_EQ(elapsed(), 5001);
  EXPECT_EQ(last_box(), kRowLost);

  // The other rows are free; the held one comes free when the other station lets go.
  ASSERT_TRUE(areas.current()->go_to(1));
  EXPECT_TRUE(REC_LOCK(0));
  ASSERT_TRUE(areas.current()->go_to(2));
  release_on('x', *other);
  device.pause(1500);
  device.key('x');
  start_clock();
  EXPECT_TRUE(REC_LOCK(5));
  EXPECT_EQ(elapsed(), 1500);
  EXPECT_EQ(status_seen, "Aguardando registro ficar disponivel no arquivo IMP1424");
  expect_sound(14);
}

TEST_F(Contention, TableHeldByAnotherStation) {
  auto other = holding([] { return FIL_LOCK(0); });
  ASSERT_TRUE(ABERTURA(table::losses));
  device.pause(2000);
  answer_box();
  start_clock();
  EXPECT_FALSE(FIL_LOCK(2));
  EXPECT_EQ(elapsed(), 2001);
  EXPECT_EQ(last_box(), kFileLost);

  clear_box();
  device.pause(1000);
  answer_box();
  EXPECT_FALSE(ADD_REC(1));
  EXPECT_TRUE(areas.current()->eof());

  // Without a limit the wait goes on through Esc until the other station lets go.
  release_on('x', *other);
  device.pause(3000);
  device.keys({K_ESC, K_ESC, 'x'});
  start_clock();
  ASSERT_TRUE(FIL_LOCK(0));
  EXPECT_EQ(elapsed(), 3000);
  EXPECT_EQ(status_seen, "Aguardando arquivo ficar disponivel");
  areas.current()->unlock();
  ASSERT_TRUE(ADD_REC(0));
  EXPECT_EQ(areas.current()->record_count(), 4);
  other.reset();
  expect_sound(14);
}

TEST_F(Contention, TerminalNumberAlreadyRunning) {
  for (auto stem : {"CODBENS", "CODEPEN", "CODDIVI", "DESPESA", "UFIRM", "OCUPACAO"}) {
    dbf::Error error;
    ASSERT_TRUE(dbf::Table::create((shipped / (std::string(stem) + ".DBF")).string(),
                                   shipped_structure(stem)->fields, error));
  }
  RT().vars.assign("NUSU", Value("05"));
  Station other([](Station& s) {
    s.say(ABERTURA(0) ? 'r' : 'x');
    while (s.listen() != 'q') {}
  });
  ASSERT_EQ(other.hear(), 'r');

  device.pause(10000);
  answer_box();
  start_clock();
  EXPECT_FALSE(ABERTURA(0));
  EXPECT_EQ(elapsed(), 10001);
  EXPECT_EQ(last_box(), text_value("ARQDEF") + "DIRET05.DBF não está disponível ");

  RT().vars.assign("NUSU", Value("06"));
  EXPECT_TRUE(ABERTURA(0)) << last_box();
  EXPECT_EQ(areas.selected(), 50);
  other.stop();
  expect_sound(50);
}

TEST_F(Contention, FurtherOrdersAreRebuiltWhileAnotherStationUsesThem) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  areas.close_all();
  Station other([](Station& s) {
    s.say(ABERTURA(table::taxpayer_register) ? 'r' : 'x');
    for (char c = s.listen(); c != 'q'; c = s.listen()) {
      dbf::Table& reg = *RT().areas->current();
      reg.set_order(2);
      s.say(seek_found(reg, Value("ZULMIRA")) ? '1' : '0');
    }
  });
  ASSERT_EQ(other.hear(), 'r');
  other.tell('?');
  EXPECT_EQ(other.hear(), '0');

  // Rows added with only the CPF order attached, then the catalogue opening that
  // rebuilds the name and status orders while the other station has them attached.
  const std::string file = text_value("LOCARQ") + "IMP0924";
  ASSERT_TRUE(ABREARQ("09", false, file, "CPF"));
  ASSERT_TRUE(ADD_REC(0));
  EXPECT_TRUE(areas.current()->put("CPF", Value("12345678901")));
  EXPECT_TRUE(areas.current()->put("NOMECONTR", Value("ZULMIRA")));
  areas.current()->unlock();
  areas.close_all();
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  EXPECT_TRUE(fs::exists(taxpayer / "IMP0924B.cdx"));

  other.tell('?');
  EXPECT_EQ(other.hear(), '1') << "the other station finds the row by name";
  ASSERT_TRUE(areas.current()->set_order(2));
  EXPECT_TRUE(seek_found(*areas.current(), Value("ZULMIRA")));
  other.stop();
  expect_sound(9);
}

}  // namespace
}  // namespace kv
