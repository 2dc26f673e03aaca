// The e-CAC login page opened in the browser through the one https opener.
#include "fields/portal.h"

#include <cstdlib>

#include "fields/identification.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "rt/value.h"
#include "toolkit/messages.h"

namespace kv {

namespace {
constexpr std::string_view kPortalLogin = "https://cav.receita.fazenda.gov.br/autenticacao/login/";
}

std::string portal_login_address() {
  // Read afresh at each call; a variable set but empty counts as unset, so the built-in address is
  // used.
  const char* setting = std::getenv("KV_ECAC_LOGIN");
  return setting != nullptr && *setting != '\0' ? std::string(setting) : std::string(kPortalLogin);
}

bool open_portal_login(std::string_view cpf) {
  // Returning here keeps the status line from asking for a login on a page that never opened.
  if (!open_https_address(portal_login_address(), "do portal e-CAC")) return false;
  // The mask only punctuates the digits for reading: 12345678901 shows as 123.456.789-01.
  MENS(0, cp1252("Entre no e-CAC com o CPF ") +
              TRANSFORM(Value(std::string(cpf)), "@R 999.999.999-99") +
              cp1252(" e a senha gov.br (Alt V mostra a senha)"));
  return true;
}

}  // namespace kv
