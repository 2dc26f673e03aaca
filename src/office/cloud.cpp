// The cloud service's REST client (see cloud.h). Replies are judged by their status:
// 200 with a body is an answer, 204 and 404 say that no such record exists, and so does
// a 200 whose body is the text "204" (the service's own way of saying it); anything
// else is a failure told in a box. Records sent and read keep their keys' order.
#include "office/cloud.h"

#include <sodium.h>

#include <cctype>
#include <ctime>
#include <nlohmann/json.hpp>

#include "dbf/table.h"
#include "fields/identification.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/secretstore.h"
#include "sys/environment.h"
#include "sys/http.h"
#include "term/terminal.h"
#include "toolkit/tkstate.h"
#include "toolkit/transliteration.h"

namespace kv {
namespace {

using json = nlohmann::ordered_json;

// Each value starts empty. The list given here fixes which keys a record has and their order,
// since set() and the look-ups only change values of keys already present.
CloudRecord with_keys(std::initializer_list<const char*> keys) {
  CloudRecord r;
  for (const char* k : keys) r.emplace_back(k, std::string());
  return r;
}

// A key the record does not hold is passed over without a word, so a new field must first be added
// to account_record() or client_record().
void set(CloudRecord& r, std::string_view key, std::string value) {
  for (auto& [k, v] : r)
    if (k == key) v = std::move(value);
}

bool digits_only(std::string_view s) {
  // Empty text counts as no number, which keeps std::stol and std::stoll from being called on it.
  if (s.empty()) return false;
  // The bytes are taken as unsigned because isdigit is undefined for negative values, which
  // accented letters could give.
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

// "yyyymmdd" as "yyyy-mm-dd".
std::string dashed(const std::string& ymd) {
  // Only the length is checked: "20240315" gives "2024-03-15", and an empty date stays empty.
  if (ymd.size() != 8) return {};
  return ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2);
}

// Padding is trimmed before the conversion; JSON text has to be UTF-8, while the program's texts
// are in code page 850.
std::string u8(std::string_view cp850_text) { return utf8_from_cp850(ALLTRIM(cp850_text)); }

// A first password for a client on the service: random letters and digits.
std::string random_password() {
  // The alphabet leaves out I, O, l, 0 and 1, which are easily mistaken for one another when a
  // password is read out or copied.
  static const char k[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  if (sodium_init() < 0) return {};
  std::string p;
  // sizeof k counts the closing zero byte, hence the - 1: 57 characters, indexes 0 to 56, each
  // equally likely.
  for (int i = 0; i < 12; ++i) p += k[randombytes_uniform(sizeof k - 1)];
  return p;
}

// The setting is in whole seconds but the fallback is already in milliseconds: "15" gives 15000,
// while an empty text, "-5" or "15s" gives the fallback unchanged.
long milliseconds(const char* name, long fallback) {
  const std::string t = sys::environment_setting(name);
  if (!digits_only(t)) return fallback;
  return std::stol(t) * 1000;
}

// A column the table lacks reads as empty text, so a register in a layout without it can still be
// used.
std::string field_text(const dbf::Table& t, std::string_view name) {
  return t.field_index(name) >= 0 ? t.get(name).as_text() : std::string();
}
std::string field_date(const dbf::Table& t, std::string_view name) {
  if (t.field_index(name) < 0) return {};
  const Value v = t.get(name);
  return v.is_date() && !v.as_date().empty() ? DTOS(v.as_date()) : std::string();
}

// False also when the office table could not be opened, so SALVACAD then leaves the flag's field
// alone.
bool office_record_has(std::string_view field) {
  CatalogueTable office(43, CatalogueTable::keep_if_open);
  return office && office->field_index(field) >= 0;
}

}  // namespace

CloudRecord account_record() {
  return with_keys({"iduser", "uusuario", "upasswd", "unome", "uemail", "ufone", "ucpf", "ucnpj",
                    "uwatsup", "ucProc"});
}

CloudRecord client_record() {
  return with_keys({"IdCli", "idCnt", "ccCpf", "ccEmail", "ccDFone", "ccPass", "ccNome", "ccwatsup",
                    "ccdatain", "ccdataou", "ccdgoac", "ccdgose", "cOcorr", "cFreq", "cDProc",
                    "cDPval", "cProc", "cOcorrDt", "cBeneft"});
}

CloudSettings CloudSettings::from_environment() {
  CloudSettings s;
  s.base = sys::environment_setting("KV_NUVEM_API");
  s.site = sys::environment_setting("KV_NUVEM_SITE");
  s.user = sys::environment_setting("KV_NUVEM_USUARIO");
  s.password = sys::environment_setting("KV_NUVEM_SENHA");
  s.ca_file = sys::environment_setting("KV_NUVEM_CA");
  s.connect_timeout_ms = milliseconds("KV_NUVEM_CONEXAO_SEGUNDOS", 20000);
  s.timeout_ms = milliseconds("KV_NUVEM_SEGUNDOS", 60000);
  return s;
}

// The password stays empty when CCT2 cannot be turned back into its plain text; send_registration
// replaces it with the one typed in the form.
OfficeRegistration OfficeRegistration::from_settings() {
  OfficeRegistration o;
  o.company = text_value("CONTANUV");
  o.cnpj = ALLTRIM(text_value(var::CNPJNUV));
  o.cpf = ALLTRIM(text_value(var::CPFNUV));
  o.manager = text_value("GERENTE");
  if (const auto p = load_secret(text_value("CCT2")); p) o.password = *p;
  o.email = text_value("EMAILNUV");
  o.ddd = text_value("DDDCONT");
  o.phone = text_value(var::TELCONT);
  o.ddd_zap = text_value("DDDZAP");
  o.zap = text_value("ZAPCONT");
  o.holder = int_value("PROCUR");
  o.user_id = static_cast<long>(number_value("IDUSER"));
  return o;
}

// Reads the table's current row, so the caller must have found the taxpayer first, as
// send_marked_clients does with its seek.
ClientData ClientData::from_register(const dbf::Table& m) {
  ClientData c;
  c.cpf = ALLTRIM(field_text(m, "CPF"));
  c.email = field_text(m, "EMAIL");
  c.ddd = field_text(m, "DDDTEL");
  c.phone = field_text(m, "TELEFO");
  c.name = field_text(m, "NOMECONTR");
  c.ddd_cell = field_text(m, "DDDFAX");
  c.cell = field_text(m, "TELCELU");
  c.birth = field_date(m, "NASCIMENTO");
  c.validity = field_date(m, "VALIDSENA");
  if (const auto p = load_secret(field_text(m, "SENGOV")); p) c.portal_password = *p;
  c.powers = field_text(m, "PROCOK");
  c.benefit = field_text(m, "NROBEN1");
  return c;
}

// Both questions to the user are public function members set here to message boxes; a caller can
// replace them after construction.
CloudClient::CloudClient(CloudSettings settings) : settings_(std::move(settings)) {
  tell = [](const MessageText& text, bool error) { AVISOSN(text, error ? AV_ERROR : AV_INFO); };
  confirm_portal_passwords = [] {
    return AVISOSN(cp1252("Enviar também as senhas do portal (e-CAC) dos clientes para a "
                          "Nimbora?"),
                   AV_YESNO) == "S";
  };
}

std::string CloudClient::MANDANUVEM(const std::string& method, const std::string& body,
                                    const std::string& url, CloudRecord* fill) {
  sys::HttpOptions o;
  o.ca_file = settings_.ca_file;
  o.connect_timeout_ms = settings_.connect_timeout_ms;
  o.timeout_ms = settings_.timeout_ms;
  // Upper limit for a reply: 1 << 20 is 1,048,576 bytes.
  o.max_bytes = 1 << 20;
  const std::vector<std::string> headers = {"Content-Type: application/json;charset=UTF-8",
                                            "Authorization: Bearer " + token,
                                            "Cache-Control: max-age=0,no-cache,no-store"};
  const auto reply = sys::http_request(method, url, headers, body, o);
  if (!reply) {
    tell({cp1252("Não foi possível conectar"), reply.message()}, true);
    return "NOK";
  }
  // Tested before the check for an empty body, because a 204 reply carries none and would
  // otherwise be told as a failure.
  if (reply->status == 204 || reply->status == 404) return "204";
  if (reply->status != 200 || reply->body.empty()) {
    tell({cp1252("Não foi possível conectar"), "Erro:" + std::to_string(reply->status),
          "Status:" + cp1252(reply->body.substr(0, 200))},
         true);
    return "NOK";
  }
  // Must come before the parsing: the text 204 is valid JSON, but a number and not an object, so a
  // look-up would report an invalid reply.
  if (ALLTRIM(reply->body) == "204") return "204";
  if (method == "GET" && fill) {
    // With the last argument false a malformed text throws nothing and gives a discarded value,
    // which the is_object test below also turns away.
    const json j = json::parse(reply->body, nullptr, false);
    if (!j.is_object()) {
      tell({cp1252("Resposta inválida da Nimbora")}, true);
      return "NOK";
    }
    // Only keys the record already has are read, and a missing or null one keeps its old value. A
    // caller that wants nothing left from an earlier reply resets the record first, as
    // send_registration does.
    for (auto& [key, value] : *fill) {
      const auto it = j.find(key);
      if (it == j.end() || it->is_null()) continue;
      // Values other than strings are kept as their JSON text, so the number 17 becomes "17" and
      // can be compared or sent back like the others.
      value = it->is_string() ? cp850(ALLTRIM(it->get<std::string>())) : it->dump();
    }
  }
  return reply->body;
}

// Makes two requests, an anonymous one and then the log-in, and keeps the token for later calls.
// Empty text means failure, already told in a box.
std::string CloudClient::BUSCATOKEN() {
  // Cleared first so that a failed log-in leaves no old token behind; callers take an empty token
  // as the sign to log in again.
  token.clear();
  if (MANDANUVEM("GET", {}, settings_.base + "/api/Home/anonymous", nullptr) == "NOK") return {};
  const json login = {{"username", settings_.user}, {"password", settings_.password}};
  const std::string reply =
      MANDANUVEM("POST", login.dump(), settings_.base + "/api/Home/login", nullptr);
  if (reply == "NOK") return {};
  const json j = json::parse(reply, nullptr, false);
  // The order matters: contains() is asked before j["token"], since indexing a const object by a
  // key it lacks is undefined. A "204" reply ends here too, not being an object.
  if (reply.find("Erro") != std::string::npos || !j.is_object() || !j.contains("token") ||
      !j["token"].is_string()) {
    tell({cp1252("Nimbora indisponível no momento")}, true);
    return {};
  }
  token = j["token"].get<std::string>();
  return token;
}

std::string CloudClient::BUSCAID(int kind, const OfficeRegistration& office,
                                 const std::string& cpf) {
  // The log-in happens on first need; a token already held is used again without asking whether it
  // is still valid.
  if (token.empty() && BUSCATOKEN().empty()) return "NOK";
  if (kind == 1) {
    const std::string doc = office.cnpj.empty() ? office.cpf : office.cnpj;
    // A document that is empty or holds anything but digits is answered as "no such record"
    // without a request, so nothing else gets into the address.
    if (!digits_only(doc)) return "204";
    return MANDANUVEM("GET", {}, settings_.base + "/api/Home/" + doc, &account);
  }
  if (!digits_only(cpf)) return "204";
  return MANDANUVEM("GET", {}, settings_.base + "/api/Contbl/Cliente/" + cpf, &client);
}

void CloudClient::fill_account(int kind, const OfficeRegistration& o) {
  // Starting from a fresh record drops what a look-up left in it. An update (2) carries the stored
  // id and "XX" in place of the password; a creation (3) carries id 0 and the real password.
  account = account_record();
  set(account, "iduser", kind == 2 ? std::to_string(o.user_id) : "0");
  set(account, "uusuario", u8(o.manager));
  set(account, "upasswd", kind == 2 ? "XX" : o.password);
  set(account, "unome", u8(o.company));
  set(account, "uemail", u8(o.email));
  set(account, "ufone", u8(ALLTRIM(o.ddd) + ALLTRIM(o.phone)));
  set(account, "ucpf", u8(o.cpf));
  set(account, "ucnpj", u8(o.cnpj));
  set(account, "uwatsup", u8(ALLTRIM(o.ddd_zap) + ALLTRIM(o.zap)));
  set(account, "ucProc", std::to_string(o.holder));
}

void CloudClient::fill_client(int kind, const OfficeRegistration& o, const ClientData& c,
                              const std::string& today, const std::string& now) {
  // The look-up's answer is discarded here, so for an update the caller must already have copied
  // its IdCli into client_id. The password generated for a creation stays in ccPass, where
  // send_marked_clients reads it afterwards.
  client = client_record();
  const std::string out = dashed(c.validity.empty() ? today : c.validity);
  set(client, "IdCli", kind == 6 ? std::to_string(client_id) : "0");
  set(client, "idCnt", std::to_string(o.user_id));
  set(client, "ccCpf", u8(c.cpf));
  set(client, "ccEmail", u8(c.email));
  set(client, "ccDFone", u8(ALLTRIM(c.ddd) + ALLTRIM(c.phone)));
  set(client, "ccPass", kind == 6 ? "XX" : random_password());
  set(client, "ccNome", u8(c.name));
  set(client, "ccwatsup", u8(ALLTRIM(c.ddd_cell) + ALLTRIM(c.cell)));
  set(client, "ccdatain", dashed(c.birth));
  set(client, "ccdataou", out);
  set(client, "ccdgoac", "");
  // Asked at the first client only; yes or no, the answer then holds for as long as this object
  // lives.
  if (!portal_passwords_) portal_passwords_ = confirm_portal_passwords();
  set(client, "ccdgose", *portal_passwords_ ? u8(c.portal_password) : "");
  set(client, "cOcorr", "XX");
  set(client, "cFreq", "10");
  set(client, "cDProc", out);
  set(client, "cDPval", out);
  set(client, "cProc", u8(c.powers));
  set(client, "cOcorrDt", out + now);
  set(client, "cBeneft", u8(c.benefit));
}

std::string CloudClient::CRIAJSON(int kind) const {
  json j = json::object();
  const CloudRecord& r = kind == 1 ? account : client;
  for (const auto& [key, value] : r) {
    // The || belongs to the second branch of the choice: iduser is the account's one number, IdCli
    // and cFreq the client's. Keys such as idCnt and ucProc go as strings even when they hold
    // digits.
    const bool number = kind == 1 ? key == "iduser" : key == "IdCli" || key == "cFreq";
    if (number && digits_only(value))
      j[key] = std::stoll(value);
    else
      j[key] = value;
  }
  return j.dump(4);
}

// Takes a token if needed, picks route and method by kind, fills the matching record and sends it.
// True means the service answered "1".
bool CloudClient::ENVCAD(int kind, const OfficeRegistration& office, const ClientData* c) {
  if (token.empty() && BUSCATOKEN().empty()) return false;
  std::string route, method;
  switch (kind) {
    case 2: route = "/api/Contbl/Atualiza", method = "PUT"; break;
    case 3: route = "/api/Contbl/Incluir", method = "POST"; break;
    case 6: route = "/api/Contbl/Cliente/Alterar", method = "PUT"; break;
    case 7: route = "/api/Contbl/Cliente/Incluir", method = "POST"; break;
    default: return false;
  }
  if (kind <= 3) {
    fill_account(kind, office);
  } else {
    // Kinds 6 and 7 need the client's data; without it nothing is sent.
    if (!c) return false;
    const std::string today = DTOS(DATE());
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char now[16];
    std::snprintf(now, sizeof now, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    fill_client(kind, office, *c, today, now);
  }
  const std::string reply =
      MANDANUVEM(method, CRIAJSON(kind <= 3 ? 1 : 2), settings_.base + route, nullptr);
  // "NOK" and "204" also end as false, so callers cannot tell a refusal from a missing record
  // here.
  return ALLTRIM(reply) == "1";
}

bool SALVACAD(const std::string& in_sync) {
  // CCT2 must hold the plain password on entry, as store_registration puts it there just before
  // the call; the protected form then takes its place.
  const auto secret = store_secret(50, text_value("CCT2"), text_value("CCT2"));
  if (secret) put_value("CCT2", Value(*secret));
  put_value("NUVEMOK", Value(in_sync));
  const bool stored =
      store_office_settings({"GERENTE", "CCT2", "CONTANUV", "CNPJNUV", "CPFNUV", "EMAILNUV",
                             "DDDCONT", "TELCONT", "DDDZAP", "ZAPCONT", "IDUSER", "PROCUR"});
  // An office record still in an older layout (its upgrade refused while another station
  // held it) has no field for the flag: the registration is kept all the same, and the
  // flag holds for this run only.
  if (stored && office_record_has("NUVEMOK")) store_office_settings({"NUVEMOK"});
  return true;
}

bool SOCARVAL(const std::string& typed, const std::string& variable, int kind) {
  const std::string text = ALLTRIM(typed);
  if (kind == 1 && text.find(' ') != std::string::npos)
    error_box(cp1252("Não pode colocar espaço no nome"));
  // Empty input leaves the variable as it was. Other text is transliterated and padded back to the
  // length typed, so a 50-character field stays 50 wide.
  if (!text.empty()) put_value(variable, Value(PADR(CONVCAR(text), int(typed.size()))));
  return true;
}

// Each label is four characters wide, so a new choice fully covers the one shown before. A missing
// CNPJ or CPF brings a box, yet the choice is accepted.
bool VEPROC(int holder, int row, int col) {
  term::Terminal& t = toolkit_terminal();
  switch (holder) {
    case 0: t.write(row, col, "Sem "); return true;
    case 1:
      if (ALLTRIM(text_value(var::CNPJNUV)).empty())
        error_box(cp1252("O campo do CNPJ não está preenchido"));
      t.write(row, col, "CNPJ");
      return true;
    case 2:
      if (ALLTRIM(text_value(var::CPFNUV)).empty())
        error_box(cp1252("O campo do CPF não está preenchido"));
      t.write(row, col, "CPF ");
      return true;
    // Any other number is refused and the label on the screen stays as it was.
    default:
      error_box({cp1252("Use 1 para procurações feitas no CNPJ da Contabilidade "),
                 cp1252("Use 2 para procurações feitas no CPF do contador"),
                 cp1252("Ou zero sem procurações")});
      return false;
  }
}

void SITEZEKT() { (void)open_https_address(CloudSettings::from_environment().site, "da Nimbora"); }

}  // namespace kv
