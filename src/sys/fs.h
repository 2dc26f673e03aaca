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
std::string user_name();
std::string home_folder();

// Bytes available to the user on the file system holding the path.
Result<std::uint64_t> free_space(const std::string& path);

// Copies a file: written beside the destination and renamed into place, so the
// destination is never left half-written; the modification time is kept.
Status copy_file(const std::string& from, const std::string& to);

// Replaces the file's content at once: written beside it, flushed to disk, then renamed
// over it. A crash leaves either the old or the new content, never a mix. A file that
// exists keeps its permission bits.
Status write_file_atomic(const std::string& path, std::string_view bytes);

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
