// One positioned input (a GET): the value it edits through a getter and a setter (a named
// variable or a table field), its picture, colours, pre-rule (WHEN) and post-rule
// (VALID), the edit buffer with its cursor, and the single-input reader with its keys.
// Every form of the program is a list of these read by READ (form.h).
//
// Editing, by the type of the value:
// - Text: typed characters go to the editable positions of the template (literals of
//   "@R" and of the template are skipped), upper-cased with "@!" or "!"; Ins switches
//   between insert and overwrite; "@K" clears the input when its first key is a
//   character; "@S<n>" shows n columns and scrolls. Characters beyond the template are
//   kept as they were.
// - Number: the first digit, sign or decimal separator clears the input and starts a
//   calculator-style entry: whole digits come in from the right of the whole part
//   (typing 1 5 0 0 shows "1.500,00" at once), a comma or a point moves to the decimals,
//   which fill from the left, "-" switches the sign, Backspace takes back the last digit.
//   Backspace or Del as the first key act on the value shown: Backspace takes back its
//   last digit, Del clears it. After a cursor key the digits are overwritten in place
//   instead. Either way the value is read back from the shown text when the input is left.
// - Date: "dd/mm/yyyy", digits overwrite; a day and a month without a year are a day of
//   the base year; a date that does not exist keeps the input and says why.
// - Logical: one position taking T/F, S/N or Y/N.
// An input is left only by a key that leaves it (Enter, Tab, the arrows, the page keys, Esc,
// a click on another input), never because it is full: past its last position the
// cursor waits and further characters are refused.
// A one-letter answer may name the letters it takes (choices): any other key is refused
// at once, the refusal told on the status line until the input takes a key or is left,
// and a letter it takes replaces the answer, so a wrong key never stays in the input and
// the key after it is read as it comes.
// A refused key is told at once: the refusal tone and a line on the status bar, which
// gets back what it said when the input is left; the keys after it are read as usual. An
// editing key with nothing to act on (Backspace on the first position) is no refusal.
// A value typed longer than the input (digits past its last position, decimals where it
// has none, a character that insert mode would push off its end) is never kept cut: the
// input is not left with it, an error box says so and the input is back to the value it
// had when it was entered. A deletion key pressed after the refusal makes what the input
// then holds the user's value again.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/picture.h"
#include "rt/value.h"
#include "toolkit/hints.h"
#include "toolkit/reads.h"

namespace kv {

// The ways an input is left (GE_*) and GetList, the inputs of a form, are in reads.h.
using GetRule = std::function<bool(Get&)>;
using GetReaderFn = std::function<void(Get&)>;

// Reads and writes the value an input edits.
struct GetAccess {
  std::function<Value()> get;
  std::function<void(const Value&)> set;
};

class Get {
 public:
  Get(int row, int col, std::string name, GetAccess access, std::string_view picture = {},
      std::string colors = {});
  // An input over the named variable of the current Runtime ("M->" is allowed).
  static Get variable(int row, int col, std::string_view name, std::string_view picture = {},
                      std::string colors = {});

  int row;
  int col;
  std::string name;    // the read variable (READVAR)
  std::string colors;  // "unselected,selected"; empty: from the current colour list
  GetRule when;        // entered only when it holds
  GetRule valid;       // left (except by Esc) only when it holds
  GetReaderFn reader;  // replaces the standard reader when set
  std::string kind;    // "" for a field, "BUTTON" for a push button's input
  int exit_state = GE_NOEXIT;
  // The characters a one-letter answer takes, compared in upper case ("SN " for yes, no
  // or blank); empty: what the picture takes. refusal: what a refused key is told
  // (Windows-1252).
  std::string choices;
  std::string refusal;
  // A document number typed free-form (a CPF, CNPJ or NIT in an input without a
  // template): its punctuation stands as a template's would, so a digit typed in
  // overwrite mode on a ".", "/" or "-" goes to the next position after it instead of
  // replacing it.
  bool keep_separators = false;

  const std::string& picture() const { return picture_text_; }
  void set_picture(std::string_view picture);

  Value var_get() const;
  void var_put(const Value& v);

  // ---- Focus and display.
  void set_focus();
  void kill_focus();
  bool has_focus() const { return focus_; }
  void display();              // draws the input (and places the cursor when focused)
  void update_buffer();        // re-reads the value into the buffer and shows it
  void assign();               // writes the edited value back
  void undo();                 // back to the value it had when it was entered
  void reset();                // buffer from the value, cursor to the first position
  Value edited_value() const;  // the value the buffer holds now
  bool changed() const { return changed_; }
  bool bad_date() const;
  bool type_out() const { return type_out_; }
  // Whether a key was refused because the value typed does not fit (see above).
  bool overflowed() const { return overflowed_; }
  char type() const { return type_; }
  int width() const;                 // columns the input takes on screen
  bool hit(int row, int col) const;  // whether the cell lies on the input
  void set_pos_at_column(int col);   // puts the cursor on the clicked cell

  // ---- Editing.
  void type_char(unsigned char c);
  void home();
  void end();
  void left();
  void right();
  void word_left();
  void word_right();
  void back_space();
  void del();
  void del_end();
  void del_word_left();
  void del_word_right();

 private:
  struct Entry {  // the calculator-style entry of a number
    bool active = false;
    std::string whole;
    std::string decimals;
    bool in_decimals = false;
    bool negative = false;
  };

  std::string full_text(const Value& v) const;
  Date typed_date() const;
  void build_edit_picture(const Value& v);
  bool editable(int pos) const;
  int first_editable() const;
  int last_editable() const;
  int next_editable(int pos) const;
  int prev_editable(int pos) const;
  int run_end(int pos) const;  // last position of the editable run holding pos
  void type_number(unsigned char c);
  void render_entry();
  void clear_editable();
  void mark_changed();
  // Why a key is refused: a character the position does not take, a value that no longer
  // fits, a decimal separator in an input without decimals.
  enum class Refusal { character, too_long, no_decimals };
  void refuse(Refusal why = Refusal::character);
  void type_choice(unsigned char c);
  // A character was stored at the cursor: on to the next editable position, or past the
  // last one.
  void stored_and_advance();
  // A cursor key or a click: the number being typed and the clearing of the first key end.
  void cursor_key();

  GetAccess access_;
  std::string picture_text_;
  Picture picture_;
  Picture edit_;  // the picture the buffer follows (template made for dates, numbers...)
  char type_ = 'U';
  std::string buffer_;
  std::string tail_;  // characters of a text beyond its template
  int pos_ = 1;
  int offset_ = 0;  // first buffer position shown, for "@S"
  int whole_slots_ = 0;
  int decimal_slots_ = 0;
  Entry entry_;
  bool focus_ = false;
  bool changed_ = false;
  bool clear_ = false;
  bool type_out_ = false;
  bool overflowed_ = false;
  // Copies of an input (forms keep their inputs by value) start without a notice of their
  // own; the one told while this input has the focus ends when it loses it.
  struct Notice {
    Notice() = default;
    Notice(const Notice&) {}
    Notice& operator=(const Notice&) { return *this; }
    RefusalNotice notice;
  };
  Notice refusals_;
  Value original_;
};

// ---- The standard reader and its steps, for readers of special inputs (push buttons).
void GETREADER(Get& get);
bool GETPREVALIDATE(Get& get);
bool GETPOSTVALIDATE(Get& get);
void GETAPPLYKEY(Get& get, int key);
// Runs the hot key bound to the key with the typed value assigned first; true when one ran.
bool GETDOSETKEY(Get& get, int key);

}  // namespace kv
