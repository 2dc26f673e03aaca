// One taxpayer open on two terminals: the prints of his rows (a hash of each row's values,
// the rows' hashes sorted so that their order does not count), the note of the terminal
// that saved him last and the prints kept beside the working copies. The copy-out
// (copies.cpp) compares the prints at each save.
#include "workspace/sharing.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "dbf/row_write.h"
#include "dbf/table.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/tables.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/paths.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

// FNV-1a, 64 bits: the same print on every terminal and in every run.
class Hash {
 public:
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      value_ ^= c;
      value_ *= 1099511628211ull;
    }
  }
  void add(std::uint64_t n) { add(std::string_view(reinterpret_cast<const char*>(&n), sizeof n)); }
  // Never 0, which stands for a print not known.
  std::uint64_t value() const { return value_ == 0 ? 1 : value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

// A field's value as its column holds it: text without its trailing blanks, a number at
// the column's decimals, a date as yyyymmdd. A value about to be written and the same
// value read back from the table give the same text.
std::string field_text(const dbf::Field& f, const Value& v) {
  switch (f.type) {
    case 'N':
    case 'F': {
      if (!v.is_number()) return {};
      char out[64];
      // Adding 0 turns a negative zero into the zero every other terminal writes.
      std::snprintf(out, sizeof out, "%.*f", f.decimals, ROUND(v.as_number(), f.decimals) + 0.0);
      return out;
    }
    case 'D': return v.is_date() ? DTOS(v.as_date()) : std::string();
    case 'L': return v.is_logical() && v.as_logical() ? "T" : "F";
    default: {
      if (!v.is_text()) return {};
      std::string text = v.as_text();
      text.erase(text.find_last_not_of(' ') + 1);
      return text;
    }
  }
}

std::uint64_t row_hash(const dbf::Table& table) {
  Hash h;
  const std::vector<dbf::Field>& fields = table.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    h.add(fields[i].name);
    h.add(std::string_view("\x1f", 1));
    h.add(field_text(fields[i], table.field(static_cast<int>(i))));
    h.add(std::string_view("\x1e", 1));
  }
  return h.value();
}

std::uint64_t set_print(std::vector<std::uint64_t> rows) {
  std::sort(rows.begin(), rows.end());
  Hash h;
  h.add(static_cast<std::uint64_t>(rows.size()));
  for (std::uint64_t r : rows) h.add(r);
  return h.value();
}

bool of_taxpayer(const dbf::Table& table, int cpf_field, const std::string& cpf) {
  const Value v = table.field(cpf_field);
  return v.is_text() && v.as_text() == cpf;
}

// Every terminal writes these into the master row whatever the user did.
bool left_out_of_master(std::string_view name) {
  for (std::string_view f :
       {"NUSUAT", "TEM_USO", "TAM_USO", "NOMEAG", "DATAFIM", "HORAFIM", "ORDEM"})
    if (name == f) return true;
  return false;
}

std::uint64_t field_print(const dbf::Field& f, const Value& v) {
  Hash h;
  h.add(field_text(f, v));
  return h.value();
}

std::string linux_file(const std::string& system_name) {
  return sys::resolve_case(native_path(system_name));
}

std::string saver_file(const std::string& cpf) {
  return linux_file(catalogue_file(table::taxpayer_register) + "_" + TRIM(cpf) + ".ULT");
}

std::string prints_file() {
  return linux_file(text_value(var::LOCTRAB) + "TMP_ORIG" + text_value(var::NUSU) + ".TXT");
}

// A note of this program written whole in one rename, forced as `flush` says; a note not
// written is left as it was (the callers' saves stand without it).
void write_note(const std::string& file, std::string_view text, sys::ReplacingFile::Flush flush) {
  sys::Result<sys::ReplacingFile> note = sys::ReplacingFile::begin(file);
  if (!note) return;
  // The commit reports a write that failed, and leaves the note as it was.
  static_cast<void>(note.value().write(text));
  static_cast<void>(note.value().commit(flush));
}

// A note of this program read whole, only as a regular file: nothing (no note) when it is
// missing or anything else stands at its name (a FIFO would never end the read).
std::istringstream note_text(const std::string& file) {
  sys::Result<std::string> read = sys::read_file(file, 1u << 20);
  return std::istringstream(read ? std::move(read).value() : std::string());
}

// A table number of a note; 0, which no table has, for anything else.
int table_number(const std::string& text) {
  int n = 0;
  return std::sscanf(text.c_str(), "%d", &n) == 1 ? n : 0;
}

std::string table_name(int table) { return "IMP" + STRZERO(table, 2) + text_value(var::CANOATUAL); }

std::string table_list(const std::vector<int>& tables) {
  std::string out;
  for (int n : tables) out += (out.empty() ? "" : ", ") + table_name(n);
  return out;
}

}  // namespace

std::uint64_t rows_print(dbf::Table& table, const std::string& cpf, bool every_row) {
  const int field = table.field_index("CPF");
  std::vector<std::uint64_t> rows;
  if (every_row) {
    const std::int64_t here = table.recno();
    const std::int64_t count = table.record_count();
    for (std::int64_t r = 1; r <= count; ++r)
      if (table.go_to(r) && !table.eof() && !table.deleted() && of_taxpayer(table, field, cpf))
        rows.push_back(row_hash(table));
    table.go_to(here);
  } else if (table.seek(Value(cpf), false)) {
    for (; !table.eof() && of_taxpayer(table, field, cpf); table.skip(1))
      if (!table.deleted()) rows.push_back(row_hash(table));
  }
  return set_print(std::move(rows));
}

FieldPrints master_prints(const dbf::Table& master) {
  FieldPrints prints;
  const std::vector<dbf::Field>& fields = master.fields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!left_out_of_master(fields[i].name))
      prints[fields[i].name] = field_print(fields[i], master.field(static_cast<int>(i)));
  return prints;
}

MasterMerge merge_master(const dbf::Table& master, const dbf::RowWrite& mine,
                         const FieldPrints& base) {
  // The write's last value of each field, as Table::write applies them in order.
  std::map<std::string, Value> values;
  for (const dbf::RowWrite::Item& item : mine.items()) values[UPPER(item.field)] = item.value;
  MasterMerge merged;
  const std::vector<dbf::Field>& fields = master.fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const dbf::Field& f = fields[i];
    const auto value = values.find(f.name);
    if (value == values.end()) continue;
    const auto known = base.find(f.name);
    if (known != base.end()) {
      const std::uint64_t now = field_print(f, master.field(static_cast<int>(i)));
      const std::uint64_t ours = field_print(f, value->second);
      if (now != known->second && now != ours) {
        (ours == known->second ? merged.kept : merged.refused) = true;
        merged.left.push_back(f.name);
        continue;
      }
    }
    merged.row.set(f.name, value->second);
  }
  return merged;
}

FieldPrints next_prints(const dbf::Table& master, const MasterMerge& merged,
                        const FieldPrints& base) {
  FieldPrints prints = master_prints(master);
  for (const std::string& field : merged.left) {
    const auto known = base.find(field);
    if (known != base.end()) prints[field] = known->second;
  }
  return prints;
}

std::string last_saver(const std::string& cpf) {
  std::istringstream in = note_text(saver_file(cpf));
  std::string terminal;
  if (!std::getline(in, terminal)) return {};
  return TRIM(terminal);
}

void note_saver(const std::string& cpf) {
  // Only a message names the terminal from the note: a note not written leaves the name
  // out of it, and the save itself stands. So it is not forced to the disk: after a power
  // cut it may name the terminal that saved before, or nobody.
  write_note(saver_file(cpf), PADR(text_value(var::NUSU), 2) + "\n",
             sys::ReplacingFile::Flush::unforced);
}

std::vector<std::string> other_saves_message(const OtherSaves& found, const std::string& saver) {
  std::vector<std::string> lines;
  lines.push_back(saver.empty() || saver == TRIM(text_value(var::NUSU))
                      ? cp1252("Outro terminal salvou este contribuinte depois que ele foi "
                               "aberto aqui.")
                      : cp1252("O terminal ") + saver +
                            cp1252(" salvou este contribuinte depois que ele foi aberto aqui."));
  if (!found.kept.empty())
    lines.push_back(cp1252("Ficaram as linhas que ele salvou em ") + table_list(found.kept) +
                    cp1252(", em que nada foi alterado aqui."));
  if (!found.refused.empty()) {
    lines.push_back(cp1252("Para não apagar o que ele salvou, não foram gravadas as alterações "
                           "feitas aqui em ") +
                    table_list(found.refused) + ".");
    lines.push_back(
        cp1252("Elas continuam nas cópias deste terminal: F4 na seleção de "
               "contribuintes as traz de volta, enquanto outra declaração não for "
               "aberta neste terminal."));
  }
  return lines;
}

void keep_prints(const Declaration& d) {
  std::ostringstream out;
  out << PADR(d.text("CPF"), 11) << '\n';
  for (const auto& [table, print] : d.folder_prints()) out << "T " << table << ' ' << print << '\n';
  for (const auto& [field, print] : d.master_prints()) out << "F " << field << ' ' << print << '\n';
  // Without the file a recovery of these copies compares nothing, as before any print:
  // the declaration itself is not at stake. Its data is forced, its folder is not: after a
  // power cut the name holds these prints or those kept before.
  write_note(prints_file(), out.str(), sys::ReplacingFile::Flush::data_first);
}

std::map<int, std::uint64_t> kept_table_prints(const std::string& cpf) {
  std::map<int, std::uint64_t> prints;
  std::istringstream in = note_text(prints_file());
  std::string named;
  if (!std::getline(in, named) || named != PADR(cpf, 11)) return prints;
  std::string kind, name;
  std::uint64_t print = 0;
  while (in >> kind >> name >> print)
    if (kind == "T") prints[table_number(name)] = print;
  return prints;
}

void read_prints(Declaration& d) {
  d.forget_folder_prints();
  std::istringstream in = note_text(prints_file());
  std::string cpf;
  if (!std::getline(in, cpf) || cpf != PADR(d.text("CPF"), 11)) return;
  FieldPrints master;
  std::string kind, name;
  std::uint64_t print = 0;
  while (in >> kind >> name >> print) {
    if (kind == "T")
      d.set_folder_print(table_number(name), print);
    else
      master[name] = print;
  }
  d.set_master_prints(std::move(master));
}

}  // namespace kv
