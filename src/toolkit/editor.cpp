// The multi-line text editor: the text is kept whole with its CR LF breaks, and the lines
// shown are computed from it at the editor's width after every change, so what the editor
// shows and what a printout wraps (wrap_text) are the same lines.
#include "toolkit/editor.h"

#include <algorithm>

#include "term/keys.h"

namespace kv {
namespace {

// Length of the hard break at `at` (CR LF or a lone LF), 0 when there is none.
std::size_t break_at(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '\n') return 1;
  if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') return 2;
  return 0;
}

bool is_blank(char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t'; }

}  // namespace

// Each entry holds where a line starts, how many bytes it shows and where the next one starts. "ab
// cde fgh" at width 5 gives {0,2,3}, {3,3,7} and {7,3,10}. Empty text gives one empty line, and a
// text that ends in a break gives an empty line after it, so the result always has at least one
// entry, which line_index and its callers rely on.
std::vector<WrappedLine> wrap_text(std::string_view text, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(1, width));
  std::vector<WrappedLine> lines;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = pos;
    while (end < text.size() && break_at(text, end) == 0) ++end;
    const std::size_t hard = break_at(text, end);
    if (end - pos <= w) {
      lines.push_back({pos, end - pos, end + hard});
      if (hard == 0) break;
      pos = end + hard;
      continue;
    }
    // Too long: break after the last blank that fits (the blank itself is not shown), or
    // at the width inside a word longer than the line.
    std::size_t blank = text.substr(pos, w + 1).rfind(' ');
    // The search takes in one byte past the width, so at width 3 "abc de" still shows "abc" and
    // drops the blank after it. A sole blank in column 0 does not count, as it would make an empty
    // line.
    if (blank != std::string_view::npos && blank > 0) {
      lines.push_back({pos, blank, pos + blank + 1});
      pos += blank + 1;
    } else {
      lines.push_back({pos, w, pos + w});
      pos += w;
    }
  }
  return lines;
}

std::vector<std::string> wrapped_lines(std::string_view text, int width) {
  std::vector<std::string> out;
  for (const WrappedLine& l : wrap_text(text, width))
    out.emplace_back(text.substr(l.start, l.length));
  return out;
}

TextEditor::TextEditor(term::Terminal& terminal, term::Rect window)
    : t_(terminal), window_(window) {
  lines_ = wrap_text(text_, width_);
}

void TextEditor::set_text(std::string text) {
  text_ = std::move(text);
  lines_ = wrap_text(text_, width_);
  cursor_ = 0;
  top_ = 0;
  left_ = 0;
  wanted_col_ = -1;
  changed_ = false;
}

void TextEditor::set_width(int width) {
  width_ = std::max(1, width);
  // The cursor is a byte offset into the text, so a new wrap moves it on the screen but not in the
  // text.
  lines_ = wrap_text(text_, width_);
  keep_cursor_visible();
}

void TextEditor::set_cursor(std::size_t offset) {
  cursor_ = std::min(offset, text_.size());
  // Never between the CR and the LF of a break.
  if (cursor_ > 0 && cursor_ < text_.size() && text_[cursor_] == '\n' && text_[cursor_ - 1] == '\r')
    --cursor_;
  keep_cursor_visible();
}

std::size_t TextEditor::line_index() const {
  // An offset equal to a line's start belongs to that line, not to the end of the one before; the
  // blank dropped at a wrap still counts to the upper line.
  std::size_t i = 0;
  while (i + 1 < lines_.size() && lines_[i + 1].start <= cursor_) ++i;
  return i;
}

int TextEditor::line() const { return static_cast<int>(line_index()) + 1; }

int TextEditor::column() const {
  return static_cast<int>(cursor_ - lines_[line_index()].start) + 1;
}

void TextEditor::insert(std::string_view bytes) {
  text_.insert(cursor_, bytes);
  cursor_ += bytes.size();
  changed_ = true;
  lines_ = wrap_text(text_, width_);
  keep_cursor_visible();
}

void TextEditor::erase(std::size_t from, std::size_t to) {
  to = std::min(to, text_.size());
  if (from >= to) return;
  text_.erase(from, to - from);
  cursor_ = from;
  changed_ = true;
  lines_ = wrap_text(text_, width_);
  keep_cursor_visible();
}

void TextEditor::toggle_insert() {
  insert_ = !insert_;
  t_.set_cursor_shape(insert_ ? term::SC_INSERT : term::SC_NORMAL);
}

void TextEditor::move_vertically(int lines) {
  const std::size_t at = line_index();
  // The column is remembered at the first of a run of vertical moves, so going from column 10 over
  // a 3-byte line returns to column 10 after it. The method apply forgets it on any other key.
  if (wanted_col_ < 0) wanted_col_ = static_cast<int>(cursor_ - lines_[at].start);
  const long target =
      std::clamp<long>(static_cast<long>(at) + lines, 0, static_cast<long>(lines_.size()) - 1);
  const WrappedLine& l = lines_[static_cast<std::size_t>(target)];
  cursor_ = l.start + std::min<std::size_t>(static_cast<std::size_t>(wanted_col_), l.length);
}

void TextEditor::erase_line() {
  const WrappedLine& l = lines_[line_index()];
  // Using next takes the hard break along, or the blank at a wrap, so the line below moves up.
  erase(l.start, l.next);
}

void TextEditor::erase_word_right() {
  std::size_t end = cursor_;
  while (end < text_.size() && !is_blank(text_[end])) ++end;
  while (end < text_.size() && text_[end] == ' ') ++end;
  // On a break or a tab neither loop moves, so one tab or one whole CR LF goes; at the end of the
  // text erase cuts the range to nothing.
  if (end == cursor_) end += std::max<std::size_t>(break_at(text_, end), 1);
  erase(cursor_, end);
}

void TextEditor::newline() {
  if (insert_) {
    insert("\r\n");
    return;
  }
  // Overwrite mode: Return goes to the start of the next line, adding one at the end.
  const std::size_t at = line_index();
  if (at + 1 < lines_.size()) {
    cursor_ = lines_[at + 1].start;
  } else {
    cursor_ = text_.size();
    insert("\r\n");
  }
}

void TextEditor::apply(int key) {
  const bool vertical = key == K_UP || key == K_DOWN || key == K_PGUP || key == K_PGDN;
  if (!vertical) wanted_col_ = -1;
  const int rows = window_.rows();
  // Points into lines_, which an edit rebuilds, so a case may use it only before it calls insert
  // or erase.
  const WrappedLine& here = lines_[line_index()];
  switch (key) {
    case K_UP: move_vertically(-1); break;
    case K_DOWN: move_vertically(1); break;
    case K_LEFT:
      if (cursor_ >= 2 && text_[cursor_ - 1] == '\n' && text_[cursor_ - 2] == '\r')
        cursor_ -= 2;
      else if (cursor_ > 0)
        --cursor_;
      break;
    case K_RIGHT:
      if (cursor_ < text_.size()) cursor_ += std::max<std::size_t>(break_at(text_, cursor_), 1);
      break;
    case K_CTRL_LEFT:
      while (cursor_ > 0 && is_blank(text_[cursor_ - 1])) --cursor_;
      while (cursor_ > 0 && !is_blank(text_[cursor_ - 1])) --cursor_;
      break;
    case K_CTRL_RIGHT:
      while (cursor_ < text_.size() && !is_blank(text_[cursor_])) ++cursor_;
      while (cursor_ < text_.size() && is_blank(text_[cursor_])) ++cursor_;
      break;
    case K_HOME: cursor_ = here.start; break;
    case K_END: cursor_ = here.start + here.length; break;
    case K_CTRL_HOME: cursor_ = lines_[top_].start; break;
    case K_CTRL_END: {
      const std::size_t last =
          std::min(lines_.size() - 1, top_ + static_cast<std::size_t>(rows) - 1);
      cursor_ = lines_[last].start + lines_[last].length;
      break;
    }
    case K_PGUP:
      top_ = top_ > static_cast<std::size_t>(rows) ? top_ - static_cast<std::size_t>(rows) : 0;
      move_vertically(-rows);
      break;
    case K_PGDN:
      top_ = std::min(top_ + static_cast<std::size_t>(rows), lines_.size() - 1);
      move_vertically(rows);
      break;
    case K_CTRL_PGUP: cursor_ = 0; break;
    case K_CTRL_PGDN: cursor_ = text_.size(); break;
    case K_ENTER: newline(); break;
    case K_DEL: erase(cursor_, cursor_ + std::max<std::size_t>(break_at(text_, cursor_), 1)); break;
    case K_BS:
      if (cursor_ > 0) {
        // Going left first puts the cursor at the start of what precedes it, so joining two lines
        // removes both bytes of a CR LF.
        apply(K_LEFT);
        erase(cursor_, cursor_ + std::max<std::size_t>(break_at(text_, cursor_), 1));
      }
      break;
    case K_TAB: {
      const int col = static_cast<int>(cursor_ - here.start);
      // Fills up to the next multiple of kTabSize, counted from the start of the shown line; on a
      // multiple it adds a full kTabSize.
      insert(std::string(static_cast<std::size_t>(kTabSize - col % kTabSize), ' '));
      break;
    }
    case K_CTRL_Y: erase_line(); break;
    case K_CTRL_T: erase_word_right(); break;
    case K_INS: toggle_insert(); break;
    default:
      if (key < 32 || key > 255 || key == 127) break;
      // Overwriting happens only on a character; at a break or at the end the byte is inserted, so
      // typing never eats a line end.
      if (!insert_ && cursor_ < text_.size() && break_at(text_, cursor_) == 0) {
        text_[cursor_] = static_cast<char>(key);
        ++cursor_;
        changed_ = true;
        lines_ = wrap_text(text_, width_);
      } else {
        insert(std::string(1, static_cast<char>(key)));
      }
      break;
  }
  keep_cursor_visible();
}

void TextEditor::keep_cursor_visible() {
  const std::size_t at = line_index();
  const std::size_t rows = static_cast<std::size_t>(window_.rows());
  if (at < top_) top_ = at;
  if (at >= top_ + rows) top_ = at - rows + 1;
  if (top_ >= lines_.size()) top_ = lines_.size() - 1;
  // Lines that fit the window never scroll sideways: the cursor after the last column of
  // a full line stays on the window's last column.
  if (width_ <= window_.cols()) {
    left_ = 0;
    return;
  }
  const int col = static_cast<int>(cursor_ - lines_[at].start);
  if (col < left_) left_ = col;
  if (col >= left_ + window_.cols()) left_ = col - window_.cols() + 1;
}

void TextEditor::draw() {
  t_.dispatch_begin();
  const int cols = window_.cols();
  for (int r = 0; r < window_.rows(); ++r) {
    std::string shown(static_cast<std::size_t>(cols), ' ');
    const std::size_t i = top_ + static_cast<std::size_t>(r);
    if (i < lines_.size()) {
      const WrappedLine& l = lines_[i];
      for (int c = 0; c < cols; ++c) {
        const std::size_t at = static_cast<std::size_t>(left_ + c);
        if (at >= l.length) break;
        const unsigned char ch = static_cast<unsigned char>(text_[l.start + at]);
        // Control bytes such as a tab show as one blank, so each byte takes one column and the
        // cursor position below agrees.
        shown[static_cast<std::size_t>(c)] = ch < 32 ? ' ' : static_cast<char>(ch);
      }
    }
    t_.write(window_.top + r, window_.left, shown);
  }
  const std::size_t at = line_index();
  const int col = static_cast<int>(cursor_ - lines_[at].start) - left_;
  t_.set_cursor(window_.top + static_cast<int>(at - top_), window_.left + std::min(col, cols - 1));
  t_.dispatch_end();
}

int TextEditor::edit(const KeyFunction& on_key, const IdleFunction& idle) {
  t_.set_cursor_shape(insert_ ? term::SC_INSERT : term::SC_NORMAL);
  for (;;) {
    draw();
    // The idle function runs only when no key waits, and the second draw shows what it may have
    // changed.
    if (idle && t_.next_key() == 0) {
      idle(*this);
      draw();
    }
    const int key = t_.inkey(0);
    // The caller's on_key sees the key before the hot keys do, so it can claim or end on a key
    // that is also bound; the key that ended the edit is the return value.
    switch (on_key ? on_key(*this, key) : KeyAction::edit) {
      case KeyAction::end: return key;
      case KeyAction::taken: continue;
      case KeyAction::edit: break;
    }
    if (t_.run_hot_key(key)) continue;
    apply(key);
  }
}

}  // namespace kv
