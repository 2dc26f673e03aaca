// The declaration printout: the opening of a report kind, the page header and page break,
// and the pages and sections the report dispatcher (FOLHA, report.h) prints for the
// taxpayer loaded by the print run. Every page writes through the page vocabulary of
// sheet.h into the print device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "term/terminal.h"

namespace kv {

// ---- opening, header and page break (folha.cpp)
// What every kind of the dispatcher opens with: the dividing lines of the destination,
// the abandon check, the kind's line on the screen and the balance-sheet flag of page 4
// (LIMPBAL). False when the job was abandoned: the kind prints nothing.
bool begin_section(int kind);
// The screen row on which the sections say what they print, kept as it was when the
// printing started and given back when it ends, so that the line of the last section
// printed does not stay on the screen.
class SectionLineKept {
 public:
  SectionLineKept();
  ~SectionLineKept();
  SectionLineKept(const SectionLineKept&) = delete;
  SectionLineKept& operator=(const SectionLineKept&) = delete;

 private:
  term::Saved saved_;
};
// The page header of kind 0 to 8: kinds 1 to 7 first close the current page with their
// subtotals, then the common header and the continuation header of the kind.
void CABEC_PAG(int kind);
// Ends the page and prints the common header when QLIN + n passes NROLINHAS; true then.
bool PULA_PAG(int lines);

// ---- pages 1 and 2 and the income sections (pages_income.cpp)
void PAGINA1(int kind);
void PAGINA2(int kind);
void LISTA_DEPEN();
void TRIBUPJ(int code);
void QUADRO2(int who);
void REL_PAGAMENTO(int first_code, int last_code);
void LISTA_PF(std::string_view dependant_cpf, int who, char row_kind, char holder);
// Report kind 17: income from individuals and cash-book expenses, per holder and dependant.
void individuals_income();
// The dependants' names listed by LISTA_DEPEN (ARELDEP).
std::vector<std::string>& dependant_names();

// ---- identification, assets, debts and balance sheet (pages_assets.cpp)
void IDENTIFICA();
void RASCBENS(int first_char);
void RASCDIV(int first_char);
void MOSBALAN();
// The column heads of the asset and debt sections (CANOAN, CANOBA, CDIVAN, CDIVBA), set
// by page 3 by the kind of declaration and printed by the continuation headers 3 and 4.
struct AssetHeads {
  std::string canoan, canoba, cdivan, cdivba;
};
AssetHeads& asset_heads();
void set_asset_heads();
// The column lines of the asset (kind 3) and debt (kind 4) continuation headers.
void print_asset_heads();
void print_debt_heads();

// ---- pages 3 to 5, the usage report and the history (pages_summary.cpp)
void PAGINA3(int kind);
void PAGINA4(int kind);
void PAGINA5(int kind);
void CABEC_RELAT();
void LIN_RELAT();
// Report kind 16 (the usage report of the taxpayer) and 18 (the declaration history).
void usage_report();
void declaration_history();

}  // namespace kv
