// The client of the Nimbora cloud service's REST interface: the access token, the
// look-ups and the creation or update of the office's manager account and of one client
// record per taxpayer, JSON over https. Bodies are built and read by the JSON library
// with the keys in their order; the token and the bodies are never logged or written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/messages.h"

namespace kv {

namespace dbf {
class Table;
}

// Ordered keys and their texts: the account record (AJSON) or the client record (AIDECLI).
using CloudRecord = std::vector<std::pair<std::string, std::string>>;
CloudRecord account_record();
CloudRecord client_record();

// Settings of the installation (KV_NUVEM_*): the REST base address, the web site, the
// program's own service account, certificates to trust and the time limits.
struct CloudSettings {
  std::string base;
  std::string site;
  std::string user;
  std::string password;
  std::string ca_file;
  long connect_timeout_ms = 20000;
  long timeout_ms = 60000;
  static CloudSettings from_environment();
};

// The office's registration (office record), as the account body needs it.
struct OfficeRegistration {
  std::string company, cnpj, cpf, manager, password, email, ddd, phone, ddd_zap, zap;
  int holder = 0;                             // PROCUR
  long user_id = 0;                           // IDUSER
  static OfficeRegistration from_settings();  // the program-wide values
};

// What a client body takes from the taxpayer's register row (texts in code page 850).
struct ClientData {
  std::string cpf, email, ddd, phone, name, ddd_cell, cell, birth, validity, portal_password,
      powers, benefit;  // dates as "yyyymmdd" ("" when empty)
  static ClientData from_register(const dbf::Table& master);
};

class CloudClient {
 public:
  explicit CloudClient(CloudSettings settings);
  // How problems are told; a message box unless the caller says otherwise.
  std::function<void(const MessageText&, bool error)> tell;
  // Whether portal passwords may go with the clients: asked once (the caller's question).
  std::function<bool()> confirm_portal_passwords;

  // One request; the reply text, "204" for no such record (204 or 404), "NOK" after the
  // box of a failure. A Get with a record fills it from the reply's object.
  std::string MANDANUVEM(const std::string& method, const std::string& body, const std::string& url,
                         CloudRecord* fill);
  std::string BUSCATOKEN();
  // 1 the office's account (by CNPJ, else CPF), 2 the client of `cpf`.
  std::string BUSCAID(int kind, const OfficeRegistration& office, const std::string& cpf = {});
  // 2 update / 3 create the account; 6 update / 7 create the client.
  bool ENVCAD(int kind, const OfficeRegistration& office, const ClientData* client = nullptr);
  std::string CRIAJSON(int kind) const;
  // Fills the records as ENVCAD does before sending (today: "yyyymmdd", now "hh:mm:ss").
  void fill_account(int kind, const OfficeRegistration& office);
  void fill_client(int kind, const OfficeRegistration& office, const ClientData& client,
                   const std::string& today, const std::string& now);

  const CloudSettings& settings() const { return settings_; }

  std::string token;
  CloudRecord account = account_record();
  CloudRecord client = client_record();
  long client_id = 0;  // IDCLIENTE

 private:
  CloudSettings settings_;
  std::optional<bool> portal_passwords_;
};

// The one client of the run: its token, once taken, serves every cloud action.
CloudClient& cloud_client();
// The token step the cloud actions take when they start (the update check's probe and
// log-in, registered at start-up); without one, the client's own log-in.
using CloudTokenStep = std::function<std::string(CloudClient&)>;
void set_cloud_token_step(CloudTokenStep step);

// SALVACAD: the registration into the office record (5-second lock); `in_sync` "S" or
// "N" goes to its own field NUVEMOK, apart from the e-mail's remember flag MEMORIZ.
bool SALVACAD(const std::string& in_sync);
// Field rules of the registration form: SOCARVAL always true; VEPROC refuses a holder
// other than 0, 1 or 2 and shows the choice at (row, col).
bool SOCARVAL(const std::string& typed, const std::string& variable, int kind);
bool VEPROC(int holder, int row, int col);
// Opens the service's web site in the default browser.
void SITEZEKT();

// The office's registration: the form (on the frame the window drew) until Esc, its
// checks, then the account created or compared and updated; stored in the office record.
bool register_office(CloudClient& client);
// The register's (area 9, current) taxpayers marked "S" sent as clients: the confirm,
// each one checked, looked up and created or updated; the count sent.
int send_marked_clients(CloudClient& client, dbf::Table& reg);
// A client's first password on the service, kept when the sending created him: asked by
// CPF in the current folder and shown.
void show_first_password();
// The cloud items: 2 the service's site, 3 the office's registration, 5 the sending of
// the clients of the folder `origin`, 6 a client's first password shown again.
void cloud_item(int sub, const std::string& origin);

}  // namespace kv
