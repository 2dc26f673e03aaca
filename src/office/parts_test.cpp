// Parts of a declaration copied to another taxpayer of the folder, read back with
// dbfread: assets added after the destination's own are renumbered by tens, replacing
// removes his own first, a dependant's copy is marked his, only the part's income rows go;
// an estate shared to its heirs, one of them at 0 % of an asset; a copy killed between
// two of its tables is whole after the next start.
#include "office/parts.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "office/office_test_support.h"
#include "rt/date.h"
#include "storage/catalogue.h"
#include "storage/docnum.h"
#include "storage/journal.h"

namespace kv {
namespace {

using testing::OfficeFixture;
using Rows = std::multiset<std::string>;

const std::string SON = "11111111111";
const std::string FATHER = "22222222222";

struct Parts : OfficeFixture {
  Parts() {
    register_taxpayer(taxpayer, SON, "FILHO");
    register_taxpayer(taxpayer, FATHER, "PAI");
    add(taxpayer, 4,
        {{{"CPF", Value(SON)}, {"I7_0", Value(10)}, {"I7_1", Value(1)}, {"I7_2", Value("CARRO")}},
         {{"CPF", Value(SON)}, {"I7_0", Value(20)}, {"I7_1", Value(2)}, {"I7_2", Value("MOTO")}},
         {{"CPF", Value(SON)}, {"I7_0", Value(30)}, {"I7_1", Value(3)}, {"I7_2", Value("CASA")}}});
    add(taxpayer, 4,
        {{{"CPF", Value(FATHER)},
          {"I7_0", Value(10)},
          {"I7_1", Value(1)},
          {"I7_2", Value("SITIO")}},
         {{"CPF", Value(FATHER)}, {"I7_0", Value(20)}, {"I7_1", Value(2)}, {"I7_2", Value("LOJA")}},
         {{"CPF", Value(FATHER)},
          {"I7_0", Value(30)},
          {"I7_1", Value(3)},
          {"I7_2", Value("SALA")}}});
    add(taxpayer, 2,
        {{{"CPF", Value(SON)}, {"I1_1", Value("J")}, {"I1_2", Value("EMPRESA")}},
         {{"CPF", Value(SON)}, {"I1_1", Value("L")}, {"I1_2", Value("ALUGUEL")}}});
  }
  PartRequest request(int part, bool add) {
    return {.folder = text(taxpayer), .from = SON, .to = FATHER, .part = part, .add = add};
  }
};

TEST_F(Parts, AssetsAddedAreRenumberedAfterTheDestinationsAndReplacingRemovesHisFirst) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  struct Case {
    int part;
    bool add;
    Rows father;  // his assets afterwards: line|item|text|owner
  };
  const std::string dep = ". Bem em nome do dependente CPF 111.111.111-11";
  const Case cases[] = {
      {2,
       true,
       {"10|1|SITIO|", "20|2|LOJA|", "30|3|SALA|", "40|4|CARRO|", "50|5|MOTO|", "60|6|CASA|"}},
      {2, false, {"10|1|CARRO|", "20|2|MOTO|", "30|3|CASA|"}},
      {15,
       false,
       {"10|1|CARRO" + dep + "|" + SON, "20|2|MOTO" + dep + "|" + SON,
        "30|3|CASA" + dep + "|" + SON}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part * 10 + c.add);
    const PartOutcome out = copy_part(request(c.part, c.add));
    ASSERT_TRUE(out.copied) << (out.notices.empty() ? out.nothing : out.notices.front().message);
    Rows father;
    for (const std::string& row : fields(taxpayer, 4, {"I7_0", "I7_1", "I7_2", "CPFDEP"}))
      if (row.rfind(FATHER + "|", 0) == 0) father.insert(row.substr(12));
    EXPECT_EQ(father, c.father);
  }
  // The son keeps his assets.
  EXPECT_EQ(live(taxpayer, SON).count("4|" + SON + "|10"), 1u);
}

TEST_F(Parts, OnlyThePartsIncomeGoesAndADependantsIsMarkedHis) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  add(taxpayer, 2, {{{"CPF", Value(FATHER)}, {"I1_1", Value("J")}, {"I1_2", Value("OUTRA")}}});
  ASSERT_TRUE(copy_part(request(16, false)).copied);
  ASSERT_TRUE(copy_part(request(5, true)).copied);
  Rows father;
  for (const std::string& row : fields(taxpayer, 2, {"I1_1", "I1_2", "I1_8", "I1_11"}))
    if (row.rfind(FATHER + "|", 0) == 0) father.insert(row.substr(12));
  EXPECT_EQ(father, (Rows{"J|OUTRA||", "L|ALUGUEL|" + SON + "|N", "J|EMPRESA||"}));
  // Nothing of the part: said so, and nothing written.
  const PartOutcome none = copy_part(request(3, true));
  EXPECT_FALSE(none.copied);
  EXPECT_EQ(none.nothing, cp1252("Sem Dívidas para copiar!"));
}

TEST_F(Parts, AnEstateIsSharedToItsHeirsAndAShareOfNoneGivesNothing) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string ESTATE = "33333333333", ANA = "44444444444", RUI = "55555555555";
  register_taxpayer(taxpayer, ESTATE, "ESPOLIO DE JOSE");
  register_taxpayer(taxpayer, ANA, "ANA");
  register_taxpayer(taxpayer, RUI, "RUI");
  add(taxpayer, 1,
      {{{"CPF", Value(ESTATE)},
        {"DECFINAL", Value("S")},
        {"DECJUDI", Value("S")},
        {"DATAPARTI", Value(STOD("20230510"))}}});
  add(taxpayer, 4,
      {{{"CPF", Value(ANA)}, {"I7_0", Value(10)}, {"I7_1", Value(1)}, {"I7_2", Value("APTO")}}});
  auto share = [&](const std::string& heir, double percent, double value, const char* what) {
    return dbf::RowWrite{{"CPF", Value(ESTATE)},           {"CPFHERDE", Value(cpf_form(heir))},
                         {"NOMEDEPEN", Value("HERDEIRO")}, {"PERCENT", Value(percent)},
                         {"VALORBEM", Value(value)},       {"DESCRBEM", Value(what)}};
  };
  add(taxpayer, 20,
      {share(ANA, 60, 1000, "FAZENDA"), share(RUI, 40, 1000, "FAZENDA"),
       share(ANA, 100, 500, "CARRO"), share(RUI, 0, 500, "CARRO")});
  const PartRequest q{.folder = text(taxpayer), .from = ESTATE, .part = 9};
  EXPECT_EQ(part_refusal(q), "");
  const std::vector<Heir> heirs = estate_heirs(text(taxpayer), ESTATE);
  ASSERT_EQ(heirs.size(), 2u);
  EXPECT_TRUE(heirs[0].registered && heirs[1].registered);
  const PartOutcome out = share_estate(text(taxpayer), ESTATE, true);
  ASSERT_TRUE(out.copied) << (out.notices.empty() ? out.nothing : out.notices.front().message);
  const std::string from = ". Havido em 10/05/2023 de heranca de ESPOLIO DE JOSE 333.333.333-33";
  Rows assets;
  for (const std::string& row : fields(taxpayer, 4, {"I7_0", "I7_1", "I7_4", "I7_2"}))
    if (row.rfind(ANA, 0) == 0 || row.rfind(RUI, 0) == 0) assets.insert(row);
  EXPECT_EQ(assets,
            (Rows{ANA + "|10|1|0|APTO", ANA + "|20|2|600|60.00% FAZENDA" + from,
                  ANA + "|30|3|500|CARRO" + from, RUI + "|10|1|400|40.00% FAZENDA" + from}));
  Rows income;
  for (const std::string& row : fields(taxpayer, 2, {"I1_1", "I1_2", "I1_3", "I1_23"}))
    if (row.rfind(ANA, 0) == 0 || row.rfind(RUI, 0) == 0) income.insert(row);
  EXPECT_EQ(income, (Rows{ANA + "|J|ESPOLIO DE JOSE|333.333.333-33|1100",
                          RUI + "|J|ESPOLIO DE JOSE|333.333.333-33|400"}));
  // Shared again replacing: the same rows, not twice, and Ana's own asset gone.
  ASSERT_TRUE(share_estate(text(taxpayer), ESTATE, false).copied);
  Rows again;
  for (const std::string& row : fields(taxpayer, 4, {"I7_0", "I7_1", "I7_4", "I7_2"}))
    if (row.rfind(ANA, 0) == 0) again.insert(row);
  EXPECT_EQ(again, (Rows{ANA + "|10|1|600|60.00% FAZENDA" + from, ANA + "|20|2|500|CARRO" + from}));
  EXPECT_EQ(fields(taxpayer, 2, {"I1_23"}).count(ANA + "|1100"), 1u);
}

TEST_F(Parts, AnHeirOfAnotherFolderGetsHisShareThereAndOneOfNoneNothing) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string ESTATE = "33333333333", BIA = "66666666666", NEM = "77777777777";
  register_taxpayer(taxpayer, ESTATE, "ESPOLIO DE JOSE");
  add(taxpayer, 1,
      {{{"CPF", Value(ESTATE)},
        {"DECFINAL", Value("S")},
        {"DECJUDI", Value("N")},
        {"DATALAVRA", Value(STOD("20230301"))}}});
  // Bia files in the other folder of the list, where she has an asset already; Nem is in
  // no folder.
  {
    CatalogueTable list(50);
    ASSERT_TRUE(append_filled(*list, {{"DIRETOR", Value(text(other))}}));
  }
  register_taxpayer(other, BIA, "BIA");
  add(other, 4,
      {{{"CPF", Value(BIA)}, {"I7_0", Value(10)}, {"I7_1", Value(1)}, {"I7_2", Value("LOTE")}}});
  add(taxpayer, 20,
      {{{"CPF", Value(ESTATE)},
        {"CPFHERDE", Value(cpf_form(BIA))},
        {"NOMEDEPEN", Value("BIA")},
        {"PERCENT", Value(50.0)},
        {"VALORBEM", Value(800.0)},
        {"DESCRBEM", Value("CASA")}},
       {{"CPF", Value(ESTATE)},
        {"CPFHERDE", Value(cpf_form(NEM))},
        {"NOMEDEPEN", Value("NEM")},
        {"PERCENT", Value(50.0)},
        {"VALORBEM", Value(800.0)},
        {"DESCRBEM", Value("CASA")}}});
  const std::vector<Heir> heirs = estate_heirs(text(taxpayer), ESTATE);
  ASSERT_EQ(heirs.size(), 2u);
  EXPECT_FALSE(heirs[0].registered);
  EXPECT_EQ(canonical_folder(heirs[0].elsewhere), canonical_folder(text(other)));
  EXPECT_FALSE(heirs[1].registered);
  EXPECT_EQ(heirs[1].elsewhere, "");

  const Rows here_before = live(taxpayer);
  const PartOutcome out = share_estate(text(taxpayer), ESTATE, true);
  ASSERT_TRUE(out.copied) << (out.notices.empty() ? out.nothing : out.notices.front().message);
  const std::string from = ". Havido em 01/03/2023 de heranca de ESPOLIO DE JOSE 333.333.333-33";
  EXPECT_EQ(fields(other, 4, {"I7_0", "I7_1", "I7_4", "I7_2"}),
            (Rows{BIA + "|10|1|0|LOTE", BIA + "|20|2|400|50.00% CASA" + from}));
  EXPECT_EQ(fields(other, 2, {"I1_1", "I1_2", "I1_3", "I1_23"}),
            (Rows{BIA + "|J|ESPOLIO DE JOSE|333.333.333-33|400"}));
  // Nothing of theirs in the estate's folder.
  EXPECT_EQ(live(taxpayer), here_before);
}

// The table file in whose replacement the child's copy stops dead (its new rows on the
// disk, the old ones not yet gone: the table is finished at its next opening, the tables
// after it not begun).
std::string stop_in;
void kill_in_replacement(const std::string& table_file) {
  if (table_file == stop_in) raise(SIGKILL);
}

TEST_F(Parts, ACopyKilledBetweenItsTablesIsWholeAfterTheNextStart) {
  if (!testing::dbfread_available()) GTEST_SKIP() << "python3-dbfread is not installed";
  add(taxpayer, 7, {{{"CPF", Value(SON)}, {"TIPO_BEM", Value(1)}}});
  add(taxpayer, 8, {{{"CPF", Value(SON)}}});
  struct Case {
    int part;
    bool add;
    int stop_table;  // the first table the copy writes
    Rows father;     // his rows of the part's tables afterwards
  };
  const Case cases[] = {
      // The whole declaration replacing his: the income goes first, the assets after.
      {1,
       false,
       2,
       {"2|" + FATHER + "|EMPRESA", "2|" + FATHER + "|ALUGUEL", "4|" + FATHER + "|10",
        "4|" + FATHER + "|20", "4|" + FATHER + "|30", "7|" + FATHER + "|",
        "8|" + FATHER + "|" + FATHER}},
      // The capital gains added to what the first copy gave him: two tables.
      {7,
       true,
       7,
       {"7|" + FATHER + "|", "7|" + FATHER + "|" + FATHER, "8|" + FATHER + "|" + FATHER,
        "8|" + FATHER + "|" + FATHER}},
  };
  auto of_tables = [&](const Rows& rows, const std::vector<int>& tables) {
    Rows mine;
    for (const std::string& row : rows)
      for (int n : tables)
        if (row.rfind(std::to_string(n) + "|", 0) == 0) mine.insert(row);
    return mine;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const std::vector<int> tables =
        c.part == 1 ? std::vector<int>{2, 4, 7, 8} : std::vector<int>{7, 8};
    stop_in = year_table_name(c.stop_table);
    const pid_t child = fork();
    if (child == 0) {
      set_replacement_stop_hook(kill_in_replacement);
      static_cast<void>(copy_part(request(c.part, c.add)));
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy was not stopped";
    EXPECT_NE(of_tables(live(taxpayer, FATHER), tables), c.father) << "the copy was not cut";

    Notices notices;
    ASSERT_TRUE(finish_interrupted_part_copy(notices))
        << (notices.empty() ? "" : notices.front().message);
    EXPECT_EQ(of_tables(live(taxpayer, FATHER), tables), c.father);
    // Nothing is left to apply again.
    EXPECT_TRUE(finish_interrupted_part_copy(notices));
    EXPECT_EQ(of_tables(live(taxpayer, FATHER), tables), c.father);
  }
}

}  // namespace
}  // namespace kv
