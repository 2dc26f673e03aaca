// The e-CAC pages filled in headless chromium against stand-in pages on a local HTTPS
// server: the login page's fields hold the trimmed values and nothing is submitted; the
// access-code page gets the CPF and birth date with the focus left on the captcha; a page
// that moves to another origin gets nothing; an expired code declined opens nothing.
#include "fields/ecac.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/https_test_server.h"
#include "sys/test_support.h"
#include "sys/webdriver.h"
#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using sys::testing::EnvGuard;

const char* const kLogin = R"(<html><body><form action="/enviado/" method="get">
<input name="NI"><input name="CodigoAcesso"><input name="Senha" type="password">
<button type="submit">Entrar</button></form>
<script>document.forms[0].addEventListener('submit', function () { window.enviado = 1; });</script>
</body></html>)";
const char* const kCode = R"(<html><body><form id="frmPrincipal" name="frmPrincipal">
<input id="txtCPF"><input id="txtDtNascimento"><input id="txtCaptcha"></form></body></html>)";

class Ecac : public test::ToolkitTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = new sys::testing::TempFolder;
    server_ = new sys::testing::HttpsServer(folder_->path());
    server_->page("autenticacao/login/index.html", kLogin);
    server_->page("codigo/index.html", kCode);
    server_->page("sem-form/index.html", "<html><body><p>manutenção</p></body></html>");
    server_->page(
        "fora/index.html",
        "<html><head><script>location.replace('https://localhost:" + std::to_string(server_->port) +
            "/autenticacao/login/');</script></head><body></body></html>");
  }
  static void TearDownTestSuite() {
    sys::close_kept_browser();
    delete server_;
    delete folder_;
  }
  void SetUp() override {
    if (!fs::exists("/usr/bin/chromedriver")) GTEST_SKIP() << "chromedriver is not installed";
    ASSERT_NE(server_->port, 0);
  }
  std::string at(const std::string& path) const { return "https://" + server_->host() + path; }
  json on_page(const char* script) {
    sys::WebDriver* b = sys::kept_browser();
    if (!b) return "(no browser)";
    auto r = b->execute(script);
    return r ? *r : json(r.message());
  }
  std::string told() { return RT().vars.get("CTEXT1").as_text(); }

  static inline sys::testing::TempFolder* folder_ = nullptr;
  static inline sys::testing::HttpsServer* server_ = nullptr;
  EnvGuard hidden{"KV_NAVEGADOR_OCULTO", "1"};
  EnvGuard trusted{"KV_NAVEGADOR_CERTIFICADO_TESTE", server_->key_hash.c_str()};
  EnvGuard sandbox{"KV_NAVEGADOR_SEM_SANDBOX", "1"};
  EnvGuard login{"KV_ECAC_LOGIN", at("/autenticacao/login/")};
  EnvGuard code{"KV_ECAC_CODIGO", at("/codigo/")};
};

TEST_F(Ecac, LoginAndAccessCodePagesFilledAndLeftToTheUser) {
  ASSERT_TRUE(WEB_ECAC("11144477735", " AB12CD34EF56 ", " senha-1 ", Date{}, Date{}));
  EXPECT_EQ(on_page("return [document.querySelector('[name=NI]').value,"
                    "document.querySelector('[name=CodigoAcesso]').value,"
                    "document.querySelector('[name=Senha]').value, location.pathname,"
                    "window.enviado || 0];"),
            json({"11144477735", "AB12CD34EF56", "senha-1", "/autenticacao/login/", 0}));

  // No code and no password: the access-code page after the question.
  device.key('S');
  ASSERT_TRUE(WEB_ECAC("11144477735", "", "", Date{}, CTOD("02/01/1980")));
  EXPECT_EQ(on_page("return [txtCPF.value, txtDtNascimento.value, document.activeElement.id];"),
            json({"11144477735", "02/01/1980", "txtCaptcha"}));

  // A code that expired yesterday: asked about a new one; No opens nothing.
  sys::close_kept_browser();
  device.key('N');
  EXPECT_FALSE(WEB_ECAC("11144477735", "AB12", "x", DATE() - 1, Date{}));
  EXPECT_NE(told().find(cp1252("A código de acesso está vencido desde ")), std::string::npos);
  EXPECT_EQ(sys::kept_browser(), nullptr);
}

TEST_F(Ecac, APageElsewhereOrWithoutItsFormGetsNothing) {
  EnvGuard away{"KV_ECAC_LOGIN", at("/fora/")};
  device.key(K_ENTER);
  EXPECT_FALSE(WEB_ECAC("11144477735", "AB12", "senha-1", Date{}, Date{}));
  EXPECT_NE(told().find(cp1252("Nada foi preenchido.")), std::string::npos) << told();
  EXPECT_NE(told().find("https://localhost:"), std::string::npos) << told();

  EnvGuard no_form{"KV_ECAC_CODIGO", at("/sem-form/")};
  device.key('S');
  device.key(K_ENTER);
  EXPECT_FALSE(WEB_ECAC("11144477735", "", "", Date{}, Date{}));
  EXPECT_EQ(told(), "Form nao encontrado");

  // Not https: refused before any browser starts.
  EnvGuard plain{"KV_ECAC_LOGIN", "http://" + server_->host() + "/autenticacao/login/"};
  device.key(K_ENTER);
  EXPECT_FALSE(WEB_ECAC("11144477735", "AB12", "senha-1", Date{}, Date{}));
  EXPECT_EQ(sys::kept_browser(), nullptr);
}

}  // namespace
}  // namespace kv
