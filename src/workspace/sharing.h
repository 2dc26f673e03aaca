// One taxpayer open on two terminals: the print of his rows of a table (a hash of their
// values, whatever their order) and of each field of his master row, taken at the copy-in
// and after each save from here, by which a save finds what another terminal saved
// meanwhile and leaves it as it is; the note of the terminal that saved a taxpayer last,
// beside the folder's tables; and the prints kept beside the working copies, so that their
// recovery compares too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbf/row_write.h"

namespace kv {
namespace dbf {
class Table;
}  // namespace dbf
class Declaration;

// The print of the taxpayer's rows that are not deleted: in a folder table, whose order's
// key begins with the CPF, or (every_row) in a working copy, visited row by row, its
// position kept. Never 0.
std::uint64_t rows_print(dbf::Table& table, const std::string& cpf, bool every_row);
// The prints of the master table's current row field by field, by field name, over the
// fields the declaration decides: the hold, the usage figures, the user of the terminal
// and the stamps of a cycle's end are left out, as every terminal writes them.
using FieldPrints = std::map<std::string, std::uint64_t>;
FieldPrints master_prints(const dbf::Table& master);
// A write of the master row set against what another terminal saved since the prints
// (base) were taken, the master's current row: a field changed there and not here keeps
// the other's value (kept), one changed on both sides too (refused); the write holds the
// rest. The prints of the fields left out of the write stay as they were (see
// next_prints).
struct MasterMerge {
  dbf::RowWrite row;
  std::vector<std::string> left;  // fields the write leaves as the other terminal saved them
  bool kept = false, refused = false;
};
MasterMerge merge_master(const dbf::Table& master, const dbf::RowWrite& mine,
                         const FieldPrints& base);
// The prints after the merged write: those of the written row, except the fields it left.
FieldPrints next_prints(const dbf::Table& master, const MasterMerge& merged,
                        const FieldPrints& base);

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
// The table prints kept beside the working copies, by table number: what the folder held
// of the taxpayer `cpf` at the copy-in or after the last whole save from here (none when
// the file names another taxpayer or cannot be read).
std::map<int, std::uint64_t> kept_table_prints(const std::string& cpf);

}  // namespace kv
