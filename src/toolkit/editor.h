// The multi-line text editor of the toolkit (DOEDITING): a text edited in a window of the
// screen, its lines wrapped at a width of their own (word wrap), with insert and overwrite
// modes, tab stops every 4 columns and the cursor kept between passes, so a caller can
// leave it for a menu and come back where the user was. Hard line breaks are CR LF.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "term/terminal.h"

namespace kv {

// One line as the editor shows it: the bytes [start, start + length) of the text; `next`
// is where the following line starts (after the break or the blank the wrap ate).
struct WrappedLine {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t next = 0;
};
// The lines of the text wrapped at `width` columns: a hard break ends a line; a longer
// line breaks after its last blank that fits, or at the width when a word is longer.
std::vector<WrappedLine> wrap_text(std::string_view text, int width);
// The same lines as texts.
std::vector<std::string> wrapped_lines(std::string_view text, int width);

class TextEditor {
 public:
  // What the caller's key function (UFUNC) makes of a key: the editor's own action, the
  // key taken by the caller (nothing else happens), or the end of the pass.
  enum class KeyAction { edit, taken, end };
  using KeyFunction = std::function<KeyAction(TextEditor&, int key)>;
  using IdleFunction = std::function<void(TextEditor&)>;

  static constexpr int kTabSize = 4;

  TextEditor(term::Terminal& terminal, term::Rect window);

  // A new text, cursor at its start, not changed.
  void set_text(std::string text);
  const std::string& text() const { return text_; }
  void set_width(int width);
  int width() const { return width_; }

  // One editing pass (DOEDITING): keys until the key function ends it; the key that ended
  // it is returned. `idle` runs whenever no key is waiting (the caller's status line).
  int edit(const KeyFunction& on_key, const IdleFunction& idle = {});
  // Applies one key as the editor does (also what edit() does with a key of its own).
  void apply(int key);

  bool insert_mode() const { return insert_; }
  // Switches insert and overwrite; the cursor shows which (SC_INSERT, SC_NORMAL).
  void toggle_insert();
  bool changed() const { return changed_; }
  void set_changed(bool changed) { changed_ = changed; }

  // The cursor as a byte offset of the text, and as line and column (both from 1).
  std::size_t cursor() const { return cursor_; }
  void set_cursor(std::size_t offset);
  int line() const;
  int column() const;
  // Inserts bytes at the cursor, which moves after them; the text is changed.
  void insert(std::string_view bytes);

  // Draws the visible lines and places the cursor.
  void draw();

 private:
  std::size_t line_index() const;
  void move_vertically(int lines);
  void erase_line();
  void erase_word_right();
  void erase(std::size_t from, std::size_t to);
  void keep_cursor_visible();
  void newline();

  term::Terminal& t_;
  term::Rect window_;
  std::string text_;
  std::vector<WrappedLine> lines_;
  int width_ = 80;
  std::size_t cursor_ = 0;
  int wanted_col_ = -1;  // the column kept while moving up and down
  std::size_t top_ = 0;  // first line shown
  int left_ = 0;         // first column shown
  bool insert_ = true;
  bool changed_ = false;
};

}  // namespace kv
