// Transmitted declarations and receipts of the authority's program: the receipt search of
// one taxpayer in the folder "TRANSMITIDAS" of the authority program's installation.
#pragma once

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
// on (under its lock) and the notes into the folder's notes table. True when the
// taxpayer's transmitted file was found and read; false when none is there, it cannot
// be read, ROTAJAVA is empty, or the master row's lock cannot be had (told).
[[nodiscard]] bool BUSCAREC(std::string_view cpf, int mode, int store);

}  // namespace kv
