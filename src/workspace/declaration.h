// The open declaration: the one object that holds a taxpayer's declaration while it is
// open on this terminal — its values record (a variable scope over the program scope),
// its working copies (the taxpayer's rows of each year table, copied into private tables
// of the terminal) and its state (who, why it was opened, how it is being left). Pages,
// grids, field rules, the tax chain, the export and the print load reach the declaration
// only through this header, never through the files of its copies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "dbf/types.h"
#include "rt/date.h"
#include "rt/value.h"
#include "rt/vars.h"
#include "storage/tables.h"
#include "sys/result.h"

namespace kv {
namespace dbf {
class Table;
class ScratchFiles;
}  // namespace dbf

// Year tables that have a working copy: 1 to 21 except the postings (13).
bool has_working_copy(int table);

// Work-area number of the working copy of year table n (n + 20). The copy of table 1 is
// number 21, so a copy operation that needs the folder's own table 21 opens it as 41.
inline constexpr int copy_area(int table) { return table + 20; }
// Area of the folder's year table n during a copy: n, or 41 for table 21.
inline constexpr int folder_area(int table) {
  return table == table::rural_bank_accounts ? table::folder_rural_bank_accounts : table;
}
// The recovery marker is the copy of the master table (9), area 29.
inline constexpr int kMarkerArea = copy_area(table::taxpayer_register);

// File of the working copy of year table n, in the system's notation without extension:
// LOCTRAB + "TMP_" + two-digit n + NUSU; "TMB_" for the copies of a batch's declaration,
// so a batch never writes over the copies the recovery of the window loads.
std::string copy_file(int table);
// Key of the copy's index, built at every opening of the copy.
std::string_view copy_key(int table);

// The empty value of a field as the values record holds it: blanks at the field's width
// for text, 0, false, the empty date.
Value blank_field(const dbf::FieldDef& field);

// How the declaration window is being left (CIGNORE).
enum class Leave : char { stay = 'N', save = 'S', discard = 'I' };

class Declaration {
 public:
  // Opens the values record: a scope pushed over the program scope, filled with the
  // initial values and the tax-year constants. menu_code: the menu code the cycle serves
  // (OPCAO_1).
  explicit Declaration(int menu_code);
  // Closes the working copies (they stay on disk) and releases every value.
  ~Declaration();
  Declaration(const Declaration&) = delete;
  Declaration& operator=(const Declaration&) = delete;

  // ---- the values record, read and written by name
  Scope& values() { return *scope_; }
  Value get(std::string_view name) const;         // nil when no scope has the name
  std::string text(std::string_view name) const;  // "" when absent or not text
  double number(std::string_view name) const;     // 0 when absent or not a number
  bool flag(std::string_view name) const;         // false when absent or not logical
  Date date(std::string_view name) const;         // empty when absent or not a date
  // Writes into the values record (never into the program scope).
  void put(std::string_view name, Value v);

  // ---- the working copies: open ones are in their work areas (copy_area)
  // The open working copy of year table n, nullptr when it is closed. A batch's copy
  // gets its index here, at its first use (nullptr when the index cannot be built; the
  // failure is in order_failure()).
  dbf::Table* copy(int table) const;
  // Opens the copy of year table n exclusively and builds its index on `key` (the
  // copy-in key when empty); a batch's copy leaves the index to its first use, and one
  // ordered by the CPF (the same in every row) reads in its natural order instead. A
  // failure carries the message for the caller to show.
  sys::Status open_copy(int table, std::string_view key = {});
  // The same for a copy its writer gives already open (a batch's scratch copy).
  sys::Status adopt_copy(int table, std::unique_ptr<dbf::Table> copy);
  // Why a batch's copy could not get its index at its first use (none when it could).
  const sys::Status& order_failure() const { return order_failure_; }
  // Closes every working copy and the recovery marker; the files stay on disk.
  void close_copies();
  // The copies of this declaration are a batch's scratch copies (copy_file).
  // files: where the copies' files go when they close, for the batch's next load to
  // write over (none: they are closed).
  void set_batch_copies(dbf::ScratchFiles* files) {
    batch_copies_ = true;
    scratch_files_ = files;
  }
  // The copies keep their names and are written in place over the files of `files`, and
  // their files go there when they close, for the next load to write over: an import run,
  // which loads and saves one taxpayer after the other, creates no file for its copies.
  void keep_copy_files(dbf::ScratchFiles* files) { scratch_files_ = files; }
  dbf::ScratchFiles* scratch_files() const { return scratch_files_; }
  bool batch_copies() const { return batch_copies_; }

  // What the copies had to tell from a call that returns something else (the usage
  // time, the size of the copies): the caller that shows things takes them from here.
  std::vector<sys::Failure>& notices() { return notices_; }
  // The notices gathered so far, handed over and cleared.
  std::vector<sys::Failure> take_notices() { return std::exchange(notices_, {}); }

  // What a layer above keeps with this declaration while it is open (the tax engine's
  // summary, tax/summary.h): one object of each type, made empty at its first use and
  // released with the declaration.
  template <class T>
  T& kept() {
    std::shared_ptr<void>& slot = kept_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  // ---- state
  int menu_code() const { return menu_code_; }
  std::string cpf() const { return text("CPF"); }
  bool recovering() const { return flag("LRECUPERA"); }  // loaded from the copies on disk
  bool creating() const { return flag("PVEZ"); }         // the taxpayer is being created
  Leave leave() const;                                   // CIGNORE
  void set_leave(Leave how);
  bool leaving() const { return flag("LSAI"); }  // LSAI
  void set_leaving(bool yes) { put("LSAI", Value(yes)); }
  // The status forbids saving (ESTATUS = STATRAVA); a STATRAVA of 0 protects nothing.
  bool protected_status() const;
  // True while the loaded taxpayer's hold (NUSUAT) names this terminal in the master.
  bool held() const { return held_; }
  void set_held(bool yes) { held_ = yes; }
  // A recovery whose marker does not vouch for the copies (storage/recovery.h): the
  // identification comes from the folder's master row and the marker is made anew from it.
  bool marker_remade() const { return marker_remade_; }
  void set_marker_remade(bool yes) { marker_remade_ = yes; }

  // ---- what the folder held of the taxpayer (workspace/sharing.h)
  // The print of his rows of year table n of the folder as they stood at the
  // copy-in or at this terminal's last save of them; 0 when not known, and then a save
  // compares nothing.
  std::uint64_t folder_print(int table) const;
  void set_folder_print(int table, std::uint64_t print) { folder_prints_[table] = print; }
  const std::map<int, std::uint64_t>& folder_prints() const { return folder_prints_; }
  // The same for his master row, field by field (empty when not known).
  const std::map<std::string, std::uint64_t>& master_prints() const { return master_prints_; }
  void set_master_prints(std::map<std::string, std::uint64_t> prints) {
    master_prints_ = std::move(prints);
  }
  void forget_folder_prints() {
    folder_prints_.clear();
    master_prints_.clear();
  }
  // What the last save found another terminal had saved of him meanwhile (Windows-1252
  // lines; none when nothing), for the caller that shows things: handed over and cleared.
  void tell_other_saves(std::vector<std::string> lines) { other_saves_ = std::move(lines); }
  std::vector<std::string> take_other_saves() { return std::exchange(other_saves_, {}); }

 private:
  // The index of a copy once it is open in its area (see open_copy).
  sys::Status order_copy(int table, std::string_view key);
  int menu_code_;
  ScopeFrame frame_;
  Scope* scope_;
  bool held_ = false;
  bool marker_remade_ = false;
  bool batch_copies_ = false;
  dbf::ScratchFiles* scratch_files_ = nullptr;
  std::map<int, std::uint64_t> folder_prints_;
  std::map<std::string, std::uint64_t> master_prints_;
  std::vector<std::string> other_saves_;
  // The index keys of a batch's copies still to be built, by table number.
  mutable std::string pending_keys_[table::last_year_table + 1];
  mutable sys::Status order_failure_;
  std::vector<sys::Failure> notices_;
  std::map<std::type_index, std::shared_ptr<void>> kept_;
  Declaration* previous_ = nullptr;
};

// The values a new declaration starts with under those names (nil for a name it does not
// set), in their order (the list is built once).
std::vector<Value> initial_values_of(std::initializer_list<std::string_view> names);

// The open declaration, nullptr when none is open.
Declaration* open_declaration();
// The open declaration; RtError when none is open (a program fault of the caller).
Declaration& declaration();

}  // namespace kv
