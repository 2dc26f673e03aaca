// The update check and the download of a new build. The page comes over HTTPS from the
// installation's update host (KV_UPDATE_HOST, certificates checked, trusted ones from
// KV_UPDATE_CA when set) and is read up to 8000 bytes. What the page says is checked
// before it is used: SELIC rates must all be months of the last two years that pass the
// checks of a typed rate (a rate of 0, a month not published yet, is left out), the version text keeps only letters, digits and dots before it enters a
// file name, a version older than the running program is refused, a download stops at
// its limit (KV_UPDATE_MAX_MB megabytes, 200 unless set) and is kept under its final name
// only after its detached Ed25519 signature ("<file>.sig", 64 bytes) of the header naming
// its version and file name followed by its bytes verified under the release key built
// into the program: a build signed as one version is never taken for another. The
// installer (KV_INSTALLER, words of a command line) gets the downloaded file's path as its
// last argument and starts after the program has ended.
#include "shell/update.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dbf/workspace.h"
#include "office/cloud.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "shell/startup.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/docnum.h"
#include "storage/locks.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "sys/environment.h"
#include "sys/fs.h"
#include "sys/http.h"
#include "sys/path.h"
#include "sys/process.h"
#include "tax/selic.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "version.h"

// The release public key (64 hexadecimal digits) is given to the build (CMake option
// KV_RELEASE_PUBLIC_KEY); its private key never enters the source tree.
#ifndef KV_RELEASE_PUBLIC_KEY
#define KV_RELEASE_PUBLIC_KEY ""
#endif

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPageLimit = 8000;
constexpr std::size_t kDefaultDownloadMegabytes = 200;
constexpr std::string_view kSuffix = ".tar.gz";
constexpr std::string_view kKeyVariable = "KV_CHAVE_ATUALIZA";
constexpr std::string_view kInstallerVariable = "KV_INSTALADOR";
constexpr int kSelicMonths = 12;
constexpr int kSelicWindow = 24;  // months back from today a rate may be for

sys::HttpOptions http_options() {
  sys::HttpOptions o;
  o.ca_file = sys::environment_setting("KV_UPDATE_CA");
  o.user_agent = "Programa KV20" + text_value(var::CANOATUAL);
  return o;
}

// The download's limit: the setting's megabytes when it is a number above zero.
std::size_t download_limit() {
  const std::string text = ALLTRIM(sys::environment_setting("KV_UPDATE_MAX_MB"));
  const bool number = !text.empty() && text.size() <= 6 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const std::size_t megabytes =
      number && VAL(text) > 0 ? static_cast<std::size_t>(VAL(text)) : kDefaultDownloadMegabytes;
  return megabytes << 20;
}

std::string only_version_characters(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if (std::isalnum(c) || c == '.') out += static_cast<char>(c);
  return out;
}

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "dd/mm/yy" with digits where digits belong.
bool build_date(std::string_view text) {
  return text.size() == 8 && text[2] == '/' && text[5] == '/' && all_digits(text.substr(0, 2)) &&
         all_digits(text.substr(3, 2)) && all_digits(text.substr(6, 2));
}

void store_selic(const std::vector<SelicRate>& rates) {
  CatalogueTable selic(table::selic_rates, CatalogueTable::keep_if_open);
  if (!selic) return;
  dbf::Table& t = *selic;
  for (const SelicRate& r : rates) {
    bool written = true;
    if (seek_found(t, Value(r.month))) {
      const Value old = t.get("TJM");
      if (old.is_number() && std::abs(old.as_number() - r.rate) < 0.005) continue;
      if (REC_LOCK(5)) {
        written = write_row(t, {{"TJM", Value(r.rate)}}, dbf::Commit::now);
        t.unlock();
      }
    } else if (ADD_REC(5)) {
      written = write_row(
          t, {{"ANOMES", Value(r.month)}, {"TJM", Value(r.rate)}, {"SIMB_MOED", Value("R$")}},
          dbf::Commit::now);
      t.unlock();
    }
    if (!written) return;  // shown by write_row; the rates after it are not stored either
  }
}

void show_checking(bool on) {
  term::Terminal& t = toolkit_terminal();
  static const std::string text = cp850("Verificando se existe atualização....");
  if (on)
    t.write(18, 21, text, text_value(var::COR_ENCH_C));
  else
    t.write(18, 21, std::string(text.size(), ' '), text_value(var::COR_ENCH_C));
}

std::string install_folder() { return text_value(var::DIRINST); }

// The download base: the first 100 bytes of "dravencoinfo.txt" in the install folder,
// empty when there is no such file. Anything but a file at its name (a folder, a FIFO
// that would never end a read) is a failure naming it.
sys::Result<std::string> download_base() {
  auto read = sys::read_file(native_path(install_folder() + "dravencoinfo.txt"), 100);
  if (!read && read.failure().code != ENOENT) return read.failure();
  const std::string text = read ? read.value() : std::string();
  // One line of text, as a text editor leaves it: line ends and blanks around do not count.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<std::vector<SelicRate>> selic_rates(std::string_view page, Date today) {
  const std::size_t at = page.find("SELIC");
  if (at == std::string_view::npos) return std::nullopt;
  const int now = YEAR(today) * 12 + MONTH(today) - 1;
  std::vector<SelicRate> rates;
  for (int i = 0; i < kSelicMonths; ++i) {
    const std::size_t entry = at + 16 + 12 * static_cast<std::size_t>(i);
    if (entry + 11 > page.size()) return std::nullopt;
    const std::string_view month = page.substr(entry, 6);
    std::string rate_text(page.substr(entry + 7, 4));
    for (char& c : rate_text)
      if (c == ',') c = '.';
    if (!all_digits(month)) return std::nullopt;
    const int year = static_cast<int>(VAL(month.substr(0, 4)));
    const int m = static_cast<int>(VAL(month.substr(4, 2)));
    const int index = year * 12 + m - 1;
    const std::string trimmed = ALLTRIM(rate_text);
    const bool number = !trimmed.empty() &&
                        trimmed.find_first_not_of("0123456789.") == std::string::npos &&
                        std::count(trimmed.begin(), trimmed.end(), '.') <= 1;
    const double rate = VAL(trimmed);
    // The rows pass the checks of a typed rate; a rate of 0 is a month the page has not
    // published yet, left out of the table, and a page older than the window is not
    // taken at all.
    if (!number || index <= now - kSelicWindow) return std::nullopt;
    if (rate == 0 && m >= 1 && m <= 12 && index <= now) continue;
    if (!tax::selic_row_problem(year, m, rate, today).empty()) return std::nullopt;
    rates.push_back({std::string(month), rate});
  }
  return rates;
}

std::optional<PublishedVersion> version_line(std::string_view page, std::string_view year) {
  const std::size_t at = page.find("KV" + std::string(year));
  if (at == std::string_view::npos || at + 26 > page.size()) return std::nullopt;
  PublishedVersion v;
  v.version = only_version_characters(ALLTRIM(page.substr(at + 5, 5)));
  v.date = std::string(page.substr(at + 10, 8));
  const std::string size = ALLTRIM(page.substr(at + 19, 7));
  if (v.version.empty() || !build_date(v.date)) return std::nullopt;
  v.size = all_digits(size) ? static_cast<long>(VAL(size)) : 0;
  return v;
}

std::string download_name(std::string_view year, std::string_view version) {
  std::string shown = only_version_characters(version);
  if (shown != "Free" && shown.rfind("Lib", 0) != 0)
    shown = only_version_characters(TIRA_PONTO(shown));
  if (shown.empty()) return {};
  return "KV20" + std::string(year) + "-" + shown + std::string(kSuffix);
}

std::string signed_header(std::string_view version, std::string_view file_name) {
  return "KV20" + text_value(var::CANOATUAL) + " atualizacao\nversao " +
         only_version_characters(version) + "\narquivo " + std::string(file_name) + "\n";
}

int compare_versions(std::string_view a, std::string_view b) {
  auto numbers = [](std::string_view text) {
    std::vector<long> out;
    for (std::size_t i = 0; i < text.size();) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        continue;
      }
      long n = 0;
      for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        n = std::min(n * 10 + (text[i] - '0'), 999999999L);
      out.push_back(n);
    }
    // Trailing zero groups do not count: "3.1" and "3.1.0" are one version.
    while (!out.empty() && out.back() == 0) out.pop_back();
    return out;
  };
  const auto x = numbers(a), y = numbers(b);
  return x < y ? -1 : (y < x ? 1 : 0);
}

std::optional<sys::PublicKey> release_key() {
  std::string hex = text_value(kKeyVariable);
  if (hex.empty()) hex = KV_RELEASE_PUBLIC_KEY;
  auto key = sys::public_key_from_hex(hex);
  if (!key) return std::nullopt;
  return key.value();
}

void replace_release_key(const sys::PublicKey& key) {
  char hex[2 * 32 + 1];
  sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
  put_value(kKeyVariable, Value(std::string(hex)));
}

namespace {

// An update never takes the program back to an older version: a page (or whoever
// answers in its place) that offers one is refused with a box.
bool refused_as_older(std::string_view version) {
  if (compare_versions(version, PROGRAM_VERSION) >= 0) return false;
  AVISOSN({cp1252("A versão publicada ") + only_version_characters(version) +
               cp1252(" é anterior à desta instalação (") + PROGRAM_VERSION + ").",
           cp1252("Ela não será baixada nem instalada.")},
          AV_ERROR, {}, cp1252("Atualização de versão"));
  return true;
}

}  // namespace

void INTER(int mode) {
  const std::string host = sys::environment_setting("KV_UPDATE_HOST");
  if (host.empty()) {
    if (mode == 1)
      AVISOSN({cp1252("O endereço da página de atualização não está configurado"),
               cp1252("nesta instalação (KV_UPDATE_HOST).")},
              AV_ERROR, {}, cp1252("Atualização de versão"));
    return;
  }
  show_checking(true);
  sys::HttpOptions options = http_options();
  options.max_bytes = kPageLimit;
  const auto page = sys::http_get("https://" + host + "/", options);
  show_checking(false);
  if (!page) {
    AVISOSN({cp1252("Erro no acesso a Internet. Tente depois!"),
             cp1252("Não é possível saber se há atualização!")},
            AV_ERROR);
    if (text_value(var::VER_ATUAL) == "S" &&
        AVISOSN(cp1252("Continua a fazer essa verificação sempre na entrada?"), AV_YESNO).code ==
            "N") {
      put_value(var::VER_ATUAL, Value("N"));
      store_office_settings({"VER_ATUAL"});
    }
    return;
  }
  if (const auto rates = selic_rates(page.value(), DATE())) store_selic(*rates);

  const auto published = version_line(page.value(), text_value(var::CANOATUAL));
  if (!published) {
    if (mode == 1)
      AVISOSN(cp1252("Não houve leitura sobre a atualização!"), AV_ERROR, {},
              cp1252("Atualização de versão"));
    return;
  }
  if (published->date != text_value(var::CULTIMAVER)) {
    if (refused_as_older(published->version)) return;
    const Answer a =
        AVISOSN({cp1252("Aviso! Existe a versão ") + published->version +
                     cp1252(" diferente da sua ") + TRIM(text_value(var::VERSAO)),
                 cp1252("Atualização feita em ") + published->date + ". Deseja atualizar agora?"},
                AV_YESNO, {}, cp1252("Atualização de versão"));
    if (a.code != "S") return;
    if (BAIXARQ(published->version, published->size)) ROTSAIDA(18);
    AVISOSN(cp1252("Nova atualização não instalada!"), AV_INFO);
  } else if (mode == 1) {
    AVISOSN({cp1252("Não existe atualização no momento!"),
             cp1252("Versão atual:") + published->version + " de " + published->date},
            AV_INFO, {}, cp1252("Versão Atualizada"));
  }
}

bool BAIXARQ(std::string_view version, long size) {
  const std::string year = text_value(var::CANOATUAL);
  const std::string name = download_name(year, version);
  const sys::Result<std::string> base_read = download_base();
  if (!base_read) {
    AVISOSN(base_read.message(), AV_ERROR);
    return false;
  }
  const std::string& base = base_read.value();
  if (name.empty()) {
    AVISOSN(cp1252("A versão publicada não forma um nome de arquivo válido."), AV_ERROR);
    return false;
  }
  if (refused_as_older(version)) return false;
  if (!sys::is_https_address(base + name)) {
    AVISOSN(
        cp1252("Erro de conexão:") + cp1252("endereço de download inválido em dravencoinfo.txt"),
        AV_ERROR);
    return false;
  }
  if (AVISOSN(cp1252("Confirme baixar a atualização KV20") + year + "-" +
                  only_version_characters(version) + " de " + text_value(var::CULTIMAVER),
              AV_YESNO)
          .code != "S")
    return false;

  const std::string folder_text = install_folder() + "instal";
  const std::string folder = native_path(folder_text);
  if (sys::Status made = sys::make_folders(folder); !made) {
    AVISOSN("Erro " + STRZERO(made.failure().code % 100, 2) + " ao criar a pasta " +
                cp850_to_cp1252(folder_text),
            AV_ERROR);
    return false;
  }
  const std::string final_path = sys::join(folder, name);
  const std::string incoming = final_path + ".baixando";
  MENS(3, cp850("AGUARDE! Baixando o programa ") + name +
              (size > 0 ? " (" + ALLTRIM(STR(size, 7)) + " bytes)" : std::string()));
  sys::HttpOptions download_options = http_options();
  download_options.max_bytes = download_limit();
  const sys::Status downloaded = sys::http_download(base + name, incoming, download_options);
  sys::HttpOptions signature_options = http_options();
  signature_options.max_bytes = 1024;
  const auto signature = downloaded ? sys::http_get(base + name + ".sig", signature_options)
                                    : sys::Result<std::string>(downloaded.failure());
  FECHAJAN(10);
  std::error_code ignored;
  if (!downloaded && downloaded.failure().code == EFBIG) {
    AVISOSN({cp1252("O arquivo da atualização passou do limite de ") +
                 std::to_string(download_limit() >> 20) + " MB (KV_UPDATE_MAX_MB).",
             cp1252("O download foi interrompido e nada foi gravado.")},
            AV_ERROR);
    return false;
  }
  if (!downloaded || !signature) {
    fs::remove(incoming, ignored);
    AVISOSN({cp1252("Erro na carga do arquivo na internet!"), cp1252("Tente novamente mais tarde")},
            AV_ERROR);
    return false;
  }
  // Nothing downloaded is kept, and nothing is started, unless the release key signed it.
  // The bytes are read once and those verified are the ones written under the final name
  // (beside it, then renamed): a file put in place of the download meanwhile, in a folder
  // other stations write to, is never the one installed.
  const sys::Result<std::string> bytes = sys::read_file(incoming, UINT64_MAX, sys::Links::refuse);
  fs::remove(incoming, ignored);
  const auto key = release_key();
  const sys::Status verified =
      !key     ? sys::Status(sys::Failure{cp1252("Chave de verificação não instalada"), 0})
      : !bytes ? sys::Status(bytes.failure())
               : sys::verify_signature(bytes.value(), signed_header(version, name),
                                       signature.value(), *key);
  if (!verified) {
    AVISOSN({cp1252("O arquivo baixado não passou na verificação de assinatura"),
             "(" + verified.message() + ").", cp1252("Ele foi apagado e não será instalado.")},
            AV_ERROR);
    return false;
  }
  if (const sys::Status written = sys::write_file_atomic(final_path, bytes.value()); !written) {
    AVISOSN(written.message(), AV_ERROR);
    return false;
  }

  std::vector<std::string> installer =
      sys::split_command_line(sys::environment_setting("KV_INSTALLER"));
  if (installer.empty() || !sys::find_program(installer.front())) {
    AVISOSN({"O programa " + name + " foi salvo na pasta abaixo:",
             cp850_to_cp1252(install_folder()) + "INSTAL",
             cp1252("O instalador não está configurado nesta instalação (KV_INSTALLER):"),
             cp1252("instale o arquivo manualmente.")},
            AV_INFO);
    return false;
  }
  AVISOSN({"O programa " + name + " foi salvo na pasta abaixo:",
           cp850_to_cp1252(install_folder()) + "INSTAL",
           cp1252("O programa agora será fechado para a instalação  "),
           cp1252("e automaticamente abrirá o instalador.Confira!")},
          AV_INFO);
  installer.push_back(final_path);
  put_value(kInstallerVariable, text_list(installer));
  return true;
}

std::string TEM_INTER(CloudClient& client) {
  if (!client.token.empty()) return client.token;
  if (ALLTRIM(text_value(var::CPFNUV)).empty() && ALLTRIM(text_value(var::CNPJNUV)).empty()) {
    AVISOSN({cp1252("Para o acesso completo da nuvem é necessário"),
             cp1252("cadastrar o CNPJ ou CPF do contador!")},
            AV_INFO);
    return {};
  }
  const CloudSettings& settings = client.settings();
  if (!sys::is_https_address(settings.base)) {
    AVISOSN({cp1252("O endereço da Nimbora não está configurado nesta instalação"),
             cp1252("(KV_NUVEM_API, um endereço https).")},
            AV_ERROR);
    return " ";
  }
  // The probe: any answer of the service's host will do; no answer is told here, before
  // the log-in's own boxes.
  sys::HttpOptions probe;
  probe.ca_file = settings.ca_file;
  probe.connect_timeout_ms = settings.connect_timeout_ms;
  probe.timeout_ms = settings.timeout_ms;
  probe.max_bytes = 1024;
  if (!sys::http_request("GET", settings.base + "/", {}, {}, probe)) {
    AVISOSN(cp1252("Erro no acesso a Nuvem. Tente depois!"), AV_ERROR);
    return " ";
  }
  const std::string token = client.BUSCATOKEN();
  put_value(var::CTOKEN, Value(token));
  return token;
}

std::string TEM_INTER() { return TEM_INTER(cloud_client()); }

void start_pending_installer() {
  const Value* v = RT().vars.find(kInstallerVariable);
  if (!v || !v->is_array()) return;
  std::vector<std::string> argv;
  for (const Value& word : *v->as_array())
    argv.push_back(word.is_text() ? word.as_text() : std::string());
  if (argv.empty()) return;
  sys::RunOptions options;
  options.wait = false;
  // The terminal has been given back: a failure to start has no screen to be told on, and
  // the installer stays in the install folder for the user to start by hand.
  (void)sys::run_program(argv, options);
}

}  // namespace kv
