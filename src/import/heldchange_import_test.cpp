// The imports into a folder while a CPF change is left unfinished there (its journal
// beside the program): the authority file of either CPF is refused with the change's box
// and writes nothing, the same file goes in once the change has ended; the year conversion
// into that folder is refused before it opens anything.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/authority.h"
#include "import/convert.h"
#include "import/import_test_support.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/holds.h"
#include "sys/fs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::cents;
using test::line_of;

constexpr const char* kNew = "07068093868";

class HeldChangeImport : public test::ImportFolderTest {
 protected:
  HeldChangeImport() {
    const CpfChange held{.folder = text_value(var::LOCARQ), .old_cpf = kAna, .new_cpf = kNew};
    EXPECT_TRUE(sys::write_file_atomic(journal(), cpf_change_journal_text(held)));
  }
  static std::string journal() { return cpf_change_journal("02"); }
  std::vector<std::string> declaration(const char* cpf) {
    return {header("2024"), ident(cpf, "ANA IMPORTADA"), line_of("17", {{"I13_31", cents(1200)}}),
            line_of("21", {{"PAYER", "12345678000195"},
                           {"NAME", "EMPRESA UM"},
                           {"I1_4", cents(50000)},
                           {"DT_LC", "31122023"}}),
            "T9"};
  }
};

TEST_F(HeldChangeImport, TheFileOfEitherCpfIsRefusedUntilTheChangeEnds) {
  for (const char* cpf : {kAna, kNew}) {
    const std::string name = std::string(cpf) + "-IRPF-A-2024-2023-ORIGI.DEC";
    write_file(name, declaration(cpf));
    const auto before = folder_files();
    const ImportOutcome o = run(1, {name});
    EXPECT_EQ(o.converted, 0) << cpf;
    ASSERT_EQ(o.notes.size(), 1u) << notes(o);
    EXPECT_EQ(o.notes[0].rfind(name + ": " +
                                   cp1252("A troca do CPF 111.444.777-35 para 070.680.938-68 "
                                          "não terminou"),
                               0),
              0u)
        << notes(o);
    EXPECT_EQ(folder_files(), before) << cpf;
    EXPECT_TRUE(rows_of(9, cpf).empty());
  }
  fs::remove(journal());
  const ImportOutcome o = run(1, {std::string(kAna) + "-IRPF-A-2024-2023-ORIGI.DEC"});
  EXPECT_EQ(o.converted, 1) << notes(o);
  EXPECT_EQ(rows_of(9, kAna).size(), 1u);
}

TEST_F(HeldChangeImport, TheYearConversionIntoTheFolderIsRefused) {
  const auto before = folder_files();
  const auto opened = YearConversion::open(1, origin.string(), text_value(var::LOCARQ));
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.message().rfind(cp1252("Há troca de CPF não terminada na pasta "), 0), 0u)
      << opened.message();
  EXPECT_NE(opened.message().find(cp1252("para 070.680.938-68 (terminal 02)")), std::string::npos);
  EXPECT_EQ(folder_files(), before);
}

}  // namespace
}  // namespace kv
