// Terminal model, drawing: composes the 27 x 80 frame a user sees from the window stack
// (cells in CP850, native texts in CP1252, both shown as Unicode), the menu line, the
// status line, captions, buttons, edit boxes, open menus and message boxes; and the UTF-8
// dumps that tests compare with the rows they expect.
#include <algorithm>

#include "rt/text.h"
#include "term/keys.h"
#include "term/state.h"

namespace kv::term {
namespace {

// Colours of the native parts: grey bars with red hot letters, white on blue for what is
// selected, a cyan caption that stands out of the blue screens of the program.
constexpr unsigned char kBar = 0x70;
constexpr unsigned char kBarHot = 0x74;
constexpr unsigned char kBarOff = 0x78;
constexpr unsigned char kSelected = 0x1F;
constexpr unsigned char kSelectedHot = 0x1E;
constexpr unsigned char kCaption = 0x30;
constexpr unsigned char kButton = 0x70;
constexpr unsigned char kButtonFocus = 0x1F;

// The hint on the menu line: how to reach the menus without a mouse.
constexpr std::string_view kMenuHint = "Alt+F10=Menu";

char32_t native_char(unsigned char byte) { return byte < 32 ? U' ' : unicode_from_cp1252(byte); }

class Painter {
 public:
  explicit Painter(Frame& f) : f_(f) {}
  // Cell coordinates: row -1 is the menu line, 25 the status line.
  void put(int row, int col, char32_t ch, unsigned char attr) {
    int fr = row + 1;
    if (fr < 0 || fr >= kFrameRows || col < 0 || col >= kCols) return;
    f_.cells[std::size_t(fr)][std::size_t(col)] = FrameCell{ch, attr};
  }
  void fill(int row, int left, int right, unsigned char attr) {
    for (int c = left; c <= right; ++c) put(row, c, U' ', attr);
  }
  // CP1252 text, clipped at `limit`; returns the column after it.
  int native(int row, int col, std::string_view text, unsigned char attr, int limit = kCols - 1) {
    for (unsigned char ch : text) {
      if (col > limit) break;
      put(row, col++, native_char(ch), attr);
    }
    return col;
  }
  // CP1252 text with "&" marking the hot letter, shown in `hot`.
  int label(int row, int col, std::string_view text, unsigned char attr, unsigned char hot,
            int limit = kCols - 1) {
    for (std::size_t i = 0; i < text.size() && col <= limit; ++i) {
      unsigned char ch = static_cast<unsigned char>(text[i]);
      bool is_hot = false;
      if (ch == '&' && i + 1 < text.size()) {
        ++i;
        ch = static_cast<unsigned char>(text[i]);
        is_hot = ch != '&';
      }
      put(row, col++, native_char(ch), is_hot ? hot : attr);
    }
    return col;
  }
  void box(Rect r, unsigned char attr) {
    for (int c = r.left + 1; c < r.right; ++c) {
      put(r.top, c, U'─', attr);
      put(r.bottom, c, U'─', attr);
    }
    for (int row = r.top + 1; row < r.bottom; ++row) {
      put(row, r.left, U'│', attr);
      put(row, r.right, U'│', attr);
      fill(row, r.left + 1, r.right - 1, attr);
    }
    put(r.top, r.left, U'┌', attr);
    put(r.top, r.right, U'┐', attr);
    put(r.bottom, r.left, U'└', attr);
    put(r.bottom, r.right, U'┘', attr);
  }

 private:
  Frame& f_;
};

int display_width(std::string_view text) { return int(strip_ampersand(text).size()); }

// Width of the label column of a pop-up and of its accelerator column (text after a tab).
std::pair<int, int> popup_columns(const Menu& m) {
  int left = 0, right = 0;
  for (const MenuEntry& e : m.entries) {
    if (e.kind == MenuEntry::Kind::Separator) continue;
    std::size_t tab = e.text.find('\t');
    left = std::max(left, display_width(std::string_view(e.text).substr(0, tab)));
    if (tab != std::string::npos)
      right = std::max(right, display_width(std::string_view(e.text).substr(tab + 1)));
  }
  return {left, right};
}

}  // namespace

// ---- Layout of open menus and message boxes ---------------------------------------------

std::vector<PopupPlace> Terminal::State::popup_places() const {
  std::vector<PopupPlace> places;
  if (!track) return places;
  const Window* w = window(track->window);
  if (!w) return places;
  auto bar = menus.find(w->menu);
  if (bar == menus.end()) return places;
  auto layout = bar_layout(track->window);
  const Menu* parent = &bar->second;
  for (std::size_t level = 1; level < track->selected.size(); ++level) {
    int sel = track->selected[level - 1];
    if (sel < 0 || sel >= int(parent->entries.size())) break;
    const MenuEntry& e = parent->entries[std::size_t(sel)];
    auto it = menus.find(e.popup);
    if (e.kind != MenuEntry::Kind::Popup || it == menus.end()) break;
    const Menu& m = it->second;
    auto [left_w, right_w] = popup_columns(m);
    int inner = left_w + (right_w > 0 ? right_w + 2 : 0) + 3;
    int width = inner + 2;
    int height = int(m.entries.size()) + 2;
    Rect r;
    if (level == 1) {
      r.top = bar_row(track->window) + 1;
      r.left = layout[std::size_t(sel)].first;
    } else {
      const Rect& up = places.back().box;
      r.top = up.top + 1 + sel - 1;
      r.left = up.right + 1;
      if (r.left + width - 1 > kCols - 1) r.left = std::max(0, up.left - width);
    }
    r.left = std::max(0, std::min(r.left, kCols - width));
    r.bottom = r.top + height - 1;
    if (r.bottom > kStatusLine) {
      r.top = std::max(kMenuLine, r.top - (r.bottom - kStatusLine));
      r.bottom = r.top + height - 1;
    }
    r.right = r.left + width - 1;
    places.push_back(PopupPlace{e.popup, r});
    parent = &m;
  }
  return places;
}

std::string answer_caption(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancelar";
    case IDABORT: return "Anular";
    case IDRETRY: return "Repetir";
    case IDIGNORE: return "Ignorar";
    case IDYES: return "Sim";
    case IDNO: return cp1252("Não");
    default: return "?";
  }
}

namespace {
constexpr int kBoxIconWidth = 5;  // the icon and the gap after it
constexpr int kBoxPadding = 4;    // two cells between each border and the text
}  // namespace

int box_text_width(int icon) { return kCols - 2 - kBoxPadding - (icon ? kBoxIconWidth : 0); }

BoxLayout box_layout(const BoxView& v) {
  BoxLayout l;
  int text_w = 0;
  for (const std::string& line : v.lines) text_w = std::max(text_w, int(line.size()));
  int icon_w = v.icon ? kBoxIconWidth : 0;
  int buttons_w = 0;
  for (int a : v.answers) buttons_w += int(answer_caption(a).size()) + 4 + 2;
  buttons_w -= 2;
  int inner = std::max({text_w + icon_w, buttons_w, int(v.title.size()) + 4}) + kBoxPadding;
  inner = std::min(inner, kCols - 2);
  int lines = std::min(int(v.lines.size()), kRows - 6);
  int height = lines + 5;
  int width = inner + 2;
  l.rect.top = (kRows - height) / 2;
  l.rect.left = (kCols - width) / 2;
  l.rect.bottom = l.rect.top + height - 1;
  l.rect.right = l.rect.left + width - 1;
  l.text_row = l.rect.top + 2;
  l.text_col = l.rect.left + 3 + icon_w;
  l.button_row = l.rect.bottom - 1;
  int x = l.rect.left + 1 + (inner - buttons_w) / 2;
  for (int a : v.answers) {
    int w = int(answer_caption(a).size()) + 4;
    l.buttons.emplace_back(x, w);
    x += w + 2;
  }
  return l;
}

int box_text_rows(const BoxLayout& l) { return std::max(0, l.button_row - 1 - l.text_row); }

// ---- The frame ------------------------------------------------------------------------

// Composes one frame: the bars of the main window, then every window from the bottom up
// with its cells and widgets, then the open menus, the message box and the cursor. One
// step per widget.
class Terminal::State::FrameComposer {
 public:
  FrameComposer(const State& s, Frame& f) : s_(s), p_(f), f_(f) {}

  void compose() {
    f_.palette = s_.palette;
    f_.bright_background = s_.bright_background;
    f_.vertical_caret = s_.vertical_caret;
    f_.title = utf8_from_cp1252(s_.windows.back().title);
    main_lines();
    for (int n = 0; n <= s_.current(); ++n) {
      const Window& w = s_.windows[std::size_t(n)];
      if (!w.shown) continue;
      cells(w);
      edit_boxes(n, w);
      buttons(n, w);
      dialog_frame(n, w);
      bar_line(n, w);
      status_bar(n, w);
    }
    if (s_.track) open_menus();
    if (s_.box) message_box(*s_.box);
    cursor();
  }

 private:
  // The menu line and the status line in the bar colour; a main window without a menu
  // or a toolbar shows its title on the menu line.
  void main_lines() {
    p_.fill(kMenuLine, 0, kCols - 1, kBar);
    p_.fill(kStatusLine, 0, kCols - 1, kBar);
    const Window& main = s_.windows.front();
    if (main.menu == 0 && !main.toolbar && !main.title.empty()) {
      int col = std::max(0, (kCols - int(main.title.size())) / 2);
      p_.native(kMenuLine, col, main.title, kBar);
    }
  }

  static int right_of(const Window& w) { return std::min(w.rect.right, kCols - 1); }

  void cells(const Window& w) {
    for (int r = 0; r < w.rect.rows() && w.rect.top + r < kRows; ++r)
      for (int c = 0; c < w.rect.cols() && w.rect.left + c < kCols; ++c) {
        const Cell& cell = w.cells[std::size_t(r) * std::size_t(w.rect.cols()) + std::size_t(c)];
        p_.put(w.rect.top + r, w.rect.left + c, cell_glyph_cp850(cell.ch), cell.attr);
      }
  }

  void edit_boxes(int n, const Window& w) {
    const int right = right_of(w);
    for (const auto& [id, e] : s_.edit_boxes) {
      if (e.window != n) continue;
      Rect r{e.rect.top + w.rect.top, e.rect.left + w.rect.left, e.rect.bottom + w.rect.top,
             e.rect.right + w.rect.left};
      auto lines = split_lines(e.text);
      for (int row = r.top; row <= r.bottom; ++row) {
        p_.fill(row, r.left, std::min(r.right, right), static_cast<unsigned char>(e.attr));
        std::size_t i = std::size_t(row - r.top);
        if (i < lines.size())
          p_.native(row, r.left, lines[i], static_cast<unsigned char>(e.attr),
                    std::min(r.right, right));
      }
    }
  }

  void buttons(int n, const Window& w) {
    for (const auto& [id, b] : s_.buttons) {
      if (b.window != n) continue;
      Rect r{b.rect.top + w.rect.top, b.rect.left + w.rect.left, b.rect.bottom + w.rect.top,
             b.rect.right + w.rect.left};
      unsigned char attr = (b.focused || b.style == 1) ? kButtonFocus : kButton;
      if (!b.enabled) attr = kBarOff;
      unsigned char hot = attr == kButtonFocus ? kSelectedHot : (b.enabled ? kBarHot : kBarOff);
      for (int row = r.top; row <= r.bottom; ++row) p_.fill(row, r.left, r.right, attr);
      int mid = r.top + (r.rows() - 1) / 2;
      int width = display_width(b.caption);
      int col = r.left + std::max(0, (r.cols() - width) / 2);
      p_.label(mid, col, b.caption, attr, hot, r.right);
    }
  }

  // A dialog's frame: the top edge with the caption in it (a plain top edge for a border
  // without caption) and single lines one cell outside its cells, so that a dialog in the
  // colours of the screen under it still stands out. Windows over the whole width lose the
  // sides and keep the caption alone on their top line; so do the windows whose caption
  // lies on the menu line (see band()).
  void dialog_frame(int n, const Window& w) {
    int caption = s_.caption_row(n);
    bool framed = n > 0 && (caption != -99 || (w.style >= 0 && (w.style & WS_BORDER)));
    if (!framed) return;
    int top = caption != -99 ? caption : w.rect.top - 1;
    int bottom = s_.status_row(n) != -99 ? s_.status_row(n) + 1 : w.rect.bottom + 1;
    int left = w.rect.left - 1, edge = w.rect.right + 1;
    // A window over the whole width already covers the menu bar's line from edge to edge
    // and keeps its cells to the last column.
    if (caption == kMenuLine && edge < kCols) {
      band(w, bottom);
      left = -1;
      edge = kCols - 1;
    }
    for (int r = top + 1; r < bottom && r < kRows; ++r) {
      p_.put(r, left, U'│', kCaption);
      p_.put(r, edge, U'│', kCaption);
    }
    if (bottom < kRows) {
      for (int c = left + 1; c < edge; ++c) p_.put(bottom, c, U'─', kCaption);
      p_.put(bottom, left, U'└', kCaption);
      p_.put(bottom, edge, U'┘', kCaption);
    }
    if (caption != -99 && (left < 0 || edge >= kCols)) {
      p_.fill(caption, left, edge, kCaption);
      p_.native(caption, w.rect.left + 1, w.title, kCaption, std::min(edge - 1, kCols - 1));
    } else if (caption != -99) {
      // Within the screen the caption line is the frame's top edge with the title in it.
      p_.fill(caption, left, edge, kCaption);
      for (int c = left + 1; c < edge; ++c) p_.put(caption, c, U'─', kCaption);
      p_.put(caption, left, U'┌', kCaption);
      p_.put(caption, edge, U'┐', kCaption);
      if (!w.title.empty()) {
        const int end = p_.native(caption, w.rect.left + 1, w.title, kCaption, edge - 1);
        p_.put(caption, w.rect.left, U' ', kCaption);
        if (end < edge) p_.put(caption, end, U' ', kCaption);
      }
    } else if (top >= kMenuLine) {
      for (int c = left + 1; c < edge; ++c) p_.put(top, c, U'─', kCaption);
      p_.put(top, left, U'┌', kCaption);
      p_.put(top, edge, U'┐', kCaption);
    }
  }

  // A window whose caption lies on the menu line stands over the menu bar and the rows at
  // the top of the screen: it is shown as a band across the whole width, its rows carried
  // to both edges in the colours of their first and last cells and its frame on the last
  // column, so that no piece of the menu bar or of the screen under it shows beside it,
  // cut by its frame.
  void band(const Window& w, int bottom) {
    const int cols = w.rect.cols();
    for (int r = w.rect.top; r < bottom && r < kRows; ++r) {
      const int row = std::min(r - w.rect.top, w.rect.rows() - 1);
      const std::size_t first = std::size_t(row) * std::size_t(cols);
      p_.fill(r, 0, w.rect.left - 1, w.cells[first].attr);
      p_.fill(r, w.rect.right + 1, kCols - 1, w.cells[first + std::size_t(cols) - 1].attr);
    }
  }

  // The line above a window with its menu bar, its toolbar and, on the window whose menu
  // the menu key opens, the hint on how to reach it.
  void bar_line(int n, const Window& w) {
    const int bar = s_.bar_row(n);
    if (bar == -99) return;
    const int right = right_of(w);
    p_.fill(bar, w.rect.left, right, kBar);
    int after = w.rect.left;
    if (auto it = s_.menus.find(w.menu); it != s_.menus.end())
      after = menu_bar(n, w, bar, it->second);
    if (w.toolbar) after = toolbar(n, w, bar, after);
    if (n == s_.menu_window() && w.menu != 0) {
      int col = right - int(kMenuHint.size());
      if (col > after) p_.native(bar, col, kMenuHint, kBar, right);
    }
  }

  // The entries of a menu bar, scrolled to the one walked; returns the column after them.
  int menu_bar(int n, const Window& w, int bar, const Menu& menu) {
    const int right = right_of(w);
    int after = w.rect.left;
    BarView view = s_.bar_view(n);
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
      const MenuEntry& e = menu.entries[i];
      auto [col, width] = view.entries[i];
      after = col + width;
      if (e.kind == MenuEntry::Kind::Separator) {
        p_.put(bar, col, U'│', kBar);
        continue;
      }
      bool selected = s_.track && s_.track->window == n && s_.track->selected[0] == int(i);
      unsigned char attr = selected ? kSelected : (e.enabled ? kBar : kBarOff);
      unsigned char hot = selected ? kSelectedHot : (e.enabled ? kBarHot : kBarOff);
      int from = std::max(col, view.first_col);
      p_.fill(bar, from, std::min(col + width - 1, right), attr);
      // An entry cut by the left edge shows its tail only.
      std::string label = e.text;
      int start = col + 1;
      while (start < view.first_col && !label.empty()) {
        std::size_t skip = label[0] == '&' && label.size() > 1 ? 2 : 1;
        label.erase(0, skip);
        ++start;
      }
      p_.label(bar, start, label, attr, hot, right);
    }
    if (view.left_marker) p_.put(bar, view.first_col, U'◄', kBar);
    if (view.right_marker) p_.put(bar, view.last_col, U'►', kBar);
    return after;
  }

  // The toolbar's buttons after the menu entries (which end at `after`); returns the
  // column after the buttons.
  int toolbar(int n, const Window& w, int bar, int after) {
    const int right = right_of(w);
    auto layout = s_.toolbar_layout(n);
    for (std::size_t i = 0; i < layout.size(); ++i) {
      const ToolButton& b = w.toolbar->buttons[i];
      auto [col, width] = layout[i];
      after = col + width;
      if (b.command == 0) {
        p_.put(bar, col, U'│', kBar);
        continue;
      }
      unsigned char attr = b.enabled ? kBar : kBarOff;
      p_.put(bar, col, U'[', attr);
      p_.label(bar, col + 1, b.label, attr, b.enabled ? kBarHot : kBarOff, right);
      p_.put(bar, col + width - 1, U']', attr);
    }
    return after;
  }

  void status_bar(int n, const Window& w) {
    const int status = s_.status_row(n);
    if (status == -99) return;
    const int right = right_of(w);
    p_.fill(status, w.rect.left, right, kBar);
    int x = w.rect.left;
    for (std::size_t i = 0; i < w.status->size() && x <= right; ++i) {
      const StatusPart& part = (*w.status)[i];
      if (i > 0) p_.put(status, x++, U'│', kBar);
      int limit = std::min(right, x + part.width - 1);
      p_.native(status, x, part.text, kBar, limit);
      x += part.width;
    }
  }

  // The pop-ups of the menu being walked, one box per level.
  void open_menus() {
    auto places = s_.popup_places();
    for (std::size_t level = 0; level < places.size(); ++level) {
      const PopupPlace& place = places[level];
      const Menu& m = s_.menus.at(place.menu);
      int left_w = popup_columns(m).first;
      const Rect& r = place.box;
      p_.box(r, kBar);
      int sel = level + 1 < s_.track->selected.size() ? s_.track->selected[level + 1] : -1;
      for (std::size_t i = 0; i < m.entries.size(); ++i)
        popup_entry(m.entries[i], r, r.top + 1 + int(i), left_w, int(i) == sel);
    }
  }

  void popup_entry(const MenuEntry& e, const Rect& r, int row, int left_w, bool selected) {
    if (e.kind == MenuEntry::Kind::Separator) {
      p_.put(row, r.left, U'├', kBar);
      for (int c = r.left + 1; c < r.right; ++c) p_.put(row, c, U'─', kBar);
      p_.put(row, r.right, U'┤', kBar);
      return;
    }
    unsigned char attr = selected ? kSelected : (e.enabled ? kBar : kBarOff);
    unsigned char hot = selected ? kSelectedHot : (e.enabled ? kBarHot : kBarOff);
    p_.fill(row, r.left + 1, r.right - 1, attr);
    std::size_t tab = e.text.find('\t');
    p_.label(row, r.left + 2, std::string_view(e.text).substr(0, tab), attr, hot, r.right - 2);
    if (tab != std::string::npos)
      p_.label(row, r.left + 2 + left_w + 2, std::string_view(e.text).substr(tab + 1), attr, hot,
               r.right - 2);
    if (e.kind == MenuEntry::Kind::Popup) p_.put(row, r.right - 1, U'►', attr);
  }

  void message_box(const BoxView& box) {
    BoxLayout l = box_layout(box);
    p_.box(l.rect, kBar);
    if (!box.title.empty()) {
      int tw = int(box.title.size()) + 2;
      int col = l.rect.left + std::max(1, (l.rect.cols() - tw) / 2);
      p_.put(l.rect.top, col, U' ', kBar);
      int end = p_.native(l.rect.top, col + 1, box.title, kBar, l.rect.right - 2);
      p_.put(l.rect.top, end, U' ', kBar);
    }
    if (box.icon) box_icon(box.icon, l);
    const int rows = box_text_rows(l);
    const int lines = int(box.lines.size());
    const int first = std::clamp(box.first, 0, std::max(0, lines - rows));
    for (int i = 0; i < rows && first + i < lines; ++i)
      p_.native(l.text_row + i, l.text_col, box.lines[std::size_t(first + i)], kBar,
                l.rect.right - 2);
    // A text longer than the box shows arrows on its right border where more of it lies.
    if (first > 0) p_.put(l.text_row, l.rect.right, U'▲', kBar);
    if (first + rows < lines) p_.put(l.text_row + rows - 1, l.rect.right, U'▼', kBar);
    for (std::size_t i = 0; i < l.buttons.size(); ++i) {
      auto [col, width] = l.buttons[i];
      unsigned char attr = int(i) == box.focus ? kButtonFocus : kButton;
      p_.put(l.button_row, col, U'[', attr);
      p_.put(l.button_row, col + 1, U' ', attr);
      int end = p_.native(l.button_row, col + 2, answer_caption(box.answers[i]), attr);
      p_.put(l.button_row, end, U' ', attr);
      p_.put(l.button_row, col + width - 1, U']', attr);
    }
  }

  void box_icon(int flag, const BoxLayout& l) {
    struct Icon {
      int flag;
      char32_t ch;
      unsigned char attr;
    };
    static const Icon kIcons[] = {{MB_ICONERROR, U'X', 0x4F},
                                  {MB_ICONQUESTION, U'?', 0x1F},
                                  {MB_ICONWARNING, U'!', 0xE0},
                                  {MB_ICONINFORMATION, U'i', 0x1F}};
    for (const Icon& icon : kIcons)
      if (flag == icon.flag) {
        p_.put(l.text_row, l.rect.left + 3, U' ', icon.attr);
        p_.put(l.text_row, l.rect.left + 4, icon.ch, icon.attr);
        p_.put(l.text_row, l.rect.left + 5, U' ', icon.attr);
      }
  }

  // The text cursor shows only while no menu or box holds the input.
  void cursor() {
    bool modal = s_.track || s_.box;
    if (!modal && s_.cursor_shape != SC_NONE && s_.cursor_row >= 0 && s_.cursor_row < kRows &&
        s_.cursor_col >= 0 && s_.cursor_col < kCols) {
      f_.cursor_row = s_.cursor_row + 1;
      f_.cursor_col = s_.cursor_col;
      f_.cursor_shape = s_.cursor_shape;
    }
  }

  const State& s_;
  Painter p_;
  Frame& f_;
};

Frame Terminal::State::compose() const {
  Frame f;
  FrameComposer(*this, f).compose();
  return f;
}

Frame Terminal::frame() const { return s_->compose(); }

std::string Terminal::dump() const { return dump(kMenuLine, 0, kStatusLine, kCols - 1); }

std::string Terminal::dump(int top, int left, int bottom, int right) const {
  const Frame f = s_->compose();
  s_->backend.inspect(f);
  return dump_frame(f, top, left, bottom, right);
}

std::string dump_frame(const Frame& f, int top, int left, int bottom, int right) {
  std::string out;
  for (int row = std::max(top, kMenuLine); row <= std::min(bottom, kStatusLine); ++row) {
    std::string line;
    for (int col = std::max(left, 0); col <= std::min(right, kCols - 1); ++col)
      append_utf8(line, f.cells[std::size_t(row + 1)][std::size_t(col)].ch);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += '\n';
    out += line;
  }
  return out;
}

std::string Terminal::dump_attributes(int top, int left, int bottom, int right) const {
  static const char kHex[] = "0123456789ABCDEF";
  Frame f = s_->compose();
  std::string out;
  for (int row = std::max(top, kMenuLine); row <= std::min(bottom, kStatusLine); ++row) {
    out += '\n';
    for (int col = std::max(left, 0); col <= std::min(right, kCols - 1); ++col) {
      unsigned char a = f.cells[std::size_t(row + 1)][std::size_t(col)].attr;
      out += kHex[a >> 4];
      out += kHex[a & 15];
    }
  }
  return out;
}

}  // namespace kv::term
