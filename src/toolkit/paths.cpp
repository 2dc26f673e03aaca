// Folder texts and the files of a folder (see paths.h).
#include "toolkit/paths.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rt/number.h"
#include "rt/runtime.h"
#include "rt/text.h"
#include "sys/fs.h"
#include "sys/path.h"
#include "toolkit/messages.h"
#include "toolkit/oserror.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// Folder part and mask of "C:\DADOS\*.DBF" (the folder keeps its trailing separator).
std::pair<std::string, std::string> split_mask(std::string_view mask) {
  const auto cut = mask.find_last_of("\\/");
  if (cut == std::string_view::npos) return {std::string(), std::string(mask)};
  return {std::string(mask.substr(0, cut + 1)), std::string(mask.substr(cut + 1))};
}

// Names (CP850) of the files of a program folder text matching a mask.
std::vector<std::string> matching_files(std::string_view folder, std::string_view mask) {
  const std::string linux_folder = folder.empty() ? std::string(".") : native_path(folder);
  auto listed = sys::list_folder(linux_folder, utf8_from_cp850(mask));
  std::vector<std::string> names;
  if (!listed) return names;
  for (const auto& name : listed.value()) names.push_back(cp850(name));
  return names;
}

}  // namespace

std::string native_path(std::string_view program_path) {
  return sys::resolve_case(sys::to_native_path(program_path));
}

std::string path_text(std::string_view program_path) {
  return cp1252(sys::shown_path(program_path));
}

std::string BAR_DIR(std::string_view path) {
  std::string out(path);
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += sys::program_separator(path);
  return out;
}

std::string BAR_ESQ(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.front() != '\\') out.insert(0, 1, '\\');
  return out;
}

std::string BAR_FORA(std::string_view path) {
  std::string out(path);
  if (out.size() > 1 && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  return out;
}

std::string TIRA_DIR(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool VERDIR(std::string_view path) {
  std::string folder(path);
  // A drive root keeps its backslash: "C:\" is the drive itself, "C:" would be its
  // current folder.
  const bool drive_root = folder.size() >= 2 && folder.compare(folder.size() - 2, 2, ":\\") == 0;
  if (!drive_root) folder = BAR_FORA(folder);
  if (folder.empty()) return false;
  // The folder as written first: one look-up for each of the many folders of a list;
  // only a name not there as written is looked for ignoring case.
  std::error_code ec;
  const std::string written = sys::to_native_path(folder);
  if (fs::is_directory(written, ec)) return true;
  const std::string found = sys::resolve_case(written);
  return found != written && fs::is_directory(found, ec);
}

namespace {

// The names of a folder's subfolders, for looking many names up: open addressing over
// the listed names, so a listing of thousands costs no node and no sort.
class NameSet {
 public:
  explicit NameSet(std::vector<std::string> names) : names_(std::move(names)) {
    std::size_t size = 16;
    while (size < 2 * names_.size()) size *= 2;
    slots_.assign(size, kEmpty);
    for (std::size_t n = 0; n < names_.size(); ++n) {
      std::size_t at = slot_of(names_[n]);
      while (slots_[at] != kEmpty) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = n;
    }
  }
  bool contains(std::string_view name) const {
    for (std::size_t at = slot_of(name); slots_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1))
      if (names_[slots_[at]] == name) return true;
    return false;
  }

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  std::size_t slot_of(std::string_view name) const {
    return std::hash<std::string_view>{}(name) & (slots_.size() - 1);
  }
  std::vector<std::string> names_;
  std::vector<std::size_t> slots_;  // index into names_, or kEmpty
};

}  // namespace

std::vector<bool> VERDIR_ALL(const std::vector<std::string>& paths) {
  constexpr std::size_t kListFrom = 16;  // siblings from which the parent is listed
  std::vector<bool> found(paths.size(), false);
  // Each folder text is split into its parent and its last name where it is written, so
  // the many folders of an office cost no copy each; only a parent is converted to a
  // Linux path, once for all of its folders.
  struct Child {
    std::string_view name;
    std::size_t index;
  };
  std::unordered_map<std::string_view, std::size_t> group_of;  // parent -> its group
  std::vector<std::string_view> parents;  // with the trailing separator ("C:\DADOS\"), or empty
  std::vector<std::vector<Child>> groups;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string_view folder = paths[i];
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
      folder.remove_suffix(1);
    const auto cut = folder.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? folder : folder.substr(cut + 1);
    // A name that is not written as it is on disk (a drive, "." or "..", letters outside
    // ASCII that change with the conversion of the code page) is looked up on its own.
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                         return static_cast<unsigned char>(c) < 0x80 && c != ':';
                       });
    if (!plain) {
      found[i] = VERDIR(paths[i]);
      continue;
    }
    const std::string_view parent = folder.substr(0, folder.size() - name.size());
    const auto [at, added] = group_of.try_emplace(parent, groups.size());
    if (added) {
      parents.push_back(parent);
      groups.emplace_back();
    }
    groups[at->second].push_back({name, i});
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const NameSet listed(groups[g].size() < kListFrom
                             ? std::vector<std::string>()
                             : sys::subfolder_names(parents[g].empty()
                                                        ? std::string()
                                                        : sys::to_native_path(parents[g])));
    // A name not listed as written (another case, a link, a parent not readable) is
    // looked up as VERDIR does.
    for (const Child& c : groups[g])
      found[c.index] = listed.contains(c.name) || VERDIR(paths[c.index]);
  }
  return found;
}

bool CONFER_DIR(std::string_view path) {
  if (VERDIR(path)) return true;
  // The status bar takes Windows text; the folder text is the screen's.
  MENS(0, cp1252("<Dir> ") + path_text(path) + cp1252(" não encontrado. Assumindo o padrão!"));
  return false;
}

bool ESPCIF(std::string_view folder) {
  const std::string entry = ALLTRIM(folder);
  if (entry.empty())
    AVISOSN(cp1252("Informe a pasta solicitada!"), AV_ERROR);
  else if (entry.size() < 2 || entry[1] != ':')
    AVISOSN(cp1252("Especifique o drive com ':' após a letra"), AV_ERROR);
  return true;  // the rule only warns; the entry is accepted
}

bool CRI_NDIR(std::string_view folder, std::string_view purpose) {
  const std::string path = BAR_FORA(ALLTRIM(folder));
  if (VERDIR(path)) return true;
  const Answer answer =
      AVISOSN(MessageText{cp1252("Pasta nova para ") + cp850_to_cp1252(purpose) + "?",
                          cp1252("Cria a nova pasta?")},
              AV_YESNO);
  if (answer == "N") return false;
  std::error_code ec;
  if (fs::create_directory(native_path(path), ec)) return true;
  // Level by level, from the first one after the drive root ("C:\"), each level that
  // exists already passed over; the last level is the whole path.
  const bool drive = path.size() >= 3 && path[1] == ':';
  for (std::size_t at = path.find_first_of("\\/", drive ? 3 : 1); at != std::string::npos;
       at = path.find_first_of("\\/", at + 1))
    if (!VERDIR(path.substr(0, at))) fs::create_directory(native_path(path.substr(0, at)), ec);
  fs::create_directory(native_path(path), ec);
  if (VERDIR(path)) return true;
  AVISOSN(cp1252("Problemas ao criar a pasta ") + path_text(path), AV_ERROR);
  return false;
}

bool VEJA_ARQ(int count, std::string_view folder, std::string_view kind, std::string_view suffix) {
  // The cash-book program's tables carry one digit, the year tables two.
  const std::string k = UPPER(kind);
  const int digits = (k == "ZUT" || k == "QVT") ? 1 : 2;
  for (int n = 1; n <= count; ++n) {
    const std::string name = sys::join_program(
        folder, std::string(kind) + STRZERO(n, digits) + std::string(suffix) + ".DBF");
    std::error_code ec;
    if (!fs::exists(native_path(name), ec)) {
      AVISOSN(MessageText{cp1252("Não encontrado o Arquivo ") + path_text(name),
                          cp1252("Entre na pasta indicada para criá-lo")},
              AV_ERROR);
      return true;
    }
  }
  return false;
}

double SIZE() { return 0; }

double SIZE(std::string_view folder, std::string_view mask) {
  auto [mask_folder, pattern] = split_mask(mask);
  const std::string list_in = mask_folder.empty() ? std::string(folder) : mask_folder;
  double total = 0;
  for (const auto& name : matching_files(list_in, pattern)) {
    std::error_code ec;
    const auto bytes = fs::file_size(native_path(sys::join_program(list_in, name)), ec);
    if (!ec) total += static_cast<double>(bytes);  // a file that cannot be read counts 0
  }
  return total;
}

int ARRAY_DIR(std::string_view mask, std::vector<std::string>& list) {
  std::fill(list.begin(), list.end(), std::string());
  auto [folder, pattern] = split_mask(mask);
  const auto names = matching_files(folder, pattern);
  const std::size_t n = std::min(names.size(), list.size());
  std::copy_n(names.begin(), n, list.begin());
  ARRAY_SORT(list);
  return 0;
}

int ARRAY_SORT(std::vector<std::string>& list) {
  std::sort(list.begin(), list.begin() + AFULL(list));
  return 0;
}

int AFULL(const std::vector<std::string>& list) {
  const auto first_empty = std::find(list.begin(), list.end(), std::string());
  return static_cast<int>(first_empty - list.begin());
}

int MAKEDIRALL(std::string_view path) {
  const std::string target = native_path(BAR_FORA(ALLTRIM(path)));
  // Every level in turn, from the first below the root: "/a", "/a/b", "/a/b/c".
  for (std::size_t at = 1; at <= target.size(); ++at) {
    if (at < target.size() && target[at] != '/') continue;
    const std::string level = target.substr(0, at);
    std::error_code ec;
    if (fs::is_directory(level, ec)) continue;
    if (!fs::create_directory(level, ec) && ec) {
      const int code = os_error_code(ec.value());
      return code > 0 ? code : ec.value();
    }
  }
  return 0;
}

}  // namespace kv
