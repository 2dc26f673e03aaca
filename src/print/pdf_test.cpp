// The print file laid out as sheets and rendered to PDF: what a PDF reader extracts is
// the print file's text page by page, the page count follows the form feeds and full
// sheets, and the font draws every character of the code page.
#include "print/pdf.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "print/device.h"
#include "print/print_test_support.h"
#include "rt/runtime.h"
#include "rt/text.h"

namespace kv {
namespace {

std::string texts(const PrintLine& line) {
  std::string s;
  for (const PrintRun& r : line) s += "[" + r.text + "]";
  return s;
}

TEST(PrintLayout, SheetsLinesAndRuns) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::vector<std::string>> sheets;  // runs of each line, "[...]" each
  };
  const Case cases[] = {
      {"lines end at CR LF", "ab\r\ncd", {{"[ab]", "[cd]"}}},
      {"the text before a form feed stays on its page",
       "ab\r\ncd\x0C\ref",
       {{"[ab]", "[cd]"}, {"[ef]"}}},
      {"text before a pitch byte is printed",
       "ab\x0F"
       "cd\x12"
       "e",
       {{"[ab][cd][e]"}}},
      {"a lone CR overprints", "abc\r _", {{"[abc][ _]"}}},
      {"a final page break makes no blank sheet", "ab\x0C\r", {{"[ab]"}}},
      {"a page break in the middle keeps an empty sheet", "a\x0C\r\x0C\rb", {{"[a]"}, {}, {"[b]"}}},
      {"other control bytes are blanks",
       "a\x01"
       "b",
       {{"[a b]"}}},
  };
  for (const Case& c : cases) {
    const auto sheets = layout_print_file(c.bytes);
    std::vector<std::vector<std::string>> got;
    for (const PrintSheet& s : sheets) {
      got.emplace_back();
      for (const PrintLine& l : s) got.back().push_back(texts(l));
    }
    EXPECT_EQ(got, c.sheets) << c.what;
  }
}

TEST(PrintLayout, PitchPlacesTheColumns) {
  const auto sheets = layout_print_file(
      "ab\x0F"
      "cd\r\nx\r\n"
      "\x12"
      "yz");
  ASSERT_EQ(sheets.size(), 1u);
  const PrintSheet& s = sheets[0];
  ASSERT_EQ(s.size(), 3u);
  // The condensed run starts where the normal text ended; the pitch holds on the next line.
  ASSERT_EQ(s[0].size(), 2u);
  EXPECT_FALSE(s[0][0].condensed);
  EXPECT_TRUE(s[0][1].condensed);
  EXPECT_DOUBLE_EQ(s[0][1].x, 2 * kNormalAdvance);
  EXPECT_TRUE(s[1][0].condensed);
  EXPECT_FALSE(s[2][0].condensed);
}

TEST(PrintLayout, AFullSheetGoesOnOnTheNext) {
  std::string bytes;
  for (int i = 0; i < kLinesPerSheet; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  // A form feed right after a full sheet starts no empty one.
  EXPECT_EQ(layout_print_file(bytes + "\x0C\rnext").size(), 2u);
  EXPECT_EQ(layout_print_file(bytes + "more\r\nmore").size(), 2u);
  EXPECT_EQ(layout_print_file(bytes + bytes + "x").size(), 3u);
}

TEST(PrintPdf, TheFontDrawsEveryCharacterOfTheCodePage) {
  EXPECT_EQ(bytes_without_glyph(), std::vector<unsigned char>{});
}

TEST(PrintPdf, ReadBackEqualsThePrintFilePageByPage) {
  ScopedRuntime scoped;
  PrintDevice d;
  d.open_in_memory();
  // Page 1: a framed heading with accents, columns of figures, a condensed line.
  d.print_at(0, 0, "\xDA" + std::string(30, '\xC4') + "\xBF");
  d.print_at(1, 0, "\xB3" + PADR(cp850(" Declaração de Ajuste Anual"), 30) + "\xB3");
  d.print_at(2, 0, "\xC0" + std::string(30, '\xC4') + "\xD9");
  d.print_at(4, 2, cp850("Rendimentos tributáveis"));
  d.print_at(4, 60, "123.456,78");
  d.print_at(5, 2, cp850("Imposto devido ÷ ±"));
  d.print_at(5, 63, "9.876,54");
  d.print_at(7, 0, "\x0F");
  d.print_at(7, 1, "CONDENSADO " + std::string(110, '=') + " FIM");
  d.print_at(8, 0,
             "\x12"
             "Normal again");
  // Page 2 by a write above the current row; page 3 overflows onto a fourth sheet.
  d.print_at(3, 10, cp850("Página 2 ░▒▓█"));
  d.eject();
  for (int row = 0; row < kLinesPerSheet + 4; ++row)
    d.print_at(row, 0, "linha " + std::to_string(row));
  d.eject();
  const std::string bytes = d.bytes();

  const std::string pdf = (scoped.folder() / "NAO-DOS.PDF").string();
  ASSERT_TRUE(render_pdf(bytes, pdf));
  EXPECT_EQ(test::pdf_page_count(pdf), 4);
  auto expected = test::print_file_pages(bytes);
  // The overflowing page is two sheets on paper.
  ASSERT_EQ(expected.size(), 3u);
  std::vector<std::string> rest(expected[2].begin() + kLinesPerSheet, expected[2].end());
  expected[2].resize(kLinesPerSheet);
  expected.push_back(rest);
  EXPECT_EQ(test::pdf_pages(pdf), expected);
}

// Where the PDF reader finds each word: its left edge and top, in points.
std::map<std::string, std::pair<double, double>> word_boxes(const std::string& pdf) {
  sys::RunOptions o;
  o.capture = true;
  const auto r = sys::run_program({"pdftotext", "-bbox", pdf, "-"}, o);
  std::map<std::string, std::pair<double, double>> boxes;
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]+)</word>)re");
  for (std::sregex_iterator i(r.output.begin(), r.output.end(), word), end; i != end; ++i)
    boxes[(*i)[3]] = {std::stod((*i)[1]), std::stod((*i)[2])};
  return boxes;
}

TEST(PrintPdf, ColumnsAtTenOrSeventeenPerInchAndSixLinesPerInchOnA4) {
  ScopedRuntime scoped;
  PrintDevice d;
  d.open_in_memory();
  d.print_at(0, 0, "Topo");
  d.print_at(0, 60, "Coluna60");
  d.print_at(5, 0, "\x0F" + std::string(100, ' ') + "Condensado100");
  const std::string pdf = (scoped.folder() / "g.pdf").string();
  ASSERT_TRUE(render_pdf(d.bytes(), pdf));
  const auto boxes = word_boxes(pdf);
  ASSERT_TRUE(boxes.contains("Topo") && boxes.contains("Coluna60") &&
              boxes.contains("Condensado100"));
  EXPECT_NEAR(boxes.at("Topo").first, kLeftMargin, 0.01);
  EXPECT_NEAR(boxes.at("Coluna60").first, kLeftMargin + 60 * 7.2, 0.01);
  EXPECT_NEAR(boxes.at("Condensado100").first, kLeftMargin + 100 * 72.0 / 17, 0.01);
  EXPECT_NEAR(boxes.at("Condensado100").second - boxes.at("Topo").second, 5 * 12.0, 0.01);
  sys::RunOptions o;
  o.capture = true;
  EXPECT_NE(sys::run_program({"pdfinfo", pdf}, o).output.find("595.28 x 841.89 pts (A4)"),
            std::string::npos);
}

TEST(PrintPdf, AFolderThatCannotHoldTheDocumentIsSaid) {
  ScopedRuntime scoped;
  const auto r = render_pdf("x", (scoped.folder() / "none" / "a.pdf").string());
  ASSERT_FALSE(r);
  EXPECT_NE(r.message().find("a.pdf"), std::string::npos);
}

}  // namespace
}  // namespace kv
