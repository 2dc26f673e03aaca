// Tests of the complementary data of assets: link numbers given to the assets without
// one, the completeness mark of real estate by its registry, bank deposits without the
// bank's CNPJ, credits without a debtor, and the debtor number check.
#include "fields/assetdata.h"

#include <gtest/gtest.h>

#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/text.h"
#include "storage/locks.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class AssetData : public test::CellRules {
 protected:
  AssetData() {
    assets = &copy_of(table::assets);
    test::code_table_rows(*this, "CODBENS", 46,
                          {{{"GRUBEM", Value("0111")}, {"TIPO", Value(0)}},
                           {{"GRUBEM", Value("0601")}, {"TIPO", Value(5)}},
                           {{"GRUBEM", Value("0501")}, {"TIPO", Value(7)}}});
    areas.select(copy_area(table::assets));
  }
  void fill(std::initializer_list<std::pair<const char*, Value>> values) {
    for (const auto& [field, v] : values) ASSERT_TRUE(assets->put(field, v)) << field;
    assets->unlock();
  }
  dbf::Table* assets = nullptr;
};

TEST_F(AssetData, AssetsWithoutALinkGetTheNextNumbers) {
  fill({{"I7_6", Value(0)}});
  for (int link : {5, 0}) {
    ASSERT_TRUE(assets->append_blank());
    fill({{"I7_6", Value(link)}});
  }
  assets->go_top();
  ASSERT_TRUE(VEJA_IMOV(1));
  std::vector<int> links;
  for (assets->go_top(); !assets->eof(); assets->skip())
    links.push_back(static_cast<int>(assets->get("I7_6").as_number()));
  EXPECT_EQ(links, (std::vector<int>{6, 5, 7}));
}

TEST_F(AssetData, RealEstateIsCompleteOnlyWithItsRegistry) {
  struct Case {
    const char* registered;
    const char* registration;
    const char* mark;
  };
  const Case cases[] = {{"S", "", "P"}, {"S", "MATRICULA 123", "S"}, {"N", "", "S"}};
  for (const Case& c : cases) {
    fill({{"GRPO", Value("01")},
          {"CODB", Value("11")},
          {"I7_6", Value(1)},
          {"ENDEIMO", Value("RUA A")},
          {"NUMIMO", Value("10")},
          {"BAIRIMO", Value("CENTRO")},
          {"MUNICIMO", Value("CAMPINAS")},
          {"AREAIMO", Value(80.0)},
          {"UNIDADE", Value("S")},
          {"REG_IPTU", Value("12345")},
          {"DATA_IMO", Value(STOD("20100105"))},
          {"REGISTRO", Value(c.registered)},
          {"CARTORIO", Value("1 OFICIO")},
          {"MATRICU", Value(c.registration)},
          {"JA_FEZ", Value(" ")}});
    device.type("\x1b");  // the form is left at once, as filled
    ASSERT_TRUE(VEJA_IMOV(4));
    EXPECT_EQ(assets->get("JA_FEZ").as_text(), c.mark) << c.registered << " " << c.registration;
  }
}

// The form of a property stands on its labelled panel, the fields beside their labels,
// and the panel goes away when the form ends.
TEST_F(AssetData, PropertyFormShowsItsLabelledPanel) {
  fill({{"GRPO", Value("01")},
        {"CODB", Value("11")},
        {"I7_6", Value(1)},
        {"ENDEIMO", Value("RUA A")},
        {"REGISTRO", Value("N")}});
  std::string shown;
  // The marker key takes the picture while the form reads and is dropped there.
  term.set_after_key_hook([&](int key) {
    if (key != K_F9) return NAFTERINKEY(key);
    shown = term.dump(5, 40, 12, 78);
    return 0;
  });
  device.keys({K_F9, K_ESC});
  ASSERT_TRUE(VEJA_IMOV(4));
  EXPECT_EQ(shown, R"(
┌─────────────────────────────────────┐
│Dados sobre o imóvel    CEP      -   │
│Ender.RUA A                          │
│Nro.       Compl.                    │
│Bairro                               │
│UF    Município:                     │
│IPTU                                 │
│Data de aquisição:   /  /            │)");
  EXPECT_EQ(term.dump(6, 40, 6, 78).find("Dados sobre"), std::string::npos);
}

TEST_F(AssetData, DepositWithoutTheBanksCnpjIsPartial) {
  fill({{"GRPO", Value("06")},
        {"CODB", Value("01")},
        {"I7_6", Value(1)},
        {"NROBANCO", Value("   ")}});
  clear_box();
  // No bank number nor CNPJ; agency, account and digit typed; the name left blank.
  device.type(
      "\r\r1234\r"
      "98765\r"
      "7\r"
      "\r");
  device.keys({K_ENTER});  // the notice
  ASSERT_TRUE(VEJA_IMOV(4));
  EXPECT_EQ(last_box(), "Preencha corretamente as Informações Bancárias");
  EXPECT_EQ(assets->get("JA_FEZ").as_text(), "P");
  EXPECT_EQ(assets->get("CONTABAN").as_text(), "        98765");  // right-aligned
  EXPECT_EQ(ALLTRIM(assets->get("AGENCBAN").as_text()), "1234");
}

TEST_F(AssetData, CreditNeedsItsDebtor) {
  fill({{"GRPO", Value("05")}, {"CODB", Value("01")}, {"I7_6", Value(1)}, {"CPF_CNPJ", Value("")}});
  clear_box();
  device.type("\x1b");
  device.keys({K_ENTER});
  ASSERT_TRUE(VEJA_IMOV(4));
  EXPECT_EQ(last_box(), "Preencher o CPF ou CNPJ é obrigatório!");
  EXPECT_EQ(assets->get("JA_FEZ").as_text(), "N");

  struct Case {
    const char* number;
    bool accepted;
    const char* message;
  };
  const Case cases[] = {{"", true, ""},
                        {"111.444.777-35", true, ""},
                        {"1234", false, "CPF errado"},
                        {"123456789012", false, "CNPJ errado"},
                        {"11.222.333/0001-81", true, ""}};
  for (const Case& c : cases) {
    clear_box();
    if (*c.message) device.keys({K_ENTER});
    EXPECT_EQ(CONFSE(c.number), c.accepted) << c.number;
    EXPECT_EQ(last_box(), c.message) << c.number;
  }
}

TEST_F(AssetData, GroupMustBeRightBeforeTheForm) {
  for (auto [group, message] :
       {std::pair{"  ", "Código do grupo vazio!"}, std::pair{"12", "Código do grupo errado!"}}) {
    fill({{"GRPO", Value(group)}, {"CODB", Value("01")}, {"I7_6", Value(1)}});
    clear_box();
    device.keys({K_ENTER});
    EXPECT_FALSE(VEJA_IMOV(4));
    EXPECT_EQ(last_box(), message);
  }
}

}  // namespace
}  // namespace kv
