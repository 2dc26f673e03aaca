// The native message boxes: the answers of their types, the everyday boxes over them, the
// failures of the lower layers, the error beep, screen notices and the library's boxes.
#include "toolkit/msgbox.h"

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "toolkit/colourroles.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

// Turns a message and a type number into one terminal message box and the short answer code its
// callers test. MessageText reduces a text, list or value to lines; native_box joins them, stores
// the result in CTEXT1, finds the type in kNativeBoxes and translates the pressed button. The
// question, notice and failure helpers all end in native_box, whereas LMSG and LMSGYN call the
// terminal directly and leave CTEXT1 untouched.
constexpr std::string_view kCrLf = "\r\n";

// Native box of a type: its flags and how its answer reads.
struct NativeBox {
  int type;
  int flags;
};
// native_box_type and native_box both search this table, so a row added here makes a type native
// for both; native_answer then needs a case too, unless the answer is to be empty.
constexpr NativeBox kNativeBoxes[] = {
    {AV_INFO, term::MB_ICONINFORMATION},
    {AV_PLAIN, term::MB_OK},
    {AV_YESNO, term::MB_YESNO | term::MB_ICONQUESTION},
    {AV_YESNOCANCEL, term::MB_YESNOCANCEL | term::MB_ICONQUESTION},
    {AV_ERROR, term::MB_ICONERROR},
};

// In the three-button box whatever is neither Yes nor No, Esc included, reads as "I". AV_PLAIN
// gives "N" whichever button is reported, and the information and error types fall to the empty
// default.
std::string native_answer(int type, int pressed) {
  switch (type) {
    case AV_PLAIN: return "N";
    case AV_YESNO: return pressed == term::IDYES ? "S" : "N";
    case AV_YESNOCANCEL: return pressed == term::IDYES ? "S" : pressed == term::IDNO ? "N" : "I";
    default: return "";
  }
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += separator;
    out += lines[i];
  }
  return out;
}

}  // namespace

MessageText::MessageText(const Value& value) {
  // Nil leaves given_ false, which keeps "no text" distinct from an empty text; an empty array
  // does count as given, with no lines.
  if (value.is_nil()) return;
  given_ = true;
  if (value.is_array()) {
    list_ = true;
    for (const Value& v : *value.as_array()) {
      lines_.push_back(v.is_text() ? v.as_text() : display_text(v));
    }
  } else {
    text_ = value.is_text() ? value.as_text() : display_text(value);
  }
}

std::vector<std::string> MessageText::lines() const {
  // A single text, even one never given, comes back as one element; only an empty list yields
  // none.
  return list_ ? lines_ : std::vector<std::string>{text_};
}

std::string MessageText::joined() const { return list_ ? join(lines_, kCrLf) : text_; }

bool native_box_type(int type) {
  for (const NativeBox& box : kNativeBoxes) {
    if (box.type == type) return true;
  }
  return false;
}

Answer native_box(const MessageText& text, int type, std::string_view title) {
  const std::string box_title = !title.empty()     ? std::string(title)
                                : type == AV_ERROR ? "ERRO"
                                                   : "Aviso";
  const std::string joined = text.joined();
  // Stored before the type search, so CTEXT1 changes even for a type outside the table, which
  // shows no box and returns an empty code.
  put_value(var::CTEXT1, joined);
  for (const NativeBox& box : kNativeBoxes) {
    if (box.type == type) {
      const int pressed = toolkit_terminal().message_box(joined, box_title, box.flags);
      return Answer{native_answer(type, pressed), 0};
    }
  }
  return Answer{};
}

bool ask(const MessageText& text, std::string_view title) {
  return native_box(text, AV_YESNO, title).code == "S";
}

void discard_typeahead() { toolkit_terminal().discard_typeahead(); }

bool ask_afresh(const MessageText& text, std::string_view title) {
  // Has to come before the box opens: an Enter still in the buffer would accept the preselected
  // Yes.
  discard_typeahead();
  return ask(text, title);
}

void inform(const MessageText& text, std::string_view title) { native_box(text, AV_INFO, title); }

void error_box(const MessageText& text, std::string_view title) {
  native_box(text, AV_ERROR, title);
}

sys::Failure as_failure(const dbf::Error& error) {
  // Only the message is carried over; the fault kind is dropped and the second field is 0.
  return sys::Failure{cp850_to_cp1252(error.message), 0};
}

void show_failure(const sys::Failure& failure) { error_box(failure.message); }

void show_failure(const dbf::Error& error) { show_failure(as_failure(error)); }

void show_failures(const std::vector<sys::Failure>& failures) {
  for (const sys::Failure& f : failures) show_failure(f);
}

bool ok_or_shown(const sys::Status& status) {
  if (status.ok()) return true;
  show_failure(status.failure());
  return false;
}

void BEEP_ERRO(int times) {
  term::Terminal& t = toolkit_terminal();
  constexpr int kTickMs = 55;  // one tick of the PC clock, 1/18.2 s
  for (int i = 0; i < times; ++i) {
    // Four tones for each time, so times = 2 sounds eight; zero or a negative count sounds none.
    for (int twice = 0; twice < 2; ++twice) {
      t.beep(300, kTickMs);
      t.beep(499, kTickMs);
    }
  }
}

void AVISO(std::string_view text, int row, int col, std::string_view colors) {
  const std::string c = colors.empty() ? role_colours(var::COR_CLI_HE) : std::string(colors);
  toolkit_terminal().write(row, col, text, c);
}

void LMSG(std::initializer_list<Value> values) {
  std::vector<std::string> lines;
  for (const Value& v : values) lines.push_back(v.is_text() ? v.as_text() : display_text(v));
  toolkit_terminal().message_box(join(lines, kCrLf), "Tavu", term::MB_OK);
}

bool LMSGYN(std::string_view text, std::string_view title) {
  return toolkit_terminal().message_box(
             text, title, term::MB_SYSTEMMODAL | term::MB_ICONQUESTION | term::MB_YESNO) ==
         term::IDYES;
}

}  // namespace kv
