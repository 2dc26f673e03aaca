// The print device's bytes for sequences of writes: positions, overprint, page breaks and
// pitch; and the print file as the system names and opens it.
#include "print/device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <variant>

#include "rt/runtime.h"
#include "sys/test_support.h"

namespace kv {
namespace {

// Scripts of placed writes, ejects and position resets run on a device in memory, and the exact
// bytes are compared with those expected. The pitch test goes through the program's shared device,
// the one that MUDAIMP writes to. The last test works on a real file, where the text can be read
// under its name only after the close.
struct At {
  int row, col;
  const char* text;
};
struct Eject {};
struct Reset {
  int row, col;
};
using Step = std::variant<At, Eject, Reset>;

TEST(PrintDevice, BytesOfWrites) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string bytes;
  };
  // Each expected text follows from the position before the write. For A at 3, 0 and then B at 1,
  // 2: three CR LF lead to A, row 1 lies above row 3 so FF CR ends the page, and from row 0 one CR
  // LF and two blanks lead to B. A reset writes nothing, so after it blanks are counted from the
  // column that was set, not from where the text really ends.
  const Case cases[] = {
      {"blanks lead to the column", {At{0, 5, "B"}}, "     B"},
      {"the current position goes on", {At{0, 0, "AB"}, At{0, 2, "C"}}, "ABC"},
      {"further right on the row", {At{0, 0, "AB"}, At{0, 5, "C"}}, "AB   C"},
      {"left on the same row overprints", {At{0, 0, "ABC"}, At{0, 1, "_"}}, "ABC\r _"},
      {"rows below are reached with CR LF", {At{0, 0, "A"}, At{2, 3, "B"}}, "A\r\n\r\n   B"},
      {"a row above ends the page", {At{3, 0, "A"}, At{1, 2, "B"}}, "\r\n\r\n\r\nA\x0C\r\r\n  B"},
      {"row 0 again is the next page's top", {At{2, 0, "A"}, At{0, 0, "B"}}, "\r\n\r\nA\x0C\rB"},
      {"eject then the top", {At{1, 0, "A"}, Eject{}, At{0, 0, "B"}}, "\r\nA\x0C\rB"},
      {"eject then a lower row", {At{0, 0, "A"}, Eject{}, At{1, 1, "B"}}, "A\x0C\r\r\n B"},
      {"a reset moves without writing",
       {At{0, 0, "A"}, Reset{5, 0}, At{5, 2, "X"}, At{6, 0, "Y"}},
       "A  X\r\nY"},
      {"a reset to the top makes a write below a new line",
       {At{4, 0, "A"}, Reset{0, 0}, At{1, 0, "B"}},
       "\r\n\r\n\r\n\r\nA\r\nB"},
      {"negative positions are the edge", {At{-1, -3, "A"}}, "A"},
  };
  for (const Case& c : cases) {
    // A new device for each case starts at 0, 0 with no bytes left from the case before.
    PrintDevice d;
    d.open_in_memory();
    for (const Step& s : c.steps) {
      // A step holds exactly one alternative, so just one of the three checks acts on it.
      if (const At* at = std::get_if<At>(&s)) d.print_at(at->row, at->col, at->text);
      if (std::holds_alternative<Eject>(s)) d.eject();
      if (const Reset* r = std::get_if<Reset>(&s)) d.reset_position(r->row, r->col);
    }
    EXPECT_EQ(d.bytes(), c.bytes) << c.what;
  }
}

TEST(PrintDevice, PitchBytesTakeTheirColumn) {
  ScopedRuntime scoped;
  PrintDevice& d = print_device();
  d.open_in_memory();
  d.print_at(0, 0, "AB");
  MUDAIMP(1);
  // Reading the position back from the device lets "cd" follow the pitch byte directly, with
  // neither blanks nor a CR between them.
  d.print_at(d.row(), d.col(), "cd");
  MUDAIMP(0);
  d.print_at(1, 0, "E");
  // The literal is split after \x0F because c and d are hexadecimal digits: joined, they would be
  // read as part of the escape.
  EXPECT_EQ(d.bytes(),
            "AB\x0F"
            "cd\x12\r\nE");
  EXPECT_EQ(d.col(), 1);
  static_cast<void>(d.close());
}

TEST(PrintDevice, OpensTheFileTruncatedAndWritesItWhole) {
  ScopedRuntime scoped;
  const std::string path = (scoped.folder() / "NAO-DOS.TXT").string();
  std::ofstream(path) << "old text of another job";
  PrintDevice d;
  ASSERT_TRUE(d.open(path));
  // More than the device holds before it writes to the file.
  for (int row = 0; row < 3000; ++row) d.print_at(row, 0, std::string(40, 'x'));
  d.eject();
  ASSERT_TRUE(d.close());
  d.print_at(0, 0, "after the close");  // goes nowhere
  std::ifstream in(path, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 3000 rows of 40 are 120000 bytes, the 2999 line ends between them 5998 and the final FF CR 2:
  // 126000 in all, which leaves no room for the old text or for the write after the close.
  EXPECT_EQ(got.size(), 3000u * 40 + 2999u * 2 + 2);
  EXPECT_EQ(got.substr(0, 42), std::string(40, 'x') + "\r\n");
  EXPECT_EQ(got.substr(got.size() - 2), "\x0C\r");

  PrintDevice nowhere;
  const auto refused = nowhere.open((scoped.folder() / "no-such-folder" / "NAO-DOS.TXT").string());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("NAO-DOS.TXT"), std::string::npos);
}

}  // namespace
}  // namespace kv
