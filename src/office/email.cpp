// The e-mail forms and the sending (see email.h). Texts typed in the forms and read
// from the tables are code page 850; the message leaves in UTF-8.
#include "office/email.h"
#include "office/payer.h"

#include <filesystem>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "lookups/lookups.h"
#include "print/letters.h"
#include "print/print.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "screens/frames.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/docnum.h"
#include "storage/secretstore.h"
#include "sys/environment.h"
#include "sys/smtp.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The password of the run: typed at a send or in the settings, never written elsewhere.
constexpr std::string_view kRunPassword = "CSENHA_EMAIL";
constexpr int kFrameSlot = 3;
// Limits both the typed password and its stored form: store_secret receives this width, and the
// text it returns is padded to it for SEN_USUA.
constexpr int kPasswordWidth = 19;

// The order is the numbering: AJUDA_EMAIL shows entry field - 1, so field 6 gives the CPF hint. An
// entry inserted in the middle shifts the numbers the forms pass.
const char* const kHints[] = {
    "Informe o endereço SMTP. ex: smtp.provedor.com.br:587",
    "Normalmente o nome antes do @ no email",
    "Informe a sua senha para enviar email",
    "Informe o email de quem vai enviar. Não precisa ser a mesma do usuário",
    "Ao memorizar a senha ela não será pedida a cada email enviado",
    "CPF do contribuinte que será mandado o email. F1 mostra todos.",
    "Email do contribuinte. Pode ser alterado. ",
    "Informe o assunto ou título do Email",
    "Caminho e nome do Arquivo a ser enviado.",
    "Se for enviar as pendências marque com a letra S",
    "Marque com S para enviar um texto editado em cartas",
};

// The prepared message's values, with their initial values the first time.
void ensure_message() {
  // CEMAIL_ENV stands for the whole group: once it has a value, later calls return here and a
  // message under preparation keeps its texts.
  if (!named_value("CEMAIL_ENV").is_nil()) return;
  put_value("CPFEMAIL", Value(SPACE(11)));
  put_value("CEMAIL_ENV", Value(SPACE(41)));
  put_value("CASSUNTO", Value(SPACE(58)));
  put_value("CANEXO", Value(SPACE(40)));
  put_value("CENVPEND", Value("N"));
  put_value("CEDITEXT", Value("N"));
  put_value("CCORPO", Value(std::string()));
}

std::string trimmed(std::string_view name) { return ALLTRIM(text_value(name)); }

// Both directions pad to the input's width. The lambdas hold their own copy of the name because
// they run after this function has returned, when the view's text may be gone.
GetAccess text_of(std::string_view name, int width) {
  const std::string n(name);
  return {[n, width] { return Value(PADR(text_value(n), width)); },
          [n, width](const Value& v) { put_value(n, Value(PADR(v.as_text(), width))); }};
}

// An input whose status-bar hint is `hint` while it is edited.
Get& hinted(GetList& gets, Get get, int hint) {
  gets.push_back(std::move(get));
  gets.back().when = [hint](Get&) { return AJUDA_EMAIL(hint); };
  return gets.back();
}

Get& yes_no(GetList& gets, int row, int col, std::string_view name, int hint) {
  Get& g = hinted(gets, Get(row, col, std::string(name), text_of(name, 1), "@!"), hint);
  g.choices = "SN ";
  return g;
}

// A hidden input of up to `width` characters at the cell: each typed character shows as
// "*"; Backspace takes the last back. Nothing when left with Esc.
std::optional<std::string> read_hidden(int row, int col, int width, std::string typed) {
  term::Terminal& t = toolkit_terminal();
  // The earlier cursor shape is kept and put back after the loop, which Esc, Enter and Tab all
  // leave by break.
  const int shape = t.set_cursor_shape(term::SC_NORMAL);
  std::optional<std::string> result;
  for (;;) {
    // The whole field is repainted on each pass: with a width of 19 and 5 characters typed, 5
    // stars and 14 blanks, which wipes the star a Backspace took away. The text handed in must not
    // be longer than the width.
    t.write(row, col, std::string(typed.size(), '*') + SPACE(width - int(typed.size())));
    t.set_cursor(row, col + static_cast<int>(typed.size()));
    const int key = t.inkey(0);
    // Esc leaves the result without a value, while Enter on an empty field gives an empty string.
    // CONF_EMAIL depends on the difference: the first abandons the settings, the second goes on to
    // save them.
    if (key == K_ESC) break;
    if (key == K_ENTER || key == K_TAB) {
      result = typed;
      break;
    }
    if (key == K_BS) {
      if (!typed.empty()) typed.pop_back();
    } else if (key >= 32 && key < 256 && int(typed.size()) < width) {
      // Only codes from 32 to 255 reach this, each stored as one byte; once the width is reached
      // further characters are ignored, though Backspace still works.
      typed += static_cast<char>(key);
    }
  }
  t.set_cursor_shape(shape);
  return result;
}

// The dialog window with one frame of the small forms drawn in it.
class FrameDialog {
 public:
  // The template is read only for its position: MTELA3 draws the frame, and the forms add their
  // row and column offsets to this top and left.
  FrameDialog(std::string_view title, term::Rect rect, int frame) {
    window_ = toolkit_terminal().open_window(cp1252(title), rect);
    const PageTemplate f = frame_template(kMtela3, frame, 0);
    MTELA3(frame);
    top = f.top;
    left = f.left;
  }
  ~FrameDialog() {
    FECHAJAN(kFrameSlot);
    // Without a window number above zero nothing was opened here, and closing would act on a
    // window this object does not own.
    if (window_ > 0) toolkit_terminal().close_window();
  }
  FrameDialog(const FrameDialog&) = delete;
  FrameDialog& operator=(const FrameDialog&) = delete;
  int top = 0;
  int left = 0;

 private:
  int window_ = 0;
};

// The password remembered in the office record, or "" (with the box when unreadable).
std::string remembered_password() {
  // The stored text counts only while MEMORIZ says yes. Each way out without a password gives an
  // empty string, which MANDA_EMAIL answers by asking.
  if (!yes_value("MEMORIZ")) return {};
  const std::string stored = text_value("SEN_USUA");
  if (ALLTRIM(stored).empty()) return {};
  const auto secret = load_secret(stored);
  if (!secret) {
    error_box(secret.message());
    return {};
  }
  return *secret;
}

// The CPF's rule in the message form: LOCALI_CPF kind 2 (the CPF rule, then the taxpayer in
// this or another registered folder) fills the recipient with the register's e-mail; an
// empty CPF leaves the recipient to be typed.
bool locate_cpf(Get& g) {
  const std::string cpf = ALLTRIM(g.edited_value().as_text());
  return cpf.empty() || LOCALI_CPF(cpf, 2);
}

long seconds_setting(const char* name, long fallback) {
  // The setting is in seconds and the result in milliseconds: "30" gives 30000. With a fallback of
  // 20, an unset variable, "abc" (stol throws), "0" and "-5" all give 20000. Digits followed by
  // other text count by their digits, so "15s" gives 15000.
  const std::string text = sys::environment_setting(name);
  if (text.empty()) return fallback * 1000;
  try {
    const long n = std::stol(text);
    return n > 0 ? n * 1000 : fallback * 1000;
  } catch (const std::exception&) {
    return fallback * 1000;
  }
}

}  // namespace

bool AJUDA_EMAIL(int field) {
  if (field >= 1 && field <= 11) MENS(0, cp1252(kHints[field - 1]));
  return true;
}

void GERA_EMAIL(int item) {
  ensure_message();
  if (item == 1) CONF_EMAIL();
  if (item == 2) PREP_EMAIL();
  if (item == 3) (void)MANDA_EMAIL();
}

void CONF_EMAIL() {
  ensure_message();
  FrameDialog dialog("Configura o Email", {0, 0, 5, 74}, 6);
  const int top = dialog.top, left = dialog.left;
  // Each round goes through form, password and confirmation. Esc in the form or at the password
  // leaves; a confirmation other than S starts again.
  for (;;) {
    GetList gets;
    hinted(gets, Get(top, left + 26, "SER_SMTP", text_of("SER_SMTP", 47)), 1);
    hinted(gets, Get(top + 1, left + 18, "NOM_USUA", text_of("NOM_USUA", 40)), 2);
    hinted(gets, Get(top + 2, left + 18, "EMA_USUA", text_of("EMA_USUA", 40)), 4);
    yes_no(gets, top + 3, left + 17, "MEMORIZ", 5);
    for (Get& g : gets) g.display();
    READ(gets);
    MENS();
    if (LASTKEY() == K_ESC) return;
    // The password already in use in this run comes before the remembered one, which is loaded
    // only when the run has none. Enter on the stars accepts the offered password unchanged.
    std::string offered = text_value(kRunPassword);
    if (offered.empty()) offered = remembered_password();
    const auto typed = read_hidden(top + 3, left + 27, kPasswordWidth, offered);
    if (!typed) return;
    if (OKEI(AV_YESNO) != "S") continue;
    // Set whether or not remembering is on, so the next send in this run does not ask.
    put_value(kRunPassword, Value(*typed));
    const bool remember = yes_value("MEMORIZ");
    // Blanks are the default, so with remembering off or an empty password the 19 blanks replace
    // whatever SEN_USUA held; remembered_password reads blanks as nothing stored.
    std::string stored = SPACE(kPasswordWidth);
    if (remember && !typed->empty()) {
      // A refusal returns before SEN_USUA is touched, so the earlier stored password stays, while
      // the new one already serves for the run.
      const auto kept = store_secret(kPasswordWidth, *typed, text_value("SEN_USUA"));
      if (!kept) {
        error_box(kept.message());
        return;
      }
      stored = PADR(*kept, kPasswordWidth);
    }
    put_value("SEN_USUA", Value(stored));
    if (!store_office_settings({"SER_SMTP", "NOM_USUA", "EMA_USUA", "SEN_USUA", "MEMORIZ"}))
      error_box(
          cp1252("Os dados do email ficam só nesta sessão: o registro do escritório "
                 "está em uso"));
    return;
  }
}

void PREP_EMAIL() {
  ensure_message();
  FrameDialog dialog("Prepara o Email", {0, 0, 4, 68}, 7);
  const int top = dialog.top, left = dialog.left;
  // The message values are not reset between rounds, so the form for the next client starts from
  // the texts of the last one.
  for (;;) {
    GetList gets;
    Get& cpf = hinted(
        gets, Get(top, left + 6, "CPFEMAIL", text_of("CPFEMAIL", 11), "@R 999.999.999-99"), 6);
    cpf.valid = locate_cpf;
    hinted(gets, Get(top, left + 27, "CEMAIL_ENV", text_of("CEMAIL_ENV", 41)), 7);
    hinted(gets, Get(top + 1, left + 10, "CASSUNTO", text_of("CASSUNTO", 58)), 8);
    hinted(gets, Get(top + 2, left + 10, "CANEXO", text_of("CANEXO", 40), "@S28"), 9);
    yes_no(gets, top + 2, left + 49, "CENVPEND", 10);
    yes_no(gets, top + 2, left + 65, "CEDITEXT", 11);
    for (Get& g : gets) g.display();
    // F1 on the CPF lists the folder's taxpayers; the pick fills the CPF and the recipient.
    term::Terminal& t = toolkit_terminal();
    // The key stays bound only while the inputs are read. The handler holds the local list by
    // reference, so the earlier binding has to be back before this round's list goes out of scope.
    term::HotKey before = t.set_key(K_F1, [&gets](int) {
      if (UPPER(READVAR()) != "CPFEMAIL") return;
      CatalogueTable reg(9, CatalogueTable::keep_if_open);
      if (!reg) return;
      put_value(var::QUALHLP, Value("M->CPFEMAIL"));
      put_value(var::CL_AREA, Value(9));
      put_value(var::TEMHLP, Value(true));
      GERAL(0);
      put_value("CEMAIL_ENV", Value(PADR(ALLTRIM(text_value("CEMAIL_ENV")), 41)));
      // The pick changed the value beneath the input being edited, so its buffer is loaded again
      // from that value.
      if (Get* active = GETACTIVE()) active->update_buffer();
      // Position 1 is the recipient, the second input added above; an input placed before it would
      // have to move this index.
      gets[1].display();
    });
    READ(gets);
    t.set_key(K_F1, std::move(before));
    MENS();
    if (LASTKEY() == K_ESC) return;
    const std::string answer = OKEI(AV_YESNOCANCEL);
    if (answer == "I") return;
    if (answer != "S") continue;
    if (AVISOSN(cp1252("Envia agora o Email?"), AV_YESNO) != "S") return;
    (void)MANDA_EMAIL();
    if (AVISOSN(cp1252("Envia Email para outro contribuinte?"), AV_YESNO) != "S") return;
  }
}

std::optional<std::string> email_body(const std::string& cpf, bool pending, bool letter,
                                      const std::string& attachment) {
  // Grows in a fixed order, notes then letter, with the attachment's note only for an empty
  // result. Any refusal drops what was gathered so far: the caller gets a complete body or none.
  std::string body;
  const std::string shown = TRANSFORM(Value(cpf), "@R 999.999.999-99");
  if (pending) {
    CatalogueTable notes(11, CatalogueTable::keep_if_open);
    if (!notes) return std::nullopt;
    notes->set_order(1);
    if (cpf.empty() || !seek_found(*notes, Value(cpf))) {
      error_box({cp1252("CPF ") + shown + cp1252(" não encontrado!"),
                 cp1252("Para enviar as pendências ele deve estar na pasta atual")});
      return std::nullopt;
    }
    // The notes the user typed are in NOTAS; OBSERV stands in when NOTAS is empty.
    for (; !notes->eof() && ALLTRIM(notes->get("CPF").as_text()) == cpf; notes->skip()) {
      // Deleted rows and those with a CODERR other than zero are passed over. If that leaves none,
      // the notes add no text and no error.
      if (notes->deleted() || notes->get("CODERR").as_number() != 0) continue;
      std::string text = ALLTRIM(notes->get("NOTAS").as_text());
      if (text.empty()) text = ALLTRIM(notes->get("OBSERV").as_text());
      if (!text.empty()) body += text + "\r\n";
    }
  }
  if (letter) {
    CatalogueTable reg(9, CatalogueTable::keep_if_open);
    if (!reg) return std::nullopt;
    reg->set_order(1);
    if (cpf.empty() || !seek_found(*reg, Value(cpf))) {
      error_box({cp1252("CPF ") + shown + cp1252(" não encontrado!"),
                 cp1252("Para enviar a carta ele deve estar na pasta atual")});
      return std::nullopt;
    }
    // When PEGA_CARTA returns false the letter is left out and the body goes on without it, which
    // is not treated as an error.
    if (PEGA_CARTA()) {
      // The letter is named by its file name alone: read_letter finds it in the program
      // folder.
      const auto read = read_letter(ALLTRIM(text_value(var::NOMCART)));
      if (!read) {
        error_box(read.message());
        return std::nullopt;
      }
      // The merge is given the register standing on the row the seek above found, so the table
      // must not be moved in between.
      body += merged_letter_body(FORMATA(*read), reg.table());
    }
  }
  if (!attachment.empty()) {
    std::error_code ec;
    if (!fs::is_regular_file(native_path(attachment), ec)) {
      error_box(cp1252("Arquivo ") + cp850_to_cp1252(attachment) + cp1252(" não encontrado"));
      return std::nullopt;
    }
    if (body.empty()) body = cp850("Veja arquivo anexado");
  }
  return body;
}

std::optional<bool> MANDA_EMAIL() {
  ensure_message();
  if (trimmed("NOM_USUA").empty()) {
    error_box(cp1252("Falta configurar o nome do usuário do email"));
    return std::nullopt;
  }
  if (trimmed("SER_SMTP").empty()) {
    error_box(cp1252("Falta configurar o servidor SMTP do email"));
    return std::nullopt;
  }
  if (trimmed("CEMAIL_ENV").empty()) {
    error_box(cp1252("Preencha antes o endereço para enviar"));
    return std::nullopt;
  }
  if (trimmed("CASSUNTO").empty() &&
      AVISOSN(cp1252("Vai enviar um texto sem o assunto?"), AV_YESNO) != "S")
    return std::nullopt;
  // Emptied before the body is built, so a build that is stopped leaves no earlier message's text
  // in CCORPO.
  put_value("CCORPO", Value(std::string()));
  const std::string attachment = trimmed("CANEXO");
  const auto body =
      email_body(trimmed("CPFEMAIL"), yes_value("CENVPEND"), yes_value("CEDITEXT"), attachment);
  if (!body) return std::nullopt;
  put_value("CCORPO", Value(*body));
  if (body->empty() && AVISOSN(cp1252("Email sem texto?"), AV_YESNO) != "S") return std::nullopt;
  // Three sources in turn: the password of this run, the remembered one, then the user. An
  // unreadable stored password has shown its box and ends up at the question too.
  std::string password = text_value(kRunPassword);
  if (password.empty()) password = remembered_password();
  if (password.empty()) {
    term::Terminal& t = toolkit_terminal();
    // Wide enough for a password as long as the settings keep (19 characters).
    const int window = t.open_window(cp1252("Senha email"), {0, 0, 3, 39});
    t.write(1, 1, cp850("Informe a senha: "));
    const auto typed = read_hidden(1, 18, kPasswordWidth, {});
    if (window > 0) t.close_window();
    if (!typed || typed->empty()) return std::nullopt;
    password = *typed;
  }
  put_value(kRunPassword, Value(password));
  const sys::SmtpAccount account{
      .server = trimmed("SER_SMTP"),
      .user = trimmed("NOM_USUA"),
      .password = password,
      .ca_file = sys::environment_setting("KV_EMAIL_CA"),
      .connect_timeout_ms = seconds_setting("KV_EMAIL_CONEXAO_SEGUNDOS", 20),
      .timeout_ms = seconds_setting("KV_EMAIL_SEGUNDOS", 120),
  };
  const sys::MailMessage message{
      .from = utf8_from_cp850(trimmed("EMA_USUA")),
      .to = utf8_from_cp850(trimmed("CEMAIL_ENV")),
      .subject = utf8_from_cp850(trimmed("CASSUNTO")),
      .body = utf8_from_cp850(*body),
      .attachment = attachment.empty() ? std::string() : native_path(attachment),
  };
  MENS(0, cp1252("Enviando o email..."));
  const sys::Status sent = sys::smtp_send(account, message);
  MENS();
  if (!sent) {
    // A password the server refused is asked again at the next send.
    if (sent.message().starts_with("Error: 535")) put_value(kRunPassword, Value(std::string()));
    error_box(sent.message());
    return false;
  }
  AVISOSN(cp1252("Email enviado"), AV_INFO);
  return true;
}

}  // namespace kv
