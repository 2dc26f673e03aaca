// Asset lists as text and as XML on a real taxpayer folder: lines and items written from
// the layout tables, the taxpayer's rows overwritten in order or by item number, items of
// another CPF reported and not written, and damaged files that write nothing.
#include "import/asset_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "dbf/table.h"
#include "import/import_test_support.h"
#include "import/xml_scan.h"
#include "rt/names.h"
#include "rt/text.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::Fields;
using test::read_all;

// A line of the text list from its layout (the columns not given empty).
std::string asset_line(const Fields& fields, int columns = 30) {
  // The cells start out empty and are filled by column number less one, without a range check:
  // with 23 columns only fields of columns 1 to 23 may be given.
  std::vector<std::string> cells(static_cast<std::size_t>(columns));
  for (const auto& [name, value] : fields) {
    bool found = false;
    for (const ColumnLayout& c : asset_text_layout().columns)
      if (c.name == name) {
        cells[static_cast<std::size_t>(c.column - 1)] = value;
        found = true;
      }
    // A field name that the layout does not know fails the test, so a typing error cannot pass as
    // an empty column.
    EXPECT_TRUE(found) << name;
  }
  std::string line;
  // A tab goes before each cell but the first, so 30 cells give 29 tabs and empty cells at the end
  // still count as columns.
  for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
  return line;
}

// An XML item from the attribute table, in its order; the attributes not given left out.
std::string asset_item(const Fields& attributes) {
  // The loop runs over the attribute table and not over the given map, whose order could differ:
  // PEGAINFO reads forward only, and an attribute out of order would be lost. A name missing from
  // the table is left out without a failure here, unlike in asset_line. Values are written as
  // given, with no escaping.
  std::string item = "  <item";
  for (const AssetAttribute& a : asset_xml_attributes())
    if (const auto at = attributes.find(std::string(a.attribute)); at != attributes.end())
      item += " " + std::string(a.attribute) + "=\"" + at->second + "\"";
  return item + "/>\n";
}

TEST(AssetListScanners, ElementsAndAttributesAreCutOutOfTheText) {
  const std::string text =
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n<lista>\n"
      "<item CPF=\"1\" nItem=\"2\"/>\n<items/>\n<item CPF=\"3\" codigo=\"4\">x</item>\n<item "
      "CPF=\"5\"";
  XmlElement e = PEGADADOS(text, 0, "item", true);
  ASSERT_TRUE(e.found && e.closed);
  EXPECT_EQ(line_at(text, e.start), 3);
  // PEGAINFO shortens this view as it goes, so the four calls depend on each other: "codigo" is
  // absent and leaves it alone, "nItem" moves it on, and the CPF before it can then no longer be
  // found.
  std::string_view rest = e.body;
  EXPECT_EQ(PEGAINFO("CPF", rest), "1");
  EXPECT_EQ(PEGAINFO("codigo", rest), "0") << "absent";
  EXPECT_EQ(PEGAINFO("nItem", rest), "2") << "still found after an absent one";
  EXPECT_EQ(PEGAINFO("CPF", rest), "0") << "attributes are read in order";
  e = PEGADADOS(text, e.end, "item", true);
  ASSERT_TRUE(e.found && e.closed) << "<items/> is not an item";
  rest = e.body;
  EXPECT_EQ(PEGAINFO("codigo", rest), "4");
  // An unfinished element is found but not closed. read_xml needs the difference: not found ends
  // the list, not closed refuses it.
  e = PEGADADOS(text, e.end, "item", true);
  EXPECT_TRUE(e.found);
  EXPECT_FALSE(e.closed) << "cut short";
  EXPECT_EQ(PEGADADOS("<a><Ano>2024</Ano></a>", 0, "Ano", false).body, "2024");
}

// A taxpayer with three old assets, and a folder for the lists. The tests write a list, import it
// with run and compare the asset rows or the files of the folder.
class AssetList : public test::ImportTablesTest {
 protected:
  // His rows have I7_0 10, 20 and 30 and I7_1 1, 2 and 3. The two numberings differ on purpose of
  // the checks: one gives the order, the other is what sub-code 1 matches.
  AssetList() {
    fs::create_directories(origin);
    add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}});
    for (int i = 1; i <= 3; ++i)
      add(4, {{"CPF", Value(kAna)},
              {"I7_0", Value(10 * i)},
              {"I7_1", Value(i)},
              {"I7_2", Value("VELHO " + std::to_string(i))},
              {"I7_4", Value(1.0 * i)}});
  }
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps the bytes as they are given, among them the line ends, the NUL and the
    // 0x01 of the damaged lists.
    std::ofstream(origin / name, std::ios::binary) << text;
  }
  // The work areas are closed before and after the import, so it starts with none open and leaves
  // none to the next step. The sub-code is used for text lists only, the answer for XML lists
  // only.
  ImportOutcome run(const std::string& name, bool xml, int sub_code = 2, bool answer = true) {
    areas.close_all();
    PickRow row;
    row.NOMEARQ = name;
    row.CPF = kAna;
    row.NOMECONTR = "ANA";
    // Cleared for each run, so that an empty string afterwards means that this run asked nothing.
    asked.clear();
    ImportOutcome o = xml ? import_asset_xmls(origin.string(), {row},
                                              [&](const std::vector<std::string>& lines) {
                                                for (const auto& l : lines) asked += l + "|";
                                                return answer;
                                              })
                          : import_asset_texts(origin.string(), {row}, sub_code);
    areas.close_all();
    return o;
  }
  // The taxpayer's assets, in the order of their item numbers.
  std::vector<std::map<std::string, Value>> assets() {
    std::vector<std::map<std::string, Value>> out = rows_of(4, kAna);
    // The sort key is I7_0 and not I7_1: after the first import below the rows have I7_1 5, 6 and
    // 3 but still stand in the order 10, 20, 30.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
      return a.at("I7_0").as_number() < b.at("I7_0").as_number();
    });
    return out;
  }
  static constexpr const char* kAna = "11144477735";
  fs::path origin = root / "bens";
  std::string asked;
};

TEST_F(AssetList, TheTextListOverwritesHisRowsAndReportsAnotherCpfsLines) {
  // Three lines: his own with a punctuated CPF, one of another CPF, and his own again with plain
  // digits. Both spellings must be taken as the same taxpayer.
  write("Bens11144477735.TXT",
        asset_line({{"CPF", "111.444.777-35"},
                    {"I7_1", "5"},
                    {"I7_2", "APARTAMENTO"},
                    {"I7_3", "1.234,56"},
                    {"I7_4", "2.000,00"},
                    {"I7_5", "11"},
                    {"CEPIMO", "1310100"},
                    {"UFIMO", "SP"},
                    {"I7_8", "105"},
                    {"DATA_IMO", "15/03/2010"},
                    {"AREAIMO", "75,5"}}) +
            "\r\n" + asset_line({{"CPF", "52998224725"}, {"I7_1", "1"}, {"I7_2", "DE OUTRO"}}) +
            "\r\n" +
            asset_line({{"CPF", "11144477735"},
                        {"I7_1", "6"},
                        {"I7_2", "CONTA"},
                        {"I7_5", "51"},
                        {"I7_8", "249"},
                        {"CPF_CNPJ", "00000000000191"}}) +
            "\r\n");
  const ImportOutcome o = run("Bens11144477735.TXT", false);
  ASSERT_EQ(o.converted, 1) << notes(o);
  // The foreign line is named by its line in the file, and the file still counts as converted.
  EXPECT_NE(notes(o).find("linha 2: o bem é do CPF 52998224725"), std::string::npos) << notes(o);
  const auto rows = assets();
  // Two of his lines overwrite two of his three rows and nothing is appended.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(TRIM(rows[0].at("I7_2").as_text()), "APARTAMENTO");
  EXPECT_DOUBLE_EQ(rows[0].at("I7_3").as_number(), 1234.56);
  EXPECT_DOUBLE_EQ(rows[0].at("I7_9").as_number(), 1234.56);
  EXPECT_DOUBLE_EQ(rows[0].at("I7_4").as_number(), 2000.0);
  // Seven digits in the list, so one leading zero was added.
  EXPECT_EQ(rows[0].at("CEPIMO").as_text(), "01310100");
  EXPECT_EQ(TRIM(rows[0].at("I7_7").as_text()), "");
  EXPECT_EQ(rows[0].at("DATA_IMO").as_date(), make_date(2010, 3, 15));
  EXPECT_DOUBLE_EQ(rows[0].at("AREAIMO").as_number(), 75.5);
  // The third line of the file lands in his second row: the foreign line uses up no row.
  EXPECT_EQ(TRIM(rows[1].at("I7_2").as_text()), "CONTA");
  EXPECT_EQ(TRIM(rows[1].at("I7_7").as_text()), "S");
  // Code 51 with 14 characters is written as read, with its leading zeros.
  EXPECT_EQ(TRIM(rows[1].at("CPF_CNPJ").as_text()), "00000000000191");
  EXPECT_EQ(TRIM(rows[2].at("I7_2").as_text()), "VELHO 3") << "rows beyond the file's stay";

  // Real estate only: the row of the same item number is overwritten, a new one appended.
  write("Bens11144477735.TXT",
        asset_line({{"CPF", kAna}, {"I7_1", "3"}, {"I7_2", "CASA NOVA"}}, 23) + "\r\n" +
            asset_line({{"CPF", kAna}, {"I7_1", "9"}, {"I7_2", "TERRENO"}}, 23) + "\r\n");
  // The rows now have I7_1 5, 6 and 3. Item 3 finds the third row, and item 9 finds none and is
  // appended. The lines have 23 columns, the fewest the layout takes.
  ASSERT_EQ(run("Bens11144477735.TXT", false, 1).converted, 1);
  const auto after = assets();
  // Three rows and one appended; its number is made from the count of 4 and sorts it behind the
  // row with 30.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(TRIM(after[2].at("I7_2").as_text()), "CASA NOVA");
  EXPECT_EQ(TRIM(after[3].at("I7_2").as_text()), "TERRENO");

  // A damaged list writes nothing.
  const auto before = folder_files();
  // The first line is good and the second ends after three columns, so the refusal must also hold
  // back the good one. The folder's state was taken before this write, so the comparison at the
  // end relies on folder_files not listing the folder of the lists.
  write("Bens11144477735.TXT",
        asset_line({{"CPF", kAna}, {"I7_2", "A"}}) + "\r\n" + "11144477735\t1\tCORTADA\r\n");
  ImportOutcome damaged = run("Bens11144477735.TXT", false);
  EXPECT_EQ(damaged.not_converted, 1);
  EXPECT_NE(notes(damaged).find(
                "Arquivo Bens11144477735.TXT, linha 2, campo 4 (Situação em 31/12 do ano anterior)"
                ": a linha termina antes dele"),
            std::string::npos)
      << notes(damaged);
  struct Case {
    std::string line;
    const char* expected;
  };
  // Each case is a single line with one bad cell, and the message must name the line, the column
  // and its label. The NUL text is built with its length, 13, because a plain literal would end at
  // the NUL.
  const Case cases[] = {
      {asset_line({{"CPF", kAna}, {"I7_4", "12x"}}),
       "linha 1, campo 5 (Situação em 31/12 do ano-base): valor com caracteres que não são "
       "dígitos"},
      // A NUL of a broken transfer is not dropped from the text: the list is refused.
      {asset_line({{"CPF", kAna}, {"I7_2", std::string("VENDA\0DE GADO", 13)}}),
       "linha 1, campo 3 (Discriminação): texto com o byte 0x00, que não é um caractere"},
      {asset_line({{"CPF", kAna}, {"I7_2", "CASA"}, {"CARTORIO", "1\x01 OFICIO"}}),
       "linha 1, campo 23 (Nome do cartório): texto com o byte 0x01"},
  };
  for (const Case& c : cases) {
    write("Bens11144477735.TXT", c.line + "\r\n");
    damaged = run("Bens11144477735.TXT", false);
    EXPECT_EQ(damaged.not_converted, 1) << c.expected;
    EXPECT_NE(notes(damaged).find(std::string("Arquivo Bens11144477735.TXT, ") + c.expected),
              std::string::npos)
        << notes(damaged);
  }
  // One comparison covers the short list and all the cases above, since none of them may have
  // changed a file.
  EXPECT_EQ(folder_files(), before);
}

TEST_F(AssetList, TheXmlListIsReadWithItsScannersAndOnlyItsTaxpayerPosted) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE bens [<!ENTITY x SYSTEM \"/etc/passwd\">]>\n<bens>\n" +
      asset_item({{"CPF", "11144477735"},
                  {"nItem", "1"},
                  {"Discriminacao", "CASA &x;"},
                  {"ExercicioAnter", "1.500,00"},
                  {"ExercicioAtual", "2.500,50"},
                  {"logradouro", "..."},
                  {"cep", "1310100"},
                  {"Codpais", "105"},
                  {"dataAquisicao", "01/02/2003"}}) +
      asset_item({{"CPF", "52998224725"}, {"nItem", "2"}, {"Discriminacao", "ALHEIO"}}) +
      asset_item({{"CPF", "11144477735"},
                  {"nItem", "3"},
                  {"Discriminacao", "AVIAO"},
                  {"ExercicioAtual", "10,00"},
                  {"Renavam", "123"},
                  {"RegAviao", "PT-ABC"},
                  {"Banco", "BANCO X"}}) +
      "</bens>\n";
  write("Bens11144477735.xml", xml);
  const ImportOutcome o = run("Bens11144477735.xml", true);
  ASSERT_EQ(o.converted, 1) << notes(o);
  // The question belongs to taxpayers without rows in table 4, and the fixture gave him three.
  EXPECT_TRUE(asked.empty()) << "he has assets";
  EXPECT_NE(notes(o).find("linha 5: o bem é do CPF 52998224725"), std::string::npos) << notes(o);
  const auto rows = assets();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(TRIM(rows[0].at("I7_2").as_text()), "CASA &x;") << "no entity is expanded";
  EXPECT_DOUBLE_EQ(rows[0].at("I7_3").as_number(), 1500.0);
  EXPECT_DOUBLE_EQ(rows[0].at("I7_4").as_number(), 2500.5);
  // The list had "..." here, which is read as blank for an address.
  EXPECT_EQ(TRIM(rows[0].at("ENDEIMO").as_text()), "");
  EXPECT_EQ(rows[0].at("CEPIMO").as_text(), "01310100");
  EXPECT_EQ(rows[0].at("DATA_IMO").as_date(), make_date(2003, 2, 1));
  // An item without "codigo" has code 0 and its later attributes are read.
  EXPECT_DOUBLE_EQ(rows[1].at("I7_5").as_number(), 0);
  // This was the third item of the file; the foreign one between was skipped without using a row.
  EXPECT_EQ(TRIM(rows[1].at("I7_2").as_text()), "AVIAO");
  EXPECT_EQ(TRIM(rows[1].at("RENAVAM").as_text()), "123");
  EXPECT_EQ(TRIM(rows[1].at("REG_AVI").as_text()), "BANCO X") << "code 0 is no aircraft";

  // An element cut short writes nothing.
  const auto before = folder_files();
  write("Bens11144477735.xml", xml.substr(0, xml.rfind("<item")) + "<item CPF=\"11144477735\"");
  const ImportOutcome cut = run("Bens11144477735.xml", true);
  EXPECT_EQ(cut.not_converted, 1);
  EXPECT_NE(notes(cut).find("Arquivo Bens11144477735.xml, linha 6, registro item, o elemento "
                            "não tem sua marca de fim"),
            std::string::npos)
      << notes(cut);
  EXPECT_EQ(folder_files(), before);
}

TEST_F(AssetList, ATaxpayerWithoutAssetsGetsTheXmlOnlyWhenAsked) {
  areas.close_all();
  // The fixture's constructor has already added three assets, so the table is emptied first;
  // otherwise the question would not be put.
  ASSERT_TRUE(ABERTURA(folder_area(4), true));
  ASSERT_TRUE(areas.current()->zap());
  areas.close_all();
  write("Bens11144477735.xml", asset_item({{"CPF", kAna}, {"nItem", "1"}, {"Discriminacao", "X"}}));
  const auto before = folder_files();
  // With a no the file counts as not converted and the folder stays as it was.
  ImportOutcome o = run("Bens11144477735.xml", true, 2, false);
  EXPECT_EQ(o.not_converted, 1);
  // The lines reach the callback in Windows-1252 and are converted before the comparison. The CPF
  // is shown with its punctuation though the list holds plain digits.
  EXPECT_EQ(utf8_from_cp1252(asked),
            "Declaração de Bens do CPF 111.444.777-35|não encontrada! Cria uma nova?|");
  EXPECT_EQ(folder_files(), before);
  // The same list again with a yes. There is no row to overwrite, so the item goes through the
  // append.
  o = run("Bens11144477735.xml", true, 2, true);
  EXPECT_EQ(o.converted, 1) << notes(o);
  EXPECT_EQ(assets().size(), 1u);
}

}  // namespace
}  // namespace kv
