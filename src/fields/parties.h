// Lists of parties typed in one field as "CPF, name, CPF, name...": the participants of a
// rural property and the acquirers of a capital gain.
#pragma once

#include <string_view>

namespace kv {

// CHECANOME: documents in the odd places (each a valid CPF or CNPJ), names without digits
// in the even ones; a last element without its comma counts as a name when it begins with
// a letter. Counts that differ are shown and accepted. With the role "Participante" the
// property's share tells whether the list is needed: a property held at 100% needs none.
bool CHECANOME(std::string_view text, std::string_view role, double share = 0);

}  // namespace kv
