// Message and question boxes: AVISOSN for every notice, question and error of the program
// (native boxes and button dialogs, answers "S"/"N"/"I"/"F" or a button number), MSGALERT
// (the button dialog), MENS (status-bar hints, message windows, key waits and one-field
// prompts), the progress notice and the notice of a required input left empty. They are
// built on the windows, buttons and forms; the native boxes, the everyday boxes and the
// failures of the lower layers below those are in msgbox.h, the hints on the status bar
// in hints.h, and both come with this header.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/value.h"
#include "toolkit/hints.h"
#include "toolkit/msgbox.h"

namespace kv {

// Texts are Windows-1252 (native boxes and buttons). The title defaults to "Aviso", or
// "ERRO" for type 8. The joined text is kept in CTEXT1. The native types are shown as
// native_box (msgbox.h) shows them; the others are button dialogs (MSGALERT).
Answer AVISOSN(const MessageText& text, int type = AV_INFO,
               const std::vector<std::string>& captions = {}, std::string_view title = {});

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

// The progress notice: the slot defined at rows row .. row + lines + 1 and columns
// column .. column + width + 2 in the text and frame colours (the shadow colour for frame
// type 7), opened, blanked and written; it stays until the caller closes the slot.
void progress_notice(int slot, int frame, int row, int column, int lines, int width,
                     std::string_view text);

// A required input left empty (the active input of the read): the button dialog
// "Preenchimento Obrigatorio" with the message under it, and false; true when it is filled.
bool GETFILL(std::string_view message = "          ");

}  // namespace kv
