// Records tied together: the heirs' shares of each asset of a final estate declaration
// (one share row per heir and asset, paired with the heir by CPF) and the tax of the
// accumulated income received in the year for earlier months.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The asset-to-income link of the current asset (the assets' working copy): with flag "S",
// the income line of the paying institution is found by the link number or by the payer's
// CNPJ and the owner, or created, and its values asked in the income row's values panel.
void LANCA_REND(std::string_view flag);

// The heirs' shares of the asset with that link number, in the working copies: creates a
// share row for every heir that has none, refreshes the others from the heir and the asset
// (a share of 0 is left as it is), reports share rows whose heir is no longer registered;
// edit 1 then opens the shares grid. False when the heirs' share mark is not "S"/"N".
bool ANEXHER(int link, int edit);
// Deletes every share row and gives every asset the heirs' default shares again.
bool default_shares_for_all_assets();
// The question of the heirs' page once heirs are registered: the default shares of the
// heirs for every asset now? Yes runs default_shares_for_all_assets and tells how many
// assets took them.
bool offer_default_shares();

// The tax of accumulated income received in `month` ("01" to "12") for `months` months.
struct RraTax {
  double taxable = 0;  // total taxable
  double tax = 0;
};
RraTax rra_tax(double income, double exempt_65, double pension, double alimony, double months,
               int month);

// The tax of an accumulated-income row: mode 0 the current row of the income copy, 1 the
// row's form values (M->). check 1 requires the months and the month of receipt.
bool CALC_RAA(int mode, int check, std::string_view month);
// The exempt part for people aged 65 or more of an accumulated-income row.
bool VER_APOSRAA(double value, int mode);

}  // namespace kv
