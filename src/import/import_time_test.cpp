// An import's own time is not work in the declaration: the save that posts a taxpayer
// leaves his usage time (TEM_USO, which the fee list charges) and the usage log as they
// were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "import/import_test_support.h"
#include "import/outside_post.h"
#include "storage/tables.h"

namespace kv {
namespace {

using test::line_of;

class ImportTime : public test::ImportFolderTest {
 protected:
  int usage_rows() {
    areas.close_all();
    EXPECT_TRUE(ABERTURA(table::usage_log, true));
    const int rows = static_cast<int>(areas.current()->record_count());
    areas.close_all();
    return rows;
  }
};

// The time an import takes (here ten minutes, while it waits on its question or works
// on its rows) is not work in the declaration: the register's TEM_USO, which the fee
// list charges, keeps the 300 seconds users spent in it, no usage row is written for the
// import, and the taxpayer is not left held.
TEST_F(ImportTime, AnImportsSaveBillsNoneOfItsTime) {
  const auto ten_minutes = [this] { scoped.clock().advance(10 * 60 * 1000); };
  struct Case {
    const char* what;
    std::function<bool()> import;  // true when the taxpayer was posted
  };
  const Case cases[] = {
      {"authority file",
       [&] {
         write_file("ANA.DEC", {header("2024"), ident(kAna, "ANA"),
                                line_of("25", {{"NUMBER", "1"},
                                               {"CODIDEPEN", "21"},
                                               {"NOMEDEPEN", "FILHO MAIOR"},
                                               {"DATADEPEN", "01011995"}}),
                                "T9"});
         areas.close_all();
         const std::vector<PickRow> rows{PickRow{.NOMEARQ = "ANA.DEC", .ORIGEM = "IRPF ORIGI24"}};
         const ImportOutcome o = import_authority_files(origin.string(), 1, rows, [&](const auto&) {
           ten_minutes();
           return false;
         });
         areas.close_all();
         return o.converted == 1;
       }},
      {"outside file",
       [&] {
         areas.close_all();
         std::vector<std::string> notes;
         const bool posted = post_taxpayer(
             kAna, "ANA",
             [&](Declaration&, std::vector<std::string>&) {
               ten_minutes();
               return true;
             },
             notes);
         areas.close_all();
         return posted;
       }},
  };
  add(9, {{"CPF", Value(kAna)}, {"NOMECONTR", Value("ANA")}, {"TEM_USO", Value(300)}});
  for (const Case& c : cases) {
    const int before = usage_rows();
    ASSERT_TRUE(c.import()) << c.what;
    const auto master = rows_of(9, kAna);
    ASSERT_EQ(master.size(), 1u) << c.what;
    EXPECT_EQ(master[0].at("TEM_USO").as_number(), 300) << c.what;
    EXPECT_EQ(TRIM(master[0].at("NUSUAT").as_text()), "") << c.what;
    EXPECT_EQ(usage_rows(), before) << c.what;
  }
}

}  // namespace
}  // namespace kv
