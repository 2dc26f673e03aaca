// The pick list of an import of the authority's files: the ".DBK", ".DEC" and ".BAK"
// files of the origin folder that hold a declaration of last year's or this year's
// exercise, each with the taxpayer it is of, in two passes over the folder (the header
// line, then the identification line), a rectifying declaration replacing the one it
// rectifies.
#pragma once

#include <string>
#include <vector>

#include "sys/result.h"

namespace kv {

// One row of the pick list (the fields of table 70).
struct PickRow {
  std::string NOMEARQ{};  // the file's name inside the origin folder
  std::string ORIGEM{};   // the label shown: kind of declaration and year
  std::string TIPO{};     // the header text that identifies the file
  std::string CPF{};
  std::string NOMECONTR{};
  std::string IMPRE = "S";
};

// The rows for the import kind (1 to 11 as the import menu numbers them); a failure
// carries the message for a folder with none of them, naming the files passed over. Each
// file with a declaration's name that is not listed is named in `passed_over` with why
// (Windows-1252): not a plain file (a folder, a FIFO, a link), empty, of another
// exercise, or with a damaged header or identification line.
sys::Result<std::vector<PickRow>> authority_pick_list(const std::string& folder, int kind,
                                                      std::vector<std::string>* passed_over = {});

// The pick list table (table 70, LISNOME) the user marks the rows of: emptied and
// written anew for each import; and its rows as the user left them.
[[nodiscard]] sys::Status store_pick_list(const std::vector<PickRow>& rows);
sys::Result<std::vector<PickRow>> stored_pick_list();

}  // namespace kv
