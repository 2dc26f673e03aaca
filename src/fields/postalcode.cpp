// The postal-code look-up over the postal-code service: the query, the answer taken apart
// and the address filled in from it.
#include "fields/postalcode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "fields/codetable.h"
#include "fields/identification.h"
#include "fields/limits.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/environment.h"
#include "sys/http.h"
#include "term/terminal.h"
#include "toolkit/messages.h"
#include "toolkit/transliteration.h"

namespace kv {
namespace {

constexpr std::size_t kAnswerLimit = 8192;  // the service's answer is a few hundred bytes
constexpr const char* kHostSetting = "KV_CEP_HOST";
constexpr const char* kCaSetting = "KV_CEP_CA";

long seconds_setting(const char* name, long fallback) {
  const std::string text = sys::environment_setting(name);
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || n > 3600) return fallback * 1000;
    n = n * 10 + (c - '0');
  }
  return (n > 0 ? n : fallback) * 1000;
}

// The text between the first opening and the first closing tag of the element.
std::string element(std::string_view answer, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const std::size_t from = answer.find(open);
  if (from == std::string_view::npos) return {};
  const std::size_t start = from + open.size();
  const std::size_t end = answer.find(close, start);
  if (end == std::string_view::npos) return {};
  return std::string(answer.substr(start, end - start));
}

// What an answer may leave in an address: the elements are foreign text that is stored in
// the declaration and painted on the page, so only printable characters are kept (no
// control or escape bytes, none of the bytes Windows-1252 leaves undefined) and each is
// cut to the width of the widest field it fills. The street keeps room for its range of
// numbers, which is taken off before the street is stored in its 37 characters; the state
// is stored only when it is one of the 27 units, so it is kept long enough to tell "SP"
// from "SP;" and to be named in the refusal.
struct AnswerElement {
  const char* name;
  std::size_t width;
};
constexpr AnswerElement kAnswerElements[] = {
    {"resultado", 2},   {"uf", 8},      {"cidade", 30},        {"tipo_logradouro", 11},
    {"logradouro", 72}, {"bairro", 30}, {"resultado_txt", 60},
};

bool printable_1252(unsigned char c) {
  return c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

std::string printable_element(std::string_view answer, const AnswerElement& e) {
  std::string kept;
  for (unsigned char c : element(answer, e.name))
    if (printable_1252(c)) kept += static_cast<char>(c);
  return cp1252_to_cp850(ALLTRIM(kept).substr(0, e.width));
}

// A host name with an optional port: letters, digits, dots, hyphens and one colon.
bool plain_host(const std::string& host) {
  if (host.empty()) return false;
  for (unsigned char c : host)
    if (!std::isalnum(c) && c != '.' && c != '-' && c != ':') return false;
  return true;
}

// Paints a value at a position of the page frame (ALJ[NT], ACJ[NT]).
void show_at(int row, int col, const std::string& text) {
  if (RT().terminal == nullptr) return;
  const int nt = int_value(var::NT);
  RT().terminal->write(list_number(var::ALJ, nt) + row, list_number(var::ACJ, nt) + col, text);
}

// BUSCA_CIDADE: the municipality code of a name and state, from the municipalities of the
// installation (table 64) or the authority's list (table 94); blank when neither has it.
std::string municipality_code(const std::string& name, const std::string& uf) {
  // The installation's names carry their accents; the service's come without them.
  auto plain_upper = [](const std::string& text) { return UPPER(CONVCAR(ALLTRIM(text))); };
  const std::string wanted = plain_upper(name);
  for (int number : {64, 94}) {
    CatalogueTable towns(number, CatalogueTable::keep_if_open);
    if (!towns.ok()) continue;
    dbf::Table& t = towns.table();
    if (find_row(t, [&](const dbf::Table& r) {
          return plain_upper(field_text(r, "NOMEMUNI")) == wanted && field_text(r, "UNIFED") == uf;
        }))
      return field_text(t, "NROMUNI");
  }
  return " ";
}

bool complete_cep(std::string_view cep) {
  const std::string digits = ALLTRIM(cep);
  bool eight_digits = digits.size() == 8;
  for (unsigned char c : digits) eight_digits = eight_digits && std::isdigit(c);
  return eight_digits;
}

}  // namespace

std::vector<std::string> read_cep_answer(std::string_view answer) {
  std::vector<std::string> parts;
  for (const AnswerElement& e : kAnswerElements) parts.push_back(printable_element(answer, e));
  parts[1] = UPPER(parts[1]);
  if (parts[1].empty() || parts[2].empty()) return {};
  return parts;
}

std::vector<std::string> CONSULTARCEP(std::string_view cep, std::string_view district) {
  const std::string host = sys::environment_setting(kHostSetting);
  if (!plain_host(host)) {
    // Without a service there is nothing to ask: said once, then the look-up is off for
    // the run.
    inform({box("A busca do endereço pelo CEP não está configurada nesta instalação"),
            box("(KV_CEP_HOST). A busca do CEP fica desligada.")});
    put_value(var::LBUSCACEP, Value(false));
    return {};
  }
  const std::string digits = ALLTRIM(cep);
  if (!complete_cep(digits)) {
    error_box("CEP incompleto!");
    return {};
  }
  sys::HttpOptions options;
  options.ca_file = sys::environment_setting(kCaSetting);
  options.user_agent = "Programa KV20" + text_value(var::CANOATUAL);
  options.max_bytes = kAnswerLimit;
  // Time limits of the installation (seconds), so that a service that accepts the
  // connection and then says nothing cannot hold the field.
  options.connect_timeout_ms = seconds_setting("KV_CEP_CONEXAO_SEGUNDOS", 10);
  options.timeout_ms = seconds_setting("KV_CEP_SEGUNDOS", 20);
  const auto reply =
      sys::http_get("https://" + host + "/web_cep.php?cep=" + digits + "&formato=xml", options);
  if (!reply) {
    error_box("Erro " + reply.message() + box(" na conexão ao buscar o CEP"));
    return {};
  }
  if (reply.value().empty()) {
    error_box("Ocorreu um erro inesperado ao buscar esse CEP...");
    return {};
  }
  std::vector<std::string> parts = read_cep_answer(reply.value());
  if (parts.empty()) {
    error_box("Problemas na busca do CEP!");
    return {};
  }
  if (!is_state_code(parts[1])) {  // a state the answer names must exist
    error_box({box("O serviço do CEP respondeu um estado desconhecido (") +
                   cp850_to_cp1252(parts[1]) + ").",
               box("O endereço não foi alterado.")});
    return {};
  }
  parts[2] = CONVCAR(parts[2]);
  parts[5] = LEFT(CONVCAR(parts[5]), 19);
  const std::string current = ALLTRIM(district);
  if (!ALLTRIM(parts[5]).empty() && !current.empty() &&
      UPPER(ALLTRIM(parts[5])) != UPPER(current) &&
      !ask({cp850_to_cp1252("O bairro achado " + parts[5]) + box(" está diferente do"),
            cp850_to_cp1252("do atual " + current + ". Atualiza?")}))
    parts[5] = std::string(district);
  std::string street = CONVCAR(parts[4]);
  // A street with a range of numbers keeps its name and the blank before the dash.
  if (const std::size_t range = street.find("- de"); range != std::string::npos)
    street = street.substr(0, range);
  parts[4] = street;
  return parts;
}

bool fill_address(const std::vector<std::string>& answer, int where, std::string_view cep) {
  if (answer.size() < 7) return false;
  const std::string text = CONVCAR(answer[6]);
  if (ALLTRIM(answer[0]) == "0") {
    inform(cp850_to_cp1252(SUBSTR(text, 10)));
    return false;
  }
  // One postal code for a whole town: only the state and the municipality are known.
  const bool whole_town = SUBSTR(text, 15, 5) == "unico";
  if (whole_town)
    inform({box("       Cep único !!         "), "Somente localizada a cidade e UF.",
            box("Mantido o endereço anterior")});
  const std::string& uf = answer[1];
  if (where == 1) {
    put_value(var::UF, Value(uf));
    put_value(var::MUNICIPIO, Value(PADR(answer[2], 30)));
    if (!whole_town) {
      put_value(var::TIPOEND, Value(PADR(answer[3], 11)));
      put_value(var::ENDERECO, Value(PADR(answer[4], 37)));
      put_value(var::BAIRRO, Value(PADR(answer[5], 20)));
    }
    put_value(var::CODMUNI, Value(municipality_code(answer[2], uf)));
    show_at(12, 18, text_value(var::TIPOEND));
    show_at(12, 40, text_value(var::ENDERECO));
    show_at(13, 57, LEFT(text_value(var::BAIRRO), 19));
    show_at(14, 4, uf);
    show_at(14, 20, text_value(var::MUNICIPIO));
    show_at(14, 73, text_value(var::CODMUNI));
    return true;
  }
  if (where == 2) {
    put_value(var::UFIMO, Value(uf));
    put_value(var::MUNICIMO, Value(PADR(answer[2], 30)));
    put_value(var::CEPIMO, Value(std::string(cep)));
    // Run for the town's code it gives the asset; the state and town come from the postal
    // service, so its answer (whether the town is in the state's list) changes nothing.
    static_cast<void>(VEESTADO(uf, "M->MUNICIMO", 2));
    if (!whole_town) {
      put_value("ENDEIMO", Value(PADR(ALLTRIM(answer[3]) + " " + ALLTRIM(answer[4]), 30)));
      put_value("BAIRIMO", Value(PADR(answer[5], 30)));
    }
    return true;
  }
  if (where == 3) {
    // The sold property of a capital gain: the street type and the street apart, the
    // district in the gain's 20 characters, shown at their places on the gain form.
    put_value(var::UFIMO, Value(uf));
    put_value(var::MUNICIMO, Value(PADR(answer[2], 30)));
    put_value(var::CEPIMO, Value(std::string(cep)));
    if (!whole_town) {
      put_value(var::RUAIMO, Value(PADR(ALLTRIM(answer[3]), 11)));
      put_value("ENDEIMO", Value(PADR(answer[4], 30)));
      put_value("BAIRIMO", Value(PADR(answer[5], 20)));
      show_at(12, 5, text_value(var::RUAIMO));
      show_at(12, 21, LEFT(text_value("ENDEIMO"), 23));
      show_at(14, 10, text_value("BAIRIMO"));
    }
    show_at(15, 4, uf);
    show_at(15, 13, LEFT(text_value(var::MUNICIMO), 28));
    return true;
  }
  return false;
}

bool BUSCA_CEP(std::string_view cep, int where, std::string_view district) {
  if (ALLTRIM(text_value(var::VER_ATUAL)) == "N" || !flag_value(var::LBUSCACEP)) return true;
  // An address the service does not know leaves the fields as typed: the CEP is accepted
  // either way.
  static_cast<void>(fill_address(CONSULTARCEP(cep, district), where, cep));
  // The box that switched the look-up off keeps the cursor on the CEP: the user reads it
  // while typing the code, and what he types next belongs to the CEP, not to the field
  // after it; the look-up now off, the next Enter accepts the CEP as typed. So does the box
  // of a CEP typed short, which is to be completed; an empty CEP is passed over.
  return flag_value(var::LBUSCACEP) && (ALLTRIM(cep).empty() || complete_cep(cep));
}

}  // namespace kv
