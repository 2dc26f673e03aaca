// Text-window slots: numbered framed areas that save the cells under them when opened,
// are written with the compact slot-text notation (colour marker bytes 1-3, run-length
// marker byte 4) and give the cells back when closed; and the small machine services of
// the same module. The colour string of an attribute (ACHACOR) is with the colour roles.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/colourroles.h"  // ACHACOR, the colour string of a slot colour

namespace kv {

struct Slot;

// Slot types.
inline constexpr int SLOT_PLAIN = 0;   // plain area
inline constexpr int SLOT_BOX = 1;     // single-line box one cell outside the text area
inline constexpr int SLOT_FRAME = 2;   // single-line box on the slot's own edges
inline constexpr int SLOT_SHADOW = 7;  // area with a shadow to the right and below

// Bytes of a slot text: colour markers and the run-length marker (see REP).
inline constexpr char SLOT_COLOR1 = '\x01';
inline constexpr char SLOT_COLOR2 = '\x02';
inline constexpr char SLOT_COLOR3 = '\x03';
inline constexpr char SLOT_RUN = '\x04';

// The single-line box: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left (CP850).
inline constexpr std::string_view BOX_SINGLE = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
// The shadow byte of type-7 slots (CP850 light shade).
inline constexpr char SHADOW_BYTE = '\xB0';

// The run-length marker: byte 4 followed by the byte of the count; the character to
// repeat follows it in the text.
std::string REP(int count);

// Define (or redefine) a slot; type 7 adds two rows to the bottom. The stored text is
// emptied; a redefinition does not close an open slot.
void DEFINEJAN(int slot, int attr1, int attr2, int attr3, int top, int left, int bottom, int right,
               int type);
// Open: save the cells under the slot (giving back those of a previous opening first) and
// draw its box. An undefined slot does nothing.
void ABREJAN(int slot);
// Write a slot text (slot 0: the status line, row 24).
void ESCRJAN(int slot, std::string_view text);
// Write at a 1-based position inside the slot, keeping the cells' colours.
void ESCRLCOL(int slot, int row, int col, std::string_view text);
// Repaint length characters of the stored text from (row, col) in another colour (light
// bars, palette cells).
void ESCRATR(int slot, int row, int col, int attribute, int length);
// Replace colour 1, 2 or 3 of a slot (slot 0 means slot 10).
void REDFATR(int slot, int index, int attribute);
// Close: give back the saved cells; a slot that is not open changes nothing.
void FECHAJAN(int slot);
// Move one row up (direction 129) or down / one column left (129) or right.
void MOVEVER(int slot, int direction);
void MOVEHOR(int slot, int direction);
// Fill the whole screen with the character in the colour.
void ENCHETELA(char ch, std::string_view colors);
// Wait up to 0.1 s for a key or click; with mode 1 a key switches the declaration page,
// is kept in NKEY and returned; otherwise 0.
int OMOUSE(int mode);

// The slot as defined, or nullptr when the number was never defined.
const Slot* find_slot(int slot);
bool slot_is_open(int slot);
// Width of a slot's text rows (right - left + 1 for a plain slot, right - left - 1 else).
int slot_text_width(const Slot& slot);

// ---- Machine services of the same module.

// Whether the file (or, with folder = true, the folder) exists.
bool LF_ISFILE(std::string_view name, bool folder = false);
// Change the current folder; 0 on success, else the system error code.
int ALTDIR(std::string_view folder);
// Create one folder level; true on success.
[[nodiscard]] bool CRIADIR(std::string_view folder);
// Plain files: open (mode 0 read, 1 write, 2 both) and create give a handle or -1;
// LF_FERROR is the error code of the last of these operations (0 when it worked).
int LF_FOPEN(std::string_view name, int mode = 0);
int LF_FCREATE(std::string_view name);
bool LF_FCLOSE(int handle);
int LF_FERROR();
[[nodiscard]] bool LF_FERASE(std::string_view name);
// For ports 1-9, whether the printer named in NOMEREDE is known to the print system
// (lpstat); otherwise false.
bool LPT_OK(int port);
// Debugging hook: no argument stops in an attached debugger when the debug switch is on;
// 0 and 1 switch it off and on.
void ALTD();
void ALTD(int on);
// Kept for the callers of the old library; there is nothing to do on this system.
inline void FREETSLICE() {}
inline void TELA_INIC() {}

}  // namespace kv
