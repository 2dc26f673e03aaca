// The office's registration typed into its form and sent to a stand-in of the cloud
// service on the loopback (tests/common/cloud_standin.py): the checks in their order,
// a creation, an update with differences, no token and a transmission failure; what is
// stored is read back from the office record.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "office/cloud.h"
#include "office/cloud_test_support.h"
#include "office/office_test_support.h"
#include "rt/date.h"
#include "rt/named.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/secretstore.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/window.h"

namespace kv {
namespace {

using json = nlohmann::ordered_json;

// A scripted key read by the form after a box was closed: the box's text is kept and the
// key dropped.
constexpr int kShot = K_F12;

struct Registration : testing::OfficeFixture {
  std::filesystem::path service = root / "servico";
  std::unique_ptr<Standin> standin;
  std::vector<std::string> shots;

  Registration() {
    std::filesystem::create_directories(service);
    standin = std::make_unique<Standin>(service.string());
    term.set_after_key_hook([this](int key) {
      if (key == kShot) {
        shots.push_back(last());
        return 0;
      }
      return NAFTERINKEY(key);
    });
    fill("Contabil Aurora", "12345678000195", "11144477735", "gerente01", "of@x.com", 1);
    put_value("CCT2", Value(std::string(50, ' ')));
    put_value("IDUSER", Value(0.0));
    for (const char* n : {"DDDCONT", "DDDZAP"}) put_value(n, Value(std::string("11")));
    for (const char* n : {"TELCONT", "ZAPCONT"}) put_value(n, Value(std::string("33334444 ")));
  }
  void fill(const std::string& company, const std::string& cnpj, const std::string& cpf,
            const std::string& user, const std::string& email, int holder) {
    put_value("CONTANUV", Value(PADR(company, 80)));
    put_value("CNPJNUV", Value(PADR(cnpj, 14)));
    put_value("CPFNUV", Value(PADR(cpf, 11)));
    put_value("GERENTE", Value(PADR(user, 50)));
    put_value("EMAILNUV", Value(PADR(email, 80)));
    put_value("PROCUR", Value(double(holder)));
  }
  // The form is passed with Enter through its eleven inputs, the password typed on the
  // fifth; the form comes back and Esc leaves it.
  void type_password(const std::string& password) {
    device.keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});
    device.type(password);
    for (int i = 0; i < 7; ++i) device.key(K_ENTER);
    device.key(K_ESC);
  }
  std::string last() const { return RT().vars.get("CTEXT1").as_text(); }
  bool seen(const std::string& text) const {
    for (const std::string& s : shots)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  std::string stored(const char* name) {
    EXPECT_TRUE(ABERTURA(table::office_settings));
    dbf::Table* t = areas.at(table::office_settings);
    EXPECT_NE(t, nullptr);
    std::string v;
    if (t) {
      const Value value = t->get(name);
      v = value.is_number() ? std::to_string(long(value.as_number())) : ALLTRIM(value.as_text());
    }
    areas.close(table::office_settings);
    return v;
  }
};

TEST_F(Registration, ChecksInTheirOrderReturnToTheForm) {
  ASSERT_GT(standin->port, 0);
  struct Case {
    const char* why;
    std::string company, cnpj, cpf, user, email, password;
    int holder;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no document", "Aurora", "", "", "gerente01", "of@x.com", "senha1234", 0,
       "Preencha o CNPJ da Empresa ou CPF do contador!"},
      {"no user", "Aurora", "12345678000195", "", "", "of@x.com", "senha1234", 0,
       "Preencha o nome do Gerente!"},
      {"user of 7", "Aurora", "12345678000195", "", "gerente", "of@x.com", "senha1234", 0,
       "O nome do Gerente deve ter no m"},
      {"no password", "Aurora", "12345678000195", "", "gerente01", "of@x.com", "", 0,
       "Preencha a senha!"},
      {"no e-mail", "Aurora", "", "11144477735", "gerente01", "", "senha1234", 0,
       "Preencha o E-mail!"},
      {"holder 3", "Aurora", "12345678000195", "", "gerente01", "of@x.com", "senha1234", 3,
       "Use 2 para procura"},
      {"password of 7", "Aurora", "12345678000195", "", "gerente01", "of@x.com", "senha12", 0,
       "A senha deve ter no m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    shots.clear();
    fill(c.company, c.cnpj, c.cpf, c.user, c.email, c.holder);
    // Without a document the connection's notice comes before the form.
    if (c.cnpj.empty() && c.cpf.empty()) device.key(K_ENTER);
    type_password(c.password);
    // The box closed, back in the form: the company cleared, then the question to leave
    // answered no.
    device.keys({K_ENTER, kShot, K_CTRL_Y, K_ENTER, K_ESC});
    device.type("N");
    CloudClient client(standin->settings());
    EXPECT_FALSE(register_office(client));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NE(shots[0].find(c.message), std::string::npos) << shots[0];
    EXPECT_NE(last().find("(S) Preencha o nome da Empresa!"), std::string::npos) << last();
  }
  // The connection was taken as each registration started, and nothing was looked up
  // or sent.
  std::set<std::string> asked;
  for (const json& r : standin->requests()) asked.insert(r["path"].get<std::string>());
  EXPECT_EQ(asked, (std::set<std::string>{"/", "/api/Home/anonymous", "/api/Home/login"}));
}

TEST_F(Registration, CreatedThenUpdatedWithItsDifferences) {
  ASSERT_GT(standin->port, 0);
  // The e-mail's remember flag shares the office record and keeps its own meaning.
  put_value("MEMORIZ", Value("S"));
  ASSERT_TRUE(store_office_settings({"MEMORIZ"}));
  CloudClient client(standin->settings());
  // An office the service does not know: created.
  fill("Contabil Nova", "", "11144477735", "gerente02", "nova@x.com", 2);
  type_password("senha-nova-1");
  device.key(K_ENTER);
  EXPECT_TRUE(register_office(client));
  EXPECT_EQ(last(), "Cadastro Criado na nuvem");
  const std::vector<json> r = standin->requests();
  // The probe and the token, the look-up, the creation, the look-up of the new id.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0]["path"], "/");
  EXPECT_EQ(r[3]["path"], "/api/Home/11144477735");
  EXPECT_EQ(r[4]["path"], "/api/Contbl/Incluir");
  EXPECT_EQ(r[5]["path"], "/api/Home/11144477735");
  const json created = json::parse(r[4]["body"].get<std::string>());
  EXPECT_EQ(created["upasswd"], "senha-nova-1");
  EXPECT_EQ(created["unome"], "Contabil Nova");
  EXPECT_EQ(created["ucProc"], "2");
  EXPECT_EQ(stored("CONTANUV"), "Contabil Nova");
  EXPECT_EQ(stored("NUVEMOK"), "S");
  EXPECT_EQ(stored("IDUSER"), "501");
  EXPECT_EQ(stored("GERENTE"), "gerente02");
  // The password is kept protected, never in the clear.
  EXPECT_NE(stored("CCT2"), "senha-nova-1");
  EXPECT_EQ(*load_secret(text_value("CCT2")), "senha-nova-1");

  // The office the service knows (id 77): its differences are listed and sent.
  // Declined first: nothing sent, the question lists what differs.
  fill("Contabil Aurora", "12345678000195", "", "gerente01", "of@x.com", 1);
  const std::size_t before = standin->requests().size();
  device.key(K_ESC);
  device.type("N");
  EXPECT_FALSE(register_office(client));
  const std::string question = last();
  EXPECT_NE(question.find("Contabil Aurora <> "), std::string::npos) << question;
  EXPECT_NE(question.find("1133334444 <> "), std::string::npos) << question;
  EXPECT_NE(question.find("Procurador diferente 1 <> "), std::string::npos) << question;
  EXPECT_EQ(question.find("gerente01 <>"), std::string::npos) << question;
  EXPECT_EQ(question.find("of@x.com <>"), std::string::npos) << question;
  EXPECT_NE(question.find("Atualiza?"), std::string::npos) << question;
  EXPECT_EQ(standin->requests().size(), before + 1);  // the look-up only
  // Kept as not in step with the service, in its own field.
  EXPECT_EQ(stored("NUVEMOK"), "N");
  EXPECT_EQ(stored("MEMORIZ"), "S");
  // Accepted: sent with the service's id, the password never changed from here.
  device.key(K_ESC);
  device.type("S");
  device.key(K_ENTER);
  EXPECT_TRUE(register_office(client));
  EXPECT_EQ(last(), "Cadastro Atualizado na nuvem");
  const json update = standin->requests().back();
  EXPECT_EQ(update["path"], "/api/Contbl/Atualiza");
  const json body = json::parse(update["body"].get<std::string>());
  EXPECT_EQ(body["iduser"], 77);
  EXPECT_EQ(body["upasswd"], "XX");
  EXPECT_EQ(stored("IDUSER"), "77");
  EXPECT_EQ(stored("NUVEMOK"), "S");
  EXPECT_EQ(stored("MEMORIZ"), "S");
}

TEST_F(Registration, WithoutTokenOrTransmissionTheRegistrationIsKeptHere) {
  ASSERT_GT(standin->port, 0);
  // The service refuses the program's account: no token, kept outside the cloud.
  CloudSettings wrong = standin->settings();
  wrong.password = "errada";
  CloudClient refused(wrong);
  refused.tell = [](const MessageText&, bool) {};
  fill("Contabil Aurora", "12345678000195", "", "gerente01", "of@x.com", 1);
  type_password("senha-aurora");
  device.key(K_ENTER);
  EXPECT_TRUE(register_office(refused));
  EXPECT_NE(last().find("conferir o cadastro"), std::string::npos) << last();
  EXPECT_EQ(stored("GERENTE"), "gerente01");
  // The probe, the login as the registration started and once more after the form, and
  // nothing else.
  EXPECT_EQ(standin->requests().size(), 5u);

  // A token but a service that cannot be reached: the transmission message, kept here.
  CloudSettings gone = standin->settings();
  gone.base = "https://127.0.0.1:1";
  CloudClient lost(gone);
  lost.token = "tok-42";
  lost.tell = [](const MessageText&, bool) {};
  fill("Contabil Outra", "12345678000195", "", "gerente01", "of@x.com", 1);
  device.keys({K_ESC, K_ENTER});
  EXPECT_FALSE(register_office(lost));
  EXPECT_NE(last().find("Problemas na transmis"), std::string::npos) << last();
  EXPECT_EQ(stored("CONTANUV"), "Contabil Outra");
}

TEST_F(Registration, MarkedClientsAreCheckedThenCreatedOrUpdated) {
  ASSERT_GT(standin->port, 0);
  put_value("IDUSER", Value(77.0));
  auto row = [](const char* birth, const char* mark) {
    dbf::RowWrite r;
    r.set("NASCIMENTO", Value(STOD(birth))).set("IMPRE", Value(std::string(mark)));
    r.set("EMAIL", Value(std::string("ana@x.com")));
    return r;
  };
  // Known to the service (updated), new to it (created), without a birth date (skipped
  // before any request: the service would fail its look-up), and one not marked.
  register_taxpayer(taxpayer, "11144477735", "ANA", row("19800102", "S"));
  register_taxpayer(taxpayer, "52998224725", "BRUNO", row("19700315", "S"));
  register_taxpayer(taxpayer, "39053344705", "CARLA", row("", "S"));
  register_taxpayer(taxpayer, "87748248800", "DANIEL", row("19900101", " "));
  CatalogueTable reg(9);
  ASSERT_TRUE(reg);
  CloudClient client(standin->settings());
  // The confirm, the portal passwords declined, the missing birth date's box, the count,
  // the new client's first password.
  device.type("S");
  device.type("N");
  device.keys({K_ENTER, K_ENTER, K_ENTER});
  EXPECT_EQ(send_marked_clients(client, *reg), 2);

  std::vector<std::string> asked;
  json created, updated;
  for (const json& r : standin->requests()) {
    asked.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
    if (r["path"] == "/api/Contbl/Cliente/Incluir")
      created = json::parse(r["body"].get<std::string>());
    if (r["path"] == "/api/Contbl/Cliente/Alterar")
      updated = json::parse(r["body"].get<std::string>());
  }
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "GET /api/Home/anonymous", "POST /api/Home/login",
                       "GET /api/Contbl/Cliente/11144477735", "PUT /api/Contbl/Cliente/Alterar",
                       "GET /api/Contbl/Cliente/52998224725", "POST /api/Contbl/Cliente/Incluir"}));
  EXPECT_EQ(updated["IdCli"], 9);
  EXPECT_EQ(updated["idCnt"], "77");
  EXPECT_EQ(updated["ccNome"], "ANA");
  EXPECT_EQ(updated["ccdatain"], "1980-01-02");
  EXPECT_EQ(created["IdCli"], 0);
  EXPECT_EQ(created["ccCpf"], "52998224725");
  EXPECT_EQ(created["ccdatain"], "1970-03-15");
  EXPECT_EQ(created["ccdgose"], "");
  // The first password told once, and kept protected with the new client alone.
  const std::string password = created["ccPass"].get<std::string>();
  EXPECT_EQ(password.size(), 12u);
  EXPECT_NE(last().find(cp1252("529.982.247-25 BRUNO: ") + password), std::string::npos) << last();
  ASSERT_TRUE(seek_found(*reg, Value(std::string("52998224725"))));
  const std::string kept = TRIM(reg->get("SENNUV").as_text());
  EXPECT_EQ(kept.find(password), std::string::npos);
  EXPECT_EQ(load_secret(kept).value(), password);
  ASSERT_TRUE(seek_found(*reg, Value(std::string("11144477735"))));
  EXPECT_EQ(TRIM(reg->get("SENNUV").as_text()), "");
}

// An office record still in the layout before the cloud flag (its upgrade refused while
// another station held it): the registration is stored all the same, and the flag holds
// for the run.
TEST_F(Registration, AnOlderOfficeRecordKeepsTheRegistration) {
  areas.close_all();
  const std::filesystem::path file = program / "DEFINE.DBF";
  std::filesystem::remove(file);
  std::vector<dbf::FieldDef> fields;
  for (const auto& f : table_structure(table::office_settings)->fields)
    if (std::string_view(f.name) != "NUVEMOK") fields.push_back(f);
  dbf::Error error;
  ASSERT_TRUE(dbf::Table::create(file.string(), fields, error)) << error.message;
  {
    auto t = dbf::Table::open(file.string(), dbf::Mode::exclusive, error);
    ASSERT_TRUE(t && t->append_blank() && t->put("MEMORIZ", Value("S")) && t->commit());
  }
  put_value("CONTANUV", Value(PADR("Contabil Antiga", 80)));
  put_value("CCT2", Value(std::string("senha-antiga")));
  EXPECT_TRUE(SALVACAD("N"));
  EXPECT_EQ(stored("CONTANUV"), "Contabil Antiga");
  EXPECT_EQ(stored("MEMORIZ"), "S");
  EXPECT_EQ(text_value("NUVEMOK"), "N");
  EXPECT_EQ(last_box(), "");
}

TEST_F(Registration, NobodyMarkedOrNoAccountSendsNothing) {
  ASSERT_GT(standin->port, 0);
  dbf::RowWrite marked;
  marked.set("NASCIMENTO", Value(STOD("19800102"))).set("IMPRE", Value(std::string("S")));
  register_taxpayer(taxpayer, "11144477735", "ANA");
  CloudClient client(standin->settings());
  // Nobody marked: the message, nothing asked.
  {
    CatalogueTable reg(9);
    ASSERT_TRUE(reg);
    device.key(K_ENTER);
    EXPECT_EQ(send_marked_clients(client, *reg), 0);
    EXPECT_NE(last().find("Nenhum contribuinte foi marcado para o envio a nuvem."),
              std::string::npos);
  }
  // One marked but the office's account not known on the service (no id yet): told,
  // and no client goes to an account of nobody.
  register_taxpayer(taxpayer, "41234567822", "CARLA", marked);
  CatalogueTable reg(9);
  ASSERT_TRUE(reg);
  device.key(K_ENTER);
  EXPECT_EQ(send_marked_clients(client, *reg), 0);
  EXPECT_EQ(last(), cp1252("O cadastro do escritório ainda não está na Nuvem.\r\n"
                           "Faça antes o Cadastro Gerenciador."));
  EXPECT_TRUE(standin->requests().empty());
}

}  // namespace
}  // namespace kv
