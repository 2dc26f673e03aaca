// Tables are shared with other xBase programs: a table written here is read by Debian's
// python3-dbfread in the code page its header names (Windows-1252: structure, accented
// values, wide text, memos, deleted rows), a table written by python3-dbf in code page 850
// is read here and stays in 850 through appends and a pack.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/test_support.h"
#include "process.h"
#include "rt/date.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;

const char* kPython = "/usr/bin/python3";

// True only when the interpreter exists and the import exits with 0. run gives -1 when nothing
// could be started, so that case counts as a missing module too.
bool python_has(const char* module) {
  if (!std::filesystem::exists(kPython)) return false;
  return testing::run({kPython, "-c", std::string("import ") + module}).status == 0;
}

TEST(Interop, TableWrittenHereReadsInDbfread) {
  // Without the Python module there is nothing to compare with, so the test is skipped, not
  // failed.
  if (!python_has("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir dir;
  const std::string path = dir.file("IMP09.DBF");
  // 290 + 3 + 7 = 300 bytes in code page 850, where each accented letter takes one byte. The
  // accents sit at bytes 291 to 293, past the 255 that a one-byte field length could reach.
  const std::string long_text = std::string(290, 'a') + cp850("ção") + std::string(7, 'z');
  {
    // The inner block closes the table before Python opens the file. I7_2 is 512 wide, more than
    // one length byte holds, and the expected listing checks that the reader gets the full width
    // with 0 decimals.
    auto t = testing::make_table(path, {{"CPF", 'C', 11},
                                        {"NOMECONTR", 'C', 53},
                                        {"I7_2", 'C', 512},
                                        {"VALOR", 'N', 15, 2},
                                        {"QTD", 'N', 4},
                                        {"NASC", 'D'},
                                        {"ATIVO", 'L'},
                                        {"NOTA", 'M'}});
    ASSERT_TRUE(t);
    testing::add_row(*t, {"12345678901", cp850("José Antônio Conceição"), long_text, 1234.5, 7,
                          make_date(1980, 2, 29), true, cp850("memória\r\nsegunda linha")});
    // The empty date and the empty memo must both come out as None in Python, not as a blank text
    // or an error.
    testing::add_row(*t, {"98765432100", "Maria", "x", -0.25, -3, Date{}, false, ""});
    testing::add_row(*t,
                     {"00000000000", "Apagado", "y", 1.0, 1, make_date(2024, 5, 31), true, "z"});
    // Row 3 is only marked deleted. It stays in the file, and the script lists it through
    // t.deleted as the 'D' line.
    ASSERT_TRUE(t->go_to(3));
    ASSERT_TRUE(t->delete_row());
  }
  // Strict decoding turns a byte that is invalid in the header's code page into a failed run. The
  // values are printed with repr, so the memo's line break shows as escapes and each record stays
  // on one line. Writing UTF-8 bytes directly keeps the result independent of the locale.
  const char* script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
assert t.encoding == 'cp1252', t.encoding
out = []
for f in t.fields:
    out.append('F %s %s %d %d' % (f.name, f.type, f.length, f.decimal_count))
for r in t:
    out.append('R ' + '|'.join(repr(v) for v in r.values()))
for r in t.deleted:
    out.append('D ' + '|'.join(repr(v) for v in r.values()))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";
  auto ran = testing::run({kPython, "-c", script, path});
  ASSERT_EQ(ran.status, 0) << ran.out;
  // Numbers show how they were stored: QTD has no decimals and reads as the integer 7, while VALOR
  // has two and reads 1.00 as 1.0. Character values come without their padding.
  const std::string expected =
      "F CPF C 11 0\n"
      "F NOMECONTR C 53 0\n"
      "F I7_2 C 512 0\n"
      "F VALOR N 15 2\n"
      "F QTD N 4 0\n"
      "F NASC D 8 0\n"
      "F ATIVO L 1 0\n"
      "F NOTA M 10 0\n"
      "R '12345678901'|'José Antônio Conceição'|'" +
      utf8_from_cp850(long_text) +
      "'|1234.5|7|datetime.date(1980, 2, 29)|True|'memória\\r\\nsegunda linha'\n"
      "R '98765432100'|'Maria'|'x'|-0.25|-3|None|False|None\n"
      "D '00000000000'|'Apagado'|'y'|1.0|1|datetime.date(2024, 5, 31)|True|'z'\n";
  EXPECT_EQ(ran.out, expected);
}

TEST(Interop, TableWrittenByPythonDbfReadsHere) {
  if (!python_has("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  // The memo is 14 characters repeated 60 times, 840 bytes in code page 850, so it runs over more
  // than one 512-byte memo block.
  const char* script = R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'nome C(30); valor N(12,2); qtd N(5,0); nasc D; ok L; nota M',
              dbf_type='db3', codepage='cp850')
t.open(mode=dbf.READ_WRITE)
t.append(('José Antônio', 1234.5, 12, datetime.date(1980, 2, 29), True, 'memória longa ' * 60))
t.append(('Maria', -0.25, -7, None, False, ''))
t.append(('Apagado', 1, 0, datetime.date(2024, 5, 31), True, 'x'))
dbf.delete(t[2])
t.close()
)";
  const std::string path = dir.file("py.dbf");
  auto ran = testing::run({kPython, "-c", script, path});
  ASSERT_EQ(ran.status, 0) << ran.out;
  // Deleted rows must be visible here, or the second skip below would not stop on row 3.
  Settings show;
  show.hide_deleted = false;
  Error error;
  auto t = Table::open(path, Mode::shared, error, &show);
  ASSERT_TRUE(t) << error.message;
  ASSERT_EQ(t->field_count(), 6);
  EXPECT_EQ(t->field_name(0), "NOME");
  EXPECT_EQ(t->field_info(1).type, 'N');
  EXPECT_EQ(t->field_info(1).decimals, 2);
  EXPECT_EQ(t->record_count(), 3);
  ASSERT_TRUE(t->go_top());
  // A character field reads at its full width, so the expected name is padded to 30 bytes.
  EXPECT_EQ(testing::text(*t, "NOME"), PADR(cp850("José Antônio"), 30));
  EXPECT_EQ(t->get("VALOR").as_number(), 1234.5);
  EXPECT_EQ(t->get("QTD").as_number(), 12);
  EXPECT_TRUE(t->get("NASC").as_date() == make_date(1980, 2, 29));
  EXPECT_TRUE(t->get("OK").as_logical());
  std::string memo;
  for (int i = 0; i < 60; ++i) memo += cp850("memória longa ");
  EXPECT_EQ(testing::text(*t, "NOTA"), memo);
  EXPECT_FALSE(t->deleted());
  ASSERT_TRUE(t->skip(1));
  EXPECT_EQ(t->get("VALOR").as_number(), -0.25);
  EXPECT_EQ(t->get("QTD").as_number(), -7);
  EXPECT_TRUE(t->get("NASC").as_date().empty());
  EXPECT_FALSE(t->get("OK").as_logical());
  EXPECT_EQ(testing::text(*t, "NOTA"), "");
  ASSERT_TRUE(t->skip(1));
  EXPECT_TRUE(t->deleted());
  EXPECT_EQ(testing::text(*t, "NOME").substr(0, 7), "Apagado");
  // With deleted rows hidden (the program's setting) only two rows are seen, and an
  // order built here over the foreign file works.
  t.reset();
  // The shared handle is dropped first because this open asks for exclusive use, which the pack
  // further down works under.
  t = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(t->create_order(dir.file("py"), "UPPER(NOME)"));
  EXPECT_EQ(testing::walk(*t), (std::vector<std::int64_t>{1, 2}));
  // Three letters are enough to find the 30-byte key that starts with "MARIA".
  ASSERT_TRUE(t->seek(Value("MAR"), false));
  EXPECT_EQ(t->recno(), 2);
  // Rows we append are read back by python, and the table stays in 850 through a pack.
  testing::add_row(*t, {cp850("Ângela"), 3.0, 1, make_date(2000, 1, 1), false, cp850("nova ação")});
  ASSERT_TRUE(t->pack()) << t->error().message;
  // Closes the table before the other program reads it.
  t.reset();
  auto check = testing::run({kPython, "-c", R"(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open()
r = t[2]
sys.stdout.buffer.write(('%s|%s|%s|%s|%s' % (t.codepage.name, r.nome.strip(), r.valor, r.nasc,
                                             r.nota)).encode('utf-8'))
)",
                             path});
  ASSERT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "cp850|Ângela|3.0|2000-01-01|nova ação");
}

// Visual FoxPro tables keep 263 bytes after their field descriptors: they pass the header
// checks and read here like any other table.
TEST(Interop, FoxProTablesWrittenByPythonDbfReadHere) {
  if (!python_has("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  TempDir dir;
  const std::string path = dir.file("fox.dbf");
  // The table type goes in as the script's second argument, after the path.
  auto ran = testing::run({kPython, "-c", R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'nome C(20); valor N(10,2); nasc D; ok L', dbf_type=sys.argv[2],
              codepage='cp1252')
t.open(mode=dbf.READ_WRITE)
t.append(('Conceição', 12.5, datetime.date(2001, 12, 31), True))
t.close()
)",
                           path, "vfp"});
  ASSERT_EQ(ran.status, 0) << ran.out;
  auto t = testing::open_table(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->go_top());
  // The file is in Windows-1252 but the text is compared in code page 850: values are converted on
  // reading. TRIM removes the padding to 20.
  EXPECT_EQ(TRIM(testing::text(*t, "NOME")), cp850("Conceição"));
  EXPECT_EQ(t->get("VALOR").as_number(), 12.5);
  EXPECT_TRUE(t->get("NASC").as_date() == make_date(2001, 12, 31));
  EXPECT_TRUE(t->get("OK").as_logical());
}

}  // namespace
}  // namespace kv::dbf
