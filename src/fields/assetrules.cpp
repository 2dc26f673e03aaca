// The rules of the asset, debt and rural grid screens: asset group and code, completeness
// mark, abroad mark and country, debt codes, the kind, share and condition of a rural
// property, the foreign property's result in dollars, the situation of a rural asset, the
// kind of a cash-book document and the bank of a rural account.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/assetdata.h"
#include "fields/codetable.h"
#include "fields/description.h"
#include "fields/forms.h"
#include "fields/identification.h"
#include "fields/links.h"
#include "fields/notices.h"
#include "fields/parties.h"
#include "fields/rule_table.h"
#include "fields/rules.h"
#include "lookups/lookups.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/gridopener.h"
#include "screens/repaint.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/rural.h"
#include "term/keys.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// Both bounds belong to the range, so in_range(g, 9, 98) is true for 9 and for 98 and false for 8
// and 99.
bool in_range(int v, int low, int high) { return v >= low && v <= high; }

// A line must open with its two-digit group number, since group_line() parses those two
// characters. Lines are found by that number and not by position, so the jump from 08 to 99 needs
// no filler lines.
const char* const kGroups[] = {
    "01 - Bens Imóveis                ", "02 - Bens Móveis                 ",
    "03 - Participações Societárias   ", "04 - Aplicações e Investimentos  ",
    "05 - Créditos                    ", "06 - Depósito à Vista e Numerário",
    "07 - Fundos                      ", "08 - Criptoativos                ",
    "99 - Outros Bens e Direitos      "};

std::vector<std::string> lines_of(std::span<const char* const> list) {
  std::vector<std::string> lines;
  for (const char* l : list) lines.push_back(box(l));
  return lines;
}

// The line of the group list for a group number; "" when the group is not in it.
std::string group_line(int group) {
  // Group 6 matches "06", parsed as 6, and the whole line comes back. An empty group parses as 0
  // and, like 12, matches no line.
  for (const char* g : kGroups)
    if (static_cast<int>(VAL(std::string(g, 2))) == group) return g;
  return {};
}

// ---- assets and debts

// The whole description beside its cell while it is typed, when the edit began with
// Enter (a typed character starts a new text instead); closed when the input ends.
bool description_box(CellEdit& e, int kind) {
  // Without Enter nothing is opened and the edit goes on. With it, a value that is not text is
  // shown as an empty description, in a box placed from the row under the cell.
  if (int_value(var::LASTECLA) != K_ENTER) return true;
  const Value v = e.value;
  return MOSTRA_DECLA(v.is_text() ? v.as_text() : std::string(), kind, e.cell.row() + 1);
}
// The four openers differ just in the kind they hand to MOSTRA_DECLA: 1 assets, 2 debts, 3 rural
// assets, 4 rural debts. KV_DESCRIPTION pairs whichever is used with description_closed, so one
// closer serves them.
bool asset_description(CellEdit& e) { return description_box(e, 1); }
bool debt_description(CellEdit& e) { return description_box(e, 2); }
bool rural_asset_description(CellEdit& e) { return description_box(e, 3); }
bool rural_debt_description(CellEdit& e) { return description_box(e, 4); }
bool description_closed(CellEdit&) {
  close_description();
  return true;
}

// Shows the line of the group already stored in the row before a new one is typed. An empty group
// shows nothing.
bool group_entry(CellEdit& e) {
  const std::string group = e.row_text("GRPO");
  if (!group.empty()) MENS(0, box(group_line(static_cast<int>(VAL(group)))));
  return true;
}
bool group_typed(CellEdit& e) {
  const int group = static_cast<int>(e.number());
  // A number outside the list gets the list itself. 0 stops there, while 12 also gets the error
  // box. Numbers in the list go on to TES_COD.
  if (group_line(group).empty()) {
    inform(MessageText(lines_of(kGroups)));
    if (group > 8 && group != 99) error_box(box("Grupo não existe. Confira!"));
    return true;  // stored by the cycle's own rule: blank for 09 to 98
  }
  return TES_COD(e);
}
// The code depends on the group, so the group is checked first, then the complementary data are
// asked, and the row is redrawn before the code is typed. A false answer keeps the code from being
// typed.
bool code_entry(CellEdit& e) {
  const std::string group = e.row_text("GRPO");
  const int g = static_cast<int>(VAL(group));
  // "00" is tested as text because it parses to 0, which lies outside the refused range 9 to 98.
  // Group 99 passes. An empty group is told to be filled in, a wrong one to be corrected.
  if (group.empty() || group == "00" || in_range(g, 9, 98)) {
    error_box(box(group.empty() ? "Preencha " : "Corrija ") +
              box("antes o Grupo na coluna anterior!"));
    // The code is refused either way; a refused write is told by the write.
    static_cast<void>(e.write("CODB", Value("  ")));
    return false;
  }
  // The complementary data of the asset are asked before its code is typed over.
  // False after Esc or a refused write (told there): the code is typed over either way and
  // the data can be given at the next visit.
  static_cast<void>(VEJA_IMOV(ALLTRIM(text_value(var::DECFINAL)) == "S" ? 0 : 4));
  // The form works on this same row and sets its completeness mark, so the cells on screen may be
  // out of date by now.
  e.cell.refresh_row();
  return true;
}
// The recomputation comes first because the repaint shows its totals. Its notices wait in the
// returned value until the new figures are on the screen.
bool asset_totals(CellEdit& e) {
  const Recomputed recomputed = recompute(Change::assets);
  repaint_totals(Repaint::assets, e.screen());
  show_notices(recomputed);
  return true;
}
// A current value still to be given (0, or 0.01 after an import) first offers the income
// the asset yields.
bool current_value_entry(CellEdit& e) {
  // 0.01 has no exact binary form, so it is matched within 0.001: a stored 0.01 offers the income,
  // 0.02 does not. The edit goes on whatever LANCA_REND does.
  const double v = e.row_number("I7_4");
  if (v == 0 || std::abs(v - 0.01) < 0.001) LANCA_REND(text_value(var::PROGCOMP));
  return true;
}
// Debts go through the same recomputation as assets, Change::assets; what differs is the block
// repainted afterwards.
bool debt_totals(CellEdit& e) {
  const Recomputed recomputed = recompute(Change::assets);
  repaint_totals(Repaint::debts, e.screen());
  show_notices(recomputed);
  return true;
}
bool completeness_mark(CellEdit& e) {
  // TES_JAFEZ compares with capitals, so a typed "s" has to become "S" first or it would be
  // blanked as an unknown mark.
  e.value = Value(UPPER(e.value.as_text()));
  return TES_JAFEZ(e);
}
// The number picks the branch in TES_PAIS: 1 checks the S mark, while 2, 3 and 4 check a country
// code and choose the field name given to the look-up.
bool abroad_mark(CellEdit& e) { return TES_PAIS(e, 1); }
bool asset_country(CellEdit& e) { return TES_PAIS(e, 2); }
bool property_country(CellEdit& e) { return TES_PAIS(e, 3); }
bool rural_asset_country(CellEdit& e) { return TES_PAIS(e, 4); }

// ---- rural screens

// The condition of a third party of a rural property: its line, or the list; accepted.
bool third_party_condition(int v) {
  static const char* const kThird[] = {"1 = Condomino    ", "2 = Arrendador   ",
                                       "3 = Parceiro     ", "4 = Comodante    ",
                                       "5 = Outros       "};
  // Condition 3 shows the third line, at index 2. Anything outside 1 to 5, 0 included, shows the
  // five lines together; the number itself is not changed here.
  if (in_range(v, 1, 5))
    inform(kThird[v - 1], box("Condição de Terceiro Participante"));
  else
    inform(MessageText(lines_of(kThird)), box("Condição de Terceiro Participante"));
  return true;
}

// Declared ahead because property_form() calls it before its definition further down.
bool in_brazil();

// The property form of a rural property in Brazil kept in the digital cash book: the
// property's data and its third party, who is asked only while the holder does not own
// and work the whole property alone.
bool property_form(CellEdit& e) {
  // The form is left out for a property abroad, outside the digital cash book, and on a phantom
  // row. True then lets the cell be read in the ordinary way.
  if (!in_brazil() || int_value(var::TIPO_LANCA) != 2 || e.cell.phantom()) return true;
  // Read by name when the form asks, so a share typed earlier in the same form counts: 100 with
  // condition 1 skips the third party's fields, while 60, or 100 with condition 2, asks them.
  auto third = [] { return number_value("I2R_04") < 100 || int_value("I2R_05") != 1; };
  // The order of the fields matters: I2R_04, the holder's share, comes before PERC_CONTR, whose
  // check compares the third party's share with it. The last four fields carry the `third`
  // condition and must keep it together.
  const std::vector<FormField> fields{
      {2, 1, "I2R_00", "@ 999"},
      {2, 6, "I2R_01", "@S55"},
      {2, 67, "I2R_04", "@E 999.99", [] { return VAL_PARTI1(number_value("I2R_04")); }},
      {4, 2, "I2R_06", "@S50"},
      {4, 58, "NUM_IMR"},
      {4, 69, "UF_IMR", "@!", [] { return VESIGLA(text_value("UF_IMR")); }},
      {5, 14, "COMP_IMR", "@S50"},
      {7, 2, "DISTR_IMR", "@S28", [] { return VEESTADO(text_value("UF_IMR"), "M->DISTR_IMR", 5); }},
      {7, 33, "CEP_IMR", "@L #####-###"},
      {7, 62, "I2R_02", "@ez 999,999.9"},
      {9, 2, "I2R_03", "@R 9999999.9", [] { return VENIRF(named_value("I2R_03"), 1); }},
      {9, 16, "CAEPF", "@R 999.999.999.999-99",
       [] { return VAL_CPF(text_value("CAEPF"), false, cpf_caepf); }},
      {9, 44, "INSCR_ES", "@!!!!!!!!!!!!!"},
      {12, 2, "PERC_CONTR", "@Ez 999.99",
       [] { return VAL_PARTI2(number_value("PERC_CONTR"), number_value("I2R_04")); }, third},
      {12, 12, "TIPO_CONTR", "@Z 9", [] { return third_party_condition(int_value("TIPO_CONTR")); },
       third},
      {12, 15, "NOME_CONTR", "@S36", {}, third},
      {12, 55, "CPFPJ_CONT", "@s18", [] { return CPFCGC(text_value("CPFPJ_CONT"), true); }, third},
  };
  // I2R_05 and CODM_IMR have no field of their own in the form, yet `third` reads I2R_05 by name.
  // The row is redrawn when row_form() reports true.
  if (row_form(e, 5, 0, 19, 79, fields, {"I2R_05", "CODM_IMR"})) e.cell.refresh_row();
  return false;  // the form wrote the row; the cell itself is not read
}

// VAL_COD serves several code lists: 1 is the activity, 3 the condition of exploitation.
bool activity_kind(CellEdit& e) { return VAL_COD(e, 1); }
bool exploitation_condition(CellEdit& e) { return VAL_COD(e, 3); }
bool owner_share(CellEdit& e) { return VAL_PARTI1(e.number()); }
// Whatever is not "N" counts as Brazil, a blank CATVATUAL included.
bool in_brazil() { return ALLTRIM(text_value(var::CATVATUAL)) != "N"; }
// The same column holds a country code for a property abroad and a registration number for one in
// Brazil.
bool property_register(CellEdit& e) {
  if (!in_brazil()) return property_country(e);
  // The value travels through the named value MGETVAR: put there before the check and read back
  // after it, so what VENIRF leaves there reaches the cell even when the answer is false.
  put_value("MGETVAR", e.value);
  const bool ok = VENIRF(e.value, 1);
  e.value = named_value("MGETVAR", e.value);
  return ok;
}
bool foreign_result(CellEdit& e) {
  // The columns bound to this rule feed the dollar result just for a property abroad; in Brazil
  // the typed value passes as it is.
  if (in_brazil()) return true;
  return CALUCRO(e);
}
// Column 9 holds the participants of a property in Brazil and the expenses of one abroad.
bool participants_or_expenses(CellEdit& e) {
  // Abroad, CALUCRO takes the typed value of column 9 in place of the row's DESEXT.
  if (!in_brazil()) return CALUCRO(e);
  // The participants are checked for the user's information: the column keeps the text.
  static_cast<void>(CHECANOME(e.value.is_text() ? e.value.as_text() : e.text(), "Participante",
                              e.row_number("I2R_04")));
  return true;
}
bool rural_asset_totals(CellEdit&) {
  // SOMA_BEM has to run before the repaint, which would otherwise show the sums from before this
  // write.
  SOMA_BEM();
  repaint_totals(Repaint::rural_assets);
  return true;
}
bool rural_debt_totals(CellEdit&) {
  // The debts are summed for the current side, Brazil or abroad, as CATVATUAL gives it without its
  // blanks.
  SOMA_DIV(ALLTRIM(text_value(var::CATVATUAL)));
  repaint_totals(Repaint::rural_debts);
  return true;
}
// Bound to the entry of the cell: the false answer stops the edit before anything is typed.
bool rural_debt_computed(CellEdit&) {
  error_box(box("Esse valor é calculado e não pode ser modificado!"));
  return false;
}
// Mode 2 is the one MUDARURAL labels LCDPR; the participant and document kind rules do nothing in
// the other modes.
bool lcdpr_mode() { return int_value(var::TIPO_LANCA) == 2; }
bool participant(CellEdit& e) {
  if (!lcdpr_mode()) return true;
  const std::string shown = POEPONTO(e.value.as_text(), 0);
  // The cell takes the text from POEPONTO before the check, so a number refused by CPFCGC also
  // stays in that form.
  e.value = Value(shown);
  return CPFCGC(shown, false);
}
bool document_kind_entry(CellEdit& e) {
  if (!lcdpr_mode()) return true;
  static const char* const kKinds[] = {"1 - Nota Fiscal",
                                       "2 \xe2\x80\x93 Fatura     ",
                                       "3 \xe2\x80\x93 Recibo     ",
                                       "4 \xe2\x80\x93 Contrato   ",
                                       "5 - F.Pagamento",
                                       "6 - Outros     "};
  const int kind = static_cast<int>(e.number());
  // 0, as in a cell not yet filled, and numbers above 6 show the six kinds; 1 to 6 show their own
  // line. The value is left as it is.
  if (kind <= 0 || kind > 6)
    inform(MessageText(lines_of(kKinds)), "Escolha um Tipo");
  else
    inform(box(kKinds[kind - 1]));
  return true;
}
bool posting_date(CellEdit& e) {
  // Just dates in the year 1900 are moved. The rest, and values that are not dates, stay as they
  // are.
  if (!e.value.is_date() || YEAR(e.value.as_date()) != 1900) return true;
  const Date d = e.value.as_date();
  // Day and month are kept and the year comes from NANOANTER: 15/03/1900 with 2024 there becomes
  // 15/03/2024. If no valid date results, the old value stays.
  const Date moved = make_date(int_value(var::NANOANTER), MONTH(d), DAY(d));
  if (!moved.empty()) e.value = Value(moved);
  return true;
}
bool account_bank(CellEdit& e) { return BUS_BANCO(e); }
bool asset_situation(CellEdit& e) { return TES_SIT(e); }
bool rural_code(CellEdit& e) { return TES_COD(e); }

// Rows of the screens that share a layout: assets 5, 8 and 22 and debts 6, 9 and 23 put
// the same field in different columns.
#define KV_DESCRIPTION(s, c, shown) \
  { .screen = (s), .list = 0, .column = (c), .on_entry = (shown), .on_leave = description_closed }
// Ties the functions above to cells by screen, list and column; a row names just the hooks its
// cell needs. Totals hang on after_write because the recomputation and the SOMA_ routines receive
// no typed value and so need it stored first. The same field may sit in different columns: the
// completeness mark is column 7 on screens 5 and 22 but 4 on screen 8. A column moved in a grid
// has to move here too.
const CellRule kRules[] = {
    KV_DESCRIPTION(5, 2, asset_description),
    KV_DESCRIPTION(8, 1, asset_description),
    KV_DESCRIPTION(22, 2, asset_description),
    KV_DESCRIPTION(6, 2, debt_description),
    KV_DESCRIPTION(9, 1, debt_description),
    KV_DESCRIPTION(23, 2, debt_description),
    KV_DESCRIPTION(35, 2, rural_asset_description),
    KV_DESCRIPTION(36, 2, rural_debt_description),
#undef KV_DESCRIPTION
    {.screen = 5, .list = 0, .column = 5, .on_entry = group_entry, .on_confirm = group_typed},
    {.screen = 8, .list = 0, .column = 2, .on_entry = group_entry, .on_confirm = group_typed},
    {.screen = 22, .list = 0, .column = 5, .on_entry = group_entry, .on_confirm = group_typed},
    {.screen = 5, .list = 0, .column = 6, .on_entry = code_entry, .on_confirm = TES_COD},
    {.screen = 8, .list = 0, .column = 3, .on_entry = code_entry, .on_confirm = TES_COD},
    {.screen = 22, .list = 0, .column = 6, .on_entry = code_entry, .on_confirm = TES_COD},
    {.screen = 5, .list = 0, .column = 7, .on_confirm = completeness_mark},
    {.screen = 8, .list = 0, .column = 4, .on_confirm = completeness_mark},
    {.screen = 22, .list = 0, .column = 7, .on_confirm = completeness_mark},
    {.screen = 5, .list = 0, .column = 3, .after_write = asset_totals},
    {.screen = 5,
     .list = 0,
     .column = 4,
     .on_entry = current_value_entry,
     .after_write = asset_totals},
    {.screen = 8, .list = 0, .column = 6, .after_write = asset_totals},
    {.screen = 8, .list = 0, .column = 7, .after_write = asset_totals},
    {.screen = 22, .list = 0, .column = 3, .after_write = asset_totals},
    {.screen = 22,
     .list = 0,
     .column = 4,
     .on_entry = current_value_entry,
     .after_write = asset_totals},
    {.screen = 5, .list = 0, .column = 8, .on_confirm = abroad_mark},
    {.screen = 8, .list = 0, .column = 8, .on_confirm = abroad_mark},
    {.screen = 22, .list = 0, .column = 8, .on_confirm = abroad_mark},
    {.screen = 5, .list = 0, .column = 9, .on_confirm = asset_country},
    {.screen = 8, .list = 0, .column = 9, .on_confirm = asset_country},
    {.screen = 22, .list = 0, .column = 9, .on_confirm = asset_country},
    // The debts' two values and the amount paid in the base year feed the totals under
    // the grid.
    {.screen = 6, .list = 0, .column = 3, .after_write = debt_totals},
    {.screen = 6, .list = 0, .column = 4, .after_write = debt_totals},
    {.screen = 6, .list = 0, .column = 5, .after_write = debt_totals},
    {.screen = 9, .list = 0, .column = 4, .after_write = debt_totals},
    {.screen = 9, .list = 0, .column = 5, .after_write = debt_totals},
    {.screen = 9, .list = 0, .column = 6, .after_write = debt_totals},
    {.screen = 23, .list = 0, .column = 3, .after_write = debt_totals},
    {.screen = 23, .list = 0, .column = 4, .after_write = debt_totals},
    {.screen = 23, .list = 0, .column = 5, .after_write = debt_totals},
    {.screen = 6, .list = 0, .column = 6, .on_confirm = TES_COD},
    {.screen = 9, .list = 0, .column = 3, .on_confirm = TES_COD},
    {.screen = 23, .list = 0, .column = 6, .on_confirm = TES_COD},
    // Rural properties (34), assets (35), debts (36), cash book (38), bank accounts (39).
    {.screen = 34, .list = 0, .column = 1, .on_confirm = activity_kind},
    {.screen = 34, .list = 0, .column = 2, .on_confirm = owner_share},
    {.screen = 34, .list = 0, .column = 3, .on_confirm = exploitation_condition},
    {.screen = 34, .list = 0, .column = 4, .on_entry = property_form},
    {.screen = 34, .list = 0, .column = 7, .on_confirm = property_register},
    {.screen = 34, .list = 0, .column = 8, .on_confirm = foreign_result},
    {.screen = 34, .list = 0, .column = 9, .on_confirm = participants_or_expenses},
    {.screen = 34, .list = 0, .column = 10, .on_confirm = foreign_result},
    {.screen = 35, .list = 0, .column = 3, .on_confirm = rural_code},
    {.screen = 35, .list = 0, .column = 4, .after_write = rural_asset_totals},
    {.screen = 35, .list = 0, .column = 5, .after_write = rural_asset_totals},
    {.screen = 35, .list = 0, .column = 6, .on_confirm = rural_asset_country},
    {.screen = 35, .list = 0, .column = 7, .on_confirm = asset_situation},
    {.screen = 36, .list = 0, .column = 3, .after_write = rural_debt_totals},
    {.screen = 36, .list = 0, .column = 4, .after_write = rural_debt_totals},
    {.screen = 36, .list = 0, .column = 5, .after_write = rural_debt_totals},
    {.screen = 36, .list = 0, .column = 6, .on_entry = rural_debt_computed},
    {.screen = 38, .list = 0, .column = 1, .on_entry = posting_date},
    {.screen = 38, .list = 0, .column = 5, .on_confirm = participant, .document = true},
    {.screen = 38, .list = 0, .column = 6, .on_entry = document_kind_entry},
    {.screen = 39, .list = 0, .column = 2, .on_confirm = account_bank},
};

}  // namespace

// The span points into a static table, so callers may keep it for the whole run.
std::span<const CellRule> asset_cell_rules() { return kRules; }

// Kind 1 checks the abroad mark and ends there; the others look up a country code in the catalogue
// and offer its list when the code is not found.
bool TES_PAIS(CellEdit& edit, int kind) {
  if (kind == 1) {
    const std::string v = UPPER(ALLTRIM(edit.value.as_text()));
    // Blank means the asset is in Brazil and needs no message.
    if (v.empty()) return true;
    if (v == "S") {
      inform(box("Informe no Campo ao lado o Código do País"));
      edit.value = Value("S");
      return true;
    }
    inform({box("Marque com a letra S(sim) se o bem está no exterior"),
            box("ou deixe em branco se está no Brasil.             ")});
    // A wrong mark is explained and blanked, and the cell is still accepted, so the user is not
    // held in it.
    edit.value = Value(" ");
    return true;
  }
  // Indexed by kind; the two empty entries fill the places of 0 and 1, so that kind 2 gives I7_8.
  static const char* const kLookup[] = {"", "", "I7_8", "CODPAIS", "I8R_3"};
  // Both sides are padded to three digits before they are compared: a typed "76" becomes "076" and
  // finds a row stored as "76" or "076". The padded form is what the cell keeps.
  const std::string code = PADL(ALLTRIM(edit.value.as_text()), 3, '0');
  CatalogueTable countries(table::countries, CatalogueTable::keep_if_open);
  // Without the catalogue the code cannot be checked, and the answer is false.
  if (!countries.ok()) return false;
  dbf::Table& t = countries.table();
  if (find_row(
          t, [&](const dbf::Table& r) { return PADL(field_text(r, "CODPAIS"), 3, '0') == code; })) {
    inform(cp850_to_cp1252(field_text(t, "NOMPAIS")), box("País"));
    edit.value = Value(code);
    return true;
  }
  // GERAL2 takes its request from named values: the field asking and the caller's area. The clamp
  // keeps the index within the three real names whatever kind comes in.
  put_value(var::QUALHLP, Value(kLookup[std::clamp(kind, 2, 4)]));
  put_value(var::CL_AREA, Value(countries.caller()));
  // Emptied first, so that a code left from an earlier look-up is not taken for a new pick.
  put_value(var::COD, Value(""));
  GERAL2();  // the pick comes back in COD
  const std::string picked = ALLTRIM(text_value(var::COD));
  // Leaving the list without a pick keeps the code as typed, and the cell is accepted.
  if (!picked.empty()) edit.value = Value(picked);
  return true;
}

bool TES_JAFEZ(CellEdit& edit) {
  const std::string v = ALLTRIM(edit.value.as_text());
  // Blank and the three capitals pass. Another mark brings up the explanation and is replaced by a
  // blank; the cell is accepted either way.
  if (v.empty() || v == "P" || v == "S" || v == "N") return true;
  inform({"Marque nessa coluna com:", "Letra S dados totalmente preenchidos ",
          "Letra P dados parcialmente preenchidos ", "Letra N nada foi preenchido"});
  edit.value = Value(" ");
  return true;
}

// Kind 1 is the activity, 2 the third party's condition, and other values the condition of
// exploitation. They treat a wrong number differently: the activity goes back to 0, the third
// party's is left alone, and the last insists on a choice.
bool VAL_COD(CellEdit& edit, int kind) {
  const int v = static_cast<int>(edit.number());
  if (kind == 1) {
    static const char* const kActivities[] = {"10 = Agricultura - Cultivo do solo         ",
                                              "11 = Pecuária    - Criação/Engorda animais ",
                                              "12 = Ext./exploração vegetal e animal      ",
                                              "13 = Exploração (api,avi,cuni,pisci)cultura",
                                              "14 = Cultura de pequenos animais           ",
                                              "15 = Captura e venda in natura do pescado  ",
                                              "16 = Transf.produtos agricolas ou pecuarios",
                                              "17 = Cultivo de florestas.                 ",
                                              "99 = Outras                                "};
    if (in_range(v, 10, 17) || v == 99) {
      // Activities 10 to 17 stand at index 0 to 7, so 13 is at 3; 99 takes the ninth line, index
      // 8.
      inform(box(kActivities[v == 99 ? 8 : v - 10]), box("Modo da Atividade"));
    } else {
      inform(MessageText(lines_of(kActivities)), box("Modo da Atividade"));
      edit.value = Value(0.0);
    }
    return true;
  }
  if (kind == 2) return third_party_condition(v);
  static const char* const kCondition[] = {
      "1 = Proprietario Unico/Posseiro  ", "2 = Condomino                    ",
      "3 = Parceiro                     ", "4 = Arrendatario                 ",
      "5 = Propriedade em Comum do Casal", "6 = Outros                       "};
  int chosen = v;
  if (in_range(v, 1, 6)) {
    inform(kCondition[v - 1], box("Condição de Exploração"));
  } else {
    // A menu of the six conditions until one of them is chosen.
    MensOptions o;
    o.choices = "123456";
    o.lines = 6;
    o.title = box("Condição de Exploração");
    std::vector<std::string> lines = lines_of(kCondition);
    // An answer that does not parse to a number gives 0 and brings the menu back, so the loop ends
    // just with a condition chosen.
    for (chosen = 0; chosen == 0;) {
      const std::string key = ALLTRIM(MENS(2, MessageText(lines), o).as_text());
      chosen = static_cast<int>(VAL(key));
    }
  }
  edit.value = Value(static_cast<double>(chosen));
  return true;
}

// Exactly 100 passes; 100.01 is refused.
bool VAL_PARTI1(double share) {
  if (share <= 100) return true;
  error_box(box("Confira a participação digitada. Não pode ser mais que 100%!"));
  return false;
}

// Equal shares pass: with the owner at 60, a third party's 60 is accepted and 70 refused.
bool VAL_PARTI2(double third, double owner) {
  if (third <= owner) return true;
  error_box({box("Atenção! Confira a participação do terceiro."),
             box("Ela não pode ser maior que o proprietário!")});
  return false;
}

// Works out the three results of a foreign property from its receipts, expenses and dollar value,
// writes them to the row and then renews the sums of the grid.
bool CALUCRO(CellEdit& edit) {
  const int column = edit.column();
  // The columns are those of screen 34: 8, 9 and 10 stand for RECEXT, DESEXT and VALUSE, in the
  // order of the array below. Moving one of them in the grid breaks this match.
  if (column < 8 || column > 10) return true;
  double values[3] = {edit.row_number("RECEXT"), edit.row_number("DESEXT"),
                      edit.row_number("VALUSE")};
  // The row still holds the old figure while the cell is being confirmed, so the typed one
  // replaces it here: column 9 gives index 1, the expenses.
  values[column - 8] = edit.number();
  const double dollar = values[2];
  // Until the dollar value is typed the results stay 0 (a division by zero gives 0).
  const double result = DIV(values[0] - values[1], dollar);
  // The option is 20% of the receipts, expenses not deducted. With receipts 1000, expenses 400 and
  // dollar 5, the result is 600 / 5 = 120 and the option 200 * 0.20 = 40; with NVALDOLAR at 5,
  // that is 200 in the third field.
  const double option_us = DESPREZA(DIV(values[0], dollar) * 0.20, 15, 2);
  const double option_rs =
      DESPREZA(DIV(values[0], dollar) * 0.20 * number_value(var::NVALDOLAR), 15, 2);
  // The writes stop at the first one refused, and the typed value is then refused too.
  if (!edit.write("RESUS", Value(DESPREZA(result, 15, 2))) ||
      !edit.write("OPC20US", Value(option_us)) || !edit.write("OPC20RS", Value(option_rs)))
    return false;
  edit.cell.refresh_row();
  // Last, because it adds up the stored rows and needs the three results written just above.
  SOMAREC(1);
  return true;
}

// Adds up the result and option columns over the current area and leaves the sums in named values;
// they are painted just when show is 1 and there is a terminal.
void SOMAREC(int show) {
  dbf::Table* t = work_areas().current();
  if (t == nullptr) return;
  double us = 0, option_us = 0, option_rs = 0;
  // The loop moves the record pointer of the grid's own table, so the row is remembered here and
  // restored after it.
  const std::int64_t at = t->recno();
  for (t->go_top(); !t->eof(); t->skip()) {
    if (t->deleted()) continue;
    us += t->get("RESUS").as_number();
    option_us += t->get("OPC20US").as_number();
    option_rs += t->get("OPC20RS").as_number();
  }
  t->go_to(at);
  put_value(var::NTOTUS, Value(us));
  put_value("NTOT20US", Value(option_us));
  put_value(var::NTOT20RS, Value(option_rs));
  if (show != 1 || RT().terminal == nullptr) return;
  const int nt = int_value(var::NT);
  // The window's corner comes from the ALJ and ACJ entries for NT, and the totals are placed
  // relative to it: with top 2 the first line falls on row 20.
  const int top = list_number(var::ALJ, nt);
  const int left = list_number(var::ACJ, nt);
  RT().terminal->write(top + 18, left + 23, TRANSFORM(Value(us), "@Ez 999,999,999.99"));
  RT().terminal->write(top + 18, left + 63, TRANSFORM(Value(option_us), "@Ez 999,999,999.99"));
  RT().terminal->write(top + 19, left + 63, TRANSFORM(Value(option_rs), "@Ez 999,999,999.99"));
}

// Checks the situation code and, for a sale or purchase, offers to post it in the rural cash book.
// No path refuses the cell: a declined question or a failed posting still accepts the code.
bool TES_SIT(CellEdit& edit) {
  const int v = static_cast<int>(edit.number());
  if (v > 4 || v < 0) {
    inform({box(" Informe os Códigos  "), box("0 - Bem inalterado   "),
            box("1 - Alienação a vista"), box("2 - Aquisição a vista"),
            box("3 - Alienação a prazo"), box("4 - Aquisição a prazo")});
    edit.value = Value(0.0);
    return true;
  }
  // Code 0 is an unchanged asset, with nothing to post. Mode 1, labelled "Só Totais" in MUDARURAL,
  // takes totals instead of daily postings.
  if (v == 0 || int_value(var::TIPO_LANCA) == 1) return true;
  static const char* const kWhat[] = {"Alienação a vista", "Aquisição a vista", "Alienação a prazo",
                                      "Aquisição a prazo"};
  if (!ask(box(std::string("Lança essa ") + kWhat[v - 1] + " no livro caixa?"))) return true;
  // The prompt edits this variable by name, so it must exist, as a date, before MENS is called.
  put_value("DATA_SIT", Value(Date()));
  MensOptions o;
  o.choices = "M->DATA_SIT";
  o.picture = "@D";
  MENS(4, box("Informe a data: "), o);  // the answer comes back in DATA_SIT
  const Date when = date_value("DATA_SIT");
  // The posting goes into the rural cash book's working copy (table 19).
  dbf::Table* book = work_areas().at(copy_area(table::rural_cash_book));
  if (book == nullptr) {
    error_box(box("O livro caixa da atividade rural não está aberto."));
    return true;
  }
  // Sales, codes 1 and 3, go in as credit "C"; purchases, 2 and 4, as debit "D".
  const bool credit = v == 1 || v == 3;
  const bool written =
      append_filled(*book, {{"CPF", Value(text_value(var::CPF))},
                            {"DESCR", Value(LEFT(edit.row("I8R_1").as_text(), 40))},
                            {"VALOR", edit.row("I8R_2")},
                            {"ATV_BRASIL", Value(text_value(var::CATVATUAL))},
                            {"TIPOCR", Value(credit ? "C" : "D")},
                            {"DT_LC", Value(when)}});
  if (!written) return true;  // shown: the cash book does not open
  // The cash book opens on the new posting; the rural assets come back afterwards.
  const int screen = int_value(var::OPC);
  const int area = work_areas().selected();
  work_areas().select(copy_area(table::rural_cash_book));
  open_grid(38, 1);
  work_areas().select(area);
  put_value(var::OPC, Value(screen));
  return true;
}

bool BUS_BANCO(CellEdit& edit) {
  // Padded to three digits on both sides, as the country codes are: "1" finds the bank stored as
  // "001".
  const std::string number = PADL(ALLTRIM(edit.value.as_text()), 3, '0');
  CatalogueTable banks(table::banks, CatalogueTable::keep_if_open);
  // When the list of banks does not open, the number is accepted as typed.
  if (!banks.ok()) return true;
  dbf::Table& t = banks.table();
  if (find_row(t, [&](const dbf::Table& r) {
        return PADL(field_text(r, "NUMBAN"), 3, '0') == number;
      })) {
    // A refused write (told by it) keeps the cursor in the cell.
    if (!edit.write("NOM_BANCO", Value(LEFT(t.get("NOMEBAN").as_text(), 30))) ||
        !edit.write("PAIS_CTA", Value("BR ")))
      return false;
    edit.value = Value(number);
    return true;
  }
  put_value(var::QUALHLP, Value("NRO_BANCO"));
  put_value(var::CL_AREA, Value(banks.caller()));
  GERAL2();  // the pick reaches the row through the look-up; read back below
  // The cell takes what the row now holds, so without a pick the number typed gives way to the
  // stored one.
  edit.value = edit.row("NRO_BANCO");
  return true;
}

void MUDARURAL(int where) {
  // The modes go round: 0 to 1, 1 to 2, 2 to 0. Mode 2 is therefore reached from "Só Totais",
  // which is when typed totals give way to daily postings and the warning is due.
  const int mode = (int_value(var::TIPO_LANCA) + 1) % 3;
  put_value(var::TIPO_LANCA, Value(mode));
  if (mode == 2)
    inform({box("Aviso! Ao mudar para LCDPR ou L.CAIXA os valores digitados"),
            box("em SÓ TOTAIS serão substituidos pelos lançados dia a dia."),
            box("Se estivem em branco irá apagar o que foi digitado!")});
  // Indexed by mode, and of equal width so that a new label covers the old one.
  static const char* const kLabels[] = {" L.Caixa  ", "Só Totais ", "  LCDPR   "};
  ESCRLCOL(3, where == 1 ? 1 : 2, where == 1 ? 55 : 2, cp850(kLabels[mode]));
}

void MARCA_NEG() {
  // Must run before MES_NEG is read, so that the marks are those of the present figures.
  const bool any = VE_DESPESAS();
  const Value marks = named_value(var::MES_NEG);
  // The legend and the marks follow the months as they are now: a month that no longer
  // spends more than it receives loses its mark.
  ESCRLCOL(3, 22, 2, any ? "* indica despesa maior que receita" : SPACE(34));
  for (int month = 1; month <= 12; ++month) {
    // A missing array, one shorter than the month, or an entry that is not logical counts as
    // unmarked. January is entry 0 and goes to row 5.
    const bool marked = marks.is_array() && marks.as_array()->size() >= std::size_t(month) &&
                        (*marks.as_array())[std::size_t(month - 1)].is_logical() &&
                        (*marks.as_array())[std::size_t(month - 1)].as_logical();
    ESCRLCOL(3, 4 + month, 10, marked ? "*" : " ");
  }
}

// Rebuilds the living expenses from the assets: empties the table, collects a monthly cost from
// the assets' current values, then adds a row for those whose code has an expense text in the
// catalogue.
bool BUSCA_DESP() {
  dbf::Workspace& ws = work_areas();
  dbf::Table* assets = ws.at(copy_area(table::assets));
  dbf::Table* expenses = ws.at(copy_area(table::living_expenses));
  if (assets == nullptr || expenses == nullptr) return false;
  for (expenses->go_top(); !expenses->eof(); expenses->skip())
    if (!expenses->deleted() && !expenses->delete_row()) {
      // The first row that cannot be deleted ends the rebuilding, with the table's error shown.
      show_failure(expenses->error());
      return false;
    }
  struct Expense {
    std::string description;
    std::string group_code;
    double monthly = 0;
  };
  std::vector<Expense> found;
  // The scan moves the assets' pointer, so the user's row is remembered and restored after it.
  const std::int64_t at = assets->recno();
  assets->go_top();
  while (!assets->eof()) {
    Expense e;
    e.description = LEFT(assets->get("I7_2").as_text(), 25);
    const int item = static_cast<int>(assets->get("I7_1").as_number());
    // Group and code are joined to match GRUBEM in the catalogue: "01" and "11" give "0111".
    e.group_code = field_text(*assets, "GRPO") + field_text(*assets, "CODB");
    // The item's rows: the last group and code given, and the first current value.
    while (!assets->eof()) {
      const int this_item = static_cast<int>(assets->get("I7_1").as_number());
      // A row numbered 0 continues the item above it; another number starts the next item. The
      // first row read here matches its own number, so the outer loop moves on at least one row at
      // a time.
      if (this_item != item && this_item != 0) break;
      const std::string g = field_text(*assets, "GRPO");
      const std::string c = field_text(*assets, "CODB");
      // Replaced just when both parts are given, so a continuation row with blanks keeps the code
      // already found.
      if (!g.empty() && !c.empty()) e.group_code = g + c;
      const double value = assets->get("I7_4").as_number();
      // Moves on before the test, so that after the break the outer loop starts on the next row;
      // the value was read beforehand for that reason.
      assets->skip();
      if (value != 0) {
        // The monthly cost is the value divided by 120: 120,000 gives 1,000.
        e.monthly = value / 120;
        break;
      }
    }
    if (e.monthly != 0) found.push_back(e);
  }
  assets->go_to(at);
  if (!found.empty()) {
    CatalogueTable codes(table::asset_codes, CatalogueTable::keep_if_open);
    if (!codes.ok()) return false;
    dbf::Table& t = codes.table();
    for (const Expense& e : found) {
      // An item whose code is not in the catalogue, or whose catalogue row has no DESPBEM text,
      // yields no expense and the others go on.
      if (!find_row(t,
                    [&](const dbf::Table& r) { return field_text(r, "GRUBEM") == e.group_code; }))
        continue;
      const std::string text = field_text(t, "DESPBEM");
      if (text.empty()) continue;
      if (!append_filled(*expenses, {{"CPF", Value(text_value(var::CPF))},
                                     {"CODDESP", t.get("CODBEM")},
                                     {"DESCRITEM", Value(e.description)},
                                     {"DESCDESP", Value(text)},
                                     {"VALODESP", Value(e.monthly)}}))
        return false;
    }
  }
  // Leaves the table on its first row rather than on the last one added.
  expenses->go_top();
  return true;
}

}  // namespace kv
