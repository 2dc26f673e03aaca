// The field rules of the declaration pages, entered in the pages' rule registry under the
// names their forms give: the identification page's checks of CPF, dates, state and
// municipality, street type, e-mail, refund bank, occupation and nature, rural flags.
#pragma once

namespace kv {

// Enters the identification page's rules in the registry (again replaces them).
void register_identification_rules();

}  // namespace kv
