// UI start-up and value utilities: the command-line parameters (INITUI, GETMAINVALUE),
// the set-up and end of the UI, the error-log viewer (Ctrl-O), form helpers that end,
// validate or undo a read, argument defaults with their run-time errors, hot-key and
// screen stacks, colour helpers, and the small value and text utilities of the library.
#pragma once

#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rt/date.h"
#include "rt/value.h"
#include "sys/process.h"
#include "toolkit/errorlog.h"
#include "toolkit/form.h"
#include "toolkit/uistate.h"

namespace kv {

// ---- Start-up and end.

// The entries of the command-line arguments (see MainParam); empty arguments are skipped.
std::vector<MainParam> parse_main_params(const std::vector<std::string>& args);
// Records the parameters (argv[0], the program, is not one) and runs UISETUP.
void INITUI(int argc, const char* const* argv);
void INITUI(const std::vector<std::string>& args);
std::vector<MainParam> GETMAINPARAM();
std::string GETMAINVALUE(int position);  // 1-based; "" when there is no such entry
std::string GETMAINVALUE(std::string_view name, std::string_view prefix = {});
// Once per run: Ctrl-O opens the error-log viewer; then the window layer's WINDOWSETUP.
void UISETUP(std::source_location caller = std::source_location::current());
void EXITUI();  // the cursor visible again

// The error-log viewer. The editor is the environment variable UI_EDITOR (default: the
// first of "editor", "nano", "vi" found on PATH), a command line whose "$" starts the flag
// that asks for a line number: "nano $+" opens a source at its line as "nano +120 file".
// Every source file of the call stack found in the folders of UI_PATHSOURCE (";"-separated,
// default ".\") is opened, then error.log of the work folder when it exists.
void VIEWERRORLOG();
// How a program in the foreground leaves and retakes the screen (registered by the
// program's main, which owns the terminal device).
void set_foreground_hook(sys::ForegroundHook hook);

// ---- Form helpers; without a list they act on the read in progress.
void GETWRITE(GetList* inputs = nullptr);     // every input leaves saving; Ctrl-W pushed
void GETLISTKILL(GetList* inputs = nullptr);  // every input leaves as with Esc; Esc pushed
int READPERFORM(GetList& inputs);             // first input whose rules fail, 0 when none
bool READMODALPERFORM(GetList& inputs, int start = 1);
void GETUNDO();
bool GETFILL(std::string_view message = "          ");
bool GETEMPTY();

// ---- Argument defaults. A missing (nil) value takes the default when a default text is
// given, else the empty value of the allowed type ("A" list, "C" ten blanks, "D" empty
// date, "L" false, "N" 0). A value still missing, or of a type not allowed, raises
// BaseError "BASE" 1127 naming the calling procedure and line.
Value _DEFAULTVALUE(const Value& value, const Value& default_value, std::string_view types,
                    std::string_view name, std::string_view default_text = {},
                    std::source_location caller = std::source_location::current());

// ---- Hot keys.
int HOTKEY(double wait = 0);  // waits for a key and runs its hot key (see SETKEYEVAL)
void SETKEYOFF();  // saves and clears the bindings of key codes -1000 to 1000
void SETKEYON();   // gives back the bindings saved last
void FORCEKEY(std::initializer_list<int> keys);  // pushes the keys, then empties the buffer

// The moves of a grid that KEYMOVE drives.
class GridMoves {
 public:
  virtual ~GridMoves() = default;
  virtual void down() = 0;
  virtual void up() = 0;
  virtual void page_down() = 0;
  virtual void page_up() = 0;
  virtual void go_top() = 0;
  virtual void go_bottom() = 0;
  virtual void right() = 0;
  virtual void left() = 0;
  virtual void home() = 0;
  virtual void end() = 0;
  virtual void pan_left() = 0;
  virtual void pan_right() = 0;
  virtual void pan_home() = 0;
  virtual void pan_end() = 0;
};
bool KEYMOVE(GridMoves& grid, int key);
bool KEYMOVE(GridMoves& grid);  // with the last key

// ---- Screen and colour.
void SCREENS(int top, int left, int bottom, int right);
void SCREENR();
std::vector<std::string> SCREENARRAY();
std::vector<std::string> SCREENARRAY(const term::Saved& image);
void COLORBOX(int top, int left, int bottom, int right, std::string_view color);
std::string COLORINDEX(int n, int part = 0);
std::string COLORINDEX(int n, int part, std::string_view colors);
long RGB(int red, int green, int blue);
bool MOUSEAREA(int top, int left, std::optional<int> bottom = std::nullopt,
               std::optional<int> right = std::nullopt, const Value& value = {});

// ---- Value and text utilities.
std::string VALUES(const Value& value, std::string_view picture = {});
std::string VALUESS(std::span<const Value> values);
std::string VALUEINFO(const Value& value);
Value MAXVALUE(std::span<const Value> values);
std::string ARRAYSTRING(const Value& list, std::string_view separator = ",");
std::vector<std::string> STRINGARRAY(std::string_view text, std::string_view separator = ",",
                                     int size = 0);
std::string STRINGBETWEEN(std::string_view text, std::string_view start, std::string_view end);
std::string STRINGACCENT(std::string_view text);  // CP850 accented letters made plain
std::string STRINGVALID(std::string_view text, std::string_view allowed);
std::string STRINGSPLIT(std::string_view text, int from, int to);
std::string STRINGRANGE(int from, int to);  // character codes (or characters) from..to
int STRINGCOUNT(std::string_view text, std::string_view part);
std::string DATEBR();
std::string DATEBR(Date date, bool century = true);
int TIMESECONDS(std::string_view time);
int LENU(const Value& value, std::string_view picture = {});
int ASCANADD(const Value& list, const Value& value, std::optional<bool> upper = std::nullopt);
bool ISODD(double number);

// Objects that describe themselves for OBJECTINFO.
class Inspectable;
struct ObjectData {
  std::string name;
  Value value;
  const Inspectable* object = nullptr;  // a data member that is itself an object
};
class Inspectable {
 public:
  virtual ~Inspectable() = default;
  virtual std::string class_name() const = 0;
  virtual std::vector<std::string> method_names() const = 0;
  virtual std::vector<ObjectData> data() const = 0;
};
// Filter 0: methods and data; 1: methods; 2: data.
std::vector<std::string> OBJECTINFO(const Inspectable& object, int filter = 0);

void SHOWMSGERROR(std::string_view text);  // in a button dialog
[[noreturn]] void QUITTOOS(int exit_code);  // closes every table, restores the screen, ends
inline void _INLINE_() {}

// The system error code (1-88, the codes the system's messages were written for) of a
// Linux errno; 0 for 0, -1 when there is none.
int os_error_code(int linux_errno);
// "" for 0; otherwise "[ Erro n ] " and the Portuguese description of the error.
std::string OSDESCRIPTION(int linux_errno);
std::string OSDESCRIPTION();  // of the last plain-file operation (LF_FERROR)
// Creates the levels of the path one by one; 0 when all exist at the end, else the
// system error code of the first level that could not be created.
int MAKEDIRALL(std::string_view path);
// Opens a document or starts a program without waiting: a program found as such runs with
// the parameters split into words; anything else is opened with xdg-open.
bool RUNCMD(std::string_view program, std::string_view parameters = {}, int show = 1);

}  // namespace kv
