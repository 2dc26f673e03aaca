// SMTP through libcurl (see smtp.h). The message is a MIME mail made by curl_mime: the
// text part in UTF-8 and the attachment as a file part, both base64 encoded. Only the
// server's replies are kept from the session (for the refusal text): what the program
// sends, the login among it, is never recorded.
#include "sys/smtp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "rt/text.h"

namespace kv::sys {
namespace {

// An attachment larger than this is refused before anything is sent.
constexpr std::size_t kMaxAttachment = 25u << 20;

// curl_global_init must run before any easy handle is used and should not be run by two threads at
// once; call_once covers both, so smtp_send can call this each time.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Failure error(std::string_view text) { return Failure{"Error: " + std::string(text), 0}; }

// Bytes from 0x80 up pass, so UTF-8 text is accepted, while a line break that could start a new
// mail header is caught.
bool has_control(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// "host" or "host:port" into the address curl takes; empty when the text is no server.
std::string server_url(std::string_view server) {
  std::string host(server), port;
  // Splits at the last colon, so any earlier one stays in the host and is refused by the character
  // check below.
  if (const auto colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.resize(colon);
    // At most five digits keeps std::stol within range; 99999 gets this far and then fails the
    // 65535 limit.
    if (port.empty() || port.size() > 5) return {};
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    const long n = std::stol(port);
    if (n < 1 || n > 65535) return {};
  }
  if (host.empty()) return {};
  // Letters, digits, dots and hyphens only, so the text cannot bring a user, a path or another
  // scheme into the address.
  for (unsigned char c : host)
    if (!(std::isalnum(c) || c == '.' || c == '-')) return {};
  if (port.empty()) port = "587";
  return (port == "465" ? "smtps://" : "smtp://") + host + ":" + port;
}

// An empty problem means success. When it is set, bytes may hold part of the file and must not be
// used.
struct ReadFile {
  std::string bytes;
  std::string problem;  // Portuguese, Windows-1252
};

// The attachment, read once through one descriptor that must be a regular file.
ReadFile read_attachment(const std::string& path) {
  ReadFile r;
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check for a regular
  // file then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    r.problem = cp1252("Arquivo ") + path + cp1252(" não pode ser lido");
    return r;
  }
  struct stat st {};
  // Asks the open descriptor and not the path, so the file checked is the file read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.problem = cp1252("Arquivo ") + path + cp1252(" não é um arquivo comum");
    return r;
  }
  if (static_cast<std::size_t>(st.st_size) > kMaxAttachment) {
    ::close(fd);
    r.problem = cp1252("Arquivo ") + path + cp1252(" é grande demais para o email");
    return r;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.problem = cp1252("Erro ao ler o arquivo ") + path;
      break;
    }
    if (n == 0) break;
    r.bytes.append(buf, static_cast<std::size_t>(n));
    // The file may grow after fstat, so the limit is enforced again on what was really read.
    if (r.bytes.size() > kMaxAttachment) {
      r.problem = cp1252("Arquivo ") + path + cp1252(" é grande demais para o email");
      break;
    }
  }
  ::close(fd);
  return r;
}

// The server's replies of the session; the last one of a refusal (4xx, 5xx) is kept.
struct Replies {
  // A later refusal overwrites an earlier one; empty when the server refused nothing.
  std::string last_refusal;
};

// Called by libcurl for each piece of session traffic. Dropping all but incoming header lines
// keeps the login out of memory here. The data has no terminating NUL, hence the explicit size,
// and libcurl expects 0 as the return value.
int on_debug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty() && (line[0] == '4' || line[0] == '5'))
    static_cast<Replies*>(user)->last_refusal = line;
  return 0;
}

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit indexes. One or two
// bytes left over are padded with "=": "M" (0x4D) gives indexes 19 and 16, so "TQ==". Empty input
// gives empty text.
std::string base64(std::string_view in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts stop bytes above 0x7F from being sign-extended and spoiling the higher bits.
    const unsigned v =
        (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  if (i + 1 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

std::string date_header() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  // Mail dates need English names, so fixed tables are used, which no locale can change. The time
  // is in UTC, matching the "+0000".
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday],
                tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string base_name(const std::string& path) {
  // Accepts both kinds of slash, so only the file's own name, without the sender's folders,
  // reaches the recipient.
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// This deleter and the two below let unique_ptr release libcurl's objects on every return path.
struct CurlCloser {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeCloser {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListCloser {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

bool is_mail_address(std::string_view a) {
  const auto at = a.find('@');
  if (at == std::string_view::npos || at == 0 || a.find('@', at + 1) != std::string_view::npos)
    return false;
  for (unsigned char c : a) {
    if (c <= 0x20 || c >= 0x7f) return false;
    if (std::string_view("<>()[],;:\\\"").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  const std::string_view domain = a.substr(at + 1);
  const auto dot = domain.find('.');
  // Finding a dot proves that the domain is not empty, so this test must come before back().
  return dot != std::string_view::npos && dot > 0 && domain.back() != '.' &&
         domain.find("..") == std::string_view::npos;
}

std::string encode_subject(std::string_view utf8) {
  bool plain = true;
  for (unsigned char c : utf8)
    if (c < 0x20 || c >= 0x7f) plain = false;
  if (plain) return std::string(utf8);
  // Words of at most 45 bytes (60 characters of base64), cut between characters.
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t end = std::min(utf8.size(), i + 45);
    // Steps back while the cut would fall on a continuation byte. With 44 ASCII letters before a
    // two-byte "ã", the cut moves from 45 to 44 and the letter goes whole into the next word.
    while (end < utf8.size() && end > i && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
      --end;
    // A line break and a blank fold the header; mail readers drop that gap between two encoded
    // words. A full word has 10 + 60 + 2 = 72 characters, within the limit of 75.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(utf8.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

// Checks the server, both addresses, the subject and the attachment before libcurl is touched, so
// bad input never opens a connection. One call sends one mail to one recipient, and a failure
// carries the server's own words when there are any.
Status smtp_send(const SmtpAccount& account, const MailMessage& message) {
  const std::string url = server_url(account.server);
  if (url.empty()) return error(cp1252("servidor SMTP inválido: ") + account.server);
  if (!is_mail_address(message.from))
    return error(cp1252("endereço do remetente inválido: ") + message.from);
  if (!is_mail_address(message.to))
    return error(cp1252("endereço do destinatário inválido: ") + message.to);
  if (has_control(message.subject)) return error(cp1252("o assunto não pode ter quebras de linha"));
  std::string attached;
  if (!message.attachment.empty()) {
    ReadFile f = read_attachment(message.attachment);
    if (!f.problem.empty()) return error(f.problem);
    attached = std::move(f.bytes);
  }
  global_init();
  std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
  if (!curl) return error(cp1252("o acesso à Internet não pôde ser iniciado"));
  CURL* c = curl.get();
  // Zeroed so that an empty text can be told from a message by libcurl when the transfer fails.
  char errbuf[CURL_ERROR_SIZE] = {};
  Replies replies;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // The transfer fails if the session cannot be encrypted, so user and password are not sent in
  // the clear.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate matches the host name.
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!account.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, account.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, account.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, account.timeout_ms);
  // Keeps libcurl from using signals for timeouts, which would be unsafe in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, on_debug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
  // The debug function is called only when verbose mode is on, so without this no refusal would be
  // recorded.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  const std::string from = "<" + message.from + ">";
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  // libcurl does not copy this list or the header list, so both must outlive the transfer.
  std::unique_ptr<curl_slist, ListCloser> rcpt(
      curl_slist_append(nullptr, ("<" + message.to + ">").c_str()));
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_slist* h = nullptr;
  // Each append returns the head of the list, which is therefore assigned back.
  h = curl_slist_append(h, date_header().c_str());
  h = curl_slist_append(h, ("From: <" + message.from + ">").c_str());
  h = curl_slist_append(h, ("To: <" + message.to + ">").c_str());
  h = curl_slist_append(h, ("Subject: " + encode_subject(message.subject)).c_str());
  std::unique_ptr<curl_slist, ListCloser> headers(h);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  std::unique_ptr<curl_mime, MimeCloser> mime(curl_mime_init(c));
  curl_mimepart* text = curl_mime_addpart(mime.get());
  curl_mime_data(text, message.body.data(), message.body.size());
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "base64");
  // Tests the name and not the bytes, so an empty file is still attached.
  if (!message.attachment.empty()) {
    curl_mimepart* file = curl_mime_addpart(mime.get());
    curl_mime_data(file, attached.data(), attached.size());
    // Data given from memory has no name of its own, so it is set here.
    curl_mime_filename(file, base_name(message.attachment).c_str());
    curl_mime_type(file, "application/octet-stream");
    curl_mime_encoder(file, "base64");
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  const CURLcode result = curl_easy_perform(c);
  if (result == CURLE_OK) return {};
  // The server's reply says more than libcurl's general error text, so it is preferred.
  if (!replies.last_refusal.empty()) return error(replies.last_refusal);
  std::string why = errbuf[0] ? errbuf : curl_easy_strerror(result);
  if (result == CURLE_OPERATION_TIMEDOUT)
    why = cp1252("o servidor não respondeu no tempo limite (") + why + ")";
  return error(why);
}

}  // namespace kv::sys
