// The opening sections of the declaration document over small fixture declarations: the
// exact text each writer appends, its well-formedness, the per-export lists and totals,
// and the area-code check that clears a wrong code in the folder's master.
#include "export/doc_identification.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "export/document.h"
#include "export/writer.h"
#include "rt/text.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"
#include "term/keys.h"

namespace kv::testing {
namespace {

// The text a writer appended to the document, as UTF-8.
std::string written() { return utf8_from_cp1252(export_work().TXTDECL); }

// A fragment of the document is well-formed when wrapped in one root element.
::testing::AssertionResult well_formed(const std::string& fragment) {
  // The wrapper gives the parser one root, so a fragment made of several sibling elements parses
  // as well as a single one. An empty fragment passes too, which is why callers also check the
  // text itself.
  pugi::xml_document doc;
  const std::string wrapped = "<raiz>" + fragment + "</raiz>";
  const pugi::xml_parse_result result = doc.load_string(wrapped.c_str());
  if (result) return ::testing::AssertionSuccess();
  // The offset counts from the start of the wrapped text, so a position inside the fragment is the
  // reported offset minus the 6 characters of `<raiz>`.
  return ::testing::AssertionFailure()
         << result.description() << " at " << result.offset << " in " << wrapped;
}

// Base of the tests here. TaxFixture is the first base, so it is constructed before this
// constructor body runs and gives the derived fixtures a declaration they can fill from their own
// constructors.
struct DocumentFixture : TaxFixture, ::testing::Test {
  DocumentFixture() {
    ship_code_tables();
    // The export work is reached through a free function and outlives a single test, and the
    // writers append to its text. It is reset here and again in the destructor, so no test starts
    // with another's document or leaves its own behind.
    reset_export_work();
    clear_box();
  }
  ~DocumentFixture() override { reset_export_work(); }

  // The register of a taxpayer living in Brazil.
  void register_in_brazil() {
    set("NOMECONTR", Value(cp850("JOSÉ DA SILVA & FILHOS")));
    set("EXTERIOR", Value("N"));
    set("EBRASIL", Value("S"));
    set("BAIRRO", Value("JARDIM PAULISTANO NO"));
    set("NOVREG", Value(true));
    set("TELCELU", Value("987654321"));
    set("DDDFAX", Value("21"));
    set("CEP", Value("01234567"));
    set("COMPLEM", Value("APTO 12"));
    set("TEMCONJU", Value("S"));
    set("CPFCONJU", Value("98765432100"));
    set("NASCIMENTO", Value(make_date(1970, 5, 20)));
    set("DDDTEL", Value("11"));
    set("EMAIL", Value("jose@example.com"));
    set("ENDERECO", Value("RUA DAS ACACIAS"));
    set("MUNICIPIO", Value("SAO PAULO"));
    set("UF", Value("SP"));
    set("CODAT", Value("11"));
    set("CDPRO", Value("225"));
    set("NUMERO", Value("100"));
    set("VOLTA_RES", Value("N"));
    set("TELEFO", Value("32345678"));
    set("TIPOEND", Value("rua"));
    set("TITULO", Value("123456789012"));
  }

  // The taxpayer's row in the folder's master, with the area code given.
  void master_row(const char* area_code) {
    // A failing ASSERT_ returns from this helper, not from the test that called it. These macros
    // need a function returning void, so the helpers that use them return nothing.
    ASSERT_TRUE(ABERTURA(table::taxpayer_register, true));
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("CPF", Value(kTaxpayer)));
    ASSERT_TRUE(areas.current()->put("DDDTEL", Value(area_code)));
    // The row is released and the table closed before returning, because the same table is opened
    // again later in the test, for instance by master_area_code.
    areas.current()->unlock();
    areas.close(table::taxpayer_register);
  }
  // A municipality of the installation's table.
  void municipality(const char* name, const char* state, const char* code) {
    // Adds one row per call. The taxpayer writer is expected to turn the register's municipality
    // name and state into this row's code.
    ASSERT_TRUE(ABERTURA(table::municipalities));
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(areas.current()->put("NOMEMUNI", Value(name)));
    ASSERT_TRUE(areas.current()->put("UNIFED", Value(state)));
    ASSERT_TRUE(areas.current()->put("NROMUNI", Value(code)));
    areas.current()->unlock();
    areas.close(table::municipalities);
  }
  // Returns the stored field with its padding, so a cleared code reads as two blanks and not as an
  // empty string. The function returns a value, so it has to use EXPECT_ where the void helpers
  // use ASSERT_.
  std::string master_area_code() {
    EXPECT_TRUE(ABERTURA(table::taxpayer_register));
    // Reads the first row, so the answer belongs to the current case only while the master holds a
    // single row.
    areas.current()->go_top();
    std::string code = areas.current()->get("DDDTEL").as_text();
    areas.close(table::taxpayer_register);
    return code;
  }
};

// ---- identification

TEST_F(DocumentFixture, IdentificationAttributesEndTheCallersElement) {
  // The register is filled first and the fields of this test are set on top. The two receipt
  // numbers are different digits, so a swap would show: NRORECIBO has to come out as
  // numReciboDecRetif and RECIBOANT as numeroReciboDecAnterior.
  register_in_brazil();
  set("RETIFICA", Value("S"));
  set("NOVOEND", Value("N"));
  set("USAPADRAO", Value("S"));
  set("NRORECIBO", Value("123456789012"));
  set("RECIBOANT", Value("210987654321"));
  set("I13_38", Value(1500.0));
  export_work().TXTDECL.clear();
  IDENTIF(kCopyIdentifier);
  // The text ends in `/>`, so IDENTIF closes the element whose name it was given. With 1500.00 in
  // I13_38 and nothing set in I13_36 the result is IAR. The name loses its accent and its
  // ampersand becomes an entity.
  EXPECT_EQ(written(),
            "<copiaIdentificador cpf=\"123.456.789-09\" dataCriacao=\"15/03/2024 10:00:00\""
            " dataUltimoAcesso=\"15/03/2024 10:00:00\" declaracaoRetificadora=\"1\""
            " enderecoDiferente=\"0\" exercicio=\"2024\" inCLWeb=\"\" inNovaDeclaracao=\"0\""
            " inUtilizouAPP=\"0\" inUtilizouAssistidaFontePagadora=\"0\""
            " inUtilizouAssistidaPlanoSaude=\"0\" inUtilizouOnLine=\"0\" inUtilizouPGD=\"1\""
            " inUtilizouRascunho=\"0\" inUtilizouSalvarRecuperarOnLine=\"0\""
            " nome=\"JOSE DA SILVA &amp; FILHOS\" numReciboDecRetif=\"123456789012\""
            " numReciboTransmitido=\"0000000000\" numeroReciboDecAnterior=\"210987654321\""
            " prepreenchida=\"0\" resultadoDeclaracao=\"IAR\" tipoDeclaracao=\"1\""
            " tipoDeclaracaoAES=\"A\" tpIniciada=\"01\" transmitida=\"0\" versaoBeta=\"N\"/>");
  EXPECT_TRUE(well_formed(written()));
}

// The export names each free-text attribute that lost a character once, in the order the
// document wrote them; texts kept whole, and values that are not free text, name nothing.
// A new export starts with no names.
TEST_F(DocumentFixture, ChangedFreeTextsNameTheirAttributesOnceInTheirOrder) {
  reset_export_work();
  std::string out;
  // Traced by value: "RUA 7 #12" becomes "RUA 7  12", the # turning into a second blank; "BLOCO_A"
  // becomes "BLOCO-A"; "#5" becomes "5" with no leading blank. The e-mail goes through text() and
  // keeps its underscore. Markup characters turned into entities and a folded accent, as in the
  // name, do not count as a lost character.
  section::Element(out, "contribuinte")
      .free_text("nome", cp850("ANA & FILHOS <B> D'ÁVILA"))
      .free_text("logradouro", "RUA 7 #12")
      .text("email", "ana_b@example.com")
      .free_text("complemento", "BLOCO_A")
      .free_text("bairro", "CENTRO")
      .free_text("numero", "#5")
      .free_text("logradouro", "#6")
      .close();
  EXPECT_EQ(out,
            "<contribuinte nome=\"ANA &amp; FILHOS &lt;B&gt; D'AVILA\" logradouro=\"RUA 7  12\""
            " email=\"ana_b@example.com\" complemento=\"BLOCO-A\" bairro=\"CENTRO\" numero=\"5\""
            " logradouro=\"6\"/>");
  // logradouro is changed twice but keeps the single place of its first change, ahead of
  // complemento. nome is missing because it lost no character, bairro because it was kept as it
  // was.
  EXPECT_EQ(export_work().changed_free_texts,
            (std::vector<std::string>{"logradouro", "complemento", "numero"}));
  reset_export_work();
  EXPECT_TRUE(export_work().changed_free_texts.empty());
}

TEST_F(DocumentFixture, IdentificationResultAndKindFollowTheDeclaration) {
  struct Case {
    double refund, to_pay;
    const char *final_estate, *departure, *result, *kind;
  };
  // The last two rows settle the ties. With both DECFINAL and DECSAIDA at "S" the kind is E, so
  // the final estate wins over the departure. With 10 to refund and 99 to pay the result is IAR,
  // so the refund is looked at first. Both amounts at zero give SSI.
  const Case cases[] = {
      {0, 0, "N", "N", "SSI", "A"},
      {0, 250.5, "N", "S", "IAP", "S"},
      {10, 0, "S", "S", "IAR", "E"},
      {10, 99, "N", "N", "IAR", "A"},
  };
  // The declaration is shared by all passes, so each pass sets all four fields; one left out would
  // keep the value of the case before.
  for (const Case& c : cases) {
    set("I13_38", Value(c.refund));
    set("I13_36", Value(c.to_pay));
    set("DECFINAL", Value(c.final_estate));
    set("DECSAIDA", Value(c.departure));
    // IDENTIF appends, so without clearing, the searches below could find the attributes of an
    // earlier case and pass wrongly.
    export_work().TXTDECL.clear();
    IDENTIF(kCopyIdentifier);
    const std::string text = written();
    // The attribute name and both quotes are part of the search, so a longer value or a different
    // attribute with the same value cannot match.
    EXPECT_NE(text.find(std::string("resultadoDeclaracao=\"") + c.result + "\""), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("tipoDeclaracaoAES=\"") + c.kind + "\""), std::string::npos)
        << text;
  }
}

// ---- contribuinte

TEST_F(DocumentFixture, TaxpayerInBrazilFillsTheBrazilianAttributes) {
  register_in_brazil();
  // The table holds "Sao Paulo" while the register holds "SAO PAULO". The expected
  // municipio="7107" therefore also shows that the row is found despite the different letter case.
  municipality("Sao Paulo", "SP", "7107");
  write_taxpayer();
  // The district has 20 characters and is written with 19, losing its final O. The postcode gains
  // its hyphen, the street type goes to capitals, and dddCelular takes its 21 from DDDFAX. The
  // empty return date is written as its mask of blanks and slashes, not as an empty string. The
  // attributes for an address abroad are present but empty.
  EXPECT_EQ(written(),
            "<contribuinte bairro=\"JARDIM PAULISTANO N\" bairroExt=\"\" celular=\"987654321\""
            " cep=\"01234-567\" cepExt=\"\" cidade=\"\" codigoExterior=\"\""
            " complemento=\"APTO 12\" complementoExt=\"\" conjuge=\"1\""
            " cpfConjuge=\"987.654.321-00\" cpfProcurador=\"\" dataNascimento=\"20/05/1970\""
            " dataRetorno=\"  /  /    \" ddd=\"11\" dddCelular=\"21\" ddi=\"\" deficiente=\"N\""
            " email=\"jose@example.com\" exterior=\"0\" logradouro=\"RUA DAS ACACIAS\""
            " logradouroExt=\"\" municipio=\"7107\" naturezaOcupacao=\"11\" nomePais=\"\""
            " numero=\"100\" numeroExt=\"\" ocupacaoPrincipal=\"225\" pais=\"105\""
            " processoDigital=\"\" registroProfissional=\"\" retornoPais=\"0\""
            " telefone=\"32345678\" telefoneExt=\"\" tipoLogradouro=\"RUA\""
            " tituloEleitor=\"123456789012\" uf=\"SP\"/>");
  EXPECT_TRUE(well_formed(written()));
  // Area code 11 passes the check, so no notice may have been shown.
  EXPECT_EQ(last_box(), "");
}

// The same register moved abroad: each address value has to change to its Ext attribute and leave
// the Brazilian one empty. DDDTEL becomes ddi, and dddCelular is left out altogether, not written
// empty. The postcode "10001" is written without a hyphen. The phone code "1" is deliberate: in
// Brazil it would be refused, so the missing notice shows that the check did not run.
TEST_F(DocumentFixture, TaxpayerAbroadFillsTheForeignAttributesWithoutMobileAreaCode) {
  register_in_brazil();
  set("EXTERIOR", Value("S"));
  set("EBRASIL", Value("N"));
  set("NOVREG", Value(false));
  set("CEP", Value("10001"));
  set("CODPAIS", Value("249"));
  set("CODEMB", Value("249"));
  set("DDDTEL", Value("1"));
  set("PROCBRASIL", Value(""));
  set("VOLTA_RES", Value("S"));
  set("E_INVALIDO", Value("S"));
  write_taxpayer();
  EXPECT_EQ(written(),
            "<contribuinte bairro=\"\" bairroExt=\"JARDIM PAULISTANO N\" celular=\"\" cep=\"\""
            " cepExt=\"10001\" cidade=\"\" codigoExterior=\"249\" complemento=\"\""
            " complementoExt=\"APTO 12\" conjuge=\"1\" cpfConjuge=\"987.654.321-00\""
            " cpfProcurador=\"   .   .   -  \" dataNascimento=\"20/05/1970\""
            " dataRetorno=\"  /  /    \" ddd=\"\" ddi=\"1\" deficiente=\"S\" email=\"\""
            " exterior=\"1\" logradouro=\"\" logradouroExt=\"RUA DAS ACACIAS\" municipio=\"\""
            " naturezaOcupacao=\"11\" nomePais=\"249\" numero=\"\" numeroExt=\"100\""
            " ocupacaoPrincipal=\"225\" pais=\"249\" processoDigital=\"\""
            " registroProfissional=\"\" retornoPais=\"1\" telefone=\"\" telefoneExt=\"32345678\""
            " tipoLogradouro=\"\" tituloEleitor=\"123456789012\" uf=\"\"/>");
  EXPECT_TRUE(well_formed(written()));
  // Abroad the code is the country's dialling code: no area-code check.
  EXPECT_EQ(last_box(), "");
}

TEST_F(DocumentFixture, AWrongAreaCodeIsClearedInTheMasterAndWrittenEmpty) {
  struct Case {
    const char* stored;
    const char* written;
    bool cleared;
  };
  // Two blanks count as no code: they are written empty without a notice. "05" has two digits and
  // is refused all the same, as are a single digit and a digit followed by a letter. 11 and 99 are
  // both accepted.
  const Case cases[] = {
      {"11", "11", false}, {"99", "99", false}, {"  ", "", false},
      {"05", "", true},    {"1", "", true},     {"1x", "", true},
  };
  for (const Case& c : cases) {
    // The code is put in both places that hold it, the folder's master and the open declaration,
    // because the check has to clear both.
    master_row(c.stored);
    register_in_brazil();
    set("DDDTEL", Value(c.stored));
    clear_box();
    // The notice waits for a key, so one is queued exactly when a notice is expected. The
    // script_done check after the call fails if the key was not used, that is, if the notice did
    // not appear.
    if (c.cleared) device.key(K_ENTER);  // the notice
    export_work().TXTDECL.clear();
    write_taxpayer();
    EXPECT_TRUE(device.script_done()) << c.stored;
    const std::string text = written();
    // The leading blank keeps ` ddd=` from matching inside another attribute name, and the
    // following ` dddCelular=` pins the end of the value, so an empty code is told apart from a
    // missing attribute.
    EXPECT_NE(text.find(std::string(" ddd=\"") + c.written + "\" dddCelular="), std::string::npos)
        << c.stored << ": " << text;
    EXPECT_EQ(last_box(), c.cleared ? "Confira o número do DDD" : "") << c.stored;
    // A cleared code is stored as two blanks, the width of the field, while the document gets an
    // empty string for it.
    EXPECT_EQ(master_area_code(), c.cleared ? "  " : PADR(c.stored, 2)) << c.stored;
    EXPECT_EQ(decl->text("DDDTEL"), c.cleared ? "  " : c.stored) << c.stored;
    // A fresh master for the next case.
    ASSERT_TRUE(ABERTURA(table::taxpayer_register, true));
    // master_row adds a row each time and master_area_code reads the first one, so a row left over
    // would answer for every later case.
    ASSERT_TRUE(areas.current()->zap());
    areas.close(table::taxpayer_register);
  }
}

// ---- dependants and alimony beneficiaries

struct DependantsFixture : DocumentFixture {
  // The rows' order matters: the tests compare list positions and whole texts. Between them the
  // rows cover code 3 (an ordinary dependant), 100 (an heir), 97 (in both elements), 98 (alimony)
  // and a row with no name.
  DependantsFixture() {
    row(3, {{"NRODEPEN", Value(1)},
            {"NOMEDEPEN", Value(cp850("JOÃO <FILHO>"))},
            {"CODIDEPEN", Value(3)},
            {"DATADEPEN", Value(make_date(2010, 2, 1))},
            {"CPFDEPEN", Value("11144477735")},
            {"NITDEPEN", Value("12345678901")},
            {"TEL_DEPEN", Value("11987654321")},
            {"EMAIL_DEPE", Value("joao@example.com")},
            {"MORAJUNT", Value("S")},
            {"SAIUJUNT", Value("N")}});
    // An heir is in neither list.
    row(3, {{"NRODEPEN", Value(2)},
            {"NOMEDEPEN", Value("HERDEIRO")},
            {"CODIDEPEN", Value(100)},
            {"CPFDEPEN", Value("22233344405")}});
    // Code 97 is the boundary value: this row is expected both among the dependants and among the
    // alimony beneficiaries. It has a court decision and no deed, and no CPFRESPON, so the
    // expected responsible person is the taxpayer.
    row(3, {{"NRODEPEN", Value(3)},
            {"NOMEDEPEN", Value("ANA PENSIONISTA")},
            {"CODIDEPEN", Value(97)},
            {"CPFDEPEN", Value("33344455566")},
            {"MORAJUNT", Value("N")},
            {"TIT_DEPE", Value("T")},
            {"ESCRPAL", Value("N")},
            {"DEJUDAL", Value("S")},
            {"COMARAL", Value("CAMPINAS")},
            {"DTDJUAL", Value(make_date(2019, 8, 5))},
            {"NROVAAL", Value("2")},
            {"NROPRAL", Value("0001234-56.2019")},
            {"UFJUDAL", Value("SP")}});
    // Both the deed and the court decision are marked "S" here, and the expected process type is
    // A, so the deed wins. CPFRESPON is filled and has to be written in place of the taxpayer's
    // number.
    row(3, {{"NRODEPEN", Value(4)},
            {"NOMEDEPEN", Value("PEDRO ALIMENTANDO")},
            {"CODIDEPEN", Value(98)},
            {"DATADEPEN", Value(make_date(2012, 7, 9))},
            {"CPFDEPEN", Value("44455566677")},
            {"TIT_DEPE", Value("D")},
            {"CPFRESPON", Value("55566677788")},
            {"ESCRPAL", Value("S")},
            {"DEJUDAL", Value("S")},
            {"CARCNPJ", Value("12345678000195")},
            {"DTLAVAL", Value(make_date(2020, 1, 15))},
            {"FOLHAAL", Value("12")},
            {"LIVROAL", Value("3A")},
            {"CODMUAL", Value("6291")},
            {"CARTOAL", Value(cp850("1º CARTÓRIO"))},
            {"UFCARAL", Value("SP")}});
    // A row without a name is in neither element.
    row(3, {{"NRODEPEN", Value(5)}, {"CODIDEPEN", Value(1)}});
  }
};

TEST_F(DependantsFixture, ListsLeaveOutHeirsAndCountDependantsBelow97) {
  prepare_export_lists();
  const auto& list = export_work().dependants;
  // The size is asserted, not just expected, because indexing past the end of the list below would
  // be undefined behaviour.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].number, 1);
  EXPECT_EQ(list[0].code, 3);
  // The list keeps the CPF as bare digits; the punctuation appears only in the written text, as
  // 111.444.777-35.
  EXPECT_EQ(list[0].cpf, "11144477735");
  EXPECT_EQ(list[0].nit, "12345678901");
  EXPECT_EQ(list[1].name, "ANA PENSIONISTA");
  EXPECT_EQ(list[2].code, 98);
  // The unnamed row 5 stays in the list and is counted, though neither element writes it. With the
  // heir gone, the positions 0 to 3 hold the rows numbered 1, 3, 4 and 5.
  EXPECT_EQ(list[3].number, 5);
  // Codes 3 and 1 (the unnamed row) count; 97 and 98 do not.
  EXPECT_EQ(export_work().NQT_DEPEND, 2);
}

TEST_F(DependantsFixture, DependantsHoldCodesUpTo97WithAName) {
  // prepare_export_lists is not called here, so the writer has to find its rows without the
  // prepared list.
  write_dependants();
  // The stored phone 11987654321 is split into ddd 11 and telefone 987654321. MORAJUNT "S" gives
  // "1", while "N" gives an empty value and not "0". Code 98 is absent, being above 97, and so is
  // the row without a name.
  EXPECT_EQ(written(),
            "<dependentes tipoItens=\"serpro.ppgd.irpf.dependentes.Dependente\">"
            "<item codigo=\"3\" cpfDependente=\"111.444.777-35\" dataNascimento=\"01/02/2010\""
            " ddd=\"11\" dummy=\"\" email=\"joao@example.com\" indMoraComTitular=\"1\""
            " indSaidaPaisMesmaData=\"\" nome=\"JOAO &lt;FILHO&gt;\" telefone=\"987654321\"/>"
            "<item codigo=\"97\" cpfDependente=\"333.444.555-66\""
            " dataNascimento=\"  /  /    \" ddd=\"\" dummy=\"\" email=\"\""
            " indMoraComTitular=\"\" indSaidaPaisMesmaData=\"\" nome=\"ANA PENSIONISTA\""
            " telefone=\"\"/>"
            "</dependentes>");
  EXPECT_TRUE(well_formed(written()));
}

TEST_F(DependantsFixture, AlimonyBeneficiariesHoldCodes97To99WithTheirProcess) {
  write_alimony_beneficiaries();
  // Each item carries both child elements; the one that does not apply has blank values, with
  // empty dates and CNPJ written as their masks. The row with MORAJUNT "N" is written
  // residente="0", and the row that leaves the field unset residente="1". The ordinal sign in the
  // registry's name becomes a plain letter o.
  EXPECT_EQ(
      written(),
      "<alimentandos confirmacao=\"S\" tipoItens=\"serpro.ppgd.irpf.alimentandos.Alimentando\">"
      "<item cpf=\"333.444.555-66\" cpfResponsavel=\"123.456.789-09\""
      " dtNascimento=\"  /  /    \" nome=\"ANA PENSIONISTA\" residente=\"0\""
      " tipoProcesso=\"J\">"
      "<escrituraPublica cnpjCartorio=\"  .   .   /    -  \" dataLavratura=\"  /  /    \""
      " folhas=\"\" livro=\"\" municipio=\"\" nome=\"\" uf=\"\"/>"
      "<decisaoJudicial comarca=\"CAMPINAS\" dtDecisaoJud=\"05/08/2019\" idVaraCivil=\"2\""
      " numProcessoJudicial=\"0001234-56.2019\" uf=\"SP\"/>"
      "</item>"
      "<item cpf=\"444.555.666-77\" cpfResponsavel=\"555.666.777-88\""
      " dtNascimento=\"09/07/2012\" nome=\"PEDRO ALIMENTANDO\" residente=\"1\""
      " tipoProcesso=\"A\">"
      "<escrituraPublica cnpjCartorio=\"12.345.678/0001-95\" dataLavratura=\"15/01/2020\""
      " folhas=\"12\" livro=\"3A\" municipio=\"6291\" nome=\"1o CARTORIO\" uf=\"SP\"/>"
      "<decisaoJudicial comarca=\"\" dtDecisaoJud=\"  /  /    \" idVaraCivil=\"\""
      " numProcessoJudicial=\"\" uf=\"\"/>"
      "</item>"
      "</alimentandos>");
  EXPECT_TRUE(well_formed(written()));
}

TEST_F(DocumentFixture, WithoutAlimonyRowsTheBeneficiariesAreEmptyEvenFor97) {
  // In DependantsFixture a row with 97 is written as a beneficiary, with a row of code 98 beside
  // it. Here 97 stands with an ordinary dependant only, and the element has to stay without items,
  // with an empty confirmacao and a separate end tag.
  dependant(97, "ANA PENSIONISTA");
  dependant(2, "LUIS");
  write_alimony_beneficiaries();
  EXPECT_EQ(written(),
            "<alimentandos confirmacao=\"\""
            " tipoItens=\"serpro.ppgd.irpf.alimentandos.Alimentando\"></alimentandos>");
}

// ---- company income

struct CompanyIncomeFixture : DocumentFixture {
  // A row of table 2 of the kind given (a dependant's for "D"), with the fields given.
  void income_row(const char* kind, Fields fields) {
    dbf::Table* t = decl->copy(table::income);
    // A failure here returns from the helper only. When the fixture's constructor is the caller
    // the test still stops, because GoogleTest does not run the body after a fatal failure during
    // construction.
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(kTaxpayer)));
    ASSERT_TRUE(t->put("I1_1", Value(kind)));
    ASSERT_TRUE(t->put("I1_11", Value(kind[0] == 'D' ? "N" : "S")));
    // The caller's fields are written last, so they can override the defaults above, such as the
    // I1_11 derived from the kind.
    for (const auto& [name, value] : fields) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
  }
  CompanyIncomeFixture() {
    // Each amount in the rows below has a part in the totals traced in the first test; changing
    // one means recomputing both the totals and the expected text of the second test.
    income_row("J", {{"I1_2", Value("EMPRESA ALFA LTDA")},
                     {"I1_3", Value("11.222.333/0001-81")},
                     {"I1_4", Value(50000.0)},
                     {"I1_5", Value(5000.0)},
                     {"I1_6", Value(4000.0)},
                     {"I1_7", Value(4000.0)},
                     {"I1_39", Value(300.0)},
                     {"DT_LC", Value(make_date(2023, 6, 30))}});
    // A pension row that also carries company income: counted, not written, told.
    income_row("J", {{"I1_2", Value("INSS")},
                     {"I1_3", Value("29.979.036/0001-40")},
                     {"I1_4", Value(1000.0)},
                     {"I1_5", Value(100.0)},
                     {"I1_6", Value(200.0)},
                     {"I1_7", Value(1500.0)},
                     {"I1_18", Value(20000.0)},
                     {"I1_39", Value(50.0)}});
    // Without payer, and without amounts: counted, not written.
    income_row("J", {{"I1_4", Value(700.0)}});
    // The reverse of the row above: a payer but no amounts.
    income_row("J", {{"I1_2", Value("ZERO SA")}, {"I1_3", Value("00.000.000/0001-91")}});
    income_row("D", {{"I1_2", Value("BETA SA")},
                     {"I1_3", Value("22.333.444/0001-90")},
                     {"I1_8", Value("11144477735")},
                     {"I1_4", Value(12000.0)},
                     {"I1_5", Value(100.0)},
                     {"I1_6", Value(1300.0)},
                     {"I1_7", Value(1000.0)}});
    // A dependant's pension row is left out silently.
    income_row("D", {{"I1_2", Value("INSS")},
                     {"I1_8", Value("11144477735")},
                     {"I1_4", Value(10.0)},
                     {"I1_7", Value(400.0)},
                     {"I1_18", Value(5000.0)}});
    // Rows of other kinds are no company income, whatever their amounts.
    income_row("A", {{"I1_2", Value("RRA")}, {"I1_4", Value(900.0)}, {"I1_20", Value(90.0)}});
    // This kind carries amounts in the same fields as company income, so the totals would be off
    // by 300 and 30 if the kind were not checked.
    income_row("F", {{"I1_4", Value(300.0)}, {"I1_7", Value(30.0)}});
    set("I4_01", Value(123.0));
    set("I4_06", Value(456.0));
  }
};

TEST_F(CompanyIncomeFixture, TotalsSplitPensionRowsAndReplaceThe13thSalaryValues) {
  prepare_export_lists();
  const CompanyIncomeTotals& t = company_income_totals();
  // 50000 + 1000 + 700 = 51700: the income of the pension row and of the row without a payer both
  // count. The other holder amounts are split, so withheld tax is 5000 from the ordinary row and
  // 100 from the pension row.
  EXPECT_CENTS(t.holder.income, 51700);
  EXPECT_CENTS(t.holder.thirteenth, 4000);
  EXPECT_CENTS(t.holder.thirteenth_tax, 300);
  EXPECT_CENTS(t.holder.withheld, 5000);
  EXPECT_CENTS(t.holder.social_security, 4000);
  EXPECT_CENTS(t.holder.pension_thirteenth_tax, 50);
  EXPECT_CENTS(t.holder.pension_withheld, 100);
  EXPECT_CENTS(t.holder.pension_social_security, 200);
  // 12000 + 10 = 12010, the second amount coming from the dependant's pension row.
  EXPECT_CENTS(t.dependants.income, 12010);
  EXPECT_CENTS(t.dependants.thirteenth, 1000);
  EXPECT_CENTS(t.dependants.social_security, 1300);
  // 1500 from the holder's pension row and 400 from the dependant's, added into one figure for
  // both sides.
  EXPECT_CENTS(t.pension_thirteenth, 1900);
  EXPECT_CENTS(t.dependants.judicial_deposit, 0);
  // The fixture stored 123 and 456 in these two fields, so 4000 and 1000 can only come from the
  // computation. The 13th salary of the pension rows is not in them.
  EXPECT_CENTS(num("I4_01"), 4000);
  EXPECT_CENTS(num("I4_06"), 1000);
}

TEST_F(CompanyIncomeFixture, CompanyIncomeItemsSkipPensionEmptyAndPayerlessRows) {
  prepare_export_lists();
  clear_box();
  // The warning waits for a key. Exactly one is queued, since of the two pension rows that also
  // carry company income only the holder's gives a warning.
  device.key(K_ENTER);  // the one warning
  write_company_income();
  EXPECT_TRUE(device.script_done());
  // The collection totals cover more rows than the items do: the holder's total is 51.700,00 over
  // a single item of 50.000,00, and the dependants' 12.010,00 over one of 12.000,00. They must
  // come from the computed totals, not from adding up the items. Both collections name the same
  // item type, and the dependant's item has a different attribute order and a shorter mask for its
  // empty date.
  EXPECT_EQ(written(),
            "<rendPJ totalRendRecebPessoaJuridica=\"0,00\">"
            "<colecaoRendPJTitular niMaiorFontePagadora=\"\""
            " tipoItens=\"serpro.ppgd.irpf.rendpj.RendPJTitular\""
            " totaisContribuicaoPrevOficial=\"4.000,00\" totaisDecimoTerceiro=\"4.000,00\""
            " totaisIRRFDecimoTerceiro=\"300,00\" totaisImpostoRetidoFonte=\"5.000,00\""
            " totaisRendRecebidoPJ=\"51.700,00\">"
            "<item IRRFDecimoTerceiro=\"300,00\" NIFontePagadora=\"11.222.333/0001-81\""
            " contribuicaoPrevOficial=\"4.000,00\" dataComunicacaoSaida=\"30/06/2023\""
            " decimoTerceiro=\"4.000,00\" impostoRetidoFonte=\"5.000,00\""
            " nomeFontePagadora=\"EMPRESA ALFA LTDA\" rendRecebidoPJ=\"50.000,00\"/>"
            "</colecaoRendPJTitular>"
            "<colecaoRendPJDependente niMaiorFontePagadora=\"\""
            " tipoItens=\"serpro.ppgd.irpf.rendpj.RendPJTitular\""
            " totaisContribuicaoPrevOficial=\"1.300,00\" totaisDecimoTerceiro=\"1.000,00\""
            " totaisIRRFDecimoTerceiro=\"0,00\" totaisImpostoRetidoFonte=\"100,00\""
            " totaisRendRecebidoPJ=\"12.010,00\">"
            "<item dataComunicacaoSaida=\" / / \" dependenteSaiuPaisMesmaDataDeclarante=\"\""
            " nomeDependente=\"\" IRRFDecimoTerceiro=\"0,00\""
            " NIFontePagadora=\"22.333.444/0001-90\" contribuicaoPrevOficial=\"1.300,00\""
            " cpfDependente=\"111.444.777-35\" decimoTerceiro=\"1.000,00\""
            " impostoRetidoFonte=\"100,00\" nomeFontePagadora=\"BETA SA\""
            " rendRecebidoPJ=\"12.000,00\"/>"
            "</colecaoRendPJDependente>"
            "</rendPJ>");
  EXPECT_TRUE(well_formed(written()));
  // Only the holder's row with both amounts is told, once.
  EXPECT_EQ(last_box("\n"),
            "ATENÇÃO! Foram lançados na mesma linha Rendimentos PJ e\n"
            "rendimento de moléstia grave. É necessário quando tiver\n"
            "os dois rendimentos fazer uma linha para cada rendimento.\n"
            "Volte na declaração e corrija esse lançamento.");
}

TEST_F(DocumentFixture, SuspendedIncomeItemsOnlyWhenTheSideHasTotals) {
  // GAMA has both the suspended income and its deposit, and its ampersand checks the escaping of
  // the payer's name.
  row(2, {{"I1_1", Value("J")},
          {"I1_2", Value("GAMA & CIA")},
          {"I1_3", Value("33.444.555/0001-00")},
          {"I1_19", Value(8000.0)},
          {"I1_20", Value(2000.0)}});
  // This row has ordinary income only. It must give no item, even though the holder's side has
  // suspended totals from the row above.
  row(2, {{"I1_1", Value("J")}, {"I1_2", Value("SEM SUSPENSAO")}, {"I1_4", Value(10.0)}});
  row(2, {{"I1_1", Value("D")},
          {"I1_2", Value("DELTA")},
          {"I1_3", Value("44.555.666/0001-11")},
          {"I1_8", Value("11144477735")},
          {"I1_20", Value(500.0)}});
  // The tax due of cumulative income shares the field: not a deposit.
  row(2, {{"I1_1", Value("A")}, {"I1_11", Value("N")}, {"I1_20", Value(999.0)}});
  // The lists are prepared once all rows exist, because the totals are taken from the rows at this
  // point and a row added later would not be in them.
  prepare_export_lists();
  // If the row of kind "A" were counted as well, this would be 500 + 999 = 1499.
  EXPECT_CENTS(company_income_totals().dependants.judicial_deposit, 500);
  write_suspended_company_income();
  // Both collections carry this same item type, including the one for dependants.
  const char* kind = "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidadeTitular";
  // The dependants' side has a deposit of 500 and no suspended income, so one of the two amounts
  // is enough for the collection to get its item; the other is written as 0,00.
  EXPECT_EQ(written(),
            std::string("<rendPJComExigibilidade>"
                        "<colecaoRendPJComExigibilidadeTitular tipoItens=\"") +
                kind +
                "\" totaisDepositoJudicial=\"2.000,00\" totaisRendPJExigSuspensa=\"8.000,00\">"
                "<item NIFontePagadora=\"33.444.555/0001-00\" depositoJudicial=\"2.000,00\""
                " nomeFontePagadora=\"GAMA &amp; CIA\" rendExigSuspensa=\"8.000,00\"/>"
                "</colecaoRendPJComExigibilidadeTitular>"
                "<colecaoRendPJComExigibilidadeDependente tipoItens=\"" +
                kind +
                "\" totaisDepositoJudicial=\"500,00\" totaisRendPJExigSuspensa=\"0,00\">"
                "<item NIFontePagadora=\"44.555.666/0001-11\" cpfDependente=\"111.444.777-35\""
                " depositoJudicial=\"500,00\" nomeFontePagadora=\"DELTA\""
                " rendExigSuspensa=\"0,00\"/>"
                "</colecaoRendPJComExigibilidadeDependente>"
                "</rendPJComExigibilidade>");
  EXPECT_TRUE(well_formed(written()));
}

// ---- the body

TEST_F(DependantsFixture, BodyOpensClasseAndWritesTheSectionsInOrder) {
  // The register and the lists have to be ready before MANDA_JAVA, which runs the section writers
  // in turn.
  register_in_brazil();
  prepare_export_lists();
  MANDA_JAVA();
  const std::string text = written();
  // rfind with position 0 can match only at the start, so this is a prefix test. The prefix runs
  // up to `<contribuinte `, so nothing may come between the start tag and the first section. The
  // expected namespace is the default one, which holds while KV_IRPF_XMLNS is not set.
  EXPECT_EQ(text.rfind(std::string("<classe xmlns=\"") + std::string(kDefaultDeclarationNamespace) +
                           "\" classeJava=\"serpro.ppgd.irpf.DeclaracaoIRPF\""
                           " dataHoraSalvamento=\"15/03/2024 10:00:00\""
                           " utlimoCPFAutenticado=\"123.456.789-09\"><contribuinte ",
                       0),
            0u)
      << text;
  std::size_t at = 0;
  // Each search begins where the previous section was found, so a section written too early is not
  // found and the test fails. The blank after `<rendPJ` keeps it from matching
  // `<rendPJComExigibilidade>`, whose tag has no attributes and so ends in `>`.
  for (std::string_view start : {"<contribuinte ", "<dependentes ", "<alimentandos ", "<rendPJ ",
                                 "<rendPJComExigibilidade>"}) {
    const std::size_t found = text.find(start, at);
    // This has to stop the test: carrying npos on as the next start would make every later search
    // fail as well and hide which section was missing.
    ASSERT_NE(found, std::string::npos) << start;
    at = found;
  }
  // `classe` stays open for the sections the driver writes after the body.
  EXPECT_EQ(text.find("</classe>"), std::string::npos);
  // The end tag is added for the check alone, since the body leaves `classe` open.
  EXPECT_TRUE(well_formed(text + "</classe>"));
}

// A stored value that would break the markup reaches the document as entities.
TEST_F(DocumentFixture, StoredValuesCannotBreakTheMarkup) {
  // The register comes first because it sets EMAIL and TITULO itself and would overwrite the
  // values below. The title is written as two adjacent literals because a hex escape takes every
  // hex digit that follows: in one literal, the 3 would become part of the control character.
  register_in_brazil();
  set("EMAIL", Value("a\"b<c>&d@example.com"));
  set("TITULO", Value("12\x01"
                      "3"));
  write_taxpayer();
  const std::string text = written();
  EXPECT_NE(text.find(" email=\"a&quot;b&lt;c&gt;&amp;d@example.com\""), std::string::npos) << text;
  // XML 1.0 does not allow this control character even as a character reference, so it cannot be
  // escaped like the markup characters; a blank takes its place.
  EXPECT_NE(text.find(" tituloEleitor=\"12 3\""), std::string::npos) << text;
  EXPECT_TRUE(well_formed(text));
}

}  // namespace
}  // namespace kv::testing
