// The output file of the exports: one file at a time, created by a name of the program,
// written beside that name and put in place when closed, so a shared folder never holds
// half a file and a symbolic link planted at the name is refused, never written through.
// The document, the declaration index and the rural cash book are written through it.
#pragma once

#include <optional>
#include <string_view>

#include "sys/fs.h"

namespace kv {

// Creates the file named by a text of the program (replacing an earlier one when it is
// closed) and keeps it open for write_output; on failure shows VEJAERRO's message, or for
// a symbolic link at the name the refusal naming it, and returns false.
[[nodiscard]] bool ABRE_DISCO(std::string_view file);
// The same for a file the caller has found on disk already (native_path of the name):
// the name is not looked up again; `file` is what the messages show.
[[nodiscard]] bool ABRE_DISCO(std::string_view file, const std::string& linux_path);
// The same for a scratch file of this terminal that only this program reads back (the
// document before its copy into the authority's folder): written over in place when it
// is there (sys::ReplacingFile::begin_in_place), so that writing it again creates and
// frees no file; given up, it is removed.
[[nodiscard]] bool open_scratch_output(std::string_view file);
// Appends bytes to the file ABRE_DISCO opened; false (nothing shown) when the write failed
// or no file is open.
[[nodiscard]] bool write_output(std::string_view bytes);
// Whether a file ABRE_DISCO opened is open now.
bool output_is_open();
// Closes it and puts it in place; false when the last writes could not reach the disk.
// Until then the file is written beside its name, so the name holds the earlier file or
// nothing, and a link planted at the name is refused, never written through. forced =
// false for a scratch file read back at once (the document before its copy into the
// authority's folder, which is forced): put in place whole, not forced to the disk.
[[nodiscard]] bool close_output(bool forced = true);
// The operating-system error (errno) that made the last close_output fail: a write that
// failed before it, the flush or the rename into place; 0 after one that succeeded.
int output_error();
// The same with the flush named: a batch of exports closes each document with its data
// forced before its rename and flushes the folders once at its end (Flush::data_first).
[[nodiscard]] bool close_output(sys::ReplacingFile::Flush flush);
// Forces what was written to the file ABRE_DISCO opened to the disk now, so that its
// close with Flush::data_first has no data left to wait for; false when no file is open
// or the system could not force it (the close then reports the failure).
[[nodiscard]] bool force_output_data();
// Gives up the file ABRE_DISCO opened: nothing of it reaches its name.
void discard_output();
// Hands the file ABRE_DISCO opened to the caller, who commits it (on a thread of its own
// in a batch) or gives it up; none when no file is open. No file is open afterwards.
std::optional<sys::ReplacingFile> take_output();
// Shows the message of an operating-system error code (the codes of the system the
// messages were written for: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 112 disk full) for the file, with the file named; true when the code
// is 0.
bool VEJAERRO(int code, std::string_view file);
// The code VEJAERRO takes for an errno of a failed file operation.
int system_error_code(int errno_value);

// The box of a name refused for the symbolic link found there (the name on a line of
// its own, so that a long folder is seen whole).
void link_refused(std::string_view program_path);

}  // namespace kv
