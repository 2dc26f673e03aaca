// File-system facts (network share or local disk, free space, machine and user names)
// and the file operations that must not leave half-written files behind.
#include "sys/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "rt/text.h"
#include "rt/unique.h"
#include "sys/path.h"

namespace kv::sys {
namespace {

// One known value of statfs's f_type. file_system_of takes the first row whose magic equals the
// 32-bit value it asks for, so a magic may stand in the table only once.
struct MagicRow {
  unsigned long magic;
  const char* type;
  bool network;
};

// Magic numbers of statfs: the shares an office may keep its data on, and the common
// local file systems for a readable type name.
constexpr MagicRow kMagics[] = {
    {0x6969, "nfs", true},        {0x517B, "smb", true},          {0xFF534D42, "cifs", true},
    {0xFE534D42, "smb2", true},   {0x01021997, "9p", true},       {0x00C36400, "ceph", true},
    {0x5346414F, "afs", true},    {0x6B414653, "afs", true},      {0x73757245, "coda", true},
    {0x564C, "ncp", true},        {0x7461636F, "ocfs2", true},    {0x01161970, "gfs2", true},
    {0x0BD00BD0, "lustre", true}, {0x20030528, "orangefs", true}, {0x786F4256, "vboxsf", true},
    {0xEF53, "ext4", false},      {0x58465342, "xfs", false},     {0x9123683E, "btrfs", false},
    {0x01021994, "tmpfs", false}, {0x794C7630, "overlay", false}, {0x2FC12FC1, "zfs", false},
    {0x4D44, "vfat", false},      {0x2011BAB0, "exfat", false},   {0x5346544E, "ntfs", false},
    {0xF2F52010, "f2fs", false},  {0x858458F6, "ramfs", false},   {0x73717368, "squashfs", false},
    {0x9660, "iso9660", false},
};
// The permission bits of a private scratch file (begin_in_place).
constexpr mode_t kOwnerOnly = 0600;

// All FUSE file systems share this one magic, whether they are local or reach another machine, so
// it has no row in kMagics: file_system_of goes on to the mount's type name instead.
constexpr unsigned long kFuseMagic = 0x65735546;

// FUSE file systems that reach another machine.
constexpr const char* kNetworkFuse[] = {
    "fuse.sshfs", "fuse.rclone",   "fuse.s3fs",      "fuse.gcsfuse", "fuse.curlftpfs",
    "fuse.davfs", "fuse.smbnetfs", "fuse.glusterfs", "fuse.cephfs",  "fuse.gvfsd-fuse",
};

// The cause of a failure in the user's language. Texts with accented letters go through cp1252,
// the plain ASCII ones need no conversion, and an errno without a case comes out as its number, 22
// as "erro 22".
std::string reason(int err) {
  switch (err) {
    case ENOENT: return cp1252("arquivo ou pasta não encontrado");
    case ENOTDIR: return cp1252("pasta não encontrada");
    case EACCES:
    case EPERM: return "acesso negado";
    case ENOSPC: return "disco cheio";
    case EDQUOT: return "cota de disco excedida";
    case EROFS: return cp1252("disco protegido contra gravação");
    case EISDIR: return cp1252("é uma pasta");
    case EEXIST: return cp1252("já existe um arquivo com esse nome");
    case EIO: return cp1252("erro de leitura ou gravação no disco");
    case EBUSY: return "em uso";
    case ENAMETOOLONG: return "nome longo demais";
    case ELOOP: return cp1252("é um link simbólico, recusado");
    case ENODEV: return cp1252("não é um arquivo comum");
    // A failure whose cause the system did not give is still a failed read or write.
    case 0: return cp1252("erro de leitura ou gravação no disco");
    default: return "erro " + std::to_string(err);
  }
}

// A Linux path (UTF-8) as a message box shows it.
std::string shown(const std::string& path) { return cp1252(path); }

// The code travels with the text, so a caller can put the same cause under its own heading, as
// copy_file does with a failure of begin or commit.
Failure failure(const std::string& what, int err) {
  return Failure{what + ": " + reason(err), err};
}

// The mount's type from /proc/self/mountinfo: the entry with the longest mount point
// that holds the path (a later mount over the same point wins).
std::string mount_type(const std::string& path) {
  // Links are resolved first because mountinfo gives real mount points. A path that cannot be
  // resolved gives plain "fuse", which is not in kNetworkFuse and so counts as local.
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return "fuse";
  const std::string target = resolved;
  std::ifstream in("/proc/self/mountinfo");
  std::string line, best_type = "fuse";
  std::size_t best_length = 0;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional...] - type source options
    std::size_t pos = 0;
    std::string fields[5];
    // Only the first five fields are split off, and the mount point is the last of them,
    // fields[4]. A short line leaves the remaining fields empty.
    for (int f = 0; f < 5 && pos != std::string::npos; ++f) {
      std::size_t end = line.find(' ', pos);
      fields[f] = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      pos = end == std::string::npos ? end : end + 1;
    }
    std::string mount_point;
    for (std::size_t i = 0; i < fields[4].size(); ++i) {
      // mountinfo writes a blank or a backslash in a path as a backslash and three octal digits:
      // "\040" becomes 32, a blank. The i += 3 here and the loop's own ++i together pass the four
      // characters.
      if (fields[4][i] == '\\' && i + 3 < fields[4].size()) {
        mount_point += static_cast<char>(std::stoi(fields[4].substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else {
        mount_point += fields[4][i];
      }
    }
    // The number of optional fields varies, so the type is found by the separator and not by
    // counting. Blanks inside the paths are escaped, so they cannot be taken for it.
    std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::size_t type_end = line.find(' ', dash + 3);
    std::string type = line.substr(
        dash + 3, type_end == std::string::npos ? std::string::npos : type_end - dash - 3);
    // A prefix counts only when it ends at a slash: "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
    // The root is tested apart, since its own slash is already the whole prefix.
    bool holds = mount_point == "/" || target == mount_point ||
                 (target.size() > mount_point.size() &&
                  target.compare(0, mount_point.size(), mount_point) == 0 &&
                  target[mount_point.size()] == '/');
    if (holds && mount_point.size() >= best_length) {
      best_length = mount_point.size();
      best_type = type;
    }
  }
  return best_type;
}

// "/d/a.txt" gives "/d", "/a.txt" gives "/" and a bare "a.txt" gives ".", so the result can be
// opened or joined in every case.
std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One write call may take fewer bytes than it was given, so the rest is offered again until
// nothing is left. On failure errno still holds the cause for the caller, and part of the data may
// already be in the file.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void sync_folder(const std::string& path) {
  // Failures are ignored here: the rename has already taken place, so commit cannot report the
  // file as not written. flush_folder is the variant that reports.
  int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string writing(const std::string& target) {
  return cp1252("Não foi possível gravar ") + shown(target);
}

std::string reading(const std::string& target) {
  return cp1252("Não foi possível ler ") + shown(target);
}

// Case folding shared with the path look-up: one UTF-8 character at a time.
std::size_t char_length(std::string_view text, std::size_t i) {
  // Bytes of the form 10xxxxxx continue a character, so "ã" (C3 A3) has length 2. Starting at 1
  // makes even a stray continuation byte count, which keeps glob moving forward.
  std::size_t n = 1;
  while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Matches the whole name, with "*" for any run and "?" for one character. With "*.dbf" on
// "a.b.dbf" the star first takes nothing, then "a", then "a.", then "a.b", after which the rest
// fits. Only the last star needs to be retried, because a longer run for an earlier one could not
// find anything the last cannot reach.
bool glob(std::string_view mask, std::string_view name) {
  // Iterative matcher with one back-tracking point for the last "*".
  std::size_t m = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // The step is a whole UTF-8 character, so "?" takes an accented letter as one and not as two
    // bytes.
    const std::size_t here = char_length(name, n);
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
      continue;
    }
    if (m < mask.size() && mask[m] == '?') {
      ++m;
      n += here;
      continue;
    }
    if (m < mask.size()) {
      const std::size_t len = char_length(mask, m);
      // One character is compared with one character, but upper and lower case may differ in byte
      // length, so mask and name each advance by their own length.
      if (names_equal_ignoring_case(mask.substr(m, len), name.substr(n, here))) {
        m += len;
        n += here;
        continue;
      }
    }
    // A mismatch, or the mask ran out: the last "*" takes one more character.
    if (star == std::string_view::npos) return false;
    m = star + 1;
    resume += char_length(name, resume);
    n = resume;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up and trailing stars have matched nothing; anything still left in the mask
  // means the name is too short for it.
  return m == mask.size();
}

}  // namespace

// The name lies in the target's own folder because a rename works only within one file system. For
// number 42, "/d/a.txt" gives ".a.txt.kv0000002a" in "/d"; the leading dot keeps it out of
// list_folder. The name is only a candidate: callers create it with O_EXCL and try another when it
// is taken.
std::string temporary_name_beside(const std::string& target) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(unique_number()));
  return join(folder_of(target), "." + name_of(target) + ".kv" + suffix);
}

// Takes over the descriptor. An empty temp goes with writing in place, and mode -1 means that
// commit leaves the permission bits as they are.
ReplacingFile::ReplacingFile(int fd, std::string temp, std::string target, int mode)
    : fd_(fd), temp_(std::move(temp)), target_(std::move(target)), mode_(mode) {}

// The source is left with descriptor -1, so its destructor finds nothing to abandon; otherwise it
// would close the file and delete the temporary one under the new owner.
ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_(std::move(other.temp_)),
      target_(std::move(other.target_)),
      mode_(other.mode_),
      write_error_(other.write_error_),
      data_forced_(other.data_forced_),
      in_place_(other.in_place_),
      written_(other.written_) {}

// Whatever this object was still writing is abandoned before it takes over the other's file.
// Without the self-test, assigning an object to itself would throw its own file away.
ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    abandon();
    fd_ = std::exchange(other.fd_, -1);
    temp_ = std::move(other.temp_);
    target_ = std::move(other.target_);
    mode_ = other.mode_;
    write_error_ = other.write_error_;
    data_forced_ = other.data_forced_;
    in_place_ = other.in_place_;
    written_ = other.written_;
  }
  return *this;
}

// A file that was never committed disappears here, which is how early returns such as those in
// copy_file clean up. After commit the descriptor is -1 and nothing is removed.
ReplacingFile::~ReplacingFile() { abandon(); }

// Creates a new file beside the target and leaves the target untouched until commit renames over
// it, so a reader finds either the old content or the new one, whole.
Result<ReplacingFile> ReplacingFile::begin(const std::string& target) {
  // What stands at the name now: a link is refused (the rename would not follow it, but
  // a planted link is for the office to see, not to be silently replaced), a folder
  // cannot be replaced, a file keeps its permission bits.
  int mode = -1;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return failure(writing(target), ELOOP);
    if (S_ISDIR(st.st_mode)) return failure(writing(target), EISDIR);
    // The old file's bits are kept for commit to apply. With no regular file at the name, mode
    // stays -1 and the new file has 0666 less the umask.
    if (S_ISREG(st.st_mode)) mode = static_cast<int>(st.st_mode & 07777);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = temporary_name_beside(target);
    // O_EXCL makes the open fail when the name exists, so no other writer's temporary file is ever
    // shared. Only that failure is worth another name; any other cause ends the attempts at once.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return ReplacingFile(fd, std::move(temp), target, mode);
    if (errno != EEXIST) return failure(writing(target), errno);
  }
  return failure(writing(target), EEXIST);
}

// Writes straight over an existing file, so its old content cannot be brought back: abandoning it
// or failing in commit deletes the target. When the file is missing or does not qualify, begin
// takes over with its rename, or with its refusal of links and folders.
Result<ReplacingFile> ReplacingFile::begin_in_place(const std::string& target) {
  // Never through a link (O_NOFOLLOW), never waiting on a FIFO (O_NONBLOCK); only a
  // regular file whose one name is this one is written over, made owner-only first (one
  // this user cannot change is replaced instead).
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        ((st.st_mode & 07777) == kOwnerOnly || ::fchmod(fd, kOwnerOnly) == 0)) {
      ReplacingFile file(fd, std::string(), target, -1);  // its bits set already
      file.in_place_ = true;
      return file;
    }
    ::close(fd);
  }
  Result<ReplacingFile> file = begin(target);
  if (file) file.value().set_mode(kOwnerOnly);
  return file;
}

// The first failure sticks: later writes return false without trying, and commit reports its
// cause. A caller may therefore ignore the result here as long as it checks commit.
bool ReplacingFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (write_error_ != 0) return false;
  // New bytes undo an earlier force_data, so commit flushes again; an empty write changes nothing
  // and keeps the flag.
  data_forced_ = data_forced_ && bytes.empty();
  // Zero in write_error_ means no failure, so a failed write that left no errno is recorded as
  // EIO.
  if (!write_all(fd_, bytes.data(), bytes.size())) write_error_ = errno ? errno : EIO;
  if (write_error_ == 0) written_ += bytes.size();
  return write_error_ == 0;
}

// Brings the data written so far to the disk before commit. A repeated call with no write in
// between costs nothing, and a failure sticks as one of write does.
bool ReplacingFile::force_data() {
  if (fd_ < 0 || write_error_ != 0) return false;
  if (!data_forced_ && ::fdatasync(fd_) != 0) {
    write_error_ = errno ? errno : EIO;
    return false;
  }
  data_forced_ = true;
  return true;
}

// The bits are remembered as well as applied. A failure to apply them here is ignored because
// commit sets them again and reports it.
void ReplacingFile::set_mode(unsigned mode) {
  mode_ = static_cast<int>(mode & 07777);
  // At once too: what is written from now on is never readable beyond these bits, not even
  // under the temporary name.
  if (fd_ >= 0) static_cast<void>(::fchmod(fd_, static_cast<mode_t>(mode_)));
}

// The order matters: bits, length and flush need the open descriptor, and the rename comes last so
// the target never names an unfinished file. Each step runs only if those before it succeeded,
// except the close, which always runs. The first error is the one reported. Afterwards the
// descriptor is -1, so a second commit fails with EBADF.
Status ReplacingFile::commit(Flush flush) {
  if (fd_ < 0) return failure(writing(target_), EBADF);
  int err = write_error_;
  if (err == 0 && mode_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) err = errno;
  // Written over in place: whatever the earlier content had past the new end goes (and
  // the new length is forced with the data when the data is).
  if (err == 0 && in_place_) {
    // With 100 old bytes and 40 written, the file is cut to 40; otherwise 60 bytes of the earlier
    // content would follow the new.
    if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) err = errno;
    data_forced_ = false;
  }
  // The content is forced before the rename: in the other order a power cut could leave the
  // target's name on a file whose data never reached the disk.
  if (err == 0 && flush == Flush::forced && ::fsync(fd_) != 0) err = errno;
  if (err == 0 && flush == Flush::data_first && !data_forced_ && ::fdatasync(fd_) != 0) err = errno;
  // Some file systems, network ones above all, report a failed write only on close, so its result
  // counts. The descriptor is gone even then and must not be closed again.
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (in_place_) {
    // The target itself holds the incomplete content here, so it is removed rather than left to be
    // read as whole.
    if (err != 0) {
      ::unlink(target_.c_str());
      return failure(writing(target_), err);
    }
    return {};
  }
  // A link planted at the name since begin() is replaced by the rename, never followed.
  if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp_.c_str());
    return failure(writing(target_), err);
  }
  // Only the forced flush pays for the folder too; with the others a power cut may bring back the
  // old file under the name.
  if (flush == Flush::forced) sync_folder(target_);
  return {};
}

// Names and renames belong to the folder, not to the files, so they become durable only by an
// fsync of the folder itself.
Status flush_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(writing(folder), errno);
  // The cause is taken before the close, which could overwrite errno.
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (err != 0) return failure(writing(folder), err);
  return {};
}

// Drops the unfinished file, and does nothing once the descriptor is gone, so it may be called
// more than once. For a file written in place it is the target that is deleted.
void ReplacingFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(in_place_ ? target_.c_str() : temp_.c_str());
}

// Tells whether a path lies on another machine: by the magic number where that is enough, and by
// the mount's type name for FUSE. The path must exist, since statfs asks about the object itself.
Result<FileSystemInfo> file_system_of(const std::string& path) {
  struct statfs st {};
  if (::statfs(path.c_str(), &st) != 0)
    return failure(cp1252("Não foi possível consultar ") + shown(path), errno);
  // f_type may be a signed type, and a magic with its top bit set, such as 0xFF534D42, could
  // arrive sign-extended; the mask makes it equal to the table's value.
  const auto magic = static_cast<unsigned long>(st.f_type) & 0xFFFFFFFFUL;
  if (magic == kFuseMagic) {
    FileSystemInfo info;
    info.type = mount_type(path);
    info.network = std::find(std::begin(kNetworkFuse), std::end(kNetworkFuse), info.type) !=
                   std::end(kNetworkFuse);
    return info;
  }
  for (const auto& row : kMagics) {
    if (row.magic == magic) return FileSystemInfo{row.network, row.type};
  }
  // An unknown file system counts as local and shows its number in hexadecimal as its type.
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%lx", magic);
  return FileSystemInfo{false, hex};
}

std::string machine_name() {
  // The zeroed buffer with its last byte held back keeps the name terminated even when gethostname
  // cuts a long one short.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// An empty HOME counts as not set. The user database is asked next, for the effective user, and
// the root folder is the last resort, so the result is never empty.
std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir)
    return pw->pw_dir;
  return "/";
}

Result<std::uint64_t> free_space(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0)
    return failure(cp1252("Não foi possível consultar ") + shown(path), errno);
  // f_bavail leaves out the blocks reserved for the superuser, so this is what an ordinary user
  // can still fill. Both factors are widened before multiplying: 1000 blocks of 4096 bytes give
  // 4096000.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

Result<DiskSpace> disk_space(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0)
    return failure(cp1252("Não foi possível consultar ") + shown(path), errno);
  const auto unit = static_cast<std::uint64_t>(st.f_frsize);
  // The block size is at least 1, so it can serve as a divisor even when the file system reports
  // 0.
  return DiskSpace{.free = static_cast<std::uint64_t>(st.f_bavail) * unit,
                   .total = static_cast<std::uint64_t>(st.f_blocks) * unit,
                   .block = std::max<std::uint64_t>(unit, 1)};
}

// Reads at most limit bytes: a longer file comes back cut at the limit without an error, and a
// limit of 0 gives an empty text once the file has opened and proved to be a regular one.
Result<std::string> read_file(const std::string& path, std::uint64_t limit, Links links) {
  // Opened without blocking, so a FIFO planted at the name does not wait for a writer;
  // its kind is then asked of the descriptor opened, not of the name.
  // O_NOCTTY: a terminal device planted there never becomes the program's.
  const int flags =
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return failure(reading(path), errno);
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = ENODEV;
  if (err != 0) {
    ::close(fd);
    return failure(reading(path), err);
  }
  std::string text;
  char block[65536];
  while (text.size() < limit) {
    // The last request shrinks to what the limit still allows: with a limit of 100000, a full
    // first block of 65536 leaves 34464 to ask for.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, limit - text.size()));
    const ssize_t n = ::read(fd, block, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int cause = errno;
      ::close(fd);
      return failure(reading(path), cause);
    }
    if (n == 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// Copies through a ReplacingFile, so a failure on the way leaves the destination as it was. The
// copy takes over the source's permission bits and times.
Status copy_file(const std::string& from, const std::string& to) {
  const std::string what = cp1252("Não foi possível copiar ") + shown(from) + " para " + shown(to);
  // Without blocking on a FIFO at the source, which is refused with any other non-file.
  int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return failure(what, errno);
  struct stat st {};
  const bool looked = ::fstat(in, &st) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    // When fstat itself failed its errno is the cause; otherwise the kind of object decides
    // between "is a folder" and "not a regular file".
    const int err = !looked ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    ::close(in);
    return failure(what, err);
  }
  auto begun = ReplacingFile::begin(to);
  if (!begun) {
    ::close(in);
    return Failure{what + ": " + reason(begun.failure().code), begun.failure().code};
  }
  ReplacingFile out = std::move(begun).value();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(in);
      return failure(what, err);
    }
    if (!out.write(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      int err = errno;
      ::close(in);
      return failure(what, err);
    }
  }
  ::close(in);
  // These bits replace the ones begin took from an existing destination.
  out.set_mode(st.st_mode & 07777);
  // Set after the last write, because writing would move the modification time again; the chmod
  // and rename in commit leave it alone. A failure here is ignored: the content counts, not its
  // times.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.descriptor(), times);
  if (Status done = out.commit(); !done)
    return Failure{what + ": " + reason(done.failure().code), done.failure().code};
  return {};
}

// The result of write can be dropped because commit repeats its error and removes the temporary
// file.
Status write_file_atomic(const std::string& path, std::string_view bytes) {
  auto begun = ReplacingFile::begin(path);
  if (!begun) return begun.failure();
  ReplacingFile out = std::move(begun).value();
  out.write(bytes);
  return out.commit();
}

// Rewrites the whole file, old content plus the new bytes, so a reader never meets half an
// addition; the cost grows with the file. A file larger than restart_above starts over with the
// new bytes alone, while one of exactly that size is still kept.
Status append_file_atomic(const std::string& path, std::string_view bytes,
                          std::uint64_t restart_above, ReplacingFile::Flush flush) {
  std::string content;
  const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // A missing file is simply an empty beginning; any other cause, a link at the name included,
  // ends the call before anything is written.
  if (in < 0 && errno != ENOENT) return failure(writing(path), errno);
  if (in >= 0) {
    struct stat st {};
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) <= restart_above) {
      char buffer[65536];
      for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(in);
  }
  content.append(bytes);
  auto begun = ReplacingFile::begin(path);
  if (!begun) return begun.failure();
  ReplacingFile out = std::move(begun).value();
  out.write(content);
  return out.commit(flush);
}

// Writes directly to the end instead of replacing the file, so its cost does not grow with the
// log, but a failure may leave part of the bytes there. O_APPEND positions each write at the
// current end, even when another process has added to the file meanwhile.
Status append_to_log(const std::string& path, std::string_view bytes) {
  // O_NONBLOCK: a FIFO at the name is refused at once (no reader) instead of waiting.
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  // ENXIO is what open gives for a FIFO without a reader, so it is reported as not being a regular
  // file. A FIFO that has a reader does open, and is caught by the fstat below.
  if (fd < 0) return failure(writing(path), errno == ENXIO ? ENODEV : errno);
  struct stat st {};
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : ENODEV;
  if (err == 0 && !write_all(fd, bytes.data(), bytes.size())) err = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return failure(writing(path), err);
  return {};
}

// An empty mask takes every name as well. "*.*" is handled apart because glob would ask for a real
// dot and miss a name such as "README".
bool mask_matches(std::string_view mask, std::string_view name) {
  // As on Windows, "*.*" takes every name, with or without an extension.
  if (mask.empty() || mask == "*.*") return true;
  return glob(mask, name);
}

// Gives bare names without the folder, and leaves out subfolders and names that start with a dot,
// among them the temporary files of ReplacingFile.
Result<std::vector<std::string>> list_folder(const std::string& folder, std::string_view mask) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return failure(cp1252("Não foi possível ler a pasta ") + shown(folder), errno);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || !mask_matches(mask, name)) continue;
    struct stat st {};
    // stat follows links, so a link to a file is listed, while a broken link or one to a folder is
    // not. An entry deleted since readdir is skipped too.
    if (::stat(join(folder, name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  // readdir has no defined order. This one goes by bytes, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// Unlike list_folder, this keeps hidden names, does not sort, and gives an empty list for a folder
// that cannot be opened, just as for one without subfolders.
std::vector<std::string> subfolder_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    // The entry type saves a stat for most names. A link needs one to see what it points to, and
    // some file systems give no type at all.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_folder = ::stat(join(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (is_folder) names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Tries by really creating an empty file and deleting it, since permission bits alone do not show
// a read-only mount or a share's own rules. It says nothing about free space.
Status check_folder_writable(const std::string& folder) {
  const std::string probe = join(folder, ".kvgrava");
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    const std::string name = temporary_name_beside(probe);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(name.c_str());
      return {};
    }
    err = errno;
  }
  return failure(cp1252("A pasta ") + shown(folder) + cp1252(" não pode ser gravada"), err);
}

// Creates each missing level from the top down: "/a/b" makes "/a", then "/a/b". The search starts
// after the first character, which passes over a leading slash. Levels already made stay when a
// later one fails.
Status make_folders(const std::string& path) {
  if (path.empty()) return failure(cp1252("Não foi possível criar a pasta"), ENOENT);
  std::size_t pos = 0;
  for (;;) {
    pos = path.find('/', pos + 1);
    std::string level = path.substr(0, pos);
    while (level.size() > 1 && level.back() == '/') level.pop_back();
    if (!level.empty() && level != "/") {
      struct stat st {};
      // Creating first and looking afterwards means another process making the same level in
      // between is no failure. An existing name is accepted only if it is a folder or a link to
      // one.
      if (::mkdir(level.c_str(), 0777) != 0) {
        int err = errno;
        if (err != EEXIST) return failure("Problemas ao criar a pasta " + shown(level), err);
        if (::stat(level.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
          return failure("Problemas ao criar a pasta " + shown(level), ENOTDIR);
      }
    }
    if (pos == std::string::npos) break;
  }
  return {};
}

}  // namespace kv::sys
