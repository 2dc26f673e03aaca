// The capital-gain section of the declaration document: the item writers over single
// gains (the exchange with a cash difference, the exemptions, the reinvestment answer,
// the address, the acquirers, the dollar origin of a movable asset abroad, the kind
// letters and lots of participations, the bands' text), the consolidation slots of two
// sellers, and whole sections of fixture declarations compared byte for byte with their
// expected documents, which xmllint must accept.
#include "export/doc_gains.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "export/doc_test_support.h"
#include "export/export.h"
#include "rt/named.h"
#include "storage/tables.h"
#include "sys/process.h"
#include "sys/test_support.h"
#include "tax/gain_instalments.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using capgain::CostRow;
using capgain::GainRecord;
using testing::DocFixture;

// Takes the day first, as the dates are written in the document, and swaps the order for
// make_date, which wants the year first: d(10, 5, 2010) is 10 May 2010.
Date d(int day, int month, int year) { return make_date(year, month, day); }

// The setting of an ordinary declaration of a resident: the flags for residence abroad, final
// estate and judicial partition keep their false defaults, and both judicial dates stay unset. The
// two period texts must agree with base_year. A test that needs another situation changes its own
// copy.
GainSetting setting() {
  GainSetting s;
  s.base_year = 2023;
  s.year2 = "23";
  s.cdata_ini = "01/01/2023";
  s.cdata_fim = "31/12/2023";
  s.cnompais = "105 - Brasil";
  return s;
}

// A property sold in one payment in the base year, bought in one payment.
GainItem property(double sale, double cost) {
  GainItem it;
  GainRecord& g = it.g;
  g.tipo_bem = capgain::kRealEstate;
  g.bem_nro = 1;
  g.cpfalien = testing::kTaxpayer;
  // Nature code 1 is the plain sale. The exchange cases replace it with 11, and one case with 0 to
  // check the fallback to 1.
  g.codnatur = 1;
  g.data_adq = d(10, 5, 2010);
  g.data_ali = d(20, 6, 2023);
  g.val_ali = sale;
  g.cus_atual = cost;
  // One payment on both sides: the cost is then read from cus_atual, with no cost rows needed, and
  // the sale from val_ali, with no receipts in months. A test that sets either answer to "S" must
  // supply the rows or the months itself.
  g.parcompra = "N";
  g.ven_prazo = "N";
  g.vendaant = "N";
  g.peq_valor = "N";
  // This answer and the next keep the only-property reduction out of the ordinary cases. The cases
  // that want it must turn both round, unic_imov to "S" and usu_440 to "N".
  g.unic_imov = "N";
  g.usu_440 = "S";
  g.maisde1 = "N";
  g.cpfadq = "52998224725";
  g.nome_adq = "ANA COMPRADORA";
  // The gain stops at zero when the cost is above the sale. In the exchange cases, 100000 against
  // 300000, it is therefore 0, and the 25.000,00 they expect can come only from the item writer's
  // own formula, not from this field.
  g.gan_triv = std::max(0.0, sale - cost);
  it.numimo = "12";
  return it;
}

// The item parsed; fails the test when it is not well-formed.
pugi::xml_node parsed(pugi::xml_document& doc, const std::string& text) {
  // The item text is in code page 850 while pugixml reads it here as UTF-8, so it is converted
  // first; otherwise accented letters would come out wrong. load_buffer copies its input, so the
  // local string may end with this function. The returned node is a handle into doc, which the
  // caller must keep alive.
  const std::string utf8 = utf8_from_cp850(text);
  const pugi::xml_parse_result r = doc.load_buffer(utf8.data(), utf8.size());
  EXPECT_TRUE(r) << r.description() << ": " << utf8.substr(0, 200);
  return doc.first_child();
}

// Reads one attribute below n. An empty path means n itself, and where a path matches several
// elements the first one is read, so a path ending in "item" gives the first row of a list.
std::string attribute(pugi::xml_node n, const char* path, const char* name) {
  const pugi::xml_node at = path[0] ? n.first_element_by_path(path) : n;
  EXPECT_TRUE(at) << path;
  // Several cases expect an empty text, and pugixml also gives an empty text for an attribute that
  // is missing. This check tells the two apart.
  EXPECT_TRUE(at.attribute(name)) << path << "@" << name;
  return at.attribute(name).value();
}

// Each case builds a fresh item, changes the few fields it is about and checks one attribute of
// the result. Cases that repeat the same setup look at different attributes of the same item.
TEST(GainExport, RealEstateItemsByCase) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing. Each one
    // assigns the whole item before it changes fields, so nothing passes from one case to the
    // next.
    void (*setup)(GainItem&);
    const char* path;
    const char* name;
    const char* expected;
  } cases[] = {
      // An exchange with a cash difference: the share of the sale in the whole exchange.
      {"exchange",
       [](GainItem& it) {
         it = property(100000, 300000);
         it.g.codnatur = 11;
       },
       "", "natureza", "2"},
      {"exchange cost",
       [](GainItem& it) {
         // The cash is 100000 of an exchange worth 100000 + 300000, a share of 0.25, and that
         // share of the cost is 300000 x 0.25 = 75.000,00.
         it = property(100000, 300000);
         it.g.codnatur = 11;
       },
       "bemImovel/aquisicao", "custoAquisicaoTorna", "75.000,00"},
      {"exchange gain",
       [](GainItem& it) {
         // The cash less its share of the cost: 100000 - 75000 = 25.000,00.
         it = property(100000, 300000);
         it.g.codnatur = 11;
       },
       "apuracao", "ganhoCapital1", "25.000,00"},
      {"code 0 is 1",
       [](GainItem& it) {
         it = property(100000, 80000);
         it.g.codnatur = 0;
       },
       "", "natureza", "1"},
      {"small value",
       [](GainItem& it) {
         it = property(30000, 10000);
         it.g.peq_valor = "S";
       },
       "apuracao", "percentualReducaoBemPequenoValor", "100,000000"},
      {"small value reduces all",
       [](GainItem& it) {
         // The reduction equals the whole gain, 30000 - 10000 = 20.000,00, which is why the next
         // case finds nothing left in ganhoCapital5.
         it = property(30000, 10000);
         it.g.peq_valor = "S";
       },
       "apuracao", "valorReducaoBemPequenoValor", "20.000,00"},
      {"small value no gain 5",
       [](GainItem& it) {
         it = property(30000, 10000);
         it.g.peq_valor = "S";
       },
       "apuracao", "ganhoCapital5", "0,00"},
      {"small value no answers",
       [](GainItem& it) {
         // With the small-value exemption the other questions are left unanswered: the attribute
         // is present but empty, not "0".
         it = property(30000, 10000);
         it.g.peq_valor = "S";
       },
       "perguntas", "outraAlienacao", ""},
      {"only property",
       [](GainItem& it) {
         // The sale is exactly 440000, so this case fixes that the limit itself still belongs to
         // the exemption; the whole gain, 440000 - 240000 = 200.000,00, is taken off.
         it = property(440000, 240000);
         it.g.unic_imov = "S";
         it.g.usu_440 = "N";
       },
       "apuracao", "valorReducaoUnicoImovel", "200.000,00"},
      {"only property gain 5",
       [](GainItem& it) {
         it = property(440000, 240000);
         it.g.unic_imov = "S";
         it.g.usu_440 = "N";
       },
       "apuracao", "ganhoCapital5", "0,00"},
      {"only property percentage",
       [](GainItem& it) {
         it = property(440000, 240000);
         it.g.unic_imov = "S";
         it.g.usu_440 = "N";
       },
       "apuracao", "percentualReducaoUnicoImovelOrigemMN", "100,000000"},
      {"only property answer",
       [](GainItem& it) {
         // The document asks the opposite question: whether another property is owned. An "S" in
         // unic_imov therefore becomes "0" here.
         it = property(440000, 240000);
         it.g.unic_imov = "S";
         it.g.usu_440 = "N";
       },
       "perguntas", "propriedadeOutroImovel", "0"},
      {"above the limit",
       [](GainItem& it) {
         // One cent above the limit removes the reduction entirely, not just for the excess, so
         // the full 200.000,01 stays taxable.
         it = property(440000.01, 240000);
         it.g.unic_imov = "S";
         it.g.usu_440 = "N";
       },
       "apuracao", "ganhoCapital5", "200.000,01"},
      {"above the limit no percentage",
       [](GainItem& it) {
         // When the reduction does not apply its percentage is written empty and not as zero.
         it = property(440000.01, 240000);
         it.g.unic_imov = "S";
         it.g.usu_440 = "N";
       },
       "apuracao", "percentualReducaoUnicoImovel", ""},
      {"whole reinvestment",
       [](GainItem& it) {
         it = property(500000, 300000);
         it.g.perart31 = 100;
       },
       "perguntas", "mP252", "1"},
      {"part reinvested",
       [](GainItem& it) {
         // A share strictly between nothing and 100 is answered "P"; 100 gives "1" and the
         // untouched zero of the plain property gives "0".
         it = property(500000, 300000);
         it.g.perart31 = 40;
       },
       "perguntas", "mP252", "P"},
      {"reinvested share cut",
       [](GainItem& it) {
         // 33.333333 % of the gain of 200000 is 66666.666. The document carries 66.666,66, cut to
         // the cent, where rounding would have given 66.666,67.
         it = property(500000, 300000);
         it.g.perart31 = 33.333333;
       },
       "apuracao", "valorReducaoAplicacaoOutroImovel", "66.666,66"},
      {"nothing reinvested", [](GainItem& it) { it = property(500000, 300000); }, "perguntas",
       "mP252", "0"},
      {"no number",
       [](GainItem& it) {
         // A house number of nothing but blanks counts as none and becomes "SN".
         it = property(500000, 300000);
         it.numimo = "  ";
       },
       "bemImovel/endereco", "numero", "SN"},
      {"one payment cost", [](GainItem& it) { it = property(500000, 300000); },
       "bemImovel/aquisicao", "custoAquisicao", "300.000,00"},
      {"one payment no works", [](GainItem& it) { it = property(500000, 300000); },
       "bemImovel/aquisicao", "houveReforma", "0"},
      {"acquirer punctuated",
       [](GainItem& it) {
         // The stored document already has its punctuation and a trailing blank; the item must
         // carry it once in the punctuated form, without the blank.
         it = property(500000, 300000);
         it.g.cpfadq = "529.982.247-25 ";
       },
       "bemImovel/adquirentes/item", "cpfCnpj", "529.982.247-25"},
      {"text escaped",
       [](GainItem& it) {
         // These characters come back unchanged from the parser only if the writer escaped them: a
         // bare quote would end the attribute early and a bare "<" would make the item malformed.
         it = property(500000, 300000);
         it.cepimo = "01<&>\"2";
       },
       "bemImovel/endereco", "cep", "01<&>\"2"},
      {"six million in two bands", [](GainItem& it) { it = property(7000000, 1000000); },
       "calculoImposto", "faixasCalculoImposto",
       "5.000.000,00;0,00;5.000.000,00 1.000.000,00;0,00;1.000.000,00 0,00;0,00;0,00 "
       "0,00;0,00;0,00 6.000.000,00;0,00;6.000.000,00"},
      {"earlier gains cascade",
       [](GainItem& it) {
         // The gain of the sale is 25000000. The earlier 4000000 have already used part of the
         // first band, so only 1000000 fits there, 5000000 fill the second band and the remaining
         // 19000000 go to the third. In each group the first figure is the sum of the other two:
         // 29.000.000,00 is 4.000.000,00 plus 25.000.000,00.
         it = property(26000000, 1000000);
         it.g.ganhoan = 4000000;
       },
       "calculoImposto", "faixasCalculoImposto",
       "5.000.000,00;4.000.000,00;1.000.000,00 5.000.000,00;0,00;5.000.000,00 "
       "19.000.000,00;0,00;19.000.000,00 0,00;0,00;0,00 29.000.000,00;4.000.000,00;25.000.000,00"},
  };
  for (const Case& c : cases) {
    GainItem it;
    c.setup(it);
    std::string out;
    const ItemOutcome o = GCAP_IMOV(it, setting(), 1, out);
    EXPECT_EQ(o.kind, ItemOutcome::written) << c.what;
    pugi::xml_document doc;
    const pugi::xml_node item = parsed(doc, out);
    EXPECT_EQ(attribute(item, c.path, c.name), c.expected) << c.what;
  }
}

// Three cost instalments: no cost in the acquisition, works declared, the rows counted
// from 0 in both lists; receipts in March (day 10) and May (no day).
TEST(GainExport, RealEstateInstalmentsBothWays) {
  // The sale of 500000 at a cost of 300000 is kept, so the cost per real of sale is 300000 /
  // 500000 = 0.6; the proportional costs expected at the end rest on it.
  GainItem it = property(500000, 300000);
  it.g.parcompra = "S";
  for (int i = 0; i < 3; ++i) {
    CostRow r;
    r.bem_nro = 1;
    r.valor_cust = 100000;
    // The three rows fall on the first of March, April and May 2012, each with a third of the
    // cost, so that they add up to the 300000 of cus_atual.
    r.data_cust = d(1, 3 + i, 2012);
    r.per_cust = 33.333333;
    it.rows.push_back(r);
  }
  it.g.ven_prazo = "S";
  // The amount received in the base year must equal the sum of the receipts below, 100000 + 50000.
  // The other 350000 of the sale are still to be received.
  it.g.val_recol = 150000;
  // The months count from 0, so index 2 is March and index 4 is May.
  it.g.months[2] = {.rec_mes = 100000, .dia_rec = 10, .imp_dev = 6000};
  it.g.months[4] = {.rec_mes = 50000, .dia_rec = 0, .imp_dev = 3000};
  std::string out;
  const ItemOutcome o = GCAP_IMOV(it, setting(), 1, out);
  // The May receipt has no day. The item is written all the same, and the caller gets the title of
  // a notice that names the gain by its place in two digits.
  EXPECT_EQ(o.day_notice_title, "Ganho Imovel 01");
  pugi::xml_document doc;
  const pugi::xml_node item = parsed(doc, out);
  // With parcompra "S" the cost is told by the instalment lists, so the single field holds zero
  // although cus_atual is 300000.
  EXPECT_EQ(attribute(item, "bemImovel/aquisicao", "custoAquisicao"), "0,00");
  EXPECT_EQ(attribute(item, "bemImovel/aquisicao", "houveReforma"), "1");
  std::vector<std::string> indices;
  for (const char* list :
       {"bemImovel/aquisicao/parcelasAquisicao", "apuracao/parcelasCustoAquisicao"})
    for (pugi::xml_node row : item.first_element_by_path(list).children("item"))
      indices.push_back(row.attribute("indice").value());
  // Both lists repeat the same three rows and each starts its numbering again at 0.
  EXPECT_EQ(indices, (std::vector<std::string>{"0", "1", "2", "0", "1", "2"}));
  std::vector<std::string> dates;
  for (pugi::xml_node m : item.child("colecaoParcelaAlienacao").children("item"))
    dates.push_back(m.attribute("dataRecebimento").value());
  // A receipt without its day is dated the first of its month, hence 01/05/2023, so the attribute
  // still holds a full date.
  EXPECT_EQ(dates, (std::vector<std::string>{"10/03/2023", "01/05/2023"}));
  // The cost per real of net sale: 0.6 of each receipt.
  EXPECT_EQ(attribute(item, "colecaoParcelaAlienacao/item", "custoAquisicaoProporcional"),
            "60.000,00");
  // 0.6 x 100000 + 0.6 x 50000 = 60000 + 30000.
  EXPECT_EQ(attribute(item, "colecaoParcelaAlienacao", "custoAquisicaoProporcionalTotal"),
            "90.000,00");
}

// The acquirers come as one text with commas, where documents and names must form pairs. The cases
// show what pairs: a trailing comma is harmless, the name may stand before its document, and a CPF
// or CNPJ of bare digits is written with its punctuation. A document without a name, or names
// without any document, refuses the item.
TEST(GainExport, AcquirerListsPairOrStop) {
  struct Case {
    const char* list;
    bool pairs;
    std::vector<std::string> documents;
  } cases[] = {
      {"529.982.247-25, ANA, 11222333000181, EMPRESA LTDA,",
       true,
       {"529.982.247-25", "11.222.333/0001-81"}},
      {"ANA,52998224725", true, {"529.982.247-25"}},
      {"52998224725, ANA, 11144477735", false, {}},
      {"ANA, JOSE", false, {}},
  };
  for (const Case& c : cases) {
    GainItem it = property(500000, 300000);
    it.g.maisde1 = "S";
    it.g.cpfnome = c.list;
    // Text already in the section when the item is written. It shows that a refused item leaves
    // the earlier text as it was, and that a written one is added after it.
    std::string out = "<antes/>";
    const ItemOutcome o = GCAP_IMOV(it, setting(), 3, out);
    if (!c.pairs) {
      EXPECT_EQ(o.kind, ItemOutcome::refused) << c.list;
      EXPECT_EQ(out, "<antes/>") << "nothing of a refused item is left";
      // This must stop the test when it fails, since the next check reads the third line of the
      // box.
      ASSERT_EQ(o.error.size(), 4u);
      // The error box is in Windows-1252, unlike the item text, which is in code page 850. The
      // place passed in, 3, is padded to two characters, which gives the two blanks after "nro".
      EXPECT_EQ(utf8_from_cp1252(o.error[2]), "Gcap nro  3 -  Bem Imóvel ");
      continue;
    }
    EXPECT_EQ(o.kind, ItemOutcome::written) << c.list;
    pugi::xml_document doc;
    // Steps over the eight characters of "<antes/>", so that the parser's first child is the item.
    const pugi::xml_node item = parsed(doc, out.substr(8));
    std::vector<std::string> documents;
    for (pugi::xml_node a : item.first_element_by_path("bemImovel/adquirentes").children("item"))
      documents.push_back(a.attribute("cpfCnpj").value());
    EXPECT_EQ(documents, c.documents) << c.list;
  }
}

TEST(GainExport, SaleAfterTheBaseYearIsSkipped) {
  GainItem it = property(500000, 300000);
  // The second day of the year after the base year. A skip differs from a refusal: both write
  // nothing and both fill the error box, but after a skip the section goes on with the next gain.
  it.g.data_ali = d(2, 1, 2024);
  std::string out;
  const ItemOutcome o = GCAP_IMOV(it, setting(), 1, out);
  EXPECT_EQ(o.kind, ItemOutcome::skipped);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(utf8_from_cp1252(o.error[0]), "GCAP de imóvel com data posterior ao ano Base");
}

// A movable asset abroad: the origin of the money that bought it.
GainItem abroad(double in_reais, double abroad_earned) {
  // An asset sold for 30000 dollars at a rate of 5, bought at a rate of 2.5. The val_ali and
  // cus_atual fields stay at their defaults because the value and the cost abroad are given by the
  // fields in dollars and the two aqui amounts. No acquirer is set either.
  GainItem it;
  GainRecord& g = it.g;
  g.tipo_bem = capgain::kMovable;
  g.bembrasil = "N";
  g.bem_nro = 2;
  g.cpfalien = testing::kTaxpayer;
  g.codnatur = 1;
  g.data_adq = d(1, 2, 2015);
  g.data_ali = d(1, 8, 2023);
  g.aqui_br = in_reais;
  g.aqui_us = abroad_earned;
  g.valalius = 30000;
  g.dolaraqu = 2.5;
  g.dolarven = 5;
  g.ven_prazo = "N";
  g.vendaant = "N";
  g.maisde1 = "N";
  return it;
}

TEST(GainExport, MovableAbroadByOrigin) {
  struct Case {
    // The two amounts are compared as they stand, without the dollar rate: 1000 against 2000 is a
    // third, cut to 33,33, and the foreign share is the rest up to 100, 66,67. Origin 2 is money
    // earned abroad alone and 3 is both; 1 is national money alone and also the answer when
    // neither amount is given.
    double br, us;
    const char* origin;
    const char* foreign;
    const char* national;
  } cases[] = {
      {0, 10000, "2", "100,00", "0,00"},
      {1000, 2000, "3", "66,67", "33,33"},  // the national share cut to two decimals
      {0, 0, "1", "0,00", "100,00"},
      {5000, 0, "1", "0,00", "100,00"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(GCAP_MOVEL(abroad(c.br, c.us), setting(), 1, out).kind, ItemOutcome::written);
    pugi::xml_document doc;
    const pugi::xml_node item = parsed(doc, out);
    EXPECT_EQ(attribute(item, "bemMovel/aquisicao", "origemRendimentos"), c.origin) << c.br;
    EXPECT_EQ(attribute(item, "bemMovel/aquisicao", "percentualCustoAquisicaoOrigemME"), c.foreign);
    EXPECT_EQ(attribute(item, "bemMovel/aquisicao", "percentualCustoAquisicaoOrigemNacional"),
              c.national);
    // A single payment: every collection value fixed, a blank before the closing ">".
    EXPECT_NE(out.find("valorReducaoUnicoImovelOrigemMN=\"0,00\" ></colecaoParcelaAlienacao>"),
              std::string::npos);
  }
}

// The nature depends on the code and on where the asset is: code 11 is "9" abroad but empty in
// Brazil, and code 0 is again read as 1. Abroad, codes 11, 13 and 14 also leave the list of
// acquirers empty.
TEST(GainExport, MovableNaturesAndAcquirers) {
  struct Case {
    bool in_brazil;
    int code;
    const char* nature;
    std::size_t acquirers;
  } cases[] = {
      {false, 11, "9", 0},  {false, 13, "17", 0}, {false, 14, "15", 0},
      {false, 15, "16", 1}, {true, 11, "", 1},    {true, 0, "1", 1},
  };
  for (const Case& c : cases) {
    GainItem it = abroad(1000, 1000);
    it.g.bembrasil = c.in_brazil ? "S" : "N";
    it.g.codnatur = c.code;
    // An acquirer is filled in for every case, so an empty list in the result comes from the
    // nature of the operation and not from a missing name.
    it.g.cpfadq = "52998224725";
    it.g.nome_adq = "ANA";
    std::string out;
    ASSERT_EQ(GCAP_MOVEL(it, setting(), 1, out).kind, ItemOutcome::written);
    pugi::xml_document doc;
    const pugi::xml_node item = parsed(doc, out);
    EXPECT_EQ(attribute(item, "", "natureza"), c.nature) << c.code;
    const pugi::xml_node list = item.first_element_by_path("bemMovel/adquirentes");
    // A node range of pugixml has no size of its own, so the items are counted by the distance
    // between its ends.
    EXPECT_EQ(
        std::size_t(std::distance(list.children("item").begin(), list.children("item").end())),
        c.acquirers)
        << c.code;
  }
}

// A participation whose operation text and share class are chosen by the test. The rows carry
// quantities but no cost: the cost comes from cus_atual.
GainItem participation(const char* kind, int first_class) {
  GainItem it;
  GainRecord& g = it.g;
  g.tipo_bem = capgain::kParticipation;
  g.bem_nro = 3;
  g.cpfalien = testing::kTaxpayer;
  g.natuoper = kind;
  g.data_ali = d(5, 9, 2023);
  g.val_ali = 8000;
  g.cus_atual = 5000;
  g.ven_prazo = "N";
  g.vendaant = "N";
  g.maisde1 = "N";
  // Movements 1 and 2 bring shares in, 600 and 400, and movement 3 takes out the 400 sold. The
  // lots and the average cost are worked out from this split.
  for (auto [movement, quantity] : {std::pair{1, 600.0}, {2, 400.0}, {3, 400.0}}) {
    CostRow r;
    r.bem_nro = 3;
    r.tipo_oper = movement;
    r.tipo_acao = first_class;
    r.mov_acao = quantity;
    it.rows.push_back(r);
  }
  return it;
}

// The letter comes from the operation's text, and a text that matches no known kind falls back to
// "Q". The acquisition code follows the kind too: quotas and real-estate funds share "3", "Outros"
// gives "4", and the shares of class 2 used here give "2".
TEST(GainExport, ParticipationKindsAndLots) {
  struct Case {
    const char* kind;
    int share_class;
    const char* letter;
    const char* acquisition;
  } cases[] = {
      {"FII (Fundo Inves.Imobiliario)", 0, "F", "3"},
      {"Acoes", 2, "A", "2"},
      {"Outros", 0, "O", "4"},
      {"Quotas de sociedade", 0, "Q", "3"},
      {"qualquer", 0, "Q", "3"},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_EQ(GCAP_PARTSOC(participation(c.kind, c.share_class), setting(), 1, out).kind,
              ItemOutcome::written);
    pugi::xml_document doc;
    const pugi::xml_node item = parsed(doc, out);
    EXPECT_EQ(attribute(item, "participacaoSocietaria", "especie"), c.letter) << c.kind;
    // The path leads to the first lot; the total quantity is an attribute of the collection around
    // it.
    const char* lot = "colecaoParcelaAquisicaoParticipacaoSocietaria/item";
    EXPECT_EQ(attribute(item, lot, "especieAquisicao"), c.acquisition) << c.kind;
    // 1000 held or bought, 400 sold, 5000.00 of cost: an average of 5.
    EXPECT_EQ(
        attribute(item, "colecaoParcelaAquisicaoParticipacaoSocietaria", "quantidadeQuotasTotal"),
        "1.000");
    // The lot holds the 400 sold and not the 1000 owned; the average is the 5000 of cost over all
    // 1000.
    EXPECT_EQ(attribute(item, lot, "quantidadeQuotas"), "400");
    EXPECT_EQ(attribute(item, lot, "custoMedio"), "5,000000");
  }
}

// The tax withheld under imp_lei and lei_11083 must appear in the total, in the receipt and in the
// consolidation, and it is taken off the tax due: 450 - 0,40 = 449,60.
TEST(GainExport, ParticipationWithheldTaxInEveryPlace) {
  GainItem it = participation("Acoes", 1);
  GainRecord& g = it.g;
  g.ven_prazo = "S";
  g.val_recol = 8000;
  g.val_tribu = 3000;
  g.gan_triv = 3000;
  g.val_imposv = 450;
  g.val_imposp = 450;
  g.lei_11083 = 0.4;
  // Index 8 is September, the month of the sale. The single receipt carries the whole sale, so its
  // figures must equal the totals set above.
  g.months[8] = {.rec_mes = 8000, .val_tri = 3000, .dia_rec = 5, .imp_dev = 450, .imp_lei = 0.4};
  std::string out;
  ASSERT_EQ(GCAP_PARTSOC(it, setting(), 1, out).kind, ItemOutcome::written);
  pugi::xml_document doc;
  const pugi::xml_node item = parsed(doc, out);
  EXPECT_EQ(attribute(item, "colecaoParcelaAlienacao", "irrfLei110332004Total"), "0,40");
  EXPECT_EQ(attribute(item, "colecaoParcelaAlienacao/item", "irrfLei110332004"), "0,40");
  EXPECT_EQ(attribute(item, "colecaoParcelaAlienacao/item", "impostoDevido2"), "449,60");
  EXPECT_EQ(attribute(item, "consolidacao", "valorIRF"), "0,40");
  EXPECT_EQ(attribute(item, "consolidacao", "impostoDevidoAnoAtual"), "449,60");
}

// The consolidation of an item, per kind: an earlier year's sale counts the tax of this
// year's instalments (real estate defers nothing; the others the rest of the sale), a
// sale of the base year its whole tax and income; only a participation has a withholding.
TEST(GainExport, ConsolidationOfEachKindBySale) {
  // Each line of figures follows the order of the names below. A change to one of the two lists
  // needs the same change in the other.
  struct Case {
    int kind;  // 1 real estate, 2 movable, 3 participation
    bool earlier, instalments;
    const char* figures;  // impostoDevidoAnoAtual to valorIRF
  } cases[] = {
      {1, true, true, "300,00 0,00 0,00 0,00 0,00 50,00 0,00 0,00 0,00"},
      {1, false, true, "300,00 0,00 0,00 900,00 900,00 50,00 70,00 5.950,00 0,00"},
      {1, false, false, "900,00 0,00 0,00 900,00 900,00 50,00 70,00 5.950,00 0,00"},
      {2, true, true, "300,00 120,00 600,00 0,00 900,00 50,00 0,00 0,00 0,00"},
      {2, false, true, "300,00 120,00 600,00 1.020,00 900,00 50,00 70,00 5.950,00 0,00"},
      {2, false, false, "900,00 120,00 0,00 1.020,00 900,00 50,00 70,00 5.950,00 0,00"},
      {3, true, true, "300,00 120,00 70,00 0,00 120,00 50,00 0,00 0,00 0,50"},
      {3, false, true, "299,50 120,00 600,00 1.020,00 900,00 50,00 70,00 5.950,00 0,50"},
      {3, false, false, "899,50 120,00 0,00 1.020,00 900,00 50,00 70,00 5.950,00 0,50"},
  };
  const char* names[] = {"impostoDevidoAnoAtual",
                         "impostoDiferidoAnosAnteriores",
                         "impostoDiferidoAnosPosteriores",
                         "impostoReferenteAlienacaoAnoAtual",
                         "impostoTotal",
                         "totalImpostoPago",
                         "totalRendIsentosNaoTributaveis",
                         "totalRendSujeitosTributacao",
                         "valorIRF"};
  for (const Case& c : cases) {
    GainItem it = c.kind == 1   ? property(10000, 4000)
                  : c.kind == 2 ? abroad(0, 10000)
                                : participation("Acoes", 1);
    GainRecord& g = it.g;
    // The date of the sale stays in 2023 in all cases; what makes a sale an earlier one for the
    // consolidation is this answer.
    g.vendaant = c.earlier ? "S" : "N";
    g.ven_prazo = c.instalments ? "S" : "N";
    // Nearly every field gets a different amount, so a figure taken from the wrong field shows.
    // For a movable asset sold in the base year in instalments: 900 of tax less the 300 of this
    // year defers 600, 900 + 120 deferred before gives 1.020,00, and 6000 of gain less 50 already
    // paid gives 5.950,00.
    g.val_tribu = 6000;
    g.gan_triv = 6000;
    g.val_imposv = 900;
    g.val_imposp = 300;
    g.imp_dife = 120;
    g.imppago = 50;
    g.val_naotri = 70;
    // Set for all three kinds, but it must show in participations alone, where a sale of the base
    // year has its tax lowered by it: 300 - 0,50 = 299,50 in instalments, 900 - 0,50 = 899,50 in
    // one payment.
    g.lei_11083 = 0.5;
    std::string out;
    const ItemOutcome o = c.kind == 1   ? GCAP_IMOV(it, setting(), 1, out)
                          : c.kind == 2 ? GCAP_MOVEL(it, setting(), 1, out)
                                        : GCAP_PARTSOC(it, setting(), 1, out);
    ASSERT_EQ(o.kind, ItemOutcome::written) << c.kind;
    pugi::xml_document doc;
    const pugi::xml_node item = parsed(doc, out);
    std::string figures;
    for (const char* name : names)
      figures += (figures.empty() ? "" : " ") + attribute(item, "consolidacao", name);
    EXPECT_EQ(figures, c.figures) << c.kind << (c.earlier ? " earlier" : " base year")
                                  << (c.instalments ? " in instalments" : "");
  }
}

// The three writers must each write the judicial dates, so the same setting goes through all of
// them: the decision becomes dataTransitoJulgado, the deadline becomes dataVencimentoTCM, and the
// reason is answered "1".
TEST(GainExport, FinalEstateWithJudicialPartitionDatesTheTransfer) {
  GainSetting s = setting();
  s.final_estate = true;
  s.judicial = true;
  s.decision = d(15, 3, 2023);
  s.deadline = d(31, 5, 2024);
  for (int kind : {1, 2, 3}) {
    GainItem it = kind == 1   ? property(500000, 300000)
                  : kind == 2 ? abroad(1000, 0)
                              : participation("Acoes", 1);
    std::string out;
    const ItemOutcome o = kind == 1   ? GCAP_IMOV(it, s, 1, out)
                          : kind == 2 ? GCAP_MOVEL(it, s, 1, out)
                                      : GCAP_PARTSOC(it, s, 1, out);
    ASSERT_EQ(o.kind, ItemOutcome::written);
    pugi::xml_document doc;
    const pugi::xml_node item = parsed(doc, out);
    EXPECT_EQ(attribute(item, "", "dataTransitoJulgado"), "15/03/2023") << kind;
    EXPECT_EQ(attribute(item, "", "dataVencimentoTCM"), "31/05/2024") << kind;
    EXPECT_EQ(attribute(item, "", "motivoTransmissaoCausaMortisDecisaoJudicial"), "1") << kind;
  }
}

// Two sellers of foreign currency each keep their own gain and tax; a sale after the base
// year is in no slot, as it is in no item.
TEST(GainExport, SlotsPerSeller) {
  // Builds a foreign-currency gain with just the fields the slots read: seller, gain, tax and date
  // of sale.
  auto cash = [](const char* cpf, double gain, double tax, Date sold) {
    GainItem it;
    it.g.tipo_bem = capgain::kForeignCash;
    it.g.cpfalien = cpf;
    it.g.val_tribu = gain;
    it.g.val_imposv = tax;
    it.g.data_ali = sold;
    return it;
  };
  // This asset belongs to the taxpayer, who is neither of the two sellers asked for, so it counts
  // only when no CPF is given.
  GainItem movable = abroad(1000, 0);
  movable.g.imppago = 300;
  movable.g.gan_triv = 1000;
  movable.g.val_imposv = 150;
  // The third gain, of 9000, is sold in 2024. If it were counted, the second seller would show
  // 11000 and not 2000.
  const std::vector<GainItem> gains{cash("11144477735", 1000, 150, d(1, 4, 2023)),
                                    cash("52998224725", 2000, 300, d(1, 5, 2023)),
                                    cash("52998224725", 9000, 900, d(1, 2, 2024)), movable};
  // The seller is asked for with punctuation while the gain stores bare digits; the two must still
  // match.
  const GainSlots first = CALCGACP(gains, "111.444.777-35", 2023);
  const GainSlots second = CALCGACP(gains, "52998224725", 2023);
  // An empty CPF selects every seller: 1000 + 2000 of foreign currency in slot 14, and the movable
  // asset abroad in slots 1, 3 and 5.
  const GainSlots all = CALCGACP(gains, "", 2023);
  EXPECT_EQ(first[14], 1000);
  EXPECT_EQ(first[13], 150);
  EXPECT_EQ(second[14], 2000);
  EXPECT_EQ(second[13], 300);
  EXPECT_EQ(all[14], 3000);
  EXPECT_EQ(all[1], 300);
  // 1000 of gain less the 300 already paid.
  EXPECT_EQ(all[3], 700);  // the taxable part abroad less the tax paid there
  EXPECT_EQ(all[5], 150);
}

// ---- whole sections of fixture declarations

struct GainSection : DocFixture {
  GainSection() {
    // The section takes its base year from this program variable, not from the declaration, so it
    // must be set before GANHOCAP runs. The fields stored below describe a resident declarant; a
    // test may store others over them before the section is made.
    RT().vars.assign("NANOANTER", Value(2023.0), Where::program);
    decl->put("NOMECONTR", Value(cp850("JOSÉ DA SILVA")));
    decl->put("EBRASIL", Value("S"));
    decl->put("CODPAIS", Value("105"));
    decl->put("DDDTEL", Value("11"));
    decl->put("TELEFO", Value("55550000"));
  }
  // Stores the gain as the calculation leaves it (its results computed from its record,
  // rows and receipts as the gain form computes them), with the fields the record does
  // not carry.
  void gain(GainRecord g, std::vector<CostRow> rows, Fields extra = {}) {
    const capgain::GainContext cx{.base_year = 2023};
    // The results are computed before anything is stored, because the section reads the gain back
    // from the tables. Storing a bare record would leave its gain and tax empty.
    capgain::FCALGAN(g, rows, cx);
    // A sale in instalments goes through the month matrix, which turns the receipts entered into
    // the monthly results; a single payment fills its months directly.
    if (g.instalment_sale())
      capgain::read_back(capgain::open_matrix(g, cx), g, cx);
    else
      capgain::single_payment_months(g);
    dbf::Table* t = decl->copy(table::gains);
    // A failed ASSERT leaves this helper but not the test that called it, so the test runs on and
    // may report further failures that come from the first one.
    ASSERT_TRUE(t->append_blank());
    // The owner of the declaration, not the seller: a dependant's sale is kept under the
    // taxpayer's CPF with the dependant in cpfalien.
    ASSERT_TRUE(t->put("CPF", Value(testing::kTaxpayer)));
    // write_gain and write_cost_rows answer with an error text, empty when the rows were stored.
    ASSERT_EQ(capgain::write_gain(*t, g), "");
    for (const auto& [name, value] : extra) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
    // The rows come without number or owner. Both are stamped here, since they are what ties a
    // cost row to its gain in table 8.
    for (CostRow& r : rows) {
      r.bem_nro = g.bem_nro;
      r.cpf = testing::kTaxpayer;
    }
    ASSERT_EQ(capgain::write_cost_rows(*decl->copy(table::gain_costs), rows), "");
  }
  // Writes the section and compares it, as its own document, with the expected file;
  // xmllint (when installed) and the export's own check must accept it.
  void section_matches(const std::string& name) {
    // Key presses given in advance for the boxes and notices the section may show, such as a
    // skipped sale or a receipt without its day.
    for (int i = 0; i < 6; ++i) device.key(K_ENTER);
    ASSERT_TRUE(GANHOCAP()) << last_box();
    // The section has no XML declaration of its own, so one is put in front and the text is
    // converted to the encoding it announces.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + utf8_from_cp850(export_work().TXTGANH);
    const fs::path expected = fs::path(KV_SOURCE_DIR) / "tests/export/expected" / (name + ".xml");
    // With the variable set to exactly "1" the expected file is rewritten before it is read below,
    // so that run compares the text with itself. The change in the file then has to be read by
    // eye.
    if (const char* update = std::getenv("KV_UPDATE_EXPECTED");
        update && std::string(update) == "1")
      std::ofstream(expected, std::ios::binary) << text;
    sys::testing::TempFolder tmp;
    const std::string file = (tmp / "gcap.xml");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the two checks open it. The folder must outlive both.
    std::ofstream(file, std::ios::binary) << text;
    const std::optional<std::string> fault = document_fault(file);
    EXPECT_FALSE(fault.has_value()) << *fault;
    if (sys::find_program("xmllint")) {
      const sys::RunResult lint = sys::run_program({"xmllint", "--noout", file});
      EXPECT_EQ(lint.exit_code, 0) << "xmllint refuses " << name;
    }
    // Binary mode keeps the carriage return after the XML declaration, which a byte-for-byte
    // comparison needs.
    std::ifstream in(expected, std::ios::binary);
    ASSERT_TRUE(in) << expected << ": run with KV_UPDATE_EXPECTED=1";
    const std::string wanted((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(text, wanted) << name;
  }
};

// The common answers of a stored gain, without value, cost or acquirer: the caller adds what its
// kind needs, and cost rows where the cost comes from them.
GainRecord base(int kind, int number) {
  GainRecord g;
  g.tipo_bem = kind;
  g.bem_nro = number;
  g.cpfalien = testing::kTaxpayer;
  g.parcompra = "N";
  g.ven_prazo = "N";
  g.vendaant = "N";
  g.peq_valor = "N";
  g.unic_imov = "N";
  g.usu_440 = "S";
  g.maisde1 = "N";
  g.data_adq = d(10, 5, 2010);
  g.data_ali = d(20, 6, 2023);
  return g;
}

// Real estate bought in three instalments, sold in instalments received in March and
// May, to two acquirers; a second property sold in one payment to one acquirer; a third
// sold after the base year (skipped with its box).
TEST(GainExportSection, RealEstate) {
  GainSection f;
  GainRecord g = base(1, 1);
  // The quotes, the ampersand and the accent take the description through both the escaping and
  // the change of code page.
  g.espc_bem = cp850("APARTAMENTO 51, EDIFÍCIO \"SOL\" & MAR");
  g.codnatur = 1;
  g.val_ali = 600000;
  g.val_corr = 12000;
  g.parcompra = "S";
  g.maisde1 = "S";
  g.cpfnome = cp850("529.982.247-25, ANA SOUZA, 11144477735, JOÃO SOUZA,");
  g.ven_prazo = "S";
  // Of the 600000 of the sale, 300000 + 150000 come in during the base year and the rest later.
  // The brokerage in val_cor is split in the same proportion, 8000 + 4000, and adds up to
  // val_corr. May has no day, so the notice is part of this test.
  g.months[2] = {.rec_mes = 300000, .dia_rec = 10, .imp_pag = 22500, .val_cor = 8000};
  g.months[4] = {.rec_mes = 150000, .val_cor = 4000};
  std::vector<CostRow> rows;
  for (int i = 0; i < 3; ++i) {
    CostRow r;
    // Costs of 80000, 90000 and 100000, each in a different year, so that rows in the wrong order
    // or a repeated row would change the document.
    r.valor_cust = 80000 + 10000 * i;
    r.data_cust = d(1, 3 + i, 2012 + i);
    rows.push_back(r);
  }
  f.gain(g, rows,
         {{"RUAIMO", Value("RUA")},
          {"ENDEIMO", Value("DAS FLORES")},
          {"NUMIMO", Value("51")},
          {"BAIRIMO", Value("CENTRO")},
          {"CEPIMO", Value("01001000")},
          {"MUNICIMO", Value(cp850("SÃO PAULO"))},
          {"UFIMO", Value("SP")}});
  GainRecord second = base(1, 2);
  second.espc_bem = "TERRENO";
  // The exchange again, with a cash share of 100000 in 400000, this time from the stored tables to
  // the document.
  second.codnatur = 11;
  second.val_ali = 100000;
  second.cus_atual = 300000;
  second.cpfadq = "11.222.333/0001-81";
  second.nome_adq = "CONSTRUTORA BOA VISTA LTDA";
  f.gain(second, {}, {{"UFIMO", Value("RJ")}});
  GainRecord later = base(1, 3);
  later.val_ali = 100000;
  later.cus_atual = 50000;
  // Sold after the base year, and entered last, so the skip comes after two items already written.
  later.data_ali = d(10, 1, 2024);
  f.gain(later, {});
  f.section_matches("gcap_imoveis");
  EXPECT_EQ(export_work().NROGAN, 2);
}

// Movable assets: in Brazil (one payment, code 11), abroad bought with money of each
// origin, one of them sold in instalments with tax paid abroad.
TEST(GainExportSection, MovableAssets) {
  GainSection f;
  GainRecord car = base(2, 1);
  car.bembrasil = "S";
  car.espc_bem = "AUTOMOVEL";
  car.codnatur = 11;
  car.sujreg = "S";
  car.val_ali = 90000;
  car.cus_atual = 60000;
  car.cpfadq = "52998224725";
  car.nome_adq = "PEDRO";
  f.gain(car, {});
  // The car took number 1; the three assets abroad follow as 2, 3 and 4.
  int number = 2;
  for (auto [in_reais, earned_abroad] :
       {std::pair{0.0, 20000.0}, {10000.0, 20000.0}, {15000.0, 0.0}}) {
    GainRecord g = base(2, number++);
    g.bembrasil = "N";
    g.espc_bem = "ACOES NA BOLSA DE NOVA YORK";
    g.codnatur = 1;
    g.aqui_br = in_reais;
    g.aqui_us = earned_abroad;
    g.dolaraqu = 3.2;
    g.dolarven = 4.95;
    g.valalius = 40000;
    g.val_corr = 200;
    g.codexte = "249";
    g.imp_pagex = 500;
    g.cpfadq = "";
    g.nome_adq = "BROKER INC";
    // Only the asset bought with both origins is sold in instalments, which makes the split by
    // origin pass through the monthly receipts as well.
    if (in_reais > 0 && earned_abroad > 0) {
      g.ven_prazo = "S";
      // Two receipts of 20000 dollars at 4.95 make 99000 reais each and together the 40000 of
      // valalius; the tax and the brokerage halves likewise add up to imp_pagex and val_corr. The
      // second receipt, in November, has no day.
      g.months[7] = {.rec_mes = 99000,
                     .dia_rec = 20,
                     .imp_lei = 250,
                     .rec_usa = 20000,
                     .val_usa = 4.95,
                     .val_cor = 100};
      g.months[10] = {
          .rec_mes = 99000, .imp_lei = 250, .rec_usa = 20000, .val_usa = 4.95, .val_cor = 100};
    }
    f.gain(g, {});
  }
  f.section_matches("gcap_moveis");
}

// Participations of several kinds: shares of class 2, real-estate fund quotas sold in
// instalments with the tax withheld, and others.
TEST(GainExportSection, Participations) {
  GainSection f;
  struct Kind {
    const char* text;
    int share_class;
  } kinds[] = {{"Acoes", 2}, {"FII (Fundo Inves.Imobiliario)", 0}, {"Outros", 0}};
  int number = 1;
  for (const Kind& k : kinds) {
    GainRecord g = base(3, number);
    g.natuoper = k.text;
    g.tipopart = number == 1 ? 1 : number == 2 ? 3 : 4;
    g.cod_oper = number;
    g.espc_bem = "EMPRESA EXEMPLO S/A";
    // Sales of 30000, 60000 and 90000, so that each item has its own figures; the second is
    // exactly the two receipts of 30000 below.
    g.val_ali = 30000 * number;
    g.cpfadq = "11222333000181";
    g.nome_adq = "CORRETORA";
    std::vector<CostRow> rows;
    // 1000 and 500 come in at a cost of 10000 and 6000, and 800 go out. The outgoing row has no
    // cost of its own: the sold part takes the average, 16000 / 1500.
    for (auto [movement, quantity, cost] :
         {std::tuple{1, 1000.0, 10000.0}, {2, 500.0, 6000.0}, {3, 800.0, 0.0}}) {
      CostRow r;
      r.tipo_oper = movement;
      r.tipo_acao = k.share_class;
      r.mov_acao = quantity;
      r.valor_cust = cost;
      // March, April and May of 2023, in the order of the movements and before the sale of 20
      // June.
      r.data_cust = d(10, 2 + movement, 2023);
      rows.push_back(r);
    }
    if (number == 2) {
      g.ven_prazo = "S";
      g.months[5] = {.rec_mes = 30000, .imp_lei = 1.5};
      g.months[6] = {.rec_mes = 30000, .dia_rec = 15, .imp_lei = 1.5};
    }
    f.gain(g, rows,
           {{"CGC_SOCIE", Value("11222333000181")},
            {"CID_SOCIE", Value("CAMPINAS")},
            {"EST_SOCIE", Value("SP")}});
    ++number;
  }
  f.section_matches("gcap_participacoes");
}

// Foreign currency sold by the holder and by a dependant, with a real-estate gain of the
// dependant: two statements, each consolidation with its own seller's values.
TEST(GainExportSection, ForeignCurrencyOfTwoSellers) {
  GainSection f;
  // Registers the dependant whose CPF the second gain and the house carry as seller.
  f.row(3, {{"CODIDEPEN", Value(21)},
            {"NOMEDEPEN", Value(cp850("LÚCIA DA SILVA"))},
            {"CPFDEPEN", Value("11144477735")}});
  int number = 1;
  for (const char* seller : {testing::kTaxpayer, "11144477735"}) {
    GainRecord g = base(5, number);
    g.cpfalien = seller;
    g.espc_bem = number == 1 ? "Dolar (Estados Unidos)" : "Euro (Uniao Europeia)";
    g.val_ali = 30000.0 * number;
    g.cpfadq = "52998224725";
    g.nome_adq = "CASA DE CAMBIO";
    std::vector<CostRow> rows;
    for (auto [movement, quantity, cost] :
         {std::tuple{1, 5000.0, 20000.0}, {2, 1000.0, 5000.0}, {3, 3000.0, 0.0}}) {
      CostRow r;
      r.tipo_oper = movement;
      // The second seller's quantities, costs and sale are twice the first's, so a consolidation
      // made with the other seller's values cannot match the expected file.
      r.mov_acao = quantity * number;
      r.valor_cust = cost * number;
      r.data_cust = d(5, 1 + movement, 2023);
      rows.push_back(r);
    }
    f.gain(g, rows);
    ++number;
  }
  // A gain of another kind for the dependant alone: 300000 - 200000 must reach the dependant's
  // consolidation in Brazil and leave the holder's untouched.
  GainRecord house = base(1, 3);
  house.cpfalien = "11144477735";
  house.val_ali = 300000;
  house.cus_atual = 200000;
  house.cpfadq = "52998224725";
  house.nome_adq = "ANA";
  f.gain(house, {});
  f.section_matches("gcap_moeda_estrangeira");
}

// With a dependant who sold too, a sale stored without its seller's CPF is the holder's:
// both have their statement and each consolidation carries its own seller's gain.
TEST(GainExportSection, SaleWithoutSellerIsTheHolders) {
  GainSection f;
  f.row(3, {{"CODIDEPEN", Value(21)},
            {"NOMEDEPEN", Value("LUCIA")},
            {"CPFDEPEN", Value("11144477735")}});
  // The dependant's sale is stored first and the one without a seller second, so the holder is not
  // simply the seller of the first gain.
  for (const char* seller : {"11144477735", ""}) {
    GainRecord g = base(1, seller[0] ? 1 : 2);
    g.cpfalien = seller;
    // Gains of 200000 and 100000 before any reduction, different so that exchanged consolidations
    // would show.
    g.val_ali = seller[0] ? 300000 : 200000;
    g.cus_atual = 100000;
    f.gain(g, {});
  }
  for (int i = 0; i < 6; ++i) f.device.key(K_ENTER);
  ASSERT_TRUE(GANHOCAP());
  pugi::xml_document doc;
  const pugi::xml_node gcap = parsed(doc, export_work().TXTGANH);
  std::vector<std::string> statements, taxable;
  for (pugi::xml_node i : gcap.child("ids").children("item"))
    statements.push_back(i.attribute("cpf").value());
  for (pugi::xml_node i : gcap.child("consolidacoesBrasil").children("item"))
    taxable.push_back(i.attribute("totalRendSujeitosTributacao").value());
  std::vector<std::string> items_cpf, items_gain;
  for (pugi::xml_node i : gcap.child("bensImoveis").children("item")) {
    items_cpf.push_back(i.attribute("cpf").value());
    items_gain.push_back(i.child("calculoImposto").attribute("ganhoCapitalTotal").value());
  }
  EXPECT_EQ(statements, (std::vector<std::string>{"111.444.777-35", "123.456.789-09"}));
  EXPECT_EQ(items_cpf, statements);
  // Each seller has one gain with no tax paid before, so the taxable income of the consolidation
  // must equal that item's total gain.
  EXPECT_EQ(taxable, items_gain);
  // Without this, two equal gains would let the comparison above pass even if the sellers were
  // exchanged.
  EXPECT_NE(items_gain[0], items_gain[1]);
}

// The declarant's country of the statements: Brazil is 105 whatever the register's country
// field holds (usually blank for a resident); abroad it is the register's code.
TEST(GainExportSection, DeclarantCountryOfTheStatements) {
  struct Case {
    const char* ebrasil;
    const char* codpais;
    const char* pais;
    const char* nome_pais;
  };
  for (const Case c :
       {Case{"S", "   ", "105", "105 - Brasil"}, Case{"S", "105", "105", "105 - Brasil"},
        Case{"N", "249", "249", "249 - "}}) {
    // A new fixture for each case, so that every section holds one gain and one statement.
    GainSection f;
    f.decl->put("EBRASIL", Value(c.ebrasil));
    f.decl->put("CODPAIS", Value(c.codpais));
    GainRecord g = base(1, 1);
    g.val_ali = 300000;
    g.cus_atual = 100000;
    f.gain(g, {});
    for (int i = 0; i < 6; ++i) f.device.key(K_ENTER);
    ASSERT_TRUE(GANHOCAP()) << f.last_box();
    pugi::xml_document doc;
    const pugi::xml_node gcap = parsed(doc, export_work().TXTGANH);
    EXPECT_STREQ(gcap.child("ids").child("item").attribute("paisDeclarante").value(), c.pais)
        << c.ebrasil << " [" << c.codpais << "]";
    // Only the beginning is compared: for the country abroad the code and the dash are fixed here,
    // and the name after them is left open.
    EXPECT_TRUE(
        std::string(gcap.child("bensImoveis").child("item").attribute("nomePaisDeclarante").value())
            .starts_with(c.nome_pais))
        << c.ebrasil << " [" << c.codpais << "]";
  }
}

// A list of acquirers that does not pair stops the section and the export: the boxes
// name the gain's place, and the new document is removed.
TEST(GainExportSection, UnpairedAcquirersAbandonTheDocument) {
  GainSection f;
  GainRecord first = base(1, 1);
  first.val_ali = 100000;
  first.cus_atual = 50000;
  // The first gain is skipped on purpose: the box for the second must still say place 2, so places
  // follow the stored gains and not the items written.
  first.data_ali = d(1, 2, 2024);  // skipped: still counted in the places
  f.gain(first, {});
  GainRecord second = base(2, 2);
  second.bembrasil = "S";
  second.val_ali = 100000;
  second.cus_atual = 50000;
  second.maisde1 = "S";
  // The third entry is a CPF with no name after it, which makes the list refuse to pair.
  second.cpfnome = "52998224725, ANA, 11144477735";
  f.gain(second, {});
  // More key presses than elsewhere, because the section runs twice here, once by itself and once
  // within GERAR, and each run shows its boxes.
  for (int i = 0; i < 20; ++i) f.device.key(K_ENTER);
  EXPECT_FALSE(GANHOCAP());
  // A refused section hands over nothing at all, not the items made before the refusal.
  EXPECT_TRUE(export_work().TXTGANH.empty());
  EXPECT_EQ(f.last_box("|"),
            "Erro no preenchimento dos campos | CPF e Nome do(s) adquirente(s)|"
            "Gcap nro  2 - Bem Movel |Transferência interrompida. Confira o "
            "preenchimento!");
  // Clears what the first run left in the shared export state, so that GERAR starts as a new
  // export would.
  reset_export_work();
  EXPECT_FALSE(GERAR());
  // The file is looked for after GERAR has answered false: an abandoned export must not leave its
  // temporary document behind.
  EXPECT_FALSE(fs::exists(native_path(temporary_document())));
}

}  // namespace
}  // namespace kv
