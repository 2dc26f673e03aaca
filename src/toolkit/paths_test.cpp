// Folder texts against a drive mapped to a temporary folder: backslashes, existence,
// file lists and sizes, folders created level by level, and the checks of folder entries.
#include "toolkit/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/test_support.h"
#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::DriveScreenTest;
using test::DriveTest;

TEST(FolderTexts, SeparatorsOfTheSystemAndOfLinuxFolders) {
  struct Case {
    std::string (*helper)(std::string_view);
    const char* text;
    const char* result;
  };
  const Case kCases[] = {
      {BAR_DIR, "C:\\DADOS", "C:\\DADOS\\"},
      {BAR_DIR, "C:\\DADOS\\", "C:\\DADOS\\"},
      {BAR_DIR, "", "\\"},
      {BAR_DIR, "/tmp/dados", "/tmp/dados/"},  // a Linux folder keeps its own separator
      {BAR_DIR, "/tmp/dados/", "/tmp/dados/"},
      {BAR_ESQ, "DADOS", "\\DADOS"},
      {BAR_ESQ, "\\DADOS", "\\DADOS"},
      {BAR_FORA, "C:\\DADOS\\\\", "C:\\DADOS\\"},
      {BAR_FORA, "/tmp/dados/", "/tmp/dados"},
      {BAR_FORA, "/tmp/dados\\", "/tmp/dados"},
      {BAR_FORA, "/", "/"},  // the root stays
      {TIRA_DIR, "C:\\DADOS\\IMP0124.DBF", "IMP0124.DBF"},
      {TIRA_DIR, "/tmp/dados/IMP0124.DBF", "IMP0124.DBF"},
      {TIRA_DIR, "IMP0124.DBF", "IMP0124.DBF"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.helper(c.text), c.result) << c.text;
}

TEST_F(DriveTest, FolderExists) {
  fs::create_directories(root + "/X/Dados");
  struct Case {
    const char* path;
    bool exists;
  };
  const Case kCases[] = {
      {"C:\\", true},                                // the drive root itself
      {"C:\\X\\", true},                             // tests C:\X
      {"C:\\X", true},    {"C:\\x\\DADOS\\", true},  // names found whatever their case
      {"C:\\Y\\", false}, {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(VERDIR(c.path), c.exists) << c.path;
}

// A list as an office's folder list holds it: many folders of one parent (listed once)
// beside names the listing cannot answer as written, each of which must still be found
// or missed exactly as VERDIR finds or misses it alone.
TEST_F(DriveTest, FoldersOfAListFoundTogether) {
  struct Case {
    std::string path;
    bool exists;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "F" + std::to_string(i);
    fs::create_directories(root + "/P/" + name);
    cases.push_back({"C:\\P\\" + name + "\\", true});
  }
  fs::create_directories(root + "/P/Misto");
  fs::create_directories(root + "/P/Ação");
  fs::create_directories(root + "/Q/A");
  fs::create_directory_symlink(root + "/Q/A", root + "/P/ELO");
  sys::testing::write_text(root + "/P/ARQ", "x");
  const std::vector<Case> kOthers = {
      {"C:\\P\\F1", true},             // no trailing separator
      {"C:\\P\\F99\\", false},         // not there
      {"C:\\P\\MISTO\\", true},        // another case on disk
      {cp850("C:\\P\\Ação\\"), true},  // a name outside ASCII
      {cp850("C:\\P\\Acao\\"), false},
      {"C:\\P\\ELO\\", true},   // a link to a folder
      {"C:\\P\\ARQ\\", false},  // a file, not a folder
      {"C:\\P\\..\\", true},
      {"C:\\P\\.\\", true},
      {root + "/P/F3/", true},  // a Linux folder of the same parent
      {root + "/P/F98/", false},
      {"C:\\Q\\A\\", true},  // a parent with few folders
      {"C:\\Q\\B\\", false},
      {"C:\\Q\\F5\\", false},  // a name of the listed parent, under another one
      {"C:\\", true},
      {"C:", true},
      {"", false},
  };
  cases.insert(cases.begin() + 7, kOthers.begin(), kOthers.end());
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(c.path);
  const std::vector<bool> found = VERDIR_ALL(paths);
  ASSERT_EQ(found.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(found[i], cases[i].exists) << cases[i].path;
    EXPECT_EQ(found[i], VERDIR(cases[i].path)) << cases[i].path;
  }
}

// The record of the last check stands in for the listing only while the parent and the
// names asked for are as recorded: a folder removed, a name added to the list, a parent
// renamed away and another put in its place, or a record cut short are all found as a
// check without the record finds them.
TEST_F(DriveTest, FoldersOfAListCheckedAgainstTheRecordOfTheLastCheck) {
  const long long saved = folder_settled_ns;
  folder_settled_ns = 0;  // record a parent changed a moment ago
  const std::string record = root + "/DIRET00.PST";
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    fs::create_directories(root + "/P/F" + std::to_string(i));
    paths.push_back("C:\\P\\F" + std::to_string(i) + "\\");
  }
  const std::vector<bool> all(paths.size(), true);
  auto expect = [&](const std::vector<std::string>& list, const char* step) {
    const std::vector<bool> found = VERDIR_ALL(list, record);
    ASSERT_EQ(found.size(), list.size()) << step;
    for (std::size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(found[i], VERDIR(list[i])) << step << ": " << list[i];
  };
  expect(paths, "first check");
  ASSERT_TRUE(fs::exists(record)) << "the check left no record";
  expect(paths, "the parent unchanged");
  EXPECT_EQ(VERDIR_ALL(paths, record), all);

  fs::remove(root + "/P/F7");
  expect(paths, "a folder removed");
  EXPECT_FALSE(VERDIR_ALL(paths, record)[7]);

  std::vector<std::string> more = paths;
  more.push_back("C:\\P\\F99\\");
  expect(more, "a name added to the list");
  EXPECT_FALSE(VERDIR_ALL(more, record).back());

  fs::create_directories(root + "/P/F7");
  expect(paths, "the folder back");
  fs::rename(root + "/P", root + "/OLD");
  fs::create_directories(root + "/P/F0");
  expect(paths, "another parent in its place");
  EXPECT_TRUE(VERDIR_ALL(paths, record)[0]);
  EXPECT_FALSE(VERDIR_ALL(paths, record)[1]);

  fs::resize_file(record, fs::file_size(record) / 2);
  expect(paths, "a record cut short");
  sys::testing::write_text(record, "not a record at all");
  expect(paths, "a record of another kind");
  // A link or a FIFO planted at the record's name: the check is the full one, nothing is
  // written through the link and nothing waits on the FIFO.
  const std::string victim = root + "/alheio.txt";
  sys::testing::write_text(victim, "de outro");
  fs::remove(record);
  fs::create_symlink(victim, record);
  expect(paths, "a link at the record");
  EXPECT_EQ(sys::testing::read_text(victim), "de outro");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(record)));
  fs::remove(record);
  ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
  expect(paths, "a FIFO at the record");
  EXPECT_EQ(fs::symlink_status(record).type(), fs::file_type::fifo);
  folder_settled_ns = saved;
}

TEST_F(DriveTest, FileListsAndSizes) {
  fs::create_directories(root + "/D");
  sys::testing::write_text(root + "/D/imp0124.dbf", std::string(100, 'x'));
  sys::testing::write_text(root + "/D/IMP0224.DBF", std::string(50, 'x'));
  sys::testing::write_text(root + "/D/notas.txt", "abc");

  EXPECT_EQ(SIZE("C:\\D\\", "*.DBF"), 150);
  EXPECT_EQ(SIZE(), 0);

  std::vector<std::string> list(3, "old");
  EXPECT_EQ(ARRAY_DIR("C:\\D\\*.dbf", list), 0);
  EXPECT_EQ(list, (std::vector<std::string>{"IMP0224.DBF", "imp0124.dbf", ""}));
  EXPECT_EQ(AFULL(list), 2);

  std::vector<std::string> unsorted{"b", "a", "", "0"};
  ARRAY_SORT(unsorted);  // only the filled front part
  EXPECT_EQ(unsorted, (std::vector<std::string>{"a", "b", "", "0"}));
  EXPECT_EQ(AFULL(std::vector<std::string>{"a", "b"}), 2);
}

TEST(Folders, EveryLevelIsCreated) {
  ScopedRuntime rt;
  const std::string root = rt.folder().string();
  sys::testing::EnvGuard drive("KV_DRIVE_C", root.c_str());
  EXPECT_EQ(MAKEDIRALL("C:\\A\\B\\C\\"), 0);
  EXPECT_TRUE(fs::is_directory(root + "/A/B/C"));
  EXPECT_EQ(MAKEDIRALL("C:\\A\\B"), 0);  // existing levels are fine
  sys::testing::write_text(root + "/F", "a file where a level should be");
  EXPECT_EQ(MAKEDIRALL("C:\\F\\X"), 80);
}

TEST_F(DriveScreenTest, NewFolderIsCreatedLevelByLevelOnRequest) {
  fs::create_directories(root + "/A");
  device.key('S');  // "Cria a nova pasta?"
  EXPECT_TRUE(CRI_NDIR("  C:\\A\\B\\C\\ ", " KV2024"));
  EXPECT_TRUE(fs::is_directory(root + "/A/B/C"));
  EXPECT_TRUE(device.script_done());  // no error box came
  EXPECT_EQ(last_message(), cp1252("Pasta nova para  KV2024?\r\nCria a nova pasta?"));

  EXPECT_TRUE(CRI_NDIR("C:\\A\\B", "x"));  // exists: no question
  device.key('N');
  EXPECT_FALSE(CRI_NDIR("C:\\A\\D", "x"));
  EXPECT_FALSE(fs::exists(root + "/A/D"));

  sys::testing::write_text(root + "/A/F", "a file, not a folder");
  device.keys({'S', K_ENTER});
  EXPECT_FALSE(CRI_NDIR("C:\\A\\F\\G", "x"));
  // The message names the folder by its Linux path.
  EXPECT_EQ(last_message(), cp1252("Problemas ao criar a pasta " + root + "/A/F/G"));
}

TEST_F(DriveScreenTest, NumberedTablesMustAllExist) {
  fs::create_directories(root + "/ORIG");
  for (int n = 1; n <= 4; ++n)
    sys::testing::write_text(root + "/ORIG/imp0" + std::to_string(n) + "23.dbf", "");
  device.key(K_ENTER);
  EXPECT_TRUE(VEJA_ARQ(5, "C:\\ORIG\\", "IMP", "23"));
  EXPECT_EQ(last_message(), cp1252("Não encontrado o Arquivo " + root +
                                   "/ORIG/IMP0523.DBF\r\nEntre na pasta indicada para criá-lo"));
  EXPECT_FALSE(VEJA_ARQ(4, "C:\\ORIG\\", "IMP", "23"));
  for (int n = 1; n <= 6; ++n)
    sys::testing::write_text(root + "/ORIG/QVT" + std::to_string(n) + ".DBF", "");
  EXPECT_FALSE(VEJA_ARQ(6, "C:\\ORIG\\", "QVT", ""));  // one digit for the cash-book tables
  EXPECT_TRUE(device.script_done());
}

TEST_F(DriveScreenTest, FolderChecksOnlyWarn) {
  EXPECT_FALSE(CONFER_DIR("C:\\NADA"));
  EXPECT_EQ(term.dump(25, 0, 25, 79),
            "\n<Dir> " + root + "/NADA não encontrado. Assumindo o padrão!");
  EXPECT_TRUE(CONFER_DIR("C:\\"));

  struct Case {
    const char* entry;
    const char* message;  // nullptr: no box
  };
  const Case kCases[] = {
      {"   ", "Informe a pasta solicitada!"},
      {"C", "Especifique o drive com ':' após a letra"},
      {"CX\\DADOS", "Especifique o drive com ':' após a letra"},
      {" C:\\DADOS", nullptr},
  };
  for (const auto& c : kCases) {
    RT().vars.assign("CTEXT1", Value(""));
    if (c.message != nullptr) device.key(K_ENTER);
    EXPECT_TRUE(ESPCIF(c.entry)) << c.entry;
    EXPECT_EQ(last_message(), c.message ? cp1252(c.message) : "") << c.entry;
    EXPECT_TRUE(device.script_done()) << c.entry;
  }
}

}  // namespace
}  // namespace kv
