// F1 and F2 while an office form reads a taxpayer's CPF: the folder's taxpayers listed by
// name (F1) and by CPF (F2) in the look-up window of the input's name ("M->CPF1",
// "M->CPFSAC", ...); the CPF picked goes into the input.
#pragma once

#include <functional>

#include "term/terminal.h"

namespace kv {

class TaxpayerLookupKeys {
 public:
  // F2 only when `by_cpf`; `after` runs once a list closed, told whether the input's CPF
  // changed, to show what the pick filled besides the CPF. The keys bound before come
  // back on destruction.
  using After = std::function<void(bool changed)>;
  explicit TaxpayerLookupKeys(bool by_cpf, After after = {});
  ~TaxpayerLookupKeys();
  TaxpayerLookupKeys(const TaxpayerLookupKeys&) = delete;
  TaxpayerLookupKeys& operator=(const TaxpayerLookupKeys&) = delete;

 private:
  bool by_cpf_;
  term::HotKey f1_, f2_;
};

}  // namespace kv
