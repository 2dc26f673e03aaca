// The WebDriver client: chromedriver runs as our child in a process group of its own (the
// browser it starts joins that group, so stopping the group leaves no browser behind),
// listens on a loopback port chosen free, and is spoken to over plain HTTP on 127.0.0.1
// only, never through a proxy. Scripts get their values as arguments. A watchdog process
// of ours ends the driver's group and removes the profile when the program ends without
// quitting the browser (killed, hung up, terminated), so no browser showing a taxpayer's
// page outlives the program.
#include "sys/webdriver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "rt/text.h"
#include "sys/environment.h"
#include "sys/process.h"

extern char** environ;

namespace kv::sys {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The key under which the protocol names an element in requests and answers.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

Failure failure(std::string_view utf8_text, std::string_view detail = {}) {
  std::string text = cp1252(utf8_text);
  if (!detail.empty()) text += ": " + cp1252(detail);
  return Failure{text, 0};
}

Failure not_in_time() { return failure("O navegador não respondeu a tempo"); }

// Empty, or a SHA-256 in base64: 43 characters of the alphabet and one "=".
bool is_key_hash(std::string_view hash) {
  if (hash.empty()) return true;
  if (hash.size() != 44 || hash.back() != '=') return false;
  for (char c : hash.substr(0, 43))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
  return true;
}

void curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCloser {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeadersCloser {
  void operator()(curl_slist* h) const { curl_slist_free_all(h); }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// JSON for the driver: a text that is not valid UTF-8 gets replacement characters
// instead of stopping the program.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A port of the loopback nobody listens on now; 0 when none could be had.
int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

// Starts the driver hidden, in a new process group, with none of our descriptors (open
// tables hold their locks through them) and its temporary files (and the browser's) in
// `temporary`. The pid, or the spawn error as a negative.
pid_t spawn_driver(const std::string& path, int port, const std::string& temporary) {
  const std::string port_argument = "--port=" + std::to_string(port);
  std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>(port_argument.c_str()),
                          nullptr};
  const std::string tmpdir = "TMPDIR=" + temporary;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).substr(0, 7) != "TMPDIR=") env.push_back(*e);
  env.push_back(const_cast<char*>(tmpdir.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return err == 0 ? pid : -err;
}

// True when the child has ended (and is reaped), waiting up to `limit` for it.
bool reaped_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// True when a process of the group is still running (one that has ended and waits only
// to be reaped by whoever adopted it does not count).
bool group_running(pid_t group) {
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    std::ifstream in(entry->path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // pid (name) state ppid pgrp ...: the name may hold blanks, so read after its ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0, pgrp = 0;
    if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z') return true;
  }
  return false;
}

// Waits up to `limit` for every process of the group to end; true when they have. A
// signal is delivered at the process's next scheduling, which on a busy machine can be
// long after kill() returned.
bool group_ended_within(pid_t group, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (group_running(group)) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The session's own folder: the browser's profile in "perfil", the temporary files of
// the driver and the browser in "tmp"; "" when it could not be made.
std::string make_session_folder() {
  std::string pattern = (fs::temp_directory_path() / "kv-navegador-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  std::error_code error;
  fs::create_directory(fs::path(pattern) / "perfil", error);
  if (!error) fs::create_directory(fs::path(pattern) / "tmp", error);
  if (error) {
    fs::remove_all(pattern, error);
    return {};
  }
  return pattern;
}

// The watchdog: a child forked when a session starts, in a process group of its own and
// with no descriptor of ours but the read end of a pipe (open tables hold their locks
// through our descriptors, which it must not keep). The program writes the driver's pid
// into the pipe when the driver starts and 0 once it has ended it. When the pipe ends (the
// program has ended, however it ended), the watchdog ends the driver's group it was told
// of and removes the session's folder. Only async-signal-safe calls before it leaves the
// pipe loop; the folder is removed by the forked copy of the program, which has no other
// thread.
void watchdog_loop(int pipe_in, const std::string& folder) {
  pid_t group = 0;
  for (;;) {
    pid_t told = 0;
    const ssize_t n = ::read(pipe_in, &told, sizeof told);
    if (n == static_cast<ssize_t>(sizeof told)) {
      group = told;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // end of the pipe: the program is gone or has quit the browser
  }
  if (group > 0 && ::kill(-group, SIGTERM) == 0) {
    for (int i = 0; i < 30 && ::kill(-group, 0) == 0; ++i) ::usleep(100 * 1000);
    ::kill(-group, SIGKILL);
    ::usleep(200 * 1000);  // the browser's processes let go of their profile
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Starts the watchdog of `folder`; the write end of its pipe (close-on-exec, so no other
// program we start keeps it open), or -1 when it could not start.
struct Watchdog {
  pid_t pid = 0;
  int pipe_out = -1;
};
Watchdog start_watchdog(const std::string& folder) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return {};
  }
  if (pid == 0) {
    ::setpgid(0, 0);  // a hang-up or Ctrl-C of the terminal's group does not reach it
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
      ::signal(sig, SIG_IGN);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    // Nothing of ours but the pipe's read end: table descriptors carry their locks.
    const int keep = ends[0];
    if (keep > 3) ::close_range(3, static_cast<unsigned>(keep - 1), 0);
    ::close_range(static_cast<unsigned>(keep + 1), ~0U, 0);
    // The program may already be gone (killed between fork and here): then so is the pipe.
    if (::getppid() != parent) ::close(keep);
    ::prctl(PR_SET_NAME, "kv-vigia-naveg", 0, 0, 0);
    watchdog_loop(keep, folder);
    ::_exit(0);
  }
  ::close(ends[0]);
  return {pid, ends[1]};
}

// A CSS selector for an element id, whatever characters the id holds.
std::string id_selector(const std::string& id) {
  std::string selector = "[id=\"";
  for (const char c : id) {
    if (c == '"' || c == '\\') {
      selector += '\\';
      selector += c;
    } else if (c == '\n') {
      selector += "\\a ";
    } else {
      selector += c;
    }
  }
  return selector + "\"]";
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// The driver process, its port and its session; everything quit() has to undo.
struct WebDriver::Driver {
  Driver() = default;
  ~Driver() { stop(); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  WebDriverOptions options;
  pid_t pid = 0;
  int port = 0;
  std::string session;
  std::string folder;  // the session's profile and temporary files
  Watchdog watchdog;   // ends the group and the folder if the program ends first

  // Tells the watchdog which group to end (0: none any more).
  void tell_watchdog(pid_t group) const {
    if (watchdog.pipe_out < 0) return;
    ssize_t written;
    do written = ::write(watchdog.pipe_out, &group, sizeof group);
    while (written < 0 && errno == EINTR);
  }

  std::string address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  // One request; the answer's "value", or the failure in Portuguese.
  Result<json> request(const char* method, const std::string& path, const json& body,
                       long timeout_ms) const {
    curl_once();
    std::unique_ptr<CURL, CurlCloser> curl(curl_easy_init());
    if (!curl) return failure("Erro ao iniciar o acesso ao navegador");
    CURL* c = curl.get();
    const std::string url = address(path);
    std::string answer;
    std::string sent;
    char error[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, HeadersCloser> headers(
        curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");  // the driver is ours, on this machine
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeout_ms, 5000L));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method);
    if (std::string_view(method) == "POST") {
      sent = dump(body.is_null() ? json::object() : body);
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, sent.c_str());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(sent.size()));
    }
    const CURLcode result = curl_easy_perform(c);
    if (result == CURLE_OPERATION_TIMEDOUT) return not_in_time();
    if (result != CURLE_OK)
      return failure("O driver do navegador não está respondendo",
                     error[0] ? error : curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    json parsed = json::parse(answer, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("value"))
      return failure("Resposta inesperada do driver do navegador",
                     "HTTP " + std::to_string(status));
    json value = std::move(parsed["value"]);
    if (status == 200) return value;
    std::string code = "HTTP " + std::to_string(status);
    std::string message;
    if (value.is_object()) {
      if (value.contains("error") && value["error"].is_string()) code = value["error"];
      if (value.contains("message") && value["message"].is_string()) message = value["message"];
    }
    if (code == "no such window" || code == "invalid session id")
      return Failure{cp1252("A janela do navegador foi fechada"), 0};
    if (code == "timeout" || code == "script timeout") return not_in_time();
    return failure("O navegador recusou o pedido",
                   code + (message.empty() ? "" : " - ") + first_line(message));
  }

  // The driver answers and can open sessions.
  bool ready() const {
    Result<json> status = request("GET", "/status", nullptr, 1000);
    return status && status->is_object() && status->value("ready", false);
  }

  bool running() const {
    if (pid <= 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
  }

  // Closes the session (the browser goes with it), then ends the driver's group, so a
  // browser the driver could not close ends too; then the session's folder is thrown away.
  void stop() {
    if (!session.empty() && running())
      static_cast<void>(request("DELETE", "/session/" + session, nullptr, 10000));  // ending anyway
    session.clear();
    if (pid > 0) {
      ::kill(-pid, SIGTERM);
      if (!reaped_within(pid, std::chrono::milliseconds(3000))) {
        ::kill(-pid, SIGKILL);
        reaped_within(pid, std::chrono::milliseconds(3000));
      }
      // The browser's processes of the group that outlived the driver; they are gone
      // before the session's folder is removed and the stop returns.
      ::kill(-pid, SIGKILL);
      // SIGKILL cannot be refused: a group still there after the wait is only late.
      static_cast<void>(group_ended_within(pid, std::chrono::milliseconds(5000)));
      pid = 0;
      tell_watchdog(0);  // the group is ended: its number may soon be another's
    }
    if (!folder.empty()) {
      std::error_code ignored;  // a browser process still writing: try once more
      if (fs::remove_all(folder, ignored) == static_cast<std::uintmax_t>(-1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        fs::remove_all(folder, ignored);
      }
      folder.clear();
    }
    if (watchdog.pid > 0) {
      ::close(watchdog.pipe_out);
      reaped_within(watchdog.pid, std::chrono::milliseconds(3000));
      watchdog = {};
    }
  }
};

WebDriverOptions WebDriverOptions::from_settings() {
  WebDriverOptions options;
  if (std::string driver = environment_setting("KV_CHROMEDRIVER"); !driver.empty())
    options.driver = driver;
  if (std::string browser = environment_setting("KV_NAVEGADOR"); !browser.empty())
    options.browser = browser;
  options.headless = environment_setting("KV_NAVEGADOR_OCULTO") == "1";
  options.no_sandbox = environment_setting("KV_NAVEGADOR_SEM_SANDBOX") == "1";
  return options;
}

WebDriver::WebDriver(std::unique_ptr<Driver> driver) : driver_(std::move(driver)) {}

WebDriver::~WebDriver() { quit(); }

void WebDriver::quit() {
  if (driver_) driver_->stop();
}

Result<std::unique_ptr<WebDriver>> WebDriver::start(const WebDriverOptions& options) {
  const std::optional<std::string> driver_path = find_program(options.driver);
  if (!driver_path) return failure("Navegador ou driver ausente", "\"" + options.driver + "\"");
  const std::optional<std::string> browser_path = find_program(options.browser);
  if (!browser_path) return failure("Navegador ou driver ausente", "\"" + options.browser + "\"");
  if (::geteuid() == 0 && !options.no_sandbox)
    return failure("O navegador não roda como superusuário",
                   "use outro usuário ou KV_NAVEGADOR_SEM_SANDBOX=1");
  if (!is_key_hash(options.trusted_key_hash))
    return failure("Chave de certificado inválida", options.trusted_key_hash);

  // From here every way out stops what was started (the driver's destructor).
  auto driver = std::make_unique<Driver>();
  driver->options = options;
  driver->folder = make_session_folder();
  if (driver->folder.empty())
    return failure("Não foi possível criar a pasta temporária do navegador");
  driver->watchdog = start_watchdog(driver->folder);
  if (driver->watchdog.pid <= 0)
    return failure("Não foi possível iniciar o navegador", "o processo de vigia não iniciou");
  const auto deadline = Clock::now() + std::chrono::milliseconds(
                                           static_cast<long long>(options.start_seconds * 1000));
  // A port found free may be taken before the driver binds it: the driver then ends at
  // once, and another port is tried.
  for (int attempt = 0; attempt < 3 && driver->pid <= 0; ++attempt) {
    driver->port = free_loopback_port();
    if (driver->port == 0) return failure("Nenhuma porta local livre para o driver do navegador");
    const pid_t pid = spawn_driver(*driver_path, driver->port, driver->folder + "/tmp");
    if (pid < 0)
      return failure("Não foi possível iniciar o driver do navegador",
                     *driver_path + " (erro " + std::to_string(-pid) + ")");
    driver->pid = pid;
    driver->tell_watchdog(pid);
    while (!driver->ready()) {
      if (!driver->running()) {
        driver->pid = 0;  // reaped by running()
        driver->tell_watchdog(0);
        break;
      }
      if (Clock::now() >= deadline) return failure("O driver do navegador não respondeu a tempo");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (driver->pid <= 0) return failure("O driver do navegador terminou ao iniciar", *driver_path);

  json arguments = json::array({"--user-data-dir=" + driver->folder + "/perfil", "--no-first-run",
                                "--no-default-browser-check"});
  if (options.headless) {
    arguments.push_back("--headless=new");
    arguments.push_back("--window-size=1280,1024");
  }
  if (options.no_sandbox) arguments.push_back("--no-sandbox");
  // Only the certificate with this public key is trusted besides the authorities'.
  if (!options.trusted_key_hash.empty())
    arguments.push_back("--ignore-certificate-errors-spki-list=" + options.trusted_key_hash);
  const json capabilities = {
      {"browserName", "chrome"},
      {"acceptInsecureCerts", false},
      {"pageLoadStrategy", "normal"},
      {"timeouts",
       {{"implicit", 0}, {"pageLoad", options.page_load_timeout_ms}, {"script", 30000}}},
      {"goog:chromeOptions", {{"binary", *browser_path}, {"args", arguments}}},
  };
  const long open_ms = std::max(
      1000L,
      static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  Result<json> session = driver->request(
      "POST", "/session", {{"capabilities", {{"alwaysMatch", capabilities}}}}, open_ms);
  const bool opened = session && session->is_object() && session->contains("sessionId") &&
                      session->at("sessionId").is_string();
  if (!opened) {
    Failure why =
        session ? failure("Resposta inesperada do driver do navegador") : session.failure();
    why.message = cp1252("O navegador não pôde ser aberto: ") + why.message;
    return why;
  }
  driver->session = session->at("sessionId").get<std::string>();
  return std::unique_ptr<WebDriver>(new WebDriver(std::move(driver)));
}

Result<json> WebDriver::command(const char* method, const std::string& path, const json& body) {
  if (!driver_ || driver_->session.empty()) return failure("O navegador já foi fechado");
  long timeout = driver_->options.call_timeout_ms;
  // A navigation waits for the page: the request outlasts the page's own limit.
  if (path == "/url") timeout = std::max(timeout, driver_->options.page_load_timeout_ms + 15000);
  return driver_->request(method, "/session/" + driver_->session + path, body, timeout);
}

const WebDriverOptions& WebDriver::options() const { return driver_->options; }

bool WebDriver::alive() {
  if (!driver_ || driver_->session.empty() || !driver_->running()) return false;
  return static_cast<bool>(
      driver_->request("GET", "/session/" + driver_->session + "/window", nullptr, 5000));
}

Status WebDriver::navigate(const std::string& url) {
  auto not_opened = [&url](const std::string& error) {
    return failure("A página não pôde ser aberta", url + (error.empty() ? "" : " (" + error + ")"));
  };
  Result<json> r = command("POST", "/url", {{"url", url}});
  if (!r) {
    // The driver names a network error it met on the way ("net::ERR_...").
    const std::size_t at = r.message().find("net::ERR_");
    if (at == std::string::npos) return r.failure();
    return not_opened(r.message().substr(at, r.message().find_first_of(" \n", at) - at));
  }
  // A certificate refused still "loads": the browser's own error page, which names it.
  Result<json> error = execute(
      "if (location.protocol !== 'chrome-error:') return null;"
      "var e = document.querySelector('.error-code, #error-code');"
      "return e ? e.textContent.trim() : '';");
  if (!error) return error.failure();
  if (error->is_string()) return not_opened(error->get<std::string>());
  return {};
}

Status WebDriver::maximize() {
  Result<json> r = command("POST", "/window/maximize", json::object());
  if (!r) return r.failure();
  return {};
}

Result<bool> WebDriver::busy() {
  Result<json> r = execute("return document.readyState !== 'complete';");
  if (!r) return r.failure();
  return r->is_boolean() && r->get<bool>();
}

Result<std::vector<Element>> WebDriver::find_all(By by, const std::string& what,
                                                 const std::optional<Element>& within) {
  const json body = {{"using", "css selector"}, {"value", by == By::id ? id_selector(what) : what}};
  const std::string path = within ? "/element/" + within->id + "/elements" : "/elements";
  Result<json> r = command("POST", path, body);
  if (!r) return r.failure();
  std::vector<Element> elements;
  if (r->is_array())
    for (const json& e : *r)
      if (e.is_object() && e.contains(kElementKey))
        elements.push_back({e[kElementKey].get<std::string>()});
  return elements;
}

Result<std::optional<Element>> WebDriver::find(By by, const std::string& what,
                                               const std::optional<Element>& within) {
  Result<std::vector<Element>> all = find_all(by, what, within);
  if (!all) return all.failure();
  if (all->empty()) return std::optional<Element>();
  return std::optional<Element>(all->front());
}

Result<bool> WebDriver::enabled(const Element& element) {
  Result<json> r = command("GET", "/element/" + element.id + "/enabled");
  if (!r) return r.failure();
  return r->is_boolean() && r->get<bool>();
}

Result<bool> WebDriver::displayed(const Element& element) {
  Result<json> r = command("GET", "/element/" + element.id + "/displayed");
  if (!r) return r.failure();
  return r->is_boolean() && r->get<bool>();
}

json WebDriver::element_argument(const Element& element) { return {{kElementKey, element.id}}; }

Result<json> WebDriver::execute(const std::string& script, const json& arguments) {
  return command("POST", "/execute/sync",
                 {{"script", script}, {"args", arguments.is_array() ? arguments : json::array()}});
}

Status WebDriver::set_value(const Element& element, const std::string& value) {
  Result<json> r = execute(
      "var e = arguments[0]; e.value = arguments[1];"
      "e.dispatchEvent(new Event('input', {bubbles: true}));"
      "e.dispatchEvent(new Event('change', {bubbles: true}));",
      json::array({element_argument(element), value}));
  if (!r) return r.failure();
  return {};
}

Status WebDriver::click(const Element& element) {
  Result<json> r = command("POST", "/element/" + element.id + "/click", json::object());
  if (r) return {};
  // Hidden or covered (the browser's refusal names it): the page's own click instead.
  const std::string& why = r.message();
  if (why.find("not interactable") == std::string::npos &&
      why.find("click intercepted") == std::string::npos)
    return r.failure();
  Result<json> scripted =
      execute("arguments[0].click();", json::array({element_argument(element)}));
  if (!scripted) return scripted.failure();
  return {};
}

Status WebDriver::focus(const Element& element) {
  Result<json> r = execute("arguments[0].focus();", json::array({element_argument(element)}));
  if (!r) return r.failure();
  return {};
}

Result<std::string> WebDriver::value(const Element& element) {
  Result<json> r = command("GET", "/element/" + element.id + "/property/value");
  if (!r) return r.failure();
  return r->is_string() ? r->get<std::string>() : std::string();
}

Result<std::string> WebDriver::text(const Element& element) {
  Result<json> r = command("GET", "/element/" + element.id + "/text");
  if (!r) return r.failure();
  return r->is_string() ? r->get<std::string>() : std::string();
}

WaitEnd WebDriver::pause(std::chrono::milliseconds length, const std::function<bool()>& stop) {
  const auto end = Clock::now() + length;
  for (;;) {
    if (stop && stop()) return WaitEnd::stopped;
    const auto now = Clock::now();
    if (now >= end) return WaitEnd::met;
    std::this_thread::sleep_for(
        std::min<Clock::duration>(end - now, std::chrono::milliseconds(50)));
  }
}

Result<WaitEnd> WebDriver::wait_until(const std::function<Result<bool>()>& condition,
                                      const WaitOptions& options) {
  const auto deadline = Clock::now() + options.limit;
  for (;;) {
    if (options.stop && options.stop()) return WaitEnd::stopped;
    Result<bool> met = condition();
    if (!met) return met.failure();
    if (*met) return WaitEnd::met;
    if (Clock::now() >= deadline) return failure("A página não respondeu a tempo");
    if (pause(options.interval, options.stop) == WaitEnd::stopped) return WaitEnd::stopped;
  }
}

namespace {

std::unique_ptr<WebDriver>& kept_slot() {
  static std::unique_ptr<WebDriver> kept;
  return kept;
}

}  // namespace

WebDriver* kept_browser() {
  std::unique_ptr<WebDriver>& kept = kept_slot();
  if (kept && !kept->alive()) kept.reset();  // its window was closed: driver and folder go
  return kept.get();
}

WebDriver& keep_browser(std::unique_ptr<WebDriver> browser) {
  kept_slot() = std::move(browser);
  return *kept_slot();
}

void close_kept_browser() { kept_slot().reset(); }

}  // namespace kv::sys
