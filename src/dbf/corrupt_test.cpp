// Damaged input: files that are not tables, headers that count more rows than the file
// holds (reported, then repaired on request) or fewer (rows taken back, blank leftovers
// of an interrupted append left out), missing memo files, and bags that are garbage,
// cut short, foreign, for another key or damaged inside: a clear error or a rebuild,
// never a crash and never rows silently lost.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dbf/test_support.h"
#include "rt/number.h"
#include "rt/text.h"

namespace kv::dbf {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void patch(const std::string& path, std::size_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class Damage : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}, {"N", 'N', 5}});
    ASSERT_TRUE(t);
    for (int i = 1; i <= 5; ++i) testing::add_row(*t, {std::to_string(i * 111), i});
  }
  std::size_t header = 32 + 2 * 32 + 1;
  std::size_t record = 1 + 11 + 5;
  TempDir dir;
  std::string path = dir.file("IMP01.DBF");
};

TEST_F(Damage, FilesThatAreNotTables) {
  struct Case {
    std::string bytes;
    const char* what;
  };
  const Case cases[] = {
      {"", "empty file"},
      {"not a table at all, just some text that is long enough", "text file"},
      {std::string("\x03\x7c\x01\x01\x00\x00\x00\x00\xff\x7f\x10\x00", 12) + std::string(20, '\0'),
       "header longer than the file"},
      {std::string("\x03\x7c\x01\x01\x00\x00\x00\x00\x41\x00\x05\x00", 12) + std::string(20, '\0') +
           std::string(32, '\0') + "\x0d",
       "descriptor without a name"},
  };
  for (const auto& c : cases) {
    write_file(path, c.bytes);
    Error error;
    EXPECT_FALSE(Table::open(path, Mode::shared, error)) << c.what;
    EXPECT_EQ(error.fault, Fault::damaged) << c.what;
    EXPECT_EQ(error.message.rfind("Arquivo danificado: IMP01.DBF", 0), 0u) << error.message;
  }
}

// Headers that look like a table but do not add up: each is refused with the file's name,
// never read with fields at the wrong place.
TEST_F(Damage, HeadersThatDoNotAddUp) {
  struct Case {
    std::size_t at;
    std::string bytes;
    const char* what;
  };
  const Case cases[] = {
      {header - 1, " ", "terminator byte missing at header length - 1"},
      {10, std::string("\x12\x00", 2), "record length not 1 + the field widths"},
      {32 + 32 + 11, "D", "date field 5 wide"},
      {32 + 32 + 11, "L", "logical field 5 wide"},
      {32 + 32 + 11, "M", "memo field 5 wide"},
      {32 + 32 + 17, "\x05", "decimals as wide as the number"},
      {8, std::string("\x81\x00", 2), "header length beyond the field count"},
      {8, std::string("\x60\x00", 2), "header length short of the terminator"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    SetUp();
    patch(path, c.at, c.bytes);
    Error error;
    EXPECT_FALSE(Table::open(path, Mode::shared, error));
    EXPECT_EQ(error.fault, Fault::damaged);
    EXPECT_EQ(error.message.rfind("Arquivo danificado: IMP01.DBF (", 0), 0u) << error.message;
    EXPECT_FALSE(repair(path, error)) << "repair takes a bad header as a table";
  }
}

// Another program cuts the table short in place while it is open here: the rows it took
// away are reported as damage, whether they shared the last page left or lay in pages
// wholly past the new end, never read as rows of blank bytes and never ending the
// program; the rows left are read as before, by position and by a walk in file order.
TEST_F(Damage, TableCutShortWhileOpen) {
  struct Case {
    int rows_left;
    int row_read;
    const char* what;
  };
  const Case cases[] = {
      {2, 4, "row gone from the last page left"},
      {10, 290, "row gone with its whole page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    SetUp();
    {
      auto t = testing::open_table(path, Mode::exclusive);
      ASSERT_TRUE(t);
      for (int i = 6; i <= 300; ++i) testing::add_row(*t, {std::to_string(i * 111), i % 100});
    }
    auto t = testing::open_table(path, Mode::shared);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->go_to(c.row_read));
    EXPECT_EQ(t->field(0).as_text(), pad(std::to_string(c.row_read * 111), 11));
    fs::resize_file(path, header + static_cast<std::size_t>(c.rows_left) * record);
    EXPECT_FALSE(t->go_to(c.row_read));
    EXPECT_EQ(t->error().fault, Fault::damaged);
    EXPECT_NE(t->error().message.find("registro incompleto"), std::string::npos)
        << t->error().message;
    ASSERT_TRUE(t->go_to(c.rows_left));
    EXPECT_EQ(t->field(0).as_text(), pad(std::to_string(c.rows_left * 111), 11));
    // A walk in file order reads every row left, then reports the first one gone.
    ASSERT_TRUE(t->go_top()) << t->error().message;
    for (int r = 1; r <= c.rows_left; ++r) {
      ASSERT_EQ(t->recno(), r);
      EXPECT_EQ(t->field(0).as_text(), pad(std::to_string(r * 111), 11));
      if (r < c.rows_left) {
        ASSERT_TRUE(t->skip(1)) << t->error().message;
      }
    }
    EXPECT_FALSE(t->skip(1));
    EXPECT_EQ(t->error().fault, Fault::damaged);
    EXPECT_NE(t->error().message.find("registro incompleto"), std::string::npos)
        << t->error().message;
  }
}

// Bytes past the counted rows are never taken as rows by an open, which never rewrites
// the count either; a cut file is refused. Only repair() sets the count from the file,
// and it says what it took in and what it dropped.
TEST_F(Damage, BytesPastTheLastRowAreLeftToTheExplicitRepair) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    bool opens;
    std::int64_t count_open;  // rows an open sees
    std::int64_t count_repaired;
    RepairReport expected;
  };
  const Case cases[] = {
      {"count never written, then a blank row of a dead append",
       [&] {
         patch(path, 4, std::string("\x03\x00\x00\x00", 4));
         patch(path, header + 5 * record, std::string(record, ' ') + "\x1a");
       },
       true,
       3,
       5,
       {0, 2, static_cast<std::int64_t>(record)}},
      {"file cut inside row 4",
       [&] { fs::resize_file(path, header + 3 * record + 7); },
       false,
       0,
       3,
       {2, 0, 7}},
      {"garbage after the end mark",
       [&] { patch(path, header + 5 * record + 1, "xyz"); },
       true,
       5,
       5,
       {0, 0, 3}},
      {"nothing wrong", [] {}, true, 5, 5, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    SetUp();
    c.spoil();
    const auto before = fs::file_size(path);
    {
      Error error;
      auto t = Table::open(path, Mode::shared, error);
      ASSERT_EQ(static_cast<bool>(t), c.opens) << error.message;
      if (t) {
        EXPECT_EQ(t->record_count(), c.count_open);
        ASSERT_TRUE(t->go_bottom());
        EXPECT_EQ(t->recno(), c.count_open);
      } else {
        EXPECT_EQ(error.fault, Fault::damaged);
        EXPECT_NE(error.message.find("5 registros"), std::string::npos) << error.message;
      }
    }
    EXPECT_EQ(fs::file_size(path), before) << "an open changed the file";
    if (c.opens) {
      auto t = testing::open_table(path);
      EXPECT_EQ(t->record_count(), c.count_open) << "an open rewrote the count";
    }
    Error error;
    RepairReport report;
    ASSERT_TRUE(repair(path, error, &report)) << error.message;
    EXPECT_EQ(report.rows_lost, c.expected.rows_lost);
    EXPECT_EQ(report.rows_taken, c.expected.rows_taken);
    EXPECT_EQ(report.bytes_dropped, c.expected.bytes_dropped);
    EXPECT_EQ(report.describe("IMP01.DBF").empty(), !c.expected.changed());
    EXPECT_EQ(fs::file_size(path), header + c.count_repaired * record + 1);
    auto repaired = testing::open_table(path);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->record_count(), c.count_repaired);
    ASSERT_TRUE(repaired->go_bottom());
    EXPECT_EQ(repaired->get("N").as_number(), c.count_repaired);
  }
}

TEST_F(Damage, MissingMemoFile) {
  std::string memo = dir.file("HELP.DBF");
  ASSERT_TRUE(testing::make_table(memo, {{"NOME", 'C', 10}, {"TEXTO", 'M'}}));
  fs::remove(dir.file("HELP.DBT"));
  Error error;
  EXPECT_FALSE(Table::open(memo, Mode::shared, error));
  EXPECT_EQ(error.fault, Fault::missing);
  EXPECT_NE(error.message.find("HELP.DBT"), std::string::npos) << error.message;
}

// Memo pointers are digits (blanks around them) naming a block inside the file, and a memo
// ends with its mark: anything else is an error when the memo is read, never empty text
// or the rest of the file.
TEST_F(Damage, DamagedMemoPointersAndTexts) {
  const std::string table = dir.file("HELP.DBF"), memo = dir.file("HELP.DBT");
  const std::size_t row = 32 + 2 * 32 + 1, pointer = row + 1 + 10;
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"letters in the pointer", [&] { patch(table, pointer, "     1x   "); }},
      {"pointer past 2^32 blocks", [&] { patch(table, pointer, "9999999999"); }},
      {"block beyond the file", [&] { patch(table, pointer, "       999"); }},
      {"memo without its end mark", [&] { patch(memo, 512 + 5, std::string(2, 'x')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto t = testing::make_table(table, {{"NOME", 'C', 10}, {"TEXTO", 'M'}});
      ASSERT_TRUE(t);
      testing::add_row(*t, {"um", "texto"});
    }
    c.spoil();
    auto t = testing::open_table(table, Mode::exclusive);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->go_top());
    EXPECT_EQ(testing::text(*t, "NOME"), "um        ");
    EXPECT_THROW(t->get("TEXTO"), RtError);
    EXPECT_FALSE(t->copy_to(dir.file("COPIA.DBF")));
    EXPECT_EQ(t->error().fault, Fault::damaged) << t->error().message;
    EXPECT_FALSE(t->set_filter("'x' $ TEXTO") && t->go_top());
    t.reset();
    auto target = testing::make_table(dir.file("DESTINO.DBF"), {{"NOME", 'C', 10}, {"TEXTO", 'M'}});
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->append_from(table));
    EXPECT_EQ(target->error().fault, Fault::damaged) << target->error().message;
    EXPECT_EQ(target->record_count(), 0) << "a row was appended before the failure";
  }
}

// A folder or FIFO where a table, memo file or bag should be is reported as what it is,
// and a FIFO or folder at a bag's name is never opened, truncated or deleted.
TEST_F(Damage, FoldersAndFifosAreNotFiles) {
  const std::string folder_table = dir.file("PASTA.DBF");
  fs::create_directory(folder_table);
  Error error;
  EXPECT_FALSE(Table::open(folder_table, Mode::shared, error));
  EXPECT_EQ(error.fault, Fault::io);
  EXPECT_NE(error.message.find(cp850("é uma pasta")), std::string::npos) << error.message;

  const std::string help = dir.file("HELP.DBF");
  ASSERT_TRUE(testing::make_table(help, {{"NOME", 'C', 10}, {"TEXTO", 'M'}}));
  fs::remove(dir.file("HELP.DBT"));
  fs::create_directory(dir.file("HELP.DBT"));
  EXPECT_FALSE(Table::open(help, Mode::shared, error));
  EXPECT_EQ(error.fault, Fault::io);
  EXPECT_NE(error.message.find("HELP.DBT"), std::string::npos) << error.message;
  EXPECT_NE(error.message.find(cp850("é uma pasta")), std::string::npos) << error.message;

  const std::string bag = dir.file("IMP01.cdx");
  ASSERT_EQ(::mkfifo(bag.c_str(), 0644), 0);
  auto t = testing::open_table(path, Mode::exclusive);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->open_order(bag, "CPF"));
  EXPECT_NE(t->error().message.find(cp850("não é um arquivo comum")), std::string::npos)
      << t->error().message;
  EXPECT_FALSE(t->create_order(bag, "CPF"));
  EXPECT_FALSE(remove_bag(bag, error));
  EXPECT_NE(error.message.find("IMP01.cdx"), std::string::npos) << error.message;
  EXPECT_TRUE(fs::is_fifo(bag)) << "the FIFO was deleted";

  // remove_bag deletes bags, damaged ones included, and refuses a folder.
  const std::string ours = dir.file("OURS.cdx"), spoiled = dir.file("SPOILED.cdx"),
                    folder = dir.file("FOLDER.cdx");
  ASSERT_TRUE(t->create_order(ours, "N"));
  t->detach_all();
  write_file(spoiled, std::string(600, 'f'));
  fs::create_directory(folder);
  EXPECT_TRUE(remove_bag(ours, error)) << error.message;
  EXPECT_TRUE(remove_bag(spoiled, error)) << error.message;
  EXPECT_TRUE(remove_bag(dir.file("NONE.cdx"), error)) << "a missing bag is no failure";
  EXPECT_FALSE(remove_bag(folder, error));
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_FALSE(fs::exists(spoiled));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(Damage, BadBagsAreRebuiltWhenTheKeyIsKnown) {
  const std::string bag = dir.file("IMP01.cdx");
  const std::vector<std::int64_t> by_cpf = {1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"garbage", [&] { write_file(bag, std::string(9000, 'x')); }},
      {"empty", [&] { write_file(bag, ""); }},
      {"cut short", [&] { fs::resize_file(bag, 4096); }},
      {"another key",
       [&] {
         auto t = testing::open_table(path, Mode::exclusive);
         ASSERT_TRUE(t->create_order(bag, "N"));
       }},
  };
  for (const auto& c : cases) {
    {
      auto t = testing::open_table(path, Mode::exclusive);
      ASSERT_TRUE(t->create_order(bag, "CPF"));
    }
    c.spoil();
    auto t = testing::open_table(path, Mode::shared);
    ASSERT_TRUE(t);
    if (std::string(c.what) != "another key") {
      EXPECT_FALSE(t->attach_bag(bag)) << c.what;
      EXPECT_EQ(t->error().fault, Fault::damaged) << c.what;
      EXPECT_EQ(t->error().message, cp850("Índice danificado: IMP01.cdx")) << c.what;
    }
    ASSERT_TRUE(t->open_order(bag, "CPF")) << c.what << ": " << t->error().message;
    EXPECT_EQ(t->order_key(), "CPF");
    EXPECT_EQ(testing::walk(*t), by_cpf) << c.what;
  }
  // A deleted bag is simply built again.
  fs::remove(bag);
  auto t = testing::open_table(path, Mode::shared);
  ASSERT_FALSE(t->attach_bag(bag));
  EXPECT_EQ(t->error().fault, Fault::missing);
  ASSERT_TRUE(t->open_order(bag, "CPF"));
  EXPECT_TRUE(fs::exists(bag));
  EXPECT_EQ(testing::walk(*t), by_cpf);
}

TEST_F(Damage, DamagedPageFailsOnceThenTheBagIsRebuilt) {
  const std::string bag = dir.file("IMP01.cdx");
  {
    auto t = testing::open_table(path, Mode::exclusive);
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  patch(bag, 4096, std::string(4096, '\xee'));  // the only leaf
  // The opening of the order walks the leaves: the damage is told there, and the order
  // opened with its key is built again.
  auto t = testing::open_table(path, Mode::shared);
  EXPECT_FALSE(t->attach_bag(bag));
  EXPECT_EQ(t->error().fault, Fault::damaged);
  ASSERT_TRUE(t->open_order(bag, "CPF")) << t->error().message;
  ASSERT_TRUE(t->go_top()) << t->error().message;
  EXPECT_EQ(testing::walk(*t), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
}

// Bags spoiled inside: every kind of damage fails the operation with "Índice danificado"
// at once (never a loop, never a row out of its order), and the next use rebuilds the bag.
// 600 rows give three leaves (pages 1 to 3) under one root (page 4).
class BagDamage : public ::testing::Test {
 protected:
  static constexpr int kRows = 600;
  static constexpr std::size_t kPage = 4096, kEntry = 11 + 4;
  void SetUp() override {
    auto t = testing::make_table(path, {{"CPF", 'C', 11}});
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->lock_file());
    for (int i = 1; i <= kRows; ++i) testing::add_row(*t, {STRZERO(i * 7, 11)});
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  std::string read_at(const std::string& file, std::size_t at, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string out(n, '\0');
    in.read(out.data(), static_cast<std::streamsize>(n));
    return out;
  }
  static std::string u32(std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  }
  // Rewrites a header field and the two checksums that cover it.
  void patch_header(std::size_t at, const std::string& bytes) {
    std::string h = read_at(bag, 0, 326);
    h.replace(at, bytes.size(), bytes);
    auto fnv = [&](std::size_t n) {
      std::uint32_t x = 2166136261u;
      for (std::size_t i = 0; i < n; ++i) x = (x ^ static_cast<unsigned char>(h[i])) * 16777619u;
      return x;
    };
    h.replace(40, 4, u32(fnv(40)));
    h.replace(322, 4, u32(fnv(322)));
    patch(bag, 0, h);
  }
  std::size_t slot(int page, int entry) const { return page * kPage + 16 + entry * kEntry; }
  TempDir dir;
  std::string path = dir.file("IMP01.DBF"), bag = dir.file("IMP01.cdx");
};

TEST_F(BagDamage, DamageFailsAtOnceAndTheNextUseRebuilds) {
  std::vector<std::int64_t> all(kRows);
  for (int i = 0; i < kRows; ++i) all[i] = i + 1;
  struct Case {
    const char* what;
    std::function<void()> spoil;
    bool seek;       // found by a seek of row 300's key (else by walking the order)
    bool at_attach;  // a header the attachment refuses
  };
  const Case cases[] = {
      // Damage the opening's walk of the leaves meets is refused at the attachment.
      {"leaf chain loops back", [&] { patch(bag, 2 * kPage + 8, u32(1)); }, false, true},
      {"empty leaf pointing at itself",
       [&] {
         patch(bag, 2 * kPage + 2, std::string(2, '\0'));
         patch(bag, 2 * kPage + 8, u32(2));
       },
       false, true},
      // A leaf whose count reads 0 would be an empty leaf, its entries passed over by every
      // walk and seek: the leaves hold fewer entries than the header counts.
      {"a leaf whose count reads 0", [&] { patch(bag, 2 * kPage + 2, std::string(2, '\0')); },
       false, true},
      {"a leaf whose count lost one entry",
       [&] {
         const std::string bytes = read_at(bag, kPage + 2, 2);
         const int count =
             static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
         patch(bag, kPage + 2,
               std::string{static_cast<char>(count - 1), static_cast<char>((count - 1) >> 8)});
       },
       false, true},
      {"keys out of order within a leaf",
       [&] {
         const std::string a = read_at(bag, slot(1, 10), kEntry),
                           b = read_at(bag, slot(1, 11), kEntry);
         patch(bag, slot(1, 10), b);
         patch(bag, slot(1, 11), a);
       },
       false, true},
      // The opening reads only the heads of the leaves past the first: the keys of a later
      // leaf are checked when a walk or seek takes the leaf in.
      {"keys out of order within a later leaf",
       [&] {
         const std::string a = read_at(bag, slot(2, 10), kEntry),
                           b = read_at(bag, slot(2, 11), kEntry);
         patch(bag, slot(2, 10), b);
         patch(bag, slot(2, 11), a);
       },
       false, false},
      {"keys out of order across leaves",
       [&] {
         const int leaf1 = static_cast<unsigned char>(read_at(bag, kPage + 2, 1)[0]);
         patch(bag, slot(1, leaf1 - 1), read_at(bag, slot(2, 50), kEntry));
       },
       false, false},
      {"entry count beyond the page",
       [&] { patch(bag, 3 * kPage + 2, std::string("\xe8\x03", 2)); }, false, true},
      {"page count beyond the file", [&] { patch_header(36, u32(1000)); }, false, true},
      {"root beyond the page count", [&] { patch_header(36, u32(3)); }, false, true},
      {"row no longer carries its key",
       [&] { patch(path, 32 + 32 + 1 + 299 * 12 + 1, "99999999999"); }, true, false},
  };
  for (const Mode mode : {Mode::exclusive, Mode::shared}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (mode == Mode::shared ? " (shared)" : " (exclusive)"));
      {
        auto t = testing::open_table(path, Mode::exclusive);
        ASSERT_TRUE(t->create_order(bag, "CPF"));
      }
      // Pages are spoiled before the bag is read (a page cache holds what it read); a row
      // is spoiled under a station whose cache is warm, which reads without the index byte.
      const bool at_attach = c.at_attach;
      if (!c.seek) c.spoil();
      auto t = testing::open_table(path, mode);
      ASSERT_TRUE(t);
      if (!at_attach) {
        ASSERT_TRUE(t->attach_bag(bag)) << t->error().message;
      }
      if (c.seek) {
        ASSERT_TRUE(t->seek(Value(STRZERO(300 * 7, 11)), false));
        ASSERT_EQ(testing::walk(*t), all);
        c.spoil();
      }
      bool failed = false;
      if (at_attach) {
        failed = !t->attach_bag(bag);
      } else if (c.seek) {
        failed = !t->seek(Value(STRZERO(300 * 7, 11)), false);
      } else {
        failed = !t->go_top();
        for (int steps = 0; !failed && !t->eof() && steps <= kRows; ++steps) failed = !t->skip(1);
      }
      ASSERT_TRUE(failed) << "the damage went unnoticed";
      EXPECT_EQ(t->error().fault, Fault::damaged);
      EXPECT_EQ(t->error().message, cp850("Índice danificado: IMP01.cdx"));
      if (at_attach) {
        ASSERT_TRUE(t->open_order(bag, "CPF")) << t->error().message;
      }
      std::vector<std::int64_t> expected = all;
      if (c.seek) {
        expected.erase(expected.begin() + 299);
        expected.push_back(300);
      }
      EXPECT_EQ(testing::walk(*t), expected) << "the bag was not rebuilt";
      t.reset();
      SetUp();  // the table as it was, for the next case
    }
  }
}

// An opening leaves out the walk of the leaves for a bag this program found sound, or
// wrote itself from one found sound, still as it was: a leaf count spoiled afterwards by
// another program, right after an opening or right after a write of this one, is still
// found at the next opening, and in every state a whole walk still gives every row.
TEST_F(BagDamage, ALeafSpoiledAfterTheBagWasFoundSoundOrWrittenIsFoundAtTheNextOpening) {
  const auto spoil_count = [&] { patch(bag, 2 * kPage + 2, std::string(2, '\0')); };
  // built: spoiled right after the order was made, the bag its making noted as sound.
  enum class Last { built, opened, written };
  for (const Mode mode : {Mode::exclusive, Mode::shared})
    for (const Last last : {Last::built, Last::opened, Last::written}) {
      SCOPED_TRACE(std::string(last == Last::built    ? "built"
                               : last == Last::opened ? "opened"
                                                      : "written") +
                   (mode == Mode::shared ? " (shared)" : " (exclusive)"));
      std::int64_t rows = kRows;
      for (int round = 0; round < (last == Last::built ? 0 : 3); ++round) {
        auto t = testing::open_table(path, mode);
        ASSERT_TRUE(t->attach_bag(bag)) << t->error().message;
        if (last == Last::written) {
          if (mode == Mode::shared) {
            ASSERT_TRUE(t->lock_file());
          }
          testing::add_row(*t, {STRZERO(9000 + round, 11)});
          ASSERT_TRUE(t->commit()) << t->error().message;
          ++rows;
        }
        ASSERT_TRUE(t->go_top());
        EXPECT_EQ(static_cast<std::int64_t>(testing::walk(*t).size()), rows);
      }
      spoil_count();
      auto t = testing::open_table(path, mode);
      EXPECT_FALSE(t->attach_bag(bag)) << "the damage went unnoticed";
      EXPECT_EQ(t->error().fault, Fault::damaged);
      t.reset();
      SetUp();
    }
}

// The integrity check finds each way an order can disagree with its table, tells it in
// the report, and the order is rebuilt at its next use.
TEST_F(Damage, IntegrityCheckComparesEveryOrderWithTheTable) {
  const std::string bag = dir.file("IMP01.cdx");
  const std::size_t leaf = 4096 + 16, entry = 11 + 4;
  auto recno_bytes = [](int r) { return std::string{0, 0, 0, static_cast<char>(r)}; };
  struct Case {
    const char* what;
    std::function<void()> spoil;
    OrderCheck expected;
  };
  const Case cases[] = {
      {"sound", [] {}, {}},
      {"row changed behind the bag",
       [&] { patch(path, header + 2 * record + 1, "999"); },
       {.wrong_key = 1}},
      {"entry naming no row",
       [&] { patch(bag, leaf + 4 * entry + 11, recno_bytes(99)); },
       {.missing = 1, .stray = 1}},
      {"row twice",
       [&] { patch(bag, leaf + 11, recno_bytes(2)); },
       {.missing = 1, .duplicated = 1, .wrong_key = 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    SetUp();
    {
      auto t = testing::open_table(path, Mode::exclusive);
      ASSERT_TRUE(t->create_order(bag, "CPF"));
    }
    c.spoil();
    auto t = testing::open_table(path);
    ASSERT_TRUE(t->attach_bag(bag));
    IntegrityReport report;
    ASSERT_TRUE(t->check_integrity(report)) << t->error().message;
    EXPECT_EQ(report.rows, 5);
    ASSERT_EQ(report.orders.size(), 1u);
    const OrderCheck& o = report.orders[0];
    EXPECT_EQ(o.bag, "IMP01.cdx");
    EXPECT_EQ(o.missing, c.expected.missing);
    EXPECT_EQ(o.duplicated, c.expected.duplicated);
    EXPECT_EQ(o.stray, c.expected.stray);
    EXPECT_EQ(o.wrong_key, c.expected.wrong_key);
    EXPECT_EQ(report.ok(), c.expected.ok());
    EXPECT_EQ(report.describe().empty(), c.expected.ok()) << report.describe();
    if (!report.ok()) {
      EXPECT_EQ(report.describe().rfind(cp850("Índice danificado: IMP01.cdx ("), 0), 0u);
      EXPECT_EQ(testing::walk(*t).size(), 5u);  // rebuilt at this use
      ASSERT_TRUE(t->check_integrity(report));
      EXPECT_TRUE(report.ok()) << report.describe();
    }
  }
  // A row another station appended without the order is pending, not damage: the order
  // takes it in at its next attachment.
  auto t = testing::open_table(path);
  ASSERT_TRUE(t->attach_bag(bag));
  auto other = testing::open_table(path);
  testing::add_row(*other, {"666", 6});
  IntegrityReport report;
  ASSERT_TRUE(t->check_integrity(report));
  EXPECT_EQ(report.orders[0].pending, 1);
  EXPECT_TRUE(report.ok());
}

// Rows past the header's count are never read (the table reads short): the integrity check
// tells how many hold data, while the blank row of an append that died before its count
// is none. The table reads as it did, nothing taken in or cut.
TEST_F(Damage, IntegrityCheckTellsRowsPastTheCount) {
  struct Case {
    const char* what;
    std::string past;  // bytes put after the five counted rows
    std::int64_t rows;
  };
  const std::string row = " " + pad("666", 11) + "    6";
  const Case cases[] = {
      {"nothing past the count", "\x1a", 0},
      {"one row of data", row + "\x1a", 1},
      {"two rows, the last one blank", row + std::string(record, ' ') + "\x1a", 1},
      {"only the blank row of a dead append", std::string(record, ' '), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    SetUp();
    fs::resize_file(path, header + 5 * record);
    patch(path, header + 5 * record, c.past);
    for (const Mode mode : {Mode::exclusive, Mode::shared}) {
      auto t = testing::open_table(path, mode);
      ASSERT_TRUE(t);
      IntegrityReport report;
      ASSERT_TRUE(t->check_integrity(report)) << t->error().message;
      EXPECT_EQ(report.rows, 5);
      EXPECT_EQ(report.rows_past_count, c.rows);
      EXPECT_EQ(report.ok(), c.rows == 0);
      if (c.rows > 0) {
        EXPECT_EQ(report.describe(),
                  cp850("Arquivo danificado: IMP01.DBF (") + std::to_string(c.rows) +
                      cp850(" registro(s) após o total do cabeçalho, não lidos)"));
      }
      EXPECT_EQ(testing::walk(*t).size(), 5u);
    }
    EXPECT_EQ(fs::file_size(path), header + 5 * record + c.past.size());
  }
}

TEST_F(Damage, RowsAddedWithoutTheBagAreCaughtUp) {
  const std::string bag = dir.file("IMP01.cdx");
  {
    auto t = testing::open_table(path, Mode::exclusive);
    ASSERT_TRUE(t->create_order(bag, "CPF"));
  }
  {
    auto t = testing::open_table(path, Mode::shared);  // without its order
    testing::add_row(*t, {"000", 6});
  }
  auto t = testing::open_table(path, Mode::shared);
  ASSERT_TRUE(t->attach_bag(bag));
  ASSERT_TRUE(t->seek(Value("000"), false));
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 6);
}

}  // namespace
}  // namespace kv::dbf
