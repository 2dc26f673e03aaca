// Complementary data of an asset line: the form that asks, by the asset's group and code
// and whether it is abroad, the address and registrations of real estate, the RENAVAM or
// registration of vehicles, aircraft and boats, the bank account of deposits, the paying
// institution of investments, the debtor of credits and the custody of crypto-assets, and
// sets the completeness mark JA_FEZ. It works on the current row of the assets' working
// copy.
#pragma once

#include <string_view>

namespace kv {

// Mode 1 only numbers the asset links; mode 0 a final estate declaration; 4 otherwise.
bool VEJA_IMOV(int mode);
// The completeness mark of a real-estate asset.
void CONFIR_IMO();
bool VE_REGIS(std::string_view answer);
bool VERUNI(std::string_view answer, int mode);
// The debtor's number of a credit: a CPF of 11 digits or a CNPJ of 14.
bool CONFSE(std::string_view number);
// The coin of a crypto-asset ("M->CODALTC", table 91) or its stablecoin ("M->CODSTAB", table
// 92): a name not in the list opens the list, whose pick the field takes.
bool PEGABITC(std::string_view name, int table);
// The office's list of banks and brokers (Alt+B in the form).
void TABBANCO();

}  // namespace kv
