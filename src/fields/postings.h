// Monthly postings: a taxpayer's amounts recorded on the chart of accounts (table 13,
// worked on in a scratch copy of the terminal) and their transfer into the stored
// declaration, each account naming the page and line its value lands on.
#pragma once

#include <string>
#include <string_view>

#include "storage/tables.h"
#include "workspace/declaration.h"

namespace kv {

// The postings of the taxpayer CPF/NOMECONTR: scratch copy, the postings menu, write-back.
void LANCAMEN();
// The postings menu over the scratch copy (open in its area).
void MENULAN();
// Entry of postings.
void FAZLANC();
// The account of a posting (VALID of the account code): its attributes are taken into the
// entry state (ACC_* values), false with the message for a missing or title account.
bool VE_CONTA(std::string_view code);
// The month checks of "M->MESINI" and "M->MESFIM" (no message).
bool VEDAT(std::string_view name);
// The CPF or CNPJ a posting's account asks for.
bool CONF_CGCOUCPF(std::string_view number);
// The transfer of the scratch copy's postings into the stored declaration; the number of
// postings transferred, or -1 when the transfer is refused.
int LANCAVAL();
// In the table of the work area, the taxpayer's row whose `field` (trimmed, upper case)
// equals `value` and whose `kind` field equals `kind_value`; a new row when none and
// create. The row reached is locked (5 seconds) and carries the CPF. False when none (and
// not create) or the lock fails.
bool ACHA_ITEM(int area, std::string_view cpf, std::string_view field, std::string_view value,
               bool create, std::string_view kind, std::string_view kind_value);

// Area of the scratch copy of the postings while LANCAMEN runs: a work area, not a table
// number. The postings have no working copy of the declaration, and their scratch copy
// takes the area (and the TMP_13 file name) such a copy would have.
inline constexpr int kPostingsArea = copy_area(table::postings);

}  // namespace kv
