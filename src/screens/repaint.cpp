// The repaint hook the pages register at start-up (nothing painted without it), and the
// position of the current page frame.
#include "screens/repaint.h"

#include <utility>

#include "rt/named.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

RepaintHook& hook() {
  static RepaintHook registered;
  return registered;
}

}  // namespace

void set_repaint_hook(RepaintHook h) { hook() = std::move(h); }

void repaint_totals(Repaint what, int layout) {
  if (hook()) hook()(what, layout);
}

int frame_origin(std::string_view name, std::string_view index) {
  const Value v = declaration().get(name);
  const int nt = static_cast<int>(number_value(index));
  if (!v.is_array() || nt < 1 || static_cast<std::size_t>(nt) > v.as_array()->size()) return 0;
  const Value& o = (*v.as_array())[static_cast<std::size_t>(nt - 1)];
  return o.is_number() ? static_cast<int>(o.as_number()) : 0;
}

}  // namespace kv
