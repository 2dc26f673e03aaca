// HTTPS requests through libcurl: the update page and the downloads of new builds. Only
// https addresses are accepted, the server's certificate and name are always checked
// (against the system's store, or a file of trusted certificates that is a setting) and
// redirects are not followed. Failures come back with a message in Portuguese.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sys/result.h"

namespace kv::sys {

struct HttpOptions {
  std::string ca_file;  // trusted certificates (PEM); empty: the system's store
  std::string user_agent;
  long connect_timeout_ms = 20000;
  long timeout_ms = 120000;  // the whole transfer
  // http_get: stop reading after this many bytes; http_download: a download longer than
  // this fails and leaves nothing behind. 0: no limit.
  std::size_t max_bytes = 0;
};

// The body of an https GET, read until the server closes the connection or max_bytes
// arrived (then cut there). A status other than 200 is a failure.
Result<std::string> http_get(const std::string& url, const HttpOptions& options);

// One https request of any method (GET, POST, PUT, ...) with extra header lines and a
// body (sent when not empty): the status code and the whole reply, whatever the status.
// Only a request that got no reply (connection, certificate, time limit) is a failure.
struct HttpReply {
  long status = 0;
  std::string body;
};
Result<HttpReply> http_request(const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers, const std::string& body,
                               const HttpOptions& options);

// Downloads an https address into a file: written under a hidden temporary name beside
// it (sys::ReplacingFile, a link at the name refused) and renamed into place only when the
// transfer ended complete with status 200. A
// download that grows past max_bytes is stopped there and fails with code EFBIG.
Status http_download(const std::string& url, const std::string& path, const HttpOptions& options);

// True for an address that starts with "https://" and names a host.
bool is_https_address(const std::string& url);

}  // namespace kv::sys
