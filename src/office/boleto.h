// The office's bank slips at bank 341: the boleto list (table 67), the next bank reference
// number kept in the office record, the look-up of a payer in the registered folders and
// the 400-column remittance file the bank's collection system reads. Shows only the boxes
// of its own refusals; the forms are in boletoform.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/payer.h"
#include "rt/date.h"

namespace kv {

// The collection account of the office record (BOL_* values of the program).
struct CollectionAccount {
  std::string agency, account, company, cnpj, cpf, portfolio;
};
CollectionAccount collection_account();
// What the account lacks for the bank's file (cp1252 texts, one per part: agency, account,
// company name, CNPJ or CPF, portfolio); empty when it is complete. A part counts only
// when it has all its digits: the bank refuses a file with a part of zeros or blanks.
std::vector<std::string> account_gaps(const CollectionAccount& account);

// One slip of the list with its payer's address (blank when he is in no folder).
struct Slip {
  int document = 0;
  long reference = 0;
  Date due;
  double amount = 0;
  std::string name, cpf;
  PayerRow payer;
};

// The remittance file's text: header, a detail per slip in the given order, trailer; each
// record 400 characters and CR LF. Names and addresses go as plain upper-case ASCII. An
// amount that does not fit 13 digits of cents (or is not above zero) gives nothing, and
// `fault` names the slip.
std::optional<std::string> remittance_text(const CollectionAccount& account,
                                           const std::vector<Slip>& slips, Date today,
                                           std::string& fault);
// The file's name in the program folder: "C" + yymmdd + the first letter from "A" not yet
// taken + ".txt"; empty when every letter of the day is taken.
std::string remittance_name(Date today);

// GERA_BOLETO: refuses (in a box naming what is missing) while the collection account is
// incomplete; otherwise holds table 67, writes the remittance file of its slips under a temporary
// name put in place when complete, reports it and only then empties the list.
bool GERA_BOLETO();

// The bank reference number for a new slip, taken under the office record's lock: the
// wanted number, or the stored next one (BOL_NOSNRO) when it is lower, moved on past the
// numbers in the open boleto list (table 67, its NOSSONRO order); BOL_NOSNRO becomes the
// one after it. 0 when the record cannot be locked (after the box).
long take_reference_number(long wanted);

}  // namespace kv
