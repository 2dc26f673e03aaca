// The print file rendered as a PDF document, the form every destination of this system
// receives: A4 portrait, a monospaced font that draws every character of the print
// file's code page (box lines included), 10 characters per inch or 17 in condensed
// pitch, 6 lines per inch, a new page at each form feed and when the sheet is full.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace kv {

// Sheet geometry, in points (1/72 inch).
inline constexpr double kSheetWidth = 595.28;  // A4
inline constexpr double kSheetHeight = 841.89;
inline constexpr double kLeftMargin = 18.0;  // printable area starts 1/4 inch in
inline constexpr double kTopMargin = 12.0;
inline constexpr double kLineHeight = 72.0 / 6;
inline constexpr double kNormalAdvance = 72.0 / 10;
inline constexpr double kCondensedAdvance = 72.0 / 17;
// Lines a sheet holds: the printable height in lines, less two kept free at its foot (a
// full sheet continues on the next one). A report's page of up to 66 lines fits.
inline constexpr int kLinesPerSheet = 66;

// One run of text on a line of a sheet: where it starts (points from the left margin),
// its pitch and its characters (CP850).
struct PrintRun {
  double x = 0;
  bool condensed = false;
  std::string text;
};
using PrintLine = std::vector<PrintRun>;
using PrintSheet = std::vector<PrintLine>;

// The print file read as sheets: CR LF ends a line; FF ends the sheet (what stands before
// it on its line is printed first); CR alone returns to the left edge, so what follows
// overprints the line; byte 15 and byte 18 change the pitch from that point on, the text
// before them on the same line staying where it was. Other control bytes print as blanks.
// A sheet left empty at the very end (after a last form feed) is not a sheet.
std::vector<PrintSheet> layout_print_file(std::string_view bytes);

// Renders the print file into a PDF at the path; the failure says why in Portuguese.
[[nodiscard]] sys::Status render_pdf(std::string_view print_file_bytes,
                                     const std::string& pdf_path);

// Bytes of the print file's code page (32 to 255) the font has no glyph for; empty when it
// draws them all.
std::vector<unsigned char> bytes_without_glyph();

}  // namespace kv
