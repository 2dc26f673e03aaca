// Filling the authority's DARF calculation page in a browser the program drives: the
// values of one computed DARF are typed into the page, where the user prints the slip.
#pragma once

#include <string>

namespace kv::darf {

// The texts handed to the page, already in the page's forms (see prepare in the DARF
// screen): CPF "999.999.999-99", dates "dd/mm/yyyy", amounts with two decimals and a
// decimal comma, the code possibly extended with " - nn", the period "mm/yyyy".
struct WebSlip {
  std::string cpf;
  std::string birth_date;
  std::string observation;
  std::string code;
  std::string due_date;
  std::string principal;
  std::string fine;
  std::string interest;
  std::string period;
  std::string reference;
  std::string consolidation_date;
  int quota = 0;
  bool single_quota_paid = false;  // one quota only and quota 1 paid: the page's "quota0"
  std::string sale_date;
};

// Fills the page with the slip; false (the user told why) when the browser or its driver
// is missing, does not answer in time, the page does not offer what is expected or the
// user pressed Esc during a wait.
bool WEBDARFE2(const WebSlip& slip);

}  // namespace kv::darf
