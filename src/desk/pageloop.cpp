// The page loop of the declaration window: the page keys, a menu choice taken while a
// page runs, the title around the pages, the autosave between them, GIRO with its
// next-page rule that walks the pages by the key that ended each one.
#include "desk/pageloop.h"

#include <optional>
#include <string>
#include <string_view>

#include "desk/converters.h"
#include "desk/cycle.h"
#include "desk/leave.h"
#include "desk/window_parts.h"
#include "pages/pages.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {

using namespace window_parts;

namespace {

constexpr std::string_view kPageKeyLine =
    "1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden 7=Cal 8=GCap 9=RVar 10=Balan 11=notas 12=ZUT";

int whole(std::string_view name) { return static_cast<int>(number_value(name)); }
void set(std::string_view name, Value v) { RT().vars.assign(name, std::move(v)); }
term::Terminal& terminal() { return toolkit_terminal(); }

// ---- a menu choice while a page runs

// The menus answer while a page waits for a key. A page chosen then is not run inside
// the page that waits (each choice would nest another page loop, and the pages left
// open underneath would hold the declaration when the user tries to leave it): the
// page that runs ends, and the page loop goes on with the choice, as after a page key.
struct MenuChoice {
  int code = 0;
  Value extra = Value(0);
};
struct PageLoopState {
  bool page_running = false;
  std::optional<MenuChoice> chosen;
  int key_choice = 0;  // the page the last page key chose
};
PageLoopState& page_loop() { return RT().state<PageLoopState>(); }

// The key that ends a form for a menu choice: bound while the declaration's keys are,
// it ends the form as a page key does, keeping what was typed in the field; a grid cell
// being typed ends with its grid.
constexpr int kMenuChoiceKey = 0x10001;
void menu_choice_key(int) {
  READKILL();
  if (flag_value("NA_CELULA")) terminal().push_key(K_ESC);
}

// Ends the page that waits: a form through the key above, a grid or a page's own key
// loop through Esc.
void end_running_page() { terminal().push_key(GETACTIVE() != nullptr ? kMenuChoiceKey : K_ESC); }

// The page of the option chosen while the last page ran, with its presets; 0 when none
// was chosen.
int take_menu_choice() {
  std::optional<MenuChoice>& chosen = page_loop().chosen;
  if (!chosen) return 0;
  const MenuChoice choice = *chosen;
  chosen.reset();
  return prepare_option_code(choice.code, choice.extra);
}

// Marks a page as running while it runs (a page loop of a capital-gain page runs inside
// another's, between its pages).
class PageRunning {
 public:
  PageRunning() : before_(page_loop().page_running) { page_loop().page_running = true; }
  ~PageRunning() { page_loop().page_running = before_; }
  PageRunning(const PageRunning&) = delete;
  PageRunning& operator=(const PageRunning&) = delete;

 private:
  bool before_;
};

// ---- page keys

struct PageKey {
  int key;
  int page;
  int code;
};
constexpr PageKey kPageKeys[] = {
    {K_F1, 1, 11},      {K_F2, 2, 21},     {K_F3, 3, 31},       {K_F4, 4, 41},    {K_F5, 5, 51},
    {K_F6, 6, 61},      {K_F7, 7, 71},     {K_F8, 8, 81},       {K_F9, 9, 91},    {K_F10, 10, 72},
    {K_ALT_F1, 11, 62}, {K_F11, 11, 62},   {K_ALT_F2, 12, 101}, {K_F12, 12, 101}, {K_ALT_F3, 5, 56},
    {K_ALT_F7, 4, 43},  {K_ALT_X, 23, 52}, {K_ALT_Z, 22, 54},
};
const PageKey* find_page_key(int key) {
  for (const PageKey& k : kPageKeys)
    if (k.key == key) return &k;
  return nullptr;
}

// The other keys CHAMA_SET binds, with what they do.
void toggle_usage_clock(int) { set("SEMHORA", Value(!flag_value(var::SEMHORA))); }
void autosave_key(int) { SAL_DEC(); }
void leave_key(int) { SAI_DA_DEC(111); }
void calculator_key(int) { CHAMA_CALC(); }
void converter_key(int) { CALC_UFIR(); }
void tab_key(int key) { MUDATAB(key); }

struct OtherKey {
  int key;
  void (*action)(int key);
};
constexpr OtherKey kOtherKeys[] = {
    {K_ALT_K, calculator_key},
    {K_ALT_T, leave_key},
    {K_TAB, tab_key},
    {K_SH_TAB, tab_key},
    {K_ALT_S, calculator_key},
    {K_ALT_U, converter_key},
    {K_ALT_H, toggle_usage_clock},
    {kMenuChoiceKey, menu_choice_key},
};

// Ends the form or page that is running so that the page loop takes over.
void end_current_form() {
  if (GETACTIVE() != nullptr) READKILL();
}

// ---- autosave timing: whole minutes since the last save reach TEMP_SAL (1 to 97)

void autosave_when_due() {
  const int minutes_setting = whole("TEMP_SAL");
  if (minutes_setting < 1 || minutes_setting > 97) return;
  const std::string last = text_value("SEM_SALV");
  if (TRIM(last).empty()) return;
  double elapsed = SECONDS() - HORA_SEG(last);
  if (elapsed < 0) elapsed += 24 * 3600;  // the session went past midnight
  if (static_cast<int>(elapsed / 60) >= minutes_setting) SAL_DEC();
}

// ---- what the declaration window shows around its pages

// Whether a declaration window runs the menu now: only then the pages show its title.
struct DeclarationTitle {
  bool shown = false;
};

// The declaration window's title, as it was opened with it (the folder, the CPF and the
// name), with the name as it stands now. The window takes the whole screen, so its title
// bar is never seen: the window shows the title itself, centred on a row in the menu
// colours. The native style keeps it on the top row, which the pages leave free; the top
// bar takes that row itself, so there the title stands on the bottom row while the bar
// waits.
void show_title(int row) {
  if (!RT().state<DeclarationTitle>().shown) return;
  const std::string title =
      text_value(var::LOCARQ) +
      " CPF:" + TRANSFORM(Value(PADR(text_value(var::CPF), 11)), "@R 999.999.999-99") + " - " +
      TRIM(text_value(var::NOMECONTR));
  terminal().write(row, 0, PADC(LEFT(title, term::kCols), term::kCols), text_value(var::CORMENU));
}

}  // namespace

bool window_parts::native_style() { return TRIM(text_value(var::OPCIRPF)) == "J"; }

// Between pages the window says whose declaration it is and, in the native style, which
// keys open pages (the top bar shows the page keys itself while a page runs).
void window_parts::show_between_pages() {
  if (!RT().state<DeclarationTitle>().shown || flag_value(var::LSAI)) return;
  if (native_style()) {
    show_title(0);
    MENS(0, MessageText(std::string(kPageKeyLine)));
  } else {
    show_title(term::kRows - 1);
  }
}

window_parts::TitleShown::TitleShown() { RT().state<DeclarationTitle>().shown = true; }
window_parts::TitleShown::~TitleShown() { RT().state<DeclarationTitle>().shown = false; }

bool window_parts::page_running() { return page_loop().page_running; }

void window_parts::choose_after_page(int code, const Value& extra) {
  page_loop().chosen = MenuChoice{code, extra};
  end_running_page();
}

void window_parts::forget_menu_choice() { page_loop().chosen.reset(); }

int window_parts::run_page_key(int key) {
  term::Terminal& t = terminal();
  page_loop().key_choice = 0;
  if (!t.run_hot_key(key) || !is_page_key(key)) return 0;
  const int page = page_loop().key_choice;
  page_loop().key_choice = 0;
  return page;
}

bool window_parts::is_page_key(int key) { return find_page_key(key) != nullptr; }

void window_parts::set_zoom(int page, int code) {
  if (page == 22) {
    set("ZOOM_BEM", Value(code != 55));
    set("ZOOM_DIV", Value(code == 55));
  } else if (page == 23) {
    set("ZOOM_BEM2", Value(code != 53));
    set("ZOOM_DIV2", Value(code == 53));
  }
}

// ---- the page keys bound and their handlers

void CHAMA_SET() {
  term::Terminal& t = terminal();
  for (const PageKey& k : kPageKeys)
    t.set_key(k.key, [](int key) { page_loop().key_choice = MUDATEL(key); });
  for (const OtherKey& k : kOtherKeys) t.set_key(k.key, k.action);
  if (whole("TEMP_SAL") < 99) t.set_key(K_ALT_W, autosave_key);
}

void LIMPA_SET() {
  term::Terminal& t = terminal();
  for (const PageKey& k : kPageKeys) t.set_key(k.key, {});
  for (const OtherKey& k : kOtherKeys) t.set_key(k.key, {});
  t.set_key(K_ALT_W, {});
}

int MUDATEL(int key) {
  const PageKey* k = find_page_key(key);
  if (k == nullptr) return 0;
  end_current_form();
  // The rural key of a taxpayer without rural activity goes to the calculation page, as
  // it does when it ends a page.
  const bool no_rural = k->page == 12 && !yes_value(var::TEMRURAL);
  set("TELA", Value(no_rural ? 7 : k->page));
  set("OPCIR_1", Value(no_rural ? 71 : k->code));
  set("TECLAMUDA", Value(true));
  set("ULTTECLA", Value(key));
  if (k->code == 11) {
    set("I1_1", Value("J"));
    set("I1_11", Value("S"));
  }
  set_zoom(k->page, k->code);
  if (flag_value(var::LSAI)) SAI_DA_DEC(17);
  return no_rural ? 7 : k->page;
}

// Alt+Z (enlarged list) and Alt+X (only one list) from the asset and debt grid.
namespace {
bool switch_asset_page(int enlarged_page) {
  const int page = whole("TELA");
  if (page != 5 && page != 22 && page != 23) return false;
  const int screen = whole("OPC");
  int next = 0, code = 0;
  if (page == 22 || page == 23) {
    next = 5, code = 51;
  } else if (screen == 5 || screen == 30) {
    next = enlarged_page, code = enlarged_page == 22 ? 54 : 52;
  } else if (screen == 6 || screen == 31) {
    next = enlarged_page, code = enlarged_page == 22 ? 55 : 53;
  } else {
    return false;
  }
  end_current_form();
  set("TELA", Value(next));
  set("OPCIR_1", Value(code));
  set("TECLAMUDA", Value(true));
  set_zoom(next, code);
  return true;
}
}  // namespace

bool MUDATEL12() { return switch_asset_page(22); }
bool MUDATEL14() { return switch_asset_page(23); }

bool MUDATAB(int key) {
  end_current_form();
  const bool tab = key == K_TAB || key == K_SH_TAB;
  set("ULTTECLA", Value(key));
  set("TECLAMUDA", Value(tab));
  return tab;
}

// ---- the page loop

int last_page(bool rural) { return rural ? 17 : 11; }

int page_code(int page, bool abroad) {
  switch (page) {
    case 10: return 72;
    case 11: return 62;
    case 22: return 54;
    case 23: return 52;
    default: break;
  }
  if (page >= 12 && page <= 17) return (abroad && page != 13 ? 200 : 100) + page - 11;
  return page * 10 + 1;
}

namespace {

PageMove move_to(const PageState& s, int page, int code = -1) {
  return PageMove{page, code < 0 ? page_code(page, s.abroad) : code, false};
}
PageMove stay(const PageState& s) { return PageMove{0, s.code, false}; }
// A new taxpayer's first pass leaves the identification for the first income page.
bool first_pass(const PageState& s) { return s.new_taxpayer && s.page == 6; }
constexpr PageMove kFirstIncome{1, 11, true};
// Page 3 steps from the exempt list to the exclusive one and then to the dependants.
PageMove page3_forward(const PageState& s) {
  return s.code == 31 ? move_to(s, 3, 32) : move_to(s, 4, 41);
}

// Page 1 shows the company income and then the accumulated income (RRA) of the same
// person: Tab goes from the first to the second before it leaves the page.
bool accumulated_income(int code) { return code == 12 || code == 14; }

// Shift+Tab and PgUp: the page (or the list of a page) before.
PageMove page_back(const PageState& s) {
  switch (s.page) {
    case 1: return accumulated_income(s.code) ? move_to(s, 1, s.code - 1) : move_to(s, 11, 62);
    case 2: return move_to(s, 1, 12);
    case 3: return s.code == 32 ? move_to(s, 3, 31) : move_to(s, 2, 21);
    case 22:
      if (s.code == 51 && s.debts_zoomed) return move_to(s, 22, 52);
      if (s.code == 55) return move_to(s, 22, 54);
      return move_to(s, 4, 43);
    case 23: return s.code == 51 || s.code == 53 ? move_to(s, 23, 52) : move_to(s, 4, 43);
    case 8:
    case 9:
    case 10: return move_to(s, 7, 71);
    default: break;
  }
  if (s.page < 2 || s.page > last_page(s.rural)) return stay(s);
  int before = s.page - 1;
  if (before == 13 && s.abroad) before = 12;
  return before == 4 ? move_to(s, 4, 43) : move_to(s, before);
}

// Tab and PgDn: the page (or the list of a page) after.
PageMove page_forward(const PageState& s) {
  if (first_pass(s)) return kFirstIncome;
  switch (s.page) {
    case 1: return accumulated_income(s.code) ? move_to(s, 2, 21) : move_to(s, 1, s.code + 1);
    case 3: return page3_forward(s);
    case 4:
      if (s.code == 41) return move_to(s, 4, 42);
      if (s.code == 42) return move_to(s, 4, 43);
      return move_to(s, 5, 51);
    case 7: return move_to(s, 10, 72);
    case 8:
    case 9: return move_to(s, 7, 71);
    case 10: return move_to(s, 11, 62);
    case 11: return move_to(s, 1, 11);
    case 22:
      if (s.code == 51 || s.code == 52 || s.code == 54) return move_to(s, 22, 55);
      return move_to(s, 6, 61);
    case 23: return s.code == 51 || s.code == 52 ? move_to(s, 23, 53) : move_to(s, 6, 61);
    default: break;
  }
  const int last = last_page(s.rural);
  if (s.page == last) return last == 17 ? move_to(s, 12) : move_to(s, 1, 11);
  int after = s.page + 1;
  if (after == 13 && s.abroad) after = 14;
  return move_to(s, after);
}

}  // namespace

PageMove next_page(const PageState& s) {
  switch (s.key) {
    case K_ESC: return stay(s);
    case K_F1: return move_to(s, 1, 11);
    case K_F2: return move_to(s, 2, 21);
    case K_F3: return move_to(s, 3, 31);
    case K_F11: return move_to(s, 11, 62);
    case K_F4:
    case K_F5:
    case K_F6:
    case K_F7:
    case K_F8:
    case K_F9:
    case K_F10: {
      const PageKey* k = find_page_key(s.key);
      return move_to(s, k->page, k->code);
    }
    case K_ALT_F2:
    case K_F12: return s.rural ? move_to(s, 12, 101) : move_to(s, 7, 71);
    case K_ALT_F7: return move_to(s, 4, 43);
    case K_ALT_F3:
      if (s.grid_screen < 40) return move_to(s, 5, 56);
      break;
    case K_SH_TAB:
    case K_PGUP: return page_back(s);
    case K_TAB:
    case K_PGDN: return page_forward(s);
    case K_ENTER:
      if (first_pass(s)) return kFirstIncome;
      if (s.page == 3) return page3_forward(s);
      return stay(s);
    default: break;
  }
  // The page ended without a moving key.
  if (s.page_key_used) return move_to(s, s.chosen_page, s.chosen_code);
  if (first_pass(s)) return kFirstIncome;
  if (s.page == 3) return page3_forward(s);
  if (s.page >= 7 && s.page <= 10) return stay(s);
  int after = s.page + 1;
  if (after == 12 && !s.rural) after = 10;
  return move_to(s, after);
}

namespace {
struct PageRunnerState {
  PageRunner runner;
};
PageEnd run_page(int page) {
  const PageRunner& runner = RT().state<PageRunnerState>().runner;
  return runner ? runner(page) : GTELA(page);
}
}  // namespace

PageRunner set_page_runner(PageRunner runner) {
  PageRunner& current = RT().state<PageRunnerState>().runner;
  PageRunner before = std::move(current);
  current = std::move(runner);
  return before;
}

bool GIRO(int page) {
  term::Terminal& t = terminal();
  for (;;) {
    const bool rural = yes_value(var::TEMRURAL);
    if (page == 0 || flag_value(var::LSAI)) break;
    if (page > last_page(rural)) {
      if (page == 12) {
        error_box(cp1252(kNoRural));
        break;
      }
      if (page == 18) {
        page = 12;
      } else if (page != 22 && page != 23) {
        break;
      }
    }
    t.set_key(K_ALT_U, {});
    if (native_style())
      show_title(0);
    else
      MOS_IND();
    set("TELA", Value(page));
    set("NT", Value(page));
    MTELA(page);
    VETEMPO(1);
    VETAMHO(1);
    show_failures(declaration().take_notices());
    if (page != 10) set("TELANT", Value(page));
    set("TECLAMUDA", Value(false));
    PageEnd ended;
    {
      const PageRunning running;
      ended = run_page(page);
    }
    MENS();
    t.scroll({1, 0, term::kRows - 1, term::kCols - 1});
    autosave_when_due();
    if (flag_value(var::LSAI)) {
      page_loop().chosen.reset();
      break;
    }
    // A page chosen from the menu while this one ran comes next.
    if (const int chosen = take_menu_choice(); chosen > 0) {
      page = chosen;
      set_zoom(page, whole("OPCIR_1"));
      if (page == 8) {
        run_gain_page(page);
        page = 0;
      }
      continue;
    }

    PageState s{.page = page,
                .code = ended.code,
                .key = ended.key,
                .page_key_used = ended.page_chosen,
                .chosen_page = ended.page,
                .chosen_code = ended.code,
                .new_taxpayer = flag_value("PVEZ"),
                // As the page left it: the identification page may have just marked (or
                // cleared) the rural activity the rural key goes by.
                .rural = yes_value(var::TEMRURAL),
                .abroad = TRIM(text_value(var::CATVATUAL)) == "N",
                .debts_zoomed = flag_value(var::ZOOM_DIV),
                .grid_screen = whole("OPC")};
    const PageMove move = next_page(s);
    if (move.first_pass_done) set("PVEZ", Value(false));
    page = move.page;
    if (page > 0) {
      set("OPCIR_1", Value(move.code));
      set_zoom(page, move.code);
      // Page 1 shows the kind of income its code names, whichever key brought the user.
      if (page == 1) preset_income(move.code, Value(0));
    }
  }
  // A menu choice runs its pages inside the menu's wait, which does not draw again.
  if (!page_loop().page_running) show_between_pages();
  return false;
}

void MOS_IND() {
  terminal().write(0, 0, PADR(cp850(kPageKeyLine), term::kCols), text_value(var::CORMENU));
}

}  // namespace kv
