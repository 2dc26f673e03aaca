// E-mail to a client (menu code 34): the office's outgoing-mail settings, the message
// form and the sending of the message last prepared, over sys/smtp.h. The prepared
// message lives in program-wide values for the run (CPFEMAIL, CEMAIL_ENV, CASSUNTO,
// CANEXO, CENVPEND, CEDITEXT, CCORPO); a password typed at a send is kept in memory for
// the run and written to the office record only, protected, when remembering is on.
#pragma once

#include <optional>
#include <string>

namespace kv {

// 1 settings, 2 message form, 3 send; other values nothing.
void GERA_EMAIL(int item);
void CONF_EMAIL();
void PREP_EMAIL();
// True when sent, false when the server failed, nothing when a check stopped it.
std::optional<bool> MANDA_EMAIL();
// The status-bar hint of field 1 to 11; always true.
bool AJUDA_EMAIL(int field);

// The body of the prepared message for the CPF (code page 850), or nothing after the box
// that stopped it: the pending notes, the merged letter, the attachment's note.
std::optional<std::string> email_body(const std::string& cpf, bool pending, bool letter,
                                      const std::string& attachment);

}  // namespace kv
