// System calls behind the table engine's files: pread/pwrite loops, reads copied from a
// shared mapping (a fault in the copy caught and the read made by pread), fsync, OFD locks,
// looks at a file that ask for the fields wanted only (never its times), rename with a
// folder flush, and the case-insensitive name lookup that lets names written in upper
// case by the system open files stored in lower case.
#include "dbf/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "rt/text.h"
#include "rt/unique.h"

namespace kv::dbf::detail {

namespace {
// Asks the system for the fields given only (of the open file, or of the path). Never for
// the times: a look at a file's times makes the system stamp the next write of it with a
// fresh fine-grained time, an update of its inode at every write that follows such a look.
bool look_up(int fd, const char* path, unsigned mask, struct statx& out) {
  const int flags = path ? 0 : AT_EMPTY_PATH;
  return ::statx(path ? AT_FDCWD : fd, path ? path : "", flags, mask, &out) == 0 &&
         (out.stx_mask & mask) == mask;
}
}  // namespace

File::~File() { close(); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    unsynced_ = other.unsynced_;
    mapped_reads_ = std::exchange(other.mapped_reads_, false);
    stores_wished_ = std::exchange(other.stores_wished_, false);
    map_stores_ = std::exchange(other.map_stores_, false);
    unstamped_ = std::exchange(other.unstamped_, false);
    map_ = std::exchange(other.map_, nullptr);
    map_length_ = std::exchange(other.map_length_, 0);
    map_valid_ = std::exchange(other.map_valid_, 0);
    small_size_ = std::exchange(other.small_size_, 0);
    id_ = std::exchange(other.id_, FileId{});
    last_error_ = std::exchange(other.last_error_, 0);
    run_end_ = std::exchange(other.run_end_, 0);
    run_bytes_ = std::exchange(other.run_bytes_, 0);
    ahead_ = std::move(other.ahead_);
  }
  return *this;
}

namespace {
// A copy from a mapping faults (SIGBUS) where a read would fail: a share that went away,
// a disk error, a file cut short by another program. The fault ends the copy and the
// caller reads again by a system call, which reports the error as any read does.
// Volatile: the compiler knows memcpy never reads it and would drop the store before.
thread_local sigjmp_buf* volatile copy_fault = nullptr;
struct sigaction previous_bus {};

void on_bus(int signal_number, siginfo_t* info, void* context) {
  if (copy_fault) siglongjmp(*copy_fault, 1);
  if ((previous_bus.sa_flags & SA_SIGINFO) && previous_bus.sa_sigaction) {
    previous_bus.sa_sigaction(signal_number, info, context);
  } else if (previous_bus.sa_handler != SIG_DFL && previous_bus.sa_handler != SIG_IGN) {
    previous_bus.sa_handler(signal_number);
  } else {
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
  }
}

void catch_copy_faults() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus;
    // Not deferred: the jump out of the handler leaves the signal unblocked without
    // restoring a saved mask (a system call at every copy).
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previous_bus);
  });
}

bool guarded_copy(void* to, const void* from, std::size_t size) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    copy_fault = nullptr;
    return false;
  }
  copy_fault = &jump;
  std::memcpy(to, from, size);
  // Nor may the copy move past the store that ends the guard.
  asm volatile("" ::: "memory");
  copy_fault = nullptr;
  return true;
}

// Reads one byte of each page of [from, from + size): each read of a page not mapped yet
// makes the system map it and those around it, as a copy would. False when one faults
// (the file cut short by another program), caught as a copy's fault is.
bool guarded_touch(const std::uint8_t* from, std::size_t size, std::size_t page) {
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    copy_fault = nullptr;
    return false;
  }
  copy_fault = &jump;
  for (std::size_t at = 0; at < size; at += page)
    // The read is the point: it brings the page in, or jumps out above when it cannot.
    static_cast<void>(*static_cast<const volatile std::uint8_t*>(from + at));
  asm volatile("" ::: "memory");
  copy_fault = nullptr;
  return true;
}
}  // namespace

// The pages ahead of a walk in file order, mapped by a thread of their own: a copy from
// the mapping that meets a page not yet mapped waits while the system maps it (and the 15
// pages around it), which costs a walk of a large table about as much as its copies. The
// thread reads a byte of each page of the next megabytes (guarded as the copies are: a
// file cut short by another program ends the thread, and the reader meets the fault as
// before) and keeps at most kAheadBytes ahead of the reader, so a walk that stops soon
// does not map the whole file. It only maps pages: every row is still copied by the
// reader, from the file's cached pages as they are when it reaches them. It ends, joined,
// when the mapping goes (unmap, close). (MADV_POPULATE_READ on this thread maps the same
// pages more slowly: the system takes and lets go each page one by one.)
class MapAhead {
 public:
  static constexpr std::uint64_t kAheadBytes = 16u << 20;
  static constexpr std::uint64_t kStepBytes = 1u << 20;

  MapAhead(const std::uint8_t* base, std::uint64_t end, std::uint64_t from)
      : base_(base), end_(end), reader_(from), done_(page_below(from)) {
    // The thread takes no signal sent to the program, whose handlers run on its own
    // thread; the fault of one of its reads still comes to it, to the fault guard.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      finished_ = true;  // no thread to be had: the reader maps its own pages
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~MapAhead() {
    stop_.store(true);
    wake();
    if (thread_.joinable()) thread_.join();
  }
  MapAhead(const MapAhead&) = delete;
  MapAhead& operator=(const MapAhead&) = delete;

  // The reader has read up to `offset`; the file holds `end` bytes as last looked at.
  void reached(std::uint64_t offset, std::uint64_t end) {
    reader_.store(offset, std::memory_order_relaxed);
    end_.store(end, std::memory_order_relaxed);
    if (done_.load(std::memory_order_relaxed) < offset + kAheadBytes / 2) wake();
  }
  bool finished() const { return finished_.load(std::memory_order_relaxed); }

 private:
  static std::uint64_t page_below(std::uint64_t offset) {
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return offset / page * page;
  }
  void wake() {
    wakes_.fetch_add(1, std::memory_order_release);
    wakes_.notify_one();
  }
  void run() {
    for (;;) {
      // The stop is looked at after the wake count is taken: a stop asked after that
      // look moves the count, so the wait below returns at once.
      const std::uint32_t seen = wakes_.load(std::memory_order_acquire);
      if (stop_.load()) return;
      const std::uint64_t reader = reader_.load(std::memory_order_relaxed);
      const std::uint64_t end = end_.load(std::memory_order_relaxed);
      std::uint64_t done = done_.load(std::memory_order_relaxed);
      // A reader that jumped past the pages mapped, or back well before them, is followed
      // from where it is now.
      if (done < reader || done > reader + 2 * kAheadBytes) done = page_below(reader);
      const std::uint64_t target = std::min(end, reader + kAheadBytes);
      if (done >= target) {
        done_.store(done, std::memory_order_relaxed);
        wakes_.wait(seen, std::memory_order_acquire);
        continue;
      }
      const std::uint64_t bytes = std::min(kStepBytes, target - done);
      if (!guarded_touch(base_ + done, bytes, page_)) {
        finished_.store(true);
        return;
      }
      done_.store(done + bytes, std::memory_order_relaxed);
    }
  }

  const std::size_t page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::uint8_t* base_;
  std::atomic<std::uint64_t> end_;
  std::atomic<std::uint64_t> reader_;
  std::atomic<std::uint64_t> done_;
  std::atomic<std::uint32_t> wakes_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

void File::StopAhead::operator()(MapAhead* ahead) const { delete ahead; }

namespace {
// A run of reads in file order longer than this gets its pages mapped ahead.
constexpr std::uint64_t kRunBeforeAhead = 1u << 20;
}  // namespace

void File::follow_run(std::uint64_t offset, std::size_t size) const {
  if (offset != run_end_) run_bytes_ = 0;
  run_end_ = offset + size;
  run_bytes_ += size;
  if (run_bytes_ < kRunBeforeAhead) return;
  if (!ahead_) ahead_.reset(new MapAhead(map_, map_valid_, run_end_));
  if (!ahead_->finished()) ahead_->reached(run_end_, map_valid_);
}

void File::map_reads() {
  if (fd_ < 0) return;
  catch_copy_faults();
  mapped_reads_ = true;
}

void File::map_writes() {
  if (fd_ < 0) return;
  map_reads();
  stores_wished_ = true;
}

void File::unmap() const {
  ahead_.reset();  // the thread mapping pages ahead ends before the mapping goes
  run_bytes_ = 0;
  small_size_ = 0;
  if (map_) ::munmap(const_cast<std::uint8_t*>(map_), map_length_);
  map_ = nullptr;
  map_length_ = 0;
  map_valid_ = 0;
  map_stores_ = false;
}

bool File::map_through(std::uint64_t end) const {
  if (end <= map_valid_) return true;
  // A small file is read by system calls up to the size it had at the last look: mapping
  // it, its first faults and its unmapping at the close cost more than all the reads a
  // small table gets, as a declaration's working copies and their bags are. A read past
  // that size looks again, and maps the file once it has grown past kMapAtLeast.
  if (!map_ && end <= small_size_) return false;
  struct statx st {};
  if (!look_up(fd_, nullptr, STATX_SIZE, st) || st.stx_size < end) return false;
  const std::uint64_t bytes = st.stx_size;
  if (!map_ && bytes < kMapAtLeast) {
    small_size_ = bytes;
    return false;
  }
  if (bytes > map_length_) {
    // Room for growth, so a table that grows is not mapped again at every few rows.
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t length = (bytes + bytes / 4 + (1u << 20) + page - 1) / page * page;
    unmap();
    const bool stores = may_store();
    void* at =
        ::mmap(nullptr, length, stores ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
    if (at == MAP_FAILED) {
      mapped_reads_ = false;  // a file the system cannot map is read by system calls
      return false;
    }
    map_ = static_cast<const std::uint8_t*>(at);
    map_length_ = length;
    map_stores_ = stores;
  }
  map_valid_ = bytes;
  return true;
}

File File::open_existing(const std::string& path, bool& read_only, int& errno_out,
                         bool kind_checked) {
  read_only = false;
  // A folder, FIFO or device is refused before it is opened (opening a FIFO for reading
  // would wait for a writer).
  if (const FileKind kind = kind_checked ? FileKind::regular : file_kind(path);
      kind != FileKind::regular && kind != FileKind::missing) {
    errno_out = kind_errno(kind);
    return File();
  }
  // A symbolic link is never followed: anyone who may write the shared folder could point
  // one at a file of another's and have the engine write over it.
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    read_only = fd >= 0;
  }
  errno_out = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct statx st {};
    if (look_up(fd, nullptr, STATX_TYPE, st) && !S_ISREG(st.stx_mode)) {
      ::close(fd);
      errno_out = S_ISDIR(st.stx_mode) ? EISDIR : kNotRegular;
      return File();
    }
  }
  return File(fd);
}

File File::create(const std::string& path, int& errno_out, bool only_new) {
  if (const FileKind kind = file_kind(path);
      kind != FileKind::regular && kind != FileKind::missing) {
    errno_out = kind_errno(kind);
    return File();
  }
  int fd = ::open(path.c_str(),
                  O_RDWR | O_CREAT | (only_new ? O_EXCL : O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, 0666);
  errno_out = fd < 0 ? errno : 0;
  if (struct statx st{}; fd >= 0 && look_up(fd, nullptr, STATX_TYPE, st) && !S_ISREG(st.stx_mode)) {
    ::close(fd);
    errno_out = kNotRegular;
    return File();
  }
  return File(fd);
}

void File::close() {
  if (fd_ >= 0) stamp_stores();
  unmap();
  mapped_reads_ = stores_wished_ = false;
  id_ = {};
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::int64_t File::read_at(void* data, std::size_t size, std::uint64_t offset) const {
  if (mapped_reads_ && size > 0 && map_through(offset + size)) {
    if (guarded_copy(data, map_ + offset, size)) {
      follow_run(offset, size);
      return static_cast<std::int64_t>(size);
    }
    unmap();
    mapped_reads_ = false;
  }
  return read_unmapped(data, size, offset);
}

std::int64_t File::read_unmapped(void* data, std::size_t size, std::uint64_t offset) const {
  auto* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      last_error_ = errno;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

bool File::write_at(const void* data, std::size_t size, std::uint64_t offset) {
  unsynced_ = true;
  // A small file this program makes grow is looked at again at the next read, so it is
  // mapped once it is large enough: reads within the size last seen (a header's) would
  // otherwise never look again.
  if (!map_ && offset + size > small_size_) small_size_ = 0;
  if (map_stores_ && size > 0 && offset + size <= map_valid_) {
    if (guarded_copy(const_cast<std::uint8_t*>(map_) + offset, data, size)) {
      unstamped_ = true;
      return true;
    }
    // The file was cut short under the mapping: the write is made by a system call,
    // which reports what keeps it from the file.
    unmap();
    mapped_reads_ = stores_wished_ = false;
  }
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that writes nothing without a reason is a full disk as well.
      if (n == 0) errno = ENOSPC;
      last_error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The file now holds these bytes: reads and stores within the mapping's room reach them
  // without looking at its size again.
  if (map_ && offset + size > map_valid_ && offset + size <= map_length_)
    map_valid_ = offset + size;
  return true;
}

std::int64_t File::size() const {
  struct statx st {};
  if (!look_up(fd_, nullptr, STATX_SIZE, st)) {
    last_error_ = errno;
    return -1;
  }
  return static_cast<std::int64_t>(st.stx_size);
}

bool File::truncate(std::uint64_t size) {
  unsynced_ = true;
  map_valid_ = std::min<std::uint64_t>(map_valid_, size);
  if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) return true;
  last_error_ = errno;
  return false;
}

bool File::sync() {
  if (!unsynced_) return true;
  if (::fdatasync(fd_) != 0) {
    last_error_ = errno;
    return false;
  }
  unsynced_ = false;
  return true;
}

void File::start_writeback() const {
  if (unsynced_) static_cast<void>(::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE));
}

namespace {
bool set_lock(int fd, int command, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for OFD locks
  for (;;) {
    if (::fcntl(fd, command, &fl) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}
}  // namespace

bool File::try_lock(std::uint64_t offset, std::uint64_t length, bool write) {
  return set_lock(fd_, F_OFD_SETLK, write ? F_WRLCK : F_RDLCK, offset, length);
}

bool File::wait_lock(std::uint64_t offset, std::uint64_t length, bool write) {
  return set_lock(fd_, F_OFD_SETLKW, write ? F_WRLCK : F_RDLCK, offset, length);
}

void File::unlock(std::uint64_t offset, std::uint64_t length) {
  set_lock(fd_, F_OFD_SETLK, F_UNLCK, offset, length);
}

bool File::written_elsewhere(std::uint64_t offset, std::uint64_t length) const {
  struct flock fl {};
  fl.l_type = F_RDLCK;  // conflicts with write locks only
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  return ::fcntl(fd_, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

namespace {
constexpr unsigned long kF2fs = 0xF2F52010UL;
// The file system's type of an open file when it is a disk file system of this machine
// (ext2 to ext4, XFS, Btrfs, tmpfs, F2FS), else 0.
unsigned long local_file_system(int fd) {
  struct statfs st {};
  if (fd < 0 || ::fstatfs(fd, &st) != 0) return 0;
  switch (const unsigned long type = static_cast<unsigned long>(st.f_type) & 0xFFFFFFFFUL) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
    case 0x01021994UL:  // tmpfs
    case kF2fs: return type;
    default: return 0;
  }
}
}  // namespace

bool File::on_local_disk() const { return local_file_system(fd_) != 0; }

// Stores go into the mapping only of a file opened for writing on a disk of this machine:
// on a shared drive the system may keep a store in this machine's cache after the lock
// that publishes it is let go, where a system call's write has gone to the server.
bool File::may_store() const {
  if (!stores_wished_) return false;
  const int flags = ::fcntl(fd_, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDWR && local_file_system(fd_) != 0;
}

void File::stamp_stores() const {
  if (!unstamped_) return;
  unstamped_ = false;
  // The stamp only makes up for stores that do not move the change time; a refused one is set
  // by the next write through the system.
  static_cast<void>(::futimens(fd_, nullptr));
}

bool File::change_times_fine() const {
  static const bool kernel = [] {
    struct utsname u {};
    int major = 0, minor = 0;
    return ::uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
           (major > 6 || (major == 6 && minor >= 13));
  }();
  if (!kernel) return false;
  const unsigned long type = local_file_system(fd_);
  return type != 0 && type != kF2fs;
}

bool File::same_file_as(const std::string& path) const {
  FileId mine, named;
  return id(mine) && file_id(path, named) && mine == named;
}

namespace {
FileId id_of(const struct statx& st) {
  return {(static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor, st.stx_ino};
}
}  // namespace

bool File::id(FileId& out) const {
  // An open file keeps its device and inode: asked once.
  if (id_.inode != 0) {
    out = id_;
    return true;
  }
  struct statx st {};
  if (!look_up(fd_, nullptr, STATX_INO, st)) return false;
  out = id_ = id_of(st);
  return true;
}

bool File::id(FileId& out, FileState& state) const {
  stamp_stores();
  struct statx st {};
  if (!look_up(fd_, nullptr, STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, st)) return false;
  const auto ns = [](const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  out = id_ = id_of(st);
  state = {st.stx_size, ns(st.stx_mtime), ns(st.stx_ctime)};
  return true;
}

bool file_id(const std::string& path, FileId& out) {
  struct statx st {};
  if (!look_up(-1, path.c_str(), STATX_INO, st)) return false;
  out = id_of(st);
  return true;
}

std::string resolve_case_with_id(const std::string& path, FileId& out, bool& found) {
  struct statx st {};
  if (look_up(-1, path.c_str(), STATX_TYPE | STATX_INO, st) && S_ISREG(st.stx_mode)) {
    out = id_of(st);
    found = true;
    return path;
  }
  std::string resolved = resolve_case(path);
  found = file_id(resolved, out);
  return resolved;
}

bool folder_stamp(const std::string& folder, FolderStamp& out) {
  struct statx st {};
  const unsigned mask = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_MTIME | STATX_CTIME;
  if (!look_up(-1, folder.c_str(), mask, st) || !S_ISDIR(st.stx_mode)) return false;
  const auto ns = [](const struct statx_timestamp& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  const FileId id = id_of(st);
  out = {id.device, id.inode, st.stx_nlink, ns(st.stx_mtime), ns(st.stx_ctime)};
  return true;
}

bool file_exists(const std::string& path) {
  struct statx st {};
  return look_up(-1, path.c_str(), STATX_TYPE, st) && S_ISREG(st.stx_mode);
}

// "/" for a name at the root.
std::string folder_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string(1, '.');
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string resolve_case(const std::string& path) {
  if (file_exists(path)) return path;
  auto slash = path.find_last_of('/');
  std::string folder = folder_of(path);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return path;
  std::string result = path;
  while (dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      result =
          (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + entry->d_name;
      if (file_exists(result)) break;
      result = path;
    }
  }
  ::closedir(dir);
  return result;
}

bool replace_file(const std::string& from, const std::string& to, int& errno_out) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    errno_out = errno;
    return false;
  }
  // The new name is on disk only once the folder is: a rename reported done survives a
  // power cut.
  std::string folder = folder_of(to);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    errno_out = errno;
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  errno_out = 0;
  return true;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

File create_beside(const std::string& path, std::string& temp_path, int& errno_out) {
  auto slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%d_%08x", static_cast<int>(::getpid()),
                  static_cast<unsigned>(unique_number()));
    temp_path = folder + ".kvtmp" + suffix;
    int fd = ::open(temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      errno_out = 0;
      return File(fd);
    }
    if (errno != EEXIST) break;
  }
  errno_out = errno;
  temp_path.clear();
  return File();
}

std::string system_message(int errno_value) {
  switch (errno_value) {
    case ENOENT: return cp850("arquivo não encontrado");
    case EACCES:
    case EPERM: return cp850("sem permissão de acesso");
    case EISDIR: return cp850("é uma pasta");
    case kNotRegular: return cp850("não é um arquivo comum");
    case ENOSPC:
    case EDQUOT: return cp850("disco cheio");
    case EFBIG: return cp850("arquivo maior que o permitido");
    case EROFS: return cp850("disco protegido contra gravação");
    case EIO: return cp850("erro de leitura ou gravação no disco");
    case ELOOP: return cp850("é um link simbólico, recusado");
    // A failure whose cause the system did not give is still a failed read or write.
    case 0: return cp850("erro de leitura ou gravação no disco");
    default: return std::strerror(errno_value);
  }
}

FileKind file_kind(const std::string& path) {
  struct statx st {};
  if (!look_up(-1, path.c_str(), STATX_TYPE, st)) return FileKind::missing;
  if (S_ISREG(st.stx_mode)) return FileKind::regular;
  if (S_ISDIR(st.stx_mode)) return FileKind::folder;
  return FileKind::other;
}

int kind_errno(FileKind kind) {
  switch (kind) {
    case FileKind::missing: return ENOENT;
    case FileKind::folder: return EISDIR;
    case FileKind::other: return kNotRegular;
    case FileKind::regular: return 0;
  }
  return 0;
}

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t wall_ns() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace kv::dbf::detail
