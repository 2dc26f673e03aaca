// Rendering of the print file to PDF with cairo: the file is first laid out as sheets of
// lines of runs (layout_print_file), then each character is placed at its own column, so
// the columns of a report stay where the print file put them whatever the font's metrics.
#include "print/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "rt/text.h"
#include "sys/fs.h"

namespace kv {

namespace {

// The font every glyph is drawn with: a system monospaced TrueType font that covers the
// box-drawing and block characters of the print file's code page.
constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr double kFontHeight = 12.0;  // points, at either pitch

bool printable(unsigned char b) { return b >= 32 && b != 127; }

class SheetBuilder {
 public:
  void byte(unsigned char b) {
    switch (b) {
      case '\r':
        end_run();
        x_ = 0;
        return;
      case '\n':
        end_run();
        end_line();
        return;
      case kFormFeedByte:
        end_run();
        end_sheet();
        return;
      case kCondensedByte:
        end_run();
        condensed_ = true;
        return;
      case kNormalByte:
        end_run();
        condensed_ = false;
        return;
      default: break;
    }
    if (run_.text.empty()) {
      run_.x = x_;
      run_.condensed = condensed_;
    }
    run_.text.push_back(static_cast<char>(printable(b) ? b : ' '));
    x_ += condensed_ ? kCondensedAdvance : kNormalAdvance;
  }
  std::vector<PrintSheet> finish() {
    end_run();
    if (!line_.empty()) sheet_.push_back(std::move(line_));
    if (has_text(sheet_) || sheets_.empty()) sheets_.push_back(std::move(sheet_));
    return std::move(sheets_);
  }

 private:
  static constexpr unsigned char kFormFeedByte = 12, kCondensedByte = 15, kNormalByte = 18;

  static bool has_text(const PrintSheet& s) {
    for (const PrintLine& l : s)
      if (!l.empty()) return true;
    return false;
  }
  void end_run() {
    if (!run_.text.empty()) line_.push_back(std::move(run_));
    run_ = {};
  }
  void end_line() {
    sheet_.push_back(std::move(line_));
    line_ = {};
    x_ = 0;
    // A full sheet goes on on the next one; a form feed right after it starts no other.
    if (static_cast<int>(sheet_.size()) >= kLinesPerSheet) {
      sheets_.push_back(std::move(sheet_));
      sheet_ = {};
      just_full_ = true;
    } else {
      just_full_ = false;
    }
  }
  void end_sheet() {
    if (!line_.empty()) sheet_.push_back(std::move(line_));
    line_ = {};
    x_ = 0;
    if (just_full_ && sheet_.empty()) {
      just_full_ = false;
      return;
    }
    sheets_.push_back(std::move(sheet_));
    sheet_ = {};
    just_full_ = false;
  }

  std::vector<PrintSheet> sheets_;
  PrintSheet sheet_;
  PrintLine line_;
  PrintRun run_;
  double x_ = 0;
  bool condensed_ = false;
  bool just_full_ = false;
};

// The document's bytes as cairo gives them, into the file that replaces the PDF.
cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
  auto* file = static_cast<sys::ReplacingFile*>(closure);
  return file->write(std::string_view(reinterpret_cast<const char*>(data), length))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

// The reason at the end of a message of the system layer (": é um link simbólico, ...").
std::string reason_of(const std::string& message) {
  const std::size_t colon = message.rfind(": ");
  return colon == std::string::npos ? std::string() : message.substr(colon);
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// The two pitches of the font: the glyph of each byte and its UTF-8 text (kept in the PDF
// so the document's text can be searched and copied).
struct Pitch {
  cairo_scaled_font_t* font = nullptr;
  std::array<unsigned long, 256> glyph{};
  std::array<std::string, 256> utf8{};
};

// Scales the font so one character is exactly `advance` points wide and kFontHeight tall.
void set_pitch_font(cairo_t* cr, double advance) {
  cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kFontHeight);
  cairo_text_extents_t m;
  cairo_text_extents(cr, "M", &m);
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(
      &matrix, m.x_advance > 0 ? kFontHeight * advance / m.x_advance : kFontHeight, kFontHeight);
  cairo_set_font_matrix(cr, &matrix);
}

Pitch make_pitch(cairo_t* cr, double advance) {
  set_pitch_font(cr, advance);
  Pitch p;
  p.font = cairo_get_scaled_font(cr);
  for (int b = 32; b < 256; ++b) {
    if (!printable(static_cast<unsigned char>(b))) continue;
    std::string text;
    append_utf8(text, unicode_from_cp850(static_cast<unsigned char>(b)));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(p.font, 0, 0, text.data(), static_cast<int>(text.size()),
                                         &glyphs, &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1)
      p.glyph[b] = glyphs[0].index;
    cairo_glyph_free(glyphs);
    p.utf8[b] = std::move(text);
  }
  return p;
}

void draw_run(cairo_t* cr, const Pitch& p, const PrintRun& run, double baseline) {
  const double advance = run.condensed ? kCondensedAdvance : kNormalAdvance;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;
  glyphs.reserve(run.text.size());
  clusters.reserve(run.text.size());
  double x = kLeftMargin + run.x;
  for (char ch : run.text) {
    const auto b = static_cast<unsigned char>(ch);
    const double at = x;
    x += advance;
    if (b == ' ') continue;  // a blank draws nothing; the next glyph keeps its column
    glyphs.push_back({p.glyph[b], at, baseline});
    clusters.push_back({static_cast<int>(p.utf8[b].size()), 1});
    utf8 += p.utf8[b];
  }
  if (glyphs.empty()) return;
  cairo_set_scaled_font(cr, p.font);
  cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(),
                         static_cast<int>(clusters.size()), cairo_text_cluster_flags_t(0));
}

}  // namespace

std::vector<PrintSheet> layout_print_file(std::string_view bytes) {
  SheetBuilder builder;
  for (char ch : bytes) builder.byte(static_cast<unsigned char>(ch));
  return builder.finish();
}

sys::Status render_pdf(std::string_view print_file_bytes, const std::string& pdf_path) {
  const std::vector<PrintSheet> sheets = layout_print_file(print_file_bytes);
  // The document is written beside its name and put in place when complete: the work
  // folder may be shared, and cairo would otherwise open the name itself, link or not.
  auto begun = sys::ReplacingFile::begin(pdf_path);
  if (!begun)
    return sys::Failure{cp1252("Não foi possível criar o documento ") + pdf_path +
                        reason_of(begun.message())};
  sys::ReplacingFile file = std::move(begun).value();
  Surface surface(
      cairo_pdf_surface_create_for_stream(&write_to_file, &file, kSheetWidth, kSheetHeight),
      &cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return sys::Failure{cp1252("Não foi possível criar o documento ") + pdf_path};
  Context cr(cairo_create(surface.get()), &cairo_destroy);
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  // The scaled fonts belong to the context's font faces; keep a reference to each.
  Pitch normal = make_pitch(cr.get(), kNormalAdvance);
  cairo_scaled_font_reference(normal.font);
  Pitch condensed = make_pitch(cr.get(), kCondensedAdvance);
  cairo_scaled_font_reference(condensed.font);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(normal.font, &fe);
  for (const PrintSheet& sheet : sheets) {
    double top = kTopMargin;
    for (const PrintLine& line : sheet) {
      const double baseline = top + fe.ascent * kLineHeight / (fe.ascent + fe.descent);
      for (const PrintRun& run : line)
        draw_run(cr.get(), run.condensed ? condensed : normal, run, baseline);
      top += kLineHeight;
    }
    cairo_show_page(cr.get());
  }
  cairo_scaled_font_destroy(normal.font);
  cairo_scaled_font_destroy(condensed.font);
  cr.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    return sys::Failure{cp1252("Erro ao gravar o documento ") + pdf_path};
  if (const sys::Status done = file.commit(); !done)
    return sys::Failure{cp1252("Erro ao gravar o documento ") + pdf_path +
                        reason_of(done.message())};
  return {};
}

std::vector<unsigned char> bytes_without_glyph() {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), &cairo_surface_destroy);
  Context cr(cairo_create(surface.get()), &cairo_destroy);
  const Pitch p = make_pitch(cr.get(), kNormalAdvance);
  std::vector<unsigned char> missing;
  for (int b = 32; b < 256; ++b)
    if (printable(static_cast<unsigned char>(b)) && b != ' ' && p.glyph[b] == 0)
      missing.push_back(static_cast<unsigned char>(b));
  return missing;
}

}  // namespace kv
