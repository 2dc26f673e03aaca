// The WebDriver client against headless chromium through chromedriver, both started by
// the client, over a page served on the loopback by the test: values reach the page as
// typed, waits end as they should, and quitting leaves no process nor profile behind.
#include "sys/webdriver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "rt/text.h"
#include "sys/https_test_server.h"
#include "sys/test_support.h"

namespace kv::sys {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kDriver = "/usr/bin/chromedriver";

// The processes this test program started and still has (the driver among them).
std::vector<pid_t> children() {
  std::vector<pid_t> pids;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
  }
  return pids;
}

// No process of the group is running any more (one that has ended but is not yet reaped
// by init, which adopted it, counts as gone).
bool group_gone(pid_t group) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // pid (name) state ppid pgrp ...: the name may hold blanks, so read after its ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0, pgrp = 0;
    if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z') return false;
  }
  return true;
}

// The children of `parent` (every thread's).
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> pids;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task")) {
    std::ifstream in(task.path() / "children");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
  }
  return pids;
}

std::string command_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The session folders left in `folder`.
std::size_t session_folders(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder))
    n += e.path().filename().string().starts_with("kv-navegador-");
  return n;
}

// A loopback port nobody listens on.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A headless browser trusting the stand-in server's certificate by its key hash; outside
// the sandbox, since the tests run as the superuser.
WebDriverOptions headless(const std::string& key_hash = {}) {
  WebDriverOptions options;
  options.headless = true;
  options.no_sandbox = true;
  options.trusted_key_hash = key_hash;
  return options;
}

TEST(WebDriverStart, MissingProgramsAreNamedAndNothingRuns) {
  struct Case {
    const char* driver;
    const char* browser;
    const char* named;
  };
  const Case cases[] = {
      {"/nao/existe/chromedriver", "/usr/bin/chromium", "/nao/existe/chromedriver"},
      {"chromedriver-que-nao-existe", "/usr/bin/chromium", "chromedriver-que-nao-existe"},
      {kDriver, "/nao/existe/chromium", "/nao/existe/chromium"},
  };
  for (const Case& c : cases) {
    WebDriverOptions options = headless();
    options.driver = c.driver;
    options.browser = c.browser;
    auto started = WebDriver::start(options);
    ASSERT_FALSE(started) << c.driver;
    EXPECT_EQ(started.message(), cp1252("Navegador ou driver ausente: \"") + c.named + "\"");
    EXPECT_TRUE(children().empty()) << c.driver;
  }
}

// Options that cannot be honoured are refused before anything starts: the superuser's
// browser outside the sandbox only when the setting says so, and a key hash that is no
// SHA-256 in base64 (it would reach the browser's arguments).
TEST(WebDriverStart, OptionsThatCannotBeHonouredStartNothing) {
  struct Case {
    const char* what;
    bool no_sandbox;
    const char* key_hash;
    const char* message;
  };
  const Case cases[] = {
      {"sandbox", false, "", "O navegador não roda como superusuário"},
      {"short hash", true, "abc=", "Chave de certificado inválida: abc="},
      {"argument in the hash", true,
       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA --x=", "Chave de certificado inválida"},
  };
  for (const Case& c : cases) {
    if (!c.no_sandbox && ::geteuid() != 0) continue;  // a user's browser keeps its sandbox
    WebDriverOptions options = headless(c.key_hash);
    options.no_sandbox = c.no_sandbox;
    auto started = WebDriver::start(options);
    ASSERT_FALSE(started) << c.what;
    EXPECT_EQ(started.message().substr(0, cp1252(c.message).size()), cp1252(c.message)) << c.what;
    EXPECT_TRUE(children().empty()) << c.what;
  }
}

// A driver that never answers, or ends at once, is reported and leaves nothing running.
TEST(WebDriverStart, DriverThatFailsToAnswerIsEnded) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"#!/bin/sh\nexec sleep 60\n", "O driver do navegador não respondeu a tempo"},
      {"#!/bin/sh\nexit 3\n", "O driver do navegador terminou ao iniciar"},
  };
  for (const Case& c : cases) {
    testing::TempFolder temp;
    const std::string fake = temp / "driver";
    testing::write_text(fake, c.script);
    fs::permissions(fake, fs::perms::owner_all);
    WebDriverOptions options = headless();
    options.driver = fake;
    options.start_seconds = 0.5;
    auto started = WebDriver::start(options);
    ASSERT_FALSE(started) << c.script;
    EXPECT_EQ(started.message().substr(0, cp1252(c.message).size()), cp1252(c.message));
    EXPECT_TRUE(children().empty()) << c.script;
  }
}

TEST(WebDriverStart, SettingsChooseProgramsAndWindow) {
  {
    testing::EnvGuard driver("KV_CHROMEDRIVER", "/opt/x/chromedriver");
    testing::EnvGuard browser("KV_NAVEGADOR", " /opt/x/chromium ");
    testing::EnvGuard hidden("KV_NAVEGADOR_OCULTO", "1");
    const WebDriverOptions o = WebDriverOptions::from_settings();
    EXPECT_EQ(o.driver, "/opt/x/chromedriver");
    EXPECT_EQ(o.browser, "/opt/x/chromium");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.trusted_key_hash.empty());  // trust is never a setting of its own
    EXPECT_FALSE(o.no_sandbox);
  }
  testing::EnvGuard driver("KV_CHROMEDRIVER", nullptr);
  testing::EnvGuard hidden("KV_NAVEGADOR_OCULTO", "0");
  const WebDriverOptions o = WebDriverOptions::from_settings();
  EXPECT_EQ(o.driver, "/usr/bin/chromedriver");
  EXPECT_FALSE(o.headless);  // visible unless the setting says otherwise
}

// One browser for the suite's page tests (starting one takes a second or two).
class WebDriverPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(kDriver)) return;
    folder_ = new testing::TempFolder;
    server_ = new testing::HttpsServer(folder_->path());
    server_->page("t/index.html", R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>pagina</title></head><body>
<input id="campo" value="inicial"><input id="aspas&quot;id" value="x">
<div id="caixa"><input class="a"><input class="b" disabled><span id="texto">Olá, mundo</span></div>
<button id="escondido" style="display:none" onclick="this.dataset.clicado='sim'">x</button>
<input id="eventos"><input id="atrasado" disabled>
<script>
document.getElementById('eventos').addEventListener('change', function () {
  this.dataset.mudou = this.value; });
</script></body></html>)");
    auto started = WebDriver::start(headless(server_->key_hash));
    if (started)
      browser_ = std::move(started).value().release();
    else
      start_failure_ = new std::string(started.message());
  }
  static void TearDownTestSuite() {
    delete browser_;
    delete server_;
    delete folder_;
    delete start_failure_;
    browser_ = nullptr;
  }
  void SetUp() override {
    if (!fs::exists(kDriver)) GTEST_SKIP() << "chromedriver is not installed";
    ASSERT_NE(server_->port, 0) << "no stand-in server (python3, openssl)";
    ASSERT_NE(browser_, nullptr) << (start_failure_ ? *start_failure_ : "");
    ASSERT_TRUE(browser_->navigate("https://" + server_->host() + "/t/index.html"))
        << "page not opened";
  }
  WebDriver& b() { return *browser_; }
  Element must_find(By by, const std::string& what) {
    auto found = b().find(by, what);
    EXPECT_TRUE(found) << found.message();
    EXPECT_TRUE(found && found->has_value()) << what;
    return found && found->has_value() ? **found : Element{};
  }

  static inline testing::TempFolder* folder_ = nullptr;
  static inline testing::HttpsServer* server_ = nullptr;
  static inline WebDriver* browser_ = nullptr;
  static inline std::string* start_failure_ = nullptr;
};

TEST_F(WebDriverPage, ValuesArriveAsTyped) {
  // Quotes, angle brackets, script text and accents: the page gets the text itself.
  const std::string values[] = {
      "simples",
      R"(aspas "duplas" e 'simples')",
      "<b>negrito</b> & <script>alert(1)</script>",
      R"('); document.title='x'; (')",
      "barra \\ invertida",
      "Março, ação",
      "",
  };
  const Element field = must_find(By::id, "campo");
  for (const std::string& v : values) {
    ASSERT_TRUE(b().set_value(field, v)) << v;
    auto read = b().value(field);
    ASSERT_TRUE(read) << read.message();
    EXPECT_EQ(*read, v);
    auto echoed = b().execute("return arguments[0] + '|' + arguments[1].value;",
                              json::array({v, WebDriver::element_argument(field)}));
    ASSERT_TRUE(echoed) << echoed.message();
    EXPECT_EQ(echoed->get<std::string>(), v + "|" + v);
  }
  auto title = b().execute("return document.title;");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->get<std::string>(), "pagina");  // no value ran as script
}

// Trust goes to one key only: a browser trusting another key (the hash of nothing) refuses
// the stand-in's page, as one trusting none does.
TEST_F(WebDriverPage, OnlyTheTrustedKeyOpensTheStandInsPage) {
  for (const char* key : {"47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=", ""}) {
    auto other = WebDriver::start(headless(key));
    ASSERT_TRUE(other) << other.message();
    const Status opened = (*other)->navigate("https://" + server_->host() + "/t/index.html");
    ASSERT_FALSE(opened) << key;
    EXPECT_NE(opened.message().find("ERR_CERT_AUTHORITY_INVALID"), std::string::npos)
        << opened.message();
  }
}

TEST_F(WebDriverPage, FindsReadsAndActs) {
  // An id with a quote in it is still found by id; an absent one is no failure.
  must_find(By::id, "aspas\"id");
  auto none = b().find(By::id, "nao-existe");
  ASSERT_TRUE(none) << none.message();
  EXPECT_FALSE(none->has_value());

  const Element box = must_find(By::id, "caixa");
  auto inputs = b().find_all(By::css, "input", box);
  ASSERT_TRUE(inputs) << inputs.message();
  ASSERT_EQ(inputs->size(), 2u);  // only those inside the box
  EXPECT_EQ(b().enabled((*inputs)[0]).value(), true);
  EXPECT_EQ(b().enabled((*inputs)[1]).value(), false);

  EXPECT_EQ(b().text(must_find(By::id, "texto")).value(), "Olá, mundo");

  // The page hears of a value set (change event).
  const Element events = must_find(By::id, "eventos");
  ASSERT_TRUE(b().set_value(events, "novo"));
  auto heard = b().execute("return arguments[0].dataset.mudou;",
                           json::array({WebDriver::element_argument(events)}));
  EXPECT_EQ(heard.value(), "novo");

  // A hidden button still gets its click.
  const Element hidden = must_find(By::id, "escondido");
  EXPECT_EQ(b().displayed(hidden).value(), false);
  ASSERT_TRUE(b().click(hidden));
  auto clicked = b().execute("return arguments[0].dataset.clicado;",
                             json::array({WebDriver::element_argument(hidden)}));
  EXPECT_EQ(clicked.value(), "sim");

  ASSERT_TRUE(b().focus(events));
  auto focused = b().execute("return document.activeElement.id;");
  EXPECT_EQ(focused.value(), "eventos");
  EXPECT_EQ(b().busy().value(), false);
}

TEST_F(WebDriverPage, WaitsEndMetStoppedOrLate) {
  const Element late = must_find(By::id, "atrasado");
  // The field is disabled, and the page enables it between the second look and the third:
  // the wait goes on while it finds the field disabled and ends at the look that finds it
  // enabled, however slowly a loaded machine runs the browser (a timer of the page could
  // run out before the first look).
  ASSERT_TRUE(b().execute("arguments[0].disabled = true;",
                          json::array({WebDriver::element_argument(late)})));
  int looks = 0;
  auto enabled = [&]() -> Result<bool> {
    if (++looks == 3) {
      auto done = b().execute("arguments[0].disabled = false;",
                              json::array({WebDriver::element_argument(late)}));
      if (!done) return done.failure();
    }
    return b().enabled(late);
  };
  auto met = b().wait_until(enabled, {.interval = 100ms, .limit = 60s});
  ASSERT_TRUE(met) << met.message();
  EXPECT_EQ(*met, WaitEnd::met);
  EXPECT_EQ(looks, 3);

  // Stopped: the stop callback ends a wait that would go on.
  int asked = 0;
  auto never = []() -> Result<bool> { return false; };
  auto stopped = b().wait_until(
      never, {.interval = 1000ms, .limit = 60s, .stop = [&] { return ++asked == 3; }});
  ASSERT_TRUE(stopped) << stopped.message();
  EXPECT_EQ(*stopped, WaitEnd::stopped);

  // Late: the limit passes.
  const auto before = std::chrono::steady_clock::now();
  auto late_end = b().wait_until(never, {.interval = 50ms, .limit = 300ms});
  ASSERT_FALSE(late_end);
  EXPECT_EQ(late_end.message(), cp1252("A página não respondeu a tempo"));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

  // A failing look ends the wait with its failure.
  auto failing = []() -> Result<bool> { return Failure{"falhou", 0}; };
  auto failed = b().wait_until(failing, {.interval = 50ms, .limit = 10s});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.message(), "falhou");

  // A pause is cut short by stop().
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(b().pause(30s, [] { return true; }), WaitEnd::stopped);
  EXPECT_EQ(b().pause(10ms, {}), WaitEnd::met);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(WebDriverPage, FailuresAreReported) {
  auto r = b().execute("throw new Error('quebrou');");
  ASSERT_FALSE(r);
  EXPECT_NE(r.message().find("quebrou"), std::string::npos) << r.message();
  // A page nobody serves ends on the browser's error page: a failure naming the error.
  const std::string nobody = "https://127.0.0.1:" + std::to_string(closed_port()) + "/";
  Status s = b().navigate(nobody);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.message(),
            cp1252("A página não pôde ser aberta: ") + nobody + " (net::ERR_CONNECTION_REFUSED)");
  EXPECT_TRUE(b().alive());  // the session goes on
}

// Quitting closes the browser, ends the driver's whole process group and removes the
// temporary profile; the kept browser is quit the same way when it is closed.
TEST(WebDriverLifecycle, QuitLeavesNothingBehind) {
  if (!fs::exists(kDriver)) GTEST_SKIP() << "chromedriver is not installed";
  testing::TempFolder temp;
  testing::EnvGuard tmpdir("TMPDIR", temp.path());
  const std::vector<pid_t> before = children();

  for (const bool kept : {false, true}) {
    auto started = WebDriver::start(headless());
    ASSERT_TRUE(started) << started.message();
    std::vector<pid_t> now = children();
    std::erase_if(
        now, [&](pid_t p) { return std::find(before.begin(), before.end(), p) != before.end(); });
    ASSERT_EQ(now.size(), 2u);  // the driver and its watchdog
    const pid_t driver = command_name(now[0]) == "chromedriver" ? now[0] : now[1];
    const pid_t watchdog = driver == now[0] ? now[1] : now[0];
    EXPECT_EQ(command_name(driver), "chromedriver");
    EXPECT_EQ(command_name(watchdog), "kv-vigia-naveg");
    EXPECT_EQ(session_folders(temp.path()), 1u);
    EXPECT_FALSE(group_gone(driver));

    if (kept) {
      WebDriver& k = keep_browser(std::move(started).value());
      EXPECT_EQ(kept_browser(), &k);
      close_kept_browser();
      EXPECT_EQ(kept_browser(), nullptr);
    } else {
      WebDriver& w = *started.value();
      EXPECT_TRUE(w.alive());
      w.quit();
      EXPECT_FALSE(w.alive());
      EXPECT_FALSE(w.navigate("https://127.0.0.1/"));
      w.quit();  // again: nothing happens
    }
    EXPECT_TRUE(group_gone(driver)) << (kept ? "kept" : "own");
    EXPECT_TRUE(group_gone(watchdog)) << (kept ? "kept" : "own");
    for (const auto& e : fs::directory_iterator(temp.path()))
      ADD_FAILURE() << "left: " << e.path() << (kept ? " kept" : " own");
  }
}

// A program killed while its browser is open (kill -9, a hang-up, a termination) takes
// the driver, the browser and the temporary profile with it: the watchdog sees the
// program go and ends them, and it holds none of the program's descriptors meanwhile.
TEST(WebDriverLifecycle, AKilledProgramLeavesNoBrowserBehind) {
  if (!fs::exists(kDriver)) GTEST_SKIP() << "chromedriver is not installed";
  testing::TempFolder temp;
  testing::EnvGuard tmpdir("TMPDIR", temp.path());
  for (const int signal_number : {SIGKILL, SIGHUP, SIGTERM}) {
    // A descriptor the program holds: the watchdog must not keep it.
    const fs::path held = fs::path(temp.path()) / "tabela.dbf";
    std::ofstream(held) << "x";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      ::close(ready[0]);
      [[maybe_unused]] const int table = ::open(held.c_str(), O_RDONLY);
      auto started = WebDriver::start(headless());
      const char answer = started ? 'y' : 'n';
      [[maybe_unused]] const ssize_t w = ::write(ready[1], &answer, 1);
      if (!started) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(answer, 'y');
    pid_t driver = 0, watchdog = 0;
    for (pid_t child : children_of(program))
      (command_name(child) == "chromedriver" ? driver : watchdog) = child;
    ASSERT_GT(driver, 0);
    ASSERT_GT(watchdog, 0);
    EXPECT_EQ(session_folders(temp.path()), 1u);
    // The watchdog has no descriptor of the program's table.
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(watchdog) + "/fd")) {
      std::error_code error;
      EXPECT_NE(fs::read_symlink(fd.path(), error), held) << "watchdog keeps the table open";
    }

    ::kill(program, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while ((!group_gone(driver) || session_folders(temp.path()) != 0) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(group_gone(driver)) << "signal " << signal_number;
    EXPECT_TRUE(group_gone(watchdog)) << "signal " << signal_number;
    EXPECT_EQ(session_folders(temp.path()), 0u) << "signal " << signal_number;
    fs::remove(held);
  }
}

}  // namespace
}  // namespace kv::sys
