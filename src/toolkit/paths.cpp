// Folder texts and the files of a folder (see paths.h).
#include "toolkit/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The subfolders a folder lists, as one block of text (each name followed by a zero byte)
// and where each name starts: a listing of thousands of folders costs a few allocations,
// none per entry. Links and entries of unknown kind whose own entry is not a folder are
// left out: such a name is looked up on its own (VERDIR), so a link is followed there.
struct Listing {
  std::string text;
  std::vector<std::uint32_t> starts;
  std::string_view name(std::size_t n) const { return std::string_view(text.data() + starts[n]); }
};

void list_subfolders(const std::string& folder, Listing& out) {
  out.text.clear();
  out.starts.clear();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  out.text.reserve(64 * 1024);
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_folder =
          ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    if (!is_folder) continue;
    out.starts.push_back(static_cast<std::uint32_t>(out.text.size()));
    out.text.append(name);
    out.text.push_back('\0');
  }
  ::closedir(dir);
}

// The names of a listing, for looking many names up: open addressing over the listed
// names, so a listing of thousands costs no node and no sort.
class NameSet {
 public:
  explicit NameSet(const Listing& listing) : listing_(listing) {
    std::size_t size = 16;
    while (size < 2 * listing.starts.size()) size *= 2;
    slots_.assign(size, kEmpty);
    for (std::size_t n = 0; n < listing.starts.size(); ++n) {
      std::size_t at = slot_of(listing.name(n));
      while (slots_[at] != kEmpty) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = static_cast<std::uint32_t>(n);
    }
  }
  bool contains(std::string_view name) const {
    for (std::size_t at = slot_of(name); slots_[at] != kEmpty; at = (at + 1) & (slots_.size() - 1))
      if (listing_.name(slots_[at]) == name) return true;
    return false;
  }

 private:
  static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
  std::size_t slot_of(std::string_view name) const {
    return std::hash<std::string_view>{}(name) & (slots_.size() - 1);
  }
  const Listing& listing_;
  std::vector<std::uint32_t> slots_;  // index into the listing, or kEmpty
};

// What a folder's own entry says about it. Its change times move whenever a name in it
// is added, removed or renamed, so while they (and its identity and link count) stand
// still, every subfolder it listed is still there.
struct FolderStamp {
  std::uint64_t device = 0, inode = 0, links = 0;
  std::int64_t modified_ns = 0, changed_ns = 0;
  bool operator==(const FolderStamp&) const = default;
};

bool stamp_of(const std::string& folder, FolderStamp& out) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.links = st.st_nlink;
  out.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  out.changed_ns =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return true;
}

std::int64_t wall_ns() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

constexpr std::uint64_t kFnvBasis = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
std::uint64_t fnv(std::uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) h = (h ^ c) * kFnvPrime;
  return h;
}

// The record of the last full check: for each listed parent, its Linux path and stamp,
// and the names looked for in it (their count and a hash of them, in order), all of which
// it listed as folders. A parent whose stamp and names are the ones recorded needs no
// listing. The record says only what held then; any doubt (no record, another layout,
// a torn write, another stamp or other names) makes the full check.
struct Recorded {
  std::string parent;
  FolderStamp stamp;
  std::uint64_t names_hash = 0, names = 0;
};

constexpr char kRecordMagic[8] = {'K', 'V', 'P', 'A', 'S', 'T', '1', '\n'};

void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
bool get_u64(std::string_view& in, std::uint64_t& v) {
  if (in.size() < 8) return false;
  v = 0;
  for (int i = 0; i < 8; ++i)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(8);
  return true;
}

std::vector<Recorded> read_record(const std::string& path) {
  std::vector<Recorded> out;
  if (path.empty()) return out;
  // Read only as a regular file (a FIFO at its name would never end the read): anything
  // else is no record, and the folders are checked in full.
  const sys::Result<std::string> bytes = sys::read_file(path, 64u << 20, sys::Links::refuse);
  if (!bytes) return out;
  std::string_view in(bytes.value());
  if (in.size() < 16 || in.substr(0, 8) != std::string_view(kRecordMagic, 8)) return out;
  std::string_view tail = in.substr(in.size() - 8);
  std::uint64_t sum = 0;
  if (!get_u64(tail, sum) || sum != fnv(kFnvBasis, in.substr(0, in.size() - 8))) return out;
  in = in.substr(8, in.size() - 16);
  std::uint64_t groups = 0;
  if (!get_u64(in, groups)) return out;
  for (std::uint64_t g = 0; g < groups; ++g) {
    Recorded r;
    std::uint64_t length = 0, mtime = 0, ctime = 0;
    if (!get_u64(in, length) || in.size() < length) return {};
    r.parent.assign(in.substr(0, length));
    in.remove_prefix(length);
    if (!get_u64(in, r.stamp.device) || !get_u64(in, r.stamp.inode) ||
        !get_u64(in, r.stamp.links) || !get_u64(in, mtime) || !get_u64(in, ctime) ||
        !get_u64(in, r.names_hash) || !get_u64(in, r.names))
      return {};
    r.stamp.modified_ns = static_cast<std::int64_t>(mtime);
    r.stamp.changed_ns = static_cast<std::int64_t>(ctime);
    out.push_back(std::move(r));
  }
  return out;
}

// Written over the old record in place (its folder, which may be one of the parents, gets
// no new name after the first time); a write cut short fails the checksum at the next
// start, which then makes the full check.
void write_record(const std::string& path, const std::vector<Recorded>& groups) {
  std::string out(kRecordMagic, 8);
  put_u64(out, groups.size());
  for (const Recorded& r : groups) {
    put_u64(out, r.parent.size());
    out += r.parent;
    for (std::uint64_t v : {r.stamp.device, r.stamp.inode, r.stamp.links,
                            static_cast<std::uint64_t>(r.stamp.modified_ns),
                            static_cast<std::uint64_t>(r.stamp.changed_ns), r.names_hash, r.names})
      put_u64(out, v);
  }
  put_u64(out, fnv(kFnvBasis, out));
  // Opened in place never through a link, and created, when missing, without following
  // one either: a link or anything but a file planted at the name is left as it is (its
  // target untouched), and the next start checks in full again, as with no record.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT)
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  const bool written = ::pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
  if (!written || ::ftruncate(fd, static_cast<off_t>(out.size())) != 0)
    // A record cut short is emptied so that it reads as none; if even that fails, the next
    // start finds it unreadable, checks in full again and writes it anew.
    static_cast<void>(::ftruncate(fd, 0));
  ::close(fd);
}

}  // namespace

// A change made within the granularity of a folder's clock (a tick of the system's coarse
// clock, two seconds on some shared drives) could leave its stamp as it was.
long long folder_settled_ns = 3'000'000'000;

std::vector<bool> VERDIR_ALL(const std::vector<std::string>& paths, const std::string& record) {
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
  const std::vector<Recorded> before = read_record(record);
  std::vector<Recorded> now;  // what this check can record
  Listing listing;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].size() < kListFrom) {
      for (const Child& c : groups[g]) found[c.index] = VERDIR(paths[c.index]);
      continue;
    }
    Recorded r;
    r.parent = parents[g].empty() ? std::string() : sys::to_native_path(parents[g]);
    r.names = groups[g].size();
    r.names_hash = kFnvBasis;
    for (const Child& c : groups[g])
      r.names_hash = fnv(fnv(r.names_hash, c.name), std::string_view("", 1));
    // The stamp is taken before the listing: a name changed after it moves the stamp
    // the next start finds.
    const bool stamped = stamp_of(r.parent, r.stamp);
    const bool same = stamped && std::any_of(before.begin(), before.end(), [&](const Recorded& b) {
                        return b.parent == r.parent && b.stamp == r.stamp && b.names == r.names &&
                               b.names_hash == r.names_hash;
                      });
    if (same) {
      for (const Child& c : groups[g]) found[c.index] = true;
      now.push_back(std::move(r));
      continue;
    }
    list_subfolders(r.parent, listing);
    const NameSet listed(listing);
    // A name not listed as written (another case, a link, a parent not readable) is
    // looked up as VERDIR does; the group is then not recorded.
    bool all_listed = true;
    for (const Child& c : groups[g]) {
      const bool in_listing = listed.contains(c.name);
      all_listed = all_listed && in_listing;
      found[c.index] = in_listing || VERDIR(paths[c.index]);
    }
    if (stamped && all_listed &&
        wall_ns() - std::max(r.stamp.modified_ns, r.stamp.changed_ns) > folder_settled_ns)
      now.push_back(std::move(r));
  }
  const bool unchanged =
      now.size() == before.size() &&
      std::equal(now.begin(), now.end(), before.begin(), [](const Recorded& a, const Recorded& b) {
        return a.parent == b.parent && a.stamp == b.stamp && a.names == b.names &&
               a.names_hash == b.names_hash;
      });
  if (!record.empty() && !unchanged) write_record(record, now);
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
