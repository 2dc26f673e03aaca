// The SELIC table and the interest of late payments: reading table 51 into months with
// their checks, the accumulation of the monthly rates over a payment's period with its
// warnings, and the rates form's look-ups, store and listing.
#include "tax/selic.h"

#include <algorithm>
#include <cctype>

#include "dbf/row_write.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "tax/values.h"

namespace kv::tax {

namespace {

// The first month of the rates: SELIC interest on federal taxes starts in January 1995.
constexpr int kFirstKey = 199501;
// Beyond any monthly rate there has been (the highest, in 1995, was below 5 %): a larger
// figure is a typing slip, such as a yearly rate or a misplaced comma.
constexpr double kHighestRate = 10.0;

constexpr const char* kStale = "Atenção! O cadastro da Selic está desatualizado.";

int key_of(int year, int month) { return year * 100 + month; }
int key_of(Date d) { return key_of(YEAR(d), MONTH(d)); }
int next_key(int key) { return key % 100 == 12 ? (key / 100 + 1) * 100 + 1 : key + 1; }
int previous_key(int key) { return key % 100 == 1 ? (key / 100 - 1) * 100 + 12 : key - 1; }
std::string month_text(int key) { return STRZERO(key % 100, 2) + "/" + STRZERO(key / 100, 4); }
std::string rate_text(double rate) { return ALLTRIM(TRANSFORM(Value(rate), "@E 9999.99")); }

// "yyyymm" as a key; 0 when the text is not a year and a month.
int key_of_text(std::string_view text) {
  if (text.size() != 6 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return 0;
  const int key = std::stoi(std::string(text));
  return key % 100 >= 1 && key % 100 <= 12 ? key : 0;
}

// The table as it is read: its area, opened here when it was not open, with the caller's
// area and row put back at the end.
class OpenSelic {
 public:
  OpenSelic() : areas_(work_areas()), previous_(areas_.selected()) {
    table_ = areas_.at(table::selic_rates);
    if (table_) {
      row_ = table_->recno();
      return;
    }
    if (sys::Status opened = open_catalogue_table(table::selic_rates); !opened) {
      problem_ = utf8_from_cp1252(opened.message());
    } else {
      opened_here_ = true;
      table_ = areas_.current();
    }
  }
  ~OpenSelic() {
    if (opened_here_)
      areas_.close(table::selic_rates);
    else if (table_)
      table_->go_to(row_);
    areas_.select(previous_);
  }
  OpenSelic(const OpenSelic&) = delete;
  OpenSelic& operator=(const OpenSelic&) = delete;

  dbf::Table* table() const { return table_; }
  const std::string& problem() const { return problem_; }

 private:
  dbf::Workspace& areas_;
  int previous_;
  dbf::Table* table_ = nullptr;
  std::int64_t row_ = 0;
  bool opened_here_ = false;
  std::string problem_;
};

Notice damaged(const std::string& why) {
  return {.lines = {"A tabela da Selic não pode ser usada: " + why,
                    "Os juros não foram calculados. Atualize a tabela da Selic."},
          .error = true};
}

const SelicMonth* find_month(const std::vector<SelicMonth>& months, int key) {
  auto at = std::lower_bound(months.begin(), months.end(), key,
                             [](const SelicMonth& m, int k) { return m.key < k; });
  return at != months.end() && at->key == key ? &*at : nullptr;
}

// The sum of the rates of the months strictly between `from` and `to`. A table with a
// gap after `from` starts at its first month after it; months missing inside the table
// are collected so the caller can tell them; reached_end when the table ends before `to`.
struct Accumulated {
  double sum = 0;
  bool reached_end = false;
  std::vector<int> missing;
};
Accumulated accumulate(const std::vector<SelicMonth>& months, int from, int to) {
  Accumulated a;
  const int last = months.back().key;
  for (int key = next_key(from); key < to; key = next_key(key)) {
    if (key > last) break;
    if (const SelicMonth* m = find_month(months, key))
      a.sum += m->rate;
    else if (key > months.front().key)
      a.missing.push_back(key);
  }
  a.reached_end = last < to;
  return a;
}

// The table's age once a period has run past its last month: more than a year behind
// goes to the status line, a month behind the month of 30 days ago is an error box.
void check_age(int last, Date today, Interest& out) {
  const Date reference = today - 30;
  if (last / 100 < YEAR(reference))
    out.status_line = kStale;
  else if (last < key_of(reference))
    out.told.push_back(
        {.lines = {kStale, "Atualize, senão o valor do Juros estará errado!"}, .error = true});
}

}  // namespace

SelicTable read_selic_table() {
  SelicTable out;
  OpenSelic open;
  if (!open.table()) {
    out.problem = open.problem();
    return out;
  }
  dbf::Table& t = *open.table();
  bool read = t.go_top();
  for (; read && !t.eof(); read = t.skip()) {
    const std::string text = ALLTRIM(t.get("ANOMES").as_text());
    const Value rate = t.get("TJM");
    const int key = key_of_text(text);
    if (key == 0) {
      out.problem = "a linha " + std::to_string(t.recno()) + " tem o mês \"" + text +
                    "\", que não é um ano e mês (aaaamm).";
      return out;
    }
    const double r = rate.is_number() ? rate.as_number() : 0;
    if (r < 0 || r > kHighestRate) {
      out.problem = "o mês " + month_text(key) + " tem a taxa " + rate_text(r) + "%, impossível.";
      return out;
    }
    // A month without a rate is one not yet published.
    if (r == 0) continue;
    const Value multiplier = t.get("MULTIPL");
    out.months.push_back({key, r, multiplier.is_number() ? multiplier.as_number() : 0});
  }
  if (!read) {
    out.problem = utf8_from_cp850(t.error().message);
    out.months.clear();
    return out;
  }
  std::sort(out.months.begin(), out.months.end(),
            [](const SelicMonth& a, const SelicMonth& b) { return a.key < b.key; });
  for (std::size_t i = 1; i < out.months.size(); ++i)
    if (out.months[i].key == out.months[i - 1].key) {
      out.problem = "o mês " + month_text(out.months[i].key) + " aparece duas vezes.";
      out.months.clear();
      return out;
    }
  if (out.months.empty()) out.problem = "ela não tem nenhuma taxa mensal.";
  return out;
}

std::string selic_row_problem(int year, int month, double rate, Date today) {
  if (month < 1 || month > 12)
    return "Mês inválido: " + std::to_string(month) + ". O mês vai de 1 a 12.";
  const int key = key_of(year, month);
  if (key < kFirstKey || key > key_of(today))
    return "O mês " + month_text(key) + " está fora da tabela da Selic, que vai de " +
           month_text(kFirstKey) + " até o mês atual (" + month_text(key_of(today)) + ").";
  if (rate <= 0)
    return "A taxa da Selic de " + month_text(key) +
           " deve ser maior que zero (informada: " + rate_text(rate) + "%).";
  if (rate > kHighestRate)
    return "A taxa da Selic de " + rate_text(rate) + "% ao mês é absurda: informe a taxa do mês " +
           "em percentual (por exemplo 0,83).";
  return {};
}

Interest interest_percent(const std::vector<SelicMonth>& months, int mode, int close_month,
                          Date due, Date paid, Date deadline, Date today) {
  Interest out;
  if (months.empty()) {
    out.told.push_back(damaged("ela não tem nenhuma taxa mensal."));
    return out;
  }
  if (due.empty() || paid.empty() || (mode == 2 && deadline.empty())) {
    out.told.push_back({.lines = {"Falta a data de vencimento, a de pagamento ou o prazo de "
                                  "entrega: os juros não foram calculados."},
                        .error = true});
    return out;
  }
  if (mode == 2 && (close_month < 1 || close_month > 12)) {
    out.told.push_back(
        {.lines = {"Mês do período da quota inválido: os juros não foram calculados."},
         .error = true});
    return out;
  }
  // The period: its first month (the due month, or the deadline's month for a quota)
  // and the month that closes it (the payment month, or the quota's closing month).
  int from = key_of(due);
  int to = key_of(paid);
  if (mode == 2) {
    from = key_of(YEAR(due), MONTH(deadline));
    to = key_of(YEAR(paid), close_month);
  }
  if (from >= to && YEAR(due) == YEAR(paid) && mode == 2) {
    if (paid <= due) {
      // A quota paid in time carries the rates from the deadline to the month before its
      // payment, plus 1 % in the payment month: paid on its due date that is its due
      // month, paid early an earlier month. Paid within the deadline's month (the first
      // quota, or any quota paid ahead with it) it carries none.
      to = key_of(paid);
      if (to <= from) {
        out.computed = true;
        out.percent = 0;
        return out;
      }
    } else {
      from = key_of(due);
      to = key_of(paid);
    }
  }
  const Accumulated a = accumulate(months, from, to);
  out.computed = true;
  // The rates carry two decimals: so does their sum, free of the binary noise a caller's
  // truncation to cents would turn into a lost cent.
  out.percent = cents(1 + a.sum);
  if (!a.missing.empty()) {
    std::string list;
    for (int key : a.missing) list += (list.empty() ? "" : ", ") + month_text(key);
    out.told.push_back({.lines = {"A tabela da Selic não tem a taxa de " + list + ".",
                                  "Esses meses ficaram fora dos juros: cadastre-os."},
                        .error = true});
  }
  if (a.reached_end) check_age(months.back().key, today, out);
  // A payment dated past the table (a month whose rate the table lacks, although the
  // table itself may be recent) carries the interest only up to the table's end: the box
  // says which months are missing, whatever the age check found (a table a year behind
  // is told on the status line as well; its plain warning gives way to this one).
  if (next_key(months.back().key) < to) {
    std::erase_if(out.told,
                  [](const Notice& n) { return !n.lines.empty() && n.lines[0] == kStale; });
    out.told.push_back({.lines = {kStale,
                                  "A tabela vai até " + month_text(months.back().key) +
                                      ": faltam as taxas até " + month_text(previous_key(to)) + ".",
                                  "Atualize, senão o valor do Juros estará errado!"},
                        .error = true});
  }
  return out;
}

Interest ACHAJURO(int mode, std::string_view month) {
  const SelicTable table = read_selic_table();
  if (!table.problem.empty()) {
    Interest out;
    out.told.push_back(damaged(table.problem));
    return out;
  }
  const std::string close = ALLTRIM(month);
  const int close_month = key_of_text("2000" + close) % 100;
  return interest_percent(table.months, mode, close_month, date_value(var::DF_VCTO),
                          date_value(var::DF_PGTO), date_value(var::DDIAENTRA), DATE());
}

namespace {

// The form's rate and multiplier for its month and year.
void look_up(SelicForm& form, const std::vector<SelicMonth>& months) {
  if (const SelicMonth* m = find_month(months, key_of(form.year, form.month))) {
    form.rate = m->rate;
    form.multiplier = m->multiplier;
  } else {
    form.rate = 1.00;
    form.multiplier = 0;
  }
}

std::optional<Notice> refusal(std::string line) {
  return Notice{.lines = {std::move(line)}, .error = true};
}

}  // namespace

SelicForm selic_form_start() {
  SelicForm form;
  // The rows in month order, and which of them carry a rate.
  std::vector<std::pair<int, bool>> rows;
  {
    OpenSelic open;
    if (dbf::Table* t = open.table())
      for (bool read = t->go_top(); read && !t->eof(); read = t->skip()) {
        const Value rate = t->get("TJM");
        rows.emplace_back(key_of_text(ALLTRIM(t->get("ANOMES").as_text())),
                          rate.is_number() && rate.as_number() != 0);
      }
  }
  // From the last row back over the rows without a rate, then one row forward: the first
  // month still without a rate (the first row when none has one), or the last row.
  std::size_t at = rows.size();
  while (at > 0 && !rows[at - 1].second) --at;
  if (at == rows.size() && at > 0) --at;
  const int key = rows.empty() || rows[at].first == 0 ? key_of(DATE()) : rows[at].first;
  form.year = key / 100;
  form.month = key % 100;
  look_up(form, read_selic_table().months);
  return form;
}

std::optional<Notice> BUSMES(SelicForm& form, int month) {
  if (month < 1 || month > 12)
    return refusal("Mês inválido: " + std::to_string(month) + ". O mês vai de 1 a 12.");
  form.month = month;
  look_up(form, read_selic_table().months);
  return std::nullopt;
}

std::optional<Notice> BUSANO(SelicForm& form, int year) {
  const int this_year = YEAR(DATE());
  if (year < kFirstKey / 100 || year > this_year)
    return refusal("Ano inválido: " + std::to_string(year) + ". A tabela da Selic vai de " +
                   std::to_string(kFirstKey / 100) + " até " + std::to_string(this_year) + ".");
  form.year = year;
  look_up(form, read_selic_table().months);
  return std::nullopt;
}

std::optional<Notice> store_selic_month(const SelicForm& form) {
  if (std::string why = selic_row_problem(form.year, form.month, form.rate, DATE()); !why.empty())
    return refusal(std::move(why));
  OpenSelic open;
  if (!open.table())
    return refusal("A tabela da Selic não abriu: " + open.problem() + " Nada foi gravado.");
  dbf::Table& t = *open.table();
  work_areas().select(table::selic_rates);
  const std::string key = STRZERO(form.year, 4) + STRZERO(form.month, 2);
  const bool appended = !seek_found(t, Value(key));
  sys::Status held = appended ? append_row_quietly(5) : lock_row_quietly(5);
  if (!held) return refusal(utf8_from_cp1252(held.message()));
  const dbf::RowWrite row{
      {"ANOMES", Value(key)}, {"SIMB_MOED", Value("R$  ")}, {"TJM", Value(form.rate)}};
  const bool written = t.write(row, dbf::Commit::now);
  // A refused write leaves no blank month behind: the row appended for it goes again
  // (should that fail too, the blank row reads as a damaged table, never as a rate).
  if (!written && appended) static_cast<void>(t.delete_row());
  t.unlock();
  if (!written)
    return refusal("A taxa da Selic de " + month_text(key_of(form.year, form.month)) +
                   " não foi gravada: " + utf8_from_cp850(t.error().message));
  return std::nullopt;
}

std::vector<std::string> selic_last_twelve() {
  const SelicTable table = read_selic_table();
  if (!table.problem.empty()) return {};
  std::vector<std::string> lines{"Mês  Ano  Valor"};
  const std::size_t n = table.months.size();
  for (std::size_t i = n > 12 ? n - 12 : 0; i < n; ++i) {
    const SelicMonth& m = table.months[i];
    lines.push_back(STRZERO(m.key % 100, 2) + "  " + STRZERO(m.key / 100, 4) + "   " +
                    STR(m.rate, 5, 2));
  }
  return lines;
}

}  // namespace kv::tax
