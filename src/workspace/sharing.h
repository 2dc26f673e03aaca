// One taxpayer open on two terminals: the print of his rows of a table (a hash of their
// values, whatever their order), taken at the copy-in and after each save from here, by
// which a save finds the rows another terminal saved meanwhile and leaves them as they
// are; the note of the terminal that saved a taxpayer last, beside the folder's tables;
// and the prints kept beside the working copies, so that their recovery compares too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {
namespace dbf {
class Table;
class RowWrite;
}  // namespace dbf
class Declaration;

// The print of the taxpayer's rows that are not deleted: in a folder table, whose order's
// key begins with the CPF, or (every_row) in a working copy, visited row by row, its
// position kept. Never 0.
std::uint64_t rows_print(dbf::Table& table, const std::string& cpf, bool every_row);
// The print of the master table's current row, and of that row as the write would leave
// it, over the fields the declaration decides: the hold, the usage figures, the user of the
// terminal and the stamps of a cycle's end are left out, as every terminal writes them.
std::uint64_t master_print(const dbf::Table& master);
std::uint64_t master_print(const dbf::Table& master, const dbf::RowWrite& row);

// The terminal that saved the taxpayer last ("" when nothing is noted), and the note that
// this terminal did. A note that cannot be written only leaves the name out of a message.
std::string last_saver(const std::string& cpf);
void note_saver(const std::string& cpf);

// What a save found another terminal had saved since: the tables it left as they were
// because nothing of them changed here (kept), and those whose changes made here it did
// not write (refused), by table number.
struct OtherSaves {
  std::vector<int> kept, refused;
  bool empty() const { return kept.empty() && refused.empty(); }
};
// The message of the save (Windows-1252 lines) naming the terminal that saved.
std::vector<std::string> other_saves_message(const OtherSaves& found, const std::string& saver);

// The declaration's prints, kept beside this terminal's working copies (replacing what was
// there), and read back into the declaration at a recovery of those copies (none when the
// file names another taxpayer or cannot be read: the recovered save then compares nothing).
void keep_prints(const Declaration& d);
void read_prints(Declaration& d);

}  // namespace kv
