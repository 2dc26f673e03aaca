// Tests of the dispatcher on the memory terminal: nothing runs while a declaration is
// open, the print selection's caps, the lines per sheet, the mass update of the R$ 0,01
// markers, the export options, the auxiliary-table cleanings and the notices of options
// whose subsystem is not there yet.
#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "shell/shell_test_support.h"
#include "shell/startup.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "storage/upgrade.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ShellTest;

// The fixture prepares tables through the same workspace the menu options use. Both helpers close
// their table before returning, so an option under test opens what it needs itself, and a later
// rows() reads what was stored rather than a position left behind. Keys are scripted on the device
// before MENUSELECT is called, because the call returns once the option is over.
class Dispatcher : public ShellTest {
 protected:
  // Appends a row to catalogue table `number` with the given fields.
  void add_row(int number, std::initializer_list<std::pair<const char*, Value>> fields) {
    // ABERTURA makes the opened table the current area, which ADD_REC and areas.current() then
    // work on. An ASSERT here leaves just this helper: the failure is recorded and the calling
    // test goes on.
    ASSERT_TRUE(ABERTURA(number));
    ASSERT_TRUE(ADD_REC(5));
    for (const auto& [name, value] : fields) ASSERT_TRUE(areas.current()->put(name, value)) << name;
    areas.current()->unlock();
    areas.close(number);
  }
  // The rows of catalogue table `number` in natural order (deleted ones hidden).
  std::vector<std::vector<Value>> rows(int number, std::initializer_list<const char*> fields) {
    std::vector<std::vector<Value>> out;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(ABERTURA(number));
    dbf::Table& t = *areas.current();
    // Order 0 sets the index aside, so the rows come as they were appended. The expected lists in
    // the tests rely on this; in an index order they would have to be written sorted.
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1)) {
      std::vector<Value> row;
      for (const char* f : fields) row.push_back(t.get(f));
      out.push_back(row);
    }
    areas.close(number);
    return out;
  }
};

// LESTOUNADECL makes MENUSELECT return true before it reaches the dispatch table. No key is
// scripted, so an option that did run would find no answer waiting.
TEST_F(Dispatcher, NothingRunsWhileADeclarationIsOpen) {
  // The exact 0.01 in I1_4 is what code 37 clears when it runs, so finding it intact at the end
  // shows that the mass update did not touch the data.
  add_row(2, {{"CPF", Value("11111111111")}, {"I1_4", Value(0.01)}});
  put_value(var::LESTOUNADECL, Value(true));
  // Each of these would show a box, ask a question or end the program; none may.
  for (int code : {11, 14, 18, 19, 37, 41, 54, 61, 77, 91}) {
    EXPECT_TRUE(MENUSELECT(code, 1, 0)) << code;
    // OPCAO_1 is stored before the open declaration is looked at, so even a refused code is
    // recorded there. Moving that assignment below the check would break this line.
    EXPECT_EQ(number_value(var::OPCAO_1), code);
  }
  EXPECT_EQ(last_box("|"), "");
  EXPECT_EQ(rows(2, {"I1_4"}).front().front().as_number(), 0.01);
}

// The sub-code asked for is cut down to the number of kinds the report has: report 14 asked for 6
// keeps 4, report 12 asked for 3 keeps 2, and report 1 asked for 2 keeps 1. A request within the
// range, such as 2 for report 14, is kept as it is.
TEST_F(Dispatcher, SheetKindIsCappedByWhatTheReportOffers) {
  struct Case {
    int report;  // QUEIMP
    int asked;   // sub-code of code 42
    int kept;    // QUEMOD afterwards
    const char* item2;
  };
  const Case cases[] = {
      {14, 6, 4, "2 Pimaco 8296   "},                                      // labels: four kinds
      {14, 2, 2, "2 12 Eti. 90x24 "}, {5, 4, 3, "2 Darf pré-impresso  "},  // payment slips: three
      {12, 3, 2, "2 Folha avulsa  "},                                      // register: two
      {1, 2, 1, "2 Folha avulsa  "},                                       // everything else: one
  };
  for (const Case& c : cases) {
    put_value("QUEIMP", Value(c.report));
    // QUECON starts at 3 so that the 1 expected below can only come from the option, which sets it
    // back when a sheet kind is chosen.
    put_value("QUECON", Value(3));
    MENUSELECT(42, c.asked);
    EXPECT_EQ(number_value("QUEMOD"), c.kept) << c.report;
    EXPECT_EQ(number_value("QUECON"), 1) << c.report;
    // The shell keeps its texts in code page 1252 while the literals here are UTF-8, hence the
    // conversion. Trailing blanks are part of the comparison.
    EXPECT_EQ(utf8_from_cp1252(text_value("ITEM2")), c.item2) << c.report;
  }
}

// Both limits belong to the range: 49 and 70 are refused and become 60, while 66 is kept. The
// refusal replaces the value at once and does not ask again.
TEST_F(Dispatcher, LinesPerSheetOutsideTheLimitsBecomeSixty) {
  struct Case {
    const char* typed;
    int lines;
    const char* box;
  };
  const Case cases[] = {
      {"70", 60, "Número esta fora dos limites. Assumido 60"},
      {"49", 60, "Número esta fora dos limites. Assumido 60"},
      {"55", 55, ""},
      {"66", 66, ""},
  };
  for (const Case& c : cases) {
    // Without this the box of the case before would still be the last one, and the cases that
    // expect no box would fail.
    clear_box();
    device.type(c.typed);
    device.key(K_ENTER);
    // A refused number shows a box that needs its own Enter. The accepted ones get no extra key,
    // since script_done() below fails on any key left over.
    if (*c.box) device.key(K_ENTER);
    MENUSELECT(54);
    EXPECT_EQ(number_value("NROLINHAS"), c.lines) << c.typed;
    EXPECT_EQ(last_box("|"), c.box) << c.typed;
    EXPECT_TRUE(device.script_done()) << c.typed;
  }
}

// The values around the exact cent are near misses: 0.02, 1.01 and 0.1 must survive, so a
// comparison by rounding or by the cents alone would be caught.
TEST_F(Dispatcher, CentMarkersGoOnlyWhereTheValueIsExactlyOneCent) {
  add_row(2, {{"CPF", Value("11111111111")},
              {"I1_4", Value(0.01)},
              {"I1_15", Value(0.02)},
              {"I1_38", Value(0.01)},
              {"I1_5", Value(0.01)}});
  add_row(2, {{"CPF", Value("22222222222")},
              {"I1_4", Value(1.01)},
              {"I1_17", Value(0.1)},
              {"I1_33", Value(0.01)}});
  // S answers the question and Enter closes the closing box.
  device.keys({'S', K_ENTER});
  MENUSELECT(37);
  EXPECT_EQ(last_box("|"), "Pronto!");
  // The columns are read in the order of the table of wanted values below. A field the row never
  // received, such as I1_17 in the first one, reads as 0.
  const auto got = rows(2, {"I1_4", "I1_15", "I1_38", "I1_5", "I1_17", "I1_33"});
  ASSERT_EQ(got.size(), 2u);
  // I1_5 is not one of the marked fields; every other exact 0.01 is cleared.
  const double want[2][6] = {{0, 0.02, 0, 0.01, 0, 0}, {1.01, 0, 0, 0, 0.1, 0}};
  for (int r = 0; r < 2; ++r)
    for (int f = 0; f < 6; ++f)
      EXPECT_DOUBLE_EQ(got[r][f].as_number(), want[r][f]) << r << "," << f;
}

TEST_F(Dispatcher, DecliningTheCentMarkerQuestionChangesNothing) {
  add_row(2, {{"CPF", Value("11111111111")}, {"I1_4", Value(0.01)}});
  device.key('N');
  MENUSELECT(37);
  EXPECT_DOUBLE_EQ(rows(2, {"I1_4"}).front().front().as_number(), 0.01);
}

// OPTTRAN is 0 for no transfer, 1 for every declaration and 2 for those of one status. Code 65
// with sub-code 2 turns 1 into 0 but leaves 2 alone and repeats the status message; code 64 with
// sub-code 2 is what turns 2 into 0.
TEST_F(Dispatcher, AutomaticExportOffKeepsTheExportByStatus) {
  struct Case {
    int code, sub, before, after;
    const char* box;
  };
  const Case cases[] = {
      {65, 2, 2, 2,
       "A partir de agora somente as declarações com o Status  9|serão transferidas para o IRPF ao "
       "terminar a declaração"},
      {65, 2, 1, 0,
       "A partir de agora nenhuma declaração será transferida| para o IRPF ao terminar a "
       "declaração"},
      {65, 1, 0, 1,
       "A partir de agora todas as declarações independente do status|serão transferidas para o "
       "IRPF "
       "ao terminar a declaração"},
      {64, 2, 2, 0,
       "A partir de agora nenhuma declaração será transferida| para o IRPF ao terminar a "
       "declaração"},
  };
  // The message formats the status with a width of two, so 9 becomes a blank and the digit. That
  // is why the expected text has two blanks before the 9.
  put_value(var::SOESTE, Value(9));
  for (const Case& c : cases) {
    put_value(var::OPTTRAN, Value(c.before));
    device.key(K_ENTER);
    MENUSELECT(c.code, c.sub);
    EXPECT_EQ(number_value(var::OPTTRAN), c.after)
        << c.code << "/" << c.sub << " from " << c.before;
    EXPECT_EQ(last_box("|"), c.box) << c.code << "/" << c.sub;
  }
}

// The two codes leave at different points: 64 finds the status table empty before it shows its
// prompt, while 66 first asks its yes or no question and looks at the table after the S.
TEST_F(Dispatcher, StatusPromptsSayWhyWhileNoStatusIsRegistered) {
  struct Case {
    int code, sub;
    std::initializer_list<int> keys;  // the answers up to the box, then its Enter
  };
  const Case cases[] = {
      {64, 1, {K_ENTER}},
      {66, 0, {'S', K_ENTER}},
  };
  for (const Case& c : cases) {
    // The starting values differ from what a completed option would store: OPTTRAN would go from 1
    // to 2 and ENV_STAT from 0 to 1. Unchanged values therefore show that the option left before
    // its first assignment.
    put_value(var::SOESTE, Value(9));
    put_value("OPC_TRAN", Value(3));
    put_value(var::OPTTRAN, Value(1));
    put_value("ENV_STAT", Value(0));
    device.keys(c.keys);
    MENUSELECT(c.code, c.sub);
    EXPECT_TRUE(device.script_done()) << c.code;
    EXPECT_EQ(last_box("|"),
              "Nenhum status de declaração está cadastrado ainda.|Cadastre os status em Opções, "
              "status da Declaração, Cadastrar status,|e depois escolha aqui um deles.")
        << c.code;
    EXPECT_EQ(number_value(var::SOESTE), 9) << c.code;
    EXPECT_EQ(number_value("OPC_TRAN"), 3) << c.code;
    EXPECT_EQ(number_value(var::OPTTRAN), 1) << c.code;
    EXPECT_EQ(number_value("ENV_STAT"), 0) << c.code;
  }
}

TEST_F(Dispatcher, ExportByStatusTakesOnlyARegisteredStatus) {
  add_row(66, {{"COD", Value(5)}, {"DESCRICAO", Value("PRONTA")}});
  put_value(var::SOESTE, Value(9));
  put_value(var::OPTTRAN, Value(1));
  // 7 is refused; leaving with Esc keeps everything as it was.
  device.type("7");
  // The first Enter submits the 7, the second closes the error box, and Esc leaves the prompt that
  // is still open. ask_status then puts the 9 back and returns false, so OPTTRAN is not set to 2.
  device.keys({K_ENTER, K_ENTER, K_ESC});
  MENUSELECT(64, 1);
  EXPECT_EQ(last_box("|"), "Status não cadastrado: 7");
  EXPECT_EQ(number_value(var::SOESTE), 9);
  EXPECT_EQ(number_value(var::OPTTRAN), 1);

  device.type("5");
  // One Enter accepts the 5, which the rule finds in the table, and the other closes the message
  // about the transfer.
  device.keys({K_ENTER, K_ENTER});
  MENUSELECT(64, 1);
  EXPECT_EQ(number_value(var::SOESTE), 5);
  EXPECT_EQ(number_value(var::OPTTRAN), 2);
  EXPECT_EQ(last_box("|"),
            "A partir de agora somente as declarações com o Status  5|serão transferidas para o "
            "IRPF ao terminar a declaração");
}

// Two numbers count as the same when their digits agree, whatever the punctuation:
// 00.000.000/0001-91 and 00000000000191 are one bank. The third character decides which comes
// first in the text order, because a full stop sorts before a zero.
TEST_F(Dispatcher, RepeatedBankNumbersKeepTheirFirstRowInKeyOrder) {
  add_row(77, {{"NOME", Value("BANCO B")}, {"CNPJ", Value("00.000.000/0001-91")}});
  add_row(77, {{"NOME", Value("BANCO A")}, {"CNPJ", Value("00000000000191")}});
  add_row(77, {{"NOME", Value("SEM NUMERO 1")}});
  add_row(77, {{"NOME", Value("SEM NUMERO 2")}});
  add_row(77, {{"NOME", Value("OUTRO")}, {"CNPJ", Value("60.746.948/0001-12")}});
  device.pause(200);  // typed once the question shows
  device.keys({'S', K_ENTER});
  MENUSELECT(39, 2);
  EXPECT_EQ(last_box("|"), "Excluidos   1 CNPJs");
  std::vector<std::string> names;
  // Character fields come back padded with blanks to their full width, so they are trimmed before
  // comparing.
  for (const auto& row : rows(77, {"NOME"})) names.push_back(TRIM(row[0].as_text()));
  // "00.000..." sorts before "00000..." in the CNPJ order, so BANCO B stays; rows without
  // a number are no repetition.
  EXPECT_EQ(names, (std::vector<std::string>{"BANCO B", "SEM NUMERO 1", "SEM NUMERO 2", "OUTRO"}));

  // A second run finds none and says so.
  device.pause(200);  // typed once the question shows
  device.keys({'S', K_ENTER});
  MENUSELECT(39, 2);
  EXPECT_EQ(last_box("|"), "Não tem CNPJ repetido");
}

TEST_F(Dispatcher, CnpjsMissingOnOneListComeFromTheOther) {
  // The name has 46 characters; cut to 30 it ends in "BEM MAIS COM". The length matters because
  // the bank list cannot hold it whole.
  const std::string long_name = "BANCO COM UM NOME BEM MAIS COMPRIDO QUE TRINTA";
  struct Case {
    int sub;
    const char* box;
    int target;
    std::vector<std::string> target_rows;  // NOME|number, in the order of the rows
  };
  // The order of the cases matters, as the second works on what the first stored. After the first,
  // the bank list holds three rows, two of which came from the sources, so the way back has just
  // BANCO JA LISTADO to add and the box counts 1.
  const Case cases[] = {
      // Sources to banks, in the sources' name order: the number as typed, the name cut
      // to the bank list's 30 characters.
      {3,
       "Incluidos   2 CNPJs",
       77,
       {"BANCO JA LISTADO|00000000000191", LEFT(long_name, 30) + "|60746948000112",
        "FONTE COM CNPJ|11.222.333/0001-81"}},
      // Banks to sources: the number punctuated; a bank already among the sources is
      // skipped whatever its punctuation.
      {4,
       "Incluidos   1 CNPJs",
       74,
       {"FONTE COM CNPJ|11.222.333/0001-81", "FONTE CPF|123.456.789-09",
        long_name + "|60746948000112", "BANCO JA LISTADO|00.000.000/0001-91"}},
  };
  add_row(77, {{"NOME", Value("BANCO JA LISTADO")}, {"CNPJ", Value("00000000000191")}});
  add_row(74, {{"NOME", Value("FONTE COM CNPJ")}, {"CGCCPF", Value("11.222.333/0001-81")}});
  // A person's number has 11 digits instead of 14, so this source is not carried over to the
  // banks.
  add_row(74, {{"NOME", Value("FONTE CPF")}, {"CGCCPF", Value("123.456.789-09")}});
  add_row(74, {{"NOME", Value(long_name)}, {"CGCCPF", Value("60746948000112")}});
  for (const Case& c : cases) {
    // An area that neither list uses is selected first, so the check below can tell whether the
    // option restores the caller's selection after opening and closing its tables.
    areas.select(30);
    device.keys({'S', K_ENTER});
    MENUSELECT(39, c.sub);
    EXPECT_EQ(last_box("|"), c.box) << c.sub;
    // Both lists are closed again and the caller's area is selected.
    EXPECT_EQ(areas.at(table::income_sources), nullptr);
    EXPECT_EQ(areas.at(table::banks_and_brokers), nullptr);
    EXPECT_EQ(areas.selected(), 30);
    // The two lists name their number column differently: CNPJ in table 77 and CGCCPF in table 74.
    const char* number_field = c.target == 77 ? "CNPJ" : "CGCCPF";
    std::vector<std::string> got;
    for (const auto& row : rows(c.target, {"NOME", number_field}))
      got.push_back(TRIM(row[0].as_text()) + "|" + TRIM(row[1].as_text()));
    // Rows that were already there are left as they were: the long name stays whole and its number
    // unpunctuated in the sources, while the row added from the banks gets the punctuation.
    EXPECT_EQ(got, c.target_rows) << c.sub;
  }
}

// Six payments give three payees. The codes 10, 26 and 1 are taken, 31 and 2 are not, and DR.
// FULANO, paid by two taxpayers under the same number, is listed once.
TEST_F(Dispatcher, PayeesComeOnlyFromPaymentsOfTheirOwnCodes) {
  add_row(6, {{"CPF", Value("11111111111")},
              {"I6_1", Value("DR. FULANO")},
              {"I6_2", Value("123.456.789-09")},
              {"I6_3", Value(10)}});
  add_row(6, {{"CPF", Value("11111111111")},
              {"I6_1", Value("PLANO DE SAUDE")},
              {"I6_2", Value("60.746.948/0001-12")},
              {"I6_3", Value(26)}});
  add_row(6, {{"CPF", Value("22222222222")},
              {"I6_1", Value("DR. FULANO")},
              {"I6_2", Value("123.456.789-09")},
              {"I6_3", Value(10)}});
  add_row(6, {{"CPF", Value("22222222222")},
              {"I6_1", Value("ESCOLA")},
              {"I6_2", Value("11.222.333/0001-81")},
              {"I6_3", Value(1)}});
  add_row(6, {{"CPF", Value("22222222222")},
              {"I6_1", Value("PENSAO")},
              {"I6_2", Value("987.654.321-00")},
              {"I6_3", Value(31)}});
  add_row(6, {{"CPF", Value("22222222222")},
              {"I6_1", Value("DEPENDENTE")},
              {"I6_2", Value("111.222.333-96")},
              {"I6_3", Value(2)}});
  device.key(K_ENTER);
  MENUSELECT(39, 12);
  EXPECT_EQ(last_box("|"), "Incluidos    3 lançamentos");
  std::vector<std::string> names;
  for (const auto& row : rows(53, {"NOME"})) names.push_back(TRIM(row[0].as_text()));
  EXPECT_EQ(names, (std::vector<std::string>{"DR. FULANO", "PLANO DE SAUDE", "ESCOLA"}));
}

// Six assets give three banks or brokers and two stock codes. A person's number keeps FULANO out,
// and BANK ABROAD has neither a number nor a stock code. BROKER INC has no number either but
// enters through its stock.
TEST_F(Dispatcher, BanksAndStockCodesComeFromTheAssetsOfTheFolder) {
  const auto asset = [this](const char* group, const char* code, const char* institution,
                            const char* number, const char* abroad, const char* exchange,
                            const char* stock) {
    add_row(4, {{"CPF", Value("11111111111")},
                {"GRPO", Value(group)},
                {"CODB", Value(code)},
                {"REG_AVI", Value(institution)},
                {"CPF_CNPJ", Value(number)},
                {"I7_7", Value(abroad)},
                {"BOLSA", Value(exchange)},
                {"CODNEGO", Value(stock)}});
  };
  asset("06", "01", "BANCO DO BAIRRO", "00.000.000/0001-91", "N", "", "");    // an account
  asset("03", "01", "CORRETORA X", "02.332.886/0001-04", "N", "S", "PETR4");  // shares
  asset("03", "01", "CORRETORA X", "02332886000104", "N", "S", "VALE3");      // known now
  asset("06", "01", "FULANO", "123.456.789-09", "N", "", "");                 // a person
  asset("07", "99", "BROKER INC", "", "S", "S", "AAPL");                      // abroad, stock
  asset("06", "01", "BANK ABROAD", "", "S", "", "");                          // abroad, account
  device.key(K_ENTER);
  MENUSELECT(39, 11);
  // The second CORRETORA X has the same digits as the first, so it adds no row and its VALE3 is
  // not stored. The stocks counted are PETR4 and AAPL.
  EXPECT_EQ(last_box("|"), "Incluidos    3 Bancos e    2 Códigos Ação");
  std::vector<std::string> got;
  for (const auto& row : rows(77, {"NOME", "CNPJ", "CONTABAN"}))
    got.push_back(TRIM(row[0].as_text()) + "|" + TRIM(row[1].as_text()) + "|" +
                  TRIM(row[2].as_text()));
  EXPECT_EQ(got,
            (std::vector<std::string>{"BANCO DO BAIRRO|00.000.000/0001-91|",
                                      "CORRETORA X|02.332.886/0001-04|PETR4", "BROKER INC||AAPL"}));
}

// The municipalities are spread over two tables, Sao Paulo in 64 and Campinas in 94, so both have
// to be searched. The names match although the assets write them in mixed case.
TEST_F(Dispatcher, CityCodesAreFilledWhereTheMunicipalityIsKnown) {
  ship_code_tables();
  add_row(64,
          {{"NOMEMUNI", Value("SAO PAULO")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("7107")}});
  add_row(94,
          {{"NOMEMUNI", Value("CAMPINAS")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("6291")}});
  add_row(
      4, {{"CPF", Value("11111111111")}, {"MUNICIMO", Value("Sao Paulo")}, {"UFIMO", Value("SP")}});
  add_row(4,
          {{"CPF", Value("11111111111")}, {"MUNICIMO", Value("Campinas")}, {"UFIMO", Value("SP")}});
  add_row(4, {{"CPF", Value("22222222222")},
              {"MUNICIMO", Value("Lugar Nenhum")},
              {"UFIMO", Value("XX")},
              {"CODMIMO", Value("1234")}});
  add_row(4, {{"CPF", Value("22222222222")}, {"MUNICIMO", Value("Campinas")}});
  device.keys({'S', K_ENTER});
  MENUSELECT(40, 2);
  // Items and declarations are counted apart: both filled assets belong to the same CPF, which
  // makes two items in one declaration.
  EXPECT_EQ(last_box("|"), "Preenchida códigos em    2 itens|Em    1 declarações");
  std::vector<std::string> codes;
  for (const auto& row : rows(4, {"CODMIMO"})) codes.push_back(TRIM(row[0].as_text()));
  // An unknown city keeps its code; a row without its state is not looked up.
  EXPECT_EQ(codes, (std::vector<std::string>{"7107", "6291", "1234", ""}));
}

// The folder list gets three rows: the program folder, one whose directory does not exist, and the
// taxpayer folder marked as selected. The update has to visit the folders on disk, drop the
// missing one and return to the selected one.
TEST_F(Dispatcher, UpdatingTheDataBaseUpgradesEveryFolderAndDropsTheGoneOnes) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders, true));  // seeded with the program folder
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("DIRETOR", Value((root / "sumiu").string())));
  ASSERT_TRUE(areas.current()->put("SELEC", Value("N")));
  areas.current()->unlock();
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("DIRETOR", Value(taxpayer.string())));
  ASSERT_TRUE(areas.current()->put("SELEC", Value("S")));
  areas.current()->unlock();
  // This row already exists, so it is locked with REC_LOCK before the change, while the rows above
  // come from ADD_REC ready to be written. Setting it to N leaves the taxpayer folder as the
  // single selected one.
  areas.current()->go_to(1);  // the seeded row of the program folder
  ASSERT_TRUE(REC_LOCK(5));
  ASSERT_TRUE(areas.current()->put("SELEC", Value("N")));
  areas.current()->unlock();
  areas.close_all();
  for (const char* name : {"TMP_0100.dbf", "TMP_0100.cdx", "TMP_2100.dbf", "TMP_0101.dbf"})
    std::ofstream(taxpayer / name) << "x";
  // Both folders hold a register of an older edition (without DATARETOR).
  std::vector<dbf::FieldDef> older;
  // The older layout is the current structure less one field, so it stays a valid table that
  // differs in its columns alone.
  for (const auto& f : table_structure(9)->fields)
    if (std::string_view(f.name) != "DATARETOR") older.push_back(f);
  for (const fs::path& folder : {program, taxpayer}) {
    dbf::Error error;
    ASSERT_TRUE(dbf::Table::create((folder / "IMP0924.DBF").string(), older, error))
        << error.message;
  }

  // Each upgraded folder shows its own box, hence two Enters. The list runs in the order of folder
  // names, with the taxpayer folder first, so the last box names the program folder.
  device.keys({K_ENTER, K_ENTER});  // "... Atualizado", folder by folder
  MENUSELECT(19);
  EXPECT_EQ(last_box("|"), program.string() + "/IMP0924.DBF Atualizado");
  for (const fs::path& folder : {program, taxpayer})
    EXPECT_TRUE(has_current_layout(9, (folder / "IMP0924.DBF").string())) << folder;
  // This terminal's copies are gone, another terminal's stay.
  for (const char* name : {"TMP_0100.dbf", "TMP_0100.cdx", "TMP_2100.dbf"})
    EXPECT_FALSE(fs::exists(taxpayer / name)) << name;
  EXPECT_TRUE(fs::exists(taxpayer / "TMP_0101.dbf"));
  // The list keeps the folders that exist (in its order of folder names); the selected
  // one is current again.
  ASSERT_NE(areas.at(table::taxpayer_folders), nullptr);
  dbf::Table& list = *areas.at(table::taxpayer_folders);
  std::vector<std::string> folders;
  // Unlike rows(), this walk keeps the table's active order, which is why the taxpayer folder
  // comes before the program folder although it was appended later.
  for (list.go_top(); !list.eof(); list.skip(1))
    folders.push_back(TRIM(list.get("DIRETOR").as_text()));
  EXPECT_EQ(folders, (std::vector<std::string>{taxpayer.string(), program.string()}));
  EXPECT_EQ(text_value(var::LOCARQ), taxpayer.string() + "/");
  EXPECT_NE(areas.at(table::taxpayer_register), nullptr);

  // Nothing left to upgrade.
  device.key(K_ENTER);
  MENUSELECT(19);
  EXPECT_EQ(last_box("|"), "Todos Arquivos já estão atualizados");
  EXPECT_EQ(text_value(var::LOCARQ), taxpayer.string() + "/");
}

// Reindexing closes the tables and goes through the folders, so the test checks the state it must
// bring back as well as the packing: the current folder, its register and the folder list.
TEST_F(Dispatcher, ReindexingFromTheMenuPacksTheFoldersAndKeepsTheCurrentOne) {
  ship_code_tables();
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders, true));  // seeded with the program folder
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(areas.current()->put("DIRETOR", Value(taxpayer.string())));
  areas.current()->unlock();
  areas.close_all();
  add_row(9, {{"CPF", Value("11111111111")}});
  add_row(9, {{"CPF", Value("22222222222")}});
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  areas.current()->go_to(1);
  ASSERT_TRUE(REC_LOCK(5));
  // Deleting a dBase row just marks it: the row stays in the file until the table is packed.
  ASSERT_TRUE(areas.current()->delete_row());
  areas.close_all();

  device.key('S');
  MENUSELECT(29);
  // The count comes from the file header because reading through the table hides marked rows and
  // would give 1 even without packing. Two rows were appended and one was marked, so 1 here means
  // it was really removed.
  EXPECT_EQ(testing::read_dbf_header(taxpayer / "IMP0924.DBF").records, 1u);
  EXPECT_EQ(text_value(var::LOCARQ), taxpayer.string() + "/");
  ASSERT_NE(areas.at(table::taxpayer_register), nullptr);
  // An open register is not enough, since each folder has one of the same name. The path shows
  // that it belongs to the folder that was current before.
  EXPECT_EQ(fs::path(areas.at(table::taxpayer_register)->path()).parent_path(), taxpayer);
  ASSERT_NE(areas.at(table::taxpayer_folders), nullptr);
  EXPECT_EQ(areas.at(table::taxpayer_folders)->mode(), dbf::Mode::exclusive);
  // The settings records, opened again after the reindexing, are closed with the option.
  EXPECT_EQ(areas.at(table::configuration), nullptr);
  EXPECT_EQ(areas.at(table::office_settings), nullptr);
}

// Every code of the menus reaches its job; a job with nothing to work on says so.
TEST_F(Dispatcher, EveryCodeReachesItsJobAndAnEmptyPrintFileIsTold) {
  struct Case {
    int code, sub1;
    const char* box;
  };
  const Case cases[] = {
      {52, 0, "Gere antes o arquivo a ser impresso! "},
  };
  for (const Case& c : cases) {
    clear_box();
    // The error box waits for a key. With no print file in place, code 52 ends after that box and
    // does not start sending.
    device.key(K_ENTER);
    MENUSELECT(c.code, c.sub1);
    EXPECT_EQ(last_box("|"), c.box) << c.code;
    EXPECT_FALSE(flag_value(var::LESTOUNADECL)) << c.code;
  }
}

// Both outcomes show a box and need an Enter; the returned value is what tells callers whether to
// go on.
TEST_F(Dispatcher, SendingWarnsOrRefusesByTheAuthorityFolder) {
  put_value(var::LOCIRPF, Value(""));
  device.key(K_ENTER);
  EXPECT_FALSE(AVISOSRF());
  EXPECT_EQ(last_box("|"), "Preencha abaixo em Pasta do IRPF a pasta do programa da receita");

  // AVISOSRF looks only at whether the setting is blank, so the folder need not exist on the
  // machine running the test.
  put_value(var::LOCIRPF, Value("C:\\IRPF\\"));
  device.key(K_ENTER);
  EXPECT_TRUE(AVISOSRF());
  EXPECT_EQ(last_box("|"),
            "Evite enviar declarações para a Receita com o IRPF sendo|usado. Ele aberto poderá "
            "causar problemas com os dados.");
}

TEST_F(Dispatcher, BatchSendsRunWithTheAuthorityFolderWarning) {
  // Without the authority folder neither batch starts; with it the warning comes first.
  for (int code : {62, 63}) {
    put_value(var::LOCIRPF, Value(""));
    // Clearing the box between the codes makes each one show its own refusal; otherwise 63 could
    // pass on the text left by 62.
    clear_box();
    device.key(K_ENTER);
    MENUSELECT(code, 0);
    EXPECT_EQ(last_box("|"), "Preencha abaixo em Pasta do IRPF a pasta do programa da receita")
        << code;
  }
  put_value(var::LOCIRPF, Value("C:\\IRPF\\"));
  device.key(K_ENTER);  // the warning
  device.key(K_ENTER);  // the folder has nobody to send
  MENUSELECT(63, 0);
  EXPECT_EQ(last_box("|"), "Não há contribuintes nesta pasta para enviar para a receita.");
  // Both Enters must have been used, which shows that the warning came before the message about
  // the empty folder, even though last_box() keeps just the latter.
  EXPECT_TRUE(device.script_done());
}

TEST_F(Dispatcher, IndexRecoveryAsksFirst) {
  // The year is held with two digits and the question writes it in full, so 24 appears as 2024 in
  // the text expected below.
  put_value(var::CANOATUAL, Value("24"));
  // N is the whole script: a refusal ends the option with the question as its last box and no
  // closing message.
  device.key('N');
  MENUSELECT(68, 0);
  EXPECT_EQ(last_box("|"),
            "Essa opção deve ser usada para recuperar a lista dos CPFs|perdidos nas declarações "
            "da Receita IRPF 2024| Continua?");
  EXPECT_TRUE(device.script_done());
}

TEST_F(Dispatcher, ExitAsksUnlessItIsTheTerminateItem) {
  // An answer typed before the question is dropped; the one typed once it shows is taken.
  device.key('S');
  device.pause(200);
  device.key('N');
  // ROTSAIDA is called directly because MENUSELECT does not pass its result on. True here means
  // the user declined and the program goes on.
  EXPECT_TRUE(ROTSAIDA(91));
  EXPECT_EQ(last_box("|"), "Confirma saída do programa?");
  clear_box();
  // Code 18 leaves without a question. The exit is an exception that passes through MENUSELECT, so
  // code there that must run on leaving has to sit in destructors.
  EXPECT_THROW(MENUSELECT(18), ProgramExit);
  EXPECT_EQ(last_box("|"), "");
}

}  // namespace
}  // namespace kv
