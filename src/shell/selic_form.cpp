// The SELIC rates form and list (see selic_form.h): the dialog over frame 2 of the small
// dialogs, its month, year and rate inputs ruled by the tax engine's checks, the question
// that stores the month, and the information box of the last twelve months.
#include "shell/selic_form.h"

#include <string>
#include <vector>

#include "rt/date.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "screens/frames.h"
#include "tax/notice.h"
#include "tax/selic.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/datetime.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

// Frame 2 of the small dialogs: its box takes rows 0-3 and columns 0-24 (its text rows
// start at the frame's origin, row 1 column 1), in slot 5.
constexpr int kSelicFrame = 2;
constexpr int kSelicSlot = 5;
constexpr const char* kRatePicture = "@Ez 999.99";

void show(const Notice& n) {
  std::vector<std::string> lines;
  for (const std::string& l : n.lines) lines.push_back(cp1252(l));
  AVISOSN(MessageText(std::move(lines)), n.error ? AV_ERROR : AV_INFO);
}

// The dialog window with the frame drawn in it; both go on every path.
class SelicDialog {
 public:
  SelicDialog() {
    term::Terminal& t = toolkit_terminal();
    window_ = t.open_window(cp1252("Cadastro da Selic Mensal"), {0, 0, 3, 24});
    // The frame's own place: the form runs from the main menu, outside any declaration.
    const PageTemplate frame = frame_template(kMtela2, kSelicFrame, 0);
    MTELA2(kSelicFrame);
    top_ = frame.top;
    left_ = frame.left;
  }
  ~SelicDialog() {
    FECHAJAN(kSelicSlot);
    if (window_ > 0) toolkit_terminal().close_window();
  }
  SelicDialog(const SelicDialog&) = delete;
  SelicDialog& operator=(const SelicDialog&) = delete;

  // Where the inputs stand in the frame: the month with its name and the year on the
  // month's row, the rate before the "%" of the rate's row.
  int month_row() const { return top_; }
  int month_col() const { return left_ + 5; }
  int name_col() const { return left_ + 8; }
  int year_col() const { return left_ + 18; }
  int rate_row() const { return top_ + 1; }
  int rate_col() const { return left_ + 6; }

  // The month's name and the rate found for the form's month.
  void paint(const tax::SelicForm& form) const {
    term::Terminal& t = toolkit_terminal();
    t.write(month_row(), name_col(), TRAZ_MES(form.month));
    t.write(rate_row(), rate_col(), TRANSFORM(Value(form.rate), kRatePicture));
  }

 private:
  int window_ = 0;
  int top_ = 0;
  int left_ = 0;
};

GetAccess over(double& value) {
  return {[&value] { return Value(value); },
          [&value](const Value& v) { value = v.is_number() ? v.as_number() : 0; }};
}

// One pass of the form; false when the user left it with Esc.
bool read_form(const SelicDialog& dialog, tax::SelicForm& form) {
  double month = form.month, year = form.year, rate = form.rate;
  auto refresh = [&] {
    rate = form.rate;
    dialog.paint(form);
  };
  GetList gets;
  gets.emplace_back(dialog.month_row(), dialog.month_col(), "NMES", over(month), "99");
  // The end of the read checks every input again: a month or year left as it was keeps
  // the rate typed for it instead of looking it up once more.
  gets.back().valid = [&](Get&) {
    if (int(month) == form.month) return true;
    if (const auto refused = tax::BUSMES(form, int(month))) {
      show(*refused);
      return false;
    }
    refresh();
    return true;
  };
  gets.emplace_back(dialog.month_row(), dialog.year_col(), "NANO", over(year), "9999");
  gets.back().valid = [&](Get&) {
    if (int(year) == form.year) return true;
    if (const auto refused = tax::BUSANO(form, int(year))) {
      show(*refused);
      return false;
    }
    refresh();
    return true;
  };
  gets.emplace_back(dialog.rate_row(), dialog.rate_col(), "NTAXA", over(rate), kRatePicture);
  gets.back().valid = [&](Get&) {
    const std::string why = tax::selic_row_problem(form.year, form.month, rate, DATE());
    if (!why.empty()) {
      show({.lines = {why}, .error = true});
      return false;
    }
    form.rate = rate;
    return true;
  };
  dialog.paint(form);
  for (Get& g : gets) g.display();
  READ(gets);
  return LASTKEY() != K_ESC;
}

void keep_one_month() {
  tax::SelicForm form = tax::selic_form_start();
  SelicDialog dialog;
  for (;;) {
    if (!read_form(dialog, form)) return;
    const Answer answer = AVISOSN(cp1252("Confirma a alteração?"), AV_YESNOCANCEL);
    if (answer == "I") return;
    if (answer != "S") continue;
    // A refused month or a failed write is told and the form stays for another try.
    if (const auto refused = tax::store_selic_month(form)) {
      show(*refused);
      continue;
    }
    return;
  }
}

void list_last_twelve() {
  std::vector<std::string> lines = tax::selic_last_twelve();
  if (lines.empty()) {
    const tax::SelicTable table = tax::read_selic_table();
    show({.lines = {"A tabela da Selic não pode ser listada: " + table.problem}, .error = true});
    return;
  }
  for (std::string& l : lines) l = cp1252(l);
  inform(MessageText(std::move(lines)), cp1252("Selic últimos 12 meses"));
}

}  // namespace

void CAD_UFIR(int mode) {
  if (mode == 2)
    list_last_twelve();
  else
    keep_one_month();
}

}  // namespace kv
