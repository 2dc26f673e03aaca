// The year tables of any taxpayer folder as the office services open them: by folder and
// number, outside the work areas of the current folder, with the orders of their catalogue
// entry attached and the journal of a save cut short finished first. A set of them is
// held for one job, and a taxpayer another terminal holds is refused by name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace kv {
namespace dbf {
class Table;
}

using Notices = std::vector<sys::Failure>;
// What the start-up finished of a stopped office run, for the boxes that tell it: the
// lines of one box per item, Windows-1252.
using Finished = std::vector<std::vector<std::string>>;

// A folder text of the program (or a Linux path) as a Linux folder ending in "/".
std::string folder_native(std::string_view folder);
// The same folder, resolved to its canonical path (links and "." / ".." gone), for
// comparing two folders: two texts naming one folder are the same folder.
std::string canonical_folder(std::string_view folder);
// "IMP" + number + year + ".DBF" of this edition.
std::string year_table_name(int number);

// The journal a stopped office run of this terminal left at `path` (a transfer, a part
// copy, a CPF change): nullopt when there is none; its bytes when it reads as a regular
// file of its own. One that is no such file or does not read is set aside as its name +
// ".ilegivel" with a notice naming `work` (e.g. "da transferência interrompida"), and
// `set_aside` is made true.
std::optional<std::string> stopped_run_journal(const std::string& path, std::string_view work,
                                               bool& set_aside, Notices& notices);
// Sets a journal aside the same way (one whose text does not parse).
void set_journal_aside(const std::string& path, std::string_view work, Notices& notices);

// The taxpayers a batch of this terminal works through (a move, a deletion), kept in the
// program folder while it runs, so that the start after a stop can name the ones it did
// not reach. `at` is the position in `cpfs` of the taxpayer in progress.
struct BatchNote {
  std::string folder{};  // Linux folders
  std::string to{};
  bool flag = false;  // the batch's own choice (moving, only the rural data)
  std::size_t at = 0;
  std::vector<std::string> cpfs{};
  // Where the batch's own records begin in its folder (a deletion: the last lot of the
  // deletion record before it); -1 when the batch keeps none.
  std::int64_t mark = -1;
};
[[nodiscard]] sys::Status write_batch_note(const std::string& path, const BatchNote& note);
// The note at `path`; nullopt when there is none. One that cannot be trusted (it does not
// read whole, its folders are gone, its position or a CPF is no such thing, or it lacks
// the mark `marked` asks for) is never told from: it is set aside as its name +
// ".recusado", with a notice naming `work` (e.g. "da exclusão interrompida").
std::optional<BatchNote> read_batch_note(const std::string& path, std::string_view work,
                                         bool marked, Notices& notices);
// "111.444.777-35 ANA AMARAL" for the taxpayers of the list, as the master of `folder`
// names them, at most `most` lines and then "e mais N".
std::vector<std::string> taxpayer_lines(std::string_view folder,
                                        const std::vector<std::string>& cpfs, std::size_t most);

// The year tables of one folder, each opened at most once, closed with the object.
class FolderTables {
 public:
  explicit FolderTables(std::string_view folder);
  ~FolderTables();
  FolderTables(const FolderTables&) = delete;
  FolderTables& operator=(const FolderTables&) = delete;

  const std::string& folder() const { return folder_; }
  // Native path of table n's file (the name on disk when it exists in another case).
  std::string path(int number) const;
  bool exists(int number) const;
  // Opens table n (exclusively unless `shared`) with its orders, its CPF order current;
  // with `create` a missing table is created empty first. nullptr after a notice naming
  // the table; `busy` tells a table another terminal has open.
  dbf::Table* open(int number, bool shared, bool create, Notices& notices, bool* busy = nullptr);
  dbf::Table* at(int number) const;
  void close(int number);
  void close_all();

 private:
  std::string folder_;
  std::map<int, std::unique_ptr<dbf::Table>> open_;
};

// Holds the tables of the list exclusively (created when missing), the register (9) shared.
// False, with every table closed again, after a notice naming the first that is in use.
[[nodiscard]] bool hold_tables(FolderTables& tables, const std::vector<int>& numbers,
                               Notices& notices);

// The record numbers of the taxpayer's live rows in an open table (CPF order current).
std::vector<std::int64_t> rows_of(dbf::Table& table, std::string_view cpf);

// The taxpayer's register row as current (false when he has none).
bool seek_taxpayer(dbf::Table& master, std::string_view cpf);

// A refusal when another terminal (or this one, in a run cut short) holds the taxpayer
// of the master's row: his name and the terminals, in Windows-1252; empty when free.
std::string held_by_terminal(const dbf::Table& master);

// The tables of every year: 1 to 21.
std::vector<int> all_year_tables();

}  // namespace kv
