// Monthly postings and their transfer into the stored declaration. The postings of a
// taxpayer are worked on in a scratch copy of the terminal (created only where no file is,
// readable by the owner alone) and written back to table 13 under a lock of the whole
// file. The transfer writes into the folder's year tables 1, 2 and 6 under row locks, and
// is refused while any terminal holds the taxpayer's declaration: that terminal's save
// replaces the taxpayer's rows and would drop what the transfer wrote.
#include "fields/postings.h"

#include <filesystem>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "fields/codetable.h"
#include "fields/identification.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "rt/vars.h"
#include "screens/frames.h"
#include "screens/gridopener.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/locks.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "sys/path.h"
#include "term/keys.h"
#include "toolkit/colourroles.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/slots.h"
#include "toolkit/uistate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

// Seconds ACHA_ITEM passes to REC_LOCK and ADD_REC. summary_row does not use it: it calls lock_row
// without a time.
constexpr double kRowLockSeconds = 5;

// A value that is not a number reads as 0, so callers need no test of their own. A MESINI without
// a number, for example, becomes from = 0, which the transfer takes as "no month given".
double number_field(const dbf::Table& t, std::string_view field) {
  const Value v = t.get(field);
  return v.is_number() ? v.as_number() : 0;
}
// Field names are compared without regard to case. A name the row does not have gives an empty
// Value, so a caller must test the type before using it, as the copy condition in open_scratch
// does.
Value field_of(const RowView& r, std::string_view name) {
  for (int i = 0; i < r.field_count(); ++i)
    if (UPPER(std::string(r.field_name(i))) == UPPER(std::string(name))) return r.field(i);
  return {};
}

// One account of the chart.
struct Account {
  // While this is false the other members hold only their defaults, so callers test it first.
  bool found = false;
  std::string code;
  std::string description;
  // A heading of the chart, marked "N" in CDSTATUS. VE_CONTA refuses it at entry and LANCAVAL does
  // not hand it to transfer_one.
  bool title = false;
  // Page and line together are the address of the posting: transfer_one picks the table by page
  // and the field by line.
  int page = 0;
  int line = 0;
  // Which details the account asks for. VE_CONTA copies these flags into the "S"/"N" variables
  // from which FAZLANC decides what fields to show and which of them are compulsory.
  bool cpf = false, cnpj = false, months = false, name = false, note = false;
};

// Reads the chart from the top to the first live row with the code. It drops any filter on the
// chart and leaves the table on the row found, or at the end; neither is put back.
Account find_account(std::string_view code) {
  Account a;
  dbf::Table* chart = work_areas().at(table::chart_of_accounts);
  if (chart == nullptr) return a;
  const std::string wanted = ALLTRIM(code);
  chart->clear_filter();
  for (chart->go_top(); !chart->eof(); chart->skip()) {
    // A blank code must not match, or a chart row without a code would be taken as an account. The
    // result then stays with found = false.
    if (chart->deleted() || field_text(*chart, "CDCONTA") != wanted || wanted.empty()) continue;
    a.found = true;
    a.code = wanted;
    a.description = chart->get("NMDESCRICA").as_text();
    a.title = field_text(*chart, "CDSTATUS") == "N";
    a.page = static_cast<int>(number_field(*chart, "PAGINA"));
    a.line = static_cast<int>(number_field(*chart, "LINHA"));
    a.cpf = field_text(*chart, "TEMCPF") == "S";
    a.cnpj = field_text(*chart, "TEMCGC") == "S";
    a.months = field_text(*chart, "LIVROCX") == "S";
    a.name = field_text(*chart, "TEMDESCR") == "S";
    a.note = field_text(*chart, "TEMOBSV") == "S";
    break;
  }
  return a;
}

// The taxpayer's row of table 1 (created when missing), locked.
bool summary_row(dbf::Table& t, std::string_view cpf) {
  t.clear_filter();
  // The row pointer carries the result: the loop stops on the taxpayer's first live row, and
  // reaching the end of the table means he has none yet.
  for (t.go_top(); !t.eof(); t.skip())
    if (!t.deleted() && field_text(t, "CPF") == cpf) break;
  if (t.eof()) {
    if (!t.append_blank() || !t.put("CPF", Value(std::string(cpf)))) {
      show_failure(t.error());
      return false;
    }
    return true;
  }
  if (!t.lock_row()) {
    show_failure(t.error());
    return false;
  }
  return true;
}

// Expects the table to stand on a row the caller has locked, and releases that lock on success and
// on failure alike. A caller with more to write must lock the row again. The fields are written in
// order, so those before a refused one have already been put.
bool put_all(dbf::Table& t, std::initializer_list<std::pair<const char*, Value>> values) {
  for (const auto& [field, v] : values)
    if (!t.put(field, v)) {
      show_failure(t.error());
      t.unlock();
      return false;
    }
  t.unlock();
  return true;
}

// The months from..to of a posting (a to month below the from month counts as the from
// month alone) take the value; the yearly field becomes the sum of the twelve.
bool spread_months(dbf::Table& t, std::string_view prefix, int from, int to, double value) {
  // An end month left at 0 falls under this rule: from 3 and to 0 writes March alone.
  if (to < from) to = from;
  // Each month gets the full value, replacing what it held; the value is not divided. Prefix
  // "I6_4" with months 2 to 4 and 100 puts 100 into I6_402, I6_403 and I6_404. An end above 12 is
  // cut to 12, and a from of 0 writes no month at all.
  for (int m = std::max(from, 1); m <= std::min(to, 12) && from > 0; ++m)
    if (!t.put(std::string(prefix) + STRZERO(m, 2), Value(value))) {
      show_failure(t.error());
      return false;
    }
  // The twelve are read back from the row, so months written by earlier postings count too: with
  // 50 already in January, the example above gives 350 in I6_4. The row stays locked, and the
  // caller releases it.
  double sum = 0;
  for (int m = 1; m <= 12; ++m) sum += number_field(t, std::string(prefix) + STRZERO(m, 2));
  return t.put(std::string(prefix), Value(sum));
}

struct Posting {
  std::string account;
  std::string name;
  double value = 0;
  std::string number;  // CPF or CNPJ as typed
  // Months 1 to 12. A from of 0 means the posting has no month, and a to of 0 means it covers the
  // from month only.
  int from = 0;
  int to = 0;
  std::string dependant;
  std::string note;
};

// Reads the row the table stands on and moves nothing, so LANCAVAL can go on to mark that same row
// afterwards.
Posting read_posting(const dbf::Table& t) {
  Posting p;
  p.account = field_text(t, "CDCONTA");
  p.name = t.get("DESCONTA").as_text();
  p.value = number_field(t, "VALODESP");
  p.number = field_text(t, "NROCGCCPF");
  p.from = static_cast<int>(number_field(t, "MESINI"));
  p.to = static_cast<int>(number_field(t, "MESFIM"));
  p.dependant = field_text(t, "CPFDEPEN");
  p.note = t.get("DESCRI").as_text();
  return p;
}

// Income rows of page 1 by line, page 3 (a new row) and page 4.
const char* income_field(int page, int line) {
  struct Line {
    int page, line;
    const char* field;
  };
  static const Line kLines[] = {
      {1, 4, "I1_4"},   {1, 5, "I1_5"},   {1, 6, "I1_6"},   {1, 7, "I1_7"},   {1, 8, "I1_39"},
      {1, 9, "I1_19"},  {1, 10, "I1_20"}, {3, 1, "I1_29"},  {3, 3, "I1_30"},  {3, 5, "I1_15"},
      {3, 6, "I1_17"},  {3, 7, "I1_18"},  {3, 8, "I1_37"},  {3, 9, "I1_16"},  {3, 10, "I1_23"},
      {3, 12, "I1_31"}, {3, 13, "I1_13"}, {3, 14, "I1_14"}, {3, 15, "I1_24"}, {3, 16, "I1_25"},
      {3, 17, "I1_26"}, {3, 18, "I1_27"}, {3, 19, "I1_28"}, {3, 24, "I1_9"},  {4, 4, "I1_38"},
      {4, 8, "I1_32"},  {4, 9, "I1_33"},  {4, 10, "I1_34"},
  };
  for (const Line& l : kLines)
    if (l.page == page && l.line == line) return l.field;
  // No field for this page and line. On page 1 the payer's row is still written without the
  // amount; on pages 3 and 4 nothing is written. The posting counts as done in both cases.
  return nullptr;
}

// The dependant's running number among the taxpayer's dependants of the folder (table 3);
// -1 without dependants, 0 when none has the CPF.
int dependant_number(dbf::Table& people, std::string_view cpf, std::string_view dependant) {
  int count = 0;
  people.clear_filter();
  for (people.go_top(); !people.eof(); people.skip()) {
    if (people.deleted() || field_text(people, "CPF") != cpf) continue;
    // Rows with code 98 or above are passed over before the count, so a taxpayer with only such
    // rows gets -1, as if he had no dependants.
    if (number_field(people, "CODIDEPEN") >= 98) continue;
    ++count;
    // Only the digits are compared, so a CPF with points and one without them match. The result is
    // the stored NRODEPEN, raised to at least 1, because a 0 would tell the caller that the
    // dependant was not found.
    if (digits_of(field_text(people, "CPFDEPEN")) == digits_of(dependant))
      return std::max(1, static_cast<int>(number_field(people, "NRODEPEN")));
  }
  return count == 0 ? -1 : 0;
}

// LANCAVAL marks a posting as transferred for counted and for not_counted, but only counted adds
// to the number told to the user. A failed posting stays unmarked and is tried again at the next
// transfer.
enum class Outcome { counted, not_counted, failed };

// The page chooses the table and the way the row is found, the line chooses the field. The tables
// are used without a null test, so LANCAVAL must have opened them before the first call.
Outcome transfer_one(const Posting& p, const Account& a, std::string_view cpf) {
  dbf::Workspace& ws = work_areas();
  const bool for_dependant = !digits_of(p.dependant).empty();
  // The kind is part of the search key on page 1, so income a payer paid to the taxpayer and
  // income it paid to a dependant go into separate rows.
  const std::string kind = for_dependant ? "D" : "J";
  // The same formatted number serves as search key and as stored value. Storing another form would
  // keep the next posting of this payer from finding its row.
  const std::string number = POEPONTO(p.number, 0);
  switch (a.page) {
    case 1: {
      dbf::Table& t = *ws.at(table::income);
      const char* field = income_field(1, a.line);
      if (!ACHA_ITEM(table::income, cpf, "I1_3", number, true, "I1_1", kind))
        return Outcome::failed;
      if (!put_all(t, {{"I1_1", Value(kind)},
                       {"I1_2", Value(p.name)},
                       {"I1_3", Value(number)},
                       {"I1_8", Value(for_dependant ? p.dependant : std::string(11, ' '))}}))
        return Outcome::failed;
      if (field != nullptr) {
        // The put_all above released the row, so it is locked again for the amount.
        if (!t.lock_row() || !put_all(t, {{field, Value(p.value)}})) return Outcome::failed;
      }
      return Outcome::counted;
    }
    case 2: {
      struct Kind {
        const char* letter;
        const char* name;
      };
      static const Kind kKinds[] = {{"F", nullptr},
                                    {"E", nullptr},
                                    {"L", nullptr},
                                    {"P", "Carne do INSS"},
                                    {"I", "Receita Federal"}};
      // Guards the index into kKinds. Another line writes nothing, yet the posting counts as done.
      if (a.line < 1 || a.line > 5) return Outcome::counted;
      const Kind& k = kKinds[a.line - 1];
      const std::string name = k.name ? std::string(k.name) : p.name;
      dbf::Table& t = *ws.at(table::income);
      // The row is found by name and letter, not by number, which is why FAZLANC does not insist
      // on a CPF or CNPJ for page 2.
      if (!ACHA_ITEM(table::income, cpf, "I1_2", name, true, "I1_1", k.letter))
        return Outcome::failed;
      const bool holder = !a.cpf;
      // The puts are chained under a single lock and stop at the first refusal. The months come
      // last, so they are touched only when the fields that identify the row have gone in.
      if (!t.put("I1_2", Value(name)) || !t.put("I1_1", Value(k.letter)) ||
          !t.put("I1_11", Value(holder ? "S" : "N")) ||
          (!holder && !t.put("I1_8", Value(p.dependant))) ||
          !spread_months(t, "I1_4", p.from, p.to, p.value)) {
        show_failure(t.error());
        t.unlock();
        return Outcome::failed;
      }
      t.unlock();
      return Outcome::counted;
    }
    case 3:
    case 4: {
      // These lines are single amounts of the taxpayer, kept in his one row of the declaration
      // totals. Other lines of pages 3 and 4 become rows of the income table.
      if (a.page == 3 &&
          (a.line == 2 || a.line == 21 || a.line == 22 || a.line == 23 || a.line == 4)) {
        std::string field = "I3_" + STRZERO(a.line, 2);
        if (a.line == 4) {
          if (a.code == "5041")
            field = "I3_04GCPV";
          else if (a.code == "5042")
            field = "I3_04UNIC";
          else if (a.code == "5043")
            field = "I3_04REDU";
          else if (a.code == "5044")
            field = "I3_04EXTR";
          else
            return Outcome::counted;
        }
        dbf::Table& t = *ws.at(table::declaration_totals);
        if (!summary_row(t, cpf) || !put_all(t, {{field.c_str(), Value(p.value)}}))
          return Outcome::failed;
        return Outcome::counted;
      }
      const char* field = income_field(a.page, a.line);
      if (field == nullptr) return Outcome::counted;
      dbf::Table& t = *ws.at(table::income);
      const bool with_note = (a.page == 3 && a.line == 24) || (a.page == 4 && a.line == 10);
      // A new row is added without searching for an earlier one, so two postings from the same
      // payer stay two rows. Only the LANCADO mark keeps a second transfer from adding the row
      // again.
      if (!append_filled(t, {{"CPF", Value(std::string(cpf))},
                             {field, Value(p.value)},
                             {"I1_1", Value(kind)},
                             {"I1_8", Value(for_dependant ? p.dependant : std::string(11, ' '))},
                             {"I1_2", Value(p.name)},
                             {"I1_3", Value(number)},
                             {"I1_35", Value(with_note ? p.note : std::string())}}))
        return Outcome::failed;
      return Outcome::counted;
    }
    case 6: {
      int person = 0;
      if (a.line < 37 && for_dependant) {
        person = dependant_number(*ws.at(table::dependants), cpf, p.dependant);
        // Refused before the payments table is touched, so no row is left behind. A result of -1
        // and a result of 0 differ only in the message shown.
        if (person <= 0) {
          error_box(box(person < 0 ? "O lancamento indicou CPF de dependente não existente"
                                   : "Lancamento para dependente nao existente"));
          return Outcome::not_counted;
        }
      }
      dbf::Table& t = *ws.at(table::payments);
      // The second pair repeats the CPF test that ACHA_ITEM makes anyway, so the number alone
      // decides which of the taxpayer's rows is used.
      if (!ACHA_ITEM(table::payments, cpf, "I6_2", number, true, "CPF", cpf))
        return Outcome::failed;
      if (!t.put("I6_1", Value(p.name)) || (a.line != 50 && !t.put("I6_2", Value(number))) ||
          !t.put("I6_3", Value(a.line)) || !t.put("I6_6", Value(person))) {
        show_failure(t.error());
        t.unlock();
        return Outcome::failed;
      }
      // Without a month the value goes whole into the yearly field. With months 1 to 3 and 400,
      // I6_401 to I6_403 get 400 each and I6_4 becomes 1200, if the other months are empty.
      const bool ok = p.from == 0 ? t.put("I6_4", Value(p.value))
                                  : spread_months(t, "I6_4", p.from, p.to, p.value);
      if (!ok) show_failure(t.error());
      t.unlock();
      return ok ? Outcome::counted : Outcome::failed;
    }
    case 13: {
      if (a.line != 31 && a.line != 32) return Outcome::counted;
      dbf::Table& t = *ws.at(table::declaration_totals);
      if (!summary_row(t, cpf) ||
          !put_all(t, {{a.line == 31 ? "I13_31" : "I13_32", Value(p.value)}}))
        return Outcome::failed;
      return Outcome::counted;
    }
    // A page with no branch here has nothing to write. Its postings still count as done, so they
    // are not offered again at each transfer.
    default: return Outcome::counted;
  }
}

// The terminal that holds the taxpayer's declaration ("" when none).
std::string holder_of(std::string_view cpf) {
  std::string holder;
  CatalogueTable master(table::taxpayer_register, CatalogueTable::keep_if_open);
  if (!master) return holder;
  dbf::Table& m = *master;
  // The register may already be open with a filter and a position of its own. The search needs all
  // the rows, so both are saved here and put back below, the filter first and then the position.
  const std::string filter = m.filter();
  const std::int64_t at = m.recno();
  m.clear_filter();
  for (m.go_top(); !m.eof(); m.skip())
    if (!m.deleted() && field_text(m, "CPF") == cpf) {
      holder = field_text(m, "NUSUAT");
      break;
    }
  // The filter the table had a moment ago, so only a fault of the table refuses it.
  if (!filter.empty() && !m.set_filter(filter)) show_failure(m.error());
  m.go_to(at);
  return holder;
}

}  // namespace

// Leaves the area standing on a locked row of the taxpayer whose field and kind match, or on a new
// one if create is set. On true the caller must release the lock. A new row holds only the CPF:
// the caller has to write the field and the kind, or the next search will not find it. The area's
// filter is dropped and not restored.
bool ACHA_ITEM(int area, std::string_view cpf, std::string_view field, std::string_view value,
               bool create, std::string_view kind, std::string_view kind_value) {
  dbf::Workspace& ws = work_areas();
  dbf::Table* t = ws.at(area);
  if (t == nullptr) return false;
  dbf::Table& table = *t;
  // Both sides are compared in capitals, so "Carne do INSS" finds a row stored as "CARNE DO INSS".
  const std::string wanted = UPPER(ALLTRIM(value));
  const std::string wanted_kind = UPPER(ALLTRIM(kind_value));
  table.clear_filter();
  bool found = false;
  for (table.go_top(); !table.eof(); table.skip()) {
    if (table.deleted() || field_text(table, "CPF") != cpf) continue;
    if (UPPER(field_text(table, field)) == wanted &&
        UPPER(field_text(table, kind)) == wanted_kind) {
      found = true;
      break;
    }
  }
  // REC_LOCK and ADD_REC are given no area and work on the selected one, so the area is selected
  // for them and the caller's selection is restored before the result is looked at.
  const int before = ws.selected();
  ws.select(area);
  // A row that was found is only locked, never added again. Without a match and without create the
  // result is false and nothing is written.
  bool ok = found ? REC_LOCK(kRowLockSeconds) : create && ADD_REC(kRowLockSeconds);
  ws.select(before);
  if (!ok) return false;
  if (!table.put("CPF", Value(std::string(cpf)))) {
    show_failure(table.error());
    table.unlock();
    return false;
  }
  return true;
}

// Checks the code and, when it is accepted, spreads the account over the variables that FAZLANC
// and VEDAT read. On a refusal only ACC_DESCR is blanked; the page, the line and the flags keep
// the values of the account before.
bool VE_CONTA(std::string_view code) {
  const Account a = find_account(code);
  if (!a.found) {
    error_box(box("Código não existente!"));
    put_value("ACC_DESCR", Value(SPACE(50)));
    return false;
  }
  if (a.title) {
    error_box(box("Atenção! Essa conta é só título. Use uma conta detalhada"));
    put_value("ACC_DESCR", Value(SPACE(50)));
    return false;
  }
  auto yes_no = [](bool b) { return Value(b ? "S" : "N"); };
  put_value("ACC_DESCR", Value(PADR(a.description, 50)));
  put_value("PAGINA", Value(a.page));
  put_value("LINHA", Value(a.line));
  put_value("TEMCPF", yes_no(a.cpf));
  put_value("TEMCGC", yes_no(a.cnpj));
  put_value("LIVROCX", yes_no(a.months));
  put_value("TEMDESCR", yes_no(a.name));
  put_value("TEMOBSV", yes_no(a.note));
  // A field this account does not ask for is not shown, so text typed for an earlier account has
  // to be cleared here or it would be saved unseen.
  if (!a.name) put_value("DESCONTA", Value(SPACE(60)));
  if (!a.note) put_value("DESCRI", Value(SPACE(50)));
  // Both months restart at 0, so those of the previous posting are not carried over to this
  // account.
  if (a.months) {
    put_value("MESINI", Value(0));
    put_value("MESFIM", Value(0));
  }
  return true;
}

// Serves both month fields; the name tells which one is checked. For the end month, from 3 and to
// 2 is refused, while from 3 and to 0 falls through to the test of the from month and passes. A
// from of 0 passes only for pages above 5, where the transfer can put the value straight into the
// yearly field.
bool VEDAT(std::string_view name) {
  const int from = int_value("MESINI");
  const int to = int_value("MESFIM");
  const bool to_field = UPPER(std::string(name)).find("MESFIM") != std::string::npos;
  if (to_field && to > 0) return to >= from && to <= 12;
  return (from >= 1 && from <= 12) || (int_value("PAGINA") > 5 && from == 0);
}

// The account's flags decide which check applies. With both set, CPFCGC gets the number as typed;
// with one set, the points are taken out first. An account that asks for neither accepts anything.
bool CONF_CGCOUCPF(std::string_view number) {
  const bool cpf = text_value("TEMCPF") == "S";
  const bool cnpj = text_value("TEMCGC") == "S";
  if (cpf && cnpj) return CPFCGC(number, false);
  if (cpf) return VAL_CPF(TIRA_PONTO(number), false);
  if (cnpj) return VAL_CGC(TIRA_PONTO(number), false);
  return true;
}

// Returns the number of postings transferred, or -1 when the transfer was refused or had to stop.
// A 0 therefore means that it ran and found nothing to do.
int LANCAVAL() {
  const std::string cpf = ALLTRIM(text_value(var::CPF));
  const std::string holder = holder_of(cpf);
  if (!holder.empty()) {
    error_box({box("A declaração deste contribuinte está aberta no terminal ") + holder + ".",
               box("Os lançamentos só podem ser transferidos depois que ela for fechada,"),
               box("pois ao salvar aquele terminal substitui os dados da declaração.")});
    return -1;
  }
  dbf::Workspace& ws = work_areas();
  dbf::Table* copy = ws.at(kPostingsArea);
  if (copy == nullptr) return -1;
  const int before = ws.selected();
  // All the tables are opened before the first posting is handled, so one that cannot be opened
  // stops the transfer while nothing has been written yet.
  for (int number : {table::declaration_totals, table::income, table::dependants, table::payments,
                     table::chart_of_accounts})
    if (ws.at(number) == nullptr && !ABERTURA(number)) {
      ws.select(before);
      return -1;
    }
  int count = 0;
  for (copy->go_top(); !copy->eof(); copy->skip()) {
    if (copy->deleted()) continue;
    // Only a logical true counts as transferred; a mark of another type leaves the posting to be
    // done. That is what lets the user transfer several times and have just the new postings go
    // in.
    const Value done = copy->get("LANCADO");
    if (done.is_logical() && done.as_logical()) continue;
    const Posting p = read_posting(*copy);
    const Account a = find_account(p.account);
    Outcome o = Outcome::counted;
    if (a.found && !a.title) o = transfer_one(p, a, cpf);
    if (o == Outcome::failed) continue;  // its values were not written: it stays to transfer
    // The mark is set after the values are written. Set before them, a failed write would leave a
    // posting that looks transferred but never reached the declaration. The marks sit in the
    // scratch copy and reach table 13 only through write_back.
    if (!copy->put("LANCADO", Value(true))) {
      // Shown once; the transfer stops so that no more postings go in unmarked.
      show_failure(copy->error());
      copy->unlock();
      ws.select(before);
      return -1;
    }
    if (o == Outcome::counted) ++count;
  }
  copy->unlock();
  ws.select(before);
  // Only a count above 1 takes the plural: 2 gives "Feitos" and "lancamentos", while 0 and 1 stay
  // singular.
  const std::string s = count > 1 ? "s" : "";
  inform("Feito" + s + " " + STR(count, 3) + " lancamento" + s);
  return count;
}

// ---- the postings of a taxpayer

namespace {

// The scratch copy of the terminal: a stale one of this terminal is removed first, then
// the file is created where no file is, readable and writable by the owner only.
bool open_scratch(const std::string& cpf) {
  const TableDef* def = table_structure(table::postings);
  // The terminal's number is part of the name, so two terminals working at the same time do not
  // share a scratch file.
  const std::string file =
      sys::to_native_path(text_value(var::LOCTRAB) + "TMP_13" + text_value(var::NUSU) + ".DBF");
  std::error_code ec;
  // The result is not tested: a file that is not there is the normal case, and one that could not
  // be removed makes create_scratch fail just below.
  std::filesystem::remove(file, ec);
  dbf::Error error;
  if (!dbf::Table::create_scratch(file, def->fields, error)) {
    show_failure(error);
    return false;
  }
  std::filesystem::permissions(
      file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
      std::filesystem::perm_options::replace, ec);
  dbf::Workspace& ws = work_areas();
  ws.select(kPostingsArea);
  if (!ws.use(file, "TMP_13", dbf::Mode::exclusive)) {
    show_failure(ws.error());
    return false;
  }
  dbf::Table* source = ws.at(table::postings);
  if (source == nullptr) return false;
  // Only this taxpayer's rows are copied. The rights on the file were set above, before any of his
  // data goes in.
  if (!ws.at(kPostingsArea)->append_from(*source, dbf::Condition([cpf](const RowView& r) {
        const Value v = field_of(r, "CPF");
        return v.is_text() && ALLTRIM(v.as_text()) == cpf;
      }))) {
    show_failure(ws.at(kPostingsArea)->error());
    return false;
  }
  return true;
}

// Marks the rows of the table deleted and forces the marks; false when any was refused.
// A refusal does not stop the others: taking back rows written by a failed write-back
// must leave as few of them live as the disk allows.
bool delete_rows(dbf::Table& table, const std::vector<std::int64_t>& rows) {
  bool all = true;
  for (std::int64_t r : rows)
    if (table.go_to(r) && !table.eof() && !table.deleted() && !table.delete_row()) all = false;
  // The commit comes first on purpose: with the operands the other way round, one refused mark
  // would skip it and the marks that did succeed would not be forced.
  return table.commit() && all;
}

// Table 13 gets the taxpayer's rows of the scratch copy back, under a lock of the file.
// The new rows are written and forced first, and only then are his old rows marked
// deleted: a write that fails (a full disk) takes back the rows it wrote and leaves the
// old ones, so the taxpayer never has fewer postings than before, nor twice his rows.
bool write_back(const std::string& cpf) {
  dbf::Workspace& ws = work_areas();
  dbf::Table* copy = ws.at(kPostingsArea);
  dbf::Table* postings = ws.at(table::postings);
  if (copy == nullptr || postings == nullptr) return false;
  // FIL_LOCK is given no area, so table 13 has to be the selected one.
  ws.select(table::postings);
  if (!FIL_LOCK(0)) return false;
  postings->clear_filter();
  std::vector<std::int64_t> old_rows;
  // The count before the append separates old rows from new ones. With 200 records and 3 appended,
  // rows 201 to 203 are the new ones. This holds only under the file lock, which keeps other
  // terminals from adding rows in between.
  const std::int64_t count = postings->record_count();
  for (std::int64_t r = 1; r <= count; ++r)
    if (postings->go_to(r) && !postings->deleted() && field_text(*postings, "CPF") == cpf)
      old_rows.push_back(r);
  const bool written = postings->append_from(*copy) && postings->commit();
  // Built even when the append failed, because it may have written part of the rows before it
  // stopped, and those have to be taken back.
  std::vector<std::int64_t> new_rows;
  for (std::int64_t r = count + 1, now = postings->record_count(); r <= now; ++r)
    new_rows.push_back(r);
  const bool ok = written && delete_rows(*postings, old_rows);
  if (!ok) {
    show_failure(postings->error());
    // The old rows stay the taxpayer's postings: the ones written go again, and a mark
    // already set on an old row is taken back. The failure has been shown once; marks
    // refused here too leave nothing more to do.
    if (delete_rows(*postings, new_rows)) {
      // Reached only when the new rows are known to be gone. Lifting the marks earlier could leave
      // both sets live and double the taxpayer's postings.
      bool recalled = true;
      for (std::int64_t r : old_rows)
        if (recalled && postings->go_to(r) && postings->deleted()) recalled = postings->recall();
      static_cast<void>(recalled && postings->commit());
    }
  }
  postings->unlock();
  return ok;
}

}  // namespace

void LANCAMEN() {
  // Opens the chart and table 13, resets the entry variables, copies the taxpayer's postings to
  // the scratch area, runs the menu and writes the copy back when the menu ends. What is entered
  // stays in the scratch copy until then.
  const std::string cpf = ALLTRIM(text_value(var::CPF));
  dbf::Workspace& ws = work_areas();
  const int before = ws.selected();
  if ((ws.at(table::chart_of_accounts) == nullptr && !ABERTURA(table::chart_of_accounts)) ||
      (ws.at(table::postings) == nullptr && !ABERTURA(table::postings))) {
    ws.select(before);
    return;
  }
  // The variables outlive a session, so everything the entry reads is reset here. Their lengths
  // fit the entry fields: the 18 blanks of NROCGCCPF hold a CNPJ with its punctuation,
  // 99.999.999/9999-99.
  for (const char* name : {"CDCONTA", "CONTANT"}) put_value(name, Value(SPACE(4)));
  put_value("PAGINA", Value(0));
  put_value("LINHA", Value(0));
  put_value("TEMCPF", Value("S"));
  for (const char* name : {"TEMCGC", "LIVROCX", "TEMDESCR", "TEMOBSV"}) put_value(name, Value("N"));
  put_value("VALODESP", Value(0.0));
  put_value("MESINI", Value(0));
  put_value("MESFIM", Value(0));
  put_value("DESCONTA", Value(SPACE(60)));
  put_value("NROCGCCPF", Value(SPACE(18)));
  put_value(var::CPFDEPEN, Value(SPACE(11)));
  put_value("DESCRI", Value(SPACE(50)));
  if (!open_scratch(cpf)) {
    // The scratch area may already be open when the copying fails, so it is selected and closed
    // here too.
    ws.select(kPostingsArea);
    ws.close();
    ws.select(before);
    return;
  }
  MENULAN();
  // write_back shows a refused lock or write; the scratch copy is this terminal's own and
  // is closed here whatever the outcome, the menu having ended.
  static_cast<void>(write_back(cpf));
  ws.select(kPostingsArea);
  ws.close();
  ws.select(before);
}

void MENULAN() {
  // The position in this list, counted from 1, is the number the switch below tests. An item added
  // or moved here needs its case changed as well.
  const std::vector<std::string> items{"Lancar", "Transferir", "Visualizar", "Modificar", "Sair"};
  const std::string title =
      "Lancamentos para " + cp850_to_cp1252(ALLTRIM(text_value(var::NOMECONTR)));
  for (;;) {
    // The choice box of the question dialogs, where Esc leaves as "Sair" does.
    const int chosen =
        MSGALERT(box("Escolha a opção"), items, role_colours(var::COR_ENCH_C), title, true);
    switch (chosen) {
      case 1: FAZLANC(); break;
      case 2: LANCAVAL(); break;  // the count or the refusal is told in its own box
      case 3:
        work_areas().select(kPostingsArea);
        open_grid(25);
        break;
      case 4:
        // This choice selects the chart of accounts, not the postings, before the grid is opened.
        work_areas().select(table::chart_of_accounts);
        open_grid(28);
        break;
      default: return;
    }
  }
}

namespace {
// The dialog of the entry with the postings frame drawn in it, closed on every path.
class EntryWindow {
 public:
  EntryWindow() : dialog_(LDLGSHOW(0, 0, 7, 73, "Criando Lancamentos")) { MTELA3(kFrame); }
  ~EntryWindow() {
    // The frame is closed before the dialog it was drawn in, the reverse of the order in the
    // constructor.
    FECHAJAN(kFrameSlot);
    dialog_->close();
  }
  // A copy would close the same frame and dialog a second time.
  EntryWindow(const EntryWindow&) = delete;
  EntryWindow& operator=(const EntryWindow&) = delete;
  // The frame's top row: the fields are placed from it.
  static int top() { return list_number(var::ALJ, kFrame); }

 private:
  static constexpr int kFrame = 2;      // the postings frame of the office frames
  static constexpr int kFrameSlot = 4;  // the slot it is drawn in
  std::shared_ptr<LDialog> dialog_;
};
}  // namespace

void FAZLANC() {
  // Closed by its destructor, so each return below leaves the screen restored. The outer loop
  // takes one account after another; the inner one repeats the details of the same account until
  // they are saved or given up.
  EntryWindow window;
  const int r = EntryWindow::top();
  for (;;) {
    GetList account;
    account.push_back(Get::variable(r + 1, 4, "M->CDCONTA", "@r 9.999"));
    // VE_CONTA sets ACC_DESCR on acceptance and blanks it on refusal, so writing it in both cases
    // also wipes the description of an earlier account.
    account.back().valid = [r](Get& g) {
      const bool ok = VE_CONTA(g.var_get().as_text());
      ui_terminal().write(r + 1, 11, text_value("ACC_DESCR"));
      return ok;
    };
    READ(account);
    if (LASTKEY() == K_ESC) return;
    for (bool again = true; again;) {
      again = false;
      // The number is carried over only when the account last saved begins with "2", which spares
      // typing the same payer again. On the first entry CONTANT is blank, so the number is
      // cleared.
      if (ALLTRIM(text_value("CONTANT")).rfind("2", 0) != 0)
        put_value("NROCGCCPF", Value(SPACE(18)));
      // Read after the account was accepted, because VE_CONTA has only then set these flags for
      // it.
      const bool cpf = text_value("TEMCPF") == "S";
      const bool cnpj = text_value("TEMCGC") == "S";
      const bool months = text_value("LIVROCX") == "S";
      GetList g;
      if (text_value("TEMDESCR") == "S") g.push_back(Get::variable(r + 2, 13, "M->DESCONTA", "@k"));
      g.push_back(Get::variable(r + 4, 3, "M->VALODESP", "@Ez 99,999,999.99"));
      if (cpf || cnpj) {
        g.push_back(Get::variable(r + 4, 20, "M->NROCGCCPF",
                                  cpf && cnpj ? "@s18"
                                  : cnpj      ? "@r 99.999.999/9999-99"
                                              : "@r 999.999.999.99"));
        g.back().valid = [](Get& get) { return CONF_CGCOUCPF(get.var_get().as_text()); };
      }
      if (months) {
        g.push_back(Get::variable(r + 4, 41, "M->MESINI", "@ 99"));
        g.back().valid = [](Get&) { return VEDAT("M->MESINI"); };
        g.push_back(Get::variable(r + 4, 51, "M->MESFIM", "@ 99"));
        g.back().valid = [](Get&) { return VEDAT("M->MESFIM"); };
      }
      g.push_back(Get::variable(r + 4, 56, "M->CPFDEPEN", "@R 999.999.999-99"));
      g.back().valid = [](Get& get) { return VAL_CPF(get.var_get().as_text(), false); };
      if (text_value("TEMOBSV") == "S") g.push_back(Get::variable(r + 5, 12, "M->DESCRI", "@K"));
      READ(g);
      // "I" leaves without saving, and "N" goes back to the fields of the same account. Any other
      // answer goes on to the checks and the saving.
      const Answer confirm = AVISOSN(" Confirma ? ", AV_YESNOCANCEL);
      if (confirm == "I") return;
      if (confirm == "N") {
        again = true;
        continue;
      }
      const int page = int_value("PAGINA");
      const char* missing = nullptr;
      if ((cpf || cnpj) && digits_of(text_value("NROCGCCPF")).empty() && page != 2)
        missing = "Falta preencher o CNPJ ou CPF";
      else if (months && int_value("MESINI") == 0 && page < 5 &&
               !(page == 2 && int_value("LINHA") == 6))
        missing = "Falta preencher o mês de lançamento";
      else if (number_value("VALODESP") == 0)
        missing = "Falta preencher o valor";
      else if (text_value("TEMDESCR") == "S" && ALLTRIM(text_value("DESCONTA")).empty())
        missing = "Falta preencher o Nome da fonte";
      else if (text_value("TEMOBSV") == "S" && ALLTRIM(text_value("DESCRI")).empty())
        missing = "Falta preencher a Descrição do Outros";
      if (missing != nullptr) {
        error_box(box(missing));
        again = true;
        continue;
      }
      // Without a name of its own the posting takes the account's description, so the transfer has
      // a name to write.
      if (text_value("TEMDESCR") != "S")
        put_value("DESCONTA", Value(LEFT(text_value("ACC_DESCR"), 60)));
      dbf::Table* copy = work_areas().at(kPostingsArea);
      // The posting goes only into the scratch copy, with LANCADO false. The year tables are not
      // touched until the user chooses "Transferir".
      if (copy == nullptr || !append_filled(*copy, {{"CPF", Value(ALLTRIM(text_value(var::CPF)))},
                                                    {"CDCONTA", named_value("CDCONTA")},
                                                    {"DESCONTA", named_value("DESCONTA")},
                                                    {"VALODESP", named_value("VALODESP")},
                                                    {"NROCGCCPF", named_value("NROCGCCPF")},
                                                    {"LANCADO", Value(false)},
                                                    {"MESINI", named_value("MESINI")},
                                                    {"MESFIM", named_value("MESFIM")},
                                                    {"CPFDEPEN", named_value(var::CPFDEPEN)},
                                                    {"DESCRI", named_value("DESCRI")}}))
        return;
      // Remembers the account for the test of the leading "2" in the next round. Value, months and
      // note start afresh, while the dependant's CPF stays as typed for the next posting.
      put_value("CONTANT", named_value("CDCONTA"));
      put_value("VALODESP", Value(0.0));
      put_value("MESINI", Value(0));
      put_value("MESFIM", Value(0));
      put_value("DESCRI", Value(SPACE(50)));
    }
  }
}

}  // namespace kv
