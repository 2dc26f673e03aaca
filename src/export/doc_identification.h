// The opening of the declaration document: the namespace of the authority's program, the
// company-income totals the export computes before writing (other sections read them),
// and the writers of the first sections (taxpayer, dependants, alimony beneficiaries,
// company income with and without suspended exigibility), which MANDA_JAVA calls in
// document order after the start tag of `classe`.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// The namespace URI written as `xmlns` of the declaration document and of the
// authority program's declaration index. The authority's program decides which URI it
// reads: the installation sets it in KV_IRPF_XMLNS; without it the program writes
// kDefaultDeclarationNamespace, a neutral placeholder.
inline constexpr std::string_view kDefaultDeclarationNamespace =
    "http://irpf.kv2024.example/declaracao";
std::string declaration_namespace();

// The company-income totals of one side, from the rows of table 2 of kind "J" (holder)
// or "D" (dependants). A row with a serious-illness or pension amount (I1_18 above zero)
// adds its 13th-salary tax, withheld tax and social security to the pension totals, any
// other row to the ordinary ones.
struct CompanyIncomeSide {
  double income = 0;                   // I1_4 of every row of the side
  double thirteenth_tax = 0;           // I1_39
  double thirteenth = 0;               // I1_7 (I4_01 holder, I4_06 dependants)
  double withheld = 0;                 // I1_5
  double social_security = 0;          // I1_6
  double pension_thirteenth_tax = 0;   // I1_39 of the pension rows
  double pension_withheld = 0;         // I1_5 of the pension rows
  double pension_social_security = 0;  // I1_6 of the pension rows
  double suspended_income = 0;         // I1_19: income with suspended exigibility
  double judicial_deposit = 0;         // I1_20: its judicial deposits
};
struct CompanyIncomeTotals {
  CompanyIncomeSide holder;
  CompanyIncomeSide dependants;
  double pension_thirteenth = 0;  // I1_7 of the pension rows of both sides
};
// The totals prepare_export_lists computed for the export under way.
const CompanyIncomeTotals& company_income_totals();

// The sections, each appended to export_work().TXTDECL.
void write_document_start();            // the start tag of `classe`
void write_taxpayer();                  // contribuinte
void write_dependants();                // dependentes
void write_alimony_beneficiaries();     // alimentandos
void write_company_income();            // rendPJ
void write_suspended_company_income();  // rendPJComExigibilidade

}  // namespace kv
