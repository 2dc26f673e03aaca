// The taxpayer's hold over NUSUAT and his hold note: terminals taking and leaving their
// places in turn, what NUSUAT names after each step, the note kept only while several
// terminals hold him, and a hold older builds wrote (NUSUAT alone) read as it stands.
#include "storage/holds.h"

#include <gtest/gtest.h>

#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/tables.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAna = "11144477735";

class Holds : public ::testing::Test, public testing::StorageFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ABERTURA(table::taxpayer_register,
                         true));  // held alone: its rows are written without locks
    master = areas.current();
    ASSERT_TRUE(master->append_blank());
    ASSERT_TRUE(master->put("CPF", Value(kAna)));
    ASSERT_TRUE(master->commit());
  }
  // One step of a terminal as the workspace takes it: the note first when a place is
  // taken, NUSUAT first when one is left.
  void step(const char* terminal, bool take) {
    const std::vector<std::string> hold = hold_terminals(*master);
    const std::vector<std::string> next =
        take ? hold_with(hold, terminal) : hold_without(hold, terminal);
    if (take) {
      ASSERT_TRUE(write_hold_note(kAna, next));
    }
    ASSERT_TRUE(master->put("NUSUAT", Value(hold_field(next, master->get("NUSUAT").as_text()))));
    if (!take) {
      ASSERT_TRUE(write_hold_note(kAna, next));
    }
  }
  std::size_t notes() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(taxpayer))
      if (UPPER(e.path().extension().string()) == ".TRM") ++n;
    return n;
  }
  dbf::Table* master = nullptr;
};

TEST_F(Holds, EachTerminalLeavesOnlyItsOwnPlace) {
  struct Step {
    const char* terminal;
    bool take;
    const char* field;  // NUSUAT afterwards
    std::vector<std::string> hold;
    std::size_t notes;
  };
  const Step steps[] = {
      {"00", true, "00", {"00"}, 0},
      {"01", true, "00", {"00", "01"}, 1},
      {"02", true, "00", {"00", "01", "02"}, 1},
      {"00", false, "01", {"01", "02"}, 1},  // the first leaves: NUSUAT names the next
      {"02", false, "01", {"01"}, 0},
      {"02", false, "01", {"01"}, 0},  // a terminal not in the hold changes nothing
      {"01", false, "  ", {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.terminal) + (s.take ? " takes" : " leaves"));
    step(s.terminal, s.take);
    EXPECT_EQ(master->get("NUSUAT").as_text(), s.field);
    EXPECT_EQ(hold_terminals(*master), s.hold);
    EXPECT_EQ(notes(), s.notes);
  }
}

TEST_F(Holds, AHoldWithoutANoteIsNusuatAlone) {
  ASSERT_TRUE(master->put("NUSUAT", Value("07")));
  EXPECT_EQ(hold_terminals(*master), (std::vector<std::string>{"07"}));
  // An older build took the place of 03 over a note of 00 and 01: all three hold him.
  ASSERT_TRUE(write_hold_note(kAna, {"00", "01"}));
  ASSERT_TRUE(master->put("NUSUAT", Value("03")));
  EXPECT_EQ(hold_terminals(*master), (std::vector<std::string>{"03", "00", "01"}));
}

TEST_F(Holds, TheTerminalsAreNamedForAMessage) {
  EXPECT_EQ(terminals_text({"01"}), "01");
  EXPECT_EQ(terminals_text({"01", "02"}), "01 e 02");
  EXPECT_EQ(terminals_text({"00", "01", "02"}), "00, 01 e 02");
}

}  // namespace
}  // namespace kv
