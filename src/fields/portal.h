// The authority's e-CAC portal opened from the program: its login page in the browser, for
// the taxpayer whose CPF is given. The address is the setting KV_ECAC_LOGIN (an https
// address), else the portal's own login page.
#pragma once

#include <string>
#include <string_view>

namespace kv {

std::string portal_login_address();

// Opens the login page and tells on the status line which CPF to enter there. The CPF and
// the password are typed in the portal: neither goes into a link, a command line or a log.
// False when the address is not https or no browser started (the box says which).
bool open_portal_login(std::string_view cpf);

}  // namespace kv
