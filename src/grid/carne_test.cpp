// The fifth column of the carnê-leão grid in the fill modes that type dependants and
// social security together: what is stored for a typed value, the questions asked, and
// the split of the months.
#include "grid/carne.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/slots.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

ArrayRef months(const std::vector<std::string>& fifth = {}) {
  auto m = std::make_shared<Array>();
  for (int r = 0; r < 13; ++r) {
    Array row(8, Value(std::string(11, ' ')));
    if (std::size_t(r) < fifth.size()) row[4] = Value(fifth[std::size_t(r)]);
    m->push_back(Value::array(row));
  }
  return m;
}

class CarneTest : public test::ToolkitTest {
 protected:
  void SetUp() override {
    put_value(var::CAL_AUTO, Value(2));
    put_value("NVALDEPEN", Value::array({Value(189.59)}));
    put_value(var::I1_11, Value("S"));
  }
};

TEST_F(CarneTest, TypedValueAgainstTheDependantsDeduction) {
  struct Case {
    int dependants;
    double typed;
    std::vector<int> answers;  // keys answering the questions, in order
    double stored, social_security, deduction;
    const char* asked;  // the amount in the question, "" when none
  };
  const Case cases[] = {
      {2, 500, {K_RIGHT, K_ENTER}, 379.18, 0, 379.18, "120,82"},  // no: the cell takes D
      {2, 500, {K_ENTER}, 500, 120.82, 379.18, "120,82"},         // yes
      {2, 379.18, {}, 379.18, 0, 379.18, ""},                     // exactly D
      {0, 0, {}, 0, 0, 0, ""},                                    // nothing to ask
      {0, 100, {K_ENTER}, 100, 100, 0, "100,00"},
      {0, 100, {K_RIGHT, K_ENTER}, 0, 0, 0, "100,00"},
  };
  for (const Case& c : cases) {
    put_value(var::N_DEPEN, Value(c.dependants));
    put_value(var::CTEXT1, Value(""));
    for (int k : c.answers) device.key(k);
    const double stored = CONF_CARNE(months(), 3, 5, c.typed);
    EXPECT_NEAR(stored, c.stored, 0.001) << c.typed;
    EXPECT_NEAR((*array_value("APREV"))[2].as_number(), c.social_security, 0.001) << c.typed;
    EXPECT_NEAR((*array_value("ADEP"))[2].as_number(), c.deduction, 0.001) << c.typed;
    const std::string asked = text_value(var::CTEXT1);
    if (*c.asked) {
      EXPECT_NE(asked.find(c.asked), std::string::npos) << asked;
    } else {
      EXPECT_EQ(asked, "");
    }
    EXPECT_TRUE(device.script_done());
  }
}

TEST_F(CarneTest, OtherColumnsAndModesKeepTheTypedValue) {
  put_value(var::N_DEPEN, Value(2));
  EXPECT_EQ(CONF_CARNE(months(), 1, 4, 500), 500);
  put_value(var::CAL_AUTO, Value(1));
  EXPECT_EQ(CONF_CARNE(months(), 1, 5, 500), 500);
}

TEST_F(CarneTest, DependantsGridKeepsTheCellsValue) {
  put_value(var::N_DEPEN, Value(1));
  put_value(var::I1_11, Value("N"));
  device.key(K_ENTER);  // the message
  EXPECT_EQ(CONF_CARNE(months({"", "", "     250,00"}), 3, 5, 999), 250);
}

TEST_F(CarneTest, StoredMonthsAreSplitAndSummed) {
  put_value(var::N_DEPEN, Value(1));
  APREVID(months({"     189,59", "   1.189,59", "      50,00"}));
  EXPECT_NEAR(number_value("NTOTDEP"), 189.59 * 2, 0.001);
  EXPECT_NEAR(number_value(var::CARNEINSS), 1000 + 50, 0.001);
}

// Switching between paid and due leaves the page's template alone: the grid's headers of
// columns 6 and 7 tell which counts, so nothing is written over the header row the grid
// draws inside the page's frame.
TEST_F(CarneTest, PaidOrDueLeavesTheGridsHeaderRowAlone) {
  DEFINEJAN(3, 0x1F, 0x1F, 0x1F, 1, 0, 23, 79, SLOT_PLAIN);  // the page's frame
  ABREJAN(3);
  const std::string header =
      cp850("│Mês       Pes.Física  Exterior    Livro Caixa Dep+Pre+Pen LEAO PAGO *         │");
  term.write(6, 0, header);
  const std::string before = term.dump(6, 0, 6, 79);
  for (bool paid : {true, false}) {
    put_value(var::SO_REC, Value(paid));
    device.key(K_ENTER);  // the notice
    const std::vector<std::string> heads = MUDA_LEAO();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(term.dump(6, 0, 6, 79), before) << paid;
  }
}

}  // namespace
}  // namespace kv
