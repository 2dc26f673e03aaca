// Not built yet: the value writers of the exports.
#include "export/format.h"

namespace kv {

std::string CONVNRO(double, int, int) { return "\"\""; }
std::string POEASPAS(std::string_view, int, int, int) { return "\"\""; }
std::string SEMPONTO(std::string_view text) { return std::string(text); }
std::string BUSCA_CIDADE(std::string_view, std::string_view, int) { return " "; }
void put_attr(std::string& out, std::string_view name, std::string_view quoted) {
  out += ' ';
  out += name;
  out += '=';
  out += quoted;
}

}  // namespace kv
