// The native message boxes and the plain notices every layer of the toolkit shows: the
// text of a message (MessageText), the answers and box types of AVISOSN, the everyday
// boxes (ask, inform, error_box), the one way a failure of the table engine or the system
// layer reaches the user, the error beep, screen notices and the library's own message
// boxes. They need the terminal alone, so the inputs, forms and windows show them; the
// button dialogs built on windows and buttons (AVISOSN, MSGALERT, MENS) are in messages.h.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/types.h"
#include "rt/value.h"
#include "sys/result.h"

namespace kv {

// The text of a message: one text (button dialogs break it at every ";") or a list of
// lines. Native boxes and the message window join the lines with CR LF.
class MessageText {
 public:
  MessageText() = default;  // no text given
  MessageText(const char* text) : text_(text), given_(true) {}
  MessageText(std::string_view text) : text_(text), given_(true) {}
  MessageText(const std::string& text) : text_(text), given_(true) {}
  MessageText(std::initializer_list<std::string> lines)
      : lines_(lines), list_(true), given_(true) {}
  MessageText(std::vector<std::string> lines)
      : lines_(std::move(lines)), list_(true), given_(true) {}
  // A text, an array (each element as text), or nil (no text).
  MessageText(const Value& value);

  bool given() const { return given_; }
  bool is_list() const { return list_; }
  // The lines: a list's elements, or the text itself as one line.
  std::vector<std::string> lines() const;
  // The lines joined with CR LF (a text is returned as it is).
  std::string joined() const;

 private:
  std::string text_;
  std::vector<std::string> lines_;
  bool list_ = false;
  bool given_ = false;
};

// The answer of AVISOSN: "S" yes, "N" no, "I" cancel, "F" end, a button number as text,
// or empty; button is the number of the pressed button of a button dialog (0: none).
struct Answer {
  std::string code;
  int button = 0;
  bool operator==(std::string_view s) const { return code == s; }
};

// Box types of AVISOSN.
inline constexpr int AV_INFO = 0;         // information icon, OK; answer ""
inline constexpr int AV_PLAIN = 1;        // no icon, OK; answer "N"
inline constexpr int AV_YESNO = 2;        // question, Yes/No; "S" or "N"
inline constexpr int AV_YESNOCANCEL = 3;  // question, Yes/No/Cancel; "S", "N" or "I"
inline constexpr int AV_SIMNAOFIM = 4;    // buttons "Sim", "Não", "Fim"; "S", "N" or "F"
inline constexpr int AV_123 = 5;          // buttons "1", "2", "3"; the number as text
inline constexpr int AV_CAPTIONS = 6;     // the caller's captions; the button number
inline constexpr int AV_1TO6 = 7;         // buttons "1" to "6"; the button number
inline constexpr int AV_ERROR = 8;        // error icon, OK; answer ""

// Whether AVISOSN shows the type as a native box (information, plain, the two questions
// and the error); the other types are button dialogs.
bool native_box_type(int type);
// The native box of such a type, as AVISOSN shows it: texts in Windows-1252, the title
// "Aviso" (or "ERRO" for type 8) unless given, the joined text kept in CTEXT1.
Answer native_box(const MessageText& text, int type, std::string_view title = {});

// The everyday boxes (texts in Windows-1252): a Yes/No question, true for Yes; a notice
// with the information icon; an error box.
bool ask(const MessageText& text, std::string_view title = {});
void inform(const MessageText& text, std::string_view title = {});
void error_box(const MessageText& text, std::string_view title = {});

// A question whose answer ends the program or throws work away (a row deleted, a form
// abandoned, a declaration left without saving) is never answered by keys typed before it
// was shown: discard_typeahead() drops them, and ask_afresh() is ask() after it.
void discard_typeahead();
bool ask_afresh(const MessageText& text, std::string_view title = {});

// A failure of a lower layer, shown the one way: an error box with its message. The table
// engine words its messages in code page 850 and the system layer in Windows-1252;
// as_failure is the one conversion of an engine failure, so every failure reaches the
// user (or a caller that passes it on) in Windows-1252.
sys::Failure as_failure(const dbf::Error& error);
void show_failure(const sys::Failure& failure);
void show_failure(const dbf::Error& error);
// True when the status is ok; otherwise its failure is shown once and the answer is false,
// for the caller to stop.
[[nodiscard]] bool ok_or_shown(const sys::Status& status);
// Each failure of a list, shown once, in order.
void show_failures(const std::vector<sys::Failure>& failures);

// Error beep: for each time, twice a 300 Hz and a 499 Hz tone.
void BEEP_ERRO(int times = 1);

// A notice at a screen position (CP850), in the help colour COR_CLI_HE unless given.
void AVISO(std::string_view text, int row = 24, int col = 0, std::string_view colors = {});
// Library messages: a native box titled "Tavu" with every value as text, one per line.
void LMSG(std::initializer_list<Value> values);
// System-modal yes/no question; true for Yes.
bool LMSGYN(std::string_view text = "Confirma ?", std::string_view title = "Tavu");

}  // namespace kv
