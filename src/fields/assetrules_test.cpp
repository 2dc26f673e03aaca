// Tests of the asset, debt and rural cell rules through the cell input: the group that
// must come before the code, the completeness and abroad marks, the code look-ups over
// small code tables, the rural property's share, kind and foreign result and the computed
// cells that refuse input.
#include <gtest/gtest.h>

#include "fields/description.h"
#include "fields/parties.h"
#include "fields/rules.h"
#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/slots.h"

namespace kv {
namespace {

using test::CellRules;
using test::TestCell;

struct Case {
  const char* before;  // the row's values before the edit, "FIELD=value;..."
  int screen;
  int column;
  const char* field;
  const char* picture;
  const char* keys;
  const char* message;
  const char* stored;
};

void set_row(dbf::Table& t, const std::string& values) {
  std::size_t at = 0;
  while (at < values.size()) {
    const std::size_t end = std::min(values.find(';', at), values.size());
    const std::string pair = values.substr(at, end - at);
    const std::size_t eq = pair.find('=');
    const std::string name = pair.substr(0, eq);
    const std::string value = pair.substr(eq + 1);
    if (t.get(name).is_number())
      ASSERT_TRUE(t.put(name, Value(VAL(value))));
    else
      ASSERT_TRUE(t.put(name, Value(value)));
    at = end + 1;
  }
}

std::string stored_text(dbf::Table& t, const char* field) {
  const Value v = t.get(field);
  if (v.is_number()) return ALLTRIM(STR(v.as_number(), 12, 2));
  return ALLTRIM(v.as_text());
}

class AssetRules : public CellRules {
 protected:
  void run(int table, std::initializer_list<Case> cases) {
    dbf::Table& t = copy_of(table);
    for (const Case& c : cases) {
      set_row(t, c.before);
      clear_box();
      device.type(c.keys);
      TestCell cell(c.screen, c.column, c.field, copy_area(table), c.picture);
      DOGET(cell, false);
      EXPECT_EQ(last_box(), c.message) << c.screen << ":" << c.column << " " << c.keys;
      EXPECT_EQ(stored_text(t, c.field), c.stored) << c.screen << ":" << c.column << " " << c.keys;
    }
  }
};

TEST_F(AssetRules, AssetsNeedTheGroupBeforeTheCodeAndTheirMarks) {
  run(4,
      {
          {"GRPO=  ;CODB=  ", 5, 6, "CODB", "99", "\r",
           "Preencha antes o Grupo na coluna anterior!", ""},
          {"GRPO=00;CODB=11", 8, 3, "CODB", "99", "\r", "Corrija antes o Grupo na coluna anterior!",
           ""},
          {"JA_FEZ= ", 5, 7, "JA_FEZ", "!", "X\r\r",
           "Marque nessa coluna com:\r\nLetra S dados totalmente preenchidos \r\n"
           "Letra P dados parcialmente preenchidos \r\nLetra N nada foi preenchido",
           ""},
          {"JA_FEZ= ", 22, 7, "JA_FEZ", "!", "p\r", "", "P"},
          {"I7_7= ", 5, 8, "I7_7", "!", "S\r\r", "Informe no Campo ao lado o Código do País", "S"},
          {"I7_7= ", 8, 8, "I7_7", "!", "x\r\r",
           "Marque com a letra S(sim) se o bem está no exterior\r\nou deixe em branco se está "
           "no Brasil.             ",
           ""},
          {"GRPO=  ", 5, 5, "GRPO", "99", "12\r\r\r", "Grupo não existe. Confira!",
           ""},  // the group list, then the error; kept blank
      });
}

TEST_F(AssetRules, AssetCodeIsLookedUpWithinItsGroup) {
  test::code_table_rows(*this, "CODBENS", 46,
                        {{{"GRUBEM", Value("0111")},
                          {"GRUPO", Value(1)},
                          {"GRPBEM", Value("11")},
                          {"DESCBENS", Value("Apartamento")}},
                         {{"GRUBEM", Value("0112")},
                          {"GRUPO", Value(1)},
                          {"GRPBEM", Value("12")},
                          {"DESCBENS", Value("Casa")}},
                         {{"GRUBEM", Value("0201")},
                          {"GRUPO", Value(2)},
                          {"GRPBEM", Value("01")},
                          {"DESCBENS", Value("Veiculo automotor terrestre")}}});
  run(4, {
             {"GRPO=01;CODB=  ", 5, 6, "CODB", "99", "12\r\r", "Casa", "12"},
             {"GRPO=02;CODB=  ", 22, 6, "CODB", "99", "1\r\r", "Veiculo automotor terrestre", "01"},
         });
  EXPECT_EQ(areas.at(table::asset_codes), nullptr);  // the code table is closed again

  // A code the group does not have: the list of that group's codes, whose pick is kept.
  dbf::Table& t = *areas.at(copy_area(table::assets));
  ASSERT_TRUE(t.put("GRPO", Value("02")));
  ASSERT_TRUE(t.put("CODB", Value("  ")));
  clear_box();
  device.type("55\r\r");
  TestCell cell(5, 6, "CODB", copy_area(table::assets), "99");
  DOGET(cell, false);
  EXPECT_EQ(ALLTRIM(t.get("CODB").as_text()), "01");
}

TEST_F(AssetRules, RuralPropertiesShareKindAndForeignResult) {
  put_value(var::CATVATUAL, Value("N"));
  put_value(var::NVALDOLAR, Value(5.0));
  const char* activity_list =
      "10 = Agricultura - Cultivo do solo         \r\n11 = Pecuária    - Criação/Engorda animais "
      "\r\n"
      "12 = Ext./exploração vegetal e animal      \r\n13 = Exploração "
      "(api,avi,cuni,pisci)cultura\r\n"
      "14 = Cultura de pequenos animais           \r\n15 = Captura e venda in natura do pescado  "
      "\r\n"
      "16 = Transf.produtos agricolas ou pecuarios\r\n17 = Cultivo de florestas.                 "
      "\r\n"
      "99 = Outras                                ";
  run(16, {
              {"I2R_04=0", 34, 2, "I2R_04", "@E 999.99", "101\r\r\x1b",
               "Confira a participação digitada. Não pode ser mais que 100%!", "0.00"},
              {"I2R_04=0", 34, 2, "I2R_04", "@E 999.99", "100\r", "", "100.00"},
              {"I2R_07=0", 34, 1, "I2R_07", "99", "11\r\r",
               "11 = Pecuária    - Criação/Engorda animais ", "11.00"},
              {"I2R_07=0", 34, 1, "I2R_07", "99", "99\r\r",
               "99 = Outras                                ", "99.00"},
              {"I2R_07=0", 34, 1, "I2R_07", "99", "5\r\r", activity_list, "0.00"},
              {"RESUS=0", 34, 12, "RESUS", "", "\r",
               "Os valores aqui são calculados. Não pode ser editado.", "0.00"},
          });
  dbf::Table& t = *areas.at(copy_area(table::rural_properties));
  struct Result {
    const char* before;
    int column;
    const char* field;
    const char* keys;
    double resus, us, rs;
  };
  const Result results[] = {
      {"RECEXT=0;DESEXT=200;VALUSE=4", 8, "RECEXT", "1000\r", 200, 50, 250},
      {"RECEXT=1000;DESEXT=0;VALUSE=4", 9, "DESEXT", "300\r", 175, 50, 250},
      {"RECEXT=1000;DESEXT=300;VALUSE=4", 10, "VALUSE", "0\r", 0, 0, 0},  // no dollar value yet
      {"RECEXT=1000;DESEXT=300;VALUSE=0", 10, "VALUSE", "3\r", 233.33, 66.66, 333.33},
  };
  for (const Result& r : results) {
    set_row(t, r.before);
    device.type(r.keys);
    TestCell cell(34, r.column, r.field, copy_area(table::rural_properties), "999999.99");
    DOGET(cell, false);
    EXPECT_NEAR(t.get("RESUS").as_number(), r.resus, 0.001) << r.field << r.keys;
    EXPECT_NEAR(t.get("OPC20US").as_number(), r.us, 0.001) << r.field << r.keys;
    EXPECT_NEAR(t.get("OPC20RS").as_number(), r.rs, 0.001) << r.field << r.keys;
    EXPECT_NEAR(number_value(var::NTOTUS), r.resus, 0.001)
        << r.field << r.keys;  // the one property's total
  }
}

TEST_F(AssetRules, PropertyFormOfTheDigitalCashBook) {
  dbf::Table& t = copy_of(table::rural_properties);
  put_value(var::CATVATUAL, Value("S"));
  put_value(var::TIPO_LANCA, Value(2));
  ASSERT_TRUE(t.put("I2R_04", Value(50.0)));
  // The share above 100 % is refused; Esc then leaves the property as it was.
  clear_box();
  device.type("\rFAZENDA BOA\r101\r\r\x1b");
  TestCell cell(34, 4, "I2R_01", copy_area(table::rural_properties));
  EXPECT_EQ(DOGET(cell, false), 0);
  EXPECT_EQ(last_box(), "Confira a participação digitada. Não pode ser mais que 100%!");
  EXPECT_EQ(ALLTRIM(t.get("I2R_01").as_text()), "");
  EXPECT_EQ(t.get("I2R_04").as_number(), 50);

  // Totals-only mode edits the name in the cell itself.
  put_value(var::TIPO_LANCA, Value(1));
  device.type("SITIO\r");
  TestCell plain(34, 4, "I2R_01", copy_area(table::rural_properties));
  DOGET(plain, false);
  EXPECT_EQ(ALLTRIM(t.get("I2R_01").as_text()), "SITIO");
}

TEST_F(AssetRules, RuralEntryModeCycles) {
  put_value(var::TIPO_LANCA, Value(0));
  MUDARURAL(1);
  EXPECT_EQ(int_value(var::TIPO_LANCA), 1);
  clear_box();
  device.keys({K_ENTER});
  MUDARURAL(1);
  EXPECT_EQ(int_value(var::TIPO_LANCA), 2);
  EXPECT_EQ(last_box().substr(0, 20), "Aviso! Ao mudar para");
  MUDARURAL(1);
  EXPECT_EQ(int_value(var::TIPO_LANCA), 0);
}

TEST_F(AssetRules, RuralAssetsDebtsAndBook) {
  run(17, {
              {"I8R_4=0", 35, 7, "I8R_4", "9", "7\r\r",
               " Informe os Códigos  \r\n0 - Bem inalterado   \r\n1 - Alienação a vista\r\n2 - "
               "Aquisição a vista\r\n"
               "3 - Alienação a prazo\r\n4 - Aquisição a prazo",
               "0.00"},
          });
  run(18, {
              {"I9R_5=10", 36, 6, "I9R_5", "", "\r",
               "Esse valor é calculado e não pode ser modificado!", "10.00"},
          });
}

TEST_F(AssetRules, MonthlyExpensesOfTheAssetsAreRebuilt) {
  test::code_table_rows(
      *this, "CODBENS", 46,
      {{{"GRUBEM", Value("0112")}, {"CODBEM", Value(12)}, {"DESPBEM", Value("IPTU e manutencao")}},
       {{"GRUBEM", Value("0201")},
        {"CODBEM", Value(21)},
        {"DESPBEM", Value("Depreciacao veiculo")}},
       {{"GRUBEM", Value("0401")}, {"CODBEM", Value(0)}, {"DESPBEM", Value("")}}});
  dbf::Table& expenses =
      copy_of(table::living_expenses);  // its blank row goes when the list is rebuilt
  dbf::Table& assets = copy_of(table::assets);
  ASSERT_TRUE(assets.delete_row());
  struct Asset {
    int item;
    const char* description;
    const char* group;
    const char* code;
    double value;
  };
  // A house whose value is on its second line, a car, and savings that name no expense.
  for (const Asset& a :
       {Asset{1, "CASA NA PRAIA", "01", "12", 0}, Asset{0, "continuacao", "", "", 120000},
        Asset{2, "CARRO", "02", "01", 60000}, Asset{3, "POUPANCA", "04", "01", 5000}}) {
    ASSERT_TRUE(assets.append_blank());
    ASSERT_TRUE(assets.put("I7_1", Value(a.item)));
    ASSERT_TRUE(assets.put("I7_2", Value(a.description)));
    ASSERT_TRUE(assets.put("GRPO", Value(a.group)));
    ASSERT_TRUE(assets.put("CODB", Value(a.code)));
    ASSERT_TRUE(assets.put("I7_4", Value(a.value)));
  }
  assets.unlock();
  assets.go_to(3);
  ASSERT_TRUE(BUSCA_DESP());
  EXPECT_EQ(assets.recno(), 3);  // the assets keep their position
  std::vector<std::string> rows;
  for (expenses.go_top(); !expenses.eof(); expenses.skip())
    rows.push_back(ALLTRIM(expenses.get("DESCRITEM").as_text()) + "|" +
                   ALLTRIM(expenses.get("DESCDESP").as_text()) + "|" +
                   ALLTRIM(STR(expenses.get("CODDESP").as_number(), 3)) + "|" +
                   ALLTRIM(STR(expenses.get("VALODESP").as_number(), 12, 2)));
  EXPECT_EQ(rows, (std::vector<std::string>{"CASA NA PRAIA|IPTU e manutencao|12|1000.00",
                                            "CARRO|Depreciacao veiculo|21|500.00"}));
}

// The whole description shows in a box under the cell while it is typed, when the edit
// began with Enter; the box goes when the input ends. A typed letter starts a new text.
TEST_F(AssetRules, DescriptionIsShownWhileItsCellIsTyped) {
  constexpr int kLook = 9001;  // a key the snapshot hook takes before the input sees it
  std::vector<std::string> seen;
  term.set_after_key_hook([&](int key) {
    if (key != kLook) return key;
    seen.push_back(term.dump(10, 0, 14, 79));
    return 0;
  });
  struct Shown {
    int table, screen, column;
    const char* field;
    int started_with;
    bool boxed;
  };
  const Shown cases[] = {
      {4, 5, 2, "I7_2", K_ENTER, true},    {4, 8, 1, "I7_2", K_ENTER, true},
      {4, 22, 2, "I7_2", K_ENTER, true},   {5, 6, 2, "I8_2", K_ENTER, true},
      {5, 9, 1, "I8_2", K_ENTER, true},    {5, 23, 2, "I8_2", K_ENTER, true},
      {17, 35, 2, "I8R_1", K_ENTER, true}, {18, 36, 2, "I9R_1", K_ENTER, true},
      {4, 5, 2, "I7_2", 'A', false},
  };
  const std::string text =
      "APARTAMENTO NA RUA DAS FLORES 100, ADQUIRIDO EM 2010 DE JOAO DA SILVA"
      ", CPF 111.444.777-35, MATRICULA 1234";
  for (const Shown& c : cases) {
    dbf::Table& t = copy_of(c.table);
    ASSERT_TRUE(t.put(c.field, Value(text)));
    put_value(var::LASTECLA, Value(c.started_with));
    seen.clear();
    device.key(kLook);
    device.type("\r");
    TestCell cell(c.screen, c.column, c.field, copy_area(c.table), "@S30");
    DOGET(cell, false);
    ASSERT_EQ(seen.size(), 1u) << c.screen;
    // The box under the cell holds the whole description.
    EXPECT_EQ(seen[0].find("MATRICULA 1234") != std::string::npos, c.boxed)
        << c.screen << ":" << c.column << "\n"
        << seen[0];
    EXPECT_EQ(term.dump(10, 0, 14, 79).find("MATRICULA 1234"), std::string::npos)
        << "the box stays after the input on " << c.screen;
    areas.select(copy_area(c.table));
    areas.close();
  }
}

TEST_F(AssetRules, DescriptionBoxMovesUpNearTheBottom) {
  struct Placement {
    int kind, row, top_edge;
  };
  // 512 characters: seven full rows of 65 and 57 on the eighth, in a box whose left edge
  // is at column 5.
  for (const Placement p : {Placement{2, 13, 13}, Placement{2, 14, 3}, Placement{5, 4, 4}}) {
    (void)MOSTRA_DECLA(std::string(600, 'X'), p.kind, p.row);
    const int first = p.top_edge + 1;
    EXPECT_EQ(term.dump(first, 5, first, 71), "\n\u2502" + std::string(65, 'X') + "\u2502")
        << p.row;
    EXPECT_EQ(term.dump(first + 7, 6, first + 7, 70), "\n" + std::string(57, 'X')) << p.row;
    close_description();
  }
}

// The participants of a rural property in Brazil: CPF, name, CPF, name...
TEST_F(AssetRules, ParticipantsOfARuralProperty) {
  struct Party {
    const char* text;
    const char* role;
    double share;
    bool accepted;
    const char* message;
  };
  const Party cases[] = {
      {"", "Participante", 100, true, ""},
      {"", "Participante", 50, true,
       "É necessário preencher o(s) Participante(s) desse imóvel rural.\r\n"
       "Informe ao menos um CPF e nome separados por virgula! "},
      {"111.444.777-35,JOSE", "Participante", 100, true,
       "Imóvel com 100% não é necessário preencher esse campo"},
      {"11144477735,JOSE", "Participante", 50, true, ""},
      {"111.444.777-35, JOSE , 52998224725, MARIA,", "Participante", 50, true, ""},
      {",JOSE", "Participante", 50, false,
       "Atenção! Sempre digitar primeiro o CPF e depois o Nome"},
      {"JOSE,11144477735", "Participante", 50, false,
       "Atenção! Sempre digitar primeiro o CPF e depois o Nome"},
      {"11144477735,JOSE2,52998224725", "Participante", 50, false,
       "Atenção! Após o CPF deve ser o Nome do Participante!\r\n"
       "Não pode ser invertido nome e depois CPF "},
      {"11144477735,JOSE,52998224725", "Participante", 50, true,
       "Erro no preenchimento na sequência dos campos \r\nCPF , Nome do(s)Participante(s)"},
      {"", "adquirente", 0, false,
       "Escolhendo vários adquirente é necessário preencher\r\n"
       "ao menos um CPF e nome separados por virgula! "},
  };
  for (const Party& c : cases) {
    clear_box();
    if (*c.message) device.keys({K_ENTER});
    EXPECT_EQ(CHECANOME(cp850(c.text), c.role, c.share), c.accepted) << c.text;
    EXPECT_EQ(last_box(), c.message) << c.text;
  }
  // A wrong check digit is the CPF check's own refusal.
  clear_box();
  device.keys({K_ENTER});
  EXPECT_FALSE(CHECANOME("11144477736,JOSE", "Participante", 50));
  EXPECT_TRUE(last_box().starts_with("ATENÇÃO! CPF 111.444.777-36 está incorreto")) << last_box();
}

// The participants' column of a property in Brazil never refuses; abroad the same column
// is the expenses of the foreign result.
TEST_F(AssetRules, ParticipantsColumnInBrazilIsAlwaysAccepted) {
  put_value(var::CATVATUAL, Value("S"));
  run(16, {
              {"I2R_04=50;CPF_NOME= ", 34, 9, "CPF_NOME", "@S40", "11144477736,JOSE\r\r",
               "ATENÇÃO! CPF 111.444.777-36 está incorreto. \r\nO dígito para esse número é:35",
               "11144477736,JOSE"},
              {"I2R_04=100;CPF_NOME= ", 34, 9, "CPF_NOME", "@S40", "\r", "", ""},
          });
}

// The rural assets' and debts' values are written and their totals kept at once.
TEST_F(AssetRules, RuralAssetAndDebtTotalsFollowTheirValues) {
  put_value(var::CATVATUAL, Value("S"));
  dbf::Table& assets = copy_of(table::rural_assets);
  ASSERT_TRUE(assets.put("ATV_BRASIL", Value("S")));
  dbf::Table& debts = copy_of(table::rural_debts);
  ASSERT_TRUE(debts.put("ATV_BRASIL", Value("S")));
  struct Total {
    int table, screen, column;
    const char* field;
    const char* keys;
    const char* total;
    double expected;
  };
  const Total totals[] = {
      {17, 35, 4, "I8R_2", "1500\r", "NTOTANT", 1500},
      {17, 35, 5, "I8R_5", "2500\r", "NTOTBASE", 2500},
      {18, 36, 3, "I9R_2", "800\r", "NTOTANT", 800},
      {18, 36, 4, "I9R_3", "300\r", "NTOTBASE", 300},
      {18, 36, 5, "I9R_4", "200\r", "NTOTPAGO", 200},
  };
  for (const Total& c : totals) {
    device.type(c.keys);
    TestCell cell(c.screen, c.column, c.field, copy_area(c.table), "999999.99");
    DOGET(cell, false);
    EXPECT_DOUBLE_EQ(number_value(c.total), c.expected) << c.field;
  }
  // The debt's number is written as typed.
  device.type("12\r");
  TestCell number(36, 7, "I9R_0", copy_area(table::rural_debts), "9999");
  DOGET(number, false);
  EXPECT_EQ(debts.get("I9R_0").as_number(), 12);
}

// Months whose expenses exceed their revenue get a mark beside them and the legend below;
// a month that no longer does loses its mark.
TEST_F(AssetRules, MonthsSpendingMoreThanTheyReceiveAreMarked) {
  DEFINEJAN(3, 7, 7, 7, 0, 0, 24, 79, SLOT_PLAIN);
  ABREJAN(3);
  Array revenue(13, Value(100.0)), expense(13, Value(50.0));
  expense[1] = Value(150.0);   // February
  expense[11] = Value(101.0);  // December
  put_value("TRECRUR", Value::array(revenue));
  put_value("TDESRUR", Value::array(expense));
  MARCA_NEG();
  auto mark = [&](int month) { return term.dump(3 + month, 9, 3 + month, 9); };
  EXPECT_EQ(mark(2), "\n*");
  EXPECT_EQ(mark(12), "\n*");
  EXPECT_EQ(mark(1), "\n");
  EXPECT_EQ(term.dump(21, 1, 21, 34), "\n* indica despesa maior que receita");
  expense[1] = Value(10.0);
  expense[11] = Value(10.0);
  put_value("TDESRUR", Value::array(expense));
  MARCA_NEG();
  EXPECT_EQ(mark(2), "\n");
  EXPECT_EQ(term.dump(21, 1, 21, 34), "\n");
  FECHAJAN(3);
}

// The rural cells not covered above, each through the cell input: the condition of
// exploitation, the property register, the rural asset code and country, the cash book's
// date, participant and document kind, and the bank of an account.
TEST_F(AssetRules, RemainingRuralCells) {
  test::code_table_rows(*this, "CODABENS", 69,
                        {{{"CODBEM", Value(11)}, {"DESCBENS", Value("Predios e galpoes")}}});
  test::code_table_rows(*this, "TABPAIS", 60,
                        {{{"CODPAIS", Value("249")}, {"NOMPAIS", Value("Estados Unidos")}}});
  test::code_table_rows(*this, "BANCOS", 55,
                        {{{"NUMBAN", Value("001")}, {"NOMEBAN", Value("BANCO DO BRASIL S.A.")}}});
  put_value(var::CATVATUAL, Value("S"));
  put_value(var::NANOANTER, Value(2023.0));
  run(16,
      {
          {"I2R_05=0", 34, 3, "I2R_05", "9", "3\r\r", "3 = Parceiro                     ", "3.00"},
          // Out of the list: the menu of the six conditions until one is chosen.
          {"I2R_05=0", 34, 3, "I2R_05", "9", "9\r\r2", "", "2.00"},
      });
  run(17, {
              {"CODIGO=0", 35, 3, "CODIGO", "999", "11\r\r", "Predios e galpoes", "11.00"},
              {"I8R_3=   ", 35, 6, "I8R_3", "999", "249\r\r", "Estados Unidos", "249"},
          });
  put_value(var::TIPO_LANCA, Value(2));
  run(19, {
              {"ID_PARTIC= ", 38, 5, "ID_PARTIC", "@S18", "11144477735\r", "", "111.444.777-35"},
              {"TIPODOC=4", 38, 6, "TIPODOC", "9", "\r3\r", "4 – Contrato   ", "3.00"},
          });
  run(21, {
              {"NRO_BANCO=   ", 39, 2, "NRO_BANCO", "999", "1\r", "", "001"},
          });
  dbf::Table& accounts = *areas.at(copy_area(table::rural_bank_accounts));
  EXPECT_EQ(ALLTRIM(accounts.get("NOM_BANCO").as_text()), "BANCO DO BRASIL S.A.");
  EXPECT_EQ(ALLTRIM(accounts.get("PAIS_CTA").as_text()), "BR");

  // A cash-book date typed without its year (1900) becomes that day of the base year.
  dbf::Table& book = *areas.at(copy_area(table::rural_cash_book));
  ASSERT_TRUE(book.put("DT_LC", Value(make_date(1900, 3, 15))));
  device.type("\r");
  TestCell date(38, 1, "DT_LC", copy_area(table::rural_cash_book), "@D");
  DOGET(date, false);
  EXPECT_EQ(book.get("DT_LC").as_date(), make_date(2023, 3, 15));
}

}  // namespace
}  // namespace kv
