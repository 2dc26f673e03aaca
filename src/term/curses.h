// The real terminal device: ncursesw on a UTF-8 terminal of at least 27 x 80 (menu line,
// the 25 cell rows, status line). CP850 cells and CP1252 native texts are shown as Unicode;
// keys, Alt combinations (Esc prefix), function keys and mouse clicks arrive as xBase codes.
#pragma once

#include <memory>
#include <string>

#include "term/terminal.h"

namespace kv::term {

// Takes over the terminal (raw mode, no echo, mouse); the terminal is restored when the
// backend is destroyed. nullptr with a message in `error` (UTF-8, for the standard error
// stream) when there is no usable terminal.
std::unique_ptr<Backend> open_curses_backend(std::string& error);

}  // namespace kv::term
