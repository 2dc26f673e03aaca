// A taxpayer looked up by CPF in this folder and, when missing, in the other folders of
// the terminal's list: the payer of a bank slip, the recipient of an e-mail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// What the slips and the e-mail need of a taxpayer's register row (this folder or another
// registered one).
struct PayerRow {
  std::string folder;
  std::string name, email;
  std::string street_type, street, number, district, postal_code, municipality, state;
  std::string cloud_password;  // SENNUV: the first password on the cloud, protected
};

// BUSCACPF: the taxpayer's register row in this folder or, when missing, in the other
// folders of the list; nothing, after the box that says so, when he is in none.
std::optional<PayerRow> BUSCACPF(std::string_view cpf);
// The same without the box.
std::optional<PayerRow> find_payer(std::string_view cpf);

// LOCALI_CPF: the validation of a typed CPF: the CPF rule, then BUSCACPF. Kind 1 puts the
// payer's name (30 characters) in NOMESAC, kind 2 his e-mail in CEMAIL_ENV (the e-mail
// form's recipient, 41 characters); false after the box that refuses.
bool LOCALI_CPF(std::string_view cpf, int kind);

}  // namespace kv
