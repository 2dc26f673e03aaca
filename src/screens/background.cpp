// Drawing of the shell's screens through the text-window slots: the logo frame behind
// the main menu (the program's letters in single-line box characters, the terminal
// number and version in its bottom line) and the taxpayer frame of the declaration entry.
#include "screens/background.h"

#include <string>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/settings.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

constexpr int kLogoWidth = 47;
// The taxpayer frame's top left corner.
constexpr int kFrameTop = 16;
constexpr int kFrameLeft = 1;

// Rows 0-11 of the logo, 47 columns each: "KV2024" in box characters over the line that
// says what the program is for. Row 12, the bottom line, carries the version.
constexpr const char* kLogo[] = {
    "┌─────────────────────────────────────────────┐",
    "│                                             │",
    "│   │  ┌┘ │   │     ┌───┐ ┌───┐ ┌───┐ │   │   │",
    "│   │ ┌┘  │   │         │ │   │     │ │   │   │",
    "│   ├─┤   └┐ ┌┘     ┌───┘ │   │ ┌───┘ └───┤   │",
    "│   │ └┐   │ │      │     │   │ │         │   │",
    "│   │  └┐  └─┘      └───┘ └───┘ └───┘     │   │",
    "│                                             │",
    "│   Declaração do Imposto de Renda 2024       │",
    "│   Pessoa Física  -  Ano-calendário 2023     │",
    "│                                             │",
    "│                                             │",
};

// The bottom line: the corner and 12 columns of the logo, then the version line, then
// the rest of the line.
std::string version_row() {
  const std::string version = cp850("Terminal ") + text_value(var::NUSU) + " KV" +
                              cp850(" Versão ") + text_value(var::VERSAO);
  std::string row = cp850("└") + REPLICATE(cp850("─"), 12) + version;
  const int rest = kLogoWidth - 1 - static_cast<int>(row.size());
  if (rest > 0) row += REPLICATE(cp850("─"), rest);
  row = LEFT(row, kLogoWidth - 1);
  return row + cp850("┘");
}

void set_origin(std::string_view rows, std::string_view cols, int index, int row, int col) {
  put_item(rows, index, Value(row));
  put_item(cols, index, Value(col));
}

}  // namespace

void draw_background_frame() {
  ENCHETELA(' ', text_value(var::COR_ENCH_C));
  constexpr int kTop = 3;
  constexpr int kLeft = 21;
  put_value("NTA", Value(9));
  set_origin("ALJA", "ACJA", 9, kTop, kLeft);
  const int fill = role_attribute("COR_ENCHE");
  const int frame = role_attribute(var::COR_TEL2);
  DEFINEJAN(7, fill, frame, frame, kTop, kLeft, kTop + 14, kLeft + kLogoWidth - 1, SLOT_PLAIN);
  ABREJAN(7);
  std::string text;
  for (const char* row : kLogo) text += cp850(row);
  text += version_row();
  ESCRJAN(7, text);

  // The keys that reach the menus from this screen.
  const std::string keys =
      cp850(" Alt+F10 ou clique na barra: menu    Alt+I: declaração    Alt+T: terminar ");
  toolkit_terminal().write(1, (term::kCols - static_cast<int>(keys.size())) / 2, keys,
                           text_value(var::COR_ENCH_C));
}

void draw_taxpayer_frame() {
  constexpr int kTop = kFrameTop;
  constexpr int kLeft = kFrameLeft;
  put_value(var::NT, Value(3));
  set_origin(var::ALJ, var::ACJ, 3, kTop, kLeft);
  const int text_colour = role_attribute(var::COR_TEL1);
  const int frame = role_attribute(var::COR_TEL2);
  DEFINEJAN(3, text_colour, frame, frame, kTop, kLeft, kTop + 7, kLeft + 71, SLOT_PLAIN);
  ABREJAN(3);
  const std::string rows[] = {
      "┌─ C P F ────────┬─ Nome " + std::string() +
          "─────────────────────────────────────────────" + "─┐",
      "│" + std::string(16, ' ') + "│" + std::string(53, ' ') + "│",
      "├────────────────┴─────────────────────────────────────────────────────┤",
      "│ Pasta atual...." + std::string(54, ' ') + "│",
      "│" + std::string(70, ' ') + "│",
      "│" + std::string(70, ' ') + "│",
      "└──────────────────────────────────────────────────────────────────────┘",
  };
  std::string text;
  for (const std::string& row : rows) text += cp850(row);
  ESCRJAN(3, text);
  term::Terminal& t = toolkit_terminal();
  const std::string cpf = text_value(var::CPF);
  if (!TRIM(cpf).empty()) t.write(kTop + 1, kLeft + 3, TRANSFORM(Value(cpf), "@R 999.999.999-99"));
  // The name fills the 53 cells after the divider, where the selection form edits it.
  t.write(kTop + 1, kLeft + 18, LEFT(text_value(var::NOMECONTR), 53));
  show_current_folder();
}

void show_current_folder() {
  // The whole line is written, so a shorter folder leaves nothing of a longer one.
  toolkit_terminal().write(kFrameTop + 3, kFrameLeft + 17,
                           PADR(LEFT(BAR_FORA(text_value(var::LOCARQ)), 53), 53));
}

void close_taxpayer_frame() { FECHAJAN(3); }

}  // namespace kv
