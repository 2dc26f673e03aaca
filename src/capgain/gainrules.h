// Field rules of the capital-gain form: the checks run when a field of the open gain is
// left (true accepts, false keeps the cursor in the field) and the conditions that let a
// field be entered at all. They work on the form values of the open gain, named like the
// fields of the capital-gain record (the form declares them while it runs), and on the
// form's working values (NMESMOANO, LEHTORNA, NIMOV, GETANT, NLINDIF, DATA_ESPO, REFEREN,
// PARLAN, VALOR_CUST). Each shows its own message. Also the pieces of the form that have no
// screen of their own: the description cleaning, the numbering
// of a new gain, the property count and the removal of a gain with its cost rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/row_write.h"
#include "rt/date.h"
#include "rt/row.h"
#include "tax/gain_calc.h"
#include "tax/gain_record.h"

namespace kv {
namespace dbf {
class Table;
}

namespace capgain {

// The most gains a declaration holds (the gain number has two digits).
inline constexpr int kMostGains = 99;

// ---- pieces without a screen

// The smallest positive gain number no record of the table uses (number 0, the
// variable-income lines, passed over); 0 when all of 1 to 99 are taken.
int next_gain_number(dbf::Table& gains);
// The properties of the declaration's assets whose values at the end of both years are
// above 0 (group and code 101 to 199).
int count_properties(dbf::Table& assets);
// The description cleaned: punctuation dropped, leading digits dropped, single blanks
// between words and at most 15 of them, cut and padded to 60 characters.
std::string clean_description(std::string_view text);
// Whether the cleaned text is simply the beginning of the typed one.
bool cleaning_changed(std::string_view typed, std::string_view cleaned);

// ---- the form's values and the working copies

// The working copies of the open declaration the form edits (nullptr when none is open).
dbf::Table* gains_table();
dbf::Table* costs_table();
// The current row of the gains copy as the form values see it: every field but the
// taxpayer's CPF, which the form never edits. What is gathered into it is kept as a write
// of the row (a value that is nil leaves its field alone), for the caller to write.
class FormRow final : public Row {
 public:
  explicit FormRow(const dbf::Table& gains);
  int field_count() const override { return static_cast<int>(fields_.size()); }
  std::string_view field_name(int index) const override;
  Value field(int index) const override;
  void set_field(int index, const Value& v) override;
  const dbf::RowWrite& write() const { return write_; }

 private:
  const dbf::Table& gains_;
  std::vector<int> fields_;  // the row's field numbers, the CPF's left out
  dbf::RowWrite write_;
};

// Every field of the current row of the gains copy into the form value of the same name
// (the taxpayer's CPF excepted), and back. The write checks the record first: a refused
// record is not written, the row keeps what it had, and the reason comes back (saying so
// too when the row could not be given back what it had).
void load_form(const dbf::Table& gains);
std::string store_form(dbf::Table& gains);
// The form values written back, the open gain computed again and its results taken into
// the form values and painted; false after the refusal's message.
bool refresh_gain();
// The results of the open gain at their places on the form of its kind.
void paint_results();
// The open gain as a record (form values written into the copy first when `store`).
bool open_record(GainRecord& g);

// The first cost row of the open gain: appended with the form's cost and acquisition date
// when missing; an empty date or cost of that row takes the form's.
bool ensure_first_cost_row();
// Removes the gain with that number and its cost rows from the working copies; the dates
// of the last reinvested sale and of the last property sale are cleared when they are the
// gain's sale date. False after the failure's message.
bool delete_gain(int number);
// Removes the cost rows of the gain after the first one (keep_first) or all of them.
bool delete_cost_rows(int number, bool keep_first);

// The partition date of a final estate declaration and its caption.
Date partition_date();
std::string partition_date_name();

// ---- valid rules (true accepts)

bool ACHA_BEM(int item);
bool LANCA_PARC();
bool VER_UNIC(std::string_view answer);
bool MOSTRANAT(int code);
bool QUENATUR(int code);
bool SO_A_VISTA(std::string_view answer);
// Several acquirers: a changed answer sets `relayout` for the form to draw the other
// acquirer layout.
bool VARIOSCPF(std::string_view answer, bool* relayout = nullptr);
bool CHECACPF(std::string_view doc, int mode);
bool VEJANON(std::string_view name);
bool FILTRA_TEXTO(int mode, std::string_view text);
bool VER_REDU();
bool VEIND_VEN(Date sale);
bool CHECK_VAL();
bool AVISO_440(std::string_view extra);
bool CHECK_CORR();
bool AJUS_TORNA();
bool CHECK_PARTE(double value);
bool VE_LETRAN(std::string_view field);
bool CALCINVER(double value, int mode);
bool CONF_ANTE(int which, double value);
bool SOMADIFE();
bool CALCPORC();
// Percentages of the form: none above 100 ("O maior valor ... é 100%!").
bool CHECK_PERCENT(double value);

// ---- when rules (true lets the field be entered)

// which 1: the percentage field; others: a field editable for an earlier-year sale when
// `editable`.
bool VEDIFE(Date sale, bool editable, int which);
bool VE_CUST();
bool PODE_31();
bool AVISO_ART31();
void ZERAPARTE();

}  // namespace capgain
}  // namespace kv
