// Mapping between the system's Windows-style folder texts and Linux paths, and the
// case-insensitive look-up of names the system wrote in capitals while files on disk may
// carry another case.
#include "sys/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "rt/text.h"
#include "sys/fs.h"

namespace kv::sys {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper_letter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char lower_letter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Turns every "\" into "/" and collapses runs of "/" into one.
std::string slashes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string strip_leading_slashes(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == '/' || text[i] == '\\')) ++i;
  return std::string(text.substr(i));
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string current_working_folder() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// Case folding of UTF-8 file names: ASCII letters and the accented letters of Latin-1
// (U+00E0..U+00FE, encoded C3 A0..C3 BE) fold to capitals.
std::string fold(std::string_view name) {
  std::string out(name);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7) out[i + 1] = static_cast<char>(next - 0x20);
      ++i;
    }
  }
  return out;
}

// A folder's entries by their folded name, the first in byte order of those that fold
// alike (Linux allows both "a.dbf" and "A.DBF"); nothing when the folder cannot be read.
std::optional<std::map<std::string, std::string>> folder_listing(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::map<std::string, std::string> entries;
  while (const dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    auto [at, added] = entries.try_emplace(fold(candidate), candidate);
    if (!added && candidate < at->second) at->second = candidate;
  }
  ::closedir(dir);
  return entries;
}

std::optional<std::string> entry_of(const std::map<std::string, std::string>& listing,
                                    const std::string& name) {
  const auto entry = listing.find(fold(name));
  if (entry == listing.end()) return std::nullopt;
  return entry->second;
}

// The entry of the folder that equals the name ignoring case.
std::optional<std::string> find_entry_ignoring_case(const std::string& folder,
                                                    const std::string& name) {
  const auto listing = folder_listing(folder);
  return listing ? entry_of(*listing, name) : std::nullopt;
}

// The folder listings of the innermost open CaseLookupScope of this thread.
thread_local CaseLookupScope* open_scope = nullptr;

}  // namespace

// Each folder's listing (folder_listing).
struct CaseLookupScope::Listings {
  std::map<std::string, std::map<std::string, std::string>> folders;
};

CaseLookupScope::CaseLookupScope() : listings_(new Listings), outer_(open_scope) {
  open_scope = this;
}

CaseLookupScope::~CaseLookupScope() {
  open_scope = outer_;
  delete listings_;
}

namespace {

// The entry of the folder matching `name` ignoring case, through the listing the open
// scope holds when there is one. An entry found in a held listing is looked at again
// (one lstat): a file removed or renamed since is not given, and the folder is listed anew.
std::optional<std::string> entry_ignoring_case(const std::string& folder, const std::string& name) {
  if (!open_scope) return find_entry_ignoring_case(folder, name);
  auto& folders = open_scope->listings_->folders;
  if (auto held = folders.find(folder); held != folders.end()) {
    const std::optional<std::string> entry = entry_of(held->second, name);
    if (!entry) return std::nullopt;
    if (exists(join(folder, *entry))) return entry;
    folders.erase(held);
  }
  auto listing = folder_listing(folder);
  if (!listing) return std::nullopt;
  std::optional<std::string> found = entry_of(*listing, name);
  folders[folder] = std::move(*listing);
  return found;
}

}  // namespace

PathMap::PathMap(std::string base, std::map<char, std::string> roots)
    : base_(without_trailing_slash(std::move(base))) {
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    roots_[letter - 'A'] = base_ + "/" + lower_letter(letter);
  for (auto& [letter, root] : roots) {
    const char upper = upper_letter(letter);
    if (upper >= 'A' && upper <= 'Z') roots_[upper - 'A'] = without_trailing_slash(slashes(root));
  }
}

PathMap PathMap::from_environment() {
  std::string base;
  if (const char* root = std::getenv("KV_ROOT"); root && *root) {
    base = root;
  } else {
    base = home_folder() + "/kv2024";
  }
  std::map<char, std::string> roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name = std::string("KV_DRIVE_") + letter;
    if (const char* value = std::getenv(name.c_str()); value && *value) roots[letter] = value;
  }
  return PathMap(std::move(base), std::move(roots));
}

namespace {
PathMap& environment_map() {
  static PathMap map = PathMap::from_environment();
  return map;
}
}  // namespace

const PathMap& PathMap::of_environment() { return environment_map(); }

void PathMap::reload_environment() { environment_map() = from_environment(); }

std::string PathMap::root(char letter) const {
  letter = upper_letter(letter);
  if (letter < 'A' || letter > 'Z') return base_ + "/" + lower_letter(letter);
  return roots_[letter - 'A'];
}

std::string PathMap::to_linux(std::string_view program_path) const {
  const std::string utf8 = utf8_from_cp850(program_path);
  std::string_view text = utf8;
  if (text.empty()) return {};
  if (text[0] == '/') return slashes(text);
  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\')
    return join(base_ + "/unc", slashes(strip_leading_slashes(text)));
  if (text.size() >= 2 && is_letter(text[0]) && text[1] == ':') {
    std::string rest = strip_leading_slashes(text.substr(2));
    if (rest.empty()) return root(text[0]) + (text.size() > 2 ? "/" : "");
    return join(root(text[0]), slashes(rest));
  }
  if (text[0] == '\\') {
    std::string drive = current_drive();
    return join(root(drive.empty() ? 'C' : drive[0]), slashes(strip_leading_slashes(text)));
  }
  return slashes(text);
}

std::string PathMap::to_program(std::string_view linux_path) const {
  std::string path = slashes(linux_path);
  if (path.empty() || path[0] != '/') {
    std::replace(path.begin(), path.end(), '/', '\\');
    return cp850(path);
  }
  char best_letter = 0;
  std::size_t best_length = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string& r = roots_[letter - 'A'];
    bool under =
        path == r || r == "/" ||
        (path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/');
    if (under && (best_letter == 0 || r.size() > best_length)) {
      best_letter = letter;
      best_length = r.size();
    }
  }
  if (best_letter == 0) return cp850(path);
  std::string rest = path.substr(std::min(best_length, path.size()));
  std::string out = std::string(1, best_letter) + ":\\" + strip_leading_slashes(rest);
  std::replace(out.begin() + 3, out.end(), '/', '\\');
  return cp850(out);
}

std::string PathMap::locate(std::string_view program_path) const {
  return resolve_case(to_linux(program_path));
}

std::string PathMap::current_drive() const {
  std::string here = to_program(current_working_folder());
  if (here.size() >= 2 && here[1] == ':') return here.substr(0, 1);
  return {};
}

std::string PathMap::current_folder() const {
  std::string here = to_program(current_working_folder());
  if (here.size() < 2 || here[1] != ':') return {};
  std::string folder = here.substr(std::min<std::size_t>(3, here.size()));
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string to_native_path(std::string_view program_path) {
  return PathMap::of_environment().to_linux(program_path);
}

std::string to_program_path(std::string_view linux_path) {
  return PathMap::of_environment().to_program(linux_path);
}

std::string resolve_case(std::string_view linux_path) {
  std::string path(linux_path);
  if (path.empty() || exists(path)) return path;
  const bool absolute = path[0] == '/';
  const bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  std::string current = absolute ? "/" : "";
  std::size_t i = 0;
  // When the folder exists as written, so does every folder above it: only the last name
  // needs looking for.
  if (parts.size() > 1) {
    std::string folder = current;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) folder = join(folder, parts[k]);
    if (exists(folder)) {
      current = std::move(folder);
      i = parts.size() - 1;
    }
  }
  for (; i < parts.size(); ++i) {
    std::string exact = join(current, parts[i]);
    if (exists(exact)) {
      current = exact;
      continue;
    }
    // A name without letters has no other case: nothing to look for in its folder (the
    // folder of an authority program can hold thousands of such numbered entries).
    const bool has_letter = std::any_of(parts[i].begin(), parts[i].end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!has_letter) break;
    auto match = entry_ignoring_case(current, parts[i]);
    if (!match) break;
    current = join(current, *match);
  }
  for (; i < parts.size(); ++i) current = join(current, parts[i]);
  if (trailing) current += '/';
  return current;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string tail = strip_leading_slashes(name);
  if (folder.empty()) return tail;
  std::string out(folder);
  if (out.back() != '/') out += '/';
  return out + tail;
}

char program_separator(std::string_view folder) {
  if (!folder.empty() && folder.front() == '/') return '/';
  if (folder.find('\\') != std::string_view::npos || folder.find(':') != std::string_view::npos)
    return '\\';
  return folder.find('/') != std::string_view::npos ? '/' : '\\';
}

std::string join_program(std::string_view folder, std::string_view name) {
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '\\' && out.back() != '/') out += program_separator(folder);
  return out.append(name);
}

std::string shown_path(std::string_view program_path) {
  return without_trailing_slash(to_native_path(program_path));
}

bool names_equal_ignoring_case(std::string_view a, std::string_view b) {
  return fold(a) == fold(b);
}

}  // namespace kv::sys
