// The batch sends over a folder of three taxpayers: the marked ones chosen from the
// register, a taxpayer held by another terminal or missing from it skipped with his note,
// each other one loaded through the declaration core before the hand-over, and Esc between
// two declarations stopping the batch.
#include "export/batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "export/export.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "term/keys.h"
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
  const std::filesystem::path authority = root / "irpf";
  const std::filesystem::path tool = root / "ferramenta";
  std::filesystem::create_directories(authority);
  std::filesystem::create_directories(tool);
  {
    std::ofstream(tool / "java") << "#!/bin/sh\n"
                                    "echo \"$3\" >> \"$(dirname \"$0\")/calls\"\n"
                                    "case \"$3\" in *39053344705*) exit 1 ;; esac\n"
                                    ": > \"${3%.xml}.conf\"\n";
  }
  std::filesystem::permissions(tool / "java", std::filesystem::perms::owner_all);
  testing::EnvSetting java_env{"KV_JAVA", (tool / "java").string()};
  testing::EnvSetting jar_env{"KV_IHASH_JAR", (tool / "IHash.jar").string()};
  put_value(var::LOCIRPF, Value(folder_text(authority)));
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

}  // namespace
}  // namespace kv
