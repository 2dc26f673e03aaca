// The DARFs of a taxpayer (see darf.h).
#include "darf/darf.h"

#include <algorithm>
#include <cmath>

#include "darf/slip.h"
#include "dbf/row_write.h"
#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "tax/gain_record.h"
#include "tax/values.h"
#include "tax/varincome.h"
#include "workspace/declaration.h"
#include "workspace/yearconst.h"

namespace kv::darf {
namespace {

using tax::cut;
using tax::max0;

// Refusals are built here with the error mark set. The weekend notices of VALI_DATA do not come
// through here, because there the date is accepted after being moved.
Notice error(std::vector<std::string> lines) { return {.lines = std::move(lines), .error = true}; }

// The quota due dates of the office (ADATVENC), the defaults of the exercise year where
// the program has none.
Date quota_date(int n) {
  // Each quota is looked up on its own: a list that is missing, too short or without a date at
  // that place falls back to the default for that quota alone. Quotas count from 1.
  const ArrayRef dates = array_value(var::ADATVENC);
  if (dates && n >= 1 && std::size_t(n) <= dates->size() && (*dates)[std::size_t(n - 1)].is_date())
    return (*dates)[std::size_t(n - 1)].as_date();
  // Day, then month, of kDeadlineYear: quota 2 is 28 June. The days belong to that one year, so
  // the table and the constant have to change together.
  static constexpr int kDays[8][2] = {{31, 5}, {28, 6},  {31, 7},  {30, 8},
                                      {30, 9}, {31, 10}, {29, 11}, {30, 12}};
  // Outside the eight defaults the result is an empty date, which callers must expect.
  if (n < 1 || n > 8) return {};
  return make_date(yearconst::kDeadlineYear, kDays[n - 1][1], kDays[n - 1][0]);
}

// The date set in DDIAENTRA wins when it is filled in; otherwise the program's own filing deadline
// applies. Donations, foreign cash and the capital gains of a final estate declaration are due on
// it.
Date deadline() {
  const Value v = named_value(var::DDIAENTRA);
  if (v.is_date() && !v.as_date().empty()) return v.as_date();
  return filing_deadline();
}

// The carnê-leão row (table 12) of the job's person, or nullptr.
dbf::Table* months_row(const Job& j) {
  // Leaves the table on the row it found, and month_field then reads from that current row, so the
  // table must not be moved in between. The holder's row is the one with no CPF, which is why the
  // person is an empty text for the holder.
  Declaration* d = open_declaration();
  dbf::Table* t = d ? d->copy(table::carne_leao_months) : nullptr;
  if (t == nullptr) return nullptr;
  const std::string person = j.holder ? std::string() : digits_of(j.dependant_cpf);
  for (t->go_top(); !t->eof(); t->skip(1))
    if (digits_of(t->get("CPFDEPEN").as_text()) == person) return t;
  return nullptr;
}

// The field name is put together from the family and the month. A field that holds no number
// counts as zero, so a blank month simply has no tax.
double month_field(dbf::Table& t, int family, int month) {
  const Value v = t.get(family_name("I2_", std::to_string(family), month));
  return v.is_number() ? v.as_number() : 0;
}

// On screen each failure adds a message for the user; while printing the same failure is silent
// and only the false result tells the caller to go past this month.
bool carne_leao_month(Job& j, int n, Ask mode, Told& told) {
  dbf::Table* t = months_row(j);
  const bool asked = mode == Ask::screen;
  if (t == nullptr) {
    if (asked) told.push_back(error({"Não há carnê Leão a pagar nesse mês."}));
    return false;
  }
  // Several months asked: the first of them with a due tax becomes the first month.
  if (asked && j.quantity == 2) {
    while (n < j.last && month_field(*t, 6, n) <= 0) ++n;
    // The search stops at the last month even if none has tax. Asked for months 3 to 6 with tax
    // only from month 5, the job becomes first 5 and count 2.
    j.first = n;
    j.count = j.last - j.first + 1;
  }
  // The families of this row are 1 and 2 for the income, 3 for the book, 4 for the deductions, 5
  // for the tax paid and 6 for the tax due.
  j.tax_due = month_field(*t, 6, n);
  j.tax_paid = month_field(*t, 5, n);
  j.income = month_field(*t, 1, n) + month_field(*t, 2, n);
  j.book = month_field(*t, 3, n);
  j.deductions = month_field(*t, 4, n);
  j.due = due::ULT_DIA(n, base_year(), 2);
  j.period = due::MES_ANTER(n, base_year());
  // Paying more than was due gives zero, not a negative DARF: 300 due and 350 paid leaves nothing
  // to pay.
  j.principal = j.to_pay = max0(cut(j.tax_due - j.tax_paid));
  if (j.principal > 0) return true;
  // j.first may have been moved by the search above, so a range that ran through to its last month
  // is treated here as a single month and gets the more exact message.
  if (asked && (j.quantity != 2 || j.first == j.last)) {
    if (j.tax_due > 0 && j.tax_paid > 0)
      told.push_back(error({"O Carnê Leão desse mês já está lançado como pago."}));
    else
      told.push_back(error({"Não há carnê Leão a pagar nesse mês."}));
  } else if (asked) {
    told.push_back(error({"Não há carnê Leão a pagar nesse mês."}));
  }
  return false;
}

bool donations(Job& j, Ask mode, Told& told) {
  const int code = j.kind == eca ? 39 : 49;
  const std::string fund = j.kind == eca ? "ECA" : "Idoso";
  j.due = deadline();
  j.period = make_date(base_year(), 12, 31);
  // The late payment is tested only on screen, while the user can still change the date; printing
  // goes on with the date already in the job.
  if (mode == Ask::screen && !j.payment.empty() && j.payment > j.due) {
    told.push_back(error({"O pagamento do Darf de doação para o " + fund + " só é permitido",
                          "até " + DTOC(j.due) + ". Caso tenha entregue a declaração com",
                          "essa doação e não tenha pago o Darf no prazo deve-se ",
                          "retificar a declaração retirando-a. "}));
    return false;
  }
  // The list is built anew on each call, and printing calls this for every slip; without the
  // clearing the same donations would be added again each time.
  j.donations.clear();
  // Rows of the fund's code each give one entry, worth I6_4 less I6_5 and never below zero. An
  // entry worth zero stays in the list, so the numbering follows the rows, and FAZ_DARF leaves out
  // its slip.
  tax::each_row(table::payments, [&](const tax::CopyRow& row) {
    if (static_cast<int>(row.num("I6_3")) != code) return;
    j.donations.push_back({TRIM(row.txt("I6_1")), TRIM(row.txt("I6_2")),
                           max0(cut(row.num("I6_4") - row.num("I6_5")))});
  });
  if (j.donations.empty()) {
    if (mode == Ask::screen)
      told.push_back(error({"Não existe doação para o " + fund + " nesse CPF!"}));
    return false;
  }
  // The count comes from the rows found, not from the user, and sets how many slips FAZ_DARF goes
  // through.
  j.count = int(j.donations.size());
  return true;
}

// Kinds 4 and 5: month n of the person's computed statement, the stock market's (base
// line 16, to pay 27, paid 28) or the funds' (base 3, to pay 9, paid 10).
bool variable_income(Job& j, int n, Ask mode, Told& told) {
  const bool asked = mode == Ask::screen;
  const std::string person = j.holder ? std::string() : j.dependant_cpf;
  // Looks first for any variable-income row of the person, so that a taxpayer without one gets a
  // message of its own instead of a statement full of zeros. For the holder, a row without a CPF
  // counts as well as one with the holder's CPF.
  bool any = false;
  tax::each_row(table::gains, [&](const tax::CopyRow& row) {
    if (row.num("TIPO_BEM") != 4) return;
    const std::string cpf = digits_of(row.txt("CPF_DEPE"));
    if (j.holder ? (cpf.empty() || cpf == digits_of(tax::txt(var::CPF))) : cpf == digits_of(person))
      any = true;
  });
  if (!any) {
    if (asked) told.push_back(error({"Esse contribuinte não tem Ganho em Renda Variável"}));
    return false;
  }
  const bool funds = j.kind == fund;
  tax::Statement st = tax::stored_statement(funds ? tax::kFunds : tax::kOrdinary, person);
  // The lines to pay are results, so the statement has to be computed before they are read.
  tax::compute_statement(st);
  // A month outside 1 to 12 is brought to the nearest end, which keeps the column inside the
  // statement.
  n = std::clamp(n, 1, 12);
  j.income = st.at(funds ? 3 : 16, n);
  j.tax_due = st.at(funds ? 9 : 27, n);
  j.tax_paid = st.at(funds ? 10 : 28, n);
  j.due = due::ULT_DIA(n, base_year(), 2);
  j.period = due::MES_ANTER(n, base_year());
  // The month's tax less what was already paid, floored at zero. When nothing is left, the message
  // depends on whether tax was due and paid or there was none at all.
  j.principal = j.to_pay = max0(cut(j.tax_due - j.tax_paid));
  if (j.principal > 0) return true;
  if (asked)
    told.push_back(error({j.tax_due > 0 && j.tax_paid > 0
                              ? "O Ganho em Renda Variável desse mês já está lançado como pago."
                              : "Não há Ganho em Renda Variável a pagar nesse mês."}));
  return false;
}

// The gain of the job (table 7), its row current; false when there is none.
bool job_gain(const Job& j, capgain::GainRecord& g, std::string* person = nullptr) {
  // The person is read from the table's current row, so it is taken only after find_gain has
  // succeeded. Unlike a plain lookup this leaves the table on the gain's record.
  Declaration* d = open_declaration();
  dbf::Table* t = d ? d->copy(table::gains) : nullptr;
  if (t == nullptr || !capgain::find_gain(*t, j.gain_number, g)) return false;
  if (person != nullptr) *person = digits_of(t->get("CPF_DEPE").as_text());
  return true;
}

bool final_estate() { return TRIM(tax::txt(var::DECFINAL)) == "S"; }

// Kind 3: month n of the gain: an instalment sale's month, another sale's sale month.
bool capital_gain_month(Job& j, int n, Ask mode, Told& told) {
  const bool asked = mode == Ask::screen;
  capgain::GainRecord g;
  if (!job_gain(j, g)) {
    if (asked) told.push_back(error({"Não existe ganho com esse número"}));
    return false;
  }
  // Brought into 1 to 12 because it indexes the twelve months of the gain.
  n = std::clamp(n, 1, 12);
  j.gain_kind = g.tipo_bem;
  j.gain_abroad = g.abroad();
  j.period = g.data_ali;
  // An instalment sale is taxed month by month, so its figures come from the month asked. Any
  // other sale has its whole tax in the month of the sale: one made in March gives amounts for n =
  // 3, and zeros, hence no DARF, for the rest.
  if (g.instalment_sale()) {
    const capgain::GainMonth& m = g.months[std::size_t(n - 1)];
    j.income = m.val_tri;
    j.tax_due = m.imp_dev;
    j.tax_paid = m.imp_pag;
  } else if (!g.data_ali.empty() && MONTH(g.data_ali) == n) {
    j.income = g.val_tribu;
    j.tax_due = g.val_imposv;
    j.tax_paid = g.imppago;
  } else {
    j.income = j.tax_due = j.tax_paid = 0;
  }
  const int sale_year = g.data_ali.empty() ? base_year() : YEAR(g.data_ali);
  // In a final estate declaration the tax falls due on the declaration's own deadline, whatever
  // the month.
  j.due = final_estate() ? deadline() : due::ULT_DIA(n, sale_year, 2);
  j.principal = j.to_pay = max0(cut(j.tax_due - j.tax_paid));
  if (j.principal > 0) return true;
  if (asked) {
    // When a range of months was asked, the message speaks of its initial month, since that is the
    // one looked at here.
    if (j.quantity == 2 && j.first != j.last)
      told.push_back(error({"No mês inicial precisa ter imposto a pagar!"}));
    else
      told.push_back(error({j.tax_due > 0 && j.tax_paid > 0
                                ? "O Imposto desse Ganho de Capital já está lançado como pago."
                                : "Não há Ganho de Capital a pagar nesse mês."}));
  }
  return false;
}

// Kind 8: the foreign-cash gains of the person, each one's due minus paid.
bool foreign_cash_tax(Job& j, Ask mode, Told& told) {
  // Two sets of figures are kept: the plain sums for display and a total of what each gain still
  // owes. A gain overpaid does not reduce another: 100 due with 150 paid, plus 80 due with none
  // paid, gives 80 to pay, although the sums are 180 and 150.
  double total = 0, due_sum = 0, paid_sum = 0;
  const std::string holder_cpf = digits_of(tax::txt(var::CPF));
  tax::each_row(table::gains, [&](const tax::CopyRow& row) {
    if (static_cast<int>(row.num("TIPO_BEM")) != capgain::kForeignCash) return;
    const std::string cpf = digits_of(row.txt("CPF_DEPE"));
    const bool holders = cpf.empty() || cpf == holder_cpf;
    // For the holder, a row without a CPF or with the holder's own counts; for a dependant the CPF
    // must match exactly.
    if (j.holder ? !holders : cpf != digits_of(j.dependant_cpf)) return;
    const double due = row.num("VAL_IMPOSV"), paid = row.num("IMPPAGO");
    due_sum += due;
    paid_sum += paid;
    total += max0(cut(due - paid));
  });
  j.due = deadline();
  // A period already in the job is kept; the end of the base year only fills an empty one.
  if (j.period.empty()) j.period = make_date(base_year(), 12, 31);
  j.tax_due = due_sum;
  j.tax_paid = paid_sum;
  j.principal = j.to_pay = cut(total);
  if (j.principal > 0) return true;
  if (mode == Ask::screen) told.push_back(error({"Não há DARF a pagar nesse ganho"}));
  return false;
}

// The office's quota due dates as the program-wide list ADATVENC.
void put_due_dates(const std::array<Date, 8>& dates) {
  // Replaces the whole list at once, quota 1 first, which is the order quota_date reads it in.
  Array list;
  list.reserve(dates.size());
  for (Date d : dates) list.emplace_back(d);
  put_value(var::ADATVENC, Value::array(std::move(list)));
}

}  // namespace

GainStep choose_gain(Job& j, int number, Told& told) {
  // Set before the search, because job_gain looks for the number held in the job. A number not
  // found lets the user type another; the later failures end the choice, since another attempt
  // with the same gain would give the same result.
  j.gain_number = number;
  capgain::GainRecord g;
  std::string person;
  if (number <= 0 || !job_gain(j, g, &person)) {
    told.push_back(error({"Não existe ganho com esse número"}));
    return GainStep::ask_again;
  }
  const std::string holder_cpf = digits_of(tax::txt(var::CPF));
  // The row's CPF comes first and the gain record's own is the fallback. If both are empty, or it
  // is the holder's CPF, the gain belongs to the holder.
  if (person.empty()) person = digits_of(g.cpf);
  j.holder = true;
  if (!person.empty() && person != holder_cpf) {
    // A CPF that is not the holder's must belong to a registered dependant, otherwise the DARF
    // would have no name to go under. Only for a dependant are the payer and the name replaced
    // here; for the holder they stay as the job has them.
    bool dependant = false;
    tax::each_row(table::dependants, [&](const tax::CopyRow& row) {
      if (digits_of(row.txt("CPFDEPEN")) != person) return;
      dependant = true;
      j.dependant_name = TRIM(utf8_from_cp850(row.txt("NOMEDEPEN")));
    });
    if (!dependant) {
      told.push_back(error({"Ganho registrado com CPF não encontrado!"}));
      return GainStep::end;
    }
    j.holder = false;
    j.dependant_cpf = person;
    j.payer = person;
    j.name = j.dependant_name;
  }
  j.gain_kind = g.tipo_bem;
  j.gain_abroad = g.abroad();
  // Zero means that nothing is owed. In an instalment sale it becomes the earliest month with an
  // unpaid rest: with tax due in months 2 and 5 and month 2 already paid, it is 5. For another
  // sale it is the month of the sale.
  int first = 0;
  if (g.instalment_sale()) {
    for (int m = 1; m <= 12 && first == 0; ++m) {
      const capgain::GainMonth& gm = g.months[std::size_t(m - 1)];
      if (cut(gm.imp_dev - gm.imp_pag) > 0) first = m;
    }
  } else if (!g.data_ali.empty() && cut(g.val_imposv - g.imppago) > 0) {
    first = MONTH(g.data_ali);
  }
  if (first == 0) {
    told.push_back(error({"Não há DARF a pagar nesse ganho"}));
    return GainStep::end;
  }
  // The job is set to that one month, so a range left from an earlier choice cannot carry over.
  j.first = j.last = first;
  j.count = 1;
  return GainStep::ok;
}

// Kinds without a fixed code, such as the free form, give an empty text, and BUS_IMPO then keeps
// the code already in the job.
std::string revenue_code(int kind) {
  switch (kind) {
    case quota: return "0211";
    case carne_leao: return "0190";
    case capital_gain: return "4600";
    case variable:
    case fund: return "6015";
    case filing_fine: return "5320";
    case eca: return "3351";
    case foreign_cash: return "8960";
    case elderly: return "9090";
    default: return "";
  }
}

// The accented titles are converted to cp1252 for the screen, so code that puts a title into a
// message converts it back to UTF-8 first, as BUS_IMPO does.
std::string kind_title(int kind) {
  switch (kind) {
    case quota: return "0211 - Imposto de renda";
    case carne_leao: return cp1252("0190 - Carnê Leão");
    case capital_gain: return "4600 - Ganhos de Capital ";
    case variable: return cp1252("6015 - Renda Variável  ");
    case fund: return "6015 - Fundo Investimento  ";
    case filing_fine: return "5320 - Multas";
    case eca: return cp1252("3351 - Doação ao ECA ");
    case foreign_cash: return cp1252("8960 - Moedas em Espécie ");
    case free_form: return "Darf Qualquer";
    case due_dates: return "Altera data Darf";
    case elderly: return cp1252("9090 - Doação ao Idoso ");
    default: return "";
  }
}

// Rests on the kinds being consecutive numbers from quota to elderly; a new kind outside that span
// would be taken as not built.
bool kind_built(int kind) { return kind >= quota && kind <= elderly; }

// The job is held in the runtime's state and handed out by reference, so the changes one caller
// makes are seen by the next.
Job& job() { return RT().state<Job>(); }

Date quota_due_date(int n) { return quota_date(n); }

int base_year() {
  // A year that is blank, zero or otherwise not above 1900 gives the year before the built-in
  // deadline year.
  const int year = static_cast<int>(tax::num(var::NANOANTER));
  return year > 1900 ? year : yearconst::kDeadlineYear - 1;
}

// Applies the rule that dates a month's tax to the month before today's: in July it proposes the
// date that rule gives for June.
Date proposed_payment(Date today) { return due::ULT_DIA(MONTH(today) - 1, YEAR(today), 2); }

// Fills the job for one quota, month or donation n, then dates and totals it. The kind decides
// where the principal comes from; the business day and the late charges are worked out in one
// place after the switch, and the early returns skip them.
bool BUS_IMPO(Job& j, int n, Ask mode, Told& told) {
  const bool asked = mode == Ask::screen;
  j.code = revenue_code(j.kind).empty() ? j.code : revenue_code(j.kind);
  bool found = false;
  switch (j.kind) {
    case quota: {
      const int quotas = static_cast<int>(tax::num(var::QTD_QUOTA));
      j.period = make_date(base_year(), 12, 31);
      // The check against the number of quotas applies to a single taxpayer only; in a job for
      // several the number may not fit each of them.
      if (!j.several_taxpayers && n > quotas) {
        if (asked) told.push_back(error({"Essa quota não existe !!"}));
        return false;
      }
      j.due = quota_date(n);
      j.principal = j.to_pay = cut(tax::num(var::I13_37));
      found = j.principal > 0;
      break;
    }
    case carne_leao: found = carne_leao_month(j, n, mode, told); break;
    case variable:
    case fund: found = variable_income(j, n, mode, told); break;
    case filing_fine: {
      // The fine counts from the first quota's date, and late_filing_fine works it out from the
      // tax, that date and the payment date, so a new payment date needs a new call.
      j.due = quota_date(1);
      j.period = make_date(base_year(), 12, 31);
      j.tax_due = tax::num(var::I13_23);
      j.filing = due::late_filing_fine(j.tax_due, j.due, j.payment);
      j.principal = j.to_pay = j.filing.fine;
      found = j.principal > 0;
      if (!found && asked) told.push_back(error({"Não há multa por atraso a pagar nessa data."}));
      break;
    }
    case eca:
    case elderly:
      if (!donations(j, mode, told)) return false;
      {
        // The clamp is valid because donations returned true, which means the list has at least
        // one entry.
        const std::size_t at = std::size_t(std::clamp(n, 1, j.count) - 1);
        j.principal = j.to_pay = j.donations[at].value;
      }
      found = j.principal > 0;
      break;
    case capital_gain: found = capital_gain_month(j, n, mode, told); break;
    case foreign_cash: found = foreign_cash_tax(j, mode, told); break;
    // The free form has no table behind it: the amount in the job is taken as it stands.
    case free_form: found = j.principal > 0; break;
    default:
      if (asked)
        told.push_back(error({"Opção ainda não disponível nesta versão: o DARF de " +
                              TRIM(utf8_from_cp1252(kind_title(j.kind)))}));
      return false;
  }
  // Reached even when nothing was found, so the job's dates and charges belong to the present n
  // and not to the one before.
  j.next_business = due::PROX_DIA(j.due);
  CALCJU(j, told);
  // While printing for several taxpayers one with nothing to pay is no failure; FAZ_DARF then
  // drops the slip because its principal is zero.
  return found || (j.several_taxpayers && !asked);
}

void CALCJU(Job& j, Told& told) {
  // The late filing fine bears no further fine or interest: its total is the principal itself. The
  // other amounts are reset so that those of an earlier kind do not remain.
  if (j.kind == filing_fine) {
    j.amounts = {};
    j.amounts.total = j.principal;
    return;
  }
  // Quotas paid one by one follow the quota rule for interest; quotas paid together, and every
  // other kind, are charged from the due date.
  const due::Interest how =
      j.kind == quota && !j.together ? due::Interest::quota : due::Interest::after_due;
  j.amounts = due::late_payment(j.principal, j.due, j.payment, how, deadline());
  // The notices move to the caller's list and are cleared from the amounts, so they are told once
  // only.
  for (Notice& n : j.amounts.told) told.push_back(n);
  j.amounts.told.clear();
}

// which 1 checks the due date, any other value the payment date. No result means the date was
// accepted as typed; a notice without the error mark means it was accepted with a change or a
// remark.
std::optional<Notice> VALI_DATA(Job& j, int which, Date typed) {
  if (typed.empty())
    return error({which == 1 ? "Data de vencimento inválida." : "Data de pagamento inválida."});
  if (which == 1) {
    // The next business day always goes with the due date, so both are set together; the payment
    // check below compares against it.
    j.due = typed;
    j.next_business = due::PROX_DIA(typed);
    // A quota's new date becomes the office's date of that quota.
    if (j.kind == quota && j.first >= 1 && j.first <= 8 && typed != quota_date(j.first)) {
      // The list is filled through quota_date, so the other seven places hold the dates in force,
      // defaults included, and only the typed one differs.
      std::array<Date, 8> dates;
      for (int i = 1; i <= 8; ++i) dates[std::size_t(i - 1)] = quota_date(i);
      dates[std::size_t(j.first - 1)] = typed;
      if (j.first == 1) j.first_due = typed;
      // The new date takes effect for the session before the attempt to save it in the office
      // record. That is why a failed save still keeps it.
      put_due_dates(dates);
      Told told;
      const double dollar =
          named_value(var::NVALDOLAR).is_number() ? named_value(var::NVALDOLAR).as_number() : 0;
      // Saving needs a dollar rate, because save_due_dates writes the two together and refuses a
      // rate of zero. Without one the date stays in the session only.
      if (dollar > 0 && !save_due_dates(dates, dollar, told) && !told.empty()) {
        // The refusal is turned into a plain notice, since the due date itself has been accepted,
        // and a line is added telling how far it reaches.
        Notice n = told.front();
        n.error = false;
        n.lines.push_back("A nova data vale só para esta sessão.");
        return n;
      }
    }
    return std::nullopt;
  }
  // A donation is paid on time or not at all: after the deadline it goes out of the
  // declaration instead.
  if ((j.kind == eca || j.kind == elderly) && !j.due.empty() && typed > j.due)
    return error({"O pagamento do Darf de doação para o " +
                      std::string(j.kind == eca ? "ECA" : "Idoso") + " só é permitido",
                  "até " + DTOC(j.due) + "."});
  // When the due date is not a business day, the days between it and the next business day are
  // turned down. If the due date is Saturday the 10th and the next business day Monday the 12th,
  // the 11th is refused.
  const Date next = due::PROX_DIA(j.due);
  if (!j.due.empty() && typed > j.due && typed < next)
    return error({"O dia p/ pagamento deve ser maior ou igual a " + DTOC(next)});
  if (typed < DATE()) return error({"O dia p/ pagamento não pode ser anterior a hoje."});
  // DOW counts from Sunday as 1, so one day more is Monday. The job takes the moved date, not the
  // typed one.
  if (DOW(typed) == 1) {
    j.payment = typed + 1;
    return Notice{.lines = {"O dia lançado para pagamento é um Domingo",
                            "será alterado para próximo dia útil!"}};
  }
  // Saturday is 7 and needs two days to reach Monday.
  if (DOW(typed) == 7) {
    j.payment = typed + 2;
    return Notice{.lines = {"O dia lançado para pagamento é um Sabado",
                            "será alterado para próximo dia útil!"}};
  }
  j.payment = typed;
  return std::nullopt;
}

bool VEATRASO(const Job& j) {
  // A payment on the due date itself is not late.
  return YEAR(j.payment) > YEAR(j.due) || (!j.payment.empty() && j.payment > j.due);
}
bool CONF_QUOT(int first, int last) { return last >= first; }
bool VE_MPAG(int month) { return month >= 1 && month <= 12; }
// Checks the last month against the year and against the first; the first month is left to
// VE_MPAG.
bool VE_MPG2(int first, int last) { return VE_MPAG(last) && last >= first; }

std::optional<Notice> check_amount(double amount) {
  // Written as a negated comparison so that a value that is not a number is refused too, which
  // amount <= 0 would let through.
  if (!(amount > 0)) return error({"O valor do DARF deve ser maior que zero."});
  if (amount >= 1e10) return error({"Valor acima do que o DARF comporta (9.999.999.999,99)."});
  return std::nullopt;
}

std::string FAZONOME(const Job& j) {
  // Indexed by the kind's number, so the words must stay in the order of the kinds; place 0 is a
  // filler. A kind outside 1 to 11 gets no word.
  static constexpr const char* kWords[] = {"",       "Quota",  "CLeao", "GCapital",
                                           "RVar",   "Fundo",  "Multa", "ECA",
                                           "Moedas", "Avulso", "Datas", "Idoso"};
  const std::string word = j.kind >= 1 && j.kind <= 11 ? kWords[j.kind] : "";
  const std::string full = TRIM(j.name);
  std::string who = full;
  // Keeps the first and the last word of the name, so "A B C" gives "A C"; a name of one word is
  // used whole.
  const auto first_space = full.find(' '), last_space = full.rfind(' ');
  if (first_space != std::string::npos)
    who = full.substr(0, first_space) + " " + full.substr(last_space + 1);
  // The slashes of the date become hyphens, which keeps the result free of path separators.
  std::string period = DTOC(j.period);
  std::replace(period.begin(), period.end(), '/', '-');
  return "Darf " + word + " - " + period + " - " + who;
}

std::vector<Slip> FAZ_DARF(Job& j, int copies, int sheet_kind, Told& told) {
  std::vector<Slip> out;
  // Held apart from the job so that each pass counts from the same start, whatever the calls
  // inside the loop do to j.first.
  const int first = j.first;
  // j.count is read again on every pass. For donations BUS_IMPO sets it during the first pass, so
  // a job that came with a count of 1 goes on to print all the donations found.
  for (int i = 0; i < std::max(1, j.count); ++i) {
    // Donations are numbered from 1 in their list; quotas and months go on from the first one
    // asked, so first 4 and count 3 give 4, 5 and 6.
    const int n = j.kind == eca || j.kind == elderly ? i + 1 : first + i;
    // A month with nothing to pay is passed over without ending the job. The free form skips the
    // lookup and only has its charges computed.
    if (j.kind != free_form && !BUS_IMPO(j, n, Ask::printing, told)) continue;
    if (j.kind == free_form) CALCJU(j, told);
    if (j.principal <= 0) continue;
    // Comes after the amounts are final and before the slip copies the job's lines, because the
    // next pass overwrites the job.
    PREENCHE(j, n);
    Slip s;
    s.kind = j.kind;
    s.number = n;
    s.first_due = j.first_due.empty() ? quota_date(first) : j.first_due;
    s.lines = j.lines;
    s.fine_percent = j.amounts.fine_percent;
    s.several = j.count > 1;
    s.together = j.together;
    s.gain_kind = j.gain_kind;
    s.gain_abroad = j.gain_abroad;
    s.code = j.code;
    s.reference = j.reference;
    s.period = j.period;
    s.due = j.due;
    s.payment = j.payment;
    s.payer = j.payer;
    s.name = j.name;
    s.phone = j.phone;
    s.principal = j.principal;
    s.fine = j.amounts.fine;
    s.interest = j.amounts.interest;
    s.total = j.amounts.total;
    // Sheet kind 2 may print a single copy; every other kind gives at least two, so asking for 1
    // there still gives 2.
    s.copies = sheet_kind == 2 ? std::max(1, copies) : std::max(2, copies);
    out.push_back(s);
  }
  // The first quota or month again, for the next taxpayer of the job.
  j.first = first;
  return out;
}

// GCC 12 at -O3 takes the Values moved into the row's items for ones whose shared part is
// unset (-Wmaybe-uninitialized inside libstdc++'s shared_ptr): a false alarm of that
// compiler's inliner, so it is silenced for this one function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // GCC 12's -O3 false alarm, above
bool save_due_dates(const std::array<Date, 8>& dates, double dollar, Told& told) {
  // All checks come before the record is locked or written, so a refusal leaves both the office
  // record and the session's values as they were.
  for (std::size_t i = 0; i < dates.size(); ++i)
    if (dates[i].empty()) {
      told.push_back(
          error({"Data de vencimento da " + std::to_string(i + 1) + "ª quota inválida."}));
      return false;
    }
  // The rate must be above zero and below 100; the negated form also catches a value that is not a
  // number.
  if (!(dollar > 0) || dollar >= 100) {
    told.push_back(error({"Cotação do dólar inválida."}));
    return false;
  }
  CatalogueTable office(table::office_settings);
  if (!office || office->eof()) {
    told.push_back(error({"O registro do escritório não pode ser aberto: nada foi alterado."}));
    return false;
  }
  // The first record is made current before the lock is asked for, since it is the one written
  // below.
  office->go_top();
  if (!REC_LOCK(5)) {
    told.push_back(error({"O registro do escritório está em uso: nada foi alterado."}));
    return false;
  }
  // The eight dates, VCTO1 to VCTO8, and the rate go into one row write, so they are handed over
  // together and not field by field.
  std::vector<dbf::RowWrite::Item> items;
  items.reserve(dates.size() + 1);
  for (std::size_t i = 0; i < dates.size(); ++i)
    items.emplace_back("VCTO" + std::to_string(i + 1), Value(dates[i]));
  const Value rate(dollar);
  items.emplace_back("VAL_DOLAR", rate);
  const dbf::RowWrite row(std::move(items));
  // The lock is released right after the write, before its result is looked at, so a failed write
  // does not leave the record locked for others.
  const bool written = write_row(*office, row, dbf::Commit::now);
  office->unlock();
  if (!written) return false;
  // The session's list and the two forms of the rate, the number and its text with four decimals,
  // are replaced only after the write has succeeded, so they match what was stored.
  put_due_dates(dates);
  put_value(var::NVALDOLAR, Value(dollar));
  put_value(var::CVALDOLAR, Value(STR(dollar, 6, 4)));
  return true;
}
#pragma GCC diagnostic pop

}  // namespace kv::darf
