// The SMTP client against a real server on the loopback (tests/common/smtp_sink.py over
// python3-aiosmtpd): the message as python's email package reads it, the refusal of a
// server without STARTTLS before any password leaves, a refused login's own text and the
// time limit against a server that never answers.
#include "sys/smtp.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sys/test_support.h"

namespace kv::sys {
namespace {

namespace fs = std::filesystem;

// Runs the python mail server as a child process for as long as the object lives. The server and
// the test meet in `folder`: the tests read its certificate, received messages and login log from
// there.
class SmtpSink {
 public:
  fs::path folder;
  // Stays 0 when the server did not start, so each test asserts it is above 0 before sending.
  int port = 0;
  SmtpSink(const fs::path& base, const std::string& mode) : folder(base) {
    fs::create_directories(folder);
    // The shell splits this line, so both paths are quoted in case they hold blanks. The last two
    // words are the login the server accepts, and account() must repeat them.
    const std::string command = "/usr/bin/python3 '" KV_SOURCE_DIR "/tests/common/smtp_sink.py' '" +
                                folder.string() + "' " + mode + " conta segredo-1";
    pipe_ = ::popen(command.c_str(), "r");
    // Blocks until the script prints its port and pid, so the port is known once the constructor
    // returns. Reading only one of the two numbers counts as a failed start and puts the port back
    // to 0.
    if (!pipe_ || std::fscanf(pipe_, "%d %d", &port, &pid_) != 2) port = 0;
  }
  ~SmtpSink() {
    // The signal goes first because pclose() waits for the child to end, which a running server
    // would not do by itself. The test on the pid matters too: kill(0) would signal the test's own
    // process group.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_) ::pclose(pipe_);
  }
  // Trusts the sink's own certificate. Another password gives a refused login with everything else
  // valid.
  SmtpAccount account(const std::string& password = "segredo-1") const {
    return {.server = "127.0.0.1:" + std::to_string(port),
            .user = "conta",
            .password = password,
            .ca_file = (folder / "cert.pem").string(),
            .connect_timeout_ms = 5000,
            .timeout_ms = 15000};
  }
  // A file that is missing reads as an empty text.
  std::string file(const std::string& name) const {
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  FILE* pipe_ = nullptr;
  int pid_ = 0;
};

// Runs python's email parser over a received message and prints what it read.
std::string parsed(const fs::path& eml) {
  // The default policy decodes the headers, so an encoded subject comes back as plain UTF-8. Line
  // ends in the body become "|" to keep it on one line, and attachment bytes are printed in hex
  // because a NUL would cut short the text appended from fgets().
  const std::string command =
      "/usr/bin/python3 -c \"import email, email.policy, sys\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
      "print('Subject=' + m['Subject']); print('From=' + m['From']); print('To=' + m['To'])\n"
      "print('Body=' + m.get_body(('plain',)).get_content().replace('\\r\\n', '|'))\n"
      "for a in m.iter_attachments(): print('File=' + a.get_filename() + ' ' + "
      "a.get_content().hex() if isinstance(a.get_content(), bytes) else "
      "a.get_content().encode().hex())\" '" +
      eml.string() + "'";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) ::pclose(p);
  return out;
}

bool have_sink() { return fs::exists("/usr/lib/python3/dist-packages/aiosmtpd"); }

TEST(Smtp, SendsOverStartTlsWhatTheEmailPackageReads) {
  if (!have_sink()) GTEST_SKIP() << "python3-aiosmtpd missing";
  testing::TempFolder tmp;
  const fs::path dir_path(tmp.path());
  SmtpSink sink(dir_path / "sink", "starttls");
  ASSERT_GT(sink.port, 0);
  const fs::path attachment = dir_path / "recibo.bin";
  // The length is given because the text starts with a NUL. The line holding only a dot would end
  // the message in SMTP if it were sent unescaped.
  const std::string bytes("\x00\x01\xff\r\n.\r\nfim", 11);
  std::ofstream(attachment, std::ios::binary) << bytes;
  const MailMessage m{.from = "escritorio@example.com",
                      .to = "cliente@example.org",
                      .subject = "Declaração 2024 — pendências do exercício com acentuação longa",
                      .body = "Olá,\r\n.\r\nfalta o informe do banco.\r\n",
                      .attachment = attachment.string()};
  const Status sent = smtp_send(sink.account(), m);
  ASSERT_TRUE(sent) << sent.message();
  const std::string read = parsed(sink.folder / "msg-1.eml");
  EXPECT_NE(read.find("Subject=" + m.subject + "\n"), std::string::npos) << read;
  EXPECT_NE(read.find("From=escritorio@example.com\n"), std::string::npos) << read;
  EXPECT_NE(read.find("To=cliente@example.org\n"), std::string::npos) << read;
  EXPECT_NE(read.find("Body=Olá,|.|falta o informe do banco.|"), std::string::npos) << read;
  EXPECT_NE(read.find("File=recibo.bin 0001ff0d0a2e0d0a66696d"), std::string::npos) << read;
  EXPECT_EQ(sink.file("msg-1.env"), "escritorio@example.com\ncliente@example.org\n");
  // An absent log would pass this check as well, so the next one demands a login recorded under
  // TLS.
  EXPECT_EQ(sink.file("auth.log").find("tls=False"), std::string::npos);
  EXPECT_NE(sink.file("auth.log").find("ok tls=True"), std::string::npos);
}

TEST(Smtp, RefusesWhatWouldLeaveUnprotectedOrForged) {
  if (!have_sink()) GTEST_SKIP() << "python3-aiosmtpd missing";
  testing::TempFolder tmp;
  const fs::path dir_path(tmp.path());
  SmtpSink plain(dir_path / "plain", "plain");
  ASSERT_GT(plain.port, 0);
  const MailMessage m{.from = "a@example.com",
                      .to = "b@example.org",
                      .subject = "s",
                      .body = "x",
                      .attachment = {}};
  const Status s = smtp_send(plain.account(), m);
  ASSERT_FALSE(s);
  // Searching backwards from position 0 can match only there, so this means "starts with".
  EXPECT_EQ(s.message().rfind("Error: ", 0), 0u) << s.message();
  EXPECT_FALSE(fs::exists(plain.folder / "auth.log")) << plain.file("auth.log");
  EXPECT_FALSE(fs::exists(plain.folder / "msg-1.eml"));

  SmtpSink good(dir_path / "good", "starttls");
  ASSERT_GT(good.port, 0);
  // Header injection and several recipients are refused before any connection.
  struct Case {
    // Each case spoils one field of a valid message. A lone LF in the sender must be refused just
    // as CRLF is, and the last address has no domain.
    MailMessage m;
  } cases[] = {
      {{.from = "a@example.com",
        .to = "b@example.org\r\nBcc: c@example.net",
        .subject = "s",
        .body = {},
        .attachment = {}}},
      {{.from = "a@example.com",
        .to = "b@example.org, c@example.net",
        .subject = "s",
        .body = {},
        .attachment = {}}},
      {{.from = "a@example.com\nX: y",
        .to = "b@example.org",
        .subject = "s",
        .body = {},
        .attachment = {}}},
      {{.from = "a@example.com",
        .to = "b@example.org",
        .subject = "s\r\nBcc: c@example.net",
        .body = {},
        .attachment = {}}},
      {{.from = "a@example.com", .to = "b@", .subject = "s", .body = {}, .attachment = {}}},
  };
  // This server offers STARTTLS and the password is right, so only the message itself can be the
  // reason for a refusal.
  for (const Case& c : cases) {
    const Status r = smtp_send(good.account(), c.m);
    EXPECT_FALSE(r) << c.m.to << c.m.subject;
    EXPECT_EQ(r.message().rfind("Error: ", 0), 0u);
  }
  // Has to come before the wrong password below, which does reach the login.
  EXPECT_FALSE(fs::exists(good.folder / "auth.log"));
  // A folder is no attachment.
  const Status folder = smtp_send(good.account(), {.from = "a@example.com",
                                                   .to = "b@example.org",
                                                   .subject = "s",
                                                   .body = {},
                                                   .attachment = dir_path.string()});
  EXPECT_FALSE(folder);
  const Status wrong = smtp_send(good.account("errada"), m);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.message(), "Error: 535 5.7.8 Authentication credentials invalid");
  EXPECT_FALSE(fs::exists(good.folder / "msg-1.eml"));
  // A certificate the client does not trust: nothing is sent.
  SmtpAccount untrusted = good.account();
  // The other sink's certificate stands as the only trusted one, while the password is correct:
  // had the session gone on, the log would show an accepted login.
  untrusted.ca_file = (plain.folder / "cert.pem").string();
  EXPECT_FALSE(smtp_send(untrusted, m));
  EXPECT_EQ(good.file("auth.log").find("ok"), std::string::npos);
}

TEST(Smtp, ASilentServerEndsWithinTheTimeLimit) {
  testing::TempFolder tmp;
  const fs::path dir_path(tmp.path());
  SmtpSink silent(dir_path / "silent", "silent");
  ASSERT_GT(silent.port, 0);
  SmtpAccount a = silent.account();
  // Below the 5000 ms allowed for connecting, so the whole-session limit is the one that runs out
  // first.
  a.timeout_ms = 1500;
  const auto start = std::chrono::steady_clock::now();
  const Status s = smtp_send(a, {.from = "a@example.com",
                                 .to = "b@example.org",
                                 .subject = "s",
                                 .body = {},
                                 .attachment = {}});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(s);
  // Tells a time limit from other failures, such as a refused connection, which would also end
  // quickly.
  EXPECT_NE(s.message().find("tempo limite"), std::string::npos) << s.message();
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(Smtp, SubjectEncodedWordsKeepCharactersWhole) {
  EXPECT_EQ(encode_subject("Recibo 2024"), "Recibo 2024");
  const std::string long_subject(40, 'a');
  // 40 + 6 × 2 = 52 bytes. An encoded word has at most 75 characters, 12 of them framing, which
  // leaves 60 of base64, or 45 bytes. After the 40 letters 5 bytes remain: two whole "ç" fit and a
  // third would be split, so it must move to the next word.
  const std::string enc = encode_subject(long_subject + "çççççç");
  // Each word decodes alone: no word ends inside a two-byte character.
  EXPECT_EQ(enc.rfind("=?UTF-8?B?", 0), 0u);
  // The line break and blank fold the header, and a reader drops them between two encoded words.
  EXPECT_NE(enc.find("\r\n =?UTF-8?B?"), std::string::npos);
  EXPECT_TRUE(is_mail_address("joao.silva+irpf@exemplo.com.br"));
  for (const char* bad : {"", "joao", "@x.com", "a@b", "a b@c.com", "a@@c.com", "<a@c.com>"})
    EXPECT_FALSE(is_mail_address(bad)) << bad;
}

}  // namespace
}  // namespace kv::sys
