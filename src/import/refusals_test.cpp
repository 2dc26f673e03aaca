// The imports' refusals in the user's words: every field of every file they read is
// named by a label of its own, as the form or the file's layout shows it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "import/asset_list.h"
#include "import/layout.h"
#include "import/lcdpr_import.h"
#include "import/outside_files.h"
#include "import/payroll.h"

namespace kv {
namespace {

// A label that shows the reader's own name: empty, with the underscore of a field name,
// or the name itself where it is not one of the words the forms print as they are.
bool internal_looking(std::string_view name, std::string_view label) {
  static const std::set<std::string_view> words = {"CPF",     "CEP",   "UF",   "NIRF",
                                                   "RENAVAM", "CAEPF", "CAFIR"};
  return label.empty() || label.find('_') != std::string_view::npos ||
         (label == name && !words.count(label));
}

// Every field definition each reader walks, by the file and record it belongs to; a
// refusal can name a field only by its label, so none may lack one, and two fields of a
// record may not share one.
TEST(ImportLabels, EveryFieldOfEveryFileHasALabelOfItsOwn) {
  // One field: where it is (file and record), its name and label, the record's labels.
  const auto labelled = [](const std::string& where, std::string_view name, std::string_view label,
                           std::set<std::string_view>& seen) {
    EXPECT_FALSE(internal_looking(name, label)) << where << " " << name << ": \"" << label << "\"";
    EXPECT_TRUE(seen.insert(label).second)
        << where << " " << name << " repeats \"" << label << "\"";
  };
  const auto fixed = [&](const char* file, std::span<const RecordLayout> layouts) {
    for (const RecordLayout& r : layouts) {
      std::set<std::string_view> seen;
      for (const FieldLayout& f : r.fields)
        labelled(file + std::string(" ") + std::string(r.type), f.name, f.label, seen);
    }
  };
  fixed("declaração", declaration_layouts());
  fixed("recibo", companion_layouts());
  fixed("carnê-leão", carne_leao_layouts());
  fixed("livro caixa", cash_book_layouts());
  fixed("transmitidas", history_layouts());
  const auto delimited = [&](const char* file, const DelimitedLayout& r) {
    std::set<std::string_view> seen;
    for (const ColumnLayout& c : r.columns)
      labelled(file + std::string(" ") + std::string(r.type), c.name, c.label, seen);
  };
  for (const DelimitedLayout& r : lcdpr_layouts()) delimited("LCDPR", r);
  delimited("FOLHA.TXT", payroll_layout());
  delimited("Bens.TXT", asset_text_layout());
  delimited("Leao.txt", monthly_tax_layout());
  std::set<std::string_view> seen;
  for (const AssetAttribute& a : asset_xml_attributes())
    labelled("Bens.xml " + std::string(a.attribute), a.field.name, a.field.label, seen);
}

}  // namespace
}  // namespace kv
