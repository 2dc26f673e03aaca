// The array grid editor and its cell input (see mbrowse.h).
#include "grid/mbrowse.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <utility>

#include "fields/rules.h"
#include "grid/carne.h"
#include "grid/cl5browse.h"
#include "grid/grid.h"
#include "rt/named.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "tax/rural.h"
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

// Enter on a month of the carnê-leão (fill modes 1 and 3) or of the rural revenue and
// expense opens the rows behind the cell; true when it did.
bool open_rows_behind(const grid::GridScreen& screen, int row, int column) {
  int code = 0, variant = 0;
  const int mode = int_value("CAL_AUTO", 1);
  if (screen.rows_behind == grid::RowsBehind::carne_leao && (mode == 1 || mode == 3) &&
      column >= 1 && column <= 6) {
    put_value("LEAO_CAL", Value(false));
    code = column >= 5 ? 24 : mode == 3 ? 18 : 17;
    // The cash book of the first column is that of the second.
    variant = column < 5 && mode == 3 ? std::max(column, 2) : column;
  } else if (screen.rows_behind == grid::RowsBehind::rural_postings &&
             int_value("TIPO_LANCA") != 1 && row >= 1 && row <= 12) {
    put_value("MESATI", Value(row));
    put_value("TIPOCR", Value(column == 1 ? "C" : "D"));
    code = 38;
  } else {
    return false;
  }
  const Value opc = named_value("OPC");
  EDITA(code, variant);
  // The rural months take the postings just typed: their totals, and the marks of the
  // months that spend more than they receive.
  if (screen.rows_behind == grid::RowsBehind::rural_postings && open_declaration()) {
    SOMA_RUR(2);
    MARCA_NEG();
  }
  // Back in the month grid: its screen code, its column and its help keys.
  put_value("OPC", opc);
  put_value("POSHORMAT", Value(column));
  put_value("TELA_ATUAL", Value(2));
  return true;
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
  if (row == 28) return kind == "2" ? StatementCell::open_with_notice : StatementCell::open;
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
  if (const ArrayRef statement = array_value("MRENVAR"); statement && statement->size() >= 25)
    for (int r : {22, 25}) {
      auto& cells = *(*statement)[std::size_t(r - 1)].as_array();
      if (cells.size() >= 2) cells[1] = Value(std::string(14, ' '));
    }
  if (screen.statement_cells) {
    // The statement's own row is the number in front of the row's caption.
    const int real_row = std::atoi(cell_text(matrix, row, 1).substr(0, 2).c_str());
    std::string kind = RTRIM(text_value("DAY_TRADE"));
    if (kind.empty()) kind = "1";
    switch (statement_cell(kind, real_row, column)) {
      case StatementCell::refused:
        AVISOSN(cp1252("Não é permitido inserir valor nesse campo."), AV_ERROR);
        return 0;
      case StatementCell::tax_elsewhere:
        AVISOSN(cp1252("Lance o valor do imposto pago na operação comum"), AV_ERROR);
        return 0;
      case StatementCell::open_with_notice:
        AVISOSN(cp1252("Lance o valor do imposto pago na operação comum"), AV_ERROR);
        break;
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
  if (first_key) toolkit_terminal().push_key(first_key);
  const bool exit_was = READEXIT(true);
  READMODAL(gets);
  READEXIT(exit_was);
  const int key = LASTKEY();
  if (key != K_ESC) {
    if (screen.split_social_security && typed.is_number())
      typed = Value(CONF_CARNE(matrix, row, column, typed.as_number()));
    // The matrices keep their values formatted: the monthly ones as "@Ez 9999,999.99",
    // the statement, the instalments and the rural months with their wider pictures.
    cell(matrix, row, column) = Value(TRANSFORM(typed, screen.stored_picture));
    total_matrix_column(matrix, column);
    if (!screen.typed_notice.empty()) AVISOSN(cp1252(screen.typed_notice), AV_INFO);
  }
  grid.refresh_all();
  return key;
}

void MBROWSE(const ArrayRef& matrix, const grid::GridScreen& screen) {
  term::Terminal& t = toolkit_terminal();
  put_value("TELA_ATUAL", Value(2));
  const int saved_row = int_value("NLIN", 1);
  ArraySource source([&matrix] { return int(matrix->size()); });
  const grid::GridWindow& w = screen.window;
  Browse grid(source, w.top + 1, w.left + 1, w.bottom - 1, w.right - 1);
  grid.colors = role_colours("COR_1_CLI") + "," + role_colours("COR_GET") + "," +
                role_colours("COR_2_CLI") + "," + role_colours("COR_SAY");
  if (screen.footing_separator) grid.foot_sep = "\xC1\xC4";
  for (int c = 1; c <= screen.n_cam; ++c) {
    BrowseColumn bc;
    bc.heading = cp850(screen.columns[std::size_t(c - 1)].header);
    int width = 0;
    for (int r = 1; r <= int(matrix->size()); ++r)
      width = std::max(width, int(cell_text(matrix, r, c).size()));
    bc.width = width;
    bc.text = [&matrix, &source, c] { return cell_text(matrix, source.row(), c); };
    grid.add_column(std::move(bc));
  }
  source.go_top();
  if (screen.frozen > 0) grid.set_freeze(screen.frozen);
  bool dollar_unlocked = false;
  int first_key = 0;
  std::deque<int> queued;
  while (true) {
    if (flag_value("LSAI")) {
      t.push_key(K_ESC);
      break;
    }
    grid.stabilize();
    put_value("NLIN", Value(source.row()));
    put_value("POSHORMAT", Value(grid.col()));
    put_value("PONTEIRO", Value(grid.col()));
    put_value("POSVERMAT", Value(grid.row_pos()));
    put_value("PONTVERT", Value(grid.row_pos()));
    int key;
    if (!queued.empty()) {
      key = queued.front();
      queued.pop_front();
    } else {
      key = t.inkey(0, INKEY_KEYBOARD | INKEY_LDOWN);
    }
    bool end = false;
    switch (key) {
      case K_TAB:
      case K_SH_TAB:
        grid.hilite(1);
        put_value("ULTTECLA", Value(key));
        put_value("TECLAMUDA", Value(true));
        end = true;
        break;
      case K_ESC:
      case K_F1:
      case K_ALT_F1:
      case K_F11:
        put_value("ULTTECLA", Value(key));
        put_value("TECLAMUDA", Value(true));
        end = true;
        break;
      case K_ENTER:
        if (open_rows_behind(screen, source.row(), grid.col())) {
          first_key = 0;
          grid.refresh_all();
          break;
        }
        GETMTX(matrix, screen, grid, source.row(), dollar_unlocked, std::exchange(first_key, 0));
        break;
      case K_ALT_L:
        if (screen.unlocked_column > 0) dollar_unlocked = true;
        break;
      case K_ALT_A:
        if (int_value("TELA") == 2) {
          next_fill_mode();
          put_value("TECLAMUDA", Value(true));
          end = true;  // the page is drawn again with the new mode's columns
        }
        break;
      case K_ALT_M:  // the cell into the copy buffer shared with the table grids
        put_value("CLIPTEX", Value(cell_text(matrix, source.row(), grid.col())));
        break;
      case K_ALT_C: {
        const Value buffer = named_value("CLIPTEX");
        if (buffer.is_text() && matrix_cell_open(screen, source.row(), grid.col(), dollar_unlocked)) {
          cell(matrix, source.row(), grid.col()) = buffer;
          grid.refresh_all();
        }
        break;
      }
      case K_ALT_S:
        if (screen.matrix_calculator &&
            matrix_cell_open(screen, source.row(), grid.col(), dollar_unlocked) &&
            CALCULADORA()) {
          cell(matrix, source.row(), grid.col()) =
              Value(TRANSFORM(named_value("RESULT"), kMonthPicture));
          total_matrix_column(matrix, grid.col());
          grid.refresh_all();
        }
        break;
      case K_ALT_N:
        if (int_value("TELA") == 2 && grid.col_count() >= 7) {
          const std::vector<std::string> heads = MUDA_LEAO();
          grid.columns()[5].heading = cp850(heads[0]);
          grid.columns()[6].heading = cp850(heads[1]);
          grid.refresh_all();
        }
        break;
      case K_LBUTTONDOWN:
      case K_LBUTTONUP:
        if (HANDLEMOUSE(grid, screen, key, t.mouse_row(), t.mouse_col())) {
          // A new fill mode: the carnê-leão page is drawn again, as after Alt+A.
          put_value("ULTTECLA", Value(K_F2));
          put_value("TECLAMUDA", Value(true));
          end = true;
        }
        break;
      case K_DOWN: grid.down(); break;
      case K_UP: grid.up(); break;
      case K_PGDN: grid.page_down(); break;
      case K_PGUP: grid.page_up(); break;
      case K_LEFT: grid.left(); break;
      case K_RIGHT: grid.right(); break;
      case K_HOME: grid.home(); break;
      case K_END: grid.end(); break;
      case K_CTRL_LEFT: grid.pan_left(); break;
      case K_CTRL_RIGHT: grid.pan_right(); break;
      case K_CTRL_HOME: grid.pan_home(); break;
      case K_CTRL_END: grid.pan_end(); break;
      case K_CTRL_PGUP: grid.go_top(); break;
      case K_CTRL_PGDN: grid.go_bottom(); break;
      default:
        if (key >= -9 && key <= -1) {
          put_value("ULTTECLA", Value(key));
          put_value("TECLAMUDA", Value(true));
          end = true;
        } else if (key >= 32 && key <= 255) {
          first_key = key;  // the input opens with the typed character
          queued.push_back(K_ENTER);
        }
        break;
    }
    if (end) break;
  }
  put_value("NLIN", Value(saved_row));
  put_value("POSHORMAT", Value(1));
}

}  // namespace kv
