// Field rules of the tax pages and the grids that ask, advise and write: the exempt
// retirement portion of a person aged 65 or more (LIMIT3), whose limit the tax engine
// computes, the state and city of a direct donation with the pick of the city's fund
// (VEEST), the rural 20% option, and the paid and not-deductible amounts of the payment
// grid.
#pragma once

#include <string_view>

namespace kv {

// Exempt retirement portion of a person aged 65 or more, for the exempt value typed on
// the current income row (kind 1 the holder's grid, 0 a dependant's; cpf of the
// beneficiary): the value the row keeps. Above the year's limit the excess may become a
// new taxable income row, when the user says so.
double LIMIT3(double value, int kind, std::string_view cpf);

// Validation of the state and city fields of a direct donation: the state must exist and
// (level 2) have its own fund, or (level 3) the city named by the value city_var must have
// one, picked from the state's list when it is not found; the fund's CNPJ goes to CNJPDOA.
bool VEEST(std::string_view uf, std::string_view city_var, int level);

// Whether uf is one of the 27 federation units' codes, exactly as given ("SP", not " sp").
bool is_state_code(std::string_view uf);

// The 20% option of the rural result page: "S" warns that the losses are no longer
// compensated; either answer recomputes the result.
bool OPTOU20(std::string_view answer);

// Rules of the payment grid on the current payment row (copy of table 6): the amount paid
// (the education cap, the pension advice, the incentive pools) and the not-deductible part.
double FDOAPAG(double value);
double FCONFNDEDU(double value);

}  // namespace kv
