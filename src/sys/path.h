// The one mapping between the system's folder texts (Windows style, code page 850:
// C:\DADOS\2024\IMP0124.DBF) and Linux paths (UTF-8). Each drive letter maps to a root
// folder that is a setting; file names are found case-insensitively where the system
// relied on Windows for it ("IMP0124.DBF" opens "imp0124.dbf").
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace kv::sys {

// Drive roots. The root of a letter L is the environment variable KV_DRIVE_L when set,
// otherwise <base>/<l> with the letter in lower case, where <base> is KV_ROOT when set,
// otherwise $HOME/kv2024. So by default C:\DADOS\ is ~/kv2024/c/DADOS/, never the
// machine's "/". UNC names \\server\share\... map to <base>/unc/server/share/...
class PathMap {
 public:
  // Explicit roots (letters in upper case); letters not given fall back to <base>/<l>.
  PathMap(std::string base, std::map<char, std::string> roots);
  static PathMap from_environment();
  // The mapping of the environment as read at its first use: the drive settings are
  // fixed for the run, so converting a path reads no environment variable.
  static const PathMap& of_environment();
  // Reads the drive settings from the environment again (after a change of KV_ROOT or
  // KV_DRIVE_x within the run, as tests make).
  static void reload_environment();

  // Program text -> Linux path: "\" becomes "/", "L:" becomes the root of L, a leading
  // "\" alone means the root of the current drive, CP850 becomes UTF-8. A text that
  // already is a Linux path (it starts with "/") only has its "\" turned into "/".
  // A relative text stays relative.
  std::string to_linux(std::string_view program_path) const;

  // Linux path -> program text: the longest drive root that holds it gives the letter,
  // UTF-8 becomes CP850; a path under no root keeps its Linux form (which to_linux
  // takes back unchanged).
  std::string to_program(std::string_view linux_path) const;

  // to_linux followed by resolve_case: the file as it is named on disk.
  std::string locate(std::string_view program_path) const;

  std::string root(char letter) const;

  // The drive and folder of the process's current folder in the system's notation:
  // drive "C", folder "DADOS\2024" (no drive, no leading or trailing backslash, as
  // CURDIR gives it). Both empty when the current folder lies under no drive root.
  std::string current_drive() const;
  std::string current_folder() const;

 private:
  std::string base_;
  std::array<std::string, 26> roots_;  // of A..Z, defaults filled in
};

// The mapping of the environment (read once, at the first use), for callers that hold
// no PathMap.
std::string to_native_path(std::string_view program_path);
std::string to_program_path(std::string_view linux_path);

// The path with every component that does not exist as written replaced by the entry of
// its folder that matches it ignoring case (ASCII and accented Latin letters). Components
// with no match, and everything after them, are kept as written, so a file about to be
// created keeps the caller's name.
std::string resolve_case(std::string_view linux_path);

// While one is open on a thread, resolve_case there lists each folder once and looks names
// up in that listing: for one batch (an import) that resolves the same names again and
// again. A name that exists as written is still found at once, and an entry of the listing
// is looked at again before it is given; a file of another case created by someone else
// during the batch is seen by the next batch. Scopes nest.
class CaseLookupScope {
 public:
  CaseLookupScope();
  ~CaseLookupScope();
  CaseLookupScope(const CaseLookupScope&) = delete;
  CaseLookupScope& operator=(const CaseLookupScope&) = delete;
  struct Listings;
  Listings* listings_;

 private:
  CaseLookupScope* outer_;
};

// Linux folder + name with exactly one "/" between them (name alone when folder is empty).
std::string join(std::string_view folder, std::string_view name);

// The separator a folder text of the program uses: "/" in a Linux path ("/tmp/dados",
// "dados/2024"), "\" in the system's notation ("C:\DADOS", "\\server\share") and in a
// bare name or empty text.
char program_separator(std::string_view folder);
// Folder text + file name with exactly one separator between them, the folder's own, so
// that a Linux folder never has a backslash joined on ("/tmp/dados" + "IMP0124.DBF" is
// "/tmp/dados/IMP0124.DBF"; "C:\DADOS\" + "IMP0124.DBF" is "C:\DADOS\IMP0124.DBF").
// Every file name the program builds from a folder text is built here.
std::string join_program(std::string_view folder, std::string_view name);
// A folder or file text of the program as a Linux user reads it in a message: its Linux
// path (UTF-8) as it was written, with no trailing "/" (the root excepted). Names keep
// their case: the upper-casing of the system applies to the names it compares only.
std::string shown_path(std::string_view program_path);

// File-name equality as Windows sees it (UTF-8 names, case ignored).
bool names_equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace kv::sys
