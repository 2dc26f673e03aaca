// The printer layer's dialogs: the printer chooser (its choice kept in the terminal's
// printer row, table 57), the abandon check between pages, and the month range with the
// questions of the cash-book reports.
#include "print/printer.h"

#include <algorithm>

#include "print/cups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "rt/value.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"

namespace kv {

namespace {

constexpr int kChooserTop = 3;
constexpr int kChooserLeft = 20;
constexpr int kChooserWidth = 32;
constexpr int kChooserRows = 15;  // more entries scroll

// The colours of a light-bar list: the normal pair and the bar, which must stand out from
// it even when the settings leave them alike.
std::pair<int, int> list_colours() {
  int normal = term::color_attribute(text_value(var::CORNORM));
  int bar = term::color_attribute(text_value(var::CORSELE));
  if (normal < 0) normal = 0x07;
  if (bar < 0 || bar == normal) bar = 0x70;
  return {normal, bar};
}

// The choice goes into the terminal's row under a record lock; a row that is missing is
// made. When the table or the lock is refused the choice holds for this run only.
void keep_printer_choice(const std::string& name) {
  CatalogueTable printers(table::printer_choice);
  if (!printers) return;
  dbf::Table& t = *printers;
  if (seek_found(t, Value(text_value(var::NUSU)))) {
    if (!REC_LOCK(5)) return;
    static_cast<void>(write_row(t, {{"NOMEIMP", Value(name)}}, dbf::Commit::now));
  } else {
    if (!ADD_REC(5)) return;
    if (!write_row(t, {{"NRO_TERM", Value(text_value(var::NUSU))}, {"NOMEIMP", Value(name)}},
                   dbf::Commit::now) &&
        !t.delete_row())
      show_failure(t.error());
  }
  t.unlock();
}

// The light-bar list of the chooser; a choice must be made (Esc stays in the list), a
// click on an entry chooses it. Longer lists scroll under the window.
int choose_entry(const std::vector<std::string>& entries, int start) {
  const int count = static_cast<int>(entries.size());
  const int rows = std::min(count, kChooserRows);
  auto dialog = LDLGSHOW(kChooserTop, kChooserLeft, kChooserTop + rows - 1,
                         kChooserLeft + kChooserWidth - 1, cp1252("   Seleção da impressora"));
  term::Terminal& t = toolkit_terminal();
  const term::Rect cells = t.window_rect(t.current_window());
  const int width = cells.right - cells.left + 1;
  const auto [normal, bar] = list_colours();
  int current = std::clamp(start, 1, count);
  int first = 1;  // entry on the window's first row
  const auto chosen = [&] {
    dialog->close();
    return current;
  };
  for (;;) {
    if (current < first) first = current;
    if (current >= first + rows) first = current - rows + 1;
    for (int r = 0; r < rows; ++r) {
      const int entry = first + r;
      t.write(cells.top + r, cells.left, PADR(entries[static_cast<std::size_t>(entry - 1)], width),
              entry == current ? bar : normal);
    }
    const int key = t.inkey(0, INKEY_KEYBOARD | INKEY_LDOWN | INKEY_LUP);
    switch (key) {
      case K_ENTER: return chosen();
      case K_DOWN: current = std::min(current + 1, count); break;
      case K_UP: current = std::max(current - 1, 1); break;
      case K_PGDN: current = std::min(current + rows, count); break;
      case K_PGUP: current = std::max(current - rows, 1); break;
      case K_HOME:
      case K_CTRL_PGUP: current = 1; break;
      case K_END:
      case K_CTRL_PGDN: current = count; break;
      case K_LBUTTONDOWN:
      case K_LBUTTONUP: {
        const int r = t.mouse_row() - cells.top;
        const int c = t.mouse_col();
        if (r < 0 || r >= rows || c < cells.left || c > cells.right) break;
        current = first + r;
        if (key == K_LBUTTONUP) return chosen();
        break;
      }
      default: break;  // Esc included: a destination must be chosen
    }
  }
}

}  // namespace

bool ESC_IMP() { return ESC_IMP(printer_names()); }

bool ESC_IMP(const std::vector<std::string>& installed) {
  std::vector<std::string> entries = installed;
  if (entries.empty()) error_box(cp1252("Não há impressora Instalada !!"));
  entries.emplace_back(kExternalProgram);
  entries.emplace_back(kNoPrinter);
  const std::string current = ALLTRIM(text_value(var::NOMEIMP));
  const auto found = std::find(entries.begin(), entries.end(), current);
  const int start = found != entries.end() ? static_cast<int>(found - entries.begin()) + 1
                                           : std::min(3, static_cast<int>(entries.size()));
  const std::string chosen = entries[static_cast<std::size_t>(choose_entry(entries, start) - 1)];
  put_value(var::NOMEIMP, Value(chosen));
  keep_printer_choice(chosen);
  MENS();
  return true;
}

void CONFIMP(int) {
  // The destination the terminal keeps is the one the chooser starts on.
  {
    CatalogueTable printers(table::printer_choice);
    if (printers && seek_found(*printers, Value(text_value(var::NUSU))))
      put_value(var::NOMEIMP, Value(ALLTRIM(printers->get("NOMEIMP").as_text())));
  }
  // It ends only with a destination chosen (Esc does not leave), and keeps it itself.
  static_cast<void>(ESC_IMP());
}

bool PAREIMP() {
  term::Terminal& t = toolkit_terminal();
  for (int key = t.inkey(); key != 0; key = t.inkey()) {
    if (key != K_ESC) continue;
    const int shape = t.set_cursor_shape(term::SC_NONE);
    const bool abandon = ask_afresh(cp1252("Abandona a impressão ?"));
    t.set_cursor_shape(shape);
    put_value(var::CAN_IMP, Value(abandon));
    // Abandoned: what follows goes nowhere and the job is not sent.
    if (abandon) static_cast<void>(print_device().close());
    break;
  }
  return flag_value(var::CAN_IMP);
}

namespace {

std::string two_digits(int n) { return TRANSFORM(Value(n), "@z 99"); }

// The choices under their "Imprimir" rule: the three ways, the range below the third.
void draw_month_choices(term::Terminal& t, const term::Rect& c, int current) {
  const int width = c.right - c.left + 1;
  const auto [normal, bar] = list_colours();
  t.write(c.top, c.left, PADR(cp850("─Imprimir"), width, '\xC4'), normal);
  const std::string lines[] = {
      "Todos os meses",
      cp850("Somente o Mês ") + two_digits(int_value("MES_INIC")),
      "Faixa de meses",
      cp850("do mês ") + two_digits(int_value("MES_INIC")) + " ao " +
          two_digits(int_value("MES_FINAL")),
  };
  for (int i = 0; i < 4; ++i)
    t.write(c.top + 1 + i, c.left, PADR(lines[i], width), i < 3 && i + 1 == current ? bar : normal);
}

Get month_input(int row, int col, std::string_view name, int from) {
  Get g = Get::variable(row, col, name, "@z 99");
  g.valid = [from](Get& get) {
    const Value v = get.var_get();
    const int month = v.is_number() ? static_cast<int>(v.as_number()) : 0;
    return month >= from && month <= 12;
  };
  return g;
}

}  // namespace

bool ESCOLHE_MES() {
  const int previous = std::clamp(int_value("QUEMES", 1), 1, 3);
  // The dialog's frame takes rows 0 to 6 and columns 0 to 20.
  auto dialog = LDLGSHOW(1, 1, 5, 19, "Selecione");
  term::Terminal& t = toolkit_terminal();
  const term::Rect cells = t.window_rect(t.current_window());
  int choice = previous;
  for (;;) {
    draw_month_choices(t, cells, choice);
    const int key = t.inkey(0);
    if (key == K_ESC) {
      put_value("QUEMES", Value(previous));
      dialog->close();
      return false;
    }
    if (key == K_UP && choice > 1) --choice;
    if (key == K_DOWN && choice < 3) ++choice;
    if (key == K_HOME) choice = 1;
    if (key == K_END) choice = 3;
    if (key == K_ENTER) break;
  }
  bool ok = true;
  if (choice == 1) {
    put_value("MES_INIC", Value(1));
  } else if (choice == 2) {
    GetList gets{month_input(cells.top + 2, cells.left + 14, "MES_INIC", 1)};
    dialog->readmodal(gets);
    ok = LASTKEY() != K_ESC;
  } else {
    GetList gets{month_input(cells.top + 4, cells.left + 7, "MES_INIC", 1)};
    dialog->readmodal(gets);
    ok = LASTKEY() != K_ESC;
    if (ok) {
      GetList last{
          month_input(cells.top + 4, cells.left + 13, "MES_FINAL", int_value("MES_INIC", 1))};
      dialog->readmodal(last);
      ok = LASTKEY() != K_ESC;
    }
  }
  dialog->close();
  if (!ok) {
    put_value("QUEMES", Value(previous));
    return false;
  }
  put_value("QUEMES", Value(choice));
  return true;
}

bool ESCOLHE_COMO(int kind) {
  put_value("MES_INIC", Value(1));
  put_value("MES_FINAL", Value(12));
  if (!ESCOLHE_MES()) return false;
  const auto yes_no = [](const char* question) {
    return Value(AVISOSN(cp1252(question), AV_YESNO) == "S" ? "S" : "N");
  };
  put_value("AVANCA_PAG",
            int_value("QUEMES") == 2 ? Value("S") : yes_no("Avança página em cada mês ?"));
  put_value("CALC_SALD",
            int_value("MES_INIC") == 1 ? Value("N") : yes_no("Calcula e Imprime saldo anterior ?"));
  if (kind == 2) put_value("IMPR_RESU", yes_no("Deseja imprimir o Resumo de Todos os meses?"));
  return true;
}

}  // namespace kv
