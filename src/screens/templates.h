// Screen templates of the declaration pages: one template per screen (and per variant of
// it), kept as data — the rectangle of the page on the 25 x 80 screen, its colours and its
// rows as the user sees them. The painter turns the rows into the slot-text notation
// (colour markers for labels and frame lines, run-length markers for long runs), sets the
// page's origin and writes the text into slot 3. The help lines of the status bar live
// here too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// What picks the variant of a template; read from the open declaration's values by
// template_context(), filled by hand in tests.
struct TemplateContext {
  int option = 0;                       // OPCIR_1
  bool final_estate = false;            // DECFINAL "S"
  bool additional_sharing = false;      // INDSOBRE "S"
  bool both_sharings = false;           // INDPES "S"
  bool deed1 = false;                   // DECJUDI "N": the sharing was made by deed
  bool deed2 = false;                   // DECJUDI2 "N"
  bool rectifying = false;              // RETIFICA "S"
  int rectifications = 0;               // NRETIF
  bool quotas = false;                  // QTD_QUOTA > 0
  bool simplified = false;              // USAPADRAO "S"
  bool lives_abroad = false;            // EXTERIOR "S"
  int gain_kind = 1;                    // TIPO_BEM
  bool gain_abroad = false;             // BEMBRASIL "N" (movable asset abroad)
  int entry_mode = 0;                   // TIPO_LANCA: 0 cash book, 1 totals only, 2 LCDPR
  bool rural_abroad = false;            // CATVATUAL "N"
  std::string dollar_text = {};         // CVALDOLAR
  int fill_mode = 1;                    // CAL_AUTO: the carnê-leão fill mode 1 to 4
  bool debts = false;                   // pages 22/23: the debts list instead of the assets
  std::string year_before_last = "22";  // CANOANTES
  std::string last_year = "23";         // CANOANTER
  std::string this_year = "24";         // CANOATUAL
};

// A template: where it lies (origin and size from the origin), its third colour (true:
// COR_TEL3, false: COR_ENCHE), whether the slot draws a box of its own, and its rows in
// UTF-8, each padded or cut to the width.
struct PageTemplate {
  int page = 0;
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;
  bool third_tel3 = false;
  bool boxed = false;
  bool clear_first = false;  // the screen is filled with COR_ENCH_C before drawing
  std::vector<std::string> rows = {};
  // Frames other than the pages: the slot, its type, its colours and which origin table
  // (ALJ/ACJ with NT, ALJA/ACJA with NTA, ALJB/ACJB with NTB) takes the origin.
  int slot = 3;
  int type = -1;  // -1: plain, or a box when `boxed`
  std::string_view color1 = "COR_TEL1";
  std::string_view color2 = "COR_TEL2";
  std::string_view color3 = {};  // empty: COR_TEL3 or COR_ENCHE by third_tel3
  std::string_view origin_rows = "ALJ";
  std::string_view origin_cols = "ACJ";
  std::string_view index = "NT";
};

// The variant context of the open declaration (its values and the year values).
TemplateContext template_context();
// The template of page `page` in the context; a template of no rows for a page that has
// none (9 draws its own screen).
PageTemplate page_template(int page, const TemplateContext& ctx);
// The slot text of the template: CP850, with colour 1 for labels, colour 2 for frame
// lines and run-length markers for runs of five or more equal cells.
std::string template_text(const PageTemplate& tpl);

// The title of a fill mode of the monthly income from individuals (CAL_AUTO 1 to 4) as
// the page's heading shows it; any other mode shows the first.
std::string_view fill_mode_title(int mode);

// The UTF-8 text padded with blanks or cut to `width` cells.
std::string fit_cells(std::string_view text, int width);

// The years of the 2024 edition in the rows ("2022", "2023", "2024" standing alone) become
// the year values of the context.
void put_years_in(std::vector<std::string>& rows, const TemplateContext& ctx);

// Sets the index (NT) and the origin (ALJ/ACJ) of the template, defines and opens its slot
// (3 for the pages) over it and writes its text.
void draw_template(const PageTemplate& tpl);
// Draws page 6 and above (the pages whose template is a plain frame of labels).
void MOSTEL(int page);

// ---- Help lines of the status bar (texts in UTF-8; shown in Windows-1252).

// Text of help line n ("" for a number that has none).
std::string help_line(int n);
std::string rural_help_line(int n);
// Show help line n / rural help line n; an unknown number clears the line.
void MRODAPE(int n);
void MRODAPER(int n);
// The short forms: "INS=Inclui DEL=Elimina TAB=" + x, and x.
void MRODA(std::string_view x);
void MRODA2(std::string_view x);

}  // namespace kv
