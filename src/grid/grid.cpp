// EDITA: the way into every grid screen. It takes the screen's definition from the
// catalogue, fills the program-wide values the editor, the cell rules and the totals read
// (OPC, TABCAMPO, TABCPOIN, TABMASC, TABDESC, N_CAM, ULT_POS), selects the table and its
// filter, opens the window and runs the table grid or the array grid.
#include "grid/grid.h"

#include <optional>
#include <string>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "grid/catalogue.h"
#include "grid/cl5browse.h"
#include "grid/mbrowse.h"
#include "grid/rows.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/frames.h"
#include "storage/catalogue.h"
#include "sys/path.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

#include "fields/notices.h"
#include "fields/rules.h"
#include "grid/screenlists.h"
#include "rt/names.h"
#include "screens/gridopener.h"
#include "screens/repaint.h"
#include "screens/templates.h"
#include "storage/tables.h"

namespace kv {
namespace {

void not_built(int screen, int variant) {
  std::string what = "a tela de edição " + std::to_string(screen);
  if (variant != 0) what += "/" + std::to_string(variant);
  AVISOSN(cp1252("Opção ainda não disponível nesta versão: ") + cp1252(what), AV_INFO);
  put_value(var::ULTTECLA, Value(K_ESC));
}

// "dd/mm/yyyy" and the weekday's name, as the agenda's heading shows the day.
std::string day_and_weekday(Date day) {
  static constexpr const char* kDays[] = {"Domingo",      "Segunda feira", "Terca feira",
                                          "Quarta feira", "Quinta feira",  "Sexta feira",
                                          "Sabado"};
  if (day.empty()) return DTOC(day);
  return DTOC(day) + " " + kDays[DOW(day) - 1];
}

grid::GridContext context() {
  grid::GridContext cx;
  cx.final_estate = text_value(var::DECFINAL) == "S";
  cx.departure = text_value(var::DECSAIDA) == "S";
  cx.year_before = text_value(var::CANOANTES, "22");
  cx.base_year = text_value(var::CANOANTER, "23");
  cx.holder = text_value(var::I1_11, "S") != "N";
  cx.year = text_value(var::CANOATUAL, "24");
  cx.menu_code = int_value(var::OPCAO_1, 11);
  cx.page_option = int_value(var::OPCIR_1);
  cx.gain_kind = int_value(var::TIPO_BEM, 1);
  cx.shares = int_value(var::CODNATUR) == 1;
  cx.participation = int_value(var::TIPOPART);
  cx.asset_in_brazil = text_value(var::BEMBRASIL, "S") != "N";
  cx.brokerage = number_value(var::VAL_CORR);
  cx.brokerage_used = number_value(var::CORR_ANTE);
  cx.reinvested = number_value(var::VAL_PARTE);
  cx.reinvested_used = number_value(var::APLI_ANTE);
  cx.day_trade = RTRIM(text_value(var::DAY_TRADE));
  cx.rural_brazil = text_value(var::CATVATUAL, "S") != "N";
  cx.rural_entry = int_value(var::TIPO_LANCA);
  cx.revenue = text_value("TIPOCR", "C") == "C";
  cx.expense_name = text_value("NOMDESP");
  cx.agenda_user = ALLTRIM(text_value(var::NOMEAG));
  cx.agenda_day = day_and_weekday(date_value(var::DATCALEN));
  return cx;
}

// The grid's window: a framed box for the kinds 1 and 6, the page's own frame for kind 0.
// What the grid covered is put back when it ends, so the screen it was opened from shows
// again as it was.
class WindowBox {
 public:
  explicit WindowBox(const grid::GridWindow& w) {
    term::Terminal& t = toolkit_terminal();
    const term::Rect rect{w.top, w.left, w.bottom, w.right};
    // A grid drawn without its key loop (SO_MOS 0) stays on screen beside the grid that
    // runs next, so what it covers is not given back.
    keep_ = int_value(var::SO_MOS, 1) == 0;
    if (!keep_) saved_ = t.save(rect);
    if (w.kind == 0) return;
    const int attr =
        term::color_attribute(text_value(w.kind == 6 ? "COR_TEL2" : "COR_TEL1", "W+/B"));
    t.box(rect, std::string(BOX_SINGLE) + " ", attr);
  }
  ~WindowBox() {
    if (!keep_) toolkit_terminal().restore(saved_);
  }

 private:
  term::Saved saved_{};
  bool keep_ = false;
};

// The heirs list of a final estate declaration may start from the dependants.
bool prepare_heirs(dbf::Table& persons) {
  if (text_value(var::DECFINAL) != "S") {
    error_box(cp1252("Preenchimento de Herdeiros só em declaracao Final"));
    return false;
  }
  persons.clear_filter();
  std::vector<std::int64_t> dependants;
  for (std::int64_t r : grid::visible_rows(persons)) {
    persons.go_to(r);
    if (persons.get("CODIDEPEN").as_number() < grid::kFirstAlimonyCode) dependants.push_back(r);
  }
  if (!dependants.empty() && ask({cp1252("Deseja transformar os dependentes em Herdeiros?"),
                                  cp1252("Isso só deve ser feito se nenhum deles tenha os"),
                                  cp1252("rendimentos declarados")})) {
    for (std::int64_t r : dependants) {
      persons.go_to(r);
      const std::string cpf = persons.get("CPFDEPEN").as_text();
      const bool locked = persons.lock_row();
      if (!locked) show_failure(persons.error());
      if (!locked ||
          !write_row(persons, {{"CODIDEPEN", Value(grid::kHeirCode)},
                               {"CPFHERDE", Value(TRANSFORM(Value(cpf), "@R 999.999.999-99"))}})) {
        persons.unlock();
        return false;
      }
    }
    persons.unlock();
  }
  return true;
}

// The bank accounts of the rural activity always start with the cash account, code 0.
// False (shown) when it could not be written.
bool open_cash_account(dbf::Table& accounts) {
  accounts.go_top();
  if (!accounts.eof()) return true;
  const bool written =
      append_filled(accounts, dbf::RowWrite({{"CPF", Value(text_value(var::CPF))},
                                             {"ATV_BRASIL", Value(text_value(var::CATVATUAL, "S"))},
                                             {"COD_CONTA", Value(0)},
                                             {"NRO_BANCO", Value("000")},
                                             {"NOM_BANCO", Value("Dinheiro")},
                                             {"NRO_AGENC", Value(0)},
                                             {"NRO_CONTA", Value(0)},
                                             {"PAIS_CTA", Value("BR")}},
                                            dbf::RowWrite::Absent::pass_over));
  accounts.go_top();
  return written;
}

// The dated cash-book entries start on the first entry of the month, else on the last one.
void start_on_month(dbf::Table& entries, int month) {
  for (entries.go_top(); !entries.eof(); entries.skip(1)) {
    const Value d = entries.get("DT_LC");
    if (d.is_date() && !d.as_date().empty() && MONTH(d.as_date()) == month) return;
  }
  entries.go_bottom();
}

// The one total of a carnê-leão column: created with its name when the column has none.
// False (shown) when it could not be written.
bool ensure_month_total(dbf::Table& income, const grid::GridScreen& s) {
  const std::string& name = s.total_name;
  put_value("CNOMINI", Value(name));
  income.go_top();
  if (!income.eof()) return true;
  dbf::RowWrite values({{"I1_2", Value(name)},
                        {"CPF", Value(text_value(var::CPF))},
                        {"I1_11", Value(text_value(var::I1_11, "S"))},
                        {"I1_1", Value(s.kind)}},
                       dbf::RowWrite::Absent::pass_over);
  if (text_value(var::I1_11, "S") == "N") values.set("I1_8", Value(text_value(var::CPFDEPEN)));
  const bool written = append_filled(income, values);
  income.go_top();
  return written;
}

// The instalments of a property in date order, in the order file of their working copy
// (its name carries the terminal number).
void order_instalments(dbf::Table& instalments) {
  if (!open_declaration()) return;
  const std::string bag = order_file(20);
  if (bag.empty()) return;
  if (!instalments.create_order(bag, "str(referen,4)+dtos(DATPARCE)"))
    show_failure(instalments.error());
  instalments.go_top();
}

// The folder list starts on the selected folder; with none selected the last one is.
void mark_current_folder(dbf::Table& folders) {
  for (folders.go_top(); !folders.eof(); folders.skip(1))
    if (folders.get("SELEC").as_text() == "S") return;
  folders.go_bottom();
  if (folders.eof()) return;
  if (folders.lock_row() && folders.put("SELEC", Value("S"))) folders.unlock();
}

// The carnê-leão totals on row 21 of the page: the dependant's one, or the holder's
// social security, alimony and dependants.
void paint_carne_totals() {
  const int nt = int_value(var::NT);
  const int top = list_number(var::ALJ, nt) + 21, left = list_number(var::ACJ, nt);
  term::Terminal& t = toolkit_terminal();
  auto paint = [&](int col, const char* name) {
    t.write(top, left + col, TRANSFORM(named_value(name, Value(0.0)), "@EZ 999,999.99"));
  };
  if (text_value(var::I1_11, "S") == "N") {
    paint(13, "CARNEDEPEN");
  } else {
    paint(13, "CARNEINSS");
    paint(32, "PENSAOM");
    paint(56, "NTOTDEP");
  }
}

// The totals once the grid has ended: the income's and the carnê-leão's, painted.
void totals_after(const grid::GridScreen& s) {
  if (!open_declaration()) return;
  switch (s.totals) {
    case grid::Totals::legal_income: show_notices(recompute(Change::income_totals)); break;
    case grid::Totals::accumulated: {
      const Recomputed recomputed = recompute(Change::income_totals);
      repaint_totals(Repaint::income, int_value(var::TELA));
      show_notices(recomputed);
      break;
    }
    case grid::Totals::carne_leao: {
      const Recomputed recomputed = recompute(Change::income_totals);
      paint_carne_totals();
      show_notices(recomputed);
      break;
    }
    case grid::Totals::assets:
    case grid::Totals::debts:
    case grid::Totals::rural_assets:
    case grid::Totals::rural_debts:
    case grid::Totals::none: break;
  }
}

// What the screen's entry asks for before the grid opens; false when it must not open.
bool prepare(const grid::GridScreen& s, dbf::Table& table) {
  switch (s.preparation) {
    case grid::Preparation::heirs: return prepare_heirs(table);
    case grid::Preparation::cash_account:
      if (!open_cash_account(table)) return false;
      break;
    case grid::Preparation::month_start: start_on_month(table, int_value("POSVERMAT", 1)); break;
    case grid::Preparation::month_total:
      if (!ensure_month_total(table, s)) return false;
      break;
    case grid::Preparation::losses: FCALPOUPA(1, table); break;
    case grid::Preparation::instalments: order_instalments(table); break;
    case grid::Preparation::folders: mark_current_folder(table); break;
    case grid::Preparation::upkeep:
      // The monthly upkeep of the assets starts from the assets themselves when none is
      // kept yet, inside the frame that tells what the list is for.
      if (grid::visible_rows(table).empty() && !BUSCA_DESP()) return false;
      MTELA5(6);
      break;
    case grid::Preparation::none: break;
  }
  return true;
}

// The status bar tells a grid's keys while it runs: the screen's own status line, or its
// numbered help line (the rural ones on the rural screens). The own line is cleared when
// the grid ends; a help line gives back what the bar said before (the page's or the
// calling grid's keys).
class GridHelp {
 public:
  explicit GridHelp(const grid::GridScreen& s) : own_(!s.status_line.empty()) {
    if (own_) {
      MENS(0, cp1252(s.status_line));
      return;
    }
    if (s.help_line <= 0) return;
    if (const std::shared_ptr<LStatusBar> bar = OSB(); bar && !bar->aPart().empty())
      before_ = bar->aPart().front()->uText();
    if (s.rural_rows)
      MRODAPER(s.help_line);
    else
      MRODAPE(s.help_line);
  }
  ~GridHelp() {
    if (own_)
      MENS(0);
    else if (before_.is_text())
      MENS(0, MessageText(before_.as_text()));
  }
  GridHelp(const GridHelp&) = delete;
  GridHelp& operator=(const GridHelp&) = delete;

 private:
  bool own_;
  Value before_;
};

// The dialog window a screen opens first when its entry has a title (none for "").
class DialogWindow {
 public:
  DialogWindow(const std::string& title, const grid::GridWindow& w) {
    if (!title.empty())
      opened_ = toolkit_terminal().open_window(title, {w.top, w.left, w.bottom, w.right}) > 0;
  }
  ~DialogWindow() {
    if (opened_) toolkit_terminal().close_window();
  }
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

 private:
  bool opened_ = false;
};

// The array screens: the matrix named on the entry, in the grid's window.
GridEnd run_matrix(const grid::GridScreen& s) {
  const ArrayRef matrix = array_value(s.matrix);
  if (!matrix) {
    not_built(s.code, s.variant);
    return protocol_end();
  }
  GridHelp help(s);
  DialogWindow dialog(cp1252(s.dialog_title), s.window);
  WindowBox box(s.window);
  return MBROWSE(matrix, s, EDITA);
}

// The grid in its window, in a dialog when the entry has a title (or lists the findings
// of a taxpayer from outside his declaration: titled with who he is).
GridEnd run_in_window(const grid::GridScreen& s, dbf::Table& table) {
  grid::GridScreen shown = s;
  std::string title = cp1252(s.dialog_title);
  if (s.taxpayer_dialog) {
    const std::string cpf = text_value("CCPF", text_value(var::CPF));
    const std::string name = text_value("NOME1", text_value(var::NOMECONTR));
    shown.window = {2, 2, 16, 78, 6};
    title = cp1252("Pendências do CPf ") + TRANSFORM(Value(cpf), "@R 999.999.999-99") + " " +
            cp850_to_cp1252(RTRIM(name));
  }
  GridHelp help(s);
  DialogWindow dialog(title, shown.window);
  WindowBox box(shown.window);
  return CL5BROWSE(shown, table, default_tables(), EDITA);
}

// The screen's grid in its window; how it ended. A grid that does not open leaves the
// page protocol as it stood, with Esc as its key when it was refused.
GridEnd run_screen(const grid::GridScreen& s) {
  publish_screen(s);
  if (s.array) return run_matrix(s);
  if (s.closed) return protocol_end();  // the rural postings in the totals-only entry mode
  // Screens over "the current table" take the one the caller selected; an office table
  // that is not open is opened for the time of the grid.
  dbf::Table* table = s.table == 0 ? work_areas().current() : default_tables()(s.table);
  std::optional<CatalogueTable> opened;
  if (table == nullptr && s.table >= 42) {
    opened.emplace(s.table);
    if (*opened) table = &**opened;
  }
  if (!table) {
    error_box(cp1252("Tabela da tela não está aberta: ") + std::to_string(s.table));
    put_value(var::ULTTECLA, Value(K_ESC));
    return protocol_end();
  }
  if (!s.kind.empty()) put_value(var::I1_1, Value(s.kind));
  if (!prepare(s, *table)) {
    put_value(var::ULTTECLA, Value(K_ESC));
    return protocol_end();
  }
  if (!s.filter.empty() && !table->set_filter(s.filter)) {
    show_failure(table->error());
    return protocol_end();
  }
  screen_totals(s);
  const GridEnd end = run_in_window(s, *table);
  if (s.preparation == grid::Preparation::upkeep) FECHAJAN(4);
  if (s.clear_filter_after) table->clear_filter();
  if (!table->commit()) show_failure(table->error());
  totals_after(s);
  put_value(var::TAM_OLD, Value(0));
  return end;
}

}  // namespace

void MASCBENS() {
  work_areas().select(copy_area(table::rural_assets));
  const std::optional<grid::GridScreen> s = grid::grid_screen(35, 0, context());
  if (!s) return;
  publish_screen(*s);
  // The totals row under the rural assets: the two year columns summed.
  std::vector<std::string> totals(std::size_t(s->n_cam), std::string());
  if (totals.size() >= 5) {
    totals[3] = TRANSFORM(named_value(var::NTOTANT, Value(0.0)), s->columns[3].picture);
    totals[4] = TRANSFORM(named_value(var::NTOTBASE, Value(0.0)), s->columns[4].picture);
  }
  put_value("ARURB", text_list(totals));
}

namespace {
// A grid opened from inside a form (a field's rule, a hot key of the form) ends by the page
// protocol, but the page is the form's. The grid's Esc closed only the grid: the form goes
// on, and no later end of the form reads as an Esc on the page. A page key pressed in the
// grid, or a leave request, ends the form too, so the page loop follows it at once. The
// form's page reads the end in the page protocol; the grid's caller gets it back.
GridEnd follow_end_inside_form(GridEnd end) {
  if (GETACTIVE() == nullptr || !end.page_chosen) return end;
  if (end.key == K_ESC && !flag_value(var::LSAI)) {
    put_value(var::TECLAMUDA, Value(false));
    put_value(var::ULTTECLA, Value(0));
    return GridEnd{};
  }
  READKILL();
  return end;
}
}  // namespace

GridEnd EDITA(int screen, int variant) { return edit_titled_grid(screen, variant, {}); }

GridEnd edit_titled_grid(int screen, int variant, std::string_view title) {
  put_value("M_CPFDEPEN", Value(std::string(11, ' ')));
  put_value(var::LASTECLA, Value(0));
  term::Terminal& t = toolkit_terminal();
  // The monthly-values converter is not bound while a grid is open.
  const term::HotKey alt_u = t.set_key(K_ALT_U, {});
  std::optional<grid::GridScreen> s = grid::grid_screen(screen, variant, context());
  if (s && !title.empty()) s->dialog_title = std::string(title);
  GridEnd end;
  if (s) {
    end = follow_end_inside_form(run_screen(*s));
  } else {
    not_built(screen, variant);
    end = protocol_end();
  }
  t.set_key(K_ALT_U, alt_u);
  return end;
}

void draw_grid(int screen, int variant) {
  put_value(var::SO_MOS, Value(0));
  EDITA(screen, variant);
  put_value(var::SO_MOS, Value(1));
}

}  // namespace kv
