// The start-up password: one password for the whole installation (every terminal that
// shares the program folder), asked at start on the terminals whose QUERSEN is on. Only a
// salted one-way digest is kept (argon2id), in the program folder, replaced under a lock
// so that a change made on one terminal is what every terminal asks next. There is no
// built-in password: the first switch-on asks the office for one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The installation's digest ("" when no password was ever set); nothing, after a message
// naming the file, when something stands at the digest file's name that cannot be read.
std::optional<std::string> installation_digest();

// ANALISEN: the digest of a typed password, trimmed and upper-cased (so the password is
// not case-sensitive and blanks around it do not count).
std::string ANALISEN(std::string_view text);
// Whether a typed password is the one behind a digest (same trimming and case rule).
bool password_is(std::string_view digest, std::string_view typed);

// SENHA: reads a password (at most 6 characters, no echo) at the input of the position
// (0 row 21 column 66 under the prompt "Digite a senha" of the message window, 1 row 21
// column 30 in the start-up box, 2 row 22 column 45) and compares it with the digest. A
// match sets ULT_SENIR; a mismatch shows "Senha inválida!".
bool SENHA(std::string_view digest, int position);
// MSG_ERRO: beeps and shows "Senha inválida!"; always false.
bool MSG_ERRO();
// LIBSEN: switches the request off after the current password was typed.
void LIBSEN();
// CONSENH: changes the installation's password. Mode 0 first checks the current one
// (skipped while none exists); the prompts stand 20 columns left of `col`, the inputs at
// col + 1 on `row`. True when a new password was stored.
bool CONSENH(int mode, int row, int col);
// POE_TIRA_SEN: item 1 switches the request on or off, item 2 changes the password.
void POE_TIRA_SEN(int item);

// The check of start-up: when QUERSEN is on, the start-up box and at most two tries.
// False when both were wrong (the program then ends).
bool startup_password();

// The lowest level of the prompt: at most 6 characters typed at a cell without echo;
// nothing when the user leaves with Esc.
std::optional<std::string> read_password(int row, int col);

}  // namespace kv
