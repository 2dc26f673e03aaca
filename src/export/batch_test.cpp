// The batch sends over a folder of three taxpayers: the marked ones chosen from the
// register, a taxpayer held by another terminal or missing from it skipped with his note,
// each other one loaded through the declaration core before the hand-over, and Esc between
// two declarations stopping the batch.
#include "export/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "export/export.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/memory.h"
#include "term/terminal.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

class BatchSend : public test::DeclarationFolderTest {
 protected:
  BatchSend() {
    add(9,
        {{"CPF", Value("11144477735")}, {"NOMECONTR", Value("ANA AMARAL")}, {"IMPRE", Value("S")}});
    add(9, {{"CPF", Value("52998224725")},
            {"NOMECONTR", Value("BRUNO BARROS")},
            {"NUSUAT", Value("07")},
            {"IMPRE", Value("S")}});
    add(9, {{"CPF", Value("39053344705")}, {"NOMECONTR", Value("CARLA CUNHA")}});
    add(2, {{"CPF", Value("11144477735")}, {"I1_1", Value("J")}, {"I1_4", Value(1000.0)}});
    // No authority folder: the driver refuses each hand-over with one box, so every
    // declaration loaded shows exactly one.
    put_value(var::LOCIRPF, Value(""));
    put_value(var::OPCAO_1, Value(63));
  }
  ~BatchSend() override { areas.close_all(); }

  static std::vector<std::string> cpfs(const std::vector<BatchTaxpayer>& list) {
    std::vector<std::string> out;
    for (const BatchTaxpayer& t : list) out.push_back(t.cpf);
    return out;
  }
  std::vector<std::string> notes_utf8(const BatchOutcome& outcome) const {
    std::vector<std::string> out;
    for (const std::string& n : outcome.notes) out.push_back(utf8_from_cp1252(n));
    return out;
  }
  // The authority's folder, with a stand-in hash tool that refuses the files of one CPF
  // (none: every file gets its companion).
  std::filesystem::path use_authority(const std::string& refused = "none") {
    const std::filesystem::path authority = root / "irpf";
    const std::filesystem::path tool = root / "ferramenta";
    std::filesystem::create_directories(authority);
    std::filesystem::create_directories(tool);
    std::ofstream(tool / "java") << "#!/bin/sh\n"
                                    "echo \"$3\" >> \"$(dirname \"$0\")/calls\"\n"
                                    "case \"$3\" in *"
                                 << refused
                                 << "*) exit 1 ;; esac\n"
                                    ": > \"${3%.xml}.conf\"\n";
    std::filesystem::permissions(tool / "java", std::filesystem::perms::owner_all);
    java_env.emplace("KV_JAVA", (tool / "java").string());
    jar_env.emplace("KV_IHASH_JAR", (tool / "IHash.jar").string());
    put_value(var::LOCIRPF, Value(folder_text(authority)));
    return authority;
  }
  // Fields of a taxpayer's master row.
  void set_master(const std::string& cpf, const dbf::RowWrite& fields) {
    dbf::Table* master = open_master();
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(seek_found(*master, Value(cpf)));
    ASSERT_TRUE(master->lock_row());
    for (const dbf::RowWrite::Item& item : fields.items())
      ASSERT_TRUE(master->put(item.field, item.value));
    ASSERT_TRUE(master->commit());
    master->unlock();
  }
  // Where each text first showed in the frames recorded (record_frames), in the order
  // given; the frame's number, or -1 when it never showed.
  std::vector<int> first_shown(const std::vector<std::string>& texts) const {
    std::vector<int> at;
    for (const std::string& text : texts) {
      int found = -1;
      const std::vector<term::Frame>& frames = device.frames();
      for (std::size_t i = 0; i < frames.size() && found < 0; ++i)
        if (term::dump_frame(frames[i]).find(text) != std::string::npos)
          found = static_cast<int>(i);
      at.push_back(found);
    }
    return at;
  }

  std::optional<testing::EnvSetting> java_env, jar_env;
};

TEST_F(BatchSend, TheRegisterGivesTheMarkedOrEveryTaxpayerInCpfOrder) {
  EXPECT_EQ(cpfs(batch_taxpayers(true)), (std::vector<std::string>{"11144477735", "52998224725"}));
  EXPECT_EQ(cpfs(batch_taxpayers(false)),
            (std::vector<std::string>{"11144477735", "39053344705", "52998224725"}));
}

TEST_F(BatchSend, HeldAndUnknownTaxpayersAreSkippedTheOthersLoadedAndHandedOver) {
  std::vector<BatchTaxpayer> list = batch_taxpayers(false);
  list.push_back({"98765432100", "NINGUEM"});
  for (int i = 0; i < 2; ++i) device.key(K_ENTER);  // the driver's box of each one loaded
  const BatchOutcome outcome = send_declarations(list, 63);
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.sent, 0);
  EXPECT_EQ(
      notes_utf8(outcome),
      (std::vector<std::string>{"111.444.777-35 ANA AMARAL: não foi transferido",
                                "390.533.447-05 CARLA CUNHA: não foi transferido",
                                "529.982.247-25 BRUNO BARROS: aberto no terminal 07",
                                "987.654.321-00 NINGUEM: não encontrado no cadastro da pasta"}));
  EXPECT_TRUE(device.script_done());
  // The batch leaves no declaration open and its hold untouched.
  EXPECT_EQ(open_declaration(), nullptr);
  dbf::Table* master = open_master();
  ASSERT_NE(master, nullptr);
  ASSERT_TRUE(seek_found(*master, Value("52998224725")));
  EXPECT_EQ(TRIM(master->get("NUSUAT").as_text()), "07");
}

TEST_F(BatchSend, EscBetweenTwoDeclarationsStopsWhenConfirmed) {
  const std::vector<BatchTaxpayer> list = batch_taxpayers(false);
  device.key(K_ENTER);  // the first one's box
  device.key(K_ESC);    // typed while it was sent
  device.pause(200);    // the answer typed once the question shows
  device.key(K_ENTER);  // "Abandona a transferência para a receita?": Sim
  const BatchOutcome outcome = send_declarations(list, 63);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(notes_utf8(outcome),
            (std::vector<std::string>{"111.444.777-35 ANA AMARAL: não foi transferido"}));
  EXPECT_TRUE(device.script_done());
}

// With the authority's folder and a stand-in hash tool that refuses one taxpayer's file:
// each tool runs while the next declaration is loaded, and each transfer still ends as
// its own: the delivery date and the status go to its own taxpayer's row, a refused one
// is noted in its turn and leaves no folder behind.
TEST_F(BatchSend, EachTransferEndsForItsOwnTaxpayerWhileTheNextIsLoaded) {
  const std::filesystem::path authority = use_authority("39053344705");
  put_value("ENV_STAT", Value(1));
  put_value("OPC_TRAN", Value(7));
  device.key(K_ENTER);                              // Ana: sent
  for (int i = 0; i < 2; ++i) device.key(K_ENTER);  // Carla: the tool failed, not sent
  const BatchOutcome outcome = send_declarations(batch_taxpayers(false), 63);
  EXPECT_EQ(outcome.sent, 1);
  EXPECT_EQ(notes_utf8(outcome),
            (std::vector<std::string>{"390.533.447-05 CARLA CUNHA: não foi transferido",
                                      "529.982.247-25 BRUNO BARROS: aberto no terminal 07"}));
  EXPECT_TRUE(device.script_done());
  EXPECT_TRUE(std::filesystem::exists(authority / "11144477735" / "11144477735-0000000000.conf"));
  EXPECT_FALSE(std::filesystem::exists(authority / "39053344705"));
  dbf::Table* master = open_master();
  ASSERT_NE(master, nullptr);
  ASSERT_TRUE(seek_found(*master, Value("11144477735")));
  EXPECT_EQ(master->get("DENTREGA").as_date(), DATE());
  EXPECT_EQ(master->get("ESTATUS").as_number(), 7);
  ASSERT_TRUE(seek_found(*master, Value("39053344705")));
  EXPECT_TRUE(master->get("DENTREGA").as_date().empty());
  EXPECT_NE(master->get("ESTATUS").as_number(), 7);
}

// The next declaration's document is assembled while the transfer before still ends, and
// what its assembly shows comes in its place all the same: after the boxes of the
// transfer before (here refused by the hash tool), with the progress box moved on to its
// taxpayer. Its change to the master row (an area code that is cleared) is made too.
TEST_F(BatchSend, ADocumentAssembledAheadShowsItsBoxesInTheirPlace) {
  const std::filesystem::path authority = use_authority("11144477735");
  set_master("39053344705", {{"DDDTEL", Value("05")}});
  device.record_frames();
  // Each key after a pause, so that it answers the box shown then (not taken ahead by
  // the look for Esc between two declarations).
  for (int i = 0; i < 4; ++i) {
    device.pause(1);
    device.key(K_ENTER);
  }
  const BatchOutcome outcome = send_declarations(batch_taxpayers(false), 63);
  EXPECT_EQ(outcome.sent, 1);
  EXPECT_TRUE(device.script_done());
  const std::vector<int> at =
      first_shown({"A declaração não foi transferida", "NÃO foi transferida",
                   "Confira o número do DDD", "A declaração foi transferida para o programa"});
  for (std::size_t i = 0; i < at.size(); ++i) EXPECT_GE(at[i], 0) << i;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << ::testing::PrintToString(at);
  EXPECT_TRUE(std::filesystem::exists(authority / "39053344705" / "39053344705-0000000000.conf"));
  dbf::Table* master = open_master();
  ASSERT_NE(master, nullptr);
  ASSERT_TRUE(seek_found(*master, Value("39053344705")));
  EXPECT_EQ(TRIM(master->get("DDDTEL").as_text()), "");
}

// A document assembled ahead whose export is then declined at PREPARA's question (a
// declaration delivered before, answered no) is given up where it waited: the area code
// its assembly would have cleared stays in the master row, and no document is left.
TEST_F(BatchSend, ADocumentAssembledAheadAndDeclinedChangesNothing) {
  const std::filesystem::path authority = use_authority();
  set_master("39053344705", {{"DDDTEL", Value("05")}, {"RECIBOATU", Value("1234567890")}});
  device.record_frames();
  device.pause(1);
  device.key(K_ENTER);  // Ana: sent
  device.pause(1);
  device.key('N');  // Carla: "já foi entregue ... Continua assim mesmo?"
  const BatchOutcome outcome = send_declarations(batch_taxpayers(false), 63);
  EXPECT_EQ(outcome.sent, 1);
  EXPECT_TRUE(device.script_done());
  const std::vector<int> at = first_shown(
      {"A declaração foi transferida", "foi entregue na receita", "Confira o número do DDD"});
  EXPECT_GE(at[0], 0);
  EXPECT_GT(at[1], at[0]);
  EXPECT_EQ(at[2], -1);  // the assembly never went on
  EXPECT_FALSE(std::filesystem::exists(authority / "39053344705"));
  EXPECT_FALSE(std::filesystem::exists(native_path(temporary_document())));
  dbf::Table* master = open_master();
  ASSERT_NE(master, nullptr);
  ASSERT_TRUE(seek_found(*master, Value("39053344705")));
  EXPECT_EQ(TRIM(master->get("DDDTEL").as_text()), "05");
}

}  // namespace
}  // namespace kv
