// Text files: whole files written at once and the line reader.
#include "toolkit/textfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/test_support.h"
#include "term/keys.h"
#include "toolkit/slots.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::DriveScreenTest;
using test::DriveTest;

TEST_F(DriveTest, TextFilesAreWrittenWhole) {
  fs::create_directories(root + "/T");
  EXPECT_TRUE(GRAVATEXTO("C:\\T\\SAIDA.TXT", "linha 1\r\nlinha 2\r\n"));
  EXPECT_EQ(sys::testing::read_text(root + "/T/SAIDA.TXT"), "linha 1\r\nlinha 2\r\n");
  EXPECT_FALSE(GRAVATEXTO("C:\\NAOEXISTE\\SAIDA.TXT", "x"));
  // A link planted at the name is refused; what it points at stays as it was.
  sys::testing::write_text(root + "/T/ALHEIO.TXT", "de outro");
  fs::create_symlink(root + "/T/ALHEIO.TXT", root + "/T/LINK.TXT");
  EXPECT_FALSE(GRAVATEXTO("C:\\T\\LINK.TXT", "x"));
  EXPECT_EQ(sys::testing::read_text(root + "/T/ALHEIO.TXT"), "de outro");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root + "/T/LINK.TXT")));
}

TEST_F(DriveScreenTest, CreatedFilesAndTheLineReader) {
  fs::create_directories(root + "/T");
  EXPECT_TRUE(CRIAARQ("C:\\T\\CARTA.TXT", "l1\r\nl2\nlast"));
  device.key(K_ENTER);
  EXPECT_FALSE(CRIAARQ("C:\\NAO\\CARTA.TXT", "x"));
  EXPECT_EQ(last_message(), cp1252("Não foi possível criar o arquivo " + root +
                                   "/NAO/CARTA.TXT\r\n[ Erro 2 ] Arquivo nao encontrado."));
  // A link planted at the name: the user is told, its target stays as it was.
  sys::testing::write_text(root + "/T/ALHEIO.TXT", "de outro");
  fs::create_symlink(root + "/T/ALHEIO.TXT", root + "/T/LINK.TXT");
  device.key(K_ENTER);
  EXPECT_FALSE(CRIAARQ("C:\\T\\LINK.TXT", "x"));
  EXPECT_EQ(last_message(), cp1252("Não foi possível criar o arquivo " + root +
                                   "/T/LINK.TXT\r\nHá um link simbólico nesse nome: recusado."));
  EXPECT_EQ(sys::testing::read_text(root + "/T/ALHEIO.TXT"), "de outro");

  const int h = LF_FOPEN("C:\\T\\CARTA.TXT");
  ASSERT_GT(h, 0);
  EXPECT_EQ(LELINHA(h), "l1\r\n");
  EXPECT_EQ(LELINHA(h), "l2\n");
  EXPECT_EQ(LELINHA(h), "last");  // the last line without its line feed, nothing before it
  EXPECT_EQ(RT().vars.get("CBUFFER").as_text(), "last");
  EXPECT_EQ(LELINHA(h), "");
  LF_FCLOSE(h);

  sys::testing::write_text(root + "/T/NUL.TXT", std::string("ab\0cd\n", 6));
  const int n = LF_FOPEN("C:\\T\\NUL.TXT");
  EXPECT_EQ(LELINHA(n), "ab");  // a NUL byte ends the line
  EXPECT_EQ(LELINHA(n), "cd\n");
  LF_FCLOSE(n);
  EXPECT_EQ(LELINHA(999), "");
}

}  // namespace
}  // namespace kv
