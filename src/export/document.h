// The declaration document while one export assembles it: its text buffers, the lists
// prepared before the sections are written, and the section writers in document order.
// Each section appends to export_work().TXTDECL; the driver flushes the buffer to the
// temporary document at the end of the larger sections.
#pragma once

#include <string_view>

#include "export/export_work.h"

namespace kv {

// ---- the sections, in the order they are written

// The dependants list and the income totals, computed before the document is written.
void prepare_export_lists();
// The body from the start tag of `classe` to the variable-income sections.
void MANDA_JAVA();
// The element named, holding the identification attributes and closed ("/>"): the
// document's copiaIdentificador, identificadorDec and identificadorDeclaracao.
void IDENTIF(std::string_view element);
// The last element of the document, its identification, which the declaration index
// reads back from every declaration file.
inline constexpr std::string_view kCopyIdentifier = "copiaIdentificador";
// Income from individuals, holder and dependants (rendPFTitular, rendPFDependente).
void write_individual_income();
// Income received cumulatively (rendAcm).
void write_cumulative_income();
// Exempt income (rendIsentos).
void write_exempt_income();
// Income taxed exclusively at source (rendTributacaoExclusiva).
void write_exclusive_income();
// From tax paid to the departure data: impostoPago, herdeiros, pagamentos, doacoes, then
// write_assets_debts_estate, then resumo, the funds, comparativo, doacoesEleitorais, saida.
void write_paid_to_departure();
// Assets, debts and the estate (bens, dividas, espolio).
void write_assets_debts_estate();
// The variable-income sections (rendaVariavel ... fundosInvestimentosDependente).
[[nodiscard]] bool PREP_RVAR(int mode);
// The rural-activity section (atividadeRural); false stops the export after its message.
[[nodiscard]] bool write_rural_activity();
// The capital-gain section in its empty form, for a declaration without gains.
void SEMGANHO();

}  // namespace kv
