// Sending one e-mail through libcurl's SMTP client, with the connection always secured:
// port 465 speaks TLS from the start, any other port (587 when the server names none)
// must offer STARTTLS or nothing is sent, and no login or message ever goes in plain
// text. The server's certificate and name are checked (against the system's store or a
// file of trusted certificates that is a setting).
#pragma once

#include <string>
#include <string_view>

#include "sys/result.h"

namespace kv::sys {

struct SmtpAccount {
  std::string server;  // host, optionally ":" + port
  std::string user;
  std::string password;
  std::string ca_file;  // trusted certificates (PEM); empty: the system's store
  long connect_timeout_ms = 20000;
  long timeout_ms = 120000;  // the whole session
};

// Texts in UTF-8. One recipient; the attachment is a path or empty.
struct MailMessage {
  std::string from;
  std::string to;
  std::string subject;
  std::string body;
  std::string attachment;
};

// True for one plain address "local@domain": no blanks, controls, brackets, commas or
// quotes, one "@", a dotted domain.
bool is_mail_address(std::string_view address);

// The subject header's value: as it is when printable ASCII, else RFC 2047 encoded words
// (UTF-8, base64) that never split a character.
std::string encode_subject(std::string_view utf8);

// Sends the message. A failure carries "Error: " and the reason: the server's last
// refusal as it came, or the mail client's own text (connection, TLS, time limit).
Status smtp_send(const SmtpAccount& account, const MailMessage& message);

}  // namespace kv::sys
