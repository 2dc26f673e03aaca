// Message and question boxes: AVISOSN for every notice, question and error of the program
// (native boxes and button dialogs, answers "S"/"N"/"I"/"F" or a button number), MSGALERT
// (the button dialog), MENS (status-bar hints, message windows, key waits and one-field
// prompts), the everyday boxes (ask, inform, error_box), the one way a failure of the
// table engine or the system layer reaches the user, the error beep, screen notices and
// the library's own message boxes.
#pragma once

#include <functional>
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

// Texts are Windows-1252 (native boxes and buttons). The title defaults to "Aviso", or
// "ERRO" for type 8. The joined text is kept in CTEXT1.
Answer AVISOSN(const MessageText& text, int type = AV_INFO,
               const std::vector<std::string>& captions = {}, std::string_view title = {});

// The everyday boxes over AVISOSN (texts in Windows-1252): a Yes/No question, true for
// Yes; a notice with the information icon; an error box.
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

// "Confirma os dados ?" in a box of the given type; the answer, also left in CRESP.
std::string OKEI(int type);

// Button dialog: the text in a read-only box over one row of buttons (captions default to
// "<ENTER>"); returns the number of the pressed button, 0 when left with Esc (only when
// esc_allowed).
int MSGALERT(const MessageText& text, const std::vector<std::string>& captions = {},
             std::string_view colors = {}, std::string_view title = {}, bool esc_allowed = true);

// Placement and input of MENS. The mode's units digit is the action, its tens digit the
// frame type of the slot (0, 1, 2 or 7).
struct MensOptions {
  int row = 20;
  // nil: 70 - width; "E": column 2; "C": centred; another text: 70 - width; a number: itself.
  Value column{};
  int lines = 1;
  // Action 2: the accepted characters. Action 4: the name of the variable to edit.
  std::string choices{};
  int width = 0;  // action 4: the width of a number field (0: its default text form)
  std::string picture = "@KS";
  std::function<bool()> rule{};  // action 4: validation of the input (default: any input)
  int slot = 10;
  std::string title{};  // default "KV20" + CANOATUAL + " - Dravenco"
};

// Actions: 0 the text into the first part of the current status bar (MENS() clears it);
// 3 a message window left open in the slot (the progress notice); 1 beep and wait for a
// key; 5 wait for a key; 2 wait for one of the choices (returns it, " " on Esc); 4 prompt
// for the named variable (returns its value); 9 a text window over an asset or debt item.
Value MENS(int mode = 0, const MessageText& text = {}, const MensOptions& options = {});

// Error beep: for each time, twice a 300 Hz and a 499 Hz tone.
void BEEP_ERRO(int times = 1);

// A key refused while the user types (a letter in an amount, a character past the end of
// an input, a cell that takes no value): told at once with the refusal tone and the
// reason on the status bar, with no box, so that the keys typed after it are read as
// usual. The bar gets back what it said before the first refusal with end() (at the
// latest when the notice goes).
class RefusalNotice {
 public:
  RefusalNotice() = default;
  ~RefusalNotice() { end(); }
  RefusalNotice(const RefusalNotice&) = delete;
  RefusalNotice& operator=(const RefusalNotice&) = delete;
  // `text` in Windows-1252.
  void tell(std::string_view text);
  void end();
  bool told() const { return told_; }

 private:
  bool told_ = false;
  Value before_;  // the bar's text before the first refusal (nil: no bar)
};
// A notice at a screen position (CP850), in the help colour COR_CLI_HE unless given.
void AVISO(std::string_view text, int row = 24, int col = 0, std::string_view colors = {});
// Library messages: a native box titled "Tavu" with every value as text, one per line.
void LMSG(std::initializer_list<Value> values);
// System-modal yes/no question; true for Yes.
bool LMSGYN(std::string_view text = "Confirma ?", std::string_view title = "Tavu");

}  // namespace kv
