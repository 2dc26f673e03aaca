// Auxiliary frames on the memory terminal: each frame is drawn and compared with its
// expected picture in tests/pages/golden (KV_UPDATE_GOLDEN=1 writes them again); a number
// without a frame changes nothing but the current number; the dollar converter follows
// the cursor.
#include "screens/frames.h"

#include <gtest/gtest.h>

#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "screens/golden_test_support.h"
#include "toolkit/slots.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

// Checks frame templates both as pictures and as data. One test draws each entry of the table
// below, dumps the whole screen and compares it with a stored dump; the others look at the rows,
// the position or the current number that come back. Templates read named values while they are
// built, so a test must put those values before it calls frame_template. The fixture supplies the
// origin tables that drawing writes into.
struct FrameCase {
  const char* name;
  int function;
  int frame;
  int variant;
};

// `name` is also the stem of the golden file, so a new entry needs that file before the test can
// pass. What `variant` selects depends on the frame: for frame 9 of kMtela5 it is the gain kind.
// The receipts box (kMtela2, 7) and the dollar converter (kMtela1, 11) have tests of their own
// below.
const FrameCase kFrames[] = {
    {"f1_01_income_detail", kMtela1, 1, 1}, {"f1_03_cpf_change", kMtela1, 3, 1},
    {"f1_03_cpf_transfer", kMtela1, 3, 2},  {"f1_03_cpf_estate", kMtela1, 3, 3},
    {"f1_04_folders", kMtela1, 4, 1},       {"f1_04_folders_transfer", kMtela1, 4, 2},
    {"f1_07_simulator", kMtela1, 7, 0},     {"f2_02_selic", kMtela2, 2, 0},
    {"f2_03_rural_third", kMtela2, 3, 0},   {"f2_04_accountants", kMtela2, 4, 0},
    {"f2_05_exempt_gains", kMtela2, 5, 0},  {"f2_06_fees", kMtela2, 6, 0},
    {"f2_08_access", kMtela2, 8, 0},        {"f2_09_status_filter", kMtela2, 9, 1},
    {"f2_09_date_filter", kMtela2, 9, 2},   {"f2_10_alimony", kMtela2, 10, 0},
    {"f2_11_retirement", kMtela2, 11, 0},   {"f3_02_postings", kMtela3, 2, 0},
    {"f3_03_taxpayer", kMtela3, 3, 0},      {"f3_04_collection", kMtela3, 4, 0},
    {"f3_05_slip", kMtela3, 5, 0},          {"f3_06_mail_settings", kMtela3, 6, 0},
    {"f3_07_mail", kMtela3, 7, 0},          {"f3_08_details", kMtela3, 8, 0},
    {"f5_06_expenses", kMtela5, 6, 0},      {"f5_09_gain_real_estate", kMtela5, 9, 1},
    {"f5_09_gain_movable", kMtela5, 9, 2},  {"f5_09_gain_participation", kMtela5, 9, 3},
    {"f5_09_gain_currency", kMtela5, 9, 5}, {"fd_01_darf", kTeldarf, 1, 0},
    {"fd_01_darf_gain", kTeldarf, 1, 3},    {"fd_02_dependant", kTeldarf, 2, 0},
    {"fd_03_quotas", kTeldarf, 3, 0},
};

class FramesTest : public test::ToolkitTest {
 protected:
  // Drawing stores a frame's origin under its number, so the tables must exist first; 23 entries
  // cover the highest number drawn here, 11.
  void SetUp() override {
    for (auto name : {"ALJ", "ACJ", "ALJA", "ACJA"})
      put_value(name, Value::array(Array(23, Value(0))));
  }
};

TEST_F(FramesTest, EveryFrameDrawsItsExpectedScreen) {
  for (const FrameCase& c : kFrames) {
    const PageTemplate t = frame_template(c.function, c.frame, c.variant);
    ASSERT_FALSE(t.rows.empty()) << c.name;
    draw_template(t);
    // The dump has to be taken before FECHAJAN closes the frame's slot. The added newline belongs
    // to the stored file, which is compared byte for byte.
    const std::string screen = term.dump(0, 0, term::kRows - 1, term::kCols - 1) + "\n";
    FECHAJAN(t.slot);
    test::expect_golden(c.name, screen);
    // Read after the close: the origin written by the drawing must outlast the frame.
    EXPECT_EQ(list_number(t.origin_rows, c.frame), t.top) << c.name;
    EXPECT_EQ(list_number(t.origin_cols, c.frame), t.left) << c.name;
  }
}

TEST_F(FramesTest, IncomeDetailFormHasTheRowsOfItsScreen) {
  struct Case {
    int screen;
    int option;
    size_t rows;
    const char* last;
  };
  for (const Case& c : {Case{1, 11, 19, " Descrição Outros"}, Case{2, 13, 20, " CPF dependente"},
                        Case{20, 12, 8, " Imposto Devido"}, Case{20, 14, 9, " CPF dependente"}}) {
    // OPCIR_1 shapes the form together with the screen: screen 20 gives 8 rows for option 12 and 9
    // for option 14.
    put_value(var::OPCIR_1, Value(c.option));
    const PageTemplate t = frame_template(kMtela1, 1, c.screen);
    ASSERT_EQ(t.rows.size(), c.rows) << c.screen;
    EXPECT_EQ(TRIM(t.rows.back()), TRIM(std::string(c.last))) << c.screen;
    // Values stand at columns 17 and 48 of the text: the second label starts at 31.
    EXPECT_EQ(t.rows[1].substr(0, 12), " Rendimentos");
    EXPECT_EQ(t.rows[1].substr(31, 7), " Previd");
  }
}

TEST_F(FramesTest, GainFormFollowsTheSaleAndTheAcquirers) {
  auto row_with = [](const PageTemplate& t, std::string_view text) {
    for (const std::string& row : t.rows)
      if (row.find(text) != std::string::npos) return row;
    return std::string();
  };
  // Without a sale date the base year; with one, the sale's year.
  EXPECT_NE(row_with(frame_template(kMtela5, 9, 1), "Valor da alienação em").find("em  2023 "),
            std::string::npos);
  put_value(var::DATA_ALI, Value(make_date(2022, 7, 15)));
  EXPECT_NE(row_with(frame_template(kMtela5, 9, 1), "Valor da alienação em").find("em  2022 "),
            std::string::npos);
  // Several acquirers change the heading of their list.
  put_value("MAISDE1", Value("S"));
  // substr counts bytes: the box sign takes 3 in UTF-8 and the 22 characters after it one each, 25
  // in all.
  EXPECT_EQ(frame_template(kMtela5, 9, 1).rows[5].substr(0, 25), "├CPF/CNPJ,Adquirentes, ");
  // A movable asset abroad has its own form, in dollars; kind 0 draws nothing.
  put_value(var::BEMBRASIL, Value("N"));
  EXPECT_FALSE(row_with(frame_template(kMtela5, 9, 2), "Valor alienação US$").empty());
  EXPECT_TRUE(frame_template(kMtela5, 9, 0).rows.empty());
}

TEST_F(FramesTest, ReceiptsBoxShowsTheLastTwoReceipts) {
  put_value(var::CPF, Value("52998224725"));
  put_value("RECIBOATE", Value("1111111111"));
  put_value("RECIBOANT", Value("2222222222"));
  put_value(var::RECIBOATU, Value(""));
  auto rows = frame_template(kMtela2, 7, 0).rows;
  EXPECT_EQ(TRIM(rows[0]), "CPF:    529.982.247-25");
  EXPECT_EQ(TRIM(rows[2]), "Recibo 2022:1111111111");
  EXPECT_EQ(TRIM(rows[3]), "Recibo 2023:2222222222");
  // RECIBOATU takes row 3 and pushes RECIBOANT up to row 2, so RECIBOATE drops out and both year
  // labels move on by one.
  put_value(var::RECIBOATU, Value("3333333333"));
  rows = frame_template(kMtela2, 7, 0).rows;
  EXPECT_EQ(TRIM(rows[2]), "Recibo 2023:2222222222");
  EXPECT_EQ(TRIM(rows[3]), "Recibo 2024:3333333333");
}

TEST_F(FramesTest, ANumberWithoutAFrameOnlyBecomesCurrent) {
  term.write(5, 5, "x");
  const std::string before = term.dump();
  MTELA1(8);
  EXPECT_EQ(int_value("NTA"), 8);
  // Set back to 1 so that the second 8 can only come from MTELA5.
  put_value("NTA", Value(1));
  MTELA5(8);
  EXPECT_EQ(int_value("NTA"), 8);
  EXPECT_EQ(term.dump(), before);
}

TEST_F(FramesTest, DollarConverterStandsBesideTheCursor) {
  struct Case {
    int row, col, top, left;
  };
  // With the cursor on row 20 the box starts above it, at 14; on row 5 it starts just below, at 6.
  // Columns 10 and 30 give 0 and 10.
  for (const Case& c : {Case{20, 10, 14, 0}, Case{5, 30, 6, 10}}) {
    const PageTemplate t = frame_template(kMtela1, 11, 0, c.row, c.col);
    EXPECT_EQ(t.top, c.top);
    EXPECT_EQ(t.left, c.left);
  }
}

TEST_F(FramesTest, DarfFramesMakeTheirNumberCurrentInBothTables) {
  TELDARF(2);
  EXPECT_EQ(int_value(var::NT), 2);
  EXPECT_EQ(int_value("NTA"), 2);
  EXPECT_EQ(list_number(var::ALJA, 2), 9);
  EXPECT_EQ(list_number(var::ACJA, 2), 20);
}

}  // namespace
}  // namespace kv
