// Office maintenance the main menu does itself over the shared tables: updating the data
// base (code 19), removing the R$ 0,01 markers (37), the contact-sending flag (38), the
// cleanings of the auxiliary tables of banks, income sources and payees (39) and the
// postal-code and city-code options (40).
#pragma once

#include <string>
#include <string_view>

namespace kv {

void update_data_base();               // code 19
void remove_cent_markers();            // code 37
void mark_contact_sending(int sub);    // code 38: 1 send for all, 2 for none
void clean_auxiliary_tables(int sub);  // code 39: 2, 3, 4, 6, 8, 11, 12
void postal_code_options(int sub);     // code 40: 1, 2, 3

// The municipality code (NROMUNI) of a name and state in the open municipality tables
// (64 first, then 94), both indexed on UPPER(NOMEMUNI+UNIFED); "" when neither has it.
std::string city_code(std::string_view name, std::string_view state);

}  // namespace kv
