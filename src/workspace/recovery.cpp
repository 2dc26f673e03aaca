// The look at this terminal's working copies before a recovery is offered: whose rows
// they hold, and the prints of the folder's rows against the copies' and against those
// kept at the last save, which tell the tables a save cut short wrote from those it did
// not reach.
#include "workspace/recovery.h"

#include <filesystem>
#include <map>

#include "dbf/table.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/recovery.h"
#include "sys/path.h"
#include "toolkit/paths.h"
#include "workspace/declaration.h"
#include "workspace/sharing.h"

namespace kv {
namespace {

std::string dbf_file(const std::string& system_name) {
  return sys::resolve_case(native_path(system_name + ".DBF"));
}

// The print of the taxpayer's rows in a table read shared, every row visited; 0 when it
// cannot be opened (another terminal holds it, or it is missing).
std::uint64_t print_of(const std::string& path, const std::string& cpf) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return 0;
  dbf::Error error;
  auto table = dbf::Table::open(path, dbf::Mode::shared, error);
  if (!table || table->field_index("CPF") < 0) return 0;
  return rows_print(*table, cpf, true);
}

}  // namespace

std::vector<std::string> year_copy_paths() {
  std::vector<std::string> paths;
  for (int n = table::first_year_table; n <= table::last_year_table; ++n)
    if (has_working_copy(n) && n != 9) paths.push_back(dbf_file(copy_file(n)));
  return paths;
}

bool copies_are_of(const std::string& cpf) {
  return !TRIM(cpf).empty() && copies_taxpayer(year_copy_paths()) == TRIM(cpf);
}

bool forget_copies_of(const std::string& cpf) {
  const std::string marker = dbf_file(copy_file(table::taxpayer_register));
  if (TRIM(cpf).empty() || (!check_recovery_marker(marker, cpf) && !copies_are_of(cpf)))
    return true;
  std::vector<std::string> paths = year_copy_paths();
  paths.push_back(marker);
  bool ok = true;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    dbf::Error error;
    auto copy = dbf::Table::open(path, dbf::Mode::exclusive, error);
    ok = copy && copy->zap() && ok;
  }
  return ok;
}

CutSave cut_save_of(const std::string& cpf) {
  CutSave cut;
  const std::string his = PADR(cpf, 11);
  const std::map<int, std::uint64_t> kept = kept_table_prints(his);
  if (kept.empty()) return cut;
  for (const auto& [n, before] : kept) {
    if (n == 9 || !has_working_copy(n)) continue;
    const std::uint64_t folder = print_of(dbf_file(catalogue_file(folder_area(n))), his);
    const std::uint64_t copy = print_of(dbf_file(copy_file(n)), his);
    if (folder == 0 || copy == 0) continue;
    if (folder != before && folder == copy)
      cut.written.push_back(n);
    else if (folder != copy)
      cut.pending.push_back(n);
  }
  return cut;
}

std::string tables_text(const std::vector<int>& tables) {
  std::string out;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i > 0) out += i + 1 == tables.size() ? " e " : ", ";
    out += "IMP" + STRZERO(tables[i], 2) + text_value(var::CANOATUAL);
  }
  return out;
}

}  // namespace kv
