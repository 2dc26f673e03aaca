// Tests of the cell input of the table grids on the memory terminal: each screen's rules
// as a table of cases (keys typed, the message shown, the value stored or the refusal),
// the new row created only by an accepted value, the re-find after a key change, the
// asset group and code storage, and the rule functions with their messages.
#include "fields/rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/settings_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using test::CellRules;
using test::TestCell;

// One cell edit: the keys typed (Enter "\r", Esc "\x1b", the boxes closed with Enter), the
// text of the last box, and the field's value afterwards.
struct EditCase {
  int screen;
  int list;
  int column;
  const char* field;
  const char* picture;
  const char* keys;
  const char* message;  // "" when no box is shown
  const char* stored;   // the field as text afterwards (trimmed)
};

std::string stored_text(dbf::Table& t, const char* field) {
  const Value v = t.get(field);
  if (v.is_number()) return ALLTRIM(STR(v.as_number(), 10, 2));
  return ALLTRIM(v.as_text());
}

TEST_F(CellRules, DependantsBeneficiariesAndHeirs) {
  dbf::Table& t = copy_of(table::dependants);
  put_value(var::NANOANTER, Value(2023.0));
  const EditCase cases[] = {
      {3, 45, 3, "PERCENT", "@E 999.99", "101\r\r\x1b", "O percentual não pode ser maior que 100%",
       "0.00"},
      {3, 45, 3, "PERCENT", "@E 999.99", "100\r", "", "100.00"},
      {3, 45, 2, "CPFHERDE", "", "11144477735\r", "", "111.444.777-35"},
      {3, 45, 2, "CPFHERDE", "", "11144477736\r\r\x1b",
       "ATENÇÃO! CPF 111.444.777-36 está incorreto. \r\nO dígito para esse número é:35", ""},
      {3, 41, 6, "MORAJUNT", "!", "X\r\r",
       "Coloque S(Sim) ou N(não) se o dependente mora com o titular!", "S"},
      {3, 41, 6, "MORAJUNT", "!", "N\r", "", "N"},
      {3, 42, 6, "TIT_DEPE", "!", "Q\r\r",
       "Coloque T(Titular) ou D(Dependente) de quem é o alimentando", "T"},
      {3, 42, 3, "CODIDEPEN", "999", "\r12\r",
       "Informe com 99 se alimentando no Brasil \r\nou com 98 se alimentando  no Exterior",
       "99.00"},
      {3, 42, 3, "CODIDEPEN", "999", "\r98\r",
       "Informe com 99 se alimentando no Brasil \r\nou com 98 se alimentando  no Exterior",
       "98.00"},
  };
  for (const EditCase& c : cases) {
    put_value(var::OPCIR_1, Value(c.list));
    ASSERT_TRUE(t.put(c.field, t.get(c.field).is_number() ? Value(0.0) : Value("")));
    clear_box();
    device.type(c.keys);
    TestCell cell(c.screen, c.column, c.field, copy_area(table::dependants), c.picture);
    DOGET(cell, false);
    EXPECT_EQ(last_box(), c.message) << c.field << " " << c.keys;
    EXPECT_EQ(stored_text(t, c.field), c.stored) << c.field << " " << c.keys;
  }
}

// Enter on a cell that holds nothing passes on to the next one without its input: one
// Enter per empty cell. A warning about the rest of the row is given as the cell is
// passed; a cell whose entry tells what to type there, and a cell that holds a value, are
// entered.
TEST_F(CellRules, EnterPassesAnEmptyCellUnlessItsEntryAsksForIt) {
  dbf::Table& income = copy_of(table::income);
  struct Case {
    int screen, list, column;
    const char* field;
    Value stored;      // the cell's value before Enter
    const char* keys;  // what the cell takes when it is entered ("": passed on)
    Value after;
  };
  const Case cases[] = {
      {1, 11, 5, "I1_7", Value(0.0), "", Value(0.0)},      // no rule: passed
      {1, 11, 2, "I1_4", Value(0.0), "", Value(0.0)},      // only a warning: passed
      {1, 11, 5, "I1_7", Value(10.0), "5\r", Value(5.0)},  // a value: entered
  };
  for (const Case& c : cases) {
    put_value(var::OPCIR_1, Value(c.list));
    ASSERT_TRUE(income.put(c.field, c.stored));
    clear_box();
    device.type(c.keys);
    put_value(var::LASTECLA, Value(K_ENTER));
    TestCell cell(c.screen, c.column, c.field, copy_area(table::income), "@E 999,999.99");
    EXPECT_EQ(DOGET(cell, false), TestCell::kExitKey) << c.field;
    EXPECT_TRUE(device.script_done()) << c.field << " " << c.keys;
    EXPECT_TRUE(values_equal(income.get(c.field), c.after, true)) << c.field;
    EXPECT_EQ(int_value(var::LASTECLA), 0) << c.field;
  }
  // The beneficiary's code tells what to type there: it is entered even when empty.
  dbf::Table& people = copy_of(table::dependants);
  put_value(var::OPCIR_1, Value(42));
  ASSERT_TRUE(people.put("CODIDEPEN", Value(0.0)));
  clear_box();
  device.type("\r98\r");  // the notice's OK, the code
  put_value(var::LASTECLA, Value(K_ENTER));
  TestCell code(3, 3, "CODIDEPEN", copy_area(table::dependants), "999");
  DOGET(code, false);
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(people.get("CODIDEPEN").as_number(), 98);
}

TEST_F(CellRules, DependencyCodeIsLookedUp) {
  test::code_table_rows(
      *this, "CODEPEN", 47,
      {{{"CODDEP", Value(21)}, {"DESCRICAO", Value("Filho(a) ou enteado(a) ate 21 anos")}},
       {{"CODDEP", Value(31)}, {"DESCRICAO", Value("Pais, avos")}}});
  dbf::Table& t = copy_of(table::dependants);
  put_value(var::OPCIR_1, Value(41));
  // A code of the table: its description in a box titled "Descrição", the code kept.
  clear_box();
  device.type("31\r\r");
  TestCell found(3, 3, "CODIDEPEN", copy_area(table::dependants), "999");
  DOGET(found, false);
  EXPECT_EQ(last_box(), "Pais, avos");
  EXPECT_EQ(t.get("CODIDEPEN").as_number(), 31);
  EXPECT_EQ(areas.at(table::dependency_codes), nullptr);
  // An unknown code: the list of codes opens and the code picked there is kept.
  device.type("55\r");
  device.keys({K_ENTER});
  TestCell picked(3, 3, "CODIDEPEN", copy_area(table::dependants), "999");
  DOGET(picked, false);
  EXPECT_EQ(t.get("CODIDEPEN").as_number(), 21);
}

TEST_F(CellRules, DependantsAgeWarnsButKeepsTheDate) {
  dbf::Table& t = copy_of(table::dependants);
  put_value(var::NANOANTER, Value(2023.0));
  put_value(var::OPCIR_1, Value(41));
  struct Case {
    int code;
    const char* birth;  // typed ddmmyyyy
    const char* message;
  };
  const Case cases[] = {
      {22, "01012012",
       "ATENÇÃO! O código para essa idade mesmo sendo\r\nuniversitário ou escola técnica deve ser  "
       "21"},
      {21, "01012000",
       "ATENÇÃO! Ou o código está  errado ou essa pessoa \r\nnão pode mais ser dependente. Se for "
       "estudante  \r\nuniversitário ou escola técnica mude para código\r\n22 ou 25. Se for "
       "incapaz troque código para 23 "},
      {21, "01012001", ""},
      {25, "01011997", "ATENÇÃO! Utrapassou a idade de ser dependente."},
      {25, "01011998", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(t.put("CODIDEPEN", Value(c.code)));
    clear_box();
    device.type(std::string(c.birth) + (*c.message ? "\r\r" : "\r"));
    TestCell cell(3, 4, "DATADEPEN", copy_area(table::dependants));
    DOGET(cell, false);
    EXPECT_EQ(last_box(), c.message) << c.code << " " << c.birth;
    EXPECT_EQ(DTOS(t.get("DATADEPEN").as_date()), std::string(c.birth).substr(4) +
                                                      std::string(c.birth).substr(2, 2) +
                                                      std::string(c.birth).substr(0, 2));
  }
}

TEST_F(CellRules, PaymentCodesAndDocuments) {
  dbf::Table& t = copy_of(table::payments);
  put_value(var::DESPALIM, Value(0.0));
  struct Case {
    int row_code;  // the row's code before the edit
    int column;
    const char* field;
    const char* keys;
    const char* message;
    const char* stored;
  };
  const char* pension = "Para lançar a pensão precisa antes cadastrar o alimentando";
  const Case cases[] = {
      {0, 2, "I6_3", "31\r\r", pension, "0.00"},
      {33, 2, "I6_3", "\r\r0\r", pension, "0.00"},
      {15, 4, "I6_2", "11144477735\r\r", "Nao colocar CPF ou CNPJ em despesa no exterior", ""},
      {10, 4, "I6_2", "11144477735\r", "", "111.444.777-35"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(t.put("I6_3", Value(c.row_code)));
    clear_box();
    device.type(c.keys);
    TestCell cell(4, c.column, c.field, copy_area(table::payments), c.column == 2 ? "99" : "");
    DOGET(cell, false);
    EXPECT_EQ(last_box(), c.message) << c.keys;
    EXPECT_EQ(stored_text(t, c.field), c.stored) << c.keys;
  }
}

// The paid and the not-deductible amounts pass the payment rules: education above the
// yearly cap puts the excess in the not-deductible column, a not-deductible amount above
// the paid one or on a code that takes none is refused and kept as 0.
TEST_F(CellRules, PaymentAmountsPassThePaymentRules) {
  dbf::Table& t = copy_of(table::payments);
  struct Case {
    int code;
    double paid;  // the row's paid amount before the edit
    int column;
    const char* field;
    const char* keys;
    const char* message;  // the box's first words
    double stored;
    double not_deductible;  // I6_5 afterwards
  };
  const Case cases[] = {
      {1, 0, 5, "I6_4", "5000\r", "", 5000, 1438.50},
      {1, 0, 5, "I6_4", "3000\r", "", 3000, 0},
      {10, 200, 6, "I6_5", "300\r\r", "O valor não dedutível", 0, 0},
      {10, 200, 6, "I6_5", "150\r", "", 150, 150},
      {40, 200, 6, "I6_5", "50\r\r", "Valores não dedutíveis", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.keys);
    ASSERT_TRUE(t.put("I6_3", Value(c.code)));
    ASSERT_TRUE(t.put("I6_4", Value(c.paid)));
    ASSERT_TRUE(t.put("I6_5", Value(0.0)));
    clear_box();
    device.type(c.keys);
    TestCell cell(4, c.column, c.field, copy_area(table::payments), "@E 9999,999,999.99");
    DOGET(cell, false);
    EXPECT_EQ(last_box().rfind(c.message, 0), 0u) << last_box();
    EXPECT_DOUBLE_EQ(t.get(c.field).as_number(), c.stored);
    EXPECT_DOUBLE_EQ(t.get("I6_5").as_number(), c.not_deductible);
  }
}

// Marking a folder of the folder list takes S or N; another letter is told what to type.
TEST_F(CellRules, FolderMarkOtherThanYesOrNoIsTold) {
  copy_of(table::income);
  clear_box();
  device.type("x\r\r");  // the letter, and the notice's OK
  TestCell cell(40, 1, "I1_1", copy_area(table::income), "@!");
  DOGET(cell, false);
  EXPECT_EQ(last_box(), "Digite S (Sim) ou N (Não)");
  EXPECT_TRUE(device.script_done());
}

// The person number of a payment lists the people of the declaration one a line beside
// the input while it is typed, with their accented names readable (names come from the
// table in the cells' code page): the list takes no key, so the digit typed at once is the
// number, and it is gone when the input ends. 0, the holder, is accepted without a box.
TEST_F(CellRules, PaymentPersonNumberListsThePeopleBesideTheInput) {
  dbf::Table& people = copy_of(table::dependants);
  ASSERT_TRUE(people.put("NOMEDEPEN", Value(cp850("MARIA ARAÚJO"))));
  ASSERT_TRUE(people.put("CODIDEPEN", Value(21)));
  ASSERT_TRUE(people.put("NRODEPEN", Value(1)));
  ASSERT_TRUE(people.append_blank());
  ASSERT_TRUE(people.put("NOMEDEPEN", Value(cp850("JOÃO CONCEIÇÃO"))));
  ASSERT_TRUE(people.put("CODIDEPEN", Value(99)));
  ASSERT_TRUE(people.put("NRODEPEN", Value(2)));
  people.unlock();
  dbf::Table& t = copy_of(table::payments);
  ASSERT_TRUE(t.put("I6_3", Value(10)));
  const std::string before = term.dump(11, 0, 17, 79);
  std::vector<std::string> seen;
  const auto previous = term.set_after_key_hook([&](int key) {
    if (key != K_F12) return key;
    seen.push_back(term.dump(11, 1, 16, 68));
    return 0;
  });
  for (const char* typed : {"2", "0"}) {
    clear_box();
    device.type(typed);
    device.keys({K_F12, K_ENTER});
    TestCell cell(4, 3, "I6_6", copy_area(table::payments), "99");
    EXPECT_EQ(DOGET(cell, false), TestCell::kExitKey) << typed;
    EXPECT_TRUE(device.script_done()) << typed;
    EXPECT_DOUBLE_EQ(t.get("I6_6").as_number(), VAL(typed)) << typed;
    EXPECT_EQ(last_box(), "") << typed;  // no box took a key
    EXPECT_EQ(term.dump(11, 0, 17, 79), before) << typed;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], R"(
┌─────────────────────────────────────────────────────────────────┐
│Informe o número do Dependente ou Alimentando conforme a relação.│
│ 0 - Titular                                                     │
│1 - MARIA ARAÚJO                                                 │
│2 - JOÃO CONCEIÇÃO                                               │
└─────────────────────────────────────────────────────────────────┘)");
  EXPECT_EQ(seen[1], seen[0]);
  term.set_after_key_hook(previous);
}

TEST_F(CellRules, AccumulatedIncomeMonthTaxationAndComputedTax) {
  dbf::Table& t = copy_of(table::income);
  struct Case {
    int list;
    int column;
    const char* field;
    const char* month;  // the row's I1_36 before the edit
    const char* keys;
    const char* message;
    const char* stored;
  };
  const Case cases[] = {
      {12, 10, "I1_36", "  ", "\r\r", "Deve ser informado o mês do recebimento!", "01"},
      {12, 10, "I1_36", "13", "\r\r", "O mês deve ser de 01 até 12", "01"},
      {14, 11, "I1_36", "07", "\r", "", "07"},  // column 11 of list 14 is the month
      {12, 11, "TIPOCR", "05", "X\r\r\x1b",
       "Informe com S (Sim) para lançar os rendimentos no Ajuste Anual\r\nou N (Não) para lançar "
       "os rendimentos no Tributado na Fonte  ",
       ""},
      {12, 11, "TIPOCR", "00", "\rS\r", "O mês deve ser de 01 ate 12",
       "01"},  // the month is mended
      {12, 13, "I1_20", "05", "\r", "O imposto é calculado e não pode ser modificado!", "0.00"},
  };
  for (const Case& c : cases) {
    put_value(var::OPCIR_1, Value(c.list));
    ASSERT_TRUE(t.put("I1_36", Value(c.month)));
    ASSERT_TRUE(t.put("TIPOCR", Value(" ")));
    clear_box();
    device.type(c.keys);
    TestCell cell(20, c.column, c.field, copy_area(table::income));
    DOGET(cell, false);
    EXPECT_EQ(last_box(), c.message) << c.field << " " << c.keys;
    const char* shown = std::string(c.field) == "TIPOCR" && *c.stored == '0' ? "I1_36" : c.field;
    EXPECT_EQ(stored_text(t, shown), c.stored) << c.field << " " << c.keys;
  }
}

TEST_F(CellRules, NewRowOnlyWhenAValueIsAccepted) {
  dbf::Table& t = copy_of(table::dependants);
  put_value(var::OPCIR_1, Value(45));
  t.go_bottom();
  t.skip();  // the new-row position
  TestCell esc(3, 3, "PERCENT", copy_area(table::dependants), "@E 999.99");
  esc.phantom_ = true;
  device.type("50\x1b");
  EXPECT_EQ(DOGET(esc, true), TestCell::kExitKey);
  EXPECT_EQ(esc.appended, 0);
  EXPECT_EQ(t.record_count(), 1);

  device.type("150\r\r\x1b");  // refused, then abandoned
  DOGET(esc, true);
  EXPECT_EQ(esc.appended, 0);

  device.type("50\r");
  EXPECT_EQ(DOGET(esc, true), TestCell::kExitKey);
  EXPECT_EQ(esc.appended, 1);
  EXPECT_EQ(t.record_count(), 2);
  EXPECT_EQ(t.recno(), 2);
  EXPECT_DOUBLE_EQ(t.get("PERCENT").as_number(), 50);
}

TEST_F(CellRules, ChangedKeyRefindsTheRowInTheGridOrder) {
  dbf::Table& t = copy_of(table::dependants);
  ASSERT_TRUE(t.create_order((taxpayer / "TMP_0300.cdx").string(), "NOMEDEPEN"));
  put_value(var::OPCIR_1, Value(41));
  TestCell name(3, 1, "NOMEDEPEN", copy_area(table::dependants));
  device.type("ANA\r");
  EXPECT_EQ(DOGET(name, false), 0);
  EXPECT_EQ(name.refound, 1);
  EXPECT_EQ(ALLTRIM(t.get("NOMEDEPEN").as_text()), "ANA");

  TestCell other(3, 8, "CPFDEPEN", copy_area(table::dependants));  // not part of the key
  device.type("\r");
  EXPECT_EQ(DOGET(other, false), TestCell::kExitKey);
  EXPECT_EQ(other.refound, 0);
}

TEST_F(CellRules, AssetGroupAndCodeAreStoredAsTwoDigits) {
  dbf::Table& t = copy_of(table::assets);
  struct Case {
    const char* field;
    const char* group;  // the row's group before the edit
    const char* keys;
    const char* stored;
  };
  const Case cases[] = {
      {"GRPO", "  ", "1\r", "01"}, {"GRPO", "  ", "12\r", ""},  // groups 09 to 98 are kept blank
      {"CODB", "01", "2\r", "02"}, {"CODB", "00", "11\r", ""}, {"CODB", "10", "11\r", ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(t.put("GRPO", Value(c.group)));
    ASSERT_TRUE(t.put("CODB", Value("  ")));
    TestCell cell(99, 1, c.field, copy_area(table::assets), "99");
    device.type(c.keys);
    DOGET(cell, false);
    EXPECT_EQ(ALLTRIM(t.get(c.field).as_text()), c.stored) << c.field << " " << c.keys;
  }
}

// A value given to a cell without its input (the calculator's) meets the cell's check as a
// typed one: refused, it is not written; changed by the check, the change is stored; on
// the new-row position the row is made for it.
TEST_F(CellRules, ValueGivenToACellPassesItsCheck) {
  dbf::Table& heirs = copy_of(table::dependants);
  put_value(var::OPCIR_1, Value(45));
  clear_box();
  device.keys({K_ENTER});  // the refusal's box
  TestCell share(3, 3, "PERCENT", copy_area(table::dependants), "@E 999.99");
  EXPECT_FALSE(put_cell(share, Value(150.0)));
  EXPECT_DOUBLE_EQ(heirs.get("PERCENT").as_number(), 0);
  EXPECT_NE(last_box(), "");
  EXPECT_TRUE(put_cell(share, Value(50.0)));
  EXPECT_DOUBLE_EQ(heirs.get("PERCENT").as_number(), 50);

  heirs.go_bottom();
  heirs.skip();
  TestCell fresh(3, 3, "PERCENT", copy_area(table::dependants), "@E 999.99");
  fresh.phantom_ = true;
  EXPECT_TRUE(put_cell(fresh, Value(25.0)));
  EXPECT_EQ(fresh.appended, 1);
  EXPECT_EQ(heirs.record_count(), 2);
  EXPECT_DOUBLE_EQ(heirs.get("PERCENT").as_number(), 25);

  dbf::Table& payments = copy_of(table::payments);
  put_value(var::DESPALIM, Value(0.0));
  clear_box();
  device.keys({K_ENTER});
  TestCell code(4, 2, "I6_3", copy_area(table::payments), "99");
  EXPECT_TRUE(put_cell(code, Value(31.0)));  // alimony without a beneficiary becomes 0
  EXPECT_EQ(last_box(), "Para lançar a pensão precisa antes cadastrar o alimentando");
  EXPECT_DOUBLE_EQ(payments.get("I6_3").as_number(), 0);
}

TEST_F(CellRules, ComputedGainColumnsAreRefused) {
  dbf::Table& t = copy_of(table::dependants);
  (void)t;
  clear_box();
  device.keys({K_ENTER});
  TestCell cell(34, 12, "NOMEDEPEN", copy_area(table::dependants));
  EXPECT_EQ(DOGET(cell, false), 0);
  EXPECT_EQ(last_box(), "Os valores aqui são calculados. Não pode ser editado.");
}

TEST(CellRuleTable, EveryRowNamesAStepAndNoColumnTwice) {
  for (const CellRule& r : cell_rules()) {
    EXPECT_TRUE(r.on_entry || r.instead || r.on_confirm || r.after_write)
        << r.screen << "/" << r.list << "/" << r.column;
    EXPECT_EQ(find_cell_rule(r.screen, r.list == 0 ? 1 : r.list, r.column), &r)
        << r.screen << "/" << r.list << "/" << r.column;
  }
  EXPECT_EQ(find_cell_rule(1, 0, 5), find_cell_rule(1, 0, 0));  // the catch-all of screen 1
  EXPECT_EQ(find_cell_rule(77, 0, 1), nullptr);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// The CPFs of a row of the windows behind a month: the payer's is kept punctuated in its
// 18 characters, the beneficiary's as its 11 digits (punctuated, it would be cut to "678.912.345").
TEST_F(CellRules, MonthRowCpfsKeepTheirWholeNumber) {
  dbf::Table& t = copy_of(table::income);
  struct Case {
    int screen, column;
    const char* field;
    const char* keys;
    const char* stored;
  };
  const Case cases[] = {
      {17, 3, "I1_3", "67891234582\r", "678.912.345-82"},
      {17, 4, "I1_40", "67891234582\r", "67891234582"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.keys);
    ASSERT_TRUE(t.put(c.field, Value("")));
    device.type(c.keys);
    TestCell cell(c.screen, c.column, c.field, copy_area(table::income),
                  c.field == std::string("I1_3") ? "@S14" : "@R 999.999.999-99");
    DOGET(cell, false);
    EXPECT_EQ(ALLTRIM(t.get(c.field).as_text()), c.stored);
  }
}

// Amounts inside the notices of the income rows read in Brazilian notation, as on the pages
// (thousands points, no blanks before the figure).
TEST_F(CellRules, NoticeAmountsUseBrazilianNotation) {
  put_value("NVALAPOSE", Value(1903.98));
  put_value("NVALAPOSA", Value(24751.74));
  put_value("CLIMINSS", Value("24.751,74"));
  struct Case {
    std::function<bool()> rule;
    const char* amount;  // as the notice must show it
  };
  const Case cases[] = {
      {[] { return OBSR(100); }, "até o limite de 1.903,98,"},
      {[] { return LIM_INSS(25000.5, 1); }, "O valor a maior de R$ 248,76 pode ser o 13ro"},
      // each sentence on its own line, the excess with its thousands point
      {[] { return LIM_INSS(26500, 1); },
       "13ro salário.\r\nO valor a maior de R$ 1.748,26 pode ser o 13ro"},
      {[] { return LIM_INSS(30000, 1); }, "O valor a maior de R$ 5.248,26 pode ser um erro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    clear_box();
    device.keys({K_ENTER});
    c.rule();
    EXPECT_NE(last_box().find(c.amount), std::string::npos) << last_box();
  }
}

}  // namespace
}  // namespace kv
