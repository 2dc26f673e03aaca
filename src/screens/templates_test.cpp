// Page templates on the memory terminal: each template variant is drawn and the screen is
// compared with its expected picture in tests/pages/golden (KV_UPDATE_GOLDEN=1 writes the
// pictures again, to be read by eye before they are committed); the slot-text notation of
// the templates and the help lines.
#include "screens/templates.h"

#include "screens/gainpanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "screens/golden_test_support.h"
#include "toolkit/slots.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

// One template variant for the two tests that walk kCases: one compares its screen with the stored
// picture, the other measures its rows. A row added to the table is therefore covered by both and
// needs a picture of its own.
struct Case {
  // Names the expected picture and labels the failure messages, so it must be unique: two cases
  // with one name would be compared with the same picture.
  const char* name;
  // Passed to page_template and also used as the position read back from ALJ and ACJ, so it has to
  // stay within the 23 elements that SetUp gives those lists.
  int page;
  // Changes a freshly built TemplateContext. Whatever it leaves alone keeps its default, so an
  // empty body tests the page as it comes without any setting.
  std::function<void(TemplateContext&)> variant;
};

// Variants of one page differ only in the context. Page 5 with option 57, for instance, appears
// six times, told apart by final_estate, the sharing flags and the deeds.
const Case kCases[] = {
    {"p01_holder", 1, [](TemplateContext& c) { c.option = 11; }},
    {"p01_holder_accumulated", 1, [](TemplateContext& c) { c.option = 12; }},
    {"p01_dependants", 1, [](TemplateContext& c) { c.option = 13; }},
    {"p01_dependants_accumulated", 1, [](TemplateContext& c) { c.option = 14; }},
    {"p02_holder_individual", 2, [](TemplateContext& c) { c.option = 21, c.fill_mode = 1; }},
    {"p02_dependant_reverse", 2, [](TemplateContext& c) { c.option = 22, c.fill_mode = 4; }},
    {"p03_exclusive", 3, [](TemplateContext& c) { c.option = 32; }},
    {"p03_exempt", 3, [](TemplateContext& c) { c.option = 31; }},
    {"p04_dependants", 4, [](TemplateContext& c) { c.option = 41; }},
    {"p04_alimony", 4, [](TemplateContext& c) { c.option = 42; }},
    {"p04_payments", 4, [](TemplateContext& c) { c.option = 43; }},
    {"p04_donation_children", 4, [](TemplateContext& c) { c.option = 44; }},
    {"p04_donation_elderly", 4, [](TemplateContext& c) { c.option = 46; }},
    {"p04_heirs", 4, [](TemplateContext& c) { c.option = 45; }},
    {"p05_assets_debts", 5, [](TemplateContext& c) { c.option = 51; }},
    {"p05_spouse", 5, [](TemplateContext& c) { c.option = 56; }},
    {"p05_estate_not_final", 5, [](TemplateContext& c) { c.option = 57; }},
    {"p05_estate_not_final_additional", 5,
     [](TemplateContext& c) { c.option = 57, c.additional_sharing = true; }},
    {"p05_estate_final_court", 5, [](TemplateContext& c) { c.option = 57, c.final_estate = true; }},
    {"p05_estate_final_deed", 5,
     [](TemplateContext& c) { c.option = 57, c.final_estate = true, c.deed1 = true; }},
    {"p05_estate_final_additional", 5,
     [](TemplateContext& c) { c.option = 57, c.final_estate = c.additional_sharing = true; }},
    {"p05_estate_final_both", 5,
     [](TemplateContext& c) {
       // The chained assignment sets all three flags to true, and the commas make the whole line
       // one statement with the option.
       c.option = 57, c.final_estate = c.additional_sharing = c.both_sharings = true,
       c.deed2 = true;
     }},
    {"p05_departure", 5, [](TemplateContext& c) { c.option = 58; }},
    {"p06_identification", 6, [](TemplateContext&) {}},
    {"p06_one_rectification_quotas", 6,
     [](TemplateContext& c) { c.rectifying = true, c.rectifications = 1, c.quotas = true; }},
    {"p06_estate_two_rectifications", 6,
     [](TemplateContext& c) { c.final_estate = c.rectifying = true, c.rectifications = 2; }},
    {"p07_simplified", 7, [](TemplateContext& c) { c.simplified = true; }},
    {"p07_complete", 7, [](TemplateContext&) {}},
    {"p08_real_estate", 8, [](TemplateContext& c) { c.option = 81, c.gain_kind = 1; }},
    {"p08_real_estate_abroad", 8,
     [](TemplateContext& c) { c.option = 81, c.gain_kind = 1, c.lives_abroad = true; }},
    {"p08_movable_dependant", 8, [](TemplateContext& c) { c.option = 86, c.gain_kind = 2; }},
    {"p08_movable_abroad", 8,
     [](TemplateContext& c) { c.option = 82, c.gain_kind = 2, c.gain_abroad = true; }},
    {"p08_participation", 8, [](TemplateContext& c) { c.option = 83, c.gain_kind = 3; }},
    {"p08_currency", 8, [](TemplateContext& c) { c.option = 84, c.gain_kind = 5; }},
    {"p10_balance", 10, [](TemplateContext&) {}},
    {"p10_balance_estate", 10, [](TemplateContext& c) { c.final_estate = true; }},
    {"p11_office", 11, [](TemplateContext&) {}},
    {"p12_rural_cash_book", 12, [](TemplateContext&) {}},
    {"p12_rural_lcdpr", 12, [](TemplateContext& c) { c.entry_mode = 2; }},
    {"p12_rural_abroad", 12, [](TemplateContext& c) { c.rural_abroad = true; }},
    {"p13_rural_totals", 13, [](TemplateContext& c) { c.entry_mode = 1; }},
    {"p13_rural_lcdpr", 13, [](TemplateContext& c) { c.entry_mode = 2; }},
    {"p14_rural_result", 14, [](TemplateContext&) {}},
    {"p14_rural_result_abroad", 14,
     [](TemplateContext& c) { c.rural_abroad = true, c.dollar_text = "4,9876"; }},
    {"p15_herd", 15, [](TemplateContext&) {}},
    {"p16_rural_assets", 16, [](TemplateContext&) {}},
    {"p17_rural_debts", 17, [](TemplateContext&) {}},
    {"p20_notes_backdrop", 20, [](TemplateContext&) {}},
    {"p22_wide_assets", 22, [](TemplateContext&) {}},
    {"p22_wide_debts", 22, [](TemplateContext& c) { c.debts = true; }},
    {"p23_assets_only", 23, [](TemplateContext& c) { c.option = 23; }},
    {"p23_debts_only", 23, [](TemplateContext& c) { c.option = 23, c.debts = true; }},
};

class TemplatesTest : public test::ToolkitTest {
 protected:
  void SetUp() override {
    // The list is built inside the loop, so each name gets its own 23 zeros. The highest page in
    // kCases is 23, the last position that is read back.
    for (auto name : {"ALJ", "ACJ"}) put_value(name, Value::array(Array(23, Value(0))));
  }
};

TEST_F(TemplatesTest, EveryTemplateDrawsItsExpectedScreen) {
  for (const Case& c : kCases) {
    // The scroll covers the full screen, so nothing drawn earlier can get into the picture of this
    // case.
    term.scroll({0, 0, term::kRows - 1, term::kCols - 1});
    TemplateContext ctx;
    c.variant(ctx);
    const PageTemplate tpl = page_template(c.page, ctx);
    draw_template(tpl);
    FECHAJAN(3);  // closing gives the blank screen back: the next case starts clean
    // The picture is taken of this second drawing. A template that comes out right only the first
    // time, or a close that upsets the next opening, shows up as a difference.
    draw_template(tpl);
    // The dump puts a line break before each row and none after the last; the one added here ends
    // the picture with a complete line.
    const std::string screen = term.dump(0, 0, term::kRows - 1, term::kCols - 1) + "\n";
    test::expect_golden(c.name, screen);
    // Drawing must also record the window's place under its page number. These checks come before
    // the closing call, while the window is still open.
    EXPECT_EQ(list_number(var::ALJ, c.page), tpl.top) << c.name;
    EXPECT_EQ(list_number(var::ACJ, c.page), tpl.left) << c.name;
    FECHAJAN(3);
  }
}

// No row of a template is wider than the template: a longer row would lose its last cells
// (usually the right frame line) without anyone seeing it in the data.
TEST(TemplateRows, EveryRowFitsItsTemplate) {
  for (const Case& c : kCases) {
    TemplateContext ctx;
    c.variant(ctx);
    const PageTemplate tpl = page_template(c.page, ctx);
    for (const std::string& row : tpl.rows) {
      // The length has to be counted in CP850, where a character is one byte and fills one cell.
      // In UTF-8 a frame character such as │ takes three bytes and would make a correct row look
      // too long.
      const std::string bytes = cp850(row);
      // The comparison is for equality, so a row that is too short fails just as one that is too
      // long.
      EXPECT_EQ(static_cast<int>(bytes.size()), tpl.width) << c.name << ": " << row;
      if (tpl.width == 80 || tpl.width == 79 || tpl.width == 77) {
        // A framed row ends in a frame character or a blank, never in a cut label.
        const auto last = static_cast<unsigned char>(bytes.back());
        // In CP850 the four codes are │, ┐, ┘ and ┤, the pieces that can close a row on the right.
        // A row ending in ─ or ├ fails like one ending in a letter.
        EXPECT_TRUE(last == ' ' || last == 0xB3 || last == 0xBF || last == 0xD9 || last == 0xB4)
            << c.name << ": " << row;
      }
    }
  }
}

TEST(TemplateText, RunsAndColoursUseTheSlotMarkers) {
  // Frame characters take colour 2, labels colour 1, and a run of 77 frame lines is one
  // run-length marker with its count byte.
  PageTemplate tpl{.page = 3, .width = 80};
  // Three cells here and the 77 lines added next make exactly the 80 of the declared width.
  tpl.rows = {"│ab"};
  for (int i = 0; i < 77; ++i) tpl.rows[0] += "─";
  // The literal is split before "ab" because a hexadecimal escape takes every hex digit that
  // follows: \x01ab would be read as a single number. The expected bytes are 02 B3, 01 a b, then
  // 02 04, the count 77 and C4.
  EXPECT_EQ(template_text(tpl), std::string("\x02\xB3\x01"
                                            "ab\x02\x04") +
                                    char(77) + "\xC4");
}

// The corner pieces and the run fill 1 + 78 + 1 = 80 cells, the full width of the window, so the x
// must fall on the next row without a line break in the text. A run one cell short would leave the
// x on the first row.
TEST_F(TemplatesTest, ARunOf78FrameLinesTakes78Cells) {
  DEFINEJAN(3, 30, 31, 31, 2, 0, 3, 79, SLOT_PLAIN);
  ABREJAN(3);
  ESCRJAN(3, std::string("\x02\xC3\x04") + char(78) + "\xC4\xB4" + "x");
  EXPECT_EQ(
      term.dump(2, 0, 3, 79), "\n├" + [] {
        std::string s;
        for (int i = 0; i < 78; ++i) s += "─";
        return s;
      }() + "┤\nx");
}

TEST_F(TemplatesTest, HelpLinesFollowTheDeclaration) {
  struct HelpCase {
    std::function<void()> setup;
    // Kept as a function so that the line is built after setup has run; a plain string would be
    // built with the table, before any value is set.
    std::function<std::string()> line;
    std::string text;
  };
  // The values a setup stores are not put back, so they remain for the cases after it. The last 12
  // bytes are compared because à takes two in UTF-8: "LEÃO DEVIDO" is 11 characters but 12 bytes,
  // and "LEÃO PAGO" reaches the same length with two blanks. An unknown number, 99, gives an empty
  // line.
  const HelpCase cases[] = {
      {[] { put_value(var::USAPADRAO, Value("S")); }, [] { return help_line(7); },
       "Ctrl S=Muda para completo"},
      {[] { put_value(var::SO_REC, Value(true)); },
       [] { return help_line(12).substr(help_line(12).size() - 12); }, "LEÃO DEVIDO"},
      {[] { put_value(var::SO_REC, Value(false)); },
       [] { return help_line(12).substr(help_line(12).size() - 12); }, "LEÃO PAGO  "},
      {[] { put_value(var::TIPO_LANCA, Value(1)); }, [] { return rural_help_line(2); },
       "<Esc> Tela inicial Alt A ou Mouse no ª muda p/LCDPR<TAB/SHIFT+TAB>Avanca / Volta Pag "},
      {[] { put_value(var::CATVATUAL, Value("N")); }, [] { return rural_help_line(1); },
       "<Esc> Tela inicial <Tab> Apuração do Resultado"},
      {[] {}, [] { return help_line(99); }, ""},
  };
  for (const HelpCase& c : cases) {
    c.setup();
    EXPECT_EQ(c.line(), c.text);
  }
}

TEST_F(TemplatesTest, HelpLineGoesToTheStatusLine) {
  MRODAPE(11);
  EXPECT_NE(term.dump(term::kStatusLine, 0, term::kStatusLine, 79).find("TAB=Cálculo do Imposto"),
            std::string::npos);
  // The word passed in appears after "TAB=" in the line of keys.
  MRODA("Volta");
  EXPECT_NE(term.dump(term::kStatusLine, 0, term::kStatusLine, 79)
                .find("INS=Inclui DEL=Elimina TAB=Volta"),
            std::string::npos);
}

// The office page's two lines (its form, its findings and notes) are read whole on the
// status line of 80 columns, every key they name with what it does.
TEST_F(TemplatesTest, OfficePageHelpLinesFitTheStatusLine) {
  struct LineCase {
    int line;
    std::vector<std::string> said;
  };
  const LineCase cases[] = {
      {20,
       {"Ctrl Enter", "Ctrl J", "SENHA", "e-Ecac limitado", "Celular", "WhatsApp",
        "Alt V=mostra a senha"}},
      {18,
       {"Anote informações", "INS=Inclui", "ALT L=n linhas", "Ctrl Enter", "Ctrl J",
        "vai p/ erro"}},
  };
  for (const LineCase& c : cases) {
    MRODAPE(c.line);
    const std::string shown = term.dump(term::kStatusLine, 0, term::kStatusLine, 79);
    // Comparing the whole row proves that nothing was cut at column 79; the leading line break
    // comes from the dump.
    EXPECT_EQ(shown, "\n" + help_line(c.line)) << c.line;
    // The comparison above uses help_line on both sides and would not notice a key dropped from
    // the text itself; these phrases do.
    for (const std::string& words : c.said)
      EXPECT_NE(shown.find(words), std::string::npos) << c.line << ": " << words << " in " << shown;
  }
}

// The window of earlier years' values: its rows and its place by the gain's kind and by
// the brokerage and the part applied in another property.
TEST(EarlierYearsTemplate, RowsAndPlaceByGain) {
  // Each label is padded to 32 characters, which with the two frame columns gives the width of 34
  // checked below.
  const std::string title = "Valores de Anos Anteriores      ";
  const std::string received = "Recebido........                ";
  const std::string brokerage = "Corretagem......                ";
  const std::string applied = "Apl.Outro Imovel                ";
  struct Case {
    int kind;
    bool brokerage, reinvested;
    int top;
    std::vector<std::string> labels;
  };
  // With four rows the window starts one row higher: 15 with height 6 ends on row 20, the same
  // last row as three rows from 16 with height 5.
  const Case cases[] = {
      {1, false, false, 16, {title, received}},
      {1, true, false, 16, {title, received, brokerage}},
      {1, false, true, 16, {title, received, applied}},
      {1, true, true, 15, {title, received, brokerage, applied}},
      // Every other kind shows the brokerage row, never the one of another property.
      {2, false, true, 16, {title, received, brokerage}},
      {3, true, true, 16, {title, received, brokerage}},
  };
  for (const Case& c : cases) {
    const PageTemplate t = earlier_years_template(c.kind, c.brokerage, c.reinvested);
    // Message writes booleans as words, so the second case is traced as "1truefalse".
    SCOPED_TRACE(::testing::Message() << c.kind << c.brokerage << c.reinvested);
    EXPECT_EQ(t.rows, c.labels);
    EXPECT_EQ(t.page, 21);
    EXPECT_EQ(t.slot, 5);
    EXPECT_EQ(t.type, SLOT_BOX);
    EXPECT_EQ(t.top, c.top);
    EXPECT_EQ(t.left, 12);
    EXPECT_EQ(t.width, 34);
    // The slot covers its box: the text rows and the two rows of the frame.
    EXPECT_EQ(t.height, static_cast<int>(c.labels.size()) + 2);
  }
}

TEST(ReceiptWindowTemplate, RowsByEarlierYearsAndWhatIsAsked) {
  // Pads a label with blanks to the 32 cells inside the frame; a longer label would be cut.
  auto row = [](std::string label) {
    label.resize(32, ' ');
    return label;
  };
  // The parentheses matter: with braces the string would hold two characters, code 32 and a dash.
  const std::string dashes(32, '-');
  struct Case {
    ReceiptPanel panel;
    std::vector<std::string> labels;
  };
  // The earlier flags and the ask flags act separately. The last case has the brokerage row only
  // above the dashes, while the other property's row stands on both sides of them.
  const Case cases[] = {
      {{}, {row("Recebido atual.."), row("IR pago")}},
      {{.ask_brokerage = true, .ask_reinvestment = true},
       {row("Recebido atual.."), row("Corretagem......"), row("Apl.Outro Imovel"), row("IR pago")}},
      {{.earlier = true},
       {row("   Anos Anteriores "), row("Recebido........"), dashes, row("Recebido atual.."),
        row("IR pago")}},
      {{.earlier = true,
        .earlier_brokerage = true,
        .earlier_reinvestment = true,
        .ask_reinvestment = true},
       {row("   Anos Anteriores "), row("Recebido........"), row("Corretagem......"),
        row("Apl.Outro Imovel"), dashes, row("Recebido atual.."), row("Apl.Outro Imovel"),
        row("IR pago")}},
  };
  for (const Case& c : cases) {
    const PageTemplate t = receipt_window_template(c.panel);
    // The cases have 2, 4, 5 and 8 rows, so the count alone tells which one failed.
    SCOPED_TRACE(::testing::Message() << c.labels.size());
    EXPECT_EQ(t.rows, c.labels);
    EXPECT_EQ(t.page, 19);
    EXPECT_EQ(t.slot, 5);
    EXPECT_EQ(t.type, SLOT_BOX);
    EXPECT_EQ(t.top, 6);
    EXPECT_EQ(t.left, 2);
    EXPECT_EQ(t.width, 34);
    EXPECT_EQ(t.origin_rows, "ALJB");
    // Top stays at 6 and the window grows downwards: the longest case has 8 rows, so its height is
    // 10 and it ends on row 15.
    EXPECT_EQ(t.height, static_cast<int>(c.labels.size()) + 2);
  }
}

}  // namespace
}  // namespace kv
