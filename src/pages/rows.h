// Row work of the declaration pages on the open declaration's working copies: the payment
// row of a direct donation, the clean-up of carnê-leão months left by removed dependants,
// the rebuild of the heirs' shares of every asset from the heirs' default percentages,
// and the variable-income lines written back from the statement being edited.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Dependant codes: below 98 a dependant the pages offer (month grids, variable income);
// 100 an heir of an estate.
inline constexpr int kFirstNonDependantCode = 98;
inline constexpr int kHeirCode = 100;

// The digits of a CPF as the tables keep it with or without punctuation; "" for none.
std::string cpf_digits(std::string_view text);

// Appends a payment row (payments copy) for a direct donation; false after the message
// when the row cannot be added.
[[nodiscard]] bool add_payment(std::string_view name, std::string_view cnpj, int code,
                               double value);

// Deletes the carnê-leão month rows of dependants that are no longer dependants of the
// declaration; the number of rows deleted.
int remove_orphan_months();

// Number of heirs registered in the declaration.
int count_heirs();

// GRAVA_RV: the statement of the kind shown (DAY_TRADE) replaces the stored
// variable-income lines of that kind of the person being edited (CPF_DEPE, blank for the
// holder): one line per statement line with a month other than 0 (the day-trade
// statement keeps no lines 27 and 28, which belong to the ordinary one). The new lines
// are written before the old ones go, so a refused write is shown and leaves the person's
// lines as they were; false then.
[[nodiscard]] bool GRAVA_RV();

}  // namespace kv
