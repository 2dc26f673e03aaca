// Helpers of the printer tests: running the PDF tools of the machine and reading a print
// file the way a reader of paper does, page by page, independently of the renderer.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "rt/text.h"
#include "sys/process.h"

namespace kv::test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A line with its runs of blanks made one and its edges trimmed: how the columns of a
// line compare between the print file and the text a PDF reader extracts.
inline std::string words_of(std::string_view line) {
  std::string out;
  bool blank = false;
  for (char ch : line) {
    if (ch == ' ' || ch == '\t') {
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(ch);
  }
  return out;
}

// Pages of UTF-8 text lines (blank lines left out) of a print file: a page ends at a form
// feed, lines at LF; CR and the pitch bytes print nothing.
inline std::vector<std::vector<std::string>> print_file_pages(std::string_view bytes) {
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  auto end_line = [&] {
    if (std::string w = words_of(utf8_from_cp850(line)); !w.empty()) pages.back().push_back(w);
    line.clear();
  };
  for (char ch : bytes) {
    if (ch == '\x0C') {
      end_line();
      pages.emplace_back();
    } else if (ch == '\n') {
      end_line();
    } else if (ch != '\r' && ch != '\x0F' && ch != '\x12') {
      line.push_back(ch);
    }
  }
  end_line();
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

// The text of a PDF as pdftotext reads it, in the same form.
inline std::vector<std::vector<std::string>> pdf_pages(const std::string& pdf) {
  sys::RunOptions o;
  o.capture = true;
  const auto r = sys::run_program({"pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"}, o);
  EXPECT_EQ(r.status, sys::RunStatus::finished) << r.error;
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    for (std::size_t ff; (ff = line.find('\f')) != std::string::npos;) {
      if (std::string w = words_of(line.substr(0, ff)); !w.empty()) pages.back().push_back(w);
      pages.emplace_back();
      line.erase(0, ff + 1);
    }
    if (std::string w = words_of(line); !w.empty()) pages.back().push_back(w);
  }
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();  // after the last page's \f
  return pages;
}

inline int pdf_page_count(const std::string& pdf) {
  sys::RunOptions o;
  o.capture = true;
  const auto r = sys::run_program({"pdfinfo", pdf}, o);
  const auto at = r.output.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(r.output.substr(at + 6));
}

}  // namespace kv::test
