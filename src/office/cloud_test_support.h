// The recording HTTPS stand-in of the cloud service the cloud tests start on the loopback
// (tests/common/cloud_standin.py): its port, the settings that reach it with its own
// certificate, and the requests it recorded, one JSON document each.
#pragma once

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "office/cloud.h"

namespace kv {

class Standin {
 public:
  std::string folder;
  int port = 0;
  explicit Standin(const std::string& base) : folder(base) {
    const std::string command = "/usr/bin/python3 '" KV_SOURCE_DIR
                                "/tests/common/cloud_standin.py' '" +
                                folder + "' k1234servico Senha16CaracterX";
    pipe_ = ::popen(command.c_str(), "r");
    if (!pipe_ || std::fscanf(pipe_, "%d %d", &port, &pid_) != 2) port = 0;
  }
  ~Standin() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pipe_) ::pclose(pipe_);
  }
  CloudSettings settings() const {
    return {.base = "https://127.0.0.1:" + std::to_string(port),
            .site = {},
            .user = "k1234servico",
            .password = "Senha16CaracterX",
            .ca_file = folder + "/cert.pem",
            .connect_timeout_ms = 5000,
            .timeout_ms = 3000};
  }
  std::vector<nlohmann::ordered_json> requests() const {
    std::vector<nlohmann::ordered_json> out;
    std::ifstream in(folder + "/requests.jsonl");
    for (std::string line; std::getline(in, line);)
      out.push_back(nlohmann::ordered_json::parse(line));
    return out;
  }

 private:
  FILE* pipe_ = nullptr;
  int pid_ = 0;
};

}  // namespace kv
