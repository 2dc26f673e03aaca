// Message and question boxes: AVISOSN maps a box type to a native message box or to the
// button dialog MSGALERT and turns the answer into the program's codes; MENS shows hints,
// message windows, key waits and one-field prompts; the progress notice and the notice of
// a required input left empty.
#include "toolkit/messages.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/button.h"
#include "toolkit/colourroles.h"
#include "toolkit/dialog.h"
#include "toolkit/form.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

// Shows messages and questions and waits for the answers. MSGALERT lays out a dialog with buttons,
// runs its input loop and returns a button number, which AVISOSN turns into a code. MENS instead
// takes a numbered slot through define, open, write and close, in that order, inside a window of
// its own. Some results also travel through program variables: the question text, the confirmation
// code and the variable a prompt edits.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    // For the last part at is npos, and the huge length makes substr take the rest. An empty text
    // gives one empty part, and "a;" gives "a" and an empty part.
    parts.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

std::string default_title() { return "KV20" + text_value(var::CANOATUAL, "24") + " - Dravenco"; }

// Column of a MENS window: see MensOptions::column.
int mens_column(const Value& column, int width) {
  if (column.is_number()) return static_cast<int>(column.as_number());
  if (column.is_text()) {
    const std::string c = UPPER(ALLTRIM(column.as_text()));
    if (c == "E") return 2;
    if (c == "C") return (80 - width) / 2;
  }
  // Other values align the box to the right: a width of 20 starts at column 50. Very wide boxes
  // give a negative column here, which MENS raises to 0.
  return 70 - width;
}

// Text of a declaration value for a window title (item numbers are numbers or texts).
std::string value_text(std::string_view name) {
  const Value v = named_value(name, Value(""));
  if (v.is_number()) return ALLTRIM(STR(v.as_number(), 10, natural_decimals(v.as_number())));
  return v.is_text() ? v.as_text() : display_text(v);
}

// The number is the tens digit of the MENS mode, used here to choose a title and not a border:
// mode 29 gives 2, the title about debts.
std::string item_title(int frame) {
  switch (frame) {
    case 1: return "Item " + value_text("I7_1") + " dos Bens e Direitos";
    case 2: return "Item " + value_text("I8_1") + " das Dividas e Onus";
    case 3: return "Item " + value_text("ITEM") + " dos Bens da Atividade Rural";
    case 4: return "Item " + value_text("ITEM") + " das Dividas da Atividade Rural";
    default: return "";
  }
}

// The empty value that Esc leaves in a MENS input, by the variable's type.
Value empty_of(const Value& v) {
  if (v.is_number()) return Value(0);
  if (v.is_date()) return Value(DATE());
  if (v.is_logical()) return Value(false);
  return Value("");
}

// Width of a MENS input: the variable's length (numbers: their default text form unless
// a width is given; dates 10; logicals 1).
int input_width(const Value& v, int width) {
  if (v.is_number()) {
    if (width > 0) return width;
    return static_cast<int>(STR(v.as_number(), 10, natural_decimals(v.as_number())).size());
  }
  if (v.is_date()) return 10;
  if (v.is_logical()) return 1;
  return v.is_text() ? static_cast<int>(v.as_text().size()) : 10;
}

// The picture of a MENS input: a scrolling picture without its width scrolls over the
// input's own width.
std::string prompt_picture(const MensOptions& o, const Value& value) {
  std::string picture = o.picture;
  if (!picture.empty() && (picture.back() == 'S' || picture.back() == 's')) {
    // For a text variable of 30 characters, "@S" becomes "@S30".
    picture += std::to_string(input_width(value, o.width));
  }
  return picture;
}

// The columns the input of a MENS prompt takes on the screen (0 for a variable that
// does not exist: the prompt refuses it).
int prompt_field_width(const MensOptions& o) {
  const Value* var = RT().vars.find(o.choices);
  if (var == nullptr) return 0;
  // A temporary input is built just to ask for its width, so the box is sized with the same
  // picture the real input will use.
  return Get::variable(0, 0, o.choices, prompt_picture(o, *var)).width();
}

Value mens_prompt(const MensOptions& o, int row, int col, std::string_view text) {
  term::Terminal& t = toolkit_terminal();
  Value* var = RT().vars.find(o.choices);
  if (var == nullptr) throw RtError("Variável não existe: " + o.choices);
  // A copy is kept because editing changes the variable, and the type it had before is needed if
  // Esc is pressed.
  const Value before = *var;
  const std::string picture = prompt_picture(o, before);
  GetList gets;
  gets.push_back(Get::variable(row, col + static_cast<int>(text.size()), o.choices, picture));
  if (o.rule) {
    auto rule = o.rule;
    gets.back().valid = [rule](Get&) { return rule(); };
  }
  // MENS has hidden the cursor by now; the prompt shows it while editing and then puts the hidden
  // shape back.
  const int shape = t.set_cursor_shape(term::SC_NORMAL);
  READMODAL(gets);
  t.set_cursor_shape(shape);
  // Esc drops the old value as well as the typed one: a number becomes 0 and a text becomes empty.
  if (LASTKEY() == K_ESC) RT().vars.assign(o.choices, empty_of(before));
  return RT().vars.get(o.choices);
}

}  // namespace

Answer AVISOSN(const MessageText& text, int type, const std::vector<std::string>& captions,
               std::string_view title) {
  // Native types return here, before CTEXT1 is written.
  if (native_box_type(type)) return native_box(text, type, title);
  const std::string box_title = !title.empty() ? std::string(title) : "Aviso";
  put_value(var::CTEXT1, text.joined());
  // Button dialogs in the general-background colour, without Esc: a button must be chosen.
  const std::string colors = role_colours(var::COR_ENCH_C);
  auto dialog = [&](const std::vector<std::string>& buttons) {
    return MSGALERT(text, buttons, colors, box_title, false);
  };
  switch (type) {
    case AV_SIMNAOFIM: {
      const int n = dialog({"Sim", cp1252("Não"), "Fim"});
      // Button 1 gives S and button 3 gives F; other results, 0 included, count as N.
      return Answer{n == 1 ? "S" : n == 3 ? "F" : "N", n};
    }
    case AV_123: {
      const int n = dialog({"1", "2", "3"});
      return Answer{std::to_string(n), n};
    }
    case AV_CAPTIONS: {
      const int n = dialog(captions);
      return Answer{std::to_string(n), n};
    }
    case AV_1TO6: {
      const int n = dialog({"1", "2", "3", "4", "5", "6"});
      return Answer{std::to_string(n), n};
    }
    default: {
      // The code stays empty for these types, so the answer is in the number: 1 for the first
      // button, 2 for the second.
      const int n = dialog({"Sim", cp1252("Não")});
      return Answer{"", n};
    }
  }
}

int MSGALERT(const MessageText& text, const std::vector<std::string>& captions,
             std::string_view colors, std::string_view title, bool esc_allowed) {
  term::Terminal& t = toolkit_terminal();
  std::vector<std::string> lines;
  if (text.is_list()) {
    lines = text.lines();
  } else if (text.given()) {
    // A plain text is broken into lines at each semicolon, while a list keeps the lines it has.
    lines = split(text.joined(), ';');
  }
  int text_width = 0;
  for (const auto& l : lines) text_width = std::max(text_width, static_cast<int>(l.size()));

  std::vector<std::string> buttons;
  // With no captions a single button is supplied, so the dialog can be left even when Esc is not
  // allowed.
  for (const auto& c : captions.empty() ? std::vector<std::string>{"<ENTER>"} : captions) {
    buttons.push_back(button_caption(c));
  }
  int buttons_width = 0;
  // The two extra columns are the gap that the placing loop below adds after each button.
  for (const auto& b : buttons) buttons_width += static_cast<int>(b.size()) + 2;

  const int screen_width = std::max(term::kCols, t.max_col() + 1);
  const int last_row = term::kRows - 1;
  // Two lines give a height of 5, and the edit box from top + 1 to bottom - 3 then covers exactly
  // two rows. The cap keeps the height at 19 or less however long the text is.
  const int height = std::min(static_cast<int>(lines.size()), 16) + 3;
  const int width = std::min(
      std::max({buttons_width, text_width, static_cast<int>(title.size())}) + 3, screen_width - 4);
  const int top = static_cast<int>(last_row / 2.0 - height / 2.0) - 1;
  const int left = static_cast<int>(screen_width / 2.0 - width / 2.0) - 1;
  const int bottom = top + height;
  const int right = left + width + 1;

  auto window = LDialog::New(top, left, bottom, right);
  window->cTitle(title);
  window->lBoxSysMenu = false;
  if (!colors.empty()) window->setColor(colors);
  window->showWindow();
  const DialogClassData& cls = toolkit().dialog;
  window->setFont("Courier New", cls.nsFontHeight, cls.nsFontWidth);
  if (window->nWnd() > 0) {
    t.set_edit_font(window->nWnd(), {"Courier New", cls.nsFontHeight, cls.nsFontWidth});
    // The window's own colour comes before the class default; when the conversion gives a negative
    // number, 0x70 is used.
    const int attr =
        term::color_attribute(window->cColor().empty() ? cls.csColorWin : window->cColor());
    t.create_edit_box(window->nWnd(), {top + 1, left + 1, bottom - 3, right - 1},
                      MessageText(lines).joined(), attr < 0 ? 0x70 : attr);
  }

  GetList gets;
  // Reserving one entry per button lets that many inputs be added without moving earlier ones in
  // memory, which matters because the buttons are given a pointer to this list.
  gets.reserve(buttons.size());
  int row = bottom - 1;
  // Centres the row of buttons on the screen: 20 columns of buttons on an 80-column screen start
  // at 30. It never starts left of the dialog's first inner column.
  int col =
      std::max(static_cast<int>(std::lround(screen_width / 2.0 - buttons_width / 2.0)), left + 1);
  for (const auto& caption : buttons) {
    const int length = static_cast<int>(caption.size());
    // The second condition keeps a button wider than the dialog on the row it begins, instead of
    // leaving an empty row above it.
    if (col + length > window->nRight && col > left + 1) {
      // No room left on this row: the window grows and the buttons go on two rows lower.
      if (t.add_rows(window->nWnd(), 2)) window->nBottom += 2;
      row += 2;
      col = left + 1;
    }
    // Each button just ends the dialog; which one was pressed is read from the window after the
    // loop.
    auto button = LButton::New({.top = row,
                                .left = col,
                                .caption = caption,
                                .action = [](LButton&, LDialog* w) { w->end(); },
                                .window = window,
                                .inputs = &gets});
    button->create();
    col += length + 2;
  }

  window->lExitEsc = esc_allowed;
  {
    // The inner block ends the object's life right after the input loop, before the window is
    // closed.
    const term::HotKeysAside keys(t);
    window->readmodal(gets);
  }
  // An exit of another kind, such as Esc where it is allowed, gives 0. The value is taken before
  // close is called.
  const int pressed = window->nExit() == WIN_ENDED ? window->nLastButton : 0;
  window->close();
  return pressed;
}

Value MENS(int mode, const MessageText& message, const MensOptions& o) {
  // The last digit chooses what to do and the tens digit the frame: mode 24 is action 4 with frame
  // 2. Hundreds are ignored.
  const int action = mode % 10;
  const int frame = (mode / 10) % 10;
  std::string text = message.given() ? message.joined() : SPACE(100);
  int lines = std::max(o.lines, 1);
  int width = static_cast<int>(text.size()) + 1 + (frame == SLOT_SHADOW ? 1 : 0);
  if (lines > 1) {
    // The text is spread over the lines and padded to fill them: 100 characters without a shadow
    // on 3 lines give 101 / 3 + 1 = 34 columns and 102 characters.
    width = width / lines + 1;
    text = PADR(text, lines * width);
  } else if (action == 4) {
    // The input is edited right after the text: the box holds it too, or the field
    // would be drawn past the box and stay on the screen behind it after it closes.
    width += prompt_field_width(o);
  }
  const int row = o.row;
  const int col = std::max(mens_column(o.column, width), 0);

  if (action == 0) {
    // A message given as empty text is shown as 250 blanks; a message not given has already become
    // 100 blanks.
    if (message.given() && text.empty()) text = SPACE(250);
    show_hint(text);
    return Value();
  }
  // Leaves before the keys are cleared and the cursor is hidden: the notice waits for nothing, and
  // its slot stays open after the return.
  if (action == 3) {
    progress_notice(o.slot, frame, row, col, lines, width, text);
    return Value();
  }

  term::Terminal& t = toolkit_terminal();
  // Keys typed ahead are dropped, so they cannot answer a box before it is seen.
  t.clear_keys();
  const int cursor = t.set_cursor_shape(term::SC_NONE);
  struct CursorBack {
    term::Terminal& t;
    int shape;
    // The destructor restores the cursor on each way out below, including an exception from the
    // prompt.
    ~CursorBack() { t.set_cursor_shape(shape); }
  } cursor_back{t, cursor};

  if (action == 9) {
    auto window = LDLGSHOW(row, col, row + lines, col + width + 1, item_title(frame));
    window->setFont("Ms Sans Serif", 36, 18);
    DEFINEJAN(o.slot, role_attribute(var::COR_TEL1), role_attribute(var::COR_TEL2),
              role_attribute(var::COR_TEL2), row, col, row + lines - 1, col + width + 1,
              SLOT_PLAIN);
    ABREJAN(o.slot);
    ESCRJAN(o.slot, text + SPACE(16));
    t.inkey(0);
    FECHAJAN(o.slot);
    window->close();
    return Value();
  }

  // The window reaches one row above and one column left of the slot, leaving room around it.
  auto window = LDLGSHOW(row - 1, col - 1, row + lines, col + width,
                         o.title.empty() ? default_title() : o.title);
  LSBDRAW();
  const int right = lines == 1 ? col + width + 1 : col + width;
  DEFINEJAN(o.slot, role_attribute(var::COR_TEL1), role_attribute(var::COR_TEL2),
            role_attribute(var::COR_TEL3), row, col, row + lines - 1, right, frame);
  ABREJAN(o.slot);
  ESCRJAN(o.slot, text);
  Value result;
  switch (action) {
    case 1:
      BEEP_ERRO();
      t.inkey(0);
      break;
    case 2: {
      // Choices and key are both raised to upper case, so "sn" accepts n and returns "N". Other
      // keys are ignored, and codes outside 1 to 255 are filtered out before the conversion to
      // char. Esc returns a single space, which differs from the nil of the modes that have no
      // answer.
      const std::string accepted = UPPER(o.choices);
      for (;;) {
        const int key = t.inkey(0);
        if (key == K_ESC) {
          result = Value(" ");
          break;
        }
        if (key > 0 && key < 256) {
          const char c = static_cast<char>(upper_cp850(static_cast<unsigned char>(key)));
          if (accepted.find(c) != std::string::npos) {
            result = Value(std::string(1, c));
            break;
          }
        }
      }
      break;
    }
    case 4: result = mens_prompt(o, row, col, text); break;
    default: t.inkey(0); break;
  }
  // The slot is closed before the window it was drawn in.
  FECHAJAN(o.slot);
  window->close();
  return result;
}

std::string OKEI(int type) {
  const Answer answer = AVISOSN("Confirma os dados ?", type);
  // The program finds in CRESP the same code that is returned, which is empty for types that end
  // in AVISOSN's default case.
  put_value("CRESP", Value(answer.code));
  return answer.code;
}

void progress_notice(int slot, int frame, int row, int column, int lines, int width,
                     std::string_view text) {
  const int text_color = role_attribute(var::COR_TEL1);
  const int frame_color = role_attribute(var::COR_TEL2);
  const int third = frame == SLOT_SHADOW ? role_attribute(var::COR_TEL3) : frame_color;
  const int right = column + width + 2;
  DEFINEJAN(slot, text_color, frame_color, third, row, column, row + lines + 1, right, frame);
  ABREJAN(slot);
  // With a frame the blanked area stops two columns short of the right edge: column 10 and width
  // 20 give right 32 and limit 30, or 32 when plain.
  const int limit = frame == SLOT_PLAIN ? right : right - 2;
  // Blanking comes before the text, so a shorter notice leaves nothing of a longer one in this
  // area.
  toolkit_terminal().fill({row, column, row + lines - 1, limit}, ' ',
                          term::color_attribute(ACHACOR(text_color)));
  ESCRJAN(slot, text);
}

bool GETFILL(std::string_view message) {
  if (!GETEMPTY()) return true;
  // The semicolon puts the caller's message on a line of its own. The false result comes after the
  // box has been answered.
  MSGALERT("Preenchimento Obrigatorio;" + std::string(message));
  return false;
}

}  // namespace kv
