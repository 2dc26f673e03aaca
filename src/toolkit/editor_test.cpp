// The multi-line editor as a user types into it: words wrap at the text's width, the
// editing keys of the key help change the text and move the cursor, insert and
// overwrite show on the cursor, and the caller's key function ends a pass with the
// cursor kept for the next one.
#include "toolkit/editor.h"

#include <gtest/gtest.h>

#include "term/keys.h"
#include "toolkit/test_support.h"

namespace kv {
namespace {

class Editor : public test::ToolkitTest {
 protected:
  TextEditor editor{term, {2, 0, 5, 29}};

  // One pass over the scripted keys, ended by F10.
  void pass(std::initializer_list<int> keys) {
    device.keys(keys);
    device.key(K_F10);
    const int ended = editor.edit([](TextEditor&, int key) {
      return key == K_F10 ? TextEditor::KeyAction::end : TextEditor::KeyAction::edit;
    });
    EXPECT_EQ(ended, K_F10);
    EXPECT_TRUE(device.script_done());
  }
  void typed(std::string_view text) {
    for (unsigned char ch : text) device.key(ch);
  }
  std::pair<int, int> at() const { return {editor.line(), editor.column()}; }
};

TEST(WrapText, BreaksAfterTheLastBlankThatFitsOrInsideALongerWord) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", 10, {""}},
      {"Prezado cliente, segue", 10, {"Prezado", "cliente,", "segue"}},
      {"abcdefghijklmno", 6, {"abcdef", "ghijkl", "mno"}},
      {"um dois\r\ntres\r\n", 20, {"um dois", "tres", ""}},
      {"exato aqui", 5, {"exato", "aqui"}},  // the blank just past the width breaks it
      {"linha\nsem CR", 20, {"linha", "sem CR"}},
  };
  for (const Case& c : cases) EXPECT_EQ(wrapped_lines(c.text, c.width), c.lines) << c.text;
}

TEST_F(Editor, TypedWordsWrapAtTheTextWidthAndTheKeysEditAsTheHelpSays) {
  editor.set_width(20);
  editor.set_text("");
  EXPECT_EQ(term.cursor_shape(), term::SC_NONE);
  typed("Prezado cliente, segue o recibo do ano.");
  pass({});
  EXPECT_EQ(term.cursor_shape(), term::SC_INSERT);
  EXPECT_EQ(term.dump(2, 0, 5, 29), R"(
Prezado cliente,
segue o recibo do
ano.
)");
  EXPECT_EQ(at(), std::make_pair(3, 5));
  EXPECT_TRUE(editor.changed());

  struct Step {
    const char* what;
    std::vector<int> keys;
    std::string text;
    std::pair<int, int> cursor;
  };
  const std::string start = "Prezado cliente, segue o recibo do ano.";
  const Step steps[] = {
      {"Up keeps the column", {K_UP}, start, {2, 5}},
      {"Home and End of the line", {K_HOME, K_RIGHT, K_END}, start, {2, 18}},
      {"word left and right", {K_CTRL_LEFT, K_CTRL_LEFT, K_CTRL_RIGHT}, start, {2, 16}},
      {"Backspace and Delete", {K_BS, K_DEL}, "Prezado cliente, segue o reciboo ano.", {2, 15}},
      {"Ctrl-T erases the word to the right",
       {K_CTRL_T},
       "Prezado cliente, segue o reciboano.",
       {2, 15}},
      {"Tab to the next stop of 4",
       {K_CTRL_PGUP, K_TAB},
       "    Prezado cliente, segue o reciboano.",
       {1, 5}},
      {"Return breaks the line", {K_ENTER}, "    \r\nPrezado cliente, segue o reciboano.", {2, 1}},
      {"Ctrl-Y erases the line",
       {K_CTRL_PGUP, K_CTRL_Y},
       "Prezado cliente, segue o reciboano.",
       {1, 1}},
      {"Ctrl-PgDn ends the text", {K_CTRL_PGDN}, "Prezado cliente, segue o reciboano.", {2, 19}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    for (int key : s.keys) device.key(key);
    pass({});
    EXPECT_EQ(editor.text(), s.text);
    EXPECT_EQ(at(), s.cursor);
  }

  // Ins: overwrite, shown by the normal cursor; Return only goes to the next line there.
  pass({K_INS, K_CTRL_PGUP, 'p', 'R', K_ENTER, 'S'});
  EXPECT_FALSE(editor.insert_mode());
  EXPECT_EQ(term.cursor_shape(), term::SC_NORMAL);
  EXPECT_EQ(editor.text(), "pRezado cliente, Segue o reciboano.");
  pass({K_INS});
  EXPECT_EQ(term.cursor_shape(), term::SC_INSERT);
}

TEST_F(Editor, ThePageKeysScrollTheWindowAndAKeyTakenByTheCallerDoesNothing) {
  std::string text;
  for (int n = 1; n <= 10; ++n) text += "linha " + std::to_string(n) + "\r\n";
  editor.set_width(20);
  editor.set_text(text);
  pass({K_PGDN});
  EXPECT_EQ(at(), std::make_pair(5, 1));
  EXPECT_EQ(term.dump(2, 0, 5, 29), R"(
linha 5
linha 6
linha 7
linha 8)");
  pass({K_CTRL_END});
  EXPECT_EQ(at(), std::make_pair(8, 8));
  pass({K_PGUP, K_CTRL_HOME});
  EXPECT_EQ(at(), std::make_pair(1, 1));
  // Esc taken by the caller changes nothing; the text is as it was.
  device.keys({K_ESC, 'x', K_F10});
  editor.edit([](TextEditor&, int key) {
    if (key == K_ESC) return TextEditor::KeyAction::taken;
    return key == K_F10 ? TextEditor::KeyAction::end : TextEditor::KeyAction::edit;
  });
  EXPECT_EQ(editor.text(), "x" + text);
}

}  // namespace
}  // namespace kv
