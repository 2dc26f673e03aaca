// The rules of the personal and office grid screens, as one table of rows (screen, list,
// column and the functions that check, replace or follow the input), and the rule
// functions those rows use: code look-ups, dependants' ages, kinds of income from
// individuals, the exempt retirement limits, the person number of a payment, the month
// and taxation of accumulated income, the heirs' shares.
#include <algorithm>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/codetable.h"
#include "fields/forms.h"
#include "fields/limits.h"
#include "fields/links.h"
#include "fields/notices.h"
#include "fields/rule_table.h"
#include "fields/rules.h"
#include "lookups/lookups.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "screens/repaint.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/folders.h"
#include "storage/tables.h"
#include "tax/calc.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/slots.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

bool in_range(int v, int low, int high) { return v >= low && v <= high; }

// The edited value goes through MGETVAR for the checks that write the field they are given.
void to_mgetvar(const CellEdit& edit) { put_value("MGETVAR", edit.value); }
void from_mgetvar(CellEdit& edit) { edit.value = named_value("MGETVAR", edit.value); }

// ---- the shared checks of a cell

// CPF or CNPJ: punctuated and shown back, checked (not required).
bool cpf_or_cnpj(CellEdit& edit) {
  const std::string typed = edit.value.is_text() ? edit.value.as_text() : edit.text();
  const std::string shown = POEPONTO(typed, 0);
  edit.value = Value(shown);
  return CPFCGC(shown, false);
}

// The beneficiary's CPF of a monthly row is a field of 11 characters: it is checked as the
// payer's is, and kept as its digits (the punctuated number would be cut in the field).
bool beneficiary_cpf(CellEdit& edit) {
  const bool valid = cpf_or_cnpj(edit);
  edit.value = Value(TIRA_PONTO(edit.value.as_text()));
  return valid;
}

bool cpf_only(CellEdit& edit) { return VAL_CPF(TIRA_PONTO(edit.text()), false); }

bool totals(CellEdit&) {
  const Recomputed recomputed = recompute(Change::income_totals);
  repaint_totals(Repaint::income, 1);
  show_notices(recomputed);
  return true;
}

// A dependant's CPF must be one of the declaration's dependants (kind 1) or alimony
// beneficiaries (kind 2); the pick of the list becomes the value.
bool dependant_cpf(CellEdit& edit, int kind) {
  if (!cpf_only(edit)) return false;
  to_mgetvar(edit);
  VE_RELDEP(edit.text(), "M->MGETVAR", kind);
  from_mgetvar(edit);
  return true;
}
bool dependant_of_row(CellEdit& edit) { return dependant_cpf(edit, 1); }
bool beneficiary_of_row(CellEdit& edit) { return dependant_cpf(edit, 2); }

// ---- code tables of the look-ups

struct CodeTable {
  int table;
  const char* key;     // the code field of the code table
  const char* text;    // its description
  const char* lookup;  // the field name whose look-up list serves it
};

const CodeTable* code_table_of(int screen, int list, int column) {
  static const CodeTable kDependency{47, "CODDEP", "DESCRICAO", "CODIDEPEN"};
  static const CodeTable kPayment{49, "CODDES", "DESCDOA", "I6_3"};
  static const CodeTable kDebt{48, "CODDIV", "DESCDIV", "I8_5"};
  static const CodeTable kRural{69, "CODBEM", "DESCBENS", "CODIGOA"};
  if (screen == 3 && list == 41 && column == 3) return &kDependency;
  if (screen == 4) return &kPayment;
  if (screen == 6 || screen == 9 || screen == 23) return &kDebt;
  if (screen == 35) return &kRural;
  return nullptr;
}

// ---- rules of the income screens

bool warn_illness_amount(CellEdit& e) { return AVI_MOL(e.row_number("I1_18"), 1); }
bool warn_taxable_amount(CellEdit& e) { return AVI_MOL(e.row_number("I1_4"), 2); }

// ---- rules of screen 3

// A beneficiary's name opens the beneficiary's form, which writes the row itself.
bool beneficiary_name(CellEdit& e) {
  const int code = static_cast<int>(e.row_number("CODIDEPEN"));
  if (code != 98 && code != 99) return true;
  // Whether the form was confirmed does not matter here: it has written the row itself and
  // the cell is not typed over either way.
  static_cast<void>(beneficiary_form(e));
  e.cell.refresh_all();
  return false;
}

bool beneficiary_code_notice(CellEdit&) {
  inform({box("Informe com 99 se alimentando no Brasil "),
          box("ou com 98 se alimentando  no Exterior")});
  return true;
}
bool beneficiary_code(CellEdit& e) {
  if (e.number() <= 97) e.value = Value(99.0);
  return true;
}
bool dependant_age(CellEdit& e) {
  const Date birth = e.value.is_date() ? e.value.as_date() : Date();
  return TES_MES(birth, static_cast<int>(e.row_number("CODIDEPEN")));
}
bool lives_with_holder(CellEdit& e) {
  const std::string v = UPPER(e.text());
  if (v == "S" || v == "N") {
    e.value = Value(v);
    return true;
  }
  error_box(box("Coloque S(Sim) ou N(não) se o dependente mora com o titular!"));
  e.value = Value("S");
  return true;
}
bool whose_beneficiary(CellEdit& e) {
  const std::string v = UPPER(e.text());
  if (v == "T" || v == "D") {
    e.value = Value(v);
    return true;
  }
  error_box(box("Coloque T(Titular) ou D(Dependente) de quem é o alimentando"));
  e.value = Value("T");
  return true;
}
bool dependant_nit(CellEdit& e) { return VAL_NIT(TIRA_PONTO(e.text()), 2); }
bool heir_share(CellEdit& e) {
  if (e.number() > 100) {
    error_box(box("O percentual não pode ser maior que 100%"));
    return false;
  }
  return true;
}

// ---- rules of screen 4 (payments)

bool is_alimony_code(int code) { return in_range(code, 30, 34); }
bool no_beneficiary() { return number_value(var::DESPALIM) == 0; }
const char* const kPensionFirst = "Para lançar a pensão precisa antes cadastrar o alimentando";

bool payment_code_entry(CellEdit& e) {
  if (is_alimony_code(static_cast<int>(e.row_number("I6_3"))) && no_beneficiary())
    error_box(box(kPensionFirst));
  return true;
}
bool payment_code(CellEdit& e) {
  if (is_alimony_code(static_cast<int>(e.number())) && no_beneficiary()) {
    error_box(box(kPensionFirst));
    e.value = Value(0.0);
    return true;
  }
  put_value(var::JA_CALC, Value(false));
  return TES_COD(e);
}
// The person number of a payment applies while the declaration has someone to name (a
// dependant or an alimony beneficiary) and the payment's code is not one of 39 to 97.
bool person_number_applies(int code) {
  return !((NRODP() == 0 && number_value(var::DESPALIM) == 0) || in_range(code, 39, 97));
}
bool payment_code_written(CellEdit& e) {
  if (!person_number_applies(static_cast<int>(e.row_number("I6_3")))) e.cell.skip_columns(1);
  return true;
}

// The list of the people a payment may name, shown beside the number while it is typed
// (it takes no key, so every digit typed reaches the number) and closed when the input
// ends: the code's list of beneficiaries, or the holder, dependants and beneficiaries.
constexpr int kPeopleSlot = 10;
// A list of people kept by the tax chain ("1 - NAME,;2 - NAME,;") as lines: one person a
// line, in the cells' code page (the names come from a table).
std::vector<std::string> people_lines(std::string_view list) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    std::string entry = TRIM(std::string(list.substr(start, end - start)));
    if (!entry.empty() && entry.back() == ',') entry.pop_back();
    if (!TRIM(entry).empty()) lines.push_back(TRIM(entry));
    start = end + 1;
  }
  return lines;
}

void show_people(CellEdit& e) {
  const int code = static_cast<int>(e.row_number("I6_3"));
  const bool in_brazil = code == 30 || code == 33;
  const bool abroad = code == 31 || code == 34;
  std::vector<std::string> lines;
  if (in_brazil || abroad) {
    lines = {cp850("Informe o número do Alimentando conforme a relação.")};
  } else {
    lines = {cp850("Informe o número do Dependente ou Alimentando conforme a relação."),
             " 0 - Titular "};
  }
  for (std::string& line : people_lines(text_value(in_brazil ? "LISALIB"
                                                   : abroad  ? "LISALIE"
                                                             : "LISDEP")))
    lines.push_back(std::move(line));
  std::size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  width = std::min<std::size_t>(width, 74);
  std::string text;
  for (const std::string& line : lines) text += PADR(line.substr(0, width), int(width));
  // In a box right under the cell's row, or over it when the box would pass the bottom of
  // the screen (the box's frame lies one cell outside its lines).
  const int count = static_cast<int>(lines.size());
  int top = e.cell.row() + 2;
  if (top + count > 24) top = std::max(1, e.cell.row() - count - 1);
  progress_notice(kPeopleSlot, SLOT_BOX, top, 2, count, static_cast<int>(width) - 1, text);
}

bool person_number_entry(CellEdit& e) {
  // A number that does not apply to the row is passed over, with what was typed on it.
  if (!person_number_applies(static_cast<int>(e.row_number("I6_3")))) {
    e.cell.skip_columns(1);
    return false;
  }
  // The number kept is checked again (a beneficiary's name and CPF follow it); one that
  // no longer names anyone has been told, and the input opens all the same to correct it.
  CellEdit stored(e.cell, e.row("I6_6"));
  static_cast<void>(CONF_DEP(stored));
  show_people(e);
  return true;
}
bool person_number_left(CellEdit&) {
  FECHAJAN(kPeopleSlot);
  return true;
}
// The paid and the not-deductible amounts pass the payment rules, which may change them and
// fill the row's other column.
bool paid_amount(CellEdit& e) {
  e.value = Value(FDOAPAG(e.number()));
  return true;
}
bool not_deductible_amount(CellEdit& e) {
  e.value = Value(FCONFNDEDU(e.number()));
  return true;
}
bool payment_document(CellEdit& e) {
  static const int kAbroad[] = {2, 15, 16, 17, 18, 19, 20, 22};
  const int code = static_cast<int>(e.row_number("I6_3"));
  if (std::find(std::begin(kAbroad), std::end(kAbroad), code) != std::end(kAbroad)) {
    error_box(box("Nao colocar CPF ou CNPJ em despesa no exterior"));
    e.value = Value(SPACE(18));
    return true;
  }
  return cpf_or_cnpj(e);
}

// ---- rules of screens 17 and 18 (income from individuals, monthly and dated rows)

bool individuals_kind(CellEdit& e) {
  if (int_value(var::CAL_AUTO) != 1 || e.row_text("I1_1") != "F") return true;
  return CHECK_LETRA(UPPER(e.text()), 0, e.row_text("I1_3"), e.row_text("I1_40"));
}
bool dated_kind(CellEdit& e) {
  return CHECK_LETRA(UPPER(e.text()), 0, e.row_text("I1_3"), e.row_text("I1_40"));
}
bool dated_kind_entry(CellEdit& e) {
  return CHECK_LETRA(e.row_text("I1_41"), 0, e.row_text("I1_3"), e.row_text("I1_40"));
}
bool cpf_or_cnpj_kept(CellEdit& e) {
  // The check only punctuates the number and tells what is wrong with it: the column keeps
  // what was typed (it is not required).
  static_cast<void>(cpf_or_cnpj(e));
  return true;
}
bool beneficiary_cpf_kept(CellEdit& e) {
  static_cast<void>(beneficiary_cpf(e));  // as above: told, not required
  return true;
}
// A date of year 1900 (typed without its year) becomes the day and month of the base year.
bool posting_date_entry(CellEdit& e) {
  if (!e.value.is_date()) return true;
  const Date d = e.value.as_date();
  if (YEAR(d) == 1900) {
    const Date moved = make_date(int_value(var::NANOANTER), MONTH(d), DAY(d));
    if (!moved.empty()) e.value = Value(moved);
  }
  return true;
}

// ---- rules of screen 20 (accumulated income)

bool exempt_part_notice(CellEdit& e) { return OBSR(e.row_number("I1_17")); }
bool interest_text(CellEdit& e) {
  const std::string text = e.row_number("I1_9") > 0 ? "Juros Recebidos" : "";
  return e.write("I1_35", Value(PADR(text, 50))) || true;
}
bool month_of_receipt(CellEdit& e) {
  const std::string month = ALLTRIM(e.value.is_text() ? e.value.as_text() : e.text());
  const int m = static_cast<int>(VAL(month));
  if (month.empty()) {
    error_box(box("Deve ser informado o mês do recebimento!"));
    e.value = Value("01");
  } else if (m == 0 || m > 12) {
    error_box(box("O mês deve ser de 01 até 12"));
    e.value = Value("01");
  }
  return true;
}
bool month_before_taxation(CellEdit& e) {
  const std::string month = e.row_text("I1_36");
  const int m = static_cast<int>(VAL(month));
  if (!month.empty() && (m == 0 || m > 12)) {
    error_box(box("O mês deve ser de 01 ate 12"));
    if (!e.write("I1_36", Value("01"))) return false;
  }
  return true;
}
bool taxation_answer(CellEdit& e) {
  e.value = Value(UPPER(e.text()));
  return VERAA(e.text());
}
bool rra_tax_of_row(CellEdit& e) { return CALC_RAA(0, 0, e.row_text("I1_36")); }
bool rra_exempt_part(CellEdit& e) { return VER_APOSRAA(e.row_number("I1_17"), 0); }
bool rra_alimony_entry(CellEdit& e) {
  // Run for the alimony it leaves in DESPALIM; its check belongs to the tax column.
  static_cast<void>(CALC_RAA(0, 0, e.row_text("I1_36")));
  if (number_value(var::DESPALIM) == 0) {
    e.cell.skip_columns(1);
    return false;
  }
  return true;
}
bool rra_months(CellEdit& e) {
  return e.write(e.cell.field(), Value(e.number())) && CALC_RAA(0, 1, e.row_text("I1_36"));
}
bool rra_taxation_written(CellEdit& e) { return rra_exempt_part(e); }
bool tax_is_computed(CellEdit&) {
  error_box(box("O imposto é calculado e não pode ser modificado!"));
  return false;
}

// ---- office screens

bool folder_selection(CellEdit& e) {
  const std::string v = UPPER(e.text());
  e.value = Value(v.empty() ? std::string(" ") : v);
  if (v == "S") {
    // The row is written first, so the folder list names the new current folder.
    // A refused write or change of folder (told by them) keeps the cursor in the cell.
    if (!e.write(e.cell.field(), e.value) || !TROCASIM(1)) return false;
  } else if (v != "N" && !v.empty()) {
    inform(box("Digite S (Sim) ou N (Não)"));
  }
  return true;
}

bool folder_name(CellEdit& e) {
  if (e.text().empty()) {
    error_box(box("É necessário preencher o nome da Pasta"));
    return false;
  }
  return CRI_NDIR(e.text(), " KV20" + text_value(var::CANOATUAL));
}

// The office's descriptions are there to be copied into a declaration: none is blank.
bool description_given(CellEdit& e) {
  if (!e.text().empty()) return true;
  error_box(box("Informe a descrição: uma linha vazia não entra na lista"));
  return false;
}

// The office lists: the payers' and payees' CPF or CNPJ, the bank's CNPJ.
bool office_list_document(CellEdit& e) {
  if (UPPER(e.cell.field()) == "CNPJ") return VAL_CGC(TIRA_PONTO(e.text()), false);
  return cpf_or_cnpj(e);
}

const CellRule kRules[] = {
    // Income from legal entities of the holder (1) and of the dependants (2).
    {.screen = 1,
     .list = 0,
     .column = 2,
     .on_entry = warn_illness_amount,
     .after_write = totals,
     .entry_warns_only = true},
    {.screen = 1,
     .list = 0,
     .column = 7,
     .on_confirm = cpf_or_cnpj,
     .after_write = totals,
     .document = true},
    {.screen = 1,
     .list = 0,
     .column = 12,
     .instead = exempt_retirement_form,
     .after_write = totals},
    {.screen = 1,
     .list = 0,
     .column = 13,
     .on_entry = warn_taxable_amount,
     .after_write = totals,
     .entry_warns_only = true},
    {.screen = 1, .list = 0, .column = 0, .after_write = totals},
    {.screen = 2, .list = 0, .column = 1, .on_confirm = dependant_of_row, .after_write = totals},
    {.screen = 2,
     .list = 0,
     .column = 8,
     .on_confirm = cpf_or_cnpj,
     .after_write = totals,
     .document = true},
    {.screen = 2,
     .list = 0,
     .column = 13,
     .instead = exempt_retirement_form,
     .after_write = totals},
    {.screen = 2, .list = 0, .column = 0, .after_write = totals},
    // Dependants (41), alimony beneficiaries (42) and heirs (45).
    {.screen = 3, .list = 41, .column = 2, .on_entry = beneficiary_name},
    {.screen = 3, .list = 42, .column = 2, .on_entry = beneficiary_name},
    {.screen = 3, .list = 41, .column = 3, .on_confirm = TES_COD},
    {.screen = 3,
     .list = 42,
     .column = 3,
     .on_entry = beneficiary_code_notice,
     .on_confirm = beneficiary_code},
    {.screen = 3, .list = 41, .column = 4, .on_confirm = dependant_age},
    {.screen = 3, .list = 42, .column = 4, .on_confirm = dependant_age},
    {.screen = 3, .list = 41, .column = 5, .on_confirm = cpf_only},
    {.screen = 3, .list = 42, .column = 5, .on_confirm = cpf_only},
    {.screen = 3, .list = 41, .column = 6, .on_confirm = lives_with_holder},
    {.screen = 3, .list = 42, .column = 6, .on_confirm = whose_beneficiary},
    {.screen = 3, .list = 41, .column = 7, .on_confirm = dependant_nit},
    {.screen = 3, .list = 42, .column = 7, .on_confirm = cpf_only},
    {.screen = 3, .list = 45, .column = 2, .on_confirm = cpf_or_cnpj, .document = true},
    {.screen = 3, .list = 45, .column = 3, .on_confirm = heir_share},
    // Payments and donations.
    {.screen = 4,
     .list = 0,
     .column = 2,
     .on_entry = payment_code_entry,
     .on_confirm = payment_code,
     .after_write = payment_code_written},
    {.screen = 4,
     .list = 0,
     .column = 3,
     .on_entry = person_number_entry,
     .on_confirm = CONF_DEP,
     .on_leave = person_number_left},
    {.screen = 4, .list = 0, .column = 4, .on_confirm = payment_document, .document = true},
    {.screen = 4, .list = 0, .column = 5, .on_confirm = paid_amount},
    {.screen = 4, .list = 0, .column = 6, .on_confirm = not_deductible_amount},
    // Income from individuals: monthly rows (17) and dated rows (18).
    {.screen = 17, .list = 0, .column = 3, .on_confirm = cpf_or_cnpj, .document = true},
    {.screen = 17, .list = 0, .column = 4, .on_confirm = beneficiary_cpf},
    {.screen = 17, .list = 0, .column = 5, .on_confirm = individuals_kind},
    {.screen = 18, .list = 0, .column = 1, .on_entry = posting_date_entry},
    {.screen = 18, .list = 0, .column = 4, .on_confirm = cpf_or_cnpj_kept, .document = true},
    {.screen = 18, .list = 0, .column = 5, .on_confirm = beneficiary_cpf_kept},
    {.screen = 18, .list = 0, .column = 6, .on_entry = dated_kind_entry, .on_confirm = dated_kind},
// Accumulated income of the holder (12); the dependants' list (14) has the dependant's
// CPF as an extra first column, so its other columns are one further on.
#define KV_RRA(c, ...)                                       \
  {.screen = 20, .list = 12, .column = (c), __VA_ARGS__}, {  \
    .screen = 20, .list = 14, .column = (c) + 1, __VA_ARGS__ \
  }
    {.screen = 20, .list = 14, .column = 1, .on_confirm = dependant_of_row},
    KV_RRA(1, .after_write = totals),
    KV_RRA(2, .after_write = rra_tax_of_row),
    KV_RRA(3, .after_write = rra_tax_of_row),
    KV_RRA(4, .after_write = totals),
    KV_RRA(5, .on_entry = exempt_part_notice, .after_write = rra_exempt_part,
           .entry_warns_only = true),
    KV_RRA(6, .on_entry = interest_text),
    KV_RRA(7, .on_confirm = cpf_or_cnpj, .document = true),
    KV_RRA(8, .on_entry = rra_alimony_entry),
    KV_RRA(9, .on_confirm = beneficiary_of_row),
    KV_RRA(10, .on_entry = month_of_receipt),
    KV_RRA(11, .on_entry = month_before_taxation, .on_confirm = taxation_answer,
           .after_write = rra_taxation_written),
    KV_RRA(12, .on_confirm = rra_months),
    KV_RRA(13, .on_entry = tax_is_computed),
    KV_RRA(14, .after_write = totals),
#undef KV_RRA
    // Office screens: the descriptions (31), the terminal's folders (40), imported payroll
    // statements (47).
    {.screen = 31, .list = 0, .column = 1, .on_confirm = description_given},
    {.screen = 40, .list = 0, .column = 1, .on_confirm = folder_selection},
    {.screen = 40, .list = 0, .column = 2, .on_confirm = folder_name},
    {.screen = 47, .list = 0, .column = 1, .on_confirm = cpf_only},
    {.screen = 47, .list = 0, .column = 4, .on_confirm = cpf_or_cnpj, .document = true},
    {.screen = 59, .list = 0, .column = 2, .on_confirm = office_list_document, .document = true},
};

// Asset groups and codes: the group column looks the group up, the code column the group
// and code of the row; a code not found opens the list of the group's codes.
bool asset_code_lookup(CellEdit& edit) {
  CatalogueTable codes(table::asset_codes, CatalogueTable::keep_if_open);
  if (!codes.ok()) return false;
  dbf::Table& t = codes.table();
  const bool group_column = UPPER(edit.cell.field()) == "GRPO";
  const int typed = static_cast<int>(edit.number());
  const std::string group = group_column ? STRZERO(typed, 2) : PADL(edit.row_text("GRPO"), 2, '0');
  const std::string wanted = group + STRZERO(typed, 2);
  if (find_row(t, [&](const dbf::Table& r) {
        return group_column ? static_cast<int>(r.get("GRUPO").as_number()) == typed
                            : field_text(r, "GRUBEM") == wanted;
      })) {
    inform(cp850_to_cp1252(field_text(t, group_column ? "DESCGRUP" : "DESCBENS")),
           box("Descrição"));
    return true;
  }
  if (group_column) return true;
  // The list shows only the codes of the row's group; its pick goes into the row.
  t.set_filter(
      [group](const RowView& r) {
        for (int i = 0; i < r.field_count(); ++i)
          if (UPPER(std::string(r.field_name(i))) == "GRUBEM")
            return LEFT(r.field(i).as_text(), 2) == group;
        return false;
      },
      "LEFT(GRUBEM,2)==group");
  put_value(var::QUALHLP, Value("CODB"));
  put_value(var::CL_AREA, Value(codes.caller()));
  GERAL2();  // the pick reaches the row through the look-up; read back below
  if (work_areas().at(table::asset_codes) != nullptr)
    work_areas().at(table::asset_codes)->clear_filter();
  edit.value = edit.row("CODB");
  return true;
}

}  // namespace

std::span<const CellRule> personal_cell_rules() { return kRules; }

namespace {

// The rows of the table, this folder's own first, and the tables added to them.
struct RuleRows {
  std::vector<CellRule> rows;
  std::vector<const CellRule*> added;
};

RuleRows& rule_rows() {
  static RuleRows all = [] {
    RuleRows r;
    r.rows.assign(personal_cell_rules().begin(), personal_cell_rules().end());
    r.rows.insert(r.rows.end(), asset_cell_rules().begin(), asset_cell_rules().end());
    return r;
  }();
  return all;
}

}  // namespace

std::span<const CellRule> cell_rules() { return rule_rows().rows; }

void add_cell_rules(std::span<const CellRule> rows) {
  RuleRows& all = rule_rows();
  if (rows.empty() || std::find(all.added.begin(), all.added.end(), rows.data()) != all.added.end())
    return;
  all.added.push_back(rows.data());
  all.rows.insert(all.rows.end(), rows.begin(), rows.end());
}

const CellRule* find_cell_rule(int screen, int list, int column) {
  const CellRule* fallback = nullptr;
  for (const CellRule& r : cell_rules()) {
    if (r.screen != screen || (r.list != 0 && r.list != list)) continue;
    if (r.column == column) return &r;
    if (r.column == 0 && fallback == nullptr) fallback = &r;
  }
  return fallback;
}

bool TES_COD(CellEdit& edit) {
  const int screen = edit.screen();
  if (screen == 5 || screen == 8 || screen == 22) return asset_code_lookup(edit);
  const CodeTable* code = code_table_of(screen, edit.list(), edit.column());
  if (code == nullptr) return true;
  CatalogueTable codes(code->table, CatalogueTable::keep_if_open);
  if (!codes.ok()) return false;
  dbf::Table& t = codes.table();
  const double number = edit.number();
  if (find_row(t, [&](const dbf::Table& r) { return r.get(code->key).as_number() == number; })) {
    inform(cp850_to_cp1252(field_text(t, code->text)), box("Descrição"));
    return true;
  }
  // The look-up list writes its pick into the cell's field or into COD.
  put_value(var::QUALHLP, Value(code->lookup));
  put_value(var::CL_AREA, Value(codes.caller()));
  const Value picked = GERAL2();
  const double chosen = picked.is_number() ? picked.as_number()
                        : picked.is_text() ? VAL(picked.as_text())
                                           : 0;
  edit.value = Value(chosen != 0 ? chosen : edit.row_number(edit.cell.field()));
  return true;
}

bool VEJA_ANO(Date birth, int code, int limit_year) {
  if (birth.empty()) return true;
  const int year = YEAR(birth);
  const int base = int_value(var::NANOANTER);
  const bool student = code == 22 || code == 25;
  if (student && base - year < 21) {
    error_box({box("ATENÇÃO! O código para essa idade mesmo sendo"),
               box("universitário ou escola técnica deve ser  21")});
  } else if (year < limit_year) {
    if (code == 21 || code == 24)
      error_box({box("ATENÇÃO! Ou o código está  errado ou essa pessoa "),
                 box("não pode mais ser dependente. Se for estudante  "),
                 box("universitário ou escola técnica mude para código"),
                 box("22 ou 25. Se for incapaz troque código para 23 ")});
    else if (student)
      error_box(box("ATENÇÃO! Utrapassou a idade de ser dependente."));
  }
  return true;
}

bool TES_MES(Date birth, int code) {
  const int base = int_value(var::NANOANTER);
  if (code == 21 || code == 24 || code == 41) return VEJA_ANO(birth, code, base - 22);
  if (code == 22 || code == 25) return VEJA_ANO(birth, code, base - 25);
  return true;
}

bool CHECK_LETRA(std::string_view kind, int mode, std::string_view payer,
                 std::string_view beneficiary) {
  const std::string c = UPPER(ALLTRIM(kind));
  const bool has_payer = !ALLTRIM(TIRA_PONTO(payer)).empty();
  const bool has_beneficiary = !ALLTRIM(TIRA_PONTO(beneficiary)).empty();
  if (mode == 0) {
    if (c.empty()) return true;
    if (c == "O" || c == "A") {
      const std::string word = c == "O" ? "outros" : "aluguel";
      if (!has_payer && has_beneficiary) {
        error_box(box("Para " + word + " não é conveniente ter o CPF do Beneficiário"));
      } else if (has_payer) {
        std::vector<std::string> lines{
            box("Para " + word + " não é conveniente ter o CPF do pagador")};
        if (has_beneficiary) lines.push_back(box("e nem preenchido o CPF do Beneficiário"));
        inform(MessageText(lines));
      }
      return true;
    }
    if (c == "T") {
      if (!has_payer) error_box(box("Para Trabalho Autônomo é necessário ter o CPF do pagador"));
      return true;
    }
    error_box({box("O caracter " + c + " digitado está errado"),
               box("Preencha com a letra T para Trabalho autonomo"),
               box("Preencha com a letra A para rendimento de Aluguel"),
               box("Preencha com a letra O para Outros rendimentos")});
    return false;
  }
  if (c == "T" || c == "O" || c == "A") {
    static const char* const kLiberal[] = {"225", "226", "229", "241", "255"};
    const int mode_calc = int_value(var::CAL_AUTO);
    const std::string occupation = ALLTRIM(text_value(var::CDPRO));
    if (c == "T" && (mode_calc == 2 || mode_calc == 4) && ALLTRIM(text_value(var::CODAT)) == "11" &&
        std::find(std::begin(kLiberal), std::end(kLiberal), occupation) != std::end(kLiberal)) {
      error_box({box("Não deve ser preenchido aqui para Profisionais Liberais"),
                 box("Com ocupação código " + occupation + " como é esse contribuinte."),
                 box("Use o modo 1 ou 3, pois é preciso o CPF do Beneficiário")});
    }
    return true;
  }
  error_box({box("O caracter " + c + " digitado está errado"),
             box("Preencha com a letra T para Trabalho autonomo"),
             box("Preencha com a letra A se o rendimento for Aluguel"),
             box("Preencha com a letra O se Outros rendimentos")});
  return false;
}

bool LIM_INSS(double value, int kind) {
  const double annual = number_value("NVALAPOSA");
  const double thirteenth = number_value("NVALAPOSE");
  if (kind == 1 && value > annual) {
    const double excess = value - annual;
    // Two lines, so that the sentences stay apart.
    error_box({box("O valor limite da isenção é " + text_value("CLIMINSS") +
                   " Lance aqui o valor separado do 13ro salário."),
               box("O valor a maior de R$ " + amount_text(excess) +
                   (excess <= thirteenth ? " pode ser o 13ro" : " pode ser um erro"))});
    return false;
  }
  if (kind == 2 && value > thirteenth) {
    error_box(
        box("O valor limite do 13ro é " + text_value("CLIM13INSS") + " confira o valor digitado"));
    return false;
  }
  return true;
}

bool AVI_MOL(double other, int kind) {
  if (other == 0) return true;
  if (kind == 1)
    inform({box("ATENÇÃO! Já existe um valor digitado nessa linha "),
            box("na aposentadoria por moléstia grave. Digite esse "),
            box("rendimento tributado em uma nova linha separada  "),
            box("do rendimento da moléstia grave.")});
  else
    inform({box("ATENÇÃO! Já existe um valor lançado nessa linha no"),
            box("rendimento tributável. Digite o valor da moléstia "),
            box("grave em uma nova linha separada desse rendimento.")});
  return true;
}

bool OBSR(double value) {
  if (value > 0)
    inform({box("A insenção dos proventos de aponsentadoria com 65 anos ou"),
            box(" mais, até o limite de " + amount_text(number_value("NVALAPOSE")) +
                ", aplica-se apenas se o  "),
            box("contribuinte optar pela tributação Anual. Na tributação  "),
            box("Exclusiva o valor será somado ao Rendimento tributável")});
  return true;
}

bool VERAA(std::string_view answer, int mode) {
  const std::string a = UPPER(ALLTRIM(answer));
  if (a == "S" || a == "N") {
    if (mode == 1) show_other_taxation(a);
    return true;
  }
  error_box({box("Informe com S (Sim) para lançar os rendimentos no Ajuste Anual"),
             box("ou N (Não) para lançar os rendimentos no Tributado na Fonte  ")});
  return false;
}

bool CONF_DEP(CellEdit& edit) {
  const int code = static_cast<int>(edit.row_number("I6_3"));
  const int dependants = NRODP();
  if ((dependants == 0 && number_value(var::DESPALIM) == 0) || in_range(code, 39, 97)) return false;
  const int number = static_cast<int>(edit.number());
  const bool in_brazil = code == 30 || code == 33;
  const bool abroad = code == 31 || code == 34;
  // 0 is accepted: the holder, or no one yet; the list of people is beside the input
  // while the number is typed.
  if (number == 0) return true;
  dbf::Table* people = work_areas().at(copy_area(table::dependants));
  if (people == nullptr) return false;
  const std::int64_t at = people->recno();
  const std::string filter = people->filter();
  people->clear_filter();
  bool found = false;
  std::string name;
  std::string cpf;
  for (people->go_top(); !people->eof() && !found; people->skip()) {
    if (people->deleted() || people->get("NRODEPEN").as_number() != number) continue;
    const int kind = static_cast<int>(people->get("CODIDEPEN").as_number());
    if ((in_brazil && kind != 99) || (abroad && kind != 98)) continue;
    found = true;
    name = people->get("NOMEDEPEN").as_text();
    cpf = people->get("CPFDEPEN").as_text();
  }
  // The filter the table had a moment ago, so only a fault of the table refuses it.
  if (!filter.empty() && !people->set_filter(filter)) show_failure(people->error());
  people->go_to(at);
  if (in_brazil || abroad) {
    if (!found) {
      error_box({box(std::string("Não existe alimentando ") +
                     (in_brazil ? "no Brasil" : "no exterior") + " com esse número."),
                 box("ou o código " + STR(code, 2) + " não está correto!")});
      return false;
    }
    return edit.write("I6_1", Value(name)) && edit.write("I6_2", Value(POEPONTO(cpf, 0)));
  }
  if (!found) {
    error_box(box("Não existe dependente ou alimentando com esse número."));
    return false;
  }
  return true;
}

}  // namespace kv
