// Writes the rows of an end-to-end test's fixture into a year table with the program's own
// table engine (the other tools cannot write tables with text fields wider than 255):
//   office_fixture <table file> <table number> FIELD=value ... [-- FIELD=value ...]
// Each "--" starts another row. The table is created from its structure when missing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "rt/date.h"
#include "rt/number.h"
#include "storage/structures.h"

int main(int argc, char** argv) {
  using namespace kv;
  if (argc < 3) {
    std::fprintf(stderr, "uso: office_fixture <tabela> <número> CAMPO=valor ... [-- ...]\n");
    return 2;
  }
  const std::string path = argv[1];
  const TableDef* def = table_structure(std::stoi(argv[2]));
  dbf::Error error;
  if (def == nullptr ||
      (!std::filesystem::exists(path) && !dbf::Table::create(path, def->fields, error))) {
    std::fprintf(stderr, "office_fixture: %s\n", error.message.c_str());
    return 1;
  }
  auto table = dbf::Table::open(path, dbf::Mode::exclusive, error);
  if (!table) {
    std::fprintf(stderr, "office_fixture: %s\n", error.message.c_str());
    return 1;
  }
  std::vector<std::vector<std::string>> rows(1);
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--")
      rows.emplace_back();
    else
      rows.back().push_back(argv[i]);
  }
  for (const auto& row : rows) {
    dbf::RowWrite write;
    for (const std::string& item : row) {
      const auto eq = item.find('=');
      const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
      const int at = table->field_index(name);
      if (at < 0) {
        std::fprintf(stderr, "office_fixture: campo %s\n", name.c_str());
        return 1;
      }
      const char type = table->field_info(at).type;
      write.set(name, type == 'N'   ? Value(VAL(value))
                      : type == 'D' ? Value(STOD(value))
                                    : Value(value));
    }
    if (!table->append([&] { return table->write(write); })) {
      std::fprintf(stderr, "office_fixture: %s\n", table->error().message.c_str());
      return 1;
    }
  }
  return table->commit() ? 0 : 1;
}
