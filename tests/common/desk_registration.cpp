// Linked into the unit-test programs that run grids, forms or the main menu inside a
// declaration: registers the desk's hooks before the first test, as the program's start-up
// does, so those tests meet the declaration window the user meets.
#include "desk/register.h"

namespace {

const bool registered = [] {
  kv::register_desk();
  return true;
}();

}  // namespace
