// Variable income and rural activity of the declaration document over small fixture
// declarations: the empty rural block, a Brazilian activity with partners (one abroad),
// herd, debts and assets, an activity abroad, the partner list that does not pair, and
// the month grids of the stock market and of the funds for the holder and dependants.
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "export/doc_test_support.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

using testing::DocFixture;

// No rows are added here, so the output rests on the TEMRURAL flag alone. Well-formedness is
// checked apart from the text comparison, which would also accept a broken document if the
// expected file were equally broken.
TEST(DocRural, WithoutRuralActivityTheEmptyBlocks) {
  DocFixture f;
  f.set("TEMRURAL", Value("N"));
  ASSERT_TRUE(write_rural_activity());
  f.matches_expected("rural_none.txt");
  EXPECT_TRUE(f.well_formed());
}

// A property in Brazil with a partner and a partner abroad, the result record, the herd,
// a rural debt and assets in Brazil and abroad; no activity abroad.
void rural_in_brazil(DocFixture& f, const char* partners) {
  // Both callers get the same rows and vary only the partner string, so a difference in their
  // outcome comes from that string. ATV_BRASIL marks each row as belonging to Brazil ("S") or
  // abroad ("N").
  f.set("TEMRURAL", Value("S"));
  // The amounts agree with each other: 10000 less 2500 gives the 7500 in I4R_03, and taking off
  // 1000 leaves the 6500 in I4R_07. Keep them in step when changing one.
  f.row(15, {{"ATV_BRASIL", Value("S")},
             {"I3_01OR", Value(10000.0)},
             {"I3_02OD", Value(2500.0)},
             {"I4R_01", Value(10000.0)},
             {"I4R_02", Value(2500.0)},
             {"I4R_03", Value(7500.0)},
             {"I4R_04", Value(1000.0)},
             {"I4R_05", Value(1000.0)},
             {"I4R_07", Value(6500.0)},
             {"I5_09", Value(300.0)},
             {"OPT_20", Value("N")},
             {"I7_1B", Value(100)},
             {"I7_2B", Value(20)},
             {"I7_3B", Value(30)},
             {"I7_4B", Value(5)},
             {"I7_5B", Value(45)},
             {"I7_1V1", Value(3)}});
  // The accented name is stored through cp850(), so the comparison with the expected file also
  // covers text outside ASCII.
  f.row(16, {{"ATV_BRASIL", Value("S")},
             {"I2R_01", Value(cp850("FAZENDA SÃO JOÃO"))},
             {"I2R_02", Value(120.5)},
             {"I2R_03", Value("12345678")},
             {"I2R_04", Value(50.0)},
             {"I2R_05", Value(2)},
             {"I2R_06", Value("ESTRADA VELHA KM 3 - MG")},
             {"I2R_07", Value(1)},
             {"CPF_NOME", Value(partners)}});
  // A second property with an empty I2R_01 but a non-zero I2R_02, added after the complete one.
  f.row(16, {{"ATV_BRASIL", Value("S")}, {"I2R_01", Value("")}, {"I2R_02", Value(1.0)}});
  f.row(18, {{"ATV_BRASIL", Value("S")},
             {"I9R_0", Value(1)},
             {"I9R_1", Value("CUSTEIO BANCO")},
             {"I9R_2", Value(0.0)},
             {"I9R_3", Value(8000.0)},
             {"I9R_4", Value(2000.0)}});
  f.row(17, {{"ATV_BRASIL", Value("S")},
             {"I8R_0", Value(1)},
             {"ITEM", Value(1)},
             {"CODIGO", Value(1)},
             {"I8R_1", Value("TRATOR")},
             {"I8R_2", Value(0.0)},
             {"I8R_5", Value(90000.0)}});
  // This is the only row marked "N" in a declaration without activity abroad. The country code is
  // text because a number would lose the leading zero of 063.
  f.row(17, {{"ATV_BRASIL", Value("N")},
             {"I8R_0", Value(2)},
             {"ITEM", Value(2)},
             {"CODIGO", Value(0)},
             {"I8R_1", Value("TERRA NA ARGENTINA")},
             {"I8R_3", Value("063")},
             {"I8R_2", Value(5000.0)},
             {"I8R_5", Value(5000.0)}});
}

TEST(DocRural, ActivityInBrazilOnly) {
  DocFixture f;
  // The list alternates number and name, separated by commas. The two pairs differ in form on
  // purpose: a punctuated CPF with a space after the comma, then bare digits with none. The
  // all-zero number stands in the place of a CPF for the partner abroad.
  rural_in_brazil(f, "111.444.777-35, MARIA PARCEIRA, 00000000000,JOHN PARTNER");
  ASSERT_TRUE(write_rural_activity());
  f.matches_expected("rural_brazil.txt");
  pugi::xml_document d;
  ASSERT_TRUE(f.parse(d));
  const pugi::xml_node rural = d.first_child().child("atividadeRural");
  // The empty block abroad is wrapped once; the herd's final stock is computed.
  EXPECT_TRUE(rural.child("exterior").child("identificacaoImovel"));
  // In pugixml, child() on a missing node gives a null node, which also tests false. This check
  // therefore means something only because the one above has already found the block abroad.
  EXPECT_FALSE(rural.child("exterior").child("exterior"));
  // The expected figure agrees with I7_1B to I7_5B of the result record: 100 + 20 + 30 - 5 - 45 =
  // 100.
  EXPECT_STREQ(rural.child("brasil")
                   .child("movimentacaoRebanho")
                   .child("bovinos")
                   .attribute("estoqueFinal")
                   .value(),
               "100,00");
  const pugi::xml_node partner = rural.child("brasil")
                                     .child("identificacaoImovel")
                                     .child("item")
                                     .child("participantesImovelAR")
                                     .last_child();
  EXPECT_STREQ(partner.attribute("estrangeiro").value(), "1");
  // The zeros from the list must not appear as an identification: the attribute is empty and the
  // flag checked above carries the meaning. A missing attribute would read as empty too, so the
  // flag and name checks are what prove that the partner was found.
  EXPECT_STREQ(partner.attribute("ni").value(), "");
  EXPECT_STREQ(partner.attribute("nome").value(), "JOHN PARTNER");
}

TEST(DocRural, PartnersThatDoNotPairStopTheExport) {
  // Two ways of not pairing: three parts leave the last CPF without a name, while "MARIA, JOSE"
  // has an even count but no number where one is due. Each pass builds a fresh fixture, so nothing
  // carries over.
  for (const char* partners : {"111.444.777-35, MARIA, 529.982.247-25", "MARIA, JOSE"}) {
    DocFixture f;
    rural_in_brazil(f, partners);
    // The key is queued before the export starts, ready for the message box that the export shows
    // when it stops.
    f.device.keys({K_ENTER});
    EXPECT_FALSE(write_rural_activity()) << partners;
    // A false return alone does not tell the cause; the box text ties the stop to the partner
    // field.
    EXPECT_EQ(f.last_box("|"),
              "Erro no preenchimento dos campos | CPF e Nome do(s) parceiro(s)|"
              "At. Rural Transferência interrompida. Confira o preenchimento!");
  }
}

TEST(DocRural, ActivityAbroad) {
  DocFixture f;
  f.set("TEMRURAL", Value("S"));
  // I4R_06 is one fifth of I4R_03: 14522.10 x 0.20 = 2904.42. The negative I4R_07 brings a minus
  // sign into the export.
  f.row(15, {{"ATV_BRASIL", Value("N")},
             {"I4R_02", Value(3000.0)},
             {"I4R_03", Value(14522.1)},
             {"I4R_07", Value(-10.0)},
             {"OPT_20E", Value("S")},
             {"I4R_06", Value(2904.42)}});
  // RESUS is RECEXT less DESEXT, 20000 - 17000 = 3000, the same amount as I4R_02 in the result
  // record.
  f.row(16, {{"ATV_BRASIL", Value("N")},
             {"I2R_01", Value("ESTANCIA")},
             {"I2R_02", Value(300.0)},
             {"I2R_04", Value(100.0)},
             {"I2R_05", Value(1)},
             {"I2R_07", Value(1)},
             {"CODPAIS", Value("063")},
             {"RECEXT", Value(20000.0)},
             {"DESEXT", Value(17000.0)},
             {"RESUS", Value(3000.0)}});
  // Most fields are left unset here, DESEXT and RESUS among them, so the export also meets a
  // sparsely filled property.
  f.row(16, {{"ATV_BRASIL", Value("N")},
             {"I2R_01", Value("CHACARA")},
             {"CODPAIS", Value("249")},
             {"RECEXT", Value(1.0)}});
  ASSERT_TRUE(write_rural_activity());
  f.matches_expected("rural_abroad.txt");
  EXPECT_TRUE(f.well_formed());
}

// ---- variable income

struct IncomeFixture : DocFixture {
  // A stored statement line of a person: kind "1", "2" or "3", line, month values.
  void line(const char* person, const char* kind, int number,
            std::vector<std::pair<int, double>> months) {
    // Person, kind and number together identify a line, so number 1 can occur under kind "1" and
    // kind "3" without a clash. An empty person means the holder.
    Fields fields = {{"TIPO_BEM", Value(4)},
                     {"CPF_DEPE", Value(person)},
                     {"DAY_TRADE", Value(kind)},
                     {"RVAR_NRO", Value(number)}};
    row(7, fields);
    // The month values go in after row() has added the record, since put() relies on the table
    // standing on it.
    dbf::Table* t = decl->copy(table::gains);
    // STRZERO pads the month to two digits, so month 3 goes to REC_MES03. An ASSERT that fails
    // here leaves only this helper, and the calling test runs on.
    for (const auto& [m, v] : months) ASSERT_TRUE(t->put("REC_MES" + STRZERO(m, 2), Value(v)));
    ASSERT_TRUE(t->commit());
  }
  // pugixml nodes are handles into their document, so it lives in the fixture for as long as the
  // nodes are used. Parse into it before calling section().
  pugi::xml_document d;
  pugi::xml_node section(const char* name) { return d.first_child().child(name); }
};

TEST(DocVariableIncome, HolderMonthsFromTheStoredLines) {
  IncomeFixture f;
  f.line("", "1", 1, {{1, 5000.0}, {3, -200.0}});  // spot market, shares
  f.line("", "1", 15, {{4, -200.0}});              // negative result carried
  f.line("", "1", 17, {{3, -200.0}});              // loss to offset
  f.line("", "2", 14, {{2, 800.0}});               // day trade net result
  f.line("", "2", 21, {{2, 4.0}});                 // day trade withheld
  f.line("", "3", 1, {{1, 1000.0}, {2, -300.0}});  // funds' net result
  f.line("", "3", 2, {{3, -300.0}});               // carried loss, shown positive
  f.line("", "3", 6, {{1, 9.0}, {2, 9.0}});        // carried withholding: not in January
  // One call writes the sections of the holder and of the dependants, so every line must be stored
  // before it.
  ASSERT_TRUE(PREP_RVAR(1));
  ASSERT_TRUE(f.parse(f.d));
  const pugi::xml_node market = f.section("rendaVariavel");
  // All twelve months are written, although the stock-market lines above hold values only for
  // January to April.
  EXPECT_EQ(std::distance(market.children().begin(), market.children().end()), 12);
  const auto common = [&](const char* month, const char* attribute) {
    return std::string(market.child(month).child("operacoesComuns").attribute(attribute).value());
  };
  EXPECT_EQ(common("janeiro", "mercadoVistaAcoes"), "5.000,00");
  EXPECT_EQ(common("marco", "mercadoVistaAcoes"), "-200,00");
  EXPECT_EQ(common("marco", "prejuizoCompensar"), "200,00");
  EXPECT_EQ(common("abril", "resultadoNegativoMesAnterior"), "200,00");
  EXPECT_EQ(common("janeiro", "prejuizoCompensar"), "0,00");
  const pugi::xml_node february = market.child("fevereiro");
  EXPECT_STREQ(february.child("operacoesDayTrade").attribute("resultadoLiquidoMes").value(),
               "800,00");
  // The 800 of kind "2" must not leak into the common operations of the same month.
  EXPECT_STREQ(february.child("operacoesComuns").attribute("resultadoLiquidoMes").value(), "0,00");
  EXPECT_STREQ(february.attribute("irFonteDayTradeMesAtual").value(), "4,00");

  const pugi::xml_node funds = f.section("fundosInvestimentos");
  EXPECT_STREQ(funds.child("jan").attribute("resultLiquidoMes").value(), "1.000,00");
  EXPECT_STREQ(funds.child("jan").attribute("impostoRetidoMesesAnteriores").value(), "0,00");
  EXPECT_STREQ(funds.child("fev").attribute("impostoRetidoMesesAnteriores").value(), "9,00");
  EXPECT_STREQ(funds.child("fev").attribute("resultLiquidoMes").value(), "-300,00");
  EXPECT_STREQ(funds.child("mar").attribute("resultNegativoAnterior").value(), "300,00");
  EXPECT_STREQ(funds.child("jan").attribute("aliquotaImposto").value(), "20,00");
  // Nobody else has lines: the dependants' sections hold no item.
  EXPECT_FALSE(f.section("rendaVariavelDependente").child("item"));
  EXPECT_FALSE(f.section("fundosInvestimentosDependente").child("item"));
}

TEST(DocVariableIncome, DependantsWithStockAndFundLines) {
  IncomeFixture f;
  f.dependant(21, "ANA");
  f.dependant(22, "BETO");
  f.dependant(98, "OUTRO");
  dbf::Table* t = f.decl->copy(table::dependants);
  const char* cpfs[] = {"11144477735", "52998224725", "39053344705"};
  int i = 0;
  // CPFs are handed out in record order, so the array needs one entry for each dependant added
  // above. They are the same bare digits that line() stores as the person, which links the lines
  // to their owners.
  for (bool more = t->go_top(); more && !t->eof(); more = t->skip())
    ASSERT_TRUE(t->put("CPFDEPEN", Value(cpfs[i++])));
  ASSERT_TRUE(t->commit());
  f.line("11144477735", "1", 1, {{5, 700.0}});  // Ana: stock market only
  f.line("52998224725", "3", 1, {{6, 50.0}});   // Beto: funds only
  f.line("39053344705", "1", 1, {{1, 1.0}});    // code 98: never listed
  ASSERT_TRUE(PREP_RVAR(1));
  f.matches_expected("rural_varincome_dependants.txt");
  ASSERT_TRUE(f.parse(f.d));
  std::vector<std::string> market, funds;
  // Comparing the whole list, not looking up single entries, also proves that nobody else is
  // present, including the dependant with code 98. The CPFs come out punctuated though stored as
  // bare digits.
  for (const pugi::xml_node item : f.section("rendaVariavelDependente").children("item"))
    market.push_back(item.attribute("cpf").value());
  for (const pugi::xml_node item : f.section("fundosInvestimentosDependente").children("item"))
    funds.push_back(item.attribute("cpf").value());
  // Beto has only fund lines, yet he has his (empty) stock-market months as well.
  EXPECT_EQ(market, (std::vector<std::string>{"111.444.777-35", "529.982.247-25"}));
  // The rule is not symmetric: Ana has only stock-market lines and gets no funds item.
  EXPECT_EQ(funds, (std::vector<std::string>{"529.982.247-25"}));
  const pugi::xml_node beto_funds =
      f.section("fundosInvestimentosDependente").child("item").child("fundosInvestimentos");
  // A null node would also lack this attribute; the June value checked next proves that the funds
  // block was found.
  EXPECT_FALSE(beto_funds.attribute("totalImpostoRetidoFonteLei11033"));
  EXPECT_STREQ(beto_funds.child("jun").attribute("resultLiquidoMes").value(), "50,00");
}

}  // namespace
}  // namespace kv
