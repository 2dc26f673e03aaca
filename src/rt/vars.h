// Named variables: case-insensitive name -> Value scopes, the program scope at the bottom
// (settings alive until exit) and declaration scopes pushed over it while a declaration or
// a print load is open. Also the names of computed field families and scatter/gather
// between a table row and the variables of the same names.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rt/row.h"
#include "rt/value.h"

namespace kv {

// Names are kept upper-cased (ASCII), so "i13_01" and "I13_01" are one variable.
std::string variable_key(std::string_view name);
// The key of a name that may carry the memory-variable alias, as field rules and look-ups
// pass them: "M->CIDDOA", "memvar->ciddoa" and " CIDDOA " are all the key "CIDDOA".
std::string memvar_key(std::string_view name);

class Scope {
 public:
  explicit Scope(std::string label = {}) : label_(std::move(label)) {}
  const std::string& label() const { return label_; }
  Value* find(std::string_view name);
  const Value* find(std::string_view name) const;
  void set(std::string_view name, Value v);
  // For a caller that declares many names at once, each already a key (variable_key of
  // its name): set_key replaces a value there, add_key leaves one there alone.
  void set_key(const std::string& key, const Value& v) { map_.insert_or_assign(key, v); }
  void add_key(const std::string& key, const Value& v) { map_.try_emplace(key, v); }
  void reserve(std::size_t count) { map_.reserve(count); }
  bool erase(std::string_view name);
  std::size_t size() const { return map_.size(); }
  void clear() { map_.clear(); }

 private:
  std::string label_;
  std::unordered_map<std::string, Value> map_;
};

enum class Where { program, innermost };

class Variables {
 public:
  Variables();
  Scope& program() { return scopes_.front(); }
  Scope& innermost() { return scopes_.back(); }
  std::size_t depth() const { return scopes_.size(); }  // 1 = only the program scope
  Scope& push(std::string label);
  // Drops the innermost scope and its variables; the program scope is never dropped
  // (RtError).
  void pop();

  // Lookup walks from the innermost scope outward.
  Value* find(std::string_view name);
  const Value* find(std::string_view name) const;
  bool exists(std::string_view name) const { return find(name) != nullptr; }
  // The value; RtError "Variável não existe: NAME" when no scope has it.
  const Value& get(std::string_view name) const;
  // Assignment: an existing name is updated where it lives; a new name is created in the
  // scope that where says.
  void assign(std::string_view name, Value v, Where where_new = Where::innermost);
  // Creates (or resets) the name in the given scope, hiding an outer one of the same name.
  void declare(std::string_view name, Value v, Where where = Where::innermost);

 private:
  std::deque<Scope> scopes_;  // a deque, so references to scopes survive pushes
};

// Pushes a scope on construction and pops it on destruction.
class ScopeFrame {
 public:
  ScopeFrame(Variables& vars, std::string label);
  ~ScopeFrame();
  ScopeFrame(const ScopeFrame&) = delete;
  ScopeFrame& operator=(const ScopeFrame&) = delete;

 private:
  Variables& vars_;
  std::size_t depth_;
};

// Names of computed families: family_name("I13_", 1) -> "I13_01" (number zero-padded to
// width); family_name("I2_", "A", 7) -> "I2_A07" (prefix, column, zero-padded month).
std::string family_name(std::string_view prefix, int number, int width = 2);
std::string family_name(std::string_view prefix, std::string_view column, int number,
                        int width = 2);

// How scatter stores a field: declared in the scope where says (hiding an outer variable of
// the name), or assigned (a variable of the name updated where it lives, a new one made in
// the scope where says).
enum class Store { declare, assign };
// Copies every field of the row into a variable of the same name.
void scatter(const RowView& row, Variables& vars, Where where = Where::innermost,
             Store how = Store::declare);
// Writes every field of the row that has a variable of the same name; returns how many
// fields were written.
int gather(Row& row, const Variables& vars);

}  // namespace kv
