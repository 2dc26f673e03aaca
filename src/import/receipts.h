// Transmitted declarations and receipts of the authority's program: the receipt search of
// one taxpayer.
#pragma once

#include <string_view>

namespace kv {

// Mode 1: this exercise's receipts and notices; mode 2: only the receipt of the
// declaration before last. store 1: the values go into the master row. True when found.
[[nodiscard]] bool BUSCAREC(std::string_view cpf, int mode, int store);

}  // namespace kv
