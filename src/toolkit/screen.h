// Screen helpers of the library: the stack of saved screens (SCREENS, SCREENR), the text
// of the screen by rows, colour boxes, colour strings by position, RGB colour numbers and
// whether the last click fell in an area.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "term/terminal.h"

namespace kv {

void SCREENS(int top, int left, int bottom, int right);
void SCREENR();
std::vector<std::string> SCREENARRAY();
std::vector<std::string> SCREENARRAY(const term::Saved& image);
void COLORBOX(int top, int left, int bottom, int right, std::string_view color);
std::string COLORINDEX(int n, int part = 0);
std::string COLORINDEX(int n, int part, std::string_view colors);
long RGB(int red, int green, int blue);
bool MOUSEAREA(int top, int left, std::optional<int> bottom = std::nullopt,
               std::optional<int> right = std::nullopt, const Value& value = {});

}  // namespace kv
