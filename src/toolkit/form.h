// READ: the modal read of a list of inputs (get.h). The inputs are visited in order; an
// input is entered when its WHEN holds and left, except by Esc, when its VALID holds.
// Up, Shift+Tab and Down, Tab, Enter move between inputs; PgUp, PgDn, Ctrl+W (the code
// of Ctrl+End) end the read saving; Esc abandons it; Ctrl+Home goes to the first input.
// Enter on the last input ends the read; Up on the first one and Down on the last one
// stay unless READEXIT is on. When the key wait delivers mouse clicks, a click on another
// input moves there (the one being left must pass its VALID first). A hot key bound with the terminal's set_key runs during the
// read with the value typed so far already assigned, and the input then shows the
// variable as the hot key left it. A menu click is dispatched at once and the read goes on.
// The helpers below end, check or undo a read from outside its loop; the reads in
// progress and their settings are in reads.h.
#pragma once

#include <string>

#include "toolkit/get.h"
#include "toolkit/reads.h"
#include "toolkit/uistate.h"

namespace kv {

// Reads the inputs from position pos (1-based; 0 = the first that can be entered).
// Returns whether any input changed its value.
bool READMODAL(GetList& gets, int pos = 0);
bool READ(GetList& gets);
bool UPDATED();         // whether the last read changed a value
int LASTKEY();          // the key taken last
std::string READVAR();  // name of the input being read ("" outside a read)
Get* GETACTIVE();       // the input being read, nullptr outside a read
void READKILL();        // ends the current read as Esc does (CLEAR GETS)

// Draws every input of the list, unfocused.
void display_gets(GetList& gets);

// ---- Helpers over a read; without a list they act on the read in progress.
void GETWRITE(GetList* inputs = nullptr);     // every input leaves saving; Ctrl-W pushed
void GETLISTKILL(GetList* inputs = nullptr);  // every input leaves as with Esc; Esc pushed
int READPERFORM(GetList& inputs);             // first input whose rules fail, 0 when none
bool READMODALPERFORM(GetList& inputs, int start = 1);
void GETUNDO();
bool GETEMPTY();

}  // namespace kv
