// Page 5: the assets and debts lists (two grids walked with Tab and Shift+Tab), the
// spouse's or partner's form, the estate form in its four layouts with the cancel rule of
// a final estate declaration, and the departure form.
#include <string>

#include "grid/grid.h"
#include "pages/bodies.h"
#include "pages/pages.h"
#include "pages/paint.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "screens/pageforms.h"
#include "screens/templates.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"

namespace kv::page {
namespace {

// Runs after each grid ends. The recompute comes first so that both painted totals use the new
// figures, and the notices come last so that they appear over a screen already up to date.
void totals() {
  const Recomputed recomputed = recompute(Change::assets);
  pages::paint_asset_totals(5);
  pages::paint_debt_totals(6);
  show_notices(recomputed);
}

// A grid that ends gives back the cells it covered, which are the page's empty frame: the
// list left is drawn again, display-only, so that both lists show while the other runs.
void assets_and_debts() {
  term::Terminal& t = toolkit_terminal();
  // The debts are drawn before the assets grid first runs. Later passes redraw them at the foot of
  // the loop, after Shift+Tab.
  draw_grid(6);
  GridEnd end;
  for (;;) {
    // Clears the key left from before, so that what is tested after the grid comes from this run.
    set_last_key(0);
    end = EDITA(5);
    // An empty handler takes Alt+U away as soon as the assets grid ends, so the debts grid runs
    // without it.
    t.set_key(K_ALT_U, {});
    totals();
    // Leaving breaks out to the closing steps below the loop, while the plain returns skip them
    // and keep OPC as it is.
    if (leaving()) break;
    if (end.page_chosen && end.key != K_TAB) return;
    if (end.key != K_TAB) return;
    // Tab goes on to the debts: the page goes on.
    put_value(var::TECLAMUDA, Value(false));
    draw_grid(5);
    set_last_key(0);
    end = EDITA(6);
    totals();
    if (leaving()) break;
    // Only Shift+Tab goes back to the assets. Any other key, Tab included, ends the page here.
    if (end.key != K_SH_TAB) return;
    put_value(var::TECLAMUDA, Value(false));
    draw_grid(6);
  }
  // Reached only through the two breaks. A page chosen with a key other than Tab returns before
  // OPC is set to 0, so that choice is kept.
  if (end.page_chosen && end.key != K_TAB) return;
  MRODAPE(2);
  put_value(var::OPC, Value(0));
}

// Shared by the entry fields and by show() in spouse(), so an amount looks the same whether it is
// being read or only displayed.
constexpr std::string_view kSpouseAmount = "@Ez 999,999,999.99";
// Read in this order, at positions relative to the form's origin. Nothing past the CPF opens while
// it is blank, except the amounts, which depend on I9_5 alone. The amounts run 1C, 4C, 2C, 3C, 5C
// down the screen, not in number order.
const PageField kSpouse[] = {
    {.name = "CPFCONJU", .row = 1, .col = 5, .picture = "@r 999.999.999-99", .rule = "CPF_CONJU"},
    {.name = "I9_4",
     .row = 1,
     .col = 26,
     .picture = "@!",
     .rule = "BUSCA_CONJU",
     .open_when = [] { return !TRIM(text_value(var::CPFCONJU)).empty(); }},
    {.name = "I9_5",
     .row = 1,
     .col = 36,
     .picture = "@!",
     .rule = "PRENC_MANU",
     .open_when = [] { return !TRIM(text_value(var::CPFCONJU)).empty(); }},
    {.name = "I9_6",
     .row = 2,
     .col = 36,
     .picture = "@!",
     .rule = "ESIMOUNAO",
     .open_when =
         [] {
           // Both earlier answers must be an explicit N. A blank I9_4 or I9_5 keeps this field
           // closed.
           return !TRIM(text_value(var::CPFCONJU)).empty() && TRIM(text_value(var::I9_4)) == "N" &&
                  TRIM(text_value(var::I9_5)) == "N";
         }},
    {.name = "I13_1C",
     .row = 4,
     .col = 25,
     .picture = kSpouseAmount,
     .rule = "SOMA_CONJ",
     .open_when = [] { return yes_value(var::I9_5); }},
    {.name = "I13_4C",
     .row = 5,
     .col = 25,
     .picture = kSpouseAmount,
     .rule = "SOMA_CONJ",
     .open_when = [] { return yes_value(var::I9_5); }},
    {.name = "I13_2C",
     .row = 6,
     .col = 25,
     .picture = kSpouseAmount,
     .rule = "SOMA_CONJ",
     .open_when = [] { return yes_value(var::I9_5); }},
    {.name = "I13_3C",
     .row = 7,
     .col = 25,
     .picture = kSpouseAmount,
     .rule = "SOMA_CONJ",
     .open_when = [] { return yes_value(var::I9_5); }},
    {.name = "I13_5C",
     .row = 8,
     .col = 25,
     .picture = kSpouseAmount,
     .rule = "SOMA_CONJ",
     .open_when = [] { return yes_value(var::I9_5); }},
};

// Repaints the amounts and reads the form again until a key that ends the page arrives. That key
// is put back as the last key for the caller to act on.
void spouse() {
  const int top = origin_row(5);
  const int left = origin_col(5);
  for (;;) {
    // Must stay in the row order of kSpouse: index 1 is I13_4C, painted at top + 5, and its field
    // there has row 5.
    const char* shown[] = {"I13_1C", "I13_4C", "I13_2C", "I13_3C", "I13_5C"};
    for (int i = 0; i < 5; ++i) show(top + 4 + i, left + 25, shown[i], kSpouseAmount);
    show(top + 10, left + 25, "I9_2", kSpouseAmount);
    // Copied at the start of each pass, so a figure changed during one read reaches I13_43 when
    // the form comes round again.
    put_value(var::I13_43, named_value(var::I9_2, Value(0)));
    const int key = read_page_form(5, kSpouse, Columns::relative);
    if (page_ends(key)) {
      set_last_key(key);
      return;
    }
  }
}

// ---- Estate.

// Court and deed blocks at row r; the second set has "2" appended to every name.
std::vector<PageField> court_block(int r, bool second, std::vector<std::string>& names) {
  // Returns a view into the string just stored in names, so the caller must keep names alive, and
  // its strings unmoved, for as long as the fields are used. With second set, COMARCA becomes
  // COMARCA2.
  auto n = [&](std::string_view base) -> std::string_view {
    names.push_back(std::string(base) + (second ? "2" : ""));
    return names.back();
  };
  // Takes three rows, r to r + 2. A block placed at row 8 therefore ends on row 10.
  return {
      {.name = n("NROPROCES"), .row = r, .col = 28},
      {.name = n("VARACIVIL"), .row = r + 1, .col = 13},
      {.name = n("COMARCA"), .row = r + 1, .col = 26},
      {.name = n("UFPROCES"), .row = r + 1, .col = 55, .picture = "@!", .rule = "VESIGLA"},
      {.name = n("DATAPARTI"), .row = r + 2, .col = 19, .picture = "@D"},
      {.name = n("DATADECIS"), .row = r + 2, .col = 51, .picture = "@D", .rule = "VAL_DATDEC"},
  };
}
std::vector<PageField> deed_block(int r, bool second, std::vector<std::string>& names) {
  auto n = [&](std::string_view base) -> std::string_view {
    names.push_back(std::string(base) + (second ? "2" : ""));
    return names.back();
  };
  // Also three rows high, so it can stand in for the court block. Both use the same UFPROCES
  // value, at the same position.
  return {
      {.name = n("NOMECARTO"), .row = r, .col = 11, .picture = "@S32"},
      {.name = n("CNPJCARTO"),
       .row = r,
       .col = 49,
       .picture = "@r 99.999.999/9999-99",
       .rule = "VAL_CGC"},
      {.name = n("MUNICARTO"), .row = r + 1, .col = 12},
      {.name = n("UFPROCES"), .row = r + 1, .col = 55, .picture = "@!", .rule = "VESIGLA"},
      {.name = n("LIVRCARTO"), .row = r + 2, .col = 8, .picture = "@ 9999999"},
      {.name = n("FOLHCARTO"), .row = r + 2, .col = 23, .picture = "@ 9999999"},
      {.name = n("DATALAVRA"), .row = r + 2, .col = 53, .picture = "@D", .rule = "VAL_DATDEC"},
  };
}

// The fields of the estate form in the layout the answers choose.
std::vector<PageField> estate_fields(std::vector<std::string>& names) {
  // The largest layout holds two blocks of at most seven names each, 14 in all, well within the 64
  // reserved. Short strings may keep their characters inside the object, so a reallocation would
  // leave the views dangling.
  names.reserve(64);  // the names the blocks point into must not move
  const bool final_decl = yes_value(var::DECFINAL);
  std::vector<PageField> f = {
      {.name = "DECFINAL", .row = 1, .col = 12, .picture = "@!", .rule = "VESEFINAL"},
      {.name = "ANOOBITO", .row = 1, .col = 28, .picture = "@z 9999"},
      {.name = "INDSFIM",
       .row = 1,
       .col = 63,
       .picture = "@!",
       .rule = "VESEFINAL",
       .open_when = [] { return yes_value(var::DECFINAL); }},
      {.name = "INDSOBRE", .row = 2, .col = 17, .picture = "@!", .rule = "VESEFINAL"},
  };
  // INDPES exists only in the final layout, which shifts the index of every later field. That is
  // why estate() resumes by name and not by index.
  if (final_decl)
    f.push_back({.name = "INDPES",
                 .row = 2,
                 .col = 52,
                 .picture = "@!",
                 .rule = "VESEFINAL",
                 .open_when = [] { return yes_value(var::INDSOBRE); }});
  auto executor = [&](int row, bool second) {
    f.push_back({.name = second ? "CPFINVENT2" : "CPFINVENT",
                 .row = row,
                 .col = 6,
                 .picture = "@r 999.999.999-99",
                 .rule = "VAL_CPF_INVENT"});
    f.push_back({.name = second ? "NOMINVENT2" : "NOMINVENT", .row = row, .col = 26});
  };
  auto partner = [&](int row) {
    f.push_back({.name = "MEEIRO", .row = row, .col = 22, .picture = "@!", .rule = "VECONJ"});
    f.push_back({.name = "MORTE2", .row = row, .col = 40, .picture = "@!", .rule = "VEMORTE"});
    f.push_back({.name = "INVCONJ",
                 .row = row,
                 .col = 65,
                 .picture = "@!",
                 .rule = "ESIMOUNAO",
                 .open_when = [] { return yes_value("MORTE2"); }});
  };
  // Only N selects the deed fields. A blank answer gets the court fields, like S.
  auto block = [&](int row, bool second) {
    const bool deed = TRIM(text_value(second ? "DECJUDI2" : "DECJUDI")) == "N";
    for (PageField& b : deed ? deed_block(row, second, names) : court_block(row, second, names))
      f.push_back(b);
  };
  const bool additional = yes_value(var::INDSOBRE);
  // An estate not yet final asks only for an executor, stored under the "2" names when there is
  // additional sharing. No partner, court or deed fields are added.
  if (!final_decl) {
    executor(4, additional);
    return f;
  }
  // Final with no additional sharing: the first set of names only, its block on rows 8 to 10.
  if (!additional) {
    executor(4, false);
    partner(5);
    f.push_back({.name = "DECJUDI", .row = 6, .col = 20, .picture = "@!", .rule = "VESEFINAL"});
    block(8, false);
  } else if (!yes_value(var::INDPES)) {
    // Additional sharing without INDPES: the second set takes the rows the first would have used,
    // and its answer DECJUDI2 is read at column 54.
    executor(4, true);
    partner(5);
    f.push_back({.name = "DECJUDI2", .row = 6, .col = 54, .picture = "@!", .rule = "VESEFINAL"});
    block(8, true);
  } else {
    // Both sets together: the second executor moves the partner to row 7 and the answers to row 8,
    // with blocks on rows 10 to 12 and 14 to 16.
    executor(4, false);
    executor(6, true);
    partner(7);
    f.push_back({.name = "DECJUDI", .row = 8, .col = 20, .picture = "@!", .rule = "VESEFINAL"});
    f.push_back({.name = "DECJUDI2", .row = 8, .col = 54, .picture = "@!", .rule = "VESEFINAL"});
    block(10, false);
    block(14, true);
  }
  return f;
}

// Clearing a final estate declaration: every estate and departure value back to blank.
void cancel_final_estate() {
  // Each width is the number of spaces written, so CPFINVENT becomes 11 spaces. DECSAIDA,
  // ENDINVENT and the executor's fields are also read by the departure form, so cancelling empties
  // that form too.
  const std::pair<std::string_view, int> texts[] = {
      {"CPFINVENT", 11}, {"DECFINAL", 1},   {"DECSAIDA", 1},   {"MORTE2", 1},
      {"INVCONJ", 1},    {"MEEIRO", 1},     {"NOMINVENT", 40}, {"ENDINVENT", 70},
      {"NROPROCES", 25}, {"VARACIVIL", 4},  {"COMARCA", 25},   {"UFPROCES", 2},
      {"DECJUDI", 1},    {"NOMECARTO", 80}, {"CNPJCARTO", 14}, {"MUNICARTO", 30},
  };
  for (const auto& [name, width] : texts) {
    put_value(name, Value(std::string(static_cast<size_t>(width), ' ')));
    put_value(std::string(name) + "2", Value(std::string(static_cast<size_t>(width), ' ')));
  }
  for (std::string_view name : {"ANOOBITO", "LIVRCARTO", "FOLHCARTO"}) {
    put_value(name, Value(0));
    put_value(std::string(name) + "2", Value(0));
  }
  for (std::string_view name : {"DATASAIDA", "DATAPARTI", "DATADECIS", "DATALAVRA"}) {
    put_value(name, Value(Date()));
    put_value(std::string(name) + "2", Value(Date()));
  }
}

// A value that is not a date counts as empty, and the type is tested first so that as_date() is
// called only on a date.
bool empty_date(std::string_view name) {
  const Value v = named_value(name);
  return !v.is_date() || v.as_date().empty();
}

// The sharing date the estate's tax needs; the message when it is missing.
std::string missing_sharing_date() {
  if (yes_value(var::INDSOBRE) && yes_value(var::INDPES) && yes_value(var::INDSFIM)) {
    // A DECJUDI2 that is still blank asks for neither date.
    if (TRIM(text_value(var::DECJUDI2)) == "S" && empty_date("DATAPARTI2"))
      return "Informe a data da decisão judicial da sobrepartilha.Sem a data o cálculo estará "
             "errado";
    if (TRIM(text_value(var::DECJUDI2)) == "N" && empty_date("DATALAVRA2"))
      return "Informe a data da lavratura da sobrepartilha.Sem a data o cálculo estará errado";
    return {};
  }
  // Anything but N, blank included, asks for the court date, matching the block estate_fields
  // shows for DECJUDI.
  if (TRIM(text_value(var::DECJUDI)) == "N") {
    if (empty_date(var::DATALAVRA))
      return "Informe a data da lavratura da partilha.Sem a data o cálculo estará errado";
  } else if (empty_date(var::DATAPARTI)) {
    return "Informe a data da decisão judicial da partilha.Sem a data o cálculo estará errado";
  }
  return {};
}

// The answers that choose the layout of the estate form.
std::string layout_answers() {
  // The bar after each answer keeps neighbours apart: S then empty gives "S||", empty then S gives
  // "|S|".
  std::string answers;
  for (std::string_view name : {"DECJUDI", "DECJUDI2", "DECFINAL", "INDSOBRE", "INDSFIM", "INDPES"})
    answers += text_value(name) + "|";
  return answers;
}

// The field after the one named in the fields of the new layout (0 when it is not there).
int field_after(const std::vector<PageField>& fields, std::string_view name) {
  // DECFINAL at index 0 gives 1, the year of death. The empty name matches no field, so a fresh
  // read starts at 0.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<int>(i) + 1;
  return 0;
}

// Each pass draws the form, builds the fields for the current answers and reads them. It ends when
// the user is leaving, the declaration is not final, the cancellation is confirmed or no needed
// date is missing.
void estate() {
  std::string resume_after;  // the answer that changed the layout last
  for (;;) {
    MTELA(5);
    // A final declaration sets the spouse's two answers to N and the five amounts to zero on every
    // pass, before the layout is worked out.
    if (yes_value(var::DECFINAL)) {
      put_value(var::I9_4, Value("N"));
      put_value(var::I9_5, Value("N"));
      for (std::string_view name : {"I13_1C", "I13_2C", "I13_3C", "I13_4C", "I13_5C"})
        put_value(name, Value(0.0));
    }
    // Taken after the draw and before the read, as the stop test compares the current answers with
    // this copy.
    const std::string before = layout_answers();
    std::vector<std::string> names;
    const std::vector<PageField> fields = estate_fields(names);
    // An answer that changes the layout ends the read at once: the form is drawn again in
    // the new layout and the read goes on with the field after that answer, so that what
    // is typed next lands in the field the user sees.
    const PageFormRead read =
        read_page_form_from(5, fields, Columns::relative, field_after(fields, resume_after),
                            [&before] { return layout_answers() != before; });
    if (leaving()) return;
    if (read.stopped_after >= 0) {
      // Copied into its own string because the field's name may point into names, which is
      // destroyed at the end of this pass. Changing DECFINAL from N to S stops at index 0, and the
      // next pass resumes at ANOOBITO.
      resume_after = std::string(fields[static_cast<std::size_t>(read.stopped_after)].name);
      continue;
    }
    resume_after.clear();
    const int key = read.key;
    if (key == K_ESC) set_last_key(K_ESC);
    if (!yes_value(var::DECFINAL)) return;
    // Eleven zeros as the executor's CPF are the request to cancel. If the user declines, the date
    // check below still applies.
    if (TRIM(text_value(var::CPFINVENT)) == "00000000000") {
      if (ask_afresh(cp1252("Deseja cancelar como declaração final?"))) {
        cancel_final_estate();
        return;
      }
    }
    const std::string missing = missing_sharing_date();
    // While a needed date is missing the message appears and the form starts again from its first
    // field, even after Esc.
    if (missing.empty()) return;
    error_box(cp1252(missing));
  }
}

// Everything after DECSAIDA opens only once it is answered yes. CPFINVENT, NOMINVENT and DATADECIS
// are the same values the estate form uses for its first set.
const PageField kDeparture[] = {
    {.name = "DECSAIDA", .row = 1, .col = 42, .picture = "@!", .rule = "VESESAIDA"},
    {.name = "CPFINVENT",
     .row = 3,
     .col = 6,
     .picture = "@r 999.999.999-99",
     .rule = "VAL_CPF_PROCURADOR_SAIDA",
     .open_when = [] { return yes_value(var::DECSAIDA); }},
    {.name = "NOMINVENT",
     .row = 4,
     .col = 11,
     .open_when = [] { return yes_value(var::DECSAIDA); }},
    {.name = "ENDINVENT",
     .row = 5,
     .col = 11,
     .picture = "@S46",
     .open_when = [] { return yes_value(var::DECSAIDA); }},
    {.name = "DATASAIDA",
     .row = 6,
     .col = 43,
     .picture = "@D",
     .rule = "ANO_CERTO_1",
     .open_when = [] { return yes_value(var::DECSAIDA); }},
    {.name = "DATADECIS",
     .row = 7,
     .col = 43,
     .picture = "@D",
     .rule = "ANO_CERTO_2",
     .open_when = [] { return yes_value(var::DECSAIDA); }},
};

void departure() {
  for (;;) {
    const int key = read_page_form(5, kDeparture, Columns::relative);
    if (leaving()) return;
    // A key that ends the page returns before the date check. Finishing the read any other way
    // with DECSAIDA yes and no departure date brings the form back.
    if (page_ends(key)) {
      set_last_key(key);
      return;
    }
    if (yes_value(var::DECSAIDA) && empty_date(var::DATASAIDA)) {
      error_box(cp1252("Informe a data de saída. Sem ela o cálculo estará errado"));
      continue;
    }
    return;
  }
}

}  // namespace

// Options 56, 57 and 58 open the three forms. Every other value, such as 51, shows the two lists.
void assets_page() {
  switch (option()) {
    case 56: spouse(); break;
    case 57: estate(); break;
    case 58: departure(); break;
    default: assets_and_debts(); break;
  }
}

}  // namespace kv::page
