// The array grids: an in-memory matrix of texts (the twelve months and the total of an
// amount, the carnê-leão months, ...) edited cell by cell. Every row is an array of texts
// already formatted; the editor shows them as they are and uses the screen's pictures only
// for input. The thirteenth row of a monthly matrix is its total row.
#pragma once

#include <string>
#include <string_view>

#include "grid/catalogue.h"
#include "rt/value.h"
#include "screens/gridopener.h"

namespace kv {

class Browse;

// Runs the array grid of the screen over the matrix (an array of row arrays) in the
// rectangle (the grid takes its inside); how it ended, also set in ULTTECLA and TECLAMUDA.
// With SO_MOS 0 the grid is only drawn, from its first row, no key is read and the page
// protocol is left as it stood. The rows behind a cell (the carnê-leão's cash book, the
// rural postings) open through `sub_grids`.
GridEnd MBROWSE(const ArrayRef& matrix, const grid::GridScreen& screen, GridOpener sub_grids = {});

// Whether a cell of a matrix takes input: the caption column never does, nor the closed
// total row and the columns past the last open one of the screen's entry; its locked
// column (the dollars of the monthly values) only once it was unlocked.
bool matrix_cell_open(const grid::GridScreen& screen, int row, int column, bool dollar_unlocked);

// The variable-income statement (screen 14) by its kind (DAY_TRADE "1" common, "2" day
// trade, "3" real-estate and agribusiness funds) and the statement's own row number.
enum class StatementCell { open, refused, tax_elsewhere };
StatementCell statement_cell(std::string_view kind, int row, int column);

// The cell input of an array grid at the cell's screen position: the cell's text read as a
// number, typed through the column's picture, stored back formatted "@Ez 9999,999.99",
// and the column's total (row 13) summed again. Returns the key that ended the input
// (0 when the cell is refused).
// first_key: a character typed on the grid that opens the input (0: none).
int GETMTX(const ArrayRef& matrix, const grid::GridScreen& screen, Browse& grid, int row,
           bool dollar_unlocked, int first_key = 0);

// Sum of rows 1 to 12 of a matrix column written into row 13 (when the matrix has it).
void total_matrix_column(const ArrayRef& matrix, int column);

}  // namespace kv
