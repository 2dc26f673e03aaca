// The slip of a DARF: its texts (code, period, reference and the five free lines, by
// kind), the three printed layouts (the plain sheet with the whole form drawn, the values
// only for a form already in the printer with pauses for adjusting the paper, and the
// pre-printed form moved down by the office's offset), and the values the authority's
// DARF calculation page takes, in the page's own forms.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "darf/darf.h"
#include "darf/web.h"
#include "tax/notice.h"

namespace kv::darf {

// Sheet kinds of the print selection (QUEMOD).
enum SheetKind : int { plain_sheet = 1, web_form = 2, pre_printed = 3 };

// PREENCHE(n): fills the job's code, period, reference and text lines for quota or month
// n (for donations: entry n of the donation list). A free DARF keeps what was typed.
void PREENCHE(Job& j, int n);

// The fund kind of a donation's beneficiary name ("Fundo Nacional", "Fundo Estadual - UF"
// or "Fundo Municipal") and, for a municipal fund, its city text; names in code page 850.
struct FundKind {
  std::string kind, city;
};
FundKind fund_kind(std::string_view beneficiary, bool elderly_fund);

// Where the layouts are on the print file, kept between the copies of a job.
struct SlipPlace {
  int next_line = 0;  // the line after the last copy (layouts 1 and 3)
};

// The layout's options: the sheet kind, the pre-printed form's vertical offset (NDESLOC)
// and the paper-adjustment pause of layout 2.
struct LayoutOptions {
  int sheet = plain_sheet;
  int offset = 0;
  // The pause's question (AJUS_FIN): true to keep pausing. Empty: no pauses.
  std::function<bool()> pause{};
};

// IMPRDARF(slip, validity, copy): writes copy `copy` (1 first) of the slip into the print
// device in the layout of options.sheet. Nothing is written when the principal is 0.
// The plain sheet's validity is the payment date `validity` or a due date (quotas paid
// together take the first quota's, Slip::first_due); place carries the line where the
// previous copy ended.
void IMPRDARF(const Slip& s, Date validity, int copy, const LayoutOptions& options,
              SlipPlace& place);

// AJUS_FIN: while FEZ_TES is "S", a blank at the current line, a beep and the question
// "Pausa p/ um ajuste fino. " / "Tecle Sim para mais pausa", whose answer sets FEZ_TES.
void AJUS_FIN(const LayoutOptions& options);

// Why the slip cannot be printed as it stands (an impossible date, a principal of zero
// or beyond the field "@EZ 9999,999,999.99"); nothing when it can.
std::optional<Notice> slip_refusal(const Slip& s);

// The values the authority's page takes for the slip (donations refused: their codes are
// paid only through the annual declaration). The taxpayer's birth date and declaration
// kind come in: final estate ("DECFINAL" "S") and departure ("DECSAIDA" "S").
struct WebFacts {
  Date birth{};
  bool final_estate = false, departure = false;
  int quotas = 0;  // QTD_QUOTA
  bool first_quota_paid = false;
  Date consolidation{};      // DF_PAGTO
  std::string holder_cpf{};  // the page's CPF when the payer is not a person (a CNPJ)
};
struct WebPrepared {
  std::optional<WebSlip> slip;
  std::string refusal;  // UTF-8, when slip is empty
};
WebPrepared web_slip_of(const Slip& s, const WebFacts& facts);

}  // namespace kv::darf
