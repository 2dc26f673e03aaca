// Tests of the terminal number, the folder switching across the folder list, the folder
// dialogs and the autosave interval, on the memory terminal with scripted keys.
#include "storage/folders.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/config.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::EnvSetting;

// Row r (0 = the menu line) of a screen dump, padded to 80 cells.
std::string utf8_line(const std::string& dump, int r) {
  // Each row is the text after a line break, so whatever precedes the first break is skipped. In
  // "H\nrow0\nrow1", r = 0 stops at position 1 and gives row0, and r = 1 stops at position 6 and
  // gives row1.
  std::size_t at = 0;
  for (int i = 0; i <= r && at != std::string::npos; ++i) at = dump.find('\n', at + (i ? 1 : 0));
  if (at == std::string::npos) return std::string(80, ' ');
  const std::size_t end = dump.find('\n', at + 1);
  // The last row may lack a closing line break and then runs to the end of the dump. The
  // conversion makes each cell one byte, so callers can cut by screen column.
  std::string line = cp850(dump.substr(at + 1, end == std::string::npos ? end : end - at - 1));
  return PADR(line, 80);
}

// Shared ground for the tests below: it builds taxpayer folders and this terminal's folder list in
// the test folder, and captures the screen while a dialog is waiting for keys. Tables are reached
// by number and must be open when a helper uses them.
class Folders : public ::testing::Test, public testing::StorageFixture {
 protected:
  // The drive C: of the system's default folders lies in the test folder.
  EnvSetting drive_c{"KV_DRIVE_C", (scoped.folder() / "c").string()};
  std::vector<std::string> snapshots;

  void SetUp() override { fs::create_directories(scoped.folder() / "c"); }

  // The screen is kept each time the scripted key `marker` arrives (then dropped).
  void snapshot_on(int marker = K_F12) {
    // A dialog keeps control until its last key, so the screen can be captured only from inside
    // the key reading. Returning 0 drops the marker before the input sees it, and other keys take
    // their normal way.
    term.set_after_key_hook([this, marker](int key) {
      if (key == marker) {
        // The dump begins at row -1, the menu line, so screen row 6 is index 7 for utf8_line.
        snapshots.push_back(term.dump(-1, 0, 8, 79));
        return 0;
      }
      return NAFTERINKEY(key);
    });
  }
  dbf::Table& table(int number) { return *areas.at(number); }

  // A taxpayer folder with its register holding these taxpayers.
  std::string make_folder(std::string_view name,
                          std::initializer_list<std::pair<const char*, const char*>> rows) {
    const fs::path folder = scoped.folder() / name;
    fs::create_directories(folder);
    const std::string text = StorageFixture::folder_text(folder);
    // Opening a register that does not exist creates it. The name fits year 24, and a single order
    // is enough here because MUDADIR opens the file with all three.
    EXPECT_TRUE(ABREARQ("09", false, text + "IMP0924", "CPF"));
    for (const auto& [cpf, person] : rows) {
      EXPECT_TRUE(ADD_REC(5));
      EXPECT_TRUE(areas.current()->put("CPF", Value(cpf)));
      EXPECT_TRUE(areas.current()->put("NOMECONTR", Value(person)));
      areas.current()->unlock();
    }
    // Closed so that the code under test has to open the register itself as number 9.
    areas.close(table::taxpayer_register);
    return folder.string();
  }
  // The folder list of this terminal with the given folders after the program folder's
  // row; the program folder is the current one.
  void list_folders(std::initializer_list<std::string> folders) {
    // A failed ASSERT leaves this helper only, and the calling test carries on.
    ASSERT_TRUE(CONFIGURA("00"));
    ASSERT_TRUE(ABERTURA(table::taxpayer_folders));
    for (const auto& f : folders) {
      ASSERT_TRUE(ADD_REC(5));
      EXPECT_TRUE(table(50).put("DIRETOR", Value(f)));
      // The added rows start unmarked, so the program folder's row remains the marked one.
      EXPECT_TRUE(table(50).put("SELEC", Value("N")));
      table(50).unlock();
    }
    // Leaves the list on the program folder's row. Tests that need another row call go_to_folder.
    table(50).go_top();
  }
  // The folders of the list marked "S", joined by ";".
  std::string marked_folders() {
    std::string marked;
    dbf::Table& list = table(50);
    // The position is restored because TROCASIM acts on the list's current row, and a check must
    // not change that.
    const auto row = list.recno();
    for (list.go_top(); !list.eof(); list.skip(1)) {
      // Comparing the result with a single path also proves that no second row is marked.
      if (TRIM(list.get("SELEC").as_text()) != "S") continue;
      marked += (marked.empty() ? "" : ";") + TRIM(list.get("DIRETOR").as_text());
    }
    list.go_to(row);
    return marked;
  }
  // The row of the list holding this folder becomes the current row.
  void go_to_folder(const std::string& folder) {
    dbf::Table& list = table(50);
    // Returning early is what leaves the list on the wanted row. Running off the end means the
    // folder is missing and is reported as a failure.
    for (list.go_top(); !list.eof(); list.skip(1))
      if (TRIM(list.get("DIRETOR").as_text()) == folder) return;
    ADD_FAILURE() << folder << " is not listed";
  }
  std::string configured(std::string_view field) {
    // The table is closed and opened again so that the value comes from the stored row of terminal
    // 00. The configuration is the selected table afterwards.
    areas.close(table::configuration);
    EXPECT_TRUE(ABERTURA(table::configuration));
    EXPECT_TRUE(seek_found(*areas.current(), Value("00")));
    return TRIM(areas.current()->get(field).as_text());
  }
};

TEST_F(Folders, LocalDriveIsTerminalZeroWithoutAsking) {
  // A dialog would change the screen, so equal dumps before and after show that none was left
  // behind.
  const std::string before = term.dump();
  EXPECT_EQ(QUAL_USUR(), "00");
  EXPECT_EQ(term.dump(), before);
  EXPECT_TRUE(device.script_done());
}

TEST_F(Folders, TerminalDialogOffersTheNumberOfTheEnvironment) {
  struct Case {
    const char* equip;  // nullptr: not set
    std::vector<int> keys;
    const char* line;
    const char* shown;
    const char* result;
  };
  // F12 is the snapshot marker, and the remaining keys answer the dialog. In the third case typing
  // 45 replaces the offered 3, and in the last Esc with nothing offered yields "00".
  const Case cases[] = {
      {"7", {K_F12, K_ENTER}, "MARIA Confirme o nro. do terminal.", " 7", "07"},
      {nullptr, {K_F12, '1', '2', K_ENTER}, "MARIA Informe o nro. do terminal.", "", "12"},
      {"3", {K_F12, '4', '5', K_ENTER}, "MARIA Confirme o nro. do terminal.", " 3", "45"},
      {nullptr, {K_F12, K_ESC}, "MARIA Informe o nro. do terminal.", "", "00"},
  };
  EnvSetting user{"USUAR", "MARIA"};
  for (const auto& c : cases) {
    snapshots.clear();
    // The setting lives for one pass, so a case without EQUIP does not inherit the number of the
    // case before it.
    std::optional<EnvSetting> equip;
    if (c.equip) equip.emplace("EQUIP", c.equip);
    snapshot_on();
    for (int k : c.keys) device.key(k);
    EXPECT_EQ(terminal_dialog(), c.result) << c.line;
    ASSERT_EQ(snapshots.size(), 1u);
    // Index 7 below is screen row 6, and column 20 is where terminal_dialog places its two-digit
    // input.
    const std::string screen = snapshots[0];
    EXPECT_NE(screen.find("Terminal"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.line), std::string::npos) << screen;
    // While the dialog showed, the input held the offered number.
    EXPECT_EQ(utf8_line(screen, 7).substr(20, 2), PADR(c.shown, 2)) << screen;
    EXPECT_TRUE(device.script_done());
  }
}

TEST_F(Folders, AuthorityFolderDialogFillsTheDefaultWithAltP) {
  ASSERT_TRUE(CONFIGURA("00"));
  // Starting from an empty value guarantees that the default path in the second snapshot came from
  // Alt-P.
  RT().vars.assign("ROTAJAVA", Value(""), Where::program);
  snapshot_on();
  // Alt-P, Enter, and "Sim" to the question whether to create the new folder.
  device.keys({K_F12, K_ALT_P, K_F12, K_ENTER, 'S'});
  SELAREA(2);
  // SELAREA adds the closing separator to the chosen folder, so the stored value ends in a
  // backslash while the text shown in the input does not.
  const std::string folder = "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF2024\\APLICACAO\\DADOS\\";
  EXPECT_EQ(text_value(var::ROTAJAVA), folder);
  EXPECT_EQ(text_value(var::LOCIRPF), folder);
  EXPECT_EQ(configured("ROTAJAVA"), folder);
  // Drive C: is mapped to the folder c of the test folder, so the path created on request appears
  // there.
  EXPECT_TRUE(
      fs::is_directory(scoped.folder() / "c/ARQUIVOS DE PROGRAMAS RFB/IRPF2024/APLICACAO/DADOS"));
  // One snapshot for each F12, the first before Alt-P and the second after it.
  ASSERT_EQ(snapshots.size(), 2u);
  for (const char* shown : {"Local do programa da Receita",
                            "Pasta vazia não transfere p/a Receita. ALT P preenche com o Padrão"})
    EXPECT_NE(snapshots[0].find(shown), std::string::npos) << snapshots[0];
  // Before Alt-P the input is empty; after it, it holds the default folder.
  const std::string defaults = "C:\\ARQUIVOS DE PROGRAMAS RFB\\IRPF2024\\APLICACAO\\DADOS";
  EXPECT_EQ(snapshots[0].find(defaults), std::string::npos);
  EXPECT_NE(snapshots[1].find(defaults), std::string::npos) << snapshots[1];
  // The hot key is gone with the dialog.
  EXPECT_FALSE(static_cast<bool>(term.hot_key(K_ALT_P)));
}

TEST_F(Folders, FolderDialogRulesOnLeaving) {
  fs::create_directories(scoped.folder() / "trab");
  const std::string existing = (scoped.folder() / "trab").string();
  struct Case {
    const char* what;
    const char* variable;
    const char* before;
    std::vector<std::string> typed;  // each followed by Enter; "<esc>" is Esc
    std::vector<int> answers;        // boxes after the input
    const char* after;
  };
  // The last case goes round the dialog's loop twice: C:\NOVA is refused with N, the input
  // returns, and Esc then gives back the value from before the dialog. "D:" needs no answer
  // because a bare drive is not checked.
  const Case cases[] = {
      {"Esc keeps the value", "DIRTRAB", "C:\\OLD", {"<esc>"}, {}, "C:\\OLD"},
      {"empty keeps the work folder", "DIRTRAB", "C:\\OLD", {""}, {}, "C:\\OLD"},
      {"empty empties the authority folder", "ROTAJAVA", "C:\\OLD", {""}, {K_ENTER}, ""},
      {"a drive gets its backslash", "DIRTRAB", "C:\\OLD", {"D:"}, {}, "D:\\"},
      {"an existing folder is taken", "DIRTRAB", "", {existing}, {}, existing.c_str()},
      {"a refused new folder asks again",
       "DIRTRAB",
       "C:\\OLD",
       {"C:\\NOVA", "<esc>"},
       {'N'},
       "C:\\OLD"},
  };
  for (const auto& c : cases) {
    RT().vars.assign(c.variable, Value(c.before), Where::program);
    clear_box();
    // All keys are queued before the call, since NOVA_ROTA returns only when the dialog is over.
    // An answer is placed directly after the Enter of the text that raises its box.
    for (std::size_t i = 0; i < c.typed.size(); ++i) {
      if (c.typed[i] == "<esc>") {
        device.key(K_ESC);
        continue;
      }
      // The input opens with the old value in it, which has to be cleared before typing.
      device.key(K_CTRL_Y);  // clear the input
      device.type(c.typed[i]);
      device.key(K_ENTER);
      if (i < c.answers.size()) device.key(c.answers[i]);
    }
    if (c.typed.size() < c.answers.size()) device.key(c.answers.back());
    const std::string result =
        NOVA_ROTA(c.variable, std::string(c.variable) == "ROTAJAVA" ? " IRPF" : " KV2024", 80);
    EXPECT_EQ(result, PADR(c.after, 80)) << c.what;
    EXPECT_TRUE(device.script_done()) << c.what;
  }
  // Answering N must leave no trace of the folder on disk.
  EXPECT_FALSE(fs::exists(scoped.folder() / "c/NOVA"));
}

TEST_F(Folders, AuthorityFolderLeftEmptyIsAnnounced) {
  RT().vars.assign("ROTAJAVA", Value("C:\\RFB"), Where::program);
  // Ctrl-Y empties the input, the first Enter leaves it, and the second closes the message box.
  device.keys({K_CTRL_Y, K_ENTER, K_ENTER});
  EXPECT_EQ(TRIM(NOVA_ROTA("ROTAJAVA", " IRPF", 80)), "");
  EXPECT_EQ(last_box(), "Ao deixar em branco NÃO haverá transferência para o programa da receita!");
}

TEST_F(Folders, AutosaveIntervalIsWrittenToTheOfficeRow) {
  ASSERT_TRUE(ABERTURA(table::office_settings));  // the seeded office row: 15 minutes
  areas.close(table::office_settings);
  // TIP_GRAV writes COMO_SAL and TEMP_DES along with the interval, so both variables need values
  // beforehand. The 2 is looked for in the row later.
  RT().vars.assign("COMO_SAL", Value(2), Where::program);
  RT().vars.assign("TEMP_DES", Value(4), Where::program);
  struct Case {
    int mode;
    double before;
    std::vector<int> keys;
    double after;
  };
  // In the fourth case the 0 is refused and the input stays open until 5 is entered. Modes 2 and 3
  // have no keys because they set their value without a dialog.
  const Case cases[] = {
      {1, 20, {'3', '0', K_ENTER}, 30},
      {1, 0, {K_ENTER}, 15},                     // 0 is shown as 15
      {1, 99, {K_ESC}, 99},                      // Esc keeps the value
      {1, 20, {'0', K_ENTER, '5', K_ENTER}, 5},  // less than a minute is refused
      {2, 20, {}, 0},
      {3, 20, {}, 99},
  };
  for (const auto& c : cases) {
    RT().vars.assign("TEMP_SAL", Value(c.before), Where::program);
    for (int k : c.keys) device.key(k);
    TIP_GRAV(c.mode);
    EXPECT_EQ(number_value(var::TEMP_SAL), c.after) << c.mode << " " << c.before;
    // Reading the reopened table proves that the value reached the row and not just the variable.
    // It is closed again before the next pass.
    ASSERT_TRUE(ABERTURA(table::office_settings));
    EXPECT_EQ(areas.current()->get("TEMP_SAL").as_number(), c.after) << c.mode;
    EXPECT_EQ(areas.current()->get("COMO_SAL").as_number(), 2);
    areas.close(table::office_settings);
    EXPECT_TRUE(device.script_done()) << c.mode << " " << c.before;
  }
}

TEST_F(Folders, AutosaveDialogLeavesTheScreenUnderItAsItWas) {
  // Each row gets its own letter, a to h, over 60 columns. That reaches beyond the dialog's rows 0
  // to 5 and columns 0 to 35, so cells restored blank or in the wrong row would show up.
  for (int row = 0; row < 8; ++row)
    term.write(row, 0, std::string(60, static_cast<char>('a' + row)));
  const std::string before = term.dump();
  RT().vars.assign("TEMP_SAL", Value(20), Where::program);
  // Both ways out are tried, because accepting and cancelling must each restore the screen and
  // leave just one window.
  for (int key : {int(K_ENTER), int(K_ESC)}) {
    device.key(key);
    TIP_GRAV(1);
    EXPECT_EQ(term.dump(), before) << key;
    EXPECT_EQ(term.window_count(), 1) << key;
  }
}

TEST_F(Folders, ChangingFolderOpensItsRegisterOnTheCurrentTaxpayer) {
  const std::string folder =
      make_folder("outra", {{"22222222222", "BEATRIZ"}, {"11111111111", "ANA"}});
  // ANA comes first in both the CPF and the name order, so BEATRIZ can be reached only through the
  // search for this CPF.
  RT().vars.assign("CPF", Value("22222222222"));
  ASSERT_TRUE(MUDADIR(folder));
  EXPECT_EQ(areas.selected(), 9);
  EXPECT_EQ(TRIM(text_value(var::NOMECONTR)), "BEATRIZ");
  EXPECT_EQ(table(9).order_key(), "UPPER(NOMECONTR)");
  // make_folder created the register with one order, so the other two come from MUDADIR's opening.
  EXPECT_EQ(table(9).order_count(), 3);

  // A missing folder is created on request; refused, nothing changes.
  device.key('N');
  EXPECT_FALSE(MUDADIR((scoped.folder() / "nova").string()));
  EXPECT_FALSE(fs::exists(scoped.folder() / "nova"));
  device.key('S');
  EXPECT_TRUE(MUDADIR((scoped.folder() / "nova").string()));
  // The register appears along with the folder, because opening a missing one creates it.
  EXPECT_TRUE(fs::exists(scoped.folder() / "nova/IMP0924.DBF"));
}

TEST_F(Folders, MarkingARowMakesItTheOnlyCurrentFolder) {
  const std::string a = make_folder("a", {});
  const std::string b = make_folder("b", {});
  list_folders({a, b});
  // The program folder carries the mark at the start, so the later check shows that the mark moved
  // and was not merely added.
  EXPECT_EQ(marked_folders(), program.string());
  go_to_folder(b);
  ASSERT_TRUE(TROCASIM(1));
  EXPECT_EQ(marked_folders(), b);
  // LOCARQ carries the closing separator, while ROTADOANO and the default folder hold the bare
  // path.
  EXPECT_EQ(text_value(var::LOCARQ), b + "/");
  EXPECT_EQ(text_value(var::ROTADOANO), b);
  EXPECT_EQ(areas.default_folder, b);
  EXPECT_EQ(configured("ROTADOANO"), b);
}

TEST_F(Folders, SearchFindsATaxpayerInAnyFolderOfTheList) {
  const std::string first = make_folder("p1", {{"11111111111", "ANA"}});
  const std::string second = make_folder("p2", {{"22222222222", "BRUNO"}});
  const std::string third =
      make_folder("p3", {{"33333333333", "CARLA SOUZA"}, {"44444444444", "DANIEL"}});
  list_folders({first, second, third});
  // LOCARQ is set by hand and the list's mark is left alone, so the first search has to change
  // both.
  RT().vars.assign("LOCARQ", Value(first + "/"));

  RT().vars.assign("CPFBUSCA", Value("33333333333"), Where::program);
  ASSERT_TRUE(BUSCA_OUTRO("CPFBUSCA", 1, 1));
  EXPECT_EQ(text_value(var::LOCARQ), third + "/");
  EXPECT_EQ(marked_folders(), third);  // mode 1 moves the mark
  EXPECT_EQ(TRIM(text_value(var::NOMECONTR)), "CARLA SOUZA");
  EXPECT_EQ(table(9).get("CPF").as_text(), "33333333333");
  // MUDADIR ends in the name order, so order 1 here shows that the search order was put back after
  // the folder change.
  EXPECT_EQ(table(9).order(), 1);

  // By the start of a name, the first name at or after the text.
  RT().vars.assign("NOMEBUSCA", Value("bru"), Where::program);
  // The search starts at the top of the list whatever folder is current. In p1 nothing sorts at or
  // after BRU, so the hit comes from p2.
  ASSERT_TRUE(BUSCA_OUTRO("NOMEBUSCA", 2, 1));
  EXPECT_EQ(text_value(var::LOCARQ), second + "/");
  EXPECT_EQ(TRIM(text_value("NOMEBUSCA")), "BRUNO");
  EXPECT_EQ(table(9).get("CPF").as_text(), "22222222222");

  // Nowhere: the folder current before comes back.
  RT().vars.assign("CPFBUSCA", Value("99999999999"), Where::program);
  EXPECT_FALSE(BUSCA_OUTRO("CPFBUSCA", 1, 1));
  EXPECT_EQ(text_value(var::LOCARQ), second + "/");
  // A failed search in mode 1 blanks the name with 53 spaces.
  EXPECT_EQ(text_value(var::NOMECONTR), std::string(53, ' '));
  EXPECT_EQ(table(9).order(), 1);
  // The search went on through p3, so finding p2's register open proves that the former folder was
  // opened again.
  EXPECT_EQ(fs::path(table(9).path()).parent_path().string(), second);
}

TEST_F(Folders, SpouseSearchLeavesTheFolderListAlone) {
  const std::string first = make_folder("p1", {});
  const std::string second = make_folder("p2", {{"55555555555", "ESPOSA"}});
  list_folders({first, second});
  // LOCARQ names p1 while the mark is on the program folder, so a change to either one would be
  // noticed.
  RT().vars.assign("LOCARQ", Value(first + "/"));
  RT().vars.assign("CPFCONJU", Value("55555555555"), Where::program);
  // Mode 1 would normally move the mark. The variable's name CPFCONJU is what prevents it.
  ASSERT_TRUE(BUSCA_OUTRO("CPFCONJU", 1, 1));
  // Table 9 now belongs to p2 although LOCARQ still names p1, which is the intended state while
  // the spouse's register is consulted.
  EXPECT_EQ(fs::path(table(9).path()).parent_path().string(), second);
  EXPECT_EQ(marked_folders(), program.string());
  EXPECT_EQ(text_value(var::LOCARQ), first + "/");
}

}  // namespace
}  // namespace kv
