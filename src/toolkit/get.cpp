// One input and its reader (see get.h for the editing rules). The buffer holds the text
// the user sees and types into; the value goes back to its variable or field only when
// the input is left (or before a hot key runs), so an abandoned input changes nothing.
#include "toolkit/get.h"

#include <algorithm>
#include <cmath>

#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/msgbox.h"
#include "toolkit/reads.h"
#include "toolkit/uistate.h"

namespace kv {

namespace {

bool is_digit_slot(char m) { return m == '9' || m == '#' || m == '*' || m == '$'; }
bool is_separator(char c) { return c == '.' || c == '/' || c == '-'; }

void beep_if_bell() {
  if (read_settings().bell) ui_terminal().beep(880, 60);
}

// What the status bar says about a refused key (Windows-1252); `slot` is the template's
// character at the cursor (0 where the input has none).
std::string refusal_text(bool too_long, bool decimals, char type, char slot) {
  if (too_long) return cp1252("Valor maior que o campo: tecla recusada");
  if (decimals) return cp1252("Tecla recusada: este campo não aceita decimais");
  if (type == 'N' || type == 'D' || slot == '9' || slot == '#')
    return cp1252("Tecla recusada: este campo só aceita números");
  if (type == 'L') return cp1252("Tecla recusada: responda S (Sim) ou N (Não)");
  if (slot == 'A') return cp1252("Tecla recusada: esta posição só aceita letras");
  if (slot == 'N') return cp1252("Tecla recusada: esta posição só aceita letras ou números");
  return cp1252("Tecla recusada nesta posição do campo");
}

}  // namespace

Get::Get(int row_, int col_, std::string name_, GetAccess access, std::string_view picture,
         std::string colors_)
    : row(row_),
      col(col_),
      name(std::move(name_)),
      colors(std::move(colors_)),
      access_(std::move(access)) {
  set_picture(picture);
}

Get Get::variable(int row, int col, std::string_view name, std::string_view picture,
                  std::string colors) {
  const std::string key = memvar_key(name);
  GetAccess access{[key] { return RT().vars.get(key); },
                   [key](const Value& v) { RT().vars.assign(key, v); }};
  return Get(row, col, std::string(name), std::move(access), picture, std::move(colors));
}

void Get::set_picture(std::string_view picture) {
  picture_text_ = std::string(picture);
  picture_ = parse_picture(picture);
  edit_ = picture_;
}

Value Get::var_get() const { return access_.get ? access_.get() : Value(); }

void Get::var_put(const Value& v) {
  if (access_.set) access_.set(v);
}

// ---- The buffer ---------------------------------------------------------------------------

void Get::build_edit_picture(const Value& v) {
  edit_ = picture_;
  edit_.scroll_width = 0;
  tail_.clear();
  whole_slots_ = decimal_slots_ = 0;
  switch (type_) {
    case 'D': edit_.mask = "99/99/9999"; break;
    case 'L': {
      const bool yes_no = picture_.mask.find_first_of("Yy") != std::string::npos;
      edit_.mask = yes_no ? "Y" : "L";
      break;
    }
    case 'N': {
      if (std::none_of(edit_.mask.begin(), edit_.mask.end(), is_digit_slot)) {
        // No template: as many digits as the number's default text form shows.
        const std::string plain = TRANSFORM(v, "");
        const auto point = plain.find('.');
        edit_.mask = point == std::string::npos ? std::string(plain.size(), '9')
                                                : std::string(point, '9') + "." +
                                                      std::string(plain.size() - point - 1, '9');
      }
      const auto point = edit_.mask.find('.');
      for (std::size_t i = 0; i < edit_.mask.size(); ++i)
        if (is_digit_slot(edit_.mask[i]))
          ++(point == std::string::npos || i < point ? whole_slots_ : decimal_slots_);
      break;
    }
    case 'C': {
      if (edit_.mask.empty()) break;
      // Characters of the value that the template shows; the rest is kept aside.
      std::size_t used = edit_.mask.size();
      if (edit_.insert_literals)
        used = static_cast<std::size_t>(
            std::count_if(edit_.mask.begin(), edit_.mask.end(),
                          [](char m) { return Picture::is_mask_char(m, 'C'); }));
      const std::string& text = v.as_text();
      if (text.size() > used) tail_ = text.substr(used);
      break;
    }
    default: break;
  }
}

std::string Get::full_text(const Value& v) const {
  switch (type_) {
    case 'C':
    case 'N':
    case 'L': return TRANSFORM(v, edit_);
    case 'D': return DTOC(v.as_date());
    default: return {};
  }
}

bool Get::editable(int pos) const {
  if (pos < 1 || pos > static_cast<int>(buffer_.size())) return false;
  const auto i = static_cast<std::size_t>(pos - 1);
  if (type_ == 'C' && edit_.mask.empty()) return true;
  return i < edit_.mask.size() && Picture::is_mask_char(edit_.mask[i], type_);
}

int Get::first_editable() const {
  for (int p = 1; p <= static_cast<int>(buffer_.size()); ++p)
    if (editable(p)) return p;
  return 1;
}

int Get::last_editable() const {
  for (int p = static_cast<int>(buffer_.size()); p >= 1; --p)
    if (editable(p)) return p;
  return 1;
}

int Get::next_editable(int pos) const {
  for (int p = pos + 1; p <= static_cast<int>(buffer_.size()); ++p)
    if (editable(p)) return p;
  return 0;
}

int Get::prev_editable(int pos) const {
  for (int p = pos - 1; p >= 1; --p)
    if (editable(p)) return p;
  return 0;
}

int Get::run_end(int pos) const {
  int p = pos;
  while (editable(p + 1)) ++p;
  return p;
}

// ---- Focus and display --------------------------------------------------------------------

void Get::set_focus() {
  original_ = var_get();
  type_ = VALTYPE(original_);
  build_edit_picture(original_);
  buffer_ = full_text(original_);
  focus_ = true;
  changed_ = false;
  type_out_ = false;
  overflowed_ = false;
  entry_ = Entry{};
  clear_ = type_ == 'N' || picture_.clear_on_first_key;
  offset_ = 0;
  pos_ = first_editable();
  display();
}

void Get::kill_focus() {
  focus_ = false;
  entry_ = Entry{};
  refusals_.notice.end();
  display();
}

void Get::display() {
  term::Terminal& t = ui_terminal();
  std::string shown;
  if (focus_) {
    shown = buffer_;
  } else {
    const Value v = var_get();
    type_ = VALTYPE(v);
    build_edit_picture(v);
    shown = full_text(v);
  }
  const int width =
      picture_.scroll_width > 0 && picture_.scroll_width < static_cast<int>(shown.size())
          ? picture_.scroll_width
          : static_cast<int>(shown.size());
  if (!focus_) {
    offset_ = 0;
  } else {
    if (pos_ - 1 < offset_) offset_ = pos_ - 1;
    if (pos_ - 1 >= offset_ + width) offset_ = pos_ - width;
    if (offset_ < 0) offset_ = 0;
  }
  shown = shown.substr(std::min(shown.size(), static_cast<std::size_t>(offset_)),
                       static_cast<std::size_t>(width));

  const std::string list = colors.empty() ? t.colors() : colors;
  int selected = term::color_attribute(list, 1);
  int unselected = colors.empty() ? term::color_attribute(list, 4) : term::color_attribute(list, 0);
  if (colors.empty() && unselected < 0) unselected = selected;
  if (!colors.empty() && selected < 0) selected = unselected;
  const int attr = focus_ ? selected : unselected;
  if (attr >= 0)
    t.write(row, col, shown, attr);
  else
    t.write(row, col, shown);
  if (focus_) t.set_cursor(row, col + std::min(pos_ - 1 - offset_, std::max(width - 1, 0)));
}

int Get::width() const {
  int full = static_cast<int>(buffer_.size());
  if (!focus_) {
    Get copy = *this;  // the unfocused text, without touching this input's state
    const Value v = copy.var_get();
    copy.type_ = VALTYPE(v);
    copy.build_edit_picture(v);
    full = static_cast<int>(copy.full_text(v).size());
  }
  return picture_.scroll_width > 0 && picture_.scroll_width < full ? picture_.scroll_width : full;
}

bool Get::hit(int r, int c) const { return r == row && c >= col && c < col + width(); }

void Get::set_pos_at_column(int c) {
  const int p = offset_ + (c - col) + 1;
  if (editable(p)) {
    pos_ = p;
    cursor_key();
    type_out_ = false;
    display();
  }
}

void Get::update_buffer() {
  if (!focus_) {
    display();
    return;
  }
  const Value v = var_get();
  type_ = VALTYPE(v);
  build_edit_picture(v);
  buffer_ = full_text(v);
  entry_ = Entry{};
  if (!editable(pos_)) pos_ = first_editable();
  display();
}

Value Get::edited_value() const {
  switch (type_) {
    case 'N':
      if (entry_.active) {
        const std::string digits =
            (entry_.whole.empty() ? std::string("0") : entry_.whole) + "." + entry_.decimals;
        const double n = VAL(digits);
        return Value(entry_.negative ? -n : n);
      }
      return value_from_edit(buffer_, edit_, 'N');
    case 'C': {
      Value v = value_from_edit(buffer_, edit_, 'C');
      v.as_text() += tail_;
      return v;
    }
    case 'D': return Value(typed_date());
    case 'L': return value_from_edit(buffer_, edit_, 'L');
    default: return original_;
  }
}

// The date the buffer holds; a day and a month typed without a year belong to the base
// year of the declarations (the year of today's date where none is set).
Date Get::typed_date() const {
  const std::string year = buffer_.size() >= 10 ? buffer_.substr(6, 4) : std::string();
  const bool day_and_month = buffer_.size() >= 10 && year == "    " &&
                             std::all_of(buffer_.begin(), buffer_.begin() + 5, [](char c) {
                               return c == '/' || is_digit(static_cast<unsigned char>(c));
                             });
  if (!day_and_month) return CTOD(buffer_, RT().settings.epoch);
  const int base = int_value(var::NANOANTER, YEAR(DATE()));
  return CTOD(buffer_.substr(0, 6) + STRZERO(base, 4), RT().settings.epoch);
}

void Get::assign() {
  if (type_ == 'U' || bad_date()) return;
  var_put(edited_value());
}

bool Get::bad_date() const {
  if (type_ != 'D') return false;
  const bool blank = std::none_of(buffer_.begin(), buffer_.end(),
                                  [](char c) { return is_digit(static_cast<unsigned char>(c)); });
  return !blank && typed_date().empty();
}

void Get::undo() {
  var_put(original_);
  changed_ = false;
  reset();
}

void Get::reset() {
  const Value v = var_get();
  type_ = VALTYPE(v);
  build_edit_picture(v);
  buffer_ = full_text(v);
  entry_ = Entry{};
  type_out_ = false;
  overflowed_ = false;
  clear_ = type_ == 'N' || picture_.clear_on_first_key;
  offset_ = 0;
  pos_ = first_editable();
  if (focus_) display();
}

// ---- Editing ------------------------------------------------------------------------------

void Get::mark_changed() { changed_ = true; }

// A refused key is never dropped without a word: the tone and the reason on the status
// bar, at once, so that the keys typed after it are read as usual.
void Get::refuse(Refusal why) {
  if (why != Refusal::character) overflowed_ = true;
  const std::size_t i = static_cast<std::size_t>(pos_ - 1);
  const char slot = type_ == 'C' && i < edit_.mask.size() ? edit_.mask[i] : 0;
  refusals_.notice.tell(
      refusal_text(why == Refusal::too_long, why == Refusal::no_decimals, type_, slot));
}

void Get::clear_editable() {
  for (int p = 1; p <= static_cast<int>(buffer_.size()); ++p)
    if (editable(p)) buffer_[static_cast<std::size_t>(p - 1)] = ' ';
  mark_changed();
}

void Get::type_char(unsigned char c) {
  if (!focus_) return;
  if (type_ == 'N') {
    type_number(c);
    display();
    return;
  }
  if (type_ != 'C' && type_ != 'D' && type_ != 'L') return refuse();
  if (type_ == 'C' && !choices.empty()) return type_choice(c);
  // The cursor already stands past the last position: the value would not fit.
  if (type_out_) return refuse(Refusal::too_long);
  if (clear_) {
    clear_editable();
    pos_ = first_editable();
    clear_ = false;
  }
  if (!editable(pos_)) return refuse();
  if (keep_separators && type_ == 'C' && edit_.mask.empty() && is_digit(c) &&
      !read_settings().insert) {
    int p = pos_;
    while (p <= static_cast<int>(buffer_.size()) && is_separator(buffer_[std::size_t(p - 1)])) ++p;
    if (p > static_cast<int>(buffer_.size())) return refuse(Refusal::too_long);
    pos_ = p;
  }
  const auto i = static_cast<std::size_t>(pos_ - 1);
  std::optional<char> typed;
  if (type_ == 'C' && edit_.mask.empty()) {
    if (edit_.letters_only && !is_letter_cp850(c)) return refuse();
    typed = static_cast<char>(c);
  } else {
    typed = accept_typed(edit_.mask[i], static_cast<char>(c), type_);
  }
  // The separator the template shows just before the cursor ("/" of a date, "." of a
  // CPF), typed by habit, is already there: nothing is refused.
  if (!typed && pos_ > 1 && !editable(pos_ - 1) &&
      buffer_[static_cast<std::size_t>(pos_ - 2)] == static_cast<char>(c))
    return;
  if (!typed) return refuse();
  char ch = *typed;
  if (type_ == 'C' && edit_.upper)
    ch = static_cast<char>(upper_cp850(static_cast<unsigned char>(ch)));
  if (type_ == 'C' && read_settings().insert) {
    // Insert within the run of editable positions: the rest moves right, which its last
    // character must have room for.
    const int last = run_end(pos_);
    if (buffer_[static_cast<std::size_t>(last - 1)] != ' ') return refuse(Refusal::too_long);
    for (int p = last; p > pos_; --p)
      buffer_[static_cast<std::size_t>(p - 1)] = buffer_[static_cast<std::size_t>(p - 2)];
  }
  buffer_[i] = ch;
  stored_and_advance();
  display();
}

void Get::type_choice(unsigned char c) {
  const char letter = static_cast<char>(upper_cp850(c));
  if (choices.find(letter) == std::string::npos) {
    // The answer's own text says which letters it takes; without one, the general text.
    if (refusal.empty())
      refuse();
    else
      refusals_.notice.tell(refusal);
    display();
    return;
  }
  refusals_.notice.end();
  clear_ = false;
  type_out_ = false;
  pos_ = first_editable();
  if (!editable(pos_)) return refuse();
  buffer_[static_cast<std::size_t>(pos_ - 1)] = letter;
  stored_and_advance();
  display();
}

void Get::type_number(unsigned char c) {
  const bool digit = is_digit(c);
  const bool decimal_key = c == ',' || c == '.';
  const bool sign_key = c == '-' || c == '+';
  if (clear_ && (digit || decimal_key || sign_key)) {
    clear_ = false;
    entry_ = Entry{};
    entry_.active = true;
  }
  if (entry_.active) {
    if (type_out_ && digit) return refuse(Refusal::too_long);
    const int room = whole_slots_ - (entry_.negative ? 1 : 0);
    if (digit) {
      if (!entry_.in_decimals) {
        if (static_cast<int>(entry_.whole.size()) >= room) return refuse(Refusal::too_long);
        if (!(entry_.whole.empty() && c == '0')) entry_.whole += static_cast<char>(c);
      } else {
        if (static_cast<int>(entry_.decimals.size()) >= decimal_slots_)
          return refuse(Refusal::too_long);
        entry_.decimals += static_cast<char>(c);
      }
      const bool full = decimal_slots_ > 0
                            ? static_cast<int>(entry_.decimals.size()) == decimal_slots_
                            : static_cast<int>(entry_.whole.size()) == room;
      if (full) type_out_ = true;
    } else if (decimal_key) {
      if (decimal_slots_ == 0) return refuse(Refusal::no_decimals);
      entry_.in_decimals = true;
    } else if (c == '-') {
      if (!entry_.negative && static_cast<int>(entry_.whole.size()) >= whole_slots_)
        return refuse(Refusal::too_long);
      entry_.negative = !entry_.negative;
    } else if (c == '+') {
      entry_.negative = false;
    } else {
      return refuse();
    }
    mark_changed();
    render_entry();
    return;
  }
  // In place: digits overwrite the position under the cursor.
  if (decimal_key) {
    const auto point = edit_.mask.find('.');
    if (point == std::string::npos) return refuse(Refusal::no_decimals);
    const int first_decimal = next_editable(static_cast<int>(point) + 1);
    if (first_decimal > 0) pos_ = first_decimal;
    return;
  }
  if (type_out_) return refuse(Refusal::too_long);
  if (!editable(pos_)) return refuse();
  const auto typed =
      accept_typed(edit_.mask[static_cast<std::size_t>(pos_ - 1)], static_cast<char>(c), 'N');
  if (!typed) return refuse();
  buffer_[static_cast<std::size_t>(pos_ - 1)] = *typed;
  stored_and_advance();
}

void Get::stored_and_advance() {
  mark_changed();
  const int next = next_editable(pos_);
  if (next == 0)
    type_out_ = true;
  else
    pos_ = next;
}

void Get::render_entry() {
  Picture shown = edit_;
  shown.blank_zero = false;  // the zero being typed is shown
  buffer_ = TRANSFORM(edited_value(), shown);
  const auto point = edit_.mask.find('.');
  const int size = static_cast<int>(buffer_.size());
  if (point == std::string::npos)
    pos_ = size;
  else if (!entry_.in_decimals)
    pos_ = static_cast<int>(point);
  else
    pos_ =
        std::min(size, static_cast<int>(point) + 1 + static_cast<int>(entry_.decimals.size()) + 1);
  if (pos_ < 1) pos_ = 1;
}

namespace {
bool blank_at(const std::string& s, int pos) { return s[static_cast<std::size_t>(pos - 1)] == ' '; }
}  // namespace

void Get::cursor_key() {
  clear_ = false;
  entry_.active = false;
}

void Get::home() {
  cursor_key();
  type_out_ = false;
  pos_ = first_editable();
  display();
}

void Get::end() {
  cursor_key();
  type_out_ = false;
  if (type_ == 'C') {
    int last_filled = 0;
    for (int p = 1; p <= static_cast<int>(buffer_.size()); ++p)
      if (editable(p) && !blank_at(buffer_, p)) last_filled = p;
    if (last_filled == 0)
      pos_ = first_editable();
    else
      pos_ = next_editable(last_filled) > 0 ? next_editable(last_filled) : last_filled;
  } else {
    pos_ = last_editable();
  }
  display();
}

void Get::left() {
  cursor_key();
  if (type_out_)
    type_out_ = false;
  else if (const int p = prev_editable(pos_); p > 0)
    pos_ = p;
  display();
}

void Get::right() {
  cursor_key();
  if (const int n = next_editable(pos_); n > 0) pos_ = n;
  display();
}

void Get::word_left() {
  cursor_key();
  type_out_ = false;
  int p = pos_;
  while (prev_editable(p) > 0 && blank_at(buffer_, prev_editable(p))) p = prev_editable(p);
  while (prev_editable(p) > 0 && !blank_at(buffer_, prev_editable(p))) p = prev_editable(p);
  pos_ = p;
  display();
}

void Get::word_right() {
  cursor_key();
  int p = pos_;
  while (next_editable(p) > 0 && !blank_at(buffer_, p)) p = next_editable(p);
  while (next_editable(p) > 0 && blank_at(buffer_, p)) p = next_editable(p);
  pos_ = p;
  display();
}

// The deletion keys take back what was typed, so a value refused as too long is the
// user's again once one of them has been pressed.
void Get::del() {
  const bool untouched = clear_;
  clear_ = false;
  overflowed_ = false;
  if (!focus_) return;
  // Del on a number just entered clears it, as it does while a number is being typed.
  if (type_ == 'N' && (entry_.active || untouched)) {
    entry_ = Entry{};
    entry_.active = true;
    mark_changed();
    render_entry();
    display();
    return;
  }
  if (!editable(pos_) || type_ == 'L') return refuse();
  if (type_ == 'C') {
    const int last = run_end(pos_);
    for (int p = pos_; p < last; ++p)
      buffer_[static_cast<std::size_t>(p - 1)] = buffer_[static_cast<std::size_t>(p)];
    buffer_[static_cast<std::size_t>(last - 1)] = ' ';
  } else {
    buffer_[static_cast<std::size_t>(pos_ - 1)] = ' ';
  }
  mark_changed();
  display();
}

void Get::back_space() {
  const bool untouched = clear_;
  clear_ = false;
  overflowed_ = false;
  if (!focus_) return;
  // Backspace on a number just entered takes back the last digit of the value it shows,
  // as if the user had typed that value.
  if (type_ == 'N' && !entry_.active && untouched) {
    const double value = edited_value().as_number();
    entry_ = Entry{};
    entry_.active = true;
    entry_.negative = value < 0;
    const std::string digits = ALLTRIM(STR(std::fabs(value), 30, decimal_slots_));
    const auto point = digits.find('.');
    entry_.whole = digits.substr(0, point);
    if (entry_.whole == "0") entry_.whole.clear();
    if (point != std::string::npos) {
      entry_.decimals = digits.substr(point + 1);
      while (!entry_.decimals.empty() && entry_.decimals.back() == '0') entry_.decimals.pop_back();
    }
    entry_.in_decimals = !entry_.decimals.empty();
  }
  if (type_ == 'N' && entry_.active) {
    if (entry_.in_decimals && !entry_.decimals.empty())
      entry_.decimals.pop_back();
    else if (entry_.in_decimals)
      entry_.in_decimals = false;
    else if (!entry_.whole.empty())
      entry_.whole.pop_back();
    type_out_ = false;
    mark_changed();
    render_entry();
    display();
    return;
  }
  if (type_out_) {
    // The cursor stands after the last position: take back the character typed there.
    type_out_ = false;
    del();
    return;
  }
  // Nothing before the cursor: nothing to take back, and no key to refuse either.
  const int p = prev_editable(pos_);
  if (p == 0) return;
  pos_ = p;
  del();
}

void Get::del_end() {
  clear_ = false;
  overflowed_ = false;
  if (!focus_) return;
  if (type_ == 'N' && entry_.active) {
    del();
    return;
  }
  for (int p = pos_; p <= static_cast<int>(buffer_.size()); ++p)
    if (editable(p)) buffer_[static_cast<std::size_t>(p - 1)] = ' ';
  mark_changed();
  display();
}

void Get::del_word_right() {
  if (type_ != 'C') return del();
  const int last = run_end(pos_);
  int count = 0;
  int p = pos_;
  while (p <= last && !blank_at(buffer_, p)) ++p, ++count;
  while (p <= last && blank_at(buffer_, p)) ++p, ++count;
  for (int i = 0; i < std::max(count, 1); ++i) del();
}

void Get::del_word_left() {
  if (type_ != 'C') return back_space();
  const int start = pos_;
  word_left();
  const int count = start - pos_;
  for (int i = 0; i < count; ++i) del();
}

// ---- The reader -----------------------------------------------------------------------------

bool GETPREVALIDATE(Get& get) {
  bool when = true;
  if (get.when) {
    when = get.when(get);
    get.display();
  }
  ReadSession* session = current_read();
  if (session != nullptr && session->kill) {
    when = false;
    get.exit_state = GE_ESCAPE;
  } else {
    get.exit_state = when ? GE_NOEXIT : GE_WHEN;
  }
  return when;
}

bool GETPOSTVALIDATE(Get& get) {
  if (get.exit_state == GE_ESCAPE) return true;
  if (get.bad_date()) {
    get.home();
    ui_terminal().beep(440, 120);
    // A day that does not exist (31/02, 00/13) keeps the input; the user is told why.
    error_box(cp1252("Data inválida. Informe o dia, o mês e o ano (dd/mm/aaaa)."));
    return false;
  }
  if (get.overflowed()) {
    // What was typed is longer than the input: kept cut it would be another value, so it is
    // not taken, and the input is back to what it held, for the value to be typed again.
    ui_terminal().beep(440, 120);
    error_box({cp1252("O valor digitado é maior que o campo e não foi aceito."),
               cp1252("Confira se o cursor está no campo certo e digite-o de novo.")});
    get.undo();
    return false;
  }
  ReadSession* session = current_read();
  if (get.changed()) {
    get.assign();
    if (session != nullptr) session->updated = true;
  }
  get.reset();
  bool valid = true;
  if (get.valid) {
    valid = get.valid(get);
    get.update_buffer();
    session = current_read();
    if (session != nullptr && session->kill) {
      get.exit_state = GE_ESCAPE;
      valid = true;
    }
  }
  return valid;
}

bool GETDOSETKEY(Get& get, int key) {
  term::Terminal& t = ui_terminal();
  if (!t.hot_key(key) || hot_key_running(key)) return false;
  // A value longer than the input is not taken cut, whatever the hot key does next.
  if (get.overflowed()) get.undo();
  if (get.changed()) {
    get.assign();
    if (ReadSession* session = current_read()) session->updated = true;
  }
  struct Running {
    ReadSession* session;
    explicit Running(ReadSession* s) : session(s) {
      if (session != nullptr) ++session->hot_keys_running;
    }
    ~Running() {
      if (session != nullptr) --session->hot_keys_running;
    }
  };
  ReadSession* session = current_read();
  {
    Running running(session);
    SETKEYEVAL(key);
  }
  // A key pushed to end this read from the hot key is taken at once, so it becomes the
  // last key and does not reach the next wait.
  if (session != nullptr && session->pushed_exit_key != 0) {
    if (t.next_key() == session->pushed_exit_key) t.inkey();
    session->pushed_exit_key = 0;
  }
  get.update_buffer();
  if (session != nullptr && session->kill) get.exit_state = GE_ESCAPE;
  return true;
}

void GETAPPLYKEY(Get& get, int key) {
  if (key == 0 || GETDOSETKEY(get, key)) return;
  switch (key) {
    case K_UP:
    case K_SH_TAB: get.exit_state = GE_UP; return;
    case K_DOWN:
    case K_TAB: get.exit_state = GE_DOWN; return;
    case K_ENTER: get.exit_state = GE_ENTER; return;
    case K_ESC:
      if (read_settings().escape) {
        get.undo();
        get.exit_state = GE_ESCAPE;
      }
      return;
    case K_PGUP:
    case K_PGDN:
    case K_CTRL_W: get.exit_state = GE_WRITE; return;
    case K_CTRL_HOME: get.exit_state = GE_TOP; return;
    case K_INS: {
      READINSERT(!READINSERT());
      term::Terminal& t = ui_terminal();
      if (t.cursor_shape() != term::SC_NONE)
        t.set_cursor_shape(READINSERT() ? term::SC_INSERT : term::SC_NORMAL);
      return;
    }
    case K_CTRL_U: get.undo(); return;
    case K_HOME: get.home(); return;
    case K_END: get.end(); return;
    case K_LEFT: get.left(); return;
    case K_RIGHT: get.right(); return;
    case K_CTRL_LEFT: get.word_left(); return;
    case K_CTRL_RIGHT: get.word_right(); return;
    case K_BS: get.back_space(); return;
    case K_DEL: get.del(); return;
    case K_CTRL_T: get.del_word_right(); return;
    case K_CTRL_Y: get.del_end(); return;
    case K_CTRL_BS: get.del_word_left(); return;
    case K_LBUTTONDOWN:
    case K_LDBLCLK: {
      const term::Terminal& t = ui_terminal();
      if (get.hit(t.mouse_row(), t.mouse_col())) {
        get.set_pos_at_column(t.mouse_col());
        return;
      }
      ReadSession* session = current_read();
      if (session == nullptr || session->gets == nullptr) return;
      for (std::size_t i = 0; i < session->gets->size(); ++i) {
        if ((*session->gets)[i].hit(t.mouse_row(), t.mouse_col())) {
          session->clicked_pos = static_cast<int>(i) + 1;
          get.exit_state = GE_MOUSEHIT;
          return;
        }
      }
      return;
    }
    default: break;
  }
  // A full input keeps the cursor after its last position (with the bell, where it is on)
  // until a key that leaves it: the next key the user types after filling it still belongs
  // to it, as in every input.
  if (key >= 32 && key <= 255) {
    get.type_char(static_cast<unsigned char>(key));
    if (get.type_out()) beep_if_bell();
  }
}

void GETREADER(Get& get) {
  if (!GETPREVALIDATE(get)) return;
  term::Terminal& t = ui_terminal();
  get.set_focus();
  while (get.exit_state == GE_NOEXIT) {
    while (get.exit_state == GE_NOEXIT) GETAPPLYKEY(get, t.inkey(0));
    if (!GETPOSTVALIDATE(get)) get.exit_state = GE_NOEXIT;
  }
  get.kill_focus();
}

}  // namespace kv
