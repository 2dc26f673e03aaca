// Variable-income statements: the month-by-month statement of stock-market operations
// (ordinary and day trade, 28 lines, MRENVAR) and of real-estate and agribusiness funds
// (10 lines, MRENFIN) with their captions; a statement filled from the stored
// variable-income lines of one person (PRENCHE_MAT) and its dependent lines computed
// month by month (SOMA_RENVAR): results, losses carried forward, tax and withheld tax
// carried into the next month; and the totals of all stored lines that reach the
// declaration (CALC_GRV). Computes only; the array grid edits the matrices.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::tax {

// The statement's kinds, as the stored lines' DAY_TRADE holds them.
inline constexpr std::string_view kOrdinary = "1";
inline constexpr std::string_view kDayTrade = "2";
inline constexpr std::string_view kFunds = "3";

// The captions of a kind's lines (31 characters each, UTF-8): the funds' ten for "3",
// the stock market's twenty-eight otherwise.
std::span<const std::string_view> statement_captions(std::string_view kind);

// A statement as numbers: line n (from 1), month m (1 to 12).
struct Statement {
  std::string kind;  // "1", "2" or "3"
  std::vector<std::array<double, 12>> lines;
  double& at(int line, int month) { return lines[std::size_t(line - 1)][std::size_t(month - 1)]; }
  double at(int line, int month) const {
    return lines[std::size_t(line - 1)][std::size_t(month - 1)];
  }
};
// A statement of the kind with every month 0 (any kind but "2" and "3" is "1").
Statement empty_statement(std::string_view kind);
// The statement of one person from the stored variable-income lines (working copy of
// table 7, rows of asset kind 4): person is a dependant's CPF, or blank (or the holder's
// CPF) for the holder. Only the stored lines are copied; compute_statement does the rest.
Statement stored_statement(std::string_view kind, std::string_view person);
// The dependent lines, month by month, in place.
void compute_statement(Statement& s);

// The statement matrices of the open declaration (column 1 the caption in code page 850,
// columns 2 to 13 the months as "@Ez 999,999,999.99" texts).
// ZER_RENVAR: the kind's matrix with its captions and every month blank.
void ZER_RENVAR(std::string_view kind);
// PRENCHE_MAT: the kind's matrix cleared, filled from the person's stored lines and
// computed.
void PRENCHE_MAT(std::string_view kind, std::string_view person);
// SOMA_RENVAR: the matrix of the kind shown (DAY_TRADE) computed again after an edit;
// always true.
bool SOMA_RENVAR();
// The matrix of a kind read back as numbers (what the grid left in it).
Statement matrix_statement(std::string_view kind);

// CALC_GRV: the totals of every stored variable-income line (every person, every kind)
// that the declaration takes: the gains and losses of the months (LUCRRVA, PREJRVA), the
// earlier losses offset in the year (exempt line I3_20), the tax bases less the tax paid
// (exclusive line I4_03), the tax paid (I13_47) and withheld at source (I13_48).
void CALC_GRV();

}  // namespace kv::tax
