// What the parts of the declaration window share among themselves: the option table
// (window.cpp), the menus (menus.cpp) and the page loop (pageloop.cpp). Only those files
// include it.
#pragma once

#include <string_view>

#include "rt/value.h"

namespace kv::window_parts {

inline constexpr std::string_view kNoRural =
    "Esse contribuinte não esta selecionado que tenha necessidade da Atividade Rural. Se for "
    "o caso vá na tela de identificação e marque essa condição.";

// ---- the option table (window.cpp)
// The page of an option code with its presets applied (OPCIR_1 set); 0 when the table has
// no such code.
int prepare_option_code(int code, const Value& extra);
// Runs a capital-gain page with the page keys unbound and NOGANHO set.
void run_gain_page(int page);
// Page 1's kind of income (legal or person) for its option code.
void preset_income(int code, const Value& extra);

// ---- the page loop (pageloop.cpp)
// The zoom flags of the enlarged asset and debt pages (22 and 23) for an option code.
void set_zoom(int page, int code);
// Whether a page runs now; a menu choice made then is kept for the page loop and the
// page that runs is ended (choose_after_page); a new menu loop forgets a kept choice.
bool page_running();
void choose_after_page(int code, const Value& extra);
void forget_menu_choice();
// Whether a key is one of the page keys.
bool is_page_key(int key);
// Runs the hot key bound to `key` between pages; the page a page key chose, else 0.
int run_page_key(int key);
// The native menu style (OPCIRPF "J") rather than the character-cell top bar.
bool native_style();
// Between pages: whose declaration it is and, in the native style, the page-key line.
void show_between_pages();
// The declaration's title is shown while the menu loop runs.
class TitleShown {
 public:
  TitleShown();
  ~TitleShown();
  TitleShown(const TitleShown&) = delete;
  TitleShown& operator=(const TitleShown&) = delete;
};

}  // namespace kv::window_parts
