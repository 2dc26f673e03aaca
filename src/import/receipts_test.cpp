// The receipt search in the authority program's transmitted files: the newest file of the
// taxpayer, its receipts with their check digits into the master row the taxpayer list
// stands on, the companion's notices as notes, and the receipt before last from the
// folder of the year before last.
#include "import/receipts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "import/authority.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "term/keys.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A line with texts put at their columns (counting from 1).
std::string columns(std::initializer_list<std::pair<int, std::string>> parts, int width = 220) {
  std::string line(static_cast<std::size_t>(width), ' ');
  for (const auto& [at, text] : parts)
    line.replace(static_cast<std::size_t>(at - 1), text.size(), text);
  return line;
}

class Receipts : public test::DeclarationFolderTest {
 protected:
  Receipts() {
    put_value(var::ROTAJAVA, Value((root / "RFB" / "IRPF2024" / "APLICACAO").string() + "/"));
    fs::create_directories(sent);
  }
  void write(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  // Runs the search as the taxpayer list does: the master current on the taxpayer's row.
  bool search(const char* cpf, int mode) {
    areas.close_all();
    EXPECT_TRUE(ABERTURA(9));
    areas.current()->set_order(1);
    EXPECT_TRUE(seek_found(*areas.current(), Value(cpf)));
    const bool found = BUSCAREC(cpf, mode, 2);
    areas.close_all();
    return found;
  }
  std::string field_of(const char* cpf, const char* field) {
    areas.close_all();
    EXPECT_TRUE(ABERTURA(9));
    areas.current()->set_order(1);
    EXPECT_TRUE(seek_found(*areas.current(), Value(cpf)));
    const std::string v = areas.current()->get(field).as_text();
    areas.close_all();
    return v;
  }
  std::vector<std::string> notes_of(const char* cpf) {
    std::vector<std::string> out;
    areas.close_all();
    EXPECT_TRUE(ABERTURA(11));
    dbf::Table& t = *areas.current();
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("CPF").as_text() == cpf) out.push_back(TRIM(t.get("OBSERV").as_text()));
    areas.close_all();
    return out;
  }
  fs::path sent = root / "RFB" / "IRPF2024" / "TRANSMITIDAS";
};

TEST(TransmittedFolder, TheYearIsTheOneAfterIrpf) {
  EXPECT_EQ(transmitted_folder("/opt/RFB/IRPF2024/APLICACAO/"), "/opt/RFB/IRPF2024/TRANSMITIDAS");
  EXPECT_EQ(transmitted_folder("/opt/RFB/IRPF2024/aplicacao/", "2022"),
            "/opt/RFB/IRPF2022/TRANSMITIDAS");
  // A folder with another "20" before the program's year.
  EXPECT_EQ(transmitted_folder("/srv/2019-copias/IRPF2024/APLICACAO/", "2023"),
            "/srv/2019-copias/IRPF2023/TRANSMITIDAS");
  EXPECT_EQ(transmitted_folder("/srv/RFB2024/APLICACAO/", "2023"), "/srv/RFB2023/TRANSMITIDAS");
  EXPECT_EQ(transmitted_folder("/srv/RFB/APLICACAO/", "2023"), "");
  EXPECT_EQ(transmitted_folder("/srv/RFB/"), "TRANSMITIDAS");
}

TEST_F(Receipts, TheNewestTransmittedFileGivesTheReceiptsAndTheNotices) {
  const char* kAna = "11144477735";
  const char* kBruno = "52998224725";
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
  add(9, {{"CPF", Value(kBruno)}, {"NOMECONTR", Value("BRUNO")}});
  add(11, {{"CPF", Value(kAna)}, {"OBSERV", Value("nota antiga")}, {"CODERR", Value(0)}});
  write(sent / "11144477735-IRPF-A-2024-2023-ORIGI.DEC",
        {columns({{1, "IRPF    2024"}, {165, "9999999999"}}), "T9"});
  const fs::path newest = sent / "11144477735-IRPF-A-2024-2023-RETIF.DEC";
  write(newest, {columns({{1, "IRPF    2024"},
                          {21, "1"},
                          {124, "1234567890"},
                          {165, "2222222222"},
                          {204, "0987654321"}}),
                 "T9"});
  fs::last_write_time(newest, fs::last_write_time(sent / "11144477735-IRPF-A-2024-2023-ORIGI.DEC") +
                                  std::chrono::hours(1));
  const std::string message(160, 'M');
  write(sent / "11144477735-IRPF-A-2024-2023-RETIF.REC",
        {columns({{1, "RC"}, {17, "30042024"}}),
         columns({{1, "NC001"}, {130, "20240610"}, {138, "03"}, {140, "00000000123456"}}),
         columns({{1, "VC10000001"}, {11, "1"}, {12, "05052024"}}, 20),
         "MC" + message + std::string(14, ' '), "TC"});
  write(sent / "52998224725-IRPF-A-2024-2023-ORIGI.DEC",
        {columns({{1, "IRPF    2024"}, {165, "3333333333"}}), "T9"});
  write(sent / "52998224725-IRPF-A-2024-2023-ORIGI.REC",
        {columns({{1, "NC001"}, {140, "00000000000100"}}), "TC"});

  ASSERT_TRUE(search(kAna, 1));
  EXPECT_EQ(field_of(kAna, "RECIBOATU"), receipt_with_check_digits("2222222222"));
  EXPECT_EQ(field_of(kAna, "NRORECIBO"), receipt_with_check_digits("1234567890"));
  EXPECT_EQ(field_of(kAna, "RECIBOANT"), receipt_with_check_digits("0987654321"));
  EXPECT_EQ(
      notes_of(kAna),
      (std::vector<std::string>{
          "nota antiga", "Existe multa de R$ 1.234,56 datado de 10/06/2024 com 03 meses de atraso",
          "Existe pendencia na declaracao de       2023", "Existe debito Pendente em 05/05/2024",
          std::string(75, 'M'), std::string(75, 'M'), std::string(10, 'M')}));
  // Not a rectification: no rectified receipt; no notes of his in the folder: none added.
  ASSERT_TRUE(search(kBruno, 1));
  EXPECT_EQ(field_of(kBruno, "RECIBOATU"), receipt_with_check_digits("3333333333"));
  EXPECT_EQ(TRIM(field_of(kBruno, "NRORECIBO")), "");
  EXPECT_TRUE(notes_of(kBruno).empty());
  // A FIFO planted at the companion's name is no file to read: the receipts come from the
  // declaration, nothing waits for a writer, no note is added.
  const fs::path companion = sent / "52998224725-IRPF-A-2024-2023-ORIGI.REC";
  fs::remove(companion);
  ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0);
  device.key(K_ENTER);  // the box naming it
  clear_box();
  ASSERT_TRUE(search(kBruno, 1));
  EXPECT_NE(last_box().find("ORIGI.REC: não é um arquivo comum"), std::string::npos) << last_box();
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(field_of(kBruno, "RECIBOATU"), receipt_with_check_digits("3333333333"));
  EXPECT_TRUE(notes_of(kBruno).empty());
  fs::remove(companion);
  // The receipt before last comes from the program of the year before last.
  const fs::path older = root / "RFB" / ("IRPF20" + text_value(var::CANOANTES)) / "TRANSMITIDAS";
  fs::create_directories(older);
  write(older / "52998224725-IRPF-A-2022-2021-ORIGI.DEC",
        {columns({{1, "IRPF    2022"}, {102, "5555555555"}}), "T9"});
  {
    Declaration d(11);
    d.put("CPF", Value(kBruno));
    ASSERT_TRUE(BUSCAREC(kBruno, 2, 1));
    EXPECT_EQ(d.text("RECIBOATE"), "5555555555");
  }
  // A taxpayer without a transmitted file.
  add(9, {{"CPF", Value("39053344705")}, {"NOMECONTR", Value("CARLA")}});
  EXPECT_FALSE(search("39053344705", 1));
}

}  // namespace
}  // namespace kv
