// Per-terminal records of the program folder: the configuration row of a terminal
// (CONFIGURA), its colour row (CRIACOR loads it, GRAVACOR stores it), and the seed rows
// written into a table when the catalogue creates it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "dbf/table.h"
#include "storage/structures.h"

namespace kv {

// CONFIGURA(terminal): opens the configuration table (42) and makes sure the terminal has
// its row, appending one with the defaults when it has none. Leaves table 42 current on
// that row. False when the table cannot be opened: after "Arquivo de configuração sendo
// usado no momento" when another station holds it, after the opening's own message
// (damaged, unreadable) otherwise; a damaged table is never replaced with fresh defaults.
[[nodiscard]] bool CONFIGURA(std::string_view terminal);

// CRIACOR: loads the terminal's colour row (56) into the program-wide colour values,
// creating the row with the defaults when it has none; closes the table.
void CRIACOR();
// GRAVACOR: writes the program-wide colour values into the terminal's colour row under a
// record lock of 5 seconds (without the lock nothing is written); closes the table.
void GRAVACOR();

// Writes the program-wide values of these names into the terminal's configuration row
// (42, seek NUSU) or into the office row (43, its first row), each under a record lock of
// 5 seconds. Without the row or the lock nothing is written (the values stay in memory
// only) and the result is false. The table is closed again when it was not open before.
bool store_terminal_settings(std::initializer_list<std::string_view> names);
bool store_office_settings(std::initializer_list<std::string_view> names);

// The folders that stand for the system's fixed install folder "C:\KV20" and the
// authority program's "C:\ARQUIVOS DE PROGRAMAS RFB\IRPF20" (the two-digit year follows
// them). Settings KV_INSTALL_BASE and KV_AUTHORITY_BASE, with those texts as defaults.
std::string install_base();
std::string authority_base();

// What seed rows and default records depend on, from the program-wide values.
SeedContext seed_context();
// Writes the values of a seed row into the current row of the table (locked or
// exclusive), as one write: fields the table lacks are left out; false, with the
// table's error and nothing of the row written, when a value does not fit.
[[nodiscard]] bool write_seed_row(dbf::Table& table, const SeedRow& row);

}  // namespace kv
