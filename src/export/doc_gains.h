// The capital-gain section of the declaration document (gcap): the statement identifiers
// per seller, the real-estate, movable-asset and participation items, the items of
// foreign currency in cash, and the consolidations per seller and in general.
//
// The item writers are pure functions of one gain (its record, its rows of table 8 and
// the few fields of the table the record does not carry) and of the values prepared once
// per export: they re-derive what the authority's program reads by the document's own
// formulas and append the item's text; what is to be shown (a skipped sale, an acquirer
// list that does not pair, a month without its day) comes back for GANHOCAP to show.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "rt/date.h"
#include "tax/gain_calc.h"
#include "tax/gain_record.h"

namespace kv {

// What GANHOCAP prepares once and every item writer reads.
struct GainSetting {
  int base_year = 0;             // NANOANTER
  std::string year2;             // CANOANTER, two digits
  std::string cdata_ini;         // CDATA_INI "dd/mm/yyyy"
  std::string cdata_fim;         // CDATA_FIM
  std::string cnompais;          // CNOMPAIS, the program's text
  std::string country_code;      // the taxpayer's country: CODPAIS abroad, "105" in Brazil
  bool resident_abroad = false;  // EBRASIL "N"
  bool final_estate = false;     // DECFINAL "S"
  bool judicial = false;         // DECJUDI "S"
  Date decision;                 // DATADECIS
  Date deadline;                 // DDIAENTRA
};

// One gain as the item writers read it.
struct GainItem {
  capgain::GainRecord g;
  std::vector<capgain::CostRow> rows;  // its rows of table 8, in the order entered
  // Fields of table 7 the typed record does not carry (program text as stored).
  std::string ruaimo, endeimo, numimo, compimo, bairimo, cepimo, ufimo;
  std::string cgc_socie, est_socie;
  // The municipality code of the property (MUNICIMO/UFIMO) or of the company
  // (CID_SOCIE/EST_SOCIE), as the municipality tables gave it.
  std::string municipio;
};

// What an item writer leaves for its caller.
struct ItemOutcome {
  enum Kind { written, skipped, refused };
  Kind kind = written;
  std::vector<std::string> error;  // the error box of a skip or a refusal (Windows-1252)
  std::string day_notice_title;    // a month without its day: the notice's title
};

// The money text of a value ("0,00" for zero), unquoted (ZEROCOM).
std::string ZEROCOM(double value);
// The bands' text of the tax: per band (15, 17.5, 20, 22.5 %) earlier + current, earlier
// and current joined by ";" and a blank after each band; then the three totals.
std::string bracket_text(const capgain::BandSpread& spread);

// The item writers; `place` is the gain's place in the section (NROGAN + 1 of the
// error box). They append to `out` only what they write.
ItemOutcome GCAP_IMOV(const GainItem& item, const GainSetting& s, int place, std::string& out);
ItemOutcome GCAP_MOVEL(const GainItem& item, const GainSetting& s, int place, std::string& out);
ItemOutcome GCAP_PARTSOC(const GainItem& item, const GainSetting& s, int place, std::string& out);
// One item of foreign currency, under its seller's CPF.
ItemOutcome GCAP_ESPECIE(const GainItem& item, const GainSetting& s, std::string& out);

// The consolidation slots of one seller (CALCGACP), numbered as the authority's program
// names them: 1 to 5 abroad, 7 to 11 in Brazil, 13 and 14 foreign currency. Every gain
// whose CPFALIEN is the seller's (every gain for an empty CPF) counts, except sales after
// the base year, which the item writers skip too.
using GainSlots = std::array<double, 15>;
GainSlots CALCGACP(const std::vector<GainItem>& gains, std::string_view cpf, int base_year);

// The whole section into export_work().TXTGANH for a declaration with gains; false when
// an item refused its acquirer list (its box has been shown and the export stops).
[[nodiscard]] bool GANHOCAP();

}  // namespace kv
