// Pages 1 and 2: the income from legal entities walked option by option, and the monthly
// income from individuals and abroad of the holder or of one dependant, loaded from the
// person's carnê-leão row into the month grid and stored back as numbers.
#include "pages/income.h"

#include <string>
#include <vector>

#include "dbf/row_write.h"
#include "dbf/table.h"
#include "fields/notices.h"
#include "grid/grid.h"
#include "pages/bodies.h"
#include "pages/rows.h"
#include "rt/money.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/templates.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "term/keys.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/lightbar.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

using page::last_key;
using page::leaving;
using page::option;
using page::page_key_used;
using page::set_last_key;

constexpr std::string_view kMonthAmount = "@Ez 9999,999.99";
constexpr std::string_view kCpfPicture = "@R 999.999.999-99";

int pj_screen(int opt) { return opt == 11 ? 1 : opt == 13 ? 2 : 20; }

Declaration* decl() { return open_declaration(); }

struct Person {
  std::string cpf;  // digits
  std::string name;
};

// The dependants the month grid is offered for (code below 98).
std::vector<Person> dependants() {
  std::vector<Person> out;
  dbf::Table* t = decl() ? decl()->copy(table::dependants) : nullptr;
  if (t == nullptr) return out;
  for (t->go_top(); !t->eof(); t->skip(1))
    if (t->get("CODIDEPEN").as_number() < kFirstNonDependantCode)
      out.push_back(
          {cpf_digits(t->get("CPFDEPEN").as_text()), TRIM(t->get("NOMEDEPEN").as_text())});
  return out;
}

// The dependant chosen in a list at row 3, column 16; nullptr on Esc.
const Person* choose_from(const std::vector<Person>& people) {
  if (people.empty()) return nullptr;
  const int rows = static_cast<int>(people.size());
  DEFINEJAN(4, role_attribute(var::COR_TEL1), role_attribute(var::COR_TEL2),
            role_attribute(var::COR_TEL2), 3, 16, 3 + rows - 1, 16 + 30, SLOT_BOX);
  ABREJAN(4);
  std::string text;
  for (const Person& p : people) text += PADR(" " + TRANSFORM(Value(p.cpf), kCpfPicture), 29);
  ESCRJAN(4, text);
  put_value(var::POSVER, Value(1));
  const int chosen = ESC_OPCAO(4, rows, 16, 29, 0, 1);
  return chosen >= 1 ? &people[static_cast<std::size_t>(chosen - 1)] : nullptr;
}

// The person's row of the carnê-leão months (holder: blank CPFDEPEN), appended when
// missing; nullptr when the copy is not open or the new row could not be written (the
// error box has said why).
dbf::Table* person_row(const std::string& dependant_cpf) {
  dbf::Table* t = decl() ? decl()->copy(table::carne_leao_months) : nullptr;
  if (t == nullptr) return nullptr;
  for (t->go_top(); !t->eof(); t->skip(1))
    if (cpf_digits(t->get("CPFDEPEN").as_text()) == dependant_cpf) return t;
  dbf::RowWrite person{{"CPF", Value(decl()->cpf())}};
  if (!dependant_cpf.empty()) person.set("CPFDEPEN", Value(dependant_cpf));
  return append_filled(*t, person, dbf::Commit::now) ? t : nullptr;
}

std::string month_name(int month) {
  constexpr std::string_view kNames[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                         "Maio",     "Junho",     "Julho",    "Agosto",
                                         "Setembro", "Outubro",   "Novembro", "Dezembro"};
  return month >= 1 && month <= 12 ? cp850(kNames[month - 1]) : std::string();
}

Value& grid_cell(Value& grid, int month, int column) {
  return (*(*grid.as_array())[static_cast<std::size_t>(month - 1)]
               .as_array())[static_cast<std::size_t>(column - 1)];
}

}  // namespace

bool choose_dependant(std::string& cpf, std::string& name) {
  const std::vector<Person> people = dependants();
  const Person* chosen = choose_from(people);
  if (chosen == nullptr) return false;
  cpf = chosen->cpf;
  name = chosen->name;
  return true;
}

void JANPJUR(int index) {
  TemplateContext ctx = template_context();
  PageTemplate tpl = page_template(1, ctx);
  draw_template(tpl);
  put_item(var::ALJ, index, Value(tpl.top));
  put_item(var::ACJ, index, Value(tpl.left));
}

void JANPFIS(int page) {
  TemplateContext ctx = template_context();
  draw_template(page_template(2, ctx));
  put_item(var::ALJ, page, Value(1));
  put_item(var::ACJ, page, Value(0));
}

void RENDPJ() {
  const bool with_dependants = int_value(var::QTD_DEP) > 0;
  int opt = option() >= 11 && option() <= 14 ? option() : 11;
  for (;;) {
    put_value(var::OPCIR_1, Value(opt));
    if (int_value(var::TELANT) != 1) JANPJUR(opt >= 13 ? 2 : 1);
    put_value(var::TELANT, Value(0));
    set_last_key(0);
    const GridEnd end = EDITA(pj_screen(opt));
    if (leaving()) break;
    const int key = end.key;
    if (key == K_ESC || end.page_chosen) break;
    int next = opt;
    if (key == K_TAB && opt < 14)
      next = opt + 1;
    else if (key == K_SH_TAB && opt > 11)
      next = opt - 1;
    else
      break;
    // Without dependants their two options are passed over in the direction of the key.
    if (!with_dependants && (next == 13 || next == 14)) {
      if (key == K_TAB) break;
      next = 12;
    }
    opt = next;
  }
  if (!flag_value(var::JA_CALC)) {
    show_notices(recompute(Change::income_totals));
    put_value(var::TAM_OLD, Value(0));
  }
}

void load_month_grid() {
  Array rows;
  for (int m = 1; m <= 13; ++m) {
    Array row;
    row.emplace_back(m == 13 ? std::string("Totais") : month_name(m));
    for (int c = 1; c <= 7; ++c) {
      const double v = number_value(family_name("I2_", std::to_string(c), m));
      row.emplace_back(v == 0 ? std::string(11, ' ') : TRANSFORM(Value(v), kMonthAmount));
    }
    row.emplace_back(std::string(11, ' '));
    rows.push_back(Value::array(std::move(row)));
  }
  put_value(var::REC_MENSAL, Value::array(std::move(rows)));
}

void store_month_grid() {
  Value grid = named_value(var::REC_MENSAL);
  if (!grid.is_array()) return;
  for (int m = 1; m <= 13; ++m)
    for (int c = 1; c <= 7; ++c)
      put_value(family_name("I2_", std::to_string(c), m),
                Value(CAR_TO_VAL(grid_cell(grid, m, c + 1))));
}

void MOS_RESPF() {
  term::Terminal& t = toolkit_terminal();
  const std::string kind = TRIM(text_value(var::TIPO_PF));
  const double income = number_value(TRIM(text_value(var::I1_11)) == "N" ? "I13_04" : "I13_03");
  const std::pair<std::string_view, int> columns[] = {{"T", 9}, {"A", 29}, {"O", 48}};
  bool known = false;
  for (const auto& [k, col] : columns) known |= kind == k;
  if (!known) return;
  for (const auto& [k, col] : columns)
    t.write(23, col, TRANSFORM(Value(kind == k ? income : 0.0), kMonthAmount));
}

void RENDPF(int page) {
  term::Terminal& t = toolkit_terminal();
  std::string dependant;
  if (option() == 22) {
    put_value(var::I1_11, Value("N"));
    std::string name;
    if (!choose_dependant(dependant, name)) {
      put_value(var::TECLAMUDA, Value(true));
      return;
    }
    JANPFIS(page);
    const int top = page::origin_row(page);
    t.write(top + 1, 16, TRANSFORM(Value(dependant), kCpfPicture));
    t.write(top + 1, 31, LEFT(cp850(name), 40));
    put_value("I1_8", Value(dependant));
    put_value(var::CPFDEPEN, Value(dependant));
  } else {
    put_value(var::I1_11, Value("S"));
  }
  dbf::Table* row = person_row(dependant);
  if (row == nullptr) return;
  // The person's months become the values the grid shows.
  for (int m = 1; m <= 13; ++m)
    for (int c = 1; c <= 7; ++c) {
      const std::string name = family_name("I2_", std::to_string(c), m);
      put_value(name, row->get(name));
    }
  load_month_grid();
  const int top = page::origin_row(page);
  page::show(top + 21, 13, dependant.empty() ? "CARNEINSS" : "CARNEDEPEN", "@EZ 999,999.99");
  const int mode = int_value(var::CAL_AUTO, 1);
  if (dependant.empty() && (mode == 1 || mode == 3))
    page::show(top + 21, 32, "PENSAOM", "@EZ 999,999.99");
  show_notices(recompute(Change::income_totals));
  if (TRIM(text_value(var::TIPO_PF)).empty()) put_value(var::TIPO_PF, Value("O"));
  if (mode == 2 || mode == 4) MOS_RESPF();
  // The kind of the typed totals is asked as the month grid is left for the page's next
  // field (Tab, Shift+Tab) or left with Esc; a page key (F7 for the summary, ...) goes
  // straight to its page.
  const int left_with = EDITA(16).key;
  const bool to_kind = left_with == K_TAB || left_with == K_SH_TAB || left_with == K_ESC;
  if (option() == 21 && (mode == 2 || mode == 4) && !leaving() && to_kind) {
    // The months stay on the page while their kind is asked under them.
    draw_grid(16);
    GetList gets{Get::variable(top + 23, 5, "TIPO_PF", "@!")};
    READ(gets);
  }
  // The numbers are what the declaration keeps: back from the grid into the values and
  // the person's row.
  store_month_grid();
  row = person_row(dependant);
  if (row != nullptr && row->lock_row()) {
    // Every month column the copy has (a column it lacks is passed over).
    dbf::RowWrite months(dbf::RowWrite::Absent::pass_over);
    for (int m = 1; m <= 13; ++m)
      for (int c = 1; c <= 7; ++c) {
        const std::string name = family_name("I2_", std::to_string(c), m);
        months.set(name, named_value(name, Value(0)));
      }
    const bool written = write_row(*row, months, dbf::Commit::now);
    row->unlock();
    // A refused write has been shown; the totals are not recomputed over a row that did
    // not take the months.
    if (!written) return;
  }
  show_notices(recompute(Change::income_totals));
}

}  // namespace kv
