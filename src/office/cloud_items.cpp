// The cloud items of the import window (and of the main menu): the service's web site,
// the office's registration on the frame the window drew, and the sending of the current
// folder's marked taxpayers as clients of the service. One client (and its token) serves
// the whole run.
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/identification.h"
#include "grid/grid.h"
#include "office/cloud.h"
#include "office/forms.h"
#include "office/payer.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/locks.h"
#include "storage/secretstore.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/transliteration.h"
#include "toolkit/uistate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

constexpr int kTop = 13;  // frame 8 of the import window
constexpr int kLeft = 23;
constexpr int kPasswordWidth = 36;
constexpr int kRegister = 9;

GetAccess text_of(std::string_view name, int width) {
  const std::string n(name);
  return {[n, width] { return Value(PADR(text_value(n), width)); },
          [n, width](const Value& v) { put_value(n, Value(PADR(v.as_text(), width))); }};
}

std::string trimmed(std::string_view name) { return ALLTRIM(text_value(name)); }

// The password input: each character typed shows as "*"; Enter, Tab or Down go on, Up
// goes back, Esc leaves the form.
Get password_input(std::string& password) {
  Get g(kTop + 4, kLeft + 10, "CCT2",
        {[&password] { return Value(PADR(password, kPasswordWidth)); },
         [&password](const Value& v) { password = TRIM(v.as_text()); }});
  g.reader = [&password](Get& get) {
    term::Terminal& t = toolkit_terminal();
    std::string typed = password;
    for (;;) {
      t.write(get.row, get.col,
              std::string(typed.size(), '*') + SPACE(kPasswordWidth - int(typed.size())));
      t.set_cursor(get.row, get.col + static_cast<int>(typed.size()));
      const int key = t.inkey(0);
      if (key == K_ESC) {
        get.exit_state = GE_ESCAPE;
        return;
      }
      if (key == K_ENTER || key == K_TAB || key == K_DOWN || key == K_UP) {
        password = typed;
        get.exit_state = key == K_UP ? GE_UP : GE_ENTER;
        return;
      }
      if (key == K_BS) {
        if (!typed.empty()) typed.pop_back();
      } else if (key >= 32 && key < 256 && int(typed.size()) < kPasswordWidth) {
        typed += static_cast<char>(key);
      }
    }
  };
  return g;
}

void show_password(const std::string& password) {
  toolkit_terminal().write(
      kTop + 4, kLeft + 10,
      std::string(password.size(), '*') + SPACE(kPasswordWidth - int(password.size())));
}

// The form until the user leaves it with Esc.
void registration_form(std::string& password) {
  for (;;) {
    GetList gets;
    gets.push_back(Get(kTop + 1, kLeft + 10, "CONTANUV", text_of("CONTANUV", 80), "@S36"));
    gets.back().valid = [](Get& g) { return SOCARVAL(g.edited_value().as_text(), "CONTANUV", 0); };
    gets.push_back(
        Get(kTop + 2, kLeft + 7, "CNPJNUV", text_of("CNPJNUV", 14), "@R 99.999.999/9999-99"));
    gets.push_back(Get(kTop + 2, kLeft + 32, "CPFNUV", text_of("CPFNUV", 11), "@R 999.999.999-99"));
    gets.back().valid = [](Get& g) {
      const std::string cpf = ALLTRIM(g.edited_value().as_text());
      return cpf.empty() || VAL_CPF(cpf, true);
    };
    gets.push_back(Get(kTop + 3, kLeft + 10, "GERENTE", text_of("GERENTE", 50), "@S36"));
    gets.back().valid = [](Get& g) { return SOCARVAL(g.edited_value().as_text(), "GERENTE", 1); };
    gets.push_back(password_input(password));
    gets.push_back(Get(kTop + 5, kLeft + 10, "EMAILNUV", text_of("EMAILNUV", 80), "@S36"));
    gets.back().valid = [](Get& g) {
      const std::string mail = ALLTRIM(g.edited_value().as_text());
      return mail.empty() || CHECKEMAIL(mail);
    };
    gets.push_back(Get(kTop + 6, kLeft + 8, "DDDCONT", text_of("DDDCONT", 2), "@R 99"));
    gets.push_back(Get(kTop + 6, kLeft + 11, "TELCONT", text_of("TELCONT", 9), "@R #9999-9999"));
    gets.push_back(Get(kTop + 6, kLeft + 33, "DDDZAP", text_of("DDDZAP", 2), "@R 99"));
    gets.push_back(Get(kTop + 6, kLeft + 36, "ZAPCONT", text_of("ZAPCONT", 9), "@R #9999-9999"));
    gets.push_back(Get(kTop + 7, kLeft + 38, "PROCUR",
                       {[] { return Value(number_value("PROCUR")); },
                        [](const Value& v) { put_value("PROCUR", Value(v.as_number())); }},
                       "@Z 9"));
    gets.back().valid = [](Get& g) {
      return VEPROC(static_cast<int>(g.edited_value().as_number()), kTop + 7, kLeft + 40);
    };
    for (Get& g : gets) g.display();
    show_password(password);
    if (int_value("PROCUR") <= 2) VEPROC(int_value("PROCUR"), kTop + 7, kLeft + 40);
    READ(gets);
    // The texts are kept transliterated (the service takes plain letters).
    for (const char* name : {"CONTANUV", "GERENTE"}) {
      const std::string typed = text_value(name);
      if (!ALLTRIM(typed).empty()) put_value(name, Value(PADR(CONVCAR(typed), int(typed.size()))));
    }
    if (LASTKEY() == K_ESC) return;
  }
}

enum class Check { ok, back, leave };

// The checks of the form in their order: the first failing one is told.
Check registration_checks(const std::string& password) {
  if (trimmed("CONTANUV").empty())
    return AVISOSN({cp1252("(S) Preencha o nome da Empresa!"), cp1252("(N) Sai do cadastro")},
                   AV_YESNO) == "S"
               ? Check::back
               : Check::leave;
  auto fails = [](const char* message) {
    error_box(cp1252(message));
    return Check::back;
  };
  if (trimmed(var::CNPJNUV).empty() && trimmed(var::CPFNUV).empty())
    return fails("Preencha o CNPJ da Empresa ou CPF do contador!");
  const std::string user = trimmed("GERENTE");
  if (user.empty()) return fails("Preencha o nome do Gerente!");
  if (user.size() < 8) return fails("O nome do Gerente deve ter no mínimo 8 caracteres!");
  if (password.empty()) return fails("Preencha a senha!");
  if (trimmed("EMAILNUV").empty()) return fails("Preencha o E-mail!");
  if (int_value("PROCUR") > 2 && !VEPROC(int_value("PROCUR"), kTop + 7, kLeft + 40))
    return Check::back;
  if (password.size() < 8) return fails("A senha deve ter no mínimo 8 caracteres!");
  return Check::ok;
}

// The registration kept in the office record (the password protected there).
void store_registration(const std::string& password, bool in_sync) {
  put_value("CCT2", Value(password));
  SALVACAD(in_sync ? "S" : "N");
}

std::string both(std::string_view typed, std::string_view service) {
  return std::string(typed) + " <> " + std::string(service);
}

std::string field(const CloudRecord& r, std::string_view key) {
  for (const auto& [k, v] : r)
    if (k == key) return ALLTRIM(v);
  return {};
}

// The account on the service: created when missing, compared and updated when found.
bool send_registration(CloudClient& client, const std::string& password) {
  OfficeRegistration office = OfficeRegistration::from_settings();
  office.password = password;
  // Without the token of the start, one more attempt.
  if (client.token.empty() && client.BUSCATOKEN().empty()) {
    inform({cp1252("Não foi possível acessar a Nuvem para conferir o cadastro"),
            cp1252("O cadastro digitado será salvo fora da Nuvem que poderá"),
            cp1252("ser diferente da nuvem. Quando possível será atualizado")});
    store_registration(password, false);
    return true;
  }
  // Each registration compares with what the service says now, nothing of an earlier one.
  client.account = account_record();
  const std::string found = client.BUSCAID(1, office);
  if (found == "NOK") {
    error_box(cp1252("Problemas na transmisão. Tente enviar mais tarde"));
    store_registration(password, false);
    return false;
  }
  auto keep_id = [&] {
    const std::string id = field(client.account, "iduser");
    office.user_id = std::atol(id.c_str());
    put_value("IDUSER", Value(static_cast<double>(office.user_id)));
  };
  if (found == "204") {
    const bool created = client.ENVCAD(3, office);
    if (created) {
      client.account = account_record();
      if (const std::string again = client.BUSCAID(1, office); again != "NOK" && again != "204")
        keep_id();
      inform(cp1252("Cadastro Criado na nuvem"));
    } else {
      inform(cp1252("Cadastro Não foi criado na nuvem"));
    }
    store_registration(password, created);
    return created;
  }
  keep_id();
  const CloudRecord& a = client.account;
  std::vector<std::string> lines;
  auto compare = [&](const std::string& typed, const char* key) {
    if (ALLTRIM(typed) != field(a, key)) lines.push_back(both(ALLTRIM(typed), field(a, key)));
  };
  compare(office.manager, "uusuario");
  compare(office.company, "unome");
  compare(office.email, "uemail");
  compare(ALLTRIM(office.ddd) + ALLTRIM(office.phone), "ufone");
  compare(ALLTRIM(office.ddd_zap) + ALLTRIM(office.zap), "uwatsup");
  if (std::to_string(office.holder) != field(a, "ucProc"))
    lines.push_back("Procurador diferente " +
                    both(std::to_string(office.holder), field(a, "ucProc")));
  bool in_sync = true;
  if (!lines.empty()) {
    lines.push_back(cp1252("Houve mudança nos dados no cadastro. Atualiza?"));
    if (ask(MessageText(lines))) {
      in_sync = client.ENVCAD(2, office);
      inform(cp1252(in_sync ? "Cadastro Atualizado na nuvem" : "Cadastro Não Atualizado na nuvem"));
    } else {
      in_sync = false;
    }
  } else {
    if (field(a, "ufone").empty()) in_sync = client.ENVCAD(2, office);
    inform(cp1252("Cadastro sem mudança"));
  }
  store_registration(password, in_sync);
  return in_sync;
}

struct Marked {
  std::string cpf, name;
  bool dated = false;
};

std::vector<Marked> marked(dbf::Table& reg) {
  std::vector<Marked> out;
  // The register's first order gives the list its order when it can; the rows marked are
  // the same in any order.
  static_cast<void>(reg.set_order(1));
  for (bool more = reg.go_top(); more && !reg.eof(); more = reg.skip()) {
    if (TRIM(reg.get("IMPRE").as_text()) != "S") continue;
    const Value birth = reg.get("NASCIMENTO");
    out.push_back({TRIM(reg.get("CPF").as_text()), TRIM(reg.get("NOMECONTR").as_text()),
                   birth.is_date() && !birth.as_date().empty()});
  }
  return out;
}

// The CPF/name frame of the sending (slot 5, rows 12-18, columns 18-72): the taxpayer
// being sent, the action, what the service answered, and how to stop.
constexpr int kFrameSlot = 5;
constexpr char kAction[] = "Envio para Nuvem";
const std::string kAbandonBefore = cp1252("Abandona o ") + kAction + "?";
const std::string kAbandonAfter = cp1252("Abandona a ") + kAction + "?";

class SendingFrame {
 public:
  void show(const std::string& cpf, const std::string& name) {
    term::Terminal& t = toolkit_terminal();
    const std::string c = ACHACOR(int_value(var::COR_TEL1));
    if (!shown_) {
      DEFINEJAN(kFrameSlot, int_value(var::COR_TEL1), int_value(var::COR_TEL2),
                int_value(var::COR_TEL3), 12, 18, 18, 72, SLOT_FRAME);
      ABREJAN(kFrameSlot);
      t.write(18, 20, std::string("ESC - Interrompe o ") + kAction, c);
      shown_ = true;
    }
    for (int row = 13; row < 18; ++row) t.write(row, 19, SPACE(53), c);
    t.write(13, 20, "CPF : " + TRANSFORM(Value(cpf), "@R 999.999.999-99"), c);
    t.write(14, 20, "Nome: " + PADR(TRIM(name), 45), c);
    t.write(16, 20, kAction, c);
    // Shown before the service is asked: its answer may take a while.
    t.refresh();
  }
  void result(const std::string& text) {
    term::Terminal& t = toolkit_terminal();
    t.write(17, 20, PADR(text, 50), ACHACOR(int_value(var::COR_TEL1)));
    t.refresh();
  }
  void close() {
    if (shown_) FECHAJAN(kFrameSlot);
    shown_ = false;
  }
  ~SendingFrame() { close(); }

 private:
  bool shown_ = false;
};

// Esc waiting between taxpayers asks whether to stop; other keys typed ahead stay for the
// questions they answer.
bool stop_asked(const std::string& question) {
  term::Terminal& t = toolkit_terminal();
  if (t.next_key() != K_ESC) return false;
  t.inkey();
  return ask(question);
}

// The clients of the folder given (the current one when it is the same): its register in
// the selection grid for marking, then the sending. The current folder stays current.
void send_folder_clients(const std::string& origin) {
  const std::string folder = BAR_DIR(ALLTRIM(origin));
  const std::string current = text_value(var::LOCARQ);
  const bool other = !ALLTRIM(origin).empty() && UPPER(folder) != UPPER(BAR_DIR(current));
  if (other && !MUDADIR(folder)) {
    MUDADIR(current);
    return;
  }
  {
    CatalogueTable reg(kRegister, CatalogueTable::keep_if_open);
    if (reg) {
      reg->go_top();
      EDITA(51, 3);
      reg.select();
      (void)send_marked_clients(cloud_client(), *reg);
    }
  }
  if (other) MUDADIR(current);
}

CloudTokenStep& token_step() {
  static CloudTokenStep step;
  return step;
}

}  // namespace

CloudClient& cloud_client() {
  static CloudClient client(CloudSettings::from_environment());
  return client;
}

void set_cloud_token_step(CloudTokenStep step) { token_step() = std::move(step); }

bool register_office(CloudClient& client) {
  // The connection is taken before the form: its messages come first, and a token the
  // run already has is kept.
  if (client.token.empty()) {
    if (token_step())
      (void)token_step()(client);
    else
      (void)client.BUSCATOKEN();
  }
  std::string password;
  if (const auto p = load_secret(text_value("CCT2")); p) password = TRIM(*p);
  const std::string stored = password;
  for (;;) {
    registration_form(password);
    const Check check = registration_checks(password);
    if (check == Check::leave) {
      FECHAJAN(3);
      return false;
    }
    if (check == Check::ok) break;
  }
  if (!stored.empty() && password != stored)
    inform({cp1252("A Senha só pode ser alterada diretamente no site"),
            cp1252("mantendo a digitação, mas não alterada na nuvem")});
  FECHAJAN(3);
  return send_registration(client, password);
}

namespace {

// The first password a new client got on the service, kept protected in his register row
// (the current row of `reg`) so that the office can tell it again; false after the box
// when it could not be kept.
bool keep_first_password(dbf::Table& reg, const std::string& password) {
  const auto stored = store_secret(40, password, TRIM(reg.get("SENNUV").as_text()));
  const bool kept = stored && reg.lock_row() && reg.put("SENNUV", Value(*stored)) && reg.commit();
  reg.unlock();
  if (!kept)
    error_box({cp1252("A senha inicial do cliente não foi guardada:"),
               stored ? cp850_to_cp1252(reg.error().message) : stored.message()});
  return kept;
}

// The first passwords of the clients a sending created, told to the office once at its
// end (a box in the middle would take the keys typed ahead, Esc among them). A long list
// shows its first ones; every one can be seen again by its CPF.
void tell_first_passwords(const std::vector<std::string>& created) {
  if (created.empty()) return;
  constexpr std::size_t kShown = 12;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < created.size() && i < kShown; ++i) lines.push_back(created[i]);
  if (created.size() > kShown)
    lines.push_back(cp1252("... e mais ") + std::to_string(created.size() - kShown) +
                    cp1252(" cliente(s)"));
  lines.push_back(cp1252("Informe a cada cliente a sua. Elas ficam guardadas e podem ser"));
  lines.push_back(cp1252("vistas em Nimbora > Cadastros na Nuvem > Senha inicial do Cliente."));
  inform(MessageText(lines), cp1252("Senhas iniciais na Nimbora"));
}

}  // namespace

int send_marked_clients(CloudClient& client, dbf::Table& reg) {
  const std::vector<Marked> chosen = marked(reg);
  if (chosen.empty()) {
    error_box({cp1252("Nenhum contribuinte foi marcado para o envio a nuvem."),
               cp1252("Marque com S(sim) nos que deseja enviar.    ")});
    return 0;
  }
  // Clients belong to the office's account on the service: without its id they would
  // be sent to no one.
  if (number_value("IDUSER") <= 0) {
    error_box({cp1252("O cadastro do escritório ainda não está na Nuvem."),
               cp1252("Faça antes o Cadastro Gerenciador.")});
    return 0;
  }
  if (!ask(cp1252("Confirma o envio de ") + STR(double(chosen.size()), 3) +
           cp1252(" clientes para a nuvem")))
    return 0;
  const OfficeRegistration office = OfficeRegistration::from_settings();
  client.client = client_record();
  SendingFrame frame;
  int sent = 0;
  bool handled = false;              // a taxpayer was gone through: Esc asks with the other article
  std::vector<std::string> created;  // "CPF name: password" of each new client
  for (const Marked& m : chosen) {
    if (stop_asked(handled ? kAbandonAfter : kAbandonBefore)) break;
    handled = true;
    frame.show(m.cpf, m.name);
    if (m.name.empty()) {
      error_box({cp1252("Falta o nome desse Contribuinte!!!"),
                 cp1252("Complete esse dado do Contribuinte"),
                 TRANSFORM(Value(m.cpf), "@R 999.999.999-99")});
      continue;
    }
    if (!m.dated) {
      error_box({cp1252("Falta data do Nascimento!!!"),
                 cp1252("Complete esse dado do Contribuinte"), m.name});
      continue;
    }
    if (!seek_found(reg, Value(m.cpf))) continue;
    const ClientData data = ClientData::from_register(reg);
    const std::string found = client.BUSCAID(2, office, m.cpf);
    if (found == "NOK") {
      error_box(cp1252("Problemas na transmisão. Tente enviar mais tarde"));
      break;
    }
    if (found == "204") {
      client.client_id = 0;
      if (!client.ENVCAD(7, office, &data)) {
        error_box(cp1252("Cliente ") + m.cpf + cp1252(" Não foi criado na nuvem"));
        continue;
      }
      frame.result(cp850("Cliente Criado na nuvem"));
      const std::string password = field(client.client, "ccPass");
      if (keep_first_password(reg, password))
        created.push_back(TRANSFORM(Value(m.cpf), "@R 999.999.999-99") + " " +
                          cp850_to_cp1252(LEFT(TRIM(m.name), 30)) + ": " + password);
    } else {
      client.client_id = std::atol(field(client.client, "IdCli").c_str());
      if (!client.ENVCAD(6, office, &data)) {
        error_box(cp1252("Alterações do Cliente ") + TRANSFORM(Value(m.cpf), "@R 999.999.999-99") +
                  cp1252(" não foram feitas na nuvem"));
        continue;
      }
      frame.result(cp850("As alteracoes foram feitas na nuvem"));
    }
    ++sent;
  }
  frame.close();
  inform(STR(double(sent), 4) + cp1252(" Cadastro(s) feito(s)"));
  tell_first_passwords(created);
  return sent;
}

void show_first_password() {
  Value cpf(std::string(11, ' '));
  {
    // The dialog's cells are the screen's: the label and the input stand inside its frame.
    auto dialog = LDLGSHOW(2, 10, 5, 60, cp1252("Senha inicial do Cliente na Nimbora"));
    ui_terminal().write(4, 12, cp850("CPF do cliente"));
    GetList gets{office_forms::cpf_input(4, 28, "M->CPFNUVCLI", cpf)};
    dialog->readmodal(gets);
    dialog->close();
  }
  if (LASTKEY() == K_ESC || TRIM(cpf.as_text()).empty()) return;
  // The client is looked for in this folder, then in the other folders of the list.
  const std::optional<PayerRow> found = BUSCACPF(TRIM(cpf.as_text()));
  if (!found) return;
  const std::string name = cp850_to_cp1252(found->name);
  if (found->cloud_password.empty()) {
    inform({name, cp1252("Não há senha inicial guardada: o cliente não foi criado"),
            cp1252("na Nimbora por este programa.")});
    return;
  }
  const auto password = load_secret(found->cloud_password);
  if (!password) {
    error_box({name, password.message()});
    return;
  }
  inform({name, cp1252("Senha inicial na Nimbora: ") + *password},
         cp1252("Senha inicial do Cliente"));
}

void cloud_item(int sub, const std::string& origin) {
  if (sub == 5) {
    send_folder_clients(origin);
    return;
  }
  if (sub == 6) {
    show_first_password();
    return;
  }
  if (sub == 2) SITEZEKT();
  if (sub == 3) (void)register_office(cloud_client());
}

}  // namespace kv
