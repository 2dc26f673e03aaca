// The colour chooser. The palette (slot 4) shows every attribute as a small square, one
// background per row and one foreground per column; the sample box (slot 6) shows the
// text, chosen item, data entry, message and help colours as they are now. Each move sets
// the role's attribute and its colour string together, redraws what uses them, and the
// end rebuilds the colour strings and stores the terminal's colour row (GRAVACOR).
#include "shell/colours.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/background.h"
#include "storage/config.h"
#include "storage/settings.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

struct Role {
  std::string_view attribute;  // the attribute value (number)
  std::string_view colours;    // its colour string
};
constexpr Role kRoles[] = {
    {"COR_TEL1", "COR_1_CLI"},   {"COR_TEL2", "COR_2_CLI"}, {"COR_ESCOL", "COR_ESC_CL"},
    {"COR_PEGA", "COR_GET"},     {"COR_MENS", "COR_SAY"},   {"COR_HELP", "COR_CLI_HE"},
    {"COR_ENCHE", "COR_ENCH_C"},
};

constexpr int kPaletteTop = 4, kPaletteLeft = 2, kPaletteBottom = 14, kPaletteRight = 19;
constexpr int kSampleTop = 15, kSampleBottom = 22;
constexpr char kSquare = '\xFE';

int number(std::string_view name) { return static_cast<int>(number_value(name)); }

void define_slot(int slot, int top, int bottom) {
  DEFINEJAN(slot, number("COR_TEL1"), number("COR_TEL2"), number("COR_TEL3"), top, kPaletteLeft,
            bottom, kPaletteRight, SLOT_PLAIN);
}

void draw_box(int top, int bottom) {
  toolkit_terminal().box({top, kPaletteLeft, bottom, kPaletteRight}, BOX_SINGLE,
                         number("COR_TEL2"));
}

// The palette: 8 rows of 16 squares, the cell of background b and foreground a painted in
// a + 16 * b; the current cell marked with "*".
void draw_palette(int foreground, int background) {
  define_slot(4, kPaletteTop, kPaletteBottom);
  ABREJAN(4);
  draw_box(kPaletteTop, kPaletteTop + 9);
  term::Terminal& t = toolkit_terminal();
  for (int b = 0; b < 8; ++b)
    for (int a = 0; a < 16; ++a)
      t.write(kPaletteTop + 1 + b, kPaletteLeft + 1 + a,
              std::string(1, a == foreground && b == background ? '*' : kSquare), a + 16 * b);
}

void draw_sample() {
  define_slot(6, kSampleTop, kSampleBottom);
  ABREJAN(6);
  draw_box(kSampleTop, kSampleTop + 6);
  term::Terminal& t = toolkit_terminal();
  t.write(kSampleTop + 1, kPaletteLeft + 1, " Cor do texto   ", text_value(var::COR_1_CLI));
  for (int row = kSampleTop + 2; row <= kSampleTop + 5; ++row)
    t.write(row, kPaletteLeft + 1, std::string(16, ' '), text_value(var::COR_1_CLI));
  t.write(17, 4, "Item Escolhido", text_value(var::COR_ESC_CL));
  t.write(18, 4, "Entrada Dados ", text_value(var::COR_GET));
  t.write(19, 4, "Mensagens     ", text_value(var::COR_SAY));
  t.write(20, 4, "Telas de Help ", text_value(var::COR_CLI_HE));
  build_colour_strings();
}

void close_chooser_slots() {
  for (int slot : {5, 4, 3, 6}) FECHAJAN(slot);
}

void background() {
  ENCHETELA(' ', text_value(var::COR_ENCH_C));
  draw_background_frame();
}

// The role takes the attribute and its colour string at once; what shows them is redrawn.
void apply(int role, int attribute) {
  const Role& r = kRoles[role - 1];
  put_value(r.attribute, Value(attribute));
  put_value(r.colours, Value(ACHACOR(attribute)));
  if (role <= 3) {
    close_chooser_slots();
  } else if (role == 5) {
    REDFATR(10, 1, attribute);
  } else if (role == 7) {
    for (int slot = 8; slot >= 1; --slot) FECHAJAN(slot);
    background();
  }
}

}  // namespace

void MODCOR(int role) {
  if (role < 1 || role > 7) return;
  background();
  std::shared_ptr<LDialog> dialog;
  if (role <= 6) dialog = LDLGSHOW(4, 2, 21, 21, "Ajuste de cores");
  term::Terminal& t = toolkit_terminal();
  const int shape = t.set_cursor_shape(term::SC_NONE);

  const int start = number(kRoles[role - 1].attribute);
  int foreground = start % 16;
  int background_index = std::clamp(start / 16, 0, 7);
  for (;;) {
    draw_palette(foreground, background_index);
    draw_sample();
    const int key = t.inkey(0);
    if (key == K_ESC || key == K_ENTER) break;
    int fg = foreground, bg = background_index;
    if (key == K_RIGHT)
      fg = std::min(15, fg + 1);
    else if (key == K_LEFT)
      fg = std::max(0, fg - 1);
    else if (key == K_DOWN)
      bg = std::min(7, bg + 1);
    else if (key == K_UP)
      bg = std::max(0, bg - 1);
    if (fg == foreground && bg == background_index) continue;
    foreground = fg;
    background_index = bg;
    apply(role, foreground + 16 * background_index);
  }

  // Writing slot texts resets the marker colours COR_1_CLI and COR_2_CLI (the status line
  // is redrawn by its timer meanwhile), so the role's string is set again from its
  // attribute before the row is saved.
  const Role& chosen = kRoles[role - 1];
  put_value(chosen.colours, Value(ACHACOR(number(chosen.attribute))));
  REDFATR(10, 1, number("COR_MENS"));
  REDFATR(10, 2, number("COR_TEL2"));
  REDFATR(10, 3, number("COR_TEL3"));
  build_colour_strings();
  t.set_colors(text_value(var::CORNORM));
  // Quietly: a progress notice would write a slot text and reset the marker colours.
  const Value messages = RT().vars.get(var::MOS_MENS);
  put_value(var::MOS_MENS, Value(false));
  GRAVACOR();
  put_value(var::MOS_MENS, messages);
  for (int slot : {4, 6, 10}) FECHAJAN(slot);
  t.set_cursor_shape(shape == term::SC_NONE ? term::SC_NORMAL : shape);
  put_value(var::POSVER, Value(1));
  if (dialog) dialog->close();
}

}  // namespace kv
