// The page forms: a field list turned into the inputs of one READ, with the rules taken
// from the registry by name.
#include "screens/pageforms.h"

#include <algorithm>
#include <functional>
#include <map>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "workspace/declaration.h"

namespace kv {
namespace {

std::map<std::string, FieldRule, std::less<>>& registry() {
  static std::map<std::string, FieldRule, std::less<>> rules;
  return rules;
}

std::map<std::string, FieldAnswers, std::less<>>& answers() {
  static std::map<std::string, FieldAnswers, std::less<>> kept;
  return kept;
}

}  // namespace

void set_field_answers(std::string_view rule, FieldAnswers given) {
  answers()[std::string(rule)] = std::move(given);
}

const FieldAnswers* find_field_answers(std::string_view rule) {
  auto it = answers().find(rule);
  return it == answers().end() ? nullptr : &it->second;
}

void set_field_rule(std::string_view name, FieldRule rule) {
  registry()[std::string(name)] = std::move(rule);
}

const FieldRule* find_field_rule(std::string_view name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

std::string typed_text(Get& g) {
  const Value v = g.edited_value();
  return v.is_text() ? v.as_text() : display_text(v);
}

FieldRule rule_on_name(bool (*rule)(std::string_view)) {
  return [rule](Get& g) { return rule("M->" + g.name); };
}

FieldRule rule_on_text(bool (*rule)(std::string_view)) {
  return [rule](Get& g) { return rule(typed_text(g)); };
}

FieldRule rule_on_number(bool (*rule)(int)) {
  return [rule](Get& g) {
    const Value v = g.edited_value();
    return rule(static_cast<int>(v.is_number() ? v.as_number() : VAL(typed_text(g))));
  };
}

GetList page_gets(int page, std::span<const PageField> fields, Columns cols) {
  const int top = cols == Columns::screen ? 0 : list_number(var::ALJ, page);
  const int left = cols == Columns::relative ? list_number(var::ACJ, page) : 0;
  GetList gets;
  for (const PageField& f : fields) {
    // A value the register row does not carry is typed as text from blank.
    if (named_value(f.name).is_nil()) {
      if (Declaration* d = open_declaration())
        d->put(f.name, Value(""));
      else
        put_value(f.name, Value(""));
    }
    Get g = Get::variable(top + f.row, left + f.col, f.name, f.picture);
    if (f.open_when) g.when = [open = f.open_when](Get&) { return open(); };
    if (const FieldAnswers* a = f.rule.empty() ? nullptr : find_field_answers(f.rule)) {
      g.choices = a->letters;
      g.refusal = a->refusal;
    }
    if (!f.rule.empty()) {
      g.valid = [name = std::string(f.rule)](Get& get) {
        const FieldRule* rule = find_field_rule(name);
        return rule == nullptr || (*rule)(get);
      };
    }
    gets.push_back(std::move(g));
  }
  return gets;
}

namespace {
// The key that ended a read: Esc counts only when it left the form itself. An Esc that
// closed a dialog a rule opened (the simulator, a look-up list) is the dialog's, and the
// form went on to its end as Enter takes it.
int ending_key(const GetList& gets) {
  const bool left_by_esc =
      std::any_of(gets.begin(), gets.end(), [](const Get& g) { return g.exit_state == GE_ESCAPE; });
  return LASTKEY() == K_ESC && !left_by_esc ? K_ENTER : LASTKEY();
}
// The open fields show their values before the first one is entered; a closed field
// keeps what the page painted there (a mask, another field on the same cells).
void display_open(GetList& gets) {
  for (Get& g : gets)
    if (!g.when || g.when(g)) g.display();
}
}  // namespace

int read_page_form(int page, std::span<const PageField> fields, Columns cols) {
  GetList gets = page_gets(page, fields, cols);
  display_open(gets);
  READ(gets);
  return ending_key(gets);
}

PageFormRead read_page_form_from(int page, std::span<const PageField> fields, Columns cols,
                                 int start, const std::function<bool()>& stop) {
  GetList gets = page_gets(page, fields, cols);
  display_open(gets);
  const int count = static_cast<int>(gets.size());
  int first = std::max(start, 0);
  while (first < count && gets[static_cast<std::size_t>(first)].when &&
         !gets[static_cast<std::size_t>(first)].when(gets[static_cast<std::size_t>(first)]))
    ++first;
  if (first >= count) return {K_ENTER, -1};
  PageFormRead read;
  for (int i = 0; i < count; ++i) {
    Get& g = gets[static_cast<std::size_t>(i)];
    g.valid = [rule = std::move(g.valid), &stop, &read, i](Get& get) {
      if (rule && !rule(get)) return false;
      if (stop && read.stopped_after < 0 && stop()) {
        read.stopped_after = i;
        READKILL();
      }
      return true;
    };
  }
  READMODAL(gets, first + 1);
  read.key = read.stopped_after >= 0 ? LASTKEY() : ending_key(gets);
  return read;
}

}  // namespace kv
