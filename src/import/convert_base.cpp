// The year conversion's run: the origin's tables checked and read by field name, the
// destination's tables held for the run, the conversion mark that makes a stopped run
// safe to run again, and the loop over the marked taxpayers.
#include <algorithm>
#include <filesystem>
#include <set>
#include <span>
#include <sstream>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "import/convert.h"
#include "import/convert_parts.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/holds.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

ConversionStopHook stop_hook = nullptr;

// The taxpayers converted between two forcings of the tables to the disk: the mark names
// them all before the first is written, so a power cut costs at most this many again.
constexpr std::size_t kStretch = 50;

// The origin's tables each option reads.
constexpr int kPreviousTables[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 15, 16, 17, 18, 20};
constexpr int kSiblingTables[] = {1, 2, 9, 10, 15, 16, 17};

// The destination's year tables held for the run.

std::string origin_stem(int option, int n, const std::string& base_year) {
  return option == 1 ? "IMP" + STRZERO(n, 2) + base_year : "QVT" + std::to_string(n);
}

// The file of a table in a folder, found without regard to case; "" when there is none.
std::string table_in(const std::string& folder, const std::string& stem) {
  std::error_code ec;
  const std::string wanted = UPPER(stem + ".DBF");
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    if (UPPER(e.path().filename().string()) == wanted && e.is_regular_file(ec))
      return e.path().string();
  }
  return {};
}

sys::Failure refused_table(const std::string& name, const std::string& why) {
  return {cp1252("A tabela ") + name + cp1252(" da pasta de origem não pode ser lida: ") + why +
          cp1252(". Nada foi convertido.")};
}

// What the look at an origin table found wrong with it, told as found: the origin is
// only read, so nothing of it was cut or taken in.
std::string found_in(const dbf::RepairReport& report) {
  std::vector<std::string> parts;
  if (report.rows_lost > 0)
    parts.push_back(std::to_string(report.rows_lost) +
                    cp1252(" registro(s) contados no cabeçalho não estão no arquivo"));
  if (report.rows_taken > 0)
    parts.push_back(std::to_string(report.rows_taken) +
                    cp1252(" registro(s) depois do último contado no cabeçalho"));
  if (report.bytes_dropped > 0)
    parts.push_back(cp1252("há ") + std::to_string(report.bytes_dropped) +
                    cp1252(" byte(s) depois do último registro"));
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "; ") + part;
  return out;
}

Value fitted(const dbf::Field& f, const Value& v) {
  switch (f.type) {
    case 'C':
    case 'M': {
      std::string text;
      if (v.is_text())
        text = v.as_text();
      else if (v.is_number())
        text = ALLTRIM(STR(v.as_number(), f.width, f.decimals));
      else if (v.is_logical())
        text = v.as_logical() ? "S" : "N";
      else if (v.is_date())
        text = DTOS(v.as_date());
      return Value(f.type == 'C' ? PADR(text, f.width) : text);
    }
    case 'N':
      if (v.is_number()) return v;
      if (v.is_text()) return Value(VAL(v.as_text()));
      return Value(0.0);
    case 'D': return v.is_date() ? v : Value(Date{});
    case 'L':
      if (v.is_logical()) return v;
      if (v.is_text()) {
        const std::string t = UPPER(ALLTRIM(v.as_text()));
        return Value(t == "S" || t == "T" || t == ".T.");
      }
      return Value(false);
    default: return v;
  }
}

dbf::RowWrite row_of(dbf::Table& t, const conversion::Fields& fields) {
  dbf::RowWrite row(dbf::RowWrite::Absent::pass_over);
  for (const auto& [name, value] : fields) {
    const int at = t.field_index(name);
    if (at >= 0) row.set(name, fitted(t.field_info(at), value));
  }
  return row;
}

// ---- the conversion mark -------------------------------------------------------------

// One line per taxpayer in work and his CPF: 1 new to the folder (what a stopped run
// wrote for him is removed), 2 replaced keeping his rural properties, 3 replaced with them
// (a stopped replacement is done again as it was asked). Lines "0" + CPF name the
// taxpayers the run still has to reach, so that a run cut short is told with how many
// remain; the run leaves none behind when it ends.
struct Mark {
  std::string path;  // native
  std::map<std::string, int> entries;
  std::vector<std::string> queue;
  // Of the entries, those the run finished whole after the mark was written (a line
  // "4 cpf" added at the end of each): they are not among the ones left to convert, but
  // stay entries, converted again when picked, as their rows were not forced to the disk.
  std::set<std::string> done;

  bool read() {
    entries.clear();
    queue.clear();
    done.clear();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    // The mark is ours alone: a link, folder or FIFO at its name is refused.
    const sys::Result<std::string> bytes = sys::read_file(path, 1u << 24, sys::Links::refuse);
    if (!bytes) return false;
    std::istringstream in(bytes.value());
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      int option = 0;
      std::string cpf;
      if (!(words >> option >> cpf)) continue;
      if (option >= 1 && option <= 3)
        entries[cpf] = option;
      else if (option == 0)
        queue.push_back(cpf);
      else if (option == 4)
        done.insert(cpf);
    }
    for (auto it = done.begin(); it != done.end();)
      it = entries.count(*it) ? std::next(it) : done.erase(it);
    return true;
  }
  // The taxpayer is whole: said at the end of the mark in one write, not forced to the
  // disk (his rows are not either until the stretch closes, and he stays an entry).
  void finished(const std::string& cpf) {
    done.insert(cpf);
    static_cast<void>(sys::append_to_log(path, "4 " + cpf + "\r\n"));
  }
  sys::Status write() const {
    std::string text;
    for (const auto& [cpf, option] : entries) text += std::to_string(option) + " " + cpf + "\r\n";
    for (const std::string& cpf : done)
      if (entries.count(cpf)) text += "4 " + cpf + "\r\n";
    for (const std::string& cpf : queue)
      if (!entries.count(cpf)) text += "0 " + cpf + "\r\n";
    if (text.empty()) {
      std::error_code ec;
      fs::remove(path, ec);
      if (ec) return sys::Failure{cp1252("A marca da conversão não pôde ser apagada: ") + path};
      return {};
    }
    return sys::write_file_atomic(path, text);
  }
};

}  // namespace

void set_conversion_stop_hook(ConversionStopHook hook) { stop_hook = hook; }

namespace conversion {

// ---- the origin's tables ---------------------------------------------------------------

Source::Source(std::unique_ptr<dbf::Table> table, std::string name)
    : table_(std::move(table)), name_(std::move(name)) {
  const int cpf = table_->field_index("CPF");
  if (cpf < 0) return;
  for (std::int64_t r = 1; r <= table_->record_count(); ++r) {
    if (!table_->go_to(r) || table_->deleted()) continue;
    by_cpf_[TRIM(table_->field(cpf).as_text())].push_back(r);
  }
}

Source::~Source() = default;

int Source::index(std::string_view field) const {
  const std::string key(field);
  auto it = fields_.find(key);
  if (it == fields_.end()) it = fields_.emplace(key, table_->field_index(field)).first;
  return it->second;
}

bool Source::has(std::string_view field) const { return index(field) >= 0; }

const std::vector<std::int64_t>& Source::rows_of(const std::string& cpf) const {
  static const std::vector<std::int64_t> none;
  const auto it = by_cpf_.find(TRIM(cpf));
  return it == by_cpf_.end() ? none : it->second;
}

std::int64_t Source::row_count() const { return table_->record_count(); }
void Source::at(std::int64_t row) {
  if (!table_->go_to(row)) throw WriteRefused{as_failure(table_->error()).message};
}
bool Source::deleted() const { return table_->deleted(); }

Value Source::value(std::string_view field) const {
  const int at = index(field);
  return at < 0 ? Value() : table_->field(at);
}
std::string Source::text(std::string_view field) const {
  const Value v = value(field);
  if (v.is_text()) return v.as_text();
  if (v.is_number()) return ALLTRIM(STR(v.as_number(), 20, 0));
  return {};
}
std::string Source::trimmed(std::string_view field) const { return ALLTRIM(text(field)); }
double Source::num(std::string_view field) const {
  const Value v = value(field);
  if (v.is_number()) return v.as_number();
  if (v.is_text()) return VAL(v.as_text());
  return 0;
}
Date Source::date(std::string_view field) const {
  const Value v = value(field);
  return v.is_date() ? v.as_date() : Date{};
}
bool Source::logical(std::string_view field) const {
  const Value v = value(field);
  if (v.is_logical()) return v.as_logical();
  if (v.is_text()) {
    const std::string t = UPPER(ALLTRIM(v.as_text()));
    return t == "S" || t == "T";
  }
  return false;
}

void carry(Fields& out, const Source& s, std::initializer_list<const char*> names) {
  for (const char* name : names) out.emplace_back(name, s.value(name));
}

std::string normalised_agency(const Value& agency) {
  std::string text = agency.is_number() ? ALLTRIM(STR(agency.as_number(), 10, 0))
                     : agency.is_text() ? agency.as_text()
                                        : std::string();
  // An account without an agency keeps none (not "0000").
  const std::string first = ALLTRIM(LEFT(text, 5));
  if (first.empty()) return {};
  const std::string five = STRZERO(VAL(first), 5);
  return five[0] == '0' ? RIGHT(five, 4) : LEFT(five, 4);
}

// ---- the destination's tables ----------------------------------------------------------

Source* Run::source(int n) const {
  const auto it = sources.find(n);
  return it == sources.end() ? nullptr : it->second.get();
}

dbf::Table& Run::dest(int n) const {
  dbf::Table* t = RT().areas->at(n);
  if (!t) throw WriteRefused{cp1252("A tabela ") + std::to_string(n) + cp1252(" não está aberta")};
  return *t;
}

void Run::append(int n, const Fields& fields) const {
  dbf::Table& t = dest(n);
  const dbf::RowWrite row = row_of(t, fields);
  if (!t.append([&] { return t.write(row); })) throw WriteRefused{as_failure(t.error()).message};
}

void Run::update(int n, const Fields& fields) const {
  dbf::Table& t = dest(n);
  if (!t.write(row_of(t, fields))) throw WriteRefused{as_failure(t.error()).message};
}

std::vector<std::int64_t> Run::rows_of(int n, const std::string& cpf) const {
  dbf::Table& t = dest(n);
  std::vector<std::int64_t> rows;
  if (!t.set_order(1)) throw WriteRefused{as_failure(t.error()).message};
  const std::string key = PADR(cpf, 11);
  t.seek(Value(key), false);
  for (const bool found = t.found(); found && !t.eof(); t.skip(1)) {
    if (t.get("CPF").as_text() != key) break;
    rows.push_back(t.recno());
  }
  if (t.error()) throw WriteRefused{as_failure(t.error()).message};
  return rows;
}

void Run::remove(int n, const std::string& cpf, bool (*keep)(dbf::Table&)) const {
  dbf::Table& t = dest(n);
  for (std::int64_t r : rows_of(n, cpf)) {
    if (!t.go_to(r)) throw WriteRefused{as_failure(t.error()).message};
    if (keep && keep(t)) continue;
    if (!t.delete_row()) throw WriteRefused{as_failure(t.error()).message};
  }
}

bool Run::seek_register(const std::string& cpf) const {
  dbf::Table& t = dest(9);
  if (!t.set_order(1)) throw WriteRefused{as_failure(t.error()).message};
  return t.seek(Value(PADR(cpf, 11)), false) && t.found();
}

std::string Run::municipality_code(const std::string& name, const std::string& state) {
  if (!municipalities_) {
    municipalities_.emplace();
    // Read quietly (the conversion shows nothing): without the table no code is filled.
    dbf::Workspace& areas = *RT().areas;
    const bool was_open = areas.at(64) != nullptr;
    if (was_open || open_catalogue_table(table::municipalities).ok()) {
      dbf::Table& t = *areas.at(64);
      // Natural order needs no index; the map is the same in any order.
      static_cast<void>(t.set_order(0));
      for (t.go_top(); !t.eof(); t.skip(1))
        (*municipalities_)[UPPER(ALLTRIM(t.get("NOMEMUNI").as_text())) + "|" +
                           UPPER(ALLTRIM(t.get("UNIFED").as_text()))] =
            ALLTRIM(t.get("NROMUNI").as_text());
      if (!was_open) areas.close(64);
    }
  }
  const auto it = municipalities_->find(UPPER(ALLTRIM(name)) + "|" + UPPER(ALLTRIM(state)));
  return it == municipalities_->end() ? std::string() : it->second;
}

void Run::written(int table) const {
  if (watch) watch->advanced(table);
  if (stop_hook) stop_hook(table);
}

}  // namespace conversion

// ---- the run ---------------------------------------------------------------------------

struct YearConversion::State {
  conversion::Run run;
  Mark mark;
  // What the mark says a run cut short left: the taxpayers still to convert, those it was
  // converting (not yet forced to the disk) among them.
  int left_remaining = 0;
  // Taxpayers a stopped run had not finished, with their entries in the mark.
  std::map<std::string, int> forced;
  bool started = false;
  std::string destination;
};

namespace {

using conversion::Run;
using conversion::WriteRefused;

void close_destination() {
  dbf::Workspace* areas = RT().areas;
  if (!areas) return;
  for (int n = 1; n <= 41; ++n) areas->close(n);
}

// Every row of the CPF in the destination's year tables: a taxpayer a stopped run was
// bringing in, or rows of a CPF the register does not hold (nobody's).
void remove_everything(const Run& run, const std::string& cpf) {
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) run.remove(n, cpf);
}

sys::Status commit_destination() {
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) {
    dbf::Table* t = RT().areas->at(n);
    if (t && !t->commit()) return as_failure(t->error());
  }
  return {};
}

}  // namespace

YearConversion::YearConversion(std::unique_ptr<State> state) : state_(std::move(state)) {}

YearConversion::~YearConversion() { close_destination(); }

const std::vector<std::string>& YearConversion::notes() const { return state_->run.notes; }
bool YearConversion::started() const { return state_->started; }

sys::Result<std::unique_ptr<YearConversion>> YearConversion::open(int option,
                                                                  const std::string& origin,
                                                                  const std::string& destination) {
  if (sys::Status held = folder_cpf_change_hold(destination); !held) return held.failure();
  auto state = std::make_unique<State>();
  Run& run = state->run;
  run.option = option;
  run.base_year = text_value(var::CANOANTER);
  run.year = text_value(var::CANOATUAL);
  const std::string from = sys::to_native_path(origin);

  // The origin's tables are checked before anything else: one the engine refuses is
  // named and nothing is written.
  const auto& numbers =
      option == 1 ? std::span<const int>(kPreviousTables) : std::span<const int>(kSiblingTables);
  for (int n : numbers) {
    const std::string stem = origin_stem(option, n, run.base_year);
    const std::string file = table_in(from, stem);
    if (file.empty()) {
      if (n == 9) return refused_table(stem + ".DBF", cp1252("não existe"));
      continue;
    }
    const std::string shown = fs::path(file).filename().string();
    dbf::Error error;
    dbf::RepairReport report;
    // The look at the file needs it closed everywhere; another terminal reading the same
    // origin leaves the check to the opening.
    const bool looked = dbf::repair(file, error, &report, dbf::RepairMode::look);
    if (!looked && error.fault != dbf::Fault::busy)
      return refused_table(shown, as_failure(error).message);
    if (looked && report.changed()) return refused_table(shown, found_in(report));
    auto table = dbf::Table::open(file, dbf::Mode::shared, error);
    if (!table) return refused_table(shown, as_failure(error).message);
    run.sources[n] = std::make_unique<conversion::Source>(std::move(table), shown);
  }

  // The destination: this terminal's own openings closed, then every year table held.
  std::string dest = destination;
  if (!dest.empty() && dest.back() != sys::program_separator(dest))
    dest += sys::program_separator(dest);
  put_value(var::LOCARQ, Value(dest));
  state->destination = dest;
  close_destination();
  const std::string register_file =
      sys::resolve_case(sys::to_native_path(catalogue_file(table::taxpayer_register) + ".DBF"));
  {
    std::error_code ec;
    if (fs::exists(register_file, ec)) {
      dbf::Error error;
      auto probe = dbf::Table::open(register_file, dbf::Mode::exclusive, error);
      if (!probe && error.fault == dbf::Fault::busy)
        return sys::Failure{cp1252("A pasta ") + sys::shown_path(dest) +
                            cp1252(" está em uso em outro terminal. A conversão precisa dela só "
                                   "para si: saia dela nos outros terminais e tente de novo.")};
    }
  }
  for (int n = table::first_year_table; n <= table::last_year_table; ++n) {
    const sys::Status opened = open_catalogue_table(n, true);
    if (!opened) {
      close_destination();
      return opened.failure();
    }
  }

  // What a stopped run left: each taxpayer it had not finished is converted again when he
  // is picked, as the stopped run was converting him. One left unpicked stays as it is
  // (his rows may have been worked on since) and in the mark.
  state->mark.path = sys::to_native_path(sys::join_program(dest, "CONVERSAO" + run.year + ".PND"));
  if (!state->mark.read()) {
    close_destination();
    return sys::Failure{cp1252("A marca da conversão não é um arquivo: ") + state->mark.path};
  }
  state->forced = state->mark.entries;
  std::set<std::string> left(state->mark.queue.begin(), state->mark.queue.end());
  for (const auto& [cpf, entry] : state->mark.entries) left.insert(cpf);
  try {
    for (const std::string& cpf : left)
      if (!state->mark.done.count(cpf) &&
          (state->mark.entries.count(cpf) || !run.seek_register(cpf)))
        ++state->left_remaining;
  } catch (const WriteRefused& refused) {
    run.notes.push_back(refused.message);
  }
  return std::unique_ptr<YearConversion>(new YearConversion(std::move(state)));
}

namespace {

// "1 contribuinte", "1.050 contribuintes".
std::string taxpayers_text(int n) {
  return ALLTRIM(TRANSFORM(Value(static_cast<double>(n)), "@E 999,999")) +
         (n == 1 ? cp1252(" contribuinte") : cp1252(" contribuintes"));
}

// This terminal's note, in the program folder, of the run it has under way: the
// destination folder and how many taxpayers were marked. It stays when the run is cut
// short, so the next start can tell.
std::string run_note_path() {
  return sys::resolve_case(sys::to_native_path(sys::join_program(
      text_value(var::ARQDEF),
      "CONVERSAO" + text_value(var::CANOATUAL) + "_" + text_value(var::NUSU) + ".RUN")));
}

}  // namespace

std::vector<std::string> YearConversion::last_run_left() const {
  const State& s = *state_;
  if (s.left_remaining == 0) return {};
  std::vector<std::string> lines{cp1252("A última conversão para esta pasta não terminou:"),
                                 cp1252("faltam ") + taxpayers_text(s.left_remaining) +
                                     cp1252(" (os que ela não chegou a gravar por inteiro)."),
                                 cp1252("Marque-os na lista para terminar a conversão.")};
  return lines;
}

std::vector<std::string> unfinished_conversion_note() {
  const std::string note = run_note_path();
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(note, ec))) return {};
  const sys::Result<std::string> text = sys::read_file(note, 1u << 16, sys::Links::refuse);
  if (!text) return {};
  std::istringstream in(text.value());
  std::string folder;
  int marked = 0;
  std::getline(in, folder);
  if (!folder.empty() && folder.back() == '\r') folder.pop_back();
  in >> marked;
  Mark mark;
  mark.path = sys::to_native_path(
      sys::join_program(folder, "CONVERSAO" + text_value(var::CANOATUAL) + ".PND"));
  std::set<std::string> left;
  if (!folder.empty() && mark.read()) {
    left.insert(mark.queue.begin(), mark.queue.end());
    for (const auto& [cpf, entry] : mark.entries) left.insert(cpf);
  }
  // Those finished since the mark was last written are named at its end, or are in the
  // destination's register.
  for (const std::string& cpf : mark.done) left.erase(cpf);
  if (!left.empty()) {
    const std::string register_file = sys::resolve_case(sys::to_native_path(
        sys::join_program(folder, "IMP09" + text_value(var::CANOATUAL) + ".DBF")));
    dbf::Error error;
    if (auto t = dbf::Table::open(register_file, dbf::Mode::shared, error);
        t && t->field_index("CPF") >= 0) {
      for (std::int64_t r = 1; r <= t->record_count(); ++r)
        if (t->go_to(r) && !t->deleted()) {
          const std::string cpf = TRIM(t->get("CPF").as_text());
          if (!mark.entries.count(cpf)) left.erase(cpf);
        }
    }
  }
  if (left.empty()) {
    fs::remove(note, ec);
    return {};
  }
  const int remaining = static_cast<int>(left.size());
  std::vector<std::string> lines{
      cp1252("A conversão do ano anterior para a pasta ") + sys::shown_path(folder),
      cp1252("foi interrompida e não terminou: faltam ") + taxpayers_text(remaining) +
          (marked >= remaining ? cp1252(" dos ") + std::to_string(marked) + cp1252(" marcados")
                               : std::string()) +
          ".",
      cp1252("Abra a conversão de novo e marque-os para terminá-la.")};
  return lines;
}

std::vector<PickRow> YearConversion::pick_rows() const {
  std::vector<PickRow> rows;
  conversion::Source* reg = state_->run.source(9);
  if (!reg) return rows;
  const std::string tag = state_->run.option == 1 ? "KV 20" + state_->run.base_year + "     "
                                                  : "QMR2/KV 20" + state_->run.year + " ";
  for (std::int64_t r = 1; r <= reg->row_count(); ++r) {
    try {
      reg->at(r);
    } catch (const WriteRefused& refused) {
      // A register that cannot be read further offers the taxpayers read so far.
      state_->run.notes.push_back(refused.message);
      break;
    }
    if (reg->deleted() || reg->trimmed("CPF").empty()) continue;
    PickRow row;
    row.CPF = reg->trimmed("CPF");
    row.NOMECONTR = reg->text("NOMECONTR");
    row.ORIGEM = tag;
    row.IMPRE = " ";
    rows.push_back(std::move(row));
  }
  return rows;
}

ConversionCounters YearConversion::run(const std::vector<PickRow>& rows,
                                       const ConversionAnswers& answers, ConversionWatch& watch) {
  State& s = *state_;
  Run& run = s.run;
  run.answers = answers;
  run.watch = &watch;
  ConversionCounters c;
  std::vector<std::string> marked;
  for (const PickRow& row : rows) {
    if (ALLTRIM(row.CPF).empty()) continue;
    ++c.found;
    if (TRIM(row.IMPRE) == "S") marked.push_back(ALLTRIM(row.CPF));
  }
  c.remaining = static_cast<int>(marked.size());
  watch.counted(c);

  // A taxpayer already in the folder stays as he is, unless a stopped run was replacing
  // him or the sibling's answers replace him.
  const auto present = [&](const std::string& cpf) {
    if (s.forced.count(cpf)) return false;
    if (!run.seek_register(cpf)) return false;
    return run.option == 1 || !answers.replace_cash;
  };
  const auto register_name = [&](const std::string& cpf) {
    conversion::Source* reg = run.source(9);
    const auto& found = reg->rows_of(cpf);
    if (found.empty()) return std::string();
    reg->at(found.front());
    return reg->text("NOMECONTR");
  };

  // The mark names the taxpayers from `next` on as still to be reached; the note of the
  // run under way is written before the first mark of the run.
  bool queued = false;
  const auto queue_from = [&](std::size_t next) {
    s.mark.queue.assign(marked.begin() + static_cast<std::ptrdiff_t>(std::min(next, marked.size())),
                        marked.end());
  };
  const auto note_run = [&] {
    if (queued) return;
    queued = true;
    const std::string text = s.destination + "\r\n" + std::to_string(marked.size()) + "\r\n";
    if (const sys::Status st = sys::write_file_atomic(run_note_path(), text); !st)
      run.notes.push_back(st.message());
  };
  std::set<std::string> stretch;   // in the mark, not yet forced to the disk
  std::set<std::string> touched;   // of the stretch, begun
  std::set<std::string> finished;  // of the stretch, whole (or nothing of him written)
  std::size_t in_stretch = 0;
  const auto close_stretch = [&]() -> bool {
    if (stretch.empty()) return true;
    if (const sys::Status st = commit_destination(); !st) {
      run.notes.push_back(st.message());
      return false;
    }
    // One begun and not finished (a refused write, a failed removal) stays in the mark, and
    // so does an unfinished one of a stopped run that this run did not reach.
    for (const std::string& cpf : stretch) {
      const bool keep = touched.count(cpf) ? !finished.count(cpf) : s.forced.count(cpf) > 0;
      if (!keep) s.mark.entries.erase(cpf);
    }
    for (const std::string& cpf : finished) s.forced.erase(cpf);
    // Taxpayers left incomplete (a refused write) stay in the mark.
    for (const auto& [cpf, option] : s.mark.entries) s.forced[cpf] = option;
    stretch.clear();
    touched.clear();
    finished.clear();
    in_stretch = 0;
    if (const sys::Status st = s.mark.write(); !st) {
      run.notes.push_back(st.message());
      return false;
    }
    return true;
  };
  const auto open_stretch = [&](std::size_t from) -> bool {
    for (std::size_t j = from; j < marked.size() && stretch.size() < kStretch; ++j) {
      if (present(marked[j])) continue;
      stretch.insert(marked[j]);
      // Converted again, he is whole only when this run says so.
      s.mark.done.erase(marked[j]);
      const auto f = s.forced.find(marked[j]);
      s.mark.entries[marked[j]] = f != s.forced.end()                                ? f->second
                                  : run.option == 1 || !run.seek_register(marked[j]) ? 1
                                  : answers.replace_properties                       ? 3
                                                                                     : 2;
    }
    if (const sys::Status st = s.mark.write(); !st) {
      run.notes.push_back(st.message());
      return false;
    }
    return true;
  };

  try {
    for (std::size_t i = 0; i < marked.size(); ++i) {
      if (watch.stop_requested()) break;
      const std::string& cpf = marked[i];
      if (present(cpf)) {
        ++c.present;
        --c.remaining;
        watch.counted(c);
        continue;
      }
      if (!stretch.count(cpf)) {
        note_run();
        queue_from(i);
        if (!close_stretch() || !open_stretch(i)) break;
      }
      watch.converting(cpf, register_name(cpf));
      s.started = true;
      bool converted = false;
      const int entry = s.mark.entries[cpf];
      const bool fresh = entry == 1;
      run.answers.replace_properties = entry == 1 ? answers.replace_properties : entry == 3;
      touched.insert(cpf);
      try {
        if (fresh) remove_everything(run, cpf);
        converted = run.option == 1 ? conversion::CONV_DRAVENCOIR(run, cpf)
                                    : conversion::convert_sibling(run, cpf);
        finished.insert(cpf);
        s.mark.finished(cpf);
      } catch (const WriteRefused& refused) {
        run.notes.push_back(cpf + ": " + refused.message);
        // A new taxpayer half written is taken out again; one being replaced stays in
        // the mark and is converted again when he is picked next.
        if (fresh) {
          remove_everything(run, cpf);
          finished.insert(cpf);
        }
      }
      ++(converted ? c.converted : c.not_converted);
      --c.remaining;
      watch.counted(c);
      if (++in_stretch >= kStretch) {
        queue_from(i + 1);
        close_stretch();
      }
    }
  } catch (const WriteRefused& refused) {
    run.notes.push_back(refused.message);
  }
  // The run ends here (stopped by the user or not): nobody is left to be reached.
  s.mark.queue.clear();
  close_stretch();
  if (queued) {
    if (const sys::Status st = s.mark.write(); !st) {
      run.notes.push_back(st.message());
    } else {
      std::error_code ec;
      fs::remove(run_note_path(), ec);
    }
  }
  for (const auto& [cpf, entry] : s.mark.entries)
    run.notes.push_back(cpf + cp1252(": a conversão dele foi interrompida antes; marque-o para "
                                     "convertê-lo de novo"));
  return c;
}

}  // namespace kv
