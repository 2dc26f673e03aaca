// The cloud client against a stand-in of the service on the loopback
// (tests/common/cloud_standin.py), which records every request: the token steps, both
// look-ups, the creation and update bodies, null keys, error statuses, a name holding a
// double quote and the time limit.
#include "office/cloud.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "office/cloud_test_support.h"
#include "rt/text.h"
#include "sys/test_support.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

using json = nlohmann::ordered_json;

struct Told {
  std::vector<std::string> lines;
};

CloudClient client_of(const Standin& s, Told& told, bool portal = false) {
  CloudClient c(s.settings());
  c.tell = [&told](const MessageText& text, bool) {
    for (const std::string& l : text.lines()) told.lines.push_back(l);
  };
  c.confirm_portal_passwords = [portal] { return portal; };
  return c;
}

OfficeRegistration office() {
  OfficeRegistration o;
  o.company = cp850("Contábil \"Aurora\" Ltda");
  o.cnpj = "12345678000195";
  o.cpf = "11144477735";
  o.manager = "gerente01";
  o.password = "segredo-da-conta";
  o.email = "of@x.com";
  o.ddd = "11", o.phone = "33334444", o.ddd_zap = "11", o.zap = "999998888";
  o.holder = 1;
  o.user_id = 77;
  return o;
}

TEST(Cloud, TokenLookUpsAndRegistrationsAsTheServiceReceivesThem) {
  test::TestScreen screen;
  sys::testing::TempFolder tmp;
  Standin s(tmp.path());
  ASSERT_GT(s.port, 0);
  Told told;
  CloudClient c = client_of(s, told);
  const OfficeRegistration o = office();

  EXPECT_EQ(c.BUSCAID(1, o),
            R"({"iduser": 77, "uusuario": "gerente01", "unome": null, "uemail": " of@x.com "})");
  EXPECT_EQ(c.token, "tok-42");
  // Numbers as text, strings trimmed, a null key keeps its value.
  c.account[3].second = "antes";
  (void)c.BUSCAID(1, o);
  EXPECT_EQ(c.account[0].second, "77");
  EXPECT_EQ(c.account[1].second, "gerente01");
  EXPECT_EQ(c.account[3].second, "antes");
  EXPECT_EQ(c.account[4].second, "of@x.com");

  c.client[6].second = "antigo";
  c.client[3].second = "e@antigo";
  EXPECT_NE(c.BUSCAID(2, o, "11144477735"), "NOK");
  EXPECT_EQ(c.client[0].second, "9");
  EXPECT_EQ(c.client[6].second, "ANA");
  EXPECT_EQ(c.client[3].second, "e@antigo");
  EXPECT_EQ(c.BUSCAID(2, o, "52998224725"), "204");
  EXPECT_TRUE(told.lines.empty());
  EXPECT_EQ(c.BUSCAID(2, o, "39053344705"), "NOK");
  ASSERT_EQ(told.lines.size(), 3u);
  EXPECT_EQ(told.lines[1], "Erro:500");
  EXPECT_EQ(told.lines[2], "Status:falha interna");

  EXPECT_TRUE(c.ENVCAD(3, o));
  EXPECT_TRUE(c.ENVCAD(2, o));
  ClientData ana{.cpf = "11144477735",
                 .email = "ana@x.com",
                 .ddd = "11",
                 .phone = "5555",
                 .name = "ANA",
                 .ddd_cell = "11",
                 .cell = "98888",
                 .birth = "19800102",
                 .validity = "",
                 .portal_password = "gov-secreta",
                 .powers = "S",
                 .benefit = "123"};
  c.client_id = 9;
  EXPECT_TRUE(c.ENVCAD(7, o, &ana));
  EXPECT_TRUE(c.ENVCAD(6, o, &ana));

  const std::vector<json> r = s.requests();
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[0]["method"], "GET");
  EXPECT_EQ(r[0]["path"], "/api/Home/anonymous");
  EXPECT_EQ(r[1]["path"], "/api/Home/login");
  EXPECT_EQ(r[1]["body"], R"({"username":"k1234servico","password":"Senha16CaracterX"})");
  EXPECT_EQ(r[1]["auth"], "Bearer ");
  EXPECT_EQ(r[2]["path"], "/api/Home/12345678000195");
  // The service account goes in the login only.
  EXPECT_EQ(r[2]["body"], "");
  EXPECT_EQ(r[2]["auth"], "Bearer tok-42");
  EXPECT_EQ(r[2]["type"], "application/json;charset=UTF-8");
  EXPECT_EQ(r[2]["cache"], "max-age=0,no-cache,no-store");
  const json& create = r[r.size() - 4];
  const json& update = r[r.size() - 3];
  ASSERT_EQ(create["path"], "/api/Contbl/Incluir");
  EXPECT_EQ(create["method"], "POST");
  const json created = json::parse(create["body"].get<std::string>());
  // The quote in the company's name stays inside its value.
  EXPECT_EQ(
      created.dump(),
      R"({"iduser":0,"uusuario":"gerente01","upasswd":"segredo-da-conta",)"
      R"("unome":"Contábil \"Aurora\" Ltda","uemail":"of@x.com","ufone":"1133334444",)"
      R"("ucpf":"11144477735","ucnpj":"12345678000195","uwatsup":"11999998888","ucProc":"1"})");
  ASSERT_EQ(update["path"], "/api/Contbl/Atualiza");
  EXPECT_EQ(update["method"], "PUT");
  const json updated = json::parse(update["body"].get<std::string>());
  EXPECT_EQ(updated["iduser"], 77);
  EXPECT_EQ(updated["upasswd"], "XX");

  const json cnew = json::parse(r[r.size() - 2]["body"].get<std::string>());
  EXPECT_EQ(r[r.size() - 2]["path"], "/api/Contbl/Cliente/Incluir");
  std::vector<std::string> keys;
  for (auto& [k, v] : cnew.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"IdCli", "idCnt", "ccCpf", "ccEmail", "ccDFone",
                                            "ccPass", "ccNome", "ccwatsup", "ccdatain", "ccdataou",
                                            "ccdgoac", "ccdgose", "cOcorr", "cFreq", "cDProc",
                                            "cDPval", "cProc", "cOcorrDt", "cBeneft"}));
  EXPECT_EQ(cnew["IdCli"], 0);
  EXPECT_EQ(cnew["cFreq"], 10);
  EXPECT_EQ(cnew["ccdatain"], "1980-01-02");
  // The first password is random, never the birth date; the portal password was not
  // confirmed, so it stays out.
  EXPECT_EQ(cnew["ccPass"].get<std::string>().size(), 12u);
  EXPECT_EQ(cnew["ccPass"].get<std::string>().find("1980"), std::string::npos);
  EXPECT_EQ(cnew["ccdgose"], "");
  // No validity date: today's date in the three dates and at the start of cOcorrDt.
  const std::string today = cnew["ccdataou"];
  EXPECT_EQ(today.size(), 10u);
  EXPECT_EQ(cnew["cDProc"], today);
  EXPECT_EQ(cnew["cDPval"], today);
  EXPECT_EQ(cnew["cOcorrDt"].get<std::string>().substr(0, 10), today);
  EXPECT_EQ(cnew["cOcorrDt"].get<std::string>().size(), 18u);
  const json cupd = json::parse(r.back()["body"].get<std::string>());
  EXPECT_EQ(r.back()["path"], "/api/Contbl/Cliente/Alterar");
  EXPECT_EQ(r.back()["method"], "PUT");
  EXPECT_EQ(cupd["IdCli"], 9);
  EXPECT_EQ(cupd["ccPass"], "XX");
}

// The service says "not found" in three ways: a 200 whose body is "204" (its own way),
// the status 204 and the status 404. Each is a "204" to the callers, with nothing told
// and the record left as it was.
TEST(Cloud, EveryFormOfNotFoundIsNotFound) {
  test::TestScreen screen;
  sys::testing::TempFolder tmp;
  Standin s(tmp.path());
  ASSERT_GT(s.port, 0);
  Told told;
  CloudClient c = client_of(s, told);
  OfficeRegistration o = office();
  for (const char* cpf : {"52998224725", "41234567822", "12345678909"}) {
    c.client[6].second = "antes";
    EXPECT_EQ(c.BUSCAID(2, o, cpf), "204") << cpf;
    EXPECT_EQ(c.client[6].second, "antes") << cpf;
  }
  // The account of a document the service does not know: a 200 with "204" as well.
  o.cnpj = "11222333000181";
  EXPECT_EQ(c.BUSCAID(1, o), "204");
  EXPECT_TRUE(told.lines.empty()) << told.lines.front();
}

TEST(Cloud, RefusalsFailuresAndTheTimeLimit) {
  test::TestScreen screen;
  sys::testing::TempFolder tmp;
  Standin s(tmp.path());
  ASSERT_GT(s.port, 0);
  Told told;
  // A wrong service account: the service's error reply gives no token.
  CloudSettings wrong = s.settings();
  wrong.password = "errada";
  CloudClient bad(wrong);
  bad.tell = [&told](const MessageText& t, bool) { told.lines.push_back(t.lines().at(0)); };
  EXPECT_EQ(bad.BUSCATOKEN(), "");
  ASSERT_EQ(told.lines.size(), 1u);
  EXPECT_EQ(told.lines[0], cp1252("Nimbora indisponível no momento"));
  EXPECT_EQ(bad.BUSCAID(1, office()), "NOK");

  // A service that refuses a registration: false.
  told.lines.clear();
  CloudClient c = client_of(s, told, true);
  OfficeRegistration o = office();
  o.company = "RECUSA";
  EXPECT_FALSE(c.ENVCAD(3, o));
  // With the portal passwords confirmed they go, once asked.
  ClientData bob;
  bob.cpf = "52998224725", bob.birth = "19700101", bob.validity = "20250131";
  bob.portal_password = "gov-1";
  EXPECT_TRUE(c.ENVCAD(7, o, &bob));
  const json sent = json::parse(s.requests().back()["body"].get<std::string>());
  EXPECT_EQ(sent["ccdgose"], "gov-1");
  EXPECT_EQ(sent["ccdataou"], "2025-01-31");

  // A server that says nothing ends within the time limit, with a message.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(c.MANDANUVEM("GET", {}, s.settings().base + "/api/lento", nullptr), "NOK");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  // An address that is not https is refused.
  EXPECT_EQ(
      c.MANDANUVEM("GET", {}, "http://127.0.0.1:" + std::to_string(s.port) + "/api/Home/anonymous",
                   nullptr),
      "NOK");
  EXPECT_FALSE(told.lines.empty());
}

}  // namespace
}  // namespace kv
