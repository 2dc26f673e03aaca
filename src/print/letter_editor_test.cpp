// The letter editor driven by keys on the memory terminal: the search and its repetition,
// a save that cannot be done (the letter stays changed and the editor open), leaving with
// a changed letter, and a letter file that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "print/letters.h"
#include "print/print_test_support.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr int kShot = K_F12;  // where the test looks at the screen

class LetterEditorScreen : public test::DriveScreenTest {
 protected:
  LetterEditorScreen() {
    put_value(var::ARQDEF, Value(root + "/"));
    snapshot_on(kShot, {23, 0, 24, 79});
  }
  void typed(std::string_view text) {
    for (unsigned char ch : text) device.key(ch);
  }
  void menu(int alt, char item) { device.keys({alt, item}); }
  static const std::string& rows(const std::string& shot) { return shot; }
};

TEST_F(LetterEditorScreen, SearchFindsThePatternFromTheCursorAndAFailedSaveKeepsTheLetter) {
  const fs::path other = fs::path(root) / "OUTRA.DAT";
  {
    std::ofstream(other, std::ios::binary)
        << FORMATA({{.left = 5}, "Prezado cliente,\r\nsegue o recibo.\r\nO recibo vale."});
  }
  // The letter's name is a link: no save may write through it.
  fs::create_symlink(other, fs::path(root) / "CARTA.TXT");

  menu(K_ALT_E, 'b');
  typed("recibo");
  device.keys({K_ENTER, kShot});
  menu(K_ALT_E, 'n');
  device.key(kShot);
  menu(K_ALT_E, 'n');
  device.key(kShot);
  typed("X");
  menu(K_ALT_A, 's');
  device.keys({K_ENTER, kShot});  // the error box
  // Leaving: yes, save it: the save fails again and the editor stays.
  menu(K_ALT_A, 'r');
  device.keys({K_ENTER, K_ENTER, K_ENTER, kShot});
  // Leaving again without saving.
  menu(K_ALT_A, 'r');
  device.keys({K_ENTER, 'n'});
  EDITEXT("CARTA.TXT");
  EXPECT_TRUE(device.script_done());

  ASSERT_EQ(snapshots.size(), 5u);
  EXPECT_EQ(rows(snapshots[0]), R"(
 Arquivo: carta.txt                                     Linha: 2     Coluna: 9
Busca OK.)");
  EXPECT_EQ(rows(snapshots[1]), R"(
 Arquivo: carta.txt                                     Linha: 3     Coluna: 3
Busca OK.)");
  EXPECT_EQ(rows(snapshots[2]), R"(
 Arquivo: carta.txt                                     Linha: 3     Coluna: 3
Texto não encontrado.)");
  EXPECT_EQ(rows(snapshots[3]), R"(
 Arquivo: carta.txt                                     Linha: 3     Coluna: 4
Erro na gravação)");
  EXPECT_EQ(rows(snapshots[4]), R"(
 Arquivo: carta.txt                                     Linha: 3     Coluna: 4
Erro na gravação)");
  EXPECT_TRUE(fs::is_symlink(fs::path(root) / "CARTA.TXT"));
  EXPECT_EQ(test::read_file(other.string()),
            FORMATA({{.left = 5}, "Prezado cliente,\r\nsegue o recibo.\r\nO recibo vale."}));
}

TEST_F(LetterEditorScreen, ALetterThatCannotBeReadOpensEmptyAndSaysSo) {
  fs::create_directory(fs::path(root) / "PASTA.TXT");
  // Back in the editor after the box: what the box said, and the screen.
  std::string told;
  term.set_after_key_hook([&](int key) {
    if (key != kShot) return NAFTERINKEY(key);
    told = last_message();
    snapshots.push_back(term.dump(2, 0, 23, 79));
    return 0;
  });
  device.keys({K_ENTER, kShot});
  menu(K_ALT_A, 'r');
  device.key(K_ENTER);
  EDITEXT("PASTA.TXT");
  EXPECT_TRUE(device.script_done());
  EXPECT_EQ(told, cp1252("Não foi possível ler a carta PASTA.TXT\r\nA carta foi aberta vazia."));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].substr(0, 4), "\n\n\n\n") << "the text is empty";
  EXPECT_NE(snapshots[0].find(" Arquivo: pasta.txt "), std::string::npos) << snapshots[0];
}

}  // namespace
}  // namespace kv
