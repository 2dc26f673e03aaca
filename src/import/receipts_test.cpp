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
#include "import/import_test_support.h"
#include "import/layout.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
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
    EXPECT_TRUE(ABERTURA(table::taxpayer_register));
    areas.current()->set_order(1);
    EXPECT_TRUE(seek_found(*areas.current(), Value(cpf)));
    const bool found = BUSCAREC(cpf, mode, 2);
    areas.close_all();
    return found;
  }
  std::string field_of(const char* cpf, const char* field) {
    areas.close_all();
    EXPECT_TRUE(ABERTURA(table::taxpayer_register));
    areas.current()->set_order(1);
    EXPECT_TRUE(seek_found(*areas.current(), Value(cpf)));
    const std::string v = areas.current()->get(field).as_text();
    areas.close_all();
    return v;
  }
  std::vector<std::string> notes_of(const char* cpf) {
    std::vector<std::string> out;
    areas.close_all();
    EXPECT_TRUE(ABERTURA(table::findings));
    dbf::Table& t = *areas.current();
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("CPF").as_text() == cpf) out.push_back(TRIM(t.get("NOTAS").as_text()));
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
  add(11, {{"CPF", Value(kAna)}, {"NOTAS", Value("nota antiga")}, {"CODERR", Value(0)}});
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
        {columns({{1, "NC001"}, {130, "20240610"}, {138, "01"}, {140, "00000000000100"}}), "TC"});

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
  // A second search adds no note twice.
  ASSERT_TRUE(search(kAna, 1));
  EXPECT_EQ(notes_of(kAna).size(), 7u);
  // Not a rectification: no rectified receipt; his first notes are the notices.
  ASSERT_TRUE(search(kBruno, 1));
  EXPECT_EQ(field_of(kBruno, "RECIBOATU"), receipt_with_check_digits("3333333333"));
  EXPECT_EQ(TRIM(field_of(kBruno, "NRORECIBO")), "");
  const std::vector<std::string> bruno_notes{
      "Existe multa de R$ 1,00 datado de 10/06/2024 com 01 meses de atraso"};
  EXPECT_EQ(notes_of(kBruno), bruno_notes);
  // A FIFO planted at the companion's name is no file to read: the receipts come from the
  // declaration, nothing waits for a writer, the note is not added again.
  const fs::path companion = sent / "52998224725-IRPF-A-2024-2023-ORIGI.REC";
  fs::remove(companion);
  ASSERT_EQ(::mkfifo(companion.c_str(), 0600), 0);
  device.key(K_ENTER);  // the box naming it
  clear_box();
  ASSERT_TRUE(search(kBruno, 1));
  EXPECT_NE(last_box().find("ORIGI.REC: não é um arquivo comum"), std::string::npos) << last_box();
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(field_of(kBruno, "RECIBOATU"), receipt_with_check_digits("3333333333"));
  EXPECT_EQ(notes_of(kBruno), bruno_notes);  // nothing added again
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

// The history of the declarations transmitted for a base year: one row per taxpayer and
// year, from the older tax computation (18) or the newer (20, after its 19); the totals
// of base year 2020 from their own columns and no effective rate up to 2017; a file
// without a computation keeps none of the one read before it; a damaged file is passed
// over and named; a second run updates the rows.
TEST_F(Receipts, TheHistoryOfABaseYearGoesIntoItsTable) {
  using test::cents;
  using test::line_of;
  const auto history = [](const char* year, const char* cpf, const char* name, const char* result,
                          double paid) {
    // The header begins with the program's name, as the authority's program writes it.
    return "IRPF" + line_of(history_layout(std::string(year) == "2020" ? "HD2020" : "HD"),
                            {{"ANOBASE", year},
                             {"CPF", cpf},
                             {"NOMECONTR", name},
                             {"COMPLETA", "S"},
                             {"RESULTAD", result},
                             {"TOTRTRIB", cents(50000)},
                             {"TOTPAGTO", cents(paid)}})
                        .substr(4);
  };
  const fs::path y2023 = root / "RFB" / "IRPF2023" / "TRANSMITIDAS";
  const fs::path y2020 = root / "RFB" / "IRPF2020" / "TRANSMITIDAS";
  fs::create_directories(y2023);
  fs::create_directories(y2020);
  write(y2023 / "11144477735-2023.DEC",
        {history("2023", "11144477735", "ANA", "2", 100), "16", "17",
         line_of(history_layout("18"), {{"ABATIMEN", cents(10)},
                                        {"BASECALC", cents(40000)},
                                        {"TAX1", cents(1000)},
                                        {"TAX4", cents(500)},
                                        {"TO_PAY", cents(321)},
                                        {"BENSANA", cents(7)},
                                        {"DIVBASE", cents(3)},
                                        {"ALIQEFET", "12345"}}),
         "T9"});
  write(y2023 / "52998224725-2023.DEC", {history("2023", "52998224725", "BRUNO", "1", 0), "19",
                                         line_of(history_layout("20"), {{"BASECALC", cents(9000)},
                                                                        {"TAX5", cents(90)},
                                                                        {"REFUND", cents(45)},
                                                                        {"ALIQEFET", "01000"}}),
                                         "T9"});
  write(y2023 / "39053344705-2023.DEC", {history("2023", "39053344705", "CARLA", "0", 0), "T9"});
  std::string damaged = history("2023", "86288366757", "DANI", "0", 0);
  damaged[690] = 'X';
  write(y2023 / "86288366757-2023.DEC", {damaged, "T9"});
  write(y2020 / "11144477735-2020.DEC",
        {history("2020", "11144477735", "ANA", "0", 250), "16",
         line_of(history_layout("18"), {{"BASECALC", cents(1)}, {"ALIQEFET", "07000"}}), "T9"});
  write(y2020 / "52998224725-2017.DEC",
        {history("2017", "52998224725", "BRUNO", "0", 0),
         line_of(history_layout("18"), {{"BASECALC", cents(1)}, {"ALIQEFET", "07000"}}), "T9"});

  const auto rows = [&] {
    std::vector<std::string> out;
    areas.close_all();
    CatalogueTable t(80);
    EXPECT_TRUE(t);
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip(1)) {
      std::string line = t->get("CPF").as_text() + " " + t->get("ANOBASE").as_text() + " " +
                         TRIM(t->get("NOMECONTR").as_text()) + " " + t->get("COMPLETA").as_text();
      for (const char* f : {"RESULTAD", "TOTRTRIB", "TOTPAGTO", "TOTIMPOS", "BASECALC", "ABATIMEN",
                            "ALIQEFET", "BENSANA", "DIVBASE", "VALIRPF"})
        line += " " + ALLTRIM(STR(t->get(f).as_number(), 12, 2));
      out.push_back(line);
    }
    return out;
  };
  for (int run = 1; run <= 2; ++run) {
    device.key(K_ENTER);
    const std::optional<int> stored = BUSCAESTA("2023");
    ASSERT_TRUE(stored) << run;
    EXPECT_EQ(*stored, 3) << run;
    EXPECT_NE(last_box(" ").find("Buscado dados de    3 contribuintes do anobase 2023 Arquivo "
                                 "86288366757-2023.DEC, linha 1, registro IR, campo Total de "
                                 "rendimentos tributáveis (colunas 683-695)"),
              std::string::npos)
        << last_box("|");
  }
  device.key(K_ENTER);
  ASSERT_TRUE(BUSCAESTA("2020"));
  EXPECT_EQ(rows(),
            (std::vector<std::string>{
                "52998224725 2023 BRUNO S 1.00 50000.00 0.00 90.00 9000.00 0.00 1.00 0.00 0.00 "
                "45.00",
                "39053344705 2023 CARLA S 0.00 50000.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00",
                "11144477735 2023 ANA S 2.00 50000.00 100.00 1500.00 40000.00 10.00 12.35 7.00 "
                "3.00 -321.00",
                "52998224725 2017 BRUNO S 0.00 50000.00 0.00 0.00 1.00 0.00 0.00 0.00 0.00 0.00",
                "11144477735 2020 ANA S 0.00 50000.00 250.00 0.00 1.00 0.00 7.00 0.00 0.00 0.00"}))
      << "walked from the last file; one row per taxpayer and year";
  // A folder without a year in its path.
  put_value(var::ROTAJAVA, Value((root / "RFB" / "APLICACAO").string() + "/"));
  device.key(K_ENTER);
  EXPECT_FALSE(BUSCAESTA("2023"));
  EXPECT_NE(last_box("|").find("não existe nenhuma declaração transmitida!"), std::string::npos);
}

}  // namespace
}  // namespace kv
