// The rural-activity statement (part 1: properties, monthly receipts and expenses, the
// taxable and non-taxable results; part 2: herd, rural assets and debts) for Brazil ("S")
// and abroad ("N"), and the cash book of the rural activity or of self-employed work, with
// its month totals, page-closing strokes and opening and closing terms. All of it is
// written through the page vocabulary of sheet.h into the print device, from the working
// copies and the figures the print run's recomputation left in them.
#pragma once

#include <string_view>

namespace kv {

// ---- the rural-activity statement (rural.cpp)
// Each part prints nothing, and returns false, for a taxpayer without a rural main record
// of that country.
bool FAZ_RURAL1(std::string_view country);
bool FAZ_RURAL2(std::string_view country);
// The rural page header of kind 0 to 4 (0 heads a page; 1 properties, 2 receipts abroad,
// 3 assets and 4 debts first end the page, then head the next with their column lines).
void CABECPAG(int kind);
// The twelve months of receipts and expenses of the rural main record being printed.
void IMPRECDEC();

// ---- the cash book (rural_cashbook.cpp)
// Report kind 4 (rural) or 10 (normal, self-employed work): the ledger of the months
// chosen (QUEMES, MES_INIC, MES_FINAL, AVANCA_PAG, CALC_SALD, IMPR_RESU). False when no
// book is kept (totals-only rural entries, a carnê-leão not kept from the cash book) or
// it has no entries.
bool LIVRO_CAIXA(int report_kind);
// The strokes that close a ledger page from the current line down to line 50.
void TRAC_SEP();

// ---- the kinds these printouts answer for, reached through the report dispatcher
// Dispatcher kinds 10 (cash book), 14 and 15 (rural pages 1 and 2): true when the kind is
// one of them; `printed` tells whether anything was.
bool rural_section(int dispatcher_kind, bool& printed);
// Report kinds 3 (rural activity), 4 (rural cash book) and 10 (normal cash book) of the
// print run, with their copies and the abandon check between pages: true when the kind
// is one of them; `printed` is false when the job was abandoned.
bool rural_report(int report_kind, bool& printed);

}  // namespace kv
