// Tests of the maintenance of the stored tables: tables written in an older layout
// (without the newest field) are found by the check of the start-up and rewritten by the
// upgrade with every live row and value, deleted rows gone; the office record is packed
// and upgraded; a reorganised folder is packed with every order rebuilt; the full
// reindexing packs the program folder's tables and leaves the program as it found it.
#include "storage/upgrade.h"

#include <gtest/gtest.h>

#include <fstream>

#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/number.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/journal.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::read_dbf_header;

class Upgrade : public ::testing::Test, public testing::StorageFixture {
 protected:
  // A table of the current definition without the named fields: the layout of an older
  // edition. The rows are (field, value) lists; rows marked deleted after `deleted`.
  void old_table(const fs::path& file, int number, std::initializer_list<std::string_view> without,
                 const std::vector<std::vector<std::pair<const char*, Value>>>& rows,
                 int deleted = 0) {
    std::vector<dbf::FieldDef> fields;
    for (const auto& f : table_structure(number)->fields)
      if (std::find(without.begin(), without.end(), f.name) == without.end()) fields.push_back(f);
    dbf::Error error;
    ASSERT_TRUE(dbf::Table::create(file.string(), fields, error)) << error.message;
    auto t = dbf::Table::open(file.string(), dbf::Mode::exclusive, error);
    ASSERT_NE(t, nullptr);
    for (const auto& row : rows) {
      ASSERT_TRUE(t->append_blank());
      for (const auto& [name, value] : row) ASSERT_TRUE(t->put(name, value)) << name;
    }
    for (int r = 1; r <= deleted; ++r) {
      ASSERT_TRUE(t->go_to(r));
      ASSERT_TRUE(t->delete_row());
    }
  }
  // Rows appended to catalogue table `number` (of LOCARQ or the program folder), the
  // first `deleted` of them marked deleted afterwards; the table is closed again.
  void fill(int number, const std::vector<std::vector<std::pair<const char*, Value>>>& rows,
            int deleted = 0) {
    ASSERT_TRUE(ABERTURA(number));
    dbf::Table& t = *areas.current();
    for (const auto& row : rows) {
      ASSERT_TRUE(ADD_REC(5));
      for (const auto& [name, value] : row) ASSERT_TRUE(t.put(name, value)) << name;
      t.unlock();
    }
    for (int r = 1; r <= deleted; ++r) {
      ASSERT_TRUE(t.go_to(r));
      ASSERT_TRUE(REC_LOCK(5));
      ASSERT_TRUE(t.delete_row());
      t.unlock();
    }
    areas.close(number);
  }
  void fill_register() {
    fill(9,
         {{{"CPF", Value("11111111111")}, {"NOMECONTR", Value("ANA")}, {"ESTATUS", Value(1)}},
          {{"CPF", Value("22222222222")}, {"NOMECONTR", Value("BRUNO")}, {"ESTATUS", Value(2)}},
          {{"CPF", Value("33333333333")}, {"NOMECONTR", Value("CARLA")}, {"ESTATUS", Value(3)}}},
         1);
  }
  static void remove_files(const fs::path& folder, std::string_view extension) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (extension.empty() ||
          UPPER(entry.path().extension().string()) == UPPER(std::string(extension)))
        fs::remove(entry.path());
  }
  std::uint32_t rows_in(const fs::path& folder, const std::string& name) {
    const fs::path file = testing::find_file(folder, name);
    EXPECT_FALSE(file.empty()) << name;
    return read_dbf_header(file).records;
  }
  std::vector<std::string> live_values(int number, const char* field) {
    std::vector<std::string> values;
    EXPECT_TRUE(ABERTURA(number));
    dbf::Table& t = *areas.current();
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip(1)) values.push_back(TRIM(display_text(t.get(field))));
    return values;
  }
};

TEST_F(Upgrade, CheckWarnsOnceForAnOlderRegister) {
  old_table(taxpayer / "IMP0924.DBF", 9, {"DATARETOR"}, {{{"CPF", Value("12345678901")}}});
  device.key(K_ENTER);
  EXPECT_TRUE(VER_ATUAZ(9));
  EXPECT_EQ(last_box(),
            "ATENÇÃ0! Antes de usar o programa em qualquer\r\n"
            "função é obrigatório atualizar a base de dados.\r\n"
            "Estando em uma rede é necessário somente um\r\n"
            "terminal ficar ativo e então vá ao menu inicial\r\n"
            "no item Atualiza base de dados.");
  // Tables without a marker, and tables in the current layout, need nothing; a missing
  // table is created in the current layout.
  clear_box();
  for (int n : {1, 2, 4, 21}) EXPECT_FALSE(VER_ATUAZ(n)) << n;
  EXPECT_TRUE(fs::exists(taxpayer / "IMP0124.DBF"));
  EXPECT_EQ(last_box(), "");
  EXPECT_TRUE(device.script_done());
}

// The register grew twice (the return date, then the client's cloud password): a table
// that has the first field but not the second is still of an older layout, and the
// rewrite gives it the second with the rows it had.
TEST_F(Upgrade, ARegisterWithoutItsNewestFieldIsUpgraded) {
  old_table(taxpayer / "IMP0924.DBF", 9, {"SENNUV"}, {{{"CPF", Value("12345678901")}}});
  EXPECT_FALSE(has_current_layout(9, text_value(var::LOCARQ) + "IMP0924.DBF"));
  device.key(K_ENTER);  // "... Atualizado"
  ASSERT_TRUE(CORRIGE("09"));
  EXPECT_TRUE(has_current_layout(9, text_value(var::LOCARQ) + "IMP0924.DBF"));
  EXPECT_EQ(live_values(9, "CPF"), std::vector<std::string>{"12345678901"});
}

TEST_F(Upgrade, RewritingKeepsEveryLiveRowAndItsValues) {
  old_table(taxpayer / "IMP0424.DBF", 4, {"AUTOCUSTO", "ART_11"},
            {{{"CPF", Value("11111111111")}, {"I7_0", Value(1)}, {"I7_4", Value(1500.25)}},
             {{"CPF", Value("22222222222")}, {"I7_0", Value(2)}, {"I7_2", Value("CASA")}},
             {{"CPF", Value("33333333333")}, {"I7_0", Value(1)}, {"I7_4", Value(99.9)}}},
            1);
  fs::path stale_bag = taxpayer / "IMP0424.cdx";
  { std::ofstream(stale_bag) << "not a bag"; }
  RT().vars.assign("NARQCORR", Value(0));
  device.key(K_ENTER);  // "... Atualizado"
  // Deleted rows stay behind even where deleted rows are not hidden.
  areas.settings().hide_deleted = false;
  ASSERT_TRUE(CORRIGE("04"));
  areas.settings().hide_deleted = true;
  EXPECT_EQ(last_box(), text_value(var::LOCARQ) + "IMP0424.DBF Atualizado");
  EXPECT_EQ(number_value(var::NARQCORR), 1);
  const auto h = read_dbf_header(taxpayer / "IMP0424.DBF");
  EXPECT_EQ(h.records, 2u);
  EXPECT_EQ(h.fields.size(), table_structure(4)->fields.size());
  EXPECT_FALSE(fs::exists(taxpayer / "ACERTO.DBF"));

  EXPECT_EQ(live_values(4, "CPF"), (std::vector<std::string>{"22222222222", "33333333333"}));
  EXPECT_EQ(live_values(4, "I7_2"), (std::vector<std::string>{"CASA", ""}));
  EXPECT_EQ(live_values(4, "I7_4"), (std::vector<std::string>{"0", "99.9"}));
  EXPECT_EQ(live_values(4, "AUTOCUSTO"), (std::vector<std::string>{"", ""}));
  // The order is whole again: the catalogue rebuilt it for the new file.
  ASSERT_TRUE(ABERTURA(table::assets));
  EXPECT_TRUE(seek_found(*areas.current(), Value("33333333333")));

  // Current now: nothing more to do.
  EXPECT_FALSE(CORRIGE("04"));
  EXPECT_FALSE(VER_ATUAZ(4));
}

TEST_F(Upgrade, UpgradeOfAllYearTablesCountsWhatItRewrote) {
  old_table(taxpayer / "IMP0124.DBF", 1, {"I3_25", "I3_26"}, {{{"CPF", Value("11111111111")}}});
  old_table(taxpayer / "IMP0924.DBF", 9, {"DATARETOR"},
            {{{"CPF", Value("11111111111")}, {"NOMECONTR", Value("ANA")}}});
  RT().vars.assign("NARQCORR", Value(0));
  device.keys({K_ENTER, K_ENTER});
  CORRECAO(0);
  EXPECT_EQ(number_value(var::NARQCORR), 2);
  EXPECT_TRUE(flag_value(var::MOS_MENS));
  for (int n : {1, 3, 4, 7, 9}) EXPECT_FALSE(VER_ATUAZ(n)) << n;
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  ASSERT_TRUE(areas.current()->set_order(2));
  EXPECT_TRUE(seek_found(*areas.current(), Value("ANA")));
}

// A save of Ana cut before its commit left her new totals row after her old one and
// Bruno's: the upgrade finishes the journal before it rewrites the table, so each keeps
// one row (the rewritten table would no longer fit the journal, which would be set aside
// with both of Ana's rows kept).
TEST_F(Upgrade, TheUpgradeFinishesACutSaveBeforeItRewrites) {
  old_table(taxpayer / "IMP0124.DBF", 1, {"I3_25", "I3_26"},
            {{{"CPF", Value("11111111111")}, {"I13_01", Value(1.0)}},
             {{"CPF", Value("22222222222")}, {"I13_01", Value(5.0)}},
             {{"CPF", Value("11111111111")}, {"I13_01", Value(2.0)}}});
  {
    dbf::Error error;
    auto t = dbf::Table::open((taxpayer / "IMP0124.DBF").string(), dbf::Mode::exclusive, error);
    ASSERT_TRUE(t) << error.message;
    ASSERT_TRUE(write_journal((taxpayer / "IMP0124.JNL").string(), {.table = "IMP0124.DBF",
                                                                    .stamp = t->rewrite_stamp(),
                                                                    .cpf = "11111111111",
                                                                    .rows_before = 2,
                                                                    .new_rows = 1,
                                                                    .committed = false,
                                                                    .old_rows = {1}})
                    .ok());
    ASSERT_TRUE(t->set_pending_replacement(true));
  }
  RT().vars.assign("NARQCORR", Value(0));
  device.keys({K_ENTER});
  EXPECT_TRUE(CORRIGE("01"));
  EXPECT_TRUE(device.script_done());
  EXPECT_FALSE(fs::exists(taxpayer / "IMP0124.JNL"));
  EXPECT_EQ(live_values(1, "I13_01"), (std::vector<std::string>{"1", "5"}));
}

TEST_F(Upgrade, TableHeldElsewhereKeepsItsOldLayout) {
  old_table(taxpayer / "IMP0324.DBF", 3, {"NEW"}, {{{"CPF", Value("11111111111")}}});
  dbf::Error error;
  auto other = dbf::Table::open((taxpayer / "IMP0324.DBF").string(), dbf::Mode::shared, error);
  ASSERT_NE(other, nullptr);
  device.pause(10001);
  device.keys({K_ENTER, K_ENTER});  // the busy table, then the upgrade's own box
  EXPECT_FALSE(CORRIGE("03"));
  EXPECT_EQ(last_box(), "Não foi possível atualizar " + text_value(var::LOCARQ) +
                            "IMP0324\r\nPrograma aberto em outro terminal?");
  other.reset();
  EXPECT_FALSE(has_current_layout(3, text_value(var::LOCARQ) + "IMP0324.DBF"));
}

TEST_F(Upgrade, OfficeRecordIsPackedAndCarriedIntoTheNewLayout) {
  // Current layout: only the pack.
  ASSERT_TRUE(ABERTURA(table::office_settings));
  ASSERT_TRUE(ADD_REC(0));
  ASSERT_TRUE(areas.current()->delete_row());
  areas.close_all();
  EXPECT_EQ(read_dbf_header(program / "DEFINE.DBF").records, 2u);
  CORRECAO(1);
  EXPECT_EQ(read_dbf_header(program / "DEFINE.DBF").records, 1u);

  // An older layout: the one settings row is carried over, no seed row is added.
  fs::remove(program / "DEFINE.DBF");
  old_table(program / "DEFINE.DBF", 43, {"PROCUR", "IDUSER", "NUVEMOK"},
            {{{"VAL_DOLAR", Value(4.8407)},
              {"TEMP_SAL", Value(30)},
              {"VCTO3", Value(make_date(2024, 7, 31))}}});
  EXPECT_TRUE(CORRIGE("43"));
  const auto h = read_dbf_header(program / "DEFINE.DBF");
  EXPECT_EQ(h.records, 1u);
  EXPECT_EQ(h.fields.size(), table_structure(43)->fields.size());
  ASSERT_TRUE(ABERTURA(table::office_settings));
  ASSERT_TRUE(areas.current()->go_top());
  EXPECT_DOUBLE_EQ(areas.current()->get("VAL_DOLAR").as_number(), 4.8407);
  EXPECT_DOUBLE_EQ(areas.current()->get("TEMP_SAL").as_number(), 30);
  EXPECT_EQ(DTOC(areas.current()->get("VCTO3").as_date()), "31/07/2024");
  EXPECT_DOUBLE_EQ(areas.current()->get("PROCUR").as_number(), 0);
  areas.close_all();

  // The layout before the cloud's own flag: the registration and the e-mail's remember
  // flag are carried, the cloud flag reads empty.
  fs::remove(program / "DEFINE.DBF");
  old_table(program / "DEFINE.DBF", 43, {"NUVEMOK"},
            {{{"MEMORIZ", Value("S")}, {"IDUSER", Value(77)}, {"PROCUR", Value(2)}}});
  EXPECT_FALSE(has_current_layout(43, (program / "DEFINE.DBF").string()));
  EXPECT_TRUE(CORRIGE("43"));
  EXPECT_TRUE(has_current_layout(43, (program / "DEFINE.DBF").string()));
  ASSERT_TRUE(ABERTURA(43));
  ASSERT_TRUE(areas.current()->go_top());
  EXPECT_EQ(areas.current()->get("MEMORIZ").as_text(), "S");
  EXPECT_DOUBLE_EQ(areas.current()->get("IDUSER").as_number(), 77);
  EXPECT_DOUBLE_EQ(areas.current()->get("PROCUR").as_number(), 2);
  EXPECT_EQ(areas.current()->get("NUVEMOK").as_text(), " ");
}

TEST_F(Upgrade, ReorganisationPacksTheYearTablesAndRebuildsEveryOrder) {
  fill(4,
       {{{"CPF", Value("11111111111")}, {"I7_0", Value(1)}},
        {{"CPF", Value("22222222222")}, {"I7_0", Value(2)}}},
       1);
  fill_register();
  // Without any index file in the folder there is nothing to rebuild: nothing changes.
  remove_files(taxpayer, ".cdx");
  EXPECT_TRUE(REORG(text_value(var::LOCARQ), 3));
  EXPECT_EQ(rows_in(taxpayer, "IMP0924.DBF"), 3u);
  EXPECT_FALSE(fs::exists(taxpayer / "IMP0224.DBF"));

  // One index file, damaged, is enough: every year table is packed and gets its orders
  // back, the missing ones are created.
  { std::ofstream(taxpayer / "IMP0924B.cdx") << "not a bag"; }
  EXPECT_TRUE(REORG(text_value(var::LOCARQ), 3));
  EXPECT_EQ(rows_in(taxpayer, "IMP0924.DBF"), 2u);
  EXPECT_EQ(rows_in(taxpayer, "IMP0424.DBF"), 1u);
  for (int n = 1; n <= 21; ++n)
    EXPECT_TRUE(fs::exists(taxpayer / ("IMP" + STRZERO(n, 2) + "24.DBF"))) << n;
  for (int n = 1; n <= 21; ++n) EXPECT_EQ(areas.at(n), nullptr) << n;

  struct Seek {
    int order;
    Value key;
    bool found;
  };
  const Seek seeks[] = {
      {1, Value("22222222222"), true},
      {1, Value("11111111111"), false},  // deleted: gone
      {2, Value("CARLA"), true},
      {2, Value("ANA"), false},
      {3, Value(3), true},
      {3, Value(1), false},
  };
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  dbf::Table& reg = *areas.current();
  for (const Seek& s : seeks) {
    ASSERT_TRUE(reg.set_order(s.order));
    EXPECT_EQ(seek_found(reg, s.key), s.found) << s.order << " " << display_text(s.key);
  }
}

// A year table lost from a folder that holds taxpayers (IMP0624 removed, its index too) is
// named before the reorganisation creates anything: "Não" (Enter) leaves it missing and
// the other tables are reorganised; "Sim" creates it empty.
TEST_F(Upgrade, ReorganisationAsksBeforeItCreatesALostYearTable) {
  for (int n = 1; n <= 21; ++n) ASSERT_TRUE(ABERTURA(n)) << n;
  areas.close_all();
  fill_register();
  for (const auto& e : fs::directory_iterator(taxpayer))
    if (e.path().filename().string().starts_with("IMP0624")) fs::remove(e.path());
  for (const char key : {static_cast<char>(K_ENTER), 's'}) {
    { std::ofstream(taxpayer / "IMP0924B.cdx") << "not a bag"; }
    device.key(key);
    EXPECT_TRUE(REORG(text_value(var::LOCARQ), 3));
    EXPECT_TRUE(device.script_done());
    EXPECT_NE(last_box().find("não foram encontradas as tabelas:\r\nIMP0624.DBF\r\n"),
              std::string::npos)
        << last_box();
    EXPECT_EQ(fs::exists(taxpayer / "IMP0624.DBF"), key == 's');
    EXPECT_TRUE(fs::exists(taxpayer / "IMP0924B.cdx"));  // the other tables were reorganised
  }
}

TEST_F(Upgrade, ReorganisationStopsAtAYearTableItCannotOpenUnlessItIsTheRegister) {
  struct Case {
    int held;     // the year table another station keeps open
    bool result;  // and whether the walk went on to table 21
  };
  const Case cases[] = {{9, true}, {1, false}};
  for (const Case& c : cases) {
    areas.close_all();
    remove_files(taxpayer, "");
    ASSERT_TRUE(ABERTURA(c.held));
    areas.close_all();
    const std::string name = "IMP" + STRZERO(c.held, 2) + "24";
    { std::ofstream(taxpayer / (name + ".cdx")) << "not a bag"; }
    dbf::Error error;
    auto other = dbf::Table::open((taxpayer / (name + ".DBF")).string(), dbf::Mode::shared, error);
    ASSERT_NE(other, nullptr) << error.message;
    // The pack needs the table alone: the opening retries, then tells it is busy.
    device.pause(11000);
    device.key(K_ENTER);
    EXPECT_EQ(REORG(text_value(var::LOCARQ), 3), c.result) << c.held;
    EXPECT_EQ(last_box(), text_value(var::LOCARQ) + name + ".DBF não está disponível ");
    EXPECT_EQ(fs::exists(taxpayer / "IMP2124.DBF"), c.result) << c.held;
    EXPECT_TRUE(device.script_done());
  }
}

// A save of Ana cut after its commit leaves table 2 with her old rows (1, 2, 3), her new
// ones (8, 9) and the journal. The reorganisation finishes the journal before it packs:
// only her new rows stay. A journal that cannot be read is put to the user: declined,
// the folder is left as it is; accepted, the table is kept with every row it has.
TEST_F(Upgrade, TheReorganisationFinishesTheJournalsOfCutSavesBeforeItPacks) {
  struct Case {
    const char* name;
    bool damaged;
    char answer;  // to the question over a damaged journal
    bool reorganised;
    std::vector<std::string> stay;
  };
  const Case cases[] = {
      {"whole journal", false, 0, true, {"8", "9"}},
      {"damaged journal, declined", true, 'N', false, {"1", "2", "3", "8", "9"}},
      {"damaged journal, accepted", true, 'S', true, {"1", "2", "3", "8", "9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    areas.close_all();
    for (const auto& e : fs::directory_iterator(taxpayer)) fs::remove_all(e.path());
    std::vector<std::vector<std::pair<const char*, Value>>> rows;
    for (double v : {1.0, 2.0, 3.0, 8.0, 9.0})
      rows.push_back({{"CPF", Value("11111111111")}, {"I1_4", Value(v)}});
    fill(2, rows);
    areas.close_all();
    const fs::path journal = taxpayer / "IMP0224.JNL";
    {
      dbf::Error error;
      auto t = dbf::Table::open((taxpayer / "IMP0224.DBF").string(), dbf::Mode::exclusive, error);
      ASSERT_TRUE(t) << error.message;
      ASSERT_TRUE(write_journal(journal.string(), {.table = "IMP0224.DBF",
                                                   .stamp = t->rewrite_stamp(),
                                                   .cpf = "11111111111",
                                                   .rows_before = 3,
                                                   .new_rows = 2,
                                                   .committed = true,
                                                   .old_rows = {1, 2, 3}})
                      .ok());
      ASSERT_TRUE(t->set_pending_replacement(true));
    }
    if (c.damaged) fs::resize_file(journal, fs::file_size(journal) - 3);
    if (c.answer != 0) device.key(c.answer);
    EXPECT_EQ(REORG(text_value(var::LOCARQ), 3), c.reorganised);
    EXPECT_TRUE(device.script_done());
    if (c.damaged) {
      EXPECT_NE(last_box().find("IMP0224.DBF"), std::string::npos) << last_box();
    }
    EXPECT_EQ(fs::exists(journal), !c.reorganised);
    EXPECT_EQ(rows_in(taxpayer, "IMP0224.DBF"), c.reorganised ? c.stay.size() : 5u);
    EXPECT_EQ(live_values(2, "I1_4"), c.stay);
    areas.close_all();
  }
}

TEST_F(Upgrade, FullReindexingPacksTheProgramTablesAndKeepsTheFolderCurrent) {
  ship_code_tables();
  const fs::path work = root / "trab";
  fs::create_directories(work);
  put_value(var::LOCTRAB, Value(folder_text(work)));
  // The folder list: the program folder (its first row), the taxpayer folder, and a
  // folder that is gone.
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders, true));
  for (const fs::path& folder : {taxpayer, root / "sumiu"}) {
    ASSERT_TRUE(ADD_REC(5));
    EXPECT_TRUE(areas.current()->put("DIRETOR", Value(folder.string())));
    areas.current()->unlock();
  }
  areas.close_all();
  fill(72, {{{"NOMEAG", Value("ANA")}}, {{"NOMEAG", Value("BRUNO")}}, {{"NOMEAG", Value("CARLA")}}},
       1);
  fill(77, {{{"NOME", Value("BANCO A")}}, {{"NOME", Value("BANCO B")}}}, 1);
  fill_register();
  for (const char* name : {"tmp_0100.dbf", "TMP_0100.cdx", "TMP_0312.dbf", "notas.txt"})
    std::ofstream(work / name) << "x";
  // Another station keeps the bank list open: it is passed over after 5 seconds.
  dbf::Error error;
  auto other = dbf::Table::open(testing::find_file(program, "AUXBANCO.DBF").string(),
                                dbf::Mode::shared, error);
  ASSERT_NE(other, nullptr) << error.message;

  // Declined: nothing happens.
  device.key('N');
  REINDEXA();
  EXPECT_EQ(last_box(),
            "Esta opção refará\u00A0todos arquivos índices (CDX).   \r\n"
            "Todos registros marcados para exclusão serão      \r\n"
            "definitivamente excluidos.                        \r\n"
            "Operação recomendada a ser feita após uma queda   \r\n"
            "da energia,quando arquivos forem copiados de um   \r\n"
            "equipamento para outro ou após uma nova instalação.\r\n"
            "Se equipamento está na rede fique só em um terminal\r\n"
            "ATENÇÃO: as cópias de trabalho deste terminal serão apagadas;\r\n"
            "uma declaração não terminada não poderá mais ser recuperada.");
  EXPECT_TRUE(fs::exists(work / "tmp_0100.dbf"));
  EXPECT_EQ(rows_in(program, "AGENDA.DBF"), 3u);

  device.key('S');
  REINDEXA();
  EXPECT_TRUE(device.script_done());
  // This terminal's working copies go; terminal 12's are its recovery and stay.
  for (const char* name : {"tmp_0100.dbf", "TMP_0100.cdx"})
    EXPECT_FALSE(fs::exists(work / name)) << name;
  EXPECT_TRUE(fs::exists(work / "TMP_0312.dbf"));
  EXPECT_TRUE(fs::exists(work / "notas.txt"));
  EXPECT_EQ(rows_in(program, "AGENDA.DBF"), 2u);
  EXPECT_EQ(rows_in(program, "AUXBANCO.DBF"), 2u);  // busy: its deleted row stays
  EXPECT_EQ(rows_in(taxpayer, "IMP0924.DBF"), 2u);
  EXPECT_TRUE(fs::exists(taxpayer / "IMP0924B.cdx"));
  EXPECT_FALSE(flag_value(var::MOS_MENS));

  // The folder list is held exclusively again, without the folder that is gone; the
  // folder that was current is current again.
  ASSERT_NE(areas.at(table::taxpayer_folders), nullptr);
  EXPECT_EQ(areas.at(table::taxpayer_folders)->mode(), dbf::Mode::exclusive);
  auto second = dbf::Table::open((program / "DIRET00.DBF").string(), dbf::Mode::shared, error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(error.fault, dbf::Fault::busy);
  std::vector<std::string> listed;
  dbf::Table& list = *areas.at(table::taxpayer_folders);
  for (list.go_top(); !list.eof(); list.skip(1))
    listed.push_back(TRIM(list.get("DIRETOR").as_text()));
  EXPECT_EQ(listed, (std::vector<std::string>{taxpayer.string(), program.string()}));
  EXPECT_EQ(text_value(var::LOCARQ), folder_text(taxpayer));
  ASSERT_NE(areas.at(table::taxpayer_register), nullptr);
  EXPECT_EQ(fs::path(areas.at(table::taxpayer_register)->path()).parent_path(), taxpayer);
}

// Before the rebuild the full reindexing repairs each table whose row count the file does
// not bear out and checks it against its orders; one box says what it put right.
TEST_F(Upgrade, FullReindexingRepairsTablesAndSaysWhatItFound) {
  ship_code_tables();
  put_value(var::LOCTRAB, Value(folder_text(root)));
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders, true));
  ASSERT_TRUE(ADD_REC(5));
  EXPECT_TRUE(areas.current()->put("DIRETOR", Value(taxpayer.string())));
  areas.current()->unlock();
  areas.close_all();
  fill(4, {{{"CPF", Value("11111111111")}, {"I7_0", Value(1)}},
           {{"CPF", Value("22222222222")}, {"I7_0", Value(2)}}});
  fill_register();
  areas.close_all();
  // The count of IMP0424 was never written for its second row; the name order of the
  // register is garbage.
  {
    std::fstream f(testing::find_file(taxpayer, "IMP0424.DBF"),
                   std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4);
    f.put('\x01');
  }
  { std::ofstream(taxpayer / "IMP0924B.cdx") << "not a bag"; }
  device.keys({'S', K_ENTER});
  REINDEXA();
  EXPECT_TRUE(device.script_done());
  const std::string box = last_box();
  EXPECT_NE(box.find("Reindexação: arquivos corrigidos ou índices refeitos"), std::string::npos)
      << box;
  EXPECT_NE(box.find("IMP0424.DBF: 1 registro(s) após o final foram incluídos"), std::string::npos)
      << box;
  EXPECT_NE(box.find("Índice danificado: IMP0924B.cdx"), std::string::npos) << box;
  EXPECT_EQ(rows_in(taxpayer, "IMP0424.DBF"), 2u);
  ASSERT_TRUE(ABERTURA(table::assets));
  EXPECT_TRUE(seek_found(*areas.current(), Value("22222222222")));
}

}  // namespace
}  // namespace kv
