// The look-up of a taxpayer by CPF across the registered folders.
#include "office/payer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "office/foldertables.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

// Finds a taxpayer by CPF, trying the current folder first and then the listed ones, and stops at
// the first match. The search itself is silent; a wrapper adds the box when it fails, and the form
// validation on top stores one field of the row in a named variable. A column the table lacks
// reads as empty text.
std::string field_text(const dbf::Table& t, std::string_view name) {
  return t.field_index(name) >= 0 ? TRIM(t.get(name).as_text()) : std::string();
}

PayerRow payer_of(const dbf::Table& t, const std::string& folder) {
  PayerRow p;
  p.folder = folder;
  p.name = field_text(t, "NOMECONTR");
  p.email = field_text(t, "EMAIL");
  p.street_type = field_text(t, "TIPOEND");
  p.street = field_text(t, "ENDERECO");
  p.number = field_text(t, "NUMERO");
  p.district = field_text(t, "BAIRRO");
  p.postal_code = field_text(t, "CEP");
  p.municipality = field_text(t, "MUNICIPIO");
  p.state = field_text(t, "UF");
  p.cloud_password = field_text(t, "SENNUV");
  return p;
}

std::string digits(std::string_view text) {
  std::string d;
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) d += c;
  return d;
}

}  // namespace

std::optional<PayerRow> find_payer(std::string_view cpf) {
  // The key is digits only, at a fixed 11 characters: "123.456.789-09" is sought as "12345678909".
  const std::string wanted = PADR(digits(cpf), 11);
  std::vector<std::string> folders = {text_value(var::LOCARQ)};
  for (const std::string& f : existing_listed_folders()) folders.push_back(f);
  std::vector<std::string> seen;
  for (const std::string& folder : folders) {
    if (TRIM(folder).empty()) continue;
    // Compared in canonical form, so the current folder, if also listed, or one spelled two ways
    // is searched once.
    const std::string canonical = canonical_folder(folder);
    if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
    seen.push_back(canonical);
    FolderTables tables(folder);
    if (!tables.exists(9)) continue;
    // Local to each turn: a register that can't be opened is passed over without its notices
    // reaching the caller.
    Notices notices;
    dbf::Table* t = tables.open(9, true, false, notices);
    if (t == nullptr) continue;
    // The seek leaves the table on the matching row, which payer_of copies into strings before
    // `tables` closes.
    if (seek_found(*t, Value(wanted))) return payer_of(*t, folder);
  }
  return std::nullopt;
}

std::optional<PayerRow> BUSCACPF(std::string_view cpf) {
  std::optional<PayerRow> found = find_payer(cpf);
  if (!found)
    AVISOSN({cp1252("O contribuinte não foi localizado em nenhum das pastas "),
             cp1252("registradas. Confira o CPF ou as pastas digitadas.   ")},
            AV_INFO);
  return found;
}

bool LOCALI_CPF(std::string_view cpf, int kind) {
  if (!VAL_CPF(cpf, true)) return false;
  const std::optional<PayerRow> found = BUSCACPF(cpf);
  if (!found) return false;
  // Every kind other than 1 takes the e-mail branch.
  if (kind == 1)
    put_value("NOMESAC", Value(PADR(found->name.substr(0, 30), 30)));
  else
    put_value("CEMAIL_ENV", Value(PADR(found->email, 41)));
  return true;
}

}  // namespace kv
