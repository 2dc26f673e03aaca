// Assets, debts and the estate block of the declaration document over small fixture
// declarations: the exact text of each section (shown one tag a line), the indexes of the
// multi-row items, the debt totals the summary takes, and the sharing modes by estate data.
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "export/doc_test_support.h"

namespace kv {
namespace {

using testing::DocFixture;

// Three assets (a savings account of a dependant, an apartment over a first row without
// values and a continuation row that carries them, a house abroad) and three debts, one
// without description.
void assets_of_a_family(DocFixture& f) {
  f.row(3, {{"CODIDEPEN", Value(21)},
            {"NOMEDEPEN", Value("ANA FILHA")},
            {"CPFDEPEN", Value("11144477735")}});
  f.row(4, {{"I7_0", Value(1)},
            {"I7_1", Value(1)},
            {"GRPO", Value("06")},
            {"CODB", Value("01")},
            {"I7_2", Value("POUPANCA CAIXA")},
            {"I7_3", Value(1000.0)},
            {"I7_4", Value(1500.5)},
            {"NROBANCO", Value("104")},
            {"AGENCBAN", Value("1234")},
            {"CONTABAN", Value("013.0001234-5")},
            {"DVBAN", Value("6")},
            {"CPFDEP", Value("11144477735")},
            {"CPF_CNPJ", Value("00360305000104")}});
  f.row(4, {{"I7_0", Value(2)},
            {"I7_1", Value(2)},
            {"GRPO", Value("01")},
            {"CODB", Value("11")},
            {"I7_2", Value("APARTAMENTO R. DAS FLORES & CIA <B>")},
            {"ENDEIMO", Value("RUA DAS FLORES")},
            {"NUMIMO", Value("10")},
            {"BAIRIMO", Value("CENTRO")},
            {"CEPIMO", Value("01001000")},
            {"MUNICIMO", Value("SAO PAULO")},
            {"UFIMO", Value("SP")},
            {"CODMIMO", Value("7107")},
            {"REGISTRO", Value("S")},
            {"CARTORIO", Value("1 OFICIO")},
            {"MATRICU", Value("5555")},
            {"AREAIMO", Value(80.5)},
            {"UNIDADE", Value("S")},
            {"REG_IPTU", Value("0001112223")},
            {"DATA_IMO", Value(make_date(2015, 3, 2))}});
  f.row(4, {{"I7_0", Value(3)},
            {"I7_2", Value("GARAGEM DO APARTAMENTO")},
            {"I7_3", Value(200000.0)},
            {"I7_4", Value(200000.0)}});
  f.row(4, {{"I7_0", Value(4)},
            {"I7_1", Value(3)},
            {"GRPO", Value("01")},
            {"CODB", Value("12")},
            {"I7_2", Value("CASA EM MIAMI")},
            {"I7_7", Value("S")},
            {"I7_8", Value("249")},
            {"MUNICIMO", Value("MIAMI")},
            {"I7_3", Value(500000.0)},
            {"I7_4", Value(480000.0)},
            {"BOLSA", Value("N")}});
  f.row(5, {{"I8_0", Value(1)},
            {"I8_1", Value(1)},
            {"I8_2", Value("EMPRESTIMO BANCO")},
            {"I8_5", Value(11)},
            {"I8_3", Value(10000.0)},
            {"I8_4", Value(5000.0)},
            {"I8_7", Value(6000.0)}});
  f.row(5, {{"I8_0", Value(2)}, {"I8_1", Value(2)}, {"I8_3", Value(100.0)}});
  f.row(5, {{"I8_0", Value(3)},
            {"I8_1", Value(3)},
            {"I8_2", Value("FINANCIAMENTO")},
            {"I8_5", Value(3)},
            {"I8_3", Value(0.0)},
            {"I8_4", Value(7000.0)},
            {"I8_7", Value(1200.0)}});
  f.set("I13_39", Value(701000.0));
  f.set("I13_40", Value(681500.5));
}

TEST(DocAssets, FamilyInBrazilWithAnAssetAbroad) {
  DocFixture f;
  assets_of_a_family(f);
  write_assets_debts_estate();
  f.matches_expected("assets_family.txt");
  EXPECT_TRUE(f.well_formed());
  // The summary writes the debt totals of the rows written here.
  EXPECT_CENTS(f.num("I13_41"), 10100);
  EXPECT_CENTS(f.num("I13_42"), 12000);
  EXPECT_CENTS(f.num("I13_51"), 7200);
}

// The first index by the number of asset rows, and the last index the document records.
TEST(DocAssets, FirstIndexByNumberOfRows) {
  struct Case {
    int rows;
    const char* first;
    const char* last;
  };
  const Case kCases[] = {{1, "00001", "00002"},
                         {9, "00001", "00010"},
                         {10, "00100", "00110"},
                         {99, "00100", "00199"},
                         {100, "00200", "00300"}};
  for (const Case& c : kCases) {
    DocFixture f;
    for (int i = 1; i <= c.rows; ++i)
      f.row(4, {{"I7_0", Value(i)},
                {"I7_1", Value(i)},
                {"I7_2", Value("BEM")},
                {"I7_4", Value(double(i))}});
    write_assets_debts_estate();
    pugi::xml_document d;
    ASSERT_TRUE(f.parse(d));
    const pugi::xml_node bens = d.first_child().child("bens");
    EXPECT_STREQ(bens.attribute("ultimoIndiceGerado").value(), c.last) << c.rows;
    EXPECT_STREQ(bens.child("item").attribute("indice").value(), c.first) << c.rows;
    EXPECT_EQ(std::distance(bens.children("item").begin(), bens.children("item").end()), c.rows);
  }
}

// A first row without values takes the continuation rows up to the one that carries the
// values; every described row of the group shares the group's index, and a row with an
// item number starts the next group even after a row without values.
TEST(DocAssets, MultiRowItemsShareTheirIndex) {
  DocFixture f;
  const auto asset = [&](int order, int item, const char* text, double value) {
    f.row(4, {{"I7_0", Value(order)},
              {"I7_1", Value(item)},
              {"I7_2", Value(text)},
              {"I7_4", Value(value)}});
  };
  asset(1, 1, "TERRENO", 0);         // a group of its own: the next row has an item number
  asset(2, 2, "CASA", 0);            // first row of a group of three
  asset(3, 0, "", 0);                // continuation without description: not written
  asset(4, 0, "CASA - VALOR", 900);  // the continuation that carries the value ends it
  asset(5, 0, "SOBRA", 10);          // a row of its own
  asset(6, 3, "CARRO", 50);
  write_assets_debts_estate();
  pugi::xml_document d;
  ASSERT_TRUE(f.parse(d));
  std::vector<std::string> seen;
  for (const pugi::xml_node item : d.first_child().child("bens").children("item"))
    seen.push_back(std::string(item.attribute("indice").value()) + " " +
                   item.attribute("discriminacao").value());
  EXPECT_EQ(seen, (std::vector<std::string>{"00001 TERRENO", "00002 CASA", "00002 CASA - VALOR",
                                            "00003 SOBRA", "00004 CARRO"}));
}

// The children of espolio by the estate data.
TEST(DocAssets, SharingModesByEstateData) {
  struct Case {
    const char* final_declaration;
    const char* later_sharing;
    const char* both_sharings;
    bool executor;
    const char* written;  // the children and the executor's CPF of each
  };
  const Case kCases[] = {
      {"S", "N", "N", true, "partilha 1 sobrepartilha 0"},
      {"S", "S", "N", true, "partilha 0 sobrepartilha 1"},
      {"S", "S", "S", true, "partilha 1 sobrepartilha 1"},
      {"S", " ", "N", true, ""},
      {"N", "N", "N", true, "partilha 2 sobrepartilha 0"},
      {" ", "S", "N", true, "partilha 0 sobrepartilha 2"},
      {"S", "N", "N", false, "partilha 0 sobrepartilha 0"},
  };
  for (const Case& c : kCases) {
    DocFixture f;
    f.set("ANOOBITO", Value(2023));
    f.set("DECFINAL", Value(c.final_declaration));
    f.set("INDSOBRE", Value(c.later_sharing));
    f.set("INDPES", Value(c.both_sharings));
    f.set("CPFINVENT", Value(c.executor ? "52998224725" : ""));
    f.set("NOMINVENT", Value("JOSE INVENTARIANTE"));
    f.set("CPFINVENT2", Value(c.executor ? "11144477735" : ""));
    write_assets_debts_estate();
    pugi::xml_document d;
    ASSERT_TRUE(f.parse(d));
    std::string written;
    for (const pugi::xml_node child : d.first_child().child("espolio").children()) {
      // Mode 0 writes the blank CPF, modes 1 and 2 the executor's; mode 1 alone names the
      // joint inventory with a capital letter.
      const std::string cpf = child.attribute("cpfInventariante").value();
      const int mode = cpf == "   .   .   -  " ? 0 : child.attribute("InventarioConjunto") ? 1 : 2;
      written +=
          (written.empty() ? "" : " ") + std::string(child.name()) + " " + std::to_string(mode);
    }
    EXPECT_EQ(written, c.written) << c.final_declaration << c.later_sharing << c.both_sharings;
  }
}

// A final estate declaration with a judicial sharing, assets to inventory and heirs'
// shares of an asset.
TEST(DocAssets, FinalEstateWithJudicialSharingAndHeirs) {
  DocFixture f;
  f.set("ANOOBITO", Value(2023));
  f.set("DECFINAL", Value("S"));
  f.set("INDSOBRE", Value("N"));
  f.set("INDSFIM", Value("S"));
  f.set("MEEIRO", Value("S"));
  f.set("INVCONJ", Value("N"));
  f.set("CPFINVENT", Value("52998224725"));
  f.set("NOMINVENT", Value(cp850("JOSÉ INVENTARIANTE")));
  f.set("DECJUDI", Value("S"));
  f.set("DATAPARTI", Value(make_date(2024, 2, 10)));
  f.set("DATADECIS", Value(make_date(2024, 3, 1)));
  f.set("NROPROCES", Value("0001234-55.2023.8.26.0100"));
  f.set("VARACIVIL", Value("2"));
  f.set("COMARCA", Value("SAO PAULO"));
  f.set("UFPROCES", Value("SP"));
  f.row(4, {{"I7_0", Value(1)},
            {"I7_1", Value(1)},
            {"I7_6", Value(7)},
            {"GRPO", Value("01")},
            {"CODB", Value("11")},
            {"I7_2", Value("APARTAMENTO")},
            {"I7_4", Value(300000.0)},
            {"FLAG2", Value(true)}});
  f.row(4, {{"I7_0", Value(2)},
            {"I7_1", Value(2)},
            {"I7_6", Value(8)},
            {"GRPO", Value("04")},
            {"CODB", Value("01")},
            {"I7_2", Value("CDB")},
            {"I7_4", Value(1000.0)}});
  f.row(20, {{"REFEREN", Value(7)},
             {"CPFHERDE", Value("111.444.777-35")},
             {"NOMEDEPEN", Value("ANA HERDEIRA")},
             {"PERCENT", Value(60.0)}});
  f.row(20, {{"REFEREN", Value(7)},
             {"CPFHERDE", Value("529.982.247-25")},
             {"NOMEDEPEN", Value("JOSE HERDEIRO")},
             {"PERCENT", Value(40.0)}});
  write_assets_debts_estate();
  f.matches_expected("assets_final_estate.txt");
  EXPECT_TRUE(f.well_formed());
}

}  // namespace
}  // namespace kv
