// File-system facts and safe file operations: whether a folder lives on a network share
// (the terminal number is asked only there), the machine and user names, free space,
// copying, atomic whole-file writes, listing with a mask and folder creation level by
// level. Paths are Linux paths (see sys/path.h for the program's folder texts).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace kv::sys {

struct FileSystemInfo {
  bool network = false;
  std::string type;  // "nfs", "cifs", "smb2", "9p", "fuse.sshfs", "ext4", ...
};

// The file system holding the path (which must exist).
Result<FileSystemInfo> file_system_of(const std::string& path);

// The machine's network name, the name of the user running the program and his home
// folder ($HOME, else the account's).
std::string machine_name();
std::string home_folder();

// Bytes available to the user on the file system holding the path.
Result<std::uint64_t> free_space(const std::string& path);
// The file system holding the path: the bytes available to the user, its whole size and
// the block by which a file takes room on it.
struct DiskSpace {
  std::uint64_t free = 0, total = 0, block = 1;
};
Result<DiskSpace> disk_space(const std::string& path);

// A file written where other stations or users can write too (the data, work and
// authority folders): it is created under a new hidden name beside its target with
// O_EXCL and O_NOFOLLOW, so nothing planted at any name (another's file, a symbolic link)
// is ever opened, and it replaces the target in one rename once complete. A target that
// is a symbolic link is refused with a message naming it ("é um link simbólico,
// recusado", ELOOP): nothing is ever written through one, and the link stays for the
// office to see. Every writer of a shared folder goes through this.
class ReplacingFile {
 public:
  // Starts the file beside the target; the failure names the target and why.
  static Result<ReplacingFile> begin(const std::string& target);
  // A private scratch file of this program (one a reader never finds half-written because
  // only this program reads it, after the commit) written over in place when it is there:
  // the file at the name, when it is a regular file with no other name, is written from
  // its start and cut to its new length at the commit, nothing created, freed or renamed.
  // It is readable by its owner only (mode 0600), whatever it was before.
  // Anything else at the name (nothing, a link, a folder, a file with another name too)
  // is replaced as begin() replaces it. A file written in place and given up (abandon)
  // is removed, since it holds neither its old content nor the new.
  static Result<ReplacingFile> begin_in_place(const std::string& target);
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // A file neither committed nor abandoned is abandoned.
  ~ReplacingFile();

  // Appends the bytes; false once a write failed (commit then reports it).
  bool write(std::string_view bytes);
  // Flushes to disk, closes and renames over the target, which keeps the permission bits
  // of a file it replaces (unless set_mode said otherwise). The failure names the target.
  // unforced: nothing is forced to the disk (a scratch file the program reads back at
  // once and writes again at its next run, a log that only explains): the rename still
  // puts it in place whole for every reader, a power cut may lose it. data_first: the
  // file's data is forced before the rename, the folder is not (a batch of files flushes
  // their folders at once at its end, flush_folder): after a power cut the name holds
  // the earlier file or the whole new one.
  enum class Flush { forced, unforced, data_first };
  Status commit(Flush flush = Flush::forced);
  // Forces the data written so far to the disk now (fdatasync), so that a commit with
  // data_first that follows without another write has nothing left to wait for: a caller
  // can wait on the disk while other work of its own goes on, then decide whether to
  // commit. False (commit then reports it) when the system could not force it.
  bool force_data();
  // Closes and removes the new file: the target is as it was.
  void abandon();
  // The permission bits of the new file (a copy takes its source's), applied at once to
  // what is being written and kept by the commit.
  void set_mode(unsigned mode);
  int descriptor() const { return fd_; }
  const std::string& target() const { return target_; }

 private:
  ReplacingFile(int fd, std::string temp, std::string target, int mode);
  int fd_ = -1;
  std::string temp_;
  std::string target_;
  int mode_ = -1;  // permission bits to give the file, -1 for those of a new file
  int write_error_ = 0;
  bool data_forced_ = false;  // by force_data, with nothing written since
  bool in_place_ = false;     // written over at the target (begin_in_place)
  std::uint64_t written_ = 0;
};

// How read_file treats a symbolic link at the path.
enum class Links { follow, refuse };

// The whole content of a file the program reads (a journal, a key, a setting, a document),
// at most `limit` bytes. Only a regular file is read: a folder, FIFO, device or socket at
// the path is refused with a message naming it ("não é um arquivo comum"), without waiting
// on a FIFO for a writer; a read error is told, never thrown. A missing file fails with
// ENOENT as its code, for callers to whom absence is no fault.
Result<std::string> read_file(const std::string& path, std::uint64_t limit = UINT64_MAX,
                              Links links = Links::follow);

// Forces a folder's entries to the disk (the names renamed, created and removed in it):
// what ends a batch of files written with Flush::data_first. The failure names it.
Status flush_folder(const std::string& folder);

// Copies a file: written beside the destination and renamed into place (ReplacingFile),
// so the destination is never left half-written nor written through a link; the
// modification time is kept.
Status copy_file(const std::string& from, const std::string& to);

// Replaces the file's content at once (ReplacingFile), flushed to disk: a crash leaves
// either the old or the new content, never a mix. A file that exists keeps its
// permission bits; a symbolic link at the path is refused.
Status write_file_atomic(const std::string& path, std::string_view bytes);

// Appends to a record file (a log) the same way: its content so far, read without
// following a link, and the bytes replace it in one rename. A file already longer than
// `restart_above` bytes starts over with the bytes alone.
Status append_file_atomic(const std::string& path, std::string_view bytes,
                          std::uint64_t restart_above,
                          ReplacingFile::Flush flush = ReplacingFile::Flush::forced);

// Adds the bytes at the end of a log where other stations write too (error.log), in one
// write: the file is opened with O_APPEND and never through a symbolic link (refused,
// ELOOP, the link's target untouched), and only a regular file is written; it is created
// when missing. The failure names the file and why.
Status append_to_log(const std::string& path, std::string_view bytes);

// A hidden name beside the target (".<name>.kv<random>") for a file written there and
// renamed over the target once complete; list_folder never lists it.
std::string temporary_name_beside(const std::string& target);

// Names of the files in the folder whose name matches the mask ("*" and "?", case
// ignored: "*.DBF" finds "imp0124.dbf"), sorted. Folders and hidden files (a leading
// ".", such as the temporary files of an atomic write in progress) are not listed.
Result<std::vector<std::string>> list_folder(const std::string& folder, std::string_view mask);
bool mask_matches(std::string_view mask, std::string_view name);

// Names of the folders inside the folder (links to folders included, "." and ".." not),
// as written on disk; empty when it cannot be read. One listing, no look-up per entry
// where the file system tells the entry's kind.
std::vector<std::string> subfolder_names(const std::string& folder);

// Whether new files can be written in the folder: a hidden file is created there and
// removed at once (what the system says about permissions is not enough: a read-only
// mount, a share's own rules). The failure names the folder and why, in Portuguese.
Status check_folder_writable(const std::string& folder);

// Creates the folder and every missing level above it, one level at a time. A failure
// names the level that could not be created.
Status make_folders(const std::string& path);

}  // namespace kv::sys
