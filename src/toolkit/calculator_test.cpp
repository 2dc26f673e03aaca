// The desk calculator on the memory terminal: key sequences and what they leave (the
// result, whether it is transferred, the tone), the face as the user sees it, and the box
// kept on the screen.
#include "toolkit/calculator.h"

#include <gtest/gtest.h>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "term/keys.h"
#include "toolkit/slots.h"
#include "toolkit/test_support.h"
#include "toolkit/tkstate.h"

namespace kv {
namespace {

using test::ToolkitTest;

class Calc : public ToolkitTest {};

// Keys as the user types them: the characters of the text, with "\n" for Ctrl-Enter and
// "\r" for Enter.
void script(term::MemoryBackend& device, std::string_view keys) {
  for (char c : keys) device.key(c == '\n' ? K_CTRL_ENTER : c == '\r' ? K_ENTER : c);
}

TEST_F(Calc, KeySequences) {
  struct Case {
    const char* keys;
    bool transferred;
    double result;
    int tones;
  };
  const Case cases[] = {
      {"12+30=\n", true, 42, 0},
      {"7\n", true, 0, 0},  // an entry not closed is not part of the result
      {"5/0=\n", false, kCalculatorError, 1},
      {"2+3*4=\n", true, 20, 0},     // left to right, no precedence
      {"7=+1=\n", true, 1, 0},       // after "=" an operator works on 0
      {"7=M+CMR+1=\n", true, 8, 0},  // the result is carried on through the memory
      {"12345678901=\n", true, 1234567890, 1},
      {"1.234567=\n", true, 1.2345, 2},
      {"1..5=\n", true, 1.5, 1},
      {"9I+1=\n", true, -8, 0},    // I changes the sign of the entry
      {"99\b3+1=\n", true, 4, 0},  // Backspace clears the entry
      {"10/4=\n", true, 2.5, 0},
      {"12+30=\x1B", false, 42, 0},  // Esc leaves without transfer
      {"12+30=x", false, 42, 0},
      {"3+4C5=\n", true, 5, 0},  // C drops the pending operation
      {"3#+1=\n", true, 4, 1},   // a key without meaning sounds the tone
  };
  for (const Case& c : cases) {
    const std::size_t tones_before = device.beeps().size();
    script(device, c.keys);
    EXPECT_EQ(CALCULADORA(), c.transferred) << c.keys;
    EXPECT_DOUBLE_EQ(named_value(var::RESULT, Value()).as_number(), c.result) << c.keys;
    EXPECT_EQ(device.beeps().size() - tones_before, static_cast<std::size_t>(c.tones)) << c.keys;
    EXPECT_TRUE(device.script_done()) << c.keys;
  }
}

TEST_F(Calc, DivisionShowsFourDecimalsAndTheResultTextFollows) {
  script(device, "10/4=\n");
  EXPECT_TRUE(CALCULADORA());
  EXPECT_EQ(text_value("PIC_USU", ""), "@Ez 99,999,999,999.9999");
  EXPECT_EQ(ALLTRIM(calculator_result_text()), "2,5000");
  script(device, "1500*3=\n");
  EXPECT_TRUE(CALCULADORA());
  EXPECT_EQ(ALLTRIM(calculator_result_text()), "4.500");
}

TEST_F(Calc, FaceAndDisplay) {
  // The screen after "12+3": the running result 12 with the pending "+", then 3 typed.
  device.type("12+3");
  device.key('~');  // a marker key: the picture is taken, and the tone sounds for it
  device.key(K_ESC);
  snapshot_on('~', {5, 10, 18, 35});
  EXPECT_FALSE(CALCULADORA(9, 5, 10));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0], R"(
┌────────────────────────┐
│                3       │
├───┬───┬───┬───┬────────┤
│Mr │Mc │M- │M+ │ ^Enter │
├───┼───┼───┼───┼────────┤
│ 7 │ 8 │ 9 │ * │  ESC   │
├───┼───┼───┼───┼────────┤
│ 4 │ 5 │ 6 │ + │   ←    │
├───┼───┼───┼───┼────────┤
│ 1 │ 2 │ 3 │ - │(C)lear │
├───┼───┼───┼───┼────────┤
│ 0 │ . │ = │ / │ I +/-  │
└───┴───┴───┴───┴────────┘
)");
}

TEST_F(Calc, BoxStaysOnTheScreenAndFollowsTheArrows) {
  device.key(K_ESC);
  CALCULADORA(9, 20, 70);
  EXPECT_EQ(find_slot(9)->top, 11);
  EXPECT_EQ(find_slot(9)->left, 48);

  put_value(var::LCAL, Value(5));
  put_value(var::CCAL, Value(40));
  device.keys({K_UP, K_UP, K_LEFT, K_ESC});
  CALCULADORA(9, 1, 40);
  EXPECT_EQ(int_value(var::LCAL, -1), 0);  // the second Up was refused at the top
  EXPECT_EQ(int_value(var::CCAL, -1), 39);
}

}  // namespace
}  // namespace kv
