// Test fixture of the pages: a taxpayer folder with one taxpayer whose rows the tests add
// table by table before loading him into working copies, as the selection does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "dbf/table.h"
#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "workspace/copies.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv::test {

inline constexpr const char* kCpf = "11144477735";

class PageRows : public DeclarationFolderTest {
 protected:
  PageRows() {
    add(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("ANA")}, {"ESTATUS", Value(2)}});
    add(1, {{"CPF", Value(kCpf)}});
  }
  void load(Declaration& d) {
    d.put("CPF", Value(kCpf));
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    seek_found(*areas.current(), Value(kCpf));
    Notices notices;
    ASSERT_TRUE(load_declaration(1, notices));
  }
  // Rows of the working copy of table n, as (field values) of the fields asked.
  std::vector<std::vector<Value>> rows(Declaration& d, int n,
                                       std::initializer_list<const char*> fields) {
    std::vector<std::vector<Value>> out;
    dbf::Table* t = d.copy(n);
    EXPECT_NE(t, nullptr);
    for (t->go_top(); !t->eof(); t->skip(1)) {
      std::vector<Value> row;
      for (const char* f : fields) row.push_back(t->get(f));
      out.push_back(row);
    }
    return out;
  }
};

}  // namespace kv::test
