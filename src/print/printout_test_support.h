// Test fixture of the printout's pages: a taxpayer folder with one taxpayer, loaded the
// way the print run loads him, the print device in memory, and the print file read back
// as paper shows it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/device.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/text.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv::test {

// The pages of a print file as paper shows them: a page ends at a form feed, a line at LF,
// CR returns to the first column (what follows overprints, and a blank leaves the
// character below it), the pitch bytes take no place. UTF-8 lines without trailing
// blanks; the blank lines at the end of a page are left out.
inline std::vector<std::vector<std::string>> paper(std::string_view bytes) {
  std::vector<std::vector<std::string>> pages(1, std::vector<std::string>(1));
  std::size_t col = 0;
  for (char ch : bytes) {
    auto& page = pages.back();
    if (ch == '\x0C') {
      pages.emplace_back(1);
      col = 0;
    } else if (ch == '\n') {
      page.emplace_back();
    } else if (ch == '\r') {
      col = 0;
    } else if (ch != '\x0F' && ch != '\x12') {
      std::string& line = page.back();
      if (line.size() <= col) line.resize(col + 1, ' ');
      if (ch != ' ') line[col] = ch;
      ++col;
    }
  }
  for (auto& page : pages) {
    for (std::string& line : page) line = utf8_from_cp850(RTRIM(line));
    while (!page.empty() && page.back().empty()) page.pop_back();
  }
  return pages;
}

// The texts of a job placed against the one before them on their line: no blank between
// them, or one over the other (the pitch bytes take no place; a label's ":" and a "%"
// sign stand against their value). Each as "page p, line r: <text> | <text>"; none for a
// sound layout.
inline std::vector<std::string> touching_columns(const std::vector<PrintDevice::Placed>& placed) {
  struct Span {
    int first, last;
    std::string text;
  };
  std::map<std::pair<int, int>, std::vector<Span>> lines;
  for (const PrintDevice::Placed& p : placed) {
    std::string text;
    for (char ch : p.text)
      if (ch != '\x0F' && ch != '\x12') text.push_back(ch);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::size_t last = text.find_last_not_of(' ');
    lines[{p.page, p.row}].push_back({p.col + static_cast<int>(first),
                                      p.col + static_cast<int>(last),
                                      text.substr(first, last - first + 1)});
  }
  std::vector<std::string> faults;
  for (auto& [at, spans] : lines) {
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
      const Span& before = spans[i - 1];
      const Span& next = spans[i];
      if (next.first <= before.last + 1 && before.text.back() != ':' && next.text[0] != '%')
        faults.push_back("page " + std::to_string(at.first) + ", line " +
                         std::to_string(at.second) + ": " + utf8_from_cp850(before.text) + " | " +
                         utf8_from_cp850(next.text));
    }
  }
  return faults;
}

// The lines of one page as one text, each line after a newline (as a raw string shows it).
inline std::string page_text(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n" + line;
  return out;
}

class PrintoutTest : public DeclarationFolderTest {
 protected:
  static constexpr const char* kCpf = "11144477735";

  PrintoutTest() {
    put_value("QUEIMP", Value(1));
    put_value("QUEPAG", Value(1));
  }

  // Appends a row to folder table n with the fields given (before the load).
  void add_row(int n, const std::vector<std::pair<const char*, Value>>& fields) {
    ASSERT_TRUE(ABERTURA(folder_area(n), true)) << n;
    ASSERT_TRUE(ADD_REC(5));
    for (const auto& [name, value] : fields) ASSERT_TRUE(areas.current()->put(name, value)) << name;
    areas.current()->unlock();
    areas.close(folder_area(n));
  }
  // A company-income row of the holder (before the load): the printout's figures are
  // computed from the rows, as the export computes them.
  void company_income(double gross, double withheld = 0) {
    add_row(2, {{"CPF", Value(kCpf)},
                {"I1_1", Value("J")},
                {"I1_11", Value("S")},
                {"I1_2", Value("EMPRESA LTDA")},
                {"I1_3", Value("11.222.333/0001-81")},
                {"I1_4", Value(gross)},
                {"I1_5", Value(withheld)}});
  }
  // Closes the loaded taxpayer and empties the folder's tables, for the next case.
  void reset() {
    decl_.reset();
    tables_.reset();
    for (int n : {1, 2, 3, 4, 5, 6, 9, 10, 20, 80}) {
      ASSERT_TRUE(ABERTURA(folder_area(n), true)) << n;
      ASSERT_TRUE(areas.current()->zap()) << n;
      areas.close(folder_area(n));
    }
  }
  // Loads the taxpayer for printing and starts an empty print file in memory, at the top
  // of a page of `lines` lines.
  void load(int lines = 60) {
    decl_.reset();
    tables_.reset();
    tables_.emplace();
    decl_.emplace(51);
    Notices notices;
    ASSERT_TRUE(load_for_print(kCpf, *tables_, notices));
    print_device().open_in_memory();
    print_device().keep_placements();
    loaded_ = true;
    set_dividing_lines("NAO DOS");
    page().nrolinhas = lines;
    page().qlin = 0;
  }
  std::vector<std::vector<std::string>> pages() const { return paper(print_device().bytes()); }
  // The first page, or the only one.
  std::vector<std::string> sheet() const { return pages().front(); }

  // Whatever a test printed, no column of its pages touches the next.
  void TearDown() override {
    if (loaded_) {
      EXPECT_EQ(touching_columns(print_device().placements()), std::vector<std::string>{});
    }
  }

  std::optional<BatchTables> tables_;
  std::optional<Declaration> decl_;
  bool loaded_ = false;
};

// A line with each text at its column (a later text over an earlier one), without the
// trailing blanks: how the expected lines state their layout.
inline std::string cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    const std::size_t at = static_cast<std::size_t>(col);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  }
  return RTRIM(line);
}

// The line of a page that starts (after its leading blanks) with the text; "" when none.
inline std::string line_starting(const std::vector<std::string>& lines, std::string_view text) {
  for (const std::string& line : lines)
    if (LTRIM(line).rfind(text, 0) == 0) return line;
  return {};
}

}  // namespace kv::test
