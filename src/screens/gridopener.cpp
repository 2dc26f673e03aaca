// The registered grid opener of the field rules (see gridopener.h).
#include "screens/gridopener.h"

#include <string>
#include <utility>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/messages.h"

namespace kv {
namespace {

// Keeps the one registered grid callback and forwards open_grid to it; being a function-local
// static, it is built on first use, so registration during static start-up works.
GridOpener& opener() {
  static GridOpener registered;
  return registered;
}

}  // namespace

GridEnd protocol_end() {
  return GridEnd{.key = int_value(var::ULTTECLA), .page_chosen = flag_value(var::TECLAMUDA)};
}

GridEnd end_for_page(int key) {
  put_value(var::ULTTECLA, Value(key));
  put_value(var::TECLAMUDA, Value(true));
  return GridEnd{.key = key, .page_chosen = true};
}

void set_grid_opener(GridOpener grid_opener) { opener() = std::move(grid_opener); }

GridEnd open_grid(int screen, int variant) {
  if (opener()) return opener()(screen, variant);
  error_box(cp1252("Telas de edição não disponíveis: tela ") + std::to_string(screen));
  // Only the key is set here; page_chosen comes back as TECLAMUDA already stood.
  put_value(var::ULTTECLA, Value(K_ESC));
  return protocol_end();
}

}  // namespace kv
