// Table structures: the one definition of every table the program creates when it is
// missing (the 21 year tables and the program-folder tables), the structures of the code
// tables that come with the installation, and the seed rows and default records written
// into a new table or for a new terminal. Pure data; the catalogue applies it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dbf/types.h"

namespace kv {

// A table's structure: its fields in file order (names upper case as in the file header;
// character fields may be wider than 255). stem is the file name without folder, year or terminal digits and
// extension: "IMP09" (file IMP09 + year), "DIRET" (file DIRET + terminal), "CONFIG".
struct TableDef {
  int number;
  std::string_view stem;
  std::span<const dbf::FieldDef> fields;
};

// CRIA's definition for a catalogue number: 1-21 the year tables, 22-41 the structure of
// year table n - 20 (working copies; 41 is year table 21), 42 and above the created
// program-folder tables. nullptr for shipped tables and numbers without a table.
const TableDef* table_structure(int number);
// The same by file stem, case-insensitive ("imp09", "LisErro"); nullptr when unknown.
const TableDef* table_structure(std::string_view stem);
// Every created table, year tables first, in catalogue order.
std::span<const TableDef> created_tables();

// Code tables that come with the installation (the build writes them from data/*.csv).
// CRIA never creates them: a missing one is a failure of the opening.
std::span<const TableDef> shipped_tables();
const TableDef* shipped_structure(std::string_view stem);
// The files the build writes into its "shipped" folder (${CMAKE_BINARY_DIR}/shipped):
// STEM.DBF of every shipped table (and STEM.DBT when it has a memo field), plus
// LISERRO.DBF, the consistency-check messages, a created table whose rows come with the
// program. A fresh program folder gets the ones it lacks copied from there.
std::vector<std::string> shipped_files();

// Bytes of one row, the deletion flag included.
int record_length(const TableDef& table);
// Position (0-based) of a field in a table, -1 when absent; case-insensitive.
int field_position(const TableDef& table, std::string_view name);

// A value to write into a field of a new row: text for C and M fields, text "yyyymmdd" for
// D fields, number for N fields, logical for L fields.
struct SeedValue {
  std::string_view field;
  std::variant<std::string, double, bool> value;
};
using SeedRow = std::vector<SeedValue>;

// What the defaults of a new row depend on; folder values are written as given.
// install_base and authority_base are the settings that stand for the
// Windows folders "C:\KV20" and "C:\ARQUIVOS DE PROGRAMAS RFB\IRPF20" (the two-digit year
// follows them).
struct SeedContext {
  std::string year = "24";           // CANOATUAL
  std::string previous_year = "23";  // the year before
  std::string terminal;              // NUSU, two digits
  std::string program_folder;        // ARQDEF
  std::string environment_folder;    // folder named by the environment at start-up
  std::string today;                 // yyyymmdd
  std::string install_base;
  std::string authority_base;
  char separator = '/';
};

// Rows written into a table when it is created: DEFINE (43) one row with the quota due
// dates of the exercise year, ALTCOIN (91) 16 names, STBCOIN (92) 11 names; empty for
// every other number.
std::vector<SeedRow> seed_rows(int number, const SeedContext& context);
// The coin names ALTCOIN (91) and STBCOIN (92) are created with, in their order and whole
// (the tables keep the first 26 characters of a name).
std::span<const std::string_view> altcoin_names();
std::span<const std::string_view> stablecoin_names();
// The configuration row (CONFIG, 42) of a terminal that starts for the first time.
SeedRow configuration_defaults(const SeedContext& context);
// The colour row (CORES, 56) of a terminal that has none.
SeedRow colour_defaults(const SeedContext& context);

}  // namespace kv
