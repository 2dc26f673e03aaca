// The rural activity of a declaration (records 50 to 57) and the rural cash book's export
// or backup into the taxpayer's rural tables: result by activity (15), properties (16),
// assets (17), debts (18) and cash-book entries (19).
#include <map>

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

}  // namespace

bool CONV_RURAL(Post& p, const std::vector<const AuthorityRecord*>& records) {
  Declaration& d = p.d;
  const std::string cpf = d.cpf();
  dbf::Table* results = copy_or_note(p, 15);
  dbf::Table* properties = copy_or_note(p, 16);
  dbf::Table* assets = copy_or_note(p, 17);
  dbf::Table* debts = copy_or_note(p, 18);
  if (!results || !properties || !assets || !debts) return false;
  bool properties_cleared = false, results_cleared = false, assets_cleared = false,
       debts_cleared = false;
  bool has_result = false, abroad = false;
  int asset_number = 0;
  std::map<std::string, int> debt_numbers;  // by activity
  struct Partner {
    std::string entry;
    int property;
  };
  std::vector<Partner> partners;
  std::map<std::string, std::string> options;  // the 20% options of both activities
  for (const AuthorityRecord* rp : records) {
    const AuthorityRecord& r = *rp;
    const std::string& t = r.type;
    if (t == "50") {
      if (!properties_cleared && !empty_copy(*properties, p.notes)) return false;
      properties_cleared = true;
      dbf::RowWrite row{{"ATV_BRASIL", Value(activity_of(r))}};
      for (const char* f : {"I2R_01", "I2R_06", "I2R_03"})
        row.set(f, Value(fit(*properties, f, r.text(f))));
      for (const char* f : {"I2R_02", "I2R_04", "I2R_05", "I2R_07", "I2R_00"}) row.set(f, r.get(f));
      if (!append_row(*properties, cpf, row, p.notes)) return false;
    } else if (t == "51") {
      if (p.mode != 2) continue;
      if (!results_cleared && !empty_copy(*results, p.notes)) return false;
      results_cleared = true;
      const int month = static_cast<int>(r.number("MONTH"));
      if (month < 1 || month > 12) continue;
      if (!result_row(p, *results, activity_of(r))) return false;
      const std::string m = "I3_" + STRZERO(month, 2);
      if (!write_row(*results,
                     dbf::RowWrite{{m + "OD", r.get("EXPENSES")}, {m + "OR", r.get("REVENUE")}},
                     p.notes))
        return false;
      has_result = true;
    } else if (t == "52") {
      const std::string activity = activity_of(r);
      if (!result_row(p, *results, activity)) return false;
      dbf::RowWrite row;
      if (p.mode == 2) {
        row.set("I4R_04", r.get("I4R_04")).set("I5_09", r.get("I5_09"));
        row.set("I5_10", r.get("I5_10"));
      } else {
        row.set("I4R_04", r.get("I4R_04_LAST")).set("I5_09", Value(0.0));
        row.set("I5_10", r.get("I5_09"));
      }
      options[activity == "S" ? "OPT_20" : "OPT_20E"] = r.text("OPTION_20") == "1" ? "S" : "N";
      if (!write_row(*results, row, p.notes)) return false;
      has_result = true;
    } else if (t == "53") {
      const int species = static_cast<int>(r.number("SPECIES"));
      if (species < 1 || species > 5) continue;
      if (!result_row(p, *results, activity_of(r))) return false;
      const std::string s = kSpecies[species - 1];
      dbf::RowWrite row;
      if (p.mode == 2) {
        const char* parts[] = {"INITIAL", "ACQUIRED", "BORN", "CONSUMED", "SOLD"};
        for (int k = 1; k <= 5; ++k)
          row.set("I7_" + std::to_string(k) + s, Value(ROUND(r.number(parts[k - 1]), 0)));
      } else {
        row.set("I7_1" + s,
                Value(ROUND(r.number("INITIAL") + r.number("ACQUIRED") + r.number("BORN") -
                                r.number("CONSUMED") - r.number("SOLD"),
                            0)));
      }
      if (species == 5) row.set("I7_V1", Value(fit(*results, "I7_V1", "OUTROS")));
      if (!write_row(*results, row, p.notes)) return false;
    } else if (t == "54") {
      if (!assets_cleared && !empty_copy(*assets, p.notes)) return false;
      assets_cleared = true;
      ++asset_number;
      dbf::RowWrite row{{"ATV_BRASIL", Value(activity_of(r))},
                        {"I8R_3", Value(r.text("I8R_3"))},
                        {"CODIGO", r.get("CODIGO")},
                        {"I8R_1", Value(fit(*assets, "I8R_1", r.text("I8R_1")))},
                        {"I8R_0", Value(asset_number * 10)},
                        {"ITEM", Value(asset_number)},
                        {"I8R_5", r.get("I8R_5")},
                        {"I8R_2", p.mode == 2 ? r.get("I8R_2") : r.get("I8R_5")}};
      if (!append_row(*assets, cpf, row, p.notes)) return false;
    } else if (t == "55") {
      if (!debts_cleared && !empty_copy(*debts, p.notes)) return false;
      debts_cleared = true;
      // Last year's debts go on only while something is still owed.
      if (p.mode == 1 && r.number("VALUE2") <= 0) continue;
      const std::string activity = activity_of(r);
      const int number = ++debt_numbers[activity];
      dbf::RowWrite row{{"ATV_BRASIL", Value(activity)},
                        {"I9R_1", Value(fit(*debts, "I9R_1", r.text("I9R_1")))},
                        {"I9R_0", Value(number * 10)},
                        {"ITEM", Value(number)}};
      if (p.mode == 2)
        row.set("I9R_2", r.get("VALUE1"))
            .set("I9R_3", r.get("VALUE2"))
            .set("I9R_4", r.get("VALUE3"));
      else
        row.set("I9R_2", r.get("VALUE2")).set("I9R_3", Value(0.0)).set("I9R_4", Value(0.0));
      if (!append_row(*debts, cpf, row, p.notes)) return false;
    } else if (t == "56") {
      abroad = true;
      const double reais = r.number("RESULT_BRL");
      const double dollars = r.number("RESUS");
      const double rate = dollars == 0 ? 0 : ROUND(reais / dollars, 2);
      const double option_us = rate == 0 ? 0 : ROUND(r.number("RECEXT") * 0.20 / rate, 2);
      const double option_rs = ROUND(option_us * number_value(var::NVALDOLAR), 2);
      // Into the first property abroad that has no country yet.
      properties->clear_filter();
      for (std::int64_t n = 1; n <= properties->record_count(); ++n) {
        properties->go_to(n);
        if (properties->deleted() || properties->get("ATV_BRASIL").as_text() != "N" ||
            !TRIM(properties->get("CODPAIS").as_text()).empty())
          continue;
        if (!write_row(*properties,
                       dbf::RowWrite{{"CODPAIS", Value(r.text("CODPAIS"))},
                                     {"RECEXT", r.get("RECEXT")},
                                     {"DESEXT", r.get("DESEXT")},
                                     {"RESUS", r.get("RESUS")},
                                     {"VALUSE", Value(rate)},
                                     {"OPC20US", Value(option_us)},
                                     {"OPC20RS", Value(option_rs)}},
                       p.notes))
          return false;
        break;
      }
    } else if (t == "57") {
      std::string document = ALLTRIM(r.text("DOCUMENT"));
      if (document.empty()) document = "00000000000";
      partners.push_back(
          {ALLTRIM(punctuated(document)) + "," + ALLTRIM(CONVCAR(r.text("NAME"))) + ",",
           static_cast<int>(r.number("PROPERTY"))});
    }
  }
  // Each property names its partners, matched by its number; then the properties are
  // numbered in their order.
  properties->clear_filter();
  int number = 0;
  for (std::int64_t n = 1; n <= properties->record_count(); ++n) {
    properties->go_to(n);
    if (properties->deleted()) continue;
    dbf::RowWrite row{{"I2R_00", Value(++number)}};
    if (!partners.empty()) {
      const int own = static_cast<int>(properties->get("I2R_00").as_number());
      std::string list;
      for (const Partner& partner : partners)
        if (partner.property == own) list += partner.entry;
      row.set("CPF_NOME", Value(fit(*properties, "CPF_NOME", list)));
    }
    if (!write_row(*properties, row, p.notes)) return false;
  }
  // The activity abroad has its result row, and every result row holds both activities'
  // options (the rural pages read them from the row of each activity).
  if (has_result && abroad && !result_row(p, *results, "N")) return false;
  if (!options.empty()) {
    dbf::RowWrite both;
    for (const auto& [field, option] : options) both.set(field, Value(option));
    for (std::int64_t n = 1; n <= results->record_count(); ++n) {
      results->go_to(n);
      if (!results->deleted() && !write_row(*results, both, p.notes)) return false;
    }
  }
  d.put("TEMRURAL", Value(has_result ? "S" : "N"));
  if (has_result) {
    d.put("ATV_BRASIL", Value("S"));
    d.put("ZUT_EXTER", Value(abroad ? "S" : "N"));
  }
  for (dbf::Table* t : {results, properties, assets, debts})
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
