// Tests of the structure upgrades: tables written in an older layout (without the newest
// field) are found by the check of the start-up and rewritten by the upgrade with every
// live row and value, deleted rows gone; the office record is packed and upgraded.
#include "storage/upgrade.h"

#include <gtest/gtest.h>

#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/text.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/locks.h"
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
  ASSERT_TRUE(CORRIGE("04"));
  EXPECT_EQ(last_box(), setting_text("LOCARQ") + "IMP0424.DBF Atualizado");
  EXPECT_EQ(setting_number("NARQCORR"), 1);
  const auto h = read_dbf_header(taxpayer / "IMP0424.DBF");
  EXPECT_EQ(h.records, 2u);
  EXPECT_EQ(h.fields.size(), table_structure(4)->fields.size());
  EXPECT_FALSE(fs::exists(taxpayer / "ACERTO.DBF"));

  EXPECT_EQ(live_values(4, "CPF"), (std::vector<std::string>{"22222222222", "33333333333"}));
  EXPECT_EQ(live_values(4, "I7_2"), (std::vector<std::string>{"CASA", ""}));
  EXPECT_EQ(live_values(4, "I7_4"), (std::vector<std::string>{"0", "99.9"}));
  EXPECT_EQ(live_values(4, "AUTOCUSTO"), (std::vector<std::string>{"", ""}));
  // The order is whole again: the catalogue rebuilt it for the new file.
  ASSERT_TRUE(ABERTURA(4));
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
  EXPECT_EQ(setting_number("NARQCORR"), 2);
  EXPECT_TRUE(setting_flag("MOS_MENS"));
  for (int n : {1, 3, 4, 7, 9}) EXPECT_FALSE(VER_ATUAZ(n)) << n;
  ASSERT_TRUE(ABERTURA(9));
  ASSERT_TRUE(areas.current()->set_order(2));
  EXPECT_TRUE(seek_found(*areas.current(), Value("ANA")));
}

TEST_F(Upgrade, TableHeldElsewhereKeepsItsOldLayout) {
  old_table(taxpayer / "IMP0324.DBF", 3, {"NEW"}, {{{"CPF", Value("11111111111")}}});
  dbf::Error error;
  auto other = dbf::Table::open((taxpayer / "IMP0324.DBF").string(), dbf::Mode::shared, error);
  ASSERT_NE(other, nullptr);
  device.pause(10001);
  device.keys({K_ENTER, K_ENTER});  // the busy table, then the upgrade's own box
  EXPECT_FALSE(CORRIGE("03"));
  EXPECT_EQ(last_box(), "Não foi possível atualizar " + setting_text("LOCARQ") +
                            "IMP0324\r\nPrograma aberto em outro terminal?");
  other.reset();
  EXPECT_FALSE(has_current_layout(3, setting_text("LOCARQ") + "IMP0324.DBF"));
}

TEST_F(Upgrade, OfficeRecordIsPackedAndCarriedIntoTheNewLayout) {
  // Current layout: only the pack.
  ASSERT_TRUE(ABERTURA(43));
  ASSERT_TRUE(ADD_REC(0));
  ASSERT_TRUE(areas.current()->delete_row());
  areas.close_all();
  EXPECT_EQ(read_dbf_header(program / "DEFINE.DBF").records, 2u);
  CORRECAO(1);
  EXPECT_EQ(read_dbf_header(program / "DEFINE.DBF").records, 1u);

  // An older layout: the one settings row is carried over, no seed row is added.
  fs::remove(program / "DEFINE.DBF");
  old_table(program / "DEFINE.DBF", 43, {"PROCUR", "IDUSER"},
            {{{"VAL_DOLAR", Value(4.8407)}, {"TEMP_SAL", Value(30)},
              {"VCTO3", Value(make_date(2024, 7, 31))}}});
  EXPECT_TRUE(CORRIGE("43"));
  const auto h = read_dbf_header(program / "DEFINE.DBF");
  EXPECT_EQ(h.records, 1u);
  EXPECT_EQ(h.fields.size(), table_structure(43)->fields.size());
  ASSERT_TRUE(ABERTURA(43));
  ASSERT_TRUE(areas.current()->go_top());
  EXPECT_DOUBLE_EQ(areas.current()->get("VAL_DOLAR").as_number(), 4.8407);
  EXPECT_DOUBLE_EQ(areas.current()->get("TEMP_SAL").as_number(), 30);
  EXPECT_EQ(DTOC(areas.current()->get("VCTO3").as_date()), "31/07/2024");
  EXPECT_DOUBLE_EQ(areas.current()->get("PROCUR").as_number(), 0);
}

}  // namespace
}  // namespace kv
