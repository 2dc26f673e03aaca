// The shared blocks of the printout on a loaded taxpayer: the identification block by
// address and form, asset items joined from their rows with their complement lines, the
// selection of assets, subtotals carried over a page break, the debt section and the
// balance sheet's verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "print/folha.h"
#include "print/printout_test_support.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/text.h"
#include "storage/tables.h"

namespace kv {
namespace {

using test::cols;
using test::line_starting;
using test::page_text;

// Each test stores rows by table number, calls load(), runs one print procedure and then reads
// back what was printed. Rows go in before load(). A test that loops over declarations calls
// reset() first in each pass, so that rows of one case do not reach the next.
class PrintBlocks : public test::PrintoutTest {
 protected:
  // Writes the two rows a plain declaration needs: one in table 9 with CPF, name and status, and
  // one in table 1 holding only the CPF. The extra fields go into the table 9 row, so a test that
  // needs something in table 1, such as DECFINAL or OUTRDES, adds its rows itself instead of
  // calling this.
  void taxpayer(std::initializer_list<std::pair<const char*, Value>> master = {}) {
    std::vector<std::pair<const char*, Value>> fields{
        {"CPF", Value(kCpf)}, {"NOMECONTR", Value("ANA MARIA SOUZA")}, {"ESTATUS", Value(2)}};
    // The extra fields are appended after the three defaults, not merged with them. Callers here
    // pass only names that are not among the defaults, so no field occurs twice in a row.
    fields.insert(fields.end(), master.begin(), master.end());
    add_row(9, fields);
    add(1, {{"CPF", Value(kCpf)}});
  }
  // Adds one row of an asset, not necessarily a whole asset. The key numbers the row and the item
  // says which asset it belongs to. An asset with a long description takes several rows, where a
  // later row carries item 0 or repeats the item number. The before and after values print under
  // the two date columns.
  void asset(int key, int item, const char* text, double before, double after,
             std::initializer_list<std::pair<const char*, Value>> more = {}) {
    std::vector<std::pair<const char*, Value>> fields{
        {"CPF", Value(kCpf)},  {"I7_0", Value(key)},    {"I7_1", Value(item)},
        {"I7_2", Value(text)}, {"I7_3", Value(before)}, {"I7_4", Value(after)}};
    fields.insert(fields.end(), more.begin(), more.end());
    add_row(4, fields);
  }
};

TEST_F(PrintBlocks, IdentificationShowsTheAddressOfBrazilOrAbroad) {
  // Only the two lines that change with the place are kept per case; the other expected lines are
  // written once in the loop.
  struct Case {
    const char* uf;
    std::string place_line, phone_line;  // the district and the postcode lines
  };
  // Both cases store the same data except for UF. With "EX" the UF label gives way to the country
  // and foreign codes, CEP becomes ZIP and DDD/Telefone becomes DDI/Telefone, while the mobile
  // label stays as it was. The postcode keeps its mask, so 13010000 prints as 13010-000 abroad
  // too. CODPAIS and CODEMB are also filled in for "SP", which shows that they stay off a
  // Brazilian address.
  const Case cases[] = {
      {"SP",
       cols({{0, "Bairro/Distrito:"},
             {16, "CENTRO"},
             {38, "Municipio:"},
             {48, "CAMPINAS"},
             {120, "UF:"},
             {124, "SP"}}),
       cols({{0, "CEP:"},
             {6, "13010-000"},
             {38, "DDD/Telefone:"},
             {51, "(19  )"},
             {58, "93234-5678"},
             {69, "DDD/Celular:"},
             {81, "(19)"},
             {86, "98765-4321"}})},
      {"EX",
       cols({{0, "Bairro/Distrito:"},
             {16, "CENTRO"},
             {38, "Municipio:"},
             {48, "CAMPINAS"},
             {107, "Pais:"},
             {112, "249"},
             {116, "Cod. Ext:"},
             {125, "001"}}),
       cols({{0, "ZIP:"},
             {6, "13010-000"},
             {38, "DDI/Telefone:"},
             {51, "(19  )"},
             {58, "93234-5678"},
             {69, "DDD/Celular:"},
             {81, "(19)"},
             {86, "98765-4321"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uf);
    reset();
    // Numbers are stored as bare digits and the printout puts in the punctuation: TITULO
    // 1234567890123 comes out as 12345678901-23, NRORECIBO 123456789012 as 12.34.56.78.90-12 and
    // TELEFO 932345678 as 93234-5678.
    taxpayer({{"NASCIMENTO", Value(CTOD("05/03/1970"))},
              {"TITULO", Value("1234567890123")},
              {"NOVOEND", Value("S")},
              {"TIPOEND", Value("RUA")},
              {"ENDERECO", Value("DAS FLORES")},
              {"NUMERO", Value("120")},
              {"COMPLEM", Value("AP 3")},
              {"BAIRRO", Value("CENTRO")},
              {"MUNICIPIO", Value("CAMPINAS")},
              {"UF", Value(c.uf)},
              {"CODPAIS", Value("249")},
              {"CODEMB", Value("001")},
              {"CEP", Value("13010000")},
              {"DDDTEL", Value("19")},
              {"TELEFO", Value("932345678")},
              {"DDDFAX", Value("19")},
              {"TELCELU", Value("987654321")},
              {"EMAIL", Value("ana@exemplo.com.br")},
              {"CODAT", Value("11")},
              {"DESCRAT", Value("EMPREGADO")},
              {"CPFCONJU", Value("52998224725")},
              {"RETIFICA", Value("S")},
              {"NRORECIBO", Value("123456789012")},
              {"RECIBOATU", Value("998877665544")},
              {"USAPADRAO", Value("S")}});
    load();
    IDENTIFICA();
    // The whole sheet is compared, so an added, missing or moved line fails the test. Fields left
    // out of the row matter as well: the occupation and professional register lines print their
    // labels alone, and the 2023 receipt prints its empty mask, while RECIBOATU fills the 2024
    // one.
    EXPECT_EQ(page_text(sheet()),
              page_text({
                  "IDENTIFICACAO DO CONTRIBUINTE",
                  std::string(135, '-'),
                  cols({{0, "CPF:"},
                        {6, "111.444.777-35"},
                        {38, "Nome:"},
                        {43, "ANA MARIA SOUZA"},
                        {102, "Status:"},
                        {109, " 2"}}),
                  cols({{0, "Data de nascimento:"},
                        {20, "05/03/1970"},
                        {38, "Titulo Eleitoral:"},
                        {55, "12345678901-23"}}),
                  cols({{0, "Houve mudanca de endereco?"}, {27, "SIM"}}),
                  cols({{0, "Endereco:"},
                        {9, "RUA"},
                        {14, "DAS FLORES"},
                        {26, ","},
                        {29, "120"},
                        {94, "Complemento:"},
                        {106, "AP 3"}}),
                  c.place_line,
                  c.phone_line,
                  cols({{0, "Correio Eletronico(e-mail):"}, {27, "ana@exemplo.com.br"}}),
                  cols({{0, "Natureza da ocupacao:"}, {21, "11"}, {28, "EMPREGADO"}}),
                  cols({{0, "Ocupacao principal:"}}),
                  cols({{0, "Registro Profissional:"}, {44, "Nit/Pis/Pasep:"}}),
                  cols({{0, "  CPF conjuge:"},
                        {15, "529.982.247-25"},
                        {54, "Retificadora?"},
                        {68, "SIM"},
                        {72, "Numero do recibo da declaracao anterior:"},
                        {112, "12.34.56.78.90-12"}}),
                  cols({{0, "Numero do ultimo recibo de 2023:"},
                        {34, "  .  .  .  .  -"},
                        {53, "Numero do recibo de 2024:"},
                        {79, "99.88.77.66.55-44"}}),
                  // The simplified form prints no bank line.
                  std::string(135, '-'),
              }));
  }
}

// The bank line depends on two printout settings taken together, QUEIMP and QUEPAG. Choice 5 shows
// why neither is enough alone: it prints the line under report 2 but not under report 1, where
// choices 1 and 9 do.
TEST_F(PrintBlocks, TheCompleteFormShowsItsBankLineOnlyWhereThePrintoutAsks) {
  struct Case {
    int report, choice;
    bool bank;
  };
  const Case cases[] = {{1, 1, true}, {1, 9, true}, {2, 5, true}, {1, 5, false}, {1, 3, false}};
  taxpayer({{"USAPADRAO", Value("N")},
            {"BANCO", Value("001")},
            {"AGENCIA", Value("1234")},
            {"TIPOCONTA", Value(2)},
            {"CONTACO", Value("000012345X")},
            {"DEBITAUT", Value("S")}});
  // Tax to pay in quotas, which the debit is asked for.
  company_income(80000);
  load();
  // The declaration is loaded once, because the cases differ only in printout settings. Each pass
  // opens a new in-memory output and sets the line counter back to 0, so the block starts at the
  // top of an empty sheet and no bank line of an earlier pass can be found.
  for (const Case& c : cases) {
    put_value("QUEIMP", Value(c.report));
    put_value("QUEPAG", Value(c.choice));
    print_device().open_in_memory();
    page().qlin = 0;
    IDENTIFICA();
    // An empty result means that no line starts with "Banco", which is what the cases without a
    // bank line expect.
    const std::string bank = line_starting(sheet(), "Banco");
    EXPECT_EQ(!bank.empty(), c.bank) << c.report << "/" << c.choice;
    if (c.bank) {
      // The account type is stored as a number and printed as a word: TIPOCONTA 2 gives
      // "poupanca". DEBITAUT "S" likewise prints as "SIM".
      EXPECT_EQ(bank, cols({{0, "Banco"},
                            {7, "001"},
                            {12, "Agencia"},
                            {21, "1234 -"},
                            {30, "Tipo Conta poupanca"},
                            {51, "Nro. Conta "},
                            {62, "000012345X   -"},
                            {78, "Deb. Automatico"},
                            {95, "SIM"}}));
    }
  }
}

TEST_F(PrintBlocks, AnItemJoinsItsRowsAndPrintsItsValuesOnItsLastPiece) {
  taxpayer();
  add_row(60, {{"CODPAIS", Value("249")}, {"NOMPAIS", Value("Estados Unidos")}});
  // Item 1, a house, runs over three rows with the values on the third; item 2 is a car
  // abroad, item 3 an asset without values.
  const std::string long_text(100, 'A');
  // The description column takes 90 characters. The 100 letters fill the first line, and the 10
  // left over open the second, followed by the texts of rows 2 and 3 with a blank between them.
  // That second line is the last piece, so 150.000,00 and 160.000,00 print there.
  asset(1, 1, long_text.c_str(), 0, 0,
        {{"GRPO", Value("01")},
         {"CODB", Value("11")},
         {"REGISTRO", Value("N")},
         {"LIVRORG", Value("L-2")},
         {"UFIMO", Value("SP")},
         {"CEPIMO", Value("13010000")},
         {"AREAIMO", Value(250.5)},
         {"UNIDADE", Value("S")}});
  asset(2, 0, "SEGUNDA LINHA", 0, 0);
  asset(3, 1, "TERCEIRA", 150000, 160000);
  // The value before is zero and leaves its column blank in the expected line instead of printing
  // 0,00.
  asset(4, 2, "AUTOMOVEL", 0, 45000.5,
        {{"GRPO", Value("02")},
         {"CODB", Value("01")},
         {"I7_7", Value("S")},
         {"I7_8", Value("249")},
         {"RENAVAM", Value("12345678901")},
         {"DATA_IMO", Value(CTOD("02/01/2023"))}});
  // I7_8 names a country but I7_7 is not set, so the country line shows code and name, "249
  // Estados Unidos". The car above has I7_7 "S" and shows the name alone, and the house, with
  // neither field, shows BRASIL. The name is found through the row in table 60.
  asset(5, 3, "SEM VALOR", 0, 0, {{"I7_8", Value("249")}});
  load();
  // The date heads above the value columns are worked out from the loaded declaration, so this
  // comes after load() and before the section is printed.
  set_asset_heads();
  RASCBENS(1);
  const std::string dashes(135, '-');
  EXPECT_EQ(
      page_text(sheet()),
      page_text({
          "DECLARACAO DE BENS E DIREITOS",
          cols({{0, std::string(105, '-')}, {114, "SITUACAO EM"}}),
          cols({{0, "ITEM Grp Cod"},
                {32, "DISCRIMINACAO"},
                {106, " 31/12/2022 "},
                {119, " 31/12/2023"}}),
          dashes,
          cols({{1, "  1"}, {5, "01"}, {8, "11"}, {11, std::string(90, 'A')}}),
          cols({{11, std::string(10, 'A') + " SEGUNDA LINHA TERCEIRA"},
                {102, "     150.000,00"},
                {119, "     160.000,00"}}),
          cols({{20, "BRASIL"}}),
          cols({{2, "LOGRADOURO"}, {44, "NRO."}, {56, "COMPL."}, {94, "BAIRRO"}}),
          cols({{2, "UF"}, {5, "SP"}, {11, "MUNICIPIO"}, {72, "CEP:"}, {78, "13010-000"}}),
          cols({{2, "Nro. IPTU"},
                {42, "Data Aquisicao"},
                {82, "AREA"},
                {87, "    250.5"},
                {97, "m2"}}),
          cols({{2, "REGISTRADO"}, {16, "Nao"}, {30, "Registro:"}, {40, "L-2"}}),
          dashes,
          cols({{1, "  2"}, {5, "02"}, {8, "01"}, {11, "AUTOMOVEL"}, {119, "      45.000,50"}}),
          cols({{20, "Estados Unidos"}}),
          cols({{2, "Nro. do Renavam:"},
                {19, "12345678901"},
                {81, "Data Aquisicao:"},
                {97, "02/01/2023"}}),
          dashes,
          cols({{1, "  3"}, {11, "SEM VALOR"}}),
          cols({{20, "249 Estados Unidos"}}),
          dashes,
          // The last row without values closes the section with one more country line.
          cols({{20, "Estados Unidos"}}),
          dashes,
          cols({{2, "TOTAL"}, {102, "     150.000,00"}, {119, "     205.000,50"}}),
      }));
  // The totals are also left in named values for use outside the sheet: 150000 before, and 160000
  // + 45000.5 = 205000.5 after.
  EXPECT_DOUBLE_EQ(number_value("I13_39"), 150000);
  EXPECT_DOUBLE_EQ(number_value("I13_40"), 205000.5);
}

// Every case stores the same full set of complement fields, so what prints is decided by group,
// code and the abroad flag alone. Group 05 abroad still takes one blank line, while group 09 takes
// none. The CNPJ is masked for groups 03 and 04 but printed as bare digits for 05 and 08.
TEST_F(PrintBlocks, ComplementLinesFollowTheAssetCodeAndWhereItIs) {
  struct Case {
    const char* group;
    const char* code;
    bool abroad;
    std::vector<std::string> lines;  // what follows the country line
  };
  const Case cases[] = {
      {"04",
       "01",
       false,
       {cols({{2, "Agencia:"},
              {12, "0123"},
              {18, "Conta:"},
              {25, "0000456789"},
              {39, "-7"},
              {62, "CNPJ:"},
              {67, "00.000.000/0001-91"}})}},
      {"04", "01", true, {"  Agencia:  0123  Conta: 0000456789    -7"}},
      {"05", "01", false, {"  CPF ou CNPJ do Devedor:   00000000000191"}},
      {"05", "01", true, {""}},
      {"03", "01", false, {"  CNPJ: 00.000.000/0001-91"}},
      {"03",
       "01",
       true,
       {" Trust serao feitos individualmente:  S", " Opcao pela atualizacao do valor:  S"}},
      {"07", "01", true, {" Opcao pela atualizacao do valor:  S"}},
      {"08", "01", false, {"  Autocustodiante:N CNPJ:00000000000191"}},
      // Columns as the layout fixes them, the option's answer right against the next label.
      {"08",
       "02",
       false,
       {"  Autocustodiante:S Opcao pela atualizacao do valor:SCodigo Alcoin:XYZ"}},
      {"08", "10", false, {"                    CNPJ:00000000000191"}},
      {"09", "01", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + c.code + (c.abroad ? " abroad" : " Brazil"));
    reset();
    taxpayer();
    // AUTOCUSTO is "S" only for code 02, so that the two group 08 lines that show it have
    // different answers. I7_8 is left out, which is why the country line reads BRASIL even in the
    // cases abroad.
    asset(1, 1, "BEM", 10, 20,
          {{"GRPO", Value(c.group)},
           {"CODB", Value(c.code)},
           {"I7_7", Value(c.abroad ? "S" : "N")},
           {"AGENCBAN", Value("0123")},
           {"CONTABAN", Value("0000456789")},
           {"DVBAN", Value("7")},
           {"CPF_CNPJ", Value("00000000000191")},
           {"ART_11", Value("S")},
           {"ART_14", Value("S")},
           {"AUTOCUSTO", Value(std::string(c.code) == "02" ? "S" : "N")},
           {"CODALTC", Value("XYZ")}});
    load();
    set_asset_heads();
    RASCBENS(1);
    const std::vector<std::string> lines = sheet();
    ASSERT_GE(lines.size(), 7u + c.lines.size());
    EXPECT_EQ(LTRIM(lines[5]), "BRASIL");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6,
                                       lines.begin() + 6 + static_cast<long>(c.lines.size())),
              c.lines);
    EXPECT_EQ(lines[6 + c.lines.size()], std::string(135, '-'));
  }
}

// CSOPAG picks the rows: 1 takes all of them, 2 those numbered from NDESINI to NDESFIM, and 3
// those not marked "S" in JA_FEZ. With the range 2 to 5 CARRO prints and CASA does not.
TEST_F(PrintBlocks, TheAssetSelectionOfThePageChoiceSkipsTheOtherRows) {
  taxpayer();
  asset(1, 1, "CASA", 100, 100, {{"GRPO", Value("01")}, {"JA_FEZ", Value("S")}});
  asset(2, 2, "CARRO", 50, 40, {{"GRPO", Value("02")}});
  load();
  set_asset_heads();
  struct Case {
    int selection, first, last;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {1, 0, 0, {"CASA", "CARRO"}},
      {2, 2, 5, {"CARRO"}},
      {2, 7, 9, {}},  // no asset in the range: the head and the total line
      {3, 0, 0, {"CARRO"}},
  };
  put_value("QUEPAG", Value(8));
  for (const Case& c : cases) {
    put_value("CSOPAG", Value(c.selection));
    put_value("NDESINI", Value(c.first));
    put_value("NDESFIM", Value(c.last));
    print_device().open_in_memory();
    page().qlin = 0;
    RASCBENS(1);
    // Item lines are recognised by a digit in column 3, where the right-aligned item number ends.
    // The column head has the M of "ITEM" there, and the total line a letter of "TOTAL", so
    // neither is taken for an asset. The description starts at column 11.
    std::vector<std::string> printed;
    for (const std::string& line : sheet())
      if (line.size() > 11 && is_digit(static_cast<unsigned char>(line[3])))
        printed.push_back(ALLTRIM(line.substr(11, 20)));
    EXPECT_EQ(printed, c.items) << c.selection;
    // The total does not follow the selection. It stays at 100 + 50 = 150 before and 100 + 40 =
    // 140 after, even when no item is printed.
    EXPECT_EQ(line_starting(sheet(), "TOTAL"),
              cols({{2, "TOTAL"}, {102, "         150,00"}, {119, "         140,00"}}));
  }
  // Without any asset row the section says why there is nothing.
  print_device().open_in_memory();
  page().qlin = 0;
  // The expected message about pending assets goes with selection 3. The column heads and the
  // total line drop out as well when there are no rows.
  put_value("CSOPAG", Value(3));
  // The rows are removed from the declaration already loaded. If that failed, the section would
  // print its items and the comparison below would mean nothing, so the test stops here.
  ASSERT_TRUE(declaration().copy(table::assets)->zap());
  RASCBENS(1);
  EXPECT_EQ(page_text(sheet()), page_text({"DECLARACAO DE BENS E DIREITOS", std::string(135, '-'),
                                           "Sem Bens com pendencia!", std::string(135, '-')}));
}

TEST_F(PrintBlocks, APageBreakInsideTheAssetsPrintsTheSubtotalBeforeTheNewHead) {
  taxpayer();
  // Values grow with the item number, so a subtotal tells exactly which items it covers: items 1
  // to 5 give 15.000 and 30.000, all six give 21.000 and 42.000.
  for (int i = 1; i <= 6; ++i)
    asset(i, i, "TERRENO", 1000.0 * i, 2000.0 * i, {{"GRPO", Value("09")}});
  // Each item takes three lines: a page of 20 breaks when an item ends past line 17.
  load(20);
  set_asset_heads();
  RASCBENS(1);
  const auto all = pages();
  ASSERT_EQ(all.size(), 2u);
  // The subtotal stands under the items' values and the total, in their picture.
  EXPECT_EQ(all[0].back(),
            cols({{2, "SUBTOTAL"}, {102, "      15.000,00"}, {119, "      30.000,00"}}));
  // The item's value line is three above the subtotal, with its country line and the rule between
  // them, hence size minus 4.
  const std::string& item = all[0][all[0].size() - 4];
  ASSERT_EQ(item.substr(102), "       5.000,00        10.000,00")
      << "the last item's values on the page";
  // Both lines end with the second amount, so equal lengths mean that the amounts share their
  // right edge.
  EXPECT_EQ(all[0].back().size(), item.size());
  const std::vector<std::string>& next = all[1];
  // The new page has 7 lines of page head, 4 of section head, 3 for item 6 and 1 for the total, 15
  // in all. That total covers both pages, not just the item printed here.
  ASSERT_EQ(next.size(), 15u);
  EXPECT_EQ(next[1], "Nome: ANA MARIA SOUZA");
  EXPECT_EQ(next[7], "DECLARACAO DE BENS E DIREITOS");
  EXPECT_EQ(next[9].substr(0, 12), "ITEM Grp Cod");
  EXPECT_EQ(next[11].substr(0, 18), "   6 09    TERRENO");
  EXPECT_EQ(next.back(), cols({{2, "TOTAL"}, {102, "      21.000,00"}, {119, "      42.000,00"}}));
}

// The second row has item number 0 and therefore continues the first. The code and the three
// amounts are stored on that row only, yet print beside the joined text of item 1.
TEST_F(PrintBlocks, TheDebtSectionJoinsItsRowsAndTotalsTheThreeColumns) {
  taxpayer();
  add(5, {{"CPF", Value(kCpf)},
          {"I8_0", Value(1)},
          {"I8_1", Value(1)},
          {"I8_2", Value("FINANCIAMENTO")}});
  add(5, {{"CPF", Value(kCpf)},
          {"I8_0", Value(2)},
          {"I8_1", Value(0)},
          {"I8_2", Value("DO IMOVEL")},
          {"I8_3", Value(80000.0)},
          {"I8_4", Value(70000.0)},
          {"I8_5", Value(11)},
          {"I8_7", Value(12000.0)}});
  load();
  set_asset_heads();
  RASCDIV(1);
  EXPECT_EQ(page_text(sheet()),
            page_text({
                "DIVIDAS E ONUS REAIS",
                cols({{0, std::string(92, '-')}, {96, "SITUACAO EM         -----------------"}}),
                cols({{2, "ITEM CODIGO"},
                      {32, "DISCRIMINACAO"},
                      {92, "31/12/2022"},
                      {106, "31/12/2023"},
                      {120, "Pagos no Ano"}}),
                cols({{2, "  1"},
                      {7, "11"},
                      {11, "FINANCIAMENTO DO IMOVEL"},
                      {89, "     80.000,00"},
                      {104, "     70.000,00"},
                      {119, "     12.000,00"}}),
                std::string(135, '-'),
                cols({{2, "TOTAL"},
                      {89, "     80.000,00"},
                      {104, "     70.000,00"},
                      {119, "     12.000,00"}}),
            }));
  // The total of the third column, the payments of the year, is kept as a named value too.
  EXPECT_DOUBLE_EQ(number_value("I13_51"), 12000);

  // The second half prints on a new output with the debts removed, so that only the lines of the
  // empty section are compared.
  print_device().open_in_memory();
  page().qlin = 0;
  ASSERT_TRUE(declaration().copy(table::debts)->zap());
  RASCDIV(1);
  EXPECT_EQ(page_text(sheet()), page_text({"DIVIDAS E ONUS REAIS", std::string(135, '-'),
                                           "Sem Informacoes", std::string(135, '-')}));
}

// The word and the warning have different limits. A balance of exactly zero is already labelled
// "Deficit" but brings no warning; that takes a balance below zero, as with 10000 - 12000 = -2000.
TEST_F(PrintBlocks, TheBalanceSheetWarnsOnlyOfANegativeBalance) {
  struct Case {
    double income, personal_expenses;
    const char* verdict;
    bool warning;
  };
  const Case cases[] = {
      {0, 0, "Deficit.......", false},
      {50000, 20000, "Saldo  .......", false},
      {10000, 12000, "Deficit.......", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.income);
    reset();
    add(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("ANA")}});
    add(1, {{"CPF", Value(kCpf)}, {"OUTRDES", Value(c.personal_expenses)}});
    // Zero income means no income row at all, so the first case is a declaration with nothing to
    // add up.
    if (c.income > 0) company_income(c.income);
    load();
    MOSBALAN();
    const std::vector<std::string> lines = sheet();
    const double saldo = c.income - c.personal_expenses;
    EXPECT_DOUBLE_EQ(number_value("SALDO"), saldo);
    EXPECT_EQ(line_starting(lines, "Total das RECEITAS"),
              cols({{0, "Total das RECEITAS......"},
                    {25, money15(c.income)},
                    {41, "Total das DESPESAS....."},
                    {65, money15(c.personal_expenses)}}));
    EXPECT_EQ(line_starting(lines, c.verdict), cols({{48, c.verdict}, {65, money15(saldo)}}));
    // The receipts side prints its amounts in the 15 characters from column 25, the outgoings side
    // in those from column 65.
    EXPECT_EQ(line_starting(lines, "Rendimentos tributaveis").substr(25, 15), money15(c.income));
    EXPECT_EQ(!line_starting(lines, "*  MUITA ATENCAO!!").empty(), c.warning);
  }
}

// The amount a column of the sheet shows ("@EZ 9999,999,999.99"; blank for zero).
double amount_at(const std::string& line, int column) {
  // Turns the printed picture into a form std::stod reads: points and blanks are dropped and the
  // comma becomes a point, so "20.000,00" is read as 20000.00.
  std::string digits;
  // A line may end before the wanted column. Limiting the start to the line's length gives an
  // empty piece, and so 0, where substr would otherwise throw.
  for (char c : line.substr(std::min<std::size_t>(line.size(), column), 15))
    if (c == ',')
      digits += '.';
    else if (c != '.' && c != ' ')
      digits += c;
  return digits.empty() ? 0 : std::stod(digits);
}

// Whatever form the declaration is in (simplified with or without the simplified
// discount, complete, or not chosen yet), the outgoings the sheet lists are the ones its
// total counts: the declared expenses line is the part of the total the balance took.
TEST_F(PrintBlocks, TheBalanceSheetsOutgoingsAddUpToItsTotal) {
  struct Case {
    const char* form;
    const char* simplified_discount;
  };
  // A blank form stands for one not chosen yet, and it is tried with both answers on the
  // simplified discount.
  const Case cases[] = {{"S", "S"}, {"S", "N"}, {"N", "N"}, {" ", "S"}, {" ", "N"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("form '") + c.form + "' discount " + c.simplified_discount);
    reset();
    add(9, {{"CPF", Value(kCpf)},
            {"NOMECONTR", Value("ANA")},
            {"USAPADRAO", Value(c.form)},
            {"SO_SIMPLES", Value(c.simplified_discount)}});
    add(1, {{"CPF", Value(kCpf)}, {"OUTRDES", Value(20000.0)}});
    add_row(2, {{"CPF", Value(kCpf)},
                {"I1_1", Value("J")},
                {"I1_11", Value("S")},
                {"I1_2", Value("EMPRESA LTDA")},
                {"I1_3", Value("11.222.333/0001-81")},
                {"I1_4", Value(90000.0)},
                {"I1_5", Value(6000.0)},
                {"I1_6", Value(8000.0)},
                {"I1_19", Value(1500.0)}});
    add_row(6, {{"CPF", Value(kCpf)},
                {"I6_1", Value("CLINICA SAUDE")},
                {"I6_2", Value("11.222.333/0001-81")},
                {"I6_3", Value(10)},
                {"I6_4", Value(4000.0)}});
    load();
    MOSBALAN();
    const std::vector<std::string> lines = sheet();
    // Adds up the outgoings listed between the head of the receipts and the total line. A line
    // counts when it has a label at column 41, and its amount is read from column 65.
    double listed = 0;
    bool inside = false;
    for (const std::string& line : lines) {
      if (line.starts_with("Total das RECEITAS")) break;
      if (inside && line.size() > 41 && line[41] != ' ') listed += amount_at(line, 65);
      // The flag is set after the line has been tested, so the heading itself is not counted. The
      // break at the top of the loop likewise keeps the total out of its own sum.
      inside = inside || line.find("R E C E I T A S") != std::string::npos;
    }
    const std::string total = line_starting(lines, "Total das RECEITAS");
    // Two links are checked: the listed lines against the printed total, then that total against
    // the DESPESA value behind it. The tolerance is less than a centavo, so it absorbs only
    // floating-point rounding.
    EXPECT_NEAR(listed, amount_at(total, 65), 0.001);
    EXPECT_NEAR(amount_at(total, 65), number_value("DESPESA"), 0.001);
    EXPECT_EQ(line_starting(lines, "Exigibilidade suspensa").substr(25, 15), money15(1500));
  }
}

// The blanks inside the heads are part of what is compared. A final estate replaces both asset
// heads but only the second debt head, while a departure changes the later head of each pair and
// keeps the 2022 date in the first.
TEST_F(PrintBlocks, TheColumnHeadsFollowTheKindOfDeclaration) {
  struct Case {
    const char* final_estate;
    const char* departure;
    AssetHeads heads;
  };
  const Case cases[] = {
      {"N", "N", {" 31/12/2022 ", " 31/12/2023 ", "31/12/2022 ", " 31/12/2023 "}},
      {"S", "N", {"Data Partilha", " Val. Transf. ", "31/12/2022 ", " Data Partilha"}},
      {"N", "S", {" 31/12/2022  ", " Dt.Nao Resid.", "31/12/2022 ", " Dt.Nao Resid."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.final_estate) + c.departure);
    reset();
    add_row(9, {{"CPF", Value(kCpf)}});
    add_row(1, {{"CPF", Value(kCpf)},
                {"DECFINAL", Value(c.final_estate)},
                {"DECSAIDA", Value(c.departure)}});
    load();
    set_asset_heads();
    const AssetHeads& h = asset_heads();
    EXPECT_EQ(h.canoan, c.heads.canoan);
    EXPECT_EQ(h.canoba, c.heads.canoba);
    EXPECT_EQ(h.cdivan, c.heads.cdivan);
    EXPECT_EQ(h.cdivba, c.heads.cdivba);
  }
}

TEST_F(PrintBlocks, AnEstatesAssetListsTheHeirsShareOfIt) {
  // The rows are added directly because DECFINAL belongs in table 1, where taxpayer() stores only
  // the CPF.
  add_row(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("ESPOLIO DE JOAO")}});
  add_row(1, {{"CPF", Value(kCpf)}, {"DECFINAL", Value("S")}});
  asset(1, 1, "APARTAMENTO", 300000, 300000, {{"I7_6", Value(7)}});
  asset(2, 2, "TERRENO", 50000, 50000, {{"I7_6", Value(8)}});
  // I7_6 of an asset and REFEREN of an heir's row hold the same link number. Link 7 has two heirs
  // at 50 percent and link 8 has one at 100. MARIA stands under both, so a list that ignored the
  // link would show the wrong names.
  for (const auto& [link, name, cpf, share] :
       {std::tuple{7, "MARIA", "52998224725", 50.0}, std::tuple{7, "PEDRO", "39053344705", 50.0},
        std::tuple{8, "MARIA", "52998224725", 100.0}})
    add_row(20, {{"CPF", Value(kCpf)},
                 {"REFEREN", Value(link)},
                 {"NOMEDEPEN", Value(name)},
                 {"CPFHERDE", Value(cpf)},
                 {"PERCENT", Value(share)}});
  load();
  set_asset_heads();
  RASCBENS(1);
  const std::vector<std::string> lines = sheet();
  const std::string heads =
      cols({{10, "Nome                                       CPF/CNPJ            %Participacao"}});
  auto at = std::find(lines.begin(), lines.end(), heads);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*++at, cols({{1, "MARIA"}, {50, "52998224725"}, {77, " 50.00"}}));
  EXPECT_EQ(*++at, cols({{1, "PEDRO"}, {50, "39053344705"}, {77, " 50.00"}}));
  EXPECT_EQ(*++at, std::string(135, '-'));
  // The search goes on from the rule that closed the first list, so it finds the heads of the
  // second asset and not the first ones again.
  at = std::find(at, lines.end(), heads);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*++at, cols({{1, "MARIA"}, {50, "52998224725"}, {77, "100.00"}}));
  // The rule straight after MARIA shows that PEDRO, an heir of the other asset only, is not listed
  // here.
  EXPECT_EQ(*++at, std::string(135, '-'));
}

}  // namespace
}  // namespace kv
