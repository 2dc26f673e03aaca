// The office's exports for other programs (menu code 32): whole year tables of the current
// folder as comma-delimited text in the work folder, and the assets of chosen taxpayers,
// one file per taxpayer, as tab-delimited text with a title row or as an XML document.
// The text files are UTF-8; values never break a line or a field (quotes doubled, tabs
// and line breaks made blanks) and the XML is escaped. Nothing in the year tables changes
// but the register's selection mark IMPRE.
#pragma once

#include <string>
#include <string_view>

namespace kv {
namespace dbf {
class Table;
}

// The menu item: kind 1 assets (sub 1 whole table, 2 per taxpayer as tab text, 3 per
// taxpayer as XML), 2 debts, 3 payments, 4 the register, 5 rural assets, 6 rural debts,
// 7 rural properties.
void EXPORTA(int kind, int sub);
// Mode 1: the whole current table in comma form to LOCTRAB + the name, then the box
// naming it; any other mode does nothing. False when the file could not be written.
bool ENV_ARQ(std::string_view file_name, int mode);

// The table's live rows as delimited text (',' the comma form, '\t' the tab form), UTF-8,
// each line ended by CR LF.
std::string delimited_text(dbf::Table& table, char separator);
// GRV_BENS: the item element of the current asset row (none without a description),
// appended to the document; then the next row.
void GRV_BENS(dbf::Table& assets, std::string& document);

// The first word, a blank and the last word of a name (the name itself when one word),
// keeping only letters, digits, blank, "-" and "_".
std::string short_name(std::string_view name);
// The taxpayer's assets as the tab file: the title row and a row per asset through
// DECBENS (table 78, held for the call); `all` keeps every asset and the vehicle and bank
// columns. Empty when the buffer cannot be held.
std::string assets_tab_text(std::string_view folder, std::string_view cpf, bool all);
// The taxpayer's assets as the XML document (UTF-8, one line), through the copy TMP_04 +
// terminal in the work folder; empty when the copy cannot be made.
std::string assets_xml(std::string_view folder, std::string_view cpf);
// Whether the taxpayer has asset rows in the folder's table 4.
bool has_assets(std::string_view folder, std::string_view cpf);

}  // namespace kv
