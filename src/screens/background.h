// The shell's own screens: the background of the main menu (the program's logo with the
// terminal and version line, and the keys that reach the menus) and the taxpayer frame
// that shows the current CPF, name and folder while a declaration is chosen.
#pragma once

namespace kv {

// Fills the screen with the general background colour and draws the logo frame (slot 7
// at the auxiliary origin 9: row 3, column 21) with the line of menu keys above it.
void draw_background_frame();

// The taxpayer frame (slot 3 at the main origin 3: row 16, column 1) with CPF, name and
// the current folder; closing it gives the cells under it back.
void draw_taxpayer_frame();
void close_taxpayer_frame();
// The frame's "Pasta atual" line again, after the current folder changed under it.
void show_current_folder();

}  // namespace kv
