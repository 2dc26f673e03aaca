// Tests of the secrets side table: a protected value that fits stays in its field, one
// that does not goes to SEGREDO behind a marker, replacing a secret reuses or drops its
// side row, and clear values of older files are still read.
#include "storage/secretstore.h"

#include <gtest/gtest.h>

#include "dbf/workspace.h"
#include "storage/catalogue.h"
#include "storage/catalogue_test_support.h"
#include "storage/tables.h"
#include "sys/secrets.h"

namespace kv {
namespace {

class SecretStore : public ::testing::Test, public testing::StorageFixture {
 protected:
  // Visible rows of the side table.
  int side_rows() {
    dbf::Error error;
    auto t = dbf::Table::open((program / "SEGREDO.DBF").string(), dbf::Mode::shared, error);
    if (!t) return 0;
    int n = 0;
    for (t->go_top(); !t->eof(); t->skip(1)) ++n;
    return n;
  }
};

TEST_F(SecretStore, SecretsAreKeptInTheFieldOrBehindAMarker) {
  ASSERT_TRUE(ABERTURA(table::taxpayer_register));  // callers are in the middle of another table
  struct Case {
    int width;
    std::string plain;
    bool in_field;
  };
  const Case cases[] = {
      {120, "senha-do-portal", true},
      {15, "senha-do-portal", false},                                     // SENACESSO
      {12, "ABC123DEF456", false},                                        // CODACESSO
      {40, "uma senha bem mais comprida que o campo do governo", false},  // SENGOV
  };
  for (const auto& c : cases) {
    auto stored = store_secret(c.width, c.plain);
    ASSERT_TRUE(stored.ok()) << stored.message();
    EXPECT_LE(static_cast<int>(stored->size()), c.width) << c.width;
    EXPECT_EQ(sys::is_protected(*stored), c.in_field) << *stored;
    EXPECT_EQ(sys::side_marker_id(*stored).has_value(), !c.in_field) << *stored;
    EXPECT_EQ(stored->find(c.plain), std::string::npos) << "never in the clear";
    auto back = load_secret(PADR(*stored, c.width));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(*back, c.plain);
  }
  EXPECT_EQ(side_rows(), 3);
  EXPECT_EQ(areas.selected(), 9);
  EXPECT_EQ(areas.at(table::secrets), nullptr);
}

TEST_F(SecretStore, ReplacingASecretLeavesNoStrayRow) {
  auto first = store_secret(15, "primeira-senha");
  ASSERT_TRUE(first.ok());
  auto second = store_secret(15, "segunda-senha", *first);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, *first) << "the side row is reused";
  EXPECT_EQ(*load_secret(*second), "segunda-senha");
  EXPECT_EQ(side_rows(), 1);

  auto wide = store_secret(200, "terceira", *second);
  ASSERT_TRUE(wide.ok());
  EXPECT_TRUE(sys::is_protected(*wide));
  EXPECT_EQ(side_rows(), 0);

  auto cleared = store_secret(15, "", *wide);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, "");
}

TEST_F(SecretStore, ClearValuesAndBrokenMarkersAreTold) {
  struct Case {
    std::string field;
    bool ok;
    std::string value;
  };
  const Case cases[] = {
      {"senha antiga   ", true, "senha antiga   "},  // older files hold it in the clear
      {"", true, ""},
      {"@S:4242", false, ""},  // no such side row
  };
  for (const auto& c : cases) {
    auto back = load_secret(c.field);
    EXPECT_EQ(back.ok(), c.ok) << c.field;
    if (c.ok) {
      EXPECT_EQ(*back, c.value);
    } else {
      EXPECT_FALSE(back.message().empty());
    }
  }
  auto narrow = store_secret(3, "x");
  EXPECT_FALSE(narrow.ok());
}

}  // namespace
}  // namespace kv
