// The declaration document while one export assembles it: its text buffers, the lists
// prepared before the sections are written, and the section writers in document order.
// Each section appends to export_work().TXTDECL; the driver flushes the buffer to the
// temporary document at the end of the larger sections.
#pragma once

#include <string>
#include <vector>

namespace kv {

// One dependant of the per-export list (every row of table 3 except heirs, code 100).
struct ExportDependant {
  int number = 0;    // NRODEPEN
  std::string name;  // NOMEDEPEN
  int code = 0;      // CODIDEPEN
  std::string cpf;   // CPFDEPEN
  std::string nit;   // NITDEPEN
};

// The work state of one export, program-wide while it runs.
struct ExportWork {
  std::string TXTDECL;  // the document's text, single-byte as the program holds text
  std::string TXTGANH;  // the capital-gain sections' own buffer
  int NROGAN = 0;       // capital gains transferred
  std::vector<ExportDependant> dependants;
  int NQT_DEPEND = 0;  // dependants with a code below 97
};

ExportWork& export_work();
// Empties the buffers and lists before an export.
void reset_export_work();
// Appends TXTDECL to the temporary document and empties it; false when the write failed
// (the driver reports it). Outside an export (no document open) the text stays buffered.
[[nodiscard]] bool flush_document();

// ---- the sections, in the order they are written

// The dependants list and the income totals, computed before the document is written.
void prepare_export_lists();
// The body from the start tag of `classe` to the variable-income sections.
void MANDA_JAVA();
// The identification attributes after an element name written by the caller, ending
// with "/>".
void IDENTIF();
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
