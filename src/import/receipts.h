// Transmitted declarations and receipts of the authority's program: the receipt search of
// one taxpayer in the folder "TRANSMITIDAS" of the authority program's installation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The transmitted-files folder of the authority program's folder (ROTAJAVA): the path
// cut before "APLICACAO", then "TRANSMITIDAS"; with year (four digits) the same folder of
// that year's program. Empty when a year is asked for and the path holds none.
std::string transmitted_folder(std::string_view program_folder, std::string_view year = {});

// Mode 1: this exercise's receipts, delivery date, rectification count and the
// authority's notices as personal notes; mode 2: only the receipt of the declaration
// before last (RECIBOATE). store 1: into the open declaration's values and its working
// copy of the notes; store 2: the receipts also into the master row the caller stands
// on (under its lock) and the notes into the folder's notes table. A note the taxpayer
// has already is not added again. True when the
// taxpayer's transmitted file was found and read; false when none is there, it cannot
// be read, ROTAJAVA is empty, or the master row's lock cannot be had (told).
[[nodiscard]] bool BUSCAREC(std::string_view cpf, int mode, int store);

// BUSCAESTA: the history of every declaration transmitted for the base year (four
// digits): one row of the declaration history (table 80) per taxpayer and base year, each
// file's eighteen fields read afresh, a row already there updated. A file that cannot be
// read or holds a damaged field is passed over and named in the closing message. The
// count of files stored; none when ROTAJAVA is empty, its path holds no year, or the
// history table cannot be opened (told).
std::optional<int> BUSCAESTA(std::string_view year);

}  // namespace kv
