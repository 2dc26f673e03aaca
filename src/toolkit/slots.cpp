// Text-window slots: definition, opening with saved cells and box, the slot-text writer
// with its colour and run-length markers, light-bar repainting, moving, closing; the
// colour-string conversion; and the machine services (network drive, folders, plain files,
// printer, debugger hook) that the program reaches through the same module.
#include "toolkit/slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "rt/named.h"
#include "rt/names.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "sys/process.h"
#include "term/keys.h"
#include "toolkit/tkstate.h"

namespace kv {

namespace {

// The colours every slot write puts back: they are also the colours of the markers on
// the status line.
constexpr std::string_view kMarkerColor1 = "GR+/B";
constexpr std::string_view kMarkerColor2 = "W+/B";

// Gives the live entry, so changes through the pointer change the slot; nullptr means the number
// was never defined.
Slot* slot_entry(int number) {
  for (auto& s : toolkit().slots) {
    if (s.number == number) return &s;
  }
  return nullptr;
}

// A slot counts as open while it has an entry here. The iterator is into a vector, so it must not
// be kept across a push_back or erase.
std::vector<SlotSave>::iterator saved_entry(int number) {
  auto& saved = toolkit().saved;
  return std::find_if(saved.begin(), saved.end(),
                      [number](const SlotSave& s) { return s.number == number; });
}

// ESCRJAN and ESCRLCOL call this before looking the slot up, so the three variables are reset even
// when the slot does not exist.
void reset_marker_colors() {
  put_value(var::COR_1_CLI, std::string(kMarkerColor1));
  put_value(var::COR_2_CLI, std::string(kMarkerColor2));
  put_value(var::COR_INI, std::string(kMarkerColor2));
}

int attribute_of(std::string_view colors) {
  int attr = term::color_attribute(colors);
  return attr < 0 ? 0x07 : attr;
}

// The part of a rectangle that lies on the screen.
term::Rect on_screen(term::Rect r) {
  // Slots may hang over an edge, so only their visible part is saved. A rectangle wholly outside
  // comes out with its edges crossed.
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.bottom = std::min(r.bottom, term::kRows - 1);
  r.right = std::min(r.right, term::kCols - 1);
  return r;
}

// Writes characters one after the other, collecting runs of one colour on one row so the
// terminal gets few calls.
class RunWriter {
 public:
  explicit RunWriter(term::Terminal& t) : t_(t) {}
  // The last run is still pending when the writer goes out of scope; without this flush it would
  // not reach the screen.
  ~RunWriter() { flush(); }
  void put(int row, int col, char ch, std::string_view colors) {
    // A run goes on only in the cell right after it: one begun at column 5 with three characters
    // accepts column 8 on the same row in the same colours.
    if (row != row_ || col != col_ + static_cast<int>(text_.size()) || colors != colors_) {
      flush();
      row_ = row;
      col_ = col;
      colors_ = colors;
    }
    text_ += ch;
  }
  void flush() {
    if (!text_.empty()) t_.write(row_, col_, text_, colors_);
    text_.clear();
  }

 private:
  term::Terminal& t_;
  int row_ = 0, col_ = 0;
  std::string colors_;
  std::string text_;
};

// Byte 4, a count byte and a character become that many copies of the character; a
// marker without room for both stays as it is.
std::string expand_runs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == SLOT_RUN && i + 2 < text.size()) {
      // The bytes 4, 3, '*' become "***", and a count of 0 removes the marker and its character.
      // The unsigned cast keeps counts from 128 up from turning negative.
      out.append(static_cast<unsigned char>(text[i + 1]), text[i + 2]);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Colour markers take no column here, and run-length markers are not expanded, because ESCRJAN
// hands over slot 0 before it calls expand_runs.
void write_status_line(term::Terminal& t, std::string_view text) {
  if (text.find_first_not_of(' ') == std::string_view::npos) {
    t.write(24, 0, text, kMarkerColor1);
    return;
  }
  RunWriter out(t);
  std::string color = t.colors();
  // Keeps the first pair of the current colours, so "W+/R,N/W" starts the line in "W+/R" until a
  // marker changes it.
  color = color.substr(0, color.find(','));
  int col = 0;
  for (char ch : text) {
    if (ch == SLOT_COLOR1) {
      color = kMarkerColor1;
    } else if (ch == SLOT_COLOR2 || ch == SLOT_COLOR3) {
      color = kMarkerColor2;
    } else {
      out.put(24, col++, ch, color);
    }
  }
}

void define_slot(int number, int attr1, int attr2, int attr3, int top, int left, int bottom,
                 int right, int type) {
  // Defining a number again reuses its entry and leaves any saved cells alone, so a slot open at
  // that moment still gives back its old area when closed.
  Slot* s = slot_entry(number);
  if (s == nullptr) {
    toolkit().slots.push_back(Slot{});
    s = &toolkit().slots.back();
    s->number = number;
  }
  s->color1 = ACHACOR(attr1);
  s->color2 = ACHACOR(attr2);
  s->color3 = ACHACOR(attr3);
  s->top = top;
  s->left = left;
  // A shadow slot is stored two rows deeper than asked: bottom 8 is kept as 10, and ABREJAN works
  // from the stored value.
  s->bottom = type == SLOT_SHADOW ? bottom + 2 : bottom;
  s->right = right;
  s->type = type;
  s->stored_text.clear();
}

void move_slot(int number, int rows, int cols) {
  Slot* s = slot_entry(number);
  if (s == nullptr) return;
  // The edges may change before FECHAJAN because the saved cells carry their own rectangle;
  // ABREJAN then saves and frames the new place. The stored text holds no colour markers, so it is
  // rewritten in color1.
  s->top += rows;
  s->bottom += rows;
  s->left += cols;
  s->right += cols;
  std::string text = s->stored_text;
  FECHAJAN(number);
  ABREJAN(number);
  ESCRJAN(number, text);
}

std::string native(std::string_view program_path) {
  return sys::resolve_case(sys::to_native_path(program_path));
}

std::vector<std::FILE*>& open_files() { return toolkit().files.files; }

// Opens a plain file: never through a symbolic link, and only a regular file (a FIFO at
// the name, opened without blocking, is refused instead of waiting for a writer).
int open_file(std::string_view name, const char* mode) {
  const bool create = mode[0] == 'w';
  // "rb" opens for reading only, while "r+b" and "w+b" open for both; just the "w" mode creates
  // the file or empties an existing one.
  const int flags = (mode[0] == 'r' && mode[1] != '+' && mode[2] != '+' ? O_RDONLY : O_RDWR) |
                    (create ? O_CREAT | O_TRUNC : 0) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                    O_CLOEXEC;
  const int fd = ::open(native(name).c_str(), flags, 0666);
  struct stat st {};
  // The first failure wins: errno from open, else errno from fstat, else 0. A directory then
  // reports EISDIR and other non-regular files ENODEV.
  int err = fd < 0 ? errno : ::fstat(fd, &st) != 0 ? errno : 0;
  if (err == 0 && !S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
  std::FILE* f = nullptr;
  if (err == 0) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    f = ::fdopen(fd, mode);
    if (f == nullptr) err = errno != 0 ? errno : EIO;
  }
  // Once fdopen succeeds the stream owns the descriptor and fclose closes it, so it is closed here
  // only when there is no stream.
  if (f == nullptr && fd >= 0) ::close(fd);
  toolkit().file_error = err;
  if (f == nullptr) return -1;
  open_files().push_back(f);
  // The handle is the position in the list counted from 1. Closed entries stay as nullptr, so
  // handles already given out keep their meaning.
  return static_cast<int>(open_files().size());
}

}  // namespace

// Gives only the marker and the count; the caller appends the character, so REP(5) followed by '*'
// draws five stars. The count is kept in one byte, so 256 becomes 0.
std::string REP(int count) {
  std::string s(1, SLOT_RUN);
  s += static_cast<char>(static_cast<unsigned char>(count));
  return s;
}

void DEFINEJAN(int slot, int attr1, int attr2, int attr3, int top, int left, int bottom, int right,
               int type) {
  define_slot(slot, attr1, attr2, attr3, top, left, bottom, right, type);
}

void ABREJAN(int slot) {
  const Slot* s = slot_entry(slot);
  if (s == nullptr) return;
  term::Terminal& t = toolkit_terminal();
  FECHAJAN(slot);  // a slot opened again first gives back the cells of the last opening
  term::Rect area{s->top, s->left, s->bottom, s->right};
  switch (s->type) {
    // The box lies one row above and one column left of the slot. With top 5, left 10, bottom 8,
    // right 20 it spans rows 4 to 7 and columns 9 to 19, and the saved area reaches row 8 and
    // column 20.
    case SLOT_BOX: area = {s->top - 1, s->left - 1, s->bottom, s->right}; break;
    case SLOT_SHADOW: area = {s->top, s->left, s->bottom + 2, s->right + 1}; break;
    default: break;
  }
  // The cells must be saved before the box is drawn, or closing the slot would put the box back.
  toolkit().saved.push_back(SlotSave{slot, t.save(on_screen(area))});
  if (s->type == SLOT_BOX) {
    t.box({s->top - 1, s->left - 1, s->bottom - 1, s->right - 1}, BOX_SINGLE,
          attribute_of(s->color2));
  } else if (s->type == SLOT_FRAME) {
    t.box({s->top, s->left, s->bottom, s->right}, BOX_SINGLE, attribute_of(s->color2));
  }
}

void ESCRJAN(int slot, std::string_view text) {
  reset_marker_colors();
  term::Terminal& t = toolkit_terminal();
  if (slot == 0) {
    write_status_line(t, text);
    return;
  }
  Slot* s = slot_entry(slot);
  if (s == nullptr) return;
  const std::string expanded = expand_runs(text);
  // The kept text is expanded and free of colour markers, so that ESCRATR can find a character by
  // row and column and move_slot can write it again.
  s->stored_text.clear();
  for (char ch : expanded) {
    if (ch != SLOT_COLOR1 && ch != SLOT_COLOR2 && ch != SLOT_COLOR3) s->stored_text += ch;
  }
  const std::string shadow(2, SHADOW_BYTE);
  // With left 10 and right 20 a plain slot writes columns 10 to 20, the other types 10 to 18. This
  // must agree with slot_text_width.
  const int limit = s->type == SLOT_PLAIN ? s->right : s->right - 2;
  const bool shadowed = s->type == SLOT_SHADOW;
  int row = s->top;
  int col = s->left;
  std::string_view color = s->color1;
  RunWriter out(t);
  for (char ch : expanded) {
    // The wrap waits for the next character, so text that exactly fills a row does not start
    // another. The text length sets the number of rows; the slot's bottom is not consulted.
    if (col > limit) {
      // The first row gets no shadow when it wraps, which sets the shadow one row lower than the
      // text.
      if (shadowed && row != s->top) {
        for (int i = 0; i < 2; ++i) out.put(row, col + i, SHADOW_BYTE, s->color3);
      }
      ++row;
      col = s->left;
    }
    switch (ch) {
      case SLOT_COLOR1: color = s->color1; break;
      case SLOT_COLOR2: color = s->color2; break;
      case SLOT_COLOR3: color = s->color3; break;
      case SLOT_RUN: break;
      default: out.put(row, col++, ch, color); break;
    }
  }
  // The last row's shadow starts right after its last character, so the text has to fill that row
  // for the shadow to line up with the rows above.
  if (shadowed) {
    for (int i = 0; i < 2; ++i) out.put(row, col + i, SHADOW_BYTE, s->color3);
    for (int c = s->left + 1; c <= s->right; ++c) out.put(row + 1, c, SHADOW_BYTE, s->color3);
  }
}

// For slot 0 the row is ignored and the column counts from 0; for other slots both count from 1,
// so row 2, column 1 of a slot at 1,1 is screen row 2, column 1. The stored text is not changed,
// so a move does not bring this text back.
void ESCRLCOL(int slot, int row, int col, std::string_view text) {
  reset_marker_colors();
  term::Terminal& t = toolkit_terminal();
  if (slot == 0) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      char ch = text[i];
      // A skipped marker still uses up its column, since the position comes from the index in the
      // text.
      if (ch == SLOT_COLOR1 || ch == SLOT_COLOR2 || ch == SLOT_COLOR3) continue;
      t.write_keep_colors(24, col + static_cast<int>(i), std::string_view(&text[i], 1));
    }
    return;
  }
  const Slot* s = slot_entry(slot);
  if (s == nullptr) return;
  t.write_keep_colors(s->top + row - 1, s->left + col - 1, text);
}

void ESCRATR(int slot, int row, int col, int attribute, int length) {
  const Slot* s = slot_entry(slot);
  if (s == nullptr || length <= 0) return;
  const int width = length == 1 ? s->right - s->left + 1 : slot_text_width(*s);
  // Turns row and column into a position counted from 1 in the stored text: in a plain slot 11
  // columns wide, row 2, column 4 is 11 + 4 = 15.
  const int start = (row - 1) * width + col;
  std::string piece = SUBSTR(s->stored_text, start, length);
  if (piece.empty()) return;
  toolkit_terminal().write(s->top + row - 1, s->left + col - 1, piece, attribute);
}

// Slot 0 stands for slot 10 here. Nothing is repainted: the new colour shows at the next write or
// opening.
void REDFATR(int slot, int index, int attribute) {
  Slot* s = slot_entry(slot == 0 ? 10 : slot);
  if (s == nullptr) return;
  switch (index) {
    case 1: s->color1 = ACHACOR(attribute); break;
    case 2: s->color2 = ACHACOR(attribute); break;
    case 3: s->color3 = ACHACOR(attribute); break;
    default: break;
  }
}

void FECHAJAN(int slot) {
  auto it = saved_entry(slot);
  if (it == toolkit().saved.end()) return;
  // Puts back each saved cell, whatever was drawn there since, so overlapping slots should be
  // closed in reverse order. The definition and text stay, and the slot can be opened again.
  toolkit_terminal().restore(it->saved);
  toolkit().saved.erase(it);
}

void MOVEVER(int slot, int direction) {
  const Slot* s = slot_entry(slot);
  if (s == nullptr) return;
  // 129 moves up and any other value down. The edge checks leave a slot already at the limit
  // untouched.
  if (direction == 129) {
    if (s->top <= 0) return;
    move_slot(slot, -1, 0);
  } else {
    if (s->bottom >= term::kRows) return;
    move_slot(slot, 1, 0);
  }
}

void MOVEHOR(int slot, int direction) {
  const Slot* s = slot_entry(slot);
  if (s == nullptr) return;
  if (direction == 129) {
    if (s->left <= 0) return;
    move_slot(slot, 0, -1);
  } else {
    if (s->right >= term::kCols) return;
    move_slot(slot, 0, 1);
  }
}

void ENCHETELA(char ch, std::string_view colors) {
  toolkit_terminal().fill({0, 0, term::kRows - 1, term::kCols - 1}, static_cast<unsigned char>(ch),
                          attribute_of(colors));
}

int OMOUSE(int mode) {
  term::Terminal& t = toolkit_terminal();
  t.show_mouse(true);
  const int key = t.inkey(0.1, INKEY_KEYBOARD | INKEY_LDOWN);
  // In modes other than 1 the key just read is dropped and the result is 0.
  if (mode != 1 || key == 0) return 0;
  // The hook runs before NKEY is set, so it must use its argument, and an NKEY it sets itself is
  // overwritten.
  if (toolkit().page_switch) toolkit().page_switch(key);
  put_value("NKEY", key);
  return key;
}

const Slot* find_slot(int slot) { return slot_entry(slot); }

bool slot_is_open(int slot) { return saved_entry(slot) != toolkit().saved.end(); }

int slot_text_width(const Slot& slot) {
  return slot.type == SLOT_PLAIN ? slot.right - slot.left + 1 : slot.right - slot.left - 1;
}

// ---- Machine services.

bool LF_ISFILE(std::string_view name, bool folder) {
  std::error_code ec;
  // Follows symbolic links, whereas open_file refuses them, so a name reported as a file here may
  // still fail to open.
  const auto status = std::filesystem::status(native(name), ec);
  if (ec) return false;
  return folder ? std::filesystem::is_directory(status)
                : std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

int ALTDIR(std::string_view folder) {
  std::error_code ec;
  // Changes the working folder of the whole process, so later relative names start from there. The
  // result is 0 or the system's error number.
  std::filesystem::current_path(native(folder), ec);
  return ec ? ec.value() : 0;
}

bool CRIADIR(std::string_view folder) {
  std::error_code ec;
  // False also when the folder already exists, and missing parent folders are not created.
  return std::filesystem::create_directory(native(folder), ec) && !ec;
}

int LF_FOPEN(std::string_view name, int mode) { return open_file(name, mode == 0 ? "rb" : "r+b"); }

int LF_FCREATE(std::string_view name) { return open_file(name, "w+b"); }

bool LF_FCLOSE(int handle) {
  auto& files = open_files();
  if (handle < 1 || handle > static_cast<int>(files.size()) || files[handle - 1] == nullptr) {
    toolkit().file_error = EBADF;
    return false;
  }
  const bool ok = std::fclose(files[handle - 1]) == 0;
  // The entry is cleared even when fclose reports an error, because the stream can no longer be
  // used; a second close then gives EBADF.
  files[handle - 1] = nullptr;
  toolkit().file_error = ok ? 0 : EIO;
  return ok;
}

// Holds the outcome of the last open, create, close or erase; the folder services do not set it.
int LF_FERROR() { return toolkit().file_error; }

bool LF_FERASE(std::string_view name) {
  std::error_code ec;
  const bool removed = std::filesystem::remove(native(name), ec);
  // remove reports a missing name as false without an error, so ENOENT is filled in here.
  toolkit().file_error = ec ? ec.value() : (removed ? 0 : ENOENT);
  return removed && !ec;
}

bool LPT_OK(int port) {
  // The port is only checked for range; the printer asked about is the one named in NOMEREDE, so
  // ports 1 to 9 get the same answer.
  if (port < 1 || port > 9) return false;
  const std::string printer = ALLTRIM(text_value("NOMEREDE", ""));
  if (printer.empty()) return false;
  sys::RunOptions options;
  options.capture = true;
  const auto result = sys::run_program({"lpstat", "-p", printer}, options);
  return result.status == sys::RunStatus::finished && result.exit_code == 0;
}

void ALTD() {
  if (!toolkit().debug) return;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) {
      // A nonzero TracerPid means a debugger is attached. Without one, SIGTRAP would by default
      // end the program.
      if (std::stoi(line.substr(10)) != 0) std::raise(SIGTRAP);
      return;
    }
  }
}

void ALTD(int on) {
  // Values other than 0 and 1 leave the setting as it is.
  if (on == 0 || on == 1) toolkit().debug = on == 1;
}

}  // namespace kv
