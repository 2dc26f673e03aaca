// The real-estate form when the registry answer changes: the panel is drawn again at once
// with (or without) the registry office and registration labels, and what is typed next
// lands beside its label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/assetdata.h"
#include "fields/test_cell.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "storage/tables.h"
#include "term/keys.h"
#include "toolkit/form.h"
#include "toolkit/uistate.h"
#include "toolkit/window.h"

namespace kv {
namespace {

class PropertyRegistry : public test::CellRules {
 protected:
  PropertyRegistry() {
    assets = &copy_of(table::assets);
    test::code_table_rows(
        *this, "TABMUNI", 64,
        {{{"NOMEMUNI", Value("CAMPINAS")}, {"UNIFED", Value("SP")}, {"NROMUNI", Value("6291")}}});
    areas.select(copy_area(table::assets));
    put_value(var::LBUSCACEP, Value(false));  // the postal code is not looked up here
    // A property filled up to its registry, so that Enter passes every field before it.
    const std::pair<const char*, Value> values[] = {
        {"GRPO", Value("01")},        {"CODB", Value("11")},
        {"I7_6", Value(1)},           {"ENDEIMO", Value("RUA A")},
        {"NUMIMO", Value("10")},      {"BAIRIMO", Value("CENTRO")},
        {"UFIMO", Value("SP")},       {"MUNICIMO", Value("CAMPINAS")},
        {"REG_IPTU", Value("12345")}, {"DATA_IMO", Value(STOD("20100105"))},
        {"AREAIMO", Value(80.0)},     {"UNIDADE", Value("S")}};
    for (const auto& [field, v] : values) EXPECT_TRUE(assets->put(field, v)) << field;
    assets->unlock();
  }
  void set_registry(const char* answer) {
    ASSERT_TRUE(assets->put("REGISTRO", Value(answer)));
    assets->unlock();
  }
  // Keys to the registry answer: Enter through the eleven fields before it.
  void to_the_registry() {
    for (int i = 0; i < 11; ++i) device.key(K_ENTER);
  }
  // The panel's rows from the area down (the panel stands at row 5, column 40) as the
  // marker key F9 finds them.
  void keep_panel_at_marker() {
    term.set_after_key_hook([this](int key) {
      if (key != K_F9) return NAFTERINKEY(key);
      panels.push_back(term.dump(13, 40, 18, 78));
      return 0;
    });
  }
  dbf::Table* assets = nullptr;
  std::vector<std::string> panels;
};

// The panel of a property registered at "1 OFICIO", its registry rows labelled.
constexpr const char* kRegisteredPanel = R"(
│Area do imóvel     80,0 M2(S)ou Ha( )│
│Registrado no cartório de imóveis? S │
├─────────────────────────────────────┤
│Nome cartório 1 OFICIO               │
│Matricula                            │
└─────────────────────────────────────┘)";

TEST_F(PropertyRegistry, RegisteredPropertyShowsTheRegistryFieldsAtOnce) {
  set_registry("N");
  keep_panel_at_marker();
  to_the_registry();
  device.keys({'S', K_ENTER});  // registered at a registry office
  device.type("1 OFICIO");
  device.keys({K_F9, K_ENTER});
  device.type("MAT 123\r");
  ASSERT_TRUE(VEJA_IMOV(4));
  EXPECT_TRUE(device.script_done());
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0], kRegisteredPanel);
  EXPECT_EQ(TRIM(assets->get("REGISTRO").as_text()), "S");
  EXPECT_EQ(TRIM(assets->get("CARTORIO").as_text()), "1 OFICIO");
  EXPECT_EQ(TRIM(assets->get("MATRICU").as_text()), "MAT 123");
  EXPECT_EQ(assets->get("JA_FEZ").as_text(), "S");
}

TEST_F(PropertyRegistry, PropertyNoLongerRegisteredDropsTheRegistryRows) {
  set_registry("S");
  ASSERT_TRUE(assets->put("CARTORIO", Value("1 OFICIO")));
  assets->unlock();
  keep_panel_at_marker();
  device.key(K_F9);  // the panel as the form opens
  to_the_registry();
  device.keys({'N', K_UP, K_F9, K_ESC});  // not registered after all; back to the unit
  ASSERT_TRUE(VEJA_IMOV(4));
  EXPECT_TRUE(device.script_done());
  ASSERT_EQ(panels.size(), 2u);
  // A registered property opens with its registry rows ...
  EXPECT_EQ(panels[0], kRegisteredPanel);
  // ... and without them the panel ends below the answer, the cells under the rows given
  // back.
  EXPECT_EQ(panels[1], R"(
│Area do imóvel     80,0 M2(S)ou Ha( )│
│Registrado no cartório de imóveis? N │
└─────────────────────────────────────┘


)");
  EXPECT_EQ(TRIM(assets->get("REGISTRO").as_text()), "N");
}

}  // namespace
}  // namespace kv
