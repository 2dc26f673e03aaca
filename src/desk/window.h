// Declaration window: the option dispatcher MENUCOMUM with the checks and presets of every
// declaration option code, which the menus (desk/menus.h) and the page loop
// (desk/pageloop.h) run through.
#pragma once

#include "rt/value.h"

namespace kv {

// A native menu item: refused while a capital-gain page is open, else MENUCOMUM.
void MENUOPC(int code, const Value& extra);
// A top-bar item id: 821/822 and 861/862 carry the movable-asset location.
void MENU2SELECT(int id);
// The option dispatcher (codes 11 to 206).
void MENUCOMUM(int code, const Value& extra = Value(0));

}  // namespace kv
