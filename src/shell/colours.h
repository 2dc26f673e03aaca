// The colour chooser: each terminal picks the attribute of a colour role (1 text, 2 frame,
// 3 chosen item, 4 data entry, 5 messages, 6 help and notices, 7 general background) on a
// palette of the 16 foregrounds by 8 backgrounds; the change is live from the first arrow
// key and is saved in the terminal's colour row when the chooser ends.
#pragma once

namespace kv {

// MODCOR(role): the chooser for one role (1 to 7). Arrows move on the palette, Enter or
// Esc end it (there is no undo: what was chosen is kept and saved).
void MODCOR(int role);

}  // namespace kv
