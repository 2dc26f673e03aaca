// Fixture folders of the year conversion's tests and benchmark: the previous edition's
// year tables and the sibling program's tables written with the table engine, row by row
// with the fields given (a table may be given an older structure without some fields).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "rt/number.h"
#include "rt/text.h"
#include "rt/value.h"
#include "storage/structures.h"
#include "storage/tables.h"

namespace kv::testing {

using FixtureRow = std::vector<std::pair<std::string, Value>>;

// A table of the folder: created with the fields at its first use, rows appended.
class FixtureTable {
 public:
  FixtureTable(const std::filesystem::path& file, std::vector<dbf::FieldDef> fields)
      : file_(file.string()), fields_(std::move(fields)) {}
  // Creates the file (empty) and opens it; false with the engine's message.
  bool open(std::string& message) {
    dbf::Error error;
    if (!std::filesystem::exists(file_) && !dbf::Table::create(file_, fields_, error)) {
      message = error.message;
      return false;
    }
    table_ = dbf::Table::open(file_, dbf::Mode::exclusive, error);
    if (!table_) message = error.message;
    return table_ != nullptr;
  }
  bool add(const FixtureRow& row) {
    dbf::RowWrite w(dbf::RowWrite::Absent::pass_over);
    for (const auto& [name, value] : row) {
      const int at = table_->field_index(name);
      if (at < 0) continue;
      const dbf::Field& f = table_->field_info(at);
      w.set(name, f.type == 'C' && value.is_text() ? Value(PADR(value.as_text(), f.width)) : value);
    }
    return table_->append([&] { return table_->write(w); });
  }
  void close() { table_.reset(); }

 private:
  std::string file_;
  std::vector<dbf::FieldDef> fields_;
  std::unique_ptr<dbf::Table> table_;
};

// The structure of year table n, without the fields named (an older edition's).
inline std::vector<dbf::FieldDef> year_fields(int n,
                                              std::initializer_list<std::string> without = {}) {
  std::vector<dbf::FieldDef> out;
  for (const dbf::FieldDef& f : table_structure(n)->fields) {
    bool dropped = false;
    for (const std::string& w : without) dropped = dropped || w == f.name;
    if (!dropped) out.push_back(f);
  }
  return out;
}

// The sibling program's tables: the fields this program reads of them.
inline std::vector<dbf::FieldDef> sibling_fields(int n) {
  std::vector<dbf::FieldDef> f;
  const auto add = [&f](const char* name, char type, int width, int decimals = 0) {
    f.push_back({name, type, width, decimals});
  };
  switch (n) {
    case 1:
      add("CPF", 'C', 11);
      add("CAL_AUTO", 'L', 1);
      add("TIPO_LANCA", 'N', 1);
      add("NOME_CONT", 'C', 50);
      add("CPFCNPJ_CO", 'C', 18);
      add("CRC_CONT", 'C', 15);
      add("EMAIL_CONT", 'C', 80);
      add("FONE_CONT", 'C', 11);
      break;
    case 2:
      f = year_fields(2);
      add("CPFBENF", 'C', 11);
      add("CDCONTA", 'C', 4);
      add("TIPODOC", 'N', 1);
      add("COD_CONTA", 'N', 3);
      add("NUM_DOC", 'C', 20);
      add("NROIMO", 'N', 2);
      for (const char* m : {"I1_413", "I1_513", "I1_613", "I1_713"}) add(m, 'N', 15, 2);
      break;
    case 9:
      f = year_fields(9);
      add("TIPO_LANCA", 'N', 1);
      break;
    case 10:
      add("CPF", 'C', 11);
      for (const char* v :
           {"I4_01", "I4_02", "I4_03", "I4_04", "I4_05", "I4_06", "I4_07", "I5_09", "I5_10"})
        add(v, 'N', 15, 2);
      add("OPTA", 'C', 1);
      // The monthly receipts and expenses carry the names of the rural result's.
      for (const dbf::FieldDef& d : table_structure(table::rural_result)->fields)
        if (d.name.size() == 7 && d.name.substr(0, 3) == "I3_") f.push_back(d);
      break;
    case 15:
      add("CPF", 'C', 11);
      add("I2_01", 'C', 60);
      add("I2_02", 'N', 9, 2);
      add("I2_03", 'C', 8);
      add("I2_04", 'N', 6, 2);
      add("I2_05", 'N', 1);
      add("I2_06", 'C', 55);
      add("I2_07", 'N', 2);
      add("CAEPF", 'C', 14);
      add("UF_IMR", 'C', 2);
      break;
    case 16:
      add("CPF", 'C', 11);
      add("MES", 'N', 2);
      for (const char* c : {"I2_1", "I2_2", "I2_3", "I2_4", "I2_5", "I2_6"}) add(c, 'N', 15, 2);
      break;
    case 17: f = year_fields(21); break;
    default: add("CPF", 'C', 11); break;
  }
  return f;
}

}  // namespace kv::testing
