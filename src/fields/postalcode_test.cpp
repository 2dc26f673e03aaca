// Tests of the postal-code look-up against a local HTTPS server the suite starts (its
// throw-away certificate trusted through the look-up's setting): the answer taken apart
// and converted, the taxpayer's address and an asset's property filled in, the district
// kept when the user says so, a postal code of a whole town, a code not found, and the
// failures that leave the address as it was.
#include "fields/postalcode.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <unistd.h>
#include <chrono>

#include <filesystem>
#include <memory>
#include <string>

#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "sys/https_test_server.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::EnvSetting;

// The service's answer, in Windows-1252 as the service sends it.
std::string answer(const std::string& code, const std::string& text_utf8, const std::string& uf,
                   const std::string& town_utf8, const std::string& type_utf8,
                   const std::string& street_utf8, const std::string& district_utf8) {
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<webservicecep><uf>" + uf +
         "</uf><cidade>" + cp1252(town_utf8) + "</cidade><bairro>" + cp1252(district_utf8) +
         "</bairro><tipo_logradouro>" + cp1252(type_utf8) + "</tipo_logradouro><logradouro>" +
         cp1252(street_utf8) + "</logradouro><resultado>" + code + "</resultado><resultado_txt>" +
         cp1252(text_utf8) + "</resultado_txt></webservicecep>";
}

TEST(PostalCodeAnswer, ElementsAreTakenApartAndConverted) {
  const auto parts = read_cep_answer(
      answer("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé - de 1 a 99", "Sé"));
  ASSERT_EQ(parts.size(), 7u);
  EXPECT_EQ(parts[0], "1");
  EXPECT_EQ(parts[1], "SP");
  EXPECT_EQ(parts[2], cp850("São Paulo"));
  EXPECT_EQ(parts[3], cp850("Praça"));
  EXPECT_EQ(parts[4], cp850("da Sé - de 1 a 99"));
  EXPECT_EQ(parts[5], cp850("Sé"));
  EXPECT_EQ(parts[6], "sucesso - cep completo");
  // Without a state or a municipality there is no answer.
  EXPECT_TRUE(read_cep_answer(answer("1", "x", "", "São Paulo", "", "", "")).empty());
  EXPECT_TRUE(read_cep_answer(answer("1", "x", "SP", "", "", "", "")).empty());
  EXPECT_TRUE(read_cep_answer("<html>erro</html>").empty());
}

// An answer crafted to reach the terminal and the tables: escape sequences, control and
// undefined bytes, texts far longer than their fields. Only printable text is kept, each
// element within its width.
TEST(PostalCodeAnswer, OnlyPrintableTextWithinEachWidthIsKept) {
  const std::string esc = "\x1b[2J\x1b]0;x\x07";
  std::string crafted = answer("1\x1b[5m", "sucesso\r\n" + std::string(200, 't'), " sp\x1b",
                               "Cam\tpi\x7fnas" + esc, "Rua\x01\x02" + std::string(40, 'r'),
                               "Direita\x1b[31m" + std::string(200, 'd'), "BAIRRO");
  // Bytes Windows-1252 leaves undefined, as they come over the wire.
  crafted.replace(crafted.find("BAIRRO"), 6,
                  "Centro\x81\x8d\x8f\x90\x9d" + esc + std::string(100, 'c'));
  const auto parts = read_cep_answer(crafted);
  ASSERT_EQ(parts.size(), 7u);
  const std::size_t widths[] = {2, 8, 30, 11, 72, 30, 60};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_LE(parts[i].size(), widths[i]) << i << ": " << parts[i];
    for (unsigned char c : parts[i]) EXPECT_GE(c, 0x20) << i << ": " << parts[i];
    EXPECT_EQ(parts[i].find('\x7f'), std::string::npos) << i;
  }
  EXPECT_EQ(parts[0], "1[");
  EXPECT_EQ(parts[1], "SP");
  EXPECT_EQ(parts[2], "Campinas[2J]0;x");
  EXPECT_EQ(parts[3], "Rua" + std::string(8, 'r'));
  EXPECT_TRUE(parts[4].starts_with("Direita[31m")) << parts[4];
  EXPECT_TRUE(parts[5].starts_with("Centro[2J]0;x")) << parts[5];
}

class PostalCode : public test::CellRules {
 protected:
  static inline fs::path base_;
  static inline std::unique_ptr<sys::testing::HttpsServer> server_;

  static void SetUpTestSuite() {
    base_ = fs::temp_directory_path() / ("kv-cep-" + std::to_string(::getpid()));
    fs::create_directories(base_);
    server_ = std::make_unique<sys::testing::HttpsServer>(base_);
  }
  static void TearDownTestSuite() {
    server_.reset();
    fs::remove_all(base_);
  }

  EnvSetting host_env{"KV_CEP_HOST", server_->host()};
  EnvSetting ca_env{"KV_CEP_CA", server_->cert.string()};

  void SetUp() override {
    if (server_->port == 0) GTEST_SKIP() << "python3 or openssl is missing: no local HTTPS server";
    put_value(var::LBUSCACEP, Value(true));
    put_value(var::VER_ATUAL, Value("S"));
    test::code_table_rows(*this, "TABMUNI", 64,
                          {{{"NOMEMUNI", Value(cp850("São Paulo"))},
                            {"UNIFED", Value("SP")},
                            {"NROMUNI", Value("7107")}}});
    test::code_table_rows(*this, "TAB_MUNI", 94, {});
    for (const char* name : {"UF", "MUNICIPIO", "TIPOEND", "ENDERECO", "BAIRRO", "CODMUNI"})
      put_value(name, Value("antes"));
  }
  void serve(const std::string& content) const { server_->page("web_cep.php", content); }
};

TEST_F(PostalCode, TaxpayersAddressIsFilledIn) {
  serve(
      answer("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé - de 1 a 99", "Sé"));
  clear_box();
  EXPECT_TRUE(BUSCA_CEP("01001000", 1, ""));
  EXPECT_EQ(last_box(), "");
  EXPECT_EQ(text_value(var::UF), "SP");
  EXPECT_EQ(text_value(var::MUNICIPIO), PADR("Sao Paulo", 30));
  EXPECT_EQ(text_value("TIPOEND"), PADR(cp850("Praça"), 11));
  EXPECT_EQ(text_value("ENDERECO"), PADR("da Se ", 37));  // cut before the range of numbers
  EXPECT_EQ(text_value(var::BAIRRO), PADR("Se", 20));
  EXPECT_EQ(text_value(var::CODMUNI), "7107");
}

TEST_F(PostalCode, DistrictTypedBeforeIsKeptWhenTheUserSaysSo) {
  serve(answer("1", "sucesso - cep completo", "SP", "São Paulo", "Rua", "Direita", "Sé"));
  struct Case {
    const char* current;
    int key;  // 0: no question
    const char* after;
  };
  for (const Case& c : {Case{"Centro Velho", 'N', "Centro Velho"}, Case{"Centro Velho", 'S', "Se"},
                        Case{"SE", 0, "Se"}}) {
    clear_box();
    if (c.key) device.keys({c.key});
    EXPECT_TRUE(BUSCA_CEP("01002000", 1, c.current));
    const std::string question = "O bairro achado Se está diferente do\r\ndo atual " +
                                 std::string(c.current) + ". Atualiza?";
    EXPECT_EQ(last_box(), c.key ? question : "") << c.current;
    EXPECT_EQ(ALLTRIM(text_value(var::BAIRRO)), c.after) << c.current;
  }
}

TEST_F(PostalCode, WholeTownAndNotFound) {
  serve(answer("2", "sucesso - cep único", "SP", "Campinas", "", "", ""));
  device.keys({K_ENTER});
  EXPECT_TRUE(BUSCA_CEP("13000000", 1, "antes"));
  EXPECT_EQ(last_box(),
            "       Cep único !!         \r\nSomente localizada a cidade e UF.\r\n"
            "Mantido o endereço anterior");
  EXPECT_EQ(ALLTRIM(text_value(var::MUNICIPIO)), "Campinas");
  EXPECT_EQ(text_value("ENDERECO"), "antes");  // the street typed before stays
  EXPECT_EQ(text_value(var::BAIRRO), "antes");

  serve(answer("0", "sucesso - cep não encontrado", "SP", "-", "", "", ""));
  put_value(var::MUNICIPIO, Value("antes"));
  device.keys({K_ENTER});
  EXPECT_TRUE(BUSCA_CEP("99999999", 1, ""));
  EXPECT_EQ(last_box(), " cep nao encontrado");
  EXPECT_EQ(text_value(var::MUNICIPIO), "antes");
}

TEST_F(PostalCode, PropertyOfAnAssetIsFilledIn) {
  serve(answer("1", "sucesso - cep completo", "SP", "São Paulo", "Rua", "Direita", "Sé"));
  EXPECT_TRUE(BUSCA_CEP("01002000", 2, ""));
  EXPECT_EQ(text_value("UFIMO"), "SP");
  EXPECT_EQ(ALLTRIM(text_value("MUNICIMO")), cp850("São Paulo"));  // the installation's name
  EXPECT_EQ(ALLTRIM(text_value("CODMIMO")), "7107");
  EXPECT_EQ(text_value("ENDEIMO"), PADR("Rua Direita", 30));
  EXPECT_EQ(text_value("BAIRIMO"), PADR("Se", 30));
  EXPECT_EQ(text_value("CEPIMO"), "01002000");
}

// Every failure is a box and leaves the address as it was; the field is still accepted.
TEST_F(PostalCode, FailuresLeaveTheAddressAsItWas) {
  serve("");
  struct Case {
    const char* cep;
    const char* message_start;
    bool accepted;  // false: the CEP keeps the cursor, to be completed
  };
  for (const Case& c :
       {Case{"", "CEP incompleto!", true}, Case{"0100100", "CEP incompleto!", false},
        Case{"0100100a", "CEP incompleto!", false},
        Case{"01001000", "Ocorreu um erro inesperado ao buscar esse CEP...", true}}) {
    clear_box();
    device.keys({K_ENTER});
    EXPECT_EQ(BUSCA_CEP(c.cep, 1, ""), c.accepted) << c.cep;
    EXPECT_TRUE(last_box().starts_with(c.message_start)) << c.cep << ": " << last_box();
    EXPECT_EQ(text_value(var::UF), "antes") << c.cep;
  }
  serve("<html>pagina</html>");
  device.keys({K_ENTER});
  EXPECT_TRUE(BUSCA_CEP("01001000", 1, ""));
  EXPECT_EQ(last_box(), "Problemas na busca do CEP!");
  // A server whose certificate is not trusted is not read.
  {
    EnvSetting untrusted{"KV_CEP_CA", ""};
    serve(answer("1", "sucesso - cep completo", "SP", "São Paulo", "Rua", "Direita", "Sé"));
    device.keys({K_ENTER});
    EXPECT_TRUE(BUSCA_CEP("01001000", 1, ""));
    EXPECT_TRUE(last_box().starts_with("Erro ")) << last_box();
    EXPECT_TRUE(last_box().ends_with(" na conexão ao buscar o CEP")) << last_box();
    EXPECT_EQ(text_value(var::UF), "antes");
  }
  // No look-up while the office has no internet access or the switch is off.
  for (const char* off : {"VER_ATUAL", "LBUSCACEP"}) {
    put_value(var::VER_ATUAL, Value(std::string(off) == "VER_ATUAL" ? "N" : "S"));
    put_value(var::LBUSCACEP, Value(std::string(off) != "LBUSCACEP"));
    clear_box();
    EXPECT_TRUE(BUSCA_CEP("01001000", 1, ""));
    EXPECT_EQ(last_box(), "") << off;
    EXPECT_EQ(text_value(var::UF), "antes") << off;
  }
}

// The capital-gain form (kind 3) takes the street type and street apart and passes no
// district, so nothing is asked; a whole-town code keeps what was typed before.
TEST_F(PostalCode, CapitalGainPropertyIsFilledIn) {
  serve(
      answer("1", "sucesso - cep completo", "SP", "São Paulo", "Rua", "Direita - de 1 a 9", "Sé"));
  put_value("BAIRIMO", Value("Outro bairro"));
  clear_box();
  EXPECT_TRUE(BUSCA_CEP("01002000", 3, ""));
  EXPECT_EQ(last_box(), "");
  EXPECT_EQ(text_value("UFIMO"), "SP");
  EXPECT_EQ(text_value("MUNICIMO"), PADR("Sao Paulo", 30));
  EXPECT_EQ(text_value("RUAIMO"), PADR("Rua", 11));
  EXPECT_EQ(text_value("ENDEIMO"), PADR("Direita ", 30));
  EXPECT_EQ(text_value("BAIRIMO"), PADR("Se", 20));

  serve(answer("2", "sucesso - cep único", "SP", "Campinas", "", "", ""));
  put_value("ENDEIMO", Value("antes"));
  device.keys({K_ENTER});
  EXPECT_TRUE(BUSCA_CEP("13000000", 3, ""));
  EXPECT_EQ(ALLTRIM(text_value("MUNICIMO")), "Campinas");
  EXPECT_EQ(text_value("ENDEIMO"), "antes");
}

// A service that accepts the connection and never answers ends within the time limit
// with the connection's box, and the field is accepted.
TEST_F(PostalCode, ASilentServiceEndsWithinTheTimeLimit) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  EnvSetting silent{"KV_CEP_HOST", "127.0.0.1:" + std::to_string(ntohs(a.sin_port))};
  EnvSetting limit{"KV_CEP_SEGUNDOS", "2"};
  device.keys({K_ENTER});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(BUSCA_CEP("01001000", 1, ""));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  EXPECT_TRUE(last_box().ends_with(" na conexão ao buscar o CEP")) << last_box();
  EXPECT_EQ(text_value(var::UF), "antes");
  ::close(listener);
}

// Without the service's host the look-up says so once and switches itself off; the
// CEP keeps the cursor after the box, and the next Enter accepts it as typed.
TEST_F(PostalCode, WithoutAHostTheLookUpSwitchesOff) {
  EnvSetting no_host{"KV_CEP_HOST", ""};
  device.keys({K_ENTER});
  EXPECT_FALSE(BUSCA_CEP("01001000", 1, ""));
  EXPECT_TRUE(last_box().starts_with("A busca do endereço pelo CEP não está configurada"))
      << last_box();
  EXPECT_FALSE(flag_value(var::LBUSCACEP));
  clear_box();
  EXPECT_TRUE(BUSCA_CEP("01001000", 1, ""));
  EXPECT_EQ(last_box(), "");
}

// A crafted answer fills the address with printable text cut to each field; a state that
// is none of the 27 federation units is refused and leaves the address as it was.
TEST_F(PostalCode, CraftedAnswerIsCleanedAndAnUnknownStateRefused) {
  serve(answer("1", "sucesso - cep completo", "SP", "S\x1b[2Jão Paulo",
               "Praça\x1b[0m" + std::string(30, 'p'), "Direita\x07" + std::string(60, 'x'),
               "S\x1bé\x0d\x0a" + std::string(40, 'b')));
  EXPECT_TRUE(BUSCA_CEP("01001000", 1, ""));
  const struct {
    const char* name;
    std::size_t width;
  } fields[] = {{"UF", 2}, {"MUNICIPIO", 30}, {"TIPOEND", 11}, {"ENDERECO", 37}, {"BAIRRO", 20}};
  for (const auto& f : fields) {
    const std::string v = text_value(f.name);
    EXPECT_EQ(v.size(), f.width) << f.name << ": " << v;
    for (unsigned char c : v) EXPECT_GE(c, 0x20) << f.name << ": " << v;
  }
  EXPECT_EQ(text_value(var::UF), "SP");
  EXPECT_EQ(text_value("ENDERECO"), "Direita" + std::string(30, 'x'));
  EXPECT_TRUE(text_value(var::BAIRRO).starts_with("Se" + std::string(17, 'b')))
      << text_value(var::BAIRRO);

  for (const char* uf : {"XX", "S\x1b", "1", "sp;"}) {
    for (const char* name : {"UF", "MUNICIPIO", "TIPOEND", "ENDERECO", "BAIRRO"})
      put_value(name, Value("antes"));
    serve(answer("1", "sucesso - cep completo", uf, "Campinas", "Rua", "Direita", "Centro"));
    device.keys({K_ENTER});
    EXPECT_TRUE(BUSCA_CEP("13000000", 1, ""));
    EXPECT_TRUE(last_box().starts_with("O serviço do CEP respondeu um estado desconhecido"))
        << uf << ": " << last_box();
    EXPECT_EQ(text_value(var::UF), "antes") << uf;
    EXPECT_EQ(text_value(var::MUNICIPIO), "antes") << uf;
    EXPECT_EQ(text_value("ENDERECO"), "antes") << uf;
  }
  // An asset's property takes no unknown state either.
  put_value("UFIMO", Value("antes"));
  serve(answer("1", "sucesso - cep completo", "ZZ", "Campinas", "Rua", "Direita", "Centro"));
  device.keys({K_ENTER});
  EXPECT_TRUE(BUSCA_CEP("13000000", 2, ""));
  EXPECT_EQ(text_value("UFIMO"), "antes");
}

}  // namespace
}  // namespace kv
