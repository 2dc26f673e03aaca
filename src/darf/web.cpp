// Filling the authority's DARF calculation page (Sicalc) in a browser the program drives:
// the page is opened in the kept browser (or a new one), the taxpayer is identified, the
// revenue code chosen and the fields of that code filled, then the window is left to the
// user, who prints the slip from the page. Every wait looks at the page once a second
// (or every half second) and ends when the user presses Esc, which closes the browser.
// The browser (and its driver) is the program's kept browser: the next filling reuses its
// window, and it is closed by Esc, by the user, or when the program ends.
#include "darf/web.h"

#include <chrono>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rt/text.h"
#include "sys/environment.h"
#include "sys/webdriver.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"

namespace kv::darf {
namespace {

using namespace std::chrono_literals;
using sys::By;
using sys::Element;
using sys::WaitEnd;

// The authority's page unless the office sets another one (KV_SICALC_URL); only https
// addresses on the hosts of KV_SICALC_HOSTS (default the authority's) are opened.
constexpr std::string_view kDefaultHost = "sicalc.receita.fazenda.gov.br";
constexpr std::string_view kPagePath = "/sicalc/rapido/contribuinte";

std::string page_address() {
  std::string url = sys::environment_setting("KV_SICALC_URL");
  if (url.empty()) url = "https://" + std::string(kDefaultHost) + std::string(kPagePath);
  return url;
}

std::vector<std::string> allowed_hosts() {
  std::string list = sys::environment_setting("KV_SICALC_HOSTS");
  if (list.empty()) list = kDefaultHost;
  std::vector<std::string> hosts;
  std::string host;
  for (const char c : list + ",") {
    if (c == ',' || c == ';' || c == ' ' || c == '\t') {
      if (!host.empty()) hosts.push_back(LOWER(host));
      host.clear();
    } else {
      host += c;
    }
  }
  return hosts;
}

// The host and, when written, the port of an https address; none when it is not one or
// names a user, which could hide the real host behind a familiar name.
struct Authority {
  std::string host;
  std::string host_and_port;
};

std::optional<Authority> https_authority(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size() || LOWER(url.substr(0, scheme.size())) != scheme)
    return std::nullopt;
  const std::string rest = url.substr(scheme.size());
  const std::string authority = LOWER(rest.substr(0, rest.find_first_of("/?#\\")));
  if (authority.empty() || authority.find_first_of("@[] ") != std::string::npos)
    return std::nullopt;
  const std::size_t colon = authority.find(':');
  Authority a{authority.substr(0, colon), authority};
  if (a.host.empty()) return std::nullopt;
  return a;
}

bool address_allowed(const std::string& url) {
  const std::optional<Authority> a = https_authority(url);
  if (!a) return false;
  for (const std::string& allowed : allowed_hosts())
    if (allowed == a->host || allowed == a->host_and_port) return true;
  return false;
}

bool is_loopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost"; }

// The browser for the page: the one left open by an earlier filling when its window is
// still there and trusts what this page needs, else a new one. A stand-in's throw-away
// certificate is trusted by its key hash (KV_NAVEGADOR_CERTIFICADO_TESTE) only for a page
// on this machine, so the setting can never weaken the checks of the authority's own
// site (nor is a browser that trusts it reused for another page).
sys::Result<sys::WebDriver*> browser_for(const std::string& url) {
  const std::optional<Authority> a = https_authority(url);
  const std::string trusted = a && is_loopback(a->host)
                                  ? sys::environment_setting("KV_NAVEGADOR_CERTIFICADO_TESTE")
                                  : std::string();
  if (sys::WebDriver* kept = sys::kept_browser()) {
    const std::string& kept_trusts = kept->options().trusted_key_hash;
    if (kept_trusts.empty() || kept_trusts == trusted) return kept;
    sys::close_kept_browser();
  }
  sys::WebDriverOptions options = sys::WebDriverOptions::from_settings();
  options.trusted_key_hash = trusted;
  auto started = sys::WebDriver::start(options);
  if (!started) return started.failure();
  return &sys::keep_browser(std::move(started).value());
}

// The user's Esc, looked for without waiting (other keys typed meanwhile are dropped).
bool esc_pressed() {
  term::Terminal& t = toolkit_terminal();
  for (int key = t.inkey(); key != 0; key = t.inkey())
    if (key == K_ESC) return true;
  return false;
}

// What one value of the slip goes into.
enum class Field { consolidation_date, period, reference, due_date, principal, fine, interest };

// An input of the page: the n-th input element (from 0) inside a box of the page.
struct Slot {
  std::string_view box;
  int input;
  Field field;
  bool focus = false;  // the page recomputes the slip when the field loses the focus
};

// What follows the fields of a code.
enum class Then {
  message,    // the notice that the slip waits to be printed
  quota,      // a click on the quota's option, and no notice
  sale_gain,  // the sale date and the "gain" option of a capital gain
};

struct CodeFill {
  std::string_view code;
  std::span<const Slot> slots;
  bool settle_first = false;      // the manual box is drawn a moment after the code
  bool again_with_focus = false;  // every slot set again, each given the focus
  Then then = Then::message;
};

constexpr Slot kQuotaSlots[] = {
    {"fldQuota", 1, Field::reference},
    {"fldQuota", 2, Field::principal},
};
constexpr Slot kConsolidatedSlots[] = {
    {"fldAutomatico", 0, Field::consolidation_date}, {"fldAutomatico", 2, Field::period},
    {"fldAutomatico", 3, Field::reference},          {"fldPrincipal", 0, Field::due_date},
    {"fldPrincipal", 1, Field::principal},
};
constexpr Slot kPeriodSlots[] = {
    {"fldAutomatico", 2, Field::period},
    {"fldAutomatico", 3, Field::reference},
    {"fldPrincipal", 0, Field::due_date},
    {"fldPrincipal", 1, Field::principal},
};
constexpr Slot kManualSlots[] = {
    {"fldManual", 0, Field::consolidation_date}, {"fldManual", 1, Field::reference},
    {"fldManual", 2, Field::due_date},           {"fldManual", 3, Field::principal, true},
    {"fldManual", 4, Field::fine, true},         {"fldManual", 5, Field::interest, true},
};

constexpr CodeFill kCodeFills[] = {
    {.code = "0211", .slots = kQuotaSlots, .then = Then::quota},
    {.code = "0190", .slots = kConsolidatedSlots},
    {.code = "6015", .slots = kPeriodSlots},
    {.code = "8523", .slots = kPeriodSlots},
    {.code = "5320", .slots = kManualSlots, .settle_first = true},
    {.code = "8960", .slots = kManualSlots, .settle_first = true},
    {.code = "4600",
     .slots = kConsolidatedSlots,
     .again_with_focus = true,
     .then = Then::sale_gain},
};

const CodeFill* fill_of(std::string_view code) {
  for (const CodeFill& fill : kCodeFills)
    if (fill.code == code) return &fill;
  return nullptr;
}

// The slip's texts in the page's UTF-8 (the program's texts are CP850).
struct PageTexts {
  std::string cpf, birth_date, observation, code, due_date, principal, fine, interest, period,
      reference, consolidation_date, sale_date;

  explicit PageTexts(const WebSlip& s)
      : cpf(utf8_from_cp850(s.cpf)),
        birth_date(utf8_from_cp850(s.birth_date)),
        observation(utf8_from_cp850(s.observation)),
        code(utf8_from_cp850(s.code)),
        due_date(utf8_from_cp850(s.due_date)),
        principal(utf8_from_cp850(s.principal)),
        fine(utf8_from_cp850(s.fine)),
        interest(utf8_from_cp850(s.interest)),
        period(utf8_from_cp850(s.period)),
        reference(utf8_from_cp850(ALLTRIM(s.reference))),
        consolidation_date(utf8_from_cp850(s.consolidation_date)),
        sale_date(utf8_from_cp850(s.sale_date)) {}

  const std::string& of(Field f) const {
    switch (f) {
      case Field::consolidation_date: return consolidation_date;
      case Field::period: return period;
      case Field::reference: return reference;
      case Field::due_date: return due_date;
      case Field::principal: return principal;
      case Field::fine: return fine;
      case Field::interest: return interest;
    }
    return reference;
  }
};

// The steps on the page. Once one fails or the user pressed Esc the later ones do
// nothing, so the filling reads as the list of its steps; the caller then looks at how
// it ended.
class PageFiller {
 public:
  explicit PageFiller(sys::WebDriver& browser) : browser_(browser) {}

  bool going() const { return !stopped_ && !failure_; }
  bool stopped_by_user() const { return stopped_; }
  const std::optional<sys::Failure>& failure() const { return failure_; }

  void open(const std::string& url) { check(browser_.navigate(url)); }

  void wait_while_busy() {
    wait([this] { return not_busy(); }, 1000ms);
  }

  // Wait until the element exists.
  void wait_for_element(const std::string& id) {
    wait(
        [this, &id]() -> sys::Result<bool> {
          auto found = browser_.find(By::id, id);
          if (!found) return found.failure();
          return found->has_value();
        },
        1000ms);
  }

  // Wait until the box holds a list, then until its first item says something.
  void wait_for_list(const std::string& id) {
    wait(
        [this, &id] {
          return script_true(
              "var b = document.getElementById(arguments[0]);"
              "return !!(b && b.querySelector('ul'));",
              id);
        },
        1000ms);
    wait(
        [this, &id] {
          return script_true(
              "var b = document.getElementById(arguments[0]);"
              "var li = b && b.querySelector('li');"
              "return !!(li && li.innerHTML.trim() !== '');",
              id);
        },
        500ms);
  }

  void wait_until_enabled(const std::optional<Element>& element) {
    if (!element) return;
    wait([this, &element] { return browser_.enabled(*element); }, 1000ms);
  }

  void settle() {
    if (going() && browser_.pause(500ms, esc_pressed) == WaitEnd::stopped) stopped_ = true;
  }

  std::optional<Element> element(const std::string& id) {
    if (!going()) return std::nullopt;
    auto found = browser_.find(By::id, id);
    if (!found) {
      failure_ = found.failure();
      return std::nullopt;
    }
    if (!found->has_value()) missing(id);
    return *found;
  }

  // The input elements inside a box, in the page's order.
  std::vector<Element> inputs_of(const std::string& box) {
    std::optional<Element> b = element(box);
    if (!b) return {};
    auto inputs = browser_.find_all(By::css, "input", b);
    if (!inputs) {
      failure_ = inputs.failure();
      return {};
    }
    return *inputs;
  }

  std::optional<Element> input_of(const std::string& box, int n) {
    std::vector<Element> inputs = inputs_of(box);
    if (!going()) return std::nullopt;
    if (n >= static_cast<int>(inputs.size())) {
      missing(box + "[" + std::to_string(n) + "]");
      return std::nullopt;
    }
    return inputs[static_cast<std::size_t>(n)];
  }

  void set(const std::optional<Element>& e, const std::string& value) {
    if (going() && e) check(browser_.set_value(*e, value));
  }
  void set(const std::string& id, const std::string& value) { set(element(id), value); }
  void click(const std::optional<Element>& e) {
    if (going() && e) check(browser_.click(*e));
  }
  void focus(const std::optional<Element>& e) {
    if (going() && e) check(browser_.focus(*e));
  }
  std::string value(const std::string& id) {
    std::optional<Element> e = element(id);
    if (!e) return {};
    auto v = browser_.value(*e);
    if (!v) {
      failure_ = v.failure();
      return {};
    }
    return *v;
  }

  // Still loading (false once the filling stopped).
  bool busy() {
    if (!going()) return false;
    auto b = browser_.busy();
    if (!b) failure_ = b.failure();
    return b && *b;
  }

 private:
  sys::Result<bool> not_busy() {
    auto b = browser_.busy();
    if (!b) return b.failure();
    return !*b;
  }

  sys::Result<bool> script_true(const char* script, const std::string& argument) {
    auto r = browser_.execute(script, nlohmann::json::array({argument}));
    if (!r) return r.failure();
    return r->is_boolean() && r->get<bool>();
  }

  void wait(const std::function<sys::Result<bool>()>& condition, std::chrono::milliseconds every) {
    if (!going()) return;
    auto end = browser_.wait_until(condition, {.interval = every, .stop = esc_pressed});
    if (!end)
      failure_ = end.failure();
    else if (*end == WaitEnd::stopped)
      stopped_ = true;
  }

  void check(const sys::Status& s) {
    if (!s) failure_ = s.failure();
  }

  void missing(const std::string& what) {
    failure_ = sys::Failure{cp1252("A página do Sicalc não tem o campo esperado: ") + what, 0};
  }

  sys::WebDriver& browser_;
  bool stopped_ = false;
  std::optional<sys::Failure> failure_;
};

// The fields of the code the page settled on, and what follows them; true when the
// closing notice is due.
bool fill_code(PageFiller& page, const CodeFill& fill, const PageTexts& texts,
               const WebSlip& slip) {
  if (fill.settle_first) page.settle();
  for (const Slot& slot : fill.slots) {
    const std::optional<Element> input = page.input_of(std::string(slot.box), slot.input);
    page.set(input, texts.of(slot.field));
    if (slot.focus) page.focus(input);
  }
  if (fill.again_with_focus) {
    for (const Slot& slot : fill.slots) {
      const std::optional<Element> input = page.input_of(std::string(slot.box), slot.input);
      page.set(input, texts.of(slot.field));
      page.focus(input);
      page.settle();
    }
  }
  switch (fill.then) {
    case Then::message: return true;
    case Then::quota:
      page.click(
          page.element(slip.single_quota_paid ? "quota0" : "quota" + std::to_string(slip.quota)));
      return false;
    case Then::sale_gain:
      page.settle();
      page.set("dataAlienacao", texts.sale_date);
      page.settle();
      page.click(page.element("optGanhoSim"));
      return true;
  }
  return true;
}

}  // namespace

bool WEBDARFE2(const WebSlip& slip) {
  // Donations are declared in the annual declaration itself, never paid by DARF.
  const std::string code4 = slip.code.substr(0, 4);
  if (code4 == "3351" || code4 == "9090") {
    inform(cp1252("O código para doação para o ECA ou IDOSO somente no IRPF"));
    return false;
  }
  const std::string url = page_address();
  if (!address_allowed(url)) {
    error_box(cp1252("Endereço do Sicalc não permitido (somente https nos servidores "
                     "autorizados): ") +
              url);
    return false;
  }
  sys::Result<sys::WebDriver*> browser = browser_for(url);
  if (!browser) {
    error_box(cp1252("ERRO! Navegador indisponível . [") + browser.message() + "]");
    return false;
  }
  sys::WebDriver& b = **browser;
  // A bigger window shows the whole form; the page works the same in any size.
  static_cast<void>(b.maximize());

  const PageTexts texts(slip);
  PageFiller page(b);
  page.open(url);
  page.wait_while_busy();
  page.set("cpfFormatado", texts.cpf);
  page.set("nascimento", texts.birth_date);
  const std::optional<Element> first = page.input_of("divBotoes", 0);
  page.wait_until_enabled(first);
  page.click(first);
  page.wait_for_element("codReceitaPrincipal");
  page.set("observacao", texts.observation);
  page.set("codReceitaPrincipal", texts.code);
  page.wait_for_list("fldInfo");
  page.wait_while_busy();

  bool notice = true;
  if (page.going()) {
    const std::string chosen = page.value("codReceitaPrincipal").substr(0, 4);
    if (const CodeFill* fill = fill_of(chosen)) notice = fill_code(page, *fill, texts, slip);
  }
  if (page.going() && notice) page.wait_while_busy();

  if (page.stopped_by_user()) {
    sys::close_kept_browser();
    inform("Acesso ao Darf encerrado");
    return false;
  }
  if (page.failure()) {
    // The window stays: what was filled is there for the user to finish by hand.
    error_box(cp1252("O DARF não pôde ser preenchido no Sicalc. ") + page.failure()->message);
    return false;
  }
  if (!notice) return true;
  inform({cp1252("Aguardando a impressão no Sicalc!   "),
          cp1252("Não encerre o navegador até o DARF  "),
          "ser impresso. Feche antes a tela do IR"});
  // Still loading once the user answered: nothing there to print from.
  if (page.busy()) sys::close_kept_browser();
  return true;
}

}  // namespace kv::darf
