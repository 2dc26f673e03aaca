// What the import's tests share: fixture lines written from the layout table, a taxpayer
// folder whose tables and notes they read back, and one with an origin folder of
// authority files to import from.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "import/authority.h"
#include "import/layout.h"
#include "import/outcome.h"
#include "import/picklist.h"
#include "rt/text.h"
#include "workspace/declaration_test_support.h"

namespace kv::test {

namespace fs = std::filesystem;

using Fields = std::map<std::string, std::string>;

// The kinds written as texts (left-aligned, blank when not given).
inline bool text_like(FieldKind k) {
  return k == FieldKind::text || k == FieldKind::dos_text || k == FieldKind::digits ||
         k == FieldKind::cpf || k == FieldKind::document;
}

// A line of the record type written from its layout: each field given goes into its
// columns (numbers right-aligned with zeros, texts left-aligned); the numbers not given
// are zeros and the texts blanks, as the authority's program writes them.
inline std::string line_of(const RecordLayout* layout, const Fields& fields) {
  EXPECT_NE(layout, nullptr);
  if (!layout) return {};
  const std::string_view type = layout->type;
  int width = 2;
  for (const FieldLayout& f : layout->fields) width = std::max(width, f.last);
  // A record's type is its first two columns ("03D" is a dated "03").
  std::string line =
      PADR(type == kHeaderType ? std::string() : std::string(type.substr(0, 2)), width);
  for (const FieldLayout& f : layout->fields)
    if (!text_like(f.kind))
      line.replace(static_cast<std::size_t>(f.first - 1),
                   static_cast<std::size_t>(f.last - f.first + 1),
                   std::string(static_cast<std::size_t>(f.last - f.first + 1), '0'));
  for (const auto& [name, value] : fields) {
    const FieldLayout* field = nullptr;
    for (const FieldLayout& f : layout->fields)
      if (f.name == name) field = &f;
    EXPECT_NE(field, nullptr) << type << " " << name;
    if (!field) continue;
    const int w = (field->last < 0 ? width + field->last : field->last) - field->first + 1;
    const bool number = !text_like(field->kind);
    line.replace(static_cast<std::size_t>(field->first - 1), static_cast<std::size_t>(w),
                 number ? PADL(value, w, '0') : PADR(value, w));
  }
  return line;
}

inline std::string line_of(std::string_view type, const Fields& fields, bool companion = false) {
  return line_of(companion ? companion_layout(type) : declaration_layout(type), fields);
}

inline std::string cents(double v) { return std::to_string(static_cast<long long>(v * 100 + 0.5)); }

// The whole of a file, as bytes.
inline std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A taxpayer folder that an import writes into, read back as the table engine reads it.
class ImportTablesTest : public DeclarationFolderTest {
 protected:
  // Every field of folder table n's rows of the CPF, in the table's order.
  std::vector<std::map<std::string, Value>> rows_of(int n, const char* cpf) {
    std::vector<std::map<std::string, Value>> out;
    areas.close_all();
    EXPECT_TRUE(ABERTURA(folder_area(n), true)) << n;
    dbf::Table& t = *areas.current();
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1)) {
      if (t.get("CPF").as_text() != cpf) continue;
      std::map<std::string, Value> row;
      for (const dbf::Field& f : t.fields()) row[f.name] = t.get(f.name);
      out.push_back(row);
    }
    areas.close_all();
    return out;
  }
  // The bytes of every year table file of the folder.
  std::map<std::string, std::string> folder_files() {
    areas.close_all();
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(taxpayer))
      if (UPPER(e.path().extension().string()) == ".DBF")
        files[e.path().filename().string()] = read_all(e.path());
    return files;
  }
  // The notes of an import's outcome, one a line, as the user reads them.
  static std::string notes(const ImportOutcome& o) {
    std::string s;
    for (const std::string& n : o.notes) s += utf8_from_cp1252(n) + "\n";
    return s;
  }
};

class ImportFolderTest : public ImportTablesTest {
 protected:
  ImportFolderTest() { std::filesystem::create_directories(origin); }

  void write_file(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(origin / name, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  static std::string header(const char* year, const char* code = "2400") {
    return line_of(kHeaderType, {{"KIND", "IRPF"},
                                 {"EXERCICIO", year},
                                 {"CODE", code},
                                 {"RECIBO_1", "1234567890"},
                                 {"RECIBO_2", ""},
                                 {"RECIBO_3", "0987654321"}});
  }
  static std::string ident(const char* cpf, const char* name, const char* rectifying = "N") {
    return line_of("16", {{"CPF", cpf},
                          {"NOMECONTR", name},
                          {"ENDERECO", "RUA DAS FLORES"},
                          {"UF", "SP"},
                          {"NASCIMENTO", "15031980"},
                          {"QTD_QUOTA", "1"},
                          {"TELEFO", "00032345678"},
                          {"BANCO", "001"},
                          {"ACCOUNT", "00000012345"},
                          {"ACCOUNT_DIGIT", "6"},
                          {"RETIFICA", rectifying},
                          {"CDPRO", "010"},
                          {"CODAT", "02"}});
  }
  // Imports the files named, as marked rows of the pick list (the question answered no).
  ImportOutcome run(int kind, const std::vector<std::string>& names) {
    areas.close_all();
    std::vector<PickRow> rows;
    for (const std::string& n : names)
      rows.push_back(PickRow{.NOMEARQ = n, .ORIGEM = "IRPF ORIGI24"});
    ImportOutcome outcome = import_authority_files(origin.string(), kind, rows, no);
    areas.close_all();
    return outcome;
  }
  static bool no(const std::vector<std::string>&) { return false; }

  static constexpr const char* kAna = "11144477735";
  fs::path origin = root / "origem";
};

}  // namespace kv::test
