// The rural activity of a declaration (records 50 to 57) and the rural cash book's export
// or backup into the taxpayer's rural tables: result by activity (15), properties (16),
// assets (17), debts (18) and cash-book entries (19).
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "import/posting.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "toolkit/transliteration.h"
#include "workspace/copies.h"

namespace kv::imp {
namespace {

// "0" at column 14 is Brazil.
std::string activity_of(const AuthorityRecord& r) { return r.text("ACTIVITY") == "0" ? "S" : "N"; }

// The taxpayer's result row of the activity in the copy of table 15, appended when
// missing; false after a note.
bool result_row(Post& p, dbf::Table& t, const std::string& activity) {
  t.clear_filter();
  for (std::int64_t n = 1; n <= t.record_count(); ++n) {
    t.go_to(n);
    if (!t.deleted() && t.get("ATV_BRASIL").as_text() == activity) return true;
  }
  return append_row(t, p.d.cpf(),
                    dbf::RowWrite{{"ATV_BRASIL", Value(activity)}, {"SO_TOTAL", Value(true)}},
                    p.notes);
}

// The herd's species at column 15 and the field suffix of each.
constexpr const char* kSpecies[] = {"B", "S", "C", "A", "V1"};

// The result rows written into the copy go back into the values the save writes them
// from (the main rows of the rural pages).
bool reload_results(Post& p) {
  for (std::string_view activity : {"S", "N"}) {
    if (activity == "N" && TRIM(p.d.text("ZUT_EXTER")) != "S") break;
    if (sys::Status loaded = PRENCHEZUT(activity); !loaded) {
      p.notes.push_back(loaded.message());
      return false;
    }
  }
  return true;
}

// ---- the rural records of a declaration (CONV_RURAL), one step per record type

// The partners of the properties (57): each entry "CPF,name," with its property number.
struct Partner {
  std::string entry;
  int property;
};

// The copies the rural records rebuild, and what the records gather on their way.
struct RuralPass {
  std::string cpf;
  dbf::Table* results = nullptr;
  dbf::Table* properties = nullptr;
  dbf::Table* assets = nullptr;
  dbf::Table* debts = nullptr;
  // Each copy the file has rows of is emptied before its first one.
  bool properties_cleared = false, results_cleared = false, assets_cleared = false,
       debts_cleared = false;
  bool has_result = false, abroad = false;
  int asset_number = 0;
  std::map<std::string, int> debt_numbers;  // by activity
  std::vector<Partner> partners;
  std::map<std::string, std::string> options;  // the 20% options of both activities
};

// The properties (50).
bool property_record(Post& p, RuralPass& s, const AuthorityRecord& r) {
  if (!s.properties_cleared && !empty_copy(*s.properties, p.notes)) return false;
  s.properties_cleared = true;
  dbf::RowWrite row{{"ATV_BRASIL", Value(activity_of(r))}};
  for (const char* f : {"I2R_01", "I2R_06", "I2R_03"})
    row.set(f, Value(fit(*s.properties, f, r.text(f))));
  for (const char* f : {"I2R_02", "I2R_04", "I2R_05", "I2R_07", "I2R_00"}) row.set(f, r.get(f));
  return append_row(*s.properties, s.cpf, row, p.notes);
}

// A month's expenses and revenue (51), this year's only.
bool month_record(Post& p, RuralPass& s, const AuthorityRecord& r) {
  if (p.mode != 2) return true;
  if (!s.results_cleared && !empty_copy(*s.results, p.notes)) return false;
  s.results_cleared = true;
  const int month = static_cast<int>(r.number("MONTH"));
  if (month < 1 || month > 12) return true;
  if (!result_row(p, *s.results, activity_of(r))) return false;
  const std::string m = "I3_" + STRZERO(month, 2);
  if (!write_row(*s.results,
                 dbf::RowWrite{{m + "OD", r.get("EXPENSES")}, {m + "OR", r.get("REVENUE")}},
                 p.notes))
    return false;
  s.has_result = true;
  return true;
}

// The result of an activity (52) and its 20% option.
bool activity_result_record(Post& p, RuralPass& s, const AuthorityRecord& r) {
  const std::string activity = activity_of(r);
  if (!result_row(p, *s.results, activity)) return false;
  dbf::RowWrite row;
  if (p.mode == 2) {
    row.set("I4R_04", r.get("I4R_04")).set("I5_09", r.get("I5_09"));
    row.set("I5_10", r.get("I5_10"));
  } else {
    row.set("I4R_04", r.get("I4R_04_LAST")).set("I5_09", Value(0.0));
    row.set("I5_10", r.get("I5_09"));
  }
  s.options[activity == "S" ? "OPT_20" : "OPT_20E"] = r.text("OPTION_20") == "1" ? "S" : "N";
  if (!write_row(*s.results, row, p.notes)) return false;
  s.has_result = true;
  return true;
}

// The herd of a species (53): this year's five movements, or last year's closing stock
// as this year's initial one.
bool herd_record(Post& p, RuralPass& s, const AuthorityRecord& r) {
  const int species = static_cast<int>(r.number("SPECIES"));
  if (species < 1 || species > 5) return true;
  if (!result_row(p, *s.results, activity_of(r))) return false;
  const std::string k = kSpecies[species - 1];
  dbf::RowWrite row;
  if (p.mode == 2) {
    const char* parts[] = {"INITIAL", "ACQUIRED", "BORN", "CONSUMED", "SOLD"};
    for (int n = 1; n <= 5; ++n)
      row.set("I7_" + std::to_string(n) + k, Value(ROUND(r.number(parts[n - 1]), 0)));
  } else {
    row.set("I7_1" + k, Value(ROUND(r.number("INITIAL") + r.number("ACQUIRED") + r.number("BORN") -
                                        r.number("CONSUMED") - r.number("SOLD"),
                                    0)));
  }
  if (species == 5) row.set("I7_V1", Value(fit(*s.results, "I7_V1", "OUTROS")));
  return write_row(*s.results, row, p.notes);
}

// A rural asset (54), numbered in file order.
bool rural_asset_record(Post& p, RuralPass& s, const AuthorityRecord& r) {
  if (!s.assets_cleared && !empty_copy(*s.assets, p.notes)) return false;
  s.assets_cleared = true;
  ++s.asset_number;
  dbf::RowWrite row{{"ATV_BRASIL", Value(activity_of(r))},
                    {"I8R_3", Value(r.text("I8R_3"))},
                    {"CODIGO", r.get("CODIGO")},
                    {"I8R_1", Value(fit(*s.assets, "I8R_1", r.text("I8R_1")))},
                    {"I8R_0", Value(s.asset_number * 10)},
                    {"ITEM", Value(s.asset_number)},
                    {"I8R_5", r.get("I8R_5")},
                    {"I8R_2", p.mode == 2 ? r.get("I8R_2") : r.get("I8R_5")}};
  return append_row(*s.assets, s.cpf, row, p.notes);
}

// A rural debt (55), numbered in file order within its activity.
bool rural_debt_record(Post& p, RuralPass& s, const AuthorityRecord& r) {
  if (!s.debts_cleared && !empty_copy(*s.debts, p.notes)) return false;
  s.debts_cleared = true;
  // Last year's debts go on only while something is still owed.
  if (p.mode == 1 && r.number("VALUE2") <= 0) return true;
  const std::string activity = activity_of(r);
  const int number = ++s.debt_numbers[activity];
  dbf::RowWrite row{{"ATV_BRASIL", Value(activity)},
                    {"I9R_1", Value(fit(*s.debts, "I9R_1", r.text("I9R_1")))},
                    {"I9R_0", Value(number * 10)},
                    {"ITEM", Value(number)}};
  if (p.mode == 2)
    row.set("I9R_2", r.get("VALUE1")).set("I9R_3", r.get("VALUE2")).set("I9R_4", r.get("VALUE3"));
  else
    row.set("I9R_2", r.get("VALUE2")).set("I9R_3", Value(0.0)).set("I9R_4", Value(0.0));
  return append_row(*s.debts, s.cpf, row, p.notes);
}

// The result abroad by country (56), into the first property abroad that has no country
// yet.
bool abroad_result_record(Post& p, RuralPass& s, const AuthorityRecord& r) {
  s.abroad = true;
  const double reais = r.number("RESULT_BRL");
  const double dollars = r.number("RESUS");
  const double rate = dollars == 0 ? 0 : ROUND(reais / dollars, 2);
  const double option_us = rate == 0 ? 0 : ROUND(r.number("RECEXT") * 0.20 / rate, 2);
  const double option_rs = ROUND(option_us * number_value(var::NVALDOLAR), 2);
  dbf::Table& properties = *s.properties;
  properties.clear_filter();
  for (std::int64_t n = 1; n <= properties.record_count(); ++n) {
    properties.go_to(n);
    if (properties.deleted() || properties.get("ATV_BRASIL").as_text() != "N" ||
        !TRIM(properties.get("CODPAIS").as_text()).empty())
      continue;
    return write_row(properties,
                     dbf::RowWrite{{"CODPAIS", Value(r.text("CODPAIS"))},
                                   {"RECEXT", r.get("RECEXT")},
                                   {"DESEXT", r.get("DESEXT")},
                                   {"RESUS", r.get("RESUS")},
                                   {"VALUSE", Value(rate)},
                                   {"OPC20US", Value(option_us)},
                                   {"OPC20RS", Value(option_rs)}},
                     p.notes);
  }
  return true;
}

// A partner of a property (57), kept for the properties' lists.
bool partner_record(Post&, RuralPass& s, const AuthorityRecord& r) {
  std::string document = ALLTRIM(r.text("DOCUMENT"));
  if (document.empty()) document = "00000000000";
  s.partners.push_back(
      {ALLTRIM(punctuated(document)) + "," + ALLTRIM(CONVCAR(r.text("NAME"))) + ",",
       static_cast<int>(r.number("PROPERTY"))});
  return true;
}

using RuralStep = bool (*)(Post&, RuralPass&, const AuthorityRecord&);

// The step of each rural record type.
constexpr std::pair<std::string_view, RuralStep> kRuralSteps[] = {
    {"50", property_record},      {"51", month_record},       {"52", activity_result_record},
    {"53", herd_record},          {"54", rural_asset_record}, {"55", rural_debt_record},
    {"56", abroad_result_record}, {"57", partner_record}};

RuralStep rural_step(std::string_view type) {
  for (const auto& [t, step] : kRuralSteps)
    if (t == type) return step;
  return nullptr;
}

// Each property names its partners, matched by its number; then the properties are
// numbered in their order.
bool name_partners_and_number_properties(Post& p, RuralPass& s) {
  dbf::Table& properties = *s.properties;
  properties.clear_filter();
  int number = 0;
  for (std::int64_t n = 1; n <= properties.record_count(); ++n) {
    properties.go_to(n);
    if (properties.deleted()) continue;
    dbf::RowWrite row{{"I2R_00", Value(++number)}};
    if (!s.partners.empty()) {
      const int own = static_cast<int>(properties.get("I2R_00").as_number());
      std::string list;
      for (const Partner& partner : s.partners)
        if (partner.property == own) list += partner.entry;
      row.set("CPF_NOME", Value(fit(properties, "CPF_NOME", list)));
    }
    if (!write_row(properties, row, p.notes)) return false;
  }
  return true;
}

// The activity abroad has its result row, and every result row holds both activities'
// options (the rural pages read them from the row of each activity).
bool share_options(Post& p, RuralPass& s) {
  if (s.has_result && s.abroad && !result_row(p, *s.results, "N")) return false;
  if (s.options.empty()) return true;
  dbf::RowWrite both;
  for (const auto& [field, option] : s.options) both.set(field, Value(option));
  for (std::int64_t n = 1; n <= s.results->record_count(); ++n) {
    s.results->go_to(n);
    if (!s.results->deleted() && !write_row(*s.results, both, p.notes)) return false;
  }
  return true;
}

// The register's rural flags: an activity when a result was read, abroad when a result
// abroad was.
void put_rural_flags(Declaration& d, const RuralPass& s) {
  d.put("TEMRURAL", Value(s.has_result ? "S" : "N"));
  if (s.has_result) {
    d.put("ATV_BRASIL", Value("S"));
    d.put("ZUT_EXTER", Value(s.abroad ? "S" : "N"));
  }
}

}  // namespace

bool CONV_RURAL(Post& p, const std::vector<const AuthorityRecord*>& records) {
  RuralPass s;
  s.cpf = p.d.cpf();
  s.results = copy_or_note(p, 15);
  s.properties = copy_or_note(p, 16);
  s.assets = copy_or_note(p, 17);
  s.debts = copy_or_note(p, 18);
  if (!s.results || !s.properties || !s.assets || !s.debts) return false;
  for (const AuthorityRecord* r : records)
    if (const RuralStep step = rural_step(r->type); step && !step(p, s, *r)) return false;
  if (!name_partners_and_number_properties(p, s) || !share_options(p, s)) return false;
  put_rural_flags(p.d, s);
  for (dbf::Table* t : {s.results, s.properties, s.assets, s.debts})
    if (!t->commit()) return fail_copy(*t, p.notes);
  return reload_results(p);
}

bool LCXRURAL(Post& p, const std::vector<AuthorityRecord>& records) {
  Declaration& d = p.d;
  const std::string cpf = d.cpf();
  dbf::Table* results = copy_or_note(p, 15);
  dbf::Table* properties = copy_or_note(p, 16);
  dbf::Table* book = copy_or_note(p, 19);
  if (!results || !properties || !book) return false;
  d.put("TEMRURAL", Value("S"));
  d.put("ATV_BRASIL", Value("S"));
  if (!empty_copy(*book, p.notes) || !result_row(p, *results, "S")) return false;
  const bool exported = !records.empty() && LEFT(records.front().text("KIND"), 8) == "IRARURAL";
  const std::int64_t result = results->recno();
  if (!write_row(*results, dbf::RowWrite{{"TIPO_LANCA", Value(exported ? 1 : 2)}}, p.notes))
    return false;
  bool had_properties = false;
  properties->clear_filter();
  for (std::int64_t n = 1; n <= properties->record_count() && !had_properties; ++n) {
    properties->go_to(n);
    had_properties = !properties->deleted();
  }
  int property = 0;
  double i5_09 = 0, i5_10 = 0;
  results->go_to(result);
  i5_09 = results->get("I5_09").as_number();
  i5_10 = results->get("I5_10").as_number();
  for (const AuthorityRecord& r : records) {
    if (r.type == "03") {
      const std::string type = r.text("TYPE");
      if (type != "1" && type != "2") continue;
      const Date day = r.date("DATE");
      const std::string description = r.text("DESCR");
      dbf::RowWrite row{{"ATV_BRASIL", Value("S")},
                        {"DT_LC", Value(day)},
                        {"DESCR", Value(fit(*book, "DESCR", description))},
                        {"VALOR", r.get("VALOR")},
                        {"TIPOCR", Value(type == "1" ? "C" : "D")}};
      // An invoice named in the description is the entry's document.
      std::size_t at = std::string::npos;
      for (const char* mark : {"NF -", "NF-", "NF "})
        if ((at = description.find(mark)) != std::string::npos) break;
      if (at != std::string::npos) {
        const std::string rest = description.substr(at);
        const std::size_t dash = rest.size() > 4 ? rest.find('-', 4) : std::string::npos;
        row.set("TIPODOC", Value(1));
        row.set("NUM_DOC",
                Value(fit(*book, "NUM_DOC",
                          TRIM(dash == std::string::npos ? rest : rest.substr(0, dash)))));
      }
      if (!append_row(*book, cpf, row, p.notes)) return false;
    } else if (r.type == "04") {
      const std::string letter = UPPER(r.text("MONTH"));
      if (letter.empty() || letter[0] < 'A' || letter[0] > 'L') continue;
      const std::string m = "I3_" + STRZERO(letter[0] - 'A' + 1, 2);
      i5_09 += exported ? r.number("TOTAL_C") : r.number("TOTAL_B");
      i5_10 += exported ? r.number("TOTAL_B") : r.number("TOTAL_A");
      results->go_to(result);
      if (!write_row(*results,
                     dbf::RowWrite{{m + "OR", r.get("REVENUE")},
                                   {m + "OD", r.get("EXPENSES")},
                                   {"I5_09", Value(i5_09)},
                                   {"I5_10", Value(i5_10)}},
                     p.notes))
        return false;
    } else if (r.type == "07" && !had_properties) {
      ++property;
      if (!append_row(*properties, cpf,
                      dbf::RowWrite{{"ATV_BRASIL", Value("S")},
                                    {"I2R_00", Value(property)},
                                    {"INSCR_ES", Value(r.text("INSCR_ES"))},
                                    {"I2R_03", Value(r.text("I2R_03"))},
                                    {"I2R_01", Value(fit(*properties, "I2R_01", r.text("I2R_01")))},
                                    {"UF_IMR", Value(r.text("UF_IMR"))}},
                      p.notes))
        return false;
    }
  }
  for (dbf::Table* t : {results, properties, book})
    if (!t->commit()) return fail_copy(*t, p.notes);
  return reload_results(p);
}

}  // namespace kv::imp
