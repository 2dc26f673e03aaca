// Tests of the forms a cell opens: the exempt retirement amounts with their limits, and
// the alimony beneficiary's form that edits only what the answers enable and stands the
// holder in as responsible person.
#include "fields/forms.h"

#include <gtest/gtest.h>

#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using test::CellRules;
using test::TestCell;

// A retired holder aged 70 at the end of the base year: the exempt part is his to use.
void holder_of_70() {
  put_value(var::CPF, Value("52998224725"));
  put_value(var::NASCIMENTO, Value(make_date(1953, 5, 2)));
  put_value(var::CANOANTER, Value("23"));
  put_value(var::CODAT, Value("61"));
}

TEST_F(CellRules, ExemptRetirementFormKeepsBothAmountsWithinTheirLimits) {
  dbf::Table& t = copy_of(table::income);
  holder_of_70();
  put_value("NVALAPOSA", Value(22847.76));
  put_value("NVALAPOSE", Value(1903.98));
  put_value("CLIM13INSS", Value("1.903,98"));
  // The 13th-salary part above its limit is refused; Esc then leaves the row as it was.
  clear_box();
  device.type("20000\r3000\r\r\x1b");
  TestCell refused(1, 12, "I1_17", copy_area(table::income));
  DOGET(refused, false);
  EXPECT_EQ(last_box(), "O valor limite do 13ro é 1.903,98 confira o valor digitado");
  EXPECT_EQ(t.get("I1_17").as_number(), 0);
  EXPECT_EQ(t.get("I1_43").as_number(), 0);

  clear_box();
  device.type("20000\r1500\r");
  TestCell accepted(1, 12, "I1_17", copy_area(table::income));
  EXPECT_EQ(DOGET(accepted, false), TestCell::kExitKey);
  EXPECT_EQ(last_box(), "");
  EXPECT_EQ(t.get("I1_17").as_number(), 20000);
  EXPECT_EQ(t.get("I1_43").as_number(), 1500);
}

// The form stands on its labelled frame: each amount on the blank row under its label,
// inside the frame's borders, and the cells under the frame come back when it closes.
TEST_F(CellRules, ExemptRetirementFormShowsItsLabels) {
  copy_of(table::income);
  holder_of_70();
  put_value("NVALAPOSA", Value(24511.92));
  put_value("NVALAPOSE", Value(2112.00));
  std::string shown;
  term.set_after_key_hook([&](int key) {
    if (key != K_F9) return key;
    shown = term.dump(5, 23, 10, 53);
    return 0;
  });
  device.type("20000\r");
  device.keys({K_F9});  // the picture as the second amount is asked
  device.type("1500\r");
  TestCell cell(1, 12, "I1_17", copy_area(table::income));
  EXPECT_EQ(DOGET(cell, false), TestCell::kExitKey);
  term.set_after_key_hook({});
  EXPECT_EQ(shown, R"(
┌─────────────────────────────┐
│   Valor da Aposentadoria    │
│         20.000,00           │
│   Valor do Decimo Terceiro  │
│                             │
└─────────────────────────────┘)");
  EXPECT_EQ(term.dump(6, 23, 6, 53).find("Valor da Aposentadoria"), std::string::npos);
}

// The holder's exempt part is held to the year's limit over all his rows: the excess of a
// second row becomes a taxable row of its own when the user agrees.
TEST_F(CellRules, ExemptRetirementAboveTheYearsLimitMovesTheExcessToATaxableRow) {
  dbf::Table& t = copy_of(table::income);
  holder_of_70();
  put_value("NVALAPOSA", Value(24511.92));
  put_value("NVALAPOSE", Value(2112.00));
  ASSERT_TRUE(t.put("I1_1", Value("J")));
  ASSERT_TRUE(t.put("I1_17", Value(20000.0)));
  ASSERT_TRUE(t.append_blank());
  ASSERT_TRUE(t.put("I1_1", Value("J")));
  ASSERT_TRUE(t.put("I1_2", Value("FONTE B")));
  t.unlock();
  const std::int64_t edited = t.recno();
  clear_box();
  device.type("5000\r\r\r");  // both amounts, then Yes to moving the excess
  TestCell cell(1, 12, "I1_17", copy_area(table::income));
  EXPECT_EQ(DOGET(cell, false), TestCell::kExitKey);
  EXPECT_TRUE(last_box().starts_with("O limite para esse ano é de R$ 24.511,92 e o excedente"))
      << last_box();
  EXPECT_EQ(t.record_count(), 3);
  t.go_to(edited);
  EXPECT_NEAR(t.get("I1_17").as_number(), 4511.92, 1e-6);
  t.go_to(3);
  EXPECT_NEAR(t.get("I1_4").as_number(), 488.08, 1e-6);
  EXPECT_EQ(ALLTRIM(t.get("I1_2").as_text()), "FONTE B");
  EXPECT_GE(cell.repainted_all, 1);
}

// Someone under 65 cannot use the exempt part: the row keeps nothing of what was typed.
TEST_F(CellRules, ExemptRetirementOfAHolderUnder65IsCleared) {
  dbf::Table& t = copy_of(table::income);
  put_value(var::CPF, Value("52998224725"));
  put_value(var::NASCIMENTO, Value(make_date(1980, 3, 10)));
  put_value(var::CANOANTER, Value("23"));
  put_value("NVALAPOSA", Value(22847.76));
  put_value("NVALAPOSE", Value(1903.98));
  ASSERT_TRUE(t.put("I1_1", Value("J")));
  clear_box();
  device.type("1000\r\r\r");
  TestCell cell(1, 12, "I1_17", copy_area(table::income));
  DOGET(cell, false);
  EXPECT_EQ(last_box(), "O contribuinte tem menos de 65 anos\r\ne não pode usar desse benefício!");
  EXPECT_EQ(t.get("I1_17").as_number(), 0);
}

TEST_F(CellRules, FormOnTheNewRowPositionFillsANewRow) {
  dbf::Table& t = copy_of(table::income);
  holder_of_70();
  put_value("NVALAPOSA", Value(22847.76));
  put_value("NVALAPOSE", Value(1903.98));
  t.go_bottom();
  t.skip();  // the new-row position
  TestCell cell(1, 12, "I1_17", copy_area(table::income));
  cell.phantom_ = true;
  device.type("1000\r100\r");
  DOGET(cell, true);
  EXPECT_EQ(cell.appended, 1);
  EXPECT_EQ(t.record_count(), 2);
  EXPECT_EQ(t.get("I1_17").as_number(), 1000);
  EXPECT_EQ(t.get("I1_43").as_number(), 100);
}

TEST_F(CellRules, BeneficiaryFormEditsWhatTheAnswersEnable) {
  dbf::Table& t = copy_of(table::dependants);
  put_value(var::OPCIR_1, Value(42));
  put_value(var::CPF, Value("11144477735"));
  ASSERT_TRUE(t.put("CODIDEPEN", Value(99)));
  ASSERT_TRUE(t.put("TIT_DEPE", Value("T")));
  ASSERT_TRUE(t.put("LIVROAL", Value("L-1")));
  // Name, birth date, code and mark as they are; the deed answered with a wrong letter,
  // then "N": its fields are skipped; the court decision "N" ends the form.
  clear_box();
  device.type("MARIA\r\r\r\rX\r\rN\rN\r");
  TestCell cell(3, 2, "NOMEDEPEN", copy_area(table::dependants));
  EXPECT_EQ(DOGET(cell, false), 0);  // the form wrote the row; the cell input is not read
  EXPECT_EQ(last_box(), "Informe com 'S'(Sim) ou 'N'(Não) ");
  EXPECT_EQ(ALLTRIM(t.get("NOMEDEPEN").as_text()), "MARIA");
  EXPECT_EQ(t.get("CPFRESPON").as_text(), "11144477735");  // the holder is responsible
  EXPECT_EQ(t.get("ESCRPAL").as_text(), "N");
  EXPECT_EQ(t.get("DEJUDAL").as_text(), "N");
  EXPECT_EQ(ALLTRIM(t.get("LIVROAL").as_text()), "L-1");
  EXPECT_EQ(cell.repainted_all, 1);
}

}  // namespace
}  // namespace kv
