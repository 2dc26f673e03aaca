// The shared blocks of the printout on a loaded taxpayer: the identification block by
// address and form, asset items joined from their rows with their complement lines, the
// selection of assets, subtotals carried over a page break, the debt section and the
// balance sheet's verdict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/folha.h"
#include "print/printout_test_support.h"
#include "rt/date.h"
#include "rt/named.h"

namespace kv {
namespace {

using test::line_starting;
using test::page_text;

class PrintBlocks : public test::PrintoutTest {
 protected:
  void taxpayer(std::initializer_list<std::pair<const char*, Value>> master = {}) {
    std::vector<std::pair<const char*, Value>> fields{
        {"CPF", Value(kCpf)}, {"NOMECONTR", Value("ANA MARIA SOUZA")}, {"ESTATUS", Value(2)}};
    fields.insert(fields.end(), master.begin(), master.end());
    add_row(9, fields);
    add(1, {{"CPF", Value(kCpf)}});
  }
  void asset(int key, int item, const char* text, double before, double after,
             std::initializer_list<std::pair<const char*, Value>> more = {}) {
    std::vector<std::pair<const char*, Value>> fields{{"CPF", Value(kCpf)},    {"I7_0", Value(key)},
                                                      {"I7_1", Value(item)},   {"I7_2", Value(text)},
                                                      {"I7_3", Value(before)}, {"I7_4", Value(after)}};
    fields.insert(fields.end(), more.begin(), more.end());
    add_row(4, fields);
  }
};

TEST_F(PrintBlocks, IdentificationShowsTheAddressOfBrazilOrAbroad) {
  struct Case {
    const char* uf;
    const char* place_line;  // the district line
    const char* phone_line;
  };
  const Case cases[] = {
      {"SP",
       "Bairro/Distrito:CENTRO                Municipio:CAMPINAS"
       "                                                              UF: SP",
       "CEP:  13010-000                       DDD/Telefone:(19)   3234-5678  DDD/Celular:(19)98765-4321"},
      {"EX",
       "Bairro/Distrito:CENTRO                Municipio:CAMPINAS"
       "                                                 Pais:249 Cod. Ext:001",
       "ZIP:  13010-000                       DDI/Telefone:(19)   3234-5678  DDD/Celular:(19)98765-4321"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uf);
    reset();
    taxpayer({{"NASCIMENTO", Value(CTOD("05/03/1970"))},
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
              {"TELEFO", Value("32345678")},
              {"DDDFAX", Value("19")},
              {"TELCELU", Value("987654321")},
              {"CPFCONJU", Value("52998224725")},
              {"RETIFICA", Value("S")},
              {"NRORECIBO", Value("123456789012")},
              {"USAPADRAO", Value("S")}});
    load();
    IDENTIFICA();
    const std::vector<std::string> lines = sheet();
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[0], "IDENTIFICACAO DO CONTRIBUINTE");
    EXPECT_EQ(lines[1], std::string(135, '-'));
    EXPECT_EQ(lines[2], "CPF:  111.444.777-35                  Nome:ANA MARIA SOUZA"
                        "                                                           Status: 2");
    EXPECT_EQ(lines[3], "Data de nascimento: 05/03/1970        Titulo Eleitoral:");
    EXPECT_EQ(lines[4], "Houve mudanca de endereco? SIM");
    EXPECT_EQ(lines[5], "Endereco:RUA  DAS FLORES  ,  120" + std::string(62, ' ') + "Complemento:AP 3");
    EXPECT_EQ(lines[6], c.place_line);
    EXPECT_EQ(lines[7], c.phone_line);
    EXPECT_EQ(lines[11], "  CPF conjuge: 529.982.247-25                           Retificadora? SIM "
                         "Numero do recibo da declaracao anterior:12.34.56.78.90-12");
    // The simplified form prints no bank line: the block closes after the receipts.
    EXPECT_EQ(lines[12].rfind("Numero do ultimo recibo de 2023:", 0), 0u) << lines[12];
    EXPECT_EQ(lines[13], std::string(135, '-'));
    EXPECT_EQ(lines.size(), 14u);
  }
}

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
  load();
  for (const Case& c : cases) {
    put_value("QUEIMP", Value(c.report));
    put_value("QUEPAG", Value(c.choice));
    print_device().open_in_memory();
    page().qlin = 0;
    IDENTIFICA();
    const std::string bank = line_starting(sheet(), "Banco");
    EXPECT_EQ(!bank.empty(), c.bank) << c.report << "/" << c.choice;
    if (c.bank) {
      EXPECT_EQ(bank, "Banco  001  Agencia  1234 -   Tipo Conta poupanca    Nro. Conta 000012345X    "
                      "-    Deb. Automatico  SIM");
    }
  }
}

TEST_F(PrintBlocks, AnItemJoinsItsRowsAndPrintsItsValuesOnItsLastPiece) {
  taxpayer();
  // Item 1 runs over three rows, the values on the third; item 2 is a car abroad.
  const std::string long_text(100, 'A');
  asset(1, 1, long_text.c_str(), 0, 0, {{"GRPO", Value("01")}, {"CODB", Value("11")}});
  asset(2, 0, "SEGUNDA LINHA", 0, 0);
  asset(3, 1, "TERCEIRA", 150000, 160000, {{"REGISTRO", Value("N")}, {"LIVRORG", Value("L-2")}});
  asset(4, 2, "AUTOMOVEL", 0, 45000.5,
        {{"GRPO", Value("02")}, {"CODB", Value("01")}, {"I7_7", Value("S")}, {"I7_8", Value("249")},
         {"RENAVAM", Value("12345678901")}});
  load();
  set_asset_heads();
  RASCBENS(1);
  EXPECT_EQ(page_text(sheet()), page_text({
      "DECLARACAO DE BENS E DIREITOS",
      std::string(105, '-') + "         SITUACAO EM",
      "ITEM Grp Cod                    DISCRIMINACAO" + std::string(61, ' ') + " 31/12/2022   31/12/2023",
      std::string(135, '-'),
      "   1 01 11 " + std::string(90, 'A'),
      "           " + std::string(10, 'A') + " SEGUNDA LINHA TERCEIRA" + std::string(58, ' ') +
          "    150.000,00       160.000,00",
      "                    BRASIL",
      "  LOGRADOURO                               NRO.        COMPL.                               BAIRRO",
      "  UF   MUNICIPIO                                                 CEP:      -",
      "  Nro. IPTU                               Data Aquisicao                AREA       0.0  ha",
      "  REGISTRADO    Nao           Registro: L-2",
      std::string(135, '-'),
      "   2 02 01 AUTOMOVEL" + std::string(82, ' ') + "                     45.000,50",
      "                    Estados Unidos",
      "  Nro. do Renavam: 12345678901" + std::string(51, ' ') + "Data Aquisicao:",
      std::string(135, '-'),
      "  TOTAL" + std::string(95, ' ') + "     150.000,00       205.000,50",
  }));
  EXPECT_DOUBLE_EQ(number_value("I13_39"), 150000);
  EXPECT_DOUBLE_EQ(number_value("I13_40"), 205000.5);
}

TEST_F(PrintBlocks, ComplementLinesFollowTheAssetCodeAndWhereItIs) {
  struct Case {
    const char* group;
    const char* code;
    bool abroad;
    std::vector<std::string> lines;  // what follows the country line
  };
  const Case cases[] = {
      {"04", "01", false, {"  Agencia:  0123  Conta: 0000456789    -7                      CNPJ:00.000.000/0001-91"}},
      {"04", "01", true, {"  Agencia:  0123  Conta: 0000456789    -7"}},
      {"05", "01", false, {"  CPF ou CNPJ do Devedor:   00000000000191"}},
      {"05", "01", true, {""}},
      {"03", "01", false, {"  CNPJ: 00.000.000/0001-91"}},
      {"03", "01", true, {" Trust serao feitos individualmente:  S", " Opcao pela atualizacao do valor:  S"}},
      {"07", "01", true, {" Opcao pela atualizacao do valor:  S"}},
      {"08", "01", false, {"  Autocustodiante:N CNPJ:00000000000191"}},
      {"08", "02", false, {"  Autocustodiante:S Opcao pela atualizacao do valor: S Codigo Alcoin:XYZ"}},
      {"08", "10", false, {"                    CNPJ:00000000000191"}},
      {"09", "01", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + c.code + (c.abroad ? " abroad" : " Brazil"));
    reset();
    taxpayer();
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
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 6 + static_cast<long>(c.lines.size())),
              c.lines);
    EXPECT_EQ(lines[6 + c.lines.size()], std::string(135, '-'));
  }
}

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
    std::vector<std::string> printed;
    for (const std::string& line : sheet())
      if (line.size() > 11 && line.substr(0, 4) != "ITEM" && line.find_first_not_of("- ") != std::string::npos &&
          line[3] != ' ')
        printed.push_back(ALLTRIM(line.substr(11, 20)));
    EXPECT_EQ(printed, c.items) << c.selection;
    EXPECT_EQ(line_starting(sheet(), "TOTAL"), "  TOTAL" + std::string(95, ' ') +
                                                   "         150,00           140,00");
  }
  // Without any asset row the section says why there is nothing.
  print_device().open_in_memory();
  page().qlin = 0;
  put_value("CSOPAG", Value(3));
  ASSERT_TRUE(declaration().copy(4)->zap());
  RASCBENS(1);
  EXPECT_EQ(page_text(sheet()), page_text({"DECLARACAO DE BENS E DIREITOS", std::string(135, '-'),
                                           "Sem Bens com pendencia!", std::string(135, '-')}));
}

TEST_F(PrintBlocks, APageBreakInsideTheAssetsPrintsTheSubtotalBeforeTheNewHead) {
  taxpayer();
  for (int i = 1; i <= 6; ++i) asset(i, i, "TERRENO", 1000.0 * i, 2000.0 * i, {{"GRPO", Value("09")}});
  load(16);
  set_asset_heads();
  page().qlin = 0;
  RASCBENS(1);
  const auto all = pages();
  ASSERT_GE(all.size(), 2u);
  // Each item takes three lines; the page of 16 breaks after the fourth item.
  EXPECT_EQ(line_starting(all[0], "SUBTOTAL"), "  SUBTOTAL" + std::string(92, ' ') +
                                                   "     10.000,00        20.000,00");
  const std::vector<std::string>& next = all[1];
  ASSERT_GE(next.size(), 11u);
  EXPECT_EQ(next[1], "Nome: ANA MARIA SOUZA");
  EXPECT_EQ(next[7], "DECLARACAO DE BENS E DIREITOS");
  EXPECT_EQ(next[9].substr(0, 12), "ITEM Grp Cod");
  EXPECT_EQ(line_starting(next, "TOTAL"), "  TOTAL" + std::string(95, ' ') + "     21.000,00        42.000,00");
}

TEST_F(PrintBlocks, TheDebtSectionJoinsItsRowsAndTotalsTheThreeColumns) {
  taxpayer();
  add(5, {{"CPF", Value(kCpf)}, {"I8_0", Value(1)}, {"I8_1", Value(1)}, {"I8_2", Value("FINANCIAMENTO")}});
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
  EXPECT_EQ(page_text(sheet()), page_text({
      "DIVIDAS E ONUS REAIS",
      std::string(92, '-') + "    SITUACAO EM         -----------------",
      "  ITEM CODIGO                   DISCRIMINACAO" + std::string(47, ' ') + "31/12/2022   31/12/2023" +
          "     Pagos no Ano",
      "    1  11 FINANCIAMENTO DO IMOVEL" + std::string(56, ' ') + "     80.000,00      70.000,00      12.000,00",
      std::string(135, '-'),
      "  TOTAL" + std::string(82, ' ') + "     80.000,00      70.000,00      12.000,00",
  }));
  EXPECT_DOUBLE_EQ(number_value("I13_51"), 12000);

  print_device().open_in_memory();
  page().qlin = 0;
  ASSERT_TRUE(declaration().copy(5)->zap());
  RASCDIV(1);
  EXPECT_EQ(page_text(sheet()), page_text({"DIVIDAS E ONUS REAIS", std::string(135, '-'), "Sem Informacoes",
                                           std::string(135, '-')}));
}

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
    add(1, {{"CPF", Value(kCpf)}, {"I13_01", Value(c.income)}, {"OUTRDES", Value(c.personal_expenses)}});
    load();
    MOSBALAN();
    const std::vector<std::string> lines = sheet();
    const double saldo = c.income - c.personal_expenses;
    EXPECT_DOUBLE_EQ(number_value("SALDO"), saldo);
    EXPECT_EQ(line_starting(lines, "Total das RECEITAS"),
              "Total das RECEITAS......" + money15(c.income) + "  Total das DESPESAS....." +
                  money15(c.personal_expenses));
    const std::string verdict = line_starting(lines, c.verdict);
    ASSERT_FALSE(verdict.empty());
    EXPECT_EQ(verdict, std::string(48, ' ') + c.verdict + "  " + money15(saldo));
    EXPECT_EQ(line_starting(lines, "Rendimentos tributaveis").substr(25, 15), money15(c.income));
    EXPECT_EQ(!line_starting(lines, "*  MUITA ATENCAO!!").empty(), c.warning);
  }
}

}  // namespace
}  // namespace kv
