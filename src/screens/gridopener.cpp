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

GridOpener& opener() {
  static GridOpener registered;
  return registered;
}

}  // namespace

void set_grid_opener(GridOpener grid_opener) { opener() = std::move(grid_opener); }

void open_grid(int screen, int variant) {
  if (opener()) {
    opener()(screen, variant);
    return;
  }
  error_box(cp1252("Telas de edição não disponíveis: tela ") + std::to_string(screen));
  put_value(var::ULTTECLA, Value(K_ESC));
}

}  // namespace kv
