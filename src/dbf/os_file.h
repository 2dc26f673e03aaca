// Thin layer over the system's file calls for the table engine: positioned reads (by a
// system call or from a shared mapping of the file) and writes that finish or fail, file size, flush to disk, open-file-description byte-range
// locks (shared between processes and machines on a network share), atomic replacement
// and case-insensitive lookup of file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kv::dbf::detail {

// Device and inode: what a path names, to tell whether it still names an open file.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// What a folder's own entry says about it: identity, link count and change times. The
// change times move whenever a name in the folder is added, removed or renamed (a file
// deleted, or another one renamed over it), so while they stand still every name in it
// still names the file it named.
struct FolderStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FolderStamp&) const = default;
};

// What a file's own entry says of its content: size and change times. Every write moves
// the change time; where change_times_fine(), to one no look has seen yet, so while they
// stand still the file holds what it held at the look. (Writes stored into a mapping,
// map_writes, move it by the next look of the file that stored them: see there.)
struct FileState {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileState&) const = default;
};

class File;
class MapAhead;
File create_beside(const std::string& path, std::string& temp_path, int& errno_out);

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept { *this = std::move(other); }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens for reading and writing, falling back to read-only when the file may not be
  // written. errno_out: the system's error number on failure. kind_checked: the caller
  // has just found a regular file at the path (file_kind), so it is not looked at again
  // before the opening (the opened file's own kind is checked in any case).
  static File open_existing(const std::string& path, bool& read_only, int& errno_out,
                            bool kind_checked = false);
  // Creates (or truncates) a file for writing; only_new: fails (EEXIST) when it exists.
  static File create(const std::string& path, int& errno_out, bool only_new = false);

  bool is_open() const { return fd_ >= 0; }
  void close();

  // Bytes read (less than size only at the end of the file), -1 on error.
  std::int64_t read_at(void* data, std::size_t size, std::uint64_t offset) const;
  // From now on reads are copied from a shared mapping of the file instead of a system
  // call each: the mapping shows the same cached pages a read would (every write of any
  // process included), so nothing read goes stale. Only bytes the file held at the last
  // look at its size are copied; a read past them looks again (the file grew) or is made
  // by a system call, and a read the system cannot serve (a share gone away) turns the
  // mapping off and is made again by a system call, which reports the error.
  void map_reads();
  // map_reads, and from then on writes within the bytes the mapping covers are stored
  // into it instead of a system call each, on a disk of this machine and when the file
  // was opened for writing (elsewhere writes stay system calls). Every process sees a
  // store at once, as it would a write; a flush (sync) forces stores as it forces writes.
  // What differs is the file's times: the system moves them at the first store into a
  // page since the page last went to the disk, not at every store, so this file moves them
  // itself at its next look at its state (id with FileState) and at its close. A store
  // the system cannot make (the file cut short by another program) is made again by a
  // system call, which reports the error, and the mapping is given up.
  void map_writes();
  // A file smaller than this is not mapped: its reads are system calls (see map_through).
  static constexpr std::uint64_t kMapAtLeast = 64u << 10;
  // A run of reads through the mapping each starting where the last one ended (a walk in
  // file order) gets the pages ahead of it mapped by a helper thread (MapAhead), so the
  // copies of the walk do not wait on the faults that map the file's cached pages: what is
  // read is still copied from the mapping as the file holds it when it is reached.
  // Whether reads are copied from the mapping (map_reads, and no read has turned it off).
  bool reads_mapped() const { return mapped_reads_; }
  // The same read by a system call, past the mapping (a read from it that looks wrong to
  // the caller is made again so).
  std::int64_t read_unmapped(void* data, std::size_t size, std::uint64_t offset) const;
  [[nodiscard]] bool write_at(const void* data, std::size_t size, std::uint64_t offset);
  std::int64_t size() const;  // -1 on error
  [[nodiscard]] bool truncate(std::uint64_t size);
  // Forces what this descriptor wrote to the disk; nothing to do (and no flush) when it
  // wrote nothing since its last sync. A file just opened counts as written: others may
  // have left changes of theirs unforced.
  [[nodiscard]] bool sync();
  // Asks the system to start writing what this descriptor wrote since its last sync,
  // without waiting (the sync that follows finds it under way); nothing when it wrote
  // nothing. Only a hint: the sync reports a failure.
  void start_writeback() const;

  // The system's error number of the last read, write, size, truncation or flush of this
  // file that failed (0 when none has): the cause a failure reports, kept apart from errno,
  // which the calls made on the way back (taking back a write, unlocking) may change.
  int last_error() const { return last_error_; }

  // Byte-range locks owned by this open file (not by the process), so two areas of
  // one process holding the same table exclude each other as two stations would.
  // try_lock returns false when another owner holds a conflicting lock.
  [[nodiscard]] bool try_lock(std::uint64_t offset, std::uint64_t length, bool write);
  [[nodiscard]] bool wait_lock(std::uint64_t offset, std::uint64_t length, bool write);
  void unlock(std::uint64_t offset, std::uint64_t length);
  // Whether another owner holds a write lock over any byte of the range (a row being
  // appended or changed by another station).
  bool written_elsewhere(std::uint64_t offset, std::uint64_t length) const;

  // Whether the file lies on a disk file system of this machine (ext4, XFS, Btrfs, tmpfs
  // ...), whose times this kernel stamps, rather than on a shared drive or one not known.
  bool on_local_disk() const;
  // Whether a change of the file made after a look at its times always moves them past
  // what the look saw: on ext4, XFS, Btrfs and tmpfs from Linux 6.13, which stamps the
  // first change after such a look with a time finer than its clock's tick. Elsewhere a
  // change within the same tick may leave the times as they were.
  bool change_times_fine() const;
  // Device and inode, to tell whether a path still names this file.
  bool same_file_as(const std::string& path) const;
  bool id(FileId& out) const;
  // The same with the file's state, in one look.
  bool id(FileId& out, FileState& state) const;

 private:
  friend File create_beside(const std::string& path, std::string& temp_path, int& errno_out);
  explicit File(int fd) : fd_(fd) {}
  bool map_through(std::uint64_t end) const;  // whether the mapping covers bytes [0, end)
  void unmap() const;
  bool may_store() const;
  void stamp_stores() const;  // moves the file's times past stores that have not moved them
  void follow_run(std::uint64_t offset, std::size_t size) const;  // see MapAhead
  int fd_ = -1;
  bool unsynced_ = true;
  mutable bool mapped_reads_ = false;
  bool stores_wished_ = false;       // map_writes was asked
  mutable bool map_stores_ = false;  // the mapping takes stores (may_store when it was made)
  mutable bool unstamped_ = false;   // stored into since the file's times last moved
  mutable const std::uint8_t* map_ = nullptr;
  mutable std::size_t map_length_ = 0;    // the mapping, reserved beyond the file's end
  mutable std::uint64_t map_valid_ = 0;   // bytes the file held at the last look
  mutable std::uint64_t small_size_ = 0;  // unmapped: the size under kMapAtLeast last seen
  mutable FileId id_;                     // once asked (inode 0: not yet)
  mutable int last_error_ = 0;
  mutable std::uint64_t run_end_ = 0;    // where the last read through the mapping ended
  mutable std::uint64_t run_bytes_ = 0;  // read in one run up to it
  struct StopAhead {
    void operator()(MapAhead* ahead) const;
  };
  mutable std::unique_ptr<MapAhead, StopAhead> ahead_;
};

// The existing file the path names when matched without regard to case (the path itself
// when it exists or nothing matches).
std::string resolve_case(const std::string& path);
bool file_exists(const std::string& path);
// False when the path names nothing (or cannot be examined).
bool file_id(const std::string& path, FileId& out);
// resolve_case and file_id of what it finds in one look when the path names a regular
// file as written (the name looked for in another case otherwise); found: whether the
// path given back names something, `out` its identity then.
std::string resolve_case_with_id(const std::string& path, FileId& out, bool& found);
// The stamp of a folder; false when it cannot be examined. A look at a folder's times is
// harmless: only the names written into it take the stamp of such a look, not the writes
// to its files.
bool folder_stamp(const std::string& folder, FolderStamp& out);
// The folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path);
// Renames from over to and flushes the folder, so the replacement survives a crash; false
// (errno_out) when the rename or the flush of the folder failed.
[[nodiscard]] bool replace_file(const std::string& from, const std::string& to, int& errno_out);
// Removes a file; false when it could not. The engine removes only scratch files with it,
// on the way out of a failed step whose own failure is the one reported.
bool remove_file(const std::string& path);
// Creates a new file with a fresh name in the folder of path, for a file built beside it
// and renamed over it afterwards; temp_path receives the name.
File create_beside(const std::string& path, std::string& temp_path, int& errno_out);
// Portuguese (code page 850) for the failures a user meets, the system's text otherwise.
std::string system_message(int errno_value);
// What a path names: nothing, a regular file, a folder, or another kind of file (a FIFO,
// a device, a socket) that the engine never reads, writes or deletes.
enum class FileKind { missing, regular, folder, other };
FileKind file_kind(const std::string& path);
// The error number telling why a path of that kind is not a file to open (0 for regular).
// Opening refuses every file that is not regular with EISDIR or kNotRegular.
inline constexpr int kNotRegular = 100000;
int kind_errno(FileKind kind);

// Monotonic clock in nanoseconds.
std::int64_t steady_ns();
// The calendar clock in nanoseconds, the one files are stamped with.
std::int64_t wall_ns();
// How long a station trusts what it checked or read without the locks in shared mode
// before it looks again: a bag's path, rows read ahead by a natural-order walk (as xBase
// engines refresh their network buffers). Writes and locked reads always look.
inline constexpr std::int64_t kRecheckNs = 100'000'000;

}  // namespace kv::dbf::detail
