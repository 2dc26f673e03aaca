// The colour roles of the program: the attributes and colour strings that windows, boxes
// and bars take their colours from, kept in the program scope under these names and stored
// per terminal in its colour row. Each role has one default, defined here once: the
// colours of a terminal before its colour row is read, those of a new colour row, and what
// a reader gets from a Runtime that has not set the role. Also the colour string of an
// attribute, which slots, bars and windows are painted with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct AttributeRole {
  std::string_view name;
  int attribute;  // background x 16 + foreground
};
struct ColourStringRole {
  std::string_view name;
  std::string_view colours;  // "GR+/B" ...
};

inline constexpr AttributeRole kAttributeRoles[] = {
    {"COR_TEL1", 30},  {"COR_TEL2", 31},  {"COR_TEL3", 63},  {"COR_MENS", 112}, {"COR_PEGA", 15},
    {"COR_HELP", 112}, {"COR_FERID", 28}, {"COR_ESCOL", 79}, {"COR_ENCHE", 31},
};
inline constexpr ColourStringRole kColourStringRoles[] = {
    {"COR_1_CLI", "GR+/B"}, {"COR_2_CLI", "W+/B"}, {"COR_INI", "W+/B"},    {"COR_SAY", "N/W+"},
    {"COR_GET", "W/N"},     {"COR_CLI_HE", "N/W"}, {"COR_ESC_CL", "W/R+"}, {"COR_ENCH_C", "W+/B"},
};

// Colour string of an attribute (background x 16 + foreground): "GR+/B" for 30, "N/W"
// for 112, "W+/R" for 79; a bright background also gets "+".
std::string ACHACOR(int attribute);
// The names of every role, attributes first: the fields of a terminal's colour row.
std::vector<std::string_view> colour_role_names();
// Every role set to its default (in the program scope).
void set_default_colour_roles();
// The role's attribute; its default when the role is unset or not a number (0 for a name
// that is no attribute role).
int role_attribute(std::string_view role);
// The role's colour string; its default when the role is unset or not a text ("" for a
// name that is no colour-string role).
std::string role_colours(std::string_view role);

}  // namespace kv
