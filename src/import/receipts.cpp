// The receipt search of one taxpayer: his newest transmitted declaration in the
// authority program's "TRANSMITIDAS" folder, its header's receipt numbers and its
// receipt companion's notices (read by the one reader of the authority's files).
#include "import/receipts.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "import/authority.h"
#include "import/reader.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/picture.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

std::string item_text(const dbf::RowWrite& row, std::string_view field) {
  for (const auto& it : row.items())
    if (it.field == field) return it.value.as_text();
  return {};
}

// Where the authority program's year stands in its folder's path: the four digits after
// "IRPF", or else the first "20" of the path; npos when neither.
std::size_t year_position(const std::string& path) {
  const std::string upper = UPPER(path);
  for (std::size_t at = upper.find("IRPF"); at != std::string::npos;
       at = upper.find("IRPF", at + 1)) {
    const std::string digits = upper.substr(at + 4, 4);
    if (digits.size() == 4 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return at + 4;
  }
  const std::size_t twenty = upper.find("20");
  return twenty != std::string::npos && twenty + 4 <= upper.size() ? twenty : std::string::npos;
}

// The taxpayer's transmitted declaration: of the files CPF*.DEC the newest, then the
// first by name, so the same one is taken every time.
std::string transmitted_file(const std::string& folder, std::string_view cpf) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  const std::string prefix = UPPER(TRIM(cpf));
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (UPPER(e.path().extension().string()) != ".DEC" || UPPER(name).rfind(prefix, 0) != 0)
      continue;
    if (!fs::is_regular_file(e.symlink_status(ec))) continue;
    found.emplace_back(fs::last_write_time(e.path(), ec), e.path().string());
  }
  if (found.empty()) return {};
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  return found.front().second;
}

// Puts a value into the open declaration's values (store 1 and 2 alike; nothing when
// none is open).
void put_working(std::string_view name, Value v) {
  if (Declaration* d = open_declaration()) d->put(name, std::move(v));
}

// The receipts into the master row the caller stands on, under its lock; a lock that
// cannot be had is told, and nothing is written then.
bool write_register(std::string_view cpf, const dbf::RowWrite& row) {
  dbf::Table* master = open_master();
  if (!master) return false;
  if (TRIM(master->get("CPF").as_text()) != TRIM(cpf)) {
    master->set_order(1);
    if (!seek_found(*master, Value(std::string(cpf)))) return false;
  }
  if (sys::Status locked = lock_row_quietly(5); !locked) {
    inform(locked.message());
    return false;
  }
  const bool written = master->write(row, dbf::Commit::now);
  if (!written) inform(cp850_to_cp1252(master->error().message));
  master->unlock();
  return written;
}

// The notes of the companion: into the declaration's working copy (store 1) or the
// folder's notes table (store 2), as personal notes (NOTAS, the field the notes grid and
// the e-mail of pending items read; CODERR 0). A note the taxpayer has already is not
// added again, so a second search adds nothing.
class NoteSink {
 public:
  NoteSink(std::string cpf, int store) : cpf_(std::move(cpf)), store_(store) {}
  bool open() {
    if (store_ == 1) {
      Declaration* d = open_declaration();
      table_ = d ? d->copy(table::findings) : nullptr;
      if (table_) remember_existing();
      return table_ != nullptr;
    }
    if (!ABERTURA(table::findings)) return false;
    table_ = work_areas().current();
    area_ = work_areas().selected();
    remember_existing();
    return true;
  }
  void add(const std::string& text) {
    if (!table_) return;
    const std::string note = PADR(LEFT(text, 75), 75);
    if (has(note)) return;
    const dbf::RowWrite row{{"CPF", Value(cpf_)}, {"NOTAS", Value(note)}, {"CODERR", Value(0)}};
    if (store_ == 1) {
      if (!table_->append_blank() || !table_->write(row) || !table_->commit())
        inform(cp850_to_cp1252(table_->error().message));
      return;
    }
    work_areas().select(area_);
    if (sys::Status added = append_row_quietly(5, row); !added) inform(added.message());
    table_->unlock();
  }
  ~NoteSink() {
    if (store_ == 2 && area_ != 0) work_areas().close(area_);
  }

 private:
  // The notes the taxpayer had before this search (the copy holds only his rows; the
  // folder's table is looked up by his CPF): a search that finds them again adds none,
  // while the pieces of one long message are all written.
  void remember_existing() {
    if (store_ == 1) {
      for (std::int64_t r = 1; r <= table_->record_count(); ++r) {
        table_->go_to(r);
        if (!table_->deleted()) existing_.insert(table_->get("NOTAS").as_text());
      }
      return;
    }
    table_->set_order(1);
    if (!seek_found(*table_, Value(cpf_))) return;
    for (; !table_->eof() && TRIM(table_->get("CPF").as_text()) == cpf_; table_->skip(1))
      if (!table_->deleted()) existing_.insert(table_->get("NOTAS").as_text());
  }
  bool has(const std::string& note) const { return existing_.count(note) != 0; }

  std::string cpf_;
  int store_;
  dbf::Table* table_ = nullptr;
  int area_ = 0;
  std::set<std::string> existing_;
};

}  // namespace

std::string transmitted_folder(std::string_view program_folder, std::string_view year) {
  const std::string path(program_folder);
  const std::size_t cut = UPPER(path).find("APLICACAO");
  std::string folder =
      (cut == std::string::npos ? std::string() : path.substr(0, cut)) + "TRANSMITIDAS";
  if (year.empty()) return folder;
  const std::size_t at = year_position(folder);
  if (at == std::string::npos) return {};
  return folder.replace(at, 4, std::string(year));
}

bool BUSCAREC(std::string_view cpf, int mode, int store) {
  const std::string program = TRIM(text_value(var::ROTAJAVA));
  if (program.empty()) return false;
  const int previous = work_areas().selected();
  const std::string folder =
      transmitted_folder(program, mode == 2 ? "20" + text_value(var::CANOANTES) : std::string());
  if (folder.empty() || TRIM(program).empty()) {
    inform(MessageText(
        {cp1252("Na pasta ") + program + cp1252(" não existe nenhuma declaração transmitida!"),
         cp1252("Confira a pasta local do programa da Receita!")}));
    return false;
  }
  // The setting is a folder as the system writes it: the files are looked for on disk.
  const std::string file = transmitted_file(native_path(folder), cpf);
  if (file.empty()) return false;
  const std::string name = fs::path(file).filename().string();
  // Only the header is read of the declaration itself.
  // Only a regular file is read (a FIFO at the name would never end the read).
  const sys::Result<std::string> head = sys::read_file(file, 4096);
  std::istringstream in(head ? head.value() : std::string());
  std::string header;
  if (!head) {
    inform(head.message());
    return false;
  }
  if (!std::getline(in, header) || header.empty()) return false;
  if (!header.empty() && header.back() == '\r') header.pop_back();
  header = PADR(header, 213);
  // The receipt before last is a working value only: the master has no field for it.
  dbf::RowWrite receipts(dbf::RowWrite::Absent::pass_over);
  if (mode == 2) {
    receipts.set("RECIBOATE", Value(SUBSTR(header, 102, 10)));
  } else {
    receipts.set("NRORECIBO", Value(SUBSTR(header, 21, 1) == "1"
                                        ? receipt_with_check_digits(SUBSTR(header, 124, 10))
                                        : SPACE(12)));
    receipts.set("RECIBOATU", Value(receipt_with_check_digits(SUBSTR(header, 165, 10))));
    receipts.set("RECIBOANT", Value(receipt_with_check_digits(SUBSTR(header, 204, 10))));
  }
  for (const auto& it : receipts.items()) put_working(it.field, it.value);
  const bool written = store != 2 || write_register(cpf, receipts);
  work_areas().select(previous);
  if (!written) return false;
  if (mode == 2) return true;

  // The receipt companion, read whole first: a damaged one adds nothing.
  const fs::path companion =
      fs::path(file).replace_extension(fs::path(file).extension() == ".dec" ? ".rec" : ".REC");
  std::error_code look;
  if (!fs::exists(fs::symlink_status(companion, look))) return true;
  auto read =
      read_authority_file(companion.string(), companion.filename().string(), FileForm::companion);
  if (!read) {
    inform(read.message());
    return true;
  }
  // The notes carry the taxpayer's CPF (the companion's "HC" names the same one); the
  // notes table is opened at the first notice.
  NoteSink notes(TRIM(cpf), store);
  bool notes_looked_up = false, notes_open = false;
  const auto notes_ready = [&] {
    if (!notes_looked_up) notes_open = notes.open();
    notes_looked_up = true;
    return notes_open;
  };
  const int exercise = int_value(var::NANOATUAL, 2000 + int_value(var::CANOATUAL));
  for (const AuthorityRecord& r : read.value()) {
    if (r.type == "RC") {
      put_working(var::DENTREGA, Value(make_date(static_cast<int>(r.number("YEAR")),
                                                 static_cast<int>(r.number("MONTH")),
                                                 static_cast<int>(r.number("DAY")))));
    } else if (r.type == "NC" && VAL(r.text("FINES")) > 0) {
      if (!notes_ready()) break;
      notes.add(
          "Existe multa de R$ " +
          ALLTRIM(TRANSFORM(Value(VAL(digits_of(r.text("AMOUNT"))) / 100), "@Ez 999,999,999.99")) +
          " datado de " + r.text("DAY") + "/" + r.text("MONTH") + "/" + r.text("YEAR") + " com " +
          r.text("LATE_MONTHS") + " meses de atraso");
    } else if (r.type == "VC") {
      if (!notes_ready()) break;
      const std::string pending = r.text("PENDING");
      for (int i = 1; i <= 5; ++i)
        if (pending[static_cast<std::size_t>(i - 1)] == '1')
          notes.add("Existe pendencia na declaracao de " + PADL(std::to_string(exercise - i), 10));
      const int count = static_cast<int>(r.number("NRETIF"));
      put_working(var::NRETIF, Value(count));
      put_working(var::RETIFICA, Value(count > 0 ? "S" : " "));
      const std::string day = r.text("DAY") + "/" + r.text("MONTH") + "/" + r.text("YEAR");
      if (r.text("DEBT") == "1") notes.add("Existe debito Pendente em " + day);
      if (r.text("REFUND") == "1")
        notes.add("Existe Saldo de Restituicao na Receita nao resgatado em " + day);
    } else if (r.type == "MC") {
      if (!notes_ready()) break;
      const std::string text = TRIM(r.text("TEXT"));
      for (std::size_t at = 0; at < text.size(); at += 75) notes.add(text.substr(at, 75));
    } else if (r.type == "TC") {
      break;
    }
  }
  work_areas().select(previous);
  return true;
}

namespace {

// One transmitted declaration's history row, or the fault that leaves it out.
sys::Result<dbf::RowWrite> history_row(const fs::path& path) {
  const std::string name = path.filename().string();
  // Only a regular file is read: a folder or FIFO at the name is refused by name.
  const sys::Result<std::string> bytes = sys::read_file(path.string());
  if (!bytes) return sys::Failure{name + cp1252(": Erro de leitura: ") + bytes.message()};
  std::istringstream in(bytes.value());
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 5 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (lines.empty() || lines[0].empty()) return sys::Failure{name + cp1252(": arquivo vazio")};
  const auto fault = [&](std::size_t at, std::string_view type, const std::string& why) {
    return sys::Failure{cp1252("Arquivo ") + name + cp1252(", linha ") + std::to_string(at + 1) +
                        cp1252(", registro ") + std::string(type) + ", " + why};
  };
  const std::string base_year = SUBSTR(lines[0], 9, 4);
  auto header = read_record(lines[0], *history_layout(base_year == "2020" ? "HD2020" : "HD"));
  if (!header) return fault(0, LEFT(lines[0], 2), header.message());
  // Every field starts empty: what a file does not give is not taken from the one before.
  dbf::RowWrite row;
  for (const char* f : {"TOTIMPOS", "BASECALC", "ABATIMEN", "ALIQEFET", "BENSANA", "BENSBASE",
                        "DIVANA", "DIVBASE", "VALIRPF"})
    row.set(f, Value(0.0));
  for (const char* f : {"CPF", "ANOBASE", "NOMECONTR", "COMPLETA"})
    row.set(f, Value(header->text(f)));
  for (const char* f : {"RESULTAD", "TOTRTRIB", "TOTRISEN", "TOTRTRIE", "TOTPAGTO"})
    row.set(f, header->get(f));
  // The tax computation follows the optional identification (16) and totals (17): the
  // older layout (18), or the newer (20) after its 19.
  std::size_t at = 1;
  if (at < lines.size() && LEFT(lines[at], 2) == "16") ++at;
  if (at < lines.size() && LEFT(lines[at], 2) == "17") ++at;
  if (at < lines.size() && LEFT(lines[at], 2) == "19") ++at;
  const std::string type = at < lines.size() ? LEFT(lines[at], 2) : std::string();
  if (type != "18" && type != "20") return row;
  auto tax = read_record(lines[at], *history_layout(type));
  if (!tax) return fault(at, type, tax.message());
  double total = 0;
  for (const char* f : {"TAX1", "TAX2", "TAX3", "TAX4", "TAX5"}) total += tax->number(f);
  row.set("TOTIMPOS", Value(ROUND(total, 2)));
  for (const char* f : {"ABATIMEN", "BASECALC", "BENSANA", "BENSBASE", "DIVANA", "DIVBASE"})
    row.set(f, tax->get(f));
  const int result = static_cast<int>(header->number("RESULTAD"));
  row.set("VALIRPF", Value(result == 2  ? -tax->number("TO_PAY")
                           : result > 0 ? tax->number("REFUND")
                                        : 0.0));
  row.set("ALIQEFET",
          Value(VAL(base_year) <= 2017 ? 0.0 : ROUND(tax->number("ALIQEFET") / 1000, 2)));
  return row;
}

}  // namespace

std::optional<int> BUSCAESTA(std::string_view year) {
  const std::string program = TRIM(text_value(var::ROTAJAVA));
  const MessageText none{
      cp1252("Na pasta ") + program + cp1252(" não existe nenhuma declaração transmitida!"),
      cp1252("Confira a pasta local do programa da Receita!")};
  const std::string folder = program.empty() ? std::string() : transmitted_folder(program, year);
  if (folder.empty()) {
    error_box(none);
    return std::nullopt;
  }
  // The files in the order of their names, walked from the last.
  std::vector<fs::path> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(native_path(folder), ec))
    if (UPPER(e.path().extension().string()) == ".DEC" && fs::is_regular_file(e.symlink_status(ec)))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  if (files.empty()) error_box(none);
  const int previous = work_areas().selected();
  std::vector<std::string> passed_over;
  int stored = 0;
  {
    CatalogueTable table(80);
    if (!table) return std::nullopt;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
      auto row = history_row(*it);
      if (!row) {
        passed_over.push_back(row.message());
        continue;
      }
      const std::string key = item_text(*row, "CPF") + item_text(*row, "ANOBASE");
      table.select();
      table->set_order(1);
      sys::Status ready =
          seek_found(*table, Value(key)) ? lock_row_quietly(5) : append_row_quietly(5);
      if (ready && !table->write(*row, dbf::Commit::now))
        ready = sys::Failure{cp850_to_cp1252(table->error().message)};
      table->unlock();
      if (!ready) {
        passed_over.push_back(it->filename().string() + ": " + ready.message());
        continue;
      }
      ++stored;
    }
  }
  work_areas().select(previous);
  std::vector<std::string> closing = {cp1252("Buscado dados de ") +
                                      PADL(std::to_string(stored), 4) +
                                      cp1252(" contribuintes do anobase ") + std::string(year)};
  // Each file passed over in lines that fit the box.
  for (const std::string& n : passed_over)
    for (std::size_t at = 0; at < n.size();) {
      std::size_t end = std::min(n.size(), at + 70);
      if (end < n.size())
        if (const std::size_t space = n.rfind(' ', end); space != std::string::npos && space > at)
          end = space;
      closing.push_back(TRIM(n.substr(at, end - at)));
      at = end + (end < n.size() && n[end] == ' ' ? 1 : 0);
    }
  inform(MessageText(closing));
  return stored;
}

}  // namespace kv
