// Input forms of the declaration pages as data: each field names its declaration value,
// its position (row relative to the page origin; column relative or absolute), its
// picture, its rule and its open-when condition. The rules are looked up by name in one
// registry, so the field rules are added there without touching the pages; a rule not yet
// registered accepts the typed value as the picture shaped it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/get.h"

namespace kv {

// A named rule: a post-rule (valid) or an open-when condition (when) of a page field.
using FieldRule = std::function<bool(Get&)>;
// Registers (or replaces) the rule of that name.
void set_field_rule(std::string_view name, FieldRule rule);
// The registered rule, or nullptr.
const FieldRule* find_field_rule(std::string_view name);

// The one-letter answers a rule takes and what a refused key is told (Windows-1252): a
// field under that rule refuses any other key as it is typed (Get::choices), instead of
// taking it and refusing the field only when it is left.
struct FieldAnswers {
  std::string letters;
  std::string refusal;
};
void set_field_answers(std::string_view rule, FieldAnswers answers);
const FieldAnswers* find_field_answers(std::string_view rule);

// The value left in the field as text (a number or a date as it is shown).
std::string typed_text(Get& g);
// Rules over the field's own name ("M->NAME"), over the typed text and over the typed
// number (an option typed in a one-digit field).
FieldRule rule_on_name(bool (*rule)(std::string_view));
FieldRule rule_on_text(bool (*rule)(std::string_view));
FieldRule rule_on_number(bool (*rule)(int));

struct PageField {
  std::string_view name;  // the declaration value
  int row = 0;            // relative to the page origin row
  int col = 0;            // relative to the origin column unless absolute
  std::string_view picture = {};
  std::string_view rule = {};            // name in the registry; "" none
  std::function<bool()> open_when = {};  // nullptr: always open
};

// Where the fields stand: rows and columns relative to the page origin, rows relative and
// columns absolute, or both absolute (screen positions).
enum class Columns { relative, absolute, screen };

// Builds the input list of the fields at the origin of page `page` (ALJ/ACJ).
GetList page_gets(int page, std::span<const PageField> fields, Columns cols);
// Reads the form once; returns the key that ended it (LASTKEY; Enter for an Esc that
// closed a dialog of a rule while the form went on to its end).
int read_page_form(int page, std::span<const PageField> fields, Columns cols);

// A read that a field's answer may end before the form's end: the key that ended it (as
// read_page_form gives it) and the field (0-based) whose accepted answer ended it, -1
// when the read went on to its end or was left.
struct PageFormRead {
  int key = 0;
  int stopped_after = -1;
};
// Reads the form from the first field at or after `start` (0-based) that is open; the
// read ends as soon as `stop` holds after a field's rule has accepted its value. With no
// open field from `start` on, nothing is read and Enter is returned, as Enter on the last
// field gives.
PageFormRead read_page_form_from(int page, std::span<const PageField> fields, Columns cols,
                                 int start, const std::function<bool()>& stop);

}  // namespace kv
