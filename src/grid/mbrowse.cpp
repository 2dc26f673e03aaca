// The array grid editor and its cell input (see mbrowse.h).
#include "grid/mbrowse.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

#include "fields/rules.h"
#include "grid/carne.h"
#include "grid/cl5browse.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "tax/varincome.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/browse.h"
#include "toolkit/calculator.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"
#include "workspace/deskhooks.h"

namespace kv {
namespace {

constexpr std::string_view kMonthPicture = "@Ez 9999,999.99";

Value& cell(const ArrayRef& matrix, int row, int column) {
  return (*(*matrix)[std::size_t(row - 1)].as_array())[std::size_t(column - 1)];
}

std::string cell_text(const ArrayRef& matrix, int row, int column) {
  if (row < 1 || row > int(matrix->size())) return {};
  const auto& r = *(*matrix)[std::size_t(row - 1)].as_array();
  if (column < 1 || column > int(r.size())) return {};
  return r[std::size_t(column - 1)].is_text() ? r[std::size_t(column - 1)].as_text() : "";
}

double cell_number(const ArrayRef& matrix, int row, int column) {
  const Value v =
      value_from_edit(cell_text(matrix, row, column), parse_picture(kMonthPicture), 'N');
  return v.is_number() ? v.as_number() : 0;
}

// Whether the cell of a month of the carnê-leão (fill modes 1 and 3) or of the rural
// revenue and expense is the sum of rows behind it, which Enter opens.
bool has_rows_behind(const grid::GridScreen& screen, int row, int column) {
  const int mode = int_value(var::CAL_AUTO, 1);
  if (screen.rows_behind == grid::RowsBehind::carne_leao)
    return (mode == 1 || mode == 3) && column >= 1 && column <= 6;
  if (screen.rows_behind == grid::RowsBehind::rural_postings)
    return int_value(var::TIPO_LANCA) != 1 && row >= 1 && row <= 12;
  return false;
}

// Enter on a cell with rows behind it opens them; true when it did.
bool open_rows_behind(const grid::GridScreen& screen, const GridOpener& sub_grids, int row,
                      int column) {
  if (!has_rows_behind(screen, row, column)) return false;
  int code = 0, variant = 0;
  const int mode = int_value(var::CAL_AUTO, 1);
  if (screen.rows_behind == grid::RowsBehind::carne_leao) {
    put_value(var::LEAO_CAL, Value(false));
    code = column >= 5 ? 24 : mode == 3 ? 18 : 17;
    // The cash book of the first column is that of the second.
    variant = column < 5 && mode == 3 ? std::max(column, 2) : column;
  } else {
    put_value("MESATI", Value(row));
    put_value("TIPOCR", Value(column == 1 ? "C" : "D"));
    code = 38;
  }
  const Value opc = named_value(var::OPC);
  open_sub_grid(sub_grids, code, variant);
  // The carnê-leão months show what the rows behind them now hold, kept in the person's
  // row; a refused write has been shown.
  if (screen.rows_behind == grid::RowsBehind::carne_leao && open_declaration())
    sum_rows_behind(array_value(var::REC_MENSAL));
  // The rural months take the postings just typed: their totals, and the marks of the
  // months that spend more than they receive.
  if (screen.rows_behind == grid::RowsBehind::rural_postings && open_declaration()) {
    SOMA_RUR(2);
    MARCA_NEG();
  }
  // Back in the month grid: its screen code, its column and its help keys.
  put_value(var::OPC, opc);
  put_value("POSHORMAT", Value(column));
  put_value("TELA_ATUAL", Value(2));
  return true;
}

// What follows a changed cell: the statement's dependent lines are computed again (its
// thirteenth line is a market, not a total); the other matrices total the column in
// their thirteenth row. A carnê-leão month is taxed again at once: its due tax (from the
// tax typed, in the inverse mode), the year's due total and the corrected column.
void matrix_edited(const ArrayRef& matrix, const grid::GridScreen& screen, int row, int column) {
  if (screen.statement_cells) {
    tax::SOMA_RENVAR();
  } else if (screen.rows_behind == grid::RowsBehind::carne_leao &&
             screen.matrix == var::REC_MENSAL) {
    FX_RT(screen.matrix, row, column);
    if (row >= 1 && row <= 12) {
      const bool inverse = int_value(var::CAL_AUTO, 1) == 4 && column > 3;
      VE_LEAO(row, 1, inverse);
      if (row != 12) CORR_DARF();
    }
  } else {
    total_matrix_column(matrix, column);
  }
}

}  // namespace

bool matrix_cell_open(const grid::GridScreen& screen, int row, int column, bool dollar_unlocked) {
  if (column <= 1) return false;
  if (screen.closed_row > 0 && row == screen.closed_row) return false;
  if (screen.last_open_column > 0 && column > screen.last_open_column) return false;
  return column != screen.unlocked_column || dollar_unlocked;
}

StatementCell statement_cell(std::string_view kind, int row, int column) {
  if (kind == "3")
    return row == 1 || row == 7 || row == 10 || (row == 2 && column == 2) ? StatementCell::open
                                                                          : StatementCell::refused;
  if (row >= 14 && row <= 26) {
    if (row == 15 && column == 2) return StatementCell::open;
    if (row == 21 && kind == "2") return StatementCell::open;
    if (row == 24) return kind == "1" ? StatementCell::open : StatementCell::tax_elsewhere;
    if (row == 19 || row == 20 || row == 22 || row == 25 || row == 26)
      return StatementCell::refused;
    return StatementCell::open;
  }
  // The day trade's tax paid is the common statement's (one payment for both): a value
  // typed on the day-trade line would be stored nowhere, so the line is refused.
  if (row == 28) return kind == "2" ? StatementCell::tax_elsewhere : StatementCell::open;
  return row >= 1 && row <= 13 ? StatementCell::open : StatementCell::refused;
}

void total_matrix_column(const ArrayRef& matrix, int column) {
  if (matrix->size() < 13) return;
  double sum = 0;
  for (int r = 1; r <= 12; ++r) sum += cell_number(matrix, r, column);
  cell(matrix, 13, column) = Value(TRANSFORM(Value(sum), kMonthPicture));
}

int GETMTX(const ArrayRef& matrix, const grid::GridScreen& screen, Browse& grid, int row,
           bool dollar_unlocked, int first_key) {
  const int column = grid.col();
  if (!matrix_cell_open(screen, row, column, dollar_unlocked)) return 0;
  // The two work cells of the variable-income statement start blank, when it exists.
  if (const ArrayRef statement = array_value(var::MRENVAR); statement && statement->size() >= 25)
    for (int r : {22, 25}) {
      auto& cells = *(*statement)[std::size_t(r - 1)].as_array();
      if (cells.size() >= 2) cells[1] = Value(std::string(14, ' '));
    }
  if (screen.statement_cells) {
    // The statement's own row is the number in front of the row's caption.
    const int real_row = std::atoi(cell_text(matrix, row, 1).substr(0, 2).c_str());
    std::string kind = RTRIM(text_value(var::DAY_TRADE));
    if (kind.empty()) kind = "1";
    switch (statement_cell(kind, real_row, column)) {
      case StatementCell::refused:
        AVISOSN(cp1252("Não é permitido inserir valor nesse campo."), AV_ERROR);
        return 0;
      case StatementCell::tax_elsewhere:
        AVISOSN(cp1252("Lance o valor do imposto pago na operação comum"), AV_ERROR);
        return 0;
      case StatementCell::open: break;
    }
  }
  const std::string picture = screen.columns[std::size_t(column - 1)].picture;
  Value typed(cell_number(matrix, row, column));
  GetAccess access;
  access.get = [&typed] { return typed; };
  access.set = [&typed](const Value& v) { typed = v; };
  GetList gets{Get(grid.cell_row(), grid.cell_col(), "NVALOR", access, picture,
                   role_colours("COR_GET") + "," + role_colours("COR_GET"))};
  if (first_key) toolkit_terminal().push_key_front(first_key);
  const bool exit_was = READEXIT(true);
  READMODAL(gets);
  READEXIT(exit_was);
  const int key = LASTKEY();
  if (key != K_ESC) {
    if (screen.split_social_security && typed.is_number())
      typed = Value(CONF_CARNE(matrix, row, column, typed.as_number()));
    // The matrices keep their values formatted: the monthly ones as "@Ez 9999,999.99",
    // the statement, the instalments and the rural months with their wider pictures.
    const Value before = cell(matrix, row, column);
    cell(matrix, row, column) = Value(TRANSFORM(typed, screen.stored_picture));
    matrix_edited(matrix, screen, row, column);
    if (screen.typed_cell && !screen.typed_cell(matrix, row, column)) {
      cell(matrix, row, column) = before;
      matrix_edited(matrix, screen, row, column);
    }
    // A typed carnê-leão month is kept in the person's row at once (a refusal has been
    // shown, and the cell keeps what was typed for the next try).
    if (screen.rows_behind == grid::RowsBehind::carne_leao && open_declaration())
      store_person_months(matrix);
    if (!screen.typed_notice.empty()) AVISOSN(cp1252(screen.typed_notice), AV_INFO);
  }
  grid.refresh_all();
  return key;
}

namespace {

// The array grid while it runs: the matrix, its browse and the state of the key loop.
class MatrixGrid {
 public:
  MatrixGrid(const ArrayRef& matrix, const grid::GridScreen& screen, GridOpener sub_grids)
      : matrix_(matrix),
        screen_(screen),
        sub_grids_(std::move(sub_grids)),
        source_([&matrix] { return int(matrix->size()); }),
        grid_(source_, screen.window.top + 1, screen.window.left + 1, screen.window.bottom - 1,
              screen.window.right - 1) {
    grid_.colors = role_colours("COR_1_CLI") + "," + role_colours("COR_GET") + "," +
                   role_colours("COR_2_CLI") + "," + role_colours("COR_SAY");
    if (screen.footing_separator) grid_.foot_sep = "\xC1\xC4";
    for (int c = 1; c <= screen.n_cam; ++c) add_column(c);
    source_.go_top();
    if (screen.frozen > 0) grid_.set_freeze(screen.frozen);
  }

  // The grid drawn once, without its key loop: it stays on the page while another input
  // of the page is read.
  void show() {
    grid_.stabilize();
    grid_.hilite(1);
  }

  // The key loop, until a key ends the grid; how it ended. A leave request, and the new
  // fill mode that has the page drawn again, end it as the page protocol stands.
  GridEnd run() {
    term::Terminal& t = toolkit_terminal();
    while (true) {
      if (flag_value(var::LSAI)) {
        t.push_key(K_ESC);
        return protocol_end();
      }
      grid_.stabilize();
      publish_position();
      const int key = next_grid_key(queued_);
      // The reason of a refused character stays on the status bar until the next key that
      // is not typing.
      if (key < 32 || key > 255) refusals_.end();
      if (move_key(key)) continue;
      if (command_key(key)) return end_.value_or(protocol_end());
    }
  }

 private:
  void add_column(int c) {
    BrowseColumn bc;
    bc.heading = cp850(screen_.columns[std::size_t(c - 1)].header);
    // The carnê-leão's paid and due columns mark the count in use from the start.
    if (screen_.carne_leao_heading && (c == 6 || c == 7))
      bc.heading = cp850(paid_or_due_heads()[std::size_t(c - 6)]);
    int width = 0;
    for (int r = 1; r <= int(matrix_->size()); ++r)
      width = std::max(width, int(cell_text(matrix_, r, c).size()));
    bc.width = width;
    bc.text = [this, c] { return cell_text(matrix_, source_.row(), c); };
    grid_.add_column(std::move(bc));
  }

  void publish_position() {
    put_value("NLIN", Value(source_.row()));
    put_value("POSHORMAT", Value(grid_.col()));
    put_value(var::PONTEIRO, Value(grid_.col()));
    put_value("POSVERMAT", Value(grid_.row_pos()));
    put_value("PONTVERT", Value(grid_.row_pos()));
  }

  // The grid ends for the page loop with this key; true.
  bool end_with(int key) {
    end_ = end_for_page(key);
    return true;
  }

  bool current_cell_open() const {
    return matrix_cell_open(screen_, source_.row(), grid_.col(), dollar_unlocked_);
  }

  // The cursor keys; true when the key was one.
  bool move_key(int key) {
    switch (key) {
      case K_DOWN: grid_.down(); return true;
      case K_UP: grid_.up(); return true;
      case K_PGDN: grid_.page_down(); return true;
      case K_PGUP: grid_.page_up(); return true;
      case K_LEFT: grid_.left(); return true;
      case K_RIGHT: grid_.right(); return true;
      case K_HOME: grid_.home(); return true;
      case K_END: grid_.end(); return true;
      case K_CTRL_LEFT: grid_.pan_left(); return true;
      case K_CTRL_RIGHT: grid_.pan_right(); return true;
      case K_CTRL_HOME: grid_.pan_home(); return true;
      case K_CTRL_END: grid_.pan_end(); return true;
      case K_CTRL_PGUP: grid_.go_top(); return true;
      case K_CTRL_PGDN: grid_.go_bottom(); return true;
      default: return false;
    }
  }

  // The other keys; true when the grid ends.
  bool command_key(int key) {
    switch (key) {
      case K_TAB:
      case K_SH_TAB: grid_.hilite(1); return end_with(key);
      case K_ESC:
      case K_F1:
      case K_ALT_F1:
      case K_F11: return end_with(key);
      case K_ENTER: enter(); return false;
      case K_ALT_L:
        if (screen_.unlocked_column > 0) dollar_unlocked_ = true;
        return false;
      case K_ALT_A:
        if (int_value(var::TELA) != 2) return false;
        next_fill_mode();
        put_value(var::TECLAMUDA, Value(true));
        return true;  // the page is drawn again with the new mode's columns
      case K_ALT_M:   // the cell into the copy buffer shared with the table grids
        put_value("CLIPTEX", Value(cell_text(matrix_, source_.row(), grid_.col())));
        return false;
      case K_ALT_C: paste_buffer(); return false;
      case K_ALT_S: calculator(); return false;
      case K_ALT_N: paid_or_due(); return false;
      case K_ALT_T:
        // Inside a declaration: save and leave it, as in the table grids.
        if (!open_declaration()) return false;
        desk_leave(111);
        grid_.hilite(1);
        return end_with(key);
      case K_LBUTTONDOWN:
      case K_LBUTTONUP: return click(key);
      default: return other_key(key);
    }
  }

  void enter() {
    if (open_rows_behind(screen_, sub_grids_, source_.row(), grid_.col())) {
      grid_.refresh_all();
      return;
    }
    GETMTX(matrix_, screen_, grid_, source_.row(), dollar_unlocked_);
  }

  void paste_buffer() {
    const Value buffer = named_value("CLIPTEX");
    if (!buffer.is_text() || !current_cell_open()) return;
    cell(matrix_, source_.row(), grid_.col()) = buffer;
    // A pasted month leaves the column's total as it was; the statement's dependent
    // lines follow it all the same.
    if (screen_.statement_cells) tax::SOMA_RENVAR();
    grid_.refresh_all();
  }

  void calculator() {
    if (!screen_.matrix_calculator || !current_cell_open() || !CALCULADORA()) return;
    cell(matrix_, source_.row(), grid_.col()) =
        Value(TRANSFORM(named_value(var::RESULT), kMonthPicture));
    matrix_edited(matrix_, screen_, source_.row(), grid_.col());
    grid_.refresh_all();
  }

  // Alt+N on the carnê-leão page: paid or due, with the headers of columns 6 and 7.
  void paid_or_due() {
    if (int_value(var::TELA) != 2 || grid_.col_count() < 7) return;
    const std::vector<std::string> heads = MUDA_LEAO();
    grid_.columns()[5].heading = cp850(heads[0]);
    grid_.columns()[6].heading = cp850(heads[1]);
    grid_.refresh_all();
  }

  bool click(int key) {
    term::Terminal& t = toolkit_terminal();
    if (!HANDLEMOUSE(grid_, screen_, key, t.mouse_row(), t.mouse_col())) return false;
    // A new fill mode: the carnê-leão page is drawn again, as after Alt+A.
    return end_with(K_F2);
  }

  // The other function keys end the grid for the page loop; a character typed opens the
  // cell's input with it. A cell that takes no typing refuses the character at once,
  // saying why, and the keys after it are read as usual: none of them is taken by a
  // window that opens instead.
  bool other_key(int key) {
    if (key >= -9 && key <= -1) return end_with(key);
    if (key < 32 || key > 255) return false;
    const std::string refused = typing_refused();
    if (!refused.empty()) {
      refusals_.tell(refused);
      return false;
    }
    refusals_.end();
    GETMTX(matrix_, screen_, grid_, source_.row(), dollar_unlocked_, key);
    return false;
  }

  // Why the current cell takes no typed value (Windows-1252), "" when it takes one.
  std::string typing_refused() const {
    const int row = source_.row(), column = grid_.col();
    if (has_rows_behind(screen_, row, column))
      return cp1252("Tecla recusada: o valor vem dos lançamentos; tecle Enter para abri-los");
    if (!current_cell_open()) return cp1252("Tecla recusada: este campo não aceita digitação");
    if (!screen_.statement_cells) return {};
    std::string kind = RTRIM(text_value(var::DAY_TRADE));
    if (kind.empty()) kind = "1";
    const int real_row = std::atoi(cell_text(matrix_, row, 1).substr(0, 2).c_str());
    switch (statement_cell(kind, real_row, column)) {
      case StatementCell::refused: return cp1252("Não é permitido inserir valor nesse campo.");
      case StatementCell::tax_elsewhere:
        return cp1252("Lance o valor do imposto pago na operação comum");
      default: return {};
    }
  }

  const ArrayRef& matrix_;
  const grid::GridScreen& screen_;
  GridOpener sub_grids_;
  ArraySource source_;
  Browse grid_;
  bool dollar_unlocked_ = false;
  std::optional<GridEnd> end_;  // set by the key that ends the grid
  std::deque<int> queued_;
  RefusalNotice refusals_;
};

}  // namespace

GridEnd MBROWSE(const ArrayRef& matrix, const grid::GridScreen& screen, GridOpener sub_grids) {
  put_value("TELA_ATUAL", Value(2));
  if (int_value(var::SO_MOS, 1) == 0) {
    MatrixGrid(matrix, screen, {}).show();
    return protocol_end();
  }
  const int saved_row = int_value("NLIN", 1);
  const GridEnd end = MatrixGrid(matrix, screen, std::move(sub_grids)).run();
  put_value("NLIN", Value(saved_row));
  put_value("POSHORMAT", Value(1));
  return end;
}

}  // namespace kv
