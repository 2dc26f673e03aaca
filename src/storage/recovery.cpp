// The check of a recovery's working copies: the table engine's repair, run to look only,
// tells whether the copy's row count is what its file holds.
#include "storage/recovery.h"

#include <filesystem>

#include "dbf/table.h"
#include "rt/text.h"
#include "toolkit/messages.h"

namespace kv {

sys::Status check_recovery_copy(const std::string& native_path) {
  dbf::Error error;
  dbf::RepairReport report;
  if (!dbf::repair(native_path, error, &report, dbf::RepairMode::look))
    return as_failure(error);
  if (report.rows_lost == 0 && report.rows_taken == 0) return {};
  const std::string name = std::filesystem::path(native_path).filename().string();
  const std::string found =
      report.rows_taken > 0
          ? std::to_string(report.rows_taken) + cp1252(" linha(s) além das contadas no cabeçalho")
          : cp1252("o cabeçalho conta ") + std::to_string(report.rows_lost) +
                cp1252(" linha(s) que o arquivo não tem");
  return sys::Failure{cp1252("A cópia de trabalho ") + name + cp1252(" está danificada (") +
                      found + cp1252("). A recuperação parou e nada foi gravado: as tabelas") +
                      cp1252(" da pasta ficam como estavam.")};
}

}  // namespace kv
