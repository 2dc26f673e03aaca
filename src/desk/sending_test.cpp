// Every way into the export over a folder whose rows another program wrote (an import, a
// conversion, a repair): the register's copies of the summary and the totals row are
// stale, yet the sending of all the taxpayers (63), of the marked ones (62), of the one
// chosen in the selection form (61) and the transfer after a final save write the same
// document, with the figures the rows give, through the one preparation; the print load
// prepares him the same way.
#include "desk/selection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "desk/cycle.h"
#include "export/batch.h"
#include "print/run.h"
#include "rt/named.h"
#include "rt/names.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "sys/test_support.h"
#include "term/keys.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAna = "11144477735";

// The authority's hash tool: writes the companion file of the document it is given.
constexpr const char* kHashTool = "#!/bin/sh\nfile=\"$3\"\n: > \"${file%.xml}.conf\"\n";

class Sending : public test::DeclarationFolderTest {
 protected:
  fs::path authority = root / "irpf";
  fs::path tool = root / "ferramenta";
  testing::EnvSetting java_env{"KV_JAVA", (tool / "java").string()};
  testing::EnvSetting jar_env{"KV_IHASH_JAR", (tool / "IHash.jar").string()};

  Sending() {
    fs::create_directories(authority);
    fs::create_directories(tool);
    sys::testing::write_text((tool / "java").string(), kHashTool);
    ::chmod((tool / "java").c_str(), 0755);
    put_value(var::LOCIRPF, Value(folder_text(authority)));
    // 80,000.00 from a company with 3,000.00 withheld, in the complete form: the register's
    // row says the base and the tax paid are 0 and asks for 8 quotas, the totals row has
    // no base either and keeps the 3 quotas the office chose.
    add(9, {{"CPF", Value(kAna)},
            {"NOMECONTR", Value("ANA AMARAL")},
            {"ESTATUS", Value(2)},
            {"USAPADRAO", Value("N")},
            {"IMPRE", Value("S")},
            {"DEBITAUT", Value("N")},
            {"I13_20", Value(0.0)},
            {"I13_27", Value(0.0)},
            {"I13_35", Value(0.0)},
            {"QTD_QUOTA", Value(8)}});
    add(1, {{"CPF", Value(kAna)}, {"QTD_QUOTA", Value(3)}});
    add(2, {{"CPF", Value(kAna)},
            {"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_2", Value("EMPRESA LTDA")},
            {"I1_3", Value("11.222.333/0001-81")},
            {"I1_4", Value(80000.0)},
            {"I1_5", Value(3000.0)}});
  }
  ~Sending() override { areas.close_all(); }

  // The document in the authority's folder, its save time taken out; removed afterwards
  // so that the next way writes its own.
  std::string take_document() {
    const fs::path file = authority / kAna / (std::string(kAna) + "-0000000000.xml");
    if (!fs::exists(file)) return "(no document)";
    std::string text = sys::testing::read_text(file.string());
    fs::remove_all(authority / kAna);
    return std::regex_replace(text, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"), "(hora)");
  }
};

TEST_F(Sending, EveryWayWritesTheDocumentTheRowsGive) {
  std::string documents[4];
  for (int i = 0; i < 2; ++i) {
    device.key(K_ENTER);  // "A declaração foi transferida ..."
    const BatchOutcome sent = send_declarations({{kAna, "ANA AMARAL"}}, i == 0 ? 63 : 62);
    EXPECT_EQ(sent.sent, 1);
    EXPECT_TRUE(device.script_done());
    documents[i] = take_document();
  }

  put_value(var::OPCAO_1, Value(61));
  device.type(kAna);
  device.key(K_ENTER);
  device.key(K_ENTER);  // the transfer's box
  EXPECT_TRUE(DECLARA());
  EXPECT_TRUE(device.script_done());
  documents[2] = take_document();

  {
    Declaration d(11);
    d.put("CPF", Value(kAna));
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    ASSERT_TRUE(seek_found(*areas.current(), Value(kAna)));
    ASSERT_TRUE(INIC_VAR(1, 1));
    put_value(var::OPTTRAN, Value(1));
    device.key(K_ENTER);  // "Evite enviar declarações ..."
    device.key(K_ENTER);  // the transfer's box
    ASSERT_TRUE(SALVATUDO(1));
    EXPECT_TRUE(device.script_done());
    documents[3] = take_document();
  }

  const std::string& batch = documents[0];
  EXPECT_NE(batch.find(R"(baseCalculo="80.000,00")"), std::string::npos) << batch;
  EXPECT_NE(batch.find(R"(impostoRetidoFonteTitular="3.000,00")"), std::string::npos) << batch;
  EXPECT_NE(batch.find(R"(totalImpostoPago="3.000,00")"), std::string::npos) << batch;
  EXPECT_NE(batch.find(R"(numQuotas="3")"), std::string::npos) << batch;
  const char* ways[] = {"63", "62", "61", "final save"};
  for (int i = 1; i < 4; ++i) EXPECT_EQ(documents[i], batch) << ways[i];

  // The print load prepares him the same way: its figures are the document's.
  Declaration printed(51);
  BatchTables tables;
  Notices notices;
  ASSERT_TRUE(load_for_print(kAna, tables, notices));
  EXPECT_EQ(printed.number("I13_20"), 80000);
  EXPECT_EQ(printed.number("I13_27"), 3000);
  EXPECT_EQ(printed.number("I13_35"), 3000);
  EXPECT_EQ(printed.number("QTD_QUOTA"), 3);
}

}  // namespace
}  // namespace kv
