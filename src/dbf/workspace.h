// The numbered work areas of the program: at most one table per number, one current
// area, aliases, and the settings every area shares (hidden deleted rows, soft seek,
// exclusive opening by default, the default folder and search path for relative names).
// The table catalogue opens tables here by table number and then works on current().
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/table.h"
#include "dbf/types.h"

namespace kv::dbf {

class Workspace {
 public:
  static constexpr int kMaxArea = 255;

  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // Settings of every area (hidden deleted rows, soft seek). Changes apply at once.
  Settings& settings() { return settings_; }
  bool exclusive_default = false;        // SET EXCLUSIVE
  std::string default_folder;            // SET DEFAULT: base of relative names
  std::vector<std::string> search_path;  // SET PATH: further folders for openings

  // Selects an area (1..kMaxArea); 0 selects the lowest free one.
  bool select(int area);
  // Selects the area whose table has this alias (case-insensitive).
  bool select(std::string_view alias);
  int selected() const { return current_; }
  // Area of an alias, 0 when no open table has it.
  int area_of(std::string_view alias) const;

  // Opens the table in the current area (closing what was there) under the alias (the
  // file's base name, upper-cased, when empty). Mode: as given, else exclusive_default.
  // neterr() tells a refusal by another station apart from other failures.
  [[nodiscard]] bool use(const std::string& path, std::string_view alias = {},
                         std::optional<Mode> mode = std::nullopt, Opened at = Opened::at_top);
  // Puts a table opened elsewhere (Table::copy_to_scratch_open) in the current area,
  // closing what was there, under the alias (the file's base name, upper-cased, when
  // empty), as use() would have opened it.
  [[nodiscard]] bool adopt(std::unique_ptr<Table> table, std::string_view alias = {});
  // Appends a blank locked row to the current table; neterr() on a busy refusal.
  [[nodiscard]] bool append_blank();

  Table* current();
  Table* at(int area);
  Table* find(std::string_view alias);
  std::string alias() const;  // alias of the current area, "" when it is empty
  std::string alias(int area) const;

  // Creates a table from its field list; relative names go under the default folder.
  [[nodiscard]] bool create(const std::string& name, std::span<const FieldDef> fields);
  // Writes every open table's pending changes to the disk (COMMIT).
  [[nodiscard]] bool commit_all();

  void close();  // the current area
  void close(int area);
  // Takes the table out of the area, which is left empty as close leaves it; null when
  // the area holds none.
  std::unique_ptr<Table> release(int area);
  void close_all();

  // Result of the last use() or append_blank(): true when another station held it.
  bool neterr() const { return neterr_; }
  const Error& error() const { return error_; }

  // The file a name opens: the name itself (".DBF" added without an extension), relative
  // names under the default folder, then under each search folder; the case of the name
  // on disk does not matter. The path to create when none exists.
  std::string resolve(const std::string& name) const;

 private:
  struct Area {
    std::unique_ptr<Table> table;
    std::string alias;
  };
  // Closes the current area and names what goes into it (the alias, else the file's
  // base name upper-cased); false, with the error, when another area has that name.
  bool clear_for(const std::string& file, std::string_view alias, std::string& name);
  void place(std::unique_ptr<Table> table, std::string name);
  Settings settings_;
  Area areas_[kMaxArea + 1];
  int current_ = 1;
  bool neterr_ = false;
  Error error_;
};

}  // namespace kv::dbf
