// The print run on a real taxpayer folder: names that would leave the folder are
// refused, a group file marks exactly its taxpayers, each taxpayer is loaded in turn into
// the print copies without the previous one's values, his text copy is kept and appended
// in order, the user stops the batch between two taxpayers, and a run over every listed
// folder prints each folder's taxpayers and gives the taxpayer folder back.
#include "print/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbf/table.h"
#include "print/device.h"
#include "print/folha.h"
#include "print/print.h"
#include "print/print_test_support.h"
#include "print/report.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/paths.h"
#include "workspace/declaration.h"
#include "workspace/declaration_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAna = "11144477735";
constexpr const char* kBruno = "52998224725";
constexpr const char* kCarla = "39053344705";

class PrintRun : public test::DeclarationFolderTest {
 protected:
  void add_taxpayer(const char* cpf, const char* name, double income) {
    add(9, {{"CPF", Value(cpf)}, {"NOMECONTR", Value(name)}, {"ESTATUS", Value(2)}});
    add(1, {{"CPF", Value(cpf)}});
    // His income is a row: the print load computes his totals from it.
    add(2, {{"CPF", Value(cpf)},
            {"I1_1", Value("J")},
            {"I1_11", Value("S")},
            {"I1_4", Value(income)}});
  }
  std::string marks() {
    std::string out;
    dbf::Table* master = open_master();
    EXPECT_NE(master, nullptr);
    if (!master) return out;
    for (master->go_top(); !master->eof(); master->skip(1))
      out += ALLTRIM(master->get("CPF").as_text()) + "=" + ALLTRIM(master->get("IMPRE").as_text()) +
             " ";
    return out;
  }
  // What the pages of a taxpayer would print: his name, a stored total and his assets.
  bool print_one(BatchTables& tables, const std::string& cpf) {
    Notices notices;
    if (!load_for_print(cpf, tables, notices)) return false;
    Declaration& d = declaration();
    std::string line =
        d.text("NOMECONTR") + " " + std::to_string(static_cast<int>(d.number("I13_01")));
    if (dbf::Table* assets = d.copy(table::assets))
      for (assets->go_top(); !assets->eof(); assets->skip(1))
        line += " " + std::to_string(static_cast<int>(assets->get("I7_0").as_number()));
    PrintDevice& dev = print_device();
    dev.print_at(dev.row() + 1, 0, line);
    const std::string name = d.text("NOMECONTR");
    d.close_copies();
    return IMP_NOMES(cpf, name);
  }
};

// A second taxpayer folder, a listed folder that no longer exists and one whose master is
// not a table, listed around the current taxpayer folder.
class PrintAllFolders : public PrintRun {
 protected:
  PrintAllFolders() {
    const std::string current = text_value(var::LOCARQ);
    fs::create_directories(other);
    put_value(var::LOCARQ, Value(folder_text(other)));
    add_taxpayer(kCarla, "CARLA NUNES", 300);
    add_taxpayer(kDaniel, "ZULMIRA DANIEL", 400);
    add(4, {{"CPF", Value(kCarla)}, {"I7_0", Value(70.0)}});
    put_value(var::LOCARQ, Value(current));
    add_taxpayer(kAna, "BEATRIZ ANA", 100);
    add_taxpayer(kBruno, "ADAO BRUNO", 200);
    add(4, {{"CPF", Value(kBruno)}, {"I7_0", Value(20.0)}});
    fs::create_directories(broken);
    std::ofstream(broken / ("IMP09" + text_value(var::CANOATUAL) + ".DBF"), std::ios::binary)
        << "nada";
    EXPECT_TRUE(CONFIGURA("00"));
    EXPECT_TRUE(ABERTURA(table::taxpayer_folders));
    for (const fs::path& f : {other, root / "sumiu", broken, taxpayer}) {
      EXPECT_TRUE(ADD_REC(5));
      EXPECT_TRUE(areas.current()->put("DIRETOR", Value(f.string())));
      areas.current()->unlock();
    }
  }
  std::string master_folder() {
    dbf::Table* master = areas.at(table::taxpayer_register);
    return master ? fs::path(master->path()).parent_path().string() : std::string("(fechado)");
  }
  static constexpr const char* kDaniel = "12345678909";
  fs::path other = root / "outra";
  fs::path broken = root / "quebrada";
};

TEST(PrintNames, OnlyNamesThatStayInTheFolderAreTaken) {
  struct Case {
    const char* name;
    bool taken;
  };
  const Case cases[] = {
      {"CLIENTES 2024", true}, {"grupo-a_1", true}, {"  MES  ", true}, {"../etc", false},
      {"a/b", false},          {"a\\b", false},     {"..", false},     {"C:GRUPO", false},
      {"X.grp", false},        {"", false},         {"   ", false},    {"A*B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(name_refusal(c.name).empty(), c.taken) << c.name;
  EXPECT_NE(name_refusal("../x").find("\"..\""), std::string::npos);
}

TEST(PrintNames, TaxpayerCopyIsNamedByCpfAndFirstAndLastName) {
  EXPECT_EQ(taxpayer_copy_name("11144477735", "JOSE DA SILVA"), "11144477735JOSE SILVA.TXT");
  EXPECT_EQ(taxpayer_copy_name("11144477735", "  ANA  "), "11144477735ANA.TXT");
  EXPECT_EQ(taxpayer_copy_name("11144477735", "JOAO D/OESTE ../X"), "11144477735JOAO X.TXT");
}

TEST_F(PrintRun, AGroupReadBackMarksExactlyItsTaxpayers) {
  add_taxpayer(kAna, "ANA", 1);
  add_taxpayer(kBruno, "BRUNO", 2);
  add_taxpayer(kCarla, "CARLA", 3);
  const std::string file = group_file("  CLIENTES  ");
  EXPECT_EQ(fs::path(native_path(file)).filename(), "CLIENTES.grp");
  ASSERT_TRUE(write_group(file, {kCarla, "99999999999", kAna}));
  EXPECT_EQ(fs::file_size(native_path(file)), 45u);  // 15 bytes a taxpayer
  // An empty record (as a delimited export may end) is skipped.
  {
    std::ofstream(native_path(file), std::ios::binary | std::ios::app) << "\"           \"\r\n\x1A";
  }
  std::vector<std::string> cpfs;
  ASSERT_TRUE(read_group(file, cpfs));
  EXPECT_EQ(cpfs, (std::vector<std::string>{kCarla, "99999999999", kAna}));
  // Bruno was marked before; the group unmarks him.
  ASSERT_TRUE(mark_group({kBruno}));
  ASSERT_TRUE(mark_group(cpfs));
  EXPECT_EQ(marks(), std::string(kAna) + "=S " + kCarla + "=S " + kBruno + "= ");
  EXPECT_EQ(master_cpfs(true, false), (std::vector<std::string>{kAna, kCarla}));
  std::vector<std::string> none;
  EXPECT_FALSE(read_group(group_file("NAOEXISTE"), none));
}

TEST_F(PrintRun, EachTaxpayerIsLoadedInTurnAndHisTextCopyAppendedInOrder) {
  add_taxpayer(kAna, "ANA MARIA SOUZA", 100);
  add_taxpayer(kBruno, "BRUNO LIMA", 200);
  add(4, {{"CPF", Value(kAna)}, {"I7_0", Value(30.0)}});
  add(4, {{"CPF", Value(kBruno)}, {"I7_0", Value(20.0)}});
  put_value("MOSCPF", Value("S"));
  Declaration d(51);
  ASSERT_TRUE(PREP_IMP());
  BatchTables tables;
  // Bruno first, then Ana, then Bruno again: nothing of one stays for the next.
  const RunOutcome outcome =
      run_batch({kBruno, kAna, "00000000000", kBruno},
                [&](const std::string& cpf) { return print_one(tables, cpf); });
  EXPECT_EQ(outcome.printed, 3);
  EXPECT_FALSE(outcome.stopped);
  ASSERT_TRUE(close_print_file());
  const auto all = test::print_file_pages(test::read_file(native_path(print_file_name())));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (std::vector<std::string>{"BRUNO LIMA 200 20", "ANA MARIA SOUZA 100 30",
                                              "BRUNO LIMA 200 20"}));
  const auto ana =
      test::print_file_pages(test::read_file((work / "11144477735ANA SOUZA.TXT").string()));
  EXPECT_EQ(ana[0], (std::vector<std::string>{"ANA MARIA SOUZA 100 30"}));
  EXPECT_TRUE(fs::exists(work / "52998224725BRUNO LIMA.TXT"));
}

TEST_F(PrintRun, TheUserStopsTheBatchBetweenTwoTaxpayers) {
  add_taxpayer(kAna, "ANA", 100);
  add_taxpayer(kBruno, "BRUNO", 200);
  add_taxpayer(kCarla, "CARLA", 300);
  Declaration d(51);
  ASSERT_TRUE(PREP_IMP());
  BatchTables tables;
  std::vector<std::string> printed;
  const RunOutcome outcome = run_batch({kAna, kBruno, kCarla}, [&](const std::string& cpf) {
    printed.push_back(cpf);
    // Esc typed while the first one prints, "Não" to the question; Esc again while the
    // second one prints, "Sim"; each answer typed once the question shows.
    if (printed.size() <= 2) {
      device.key(K_ESC);
      device.pause(200);
    }
    if (printed.size() == 1) device.keys({K_RIGHT, K_ENTER});
    if (printed.size() == 2) device.key(K_ENTER);
    return print_one(tables, cpf);
  });
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.printed, 2);
  EXPECT_EQ(printed, (std::vector<std::string>{kAna, kBruno}));
  EXPECT_TRUE(flag_value("CAN_IMP"));
  EXPECT_FALSE(print_device().is_open()) << "an abandoned job is not sent";
  EXPECT_TRUE(device.script_done());
}

TEST_F(PrintRun, KindsOutsideTheTablesAndAnEmptySelectionPrintNothing) {
  EXPECT_FALSE(FOLHA(19));  // outside the dispatcher's table: nothing printed, nothing told
  EXPECT_FALSE(print_report_kind(17));
  EXPECT_EQ(last_box(), "");
  // A registered report printer takes the kinds over.
  int asked = 0;
  set_report_printer([&](int kind) { return (asked = kind) == 13; });
  EXPECT_TRUE(print_report_kind(13));
  EXPECT_EQ(asked, 13);
  set_report_printer({});

  Declaration d(51);
  put_value("QUECON", Value(3));
  device.key(K_ENTER);
  EXPECT_FALSE(FAZIMP({}));
  EXPECT_EQ(last_box("|"), "Nenhum CPF selecionado para a impressão");
  EXPECT_FALSE(print_device().is_open());
  // So do the reports that list the taxpayers once for the run: fees, cadastre, labels.
  for (int kind : {11, 12, 14}) {
    put_value("QUEIMP", Value(kind));
    clear_box();
    device.key(K_ENTER);
    EXPECT_FALSE(FAZIMP({})) << kind;
    EXPECT_EQ(last_box("|"), "Nenhum CPF selecionado para a impressão") << kind;
    EXPECT_FALSE(print_device().is_open()) << kind;
  }
  put_value("QUEIMP", Value(1));
  // The rural report of one taxpayer without rural activity ends the run with its message.
  add_taxpayer(kAna, "ANA", 100);
  put_value("QUECON", Value(1));
  put_value("QUEIMP", Value(3));
  device.key(K_ENTER);
  EXPECT_FALSE(FAZIMP({kAna}));
  EXPECT_EQ(last_box("|"), "Contribuinte sem atividade rural");
  EXPECT_FALSE(print_device().is_open());
  EXPECT_TRUE(device.script_done());
}

TEST_F(PrintAllFolders, EveryListedFolderIsPrintedInTurnAndTheTaxpayerFolderComesBack) {
  const std::string before = text_value(var::LOCARQ);
  struct Case {
    bool by_name;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {false, {"ZULMIRA DANIEL 400", "CARLA NUNES 300 70", "BEATRIZ ANA 100", "ADAO BRUNO 200 20"}},
      {true, {"CARLA NUNES 300 70", "ZULMIRA DANIEL 400", "ADAO BRUNO 200 20", "BEATRIZ ANA 100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by_name ? "by name" : "by CPF");
    clear_box();
    device.key(K_ENTER);  // the box of the unreadable folder
    const std::vector<RunTaxpayer> all = listed_folders_taxpayers(c.by_name);
    EXPECT_NE(last_box("|").find("Pasta ignorada"), std::string::npos) << last_box("|");
    EXPECT_NE(last_box("|").find(broken.string()), std::string::npos);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].folder, other.string());
    EXPECT_EQ(all[3].folder, taxpayer.string());
    EXPECT_EQ(text_value(var::LOCARQ), before);

    Declaration d(51);
    ASSERT_TRUE(PREP_IMP());
    std::vector<std::string> screens;
    const RunOutcome outcome =
        run_over_folders(all, [&](const std::string& cpf, BatchTables& tables) {
          screens.push_back(term.dump());
          return print_one(tables, cpf);
        });
    EXPECT_EQ(outcome.printed, 4);
    EXPECT_FALSE(outcome.stopped);
    ASSERT_TRUE(close_print_file());
    const auto pages = test::print_file_pages(test::read_file(native_path(print_file_name())));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], c.lines);
    // The folder of before the run is the taxpayer folder again, its master open.
    EXPECT_EQ(text_value(var::LOCARQ), before);
    EXPECT_EQ(master_folder(), taxpayer.string());
    // One progress box over the whole run, its two lines on two rows of the screen.
    ASSERT_EQ(screens.size(), 4u);
    EXPECT_NE(screens[3].find("Imprimindo 4 de 4"), std::string::npos) << screens[3];
    const std::size_t at = screens[0].find("Imprimindo 1 de 4");
    ASSERT_NE(at, std::string::npos) << screens[0];
    const std::size_t next_row = screens[0].find('\n', at);
    EXPECT_EQ(screens[0].find("CPF "), screens[0].find("CPF ", next_row)) << screens[0];
    EXPECT_EQ(screens[0].find("\u266A"), std::string::npos) << "CR drawn as a glyph";
    EXPECT_EQ(screens[0].find("\u25D9"), std::string::npos) << "LF drawn as a glyph";
  }
  EXPECT_TRUE(device.script_done());
}

TEST_F(PrintAllFolders, StoppedBetweenTwoFoldersTheTaxpayerFolderStillComesBack) {
  device.key(K_ENTER);
  const std::vector<RunTaxpayer> all = listed_folders_taxpayers(false);
  Declaration d(51);
  ASSERT_TRUE(PREP_IMP());
  std::vector<std::string> printed;
  const RunOutcome outcome =
      run_over_folders(all, [&](const std::string& cpf, BatchTables& tables) {
        printed.push_back(cpf);
        if (printed.size() == 2) {  // Esc, and "Sim" once the question shows: abandon
          device.key(K_ESC);
          device.pause(200);
          device.key(K_ENTER);
        }
        return print_one(tables, cpf);
      });
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(printed, (std::vector<std::string>{kDaniel, kCarla}));
  EXPECT_EQ(text_value(var::LOCARQ), folder_text(taxpayer));
  EXPECT_EQ(master_folder(), taxpayer.string());
  EXPECT_TRUE(device.script_done());
}

}  // namespace
}  // namespace kv
