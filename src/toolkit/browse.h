// The browse engine behind every grid and list: rows of a source (a table in its active
// order and filter, or an in-memory matrix) shown as columns in a rectangle of cells, with
// a heading, separators, optional footings, frozen columns on the left, horizontal panning,
// a current cell, and the blank new-row position after the last row when appending is
// allowed. A redraw touches only the rows shown, so a key costs the same over ten rows or
// over ten thousand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv {
namespace dbf {
class Table;
}

// Where the rows come from. A position is a bookmark the source can return to.
class BrowseSource {
 public:
  virtual ~BrowseSource() = default;
  virtual void go_top() = 0;
  virtual void go_bottom() = 0;
  // Moves up to `rows` rows (negative: back) and returns how many it moved. Forward past
  // the last row, with `append`, it stands on the new-row position and counts one row.
  virtual int skip(int rows, bool append) = 0;
  virtual bool on_new_row() const = 0;
  virtual bool empty() = 0;
  virtual std::int64_t bookmark() const = 0;
  virtual void go_to(std::int64_t bookmark) = 0;
};

// A table in its active order and filter; the new-row position is its end.
class TableSource final : public BrowseSource {
 public:
  explicit TableSource(dbf::Table& table) : table_(table) {}
  void go_top() override;
  void go_bottom() override;
  int skip(int rows, bool append) override;
  bool on_new_row() const override;
  bool empty() override;
  std::int64_t bookmark() const override;
  void go_to(std::int64_t bookmark) override;
  dbf::Table& table() { return table_; }

 private:
  dbf::Table& table_;
};

// Rows of a matrix held by the caller (row numbers from 1); no new-row position.
class ArraySource final : public BrowseSource {
 public:
  explicit ArraySource(std::function<int()> count) : count_(std::move(count)) {}
  void go_top() override { row_ = 1; }
  void go_bottom() override { row_ = count_() > 0 ? count_() : 1; }
  int skip(int rows, bool append) override;
  bool on_new_row() const override { return false; }
  bool empty() override { return count_() == 0; }
  std::int64_t bookmark() const override { return row_; }
  void go_to(std::int64_t bookmark) override { row_ = int(bookmark); }
  int row() const { return row_; }

 private:
  std::function<int()> count_;
  int row_ = 1;
};

// One column: its heading, the text of the current row (CP850, already formatted), its
// width on screen (0: the wider of the heading and the text of the first row drawn) and
// its footing.
struct BrowseColumn {
  std::string heading;
  std::function<std::string()> text;
  int width = 0;
  std::string footing;
};

class Browse {
 public:
  // The grid takes the rectangle as given (callers pass the inside of their frame).
  Browse(BrowseSource& source, int top, int left, int bottom, int right);

  // ---- appearance (CP850): heading separator, column separator, footing separator;
  // colours "normal,current cell,row highlight,new-row highlight".
  std::string head_sep = "\xC2\xC4";  // ┬─
  std::string col_sep = "\xB3";       // │
  std::string foot_sep;               // "┴─" on the screens that have one
  std::string colors = "W/B,N/W,W+/B,GR+/B";
  // ---- options of the drawing; the defaults are the grid editor's.
  // The column separator stands between the headings and between the footings as well.
  bool separate_headings = false;
  // The column separators run down the rows below the last row.
  bool separate_empty_rows = true;
  // The current row is drawn whole in the current-cell colour, separators included (a
  // list that picks a row rather than a cell).
  bool highlight_row = false;
  // The frozen columns hold cells the cursor may stand on (a payer's name kept in sight
  // while the amounts pan): Home goes to the first of them. Otherwise they are headings
  // of the rows and Home goes to the first free column shown.
  bool cursor_on_frozen = false;

  std::vector<BrowseColumn>& columns() { return columns_; }
  void add_column(BrowseColumn c) { columns_.push_back(std::move(c)); }
  int col_count() const { return int(columns_.size()); }

  // ---- state
  int col() const { return col_; }  // current column, from 1
  void set_col(int c);
  int row_pos() const { return row_pos_; }  // current row inside the window, from 1
  // The current row is drawn at window row n next time (nearer the top when fewer rows
  // come before it).
  void set_row_pos(int n);
  int rows_shown() const;  // data rows the window holds
  void set_freeze(int n);
  int right_visible() const;  // last column shown
  bool hit_top() const { return hit_top_; }
  bool hit_bottom() const { return hit_bottom_; }
  void set_hit_bottom(bool on) { hit_bottom_ = on; }
  bool append() const { return append_; }
  void set_append(bool on) { append_ = on; }
  BrowseSource& source() { return source_; }

  // ---- moves (each marks what must be redrawn; stabilize() draws it)
  void down();
  void up();
  void page_down();
  void page_up();
  void go_top();
  void go_bottom();
  void left();
  void right();
  void home();  // first visible column (see cursor_on_frozen)
  void end();   // last visible column
  void pan_left();
  void pan_right();
  void pan_home();  // first column
  void pan_end();   // last column
  // The window is drawn again from the current row (after the rows changed).
  void refresh_all();
  // Only the current row is drawn again.
  void refresh_current();
  // Draws what the moves and refreshes asked for; the source stands on the current row
  // afterwards. Returns true (the grid is stable).
  bool stabilize();
  // Paints the current row in highlight pair `pair` (1: row, 2: new-row position).
  void hilite(int pair = 1);
  // Screen position of the current cell (row, column) and its width.
  int cell_row() const;
  int cell_col() const;
  int cell_width() const;
  // The data row and column under a screen cell, or false when it is outside the rows.
  bool data_row_at(int screen_row, int& window_row) const;
  // The row drawn at window row n becomes the current one (a click on it); false, and
  // nothing moves, when no row is drawn there.
  bool to_window_row(int window_row);

 private:
  struct Layout {
    std::vector<int> shown;  // column numbers left to right
    std::vector<int> at;     // their screen columns
  };
  Layout layout() const;
  int width_of(int c) const;
  int first_data_row() const;
  int last_data_row() const;
  void draw_headings(const Layout& l);
  void draw_row(const Layout& l, int window_row, bool current, int pair = 0);
  void make_visible();
  int attr(int index) const;

  BrowseSource& source_;
  int top_, left_edge_, bottom_, right_edge_;
  std::vector<BrowseColumn> columns_;
  int col_ = 1;
  int left_ = 1;
  int freeze_ = 0;
  int row_pos_ = 1;
  bool hit_top_ = false;
  bool hit_bottom_ = false;
  bool append_ = false;
  bool all_ = true;      // redraw everything
  bool current_ = true;  // redraw the current row
  bool placed_ = false;  // drawn once, or the row position set by the caller
  std::int64_t here_ = 0;
};

}  // namespace kv
