// Tests of the table catalogue: what a fresh program folder and taxpayer folder get
// (files, bytes of their headers, seed rows, index bags), the rebuild rules of the
// orders, shipped tables, the start-up check, the grid skip callback and CDX.
#include "storage/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "dbf/workspace.h"
#include "rt/date.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/catalogue_test_support.h"
#include "storage/locks.h"
#include "storage/structures.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/window.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::find_file;
using testing::read_dbf_header;
using testing::StorageFixture;

// Each test works in fresh folders from StorageFixture. `taxpayer` and `program` receive the
// opened tables, and `shipped` is where shipped code tables are taken from. Message boxes wait for
// a key, so a test that expects a refusal must queue that key on `device` before the call that
// fails.
class Catalogue : public ::testing::Test, public StorageFixture {
 protected:
  // Puts into the shipped folder the code tables the start-up check needs. ABERTURA(0) copies them
  // from there into the program folder, so a test can take one away after this call to make the
  // check fail.
  void ship_startup_tables() {
    for (auto stem : {"CODBENS", "CODEPEN", "CODDIVI", "DESPESA", "UFIRM", "OCUPACAO"})
      ship_table(stem);
  }
  // Looks the table up at each call, so it follows whatever area the last opening or select made
  // current. Returning a reference rules out an ASSERT here, so the expectation only records a
  // null; callers must have an open table selected.
  dbf::Table& current() {
    dbf::Table* t = areas.current();
    EXPECT_NE(t, nullptr);
    return *t;
  }
  // Adds one row to the current table through the normal locking path, with attached orders taking
  // it up. The ASSERTs leave only this helper, not the calling test, so a failed append shows up
  // again in the caller's later checks.
  void append_cpf(std::string_view cpf, std::string_view name = {}) {
    ASSERT_TRUE(ADD_REC(5));
    ASSERT_TRUE(current().put("CPF", Value(std::string(cpf))));
    if (!name.empty()) {
      ASSERT_TRUE(current().put("NOMECONTR", Value(std::string(name))));
    }
    // ADD_REC leaves the new row locked for the puts above. It must be released, or later locks
    // and closings in the test would start from a row still held.
    current().unlock();
  }
};

// The header an independent reader finds must be the structure definition, field by
// field, with the dBASE III lengths.
void expect_structure(const fs::path& file, const TableDef& def) {
  // Reads the bytes from disk without going through the table engine, so an error made the same
  // way in the engine's writer and reader cannot hide.
  const auto h = read_dbf_header(file);
  // This has to stop the helper, because the loop below indexes the header's fields with the
  // definition's count.
  ASSERT_EQ(h.fields.size(), def.fields.size()) << file;
  // A dBASE III header is a 32-byte prefix, 32 bytes for each field and one terminator byte: a
  // table of 3 fields gives 32 + 96 + 1 = 129.
  EXPECT_EQ(h.header_length, 32 + 32 * static_cast<int>(def.fields.size()) + 1) << file;
  EXPECT_EQ(h.record_length, record_length(def)) << file;
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    const auto& want = def.fields[i];
    EXPECT_EQ(h.fields[i].name, std::string(want.name)) << file << " field " << i;
    EXPECT_EQ(h.fields[i].type, want.type) << want.name;
    // Date and logical fields have a fixed width on disk, 8 and 1, whatever width the definition
    // carries; for the other types the definition's width counts.
    EXPECT_EQ(h.fields[i].width, want.type == 'D'   ? 8
                                 : want.type == 'L' ? 1
                                                    : want.width)
        << want.name;
    // Only numeric fields carry decimals in the header; for other types the byte must be 0 even if
    // the definition says otherwise.
    EXPECT_EQ(h.fields[i].decimals, want.type == 'N' ? want.decimals : 0) << want.name;
  }
}

// Opens one entry after another on empty folders and compares what appears on disk with the
// structure definitions. Only entries that have a structure may be listed, because the result of
// table_structure is dereferenced without a check.
TEST_F(Catalogue, FreshFoldersGetEveryCreatedTableWithItsStructureAndBags) {
  struct Case {
    int number;
    const char* file;  // as created on disk
    std::vector<const char*> bags;
    const char* active_key;
  };
  // The file names show how the stem is completed: year table 1 is "IMP01" plus the year "24",
  // while 50 and 68 end in the terminal number "00". The first bag has the table's own name, and
  // further ones add B and C.
  const Case cases[] = {
      {1, "IMP0124.DBF", {"IMP0124.cdx"}, "CPF"},
      {4, "IMP0424.DBF", {"IMP0424.cdx"}, "CPF+str(I7_0,4)"},
      {9, "IMP0924.DBF", {"IMP0924.cdx", "IMP0924B.cdx", "IMP0924C.cdx"}, "CPF"},
      {12, "IMP1224.DBF", {"IMP1224.cdx"}, "CPF"},
      {19, "IMP1924.DBF", {"IMP1924.cdx"}, "CPF+ATV_BRASIL+DTOS(DT_LC)"},
      {20, "IMP2024.DBF", {"IMP2024.cdx", "IMP2024B.cdx"}, "CPF"},
      {21, "IMP2124.DBF", {"IMP2124.cdx"}, "CPF"},
      {42, "CONFIG.DBF", {"CONFIG.cdx"}, "NRO_TERM"},
      {43, "DEFINE.DBF", {}, ""},
      {44, "IMPCORRIG.DBF", {"IMPCORRIG.cdx", "IMPCORRIGB.cdx"}, "CPF"},
      {50, "DIRET00.DBF", {"DIRET00.cdx"}, "upper(DIRETOR)"},
      {53, "AUXPAG.DBF", {"AUXPAG.cdx", "AUXPAGB.cdx", "AUXPAGC.cdx"}, "upper(NOME)"},
      {54, "LISERRO.DBF", {"LISERRO.cdx"}, "CODERR"},
      {66, "STATUS.DBF", {"STATUS.cdx"}, "cod"},
      {67, "BOLETO.DBF", {"BOLETO.cdx"}, "NOSSONRO"},
      {68, "DETALH00.DBF", {}, ""},
      {72, "AGENDA.DBF", {"AGENDA.cdx", "AGENDAB.cdx", "AGENDAC.cdx"}, "NOMEAG"},
      {77, "AUXBANCO.DBF", {"AUXBANCO.cdx", "AUXBANCOB.cdx", "AUXBANCOC.cdx"}, "CNPJ"},
      {80, "ULTANOS.DBF", {"ULTANOS.cdx"}, "CPF+ANOBASE"},
      {91, "ALTCOIN.DBF", {"ALTCOIN.cdx"}, "DESCRICAO"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ABERTURA(c.number)) << c.number << " " << last_box();
    EXPECT_EQ(areas.selected(), c.number);
    // Numbers up to 41 live in the taxpayer folder and the higher ones listed here in the program
    // folder.
    const fs::path folder = c.number <= 41 ? taxpayer : program;
    ASSERT_TRUE(fs::exists(folder / c.file)) << c.file;
    expect_structure(folder / c.file, *table_structure(c.number));
    for (const char* bag : c.bags) EXPECT_TRUE(fs::exists(folder / bag)) << bag;
    // Each bag holds one order, so the counts must agree. Tables 43 and 68 have no bag, which
    // gives 0 orders and an empty active key.
    EXPECT_EQ(current().order_count(), static_cast<int>(c.bags.size())) << c.file;
    EXPECT_EQ(current().order_key(), c.active_key) << c.file;
  }
  // No scratch file of the creation is left behind.
  for (const auto& entry : fs::directory_iterator(program))
    EXPECT_FALSE(entry.path().filename().string().starts_with("KVNEW_")) << entry.path();
}

TEST_F(Catalogue, SeededTablesGetTheirRowsOnlyWhenCreated) {
  ASSERT_TRUE(ABERTURA(table::office_settings));
  EXPECT_EQ(current().record_count(), 1);
  ASSERT_TRUE(current().go_top());
  const char* due[] = {"31/05/2024", "28/06/2024", "31/07/2024", "30/08/2024",
                       "30/09/2024", "31/10/2024", "29/11/2024", "30/12/2024"};
  // The fields are numbered from 1 and the array from 0, so due[0] is compared with VCTO1 and
  // due[7] with VCTO8.
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(DTOC(current().get("VCTO" + std::to_string(i + 1)).as_date()), due[i]);
  EXPECT_DOUBLE_EQ(current().get("VAL_DOLAR").as_number(), 5.2171);
  EXPECT_DOUBLE_EQ(current().get("TEMP_SAL").as_number(), 15);

  struct Case {
    int number;
    const char* file;
    std::uint32_t rows;
    const char* first;
    const char* last;
  };
  const Case coins[] = {
      {91, "ALTCOIN.DBF", 16, "ETH - Ether", "999 - Outras Altcoins"},
      {92, "STBCOIN.DBF", 11, "USDT - Tether", "999 - Outras Stablecoins"},
  };
  for (const auto& c : coins) {
    ASSERT_TRUE(ABERTURA(c.number));
    EXPECT_EQ(read_dbf_header(program / c.file).records, c.rows);
    // Rows are reached by record number to check the order of seeding. Going by the DESCRICAO
    // order instead would put "999 - Outras Altcoins" before "ETH - Ether", since digits sort
    // before letters.
    ASSERT_TRUE(current().go_to(1));
    EXPECT_EQ(TRIM(current().get("DESCRICAO").as_text()), c.first);
    ASSERT_TRUE(current().go_to(c.rows));
    EXPECT_EQ(TRIM(current().get("DESCRICAO").as_text()), c.last);
  }
  // Opening again finds the table and adds nothing.
  areas.close_all();
  // Everything was closed first, so this is a real second opening that finds the file on disk. A
  // second seeding would show as 2 records.
  ASSERT_TRUE(ABERTURA(table::office_settings));
  EXPECT_EQ(current().record_count(), 1);
}

TEST_F(Catalogue, SecondCopyOfAYearTableTakesTheStructureOfItsTable) {
  const std::string file = text_value(var::LOCARQ) + "TMP2900";
  ASSERT_TRUE(ABREARQ("29", false, file, "CPF"));
  EXPECT_EQ(areas.selected(), 29);
  // The structure comes from the number, not from the file name: 29 takes the structure of table
  // 9, just as 22 takes that of table 2 in the test of the working copies.
  expect_structure(taxpayer / "TMP2900.DBF", *table_structure(9));
}

TEST_F(Catalogue, NumberFortyOneOpensYearTableTwentyOne) {
  ASSERT_TRUE(ABERTURA(table::folder_rural_bank_accounts));
  EXPECT_EQ(areas.selected(), 41);
  // NOMARQ holds the full name without extension, and it names table 21 although the area selected
  // is 41. Area number and file number therefore must not be assumed equal.
  EXPECT_EQ(text_value("NOMARQ"), text_value(var::LOCARQ) + "IMP2124");
  EXPECT_EQ(UPPER(areas.alias()), "IMP2124");
  EXPECT_TRUE(fs::exists(taxpayer / "IMP2124.DBF"));
}

TEST_F(Catalogue, AliasOverrideNamesTheOpenedTable) {
  // Must be set before the opening, which takes its alias from this variable. The area number
  // stays 9, so lookups by number are unaffected.
  RT().vars.assign("APELIDO", Value("REGISTRO"));
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  EXPECT_EQ(UPPER(areas.alias()), "REGISTRO");
  EXPECT_EQ(areas.area_of("REGISTRO"), 9);
  // NETUSE under the same alias finds the table already open and does nothing.
  EXPECT_TRUE(NETUSE(text_value(var::LOCARQ) + "IMP0924", false, 1));
}

TEST_F(Catalogue, MissingFirstBagPacksTheTableBeforeTheOrderIsRebuilt) {
  ASSERT_TRUE(ABERTURA(table::assets));
  for (const char* cpf : {"33333333333", "11111111111", "22222222222"}) append_cpf(cpf);
  ASSERT_TRUE(current().go_top());
  // The key of this order is the CPF followed by four characters of I7_0, so the seek gives only
  // the leading 11 characters and still has to find the row.
  ASSERT_TRUE(seek_found(current(), Value("11111111111")));
  ASSERT_TRUE(REC_LOCK(0));
  ASSERT_TRUE(current().delete_row());
  current().unlock();
  areas.close_all();
  // Deleting only marks the row, so the header still counts 3 records. This is the starting point
  // that makes the pack visible below.
  EXPECT_EQ(read_dbf_header(taxpayer / "IMP0424.DBF").records, 3u);

  // Only the index is removed. The next opening must notice the missing first bag, pack the table
  // from 3 records to 2 and then build the order over the remaining rows.
  fs::remove(taxpayer / "IMP0424.cdx");
  ASSERT_TRUE(ABERTURA(table::assets));
  EXPECT_EQ(read_dbf_header(taxpayer / "IMP0424.DBF").records, 2u);
  EXPECT_TRUE(fs::exists(taxpayer / "IMP0424.cdx"));
  ASSERT_TRUE(current().go_top());
  // 33333333333 was appended first, so getting 22222222222 at the top proves that the rebuilt
  // order is active and not the physical sequence.
  EXPECT_EQ(current().get("CPF").as_text(), "22222222222");
  EXPECT_TRUE(seek_found(current(), Value("33333333333")));
}

// The first bytes of a bag (its generation among them): the same after an opening that
// left the bag as it was, other ones after a rebuild.
std::string bag_head(const fs::path& bag) {
  // The string starts as 44 zero bytes and the read overwrites what the file provides, so a
  // shorter file keeps zeros at the end. The bag should be closed before the call, so that pending
  // writes are already on disk.
  std::ifstream in(bag, std::ios::binary);
  std::string head(44, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  return head;
}

TEST_F(Catalogue, FurtherOrdersCatchUpWithRowsAddedWithOnlyTheFirstOrder) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  append_cpf("55555555555", "BEATRIZ");
  areas.close_all();
  // The heads are taken after close_all, when the bags hold BEATRIZ and are up to date. They are
  // the reference for telling an untouched bag from a rebuilt one.
  const std::string name_bag = bag_head(taxpayer / "IMP0924B.cdx");
  const std::string status_bag = bag_head(taxpayer / "IMP0924C.cdx");
  // An opening with nothing new for them leaves the further orders untouched.
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  areas.close_all();
  EXPECT_EQ(bag_head(taxpayer / "IMP0924B.cdx"), name_bag);
  EXPECT_EQ(bag_head(taxpayer / "IMP0924C.cdx"), status_bag);
  // Rows added with only the CPF order attached, as moving taxpayers between folders does.
  const std::string file = text_value(var::LOCARQ) + "IMP0924";
  // Passing only the first key leaves bags B and C unattached, so the two rows appended next are
  // unknown to them until the register is opened through the catalogue again.
  ASSERT_TRUE(ABREARQ("09", false, file, "CPF"));
  append_cpf("12345678901", "ZULMIRA");
  append_cpf("98765432100", "ANTONIO");
  areas.close_all();

  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  // Order numbers follow the order of the bags: 1 is the CPF, 2 the name, 3 the status. Finding
  // ZULMIRA through order 2 shows that the name bag took in a row added without it.
  ASSERT_TRUE(current().set_order(2));
  EXPECT_EQ(current().order_key(), "UPPER(NOMECONTR)");
  ASSERT_TRUE(seek_found(current(), Value("ZULMIRA")));
  EXPECT_EQ(current().get("CPF").as_text(), "12345678901");
  EXPECT_TRUE(seek_found(current(), Value("BEATRIZ"))) << "an older row stays in the order";
  ASSERT_TRUE(current().set_order(3));
  EXPECT_EQ(current().order_key(), "ESTATUS");
  ASSERT_TRUE(current().set_order(1));
  ASSERT_TRUE(current().go_top());
  // With order 1 active again the lowest CPF comes first: 12345678901 is before 55555555555 and
  // 98765432100.
  EXPECT_EQ(current().get("CPF").as_text(), "12345678901");
}

TEST_F(Catalogue, ShippedTablesAreInstalledFromTheShippedFolderOrFail) {
  device.key(K_ENTER);  // the box of the missing table
  EXPECT_FALSE(ABERTURA(table::asset_codes));
  EXPECT_NE(last_box().find("CODBENS.DBF não localizado e não criado"), std::string::npos)
      << last_box();
  EXPECT_FALSE(fs::exists(program / "CODBENS.DBF"));

  ship_table("CODBENS");
  // Forgets the box of the first attempt, so that the empty text checked at the end means the
  // second opening showed none.
  clear_box();
  ASSERT_TRUE(ABERTURA(table::asset_codes)) << last_box();
  EXPECT_TRUE(fs::exists(program / "CODBENS.DBF"));
  EXPECT_TRUE(fs::exists(program / "CODBENS.cdx"));
  EXPECT_EQ(current().order_key(), "GRUBEM");
  EXPECT_EQ(last_box(), "");
}

TEST_F(Catalogue, HelpTextsStayClosedWithoutTheirMemoFile) {
  ship_table("HELPTXT");
  ASSERT_TRUE(fs::exists(shipped / "HELPTXT.DBT"));
  fs::remove(shipped / "HELPTXT.DBT");
  // The opening counts as successful although area `help_texts` stays empty. Callers must
  // therefore check the area before using the table, not just the returned value.
  EXPECT_TRUE(ABERTURA(table::help_texts));
  EXPECT_EQ(areas.at(table::help_texts), nullptr);
  EXPECT_TRUE(fs::exists(program / "HELPTXT.DBF"));

  // With both files the help opens with its order on the key word.
  ship_table("HELPTXT");
  // A table is installed only when the program folder lacks it. Removing the copied .DBF makes the
  // next opening install again, and this time the memo file comes along.
  fs::remove(program / "HELPTXT.DBF");
  ASSERT_TRUE(ABERTURA(table::help_texts));
  ASSERT_NE(areas.at(table::help_texts), nullptr);
  EXPECT_EQ(areas.at(table::help_texts)->order_key(), "UPPER(NOME)");
}

TEST_F(Catalogue, InstallStepCopiesEveryShippedTableTheProgramFolderLacks) {
  ship_code_tables();
  ASSERT_TRUE(install_shipped_tables(program.string()));
  for (const auto& def : shipped_tables())
    EXPECT_TRUE(fs::exists(program / (UPPER(std::string(def.stem)) + ".DBF"))) << def.stem;
  EXPECT_TRUE(fs::exists(program / "HELPTXT.DBT"));
}

TEST_F(Catalogue, TheBuildsShippedTablesInstallAndOpenWithTheirOrders) {
  const fs::path built = fs::path(KV_BINARY_DIR) / "shipped";
  // The test reads what the build wrote, not what the fixture makes, so it is skipped when that
  // output is absent.
  if (!fs::exists(built / "CODBENS.DBF")) GTEST_SKIP() << "the build has not written " << built;
  // KV_SHIPPED is the only folder searched when it is set, so this points the installation at the
  // build's tables in place of the fixture's.
  testing::EnvSetting real{"KV_SHIPPED", built.string()};
  ASSERT_TRUE(install_shipped_tables(program.string())) << last_box();
  ASSERT_TRUE(ABERTURA(0)) << last_box();
  for (const auto& e : catalogue()) {
    // Created and seeded tables have no shipped file to compare, and 76 and 79 are left out of the
    // loop as well. Number 45 is opened below, but its order and rows are not compared.
    if (e.origin != TableOrigin::shipped || e.number == 76 || e.number == 79) continue;
    ASSERT_TRUE(ABERTURA(e.number)) << e.number << " " << last_box();
    if (e.number == 45) continue;
    EXPECT_EQ(current().order_key(), e.key1) << e.stem;
    EXPECT_GT(current().record_count(), 0) << e.stem;
  }
  // The consistency-check messages come with the installation instead of an empty table.
  ASSERT_TRUE(ABERTURA(table::check_messages));
  EXPECT_GT(current().record_count(), 0);
}

TEST_F(Catalogue, ProgressWindowShowsWhileATableIsCheckedAndThenCloses) {
  RT().vars.assign("MOS_MENS", Value(true));
  // The whole screen is kept as the reference: after a successful opening and after a failed one
  // it must be the same again, so neither the progress window nor the box may leave anything
  // behind.
  const std::string before = term.dump();
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  EXPECT_EQ(term.dump(), before);
  areas.close_all();

  dbf::Error error;
  // A second handle holding the table exclusively makes ABERTURA wait instead of opening at once,
  // which keeps the progress window up long enough to be seen.
  auto holder = dbf::Table::open((taxpayer / "IMP0924.DBF").string(), dbf::Mode::exclusive, error);
  ASSERT_NE(holder, nullptr);
  std::string seen;
  // F12 serves only as a trigger to copy the screen in the middle of the wait. Returning 0
  // swallows it, while other keys go on to the normal handler, so Enter still answers the box.
  term.set_after_key_hook([&](int key) {
    if (key != K_F12) return NAFTERINKEY(key);
    seen = term.dump();
    return 0;
  });
  // The script must follow the course of the call: F12 arrives during the wait, the second pause
  // lets the tries run out, and Enter then closes the error box.
  device.pause(1000);
  device.key(K_F12);
  device.pause(9001);
  device.key(K_ENTER);
  EXPECT_FALSE(ABERTURA(table::taxpayer_register));
  EXPECT_NE(seen.find("Verificando o Arquivo "), std::string::npos) << seen;
  EXPECT_NE(seen.find("IMP0924"), std::string::npos) << seen;
  EXPECT_EQ(term.dump(), before);
}

TEST_F(Catalogue, CityFundsFollowTheDeclarationMenuItem) {
  ship_table("ECACIDAD");
  ship_table("IDOCIDAD");
  ASSERT_TRUE(ABERTURA(table::city_funds));
  EXPECT_EQ(UPPER(areas.alias()), "IDOCIDAD");
  // The same number opens IDOCIDAD without this value and ECACIDAD when OPCIR_1 is 44. The file is
  // chosen anew at each opening, so the second call replaces the table in the area.
  RT().vars.assign("OPCIR_1", Value(44));
  ASSERT_TRUE(ABERTURA(table::city_funds));
  EXPECT_EQ(UPPER(areas.alias()), "ECACIDAD");
}

TEST_F(Catalogue, TerminalNumberEntersFileNamesOnlyAsTwoDigits) {
  // One digit, three digits, a letter and an empty text: each must be refused. catalogue_file
  // answers with an empty name and shows nothing, while ABERTURA shows a box and so needs the
  // Enter.
  for (const char* bad : {"7", "007", "0a", ""}) {
    RT().vars.assign("NUSU", Value(bad));
    EXPECT_EQ(catalogue_file(50), "") << bad;
    device.key(K_ENTER);
    EXPECT_FALSE(ABERTURA(table::balance_details)) << bad;
  }
  RT().vars.assign("NUSU", Value("07"));
  EXPECT_EQ(catalogue_file(68), text_value(var::ARQDEF) + "DETALH07");
}

TEST_F(Catalogue, StartupCheckCleansTheFolderListAndHoldsItExclusively) {
  ship_startup_tables();
  fs::create_directories(scoped.folder() / "pasta2");
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders));
  EXPECT_EQ(current().record_count(), 1);  // the program folder's row of an empty list
  EXPECT_EQ(TRIM(current().get("DIRETOR").as_text()), program.string());
  struct Row {
    std::string folder;
    bool kept;
  };
  // Of the 25 rows built here, 22 must survive: pasta2, the taxpayer folder and the 20 client
  // folders. The two missing folders and the plain file must go, and the program folder's own row
  // stays too.
  std::vector<Row> rows = {
      {(scoped.folder() / "pasta2").string(), true},
      {(scoped.folder() / "sumiu").string(), false},
      {taxpayer.string(), true},
  };
  // Many folders side by side (their parent is listed once): a missing one and a file
  // that is not a folder go, the rest stay.
  const fs::path many = scoped.folder() / "escritorio";
  for (int i = 0; i < 20; ++i) {
    fs::create_directories(many / ("cliente" + std::to_string(i)));
    rows.push_back({(many / ("cliente" + std::to_string(i))).string(), true});
  }
  { std::ofstream(many / "arquivo") << "x"; }
  rows.push_back({(many / "arquivo").string(), false});
  rows.push_back({(many / "sumiu").string(), false});
  for (const auto& r : rows) {
    ASSERT_TRUE(ADD_REC(5));
    EXPECT_TRUE(current().put("DIRETOR", Value(r.folder)));
    EXPECT_TRUE(current().put("SELEC", Value("N")));
    current().unlock();
  }
  // The start-up check takes the list exclusively, so the shared opening used to fill it has to be
  // closed first.
  areas.close_all();

  ASSERT_TRUE(ABERTURA(0)) << last_box();
  EXPECT_EQ(areas.selected(), 50);
  EXPECT_EQ(current().mode(), dbf::Mode::exclusive);
  // Collected as a set because only membership matters; the walk itself runs in the order on the
  // folder name.
  std::set<std::string> listed;
  for (current().go_top(); !current().eof(); current().skip(1))
    listed.insert(TRIM(current().get("DIRETOR").as_text()));
  EXPECT_TRUE(listed.contains(program.string()));
  for (const auto& r : rows) EXPECT_EQ(listed.contains(r.folder), r.kept) << r.folder;
  for (const char* made : {"AUXBENS.DBF", "AUXPAG.DBF", "LISERRO.DBF", "STATUS.DBF"})
    EXPECT_TRUE(fs::exists(program / made)) << made;
  // Only the folder list stays open.
  for (int n : {46, 47, 52, 66}) EXPECT_EQ(areas.at(n), nullptr) << n;
}

TEST_F(Catalogue, StartupCheckStopsAtAMissingCodeTable) {
  ship_startup_tables();
  // The program folder does not have the table either, so the check can neither find nor install
  // it and must stop with its message.
  fs::remove(shipped / "CODDIVI.DBF");
  device.key(K_ENTER);
  EXPECT_FALSE(ABERTURA(0));
  EXPECT_NE(last_box().find("CODDIVI.DBF não localizado e não criado"), std::string::npos);
}

TEST_F(Catalogue, EmptiedFolderListGetsNoProgramFolderRowAgain) {
  ship_startup_tables();
  ASSERT_TRUE(ABERTURA(table::taxpayer_folders));
  ASSERT_TRUE(REC_LOCK(0));
  // Turns the only row, the one added when the list was created, into a folder that does not
  // exist, so the check removes the last entry.
  EXPECT_TRUE(current().put("DIRETOR", Value((scoped.folder() / "sumiu").string())));
  current().unlock();
  areas.close_all();
  ASSERT_TRUE(ABERTURA(0));
  // The deleted row still counts: no row is appended, nothing is visible.
  EXPECT_EQ(current().record_count(), 1);
  // go_top succeeds even with no visible row; only eof tells that there is nothing to read.
  EXPECT_TRUE(current().go_top());
  EXPECT_TRUE(current().eof());
}

TEST_F(Catalogue, WorkingCopiesCloseAndTheRegisterStaysOpen) {
  // While a declaration is open, 21 and 22 hold the working copies of tables 1 and 2.
  for (int n : {2, 9, 1}) ASSERT_TRUE(ABERTURA(n));
  ASSERT_TRUE(current().copy_to((taxpayer / "TMP0100.DBF").string()));
  // NETUSE is given no number and opens in the selected area, so the working area has to be
  // selected before the call.
  areas.select(table::rural_bank_accounts);
  ASSERT_TRUE(NETUSE(text_value(var::LOCARQ) + "TMP0100", false, 0));
  ASSERT_TRUE(ABREARQ("22", false, text_value(var::LOCARQ) + "TMP0200", "CPF"));
  expect_structure(taxpayer / "TMP0200.DBF", *table_structure(2));
  ASSERT_TRUE(ABERTURA(table::folder_rural_bank_accounts)) << last_box();
  // Closes 21, 22 and 41, which proves both ends of its range, and must leave tables 1, 2 and 9
  // alone. FECHA_TODO then takes 1 and 2 as well but spares 9.
  FECHA_PROV();
  for (int n : {21, 22, 41}) EXPECT_EQ(areas.at(n), nullptr) << n;
  for (int n : {1, 2, 9}) EXPECT_NE(areas.at(n), nullptr) << n;
  FECHA_TODO();
  for (int n : {1, 2}) EXPECT_EQ(areas.at(n), nullptr) << n;
  EXPECT_NE(areas.at(table::taxpayer_register), nullptr);
}

TEST_F(Catalogue, TableOfABlockClosesOnEveryPathAndGivesBackTheSelection) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  // Area 30 has no table. The end of the block must give back the selected number itself, even
  // when nothing is open there.
  areas.select(30);  // the caller stands on an area of its own
  {
    CatalogueTable assets(table::assets);
    ASSERT_TRUE(assets);
    EXPECT_EQ(areas.selected(), 4);
    EXPECT_EQ(areas.current(), &*assets);
    areas.select(table::taxpayer_register);
    assets.select();
    EXPECT_EQ(areas.selected(), 4);
  }
  EXPECT_EQ(areas.at(table::assets), nullptr);
  EXPECT_EQ(areas.selected(), 30);
  // Leaving the block by an exception closes the table too.
  areas.select(table::taxpayer_register);
  // Unwinding runs the destructor before the exception is caught here, so the two checks that
  // follow already see the area closed and the register selected again.
  EXPECT_THROW(
      {
        CatalogueTable assets(table::assets, CatalogueTable::exclusive);
        ASSERT_TRUE(assets);
        throw RtError("falha no meio do bloco");
      },
      RtError);
  EXPECT_EQ(areas.at(table::assets), nullptr);
  EXPECT_EQ(areas.selected(), 9);
}

TEST_F(Catalogue, TableOfABlockKeepsATableTheCallerHadOpen) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));
  // The address is kept so that the checks can tell the caller's opening from a new one of the
  // same file.
  dbf::Table* register_table = areas.at(table::taxpayer_register);
  areas.select(30);
  {
    CatalogueTable kept(table::taxpayer_register, CatalogueTable::keep_if_open);
    ASSERT_TRUE(kept);
    EXPECT_EQ(&*kept, register_table);  // the same opening, not a second one
    EXPECT_EQ(areas.selected(), 9);
  }
  EXPECT_EQ(areas.at(table::taxpayer_register), register_table);
  EXPECT_EQ(areas.selected(), 30);
  {
    CatalogueTable opened(table::assets,
                          CatalogueTable::keep_if_open);  // not open: opened and closed
    ASSERT_TRUE(opened);
  }
  EXPECT_EQ(areas.at(table::assets), nullptr);
}

TEST_F(Catalogue, TableOfABlockThatCannotOpenIsFalse) {
  put_value(var::NUSU, Value("7"));  // a terminal table needs a two-digit terminal number
  areas.select(30);
  device.key(K_ENTER);  // the error box
  {
    CatalogueTable terminal_table(table::taxpayer_folders);
    EXPECT_FALSE(terminal_table);
  }
  // The destructor of an object whose opening failed still has to restore the caller's area.
  EXPECT_EQ(areas.selected(), 30);
  EXPECT_NE(last_box().find("Número de terminal inválido"), std::string::npos) << last_box();
}

TEST_F(Catalogue, ARowWriteIsAllOrNothingAndARefusalIsShownOnce) {
  ASSERT_TRUE(ABERTURA(table::losses));
  append_cpf("11111111111");
  ASSERT_TRUE(REC_LOCK(5));
  EXPECT_TRUE(write_row(current(), {{"CPF", Value("22222222222")}}));
  device.key(K_ENTER);  // the one error box
  // The valid field comes first on purpose. If fields were written one by one, CPF would already
  // be 33333333333 when NAO_EXISTE is refused; the check below expects 22222222222.
  EXPECT_FALSE(write_row(current(), {{"CPF", Value("33333333333")}, {"NAO_EXISTE", Value(1)}}));
  current().unlock();
  EXPECT_EQ(current().get("CPF").as_text(), "22222222222");  // the refused write left no field
  EXPECT_NE(last_box().find("Campo não existe: NAO_EXISTE"), std::string::npos) << last_box();
  EXPECT_TRUE(device.script_done());  // the one box took the one key (a second would find none)
}

// The appends filled at once: the row goes in with its values or not at all (no blank
// row is left by a refused write), a refused write is told with its own reason and is not
// tried again, and only a table another station holds gives the append's refusal.
TEST_F(Catalogue, AFilledAppendLeavesItsWholeRowOrNone) {
  enum class Way { shown, quiet };
  struct Case {
    Way way;
    dbf::RowWrite row;
    bool held_elsewhere;
    const char* told;  // "" when the append goes through
  };
  const Case cases[] = {
      {Way::shown, {{"CPF", Value("22222222222")}}, false, ""},
      {Way::shown,
       {{"CPF", Value("33333333333")}, {"NAO_EXISTE", Value(1)}},
       false,
       "Campo não existe: NAO_EXISTE"},
      {Way::quiet, {{"CPF", Value("44444444444")}}, false, ""},
      {Way::quiet,
       {{"CPF", Value("55555555555")}, {"NAO_EXISTE", Value(1)}},
       false,
       "Campo não existe: NAO_EXISTE"},
      {Way::quiet, {{"CPF", Value("66666666666")}}, true, "Registro não ficou disponível"},
  };
  ASSERT_TRUE(ABERTURA(table::losses));
  append_cpf("11111111111");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.items().front().value.as_text());
    // The count is taken anew for each case, because accepted rows stay: it runs 1, 2, 2, 3, 3,
    // and a refusal must leave it where it was.
    const std::int64_t before = current().record_count();
    std::unique_ptr<dbf::Table> other;
    if (c.held_elsewhere) {
      dbf::Error error;
      other = dbf::Table::open(current().path(), dbf::Mode::shared, error);
      ASSERT_TRUE(other) << error.message;
      // A lock on the whole file through a second handle makes the append itself fail, unlike the
      // cases with an unknown field, where the write is what is refused.
      ASSERT_TRUE(other->lock_file());
    }
    const bool refused = *c.told != '\0';
    std::string told;
    if (c.way == Way::shown) {
      if (refused) device.key(K_ENTER);  // the one error box
      const bool ok = append_filled(current(), c.row);
      EXPECT_EQ(ok, !refused);
      if (refused) told = last_box();
      EXPECT_TRUE(device.script_done());
    } else {
      const sys::Status ok = append_row_quietly(1, c.row);
      EXPECT_EQ(static_cast<bool>(ok), !refused);
      // The quiet form hands back the message in code page 1252, while the expected texts here are
      // UTF-8, so it is converted before the comparison.
      if (!ok) told = utf8_from_cp1252(ok.failure().message);
    }
    // Releases the other handle's file lock before the table is examined, and before the next case
    // runs.
    other.reset();
    if (refused) {
      EXPECT_NE(told.find(c.told), std::string::npos) << told;
      EXPECT_EQ(current().record_count(), before);
      continue;
    }
    ASSERT_EQ(current().record_count(), before + 1);
    EXPECT_EQ(current().recno(), before + 1);  // the new row stays current
    EXPECT_FALSE(current().row_locked());
    EXPECT_EQ(current().get("CPF").as_text(), c.row.items().front().value.as_text());
  }
}

TEST_F(Catalogue, NamedValuesAreWrittenIntoTheFieldsOfTheSameNames) {
  ASSERT_TRUE(ABERTURA(table::losses));
  append_cpf("11111111111");
  put_value(var::CPF, Value("22222222222"));
  put_value("SEM_CAMPO", Value(1));  // a variable the table has no field for
  constexpr std::string_view kWritten[] = {"CPF", "SEM_VARIAVEL"};
  constexpr std::string_view kRefused[] = {"SEM_CAMPO"};
  ASSERT_TRUE(REC_LOCK(5));
  // A name without a variable is left out of the write.
  EXPECT_TRUE(write_row(current(), named_values(kWritten)));
  device.key(K_ENTER);  // the error box
  // Here the variable exists but the table has no such field, so the name does enter the write and
  // the whole write is refused. Only a missing variable is dropped silently.
  EXPECT_FALSE(write_row(current(), named_values(kRefused)));
  current().unlock();
  EXPECT_EQ(current().get("CPF").as_text(), "22222222222");
  EXPECT_NE(last_box().find("Campo não existe: SEM_CAMPO"), std::string::npos) << last_box();
}

TEST_F(Catalogue, SkipCallbackOfTheGrids) {
  ASSERT_TRUE(ABERTURA(table::losses));
  for (const char* cpf : {"1", "2", "3", "4", "5"}) append_cpf(std::string(11, cpf[0]));
  struct Case {
    int from;  // row 1..5 in the CPF order; 0 the new-row position
    int steps;
    bool append;
    int moved;
    int to;  // 0 the new-row position
  };
  // Row 2 with 10 steps and appending allowed passes rows 3, 4 and 5 and then the new-row
  // position, so it moves 4. Row 2 with -3 can only reach row 1 and returns -1. From the new-row
  // position, -2 leads over row 5 to row 4.
  const Case cases[] = {
      {5, 5, true, 1, 0},  {5, 5, false, 0, 5}, {2, -3, false, -1, 1}, {3, 2, false, 2, 5},
      {4, 3, false, 1, 5}, {1, -1, true, 0, 1}, {0, 2, true, 0, 0},    {0, -2, true, -2, 4},
      {3, 0, false, 0, 3}, {2, 10, true, 4, 0},
  };
  for (const auto& c : cases) {
    if (c.from == 0) {
      // The new-row position is reached by stepping once past the last row, which sets eof.
      current().go_bottom();
      current().skip(1);
      ASSERT_TRUE(current().eof());
    } else {
      ASSERT_TRUE(seek_found(current(), Value(std::string(11, static_cast<char>('0' + c.from)))));
    }
    EXPECT_EQ(SKIPPED(c.steps, c.append), c.moved) << c.from << " " << c.steps;
    if (c.to == 0) {
      EXPECT_TRUE(current().eof()) << c.from << " " << c.steps;
    } else {
      ASSERT_FALSE(current().eof()) << c.from << " " << c.steps;
      EXPECT_EQ(current().get("CPF").as_text(), std::string(11, static_cast<char>('0' + c.to)))
          << c.from << " " << c.steps;
    }
  }
}

TEST_F(Catalogue, SkipCallbackOnAnEmptyTableDoesNotMove) {
  ASSERT_TRUE(ABERTURA(table::losses));
  for (int steps : {1, -1, 0, 5}) {
    // Appending is allowed, yet nothing is counted: an empty table already stands at its end, so
    // there is no further position to step onto.
    EXPECT_EQ(SKIPPED(steps, true), 0) << steps;
    EXPECT_TRUE(current().eof());
  }
}

TEST_F(Catalogue, CdxDeletesOnlyEmptyIndexFiles) {
  // CDX works on the engine's default folder. Without this setting it would look in the current
  // folder of the test process.
  areas.default_folder = taxpayer.string();
  { std::ofstream(taxpayer / "VAZIO.CDX"); }
  { std::ofstream(taxpayer / "vazio2.cdx"); }
  { std::ofstream(taxpayer / "CHEIO.CDX") << "x"; }
  { std::ofstream(taxpayer / "VAZIO.DBF"); }
  // Both empty index files must go, whatever the case of their extension. CHEIO.CDX stays because
  // it has one byte, and VAZIO.DBF stays although empty because it is no index.
  EXPECT_EQ(CDX(), "");
  EXPECT_FALSE(fs::exists(taxpayer / "VAZIO.CDX"));
  EXPECT_FALSE(fs::exists(taxpayer / "vazio2.cdx"));
  EXPECT_TRUE(fs::exists(taxpayer / "CHEIO.CDX"));
  EXPECT_TRUE(fs::exists(taxpayer / "VAZIO.DBF"));
}

}  // namespace
}  // namespace kv
