// Text utilities of the library: columns that centre or right-align a text in a line,
// the Windows-to-screen accent conversion, lists joined into texts and texts split into
// lists, and cutting, filtering and counting within texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"

namespace kv {

double CENTER(std::string_view text, int width = 80);
int DIREITA(std::string_view text, int width = 80);
std::string AJUS_CAR(std::string_view text, int direction = 1);
// A list joined into a text (each element as VALUES shows it); STRINGARRAY splits back.
std::string ARRAYSTRING(const Value& list, std::string_view separator = ",");
std::vector<std::string> STRINGARRAY(std::string_view text, std::string_view separator = ",",
                                     int size = 0);
std::string STRINGBETWEEN(std::string_view text, std::string_view start, std::string_view end);
std::string STRINGACCENT(std::string_view text);  // CP850 accented letters made plain
std::string STRINGVALID(std::string_view text, std::string_view allowed);
std::string STRINGSPLIT(std::string_view text, int from, int to);
std::string STRINGRANGE(int from, int to);  // character codes (or characters) from..to
int STRINGCOUNT(std::string_view text, std::string_view part);

}  // namespace kv
