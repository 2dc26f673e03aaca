// Single-byte text of the program: the CP850 (cells, tables, print files) and Windows-1252
// (native captions and boxes) code pages, the literal helpers that turn UTF-8 source text
// into them, upper/lower casing with the Portuguese rules, and the xBase string functions
// working on bytes (one byte = one character = one cell).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

// Code points of the 256 bytes of each page. Control bytes map to the same control code
// points; the five bytes Windows-1252 leaves undefined (81 8D 8F 90 9D) map to the C1
// controls of the same number, so every byte survives a round trip through UTF-8.
char32_t unicode_from_cp850(unsigned char byte);
char32_t unicode_from_cp1252(unsigned char byte);
// The byte for a code point, or -1 when the page has none. cp850 also accepts the screen
// glyphs of the control bytes (e.g. U+25BA for 0x10) so that literals can hold arrows.
int cp850_from_unicode(char32_t cp);
int cp1252_from_unicode(char32_t cp);
// What a cell shows for a CP850 byte: like unicode_from_cp850, but control bytes and 7F
// give the screen glyphs of the PC character set (0x10 -> U+25BA, 0x1E -> U+25B2, ...).
char32_t cell_glyph_cp850(unsigned char byte);

// Literal helpers: UTF-8 source text -> single-byte text; an unmappable character (or an
// invalid UTF-8 sequence) becomes '?'.
std::string cp850(std::string_view utf8);
std::string cp1252(std::string_view utf8);
// The text of a message box or a native caption, which show Windows-1252: the name the
// rules and forms write their boxes' literals with.
inline std::string box(std::string_view utf8) { return cp1252(utf8); }
std::string utf8_from_cp850(std::string_view text);
std::string utf8_from_cp1252(std::string_view text);
// Appends the UTF-8 form of one code point (terminal output, screen dumps).
void append_utf8(std::string& out, char32_t cp);
// One page to the other; a character the target page lacks becomes '?'.
unsigned char cp1252_to_cp850(unsigned char byte);
unsigned char cp850_to_cp1252(unsigned char byte);
std::string cp1252_to_cp850(std::string_view text);
std::string cp850_to_cp1252(std::string_view text);
// The same for text kept in files (tables and memos stored in the other page): lossless
// for every byte. Characters both pages hold convert as above; a byte whose character the
// other page lacks takes one of the other page's unused bytes and comes back as it was.
using ByteMap = std::array<unsigned char, 256>;
const ByteMap& cp850_to_cp1252_exact();
const ByteMap& cp1252_to_cp850_exact();

// Case rules of CP850 text ("PTISO"): ASCII letters and every accented letter that has
// both forms in CP850 (á/Á, ã/Ã, ç/Ç, é/É, õ/Õ, ü/Ü, ñ/Ñ, ø/Ø, æ/Æ, ...) change case;
// ß, ÿ and the dotless ı have no CP850 counterpart and stay as they are.
unsigned char upper_cp850(unsigned char byte);
bool is_letter_cp850(unsigned char byte);
bool is_digit(unsigned char byte);
// The digits of a text, everything else dropped ("123.456-78" gives "12345678").
std::string digits_of(std::string_view text);
std::string UPPER(std::string_view text);
std::string LOWER(std::string_view text);
void upper_in_place(std::string& text);
void lower_in_place(std::string& text);

// xBase string functions. Positions are 1-based; counts below 0 count as 0; a start
// beyond the text gives "". TRIM = RTRIM removes trailing blanks only.
std::string TRIM(std::string_view text);
std::string RTRIM(std::string_view text);
std::string LTRIM(std::string_view text);
std::string ALLTRIM(std::string_view text);
std::string SPACE(int count);
std::string REPLICATE(std::string_view text, int count);
std::string PADR(std::string_view text, int width, char fill = ' ');
std::string PADL(std::string_view text, int width, char fill = ' ');
std::string PADC(std::string_view text, int width, char fill = ' ');
// SUBSTR(s, start[, count]): a start of 0 counts as 1; a negative start counts from the end.
std::string SUBSTR(std::string_view text, int start);
std::string SUBSTR(std::string_view text, int start, int count);
std::string LEFT(std::string_view text, int count);
std::string RIGHT(std::string_view text, int count);
// Position (1-based) of the first / last occurrence of needle, 0 when absent or empty.
int AT(std::string_view needle, std::string_view text);
int RAT(std::string_view needle, std::string_view text);
// Replaces occurrences of search, starting with the start-th one, at most count of them
// (count < 0: all).
std::string STRTRAN(std::string_view text, std::string_view search, std::string_view replace = {},
                    int start = 1, int count = -1);
int LEN(std::string_view text);

}  // namespace kv
