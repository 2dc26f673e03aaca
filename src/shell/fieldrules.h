// The field rules of the declaration pages, entered by the shell in the pages' rule
// registry under the names their forms give (the pages read the registry and the rules
// know nothing of the pages): the identification page's checks of CPF, dates, state and
// municipality, street type, e-mail, refund bank, occupation and nature, rural flags.
#pragma once

namespace kv {

// Enters the identification page's rules in the registry (again replaces them).
void register_identification_rules();

}  // namespace kv
