// Work areas: selection by number or alias, opening under an alias with the network
// error flag, closing, and where a relative table name is looked for.
#include "dbf/workspace.h"

#include <strings.h>

#include "dbf/format.h"
#include "dbf/os_file.h"
#include "rt/text.h"

namespace kv::dbf {

namespace {
// Keeps numbered slots, each pairing an owned table with its alias, and one current slot that
// opening, adopting and appending work on. Opening resolves the name to a path, empties the
// current slot, checks the alias, opens the table and only then stores it. The operations that
// return bool leave the reason for a failure in error_. Slot 0 never holds a table, so 0 can mean
// "find a free one" in select and "no match" in area_of.
bool same_alias(std::string_view a, std::string_view b) {
  // The lengths are compared first because strncasecmp looks at no more than a.size() characters:
  // without that, "CLI" would match "CLIENTES".
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

bool Workspace::select(int area) {
  if (area == 0) {
    for (int n = 1; n <= kMaxArea; ++n) {
      if (!areas_[n].table) {
        current_ = n;
        return true;
      }
    }
    error_ = {Fault::argument, cp850("Não há área livre")};
    return false;
  }
  if (area < 1 || area > kMaxArea) {
    error_ = {Fault::argument, cp850("Área inexistente: ") + std::to_string(area)};
    return false;
  }
  current_ = area;
  return true;
}

bool Workspace::select(std::string_view alias) {
  int area = area_of(alias);
  // 0 has to stop here: the numeric select would take it as a request for the lowest free area.
  if (area == 0) {
    error_ = {Fault::argument, cp850("Apelido não está em uso: ") + std::string(alias)};
    return false;
  }
  current_ = area;
  return true;
}

int Workspace::area_of(std::string_view alias) const {
  for (int n = 1; n <= kMaxArea; ++n)
    if (areas_[n].table && same_alias(areas_[n].alias, alias)) return n;
  return 0;
}

// With default_folder "/dados" and "/arq" in search_path, "CLI" is tried as /dados/CLI.DBF, then
// as /arq/CLI.DBF. When neither exists the first path comes back, so a new table lands in the
// default folder. A name starting with '/' skips both.
std::string Workspace::resolve(const std::string& given) const {
  std::string name = detail::with_extension(given, ".DBF");
  if (!name.empty() && name.front() == '/') return detail::resolve_case(name);
  auto under = [&](const std::string& folder) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
  };
  std::string first = detail::resolve_case(under(default_folder));
  if (detail::file_exists(first)) return first;
  for (const auto& folder : search_path) {
    std::string candidate = detail::resolve_case(under(folder));
    if (detail::file_exists(candidate)) return candidate;
  }
  return first;
}

bool Workspace::clear_for(const std::string& file, std::string_view alias, std::string& name) {
  // Closing comes before the alias test so that a table can be reopened in its own area under the
  // same alias. The old table is therefore gone even when the new alias is refused or the open
  // that follows fails.
  close(current_);
  neterr_ = false;
  name = alias.empty() ? detail::base_name_upper(file) : std::string(alias);
  if (area_of(name) == 0) return true;
  error_ = {Fault::argument, cp850("Apelido já está em uso: ") + name};
  return false;
}

void Workspace::place(std::unique_ptr<Table> table, std::string name) {
  areas_[current_].table = std::move(table);
  areas_[current_].alias = std::move(name);
  error_ = {};
}

bool Workspace::use(const std::string& path, std::string_view alias, std::optional<Mode> mode,
                    Opened at) {
  const std::string file = resolve(path);
  std::string name;
  if (!clear_for(file, alias, name)) return false;
  Mode m = mode.value_or(exclusive_default ? Mode::exclusive : Mode::shared);
  auto table = Table::open(file, m, error_, &settings_, at);
  if (!table) {
    neterr_ = error_.fault == Fault::busy;
    return false;
  }
  place(std::move(table), std::move(name));
  return true;
}

bool Workspace::adopt(std::unique_ptr<Table> table, std::string_view alias) {
  std::string name;
  // The table must not be null, as its path is read at once. If the alias is refused, the table
  // passed in is destroyed on return.
  if (!clear_for(table->path(), alias, name)) return false;
  place(std::move(table), std::move(name));
  return true;
}

bool Workspace::append_blank() {
  neterr_ = false;
  Table* t = current();
  if (!t) {
    error_ = {Fault::argument, cp850("Nenhuma tabela aberta na área ") + std::to_string(current_)};
    return false;
  }
  if (!t->append_blank()) {
    error_ = t->error();
    neterr_ = error_.fault == Fault::busy;
    return false;
  }
  error_ = {};
  return true;
}

bool Workspace::create(const std::string& name, std::span<const FieldDef> fields) {
  return Table::create(resolve(name), fields, error_);
}

bool Workspace::commit_all() {
  bool good = true;
  for (int n = 1; n <= kMaxArea; ++n) {
    // A failure does not end the loop: the remaining tables are still committed, and error_ keeps
    // the fault of the highest-numbered area that failed.
    if (areas_[n].table && !areas_[n].table->commit()) {
      error_ = areas_[n].table->error();
      good = false;
    }
  }
  if (good) error_ = {};
  return good;
}

Table* Workspace::current() { return areas_[current_].table.get(); }

Table* Workspace::at(int area) {
  if (area < 1 || area > kMaxArea) return nullptr;
  return areas_[area].table.get();
}

Table* Workspace::find(std::string_view alias) { return at(area_of(alias)); }

std::string Workspace::alias() const { return alias(current_); }

std::string Workspace::alias(int area) const {
  if (area < 1 || area > kMaxArea || !areas_[area].table) return {};
  return areas_[area].alias;
}

void Workspace::close() { close(current_); }

void Workspace::close(int area) {
  if (area < 1 || area > kMaxArea) return;
  areas_[area].table.reset();
  areas_[area].alias.clear();
}

std::unique_ptr<Table> Workspace::release(int area) {
  if (area < 1 || area > kMaxArea) return nullptr;
  areas_[area].alias.clear();
  // Moving the pointer out leaves null behind, so the area counts as free while the caller owns
  // the table.
  return std::move(areas_[area].table);
}

void Workspace::close_all() {
  for (int n = 1; n <= kMaxArea; ++n) close(n);
}

}  // namespace kv::dbf
