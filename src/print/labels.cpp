// The label geometry of the terminal, the cadastre's address labels and the media labels,
// written through the page vocabulary of sheet.h into the print device.
#include "print/labels.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "dbf/table.h"
#include "print/device.h"
#include "print/printer.h"
#include "print/run.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/messages.h"
#include "workspace/copies.h"

namespace kv {
namespace {

std::string trimmed(std::string_view s) { return ALLTRIM(std::string(s)); }

// A new sheet of labels: the page ends and the next label stands at the top offset.
void new_sheet(const LabelGeometry& g) {
  end_page();
  page().qlin = g.top;
}

// After a label: down to the next one, and onto a new sheet when it would not fit whole.
void next_label(const LabelGeometry& g, int used) {
  skip_lines(std::max(0, g.height - used));
  if (page().qlin + g.height > g.sheet) new_sheet(g);
}

// One setting of "Configura a etiqueta" typed into its variable; false on Esc.
bool ask_setting(std::string_view name, std::string_view prompt, int lowest) {
  MensOptions box;
  box.choices = std::string(name);
  box.picture = "@z 99";
  box.width = 2;
  box.title = "Configura a etiqueta";
  put_value(name, Value(std::max(0, int_value(name, 0))));
  const Value typed = MENS(4, cp850(prompt), box);
  if (LASTKEY() == K_ESC) return false;
  const int n = typed.is_number() ? static_cast<int>(typed.as_number()) : 0;
  put_value(name, Value(std::max(lowest, n)));
  return true;
}

}  // namespace

bool to_file_only() { return trimmed(text_value(var::NOMEIMP)) == "NAO DOS"; }

LabelGeometry stored_label_geometry() {
  LabelGeometry g;
  g.left = std::max(0, int_value("MARESQ", 0));
  g.top = std::max(0, int_value("INIFOL", 0));
  g.height = std::max(5, int_value("LINETI", 6));
  g.sheet = std::max(5, int_value("NRO_LIN", 60));
  return g;
}

bool ask_label_geometry(LabelGeometry& g) {
  if (!ask_setting("MARESQ", "Informe a distância da margem esquerda ", 0) ||
      !ask_setting("INIFOL", "Informe a distância do inicio da folha ", 0) ||
      !ask_setting("LINETI", "Informe o número de linhas da etiqueta ", 5) ||
      !ask_setting("NRO_LIN", "Informe o número de linhas da página   ", 5))
    return false;
  // The terminal keeps them for the next labels; without the record they last the run.
  static_cast<void>(store_terminal_settings({"MARESQ", "INIFOL", "LINETI", "NRO_LIN"}));
  g = stored_label_geometry();
  return true;
}

void CAD_ETI(const AddressLabel& a, const LabelGeometry& g) {
  const int col = 1 + g.left;
  int used = 0;
  const auto line = [&](const std::string& text) {
    put_line(col, text);
    ++used;
  };
  line(trimmed(a.name));
  const std::string street =
      trimmed(a.street_type) + " " + trimmed(a.street) + "," + trimmed(a.number) + " ";
  const std::string complement = trimmed(a.complement);
  const std::string district = trimmed(a.district);
  if (!complement.empty() && col + static_cast<int>(street.size() + complement.size()) > 53) {
    // The complement would pass column 53: it goes below, with the district.
    line(street);
    line(trimmed(complement + " " + district));
  } else {
    line(street + complement);
    if (!district.empty()) line(district);
  }
  line(trimmed(a.town) + " - " + trimmed(a.state));
  line(trimmed(a.cep));
  next_label(g, used);
}

// ---- media labels

namespace {

struct MediaLabel {
  std::string cpf, name;  // name in capitals
};

// How many labels a row of the model holds, its columns and how many rows a sheet.
int labels_in_row(int model) { return model == 3 ? 2 : model == 4 ? 3 : 1; }

std::string exercise() { return trimmed(text_value(var::CANOATUAL)); }
std::string base_year() { return trimmed(text_value(var::CANOANTER)); }

// The same text on every label of the row that carries a taxpayer.
void on_each(const std::vector<std::optional<MediaLabel>>& row, const std::vector<int>& cols,
             const std::string& text) {
  for (std::size_t i = 0; i < row.size(); ++i)
    if (row[i]) put_at(cols[i], text);
  skip_lines(1);
}

// One row of media labels of the model (1 to 4); the row's counter on its sheet (models 3
// and 4) moves on. An empty place of the row prints nothing.
void GERETI(int model, const std::vector<std::optional<MediaLabel>>& row, const LabelGeometry& g,
            int& row_on_sheet) {
  const std::string cpf_label = "CPF :";
  if (model == 1 || model == 2) {
    const MediaLabel& m = *row.front();
    const int col = 1 + g.left;
    // The pitch byte goes where the device stands (the end of the last label written),
    // so it takes no column of the label's lines.
    MUDAIMP(model == 1 ? 0 : 1);
    if (model == 1) {
      put_line(col, "Declaracao de ajuste anual 20" + exercise());
      put_line(col, "          (Ano Base 20" + base_year() + ")");
    } else {
      put_line(col, "Declaracao de ajuste anual 20" + exercise() + " - (Ano Base 20" + base_year() +
                        ")");
    }
    put_at(col, cpf_label);
    put_line(col + 6, cpf_text(m.cpf));
    put_at(col, "Nome:");
    put_at(col + 6, model == 1 ? LEFT(m.name, 25) : m.name);
    if (model == 2) MUDAIMP(0);
    skip_lines(1);
    int used = 3;
    if (model == 1) {
      put_line(col, std::string(40, '_'));
      used = 5;
    }
    next_label(g, used);
    return;
  }
  const std::vector<int> cols = model == 3 ? std::vector<int>{1, 30} : std::vector<int>{0, 27, 54};
  const std::string equals(25, '=');
  const std::string dashes(25, '-');
  const std::string name_head = "--Nome" + std::string(19, '-');
  if (model == 3) {
    if (row_on_sheet < 4) skip_lines(1);
    MUDAIMP(0);
  } else {
    skip_lines(3);
    put_pitch_line(0, "");
  }
  on_each(row, cols, equals);
  on_each(row, cols, "Declaracao de ajuste 20" + exercise());
  on_each(row, cols, std::string(model == 3 ? 10 : 5, ' ') + "(Ano Base 20" + base_year() + ")");
  on_each(row, cols, equals);
  if (model == 4) skip_lines(1);
  const std::vector<int> cpf_cols =
      model == 3 ? std::vector<int>{7, 36} : std::vector<int>{7, 35, 60};
  for (std::size_t i = 0; i < row.size(); ++i)
    if (row[i]) {
      put_at(cols[i], cpf_label);
      put_at(cpf_cols[i], cpf_text(row[i]->cpf));
    }
  skip_lines(1);
  if (model == 4) skip_lines(1);
  on_each(row, cols, name_head);
  for (std::size_t i = 0; i < row.size(); ++i)
    if (row[i]) put_at(cols[i], LEFT(row[i]->name, 25));
  skip_lines(1);
  on_each(row, cols, dashes);
  skip_lines(model == 3 ? 4 : 6);
  // A sheet holds five rows of model 3 and three of model 4.
  if (++row_on_sheet == (model == 3 ? 5 : 3)) {
    row_on_sheet = 0;
    new_sheet(g);
  }
}

}  // namespace

bool FAZ_ETI(const std::vector<RunTaxpayer>& taxpayers, bool one_taxpayer) {
  const int model = std::clamp(int_value(var::QUEMOD, 1), 1, 4);
  const bool file_only = to_file_only();
  LabelGeometry g = stored_label_geometry();
  if (model <= 2) {
    if (file_only) {
      if (!ask_label_geometry(g)) return false;
    } else {
      g = LabelGeometry{.left = 0, .top = 0, .height = model == 1 ? 9 : 6, .sheet = 60};
    }
  }
  std::vector<MediaLabel> labels;
  for_each_folder(taxpayers, [&](const std::vector<std::string>& cpfs) {
    dbf::Table* master = open_master();
    if (!master) return;
    for (const std::string& cpf : cpfs) {
      if (!seek_found(*master, Value(cpf))) continue;
      const Value name = master->get("NOMECONTR");
      labels.push_back({trimmed(cpf), UPPER(trimmed(name.is_text() ? name.as_text() : ""))});
      if (one_taxpayer) return;
    }
  });
  if (labels.empty()) return false;
  // On a printer the labels start at the top of the sheet.
  if (!file_only) g.top = 0;
  PageState& p = page();
  p.qlin = g.top;
  const std::size_t per_row = static_cast<std::size_t>(labels_in_row(model));
  int row_on_sheet = 0;
  std::vector<std::optional<MediaLabel>> row(per_row);
  for (std::size_t next = 0; next < labels.size();) {
    for (std::size_t i = 0; i < per_row; ++i) {
      if (one_taxpayer)
        row[i] = labels.front();
      else if (next + i < labels.size())
        row[i] = labels[next + i];
      else
        row[i].reset();  // the taxpayers ran out: this label stays empty
    }
    next = one_taxpayer ? labels.size() : next + per_row;
    GERETI(model, row, g, row_on_sheet);
    if (PAREIMP()) return false;
  }
  // A sheet of side-by-side labels begun goes out whole.
  if (model >= 3 && row_on_sheet > 0) new_sheet(g);
  return true;
}

}  // namespace kv
