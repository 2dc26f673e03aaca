// The cell input of the table grids: one input field over the cell, the rule of the
// screen's column around it, the new row created only when a value is accepted on the
// new-row position, the write under a record lock and the key the grid applies next.
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/rules.h"
#include "rt/expr.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/uistate.h"

namespace kv {
namespace {

constexpr double kCellLockSeconds = 5;

// The value of the table's active index key for the current row; nil without an order
// or when the key cannot be read.
Value key_value(dbf::Table& table) {
  const std::string key = table.order_key();
  if (key.empty()) return {};
  Compiled c = compile(key, &table);
  if (!c) return {};
  return c.expr->eval(table);
}

bool same_key(const Value& a, const Value& b) {
  return a.type() == b.type() && (a.is_nil() || values_exact(a, b));
}

bool in_range(int v, int low, int high) { return v >= low && v <= high; }

// Asset group and code are stored as two digits; groups 09 to 98 are kept blank, and so is
// the code of a row whose group is 00 or one of those.
Value asset_code_value(const std::string& field, const Value& v, dbf::Table& table) {
  auto two = [](const std::string& t) {
    std::string s = ALLTRIM(t);
    if (s.empty()) return s;
    return PADL(s, 2, '0');
  };
  const std::string typed = two(v.is_text() ? v.as_text() : STR(v.as_number(), 2));
  if (field == "GRPO") {
    if (!typed.empty() && in_range(static_cast<int>(VAL(typed)), 9, 98)) return Value("  ");
    return Value(PADR(typed, 2));
  }
  const int group = static_cast<int>(VAL(table.get("GRPO").as_text()));
  const std::string group_text = ALLTRIM(table.get("GRPO").as_text());
  if (group_text == "00" || in_range(group, 9, 98)) return Value("  ");
  return Value(PADR(typed, 2));
}

// Restores the read settings and the cursor of the grid when the input ends.
class InputSettings {
 public:
  InputSettings() : saved_(read_settings()), shape_(ui_terminal().cursor_shape()) {
    read_settings().exit = true;
    ui_terminal().set_cursor_shape(term::SC_INSERT);
  }
  ~InputSettings() {
    read_settings() = saved_;
    ui_terminal().set_cursor_shape(shape_);
  }
  InputSettings(const InputSettings&) = delete;
  InputSettings& operator=(const InputSettings&) = delete;

 private:
  ReadSettings saved_;
  int shape_;
};

}  // namespace

CellEdit::CellEdit(Cell& c, Value v) : cell(c), value(std::move(v)) {}

int CellEdit::list() const { return int_value(var::OPCIR_1); }

Value CellEdit::row(std::string_view field) const { return cell.table().get(field); }

std::string CellEdit::row_text(std::string_view field) const {
  const Value v = row(field);
  return ALLTRIM(v.is_text() ? v.as_text() : display_text(v));
}

double CellEdit::row_number(std::string_view field) const {
  const Value v = row(field);
  return v.is_number() ? v.as_number() : v.is_text() ? VAL(v.as_text()) : 0;
}

bool CellEdit::write(std::string_view field, const Value& v) {
  dbf::Workspace& areas = work_areas();
  const int before = areas.selected();
  areas.select(cell.area());
  bool ok = REC_LOCK(kCellLockSeconds);
  if (ok) {
    ok = cell.table().put(field, v);
    if (!ok) show_failure(cell.table().error());
    cell.table().unlock();
  }
  areas.select(before);
  return ok;
}

std::string CellEdit::text() const {
  if (value.is_text()) return ALLTRIM(value.as_text());
  if (value.is_nil() || EMPTY(value)) return {};
  return ALLTRIM(display_text(value));
}

double CellEdit::number() const { return value.is_number() ? value.as_number() : VAL(text()); }

namespace {

// Sets the values the rules read of the cell; false, after its message, for the computed
// columns of the gains summary, which are never typed over.
bool enter_cell(Cell& browse) {
  const int screen = browse.screen();
  const int column = browse.column();
  put_value(var::OPC, Value(screen));
  put_value(var::PONTEIRO, Value(column));
  if (screen == 34 && in_range(column, 11, 13)) {
    error_box(cp1252("Os valores aqui são calculados. Não pode ser editado."));
    return false;
  }
  return true;
}

// An accepted value into the cell's row: asset codes in their two-digit form, the write
// under a record lock, the rule's step after the write (the totals it feeds), then the row
// re-found in the grid's order when its key changed (`moved`), else repainted. False when
// the write failed.
bool store_accepted(Cell& browse, const CellRule* rule, CellEdit& edit, const Value& key_before,
                    bool check_order, bool& moved) {
  put_value(var::LASTECLA, Value(0));
  const std::string field = browse.field();
  dbf::Table& row = browse.table();
  Value stored = edit.value;
  const std::string upper = UPPER(field);
  if (upper == "GRPO" || upper == "CODB") stored = asset_code_value(upper, stored, row);
  if (!edit.write(field, stored)) {
    browse.refresh_row();
    return false;
  }
  if (rule != nullptr && rule->after_write != nullptr) rule->after_write(edit);
  moved = check_order && !same_key(key_before, key_value(row));
  if (moved) {
    browse.fresh_order();
  } else {
    browse.refresh_row();
  }
  const int screen = browse.screen();
  if (screen == 10 || screen == 19 || screen == 23 || screen == 40) browse.refresh_all();
  return true;
}

}  // namespace

bool put_cell(Cell& browse, const Value& value) {
  if (!enter_cell(browse)) return false;
  const bool phantom = browse.phantom();
  const Value key_before = phantom ? Value() : key_value(browse.table());
  InputSettings settings;
  CellEdit edit(browse, value);
  put_value("MGETVAR", edit.value);
  const CellRule* rule = find_cell_rule(browse.screen(), edit.list(), browse.column());
  // The check of a typed value, which may also change it; a refused value is not written.
  if (rule != nullptr && rule->on_confirm != nullptr && !rule->on_confirm(edit)) {
    browse.refresh_row();
    return false;
  }
  // On the new-row position the row is made first, as for a value typed there.
  if (phantom && !browse.append_row()) {
    browse.refresh_row();
    return false;
  }
  bool moved = false;
  return store_accepted(browse, rule, edit, key_before, !phantom, moved);
}

int DOGET(Cell& browse, bool append) {
  if (!enter_cell(browse)) return 0;
  const int screen = browse.screen();
  const int column = browse.column();
  dbf::Table& table = browse.table();
  const Value key_before = browse.phantom() ? Value() : key_value(table);

  const std::string field = browse.field();
  const CellRule* rule = find_cell_rule(screen, int_value(var::OPCIR_1), column);
  // The key that opened the cell is this edit's own: whatever ends it, the next edit
  // starts afresh.
  struct FirstKeyCleared {
    ~FirstKeyCleared() { put_value(var::LASTECLA, Value(0)); }
  } first_key_cleared;
  // Enter on a cell that holds nothing passes on to the next one, as its empty input left
  // with Enter would: a row is typed across with one Enter over each cell it leaves empty.
  // A cell whose rule acts as it is entered (tells what to type there, gives it a value,
  // opens a list or a form) is entered; a warning about the rest of the row is given as
  // the cell is passed. On the new-row position the table stands past its end and gives
  // the blank value.
  const bool passes = rule == nullptr || (rule->instead == nullptr && rule->on_leave == nullptr &&
                                          (rule->on_entry == nullptr || rule->entry_warns_only));
  if (int_value(var::LASTECLA) == K_ENTER && EMPTY(table.get(field)) && passes) {
    CellEdit passed(browse, table.get(field));
    // The cell is passed whatever the rule answers: its entry rule only warns.
    if (rule != nullptr && rule->on_entry != nullptr) static_cast<void>(rule->on_entry(passed));
    browse.refresh_row();
    return browse.exit_key(append);
  }

  InputSettings settings;
  CellEdit edit(browse, table.get(field));
  put_value("MGETVAR", edit.value);
  bool confirmed = false;
  int exit_state = GE_ESCAPE;
  if (rule != nullptr && rule->on_entry != nullptr && !rule->on_entry(edit)) {
    browse.refresh_row();
    return 0;
  }
  // The input (or the form) opens with the character typed on the grid.
  // A box of the rule's entry may have handed a key typed after it back to the queue:
  // the first key goes before it, as it was typed.
  if (const int first = browse.take_first_key()) ui_terminal().push_key_front(first);
  if (rule != nullptr && rule->instead != nullptr) {
    // A form edits a real row: on the new-row position the row is made first.
    if (append && browse.phantom()) {
      if (!browse.append_row()) {
        browse.refresh_row();
        return 0;
      }
      edit.value = browse.table().get(field);
    }
    confirmed = rule->instead(edit);
    exit_state = confirmed ? GE_ENTER : GE_ESCAPE;
  } else {
    Get get(browse.row(), browse.col(), field,
            GetAccess{[&edit] { return edit.value; }, [&edit](const Value& v) { edit.value = v; }},
            browse.picture(), browse.colors());
    get.keep_separators = rule != nullptr && rule->document;
    if (rule != nullptr && rule->on_confirm != nullptr) {
      CellCheck check = rule->on_confirm;
      get.valid = [&edit, check](Get&) { return check(edit); };
    }
    GETREADER(get);
    exit_state = get.exit_state;
    confirmed = exit_state != GE_ESCAPE && exit_state != GE_WHEN;
  }
  if (rule != nullptr && rule->on_leave != nullptr) rule->on_leave(edit);

  if (!confirmed) {
    browse.refresh_row();
    return browse.exit_key(append);
  }
  if (append && browse.phantom() && !browse.append_row()) {
    browse.refresh_row();
    return 0;
  }
  bool moved = false;
  if (!store_accepted(browse, rule, edit, key_before, !append, moved)) return 0;
  return moved ? 0 : browse.exit_key(append);
}

}  // namespace kv
