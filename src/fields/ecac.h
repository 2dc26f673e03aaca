// The e-CAC pages filled for a taxpayer in a browser the program drives (sys/webdriver.h):
// the login page (CPF, access code, password) or the page that creates a new access code
// (CPF, birth date; the captcha is left to the user with the focus on it). Nothing is
// submitted. The addresses are settings (KV_ECAC_LOGIN, KV_ECAC_CODIGO) and must be https;
// a page whose origin is not the configured one after loading gets nothing. Without a
// browser to drive the login page is opened as before and nothing is filled.
#pragma once

#include <string>
#include <string_view>

#include "rt/date.h"

namespace kv {

namespace dbf {
class Table;
}

std::string access_code_address();

// True when a page was opened and filled; false when the user declined or it failed.
bool WEB_ECAC(std::string_view cpf, std::string_view access_code, std::string_view password,
              Date validity, Date birth);
// The same for the taxpayer on the current row of a register table (credentials read
// from their protected form).
bool WEB_ECAC(const dbf::Table& row);

}  // namespace kv
