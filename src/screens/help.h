// Help of the declaration window and its fields: the general key list (HELPGER), the
// declaration's key list (HELPFUN) and the field-help window over the shipped help table
// 45 (TXT_HELP), keyed by a field name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The two key lists in a plain information box.
void HELPGER();
void HELPFUN();

// TXT_HELP(key): the help text of a field name (upper-cased; blank: the field of the
// current grid column) in a read-only window titled "Ajuda"; Esc closes it. A second
// request while one is open does nothing; missing help files or a name without text end
// it silently; a blank name outside a grid says " Ajuda não encontrada". Mode other than
// 1 looks for the files "HELPATXT" before reading the text from table 45.
void TXT_HELP(std::string_view key, int mode = 1);

// The lines of a memo text at the given width: paragraphs split at line breaks, long
// lines wrapped at the last blank that fits (a word longer than the width is cut).
std::vector<std::string> memo_lines(std::string_view text, int width);

}  // namespace kv
