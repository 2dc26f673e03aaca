// Tests of the start-up and exit: the terminal number and program folder rules, the backup
// reminder by date on the virtual clock, the reorganisation at the exit after imports, the
// screen handed to a program in the foreground, and whole runs of MAIN over a fresh data
// folder (the main screen and the installed tables, an incomplete installation, the exit
// storing the terminal's row, a terminal number in use, an older office record and an
// older register).
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "storage/upgrade.h"
#include "term/keys.h"
#include "toolkit/errorlog.h"
#include "toolkit/startui.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::CurrentFolder;
using test::EnvSetting;
using test::ShellTest;

class Startup : public ShellTest {
 protected:
  fs::path elsewhere = root / "atual";
  void SetUp() override { fs::create_directories(elsewhere); }
};

TEST_F(Startup, TerminalNumberFromTheEnvironmentTheArgumentOrTheLocalDrive) {
  struct Case {
    const char* environment;  // TERMINAL; nullptr: not set
    const char* argument;
    const char* terminal;  // "": refused
  };
  const Case cases[] = {
      {"05", "07", "05"},  // TERMINAL overrides the argument
      {nullptr, "7", "07"},   {nullptr, "12", "12"},
      {nullptr, "", "00"},  // nothing given on a local drive
      {"", "3", "03"},      // an empty TERMINAL does not count
      {nullptr, "123", ""},   {nullptr, "-3", ""},
      {nullptr, "7a", "07"},  // the numeric value of the argument
      {nullptr, " 4 ", "04"}, {nullptr, "99", "99"},
  };
  CurrentFolder here(elsewhere);
  EnvSetting data("DIR2024", program.c_str());
  for (const Case& c : cases) {
    EnvSetting terminal("TERMINAL", c.environment);
    EXPECT_EQ(INICIOSIS(c.argument), c.terminal) << c.argument;
    if (*c.terminal) {
      EXPECT_EQ(text_value(var::NUSU), c.terminal);
    }
  }
}

TEST_F(Startup, ProgramFolderComesFromDir2024WhenItExists) {
  CurrentFolder here(elsewhere);
  const std::string current = fs::current_path().string();
  const std::string missing = (root / "nao-existe").string();
  struct Case {
    const char* value;  // DIR2024; nullptr: not set
    std::string folder;
  };
  const Case cases[] = {
      {nullptr, current},
      {"", current},
      {missing.c_str(), current},
      {program.c_str(), program.string()},
      {"../prog", program.string()},  // relative to the current folder
  };
  for (const Case& c : cases) {
    EnvSetting data("DIR2024", c.value);
    ASSERT_EQ(INICIOSIS("1"), "01");
    EXPECT_EQ(text_value(var::ROTADEF), c.folder) << (c.value ? c.value : "(none)");
    EXPECT_EQ(text_value(var::ARQDEF), c.folder + "/");
    EXPECT_EQ(text_value(var::DIRDEF), c.value ? c.value : "");
  }
}

TEST_F(Startup, BackupReminderByMonthOfTheExerciseYear) {
  struct Case {
    Date today;
    int days;      // since the last full backup
    int interval;  // 0: no reminder in that month
    bool reminded;
  };
  const Case cases[] = {
      {make_date(2024, 6, 10), 3, 5, false}, {make_date(2024, 6, 10), 5, 5, true},
      {make_date(2024, 5, 20), 2, 2, true},  {make_date(2024, 5, 20), 1, 2, false},
      {make_date(2024, 1, 2), 30, 5, true},  {make_date(2024, 7, 1), 40, 0, false},
      {make_date(2025, 3, 1), 40, 0, false},
  };
  ASSERT_TRUE(CONFIGURA("00"));
  areas.close_all();
  for (const Case& c : cases) {
    scoped.clock().set(c.today, 10 * 3600 * 1000);
    EXPECT_EQ(backup_interval(c.today), c.interval) << DTOC(c.today);
    const Date before = c.today - c.days;
    put_value("ULTBACK", Value(before));
    put_value("NDIASEM", Value(c.days));
    clear_box();
    if (c.reminded) device.key('N');
    backup_reminder();
    if (c.reminded) {
      EXPECT_EQ(last_box("|"), " Atenção " + STR(c.days, 3) +
                                   " dias sem fazer o Backup completo.| "
                                   "Sim - Faça o Backup agora. | Não - Avise novamente em " +
                                   STR(c.interval, 1) + " dias. ")
          << DTOC(c.today);
      // "Não": the reminder comes back after the interval.
      EXPECT_EQ(date_value("ULTBACK"), c.today);
    } else {
      EXPECT_EQ(last_box("|"), "") << DTOC(c.today);
      EXPECT_EQ(date_value("ULTBACK"), before);
    }
  }
  ASSERT_TRUE(ABERTURA(table::configuration));
  ASSERT_TRUE(seek_found(*areas.current(), Value("00")));
  EXPECT_EQ(areas.current()->get("ULTBACK").as_date(), make_date(2024, 1, 2));
}

TEST_F(Startup, LeavingRightAfterAnImportReorganisesTheFolder) {
  struct Case {
    int last_code;     // OPCAO_1 when the program ends
    unsigned records;  // rows of the register file afterwards (one of three deleted)
  };
  const Case cases[] = {{91, 3}, {17, 2}};
  ASSERT_TRUE(CONFIGURA("00"));
  areas.close_all();
  for (const Case& c : cases) {
    for (const auto& entry : fs::directory_iterator(taxpayer)) fs::remove(entry.path());
    ASSERT_TRUE(ABERTURA(table::taxpayer_register));
    for (const char* cpf : {"11111111111", "22222222222", "33333333333"}) {
      ASSERT_TRUE(ADD_REC(5));
      ASSERT_TRUE(areas.current()->put("CPF", Value(cpf)));
      areas.current()->unlock();
    }
    areas.current()->go_to(2);
    ASSERT_TRUE(REC_LOCK(5));
    ASSERT_TRUE(areas.current()->delete_row());
    areas.current()->unlock();
    put_value(var::OPCAO_1, Value(c.last_code));
    EXPECT_THROW(ROTSAIDA(18), ProgramExit);
    EXPECT_EQ(testing::read_dbf_header(taxpayer / "IMP0924.DBF").records, c.records) << c.last_code;
    // The reorganisation also creates the year tables the folder lacked.
    EXPECT_EQ(fs::exists(taxpayer / "IMP2124.DBF"), c.last_code == 17) << c.last_code;
    for (int n = 1; n <= dbf::Workspace::kMaxArea; ++n) EXPECT_EQ(areas.at(n), nullptr) << n;
  }
}

TEST_F(Startup, AProgramInTheForegroundGetsTheScreenAndGivesItBack) {
  set_foreground_hook(screen_handover(term));
  // The error-log viewer: the editor is "touch", which leaves a mark of having run.
  const fs::path mark = root / "editor-ran";
  const fs::path sources = root / "fontes";
  fs::create_directories(sources);
  EnvSetting editor("UI_EDITOR", "touch " + mark.string());
  EnvSetting source_folders("UI_PATHSOURCE", sources.string());
  std::ofstream(RT().settings.work_folder / "error.log") << "erro\n";
  term.write(5, 10, "TELA DO PROGRAMA");
  term.refresh();
  const int shown = device.presents();

  VIEWERRORLOG();
  EXPECT_TRUE(fs::exists(mark));
  EXPECT_EQ(device.handovers(), (std::vector<std::string_view>{"suspend", "resume"}));
  EXPECT_FALSE(device.suspended());
  // The whole frame is shown again afterwards.
  EXPECT_GT(device.presents(), shown);
  EXPECT_EQ(term::dump_frame(device.last_frame(), 5, 10, 5, 25), "\nTELA DO PROGRAMA");
  EXPECT_EQ(last_box("|"), "");
}

// A whole run of the program over the data folder `program`.
class Run : public ShellTest {
 protected:
  EnvSetting data{"DIR2024", program.c_str()};
  std::vector<std::string> screens;
  std::vector<std::string> boxes;  // the last message box at the same moments

  void SetUp() override {
    ship_code_tables();
    // The screen is kept each time F12 arrives (then dropped).
    term.set_after_key_hook([this](int key) {
      if (key == K_F12) {
        screens.push_back(term.dump(-1, 0, 25, 79));
        boxes.push_back(last_box("|"));
        return 0;
      }
      return NAFTERINKEY(key);
    });
  }
  Value config(std::string_view field) {
    dbf::Error error;
    auto t = dbf::Table::open((program / "CONFIG.DBF").string(), dbf::Mode::shared, error);
    EXPECT_TRUE(t) << error.message;
    if (!t) return {};
    t->go_top();
    return t->get(field);
  }
};

TEST_F(Run, FreshFolderShowsTheMainMenuAndExitStoresTheTerminal) {
  scoped.clock().set(make_date(2024, 3, 15), 9 * 3600 * 1000);
  // Each answer typed once the question is shown (keys typed before it are dropped).
  device.keys({K_F12, K_ALT_T});
  device.pause(200);
  device.keys({'N', K_F12, K_ALT_T});
  device.pause(200);
  device.key('S');
  EXPECT_EQ(MAIN("4"), 0);
  ASSERT_EQ(screens.size(), 2u);
  const std::string& first = screens[0];
  EXPECT_EQ(first.substr(0, first.find('\n', 1)),
            "\n Declaração  Opções  Selecão  Impressão  Envia p/ IRPF  Cópia de Segurança  Fim");
  EXPECT_NE(first.find("Terminal 04 KV Versão Lib2"), std::string::npos) << first;
  EXPECT_NE(first.find("Alt+F10 ou clique na barra: menu"), std::string::npos);
  // Declining the exit question goes back to the main menu.
  EXPECT_EQ(screens[1], first);
  EXPECT_EQ(last_box("|"), "Confirma saída do programa?");

  EXPECT_EQ(config("NRO_TERM").as_text(), "04");
  EXPECT_EQ(TRIM(config("NOMEAG").as_text()), "USUARIO DO TERMINAL 04");
  EXPECT_EQ(TRIM(config("ROTADOANO").as_text()), program.string());
  EXPECT_EQ(config("ULTBACK").as_date(), make_date(2024, 3, 15));
  // The install step put every code table of the installation into the program folder.
  for (const TableDef& def : shipped_tables())
    EXPECT_FALSE(testing::find_file(program, std::string(def.stem) + ".DBF").empty()) << def.stem;
  // Every table is closed at the end.
  for (int n = 1; n <= dbf::Workspace::kMaxArea; ++n) EXPECT_EQ(areas.at(n), nullptr) << n;
}

// The start finds the current folder's row in the folder list by its order: a folder
// whose name only begins like it is another one, and the current row gets selected.
TEST_F(Run, TheCurrentFolderIsFoundInTheFolderList) {
  device.key(K_ALT_T);
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  ASSERT_EQ(MAIN("4"), 0);
  const fs::path longer = program.string() + "X";
  fs::create_directories(longer);
  auto rows = [&] {
    std::vector<std::pair<std::string, std::string>> out;
    dbf::Error error;
    auto t = dbf::Table::open((program / "DIRET04.DBF").string(), dbf::Mode::exclusive, error);
    EXPECT_TRUE(t) << error.message;
    for (t->go_top(); t && !t->eof(); t->skip(1))
      out.emplace_back(TRIM(t->get("DIRETOR").as_text()), TRIM(t->get("SELEC").as_text()));
    return out;
  };
  ASSERT_EQ(rows(), (std::vector<std::pair<std::string, std::string>>{{program.string(), "S"}}));
  {
    dbf::Error error;
    auto t = dbf::Table::open((program / "DIRET04.DBF").string(), dbf::Mode::exclusive, error);
    ASSERT_TRUE(t) << error.message;
    ASSERT_TRUE(t->attach_bag((program / "DIRET04.cdx").string())) << t->error().message;
    ASSERT_TRUE(t->go_top());
    ASSERT_TRUE(t->put("SELEC", Value("N")));
    ASSERT_TRUE(t->append_blank());
    ASSERT_TRUE(t->put("DIRETOR", Value(longer.string())));
    ASSERT_TRUE(t->put("SELEC", Value("S")));
  }
  device.key(K_ALT_T);
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  ASSERT_EQ(MAIN("4"), 0);
  EXPECT_EQ(rows(), (std::vector<std::pair<std::string, std::string>>{{program.string(), "S"},
                                                                      {longer.string(), "N"}}));
}

TEST_F(Run, AnIncompleteInstallationStopsTheStartNamingWhatIsMissing) {
  fs::remove(shipped / "TABPAIS.DBF");
  fs::remove(shipped / "UFIRM.DBF");
  device.key(K_ENTER);
  EXPECT_EQ(MAIN(""), 1);
  EXPECT_EQ(last_box("|"), "Faltam na pasta do programa " + program.string() +
                               ":|UFIRM.DBF, TABPAIS.DBF|nem na pasta dos arquivos da "
                               "instalação " +
                               shipped.string() +
                               "|Instale o programa (cmake --install) ou copie-os para a pasta.");
  EXPECT_FALSE(fs::exists(program / "CONFIG.DBF"));
}

TEST_F(Run, AFolderThatHoldsItsCodeTablesStartsWithoutTheInstallationFolder) {
  ASSERT_TRUE(install_shipped_tables(program.string()));
  fs::remove_all(shipped);
  device.keys({K_F12, K_ALT_T});
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  EXPECT_EQ(MAIN(""), 0);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(screens[0].find("Alt+F10 ou clique na barra: menu"), std::string::npos);
}

TEST_F(Run, WithoutTablesNorInstallationFolderTheBoxSaysWhereItLooked) {
  fs::remove_all(shipped);
  device.key(K_ENTER);
  EXPECT_EQ(MAIN(""), 1);
  const std::string box = last_box("|");
  EXPECT_EQ(box.substr(0, box.find('|')), "Faltam na pasta do programa " + program.string() + ":");
  EXPECT_NE(box.find("BANCOS.DBF"), std::string::npos) << box;
  EXPECT_NE(box.find("HELPTXT.DBF"), std::string::npos) << box;
  EXPECT_EQ(box.find("HELPTXT.DBT"), std::string::npos) << box;  // the help stays closed
  EXPECT_NE(
      box.find("|Os arquivos da instalação não foram encontrados em:|" + shipped.string() + "|"),
      std::string::npos)
      << box;
}

TEST_F(Run, AnOlderRegisterIsReportedOnceAtTheStart) {
  std::vector<dbf::FieldDef> older;
  for (const auto& f : table_structure(9)->fields)
    if (std::string_view(f.name) != "DATARETOR") older.push_back(f);
  dbf::Error error;
  ASSERT_TRUE(dbf::Table::create((program / "IMP0924.DBF").string(), older, error))
      << error.message;

  // A second warning would take the keys meant for the menu and the run would not end.
  device.keys({K_ENTER, K_F12, K_ALT_T});
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  EXPECT_EQ(MAIN(""), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "ATENÇÃ0! Antes de usar o programa em qualquer|função é obrigatório atualizar a base "
            "de dados.|Estando em uma rede é necessário somente um|terminal ficar ativo e então "
            "vá ao menu inicial|no item Atualiza base de dados.");
  // Only the update item of the menu rewrites it.
  EXPECT_FALSE(has_current_layout(9, (program / "IMP0924.DBF").string()));
}

TEST_F(Run, ASecondStartOnTheSameTerminalEndsSayingSoFirst) {
  // Another copy of the program holds terminal 00's folder list.
  dbf::Workspace other;
  RT().areas = &other;
  put_value(var::CANOATUAL, Value("24"));
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders, true));
  RT().areas = &areas;

  // One box, at once: no wait on the held list, no box about it before.
  const std::int64_t begun = scoped.clock().ticks_ms();
  device.key(K_ENTER);
  EXPECT_EQ(MAIN(""), 1);
  EXPECT_EQ(last_box("|"), "O programa KV2024 no terminal 00 está em uso");
  EXPECT_LT(scoped.clock().ticks_ms() - begun, 1000);
  other.close_all();
}

// While another terminal is in a settings option (the office record open there, shared),
// a start reads the settings, packs nothing and tells nothing; the next start that finds
// the record free packs it.
TEST_F(Run, AnOfficeRecordOpenOnAnotherTerminalIsReadAndPackedLater) {
  put_value(var::CANOATUAL, Value("24"));
  ASSERT_TRUE(ABERTURA(table::office_settings));
  dbf::Table& office = *areas.current();
  office.go_top();
  ASSERT_TRUE(REC_LOCK(5));
  ASSERT_TRUE(write_row(office, dbf::RowWrite()
                                    .set("VAL_SEG", Value(2.5))
                                    .set("BOL_AGENCI", Value("0123"))
                                    .set("BOL_CONTA", Value("456789"))
                                    .set("BOL_CNPJ", Value("12345678000195"))
                                    .set("BOL_CPF", Value(""))
                                    .set("BOL_CARTEI", Value("109"))
                                    .set("BOL_NOME", Value("ESCRITORIO AURORA"))));
  office.unlock();
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(office.delete_row());
  office.unlock();
  areas.close_all();
  dbf::Workspace other;
  RT().areas = &other;
  ASSERT_TRUE(ABERTURA(table::office_settings));
  RT().areas = &areas;
  auto rows = [&] {
    dbf::Error error;
    auto t = dbf::Table::open((program / "DEFINE.DBF").string(), dbf::Mode::shared, error);
    EXPECT_TRUE(t) << error.message;
    return t ? t->record_count() : -1;
  };

  const std::int64_t begun = scoped.clock().ticks_ms();
  device.keys({K_F12, K_ALT_T});
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  ASSERT_EQ(MAIN(""), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "") << "a box at the start";
  EXPECT_LT(scoped.clock().ticks_ms() - begun, 5000);
  EXPECT_EQ(rows(), 2);
  // Every setting of the record is read back, the collection account with the others.
  EXPECT_DOUBLE_EQ(number_value(var::VAL_SEG), 2.5);
  const std::pair<const char*, const char*> account[] = {
      {"BOL_AGENCI", "0123"}, {"BOL_CONTA", "456789"}, {"BOL_CNPJ", "12345678000195"},
      {"BOL_CPF", ""},        {"BOL_CARTEI", "109"},   {"BOL_NOME", "ESCRITORIO AURORA"},
      {"BOL_BANCO", "341"}};
  for (const auto& [name, value] : account) EXPECT_EQ(TRIM(text_value(name)), value) << name;

  other.close_all();
  device.key(K_ALT_T);
  device.pause(200);
  device.key('S');
  ASSERT_EQ(MAIN(""), 0);
  EXPECT_EQ(rows(), 1);
}

TEST_F(Run, AMissingTaxpayerFolderIsReplacedByTheProgramFolderOrEndsTheRun) {
  // The terminal's row names a folder that is gone.
  put_value(var::CANOATUAL, Value("24"));
  ASSERT_TRUE(CONFIGURA("00"));
  const std::string gone = (root / "sumiu").string();
  ASSERT_TRUE(REC_LOCK(5));
  ASSERT_TRUE(areas.current()->put("ROTADOANO", Value(gone)));
  areas.current()->unlock();
  areas.close_all();

  device.key('N');
  EXPECT_EQ(MAIN(""), 1);
  EXPECT_EQ(last_box("|"), "A Pasta " + gone + " não foi encontrada!|Sim - Assume: " +
                               program.string() + "|Não - Sai do programa!");
  EXPECT_EQ(TRIM(config("ROTADOANO").as_text()), gone);

  device.keys({'S', K_ALT_T});
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  EXPECT_EQ(MAIN(""), 0);
  EXPECT_EQ(TRIM(config("ROTADOANO").as_text()), program.string());
  EXPECT_EQ(text_value(var::LOCARQ), program.string() + "/");
}

TEST_F(Run, OfficeRecordOfAnOlderEditionIsCorrectedOnce) {
  // The office record as an older edition left it: the quota dates of the previous
  // calendar and the seed dollar rate.
  put_value(var::CANOATUAL, Value("24"));
  ASSERT_TRUE(ABERTURA(table::office_settings));
  dbf::Table& office = *areas.current();
  office.go_top();
  ASSERT_TRUE(REC_LOCK(5));
  ASSERT_TRUE(office.put("VCTO3", Value(make_date(2024, 6, 28))));
  ASSERT_TRUE(office.put("VAL_DOLAR", Value(5.2171)));
  office.unlock();
  // A row deleted since: the record is packed at the start.
  ASSERT_TRUE(ADD_REC(5));
  ASSERT_TRUE(office.delete_row());
  office.unlock();
  areas.close_all();

  device.key(K_ALT_T);
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  ASSERT_EQ(MAIN(""), 0);
  dbf::Error error;
  auto t = dbf::Table::open((program / "DEFINE.DBF").string(), dbf::Mode::shared, error);
  ASSERT_TRUE(t) << error.message;
  t->go_top();
  EXPECT_EQ(t->get("VCTO1").as_date(), make_date(2024, 5, 31));
  EXPECT_EQ(t->get("VCTO3").as_date(), make_date(2024, 7, 31));
  EXPECT_EQ(t->get("VCTO8").as_date(), make_date(2024, 12, 30));
  EXPECT_DOUBLE_EQ(t->get("VAL_DOLAR").as_number(), 4.8407);
  EXPECT_EQ(text_value(var::CVALDOLAR), "4.8407");
  EXPECT_EQ(t->record_count(), 1);
}

TEST_F(Run, AnAgendaThatCannotBeOpenedLeavesTheSessionWithoutAlarms) {
  std::ofstream((program / "AGENDA.DBF").string()) << "isto não é uma tabela";
  device.keys({K_ENTER, K_F12, K_ALT_T});
  device.pause(200);  // the exit question answered once it shows
  device.key('S');
  EXPECT_EQ(MAIN(""), 0);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(boxes[0].find("AGENDA"), std::string::npos) << boxes[0];
  EXPECT_NE(screens[0].find("Agenda indisponível: sem avisos nesta sessão"), std::string::npos)
      << screens[0];
  EXPECT_EQ(array_value(var::AAGEN)->size(), 0u);
}

}  // namespace
}  // namespace kv
