// What the table grid opens over its current row besides the cell input: the detail form
// of an income line (Alt+=), the office look-up lists (Alt+F1, Alt+F4, Alt+B), a
// property's instalments and data (Alt+P, Alt+Q), the folder handed to a folder form
// (Enter), and the mouse (HANDLEMOUSE).
#include <algorithm>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/assetdata.h"
#include "fields/forms.h"
#include "fields/links.h"
#include "fields/rules.h"
#include "grid/carne.h"
#include "grid/cl5browse.h"
#include "grid/screenlists.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/frames.h"
#include "screens/panels.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"
#include "workspace/deskhooks.h"

namespace kv {
namespace {

constexpr std::string_view kAmount = "@Ez 999,999,999.99";
// The detail form of an income line is frame 1 of the auxiliary frames, in slot 4.
constexpr int kDetailSlot = 4;
constexpr int kIncomeArea = copy_area(table::income);
constexpr int kAssetArea = copy_area(table::assets);

// One input of the detail form, at a row and column from the frame's origin.
struct DetailInput {
  int row;
  int col;
  const char* field;
  std::string_view picture = kAmount;
  std::function<bool(Get&)> valid = {};
  std::function<bool(Get&)> when = {};
};

// A CPF-or-CNPJ input: punctuated and checked.
bool document_rule(Get& g) {
  if (!CPFCGC1("M->I1_3", false)) return false;
  g.update_buffer();
  return true;
}

bool dependant_rule(Get&) { return VERCPFDEPE("M->I1_8"); }

// The inputs of the legal-entity income form; a dependant's rows also take his CPF.
std::vector<DetailInput> income_inputs(bool dependant_cpf) {
  // A taxable amount and a serious-illness amount go on separate lines: each warns when
  // the other one is already on the row.
  auto illness = [](Get& g) {
    const Value v = g.edited_value();
    if (v.is_number() && v.as_number() != 0) AVI_MOL(number_value("I1_18"), 1);
    return true;
  };
  auto taxable = [](Get& g) {
    const Value v = g.edited_value();
    if (v.is_number() && v.as_number() != 0) AVI_MOL(number_value("I1_4"), 2);
    return true;
  };
  std::vector<DetailInput> in = {{1, 17, "I1_4", kAmount, illness},
                                 {1, 48, "I1_6"},
                                 {2, 17, "I1_5"},
                                 {2, 44, "I1_3", "@s18", document_rule},
                                 {3, 17, "I1_7"},
                                 {3, 48, "I1_39"},
                                 {5, 17, "I1_29"},
                                 {5, 48, "I1_30"},
                                 {6, 17, "I1_15"},
                                 {7, 17, "I1_18", kAmount, taxable},
                                 {7, 48, "I1_16"},
                                 {8, 17, "I1_23"},
                                 {8, 48, "I1_31"},
                                 {9, 17, "I1_24"},
                                 {9, 48, "I1_13"},
                                 {10, 17, "I1_14"},
                                 {10, 48, "I1_26"},
                                 {11, 17, "I1_27"},
                                 {11, 48, "I1_28"},
                                 {12, 17, "I1_9"},
                                 {12, 48, "I1_37"},
                                 {13, 17, "I1_44"},
                                 {14, 17, "I1_19"},
                                 {14, 48, "I1_20"},
                                 {16, 17, "I1_38"},
                                 {16, 48, "I1_32"},
                                 {17, 17, "I1_33"},
                                 {17, 48, "I1_34"},
                                 {18, 17, "I1_35", "@s45"}};
  if (dependant_cpf) in.push_back({19, 17, "I1_8", "@R 999.999.999-99", dependant_rule});
  return in;
}

// The month of receipt of an accumulated-income row, as the tax rule takes it.
std::string receipt_month() { return ALLTRIM(text_value("I1_36")); }

// The computed values of the accumulated-income form: the total taxed and the tax, at the
// origin of the form's frame.
void show_accumulated_tax() {
  const int top = list_number(var::ALJA, 1), left = list_number(var::ACJA, 1);
  term::Terminal& t = toolkit_terminal();
  const int attr = role_attribute("COR_SAY");
  t.write(top + 5, left + 17, TRANSFORM(named_value("I1_25", Value(0.0)), kAmount), attr);
  t.write(top + 7, left + 17, TRANSFORM(named_value("I1_20", Value(0.0)), kAmount), attr);
  // The other taxation named beside the row's, as the rules may have switched it.
  show_other_taxation(text_value("TIPOCR"));
}

// The tax of the row computed again (check 1: months and month required) and shown.
bool accumulated_tax(int check) {
  const bool ok = CALC_RAA(1, check, receipt_month());
  show_accumulated_tax();
  return ok;
}

std::vector<DetailInput> accumulated_inputs() {
  auto tax = [](Get&) { return accumulated_tax(0); };
  auto tax_checked = [](Get&) { return accumulated_tax(1); };
  std::vector<DetailInput> in = {
      {1, 17, "I1_4", kAmount, tax},
      {1, 48, "I1_6", kAmount, tax},
      {2, 17, "I1_5"},
      {2, 44, "I1_3", "@s18", document_rule},
      {3, 17, "I1_12", kAmount, tax},
      // The alimony beneficiary's CPF is asked when there is alimony (or a CPF to correct).
      {3,
       48,
       "I1_22",
       "@R 999.999.999-99",
       {},
       [](Get&) { return number_value("I1_12") != 0 || !ALLTRIM(text_value("I1_22")).empty(); }},
      {4, 17, "I1_17", kAmount, [](Get& g) { return VER_APOSRAA(g.edited_value().as_number(), 1); },
       [](Get&) { return OBSR(number_value(var::I1_17)); }},
      {4, 48, "I1_42"},
      {5, 45, "TIPOCR", "@!", [](Get& g) { return VERAA(g.edited_value().as_text(), 1); }},
      {6, 17, "I1_36", "99"},
      {6, 48, "I1_21", "@Ez 999.9", tax_checked,
       [](Get&) { return ALLTRIM(text_value("TIPOCR")) == "N"; }}};
  if (int_value(var::OPCIR_1) == 14)
    in.push_back({8, 17, "I1_8", "@R 999.999.999-99", dependant_rule});
  return in;
}

void show_exempt_amounts(int top, int left) {
  term::Terminal& t = toolkit_terminal();
  const int attr = role_attribute("COR_SAY");
  t.write(top + 6, left + 48, TRANSFORM(named_value(var::I1_17, Value(0.0)), kAmount), attr);
  t.write(top + 13, left + 48, TRANSFORM(named_value(var::I1_43, Value(0.0)), kAmount), attr);
}

}  // namespace

// ---- the detail form of an income line

bool TableGrid::auxiliary_form() {
  if (table_.eof() || ALLTRIM(table_.get("I1_2").as_text()).empty()) {
    error_box(cp1252("Preencha o nome da fonte pagadora antes de usar esse recurso!"));
    return false;
  }
  const bool accumulated = screen_.accumulated_form;
  const std::vector<DetailInput> inputs =
      accumulated ? accumulated_inputs() : income_inputs(screen_.form_dependant_cpf);
  // The form works over variables of its own holding the row's fields; what the tax rules
  // fill (I1_20, I1_25) and what they read (I1_11) come along.
  std::vector<std::string> names;
  for (const DetailInput& in : inputs) names.emplace_back(in.field);
  for (const char* extra : accumulated ? std::vector<const char*>{"I1_20", "I1_25", "I1_8", "I1_11"}
                                       : std::vector<const char*>{"I1_17", "I1_43"})
    if (std::find(names.begin(), names.end(), extra) == names.end()) names.emplace_back(extra);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [this](const std::string& n) { return table_.field_index(n) < 0; }),
              names.end());
  const bool declaration = open_declaration() != nullptr;
  ScopeFrame scope(RT().vars, "detail form");
  for (const std::string& n : names) RT().vars.declare(n, table_.get(n));
  if (declaration) desk_unbind_page_keys();  // no page key while the form is read
  MTELA1(1, screen_.code);
  const int top = list_number(var::ALJA, 1), left = list_number(var::ACJA, 1);
  GetList gets;
  int start = 1;
  for (const DetailInput& in : inputs) {
    if (table_.field_index(in.field) < 0) continue;
    gets.push_back(
        Get::variable(top + in.row, left + in.col, std::string("M->") + in.field, in.picture));
    if (in.valid) gets.back().valid = in.valid;
    if (in.when) gets.back().when = in.when;
    // The form starts on the input of the grid's column.
    if (current_column().field == in.field) start = int(gets.size());
  }
  if (accumulated) CALC_RAA(1, 1, receipt_month());
  do {
    if (accumulated)
      show_accumulated_tax();
    else
      show_exempt_amounts(top, left);
    display_gets(gets);
    READMODAL(gets, start);
    start = 1;
  } while (LASTKEY() != K_ESC);
  if (!accumulated && number_value(var::I1_17) == 0 && table_.field_index("I1_43") >= 0)
    put_value(var::I1_43, Value(0.0));
  // Whatever was typed stays, as in the cells: every field goes back into the row.
  bool written = table_.lock_row();
  for (const std::string& n : names)
    if (written && !table_.put(n, named_value(n))) written = false;
  if (!written) show_failure(table_.error());
  table_.unlock();
  FECHAJAN(kDetailSlot);
  if (declaration) desk_bind_page_keys();
  refresh_footings();
  browse_->refresh_all();
  return accumulated;
}

// ---- the office look-up lists

namespace {

// Opens the look-up of `field` over the caller's table; the caller's table is selected
// again afterwards.
void look_up(std::string_view field, int caller) {
  dbf::Workspace& ws = work_areas();
  put_value(var::QUALHLP, Value(std::string(field)));
  put_value(var::CL_AREA, Value(caller));
  put_value(var::TEMHLP, Value(true));
  GERAL(0);
  ws.select(caller);
}

}  // namespace

void TableGrid::payer_list() {
  // On the CNPJ column the banks with their CNPJ, else the office list of payers.
  look_up(current_column().field == "I1_3" ? "I1_3" : "AUXFON", kIncomeArea);
  browse_->refresh_all();
}

void TableGrid::payee_list() {
  look_up("AUXPAG", 26);
  browse_->refresh_all();
}

void TableGrid::bank_list() {
  // The rural bank accounts' own list, else the income rows'.
  const bool accounts = screen_.rural_rows;
  const int caller = accounts ? 41 : kIncomeArea;
  dbf::Workspace& ws = work_areas();
  dbf::Table* banks = ws.at(table::banks);
  if (banks == nullptr) {
    if (!ABERTURA(table::banks)) return;
    banks = ws.at(table::banks);
    if (banks == nullptr) return;
  }
  // The list opens where the row's bank would be: by number on the bank number column,
  // else by the name.
  const bool by_number = accounts && current_column().field == "NRO_BANCO";
  const std::string name_field = accounts ? "NOM_BANCO" : "I1_2";
  if (by_number) {
    banks->set_order(1);
    if (!table_.eof()) banks->seek(Value(ALLTRIM(table_.get("NRO_BANCO").as_text())), true);
  } else {
    if (banks->order_count() >= 2) banks->set_order(2);
    if (!table_.eof()) banks->seek(Value(UPPER(ALLTRIM(table_.get(name_field).as_text()))), true);
  }
  if (banks->eof()) banks->go_bottom();
  ws.select(table::banks);
  put_value(var::QUALHLP, Value(current_column().field));
  put_value(var::CL_AREA, Value(table::banks));
  // The list is opened for the user to look and pick; the code it returns is not used here.
  GERAL2();
  ws.select(caller);
  browse_->refresh_all();
}

// ---- properties

namespace {

// The four-digit group and code of an asset row as a number, 101 to 198 for real estate.
int asset_code(const dbf::Table& t) {
  if (t.eof() || t.field_index("GRPO") < 0 || t.field_index("CODB") < 0) return 0;
  return int(VAL(ALLTRIM(t.get("GRPO").as_text()) + ALLTRIM(t.get("CODB").as_text())));
}

bool real_estate_code(int code) { return code >= 101 && code <= 198; }

}  // namespace

void TableGrid::property_instalments() {
  if (!real_estate_code(asset_code(table_))) return;
  if (!ask(cp1252("Deseja lançar parcelas nesse imóvel?"), "Parcelas")) return;
  VEJA_IMOV(1);  // the asset gets its link number when it has none
  put_value(var::REFEREN, table_.get("I7_6"));
  open_sub_grid(sub_grids_, 27);
  publish_screen(screen_);
  work_areas().select(kAssetArea);
  put_value(var::ULTTECLA, Value(0));
  browse_->refresh_all();
}

void TableGrid::property_panel() {
  if (!real_estate_code(asset_code(table_))) {
    inform(
        cp1252("Alt+Q mostra os dados de um imóvel: posicione o cursor sobre um bem "
               "do grupo 01"));
    return;
  }
  // The property's data in the side panel, read and changed there as in the form the code
  // column opens, so that every key typed goes into the panel and none to the grid behind
  // it. False after Esc or a refused write, which the form has told: the grid goes on.
  static_cast<void>(VEJA_IMOV(ALLTRIM(text_value(var::DECFINAL)) == "S" ? 0 : 4));
  browse_->refresh_all();
}

// ---- the folder form

void TableGrid::fill_folder_form() {
  Get* active = GETACTIVE();
  if (active == nullptr || table_.eof() || table_.field_index("DIRETOR") < 0) return;
  const std::string name = memvar_key(active->name);
  if (name != "ORIGEM" && name != "DESTINO") return;
  put_value(name, Value(PADR(RTRIM(table_.get("DIRETOR").as_text()), 80)));
  active->update_buffer();  // shown in its place on the form
}

// ---- the mouse

bool HANDLEMOUSE(Browse& b, const grid::GridScreen& screen, int key, int row, int col) {
  if (key != K_LBUTTONDOWN) return false;
  // The hot spots that switch an entry mode.
  if (screen.rural_spot_mode > 0 && row == screen.rural_spot_row &&
      col >= screen.rural_spot_first && col <= screen.rural_spot_last) {
    MUDARURAL(screen.rural_spot_mode);
    b.refresh_all();
    return false;
  }
  if (screen.carne_leao_heading && row == 3) {
    const int mode = col == 14 ? 1 : col == 34 ? 2 : col == 47 ? 3 : col == 62 ? 4 : 0;
    if (mode > 0) {
      set_fill_mode(mode);
      return true;  // the page is drawn again with the columns of the mode
    }
  }
  if (screen.carne_leao_heading && row == 6 && (col == 66 || col == 78)) {
    const std::vector<std::string> heads = MUDA_LEAO();
    if (b.col_count() >= 7) {
      b.columns()[5].heading = cp850(heads[0]);
      b.columns()[6].heading = cp850(heads[1]);
    }
    b.refresh_all();
    return false;
  }
  // A click on the data: row by row, then column by column, onto the clicked cell.
  int window_row = 0;
  if (!b.data_row_at(row, window_row)) return false;
  while (b.row_pos() < window_row) {
    const int before = b.row_pos();
    b.down();
    b.stabilize();
    if (b.row_pos() == before) break;
  }
  while (b.row_pos() > window_row) {
    const int before = b.row_pos();
    b.up();
    b.stabilize();
    if (b.row_pos() == before) break;
  }
  for (int guard = 0; guard < b.col_count(); ++guard) {
    const int start = b.cell_col(), end = start + b.cell_width() - 1;
    if (col >= start && col <= end) break;
    const int before = b.col();
    if (col < start)
      b.left();
    else
      b.right();
    b.stabilize();
    if (b.col() == before) break;
  }
  return false;
}

}  // namespace kv
