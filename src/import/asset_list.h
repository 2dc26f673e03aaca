// Asset lists into the asset table (4): a tab-separated text ("Bens" + CPF + ".TXT", one
// asset per line) or an XML file ("Bens" + CPF + ".xml", one "item" element per asset,
// read with the substring scanners of import/xml_scan.h). The file is read and checked
// whole first; only the file's own taxpayer (the CPF of its name) is posted, and items of
// any other CPF are reported, never written.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "import/authority.h"
#include "import/delimited.h"
#include "import/picklist.h"

namespace kv {

// The columns of a line of the text list (23 needed, 30 with every kind of asset).
const DelimitedLayout& asset_text_layout();
// The attributes of an XML item in the order they are read, with the field each fills.
struct AssetAttribute {
  std::string_view attribute;
  ColumnLayout field;
};
std::span<const AssetAttribute> asset_xml_attributes();

// LE_TXT for the marked rows: sub-code 1 takes real estate only (a row of the same item
// number is overwritten), 2 every asset (the taxpayer's rows overwritten in order).
ImportOutcome import_asset_texts(const std::string& folder, const std::vector<PickRow>& rows,
                                 int sub_code);
// LE_XML for the marked rows; a taxpayer without assets gets them only when `ask` says
// yes to "Declaração de Bens do CPF ..." / "não encontrada! Cria uma nova?".
ImportOutcome import_asset_xmls(const std::string& folder, const std::vector<PickRow>& rows,
                                const ImportQuestion& ask);

}  // namespace kv
