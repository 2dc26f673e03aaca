// The update check against a local HTTPS server the test starts (python3's http.server
// with a throw-away certificate made by openssl, trusted through the installation's
// setting): a newer build downloaded and verified under a throw-away signing key, the same
// build date, a page without the version marker, SELIC rows good and bad, a tampered
// download, an older build served under a newer name or offered as itself, a download past
// its size limit, an untrusted certificate. The page readers are case tables of their own.
// The cloud actions' probe and log-in run against the stand-in of the cloud service.
#include "shell/update.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dbf/workspace.h"
#include "office/cloud.h"
#include "office/cloud_test_support.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "shell/shell_test_support.h"
#include "shell/startup.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "sys/http.h"
#include "sys/https_test_server.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ShellTest;
using testing::EnvSetting;

// The page's SELIC block: "SELIC", then 11 characters, then twelve entries of 12
// characters each ("yyyymm" + blank + rate of 4 + blank).
std::string selic_block(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string block = "SELIC" + std::string(11, '.');
  for (const auto& [month, rate] : rows) block += month + " " + rate + " ";
  return block;
}

std::vector<std::pair<std::string, std::string>> good_rows() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int m = 4; m <= 12; ++m)
    rows.push_back({"2023" + STRZERO(m, 2), "0.9" + std::to_string(m % 10)});
  for (int m = 1; m <= 3; ++m) rows.push_back({"2024" + STRZERO(m, 2), "0.8" + std::to_string(m)});
  return rows;
}

// The version line: marker, blank, version of 5, build date of 8, blank, size of 7.
std::string version_text(const std::string& version, const std::string& date,
                         const std::string& size) {
  return "KV24 " + PADR(version, 5) + date + " " + PADR(size, 7);
}

TEST(UpdatePage, SelicRatesAreTakenOnlyWhenAllTwelveAreSound) {
  const Date today = make_date(2024, 3, 15);
  auto good = good_rows();
  const auto rates = selic_rates("<p>" + selic_block(good) + "</p>", today);
  ASSERT_TRUE(rates);
  ASSERT_EQ(rates->size(), 12u);
  EXPECT_EQ((*rates)[0].month, "202304");
  EXPECT_DOUBLE_EQ((*rates)[0].rate, 0.94);
  EXPECT_DOUBLE_EQ((*rates)[11].rate, 0.83);

  struct Case {
    int row;
    std::string month;
    std::string rate;
  };
  const Case bad[] = {
      {0, "202213", "0.90"},                          // no such month
      {0, "202203", "0.90"},                          // older than 24 months
      {11, "202404", "0.90"},                         // after today
      {5, "2023xx", "0.90"},  {5, "202309", "10.5"},  // above 10 %
      {5, "202309", "-0.1"},  {5, "202309", "abcd"}, {5, "202309", "1..2"},
  };
  for (const Case& c : bad) {
    auto rows = good;
    rows[static_cast<std::size_t>(c.row)] = {c.month, c.rate};
    EXPECT_FALSE(selic_rates(selic_block(rows), today)) << c.month << " " << c.rate;
  }
  // A month the page has not published yet (rate 0) is left out; the others are taken.
  auto unpublished = good;
  unpublished[11] = {"202403", "0.00"};
  const auto taken = selic_rates(selic_block(unpublished), today);
  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->size(), 11u);
  EXPECT_EQ(taken->back().month, "202402");
  EXPECT_FALSE(selic_rates("no block here", today));
  EXPECT_FALSE(selic_rates(selic_block(good).substr(0, 100), today));  // cut short
}

TEST(UpdatePage, VersionsAreOrderedByTheirNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"3.1.2", "1.00", 1}, {"0.9", "1.00", -1},  {"1.00", "1", 0},    {"1.0.0", "1.00", 0},
      {"3.10", "3.9", 1},   {"3.1", "3.1.2", -1}, {"Lib3", "Lib2", 1}, {"Lib2", "1.00", 1},
      {"Free", "1.00", -1}, {"Free", "Free", 0},  {"1.01", "1.1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " " << c.a;
  }
}

TEST(UpdatePage, VersionLineAndTheFileNameItGives) {
  struct Case {
    std::string page;
    bool found;
    std::string version, date, file;
    long size;
  };
  const Case cases[] = {
      {"x " + version_text("3.1.2", "20/08/24", "1234567"), true, "3.1.2", "20/08/24",
       "KV2024-312.tar.gz", 1234567},
      {version_text("Lib3", "20/08/24", "99"), true, "Lib3", "20/08/24", "KV2024-Lib3.tar.gz", 99},
      {version_text("Free", "20/08/24", ""), true, "Free", "20/08/24", "KV2024-Free.tar.gz", 0},
      {version_text("../..", "20/08/24", "1"), true, "....", "20/08/24", "", 1},
      {version_text("a/b\\c", "20/08/24", "1"), true, "abc", "20/08/24", "", 1},
      {version_text("Lib/2", "20/08/24", "1"), true, "Lib2", "20/08/24", "KV2024-Lib2.tar.gz", 1},
      {version_text("3.1", "2O/08/24", "1"), false, "", "", "", 0},  // not a date
      {"KV23 " + version_text("3.1", "20/08/24", "1").substr(5), false, "", "", "", 0},
      {"KV24 3.1", false, "", "", "", 0},
  };
  for (const Case& c : cases) {
    const auto v = version_line(c.page, "24");
    ASSERT_EQ(v.has_value(), c.found) << c.page;
    if (!v) continue;
    EXPECT_EQ(v->version, c.version) << c.page;
    EXPECT_EQ(v->date, c.date) << c.page;
    EXPECT_EQ(v->size, c.size) << c.page;
    EXPECT_EQ(download_name("24", v->version), c.file) << c.page;
  }
}

class UpdateCheck : public ShellTest {
 protected:
  static inline fs::path base_;
  static inline std::unique_ptr<sys::testing::HttpsServer> server_;

  static void SetUpTestSuite() {
    base_ = fs::temp_directory_path() / ("kv-update-" + std::to_string(::getpid()));
    fs::create_directories(base_);
    server_ = std::make_unique<sys::testing::HttpsServer>(base_);
  }
  static void TearDownTestSuite() {
    server_.reset();
    fs::remove_all(base_);
  }

  fs::path install = root / "inst";
  EnvSetting host_env{"KV_UPDATE_HOST", server_->host()};
  EnvSetting ca_env{"KV_UPDATE_CA", server_->cert.string()};
  EnvSetting installer_env{"KV_INSTALLER", "/bin/true --instala"};
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];

  void SetUp() override {
    if (server_->port == 0) GTEST_SKIP() << "python3 or openssl is missing: no local HTTPS server";
    fs::create_directories(install);
    put_value(var::DIRINST, Value(install.string() + "\\"));
    std::ofstream(install / "dravencoinfo.txt") << "https://" << server_->host() << "/dl/\n";
    // A throw-away signing pair: the program trusts its public key for this test only.
    ASSERT_EQ(sodium_init() < 0, false);
    crypto_sign_keypair(public_key, secret_key);
    sys::PublicKey key;
    std::copy(std::begin(public_key), std::end(public_key), key.begin());
    replace_release_key(key);
  }

  // The release key's signature of a build signed as that version and file name.
  std::string signature_of(const std::string& version, const std::string& file,
                           const std::string& content) {
    const std::string message = signed_header(version, file) + content;
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key);
    return std::string(reinterpret_cast<char*>(signature), sizeof signature);
  }
  // The download of a version and its signature (of `signed_content`, signed as that
  // version and file).
  void publish(const std::string& version, const std::string& file, const std::string& content,
               const std::string& signed_content) {
    server_->page("dl/" + file, content);
    server_->page("dl/" + file + ".sig", signature_of(version, file, signed_content));
  }

  std::vector<std::pair<std::string, double>> selic_table() {
    std::vector<std::pair<std::string, double>> rows;
    if (!ABERTURA(table::selic_rates)) return rows;
    dbf::Table& t = *areas.current();
    for (t.go_top(); !t.eof(); t.skip(1))
      rows.push_back({t.get("ANOMES").as_text(), t.get("TJM").as_number()});
    areas.close(table::selic_rates);
    return rows;
  }
  void ship_selic() { ship_table("UFIRM"); }
};

TEST_F(UpdateCheck, NewerBuildIsDownloadedVerifiedAndInstalledAfterTheEnd) {
  const std::string build(20000, 'b');
  publish("3.1.2", "KV2024-312.tar.gz", build, build);
  server_->page("index.html", "<html>" + version_text("3.1.2", "20/08/24", "20000") + "</html>");
  device.keys({'S', 'S', K_ENTER});  // update now?, confirm the download, the saved notice
  EXPECT_THROW(INTER(1), ProgramExit) << last_box("|");
  const fs::path saved = install / "instal" / "KV2024-312.tar.gz";
  ASSERT_TRUE(fs::exists(saved)) << last_box("|");
  EXPECT_EQ(fs::file_size(saved), build.size());
  const Value* installer = RT().vars.find("KV_INSTALADOR");
  ASSERT_TRUE(installer && installer->is_array());
  ASSERT_EQ(installer->as_array()->size(), 3u);
  EXPECT_EQ((*installer->as_array())[0].as_text(), "/bin/true");
  EXPECT_EQ((*installer->as_array())[2].as_text(), saved.string());
}

TEST_F(UpdateCheck, TamperedDownloadIsDeletedAndNeverStarted) {
  const std::string build(20000, 'b');
  publish("3.1.2", "KV2024-312.tar.gz", build + "x", build);
  server_->page("index.html", version_text("3.1.2", "20/08/24", "20000"));
  device.keys({'S', K_ENTER});  // confirm the download, the error box
  EXPECT_FALSE(BAIXARQ("3.1.2", 20000));
  EXPECT_EQ(last_box("|"),
            "O arquivo baixado não passou na verificação de assinatura|(Assinatura do arquivo não "
            "confere).|Ele foi apagado e não será instalado.");
  device.keys({'S', 'S', K_ENTER, K_ENTER});
  INTER(1);
  EXPECT_EQ(last_box("|"), "Nova atualização não instalada!");
  EXPECT_FALSE(fs::exists(install / "instal" / "KV2024-312.tar.gz"));
  EXPECT_TRUE(fs::is_empty(install / "instal"));
  EXPECT_EQ(RT().vars.find("KV_INSTALADOR"), nullptr);
}

// Something other than a file at the download base's name (a folder, a FIFO another user
// made in the shared install folder): the update is refused with a box naming it, at
// once, and nothing is downloaded.
TEST_F(UpdateCheck, ANonFileAtTheDownloadBaseIsToldByName) {
  const std::string build(2000, 'b');
  publish("3.1.2", "KV2024-312.tar.gz", build, build);
  const fs::path info = install / "dravencoinfo.txt";
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    fs::remove_all(info);
    if (fifo) {
      ASSERT_EQ(::mkfifo(info.c_str(), 0600), 0);
    } else {
      fs::create_directory(info);
    }
    device.keys({K_ENTER});  // the error box
    EXPECT_FALSE(BAIXARQ("3.1.2", 2000));
    EXPECT_EQ(last_box("|"), "Não foi possível ler " + info.string() + ": " +
                                 (fifo ? "não é um arquivo comum" : "é uma pasta"));
    EXPECT_FALSE(fs::exists(install / "instal" / "KV2024-312.tar.gz"));
    EXPECT_TRUE(device.script_done());
  }
}

// An older build keeps the signature it was released with. Served under a newer version's
// name its signature names another version or file, and offered as itself it is older than
// the running program: neither is kept, nor is the older one even downloaded.
TEST_F(UpdateCheck, OlderSignedBuildIsNeverTakenForANewOne) {
  const std::string old_build(20000, 'o');
  struct Signed {
    const char* version;
    const char* file;
  };
  for (const Signed& s :
       {Signed{"0.9", "KV2024-09.tar.gz"}, Signed{"3.1.1", "KV2024-311.tar.gz"},
        Signed{"3.1.2", "KV2024-311.tar.gz"}, Signed{"3.1.1", "KV2024-312.tar.gz"}}) {
    server_->page("dl/KV2024-312.tar.gz", old_build);
    server_->page("dl/KV2024-312.tar.gz.sig", signature_of(s.version, s.file, old_build));
    device.keys({'S', K_ENTER});  // confirm the download, the error box
    EXPECT_FALSE(BAIXARQ("3.1.2", 20000)) << s.version << " " << s.file;
    EXPECT_EQ(last_box("|"),
              "O arquivo baixado não passou na verificação de assinatura|(Assinatura do arquivo "
              "não confere).|Ele foi apagado e não será instalado.")
        << s.version << " " << s.file;
    EXPECT_TRUE(fs::is_empty(install / "instal")) << s.version << " " << s.file;
  }
  // A signature of the bytes alone names no version at all.
  unsigned char bare[crypto_sign_BYTES];
  crypto_sign_detached(bare, nullptr, reinterpret_cast<const unsigned char*>(old_build.data()),
                       old_build.size(), secret_key);
  server_->page("dl/KV2024-312.tar.gz.sig",
                std::string(reinterpret_cast<char*>(bare), sizeof bare));
  device.keys({'S', K_ENTER});
  EXPECT_FALSE(BAIXARQ("3.1.2", 20000));
  EXPECT_TRUE(fs::is_empty(install / "instal"));

  // Offered as what it is, the older build is refused before anything is asked or fetched,
  // though its signature is good.
  fs::remove_all(install / "instal");
  publish("0.9", "KV2024-09.tar.gz", old_build, old_build);
  server_->page("index.html", version_text("0.9", "20/08/23", "20000"));
  device.keys({K_ENTER});
  INTER(0);
  EXPECT_EQ(last_box("|"),
            "A versão publicada 0.9 é anterior à desta instalação (1.00).|Ela não será baixada "
            "nem instalada.");
  EXPECT_FALSE(fs::exists(install / "instal"));
  EXPECT_EQ(RT().vars.find("KV_INSTALADOR"), nullptr);
  device.keys({K_ENTER});
  EXPECT_FALSE(BAIXARQ("0.9", 20000));
  EXPECT_FALSE(fs::exists(install / "instal"));
}

// A download stops at its limit (a setting, in megabytes): a build one byte past it is
// never written, one of the limit's size is taken.
TEST_F(UpdateCheck, DownloadPastItsLimitIsStopped) {
  EnvSetting limit{"KV_UPDATE_MAX_MB", "1"};
  const std::string too_big((1u << 20) + 1, 'g');
  publish("3.1.2", "KV2024-312.tar.gz", too_big, too_big);
  device.keys({'S', K_ENTER});  // confirm the download, the error box
  EXPECT_FALSE(BAIXARQ("3.1.2", 0));
  EXPECT_EQ(last_box("|"),
            "O arquivo da atualização passou do limite de 1 MB (KV_UPDATE_MAX_MB).|O download foi "
            "interrompido e nada foi gravado.");
  EXPECT_TRUE(fs::is_empty(install / "instal"));

  const std::string fits(1u << 20, 'g');
  publish("3.1.2", "KV2024-312.tar.gz", fits, fits);
  device.keys({'S', K_ENTER});  // confirm the download, the saved notice
  EXPECT_TRUE(BAIXARQ("3.1.2", 0)) << last_box("|");
  EXPECT_EQ(fs::file_size(install / "instal" / "KV2024-312.tar.gz"), fits.size());
}

TEST_F(UpdateCheck, SameBuildDateNeverOffersAnUpdate) {
  server_->page("index.html", version_text("9.9.9", text_value(var::CULTIMAVER), "1"));
  device.key(K_ENTER);
  INTER(1);
  EXPECT_EQ(last_box("|"), "Não existe atualização no momento!|Versão atual:9.9.9 de 11/07/24");
  // At start nothing is said at all.
  clear_box();
  INTER(0);
  EXPECT_EQ(last_box(), "");
}

TEST_F(UpdateCheck, PageWithoutVersionMarker) {
  server_->page("index.html", "<html>manutenção</html>");
  device.key(K_ENTER);
  INTER(1);
  EXPECT_EQ(last_box(), "Não houve leitura sobre a atualização!");
}

TEST_F(UpdateCheck, SelicRowsRefreshTheTableOnlyWhenSound) {
  ship_selic();
  auto rows = good_rows();
  server_->page("index.html",
                selic_block(rows) + version_text("1", text_value(var::CULTIMAVER), "1"));
  INTER(0);
  auto table = selic_table();
  ASSERT_EQ(table.size(), 12u);
  EXPECT_EQ(table[0].first, "202304");
  EXPECT_DOUBLE_EQ(table[11].second, 0.83);

  // A page with one bad row leaves the table as it was.
  rows[3] = {"202307", "55.0"};
  rows[0] = {"202304", "0.11"};
  server_->page("index.html",
                selic_block(rows) + version_text("1", text_value(var::CULTIMAVER), "1"));
  INTER(0);
  EXPECT_EQ(selic_table(), table);
}

TEST_F(UpdateCheck, UntrustedCertificateIsANetworkError) {
  EnvSetting no_ca("KV_UPDATE_CA", nullptr);
  server_->page("index.html", version_text("9.9.9", "01/01/25", "1"));
  put_value(var::VER_ATUAL, Value("S"));
  device.keys({K_ENTER, 'N'});
  INTER(0);
  EXPECT_EQ(last_box("|"), "Continua a fazer essa verificação sempre na entrada?");
  EXPECT_EQ(text_value(var::VER_ATUAL), "N");
  // The office record keeps it, so the check is off for every terminal.
  ASSERT_TRUE(ABERTURA(table::office_settings));
  areas.current()->go_top();
  EXPECT_EQ(areas.current()->get("VER_ATUAL").as_text(), "N");
  areas.close(table::office_settings);
}

// The cloud actions' probe and log-in against the stand-in of the service
// (tests/common/cloud_standin.py): the identification it needs, a host that does not
// answer, a refused log-in, and the token kept for the run.
class CloudProbe : public ShellTest {
 protected:
  fs::path service = root / "servico";
  std::unique_ptr<Standin> standin;
  void SetUp() override {
    fs::create_directories(service);
    standin = std::make_unique<Standin>(service.string());
    if (standin->port == 0) GTEST_SKIP() << "python3 or openssl is missing: no stand-in";
    put_value("CPFNUV", Value(std::string(11, ' ')));
    put_value("CNPJNUV", Value(std::string(14, ' ')));
  }
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const auto& r : standin->requests())
      out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    return out;
  }
};

TEST_F(CloudProbe, TheTokenNeedsTheAccountantsDocumentAndAnAnsweringHost) {
  // Neither CPF nor CNPJ: the notice, nothing asked of the service.
  CloudClient client(standin->settings());
  device.key(K_ENTER);
  EXPECT_EQ(TEM_INTER(client), "");
  EXPECT_EQ(last_box("|"),
            "Para o acesso completo da nuvem é necessário|"
            "cadastrar o CNPJ ou CPF do contador!");
  EXPECT_TRUE(standin->requests().empty());

  // A host that does not answer: the probe's message and a blank.
  put_value("CNPJNUV", Value(std::string("12345678000195")));
  CloudSettings gone = standin->settings();
  gone.base = "https://127.0.0.1:1";
  CloudClient lost(gone);
  device.key(K_ENTER);
  EXPECT_EQ(TEM_INTER(lost), " ");
  EXPECT_EQ(last_box("|"), "Erro no acesso a Nuvem. Tente depois!");
  EXPECT_TRUE(lost.token.empty());

  // The service refuses the program's account: its box, no token.
  CloudSettings wrong = standin->settings();
  wrong.password = "errada";
  CloudClient refused(wrong);
  device.key(K_ENTER);
  EXPECT_EQ(TEM_INTER(refused), "");
  EXPECT_EQ(last_box("|"), "Nimbora indisponível no momento");
  EXPECT_EQ(asked(),
            (std::vector<std::string>{"GET /", "GET /api/Home/anonymous", "POST /api/Home/login"}));

  // The CNPJ alone identifies the office: the probe, the log-in, the token kept; a second
  // action of the run asks nothing again.
  put_value("CTOKEN", Value(std::string(500, ' ')));
  EXPECT_EQ(TEM_INTER(client), "tok-42");
  EXPECT_EQ(text_value("CTOKEN"), "tok-42");
  EXPECT_EQ(client.token, "tok-42");
  EXPECT_EQ(asked().size(), 6u);
  EXPECT_EQ(TEM_INTER(client), "tok-42");
  EXPECT_EQ(asked().size(), 6u);
}

}  // namespace
}  // namespace kv
