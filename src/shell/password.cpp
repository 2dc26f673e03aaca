// The start-up password. The installation's digest is the file "SENHA.KV" of the program
// folder, written beside itself and renamed into place while "SENHA.LCK" is locked, so
// terminals never see half a digest and two changes at once cannot both win; ULT_SENIR
// keeps only a check number of the digest, never the password or the digest itself.
#include "shell/password.h"

#include <cerrno>
#include <functional>
#include <optional>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/config.h"
#include "storage/settings.h"
#include "sys/fs.h"
#include "sys/password.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

constexpr int kMaxLength = 6;
constexpr double kLockSeconds = 5;

std::string digest_file() { return native_path(text_value(var::ARQDEF) + "SENHA.KV"); }
std::string lock_file() { return native_path(text_value(var::ARQDEF) + "SENHA.LCK"); }

std::string normalised(std::string_view typed) { return UPPER(ALLTRIM(typed)); }

// Where SENHA reads, by position.
struct PromptPlace {
  int row, col;
};
constexpr PromptPlace kPlaces[] = {{21, 66}, {21, 30}, {22, 45}};

void remember(std::string_view digest) {
  put_value("ULT_SENIR", Value(sys::digest_check_number(digest)));
}

// A prompt written on one row; the cells under it come back afterwards.
class Prompt {
 public:
  Prompt(int row, int col, std::string_view text)
      : saved_(toolkit_terminal().save({row, 0, row, term::kCols - 1})) {
    toolkit_terminal().write(row, col, cp850(text), role_attribute("COR_MENS"));
  }
  ~Prompt() { toolkit_terminal().restore(saved_); }
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;

 private:
  term::Saved saved_;
};

// Asks at most twice; `accepted` tells the user what was wrong and returns false.
std::optional<std::string> ask_twice(int row, int col, std::string_view prompt,
                                     const std::function<bool(const std::string&)>& accepted) {
  Prompt shown(row, col - 20, std::string(prompt) + std::string(8, ' '));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto typed = read_password(row, col + 1);
    if (!typed) return std::nullopt;
    if (accepted(*typed)) return typed;
  }
  return std::nullopt;
}

void status_warning(std::string_view text) {
  BEEP_ERRO();
  MENS(0, cp1252(text));
}

// Replaces the installation's digest, unless another terminal changed it since `seen`.
bool replace_digest(std::string_view seen, const std::string& digest) {
  auto lock = sys::FileLock::acquire(lock_file(), kLockSeconds);
  if (!lock) {
    AVISOSN(lock.message(), AV_ERROR);
    return false;
  }
  const std::optional<std::string> now = installation_digest();
  if (!now) return false;
  if (*now != seen) {
    AVISOSN({cp1252("A senha foi alterada em outro terminal."),
             cp1252("A senha anterior foi mantida.")},
            AV_ERROR);
    return false;
  }
  if (sys::Status written = sys::write_file_atomic(digest_file(), digest + "\n"); !written) {
    AVISOSN(written.message(), AV_ERROR);
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> installation_digest() {
  const sys::Result<std::string> read = sys::read_file(digest_file(), 4096);
  if (!read && read.failure().code == ENOENT) return std::string();
  if (!read) {
    // Something else at the file's name (a folder, a FIFO, a device) or a failed read: no
    // password is known, and none is taken as absent.
    AVISOSN({read.message(), cp1252("A senha não pode ser conferida nem alterada.")}, AV_ERROR);
    return std::nullopt;
  }
  const std::string& text = read.value();
  return TRIM(std::string(text.substr(0, text.find('\n'))));
}

std::string ANALISEN(std::string_view text) {
  auto digest = sys::password_digest(normalised(text));
  if (!digest) {
    AVISOSN(digest.message(), AV_ERROR);
    return {};
  }
  return digest.value();
}

bool password_is(std::string_view digest, std::string_view typed) {
  return sys::password_matches(digest, normalised(typed));
}

std::optional<std::string> read_password(int row, int col) {
  term::Terminal& t = toolkit_terminal();
  const int shape = t.set_cursor_shape(term::SC_NORMAL);
  std::string typed;
  std::optional<std::string> result;
  for (;;) {
    t.set_cursor(row, col + static_cast<int>(typed.size()));
    const int key = t.inkey(0);
    if (key == K_ESC) break;
    if (key == K_ENTER) {
      result = typed;
      break;
    }
    if (key == K_BS) {
      if (!typed.empty()) typed.pop_back();
    } else if (key >= 32 && key < 256) {
      if (static_cast<int>(typed.size()) < kMaxLength) {
        typed += static_cast<char>(key);
      } else {
        t.beep(800, 100);
      }
    }
  }
  t.set_cursor_shape(shape);
  return result;
}

bool MSG_ERRO() {
  BEEP_ERRO();
  AVISOSN(cp1252("Senha inválida!"), AV_ERROR);
  return false;
}

bool SENHA(std::string_view digest, int position) {
  const PromptPlace place = kPlaces[position >= 0 && position <= 2 ? position : 0];
  std::optional<Prompt> prompt;
  if (position == 0) prompt.emplace(19, 61, "Digite a senha");
  const auto typed = read_password(place.row, place.col);
  if (typed && password_is(digest, *typed)) {
    remember(digest);
    return true;
  }
  return MSG_ERRO();
}

void LIBSEN() {
  const std::optional<std::string> known = installation_digest();
  if (!known) return;
  const std::string& digest = *known;
  Prompt shown(6, 20, "Informe a Senha Atual " + std::string(8, ' '));
  const auto typed = read_password(6, 44);
  if (!typed) return;
  if (!password_is(digest, *typed)) {
    MSG_ERRO();
    return;
  }
  remember(digest);
  put_value("QUERSEN", Value(false));
  store_terminal_settings({"QUERSEN", "ULT_SENIR"});
}

bool CONSENH(int mode, int row, int col) {
  const std::optional<std::string> known = installation_digest();
  if (!known) return false;
  const std::string& current = *known;
  if (mode == 0 && !current.empty()) {
    const auto checked = ask_twice(row, col, "Digite a Senha Atual", [&](const std::string& typed) {
      return password_is(current, typed) || MSG_ERRO();
    });
    if (!checked) return false;
  }
  const auto chosen = ask_twice(row, col, "Digite a Nova Senha", [&](const std::string& typed) {
    if (normalised(typed).empty()) {
      status_warning("A senha não pode ficar em branco - Digite outra");
      return false;
    }
    if (!current.empty() && password_is(current, typed)) {
      status_warning("A senha anterior não serve mais - Digite outra");
      return false;
    }
    return true;
  });
  std::optional<std::string> repeated;
  if (chosen) {
    repeated = ask_twice(row, col, "Repita a Nova Senha", [&](const std::string& typed) {
      if (normalised(typed) == normalised(*chosen)) return true;
      status_warning("Senha não consistente. Digite-a novamente");
      return false;
    });
  }
  MENS();
  if (!repeated) {
    AVISOSN(cp1252("ATENÇÃO! A senha anterior foi mantida"), AV_INFO);
    return false;
  }
  const std::string digest = ANALISEN(*chosen);
  if (digest.empty() || !replace_digest(current, digest)) return false;
  remember(digest);
  store_terminal_settings({"ULT_SENIR"});
  return true;
}

void POE_TIRA_SEN(int item) {
  if (item == 2) {
    CONSENH(0, 5, 58);
    return;
  }
  if (flag_value("QUERSEN")) {
    LIBSEN();
    return;
  }
  // The first switch-on of an installation sets its password.
  const std::optional<std::string> known = installation_digest();
  if (!known) return;
  if (known->empty()) {
    AVISOSN(cp1252("Cadastre a senha que será pedida na entrada do programa."), AV_INFO);
    if (!CONSENH(1, 5, 58)) return;
  }
  AVISOSN(cp1252("Na próxima entrada será pedida a senha"), AV_INFO);
  put_value("QUERSEN", Value(true));
  store_terminal_settings({"QUERSEN"});
}

bool startup_password() {
  if (!flag_value("QUERSEN")) return true;
  DEFINEJAN(2, role_attribute("COR_TEL1"), role_attribute("COR_TEL2"), role_attribute("COR_ENCHE"),
            19, 2, 23, 51, SLOT_PLAIN);
  ABREJAN(2);
  term::Terminal& t = toolkit_terminal();
  t.scroll({19, 2, 23, 51}, 0, role_attribute("COR_TEL1"));
  t.write(20, 4,
          "KV20" + text_value(var::CANOATUAL) + " - Dravenco  " + cp850("Versão ") +
              TRIM(text_value(var::VERSAO)),
          role_attribute("COR_TEL1"));
  t.write(21, 22, "SENHA:", role_attribute("COR_TEL2"));
  bool passed = false;
  const std::optional<std::string> known = installation_digest();
  const std::string digest = known.value_or(std::string());
  if (!known) {
    passed = false;  // told: the program is not entered without its password checked
  } else if (digest.empty()) {
    // Asked for, but never set (the digest file was removed): the office sets it now.
    AVISOSN(
        {cp1252("Nenhuma senha de entrada está cadastrada."), cp1252("Cadastre a senha agora.")},
        AV_INFO);
    CONSENH(1, 21, 29);
    passed = true;
  } else {
    passed = SENHA(digest, 1) || SENHA(digest, 1);
  }
  FECHAJAN(10);
  FECHAJAN(2);
  return passed;
}

}  // namespace kv
