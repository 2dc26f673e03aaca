// A local HTTPS server for the tests of the program's web clients: python3's http.server
// over a folder of fixture pages, with a throw-away certificate for 127.0.0.1 made by
// openssl (trusted by the hash of its public key, `key_hash`). A query string is ignored:
// the page is the file named by the path. port stays 0 when python3 or openssl is missing.
#pragma once

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kv::sys::testing {

namespace fs = std::filesystem;

class HttpsServer {
 public:
  fs::path folder;
  fs::path cert;
  std::string key_hash;  // base64 SHA-256 of the certificate's public key
  int port = 0;

  explicit HttpsServer(const fs::path& base) : folder(base / "www"), cert(base / "cert.pem") {
    fs::create_directories(folder);
    const std::string key = (base / "key.pem").string();
    const std::string make_cert =
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert.string() +
        "' -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    if (std::system(make_cert.c_str()) != 0) return;
    const std::string hash = "openssl x509 -in '" + cert.string() +
                             "' -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst "
                             "-sha256 -binary | base64";
    if (FILE* p = ::popen(hash.c_str(), "r")) {
      char line[128] = {};
      if (std::fgets(line, sizeof line, p)) key_hash = line;
      ::pclose(p);
      while (!key_hash.empty() && (key_hash.back() == '\n' || key_hash.back() == '\r'))
        key_hash.pop_back();
    }
    const fs::path script = base / "server.py";
    std::ofstream(script) << R"(import functools, http.server, os, ssl, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *a: None
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
)";
    const std::string command = "python3 '" + script.string() + "' '" + folder.string() + "' '" +
                                cert.string() + "' '" + key + "'";
    pipe_ = ::popen(command.c_str(), "r");
    if (!pipe_ || std::fscanf(pipe_, "%d %d", &port, &pid_) != 2) port = 0;
  }
  ~HttpsServer() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_) ::pclose(pipe_);
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port); }
  void page(const std::string& name, const std::string& content) const {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name, std::ios::binary) << content;
  }

 private:
  FILE* pipe_ = nullptr;
  int pid_ = 0;
};

}  // namespace kv::sys::testing
