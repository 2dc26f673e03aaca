// The office's exports over folders written with the table engine: a whole table in comma
// form read back by Python's csv reader, the assets as tab text with "Imóveis" and "Todos",
// the XML document checked by xmllint, and the names of the files.
#include "office/exports.h"

#include "dbf/table.h"
#include "office/office_golden_test_support.h"
#include "office/office_test_support.h"
#include "rt/named.h"
#include "storage/catalogue.h"
#include "sys/process.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::OfficeFixture;
namespace fs = std::filesystem;

constexpr const char* kAna = "52998224725";
constexpr const char* kBruno = "11144477735";

sys::RunResult run(const std::vector<std::string>& argv) {
  sys::RunOptions capture;
  capture.capture = true;
  return sys::run_program(argv, capture);
}

struct Exports : OfficeFixture {
  fs::path work = root / "trab";
  Exports() {
    fs::create_directories(work);
    put_value("LOCTRAB", Value(text(work)));
    dbf::RowWrite common;
    common.set("CPF", Value(kAna)).set("ENDEIMO", Value(cp850("Rua São Bento")));
    // A flat (code 12) with a description the markup must escape, a zero previous value and
    // no acquisition date; a rural plot (21); a foreign bank account (abroad, country 249)
    // and a continuation line of it; a line without a description.
    add(taxpayer, 4,
        {dbf::RowWrite(common)
             .set("I7_0", Value(1))
             .set("I7_1", Value(1))
             .set("I7_2", Value(cp850("APTO \"A\" & <GARAGEM> D'ÁGUA\tCENTRO")))
             .set("I7_4", Value(250000.5))
             .set("I7_5", Value(12))
             .set("GRPO", Value("01"))
             .set("CODB", Value("12"))
             .set("NUMIMO", Value("10"))
             .set("CEPIMO", Value("01001000"))
             .set("MUNICIMO", Value(cp850("São Paulo")))
             .set("UFIMO", Value("SP"))
             .set("AREAIMO", Value(75.5))
             .set("UNIDADE", Value("M"))
             .set("REG_AVI", Value("NAO VAI")),
         dbf::RowWrite()
             .set("CPF", Value(kAna))
             .set("I7_0", Value(2))
             .set("I7_1", Value(2))
             .set("I7_2", Value("SITIO"))
             .set("I7_3", Value(1234567.89))
             .set("I7_4", Value(1234567.89))
             .set("I7_5", Value(21))
             .set("DATA_IMO", Value(make_date(2010, 3, 5)))
             .set("AREAIMO", Value(12000)),
         dbf::RowWrite()
             .set("CPF", Value(kAna))
             .set("I7_0", Value(3))
             .set("I7_1", Value(3))
             .set("I7_2", Value("CONTA CORRENTE NO EXTERIOR"))
             .set("I7_3", Value(1000))
             .set("I7_4", Value(2000))
             .set("I7_5", Value(62))
             .set("I7_7", Value("S"))
             .set("I7_8", Value("249"))
             .set("REG_AVI", Value("CHASE BANK"))
             .set("RENAVAM", Value("NAO VAI"))
             .set("AGENCBAN", Value("0001"))
             .set("CONTABAN", Value("998877"))
             .set("DVBAN", Value("5"))
             .set("CPF_CNPJ", Value("11222333000181")),
         dbf::RowWrite()
             .set("CPF", Value(kAna))
             .set("I7_0", Value(4))
             .set("I7_2", Value("SALDO EM DOLARES")),
         dbf::RowWrite().set("CPF", Value(kAna)).set("I7_0", Value(5)).set("I7_1", Value(4)),
         dbf::RowWrite()
             .set("CPF", Value(kBruno))
             .set("I7_0", Value(1))
             .set("I7_1", Value(1))
             .set("I7_2", Value("CARRO")),
         dbf::RowWrite().set("CPF", Value(kBruno)).set("I7_0", Value(1))});
  }
};

TEST_F(Exports, TheRegisterInCommaFormIsReadBackWholeByACsvReader) {
  register_taxpayer(taxpayer, kAna, cp850("ANA \"NINA\" DE ÁVILA"),
                    dbf::RowWrite()
                        .set("ENDERECO", Value("RUA A\tFUNDOS\r\nCASA 2"))
                        .set("VALOREC", Value(150.75))
                        .set("NASCIMENTO", Value(make_date(1970, 12, 1))));
  register_taxpayer(taxpayer, "39053344705", "APAGADO");
  register_taxpayer(taxpayer, kBruno, "BRUNO");
  {
    FolderTables tables(text(taxpayer));
    Notices notices;
    dbf::Table* reg = tables.open(9, false, false, notices);
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(reg->seek(Value("39053344705"), false));
    ASSERT_TRUE(reg->delete_row());
    ASSERT_TRUE(reg->commit());
  }
  device.key(K_ENTER);
  EXPORTA(4, 1);
  EXPECT_EQ(last_box("|"), "Criado arquivo Cadastro.txt na pasta|" + work.string());
  const fs::path file = work / "Cadastro.txt";
  testing::expect_expected_file("Cadastro.txt", testing::file_bytes(file));
  // Python's csv module, reading the file as UTF-8: two rows of as many fields as the
  // register has (memos aside), the quoted name whole, the tab and line breaks blanks.
  const char* script = R"(
import csv, sys
rows = sorted(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))
print(len(rows), set(len(r) for r in rows))
print(rows[0][0], rows[1][0], [f for f in rows[1] if 'NINA' in f], [f for f in rows[0] if f == 'BRUNO'])
print([f for f in rows[1] if 'RUA' in f], [f for f in rows[1] if f in ('150.75', '19701201')])
)";
  const sys::RunResult r = run({"/usr/bin/python3", "-c", script, file.string()});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  int fields = 0;
  {
    CatalogueTable reg(9);
    for (const dbf::Field& f : reg->fields()) fields += f.type != 'M';
  }
  EXPECT_EQ(r.output, "2 {" + std::to_string(fields) + "}\n" + kBruno + " " + kAna +
                          " ['ANA \"NINA\" DE ÁVILA'] ['BRUNO']\n['RUA A FUNDOS  CASA 2'] "
                          "['19701201', '150.75']\n");
}

TEST_F(Exports, AssetsAsTabTextWithOnlyPropertiesOrEveryAsset) {
  const std::string only_properties = assets_tab_text(text(taxpayer), kAna, false);
  testing::expect_expected_file("BensImoveis.txt", only_properties);
  testing::expect_expected_file("BensTodos.txt", assets_tab_text(text(taxpayer), kAna, true));
  // The title row first, the code 21 and 62 lines left out, the seven vehicle and bank
  // columns empty in every line.
  std::size_t at = 0;
  int lines = 0;
  for (std::size_t end; (end = only_properties.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    const std::string line = only_properties.substr(at, end - at);
    if (lines++ == 0) {
      EXPECT_EQ(line.substr(0, 8), "CPF\tIte\t");
    }
    EXPECT_EQ(line.find("SITIO"), std::string::npos);
    EXPECT_EQ(line.find("EXTERIOR"), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 7), std::string(7, '\t')) << line;
  }
  EXPECT_EQ(assets_tab_text(text(taxpayer), "39053344705", true), "");
}

TEST_F(Exports, AssetsAsAnXmlDocumentThatXmllintAccepts) {
  const std::string xml = assets_xml(text(taxpayer), kAna);
  testing::expect_expected_file("BensAna.xml", xml);
  const fs::path file = root / "bens.xml";
  std::ofstream(file, std::ios::binary) << xml;
  const sys::RunResult lint = run({"/usr/bin/xmllint", "--noout", file.string()});
  if (lint.status != sys::RunStatus::finished || lint.exit_code == 127)
    GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  // The description comes back as typed (accents made plain, the tab a blank).
  const sys::RunResult path =
      run({"/usr/bin/xmllint", "--xpath", "string(/bens/item[1]/@Discriminacao)", file.string()});
  EXPECT_EQ(path.output, "APTO \"A\" & <GARAGEM> D'AGUA CENTRO\n");
  EXPECT_FALSE(fs::exists(work / "TMP_0400.DBF"));
}

TEST_F(Exports, FileNamesComeFromTheShortNameWithSafeCharactersOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"MARIA", "MARIA"},
      {"JOSE DA SILVA", "JOSE SILVA"},
      {"  ANA   PAULA  SOUZA ", "ANA SOUZA"},
      {"JOÃO ../../ETC/PASSWD", "JOAO ETCPASSWD"},
      {"ZÉ D'ÁVILA-SANTOS_JR", "ZE DAVILA-SANTOS_JR"},
      {"", ""}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(short_name(cp850(name)), expected) << name;
}

}  // namespace
}  // namespace kv
