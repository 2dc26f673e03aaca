// The character-cell menu bar (one of the two menu styles of the declaration window): a
// row of titles drawn in the cells, each with a pull-down of items that carry a hot
// letter, an optional shortcut key shown beside them, a status-bar help line and an id.
// CREATESUBMENU adds a pull-down whose items share one action.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/terminal.h"

namespace kv {

// One item of a pull-down. Texts are CP850 with "&" before the hot letter. An item with
// an empty caption and id 0 is a separator line.
struct TopBarRow {
  std::string caption;
  int key = 0;          // shortcut key code (0: none)
  std::string message;  // help line for the status bar (Windows-1252)
  int id = 0;
};

using TopBarAction = std::function<void(const TopBarRow& item)>;

struct TopBarPopup {
  std::string caption;
  TopBarAction action;
  std::vector<TopBarRow> rows;
};

class TopBarMenu {
 public:
  // A bar on `row` from column left to right. Colours: unselected, selected, hot letter,
  // selected hot letter, disabled, frame (the menu colour list CORMENU).
  TopBarMenu(int row, int left, int right, std::string colors);

  void add(TopBarPopup popup);
  void display();
  // Waits in the bar with pull-down `open` open (1-based; 0: only the bar). Left and Right
  // move between titles, Up and Down between items, Enter, a hot letter, a shortcut key or
  // a click chooses: the item's action runs and its id is returned. Esc closes the open
  // pull-down and, on the bar, returns 0.
  int modal(int open = 1);

 private:
  struct Place {
    int col = 0;
    int width = 0;
  };
  // Where a walk through the bar stands: the title selected, whether its pull-down is
  // open, the item selected in it (-1 when it has none).
  struct Walk {
    int selected = 0;
    int item = -1;
    bool open = false;
  };
  // The steps of the wait, one per kind of input. Each returns the id that ends the wait
  // (0 when the user left) or nothing to go on walking.
  std::optional<int> shortcut(int key);              // an item's shortcut key, anywhere
  std::optional<int> navigate(Walk& walk, int key);  // arrows, Home, End, Enter, Esc
  std::optional<int> click(Walk& walk);              // a left press on a title or an item
  std::optional<int> letter(Walk& walk, int key);    // Alt+letter, a hot letter
  void select(Walk& walk, int popup) const;          // a title (wrapping) and its first item
  void open_title(Walk& walk, char letter) const;    // the title with that hot letter

  std::vector<Place> title_places() const;
  term::Rect popup_box(int popup) const;
  void draw_bar(int selected);
  void draw_popup(int popup, int item);
  void close_popup();
  int choose(int popup, int item);

  int row_;
  int left_;
  int right_;
  std::vector<std::string> colors_;
  std::vector<TopBarPopup> popups_;
  bool popup_open_ = false;
  term::Saved under_popup_;
};

// Adds a pull-down under the caption whose items all call the one action, which
// receives the item (and dispatches on its id).
void CREATESUBMENU(TopBarMenu& bar, std::string_view caption, TopBarAction action,
                   std::vector<TopBarRow> rows);

// The text shown beside an item for its shortcut key ("F1", "Alt-F7", "Alt-T"); empty for
// a key without a name.
std::string shortcut_name(int key);

}  // namespace kv
