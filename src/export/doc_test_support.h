// Test fixture of the declaration document's sections: the tax engine's open declaration
// with the heirs' shares copy and a country table, an empty document buffer, and the
// checks every section test makes: the text written, shown one tag a line and compared
// with an expected file under tests/export/expected/ (rewritten from the text when
// KV_UPDATE_EXPECTED=1), and well-formed once wrapped in a root element.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "dbf/table.h"
#include "export/document.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "tax/tax_test_support.h"

namespace kv::testing {

// The document's text with a line break after every tag, so a difference shows as lines.
inline std::string tags(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '>') out += '\n';
  }
  return out;
}

struct DocFixture : TaxFixture {
  DocFixture() {
    dbf::Error error;
    const std::string heirs = native_path(copy_file(20) + ".DBF");
    EXPECT_TRUE(dbf::Table::create(heirs, table_structure(table::heir_shares)->fields, error))
        << error.message;
    EXPECT_TRUE(decl->open_copy(20));
    ship_table("TABPAIS");
    std::unique_ptr<dbf::Table> countries =
        dbf::Table::open((shipped / "TABPAIS.DBF").string(), dbf::Mode::exclusive, error);
    EXPECT_TRUE(countries) << error.message;
    for (const auto& [code, name] : {std::pair{"105", "Brasil"}, std::pair{"249", "Estados Unidos"},
                                     std::pair{"063", "Argentina"}}) {
      EXPECT_TRUE(countries->append_blank());
      EXPECT_TRUE(countries->put("CODPAIS", Value(code)));
      EXPECT_TRUE(countries->put("NOMPAIS", Value(name)));
      EXPECT_TRUE(countries->commit());
    }
    reset_export_work();
  }

  // What the sections appended (the program's code page 850), as UTF-8.
  std::string written() const { return utf8_from_cp850(export_work().TXTDECL); }

  // The text parsed inside a root element; false (and the parser's reason) when it is not
  // well-formed.
  ::testing::AssertionResult parse(pugi::xml_document& d) const {
    const std::string text = "<documento>" + written() + "</documento>";
    const pugi::xml_parse_result r = d.load_buffer(text.data(), text.size());
    if (r) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.description() << " at " << r.offset << ": "
                                         << text.substr(std::size_t(r.offset), 80);
  }
  ::testing::AssertionResult well_formed() const {
    pugi::xml_document d;
    return parse(d);
  }

  // Compares the text written, one tag a line, with the expected file of that name.
  void matches_expected(const std::string& name) const {
    const std::string file = std::string(KV_SOURCE_DIR) + "/tests/export/expected/" + name;
    const std::string actual = tags(written());
    const char* update = std::getenv("KV_UPDATE_EXPECTED");
    if (update && std::string(update) == "1") {
      std::ofstream(file, std::ios::binary) << actual;
      return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "missing expected file " << file;
    const std::string expected((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(actual, expected) << name;
  }
};

}  // namespace kv::testing
