// The colour chooser on the memory terminal: arrow keys move on the palette within its
// limits, the role takes the attribute and its colour string at once, the sample shows
// it, and the end (Esc too) saves the terminal's colour row.
#include "shell/colours.h"

#include <gtest/gtest.h>

#include "dbf/workspace.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "shell/shell_test_support.h"
#include "storage/catalogue.h"
#include "storage/config.h"
#include "storage/tables.h"
#include "term/keys.h"

namespace kv {
namespace {

using test::ShellTest;

class Colours : public ShellTest {
 protected:
  Value stored(std::string_view field) {
    Value v;
    if (ABERTURA(table::colours)) {
      if (seek_found(*areas.current(), Value(text_value(var::NUSU))))
        v = areas.current()->get(field);
      areas.close(table::colours);
    }
    return v;
  }
};

TEST_F(Colours, MovesOnThePaletteAndSavesOnEsc) {
  struct Case {
    int role;
    int start;
    std::vector<int> keys;
    int attribute;
    const char* colours;
    const char* attribute_var;
    const char* colours_var;
  };
  const Case cases[] = {
      {1, 30, {K_DOWN, K_DOWN}, 62, "GR+/BG", "COR_TEL1", "COR_1_CLI"},     // yellow on cyan
      {4, 15, {K_UP, K_LEFT, K_LEFT}, 13, "BR+/N", "COR_PEGA", "COR_GET"},  // Up refused at the top
      {5, 112, {K_DOWN, K_DOWN, K_RIGHT}, 113, "B/W", "COR_MENS", "COR_SAY"},  // Down refused at 7
      {6, 127, {K_RIGHT, K_RIGHT}, 127, "W+/W", "COR_HELP", "COR_CLI_HE"},     // right edge
  };
  for (const Case& c : cases) {
    put_value(c.attribute_var, Value(c.start));
    for (int key : c.keys) device.key(key);
    device.key(K_ESC);
    MODCOR(c.role);
    EXPECT_EQ(number_value(c.attribute_var), c.attribute) << c.role;
    if (c.attribute != c.start) {
      EXPECT_EQ(text_value(c.colours_var), c.colours) << c.role;
    }
    EXPECT_EQ(stored(c.attribute_var).as_number(), c.attribute) << c.role;
    EXPECT_EQ(TRIM(stored(c.colours_var).as_text()), text_value(c.colours_var)) << c.role;
  }
}

TEST_F(Colours, PaletteAndSampleShowTheNewColour) {
  put_value(var::COR_TEL1, Value(30));
  // At every key: the palette cells of foreground 14 on backgrounds 1 and 3, and the
  // sample's text.
  struct Seen {
    term::Cell blue, cyan, sample;
  };
  std::vector<Seen> seen;
  term.set_after_key_hook([&](int key) {
    seen.push_back({term.cell(4 + 1 + 1, 3 + 14), term.cell(4 + 1 + 3, 3 + 14), term.cell(16, 4)});
    return key;
  });
  device.keys({K_DOWN, K_DOWN, K_ENTER});
  MODCOR(1);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].blue.ch, '*');  // yellow on blue marked at the start
  EXPECT_EQ(seen[0].cyan.ch, 0xFE);
  EXPECT_EQ(seen[0].cyan.attr, 62);
  EXPECT_EQ(seen[0].sample.attr, 30);
  EXPECT_EQ(seen[2].blue.ch, 0xFE);  // after two Downs the mark is on yellow on cyan
  EXPECT_EQ(seen[2].blue.attr, 30);
  EXPECT_EQ(seen[2].cyan.ch, '*');
  EXPECT_EQ(seen[2].sample.attr, 62);  // " Cor do texto" in the new text colour
  EXPECT_EQ(text_value(var::CORLIMP).substr(0, 7), "GR+/BG,");
}

}  // namespace
}  // namespace kv
