// Build-time generator of the shipped code tables: reads each table's CSV (UTF-8, one
// header row of field names) from the data folder and writes the table as a DBF file into
// the output folder, with the structure the program reads. Texts go to the engine in the
// program's code page 850; the engine stores them in Windows-1252, as its header says.
//   mkshipped <data folder> <output folder>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "rt/date.h"
#include "rt/text.h"
#include "storage/structures.h"

namespace {

using Record = std::vector<std::string>;

// RFC 4180 records: fields separated by commas, quoted fields may hold commas, line breaks
// and doubled quotes. Returns false with the line number of a malformed record.
bool parse_csv(const std::string& text, std::vector<Record>& records, int& bad_line) {
  // Only completed records are moved into records, so empty text succeeds with none, and the
  // caller has to check for that before it reads the header.
  Record record;
  std::string field;
  bool quoted = false;
  // Set by the first character or by an opening quote. It tells a quoted empty field from no field
  // at all, which matters at the end of the text, and it stops a quote from opening in the middle
  // of a field.
  bool field_started = false;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote stands for one quote and the second is skipped: "a""b" in quotes yields
      // a"b. This test has to come before the closing one, or the first of the pair would end the
      // field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // Line breaks inside quotes belong to the field but still count, so that later errors
        // carry the line of the file and not the number of the record.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"' && !field_started) {
      quoted = true;
      field_started = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      // A moved-from string has an unspecified content, so it is cleared before the next field is
      // gathered in it.
      field.clear();
      field_started = false;
    } else if (c == '\n' || c == '\r') {
      // CR LF is one break; taking the LF by itself would add an empty record and count the line
      // twice.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      record.push_back(std::move(field));
      records.push_back(std::move(record));
      record.clear();
      field.clear();
      field_started = false;
      ++line;
    } else if (c == '"') {
      bad_line = line;
      return false;
    } else {
      field += c;
      field_started = true;
    }
  }
  if (quoted) {
    bad_line = line;
    return false;
  }
  // The last record may lack its line break. After a final break both conditions are false and no
  // extra record appears, while a text ending in "a," still gets its empty second field.
  if (field_started || !record.empty()) {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return true;
}

// Changes only the ASCII letters, whatever the locale; other bytes pass through as they are.
std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The value of a CSV cell for a field of the given type.
bool to_value(const kv::dbf::FieldDef& f, const std::string& cell, kv::Value& value,
              std::string& problem) {
  // On success value is set and problem stays empty; each refusal here sets problem, which the
  // caller relies on to tell it from a refusal by the engine.
  switch (f.type) {
    case 'C':
    case 'M': {
      std::string text = kv::cp850(cell);
      // A '?' that the cell did not have is taken as the mark of a character lost in the
      // conversion.
      if (text.find('?') != std::string::npos && cell.find('?') == std::string::npos) {
        problem = "caractere sem equivalente no código de página 850";
        return false;
      }
      // The width is compared after the conversion, in bytes of the code page: "ção" takes five
      // bytes in UTF-8 but three here. Memo texts have no such limit.
      if (f.type == 'C' && static_cast<int>(text.size()) > f.width) {
        problem = "texto maior que o campo (" + std::to_string(text.size()) + " > " +
                  std::to_string(f.width) + ")";
        return false;
      }
      value = kv::Value(std::move(text));
      return true;
    }
    case 'N': {
      double n = 0;
      // An empty cell counts as zero. Otherwise the whole cell must be a number with a decimal
      // point, whatever the locale: "12.5" passes, while "12,5" stops at the comma and is refused.
      if (!cell.empty()) {
        const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), n);
        if (ec != std::errc() || end != cell.data() + cell.size()) {
          problem = "número inválido";
          return false;
        }
      }
      value = kv::Value(n);
      return true;
    }
    case 'D': {
      const kv::Date d = kv::STOD(cell);
      // An empty date is accepted only from an empty cell; from any other text it means that the
      // text was not a date.
      if (!cell.empty() && d.empty()) {
        problem = "data inválida (esperado aaaammdd)";
        return false;
      }
      value = kv::Value(d);
      return true;
    }
    // Anything but these three capital letters, an empty cell included, is stored as false.
    case 'L': value = kv::Value(cell == "T" || cell == "S" || cell == "Y"); return true;
    default: problem = "tipo de campo desconhecido"; return false;
  }
}

bool build_table(const kv::TableDef& table, const std::filesystem::path& data,
                 const std::filesystem::path& out) {
  // File names are built in fixed case, lower for the CSV and upper for the DBF, which matters
  // where the file system tells them apart.
  const auto csv_path = data / (lower_ascii(table.stem) + ".csv");
  const std::string where = csv_path.string();
  // Binary mode hands the line breaks to the parser untouched.
  std::ifstream in(csv_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mkshipped: %s não existe\n", where.c_str());
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::vector<Record> records;
  int bad_line = 0;
  if (!parse_csv(buffer.str(), records, bad_line)) {
    std::fprintf(stderr, "mkshipped: %s, linha %d: aspas sem fechamento\n", where.c_str(),
                 bad_line);
    return false;
  }
  if (records.empty()) {
    std::fprintf(stderr, "mkshipped: %s sem linha de cabeçalho\n", where.c_str());
    return false;
  }
  // The header names the fields; every one must exist in the table's structure.
  std::vector<int> position;
  // position[c] is the structure index of CSV column c, so the columns may come in any order, and
  // a field the header leaves out keeps what append_blank gives it. This runs before the table is
  // created, so a wrong header stops the build before the target is touched.
  for (const auto& name : records.front()) {
    const int p = kv::field_position(table, name);
    if (p < 0) {
      std::fprintf(stderr, "mkshipped: %s: o campo %s não existe em %s\n", where.c_str(),
                   name.c_str(), std::string(table.stem).c_str());
      return false;
    }
    position.push_back(p);
  }

  const std::string target = (out / (upper_ascii(table.stem) + ".DBF")).string();
  kv::dbf::Error error;
  if (!kv::dbf::Table::create(target, table.fields, error)) {
    std::fprintf(stderr, "mkshipped: %s: %s\n", target.c_str(),
                 kv::utf8_from_cp850(error.message).c_str());
    return false;
  }
  auto t = kv::dbf::Table::open(target, kv::dbf::Mode::exclusive, error);
  if (!t) {
    std::fprintf(stderr, "mkshipped: %s: %s\n", target.c_str(),
                 kv::utf8_from_cp850(error.message).c_str());
    return false;
  }
  // Record 0 is the header, so r in the messages counts from the first row after it, blank lines
  // included.
  for (std::size_t r = 1; r < records.size(); ++r) {
    const Record& rec = records[r];
    if (rec.size() == 1 && rec[0].empty()) continue;  // blank line
    // The loop below uses the column number to index position, so a longer row would read past its
    // end and a shorter one would leave fields unfilled.
    if (rec.size() != position.size()) {
      std::fprintf(stderr, "mkshipped: %s, registro %zu: %zu colunas, o cabeçalho tem %zu\n",
                   where.c_str(), r, rec.size(), position.size());
      return false;
    }
    if (!t->append_blank()) {
      std::fprintf(stderr, "mkshipped: %s: %s\n", target.c_str(),
                   kv::utf8_from_cp850(t->error().message).c_str());
      return false;
    }
    for (std::size_t c = 0; c < rec.size(); ++c) {
      const auto& field = table.fields[position[c]];
      kv::Value value;
      std::string problem;
      if (!to_value(field, rec[c], value, problem) || !t->put(position[c], value)) {
        // An empty problem means that the conversion succeeded and put refused the value, so the
        // reason comes from the engine.
        if (problem.empty()) problem = kv::utf8_from_cp850(t->error().message);
        std::fprintf(stderr, "mkshipped: %s, registro %zu, campo %s: %s\n", where.c_str(), r,
                     std::string(field.name).c_str(), problem.c_str());
        return false;
      }
    }
  }
  if (!t->commit()) {
    std::fprintf(stderr, "mkshipped: %s: %s\n", target.c_str(),
                 kv::utf8_from_cp850(t->error().message).c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: mkshipped <pasta dos CSV> <pasta de saída>\n");
    return 2;
  }
  const std::filesystem::path data = argv[1];
  const std::filesystem::path out = argv[2];
  std::error_code ec;
  // With an error code the call reports failure without throwing; a folder that already exists is
  // no error.
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "mkshipped: não foi possível criar %s: %s\n", out.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  bool ok = true;
  // build_table stands to the left of && so that it runs even after a failure: one run reports the
  // problems of all the tables, and ok stays false once one has failed.
  for (const auto& table : kv::shipped_tables()) ok = build_table(table, data, out) && ok;
  // The consistency-check messages are a created table whose rows come with the program.
  ok = build_table(*kv::table_structure(54), data, out) && ok;
  // The exit status is 1 if at least one table failed, apart from the 2 of a wrong command line,
  // so a build step can stop on it.
  return ok ? 0 : 1;
}
