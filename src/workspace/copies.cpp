// Working copies: the copy-in of one taxpayer's rows from the folder's year tables into
// this terminal's copies and of his master, totals and monthly rows into the declaration
// values; the copy-out (final save and autosave) that puts them back; the rural main
// rows; the usage time, the size of the copies and the usage log. Nothing here draws or
// asks: failures go into the caller's notices, a busy table and each copy-out to its watch.
//
// A copy-out replaces the taxpayer's rows of one folder table under the table's journal
// (storage/journal.h), so a crash at any instant leaves the table with his old rows or his
// new ones; the next exclusive opening of the table finishes what was left.
#include "workspace/copies.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/holds.h"
#include "storage/journal.h"
#include "storage/locks.h"
#include "storage/recovery.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "workspace/declaration.h"
#include "workspace/sharing.h"

namespace kv {
namespace {

constexpr int kMonthlyCopy = copy_area(table::carne_leao_months);
constexpr int kRuralCopy = copy_area(table::rural_result);

dbf::Workspace& areas() { return work_areas(); }
Declaration& decl() { return declaration(); }
std::string taxpayer_cpf() { return PADR(decl().text(var::CPF), 11); }

// native_path resolves the name's case already.
std::string linux_file(const std::string& system_name, std::string_view extension) {
  return native_path(system_name + std::string(extension));
}

bool file_there(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Runs `load` over the declaration values, the names in `keep` keeping their values.
template <class Load>
void keeping(std::initializer_list<std::string_view> keep, Load load) {
  Declaration& d = decl();
  std::vector<std::pair<std::string, Value>> kept;
  for (std::string_view name : keep) kept.emplace_back(std::string(name), d.get(name));
  load(d);
  for (auto& [name, value] : kept) d.put(name, std::move(value));
}

// The values of a row go into the declaration values under the field names (with a
// suffix for the rural row abroad).
void copy_row_to_values(const RowView& row, std::string_view suffix = {},
                        std::initializer_list<std::string_view> keep = {}) {
  keeping(keep, [&](Declaration& d) {
    for (int i = 0; i < row.field_count(); ++i)
      d.put(std::string(row.field_name(i)) + std::string(suffix), row.field(i));
  });
}

// The write of every field of `table` that the values hold, under the field's name.
dbf::RowWrite values_row(const dbf::Table& table) {
  Declaration& d = decl();
  dbf::RowWrite row;
  for (int i = 0; i < table.field_count(); ++i) {
    Value v = d.get(table.field_name(i));
    if (!v.is_nil()) row.set(table.field_name(i), std::move(v));
  }
  return row;
}

// Applies a write to the current row of `table`; a refusal goes into the notices.
bool write_or_tell(dbf::Table& table, const dbf::RowWrite& row, dbf::Commit commit,
                   Notices& notices) {
  if (table.write(row, commit)) return true;
  notices.push_back(as_failure(table.error()));
  return false;
}

// A blank row of a structure as values (new taxpayers have no rows yet).
void blank_row_to_values(int table, std::initializer_list<std::string_view> keep) {
  keeping(keep, [table](Declaration& d) {
    for (const auto& f : table_structure(table)->fields) d.put(f.name, blank_field(f));
  });
}

bool cpf_matches(const RowView& row, int cpf_field, const std::string& cpf) {
  const Value v = row.field(cpf_field);
  return v.is_text() && v.as_text() == cpf;
}

// Visits every row of an open copy that is not deleted, by row number, whatever its
// filter and order, and puts the copy back on the row it stood on: a grid or page may be
// working on it while an autosave runs.
template <class Visit>
void for_each_row(dbf::Table& copy, Visit visit) {
  const std::int64_t here = copy.recno();
  const std::int64_t count = copy.record_count();
  for (std::int64_t r = 1; r <= count; ++r)
    if (copy.go_to(r) && !copy.eof() && !copy.deleted()) visit(r);
  copy.go_to(here);
}

// ---- opening the folder's year tables

// The catalogue's orders of a folder table, attached to the open table (appends then
// keep every bag up to date).
bool attach_orders(dbf::Table& table, int number, Notices& notices) {
  const CatalogueEntry* e = catalogue_entry(number);
  const std::vector<std::string> bags = catalogue_bags(number);
  const std::string_view keys[] = {e->key1, e->key2, e->key3};
  for (std::size_t i = 0; i < bags.size() && i < 3; ++i) {
    if (!table.open_order(linux_file(bags[i], ".cdx"), keys[i])) {
      notices.push_back(as_failure(table.error()));
      return false;
    }
  }
  table.set_order(1);
  return true;
}

// The work area a copy-out opens the folder's table in: the copies stay open meanwhile
// (the folder's table 21 would otherwise meet the copy of table 21 in area 41).
constexpr int kCopyOutArea = 250;

// Opens the folder's year table n exclusively in its copy area (folder_area) with its
// orders, finishing an interrupted save's journal first. False when the watch gave up
// waiting (none gives up at once) or the table cannot be opened (the notice says why).
// The table is left past its last row: each use seeks the taxpayer's rows through the CPF
// order, and the walk to the first visible row would read every row the saves before
// marked deleted in front of it.
// What an opening does with a folder table it does not find: the copy-in creates it (a
// new folder gets its tables one by one; the tables lost from a folder that holds
// taxpayers were settled before the copy-in began), the copy-out refuses, as the table
// vanished while the declaration was open and a new empty one would hold nobody else.
enum class Missing { create, refuse };

std::string year_table_name(int n) {
  return "IMP" + STRZERO(n, 2) + text_value(var::CANOATUAL) + ".DBF";
}

bool open_folder_table(int n, BusyWait how, int area, CycleWatch* watch, Notices& notices,
                       Missing missing = Missing::create) {
  const int number = folder_area(n);
  const std::string file = catalogue_file(number);
  dbf::Workspace& ws = areas();
  bool waited = false;
  auto done = [&](bool result) {
    if (waited) watch->busy_over();
    return result;
  };
  for (;;) {
    ws.select(area);
    ws.close();
    const std::string path = linux_file(file, ".DBF");
    if (!file_there(path)) {
      if (missing == Missing::refuse) {
        notices.push_back(sys::Failure{
            cp1252("A tabela ") + year_table_name(n) + cp1252(" não foi encontrada na pasta ") +
            path_text(BAR_FORA(text_value(var::LOCARQ))) +
            cp1252(": os dados do contribuinte não foram salvos. Restaure-a de uma cópia de "
                   "segurança e salve de novo.")});
        return done(false);
      }
      // A folder without the table yet: it is created empty, and opened on the next turn.
      dbf::Error error;
      if (!dbf::Table::create(path, table_structure(n)->fields, error)) {
        notices.push_back(as_failure(error));
        return done(false);
      }
      continue;
    }
    if (!ws.use(path, {}, dbf::Mode::exclusive, dbf::Opened::at_end)) {
      if (!ws.neterr()) {
        notices.push_back(as_failure(ws.error()));
        return done(false);
      }
      if (how == BusyWait::none) return done(false);
      if (!watch) {
        // A batch does not wait: it says which table it could not have.
        notices.push_back(sys::Failure{cp1252("Outro terminal está usando o arquivo IMP") +
                                       STRZERO(n, 2) + text_value(var::CANOATUAL) + ".DBF"});
        return done(false);
      }
      waited = true;
      if (!watch->wait_busy(n, how)) return done(false);
      continue;
    }
    const auto usable = [](JournalEnd end) {
      return end != JournalEnd::unsure && end != JournalEnd::failed;
    };
    if (!attach_orders(*ws.current(), number, notices) ||
        !usable(finish_journal(*ws.current(), notices))) {
      ws.close();
      return done(false);
    }
    return done(true);
  }
}

// ---- the working copies

// How the copy-in writes the working copies. The declaration window's copies are what
// the recovery (LRECUPERA) loads after a crash while the hold names this terminal, so
// each one replaces the file in one rename, forced to the disk: a crash leaves the old
// copy or the new one whole. A load whose save writes its tables together renames them
// into place unforced: that save forces them, and their folder, with its journals before
// any folder table changes; one that keeps its copies' files (an import run) writes them
// in place, unforced, as that save forces them too (nothing reads them before: the hold
// that offers them for recovery is taken after them). A batch holds nobody and offers
// nothing for recovery: its copies are scratch tables written in place, unforced.
enum class CopyWrite { durable, renamed, scratch };

// Copies the taxpayer's rows of the open folder table (positioned anywhere) into the
// copy file, replacing it.
// opened (a scratch copy only): the copy given back open, as Declaration::adopt_copy takes it.
bool copy_rows_out_of_folder(dbf::Table& table, const std::string& cpf, const std::string& copy,
                             CopyWrite how, Notices& notices,
                             std::unique_ptr<dbf::Table>* opened = nullptr,
                             dbf::ScratchFiles* files = nullptr) {
  const int field = table.field_index("CPF");
  const bool found = table.seek(Value(cpf), false);
  if (!found) table.go_bottom(), table.skip(1);
  const dbf::Condition his([field, cpf](const RowView& r) { return cpf_matches(r, field, cpf); });
  bool ok;
  if (how == CopyWrite::scratch && opened) {
    *opened = table.copy_to_scratch_open(copy, &areas().settings(), {}, his, files);
    ok = *opened != nullptr;
  } else {
    ok = how == CopyWrite::scratch
             ? table.copy_to_scratch(copy, {}, his)
             : table.copy_to(copy, {}, his,
                             how == CopyWrite::renamed ? dbf::Commit::later : dbf::Commit::now);
  }
  if (!ok) notices.push_back(as_failure(table.error()));
  return ok;
}

// The month labels of the monthly grid.
constexpr std::string_view kMonths[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                        "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

std::string amount_text(double value, std::string_view picture, int width) {
  if (value == 0) return SPACE(width);
  return TRANSFORM(Value(value), picture);
}

// REC_MENSAL: 13 x 9, column 1 the month, columns 2 to 8 the monthly family I2_c + month.
void fill_monthly_grid(bool with_values) {
  Declaration& d = decl();
  Array rows;
  for (int m = 1; m <= 13; ++m) {
    Array row;
    row.emplace_back(m == 13 ? std::string("Totais")
                             : STRZERO(m, 2) + "-" + std::string(kMonths[m - 1]));
    for (int c = 1; c <= 7; ++c) {
      const double v =
          with_values && m <= 12 ? d.number(family_name("I2_", std::to_string(c), m)) : 0;
      row.emplace_back(amount_text(v, "@Ez 9999,999.99", 11));
    }
    row.emplace_back(SPACE(11));
    rows.push_back(Value::array(std::move(row)));
  }
  d.put("REC_MENSAL", Value::array(std::move(rows)));
}

// REND_RURAL: 12 x 2, the monthly revenue and expense of the Brazilian rural row.
void fill_rural_grid(bool with_values) {
  Declaration& d = decl();
  Array rows;
  for (int m = 1; m <= 12; ++m) {
    Array row;
    for (std::string_view kind : {"OR", "OD"}) {
      const double v = with_values ? d.number("I3_" + STRZERO(m, 2) + std::string(kind)) : 0;
      row.emplace_back(amount_text(v, "@EZ 9999,999,999.99", 17));
    }
    rows.push_back(Value::array(std::move(row)));
  }
  d.put("REND_RURAL", Value::array(std::move(rows)));
}

// An amount as the grids show it ("1.234,56") back to a number.
double grid_amount(const Value& cell) {
  if (!cell.is_text()) return cell.is_number() ? cell.as_number() : 0;
  std::string digits;
  for (char c : cell.as_text()) {
    if (c == '.') continue;
    digits += c == ',' ? '.' : c;
  }
  return VAL(digits);
}

const Value& grid_cell(const Value& grid, int row, int column) {
  static const Value none;
  if (!grid.is_array() || row < 1 || static_cast<std::size_t>(row) > grid.as_array()->size())
    return none;
  const Value& r = (*grid.as_array())[static_cast<std::size_t>(row - 1)];
  if (!r.is_array() || column < 1 || static_cast<std::size_t>(column) > r.as_array()->size())
    return none;
  return (*r.as_array())[static_cast<std::size_t>(column - 1)];
}

constexpr std::string_view kRuralFields[] = {"I4R_01", "I4R_02", "I4R_03", "I4R_04",
                                             "I4R_05", "I4R_06", "I4R_07", "I5_08",
                                             "I5_09",  "I5_10",  "I6_10"};
constexpr std::string_view kRuralZeroed[] = {"I4R_04", "I4R_07", "I5_08", "I5_09", "I5_10"};
constexpr std::string_view kHerdParts[] = {"A", "B", "C", "S", "V1"};

// Rows of the copies in the master's summary counters: the count of months above 0 and
// their sum.
struct MonthSum {
  int count = 0;
  double sum = 0;
};
MonthSum months_above_zero(const double (&months)[12]) {
  MonthSum s;
  for (double v : months)
    if (v > 0) {
      ++s.count;
      s.sum += v;
    }
  return s;
}

}  // namespace

void compute_summary_counters() {
  Declaration& d = decl();
  double leao[12] = {}, gains[12] = {}, variable[12] = {};
  if (dbf::Table* t = d.copy(table::carne_leao_months)) {
    for_each_row(*t, [&](std::int64_t) {
      for (int m = 1; m <= 12; ++m) {
        const double v = t->get(family_name("I2_7", m)).as_number();
        if (v > 0) leao[m - 1] += v;
      }
    });
  }
  bool gain_attention = false, variable_attention = false;
  if (dbf::Table* t = d.copy(table::gains)) {
    for_each_row(*t, [&](std::int64_t) {
      const int kind = static_cast<int>(t->get("TIPO_BEM").as_number());
      if (kind != 4) {
        if (t->get("VAL_ALI").as_number() <= t->get("CUS_ATUAL").as_number() ||
            t->get("VAL_TRIBU").as_number() == 0)
          gain_attention = true;
        for (int m = 1; m <= 12; ++m) {
          const double due = t->get("IMP_DEV" + STRZERO(m, 2)).as_number();
          if (due > 0) gain_attention = true;
          gains[m - 1] += due - t->get("IMP_PAG" + STRZERO(m, 2)).as_number();
        }
      }
      const int line = static_cast<int>(t->get("RVAR_NRO").as_number());
      if (line > 24 && TRIM(t->get("DAY_TRADE").as_text()).empty() && line <= 28) {
        for (int m = 1; m <= 12; ++m) {
          const double v = t->get("REC_MES" + STRZERO(m, 2)).as_number();
          if (line == 25) {
            variable[m - 1] += v;
            if (v > 0) variable_attention = true;
          } else {
            variable[m - 1] -= v;
          }
        }
      }
    });
  }
  const MonthSum l = months_above_zero(leao), g = months_above_zero(gains),
                 r = months_above_zero(variable);
  d.put("NRCLEAO", Value(l.count));
  d.put("DFCLEAO", Value(l.sum));
  d.put("NRGCAPIT", Value(g.count == 0 && gain_attention ? -1 : g.count));
  d.put("DFGCAPIT", Value(g.sum));
  d.put("NRRVARIV", Value(r.count == 0 && variable_attention ? -1 : r.count));
  d.put("DFRVARIV", Value(r.sum));
  d.put("NRQUOTA", Value(d.number("QTD_QUOTA")));
  d.put("DFQUOTA", Value(d.number("I13_37")));
}

namespace {

std::string clock_text(double seconds) {
  long s = static_cast<long>(seconds) % 86400;
  if (s < 0) s += 86400;
  return STRZERO(s / 3600, 2) + ":" + STRZERO(s / 60 % 60, 2) + ":" + STRZERO(s % 60, 2);
}

void append_usage_row(double start, double end, Notices& notices) {
  Declaration& d = decl();
  const int previous = areas().selected();
  sys::Status ready = open_catalogue_table(table::usage_log);
  if (ready) {
    double elapsed = end - start;
    if (elapsed < 0) elapsed += 86399;
    const dbf::RowWrite row{
        {"NOMEAG", Value(text_value(var::NOMEAG))}, {"CPF", Value(taxpayer_cpf())},
        {"NOMECONTR", Value(d.text("NOMECONTR"))},  {"DATAUSO", Value(DATE())},
        {"INIUSO", Value(clock_text(start))},       {"FIMUSO", Value(clock_text(end))},
        {"TEMUSO", Value(clock_text(elapsed))}};
    ready = append_row_quietly(5, row);
  }
  if (!ready) notices.push_back(ready.failure());
  areas().close(table::usage_log);
  areas().select(previous);
}

// The master table (work area 9) as open_master leaves it, its opening's failure told
// in the notices.
dbf::Table* master_table(Notices& notices) {
  dbf::Workspace& ws = areas();
  if (dbf::Table* t = ws.at(table::taxpayer_register)) {
    ws.select(table::taxpayer_register);
    return t;
  }
  if (sys::Status opened = open_catalogue_table(table::taxpayer_register); !opened) {
    notices.push_back(opened.failure());
    return nullptr;
  }
  return ws.current();
}

// The hold of the master row, written under the row's lock (storage/holds.h). A terminal
// takes its own place in the hold, beside the terminals that hold him already (it was
// warned and went on over them), and leaves only its own place: the others still have the
// declaration open. Returns whether this terminal holds him afterwards; a taxpayer no
// longer in the master is held by nobody (false, nothing to tell).
enum class HoldWrite { take, release };
std::string this_terminal() { return PADR(text_value(var::NUSU), 2); }
std::vector<std::string> hold_after(HoldWrite how, const std::vector<std::string>& hold) {
  return how == HoldWrite::take ? hold_with(hold, this_terminal())
                                : hold_without(hold, this_terminal());
}
bool in_hold(const std::vector<std::string>& hold) {
  return std::find(hold.begin(), hold.end(), this_terminal()) != hold.end();
}
// The note of a hold with a place taken is written before NUSUAT, that of a hold with a
// place left after it (see write_hold_note); a note not written is told.
void note_hold(const std::vector<std::string>& hold, Notices& notices) {
  if (sys::Status noted = write_hold_note(taxpayer_cpf(), hold); !noted)
    notices.push_back(noted.failure());
}
bool write_hold(HoldWrite how, Notices& notices) {
  const int previous = areas().selected();
  bool held = false;
  if (dbf::Table* master = master_table(notices)) {
    dbf::Table& t = *master;
    t.set_order(1);
    if (seek_found(t, Value(taxpayer_cpf()))) {
      if (sys::Status locked = lock_row_quietly(5); !locked) {
        notices.push_back(locked.failure());
        held = in_hold(hold_terminals(t));
      } else {
        // The lock has read the row as it is stored now.
        const std::vector<std::string> hold = hold_terminals(t);
        const std::vector<std::string> next = hold_after(how, hold);
        const std::string named = t.get("NUSUAT").as_text();
        const std::string field = hold_field(next, named);
        held = in_hold(hold);
        if (next != hold || PADR(named, 2) != field) {
          if (how == HoldWrite::take) note_hold(next, notices);
          const bool written =
              PADR(named, 2) == field || write_or_tell(t, dbf::RowWrite{{"NUSUAT", Value(field)}},
                                                       dbf::Commit::later, notices);
          if (written) {
            if (how == HoldWrite::release) note_hold(next, notices);
            held = in_hold(next);
          }
        }
        t.unlock();
      }
    }
  }
  areas().select(previous);
  return held;
}

// The recovery marker's row: the taxpayer's CPF and identification values, which F4 and
// the recovery offer read. A taxpayer not in the master at the copy-in has an empty
// marker and gets his row; refresh writes the values into a row there already too.
// A marker that cannot be written only loses the offer to recover. Commit::later leaves
// it for the caller to force (a save of the tables together forces it with its journals).
enum class MarkerWrite { name_if_unnamed, refresh };
void write_marker(MarkerWrite how, Notices& notices, dbf::Commit commit = dbf::Commit::now) {
  dbf::Table* marker = decl().copy(table::taxpayer_register);
  if (!marker) return;
  marker->go_top();
  if (!marker->eof() && how == MarkerWrite::name_if_unnamed) return;
  const dbf::RowWrite values = values_row(*marker);
  if (!marker->eof()) {
    write_or_tell(*marker, values, commit, notices);
    return;
  }
  // A new marker row goes in with its values, then to the disk (or to the caller's forcing).
  if (!marker->append([&] { return marker->write(values); }) ||
      (commit == dbf::Commit::now ? !marker->commit() : !marker->write_pending()))
    notices.push_back(as_failure(marker->error()));
}

}  // namespace

PlaceKeeper::PlaceKeeper() : area_(areas().selected()) {
  if (dbf::Table* t = areas().current()) {
    row_ = t->recno();
    filter_ = t->filter();
  }
}

PlaceKeeper::~PlaceKeeper() {
  areas().select(area_);
  dbf::Table* t = areas().current();
  if (!t) return;
  // The filter was the table's own a moment ago, so it compiles again; a filter that
  // could not would leave the table unfiltered, which a destructor cannot report.
  if (!filter_.empty() && t->filter() != filter_) static_cast<void>(t->set_filter(filter_));
  if (!t->go_to(row_) || t->eof() || (t->deleted() && areas().settings().hide_deleted)) t->go_top();
}

void finish_interrupted_saves(Notices& notices) {
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) {
    if (!has_working_copy(n) || n == table::taxpayer_register) continue;
    if (!file_there(linux_file(catalogue_file(folder_area(n)), ".JNL"))) continue;
    const int previous = areas().selected();
    if (open_folder_table(n, BusyWait::none, kCopyOutArea, nullptr, notices))
      areas().close(kCopyOutArea);
    areas().select(previous);
  }
}

dbf::Table* open_master() {
  dbf::Workspace& ws = areas();
  if (dbf::Table* t = ws.at(table::taxpayer_register)) {
    ws.select(table::taxpayer_register);
    return t;
  }
  return ABERTURA(table::taxpayer_register) ? ws.current() : nullptr;
}

bool remove_taxpayer_rows(const std::string& cpf, Notices& notices) {
  dbf::Workspace& ws = areas();
  const int previous = ws.selected();
  const std::string his = PADR(cpf, 11);
  bool ok = true;
  for (int n = table::first_year_table; ok && n <= table::last_year_table; ++n) {
    if (!has_working_copy(n) || n == table::taxpayer_register) continue;
    if (!file_there(linux_file(catalogue_file(folder_area(n)), ".DBF"))) continue;
    if (!open_folder_table(n, BusyWait::notice, kCopyOutArea, nullptr, notices, Missing::refuse)) {
      ok = false;
      break;
    }
    dbf::Table& t = *ws.at(kCopyOutArea);
    std::vector<std::int64_t> rows;
    const int field = t.field_index("CPF");
    if (field >= 0 && t.set_order(1) && t.seek(Value(his), false))
      for (; !t.eof() && t.field(field).is_text() && t.field(field).as_text() == his; t.skip(1))
        rows.push_back(t.recno());
    for (std::int64_t r : rows) ok = t.go_to(r) && t.delete_row() && ok;
    ok = ok && t.commit();
    if (!ok) notices.push_back(as_failure(t.error()));
    ws.close(kCopyOutArea);
  }
  ws.select(previous);
  return ok;
}

// ---- the stop hook of the test build

namespace {
SaveStopHook save_stop_hook = nullptr;
}

void set_save_stop_hook(SaveStopHook hook) { save_stop_hook = hook; }

// ---- reset and clamps

std::string LIMPVAR(int kind) {
  Declaration& d = decl();
  const std::string cpf = d.text("CPF");
  // The name goes only when a taxpayer is created.
  if (kind == 0)
    blank_row_to_values(9, {"CPF"});
  else
    blank_row_to_values(9, {"CPF", "NOMECONTR"});
  blank_row_to_values(1, {"CPF"});
  // Back to the initial values of the declaration.
  const std::initializer_list<std::string_view> reset = {
      "TEMRURAL",   "CAL_AUTO",  "ESTATUS",    "INDALERTA", "USAPADRAO", "I9_4",
      "I9_5",       "I9_6",      "DECJUDI",    "INDSOBRE",  "INDPES",    "INDSFIM",
      "DECFINAL",   "DECSAIDA",  "MORTE2",     "INVCONJ",   "EBRASIL",   "EXTERIOR",
      "E_INVALIDO", "VOLTA_RES", "SO_SIMPLES", "TIPOREL",   "TIPOCONTA", "SO_REC"};
  std::vector<Value> values = initial_values_of(reset);
  auto value = values.begin();
  for (std::string_view name : reset) d.put(name, std::move(*value++));
  // No quotas yet, and the two debt totals of the rural activity the master row does not keep.
  for (std::string_view name : {"QTD_QUOTA", "DIVAN_EX", "DIVAN_BR"}) d.put(name, Value(0));
  d.put("CPF", Value(cpf));
  fill_monthly_grid(false);
  return {};
}

void VE_LIM_NEG() {
  Declaration& d = decl();
  const double indgas = d.number("INDGAS");
  if (indgas < -99.99) d.put("INDGAS", Value(-99.99));
  if (indgas > 1000) d.put("INDGAS", Value(999));
  if (d.number("SALDO") < -99999999.99) d.put("SALDO", Value(-99999999.99));
}

// ---- usage time and size

namespace {

// The usage time of VETEMPO; the final save (log) also appends the usage log row.
double usage_time(bool log, Notices& notices) {
  Declaration& d = decl();
  const double now = INT(SECONDS());
  if (flag_value(var::SEMHORA)) d.put("INI_DECLA", Value(now));
  d.put("FIM_DECLA", Value(now));
  const double start = d.number("INI_DECLA");
  double spent = now - start;
  if (spent < 0) spent += 86399;  // past midnight
  const double total = d.number("TEM_USO") + spent;
  d.put("TEMGAST", Value(total));
  if (log) append_usage_row(start, now, notices);
  return total;
}

}  // namespace

double VETEMPO(int mode) { return usage_time(mode == 3, decl().notices()); }

// The mode is every caller's way of asking (0 the autosave and the summary, 1 a page
// change); the size is the same for each.
double VETAMHO(int /*mode*/) {
  VE_LIM_NEG();
  Declaration& d = decl();
  double size = 0;
  for (int area = 21; area <= 41; ++area) {
    dbf::Table* t = areas().at(area);
    if (!t) continue;
    size += static_cast<double>(t->record_size()) * static_cast<double>(t->record_count()) +
            t->header_size() + 1;
  }
  if (size > 999999) size = 999999;
  d.put("TAM_USO", Value(size));
  if (static_cast<int>(d.number("TELA")) == 7) {
    for (int area : {copy_area(table::declaration_totals), kMarkerArea}) {
      dbf::Table* t = areas().at(area);
      if (!t) continue;
      if (t->eof()) t->go_top();
      if (t->eof()) continue;
      write_or_tell(*t, values_row(*t), dbf::Commit::now, d.notices());
    }
  }
  return size;
}

// ---- rural main rows

sys::Status PRENCHEZUT(std::string_view activity) {
  Declaration& d = decl();
  dbf::Table* t = d.copy(table::rural_result);
  if (!t) return {};
  const bool brazil = activity == "S";
  const std::string suffix = brazil ? "" : "E";
  const std::string key = taxpayer_cpf() + std::string(activity);
  bool found = seek_found(*t, Value(key));
  if (!found) {
    // The new-row defaults of the rural grid: the CPF and the activity.
    const dbf::RowWrite defaults{{"CPF", Value(taxpayer_cpf())},
                                 {"ATV_BRASIL", Value(std::string(activity))}};
    if (!t->append([&] { return t->write(defaults); }) || !t->commit())
      return as_failure(t->error());
  }
  copy_row_to_values(*t, suffix, {"CPF", "CATVATUAL", "ATV_BRASIL"});
  d.put("OPT_20", t->get("OPT_20"));
  d.put("OPT_20E", t->get("OPT_20E"));
  if (brazil) fill_rural_grid(found);
  if (!found) {
    for (std::string_view f : kRuralZeroed) d.put(std::string(f) + suffix, Value(0));
    d.put(brazil ? "OPT_20" : "OPT_20E", Value("N"));
  }
  return {};
}

sys::Status SALVE35(std::string_view activity, int mode) {
  Declaration& d = decl();
  dbf::Table* t = d.copy(table::rural_result);
  if (!t) return {};
  const int previous = areas().selected();
  areas().select(kRuralCopy);
  const bool brazil = activity == "S";
  const std::string suffix = brazil ? "" : "E";
  sys::Status written;
  Notices refused;
  if (!PREP_REG(taxpayer_cpf() + std::string(activity), refused)) {
    if (!refused.empty()) written = refused.front();
  } else {
    dbf::RowWrite row{{"CPF", Value(taxpayer_cpf())}, {"ATV_BRASIL", Value(std::string(activity))}};
    if (brazil) {
      const Value grid = d.get("REND_RURAL");
      for (int m = 1; m <= 12; ++m) {
        row.set("I3_" + STRZERO(m, 2) + "OR", Value(grid_amount(grid_cell(grid, m, 1))));
        row.set("I3_" + STRZERO(m, 2) + "OD", Value(grid_amount(grid_cell(grid, m, 2))));
      }
    }
    for (std::string_view f : kRuralFields) row.set(f, Value(d.number(std::string(f) + suffix)));
    row.set("OPT_20", Value(PADR(d.text("OPT_20"), 1)));
    row.set("OPT_20E", Value(PADR(d.text("OPT_20E"), 1)));
    if (mode == 1) {
      for (int k = 1; k <= 5; ++k)
        for (std::string_view part : kHerdParts) {
          const std::string field = "I7_" + std::to_string(k) + std::string(part);
          row.set(field, Value(d.number(field + suffix)));
        }
    }
    row.set("SO_TOTAL", Value(d.flag("SO_TOTAL")));
    row.set("TIPO_LANCA", Value(d.number("TIPO_LANCA")));
    if (!t->write(row)) written = as_failure(t->error());
    t->unlock();
    if (written && !t->commit()) written = as_failure(t->error());
  }
  areas().select(previous);
  return written;
}

bool PREP_REG(std::string_view key, Notices& notices) {
  dbf::Table* t = areas().current();
  if (!t) return false;
  const sys::Status ready =
      seek_found(*t, Value(std::string(key))) ? lock_row_quietly(5) : append_row_quietly(5);
  if (!ready) notices.push_back(ready.failure());
  return static_cast<bool>(ready);
}

// ---- copy-in

void begin_load(int kind) {
  Declaration& d = decl();
  d.put("INI_DECLA", Value(INT(SECONDS())));
  d.put("SEM_SALV", Value(TIME()));
  LIMPVAR(kind);
  if (kind == 1 && !d.recovering()) {
    if (dbf::Table* master = areas().at(table::taxpayer_register);
        master && !seek_found(*master, Value(taxpayer_cpf())))
      master->go_bottom(), master->skip(1);
  }
}

bool load_identification(int kind, Notices& notices) {
  Declaration& d = decl();
  dbf::Workspace& ws = areas();
  const std::string cpf = taxpayer_cpf();
  d.put("NOMEAG", Value(text_value(var::NOMEAG)));
  if (!d.recovering() || d.marker_remade()) {
    ws.select(table::taxpayer_register);
    dbf::Table* master = ws.at(table::taxpayer_register);
    if (kind == 1 && master && seek_found(*master, Value(cpf))) {
      copy_row_to_values(*master, {}, {"CPF", "NOMEAG"});
    } else {
      blank_row_to_values(9, {"CPF", "NOMEAG"});
    }
    return true;
  }
  if (sys::Status opened = d.open_copy(9); !opened) {
    notices.push_back(opened.failure());
    return false;
  }
  dbf::Table* marker = d.copy(table::taxpayer_register);
  marker->go_top();
  if (!marker->eof()) copy_row_to_values(*marker, {}, {"CPF", "NOMEAG"});
  ws.close(kMarkerArea);
  return true;
}

namespace {

// The area a batch keeps the folder's year table n open in, clear of the copies' areas.
constexpr int batch_area(int table) { return 220 + table; }

// The copy-in of every year table: the taxpayer's rows into the copy, then the copy
// opened. A batch (tables given) keeps the folder's tables open for its next load and
// writes its copies as scratch tables.
bool copy_in_year_tables(CycleWatch* watch, BatchTables* tables, CopyOut save, Notices& notices) {
  Declaration& d = decl();
  dbf::Workspace& ws = areas();
  const bool recovering = d.recovering();
  const std::string cpf = taxpayer_cpf();
  // A load that keeps its copies' files writes them in place (with its save forcing them).
  const bool in_place = tables || (d.scratch_files() && save == CopyOut::together && !recovering);
  const CopyWrite how = in_place                    ? CopyWrite::scratch
                        : save == CopyOut::together ? CopyWrite::renamed
                                                    : CopyWrite::durable;
  // The window's declaration notes what the folder holds of him as it copies it in (a
  // recovery takes the prints kept beside the copies it loads), so that its saves leave
  // alone what another terminal saves meanwhile. A batch saves nothing.
  const bool printing = !tables && !recovering;
  if (!tables) {
    if (recovering)
      read_prints(d);
    else
      d.forget_folder_prints();
  }
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) {
    if (!has_working_copy(n)) continue;
    // A batch's copy comes back open from its writing (no second opening of the file).
    std::unique_ptr<dbf::Table> written;
    std::unique_ptr<dbf::Table>* opened = in_place && !recovering ? &written : nullptr;
    // That writing finds the name's case (and what the name leads to) in its one look at
    // it; every other copy-in looks the name up here.
    const std::string copy =
        opened ? sys::to_native_path(copy_file(n) + ".DBF") : linux_file(copy_file(n), ".DBF");
    // A recovery whose marker did not vouch for the copies makes it anew from his master
    // row (none for a taxpayer never saved: take_hold names him in it).
    if (!recovering || (n == table::taxpayer_register && d.marker_remade())) {
      bool ok;
      if (n == table::taxpayer_register) {
        dbf::Table* master = master_table(notices);
        ok = master &&
             copy_rows_out_of_folder(*master, cpf, copy, how, notices, opened, d.scratch_files());
        if (ok && printing && seek_found(*master, Value(cpf)))
          d.set_master_prints(master_prints(*master));
      } else if (tables) {
        dbf::Table* folder = ws.at(batch_area(n));
        if (!folder && open_folder_table(n, BusyWait::ask, batch_area(n), nullptr, notices))
          folder = ws.at(batch_area(n));
        ok = folder &&
             copy_rows_out_of_folder(*folder, cpf, copy, how, notices, opened, d.scratch_files());
      } else {
        // Table 1 is waited for with the notice, the others with the question.
        ok = open_folder_table(n, n == table::declaration_totals ? BusyWait::notice : BusyWait::ask,
                               folder_area(n), watch, notices);
        if (ok) {
          d.set_folder_print(n, rows_print(*ws.current(), cpf, false));
          ok = copy_rows_out_of_folder(*ws.current(), cpf, copy, how, notices, opened,
                                       d.scratch_files());
        }
        ws.close(folder_area(n));
      }
      if (!ok) {
        d.close_copies();
        return false;
      }
    }
    // A recovery loads only copies that read whole (storage/recovery.h).
    sys::Status ready = recovering && file_there(copy) ? check_recovery_copy(copy) : sys::Status();
    if (ready) ready = written ? d.adopt_copy(n, std::move(written)) : d.open_copy(n);
    if (!ready) {
      notices.push_back(ready.failure());
      d.close_copies();
      return false;
    }
  }
  if (printing) keep_prints(d);
  return true;
}

// The rest of the copy-in after the year tables: the totals and monthly rows into the
// values and the monthly grid.
void load_totals_and_months(int kind);

}  // namespace

BatchTables::~BatchTables() {
  // A declaration still open gives its copies' files to nobody once the set is gone.
  if (Declaration* d = open_declaration(); d && d->scratch_files() == &files_)
    d->set_batch_copies(nullptr);
  for (int n = table::first_year_table; n <= table::last_year_table; ++n)
    areas().close(batch_area(n));
}

std::vector<int> lost_year_tables() {
  std::vector<int> missing;
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) {
    // The postings table is created at its first use, not with the taxpayer.
    if (!has_working_copy(n)) continue;
    // One look at the name as written; the folder is searched for another case only
    // when nothing is there.
    const std::string name = catalogue_file(folder_area(n)) + ".DBF";
    if (!file_there(sys::to_native_path(name)) && !file_there(native_path(name)))
      missing.push_back(n);
  }
  if (missing.empty() ||
      !folder_holds_taxpayers(linux_file(catalogue_file(folder_area(missing.front())), ".DBF")))
    return {};
  return missing;
}

std::string year_table_names(const std::vector<int>& tables) {
  std::string names;
  for (int n : tables) names += (names.empty() ? "" : ", ") + year_table_name(n);
  return names;
}

bool create_lost_tables(const std::vector<int>& tables) {
  for (int n : tables)
    if (!create_missing_year_table(n, catalogue_file(folder_area(n)) + ".DBF")) return false;
  return true;
}

bool load_copies(int kind, CycleWatch* watch, Notices& notices, CopyOut save) {
  if (kind == 0) LIMPVAR(0);
  if (!copy_in_year_tables(watch, nullptr, save, notices)) return false;
  load_totals_and_months(kind);
  return true;
}

namespace {

void load_totals_and_months(int kind) {
  Declaration& d = decl();
  // The totals row of the copy of table 1, then the monthly row.
  if (kind == 1) {
    dbf::Table* totals = d.copy(table::declaration_totals);
    if (totals && (totals->go_top(), !totals->eof()))
      copy_row_to_values(*totals, {}, {"CPF", "NOMEAG"});
  }
  if (dbf::Table* monthly = d.copy(table::carne_leao_months);
      monthly && (monthly->go_top(), !monthly->eof()))
    copy_row_to_values(*monthly, {}, {"CPF", "NOMEAG"});
  fill_monthly_grid(true);
  if (static_cast<int>(d.number("CAL_AUTO")) == 2 || static_cast<int>(d.number("CAL_AUTO")) == 4) {
    Value grid = d.get("REC_MENSAL");
    for (int c = 2; c <= 6; ++c) {
      double sum = 0;
      for (int m = 1; m <= 12; ++m) sum += grid_amount(grid_cell(grid, m, c));
      (*(*grid.as_array())[12].as_array())[static_cast<std::size_t>(c - 1)] =
          Value(amount_text(sum, "@Ez 9999,999.99", 11));
    }
  }
  for (int n : {4, 2, 7})
    if (dbf::Table* t = d.copy(n)) t->go_top();
  d.put("DAY_TRADE", Value("1"));
  d.put("PONTEIRO", Value(1));
}

}  // namespace

sys::Status load_rural() {
  Declaration& d = decl();
  if (TRIM(d.text("TEMRURAL")) == "S") {
    if (sys::Status loaded = PRENCHEZUT("S"); !loaded) return loaded;
    if (TRIM(d.text("ZUT_EXTER")) == "S") return PRENCHEZUT("N");
  } else {
    for (std::string_view name :
         {"TRIB_EX",  "NTRIB_EX", "PREJU_EX", "DIVAD_EX", "DIVPG_EX", "DIVAN_EX", "TRIB_BR",
          "NTRIB_BR", "PREJU_BR", "DIVAD_BR", "DIVPG_BR", "DIVAN_BR", "PREJRUR",  "AMORUR",
          "I3_11",    "I13_07",   "I4R_04",   "I4R_07",   "I5_08",    "I5_09",    "I5_10"})
      d.put(name, Value(0));
  }
  return {};
}

void take_hold() {
  Declaration& d = decl();
  // The declaration itself marks the master row with this terminal.
  if (!master_table(d.notices())) return;
  if (d.menu_code() != 11) return;
  d.set_held(write_hold(HoldWrite::take, d.notices()));
  // A new taxpayer is named in the marker from the start: his working copies are what
  // F4 recovers when the program ends before his first save.
  write_marker(MarkerWrite::name_if_unnamed, d.notices());
}

namespace {

// A load without a terminal has nobody to ask whether the lost tables are to be created
// empty: it stops before anything is copied in, naming them.
bool no_lost_tables(Notices& notices) {
  const std::vector<int> lost = lost_year_tables();
  if (lost.empty()) return true;
  notices.push_back(sys::Failure{cp1252("Na pasta ") +
                                 path_text(BAR_FORA(text_value(var::LOCARQ))) +
                                 cp1252(", que já tem contribuintes, não foram encontradas as "
                                        "tabelas: ") +
                                 year_table_names(lost)});
  return false;
}

}  // namespace

bool load_declaration(int kind, Notices& notices, CopyOut save) {
  if (!no_lost_tables(notices)) return false;
  begin_load(kind);
  if (!load_identification(kind, notices) || !load_copies(kind, nullptr, notices, save))
    return false;
  if (sys::Status rural = load_rural(); !rural) {
    notices.push_back(rural.failure());
    decl().close_copies();
    return false;
  }
  take_hold();
  return true;
}

bool load_declaration(int kind, BatchTables& tables, Notices& notices) {
  if (!no_lost_tables(notices)) return false;
  decl().set_batch_copies(&tables.scratch_files());
  begin_load(kind);
  if (!load_identification(kind, notices)) return false;
  if (kind == 0) LIMPVAR(0);
  if (!copy_in_year_tables(nullptr, &tables, CopyOut::one_by_one, notices)) return false;
  load_totals_and_months(kind);
  sys::Status rural = load_rural();
  // A copy the load read whose index could not be built stops it.
  if (rural) rural = decl().order_failure();
  if (!rural) {
    notices.push_back(rural.failure());
    decl().close_copies();
    return false;
  }
  take_hold();
  return true;
}

// ---- copy-out

namespace {

// What the copy-out does to the copy of year table n before it is written into the folder:
// the rural main rows, the item numbers of the assets and debts, the alienator's CPF of
// the gains. False after the notice of a refused write.
bool prepare_copy(int n, dbf::Table& copy, Notices& notices) {
  Declaration& d = decl();
  // The copy stays open throughout (a grid or page may be working on it during an
  // autosave), so its rows are visited by number, whatever its filter and order.
  const std::string cpf = taxpayer_cpf();
  if (n == table::rural_result) {
    for (std::string_view activity : {"S", "N"}) {
      if (activity == "N" && TRIM(d.text("ZUT_EXTER")) != "S") break;
      if (sys::Status written = SALVE35(activity, 2); !written) {
        notices.push_back(written.failure());
        return false;
      }
    }
  }
  if (n == table::assets || n == table::debts) {
    // Items are numbered 10, 20, 30 ... in the order of their numbers; from the 1000th on
    // the plain number stays, so the four-digit field never overflows.
    const std::string field = n == table::assets ? "I7_0" : "I8_0";
    std::vector<std::pair<double, std::int64_t>> items;
    for_each_row(copy, [&](std::int64_t r) { items.emplace_back(copy.get(field).as_number(), r); });
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::int64_t here = copy.recno();
    bool numbered = true;
    for (std::size_t i = 0; numbered && i < items.size(); ++i) {
      const double number = static_cast<double>(i + 1);
      copy.go_to(items[i].second);
      numbered = copy.put(field, Value(number * 10 < 9999 ? number * 10 : number));
    }
    copy.go_to(here);
    if (!numbered) {
      notices.push_back(as_failure(copy.error()));
      return false;
    }
  } else if (n == 7) {
    bool named = true;
    for_each_row(copy, [&](std::int64_t) {
      if (named && TRIM(copy.get("CPFALIEN").as_text()).empty() &&
          copy.get("TIPO_BEM").as_number() != 4)
        named = copy.put("CPFALIEN", Value(cpf));
    });
    if (!named) {
      notices.push_back(as_failure(copy.error()));
      return false;
    }
  }
  return true;
}

// Whether the taxpayer's rows of the folder's table (open exclusively) are still what this
// terminal copied in or last saved, or what its copy holds of them. When another terminal
// saved them meanwhile they stay: the table goes into found, and what was changed here
// stays in the copy for the recovery.
bool still_ours(int n, dbf::Table& folder, dbf::Table& copy, OtherSaves& found) {
  const std::uint64_t base = decl().folder_print(n);
  if (base == 0) return true;
  const std::string cpf = taxpayer_cpf();
  const std::uint64_t now = rows_print(folder, cpf, false);
  const std::uint64_t mine = now == base ? now : rows_print(copy, cpf, true);
  if (now == base || now == mine) return true;
  (mine == base ? found.kept : found.refused).push_back(n);
  return false;
}

std::string journal_of_table(int n) { return linux_file(catalogue_file(folder_area(n)), ".JNL"); }

}  // namespace

bool SALVA_PARC(int n, CycleWatch* watch, Notices& notices, OtherSaves& found) {
  Declaration& d = decl();
  dbf::Workspace& ws = areas();
  dbf::Table* copy = d.copy(n);
  if (!copy) return true;  // a copy that is not open has nothing new
  if (!prepare_copy(n, *copy, notices)) return false;
  if (!copy->commit()) {
    notices.push_back(as_failure(copy->error()));
    return false;
  }
  if (!open_folder_table(n, BusyWait::notice, kCopyOutArea, watch, notices, Missing::refuse))
    return false;
  dbf::Table& folder = *ws.at(kCopyOutArea);
  if (!still_ours(n, folder, *copy, found)) {
    ws.close(kCopyOutArea);
    return true;
  }
  if (watch) watch->copying_out(n);
  const std::string cpf = taxpayer_cpf();
  const bool ok = replace_rows(folder, cpf, *copy, journal_of_table(n), notices);
  if (ok) d.set_folder_print(n, rows_print(folder, cpf, false));
  ws.close(kCopyOutArea);
  if (watch) watch->copied_out();
  return ok;
}

namespace {

// The year tables of the save (no rural tables but 20 without a rural activity; the
// master row is written apart), in the order they are written.
std::vector<int> saved_tables() {
  const bool rural = TRIM(decl().text(var::TEMRURAL)) == "S";
  std::vector<int> tables;
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) {
    if (!has_working_copy(n) || n == table::taxpayer_register) continue;
    if (!rural && n >= 15 && n != 20) continue;
    tables.push_back(n);
  }
  return tables;
}

// The copy-out of every year table of the save one at a time (SALVA_PARC), the stop hook
// after each.
bool copy_out_one_by_one(CycleWatch* watch, Notices& notices, OtherSaves& found, int& offered) {
  for (int n : saved_tables()) {
    if (decl().copy(n)) ++offered;
    if (!SALVA_PARC(n, watch, notices, found)) return false;
    if (save_stop_hook) save_stop_hook(n);
  }
  return true;
}

// The copy-out of every year table of the save as one set of replacements: each folder
// table opened exclusively (in the area a batch keeps it in, where a batch has it open
// already), its copy written and forced with the set's journals, then the set. The stop
// hook sees each table once the whole set is written.
bool copy_out_together(CycleWatch* watch, Notices& notices, OtherSaves& found, int& offered) {
  Declaration& d = decl();
  dbf::Workspace& ws = areas();
  const std::string cpf = taxpayer_cpf();
  ReplacementSet set;
  // The marker the recovery reads goes to the disk with the copies.
  if (dbf::Table* marker = d.copy(table::taxpayer_register)) set.force_first(*marker);
  std::vector<std::pair<int, dbf::Table*>> written;
  std::vector<int> opened;
  bool ok = true;
  for (int n : saved_tables()) {
    dbf::Table* copy = d.copy(n);
    if (!copy) continue;
    ++offered;
    ok = prepare_copy(n, *copy, notices);
    if (ok && !copy->write_pending()) {
      notices.push_back(as_failure(copy->error()));
      ok = false;
    }
    if (!ok) break;
    set.force_first(*copy);
    const int area = batch_area(n);
    if (!ws.at(area)) {
      if (!open_folder_table(n, BusyWait::notice, area, watch, notices, Missing::refuse)) {
        ok = false;
        break;
      }
      opened.push_back(area);
    }
    dbf::Table& folder = *ws.at(area);
    if (!still_ours(n, folder, *copy, found)) continue;
    set.add(folder, cpf, *copy, journal_of_table(n));
    written.emplace_back(n, &folder);
  }
  if (ok && watch && !written.empty()) watch->copying_out(written.front().first);
  if (ok) ok = set.run(notices);
  if (ok && watch && !written.empty()) watch->copied_out();
  if (ok)
    for (const auto& [n, folder] : written) d.set_folder_print(n, rows_print(*folder, cpf, false));
  for (int area : opened) ws.close(area);
  if (ok && save_stop_hook)
    for (int n : saved_tables()) save_stop_hook(n);
  return ok;
}

}  // namespace

bool save_tables(int mode, CycleWatch* watch, Notices& notices, CopyOut how) {
  Declaration& d = decl();
  dbf::Workspace& ws = areas();
  const std::string cpf = taxpayer_cpf();
  // The master row is written once, after the last year table, forced to the disk in the
  // same write that sets the hold: a save cut short leaves it as it was, still held by
  // this terminal for the recovery. His row is locked from the start, so a row another
  // terminal keeps locked stops the save before any table is written; a new taxpayer's
  // row is appended only at the end, so a save cut short leaves no blank row behind.
  dbf::Table* master = master_table(notices);
  if (!master) return false;
  master->set_order(1);
  const bool registered = seek_found(*master, Value(cpf));
  if (registered) {
    if (sys::Status locked = lock_row_quietly(5); !locked) {
      notices.push_back(locked.failure());
      return false;
    }
  }
  // The six digits of the master's field hold 277 hours of work. An import's save (mode 2)
  // bills none of its own time: TEM_USO keeps what users spent in the declaration.
  if (mode != 2) d.put("TEM_USO", Value(std::min(usage_time(mode == 1, notices), 999999.0)));
  d.put("RECE_PIX", Value(" "));
  d.put("INI_DECLA", Value(INT(SECONDS())));
  VE_LIM_NEG();
  dbf::RowWrite row = values_row(*master);
  row.set("I13_27", Value(d.number("I13_27") + d.number("I13_28")));
  row.set("I13_35", Value(d.number("I13_35") - d.number("I13_34")));
  d.put("TAM_USO", Value(0));

  // The marker takes the values saved, so that a save cut short recovers them; a save of
  // the tables together forces it with the copies, before any folder table changes.
  write_marker(MarkerWrite::refresh, notices,
               how == CopyOut::together ? dbf::Commit::later : dbf::Commit::now);

  // The totals row into the copy of table 1; the copy-out takes it to the folder.
  bool saved = true;
  ws.select(copy_area(table::declaration_totals));
  if (dbf::Table* totals = d.copy(table::declaration_totals); totals && PREP_REG(cpf, notices)) {
    dbf::RowWrite totals_row = values_row(*totals);
    totals_row.set("CPF", Value(cpf));
    saved = write_or_tell(*totals, totals_row, dbf::Commit::later, notices);
    totals->unlock();
  } else {
    saved = false;
  }
  OtherSaves found;
  int offered = 1;  // the master row, then each open copy
  if (saved)
    saved = how == CopyOut::together ? copy_out_together(watch, notices, found, offered)
                                     : copy_out_one_by_one(watch, notices, found, offered);

  ws.select(table::taxpayer_register);
  if (saved) saved = PREP_REG(cpf, notices);
  if (saved) {
    // The lock has read the row as it is stored now. A final save leaves this terminal's
    // place in the hold; an autosave keeps it (and takes it when it was not taken). The
    // places of other terminals stay: they have him open too.
    const std::vector<std::string> hold = hold_terminals(*master);
    const HoldWrite how = mode == 0 ? HoldWrite::take : HoldWrite::release;
    const std::vector<std::string> next = hold_after(how, hold);
    const bool held = in_hold(next);
    if (how == HoldWrite::take && next != hold) note_hold(next, notices);
    row.set("NUSUAT", Value(hold_field(next, master->get("NUSUAT").as_text())));
    // The fields of his master row another terminal saved meanwhile keep their values, as
    // the tables do; the write takes the rest.
    const MasterMerge merged = registered && !d.master_prints().empty()
                                   ? merge_master(*master, row, d.master_prints())
                                   : MasterMerge{row, {}};
    if (merged.kept || merged.refused) (merged.refused ? found.refused : found.kept).push_back(9);
    saved = write_or_tell(*master, merged.row, dbf::Commit::now, notices);
    if (saved) {
      if (how == HoldWrite::release && next != hold) note_hold(next, notices);
      d.set_held(held);
      d.set_master_prints(next_prints(*master, merged, d.master_prints()));
    }
  }
  master->unlock();
  if (saved) {
    // The terminal named is the one that saved before this save; this terminal is noted
    // when it wrote anything of him.
    const std::string saver = found.empty() ? std::string() : last_saver(cpf);
    if (static_cast<std::size_t>(offered) > found.kept.size() + found.refused.size())
      note_saver(cpf);
    d.tell_other_saves(found.empty() ? std::vector<std::string>{}
                                     : other_saves_message(found, saver));
    keep_prints(d);
  }
  return saved;
}

void release_hold() { decl().set_held(write_hold(HoldWrite::release, decl().notices())); }

}  // namespace kv
