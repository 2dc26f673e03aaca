// The browse engine: layout of the columns in the window, the moves and the drawing of the
// rows shown (see browse.h).
#include "toolkit/browse.h"

#include <algorithm>

#include "dbf/table.h"
#include "term/terminal.h"
#include "toolkit/tkstate.h"

namespace kv {

// ---- TableSource

void TableSource::go_top() { table_.go_top(); }

void TableSource::go_bottom() { table_.go_bottom(); }

// The position past the last record stands for the new, still unsaved row.
bool TableSource::on_new_row() const { return table_.eof(); }

// Finds out by going to the top and testing for end of file, then returns to the record it started
// from. The table really moves in between.
bool TableSource::empty() {
  const std::int64_t here = table_.recno();
  table_.go_top();
  const bool none = table_.eof();
  table_.go_to(here);
  return none;
}

std::int64_t TableSource::bookmark() const { return table_.recno(); }

void TableSource::go_to(std::int64_t bookmark) { table_.go_to(bookmark); }

// Moves by up to rows records and returns the signed number of rows actually moved; the browse
// relies on that count to place its cursor. On record 9 of 10, skip(5, false) returns 1 and stays
// on 10, while skip(5, true) returns 2 and ends on the new row.
int TableSource::skip(int rows, bool append) {
  int moved = 0;
  if (rows > 0) {
    if (table_.eof()) return 0;
    while (moved < rows) {
      table_.skip(1);
      if (table_.eof()) {
        if (append) {
          ++moved;  // the new-row position after the last row
        } else {
          // Without append the table must not rest past the end, so it steps back onto the last
          // record, and this step is not counted.
          table_.go_bottom();
        }
        break;
      }
      ++moved;
    }
    return moved;
  }
  if (rows < 0 && table_.eof()) {  // from the new-row position back onto the last row
    table_.go_bottom();
    // Still at end of file after going to the bottom means there are no records to land on.
    if (table_.eof()) return 0;
    --moved;
  }
  while (moved > rows) {
    table_.skip(-1);
    // Running into the top of the table is not a move, so it is not counted.
    if (table_.bof()) break;
    --moved;
  }
  return moved;
}

// ---- ArraySource

int ArraySource::skip(int rows, bool) {
  const int n = count_();
  // Leaves early because clamping to 1..n needs n to be at least 1. Otherwise row 3 of 5 moved by
  // 4 stops on row 5 and reports 2.
  if (n == 0) return 0;
  const int target = std::clamp(row_ + rows, 1, n);
  const int moved = target - row_;
  row_ = target;
  return moved;
}

// ---- Browse

Browse::Browse(BrowseSource& source, int top, int left, int bottom, int right)
    : source_(source), top_(top), left_edge_(left), bottom_(bottom), right_edge_(right) {}

// A colour pair missing from the colour string falls back to the first pair.
int Browse::attr(int index) const {
  const int a = term::color_attribute(colors, index);
  return a >= 0 ? a : term::color_attribute(colors, 0);
}

// Columns are numbered from 1. The heading can widen a column but the footing cannot; it is cut to
// fit when drawn.
int Browse::width_of(int c) const {
  const BrowseColumn& col = columns_[c - 1];
  return std::max(col.width, int(col.heading.size()));
}

bool has_footings(const std::vector<BrowseColumn>& columns) {
  return std::any_of(columns.begin(), columns.end(),
                     [](const BrowseColumn& c) { return !c.footing.empty(); });
}

// The heading and the line under it take two rows, even when head_sep is empty.
int Browse::first_data_row() const { return top_ + 2; }

// Footings and the line above them each take one row when present. With top 2, bottom 20 and both
// in use, data runs from row 4 to row 18, which is 15 rows.
int Browse::last_data_row() const {
  int last = bottom_;
  if (has_footings(columns_)) --last;
  if (!foot_sep.empty()) --last;
  return last;
}

int Browse::rows_shown() const { return std::max(1, last_data_row() - first_data_row() + 1); }

// Fills two parallel lists: the column numbers shown and the screen column where each starts.
// Frozen columns come first, then the rest from left_ on. With edges 0 and 19, a one-cell
// separator and widths 8, 8 and 5, the columns start at 0 and 9; the third would run from 18 to 22
// and is left out.
Browse::Layout Browse::layout() const {
  Layout l;
  int x = left_edge_;
  const int sep = int(col_sep.size());
  auto place = [&](int c) {
    const int start = l.shown.empty() ? x : x + sep;
    // The first column is placed even if it is too wide, so a narrow window still shows something;
    // drawing clips it at the right edge.
    if (!l.shown.empty() && start + width_of(c) - 1 > right_edge_) return false;
    l.shown.push_back(c);
    l.at.push_back(start);
    x = start + width_of(c);
    return true;
  };
  for (int c = 1; c <= std::min(freeze_, col_count()); ++c)
    if (!place(c)) return l;
  // Starting past the frozen columns keeps one of them from being placed twice.
  for (int c = std::max(left_, freeze_ + 1); c <= col_count(); ++c)
    if (!place(c)) break;
  return l;
}

int Browse::right_visible() const {
  const Layout l = layout();
  return l.shown.empty() ? 0 : l.shown.back();
}

void Browse::make_visible() {
  left_ = std::max(left_, freeze_ + 1);
  if (col_ <= freeze_) return;
  // A column to the left becomes the first scrolling one at once. For one to the right, the view
  // pans a column at a time until it shows, which is the smallest pan that works, and stops at the
  // latest when that column is first.
  if (col_ < left_) left_ = col_;
  while (left_ < col_ && right_visible() < col_) ++left_;
}

void Browse::set_col(int c) {
  // With no columns the range 1..0 would be invalid for the clamp.
  if (col_count() == 0) return;
  col_ = std::clamp(c, 1, col_count());
  make_visible();
  all_ = true;
}

void Browse::set_freeze(int n) {
  freeze_ = std::clamp(n, 0, col_count());
  // The cursor leaves columns that have just been frozen, unless that would leave it no column to
  // stand on.
  if (col_ <= freeze_ && freeze_ < col_count()) col_ = freeze_ + 1;
  left_ = std::max(left_, freeze_ + 1);
  make_visible();
  all_ = true;
}

// Setting placed_ tells stabilize to keep this row instead of choosing one. The upper limit is
// applied there too, once the number of rows shown is known.
void Browse::set_row_pos(int n) {
  row_pos_ = std::max(1, n);
  placed_ = true;
  all_ = true;
}

void Browse::down() {
  hit_top_ = false;
  if (source_.skip(1, append_) == 0) {
    hit_bottom_ = true;
    return;
  }
  hit_bottom_ = false;
  // On the last window row the position stays put while the source has moved on, so the redraw
  // around it scrolls the rows up by one.
  if (row_pos_ < rows_shown()) {
    current_ = true;
    ++row_pos_;
    all_ = true;  // the row left loses its current cell
  } else {
    all_ = true;
  }
}

void Browse::up() {
  hit_bottom_ = false;
  if (source_.skip(-1, false) == 0) {
    hit_top_ = true;
    return;
  }
  hit_top_ = false;
  if (row_pos_ > 1) --row_pos_;
  all_ = true;
}

void Browse::page_down() {
  hit_top_ = false;
  const int n = rows_shown();
  // Paging passes false for append, so it stops on the last row and does not enter the new-row
  // position as down can.
  const int moved = source_.skip(n, false);
  if (moved == 0) {
    hit_bottom_ = true;
    return;
  }
  if (moved < n) row_pos_ = n;  // the last row goes to the bottom of the window
  all_ = true;
}

void Browse::page_up() {
  hit_bottom_ = false;
  const int n = rows_shown();
  // The source reports upward moves as negative, hence the sign change before comparing with n.
  const int moved = -source_.skip(-n, false);
  if (moved == 0) {
    hit_top_ = true;
    return;
  }
  // A short move means the first row was reached, so it goes to the top of the window; a full page
  // keeps the window position.
  if (moved < n) row_pos_ = 1;
  all_ = true;
}

void Browse::go_top() {
  source_.go_top();
  row_pos_ = 1;
  hit_top_ = hit_bottom_ = false;
  all_ = true;
}

void Browse::go_bottom() {
  source_.go_bottom();
  // This may be more rows than the source has; stabilize lowers it to the number that exists. With
  // 3 rows in a window of 10 the cursor ends on row 3.
  row_pos_ = rows_shown();
  hit_top_ = hit_bottom_ = false;
  all_ = true;
}

void Browse::left() {
  if (col_ > 1) set_col(col_ - 1);
}

void Browse::right() {
  if (col_ < col_count()) set_col(col_ + 1);
}

// The first column shown, where the cursor may stand: the frozen ones are shown
// whatever the panning, so with them it is the first column.
void Browse::home() {
  if (cursor_on_frozen && freeze_ > 0) {
    set_col(1);
    return;
  }
  set_col(std::max(left_, freeze_ + 1));
}

void Browse::end() { set_col(right_visible()); }

void Browse::pan_left() {
  if (left_ > freeze_ + 1) {
    --left_;
    // Panning left can push the cursor's column off the right side, so the cursor follows to the
    // last one still shown.
    if (col_ > right_visible()) col_ = right_visible();
    all_ = true;
  }
}

void Browse::pan_right() {
  if (right_visible() < col_count()) {
    ++left_;
    // A cursor on a frozen column stays there; one on a column that has just scrolled away moves
    // to the new first scrolling column.
    if (col_ > freeze_ && col_ < left_) col_ = left_;
    all_ = true;
  }
}

void Browse::pan_home() {
  left_ = freeze_ + 1;
  // With some columns frozen the cursor goes to the first scrolling one; with none or all of them
  // frozen it goes to column 1.
  set_col(freeze_ > 0 && freeze_ < col_count() ? freeze_ + 1 : 1);
}

void Browse::pan_end() { set_col(col_count()); }

void Browse::refresh_all() { all_ = true; }

void Browse::refresh_current() { current_ = true; }

void Browse::draw_headings(const Layout& l) {
  term::Terminal& t = toolkit_terminal();
  const int normal = attr(0);
  t.fill({top_, left_edge_, top_, right_edge_}, ' ', normal);
  // The second character of a separator string draws the line and the first marks the crossings
  // with column separators: "+-" gives dashes with a plus at each join. The crossings are written
  // later, over the finished line.
  const std::string line(std::size_t(right_edge_ - left_edge_ + 1),
                         head_sep.size() > 1 ? head_sep[1] : '-');
  t.write(top_ + 1, left_edge_, line, normal);
  const bool footings = has_footings(columns_);
  if (!foot_sep.empty())
    t.write(last_data_row() + 1, left_edge_,
            std::string(line.size(), foot_sep.size() > 1 ? foot_sep[1] : '-'), normal);
  if (footings) t.fill({bottom_, left_edge_, bottom_, right_edge_}, ' ', normal);
  for (std::size_t i = 0; i < l.shown.size(); ++i) {
    const BrowseColumn& c = columns_[l.shown[i] - 1];
    const int w = std::min(width_of(l.shown[i]), right_edge_ - l.at[i] + 1);
    t.write(top_, l.at[i], c.heading.substr(0, std::size_t(w)), normal);
    if (footings) t.write(bottom_, l.at[i], c.footing.substr(0, std::size_t(w)), normal);
    if (i > 0) {
      const int x = l.at[i] - int(col_sep.size());
      if (!head_sep.empty()) t.write(top_ + 1, x, head_sep.substr(0, 1), normal);
      if (!foot_sep.empty()) t.write(last_data_row() + 1, x, foot_sep.substr(0, 1), normal);
      if (separate_headings) {
        t.write(top_, x, col_sep, normal);
        if (footings) t.write(bottom_, x, col_sep, normal);
      }
    }
  }
}

// The column texts take no row argument and read wherever the source stands, so the caller must
// have moved it to the row being drawn. Pair 0 is the usual look, pair 1 shows the current cell in
// the normal colour, and pair 2 uses colours 2 and 3 for the row and the cell.
void Browse::draw_row(const Layout& l, int window_row, bool current, int pair) {
  term::Terminal& t = toolkit_terminal();
  const int y = first_data_row() + window_row - 1;
  const bool whole = current && pair == 0 && highlight_row;
  const int row_attr = pair == 2 ? attr(2) : whole ? attr(1) : attr(0);
  const int cell_attr = pair == 1 ? attr(0) : pair == 2 ? attr(3) : attr(1);
  t.fill({y, left_edge_, y, right_edge_}, ' ', row_attr);
  for (std::size_t i = 0; i < l.shown.size(); ++i) {
    const int c = l.shown[i];
    const int w = std::min(width_of(c), right_edge_ - l.at[i] + 1);
    std::string text = columns_[c - 1].text ? columns_[c - 1].text() : std::string();
    // Pads short text and cuts long text to the width in one step.
    text.resize(std::size_t(std::max(w, 0)), ' ');
    t.write(y, l.at[i], text, current && c == col_ ? cell_attr : row_attr);
    if (i > 0) t.write(y, l.at[i] - int(col_sep.size()), col_sep, row_attr);
  }
}

// Repaints what the moves have marked and returns at once if nothing is marked. The moves just
// shift the source and the position, so the screen is out of date until this runs.
bool Browse::stabilize() {
  if (!all_ && !current_) return true;
  term::Terminal& t = toolkit_terminal();
  t.dispatch_begin();
  make_visible();
  const Layout l = layout();
  const int n = rows_shown();
  row_pos_ = std::clamp(row_pos_, 1, n);
  // Drawing walks the source through the rows shown, so the current row is remembered here and
  // restored afterwards.
  here_ = source_.bookmark();
  if (all_) {
    draw_headings(l);
    const bool here_is_new = source_.on_new_row();
    // A browse opened on its last row (a list opened again on the row just added) shows
    // the rows before it in the window rather than leave them out above empty rows. A row
    // position the caller set is kept, and so is a row with rows after it at the top.
    if (!placed_ && !here_is_new && !source_.empty() && row_pos_ < n) {
      const bool last = source_.skip(1, false) == 0;
      source_.go_to(here_);
      if (last) row_pos_ = n;
    }
    // Backs up to the row that belongs at the top of the window. If fewer rows exist above, the
    // position shrinks to match: at position 5 with 2 rows above, back is 2 and the position
    // becomes 3.
    const int back = -source_.skip(-(row_pos_ - 1), false);
    row_pos_ = back + 1;
    bool rows_left = !source_.empty() || here_is_new;
    for (int i = 1; i <= n; ++i) {
      // The new-row position is included only when the cursor already stands on it; otherwise the
      // walk ends at the last real row.
      if (i > 1 && rows_left) rows_left = source_.skip(1, here_is_new) == 1;
      if (rows_left) {
        draw_row(l, i, i == row_pos_);
      } else {
        const int y = first_data_row() + i - 1;
        t.fill({y, left_edge_, y, right_edge_}, ' ', attr(0));
        // Column separators run down to the bottom of the window.
        if (separate_empty_rows)
          for (std::size_t k = 1; k < l.shown.size(); ++k)
            t.write(y, l.at[k] - int(col_sep.size()), col_sep, attr(0));
      }
      if (rows_left && source_.on_new_row()) rows_left = i < row_pos_ ? rows_left : false;
    }
    source_.go_to(here_);
  } else {
    draw_row(l, row_pos_, true);
  }
  all_ = current_ = false;
  placed_ = true;
  // Placed last because the row position may have changed during the full redraw.
  t.set_cursor(cell_row(), cell_col());
  t.dispatch_end();
  return true;
}

// Redraws the current row in another colour pair without marking anything, so a following
// stabilize does not undo it by itself. The source has to be on the current row.
void Browse::hilite(int pair) {
  const Layout l = layout();
  toolkit_terminal().dispatch_begin();
  draw_row(l, row_pos_, true, pair);
  toolkit_terminal().dispatch_end();
}

int Browse::cell_row() const { return first_data_row() + row_pos_ - 1; }

int Browse::cell_col() const {
  const Layout l = layout();
  for (std::size_t i = 0; i < l.shown.size(); ++i)
    if (l.shown[i] == col_) return l.at[i];
  return left_edge_;
}

// Gives the part of the current cell that fits before the right edge, or 0 when its column is not
// shown.
int Browse::cell_width() const {
  const Layout l = layout();
  for (std::size_t i = 0; i < l.shown.size(); ++i)
    if (l.shown[i] == col_) return std::min(width_of(col_), right_edge_ - l.at[i] + 1);
  return 0;
}

// window_row counts from 1 and is written only when the screen row lies in the data area.
bool Browse::data_row_at(int screen_row, int& window_row) const {
  if (screen_row < first_data_row() || screen_row > last_data_row()) return false;
  window_row = screen_row - first_data_row() + 1;
  return true;
}

// Moves all the way or not at all. From window row 3 to row 8 with just 2 rows left, the source
// moves 2 instead of 5, is taken back by 2, and the call returns false with the position
// unchanged.
bool Browse::to_window_row(int window_row) {
  if (window_row < 1 || window_row > rows_shown()) return false;
  const int wanted = window_row - row_pos_;
  const int moved = source_.skip(wanted, append_);
  if (moved != wanted) {
    source_.skip(-moved, false);  // back onto the row that was current
    return false;
  }
  row_pos_ = window_row;
  all_ = true;
  return true;
}

}  // namespace kv
