// The table grid editor (see cl5browse.h): its columns, its key table and the plain cell
// input behind DOGET.
#include "grid/cl5browse.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/cell.h"
#include "fields/ecac.h"
#include "fields/identification.h"
#include "fields/links.h"
#include "fields/notices.h"
#include "fields/rules.h"
#include "grid/screenlists.h"
#include "rt/date.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/repaint.h"
#include "storage/catalogue.h"
#include "storage/secretstore.h"
#include "sys/path.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/calculator.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/tkstate.h"
#include "toolkit/transliteration.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"
#include "workspace/deskhooks.h"
#include "workspace/yearconst.h"

namespace kv {
namespace {

// The values a grid writes from a list or a paste: fields the table lacks are left out and
// texts lose their trailing blanks and are cut to the field's width.
dbf::RowWrite fitted(const dbf::Table& t, const dbf::RowWrite& values) {
  dbf::RowWrite row;
  for (const auto& item : values.items()) {
    const int at = t.field_index(item.field);
    if (at < 0) continue;
    if (!item.value.is_text()) {
      row.set(item.field, item.value);
      continue;
    }
    std::string text = RTRIM(item.value.as_text());
    if (int(text.size()) > t.field_info(at).width) text.resize(std::size_t(t.field_info(at).width));
    row.set(item.field, Value(text));
  }
  return row;
}

// Locks the current row, writes it and releases it; a refusal of the lock or of the write
// is shown once and false returned.
bool write_locked(dbf::Table& t, const dbf::RowWrite& row) {
  if (!t.lock_row()) {
    show_failure(t.error());
    return false;
  }
  const bool written = write_row(t, row);
  t.unlock();
  return written;
}

bool is_one_of(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

std::map<std::string, ScreenKeys>& registered_keys() {
  static std::map<std::string, ScreenKeys> keys;
  return keys;
}

std::string upper_ascii(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string grid_colors() {
  return role_colours("COR_1_CLI") + "," + role_colours("COR_GET") + "," +
         role_colours("COR_2_CLI") + "," + role_colours("COR_SAY");
}

// Clipboard text with accented letters and symbols made plain (the transliteration of
// the exports), so what another program pastes is what the list can hold.
std::string plain_letters(std::string_view text) {
  static const Value table = transliteration_table();
  std::string out(text);
  for (const Value& pair : *table.as_array()) {
    const auto& p = *pair.as_array();
    const char from = p[0].as_text()[0];
    const std::string& to = p[1].as_text();
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i] == from) out.replace(i, 1, to), i += to.size() - 1;
  }
  return out;
}

// The table grid as the cell the field rules edit: which screen, column and field, the
// row and where it sits, and the grid operations their edit cycle asks for.
class GridCell final : public Cell {
 public:
  explicit GridCell(TableGrid& grid) : grid_(grid) {}

  int screen() const override { return grid_.screen().code; }
  int column() const override { return grid_.column(); }
  std::string field() const override { return grid_.current_column().field; }
  // The work area of the grid's table: its catalogue number, or the area selected when
  // the screen works on the caller's table.
  int area() const override {
    const int n = grid_.screen().table;
    return n > 0 ? n : work_areas().selected();
  }
  dbf::Table& table() override { return grid_.table(); }
  int row() const override { return grid_.browse().cell_row(); }
  int col() const override { return grid_.browse().cell_col(); }
  std::string picture() const override { return grid_.current_column().picture; }
  std::string colors() const override {
    const std::string get = text_value(var::COR_GET, "N/W");
    return get + "," + get;
  }
  bool phantom() const override { return grid_.table().eof(); }
  bool append_row() override { return grid_.ADIC_REG(); }
  void refresh_row() override { grid_.refresh_row(); }
  void refresh_all() override { grid_.browse().refresh_all(); }
  void fresh_order() override { grid_.FRESHORDER(); }
  int exit_key(bool append) override { return grid_.EXITKEY(LASTKEY(), append); }
  // A character typed to open a cell that is passed over goes on with the cursor: it
  // opens the cell the cursor comes to.
  void skip_columns(int count) override {
    for (int i = 0; i < count; ++i) grid_.queue(K_RIGHT);
    if (const int typed = grid_.take_first_key()) grid_.queue(typed);
  }
  int take_first_key() override { return grid_.take_first_key(); }

 private:
  TableGrid& grid_;
};

// A password column takes its input only shown in the clear (Alt+V); the typed password
// is written protected by the grid's own write.
int password_input(TableGrid& grid, bool append) {
  Browse& b = grid.browse();
  const grid::GridColumn& c = grid.current_column();
  const int first_key = grid.take_first_key();
  if (!grid.revealed()) {
    inform(cp1252("Senha protegida: use Alt+V para mostrar e alterar"));
    return 0;
  }
  // Enter on a cell that holds nothing passes on, as its empty input left with Enter would.
  const bool by_enter = int_value(var::LASTECLA) == K_ENTER;
  put_value(var::LASTECLA, Value(0));
  if (by_enter && first_key == 0 && EMPTY(grid.cell_value())) return grid.EXITKEY(K_ENTER, append);
  // The typed value is held here and written once the input is left (an input that is
  // abandoned puts its first value back through the setter, which must create no row).
  // The password revealed is only as long as the one kept: the input is given the field's
  // width, so that a longer new password can be typed over it.
  Value typed = grid.cell_value();
  if (const int at = grid.table().field_index(c.field); at >= 0 && typed.is_text()) {
    const int width = grid.table().field_info(at).width;
    typed = Value(PADR(typed.as_text(), std::max(width, int(typed.as_text().size()))));
  }
  bool assigned = false;
  GetAccess access;
  access.get = [&typed] { return typed; };
  access.set = [&typed, &assigned](const Value& v) {
    typed = v;
    assigned = true;
  };
  Get get(b.cell_row(), b.cell_col(), c.field, access, c.picture,
          role_colours("COR_GET") + "," + role_colours("COR_GET"));
  GetList gets{get};
  if (first_key) toolkit_terminal().push_key_front(first_key);  // the input opens with it
  const bool exit_was = READEXIT(true);
  const bool changed = READMODAL(gets) && assigned;
  READEXIT(exit_was);
  const int key = LASTKEY();
  if (key == K_ESC) return grid.EXITKEY(key, append);
  if (changed && grid.write_cell(typed)) grid.FRESHORDER();
  return grid.EXITKEY(key, append && !changed);
}

}  // namespace

void register_screen_keys(const std::string& behaviour, ScreenKeys keys) {
  registered_keys()[behaviour] = std::move(keys);
}

bool PUT_CELL(TableGrid& grid, const Value& value) {
  GridCell cell(grid);
  if (!put_cell(cell, value)) return false;
  screen_totals(grid.screen());
  return true;
}

// Every cell goes through the field rules, which take the character typed on the grid
// from the cell once the cell's rule lets it in.
int DOGET(TableGrid& grid, bool append) {
  if (grid.current_column().secret) return password_input(grid, append);
  GridCell cell(grid);
  return DOGET(static_cast<Cell&>(cell), append);
}

GridEnd open_sub_grid(const GridOpener& sub_grids, int screen, int variant) {
  if (sub_grids) return sub_grids(screen, variant);
  error_box(cp1252("Telas de edição não disponíveis: tela ") + std::to_string(screen));
  put_value(var::ULTTECLA, Value(K_ESC));
  return protocol_end();
}

int next_grid_key(std::deque<int>& queued) {
  if (queued.empty()) return toolkit_terminal().inkey(0, INKEY_KEYBOARD | INKEY_LDOWN);
  const int key = queued.front();
  queued.pop_front();
  return key;
}

TableResolver default_tables() {
  return [](int area) -> dbf::Table* {
    // The working copy of a declaration's table; an area of a table without one (the
    // postings' scratch copy) holds what its owner opened there.
    if (Declaration* d = open_declaration(); d && area > 20 && area <= 41)
      if (dbf::Table* copy = d->copy(area - 20)) return copy;
    return work_areas().at(area);
  };
}

TableGrid::TableGrid(grid::GridScreen screen, dbf::Table& table, TableResolver tables,
                     GridOpener sub_grids)
    : screen_(std::move(screen)),
      table_(table),
      tables_(std::move(tables)),
      sub_grids_(std::move(sub_grids)) {
  source_ = std::make_unique<TableSource>(table_);
  const grid::GridWindow& w = screen_.window;
  // The grid takes the inside of the window: one cell in from each side.
  browse_ = std::make_unique<Browse>(*source_, w.top + 1, w.left + 1, w.bottom - 1, w.right - 1);
  browse_->colors = grid_colors();
  // Where the freezing follows the cursor, the frozen columns are cells like the others.
  browse_->cursor_on_frozen = screen_.freeze_on_right > 0;
  if (screen_.footing_separator) browse_->foot_sep = "\xC1\xC4";  // ┴─
  build_columns();
}

TableGrid::~TableGrid() = default;

const grid::GridColumn& TableGrid::current_column() const {
  return screen_.columns[std::size_t(std::clamp(browse_->col(), 1, screen_.n_cam) - 1)];
}

void TableGrid::build_columns() {
  for (int i = 0; i < screen_.n_cam; ++i) {
    const grid::GridColumn& c = screen_.columns[std::size_t(i)];
    shown_.push_back(compile_or_throw(c.display(), &table_));
  }
  for (int i = 0; i < screen_.n_cam; ++i) {
    const grid::GridColumn& c = screen_.columns[std::size_t(i)];
    BrowseColumn bc;
    bc.heading = cp850(c.header);
    bc.footing = cp850(c.footing);
    Value sample;
    try {
      sample = shown_[std::size_t(i)].eval(table_);
    } catch (const RtError&) {}
    bc.width = int(TRANSFORM(sample, c.picture).size());
    bc.text = [this, i] { return cell_text(i + 1); };
    browse_->add_column(std::move(bc));
  }
}

std::string TableGrid::cell_text(int column) {
  const grid::GridColumn& c = screen_.columns[std::size_t(column - 1)];
  if (table_.eof()) return {};
  if (c.secret) {
    const std::string stored = table_.get(c.field).as_text();
    if (ALLTRIM(stored).empty()) return {};
    if (!revealed_) return "********";
    auto plain = load_secret(stored);
    return plain ? cp1252_to_cp850(*plain) : std::string("?");
  }
  try {
    return TRANSFORM(shown_[std::size_t(column - 1)].eval(table_), c.picture);
  } catch (const RtError&) {
    return {};
  }
}

Value TableGrid::cell_value() const {
  const grid::GridColumn& c = current_column();
  const Value v = table_.get(c.field);
  if (c.secret && revealed_ && !table_.eof()) {
    auto plain = load_secret(v.as_text());
    return Value(plain ? cp1252_to_cp850(*plain) : std::string());
  }
  return v;
}

Value TableGrid::named_for_field(const std::string& field, const std::string& name) const {
  const int at = table_.field_index(field);
  const char type = at >= 0 ? table_.field_info(at).type : 'C';
  if (type == 'N') return Value(number_value(name));
  if (type == 'D') return Value(date_value(name));
  return Value(text_value(name));
}

dbf::RowWrite TableGrid::new_row_defaults() const {
  dbf::RowWrite d(dbf::RowWrite::Absent::pass_over);
  if (screen_.taxpayer_rows) {
    d.set("CPF", Value(text_value(var::CPF)));
    if (screen_.rural_rows) d.set("ATV_BRASIL", Value(text_value(var::CATVATUAL)));
  }
  if (screen_.income_rows) {
    const std::string kind = text_value(var::I1_1, screen_.kind);
    const std::string holder = text_value(var::I1_11, "S");
    d.set("I1_1", Value(kind));
    d.set("I1_11", Value(holder));
    if (kind == "D" || (screen_.dependant_by_holder && holder == "N"))
      d.set("I1_8", Value(text_value(var::CPFDEPEN)));
  }
  for (const auto& [field, value] : screen_.new_row_values) d.set(field, value);
  for (const auto& [field, name] : screen_.new_row_from_values)
    d.set(field, named_for_field(field, name));
  return d;
}

bool TableGrid::ADIC_REG() {
  // An asset typed on the new row is the list's next item: the capital gains and the
  // look-ups name an asset by its item number. Typing another number (0 for a row that
  // goes on with the text of the item above) replaces it.
  const int item = screen_.asset_rows ? grid::next_item_number(table_, screen_.item_field) : 0;
  if (!table_.append_blank()) {
    show_failure(table_.error());
    return false;
  }
  dbf::RowWrite defaults = new_row_defaults();
  if (item > 0) defaults.set(screen_.item_field, Value(double(item)));
  if (!write_row(table_, defaults)) return false;
  // Line numbers of the asset and debt lists follow the row's place.
  const std::string& line = screen_.line_field;
  if (screen_.lines_follow_rows && table_.get(line).as_number() == 0 &&
      !write_row(table_, dbf::RowWrite({{line, Value(double(table_.recno() * 10))}},
                                       dbf::RowWrite::Absent::pass_over)))
    return false;
  browse_->set_append(false);
  return true;
}

bool TableGrid::write_cell(const Value& v) {
  const grid::GridColumn& c = current_column();
  if (table_.eof() && !ADIC_REG()) return false;
  Value value = v;
  // A cash-book date typed as day and month only belongs to the base year.
  if (screen_.base_year_dates && v.is_date() && !v.as_date().empty() && YEAR(v.as_date()) == 1900)
    value = Value(make_date(2000 + std::atoi(text_value(var::CANOANTER, "23").c_str()),
                            MONTH(v.as_date()), DAY(v.as_date())));
  if (!table_.lock_row()) {
    show_failure(table_.error());
    return false;
  }
  Value stored = value;
  if (c.secret) {
    const std::string previous = table_.get(c.field).as_text();
    const int width = table_.field_info(table_.field_index(c.field)).width;
    auto kept = store_secret(width, cp850_to_cp1252(RTRIM(value.as_text())), previous);
    if (!kept) {
      show_failure(kept.failure());
      return false;
    }
    stored = Value(*kept);
  }
  dbf::RowWrite row{{c.field, stored}};
  // Rows of the working copies always carry the declaration's CPF.
  if (screen_.table > 20 && screen_.table < 40 && table_.field_index("CPF") >= 0 &&
      !text_value(var::CPF).empty())
    row.set("CPF", Value(text_value(var::CPF)));
  const bool ok = write_row(table_, row);
  table_.unlock();
  return ok;
}

void TableGrid::FRESHORDER() {
  browse_->set_append(false);
  refresh_footings();
  browse_->refresh_all();
}

void TableGrid::refresh_row() {
  refresh_footings();
  browse_->refresh_current();
}

void TableGrid::refresh_footings() {
  for (int i = 0; i < browse_->col_count() && i < screen_.n_cam; ++i) {
    const grid::GridColumn& c = screen_.columns[std::size_t(i)];
    if (!c.footing_value.empty()) {
      browse_->columns()[std::size_t(i)].footing =
          TRANSFORM(named_value(c.footing_value, Value(0)), c.footing_picture);
      continue;
    }
    if (c.footing_sum.empty() || table_.field_index(c.footing_sum) < 0) continue;
    double sum = 0;
    const std::int64_t here = table_.recno();
    for (std::int64_t r : grid::visible_rows(table_)) {
      table_.go_to(r);
      sum += table_.get(c.footing_sum).as_number();
    }
    table_.go_to(here);
    browse_->columns()[std::size_t(i)].footing = TRANSFORM(Value(sum), c.footing_picture);
    browse_->refresh_all();
  }
}

int TableGrid::EXITKEY(int key, bool append) {
  switch (key) {
    case K_PGDN: return append ? 0 : K_DOWN;
    case K_PGUP: return append ? 0 : K_UP;
    case K_UP:
    case K_DOWN: return key;
    case K_ESC: return 0;
    default: break;
  }
  if (key == K_ENTER || (key >= 32 && key <= 255)) {
    if (browse_->col() == screen_.ult_pos) {
      queue(K_CTRL_HOME);
      queue(K_DOWN);
    } else {
      queue(K_RIGHT);
    }
  }
  return 0;
}

void TableGrid::set_state_values() {
  put_value(var::PONTEIRO, Value(browse_->col()));
  put_value("PONTVERT", Value(browse_->row_pos()));
  put_value("EDI_CAMPO", Value(current_column().field));
  put_value("LAPPEND", Value(browse_->append()));
}

bool TableGrid::end_with(int key, bool page_change) {
  browse_->hilite(1);
  end_ = end_for_page(key);
  result_ = page_change;
  ended_ = true;
  return true;
}

// The list beside the one that runs is shown from its first row, as it opens when it runs
// again: drawn from the row its table was left on, the rows before that one would be
// hidden above empty rows.
void TableGrid::show() {
  if (!table_.eof()) browse_->go_top();
  browse_->stabilize();
  browse_->hilite(1);
}

bool TableGrid::run() {
  term::Terminal& t = toolkit_terminal();
  // The cursor the caller had (hidden on a menu) is back when the grid ends.
  const int outer_shape = t.cursor_shape();
  put_value("TELA_ATUAL", Value(1));
  if (!screen_.start_on_current || table_.eof() || table_.deleted()) table_.go_top();
  if (table_.eof()) browse_->set_append(true);
  if (screen_.frozen > 0) browse_->set_freeze(screen_.frozen);
  // A screen that starts further right (the amounts of the payers) starts on the first
  // column when it opens on the blank new-row position: a row is typed from its first
  // column, the payer's name, so that is where the first key typed goes.
  if (screen_.start_column > 1 && !table_.eof()) browse_->set_col(screen_.start_column);
  if (screen_.subtotal_from_first) mark_subtotal_start();
  refresh_footings();
  // A jump from a pending finding: the row and column it names.
  if (flag_value(var::LTEMERR)) {
    const int row = int_value("NPOSIATU"), column = int_value("NQCOL");
    if (row > 0 && table_.go_to(row) && !table_.eof() && !table_.deleted()) {
      browse_->refresh_all();
    } else {
      table_.go_top();  // no row chosen: the first row
    }
    if (column > 0) browse_->set_col(column);
    put_value(var::LTEMERR, Value(false));
  }
  ended_ = false;
  end_.reset();
  // The bell of the cell inputs is the grid's own: what the caller had is back when the
  // grid ends.
  const ReadSettings outer = read_settings();
  while (!ended_) {
    if (flag_value(var::LSAI)) {
      result_ = true;
      break;
    }
    browse_->stabilize();
    if (queued_.empty() && browse_->hit_bottom() && !table_.eof() && screen_.append_at_bottom)
      start_bottom_row();
    if (browse_->append() && table_.eof()) browse_->hilite(2);
    set_state_values();
    // The asset and debt inputs beep at their end.
    read_settings().bell = screen_.confirm_cells;
    if (dispatch(next_grid_key(queued_))) break;
  }
  t.set_cursor_shape(outer_shape);
  read_settings().bell = outer.bell;
  return result_;
}

// Moving past the last row: the blank new-row position, or a new row numbered at once.
void TableGrid::start_bottom_row() {
  browse_->set_hit_bottom(false);
  if (!screen_.numbered_new_row.empty()) {
    const auto count = double(grid::visible_rows(table_).size());
    const grid::Written done =
        grid::insert_rows(table_, 1, {},
                          dbf::RowWrite({{"CPF", Value(text_value(var::CPF))},
                                         {"ATV_BRASIL", Value(text_value(var::CATVATUAL, "S"))},
                                         {screen_.numbered_new_row, Value(count)}},
                                        dbf::RowWrite::Absent::pass_over));
    if (!done) show_failure(done.error());
    browse_->refresh_all();
  } else {
    browse_->set_append(true);
    browse_->down();
  }
  browse_->stabilize();
}

bool TableGrid::dispatch(int key) {
  if (own_key(key)) return ended_;
  if (move_key(key)) return false;
  if (const std::optional<bool> ends = row_key(key)) return *ends;
  return command_key(key);
}

// The cursor keys; true when the key was one.
bool TableGrid::move_key(int key) {
  Browse& b = *browse_;
  switch (key) {
    case K_DOWN:
    case K_PGDN: down_key(key); return true;
    case K_UP:
    case K_PGUP:
    case K_CTRL_PGUP:
    case K_CTRL_PGDN: up_key(key); return true;
    case K_RIGHT:
    case K_LEFT:
    case K_CTRL_HOME: across_key(key); return true;
    case K_HOME: across_key(key); return true;
    case K_END: b.end(); return true;
    case K_CTRL_LEFT: b.pan_left(); return true;
    case K_CTRL_RIGHT: b.pan_right(); return true;
    case K_CTRL_END: b.pan_end(); return true;
    default: return false;
  }
}

// The keys that work on rows: delete, insert, renumber, sort, subtotals, marks, the copy
// buffer, the lists and the months behind an amount. Whether the grid ends, or nothing for
// a key that is not one of them.
std::optional<bool> TableGrid::row_key(int key) {
  switch (key) {
    case K_DEL:
      if (screen_.delete_rows) delete_row();
      return false;
    case K_INS: return insert_key();
    case K_ALT_L: return insert_several_key();
    case K_ALT_R:
      if (!screen_.item_field.empty()) renumber();
      return false;
    case K_ALT_O: sort_by_column(); return false;
    case K_ALT_2:
      if (!screen_.subtotal_field.empty()) mark_subtotal_start();
      return false;
    case K_ALT_3:
      if (!screen_.subtotal_field.empty()) show_subtotal();
      return false;
    case K_ALT_M: copy_to_buffer(false); return false;
    case K_ALT_UP: copy_to_buffer(true); return false;
    case K_ALT_END: buffer_to_clipboard(); return false;
    case K_ALT_DOWN: paste_clipboard(); return false;
    case K_ALT_C: paste_buffer(); return false;
    case K_ALT_EQUALS:
    case KP_ALT_PLUS: return plus_key();
    case KP_ALT_MINUS:
    case '-': return minus_key(key);
    case K_ALT_P:
      if (screen_.asset_rows) property_instalments();
      return false;
    case K_ALT_F6:
      if (screen_.asset_rows) losses_list();
      return false;
    case K_ALT_U:
      if (current_column().months != grid::GridColumn::Months::none) monthly_values();
      return false;
    default: return std::nullopt;
  }
}

// The keys that end the grid or reach past it (pages, look-ups, the declaration window),
// and the characters typed into a cell.
bool TableGrid::command_key(int key) {
  switch (key) {
    case K_TAB:
    case K_SH_TAB:
    case K_ESC: return end_with(key, false);
    case K_F1:
    case K_F2:
    case K_F3: return function_key(key);
    case K_F4:
    case K_F5:
    case K_F6:
    case K_F7:
    case K_F8:
    case K_F9:
    case K_F10:
    case K_F11:
    case K_F12:
    case K_ALT_F1:
    case K_ALT_F2:
    case K_ALT_F3:
    case K_ALT_F4:
    case K_ALT_F7: return page_key(key);
    case K_ALT_B: return bank_key();
    case K_ENTER:
    case K_LDBLCLK: return enter_key(key);
    case K_CTRL_ENTER: return ctrl_enter_key(key);
    case K_CTRL_O:
      if (screen_.income_origin && !table_.eof()) income_origin();
      return false;
    case K_ALT_Q:
      if (is_one_of(int_value(var::OPCIR_1), {51, 52, 54})) property_panel();
      return false;
    case K_ALT_J:
      if (is_one_of(int_value(var::TELA), {5, 22, 23})) append_buffer_to_description();
      return false;
    case K_ALT_S:
      if (screen_.page_keys) calculator();
      return false;
    case K_ALT_K:
      inform(cp1252("A calculadora do Windows não existe neste sistema: use Alt+S"));
      return false;
    case K_ALT_H:
      if (open_declaration()) DESLIG_RELG();
      return false;
    case K_ALT_W:
      if (open_declaration() && number_value(var::TEMP_SAL) < 99) desk_autosave();
      return false;
    case K_ALT_T:
      if (open_declaration()) {
        desk_leave(111);
        return end_with(key, true);
      }
      return false;
    case K_ALT_Z:
      if (open_declaration() && desk_assets_page_key()) return end_with(key, true);
      return false;
    case K_ALT_X:
      if (open_declaration() && desk_debts_page_key()) return end_with(key, true);
      return false;
    case K_ALT_F5:
      if (!screen_.item_field.empty()) descriptions_list();
      return false;
    case K_ALT_V:
      if (current_column().secret) {
        revealed_ = !revealed_;
        browse_->refresh_all();
      }
      return false;
    case K_LBUTTONDOWN:
    case K_LBUTTONUP: return mouse_key(key);
    default: return typed_key(key);
  }
}

// The key of the screen's own behaviour; true when it took the key (ended_ tells whether
// the grid ends).
bool TableGrid::own_key(int key) {
  if (screen_.behaviour.empty()) return false;
  const auto found = registered_keys().find(screen_.behaviour);
  if (found == registered_keys().end()) return false;
  switch (found->second(*this, key)) {
    case OwnKey::not_handled: return false;
    case OwnKey::handled: return true;
    case OwnKey::ends_grid: end_with(key, true); return true;
  }
  return false;
}

// F1-F3: the page keys of the declaration's pages, or the orders of an office list.
bool TableGrid::function_key(int key) {
  switch (screen_.function_keys) {
    case grid::FunctionKeys::none: return false;
    case grid::FunctionKeys::page: return end_with(key, true);
    case grid::FunctionKeys::orders: break;
  }
  const int order = key == K_F1 ? 1 : key == K_F2 ? 2 : 3;
  if (order <= screen_.orders) {
    if (order <= table_.order_count()) table_.set_order(order);
    browse_->go_top();
  }
  return false;
}

// The other function keys end a declaration's grid for the page loop (the rural page
// keys also without a rural activity: the page loop then goes to the calculation page);
// Alt+F1 and Alt+F4 open the payers' and payees' look-ups where the rows take them.
bool TableGrid::page_key(int key) {
  if (key == K_ALT_F1 && screen_.payer_list) {
    payer_list();
    return false;
  }
  if (key == K_ALT_F4 && screen_.payee_list) {
    payee_list();
    return false;
  }
  if (!screen_.page_keys) return false;
  return end_with(key, true);
}

bool TableGrid::bank_key() {
  if (screen_.bank_list) {
    bank_list();
  } else if (int_value(var::TELA) == 10 && open_declaration()) {
    BUSCA_DESP();  // the monthly maintenance expenses from the assets again
    browse_->refresh_all();
  }
  return false;
}

bool TableGrid::enter_key(int key) {
  if (key == K_ENTER && current_column().enter_opens_months) {
    monthly_values();
    return false;
  }
  fill_folder_form();
  if (int_value(var::LASTECLA) == 0) put_value(var::LASTECLA, Value(key));
  edit_cell();
  return false;
}

// The cell's input (DOGET); the key it ends with is the next one.
void TableGrid::edit_cell() {
  const bool append = browse_->append();
  if (append || !table_.eof()) {
    const int next = DOGET(*this, append);
    first_key_ = 0;
    if (next) queue(next);
  } else {
    first_key_ = 0;
    queue(K_DOWN);
  }
}

bool TableGrid::ctrl_enter_key(int key) {
  if (table_.eof()) return false;
  switch (screen_.ctrl_enter) {
    case grid::CtrlEnter::pick:
      // A description left blank in the list is no line for the declaration.
      if (ALLTRIM(table_.get("DESCRICAO").as_text()).empty()) {
        error_box(cp1252("Descrição vazia: escolha uma linha preenchida da lista"));
        return false;
      }
      put_value("CODIGO", table_.get("CODIGO"));
      put_value("DESCRICAO", table_.get("DESCRICAO"));
      return end_with(key, true);
    case grid::CtrlEnter::finding:
      if (open_declaration()) return finding_or_note(key);
      break;
    case grid::CtrlEnter::portal_login:
      // The row's taxpayer's e-CAC page, filled with the access code and password kept on
      // this row. A refusal is told in its own box; the grid stays as it is either way.
      (void)WEB_ECAC(table_);
      return false;
    case grid::CtrlEnter::keep_in_list: break;
  }
  keep_in_office_list();
  return false;
}

// A finding jumps to its page; a personal note is offered to the taxpayer's phone.
bool TableGrid::finding_or_note(int key) {
  if (table_.get("PAGINA").as_number() != 0) return jump_to_finding(key);
  const std::string which = table_.field_index("IMPRE") >= 0
                                ? ALLTRIM(table_.get("IMPRE").as_text())
                                : text_value("IMPRE", "1");
  MENSAWHAT(RTRIM(table_.get("NOTAS").as_text()), which);
  return false;
}

void TableGrid::down_key(int key) {
  // Down and PgDn on the new-row position keep it: there is no row below, and none is
  // owed to the key once the row is typed.
  if (browse_->append()) return;
  if (key == K_DOWN) browse_->down();
  if (key == K_PGDN) browse_->page_down();
}

void TableGrid::up_key(int key) {
  Browse& b = *browse_;
  if (b.append()) {
    // Leaving the new-row position: back to the last row. An empty grid has none, so it
    // stays on the new-row position and typing there still makes the first row.
    if (table_.eof()) {
      table_.go_bottom();
      if (table_.eof()) return;
      b.refresh_all();
    }
    b.set_append(false);
    if (key == K_CTRL_PGUP) b.go_top();
    return;
  }
  if (key == K_UP) b.up();
  if (key == K_PGUP) b.page_up();
  if (key == K_CTRL_PGUP) b.go_top();
  if (key == K_CTRL_PGDN) b.go_bottom();
}

// Right, Left, Home and Ctrl+Home; where the screen freezes its first columns as the cursor
// moves right, moving back left (or home) frees them.
void TableGrid::across_key(int key) {
  Browse& b = *browse_;
  const int freeze = screen_.freeze_on_right;
  if (key == K_RIGHT) {
    if (freeze > 0 && b.col() >= 3) b.set_freeze(freeze);
    b.right();
  } else if (key == K_LEFT) {
    if (freeze > 0 && b.col() <= 4) b.set_freeze(0);
    b.left();
  } else if (key == K_HOME) {
    // The first visible column: the frozen payer's when it is frozen, which frees it.
    b.home();
    if (freeze > 0 && b.col() <= 3) b.set_freeze(0);
  } else {
    if (freeze > 0) b.set_freeze(0);
    b.pan_home();
  }
}

bool TableGrid::insert_key() {
  if (screen_.insert_rows) insert_row();
  if (!screen_.insert_notice.empty()) inform(cp1252(screen_.insert_notice));
  return false;
}

bool TableGrid::insert_several_key() {
  if (!screen_.insert_several) return false;
  // The answer comes back in NLINHAS, which starts at 0 (nothing inserted) at every ask.
  put_value("NLINHAS", Value(0));
  MENS(4, cp850("Insere quantas linhas após esse Item? (0 a 9)"),
       MensOptions{.row = browse_->cell_row() + 1,
                   .column = Value(20),
                   .choices = "NLINHAS",
                   .picture = "@Z 9"});
  insert_several(int_value("NLINHAS"));
  return false;
}

// Alt+=: every row marked, the second key of the order, or the row's detail form.
bool TableGrid::plus_key() {
  if (screen_.mark_all) mark_all(true);
  if (screen_.second_sort_key) second_sort_key();
  if (screen_.detail_form && auxiliary_form()) return end_with(K_ESC, false);
  return false;
}

// Alt+- and "-": every row unmarked on the multi-select lists; elsewhere "-" is typed
// into the cell.
bool TableGrid::minus_key(int key) {
  if (screen_.mark_all) {
    mark_all(false);
    return false;
  }
  if (key == KP_ALT_MINUS) return false;
  return typed_key(key);
}

bool TableGrid::mouse_key(int key) {
  term::Terminal& t = toolkit_terminal();
  if (HANDLEMOUSE(*browse_, screen_, key, t.mouse_row(), t.mouse_col())) return end_with(key, true);
  return false;
}

// A character typed on the grid opens the cell's input with it, or, on an amount whose
// Enter opens its months, the months with it: what is typed is never taken by a window
// that opens instead. On the findings list of the notes' option it moves to the notes
// page instead.
bool TableGrid::typed_key(int key) {
  if (key < 32 || key > 255) return false;
  if (screen_.findings && int_value(var::OPCIR_1) == 62) {
    MENS(0, cp1252("Mudando para a tela de notas pessoais..."));
    return end_with(key, true);
  }
  // An amount that is the sum of its months (Enter opens them) takes what is typed in its
  // months: they open with the character, in their first month.
  if (current_column().enter_opens_months && cell_value().is_number()) {
    toolkit_terminal().push_key_front(key);
    monthly_values();
    return false;
  }
  fill_folder_form();
  put_value(var::LASTECLA, Value(key));
  first_key_ = key;  // the input opens with the typed character
  edit_cell();
  return false;
}

// ---- deleting

void screen_totals(const grid::GridScreen& s) {
  if (!open_declaration()) return;
  switch (s.totals) {
    case grid::Totals::legal_income:
    case grid::Totals::accumulated: {
      const Recomputed recomputed = recompute(Change::income_totals);
      repaint_totals(Repaint::income, s.totals_mode);
      show_notices(recomputed);
      break;
    }
    case grid::Totals::assets:
    case grid::Totals::debts: {
      const Recomputed recomputed = recompute(Change::assets);
      repaint_totals(s.totals == grid::Totals::assets ? Repaint::assets : Repaint::debts,
                     s.totals_mode);
      show_notices(recomputed);
      break;
    }
    case grid::Totals::rural_assets:
      SOMA_BEM();
      repaint_totals(Repaint::rural_assets);
      break;
    case grid::Totals::rural_debts:
      SOMA_DIV(text_value(var::CATVATUAL, "S"));
      repaint_totals(Repaint::rural_debts);
      break;
    case grid::Totals::carne_leao:
    case grid::Totals::none: break;
  }
}

// The row after the deleted one becomes current, and the totals under the grid and in its
// footings no longer count the deleted row.
void TableGrid::after_delete() {
  table_.skip(1);
  if (table_.eof()) table_.go_bottom();
  if (table_.eof()) browse_->set_append(true);
  screen_totals(screen_);
  refresh_footings();
  browse_->refresh_all();
}

void TableGrid::delete_row() {
  if (table_.eof()) return;
  if (screen_.persons) {
    delete_person();
    return;
  }
  std::vector<std::string> question;
  if (screen_.count_entries) {
    const int n = grid::income_entries(table_);
    if (n > 0)
      question.push_back(cp1252("Essa linha contem ") + (n < 10 ? " " : "") + std::to_string(n) +
                         " " + cp1252("lançamentos"));
  }
  question.push_back(cp1252("Confirma a Exclusão dessa linha?"));
  if (!ask_afresh(MessageText(question))) return;
  if (!table_.lock_row() || !table_.delete_row()) {
    show_failure(table_.error());
    return;
  }
  table_.unlock();
  if (screen_.losses) FCALPOUPA(1, table_);  // the loss carried over follows the rows left
  after_delete();
}

void TableGrid::delete_person() {
  const std::string& list = screen_.persons_name;
  const std::string name = cp850_to_cp1252(RTRIM(table_.get("NOMEDEPEN").as_text()));
  const std::string cpf = table_.get("CPFDEPEN").as_text();
  const int number = int(table_.get("NRODEPEN").as_number());
  grid::PersonTables pt;
  pt.persons = &table_;
  pt.income = tables_(22);
  pt.assets = tables_(24);
  pt.payments = tables_(26);
  pt.gains = tables_(27);
  pt.costs = tables_(28);
  pt.monthly = tables_(32);
  bool assets_kept = false;
  if (screen_.persons_own_belongings && !ALLTRIM(cpf).empty()) {
    const grid::Belongings found = grid::find_belongings(pt, cpf);
    bool assets_deleted = false;
    if (found.assets > 0) {
      if (ask_afresh({name, cp1252("Ha bens declarados em seu nome que devem ser retirados."),
                      cp1252("Exclui agora esses bens? ")})) {
        if (const grid::Written done = grid::delete_assets_of(pt, cpf); !done) {
          show_failure(done.error());
          return;
        }
        assets_deleted = true;
      } else {
        assets_kept = true;
      }
    }
    if (found.anything_but_assets()) {
      std::string kinds;
      if (found.legal_income) kinds += "Rend. P.Juridica, ";
      if (found.months) kinds += "Rend. P.Fisica, ";
      if (found.exempt_income) kinds += "Rend. Isentos, ";
      if (found.gains) kinds += "Ganho Capital, ";
      if (found.variable_income) kinds += cp1252("Renda Variável ");
      if (!ask_afresh({cp1252("Esse dependente tem ") + kinds,
                       cp1252("que também devem retirados. Exclui mesmo assim? ")})) {
        inform({name, assets_deleted ? cp1252("Não foi excluido, mas os bens em seu nome sim.")
                                     : cp1252("Não foi excluido da relação dos dependentes")});
        ended_ = true;
        return;
      }
      if (const grid::Written done = grid::delete_belongings(pt, cpf); !done) {
        show_failure(done.error());
        return;
      }
    } else if (!ask_afresh({cp1252("Confirma a retirada do ") + list, name})) {
      return;
    }
  } else if (!ask_afresh({cp1252("Confirma a retirada do ") + list, name})) {
    return;
  }
  if (screen_.persons_in_payments && number > 0 && pt.payments) {
    if (const grid::Written done = grid::renumber_payments(*pt.payments, number); !done) {
      show_failure(done.error());
      return;
    }
  }
  if (!table_.lock_row() || !table_.delete_row()) {
    show_failure(table_.error());
    return;
  }
  table_.unlock();
  if (const grid::Written done = grid::renumber_persons(table_); !done) {
    show_failure(done.error());
    return;
  }
  std::vector<std::string> done = {name, cp1252("Retirado da relação dos ") + list};
  if (assets_kept) done.push_back(cp1252("mas, nao os bens em seu nome."));
  inform(MessageText(done));
  after_delete();
}

// ---- inserting

void TableGrid::insert_row() {
  if (screen_.insert_before) {
    if (table_.eof() || !ask(cp1252("Insere uma linha ANTES desse Item?"))) return;
    dbf::RowWrite keep({{"CPF", Value(text_value(var::CPF))}}, dbf::RowWrite::Absent::pass_over);
    if (screen_.income_rows) {
      keep.set("I1_1", Value(text_value(var::I1_1, screen_.kind)));
      keep.set("I1_11", Value(text_value(var::I1_11, "S")));
    }
    for (const auto& [field, value] : screen_.inserted_values) keep.set(field, value);
    // The rows move in record order, so the filter is lifted while they move.
    const std::string filter = table_.filter();
    const int order = table_.order();
    table_.clear_filter();
    table_.set_order(0);
    if (const grid::Written done = grid::insert_before(table_, keep); !done)
      show_failure(done.error());
    table_.set_order(order);
    // The filter the table had a moment ago, so only a fault of the table refuses it.
    if (!filter.empty() && !table_.set_filter(filter)) show_failure(table_.error());
    browse_->refresh_all();
    return;
  }
  if (!ask(cp1252("Insere uma linha após esse Item?"), "Insere linha")) return;
  dbf::RowWrite defaults({{"CPF", Value(text_value(var::CPF))}}, dbf::RowWrite::Absent::pass_over);
  if (screen_.rural_rows) defaults.set("ATV_BRASIL", Value(text_value(var::CATVATUAL)));
  if (const grid::Written done = grid::insert_after(table_, screen_.line_field, defaults); !done)
    show_failure(done.error());
  browse_->set_append(false);
  browse_->refresh_all();
}

void TableGrid::insert_several(int n) {
  if (n <= 0) return;
  dbf::RowWrite defaults({{"CPF", Value(text_value(var::CPF))}}, dbf::RowWrite::Absent::pass_over);
  if (screen_.rural_rows) defaults.set("ATV_BRASIL", Value(text_value(var::CATVATUAL)));
  if (const grid::Written done = grid::insert_rows(table_, n, screen_.line_field, defaults); !done)
    show_failure(done.error());
  browse_->set_append(false);
  browse_->refresh_all();
}

// ---- renumbering, sorting, subtotals

void TableGrid::renumber() {
  const std::string field = upper_ascii(current_column().field);
  if (field == screen_.item_field) {
    if (!ask(cp1252("Reorganiza os nros dos Bens/dividas após esse Item?"))) return;
    if (table_.eof() || table_.get(field).as_number() == 0) {
      error_box(cp1252("Só é possível reorganizar a partir de um item diferente de Zero"));
      return;
    }
    if (const grid::Written done = grid::renumber_following(table_, field, grid::Renumber::items);
        !done)
      show_failure(done.error());
  } else if (field == screen_.line_field) {
    if (!ask(cp1252("Reorganiza os nros das Linhas após esse Item?"))) return;
    if (table_.eof()) return;
    if (const grid::Written done = grid::renumber_following(table_, field, grid::Renumber::lines);
        !done)
      show_failure(done.error());
  } else {
    error_box(cp1252("Posicione o cursor sobre a coluna Item ou Linha"));
    return;
  }
  browse_->refresh_all();
}

// The order key of a column of the screen ("" when the screen is not sorted by it).
std::string sort_key(const grid::GridScreen& screen, const std::string& field) {
  for (const grid::SortKey& k : screen.sort_keys)
    if (field == k.field) return k.key;
  return {};
}

// The terminal number names the files of this terminal: two digits, else an error box.
bool terminal_number_ok() {
  const std::string terminal = text_value(var::NUSU);
  const bool two_digits = terminal.size() == 2 &&
                          std::isdigit(static_cast<unsigned char>(terminal[0])) &&
                          std::isdigit(static_cast<unsigned char>(terminal[1]));
  if (!two_digits) error_box(cp1252("Número do terminal inválido: ") + terminal);
  return two_digits;
}

// An index file of this terminal in the work folder, from its name without extension.
std::string terminal_order_file(const std::string& stem) {
  return sys::resolve_case(sys::to_native_path(stem + ".cdx"));
}

// The index file of the two-key order: PRA_IND and the terminal number, in the work
// folder ("" when the terminal number is not two digits).
std::string two_key_order_file() {
  if (!terminal_number_ok()) return {};
  return terminal_order_file(text_value(var::LOCTRAB) + "PRA_IND" + text_value(var::NUSU));
}

// A key of one numeric field, "(NROIMO)", as text, so that a second key can follow it.
std::string as_text_key(const dbf::Table& table, const std::string& key) {
  std::string name = key;
  if (name.size() > 2 && name.front() == '(' && name.back() == ')')
    name = name.substr(1, name.size() - 2);
  const int at = table.field_index(name);
  if (at >= 0 && table.field_info(at).type == 'N') return "str(" + name + ")";
  return key;
}

void TableGrid::sort_by_column() {
  const std::string key = sort_key(screen_, upper_ascii(current_column().field));
  if (!key.empty()) {
    const std::string bag = order_file(screen_.table - 20);
    if (bag.empty()) return;
    const std::int64_t here = table_.recno();
    if (!table_.create_order(bag, key)) {
      show_failure(table_.error());
      return;
    }
    if (screen_.asset_rows) {
      if (const grid::Written done = grid::renumber_assets(table_); !done)
        show_failure(done.error());
      table_.go_to(here);
    }
  }
  browse_->go_top();
}

void TableGrid::second_sort_key() {
  // The date, the description, the value and the property of an entry can follow the
  // order's key, as text.
  const std::string field = upper_ascii(current_column().field);
  if (field != "DT_LC" && field != "DESCR" && field != "VALOR" && field != "NROIMO") return;
  const std::string column_key = sort_key(screen_, field);
  const std::string first = table_.order_key();
  // The column that is already the order's key adds nothing.
  if (first.empty() || upper_ascii(first) == upper_ascii(column_key)) return;
  const std::string added = as_text_key(table_, column_key);
  const std::string bag = two_key_order_file();
  if (bag.empty()) return;
  const std::int64_t here = table_.recno();
  if (!table_.create_order(bag, as_text_key(table_, first) + "+" + added)) {
    show_failure(table_.error());
    return;
  }
  table_.go_to(here);
  browse_->refresh_all();
}

namespace {
// The description of a subtotal's mark: the payer's name or the entry's description.
Value mark_description(const dbf::Table& t) {
  const char* field = t.field_index("I1_2") >= 0 ? "I1_2" : "DESCR";
  return t.field_index(field) >= 0 ? t.get(field) : Value(std::string());
}
}  // namespace

void TableGrid::mark_subtotal_start() {
  if (table_.eof()) return;
  subtotal_start_ = table_.recno();
  put_value("POSCONTA", mark_description(table_));
  put_value("POSREG", Value(double(subtotal_start_)));
}

void TableGrid::show_subtotal() {
  if (table_.eof()) return;
  put_value("POSFIN", mark_description(table_));
  put_value("POSREG2", Value(double(table_.recno())));
  const std::string& field = screen_.subtotal_field;
  bool met = false;
  // Before any start mark the sum starts at the first row.
  const double sum = grid::subtotal(table_, field, subtotal_start_, table_.recno(), &met);
  MENS(5, "SUBTOTAL=" + TRANSFORM(Value(sum), "@Ez 999,999,999.99"),
       MensOptions{.row = 21, .column = Value("C")});
  browse_->refresh_all();
}

void PARA_REL() {
  Declaration* d = open_declaration();
  if (d == nullptr) return;
  const double now = std::floor(SECONDS());
  double spent = now - d->number("INI_DECLA");
  if (spent < 0) spent += 86399;  // past midnight
  d->put("TEM_USO", Value(d->number("TEM_USO") + spent));
  d->put("INI_DECLA", Value(now));
}

void DESLIG_RELG() {
  const bool stopped = !flag_value(var::SEMHORA);
  put_value(var::SEMHORA, Value(stopped));
  if (stopped) {
    PARA_REL();
  } else if (Declaration* d = open_declaration()) {
    d->put("INI_DECLA", Value(std::floor(SECONDS())));  // the clock runs from now
  }
}

std::string order_file(int year_table) {
  if (!terminal_number_ok()) return {};
  return terminal_order_file(copy_file(year_table));
}

// ---- the lists opened from a grid

bool FCALPOUPA(int mode, dbf::Table& losses) {
  double sum = 0;
  const std::int64_t here = losses.recno();
  for (std::int64_t r : grid::visible_rows(losses)) {
    losses.go_to(r);
    sum += losses.get("PREJUIZO").as_number();
  }
  losses.go_to(here);
  if (number_value(var::PREJVEN1) > 0 && sum == 0) {
    if (mode == 0 &&
        !ask_afresh(cp1252("Já\xC2\xA0 existe valor lançado no Prejuízo! Zera o valor?")))
      return false;
    put_value(var::PREJVEN1, Value(0));
    return true;
  }
  put_value(var::PREJVEN1, Value(sum));
  return true;
}

void TableGrid::descriptions_list() {
  const bool picked = open_sub_grid(sub_grids_, 31).key == K_CTRL_ENTER;
  publish_screen(screen_);
  put_value(var::ULTTECLA, Value(0));
  browse_->refresh_all();
  if (!picked) return;
  const int picked_code = int_value("CODIGO");
  const std::string description = text_value("DESCRICAO");
  const std::string& line = screen_.line_field;
  const double current = table_.eof() ? 0 : table_.get(line).as_number();
  dbf::RowWrite values;
  if (screen_.office_list == grid::OfficeList::asset_descriptions) {
    // The four-digit code is the group and the code; group "09" is kept as "99".
    const std::string digits = STRZERO(double(picked_code), 4);
    std::string group = digits.substr(0, 2);
    if (group == "09") group = "99";
    values = {{"I7_0", Value(current + 1)},
              {"GRPO", Value(group)},
              {"CODB", Value(digits.substr(2, 2))},
              {"I7_2", Value(description)}};
  } else if (screen_.office_list == grid::OfficeList::debt_descriptions) {
    values = {
        {"I8_0", Value(current + 1)}, {"I8_5", Value(picked_code)}, {"I8_2", Value(description)}};
  } else if (screen_.office_list == grid::OfficeList::rural_asset_descriptions) {
    values = {{"I8R_0", Value(current + 10)},
              {"CODIGO", Value(picked_code)},
              {"I8R_1", Value(description)}};
  } else {
    values = {
        {"I9R_0", Value(current + 1)}, {"ITEM", Value(picked_code)}, {"I9R_1", Value(description)}};
  }
  if (!ADIC_REG()) return;
  const bool written = write_row(table_, fitted(table_, values));
  table_.unlock();
  if (!written) return;
  browse_->refresh_all();
}

void TableGrid::losses_list() {
  open_sub_grid(sub_grids_, 13);
  publish_screen(screen_);
  if (dbf::Table* losses = tables_(34)) FCALPOUPA(0, *losses);
  browse_->refresh_all();
}

// ---- findings and the origin of an income line

bool TableGrid::jump_to_finding(int key) {
  const int page = int(table_.get("PAGINA").as_number());
  put_value(var::LTEMERR, Value(true));
  put_value(var::NT, Value(page));
  put_value(var::TELA, Value(page));
  put_value(var::OPCIR_1, table_.get("OPCIR"));
  if (int(table_.get("OPCIR").as_number()) == 53) {
    put_value(var::ZOOM_BEM2, Value(false));
    put_value(var::ZOOM_DIV2, Value(true));
  }
  put_value("NPOSIATU", table_.get("REGIS"));
  put_value("NQCOL", table_.get("COLUN"));
  return end_with(key, true);
}

void TableGrid::income_origin() {
  const double link = table_.get("REFBEM").as_number();
  if (link == 0) {
    inform(cp1252("Esse rendimento não tem origem nos Bens"));
    return;
  }
  dbf::Table* assets = tables_(24);
  if (assets == nullptr) return;
  const std::int64_t here = assets->recno();
  const std::string filter = assets->filter();
  assets->clear_filter();
  double item = 0;
  for (assets->go_top(); !assets->eof(); assets->skip(1))
    if (assets->get("I7_6").as_number() == link) {
      item = assets->get("I7_1").as_number();
      break;
    }
  // The filter the table had a moment ago, so only a fault of the table refuses it.
  if (!filter.empty() && !assets->set_filter(filter)) show_failure(assets->error());
  assets->go_to(here);
  inform(cp1252("Esse rendimento veio do BEM Item ") + ALLTRIM(TRANSFORM(Value(item), "999")));
}

// ---- marking, office lists, buffer into descriptions, calculator

void TableGrid::mark_all(bool on) {
  if (!table_.lock_file()) {
    show_failure(table_.error());
    return;
  }
  for (std::int64_t r : grid::visible_rows(table_)) {
    table_.go_to(r);
    bool mark = on;
    if (on && !screen_.mark_fields.empty()) {
      mark = false;  // only rows where one of the fields counts more than one
      for (const std::string& f : screen_.mark_fields)
        if (table_.field_index(f) >= 0 && table_.get(f).as_number() > 1) mark = true;
      if (!mark) continue;
    }
    if (!table_.put("IMPRE", Value(mark ? "S" : "N"))) {
      show_failure(table_.error());
      break;
    }
  }
  table_.unlock();
  browse_->go_top();
}

namespace {

// Appends a row to an office list when no row there has the same name (case and blanks
// aside); the list is shared, so the append waits until it gets the table.
void keep_unique(dbf::Table* list, std::string_view name_field, const std::string& name,
                 const dbf::RowWrite& values) {
  if (list == nullptr || ALLTRIM(name).empty()) return;
  const std::string wanted = upper_ascii(ALLTRIM(name));
  const std::int64_t here = list->recno();
  for (list->go_top(); !list->eof(); list->skip(1))
    if (upper_ascii(ALLTRIM(list->get(name_field).as_text())) == wanted) {
      list->go_to(here);
      return;
    }
  // The lists keep shorter names than the rows they come from.
  // A refusal is shown; the list is only a help for typing, so the grid's own row, already
  // written, goes on as it is.
  static_cast<void>(append_filled(*list, fitted(*list, values), dbf::Commit::now));
}

}  // namespace

void TableGrid::keep_in_office_list() {
  // The office lists are not kept open: a list that is not open is opened for the write
  // (and closed again), so that what the user keeps is never silently dropped.
  auto keep = [this](int list, std::string_view name_field, const std::string& name,
                     const dbf::RowWrite& values) {
    if (dbf::Table* open = tables_(list)) {
      keep_unique(open, name_field, name, values);
      return;
    }
    if (ALLTRIM(name).empty()) return;
    CatalogueTable opened(list);
    if (opened) keep_unique(&*opened, name_field, name, values);
  };
  using grid::OfficeList;
  const OfficeList list = screen_.office_list;
  const auto text = [this](const char* f) {
    return table_.field_index(f) >= 0 ? table_.get(f).as_text() : std::string();
  };
  const auto number = [this](const char* f) {
    return table_.field_index(f) >= 0 ? table_.get(f).as_number() : 0.0;
  };
  if (list == OfficeList::payers) {
    keep(74, "NOME", text("I1_2"),
         {{"NOME", Value(text("I1_2"))}, {"CGCCPF", Value(text("I1_3"))}});
  } else if (list == OfficeList::payees) {
    keep(53, "NOME", text("I6_1"),
         {{"NOME", Value(text("I6_1"))},
          {"CGCCPF", Value(text("I6_2"))},
          {"CODIGO", Value(number("I6_3"))}});
  } else if (list == OfficeList::asset_descriptions) {
    if (screen_.produces_income && browse_->col() == 4) {
      LANCA_REND("S");  // the income line this asset produces
      browse_->refresh_all();
      return;
    }
    // The code is the second digit of the group followed by the code, at most 999.
    const std::string group = text("GRPO");
    const int value = int(std::min(
        999.0,
        std::atof(((group.size() > 1 ? group.substr(1, 1) : group) + text("CODB")).c_str())));
    keep(52, "DESCRICAO", text("I7_2"),
         {{"DESCRICAO", Value(text("I7_2"))}, {"CODIGO", Value(value)}});
  } else if (list == OfficeList::debt_descriptions) {
    keep(52, "DESCRICAO", text("I8_2"),
         {{"DESCRICAO", Value(text("I8_2"))}, {"CODIGO", Value(number("I8_5"))}});
  } else if (list == OfficeList::rural_asset_descriptions ||
             list == OfficeList::rural_debt_descriptions) {
    const char* f = list == OfficeList::rural_asset_descriptions ? "I8R_1" : "I9R_1";
    keep(52, "DESCRICAO", text(f),
         {{"DESCRICAO", Value(text(f))}, {"CODIGO", Value(number("CODIGO"))}});
  }
}

void TableGrid::append_buffer_to_description() {
  if (!buffer_.is_text() || table_.eof()) return;
  const char* field = table_.field_index("I7_2") >= 0 ? "I7_2" : "I8_2";
  if (table_.field_index(field) < 0) return;
  if (!ask({cp1252("Essa opção acrescenta os dados copiados com ALT M"),
            cp1252(" para o fim dessa descrição.Confirma?")}))
    return;
  const std::string joined =
      ALLTRIM(table_.get(field).as_text()) + " " + ALLTRIM(buffer_.as_text());
  if (write_locked(table_, {{field, Value(joined)}})) browse_->refresh_current();
}

void TableGrid::calculator() {
  if (current_column().calculated || current_column().secret) return;
  if (!CALCULADORA()) return;
  const Value result = named_value(var::RESULT);
  if (!result.is_number()) return;
  // The result is taken as a typed value would be: the cell's rule and the totals it feeds.
  const Value current = table_.get(current_column().field);
  if (current.is_number()) {
    PUT_CELL(*this, result);
  } else if (current.is_text()) {
    const int width = table_.field_info(table_.field_index(current_column().field)).width;
    std::string text =
        ALLTRIM(current.as_text()) + " " + ALLTRIM(TRANSFORM(result, "@EZ 9999,999,999.99"));
    text.resize(std::size_t(width), ' ');
    PUT_CELL(*this, Value(text));
  }
  browse_->refresh_all();
}

// ---- monthly values

namespace {

constexpr std::string_view kMonthPicture = "@Ez 9999,999.99";

// The last month that may hold values: in a final estate declaration the month of the
// sharing (court decision or deed, of the first or the second set of estate data).
int last_month_allowed() {
  if (text_value(var::DECFINAL) != "S") return 12;
  const bool second = text_value(var::INDSOBRE, "N") != "N";
  const bool judicial = text_value(second ? "DECJUDI2" : "DECJUDI") == "S";
  const Date when = date_value(judicial ? (second ? "DATAPARTI2" : "DATAPARTI")
                                        : (second ? "DATALAVRA2" : "DATALAVRA"));
  const int month = when.empty() ? 12 : MONTH(when);
  if (month >= 1 && month <= 11)
    inform({cp1252("Em declaração Final de Espólio o limite de recebimentos"),
            cp1252("ou pagamentos é o mês ") + std::to_string(month) + " - " +
                cp1252(grid::month_name(month)),
            cp1252("Valores lançados após esse mês não serão aceitos"),
            cp1252("na Receita e o resultado dos cálculos pode ficar"),
            cp1252("diferente do apresentado no Dravenco")});
  return month >= 1 && month <= 12 ? month : 12;
}

double month_cell(const ArrayRef& m, int row) {
  const auto& r = *(*m)[std::size_t(row - 1)].as_array();
  const Value v = value_from_edit(r[1].as_text(), parse_picture(kMonthPicture), 'N');
  return v.is_number() ? v.as_number() : 0;
}

}  // namespace

void TableGrid::monthly_values() {
  using Months = grid::GridColumn::Months;
  const Months months = current_column().months;
  if (months == Months::none) return;  // the key does nothing on the other columns
  const std::string field = upper_ascii(current_column().field);
  // The stored months are base + two-digit month; the converter has none.
  const std::string base = months == Months::stored ? field : std::string();
  // The payments' months are those of a domestic employee's social security.
  const bool payments = base == "I6_4";
  if (screen_.income_rows && table_.eof() && !ADIC_REG()) return;
  if (months != Months::converter && table_.eof()) return;
  const int limit = base.empty() ? 12 : last_month_allowed();
  const bool domestic = payments && table_.get("I6_3").as_number() == 50;
  auto matrix = std::make_shared<Array>();
  double total = 0, total_dollar = 0;
  for (int m = 1; m <= 13; ++m) {
    double v = 0, dollar = 0;
    if (m <= 12 && !base.empty() && m <= limit) {
      const std::string name = base + (m < 10 ? "0" : "") + std::to_string(m);
      if (table_.field_index(name) >= 0) v = table_.get(name).as_number();
      const double rate = dollar_rate(m);
      dollar = domestic ? DESPREZA(v * 0.314286, 15) : rate > 0 ? DESPREZA(v / rate, 15) : 0;
      total += v;
      total_dollar += dollar;
    }
    if (m == 13) v = total, dollar = total_dollar;
    matrix->push_back(Value::array({Value(cp850(m == 13 ? "Total" : grid::month_name(m))),
                                    Value(TRANSFORM(Value(v), kMonthPicture)),
                                    Value(TRANSFORM(Value(dollar), kMonthPicture))}));
  }
  put_value(var::CALC_MENS, Value(matrix));
  if (base.empty()) ZERADOR();  // the assets' converter starts blank
  const Value saved_opc = named_value(var::OPC);
  open_sub_grid(sub_grids_, 7);
  put_value(var::OPC, saved_opc);
  put_value(var::CALC_MENS, Value(matrix));
  double result = 0;
  for (int m = 1; m <= 12; ++m) result += month_cell(matrix, m);
  if (result > 0 || (!base.empty() && result != table_.get(field).as_number())) {
    // The months go back into their fields with the total, so that the next look at
    // them shows what was typed.
    if (!base.empty()) {
      dbf::RowWrite months(dbf::RowWrite::Absent::pass_over);
      for (int m = 1; m <= 12; ++m)
        months.set(base + (m < 10 ? "0" : "") + std::to_string(m),
                   Value(m <= limit ? month_cell(matrix, m) : 0.0));
      if (!table_.lock_row()) {
        show_failure(table_.error());
        return;
      }
      const bool written = write_row(table_, months);
      if (payments && result != table_.get("I6_4").as_number())
        put_value(var::JA_CALC, Value(false));
      table_.unlock();
      if (!written) return;
    }
    // The total goes the way of a typed value: the cell's rule (a payment's rule), the
    // write, the totals.
    // A refusal (the rule's or the write's) has been shown; nothing more is written then.
    if (!PUT_CELL(*this, Value(result))) {
      browse_->refresh_all();
      return;
    }
    if (screen_.preparation == grid::Preparation::month_total &&
        ALLTRIM(table_.get("I1_2").as_text()).empty()) {
      // The carnê-leão column's one total keeps a name: the column's, unless one was typed.
      if (!write_locked(table_, {{"I1_2", Value(text_value("CNOMINI"))}})) return;
    }
  }
  browse_->refresh_all();
}

void ZERADOR() {
  const Value v = named_value(var::CALC_MENS);
  if (!v.is_array()) return;
  Array& rows = *v.as_array();
  for (std::size_t r = 0; r < rows.size() && r < 13; ++r) {
    if (!rows[r].is_array()) continue;
    Array& row = *rows[r].as_array();
    for (std::size_t c = 1; c <= 2 && c < row.size(); ++c) row[c] = Value(std::string(11, ' '));
  }
}

// ---- copy buffer and clipboard

void TableGrid::copy_to_buffer(bool add) {
  if (table_.eof()) return;
  const grid::GridColumn& c = current_column();
  if (c.secret) return;  // a password never leaves its field
  const Value v = table_.get(c.field);
  if (!add) {
    buffer_ = v;
    return;
  }
  const std::string f = upper_ascii(c.field);
  if (f == "I7_2" || f == "I8_2" || f == "OBSERV" || f == "NOTAS") {
    const std::string prior = buffer_.is_text() ? buffer_.as_text() : std::string();
    buffer_ = Value(prior + ALLTRIM(v.as_text()) + "\r\n");
  } else if (f == "I7_3" || f == "I7_4" || f == "I8_3" || f == "I8_4") {
    if (buffer_.is_number()) {
      buffer_ = Value(buffer_.as_number() + v.as_number());
    } else {
      const std::string prior = buffer_.is_text() ? buffer_.as_text() : std::string();
      buffer_ = Value(prior + TRANSFORM(v, "999999999.99") + "\r\n");
    }
  }
}

void TableGrid::buffer_to_clipboard() {
  if (!buffer_.is_text()) return;
  toolkit_terminal().set_clipboard(cp850_to_cp1252(plain_letters(buffer_.as_text())));
  buffer_ = Value();
}

void TableGrid::paste_buffer() {
  if (buffer_.is_nil() || current_column().secret) return;
  // Only a value of the field's own type is pasted (a text into a text field ...).
  if (table_.get(current_column().field).type() != buffer_.type()) return;
  write_cell(buffer_);
  browse_->refresh_all();
}

void TableGrid::paste_clipboard() {
  const std::string f = upper_ascii(current_column().field);
  const int page = int_value(var::TELA);
  const bool description = f == "I7_2" || f == "I8_2";
  const bool notes = f == "OBSERV" || f == "NOTAS";
  if (!((page == 5 || page == 22 || page == 23) && description) && !notes) return;
  std::string text = plain_letters(cp1252_to_cp850(toolkit_terminal().clipboard()));
  if (text.empty()) return;
  // Pieces ended by CR LF become new rows; the text after the last CR LF goes into the
  // current row. Notes and findings take at most 74 characters a row.
  struct Piece {
    std::string text;
    bool new_row;
  };
  std::vector<Piece> pieces;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", at);
    std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (notes)
      while (piece.size() > 74) {
        pieces.push_back({piece.substr(0, 74), true});
        piece = piece.substr(74);
      }
    if (end == std::string::npos) {
      if (!piece.empty()) pieces.push_back({piece, false});
      break;
    }
    pieces.push_back({piece, true});
    at = end + 2;
  }
  const std::int64_t current = table_.eof() ? 0 : table_.recno();
  for (const Piece& piece : pieces) {
    if (piece.new_row || current == 0) {
      if (!ADIC_REG()) return;
    } else {
      table_.go_to(current);
      if (!table_.lock_row()) {
        show_failure(table_.error());
        return;
      }
    }
    dbf::RowWrite row(dbf::RowWrite::Absent::pass_over);
    row.set(f, Value(piece.text));
    if (f == "OBSERV" || f == "NOTAS") {
      row.set("CODERR", Value(f == "OBSERV" ? 99 : 0));  // a finding typed by the user
      row.set("PAGINA", Value(0));
    }
    const bool written = write_row(table_, fitted(table_, row));
    table_.unlock();
    if (!written) return;
    browse_->refresh_all();
    browse_->stabilize();
  }
}

// ---- mouse: see gridforms.cpp

GridEnd CL5BROWSE(const grid::GridScreen& screen, dbf::Table& table, TableResolver tables,
                  GridOpener sub_grids) {
  if (int(screen.columns.size()) < screen.n_cam || screen.n_cam < 1) return protocol_end();
  TableGrid grid(screen, table, std::move(tables), std::move(sub_grids));
  if (int_value(var::SO_MOS, 1) == 0) {
    grid.show();
    return protocol_end();
  }
  grid.run();
  return grid.end();
}

}  // namespace kv
