// The complementary-data form of an asset: which fields it asks follows the asset's group
// and code (real estate for the codes of group 01, otherwise the complement kind of the
// asset codes table) and whether the asset is abroad; the fields are data rows walked by
// one reader. Incomplete data never block leaving the form: they leave JA_FEZ at "P" or
// "N" with the message given.
#include "fields/assetdata.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/codetable.h"
#include "fields/forms.h"
#include "fields/identification.h"
#include "fields/links.h"
#include "fields/postalcode.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/panels.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "tax/checker.h"
#include "term/terminal.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/keyboard.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/uistate.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// The side panel that labels the form's fields (slot 6, origin ALJB[5], ACJB[5]); the
// fields stand at places relative to that origin. The panel closes on every way out.
class ShownPanel {
 public:
  ShownPanel(int panel, int variant, std::string_view code) { MTELAVER(panel, variant, code); }
  ~ShownPanel() { FECHAJAN(6); }
  ShownPanel(const ShownPanel&) = delete;
  ShownPanel& operator=(const ShownPanel&) = delete;
};
int panel_top() { return list_number(var::ALJB, 5); }
int panel_left() { return list_number(var::ACJB, 5); }
constexpr int kPanelWidth = 39;

dbf::Table* assets() { return work_areas().at(copy_area(table::assets)); }
std::string row_text(std::string_view field) {
  dbf::Table* t = assets();
  const Value v = t ? t->get(field) : Value();
  return v.is_text() ? ALLTRIM(v.as_text()) : std::string();
}
std::string var_text(std::string_view name) { return ALLTRIM(text_value(name)); }
std::string digits(std::string_view text) { return ALLTRIM(TIRA_PONTO(text)); }

// Writes the marks of the asset's current row at once, forced to the disk; a refused lock
// or write is shown once and false returned.
bool write_marks(const dbf::RowWrite& marks) {
  dbf::Table* t = assets();
  if (t == nullptr) return false;
  if (!t->lock_row()) {
    show_failure(t->error());
    return false;
  }
  const bool written = kv::write_row(*t, marks, dbf::Commit::now);
  t->unlock();
  return written;
}

using PanelField = FormField;

// Paints a value of the panel's form at its field's place, as wide as the field shows it.
void show_in_panel(int row, int col, std::string_view name, int width) {
  if (RT().terminal == nullptr) return;
  RT().terminal->write(panel_top() + row, panel_left() + col, PADR(text_value(name), width));
}

// The panel of the asset's complementary data; every field read is written back, whatever
// key ended the read.
bool read_panel(const std::vector<PanelField>& fields, const std::vector<std::string>& kept = {},
                const std::function<void()>& after = {}) {
  dbf::Table* t = assets();
  if (t == nullptr) return false;
  const int top = panel_top(), left = panel_left();
  return table_row_form(*t, {top, left, top + 18, left + kPanelWidth - 1, false}, fields, kept,
                        true, after);
}

bool has_dependants() { return NRODP() > 0 && var_text("DECFINAL") != "S"; }
PanelField dependant_field(int row) {
  return {row,           21, "CPFDEP", "@R 999.999.999-99", [] { return VERCPFDEPE("M->CPFDEP"); },
          has_dependants};
}
PanelField art14(int row, int col = 36, std::function<bool()> when = {}) {
  return yes_no_answer(
      {row, col, "ART_14", "@!", [] { return ESIMOUNAO(text_value("ART_14")); }, std::move(when)});
}
bool not_art11() { return var_text("ART_11") != "S"; }

// Every asset without a link number gets the next numbers after the highest in use.
void number_links() {
  dbf::Table* t = assets();
  if (t == nullptr || t->get("I7_6").as_number() != 0) return;
  const std::int64_t at = t->recno();
  int highest = 0;
  for (t->go_top(); !t->eof(); t->skip())
    if (!t->deleted()) highest = std::max(highest, static_cast<int>(t->get("I7_6").as_number()));
  for (t->go_top(); !t->eof(); t->skip()) {
    if (t->deleted() || t->get("I7_6").as_number() != 0) continue;
    if (!t->lock_row() || !t->put("I7_6", Value(++highest))) show_failure(t->error());
    t->unlock();
  }
  t->go_to(at);
}

// The final estate declaration's marks: the heirs' shares and the asset still to inventory.
std::vector<PanelField> estate_marks(int first_row) {
  const int link = static_cast<int>(assets()->get("I7_6").as_number());
  std::vector<PanelField> f{{first_row, 36, "INDPES", "@!", [link] { return ANEXHER(link, 1); }}};
  if (var_text(var::INDSFIM) == "S")
    f.push_back(yes_no_answer(
        {first_row + 1, 36, "PARA_INV", "@!", [] { return ESIMOUNAO(text_value("PARA_INV")); }}));
  return f;
}
void prepare_inventory_mark() {
  const Value flag = assets()->get("FLAG2");
  put_value("PARA_INV", Value(flag.is_logical() && flag.as_logical() ? "S" : "N"));
}
Value inventory_flag() {
  return Value(var_text("DECFINAL") == "S" && var_text(var::INDSFIM) == "S" &&
               var_text("PARA_INV") == "S");
}

bool real_estate(int mode, int code) {
  const bool abroad = row_text("I7_7") == "S";
  const int d = mode == 0 ? 0 : -4;  // a final estate declaration's form is 4 rows lower
  std::vector<PanelField> f;
  if (mode == 0) {
    prepare_inventory_mark();
    f = estate_marks(2);
  }
  if (!abroad)
    f.push_back({5 + d, 29, "CEPIMO", "@r 99999-999", [d] {
                   // The address the postal-code service gives shows at once in the fields below;
                   // the CEP keeps the cursor only after the box that the look-up is off.
                   const bool accepted =
                       BUSCA_CEP(text_value(var::CEPIMO), 2, text_value("BAIRIMO"));
                   show_in_panel(6 + d, 7, "ENDEIMO", 30);
                   show_in_panel(8 + d, 8, "BAIRIMO", 29);
                   show_in_panel(9 + d, 4, "UFIMO", 2);
                   show_in_panel(9 + d, 17, "MUNICIMO", 21);
                   return accepted;
                 }});
  f.push_back({6 + d, 7, "ENDEIMO", "@s30"});
  f.push_back({7 + d, 5, "NUMIMO"});
  f.push_back({7 + d, 19, "COMPIMO", "@s18"});
  f.push_back({8 + d, 8, "BAIRIMO", "@s29"});
  if (abroad) {
    f.push_back({9 + d, 11, "MUNICIMO", "@s21"});
    f.push_back({10 + d, 15, "AREAIMO", "@Ez 999,999.9"});
    f.push_back({10 + d, 28, "UNIDADE", "@!", [] { return VERUNI(text_value("UNIDADE"), 1); }});
    f.push_back({11 + d, 20, "DATA_IMO", "@D"});
    f.push_back(art14(12 + d, 34));
  } else {
    f.push_back({9 + d, 4, "UFIMO", "@!", [] { return VESIGLA(text_value(var::UFIMO)); }});
    f.push_back({9 + d, 17, "MUNICIMO", "@s21",
                 [] { return VEESTADO(text_value(var::UFIMO), "M->MUNICIMO", 2); }});
    if (code == 114) {
      f.push_back({10 + d, 6, "REG_NIRF", "@S8", [] { return VENIRF(Value("M->REG_NIRF"), 0); }});
      f.push_back({11 + d, 20, "DATA_IMO", "@D"});
    } else if (code == 116) {
      f.push_back({10 + d, 10, "REG_AVI", "@R 99.999.99999/99"});
      f.push_back({11 + d, 20, "DATA_IMO", "@D"});
    } else if (code != 117) {
      f.push_back({10 + d, 6, "REG_IPTU", "@S20"});
      f.push_back({11 + d, 20, "DATA_IMO", "@D"});
    }
    f.push_back({12 + d, 15, "AREAIMO", "@Ez 999,999.9"});
    f.push_back({12 + d, 28, "UNIDADE", "@!", [] { return VERUNI(text_value("UNIDADE"), 1); }});
    // The registry office and registration rows come and go with the answer: the panel is
    // drawn again under the form at once, so that they are typed beside their labels.
    f.push_back({13 + d, 36, "REGISTRO", "@!", [mode, code] {
                   if (!VE_REGIS(text_value(var::REGISTRO))) return false;
                   FECHAJAN(6);
                   MTELAVER(5, mode == 0 ? 0 : 4, STRZERO(double(code), 4));
                   show_open_inputs();
                   return true;
                 }});
    auto registered = [] { return var_text("REGISTRO") == "S"; };
    f.push_back({15 + d, 15, "CARTORIO", "@S23", {}, registered});
    f.push_back({16 + d, 11, "MATRICU", "@S27", {}, registered});
  }
  std::vector<std::string> kept{"CODMIMO", "ART_14", "REGISTRO"};
  // The panel's frame reads the asset's marks (abroad, registered) from the values: those
  // of this row, so a registered property opens with its registry's labels.
  put_value("I7_7", assets()->get("I7_7"));
  put_value(var::REGISTRO, assets()->get("REGISTRO"));
  {
    ShownPanel panel(5, mode == 0 ? 0 : 4, STRZERO(double(code), 4));
    if (!read_panel(f, kept, [] { put_value("FLAG2_NEW", inventory_flag()); })) return false;
  }
  if (!write_marks({{"FLAG2", named_value("FLAG2_NEW", Value(false))}})) return false;
  CONFIR_IMO();
  return true;
}

bool in_codes(int code, std::initializer_list<int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Fields of an investment (kind 6) by group and code.
std::vector<PanelField> investment_fields(int code, bool abroad) {
  // In Brazil the institution's CNPJ and name are kept in the office's list of banks and
  // brokers, which also gives one from the other.
  auto name = [abroad](int row) {
    if (abroad) return PanelField{row, 7, "REG_AVI"};
    return PanelField{row, 7, "REG_AVI", "", [] { return QUALBAN(text_value("REG_AVI"), 4); }};
  };
  auto exchange = [](int row) {
    return std::vector<PanelField>{
        yes_no_answer({row, 17, "BOLSA", "@ !", [] { return ESIMOUNAO(text_value("BOLSA")); }}),
        {row, 24, "CODNEGO", "", [] { return QUALBAN(text_value("CODNEGO"), 5); },
         [] { return var_text("BOLSA") == "S"; }}};
  };
  auto cnpj = [](int row) {
    return PanelField{row, 15, "CPF_CNPJ", "@r 99.999.999/9999-99",
                      [] { return QUALBAN(text_value(var::CPF_CNPJ), 3); }};
  };
  auto art11 = [](int row) {
    return yes_no_answer(
        PanelField{row, 36, "ART_11", "@!", [] { return ESIMOUNAO(text_value("ART_11")); }});
  };
  std::vector<PanelField> f;
  auto add = [&f](std::vector<PanelField> more) { f.insert(f.end(), more.begin(), more.end()); };
  if (abroad) {
    if (in_codes(code, {404, 702, 703, 706, 707, 708, 709, 710, 711})) {
      f.push_back(name(1));
      add(exchange(2));
      f.push_back(art14(3));
      f.push_back(dependant_field(4));
    } else if (in_codes(code, {402, 403, 405, 599, 601, 701, 704, 705})) {
      f = {art14(1), dependant_field(2)};
    } else if (in_codes(code, {610, 611})) {
      f = {dependant_field(1)};
    } else if (code == 799 || in_codes(code, {301, 302})) {
      f.push_back(name(1));
      if (code != 302) add(exchange(2));
      f.push_back(art11(3));
      f.push_back(art14(4, 36, not_art11));
      f.push_back(dependant_field(5));
    } else if (in_codes(code, {399, 499, 9999})) {
      f = {art11(1), art14(2, 36, not_art11), dependant_field(3)};
    } else if (in_codes(code, {299, 9901, 9902, 9903, 9904})) {
      f = {art14(1)};
    } else if (in_codes(code, {699, 9905, 9906, 9907})) {
      f = {art14(1), dependant_field(2)};
    }
  } else {
    if (in_codes(code, {699, 9905, 9906, 9907})) {
      f = {cnpj(1), dependant_field(2)};
    } else if (in_codes(code, {405, 601, 610, 611, 899, 9999})) {
      f = {dependant_field(1)};
    } else if (in_codes(code, {301, 404, 702, 703, 706, 707, 708, 709, 710, 711, 799})) {
      f = {cnpj(1), name(2)};
      add(exchange(3));
      f.push_back(dependant_field(4));
    } else {
      f = {cnpj(1), name(2), dependant_field(4)};
    }
  }
  return f;
}

// The asset codes table's complement kind of a group and code; -1 when the code is unknown.
int complement_kind(const std::string& group_code) {
  CatalogueTable codes(table::asset_codes, CatalogueTable::keep_if_open);
  if (!codes.ok()) return -1;
  dbf::Table& t = codes.table();
  if (!find_row(t, [&](const dbf::Table& r) { return field_text(r, "GRUBEM") == group_code; }))
    return -1;
  return static_cast<int>(t.get("TIPO").as_number());
}

// An institution named on an asset joins the office's list of banks and brokers.
void remember_institution() {
  const std::string cnpj = digits(row_text("CPF_CNPJ"));
  const std::string name = row_text("REG_AVI");
  if (cnpj.size() != 14 || name.empty()) return;
  CatalogueTable list(table::banks_and_brokers, CatalogueTable::keep_if_open);
  if (!list.ok()) return;
  dbf::Table& t = list.table();
  if (find_row(t, [&](const dbf::Table& r) { return digits(r.get("CNPJ").as_text()) == cnpj; }))
    return;
  // A refusal is shown; the list is only a help for typing, so the asset goes on as it is.
  static_cast<void>(append_filled(t, {{"NOME", Value(UPPER(name))}, {"CNPJ", Value(cnpj)}}));
}

bool other_asset(int mode, int code, const std::string& group_code) {
  const bool abroad = row_text("I7_7") == "S";
  if (mode == 0) {
    prepare_inventory_mark();
    ShownPanel heirs(5, 2, group_code);
    if (!read_panel(estate_marks(1), {}, [] { put_value("FLAG2_NEW", inventory_flag()); }))
      return false;
    if (!write_marks({{"FLAG2", named_value("FLAG2_NEW", Value(false))}})) return false;
  }
  const int kind = complement_kind(group_code);
  if (kind < 0) return true;
  if (kind == 0) return write_marks({{"JA_FEZ", Value("S")}});
  if (!abroad && in_codes(code, {299, 9901, 9902, 9903, 9904})) return true;
  ShownPanel panel(6, kind, group_code);
  std::string mark;
  switch (kind) {
    case 2: {
      if (abroad) {
        if (!read_panel({{2, 2, "REG_AVI"}, art14(3)})) return false;
        mark = row_text("REG_AVI").empty() ? "N" : "S";
      } else {
        if (!read_panel({{1, 10, "RENAVAM", "99999999999", [] { return VERENAVAM("M->RENAVAM"); }},
                         {2, 17, "DATA_IMO", "@D"}}))
          return false;
        mark = digits(row_text("RENAVAM")).empty() ? "N" : "S";
      }
      break;
    }
    case 3:
    case 4: {
      const std::string reg = kind == 3 ? "REG_AVI" : "REG_BAR";
      std::vector<PanelField> f{{2, 2, reg}};
      if (abroad)
        f.push_back(art14(3));
      else
        f.push_back({3, 17, "DATA_IMO", "@D"});
      if (!read_panel(f)) return false;
      mark = row_text(reg).empty() ? "N" : "S";
      break;
    }
    case 5: {
      std::vector<PanelField> f;
      const int r = abroad ? 0 : 1;
      if (!abroad) {
        f.push_back(
            {1, 6, "NROBANCO", "@R 999", [] { return QUALBAN(text_value("NROBANCO"), 2); }});
        f.push_back({1, 15, "CPF_CNPJ", "@r 99.999.999/9999-99",
                     [] { return VAL_CGC(TIRA_PONTO(text_value(var::CPF_CNPJ)), false); }});
      }
      f.push_back({1 + r, 10, "AGENCBAN", "@r 9999"});
      f.push_back({1 + r, 21, "CONTABAN", "@r 9999999999999"});
      f.push_back({1 + r, 35, "DVBAN", "@r !!"});
      f.push_back({2 + r, 8, "REG_AVI"});
      f.push_back(dependant_field(3 + r));
      if (abroad) f.push_back(art14(4));
      // The account is kept right-aligned in its 13 characters.
      auto align = [] { put_value("CONTABAN", Value(PADL(ALLTRIM(text_value("CONTABAN")), 13))); };
      if (!read_panel(f, {"REG_AVI", "CPF_CNPJ"}, align)) return false;
      const bool filled =
          !row_text("AGENCBAN").empty() && !row_text("CONTABAN").empty() &&
          !row_text("DVBAN").empty() &&
          (abroad || (!row_text("NROBANCO").empty() && !digits(row_text("CPF_CNPJ")).empty()));
      if (!filled) inform(box("Preencha corretamente as Informações Bancárias"));
      mark = filled ? "S" : "P";
      break;
    }
    case 6: {
      if (!read_panel(investment_fields(code, abroad))) return false;
      const bool needs_cnpj = !in_codes(code, {405, 601, 610, 611, 899, 9999});
      if (abroad || !needs_cnpj || !digits(row_text("CPF_CNPJ")).empty()) {
        mark = "S";
      } else {
        inform(box("Preencher o CNPJ é obrigatório!"));
        mark = "N";
      }
      break;
    }
    case 7: {
      if (abroad) {
        if (in_codes(code, {501, 502, 599, 699}) && !read_panel({art14(1), dependant_field(2)}))
          return false;
        mark = "S";
        break;
      }
      const std::string stored = digits(row_text("CPF_CNPJ"));
      put_value("DEV_CPF", Value(stored.size() == 11 ? stored : SPACE(11)));
      put_value("DEV_CNPJ", Value(stored.size() == 14 ? stored : SPACE(14)));
      std::vector<PanelField> f;
      if (stored.size() != 14)
        f.push_back({1, 15, "DEV_CPF", "@r 999.999.999-99",
                     [] { return CONFSE(text_value("DEV_CPF")); },
                     [] { return digits(text_value("DEV_CNPJ")).empty(); }});
      if (stored.size() != 11)
        f.push_back({2, 15, "DEV_CNPJ", "@r 99.999.999/9999-99",
                     [] { return CONFSE(text_value("DEV_CNPJ")); },
                     [] { return digits(text_value("DEV_CPF")).empty(); }});
      f.push_back({3, 7, "REG_AVI"});
      f.push_back(dependant_field(4));
      auto debtor = [] {
        const std::string cpf = digits(text_value("DEV_CPF"));
        put_value(var::CPF_CNPJ, Value(cpf.empty() ? digits(text_value("DEV_CNPJ")) : cpf));
      };
      if (!read_panel(f, {"CPF_CNPJ"}, debtor)) return false;
      if (digits(row_text("CPF_CNPJ")).empty()) {
        inform(box("Preencher o CPF ou CNPJ é obrigatório!"));
        mark = "N";
      } else {
        mark = "S";
      }
      break;
    }
    case 8: {
      std::vector<PanelField> f;
      auto self = [] { return var_text("AUTOCUSTO") != "S"; };
      if (code == 802)
        f.push_back({1, 16, "CODALTC", "@s22", [] { return PEGABITC("M->CODALTC", 91); }});
      if (code == 803)
        f.push_back({1, 16, "CODSTAB", "@s22", [] { return PEGABITC("M->CODSTAB", 92); }});
      if (in_codes(code, {801, 802, 803}) || (!abroad && code == 810))
        f.push_back(yes_no_answer(
            {2, 18, "AUTOCUSTO", "@!", [] { return ESIMOUNAO(text_value("AUTOCUSTO")); }}));
      if (abroad) {
        f.push_back(art14(code == 899 ? 1 : 3, 33));
        f.push_back(dependant_field(code == 899 ? 2 : 4));
      } else if (code == 899) {
        f.push_back(dependant_field(1));
      } else {
        f.push_back({2, 20, "CPF_CNPJ", "@r 99.999.999/9999-99",
                     [] { return VAL_CGC(TIRA_PONTO(text_value(var::CPF_CNPJ)), false); }, self});
        f.push_back(dependant_field(3));
      }
      return read_panel(f);
    }
    default: return true;
  }
  remember_institution();
  return write_marks({{"JA_FEZ", Value(mark)}});
}

}  // namespace

namespace {
// The page's hot keys are put aside while the form is open; Alt+B lists the banks.
class FormKeys {
 public:
  FormKeys() {
    SETKEYOFF();
    previous_ = ui_terminal().set_key(kAltB, [](int) { TABBANCO(); });
  }
  ~FormKeys() {
    ui_terminal().set_key(kAltB, previous_);
    SETKEYON();
  }
  FormKeys(const FormKeys&) = delete;
  FormKeys& operator=(const FormKeys&) = delete;

 private:
  static constexpr int kAltB = 304;
  term::HotKey previous_;
};
}  // namespace

bool PEGABITC(std::string_view name, int table) {
  const std::string field = UPPER(std::string(name)).substr(3);
  const std::string typed = UPPER(ALLTRIM(text_value(field)));
  CatalogueTable coins(table, CatalogueTable::keep_if_open);
  if (!coins.ok()) return true;
  dbf::Table& t = coins.table();
  if (!typed.empty() &&
      find_row(t, [&](const dbf::Table& r) { return UPPER(field_text(r, "DESCRICAO")) == typed; }))
    return true;
  put_value(var::COD, Value(""));
  put_value(var::QUALHLP, Value(std::string(name)));
  put_value(var::CL_AREA, Value(coins.caller()));
  put_value(var::TEMHLP, Value(true));
  GERAL(0);
  const std::string picked = ALLTRIM(text_value(var::COD));
  if (!picked.empty()) put_value(field, Value(picked));
  return true;
}

void TABBANCO() {
  put_value(var::QUALHLP, Value("LISTABANCO"));
  put_value(var::CL_AREA, Value(work_areas().selected()));
  put_value(var::TEMHLP, Value(true));
  GERAL(0);
}

bool VEJA_IMOV(int mode) {
  if (assets() == nullptr) return false;
  number_links();
  if (mode == 1) return true;
  FormKeys keys;
  const std::string group = row_text("GRPO");
  const int g = static_cast<int>(VAL(group));
  if (group.empty()) {
    error_box(box("Código do grupo vazio!"));
    return false;
  }
  if (group == "00" || (g >= 9 && g <= 98)) {
    error_box(box("Código do grupo errado!"));
    return false;
  }
  const std::string code = row_text("CODB");
  if (code.empty()) return true;
  const std::string group_code = PADL(group, 2, '0') + PADL(code, 2, '0');
  const int number = static_cast<int>(VAL(group_code));
  if (number >= 1 && number <= 199) return real_estate(mode, number);
  return other_asset(mode, number, group_code);
}

void CONFIR_IMO() {
  const int code = static_cast<int>(VAL(row_text("GRPO") + row_text("CODB")));
  const bool complete =
      tax::real_estate_complete(code, row_text("REGISTRO"), row_text("I7_7"), [](const char* f) {
        dbf::Table* t = assets();
        return t != nullptr && !EMPTY(t->get(f));
      });
  // The mark is the last step of the check: a refusal is shown by the write, and the row
  // keeps its earlier mark until the next check.
  static_cast<void>(write_marks({{"JA_FEZ", Value(complete ? "S" : "P")}}));
}

bool VE_REGIS(std::string_view answer) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "S" || a == "N") return true;
  return MENSSIMNAO(box("se o imóvel está\xc2\xa0 registrado em Cartório!"));
}

bool VERUNI(std::string_view answer, int mode) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (mode == 0 && a.empty()) return true;
  if (a == "S" || a == "N") return true;
  error_box({box("Informe com S (sim) se a unidade de medida do imóvel é M2"),
             box("ou N (Não) se a unidade de medida do imóvel é Ha   ")});
  return false;
}

bool CONFSE(std::string_view number) {
  const std::string d = digits(number);
  if (d.empty()) return true;
  if (d.size() == 11) return VAL_CPF(d, false);
  if (d.size() == 14) return VAL_CGC(d, false);
  error_box(d.size() < 11 ? "CPF errado" : "CNPJ errado");
  return false;
}

}  // namespace kv
