// Zip archives made and read inside the program (libzip): the compressed backup of a
// folder's tables and its restore. An archive is written under a temporary name, read
// back entry by entry and only then renamed into place, so a failed or interrupted run
// never leaves a damaged archive under the final name. Extraction takes only plain entry
// names (no folders, "..", drive letters or absolute paths) and writes each file beside
// its target before renaming it over the target.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

namespace kv::sys {

struct ZipEntry {
  std::string name;        // as stored in the archive
  std::uint64_t size = 0;  // uncompressed bytes
};

// The entries of an archive, in archive order.
Result<std::vector<ZipEntry>> zip_entries(const std::string& archive);

// Writes the named files of the folder (Linux paths, names without folder) into a new
// archive: built under a temporary name beside it, every entry read back and compared
// with its file (name and size, the data through its checksum), then renamed over the
// archive path. On failure nothing is left but what was there before.
Status zip_files(const std::string& archive, const std::string& folder,
                 const std::vector<std::string>& names);

// True for an entry name that is a plain file name: not empty, no "/" or "\", not "." or
// "..", no drive letter (":"), no control bytes.
bool plain_entry_name(std::string_view name);

// One entry to extract and the plain file name it takes in the folder (the entry's own
// name when empty; another spelling of it when the folder already holds the file in
// other letter case).
struct Extraction {
  std::string entry;
  std::string target = {};
};

// Extracts the entries into the folder. Every entry is first written to a temporary file
// beside its target and checked (size and checksum); only when all are complete are they
// renamed over their targets (sys::ReplacingFile: a symbolic link at a target is refused
// and nothing is written through it). A name that is not plain is refused before anything
// is written.
Status unzip_files(const std::string& archive, const std::string& folder,
                   const std::vector<Extraction>& entries);

}  // namespace kv::sys
