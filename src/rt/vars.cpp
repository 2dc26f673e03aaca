// Variable scopes (program scope below, declaration scopes above), computed family names
// and scatter/gather between a row and the variables named like its fields.
#include "rt/vars.h"

#include "rt/number.h"

namespace kv {

// Keeps values by name in a stack of scopes and copies them to and from rows. Names given to find,
// set and erase are folded to upper case first, so the folded form is what the maps store and
// compare. Reading and assigning search from the innermost scope down to the program scope, while
// declaring writes to one chosen scope without a search. scatter and gather build on these, and
// ScopeFrame ties a pushed scope to a C++ block.
std::string variable_key(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

std::string memvar_key(std::string_view name) {
  const auto first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // Folding comes before the alias test, so "m->ciddoa" already reads "M->CIDDOA" when it is
  // compared. Blanks go first, because an alias is recognised at the very start of the key.
  std::string key = variable_key(name.substr(first, name.find_last_not_of(' ') - first + 1));
  for (std::string_view alias : {"MEMVAR->", "M->"})
    if (key.starts_with(alias)) return key.substr(alias.size());
  return key;
}

Value* Scope::find(std::string_view name) {
  auto it = map_.find(variable_key(name));
  return it == map_.end() ? nullptr : &it->second;
}
const Value* Scope::find(std::string_view name) const {
  auto it = map_.find(variable_key(name));
  return it == map_.end() ? nullptr : &it->second;
}
void Scope::set(std::string_view name, Value v) { map_[variable_key(name)] = std::move(v); }
bool Scope::erase(std::string_view name) { return map_.erase(variable_key(name)) > 0; }

Variables::Variables() { scopes_.emplace_back("program"); }

Scope& Variables::push(std::string label) { return scopes_.emplace_back(std::move(label)); }

void Variables::pop() {
  if (scopes_.size() <= 1) throw RtError("Tentativa de descartar o escopo do programa");
  scopes_.pop_back();
}

Value* Variables::find(std::string_view name) {
  const std::string key = variable_key(name);
  // The back of the deque is the innermost scope, so the first hit is the one that hides the
  // others.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (Value* v = it->find(key)) return v;
  return nullptr;
}
const Value* Variables::find(std::string_view name) const {
  const std::string key = variable_key(name);
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (const Value* v = it->find(key)) return v;
  return nullptr;
}

const Value& Variables::get(std::string_view name) const {
  if (const Value* v = find(name)) return *v;
  throw RtError("Variável não existe: " + variable_key(name));
}

void Variables::assign(std::string_view name, Value v, Where where_new) {
  // where_new matters for a new name alone: a hit in an outer scope is overwritten there and no
  // inner copy is made.
  if (Value* existing = find(name)) {
    *existing = std::move(v);
    return;
  }
  declare(name, std::move(v), where_new);
}

void Variables::declare(std::string_view name, Value v, Where where) {
  (where == Where::program ? program() : innermost()).set(name, std::move(v));
}

// The depth is noted before the push, so it is at least 1 and the destructor's loop ends before
// pop could throw.
ScopeFrame::ScopeFrame(Variables& vars, std::string label) : vars_(vars), depth_(vars.depth()) {
  vars_.push(std::move(label));
}
ScopeFrame::~ScopeFrame() {
  // Scopes pushed inside the frame and left open go with it.
  while (vars_.depth() > depth_) vars_.pop();
}

std::string family_name(std::string_view prefix, int number, int width) {
  return std::string(prefix) + STRZERO(number, width);
}
std::string family_name(std::string_view prefix, std::string_view column, int number, int width) {
  return std::string(prefix) + std::string(column) + STRZERO(number, width);
}

void scatter(const RowView& row, Variables& vars, Where where, Store how) {
  const int n = row.field_count();
  for (int i = 0; i < n; ++i) {
    if (how == Store::declare) {
      vars.declare(row.field_name(i), row.field(i), where);
    } else {
      vars.assign(row.field_name(i), row.field(i), where);
    }
  }
}

int gather(Row& row, const Variables& vars) {
  int written = 0;
  const int n = row.field_count();
  for (int i = 0; i < n; ++i) {
    // The search reaches the program scope too. A field without a variable keeps its value and is
    // not counted.
    if (const Value* v = vars.find(row.field_name(i))) {
      row.set_field(i, *v);
      ++written;
    }
  }
  return written;
}

}  // namespace kv
