// Driving a browser through the W3C WebDriver protocol: the program starts chromedriver on
// a free loopback port as a child of its own, opens one browser session with a fresh
// temporary profile and fills the authority's pages in it. Every call has a time limit;
// every value handed to a script travels as a script argument, never inside its text.
// Failures come back as sys::Failure with a message in Portuguese (Windows-1252).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sys/result.h"

namespace kv::sys {

struct WebDriverOptions {
  std::string driver = "/usr/bin/chromedriver";  // the driver program
  std::string browser = "/usr/bin/chromium";     // the browser the driver starts
  bool headless = false;                         // no window (tests, batches)
  // The base64 SHA-256 of one certificate's public key that the browser trusts besides the
  // system's authorities: only for a stand-in server with a throw-away certificate.
  std::string trusted_key_hash;
  // The browser outside its sandbox (KV_NAVEGADOR_SEM_SANDBOX=1): it refuses to run as the
  // superuser inside it. A setting (the tests run as root), never the default.
  bool no_sandbox = false;
  double start_seconds = 20;          // for the driver to answer and the browser to open
  long call_timeout_ms = 60000;       // each request to the driver
  long page_load_timeout_ms = 45000;  // a navigation (shorter than a request)

  // The installation's settings: KV_CHROMEDRIVER (the driver), KV_NAVEGADOR (the
  // browser), KV_NAVEGADOR_OCULTO=1 (headless) and KV_NAVEGADOR_SEM_SANDBOX=1; the
  // defaults otherwise.
  static WebDriverOptions from_settings();
};

// An element of the page, as the driver names it.
struct Element {
  std::string id;
};

enum class By { id, css };

// How a wait ends when it does not fail: its condition was met, or stop() said so.
enum class WaitEnd { met, stopped };

struct WaitOptions {
  std::chrono::milliseconds interval{1000};  // between two looks at the page
  std::chrono::milliseconds limit{120000};   // then "não respondeu a tempo"
  // Asked often while waiting (also between looks); true ends the wait (the user's Esc).
  std::function<bool()> stop{};
};

class WebDriver {
 public:
  // Starts the driver and opens a session; a missing driver or browser, a driver that
  // does not answer in time or a session refused by it fail with the reason.
  static Result<std::unique_ptr<WebDriver>> start(const WebDriverOptions& options);
  // Closes the session and the browser, stops the driver and removes its temporary profile.
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // True while the session answers (false once the user closed the browser's window).
  bool alive();
  const WebDriverOptions& options() const;

  // Opens the address and waits for its page; the browser's own error page (no network,
  // a certificate refused) is a failure naming the error.
  Status navigate(const std::string& url);
  Status maximize();
  // The document has not finished loading.
  Result<bool> busy();

  // The first element that matches (inside `within` when given); none is not a failure.
  Result<std::optional<Element>> find(By by, const std::string& what,
                                      const std::optional<Element>& within = std::nullopt);
  Result<std::vector<Element>> find_all(By by, const std::string& what,
                                        const std::optional<Element>& within = std::nullopt);
  Result<bool> enabled(const Element& element);
  Result<bool> displayed(const Element& element);

  // Sets the element's value as the page's own scripts would, and tells the page so
  // (input and change events).
  Status set_value(const Element& element, const std::string& value);
  // A user's click; an element the browser says cannot be clicked where it is (hidden or
  // covered) gets the click from a script, as the page's own code would give it.
  Status click(const Element& element);
  Status focus(const Element& element);
  Result<std::string> value(const Element& element);
  Result<std::string> text(const Element& element);

  // Runs the script in the page with its arguments (texts, numbers, elements given as
  // element_argument) and returns what it returns. Texts are UTF-8.
  Result<nlohmann::json> execute(const std::string& script,
                                 const nlohmann::json& arguments = nlohmann::json::array());
  static nlohmann::json element_argument(const Element& element);

  // Looks at the condition at once and then every interval until it is true, stop()
  // says so or the limit passes (a failure then).
  Result<WaitEnd> wait_until(const std::function<Result<bool>()>& condition,
                             const WaitOptions& options);
  // A pause that stop() may cut short.
  WaitEnd pause(std::chrono::milliseconds length, const std::function<bool()>& stop);

  // Closes the session (and the browser's window) and stops the driver; safe to repeat.
  void quit();

 private:
  struct Driver;
  explicit WebDriver(std::unique_ptr<Driver> driver);
  Result<nlohmann::json> command(const char* method, const std::string& path,
                                 const nlohmann::json& body = nullptr);
  std::unique_ptr<Driver> driver_;
};

// The browser left open for the user (a filled page to print from): one for the whole
// program, so the next page that needs a browser reuses its window. It lives until it is
// replaced, closed, or the program ends, when its browser and driver are stopped too.
// kept_browser() is nullptr when there is none or when the user closed its window.
WebDriver* kept_browser();
WebDriver& keep_browser(std::unique_ptr<WebDriver> browser);  // browser: not null
void close_kept_browser();

}  // namespace kv::sys
