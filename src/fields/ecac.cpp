// WEB_ECAC (see ecac.h). Values reach the page only as WebDriver arguments; the origin
// of the loaded document is compared with the configured address before anything is set.
#include "fields/ecac.h"

#include <cstdlib>
#include <optional>

#include "dbf/table.h"
#include "fields/identification.h"
#include "fields/portal.h"
#include "rt/named.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/frames.h"
#include "storage/secretstore.h"
#include "sys/environment.h"
#include "sys/webdriver.h"
#include "toolkit/datetime.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"

namespace kv {
namespace {

using sys::By;

constexpr std::string_view kAccessCodePage =
    "https://cav.receita.fazenda.gov.br/aplicacoes/ssl/atbhe/codacesso.app/PFCodAcesso.aspx";

// "https://host[:port]" of an https address, lower case; none for anything else or an
// address naming a user.
std::optional<std::string> origin_of(const std::string& url) {
  // The bare scheme with nothing after it is refused too, and the scheme matches in either letter
  // case.
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size() || LOWER(url.substr(0, scheme.size())) != scheme)
    return std::nullopt;
  const std::string rest = url.substr(scheme.size());
  // The host part ends at a backslash as well as at a slash, since browsers read both alike in an
  // https address. After the scheme, "HOST:443/a?b" gives "host:443" here and "host" below.
  std::string authority = LOWER(rest.substr(0, rest.find_first_of("/?#\\")));
  if (authority.empty() || authority.find_first_of("@[] ") != std::string::npos)
    return std::nullopt;
  // The browser leaves the default port out of window.location.origin, so a configured :443 has to
  // go or the comparison in fill would fail on the right page.
  if (authority.ends_with(":443")) authority.resize(authority.size() - 4);
  return "https://" + authority;
}

bool is_loopback_origin(const std::string& origin) {
  return origin.starts_with("https://127.0.0.1") || origin.starts_with("https://localhost");
}

std::string dmy(Date d) { return d.empty() ? std::string() : DTOC(d); }

void nothing_filled(const std::string& why) {
  AVISOSN({why, cp1252("Nada foi preenchido.")}, AV_INFO);
}

// Fills the page; false after the box that says why.
bool fill(sys::WebDriver& b, const std::string& url, const std::string& origin, bool login,
          const std::string& cpf, const std::string& code, const std::string& password,
          Date birth) {
  if (auto s = b.navigate(url); !s) {
    nothing_filled(s.message());
    return false;
  }
  // Asked after the navigation, so a redirect to another host is noticed before a field is
  // touched. A script that fails or returns no text counts as a different origin, shown as "?".
  const auto now = b.execute("return window.location.origin;");
  if (!now || !now->is_string() || LOWER(now->get<std::string>()) != origin) {
    nothing_filled(cp1252("A página abriu em outro endereço (") +
                   (now && now->is_string() ? now->get<std::string>() : std::string("?")) +
                   cp1252("), não no configurado."));
    return false;
  }
  // Looks inside the given form for a field by name or id: "NI" becomes [name='NI'], #NI. The name
  // goes into the selector unescaped, so it must be a plain identifier.
  auto set = [&b](const std::optional<sys::Element>& form, const char* name,
                  const std::string& value) {
    const std::string css = std::string("[name='") + name + "'], #" + name;
    const auto e = b.find(By::css, css, form);
    if (!e || !*e) return false;
    return b.set_value(**e, value).ok();
  };
  if (login) {
    const auto form = b.find(By::css, "form");
    if (!form || !*form) return false;
    // The chain stops at the first field that fails, so the password is sent only once the other
    // two are in.
    return set(*form, "NI", cpf) && set(*form, "CodigoAcesso", code) &&
           set(*form, "Senha", password);
  }
  const auto form = b.find(By::css, "form#frmPrincipal, form[name='frmPrincipal']");
  if (!form || !*form) {
    error_box(cp1252("Form nao encontrado"), cp1252("Erro em WEB_ECAC"));
    return false;
  }
  if (!set(*form, "txtCPF", cpf) || !set(*form, "txtDtNascimento", dmy(birth))) return false;
  (void)b.maximize();
  // The captcha field only receives the focus: true here means the page is ready for the user to
  // finish, not that it was submitted.
  const auto captcha = b.find(By::css, "[name='txtCaptcha'], #txtCaptcha", *form);
  if (!captcha || !*captcha) return false;
  return b.focus(**captcha).ok();
}

}  // namespace

std::string access_code_address() {
  const std::string s = sys::environment_setting("KV_ECAC_CODIGO");
  return s.empty() ? std::string(kAccessCodePage) : s;
}

bool WEB_ECAC(std::string_view cpf_in, std::string_view code_in, std::string_view password_in,
              Date validity, Date birth) {
  const std::string cpf = ALLTRIM(cpf_in), code = ALLTRIM(code_in), password = ALLTRIM(password_in);
  // Selects the page for the rest of the function: true logs in with code and password, false asks
  // for a new code with CPF and birth date.
  bool login = true;
  if (code.empty() && password.empty()) {
    if (AVISOSN(cp1252("Deseja gerar um código de acesso no E-cac?"), AV_YESNO) != "S")
      return false;
    login = false;
  } else if (!validity.empty() && validity < DATE()) {
    if (AVISOSN({cp1252("A código de acesso está vencido desde ") + DTOC(validity),
                 cp1252("Deseja criar um novo código? ")},
                AV_YESNO) != "S")
      return false;
    login = false;
  }
  const std::string url = login ? portal_login_address() : access_code_address();
  const auto origin = origin_of(url);
  if (!origin) {
    error_box(cp1252("O endereço do portal e-CAC deve começar com https://: ") + url);
    return false;
  }
  // From here on, each return has to close slot 5 when login is false.
  if (!login) {
    MTELA2(7);
  }
  sys::WebDriverOptions options = sys::WebDriverOptions::from_settings();
  // A stand-in's certificate is trusted by its key hash, and only on this machine.
  if (is_loopback_origin(*origin))
    options.trusted_key_hash = sys::environment_setting("KV_NAVEGADOR_CERTIFICADO_TESTE");
  // A headless browser needs no display. Without one, a Failure is built by hand so that this case
  // takes the same fallback as a browser that would not start.
  const bool display = options.headless || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  auto started = display ? sys::WebDriver::start(options)
                         : sys::Result<std::unique_ptr<sys::WebDriver>>(
                               sys::Failure{cp1252("Sem tela gráfica para o navegador"), 0});
  if (!started) {
    // The page as before, for the user to fill by hand.
    const bool opened = login ? open_portal_login(cpf) : open_https_address(url, "do portal e-CAC");
    if (!login) FECHAJAN(5);
    if (opened) nothing_filled(started.message());
    return false;
  }
  // The browser is kept beyond this call because the user goes on working in it. The reference
  // must not be used after close_kept_browser.
  sys::WebDriver& b = sys::keep_browser(std::move(started).value());
  const bool done = fill(b, url, *origin, login, cpf, code, password, birth);
  if (!login) FECHAJAN(5);
  if (!done) sys::close_kept_browser();
  return done;
}

// A column the table lacks reads as empty text or an empty date, so tables without all these
// fields can be passed.
bool WEB_ECAC(const dbf::Table& row) {
  auto text = [&row](std::string_view name) {
    return row.field_index(name) >= 0 ? row.get(name).as_text() : std::string();
  };
  auto date = [&row](std::string_view name) {
    if (row.field_index(name) < 0) return Date{};
    const Value v = row.get(name);
    return v.is_date() ? v.as_date() : Date{};
  };
  const auto code = load_secret(text("CODACESSO"));
  const auto password = load_secret(text("SENACESSO"));
  if (!code || !password) {
    error_box(!code ? code.message() : password.message());
    return false;
  }
  return WEB_ECAC(text("CPF"), *code, *password, date("VALIDSENA"), date("NASCIMENTO"));
}

}  // namespace kv
