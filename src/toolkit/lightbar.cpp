// The light-bar choice over a slot's rows. The bar is painted
// over the slot's stored text with ESCRATR, so the caller only draws the items once.
#include "toolkit/lightbar.h"

#include <algorithm>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/colourroles.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

// The help line of an item from MENSMENU (one text per item), empty when there is none.
std::string help_line(int item) {
  // Without a MENSMENU variable the nil default is not an array, and the item simply has no help
  // text.
  const Value menu = named_value("MENSMENU", Value());
  if (!menu.is_array()) return "";
  const Array& lines = *menu.as_array();
  // Items count from 1 and the array from 0. The list may be shorter than the menu: with three
  // texts, items 4 and 5 get an empty line.
  if (item < 1 || item > static_cast<int>(lines.size())) return "";
  const Value& line = lines[static_cast<std::size_t>(item - 1)];
  return line.is_text() ? line.as_text() : display_text(line);
}

}  // namespace

// Each pass paints the bar on pos, shows the help and waits for one key. Moving keys only set
// next, and the end of the pass takes the bar off the old row. Enter, Esc and a hot letter leave
// the loop without that step, so the last row keeps the bar colour.
int ESC_OPCAO(int slot, int last_item, int column, int width, int row_offset, int close,
              bool with_help) {
  term::Terminal& t = toolkit_terminal();
  const int chosen_color = role_attribute(var::COR_ESCOL);
  const int item_color = role_attribute(var::COR_TEL1);
  const std::string hot_letters = UPPER(text_value("OPCOES", ""));
  auto paint = [&](int item, int attribute) {
    // With row_offset 1, item 2 is painted on row 3 of the slot, which leaves the first row free
    // for a title.
    ESCRATR(slot, item + row_offset, column, attribute, width);
  };

  int pos = int_value(var::POSVER, 1);
  // A POSVER left over from a longer menu is pulled into range: 9 with five items starts on 5. The
  // inner max keeps the upper bound from falling below 1, which std::clamp requires.
  pos = std::clamp(pos == 0 ? 1 : pos, 1, std::max(last_item, 1));
  for (;;) {
    paint(pos, chosen_color);
    if (with_help) {
      MENS(13, help_line(pos), {.row = 1, .column = Value("C")});
    } else {
      MENS();
    }
    t.set_cursor_shape(term::SC_NONE);
    const int key = t.inkey(0);
    int next = pos;
    if (key == K_ENTER) break;
    if (key == K_ESC) {
      // 0 also goes into POSVER below, so the next run that finds it there starts on item 1.
      pos = 0;
      break;
    }
    if (key == K_HOME) {
      next = 1;
    } else if (key == K_END) {
      next = last_item;
    } else if (key == K_DOWN) {
      next = std::min(pos + 1, last_item);
    } else if (key == K_UP) {
      next = std::max(pos - 1, 1);
    } else if (key == K_ALT_A) {
      // next stays equal to pos, so after the calculator or the notice the choice goes on from the
      // same item.
      if (toolkit().calculator) {
        toolkit().calculator();
      } else {
        AVISOSN(cp1252("A calculadora não está disponível nesta versão."), AV_INFO);
      }
    } else if (key >= 32 && key < 256) {
      // The key is upper-cased like OPCOES, so 's' and 'S' both find index 2 in "ANSCR" and choose
      // item 3. A repeated letter always picks its first place.
      const char letter = static_cast<char>(upper_cp850(static_cast<unsigned char>(key)));
      const std::size_t at = hot_letters.find(letter);
      // Letters beyond the last item are ignored, as are those not found; the loop then waits for
      // another key.
      if (at != std::string::npos && static_cast<int>(at) < last_item) {
        paint(pos, item_color);
        pos = static_cast<int>(at) + 1;
        paint(pos, chosen_color);
        // A hot letter chooses at once, without Enter, so the help line that the next pass would
        // have shown is sent from here.
        MENS(0, help_line(pos));
        break;
      }
    }
    // At either end next equals pos, and the row is not repainted in the item colour.
    if (next != pos) {
      paint(pos, item_color);
      pos = next;
    }
  }
  t.set_cursor_shape(term::SC_NORMAL);
  FECHAJAN(10);
  if (close == 1) FECHAJAN(slot);
  put_value("ULTPOS", pos);
  put_value(var::POSVER, pos);
  return pos;
}

}  // namespace kv
