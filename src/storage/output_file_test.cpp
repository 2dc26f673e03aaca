// The output file of the exports when it cannot be put in place: a folder stands at its
// name by the time it is closed. The close fails with the system's error, the name keeps
// the folder and what it holds, and the error's message is the one of its code.
#include "storage/output_file.h"

#include <cerrno>
#include <set>
#include <string>

#include "storage/catalogue_test_support.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

struct OutputFile : ::testing::Test, testing::StorageFixture {};

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST_F(OutputFile, AFolderAtTheNameFailsTheCloseWithItsErrorAndKeepsTheFolder) {
  const fs::path name = root / "Bens11144477735ANA.xml";
  std::set<std::string> expected = names_in(root);
  expected.insert(name.filename().string());
  ASSERT_TRUE(ABRE_DISCO(name.string()));
  ASSERT_TRUE(write_output("<bens/>"));
  fs::create_directory(name);
  { std::ofstream(name / "guardado.txt") << "fica"; }
  EXPECT_FALSE(close_output());
  EXPECT_EQ(output_error(), EISDIR);
  ASSERT_TRUE(fs::is_directory(name));
  EXPECT_EQ(std::distance(fs::directory_iterator(name), fs::directory_iterator{}), 1);
  // Nothing of the file is left beside the name either.
  EXPECT_EQ(names_in(root), expected);
  device.key(K_ENTER);
  EXPECT_FALSE(VEJAERRO(system_error_code(output_error()), name.string()));
  EXPECT_EQ(last_box("|"), cp1252("Erro! Acesso negado. Outro terminal usando? |") + name.string());

  // A close that puts the file in place leaves no error behind.
  const fs::path other = root / "Bens52998224725BRUNO.xml";
  ASSERT_TRUE(ABRE_DISCO(other.string()));
  ASSERT_TRUE(write_output("<bens/>"));
  EXPECT_TRUE(close_output());
  EXPECT_EQ(output_error(), 0);
}

}  // namespace
}  // namespace kv
