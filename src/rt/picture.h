// Pictures: the "@functions template" texts that screens, grids and reports use to show
// values (TRANSFORM), parsed once into a Picture that the form layer also uses to know
// which positions of an input are editable and how wide it is shown.
//
// Functions (letters case-insensitive, ended by a blank; digits right after the letters
// start the template, so "@Z99" is "@Z 99"):
//   E  Brazilian notation: point and comma swap roles in numbers ("1.234,56")
//   Z  a number that shows as zero is shown as blanks
//   R  template literals are inserted into text instead of replacing characters
//   !  letters upper-cased
//   S<n> shown in n columns (an input scrolls inside them; TRANSFORM keeps the first n)
//   D  date as "dd/mm/yyyy"
//   L  numbers padded with leading zeros
//   B  numbers left-aligned
//   C  " CR" after positive numbers;  X  " DB" after negative numbers (no minus sign)
//   (  negative numbers in parentheses instead of a minus sign
//   K  an input is cleared when its first key is not a cursor key (inputs only)
//   A  only letters may be typed (inputs only)
// Template characters: 9 digit (numbers) / any character (texts), # digit, blank or sign,
// A letter, N letter or digit, X any, ! any and upper-cased, L T/F, Y Y/N; in number
// templates "." is the decimal point, "," a thousands separator shown only between digits,
// "*" and "$" digit positions whose leading blanks show as "*" or "$". Any other
// character is a literal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rt/value.h"

namespace kv {

struct Picture {
  bool european = false;            // E
  bool blank_zero = false;          // Z
  bool insert_literals = false;     // R
  bool upper = false;               // !
  bool date = false;                // D
  bool leading_zeros = false;       // L
  bool left_align = false;          // B
  bool credit = false;              // C
  bool debit = false;               // X
  bool parentheses = false;         // (
  bool clear_on_first_key = false;  // K
  bool letters_only = false;        // A
  int scroll_width = 0;             // S<n>; 0 = none
  std::string mask;                 // the template, "" when there is none

  // Whether template character c is an input position for a value of the given type
  // ('C', 'N', 'D', 'L'); every other template character is a literal.
  static bool is_mask_char(char c, char valtype);
  // Whether position i (0-based) of the shown text is typed into. Without a template every
  // position is; with one, only its input positions (an input is as wide as its template).
  bool editable_at(std::size_t i, char valtype) const;
  // Columns the value takes on screen: the scroll width when set, else the width of the
  // formatted text.
  int display_width(const Value& v) const;
};

Picture parse_picture(std::string_view picture);

// TRANSFORM(value, picture): texts, numbers, dates and logicals through the picture;
// nil, arrays and callables give "". A number without a template is shown as STR with
// width 10 (13 with two decimals when it is not whole).
std::string TRANSFORM(const Value& v, std::string_view picture);
std::string TRANSFORM(const Value& v, const Picture& picture);

// An amount inside a sentence: thousands points and decimal comma, no leading blanks
// ("1.234,50").
std::string amount_text(double v);

// The character that typing c at a position of template character m stores, or nullopt
// when m refuses it (9 takes digits, and for numbers also sign and point; A letters; N
// letters and digits; ! upper-cases; L and Y take T/F/Y/N/S and store T/F or Y/N).
std::optional<char> accept_typed(char m, char c, char valtype);

// Reads an edited text back: a number with the picture's thousands separators removed and
// its decimal separator understood ("1.234,56" with @E -> 1234.56); a text with @R without
// the inserted literals; a date through CTOD; a logical from T/Y/S.
Value value_from_edit(std::string_view shown, const Picture& picture, char valtype);

}  // namespace kv
