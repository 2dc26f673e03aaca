// Text shared with other xBase programs through the taxpayer register: a name written by
// python3-dbf shows with its accents on the terminal and is found by the name order, and a
// name the program stores is read right by python3-dbfread, in the code page the register's
// header names: Windows-1252 for a folder made by this program, 850 for a folder whose
// tables an earlier build (or another tool) marked 850, which keeps its mark.
#include <gtest/gtest.h>

#include <filesystem>

#include "../dbf/process.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/tables.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const char* kPython = "/usr/bin/python3";
constexpr const char* kAccents = "ÁÂÃÀÇÉÊÍÓÔÕÚÜ áâãàçéêíóôõúü";

bool python_has(const char* module) {
  return fs::exists(kPython) &&
         dbf::testing::run({kPython, "-c", std::string("import ") + module}).status == 0;
}

std::vector<unsigned char> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void set_language_byte(const fs::path& path, unsigned char mark) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(29);
  f.put(static_cast<char>(mark));
}

class StoredText : public ::testing::Test, public testing::StorageFixture {
 protected:
  dbf::Table& current() {
    dbf::Table* t = areas.current();
    EXPECT_NE(t, nullptr);
    return *t;
  }
  fs::path register_file() const { return taxpayer / "IMP0924.DBF"; }
};

TEST_F(StoredText, NamesCrossToOtherProgramsInTheRegistersCodePage) {
  if (!python_has("dbf") || !python_has("dbfread"))
    GTEST_SKIP() << "python3-dbf / python3-dbfread are not installed";
  struct Case {
    const char* folder;
    int mark;  // language byte the register carries; -1: as this program creates it
    unsigned char expected_mark;
    const char* python_page;
  };
  const Case cases[] = {
      {"made by this program", -1, 0x03, "cp1252"},
      {"made by an earlier build", 0x02, 0x02, "cp850"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    areas.close_all();
    fs::remove_all(taxpayer);
    fs::create_directories(taxpayer);
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    areas.close_all();
    if (c.mark >= 0) set_language_byte(register_file(), static_cast<unsigned char>(c.mark));

    // Another program adds a taxpayer, in the page it finds in the header.
    const std::string name = std::string("JOSÉ ") + kAccents;
    auto wrote = dbf::testing::run({kPython, "-c", R"(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(mode=dbf.READ_WRITE)
assert t.codepage.name == sys.argv[3], t.codepage.name
t.append({'cpf': '12345678901', 'nomecontr': sys.argv[2]})
t.close()
)",
                                    register_file().string(), name, c.python_page});
    ASSERT_EQ(wrote.status, 0) << wrote.out;

    // The program shows it as typed and finds it by the name order, with a key typed in 850.
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    ASSERT_TRUE(current().set_order(2));
    ASSERT_TRUE(seek_found(current(), Value(UPPER(cp850("JOSÉ ÁÂÃ")))));
    EXPECT_EQ(current().get("CPF").as_text(), "12345678901");
    term.write(5, 2, TRIM(current().get("NOMECONTR").as_text()));
    EXPECT_EQ(term.dump(5, 2, 5, 60), "\n" + name);

    // A name the user enters is stored in the register's page and read right by another
    // reader that takes the page from the header.
    ASSERT_TRUE(current().lock_row());
    const std::string typed = std::string("MARIA ") + kAccents;
    ASSERT_TRUE(current().put("NOMECONTR", Value(cp850(typed))));
    current().unlock();
    areas.close_all();
    const auto b = file_bytes(register_file());
    EXPECT_EQ(b[29], c.expected_mark);
    const std::string stored = c.expected_mark == 0x02 ? cp850(typed) : cp1252(typed);
    EXPECT_NE(std::string(b.begin(), b.end()).find(stored), std::string::npos);
    auto read = dbf::testing::run({kPython, "-c", R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
sys.stdout.buffer.write((t.encoding + '|' + next(iter(t))['NOMECONTR'].strip()).encode('utf-8'))
)",
                                   register_file().string()});
    ASSERT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read.out, std::string(c.python_page) + "|" + typed);
  }
}

}  // namespace
}  // namespace kv
