// Pieces shared by the office forms.
#include "office/forms.h"

#include <algorithm>

#include "rt/text.h"
#include "storage/locks.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv::office_forms {

Get local_input(int row, int col, Value& value, std::string_view picture) {
  return Get(row, col, "",
             GetAccess{[&value] { return value; }, [&value](const Value& v) { value = v; }},
             picture);
}

Get cpf_input(int row, int col, std::string_view name, Value& value) {
  return Get(row, col, std::string(name),
             GetAccess{[&value] { return value; }, [&value](const Value& v) { value = v; }},
             "@R 999.999.999-99");
}

int choose(std::string_view text, const std::vector<std::string>& captions) {
  return AVISOSN(std::string(text), AV_CAPTIONS, captions).button;
}

// MENS spreads one text over the rows of its box (lines joined by CR LF would show as two
// glyphs), so the box is opened blank and each line written on its own row; the box is
// the message window's slot, which close_message_window closes.
void progress(std::string_view what, std::string_view taxpayer, std::string_view stop) {
  const std::string first = " " + std::string(what) + " " + std::string(taxpayer) + " ";
  const std::string second = " " + std::string(stop) + " ";
  const int width = static_cast<int>(std::max(first.size(), second.size()));
  MensOptions box;
  box.lines = 2;
  box.column = Value("C");
  // The progress box is only opened here; it answers nothing.
  static_cast<void>(MENS(13, SPACE(2 * width), box));
  ESCRLCOL(box.slot, 1, 1, PADR(first, width));
  ESCRLCOL(box.slot, 2, 1, PADR(second, width));
  toolkit_terminal().refresh();
}

bool stop_asked(std::string_view question) {
  term::Terminal& t = toolkit_terminal();
  for (int key = t.inkey(); key != 0; key = t.inkey())
    if (key == K_ESC) return ask_afresh(std::string(question));
  return false;
}

void show_all(const std::vector<sys::Failure>& notices) { show_failures(notices); }

}  // namespace kv::office_forms
