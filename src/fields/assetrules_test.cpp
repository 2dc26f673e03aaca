// Tests of the asset, debt, gain and rural cell rules through the cell input: the group
// that must come before the code, the completeness and abroad marks, the code look-ups
// over small code tables, the rural property's share, kind and foreign result, the
// computed cells that refuse input and the lot of a foreign-cash movement.
#include <gtest/gtest.h>

#include "fields/rules.h"
#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/locks.h"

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
  run(4, {
             {"GRPO=  ;CODB=  ", 5, 6, "CODB", "99", "\r",
              "Preencha antes o Grupo na coluna anterior!", ""},
             {"GRPO=00;CODB=11", 8, 3, "CODB", "99", "\r",
              "Corrija antes o Grupo na coluna anterior!", ""},
             {"JA_FEZ= ", 5, 7, "JA_FEZ", "!", "X\r",
              "Marque nessa coluna com:\r\nLetra S dados totalmente preenchidos \r\n"
              "Letra P dados parcialmente preenchidos \r\nLetra N nada foi preenchido",
              ""},
             {"JA_FEZ= ", 22, 7, "JA_FEZ", "!", "p", "", "P"},
             {"I7_7= ", 5, 8, "I7_7", "!", "S\r", "Informe no Campo ao lado o Código do País", "S"},
             {"I7_7= ", 8, 8, "I7_7", "!", "x\r",
              "Marque com a letra S(sim) se o bem está no exterior\r\nou deixe em branco se está "
              "no Brasil.             ",
              ""},
             {"GRPO=  ", 5, 5, "GRPO", "99", "12\r\r", "Grupo não existe. Confira!",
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
             {"GRPO=01;CODB=  ", 5, 6, "CODB", "99", "12\r", "Casa", "12"},
             {"GRPO=02;CODB=  ", 22, 6, "CODB", "99", "1\r\r", "Veiculo automotor terrestre", "01"},
         });
  EXPECT_EQ(areas.at(46), nullptr);  // the code table is closed again

  // A code the group does not have: the list of that group's codes, whose pick is kept.
  dbf::Table& t = *areas.at(copy_area(4));
  ASSERT_TRUE(t.put("GRPO", Value("02")));
  ASSERT_TRUE(t.put("CODB", Value("  ")));
  clear_box();
  device.type("55\r");
  TestCell cell(5, 6, "CODB", copy_area(4), "99");
  DOGET(cell, false);
  EXPECT_EQ(ALLTRIM(t.get("CODB").as_text()), "01");
}

TEST_F(AssetRules, RuralPropertiesShareKindAndForeignResult) {
  put_value("CATVATUAL", Value("N"));
  put_value("NVALDOLAR", Value(5.0));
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
              {"I2R_07=0", 34, 1, "I2R_07", "99", "11\r",
               "11 = Pecuária    - Criação/Engorda animais ", "11.00"},
              {"I2R_07=0", 34, 1, "I2R_07", "99", "99\r",
               "99 = Outras                                ", "99.00"},
              {"I2R_07=0", 34, 1, "I2R_07", "99", "5\r\r", activity_list, "0.00"},
              {"RESUS=0", 34, 12, "RESUS", "", "\r",
               "Os valores aqui são calculados. Não pode ser editado.", "0.00"},
          });
  dbf::Table& t = *areas.at(copy_area(16));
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
    TestCell cell(34, r.column, r.field, copy_area(16), "999999.99");
    DOGET(cell, false);
    EXPECT_NEAR(t.get("RESUS").as_number(), r.resus, 0.001) << r.field << r.keys;
    EXPECT_NEAR(t.get("OPC20US").as_number(), r.us, 0.001) << r.field << r.keys;
    EXPECT_NEAR(t.get("OPC20RS").as_number(), r.rs, 0.001) << r.field << r.keys;
    EXPECT_NEAR(number_value("NTOTUS"), r.resus, 0.001)
        << r.field << r.keys;  // the one property's total
  }
}

TEST_F(AssetRules, PropertyFormOfTheDigitalCashBook) {
  dbf::Table& t = copy_of(16);
  put_value("CATVATUAL", Value("S"));
  put_value("TIPO_LANCA", Value(2));
  ASSERT_TRUE(t.put("I2R_04", Value(50.0)));
  // The share above 100 % is refused; Esc then leaves the property as it was.
  clear_box();
  device.type("\rFAZENDA BOA\r101\r\r\x1b");
  TestCell cell(34, 4, "I2R_01", copy_area(16));
  EXPECT_EQ(DOGET(cell, false), 0);
  EXPECT_EQ(last_box(), "Confira a participação digitada. Não pode ser mais que 100%!");
  EXPECT_EQ(ALLTRIM(t.get("I2R_01").as_text()), "");
  EXPECT_EQ(t.get("I2R_04").as_number(), 50);

  // Totals-only mode edits the name in the cell itself.
  put_value("TIPO_LANCA", Value(1));
  device.type("SITIO\r");
  TestCell plain(34, 4, "I2R_01", copy_area(16));
  DOGET(plain, false);
  EXPECT_EQ(ALLTRIM(t.get("I2R_01").as_text()), "SITIO");
}

TEST_F(AssetRules, RuralEntryModeCycles) {
  put_value("TIPO_LANCA", Value(0));
  MUDARURAL(1);
  EXPECT_EQ(int_value("TIPO_LANCA"), 1);
  clear_box();
  device.keys({K_ENTER});
  MUDARURAL(1);
  EXPECT_EQ(int_value("TIPO_LANCA"), 2);
  EXPECT_EQ(last_box().substr(0, 20), "Aviso! Ao mudar para");
  MUDARURAL(1);
  EXPECT_EQ(int_value("TIPO_LANCA"), 0);
}

TEST_F(AssetRules, RuralAssetsDebtsAndBook) {
  run(17, {
              {"I8R_4=0", 35, 7, "I8R_4", "9", "7\r",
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

TEST_F(AssetRules, ForeignCashLotFollowsTheMovement) {
  dbf::Table& t = copy_of(8);
  put_value("TIPO_BEM", Value(5));
  struct Lot {
    int movement;
    const char* lot;
    double kind;
    const char* message;
  };
  const Lot lots[] = {{1, "Saldo", 1, ""},
                      {2, "Compra", 2, ""},
                      {3, "Venda", 2, "No movimento 3 = VENDA NÃO coloque valor no Custo"}};
  for (const Lot& l : lots) {
    ASSERT_TRUE(t.put("TIPO_OPER", Value(l.movement)));
    clear_box();
    device.type(*l.message ? "\r\x1b" : "\x1b");
    TestCell cell(10, 6, "CUST_UNI", copy_area(8));
    DOGET(cell, false);
    EXPECT_EQ(ALLTRIM(t.get("LOTE").as_text()), l.lot);
    EXPECT_EQ(t.get("TIPO_ACAO").as_number(), l.kind);
    EXPECT_EQ(last_box(), l.message);
  }
}

TEST_F(AssetRules, MonthlyExpensesOfTheAssetsAreRebuilt) {
  test::code_table_rows(
      *this, "CODBENS", 46,
      {{{"GRUBEM", Value("0112")}, {"CODBEM", Value(12)}, {"DESPBEM", Value("IPTU e manutencao")}},
       {{"GRUBEM", Value("0201")},
        {"CODBEM", Value(21)},
        {"DESPBEM", Value("Depreciacao veiculo")}},
       {{"GRUBEM", Value("0401")}, {"CODBEM", Value(0)}, {"DESPBEM", Value("")}}});
  dbf::Table& expenses = copy_of(10);  // its blank row goes when the list is rebuilt
  dbf::Table& assets = copy_of(4);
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

}  // namespace
}  // namespace kv
