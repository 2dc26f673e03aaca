// The letter editor of the main menu (EDITEXT): the letter edited full screen in the
// toolkit's text editor, its menu bar and pull-downs (files, editing, printing, help), the
// dialogs of merge fields and format, the search, and the pick lists of letter and group
// files.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "dbf/table.h"
#include "print/device.h"
#include "print/letters.h"
#include "print/sheet.h"
#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "term/keys.h"
#include "term/terminal.h"
#include "toolkit/editor.h"
#include "toolkit/form.h"
#include "toolkit/get.h"
#include "toolkit/messages.h"
#include "toolkit/paths.h"
#include "toolkit/statusb.h"
#include "toolkit/tkstate.h"
#include "toolkit/window.h"
#include "workspace/copies.h"

namespace kv {
namespace {

// The screen: menu bar on row 0, frame lines on rows 1 and 22, the text in rows 2 to 21,
// the status line on row 23 and prompts and messages on row 24.
constexpr int kBarRow = 0;
constexpr int kTopLine = 1;
constexpr int kBottomLine = 22;
constexpr int kStatusRow = 23;
constexpr int kPromptRow = 24;
// Twenty lines of eighty columns. choose() saves the screen from the bar down to the last row of
// this window, so a pull-down has to end within it to be wiped off again.
constexpr term::Rect kTextWindow{2, 0, 21, 79};
// color_attribute picks a pair by its position here: 0 is the normal W+/B, 1 the B/W that marks a
// selected title or item.
constexpr const char* kColors = "W+/B,B/W,,B";
constexpr const char* kHotColor = "GR+/B";

// A pull-down of the menu bar: its title on the bar, the column of its box and its items
// with their hot letters.
struct PullDown {
  const char* title;
  int title_col;
  int col;
  std::vector<const char*> items;
  // One upper-case letter for each item, in the order of the items, because the index in this
  // string gives the item number: in "ANSCR" the C stands at index 3 and so picks item 4. An item
  // added, removed or moved needs the same change here and in the cases of run_item.
  const char* hot;
};
// The print menu stands between "Edição" and "Help" on the bar: the letter as written
// (markers shown) or merged with the folder's first taxpayer.
const PullDown kMenus[] = {
    {"Arquivos", 2, 1, {"Abrir", "Novo", "Salvar", "salvar Como", "saiR"}, "ANSCR"},
    {"Edição", 12, 10, {"Busca", "busca Novamente", "Insere campos", "Formata texto"}, "BNIF"},
    {"Imprime", 22, 20, {"Texto com os campos", "Mesclado c/ 1º contribuinte"}, "TM"},
    {"Help", 32, 30, {"Teclas", "Menu"}, "TM"},
};
// Numbering from 1 leaves 0 for "no menu", which draw_bar(0) and the {0, 0} of choose() rely on;
// the entry in kMenus is therefore found at menu - 1.
enum Menu { files = 1, editing, printing, help };

// The hot letter of an item: the first character equal to it, ignoring case.
std::size_t hot_position(std::string_view item, char hot) {
  // Only the item's character is raised to upper case, so the hot letter must be given in upper
  // case already. For "salvar Como" and C the result is 7; a letter that does not occur gives 0,
  // and the first character is coloured instead.
  for (std::size_t i = 0; i < item.size(); ++i)
    if (upper_cp850(static_cast<unsigned char>(item[i])) == static_cast<unsigned char>(hot))
      return i;
  return 0;
}

// Ties the letter on screen to its file name and format. run() alternates between typing in
// editor_ and a choice in the menus, and run_item() carries the choice out; whether there is
// something to save is known from the changed flag of editor_ alone.
class LetterEditor {
 public:
  explicit LetterEditor(term::Terminal& t) : t_(t), editor_(t, kTextWindow) {}

  void run(std::string_view file);

 private:
  // ---- the screen
  void draw_frame();
  void status();
  void message(std::string_view text_cp850);
  // ---- the menus
  std::pair<int, int> choose(int menu, bool open);
  void draw_bar(int selected);
  void draw_pull_down(int menu, int item);
  bool run_item(int menu, int item);  // false: leave
  // ---- the letter
  void ABRTXT(const std::string& file);
  // True means that nothing is left to save, which covers a letter that was not changed; false is
  // a write that failed.
  bool EDITWRITE();
  bool ABANDONA();
  bool keep_changes();
  void new_letter();
  void save_as();
  void SEARCH();
  // The offset is added to the cursor before looking: 0 lets a match right at the cursor count, 1
  // steps past it.
  void XSEARCH(int offset);
  void INS_CAMP();
  void FORMTXT();
  void print(bool merged);
  void DISPLAYHELP(int which);
  // No value means Esc, while an empty string means that the field was left blank; callers tell
  // the two apart.
  std::optional<std::string> PROMPT(std::string_view label, std::string_view value, int width,
                                    std::string_view picture = {});
  std::optional<std::string> ask_letter_name();
  // Built anew from the screen's text and format at each call, so saving and printing both take
  // the letter as it stands now, unsaved changes included.
  Letter letter() const { return {format_, editor_.text()}; }
  std::string shown_name() const { return LOWER(file_); }

  term::Terminal& t_;
  TextEditor editor_;
  // The file name with its extension and without a folder; ABRTXT and new_letter put the ARQDEF
  // folder before it when they look for the file.
  std::string file_;
  // The width in here and the wrapping width of editor_ have to agree, so whatever replaces the
  // format also calls set_width.
  LetterFormat format_;
  // The last text searched for, offered again by the next SEARCH and used by XSEARCH; Esc or a
  // blank entry leaves it as it was.
  std::string pattern_;
  // Set only when print() itself opened the print file, so that run() does not close one that was
  // already open when the editor started.
  bool print_started_ = false;
  // The sheet of the editor's print job, from its first print to the end of the editor.
  std::optional<ReportScope> job_;
};

void LetterEditor::draw_frame() {
  t_.scroll({kBarRow, 0, kBarRow, 79}, 0, term::color_attribute(kColors, 1));
  draw_bar(0);
  t_.write(kTopLine, 0, std::string(80, '\xC4'));
  t_.write(kBottomLine, 0, std::string(80, '\xC4'));
  t_.write(kBottomLine, 5, " F10 Menu ");
  t_.write(kStatusRow, 0, std::string(80, ' '));
  t_.write(kStatusRow, 1, "Arquivo: " + shown_name());
  t_.write(kPromptRow, 0, std::string(80, ' '));
}

void LetterEditor::status() {
  // Both parts are padded to fixed widths, 50 columns from column 1 and 23 from column 56, so that
  // a shorter name or number wipes out the longer one before it.
  t_.write(kStatusRow, 1, PADR("Arquivo: " + shown_name(), 50));
  t_.write(kStatusRow, 79 - 23,
           PADR("Linha: " + PADR(std::to_string(editor_.line()), 6) +
                    "Coluna: " + std::to_string(editor_.column()),
                23));
  t_.write(kBottomLine, 5, " F10 Menu ");
}

void LetterEditor::message(std::string_view text) { t_.write(kPromptRow, 0, PADR(text, 80)); }

// ---- menus ----------------------------------------------------------------------------

void LetterEditor::draw_bar(int selected) {
  const int bar = term::color_attribute(kColors, 0);
  const int lit = term::color_attribute(kColors, 1);
  t_.write(kBarRow, 0, std::string(80, ' '), bar);
  for (int m = 1; m <= 4; ++m) {
    const PullDown& d = kMenus[m - 1];
    const std::string title = cp850(d.title);
    t_.write(kBarRow, d.title_col, " " + title + " ", m == selected ? lit : bar);
    // The selected title keeps one colour throughout; the others get their first letter in the hot
    // colour, written over the title just drawn.
    if (m != selected) t_.write(kBarRow, d.title_col + 1, title.substr(0, 1), kHotColor);
  }
}

void LetterEditor::draw_pull_down(int menu, int item) {
  const PullDown& d = kMenus[menu - 1];
  std::size_t width = 0;
  // The width is taken after the conversion to code page 850, where an accented letter is one
  // byte; the length of the literal itself could be greater than the columns it fills.
  for (const char* i : d.items) width = std::max(width, cp850(i).size());
  const int rows = static_cast<int>(d.items.size());
  const int normal = term::color_attribute(kColors, 0);
  const int lit = term::color_attribute(kColors, 1);
  // The box is four columns wider than the longest item: two for the frame and two for the blanks
  // around the text. "Arquivos", with 5 items of at most 11 characters, fills rows 2 to 8 and
  // columns 1 to 15, its items standing on rows 3 to 7.
  t_.box({kTopLine + 1, d.col, kTopLine + 2 + rows, d.col + static_cast<int>(width) + 3},
         "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ", normal);
  for (int i = 0; i < rows; ++i) {
    const std::string text = cp850(d.items[static_cast<std::size_t>(i)]);
    const int row = kTopLine + 2 + i;
    t_.write(row, d.col + 1, " " + PADR(text, static_cast<int>(width)) + " ",
             i + 1 == item ? lit : normal);
    const std::size_t hot = hot_position(text, d.hot[i]);
    if (i + 1 != item)
      t_.write(row, d.col + 2 + static_cast<int>(hot), text.substr(hot, 1), kHotColor);
  }
}

// The menu bar (ESCOLHE): the menu and item chosen, {0, 0} on Esc.
std::pair<int, int> LetterEditor::choose(int menu, bool open) {
  const term::Saved under = t_.save({kBarRow, 0, kTextWindow.bottom, 79});
  int item = 1;
  std::pair<int, int> chosen{0, 0};
  for (;;) {
    // Each pass starts from the clean screen, so the pull-down of the menu just left does not
    // remain beside the new one.
    t_.restore(under);
    draw_bar(menu);
    if (open) draw_pull_down(menu, item);
    t_.set_cursor_shape(term::SC_NONE);
    const int key = t_.inkey(0);
    const PullDown& d = kMenus[menu - 1];
    const int items = static_cast<int>(d.items.size());
    if (key == K_ESC) break;
    // Moving sideways goes round at both ends and returns to item 1, because the next menu may be
    // shorter: item 5 of "Arquivos" has no counterpart among the two of "Imprime". An open
    // pull-down stays open.
    if (key == K_LEFT)
      menu = menu == 1 ? 4 : menu - 1, item = 1;
    else if (key == K_RIGHT)
      menu = menu == 4 ? 1 : menu + 1, item = 1;
    else if (key == K_HOME && !open)
      menu = 1;
    else if (key == K_END && !open)
      menu = 4;
    else if (!open && (key == K_ENTER || key == K_DOWN))
      open = true;
    else if (open && key == K_DOWN)
      item = item == items ? 1 : item + 1;
    else if (open && key == K_UP)
      item = item == 1 ? items : item - 1;
    else if (open && key == K_HOME)
      item = 1;
    else if (open && key == K_END)
      item = items;
    else if (open && key == K_ENTER) {
      chosen = {menu, item};
      break;
    } else if (open && key > 32 && key < 256) {
      // The key is raised to upper case to match the hot string, so c in "Arquivos" finds index 3
      // and chooses item 4 at once, without Enter. The lower bound on the key also keeps zero out,
      // which strchr would match at the end of the string.
      const char* hot =
          std::strchr(d.hot, static_cast<char>(upper_cp850(static_cast<unsigned char>(key))));
      if (hot) {
        chosen = {menu, static_cast<int>(hot - d.hot) + 1};
        break;
      }
    }
  }
  t_.restore(under);
  draw_bar(0);
  return chosen;
}

bool LetterEditor::run_item(int menu, int item) {
  // Menu and item are joined into one number, so "salvar Como" is 1 * 10 + 4 = 14. This stays
  // unambiguous while a menu has fewer than ten items.
  switch (menu * 10 + item) {
    case files * 10 + 1:
      // The list comes before the question about changes, so Esc in the list disturbs nothing. If
      // the save then fails, the new letter is not opened and the present one stays.
      if (const std::string chosen = ESCOL_CART(1); !chosen.empty() && keep_changes())
        ABRTXT(chosen);
      break;
    case files * 10 + 2: new_letter(); break;
    // A letter not saved has been told in its box; the editor stays open on it.
    case files * 10 + 3: static_cast<void>(EDITWRITE()); break;
    case files * 10 + 4: save_as(); break;
    // ABANDONA says true for leaving, run_item says false for it, hence the negation.
    case files * 10 + 5: return !ABANDONA();
    case editing * 10 + 1: SEARCH(); break;
    case editing * 10 + 2: XSEARCH(1); break;
    case editing * 10 + 3: INS_CAMP(); break;
    case editing * 10 + 4: FORMTXT(); break;
    case printing * 10 + 1: print(false); break;
    case printing * 10 + 2: print(true); break;
    case help * 10 + 1: DISPLAYHELP(1); break;
    case help * 10 + 2: DISPLAYHELP(2); break;
    default: break;
  }
  return true;
}

// ---- the letter ------------------------------------------------------------------------

void LetterEditor::ABRTXT(const std::string& file) {
  file_ = file;
  // Back to the defaults before reading, so that a file that is missing or fails to read does not
  // take over the margins of the letter shown before. A missing file is no error: it opens empty
  // under its name.
  format_ = LetterFormat{};
  std::string text;
  auto read = read_letter(file);
  if (read) {
    format_ = read->format;
    text = read->text;
  } else if (std::filesystem::exists(native_path(text_value(var::ARQDEF) + file))) {
    // A letter that is there but cannot be read opens empty, and the user is told, so
    // that what he saves is his choice.
    error_box({read.message(), cp1252("A carta foi aberta vazia.")});
  }
  editor_.set_width(format_.width);
  editor_.set_text(std::move(text));
  draw_frame();
}

bool LetterEditor::EDITWRITE() {
  if (!editor_.changed()) {
    message(cp850("O arquivo não foi modificado. Não será gravado."));
    return true;
  }
  message("Gravando " + shown_name());
  if (const sys::Status saved = write_letter(file_, letter()); !saved) {
    message(cp850("Erro na gravação"));
    // The same text is converted twice because the prompt row is written in code page 850 and the
    // boxes take 1252.
    error_box({cp1252("Erro na gravação"), saved.message()});
    return false;
  }
  // Cleared only after the write has succeeded; after a failure the letter still counts as
  // changed, and leaving or opening another asks again.
  editor_.set_changed(false);
  message(cp850("Gravação OK"));
  return true;
}

// Before the letter on screen gives way to another: a changed one may be saved first.
// False when it should stay (a save that failed).
bool LetterEditor::keep_changes() {
  if (!editor_.changed()) return true;
  // Answering no also gives true: the caller may go on and drop the changes. The changed flag is
  // not touched, so if the caller then stops, as new_letter does on Esc at the name, the letter is
  // still there and still counts as changed.
  if (!ask(cp850_to_cp1252("O arquivo " + shown_name() + " foi modificado. Gravar?"))) return true;
  return EDITWRITE();
}

bool LetterEditor::ABANDONA() {
  // Two questions in turn: whether to leave at all, then, for a changed letter, whether to save
  // it. A failed save cancels the leaving.
  if (!ask(cp1252("Sair do Editor ? "))) return false;
  return keep_changes();
}

std::optional<std::string> LetterEditor::PROMPT(std::string_view label, std::string_view value,
                                                int width, std::string_view picture) {
  const std::string text = cp850(label);
  message(text);
  // The field edits a named variable, padded to the full width so that there is room to type. The
  // padding comes off again with RTRIM, which also takes blanks typed at the end: a search for "de
  // " looks for "de". Blanks in front are kept.
  put_value("EDITPROMPT", Value(PADR(value, width)));
  GetList gets{
      Get::variable(kPromptRow, static_cast<int>(text.size()) + 1, "EDITPROMPT",
                    picture.empty() ? "@S" + std::to_string(width) : std::string(picture))};
  t_.set_cursor_shape(term::SC_NORMAL);
  READMODAL(gets);
  const bool escaped = LASTKEY() == K_ESC;
  message("");
  if (escaped) return std::nullopt;
  return RTRIM(text_value("EDITPROMPT"));
}

// "Nome da Carta:", 8 characters in upper case, not empty; a name that cannot name a
// letter is refused with the reason.
std::optional<std::string> LetterEditor::ask_letter_name() {
  // A refused name starts again with an empty field until one is accepted or Esc is pressed. The
  // extension is added here, so "CARTA" becomes "CARTA.TXT", at most 12 characters in all, the
  // longest that ESCOL_CART lists for letters.
  for (;;) {
    const auto typed = PROMPT("Nome da Carta:", "", 8, "@!");
    if (!typed) return std::nullopt;
    const std::string name = ALLTRIM(*typed);
    const std::string refusal = letter_name_refusal(name);
    if (refusal.empty()) return name + ".TXT";
    error_box(refusal);
  }
}

void LetterEditor::new_letter() {
  // The three ways out (a failed save, Esc, no to replacing) come before the first assignment, so
  // the letter on screen survives them. Agreeing to replace does not touch the existing file yet;
  // it is written by a later save.
  if (!keep_changes()) return;
  const auto name = ask_letter_name();
  if (!name) return;
  if (std::filesystem::exists(native_path(text_value(var::ARQDEF) + *name)) &&
      !ask(cp1252("Carta já existente! Substituir?")))
    return;
  file_ = *name;
  format_ = kNewLetterFormat;
  editor_.set_width(format_.width);
  editor_.set_text({});
  draw_frame();
}

void LetterEditor::save_as() {
  const auto name = ask_letter_name();
  if (!name) return;
  file_ = *name;
  // EDITWRITE skips a letter without changes, but under a new name it has to be written even so.
  editor_.set_changed(true);
  status();
  // A letter not saved has been told in its box; the editor stays open on it.
  static_cast<void>(EDITWRITE());
}

void LetterEditor::SEARCH() {
  const auto typed = PROMPT("Buscar por:", pattern_, 64);
  if (!typed || typed->empty()) return;
  pattern_ = *typed;
  XSEARCH(0);
}

void LetterEditor::XSEARCH(int offset) {
  if (pattern_.empty()) return;
  const std::size_t from =
      std::min(editor_.cursor() + static_cast<std::size_t>(offset), editor_.text().size());
  // An exact comparison, upper and lower case being different, that runs to the end of the text
  // and does not go round to the beginning. Without a match the cursor stays where it is.
  const std::size_t found = editor_.text().find(pattern_, from);
  if (found == std::string::npos) {
    message(cp850("Texto não encontrado."));
    return;
  }
  editor_.set_cursor(found);
  message("Busca OK.");
}

void LetterEditor::INS_CAMP() {
  // Sized for a grid of three columns of 15 characters and 15 rows, plus the frame: 3 * 15 + 2 =
  // 47 wide and 15 + 2 = 17 high. That gives 45 places; the numbers accepted below go up to 43.
  constexpr int top = 2, left = 32, width = 47, height = 17;
  const term::Saved under = t_.save({top, left, top + height - 1, left + width - 1});
  t_.box({top, left, top + height - 1, left + width - 1}, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ",
         term::color_attribute(kColors, 0));
  int n = 0;
  for (const MergeField& f : merge_fields()) {
    const std::string label = (f.number < 10 ? "0" : "") + std::to_string(f.number) + " " + f.label;
    // The grid fills row by row: the fourth field, n = 3, goes to the first column of the second
    // row. PADR also cuts a long label so that it does not run into its neighbour.
    t_.write(top + 1 + n / 3, left + 1 + (n % 3) * 15, PADR(label, 15));
    ++n;
  }
  const std::string label = cp850(" Informe o número ");
  t_.write(top + height - 1, left + 2, label);
  put_value("NCAMPO", Value(0));
  GetList gets{
      Get::variable(top + height - 1, left + 2 + static_cast<int>(label.size()), "NCAMPO", "99")};
  // Zero is accepted so that the field can be left without choosing; the test after the read then
  // inserts nothing.
  gets.back().valid = [](Get& g) {
    const double v = g.edited_value().as_number();
    return v >= 0 && v <= 43;
  };
  t_.set_cursor_shape(term::SC_NORMAL);
  READMODAL(gets);
  const bool escaped = LASTKEY() == K_ESC;
  t_.restore(under);
  const int number = int_value("NCAMPO");
  if (escaped || number < 1 || number > 43) return;
  // The blanks on both sides keep the marker apart from the words around it.
  editor_.insert(" " + merge_marker(number) + " ");
}

void LetterEditor::FORMTXT() {
  constexpr int top = 2, left = 32;
  static const char* const kLines[] = {
      "Margem Esquerda  :     colunas", "Margem Direita   :     colunas",
      "Largura Total    :     colunas", "Margem Superior  :     linhas",
      "Margem Inferior  :     linhas",  "Tamanho da Página:     linhas"};
  const term::Rect box{top, left, top + 7, left + 33};
  const term::Saved under = t_.save(box);
  t_.box(box, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ", term::color_attribute(kColors, 0));
  for (int i = 0; i < 6; ++i) t_.write(top + 1 + i, left + 2, cp850(kLines[i]));
  // The fields work on named variables, not on format_, so Esc leaves the letter's format as it
  // was.
  put_value("FMT_ESQ", Value(format_.left));
  put_value("FMT_DIR", Value(format_.right));
  // The user sees the total width, whereas the format holds the width of the text alone: margins
  // of 5 and 5 around a text of 70 are shown as 80.
  put_value("FMT_LARG", Value(format_.left + format_.width + format_.right));
  put_value("FMT_SUP", Value(format_.top));
  put_value("FMT_INF", Value(format_.bottom));
  put_value("FMT_PAG", Value(format_.page));
  // The 19 passes the label, its colon at offset 17 and one blank, and lands in the gap left in
  // each of kLines.
  const int col = left + 2 + 19;
  GetList gets{
      Get::variable(top + 1, col, "FMT_ESQ", "999"),  Get::variable(top + 2, col, "FMT_DIR", "999"),
      Get::variable(top + 3, col, "FMT_LARG", "999"), Get::variable(top + 4, col, "FMT_SUP", "99"),
      Get::variable(top + 5, col, "FMT_INF", "99"),   Get::variable(top + 6, col, "FMT_PAG", "99")};
  // The limit is passed as a function so that it is worked out when the field is checked, from the
  // margins typed by then; a plain number would freeze those from before the editing.
  const auto at_least = [](auto lowest, const char* what) {
    return [lowest, what](Get& g) {
      if (g.edited_value().as_number() >= lowest()) return true;
      error_box(cp1252(what));
      return false;
    };
  };
  const auto zero = [] { return 0; };
  gets[0].valid = at_least(zero, "A margem não pode ser negativa.");
  gets[1].valid = at_least(zero, "A margem não pode ser negativa.");
  // With margins of 5 and 5 the total must be at least 11, which leaves one column for the text.
  // The page length follows the same rule with the top and bottom margins.
  gets[2].valid = at_least([] { return int_value("FMT_ESQ") + int_value("FMT_DIR") + 1; },
                           "A largura total deve passar da soma das margens.");
  gets[3].valid = at_least(zero, "A margem não pode ser negativa.");
  gets[4].valid = at_least(zero, "A margem não pode ser negativa.");
  gets[5].valid = at_least([] { return int_value("FMT_SUP") + int_value("FMT_INF") + 1; },
                           "O tamanho da página deve passar da soma das margens.");
  t_.set_cursor_shape(term::SC_NORMAL);
  display_gets(gets);
  READMODAL(gets);
  const bool escaped = LASTKEY() == K_ESC;
  t_.restore(under);
  if (escaped) return;
  LetterFormat f;
  f.left = int_value("FMT_ESQ");
  f.right = int_value("FMT_DIR");
  // The lower bounds hold in whatever order the fields were filled in: if the margins end up as 40
  // and 45 with a total of 80, the difference of -5 becomes a width of 1. The page likewise keeps
  // at least one line between its margins.
  f.width = std::max(1, int_value("FMT_LARG") - f.left - f.right);
  f.top = int_value("FMT_SUP");
  f.bottom = int_value("FMT_INF");
  f.page = std::max(f.top + f.bottom + 1, int_value("FMT_PAG"));
  format_ = f;
  editor_.set_width(f.width);
  editor_.set_changed(true);
}

// The letter into the print file, as written or merged with the folder's first taxpayer;
// the file stays open while the editor runs and is in place, for the reprint option to
// send, once the editor ends.
void LetterEditor::print(bool merged) {
  dbf::Table* master = nullptr;
  if (merged) {
    // The taxpayer is looked for before the print file is opened, so a refusal does not start a
    // print job.
    master = open_master();
    if (master) master->go_top();
    if (!master || master->eof()) {
      error_box(cp1252("Nenhum contribuinte na pasta para a mala direta."));
      return;
    }
  }
  // The first print opens the file and begins the job; later ones add to it, first ending a sheet
  // that already has lines so that each letter starts on its own.
  if (!print_device().is_open()) {
    if (!PREP_IMP()) return;
    job_.emplace();
    print_started_ = true;
  } else if (page().qlin > 0) {
    end_page();
  }
  if (merged)
    IMPR_MAIL(FORMATA(letter()), *master);
  else
    IMPR_EDT(FORMATA(letter()));
  message(cp850("Carta impressa no arquivo de impressão."));
}

void LetterEditor::DISPLAYHELP(int which) {
  static const char* const kKeys[] = {
      "Seta acima   / Ctrl-E    Linha acima",
      "Seta abaixo  / Ctrl-X    Linha abaixo",
      "Seta esquerda/ Ctrl-S    Um caracter à esquerda",
      "Seta direita / Ctrl-D    Um caracter à direita",
      "Ctrl-Seta esquerda       Uma palavra à esquerda",
      "Ctrl-Seta direita        Uma palavra à direita",
      "Home                     Início da linha",
      "End                      Fim da linha",
      "Ctrl-Home                Início da janela",
      "Ctrl-End                 Fim da janela",
      "PgUp                     Página anterior",
      "PgDn                     Próxima página",
      "Ctrl-PgUp                Início do texto",
      "Ctrl-PgDn                Fim do texto",
      "Return                   Início da próxima linha",
      "Delete                   Apaga o caracter do cursor",
      "Backspace                Apaga o caracter à esquerda",
      "Tab                      Insere uma tabulação",
      "Ins / Alt-I              Inserção ou sobreposição",
      "Ctrl-Y                   Apaga a linha",
      "Ctrl-T                   Apaga a palavra à direita",
  };
  static const char* const kMenusHelp[] = {
      "F10 abre a barra de menus; Alt-A, Alt-E e Alt-H abrem o seu menu.",
      "Arquivos - Abrir          Abre uma carta da lista",
      "           Novo           Começa uma carta nova",
      "           Salvar         Grava a carta",
      "           salvar Como    Grava a carta com outro nome",
      "           saiR           Sai do editor",
      "Edição   - Busca          Busca um texto",
      "           busca Novamente Busca o mesmo texto adiante",
      "           Insere campos  Insere um campo da mala direta",
      "           Formata texto  Margens, largura e tamanho da página",
      "Imprime  - Texto          Imprime a carta com os campos",
      "           Mesclado       Imprime a carta com o 1º contribuinte",
      "Help     - Teclas         As teclas do editor",
      "           Menu           Este texto",
  };
  // The whole screen is kept and put back after one key, so the help needs no redrawing of menus
  // or text by its caller.
  const term::Saved under = t_.save({0, 0, 24, 79});
  t_.scroll({0, 0, 24, 79});
  t_.write(0, 0,
           PADC(cp850(which == 1 ? "Texto de Help de Teclas do Editor"
                                 : "Texto de Help de Modulos do Editor"),
                80));
  // Lines run from row 2 and the closing prompt stands on row 24, so either list may have at most
  // 22 lines; the keys take 21.
  int row = 2;
  if (which == 1)
    for (const char* line : kKeys) t_.write(row++, 4, cp850(line));
  else
    for (const char* line : kMenusHelp) t_.write(row++, 2, cp850(line));
  t_.write(24, 0, cp850("Tecle algo para retornar a edição..."));
  t_.set_cursor_shape(term::SC_NONE);
  t_.inkey(0);
  t_.restore(under);
}

void LetterEditor::run(std::string_view file) {
  ABRTXT(file.empty() ? std::string("SemNome.txt") : std::string(file));
  // choose() needs a menu from 1 to 4. The 0 here does not reach it, because each key that ends
  // the edit below sets both the menu and whether it opens pulled down; a new key that ends it
  // must do the same.
  int menu = 0;
  bool open = false;
  for (;;) {
    status();
    const int key = editor_.edit(
        [&](TextEditor& e, int k) {
          switch (k) {
            case K_F10: menu = files, open = false; return TextEditor::KeyAction::end;
            case K_ALT_A: menu = files, open = true; return TextEditor::KeyAction::end;
            case K_ALT_E: menu = editing, open = true; return TextEditor::KeyAction::end;
            case K_ALT_H: menu = help, open = true; return TextEditor::KeyAction::end;
            case K_ALT_I: e.toggle_insert(); return TextEditor::KeyAction::taken;
            case K_ESC: return TextEditor::KeyAction::taken;  // only "saiR" leaves
            default: return TextEditor::KeyAction::edit;
          }
        },
        [&](TextEditor&) { status(); });
    // The key that ended the edit has set the menu to open already.
    static_cast<void>(key);
    const auto [chosen, item] = choose(menu, open);
    // Esc in the menus gives {0, 0} and simply goes back to typing; the loop ends only when
    // run_item returns false.
    if (chosen != 0 && !run_item(chosen, item)) break;
  }
  // A file not written whole has said so in its box; the editor closes either way.
  if (print_started_ && print_device().is_open()) static_cast<void>(close_print_file());
  // The sheet is given up after the print file has been closed, not before.
  job_.reset();
}

// The rows of a pick list: at least nine, blank ones filling it.
int pick(term::Terminal& t, const std::vector<std::string>& names, int top, int left, int width) {
  // This comes to 9 for a list of any length; a longer one scrolls through first. The result is
  // the index chosen, or -1 on Esc.
  const int rows = std::max<int>(9, std::min<int>(static_cast<int>(names.size()), 9));
  const term::Rect box{top, left, top + rows + 1, left + width + 1};
  const term::Saved under = t.save(box);
  const int normal = term::color_attribute("W+/B,B/W", 0);
  const int lit = term::color_attribute("W+/B,B/W", 1);
  t.box(box, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ", normal);
  int at = 0, first = 0, chosen = -1;
  const int count = static_cast<int>(names.size());
  for (;;) {
    for (int r = 0; r < rows; ++r) {
      const int i = first + r;
      t.write(top + 1 + r, left + 1,
              PADR(i < count ? names[static_cast<std::size_t>(i)] : "", width),
              i == at && count > 0 ? lit : normal);
    }
    t.set_cursor_shape(term::SC_NONE);
    const int key = t.inkey(0);
    if (key == K_ESC) break;
    // Enter does nothing in an empty list, which leaves Esc as its way out.
    if (key == K_ENTER && count > 0) {
      chosen = at;
      break;
    }
    if (key == K_DOWN) at = std::min(at + 1, count - 1);
    if (key == K_UP) at = std::max(at - 1, 0);
    if (key == K_PGDN) at = std::min(at + rows, count - 1);
    if (key == K_PGUP) at = std::max(at - rows, 0);
    if (key == K_HOME) at = 0;
    if (key == K_END) at = count - 1;
    // In an empty list count - 1 is -1, and this brings the position back to 0.
    at = std::max(at, 0);
    if (at < first) first = at;
    // Scrolls just far enough to show the selected name on the last row: position 12 with 9 rows
    // makes first 4, showing 4 to 12.
    if (at >= first + rows) first = at - rows + 1;
  }
  t.restore(under);
  return chosen;
}

}  // namespace

std::string ESCOL_CART(int kind) {
  term::Terminal& t = toolkit_terminal();
  const bool groups = kind == 3;
  auto listed = sys::list_folder(native_path(text_value(var::ARQDEF)), groups ? "*.grp" : "*.txt");
  // Letters are named by up to 12 characters, groups by up to 20 before ".grp".
  const int width = groups ? 20 : 12;
  std::vector<std::string> names;
  // A folder that cannot be listed gives the same blank list as one without matching files.
  if (listed)
    for (const std::string& name : listed.value())
      if (static_cast<int>(name.size()) <= width + (groups ? 4 : 0)) names.push_back(name);
  std::shared_ptr<LDialog> dialog;
  int top = 2, left = 15;
  if (kind == 2) top = 8, left = 55;
  if (kind == 3) top = 12, left = 45;
  if (kind != 1)
    dialog = LDLGSHOW(top - 1, left - 1, top + 11, left + width + 2, cp1252("Seleçao"));
  const int chosen = pick(t, names, top, left, width);
  if (dialog) dialog->close();
  // On Esc the named variables keep their earlier choice and the caller gets an empty name.
  if (chosen < 0) return {};
  std::string name = names[static_cast<std::size_t>(chosen)];
  if (groups) {
    // Takes off the ".grp" that the listing pattern asked for, so a group is stored and returned
    // without extension, while a letter keeps its own.
    name = name.substr(0, name.size() - 4);
    put_value("CNOMEGRUPO", Value(name));
  } else {
    put_value(var::NOMCART, Value(name));
  }
  return name;
}

void EDITEXT(std::string_view file) {
  term::Terminal& t = toolkit_terminal();
  // The caller's F1, Alt-A and F10 do nothing here: the editor has keys of its own.
  term::HotKey f1 = t.set_key(K_F1, {});
  // set_key hands back the action it replaces; it is kept here and moved back at the end, so the
  // caller finds its keys as they were.
  term::HotKey alt_a = t.set_key(K_ALT_A, {});
  term::HotKey f10 = t.set_key(K_F10, {});
  auto dialog = LDLGSHOW(0, 0, 24, 79, "Cartas");
  LSBDRAW({Value(cp1252("Editor de cartas"))});
  const std::string colors = t.set_colors(kColors);
  t.scroll({0, 0, 24, 79});
  {
    // The inner block ends the editor, and with it any print job it holds, before the colours and
    // the dialog around it are undone.
    LetterEditor editor(t);
    editor.run(file);
  }
  t.set_colors(colors);
  dialog->close();
  t.set_key(K_F1, std::move(f1));
  t.set_key(K_ALT_A, std::move(alt_a));
  t.set_key(K_F10, std::move(f10));
}

}  // namespace kv
