// Tests of the waits for shared resources: another station (a second handle on the same
// file, which the engine's locks treat as a separate holder) keeps a row, the file or
// the table busy while the catalogue's REC_LOCK, FIL_LOCK, ADD_REC and NETUSE wait on
// the virtual clock with their messages, Esc rules and failure boxes.
#include "storage/locks.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRowLost = "ATENÇÃO! Registro não ficou disponível. Dado nÃo será gravado.";
constexpr const char* kFileLost = "ATENÇÃO! Registro não ficou disponÍvel. Dado não será gravado.";
constexpr const char* kAppendLost =
    "ATENÇÃO! Registro não ficou disponível. Dado não será gravado.";

class Locks : public ::testing::Test, public testing::StorageFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ABERTURA(table::losses));
    for (const char* cpf : {"11111111111", "22222222222", "33333333333"}) {
      ASSERT_TRUE(ADD_REC(0));
      ASSERT_TRUE(mine().put("CPF", Value(cpf)));
      mine().unlock();
    }
    dbf::Error error;
    other = dbf::Table::open((taxpayer / "IMP1424.DBF").string(), dbf::Mode::shared, error);
    ASSERT_NE(other, nullptr) << error.message;
  }
  dbf::Table& mine() { return *areas.current(); }
  std::int64_t elapsed() { return scoped.clock().ticks_ms() - start; }
  void start_clock() { start = scoped.clock().ticks_ms(); }
  // Runs `action` when the script's key `key` is taken by a wait, and records what the
  // status bar showed at that moment.
  void on_key(int key, std::function<void()> action) {
    term.set_after_key_hook([this, key, action](int k) {
      status_seen = utf8_from_cp1252(term.status_text(term.current_window(), 1));
      if (k == key && action) action();
      return NAFTERINKEY(k);
    });
  }

  std::unique_ptr<dbf::Table> other;
  // The failure box is answered a moment after the last wait: a key that arrives exactly
  // when a wait ends is still taken by that wait.
  void answer_box() {
    device.pause(1);
    device.key(K_ENTER);
  }

  std::int64_t start = 0;
  std::string status_seen;
};

TEST_F(Locks, RecordLockWaitsWhileTheSecondsLastThenFails) {
  ASSERT_TRUE(other->go_to(2) && other->lock_row());
  ASSERT_TRUE(mine().go_to(2));
  struct Case {
    const char* what;
    std::function<bool()> lock;
    std::vector<int> script;  // keys; negative numbers are pauses in ms
    std::int64_t waited_ms;
  };
  const Case cases[] = {
      {"0 s fails after the first refusal", [] { return REC_LOCK(0); }, {}, 0},
      {"5 s: ten half-second retries", [] { return REC_LOCK(5); }, {-5000}, 5000},
      {"the default is 2 s", [] { return REC_LOCK(); }, {-2000}, 2000},
      {"Esc gives up", [] { return REC_LOCK(5); }, {-1000, K_ESC}, 1000},
      {"another key only ends one wait early", [] { return REC_LOCK(2); }, {'x', -1500}, 1500},
  };
  for (const auto& c : cases) {
    clear_box();
    for (int step : c.script) step < 0 ? device.pause(-step) : device.key(step);
    answer_box();
    start_clock();
    EXPECT_FALSE(c.lock()) << c.what;
    EXPECT_EQ(elapsed(), c.waited_ms + 1) << c.what;
    EXPECT_EQ(last_box(), kRowLost) << c.what;
    EXPECT_TRUE(device.script_done()) << c.what;
  }
}

TEST_F(Locks, RecordLockShowsTheAliasWhileWaitingAndGetsTheRowWhenReleased) {
  ASSERT_TRUE(other->go_to(1) && other->lock_row());
  ASSERT_TRUE(mine().go_to(1));
  on_key('x', [this] { other->unlock(); });
  device.pause(1000);
  device.key('x');
  start_clock();
  ASSERT_TRUE(REC_LOCK(5));
  EXPECT_EQ(status_seen, "Aguardando registro ficar disponivel no arquivo IMP1424");
  EXPECT_EQ(elapsed(), 1000);
  EXPECT_TRUE(mine().put("CPF", Value("44444444444")));
  EXPECT_EQ(term.status_text(term.current_window(), 1).find("Aguardando"), std::string::npos);
}

TEST_F(Locks, FailedRecordLockLeavesNoRowWritable) {
  ASSERT_TRUE(mine().go_to(1));
  ASSERT_TRUE(REC_LOCK(0));
  ASSERT_TRUE(other->go_to(2) && other->lock_row());
  ASSERT_TRUE(mine().go_to(2));
  device.key(K_ENTER);
  ASSERT_FALSE(REC_LOCK(0));
  // A caller that writes anyway is refused on the current row ...
  EXPECT_FALSE(mine().put("CPF", Value("99999999999")));
  EXPECT_EQ(mine().error().fault, dbf::Fault::not_locked);
  // ... and the row it held before is free for the other station.
  ASSERT_TRUE(other->go_to(1));
  EXPECT_TRUE(other->lock_row());
}

TEST_F(Locks, FileLockWithoutLimitWaitsUntilGrantedAndIgnoresEsc) {
  ASSERT_TRUE(other->lock_file());
  on_key('x', [this] { other->unlock(); });
  device.pause(3000);
  device.keys({K_ESC, K_ESC, 'x'});
  start_clock();
  ASSERT_TRUE(FIL_LOCK());
  EXPECT_EQ(status_seen, "Aguardando arquivo ficar disponivel");
  EXPECT_EQ(elapsed(), 3000);
  EXPECT_TRUE(mine().file_locked());
}

TEST_F(Locks, FileLockWithALimitFailsAfterItOrOnEsc) {
  ASSERT_TRUE(other->lock_file());
  device.pause(2000);
  answer_box();
  start_clock();
  EXPECT_FALSE(FIL_LOCK(2));
  EXPECT_EQ(elapsed(), 2001);
  EXPECT_EQ(last_box(), kFileLost);

  clear_box();
  device.keys({K_ESC, K_ENTER});
  start_clock();
  EXPECT_FALSE(FIL_LOCK(10));
  EXPECT_EQ(elapsed(), 0);
  EXPECT_EQ(last_box(), kFileLost);
}

TEST_F(Locks, FailedAppendLeavesTheTableWhereNoWriteLands) {
  ASSERT_TRUE(mine().go_to(1));
  ASSERT_TRUE(other->lock_file());
  device.pause(1000);
  answer_box();
  start_clock();
  ASSERT_FALSE(ADD_REC(1));
  EXPECT_EQ(elapsed(), 1001);
  EXPECT_EQ(last_box(), kAppendLost);
  EXPECT_TRUE(mine().eof());
  EXPECT_FALSE(mine().put("CPF", Value("99999999999")));
  other->unlock();
  ASSERT_TRUE(mine().go_to(1));
  EXPECT_EQ(mine().get("CPF").as_text(), "11111111111");
  EXPECT_EQ(mine().record_count(), 3);
}

TEST_F(Locks, AppendWithoutLimitWaitsUntilItSucceeds) {
  ASSERT_TRUE(other->lock_file());
  on_key('x', [this] { other->unlock(); });
  device.pause(2000);
  device.keys({K_ESC, 'x'});
  start_clock();
  ASSERT_TRUE(ADD_REC());
  EXPECT_EQ(status_seen, "Aguardando registro ficar disponível");
  EXPECT_EQ(mine().record_count(), 4);
  EXPECT_TRUE(mine().put("CPF", Value("44444444444")));
}

TEST_F(Locks, OpeningRetriesEverySecondWhileTheTableIsHeld) {
  areas.close_all();
  other.reset();
  dbf::Error error;
  auto holder = dbf::Table::open((taxpayer / "IMP1424.DBF").string(), dbf::Mode::exclusive, error);
  ASSERT_NE(holder, nullptr);
  const std::string file = text_value(var::LOCARQ) + "IMP1424";

  areas.select(30);
  start_clock();
  EXPECT_FALSE(NETUSE(file, false, 3));
  EXPECT_EQ(elapsed(), 3000);

  // The catalogue gives up after ten seconds and says which file stayed busy.
  device.pause(10000);
  answer_box();
  start_clock();
  EXPECT_FALSE(ABERTURA(table::losses));
  EXPECT_EQ(elapsed(), 10001);
  // The path as it is on disk: the name the catalogue compares is upper case, the folder
  // keeps its own.
  EXPECT_EQ(last_box(), (taxpayer / "IMP1424.DBF").string() + " não está disponível ");

  // With 0 seconds it waits until the other station lets go; a key only shortens a wait.
  term.set_after_key_hook([&holder](int k) {
    if (k == 'x') holder.reset();
    return k;
  });
  device.pause(2000);
  device.keys({'a', 'x'});
  areas.select(30);
  start_clock();
  EXPECT_TRUE(NETUSE(file, true, 0));
  EXPECT_EQ(elapsed(), 2000);
  EXPECT_EQ(areas.selected(), 30);
}

TEST_F(Locks, OpeningAMissingFileSaysSo) {
  device.key(K_ENTER);
  EXPECT_FALSE(NETUSE(text_value(var::LOCARQ) + "NADA", false, 0));
  EXPECT_EQ(last_box(), "Arquivo " + text_value(var::LOCARQ) + "NADA.DBF não existe!");
}

}  // namespace
}  // namespace kv
