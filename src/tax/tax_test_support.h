// Test fixture of the tax engine: an open declaration over a temporary folder whose
// working copies (income, dependants, assets, debts, payments, living expenses, gains,
// carnê-leão months and the rural tables) are empty tables of the year structures; tests
// add the rows of a worked declaration and set its values, then run the chain.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "dbf/table.h"
#include "rt/number.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "tax/values.h"
#include "workspace/declaration.h"

namespace kv::testing {

inline constexpr const char* kTaxpayer = "12345678909";

struct TaxFixture : StorageFixture {
  fs::path work = root / "trab";
  std::unique_ptr<Declaration> decl;

  TaxFixture() {
    fs::create_directories(work);
    auto& vars = RT().vars;
    vars.assign("LOCTRAB", Value(folder_text(work)), Where::program);
    vars.assign("DDIADEBA", Value(make_date(2024, 5, 10)), Where::program);
    vars.assign("NVALDOLAR", Value(4.8407), Where::program);
    vars.assign("CANOANTER", Value("23"), Where::program);
    vars.assign("CANOANTES", Value("22"), Where::program);
    decl = std::make_unique<Declaration>(11);
    decl->put("CPF", Value(kTaxpayer));
    for (int table : {2, 3, 4, 5, 6, 7, 8, 10, 12, 15, 16, 17, 18, 19}) {
      dbf::Error error;
      const std::string file = native_path(copy_file(table) + ".DBF");
      EXPECT_TRUE(dbf::Table::create(file, table_structure(table)->fields, error)) << error.message;
      EXPECT_TRUE(decl->open_copy(table)) << table;
    }
  }
  ~TaxFixture() { decl.reset(); }

  using Fields = std::initializer_list<std::pair<const char*, Value>>;
  // Appends a row of the taxpayer to the working copy of year table n.
  void row(int table, Fields fields) {
    dbf::Table* t = decl->copy(table);
    ASSERT_NE(t, nullptr) << table;
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("CPF", Value(kTaxpayer)));
    for (const auto& [name, value] : fields) ASSERT_TRUE(t->put(name, value)) << name;
    ASSERT_TRUE(t->commit());
  }
  // Company income of the holder: gross, withheld tax and official social security.
  void company_income(double gross, double withheld = 0, double social_security = 0) {
    row(2, {{"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_3", Value("11.222.333/0001-81")},
            {"I1_4", Value(gross)},
            {"I1_5", Value(withheld)},
            {"I1_6", Value(social_security)}});
  }
  void payment(int code, double paid, double not_deductible = 0, int person = 0) {
    row(6, {{"I6_3", Value(code)},
            {"I6_4", Value(paid)},
            {"I6_5", Value(not_deductible)},
            {"I6_6", Value(person)}});
  }
  void dependant(int code, const char* name) {
    row(3, {{"CODIDEPEN", Value(code)}, {"NOMEDEPEN", Value(name)}});
  }
  void set(const char* name, Value v) { decl->put(name, std::move(v)); }
  double num(const char* name) const { return decl->number(name); }
  // A payment row's not-deductible part, by its position in the copy.
  double not_deductible(int recno) {
    dbf::Table* t = decl->copy(table::payments);
    t->go_to(recno);
    return t->get("I6_5").as_number();
  }
};

// Money compared to the cent, as the declaration stores it.
#define EXPECT_CENTS(actual, expected) EXPECT_EQ(STR((actual), 15, 2), STR((expected), 15, 2))

}  // namespace kv::testing
