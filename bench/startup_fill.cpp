// Fills a data folder for the start-up benchmark: every year table (IMPnn24.DBF) gets
// the given number of taxpayer rows, written with all of its index bags attached (as the
// program writes them), and the terminal's folder list (DIRET00.DBF) one row per folder
// named on the standard input (folders that exist, so the start-up keeps them).
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "dbf/table.h"
#include "rt/date.h"

namespace {

using kv::Value;
using kv::dbf::Table;

std::unique_ptr<Table> open_exclusive(const std::string& path) {
  kv::dbf::Error error;
  auto t = Table::open(path, kv::dbf::Mode::exclusive, error);
  if (!t) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message.c_str());
  return t;
}

bool attach_bags(Table& t, const std::filesystem::path& table) {
  const std::string stem = table.stem().string();
  for (const char* suffix : {"", "B", "C"}) {
    auto bag = table.parent_path() / (stem + suffix + ".cdx");
    if (std::filesystem::exists(bag) && !t.attach_bag(bag.string())) {
      std::fprintf(stderr, "%s: %s\n", bag.c_str(), t.error().message.c_str());
      return false;
    }
  }
  return true;
}

// A value of the field for taxpayer i: the CPF field gets a distinct number, other
// fields something of their type that fits.
Value value_for(const kv::dbf::Field& f, int i) {
  switch (f.type) {
    case 'N': return Value(static_cast<double>(i % 7));
    case 'D': return Value(kv::make_date(2023, 1 + i % 12, 1 + i % 28));
    case 'L': return Value(i % 2 == 0);
    case 'M': return Value(std::string());
    default: {
      if (f.name == "CPF") {
        char cpf[16];
        std::snprintf(cpf, sizeof cpf, "%011d", 10000000 + i * 37);
        return Value(std::string(cpf));
      }
      std::string text = "CONTRIBUINTE " + std::to_string(i);
      text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(f.width)));
      return Value(text);
    }
  }
}

bool fill_year_table(const std::filesystem::path& table, int rows) {
  auto t = open_exclusive(table.string());
  if (!t || !attach_bags(*t, table)) return false;
  for (int i = 0; i < rows; ++i) {
    if (!t->append_blank()) return false;
    for (int f = 0; f < t->field_count(); ++f)
      if (!t->put(f, value_for(t->field_info(f), i))) return false;
  }
  return t->commit();
}

bool fill_folder_list(const std::filesystem::path& table) {
  auto t = open_exclusive(table.string());
  if (!t || !attach_bags(*t, table)) return false;
  for (std::string folder; std::getline(std::cin, folder);) {
    if (!t->append_blank() || !t->put("DIRETOR", Value(folder)) || !t->put("SELEC", Value("N")))
      return false;
  }
  return t->commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: startup_fill <data folder> <rows per year table> < folders\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int rows = std::stoi(argv[2]);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 11 && name.rfind("IMP", 0) == 0 && name.ends_with("24.DBF") &&
        !fill_year_table(entry.path(), rows))
      return 1;
  }
  return fill_folder_list(folder / "DIRET00.DBF") ? 0 : 1;
}
