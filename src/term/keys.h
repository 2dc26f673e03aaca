// Key codes returned by the terminal's key wait. They are the xBase codes the whole program
// is written against: printable characters are their code page 850 byte, control keys and
// Alt/Ctrl combinations the classic negative and extended numbers, mouse and menu events
// numbers from 1001 upwards.
#pragma once

namespace kv {

// Cursor and editing keys.
inline constexpr int K_UP = 5;
inline constexpr int K_DOWN = 24;
inline constexpr int K_LEFT = 19;
inline constexpr int K_RIGHT = 4;
inline constexpr int K_HOME = 1;
inline constexpr int K_END = 6;
inline constexpr int K_PGUP = 18;
inline constexpr int K_PGDN = 3;
inline constexpr int K_INS = 22;
inline constexpr int K_DEL = 7;
inline constexpr int K_BS = 8;
inline constexpr int K_TAB = 9;
inline constexpr int K_SH_TAB = 271;
inline constexpr int K_ENTER = 13;
inline constexpr int K_RETURN = 13;
inline constexpr int K_ESC = 27;
inline constexpr int K_SPACE = 32;

// Ctrl combinations of the cursor keys.
inline constexpr int K_CTRL_UP = 397;
inline constexpr int K_CTRL_DOWN = 401;
inline constexpr int K_CTRL_LEFT = 26;
inline constexpr int K_CTRL_RIGHT = 2;
inline constexpr int K_CTRL_HOME = 29;
inline constexpr int K_CTRL_END = 23;
inline constexpr int K_CTRL_PGUP = 31;
inline constexpr int K_CTRL_PGDN = 30;
inline constexpr int K_CTRL_ENTER = 10;
inline constexpr int K_CTRL_RET = 10;
inline constexpr int K_CTRL_INS = 402;
inline constexpr int K_CTRL_DEL = 403;
inline constexpr int K_CTRL_TAB = 404;
inline constexpr int K_CTRL_BS = 127;

// Alt combinations of the cursor and editing keys.
inline constexpr int K_ALT_UP = 408;
inline constexpr int K_ALT_DOWN = 416;
inline constexpr int K_ALT_LEFT = 411;
inline constexpr int K_ALT_RIGHT = 413;
inline constexpr int K_ALT_HOME = 407;
inline constexpr int K_ALT_END = 415;
inline constexpr int K_ALT_PGUP = 409;
inline constexpr int K_ALT_PGDN = 417;
inline constexpr int K_ALT_INS = 418;
inline constexpr int K_ALT_DEL = 419;
inline constexpr int K_ALT_ENTER = 284;
inline constexpr int K_ALT_ESC = 257;
inline constexpr int K_ALT_BS = 270;
inline constexpr int K_ALT_TAB = 421;
inline constexpr int K_ALT_EQUALS = 387;
inline constexpr int KP_ALT_PLUS = 334;
inline constexpr int KP_ALT_MINUS = 330;

// Ctrl+letter is the letter's control byte (Ctrl+C is 3, the same code as PgDn).
inline constexpr int K_CTRL_A = 1;
inline constexpr int K_CTRL_B = 2;
inline constexpr int K_CTRL_C = 3;
inline constexpr int K_CTRL_D = 4;
inline constexpr int K_CTRL_E = 5;
inline constexpr int K_CTRL_F = 6;
inline constexpr int K_CTRL_G = 7;
inline constexpr int K_CTRL_H = 8;
inline constexpr int K_CTRL_I = 9;
inline constexpr int K_CTRL_J = 10;
inline constexpr int K_CTRL_K = 11;
inline constexpr int K_CTRL_L = 12;
inline constexpr int K_CTRL_M = 13;
inline constexpr int K_CTRL_N = 14;
inline constexpr int K_CTRL_O = 15;
inline constexpr int K_CTRL_P = 16;
inline constexpr int K_CTRL_Q = 17;
inline constexpr int K_CTRL_R = 18;
inline constexpr int K_CTRL_S = 19;
inline constexpr int K_CTRL_T = 20;
inline constexpr int K_CTRL_U = 21;
inline constexpr int K_CTRL_V = 22;
inline constexpr int K_CTRL_W = 23;
inline constexpr int K_CTRL_X = 24;
inline constexpr int K_CTRL_Y = 25;
inline constexpr int K_CTRL_Z = 26;

// Alt+letter: 256 plus the PC keyboard scan code, so the order is that of the keyboard rows.
inline constexpr int K_ALT_Q = 272;
inline constexpr int K_ALT_W = 273;
inline constexpr int K_ALT_E = 274;
inline constexpr int K_ALT_R = 275;
inline constexpr int K_ALT_T = 276;
inline constexpr int K_ALT_Y = 277;
inline constexpr int K_ALT_U = 278;
inline constexpr int K_ALT_I = 279;
inline constexpr int K_ALT_O = 280;
inline constexpr int K_ALT_P = 281;
inline constexpr int K_ALT_A = 286;
inline constexpr int K_ALT_S = 287;
inline constexpr int K_ALT_D = 288;
inline constexpr int K_ALT_F = 289;
inline constexpr int K_ALT_G = 290;
inline constexpr int K_ALT_H = 291;
inline constexpr int K_ALT_J = 292;
inline constexpr int K_ALT_K = 293;
inline constexpr int K_ALT_L = 294;
inline constexpr int K_ALT_Z = 300;
inline constexpr int K_ALT_X = 301;
inline constexpr int K_ALT_C = 302;
inline constexpr int K_ALT_V = 303;
inline constexpr int K_ALT_B = 304;
inline constexpr int K_ALT_N = 305;
inline constexpr int K_ALT_M = 306;

// Alt+digit and Alt+minus on the top row.
inline constexpr int K_ALT_1 = 376;
inline constexpr int K_ALT_2 = 377;
inline constexpr int K_ALT_3 = 378;
inline constexpr int K_ALT_4 = 379;
inline constexpr int K_ALT_5 = 380;
inline constexpr int K_ALT_6 = 381;
inline constexpr int K_ALT_7 = 382;
inline constexpr int K_ALT_8 = 383;
inline constexpr int K_ALT_9 = 384;
inline constexpr int K_ALT_0 = 385;
inline constexpr int K_ALT_MINUS = 386;

// Function keys.
inline constexpr int K_F1 = 28;
inline constexpr int K_F2 = -1;
inline constexpr int K_F3 = -2;
inline constexpr int K_F4 = -3;
inline constexpr int K_F5 = -4;
inline constexpr int K_F6 = -5;
inline constexpr int K_F7 = -6;
inline constexpr int K_F8 = -7;
inline constexpr int K_F9 = -8;
inline constexpr int K_F10 = -9;
inline constexpr int K_F11 = -40;
inline constexpr int K_F12 = -41;

inline constexpr int K_SH_F1 = -10;
inline constexpr int K_SH_F2 = -11;
inline constexpr int K_SH_F3 = -12;
inline constexpr int K_SH_F4 = -13;
inline constexpr int K_SH_F5 = -14;
inline constexpr int K_SH_F6 = -15;
inline constexpr int K_SH_F7 = -16;
inline constexpr int K_SH_F8 = -17;
inline constexpr int K_SH_F9 = -18;
inline constexpr int K_SH_F10 = -19;
inline constexpr int K_SH_F11 = -42;
inline constexpr int K_SH_F12 = -43;

inline constexpr int K_CTRL_F1 = -20;
inline constexpr int K_CTRL_F2 = -21;
inline constexpr int K_CTRL_F3 = -22;
inline constexpr int K_CTRL_F4 = -23;
inline constexpr int K_CTRL_F5 = -24;
inline constexpr int K_CTRL_F6 = -25;
inline constexpr int K_CTRL_F7 = -26;
inline constexpr int K_CTRL_F8 = -27;
inline constexpr int K_CTRL_F9 = -28;
inline constexpr int K_CTRL_F10 = -29;
inline constexpr int K_CTRL_F11 = -44;
inline constexpr int K_CTRL_F12 = -45;

inline constexpr int K_ALT_F1 = -30;
inline constexpr int K_ALT_F2 = -31;
inline constexpr int K_ALT_F3 = -32;
inline constexpr int K_ALT_F4 = -33;
inline constexpr int K_ALT_F5 = -34;
inline constexpr int K_ALT_F6 = -35;
inline constexpr int K_ALT_F7 = -36;
inline constexpr int K_ALT_F8 = -37;
inline constexpr int K_ALT_F9 = -38;
inline constexpr int K_ALT_F10 = -39;
inline constexpr int K_ALT_F11 = -46;
inline constexpr int K_ALT_F12 = -47;

// Mouse events (delivered when the event mask asks for them).
inline constexpr int K_MOUSEMOVE = 1001;
inline constexpr int K_LBUTTONDOWN = 1002;
inline constexpr int K_LBUTTONUP = 1003;
inline constexpr int K_RBUTTONDOWN = 1004;
inline constexpr int K_RBUTTONUP = 1005;
inline constexpr int K_LDBLCLK = 1006;
inline constexpr int K_RDBLCLK = 1007;

// A native menu item or toolbar button was chosen; its id is Terminal::last_menu_event().
inline constexpr int K_MENU_EVENT = 1024;

// Event mask bits of the key wait.
inline constexpr int INKEY_MOVE = 1;
inline constexpr int INKEY_LDOWN = 2;
inline constexpr int INKEY_LUP = 4;
inline constexpr int INKEY_RDOWN = 8;
inline constexpr int INKEY_RUP = 16;
inline constexpr int INKEY_KEYBOARD = 128;
inline constexpr int INKEY_ALL = 255;

// The key that opens the menu bar of the current window from the keyboard. The program binds
// F10 and Alt+F1..Alt+F9 itself, so menus take Alt+F10, which nothing else uses.
inline constexpr int K_MENU_ACTIVATE = K_ALT_F10;

}  // namespace kv
