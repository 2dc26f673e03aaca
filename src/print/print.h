// Declaration printout: the print run over the chosen taxpayers with the print selection
// of the terminal.
#pragma once

#include <string_view>

namespace kv {

// Prints the declaration of the taxpayer with this CPF with the terminal's print
// selection; false when nothing was printed.
[[nodiscard]] bool print_taxpayer(std::string_view cpf);

}  // namespace kv
