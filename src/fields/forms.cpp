// Row forms opened from grid cells: the exempt retirement of people aged 65 or more and
// the alimony beneficiary's deed and court decision.
#include "fields/forms.h"

#include <optional>

#include <algorithm>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/identification.h"
#include "fields/limits.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/frames.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/brackets.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"
#include "toolkit/uistate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// FormWindow opens and closes this slot by number, so two of its objects alive at once would share
// one window.
constexpr int kFormSlot = 12;
constexpr int kRetirementFrame = 11;  // the retirement values' frame and its slot
constexpr int kRetirementFrameSlot = 5;

// Closes the form's window on every path.
class FormWindow {
 public:
  FormWindow(int top, int left, int bottom, int right) {
    DEFINEJAN(kFormSlot, role_attribute("COR_TEL1"), role_attribute("COR_TEL2"),
              role_attribute("COR_TEL3"), top, left, bottom, right, SLOT_BOX);
    ABREJAN(kFormSlot);
  }
  ~FormWindow() { FECHAJAN(kFormSlot); }
  // A copy would close the slot a second time from its own destructor, so copying is ruled out.
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;
};

}  // namespace

FormField yes_no_answer(FormField field) {
  field.choices = "SN";
  field.refusal = yes_no_refusal();
  return field;
}

// Works in three steps: the row's fields are copied into variables, the inputs edit those
// variables, and the variables are put back into the row. The table itself is not touched until
// the read has ended, so leaving with Esc needs no undo.
bool table_row_form(dbf::Table& table, FormWindowRect w, const std::vector<FormField>& fields,
                    const std::vector<std::string>& kept, bool always_write,
                    const std::function<void()>& after) {
  // The variables belong to this scope, which has to outlive the window block because the write at
  // the end still reads them by name.
  ScopeFrame scope(RT().vars, "row form");
  std::vector<std::string> names;
  // A name the table lacks, or one already taken, is passed over, so a field listed in both fields
  // and kept is declared and written once.
  auto declare = [&](const std::string& name) {
    if (table.field_index(name) < 0 || std::find(names.begin(), names.end(), name) != names.end())
      return;
    names.push_back(name);
    RT().vars.declare(name, table.get(name));
  };
  for (const FormField& f : fields) declare(f.field);
  for (const std::string& name : kept) declare(name);
  bool confirmed = false;
  {
    // Optional because an unframed form draws nothing of its own. The block ends before the write,
    // so the window is already closed when `after` runs or a failure is shown.
    std::optional<FormWindow> window;
    if (w.framed) window.emplace(w.top, w.left, w.bottom, w.right);
    GetList gets;
    for (const FormField& f : fields) {
      // Positions are relative to the window: DATADEPEN at {2, 18} in a window whose top is 6 and
      // left is 0 is asked on row 8, column 18.
      gets.push_back(Get::variable(w.top + f.row, w.left + f.col, "M->" + f.field, f.picture));
      if (f.valid) {
        auto check = f.valid;
        gets.back().valid = [check](Get&) { return check(); };
      }
      if (f.when) {
        auto cond = f.when;
        gets.back().when = [cond](Get&) { return cond(); };
      }
      gets.back().choices = f.choices;
      gets.back().refusal = f.refusal;
    }
    // The row's values show at once, not only when the cursor reaches their field.
    display_gets(gets);
    READ(gets);
    // Only Esc counts as giving up; any other key that ends the read confirms it.
    confirmed = LASTKEY() != K_ESC;
  }
  if (!confirmed && !always_write) return false;
  // Runs while the form's variables still exist and before they are written, so what it changes in
  // them reaches the row too.
  if (after) after();
  // A lock already held on the row is used as it stands, but it is released at the end like one
  // taken here.
  if (!table.row_locked() && !table.lock_row()) {
    show_failure(table.error());
    return false;
  }
  // Stops at the first field refused; those before it in the list have already been put.
  for (const std::string& name : names)
    if (!table.put(name, named_value(name))) {
      show_failure(table.error());
      table.unlock();
      return false;
    }
  table.unlock();
  return true;
}

// Works on the innermost read, the last on the stack. Each input's condition is evaluated again,
// and one that is switched off is not drawn.
void show_open_inputs() {
  const auto& reads = ui_state().reads;
  if (reads.empty() || reads.back()->gets == nullptr) return;
  for (Get& g : *reads.back()->gets)
    if (!g.when || g.when(g)) g.display();
}

bool row_form(CellEdit& edit, int top, int left, int bottom, int right,
              const std::vector<FormField>& fields, const std::vector<std::string>& kept) {
  return table_row_form(edit.cell.table(), {top, left, bottom, right}, fields, kept);
}

void show_other_taxation(std::string_view answer) {
  constexpr int kAnswerRow = 5, kOtherColumn = 60;  // beside "Exclus.Fonte"
  // Trimmed and in upper case before comparing, so "s " counts as "S" and shows "N".
  const std::string a = UPPER(ALLTRIM(answer));
  const char* other = a == "S" ? "N" : a == "N" ? "S" : " ";
  toolkit_terminal().write(list_number(var::ALJA, 1) + kAnswerRow,
                           list_number(var::ACJA, 1) + kOtherColumn, other,
                           role_attribute("COR_SAY"));
}

bool exempt_retirement_form(CellEdit& edit) {
  const bool dependant = edit.screen() == 2;
  // Both checks read the form's variables, not the row, which still holds the old amounts while
  // the user types.
  const std::vector<FormField> fields{
      {2, 5, "I1_17", "@Ez 999,999,999.99", [] { return LIM_INSS(number_value(var::I1_17), 1); }},
      {4, 5, "I1_43", "@Ez 999,999,999.99", [] { return LIM_INSS(number_value(var::I1_43), 2); }},
  };
  {
    // The form stands on its labelled frame, the amounts on the blank rows under their
    // labels; the frame's slot closes on every way out.
    struct RetirementFrame {
      RetirementFrame() { MTELA2(kRetirementFrame); }
      ~RetirementFrame() { FECHAJAN(kRetirementFrameSlot); }
    } frame;
    const int top = list_number(var::ALJA, kRetirementFrame);
    const int left = list_number(var::ACJA, kRetirementFrame);
    // Unframed, so that no second window covers the labels. Leaving here with Esc also closes the
    // frame, through its destructor.
    if (!table_row_form(edit.cell.table(), {top, left, top + 5, left + 30, false}, fields))
      return false;
  }
  // The year's limit of the person (holder or the row's dependant): the row keeps what the
  // limit allows, and the excess may have become a taxable row of its own.
  const double typed = edit.row_number("I1_17");
  // With a limit of 24.511,92 and 20.000,00 on another row of the holder, 5.000,00 typed here
  // keeps 4.511,92 and leaves an excess of 488,08.
  if (typed > 0) {
    const std::string cpf = dependant ? edit.row_text("I1_8") : ALLTRIM(text_value(var::CPF));
    const double kept = LIMIT3(typed, dependant ? 0 : 1, cpf);
    if (kept != typed && !edit.write("I1_17", Value(kept))) return false;
    edit.cell.refresh_all();
  }
  // Read back from the row, so the cell takes the amount kept after the limit and not the one
  // typed.
  edit.value = edit.row("I1_17");
  if (dependant) {
    // A parent or grandparent with more income than the limit can no longer be a dependant.
    const std::string cpf = edit.row_text("I1_8");
    // Read again after the limit was applied, so the sum uses the exempt amount as reduced.
    const double total = edit.row_number("I1_17") + edit.row_number("I1_43");
    dbf::Table* people = work_areas().at(copy_area(table::dependants));
    bool parent = false;
    if (people != nullptr && !cpf.empty()) {
      // The search moves the table's current row, so the position is saved and put back. It ends
      // at the first undeleted row with this CPF and code 31.
      const std::int64_t at = people->recno();
      for (people->go_top(); !people->eof() && !parent; people->skip())
        parent = !people->deleted() && ALLTRIM(people->get("CPFDEPEN").as_text()) == cpf &&
                 static_cast<int>(people->get("CODIDEPEN").as_number()) == 31;
      people->go_to(at);
    }
    // A total equal to the limit passes. The box only warns: the amounts stay written and the form
    // still succeeds.
    if (parent && total > number_value("NLIMAVOS"))
      error_box(
          box("Pais, avós e bisavós que, em 20" + text_value(var::CANOANTER) + " receberam ") +
          box("rendimentos tributáveis ou não, até " + text_value("CLIMAVOS") +
              "  não podem mais ser dependente do contribuinte."));
  }
  return true;
}

bool beneficiary_form(CellEdit& edit) {
  // Taken from the stored row before the form opens, so a mark typed in the form does not change
  // whether CPFRESPON is asked this time.
  const bool holder_mark = edit.row_text("TIT_DEPE") == "T";
  // Evaluated as the inputs are reached, so the answer just typed decides. Fields skipped after
  // "N" keep their values and are written back unchanged.
  auto deed = [] { return ALLTRIM(text_value("ESCRPAL")) == "S"; };
  auto court = [] { return ALLTRIM(text_value("DEJUDAL")) == "S"; };
  const std::vector<FormField> fields{
      {1, 19, "NOMEDEPEN"},
      {2, 18, "DATADEPEN", "@d"},
      {2, 37, "CODIDEPEN", "999"},
      {3, 10, "TIT_DEPE", "@!"},
      {3, 16, "CPFRESPON", "@R 999.999.999-99",
       [] { return VAL_CPF(text_value("CPFRESPON"), true); },
       [holder_mark] { return !holder_mark; }},
      yes_no_answer({4, 20, "ESCRPAL", "@!", [] { return ESIMOUNAO(text_value("ESCRPAL")); }}),
      {4, 42, "LIVROAL", "", {}, deed},
      {4, 57, "FOLHAAL", "", {}, deed},
      {5, 19, "CARCNPJ", "@R 99.999.999/9999-99",
       [] { return VAL_CGC(text_value("CARCNPJ"), true); }, deed},
      {5, 59, "DTLAVAL", "@d", {}, deed},
      {6, 19, "CARTOAL", "", {}, deed},
      {7, 5, "UFCARAL", "@!", [] { return VESIGLA(text_value("UFCARAL")); }, deed},
      {7, 19, "MUNICAL", "", [] { return VEESTADO(text_value("UFCARAL"), "M->MUNICAL", 8); }, deed},
      yes_no_answer({9, 19, "DEJUDAL", "@!", [] { return ESIMOUNAO(text_value("DEJUDAL")); }}),
      {9, 32, "NROPRAL", "", {}, court},
      {9, 69, "NROVAAL", "", {}, court},
      {10, 18, "DTDJUAL", "@d", {}, court},
      {10, 37, "COMARAL", "", {}, court},
      {10, 71, "UFJUDAL", "", [] { return VESIGLA(text_value("UFJUDAL")); }, court},
  };
  // With the holder's mark the responsible person is the holder himself.
  if (holder_mark && !edit.write("CPFRESPON", Value(PADR(ALLTRIM(text_value(var::CPF)), 11))))
    return false;
  // The municipality's code found by the municipality check is kept with the deed.
  if (!row_form(edit, 6, 0, 18, 79, fields, {"CODMUAL"})) return false;
  edit.value = edit.row(edit.cell.field());
  return true;
}

}  // namespace kv
