// The check of a list of parties typed as "CPF, name, CPF, name...".
#include "fields/parties.h"

#include <cctype>
#include <string>
#include <vector>

#include "rt/text.h"
#include "storage/docnum.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

bool has_digit(std::string_view text) {
  for (unsigned char c : text)
    if (std::isdigit(c)) return true;
  return false;
}

bool begins_with_letter(std::string_view text) {
  const std::string t = ALLTRIM(text);
  if (t.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(t[0]);
  // Letters of code page 850 above 127 (accented capitals and small letters) count too.
  return std::isalpha(c) || c >= 128;
}

// The document of a party: punctuated by its count of digits, a valid CPF or CNPJ.
bool party_document(std::string_view text) { return CPFCGC(CONTAPONTO(ALLTRIM(text)), true); }

}  // namespace

bool CHECANOME(std::string_view text, std::string_view role, double share) {
  const std::string list = ALLTRIM(text);
  const std::string who(role);
  const bool participants = who == "Participante";
  if (list.empty()) {
    if (participants) {
      if (share != 100)
        inform({box("É necessário preencher o(s) " + who + "(s) desse imóvel rural."),
                box("Informe ao menos um CPF e nome separados por virgula! ")});
      return true;
    }
    error_box({box("Escolhendo vários " + who + " é necessário preencher"),
               box("ao menos um CPF e nome separados por virgula! ")});
    return false;
  }
  if (participants && share == 100) {
    inform(box("Imóvel com 100% não é necessário preencher esse campo"));
    return true;
  }
  // The elements between commas; a comma at the end closes the last one.
  std::vector<std::string> elements;
  for (std::size_t from = 0; from < list.size();) {
    const std::size_t comma = list.find(',', from);
    elements.push_back(list.substr(from, comma == std::string::npos ? comma : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  const bool closed_by_comma = list.back() == ',';
  int documents = 0, names = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string& element = elements[i];
    const bool last_without_comma = i + 1 == elements.size() && !closed_by_comma;
    if (last_without_comma && begins_with_letter(element)) {
      ++names;
      continue;
    }
    if (i % 2 == 0) {
      if (!has_digit(element)) {
        error_box(box("Atenção! Sempre digitar primeiro o CPF e depois o Nome"));
        return false;
      }
      if (!party_document(element)) return false;
      ++documents;
    } else {
      if (has_digit(element)) {
        error_box({box("Atenção! Após o CPF deve ser o Nome do " + who + "!"),
                   box("Não pode ser invertido nome e depois CPF ")});
        return false;
      }
      ++names;
    }
  }
  if (documents != names)
    inform({box("Erro no preenchimento na sequência dos campos "),
            box("CPF , Nome do(s)" + who + "(s)")});
  return true;
}

}  // namespace kv
