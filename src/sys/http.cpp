// HTTPS through libcurl with the checks always on: https only (also for redirects, which
// are not followed anyway), peer certificate and host name verified, time-outs for the
// connection and the transfer, and a byte limit for pages read into memory.
#include "sys/http.h"

#include <curl/curl.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "rt/text.h"
#include "sys/fs.h"

namespace kv::sys {
namespace {

namespace fs = std::filesystem;

struct CurlCloser {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* text = nullptr;    // a page in memory
  ReplacingFile* file = nullptr;  // or a download, beside its name
  std::size_t limit = 0;
  std::size_t written = 0;  // bytes of the download so far
  bool limit_reached = false;
  bool write_failed = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->text) {
    std::size_t take = n;
    if (sink->limit > 0 && sink->text->size() + n >= sink->limit) {
      take = sink->limit - sink->text->size();
      sink->limit_reached = true;
    }
    sink->text->append(data, take);
    // Returning less than given ends the transfer: the limit is reached.
    return sink->limit_reached ? 0 : n;
  }
  // A download past its limit is not cut: it stops, and the caller throws it away.
  if (sink->limit > 0 && n > sink->limit - sink->written) {
    sink->limit_reached = true;
    return 0;
  }
  if (!sink->file->write(std::string_view(data, n))) {
    sink->write_failed = true;
    return 0;
  }
  sink->written += n;
  return n;
}

Failure failure(std::string_view what, std::string_view detail = {}) {
  std::string text = cp1252(what);
  if (!detail.empty()) text += ": " + std::string(detail);
  return Failure{text, 0};
}

struct Request {
  const std::string* method = nullptr;  // nullptr: GET
  const std::vector<std::string>* headers = nullptr;
  const std::string* body = nullptr;
  long* status = nullptr;  // set: any status is returned here instead of failing
};

// One request into the sink; the status code, or a failure.
Status perform(const std::string& url, const HttpOptions& options, Sink& sink,
               const Request& request = {}) {
  if (!is_https_address(url)) return failure("Endereço recusado (somente https)", url);
  global_init();
  std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
  if (!curl) return failure("Erro ao iniciar o acesso à Internet");
  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  if (!options.user_agent.empty())
    curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.timeout_ms);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_slist* header_list = nullptr;
  if (request.headers)
    for (const std::string& h : *request.headers)
      header_list = curl_slist_append(header_list, h.c_str());
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(header_list, curl_slist_free_all);
  if (header_list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list);
  if (request.method) curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method->c_str());
  if (request.body && !request.body->empty()) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  const CURLcode result = curl_easy_perform(c);
  if (result == CURLE_WRITE_ERROR && sink.limit_reached) {
    // The page is cut at the limit on purpose.
  } else if (result != CURLE_OK) {
    return failure("Erro no acesso a Internet", error[0] ? error : curl_easy_strerror(result));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (request.status) {
    *request.status = status;
    return {};
  }
  if (status != 200)
    return failure("Resposta inesperada do servidor", "HTTP " + std::to_string(status));
  return {};
}

}  // namespace

bool is_https_address(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  const char first = url[scheme.size()];
  return first != '/' && first != ':' && first != '@';
}

Result<std::string> http_get(const std::string& url, const HttpOptions& options) {
  std::string body;
  Sink sink{.text = &body, .limit = options.max_bytes};
  if (Status s = perform(url, options, sink); !s) return s.failure();
  return body;
}

Result<HttpReply> http_request(const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers, const std::string& body,
                               const HttpOptions& options) {
  HttpReply reply;
  Sink sink{.text = &reply.body, .limit = options.max_bytes};
  const Request request{
      .method = &method, .headers = &headers, .body = &body, .status = &reply.status};
  if (Status s = perform(url, options, sink, request); !s) return s.failure();
  return reply;
}

Status http_download(const std::string& url, const std::string& path, const HttpOptions& options) {
  auto begun = ReplacingFile::begin(path);
  if (!begun) return begun.failure();
  ReplacingFile file = std::move(begun).value();
  Sink sink{.file = &file, .limit = options.max_bytes};
  Status s = perform(url, options, sink);
  if (sink.limit_reached)
    s = Failure{cp1252("Arquivo maior que o limite de ") + std::to_string(options.max_bytes) +
                    " bytes: " + url,
                EFBIG};
  else if (s && sink.write_failed)
    s = failure("Erro ao gravar", path);
  if (!s) return s;  // the file beside the name goes with `file`
  if (Status done = file.commit(); !done) return failure("Erro ao gravar", path);
  return {};
}

}  // namespace kv::sys
