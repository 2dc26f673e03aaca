// The checks of a recovery: the marker's row read with the deleted rows shown, so that
// its word is told whatever it is; the copies' rows read for whose they are; the table
// engine's repair, run to look only, tells whether a copy's row count is what its file
// holds.
#include "storage/recovery.h"

#include <filesystem>
#include <set>

#include "dbf/table.h"
#include "rt/picture.h"
#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {

sys::Status check_recovery_copy(const std::string& native_path) {
  dbf::Error error;
  dbf::RepairReport report;
  if (!dbf::repair(native_path, error, &report, dbf::RepairMode::look)) return as_failure(error);
  if (report.rows_lost == 0 && report.rows_taken == 0) return {};
  const std::string name = std::filesystem::path(native_path).filename().string();
  const std::string found =
      report.rows_taken > 0
          ? std::to_string(report.rows_taken) + cp1252(" linha(s) além das contadas no cabeçalho")
          : cp1252("o cabeçalho conta ") + std::to_string(report.rows_lost) +
                cp1252(" linha(s) que o arquivo não tem");
  return sys::Failure{cp1252("A cópia de trabalho ") + name + cp1252(" está danificada (") + found +
                      cp1252("). A recuperação parou e nada foi gravado: as tabelas") +
                      cp1252(" da pasta ficam como estavam.")};
}

namespace {

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// Every row, the deleted ones too, of a table opened shared (nullptr after a failure).
std::unique_ptr<dbf::Table> open_all_rows(const std::string& path, dbf::Error& error) {
  static const dbf::Settings every_row{.hide_deleted = false};
  return dbf::Table::open(path, dbf::Mode::shared, error, &every_row);
}

std::string text_of(const dbf::Table& t, std::string_view field) {
  const Value v = t.get(field);
  return v.is_text() ? TRIM(v.as_text()) : std::string();
}

}  // namespace

sys::Status check_recovery_marker(const std::string& native_path, const std::string& cpf) {
  if (!exists(native_path)) return sys::Failure{cp1252("não foi encontrada")};
  dbf::Error error;
  auto marker = open_all_rows(native_path, error);
  if (!marker || marker->field_index("CPF") < 0)
    return sys::Failure{cp1252("não pode ser lida: ") +
                        (marker ? cp1252("falta o campo CPF") : as_failure(error).message)};
  if (!marker->go_to(1) || marker->eof()) return sys::Failure{cp1252("não tem linha")};
  if (marker->deleted()) return sys::Failure{cp1252("tem a linha apagada")};
  const std::string named = text_of(*marker, "CPF");
  if (named.empty()) return sys::Failure{cp1252("tem o CPF em branco")};
  if (named != TRIM(cpf))
    return sys::Failure{cp1252("é de outro CPF (") + TRANSFORM(Value(named), "@R 999.999.999-99") +
                        ")"};
  return {};
}

std::string copies_taxpayer(const std::vector<std::string>& native_paths) {
  std::set<std::string> found;
  for (const std::string& path : native_paths) {
    if (!exists(path)) continue;
    dbf::Error error;
    auto copy = dbf::Table::open(path, dbf::Mode::shared, error);
    if (!copy) return {};
    if (copy->field_index("CPF") < 0) continue;
    for (copy->go_top(); !copy->eof(); copy->skip(1))
      if (const std::string cpf = text_of(*copy, "CPF"); !cpf.empty()) found.insert(cpf);
  }
  return found.size() == 1 ? *found.begin() : std::string();
}

}  // namespace kv
