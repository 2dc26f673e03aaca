// The colour roles and their defaults (see colourroles.h).
#include "toolkit/colourroles.h"

#include "rt/named.h"
#include "rt/text.h"

namespace kv {
namespace {

// Indexed by the low three bits of a colour, 1 blue, 2 green and 4 red, so the order is fixed: 6
// is green plus red, "GR".
constexpr const char* kColorNames[8] = {"N", "B", "G", "BG", "R", "BR", "GR", "W"};

int default_attribute(std::string_view role) {
  // Only the asked name is upper-cased, so the names in the table must be written in capitals to
  // be found.
  for (const auto& r : kAttributeRoles)
    if (r.name == UPPER(role)) return r.attribute;
  return 0;
}

std::string_view default_colours(std::string_view role) {
  for (const auto& r : kColourStringRoles)
    if (r.name == UPPER(role)) return r.colours;
  return {};
}

}  // namespace

std::vector<std::string_view> colour_role_names() {
  // The views point into the constant role tables, so they stay valid after the return.
  std::vector<std::string_view> names;
  for (const auto& r : kAttributeRoles) names.push_back(r.name);
  for (const auto& r : kColourStringRoles) names.push_back(r.name);
  return names;
}

void set_default_colour_roles() {
  for (const auto& r : kAttributeRoles) put_value(r.name, Value(r.attribute));
  for (const auto& r : kColourStringRoles) put_value(r.name, Value(r.colours));
}

int role_attribute(std::string_view role) { return int_value(role, default_attribute(role)); }

std::string role_colours(std::string_view role) { return text_value(role, default_colours(role)); }

// Low four bits are the foreground, the next four the background; bit 8 of each adds "+". 28 is
// 0x1C: foreground 12 gives "R+", background 1 gives "B", so "R+/B".
std::string ACHACOR(int attribute) {
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 0x0F;
  std::string s = kColorNames[fg & 7];
  if (fg & 8) s += '+';
  s += '/';
  s += kColorNames[bg & 7];
  if (bg & 8) s += '+';
  return s;
}

}  // namespace kv
