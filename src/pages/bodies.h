// The bodies of the declaration pages, one per page or page group, run by the dispatcher
// GTELA, and the small helpers they share.
#pragma once

#include <string_view>

namespace kv {
class Get;
}

namespace kv::page {

inline constexpr std::string_view kAmount = "@Ez 999,999,999.99";
inline constexpr std::string_view kBigAmount = "@EZ 9999,999,999.99";

int option();          // OPCIR_1
bool leaving();        // LSAI
bool page_key_used();  // TECLAMUDA
int last_key();        // ULTTECLA
void set_last_key(int key);
int origin_row(int page);  // ALJ[page]
int origin_col(int page);  // ACJ[page]
// Shows a declaration value at an absolute screen position through the picture.
void show(int row, int col, std::string_view name, std::string_view picture = kAmount);
// Esc, Tab, Shift+Tab, a page key taken or the exit request.
bool page_ends(int key);

// The rule of the notices-to-the-mobile answer of page 6.
bool MOSOUNAO(Get& g);

// Enters the rules of the page forms in the field-rule registry (once).
void register_page_rules();

void assets_page();          // 5
void identification_page();  // 6
void summary_page();         // 7
void balance_page();         // 10

}  // namespace kv::page
