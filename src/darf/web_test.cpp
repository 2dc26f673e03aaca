// The DARF web filling against a stand-in of the authority's page served over HTTPS on the
// loopback, in headless chromium through chromedriver: the values read back from the page
// for the codes' own fields, text that could break a script arriving as typed, the quota
// option, Esc during a wait, a missing driver and addresses outside the host list.
#include "darf/web.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/https_test_server.h"
#include "sys/test_support.h"
#include "sys/webdriver.h"
#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv::darf {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using sys::testing::EnvGuard;

constexpr const char* kDriver = "/usr/bin/chromedriver";

WebSlip slip(const char* code) {
  return WebSlip{
      .cpf = "123.456.789-09",
      .birth_date = "15/04/1970",
      .observation = cp850("Carne Leao do mes de Março   /2023"),
      .code = code,
      .due_date = "31/07/2023",
      .principal = "1234,56",
      .fine = "24,69",
      .interest = "13,21",
      .period = "06/2023",
      .reference = "  12345678000190  ",
      .consolidation_date = "20/07/2023",
      .quota = 3,
      .sale_date = "10/06/2023",
  };
}

std::string last_message() { return RT().vars.get("CTEXT1").as_text(); }

const std::string kNotice = cp1252(
    "Aguardando a impressão no Sicalc!   \r\nNão encerre o navegador até o DARF  \r\n"
    "ser impresso. Feche antes a tela do IR");

class WebFilling : public kv::test::ToolkitTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = new sys::testing::TempFolder;
    server_ = new sys::testing::HttpsServer(folder_->path());
    fs::create_directories(server_->folder / "sicalc/rapido/contribuinte");
    fs::copy_file(fs::path(KV_SOURCE_DIR) / "tests/darf/web/contribuinte.html",
                  server_->folder / "sicalc/rapido/contribuinte/index.html");
  }
  static void TearDownTestSuite() {
    sys::close_kept_browser();
    delete server_;
    delete folder_;
  }
  void SetUp() override {
    if (!fs::exists(kDriver)) GTEST_SKIP() << "chromedriver is not installed";
    ASSERT_NE(server_->port, 0) << "no stand-in server (python3, openssl)";
  }
  std::string page(const std::string& query = "") const {
    return "https://" + server_->host() + "/sicalc/rapido/contribuinte/" + query;
  }
  // The values of the inputs inside a box of the page the filling left open.
  std::vector<std::string> inputs(const char* box) {
    sys::WebDriver* b = sys::kept_browser();
    if (!b) return {"(no browser)"};
    auto r = b->execute(
        "return Array.from(document.querySelectorAll('#' + arguments[0] + ' input'))"
        ".map(function (e) { return e.value; });",
        json::array({box}));
    if (!r) return {r.message()};
    return r->get<std::vector<std::string>>();
  }
  json on_page(const char* script) {
    sys::WebDriver* b = sys::kept_browser();
    if (!b) return "(no browser)";
    auto r = b->execute(script);
    return r ? *r : json(r.message());
  }
  // The notice at the end is answered once the filling is over: a key typed later is not
  // taken by the looks for Esc while the page is being filled.
  void answer_later() {
    device.pause(1);
    device.key(K_ENTER);
  }

  EnvGuard hidden{"KV_NAVEGADOR_OCULTO", "1"};
  EnvGuard trusted{"KV_NAVEGADOR_CERTIFICADO_TESTE", server_->key_hash.c_str()};
  EnvGuard sandbox{"KV_NAVEGADOR_SEM_SANDBOX", "1"};
  EnvGuard hosts{"KV_SICALC_HOSTS", "sicalc.exemplo.gov.br, 127.0.0.1"};
  EnvGuard url{"KV_SICALC_URL", page()};

  static inline sys::testing::TempFolder* folder_ = nullptr;
  static inline sys::testing::HttpsServer* server_ = nullptr;
};

TEST_F(WebFilling, CodesFillTheirOwnFields) {
  struct Case {
    const char* code;  // as handed to the page
    const char* box;   // where the code's values go
    std::vector<std::string> values;
    const char* empty_box;  // a box of other codes, left untouched
  };
  const Case cases[] = {
      {"0190", "fldAutomatico", {"20/07/2023", "", "06/2023", "12345678000190"}, "fldManual"},
      {"0190", "fldPrincipal", {"31/07/2023", "1234,56"}, "fldQuota"},
      {"8523 - 01", "fldAutomatico", {"", "", "06/2023", "12345678000190"}, "fldManual"},
      {"5320",
       "fldManual",
       {"20/07/2023", "12345678000190", "31/07/2023", "1234,56", "24,69", "13,21"},
       "fldAutomatico"},
  };
  for (const Case& c : cases) {
    answer_later();
    EXPECT_TRUE(WEBDARFE2(slip(c.code))) << c.code << ": " << last_message();
    EXPECT_EQ(last_message(), kNotice) << c.code;
    EXPECT_EQ(inputs(c.box), c.values) << c.code;
    for (const std::string& v : inputs(c.empty_box))
      EXPECT_EQ(v, "") << c.code << " " << c.empty_box;
    EXPECT_EQ(on_page("return document.getElementById('cpfFormatado').value + ' ' +"
                      "document.getElementById('nascimento').value;"),
              "123.456.789-09 15/04/1970");
    // The code chosen is the one typed, completed by the page; the observation keeps
    // its accent.
    EXPECT_EQ(on_page("return document.getElementById('codReceitaPrincipal').value;")
                  .get<std::string>()
                  .substr(0, 4),
              std::string(c.code).substr(0, 4));
    EXPECT_EQ(on_page("return document.getElementById('observacao').value;"),
              "Carne Leao do mes de Março   /2023");
  }
  EXPECT_TRUE(device.script_done());
}

TEST_F(WebFilling, CapitalGainSetsSaleDateAndGain) {
  answer_later();
  ASSERT_TRUE(WEBDARFE2(slip("4600 - 02"))) << last_message();
  EXPECT_EQ(inputs("fldAutomatico"),
            (std::vector<std::string>{"20/07/2023", "", "06/2023", "12345678000190"}));
  EXPECT_EQ(inputs("fldPrincipal"), (std::vector<std::string>{"31/07/2023", "1234,56"}));
  EXPECT_EQ(on_page("return document.getElementById('dataAlienacao').value;"), "10/06/2023");
  EXPECT_EQ(on_page("return document.getElementById('optGanhoSim').checked;"), true);
  EXPECT_EQ(last_message(), kNotice);
}

// A quota ends with the click on its option and shows no notice (no key is scripted: a
// box would find none and fail the test).
TEST_F(WebFilling, QuotaClicksItsOption) {
  struct Case {
    int quota;
    bool single_paid;
    const char* checked;
  };
  const Case cases[] = {{3, false, "quota3"}, {1, true, "quota0"}};
  for (const Case& c : cases) {
    WebSlip s = slip("0211 - 01");
    s.quota = c.quota;
    s.single_quota_paid = c.single_paid;
    ASSERT_TRUE(WEBDARFE2(s)) << last_message();
    EXPECT_EQ(inputs("fldQuota"), (std::vector<std::string>{"", "12345678000190", "1234,56"}));
    EXPECT_EQ(on_page("return document.querySelector('#quotas input:checked').id;"), c.checked);
  }
  EXPECT_TRUE(device.script_done());
}

TEST_F(WebFilling, TextThatLooksLikeCodeArrivesAsTyped) {
  WebSlip s = slip("0190");
  s.observation = R"(Obs "aspas" 'um' <b>x</b></script><script>alert(1)</script> \ fim)";
  s.reference = R"(1'+"2<3>)";
  answer_later();
  ASSERT_TRUE(WEBDARFE2(s)) << last_message();
  EXPECT_EQ(on_page("return document.getElementById('observacao').value;"), s.observation);
  EXPECT_EQ(inputs("fldAutomatico")[3], s.reference);
  EXPECT_EQ(on_page("return document.querySelectorAll('script').length;"), 1);
}

TEST_F(WebFilling, EscDuringAWaitClosesTheBrowser) {
  // "Continuar" never becomes enabled on this page: only Esc ends the wait.
  sys::close_kept_browser();
  EnvGuard stuck("KV_SICALC_URL", page("?travado=1"));
  device.key(K_ESC);
  answer_later();
  EXPECT_FALSE(WEBDARFE2(slip("0190")));
  EXPECT_EQ(last_message(), "Acesso ao Darf encerrado");
  EXPECT_EQ(sys::kept_browser(), nullptr);
  EXPECT_TRUE(device.script_done());
}

// A page without the expected fields (the authority changed it) stops the filling with a
// message naming the field; the window stays for the user.
TEST_F(WebFilling, PageWithoutTheFieldsIsReported) {
  server_->page("outra/index.html", "<!DOCTYPE html><html><body><input id=\"cpf\"></body></html>");
  EnvGuard other("KV_SICALC_URL", "https://" + server_->host() + "/outra/");
  answer_later();
  EXPECT_FALSE(WEBDARFE2(slip("0190")));
  EXPECT_EQ(last_message(), cp1252("O DARF não pôde ser preenchido no Sicalc. A página do Sicalc "
                                   "não tem o campo esperado: cpfFormatado"));
  EXPECT_NE(sys::kept_browser(), nullptr);
}

// A browser kept from a filling that trusted the test server's key is not reused once the
// setting is off: the new one trusts the authorities only and refuses the page.
TEST_F(WebFilling, BrowserTrustingTheTestKeyIsNotReused) {
  answer_later();
  ASSERT_TRUE(WEBDARFE2(slip("0190"))) << last_message();
  ASSERT_NE(sys::kept_browser(), nullptr);
  ASSERT_EQ(sys::kept_browser()->options().trusted_key_hash, server_->key_hash);

  EnvGuard strict("KV_NAVEGADOR_CERTIFICADO_TESTE", nullptr);
  answer_later();
  EXPECT_FALSE(WEBDARFE2(slip("0190")));
  EXPECT_EQ(last_message(), cp1252("O DARF não pôde ser preenchido no Sicalc. A página não pôde "
                                   "ser aberta: ") +
                                page() + " (net::ERR_CERT_AUTHORITY_INVALID)");
  ASSERT_NE(sys::kept_browser(), nullptr);
  EXPECT_TRUE(sys::kept_browser()->options().trusted_key_hash.empty());
}

TEST_F(WebFilling, MissingDriverIsReported) {
  sys::close_kept_browser();
  EnvGuard driver("KV_CHROMEDRIVER", "/nao/existe/chromedriver");
  device.key(K_ENTER);
  EXPECT_FALSE(WEBDARFE2(slip("0190")));
  EXPECT_EQ(last_message(), cp1252("ERRO! Navegador indisponível . [Navegador ou driver "
                                   "ausente: \"/nao/existe/chromedriver\"]"));
  EXPECT_EQ(sys::kept_browser(), nullptr);
}

TEST_F(WebFilling, OnlyHttpsOnListedHostsIsOpened) {
  sys::close_kept_browser();
  const std::string refused =
      cp1252("Endereço do Sicalc não permitido (somente https nos servidores autorizados): ");
  const std::string port = std::to_string(server_->port);
  const std::string addresses[] = {
      "http://127.0.0.1:" + port + "/sicalc/rapido/contribuinte/",
      "https://outro.exemplo.com/sicalc/rapido/contribuinte",
      "https://127.0.0.1@outro.exemplo.com/sicalc/rapido/contribuinte",
      "https://sicalc.exemplo.gov.br.outro.com/sicalc",
      "ftp://127.0.0.1/",
      "sicalc.exemplo.gov.br/sicalc/rapido/contribuinte",
  };
  for (const std::string& address : addresses) {
    EnvGuard other("KV_SICALC_URL", address);
    device.key(K_ENTER);
    EXPECT_FALSE(WEBDARFE2(slip("0190"))) << address;
    EXPECT_EQ(last_message(), refused + address);
    EXPECT_EQ(sys::kept_browser(), nullptr) << address;
  }
  // Without settings only the authority's own host is allowed.
  EnvGuard no_hosts("KV_SICALC_HOSTS", nullptr);
  EnvGuard local("KV_SICALC_URL", page());
  device.key(K_ENTER);
  EXPECT_FALSE(WEBDARFE2(slip("0190")));
  EXPECT_EQ(last_message(), refused + page());
}

TEST_F(WebFilling, DonationCodesAreRefused) {
  sys::close_kept_browser();
  for (const char* code : {"3351", "9090"}) {
    device.key(K_ENTER);
    EXPECT_FALSE(WEBDARFE2(slip(code)));
    EXPECT_EQ(last_message(), cp1252("O código para doação para o ECA ou IDOSO somente no IRPF"));
    EXPECT_EQ(sys::kept_browser(), nullptr);
  }
}

}  // namespace
}  // namespace kv::darf
