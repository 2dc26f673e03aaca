// Fixture of the office services' tests: two taxpayer folders over the storage fixture,
// rows written into their year tables with the table engine, and the live rows read back
// with python3-dbfread, a reader independent of ours.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbf/table.h"
#include "office/foldertables.h"
#include "rt/text.h"
#include "storage/catalogue_test_support.h"
#include "sys/process.h"

namespace kv::testing {

inline bool dbfread_available() {
  sys::RunOptions quiet;
  quiet.capture = true;
  const sys::RunResult r = sys::run_program({"/usr/bin/python3", "-c", "import dbfread"}, quiet);
  return r.status == sys::RunStatus::finished && r.exit_code == 0;
}

struct OfficeFixture : ::testing::Test, StorageFixture {
  fs::path other = root / "pasta2";

  OfficeFixture() { fs::create_directories(other); }

  std::string text(const fs::path& folder) const { return folder_text(folder); }

  // Rows appended to year table n of the folder (created when missing), one RowWrite each.
  void add(const fs::path& folder, int n, const std::vector<dbf::RowWrite>& rows) {
    FolderTables tables(text(folder));
    Notices notices;
    dbf::Table* t = tables.open(n, false, true, notices);
    ASSERT_NE(t, nullptr) << (notices.empty() ? "" : notices.front().message);
    for (const dbf::RowWrite& row : rows) ASSERT_TRUE(t->append([&] { return t->write(row); }));
    ASSERT_TRUE(t->commit());
  }
  void register_taxpayer(const fs::path& folder, const std::string& cpf, const std::string& name,
                         dbf::RowWrite more = {}) {
    dbf::RowWrite row = more;
    row.set("CPF", Value(cpf)).set("NOMECONTR", Value(name));
    add(folder, 9, {row});
  }

  // Every live row of the folder's year tables as "table|CPF|value", the value being
  // the field the test names for that table (the asset line, the name, ...).
  std::multiset<std::string> live(const fs::path& folder) {
    const char* script = R"(
import glob, os, sys, dbfread
shown = {2: 'I1_2', 3: 'NOMEDEPEN', 4: 'I7_0', 5: 'I8_0', 7: 'CPFALIEN', 9: 'NOMECONTR', 15: 'ATV_BRASIL'}
for path in sorted(glob.glob(os.path.join(sys.argv[1], 'IMP[0-9][0-9]24.DBF'))):
    n = int(os.path.basename(path)[3:5])
    for r in dbfread.DBF(path, encoding='cp1252', char_decode_errors='strict'):
        value = r.get(shown.get(n, 'CPF'))
        if isinstance(value, float) and value == int(value):
            value = int(value)
        print('%d|%s|%s' % (n, (r['CPF'] or '').strip(), str(value if value is not None else '').strip()))
)";
    sys::RunOptions capture;
    capture.capture = true;
    const sys::RunResult r =
        sys::run_program({"/usr/bin/python3", "-c", script, folder.string()}, capture);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::multiset<std::string> rows;
    std::size_t at = 0;
    for (std::size_t end; (end = r.output.find('\n', at)) != std::string::npos; at = end + 1)
      rows.insert(r.output.substr(at, end - at));
    return rows;
  }
  // The live rows of year table n as "CPF|field|field...", the fields named.
  std::multiset<std::string> fields(const fs::path& folder, int n,
                                    const std::vector<std::string>& names) {
    const char* script = R"(
import sys, dbfread
path, names = sys.argv[1], sys.argv[2].split(',')
def shown(v):
    if isinstance(v, float) and v == int(v):
        v = int(v)
    return str(v if v is not None else '').strip()
for r in dbfread.DBF(path, encoding='cp1252', char_decode_errors='strict'):
    sys.stdout.buffer.write(('|'.join([r['CPF'].strip()] + [shown(r[f]) for f in names]) + '\n').encode('utf-8'))
)";
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
    sys::RunOptions capture;
    capture.capture = true;
    FolderTables tables(text(folder));
    const sys::RunResult r =
        sys::run_program({"/usr/bin/python3", "-c", script, tables.path(n), list}, capture);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::multiset<std::string> rows;
    std::size_t at = 0;
    for (std::size_t end; (end = r.output.find('\n', at)) != std::string::npos; at = end + 1)
      rows.insert(r.output.substr(at, end - at));
    return rows;
  }
  // Only the rows of one CPF.
  std::multiset<std::string> live(const fs::path& folder, const std::string& cpf) {
    std::multiset<std::string> mine;
    for (const std::string& row : live(folder))
      if (row.find("|" + cpf + "|") != std::string::npos) mine.insert(row);
    return mine;
  }
};

}  // namespace kv::testing
