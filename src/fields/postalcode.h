// The postal-code look-up: a CEP typed for the taxpayer's address or for a property among
// the assets asks the postal-code service for the address and fills in the state,
// municipality, street and district. The service's host is a setting (KV_CEP_HOST, and
// KV_CEP_CA for a file of trusted certificates); it is asked over https only, with its
// certificate checked and its answer cut at a few kilobytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The service's answer taken apart (plain text search of each element, no XML parsing),
// the texts converted from Windows-1252 to the program's 850: result code, state (upper
// case), municipality, street type, street, district, result text. Each keeps its
// printable characters only, trimmed and cut to the width of the field it fills. Empty
// when the answer holds no state or no municipality.
std::vector<std::string> read_cep_answer(std::string_view answer);
// CONSULTARCEP: the answer for the CEP, the municipality and district made plain, the
// district cut to 19 characters (the current district kept when the user says so) and the
// street cut before its range of numbers; empty after a failure shown in a box, a state
// that is not one of the 27 federation units included.
std::vector<std::string> CONSULTARCEP(std::string_view cep, std::string_view district);
// Fills the address from an answer of CONSULTARCEP: where 1 the taxpayer's address of the
// identification page, 2 the property of an asset (the asset form's values), 3 the sold
// property of a capital gain (the gain form's values). False when nothing was filled.
bool fill_address(const std::vector<std::string>& answer, int where, std::string_view cep);
// BUSCA_CEP: the field rule of a CEP; always true (off while VER_ATUAL is "N" or the
// look-up is switched off, LBUSCACEP).
bool BUSCA_CEP(std::string_view cep, int where, std::string_view district = {});

}  // namespace kv
