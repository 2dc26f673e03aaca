// Zip archives: a folder's files go in and come back byte for byte, the archive appears
// only under its final name when complete, and extraction refuses names that would leave
// the target folder or a damaged archive, without touching the files already there.
#include "sys/zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "sys/test_support.h"

namespace kv::sys {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// An archive with entries of any name, made directly with libzip.
void raw_archive(const std::string& path,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : entries) {
    zip_source_t* s = zip_source_buffer(z, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_GUESS), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

TEST(Zip, FilesComeBackAsTheyWere) {
  TempFolder from, to;
  const std::string big(300000, 'x');
  write_text(from / "IMP0124.DBF", "tabela 1");
  write_text(from / "IMP0924.DBF", big);
  const std::string archive = to / "KV_ZIP24.zip";
  ASSERT_TRUE(zip_files(archive, from.path(), {"IMP0124.DBF", "IMP0924.DBF"}));

  auto entries = zip_entries(archive);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "IMP0124.DBF");
  EXPECT_EQ((*entries)[1].size, big.size());
  // No temporary file stays beside the archive.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(to.path()),
                          std::filesystem::directory_iterator()),
            1);

  write_text(to / "imp0924.dbf", "old content");
  ASSERT_TRUE(unzip_files(archive, to.path(), {{"IMP0124.DBF"}, {"IMP0924.DBF", "imp0924.dbf"}}));
  EXPECT_EQ(read_text(to / "IMP0124.DBF"), "tabela 1");
  // The file kept its spelling on disk; no second file of another case appeared.
  EXPECT_EQ(read_text(to / "imp0924.dbf"), big);
  EXPECT_FALSE(std::filesystem::exists(to / "IMP0924.DBF"));
}

// A restore into a folder where a link was planted at a table's name: the link is refused
// with its name, the file it points at keeps its bytes and no other table is replaced.
TEST(Zip, LinkPlantedAtATargetIsRefused) {
  TempFolder from, to;
  write_text(from / "IMP0124.DBF", "tabela 1");
  write_text(from / "IMP0924.DBF", "tabela 9");
  const std::string archive = from / "KV_ZIP24.zip";
  ASSERT_TRUE(zip_files(archive, from.path(), {"IMP0124.DBF", "IMP0924.DBF"}));
  write_text(to / "IMP0124.DBF", "antiga 1");
  write_text(to / "alheio.txt", "conteudo alheio");
  std::filesystem::create_symlink(to / "alheio.txt", to / "IMP0924.DBF");
  const Status s = unzip_files(archive, to.path(), {{"IMP0124.DBF"}, {"IMP0924.DBF"}});
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("IMP0924.DBF"), std::string::npos) << s.message();
  EXPECT_EQ(read_text(to / "alheio.txt"), "conteudo alheio");
  EXPECT_EQ(read_text(to / "IMP0124.DBF"), "antiga 1");
  EXPECT_TRUE(std::filesystem::is_symlink(to / "IMP0924.DBF"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(to.path()),
                          std::filesystem::directory_iterator()),
            3);
}

TEST(Zip, MissingFileLeavesNoArchive) {
  TempFolder from, to;
  write_text(from / "IMP0124.DBF", "a");
  const std::string archive = to / "KV_ZIP24.zip";
  write_text(archive, "the previous archive");
  EXPECT_FALSE(zip_files(archive, from.path(), {"IMP0124.DBF", "IMP0224.DBF"}));
  EXPECT_EQ(read_text(archive), "the previous archive");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(to.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Zip, PlainEntryNames) {
  struct Case {
    const char* name;
    bool plain;
  };
  const Case cases[] = {
      {"IMP0124.DBF", true},
      {"declaração 1.txt", true},
      {"../IMP0124.DBF", false},
      {"..", false},
      {".", false},
      {"sub/IMP0124.DBF", false},
      {"/etc/passwd", false},
      {"C:IMP0124.DBF", false},
      {"..\\IMP0124.DBF", false},
      {"", false},
      {"a\nb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plain_entry_name(c.name), c.plain) << c.name;
}

TEST(Zip, NameLeavingTheFolderIsRefused) {
  TempFolder tmp;
  std::filesystem::create_directory(tmp / "dest");
  const std::string archive = tmp / "evil.zip";
  raw_archive(archive, {{"IMP0124.DBF", "new"}, {"../IMP0224.DBF", "outside"}});
  write_text(tmp / "dest/IMP0124.DBF", "kept");
  EXPECT_FALSE(unzip_files(archive, tmp / "dest", {{"IMP0124.DBF"}, {"../IMP0224.DBF"}}));
  EXPECT_EQ(read_text(tmp / "dest/IMP0124.DBF"), "kept");
  EXPECT_FALSE(std::filesystem::exists(tmp / "IMP0224.DBF"));
}

TEST(Zip, DamagedArchiveChangesNothing) {
  TempFolder tmp;
  const std::string archive = tmp / "a.zip";
  raw_archive(archive, {{"IMP0124.DBF", std::string(5000, 'q')}, {"IMP0224.DBF", "second"}});
  // Flip bytes inside the first entry's compressed data.
  std::string bytes = read_text(archive);
  for (std::size_t i = 60; i < 70; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  write_text(archive, bytes);
  write_text(tmp / "IMP0124.DBF", "kept 1");
  write_text(tmp / "IMP0224.DBF", "kept 2");
  EXPECT_FALSE(unzip_files(archive, tmp.path(), {{"IMP0224.DBF"}, {"IMP0124.DBF"}}));
  EXPECT_EQ(read_text(tmp / "IMP0124.DBF"), "kept 1");
  EXPECT_EQ(read_text(tmp / "IMP0224.DBF"), "kept 2");
}

}  // namespace
}  // namespace kv::sys
